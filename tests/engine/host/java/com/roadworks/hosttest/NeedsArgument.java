package com.roadworks.hosttest;

/** A host class without a constructor that takes no arguments. */
public class NeedsArgument {
    public NeedsArgument(int id) {}

    public void invoke(String text) {}
}
