// Bullet impacts and hit events: the effect and sound a hit chooses, sky, water, blood and its limit, the
// impacts an entity can carry, a zero normal, the character hit sounds, and which bullets become tracers.
#include "hud_shot_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "core/dvar.h"
#include "effects/fx_beam.h"
#include "hud/cg_tracer.h"
#include "render/r_refdef.h"

namespace
{
// Hits are fired straight at the event handler and judged by the recorded effect and sound calls,
// so a count covers everything since the trace was last cleared.
class ImpactTest : public ShotTest
{
  protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        Dvar_SetBoolByName("cg_mature", true);
    }
    // One server-reported hit of the rifle of entity 20 on the target at (100, 0, 0).
    void Hit(int target, int surfType, const float* normal = nullptr, int contents = 0, int bone = 254,
             int flags = 0)
    {
        // Null stands for an upward normal, so a caller that wants the zero-normal case has to
        // pass a real array of zeros.
        const float up[3] = {0.0f, 0.0f, 1.0f};
        const float start[3] = {0.0f, 0.0f, 0.0f};
        const float position[3] = {100.0f, 0.0f, 0.0f};
        CG_BulletHitEvent(0, 20, target, W_RIFLE, start, position, normal ? normal : up, surfType,
                          EV_BULLET_HIT, flags, 40, contents, bone);
    }
    static int EffectsDrawn()
    {
        // Bolted and oriented effects are added up, so a count holds whether the effect sticks to
        // an entity or stands free in the world.
        return static_cast<int>(Args("FX_SpawnOrientedEffect").size() + Args("FX_SpawnBoltedEffect").size());
    }
    // The effect of each bolted impact, as its id.
    static std::vector<int> BoltedEffects()
    {
        std::vector<int> ids;
        for (const std::string& args : Args("FX_SpawnBoltedEffect"))
        {
            int lc;
            void* def;
            std::sscanf(args.c_str(), "%d %p", &lc, &def);
            // The logged pointer is read back and turned into its byte distance from Effect(0).
            // This works only while the fixture keeps Effect(n) n bytes past Effect(0); the
            // pointer is never dereferenced here.
            ids.push_back(static_cast<int>(static_cast<char*>(def) - reinterpret_cast<char*>(Effect(0))));
        }
        return ids;
    }
};

// Flag 0x4 moves a bullet type to its next entry, as large goes from 3 to 4, while 0x8 leads small
// and large bullets alike to entry 2.
TEST_F(ImpactTest, TheImpactTypeAndFlagsChooseTheEffectKindAndSound)
{
    struct Case
    {
        ImpactType type;
        int flags;
        int surfType;
        int kind; // the table entry, or -1 for none
    } cases[] = {
        {IMPACT_TYPE_BULLET_SMALL, 0, 5, 0},   {IMPACT_TYPE_BULLET_SMALL, 0x4, 5, 1},
        {IMPACT_TYPE_BULLET_SMALL, 0x8, 5, 2}, {IMPACT_TYPE_BULLET_LARGE, 0, 5, 3},
        {IMPACT_TYPE_BULLET_LARGE, 0x4, 5, 4}, {IMPACT_TYPE_SHOTGUN, 0x4, 5, 6},
        {IMPACT_TYPE_BULLET_AP, 0, 5, 7},      {IMPACT_TYPE_BULLET_AP, 0x4, 5, 8},
        {IMPACT_TYPE_BULLET_LARGE, 0x8, 5, 2}, {IMPACT_TYPE_ROCKET_EXPLODE, 0, 5, 11},
        {IMPACT_TYPE_TANK_SHELL, 0, 5, 14},    {IMPACT_TYPE_NONE, 0, 5, -1},
    };
    for (const Case& c : cases)
    {
        // The lookup takes a weapon index, not a definition, so the case's type has to be written
        // into the rifle's shared definition before the call.
        defs_[W_RIFLE].impactType = c.type;
        const FxEffectDef* fx;
        snd_alias_list_t* snd;
        CG_ImpactEffectForWeapon(W_RIFLE, c.surfType, c.flags, &fx, &snd);
        EXPECT_EQ(fx, c.kind < 0 ? nullptr : Effect(c.kind)) << c.type << " " << c.flags;
    }
    // Flesh takes one of its four variants by the flags 0x1 and 0x2.
    defs_[W_RIFLE].impactType = IMPACT_TYPE_BULLET_SMALL;
    // Flag 0x2 adds one to the base entry 20 and 0x1 adds two, so 0x3 gives 20 + 2 + 1 = 23. The
    // sound is the same for all four.
    const int variants[4][2] = {{0, 20}, {0x2, 21}, {0x1, 22}, {0x3, 23}};
    for (const auto& v : variants)
    {
        const FxEffectDef* fx;
        snd_alias_list_t* snd;
        CG_ImpactEffectForWeapon(W_RIFLE, 7, v[0], &fx, &snd);
        EXPECT_EQ(fx, Effect(v[1])) << v[0];
        EXPECT_EQ(snd, Alias(HIT_SOUND));
    }
}

