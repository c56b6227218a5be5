/*
 * Drives the collision of moving objects and vehicle wheels with environment entries, and checks
 * what each call leaves behind. The fixture points the global G_BPM at a heap and pair list it
 * owns, so the collide functions can be called directly, outside a step. Tests build entries with
 * env_box, chain them into a query result with answer, and hand that with a sphere, a vehicle
 * group or a hand-made group to the function under test. Results are then read from the pair list,
 * the wake hook, the wheel or the body. An object's collision_prolog must run before it is
 * collided, because it prepares the swept boxes and wheel rays.
 */
#include "physics/phys_collision.h"
#include "physics/phys_env_collision.h"
#include "physics/physics_system.h"
#include "physics/rbc_wheel.h"
#include "support/phys_kit_env.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace
{
const math::Dir3 kZero{0, 0, 0};

math::Mat43 At(const math::Dir3& p)
{
    math::Mat43 m = PHYS_IDENTITY_MATRIX;
    m.w = math::Position3(p.v.x, p.v.y, p.v.z);
    return m;
}

// Every radius the shape is given, in order.
class RadiusWatchingSphere : public PhysKitSphere
{
  public:
    using PhysKitSphere::PhysKitSphere;
    // Records the value before passing it on, so a temporary radius that is later restored still
    // leaves a trace. The final radius alone could not show it.
    void set_geom_radius(float radius) override
    {
        set_radii.push_back(radius);
        PhysKitSphere::set_geom_radius(radius);
    }
    std::vector<float> set_radii;
};

struct EnvCollision : ::testing::Test
{
    PhysTestWorld w;
    // Deques, because entries keep the addresses of these elements: emplace_back on a deque leaves
    // existing elements where they are, while a vector could reallocate and leave the stored
    // pointers dangling.
    std::deque<PhysKitSphere> spheres;
    std::deque<PhysKitBox> boxes;
    std::deque<broad_phase_info_env> env_entries;
    std::deque<math::Mat43> env_xforms;
    unsigned int next_id = 1;
    // A collision memory and pair list of our own, for calls made outside a step.
    alignas(16) char block[4096];
    phys_collision_multithreaded::list_phys_collide_data list;

    void SetUp() override
    {
        // The global manager now points into this fixture. TearDown has to undo both assignments
        // before block and list are destroyed.
        G_BPM->g_collision_memory_buffer.set(block, sizeof(block));
        G_BPM->g_list_phys_collide_data = &list;
    }
    void TearDown() override
    {
        if (!G_BPM) // a test that made a world of its own has forgotten it
            return;
        G_BPM->g_list_phys_collide_data = nullptr;
        G_BPM->g_collision_memory_buffer = phys_memory_heap{};
    }

    // Walks the whole chain, so the count covers every pair queued since the fixture was built,
    // not just those of the last call.
    int queued() const
    {
        int n = 0;
        for (phys_collision_pair* p = list.m_pcd_list.m_first; p; p = p->m_next_link)
            ++n;
        return n;
    }
    rigid_body* body(const math::Dir3& pos, const math::Dir3& moved = kZero)
    {
        rigid_body* rb = w.box(1.0f, math::Dir3(1, 1, 1), pos, kZero);
        rb->m_moved_vec = moved;
        return rb;
    }
    // The prolog runs last, once the entry has its body, shape and mask. The shape has radius 1,
    // and each call takes a new identifier.
    broad_phase_info* sphere(const math::Dir3& pos, unsigned int mask = 1)
    {
        spheres.emplace_back(1.0f);
        broad_phase_info* bpi = PhysKitAddEntry(body(pos), &spheres.back(), next_id++, mask);
        bpi->collision_prolog();
        return bpi;
    }
    // An environment box on the environment body, with its swept box.
    broad_phase_info_env* env_box(const math::Dir3& half, const math::Dir3& at, unsigned int flags = 0,
                                  unsigned int mask = 1)
    {
        boxes.emplace_back(half);
        env_xforms.push_back(At(at));
        env_entries.emplace_back();
        broad_phase_info_env* e = &env_entries.back();
        rigid_body* env = phys_sys::get_environment_rigid_body();
        e->m_flags = BPB_FLAG_IS_BPI | flags;
        e->m_list_bpb_next = nullptr;
        e->m_env_collision_flags = mask;
        e->m_rb = env;
        e->m_rb_to_world_xform = &env->m_mat;
        // World and body placement share one matrix, so the entry's body frame is treated as the
        // world frame. Hit points stored relative to the environment body can therefore be
        // compared with world heights.
        e->m_cg_to_world_xform = &env_xforms.back();
        e->m_cg_to_rb_xform = &env_xforms.back();
        e->m_gjk_geom = &boxes.back();
        // The offset of 1000 keeps these identifiers apart from the small ones that sphere and
        // TestVehicle take from the same counter.
        e->m_gjk_geom_id = 1000 + next_id++;
        e->m_surface_type = 0;
        e->m_user_data = e;
        e->m_auto_activate_callback = nullptr;
        e->m_next_bpi_env = nullptr;
        e->collision_prolog();
        return e;
    }
    // Chains the entries in the order given, since tail always points at the link to be written
    // next. The links live in the entries themselves, so a later answer with the same entries
    // relinks them, and an entry listed twice would point to itself and make the chain endless. An
    // empty list leaves the head null.
    static broad_phase_environement_query_results answer(std::vector<broad_phase_info_env*> entries,
                                                         unsigned int mask = 1)
    {
        broad_phase_environement_query_results r{};
        broad_phase_info_env** tail = &r.m_first_bpi_env;
        for (broad_phase_info_env* e : entries)
        {
            e->m_next_bpi_env = nullptr;
            *tail = e;
            tail = &e->m_next_bpi_env;
        }
        r.m_env_collision_flags = mask;
        return r;
    }
};

// A vehicle group of one chassis member and one wheel, its ray set up by the group's prolog.
struct TestVehicle
{
    PhysKitBox chassis_shape{math::Dir3(2, 1, 0.5f)};
    rb_vehicle_model model;
    rigid_body_constraint_wheel* wheel = nullptr;
    broad_phase_group group;

    // The group points at the model and the member at chassis_shape, both inside this object, so a
    // TestVehicle has to stay where it was built; a copy would still refer to the first one's
    // members.
    TestVehicle(EnvCollision& t, const math::Dir3& at, unsigned int mask)
    {
        rigid_body* chassis = t.body(at);
        broad_phase_info* member = PhysKitAddEntry(chassis, &chassis_shape, t.next_id++, mask);
        // The member leaves the broad phase's list and its next link is cleared, so the group's
        // own chain ends after one entry, in agreement with m_bpi_count.
        bpb_list_remove(member);
        member->m_list_bpb_next = nullptr;
        wheel = phys_sys::create_rbc_wheel(chassis, nullptr, 0);
        wheel->m_b1_wheel_center_loc = math::Dir3(0, 0, 0);
        wheel->m_b1_suspension_dir_loc = math::Dir3(0, 0, -1);
        wheel->m_wheel_radius = 10.0f; // the ray runs from 10 above the chassis origin to 10 below
        // The wheel starts grounded on a body, so a test that finds it without ground has seen the
        // collision take the contact away, not a value that was never set.
        wheel->m_wheel_flags = RBC_WHEEL_GROUNDED;
        wheel->b2 = chassis;
        model.m_wheels.m_buffer[0] = wheel;
        model.m_wheels.m_alloc_count = 1;
        group.m_flags = 0;
        group.m_list_bpb_next = nullptr;
        group.m_sap_node = nullptr;
        group.m_list_bpi_head = member;
        group.m_bpi_count = 1;
        group.m_rbvm = &model;
        group.m_list_wci = nullptr;
        // Has to come after the wheel and the model are filled in, as the ray is derived from
        // them.
        group.collision_prolog();
    }
};

// Two spheres touch one prop in the same step, yet its hook may run just once, and for a
// predictable object. The four cases cover a prop and objects held either as single entries or as
// groups, which take different paths.
TEST_F(EnvCollision, AWakeUpRunsOncePerRecordAndStepForTheFirstObjectInClusterOrder)
{
    struct Case
    {
        const char* name;
        bool prop_as_group, objects_as_groups;
    };
    const Case cases[] = {
        {"entry wakes from entries", false, false},
        {"group wakes from entries", true, false},
        {"entry wakes from groups", false, true},
        {"group wakes from groups", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // World, environment and hook are new for each case, so the call counts below belong to
        // that case alone.
        PhysTestWorld world;
        PhysKitEnvironment env;
        env.m_ground_enabled = false;
        PhysKitInstall(&env);
        PhysKitBox prop(math::Dir3(1, 1, 1));
        PhysKitWakeHook hook;
        env.add_prop(&prop, At(math::Dir3(0, 0, 50)), 900, &hook, c.prop_as_group);
        // Both touch the prop; the later one in sort order joins the cluster's chain in front.
        broad_phase_info* low = sphere(math::Dir3(-1.5f, 0, 50));
        // At x = 1.5 with radius 1 the sphere reaches in to 0.5, half a unit inside the prop's
        // face at 1. The two spheres stay 1 apart, so they do not touch each other.
        broad_phase_info* high = sphere(math::Dir3(1.5f, 0, 50));
        if (c.objects_as_groups)
            for (broad_phase_info* member : {low, high})
            {
                bpb_list_remove(member);
                member->m_list_bpb_next = nullptr;
                broad_phase_group* g = create_broad_phase_group();
                ASSERT_NE(g, nullptr);
                g->m_flags = 0;
                g->m_list_bpi_head = member;
                g->m_bpi_count = 1;
                g->m_rbvm = nullptr;
                g->m_list_wci = nullptr;
                g->m_sap_node = nullptr;
            }
        PhysKitCollisionCallback();
        EXPECT_EQ(hook.m_calls, 1);
        // In the group cases too, the hook is given the member entry and not the group around it.
        EXPECT_EQ(hook.m_last_bpi, high);
        // A second step wakes the prop again: the limit of one call holds within a step, not for
        // the prop's lifetime.
        PhysKitCollisionCallback();
        EXPECT_EQ(hook.m_calls, 2);
    }
}

// Overlapping bounds are only a first filter; waking needs the shapes themselves to be close. The
// second half shows that a touched auto-activating entry calls its hook but is not queued as a
// pair.
TEST_F(EnvCollision, ABoxOverlapWithoutShapeContactWakesNothingAndQueuesNothing)
{
    PhysKitWakeHook hook;
    broad_phase_info_env* prop = env_box(math::Dir3(1, 1, 1), kZero, BPI_ENV_FLAG_AUTO_ACTIVATE);
    prop->m_auto_activate_callback = &hook;
    // Off the corner along the diagonal: the boxes meet, the shapes stay 1.6 apart.
    broad_phase_info* s = sphere(math::Dir3(2.5f, 2.5f, 2.5f));
    // Guards the premise. If the bounds did not meet, the checks below would pass without the
    // shape test ever being reached. The 1.6 is 1.5 * sqrt(3) = 2.598 from corner to centre, less
    // the radius of 1.
    ASSERT_LE(s->m_aabb_min_whace.v.x, prop->m_aabb_max_whace.v.x);
    collide_bpi_environment(s, answer({prop}));
    EXPECT_EQ(hook.m_calls, 0);
    EXPECT_EQ(prop->get_flag(BPI_ENV_FLAG_ACTIVATED), 0u);
    EXPECT_EQ(queued(), 0);

    broad_phase_info* touching = sphere(math::Dir3(1.5f, 0, 0));
    collide_bpi_environment(touching, answer({prop}));
    EXPECT_EQ(hook.m_calls, 1);
    EXPECT_EQ(queued(), 0);
}

// The object's mask is tested against the mask of the answer: 0x2 & 0x1 is 0, so nothing is
// collided even though both entries carry 0x3. Wheels still need their old contact cleared, or
// they would go on standing on ground they were not tested against.
TEST_F(EnvCollision, AnObjectWhoseMaskMissesTheAnswerIsLeftAloneButItsWheelsLoseTheGround)
{
    PhysKitWakeHook hook;
    broad_phase_info_env* ground = env_box(math::Dir3(100, 100, 1), math::Dir3(0, 0, -1), 0, 0x3);
    broad_phase_info_env* waking =
        env_box(math::Dir3(1, 1, 1), math::Dir3(0, 0, 1), BPI_ENV_FLAG_AUTO_ACTIVATE, 0x3);
    waking->m_auto_activate_callback = &hook;
    const broad_phase_environement_query_results r = answer({ground, waking}, 0x1);

    // The sphere sits at the waking box's centre and reaches the ground's top at z = 0, so only
    // the mask can keep the hook and the pair list untouched.
    collide_bpi_environment(sphere(math::Dir3(0, 0, 1), 0x2), r);
    TestVehicle v(*this, math::Dir3(20, 0, 2), 0x2);
    collide_bpg_environment(&v.group, r);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(hook.m_calls, 0);
    ASSERT_NE(v.group.m_list_wci, nullptr);
    EXPECT_EQ(v.group.m_list_wci[0].m_hit_bpi, nullptr); // no ray was cast
    EXPECT_FALSE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
    EXPECT_EQ(v.wheel->b2, nullptr);

    // The same answer with a shared bit pairs the sphere and grounds the wheel.
    collide_bpg_environment(&v.group, answer({ground, waking}, 0x3));
    // Now 0x2 & 0x3 is not zero. The ray from z = 12 to -8 is cast and meets the ground's top at z
    // = 0.
    EXPECT_TRUE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
}

// Both orders are needed: with the low box first its hit must be replaced, with the high box first
// the later, farther hit must be refused.
TEST_F(EnvCollision, AWheelTakesTheNearestHitWhateverTheOrderOfTheEntries)
{
    for (bool high_first : {true, false})
    {
        SCOPED_TRACE(high_first ? "high first" : "low first");
        // Two boxes under the ray, tops at 5 and 2; the ray runs from 10 down to -10.
        broad_phase_info_env* high = env_box(math::Dir3(3, 3, 1), math::Dir3(0, 0, 4));
        broad_phase_info_env* low = env_box(math::Dir3(3, 3, 1), math::Dir3(0, 0, 1));
        TestVehicle v(*this, kZero, 1);
        collide_bpg_environment(&v.group, high_first ? answer({high, low}) : answer({low, high}));
        const phys_wheel_collide_info& ray = v.group.m_list_wci[0];
        EXPECT_EQ(ray.m_hit_bpi, high);
        // The ray is 20 long, so the top at 5 gives (10 - 5) / 20 = 0.25, while the top at 2 would
        // give 0.4.
        EXPECT_FLOAT_EQ(ray.m_hit_t, 0.25f);
        ASSERT_TRUE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
        EXPECT_EQ(v.wheel->b2, phys_sys::get_environment_rigid_body());
        EXPECT_FLOAT_EQ(v.wheel->m_b2_hitp_loc.v.z, 5.0f);
        EXPECT_FLOAT_EQ(v.wheel->m_b2_hitn_loc.v.z, 1.0f);
    }
}

// Passing the bounds check must not count as a hit. The fraction stays at 1, the full ray, and the
// null entry is what marks the miss.
TEST_F(EnvCollision, ARayWhoseBoxMeetsAnEntryItMissesLeavesTheWheelWithoutGround)
{
    // The entry's widened box reaches over the ray at x = 0; the box itself starts at x = 0.3.
    broad_phase_info_env* beside = env_box(math::Dir3(1, 1, 1), math::Dir3(1.3f, 0, 0));
    TestVehicle v(*this, kZero, 1);
    collide_bpg_environment(&v.group, answer({beside}));
    EXPECT_EQ(v.group.m_list_wci[0].m_hit_t, 1.0f);
    EXPECT_EQ(v.group.m_list_wci[0].m_hit_bpi, nullptr);
    EXPECT_FALSE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
}

// Follows one hit through both frame changes. The normal goes from the shape's frame to world and
// then to the body's, while the hit point comes from the ray and goes straight from world to the
// body's. Different turns for shape and body make a mixed-up transform show in the numbers.
TEST_F(EnvCollision, TheEpilogHandsTheWheelItsHitInTheHitBodysFrame)
{
    // The shape turned a quarter about x (its z axis along world -y), the body a quarter about z and
    // moved; a hit normal of length 3 along the shape's z.
    math::Mat43 shape_at;
    shape_at.x = math::Dir3(1, 0, 0);
    shape_at.y = math::Dir3(0, 0, 1);
    shape_at.z = math::Dir3(0, -1, 0);
    shape_at.w = math::Position3(5, 0, 0);
    math::Mat43 body_at;
    body_at.x = math::Dir3(0, 1, 0);
    body_at.y = math::Dir3(-1, 0, 0);
    body_at.z = math::Dir3(0, 0, 1);
    body_at.w = math::Position3(1, 2, 3);
    rigid_body* hit_body = body(kZero);
    broad_phase_info hit{};
    hit.m_rb = hit_body;
    hit.m_cg_to_world_xform = &shape_at;
    hit.m_rb_to_world_xform = &body_at;

    struct Case
    {
        const char* name;
        math::Dir3 hitn;
        broad_phase_info* hit_bpi;
        bool grounded;
    };
    // The order matters: the first case sets b2, so the later two show that a rejected hit clears
    // it. The very short normal stands for one that cannot be normalized reliably.
    const Case cases[] = {
        {"a hit", math::Dir3(0, 0, 3), &hit, true},
        {"a normal too short", math::Dir3(0, 0, 1e-7f), &hit, false},
        {"no hit", math::Dir3(0, 0, 3), nullptr, false},
    };
    rigid_body_constraint_wheel* wheel = phys_sys::create_rbc_wheel(hit_body, nullptr, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wheel->m_wheel_flags = RBC_WHEEL_GROUNDED | 0x8; // 0x8: an owner's mark
        phys_wheel_collide_info ray;
        ray.m_ray_pos = math::Dir3(4, 2, 10);
        ray.m_ray_dir = math::Dir3(0, 0, -8);
        ray.m_hit_t = 0.5f;
        ray.m_hitn = c.hitn;
        ray.m_hit_bpi = c.hit_bpi;
        ray.collision_epilog(wheel);
        // Grounding and its removal may touch just their own flag bit; bits set by others survive.
        EXPECT_EQ(wheel->m_wheel_flags & 0x8, 0x8u);
        ASSERT_EQ((wheel->m_wheel_flags & RBC_WHEEL_GROUNDED) != 0, c.grounded);
        if (!c.grounded)
        {
            EXPECT_EQ(wheel->b2, nullptr);
            continue;
        }
        EXPECT_EQ(wheel->b2, hit_body);
        // World point (4, 2, 6) less the body's origin, (3, 0, 3), on the body's axes.
        EXPECT_FLOAT_EQ(wheel->m_b2_hitp_loc.v.x, 0.0f);
        EXPECT_FLOAT_EQ(wheel->m_b2_hitp_loc.v.y, -3.0f);
        EXPECT_FLOAT_EQ(wheel->m_b2_hitp_loc.v.z, 3.0f);
        // World normal (0, -1, 0) on the body's axes, unit length.
        EXPECT_FLOAT_EQ(wheel->m_b2_hitn_loc.v.x, -1.0f);
        EXPECT_FLOAT_EQ(wheel->m_b2_hitn_loc.v.y, 0.0f);
        EXPECT_FLOAT_EQ(wheel->m_b2_hitn_loc.v.z, 0.0f);
        // The epilog also rewrites the ray's own normal: (0, 0, 3) in the shape's frame is now the
        // unit world normal (0, -1, 0).
        EXPECT_FLOAT_EQ(ray.m_hitn.v.y, -1.0f);
    }
}

// The body is advanced by the fraction of its motion that is free, and m_moved_vec keeps the
// remainder for the collision that follows. Position and remaining motion must always add up to
// the same end point, or the body would gain or lose travel.
TEST_F(EnvCollision, TheTunnelTestMovesAGroupUpToItsFirstContactAndLeavesItTheRest)
{
    struct Case
    {
        const char* name;
        // In the contact case the start is 1.951. A quarter of the motion brings the centre to
        // 0.951, where the shrunk sphere of 0.9 is 0.051 above the ground, and -3 of the motion is
        // left.
        float start_z;
        float lambda;
    };
    // A unit sphere falling 4 onto ground at z = 0: shrunk to 0.9, it stops 0.051 short of touching.
    const Case cases[] = {
        {"contact at a quarter", 0.9f + 0.051f + 1.0f, 0.25f},
        {"no contact", 40.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        broad_phase_info_env* ground = env_box(math::Dir3(100, 100, 1), math::Dir3(0, 0, -1));
        RadiusWatchingSphere shape(1.0f);
        const math::Dir3 motion(0, 0, -4);
        rigid_body* rb = body(math::Dir3(0, 0, c.start_z), motion);
        broad_phase_info* m = PhysKitAddEntry(rb, &shape, next_id++);
        bpb_list_remove(m);
        m->m_list_bpb_next = nullptr;
        broad_phase_group g{};
        g.m_flags = BPB_FLAG_RECOMPUTE_XFORM;
        g.m_list_bpi_head = m;
        g.m_bpi_count = 1;
        g.collision_prolog();

        do_initial_tunnel_test(&g, answer({ground}));
        EXPECT_EQ(g.get_flag(BPB_FLAG_RECOMPUTE_XFORM), 0u);
        // Exactly two changes: shrunk for the query, then put back. A skipped restore would leave
        // the shape too small for every later query.
        ASSERT_EQ(shape.set_radii.size(), 2u);
        EXPECT_FLOAT_EQ(shape.set_radii[0], 0.9f);
        EXPECT_FLOAT_EQ(shape.set_radii[1], 1.0f);
        EXPECT_NEAR(rb->m_mat.w.v.z, c.start_z - 4.0f * c.lambda, 1e-3f);
        EXPECT_NEAR(rb->m_moved_vec.v.z, -4.0f * (1.0f - c.lambda), 1e-3f);
        // The member's box is its swept box over what motion is left.
        EXPECT_FLOAT_EQ(m->m_aabb_max_whace.v.z, rb->m_mat.w.v.z + 1.0f + 0.51f);
        // The lower bound also takes in the remaining downward motion: 0.951 - 1 - 3 - 0.51 =
        // -3.559 in the contact case. Without contact no motion remains, so the box is just the
        // sphere and its margin.
        EXPECT_FLOAT_EQ(m->m_aabb_min_whace.v.z, rb->m_mat.w.v.z - 1.0f + rb->m_moved_vec.v.z - 0.51f);
    }
}

// The segment reaches one wheel radius from the centre to either side, starting at the end
// opposite to the suspension direction. The transform passed in decides the placement, not the
// pose of the wheel's own body, which stays at the origin here.
TEST_F(EnvCollision, TheWheelsCollideSegmentRunsThroughItsCentreAlongTheTurnedSuspension)
{
    struct Case
    {
        const char* name;
        math::Mat43 chassis;
        math::Dir3 top, bottom;
    };
    math::Mat43 moved = At(math::Dir3(10, 20, 30));
    math::Mat43 turned = moved; // a quarter about z: local x along world y
    turned.x = math::Dir3(0, 1, 0);
    turned.y = math::Dir3(-1, 0, 0);
    // For the turned case the local centre (1, 2, 3) becomes (-2, 1, 3), and adding (10, 20, 30)
    // gives (8, 21, 33). The suspension runs along the turning axis, so only the centre moves; the
    // ends lie 0.5 above and below it.
    const Case cases[] = {
        {"moved", moved, {11, 22, 33.5f}, {11, 22, 32.5f}},
        {"turned and moved", turned, {8, 21, 33.5f}, {8, 21, 32.5f}},
    };
    rigid_body_constraint_wheel* wheel = phys_sys::create_rbc_wheel(body(kZero), nullptr, 0);
    wheel->m_b1_wheel_center_loc = math::Dir3(1, 2, 3);
    wheel->m_b1_suspension_dir_loc = math::Dir3(0, 0, -1);
    wheel->m_wheel_radius = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        math::Dir3 top, bottom;
        wheel->get_wheel_collide_segment(c.chassis, &top, &bottom);
        for (unsigned long i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(top[i], c.top[i]);
            EXPECT_FLOAT_EQ(bottom[i], c.bottom[i]);
        }
    }
}

// Setting and clearing a contact must leave the chassis and the owner's flag bits alone: 0x10
// becomes 0x11 and then 0x10 again.
TEST_F(EnvCollision, TheWheelsContactSettersChangeOnlyTheContact)
{
    rigid_body* chassis = body(kZero);
    rigid_body* ground = body(math::Dir3(0, 0, -5));
    rigid_body_constraint_wheel* wheel = phys_sys::create_rbc_wheel(chassis, nullptr, 0);
    wheel->m_wheel_flags = 0x10; // an owner's mark
    wheel->set_collision(ground, math::Dir3(1, 2, 3), math::Dir3(0, 0, 1));
    EXPECT_EQ(wheel->m_wheel_flags, 0x11u);
    EXPECT_EQ(wheel->b1, chassis);
    EXPECT_EQ(wheel->b2, ground);
    wheel->set_no_collision();
    EXPECT_EQ(wheel->m_wheel_flags, 0x10u);
    EXPECT_EQ(wheel->b2, nullptr);
    EXPECT_EQ(wheel->get_chassis(), chassis);
    // The last hit stays stored.
    EXPECT_FLOAT_EQ(wheel->m_b2_hitp_loc.v.y, 2.0f);
    // Since the old point and normal remain after the contact is cleared, code that reads them has
    // to check the grounded flag or b2 first.
    EXPECT_FLOAT_EQ(wheel->m_b2_hitn_loc.v.z, 1.0f);
}
} // namespace
