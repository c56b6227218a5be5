// A ragdoll body's physics with the least behaviour until it is built: no capsule or joint is made, the
// creation succeeds and the tunnel test passes, so a body runs with nothing to simulate.
#include "game_physics/ragdoll_physics.h"

bool Ragdoll_CreateBodyPhysics(RagdollBody*)
{
    return true;
}
void Ragdoll_RemoveBodyPhysics(RagdollBody*) {}
void Ragdoll_SetCurrentPoseFromSnapshot(RagdollBody*, const BoneOrientation*) {}
void Ragdoll_EstimateInitialVelocities(RagdollBody*) {}
bool Ragdoll_TunnelTest(RagdollBody*)
{
    return true;
}
