// The environment the physics step is offered: the world query, the bodies of moving client entities and
// the lock that guards their list.
#include "game_physics/destructible.h"
#include "game_physics/kx_atomic_mutex.h"
#include "game_physics/phys_query.h"

#include "core/dvar.h"
#include "game_physics/phys_colgeom.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "host/os/os.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_env_collision.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"
#include "support/cg_arrays.h"
#include "support/phys_world.h"
#include "tests/collision/cm_fixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// ---- the query ------------------------------------------------------------------------------------

constexpr int QUERY_CONTENTS = 0x0280E491;
// The tests shift this value left by 20 to form a material's surface flags and expect the same
// value back as an entry's m_surface_type. Metal, for example, goes in as 13 << 20, which is
// 0xD00000, and comes out as 13.
constexpr int SURFACE_METAL = 13;
constexpr int SURFACE_WOOD = 21;

// A clip map, the started physics world and the client's entity tables; each test runs inside one
// environment pass of its own, its scratch heap a buffer of the fixture's.
class PhysQueryTest : public CollisionTest
{
  protected:
    // Description() is virtual and is called here rather than in a constructor, so that a derived
    // fixture's override supplies the map. The pass is opened last, over a world that is already
    // loaded and started.
    void SetUp() override
    {
        CollisionTest::SetUp();
        Load(Description());
        GiveBrushesCorners();
        Phys_Init();
        arrays = std::make_unique<CgArrays>();
        BeginPass(1 << 20);
    }
    // The heap is detached before the rest is torn down, since it points into scratch, a buffer
    // that dies with the fixture.
    void TearDown() override
    {
        EndPass();
        arrays.reset();
        Phys_ResetForTest();
        CollisionTest::TearDown();
    }

    // The tests depend on the order of the boxes: the floor is added first and is looked up as
    // cm.brushes[0], the metal one. Moving the boxes or materials about changes the surface types
    // and entry counts that the tests expect.
    virtual CMB_Description Description()
    {
        CMB_Description d;
        metal = CMB_AddMaterial(&d, "metal", SURFACE_METAL << 20, CONTENTS_SOLID);
        wood = CMB_AddMaterial(&d, "wood", SURFACE_WOOD << 20, CONTENTS_SOLID);
        const float floorMin[3] = {-500, -500, -20}, floorMax[3] = {500, 500, 0};
        CMB_AddBox(&d, floorMin, floorMax, CONTENTS_SOLID, metal);
        const float crateMin[3] = {100, 100, 0}, crateMax[3] = {140, 140, 40};
        CMB_AddBox(&d, crateMin, crateMax, CONTENTS_SOLID, wood);
        const float clipMin[3] = {-140, 100, 0}, clipMax[3] = {-100, 140, 40};
        CMB_AddBox(&d, clipMin, clipMax, CONTENTS_PLAYERCLIP, metal); // not in the query's contents
        // The triangle ends at x = -250, so a box starting at -200 misses it and one starting at
        // -400 takes it in. That is why one test expects two world entries and others three.
        AddTriangle(d, wood, {-300, -300, 1, -250, -300, 1, -300, -250, 30});
        // Inline model 1: one brush; model 2: two.
        CMB_Brush one{{-10, -10, -10}, {10, 10, 10}, CONTENTS_SOLID, metal, {}};
        d.models.push_back({one});
        CMB_Brush a{{-30, -10, -10}, {-10, 10, 10}, CONTENTS_SOLID, metal, {}};
        CMB_Brush b{{10, -10, -10}, {30, 10, 10}, CONTENTS_SOLID, wood, {}};
        d.models.push_back({a, b});
        return d;
    }


    // Opens a fresh pass over size bytes. Records handed out in the previous pass lived in the old
    // contents of scratch, so results must be read before this is called again. A size of 0 is
    // allowed, because the 16 spare bytes still give a real address.
    void BeginPass(int size)
    {
        scratch.assign(static_cast<size_t>(size) + 16, 0);
        // Moves up to the next multiple of 16. An address ending in 8 advances by 16 - 8 = 8; one
        // already aligned gives 16 % 16 = 0 and stays put. The shift is at most 15, so the 16
        // extra bytes cover it.
        char* at = scratch.data() + (16 - reinterpret_cast<uintptr_t>(scratch.data()) % 16) % 16;
        G_BPM->g_collision_memory_buffer.set(at, size);
        // Both trees index records made during a pass. Left alone, they would lead a lookup to
        // records whose storage was just overwritten.
        G_BPM->g_broad_phase_info_env_database.m_tree_root = nullptr;
        G_BPM->g_broad_phase_group_env_database.m_tree_root = nullptr;
    }
    void EndPass() { G_BPM->g_collision_memory_buffer = phys_memory_heap{}; }

    // The result is returned by value, but its lists link records held in the pass's scratch, so
    // the copy is good until the next pass begins. The query has to start the lists itself here,
    // unlike the tests that call auto_rigid_body::add directly and hand it a zeroed result.
    broad_phase_environement_query_results Query(const float* mins, const float* maxs, unsigned int flags)
    {
        broad_phase_environement_query_results r;
        std::memset(&r, 0xCD, sizeof r); // every field must be written
        g_standard_query.query(math::Dir3(mins[0], mins[1], mins[2]), math::Dir3(maxs[0], maxs[1], maxs[2]),
                               flags, &r);
        return r;
    }

