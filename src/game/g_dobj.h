// Server animated objects of entities: building them from the entity's model fields, finding an
// entity's animation tree, and where its bones and tags are, in its own frame and in the world.
#pragma once

#include "game/game.h" // G_DObjCalcPose

struct gentity_s;
struct DObjAnimMat;
struct DObjTrace_s;
struct XAnimTree_s;

// Rebuilds the entity's animated object after a model, attachment or tree change; with no model there
// is none, and children linked to its tags are unlinked.
void G_DObjUpdate(gentity_s* ent);
// Frees the animated object after dropping the level's cached tag matrices of the entity.
void G_SafeDObjFree(gentity_s* ent);
// After a rebuild: the vehicle's tag table and the bone indexes of the linked children.
void G_UpdateTags(gentity_s* ent, int bHasDObj);
// Advances the entity's animation by one server frame (0.066 s); nonzero when notetracks woke script
// threads.
int G_DObjUpdateServerTime(gentity_s* ent, int bNotify);

XAnimTree_s* G_GetEntAnimTree(gentity_s* ent);
// The player animation tree of the client; null for a number without a client record.
XAnimTree_s* G_GetClientAnimTree(int clientNum);
// The client game's read access to server trees: null unless the entity is in use and of that type.
XAnimTree_s* G_GetEntAnimTreeForCGameHack(int entnum, int eType);

// The bone and its ancestors in this server step's skeleton, the entity kind's bone controller first.
void G_DObjCalcBone(const gentity_s* ent, int boneIndex);

// The bone's matrix in the entity's frame (computed as far as needed).
DObjAnimMat* G_DObjGetLocalBoneIndexMatrix(const gentity_s* ent, int boneIndex);
// The bone's frame in the world: axis rows, then the origin.
void G_DObjGetWorldBoneIndexMatrix(const gentity_s* ent, int boneIndex, float (*tagMat)[3]);
void G_DObjGetWorldBoneIndexPos(const gentity_s* ent, int boneIndex, float* pos);
// The tag forms: null or 0 when the entity's animated object has no such tag.
DObjAnimMat* G_DObjGetLocalTagMatrix(const gentity_s* ent, unsigned int tagName);
int G_DObjGetWorldTagMatrix(const gentity_s* ent, unsigned int tagName, float (*tagMat)[3]);
int G_DObjGetWorldTagPos(const gentity_s* ent, unsigned int tagName, float* pos);
// As G_DObjGetWorldTagPos; a missing tag ends the level.
int G_DObjGetWorldTagPos_CheckTagExists(const gentity_s* ent, unsigned int tagName, float* pos);
// Traces 500 units along a vehicle gunner's flash bone (the second barrel's while that turret's
// fireBarrel is set) against the vehicle's own model; a fraction of 1 is a clear path. Nothing without a
// script vehicle.
void G_TraceBulletPathForVehTurret(gentity_s* ent, DObjTrace_s* trace, int gunnerIndex);
