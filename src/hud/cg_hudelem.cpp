// Script HUD elements in the 2-D pass: the next snapshot's elements in drawing order, filtered by their
// flags, each laid out (font, size, position with its alignment, movement and scaling) and drawn as
// text, timer, clock or material. Waypoints are drawn by their own file.
#include "hud/cg_hudelem.h"

#include "bgame/bg_hudelem.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_fade.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// How far along an element's width or height its anchor lies, by 2-bit anchor code.
constexpr float s_alignScale[4] = {0.0f, 0.5f, 1.0f, 0.0f};

// An element belongs to the layer that matches this bit, so CG_Draw2dHudElemList draws it in one
// of the two passes and skips it in the other.
constexpr int HUDELEM_FLAG_FOREGROUND = 0x1;
constexpr int HUDELEM_FLAG_HIDEWHENDEAD = 0x2;
constexpr int HUDELEM_FLAG_HIDEWHENINMENU = 0x4;
constexpr int PM_DEAD_FIRST = 8; // player states from here on are not alive

// alignOrg packs two 2-bit codes, horizontal in bits 2-3 and vertical in bits 0-1. The value 9
// gives 2 across and 1 down, which s_alignScale turns into a shift by the full width and half the
// height.
int HorzAnchor(int alignOrg)
{
    return (alignOrg >> 2) & 3;
}
int VertAnchor(int alignOrg)
{
    return alignOrg & 3;
}
// alignScreen packs two 3-bit codes, horizontal above vertical: 10 gives 1 across and 2 down.
int HorzScreen(int alignScreen)
{
    return (alignScreen >> 3) & 7;
}
int VertScreen(int alignScreen)
{
    return alignScreen & 7;
}

// These types are measured by their strings and font, while those of IsSizedType use the element's
// own width and height. A type in neither set has no width.
bool IsTextType(he_type_t type)
{
    switch (type)
    {
    case HE_TYPE_TEXT:
    case HE_TYPE_VALUE:
    case HE_TYPE_TIMER_DOWN:
    case HE_TYPE_TIMER_UP:
    case HE_TYPE_TENTHS_TIMER_DOWN:
    case HE_TYPE_TENTHS_TIMER_UP:
        return true;
    default:
        return false;
    }
}

bool IsSizedType(he_type_t type)
{
    return type == HE_TYPE_CLOCK_DOWN || type == HE_TYPE_CLOCK_UP || type == HE_TYPE_WAYPOINT ||
           type == HE_TYPE_MATERIAL;
}

// A NaN sort value from a message sorts with the largest ones, so that the order stays total.
float SortKey(const hudelem_s* elem)
{
    return std::isnan(elem->sort) ? INFINITY : elem->sort;
}

// The arguments point at entries of a pointer array, hence the double indirection. Equal keys must
// return 0, because GetSortedHudElems relies on it to keep array order.
int compare_hudelems(const void* a, const void* b)
{
    const float sa = SortKey(*static_cast<hudelem_s* const*>(a));
    const float sb = SortKey(*static_cast<hudelem_s* const*>(b));
    if (sa < sb)
        return -1;
    return sa > sb ? 1 : 0;
}

void CopyInUseHudElems(hudelem_s** elems, int* elemCount, hudelem_s* src, int count)
{
    // Stops at the first free entry, so in-use elements must be packed at the front of the array.
    // The stored pointers refer to the source array itself and hold only as long as it does.
    for (int i = 0; i < count && src[i].type != HE_TYPE_FREE; ++i)
        elems[(*elemCount)++] = &src[i];
}

// Restores the normal split-screen scaling however the list's drawing ends.
struct LegacySplitscreenScaling
{
    LegacySplitscreenScaling() { ScrPlace_SetLegacySplitscreenScaling(); }
    ~LegacySplitscreenScaling() { ScrPlace_SetNormalSplitscreenScaling(); }
    // Not copyable, since the destructor of a copy would switch the scaling back while the list is
    // still being drawn.
    LegacySplitscreenScaling(const LegacySplitscreenScaling&) = delete;
    LegacySplitscreenScaling& operator=(const LegacySplitscreenScaling&) = delete;
};

