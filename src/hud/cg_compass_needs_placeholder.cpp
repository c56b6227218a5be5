// The picture sizes of the drawing tools with the least behaviour until the renderer keeps images for its
// materials: the stand-in materials have none, so every picture measures 0 by 0.
#include "hud/cg_compass_services.h"

float CG_GetPicWidth(Material*)
{
    return 0.0f;
}

float CG_GetPicHeight(Material*)
{
    return 0.0f;
}
