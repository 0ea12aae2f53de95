package com.roadworks.hosttest;

/** A host class whose constructor fails. */
public class ThrowingHelper {
    public ThrowingHelper() {
        throw new UnsupportedOperationException("no host here");
    }
}
