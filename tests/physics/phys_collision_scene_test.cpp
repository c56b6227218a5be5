// Whole worlds with collision, run frame by frame as the owner runs them: the kit's ground answering the
// environment query, its boxes as broad-phase entries, and the whole road from the sweep and prune to the
// contact rows. A dropped box and a stack come to rest and sleep, a sliding box slows at mu g, a thousand
// frames allocate nothing, and a scene repeats to the bit.
//
// Units: z up as the kit's ground, boxes of side 10 and 10 units to the metre (gravity 98 units/s^2 down),
// 60 frames a second, the world's longest sub-step 1 s and 8 velocity iterations, as the game sets them.
// The solver stops iterating once no row changes a velocity by more than 3.4 units/s; under a heavier
// gravity (392) a five-box stack, solved that loosely, drifts until it falls within seconds.
#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"
#include "support/heap_count.h"
#include "support/phys_kit_env.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using math::Dir3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kHalfSide = 5.0f;
constexpr float kGroundTop = 0.0f; // the kit's ground box has its top face at z = 0
constexpr float kMass = 10.0f;
// Contacts keep the shapes a skin of 0.34 apart each: a box rests this far above what it stands on.
constexpr float kRestGap = 2.0f * 0.34f;
const Dir3 kGravity(0.0f, 0.0f, -9.8f * 10.0f);

PhysTestWorldCounts SceneCounts()
{
    PhysTestWorldCounts c;
    c.bodies = 16;
    c.contacts = 48;
    c.contact_point_buffer = 65536;
    c.entries = 16;
    c.sap_nodes = 24;
    c.sap_pairs = 64;
    c.gjk_cache_records = 128;
    return c;
}

// The capsule of the scenes with one: a core of 14 along its local z, radius 5.
constexpr float kCapsuleHalfLength = 7.0f;
constexpr float kCapsuleRadius = 5.0f;

// One box: its shape, the shape's world matrix the broad phase keeps up to date, and its entry.
struct SceneBox
{
    PhysKitBox shape{Dir3(kHalfSide, kHalfSide, kHalfSide)};
    PhysKitCapsule capsule{kCapsuleHalfLength, kCapsuleRadius};
    math::Mat43 shape_to_body = PHYS_IDENTITY_MATRIX;
    math::Mat43 shape_to_world = PHYS_IDENTITY_MATRIX;
    rigid_body* rb = nullptr;
    broad_phase_info* bpi = nullptr;
};

// A started world with the kit installed and room for a few boxes.
class KitScene
{
  public:
    static constexpr int kMaxBoxes = 12;
    static constexpr size_t kQueryLog = 16384;

    explicit KitScene(const Dir3& gravity = kGravity)
        : world_(SceneCounts()), boxes_(new SceneBox[kMaxBoxes]), gravity_(gravity)
    {
        g_phys_kit_cpi_settings = PhysKitCpiSettings{};
        PhysKitInstall(&environment_);
        // The environment logs every query; room for a long run is made before any frame.
        environment_.m_query_min.reserve(kQueryLog);
        environment_.m_query_max.reserve(kQueryLog);
        environment_.m_query_flags.reserve(kQueryLog);
        phys_sys::set_max_delta_t(1.0f);
        phys_sys::set_v_tol(8);
    }

    // A box with its bottom face at bottom, resting unless given a velocity.
    rigid_body* AddBox(float x, float y, float bottom, const Dir3& velocity = math::Dir3_Zero())
    {
        if (count_ == kMaxBoxes)
            return nullptr;
        SceneBox& b = boxes_[count_];
        b.rb = world_.box(kMass, Dir3(2.0f * kHalfSide, 2.0f * kHalfSide, 2.0f * kHalfSide),
                          Dir3(x, y, bottom + kHalfSide), gravity_);
        return Enter(b, &b.shape, velocity);
    }
    // A capsule lying along the world's x with its lowest point at bottom; its moments are those of its
    // bounding box.
    rigid_body* AddLyingCapsule(float x, float y, float bottom)
    {
        if (count_ == kMaxBoxes)
            return nullptr;
        SceneBox& b = boxes_[count_];
        const float reach = kCapsuleHalfLength + kCapsuleRadius;
        b.rb = world_.box(kMass, Dir3(2.0f * kCapsuleRadius, 2.0f * kCapsuleRadius, 2.0f * reach),
                          Dir3(x, y, bottom + kCapsuleRadius), gravity_);
        if (b.rb)
        {
            // Its local z, the core's axis, along the world's x.
            b.rb->m_mat.x = Dir3(0.0f, 0.0f, -1.0f);
            b.rb->m_mat.z = Dir3(1.0f, 0.0f, 0.0f);
        }
        return Enter(b, &b.capsule, math::Dir3_Zero());
    }

