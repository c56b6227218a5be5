// The current objectives on the compass: pointers around the compass with the rings that pulse out while
// an objective is new, the objectives on the heading tape with their distances in metres, and the
// distance readout to the nearest objective, which says "Above", "Below" or "Nearby" when close.
#include "hud/cg_compass_objectives.h"

#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_dvars.h"
#include "hud/cg_compass.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_objectives_services.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "ui/ui_draw.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
// World units count as inches here: 1000 units are 25.4 m. Horizontal distances are converted
// before they meet the nearby and detail limits, while height differences stay in world units and
// are compared that way.
constexpr float INCHES_TO_METRES = 0.0254f;
// Readers take only the first three values; alpha comes from the caller's colour, so the text
// fades with the compass.
constexpr float colorObjectiveText[4] = {0.9f, 1.0f, 0.1f, 1.0f};
// Module values that nothing changes: the pulse's period term, and where and how big the near text is.
float s_flashPeriod = 45.0f;
float s_nearTextOffset = -10.0f;
float s_nearTextScale = 0.31f;
// The pointer icon's side before compassSize scales it.
constexpr float POINTER_ICON_SIZE = 16.0f;
constexpr int TEXT_MEASURE_CHARS = 20;
constexpr int NO_LENGTH_LIMIT = 0x7FFFFFFF;
constexpr int COMPASS_NOTIFY = 3;

// Distances come from positions in config strings, which may be anything: truncation stays in range.
int TruncToInt(float value)
{
    // The comparison is negated so that NaN, which fails every comparison, also lands here and
    // becomes 0. Casting NaN or an out-of-range float to int would be undefined.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT_MIN;
    // The limit is 2 to the power 31, since INT_MAX itself has no exact float. The largest float
    // below it still fits an int.
    if (!(value < 2147483648.0f))
        return INT_MAX;
    return static_cast<int>(value);
}

// Whether a position slot holds a point.
bool HasOrigin(const float* origin)
{
    // A point at exactly (0, 0, 0) reads as an empty slot; one coordinate other than zero is
    // enough to fill it.
    return origin[0] != 0.0f || origin[1] != 0.0f || origin[2] != 0.0f;
}

// The point of position slot i of a current objective for the pointers: its origin, else the pose of the
// entity it follows when that entity is present. False for a free slot.
bool PointerPosition(int localClientNum, const objectiveInfo_t* objective, int i, float* point)
{
    // A stored origin wins over an entity, so the entity is looked up only when the slot's origin
    // is all zero.
    if (HasOrigin(objective->origin[i]))
    {
        for (int k = 0; k < 3; ++k)
            point[k] = objective->origin[i][k];
        return true;
    }
    if (objective->centNum[i] == -1)
        return false;
    const centity_s* cent = CG_EntityByNumber(localClientNum, objective->centNum[i]);
    // An entity without a valid next state is treated as absent. The point is left unwritten then,
    // so callers must check the result before they read it.
    if (!cent || !cent->nextValid)
        return false;
    for (int k = 0; k < 3; ++k)
        point[k] = cent->pose.origin[k];
    return true;
}

// Where the rings of an objective stand: false when it does not ring now.
bool RingPhase(const objectiveInfo_t* objective, int time, float* frac, int* curRing)
{
    // Works out which ring is running and how far along it is. The outputs are written only on
    // success. A negative ringTime on the objective means it does not ring.
    const int numRings = compassObjectiveNumRings->current.integer;
    const int ringTime = compassObjectiveRingTime->current.integer;
    // 64 bits: the ring time may be as large as an int holds.
    if (numRings <= 0 || ringTime <= 0 || objective->ringTime < 0 ||
        static_cast<int64_t>(time) >= static_cast<int64_t>(objective->ringTime) + ringTime)
        return false;
    const float ringLen = static_cast<float>(ringTime) / static_cast<float>(numRings);
    float t = static_cast<float>(time - objective->ringTime);
    // A start time ahead of the client's clock holds the first ring at its beginning.
    if (t < 0.0f)
        t = 0.0f;
    *curRing = 0;
    // With 10000 ms for 5 rings each lasts 2000 ms, so 4500 ms in, two are taken off, leaving
    // curRing = 2 and frac = 500 / 2000 = 0.25. The earlier check that the time is not over bounds
    // the loop by the number of rings.
    while (t > ringLen)
    {
        t -= ringLen;
        ++*curRing;
    }
    *frac = t / ringLen;
    return true;
}

