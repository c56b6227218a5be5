// The renderer back end's entry points, with the least behaviour until it is built.
#include "render_back/render_back.h"

float rb_cloudArea[4];

void R_SetCloudArea(float* area)
{
    for (int i = 0; i < 4; ++i)
        rb_cloudArea[i] = area[i];
}