    void Frame() { world_.advance(kFrame); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // The points the body's contact with the ground received in the last step (the step's epilog has
    // already made them the previous list); 0 when there is no such contact.
    static int GroundPoints(rigid_body* rb)
    {
        rigid_body* env = phys_sys::get_environment_rigid_body();
        rigid_body_constraint_contact* rbc =
            g_physics_system->m_search_tree_rbc_contact.find(rigid_body_pair_key(rb, env));
        if (!rbc)
            return 0;
        int n = 0;
        for (const contact_point_info* cpi : rbc->m_list_contact_point_info_buffer_2)
            n += cpi->m_point_pair_count;
        return n;
    }

    int count() const { return count_; }
    const SceneBox& box(int i) const { return boxes_[i]; }

  private:
    // The body made for the slot enters the broad phase with the shape given.
    rigid_body* Enter(SceneBox& b, phys_gjk_geom* shape, const Dir3& velocity)
    {
        if (!b.rb)
            return nullptr;
        b.rb->m_t_vel = velocity;
        b.bpi = create_broad_phase_info();
        if (!b.bpi)
            return nullptr;
        b.bpi->m_rb = b.rb;
        b.bpi->m_rb_to_world_xform = &b.rb->m_mat;
        b.bpi->m_cg_to_world_xform = &b.shape_to_world;
        b.bpi->m_cg_to_rb_xform = &b.shape_to_body;
        b.bpi->m_gjk_geom = shape;
        b.bpi->m_gjk_geom_id = static_cast<unsigned int>(count_ + 1);
        b.bpi->m_surface_type = 0;
        b.bpi->m_client_data = nullptr;
        b.bpi->m_env_collision_flags = ~0u;
        b.bpi->set_flag(BPB_FLAG_RECOMPUTE_XFORM, 1);
        aasap_add_node(b.bpi);
        ++count_;
        return b.rb;
    }

    PhysTestWorld world_;
    PhysKitEnvironment environment_;
    std::unique_ptr<SceneBox[]> boxes_;
    Dir3 gravity_;
    int count_ = 0;
};

bool Asleep(const rigid_body* rb)
{
    return (rb->m_flags & RB_FLAG_ASLEEP) != 0;
}
Dir3 Origin(const rigid_body* rb)
{
    return toDir3(rb->m_mat.w);
}
float Length(const Dir3& d)
{
    return std::sqrt(math::AbsSquared(d));
}
// How far the box's up axis leans from the world's.
float Tilt(const rigid_body* rb)
{
    return Length(rb->m_mat.z - Dir3(0.0f, 0.0f, 1.0f));
}

TEST(CollisionScene, ADroppedBoxComesToRestOnFourPointsAndSleeps)
{
    KitScene scene;
    rigid_body* box = scene.AddBox(0.0f, 0.0f, kGroundTop + 10.0f);
    ASSERT_NE(box, nullptr);

    int frame = 0;
    int points_at_rest = -1;
    for (; frame < 600 && !Asleep(box); ++frame)
    {
        scene.Frame();
        EXPECT_GT(Origin(box).v.z, kGroundTop) << "frame " << frame; // never through the ground
        if (!Asleep(box))
            points_at_rest = KitScene::GroundPoints(box);
    }
    ASSERT_TRUE(Asleep(box)) << "still awake after " << frame << " frames";
    EXPECT_EQ(points_at_rest, 4);
    // On its face, on the skins, not turned.
    EXPECT_NEAR(Origin(box).v.z, kGroundTop + kRestGap + kHalfSide, 0.1f);
    EXPECT_NEAR(Origin(box).v.x, 0.0f, 0.1f);
    EXPECT_NEAR(Origin(box).v.y, 0.0f, 0.1f);
    EXPECT_LT(Tilt(box), 0.01f);

    // Asleep it stays where it lies.
    const Dir3 rest = Origin(box);
    scene.Frames(60);
    EXPECT_TRUE(Asleep(box));
    EXPECT_NEAR(Origin(box).v.z, rest.v.z, 1e-4f);
}

TEST(CollisionScene, AStackOfFiveStandsAndSleeps)
{
    KitScene scene;
    rigid_body* stack[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        // Each on the skins of the one below, as they rest.
        stack[i] =
            scene.AddBox(0.0f, 0.0f, kGroundTop + kRestGap + (10.0f + kRestGap) * static_cast<float>(i));
        ASSERT_NE(stack[i], nullptr);
    }
    const Dir3 top_start = Origin(stack[4]);

    scene.Frames(600);
    EXPECT_LT(Length(Origin(stack[4]) - top_start), 1.0f);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "box " << i);
        EXPECT_TRUE(Asleep(stack[i]));
        EXPECT_LT(Tilt(stack[i]), 0.02f);
    }
}

