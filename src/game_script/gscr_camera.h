// Script cameras: the records that drive a local client's view along curves and at look-at targets.
#pragma once

struct gentity_s;

void G_ScrCamUseCurve(gentity_s* cameraEnt, int curveId);
void G_ScrCamSetLookAt(gentity_s* cameraEnt, float* lookAt);
void G_ScrCamSetLookAtDir(gentity_s* cameraEnt, float* dir);
void G_ScrCamSetLookAtCurve(gentity_s* cameraEnt, int curveId);
void G_ScrCamSetLookAtEntity(gentity_s* cameraEnt, gentity_s* lookat);
void G_ScrCamSetLookAtBoneTag(gentity_s* cameraEnt, gentity_s* ent, unsigned int boneTag);
// Hands the player's view to the camera; extra is not read.
void G_ScrCamOn(const gentity_s* playerEnt, const gentity_s* cameraEnt, int hideHud, int extra, int noDamage,
                int noControl);
void G_ScrCamOff(const gentity_s* playerEnt);
// Whether a script camera drives the view of the local client.
bool G_ScrCamActive(int localClientNum);
