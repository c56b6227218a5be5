// Vehicle and gunner views: where the camera rides in a vehicle and how much of the vehicle's turning
// reaches the view, the gunner's barrel view with its trailing sway, the firing jitter, the chase camera,
// and the view record of the client save.
#include "cgame/cg_view_vehicle.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_media.h"
#include "cgame/cg_save_archive.h"
#include "cgame/cg_view.h"
#include "client/cl_parse.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_script/scr_const.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_tags.h"

#include <cmath>
#include <cstdint>

// Places the camera of a player whose view is locked to a vehicle, and feeds part of the vehicle's
// turning back into the player's angles. CG_CalcVehicleViewValues builds the driver's view and
// CG_OffsetVehicleView then shakes it, so it has to run second; CG_OffsetVehicleGunner does both
// steps for a gunner. Those two builders measure turning through TrackVehicleRotation, which keeps
// the last axis in cg_s, while the sway here carries over from frame to frame.
// CG_OffsetVehicleAnimCam needs only the vehicle's placement, and CG_ArchiveViewInfo saves the
// tracking state.
GunnerSway s_gunnerSway[CG_MAX_LOCAL_CLIENTS];

namespace
{
constexpr int VEHICLE_VIEW_CONTENTS = 0x811;
constexpr float THIRD_PERSON_MIN_PULLBACK = -300.0f; // units along the view's forward axis
constexpr float GUNNER_SWAY_SCALE = 4.0f;
constexpr int GUNNER_JITTER_MS = 100;
constexpr float CHASE_BACK = 400.0f;
constexpr float CHASE_UP = 200.0f;
constexpr int OTHERFLAG_FOLLOW = 0x2;        // the view follows another's: the player's angles are not his
constexpr int EF_VEHICLE_VIEW_YAW = 0x80000; // the vehicle's turn reaches the player's yaw
constexpr int VEHICLE_TYPE_TANK = 1;
constexpr int VEHICLE_TYPE_YAW_FOLLOWS = 5;
constexpr float SAVED_AXIS_LIMIT = 1.01f;

float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

int DvarInt(const dvar_s* dvar)
{
    return dvar ? dvar->current.integer : 0;
}

// The first two components (pitch, yaw) of a three-float weight.
void DvarWeights(const dvar_s* dvar, float fallback, float* w)
{
    w[0] = dvar ? dvar->current.vector[0] : fallback;
    w[1] = dvar ? dvar->current.vector[1] : fallback;
}

// The tag's world axis and origin; the entity's placement is the start the tag is placed from.
bool TagMatrix(const centity_s* cent, DObj_s* obj, unsigned int tag, float (*axis)[3], float* origin)
{
    // The placement has to be filled in before the call, as the tag lookup takes axis and origin
    // as input and output alike. On false the callers give up before they change the view.
    AnglesToAxis(cent->pose.angles, axis);
    for (int i = 0; i < 3; ++i)
        origin[i] = cent->pose.origin[i];
    return CG_DObjGetWorldTagMatrix(&cent->pose, obj, tag, axis, origin);
}

// The rotation since last frame (last frame's inverse times the current axis), and the current axis's
// inverse kept for the next frame.
void TrackVehicleRotation(cg_s* cgameGlob, const float (*axis)[3], float (*rotation)[3])
{
    // With no earlier frame to compare with, the current axis stands in for the last one. The
    // product below is then the identity, and the view does not jump by the vehicle's whole
    // heading.
    if (cgameGlob->vehicleInitView)
    {
        AxisTranspose(axis, cgameGlob->prevVehicleInvAxis);
        cgameGlob->vehicleInitView = 0;
    }
    // Rows are axes, so last axis times rotation gives the current axis: from yaw 10 to yaw 13 the
    // result is a yaw of 3. The stored inverse may be replaced only after this product.
    MatrixMultiply(cgameGlob->prevVehicleInvAxis, axis, rotation);
    AxisTranspose(axis, cgameGlob->prevVehicleInvAxis);
}

// The share `frac` of a rotation: a blend from the identity quaternion to the rotation's.
void ScaleRotation(const float (*rotation)[3], float frac, float (*out)[3])
{
    // A frac of 0 gives no turn and 1 the whole rotation; 0.5 of a 10 degree yaw gives about 5.
    // Blending quaternions keeps a turn about a tilted axis in one piece, which scaling three
    // angles would not.
    float quat[4];
    AxisToQuat(rotation, quat);
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scaled[4];
    QuatLerp(identity, quat, frac, scaled);
    QuatToAxis(scaled, out);
}

// The angles of the axis of `angles` turned by `rotation`.
void RotateAngles(const float* angles, const float (*rotation)[3], float* out)
{
    // The rotation stands on the right because the rows are world directions: the view is turned
    // about the world's axes, just as the vehicle was.
    float axis[3][3];
    AnglesToAxis(angles, axis);
    float turned[3][3];
    MatrixMultiply(axis, rotation, turned);
    AxisToAngles(turned, out);
}

centity_s* ViewLockedVehicle(int localClientNum, const playerState_s* ps)
{
    // The result can be null, so each caller tests it before use.
    return CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
}

void AddJitter(cg_s* cgameGlob, const WeaponDef* def)
{
    // Adds to angles already in place, so it must follow the code that sets them. Only the drawn
    // view shakes; the player's own angles are not touched. crandom lies between -1 and 1, so a
    // vertViewJitter of 0.5 moves the pitch by at most half a degree.
    cgameGlob->refdefViewAngles[0] += crandom() * def->vertViewJitter;
    cgameGlob->refdefViewAngles[1] += crandom() * def->horizViewJitter;
}

void ArchiveBool(MemoryFile* memFile, bool* value)
{
    // The same call writes or reads, depending on the file's mode. The value passes through a byte
    // so that a loaded 2 or more is refused before it can reach a bool.
    uint8_t b = *value ? 1 : 0;
    MemFile_ArchiveData(memFile, 1, &b);
    if (b > 1)
        Com_Error(ERR_DROP, PLAIN_TEXT "Bad view save data\n");
    *value = b != 0;
}
} // namespace

