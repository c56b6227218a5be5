// The world fire grid: setting fire, the four stages and their timing, spreading along the wind, damage
// and bad places, the map shrink rule, the map-edge lookup, and the save block byte for byte.
#include "ai/ai_badplace.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_wind.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "database/db_local.h"
#include "effects/fx_system.h"
#include "effects/fx_wind.h"
#include "game/g_fire.h"
#include "game/g_local.h"
#include "game/g_timed_damage.h"
#include "render/r_backend_data.h"
#include "render/r_foliage.h"
#include "render/r_world.h"
#include "sound/snd_local.h"
#include "sound/sound.h"
#include "support/cg_arrays.h"
#include "support/fx_defaults.h"
#include "support/sound_defaults.h"
#include "support/static_pools.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
int g_groundProbes;
// Flat ground at z 0 everywhere.
int FlatGround(const float* start, const float* end, int surfaceMask, float* hit)
{
    ++g_groundProbes;
    hit[0] = start[0];
    hit[1] = start[1];
    hit[2] = 0.0f;
    // The mask itself is the answer, and being nonzero it means ground was found; SoundGround
    // below returns 0 for none.
    return surfaceMask;
}

class FireGridTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        // The physical memory is reset before the hunk is made on it again, so each test starts
        // with an empty hunk whatever the test before it allocated.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
        // The setters below find variables by name, so the flame and wind variables must exist
        // before a test changes one.
        BG_Flame_RegisterDvars();
        BG_Wind_RegisterDvars();
        com_sv_running = Dvar_RegisterBool("sv_running", true, 0x40, "");
        // The fire's effects are names no zone holds: each registers as a copy of the fallback.
        DB_ResetRegistryForTest();
        FxDefaults_Add();
        bg_fireGroundHook = FlatGround;
        cg_ = {};
        cg_.time = 1000;
        cgArray = &cg_;
        clientUIActives[0].active = 1;
        // The world is 4 x 4 cells of 384 units. BG_InitFire is left to the tests, because it
        // builds the maps from the world bounds and the burnable cells, and some tests change
        // those first.
        SetWorld(0.0f, 0.0f, 4 * 384.0f, 4 * 384.0f);
        // Everything of cells (0..3, 0..3) burns.
        for (unsigned char& b : samples_)
            b = 0xFF;
        // Cells are laid out row by row, so i = 6 is cell (2, 1). All 16 point at the same block
        // of samples, as every sample has the same value.
        for (int i = 0; i < 16; ++i)
            cells_[i] = {i % 4, i / 4, reinterpret_cast<ComBurnableSample*>(samples_)};
        comWorld.burnableHeader = {0, 0, 4, 4};
        comWorld.numBurnableCells = 16;
        comWorld.burnableCells = cells_;
        g_wind = {};
        // The server's damage areas and the bad-place stand-in live across the whole program.
        std::memset(g_timed_radius_damage, 0, sizeof(g_timed_radius_damage));
        g_timed_radius_damage_count = 0;
        gPendedBadPlaceCount = 0;
    }
    void TearDown() override
    {
        // The fire system goes down first, while the world it was built from is still set. The
        // globals cleared below point into this fixture and would dangle once it is destroyed.
        BG_ShutdownFire();
        DB_ResetRegistryForTest();
        comWorld.burnableCells = nullptr;
        comWorld.numBurnableCells = 0;
        comWorld.burnableHeader = {};
        cgArray = nullptr;
        bg_fireGroundHook = nullptr;
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        DvarTest::TearDown();
    }
    static void SetWorld(float minX, float minY, float maxX, float maxY)
    {
        cm_world.mins[0] = minX;
        cm_world.mins[1] = minY;
        cm_world.maxs[0] = maxX;
        cm_world.maxs[1] = maxY;
    }
    static void SetInt(const char* name, int value)
    {
        Dvar_SetIntFromSource(Dvar_FindVar(name), value, DVAR_SOURCE_INTERNAL);
    }
    static void SetFloat(const char* name, float value)
    {
        Dvar_SetFloatFromSource(Dvar_FindVar(name), value, DVAR_SOURCE_INTERNAL);
    }
    static void ZeroStages()
    {
        // With all three times at 0 a new fire has no starting delay and moves on by one stage per
        // Tick.
        SetInt("fire_stage1_burn_time", 0);
        SetInt("fire_stage2_burn_time", 0);
        SetInt("fire_stage3_burn_time", 0);
    }
    static int ActiveCount()
    {
        int n = 0;
        // A record is in use when its index names a cell; FIRE_CELL_FREE marks the empty ones, so
        // the records need not be contiguous.
        for (const _fm_activecell& fire : gFireActiveCells)
            n += fire.index != FIRE_CELL_FREE;
        return n;
    }
    void Tick()
    {
        // 33 ms is the smallest step that BG_UpdateFire acts on, so each call here makes one full
        // tick.
        cg_.time += 33;
        BG_UpdateFire(0);
    }
    std::vector<uint8_t> Save()
    {
        MemFile_InitForWriting(&file_, false, true, false);
        BG_SaveFlameSystem(&file_);
        // The block is a count of 4 bytes, 32 bytes of burned samples for each cell and 256 fire
        // records of 28 bytes. For the 25 cells of the default world that is 4 + 800 + 7168 = 7972
        // bytes.
        const int size = 4 + static_cast<int>(gFireBurnMapNumCells) * 32 + 256 * 28;
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        MemFile_ReadData(&file_, size, out.data());
        return out;
    }
    void Load(const std::vector<uint8_t>& bytes)
    {
        // The bytes go into the file unchanged and are read back by the real loader, so a test can
        // alter a single byte and see how the load takes it.
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        BG_LoadFlameSystem(&file_);
    }

    CgArrays arrays_;
    cg_s cg_;
    MemoryFile file_{};
    // One bit for each of 16 x 16 samples, two bytes a row: 256 bits in 32 bytes. A sample is 24
    // units wide, which makes up the 384 units of a cell.
    unsigned char samples_[32];
    ComBurnableCell cells_[16];
};