// The ring's alpha (up and down once per ring) and side in virtual units.
void RingLook(float frac, int curRing, float fade, float* alpha, float* side)
{
    // Alpha climbs to 1 at the middle of the ring and falls back: 0.25 gives 0.5, 0.5 gives 1 and
    // 0.75 gives 0.5. The compass fade caps it.
    float a = frac <= 0.5f ? 2.0f * frac : 1.0f - 2.0f * (frac - 0.5f);
    *alpha = a < fade ? a : fade;
    // The side grows evenly from 0 to the full ring size, and rings after the first reach half of
    // that. With a ring size of 80 and compassSize 1, halfway through is 40 for the first ring and
    // 20 for a later one.
    float s = frac * compassObjectiveRingSize->current.value;
    if (curRing != 0)
        s *= 0.5f;
    *side = s * compassSize->current.value;
}

// The bearing on the compass of a world offset, degrees: 0 straight up, growing to the left.
float CompassBearing(const cg_s* cgameGlob, const float* delta)
{
    const float dir[3] = {delta[0], delta[1], 0.0f};
    // Uses the damped compassYaw, so the pointers swing together with the rose. Once settled, that
    // is view yaw minus north: with target 90, view 60 and north 30 the result is 90 - 30 - 30 =
    // 30, to the left of straight ahead.
    return AngleNormalize360(AngleNormalize360(vectoyaw(dir) - cgameGlob->compassYaw) -
                             cgameGlob->compassNorthYaw);
}

// The raw view yaw, without the damping that the pointers' bearing has; the tape follows the view
// directly.
float ViewYaw(const cg_s* cgameGlob)
{
    return cgameGlob->refdefViewAngles[1];
}

// Calls visit(objective, point) for each point held in the position slots of the current objectives.
template <class Visit> void ForEachCurrentObjectivePoint(const cg_s* cgameGlob, Visit visit)
{
    // Unlike PointerPosition, this does not look up followed entities. A slot with only an entity
    // number gets a pointer but has no place on the tape or in the distance readouts.
    for (int n = 0; n < MAX_OBJECTIVES; ++n)
    {
        const objectiveInfo_t* objective = &cgameGlob->objectives[n];
        if (objective->state != OBJST_CURRENT)
            continue;
        for (int i = 0; i < CG_MAX_OBJECTIVE_POSITIONS; ++i)
        {
            if (HasOrigin(objective->origin[i]))
                visit(objective, objective->origin[i]);
        }
    }
}
} // namespace

// Cuts to one decimal towards zero instead of rounding: 12.37 becomes 123 tenths, so 12.3.
// TruncToInt keeps huge and NaN distances within an int.
float CutFloat(float value)
{
    return static_cast<float>(TruncToInt(value * 10.0f)) * 0.1f;
}

// Blends the colour in place towards the objective colour and back, so callers pass a copy. k
// swings between 0 and 1, and with a period term of 45 a full swing takes 2 * pi * pi * 45, about
// 888 ms. Alpha is not touched.
void NearTargetTextColor(const cg_s* cgameGlob, float* color)
{
    const float k = 0.5f + 0.5f * sinf(static_cast<float>(cgameGlob->time) / (3.14159265f * s_flashPeriod));
    for (int i = 0; i < 3; ++i)
        color[i] += k * (colorObjectiveText[i] - color[i]);
}

