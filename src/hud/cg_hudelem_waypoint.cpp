// HUD waypoints: a script HUD element marking a place or an entity, drawn in the 2-D pass as an icon at
// its screen position (held inside the screen's edges with an arrow toward the target when it is off
// screen or behind the camera) and, without an off-screen icon, as a sprite in the world; and the
// waypoints' console variables.
#include "hud/cg_hudelem.h"

#include "bgame/bg_hudelem.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_players_services.h"
#include "cgame/cg_shellshock.h"
#include "client/cl_draw.h"
#include "client/cl_main.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "hud/cg_hud_fade.h"
#include "render/render.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// Sits outside the unnamed namespace so other files can read it, and is null until
// CG_HudElemRegisterDvars has run.
const dvar_s* hudElemPausedBrightness;

namespace
{
// A target number of this value means the waypoint marks a fixed place: WaypointWorldPos then
// takes the element's own x, y and z.
constexpr int ENTITYNUM_NONE_CLIENT = 1023;
// The prone bit is tested before this one, so an entity with both set gets the prone offset.
constexpr int EF_CROUCHING = 0x4;
constexpr int EF_PRONE = 0x8;
// When the shadowed and outlined flags are both set, the label is drawn shadowed.
constexpr int HUDELEM_FLAG_FONTSTYLE3D_SHADOWED = 0x8;
constexpr int HUDELEM_FLAG_FONTSTYLE3D_OUTLINED = 0x10;
constexpr int HUDELEM_FLAG_FONT3D_USEGLOWCOLOR = 0x20;
// How far the label rises above a drawn icon, in pixels.
constexpr float WAYPOINT_LABEL_RISE = 15.0f;
constexpr float WAYPOINT_PI = 3.14159265358979f;

// These pointers stay null until CG_HudElemRegisterDvars fills them, and the drawing code reads
// through them without a check, so registration must come before the first waypoint is drawn.
const dvar_s* waypointDebugDraw;
const dvar_s* waypointIconWidth;
const dvar_s* waypointIconHeight;
const dvar_s* waypointOffscreenPointerWidth;
const dvar_s* waypointOffscreenPointerHeight;
const dvar_s* waypointOffscreenPointerDistance;
const dvar_s* waypointOffscreenDistanceThresholdAlpha;
const dvar_s* waypointOffscreenPadLeft;
const dvar_s* waypointOffscreenPadRight;
const dvar_s* waypointOffscreenPadTop;
const dvar_s* waypointOffscreenPadBottom;
const dvar_s* waypointOffscreenRoundedCorners;
const dvar_s* waypointOffscreenCornerRadius;
const dvar_s* waypointOffscreenScaleLength;
const dvar_s* waypointOffscreenScaleSmallest;
const dvar_s* waypointDistScaleRangeMin;
const dvar_s* waypointDistScaleRangeMax;
const dvar_s* waypointDistScaleSmallest;
const dvar_s* waypointSplitscreenScale;
const dvar_s* waypointTweakY;
const dvar_s* waypointPlayerOffsetProne;
const dvar_s* waypointPlayerOffsetCrouch;
const dvar_s* waypointPlayerOffsetStand;

void DrawDebugMark(float x, float y, const float* color)
{
    float c[4];
    memcpy(c, color, sizeof(c));
    CL_DrawStretchPicPhysical(x - 1.0f, y - 1.0f, 3.0f, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f, c,
                              cgMedia.whiteMaterial);
}

// A zero vector is left as it is, which avoids a division by zero; callers then hold a zero
// direction instead of a unit one.
void Normalize2(float* v)
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1]);
    if (len > 0.0f)
    {
        v[0] /= len;
        v[1] /= len;
    }
}