TEST_F(FireGridTest, SettingFireTwiceStartsOnceAndAgainAfterTheRecordIsFreeAndUnburned)
{
    ZeroStages();
    BG_InitFire();
    const float p[3] = {500.0f, 600.0f, 8.0f};
    // The first call marks the sample as burned and takes record 0; the second finds it burned and
    // reports 0 without touching the record.
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_FLAME_STREAM), 1);
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_FLAME_STREAM), 0);
    EXPECT_EQ(gFireActiveCells[0].spreadProbability, 0.5f);
    EXPECT_EQ(gFireActiveCells[0].time, 1000); // no delay with all stages 0
    // Relighting a burning point does nothing: unburn leaves an active sample alone.
    BG_UnburnTerrain(p, 0.0f);
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 0);
    SetFloat("fire_spread_probability", 0.0f);
    gFireActiveCells[0].spreadProbability = -1.0f; // no spread on entering stage 2
    const int expectedStages[] = {1, 2, 3};
    for (int stage : expectedStages)
    {
        // Every stage lasts 0 ms, so one tick is one stage.
        Tick();
        EXPECT_EQ(gFireActiveCells[0].stage, stage);
    }
    // Leaving stage 3 frees the record, but the sample stays burned. That is why lighting the same
    // point fails once more until BG_UnburnTerrain clears it.
    Tick();
    EXPECT_EQ(gFireActiveCells[0].index, FIRE_CELL_FREE);
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER),
              0); // still burned
    BG_UnburnTerrain(p, 0.0f);
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    // The variable was set to 0 above, so 0 here and not 1 shows that the argument was replaced.
    EXPECT_EQ(gFireActiveCells[0].spreadProbability, 0.0f); // 1.0 takes the variable
}

TEST_F(FireGridTest, StagesFollowTheirTimesAndTicksAreAtLeast33msApart)
{
    SetInt("fire_stage1_burn_time", 100);
    SetInt("fire_stage2_burn_time", 200);
    SetInt("fire_stage3_burn_time", 300);
    SetFloat("fire_spread_probability", 0.0f);
    BG_InitFire();
    // The starting delay is random, and a fixed seed makes it the same on each run.
    G_srand(7);
    const float p[3] = {100.0f, 100.0f, 0.0f};
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, -1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    const _fm_activecell& fire = gFireActiveCells[0];
    EXPECT_GE(fire.time, 1000);
    EXPECT_LT(fire.time, 1300); // delay below half of 600
    // A copy is needed because fire is a reference, and its time moves on with every stage.
    int due = fire.time;
    // The comparison is strict: at exactly the due time the fire stays in stage 0.
    cg_.time = due; // not later than due: nothing
    BG_UpdateFire(0);
    EXPECT_EQ(fire.stage, 0);
    cg_.time = due + 33;
    BG_UpdateFire(0);
    EXPECT_EQ(fire.stage, 1);
    // The next due time counts from the old one and not from the clock, which already stands at
    // due + 33, so late ticks do not lengthen a fire.
    EXPECT_EQ(fire.time, due + 100);
    cg_.time = due + 500; // past every due time, but one step per tick
    BG_UpdateFire(0);
    // Stage 2 was due at due + 100 and stage 3 at due + 300, both passed by now, yet the fire
    // moves on by one stage and keeps the later time for the next tick.
    EXPECT_EQ(fire.stage, 2);
    cg_.time = due + 510; // within 33 ms of the last tick
    BG_UpdateFire(0);
    // Stage 3 is overdue here as well; what holds it back is that 10 ms have passed since the last
    // tick, fewer than 33.
    EXPECT_EQ(fire.stage, 2);
    EXPECT_EQ(fire.time, due + 300);
}