TEST(CollisionScene, ASlidingBoxSlowsAtMuG)
{
    KitScene scene;
    ASSERT_EQ(g_phys_kit_cpi_settings.friction, 0.5f);
    rigid_body* box = scene.AddBox(0.0f, 0.0f, kGroundTop + kRestGap, Dir3(300.0f, 0.0f, 0.0f));
    ASSERT_NE(box, nullptr);

    // Let the contact settle, then measure over half a second while it still slides (it stops after
    // about 6 s).
    scene.Frames(10);
    const float v1 = box->m_t_vel.v.x;
    scene.Frames(30);
    const float v2 = box->m_t_vel.v.x;
    ASSERT_GT(v2, 0.0f);
    const float deceleration = (v1 - v2) / (30.0f * kFrame);
    const float expected = 0.5f * -kGravity.v.z;
    EXPECT_NEAR(deceleration, expected, 0.05f * expected);
    // It slides; it does not tip or leave the ground.
    EXPECT_LT(Tilt(box), 0.02f);
    EXPECT_NEAR(Origin(box).v.z, kGroundTop + kRestGap + kHalfSide, 0.1f);
    EXPECT_NEAR(box->m_t_vel.v.y, 0.0f, 0.01f);
}

// A rounded shape offers the surface points in front of its core as its feature: a capsule lying on the
// ground stands on both ends of its core. Offered its core's own points, a radius behind the contact plane,
// it had none, so each step it stood on one point pair at the witness points and see-sawed from end to end,
// wandering at the game's gravity at speeds that never let it rest.
TEST(CollisionScene, ACapsuleLyingOnTheGroundStandsOnBothEndsAndRests)
{
    for (const float gravity : {98.0f, 800.0f})
    {
        SCOPED_TRACE(gravity);
        KitScene scene(Dir3(0.0f, 0.0f, -gravity));
        rigid_body* capsule = scene.AddLyingCapsule(0.0f, 0.0f, kGroundTop + kRestGap);
        ASSERT_NE(capsule, nullptr);
        scene.Frames(120);
        EXPECT_EQ(KitScene::GroundPoints(capsule), 2);
        EXPECT_TRUE(Asleep(capsule));
        EXPECT_LT(Length(Origin(capsule) - Dir3(0.0f, 0.0f, kGroundTop + kRestGap + kCapsuleRadius)), 0.05f);
    }
}

// Every scene at once, apart from each other: a dropped box, a stack of five, a sliding box.
void BuildAllScenes(KitScene& scene)
{
    scene.AddBox(-300.0f, 0.0f, kGroundTop + 10.0f);
    for (int i = 0; i < 5; ++i)
        scene.AddBox(0.0f, 0.0f, kGroundTop + kRestGap + (10.0f + kRestGap) * static_cast<float>(i));
    scene.AddBox(300.0f, 0.0f, kGroundTop + kRestGap, Dir3(300.0f, 0.0f, 0.0f));
}

TEST(CollisionScene, AThousandFramesAllocateNothing)
{
    KitScene scene;
    BuildAllScenes(scene);
    ASSERT_EQ(scene.count(), 7);
    HeapCount_Start();
    scene.Frames(1000);
    EXPECT_EQ(HeapCount_Stop(), 0);
}