    static std::vector<broad_phase_info_env*> Entries(const broad_phase_environement_query_results& r)
    {
        std::vector<broad_phase_info_env*> v;
        // The cap ends the walk if the links ever form a loop. The length then disagrees with the
        // stored count and ExpectWhole fails instead of hanging.
        for (broad_phase_info_env* e = r.m_first_bpi_env; e && v.size() < 10000; e = e->m_next_bpi_env)
            v.push_back(e);
        return v;
    }
    // Lists the groups themselves. Their member entries hang off m_list_bpi_head and are not
    // counted here or in Entries.
    static std::vector<broad_phase_group_env*> Groups(const broad_phase_environement_query_results& r)
    {
        std::vector<broad_phase_group_env*> v;
        for (broad_phase_group_env* g = r.m_first_bpg_env; g && v.size() < 10000; g = g->m_next_bpg_env)
            v.push_back(g);
        return v;
    }
    // The list lengths agree with the counts and the flags are the union of what is listed.
    static void ExpectWhole(const broad_phase_environement_query_results& r)
    {
        // Starting from 0 means that an empty result must report no flags at all.
        unsigned int flags = 0;
        for (broad_phase_info_env* e : Entries(r))
            flags |= e->m_env_collision_flags;
        for (broad_phase_group_env* g : Groups(r))
            flags |= g->m_env_collision_flags;
        EXPECT_EQ(static_cast<int>(Entries(r).size()), r.m_list_bpi_env_count);
        EXPECT_EQ(static_cast<int>(Groups(r).size()), r.m_list_bpg_env_count);
        EXPECT_EQ(r.m_env_collision_flags, flags);
    }

    // A player's user body listed in the game's user-body slots: a box at the origin.
    void AddUserBody(float x, float y, float z)
    {
        // Starts from a clean record each time, because the record is a fixture member whose
        // address is handed to the game below.
        userRecord = PhysObjUserData{};
        userBody = phys_sys::create_user_rigid_body(1);
        // A fatal assertion returns from the function it stands in and needs that function to
        // return void, so the body is passed back through the userBody member.
        ASSERT_NE(userBody, nullptr);
        userMat = PHYS_IDENTITY_MATRIX;
        userMat.w = math::Position3(x, y, z);
        userBody->set(&userMat);
        // The box stands on the body's origin rather than around it: placed at z = 1 it reaches
        // from 1 to 71.
        const float mins[3] = {-15, -15, 0}, maxs[3] = {15, 15, 70};
        // The 3 in the id is the slot the record is listed in below, and the 7 is the surface type
        // the entry is later expected to carry.
        userRecord.m_gjk_geom =
            create_aabb_gjk_geom(mins, maxs, phys_geom_id(PHYS_GEOM_ID_USER_BODY, 3), 7, false);
        ASSERT_NE(userRecord.m_gjk_geom, nullptr);
        userRecord.body = userBody;
        userRecord.cg2rb = PHYS_IDENTITY_MATRIX;
        userRecord.cg2w = userMat;
        physGlob->userRigidBodies[3] = &userRecord;
    }
    // Unlists the record first, so that the slot does not lead to a shape or body that has been
    // destroyed.
    void RemoveUserBody()
    {
        physGlob->userRigidBodies[3] = nullptr;
        destroy_gjk_geom(userRecord.m_gjk_geom);
        phys_sys::destroy(userBody);
    }

    // A client-entity brush model: a script mover of inline model `model` at the pose.
    centity_s* Mover(int number, int model, float x, float y, float z, trType_t tr = TR_STATIONARY)
    {
        // The slot is wiped before it is filled, so a test that uses one number repeatedly carries
        // nothing over, including a destructible pointer set earlier. Extra fields must therefore
        // be set after this call.
        centity_s* cent = &cg_entitiesArray[0][number];
        *cent = centity_s{};
        cent->nextState.number = number;
        cent->nextState.eType = ET_SCRIPTMOVER;
        // A non-zero solid makes this a brush-model mover, whose shapes come from
        // index.brushmodel. A test below sets it to 0 to get a model mover instead.
        cent->nextState.solid = 0xFFFFFF;
        cent->nextState.index.brushmodel = model;
        // Offered entries are placed by the pose, so no trajectory base is filled in.
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = y;
        cent->pose.origin[2] = z;
        // Both states get the type because both are consulted: TR_PHYSICS in either one keeps the
        // entity from being offered.
        cent->currentState.pos.trType = tr;
        cent->nextState.lerp.pos.trType = tr;
        return cent;
    }

    int metal = 0;
    int wood = 0;
    std::unique_ptr<CgArrays> arrays;
    std::vector<char> scratch;
    // The game's slot and the offered entries hold pointers into this record, so it has to outlive
    // the pass that uses it.
    PhysObjUserData userRecord{};
    user_rigid_body* userBody = nullptr;
    math::Mat43 userMat;
};

