// The camera mode of each frame and the short tween that smooths a change of mode; the field of view the
// weapon and state ask for, turned into the renderer's tangents; and the first-person weapon animations
// that carry the camera through the view model's "tag_camera".
#include "cgame/cg_view.h"

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "client/cl_parse.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_script/scr_const.h"
#include "hud/hud_pmove.h"
#include "platform/wii_aim.h"

#include <cmath>

namespace
{
// Turns the predicted player state into the view origin, angles and field of view held in refdef.
// CG_UpdateCameraMode picks the mode, and certain changes of mode make CG_StartCameraTween record
// the last shown view as a starting point. CG_UpdateCameraTween then blends refdef in place from
// that point, so the frame's own view must already be written there. CG_CalcFov blends the field
// of view on the same clock. Both keep their blended results, so a tween begun during another
// starts from what was last shown.
constexpr float TWEEN_MIN_START_FOV = 4.0f;
constexpr float DEPLOY_AND_TURRET_FOV = 55.0f;
constexpr float DEG_TO_RAD_HALF = 0.01745329238f * 0.5f;
constexpr float CAM_PI = 3.14159265f;

// Accepts a null dvar, so each caller names the value that holds when there is none.
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// The cosine ease in and out of the tweens.
float SmoothFraction(float t)
{
    // Rises from 0 at t = 0 to 1 at t = 1 and is flat at both ends: 0.25 gives about 0.15, 0.5
    // gives 0.5. Beyond that range the cosine turns back, so t must stay within it.
    return 0.5f * (1.0f + cosf(CAM_PI * t - CAM_PI));
}

// The entity a tween follows: the view-locked one, else the one the player is attached to; null for none.
centity_s* FollowedEntity(int localClientNum, const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    int entnum = ps->viewlocked_entNum;
    if (entnum == CG_ENTNUM_NONE)
    {
        // The number indexes clientinfo below; one outside the array counts as following nothing.
        const int clientNum = ps->clientNum;
        if (clientNum < 0 || clientNum >= MAX_ANIM_CLIENTINFO)
            return nullptr;
        entnum = cgameGlob->bgs.clientinfo[clientNum].attachedEntNum;
        if (entnum == CG_ENTNUM_NONE)
            return nullptr;
    }
    return CG_EntityByNumber(localClientNum, entnum);
}

// The field of view between `fov` and the zoom `zoom` for a weapon `posFrac` of the way into its sight:
// the zoom happens during the last fraction of the motion.
float BlendZoom(float fov, float zoom, float posFrac, float zoomFrac)
{
    if (posFrac == 1.0f)
        return zoom;
    if (posFrac == 0.0f)
        return fov;
    // With fov 65, zoom 45 and zoomFrac 0.5, nothing changes until posFrac passes 0.5; at 0.75, q
    // is 0.25 / 0.5 = 0.5 and the result is 55.
    float q = posFrac - (1.0f - zoomFrac);
    if (q > 0.0f)
    {
        q = zoomFrac > 0.0f ? q / zoomFrac : 1.0f;
        fov -= q * (fov - zoom);
    }
    return fov;
}
} // namespace

// The first match wins: gunner seats 1 to 4 come before the view-locked seat 0, both before a
// turret, and pm_type 1 counts only when none of those hold. A transition runs only when the mode
// differs from the stored one, so a repeated call does not restart a tween.
CameraMode CG_UpdateCameraMode(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    CameraMode mode = CAM_NORMAL;
    if ((ps->eFlags & EF_VEHICLE_ACTIVE) && ps->vehiclePos >= 1 && ps->vehiclePos <= 4)
        mode = CAM_VEHICLE_GUNNER;
    else if ((ps->eFlags & EF_VEHICLE_ACTIVE) && ps->viewlocked_entNum != CG_ENTNUM_NONE &&
             ps->vehiclePos == 0)
        mode = CAM_VEHICLE;
    else if ((ps->eFlags & EF_TURRET_ACTIVE) && ps->viewlocked_entNum != CG_ENTNUM_NONE)
        mode = CAM_TURRET;
    else if (ps->pm_type == 1)
        mode = CAM_LINKED;
    if (mode != cgameGlob->cameraData.lastCamMode)
        CG_UpdateCameraTransition(localClientNum, cgameGlob->cameraData.lastCamMode, mode);
    cgameGlob->cameraData.lastCamMode = mode;
    return mode;
}

