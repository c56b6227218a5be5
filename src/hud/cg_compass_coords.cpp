// The player's map coordinates next to the compass, like the grid references of a military map: a
// north-south and an east-west value, each as a fixed three-part number or as a strip of two-digit
// labels that slides as the player moves.
#include "hud/cg_compass.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/r_draw2d.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr int COORD_MAX_CHARS = 40;
// More labels than this never fit a strip at any sensible spacing.
constexpr int MAX_STRIP_LABELS = 1024;

// Whether labels at this spacing fit a strip of this length at all: a spacing too fine would leave a
// position that never advances.
bool StripFits(float length, float spacing)
{
    return spacing > 0.0f && std::isfinite(spacing) &&
           length / spacing <= static_cast<float>(MAX_STRIP_LABELS);
}

// Truncation toward zero that stays defined beyond the range of int.
int TruncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

enum class Axis
{
    North,
    East,
};

// The coordinate value, false when the coordinate scale gives none (no world units per coordinate
// unit) or the font has no height to scale the text by.
bool CoordValue(const cg_s* cgameGlob, Axis axis, Font_s* font, float* value)
{
    const float* coords = compassCoords->current.vector;
    if (!(coords[2] > 0.0f) || R_TextHeight(font) <= 0)
        return false;
    const float* n = cgameGlob->compassNorth;
    const float* org = cgameGlob->refdef.vieworg;
    if (axis == Axis::North)
        *value = coords[1] + (n[0] * org[0] + n[1] * org[1]) / coords[2];
    else
        *value = coords[0] + (n[1] * org[0] - n[0] * org[1]) / coords[2];
    return true;
}

// The fade into color[3] and the layer's rectangle; false when the layer is faded out or has nothing to
// show.
bool BeginCoordLayer(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                     const rectDef_s* rect, Font_s* font, Axis axis, float* color, float* value, float* x,
                     float* y, float* w, float* h)
{
    const cg_s* cgameGlob = &cgArray[0];
    color[3] = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    if (color[3] == 0.0f)
        return false;
    CG_CompassCalcDimensions(compassType, cgameGlob, parentRect, rect, x, y, w, h);
    return CoordValue(cgameGlob, axis, font, value);
}

struct CoordGroups
{
    char hundreds[16];
    char units[16];
    char fraction[16];
};

// The hundreds, the last two whole digits and the fraction without its leading "0" or "-0".
CoordGroups SplitCoord(float v)
{
    CoordGroups g;
    const int i = TruncToInt(v);
    Com_sprintf(g.hundreds, sizeof(g.hundreds), "%i ", i / 100);
    Com_sprintf(g.units, sizeof(g.units), "%i ", i % 100);
    char fraction[64];
    Com_sprintf(fraction, sizeof(fraction), "%.4f", static_cast<double>(v - static_cast<float>(i)));
    I_strncpyz(g.fraction, strlen(fraction) >= 2 ? fraction + 2 : "", sizeof(g.fraction));
    return g;
}

float GroupWidth(const char* text, Font_s* font, float scale)
{
    return static_cast<float>(R_TextWidth(text, 10, font)) * scale;
}
} // namespace

void CG_CompassDrawPlayerNorthCoord(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                    const rectDef_s* rect, Font_s* font, Material* material, float* color,
                                    int textStyle)
{
    (void)material;
    float v, x, y, w, h;
    if (!BeginCoordLayer(localClientNum, compassType, parentRect, rect, font, Axis::North, color, &v, &x, &y,
                         &w, &h))
        return;
    const CoordGroups g = SplitCoord(v);
    const float full = w / static_cast<float>(R_TextHeight(font));
    const float small = 0.8f * full;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // Reading upward along the right edge.
    CL_DrawTextRotate(scrPlace, g.hundreds, COORD_MAX_CHARS, font, x + 0.8f * w, y + h, -90.0f,
                      rect->horzAlign, rect->vertAlign, small, small, color, textStyle);
    y -= GroupWidth(g.hundreds, font, small);
    CL_DrawTextRotate(scrPlace, g.units, COORD_MAX_CHARS, font, x + w, y + h, -90.0f, rect->horzAlign,
                      rect->vertAlign, full, full, color, textStyle);
    y -= GroupWidth(g.units, font, full);
    CL_DrawTextRotate(scrPlace, g.fraction, COORD_MAX_CHARS, font, x + w, y + h, -90.0f, rect->horzAlign,
                      rect->vertAlign, small, small, color, textStyle);
}