TEST_F(ImpactTest, SkyMakesNoImpactButTheTrajectoryEffectsStillRun)
{
    Dvar_SetBool(sv_clientSideBullets, false);
    Shooter(0, ET_PLAYER); // the viewed player: its muzzle is the view
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float start[3] = {};
    const float position[3] = {100.0f, 0.0f, 0.0f};
    // Surface type 5 draws effects in the other tests; here the contents value 0x800 is what marks
    // the hit as sky and silences it.
    CG_BulletHitEvent(0, 0, ENTITYNUM_WORLD, W_RIFLE, start, position, up, 5, EV_BULLET_HIT, 0, 40, 0x800,
                      254);
    EXPECT_TRUE(ImpactSounds().empty());
    EXPECT_EQ(EffectsDrawn(), 0);
    EXPECT_EQ(Args("DynEntCl_DynEntImpactEvent").size(), 1u);
}

TEST_F(ImpactTest, WaterMakesAnExitAlongThePathAndTheImpactItself)
{
    Hit(ENTITYNUM_WORLD, 20);
    // The order matters: the exit is heard before the impact, and each of the two brings one
    // effect.
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{EXIT_SOUND, HIT_SOUND}));
    EXPECT_EQ(EffectsDrawn(), 2);
}

TEST_F(ImpactTest, TheBloodLimitShowsTheNoBloodEffectWithinItsTime)
{
    Shooter(5, ET_ACTOR);
    Dvar_SetBool(cg_bloodLimit, true);
    // The third hit comes 200 ms after the second, the same gap that suppressed the second, yet it
    // shows blood. The time therefore runs from the last blood shown at 10000, and a suppressed
    // hit does not restart it.
    const int times[] = {10000, 10200, 10400};
    for (int t : times)
    {
        cg().time = t;
        Hit(5, 7, nullptr, 0, 3, 0x4); // an exit: no extra spray from the muzzle
    }
    EXPECT_EQ(BoltedEffects(), (std::vector<int>{20, 30, 20}));
}

// The hero mark gives effect 31. It is still set for the second hit, which gives 30, so switching
// blood off takes precedence over the mark.
TEST_F(ImpactTest, BloodOffAndTheHeroMarkReplaceTheFleshEffect)
{
    centity_s* hero = Shooter(5, ET_ACTOR);
    hero->skipBloodImpacts = 1;
    Hit(5, 7, nullptr, 0, 3, 0x4);
    Dvar_SetBool(cg_blood, false);
    Hit(5, 7, nullptr, 0, 3, 0x4);
    EXPECT_EQ(BoltedEffects(), (std::vector<int>{31, 30}));
}

TEST_F(ImpactTest, AnEntityCarriesFiftyImpactsAndTheWorldIsNeverCounted)
{
    Shooter(5, ET_SCRIPTMOVER);
    for (int i = 0; i < 51; ++i)
        Hit(5, 5);
    EXPECT_EQ(EffectsDrawn(), 50);
    // The counter stops at the limit: the 51st hit neither draws nor raises it.
    EXPECT_EQ(cg_entitiesArray[0][5].numBulletImpacts, 50);
    EXPECT_EQ(ImpactSounds().size(), 51u); // the sound still plays
    // Without this the 50 effects drawn on the entity would be added to those of the world below.
    Com_ClearCallTrace();
    for (int i = 0; i < 60; ++i)
        Hit(ENTITYNUM_WORLD, 5);
    EXPECT_EQ(EffectsDrawn(), 60);
    EXPECT_EQ(cg_entitiesArray[0][ENTITYNUM_WORLD].numBulletImpacts, 0);
}

// Surface 5 with the default normal draws an effect, so the missing one here is due to the normal
// alone.
TEST_F(ImpactTest, AZeroNormalPlaysOnlyTheSound)
{
    const float zero[3] = {};
    Hit(ENTITYNUM_WORLD, 5, zero);
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND}));
    EXPECT_EQ(EffectsDrawn(), 0);
}

TEST_F(ImpactTest, AHitOnTheLocalPlayerUsesThePlayerSurfaceSounds)
{
    // Only the small table gets alias 9 at entry 29, a value the other expectations do not use.
    // Hearing 9 for a hit reported with surface 7 proves that entry 29 was read instead.
    cgMedia.bulletHitSmallSound[29] = Alias(9);
    clientUIActives[0].active = true;
    const float start[3] = {};
    const float position[3] = {1.0f, 2.0f, 3.0f};
    CG_BulletHitClientEvent(0, 20, W_RIFLE, 0, start, position, 7, EV_BULLET_HIT_CLIENT_SMALL, 40);
    CG_BulletHitClientEvent(0, 20, W_RIFLE, 0, start, position, 7, EV_BULLET_HIT_CLIENT_LARGE, 40);
    CG_BulletHitClientEvent(0, 20, W_RIFLE, 6, start, position, 7, EV_BULLET_HIT_CLIENT_LARGE, 40);
    EXPECT_EQ(ImpactSounds(), (std::vector<int>{9, LARGE_SOUND, LARGE_SOUND}));
    EXPECT_EQ(EffectsDrawn(), 0);
    // The flag is global and would leak into later tests. The checks above are EXPECTs, which do
    // not return early, so this line is reached even when one fails.
    clientUIActives[0].active = false;
}

