// The frame timings until the graphics library's performance record is built: nothing measured.
#include "render_back/rb_perf.h"

float R_WiiGetCpuMS()
{
    return 0.0f;
}

float R_WiiGetSkinVertsMS()
{
    return 0.0f;
}
