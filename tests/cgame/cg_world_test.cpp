// The client's collision world: the sector tree's invariants after links, moves and unlinks; box, capsule
// and line traces and area queries against a brute-force pass over the linked entities; what each kind of
// entity is hit as; water heights.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_world.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "game/g_local.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/cg_coll_world.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "tools/cm_builder.h"
#include "tools/xmodel_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
constexpr int kSolidBrush = 0xFFFFFF;
const float kPoint[3] = {0.0f, 0.0f, 0.0f};

// A packed box as the server packs it: half size h across, 1 - d below and u - 32 above the origin.
int PackedBox(int h, int d, int u)
{
    return h | d << 8 | u << 16;
}

class CgWorldTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        // A floor 8192 across x and 6144 across y (the root splits on x), a pool and two inline models.
        CMB_Description d;
        const float floorMins[3] = {-4096.0f, -3072.0f, -16.0f};
        const float floorMaxs[3] = {4096.0f, 3072.0f, 0.0f};
        CMB_AddBox(&d, floorMins, floorMaxs);
        const float poolMins[3] = {1000.0f, 1000.0f, 0.0f};
        const float poolMaxs[3] = {1400.0f, 1300.0f, 48.0f};
        CMB_AddWaterVolume(&d, poolMins, poolMaxs);
        CMB_AddDoorAndLift(&d);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        cgArray = arrays_.cg.get();
        StartClientCollWorld();
    }
    void TearDown() override
    {
        StopClientCollWorld(dobjs_, map_);
        cgArray = nullptr;
        DvarTest::TearDown();
    }

    centity_s& Cent(int n)
    {
        return n < CG_MAX_ENTITIES ? arrays_.entities[n] : arrays_.fake[0][n - 1024].cent;
    }

    centity_s& Place(int n, int eType, int solid, float x, float y, float z, float yaw = 0.0f)
    {
        centity_s& cent = Cent(n);
        cent.nextState.number = n;
        cent.nextState.eType = eType;
        cent.nextState.solid = solid;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        cent.pose.angles[1] = yaw;
        return cent;
    }
    centity_s& Box(int n, float x, float y, int h = 16, int eType = ET_GENERAL)
    {
        return Place(n, eType, PackedBox(h, h + 1, h + 32), x, y, 0.0f);
    }
    centity_s& Brush(int n, int model, float x, float y, float yaw)
    {
        centity_s& cent = Place(n, ET_SCRIPTMOVER, kSolidBrush, x, y, 0.0f, yaw);
        cent.nextState.index.brushmodel = model;
        return cent;
    }
    void GiveModel(int n)
    {
        ASSERT_NE(Com_ClientDObjCreate(crate_.List(), 1, nullptr, n, 0), nullptr);
        dobjs_.push_back(n);
    }

    const CgEntCollWorld& World() const { return cgEntCollWorld[0]; }
    const CgEntCollNode& Node(int n) const { return cgEntCollNodes[0][n]; }

    // The tree's invariants: sectors in use and free add up; parents and children agree; no empty
    // childless sector below the root; each sector splits the middle of its own region across its longer
    // side; every entity listed once, in the sector its node names, in ascending order, wholly on its
    // side of every split above it, and as deep as the tree can take it: it straddles its sector's split
    // or no child can be made on its side; each list's bounds are those of its entities linked by model.
    void ExpectTreeValid(const std::set<int>& linked)
    {
        std::set<int> used;
        std::set<int> seen;
        struct Step
        {
            uint16_t sector;
            std::vector<std::pair<const CgEntCollTree*, int>> path;
            float mins[2];
            float maxs[2];
        };
        const bool canGrow = World().freeHead != 0;
        std::vector<Step> stack{
            {1, {}, {World().mins[0], World().mins[1]}, {World().maxs[0], World().maxs[1]}}};
        while (!stack.empty())
        {
            Step step = stack.back();
            stack.pop_back();
            ASSERT_TRUE(used.insert(step.sector).second) << "sector " << step.sector << " reached twice";
            const CgEntCollSector& sec = World().sectors[step.sector];
            const int axis = step.maxs[0] - step.mins[0] <= step.maxs[1] - step.mins[1] ? 1 : 0;
            EXPECT_EQ(sec.tree.axis, axis) << "sector " << step.sector;
            EXPECT_EQ(sec.tree.dist, 0.5f * (step.mins[axis] + step.maxs[axis])) << "sector " << step.sector;
            if (step.sector != 1)
            {
                EXPECT_TRUE(sec.entListHead || sec.tree.child[0] || sec.tree.child[1])
                    << "sector " << step.sector << " is empty and childless";
            }
            Step halves[2] = {{0, step.path, {step.mins[0], step.mins[1]}, {step.maxs[0], step.maxs[1]}},
                              {0, step.path, {step.mins[0], step.mins[1]}, {step.maxs[0], step.maxs[1]}}};
            halves[0].mins[axis] = sec.tree.dist;
            halves[1].maxs[axis] = sec.tree.dist;
            int last = -1;
            int unmodelled = 0;
            float listMins[2] = {FLT_MAX, FLT_MAX};
            float listMaxs[2] = {-FLT_MAX, -FLT_MAX};
            for (uint16_t e = sec.entListHead; e; e = Node(e - 1).nextEntInSector)
            {
                const int n = e - 1;
                EXPECT_GT(n, last) << "sector " << step.sector << " out of order";
                last = n;
                EXPECT_TRUE(seen.insert(n).second) << "entity " << n << " listed twice";
                EXPECT_EQ(Node(n).sector, step.sector);
                for (const auto& [tree, side] : step.path)
                {
                    const bool onItsSide = side == 0 ? Node(n).linkMins[tree->axis] > tree->dist
                                                     : Node(n).linkMaxs[tree->axis] < tree->dist;
                    EXPECT_TRUE(onItsSide) << "entity " << n << " beside the split of its path";
                }
                const int side = Node(n).linkMins[axis] > sec.tree.dist   ? 0
                                 : Node(n).linkMaxs[axis] < sec.tree.dist ? 1
                                                                          : -1;
                if (side >= 0)
                {
                    const Step& half = halves[side];
                    const int halfAxis = half.maxs[0] - half.mins[0] <= half.maxs[1] - half.mins[1] ? 1 : 0;
                    const bool tooSmall =
                        half.maxs[halfAxis] - half.mins[halfAxis] <= CG_COLL_SECTOR_MIN_SIZE;
                    EXPECT_TRUE(!sec.tree.child[side] && (tooSmall || !canGrow))
                        << "entity " << n << " kept above the sector it fits in, below " << step.sector;
                }
                if (!Node(n).linkedByModel)
                {
                    ++unmodelled;
                    continue;
                }
                for (int i = 0; i < 2; ++i)
                {
                    listMins[i] = std::min(listMins[i], Node(n).linkMins[i]);
                    listMaxs[i] = std::max(listMaxs[i], Node(n).linkMaxs[i]);
                }
            }
            EXPECT_EQ(sec.listUnmodelled, unmodelled) << "sector " << step.sector;
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ(sec.listMins[i], listMins[i]) << "sector " << step.sector;
                EXPECT_EQ(sec.listMaxs[i], listMaxs[i]) << "sector " << step.sector;
            }
            for (int side = 0; side < 2; ++side)
            {
                const uint16_t child = sec.tree.child[side];
                if (!child)
                    continue;
                EXPECT_EQ(World().sectors[child].tree.u, step.sector);
                Step next = halves[side];
                next.sector = child;
                next.path.push_back({&sec.tree, side});
                stack.push_back(next);
            }
        }
        int freeCount = 0;
        for (uint16_t s = World().freeHead; s; s = World().sectors[s].tree.u)
        {
            EXPECT_EQ(used.count(s), 0u) << "sector " << s << " both free and in use";
            ASSERT_LT(++freeCount, CG_COLL_SECTOR_COUNT);
        }
        EXPECT_EQ(static_cast<int>(used.size()) + freeCount, CG_COLL_SECTOR_COUNT - 1);
        EXPECT_EQ(seen, linked);
        for (int n = 0; n < CG_MAX_ENTITY_NUMBERS; ++n)
            EXPECT_EQ(CG_EntityCollLinked(0, n), linked.count(n) != 0) << "entity " << n;
    }

    CgArrays arrays_;
    std::unique_ptr<CMB_Map> map_;
    OneBoneModel crate_{"crate", 0, CONTENTS_SOLID};
    std::vector<int> dobjs_;
};