// How far a change of duration ms that started at startTime has come at time: negative when none runs.
float ChangeFraction(int time, int startTime, int duration)
{
    if (duration < 1)
        return -1.0f;
    // Widened to 64 bits so that the subtraction cannot overflow for times far apart.
    const long long dt = static_cast<long long>(time) - startTime;
    // A finished change also reports -1, so a running one is at least 0 and the caller uses the
    // end value otherwise. With a start of 1000 and a duration of 500, time 1100 gives 0.2 and
    // time 1500 gives -1.
    if (dt >= duration)
        return -1.0f;
    // A change that has yet to start holds its starting value.
    return dt <= 0 ? 0.0f : static_cast<float>(dt) / static_cast<float>(duration);
}

float HudElemWidth(const ScreenPlacement*, const hudelem_s* elem, const cg_hudelem_t* cgElem)
{
    if (IsTextType(elem->type))
        return cgElem->labelWidth + cgElem->textWidth;
    if (IsSizedType(elem->type))
        return static_cast<float>(elem->width);
    return 0.0f;
}

float HudElemHeight(const ScreenPlacement*, const hudelem_s* elem, const cg_hudelem_t* cgElem)
{
    float height = 0.0f;
    if (IsTextType(elem->type))
        height = cgElem->fontHeight;
    else if (IsSizedType(elem->type))
        height = static_cast<float>(elem->height);
    // At least one line of the font, even for a sized element with a smaller height or for a type
    // that has none.
    return height < cgElem->fontHeight ? cgElem->fontHeight : height;
}

// A material's size given in virtual units along one axis (0 across, 1 down) with that axis's screen
// alignment: the font's height when none is given.
float MaterialSpecifiedSize(const ScreenPlacement* scrPlace, int axis, int screen, int size,
                            const cg_hudelem_t* cgElem)
{
    // The fallback is the same on both axes, so a material with neither size given comes out as a
    // square.
    if (!size)
        return cgElem->fontHeight;
    // Fullscreen alignment uses its own scale and leaves out the split-screen factor that the
    // other alignments get.
    if (screen == SCRPLACE_FULLSCREEN)
        return static_cast<float>(size) * scrPlace->scaleVirtualToFull[axis];
    return static_cast<float>(size) * cg_hudSplitscreenScale * scrPlace->scaleVirtualToReal[axis];
}

// This and the height version fix the axis and pick the matching half of alignScreen, which gives
// both the signature ScaledMaterialSize takes as a parameter.
float HudElemMaterialSpecifiedWidth(const ScreenPlacement* scrPlace, int alignScreen, int size,
                                    const cg_hudelem_t* cgElem)
{
    return MaterialSpecifiedSize(scrPlace, 0, HorzScreen(alignScreen), size, cgElem);
}

float HudElemMaterialSpecifiedHeight(const ScreenPlacement* scrPlace, int alignScreen, int size,
                                     const cg_hudelem_t* cgElem)
{
    return MaterialSpecifiedSize(scrPlace, 1, VertScreen(alignScreen), size, cgElem);
}

using SpecifiedSizeFn = float (*)(const ScreenPlacement*, int, int, const cg_hudelem_t*);

// The specified size of `size`, or while a change of scale runs, the way from that of `fromSize` to it.
float ScaledMaterialSize(const ScreenPlacement* scrPlace, const hudelem_s* elem, const cg_hudelem_t* cgElem,
                         SpecifiedSizeFn specified, int size, int fromSize)
{
    const float end = specified(scrPlace, elem->alignScreen, size, cgElem);
    const float f = ChangeFraction(cgElem->timeNow, elem->scaleStartTime, elem->scaleTime);
    if (f < 0.0f)
        return end;
    // The start is measured with the old screen alignment, so a switch of alignment is blended
    // along with the size. From 100 to 200 pixels, a fraction of 0.25 gives 125.
    const float start = specified(scrPlace, elem->fromAlignScreen, fromSize, cgElem);
    return start + f * (end - start);
}

