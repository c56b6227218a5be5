// Animscripted entities: an entity that plays one scripted animation and moves with its root motion in
// a frame the script gives, blending away where it stood at the start; corpses planted on the ground.
#pragma once

struct DObj_s;
struct XAnim_s;
struct XAnimTree_s;
struct gentity_s;

// animMode 1 plants a corpse on the ground; any other value plays the animation plainly.
void G_Animscripted(gentity_s* ent, const float* origin, const float* angles, unsigned int anim,
                    unsigned int root, unsigned int notifyName, unsigned char animMode);
void G_Animscripted_Think(gentity_s* ent);

// Where the animation puts the entity now, in the frame axis (three axis rows, then the origin).
void CalcDeltaOriginAndAngles(DObj_s* obj, unsigned int anim, const float (*axis)[3], float* origin,
                              float* angles);
// Where the animation ends, with its raw translation.
void GetDeltaOriginAndAngles(const XAnim_s* anims, unsigned int anim, const float (*axis)[3], float* trans,
                             float* origin, float* angles);

void G_Animscripted_DeathPlant(gentity_s* ent, const XAnim_s* anims, unsigned int anim, const float* origin,
                               const float* angles);
void G_AnimScripted_Think_DeathPlant(gentity_s* ent, XAnimTree_s* tree, float* origin, float* angles);
void G_AnimScripted_ClearAnimWeights(gentity_s* ent, DObj_s* obj, XAnimTree_s* tree, unsigned int root,
                                     const struct actor_s* actor);
// Shrinks the error by at most maxChange units and adds what is left of it to origin.
void G_ReduceOriginError(float* origin, float* error, float maxChange);
// Per axis, shrinks the error by at most maxChange degrees and adds what is left to angles.
void G_ReduceAnglesError(float* angles, float* error, float maxChange);
void G_AnimScripted_UpdateEntityOriginAndAngles(gentity_s* ent, const float* origin, const float* angles);

// Script builtins: "getstartorigin", "getstartangles", "getcycleoriginoffset".
void GScr_GetStartOrigin();
void GScr_GetStartAngles();
void GScr_GetCycleOriginOffset();
