// The level's physics constraints as the clip map holds them: ropes, hinges and distance joints between
// the world, dynamic entities, entities and bones.
#pragma once

#include <cstdint>

struct Material;

struct rigid_body_constraint_distance;

enum ConstraintType
{
    CONSTRAINT_NONE = 0,
    CONSTRAINT_POINT = 1,
    CONSTRAINT_DISTANCE = 2,
    CONSTRAINT_HINGE = 3,
    CONSTRAINT_ACTUATOR = 5,
    // Read only from a destructible piece's constraint set: a hit shakes the piece's bone, or a break
    // throws its models out.
    CONSTRAINT_FAKE_SHAKE = 6,
    CONSTRAINT_LAUNCH = 7,
    CONSTRAINT_ROPE = 8,
};

enum AttachPointType
{
    ATTACH_POINT_WORLD = 0,
    ATTACH_POINT_DYNENT = 1,
    ATTACH_POINT_ENT = 2,
    ATTACH_POINT_BONE = 3,
};

// One constraint of the level or of a model's constraint set. The stored record is 152 bytes; the live
// constraint is held at its full width, never cut to 32 bits.
struct PhysConstraint
{
    uint16_t targetname; // canonical script string
    ConstraintType type;
    AttachPointType attach_point_type1;
    int target_index1;    // entity number for ATTACH_POINT_ENT, a prop's absolute id for ATTACH_POINT_DYNENT
    uint16_t target_ent1; // canonical script string of the target's name
    const char* target_bone1;
    AttachPointType attach_point_type2;
    int target_index2;
    uint16_t target_ent2;
    const char* target_bone2;
    float offset[3]; // anchor in a model's frame, for a model's constraint set
    float pos[3];    // anchor of end 1: in the entity's frame for an entity end, else in the world
    float pos2[3];   // anchor of end 2
    float dir[3];    // pitch, yaw, roll of a hinge, degrees
    int flags;
    int timeout; // seconds, 0 never
    int min_health;
    int max_health;
    float distance; // rope or distance length
    float damp;
    float power;
    float scale[3];
    float spin_scale;
    float minAngle; // degrees
    float maxAngle;
    Material* material;
    uintptr_t constraintHandle; // the live constraint of the library, its kind by type; 0 none
    int rope_index;
};

// The handle a constraint holds while the physics object of one of its ends is being made.
constexpr uintptr_t PHYS_CONSTRAINT_IN_PROGRESS = 1;

// The live constraint a handle holds, as the kind its type makes.
template <class Constraint> Constraint* PhysConstraint_Get(const PhysConstraint& constraint)
{
    return reinterpret_cast<Constraint*>(constraint.constraintHandle);
}
inline uintptr_t PhysConstraint_Handle(const void* constraint)
{
    return reinterpret_cast<uintptr_t>(constraint);
}

constexpr int PHYS_CONSTRAINTS_MAX = 16;

// A model's constraint set (an asset): the bones of an articulated body and how they hang together.
struct PhysConstraints
{
    const char* name;
    unsigned int count; // at most 16
    PhysConstraint data[PHYS_CONSTRAINTS_MAX];
};
