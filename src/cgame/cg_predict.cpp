// Player state prediction: the local player's unacknowledged commands replayed through the shared
// player move on top of the newest snapshot's state, colliding with the client's own world.
#include "cgame/cg_predict.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_view.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_run_summary.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "vehicle/veh_tags.h"

#include <cmath>
#include <cstring>

pmove_t cg_pmove;

// The next level's world shares no primitive with this one, so the first move after it gathers afresh.
void CG_ClearPredictionCollisionCache()
{
    COM_TRACE_CALL();
    colgeom_visitor_inlined_t<PM_PROXIMITY_PRIMS>& cache = cg_pmove.proximity_data;
    cache.nprims = 0;
    for (int i = 0; i < 3; ++i)
    {
        cache.m_mn.v[i] = 1e38f;
        cache.m_mx.v[i] = -1e38f;
    }
}

namespace
{
bool DvarEnabled(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}
int DvarInt(const dvar_s* dvar)
{
    return dvar ? dvar->current.integer : 0;
}
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// The part of an earlier miss that still shows, by the decay time.
float ErrorDecayFraction(const cg_s* cgameGlob, float errorDecay)
{
    float f = (errorDecay - static_cast<float>(cgameGlob->time - cgameGlob->predictedErrorTime)) / errorDecay;
    return f < 0.0f ? 0.0f : f;
}

// A rider's seat as this client places his vehicle this frame. The commands do not move a rider: the
// server keeps him at his seat's bone on its vehicle, and the client keeps him at the same bone of the
// vehicle it draws (placed with the snapshot's entities before the prediction runs), so that he, his view
// and his vehicle agree. False when the client cannot place the seat (no seat bone, the vehicle absent from
// the snapshot or without its model); the snapshot's origin stands then.
bool GetRiderSeat(int localClientNum, const cg_s* cgameGlob, const playerState_s& ps, cgRiderSeat* seat)
{
    if (!(ps.eFlags & EF_VEHICLE_ACTIVE) || (ps.pm_type != PM_NORMAL_LINKED && ps.pm_type != PM_DEAD_LINKED))
        return false;
    const unsigned int tag = VEH_SeatTagName(ps.vehiclePos);
    const centity_s* cent = CG_EntityByNumber(localClientNum, ps.viewlocked_entNum);
    if (!tag || !cent || !cent->nextValid)
        return false;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj || !CG_DObjGetWorldTagMatrix(&cent->pose, obj, tag, seat->axis, seat->origin))
        return false;
    seat->valid = true;
    seat->time = cgameGlob->time;
    seat->entNum = ps.viewlocked_entNum;
    seat->seat = ps.vehiclePos;
    return true;
}

// Carries a point held by the seat from where the seat is now back to where it was last frame, turning
// with it: what a mover does for a player standing on it.
void CarryWithSeat(const cgRiderSeat& now, const cgRiderSeat& then, const float* in, float* out)
{
    float local[3];
    for (int k = 0; k < 3; ++k)
        local[k] = (in[0] - now.origin[0]) * now.axis[k][0] + (in[1] - now.origin[1]) * now.axis[k][1] +
                   (in[2] - now.origin[2]) * now.axis[k][2];
    for (int i = 0; i < 3; ++i)
        out[i] = then.origin[i] + local[0] * then.axis[0][i] + local[1] * then.axis[1][i] +
                 local[2] * then.axis[2][i];
}

