// What the server game asks of the sentients outside the AI code.
#pragma once

struct sentient_s;
// Forgets the sentient's nearest path node, so that it is searched again from its new place.
void Sentient_InvalidateNearestNode(sentient_s* self);
// A free sentient record, cleared and in use; null when all are taken.
sentient_s* Sentient_Alloc();
// Releases the record and what other records hold of its entity.
void Sentient_Free(sentient_s* sentient);
struct gentity_s;
// Takes the player using the turret off it.
void G_ClientStopUsingTurret(gentity_s* turret);
// Writes the sentient's origin.
void Sentient_GetOrigin(const sentient_s* self, float* origin);
// At most once a level time, keeps the chain path node at the sentient's origin.
void Sentient_UpdateActualChainPos(sentient_s* self);
// The thief takes over the path node the victim has claimed.
void Sentient_StealClaimNode(sentient_s* thief, sentient_s* victim);

struct scr_entref_t;
// The sentients' script functions and methods by name, or null; on a match *pName points to the
// table's own name.
void (*Sentient_GetFunction(const char** pName))();
void (*Sentient_GetMethod(const char** pName))(scr_entref_t);
void Sentient_GetEyePosition(const sentient_s* self, float* pos);
// An actor's debug eye position, otherwise the player's view origin.
void Sentient_GetDebugEyePosition(const sentient_s* self, float* pos);
// Every enemy actor stops being suppressed by the sentient.
void Actor_ClearAllSuppressionFromEnemySentient(sentient_s* sentient);
enum team_t : int;
// "invalid", "axis", "allies", "neutral" or "dead".
const char* Sentient_NameForTeam(team_t team);
struct pathnode_t;
// The cached nearest node, filling the cache when it is invalid.
pathnode_t* Sentient_NearestNode(sentient_s* self);
// Makes the entity (null: none) the sentient's enemy; notify tells the scripts.
void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify);
