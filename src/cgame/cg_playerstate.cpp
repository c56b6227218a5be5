// From one version of the local player's state to the next: damage feedback and the player state's new
// events; and the per-life reset when the player respawns.
#include "cgame/cg_predict.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_snapshot.h"
#include "client/cl_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cfloat>
#include <cstring>

namespace
{
// A null pointer, as for a dvar not yet registered, yields the caller's fallback, so the damage
// code can run without its dvars.
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// The bounds test keeps an event number outside the table from indexing eventnames; the log prints
// "unknown" for it.
const char* EventName(int event)
{
    return event >= 0 && event < EV_MAX_EVENTS ? eventnames[event] : "unknown";
}

// Events live in a ring of four, so sequence number i maps to slot i & 3, which also holds for the
// negative numbers the caller can produce (-2 gives slot 2). The predicted flag affects only the
// log wording, not how the event is played.
void PlayPlayerstateEvent(int localClientNum, centity_s* cent, const playerState_s* ps, int oldSequence,
                          int i, bool predicted)
{
    const int slot = i & 3;
    // CG_EntityEvent is passed the event but not its parameter, so the parameter has to be in the
    // entity's nextState before the call.
    cent->nextState.eventParm = static_cast<uint16_t>(ps->eventParms[slot]);
    CG_EntityEvent(localClientNum, cent, ps->events[slot]);
    // Read by name: nothing registers it, so it stays off until made from the console.
    const dvar_s* showEvents = Dvar_FindVar("showevents");
    if (showEvents && showEvents->current.enabled)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   predicted ? "processed predicted event svt %5d -> %5d/%5d: num = %20s parm %d, index %d\n"
                             : "processed server event svt %5d -> %5d/%5d: num = %20s parm %d, index %d\n",
                   ps->commandTime, ps->eventSequence, oldSequence, EventName(ps->events[slot]),
                   static_cast<int>(ps->eventParms[slot]), slot);
    }
}
} // namespace

// Plays what ps holds in its four event slots that ops did not. If more than four events were
// added between the two states, the oldest are already overwritten and are skipped. Note that ops
// may be changed here.
void CG_CheckPlayerstateEvents(int localClientNum, playerState_s* ps, playerState_s* ops)
{
    centity_s* cent = &cgArray[0].predictedPlayerEntity;
    // Sequence numbers wrap at 256. With old 254 and new 2, old becomes -2 and the loop plays -2
    // to 1, the four new events. Without the shift neither branch below would match and they would
    // be lost.
    if (ops->eventSequence > ps->eventSequence + 64)
        ops->eventSequence -= 256;
    const int newSequence = ps->eventSequence;
    const int oldSequence = ops->eventSequence;
    for (int i = newSequence - 4; i < newSequence; ++i)
    {
        const int slot = i & 3;
        // Numbers from oldSequence on are new. Earlier ones still within the old state's four
        // slots are played again only if the event in the slot differs; a changed parameter alone
        // does not count. With old 10 and new 11, event 10 plays and 7 to 9 are compared.
        if (i >= oldSequence)
            PlayPlayerstateEvent(localClientNum, cent, ps, oldSequence, i, true);
        else if (i > oldSequence - 4 && ps->events[slot] != ops->events[slot])
            PlayPlayerstateEvent(localClientNum, cent, ps, oldSequence, i, false);
    }
}

void CG_TransitionPlayerState(int localClientNum, playerState_s* ps, playerState_s* ops)
{
    // Comparing damageEvent rather than damageCount lets two successive hits of equal size each
    // give feedback.
    if (ps->damageEvent != ops->damageEvent && ps->damageCount != 0)
        CG_DamageFeedback(localClientNum, ps->damageYaw, ps->damagePitch, ps->damageCount);
    CG_CheckPlayerstateEvents(localClientNum, ps, ops);
}

