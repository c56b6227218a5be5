// The local player's state blended between the snapshot pair, where it is not predicted, and the
// view-related fields that are blended even while it is.
#include "cgame/cg_predict.h"

#include "bgame/bg_local.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_pmove.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
float Lerp(float from, float to, float f)
{
    return from + f * (to - from);
}

// Both callers test the older snapshot. Either bit of 0x300 is enough. When this is false, the
// clamps already in the output state stay as they are.
bool ClampsBlended(const playerState_s& ps)
{
    return ps.pm_type == 1 || (ps.eFlags & 0x300) != 0;
}

// The bases are angles and go through LerpAngle to turn the short way across 0/360; the ranges are
// plain widths, so a linear blend is right for them.
void BlendViewAngleClamps(playerState_s* out, const playerState_s& from, const playerState_s& to, float f)
{
    for (int i = 0; i < 2; ++i)
    {
        out->viewAngleClampBase[i] = LerpAngle(from.viewAngleClampBase[i], to.viewAngleClampBase[i], f);
        out->viewAngleClampRange[i] = Lerp(from.viewAngleClampRange[i], to.viewAngleClampRange[i], f);
    }
}

// Gunner pitch limits by yaw relative to the vehicle: (limit, key yaw), keys from 0 to 360.
struct GunnerPitchKey
{
    float limit;
    float yaw;
};
constexpr GunnerPitchKey t34GunnerPitch[] = {{25, 0},   {50, 90},  {50, 130}, {40, 180},
                                             {32, 225}, {35, 242}, {25, 295}, {25, 360}};
constexpr GunnerPitchKey panzerGunnerPitch[] = {{25, 0},   {24, 27},  {34, 65},  {41, 90}, {45, 150},
                                                {40, 220}, {34, 270}, {23, 330}, {25, 360}};
struct GunnerPitchTable
{
    const char* type;
    const GunnerPitchKey* keys;
    int count;
};
constexpr GunnerPitchTable gunnerPitchTables[] = {
    {"t34", t34GunnerPitch, static_cast<int>(std::size(t34GunnerPitch))},
    {"panzer", panzerGunnerPitch, static_cast<int>(std::size(panzerGunnerPitch))},
};

constexpr float SHORT_TO_DEGREES = 360.0f / 65536.0f;

// Expects relativeYaw within 0 to 360 and at least two keys. Half a cosine wave eases between
// keys, so the limit flattens out at each key instead of bending sharply. For t34 at yaw 30, t is
// 1/3 and s is 0.25, giving 31.25 where a straight line would give 33.3.
float GunnerPitchLimit(const GunnerPitchTable& table, float relativeYaw)
{
    int k = 1;
    // Stopping at the last index keeps keys[k] valid even for a yaw of exactly 360.
    while (k < table.count - 1 && table.keys[k].yaw <= relativeYaw)
        ++k;
    const GunnerPitchKey& lo = table.keys[k - 1];
    const GunnerPitchKey& hi = table.keys[k];
    const float t = (relativeYaw - lo.yaw) / (hi.yaw - lo.yaw);
    const float s = (1.0f - cosf(static_cast<float>(M_PI) * t)) * 0.5f;
    return lo.limit + s * (hi.limit - lo.limit);
}
} // namespace

// Starts from a copy of the newer state, so every field not blended below takes its newer value at
// once. Both snapshots must be present.
void CG_InterpolatePlayerState(int localClientNum, int grabAngles)
{
    cg_s* cgameGlob = &cgArray[0];
    const playerState_s& prev = cgameGlob->snap->ps;
    const playerState_s& next = cgameGlob->nextSnap->ps;
    playerState_s* out = &cgameGlob->predictedPlayerState;
    const float f = cgameGlob->frameInterpolation;

    *out = next;
    // Here the view comes from the current user command instead of the snapshots. It runs after
    // the copy, which would overwrite it, and before the early return, so the view still responds
    // when the pair spans no time.
    if (grabAngles)
    {
        usercmd_s cmd{};
        CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd);
        PM_UpdateViewAngles(out, 0.0f, &cmd, PMOVE_HANDLER_CLIENT);
    }
    if (cgameGlob->nextSnap->serverTime <= cgameGlob->snap->serverTime)
        return;

    // The bob cycle is an 8-bit counter that wraps.
    int bob = next.bobCycle;
    // From 250 to 4 the target becomes 260, so halfway gives 255; without the 256 the cycle would
    // run backwards.
    if (bob < prev.bobCycle)
        bob += 256;
    out->bobCycle = prev.bobCycle + static_cast<int>(static_cast<float>(bob - prev.bobCycle) * f);

    out->aimSpreadScale = Lerp(prev.aimSpreadScale, next.aimSpreadScale, f);
    for (int i = 0; i < 3; ++i)
    {
        out->origin[i] = Lerp(prev.origin[i], next.origin[i], f);
        out->velocity[i] = Lerp(prev.velocity[i], next.velocity[i], f);
    }
    // Skipped with grabAngles, as blending would replace the angles just computed from the
    // command.
    if (!grabAngles)
    {
        for (int i = 0; i < 3; ++i)
        {
            out->viewangles[i] = LerpAngle(prev.viewangles[i], next.viewangles[i], f);
            out->delta_angles[i] = LerpAngle(prev.delta_angles[i], next.delta_angles[i], f);
            out->linkAngles[i] =
                prev.pm_type == 1 ? LerpAngle(prev.linkAngles[i], next.linkAngles[i], f) : next.linkAngles[i];
        }
    }
    if (ClampsBlended(prev))
        BlendViewAngleClamps(out, prev, next, f);
    // A zero viewHeightLerpTime in the newer state means no height change is under way, so its
    // height is taken directly.
    out->viewHeightCurrent = next.viewHeightLerpTime != 0
                                 ? Lerp(prev.viewHeightCurrent, next.viewHeightCurrent, f)
                                 : next.viewHeightCurrent;
    out->leanf = Lerp(prev.leanf, next.leanf, f);
    out->fWeaponPosFrac = Lerp(prev.fWeaponPosFrac, next.fWeaponPosFrac, f);
    // Without a hint, the string and entity copied from the newer state are reset to their "none"
    // values.
    if (next.cursorHint == 0)
    {
        out->cursorHintString = -1;
        out->cursorHintEntIndex = CG_ENTNUM_NONE;
    }
}