TEST_F(ImpactTest, TracerChanceAndTheViewedPlayersOwnBullets)
{
    struct Case
    {
        float chance;
        int source;
        bool tracer;
    } cases[] = {{0.0f, 20, false}, {1.0f, 20, true}, {1.0f, 0, false}};
    for (const Case& c : cases)
    {
        Dvar_SetFloat(cg_tracerchance, c.chance);
        // The choice is a matter of chance, so one draw proves little; at 0 and at 1 all twenty
        // must agree.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(ShouldSpawnTracer(0, c.source), c.tracer) << c.chance << " " << c.source;
    }
    // The vehicle the player drives fires no tracers at the player's view.
    Dvar_SetFloat(cg_tracerchance, 1.0f);
    // Entity 20 got its tracer in the table above at the same chance of 1. With this flag and the
    // view locked to it, it is refused, while its neighbour 21 still passes.
    ps().eFlags = 0x4000;
    ps().viewlocked_entNum = 20;
    EXPECT_FALSE(ShouldSpawnTracer(0, 20));
    EXPECT_TRUE(ShouldSpawnTracer(0, 21));
}
} // namespace

namespace
{
class TracerDrawTest : public HudTest
{
  protected:
    // Draws a tracer along +x from the eye's distance and returns its beam.
    FxBeam Draw(float from, float length)
    {
        refdef_s refdef{};
        const float start[3] = {from, 0.0f, 0.0f};
        const float finish[3] = {from + length, 0.0f, 0.0f};
        // Starts an empty beam list, without which the second Draw of a test would find more than
        // one beam.
        FX_Beam_Begin();
        CG_DrawTracer(start, finish, &refdef);
        const FxBeamInfo* info = FX_Beam_GetInfo();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(info->beamCount, 1);
        return info->beams[0];
    }
};

// The base radius is 4 and the factor is a share of the scale, never below 1. At 17500, halfway
// along the range, it is half of 3, giving 4 * 1.5 = 6; from 30000 on it is the whole 3, giving
// 12. At 6000 the share is still under 1, so the radius stays 4.
TEST_F(TracerDrawTest, FarEndsAreWidenedUpToTheScale)
{
    Dvar_SetFloat(cg_tracerScale, 3.0f);
    struct Case
    {
        float from;
        float beginRadius;
    } cases[] = {{17500.0f, 6.0f}, {30000.0f, 12.0f}, {40000.0f, 12.0f}, {4000.0f, 4.0f}, {6000.0f, 4.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Draw(c.from, 0.0f).beginRadius, c.beginRadius) << c.from;
    Dvar_SetFloat(cg_tracerScale, 1.0f);
    EXPECT_FLOAT_EQ(Draw(30000.0f, 0.0f).beginRadius, 4.0f);
    // No range: anything past the minimum distance takes the whole scale.
    Dvar_SetFloat(cg_tracerScale, 2.0f);
    Dvar_SetFloat(cg_tracerScaleDistRange, 0.0f);
    // The two ends lie at 4990 and 5010, on either side of the minimum distance, which shows that
    // each end is scaled by its own distance: 4 and 4 * 2 = 8.
    const FxBeam beam = Draw(4990.0f, 20.0f);
    EXPECT_FLOAT_EQ(beam.beginRadius, 4.0f);
    EXPECT_FLOAT_EQ(beam.endRadius, 8.0f);
}

// The zero length in the name is the screw distance, not the tracer's own length, which stays at
// 160 in both draws.
TEST_F(TracerDrawTest, TheCorkscrewSetsTheSegmentsAndAZeroLengthDrawsOneStraightSegment)
{
    FxBeam beam = Draw(0.0f, 160.0f);
    EXPECT_EQ(beam.segmentCount, 12);
    EXPECT_FLOAT_EQ(beam.wiggleDist, 0.5f);
    EXPECT_EQ(beam.beginColor.packed, 0xFFFFFFFFu);
    EXPECT_EQ(beam.material, cgMedia.tracerMaterial);
    EXPECT_EQ(beam.end[0], 160.0f);
    Dvar_SetFloat(cg_tracerScrewDist, 0.0f);
    beam = Draw(0.0f, 160.0f);
    EXPECT_EQ(beam.segmentCount, 1);
    EXPECT_EQ(beam.wiggleDist, 0.0f);
}
} // namespace
