// An entity's main model, the models attached to its tags, and the middle of its bounds in the world.
#pragma once

struct gentity_s;

// model = the model index of the name, 0 for an empty name; callers follow with G_DObjUpdate.
void G_SetModel(gentity_s* ent, const char* modelName);
// Makes the asset database give the model defaultModelName wherever the model of modelIndex is asked
// for; used for models that failed to load.
void G_OverrideModel(int modelIndex, const char* defaultModelName);
// Hangs the model on the tag in the first free attachment slot and rebuilds the animated object; 0 when
// all slots are used or the model has no index (nothing changes then).
int G_EntAttach(gentity_s* ent, const char* modelName, unsigned int tagName, int ignoreCollision);
// Removes the first slot holding that model on that tag, closing the gap; 0 when there is none.
int G_EntDetach(gentity_s* ent, const char* modelName, unsigned int tagName);
void G_EntDetachAll(gentity_s* ent);
// The middle of the entity's bounds (or of the given bounds) turned with the entity into the world.
void G_EntityCentroid(const gentity_s* ent, float* centroid);
void G_EntityCentroidWithBounds(const gentity_s* ent, const float* mins, const float* maxs, float* centroid);