// Works in the order tags, rotation, camera position, angles. The early returns come before
// TrackVehicleRotation, so a frame without a model or tag leaves the stored axis alone, and the
// next good frame measures the turn since the last tracked one.
void CG_CalcVehicleViewValues(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    centity_s* cent = ViewLockedVehicle(localClientNum, ps);
    if (!cent)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    float bodyAxis[3][3];
    float bodyOrigin[3];
    float barrelAxis[3][3];
    float barrelOrigin[3];
    float playerAxis[3][3];
    float playerOrigin[3];
    if (!TagMatrix(cent, obj, scr_const.tag_body, bodyAxis, bodyOrigin) ||
        !TagMatrix(cent, obj, scr_const.tag_barrel, barrelAxis, barrelOrigin) ||
        !TagMatrix(cent, obj, scr_const.tag_player, playerAxis, playerOrigin))
        return;

    float rotation[3][3];
    TrackVehicleRotation(cgameGlob, bodyAxis, rotation);

    float camera[3];
    for (int i = 0; i < 3; ++i)
    {
        // The predicted player rides along at the tag. The eye is raised along the tag's own up
        // axis, not the world's, so it leans with the vehicle.
        ps->origin[i] = playerOrigin[i];
        camera[i] = playerOrigin[i] + ps->viewHeightCurrent * playerAxis[2][i];
    }

    const bool thirdPerson = cgameGlob->renderingThirdPerson != 0;
    const bool following = (ps->otherFlags & OTHERFLAG_FOLLOW) && thirdPerson;
    // While following in third person the angles are zeroed for the calculations below and put
    // back at the end, so this view neither uses nor changes the player's pitch and yaw.
    float savedAngles[3] = {ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]};
    if (following)
        ps->viewangles[0] = ps->viewangles[1] = ps->viewangles[2] = 0.0f;

    float offset[3] = {0.0f, 0.0f, 0.0f};
    const int weapon = cent->nextState.weapon;
    const WeaponDef* def = weapon ? BG_GetWeaponDef(static_cast<unsigned int>(weapon)) : nullptr;
    if (def && !following)
        BG_CalcVehicleTurretWeaponPosOffset(ps->fWeaponPosFrac, def, offset);
    // Keeps the third-person camera at least 300 units back: an offset of 0 becomes -300, while
    // -400 stays.
    if (thirdPerson && !(ps->otherFlags & OTHERFLAG_FOLLOW) && offset[0] > THIRD_PERSON_MIN_PULLBACK)
        offset[0] = THIRD_PERSON_MIN_PULLBACK;

    float viewAxis[3][3];
    AnglesToAxis(ps->viewangles, viewAxis);
    float* vieworg = cgameGlob->refdef.vieworg;
    for (int i = 0; i < 3; ++i)
    {
        // The forward part follows the view, so the camera swings round as the player looks about.
        // The side and up parts follow the vehicle's tag.
        camera[i] += offset[0] * viewAxis[0][i] + offset[1] * playerAxis[1][i] + offset[2] * playerAxis[2][i];
        vieworg[i] = camera[i];
    }
    if (offset[0] != 0.0f)
    {
        // The trace starts at the camera without its forward offset and ends at the wanted place.
        // vieworg is both the end point passed in and the result.
        float start[3];
        for (int i = 0; i < 3; ++i)
            start[i] = camera[i] - offset[0] * viewAxis[0][i];
        ThirdPersonViewTrace(cgameGlob, start, vieworg, VEHICLE_VIEW_CONTENTS, vieworg);
    }

    // Without the dvar the share is 0 and the view ignores the vehicle's turn. With a share of
    // 0.5, a vehicle yaw of 4 degrees takes a view yaw of 90 to about 92.
    float influence[3][3];
    ScaleRotation(rotation, DvarFloat(cg_viewVehicleInfluence, 0.0f), influence);
    float angles[3];
    RotateAngles(ps->viewangles, influence, angles);
    cgameGlob->refdefViewAngles[0] = angles[0];
    cgameGlob->refdefViewAngles[1] = angles[1];
    // The vehicle's roll reaches the view only while aiming down the sight.
    cgameGlob->refdefViewAngles[2] = LerpAngle(0.0f, angles[2], ps->fWeaponPosFrac);

    // The same turn is fed back into the player's own angles.
    ps->viewangles[0] = angles[0];
    // Pitch is fed back without a condition, yaw only for vehicle type 5 or with the flag. The
    // tank exception therefore matters only when a tank carries the flag.
    const bool yawFollows = ps->vehicleType == VEHICLE_TYPE_YAW_FOLLOWS || (ps->eFlags & EF_VEHICLE_VIEW_YAW);
    const bool tankSteersByView = ps->vehicleType == VEHICLE_TYPE_TANK && DvarInt(vehControlMode) != 0;
    if (yawFollows && !tankSteersByView)
        ps->viewangles[1] = angles[1];
    if (following)
    {
        for (int i = 0; i < 3; ++i)
            ps->viewangles[i] = savedAngles[i];
    }
    // Comes after the restore, so a saved roll is dropped too.
    ps->viewangles[2] = 0.0f;
}

