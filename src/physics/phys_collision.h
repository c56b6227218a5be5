// The narrow phase's work list: the pairs of shapes the broad phase queued this step, collided one after
// another; the touching ones become contacts.
#pragma once

#include "physics/phys_memory.h"

struct broad_phase_info;
struct phys_gjk_cache_info;

struct phys_collision_pair : phys_link_list_base<phys_collision_pair>
{
    broad_phase_info* m_bpi1;
    broad_phase_info* m_bpi2;
    phys_gjk_cache_info* m_gjk_ci; // null: no warm start
};

namespace phys_collision_multithreaded
{
struct list_phys_collide_data
{
    phys_link_list<phys_collision_pair> m_pcd_list;
};

void init();
// GJK on every pair in list order; the touching pairs' contacts filed under their contact constraints.
void process_list_do_gjk_collide_and_contact_manifold(list_phys_collide_data* list_pcd);

#ifdef BRANDVELL_TEST_HOOKS
// Test builds: called with the list's manifold scratch before its first pair (done false) and after its
// last (done true), so that a test can paint the scratch and find how far the pairs wrote into it.
extern void (*g_manifold_scratch_watch)(char* scratch, int size, bool done);
#endif
} // namespace phys_collision_multithreaded
