// The objectives panel of the pause screen and the HUD: its backdrop, header, the list of objectives with
// their checkboxes and word-wrapped texts, and the paused menu's line; all fade with the objectives.
#include "hud/cg_objectives.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/cl_main.h"
#include "client/cl_scrplace.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_objectives_services.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "ui/ui_draw.h"

#include <cmath>

namespace
{
// Draws the objectives panel piece by piece, each piece first asking CG_FadeObjectives for an
// alpha and drawing nothing at 0. The list walks the objective records in order, picks an icon and
// colour by state, and feeds each localized text through CG_WordWrap until no line is left. A
// running y carries the layout from one objective to the next, and the last drawn position sets
// the length of the vertical rule. Apart from the fade test of the backdrop, which uses the record
// it is given, state comes from cgArray[0], while the local client number selects the screen
// placement.
constexpr int OBJECTIVE_FADE_MS = 300;
constexpr int OBJECTIVE_WRAP_CHARS = 52;
constexpr float OBJECTIVE_TEXT_GAP = 12.0f; // virtual units between the checkbox and the text
constexpr float OBJECTIVE_LINE_GAP = 4.0f;
// The largest 32-bit signed integer, passed where a text must not be cut by a letter count.
constexpr int NO_LENGTH_LIMIT = 0x7FFFFFFF;

// Red, green and blue of each drawn state.
constexpr float COLOR_ACTIVE[3] = {0.6f, 0.6f, 0.6f};
constexpr float COLOR_CURRENT[3] = {1.0f, 1.0f, 1.0f};
constexpr float COLOR_DONE[3] = {0.35f, 0.35f, 0.35f};
constexpr float COLOR_FAILED[3] = {0.4f, 0.3f, 0.3f};

// Screen pixels in a number of virtual pixels on one axis, at least as the HUD scales them.
float PhysicalPixels(const ScreenPlacement* scrPlace, float virtualPixels, int axis)
{
    // Adding 0.5 before the floor rounds to the nearest whole pixel: 1.5 becomes 2 and 1.4 becomes
    // 1. Whole pixels keep the thin rules even.
    return std::floor(virtualPixels * cg_hudSplitscreenScale * scrPlace->scaleVirtualToReal[axis] + 0.5f);
}

int WrapWidth()
{
    // The limit is 4:3, so a 16:9 view (about 1.78) counts as wide and 4:3 itself does not.
    const bool wide = cgsArray[0].viewAspect > 1.3333333f;
    const dvar_s* wrap = wide ? cg_objectiveListWrapCountWidescreen : cg_objectiveListWrapCountStandard;
    // The built-in widths serve while the variable's pointer is still null.
    return wrap ? wrap->current.integer : (wide ? 530 : 325);
}
} // namespace

// The order of the tests decides conflicts: split screen wins over a hidden HUD, and a hidden HUD
// wins over showScores.
float CG_FadeObjectives(const cg_s* cgameGlob)
{
    if (CL_IsRenderingSplitScreen())
        return 1.0f;
    if (CG_IsHudHidden())
        return 0.0f;
    if (cgameGlob->showScores)
        return 1.0f;
    const std::optional<CgColor> fade =
        CG_FadeColor(cgameGlob->time, cgameGlob->scoreFadeTime, OBJECTIVE_FADE_MS, OBJECTIVE_FADE_MS);
    // No colour from the fade means that its time has run out, which callers see as 0 and take as
    // the sign to skip drawing.
    return fade ? fade->rgba[3] : 0.0f;
}

void CG_DrawObjectiveBackdrop(const cg_s* cgameGlob, const float* color)
{
    // The fade only decides whether the backdrop is drawn; the colour is passed on with the
    // caller's own alpha.
    if (CG_FadeObjectives(cgameGlob) == 0.0f)
        return;
    int width;
    int height;
    float aspect;
    CL_GetScreenDimensions(&width, &height, &aspect);
    // The size is in real pixels, so the fill covers the whole screen without going through a
    // placement.
    UI_FillRectPhysical(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), color);
}

