// A ragdoll body's physics: one capsule object per bone definition in physics world 2, grouped in the
// broad phase so that the body's own capsules touch only through its listed self pairs, one joint per
// joint definition, placed on a captured pose with the velocities measured between two poses, and checked
// against starting inside or beyond a wall. Client side, main thread only.
#pragma once

struct RagdollBody;
struct BoneOrientation;
struct BoneDef;

// A bone's orientation turned between skeleton and physics: a mirrored bone's takes a half turn about its
// local z on the right, either way; any other is copied.
void Ragdoll_PhysicsQuat(const BoneDef& boneDef, const float* quat, float* out);

// Builds the capsules, the group and the joints; false (with nothing left built) when an object cannot
// be made.
bool Ragdoll_CreateBodyPhysics(RagdollBody* body);
// Clears the joint handles (the joints go with their bodies), then the pairs, the group and the objects.
void Ragdoll_RemoveBodyPhysics(RagdollBody* body);
// Moves every capsule to the snapshot's pose and pulls the joints together.
void Ragdoll_SetCurrentPoseFromSnapshot(RagdollBody* body, const BoneOrientation* buffer);
// Linear and angular velocities from the two snapshot buffers, velCaptureMsec apart.
void Ragdoll_EstimateInitialVelocities(RagdollBody* body);
// True when no bone starts inside or beyond a wall as seen from the root; pulls bones back where needed.
bool Ragdoll_TunnelTest(RagdollBody* body);
