// Level-script queries of weapon definitions by name, of a player's ammunition, of an animation's root
// motion, and the level's north direction.
#pragma once

struct scr_entref_t;

void GScr_WeaponFireTime();
void GScr_WeaponClipSize();
void GScr_WeaponIsSemiAuto();
void GScr_WeaponIsBoltAction();
void GScr_WeaponMountable();
void GScr_WeaponIsSniperWeapon();
void GScr_WeaponIsGasWeapon();
void GScr_WeaponHasBayonet();
void GScr_WeaponType();
void GScr_WeaponClass();
void GScr_WeaponInventoryType();
void GScr_WeaponStartAmmo();
void GScr_WeaponMaxAmmo();
void GScr_WeaponAltWeaponName();
void GScr_WeaponFightDist();
void GScr_WeaponMaxDist();
void GScr_IsWeaponClipOnly();
void GScr_IsWeaponDetonationTimed();
void GScr_WeaponClipType();
void GScr_WeaponBayonetInfo();
void GScr_GetAmmoCount(scr_entref_t entref);

void GScr_GetMoveDelta();
void GScr_GetAngleDelta();
void GScr_GetNorthYaw();
void GScr_SetNorthYaw();
