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
// Delivers a point event to the actors of the teams in teamFlags (bit 1 << team) within the squared
// radius (0: the event's default).
void Actor_BroadcastPointEvent(gentity_s* originator, int event, int teamFlags, const float* origin,
                               float radiusSqrd);
// Runs a turret that the player uses.
void turret_think_client(gentity_s* turret);
// Whether an actor still holds the grenade.
int Actor_Grenade_InActorHands(gentity_s* grenade);
// Whether the player may use the turret now.
bool G_IsTurretUsable(gentity_s* turret, gentity_s* player);
// Delivers a line event from start to end within radius to the actors of the teams in teamFlags.
void Actor_BroadcastLineEvent(gentity_s* originator, int event, int teamFlags, const float* start,
                              const float* end, float radius);

struct scr_entref_t;
// The actors' script method of that name, or null; on a match *pName points to the table's own name.
void (*Actor_GetMethod(const char** pName))(scr_entref_t);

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
void Actor_EventListener_Add(int entnum, unsigned short eventName);
void Actor_EventListener_Remove(int entnum, unsigned short eventName);
void Actor_EventListener_RemoveEntity(int entnum);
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
struct AIEventListener;
// The AI event listeners: the first count of the 32 slots of g_AIEVlisteners are in use.
extern AIEventListener g_AIEVlisteners[];
int Actor_EventListener_GetCount();
void Actor_EventListener_SetCount(int count);
