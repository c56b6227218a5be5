// The first-person weapon: registration and the view-model object of each weapon number, its animation,
// its placement into the scene with the muzzle flash, the hold-breath sounds and bus mix, and the weapon
// view's record of the client save.
#pragma once

struct cg_s;
struct centity_s;
struct DObj_s;
struct GfxScaledPlacement;
struct MemoryFile;
struct playerState_s;
struct weaponInfo_s;
struct WeaponDef;
struct XAnim_s;
struct XAnimTree_s;
struct XModel;

// ---- registration and the view-model object ------------------------------------------------------------

void CG_RegisterWeapon(int localClientNum, int weaponNum);
void CG_RegisterItemVisuals(int localClientNum, int itemNum);
// Registers every weapon whose bit the items config string sets: weapon i is bit (i & 3) of hexadecimal
// digit i >> 2.
void CG_RegisterItems(int localClientNum);
XAnimTree_s* CG_CreateWeaponViewModelXAnim(WeaponDef* weapDef);
void ChangeViewmodelDobj(int localClientNum, int weaponNum, unsigned char weaponModel, XModel* newHands,
                         XModel* newGoggles, XModel* newRocket, XModel* newKnife, bool updateClientInfo);
int ViewmodelRocketShouldBeAttached(int localClientNum, WeaponDef* weapDef);
int ViewmodelKnifeShouldBeAttached(int localClientNum, WeaponDef* weapDef);
// 1 when the view model was rebuilt for a changed rocket or knife, or to drop goggles.
int UpdateViewmodelAttachments(int localClientNum, int weaponNum, unsigned char weaponModel,
                               weaponInfo_s* weapInfo);
void CG_UpdateWeaponViewmodels(int localClientNum);
void CG_UpdateHandViewmodels(int localClientNum, XModel* handModel);
XModel* CG_RegisterHandModel(int localClientNum, const char* name);

// ---- view-model animation ------------------------------------------------------------------------------

void CG_UpdateViewWeaponAnim(int localClientNum);
void WeaponRunXModelAnims(int localClientNum, const playerState_s* ps, weaponInfo_s* weapInfo);
// Makes entry animIndex (1 .. 32) the only one of those entries playing, restarted from its start.
void StartWeaponAnim(int localClientNum, int weaponNum, DObj_s* obj, int animIndex, float transitionTime);
// Length / the definition's time for the animations whose time the definition fixes (0 for a zero
// time), else 1.
float GetWeaponAnimRate(WeaponDef* weapDef, XAnim_s* anims, int animIndex);
void PlayADSAnim(float weaponPosFrac, int weaponNum, DObj_s* obj, int animIndex);
void UpdateWiiAimPose(DObj_s* obj, int localClientNum);
void CG_ResetWeaponAnimTrees(int localClientNum, const playerState_s* ps);
void ProcessWeaponNoteTracks(int localClientNum, const playerState_s* ps);
void PlayNoteMappedSoundAliases(int localClientNum, const char* noteName, const WeaponDef* weapDef);

// ---- adding the view weapon ----------------------------------------------------------------------------

void CG_AddViewWeapon(int localClientNum);
// ps non-null: the view model of the weapon the player state shows; null: the weapon cent holds.
void CG_AddPlayerWeapon(int localClientNum, const GfxScaledPlacement* placement, const playerState_s* ps,
                        centity_s* cent, int bDrawGun);
void WeaponFlash(int localClientNum, int dobjHandle, int weaponNum, int bViewFlash, unsigned int flashTag);
void Weapon_DrawTagAxis(int localClientNum, int entityNum, int weaponNum, int bViewModel);

// ---- hold breath ---------------------------------------------------------------------------------------

void HoldBreathUpdate(int localClientNum);
// Moves the sound buses lerp of the way toward the hold-breath mix; 0 releases the mix.
void HoldBreathSoundLerp(int localClientNum, float lerp);

// ---- the client save -----------------------------------------------------------------------------------

void CG_ArchiveWeaponInfo(int localClientNum, MemoryFile* memFile);