void CG_CompassDrawPlayerPointers_SP(int localClientNum, CompassType, const rectDef_s*, const rectDef_s* rect,
                                     Material*, const float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    const float fade = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, COMPASS_TYPE_PARTIAL);
    if (fade == 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float size = compassSize->current.value;
    // A scaled compass keeps to the lower left corner of its rect. For a rect of 100 by 100 at the
    // origin, size 1 puts the centre at (50, 50) and size 0.5 puts it at (25, 75).
    const float cx = rect->x + 0.5f * rect->w * size;
    const float cy = rect->y + rect->h * (1.0f - 0.5f * size);
    const float maxRange = compassMaxRange->current.value;
    const float minRange = compassMinRange->current.value;
    const float objectiveMaxRange = compassObjectiveMaxRange->current.value;
    for (int n = 0; n < MAX_OBJECTIVES; ++n)
    {
        const objectiveInfo_t* objective = &cgameGlob->objectives[n];
        if (objective->state != OBJST_CURRENT)
            continue;
        for (int i = 0; i < CG_MAX_OBJECTIVE_POSITIONS; ++i)
        {
            float point[3];
            if (!PointerPosition(localClientNum, objective, i, point))
                continue;
            const float delta[2] = {point[0] - cgameGlob->refdef.vieworg[0],
                                    point[1] - cgameGlob->refdef.vieworg[1]};
            const float yawTo = CompassBearing(cgameGlob, delta);
            const float dist = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
            // The distance is held between the two ranges for the alpha only; the radius below has
            // its own limits.
            float a = dist;
            if (a > objectiveMaxRange)
                a = objectiveMaxRange;
            else if (a < maxRange)
                a = maxRange;
            float alpha = 0.0f;
            // Alpha is 1 up to maxRange and drops evenly to the minimum at objectiveMaxRange. With
            // ranges 1000 and 5000 and a minimum of 0.5, a distance of 3000 gives 1 - 0.5 * 0.5 =
            // 0.75. Equal ranges skip the division and leave alpha at 0.
            if (objectiveMaxRange != maxRange)
                alpha = 1.0f + (compassObjectiveMinAlpha->current.value - 1.0f) * (a - maxRange) /
                                   (objectiveMaxRange - maxRange);
            // Beyond maxRange the pointer no longer moves outward; from there on only its alpha
            // tells how far the objective is.
            float radiusDist = dist;
            if (radiusDist > maxRange)
                radiusDist = maxRange;
            else if (radiusDist < minRange)
                radiusDist = minRange;
            float r = 0.0f;
            // Equal ranges leave no span to place the pointer in, so r stays 0 and the icon sits
            // at the compass centre.
            if (maxRange != minRange)
                CG_CalcCompassPointerRadius(&r, radiusDist);
            float sine;
            float cosine;
            math::SinCos(yawTo * DEG2RAD_F, &sine, &cosine);
            const float s = POINTER_ICON_SIZE * size;
            const float iconColor[4] = {color[0], color[1], color[2], alpha < fade ? alpha : fade};
            // Both terms are subtracted because the bearing grows to the left and screen y grows
            // downwards. A bearing of 0 lifts the icon by r, and 90 moves it left by r.
            UI_DrawHandlePic(scrPlace, cx - s / 2.0f - sine * r, cy - s / 2.0f - cosine * r, s, s,
                             rect->horzAlign, rect->vertAlign, iconColor,
                             CG_ObjectiveIcon(localClientNum, objective->icon, 0));
            float frac;
            int curRing;
            // The icon is already drawn by now, so it stays on the compass after its rings have
            // ended.
            if (!RingPhase(objective, cgameGlob->time, &frac, &curRing))
                continue;
            float ringAlpha;
            float side;
            // The ring is limited by the compass fade and not by the distance alpha, so a far
            // objective's ring can be brighter than its icon.
            RingLook(frac, curRing, fade, &ringAlpha, &side);
            const float ringColor[4] = {color[0], color[1], color[2], ringAlpha};
            UI_DrawHandlePic(scrPlace, cx - side / 2.0f - sine * r, cy - side / 2.0f - cosine * r, side, side,
                             rect->horzAlign, rect->vertAlign, ringColor,
                             CG_ObjectiveIcon(localClientNum, objective->icon, 1));
        }
    }
}