// Holds a point inside the screen's edges less the pads, along its direction from the centre, with
// rounded corners when they are on; true when it was moved, with the direction toward where it was and
// how far it moved.
bool ClampScreenPosToEdges(int localClientNum, float* point, float padLeft, float padRight, float padTop,
                           float padBottom, float* resultNormal, float* resultDist)
{
    // All the clamping is done with the origin at the viewport's centre and y growing downward, so
    // the left and top limits are normally negative and the right and bottom ones positive.
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float w = scrPlace->realViewportSize[0];
    const float h = scrPlace->realViewportSize[1];
    const float original[2] = {point[0], point[1]};
    float p[2] = {point[0] - 0.5f * w, point[1] - 0.5f * h};
    // Each limit is the viewable edge moved inward by its pad. In a viewport 640 wide, viewable
    // from 32 to 608, pads of 50 give left = -320 + 32 + 50 = -238 and right = 320 - (32 + 50) =
    // 238.
    const float left = -0.5f * w + scrPlace->realViewableMin[0] + padLeft;
    const float right = 0.5f * w - ((w - scrPlace->realViewableMax[0]) + padRight);
    const float top = -0.5f * h + scrPlace->realViewableMin[1] + padTop;
    const float bottom = 0.5f * h - ((h - scrPlace->realViewableMax[1]) + padBottom);
    bool clamped = false;
    // Each scaling keeps the direction from the centre; a point on the centre line cannot be scaled.
    const auto scale = [&](float s)
    {
        p[0] *= s;
        p[1] *= s;
        clamped = true;
    };
    // The vertical test below sees the point as already scaled here. With limits of 238 and 150,
    // the point (476, 400) is halved to (238, 200), then scaled by 0.75 to (178.5, 150). While the
    // limits lie on both sides of the centre, the second factor is below 1 and cannot push x out
    // again.
    if (p[0] < left && p[0] != 0.0f)
        scale(left / p[0]);
    else if (p[0] > right && p[0] != 0.0f)
        scale(right / p[0]);
    if (p[1] < top && p[1] != 0.0f)
        scale(top / p[1]);
    else if (p[1] > bottom && p[1] != 0.0f)
        scale(bottom / p[1]);

    if (waypointOffscreenRoundedCorners->current.enabled)
    {
        // The radius is in virtual units and is scaled by the mean of the two axis scales, so the
        // corner stays a circle: 105 with scales 1.5 and 2 gives 183.75 pixels.
        const float r = 0.5f * waypointOffscreenCornerRadius->current.value *
                        (scrPlace->scaleVirtualToReal[0] + scrPlace->scaleVirtualToReal[1]);
        // The centre of the corner arc in the point's own quadrant; a coordinate of exactly zero
        // counts as right or bottom.
        const float focus[2] = {p[0] < 0.0f ? left + r : right - r, p[1] < 0.0f ? top + r : bottom - r};
        if (waypointDebugDraw->current.enabled)
        {
            const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
            const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            DrawDebugMark(focus[0] + 0.5f * w, focus[1] + 0.5f * h, yellow);
            DrawDebugMark(p[0] + 0.5f * w, p[1] + 0.5f * h, green);
        }
        float d[2] = {p[0] - focus[0], p[1] - focus[1]};
        const float dist = sqrtf(d[0] * d[0] + d[1] * d[1]);
        Normalize2(d);
        // Only a point farther out than the arc's centre on both axes lies in the corner region.
        // Elsewhere the straight edges above already hold it, and the arc must not touch it.
        const bool outwardX = p[0] < 0.0f ? d[0] < 0.0f : d[0] > 0.0f;
        const bool outwardY = p[1] < 0.0f ? d[1] < 0.0f : d[1] > 0.0f;
        if (outwardX && outwardY && dist > r)
        {
            // Pulls the point onto the arc along the line to the arc's centre, not to the
            // screen's. With r = 105 and focus (133, 45), the corner (238, 150) is 148.5 away and
            // lands near (207.2, 119.2).
            p[0] = focus[0] + r * d[0];
            p[1] = focus[1] + r * d[1];
            clamped = true;
        }
    }

    point[0] = p[0] + 0.5f * w;
    point[1] = p[1] + 0.5f * h;
    // The two results are written only when the point moved, so the caller has to initialise them.
    // The difference runs from the held point out to the original one, which is the way the arrow
    // has to point.
    if (clamped)
    {
        resultNormal[0] = original[0] - point[0];
        resultNormal[1] = original[1] - point[1];
        *resultDist = sqrtf(resultNormal[0] * resultNormal[0] + resultNormal[1] * resultNormal[1]);
        Normalize2(resultNormal);
    }
    return clamped;
}

