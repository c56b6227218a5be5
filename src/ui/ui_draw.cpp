// The menus' drawing primitives and text: pictures, fills, borders and frames placed on the virtual screen,
// text snapped to whole pixels, text extents in whole virtual units, and the UI font for a style and scale.
#include "ui/ui_draw.h"

#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/dvar.h"
#include "database/database.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "render/render.h"
#include "ui/ui.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_assets.h"

#include <cmath>

namespace
{
// The font thresholds before the UI's settings are registered: their defaults.
constexpr float SMALL_FONT_DEFAULT = 0.25f;
// A size of exactly 0.4 already counts as big, because UI_GetFontHandle tests it with >=, while a
// size of exactly 0.25 still counts as small.
constexpr float BIG_FONT_DEFAULT = 0.4f;
// Has to be tested before the big threshold: a size of 0.6 passes both tests, and the first one
// that passes decides.
constexpr float EXTRA_BIG_FONT_DEFAULT = 0.55f;

// The setting pointers are null until UI_RegisterDvars has run. The fallbacks repeat the defaults
// of its table (0.25, 0.4, 0.55), so the font choice does not jump at registration; change both
// places together.
float FontThreshold(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// A bar in the given material with all texture coordinates 0, so the whole bar takes one texel's colour.
void DrawBar(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
             int vertAlign, const float* color, Material* material)
{
    CL_DrawStretchPic(scrPlace, x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 0.0f, 0.0f, color, material);
}

// The first steps every text draw shares: the scales normalised to the font, then placed with the
// position, so that both come out in physical pixels.
void PlaceText(const ScreenPlacement* scrPlace, Font_s* font, float scale, int horzAlign, int vertAlign,
               float* x, float* y, float* xScale, float* yScale)
{
    *xScale = R_NormalizedTextScale(font, scale);
    *yScale = *xScale;
    // The two scales go in as the width and height of the rectangle, so they are stretched like
    // extents. They start out equal but may come back different where the screen scales its axes
    // unevenly.
    ScrPlace_ApplyRect(scrPlace, x, y, xScale, yScale, horzAlign, vertAlign);
}

// Whole pixels, so that text does not shimmer as it moves.
void SnapToPixels(float* x, float* y)
{
    *x = std::floor(*x + 0.5f);
    *y = std::floor(*y + 0.5f);
}
} // namespace

// Halves round upward, also below zero: 2.5 gives 3 and -2.5 gives -2.
int UI_RoundedExtent(float value)
{
    // The floor must come before the conversion, which cuts toward zero: for -1.7 the sum is -1.2,
    // which floors to -2 but would be cut to -1.
    return Expression_FloatToInt(std::floor(0.5f + value));
}

// Only the texture coordinates are swapped and the size made positive; x and y stay. A width of
// -64 at x = 10 therefore covers 10 to 74, with the texture read from 1 to 0.
void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material)
{
    float s0 = 0.0f, s1 = 1.0f, t0 = 0.0f, t1 = 1.0f;
    if (w < 0.0f)
    {
        w = -w;
        s0 = 1.0f;
        s1 = 0.0f;
    }
    // Independent of the width test, so a picture with both extents negative is flipped on both
    // axes.
    if (h < 0.0f)
    {
        h = -h;
        t0 = 1.0f;
        t1 = 0.0f;
    }
    CL_DrawStretchPic(scrPlace, x, y, w, h, horzAlign, vertAlign, s0, t0, s1, t1, color, material);
}

void UI_DrawHandlePicRotated(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                             int horzAlign, int vertAlign, const float* color, float angle,
                             Material* material)
{
    // Placed first, because the rotated draw works in physical pixels; turning before an uneven
    // screen scale would skew the picture. The parameters are the function's own copies, so
    // placing them in situ leaves the caller's values alone.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysicalRotatedXY(x, y, w, h, angle, color, material);
}

void UI_DrawLoadBar(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float* color, Material* material)
{
    // The texture is cut with the width, so the bar reveals the picture rather than squeezing it.
    const float fraction = DB_GetLoadedFraction();
    // The same fraction cuts the width and the right texture edge. At 0.25 a bar of 200 units is
    // drawn 50 wide with the texture from 0 to 0.25; at 1 the whole picture shows.
    CL_DrawStretchPic(scrPlace, x, y, w * fraction, h, horzAlign, vertAlign, 0.0f, 0.0f, fraction, 1.0f,
                      color, material);
}