float HudElemMaterialWidth(const ScreenPlacement* scrPlace, const hudelem_s* elem, const cg_hudelem_t* cgElem)
{
    return ScaledMaterialSize(scrPlace, elem, cgElem, HudElemMaterialSpecifiedWidth, elem->width,
                              elem->fromWidth);
}

float HudElemMaterialHeight(const ScreenPlacement* scrPlace, const hudelem_s* elem,
                            const cg_hudelem_t* cgElem)
{
    return ScaledMaterialSize(scrPlace, elem, cgElem, HudElemMaterialSpecifiedHeight, elem->height,
                              elem->fromHeight);
}

// Turns a virtual position into the pixel of the top left corner by moving back from the anchor.
// If x lands on pixel 320 and the width is 100, horizontal code 1 gives 320 - 50 = 270.
void GetHudElemOrg(const ScreenPlacement* scrPlace, int alignOrg, int alignScreen, float x, float y,
                   float width, float height, float* orgX, float* orgY)
{
    *orgX =
        ScrPlace_ApplyX(scrPlace, x, HorzScreen(alignScreen)) - s_alignScale[HorzAnchor(alignOrg)] * width;
    *orgY =
        ScrPlace_ApplyY(scrPlace, y, VertScreen(alignScreen)) - s_alignScale[VertAnchor(alignOrg)] * height;
}

// Unlike ChangeFraction, this returns 1 both for no movement and for a finished one, so the
// element rests at its target. A move that has yet to start returns 0 and holds the old position.
float HudElemMovementFrac(const hudelem_s* elem, int time)
{
    if (elem->moveTime <= 0)
        return 1.0f;
    const long long dt = static_cast<long long>(time) - elem->moveStartTime;
    if (dt <= 0)
        return 0.0f;
    if (dt < elem->moveTime)
        return static_cast<float>(dt) / static_cast<float>(elem->moveTime);
    // Exactly 1, which SetHudElemPos and OffsetHudElemY test with ==.
    return 1.0f;
}

bool IsFontScaleLerping(const hudelem_s* elem, int time)
{
    // Also true before the start time is reached, as long as a duration is set.
    return elem->fontScaleTime >= 1 &&
           static_cast<long long>(time) - elem->fontScaleStartTime < elem->fontScaleTime;
}

// Needs width, height and timeNow filled in already, because the anchor shift depends on the size.
void SetHudElemPos(const ScreenPlacement* scrPlace, const hudelem_s* elem, cg_hudelem_t* cgElem)
{
    const float f = HudElemMovementFrac(elem, cgElem->timeNow);
    if (f == 1.0f)
    {
        GetHudElemOrg(scrPlace, elem->alignOrg, elem->alignScreen, elem->x, elem->y, cgElem->width,
                      cgElem->height, &cgElem->x, &cgElem->y);
        // Whole pixels keep text crisp, except while its size is changing, where rounding would jitter.
        if (!IsFontScaleLerping(elem, cgElem->timeNow))
        {
            cgElem->x = floorf(cgElem->x + 0.5f);
            cgElem->y = floorf(cgElem->y + 0.5f);
        }
        return;
    }
    float fromX, fromY, toX, toY;
    // Both ends are worked out in pixels with the present size and then blended, so a move between
    // different anchors or screen alignments runs in a straight line. The result is not rounded,
    // which keeps slow moves smooth.
    GetHudElemOrg(scrPlace, elem->fromAlignOrg, elem->fromAlignScreen, elem->fromX, elem->fromY,
                  cgElem->width, cgElem->height, &fromX, &fromY);
    GetHudElemOrg(scrPlace, elem->alignOrg, elem->alignScreen, elem->x, elem->y, cgElem->width,
                  cgElem->height, &toX, &toY);
    cgElem->x = fromX + f * (toX - fromX);
    cgElem->y = fromY + f * (toY - fromY);
}