// The rows pin two separate rules. The world is offered when bit 1 is set, whatever the entity
// setting. The user body needs the setting on, bit 8 clear, and either bit 2 or no flags at all.
// So flags 0 still yield the user body, while 15 yields the world without it.
TEST_F(PhysQueryTest, FlagsAndEntityCollisionChooseWhatIsOffered)
{
    AddUserBody(0, 0, 1);
    // The box covers the floor, the crate and the player-clip box. The last is dropped for its
    // contents, which leaves two world entries.
    const float mins[3] = {-200, -200, -5}, maxs[3] = {200, 200, 50};
    struct Case
    {
        unsigned int flags;
        bool entityCollision;
        bool world; // the floor and the crate
        bool userBody;
    } cases[] = {
        {0, true, false, true},
        {0, false, false, false},
        {1, false, true, false},
        {1 | 2 | 4, false, true, false},
        {1 | 2 | 4, true, true, true},
        {2, true, false, true},
        {1 | 2 | 4 | 8, true, true, false},
        {8, true, false, false},
    };
    for (const Case& c : cases)
    {
        Dvar_SetBool(phys_entityCollision, c.entityCollision);
        const broad_phase_environement_query_results r = Query(mins, maxs, c.flags);
        ExpectWhole(r);
        int world = 0, user = 0;
        for (broad_phase_info_env* e : Entries(r))
        {
            if (e->m_env_collision_flags == PHYS_ENV_WORLD)
                ++world;
            else if (e->m_rb == userBody)
            {
                ++user;
                EXPECT_EQ(e->m_env_collision_flags, PHYS_ENV_ENTITIES);
                EXPECT_EQ(e->m_flags, 0x4u);
                EXPECT_EQ(e->m_surface_type, 7);
                // These compare addresses, not values: the entry refers to the matrices of the
                // record and the body themselves, so it follows them if they change.
                EXPECT_EQ(e->m_cg_to_world_xform, &userRecord.cg2w);
                EXPECT_EQ(e->m_cg_to_rb_xform, &userRecord.cg2rb);
                EXPECT_EQ(e->m_rb_to_world_xform, &userBody->m_mat);
            }
        }
        EXPECT_EQ(world, c.world ? 2 : 0) << c.flags << " " << c.entityCollision;
        EXPECT_EQ(user, c.userBody ? 1 : 0) << c.flags << " " << c.entityCollision;
        // With nothing gathered the heads must be null. They were filled with 0xCD bytes
        // beforehand, so this shows that the query wrote them.
        if (!c.world && !c.userBody)
        {
            EXPECT_EQ(r.m_first_bpi_env, nullptr);
            EXPECT_EQ(r.m_first_bpg_env, nullptr);
            EXPECT_EQ(r.m_env_collision_flags, 0u);
        }
    }
    // Set back explicitly, so that the setting left behind does not depend on which row of the
    // table comes last.
    Dvar_SetBool(phys_entityCollision, true);
    RemoveUserBody();
}

// Runs the gathering separately with a visitor to learn its order, then matches each offered entry
// with the brush or partition it stands for.
TEST_F(PhysQueryTest, WorldEntriesStandForEachBrushAndPartitionOnTheWorldBodyNewestFirst)
{
    const float mins[3] = {-400, -400, -5}, maxs[3] = {200, 200, 50};
    const broad_phase_environement_query_results r = Query(mins, maxs, PHYS_ENV_WORLD);
    ExpectWhole(r);
    const std::vector<broad_phase_info_env*> entries = Entries(r);
    // The floor and the crate, then the triangle's partition, newest first: the gathering's reverse.
    static_colgeom_visitor_t visitor;
    // The visitor gets the same box and contents as the query, so its brushes and trees arrays
    // give the order in which the entries were added.
    visitor.prolog();
    visitor.intersect_box(mins, maxs, QUERY_CONTENTS);
    ASSERT_EQ(visitor.nbrushes, 2);
    ASSERT_EQ(visitor.ntrees, 1);
    ASSERT_EQ(entries.size(), 3u);
    // The partition was added last and so heads the list. The type check that follows confirms
    // that the downcast fits.
    const gjk_partition_t* partition = static_cast<const gjk_partition_t*>(entries[0]->m_gjk_geom);
    ASSERT_EQ(partition->get_type(), 3);
    EXPECT_EQ(partition->partition, &cm.partitions[visitor.trees[0]->u.partitionIndex]);
    EXPECT_EQ(partition->ninds, partition->partition->nuinds);
    // The brushes follow in reverse: brushes[1] is at entries[1] and brushes[0] at entries[2],
    // hence the index 2 - i.
    for (int i = 0; i < 2; ++i)
    {
        const gjk_brush_t* brush = static_cast<const gjk_brush_t*>(entries[2 - i]->m_gjk_geom);
        ASSERT_EQ(brush->get_type(), 2);
        EXPECT_EQ(brush->brush, visitor.brushes[i]);
        // A world brush's id is built from its index in cm.brushes, found by pointer subtraction:
        // 0 for the floor, for instance.
        EXPECT_EQ(entries[2 - i]->m_gjk_geom_id,
                  phys_geom_world_id(PHYS_GEOM_ID_WORLD_BRUSH,
                                     static_cast<unsigned int>(brush->brush - cm.brushes)));
        EXPECT_EQ(entries[2 - i]->m_surface_type,
                  brush->brush == &cm.brushes[0] ? SURFACE_METAL : SURFACE_WOOD);
    }
    EXPECT_EQ(entries[0]->m_surface_type, SURFACE_WOOD);
    EXPECT_EQ(entries[0]->m_gjk_geom_id, phys_geom_world_id(PHYS_GEOM_ID_PARTITION, 0));
    rigid_body* env = phys_sys::get_environment_rigid_body();
    for (broad_phase_info_env* e : entries)
    {
        EXPECT_EQ(e->m_rb, env);
        EXPECT_EQ(e->m_flags, 0x4u);
        EXPECT_EQ(e->m_env_collision_flags, PHYS_ENV_WORLD);
        EXPECT_EQ(e->m_user_data, nullptr);
        EXPECT_EQ(e->m_auto_activate_callback, nullptr);
        EXPECT_EQ(e->m_client_data, nullptr);
        EXPECT_EQ(e->m_cg_to_rb_xform, nullptr);
        // Compares the contents, since which identity matrix the entry points at is left open.
        EXPECT_EQ(0, std::memcmp(e->m_cg_to_world_xform, &PHYS_IDENTITY_MATRIX, sizeof(math::Mat43)));
        EXPECT_EQ(e->m_gjk_geom_id, static_cast<gjk_base_t*>(e->m_gjk_geom)->m_geom_id);
        // The shape's world box widened by exactly 0.51: the world body does not move.
        math::Dir3 mn, mx;
        e->m_gjk_geom->calc_aabb(PHYS_IDENTITY_MATRIX, &mn, &mx);
        for (unsigned long k = 0; k < 3; ++k)
        {
            // Exact float equality is meant. It holds as long as the margin is applied as one
            // subtraction and one addition to the same box; splitting the margin into several
            // steps could change the last bit.
            EXPECT_EQ(e->m_aabb_min_whace[k], mn[k] - 0.51f);
            EXPECT_EQ(e->m_aabb_max_whace[k], mx[k] + 0.51f);
        }
    }

    // World entries are never indexed: a second querier of the pass gets entries of its own.
    const broad_phase_environement_query_results again = Query(mins, maxs, PHYS_ENV_WORLD);
    // The same box gives the same count from a different first record, so one querier's world
    // entries are not shared with another.
    EXPECT_EQ(again.m_list_bpi_env_count, 3);
    EXPECT_NE(again.m_first_bpi_env, r.m_first_bpi_env);
}

