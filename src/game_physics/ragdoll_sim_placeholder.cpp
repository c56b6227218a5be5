// The ragdoll state change with the least behaviour until the simulation is built: the state is set and
// no exit or enter routine runs, so a started body waits where it was put; no base-lerp offset is taken.
#include "game_physics/ragdoll.h"

bool Ragdoll_BodyNewState(RagdollBody* body, RagdollBodyState state)
{
    body->state = state;
    return true;
}

void Ragdoll_SnapshotBaseLerpOffsets(RagdollBody*) {}