// The y at which a part offsetY shorter than the element is drawn, following its vertical anchor.
float OffsetHudElemY(const hudelem_s* elem, const cg_hudelem_t* cgElem, float offsetY)
{
    const float f = HudElemMovementFrac(elem, cgElem->timeNow);
    // cgElem->y is the top for the element's full height. Callers pass the negative of the height
    // difference, so a shorter part moves down: with y 100, height 40, a part of 20 and anchor
    // code 1, the result is 100 + 20 * 0.5 = 110.
    const float to = cgElem->y - offsetY * s_alignScale[VertAnchor(elem->alignOrg)];
    if (f == 1.0f)
        return to;
    // During a move the two anchors are blended by the same fraction as the position, so the part
    // does not jump when the anchor differs.
    const float from = cgElem->y - offsetY * s_alignScale[VertAnchor(elem->fromAlignOrg)];
    return from + f * (to - from);
}

// Where a material or clock face of an element lands: its material size, its top moved up by the height
// the element has above it.
struct MaterialBox
{
    float w;
    float h;
    float y;
};

MaterialBox HudElemMaterialBox(const ScreenPlacement* scrPlace, const hudelem_s* elem,
                               const cg_hudelem_t* cgElem)
{
    MaterialBox box;
    box.w = HudElemMaterialWidth(scrPlace, elem, cgElem);
    box.h = HudElemMaterialHeight(scrPlace, elem, cgElem);
    // The height must be known first, as the offset is the difference between it and the element's
    // height. A box taller than the element gives a positive offset and moves up instead.
    box.y = OffsetHudElemY(elem, cgElem, -(cgElem->height - box.h));
    return box;
}

