// The test kit's environment query, wake-up hook, collision callback and contact-parameter hook.
#include "support/phys_kit_env.h"

#include "physics/phys_collision.h"
#include "physics/physics_system.h"

#include <new>

// Answers the broad phase's environment queries from one ground box and a list of props, and
// supplies the collision and contact-parameter callbacks that go with them. A query compares the
// asked box with each thing's widened bounds, finds or builds its record in G_BPM's collision
// memory, and links the record into the answer. The address of the ground shape or of the prop is
// the key under which later queries find the same record. Records hold pointers to the
// environment's shapes and matrices, so both must stay in place while records are in use.
PhysKitCpiSettings g_phys_kit_cpi_settings;

namespace
{
constexpr float KIT_GROUND_HALF_WIDTH = 4096.0f;
constexpr float KIT_GROUND_HALF_DEPTH = 64.0f;
constexpr float KIT_BOX_WIDENING = 0.51f; // as the broad phase widens every swept box

// The comparisons are inclusive, so boxes that merely touch count as overlapping. A NaN bound
// fails its comparison and gives no overlap.
bool kit_boxes_overlap(const math::Dir3& a_min, const math::Dir3& a_max, const math::Dir3& b_min,
                       const math::Dir3& b_max)
{
    for (unsigned long i = 0; i < 3; ++i)
        if (!(a_min[i] <= b_max[i] && a_max[i] >= b_min[i]))
            return false;
    return true;
}

// The record's box as the broad phase computes it for a shape that does not move.
void kit_box(phys_gjk_geom* shape, const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max)
{
    shape->calc_aabb(xform, aabb_min, aabb_max);
    // Widening applies to both sides: an extent of 0 to 10 becomes -0.51 to 10.51.
    const math::Dir3 w(KIT_BOX_WIDENING, KIT_BOX_WIDENING, KIT_BOX_WIDENING);
    *aabb_min -= w;
    *aabb_max += w;
}

// Gives null when the collision memory has no room, which callers must check. The object lives in
// that memory, so nothing here deletes it or runs its destructor.
template <typename T> T* kit_carve()
{
    char* mem = G_BPM->g_collision_memory_buffer.allocate(static_cast<int>(sizeof(T)), alignof(T), "kit env");
    return mem ? ::new (static_cast<void*>(mem)) T() : nullptr;
}

// One shape bound to the environment body.
void kit_fill_entry(broad_phase_info* bpi, phys_gjk_geom* shape, math::Mat43* xform, unsigned int geom_id,
                    unsigned int env_collision_flags, int surface_type)
{
    rigid_body* env = phys_sys::get_environment_rigid_body();
    // This overwrites the whole flag word, so a caller adds its own flags after the fill, as the
    // query does for auto-activation.
    bpi->m_flags = BPB_FLAG_IS_BPI;
    bpi->m_list_bpb_next = nullptr;
    bpi->m_list_bpb_cluster_next = nullptr;
    bpi->m_sap_node = nullptr;
    bpi->m_env_collision_flags = env_collision_flags;
    bpi->m_rb = env;
    bpi->m_rb_to_world_xform = &env->m_mat;
    // Both pointers take the shape's world matrix, which is right for the body-relative one only
    // while the environment body's own matrix is the identity. The matrix is not copied, so it
    // must outlive the record.
    bpi->m_cg_to_world_xform = xform;
    bpi->m_cg_to_rb_xform = xform;
    bpi->m_gjk_geom = shape;
    bpi->m_gjk_geom_id = geom_id;
    bpi->m_surface_type = surface_type;
    bpi->m_client_data = nullptr;
    kit_box(shape, *xform, &bpi->m_aabb_min_whace, &bpi->m_aabb_max_whace);
}
} // namespace

int PhysKitWakeHook::auto_activate(broad_phase_info* bpi, void* auto_activate_data)
{
    // The count and arguments are stored before on_wake runs, so the function can already read
    // them from the hook.
    ++m_calls;
    m_last_bpi = bpi;
    m_last_data = auto_activate_data;
    if (on_wake)
        on_wake(bpi, auto_activate_data);
    return 1;
}

PhysKitEnvironment::PhysKitEnvironment()
    : m_ground_shape(math::Dir3(KIT_GROUND_HALF_WIDTH, KIT_GROUND_HALF_WIDTH, KIT_GROUND_HALF_DEPTH))
{
    place_ground();
}

void PhysKitEnvironment::place_ground()
{
    m_ground_xform = PHYS_IDENTITY_MATRIX;
    // The box's centre lies half its depth under the top face: a ground height of 10 puts the
    // centre at z = -54 and the underside at -118.
    m_ground_xform.w = math::Position3(0.0f, 0.0f, m_ground_height - KIT_GROUND_HALF_DEPTH);
}

