// The portal walk on small worlds built here: the camera's planes, the cells visited and the planes each
// visit's commands carry, the queue's limits and errors, the sun's caster cells, and, on grids of cells
// with random walls and windows, the walk against a brute-force ray caster and a flood through the
// frustum.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/q_math.h"
#include "render/r_cgame.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_planes.h"
#include "render/r_dpvs_walk.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_warning.h"
#include "render/r_world.h"
#include "render/render.h"
#include "support/dpvs_grid_world.h"
#include "support/test_scene.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
using namespace dpvs_grid;

float PlaneDist(const DpvsPlane& plane, const Vec3& p)
{
    return plane.coeffs[0] * p[0] + plane.coeffs[1] * p[1] + plane.coeffs[2] * p[2] + plane.coeffs[3];
}

// What one cell command carried.
struct CellCmd
{
    int type;
    int cell;
    int planeCount;
    int frustumPlaneCount;
    const DpvsPlane* planes;
    std::vector<DpvsPlane> planeCopy;
};

std::vector<CellCmd>* g_cmds;
const GfxCell* g_cells;

void RecordCmd(WorkerCmdType type, const void* data)
{
    CellCmd cmd;
    cmd.type = type;
    if (type == WRKCMD_DPVS_CELL_STATIC)
    {
        const auto* c = static_cast<const DpvsStaticCellCmd*>(data);
        cmd.cell = static_cast<int>(c->cell - g_cells);
        cmd.planeCount = c->planeCount;
        cmd.frustumPlaneCount = c->frustumPlaneCount;
        cmd.planes = c->planes;
    }
    else
    {
        const auto* c = static_cast<const DpvsDynamicCellCmd*>(data);
        cmd.cell = static_cast<int>(c->cellIndex);
        cmd.planeCount = c->planeCount;
        cmd.frustumPlaneCount = c->frustumPlaneCount;
        cmd.planes = c->planes;
    }
    cmd.planeCopy.assign(cmd.planes, cmd.planes + cmd.planeCount);
    g_cmds->push_back(cmd);
}

class DpvsWalkTest : public DvarTest
{
  protected:
    static constexpr float TAN_HALF_FOV_X = 1.0f;
    static constexpr float TAN_HALF_FOV_Y = 0.75f;

    void SetUp() override
    {
        DvarTest::SetUp();
        rg = {};
        R_RegisterDvars();
        R_ClearDpvsGlobForTest();
        g_cmds = &cmds_;
        r_dpvsCellCmdHook = RecordCmd;
    }

    void TearDown() override
    {
        r_dpvsCellCmdHook = nullptr;
        g_cmds = nullptr;
        R_ClearDpvsGlobForTest();
        rg = {};
        DvarTest::TearDown();
    }

    // The camera at origin looking along forward (up stays +z for a level forward).
    void SetView(const Vec3& origin, const Vec3& forward)
    {
        params_ = ViewAt(origin, forward, TAN_HALF_FOV_X, TAN_HALF_FOV_Y);
    }

    void Walk(WalkWorld& world, int cameraCell)
    {
        g_cells = world.world().cells;
        cmds_.clear();
        R_SetupWorldSurfacesDpvs(&params_);
        R_AddWorldSurfacesDpvs(&params_, cameraCell);
    }

    static std::set<int> VisibleCells(int cellCount)
    {
        std::set<int> cells;
        for (int c = 0; c < cellCount; ++c)
            if (dpvsGlob.cellVisibleBits[c >> 5] & (1u << (c & 31)))
                cells.insert(c);
        return cells;
    }

    // The cells of the static commands, in issue order.
    std::vector<int> VisitOrder() const
    {
        std::vector<int> cells;
        for (const CellCmd& cmd : cmds_)
            if (cmd.type == WRKCMD_DPVS_CELL_STATIC)
                cells.push_back(cmd.cell);
        return cells;
    }

    const CellCmd* FirstVisit(int cell) const
    {
        for (const CellCmd& cmd : cmds_)
            if (cmd.type == WRKCMD_DPVS_CELL_STATIC && cmd.cell == cell)
                return &cmd;
        return nullptr;
    }