// Shares RingPhase and RingLook with the pointers, so an objective pulses in step on both
// displays. The ring is centred on the icon position the tape has just drawn at.
void DrawTickerTapeObjectivePing(int localClientNum, const objectiveInfo_t* objective, const float* color,
                                 float fadeAlpha, const rectDef_s* rect, float iconX, float iconY)
{
    float frac;
    int curRing;
    if (!RingPhase(objective, cgArray[0].time, &frac, &curRing))
        return;
    // While an objective rings on the tape the compass stays up.
    CG_MenuShowNotify(localClientNum, COMPASS_NOTIFY);
    float alpha;
    float side;
    RingLook(frac, curRing, fadeAlpha, &alpha, &side);
    const float ringColor[4] = {color[0], color[1], color[2], alpha};
    UI_DrawHandlePic(&scrPlaceView[localClientNum], iconX - side / 2.0f, iconY - side / 2.0f, side, side,
                     rect->horzAlign, rect->vertAlign, ringColor,
                     CG_ObjectiveIcon(localClientNum, objective->icon, 1));
}

void DrawIconDistanceText(int localClientNum, float dist, float iconX, float iconY, float iconH,
                          const rectDef_s* rect, const float* color, Font_s* textFont, float textScale,
                          int textStyle)
{
    const float textColor[4] = {colorObjectiveText[0], colorObjectiveText[1], colorObjectiveText[2],
                                color[3]};
    char text[64];
    // Close distances show a decimal, far ones whole metres, and both are cut off: with a detail
    // distance of 10, 7.89 reads "7.8m" and 57.9 reads "57m".
    if (dist < compassObjectiveDetailDist->current.value)
        Com_sprintf(text, sizeof(text), "%.1fm", static_cast<double>(CutFloat(dist)));
    else
        Com_sprintf(text, sizeof(text), "%im", TruncToInt(dist));
    const float width = static_cast<float>(UI_TextWidth(text, TEXT_MEASURE_CHARS, textFont, textScale));
    UI_DrawTextNoSnap(&scrPlaceView[localClientNum], text, NO_LENGTH_LIMIT, textFont, iconX - width / 2.0f,
                      iconY + iconH + 2.0f, rect->horzAlign, rect->vertAlign, textScale, textColor,
                      textStyle);
}

// heightDelta is the view's height minus the target's, so a large positive value means the target
// is below. Between the two limits nothing is drawn, whereas CG_CompassDrawGoalDistance says
// "Nearby" there.
void DrawNearObjectiveText(int localClientNum, const cg_s* cgameGlob, const rectDef_s* rect,
                           float heightDelta, const float* color, Font_s* textFont, int textStyle)
{
    if (Con_IsGameMessageWindowActive(localClientNum, 2))
        return;
    const char* text;
    if (heightDelta > compassObjectiveMaxHeight->current.value)
        text = UI_SafeTranslateString("CGAME_OBJECTIVE_BELOW");
    else if (heightDelta < compassObjectiveMinHeight->current.value)
        text = UI_SafeTranslateString("CGAME_OBJECTIVE_ABOVE");
    else
        return;
    const float width = static_cast<float>(UI_TextWidth(text, TEXT_MEASURE_CHARS, textFont, s_nearTextScale));
    // A copy, because NearTargetTextColor changes the array it is given.
    float pulsed[4] = {color[0], color[1], color[2], color[3]};
    NearTargetTextColor(cgameGlob, pulsed);
    UI_DrawText(&scrPlaceView[localClientNum], text, NO_LENGTH_LIMIT, textFont,
                rect->x + rect->w / 2.0f - width / 2.0f, rect->y + s_nearTextOffset, rect->horzAlign,
                rect->vertAlign, s_nearTextScale, pulsed, textStyle);
}

