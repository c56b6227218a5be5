// The menus' font choice with the least behaviour until the menus are built: the fixed styles give their
// fonts, the others the small, big or extra-big font by the scale asked for.
#include "client/cl_scrplace.h"
#include "render/r_font.h"
#include "render/render.h"
#include "ui/ui.h"

namespace
{
// The scales the menus draw their small and big fonts at.
constexpr float SMALL_FONT_SCALE = 0.25f;
constexpr float BIG_FONT_SCALE = 0.4f;
} // namespace

Font_s* UI_GetFontHandle(const ScreenPlacement* scrPlace, int fontEnum, float scale)
{
    (void)scrPlace;
    switch (fontEnum)
    {
    case 2:
        return R_RegisterFont("fonts/bigDevFont", 0);
    case 3:
        return R_RegisterFont("fonts/smallDevFont", 0);
    case 5:
        return R_RegisterFont("fonts/boldFont", 0);
    case 6:
        return R_RegisterFont("fonts/objectiveFont", 0);
    default:
        break;
    }
    float size = scale * cg_hudSplitscreenScale * cg_hudSplitscreenScale;
    if (R_IsHiDef())
        size *= 1.5f;
    if (size <= SMALL_FONT_SCALE)
        return R_RegisterFont("fonts/smallFont", 0);
    if (size <= BIG_FONT_SCALE)
        return R_RegisterFont("fonts/bigFont", 0);
    return R_RegisterFont("fonts/extraBigFont", 0);
}
