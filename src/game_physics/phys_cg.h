// What the client game asks of the game physics and the rigid-body library for its entities: collision
// shapes, pushes, ropes and ragdolls.
#pragma once

struct centity_s;
struct gjk_base_t;
class rigid_body;

// The collision shape of a client entity (null when it has none).
gjk_base_t* create_gjk_geom(int localClientNum, centity_s* cent, bool useTempAllocator);
// Adds the force (scaled by 0.001) at the world point to the object's body.
void Phys_ObjAddForce(int id, const float* worldPoint, const float* force);

// A distance constraint between two bodies; set makes it keep the anchors between minDist and maxDist.
struct rigid_body_constraint_distance
{
    rigid_body* body1;
    rigid_body* body2;
    float anchor1[3];
    float anchor2[3];
    float minDist;
    float maxDist;
    void set(const float* a1, const float* a2, float min, float max);
};

namespace phys_sys
{
// The static world body.
rigid_body* get_environment_rigid_body();
// Null when no constraint is free.
rigid_body_constraint_distance* create_rbc_dist(rigid_body* body1, rigid_body* body2, int n);
} // namespace phys_sys

// A ragdoll for the entity's animated object with definition def; its handle, 1 or more when live.
int Ragdoll_CreateRagdollForDObj(int localClientNum, int def, int dobjHandle, bool reset, bool share);
void Ragdoll_SetFlag(int handle, int flag, bool value);
void Ragdoll_GetRootOrigin(int handle, float* origin);