// Three changes tween: linked to gunner, anything to turret, and turret to normal. The others
// leave length at 0 and cut straight to the new view.
void CG_UpdateCameraTransition(int localClientNum, CameraMode oldMode, CameraMode newMode)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    float length = 0.0f;
    if (newMode == CAM_VEHICLE_GUNNER)
    {
        cgameGlob->vehicleInitView = 1;
        if (oldMode == CAM_LINKED)
        {
            cgameGlob->cameraData.lastVehicleSeatPos = ps->vehiclePos;
            length = CAMERA_TWEEN_DEFAULT_SECONDS;
        }
    }
    if (newMode == CAM_TURRET || (newMode == CAM_NORMAL && oldMode == CAM_TURRET))
        length = CAMERA_TWEEN_DEFAULT_SECONDS;
    if (length > 0.0f)
        CG_StartCameraTween(localClientNum, length);
    if (oldMode == CAM_VEHICLE_GUNNER)
    {
        // Roll is cleared before the angles are handed to the client, so the seat's tilt is not
        // carried over. The deltas are taken off: a view yaw of 90 with a delta of 30 passes on
        // 60.
        ps->viewangles[2] = 0.0f;
        float angles[3];
        for (int i = 0; i < 3; ++i)
            angles[i] = ps->viewangles[i] - ps->delta_angles[i];
        CL_SetViewAngles(localClientNum, angles);
    }
}

void CG_StartCameraTween(int localClientNum, float duration)
{
    COM_TRACE_CALL_ARGS("%d %g", localClientNum, static_cast<double>(duration));
    cg_s* cgameGlob = &cgArray[localClientNum];
    Camera* camera = &cgameGlob->cameraData;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    camera->tweenDuration = duration;
    camera->tweenStartTime = cgameGlob->time;
    // A previous field of view below 4, zero included, starts the blend at 4.
    camera->tweenStartFOV = std::fmax(cgameGlob->refdef.fov_x, TWEEN_MIN_START_FOV);
    // Zero stands for no recorded entity position; CG_UpdateCameraTween tests the x component
    // before it shifts the start point.
    for (int i = 0; i < 3; ++i)
        camera->lastViewLockedEntOrg[i] = 0.0f;
    if (ps->viewlocked_entNum != CG_ENTNUM_NONE)
    {
        if (const centity_s* cent = CG_EntityByNumber(localClientNum, ps->viewlocked_entNum))
        {
            // A vehicle's recorded position is set back by one frame of its velocity, so the first
            // update already shifts the start point by that frame's travel. At 300 units a second
            // and a 50 ms frame that is 15 units.
            const float back = cent->nextState.eType == ET_VEHICLE
                                   ? static_cast<float>(cgameGlob->frametime) * 0.001f
                                   : 0.0f;
            for (int i = 0; i < 3; ++i)
                camera->lastViewLockedEntOrg[i] =
                    cent->pose.origin[i] - back * cent->currentState.pos.trDelta[i];
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        camera->tweenStartOrg[i] = camera->lastViewOrg[i];
        camera->tweenStartAngles[i] = camera->lastViewAngles[i];
    }
}

// cur may be the same array as target, as in CG_UpdateCameraTween, because each component is read
// before it is written.
void InterpolatePositionSmooth(float* cur, const float* initial, const float* target, float t)
{
    const float s = SmoothFraction(t);
    for (int i = 0; i < 3; ++i)
        cur[i] = initial[i] + s * (target[i] - initial[i]);
}

void InterpolateAnglesSmooth(float* cur, const float* start, const float* target, float t)
{
    float a[3] = {start[0], start[1], start[2]};
    float b[3] = {target[0], target[1], target[2]};
    // Pitch is folded into -90..90 by half turns, on both ends of the blend: 350 becomes 170, then
    // -10.
    for (float* pitch : {&a[0], &b[0]})
        while (std::fabs(*pitch) > 90.0f)
            *pitch -= *pitch > 0.0f ? 180.0f : -180.0f;
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Yaw takes the short way round: from 350 to 10 the difference of -340 becomes 20, so the
    // result runs up to 370 and is not wrapped back. Roll is blended as it stands.
    while (std::fabs(d[1]) > 180.0f)
        d[1] -= d[1] > 0.0f ? 360.0f : -360.0f;
    const float s = SmoothFraction(t);
    for (int i = 0; i < 3; ++i)
        cur[i] = a[i] + s * d[i];
}

void CG_UpdateCameraTween(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    Camera* camera = &cgameGlob->cameraData;
    const centity_s* followed = FollowedEntity(localClientNum, cgameGlob);
    const float t = 0.001f * static_cast<float>(cgameGlob->time - camera->tweenStartTime);
    // Once the duration has passed, refdef is left as the frame computed it; a duration of 0
    // therefore never blends or divides.
    if (t < camera->tweenDuration)
    {
        if (followed && camera->lastViewLockedEntOrg[0] != 0.0f)
        {
            // The start point rides along with the moving vehicle or turret.
            for (int i = 0; i < 3; ++i)
                camera->tweenStartOrg[i] += followed->pose.origin[i] - camera->lastViewLockedEntOrg[i];
        }
        const float f = t / camera->tweenDuration;
        InterpolatePositionSmooth(cgameGlob->refdef.vieworg, camera->tweenStartOrg, cgameGlob->refdef.vieworg,
                                  f);
        InterpolateAnglesSmooth(cgameGlob->refdefViewAngles, camera->tweenStartAngles,
                                cgameGlob->refdefViewAngles, f);
    }
    // Recorded on every call, tween or not. The entity's position must be this frame's, so that
    // the next shift covers one frame of movement and not the whole distance since the start.
    for (int i = 0; i < 3; ++i)
    {
        camera->lastViewOrg[i] = cgameGlob->refdef.vieworg[i];
        camera->lastViewAngles[i] = cgameGlob->refdefViewAngles[i];
        camera->lastViewLockedEntOrg[i] = followed ? followed->pose.origin[i] : 0.0f;
    }
}

float CG_UpdateCameraTweenFOV(int localClientNum, float fov)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    Camera* camera = &cgameGlob->cameraData;
    // A start time ahead of the clock would give a negative fraction. With the start at 0, the
    // tween is over unless the clock itself is still below the duration.
    if (camera->tweenStartTime > cgameGlob->time)
        camera->tweenStartTime = 0;
    const float t = 0.001f * static_cast<float>(cgameGlob->time - camera->tweenStartTime);
    // This blend is linear, unlike the eased position and angles: from 65 to 55, halfway gives 60.
    // The target may change from frame to frame.
    if (t < camera->tweenDuration)
        return camera->tweenStartFOV + (t / camera->tweenDuration) * (fov - camera->tweenStartFOV);
    return fov;
}

