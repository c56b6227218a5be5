// Client physics objects and ragdolls of entities on physics and ragdoll trajectories.
#pragma once

struct centity_s;
struct PhysConstraint;

// Creates the entity's object (physObjId the handle, or -1 when it cannot be made), pushes it with the
// creation impulse, and hangs it from the level's ropes that name it.
void CG_CreatePhysicsObject(int localClientNum, centity_s* cent);
// The pose from the object's interpolated state.
void CG_UpdatePhysicsPose(centity_s* cent);
// A rope of the level between the world or entities with physics objects, made once.
void CreateConstraint(int localClientNum, PhysConstraint* constraint);
void CG_CreateRagdollObject(int localClientNum, centity_s* cent);
// The pose origin at the ragdoll's root.
void CG_UpdateRagdollPose(int localClientNum, centity_s* cent);
