// The current view rectangle of a local client, until the viewports are built: the whole screen.
#pragma once

// A view rectangle as fractions of the screen.
struct ClientViewParams
{
    float x;
    float y;
    float width;
    float height;
};

ClientViewParams* CG_GetLocalClientViewParams(int localClientNum);
