// Rigid bodies: the dynamic body moved by forces and constraints, the kinematic user body driven by a
// matrix its owner sets each frame, and the one static environment body that stands for the level.
#pragma once

#include "physics/phys_math.h"

struct pulse_sum_node;
struct rigid_body_constraint_point;
struct rigid_body_constraint_hinge;
struct rigid_body_constraint_distance;
struct rigid_body_constraint_ragdoll;
struct rigid_body_constraint_wheel;
struct rigid_body_constraint_angular_actuator;
struct rigid_body_constraint_upright;
struct rigid_body_constraint_contact;
struct rigid_body_constraint_custom_orientation;
struct rigid_body_constraint_custom_path;
class rigid_body;

// Body flag bits.
constexpr unsigned int RB_FLAG_STABLE = 0x4;       // the body alone is at rest
constexpr unsigned int RB_FLAG_ASLEEP = 0x8;       // its whole partition is at rest
constexpr unsigned int RB_FLAG_ENVIRONMENT = 0x10; // the environment body
constexpr unsigned int RB_FLAG_USER = 0x20;        // a kinematic user body
constexpr unsigned int RB_FLAG_IN_STEP = 0x40;     // takes part in the step under way
constexpr unsigned int RB_FLAG_KEEP_AWAKE = 0x80;  // keeps its partition from rest (the owner sets it)

// A body's island links and, on a partition's head, the partition's per-kind constraint lists; rebuilt
// every step.
struct rb_inplace_partition_node
{
    rigid_body_constraint_point* m_rbc_point_first;
    rigid_body_constraint_hinge* m_rbc_hinge_first;
    rigid_body_constraint_distance* m_rbc_dist_first;
    rigid_body_constraint_ragdoll* m_rbc_ragdoll_first;
    rigid_body_constraint_wheel* m_rbc_wheel_first;
    rigid_body_constraint_angular_actuator* m_rbc_angular_actuator_first;
    rigid_body_constraint_upright* m_rbc_upright_first;
    rigid_body_constraint_contact* m_rbc_contact_first;
    rigid_body_constraint_custom_orientation* m_rbc_custom_orientation_first;
    rigid_body_constraint_custom_path* m_rbc_custom_path_first;
    rigid_body* m_partition_head; // on every body; null for user bodies and the environment
    rigid_body* m_partition_tail;
    rigid_body* m_next_node; // on every body: the next of its partition's chain
    int m_partition_size;    // 0 on a body that is not a head
    int m_sub_steps;
    float m_group_delta_t;
    rigid_body* m_next_partition_head;
};

class rigid_body
{
public:
    math::Dir3 m_last_position; // last safe position; swapped with m_mat.w during the collision phase
    math::Dir3 m_moved_vec;     // the segment the collision stage sweeps this sub-step
    float m_smallest_lambda;    // fraction of m_moved_vec the last safe position may advance by
    math::Mat43 m_mat;
    math::Mat43 m_col_mat; // predicted pose at the end of the sub-step
    math::Dir3 m_inv_inertia;
    math::Dir3 m_gravity_acc_vec;
    math::Dir3 m_t_vel;
    math::Dir3 m_a_vel; // world axis times radians per second
    math::Dir3 m_last_t_vel;
    math::Dir3 m_last_a_vel;
    math::Dir3 m_force_sum;
    math::Dir3 m_torque_sum;
    float m_inv_mass; // 0: immovable
    float m_max_avel;
    float m_max_delta_t;
    unsigned int m_flags;
    unsigned int m_tick; // integrations since the rotation was last re-orthonormalised
    pulse_sum_node* m_node;
    int m_constraint_count;
    int m_contact_count;
    int m_stable_min_contact_count;
    float m_stable_energy_time;
    float m_stable_te;
    void* m_userdata; // the owner's; never read by the library
    rb_inplace_partition_node m_partition_node;

    // The owner's mistakes are refused: a mass that is not finite and positive.
    void set_mass(float mass);
    // Each moment must be finite and positive.
    void set_inertia(const math::Dir3& inertia);
    // Makes a fresh dynamic body ready; inside the collision phase it joins the sub-step under way.
    void set(float mass, const math::Dir3& inertia, const math::Mat43& mat, const math::Dir3& t_vel,
             const math::Dir3& a_vel, int stable_min_contact_count);
    // The force at a world point, spread over the next frame as a momentum change.
    void add_force(const math::Dir3& force, const math::Dir3& point, float scale);
    void swap_last_position();
    void update_last_position();
    math::Dir3 get_col_moved_dist() const { return m_moved_vec; }
    const math::Mat43* get_col_mat_for_setup() const { return &m_mat; }
    math::Dir3 get_gravity_acc_vec() const { return m_gravity_acc_vec; }
    float get_inv_mass() const { return m_inv_mass; }
    void set_flag(unsigned int flag, int on)
    {
        if (on)
            m_flags |= flag;
        else
            m_flags &= ~flag;
    }
};

// A kinematic body that reaches its dictator matrix by the end of every frame.
class user_rigid_body : public rigid_body
{
public:
    const math::Mat43* m_dictator; // the owner's matrix given to set, or m_dictator_mat after setPosition
    math::Mat43 m_dictator_mat;

    // mat stays the owner's and keeps driving the body until setPosition.
    void set(const math::Mat43* mat);
    void setPosition(const math::Mat43* mat);
};

class environment_rigid_body : public rigid_body
{
public:
    void set();
};

namespace nuge
{
// The moments per unit density of a box of full side lengths d, and its volume.
void calc_box_inertia(const math::Dir3& d, math::Dir3* moments, float* volume);
// The constant velocities that carry mat0 to mat1 in delta_t.
void calc_velocities(const math::Mat43& mat0, const math::Mat43& mat1, float delta_t, math::Dir3* t_vel,
                     math::Dir3* a_vel);
} // namespace nuge

namespace rbint
{
// Fills the body's node for this sub-step and points the body at it.
void setup_constraint(rigid_body* rb, pulse_sum_node* node);
// The angular velocity change a torque L acting for dt makes; the body's node must be this sub-step's.
math::Dir3 inv_L(const rigid_body* rb, const math::Dir3& L, float dt);
// Moves a user-body copy along its own velocities between sub-steps.
void substep(user_rigid_body* urb, float dt);
} // namespace rbint

// What the world does to every dynamic body at the start of a sub-step: predict its pose at the end of
// it, with the rotation capped, and swap in the last safe position. Shared by the time step and by bodies
// set up during the collision phase.
void rigid_body_predict(rigid_body* rb, float delta_t);
// The same for a user body: no cap in practice, no swap.
void user_rigid_body_predict(user_rigid_body* urb, float delta_t);
