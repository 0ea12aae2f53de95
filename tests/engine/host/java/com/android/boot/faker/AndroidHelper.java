package com.android.boot.faker;

import com.roadworks.bridge.GameBridge;
import java.util.ArrayList;
import java.util.List;

/** Test host helper: records every text the game sends, and talks back from its own threads. */
public class AndroidHelper {
    private static final List<String> received = new ArrayList<>();
    private static int constructed;

    public AndroidHelper() {
        synchronized (received) {
            ++constructed;
        }
    }

    public void invoke(String text) {
        synchronized (received) {
            received.add(text);
        }
    }

    /** A method that always fails, to see the game survive a Java exception. */
    public void fail(String text) {
        throw new IllegalStateException("refused " + text);
    }

    public static String[] received() {
        synchronized (received) {
            return received.toArray(new String[0]);
        }
    }

    /** Forgets the texts received so far, so that tests sharing one VM start clean. */
    public static void clear() {
        synchronized (received) {
            received.clear();
        }
    }

    public static int constructed() {
        synchronized (received) {
            return constructed;
        }
    }

    /** Sends one message to the game from a new Java thread, as a host's ad callback would. */
    public static Thread sendFromThread(String objectName, String operation, String text) {
        Thread thread = new Thread(() -> GameBridge.send(objectName, operation, text), "host-reward");
        thread.start();
        return thread;
    }

    /** Floods the game: `threads` Java threads each send `each` messages, numbered; returns once all are sent. */
    public static void flood(int threads, int each, String objectName, String operation) throws InterruptedException {
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int id = t;
            Thread thread = new Thread(() -> {
                for (int i = 0; i < each; ++i) GameBridge.send(objectName, operation, id + ":" + i);
            }, "host-flood-" + t);
            thread.start();
            started.add(thread);
        }
        for (Thread thread : started) thread.join();
    }
}