// Where the waypoint points in the world; false when it marks nothing that can be drawn this frame.
bool WaypointWorldPos(int localClientNum, const hudelem_s* elem, float* pos)
{
    // A fixed place returns here and so gets none of the stance offsets used for players and
    // actors below.
    if (elem->targetEntNum == ENTITYNUM_NONE_CLIENT)
    {
        pos[0] = elem->x;
        pos[1] = elem->y;
        pos[2] = elem->z;
        return true;
    }
    const cg_s* cg = &cgArray[localClientNum];
    // The player whose state the next snapshot carries gets no waypoint on itself.
    if (cg->nextSnap && elem->targetEntNum == cg->nextSnap->ps.clientNum)
        return false;
    // The number is checked against the entity range before the lookup; one outside it ends up in
    // the warning below like an entity that is absent.
    const centity_s* cent = elem->targetEntNum >= 0 && elem->targetEntNum < CG_MAX_ENTITIES
                                ? CG_EntityByNumber(localClientNum, elem->targetEntNum)
                                : nullptr;
    // The type and flags below come from nextState, so an entity not valid in the next snapshot
    // cannot be used.
    if (!cent || !cent->nextValid)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "DrawOffscreenViewableWaypoint(): targetEnt %i not in snapshot, may not be a "
                         "network-broadcasting entity.\n",
                         elem->targetEntNum);
        return false;
    }
    CG_GetPoseOrigin(&cent->pose, pos);
    // Only players and actors are raised above their origin, by an amount that follows the stance:
    // 30 prone, 56 crouching and 74 otherwise with the default values. Other entities are marked
    // at the origin itself.
    if (cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR)
    {
        const int eFlags = cent->nextState.lerp.eFlags;
        if (eFlags & EF_PRONE)
            pos[2] += waypointPlayerOffsetProne->current.value;
        else if (eFlags & EF_CROUCHING)
            pos[2] += waypointPlayerOffsetCrouch->current.value;
        else
            pos[2] += waypointPlayerOffsetStand->current.value;
    }
    return true;
}

// The lower bound is the smallest normal positive float, which keeps zero out of the range.
// waypointOffscreenScaleLength depends on this because it is used as a divisor.
const dvar_s* RegisterSize(const char* name, float value, const char* description)
{
    return Dvar_RegisterFloat(name, value, FLT_MIN, FLT_MAX, 0, description);
}

// Unlike RegisterSize this admits zero, which is a valid pad, radius or smallest scale.
const dvar_s* RegisterDistance(const char* name, float value, const char* description)
{
    return Dvar_RegisterFloat(name, value, 0.0f, FLT_MAX, 0, description);
}
} // namespace