// Turns one hit into a view kick and, if it has a direction, a damage indicator entry. The
// snapshot must exist, as its server time is read on both paths.
void CG_DamageFeedback(int localClientNum, int yawByte, int pitchByte, int damage)
{
    cg_s* cgameGlob = &cgArray[0];
    // With the fallback values, damage 100 gives 20 and, after halving, a kick of 10. Damage 10
    // gives 2, is raised to the minimum of 5 and ends as 2.5.
    float kick = static_cast<float>(damage) * DvarFloat(bg_viewKickScale, 0.2f);
    const float kickMin = DvarFloat(bg_viewKickMin, 5.0f);
    const float kickMax = DvarFloat(bg_viewKickMax, 90.0f);
    if (kick < kickMin)
        kick = kickMin;
    else if (kick > kickMax)
        kick = kickMax;
    kick *= 0.5f;

    // Both bytes at 255 mean the hit has no direction: the view only pitches, and no indicator
    // slot is used.
    if (yawByte == 255 && pitchByte == 255)
    {
        cgameGlob->v_dmg_roll = 0.0f;
        cgameGlob->v_dmg_pitch = -kick;
    }
    else
    {
        const float yaw = static_cast<float>(yawByte) / 255.0f * 360.0f;
        const float pitch = static_cast<float>(pitchByte) / 255.0f * 360.0f;
        const float angles[3] = {pitch, yaw, 0.0f};
        float dir[3];
        AngleVectors(angles, dir, nullptr, nullptr);
        const float(*axis)[3] = cgameGlob->refdef.viewaxis;
        // Projects the hit direction on the view's first two axes, so the split between pitch and
        // roll depends on where the player is looking now.
        const float front = dir[0] * axis[0][0] + dir[1] * axis[0][1] + dir[2] * axis[0][2];
        const float side = dir[0] * axis[1][0] + dir[1] * axis[1][1] + dir[2] * axis[1][2];
        if (yawByte != 0 || pitchByte != 0)
        {
            const float kickRandom = DvarFloat(bg_viewKickRandom, 0.4f);
            cgameGlob->v_dmg_roll = -kick * side;
            cgameGlob->v_dmg_pitch = kick * front;
            // The random part crosses over: front feeds roll and side feeds pitch. With kick 10,
            // front 1 and side 0, pitch is exactly 10 and roll falls within 4 either way.
            cgameGlob->v_dmg_roll += front * kick * flrand(-kickRandom, kickRandom);
            cgameGlob->v_dmg_pitch += side * kick * flrand(-kickRandom, kickRandom);
        }

        // The entry with the smallest time is reused, so a new hit displaces the oldest one. On
        // equal times the first slot wins.
        viewDamage_t* oldest = &cgameGlob->viewDamage[0];
        for (viewDamage_t& slot : cgameGlob->viewDamage)
        {
            if (slot.time < oldest->time)
                oldest = &slot;
        }
        oldest->time = cgameGlob->snap->serverTime;
        oldest->duration = cg_hudDamageIconTime ? cg_hudDamageIconTime->current.integer : 2000;
        // The random offset can carry the yaw past either end of the circle, hence the
        // normalising.
        oldest->yaw = AngleNormalize360(yaw + (Q_random() - 0.5f) * 20.0f);
    }

    // Two clocks are in use: the kick's time is set 500 ahead of client time, while damageTime and
    // the indicators use the snapshot's server time.
    cgameGlob->v_dmg_time = cgameGlob->time + 500;
    cgameGlob->damageTime = cgameGlob->snap->serverTime;
    CG_MenuShowNotify(localClientNum, 0);
}

void CG_Respawn(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    // Must come first: the off-hand index is read back from this copy here and again near the end.
    cgameGlob->predictedPlayerState = cgameGlob->snap->ps;
    cgameGlob->weaponSelectTime = cgameGlob->time;
    cgameGlob->equippedOffHand = cgameGlob->predictedPlayerState.offHandIndex;

    cgameGlob->cursorHintIcon = 0;
    cgameGlob->cursorHintTime = 0;
    cgameGlob->proneBlockedEndTime = 0;
    // Sway and kick values carry over from frame to frame, so anything left from the previous life
    // would move the new view and weapon.
    std::memset(cgameGlob->swayViewAngles, 0, sizeof(cgameGlob->swayViewAngles));
    std::memset(cgameGlob->swayAngles, 0, sizeof(cgameGlob->swayAngles));
    std::memset(cgameGlob->swayOffset, 0, sizeof(cgameGlob->swayOffset));
    std::memset(cgameGlob->kickAngles, 0, sizeof(cgameGlob->kickAngles));
    std::memset(cgameGlob->kickAVel, 0, sizeof(cgameGlob->kickAVel));
    cgameGlob->xyspeed = 0.0f;
    cgameGlob->playerEntity = playerEntity_t{};
    cgameGlob->damageTime = 0;
    cgameGlob->v_dmg_pitch = 0.0f;
    cgameGlob->v_dmg_roll = 0.0f;
    std::memset(cgameGlob->vGunOffset, 0, sizeof(cgameGlob->vGunOffset));
    std::memset(cgameGlob->vGunSpeed, 0, sizeof(cgameGlob->vGunSpeed));
    for (viewDamage_t& slot : cgameGlob->viewDamage)
        slot = viewDamage_t{};

    CG_ClearCameraShakes(localClientNum);
    // An error left from the old position has no meaning at the spawn point.
    std::memset(cgameGlob->predictedError, 0, sizeof(cgameGlob->predictedError));
    cgameGlob->adsViewErrorDone = 0;

    CL_SetADS(localClientNum, false);
    CG_SetEquippedOffHand(localClientNum, cgameGlob->predictedPlayerState.offHandIndex);
    cgameGlob->weapIdleTime = 0;
    // Starts at the largest float, so any measured height is lower.
    cgameGlob->heightToCeiling = FLT_MAX;
    CG_HoldBreathInit(cgameGlob);
}

void CG_ResetSpectatorViewAngles(int localClientNum)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    CL_SetViewAngles(localClientNum, zero);
}
