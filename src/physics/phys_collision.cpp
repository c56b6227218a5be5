// The narrow phase's work list: every queued pair of shapes through GJK, and each touching pair through
// the contact manifold, one after another in list order.
#include "physics/phys_collision.h"

#include "physics/phys_broad_phase.h"
#include "physics/phys_contact_manifold.h"
#include "physics/phys_gjk.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"

namespace
{
// Shapes closer than this count as touching; the skins of the contact manifold lie within it.
constexpr float NARROW_PHASE_SEP_THRESH = 1.02f;
} // namespace

void phys_collision_multithreaded::init() {}

#ifdef BRANDVELL_TEST_HOOKS
void (*phys_collision_multithreaded::g_manifold_scratch_watch)(char* scratch, int size, bool done) = nullptr;
#endif

void phys_collision_multithreaded::process_list_do_gjk_collide_and_contact_manifold(
    list_phys_collide_data* list_pcd)
{
    // One GJK record and one manifold scratch serve the whole list.
    phys_gjk_info gjk_info;
    phys_contact_manifold_process cmp;
    cmp.m_cpi_allocater = contact_point_info::get_cpi_allocater();
#ifdef BRANDVELL_TEST_HOOKS
    if (g_manifold_scratch_watch)
        g_manifold_scratch_watch(cmp.m_allocater_memory, PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE, false);
#endif
    for (phys_collision_pair* pcp = list_pcd->m_pcd_list.m_first; pcp; pcp = pcp->m_next_link)
    {
        phys_prof_start(phys_proftimer_gjk);
        phys_gjk_input input;
        input.m_cg1_translation = pcp->m_bpi1->m_rb->get_col_moved_dist();
        input.m_cg2_translation = pcp->m_bpi2->m_rb->get_col_moved_dist();
        input.gjk_cg1 = pcp->m_bpi1->m_gjk_geom;
        input.gjk_cg2 = pcp->m_bpi2->m_gjk_geom;
        input.cg1_to_world_xform = pcp->m_bpi1->m_cg_to_world_xform;
        input.cg2_to_world_xform = pcp->m_bpi2->m_cg_to_world_xform;
        input.gjk_ci = pcp->m_gjk_ci;
        const int touching =
            gjk_info.phys_collide_do_gjk_collide(&input, NARROW_PHASE_SEP_THRESH, false, true);
        phys_prof_stop(phys_proftimer_gjk);
        phys_prof_start(phys_proftimer_contact_manifold);
        if (touching)
            cmp.process(pcp, &gjk_info);
        phys_prof_stop(phys_proftimer_contact_manifold);
    }
#ifdef BRANDVELL_TEST_HOOKS
    if (g_manifold_scratch_watch)
        g_manifold_scratch_watch(cmp.m_allocater_memory, PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE, true);
#endif
}
