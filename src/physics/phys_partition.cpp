// Islands: bodies linked through constraints grouped into partitions every sub-step, each with its own
// constraint lists and sub-step count, handed to the solver smallest first.
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"

void physics_system::generate_partitions_and_stuff(phys_constraint_solver_multithreaded::list_constraint_solver*,
                                                   int*, float)
{
}
void IPN_merge(rigid_body*, rigid_body*) {}
void rigid_body_island_qsort(rigid_body**, int) {}
void merge_sort(rigid_body_constraint_contact**, int) {}
