// The frame and its sub-steps: prediction, the owner's collision, the contact purge and priority sort,
// partitions, the solver, and the user bodies' moves.
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"

void physics_system::frame_advance(float) {}
void physics_system::time_step(float, bool) {}
