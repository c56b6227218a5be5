// Mantling: finding a climbable ledge in front of the player, the climb itself driven by the root motion
// of the climb animations, the hold of the view while it runs, and the mount spots for weapons that the
// same ledge test finds.
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>

// Finds a ledge the player can climb, then carries the player up by the root motion of the climb
// animations. Mantle_Check looks for a marked surface ahead, tries up to three heights, and leaves
// hint bits, a mount spot or a started climb in the player state. While the climb runs,
// Mantle_Move advances its timer slice by slice and turns the change in animation offset into
// origin and velocity. The dvars must be registered first; without the animations a ledge still
// raises its hint but no climb starts. Mantle_CapView and Mantle_IsWeaponInactive read the same
// MantleState.
const dvar_s* mantle_enable;
// Counted from 15 units ahead of the origin: the default of 20 lets the front of the probe reach
// 35 units.
const dvar_s* mantle_check_range;
// The upper bound of 15 equals MANTLE_PROBE_BACK, so the probe's offset of 15 minus the radius
// cannot turn negative.
const dvar_s* mantle_check_radius;
const dvar_s* mantle_check_angle;
const dvar_s* mantle_view_yawcap;

namespace
{
// Takes the place of MANTLE_FLAG_ON when a surface carries both marks; it adds the over animation
// to the climb.
constexpr int MANTLE_FLAG_OVER = 0x1;
constexpr int MANTLE_FLAG_ON = 0x2;
// Set when the standing box does not fit on the ledge. Mantle_Move clears it as it raises the
// crouch event, so the event comes once per climb.
constexpr int MANTLE_FLAG_CROUCH = 0x4;
// Decided at the start from the room at the end position, but acted on when the climb finishes.
constexpr int MANTLE_FLAG_STAND = 0x8;
constexpr int MANTLE_FLAG_HINT = 0x10;
constexpr int MANTLE_FLAG_MOUNT_SURFACE = 0x20;
constexpr int MANTLE_FLAG_MOUNT_HINT = 0x40;
// Stays set after a climb until the next Mantle_Check clears it.
constexpr int MANTLE_FLAG_ENDED = 0x80;

constexpr int SURF_MANTLE_ON = 0x02000000;
constexpr int SURF_MANTLE_OVER = 0x04000000;
constexpr int SURF_MOUNT = 0x08000000;
constexpr int CONTENTS_MANTLE = 0x01000000;

constexpr float MANTLE_PROBE_HEIGHT = 70.0f;
constexpr float MANTLE_PROBE_BACK = 15.0f;
// Also the forward travel expected of the up animations; changing it without new animations makes
// the check in Mantle_CreateAnims fail.
constexpr float MANTLE_LEDGE_STEP = 16.0f;
// The downward ledge trace stops at this height above the feet, so lower steps are not climbed.
constexpr float MANTLE_LOWEST_LEDGE = 18.0f;
// This and MANTLE_OVER_DOWN are both the clearance tested past the ledge and the travel expected
// of the over animations.
constexpr float MANTLE_OVER_FORWARD = 31.0f;
constexpr float MANTLE_OVER_DOWN = 18.0f;
constexpr float MOUNT_MAX_HEIGHT = 50.0f;
constexpr float MOUNT_MAX_YAW = 30.0f;
constexpr float MOUNT_FLOOR_BACK = 36.0f;
constexpr float MOUNT_FLOOR_RANGE = 6.0f;
constexpr int MOUNT_HINT_ENTITY = 1023;
constexpr int MOUNT_BLOCKING_PM_FLAGS = 0x0002E00C;

constexpr float ledgeMins[3] = {-15.0f, -15.0f, 0.0f};
constexpr float ledgeMaxs[3] = {15.0f, 15.0f, 30.0f};
constexpr float crouchMins[3] = {-15.0f, -15.0f, 0.0f};
constexpr float crouchMaxs[3] = {15.0f, 15.0f, 50.0f};
constexpr float playerMins[3] = {-15.0f, -15.0f, 0.0f};
constexpr float playerMaxs[3] = {15.0f, 15.0f, 70.0f};

// Working record of one Mantle_Check; what must outlast the check is copied to the player state or
// to pm.
struct MantleResults
{
    // Horizontal unit vector into the wall, opposite to the surface normal.
    float dir[3];
    float startPos[3];
    float ledgePos[3];
    // Equal to ledgePos unless the far side has room for an over-climb.
    float endPos[3];
    int flags;
};

struct MantleAnimTransition
{
    int upAnimIndex;
    int overAnimIndex;
    // Ledge height above the feet that the up animation was made for, also checked as its vertical
    // travel.
    float height;
};

constexpr int MANTLE_TRANS_COUNT = 7;
constexpr int MANTLE_ANIM_COUNT = 11;
constexpr int MANTLE_OVER_LOW = 10;

// Rows fall in steps of 6 units, and several share one over animation. MantleState keeps the row's
// index, so reordering rows changes what a stored climb means.
constexpr MantleAnimTransition s_mantleTrans[MANTLE_TRANS_COUNT] = {
    {1, 8, 57.0f}, {2, 8, 51.0f}, {3, 9, 45.0f}, {4, 9, 39.0f}, {5, 9, 33.0f}, {6, 10, 27.0f}, {7, 10, 21.0f},
};

// The position of a name is its index in the animation tree and its offset from
// ANIM_MT_MANTLE_ROOT, so this order must match both the rows above and the move types.
const char* const s_mantleAnimNames[MANTLE_ANIM_COUNT] = {
    "player_mantle_root",      "player_mantle_up_57",    "player_mantle_up_51",    "player_mantle_up_45",
    "player_mantle_up_39",     "player_mantle_up_33",    "player_mantle_up_27",    "player_mantle_up_21",
    "player_mantle_over_high", "player_mantle_over_mid", "player_mantle_over_low",
};

// Null means that climbs cannot be played; the tree's memory comes from the caller of
// Mantle_CreateAnims.
XAnim_s* s_mantleAnims;

// The running climb's row, or none when the state names no row or there is nothing to play.
const MantleAnimTransition* Mantle_GetTransition(const MantleState* mstate)
{
    if (!s_mantleAnims || mstate->transIndex < 0 || mstate->transIndex >= MANTLE_TRANS_COUNT)
        return nullptr;
    return &s_mantleTrans[mstate->transIndex];
}

// Indexes the table unchecked: Mantle_Start has just set the row, and Mantle_Move tests it with
// Mantle_GetTransition first.
int Mantle_GetUpLength(const MantleState* mstate)
{
    return XAnimGetLengthMsec(s_mantleAnims, s_mantleTrans[mstate->transIndex].upAnimIndex);
}

int Mantle_GetOverLength(const MantleState* mstate)
{
    if (!(mstate->flags & MANTLE_FLAG_OVER))
        return 0;
    return XAnimGetLengthMsec(s_mantleAnims, s_mantleTrans[mstate->transIndex].overAnimIndex);
}

// At exactly the up length the up animation is still the current one, the same boundary that
// Mantle_GetAnimDelta uses.
int Mantle_GetAnim(const MantleState* mstate)
{
    const MantleAnimTransition& trans = s_mantleTrans[mstate->transIndex];
    return mstate->timer <= Mantle_GetUpLength(mstate) ? trans.upAnimIndex : trans.overAnimIndex;
}

// An animation of no length is over as soon as it starts.
float Mantle_Fraction(int time, int length)
{
    if (length <= 0)
        return 1.0f;
    return std::clamp(static_cast<float>(time) / static_cast<float>(length), 0.0f, 1.0f);
}

// Gives the offset from the start of the climb to the given time, in world axes. Time is a
// parameter because Mantle_Move asks for two moments of the same climb.
void Mantle_GetAnimDelta(const MantleState* mstate, int time, float* delta)
{
    const MantleAnimTransition& trans = s_mantleTrans[mstate->transIndex];
    int upLength = Mantle_GetUpLength(mstate);
    float rot[2];
    if (time <= upLength)
    {
        XAnimGetAbsDelta(s_mantleAnims, trans.upAnimIndex, rot, delta, Mantle_Fraction(time, upLength));
    }
    else
    {
        float over[3];
        // Past the up part, its full travel is the base. With an up part of 600 ms and an over
        // part of 400, time 800 gives all of the first plus half of the second.
        XAnimGetAbsDelta(s_mantleAnims, trans.upAnimIndex, rot, delta, 1.0f);
        XAnimGetAbsDelta(s_mantleAnims, trans.overAnimIndex, rot, over,
                         Mantle_Fraction(time - upLength, Mantle_GetOverLength(mstate)));
        for (int i = 0; i < 3; ++i)
            delta[i] += over[i];
    }
    // The animations move along +X, so the offset is turned to the climb's yaw.
    VectorAngleMultiply(delta, mstate->yaw);
}

void Mantle_TraceEnd(const float* start, const float* end, const trace_t& trace, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + trace.fraction * (end[i] - start[i]);
}

// A stationary box test: true when the box fits at the point.
bool Mantle_BoxFits(pmove_t* pm, const float* point, const float* mins, const float* maxs)
{
    trace_t trace;
    PM_trace(pm, &trace, point, mins, maxs, point, pm->ps->clientNum, pm->tracemask);
    return !trace.startsolid;
}

// Sweeps a thin box forward for mantle contents and accepts the hit if it is marked and the player
// faces it closely enough. On success it fills dir and flags; the positions are left to the later
// steps.
bool Mantle_FindMantleSurface(pmove_t* pm, const pml_t* pml, MantleResults* results)
{
    playerState_s* ps = pm->ps;
    float forward[3] = {pml->forward[0], pml->forward[1], 0.0f};
    if (Vec2Normalize(forward) == 0.0f)
        return false;
    float r = mantle_check_radius->current.value;
    float mins[3] = {-r, -r, 0.0f};
    float maxs[3] = {r, r, MANTLE_PROBE_HEIGHT};
    float start[3], end[3];
    // With the default radius of 0.1 the sweep starts 14.9 units behind the origin, so a wall the
    // player already touches is still met from outside.
    BG_MA(ps->origin, -(MANTLE_PROBE_BACK - r), forward, start);
    BG_MA(ps->origin, mantle_check_range->current.value + MANTLE_PROBE_BACK - r, forward, end);
    trace_t trace;
    PM_trace(pm, &trace, start, mins, maxs, end, ps->clientNum, CONTENTS_MANTLE);
    if (trace.startsolid || trace.allsolid || trace.fraction == 1.0f)
        return false;
    if (!(trace.surfaceFlags & (SURF_MANTLE_ON | SURF_MANTLE_OVER | SURF_MOUNT)))
        return false;
    results->dir[0] = -trace.normal[0];
    results->dir[1] = -trace.normal[1];
    results->dir[2] = 0.0f;
    // A floor or ceiling has almost no horizontal normal and so gives no direction to climb in.
    if (Vec2Normalize(results->dir) < 0.0001f)
        return false;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. A
    // dot of 0.34 is about 70 degrees and fails the default limit of 60.
    float cosAngle = std::clamp(forward[0] * results->dir[0] + forward[1] * results->dir[1], -1.0f, 1.0f);
    if (std::acos(cosAngle) * (180.0f / 3.14159265f) > mantle_check_angle->current.value)
        return false;
    results->flags = 0;
    if (trace.surfaceFlags & SURF_MANTLE_OVER)
        results->flags |= MANTLE_FLAG_OVER;
    else if (trace.surfaceFlags & SURF_MANTLE_ON)
        results->flags |= MANTLE_FLAG_ON;
    if (trace.surfaceFlags & SURF_MOUNT)
        results->flags |= MANTLE_FLAG_MOUNT_SURFACE;
    return true;
}

// For an over-climb, sweeps the crouching box 31 units forward and then 18 down; both paths must
// be clear for the end to move past the ledge.
void Mantle_CalcEndPos(pmove_t* pm, MantleResults* results)
{
    BG_Copy(results->ledgePos, results->endPos);
    if (!(results->flags & MANTLE_FLAG_OVER))
        return;
    float over[3], down[3];
    BG_MA(results->ledgePos, MANTLE_OVER_FORWARD, results->dir, over);
    trace_t trace;
    PM_trace(pm, &trace, results->ledgePos, crouchMins, crouchMaxs, over, pm->ps->clientNum, pm->tracemask);
    if (!trace.startsolid && trace.fraction == 1.0f)
    {
        BG_Copy(over, down);
        down[2] -= MANTLE_OVER_DOWN;
        PM_trace(pm, &trace, over, crouchMins, crouchMaxs, down, pm->ps->clientNum, pm->tracemask);
        if (!trace.startsolid && trace.fraction == 1.0f)
        {
            BG_Copy(down, results->endPos);
            return;
        }
    }
    // No room beyond: the end stays on the ledge, and with OVER gone Mantle_GetOverLength returns
    // 0, so just the up part plays.
    results->flags &= ~(MANTLE_FLAG_OVER | MANTLE_FLAG_ON);
}

// Sets yaw, row and flags before asking for lengths and offsets, since those are computed from the
// state.
void Mantle_Start(pmove_t* pm, playerState_s* ps, const MantleResults* results)
{
    MantleState& mstate = ps->mantleState;
    mstate.yaw = vectoyaw(results->dir);
    mstate.timer = 0;
    mstate.transIndex = Mantle_FindTransition(results->startPos[2], results->ledgePos[2]);
    // Replaces the state's flags whole, which is why the hint bits are kept in results as well.
    mstate.flags = results->flags;
    int duration = Mantle_GetUpLength(&mstate) + Mantle_GetOverLength(&mstate);
    float delta[3];
    Mantle_GetAnimDelta(&mstate, duration, delta);
    // Places the player so that the full root motion ends exactly on endPos. For a ledge 47 units
    // up the 45 row is used, so the climb starts 2 units above the old height.
    for (int i = 0; i < 3; ++i)
        ps->origin[i] = results->endPos[i] - delta[i];
    ps->pm_flags |= PMF_MANTLE;
    pm->mantleStarted = true;
    BG_Copy(results->endPos, pm->mantleEndPos);
    pm->mantleDuration = duration;
}

// Offers a mount spot on the ledge if the weapon can be mounted, the ledge is low and roughly
// ahead, and there is floor to stand on behind it. It leaves the climb itself undecided.
void Mount_CheckLedge(pmove_t* pm, MantleResults* results)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = ps->weapon ? BG_GetWeaponDef(ps->weapon) : nullptr;
    if (!def || !def->mountableWeapon || !(results->flags & MANTLE_FLAG_MOUNT_SURFACE))
        return;
    if (results->ledgePos[2] - ps->origin[2] >= MOUNT_MAX_HEIGHT || !Mount_CanPlayerDeployTurret(ps))
        return;
    float toLedge[3] = {results->ledgePos[0] - ps->origin[0], results->ledgePos[1] - ps->origin[1], 0.0f};
    if (std::fabs(AngleDelta(vectoyaw(toLedge), ps->viewangles[1])) > MOUNT_MAX_YAW)
        return;
    float mountDir = vectoyaw(results->dir);
    float back[3], right[3];
    YawVectors(mountDir + 180.0f, back, right);
    float start[3], end[3];
    // Looks for floor 36 units out from the ledge, within 6 units above or below the player's
    // feet.
    BG_MA(results->ledgePos, MOUNT_FLOOR_BACK, back, start);
    start[2] = ps->origin[2] + MOUNT_FLOOR_RANGE;
    BG_Copy(start, end);
    end[2] = ps->origin[2] - MOUNT_FLOOR_RANGE;
    constexpr float floorMins[3] = {-2.0f, -2.0f, 0.0f};
    constexpr float floorMaxs[3] = {2.0f, 2.0f, 4.0f};
    trace_t trace;
    PM_trace(pm, &trace, start, floorMins, floorMaxs, end, ps->clientNum, pm->tracemask);
    if (trace.fraction == 1.0f)
        return;
    ps->mountAvailable = true;
    ps->cursorHintEntIndex = MOUNT_HINT_ENTITY;
    BG_Copy(results->ledgePos, ps->mountPos);
    ps->mountDir = mountDir;
    ps->mantleState.flags |= MANTLE_FLAG_MOUNT_HINT;
    results->flags |= MANTLE_FLAG_MOUNT_HINT;
}

