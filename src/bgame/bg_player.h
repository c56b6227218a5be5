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
