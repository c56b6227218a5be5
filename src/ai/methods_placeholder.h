#pragma once

// What the stand-ins of the actor's shots and animation blends were last asked, for the method tests.
struct MethodsPlaceholder
{
    int shots;
    float accuracyMod;
    bool hasPos;
    float pos[3];
    int lastShot;
    int blanks;
    struct Weight
    {
        unsigned int anim;
        float weight;
        float time;
        bool complete;
    } weights[16];
    int weightCount;
    int enterProneMs;
    int exitProneMs;
};
extern MethodsPlaceholder g_methodsPlaceholder;
