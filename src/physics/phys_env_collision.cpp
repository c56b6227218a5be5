// Collision of the simulated objects with the environment the owner's query answers: pairs for the narrow
// phase, wake-ups of the objects at rest the records stand for, the vehicles' wheel rays and the tunnel
// test that stops a group at its first environment contact.
#include "physics/phys_env_collision.h"

#include "physics/phys_gjk.h"
#include "physics/physics_system.h"
#include "physics/rbc_wheel.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
// Shared by the pair test and the tunnel probe, so both judge contact by the same threshold.
constexpr float GJK_ENV_SEP_THRESH = 1.02f;
// Lower bound on the hit normal's length in collision_epilog; it keeps the factor 1 / len below
// about a million.
constexpr float WHEEL_HIT_NORMAL_MIN_LENGTH = 1e-6f;

// One shared bit is enough: 0x6 and 0x4 meet. A zero mask meets nothing, not even another zero
// mask.
bool masks_meet(unsigned int a, unsigned int b)
{
    return (a & b) != 0;
}
bool masks_meet(const broad_phase_base* a, const broad_phase_base* b)
{
    return masks_meet(a->m_env_collision_flags, b->m_env_collision_flags);
}

// Inclusive, on x, y and z.
bool boxes_meet(const math::Dir3& a_min, const math::Dir3& a_max, const math::Dir3& b_min,
                const math::Dir3& b_max)
{
    // The comparison is written as a negated "overlaps", so a NaN bound makes the boxes count as
    // apart. Boxes that only touch do meet: [0, 1] against [1, 2] passes.
    for (unsigned long i = 0; i < 3; ++i)
        if (!(a_min[i] <= b_max[i] && a_max[i] >= b_min[i]))
            return false;
    return true;
}
bool boxes_meet(const broad_phase_base* a, const broad_phase_base* b)
{
    return boxes_meet(a->m_aabb_min_whace, a->m_aabb_max_whace, b->m_aabb_min_whace, b->m_aabb_max_whace);
}

bool passes(const broad_phase_base* a, const broad_phase_base* b)
{
    return masks_meet(a, b) && boxes_meet(a, b);
}

// The links are typed as the base record, so this cast holds only while a member list contains
// nothing but broad_phase_info objects.
broad_phase_info* next_member(broad_phase_info* m)
{
    return static_cast<broad_phase_info*>(m->m_list_bpb_next);
}

// An environment pair: the object first, no user-body test. Without a pair list (the step's memory could
// not hold its head) nothing is queued.
void queue_env_pair(broad_phase_info* object, broad_phase_info* env)
{
    if (G_BPM->g_list_phys_collide_data)
        broad_phase_queue_collision_pair(object, env, nullptr, false);
}

void wake(broad_phase_base* record, phys_auto_activate_callback* callback, broad_phase_info* bpi,
          void* user_data, unsigned int activated_flag)
{
    // Set before the callback runs, and also when there is none. The callers' loops test this flag
    // to stop, so a record is woken once until something clears it.
    record->set_flag(activated_flag, 1);
    if (callback)
        callback->auto_activate(bpi, user_data);
}

// Both entries need a rigid body, the environment's too, as each one's motion is read from it. The
// order of p1 and p2 must match the one the cache entry was looked up with; a null gjk_ci means no
// cache.
phys_gjk_input gjk_input(broad_phase_info* p1, broad_phase_info* p2, phys_gjk_cache_info* gjk_ci)
{
    phys_gjk_input d;
    d.m_cg1_translation = p1->m_rb->get_col_moved_dist();
    d.m_cg2_translation = p2->m_rb->get_col_moved_dist();
    d.gjk_cg1 = p1->m_gjk_geom;
    d.gjk_cg2 = p2->m_gjk_geom;
    d.cg1_to_world_xform = p1->m_cg_to_world_xform;
    d.cg2_to_world_xform = p2->m_cg_to_world_xform;
    d.gjk_ci = gjk_ci;
    return d;
}

