// What a shot on the client calls of other work (the view weapon's flash, the whizby sounds' queue,
// foliage, physics, effects and bones, the renderer's frustum, dynamic props and destructibles).
#pragma once

#include "effects/fx_dynent.h"
#include "game_physics/destructible.h" // the destructibles' props and hits

#include "effects/fx_beam.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_whizby.h" // Snd_WhizbyNotify

struct FxEffectDef;
struct XModel;
struct centity_s;
struct orientation_t;
struct snd_alias_list_t;
struct trace_t;

void WeaponFlash(int localClientNum, int dobjHandle, int weaponNum, int bViewFlash, unsigned int flashTag);
void R_FoliageNofityWeaponFiring(unsigned int id, const float* origin, const float axis[3][3],
                                 bool isFlamethrower);
void Phys_ObjAddForce(int physObj, const float* origin, const float* force);
void FX_DelRefToEffect(int localClientNum, unsigned int handle);
bool FX_GetBoneOrientation(int localClientNum, int dobjHandle, int boneIndex, orientation_t* orient);
bool CG_GetBoneIndex(int localClientNum, int dobjHandle, unsigned int boneName, unsigned char* boneIndex);