// What a body's motion leaves, without the pointers that depend on where the buffer lies.
std::vector<PhysBodyBits> RunAllScenes()
{
    std::vector<PhysBodyBits> states;
    KitScene scene;
    BuildAllScenes(scene);
    states.reserve(static_cast<size_t>(scene.count()) * 20);
    for (int frame = 1; frame <= 600; ++frame)
    {
        scene.Frame();
        if (frame % 30 != 0)
            continue;
        for (int i = 0; i < scene.count(); ++i)
            states.push_back(PhysTestBodyBits(scene.box(i).rb));
    }
    return states;
}

TEST(CollisionScene, TheSameSceneTwiceGivesTheSameBits)
{
    const std::vector<PhysBodyBits> first = RunAllScenes();
    const std::vector<PhysBodyBits> second = RunAllScenes();
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(PhysBodyBits)), 0) << "record " << i;
}
// The lowest of the box's corners, world z.
float LowestCorner(const rigid_body* rb)
{
    float lowest = Origin(rb).v.z;
    for (int c = 0; c < 8; ++c)
    {
        const Dir3 corner((c & 1) ? kHalfSide : -kHalfSide, (c & 2) ? kHalfSide : -kHalfSide,
                          (c & 4) ? kHalfSide : -kHalfSide);
        lowest = std::fmin(lowest, (corner * rb->m_mat).v.z + rb->m_mat.w.v.z);
    }
    return lowest;
}

// Under four times the gravity a stack of five falls: its boxes tumble onto the ground, each landing on
// a face with its corners far out over the floor's wide top. Wherever they land, none sinks more than
// a little into the ground, and none goes through it.
TEST(CollisionScene, BoxesOfAFallingStackStayOnTheGround)
{
    KitScene scene(Dir3(0.0f, 0.0f, -4.0f * 9.8f * 10.0f));
    rigid_body* stack[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        stack[i] = scene.AddBox(0.0f, 0.0f, kGroundTop + (10.0f + kRestGap) * static_cast<float>(i));
        ASSERT_NE(stack[i], nullptr);
    }
    float lowest = kGroundTop + kHalfSide;
    int lowest_box = -1;
    int lowest_frame = -1;
    for (int frame = 0; frame < 600; ++frame)
    {
        scene.Frame();
        for (int i = 0; i < 5; ++i)
        {
            const float z = LowestCorner(stack[i]);
            if (z < lowest)
            {
                lowest = z;
                lowest_box = i;
                lowest_frame = frame;
            }
        }
    }
    EXPECT_GT(lowest, kGroundTop - 1.0f) << "box " << lowest_box << " at frame " << lowest_frame;
    // It did fall: the top box left the stack.
    EXPECT_GT(Tilt(stack[4]), 0.3f);
}
} // namespace
namespace
{
// Ten boxes stacked at the game's gravity shear and fall (the solver's passes stop early at that gravity),
// and the tumbling boxes land corner first on the wide ground: none may pass into it. A tetrahedron of the
// ground's far corners and a box's near ones, thousands of units from the origin, once had its enclosing
// of the origin misjudged, which left a contact on a face inside the ground and the box fell through.
TEST(CollisionScene, ATallStackFallingAtTheGamesGravityLosesNoBoxIntoTheGround)
{
    KitScene scene(Dir3(0.0f, 0.0f, -800.0f));
    rigid_body* stack[10] = {};
    for (int i = 0; i < 10; ++i)
    {
        stack[i] =
            scene.AddBox(0.0f, 0.0f, kGroundTop + kRestGap + (10.0f + kRestGap) * static_cast<float>(i));
        ASSERT_NE(stack[i], nullptr);
    }
    float lowest = 1e9f;
    for (int frame = 0; frame < 600; ++frame)
    {
        scene.Frame();
        for (rigid_body* box : stack)
            lowest = std::fmin(lowest, LowestCorner(box));
    }
    EXPECT_GT(lowest, kGroundTop - 1.0f);
    float most_tilt = 0.0f;
    for (rigid_body* box : stack)
        most_tilt = std::fmax(most_tilt, Tilt(box));
    EXPECT_GT(most_tilt, 0.3f); // it did fall
}
} // namespace