// Registers every variable this file reads, so it has to run before any of the waypoint drawing.
// Defaults for icon, pointer and pad sizes are in virtual screen units, while the distance-scale
// range and player offsets are in world units.
void CG_HudElemRegisterDvars()
{
    waypointDebugDraw = Dvar_RegisterBool("waypointDebugDraw", false, 0, "");
    waypointIconWidth = RegisterSize("waypointIconWidth", 36.0f, "Width of the offscreen pointer.");
    waypointIconHeight = RegisterSize("waypointIconHeight", 36.0f, "Height of the offscreen pointer.");
    waypointOffscreenPointerWidth =
        RegisterSize("waypointOffscreenPointerWidth", 25.0f, "Width of the offscreen pointer.");
    waypointOffscreenPointerHeight =
        RegisterSize("waypointOffscreenPointerHeight", 12.0f, "Height of the offscreen pointer.");
    waypointOffscreenPointerDistance =
        RegisterSize("waypointOffscreenPointerDistance", 30.0f,
                     "Distance from the center of the offscreen objective icon to the center its arrow.");
    waypointOffscreenDistanceThresholdAlpha = RegisterDistance(
        "waypointOffscreenDistanceThresholdAlpha", 30.0f,
        "Distance from the threshold over which offscreen objective icons lerp their alpha.");
    waypointOffscreenPadLeft = RegisterDistance("waypointOffscreenPadLeft", 40.0f, "Offset from the edge.");
    waypointOffscreenPadRight = RegisterDistance("waypointOffscreenPadRight", 0.0f, "Offset from the edge.");
    waypointOffscreenPadTop = RegisterDistance("waypointOffscreenPadTop", 0.0f, "Offset from the edge.");
    waypointOffscreenPadBottom =
        RegisterDistance("waypointOffscreenPadBottom", 30.0f, "Offset from the edge.");
    waypointOffscreenRoundedCorners =
        Dvar_RegisterBool("waypointOffscreenRoundedCorners", true, 0,
                          "Off-screen icons take rounded corners when true.  90-degree corners when false.");
    waypointOffscreenCornerRadius =
        RegisterDistance("waypointOffscreenCornerRadius", 105.0f, "Size of the rounded corners.");
    waypointOffscreenScaleLength =
        RegisterSize("waypointOffscreenScaleLength", 500.0f,
                     "How far the offscreen icon scale travels from full to smallest scale.");
    waypointOffscreenScaleSmallest = RegisterDistance("waypointOffscreenScaleSmallest", 1.0f,
                                                      "Smallest scale that the offscreen effect uses.");
    waypointDistScaleRangeMin = RegisterDistance("waypointDistScaleRangeMin", 1000.0f,
                                                 "Distance from player that icon distance scaling starts.");
    waypointDistScaleRangeMax = RegisterDistance("waypointDistScaleRangeMax", 3000.0f,
                                                 "Distance from player that icon distance scaling ends.");
    // Only the lower end is bounded: zero shrinks a distant icon to nothing, and a value above 1
    // makes it grow with distance.
    waypointDistScaleSmallest =
        RegisterDistance("waypointDistScaleSmallest", 0.8f, "Smallest scale that the distance effect uses.");
    waypointSplitscreenScale = Dvar_RegisterFloat("waypointSplitscreenScale", 1.8f, 0.1f, FLT_MAX, 0,
                                                  "Scale applied to waypoint icons in splitscreen views.");
    // Screen y grows downward, so the negative default lifts the icon by 17 virtual units.
    waypointTweakY = Dvar_RegisterFloat("waypointTweakY", -17.0f, -FLT_MAX, FLT_MAX, 0, "");
    hudElemPausedBrightness = Dvar_RegisterFloat("hudElemPausedBrightness", 0.4f, 0.0f, 1.0f, 0x80,
                                                 "Brightness of the hudelems when the game is paused.");
    waypointPlayerOffsetProne = Dvar_RegisterFloat(
        "waypointPlayerOffsetProne", 30.0f, 0.0f, FLT_MAX, 0x80,
        "For waypoints pointing to players, how high to offset off of their origin when they are prone.");
    waypointPlayerOffsetCrouch = Dvar_RegisterFloat(
        "waypointPlayerOffsetCrouch", 56.0f, 0.0f, FLT_MAX, 0x80,
        "For waypoints pointing to players, how high to offset off of their origin when they are crouching.");
    waypointPlayerOffsetStand = Dvar_RegisterFloat(
        "waypointPlayerOffsetStand", 74.0f, 0.0f, FLT_MAX, 0x80,
        "For waypoints pointing to players, how high to offset off of their origin when they are standing.");
}

// Gives the offset from the eye along each view axis: the depth in front of the camera first, then
// the sideways part, which WorldPosToScreenPos puts to the left when positive, then the upward
// part.
void GetViewAxisProjections(const refdef_s* refdef, const float* worldPoint, float* projections)
{
    const float delta[3] = {worldPoint[0] - refdef->vieworg[0], worldPoint[1] - refdef->vieworg[1],
                            worldPoint[2] - refdef->vieworg[2]};
    for (int i = 0; i < 3; ++i)
        projections[i] = delta[0] * refdef->viewaxis[i][0] + delta[1] * refdef->viewaxis[i][1] +
                         delta[2] * refdef->viewaxis[i][2];
}

