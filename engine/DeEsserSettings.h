#pragma once

/** The eight control values for one block of audio, in the plug-in's units. */
struct DeEsserSettings
{
    float amount = 0.5f; // 0..1
    int voice = 1;       // 0 Low, 1 High, 2 Air
    int speed = 1;       // 0 Fast, 1 Medium, 2 Slow
    bool listen = false; // output only what is removed
    float mix = 1.0f;    // wet share, 0..1
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    bool bypass = false; // cross-fade to the untouched input
};
