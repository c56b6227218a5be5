// The world: its requirements, its layout in the owner's buffer, its settings, and the creation, counting
// and destruction of bodies and constraints.
#include "physics/physics_system.h"

physics_system* g_physics_system;
phys_proftimer_callbacks g_phys_proftimer_callbacks;

physics_system::physics_system() {}
physics_system* physics_system::create_inst(phys_mem_info&, phys_memory_manager_new&) { return nullptr; }
physics_system* physics_system::allocate_buffer(phys_mem_info&, phys_memory_manager_new&) { return nullptr; }

bool phys_sys::setup_mem_info(const phys_mem_info&, phys_memory_pool_info_list*) { return false; }
void phys_sys::phys_init(phys_mem_info&, phys_memory_manager_new&) {}
void phys_sys::set_max_delta_t(float) {}
void phys_sys::set_v_tol(int) {}
void phys_sys::set_collision_callback(void (*)()) {}
void phys_sys::set_phys_proftimer_callbacks(const phys_proftimer_callbacks&) {}
void phys_sys::solver_memory_buffer_set(void*, int) {}
void phys_sys::solver_memory_buffer_nullify() {}
void phys_sys::phys_frame_advance(float) {}
rigid_body* phys_sys::create_rigid_body(int) { return nullptr; }
user_rigid_body* phys_sys::create_user_rigid_body(int) { return nullptr; }
rigid_body_constraint_point* phys_sys::create_rbc_point(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_hinge* phys_sys::create_rbc_hinge(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_distance* phys_sys::create_rbc_dist(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_ragdoll* phys_sys::create_rbc_ragdoll(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_wheel* phys_sys::create_rbc_wheel(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_angular_actuator* phys_sys::create_rbc_angular_actuator(rigid_body*, rigid_body*, int)
{
    return nullptr;
}
rigid_body_constraint_upright* phys_sys::create_rbc_upright(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_custom_orientation* phys_sys::create_rbc_custom_orientation(rigid_body*, rigid_body*, int)
{
    return nullptr;
}
rigid_body_constraint_custom_path* phys_sys::create_rbc_custom_path(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body_constraint_contact* phys_sys::create_rbc_contact(rigid_body*, rigid_body*, int) { return nullptr; }
rigid_body* phys_sys::get_environment_rigid_body() { return nullptr; }
void phys_sys::destroy(rigid_body*) {}
void phys_sys::destroy(user_rigid_body*) {}
void phys_sys::destroy(rigid_body_constraint_point*) {}
void phys_sys::destroy(rigid_body_constraint_hinge*) {}
void phys_sys::destroy(rigid_body_constraint_distance*) {}
void phys_sys::destroy(rigid_body_constraint_ragdoll*) {}
void phys_sys::destroy(rigid_body_constraint_wheel*) {}
void phys_sys::destroy(rigid_body_constraint_angular_actuator*) {}
void phys_sys::destroy(rigid_body_constraint_upright*) {}
void phys_sys::destroy(rigid_body_constraint_custom_orientation*) {}
void phys_sys::destroy(rigid_body_constraint_custom_path*) {}
void phys_sys::destroy_all_constraint(rigid_body*) {}
int phys_sys::get_rigid_body_alloc_count() { return 0; }
int phys_sys::get_user_rigid_body_alloc_count() { return 0; }
int phys_sys::get_rbc_point_alloc_count() { return 0; }
int phys_sys::get_rbc_hinge_alloc_count() { return 0; }
int phys_sys::get_rbc_dist_alloc_count() { return 0; }
int phys_sys::get_rbc_ragdoll_alloc_count() { return 0; }
int phys_sys::get_rbc_wheel_alloc_count() { return 0; }
int phys_sys::get_rbc_angular_actuator_alloc_count() { return 0; }
int phys_sys::get_rbc_upright_alloc_count() { return 0; }
int phys_sys::get_rbc_contact_alloc_count() { return 0; }
int phys_sys::get_rbc_custom_orientation_alloc_count() { return 0; }
int phys_sys::get_rbc_custom_path_alloc_count() { return 0; }