// Tests one height: forward over the edge, down onto it, then room to crouch there. True ends the
// search in Mantle_Check, even when just the hint was raised.
bool Mantle_CheckLedge(pmove_t* pm, MantleResults* results, float height)
{
    playerState_s* ps = pm->ps;
    float start[3], end[3], down[3];
    BG_Copy(results->startPos, start);
    start[2] += height;
    BG_MA(start, MANTLE_LEDGE_STEP, results->dir, end);
    trace_t trace;
    PM_trace(pm, &trace, start, ledgeMins, ledgeMaxs, end, ps->clientNum, pm->tracemask);
    if (trace.startsolid || trace.fraction < 1.0f)
        return false;
    BG_Copy(end, down);
    // From height 60 the box can drop 42 units; a ledge 45 units up stops it after 15, a fraction
    // of about 0.357.
    down[2] = results->startPos[2] + MANTLE_LOWEST_LEDGE;
    PM_trace(pm, &trace, end, ledgeMins, ledgeMaxs, down, ps->clientNum, pm->tracemask);
    if (trace.startsolid || trace.fraction == 1.0f || !trace.walkable)
        return false;
    Mantle_TraceEnd(end, down, trace, results->ledgePos);
    if (!Mantle_BoxFits(pm, results->ledgePos, crouchMins, crouchMaxs))
        return false;
    // Comes before the climb marks are tested, so a surface marked just for mounting still offers
    // its spot although this function then returns false.
    Mount_CheckLedge(pm, results);
    if (!(results->flags & (MANTLE_FLAG_OVER | MANTLE_FLAG_ON)))
        return false;
    ps->mantleState.flags |= MANTLE_FLAG_HINT;
    results->flags |= MANTLE_FLAG_HINT;
    Mantle_CalcEndPos(pm, results);
    const usercmd_s& cmd = pm->cmd;
    bool climb = (cmd.buttons & BUTTON_JUMP) || ((cmd.buttons & BUTTON_CAMERA_LOCK) && cmd.forwardmove > 64);
    // Without the climb animations there is nothing to carry the player: only the hint is raised.
    if (!climb || !s_mantleAnims)
        return true;
    if (!Mantle_BoxFits(pm, results->ledgePos, playerMins, playerMaxs))
        results->flags |= MANTLE_FLAG_CROUCH;
    if (Mantle_BoxFits(pm, results->endPos, playerMins, playerMaxs))
        results->flags |= MANTLE_FLAG_STAND;
    Mantle_Start(pm, ps, results);
    return true;
}

