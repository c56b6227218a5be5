// The articulated bodies of destructible pieces: a pool of bodies whose bones are physics objects joined
// by the constraints of the piece model's constraint set. The entry points are in destructible.h.
#pragma once

#include "game_physics/ragdoll.h"

#include <cstdint>

struct PhysConstraints;

constexpr int XDOLL_MAX_BODIES = 16;
constexpr int XDOLL_MAX_BONES = 16;
constexpr int XDOLL_MAX_CONSTRAINTS = 16;
constexpr uint8_t XDOLL_BONE_NOT_FOUND = 0xFF;

struct XDollBone
{
    uint8_t index;      // skeleton bone in the object's first model, XDOLL_BONE_NOT_FOUND when it lacks it
    uint32_t name_hash; // lower-case canonical string
    int rigidBody;      // physics object, 0 none
};

struct XDoll_ConstraintInfo
{
    int type;         // ConstraintType of the set's constraint
    int timer;        // ms since the live constraint was made
    void* constraint; // the library's constraint of the type's kind, null when none is live
};

struct XDollBody
{
    int references; // 0 or less: free
    int entity_index;
    int client_index;
    int model_index;
    int piece_index;
    uint32_t attach_bone_hash; // 0 none
    const PhysConstraints* constraintsDef;
    int numBones;
    XDollBone bones[XDOLL_MAX_BONES];
    BoneOrientation boneOrientations[XDOLL_MAX_BONES]; // world snapshot, refreshed every frame
    XDoll_ConstraintInfo constraintInfos[XDOLL_MAX_CONSTRAINTS];
    int userBody; // kinematic body following the animated tag, 0 none
    uint32_t userBodyBoneHash;
};

// The body of a handle (1..XDOLL_MAX_BODIES), unchecked.
XDollBody* XDoll_HandleBody(int handle);
