// Client bullets through scripted walls: the first impact, the penetrations the count, the no-penetration
// flag, a glancing angle and the thickness allow, their exits and re-entries, and the frustum cut.
#include "hud_shot_fixture.h"

#include "bgame/bg_dvars.h"
#include "core/dvar.h"

namespace
{
class PenetrateTest : public ShotTest
{
  protected:
    // Fires one rifle bullet of entity 20 and returns it as it ends.
    BulletFireParams Fire(BulletFireParams bp)
    {
        Com_ClearCallTrace();
        float tracerStart[3] = {};
        FireBulletPenetrate(0, &bp, &defs_[W_RIFLE], Shooter(), tracerStart, true, false);
        return bp;
    }
    // The x of each entry impact (the props' impact events carry the hit).
    static std::vector<float> Entries()
    {
        std::vector<float> xs;
        for (const std::string& args : Args("DynEntCl_DynEntImpactEvent"))
        {
            int lc;
            int source;
            float x;
            std::sscanf(args.c_str(), "%d %d %g", &lc, &source, &x);
            xs.push_back(x);
        }
        return xs;
    }
};

TEST_F(PenetrateTest, ThePenetrationCountBoundsTheWallsPierced)
{
    walls_ = {{100, 104, 5 << 20}, {200, 204, 5 << 20}, {300, 304, 5 << 20}, {400, 404, 5 << 20}};
    struct Case
    {
        int count;
        std::vector<float> entries;
        std::vector<int> sounds;
    } cases[] = {
        {0, {100}, {HIT_SOUND}},
        {1, {100, 200}, {HIT_SOUND, EXIT_SOUND, HIT_SOUND}},
        {2, {100, 200, 300}, {HIT_SOUND, EXIT_SOUND, HIT_SOUND, EXIT_SOUND, HIT_SOUND}},
    };
    for (const Case& c : cases)
    {
        Dvar_SetInt(penetrationCount, c.count);
        const BulletFireParams bp = Fire(Bullet());
        EXPECT_EQ(Entries(), c.entries) << c.count;
        EXPECT_EQ(ImpactSounds(), c.sounds) << c.count;
        EXPECT_NEAR(bp.damageMultiplier, 1.0f - 0.4f * static_cast<float>(c.count), 1e-5f) << c.count;
    }
}

TEST_F(PenetrateTest, TheNoPenetrationFlagAndAGlancingHitStopAtTheFirstImpact)
{
    walls_ = {{100, 104, (5 << 20) | 0x100}, {200, 204, 5 << 20}};
    Fire(Bullet());
    EXPECT_EQ(Entries(), (std::vector<float>{100}));

    walls_ = {{100, 104, 5 << 20}, {200, 204, 5 << 20}};
    BulletFireParams glancing = Bullet();
    // The wall's normal is -x: a direction with x 0.1 meets it at a cosine of 0.1, below 0.125.
    glancing.dir[0] = 0.1f;
    glancing.dir[1] = sqrtf(1.0f - 0.01f);
    glancing.end[0] = 2000.0f * glancing.dir[0];
    glancing.end[1] = 2000.0f * glancing.dir[1];
    const BulletFireParams after = Fire(glancing);
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(after.damageMultiplier, 1.0f);
}

TEST_F(PenetrateTest, ThinSheetsCostAtLeastOneUnitOfDepth)
{
    struct Case
    {
        float thickness;
        float multiplier;
    } cases[] = {{0.5f, 0.9f}, {1.0f, 0.9f}, {2.0f, 0.8f}, {5.0f, 0.5f}};
    for (const Case& c : cases)
    {
        walls_ = {{100, 100 + c.thickness, 5 << 20}};
        const BulletFireParams bp = Fire(Bullet());
        EXPECT_NEAR(bp.damageMultiplier, c.multiplier, 1e-4f) << c.thickness;
    }
    // Too thick for the weapon's depth: the bullet is spent inside and shows no exit.
    walls_ = {{100, 111, 5 << 20}};
    Fire(Bullet());
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND}));
}

TEST_F(PenetrateTest, AnExitWithNothingBeyondShowsEvenNearTheWorldOrigin)
{
    // The wall's far face lies 3 units from the origin, the bullet runs on 1000 units past it.
    walls_ = {{-3, 3, 5 << 20}};
    BulletFireParams bp = Bullet();
    bp.start[0] = -500.0f;
    bp.end[0] = 1000.0f;
    Fire(bp);
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND, EXIT_SOUND}));
}

TEST_F(PenetrateTest, AnExitCloseBeforeTheNextSurfaceShowsNoEffects)
{
    // 20 units between the walls, under the 30 of bullet_penetrationMinFxDist.
    walls_ = {{100, 104, 5 << 20}, {124, 128, 5 << 20}};
    Dvar_SetInt(penetrationCount, 1);
    Fire(Bullet());
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND}));
    EXPECT_EQ(Entries(), (std::vector<float>{100}));
}

TEST_F(PenetrateTest, CharactersAreLeftToTheServersEventsButThePathGoesOn)
{
    centity_s* soldier = Shooter(5, ET_ACTOR);
    (void)soldier;
    walls_ = {{100, 104, 0, 1, 5}, {200, 204, 5 << 20}};
    Dvar_SetInt(penetrationCount, 1);
    Fire(Bullet());
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND})); // only the wall behind: no body impact or exit
    EXPECT_EQ(Entries(), (std::vector<float>{100, 200}));

    Dvar_SetBool(sv_clientSideBullets, false);
    Fire(Bullet());
    EXPECT_EQ(ImpactSounds().front(), HIT_SOUND); // the body's own impact now shows
    EXPECT_GE(ImpactSounds().size(), 2u);
}

TEST_F(PenetrateTest, AHitFarOutsideTheViewKeepsItsTracerOnly)
{
    walls_ = {{100, 104, 5 << 20}, {200, 204, 5 << 20}};
    // A camera plane facing back along x: the first wall lies 1,000.5 behind it, past the cutoff of
    // fxfrustumCutoff's 1,000.
    DpvsPlane& plane = dpvsGlob.views[0][0].frustumPlanes[0];
    plane = {{-1.0f, 0.0f, 0.0f, -900.5f}, {0, 0, 0}, 0};
    dpvsGlob.views[0][0].frustumPlaneCount = 1;
    Fire(Bullet());
    // The tracer still flies from the muzzle to the first wall.
    EXPECT_EQ(Tracers(), (std::vector<std::vector<float>>{{0, 0, 0, 100, 0, 0}}));
    EXPECT_TRUE(ImpactSounds().empty());
    EXPECT_TRUE(Entries().empty());

    // Half a unit nearer, the wall is within the cutoff and its hit shows.
    plane.coeffs[3] = -899.5f;
    Fire(Bullet());
    EXPECT_FALSE(ImpactSounds().empty());
}

TEST_F(PenetrateTest, AMissTracesItsTracerToTheEndAndWhizzesPastOthers)
{
    const BulletFireParams bp = Fire(Bullet());
    EXPECT_EQ(Tracers(), (std::vector<std::vector<float>>{{0, 0, 0, 1000, 0, 0}}));
    const std::vector<std::string> whizzes = Args("Snd_WhizbyNotify");
    ASSERT_EQ(whizzes.size(), 1u);
    EXPECT_NE(whizzes[0].find(" 20 0 0 0 10000 0 0 "), std::string::npos) << whizzes[0];
    EXPECT_EQ(bp.damageMultiplier, 1.0f);
}
} // namespace