void CG_ApplyViewAnimation(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_type == 2 || ps->pm_type == 3 || (ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) ||
        cgameGlob->renderingThirdPerson)
        return;
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    // Weapon 0 has no view model to follow, and the upper bound protects the array lookup.
    if (weapon < 1 || weapon >= CG_MAX_WEAPON_INFOS)
        return;
    DObj_s* obj = cg_weaponsArray[localClientNum][weapon].viewModelDObj;
    if (!obj)
        return;
    refdef_s* refdef = &cgameGlob->refdef;
    // The view is saved before the tag overwrites it, so viewModelAxis keeps the placement without
    // the camera animation.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            cgameGlob->viewModelAxis[i][j] = refdef->viewaxis[i][j];
        cgameGlob->viewModelAxis[3][i] = refdef->vieworg[i];
    }
    CG_UpdateViewModelPose(obj, localClientNum);
    // The angles are rebuilt from the new axes only when the tag is found, which keeps
    // refdefViewAngles in step with viewaxis.
    if (CG_DObjGetWorldTagMatrix(&cgameGlob->viewModelPose, obj, scr_const.tag_camera, refdef->viewaxis,
                                 refdef->vieworg))
        AxisToAngles(refdef->viewaxis, cgameGlob->refdefViewAngles);
}

// Later cases override earlier ones: aiming down the sight, then deploying, then a turret, which
// discards whatever the held weapon asked for. Scale and minimum apply to the outcome of all of
// them.
float CG_GetViewFov(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const unsigned int weapon = static_cast<unsigned int>(CG_GetPlayerWeapon(ps, localClientNum));
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    const float baseFov = DvarFloat(cg_fov, 65.0f);
    float fov = baseFov;
    if (def && BG_IsAimDownSightWeapon(weapon))
    {
        float zoom = def->fAdsZoomFov;
        if (ps->fWeaponPosFrac > 0.0f && ps->fPrecisionFrac > 0.0f)
        {
            zoom -= DvarFloat(wii_ads_zoom_offset, 0.0f);
            // The offset grows with fPrecisionFrac: a zoom of 50 at half precision, with offsets 0
            // and 12, becomes 44.
            zoom -= DvarFloat(wii_precision_zoom_offset, 12.0f) * ps->fPrecisionFrac;
            if (zoom < 0.0f)
                zoom = 1.0f;
        }
        const float zoomFrac =
            cgameGlob->playerEntity.bPositionToADS ? def->fAdsZoomInFrac : def->fAdsZoomOutFrac;
        // The smaller of the two is used, so a sight never widens the view.
        fov = BlendZoom(fov, std::fmin(zoom, fov), ps->fWeaponPosFrac, zoomFrac);
    }
    if (def && !(ps->otherFlags & 0x2) && ps->weaponstate == WEAPON_DEPLOYING && def != BG_GetWeaponDef(0))
    {
        // A definition without a deploy time is taken as already deployed.
        const float progress = def->deployTime > 0
                                   ? static_cast<float>(ps->weaponTime) / static_cast<float>(def->deployTime)
                                   : 0.0f;
        // Follows the time left: from a base of 65, a full weaponTime gives 65, half gives 60 and
        // none gives 55.
        fov = baseFov + (DEPLOY_AND_TURRET_FOV - baseFov) * (1.0f - progress);
    }
    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        fov = DEPLOY_AND_TURRET_FOV;
        const unsigned int turretWeapon = static_cast<unsigned int>(CG_PlayerTurretWeaponIdx(localClientNum));
        if (const WeaponDef* turretDef = BG_GetWeaponDef(turretWeapon))
        {
            if (turretDef->overlayInterface == WEAPOVERLAYINTERFACE_TURRETSCOPE)
                fov = DvarFloat(turretScopeZoom, 20.0f);
            else if (BG_IsAimDownSightWeapon(turretWeapon))
            {
                const float zoomFrac = cgameGlob->playerEntity.bPositionToADS ? turretDef->fAdsZoomInFrac
                                                                              : turretDef->fAdsZoomOutFrac;
                fov = BlendZoom(fov, std::fmin(turretDef->fAdsZoomFov, fov), ps->fWeaponPosFrac, zoomFrac);
            }
        }
    }
    fov *= DvarFloat(cg_fovScale, 1.0f);
    // The floor comes after the scale, so a small cg_fovScale cannot get below it: 20 scaled by
    // 0.4 is 8, raised to 10.
    return std::fmax(fov, DvarFloat(cg_fovMin, 10.0f));
}