// riderSeat: this frame's seat of a rider, null on foot.
void MeasurePredictionMiss(int localClientNum, cg_s* cgameGlob, const playerState_s& previous,
                           const cgRiderSeat* riderSeat)
{
    playerState_s& ps = cgameGlob->predictedPlayerState;
    float adjusted[3];
    const cgRiderSeat& lastSeat = cgameGlob->riderSeat;
    if (riderSeat && lastSeat.valid && lastSeat.time == cgameGlob->oldTime &&
        lastSeat.entNum == riderSeat->entNum && lastSeat.seat == riderSeat->seat)
    {
        // The vehicle's turn reaches the view through the vehicle view, not through delta_angles.
        CarryWithSeat(*riderSeat, lastSeat, ps.origin, adjusted);
    }
    else
    {
        float deltaAngles[3];
        CG_AdjustPositionForMover(localClientNum, ps.origin, ps.groundEntityNum, cgameGlob->time,
                                  cgameGlob->oldTime, adjusted, deltaAngles);
        ps.delta_angles[1] += deltaAngles[1];
    }
    const int showMiss = DvarInt(cg_showmiss);
    if (showMiss && (adjusted[0] != previous.origin[0] || adjusted[1] != previous.origin[1] ||
                     adjusted[2] != previous.origin[2]))
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "prediction error\n");

    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = previous.origin[i] - adjusted[i];
    const float len = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (len <= 0.1f)
        return;
    ++cl_runCounts.predictionMisses;
    if (showMiss)
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "Prediction miss: %f\n", len);
    const float errorDecay = DvarFloat(cg_errordecay, 100.0f);
    if (errorDecay != 0.0f)
    {
        const float f = ErrorDecayFraction(cgameGlob, errorDecay);
        if (f > 0.0f && showMiss)
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Double prediction decay: %f\n", f);
        for (float& e : cgameGlob->predictedError)
            e *= f;
    }
    else
    {
        cgameGlob->predictedError[0] = cgameGlob->predictedError[1] = cgameGlob->predictedError[2] = 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        cgameGlob->predictedError[i] += delta[i];
    cgameGlob->predictedErrorTime = cgameGlob->oldTime;
}

void ApplyAdsViewError(int localClientNum, cg_s* cgameGlob)
{
    float zoom = 0.0f;
    if (!(cgameGlob->nextSnap->ps.otherFlags & 0x4) || !CG_GetWeapReticleZoom(cgameGlob, &zoom))
    {
        cgameGlob->adsViewErrorDone = 0;
        return;
    }
    const WeaponDef* weapDef = BG_GetWeaponDef(cgameGlob->predictedPlayerState.weapon);
    if (!weapDef || weapDef->adsViewErrorMax == 0.0f || cgameGlob->adsViewErrorDone)
        return;
    cgameGlob->adsViewErrorDone = 1;
    const float magnitude = flrand(weapDef->adsViewErrorMin, weapDef->adsViewErrorMax);
    const float theta = Q_random() * 2.0f * static_cast<float>(M_PI);
    cgameGlob->offsetAngles[0] = AngleNormalize360(cgameGlob->offsetAngles[0] + magnitude * sinf(theta));
    cgameGlob->offsetAngles[1] = AngleNormalize360(cgameGlob->offsetAngles[1] + magnitude * cosf(theta));
}
} // namespace

centity_s* CG_EntityByNumber(int localClientNum, int number)
{
    if (number >= 0 && number < CG_MAX_ENTITIES)
        return &cg_entitiesArray[localClientNum][number];
    if (number >= CG_MAX_ENTITIES && number < CG_MAX_ENTITY_NUMBERS)
        return &cg_fakeEntitiesArray[localClientNum][number - CG_MAX_ENTITIES].cent;
    return nullptr;
}