void CG_CompassDrawPlayerEastCoord(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                   const rectDef_s* rect, Font_s* font, Material* material, float* color,
                                   int textStyle)
{
    (void)material;
    float v, x, y, w, h;
    if (!BeginCoordLayer(localClientNum, compassType, parentRect, rect, font, Axis::East, color, &v, &x, &y,
                         &w, &h))
        return;
    const CoordGroups g = SplitCoord(v);
    const float full = h / static_cast<float>(R_TextHeight(font));
    const float small = 0.85f * full;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // Reading rightward along the bottom edge.
    CL_DrawText(scrPlace, g.hundreds, COORD_MAX_CHARS, font, x, y + 0.85f * h, rect->horzAlign,
                rect->vertAlign, small, small, color, textStyle);
    x += GroupWidth(g.hundreds, font, small);
    CL_DrawText(scrPlace, g.units, COORD_MAX_CHARS, font, x, y + h, rect->horzAlign, rect->vertAlign, full,
                full, color, textStyle);
    x += GroupWidth(g.units, font, full);
    CL_DrawText(scrPlace, g.fraction, COORD_MAX_CHARS, font, x, y + h, rect->horzAlign, rect->vertAlign,
                small, small, color, textStyle);
}

void CG_CompassDrawPlayerNCoordScroll(int localClientNum, CompassType compassType,
                                      const rectDef_s* parentRect, const rectDef_s* rect, Font_s* font,
                                      Material* material, float* color, int textStyle)
{
    (void)material;
    float v, x, y, w, h;
    if (!BeginCoordLayer(localClientNum, compassType, parentRect, rect, font, Axis::North, color, &v, &x, &y,
                         &w, &h))
        return;
    // The strip spans compassMaxRange world units, as the in-play compass does; values fall downward.
    const float scale = compassCoords->current.vector[2];
    const float maxRange = compassMaxRange->current.value;
    const float top = v + 0.5f * maxRange / scale;
    const float spacing = scale * h / maxRange;
    const int widest = R_TextWidth("99", 2, font);
    if (!StripFits(h, spacing) || !std::isfinite(top) || widest <= 0)
        return;
    const int whole = TruncToInt(top);
    const float step = 1.0f - (top - static_cast<float>(whole));
    float label = top + step;
    float pixelY = y - step * spacing;
    // Labels that would stick out above the strip are skipped.
    const float labelHeight = static_cast<float>(R_TextHeight(font)) * w / static_cast<float>(widest);
    for (int n = 0; pixelY < y + labelHeight; ++n)
    {
        if (n == MAX_STRIP_LABELS)
            return;
        pixelY += spacing;
        label -= 1.0f;
    }
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    for (int n = 0; pixelY < y + h && n < MAX_STRIP_LABELS; ++n)
    {
        char text[16];
        Com_sprintf(text, sizeof(text), "%2i", TruncToInt(label) % 100);
        // Each label is stretched to the strip's width.
        const float textScale = w / static_cast<float>(R_TextWidth(text, 10, font));
        CL_DrawText(scrPlace, text, COORD_MAX_CHARS, font, x, pixelY, rect->horzAlign, rect->vertAlign,
                    textScale, textScale, color, textStyle);
        pixelY += spacing;
        label -= 1.0f;
    }
}

void CG_CompassDrawPlayerECoordScroll(int localClientNum, CompassType compassType,
                                      const rectDef_s* parentRect, const rectDef_s* rect, Font_s* font,
                                      Material* material, float* color, int textStyle)
{
    (void)material;
    float v, x, y, w, h;
    if (!BeginCoordLayer(localClientNum, compassType, parentRect, rect, font, Axis::East, color, &v, &x, &y,
                         &w, &h))
        return;
    // Values rise rightward.
    const float scale = compassCoords->current.vector[2];
    const float maxRange = compassMaxRange->current.value;
    const float left = v - 0.5f * maxRange / scale;
    const float spacing = scale * w / maxRange;
    if (!StripFits(w, spacing) || !std::isfinite(left))
        return;
    // 64 bits: the label count goes on past the whole value at the strip's left edge.
    long long label = TruncToInt(left);
    float pixelX = x - (left - static_cast<float>(label)) * spacing;
    const float textScale = h / static_cast<float>(R_TextHeight(font));
    const float labelWidth = static_cast<float>(R_TextWidth("99", 2, font)) * textScale;
    float cutoff = compassECoordCutoff->current.value * compassSize->current.value;
    if (CL_IsRenderingSplitScreen())
        cutoff *= cg_hudSplitscreenCompassScale->current.value;
    cutoff += x;
    for (int n = 0; pixelX < cutoff; ++n)
    {
        if (n == MAX_STRIP_LABELS)
            return;
        pixelX += spacing;
        ++label;
    }
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    for (int n = 0; pixelX < x + w - labelWidth && n < MAX_STRIP_LABELS; ++n)
    {
        char text[16];
        Com_sprintf(text, sizeof(text), "%2i", static_cast<int>(label % 100));
        CL_DrawText(scrPlace, text, COORD_MAX_CHARS, font, pixelX, y + h, rect->horzAlign, rect->vertAlign,
                    textScale, textScale, color, textStyle);
        pixelX += spacing;
        ++label;
    }
}