// Writes a viewport position in pixels in every case. True means only that the point is in front
// of the camera; it may still be outside the screen. False means it is beside or behind, and the
// position serves just as a direction for the edge clamp.
bool WorldPosToScreenPos(int localClientNum, const float* worldPos, float* outScreenPos)
{
    const cg_s* cg = &cgArray[localClientNum];
    const float w = scrPlaceView[localClientNum].realViewportSize[0];
    const float h = scrPlaceView[localClientNum].realViewportSize[1];
    float p[3];
    GetViewAxisProjections(&cg->refdef, worldPos, p);
    // A depth of zero has to go to the other branch, since the projection divides by it.
    if (p[0] >= 0.0f && p[0] != 0.0f)
    {
        // The perspective divide, mapped from -1..1 to pixels. With w = 640, tanHalfFovX = 1,
        // depth 100 and a sideways offset of 50, x = 320 * (1 - 0.5) = 160, left of the centre.
        outScreenPos[0] = 0.5f * w * (1.0f - (p[1] / cg->refdef.tanHalfFovX) / p[0]);
        outScreenPos[1] = 0.5f * h * (1.0f - (p[2] / cg->refdef.tanHalfFovY) / p[0]);
        return true;
    }
    // Without a usable depth only the side counts: a target to the left gives a negative x and one
    // above gives a negative y.
    float x = -p[1];
    float y = -p[2];
    if (fabsf(x) < 0.001f && fabsf(y) < 0.001f)
    {
        // Straight behind: below the screen.
        outScreenPos[0] = x;
        outScreenPos[1] = 2.0f * h;
        return false;
    }
    // The loops below grow the values by multiplying, so a zero would never reach the limit and
    // the loop would not end. A tiny negative value also becomes positive here.
    if (fabsf(x) < 0.001f)
        x = 0.001f;
    if (fabsf(y) < 0.001f)
        y = 0.001f;
    // Far outside the screen in the mirrored direction; a screen of a pixel or less cannot push it out.
    while (w > 1.0f && fabsf(x) < w)
    {
        // Both parts are multiplied together to keep their ratio. With w = 640, (0.5, -0.2)
        // becomes (320, -128), which is still too small, and then (204800, -81920).
        x *= w;
        y *= w;
    }
    // This loop only enlarges, so the x that the first loop pushed past the width stays past it.
    while (h > 1.0f && fabsf(y) < h)
    {
        x *= h;
        y *= h;
    }
    outScreenPos[0] = x;
    outScreenPos[1] = y;
    return false;
}

// The size factor for an icon by its distance from the eye: full up to the near limit, the
// smallest scale from the far limit on, and linear between them.
float GetScaleForDistance(int localClientNum, const float* worldPos)
{
    const float* org = cgArray[localClientNum].refdef.vieworg;
    const float delta[3] = {worldPos[0] - org[0], worldPos[1] - org[1], worldPos[2] - org[2]};
    const float d = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    const float rangeMin = waypointDistScaleRangeMin->current.value;
    const float rangeMax = waypointDistScaleRangeMax->current.value;
    const float smallest = waypointDistScaleSmallest->current.value;
    // This test comes first, so when the far limit is not above the near one the factor simply
    // steps from 1 to the smallest scale just past the near limit.
    if (d <= rangeMin)
        return 1.0f;
    if (d >= rangeMax)
        return smallest;
    const float range = rangeMax - rangeMin;
    if (range <= 0.0f)
        return 1.0f;
    // With the defaults 1000, 3000 and 0.8, a distance of 2000 gives t = 0.5 and a factor of 0.5 +
    // 0.4 = 0.9.
    const float t = (d - rangeMin) / range;
    return (1.0f - t) + t * smallest;
}

float HudElemWaypointHeight(int localClientNum, const hudelem_s* elem)
{
    const int time = cgArray[localClientNum].time;
    const float end = static_cast<float>(elem->height);
    // Without a running scale the final height applies at once; this also keeps zero out of the
    // division below.
    if (elem->scaleTime < 1)
        return end;
    // Subtracted in 64 bits because the difference of two ints may not fit an int.
    const long long dt = static_cast<long long>(time) - elem->scaleStartTime;
    if (dt >= elem->scaleTime)
        return end;
    const float start = static_cast<float>(elem->fromHeight);
    // A scale that has not started yet holds its starting height.
    if (dt <= 0)
        return start;
    // Going from 10 to 50 over 1000 ms, 250 ms in, gives 10 + 0.25 * 40 = 20.
    return start + static_cast<float>(dt) / static_cast<float>(elem->scaleTime) * (end - start);
}