void CG_DrawObjectiveHeader(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                            float* color, int textStyle)
{
    const float fade = CG_FadeObjectives(&cgArray[0]);
    if (fade == 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // This writes into the caller's array: the alpha it held is replaced by the fade, not
    // multiplied by it, and stays so after the return.
    color[3] = fade;
    UI_DrawText(scrPlace, UI_SafeTranslateString("CGAME_MISSIONOBJECTIVES"), NO_LENGTH_LIMIT, font, rect->x,
                rect->y, rect->horzAlign, rect->vertAlign, scale, color, textStyle);
    const float left = ScrPlace_ApplyX(scrPlace, rect->x, rect->horzAlign);
    // The underline ends at the mirror of its start. With x at -200 the right end is placed at
    // 200, so the width comes out positive only for a negative x.
    const float width = ScrPlace_ApplyX(scrPlace, -rect->x, rect->horzAlign) - left;
    const float thickness = PhysicalPixels(scrPlace, 2.0f, 1);
    // The thickness doubles as the gap, putting the line one thickness below the text's y.
    const float top = ScrPlace_ApplyY(scrPlace, rect->y, rect->vertAlign) + thickness;
    UI_FillRectPhysical(left, top, width, thickness, color);
}

const char* CG_WordWrap(const char* inputText, Font_s* font, float scale, int maxChars, int maxPixelWidth,
                        int* charCount)
{
    // The loop remembers the latest possible break while it counts letters. For "ab cd" with
    // maxChars 4 and no font, the space sets the break at 3 letters, "d" is the fifth and too
    // many, so the head is "ab " and the next line starts at "cd".
    const bool everyLetterBreaks = Language_IsAsian();
    const char* breakAt = inputText;
    int breakCount = 0;
    int count = 0;
    const char* at = inputText;
    while (*at)
    {
        // Reading moves the pointer on, possibly by more than one byte, so the letter's start is
        // kept in case it has to open the next line.
        const char* letterStart = at;
        int trailing;
        const unsigned int letter = SEH_ReadCharFromString(&at, &trailing);
        if (letter == '\n')
        {
            *charCount = count;
            // The newline is consumed but not counted. The result may point at the terminator, so
            // callers must test for an empty rest as well as for null.
            return at;
        }
        ++count;
        if (letter <= ' ')
        {
            // White space is accepted before the limits are tested, so a space at the end of a
            // full line does not force an earlier break.
            breakAt = at;
            breakCount = count;
            continue;
        }
        // The whole head is measured each time, not the single letter, so the width is that of the
        // text as it would be drawn.
        const bool tooWide = font && UI_TextWidth(inputText, count, font, scale) > maxPixelWidth;
        if (count > maxChars || tooWide)
        {
            if (breakCount > 0)
            {
                *charCount = breakCount;
                return breakAt;
            }
            if (count > 1)
            {
                *charCount = count - 1;
                // A word longer than the line has no break to fall back on and is split before the
                // letter that did not fit.
                return letterStart;
            }
            // Not even one letter fits: it goes alone, so that the text still moves on.
            *charCount = 1;
            return *at ? at : nullptr;
        }
        if (everyLetterBreaks)
        {
            // Reached only by letters that fit, so the break sits right behind the last fitting
            // one: "abcd" with maxChars 3 gives "abc" and "d".
            breakAt = at;
            breakCount = count;
        }
    }
    *charCount = count;
    return nullptr;
}

void CG_DrawObjectiveList(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                          int textStyle)
{
    const cg_s* cgameGlob = &cgArray[0];
    const float fade = CG_FadeObjectives(cgameGlob);
    if (fade == 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float textHeight = static_cast<float>(UI_TextHeight(font, scale));
    // The taller of checkbox and text sets the line step, so neither overlaps the next line.
    const float lineHeight = rect->h > textHeight ? rect->h : textHeight;
    const float ruleTop = rect->y - textHeight;
    const int wrapWidth = WrapWidth();
    float y = rect->y;
    float lastPosition = 0.0f;
    float lastColor[4] = {color[0], color[1], color[2], fade};
    for (int i = 0; i < MAX_OBJECTIVES; ++i)
    {
        const objectiveInfo_t* objective = &cgameGlob->objectives[i];
        Material* icon = nullptr;
        const float* rgb = nullptr;
        switch (objective->state)
        {
        case OBJST_INVISIBLE:
            // An invisible objective draws nothing but still takes up one line, unlike an empty
            // one, which the default case skips without moving y.
            y += OBJECTIVE_LINE_GAP + lineHeight;
            continue;
        case OBJST_ACTIVE:
            // Icon 0 means that the objective names none, and the plain checkbox is used. The done
            // and failed states ignore the objective's icon.
            icon = objective->icon ? CG_ObjectiveIcon(localClientNum, objective->icon, 0)
                                   : cgMedia.checkbox_active;
            rgb = COLOR_ACTIVE;
            break;
        case OBJST_DONE:
            icon = cgMedia.checkbox_done;
            rgb = COLOR_DONE;
            break;
        case OBJST_CURRENT:
            icon = objective->icon ? CG_ObjectiveIcon(localClientNum, objective->icon, 0)
                                   : cgMedia.checkbox_current;
            rgb = COLOR_CURRENT;
            break;
        case OBJST_FAILED:
            icon = cgMedia.checkbox_fail;
            rgb = COLOR_FAILED;
            break;
        default:
            continue;
        }
        const float stateColor[4] = {rgb[0], rgb[1], rgb[2], fade};
        // Kept beyond the loop because the vertical rule takes the colour of the last objective
        // that reached this point.
        for (int c = 0; c < 4; ++c)
            lastColor[c] = stateColor[c];
        if (icon)
        {
            lastPosition = y - rect->h;
            CL_DrawStretchPic(scrPlace, rect->x, lastPosition, rect->w, rect->h, rect->horzAlign,
                              rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, stateColor, icon);
        }
        const float textX = rect->x + rect->w + OBJECTIVE_TEXT_GAP;
        // Both ends of the wrap are covered: null when the rest fitted, and an empty string after
        // a trailing newline.
        for (const char* line = SEH_LocalizeTextMessage(objective->string, "objective text", LOCMSG_SAFE);
             line && *line;)
        {
            int charCount = 0;
            const char* next = CG_WordWrap(line, font, scale, OBJECTIVE_WRAP_CHARS, wrapWidth, &charCount);
            // A line holding only a newline has no letters and is passed over without moving y, so
            // blank lines in the text leave no gap.
            if (charCount > 0)
            {
                // Half the height difference centres the text on the checkbox. With a text height
                // of 10 and a box of 16 the text moves up by 3.
                lastPosition = y + 0.5f * (textHeight - rect->h);
                UI_DrawText(scrPlace, line, charCount, font, textX, lastPosition, rect->horzAlign,
                            rect->vertAlign, scale, stateColor, textStyle);
                y += OBJECTIVE_LINE_GAP + lineHeight;
            }
            line = next;
        }
    }
    // 0 is the starting value, so nothing was drawn and there is nothing to rule; the second test
    // avoids a rule of no height.
    if (lastPosition == 0.0f || lastPosition == ruleTop)
        return;
    const float pixel = PhysicalPixels(scrPlace, 1.0f, 0);
    // The rule stands in the middle of the gap between checkbox and text. Its x is already placed
    // and its width is in real pixels, hence SCRPLACE_NOSCALE on that axis, while y and height are
    // still placed by vertAlign.
    const float ruleX =
        ScrPlace_ApplyX(scrPlace, rect->x + rect->w + 0.5f * (OBJECTIVE_TEXT_GAP - pixel), rect->horzAlign);
    UI_FillRect(scrPlace, ruleX, ruleTop, pixel, lastPosition - ruleTop, SCRPLACE_NOSCALE, rect->vertAlign,
                lastColor);
}

void CG_DrawPausedMenuLine(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           const float* color)
{
    const float fade = CG_FadeObjectives(&cgArray[0]);
    if (fade == 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float lineColor[4] = {color[0], color[1], color[2], fade};
    const float fontHeight = static_cast<float>(UI_TextHeight(font, scale));
    const float pixel = PhysicalPixels(scrPlace, 1.0f, 0);
    UI_FillRect(scrPlace, ScrPlace_ApplyX(scrPlace, rect->x - 6.0f, rect->horzAlign), rect->y - fontHeight,
                pixel, fontHeight * rect->h, SCRPLACE_NOSCALE, rect->vertAlign, lineColor);
}
