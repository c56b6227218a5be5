// The player queries the controller layer and the move share: the view-model weapon, the scope, and the
// aim-assist records.
#pragma once

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"

// The weapon shown in the view model: the off-hand weapon while it is out, else the current one.
int BG_GetViewmodelWeaponIndex(const playerState_s* ps);
// The current weapon has a scope overlay and is raised at least part of the way to the sight.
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