TEST_F(CgWorldTest, ClearingSplitsTheRootOnTheLongerAxisAndFreesEverySectorBelowIt)
{
    EXPECT_EQ(World().sectors[1].tree.axis, 0);
    EXPECT_EQ(World().sectors[1].tree.dist, 0.0f);
    EXPECT_EQ(World().freeHead, 2);
    for (int i = 2; i < CG_COLL_SECTOR_COUNT; ++i)
        EXPECT_EQ(World().sectors[i].tree.u, i + 1 < CG_COLL_SECTOR_COUNT ? i + 1 : 0);
    ExpectTreeValid({});
}

TEST_F(CgWorldTest, AStraddlerStaysInTheRootAndAMoveAcrossFreesTheEmptiedBranch)
{
    // Straddling x = 0: the root's list, however deep the tree grows beside it.
    Box(3, 0.0f, 0.0f);
    CG_LinkEntity(0, 3);
    for (int n = 10; n < 40; ++n)
    {
        Box(n, 100.0f + 60.0f * static_cast<float>(n), -2000.0f + 100.0f * static_cast<float>(n % 7));
        CG_LinkEntity(0, n);
    }
    EXPECT_EQ(Node(3).sector, 1);
    std::set<int> linked{3};
    for (int n = 10; n < 40; ++n)
        linked.insert(n);
    ExpectTreeValid(linked);
    const uint16_t deep = Node(39).sector;
    EXPECT_NE(deep, 1);

    // The far entity moves to the other half: its old branch empties and goes back to the free list.
    const int freeBefore = [&]
    {
        int count = 0;
        for (uint16_t s = World().freeHead; s; s = World().sectors[s].tree.u)
            ++count;
        return count;
    }();
    for (int n = 10; n < 39; ++n)
    {
        CG_UnlinkEntity(0, n);
        linked.erase(n);
    }
    Box(39, -3000.0f, 2500.0f);
    CG_LinkEntity(0, 39);
    ExpectTreeValid(linked);
    EXPECT_EQ(World().sectors[1].tree.child[0], 0);
    EXPECT_NE(Node(39).sector, 1);
    int freeAfter = 0;
    for (uint16_t s = World().freeHead; s; s = World().sectors[s].tree.u)
        ++freeAfter;
    EXPECT_GT(freeAfter, freeBefore);
}