// The ray in the entry's shape frame (whose rotation rows are orthonormal); a nearer hit than the ray's
// best so far becomes its hit.
void cast_wheel_ray(phys_wheel_collide_info& w, broad_phase_info* e)
{
    const math::Mat43& t = *e->m_cg_to_world_xform;
    // The inverse transform by hand: take off the translation, then dot with each rotation row.
    // With no rotation and t.w at (2, 0, 0), a ray from (5, 0, 0) starts at (3, 0, 0). The
    // direction is only rotated and keeps its length, so a hit fraction means the same in both
    // frames.
    const math::Dir3 p(w.m_ray_pos.v.x - t.w.v.x, w.m_ray_pos.v.y - t.w.v.y, w.m_ray_pos.v.z - t.w.v.z);
    const math::Dir3 start(math::Dot(p, t.x), math::Dot(p, t.y), math::Dot(p, t.z));
    const math::Dir3 dir(math::Dot(w.m_ray_dir, t.x), math::Dot(w.m_ray_dir, t.y),
                         math::Dot(w.m_ray_dir, t.z));
    float hit_t = 0.0f;
    math::Dir3 hitn;
    if (e->m_gjk_geom->ray_cast(start, dir, w.m_hit_t, &hit_t, &hitn))
    {
        w.m_hit_t = hit_t;
        // Still in the shape's frame. It is meaningful only together with m_hit_bpi, whose
        // transform collision_epilog uses to turn it to world space.
        w.m_hitn = hitn;
        w.m_hit_bpi = e;
    }
}

bool ray_meets(const phys_wheel_collide_info& w, const broad_phase_base* b)
{
    return boxes_meet(w.m_aabb_min_whace, w.m_aabb_max_whace, b->m_aabb_min_whace, b->m_aabb_max_whace);
}

// The member's first contact over its motion, with its shape shrunk for the test.
void tunnel_probe(broad_phase_info* m, broad_phase_info* env, float* smallest)
{
    // No cache entry is passed, so the query with the shrunk shape leaves nothing behind for the
    // regular pair test of the same two shapes.
    phys_gjk_input d = gjk_input(m, env, nullptr);
    phys_gjk_info info;
    if (info.phys_collide_do_gjk_collide(&d, GJK_ENV_SEP_THRESH, false, true) &&
        info.m_continuous_collision_lambda < *smallest)
        *smallest = info.m_continuous_collision_lambda;
}
} // namespace

int bpi_do_gjk_intersect(broad_phase_info* p1, broad_phase_info* p2)
{
    const unsigned int id1 = p1->m_gjk_geom_id;
    const unsigned int id2 = p2->m_gjk_geom_id;
    // The key holds the smaller id first, so (7, 3) and (3, 7) both ask for (3, 7). The last
    // argument says whether the pair was swapped: true for 7 and 3, false for equal ids.
    phys_gjk_cache_info* gjk_ci = G_BPM->g_phys_gjk_cache_system.get_gjk_cache_info(
        id1 < id2 ? id1 : id2, id1 < id2 ? id2 : id1, id1 > id2);
    phys_gjk_input d = gjk_input(p1, p2, gjk_ci);
    phys_prof_start(phys_proftimer_gjk);
    phys_gjk_info info;
    const int hit = info.phys_collide_do_gjk_collide(&d, GJK_ENV_SEP_THRESH, true, true);
    phys_prof_stop(phys_proftimer_gjk);
    return hit;
}

void collide_bpi_environment(broad_phase_info* bpi, const broad_phase_environement_query_results& bpeqr)
{
    if (!masks_meet(bpi->m_env_collision_flags, bpeqr.m_env_collision_flags))
        return;
    for (broad_phase_info_env* e = bpeqr.m_first_bpi_env; e; e = e->m_next_bpi_env)
    {
        if (!passes(bpi, e))
            continue;
        // A record that waits for activation is never queued as a contact pair. It gets the exact
        // test instead, and only until it is activated.
        if (!e->get_flag(BPI_ENV_FLAG_AUTO_ACTIVATE))
            queue_env_pair(bpi, e);
        else if (!e->get_flag(BPI_ENV_FLAG_ACTIVATED) && bpi_do_gjk_intersect(bpi, e))
            wake(e, e->m_auto_activate_callback, bpi, e->m_user_data, BPI_ENV_FLAG_ACTIVATED);
    }
    for (broad_phase_group_env* g = bpeqr.m_first_bpg_env; g; g = g->m_next_bpg_env)
    {
        if (!passes(bpi, g))
            continue;
        const bool waking = g->get_flag(BPG_ENV_FLAG_AUTO_ACTIVATE) != 0;
        for (broad_phase_info* b = g->m_list_bpi_head; b; b = next_member(b))
        {
            // Checked for each member because wake() may have set the flag in the previous turn;
            // the rest of the group then needs no exact test.
            if (waking && g->get_flag(BPG_ENV_FLAG_ACTIVATED))
                break;
            if (!passes(bpi, b))
                continue;
            if (!waking)
                queue_env_pair(bpi, b);
            else if (bpi_do_gjk_intersect(bpi, b))
                wake(g, g->m_auto_activate_callback, bpi, g->m_user_data, BPG_ENV_FLAG_ACTIVATED);
        }
    }
}