void CG_CompassDrawTickertape(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                              const rectDef_s* rect, Material* material, const float* color, Font_s* font,
                              float scale, int textStyle, bool drawObjectives)
{
    const cg_s* cgameGlob = &cgArray[0];
    const float fade = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    if (fade == 0.0f)
        return;
    const float defAlpha = fade < color[3] ? fade : color[3];
    float c[4] = {color[0], color[1], color[2], defAlpha};
    if (compassPartialType->current.integer != 0)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float stretch = compassTickertapeStretch->current.value;
    // The tape's picture spans the full circle, so a view direction is a share of its width. With
    // north 0, view 90 and a stretch of 0.25, centre is -0.25 and the part shown runs from -0.375
    // to -0.125, which is 90 degrees.
    const float centre = (cgameGlob->compassNorthYaw - ViewYaw(cgameGlob)) / 360.0f;
    float x;
    float y;
    float w;
    float h;
    CG_CompassCalcDimensions(compassType, cgameGlob, parentRect, rect, &x, &y, &w, &h);
    CL_DrawStretchPic(scrPlace, x, y, w, h, rect->horzAlign, rect->vertAlign, centre - 0.5f * stretch, 0.0f,
                      centre + 0.5f * stretch, 1.0f, c, material);
    if (!drawObjectives)
        return;
    float pw;
    float ph;
    CalcCompassPointerSize(compassType, &pw, &ph);
    const float iconY = y + h / 2.0f;
    // Half the angle the tape shows, in degrees: a stretch of 0.25 gives 45 to either side. It
    // must match the stretch used for the picture, or the icons drift from the tape's marks.
    const float halfSpan = 0.5f * 360.0f * stretch;
    const float viewBearing = AngleNormalize360(ViewYaw(cgameGlob) - cgameGlob->compassNorthYaw);
    float nearest = FLT_MAX;
    float nearestHeight = 0.0f;
    const auto drawPoint = [&](const objectiveInfo_t* objective, const float* point)
    {
        c[3] = defAlpha;
        const float d[2] = {point[0] - cgameGlob->refdef.vieworg[0], point[1] - cgameGlob->refdef.vieworg[1]};
        const float dist = INCHES_TO_METRES * std::sqrt(d[0] * d[0] + d[1] * d[1]);
        // The nearest point is gathered while the icons are drawn, since the height text after the
        // loop needs the closest of all points. On a tie the first one found stays.
        if (dist < nearest)
        {
            nearest = dist;
            nearestHeight = cgameGlob->refdef.vieworg[2] - point[2];
        }
        const float bearing =
            AngleNormalize360(atan2f(d[1], d[0]) * (180.0f / 3.14159265f) - cgameGlob->compassNorthYaw);
        // Yaw grows to the left and the tape runs to the right, hence the minus. With north 0,
        // view 90 and target 60, delta is 30; with halfSpan 45 that gives (30 + 45) / 90 = 0.83 of
        // the width.
        const float delta = -AngleDelta(bearing, viewBearing);
        float percent;
        // Objectives outside the visible span are pinned to the tape's ends, so the player still
        // sees which way to turn.
        if (delta < -halfSpan)
            percent = 0.0f;
        else if (delta > halfSpan)
            percent = 1.0f;
        else
            percent = (delta + halfSpan) / (2.0f * halfSpan);
        const float iconX = x + w * percent;
        CL_DrawStretchPic(scrPlace, iconX - pw / 2.0f, iconY - ph / 2.0f, pw, ph, rect->horzAlign,
                          rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, c,
                          CG_ObjectiveIcon(localClientNum, objective->icon, 0));
        c[3] = defAlpha;
        DrawIconDistanceText(localClientNum, dist, iconX, iconY, ph, rect, c, font, scale, textStyle);
        DrawTickerTapeObjectivePing(localClientNum, objective, color, defAlpha, rect, iconX, iconY);
    };
    ForEachCurrentObjectivePoint(cgameGlob, drawPoint);
    // With no objective point, nearest is still FLT_MAX, which keeps the text away for any smaller
    // limit.
    if (nearest <= compassObjectiveNearbyDist->current.value)
        DrawNearObjectiveText(localClientNum, cgameGlob, rect, nearestHeight, c, font, textStyle);
}

