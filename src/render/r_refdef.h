// The view of a scene as the client game hands it to the renderer.
#pragma once

struct refdef_s
{
    int x; // viewport in real screen pixels
    int y;
    int width;
    int height;
    float tanHalfFovX;
    float tanHalfFovY;
    float vieworg[3];
    float viewaxis[3][3]; // forward, left, up
    int time;             // milliseconds of the client game clock
    float zNear;          // 0: the renderer's default near plane
};
