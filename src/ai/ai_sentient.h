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
// The tables' rows in their order (null past the end).
int Sentient_GetMethodCount();
const char* Sentient_GetMethodName(int index);
int Sentient_GetFunctionCount();
const char* Sentient_GetFunctionName(int index);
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
// Top of the head above the eye: 10 for a player, 6 for an actor.
float Sentient_GetHeadHeight(const sentient_s* self);
// Claims the node for the sentient; null gives up the claim.
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
struct SaveGame;
// Drops the sentient's enemy and node, makes it TEAM_DEAD and takes it out of every other's knowledge.
void Sentient_Dissociate(sentient_s* self);
// Removes self's references to other, whose team was team before it went.
void Sentient_DissociateSentient(sentient_s* self, sentient_s* other, team_t team);
void Sentient_GetVelocity(const sentient_s* self, float* velocity);
// The nearest node not beyond the planes (normals x y, distances); not cached.
pathnode_t* Sentient_NearestNodeSuppressed(sentient_s* self, const float (*normals)[2], const float* dists,
                                           int planeCount);
// Whether the nearest-node cache should be refreshed now; looks about once a second per entity.
bool Sentient_NearestNodeDirty(sentient_s* self, bool originChanged);
// Changes the current enemy (null: none); with notify, announces it to scripts and the team.
void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int notify);
// The in-use sentients whose team t has bit 1 << t in teamFlags (-1: all), in slot order.
sentient_s* Sentient_FirstSentient(int teamFlags);
sentient_s* Sentient_NextSentient(sentient_s* prev, int teamFlags);
void Sentient_SetTeam(sentient_s* self, team_t team);
// The enemy team of a team (axis and allies are each other's), TEAM_FREE for the others.
team_t Sentient_EnemyTeam(team_t team);
// The node the sentient held was taken from it.
void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node);
// Marks nodes in the line of fire of the sentient's held node invalid for its team.
void Sentient_BanNearNodes(sentient_s* self);
// The saved sentient globals, one block.
void Sentient_WriteGlob(SaveGame* save);
void Sentient_ReadGlob(SaveGame* save);
// The sentient of a script entity reference; the object error "not a sentient" and null otherwise.
sentient_s* Sentient_Get(scr_entref_t entref);
struct sentient_info_t;
struct threat_bias_t;
// Forgets what an actor knows of one sentient.
void SentientInfo_Clear(sentient_info_t* info);
extern threat_bias_t g_threatBias;