void DrawInMaterialBox(const cg_hudelem_t* cgElem, const MaterialBox& box, Material* material)
{
    float color[4];
    memcpy(color, cgElem->color, sizeof(color));
    // Texture coordinates from 0 to 1 spread the whole image once over the box. Only y is adjusted
    // for the box; x is the element's own.
    CL_DrawStretchPicPhysical(cgElem->x, box.y, box.w, box.h, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

void DrawHudElemString(int localClientNum, const ScreenPlacement* scrPlace, const char* text,
                       const hudelem_s* elem, cg_hudelem_t* cgElem)
{
    // Places one line of text inside an element that may be taller than the font, such as a
    // material with a label.
    const float y = OffsetHudElemY(elem, cgElem, -(cgElem->height - cgElem->fontHeight));
    const float textScale = R_NormalizedTextScale(cgElem->font, cgElem->fontScale);
    // Keeps the glyphs' proportions on pixels that are not square.
    const float xScale = textScale * scrPlace->scaleRealToVirtual[1] * scrPlace->scaleVirtualToReal[0];
    // A birth time in the future is pulled back to now, so the effect's age is never negative. A
    // birth time of 0 stays 0 for nonnegative client times and leaves out the pulse sounds below.
    const int fxBirthTime = elem->fxBirthTime < cgElem->timeNow ? elem->fxBirthTime : cgElem->timeNow;
    float glowColor[4];
    HudElemColorToFloats(elem->glowColor, glowColor);
    // The ID indexes hudElemSound, so it is checked against both ends of the array before use.
    if (fxBirthTime && elem->soundID >= 0 && elem->soundID < CG_MAX_HUDELEM_SOUNDS)
    {
        CL_PlayTextFXPulseSounds(localClientNum, cgElem->timeNow, SEH_PrintStrlen(text), fxBirthTime,
                                 elem->fxLetterTime, elem->fxDecayStartTime,
                                 &cgArray[localClientNum].hudElemSound[elem->soundID].lastPlayedTime);
    }
    float color[4];
    memcpy(color, cgElem->color, sizeof(color));
    // The y passed is the bottom of the line, its top plus the font height.
    CL_DrawTextPhysicalWithEffects(text, INT_MAX, cgElem->font, cgElem->x, y + cgElem->fontHeight, xScale,
                                   textScale, color, 3, glowColor, cgMedia.textDecodeCharacters,
                                   cgMedia.textDecodeCharactersGlow, fxBirthTime, elem->fxLetterTime,
                                   elem->fxDecayStartTime, elem->fxDecayDuration);
}

void DrawHudElemClock(int localClientNum, const hudelem_s* elem, const cg_hudelem_t* cgElem)
{
    // Sized for the name built from it: at most 57 characters, 6 for the suffix and the terminator
    // fill the 64 bytes of handName exactly.
    char faceName[58];
    if (!CG_ServerMaterialName(localClientNum, elem->materialIndex, faceName, sizeof(faceName)))
        return;
    char handName[64];
    Com_sprintf(handName, sizeof(handName), "%sneedle", faceName);
    // The angle is the elapsed share of a full turn. With a duration of 60000, a time of 15000
    // gives 90 degrees; without one, 0.006 degrees per ms gives the same 90.
    const int t = GetHudElemTime(elem, cgElem->timeNow);
    // Without a duration the hand turns once a minute.
    const float angle =
        elem->duration
            ? AngleNormalize360(360.0f * static_cast<float>(t) / static_cast<float>(elem->duration))
            : AngleNormalize360(0.006f * static_cast<float>(t));
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const MaterialBox box = HudElemMaterialBox(scrPlace, elem, cgElem);
    // The face goes first so that the hand, drawn in the same box, lies on top of it.
    DrawInMaterialBox(cgElem, box, Material_RegisterHandle(faceName, 7));
    float color[4];
    memcpy(color, cgElem->color, sizeof(color));
    CG_DrawRotatedPicPhysical(scrPlace, cgElem->x, box.y, box.w, box.h, angle, color,
                              Material_RegisterHandle(handName, 7));
}

void DrawHudElemMaterial(int localClientNum, const hudelem_s* elem, cg_hudelem_t* cgElem)
{
    char name[64];
    // An index without a material name draws nothing, but a label has already been drawn by then.
    if (!CG_ServerMaterialName(localClientNum, elem->materialIndex, name, sizeof(name)))
        return;
    const MaterialBox box = HudElemMaterialBox(&scrPlaceView[localClientNum], elem, cgElem);
    DrawInMaterialBox(cgElem, box, Material_RegisterHandle(name, 7));
}

void DrawSingleHudElem2d(int localClientNum, const hudelem_s* elem)
{
    if (elem->type == HE_TYPE_FREE)
        return;
    // Waypoints leave before the colour and layout work, since none of it is passed on to their
    // own drawing.
    if (elem->type == HE_TYPE_WAYPOINT)
    {
        DrawOffscreenViewableWaypoint(localClientNum, elem);
        return;
    }
    cg_hudelem_t cgElem{};
    // Set before everything else: the colour, font scale, texts and movement are all taken at this
    // one time, so they agree within a frame.
    cgElem.timeNow = cgArray[localClientNum].time;
    hudelem_color_t color;
    BG_LerpHudColors(elem, cgElem.timeNow, &color);
    // A fully transparent element is dropped before its texts are translated and measured.
    if (!color.a)
        return;
    HudElemColorToFloats(color, cgElem.color);
    char hudElemString[HUDELEM_STRING_SIZE];
    GetHudElemInfo(localClientNum, elem, &cgElem, hudElemString);
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    if (cgElem.hudElemLabel[0])
    {
        DrawHudElemString(localClientNum, scrPlace, cgElem.hudElemLabel, elem, &cgElem);
        // Moves the pen past the label, so the text, clock or material that follows starts at the
        // label's right edge.
        cgElem.x += cgElem.labelWidth;
    }
    if (IsTextType(elem->type))
    {
        if (cgElem.hudElemText[0])
            DrawHudElemString(localClientNum, scrPlace, cgElem.hudElemText, elem, &cgElem);
    }
    else if (elem->type == HE_TYPE_CLOCK_DOWN || elem->type == HE_TYPE_CLOCK_UP)
    {
        DrawHudElemClock(localClientNum, elem, &cgElem);
    }
    else if (elem->type == HE_TYPE_MATERIAL)
    {
        DrawHudElemMaterial(localClientNum, elem, &cgElem);
    }
}

void CG_Draw2dHudElemList(hudelem_s** elems, int elemCount, int localClientNum, int foreground,
                          bool playerAlive)
{
    // Lives until the function returns, so the legacy scaling covers each element drawn in the
    // loop.
    LegacySplitscreenScaling scaling;
    for (int i = 0; i < elemCount; ++i)
    {
        const hudelem_s* elem = elems[i];
        if (!playerAlive && (elem->flags & HUDELEM_FLAG_HIDEWHENDEAD))
            continue;
        // Together with the next test this requires the foreground flag to match the layer being
        // drawn.
        if (foreground && !(elem->flags & HUDELEM_FLAG_FOREGROUND))
            continue;
        if (!foreground && (elem->flags & HUDELEM_FLAG_FOREGROUND))
            continue;
        // The flag is tested first, so the menus are queried only for elements that ask for it.
        if ((elem->flags & HUDELEM_FLAG_HIDEWHENINMENU) && UI_AnyMenuVisible(localClientNum))
            continue;
        DrawSingleHudElem2d(localClientNum, elem);
    }
}
} // namespace

void HudElemColorToFloats(hudelem_color_t color, float* out)
{
    out[0] = color.r / 255.0f;
    out[1] = color.g / 255.0f;
    out[2] = color.b / 255.0f;
    out[3] = color.a / 255.0f;
    // The pointer is checked because the dvar may not exist yet. Alpha is left alone, so a pause
    // darkens an element without making it more transparent: red 255 at brightness 0.5 becomes
    // 0.5.
    if (cl_paused && cl_paused->current.integer != 0)
    {
        const float brightness = hudElemPausedBrightness->current.value;
        for (int i = 0; i < 3; ++i)
            out[i] *= brightness;
    }
}

int GetSortedHudElems(int localClientNum, hudelem_s** elems)
{
    // The returned pointers lead into this snapshot and are usable only while it stays in place.
    snapshot_s* snap = cgArray[localClientNum].nextSnap;
    if (!snap)
        return 0;
    int count = 0;
    CopyInUseHudElems(elems, &count, snap->ps.hud, MAX_HUDELEMS_TOTAL);
    // An insertion sort keeps elements of equal sort values in their array order.
    for (int i = 1; i < count; ++i)
    {
        hudelem_s* elem = elems[i];
        int at = i;
        // Moves an entry only past strictly larger ones. Sort values 2, 1, 1 become 1, 1, 2 with
        // the two ones still in their first order.
        for (; at > 0 && compare_hudelems(&elems[at - 1], &elem) > 0; --at)
            elems[at] = elems[at - 1];
        elems[at] = elem;
    }
    return count;
}

void CG_Draw2dHudElems(int localClientNum, int foreground)
{
    const snapshot_s* snap = cgArray[localClientNum].nextSnap;
    if (!snap)
        return;
    // Alive or dead is taken from the same snapshot as the elements, not from the predicted state.
    const bool playerAlive = snap->ps.pm_type < PM_DEAD_FIRST;
    hudelem_s* elems[MAX_HUDELEMS_TOTAL];
    const int count = GetSortedHudElems(localClientNum, elems);
    if (count)
        CG_Draw2dHudElemList(elems, count, localClientNum, foreground, playerAlive);
}

// Fills cgElem in order of dependence: scale, font, texts, widths, size and last the position. The
// caller must have set timeNow; hudElemString is a buffer handed on to ConsolidateHudElemText,
// used only when both label and text exist.
void GetHudElemInfo(int localClientNum, const hudelem_s* elem, cg_hudelem_t* cgElem, char* hudElemString)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // Font codes outside 1 to 5 keep this style and scale; codes 3 to 5 change the style alone.
    int style = 0;
    float baseScale = 0.25f;
    switch (elem->font)
    {
    case 1:
        style = 4;
        baseScale = 0.583333f;
        break;
    case 2:
        style = 5;
        baseScale = 0.375f;
        break;
    case 3:
        style = 6;
        break;
    case 4:
        style = 2;
        break;
    case 5:
        style = 3;
        break;
    default:
        break;
    }
    float fontScale;
    BG_LerpFontScale(elem, cgElem->timeNow, &fontScale);
    // The scale in pixels follows the vertical axis. A font scale of 2 with base 0.25,
    // split-screen factor 1 and a vertical scale of 2 gives 1.0.
    cgElem->fontScale = fontScale * baseScale * cg_hudSplitscreenScale * scrPlace->scaleVirtualToReal[1];
    // The font is picked for the final scale, so the scale has to be complete before this call.
    cgElem->font = UI_GetFontHandle(scrPlace, style, cgElem->fontScale);
    cgElem->fontHeight = static_cast<float>(UI_TextHeight(cgElem->font, cgElem->fontScale));

    // An empty string marks a missing label or text, and the width and drawing code test for it.
    // Clearing first matters because an index of 0 writes nothing.
    cgElem->hudElemLabel[0] = '\0';
    if (elem->label)
        SafeTranslateHudElemString(localClientNum, elem->label, cgElem->hudElemLabel);
    cgElem->hudElemText[0] = '\0';
    switch (elem->type)
    {
    case HE_TYPE_TEXT:
        SafeTranslateHudElemString(localClientNum, elem->text, cgElem->hudElemText);
        break;
    case HE_TYPE_VALUE:
        // %g drops trailing zeros, so 10 prints as "10" and 2.5 as "2.5"; from a million up it
        // switches to exponent form.
        Com_sprintf(cgElem->hudElemText, HUDELEM_STRING_SIZE, "%g", static_cast<double>(elem->value));
        break;
    case HE_TYPE_TIMER_DOWN:
    case HE_TYPE_TIMER_UP:
        // Copied at once because the formatted text is only short-lived.
        CopyStringToHudElemString(HudElemTimerString(elem, cgElem->timeNow), cgElem->hudElemText);
        break;
    case HE_TYPE_TENTHS_TIMER_DOWN:
    case HE_TYPE_TENTHS_TIMER_UP:
        CopyStringToHudElemString(HudElemTenthsTimerString(elem, cgElem->timeNow), cgElem->hudElemText);
        break;
    default:
        break;
    }
    if (cgElem->hudElemLabel[0] && cgElem->hudElemText[0])
        ConsolidateHudElemText(elem, cgElem, hudElemString);
    // Measured after the merge above, which can change the strings. An empty string counts as 0
    // wide.
    cgElem->labelWidth =
        cgElem->hudElemLabel[0] ? HudElemStringWidth(cgElem->hudElemLabel, elem, cgElem) : 0.0f;
    cgElem->textWidth = cgElem->hudElemText[0] ? HudElemStringWidth(cgElem->hudElemText, elem, cgElem) : 0.0f;
    cgElem->width = HudElemWidth(scrPlace, elem, cgElem);
    cgElem->height = HudElemHeight(scrPlace, elem, cgElem);
    // Comes last, as alignment subtracts a share of the width and height just set.
    SetHudElemPos(scrPlace, elem, cgElem);
}