// Relies on refdefViewAngles being set for this frame. The weapon is taken from the vehicle's
// entity, not from the player.
void CG_OffsetVehicleView(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (!(ps->eFlags & EF_FIRING))
        return;
    const centity_s* cent = ViewLockedVehicle(localClientNum, ps);
    if (!cent)
        return;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(cent->nextState.weapon));
    if (def)
        AddJitter(cgameGlob, def);
}

// Turns the change in view angles since the last call into a camera offset that trails the
// movement. swayViewAngles must hold the previous call's angles; swayOffset[0] is never written.
void CG_CalculateGunnerOffset_Sway(const playerState_s* ps, const WeaponDef* weapDef, float* swayViewAngles,
                                   float* swayOffset, float scale, int frametime)
{
    // Avoids a division by zero below. The old angles are kept, so movement in a zero-length frame
    // counts in the next one.
    if (frametime == 0)
        return;
    const float dt = 0.001f * static_cast<float>(frametime);
    const float maxAngle = weapDef->swayMaxAngle;
    const float lerp = weapDef->swayLerpSpeed;
    const float horizScale = weapDef->swayHorizScale * scale;
    const float vertScale = weapDef->swayVertScale * scale;
    float delta[3];
    AnglesSubtract(ps->viewangles, swayViewAngles, delta);
    // Turning speed per sixtieth of a second.
    const float perSixtieth = 1.0f / (60.0f * dt);
    // Makes the sway independent of frame rate: 3 degrees in 50 ms is scaled by 1 / (60 * 0.05),
    // giving 1 degree per sixtieth.
    for (int i = 0; i < 3; ++i)
        delta[i] *= perSixtieth;
    for (int i = 0; i < 2; ++i)
    {
        if (delta[i] > maxAngle)
            delta[i] = maxAngle;
        else if (delta[i] < -maxAngle)
            delta[i] = -maxAngle;
    }
    // Yaw speed drives the sideways offset and pitch speed the vertical one. With a swayHorizScale
    // of 0.5 and a scale of 4, a speed of 1 aims at an offset of 2 units.
    swayOffset[1] = DiffTrack(delta[1] * horizScale, swayOffset[1], lerp, dt);
    swayOffset[2] = DiffTrack(delta[0] * vertScale, swayOffset[2], lerp, dt);
    for (int i = 0; i < 3; ++i)
        swayViewAngles[i] = ps->viewangles[i];
}