PhysKitProp& PhysKitEnvironment::add_prop()
{
    // A deque leaves its existing elements in place when it grows at the end, which the query
    // relies on in using each prop's address as a key.
    m_props.emplace_back();
    return m_props.back();
}

PhysKitProp& PhysKitEnvironment::add_prop(phys_gjk_geom* shape, const math::Mat43& xform,
                                          unsigned int geom_id, PhysKitWakeHook* hook, bool as_group)
{
    PhysKitProp& prop = add_prop();
    prop.members.push_back(PhysKitProp::member{shape, xform, geom_id});
    prop.hook = hook;
    prop.as_group = as_group;
    return prop;
}

// The answer lists the ground first, then the props in the order they were added. The asked mask
// is recorded but filters nothing here.
void PhysKitEnvironment::query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace,
                               unsigned int env_collision_flags,
                               broad_phase_environement_query_results* bpeqr)
{
    ++m_query_count;
    m_query_min.push_back(aabb_min_wace);
    m_query_max.push_back(aabb_max_wace);
    m_query_flags.push_back(env_collision_flags);
    *bpeqr = broad_phase_environement_query_results{};
    bpeqr->m_env_collision_flags = m_answer_env_collision_flags;

    // Each tail points at the link to be written next, at first the list's head, so the first
    // record needs no case of its own.
    broad_phase_info_env** entry_tail = &bpeqr->m_first_bpi_env;
    broad_phase_group_env** group_tail = &bpeqr->m_first_bpg_env;
    auto answer_entry = [&](broad_phase_info_env* e)
    {
        // A record found again may still carry the link from an earlier answer, so it is cleared
        // before the record becomes the tail.
        e->m_next_bpi_env = nullptr;
        *entry_tail = e;
        entry_tail = &e->m_next_bpi_env;
        ++bpeqr->m_list_bpi_env_count;
    };
    auto answer_group = [&](broad_phase_group_env* g)
    {
        g->m_next_bpg_env = nullptr;
        *group_tail = g;
        group_tail = &g->m_next_bpg_env;
        ++bpeqr->m_list_bpg_env_count;
    };
    auto& entries = G_BPM->g_broad_phase_info_env_database;
    auto& groups = G_BPM->g_broad_phase_group_env_database;

    // One record per thing per step, whichever clusters ask, so that a wake-up runs at most once.
    if (m_ground_enabled)
    {
        // Placed anew on every query, so that a changed m_ground_height is taken up.
        place_ground();
        math::Dir3 lo, hi;
        kit_box(&m_ground_shape, m_ground_xform, &lo, &hi);
        if (kit_boxes_overlap(lo, hi, aabb_min_wace, aabb_max_wace))
        {
            void* key = &m_ground_shape;
            broad_phase_info_env* e = entries.find(key);
            // Memory is taken only when the lookup finds nothing; e stays null when that fails
            // too.
            if (!e && (e = kit_carve<broad_phase_info_env>()) != nullptr)
            {
                kit_fill_entry(e, &m_ground_shape, &m_ground_xform, m_ground_geom_id,
                               m_ground_env_collision_flags, m_ground_surface_type);
                e->m_auto_activate_callback = nullptr;
                entries.add(key, e);
            }
            if (e)
                answer_entry(e);
            else
                ++m_records_dropped;
        }
    }

    for (PhysKitProp& prop : m_props)
    {
        if (prop.members.empty())
            continue;
        // The prop is tested by the union of its members' boxes, so a gap between members counts
        // as covered: members at x 0 to 1 and 10 to 11 also answer a box at x = 5.
        math::Dir3 lo, hi;
        kit_box(prop.members[0].shape, prop.members[0].xform, &lo, &hi);
        for (size_t i = 1; i < prop.members.size(); ++i)
        {
            math::Dir3 mlo, mhi;
            kit_box(prop.members[i].shape, prop.members[i].xform, &mlo, &mhi);
            lo = phys_min(lo, mlo);
            hi = phys_max(hi, mhi);
        }
        if (!kit_boxes_overlap(lo, hi, aabb_min_wace, aabb_max_wace))
            continue;
        void* key = &prop;
        if (!prop.as_group)
        {
            broad_phase_info_env* e = entries.find(key);
            if (!e && (e = kit_carve<broad_phase_info_env>()) != nullptr)
            {
                PhysKitProp::member& m = prop.members[0];
                kit_fill_entry(e, m.shape, &m.xform, m.geom_id, prop.env_collision_flags, prop.surface_type);
                if (prop.hook)
                    e->m_flags |= BPI_ENV_FLAG_AUTO_ACTIVATE;
                e->m_auto_activate_callback = prop.hook;
                entries.add(key, e);
            }
            if (e)
                answer_entry(e);
            else
                ++m_records_dropped;
            continue;
        }
        // The hook and its flag go on the group alone; the member records carry neither.
        broad_phase_group_env* g = groups.find(key);
        if (!g && (g = kit_carve<broad_phase_group_env>()) != nullptr)
        {
            g->m_flags = prop.hook ? BPG_ENV_FLAG_AUTO_ACTIVATE : 0u;
            g->m_list_bpb_next = nullptr;
            g->m_list_bpb_cluster_next = nullptr;
            g->m_sap_node = nullptr;
            g->m_env_collision_flags = prop.env_collision_flags;
            g->m_list_bpi_head = nullptr;
            g->m_bpi_count = 0;
            g->m_rbvm = nullptr;
            g->m_list_wci = nullptr;
            // The members' boxes were widened before they were joined, so the union is not widened
            // again.
            g->m_aabb_min_whace = lo;
            g->m_aabb_max_whace = hi;
            g->m_auto_activate_callback = prop.hook;
            broad_phase_info* last = nullptr;
            for (PhysKitProp::member& m : prop.members)
            {
                broad_phase_info* b = kit_carve<broad_phase_info>();
                // When memory runs out part way, the group keeps the members already made: with
                // room for two of three, it is answered with two.
                if (!b)
                    break;
                kit_fill_entry(b, m.shape, &m.xform, m.geom_id, prop.env_collision_flags, prop.surface_type);
                // Linking at the end keeps the records in the order of prop.members.
                if (last)
                    last->m_list_bpb_next = b;
                else
                    g->m_list_bpi_head = b;
                last = b;
                ++g->m_bpi_count;
            }
            // An empty group is not entered in the database, so a later query tries to build it
            // again.
            if (g->m_bpi_count == 0)
                g = nullptr; // a group has at least one member
            else
                groups.add(key, g);
        }
        if (g)
            answer_group(g);
        else
            ++m_records_dropped;
    }
}

