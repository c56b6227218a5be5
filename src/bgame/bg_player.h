// The player queries the controller layer and the move share ahead of the weapon registry: the
// cinematic-controls test, the weapon definition fields read so far, and the aim-assist records.
#pragma once

#include "bgame/bg_public.h"

bool Wii_UseCinematicControlSettings(const playerState_s* ps);

struct Material;

enum weapOverlayReticle_t
{
    WEAPOVERLAYRETICLE_NONE = 0,
    WEAPOVERLAYRETICLE_CROSSHAIR = 1,
};

// The fields of a weapon definition that pointer aiming, the sprint limit, movement and the stance read.
struct WeaponDef
{
    Material* overlayMaterial; // set for a scoped weapon
    weapOverlayReticle_t overlayReticle;
    float sprintDurationScale;
    float moveSpeedScale;
    float adsMoveSpeedScale;
    bool bHasBayonet;
    int freezeMovementWhenFiring;
};

constexpr int BG_MAX_WEAPONS = 128;
extern WeaponDef* bg_weaponDefs[BG_MAX_WEAPONS];

// Null for an index outside the table or a slot without a definition.
WeaponDef* BG_GetWeaponDef(unsigned int weapon);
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