    static void ExpectPortalsClean(WalkWorld& world)
    {
        for (int c = 0; c < world.world().dpvsPlanes.cellCount; ++c)
        {
            for (int p = 0; p < world.cell(c).portalCount; ++p)
            {
                const GfxPortalWritable& w = world.portal(c, p).writable;
                EXPECT_FALSE(w.isQueued) << c << " " << p;
                EXPECT_FALSE(w.isAncestor) << c << " " << p;
                EXPECT_EQ(w.hullPoints, nullptr) << c << " " << p;
            }
        }
    }

    static bool Inside(const std::vector<DpvsPlane>& planes, const Vec3& p)
    {
        for (const DpvsPlane& plane : planes)
            if (PlaneDist(plane, p) <= 0.0f)
                return false;
        return true;
    }

    // A row of cells along +x: cell i spans x from 100 i - 100 to 100 i, y and z -100..100; portal i of the
    // chain is a window of half size h in the wall at x = 100 i, with a way back.
    // With grow, each window's half size differs from the one before by that much.
    static void BuildRow(WalkWorld& world, int count, float h, bool wayBack, float grow = 0.0f)
    {
        for (int i = 0; i < count; ++i)
            world.SetBox(i, {100.0f * i - 100.0f, -100.0f, -100.0f}, {100.0f * i, 100.0f, 100.0f});
        for (int i = 0; i + 1 < count; ++i)
        {
            const float hi = h + grow * static_cast<float>(i);
            const auto w = WalkWorld::Rect(0, 100.0f * i, -hi, hi, -hi, hi);
            world.AddPortal(i, i + 1, w, {1.0f, 0.0f, 0.0f});
            if (wayBack)
                world.AddPortal(i + 1, i, w, {-1.0f, 0.0f, 0.0f});
        }
    }

    GfxViewParms params_{};
    std::vector<CellCmd> cmds_;
    TestScene scene_;
};

TEST_F(DpvsWalkTest, TheCameraCellAloneGetsItsCommandsWithTheCameraPlanes)
{
    const struct
    {
        float zfar;
        float cullDist;
        int planeCount;
        float farDist; // along the view from the eye; 0 for none
    } cases[] = {
        {0.0f, 0.0f, 5, 0.0f},
        {0.0f, 700.0f, 6, 700.0f},
        {300.0f, 700.0f, 6, 300.0f}, // r_zfar wins over the map's distance
        {0.0f, -5.0f, 5, 0.0f},      // a negative cull distance is none
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.planeCount);
        WalkWorld world(1);
        world.SetBox(0, {-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f});
        world.Finish();
        Dvar_SetFloat(r_zfar, c.zfar);
        R_SetCullDist(c.cullDist);
        EXPECT_EQ(R_GetFarPlaneDist(), c.farDist);
        SetView({10.0f, 20.0f, 30.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        ASSERT_EQ(cmds_.size(), 4u);
        const int order[4] = {WRKCMD_DPVS_CELL_STATIC, WRKCMD_DPVS_CELL_DYN_MODEL, WRKCMD_DPVS_CELL_SCENE_ENT,
                              WRKCMD_DPVS_CELL_DYN_BRUSH};
        const DpvsView& view = dpvsGlob.views[0][0];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(cmds_[i].type, order[i]);
            EXPECT_EQ(cmds_[i].cell, 0);
            EXPECT_EQ(cmds_[i].planeCount, c.planeCount);
            EXPECT_EQ(cmds_[i].frustumPlaneCount, c.planeCount);
            EXPECT_EQ(cmds_[i].planes, view.frustumPlanes);
        }
        EXPECT_EQ(view.frustumPlaneCount, c.planeCount);
        EXPECT_EQ(dpvsGlob.cellVisibleBits[0], 1u);
        // The near plane 0.1 behind the eye, the far plane at the far distance.
        EXPECT_NEAR(PlaneDist(view.frustumPlanes[4], {10.0f, 20.0f, 30.0f}), 0.1f, 1e-5f);
        EXPECT_NEAR(PlaneDist(view.frustumPlanes[4], {9.9f, 50.0f, -30.0f}), 0.0f, 1e-5f);
        EXPECT_EQ(dpvsGlob.farPlane != nullptr, c.farDist > 0.0f);
        if (c.farDist > 0.0f)
        {
            EXPECT_NEAR(PlaneDist(view.frustumPlanes[5], {10.0f + c.farDist, 0.0f, 0.0f}), 0.0f, 1e-4f);
        }
        // The view record takes the four side planes.
        GfxViewInfo info{};
        R_SetViewFrustumPlanes(&info);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(info.frustumPlanes[i], view.frustumPlanes[i].coeffs, 16), 0) << i;
        ExpectPortalsClean(world);
    }
}