void Mantle_EndClimb(pmove_t* pm, playerState_s* ps)
{
    ps->pm_flags &= ~PMF_MANTLE;
    pm->mantleStarted = false;
    ps->mantleState.flags |= MANTLE_FLAG_ENDED;
}
} // namespace

void Mantle_RegisterDvars()
{
    mantle_enable = Dvar_RegisterBool("mantle_enable", true, 0x2080, "Enable player mantling");
    mantle_check_range =
        Dvar_RegisterFloat("mantle_check_range", 20.0f, 0.0f, 128.0f, 0x2080,
                           "The minimum distance from a player to a mantle surface to allow a mantle");
    mantle_check_radius = Dvar_RegisterFloat("mantle_check_radius", 0.1f, 0.0f, 15.0f, 0x2080,
                                             "The player radius to test against while mantling");
    mantle_check_angle =
        Dvar_RegisterFloat("mantle_check_angle", 60.0f, 0.0f, 180.0f, 0x2080,
                           "The minimum angle from the player to a mantle surface to allow a mantle");
    mantle_view_yawcap = Dvar_RegisterFloat("mantle_view_yawcap", 60.0f, 0.0f, 180.0f, 0x2080,
                                            "The angle at which to restrict a sideways turn while mantling");
}

// Later calls do nothing until Mantle_ShutdownAnims has forgotten the tree.
void Mantle_CreateAnims(void* (*alloc)(int size))
{
    if (s_mantleAnims)
        return;
    XAnim_s* anims = XAnimCreateAnims("PLAYER_MANTLE", MANTLE_ANIM_COUNT, alloc);
    // The root at index 0 blends the ten climb animations, which follow it from index 1.
    XAnimBlend(anims, 0, s_mantleAnimNames[0], 1, MANTLE_ANIM_COUNT - 1, 0);
    for (int i = 1; i < MANTLE_ANIM_COUNT; ++i)
        BG_CreateXAnim(anims, i, s_mantleAnimNames[i]);
    auto check = [anims](int index, const float* expected)
    {
        float rot[2], trans[3];
        XAnimGetAbsDelta(anims, index, rot, trans, 1.0f);
        static const char* const axes[3] = {"X", "Y", "Z"};
        for (int axis = 0; axis < 3; ++axis)
        {
            // The end offset may differ from the constants by up to 1 unit per axis; more would
            // leave the climb visibly off the traced ledge.
            if (std::fabs(trans[axis] - expected[axis]) > 1.0f)
                Com_Error(ERR_DROP, "Mantle anim [%s] has %s translation %f, should be %f\n",
                          s_mantleAnimNames[index], axes[axis], trans[axis], expected[axis]);
        }
    };
    for (const MantleAnimTransition& trans : s_mantleTrans)
    {
        const float up[3] = {MANTLE_LEDGE_STEP, 0.0f, trans.height};
        const float over[3] = {MANTLE_OVER_FORWARD, 0.0f, -MANTLE_OVER_DOWN};
        check(trans.upAnimIndex, up);
        check(trans.overAnimIndex, over);
    }
    // Set after the checks, since the rest of the code takes a non-null pointer as leave to play
    // climbs.
    s_mantleAnims = anims;
}

