// The views the first-person camera hands over to: a player linked to a moving entity, a player on a
// turret (with the scoped turret's zoom), the third-person camera that orbits the head and keeps out of
// walls, the room above the player, the paused free-flying camera, and the server's debug moves.
#include "cgame/cg_view.h"

#include "bgame/bg_local.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_debug_camera.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_pmove.h"
#include "client/cl_parse.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_script/scr_const.h"
#include "platform/sys_services.h"

#include <cfloat>
#include <cmath>

namespace
{
// Half the side of the box swept for the camera, which keeps the eye some 4 units off a wall so
// the near view does not cut into it.
constexpr float THIRD_PERSON_BOX = 4.0f;
constexpr int THIRD_PERSON_CONTENTS = 0x811;
// Highest lift for a blocked camera, in units, reached when the wall is right at the start of the
// trace.
constexpr float THIRD_PERSON_RAISE = 32.0f;
constexpr float THIRD_PERSON_FOCUS_DIST = 512.0f;
constexpr float THIRD_PERSON_FOCUS_MAX_PITCH = 45.0f;
constexpr float THIRD_PERSON_ABOVE_HEAD = 8.0f;
constexpr float CEILING_PROBE_LENGTH = 1024.0f;
// Counted in engine frames, not milliseconds, so the time between two probes depends on the frame
// rate.
constexpr int CEILING_PROBE_FRAMES = 50;
constexpr float FREEMOVE_SLOW_START_MS = 250.0f;
// 360 / 65536, the size of one step of a command's 16-bit angle: 16384 becomes 90 degrees.
constexpr float SHORT_TO_DEGREES = 0.0054931640625f;

int DvarInt(const dvar_s* dvar)
{
    return dvar ? dvar->current.integer : 0;
}

float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

int FreemoveValue()
{
    // Found by name on each call; a dvar that does not exist reads as 0, which is off.
    const dvar_s* dvar = Dvar_FindVar("cl_freemove");
    return dvar ? dvar->current.integer : 0;
}

float WrapDegrees(float x)
{
    return 360.0f * (x / 360.0f - std::floor(x / 360.0f + 0.5f));
}

// Hamilton product with `a` on the left; quaternions are (x, y, z, w).
void QuatMultiplyLeft(const float* a, const float* b, float* out)
{
    // The product turns by `b` first and then by `a`. `out` must be a separate array, since the
    // later lines still read both inputs.
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

} // namespace

// A free-looking linked view turned by the change of its link's angles since the last frame, by the
// share `linkAnglesFrac` of that change.
void CG_TurnLinkedFreeLook(cg_s* cgameGlob, const float* worldAngles)
{
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    float q[4];
    AnglesToQuat(worldAngles, q);
    float change[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // On the first linked frame there is no earlier rotation to compare with, so the link's
    // current one is stored and the change stays at identity.
    if (!cgameGlob->prevLinkAnglesSet)
    {
        cgameGlob->prevLinkAnglesSet = true;
        QuatInverse(q, cgameGlob->prevLinkedInvQuat);
    }
    else
    {
        float step[4];
        // The new rotation times the inverse of the old one is the turn made since the last frame,
        // in world axes. The stored inverse is replaced only after this, or the step would always
        // come out as no turn.
        QuatMultiplyLeft(q, cgameGlob->prevLinkedInvQuat, step);
        QuatInverse(q, cgameGlob->prevLinkedInvQuat);
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Blends from no turn towards the full step: a share of 1 passes the whole turn on, and 0
        // gives exact identity, which the test below catches.
        for (int i = 0; i < 4; ++i)
            change[i] = identity[i] + cgameGlob->linkAnglesFrac * (step[i] - identity[i]);
    }
    // No turn leaves the view exactly as steered: the round trip through a rotation would otherwise creep
    // the angles by rounding every frame, and flip the yaw looking straight up or down.
    if (change[0] == 0.0f && change[1] == 0.0f && change[2] == 0.0f && change[3] == 1.0f)
        return;
    float viewAxis[3][3];
    float viewQuat[4];
    AnglesToAxis(ps->viewangles, viewAxis);
    AxisToQuat(viewAxis, viewQuat);
    float turned[4];
    // The change stands on the left because it is a turn in world axes, applied after the view's
    // own rotation.
    QuatMultiplyLeft(change, viewQuat, turned);
    float turnedAxis[3][3];
    float turnedAngles[3];
    QuatToAxis(turned, turnedAxis);
    AxisToAngles(turnedAxis, turnedAngles);
    // Only pitch and yaw follow; the roll is left as it was. The same difference goes into
    // `delta_angles`, which is added to the angles of the player's commands, so the turn is not
    // lost when the view is next built from them.
    for (int i = 0; i < 2; ++i)
    {
        // Wrapped so that a yaw going from 359 to 1 counts as +2 and not as -358.
        const float d = WrapDegrees(turnedAngles[i] - ps->viewangles[i]);
        ps->delta_angles[i] += d;
        ps->viewangles[i] += d;
    }
}

namespace
{

// `out` must not be `a` or `b`, whose components are read again after the first write.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void TraceBox(cg_s* cgameGlob, trace_t* trace, const float* start, const float* end, int contentMask)
{
    const float mins[3] = {-THIRD_PERSON_BOX, -THIRD_PERSON_BOX, -THIRD_PERSON_BOX};
    const float maxs[3] = {THIRD_PERSON_BOX, THIRD_PERSON_BOX, THIRD_PERSON_BOX};
    CG_TraceCapsule(trace, start, mins, maxs, end, cgameGlob->predictedPlayerState.clientNum, contentMask,
                    nullptr, 0);
}
} // namespace

void CG_UpdateViewAngleClamp(int localClientNum, const float* worldAnglesCenter)
{
    playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    for (int i = 0; i < 2; ++i)
    {
        const float range = ps->viewAngleClampRange[i];
        ps->viewAngleClampBase[i] = AngleNormalize360(worldAnglesCenter[i] + range - range);
    }
}

// Handles two kinds of link. For an entity playing a scripted animation, position and angles are
// worked out from the link; for others only the roll is. Both write to the predicted state, which
// the caller copies into the view afterwards.
void CG_CalcLinkedViewValues(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_type != 1 || (ps->eFlags & (EF_VEHICLE_ACTIVE | EF_TURRET_ACTIVE)))
    {
        // Forgets the stored link rotation; otherwise the next link would turn the view by the
        // difference from an old, unrelated one.
        cgameGlob->prevLinkAnglesSet = false;
        return;
    }
    if (CG_PlayerLinkedToAnimscriptEntity(localClientNum, ps->clientNum, cgameGlob->time))
    {
        if (centity_s* self = CG_EntityByNumber(localClientNum, ps->clientNum))
            CG_LinkedEntUpdate(localClientNum, self);
        float worldAngles[3] = {};
        CG_LinkedTransformForPlayer(localClientNum, ps->clientNum, ps->origin, worldAngles);
        // The clamp is centred on the link's current angles before the view angles are limited, so
        // the allowed range moves along with the link.
        CG_UpdateViewAngleClamp(localClientNum, worldAngles);
        PM_UpdateViewAngles_RangeLimited(ps, worldAngles[1]);
        // An absolute link dictates the view. Otherwise the player keeps steering, and the view is
        // turned by its share of the link's motion.
        if (ps->pm_flags & PMF_LINKED_ABSOLUTE)
        {
            for (int i = 0; i < 3; ++i)
                ps->viewangles[i] = worldAngles[i];
        }
        else
        {
            CG_TurnLinkedFreeLook(cgameGlob, worldAngles);
            for (int i = 0; i < 3; ++i)
                ps->linkAngles[i] = worldAngles[i];
        }
        if (ps->linkFlags & 0x1)
        {
            // The eye pivots about the origin with the view.
            float axis[4][3];
            AnglesToAxis(ps->viewangles, axis);
            for (int i = 0; i < 3; ++i)
                axis[3][i] = ps->origin[i];
            // The eye is placed at the view height along the view's own up axis. The height is
            // then taken off again, because the first-person offsets add it later. Looking
            // straight down with a height of 60, the eye ends 60 units ahead of the origin and
            // level with it.
            const float eye[3] = {0.0f, 0.0f, ps->viewHeightCurrent};
            float pivot[3];
            MatrixTransformVector43(eye, axis, pivot);
            pivot[2] -= ps->viewHeightCurrent;
            for (int i = 0; i < 3; ++i)
                ps->origin[i] = pivot[i];
        }
        return;
    }
    cgameGlob->prevLinkAnglesSet = false;
    if (ps->pm_flags & PMF_LINKED_ABSOLUTE)
        return;
    // The roll follows the link.
    float viewAxis[3][3];
    float linkAxis[3][3];
    float linkTranspose[3][3];
    float relative[3][3];
    float relativeAngles[3];
    AnglesToAxis(ps->viewangles, viewAxis);
    AnglesToAxis(ps->linkAngles, linkAxis);
    MatrixTranspose(linkAxis, linkTranspose);
    // The link's matrix is a pure rotation, so its transpose is its inverse and the product is the
    // view as seen from the link. With a level view and a link rolled by 10 along the same yaw,
    // the relative roll is -10, and negating it gives the view 10.
    MatrixMultiply(viewAxis, linkTranspose, relative);
    AxisToAngles(relative, relativeAngles);
    ps->viewangles[2] = -relativeAngles[2];
}

// Moves the eye to the turret's `tag_player`. With no valid entity or model it returns early, and
// the position set before stays in use.
void CalcTurretViewValues(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (!(ps->eFlags & EF_TURRET_ACTIVE))
        return;
    centity_s* cent = CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
    if (!cent || !cent->nextValid)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    // A turret model without this bone cannot be used at all, so the error ends the game session
    // instead of leaving the eye somewhere else.
    if (!CG_DObjGetWorldTagPos(&cent->pose, obj, scr_const.tag_player, cgameGlob->refdef.vieworg))
        Com_Error(ERR_DROP, "Turret has no bone: tag_player");
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(cent->nextState.weapon));
    if (!def)
        return;
    if (!cgameGlob->renderingThirdPerson)
    {
        for (int i = 0; i < 3; ++i)
            cgameGlob->refdef.vieworg[i] += def->vProneOfs[i];
    }
    // The jitter is random on each call but does not build up, because the view angles are copied
    // afresh from the player state every frame. It stops while paused, so the picture stands
    // still.
    if (ps->viewlocked == PLAYERVIEWLOCK_WEAPONJITTER && DvarInt(cl_paused) == 0 &&
        !cgameGlob->renderingThirdPerson)
    {
        cgameGlob->refdefViewAngles[0] += crandom() * def->vertViewJitter;
        cgameGlob->refdefViewAngles[1] += crandom() * def->horizViewJitter;
    }
}

