package com.roadworks.bridge;

/**
 * The host application's way back into the game. The game registers the
 * native method when it attaches to the Java VM; a message names a scene
 * object, one of its operations and one text, and is delivered on the game's
 * main thread at its next frame. Callable from any Java thread.
 */
public final class GameBridge {
    private GameBridge() {}

    /** Null texts are taken as empty. */
    public static native void send(String objectName, String operation, String text);
}
