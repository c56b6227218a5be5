// What the controller layer reads of the shared player simulation: the player state fields that steer
// pointer filtering and aiming, and the cinematic-controls test.
#pragma once

struct playerState_s
{
    int pm_type;
    int pm_flags;
    int eFlags;
    int weapon;
    int offHandIndex;
    int weapFlags;
    float fWeaponPosFrac;
    float fPrecisionFrac;
    float origin[3];
    float velocity[3];
    float viewangles[3];
    float viewHeightCurrent;
    float delta_angles[3];
    float viewAngleClampRange[2];
    int clientNum;
};

bool Wii_UseCinematicControlSettings(const playerState_s* ps);

struct Material;

enum weapOverlayReticle_t
{
    WEAPOVERLAYRETICLE_NONE = 0,
    WEAPOVERLAYRETICLE_CROSSHAIR = 1,
};

// The fields of a weapon definition that pointer aiming reads.
struct WeaponDef
{
    Material* overlayMaterial; // set for a scoped weapon
    weapOverlayReticle_t overlayReticle;
};

constexpr int BG_MAX_WEAPONS = 128;
extern WeaponDef* bg_weaponDefs[BG_MAX_WEAPONS];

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

struct usercmd_s
{
    int serverTime;
    int buttons;
    signed char forwardmove;
    signed char rightmove;
};

struct pmove_t
{
    playerState_s* ps;
    usercmd_s cmd;
};
