// The shadow cookies' state across frames: the weight horizon that steers how many objects cast, and the
// scene time of the last frame, which the horizon moves by.
#pragma once

struct ShadowCookieGlob
{
    float weightCap;
    int lastTime; // ms; -1 before the first frame after a world load
};
extern ShadowCookieGlob shadowCookieGlob;

// Whether a world surface may receive this frame's cookie: seen by the camera, not marked as never
// receiving and drawn by the world's level of detail. The context is not used.
int R_AllowBspShadowSurf(int surfIndex, void* context);
