// The actor pool and the actor entity's life: allocation, spawn, finish of spawn, release and the
// knowledge records, the think loop and its state tables, pain and death, targets, anim scripts, the
// scripted states and corpses.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_state.h"

// ---- the pool ----
// The script names of the species ("human", "dog"), as canonical strings, indexed by species.
extern const unsigned short* const g_AISpeciesNames[MAX_AI_SPECIES];
actor_s* Actor_Alloc();
void Actor_SetDefaults(actor_s* actor);
int G_GetActorIndex(const actor_s* actor);
bool Actor_IsDeletable(const actor_s* actor);
bool Actor_IsDying(const actor_s* actor);
void Actor_EntInfo(gentity_s* ent, float* viewerPos);
void Actor_InitActorState(gentity_s* ent);
// 1 when the start position is inside solid (the origin then stays raised by one unit).
int Actor_droptofloor(gentity_s* ent);
void Actor_FinishSpawning(actor_s* self);
void Actor_InitAnimScript(actor_s* self);
void Actor_Free(actor_s* actor);
// Frees one deletable actor to make room for a forced spawn.
void Actor_FreeExpendable();
void Actor_DissociateSentient(actor_s* self, sentient_s* other, team_t eOtherTeam);
void VisCache_Update(vis_cache_t* pCache, bool bVisible);
void SentientInfo_Clear(sentient_info_t* pInfo);
void SentientInfo_Copy(actor_s* pTo, const actor_s* pFrom, int sentientIndex);
void SentientInfo_ForceCopy(sentient_info_t* pTo, const sentient_info_t* pFrom);

// ---- the think loop and state tables ----
extern const ai_funcs_t AIHumanFuncTable[AIS_COUNT];
extern const ai_funcs_t AIDogFuncTable[AIS_COUNT];
// The functions of that state for the actor's species; null for a state outside the table.
const ai_funcs_t* Actor_GetStateFuncs(const actor_s* self, ai_state_t state);

// The most times the think runs again within one frame when states keep asking for a repeat.
constexpr int ACTOR_MAX_THINK_REPEATS = 16;

void Actor_Think(gentity_s* ent);
actor_think_result_t Actor_CallThink(actor_s* self);
void Actor_PreThink(actor_s* self);
bool Actor_ShouldRunVisibilityCheck(actor_s* self);
void Actor_PostThink(actor_s* self);
void Actor_CheckNotify(actor_s* self);
bool Actor_CheckGoalNotify(actor_s* self);
void Actor_UpdateActorInfo(gentity_s* ent);
void Actor_Touch(gentity_s* self, gentity_s* other, int touched);
void actor_controller(const gentity_s* self, int* partBits);

// ---- pain, death and flash bangs ----
void Actor_Pain(gentity_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                const float* vDir, hitLocation_t hitLoc, int weaponIdx);
void Actor_Die(gentity_s* self, gentity_s* pInflictor, gentity_s* pAttacker, int iDamage, int iMod,
               int iWeapon, const float* vDir, hitLocation_t hitLoc);
void Actor_SetFlashed(actor_s* self, int flashed, float strength);

// ---- targets ----
gentity_s* Actor_GetTargetEntity(actor_s* self);
sentient_s* Actor_GetTargetSentient(actor_s* self);
void Actor_GetTargetPosition(actor_s* self, float* position);
void Actor_GetTargetLookPosition(actor_s* self, float* position);
bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy);
gentity_s* Actor_IsKnownEnemyInRegion(const actor_s* self, const gentity_s* volume, const float* position,
                                      float radius);
bool Actor_IsInsideArc(const actor_s* self, const float* origin, float radius, float angle0, float angle1,
                       float halfHeight);

// ---- the anim-script interface ----
enum scriptAnimAIFunctionTypes_t : int
{
    SCRIPT_ANIM_AI_FUNCTION_OTHER = 0,
    SCRIPT_ANIM_AI_FUNCTION_MOVE = 1,
    SCRIPT_ANIM_AI_FUNCTION_COMBAT = 2,
    SCRIPT_ANIM_AI_FUNCTION_PAIN = 3,
    SCRIPT_ANIM_AI_FUNCTION_DEATH = 4,
};
struct DObj_s;
struct XAnimTree_s;
void Actor_InitAnim(actor_s* self);
bool Actor_IsAnimScriptAlive(actor_s* self);
void Actor_SetAnimScript(actor_s* self, scr_animscript_t* pAnimScriptFunc, unsigned char moveMode,
                         ai_animmode_t animMode, scriptAnimAIFunctionTypes_t functionType);
void Actor_AnimStop(actor_s* self, scr_animscript_t* script);
void Actor_AnimMoveAway(actor_s* self, scr_animscript_t* script);
void Actor_AnimTryWalk(actor_s* self);
void Actor_AnimTryRun(actor_s* self);
void Actor_AnimRun(actor_s* self, scr_animscript_t* script);
void Actor_AnimCombat(actor_s* self);
void Actor_AnimPain(actor_s* self);
void Actor_AnimDeath(actor_s* self);
void Actor_AnimSpecific(actor_s* self, scr_animscript_t* script, ai_animmode_t mode, bool useGoalWeight);
void Actor_AnimScripted(actor_s* self);
scr_animscript_t* Actor_GetStopAnim(actor_s* self);
int Actor_AnimSetGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                            float goalWeight, float goalTime, float rate, unsigned int notifyName,
                            unsigned int notifyType, int bRestart);
int Actor_AnimSetCompleteGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                                    float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                    unsigned int notifyType, int bRestart);
void Actor_AnimClearGoalWeight(actor_s* self, XAnimTree_s* tree, unsigned int animIndex, float blendTime);
void Actor_AnimClearGoalWeightStrict(actor_s* self, XAnimTree_s* tree, unsigned int animIndex,
                                     float blendTime);

// ---- scripted and custom animation states ----
bool Actor_ScriptedAnim_Start(actor_s* self, ai_state_t ePrevState);
void Actor_ScriptedAnim_Finish(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_ScriptedAnim_Think(actor_s* self);
bool Actor_CustomAnim_Start(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_CustomAnim_Think(actor_s* self);

// ---- corpses ----
bool Actor_BecomeCorpse(gentity_s* self);
int G_GetFreeActorCorpseIndex(int reuse);
int G_GetActorCorpseIndex(gentity_s* ent);
XAnimTree_s* G_GetActorCorpseIndexAnimTree(int index);
void ActorCorpse_Free(gentity_s* ent);
void Actor_CorpseThink(gentity_s* ent);
void G_RemoveActorCorpses(int allowedCorpseCount);
void G_PruneLoadedCorpses();
int G_PruneCorpsesSortCmp(const void* a, const void* b);
void Actor_OrientPitchToGround(gentity_s* self, int bLerp);
float Actor_SetBodyPlantAngle(int iEntNum, int iClipMask, const float* vOrigin, const float* vCenter,
                              const float* vDir, float* pfAngle);