void UpdateTurretScopeZoom(cg_s* cgameGlob)
{
    const int localClientNum = cgameGlob->localClientNum;
    if (!CG_PlayerUsingScopedTurret(localClientNum))
        return;
    const WeaponDef* def =
        BG_GetWeaponDef(static_cast<unsigned int>(CG_PlayerTurretWeaponIdx(localClientNum)));
    if (!def || def->overlayInterface != WEAPOVERLAYINTERFACE_TURRETSCOPE || !turretScopeZoom)
        return;
    usercmd_s cmd{};
    if (!CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd))
        return;
    const float old = turretScopeZoom->current.value;
    // The move stick drives the zoom, scaled by frame time. Fully forward (127) at a rate of 15
    // lowers the value by 0.24 in a 16 ms frame; pulling back raises it.
    const float zoom = old + DvarFloat(turretScopeZoomRate, 15.0f) *
                                 (static_cast<float>(cmd.forwardmove) / -127.0f) *
                                 (static_cast<float>(cgameGlob->frametime) / 1000.0f);
    Dvar_SetFloat(turretScopeZoom, zoom);
    const float zoomMin = DvarFloat(turretScopeZoomMin, 5.0f);
    const float zoomMax = DvarFloat(turretScopeZoomMax, 20.0f);
    // The limits are checked on the value read back from the dvar, so a change of the limits
    // themselves also takes hold on the next update.
    if (turretScopeZoom->current.value < zoomMin)
        Dvar_SetFloat(turretScopeZoom, zoomMin);
    if (turretScopeZoom->current.value > zoomMax)
        Dvar_SetFloat(turretScopeZoom, zoomMax);
    // Compared after clamping: holding the stick against a limit changes nothing and so plays no
    // sound.
    if (std::fabs(turretScopeZoom->current.value - old) > 0.0f && def->fireStopSoundPlayer)
        CG_PlayClientSoundAlias(localClientNum, def->fireStopSoundPlayer);
}

