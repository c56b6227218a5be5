// Script cameras: one record per "script_camera" entity, filled by the camera builtins, from which the
// client game computes the local player's view while a camera drives it.
#pragma once

struct gentity_s;

constexpr int MAX_SCRIPT_CAMERAS = 16;

struct scr_camera_s
{
    int entNum = 1023; // the camera entity; 1023 (no entity) marks a free record
    int modeLookAt;    // 0 own angles, 1 entity, 2 bone tag, 3 point, 4 curve, 5 direction
    int modeAttach;    // 0 on its entity, 1 riding a curve
    bool mode3rdPerson;
    float cachePosition[3]; // the last position read from the attach curve
    float cacheLookAt[3];   // the last look-at point computed
    int attachCurve;
    float lookAtVec[3]; // a point (mode 3) or a direction (mode 5)
    int lookAtCurve;
    int lookAtEnt;
    unsigned int lookAtTag; // canonical tag name
};

extern scr_camera_s s_cameras[MAX_SCRIPT_CAMERAS];

scr_camera_s* GetCamera(const gentity_s* ent);
void G_ScrCamFree(const gentity_s* ent);
void G_ScrCamUseCurve(const gentity_s* cameraEnt, int curveId);
void G_ScrCamSetLookAt(const gentity_s* cameraEnt, float* lookAt);
void G_ScrCamSetLookAtDir(const gentity_s* cameraEnt, float* dir);
void G_ScrCamSetLookAtCurve(const gentity_s* cameraEnt, int curveId);
void G_ScrCamSetLookAtEntity(const gentity_s* cameraEnt, const gentity_s* lookat);
void G_ScrCamSetLookAtBoneTag(const gentity_s* cameraEnt, const gentity_s* ent, unsigned int boneTag);
void G_ScrCamOn(const gentity_s* playerEnt, const gentity_s* cameraEnt, int hideHud, int extra, int noDamage,
                int noControl);
void G_ScrCamOff(const gentity_s* playerEnt);
void SetPlayerInvulnerable(bool enabled, int localClientNum);
void SetPlayerFrozen(bool enabled, int localClientNum);

// The client game's side, per local client.
bool G_ScrCamActive(int localClientNum);
void G_ScrCamCalcView(int localClientNum);