// Draws one waypoint in 2-D, in layers: first the arrow if the position had to be held at the
// edge, then the icon over the held position, then the label. All three share that position, so
// the clamp has to come before any drawing.
void DrawOffscreenViewableWaypoint(int localClientNum, const hudelem_s* elem)
{
    char iconName[64];
    // A null icon does not end the function: the arrow and the label are still drawn without it.
    Material* icon =
        CG_ServerMaterialName(localClientNum, elem->offscreenMaterialIdx, iconName, sizeof(iconName))
            ? Material_RegisterHandle(iconName, 7)
            : nullptr;
    if (CG_Flashbanged(localClientNum))
        return;
    const cg_s* cg = &cgArray[localClientNum];
    hudelem_color_t faded;
    BG_LerpHudColors(elem, cg->time, &faded);
    if (!faded.a)
        return;
    float color[4];
    HudElemColorToFloats(faded, color);

    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float sx = scrPlace->scaleVirtualToReal[0];
    const float sy = scrPlace->scaleVirtualToReal[1];
    // Lengths that can lie in any direction, such as the pointer's distance, use the mean of the
    // two axis scales; widths and heights use their own axis.
    const float avg = 0.5f * (sx + sy);
    float iconW = waypointIconWidth->current.value * sx;
    float iconH = waypointIconHeight->current.value * sy;
    float pointerW = waypointOffscreenPointerWidth->current.value * sx;
    float pointerH = waypointOffscreenPointerHeight->current.value * sy;
    float pointerDist = waypointOffscreenPointerDistance->current.value * avg;
    float alphaThreshold = waypointOffscreenDistanceThresholdAlpha->current.value * avg;
    if (alphaThreshold < 0.1f)
        alphaThreshold = 0.1f;
    // The icon's centre is held far enough in to leave room for the arrow beyond it. At scale 1
    // the defaults give 30 + 6 = 36, and the left pad of 40 makes it 76 pixels from the viewable
    // edge.
    const float edge = pointerDist + 0.5f * pointerH;
    const float padLeft = edge + waypointOffscreenPadLeft->current.value * sx;
    const float padRight = edge + waypointOffscreenPadRight->current.value * sx;
    const float padTop = edge + waypointOffscreenPadTop->current.value * sy;
    const float padBottom = edge + waypointOffscreenPadBottom->current.value * sy;
    const float tweakY = waypointTweakY->current.value * sy;
    // The pads are already computed at this point, so split screen changes the sizes drawn and the
    // arrow's distance, but not where the icon is held.
    if (CL_IsRenderingSplitScreen())
    {
        const float s = waypointSplitscreenScale->current.value;
        iconW *= s;
        iconH *= s;
        pointerW *= s;
        pointerH *= s;
        pointerDist *= s;
    }

    float worldPos[3];
    if (!WaypointWorldPos(localClientNum, elem, worldPos))
        return;
    float pos[2];
    // The return value is not needed: a target behind the camera gets a position far outside,
    // which the clamp below turns into a place on the edge with an arrow.
    WorldPosToScreenPos(localClientNum, worldPos, pos);
    // Shifted before the clamp, so that the shifted point is the one kept inside the edges.
    pos[1] += tweakY;
    float normal[2] = {0.0f, 0.0f};
    float dist = 0.0f;
    const bool clamped =
        ClampScreenPosToEdges(localClientNum, pos, padLeft, padRight, padTop, padBottom, normal, &dist);
    // The arrow needs a direction, and a move of zero length has none.
    if (clamped && dist > 0.0f)
    {
        float arrowColor[4];
        memcpy(arrowColor, color, sizeof(arrowColor));
        // The arrow fades in as the target leaves the held area: 15 pixels out with a threshold of
        // 30 gives half the alpha. The icon keeps its full alpha.
        if (dist < alphaThreshold)
            arrowColor[3] *= dist / alphaThreshold;
        const float scaleLength = waypointOffscreenScaleLength->current.value * avg;
        const float smallest = waypointOffscreenScaleSmallest->current.value;
        // The icon alone shrinks with how far out the target is. Half the scale length with a
        // smallest scale of 0.5 gives 0.5 + 0.25 = 0.75; the default smallest scale of 1 leaves
        // the size unchanged.
        const float t = dist / scaleLength;
        const float iconScale = t < 1.0f ? (1.0f - t) + t * smallest : smallest;
        iconW *= iconScale;
        iconH *= iconScale;
        // Screen y grows downward, so it is negated for the angle: a target to the right gives 0
        // degrees, one straight above 90 and one straight below -90.
        const float angle = 180.0f * atan2f(-normal[1], normal[0]) / WAYPOINT_PI;
        const float centre[2] = {pos[0] + pointerDist * normal[0], pos[1] + pointerDist * normal[1]};
        CL_DrawStretchPicPhysicalRotateXY(centre[0] - 0.5f * pointerW, centre[1] - 0.5f * pointerH, pointerW,
                                          pointerH, 0.0f, 0.0f, 1.0f, 1.0f, angle, arrowColor,
                                          cgMedia.offscreenObjectivePointer);
    }

    // Measured to the position with any stance offset included. It scales the icon and the label,
    // but not the arrow already drawn.
    const float distScale = GetScaleForDistance(localClientNum, worldPos);
    if (icon)
    {
        const float w = iconW * distScale;
        const float h = iconH * distScale;
        float iconColor[4];
        memcpy(iconColor, color, sizeof(iconColor));
        CL_DrawStretchPicPhysical(pos[0] - 0.5f * w, pos[1] - 0.5f * h, w, h, 0.0f, 0.0f, 1.0f, 1.0f,
                                  iconColor, icon);
    }

    cg_hudelem_t cgElem{};
    cgElem.timeNow = cg->time;
    char hudElemString[HUDELEM_STRING_SIZE];
    GetHudElemInfo(localClientNum, elem, &cgElem, hudElemString);
    // GetHudElemInfo fills the label, font and width in a temporary element; a waypoint without a
    // label is finished here.
    if (!cgElem.hudElemLabel[0])
        return;
    // The label is raised only to clear an icon; without one it is placed at the held position
    // itself.
    float y = pos[1];
    if (icon)
        y -= WAYPOINT_LABEL_RISE;
    int style = 0;
    if (elem->flags & HUDELEM_FLAG_FONTSTYLE3D_SHADOWED)
        style = 3;
    else if (elem->flags & HUDELEM_FLAG_FONTSTYLE3D_OUTLINED)
        style = 6;
    float labelColor[4];
    // The glow colour is used as the element stores it, without the fade applied to the icon's
    // colour.
    if (elem->flags & HUDELEM_FLAG_FONT3D_USEGLOWCOLOR)
        HudElemColorToFloats(elem->glowColor, labelColor);
    else
        memcpy(labelColor, color, sizeof(labelColor));
    const float scale = cgElem.fontScale * distScale;
    CL_DrawTextPhysical(cgElem.hudElemLabel, 32, cgElem.font, pos[0] - 0.5f * cgElem.labelWidth, y, scale,
                        scale, labelColor, style);
}

