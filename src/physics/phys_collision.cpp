#include "physics/phys_collision.h"

void phys_collision_multithreaded::init() {}
void phys_collision_multithreaded::process_list_do_gjk_collide_and_contact_manifold(list_phys_collide_data*) {}