TEST_F(FireGridTest, ALocalClientAboveZeroChangesNothing)
{
    BG_InitFire();
    const float p[3] = {100.0f, 100.0f, 0.0f};
    EXPECT_EQ(BG_SetFireToTerrain(1, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 0);
    EXPECT_EQ(ActiveCount(), 0);
    // The same point still lights for client 0, so the refused call did not mark the sample as
    // burned either.
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
}

struct SpreadCase
{
    // Copied straight into the wind that the fire reads, so its length counts as well as its
    // direction.
    float wind[3];
    int lit;  // neighbours lit besides the fire itself
    float dy; // the y offset every lit neighbour has, or 99 for any
};

TEST_F(FireGridTest, FireSpreadsAlongTheWind)
{
    const SpreadCase cases[] = {
        {{1.0f, 1.0f, 1.0f}, 8, 99.0f},  // squared length exactly 3: all eight
        {{0.0f, 5.0f, 0.0f}, 3, -24.0f}, // along +y: the three at y - 24
        {{0.0f, -5.0f, 0.0f}, 3, 24.0f}, // along -y: the three at y + 24
        {{5.0f, 0.0f, 0.0f}, 3, 99.0f},  // across: 0x94
    };
    for (const SpreadCase& c : cases)
    {
        // Each case needs an unburned map. The fire system lets go of its maps before the hunk
        // under them is cleared, and BG_InitFire then allocates them anew.
        BG_ShutdownFire();
        Hunk_Clear();
        ZeroStages();
        SetFloat("fire_spread_probability", 1.0f);
        BG_InitFire();
        // The wind is written directly into the first variant, after the fire system is set up and
        // before the tick that spreads.
        std::memcpy(g_wind.variants[0].wind_vector, c.wind, sizeof(c.wind));
        const float p[3] = {600.0f, 600.0f, 0.0f};
        // A probability of 1.0 takes the variable, which is also 1 here, so chance does not decide
        // which neighbours light.
        ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
        Tick(); // stage 1
        Tick(); // stage 2: spreads
        // Record 0 is the fire itself; a row with 3 expects 4 active records and the row with 8
        // expects 9.
        EXPECT_EQ(ActiveCount(), 1 + c.lit) << c.wind[0] << "," << c.wind[1];
        for (int i = 1; i < 1 + c.lit; ++i)
        {
            // A fire lit by spreading starts with less than its parent: 1.0 x 0.85. This lets a
            // spread die down with distance.
            EXPECT_FLOAT_EQ(gFireActiveCells[i].spreadProbability, 0.85f);
            if (c.dy != 99.0f)
            {
                // One sample is 24 units, so the difference names the neighbouring row. With the
                // wind towards +y it is the row at the smaller y, 576 for a fire at 600.
                EXPECT_EQ(gFireActiveCells[i].pos[1] - p[1], c.dy);
            }
        }
    }
}

TEST_F(FireGridTest, FireDoesNotSpreadWhereNothingBurns)
{
    comWorld.numBurnableCells = 0;
    comWorld.burnableHeader = {};
    ZeroStages();
    SetFloat("fire_spread_probability", 1.0f);
    BG_InitFire();
    const float p[3] = {600.0f, 600.0f, 0.0f};
    // Lighting a point directly does not ask whether the ground can burn; the neighbours reached
    // by spreading are checked, so the fire stays alone.
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    Tick();
    Tick();
    EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(FireGridTest, ANewFireRegistersDamageAndABadPlaceWhileAServerRuns)
{
    BG_InitFire();
    const float p[3] = {100.0f, 200.0f, 30.0f};
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    ASSERT_EQ(g_timed_radius_damage_count, 1);
    const TIMED_RADIUS_DAMAGE& area = g_timed_radius_damage[0];
    EXPECT_EQ(area.radiusSqr, 24.0f * 24.0f);
    EXPECT_EQ(area.damage, 5);
    EXPECT_EQ(area.rate, 1000);
    // The life is stored as a point in level time, while the bad place below has its duration as a
    // length.
    EXPECT_EQ(area.life, level.time + 5000);
    EXPECT_EQ(area.mod, 17);
    EXPECT_EQ(area.weapon, -1);
    ASSERT_EQ(gPendedBadPlaceCount, 1);
    const _pendedBadPlace& pended = gPendendBadPlaces[0];
    EXPECT_EQ(pended.params.arc.origin[2], 0.0f); // at the ground point
    EXPECT_EQ(pended.params.arc.radius, 96.0f);
    EXPECT_EQ(pended.params.arc.halfheight, 36.0f);
    // An arc of 360 degrees closes to a full cylinder around the fire.
    EXPECT_EQ(pended.params.arc.angle1, 360.0f);
    EXPECT_EQ(pended.duration, 7000);
    EXPECT_EQ(pended.teamflags, 0xE);
    EXPECT_EQ(pended.type, BADPLACE_REALLY_BAD_ARC);

    // The variable is read when a fire starts: the second fire burns like the first, but the
    // counts stay at 1.
    Dvar_SetBoolFromSource(com_sv_running, false, DVAR_SOURCE_INTERNAL);
    const float q[3] = {300.0f, 200.0f, 30.0f};
    ASSERT_EQ(BG_SetFireToTerrain(0, q, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    EXPECT_EQ(g_timed_radius_damage_count, 1);
    EXPECT_EQ(gPendedBadPlaceCount, 1);
}

TEST_F(FireGridTest, WithoutAFreeRecordTheFireStillStartsButMakesNoDamage)
{
    BG_InitFire();
    // Any index other than FIRE_CELL_FREE counts as taken, and 0 is a real cell, so this leaves no
    // record to hand out.
    for (_fm_activecell& fire : gFireActiveCells)
        fire.index = 0;
    const float p[3] = {700.0f, 700.0f, 0.0f};
    // The result is still 1 because the sample was marked as burned; the damage area goes with the
    // record, and there is none.
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    EXPECT_EQ(g_timed_radius_damage_count, 0);
}

TEST_F(FireGridTest, EffectNamesNoZoneHoldsStartTheFireWithCopiesOfTheFallback)
{
    BG_InitFire();
    const FxEffectDef* first = FX_Register("misc/fx_fire_manager1");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "misc/fx_fire_manager1");
    // The copy carries the name that was asked for but has no elements, so playing it draws
    // nothing.
    EXPECT_EQ(first->elemDefCountOneShot + first->elemDefCountLooping + first->elemDefCountEmission, 0);
    const float p[3] = {700.0f, 700.0f, 0.0f};
    EXPECT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.5f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(FireGridTest, ALargeWorldShrinksTheLargerExtentFirstAndYOnATie)
{
    struct Case
    {
        float cells[2];    // world size in cells
        float expected[4]; // min x, max x, min y, max y after shrinking
        int warnings;
    };
    // At most 32768 cells: a square shrinks y first on the tie, then alternates; a long strip only in x.
    const Case cases[] = {
        {{300, 300}, {60, 240, 60, 240}, 120},
        {{4000, 10}, {512, 3488, 0, 10}, 512},
        {{100, 100}, {0, 100, 0, 100}, 0},
    };
    // The fire's effects registered once, so that the console holds only the warnings below.
    BG_InitFire();
    // The map holds one cell more on each axis than the world is wide. 300 cells a side come down
    // to 180, as 181 x 181 = 32761 fits while 183 x 181 does not: 60 rings off each axis make 120
    // warnings. The strip stops at 2976 cells in x, as 2977 x 11 = 32747 fits and 2979 x 11 =
    // 32769 is one too many.
    for (const Case& c : cases)
    {
        BG_ShutdownFire();
        Hunk_Clear();
        SetWorld(0.0f, 0.0f, c.cells[0] * 384.0f, c.cells[1] * 384.0f);
        // The count is taken right before the call, so the difference below holds just the lines
        // this BG_InitFire printed.
        const int mark = cl_consoleRecordCount;
        BG_InitFire();
        EXPECT_EQ(gFireCellMinOffset[0], c.expected[0]);
        EXPECT_EQ(gFireCellMaxOffset[0], c.expected[1]);
        EXPECT_EQ(gFireCellMinOffset[1], c.expected[2]);
        EXPECT_EQ(gFireCellMaxOffset[1], c.expected[3]);
        EXPECT_LE(gFireBurnMapNumCells * 32u, 1048576u);
        // The offsets are in cells and the origin in world units: 60 cells give 60 x 384 = 23040.
        EXPECT_EQ(gFireCellLookupOrigin[0], c.expected[0] * 384.0f);
        // One warning line per ring removed.
        EXPECT_EQ(cl_consoleRecordCount - mark, c.warnings);
        MarkConsole();
    }
}

TEST_F(FireGridTest, PointsOnTheBurnableAreasMaximumEdgeReadNothingOutsideTheLookup)
{
    BG_InitFire();
    const float inside[3] = {100.0f, 100.0f, 0.0f};
    // x = 1546 falls into cell 4, one past the last burnable column 3. Read without a check, it
    // would land in the next row of the lookup.
    const float maxEdge[3] = {4 * 384.0f + 10.0f, 100.0f, 0.0f};
    const float far[3] = {1e9f, 1e9f, 0.0f};
    const float below[3] = {-1e9f, -1e9f, 0.0f};
    EXPECT_TRUE(IsBurnable(inside));
    EXPECT_FALSE(IsBurnable(maxEdge));
    // The two far ends are treated differently: beyond the maximum nothing burns, while below the
    // minimum the point counts as lying in the first cell.
    EXPECT_FALSE(IsBurnable(far));
    EXPECT_TRUE(IsBurnable(below)); // clamped onto cell (0, 0)
}

TEST_F(FireGridTest, BurnableCellsOutsideTheAreaAreLeftOutOfTheLookup)
{
    // The area covers cells 0 to 3 on both axes, so (4, 4) is the nearest cell outside it. The
    // second entry is below the minimum in x and far above the maximum in y.
    cells_[15] = {4, 4, reinterpret_cast<ComBurnableSample*>(samples_)}; // on the maximum corner
    cells_[14] = {-7, 1000, reinterpret_cast<ComBurnableSample*>(samples_)};
    BG_InitFire();
    ASSERT_EQ(gFireBurnPotentialMapNumCells, 16u);
    // Entry 15 is cell (3, 3), 3 + 3 x 4. Its record was the one replaced above, so nothing fills
    // the entry and it keeps its free mark.
    EXPECT_EQ(gBurnCellPotentialLookup[15], FIRE_CELL_FREE);
}

TEST_F(FireGridTest, TheNextTickIsResetByALevelChange)
{
    ZeroStages();
    BG_InitFire();
    // The update leaves the time of the next tick near 900000. If that outlived the level, a new
    // level starting at 50 would wait for it and its fires would stand still.
    cg_.time = 900000;
    BG_UpdateFire(0);
    BG_ShutdownFire();
    Hunk_Clear();
    cg_.time = 50;
    BG_InitFire();
    const float p[3] = {100.0f, 100.0f, 0.0f};
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, -1.0f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    // The fire was lit at 50 without a delay and the due time must be passed, so 51 is the first
    // moment at which it can move on.
    cg_.time = 51;
    BG_UpdateFire(0);
    EXPECT_EQ(gFireActiveCells[0].stage, 1);
}

TEST_F(FireGridTest, TheSaveBlockIsBigEndianByteForByteAndLoadsBack)
{
    BG_InitFire();
    const unsigned int cells = gFireBurnMapNumCells;
    ASSERT_EQ(cells, 25u); // 0..4 by 0..4 floored cells
    // The point is (457, 985): cell (1, 2), sample (3, 9), one unit inside the sample's edge so
    // that rounding cannot move it into a neighbour. The binary values are exact, which the byte
    // comparison needs.
    const float p[3] = {384.0f + 24.0f * 3 + 1.0f, 2 * 384.0f + 24.0f * 9 + 1.0f, -2.5f};
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.25f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    // Four different bytes show the byte order; a time such as 1000 would leave two of them 0.
    gFireActiveCells[0].time = 0x01020304;
    const std::vector<uint8_t> bytes = Save();
    const uint8_t count[4] = {0, 0, 0, 25};
    EXPECT_EQ(0, std::memcmp(bytes.data(), count, 4));
    // Rows are 5 cells wide, so cell (1, 2) has index 1 + 2 x 5 = 11.
    const unsigned int cell = 1 + 2 * 5;
    EXPECT_EQ(gFireActiveCells[0].index, cell);
    // Sample (3, 9): byte 9 * 2 + 0, bit 7 - 3.
    EXPECT_EQ(bytes[4 + cell * 32 + 18], 0x10);
    const uint8_t* record = bytes.data() + 4 + cells * 32;
    // In order: the position as three floats, the time, the cell index 11, the probability 0.25,
    // then single bytes for sample x, sample y and the stage, and a closing zero byte.
    const uint8_t expected[28] = {0x43, 0xE4, 0x80, 0x00, 0x44, 0x76, 0x40, 0x00, 0xC0, 0x20,
                                  0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0,    0,    0,    11,
                                  0x3E, 0x80, 0x00, 0x00, 3,    9,    0,    0};
    EXPECT_EQ(0, std::memcmp(record, expected, 28));
    // The index sits 16 bytes into a record, after the position and the time; a free record stores
    // all ones there.
    const uint8_t freeIndex[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(record + 28 + 16, freeIndex, 4));

    // The burned samples are cleared before the load, so what is found burned afterwards can only
    // come from the saved block.
    BG_ResetFire();
    EXPECT_FALSE(IsBurned(cell, 3, 9));
    // A render world of two static models, one over the whole fire map and one far off it, so that the
    // foliage shows which burns the load passes on.
    GfxStaticModelInst insts[2] = {{{-1e4f, -1e4f, -1e4f}, {1e4f, 1e4f, 1e4f}},
                                   {{1e5f, 1e5f, 1e5f}, {1e5f + 10, 1e5f + 10, 1e5f + 10}}};
    GfxStaticModelDrawInst draws[2] = {};
    uint16_t leaf[2] = {0, 1};
    GfxAabbTree tree{};
    for (int i = 0; i < 3; ++i)
    {
        tree.mins[i] = -1e6f;
        tree.maxs[i] = 1e6f;
    }
    // The tree spans both models, so the far one stays unsquashed because of its own bounds and
    // not because the tree left it out.
    tree.smodelIndexCount = 2;
    tree.smodelIndexes = leaf;
    GfxCell renderCell{};
    renderCell.aabbTree = &tree;
    GfxWorld world{};
    world.cells = &renderCell;
    world.dpvsPlanes.cellCount = 1;
    world.dpvs.smodelCount = 2;
    world.dpvs.smodelInsts = insts;
    world.dpvs.smodelDrawInsts = draws;
    struct WorldGuard
    {
        // The old world is remembered before the local one is installed. The guard is declared
        // after the data it protects and so runs before that data is destroyed, also when an
        // assertion leaves the test early.
        GfxWorld* saved = rgp.world;
        ~WorldGuard()
        {
            rgp.world = saved;
            R_FoliageShutdown();
            R_FoliageSetInitialBurnState();
        }
    } guard;
    rgp.world = &world;
    R_FoliageInitModels(&world);
    Load(bytes);
    EXPECT_TRUE(IsBurned(cell, 3, 9));
    EXPECT_EQ(gFireActiveCells[0].time, 0x01020304);
    EXPECT_EQ(gFireActiveCells[0].pos[2], -2.5f);
    // The visual state is synced from the loaded map: the burned sample squashes what stands on it at once.
    EXPECT_EQ(g_modelInfos[0].squashAmountCur, SQUASH_AMOUNT_TARGET);
    EXPECT_EQ(g_modelInfos[1].squashAmountCur, 0);
    // Saving again gives the same bytes, so the load restored every value that the block holds.
    EXPECT_EQ(Save(), bytes);
}

TEST_F(FireGridTest, ASaveBlockWithAnotherCellCountIsRefused)
{
    BG_InitFire();
    std::vector<uint8_t> bytes = Save();
    // The count is big-endian, so byte 3 is its low byte: 25 becomes 24. The maps are sized by the
    // level's own count, and a block of another size would be read out of step.
    bytes[3] = 24;
    EXPECT_COM_ERROR(ERR_DROP, "Fire manager:  Load Game cell count doesn't match level cell count",
                     Load(bytes));
}

TEST_F(FireGridTest, ASaveBlockWithABadRecordIsRefusedAndChangesNoFire)
{
    BG_InitFire();
    const float p[3] = {100.0f, 100.0f, 0.0f};
    ASSERT_EQ(BG_SetFireToTerrain(0, p, 0.0f, 0.25f, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER), 1);
    const std::vector<uint8_t> good = Save();
    // Records start behind the count and the burned samples: 4 + 25 x 32 = 804.
    const size_t first = 4 + gFireBurnMapNumCells * 32;
    struct Case
    {
        size_t offset;
        uint8_t value;
    };
    // The values are just past a range or far beyond it: cells run from 0 to 24, samples from 0 to
    // 15 and stages from 0 to 3.
    const Case cases[] = {{first + 28 + 19, 25}, // a free record's index made a cell past the map
                          {first + 24, 16},      // sample x
                          {first + 25, 200},     // sample y
                          {first + 26, 4}};      // stage
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        // A free index is four bytes of 0xFF. The upper three are cleared so that the number
        // becomes 25; changing the last byte alone would give 0xFFFFFF19.
        if (c.offset == first + 28 + 19)
            bad[c.offset - 3] = bad[c.offset - 2] = bad[c.offset - 1] = 0;
        bad[c.offset] = c.value;
        const _fm_activecell before = gFireActiveCells[0];
        EXPECT_COM_ERROR(ERR_DROP, "Fire manager:  Load Game active fire record is corrupt", Load(bad));
        // The records have to be checked before one is stored: in the first row the bad record is
        // the second, and the first must still hold its old fire.
        EXPECT_EQ(0, std::memcmp(&before, &gFireActiveCells[0], sizeof(before)));
        EXPECT_EQ(gFireActiveCells[1].index, FIRE_CELL_FREE);
    }
}

// ---- the ambient fire sounds --------------------------------------------------------------------------

struct LoopSound
{
    const centity_s* cent;
    std::string alias;
    float origin[3];
};
// One entry for each request in the order of the calls, so a loop that goes on playing is listed
// again every frame.
std::vector<LoopSound> g_loops;
// The playback id of each fire-sound entity's loop, on a 3-D channel taken the first time it plays; a loop
// asked again on its entity continues on its channel.
std::map<int, int> g_loopIds;
int RecordLoop(int localClientNum, int entnum, const float* origin, int, const char* alias)
{
    // Numbers from 1024 on are client-only entities, and the rest is the index into their array.
    const centity_s* cent = &cg_fakeEntitiesArray[localClientNum][entnum - 1024].cent;
    g_loops.push_back({cent, alias, {origin[0], origin[1], origin[2]}});
    // A channel is started on the first request alone. Later ones return the id already stored, as
    // a loop that continues would.
    auto it = g_loopIds.find(entnum);
    if (it == g_loopIds.end())
        it = g_loopIds
                 .emplace(entnum, SoundDefaults_StartChannel(SoundDefaults_Alias(alias), SND_FIRST_3D_CHANNEL,
                                                             SND_MAX_3D_CHANNELS))
                 .first;
    return it->second;
}
// The script volume of the sound the id plays.
snd_fader& ScriptFade(int id)
{
    // The expectation reports a sound that no longer plays but does not stop the test, so the
    // index falls back to 0 to keep the access inside the array.
    const int index = SND_GetPlaybackChannel(id);
    EXPECT_GE(index, 0) << id;
    return g_snd.chaninfo[index < 0 ? 0 : index].script_fade;
}

bool g_groundBelowSoundsOnlyEast;
// Ground everywhere, or only east of x 100 (where the direction of +x puts its sound).
int SoundGround(const float* start, const float* end, int surfaceMask, float* hit)
{
    // The sounds sit 128 units from the listener. The diagonal ones reach x = 128 x 0.707 = 90.5
    // and miss the ground; the one straight along +x is at 128 and finds it.
    if (g_groundBelowSoundsOnlyEast && start[0] < 100.0f)
        return 0;
    return FlatGround(start, end, surfaceMask, hit);
}

class FireSoundTest : public FireGridTest
{
  protected:
    void SetUp() override
    {
        FireGridTest::SetUp();
        snap_ = {};
        snap_.ps.origin[0] = 0.0f;
        snap_.ps.origin[1] = 0.0f;
        snap_.ps.origin[2] = 50.0f;
        // The listener's position comes from this snapshot, which is a member so that it outlives
        // the calls that read it.
        cg_.nextSnap = &snap_;
        g_loops.clear();
        g_loopIds.clear();
        g_groundBelowSoundsOnlyEast = false;
        cg_fadeInSoundAliasByNameHook = RecordLoop;
        // This replaces the hook the base has just installed, so it has to follow the base's
        // SetUp.
        bg_fireGroundHook = SoundGround;
        CG_ShutdownFakeEntities(0);
        // Sound runs on the sound data, so the listener is placed and active.
        SoundDefaults_Load();
        FxDefaults_Add();
        SND_Init();
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // The listener must be placed after SND_Init; without an active one no fire sound is made
        // at all.
        SND_SetListener(0, 0, snap_.ps.origin, axis);
        BG_InitFire();
        CG_InitClientFire(0);
    }
    void TearDown() override
    {
        // Sound stops first, since its channels play aliases from the zone that is dropped next.
        SND_Shutdown();
        // The physical memory the next test starts from takes the zone back.
        SoundDefaults_Drop();
        cg_fadeInSoundAliasByNameHook = nullptr;
        CG_ShutdownFakeEntities(0);
        FireGridTest::TearDown();
    }
    // One fire 100 units east of the listener, on the ground.
    static void FireEast() { gFireActiveCells[0] = {{100.0f, 0.0f, 50.0f}, 0, 5, 0.0f, 0, 0, 2}; }
    std::vector<uint8_t> SaveSounds()
    {
        MemFile_InitForWriting(&file_, false, true, false);
        CG_SaveFlameSystem(&file_);
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        // Eight slots of four bytes, one entity number for each direction.
        std::vector<uint8_t> out(32);
        MemFile_ReadData(&file_, 32, out.data());
        return out;
    }
    // The counterpart of SaveSounds: the bytes are written as they are, so a test can hand the
    // loader a block with one number changed.
    void LoadSounds(const std::vector<uint8_t>& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        CG_LoadFlameSystem(&file_);
    }
    snapshot_s snap_;
};

TEST_F(FireSoundTest, AFireEastOfTheListenerSoundsFromTheThreeDirectionsFacingIt)
{
    // The fire has the listener's height of 50, so the distance is exactly 100 and the height adds
    // nothing to it.
    FireEast();
    CG_GenerateFireSounds(0);
    // Every direction keeps a client-only entity, 1024 + direction.
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
    {
        ASSERT_NE(g_FireSoundEnts[0][j], nullptr);
        EXPECT_EQ(g_FireSoundEnts[0][j]->nextState.number, 1024 + j);
    }
    // (s, s), (1, 0) and (s, -s) face the fire; (0, +-1) are at right angles to it and stay silent.
    ASSERT_EQ(g_loops.size(), 3u);
    const char* aliases[3] = {"fire_manager_0", "fire_manager_1", "fire_manager_2"};
    const float s = 1.0f / std::sqrt(2.0f);
    const float dirs[3][2] = {{s, s}, {1.0f, 0.0f}, {s, -s}};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(g_loops[j].alias, aliases[j]);
        EXPECT_EQ(g_loops[j].origin[0], 128.0f * dirs[j][0]);
        EXPECT_EQ(g_loops[j].origin[1], 128.0f * dirs[j][1]);
        EXPECT_EQ(g_loops[j].origin[2], 16.0f); // ground at 0, raised by 16
        EXPECT_EQ(g_FireSoundIds[0][j], g_loopIds.at(1024 + j));
    }
    // Slot 3 is a direction at right angles to the fire; -1 marks a slot without a playing sound.
    EXPECT_EQ(g_FireSoundIds[0][3], -1);
    // Weight (1 - 100 / 500)^2 = 0.64, over 4: a new sound takes its attenuation at once, and then moves
    // at 1 a second.
    const float east = 0.64f / 4.0f;
    // The weight is scaled by the cosine between the direction and the fire: 0.16 straight ahead
    // and 0.16 x 0.707 = 0.113 on the diagonals.
    const float diagonal = s * 0.64f / 4.0f;
    const float expected[3] = {diagonal, east, diagonal};
    for (int j = 0; j < 3; ++j)
    {
        const snd_fader& fade = ScriptFade(g_FireSoundIds[0][j]);
        EXPECT_FLOAT_EQ(fade.get_value(), expected[j]) << j;
        EXPECT_FLOAT_EQ(fade.get_goal(), expected[j]) << j;
        EXPECT_EQ(fade.rate, 1.0f) << j;
    }

    // The next frame keeps them and fades towards the value, not jumping to it.
    ScriptFade(g_FireSoundIds[0][0]).set_value(0.5f);
    CG_GenerateFireSounds(0);
    // The three loops are requested again, 3 + 3, since a loop plays on for as long as it is asked
    // for every frame.
    EXPECT_EQ(g_loops.size(), 6u);
    const snd_fader& fade = ScriptFade(g_FireSoundIds[0][0]);
    EXPECT_FLOAT_EQ(fade.get_goal(), diagonal);
    // The value set by hand stays, because sound is not updated between the two frames; only the
    // goal is written again.
    EXPECT_EQ(fade.get_value(), 0.5f);
    EXPECT_EQ(fade.rate, 1.0f);
}

TEST_F(FireSoundTest, ASoundFadesOutUntilSilentThenStops)
{
    FireEast();
    CG_GenerateFireSounds(0);
    // The fire goes but its sounds stay for now: a direction without fire has the goal 0 and is
    // kept as long as its volume can be heard.
    gFireActiveCells[0].index = FIRE_CELL_FREE;
    g_loops.clear();
    // The id is kept so that the later check can tell a continued sound from a new one in the same
    // slot.
    const int east = g_FireSoundIds[0][1];
    ScriptFade(east).set_value(0.5f); // still audible: keeps playing towards 0
    CG_GenerateFireSounds(0);
    EXPECT_EQ(g_loops.size(), 3u);
    EXPECT_EQ(ScriptFade(east).get_goal(), 0.0f);
    EXPECT_EQ(ScriptFade(east).get_value(), 0.5f);
    EXPECT_EQ(g_FireSoundIds[0][1], east);
    g_loops.clear();
    // The fader may not reach exactly 0, so a volume this small already counts as silent. The slot
    // then gives up its id and asks for no loop.
    for (int j = 0; j < 3; ++j)
        ScriptFade(g_FireSoundIds[0][j]).set_value(1e-5f); // silent now
    CG_GenerateFireSounds(0);
    EXPECT_TRUE(g_loops.empty());
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        EXPECT_EQ(g_FireSoundIds[0][j], -1);
}

TEST_F(FireSoundTest, DirectionsWithoutGroundEntitiesOrListenerStaySilent)
{
    FireEast();
    g_groundBelowSoundsOnlyEast = true;
    CG_GenerateFireSounds(0);
    ASSERT_EQ(g_loops.size(), 1u);
    EXPECT_EQ(g_loops[0].alias, "fire_manager_1");

    // No free client-only entity: no slot gets one and nothing plays.
    CG_InitClientFire(0);
    g_loops.clear();
    g_groundBelowSoundsOnlyEast = false;
    // Every remaining client-only entity is taken. The slots were emptied first, or they would
    // still hold the eight entities of the frame above.
    while (CG_Spawn(0))
    {
    }
    CG_GenerateFireSounds(0);
    EXPECT_TRUE(g_loops.empty());
    EXPECT_EQ(g_FireSoundEnts[0][0], nullptr);

    // No active listener: nothing at all.
    CG_ShutdownFakeEntities(0);
    SND_Shutdown();
    // The entities are free again here, so the silence comes from the missing listener and not
    // from the pool.
    CG_GenerateFireSounds(0);
    EXPECT_TRUE(g_loops.empty());
    EXPECT_EQ(g_FireSoundEnts[0][0], nullptr);
}

TEST_F(FireSoundTest, TheSoundBlockIsBigEndianEntityNumbersAndLoadsBack)
{
    FireEast();
    CG_GenerateFireSounds(0);
    // The eight slots now cover the three kinds of entry: client-only entities, an empty slot,
    // written as -1, and an ordinary entity.
    g_FireSoundEnts[0][3] = nullptr;
    g_FireSoundEnts[0][7] = &cg_entitiesArray[0][258];
    // The block stores the entity's number and not its address; 258 is 0x0102, so both low bytes
    // are nonzero and show their order.
    cg_entitiesArray[0][258].nextState.number = 258;
    const std::vector<uint8_t> bytes = SaveSounds();
    const std::vector<uint8_t> expected = {0, 0, 4, 0, 0, 0, 4, 1, 0, 0, 4, 2, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0, 0, 4, 4, 0, 0, 4, 5, 0, 0, 4, 6, 0,    0,    1,    2};
    EXPECT_EQ(bytes, expected);

    centity_s* before[FIRE_SOUND_SLOTS];
    std::memcpy(before, g_FireSoundEnts[0], sizeof(before));
    // The slots are emptied before the load, so equal pointers afterwards were found again from
    // the saved numbers.
    CG_InitClientFire(0);
    LoadSounds(bytes);
    EXPECT_EQ(0, std::memcmp(before, g_FireSoundEnts[0], sizeof(before)));
    EXPECT_EQ(g_FireSoundEnts[0][0], &cg_fakeEntitiesArray[0][0].cent);
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        EXPECT_EQ(g_FireSoundIds[0][j], -1); // the saved game's sounds do not play here
    EXPECT_EQ(SaveSounds(), bytes);
}

TEST_F(FireSoundTest, ASoundBlockNamingNoEntityIsRefusedAndChangesNoSlot)
{
    FireEast();
    CG_GenerateFireSounds(0);
    const std::vector<uint8_t> good = SaveSounds();
    centity_s* before[FIRE_SOUND_SLOTS];
    std::memcpy(before, g_FireSoundEnts[0], sizeof(before));
    // As signed numbers these are 2048, -2 and the smallest integer. -1 is the mark of an empty
    // slot, so -2 is the nearest negative number that must be refused.
    const uint8_t badNumbers[][4] = {{0, 0, 8, 0}, {0xFF, 0xFF, 0xFF, 0xFE}, {0x80, 0, 0, 0}};
    for (const auto& number : badNumbers)
    {
        std::vector<uint8_t> bad = good;
        // Offset 20 is slot 5, so five good entries come before the bad one. A loader that stored
        // as it read would already have changed those.
        std::memcpy(bad.data() + 20, number, 4);
        EXPECT_COM_ERROR(ERR_DROP, "Fire manager:  Load Game fire sound entity is corrupt", LoadSounds(bad));
        EXPECT_EQ(0, std::memcmp(before, g_FireSoundEnts[0], sizeof(before)));
        // The playback ids stay too: a refused block must not cut off the sounds that are playing.
        EXPECT_EQ(g_FireSoundIds[0][0], g_loopIds.at(1024));
    }
}
} // namespace
