// Script builtins that fire weapons with no trigger pulled (magic bullets and grenades), spread and
// tracer shots, weapon items' ammunition, turret queries, friendly chains and scripted use.
#pragma once

#include "script/scr_vm.h" // scr_entref_t

void GScr_BulletSpread();
void GScr_BulletTracer();
void GScr_MagicBullet();

void GScr_ItemWeaponSetAmmo(scr_entref_t entref);
void GScr_MagicGrenade(scr_entref_t entref);
void GScr_MagicGrenadeManual(scr_entref_t entref);
void GScr_MagicGrenadeType(scr_entref_t entref);
void GScr_IsFiringTurret(scr_entref_t entref);
void GScr_SetFriendlyChain(scr_entref_t entref);
void GScr_UseBy(scr_entref_t entref);
