// The camera of each frame: the view values and the first-person offsets, the camera modes with their
// tweens and the field of view, and the viewports that lay the views out on the screen.
#pragma once

#include "cgame/cg_local.h"

// ---- view values and the first-person view -----------------------------------------------------------

void CG_CalcViewValues(int localClientNum);
void CG_CalcVrect(int localClientNum);
void CG_CalcCubemapViewValues(cg_s* cgameGlob);
void OffsetFirstPersonView(int localClientNum, cg_s* cgameGlob);
void CG_KickAngles(cg_s* cgameGlob);
void CG_CalculateView_IdleAngles(cg_s* cgameGlob, float* angles);
void CG_CalculateView_BobAngles(const cg_s* cgameGlob, float* angles);
// Bob offsets in world units; the view model bobs by the same factors.
float CG_GetVerticalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                              bool useWeaponSprintBob);
float CG_GetHorizontalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                                bool useWeaponSprintBob);
void CG_AddGroundTiltToAngles(int localClientNum, float* angles, const cg_s* cgameGlob);
void CG_SmoothCameraZ(cg_s* cgameGlob);
void CG_LastStandSway(int localClientNum);

// ---- camera modes, tweens and field of view ----------------------------------------------------------

constexpr float CAMERA_TWEEN_DEFAULT_SECONDS = 0.4f;

CameraMode CG_UpdateCameraMode(int localClientNum);
void CG_UpdateCameraTransition(int localClientNum, CameraMode oldMode, CameraMode newMode);
void CG_StartCameraTween(int localClientNum, float duration);
void CG_UpdateCameraTween(int localClientNum);
float CG_UpdateCameraTweenFOV(int localClientNum, float fov);
void InterpolatePositionSmooth(float* cur, const float* initial, const float* target, float t);
void InterpolateAnglesSmooth(float* cur, const float* start, const float* target, float t);
void CG_ApplyViewAnimation(int localClientNum);
// A value of 0 or less takes the field of view the weapon and state ask for.
void CG_CalcFov(int localClientNum, float fov);

// ---- viewports and view lerps -------------------------------------------------------------------------

// A view rectangle as fractions of the screen.
struct ClientViewParams
{
    float x;
    float y;
    float width;
    float height;
};

void CG_InitViewDefaults();
void CG_ForceFullScreenView();
ClientViewParams* CG_GetLocalClientViewParams(int localClientNum);
void CG_UpdateViewLerp(int curtime);
bool CG_IsViewHiding2DElements(int localClientNum);

// ---- the neighbours the view hands over to ------------------------------------------------------------

// ---- linked, turret and third-person views ----------------------------------------------------------

void CG_CalcLinkedViewValues(int localClientNum);
void CG_UpdateViewAngleClamp(int localClientNum, const float* worldAnglesCenter);
// Turns a free-looking view linked to a scripted animation with its link, by `linkAnglesFrac`.
void CG_TurnLinkedFreeLook(cg_s* cgameGlob, const float* worldAngles);
void CalcTurretViewValues(int localClientNum);
void UpdateTurretScopeZoom(cg_s* cgameGlob);
void CG_OffsetThirdPersonView(cg_s* cgameGlob);
// Moves a camera position out of solids: stops short of a wall, raised by what the wall took.
void ThirdPersonViewTrace(cg_s* cgameGlob, const float* start, const float* end, int contentMask,
                          float* result);
// Refreshes the height of the room above the player, at most every 50 engine frames.
void GetCeilingHeight(cg_s* cgameGlob);
// Non-zero when the paused free-flying camera placed the view this frame.
int PausedClientFreeMove(int localClientNum);

void CG_CalcVehicleViewValues(int localClientNum);
void CG_OffsetVehicleView(int localClientNum);
void CG_OffsetVehicleAnimCam(int localClientNum);
void CG_OffsetVehicleGunner(int localClientNum, cg_s* cgameGlob);
void CG_ShakeCamera(int localClientNum);
void CG_PerturbCamera(cg_s* cgameGlob);
float CG_GetBlurRadius(int localClientNum);
void CG_VisionSetApplyToRefdef(int localClientNum);
void R_CalcCubeMapViewValues(refdef_s* refdef, CubemapShot shot, int size);
void CG_UpdateViewModelPose(DObj_s* obj, int localClientNum);
// The world axis and position of a tag of an animated object; false when it has no such tag.
bool CG_DObjGetWorldTagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float (*axis)[3],
                              float* origin);
int CG_PlayerTurretWeaponIdx(int localClientNum);
bool CG_PlayerUsingScopedTurret(int localClientNum);
// The playback id, which SND_GetKnownLength takes.
int CG_PlayClientSoundAlias(int localClientNum, snd_alias_list_t* aliasList);
void R_SetAllowShadowMaps(bool allow);