void UI_FillRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, const float* color)
{
    Material* white = sharedUiInfo.assets.whiteMaterial;
    if (!white)
        return;
    DrawBar(scrPlace, x, y, w, h, horzAlign, vertAlign, color, white);
}

// Takes physical pixels directly, so no placement or alignment is applied; values in virtual units
// have to be placed by the caller first.
void UI_FillRectPhysical(float x, float y, float w, float h, const float* color)
{
    Material* white = sharedUiInfo.assets.whiteMaterial;
    if (!white)
        return;
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, color, white);
}

// The right bar starts at x + w - size to stay inside the rectangle: with x = 10, w = 100 and size
// = 2 it covers 108 to 110. Both bars take the full height given, so a caller that also draws the
// top and bottom shortens it beforehand.
void UI_DrawSides(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                  int vertAlign, float size, const float* color)
{
    Material* white = sharedUiInfo.assets.whiteMaterial;
    DrawBar(scrPlace, x, y, size, h, horzAlign, vertAlign, color, white);
    DrawBar(scrPlace, x + w - size, y, size, h, horzAlign, vertAlign, color, white);
}

// Both bars span the full width, corners included, which is why UI_DrawRect shortens the sides and
// not these.
void UI_DrawTopBottom(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, float size, const float* color)
{
    Material* white = sharedUiInfo.assets.whiteMaterial;
    DrawBar(scrPlace, x, y, w, size, horzAlign, vertAlign, color, white);
    DrawBar(scrPlace, x, y + h - size, w, size, horzAlign, vertAlign, color, white);
}

void UI_DrawRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, float size, const float* color)
{
    // The sides run between the top and bottom bars, so no corner is drawn twice.
    UI_DrawTopBottom(scrPlace, x, y, w, h, horzAlign, vertAlign, size, color);
    // With y = 0, h = 50 and size = 2, the sides start at 2 and are 46 high, ending at 48 where
    // the bottom bar begins.
    UI_DrawSides(scrPlace, x, y + size, w, h - 2.0f * size, horzAlign, vertAlign, size, color);
}

// The quads are queued in physical pixels, so everything is placed before the corners are worked
// out.
void UI_DrawHighlightRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, float size, const float* hiColor, const float* loColor)
{
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    // The thickness is placed as a rectangle of its own, so it scales as the frame does on each axis.
    float originX = 0.0f, originY = 0.0f, dx = size, dy = size;
    // The zero origin is only there to be moved by the placement and is then dropped; dx and dy
    // are what is kept.
    ScrPlace_ApplyRect(scrPlace, &originX, &originY, &dx, &dy, horzAlign, vertAlign);

    Material* white = sharedUiInfo.assets.whiteMaterial;
    // Each quad has its outer edge at full length and its inner edge shortened at both ends, so
    // neighbours meet on a diagonal. For a frame of 100 by 50 at 0, 0 with dx = dy = 2, the top
    // runs (0,0), (100,0), (98,2), (2,2).
    const float top[4][2] = {{x, y}, {x + w, y}, {x + w - dx, y + dy}, {x + dx, y + dy}};
    const float left[4][2] = {{x, y}, {x + dx, y + dy}, {x + dx, y + h - dy}, {x, y + h}};
    const float bottom[4][2] = {{x, y + h}, {x + dx, y + h - dy}, {x + w - dx, y + h - dy}, {x + w, y + h}};
    // Like the other three lists, this one runs clockwise on screen, with y growing downward. Keep
    // that order when editing corners, so that no quad is wound against the others.
    const float right[4][2] = {{x + w, y}, {x + w, y + h}, {x + w - dx, y + h - dy}, {x + w - dx, y + dy}};
    R_AddCmdDrawQuadPic(top, hiColor, white);
    R_AddCmdDrawQuadPic(left, hiColor, white);
    R_AddCmdDrawQuadPic(bottom, loColor, white);
    R_AddCmdDrawQuadPic(right, loColor, white);
}