// Adjusts only the view clamps of out. A null cmd is allowed and ends the work after the blend.
void CG_InterpolatePlayerStateViewAngles(int localClientNum, playerState_s* out, usercmd_s* cmd)
{
    cg_s* cgameGlob = &cgArray[0];
    const playerState_s& prev = cgameGlob->snap->ps;
    const playerState_s& next = cgameGlob->nextSnap->ps;
    if (ClampsBlended(prev))
        BlendViewAngleClamps(out, prev, next, cgameGlob->frameInterpolation);

    // The seat must be 1 to 4 in both snapshots, so the gunner limit is not applied across getting
    // in or out.
    if (!cmd || prev.vehiclePos < 1 || prev.vehiclePos > 4 || next.vehiclePos < 1 || next.vehiclePos > 4)
        return;
    const int vehicleNum = out->viewlocked_entNum;
    const cpose_t* pose = nullptr;
    // Numbers from CG_MAX_ENTITIES up index the fake entity array, less that offset; a number
    // outside both ranges leaves pose null.
    if (vehicleNum >= 0 && vehicleNum < CG_MAX_ENTITIES)
        pose = &cg_entitiesArray[localClientNum][vehicleNum].pose;
    else if (vehicleNum >= CG_MAX_ENTITIES && vehicleNum < CG_MAX_ENTITY_NUMBERS)
        pose = &cg_fakeEntitiesArray[localClientNum][vehicleNum - CG_MAX_ENTITIES].cent.pose;
    if (!pose)
        return;
    const unsigned short typeString = CG_GetVehicleTypeString(localClientNum, vehicleNum);
    if (!typeString)
        return;
    const char* type = SL_ConvertToString(typeString, SCRIPTINSTANCE_SERVER);
    const GunnerPitchTable* table = nullptr;
    for (const GunnerPitchTable& candidate : gunnerPitchTables)
    {
        if (type && !I_stricmp(type, candidate.type))
        {
            table = &candidate;
            break;
        }
    }
    if (!table)
        return;
    const float vehicleYaw = pose->angles[1] + static_cast<float>(pose->vehicle.yaw) * SHORT_TO_DEGREES;
    // The cast keeps the low 16 bits, so a negative angle lands in one positive turn: -16384
    // becomes 49152, or 270 degrees.
    const float commandYaw = static_cast<float>(static_cast<uint16_t>(cmd->angles[1])) * SHORT_TO_DEGREES;
    // Adding delta_angles turns the command yaw into the view yaw. Normalising matters because the
    // table covers one turn only.
    const float relativeYaw = AngleNormalize360(commandYaw + out->delta_angles[1] - vehicleYaw);
    const float limit = GunnerPitchLimit(*table, relativeYaw);
    // Read before it is overwritten, as both results need the old value. With limit 50 and range
    // 30, base becomes 10 and range 40, which spans -30 to 50: one side keeps the old range and
    // the other gets the table's limit. The range must not be already adjusted, since a second
    // pass would turn 40 into 45.
    const float range = out->viewAngleClampRange[0];
    out->viewAngleClampBase[0] = (limit - range) * 0.5f;
    out->viewAngleClampRange[0] = (limit + range) * 0.5f;
}

// CG_InterpolatePlayerState copies the newer tilt unblended, so this has to run after it for the
// blend to last. A cl_paused value of 2, or a pair that spans no time, leaves the tilt untouched.
void CG_InterpolateGroundTilt(int localClientNum)
{
    if (cl_paused && cl_paused->current.integer == 2)
        return;
    cg_s* cgameGlob = &cgArray[0];
    if (cgameGlob->nextSnap->serverTime <= cgameGlob->snap->serverTime)
        return;
    for (int i = 0; i < 3; ++i)
    {
        cgameGlob->predictedPlayerState.groundTiltAngles[i] =
            LerpAngle(cgameGlob->snap->ps.groundTiltAngles[i], cgameGlob->nextSnap->ps.groundTiltAngles[i],
                      cgameGlob->frameInterpolation);
    }
}