void PhysKitInstall(PhysKitEnvironment* environment)
{
    // Only the pointer is kept, so the environment must stay alive until another, or null, is
    // installed.
    G_BPM->g_broad_phase_terrain_query_callback = environment;
    phys_sys::set_collision_callback(PhysKitCollisionCallback);
    phys_sys::set_cpi_params_callback(PhysKitCpiParams);
}

broad_phase_info* PhysKitAddEntry(rigid_body* rb, phys_gjk_geom* shape, unsigned int geom_id,
                                  unsigned int env_collision_flags)
{
    // Static because every entry made here keeps a pointer to it after the function returns.
    static math::Mat43 identity = PHYS_IDENTITY_MATRIX;
    broad_phase_info* bpi = create_broad_phase_info();
    if (!bpi)
        return nullptr;
    bpi->m_env_collision_flags = env_collision_flags;
    bpi->m_list_bpb_cluster_next = nullptr;
    bpi->m_rb = rb;
    bpi->m_rb_to_world_xform = &rb->m_mat;
    // Pointing at the body's own matrix makes the shape follow the body without any update of the
    // entry.
    bpi->m_cg_to_world_xform = &rb->m_mat;
    bpi->m_cg_to_rb_xform = &identity;
    bpi->m_gjk_geom = shape;
    bpi->m_gjk_geom_id = geom_id;
    bpi->m_surface_type = 0;
    bpi->m_client_data = nullptr;
    bpi->m_aabb_min_whace = math::Dir3_Zero();
    bpi->m_aabb_max_whace = math::Dir3_Zero();
    return bpi;
}

void PhysKitCollisionCallback()
{
    // Static storage keeps this large block off the stack, but all calls share it, so two must
    // never run at once.
    alignas(16) static char scratch[PHYS_KIT_SCRATCH_SIZE];
    broad_phase_process(scratch, PHYS_KIT_SCRATCH_SIZE);
}

void PhysKitCpiParams(contact_point_info* cpi, phys_collision_pair* pcp)
{
    // The settings are read on each call, so a test's change applies from the next contact on.
    cpi->m_fric_coef = g_phys_kit_cpi_settings.friction;
    cpi->m_bounce_coef = g_phys_kit_cpi_settings.bounce;
    cpi->m_max_restitution_vel = g_phys_kit_cpi_settings.max_restitution_vel;
    // The assignment replaces whatever flags the contact had, and the mask stops a large priority
    // from spilling into other bits.
    cpi->m_flags = g_phys_kit_cpi_settings.priority & CONTACT_PRIORITY_MASK;
    cpi->m_rb2_entity = pcp->m_bpi2;
}