// Sweeps the heap from 0 to 4096 bytes in steps of 64. At each size the lists must still agree
// with their counts, and a larger heap must never yield fewer entries.
TEST_F(PhysQueryTest, AQueryWhoseScratchRunsOutReturnsWhatItGatheredWhole)
{
    const float mins[3] = {-400, -400, -5}, maxs[3] = {200, 200, 50};
    // Lies below any possible count, so that the first size, with no room at all, may return 0
    // entries.
    int previous = -1;
    for (int size = 0; size <= 4096; size += 64)
    {
        EndPass();
        BeginPass(size);
        const broad_phase_environement_query_results r = Query(mins, maxs, PHYS_ENV_WORLD);
        ExpectWhole(r);
        EXPECT_GE(r.m_list_bpi_env_count, previous) << size;
        EXPECT_LE(r.m_list_bpi_env_count, 3);
        previous = r.m_list_bpi_env_count;
        // An entry must not be listed if there was no room for its shape.
        for (broad_phase_info_env* e : Entries(r))
            EXPECT_NE(e->m_gjk_geom, nullptr);
    }
    // All three entries have to fit within 4096 bytes. If the records or shapes grow past that,
    // the sweep's upper limit has to grow too.
    EXPECT_EQ(previous, 3);
}
// Swaps the hand-made map for a generated one. SetUp of the base class picks up the override, so
// the pass and the physics world are prepared as before.
class PhysQueryRandomMapTest : public PhysQueryTest
{
  protected:
    CMB_Description Description() override
    {
        CMB_Description d = CMB_SampleDescription(9, 120);
        d.leafBrushLimit = 12;
        d.brushTreeLimit = 2;
        // Counted while the description is built, because after loading the inline models' brushes
        // sit in cm.brushes along with the world's.
        for (const std::vector<CMB_Brush>& m : d.models)
            modelBrushes += static_cast<int>(m.size());
        return d;
    }
    int modelBrushes = 0; // the inline models' brushes come after the world's
};

TEST_F(PhysQueryRandomMapTest, TheWorldEntriesAreExactlyTheBrushesABruteForceScanFinds)
{
    // The fixed seed repeats the same boxes on each run with a given standard library, so the box
    // number in a failure can be reproduced.
    std::mt19937 rng(107);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> size(0.0f, 160.0f);
    // The inline models' brushes are at the end of the array, so cutting their number off the
    // total leaves the range that belongs to the world.
    const int worldBrushes = cm.numBrushes - modelBrushes;
    int found = 0;
    for (int i = 0; i < 300; ++i)
    {
        EndPass();
        BeginPass(1 << 20);
        // A braced list is evaluated left to right, so the draws keep their order. Scaling by 0.3
        // holds the lower z within about -156 to 156.
        const float mins[3] = {across(rng), across(rng), across(rng) * 0.3f};
        const float maxs[3] = {mins[0] + size(rng), mins[1] + size(rng), mins[2] + size(rng)};
        // Even rounds add the vehicle bit, which must also bring in vehicle-clip brushes, and the
        // mask for the scan below is widened to match. Odd rounds use the plain contents.
        const unsigned int flags = i % 2 ? PHYS_ENV_WORLD : PHYS_ENV_WORLD | PHYS_ENV_VEHICLE_QUERY;
        const int mask = QUERY_CONTENTS | (i % 2 ? 0 : CONTENTS_VEHICLECLIP);
        const broad_phase_environement_query_results r = Query(mins, maxs, flags);
        ExpectWhole(r);
        std::set<const cbrush_t*> got;
        // Partitions are passed over, because the scan below looks at brushes alone.
        for (broad_phase_info_env* e : Entries(r))
            if (static_cast<gjk_base_t*>(e->m_gjk_geom)->get_type() == 2)
                got.insert(static_cast<const gjk_brush_t*>(e->m_gjk_geom)->brush);
        std::set<const cbrush_t*> want;
        for (int b = 0; b < worldBrushes; ++b)
        {
            const cbrush_t& br = cm.brushes[b];
            bool hit = (br.contents & mask) != 0;
            // Boxes that merely touch count as overlapping: a query ending at x = 100 takes in a
            // brush starting at 100. The test uses the brush's own bounds, without the 0.51 margin
            // of the entries.
            for (int k = 0; k < 3 && hit; ++k)
                hit = maxs[k] >= br.mins[k] && mins[k] <= br.maxs[k];
            if (hit)
                want.insert(&br);
        }
        ASSERT_EQ(got, want) << "box " << i;
        found += static_cast<int>(got.size());
    }
    // Without this, boxes that hit nothing would let the comparison pass on empty sets.
    EXPECT_GT(found, 100);
}