void UI_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float scale, const float* color, int style)
{
    float xScale, yScale;
    PlaceText(scrPlace, font, scale, horzAlign, vertAlign, &x, &y, &xScale, &yScale);
    // Rounded after placement, since a whole virtual unit need not be a whole pixel. The scales
    // are left unrounded.
    SnapToPixels(&x, &y);
    CL_DrawTextPhysical(text, maxChars, font, x, y, xScale, yScale, color, style);
}

// Keeps the fraction of a pixel in the position and is otherwise the same path as UI_DrawText.
void UI_DrawTextNoSnap(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, int horzAlign, int vertAlign, float scale, const float* color, int style)
{
    float xScale, yScale;
    PlaceText(scrPlace, font, scale, horzAlign, vertAlign, &x, &y, &xScale, &yScale);
    CL_DrawTextPhysical(text, maxChars, font, x, y, xScale, yScale, color, style);
}

void UI_DrawTextWithGlow(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                         float x, float y, int horzAlign, int vertAlign, float scale, const float* color,
                         int style, const float* glowColor, bool subtitle, bool cinematic)
{
    float xScale, yScale;
    PlaceText(scrPlace, font, scale, horzAlign, vertAlign, &x, &y, &xScale, &yScale);
    SnapToPixels(&x, &y);
    // The cinematic flag only matters on the subtitle path; the other path ignores it and passes
    // no effect materials or timings.
    if (subtitle)
        R_AddCmdDrawTextSubtitle(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, glowColor,
                                 cinematic);
    else
        CL_DrawTextPhysicalWithEffects(text, maxChars, font, x, y, xScale, yScale, color, style, glowColor,
                                       nullptr, nullptr, 0, 0, 0, 0);
}

void UI_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                           float x, float y, int horzAlign, int vertAlign, float scale, const float* color,
                           int style, int cursorPos, char cursor)
{
    float xScale, yScale;
    PlaceText(scrPlace, font, scale, horzAlign, vertAlign, &x, &y, &xScale, &yScale);
    SnapToPixels(&x, &y);
    CL_DrawTextPhysicalWithCursor(text, maxChars, font, x, y, xScale, yScale, color, style, cursorPos,
                                  cursor);
}

// No screen placement enters here, so the result does not depend on the resolution. A text 180
// wide in the font's units at a normalised scale of 0.25 measures 45.
int UI_TextWidth(const char* text, int maxChars, Font_s* font, float scale)
{
    return UI_RoundedExtent(R_NormalizedTextScale(font, scale) *
                            static_cast<float>(R_TextWidth(text, maxChars, font)));
}

int UI_TextHeight(Font_s* font, float scale)
{
    return UI_RoundedExtent(R_NormalizedTextScale(font, scale) * static_cast<float>(R_TextHeight(font)));
}

// Codes 2, 3, 5 and 6 name a font outright and ignore the scale. Code 4 chooses between the bold
// and text fonts by size, and other codes choose among the small, text, big and extra big ones.
Font_s* UI_GetFontHandle(const ScreenPlacement* scrPlace, int fontEnum, float scale)
{
    (void)scrPlace;
    const CachedAssets_t& assets = sharedUiInfo.assets;
    switch (fontEnum)
    {
    case 2:
        return assets.bigFont;
    case 3:
        return assets.smallFont;
    case 5:
        return assets.consoleFont;
    case 6:
        return assets.objectiveFont;
    default:
        break;
    }
    // The thresholds compare the size the text reaches on screen, so split-screen and high definition
    // move a scale to a larger font.
    float size = scale * (cg_hudSplitscreenScale * cg_hudSplitscreenScale);
    // With a split-screen scale of 1 and the default thresholds, a scale of 0.3 gets the text
    // font, but in high definition it becomes 0.45 and gets the big font.
    if (R_IsHiDef())
        size *= 1.5f;
    const float bigFont = FontThreshold(ui_bigFont, BIG_FONT_DEFAULT);
    // Comes before the test for code 4, so a small enough bold request also gets the small font.
    if (size <= FontThreshold(ui_smallFont, SMALL_FONT_DEFAULT))
        return assets.smallFont;
    if (fontEnum == 4)
        return size >= bigFont ? assets.boldFont : assets.textFont;
    if (size >= FontThreshold(ui_extraBigFont, EXTRA_BIG_FONT_DEFAULT))
        return assets.extraBigFont;
    if (size >= bigFont)
        return assets.bigFont;
    // What is left lies strictly between the small and big thresholds.
    return assets.textFont;
}
