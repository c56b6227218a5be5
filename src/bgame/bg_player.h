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

// The fields of a weapon definition that pointer aiming, the sprint limit and movement read.
struct WeaponDef
{
    Material* overlayMaterial; // set for a scoped weapon
    weapOverlayReticle_t overlayReticle;
    float sprintDurationScale;
    float moveSpeedScale;
    float adsMoveSpeedScale;
    bool bHasBayonet;
    // The pointer-driven hands layer: nine values per stance, sight and wide-screen set.
    int wiiIkEnabled;
    int wiiIkEnabledAds;
    int wiiIkCorrectLeftShoulder;
    float wiiIkCorrectLeftShoulderAmt;
    float wiiIkMoveScaleX;
    float wiiIkMoveScaleY;
    float wiiIkRotateScalePitch;
    float wiiIkRotateScaleYaw;
    float wiiIkOffsetX;
    float wiiIkOffsetY;
    float wiiIkOffsetZ;
    float wiiIkOffsetPitch;
    float wiiIkOffsetYaw;
    float wiiIkMoveScaleXAds;
    float wiiIkMoveScaleYAds;
    float wiiIkRotateScalePitchAds;
    float wiiIkRotateScaleYawAds;
    float wiiIkOffsetXAds;
    float wiiIkOffsetYAds;
    float wiiIkOffsetZAds;
    float wiiIkOffsetPitchAds;
    float wiiIkOffsetYawAds;
    float wiiIkMoveScaleX_crouch;
    float wiiIkMoveScaleY_crouch;
    float wiiIkRotateScalePitch_crouch;
    float wiiIkRotateScaleYaw_crouch;
    float wiiIkOffsetX_crouch;
    float wiiIkOffsetY_crouch;
    float wiiIkOffsetZ_crouch;
    float wiiIkOffsetPitch_crouch;
    float wiiIkOffsetYaw_crouch;
    float wiiIkMoveScaleX_prone;
    float wiiIkMoveScaleY_prone;
    float wiiIkRotateScalePitch_prone;
    float wiiIkRotateScaleYaw_prone;
    float wiiIkOffsetX_prone;
    float wiiIkOffsetY_prone;
    float wiiIkOffsetZ_prone;
    float wiiIkOffsetPitch_prone;
    float wiiIkOffsetYaw_prone;
    float wiiIkMoveScaleX_w;
    float wiiIkMoveScaleY_w;
    float wiiIkRotateScalePitch_w;
    float wiiIkRotateScaleYaw_w;
    float wiiIkOffsetX_w;
    float wiiIkOffsetY_w;
    float wiiIkOffsetZ_w;
    float wiiIkOffsetPitch_w;
    float wiiIkOffsetYaw_w;
    float wiiIkMoveScaleXAds_w;
    float wiiIkMoveScaleYAds_w;
    float wiiIkRotateScalePitchAds_w;
    float wiiIkRotateScaleYawAds_w;
    float wiiIkOffsetXAds_w;
    float wiiIkOffsetYAds_w;
    float wiiIkOffsetZAds_w;
    float wiiIkOffsetPitchAds_w;
    float wiiIkOffsetYawAds_w;
    float wiiIkMoveScaleX_crouch_w;
    float wiiIkMoveScaleY_crouch_w;
    float wiiIkRotateScalePitch_crouch_w;
    float wiiIkRotateScaleYaw_crouch_w;
    float wiiIkOffsetX_crouch_w;
    float wiiIkOffsetY_crouch_w;
    float wiiIkOffsetZ_crouch_w;
    float wiiIkOffsetPitch_crouch_w;
    float wiiIkOffsetYaw_crouch_w;
    float wiiIkMoveScaleX_prone_w;
    float wiiIkMoveScaleY_prone_w;
    float wiiIkRotateScalePitch_prone_w;
    float wiiIkRotateScaleYaw_prone_w;
    float wiiIkOffsetX_prone_w;
    float wiiIkOffsetY_prone_w;
    float wiiIkOffsetZ_prone_w;
    float wiiIkOffsetPitch_prone_w;
    float wiiIkOffsetYaw_prone_w;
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