void collide_bpg_environment(broad_phase_group* bpg, const broad_phase_environement_query_results& bpeqr)
{
    rb_vehicle_model* vehicle = bpg->m_rbvm;
    phys_wheel_collide_info* rays = vehicle ? bpg->m_list_wci : nullptr;
    // Zero without a vehicle or without ray records, so the casting loops below need no null test.
    // The ray array is indexed by wheel number and must cover the vehicle's wheel count.
    const int ray_count = rays ? vehicle->get_wheel_count() : 0;

    if (masks_meet(bpg->m_env_collision_flags, bpeqr.m_env_collision_flags))
    {
        // Comes before the loops because it moves the members' bodies; the pairs and exact tests
        // below must work from the new positions.
        if (bpg->get_flag(BPB_FLAG_RECOMPUTE_XFORM))
            do_initial_tunnel_test(bpg, bpeqr);

        for (broad_phase_info_env* e = bpeqr.m_first_bpi_env; e; e = e->m_next_bpi_env)
        {
            if (!passes(bpg, e))
                continue;
            if (e->get_flag(BPI_ENV_FLAG_AUTO_ACTIVATE))
            {
                for (broad_phase_info* m = bpg->m_list_bpi_head; m && !e->get_flag(BPI_ENV_FLAG_ACTIVATED);
                     m = next_member(m))
                    if (passes(m, e) && bpi_do_gjk_intersect(m, e))
                        wake(e, e->m_auto_activate_callback, m, e->m_user_data, BPI_ENV_FLAG_ACTIVATED);
                // A record waiting for activation gives the wheels no ground either: the ray casts
                // below are skipped along with the pairs.
                continue;
            }
            for (broad_phase_info* m = bpg->m_list_bpi_head; m; m = next_member(m))
                if (passes(m, e))
                    queue_env_pair(m, e);
            for (int i = 0; i < ray_count; ++i)
                if (ray_meets(rays[i], e))
                    cast_wheel_ray(rays[i], e);
        }

        for (broad_phase_group_env* g = bpeqr.m_first_bpg_env; g; g = g->m_next_bpg_env)
        {
            if (!passes(bpg, g))
                continue;
            if (g->get_flag(BPG_ENV_FLAG_AUTO_ACTIVATE))
            {
                for (broad_phase_info* a = bpg->m_list_bpi_head; a && !g->get_flag(BPG_ENV_FLAG_ACTIVATED);
                     a = next_member(a))
                {
                    if (!passes(a, g))
                        continue;
                    for (broad_phase_info* b = g->m_list_bpi_head; b && !g->get_flag(BPG_ENV_FLAG_ACTIVATED);
                         b = next_member(b))
                        if (passes(a, b) && bpi_do_gjk_intersect(a, b))
                            wake(g, g->m_auto_activate_callback, a, g->m_user_data, BPG_ENV_FLAG_ACTIVATED);
                }
                continue;
            }
            for (broad_phase_info* a = bpg->m_list_bpi_head; a; a = next_member(a))
            {
                if (!passes(a, g))
                    continue;
                for (broad_phase_info* b = g->m_list_bpi_head; b; b = next_member(b))
                    if (passes(a, b))
                        queue_env_pair(a, b);
            }
            for (int i = 0; i < ray_count; ++i)
            {
                // The group's box rejects a ray before the members' boxes are tried one by one.
                if (!ray_meets(rays[i], g))
                    continue;
                for (broad_phase_info* b = g->m_list_bpi_head; b; b = next_member(b))
                    if (ray_meets(rays[i], b))
                        cast_wheel_ray(rays[i], b);
            }
        }
    }

    // Every wheel hears once per step; without ray records (the step's memory was full) it has no ground.
    if (vehicle)
        for (int i = 0; i < vehicle->get_wheel_count(); ++i)
        {
            // Outside the mask test, so the wheels of a group that skipped the whole query are
            // still told the outcome.
            if (rays)
                rays[i].collision_epilog(vehicle->get_wheel(i));
            else
                vehicle->get_wheel(i)->set_no_collision();
        }
}

