// The renderer back end's entry points, with the least behaviour until it is built.
#include "render_back/render_back.h"

#include "host/loader/wii_simple_draw.h"

void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

void InitWiiTechniques() {}

void Wii_SwitchToGX() {}

void Wii_SwitchFromGX() {}

bool R_WiiIsWideScreen()
{
    return WiiSimpleDraw::IsWideScreen();
}

float rb_cloudArea[4];

void R_SetCloudArea(float* area)
{
    for (int i = 0; i < 4; ++i)
        rb_cloudArea[i] = area[i];
}
