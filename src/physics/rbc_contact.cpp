// Contact point infos in the double-buffered contact memory and the contact constraint's records.
#include "physics/rbc_contact.h"

#include "physics/physics_system.h"

phys_memory_heap* contact_point_info::get_cpi_allocater() { return nullptr; }
contact_point_info* contact_point_info::create_cpi(int, phys_memory_heap*) { return nullptr; }
rigid_body_pair_key::rigid_body_pair_key(rigid_body* b1, rigid_body* b2) : m_b1(b1), m_b2(b2) {}
int phys_avl_compare(const rigid_body_pair_key&, const rigid_body_pair_key&) { return 0; }
rigid_body_constraint_contact::~rigid_body_constraint_contact() {}
int rigid_body_constraint_contact::current_point_pair_count() const { return 0; }
void rigid_body_constraint_contact::setup_constraint(pulse_sum_constraint_solver*, float) {}
void rigid_body_constraint_contact::epilog_vel_constraint(float) {}