TEST_F(CgWorldTest, AnyMixOfLinksMovesAndUnlinksKeepsTheTreeSound)
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> x(-4000.0f, 4000.0f);
    std::uniform_real_distribution<float> y(-3000.0f, 3000.0f);
    std::uniform_int_distribution<int> pick(0, CG_MAX_ENTITY_NUMBERS - 1);
    std::uniform_int_distribution<int> size(2, 200);
    std::set<int> linked;
    for (int step = 0; step < 6000; ++step)
    {
        const int n = pick(rng);
        if (rng() % 4 == 0)
        {
            CG_UnlinkEntity(0, n);
            linked.erase(n);
        }
        else
        {
            Box(n, x(rng), y(rng), size(rng));
            CG_LinkEntity(0, n);
            linked.insert(n);
        }
        if (step % 500 == 0)
        {
            ASSERT_NO_FATAL_FAILURE(ExpectTreeValid(linked));
        }
    }
    ExpectTreeValid(linked);
    // Neither a solid field nor a model: linking takes the entity out.
    const int n = *linked.begin();
    Cent(n).nextState.solid = 0;
    CG_LinkEntity(0, n);
    linked.erase(n);
    ExpectTreeValid(linked);
    for (int m : std::vector<int>(linked.begin(), linked.end()))
        CG_UnlinkEntity(0, m);
    ExpectTreeValid({});
    EXPECT_EQ(World().sectors[1].tree.child[0], 0);
    EXPECT_EQ(World().sectors[1].tree.child[1], 0);
}

