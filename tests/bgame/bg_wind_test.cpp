// The wind: variants from the global wind, their repeatability after a change and back, gusts near the
// viewer, and what a paused game leaves alone.
#include "bgame/bg_wind.h"
#include "cgame/cg_local.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "effects/fx_wind.h"
#include "render/r_foliage.h"

#include <cmath>
#include <cstring>

namespace
{
// Gives each test freshly registered wind variables and cleared wind and foliage globals, since
// those globals outlive a test. Tests that need a viewer point cgArray at a local cg_s.
class WindTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        // The registry has to be up before the wind variables can be registered in it.
        DvarTest::SetUp();
        BG_Wind_RegisterDvars();
        g_wind = {};
        R_InitWind();
        g_foliageInfo = {};
        g_mainThreadFoliageInfo = 0;
    }
    void TearDown() override
    {
        // Tests set this to a cg_s on their own stack, which is gone by now, so the pointer must
        // not reach the next test.
        cgArray = nullptr;
        DvarTest::TearDown();
    }
    static void SetWind(float x, float y, float z)
    {
        // The variable must already be registered, as SetUp does. A change takes effect on the
        // variants with the next BG_UpdateWind.
        Dvar_SetVec3FromSource(Dvar_FindVar("wind_global_vector"), x, y, z, DVAR_SOURCE_INTERNAL);
    }
};

TEST_F(WindTest, DefaultWindGivesVariantsAlongXWithinFivePercent)
{
    BG_UpdateWind(1000);
    for (int i = 0; i < WIND_VARIANT_COUNT; ++i)
    {
        float v[3];
        BG_GetVariantWindVector(i, v);
        // A variant is the global wind scaled per axis by one plus an offset of at most 0.05, so
        // axes where the wind is zero stay exactly zero.
        EXPECT_EQ(v[1], 0.0f);
        EXPECT_EQ(v[2], 0.0f);
        EXPECT_GE(v[0], 0.95f);
        EXPECT_LE(v[0], 1.05f);
    }
    const FX_WindInfo& fx = FX_GetGlobalWind();
    EXPECT_EQ(fx.windVector[0], 1.0f);
    EXPECT_EQ(fx.lowWindStrengthPercent, 1.0f);
    EXPECT_EQ(frontendWind.windDirection[0], 1.0f);
}

TEST_F(WindTest, ChangingTheWindAndBackRepeatsOffsetsAndRustle)
{
    SetWind(30.0f, -20.0f, 5.0f);
    BG_UpdateWind(100);
    // A full copy, because later updates rewrite g_wind in place.
    WindState first = g_wind;
    for (int i = 0; i < 50; ++i)
        Q_rand(); // other users of the generator draw in between
    SetWind(1.0f, 0.0f, 0.0f);
    BG_UpdateWind(200);
    SetWind(30.0f, -20.0f, 5.0f);
    BG_UpdateWind(300);
    // Compared byte by byte: the same wind must give identical offsets, not merely close ones,
    // whatever the shared generator did meanwhile.
    EXPECT_EQ(0, std::memcmp(first.offsets, g_wind.offsets, sizeof(first.offsets)));
    for (int i = 0; i < WIND_VARIANT_COUNT; ++i)
    {
        const VariantWind& a = first.variants[i];
        const VariantWind& b = g_wind.variants[i];
        EXPECT_EQ(0, std::memcmp(a.wind_vector, b.wind_vector, sizeof(a.wind_vector))) << i;
        EXPECT_EQ(0, std::memcmp(a.rustle_amplitude, b.rustle_amplitude, sizeof(a.rustle_amplitude))) << i;
        EXPECT_EQ(0, std::memcmp(a.rustle_angular_frequency, b.rustle_angular_frequency,
                                 sizeof(a.rustle_angular_frequency)))
            << i;
        EXPECT_EQ(a.reset_timer + 200, b.reset_timer) << i; // re-derived at the first update, 30 s apart
    }
}

TEST_F(WindTest, SeedingStaggersTimersAndDerivesFromTheOffsets)
{
    SetWind(10.0f, 20.0f, 0.0f);
    BG_SeedVarintWinds(WIND_SEED, 40000);
    for (int i = 0; i < WIND_VARIANT_COUNT; ++i)
    {
        const VariantWind& w = g_wind.variants[i];
        // The timers are spread 1875 ms apart so the variants do not all reset together: variant 0
        // gets 40000 - 30000 = 10000 and variant 1 gets 11875. Gust starts are 15 ms apart in the
        // same way, from 39760.
        EXPECT_EQ(w.reset_timer, 40000 - (16 - i) * 1875);
        EXPECT_EQ(w.gust_start, 40000 - (16 - i) * 15);
        EXPECT_GE(w.gust_dur, 125);
        EXPECT_LT(w.gust_dur, 250);
        // Neighbouring offsets serve the two axes, wrapping after 17. Variant 0 uses offsets 0 and
        // 1, which puts x within 9.5 to 10.5 and y within 19 to 21.
        EXPECT_FLOAT_EQ(w.wind_vector[0], 10.0f * (1.0f + g_wind.offsets[i % 17]));
        EXPECT_FLOAT_EQ(w.wind_vector[1], 20.0f * (1.0f + g_wind.offsets[(i + 1) % 17]));
    }
    for (float offset : g_wind.offsets)
        EXPECT_LE(std::fabs(offset), 0.05f);
}

