// What the server game asks of the actors: their state, eye updates, the body box and lying on the
// ground.
#pragma once

struct actor_s;

// The actor body box.
extern const float actorMins[3];
extern const float actorMaxs[3];

bool Actor_InScriptedState(const actor_s* self);
bool Actor_IsDoingCover(const actor_s* self);
// Refreshes the actor's cached eye position; eyeInfo.time becomes the level time.
void Actor_UpdateEyeInformation(actor_s* self);
// Body pitch and roll (degrees) for lying at point facing yaw; heightOut may be null.
void Actor_GetBodyPlantAngles(int entnum, int contentMask, const float* point, float yaw, float* pitch,
                              float* roll, float* heightOut);

struct gentity_s;
// Whether the actor stands at the path node it has claimed.
bool Actor_AtClaimNode(actor_s* self);
enum ai_event_t : int;
// Delivers a point event to the actors and listeners of the teams in teamFlags (bit 1 << team; 0: the
// originator's enemies) within the squared radius (0: the event's default).
void Actor_BroadcastPointEvent(gentity_s* originator, ai_event_t eType, int teamFlags, const float* vOrigin,
                               float fRadiusSqrd);
// Runs a turret that the player uses.
void turret_think_client(gentity_s* turret);
// Whether an actor still holds the grenade.
int Actor_Grenade_InActorHands(gentity_s* grenade);
// Whether the player may use the turret now.
bool G_IsTurretUsable(gentity_s* turret, gentity_s* player);
// Delivers a line event from vStart to vEnd within the squared radius (0: the event's default) to the actors
// and listeners of the teams in teamFlags.
void Actor_BroadcastLineEvent(gentity_s* originator, ai_event_t eType, int teamFlags, const float* vStart,
                              const float* vEnd, float fRadiusSqrd);

struct scr_entref_t;
// The actors' script method of that name, or null; on a match *pName points to the table's own name.
void (*Actor_GetMethod(const char** pName))(scr_entref_t);
// The table's rows in their order (null past the end).
int Actor_GetMethodCount();
const char* Actor_GetMethodName(int index);

struct weaponParms;
// The shot axes and muzzle of the actor's weapon; weapDef is left to the caller.
void Actor_FillWeaponParms(actor_s* self, weaponParms* wp);
void Actor_GrenadeBounced(gentity_s* grenade, gentity_s* hitEnt);
void Actor_DissociateGrenade(gentity_s* grenade);
// The part of damage the actor refuses to die from.
int Actor_CheckDeathAllowed(actor_s* self, int damage);
void Actor_GetEyePosition(actor_s* self, float* eyePos);
void Actor_GetEyeDirection(actor_s* self, float* dir);
// The AI event listeners: an entity hears the AI events it registered for by their canonical names.
// Add returns the event subscribed to, 0 when the name is no event's.
int Actor_EventListener_Add(int entIndex, unsigned short eventName);
void Actor_EventListener_Remove(int entIndex, unsigned short eventName);
void Actor_EventListener_RemoveEntity(int entIndex);
// Where a grenade of the weapon tossed from from at target comes to rest.
void Actor_Grenade_GetTossPositions(const float* from, const float* target, float* land, int weapon);
// Each writes a launch velocity and returns nonzero when its kind of toss reaches land along a clear path.
int Actor_Grenade_CheckMinimumEnergyToss(actor_s* self, const float* from, const float* land, float* vel);
int Actor_Grenade_CheckMaximumEnergyToss(actor_s* self, const float* from, const float* land, int form,
                                         float* vel);
int Actor_Grenade_CheckGrenadeHintToss(actor_s* self, const float* from, const float* land, float* vel);

// The actors in use, in slot order, whose sentient's team t has bit 1 << t in teamFlags (-1: every team);
// null when there are no more.
actor_s* Actor_FirstActor(int teamFlags);
actor_s* Actor_NextActor(actor_s* pPrev, int teamFlags);
struct AnimScriptList;
// The anim scripts of each species (human, dog), pointed at the level's script record by its set-up.
extern AnimScriptList* g_animScriptTable[2];
struct ScriptFunctions;
// Takes a turret entity's anim script handle into its weapon's record (the level's spawn variables hold
// the entity), or clears the record.
void SP_turret_XAnimPrecache(ScriptFunctions* functions, const char* classname);

// The muzzle tag's position and direction (forward may be null); false when the tag cannot be found.
bool Actor_GetMuzzleInfo(actor_s* self, float* origin, float* forward);
// Sight trace from the actor's eye to the point, ignoring ent.
bool Actor_CanSeeEntityPoint(actor_s* self, const float* point, gentity_s* ent);
bool Actor_IsUsingTurret(actor_s* self);
struct sentient_s;
// The entity of the sentient's target, or null; that entity's sentient (null when it is none).
gentity_s* Actor_GetTargetEntity(actor_s* self);
sentient_s* Actor_GetTargetSentient(actor_s* self);
// Whether the actor's origin, with a radius of 15, lies inside the arc.
bool Actor_IsInsideArc(const actor_s* self, const float* origin, float radius, float angle0, float angle1,
                       float halfHeight);
// Every actor with a path trims it at its first bad-place link.
void Actor_BadPlacesChanged();
struct pathnode_t;
// A path to the node; the first form ignores bad places exactly when the actor's awareness is 0.
bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bSuppressable);
bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bSuppressable, int bIgnoreBadplaces);
bool Actor_HasPath(actor_s* self);
void Actor_ClearKeepClaimedNode(actor_s* self);
bool Actor_Cover_IsValidCover(actor_s* self, const pathnode_t* node);
void Actor_PreThink(actor_s* self);
void Actor_PostThink(actor_s* self);
void Actor_TeamMoveBlockedClear(actor_s* self);
void Actor_MoveAlongPathWithTeam(actor_s* self, bool bRun, bool bUseGoalWeight, bool bIgnoreClosedDoor);
struct scr_animscript_t;
void Actor_AnimStop(actor_s* self, scr_animscript_t* script);
// The sentient has a claimed node and the actor's origin is within dist of it.
bool Actor_NearClaimNode(actor_s* self, float dist);
enum team_t : int;
void Actor_ClearPileUp(actor_s* self);
// Clears the actor's knowledge of the sentient and the suppression and references it holds of it.
void Actor_DissociateSentient(actor_s* self, sentient_s* other, team_t team);
void SentientInfo_Clear(struct sentient_info_t* info);
void Actor_UpdateGoalPos(actor_s* self);
void Actor_NodeClaimRevoked(actor_s* self, int delay);
bool Actor_InPain(actor_s* self);
bool Actor_IsDying(const actor_s* self);
bool Actor_PointNearPoint(const float* point, const float* target, float dist);
void Actor_GetTargetLookPosition(actor_s* self, float* pos);
// How dangerous self is to other at the distance.
float Sentient_GetScarinessForDistance(sentient_s* self, sentient_s* other, float dist);
// Clears the 32 AI event listeners.
void Actor_EventListener_Init();
struct AIEventListener;
// The AI event listeners: the first count of the 32 slots of g_AIEVlisteners are in use.
extern AIEventListener g_AIEVlisteners[];
int Actor_EventListener_GetCount();
void Actor_EventListener_SetCount(int count);