void CG_OffsetVehicleGunner(int localClientNum, cg_s* cgameGlob)
{
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    centity_s* cent = ViewLockedVehicle(localClientNum, ps);
    if (!cent)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    // Gunner positions count from 1, so position 1 is seat 0 and position 0 is refused. The same
    // index picks the barrel tag, the weapon and the last shot time.
    const int seat = ps->vehiclePos - 1;
    if (seat < 0 || seat >= VEH_GUNNER_COUNT)
        return;
    const unsigned int barrels[VEH_GUNNER_COUNT] = {
        scr_const.tag_gunner_barrel1, scr_const.tag_gunner_barrel2, scr_const.tag_gunner_barrel3,
        scr_const.tag_gunner_barrel4};
    float barrelAxis[3][3];
    float barrelOrigin[3];
    if (!TagMatrix(cent, obj, barrels[seat], barrelAxis, barrelOrigin))
        return;

    // The mask leaves nothing negative: -1 becomes 65535, so the upper bound alone guards the
    // lookup.
    const int vehicleType = cent->nextState.un2.vehicleState.vehicleType & 0xFFFF;
    if (!cg_vehicleInfos || vehicleType >= CG_MAX_VEHICLE_INFOS)
        return;
    vehicle_info_t* info = CG_GetVehicleInfo(static_cast<short>(vehicleType));
    // A name that finds no weapon leaves the cache at 0, so the lookup is made again next frame.
    if (info->gunnerWeaponIndex[seat] == 0)
        info->gunnerWeaponIndex[seat] =
            static_cast<uint8_t>(CG_GetWeaponIndexForName(info->gunnerWeapon[seat]));
    const unsigned int weapon = info->gunnerWeaponIndex[seat];
    const WeaponDef* weapDef = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!weapDef)
        return;

    float offset[3];
    BG_CalcVehicleTurretWeaponPosOffset(ps->fWeaponPosFrac, weapDef, offset);
    float eye[3];
    for (int i = 0; i < 3; ++i)
        eye[i] = barrelOrigin[i] + offset[0] * barrelAxis[0][i] + offset[1] * barrelAxis[1][i] +
                 offset[2] * barrelAxis[2][i];

    GunnerSway* sway = &s_gunnerSway[localClientNum];
    // Has to come before TrackVehicleRotation, which clears the flag. Equal angles make the first
    // sway speed zero.
    if (cgameGlob->vehicleInitView)
    {
        for (int i = 0; i < 3; ++i)
            sway->swayViewAngles[i] = ps->viewangles[i];
    }
    CG_CalculateGunnerOffset_Sway(ps, weapDef, sway->swayViewAngles, sway->swayOffset, GUNNER_SWAY_SCALE,
                                  cgameGlob->frametime);
    // Positive pitch looks down, so the vertical sway is subtracted: with a positive scale,
    // turning down lowers the eye.
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdef.vieworg[i] =
            eye[i] + sway->swayOffset[1] * barrelAxis[1][i] - sway->swayOffset[2] * barrelAxis[2][i];
    float* viewAngles = cgameGlob->refdefViewAngles;
    AxisToAngles(barrelAxis, viewAngles);

    float vehicleAxis[3][3];
    AnglesToAxis(cent->pose.angles, vehicleAxis);
    float rotation[3][3];
    TrackVehicleRotation(cgameGlob, vehicleAxis, rotation);
    // In this mode the player's angles are corrected by the opposite of the vehicle's turn, and
    // the weights below are flipped to match. With a weight of 0.25 and a yaw of 4, the normal
    // mode adds 1 degree; this one adds 0.75 of -4, or -3, which leaves 1 once the vehicle's own 4
    // is counted.
    if (gVehicleRelativeGunnerAngles)
    {
        float inverse[3][3];
        AxisTranspose(rotation, inverse);
        AxisCopy(inverse, rotation);
    }
    float turned[3];
    RotateAngles(viewAngles, rotation, turned);

    float w[2];
    if ((ps->eFlags & EF_FIRING) || ps->fWeaponPosFrac == 1.0f)
        DvarWeights(cg_viewVehicleInfluenceGunnerFiring, 0.0f, w);
    else
        DvarWeights(cg_viewVehicleInfluenceGunner, 1.0f, w);
    if (gVehicleRelativeGunnerAngles)
    {
        w[0] = 1.0f - w[0];
        w[1] = 1.0f - w[1];
    }
    // Only the change caused by the vehicle is added to the player's angles. The drawn view stays
    // on the barrel.
    for (int i = 0; i < 2; ++i)
        ps->viewangles[i] += LerpAngle(viewAngles[i], turned[i], w[i]) - viewAngles[i];
    // The player's angles are the input angles plus delta_angles, so the delta is taken off here.
    // Otherwise the next command would bring back the angles from before the correction.
    float inputAngles[3];
    for (int i = 0; i < 3; ++i)
        inputAngles[i] = ps->viewangles[i] - ps->delta_angles[i];
    CL_SetViewAngles(localClientNum, inputAngles);

    // At time 1000 a shot at 950 still shakes the view and one at 900 does not. The 64-bit sum
    // cannot overflow near the ends of the int range. The jitter comes last, so it stays out of
    // the input angles sent above.
    if (DvarInt(cl_paused) == 0 && cent->vehicleInfo &&
        static_cast<int64_t>(cent->vehicleInfo->lastGunnerFire[seat]) >
            static_cast<int64_t>(cgameGlob->time) - GUNNER_JITTER_MS)
        AddJitter(cgameGlob, weapDef);
}