// `result` may be the same array as `start`, which is how the third-person camera calls it:
// nothing is written before both traces are done.
void ThirdPersonViewTrace(cg_s* cgameGlob, const float* start, const float* end, int contentMask,
                          float* result)
{
    trace_t trace{};
    TraceBox(cgameGlob, &trace, start, end, contentMask);
    if (trace.fraction == 1.0f)
    {
        for (int i = 0; i < 3; ++i)
            result[i] = end[i];
        return;
    }
    float raised[3];
    for (int i = 0; i < 3; ++i)
        raised[i] = start[i] + trace.fraction * (end[i] - start[i]);
    // The more of the path the wall took, the higher the camera goes, so it looks over the player
    // instead of into the head. Blocked halfway, it rises by 16 units.
    raised[2] += (1.0f - trace.fraction) * THIRD_PERSON_RAISE;
    const float from[3] = {start[0], start[1], start[2]};
    trace_t second{};
    // The raised point may itself lie behind a ceiling or ledge, so a second sweep from the start
    // stops short of that as well.
    TraceBox(cgameGlob, &second, from, raised, contentMask);
    for (int i = 0; i < 3; ++i)
        result[i] = from[i] + second.fraction * (raised[i] - from[i]);
}

void CG_OffsetThirdPersonView(cg_s* cgameGlob)
{
    const int localClientNum = cgameGlob->localClientNum;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    DObj_s* obj = Com_GetClientDObj(ps->clientNum, localClientNum);
    const centity_s* cent = CG_EntityByNumber(localClientNum, ps->clientNum);
    if (!obj || !cent)
        return;
    float headAxis[3][3];
    AnglesToAxis(cent->pose.angles, headAxis);
    float head[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
    // Without the head's bone there is nothing to orbit, and the view is left as it was.
    if (!CG_DObjGetWorldTagMatrix(&cent->pose, obj, scr_const.j_head, headAxis, head))
        return;
    float* vieworg = cgameGlob->refdef.vieworg;
    for (int i = 0; i < 3; ++i)
        vieworg[i] = head[i];
    const bool level = DvarInt(cg_thirdPerson) == 2;
    if (level)
        cgameGlob->refdefViewAngles[0] = 0.0f;
    float viewAngles[3];
    float focusAngles[3];
    // Two sets of angles are used from here on: `viewAngles` places the camera, and `focusAngles`
    // finds the point it looks at.
    for (int i = 0; i < 3; ++i)
        viewAngles[i] = focusAngles[i] = cgameGlob->refdefViewAngles[i];
    // For the dead types the yaw comes from `stats[1]`, as in the first-person death view, not
    // from the player's steering.
    if (ps->pm_type >= 8)
        viewAngles[1] = focusAngles[1] = static_cast<float>(ps->stats[1]);
    // Positive pitch looks down, so this limits only the downward look and keeps the focus point
    // well ahead of the player.
    focusAngles[0] = std::fmin(focusAngles[0], THIRD_PERSON_FOCUS_MAX_PITCH);
    float forward[3];
    AngleVectors(focusAngles, forward, nullptr, nullptr);
    float focusPoint[3];
    for (int i = 0; i < 3; ++i)
        focusPoint[i] = vieworg[i] + THIRD_PERSON_FOCUS_DIST * forward[i];
    float view[3] = {vieworg[0], vieworg[1], vieworg[2] + THIRD_PERSON_ABOVE_HEAD};
    // The camera orbits by half the pitch: looking down by 40 degrees lifts it along a 20-degree
    // line, which keeps it from swinging right over the head or into the ground.
    viewAngles[0] *= 0.5f;
    viewAngles[1] -= DvarFloat(cg_thirdPersonAngle, 0.0f);
    AngleVectors(viewAngles, forward, nullptr, nullptr);
    const float range = DvarFloat(cg_thirdPersonRange, 120.0f);
    for (int i = 0; i < 3; ++i)
        view[i] -= range * forward[i];
    // The sweep starts at the head, not at the point 8 units above it, so a low ceiling cannot put
    // the start inside a solid.
    ThirdPersonViewTrace(cgameGlob, vieworg, view, THIRD_PERSON_CONTENTS, vieworg);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = focusPoint[i] - vieworg[i];
    // The floor of 1 keeps the angle well defined when the focus point is straight above or below
    // the camera.
    const float dist = std::fmax(1.0f, sqrtf(d[0] * d[0] + d[1] * d[1]));
    // Radians to degrees, negated because looking down is positive. A focus point 100 units lower
    // and 500 away gives a pitch of about 11.3.
    viewAngles[0] = -57.2957763671875f * atan2f(d[2], dist);
    if (level)
        viewAngles[0] = 0.0f;
    AnglesToAxis(viewAngles, cgameGlob->refdef.viewaxis);
}

void GetCeilingHeight(cg_s* cgameGlob)
{
    if (cgameGlob->heightToCeilingTS + CEILING_PROBE_FRAMES > com_frameNumber)
        return;
    const float* origin = cgameGlob->predictedPlayerState.origin;
    const float mins[3] = {-15.0f, -15.0f, 0.0f};
    // The probe is a body 30 units wide and 70 high, so the result is how far such a body could
    // rise, not the distance from floor to ceiling. With a ceiling 326 above the origin, it is
    // 256.
    const float maxs[3] = {15.0f, 15.0f, 70.0f};
    const float end[3] = {origin[0], origin[1], origin[2] + CEILING_PROBE_LENGTH};
    trace_t trace{};
    CG_TraceCapsule(&trace, origin, mins, maxs, end, CG_ENTNUM_NONE, 1, nullptr, 0);
    // FLT_MAX stands for no ceiling within reach, so comparisons with a height need no special
    // case.
    cgameGlob->heightToCeiling = trace.fraction >= 1.0f ? FLT_MAX : trace.fraction * CEILING_PROBE_LENGTH;
    cgameGlob->heightToCeilingTS = com_frameNumber;
}

int PausedClientFreeMove(int localClientNum)
{
    // Kept across pauses: the game time last seen, the real-time clock base and the held move's start.
    static int lastGameTime;
    static int clockBase;
    static int moveStart;

    const int paused = DvarInt(cl_paused);
    // A `cl_paused` of 2 flies the camera by itself; any other pause also needs cl_freemove. A
    // return of 0 leaves the view to the normal path.
    if (paused == 0 || (paused != 2 && FreemoveValue() == 0))
        return 0;
    cg_s* cgameGlob = &cgArray[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    usercmd_s cmd{};
    if (!CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd))
        return 1;
    float angles[3];
    for (int i = 0; i < 3; ++i)
        angles[i] = static_cast<float>(cmd.angles[i]) * SHORT_TO_DEGREES + ps->delta_angles[i];
    // Game time stands still during a pause, so a new value means a new pause. The clock restarts,
    // or the first step would cover all the real time since the last one.
    if (cgameGlob->time != lastGameTime)
    {
        lastGameTime = cgameGlob->time;
        clockBase = Sys_Milliseconds();
        moveStart = 0;
    }
    const int now = Sys_Milliseconds();
    const dvar_s* scaleDvar = Dvar_FindVar("cl_freemoveScale");
    // Real time drives the move because game time does not advance. At a scale of 1, 20 ms gives
    // 1.0, and a full forward move of 127 then covers 25.4 units when looking level.
    float scale = (scaleDvar ? scaleDvar->current.value : 1.0f) * 0.05f * static_cast<float>(now - clockBase);
    clockBase = now;

    for (int i = 0; i < 3; ++i)
        cgameGlob->refdefViewAngles[i] = angles[i];
    AnglesToAxis(angles, cgameGlob->refdef.viewaxis);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float side[3];
    float flat[3];
    // Up crossed with forward points to the left, which is why the right move is negated below.
    // `flat` is forward without its height and is not normalised: looking down by 60 degrees
    // halves the horizontal speed.
    Cross(up, cgameGlob->refdef.viewaxis[0], side);
    Cross(side, up, flat);
    if (cmd.rightmove || cmd.forwardmove || cmd.upmove)
    {
        if (!moveStart)
            moveStart = now;
        const float sideStep = -static_cast<float>(cmd.rightmove) / 5.0f * scale;
        for (int i = 0; i < 3; ++i)
            ps->origin[i] += sideStep * side[i];
        const float forwardStep = static_cast<float>(cmd.forwardmove) / 5.0f * scale;
        for (int i = 0; i < 3; ++i)
            ps->origin[i] += forwardStep * flat[i];
        // Only the vertical move starts slowly: it comes after the horizontal ones.
        if (static_cast<float>(now - moveStart) < FREEMOVE_SLOW_START_MS)
            scale *= 0.25f;
        ps->origin[2] += static_cast<float>(cmd.upmove) / 5.0f * scale;
    }
    else
        moveStart = 0;
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdef.vieworg[i] = ps->origin[i];
    // The first-person offsets are skipped in this mode, so the view height has to be added here.
    cgameGlob->refdef.vieworg[2] += ps->viewHeightCurrent;
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdefViewAngles[i] = angles[i];
    return 1;
}

// Moves the first local client only, and does nothing unless cl_freemove is on. The predicted
// origin is changed, which the free camera goes on from.
void CG_SetDebugOrigin(const float* origin)
{
    if (!cgArray || FreemoveValue() == 0)
        return;
    playerState_s* ps = &cgArray[0].predictedPlayerState;
    for (int i = 0; i < 3; ++i)
        ps->origin[i] = origin[i];
}

void CG_SetDebugAngles(const float* angles)
{
    if (!cgArray || FreemoveValue() == 0)
        return;
    cg_s* cgameGlob = &cgArray[0];
    // View angles are the command's angles plus `delta_angles`, so the wanted view is reached by
    // adding the difference: from a yaw of 30 to 90 adds 60. The view itself changes when it is
    // next built.
    for (int i = 0; i < 3; ++i)
        cgameGlob->predictedPlayerState.delta_angles[i] += angles[i] - cgameGlob->refdefViewAngles[i];
}