// Adds the world sprite for one waypoint, with the same fade test as the 2-D pass, so a fully
// faded element shows in neither.
void AddDrawSurfForHudElemWaypoint(int localClientNum, const hudelem_s* elem)
{
    hudelem_color_t faded;
    BG_LerpHudColors(elem, cgArray[localClientNum].time, &faded);
    if (!faded.a)
        return;
    // A waypoint with an off-screen icon is drawn in 2-D only.
    char name[64];
    if (CG_ServerMaterialName(localClientNum, elem->offscreenMaterialIdx, name, sizeof(name)))
        return;
    // The buffer is reused: the call above only asks whether an off-screen icon exists, and this
    // one writes the name of the world material.
    if (!CG_ServerMaterialName(localClientNum, elem->materialIndex, name, sizeof(name)))
        return;
    const float size = HudElemWaypointHeight(localClientNum, elem);
    if (size == 0.0f)
        return;
    FxSprite sprite{};
    sprite.material = Material_RegisterHandle(name, 7);
    // The sprite stands at the element's own coordinates; the target entity is not consulted here.
    sprite.pos[0] = elem->x;
    sprite.pos[1] = elem->y;
    sprite.pos[2] = elem->z;
    sprite.rgbaColor[0] = faded.r;
    sprite.rgbaColor[1] = faded.g;
    sprite.rgbaColor[2] = faded.b;
    sprite.rgbaColor[3] = faded.a;
    // A positive value keeps the sprite's size on the screen whatever its distance.
    if (elem->value > 0.0f)
    {
        // The height is turned into a much smaller radius here: 100 becomes 0.43, while the branch
        // below would use 100 as it is.
        sprite.flags = 3;
        sprite.radius = 0.0043f * size;
    }
    else
    {
        sprite.flags = 0;
        sprite.radius = size;
    }
    sprite.minScreenRadius = 0.0f;
    FX_SpriteAdd(&sprite);
}

void CG_AddDrawSurfsFor3dHudElems(int localClientNum)
{
    // The array has room for the total number of elements, and the sprites are added in the order
    // in which GetSortedHudElems returns them.
    hudelem_s* elems[MAX_HUDELEMS_TOTAL];
    const int count = GetSortedHudElems(localClientNum, elems);
    for (int i = 0; i < count; ++i)
    {
        if (elems[i]->type == HE_TYPE_WAYPOINT)
            AddDrawSurfForHudElemWaypoint(localClientNum, elems[i]);
    }
}