TEST_F(DpvsWalkTest, TheSwitchesAndTheCameraOutsideTheWorldDecideTheCellsBeforeAnyPortal)
{
    const struct
    {
        const char* what;
        bool skipPvs;
        bool singleCell;
        int cameraCell;
        std::vector<int> visits;
        bool farPlaneAfter;
    } cases[] = {
        {"walk", false, false, 0, {0, 1, 2}, true},
        {"r_skipPvs", true, false, 0, {}, true},
        {"r_singleCell", false, true, 0, {0}, false},
        // Outside every cell: each cell by the camera planes alone, in index order.
        {"no camera cell", false, false, -1, {0, 1, 2}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WalkWorld world(3);
        BuildRow(world, 3, 50.0f, true);
        world.Finish();
        Dvar_SetBool(r_skipPvs, c.skipPvs);
        Dvar_SetBool(r_singleCell, c.singleCell);
        R_SetCullDist(1000.0f);
        SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        std::memset(dpvsGlob.cellVisibleBits, 0xFF, sizeof(dpvsGlob.cellVisibleBits));
        Walk(world, c.cameraCell);
        EXPECT_EQ(VisitOrder(), c.visits);
        EXPECT_EQ(VisibleCells(3), std::set<int>(c.visits.begin(), c.visits.end()));
        EXPECT_EQ(dpvsGlob.farPlane != nullptr, c.farPlaneAfter);
        if (c.cameraCell < 0)
        {
            for (const CellCmd& cmd : cmds_)
                EXPECT_EQ(cmd.frustumPlaneCount, 6);
        }
        ExpectPortalsClean(world);
    }
}

// Cell 0 sees cell 1 through two windows side by side; cell 1's window into cell 2 is seen through both.
TEST_F(DpvsWalkTest, APortalSeenThroughTwoSiblingsCollectsBothPartsAndIsProcessedOnce)
{
    WalkWorld world(3);
    world.SetBox(0, {-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f});
    world.SetBox(1, {100.0f, -100.0f, -100.0f}, {200.0f, 100.0f, 100.0f});
    world.SetBox(2, {200.0f, -100.0f, -100.0f}, {300.0f, 100.0f, 100.0f});
    world.AddPortal(0, 1, WalkWorld::Rect(0, 100.0f, 10.0f, 30.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f});
    world.AddPortal(0, 1, WalkWorld::Rect(0, 100.0f, -30.0f, -10.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f});
    world.AddPortal(1, 2, WalkWorld::Rect(0, 200.0f, -80.0f, 80.0f, -80.0f, 80.0f), {1.0f, 0.0f, 0.0f});
    world.Finish();
    SetView({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    Walk(world, 0);
    EXPECT_EQ(VisitOrder(), (std::vector<int>{0, 1, 1, 2}));
    const CellCmd* far = FirstVisit(2);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->frustumPlaneCount, 0);
    // The hull of both parts: what lies between them behind the window is inside, what lies beyond
    // either is not.
    EXPECT_TRUE(Inside(far->planeCopy, {250.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Inside(far->planeCopy, {250.0f, 70.0f, 0.0f}));
    EXPECT_TRUE(Inside(far->planeCopy, {250.0f, -70.0f, 0.0f}));
    EXPECT_FALSE(Inside(far->planeCopy, {250.0f, 0.0f, 40.0f}));
    // Reached through two parents at equal depth: the smaller depth, and no single parent.
    const GfxPortalWritable& w = world.portal(1, 0).writable;
    EXPECT_EQ(w.recursionDepth, 1);
    EXPECT_EQ(w.queuedParent, nullptr);
    ExpectPortalsClean(world);
}

// Cell 1's window into cell 2 is queued first from a visit one window deep, then again from one two windows
// deep (through cell 3): it keeps the smaller depth.
TEST_F(DpvsWalkTest, APortalQueuedAgainFromDeeperKeepsTheSmallerDepth)
{
    WalkWorld world(4);
    for (int c = 0; c < 4; ++c)
        world.SetBox(c, {-100.0f, -100.0f, -100.0f}, {300.0f, 100.0f, 100.0f});
    world.AddPortal(0, 1, WalkWorld::Rect(0, 30.0f, 10.0f, 30.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f});
    world.AddPortal(0, 3, WalkWorld::Rect(0, 50.0f, -30.0f, -10.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f});
    world.AddPortal(3, 1, WalkWorld::Rect(0, 80.0f, -30.0f, -10.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f});
    world.AddPortal(1, 2, WalkWorld::Rect(0, 200.0f, -100.0f, 100.0f, -100.0f, 100.0f), {1.0f, 0.0f, 0.0f});
    world.Finish();
    SetView({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    Walk(world, 0);
    // The nearest reach first: cell 1 at depth 1, cell 3, cell 1 again at depth 2, then cell 2 once.
    EXPECT_EQ(VisitOrder(), (std::vector<int>{0, 1, 3, 1, 2}));
    const GfxPortalWritable& w = world.portal(1, 0).writable;
    EXPECT_EQ(w.recursionDepth, 1);
    EXPECT_EQ(w.queuedParent, nullptr);
    ExpectPortalsClean(world);
}

// The window's hull comes back as planes facing into the window whichever way its hull axes turn.
TEST_F(DpvsWalkTest, TheCellBehindAPortalIsSeenInsideTheWindowForEitherTurnOfTheHullAxes)
{
    for (const bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        WalkWorld world(2);
        world.SetBox(0, {-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f});
        world.SetBox(1, {100.0f, -100.0f, -100.0f}, {200.0f, 100.0f, 100.0f});
        world.AddPortal(0, 1, WalkWorld::Rect(0, 100.0f, -20.0f, 20.0f, -10.0f, 10.0f), {1.0f, 0.0f, 0.0f},
                        flip);
        world.Finish();
        SetView({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        const CellCmd* behind = FirstVisit(1);
        ASSERT_NE(behind, nullptr);
        EXPECT_TRUE(Inside(behind->planeCopy, {150.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(Inside(behind->planeCopy, {150.0f, 29.0f, 14.0f}));
        EXPECT_FALSE(Inside(behind->planeCopy, {150.0f, 31.0f, 0.0f}));
        EXPECT_FALSE(Inside(behind->planeCopy, {150.0f, 0.0f, 16.0f}));
        EXPECT_FALSE(Inside(behind->planeCopy, {150.0f, 0.0f, -16.0f}));
    }
}

TEST_F(DpvsWalkTest, AnEyeJustBeforeAPortalPassesAtOnceOnlyWhenTheWindingHoldsIt)
{
    const struct
    {
        float x;
        float y;
        std::vector<int> visits;
        bool currentPlanes;
    } cases[] = {
        {-0.05f, 0.0f, {0, 1, 2}, true}, // 0.05 before the window, inside it
        {-0.05f, 60.0f, {0}, false},     // as close, beside the window: not entered
        {-1.0f, 0.0f, {0, 1, 2}, false}, // a unit before it: by the queue, with planes of its own
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        WalkWorld world(3);
        BuildRow(world, 3, 50.0f, true);
        world.Finish();
        SetView({c.x, c.y, 0.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        EXPECT_EQ(VisitOrder(), c.visits);
        const CellCmd* next = FirstVisit(1);
        if (next)
        {
            EXPECT_EQ(next->planes == dpvsGlob.views[0][0].frustumPlanes, c.currentPlanes);
            EXPECT_EQ(next->frustumPlaneCount, c.currentPlanes ? 5 : 0);
        }
        ExpectPortalsClean(world);
    }
}

TEST_F(DpvsWalkTest, TheWalkLimitStopsBeforeTheCellOfTheLimitingPortal)
{
    const struct
    {
        int limit;
        std::vector<int> visits;
    } cases[] = {{0, {0, 1, 2, 3}}, {1, {0}}, {2, {0, 1}}, {3, {0, 1, 2}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        WalkWorld world(4);
        BuildRow(world, 4, 50.0f, true);
        world.Finish();
        Dvar_SetInt(r_portalWalkLimit, c.limit);
        SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        EXPECT_EQ(VisitOrder(), c.visits);
        ExpectPortalsClean(world);
    }
}

// A row of small windows: each one alone would flood the cells behind it under its cell's planes, except
// at depths below the minimum, which always get planes of their own.
TEST_F(DpvsWalkTest, PortalsBelowTheMinimumDepthAlwaysClipTheirChildren)
{
    const struct
    {
        int minDepth;
        int firstShared; // the first cell visited under the planes of the cell before it
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.minDepth);
        WalkWorld world(6);
        BuildRow(world, 6, 2.0f, false);
        world.Finish();
        Dvar_SetInt(r_portalMinRecurseDepth, c.minDepth);
        SetView({-90.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        EXPECT_EQ(VisitOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        for (int cell = 2; cell < 6; ++cell)
        {
            const bool shared = FirstVisit(cell)->planes == FirstVisit(cell - 1)->planes;
            EXPECT_EQ(shared, cell >= c.firstShared) << cell;
        }
        ExpectPortalsClean(world);
    }
}

TEST_F(DpvsWalkTest, TheSunsWalkMarksTheCellsItsLightReachesFromEachCell)
{
    const struct
    {
        unsigned int sunIndex;
        Vec3 dir;
        std::vector<uint32_t> rows;
    } cases[] = {
        {0, {1.0f, 0.0f, 0.0f}, {0, 0, 0}}, // no sun: all zero
        {1, {1.0f, 0.0f, 0.0f}, {7, 6, 4}}, // light along +x reaches the cells further on
        {1, {-1.0f, 0.0f, 0.0f}, {1, 3, 7}},
        {1, {0.6f, 0.0f, -0.8f}, {3, 6, 4}}, // slanted: one window deep
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rows[0]);
        WalkWorld world(3);
        BuildRow(world, 3, 50.0f, true, -10.0f);
        world.Finish();
        world.world().sunPrimaryLightIndex = c.sunIndex;
        world.sun().dir[0] = c.dir[0];
        world.sun().dir[1] = c.dir[1];
        world.sun().dir[2] = c.dir[2];
        R_GenerateShadowMapCasterCells();
        EXPECT_EQ(world.casterBits(), c.rows);
        ExpectPortalsClean(world);
        if (c.sunIndex)
        {
            // The sun's walk leaves an eye at infinity and no near or far plane; the next camera set-up
            // puts the camera's back.
            EXPECT_EQ(dpvsGlob.viewOrgIsDir, 1);
            EXPECT_EQ(dpvsGlob.viewOrg[3], 0.0f);
            EXPECT_EQ(dpvsGlob.nearPlane, nullptr);
            SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
            R_SetupWorldSurfacesDpvs(&params_);
            EXPECT_EQ(dpvsGlob.viewOrgIsDir, 0);
            EXPECT_EQ(dpvsGlob.viewOrg[3], 1.0f);
            EXPECT_EQ(dpvsGlob.nearPlane, &dpvsGlob.viewPlane);
        }
    }
}

// A large local the caller holds leaves the walk's scratch only 4-byte aligned; the hull buffers, which
// hold a pointer while free, are placed on their own alignment within it.
TEST_F(DpvsWalkTest, TheWalkRunsWhileTheCallerHoldsALargeLocal)
{
    WalkWorld world(3);
    BuildRow(world, 3, 50.0f, true);
    world.Finish();
    SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    const LargeLocal held(4);
    Walk(world, 0);
    EXPECT_EQ(VisitOrder(), (std::vector<int>{0, 1, 2}));
    ExpectPortalsClean(world);
}

// Windows into cells 1 to 3 in the camera cell's array order: the cells behind are visited nearest reach
// first; among equal reaches the queue's own order holds (the last queued moves to the top when the first
// leaves).
TEST_F(DpvsWalkTest, TheQueueTakesTheNearestReachFirstAndKeepsItsOrderAmongEqualOnes)
{
    const struct
    {
        float wallX[3];
        std::vector<int> visits;
    } cases[] = {
        {{300.0f, 100.0f, 200.0f}, {0, 2, 3, 1}},
        {{100.0f, 200.0f, 300.0f}, {0, 1, 2, 3}},
        {{100.0f, 100.0f, 100.0f}, {0, 1, 3, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.visits[1]);
        WalkWorld world(4);
        world.SetBox(0, {-100.0f, -400.0f, -100.0f}, {400.0f, 400.0f, 100.0f});
        for (int i = 0; i < 3; ++i)
        {
            world.SetBox(i + 1, {c.wallX[i], -400.0f, -100.0f}, {c.wallX[i] + 10.0f, 400.0f, 100.0f});
            const float y = -60.0f + 40.0f * static_cast<float>(i);
            world.AddPortal(0, i + 1, WalkWorld::Rect(0, c.wallX[i], y, y + 20.0f, -10.0f, 10.0f),
                            {1.0f, 0.0f, 0.0f});
        }
        world.Finish();
        SetView({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        Walk(world, 0);
        EXPECT_EQ(VisitOrder(), c.visits);
        ExpectPortalsClean(world);
    }
}

std::vector<GfxWarningType>* g_warnings;
void RecordWarning(GfxWarningType type)
{
    g_warnings->push_back(type);
}

TEST_F(DpvsWalkTest, TooManyQueuedPortalsAndTooManyHullPointsUnwindWithTheirTexts)
{
    {
        // 257 windows in the camera cell's wall: the 257th finds no hull buffer left, as each queued portal
        // holds one.
        WalkWorld world(2);
        world.SetBox(0, {-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f});
        world.SetBox(1, {100.0f, -100.0f, -100.0f}, {200.0f, 100.0f, 100.0f});
        for (int i = 0; i < 257; ++i)
        {
            const float y = -90.0f + static_cast<float>(i % 17) * 10.0f;
            const float z = -90.0f + static_cast<float>(i / 17) * 10.0f;
            world.AddPortal(0, 1, WalkWorld::Rect(0, 100.0f, y, y + 5.0f, z, z + 5.0f), {1.0f, 0.0f, 0.0f});
        }
        world.Finish();
        SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        EXPECT_COM_ERROR(ERR_DROP, "more than 256 queued portals", Walk(world, 0));
        ExpectPortalsClean(world);
        // One window fewer walks whole; the planes of 256 cells behind windows (9 each, with the bevels
        // forced) overrun the child planes, which says so and starts again from the first.
        world.cell(0).portalCount = 256;
        Dvar_SetBool(r_portalBevelsOnly, true);
        std::vector<GfxWarningType> warnings;
        g_warnings = &warnings;
        r_warningHook = RecordWarning;
        Walk(world, 0);
        r_warningHook = nullptr;
        EXPECT_EQ(VisibleCells(2), (std::set<int>{0, 1}));
        EXPECT_EQ(VisitOrder().size(), 257u);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), R_WARN_CHILD_PLANES_FULL), warnings.end());
        ExpectPortalsClean(world);
    }
    {
        // A round window of 100 corners seen whole: its first 64 points are already their own hull.
        WalkWorld world(2);
        world.SetBox(0, {-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f});
        world.SetBox(1, {100.0f, -100.0f, -100.0f}, {200.0f, 100.0f, 100.0f});
        std::vector<Vec3> round;
        for (int i = 0; i < 100; ++i)
        {
            const double a = 2.0 * M_PI * i / 100.0;
            round.push_back(
                {100.0f, static_cast<float>(20.0 * std::cos(a)), static_cast<float>(20.0 * std::sin(a))});
        }
        world.AddPortal(0, 1, round, {1.0f, 0.0f, 0.0f});
        world.Finish();
        SetView({-50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        EXPECT_COM_ERROR(ERR_DROP, "More than 64 points on a clipped portal's convex hull\n", Walk(world, 0));
        ExpectPortalsClean(world);
    }
}

// ---- the walk against brute force on random grids of 36 and 256 cells ----------------------------------

constexpr float WINDOW_MARGIN = 0.5f;

bool InWindow(const Window& w, float along, float up)
{
    return w.open && along > w.lo0 + WINDOW_MARGIN && along < w.hi0 - WINDOW_MARGIN &&
           up > w.lo1 + WINDOW_MARGIN && up < w.hi1 - WINDOW_MARGIN;
}

// The cells a ray from the eye enters, passing from cell to cell only through windows, up to maxDist along
// the view's forward axis (0: no limit).
void CastRay(const Grid& grid, const Vec3& eye, const Vec3& dir, const Vec3& forward, float maxDist,
             std::set<int>* reached)
{
    const int n = grid.n;
    int cx = static_cast<int>(std::floor(eye[0] / CELL));
    int cy = static_cast<int>(std::floor(eye[1] / CELL));
    reached->insert(cx + n * cy);
    const float fwd = Dot(dir, forward);
    for (int steps = 0; steps < 4 * n; ++steps)
    {
        const float tx = dir[0] > 0.0f   ? ((cx + 1) * CELL - eye[0]) / dir[0]
                         : dir[0] < 0.0f ? (cx * CELL - eye[0]) / dir[0]
                                         : INFINITY;
        const float ty = dir[1] > 0.0f   ? ((cy + 1) * CELL - eye[1]) / dir[1]
                         : dir[1] < 0.0f ? (cy * CELL - eye[1]) / dir[1]
                                         : INFINITY;
        const float t = std::min(tx, ty);
        if (std::fabs(tx - ty) < 1e-3f * t)
            return; // through a corner: no window
        if (maxDist > 0.0f && t * fwd > maxDist - 1.0f)
            return;
        const Vec3 p = {eye[0] + t * dir[0], eye[1] + t * dir[1], eye[2] + t * dir[2]};
        if (tx < ty)
        {
            const int nx = cx + (dir[0] > 0.0f ? 1 : -1);
            if (nx < 0 || nx >= n)
                return;
            if (!InWindow(grid.XWall(cy, std::min(cx, nx)), p[1] - cy * CELL, p[2]))
                return;
            cx = nx;
        }
        else
        {
            const int ny = cy + (dir[1] > 0.0f ? 1 : -1);
            if (ny < 0 || ny >= n)
                return;
            if (!InWindow(grid.YWall(std::min(cy, ny), cx), p[0] - cx * CELL, p[2]))
                return;
            cy = ny;
        }
        reached->insert(cx + n * cy);
    }
}

// Whether any of the winding survives the planes, each moved out by slack.
bool WindingMeetsPlanes(std::vector<Vec3> w, const DpvsPlane* planes, int count, float slack)
{
    for (int i = 0; i < count && !w.empty(); ++i)
    {
        std::vector<Vec3> out;
        for (size_t k = 0; k < w.size(); ++k)
        {
            const Vec3& a = w[k];
            const Vec3& b = w[(k + 1) % w.size()];
            const float da = PlaneDist(planes[i], a) + slack;
            const float db = PlaneDist(planes[i], b) + slack;
            if (da >= 0.0f)
                out.push_back(a);
            if ((da >= 0.0f) != (db >= 0.0f))
            {
                const float t = da / (da - db);
                out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
            }
        }
        w = out;
    }
    return !w.empty();
}

TEST_F(DpvsWalkTest, OnRandomGridsTheWalkSeesWhatRaysReachAndNoMoreThanTheFrustumFloodAllows)
{
    std::mt19937 rng(86);
    for (int worldIndex = 0; worldIndex < 8; ++worldIndex)
    {
        const Grid grid = RandomGrid(rng, worldIndex < 6 ? 6 : 16);
        const int n = grid.n;
        WalkWorld world(n * n);
        BuildGrid(world, grid);
        for (int viewIndex = 0; viewIndex < 100; ++viewIndex)
        {
            const Vec3 eye = {Uniform(rng, 2.0f, n * CELL - 2.0f), Uniform(rng, 2.0f, n * CELL - 2.0f),
                              Uniform(rng, 5.0f, HEIGHT - 5.0f)};
            // Keep the eye a little off the walls, so that it never stands in a window.
            const float ox = std::fmod(eye[0], CELL);
            const float oy = std::fmod(eye[1], CELL);
            if (ox < 2.0f || ox > CELL - 2.0f || oy < 2.0f || oy > CELL - 2.0f)
                continue;
            const float yaw = Uniform(rng, 0.0f, 6.2831853f);
            const float pitch = Uniform(rng, -0.4f, 0.4f);
            const Vec3 forward = {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch),
                                  std::sin(pitch)};
            const float cullDist = viewIndex % 2 ? 250.0f : 0.0f;
            R_SetCullDist(cullDist);
            SetView(eye, forward);
            const int cameraCell = R_CellForPoint(eye.data());
            ASSERT_EQ(cameraCell, static_cast<int>(eye[0] / CELL) + n * static_cast<int>(eye[1] / CELL));
            Walk(world, cameraCell);
            const std::set<int> visited = VisibleCells(n * n);
            SCOPED_TRACE(testing::Message() << "world " << worldIndex << " view " << viewIndex);
            ExpectPortalsClean(world);

            // Conservative: every cell a ray inside the frustum reaches is visited.
            std::set<int> reached;
            const Vec3 f = {params_.axis[0][0], params_.axis[0][1], params_.axis[0][2]};
            const Vec3 left = {params_.axis[1][0], params_.axis[1][1], params_.axis[1][2]};
            const Vec3 up = {params_.axis[2][0], params_.axis[2][1], params_.axis[2][2]};
            for (int sy = 0; sy < 24; ++sy)
            {
                for (int sx = 0; sx < 32; ++sx)
                {
                    const float x =
                        (-0.95f + 1.9f * (sx + Uniform(rng, 0.0f, 1.0f)) / 32.0f) * TAN_HALF_FOV_X;
                    const float y =
                        (-0.95f + 1.9f * (sy + Uniform(rng, 0.0f, 1.0f)) / 24.0f) * TAN_HALF_FOV_Y;
                    Vec3 dir;
                    for (int k = 0; k < 3; ++k)
                        dir[k] = f[k] - x * left[k] + y * up[k];
                    CastRay(grid, eye, dir, f, cullDist, &reached);
                }
            }
            for (int cell : reached)
                EXPECT_TRUE(visited.count(cell)) << "a ray reaches cell " << cell;

            // Bounded: every visited cell is in the flood through windows that meet the frustum.
            std::set<int> flood = {cameraCell};
            std::vector<int> open = {cameraCell};
            const DpvsView& view = dpvsGlob.views[0][0];
            while (!open.empty())
            {
                const int c = open.back();
                open.pop_back();
                for (int p = 0; p < world.cell(c).portalCount; ++p)
                {
                    const GfxPortal& portal = world.portal(c, p);
                    std::vector<Vec3> w(portal.vertexCount);
                    for (int v = 0; v < portal.vertexCount; ++v)
                        w[v] = {portal.vertices[v][0], portal.vertices[v][1], portal.vertices[v][2]};
                    const int to = world.CellOf(portal.cell);
                    if (flood.count(to) ||
                        !WindingMeetsPlanes(w, view.frustumPlanes, view.frustumPlaneCount, 0.05f))
                        continue;
                    flood.insert(to);
                    open.push_back(to);
                }
            }
            for (int cell : visited)
                EXPECT_TRUE(flood.count(cell)) << "cell " << cell << " is visited past the frustum";
        }
    }
}
} // namespace
