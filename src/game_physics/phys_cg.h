// What the client game asks of the game physics and the rigid-body library for its entities: collision
// shapes, pushes, ropes and ragdolls; the ropes are the rigid-body library's distance constraints.
#pragma once

#include "game_physics/phys_geom.h"
#include "physics/physics_system.h"

// Adds the force (scaled by 0.001) at the world point to the object's body.
void Phys_ObjAddForce(int id, const float* worldPoint, const float* force);

// A ragdoll for the entity's animated object with definition def; its handle, 1 or more when live.
int Ragdoll_CreateRagdollForDObj(int localClientNum, int def, int dobjHandle, bool reset, bool share);
void Ragdoll_SetFlag(int handle, int flag, bool value);
void Ragdoll_GetRootOrigin(int handle, float* origin);
