// The player queries the controller layer and the move share: the cinematic-controls test, the view-model
// weapon, and the aim-assist records.
#pragma once

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"

bool Wii_UseCinematicControlSettings(const playerState_s* ps);

int BG_GetViewmodelWeaponIndex(const playerState_s* ps);
bool BG_UsingSniperScope(const playerState_s* ps);

struct AimInput
{
    float deltaTime;
    float pitch;
    float pitchAxis;
    float pitchMax;
    float yaw;
    float yawAxis;
    float yawMax;
    float wiiPitchAxis;
    float wiiYawAxis;
    float forwardAxis;
    float rightAxis;
    int buttons;
    int localClientNum;
    const playerState_s* ps;
};

struct AimOutput
{
    float pitch;
    float yaw;
    float meleeChargeYaw;
    unsigned char meleeChargeDist;
};