// A mover that is not moving needs no body of its own: it hangs on the environment body and leaves
// no record, so the second query goes exactly like the first.
TEST_F(PhysQueryTest, AStandingMoverIsAStaticEntryAtItsPoseInEveryQuery)
{
    centity_s* mover = Mover(5, 1, 50, -60, 10);
    rigid_body* env = phys_sys::get_environment_rigid_body();
    for (int query = 0; query < 2; ++query)
    {
        broad_phase_environement_query_results r{};
        auto_rigid_body::add(mover, &r, PHYS_ENV_ENTITIES);
        ExpectWhole(r);
        ASSERT_EQ(r.m_list_bpi_env_count, 1);
        const broad_phase_info_env* e = r.m_first_bpi_env;
        EXPECT_EQ(e->m_rb, env);
        EXPECT_EQ(e->m_flags, 0x4u);
        EXPECT_EQ(e->m_env_collision_flags, PHYS_ENV_ENTITIES);
        // One matrix serves for both, because an entry on the environment body has the same pose
        // relative to the body as to the world.
        EXPECT_EQ(e->m_cg_to_world_xform, e->m_cg_to_rb_xform);
        EXPECT_EQ(e->m_cg_to_world_xform->w.v.x, 50.0f);
        EXPECT_EQ(e->m_cg_to_world_xform->w.v.y, -60.0f);
        // The brush reaches 10 to each side of the mover at 50, so with the margin the lower bound
        // is 50 - 10 - 0.51 = 39.49.
        EXPECT_EQ(e->m_aabb_min_whace[0], 50.0f - 10.0f - 0.51f);
        EXPECT_EQ(e->m_gjk_geom_id, phys_geom_id(PHYS_GEOM_ID_CLIENT_ENTITY, 5));
        EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr);
    }
}

TEST_F(PhysQueryTest, AMovingMoverKeepsItsBodyUntilTheThirdUpdateAfterItStops)
{
    centity_s* mover = Mover(6, 1, 0, 0, 20, TR_LINEAR);
    // Measured as a difference, so bodies that already exist do not matter.
    const int bodiesBefore = phys_sys::get_user_rigid_body_alloc_count();
    broad_phase_environement_query_results r{};
    auto_rigid_body::add(mover, &r, PHYS_ENV_ENTITIES);
    ASSERT_NE(auto_rigid_body::autoRigidBodyList, nullptr);
    const auto_rigid_body* record = auto_rigid_body::autoRigidBodyList;
    EXPECT_EQ(record->cent, mover);
    EXPECT_EQ(record->frame_count, 3);
    ASSERT_EQ(r.m_list_bpi_env_count, 1);
    EXPECT_EQ(r.m_first_bpi_env->m_rb, record->rb);
    EXPECT_EQ(record->rb->m_userdata, nullptr);
    EXPECT_TRUE(record->rb->m_flags & RB_FLAG_USER);
    EXPECT_EQ(phys_sys::get_user_rigid_body_alloc_count(), bodiesBefore + 1);

    // It stops; its body follows the pose it stopped at for two runs and goes at the third.
    mover->currentState.pos.trType = TR_STATIONARY;
    // The pose jumps from 0 to 40 so that the body's target can be seen to follow it after the
    // stop.
    mover->pose.origin[0] = 40.0f;
    for (int run = 1; run <= 3; ++run)
    {
        auto_rigid_body::update();
        // The record is freed in the third run, so it may be read through the old pointer in the
        // first two alone.
        if (run < 3)
        {
            ASSERT_EQ(auto_rigid_body::autoRigidBodyList, record) << run;
            EXPECT_EQ(record->rb->m_dictator_mat.w.v.x, 40.0f) << run;
        }
    }
    EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr);
    EXPECT_EQ(phys_sys::get_user_rigid_body_alloc_count(), bodiesBefore);

    // Seen moving again, it gets a new body; a refresh restarts the count.
    mover->currentState.pos.trType = TR_LINEAR;
    // The mover stays TR_LINEAR throughout, so it is being added again that keeps a record alive,
    // not the trajectory. There are four updates before the check, more than the three a record
    // lasts, but just two since the second add. The next one is the third and ends it.
    broad_phase_environement_query_results again{};
    auto_rigid_body::add(mover, &again, PHYS_ENV_ENTITIES);
    auto_rigid_body::update();
    auto_rigid_body::update();
    auto_rigid_body::add(mover, &again, PHYS_ENV_ENTITIES);
    auto_rigid_body::update();
    auto_rigid_body::update();
    EXPECT_NE(auto_rigid_body::autoRigidBodyList, nullptr);
    auto_rigid_body::update();
    EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr);
}

TEST_F(PhysQueryTest, EntitiesMovedByPhysicsOrWithoutShapesAreNeverOffered)
{
    // The first two rows put TR_PHYSICS in one state at a time to show that either is enough. The
    // others are allowed to move as they do but have no shapes to offer.
    struct Case
    {
        const char* what;
        trType_t current, next;
        int eType;
        int solid;
    } cases[] = {
        {"physics now", TR_PHYSICS, TR_STATIONARY, ET_SCRIPTMOVER, 0xFFFFFF},
        {"physics next", TR_LINEAR, TR_PHYSICS, ET_SCRIPTMOVER, 0xFFFFFF},
        {"a model mover without an animated object", TR_LINEAR, TR_LINEAR, ET_SCRIPTMOVER, 0},
        {"a brush-model vehicle still needs its model's shapes", TR_STATIONARY, TR_STATIONARY, ET_VEHICLE,
         0xFFFFFF},
        {"a brush-model vehicle corpse likewise", TR_LINEAR, TR_LINEAR, ET_VEHICLE_CORPSE, 0xFFFFFF},
    };
    for (const Case& c : cases)
    {
        centity_s* cent = Mover(7, 1, 0, 0, 0);
        cent->currentState.pos.trType = c.current;
        cent->nextState.lerp.pos.trType = c.next;
        cent->nextState.eType = c.eType;
        cent->nextState.solid = c.solid;
        broad_phase_environement_query_results r{};
        auto_rigid_body::add(cent, &r, PHYS_ENV_ENTITIES);
        // Adding both counts covers an entity offered as a single entry as well as one offered as
        // a group.
        EXPECT_EQ(r.m_list_bpi_env_count + r.m_list_bpg_env_count, 0) << c.what;
        EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr) << c.what;
    }
}

