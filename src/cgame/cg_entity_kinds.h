// The client entity kinds that are drawn simply or exist to be seen and heard: script movers, items,
// missiles, mounted guns, effect entities, loop sounds and primary lights; the world box of brush movers,
// the mirroring of the server's mover animations and the client's note tracks.
#pragma once

#include "cgame/cg_entities.h" // the type handlers
#include "cgame/cg_local.h"
#include "game_physics/destructible.h" // the destructibles' model lists and burn fraction
#include "cgame/cg_sound.h"
#include "cgame/cg_snapshot.h" // the world box and animation updates
#include "render/r_world.h"

#include <cstdint>

struct DObj_s;
struct WeaponDef;
struct GfxLight;
struct ComPrimaryLight;

// ---- movers, items, missiles and mounted guns ----

void CG_mg42_OverheatUpdate(int localClientNum, DObj_s* obj, centity_s* cent);
// True while a javelin-guided missile is still in its soft-launch phase.
bool JavelinSoftLaunch(const WeaponDef* weapDef, const cg_s* cgameGlob, const entityState_s* es);

// True when every component of a is at most the matching component of b.
bool CG_VecLessThan(const float* a, const float* b);

// Four-lane vectors of 16 bytes.
struct alignas(16) float4
{
    float v[4];
};
float4 Float4LoadVec3(const float* v);
float4 Float4SplatX(float4 a);
float4 Float4SplatY(float4 a);
float4 Float4SplatZ(float4 a);
float4 Float4CmpGtfp(float4 a, float4 b);
float4 Float4Sel(float4 a, float4 b, float4 mask);
float4 Float4Mad(float4 a, float4 b, float4 c);

DObj_s* CG_ScriptMover_UpdateAnimTree(int localClientNum, int entnum, int eType, XModel* model);

void CG_PlayClientSoundNoteTracks(int localClientNum, int entnum, const float* origin, const char* noteName,
                                  float timeFrac);
// True for a note that names a sound alias ("sndnt#" and the alias name).
bool CG_isSoundAlias(const char* noteName);
void CG_DoFootsteps(int localClientNum, centity_s* cent);

// ---- effect entities, loop sounds and primary lights ----

void CG_AddEntityLoopSound(int localClientNum, const centity_s* cent);
void CG_AddFakeEntityLoopSound(int localClientNum, const centity_s* cent, snd_alias_t* alias);
unsigned int CG_StartFx(int localClientNum, centity_s* cent, int msecBegin);
void CG_ClampPrimaryLightDir(GfxLight* light, const ComPrimaryLight* ref);
void CG_ClampPrimaryLightOrigin(GfxLight* light, const ComPrimaryLight* ref);

// ---- what these call of the renderer, the destructibles and the rest of the client game ----
GfxBrushModel* R_GetBrushModel(int index);
void R_AddBrushModelToSceneFromAngles(const GfxBrushModel* bmodel, const float* origin, const float* angles,
                                      int entnum);
void R_LinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel* bmodel);
struct DObjModel_s;
struct DestructibleDef;
bool Destructible_XDollActive(const Destructible* d);
const DestructibleDef* Destructible_GetDDef(const Destructible* d);
void CG_PlayBoltedEffect(int localClientNum, const FxEffectDef* fxDef, int dobjHandle, unsigned int boneName);
void CG_AddHudGrenade(cg_s* cgameGlob, const centity_s* cent);
void CScr_PlayFootstepSound(int localClientNum, centity_s* cent, int leftFoot);
// Runs a client-script function as a thread on a client entity; the thread's handle.
unsigned short Scr_ExecEntThread(centity_s* cent, int handle, unsigned int paramcount);
struct FxEffect;
unsigned int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef* def, int msecBegin,
                                    const float* origin, const float (*axis)[3], unsigned int markEntnum);
void FX_RetriggerEffect(int localClientNum, FxEffect* effect, int msecBegin);