void Mantle_ShutdownAnims()
{
    s_mantleAnims = nullptr;
}

// Needs no animations. A tie keeps the earlier, higher row: height 48 is 3 away from both 51 and
// 45 and gives row 1.
int Mantle_FindTransition(float startZ, float ledgeZ)
{
    float height = ledgeZ - startZ;
    int best = 0;
    float bestDist = std::fabs(height - s_mantleTrans[0].height);
    for (int i = 1; i < MANTLE_TRANS_COUNT; ++i)
    {
        float dist = std::fabs(height - s_mantleTrans[i].height);
        if (dist < bestDist)
        {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

void Mantle_ClearHint(playerState_s* ps)
{
    ps->mantleState.flags &= ~(MANTLE_FLAG_HINT | MANTLE_FLAG_MOUNT_HINT);
}

void Mantle_Check(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    ps->mantleState.flags &= ~MANTLE_FLAG_ENDED;
    ps->mountAvailable = false;
    if (!mantle_enable->current.enabled)
        return;
    Mantle_ClearHint(ps);
    if (ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED || (ps->pm_flags & PMF_MANTLE) ||
        (ps->eFlags & (EF_CROUCHING | EF_PRONE)))
        return;
    MantleResults results{};
    if (!Mantle_FindMantleSurface(pm, pml, &results))
        return;
    BG_Copy(ps->origin, results.startPos);
    // High to low. Where a low ceiling blocks the 30-unit box at 60 to 90 above the feet, it may
    // still pass at 40 to 70 or 20 to 50.
    for (float height : {60.0f, 40.0f, 20.0f})
    {
        if (Mantle_CheckLedge(pm, &results, height))
            return;
    }
}

// Moves the origin by the difference between two animation offsets, without a trace; the room was
// tested before the climb began.
void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml)
{
    if (!mantle_enable->current.enabled)
        return;
    MantleState& mstate = ps->mantleState;
    // A state that names no climb (or a side without the climb animations) cannot be carried on.
    if (!Mantle_GetTransition(&mstate))
    {
        Mantle_EndClimb(pm, ps);
        return;
    }
    if (mstate.flags & MANTLE_FLAG_CROUCH)
    {
        mstate.flags &= ~MANTLE_FLAG_CROUCH;
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_CROUCH, 0, ps);
    }
    int total = Mantle_GetUpLength(&mstate) + Mantle_GetOverLength(&mstate);
    // Clamps a stored timer to the climb's length, so an odd value cannot ask for an offset
    // outside the animations.
    int t0 = std::min(std::max(mstate.timer, 0), total);
    mstate.timer = std::min(t0 + pml->msec, total);
    float from[3], to[3];
    Mantle_GetAnimDelta(&mstate, t0, from);
    Mantle_GetAnimDelta(&mstate, mstate.timer, to);
    BG_AnimScriptAnimation(ps, AISTATE_COMBAT,
                           static_cast<scriptAnimMoveTypes_t>(ANIM_MT_MANTLE_ROOT + Mantle_GetAnim(&mstate)),
                           1);
    // Uses the time really climbed: with 10 ms left in a 50 ms slice, the velocity is divided by
    // 0.01 s. A step of no time gives zero velocity instead of a division by zero.
    float seconds = static_cast<float>(mstate.timer - t0) * 0.001f;
    for (int i = 0; i < 3; ++i)
    {
        float d = to[i] - from[i];
        ps->origin[i] += d;
        ps->velocity[i] = seconds > 0.0f ? d / seconds : 0.0f;
    }
    if (mstate.timer < total)
        return;
    // The player drops down the far side of an over-climb.
    if (mstate.flags & MANTLE_FLAG_OVER)
        BG_AnimScriptEvent(ps, ANIM_ET_JUMP, 0, 1);
    if (mstate.flags & MANTLE_FLAG_STAND)
        BG_AddPredictableEventToPlayerstate(EV_STANCE_FORCE_STAND, 0, ps);
    Mantle_EndClimb(pm, ps);
}

// Holds the view within the cap on either side of the climb's yaw. With yaw 90, view 20 and cap
// 60, d is 70 and the remainder 10, so the view becomes 30.
void Mantle_CapView(playerState_s* ps)
{
    float c = mantle_view_yawcap->current.value;
    float d = AngleDelta(ps->mantleState.yaw, ps->viewangles[1]);
    if (d >= -c && d <= c)
        return;
    // A cap of 0 holds the view on the climb's yaw.
    float rem = c > 0.0f ? std::fmod(d, c) : d;
    // The offset is moved with the view, because view angles are rebuilt from command angles plus
    // delta_angles.
    ps->delta_angles[1] += rem;
    ps->viewangles[1] = AngleNormalize360(rem > 0.0f ? ps->mantleState.yaw - c : ps->mantleState.yaw + c);
}

bool Mantle_IsWeaponInactive(const playerState_s* ps)
{
    if (!mantle_enable->current.enabled || !(ps->pm_flags & PMF_MANTLE))
        return false;
    const MantleState* mstate = &ps->mantleState;
    if (mstate->transIndex < 0 || mstate->transIndex >= MANTLE_TRANS_COUNT)
        return false;
    // The two lowest rows, 27 and 21, use the low over animation and leave the weapon active; this
    // goes by the row, whether or not the climb goes over.
    return s_mantleTrans[mstate->transIndex].overAnimIndex != MANTLE_OVER_LOW;
}

// Refuses while the weapon is busy, a turret is in use, the clip is empty or a blocking movement
// flag is set.
bool Mount_CanPlayerDeployTurret(const playerState_s* ps)
{
    int ws = ps->weaponstate;
    // These are ranges over the weapon state enum, so a state inserted between two of the named
    // ones is covered too.
    if ((ws >= WEAPON_RAISING && ws <= WEAPON_DROPPING_QUICK) ||
        (ws >= WEAPON_RELOADING && ws <= WEAPON_RELOAD_END) ||
        (ws >= WEAPON_MELEE_INIT && ws <= WEAPON_OFFHAND_END) ||
        (ws >= WEAPON_SPRINT_RAISE && ws <= WEAPON_BREAKING_DOWN))
        return false;
    if (ps->eFlags & EF_TURRET_ACTIVE)
        return false;
    int clip = BG_ClipForWeapon(ps->weapon);
    if (clip < 0 || clip >= MAX_AMMO_INDEX || ps->ammoclip[clip] <= 0)
        return false;
    return !(ps->pm_flags & MOUNT_BLOCKING_PM_FLAGS);
}