void CG_UpdateStepViewSmoothing(cg_s* cgameGlob, float viewChange, int viewChangeTime)
{
    const float smoothTime = 1000.0f * DvarFloat(cg_viewZSmoothingTime, 0.1f);
    const int pmType = cgameGlob->nextSnap->ps.pm_type;
    const bool stepTaken = viewChange != 0.0f && viewChangeTime != cgameGlob->stepViewStart &&
                           !cgameGlob->playerTeleported && (pmType == 0 || pmType == 2 || pmType == 3);
    if (stepTaken && std::fabs(viewChange) >= DvarFloat(cg_viewZSmoothingMin, 1.0f))
    {
        float carry = 0.0f;
        const int sinceStart = cgameGlob->time - cgameGlob->stepViewStart;
        const int sinceStep = viewChangeTime - cgameGlob->stepViewStart;
        const int wholeSmoothTime = static_cast<int>(smoothTime);
        if (static_cast<float>(sinceStart) < smoothTime && sinceStep >= 0 && sinceStep < wholeSmoothTime)
            carry = (1.0f - static_cast<float>(sinceStep) / smoothTime) * cgameGlob->stepViewChange;
        const float maxStep = DvarFloat(cg_viewZSmoothingMax, 16.0f);
        float change = carry + viewChange;
        if (change > 0.0f)
        {
            if (change > maxStep)
                change = maxStep;
        }
        else if (change < -maxStep)
        {
            change = -maxStep;
        }
        cgameGlob->stepViewChange = change;
        cgameGlob->stepViewStart = viewChangeTime;
        return;
    }
    if (static_cast<float>(cgameGlob->time - cgameGlob->stepViewStart) > smoothTime)
        cgameGlob->stepViewChange = 0.0f;
}