// Gives the distance in world units, or -1 when no point is found. In that case heightDelta is
// left alone, so the caller sets it beforehand; it may also be null.
float DistanceToNearestGoal(const cg_s* cgameGlob, float* heightDelta)
{
    float nearest = 9999999.0f;
    float height = 0.0f;
    bool found = false;
    const auto nearer = [&](const objectiveInfo_t*, const float* point)
    {
        const float d = Vec2Distance(point, cgameGlob->refdef.vieworg);
        if (d < nearest)
        {
            nearest = d;
            height = cgameGlob->refdef.vieworg[2] - point[2];
            found = true;
        }
    };
    ForEachCurrentObjectivePoint(cgameGlob, nearer);
    if (!found)
        return -1.0f;
    if (heightDelta)
        *heightDelta = height;
    return nearest;
}

void CG_CompassDrawGoalDistance(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                const float* color, int textStyle)
{
    const cg_s* cgameGlob = &cgArray[0];
    const float fade = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, COMPASS_TYPE_PARTIAL);
    if (fade == 0.0f)
        return;
    const float c[4] = {color[0], color[1], color[2], fade < color[3] ? fade : color[3]};
    float height = 0.0f;
    // The -1 for "none found" stays negative after the conversion to metres, so the test below
    // still catches it. The height is not converted.
    const float dist = DistanceToNearestGoal(cgameGlob, &height) * INCHES_TO_METRES;
    if (dist < 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // Close to the goal a pulsing word takes the place of the number, and the height limits decide
    // which word.
    if (dist < compassObjectiveNearbyDist->current.value)
    {
        const char* word = "Nearby";
        if (height > compassObjectiveMaxHeight->current.value)
            word = "Below";
        else if (height < compassObjectiveMinHeight->current.value)
            word = "Above";
        const float x =
            rect->x +
            (rect->w - static_cast<float>(UI_TextWidth(word, TEXT_MEASURE_CHARS, font, scale))) / 2.0f;
        float pulsed[4] = {c[0], c[1], c[2], c[3]};
        NearTargetTextColor(cgameGlob, pulsed);
        UI_DrawText(scrPlace, word, NO_LENGTH_LIMIT, font, x, rect->y, rect->horzAlign, rect->vertAlign,
                    scale, pulsed, textStyle);
        return;
    }
    char text[64];
    // This rounds to the nearest metre while the tape cuts off, so 57.9 reads 58 here and "57m"
    // there.
    Com_sprintf(text, sizeof(text), "%.0f", static_cast<double>(dist));
    const float tw = static_cast<float>(UI_TextWidth(text, TEXT_MEASURE_CHARS, font, scale));
    // Only the number is centred. The unit is drawn separately, 4 units after it, and does not
    // shift it.
    const float x = rect->x + (rect->w - tw) / 2.0f;
    UI_DrawText(scrPlace, text, NO_LENGTH_LIMIT, font, x, rect->y, rect->horzAlign, rect->vertAlign, scale, c,
                textStyle);
    UI_DrawText(scrPlace, "m", NO_LENGTH_LIMIT, font, x + tw + 4.0f, rect->y, rect->horzAlign,
                rect->vertAlign, scale, c, textStyle);
}