TEST_F(WindTest, AnIntervalBelowTwoGivesZeroLengthGustsWithoutDividingByZero)
{
    Dvar_SetFloatFromSource(Dvar_FindVar("wind_grass_gustinterval"), 1.0f, DVAR_SOURCE_INTERNAL);
    BG_UpdateWind(10);
    // The second update works on the variants the first one left, so a division by the gust length
    // would show here.
    BG_UpdateWind(20);
    for (const VariantWind& w : g_wind.variants)
        EXPECT_EQ(w.gust_dur, 0);
}

TEST_F(WindTest, GustsSpawnUpwindOfTheViewerAndDriftWithTheWind)
{
    cg_s cg{};
    cg.refdef.vieworg[0] = 500.0f;
    cg.refdef.vieworg[1] = -300.0f;
    cgArray = &cg;
    SetWind(100.0f, 0.0f, 0.0f);
    Dvar_SetFloatFromSource(Dvar_FindVar("wind_grass_gust_distance"), 0.0f, DVAR_SOURCE_INTERNAL);
    // The frame's list of wind forces must be started before the update that fills it, or the
    // count checked below would not be this update's alone.
    R_FoliageBeginFrame();
    BG_UpdateWind(1000);
    const PerFrameFoliageInfo& frame = g_foliageInfo.perFrame[g_mainThreadFoliageInfo];
    EXPECT_EQ(frame.numGrassWindForces, static_cast<uint32_t>(WIND_GRASS_GUSTS));
    for (int k = 0; k < WIND_GRASS_GUSTS; ++k)
    {
        const GrassWind& g = g_wind.grass[0][k];
        EXPECT_EQ(g.start_time, 1000);
        EXPECT_GE(g.life_span, 5000);
        EXPECT_LE(g.life_span, 10000);
        EXPECT_GE(g.strength_skew, 0.1f);
        EXPECT_LE(g.strength_skew, 1.0f);
        // Half a life upwind along x, no sideways shift with a zero distance.
        EXPECT_NEAR(g.pos[0], 500.0f - g.dir[0] * g.life_span * 0.0005f, 1e-3f);
        EXPECT_FLOAT_EQ(g.pos[1], -300.0f);
        EXPECT_FLOAT_EQ(frame.grassWindForces[k].inverseRadiusSquared, 1.0f / (400.0f * 400.0f));
        EXPECT_EQ(frame.grassWindForces[k].strength, 0.0f); // sin(0) at birth
    }
    const GrassWind before = g_wind.grass[0][0];
    BG_UpdateWind(1500);
    // 500 ms have passed, so the gust moves by half of dir. The shortest life is 5000 ms, so it
    // cannot have expired and respawned.
    EXPECT_FLOAT_EQ(g_wind.grass[0][0].pos[0], before.pos[0] + before.dir[0] * 0.5f);
}

TEST_F(WindTest, APausedGameLeavesVariantsAndGustsAloneAndGustsDoNotJumpOnResume)
{
    cg_s cg{};
    cgArray = &cg;
    // The client game's pause, as it registers it.
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "Pause the game");
    BG_UpdateWind(1000);
    const WindState before = g_wind;
    Dvar_SetIntFromSource(Dvar_FindVar("cl_paused"), 1, DVAR_SOURCE_INTERNAL);
    SetWind(50.0f, 50.0f, 0.0f);
    BG_UpdateWind(2000);
    BG_UpdateWind(9000);
    EXPECT_EQ(0, std::memcmp(before.variants, g_wind.variants, sizeof(before.variants)));
    EXPECT_EQ(0, std::memcmp(before.grass, g_wind.grass, sizeof(before.grass)));
    // The clock keeps running during the pause. That makes the next step 10 ms, from 9000 to 9010,
    // instead of 8010 ms counted from the last unpaused update.
    EXPECT_EQ(g_wind.previousTime, 9000);

    // Puts back the wind from before the pause, so the resumed update sees no change of wind.
    SetWind(1.0f, 0.0f, 0.0f);
    Dvar_SetIntFromSource(Dvar_FindVar("cl_paused"), 0, DVAR_SOURCE_INTERNAL);
    BG_UpdateWind(9010);
    // Gusts born at 1000 live at least 5 s, so at 9010 some may have expired; a live one moved 10 ms.
    for (int k = 0; k < WIND_GRASS_GUSTS; ++k)
    {
        const GrassWind& b = before.grass[0][k];
        const GrassWind& g = g_wind.grass[0][k];
        // An expired gust is born again with a new start_time and position, so only gusts with the
        // old start_time can be compared.
        if (g.start_time == b.start_time)
        {
            EXPECT_NEAR(g.pos[0], b.pos[0] + b.dir[0] * 0.01f, 1e-3f) << k;
        }
    }
}

TEST_F(WindTest, GlobalWindIsZeroOnceTheRegistryIsShutDown)
{
    SetWind(30.0f, -20.0f, 5.0f);
    // Takes the wind's variable away while the process lives on; a pointer kept from before would
    // now read another variable's record, and its 7s would show up in v.
    Dvar_Shutdown();
    Dvar_Init();
    // The freed records are reused by whatever registers next, the wind's among them.
    Dvar_RegisterVec3("other_vector_a", 7.0f, 7.0f, 7.0f, -10.0f, 10.0f, 0, "");
    Dvar_RegisterVec3("other_vector_b", 7.0f, 7.0f, 7.0f, -10.0f, 10.0f, 0, "");
    float v[3] = {9.0f, 9.0f, 9.0f};
    BG_GetGlobalWind(v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
}

// No fixture: no live registry holds the variable (an earlier test in this process may have had one).
TEST(WindNoVariables, GlobalWindIsZeroBeforeTheVariableExists)
{
    // Filled with 9s so that the zeros below can only come from the call.
    float v[3] = {9.0f, 9.0f, 9.0f};
    BG_GetGlobalWind(v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
}
} // namespace