// Offsets follow the vehicle's own axes, so the camera tilts with it. For a level vehicle, 400
// back and 200 up means looking down by about 27 degrees.
void CG_OffsetVehicleAnimCam(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const centity_s* cent = ViewLockedVehicle(localClientNum, &cgameGlob->predictedPlayerState);
    if (!cent)
        return;
    const float* origin = cent->pose.origin;
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    float* vieworg = cgameGlob->refdef.vieworg;
    float toVehicle[3];
    for (int i = 0; i < 3; ++i)
    {
        vieworg[i] = origin[i] - CHASE_BACK * axis[0][i] + CHASE_UP * axis[2][i];
        toVehicle[i] = origin[i] - vieworg[i];
    }
    vectoangles(toVehicle, cgameGlob->refdefViewAngles);
}

// One routine saves and loads. The order and width of the fields are the save format, so changing
// either breaks existing saves.
void CG_ArchiveViewInfo(cg_s* cgameGlob, MemoryFile* memFile)
{
    // Read into copies: a bad record leaves the view as it was.
    int initView = cgameGlob->vehicleInitView;
    float invAxis[3][3];
    AxisCopy(cgameGlob->prevVehicleInvAxis, invAxis);
    bool locked = cgameGlob->vehicleViewLocked;
    float lockedAngles[3] = {cgameGlob->vehicleViewLockedAngles[0], cgameGlob->vehicleViewLockedAngles[1],
                             cgameGlob->vehicleViewLockedAngles[2]};
    CG_ArchiveInt32(memFile, &initView);
    for (auto& row : invAxis)
        for (float& v : row)
            CG_ArchiveFloat32(memFile, &v);
    ArchiveBool(memFile, &locked);
    for (float& v : lockedAngles)
        CG_ArchiveFloat32(memFile, &v);
    // Only loaded values need checking. The negated comparison also refuses NaN, which a plain
    // test for greater than the limit would let through.
    if (!MemFile_IsWriting(memFile))
    {
        // The inverse axis is a rotation: every entry within [-1, 1] give or take rounding. Anything else
        // would turn the view by infinities.
        for (const auto& row : invAxis)
            for (float v : row)
                if (!(std::fabs(v) <= SAVED_AXIS_LIMIT))
                    Com_Error(ERR_DROP, PLAIN_TEXT "Bad view save data\n");
        for (float v : lockedAngles)
            if (!std::isfinite(v))
                Com_Error(ERR_DROP, PLAIN_TEXT "Bad view save data\n");
    }
    // Reached only once the checks have passed. When saving, this writes the same values back.
    cgameGlob->vehicleInitView = initView;
    AxisCopy(invAxis, cgameGlob->prevVehicleInvAxis);
    cgameGlob->vehicleViewLocked = locked;
    for (int i = 0; i < 3; ++i)
        cgameGlob->vehicleViewLockedAngles[i] = lockedAngles[i];
}