TEST_F(PhysQueryTest, RemovingAnOlderRecordKeepsTheOthers)
{
    // New records go to the front, so the list runs 12, 11, 10. Taking out 11 tests a record with
    // neighbours on both sides and must leave 12, 10.
    centity_s* movers[3] = {Mover(10, 1, 0, 0, 0, TR_LINEAR), Mover(11, 1, 100, 0, 0, TR_LINEAR),
                            Mover(12, 1, 200, 0, 0, TR_LINEAR)};
    broad_phase_environement_query_results r{};
    for (centity_s* m : movers)
        auto_rigid_body::add(m, &r, PHYS_ENV_ENTITIES);
    auto_rigid_body::remove_ent(movers[1]);
    std::vector<const centity_s*> left;
    for (auto_rigid_body* a = auto_rigid_body::autoRigidBodyList; a; a = a->next)
    {
        left.push_back(a->cent);
        EXPECT_TRUE(a->rb->m_flags & RB_FLAG_USER);
    }
    EXPECT_EQ(left, (std::vector<const centity_s*>{movers[2], movers[0]}));
    auto_rigid_body::remove_ent(movers[1]); // gone already: nothing changes
    // Next the head goes while another record follows it, and then the last one, which must leave
    // the list null.
    auto_rigid_body::remove_ent(movers[2]);
    auto_rigid_body::remove_ent(movers[0]);
    EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr);
}

TEST_F(PhysQueryTest, WithNoRecordToBeHadAMovingMoverIsOfferedAsAStaticEntry)
{
    // A manager that has been given no memory cannot supply a record, which forces the fallback to
    // the environment body.
    phys_memory_manager_new empty;
    auto_rigid_body::bind(&empty);
    centity_s* mover = Mover(8, 1, 0, 0, 0, TR_LINEAR);
    broad_phase_environement_query_results r{};
    auto_rigid_body::add(mover, &r, PHYS_ENV_ENTITIES);
    ASSERT_EQ(r.m_list_bpi_env_count, 1);
    EXPECT_EQ(r.m_first_bpi_env->m_rb, phys_sys::get_environment_rigid_body());
    EXPECT_EQ(auto_rigid_body::autoRigidBodyList, nullptr);
    // The substitute manager is local to this test, so the records must be drawn from g_pmm again
    // before it goes out of scope.
    auto_rigid_body::bind(&g_pmm);
}

TEST_F(PhysQueryTest, AMoverOfSeveralBrushesIsAGroupWhoseMembersTakeTheListsSurfaceType)
{
    centity_s* mover = Mover(9, 2, 0, 0, 20);
    broad_phase_environement_query_results r{};
    auto_rigid_body::add(mover, &r, PHYS_ENV_ENTITIES);
    ExpectWhole(r);
    ASSERT_EQ(r.m_list_bpg_env_count, 1);
    EXPECT_EQ(r.m_list_bpi_env_count, 0);
    const broad_phase_group_env* g = r.m_first_bpg_env;
    // Model 2 has two brushes, so the entity arrives as one group and adds nothing to the list of
    // single entries.
    EXPECT_EQ(g->m_flags, 0x8u);
    EXPECT_EQ(g->m_bpi_count, 2);
    EXPECT_EQ(g->m_env_collision_flags, PHYS_ENV_ENTITIES);
    EXPECT_EQ(g->m_auto_activate_callback, nullptr);
    EXPECT_EQ(g->m_user_data, nullptr);
    std::vector<unsigned int> ids;
    std::set<int> ownTypes, memberTypes;
    for (broad_phase_info* m = g->m_list_bpi_head; m; m = m->get_next_bpi())
    {
        ids.push_back(m->m_gjk_geom_id);
        EXPECT_EQ(m->m_flags, 0x101u);
        EXPECT_EQ(m->m_rb, phys_sys::get_environment_rigid_body());
        memberTypes.insert(m->m_surface_type);
        ownTypes.insert(static_cast<gjk_base_t*>(m->m_gjk_geom)->stype);
        // The group's box has to enclose each member's, or a test against the group could rule out
        // a member that is touched.
        for (unsigned long k = 0; k < 3; ++k)
        {
            EXPECT_LE(g->m_aabb_min_whace[k], m->m_aabb_min_whace[k]);
            EXPECT_GE(g->m_aabb_max_whace[k], m->m_aabb_max_whace[k]);
        }
    }
    // The shapes keep their own types, metal and wood, so the single type found among the members
    // was not taken from each shape.
    EXPECT_EQ(ownTypes, (std::set<int>{SURFACE_METAL, SURFACE_WOOD}));
    EXPECT_EQ(memberTypes.size(), 1u) << "every member takes the list's surface type, not its own";
    const unsigned int base = phys_geom_id(PHYS_GEOM_ID_CLIENT_ENTITY, 9);
    // Sorted because the order of the members is not part of the rule. Members are numbered from
    // base + 1, whereas a lone brush uses the base id itself.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<unsigned int>{base + 1, base + 2}));
    // The two brushes span x from -30 to 30 together, so the group's box runs from -30.51 to
    // 30.51.
    EXPECT_EQ(g->m_aabb_min_whace[0], -30.0f - 0.51f);
    EXPECT_EQ(g->m_aabb_max_whace[0], 30.0f + 0.51f);
}