void CG_PredictPlayerState_Internal(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    LargeLocal previousBuf(static_cast<int>(sizeof(playerState_s)));
    playerState_s& previous = *static_cast<playerState_s*>(previousBuf.GetBuf());
    playerState_s& ps = cgameGlob->predictedPlayerState;

    if (cgameGlob->demoType != 0 || (cgameGlob->nextSnap->ps.otherFlags & 0x2))
    {
        CG_InterpolatePlayerState(localClientNum, false);
        return;
    }
    if (DvarEnabled(cg_nopredict) || DvarEnabled(g_synchronousClients))
    {
        CG_InterpolatePlayerState(localClientNum, true);
        return;
    }

    // The client's move runs on the predicted state with the trace mask of its movement type.
    cg_pmove.localClientNum = localClientNum;
    cg_pmove.ps = &ps;
    cg_pmove.handler = PMOVE_HANDLER_CLIENT;
    cg_pmove.tracemask = ps.pm_type >= 8 ? 0x00810011 : 0x0281C011;
    if (cgameGlob->nextSnap->ps.pm_type == 4)
        cg_pmove.tracemask &= ~0x0201C000;
    cg_pmove.viewChange = 0.0f;
    cg_pmove.viewChangeTime = cgameGlob->stepViewStart;

    // Commands older than the client keeps cannot be replayed.
    const int current = CL_GetCurrentCmdNumber(localClientNum);
    if (!CL_GetUserCmd(localClientNum, current - CL_CMD_BACKUP + 1, nullptr))
    {
        if (DvarInt(cg_showmiss))
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "exceeded PACKET_BACKUP on commands\n");
        return;
    }

    // Prediction starts from the newest snapshot's state, keeping what only the client tracks.
    std::memcpy(&previous, &ps, sizeof(playerState_s));
    usercmd_s latestCmd{};
    CL_GetUserCmd(localClientNum, current, &latestCmd);
    ps = cgameGlob->nextSnap->ps;
    cgameGlob->physicsTime = cgameGlob->nextSnap->serverTime;
    ps.oldVelocity[0] = previous.oldVelocity[0];
    ps.oldVelocity[1] = previous.oldVelocity[1];

    // A player linked to an entity (a seat, a mount) is interpolated between the snapshots.
    if ((ps.pm_type == 1 || ps.pm_type == 9) && !(ps.eFlags & 0x4000))
        CG_InterpolatePlayerState(localClientNum, false);

    // The ground tilt, a mover under the player (or a rider's seat) and the view angles before the commands
    // replay.
    CG_InterpolateGroundTilt(localClientNum);
    cgRiderSeat riderSeat{};
    const bool riding = GetRiderSeat(localClientNum, cgameGlob, ps, &riderSeat);
    if (riding)
    {
        for (int i = 0; i < 3; ++i)
            ps.origin[i] = riderSeat.origin[i];
    }
    else
    {
        CG_AdjustPositionForMover(localClientNum, ps.origin, ps.groundEntityNum, cgameGlob->physicsTime,
                                  cgameGlob->time, ps.origin, nullptr);
    }
    CG_InterpolatePlayerStateViewAngles(localClientNum, &ps, &latestCmd);

    bool moved = false;
    if (cgameGlob->nextSnap->ps.commandTime >= latestCmd.serverTime)
    {
        // Nothing to replay: the view angles stay where they were.
        ps.viewangles[0] = previous.viewangles[0];
        ps.viewangles[1] = previous.viewangles[1];
        ps.viewangles[2] = previous.viewangles[2];
    }
    else
    {
        // Every command the server has not yet run replays on the snapshot's state.
        for (int cmdNum = current - CL_CMD_BACKUP + 1; cmdNum <= current; ++cmdNum)
        {
            CL_GetUserCmd(localClientNum, cmdNum, &cg_pmove.cmd);
            if (cg_pmove.cmd.serverTime <= ps.commandTime || cg_pmove.cmd.serverTime > latestCmd.serverTime)
                continue;
            if (!CL_GetUserCmd(localClientNum, cmdNum - 1, &cg_pmove.oldcmd))
                continue;
            if (ps.commandTime == previous.commandTime)
                MeasurePredictionMiss(localClientNum, cgameGlob, previous, riding ? &riderSeat : nullptr);
            Pmove(&cg_pmove);
            CG_TouchItemPrediction(localClientNum);
            CG_TouchItemPrediction_Buddy(localClientNum);
            moved = true;
        }
    }

    cgameGlob->riderSeat = riderSeat;

    // What the prediction did, when asked.
    const int showMiss = DvarInt(cg_showmiss);
    if (showMiss > 1)
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "[%i : %i] ", cg_pmove.cmd.serverTime, cgameGlob->time);
    if (!moved && showMiss)
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "no prediction run\n");

    // The transition to the predicted state raises its events; the cursor hint follows it.
    CG_TransitionPlayerState(localClientNum, &ps, &previous);
    if (ps.pm_flags & 0x400)
        CL_SetStance(localClientNum, CL_STANCE_STAND);
    if (ps.cursorHint == 0)
    {
        ps.cursorHintString = -1;
        ps.cursorHintEntIndex = CG_ENTNUM_NONE;
    }

    // A step up or down smooths the view.
    CG_UpdateStepViewSmoothing(cgameGlob, cg_pmove.viewChange, cg_pmove.viewChangeTime);
}

void CG_PredictPlayerState(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    cgameGlob->lastFrame.aimSpreadScale = cgameGlob->predictedPlayerState.aimSpreadScale;
    CG_PredictPlayerState_Internal(localClientNum);

    playerState_s& ps = cgameGlob->predictedPlayerState;
    if (centity_s* cent = CG_EntityByNumber(localClientNum, ps.clientNum))
    {
        cent->pose.origin[0] = ps.origin[0];
        cent->pose.origin[1] = ps.origin[1];
        cent->pose.origin[2] = ps.origin[2];
        BG_EvaluateTrajectory(&cent->currentState.apos, cgameGlob->time, cent->pose.angles);
    }

    ApplyAdsViewError(localClientNum, cgameGlob);

    centity_s& player = cgameGlob->predictedPlayerEntity;
    player.nextState.number = static_cast<uint16_t>(ps.clientNum);
    BG_PlayerStateToEntityState(&ps, &player.nextState, 0, PMOVE_HANDLER_CLIENT);
    player.currentState = player.nextState.lerp;

    CL_SetUserCmdOrigin(localClientNum, ps.origin, ps.velocity, ps.bobCycle, ps.movementDir);
    CL_SendCmd(localClientNum);
}
