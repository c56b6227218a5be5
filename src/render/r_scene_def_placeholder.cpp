// The frame's scene definition with the least storage until the scene's record holds it: one record the
// frame's set-up writes and every later step of the frame reads.
#include "render/r_view.h"

namespace
{
GfxSceneDef s_sceneDef;
} // namespace

GfxSceneDef* R_GetSceneDef()
{
    return &s_sceneDef;
}
