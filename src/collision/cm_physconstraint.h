// The level's physics constraints as the clip map holds them: ropes, hinges and distance joints between
// the world, dynamic entities, entities and bones.
#pragma once

struct rigid_body_constraint_distance;

enum ConstraintType
{
    CONSTRAINT_NONE = 0,
    CONSTRAINT_POINT = 1,
    CONSTRAINT_DISTANCE = 2,
    CONSTRAINT_HINGE = 3,
    CONSTRAINT_ROPE = 8,
};

enum AttachPointType
{
    ATTACH_POINT_WORLD = 0,
    ATTACH_POINT_DYNENT = 1,
    ATTACH_POINT_ENT = 2,
    ATTACH_POINT_BONE = 3,
};

struct PhysConstraint
{
    ConstraintType type;
    AttachPointType attach_point_type1;
    int target_index1; // entity number for ATTACH_POINT_ENT, -1 none
    AttachPointType attach_point_type2;
    int target_index2;
    float pos[3];  // anchor of end 1: in the entity's frame for an entity end, else in the world
    float pos2[3]; // anchor of end 2
    float dir[3];  // pitch, yaw, roll of a hinge, degrees
    int min_health;
    float distance; // rope or distance length
    float damp;
    float minAngle;
    float maxAngle;
    rigid_body_constraint_distance* constraintHandle; // the live constraint; null for none
};