TEST_F(CgWorldTest, EachKindOfEntityIsLinkedAndHitAsItsSolidFieldSays)
{
    // A packed box one unit inside the server's box; a turned door by its radius cube; a player's body.
    Box(5, 200.0f, 0.0f, 16);
    CG_LinkEntity(0, 5);
    Brush(6, 1, -600.0f, 0.0f, 90.0f);
    CG_LinkEntity(0, 6);
    Place(7, ET_PLAYER, PackedBox(15, 1, 102), 0.0f, 400.0f, 0.0f);
    CG_LinkEntity(0, 7);
    Place(8, ET_ACTOR, PackedBox(15, 1, 102), 0.0f, -400.0f, 0.0f);
    CG_LinkEntity(0, 8);

    const float mins[3] = {-4.0f, -4.0f, 0.0f};
    const float maxs[3] = {4.0f, 4.0f, 8.0f};
    trace_t trace;
    const float boxStart[3] = {0.0f, 0.0f, 2.0f};
    const float boxEnd[3] = {400.0f, 0.0f, 2.0f};
    CG_TraceCapsule(&trace, boxStart, mins, maxs, boxEnd, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.hitId, 5);
    EXPECT_EQ(trace.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(trace.boneIndex, 254);
    // The box's near face at 200 - 15, less the capsule's radius; a line meets the face itself.
    EXPECT_NEAR(trace.fraction * 400.0f, 200.0f - 15.0f - 4.0f, 1.0f);
    EXPECT_LT(trace.normal[0], -0.99f);
    CG_LocationalTrace(&trace, boxStart, boxEnd, CG_ENTNUM_NONE, CONTENTS_SOLID, false);
    EXPECT_EQ(trace.hitId, 5);
    EXPECT_NEAR(trace.fraction * 400.0f, 185.0f, 0.2f);
    EXPECT_NEAR(trace.normal[0], -1.0f, 0.001f);
    EXPECT_EQ(trace.contents, CONTENTS_SOLID);

    // Turned a quarter, the door is 64 along x.
    const float doorEnd[3] = {-1000.0f, 0.0f, 2.0f};
    CG_TraceCapsule(&trace, boxStart, mins, maxs, doorEnd, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.hitId, 6);
    EXPECT_NEAR(trace.fraction * 1000.0f, 600.0f - 32.0f - 4.0f, 1.0f);

    // The body answers only its own contents, and the pass entity is never hit.
    const float toPlayer[3] = {0.0f, 800.0f, 2.0f};
    CG_TraceCapsule(&trace, boxStart, mins, maxs, toPlayer, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.fraction, 1.0f);
    EXPECT_EQ(trace.hitType, TRACE_HITTYPE_NONE);
    CG_TraceCapsule(&trace, boxStart, mins, maxs, toPlayer, CG_ENTNUM_NONE, CONTENTS_BODY, nullptr, 0);
    EXPECT_EQ(trace.hitId, 7);
    CG_TraceCapsule(&trace, boxStart, mins, maxs, toPlayer, 7, CONTENTS_BODY, nullptr, 0);
    EXPECT_EQ(trace.fraction, 1.0f);
    const float toActor[3] = {0.0f, -800.0f, 2.0f};
    CG_TraceCapsule(&trace, boxStart, mins, maxs, toActor, CG_ENTNUM_NONE, CONTENTS_ACTOR, nullptr, 0);
    EXPECT_EQ(trace.hitId, 8);
    EXPECT_EQ(CG_GetEntityBModelContents(&Cent(8)), CONTENTS_ACTOR);
    Cent(8).nextState.eType = ET_ACTOR_CORPSE;
    EXPECT_EQ(CG_GetEntityBModelContents(&Cent(8)), CONTENTS_CORPSE);

    // A world hit with no nearer entity: the world's number.
    const float down[3] = {0.0f, 0.0f, -100.0f};
    const float above[3] = {-2000.0f, 0.0f, 50.0f};
    CG_TraceCapsule(&trace, above, mins, maxs, down, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(trace.hitId, CG_ENTNUM_WORLD);
}

TEST_F(CgWorldTest, BoxAndLineTracesDifferOnHiddenEntitiesClientOnlyEntitiesAndIgnoreRules)
{
    // Flag bit 0x1 hides any entity from a moving box, but from a line only a brush model.
    Box(5, 200.0f, 0.0f);
    Cent(5).nextState.lerp.eFlags = 0x1;
    CG_LinkEntity(0, 5);
    const float start[3] = {0.0f, 0.0f, 8.0f};
    const float end[3] = {400.0f, 0.0f, 8.0f};
    const float mins[3] = {-4.0f, -4.0f, -4.0f};
    const float maxs[3] = {4.0f, 4.0f, 4.0f};
    trace_t trace;
    CG_TraceCapsule(&trace, start, mins, maxs, end, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.fraction, 1.0f);
    CG_LocationalTrace(&trace, start, end, CG_ENTNUM_NONE, CONTENTS_SOLID, false);
    EXPECT_EQ(trace.hitId, 5);
    EXPECT_EQ(trace.contents, CONTENTS_SOLID);
    EXPECT_EQ(trace.material, nullptr);
    Brush(5, 1, 200.0f, 0.0f, 0.0f).nextState.lerp.eFlags = 0x1;
    CG_LinkEntity(0, 5);
    CG_LocationalTrace(&trace, start, end, CG_ENTNUM_NONE, CONTENTS_SOLID, false);
    EXPECT_EQ(trace.fraction, 1.0f);
    CG_UnlinkEntity(0, 5);

    // A client-only entity: lines meet it, moving boxes never do.
    Box(1500, 200.0f, 0.0f);
    CG_LinkEntity(0, 1500);
    CG_TraceCapsule(&trace, start, mins, maxs, end, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.fraction, 1.0f);
    CG_LocationalTrace(&trace, start, end, CG_ENTNUM_NONE, CONTENTS_SOLID, false);
    EXPECT_EQ(trace.hitId, 1500);

    // Ignore rules are a line's: its parent is skipped when asked; a box trace never reads them.
    IgnoreEntParams ignore = {7, 1500, true, true, false, false};
    CG_Trace(&trace, start, kPoint, kPoint, end, 7, CONTENTS_SOLID, false, false, false, nullptr, 0, &ignore);
    EXPECT_EQ(trace.fraction, 1.0f);
    ignore.ignoreParent = false;
    CG_Trace(&trace, start, kPoint, kPoint, end, 7, CONTENTS_SOLID, false, false, false, nullptr, 0, &ignore);
    EXPECT_EQ(trace.hitId, 1500);
    Box(9, 200.0f, 0.0f);
    CG_LinkEntity(0, 9);
    ignore = {9, -1, true, false, false, false};
    CG_TraceCapsuleIgnore(&trace, start, mins, maxs, end, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0,
                          &ignore);
    EXPECT_EQ(trace.hitId, 9);

    // A trace that starts in solid world tests no entity.
    const float inFloor[3] = {190.0f, 0.0f, -8.0f};
    const float out[3] = {210.0f, 0.0f, -8.0f};
    CG_TraceCapsule(&trace, inFloor, mins, maxs, out, CG_ENTNUM_NONE, CONTENTS_SOLID, nullptr, 0);
    EXPECT_EQ(trace.fraction, 0.0f);
    EXPECT_EQ(trace.hitId, CG_ENTNUM_WORLD);
}

// Random boxes, turned brush models, bodies and client-only boxes; random box and line traces compared
// with each linked entity traced alone after the world: the nearest fraction, and the normal, surface,
// contents and number of an entity at that fraction.
TEST_F(CgWorldTest, TracesThroughTheTreeMeetWhatABruteForcePassOverTheLinkedEntitiesMeets)
{
    std::mt19937 rng(1961);
    std::uniform_real_distribution<float> x(-3800.0f, 3800.0f);
    std::uniform_real_distribution<float> y(-2800.0f, 2800.0f);
    std::uniform_real_distribution<float> yaw(0.0f, 360.0f);
    std::uniform_int_distribution<int> size(4, 120);
    std::vector<int> linked;
    for (int i = 0; i < 400; ++i)
    {
        const int n = i < 300 ? i * 3 % 1000 : 1024 + i;
        switch (i % 5)
        {
        case 0:
            Brush(n, 1 + i % 2, x(rng), y(rng), yaw(rng));
            break;
        case 1:
            Place(n, i % 2 ? ET_PLAYER : ET_ACTOR, PackedBox(15, 1, 102), x(rng), y(rng), 0.0f);
            break;
        default:
            Box(n, x(rng), y(rng), size(rng));
            break;
        }
        CG_LinkEntity(0, n);
        linked.push_back(n);
    }
    std::set<int> linkedSet(linked.begin(), linked.end());
    ASSERT_NO_FATAL_FAILURE(ExpectTreeValid(linkedSet));

    const int masks[3] = {CONTENTS_SOLID, CONTENTS_SOLID | CONTENTS_BODY | CONTENTS_ACTOR, -1};
    int hits = 0;
    for (int t = 0; t < 3000; ++t)
    {
        const float start[3] = {x(rng), y(rng), 4.0f + static_cast<float>(rng() % 80)};
        float end[3] = {start[0] + static_cast<float>(static_cast<int>(rng() % 1200) - 600),
                        start[1] + static_cast<float>(static_cast<int>(rng() % 1200) - 600),
                        start[2] + static_cast<float>(static_cast<int>(rng() % 40) - 20)};
        if (t % 7 == 0)
            end[0] = start[0]; // along y alone
        const bool line = t % 3 == 0;
        const float half = line ? 0.0f : static_cast<float>(1 + rng() % 15);
        const float mins[3] = {-half, -half, line ? 0.0f : -half};
        const float maxs[3] = {half, half, line ? 0.0f : half + 10.0f};
        const int mask = masks[t % 3];
        const int pass = rng() % 4 == 0 ? linked[rng() % linked.size()] : CG_ENTNUM_NONE;

        trace_t tree;
        CG_Trace(&tree, start, mins, maxs, end, pass, mask, false, false, false, nullptr, 0, nullptr);

        // The world alone, then each linked entity alone from it.
        trace_t world;
        CM_BoxTrace(&world, start, end, mins, maxs, 0, mask);
        float best = world.fraction;
        std::vector<trace_t> alone;
        std::vector<int> who;
        if (world.fraction > 0.0f)
        {
            moveclip_t clip{};
            pointtrace_t point{};
            IgnoreEntParams ignore = {pass, -1, true, false, false, false};
            float from[3];
            float to[3];
            for (int i = 0; i < 3; ++i)
            {
                const float h = 0.5f * (maxs[i] - mins[i]);
                const float c = 0.5f * (maxs[i] + mins[i]);
                clip.mins[i] = -h;
                clip.maxs[i] = h;
                clip.outerSize[i] = h + 1.0f;
                from[i] = start[i] + c;
                to[i] = end[i] + c;
            }
            clip.extents.start = hybrid_vector(from);
            clip.extents.end = hybrid_vector(to);
            CM_CalcTraceExtents(&clip.extents);
            clip.passEntityNum = pass;
            clip.passOwnerNum = -1;
            clip.contentmask = mask;
            point.extents = clip.extents;
            point.ignoreEntParams = &ignore;
            point.contentmask = mask;
            for (int n : linked)
            {
                if (n == pass)
                    continue;
                trace_t one = world;
                one.hitType = TRACE_HITTYPE_NONE;
                if (line)
                    CG_PointTraceToEntity(&point, n, &one);
                else
                    CG_ClipMoveToEntity(&clip, n, &one);
                if (one.fraction < world.fraction)
                {
                    alone.push_back(one);
                    who.push_back(n);
                    best = std::min(best, one.fraction);
                }
            }
        }
        ASSERT_EQ(tree.fraction, best) << "trace " << t;
        if (best == world.fraction)
        {
            EXPECT_EQ(tree.hitId, world.fraction < 1.0f ? CG_ENTNUM_WORLD : 0) << "trace " << t;
            continue;
        }
        ++hits;
        bool matched = false;
        for (size_t k = 0; k < who.size(); ++k)
        {
            if (alone[k].fraction != best || who[k] != tree.hitId)
                continue;
            matched = true;
            EXPECT_EQ(tree.normal[0], alone[k].normal[0]);
            EXPECT_EQ(tree.normal[1], alone[k].normal[1]);
            EXPECT_EQ(tree.normal[2], alone[k].normal[2]);
            EXPECT_EQ(tree.surfaceFlags, alone[k].surfaceFlags);
            EXPECT_EQ(tree.contents, alone[k].contents);
            EXPECT_EQ(tree.hitType, TRACE_HITTYPE_ENTITY);
        }
        EXPECT_TRUE(matched) << "trace " << t << " hit " << tree.hitId;
    }
    EXPECT_GT(hits, 300);
}

TEST_F(CgWorldTest, AreaQueriesFindModelledEntitiesAsABruteForcePassDoes)
{
    std::mt19937 rng(2047);
    std::uniform_real_distribution<float> x(-3800.0f, 3800.0f);
    std::uniform_real_distribution<float> y(-2800.0f, 2800.0f);
    std::vector<int> modelled;
    for (int i = 0; i < 300; ++i)
    {
        const int n = i < 200 ? i : 1024 + i;
        Box(n, x(rng), y(rng), 10);
        if (i % 3)
        {
            ASSERT_NO_FATAL_FAILURE(GiveModel(n));
            modelled.push_back(n);
        }
        CG_LinkEntity(0, n);
    }
    for (int q = 0; q < 2000; ++q)
    {
        const float cx = x(rng);
        const float cy = y(rng);
        const float r = static_cast<float>(rng() % 600);
        const float mins[3] = {cx - r, cy - r, -50.0f};
        const float maxs[3] = {cx + r, cy + r, 50.0f};
        const int mask = q % 2 ? CONTENTS_SOLID : CONTENTS_BODY;
        int list[1024];
        const int count = CG_AreaEntities(mins, maxs, list, 1024, mask);
        std::set<int> found(list, list + count);
        EXPECT_EQ(static_cast<int>(found.size()), count);
        std::set<int> brute;
        if (mask == CONTENTS_SOLID)
            for (int n : modelled)
            {
                const centity_s& c = Cent(n);
                if (c.pose.origin[0] + 20.0f >= mins[0] && c.pose.origin[0] - 20.0f <= maxs[0] &&
                    c.pose.origin[1] + 20.0f >= mins[1] && c.pose.origin[1] - 20.0f <= maxs[1])
                    brute.insert(n);
            }
        ASSERT_EQ(found, brute) << "query " << q;
    }
    // A full list ends the query with what it found.
    const float all[3] = {-5000.0f, -5000.0f, -50.0f};
    const float allMax[3] = {5000.0f, 5000.0f, 50.0f};
    int list[8];
    EXPECT_EQ(CG_AreaEntities(all, allMax, list, 8, CONTENTS_SOLID), 8);
    // A player's model takes the body's contents.
    Cent(modelled[0]).nextState.eType = ET_PLAYER;
    const float* o = Cent(modelled[0]).pose.origin;
    const float pMins[3] = {o[0] - 1.0f, o[1] - 1.0f, -1.0f};
    const float pMaxs[3] = {o[0] + 1.0f, o[1] + 1.0f, 1.0f};
    int one[4];
    const int bodies = CG_AreaEntities(pMins, pMaxs, one, 4, CONTENTS_BODY);
    EXPECT_EQ(std::count(one, one + bodies, modelled[0]), 1);
}

TEST_F(CgWorldTest, AreaQueriesFollowAModelGivenAfterTheLinkAndAStraddlerMovedAlongItsSplit)
{
    // Linked by its solid field, then given a model without a new link: an area query finds it.
    Box(1, 1500.0f, 500.0f, 10);
    CG_LinkEntity(0, 1);
    ASSERT_NO_FATAL_FAILURE(GiveModel(1));
    // Straddling the root's split x = 0, linked by its model, then moved along the split: the root's
    // list is found at the new place.
    Box(2, 0.0f, -1000.0f, 10);
    ASSERT_NO_FATAL_FAILURE(GiveModel(2));
    CG_LinkEntity(0, 2);
    ASSERT_EQ(Node(2).sector, 1);
    Cent(2).pose.origin[1] = 2000.0f;
    CG_LinkEntity(0, 2);
    ASSERT_EQ(Node(2).sector, 1);
    ExpectTreeValid({1, 2});

    struct Case
    {
        float x, y;
        int found; // -1: none
    };
    const Case cases[] = {{1500.0f, 500.0f, 1}, {0.0f, 2000.0f, 2}, {0.0f, -1000.0f, -1}};
    for (const Case& c : cases)
    {
        const float mins[3] = {c.x - 4.0f, c.y - 4.0f, -4.0f};
        const float maxs[3] = {c.x + 4.0f, c.y + 4.0f, 4.0f};
        int list[4];
        const int count = CG_AreaEntities(mins, maxs, list, 4, CONTENTS_SOLID);
        ASSERT_EQ(count, c.found < 0 ? 0 : 1) << c.x << " " << c.y;
        if (count)
        {
            EXPECT_EQ(list[0], c.found);
        }
    }
}

TEST_F(CgWorldTest, AQueryBoxOnASplitPlaneVisitsNeitherChild)
{
    // Entities on both sides of the root's plane x = 0, with models.
    Box(1, 100.0f, 0.0f, 10);
    Box(2, -100.0f, 0.0f, 10);
    for (int n : {1, 2})
    {
        ASSERT_NO_FATAL_FAILURE(GiveModel(n));
        CG_LinkEntity(0, n);
    }
    ASSERT_NE(World().sectors[1].tree.child[0], 0);
    ASSERT_NE(World().sectors[1].tree.child[1], 0);
    const float mins[3] = {0.0f, -4000.0f, -100.0f};
    const float maxs[3] = {0.0f, 4000.0f, 100.0f};
    int list[4];
    EXPECT_EQ(CG_AreaEntities(mins, maxs, list, 4, -1), 0);
    const float wider[3] = {-0.5f, -4000.0f, -100.0f};
    EXPECT_EQ(CG_AreaEntities(wider, maxs, list, 4, -1), 0);
    const float reach[3] = {-80.0f, -4000.0f, -100.0f};
    EXPECT_EQ(CG_AreaEntities(reach, maxs, list, 4, -1), 1);
    EXPECT_EQ(list[0], 2);
}

TEST_F(CgWorldTest, TheWaterHeightIsThePoolsSurfaceAboveItAndNoneElsewhere)
{
    struct Case
    {
        float x, y, z, height;
    };
    // The trace down stops an eighth of a unit above the surface it meets.
    const Case cases[] = {
        {1200.0f, 1150.0f, 20.0f, 48.125f},     // in the pool
        {1200.0f, 1150.0f, 1000.0f, 48.125f},   // the probe reaches 1000 below
        {1200.0f, 1150.0f, 1100.0f, -10000.0f}, // out of its reach
        {1200.0f, 1150.0f, -200.0f, -10000.0f}, // below the pool: the probe starts under it
        {0.0f, 0.0f, 20.0f, -10000.0f},         // dry floor
    };
    for (const Case& c : cases)
    {
        const float pos[3] = {c.x, c.y, c.z};
        EXPECT_NEAR(CG_GetWaterHeight(pos), c.height, 0.01f) << c.x << " " << c.y << " " << c.z;
    }
}
// A figure whose skeleton the client poses for each trace: a root, a spine 40 up and a head 20 above the
// spine, each with a hit box in its own frame, and collision surfaces about the head built by the model
// tools. It stands at (300, 0, 0) turned a quarter to the left, with the view offset moving the skeleton
// space away from the world.
class CgWorldModelTest : public CgWorldTest
{
  protected:
    static constexpr int kFigure = 12;

    void SetUp() override
    {
        CgWorldTest::SetUp();
        savedClients_ = clients;
        clients = client_.get();
        CL_ResetSkeletonCache(0);
        spine_ = Name("j_spine");
        head_ = Name("j_head");
        XModel& model = store_.Build("figure", {Name("tag_origin"), spine_, head_}, {1, 1},
                                     {0.0f, 0.0f, 40.0f, 0.0f, 0.0f, 20.0f},
                                     {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, {0.0f, 0.0f, 60.0f}}, 80.0f);
        model.partClassification[1] = HITLOC_TORSO_UPR;
        model.partClassification[2] = HITLOC_HEAD;
        // The head reaches forward (+x) from its bone; the spine is wider across (y) than deep.
        model.boneInfo[1] = {{{-6.0f, -8.0f, -12.0f}, {6.0f, 8.0f, 12.0f}}, {0.0f, 0.0f, 0.0f}, 400.0f};
        model.boneInfo[2] = {{{-2.0f, -4.0f, -5.0f}, {10.0f, 4.0f, 5.0f}}, {4.0f, 0.0f, 0.0f}, 144.0f};
        model.contents = CONTENTS_SOLID;
        headSurf_ = {{-2.0f, -4.0f, 55.0f}, {10.0f, 4.0f, 65.0f}, 2, CONTENTS_SOLID, 9 << 20};
        model.collSurfs = &headSurf_;
        model.numCollSurfs = 1;
        XModelBuildBoxSurfaces(&model, &surfaces_);
        DObjModel_s list{&model, 0, false};
        ASSERT_NE(Com_ClientDObjCreate(&list, 1, nullptr, kFigure, 0), nullptr);
        dobjs_.push_back(kFigure);
        arrays_.cg->refdef.viewOffset[0] = 50.0f;
        arrays_.cg->refdef.viewOffset[1] = -20.0f;
        arrays_.cg->refdef.viewOffset[2] = 10.0f;
    }
    void TearDown() override
    {
        clients = savedClients_;
        CgWorldTest::TearDown();
    }

    static uint16_t Name(const char* text)
    {
        return static_cast<uint16_t>(SL_GetString(text, 0, SCRIPTINSTANCE_SERVER));
    }
    void Stand(int eType)
    {
        centity_s& cent = Place(kFigure, eType, 0, 300.0f, 0.0f, 0.0f, 90.0f);
        cent.pose.eType = static_cast<uint8_t>(eType);
        cent.pose.localClientNum = 0;
        CG_LinkEntity(0, kFigure);
        CL_ResetSkeletonCache(0); // a new frame: the skeleton is posed afresh
    }

    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    XModelStore store_;
    XModelCollSurf_s headSurf_{};
    XModelBoxSurfaces surfaces_;
    uint16_t spine_ = 0;
    uint16_t head_ = 0;
};

TEST_F(CgWorldModelTest, ALocationalTraceReportsThePartItMeetsOfThePosedModel)
{
    // Turned a quarter, a point (x, y) of the figure lies at (300 - y, x): the head's box spans x 296..304
    // where the world's y is 8 (its bone's x), the spine's x 292..308.
    struct Case
    {
        const char* what;
        int eType;
        int mask;
        float y, z;
        int contents;
        uint16_t part;
        uint16_t group;
        int bone;
        float hitX;
        int surfaceFlags;
    };
    const Case cases[] = {
        {"a corpse's head by its hit box", ET_PLAYER_CORPSE, CONTENTS_ACTOR, 8.0f, 60.0f, CONTENTS_ACTOR,
         head_, HITLOC_HEAD, 2, 296.0f, 0},
        {"a corpse's spine by its hit box", ET_PLAYER_CORPSE, CONTENTS_ACTOR, 0.0f, 40.0f, CONTENTS_ACTOR,
         spine_, HITLOC_TORSO_UPR, 1, 292.0f, 0},
        {"a prop's head by its built surfaces", ET_GENERAL, CONTENTS_SOLID, 8.0f, 60.0f, CONTENTS_SOLID,
         head_, 0, 2, 296.0f, 9 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stand(c.eType);
        const float start[3] = {0.0f, c.y, c.z};
        const float end[3] = {600.0f, c.y, c.z};
        trace_t trace;
        CG_LocationalTrace(&trace, start, end, CG_ENTNUM_NONE, c.mask, false);
        EXPECT_EQ(trace.hitType, TRACE_HITTYPE_ENTITY);
        EXPECT_EQ(trace.hitId, kFigure);
        EXPECT_NEAR(trace.fraction * 600.0f, c.hitX, 0.01f);
        EXPECT_EQ(trace.partName, c.part);
        EXPECT_EQ(trace.partGroup, c.group);
        EXPECT_EQ(trace.boneIndex, c.bone);
        EXPECT_EQ(trace.modelIndex, 0);
        EXPECT_EQ(trace.contents, c.contents);
        EXPECT_EQ(trace.surfaceFlags, c.surfaceFlags);
        EXPECT_NEAR(trace.normal[0], -1.0f, 1e-4f);
        EXPECT_FALSE(trace.walkable);

        // Beside the turned head (the world's y beyond its reach forward) the line passes; a line trace
        // that is not locational never looks at the model.
        const float besideStart[3] = {0.0f, 11.0f, 60.0f};
        const float besideEnd[3] = {600.0f, 11.0f, 60.0f};
        CG_LocationalTrace(&trace, besideStart, besideEnd, CG_ENTNUM_NONE, c.mask, false);
        EXPECT_EQ(trace.fraction, 1.0f);
        CG_Trace(&trace, start, kPoint, kPoint, end, CG_ENTNUM_NONE, c.mask, false, false, false, nullptr, 0,
                 nullptr);
        EXPECT_EQ(trace.fraction, 1.0f);
    }
}
} // namespace