// A fov of zero or less asks for the player's own field of view.
void CG_CalcFov(int localClientNum, float fov)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    if (fov <= 0.0f)
        fov = CG_GetViewFov(localClientNum);
    fov = CG_UpdateCameraTweenFOV(localClientNum, fov);
    const float t = tanf(fov * DEG_TO_RAD_HALF);
    const float aspect = cgsArray[localClientNum].viewAspect;
    refdef_s* refdef = &cgameGlob->refdef;
    // A view taller than wide keeps the angle across its width and extends the height.
    if (aspect > 0.0f && aspect < 1.0f)
    {
        refdef->tanHalfFovX = t;
        refdef->tanHalfFovY = t / aspect;
    }
    else
    {
        // The angle is the horizontal one of a 4:3 view, widened to the view's own shape.
        refdef->tanHalfFovY = 0.75f * t;
        // At 65 degrees t is about 0.637; a 16:9 view gets 0.478 vertically and 0.849
        // horizontally, while a 4:3 view gets t itself.
        refdef->tanHalfFovX = 0.75f * t * aspect;
    }
    // The blended value is stored, and the next CG_StartCameraTween starts from it.
    refdef->fov_x = fov;
    // Equals 1 at cg_fov and shrinks with zoom: 20 degrees against 65 gives about 0.28.
    cgameGlob->zoomSensitivity = t / tanf(DvarFloat(cg_fov, 65.0f) * DEG_TO_RAD_HALF);
}