// A query with bit 8 creates a trigger, and later queries of the pass get that same record even
// without the bit. Plain entries are not shared: flags 2 then 10 give a plain entry followed by a
// new trigger, and 2 then 2 give two separate entries. The rows for model 2 repeat this with
// groups.
TEST_F(PhysQueryTest, ADestructibleEntityIsOneTriggerPerPassForVehiclesAndAPlainEntryOtherwise)
{
    Destructible record{}; // a destructible whose definition is not loaded: a crush on it does nothing
    struct Case
    {
        int model;
        unsigned int first, second; // query flags in the pass's order
        bool same;                  // both queries get the one record
        bool firstTrigger, secondTrigger;
    } cases[] = {
        {1, 2 | 8, 2, true, true, true},     {1, 2, 2 | 8, false, false, true},
        {1, 2 | 8, 2 | 8, true, true, true}, {1, 2, 2, false, false, false},
        {2, 2 | 8, 2, true, true, true},     {2, 2, 2 | 8, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Each row needs a pass of its own. The entity is the same one in all of them, so a
        // trigger from the row before would otherwise be found again.
        EndPass();
        BeginPass(1 << 20);
        centity_s* cent = Mover(20, c.model, 0, 0, 10);
        cent->destructible = &record;
        broad_phase_environement_query_results a{}, b{};
        create_centity_bpi_for_rigid_body(phys_sys::get_environment_rigid_body(), cent, &PHYS_IDENTITY_MATRIX,
                                          &PHYS_IDENTITY_MATRIX, &PHYS_IDENTITY_MATRIX, &a, c.first);
        create_centity_bpi_for_rigid_body(phys_sys::get_environment_rigid_body(), cent, &PHYS_IDENTITY_MATRIX,
                                          &PHYS_IDENTITY_MATRIX, &PHYS_IDENTITY_MATRIX, &b, c.second);
        // One brush is found in the entry list and two in the group list. Casting both to the
        // common base allows a single set of checks, and a null head stays null through the cast.
        const broad_phase_base* ra = c.model == 1 ? static_cast<broad_phase_base*>(a.m_first_bpi_env)
                                                  : static_cast<broad_phase_base*>(a.m_first_bpg_env);
        const broad_phase_base* rb = c.model == 1 ? static_cast<broad_phase_base*>(b.m_first_bpi_env)
                                                  : static_cast<broad_phase_base*>(b.m_first_bpg_env);
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(ra == rb, c.same) << c.model << " " << c.first << " " << c.second;
        const unsigned int trigger = c.model == 1 ? 0x204u : 0x88u;
        const unsigned int plain = c.model == 1 ? 0x4u : 0x8u;
        EXPECT_EQ(ra->m_flags, c.firstTrigger ? trigger : plain);
        EXPECT_EQ(rb->m_flags, c.secondTrigger ? trigger : plain);
        if (c.model == 1 && c.secondTrigger)
        {
            // The callback gets at the destructible through the entity, which the trigger carries
            // as its user data.
            EXPECT_EQ(b.m_first_bpi_env->m_auto_activate_callback, &g_destructible_ent_aa);
            EXPECT_EQ(b.m_first_bpi_env->m_user_data, cent);
        }
    }
}

// Plays out one pass by hand: two vehicle queriers gather the same entity, then both collide with
// what they gathered.
TEST_F(PhysQueryTest, TwoVehicleBodiesTouchingOneDestructibleMeetOneTriggerThatFiresOnce)
{
    Destructible record{}; // a destructible whose definition is not loaded: a crush on it does nothing
    centity_s* cent = Mover(21, 1, 0, 0, 10);
    cent->destructible = &record;
    const float half[3] = {-6, -6, -6}, halfMax[3] = {6, 6, 6};
    rigid_body* bodies[2];
    gjk_base_t* shapes[2];
    broad_phase_info queriers[2] = {};
    broad_phase_environement_query_results results[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The boxes are 12 wide and centred at x = -8 and 8, so they span -14 to -2 and 2 to 14.
        // The mover's brush spans -10 to 10, so each box overlaps it while the two stay 4 apart.
        bodies[i] = PhysTestWorld::box(1.0f, math::Dir3(12, 12, 12), math::Dir3(-8.0f + 16.0f * i, 0, 10),
                                       math::Dir3_Zero());
        ASSERT_NE(bodies[i], nullptr);
        shapes[i] = create_aabb_gjk_geom(half, halfMax, phys_geom_id(PHYS_GEOM_ID_VEHICLE, 1 + i), 0, false);
        ASSERT_NE(shapes[i], nullptr);
        broad_phase_info& q = queriers[i];
        q.m_flags = BPB_FLAG_IS_BPI;
        q.m_env_collision_flags =
            PHYS_ENV_WORLD | PHYS_ENV_ENTITIES | PHYS_ENV_DYNENTS | PHYS_ENV_VEHICLE_QUERY;
        q.m_rb = bodies[i];
        // The shape sits at the body's origin, so the body's matrix serves for both poses and the
        // offset between them is the identity.
        q.m_rb_to_world_xform = &bodies[i]->m_mat;
        q.m_cg_to_world_xform = &bodies[i]->m_mat;
        q.m_cg_to_rb_xform = const_cast<math::Mat43*>(&PHYS_IDENTITY_MATRIX);
        q.m_gjk_geom = shapes[i];
        q.m_gjk_geom_id = shapes[i]->m_geom_id;
        q.collision_prolog();
        // The querier's own flags are passed on. They include the vehicle bit, which is what turns
        // the destructible into a trigger.
        auto_rigid_body::add(cent, &results[i], q.m_env_collision_flags);
        ASSERT_EQ(results[i].m_list_bpi_env_count, 1);
    }
    EXPECT_EQ(results[0].m_first_bpi_env, results[1].m_first_bpi_env) << "one entry for the pass";

    // Colliding starts once both queriers have gathered, so both results already hold the shared
    // entry when it first fires.
    for (int i = 0; i < 2; ++i)
        collide_bpi_environment(&queriers[i], results[i]);
    EXPECT_EQ(num_destructible_hits, 1) << "the trigger fires once however many bodies touch it";
    EXPECT_EQ(destructible_hits[0], 21);
    // Done while record is still in scope, because the entity refers to that local by address.
    process_destructible_hits();
    for (int i = 0; i < 2; ++i)
    {
        destroy_gjk_geom(shapes[i]);
        phys_sys::destroy(bodies[i]);
    }
}

// ---- the client-entity bodies' lock ----------------------------------------------------------------

struct MutexShared
{
    kxAtomicMutex mutex;
    // Raised just before the lock is requested, so the main thread can tell that the other one has
    // got that far.
    std::atomic<bool> trying{false};
    // True while a thread is in the guarded section; finding it already true on entry is an
    // overlap.
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> entries{0};
    std::atomic<uint32_t> ownerSeen{0};
};

// The thread functions ignore their argument and reach the state through this pointer. It is set
// before a thread is created and cleared after the last one is joined, since it points at a local
// of the test.
MutexShared* g_shared = nullptr;

void* LockOnceThread(void*)
{
    g_shared->trying = true;
    g_shared->mutex.lock();
    // Read while the lock is held, when the id is this thread's own. After the unlock it could be
    // 0 or another owner's.
    g_shared->ownerSeen = g_shared->mutex.ThreadId.load();
    g_shared->entries.fetch_add(1);
    g_shared->mutex.unlock();
    return nullptr;
}

// Each pass yields inside the lock, so the others run while it is held and must spin.
void* ContendingThread(void*)
{
    for (int i = 0; i < 50; ++i)
    {
        g_shared->mutex.lock();
        // The exchange sets the flag and returns its former value in one step, so two threads
        // inside at once cannot both read false.
        if (g_shared->inside.exchange(true))
            g_shared->overlaps.fetch_add(1);
        g_shared->mutex.lock(); // the owner re-enters
        OSYieldThread();
        g_shared->mutex.unlock();
        g_shared->entries.fetch_add(1);
        // Lowered while the lock is still held. After the unlock the next owner could find it
        // still raised and count an overlap that never happened, or have its own flag wiped.
        g_shared->inside = false;
        g_shared->mutex.unlock();
        OSYieldThread();
    }
    return nullptr;
}

TEST(KxAtomicMutex, TheOwnerLocksAgainAndOnlyItsLastUnlockLetsAnotherThreadIn)
{
    MutexShared shared;
    g_shared = &shared;
    shared.mutex.lock();
    // A held lock shows its owner's id and a free one shows 0, so the id must be non-zero for the
    // later checks to tell them apart.
    const uint32_t mine = shared.mutex.ThreadId.load();
    ASSERT_NE(mine, 0u);
    shared.mutex.lock();
    EXPECT_EQ(shared.mutex.LockCount, 2);

    OSThread other = {};
    ASSERT_TRUE(OSCreateThread(&other, LockOnceThread, nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&other);
    // Yields at least 20 times and goes on until the other thread has announced its attempt.
    // Otherwise zero entries might just mean that it had not started.
    for (int i = 0; i < 20 || !shared.trying; ++i)
        OSYieldThread();
    EXPECT_EQ(shared.entries.load(), 0);

    // Brings the count from 2 to 1, so this thread must still own the lock.
    shared.mutex.unlock();
    for (int i = 0; i < 20; ++i)
        OSYieldThread();
    EXPECT_EQ(shared.entries.load(), 0) << "one unlock of two let the other thread in";
    EXPECT_EQ(shared.mutex.ThreadId.load(), mine);

    shared.mutex.unlock();
    // Waiting for the thread to finish makes its entry and the owner it saw final before they are
    // checked.
    ASSERT_TRUE(OSJoinThread(&other, nullptr));
    EXPECT_EQ(shared.entries.load(), 1);
    EXPECT_NE(shared.ownerSeen.load(), 0u);
    EXPECT_NE(shared.ownerSeen.load(), mine);
    EXPECT_EQ(shared.mutex.ThreadId.load(), 0u);
    g_shared = nullptr;
}

TEST(KxAtomicMutex, ThreadsThatYieldWhileHoldingItNeverOverlap)
{
    MutexShared shared;
    g_shared = &shared;
    OSThread threads[4] = {};
    for (OSThread& t : threads)
    {
        ASSERT_TRUE(OSCreateThread(&t, ContendingThread, nullptr, nullptr, 0, 16, 0));
        OSResumeThread(&t);
    }
    // All four threads are joined before the checks, so the lock and the counters are read at
    // rest.
    for (OSThread& t : threads)
        ASSERT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(shared.overlaps.load(), 0);
    // Each thread adds one entry per round, 200 in total. A smaller number would mean that a round
    // was lost.
    EXPECT_EQ(shared.entries.load(), 4 * 50);
    EXPECT_EQ(shared.mutex.ThreadId.load(), 0u);
    // The nested lock and unlock in each round must cancel out, leaving the count at 0 and no
    // owner.
    EXPECT_EQ(shared.mutex.LockCount, 0);
    g_shared = nullptr;
}
} // namespace