void do_initial_tunnel_test(broad_phase_group* bpg, const broad_phase_environement_query_results& bpeqr)
{
    bpg->set_flag(BPB_FLAG_RECOMPUTE_XFORM, 0);
    for (broad_phase_info* m = bpg->m_list_bpi_head; m; m = next_member(m))
    {
        // A fraction of the member's motion; 1 means no contact on the way. Each member finds its
        // own.
        float smallest = 1.0f;
        phys_gjk_geom* geom = m->m_gjk_geom;
        const float radius = geom->get_geom_radius();
        // The radius is changed in the geometry itself, for example from 0.5 to 0.45, so anyone
        // using that shape would see it. No path may leave the loop body before it is put back.
        geom->set_geom_radius(0.9f * radius);
        for (broad_phase_info_env* e = bpeqr.m_first_bpi_env; e; e = e->m_next_bpi_env)
            if (passes(m, e))
                tunnel_probe(m, e, &smallest);
        for (broad_phase_group_env* g = bpeqr.m_first_bpg_env; g; g = g->m_next_bpg_env)
        {
            if (!passes(m, g))
                continue;
            for (broad_phase_info* b = g->m_list_bpi_head; b; b = next_member(b))
                if (passes(m, b))
                    tunnel_probe(m, b, &smallest);
        }
        geom->set_geom_radius(radius);

        rigid_body* rb = m->m_rb;
        const math::Dir3 moved = rb->m_moved_vec;
        // The body advances to the first contact and keeps the rest as its remaining motion, so
        // position plus motion still gives the same end point. With a motion of 4 and a contact at
        // 0.25, it advances 1 and keeps 3; without a contact it advances 4 and keeps 0.
        rb->m_mat.w += moved * smallest;
        rb->m_moved_vec = moved * (1.0f - smallest);
        m->collision_prolog();
    }
}

// Must run before the ray is cast in a step: it clears the last hit and resets the limit that
// later hits have to beat.
void phys_wheel_collide_info::collision_prolog(rigid_body_constraint_wheel* wheel,
                                               const math::Mat43& chassis_mat)
{
    math::Dir3 start, end;
    wheel->get_wheel_collide_segment(chassis_mat, &start, &end);
    m_ray_pos = start;
    // Taken per component, as the segment may run either way along an axis. A segment parallel to
    // an axis gives a box without thickness, which the inclusive box test still accepts.
    m_aabb_min_whace = phys_min(start, end);
    m_aabb_max_whace = phys_max(start, end);
    // Not normalised, so m_hit_t is a fraction of the segment and 1 is its far end. From height 2
    // to height 1, a hit at 0.4 lies at height 1.6.
    m_ray_dir = end - start;
    m_hitn = math::Dir3_Zero();
    m_hit_t = 1.0f;
    m_hit_bpi = nullptr;
}

void phys_wheel_collide_info::collision_epilog(rigid_body_constraint_wheel* rbc_wheel)
{
    // Done first, so each early return below leaves the wheel without ground instead of with the
    // previous step's contact.
    rbc_wheel->set_no_collision();
    if (!m_hit_bpi)
        return;
    const float len_sq = math::AbsSquared(m_hitn);
    const float len = phys_sqrt(len_sq);
    // Not finite, or too short to give a direction: no ground.
    if (!(len > WHEEL_HIT_NORMAL_MIN_LENGTH) || !std::isfinite(len))
        return;
    const math::Dir3 unit = m_hitn * (1.0f / len);
    // Turns the normal from the shape's frame to world space in place, so a second call without a
    // new collision_prolog would rotate it again.
    m_hitn = unit * *m_hit_bpi->m_cg_to_world_xform;

    const math::Dir3 point = m_ray_pos + m_ray_dir * m_hit_t;
    // The wheel is given the contact in the hit body's frame, which is reached through a different
    // transform from the shape's. The point goes through the full inverse, as it has a position;
    // the normal is only a direction.
    const math::Mat43& body = *m_hit_bpi->m_rb_to_world_xform;
    rbc_wheel->set_collision(m_hit_bpi->m_rb, phys_full_inv_multiply(body, point),
                             phys_inv_multiply(body, m_hitn));
}
