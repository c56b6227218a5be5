// Contacts: the points one colliding pair of shapes yields in a step, filed under the one contact
// constraint the world keeps per pair of bodies, with the previous step's points kept beside the current
// ones for warm starting.
#pragma once

#include "physics/phys_avl_tree.h"
#include "physics/phys_constraint.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

// The impulses of one contact point pair that the solver keeps for the next step.
struct pulse_sum_cache_info
{
    pulse_sum_cache m_ps_cache_list[3]; // normal, friction, unused
};

// One block: the record, then its point pairs' b1 positions, b2 positions and caches.
struct contact_point_info
{
    math::Dir3 m_normal; // from the constraint's b1 toward its b2
    math::Dir3 m_contact_rigid_body_vel;
    float m_fric_coef;
    float m_bounce_coef;
    float m_max_restitution_vel;
    int m_flags; // bits 0-2: the solver priority
    int m_point_pair_count;
    math::Dir3* m_list_b1_r_loc;
    math::Dir3* m_list_b2_r_loc;
    pulse_sum_cache_info* m_list_pulse_sum_cache_info;
    contact_point_info* m_next_link;
    void* m_rb2_entity;
    float m_translation_lambda;

    // The buffer that receives the points of the sub-step under way.
    static phys_memory_heap* get_cpi_allocater();
    // A block for n point pairs with its arrays laid out, m_point_pair_count = n and m_flags = 0; null, with
    // the heap unchanged, when the block does not fit.
    static contact_point_info* create_cpi(int n, phys_memory_heap* heap);
};

constexpr int CONTACT_PRIORITY_MASK = 0x7;

// The pair of bodies ordered by address, so that either order names one contact.
struct rigid_body_pair_key
{
    rigid_body* m_b1;
    rigid_body* m_b2;

    rigid_body_pair_key() = default;
    rigid_body_pair_key(rigid_body* b1, rigid_body* b2);
};
int phys_avl_compare(const rigid_body_pair_key& a, const rigid_body_pair_key& b);

struct rigid_body_constraint_contact : rigid_body_constraint
{
    phys_simple_link_list<contact_point_info> m_list_contact_point_info_buffer_1; // this step's, newest first
    phys_simple_link_list<contact_point_info> m_list_contact_point_info_buffer_2; // the previous step's
    unsigned int m_solver_priority; // the priority of the point info added last
    phys_inplace_avl_tree_node<rigid_body_constraint_contact> m_avl_tree_node;
    rigid_body_pair_key m_avl_key;

    struct avl_tree_accessor
    {
        static phys_inplace_avl_tree_node<rigid_body_constraint_contact>* get_node(rigid_body_constraint_contact* c)
        {
            return &c->m_avl_tree_node;
        }
        static rigid_body_pair_key* get_key(rigid_body_constraint_contact* c) { return &c->m_avl_key; }
    };

    rigid_body_constraint_contact() : m_solver_priority(0) {}
    // Takes the contact out of the world's search tree; the point lists are left alone.
    ~rigid_body_constraint_contact();

    // The point pairs of the current list.
    int current_point_pair_count() const;
    // Each sub-step: the previous list is given up (the rows come from the current list).
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
    // After the partition's last sub-step: contacts with the environment lower b1's safe fraction, and the
    // current list becomes the previous one.
    void epilog_vel_constraint(float delta_t);
};

using phys_rbc_contact_tree =
    phys_inplace_avl_tree<rigid_body_pair_key, rigid_body_constraint_contact, rigid_body_constraint_contact::avl_tree_accessor>;
