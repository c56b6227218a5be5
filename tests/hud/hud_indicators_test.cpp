// The damage flash and arrows, the frame's grenade list with its warnings, and the banzai scan of the
// soldiers around the player, read from what lands in the 2-D sink on a 640 by 480 screen whose virtual
// units are its pixels.
#include "hud_reticle_fixture.h"
#include "hud_world_fixture.h"

#include "bgame/bg_dvars.h"
#include "core/common.h"
#include "hud/cg_damage_indicators.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_warning_indicators.h"
#include "server/sv_local.h"
#include "support/gfx_defaults.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// One quadrilateral of the draw log: its four corners, colour and material.
struct DrawnQuad
{
    float corner[4][2];
    float rgba[4];
    std::string material;
    float CenterX() const { return 0.25f * (corner[0][0] + corner[1][0] + corner[2][0] + corner[3][0]); }
    float CenterY() const { return 0.25f * (corner[0][1] + corner[1][1] + corner[2][1] + corner[3][1]); }
};

std::vector<DrawnQuad> Quads(const std::vector<std::string>& log)
{
    std::vector<DrawnQuad> quads;
    for (const std::string& line : log)
    {
        DrawnQuad q{};
        char material[64] = {};
        if (sscanf(line.c_str(), "quad %f %f %f %f %f %f %f %f rgba(%f %f %f %f) material=%63s", &q.corner[0][0],
                   &q.corner[0][1], &q.corner[1][0], &q.corner[1][1], &q.corner[2][0], &q.corner[2][1],
                   &q.corner[3][0], &q.corner[3][1], &q.rgba[0], &q.rgba[1], &q.rgba[2], &q.rgba[3],
                   material) == 13)
        {
            q.material = material;
            quads.push_back(q);
        }
    }
    return quads;
}

std::vector<DrawnQuad> QuadsOf(const std::vector<DrawnQuad>& quads, const std::string& material)
{
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : quads)
        if (q.material == material)
            out.push_back(q);
    return out;
}

class HudIndicatorsTest : public ReticleTest
{
  protected:
    void SetUp() override
    {
        ReticleTest::SetUp();
        BG_RegisterDvars();
        RegisterIndicatorMaterials();
        // Looking along +x from the world origin.
        cg().refdef.viewaxis[0][0] = 1.0f;
        cg().refdef.viewaxis[1][1] = 1.0f;
        cg().refdef.viewaxis[2][2] = 1.0f;
        ps().viewHeightCurrent = 60.0f;
        // No ceiling above the player, and no probe for one this frame.
        cg().heightToCeiling = 1.0e6f;
        cg().heightToCeilingTS = com_frameNumber;
        defs_[W_GRENADE].weapType = WEAPTYPE_GRENADE;
        defs_[W_GRENADE].projExplosion = WEAPPROJEXP_GRENADE;
        defs_[W_GRENADE].timedDetonation = 1;
        defs_[W_GRENADE].iExplosionRadius = 200;
        CG_ClearHudGrenades();
        svs.nextSnapshotClients[0] = 0;
    }
    void TearDown() override
    {
        CG_ClearHudGrenades();
        cgMedia = {};
        ReticleTest::TearDown();
    }
    // The indicators' materials, registered again by a test whose world start gave back their zone's memory.
    static void RegisterIndicatorMaterials()
    {
        cgMedia.damageMaterial = Material_RegisterHandle("hit_direction", 7);
        cgMedia.grenadeIconFrag = Material_RegisterHandle("hud_grenadeicon", 7);
        cgMedia.grenadeIconFlash = Material_RegisterHandle("hud_flashbangicon", 7);
        cgMedia.grenadeIconThrowBack = Material_RegisterHandle("hud_grenadethrowback", 7);
        cgMedia.grenadePointer = Material_RegisterHandle("hud_grenadepointer", 7);
        cgMedia.banzaiIcon = Material_RegisterHandle("hud_banzai", 7);
        cgMedia.banzaiGrenadeIcon = Material_RegisterHandle("hud_banzai_grenade", 7);
    }
    // A live grenade of a weapon at a place, thrown by the player.
    centity_s& Grenade(int number, float x, float y, float z, unsigned int weapon = W_GRENADE)
    {
        centity_s& cent = arrays_.entities[number];
        cent.nextState.number = number;
        cent.nextState.eType = ET_MISSILE;
        cent.nextState.weapon = static_cast<uint8_t>(weapon);
        cent.nextState.lerp.u.missile.parentClientNum = 0;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        return cent;
    }
    // The next snapshot's clients, with their teams.
    void SnapshotClients(std::initializer_list<std::pair<int, team_t>> teams)
    {
        snapshot_s* snap = cg().nextSnap;
        snap->store = {0, 0, svs.nextSnapshotClients[0], 0};
        snap->numClients = 0;
        for (const auto& [clientIndex, team] : teams)
        {
            clientState_s& cs = svs.snapshotClients[0][svs.nextSnapshotClients[0]++ % NUM_SNAPSHOT_CLIENTS];
            cs = {};
            cs.clientIndex = clientIndex;
            cs.team = team;
            ++snap->numClients;
        }
    }
    void Zoom()
    {
        ps().weapon = W_RIFLE;
        defs_[W_RIFLE].overlayMaterial = Material_RegisterHandle("scope_overlay", 7);
        defs_[W_RIFLE].fAdsZoomOutFrac = 0.5f;
        ps().fWeaponPosFrac = 1.0f;
    }
};

TEST_F(HudIndicatorsTest, TheDamageFlashFollowsTheKickAndNeverPassesItsCeiling)
{
    const struct
    {
        float pitch;
        int msLeft;
        const char* rgba; // nullptr: nothing drawn
    } cases[] = {
        {2.0f, 500, "rgba(51 0 0 71)"},   // red 2 of 5
        {-2.0f, 250, "rgba(51 0 0 36)"},  // a kick either way reddens alike
        {40.0f, 1000, "rgba(51 0 0 179)"}, // red 80 held at 5
        {10.0f, 0, nullptr},                            // ended this very moment
    };
    for (const auto& c : cases)
    {
        cg().v_dmg_pitch = c.pitch;
        cg().v_dmg_time = cg().time + c.msLeft;
        CG_DrawFlashDamage(&cg());
        const std::vector<std::string> log = TakeDrawLog();
        if (!c.rgba)
        {
            EXPECT_TRUE(log.empty()) << c.msLeft;
            continue;
        }
        ASSERT_EQ(log.size(), 1u) << c.pitch;
        // A border of 10 pixels off the top-left of the video.
        EXPECT_EQ(log[0].rfind("pic -10 -10 650 490", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(c.rgba), std::string::npos) << log[0];
    }
    cg().v_dmg_time = cg().time + 500;
    cg().nextSnap = nullptr;
    CG_DrawFlashDamage(&cg());
    EXPECT_TRUE(TakeDrawLog().empty());
}

TEST_F(HudIndicatorsTest, EightDamageArrowsPointTheirWayAndFadeInTheirSecondHalf)
{
    // Entry i began i * 100 ms ago and lasts 800 ms.
    for (int i = 0; i < 8; ++i)
        cg().viewDamage[i] = {cg().time - 100 * i, 800, 0.0f};
    cg().viewDamage[5].yaw = 90.0f; // a quarter turn off the view's yaw
    CG_DrawDamageDirectionIndicators(0);
    const std::vector<DrawnQuad> quads = QuadsOf(Quads(TakeDrawLog()), "hit_direction");
    // The newest (time equal to now) is not drawn yet; the others in their entry order.
    ASSERT_EQ(quads.size(), 7u);
    const float alphas[7] = {1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f}; // full to half time, then linear
    for (int i = 0; i < 7; ++i)
        EXPECT_COLOR_BYTE_NEAR(quads[i].rgba[3], alphas[i], 0.001f) << i + 1;
    // Unturned an arrow lies below the centre, 128 wide, its near edge 128 and far edge 192 down.
    EXPECT_NEAR(quads[0].corner[0][0], 384.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[0][1], 432.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[2][0], 256.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[2][1], 368.0f, 0.01f);
    // A quarter turn swings it beside the centre.
    EXPECT_NEAR(quads[4].CenterX(), 320.0f + 160.0f, 0.01f);
    EXPECT_NEAR(quads[4].CenterY(), 240.0f, 0.01f);
    // Entries whose time is over are gone: 750 ms on only the first is left, nearly faded.
    cg().time += 750;
    CG_DrawDamageDirectionIndicators(0);
    const std::vector<DrawnQuad> later = QuadsOf(Quads(TakeDrawLog()), "hit_direction");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_COLOR_BYTE_NEAR(later[0].rgba[3], 0.125f, 0.001f);
}

TEST_F(HudIndicatorsTest, AScopeHidesTheArrowsUnlessAskedButNeverTheFlash)
{
    cg().viewDamage[0] = {cg().time - 100, 800, 0.0f};
    cg().v_dmg_pitch = 5.0f;
    cg().v_dmg_time = cg().time + 500;
    Zoom();
    CG_Draw2D(0);
    std::vector<std::string> log = TakeDrawLog();
    EXPECT_TRUE(QuadsOf(Quads(log), "hit_direction").empty());
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) { return l.rfind("pic -10 -10 650 490", 0) == 0; }),
              log.end());
    Dvar_SetBoolByName("cg_hudDamageIconInScope", true);
    CG_DrawDamageDirectionIndicators(0);
    EXPECT_EQ(QuadsOf(Quads(TakeDrawLog()), "hit_direction").size(), 1u);
}

TEST_F(HudIndicatorsTest, TheGrenadeListTakesOnlyLiveNearSlowGrenadesUpTo32)
{
    defs_[W_PISTOL] = defs_[W_GRENADE]; // a flash grenade
    defs_[W_PISTOL].projExplosion = WEAPPROJEXP_FLASHBANG;
    const struct
    {
        const char* what;
        std::function<void(centity_s&)> set;
        bool listed;
    } cases[] = {
        {"near", [](centity_s&) {}, true},
        {"at the range limit", [](centity_s& g) { g.pose.origin[0] = 250.0f; }, true},
        {"beyond the range", [](centity_s& g) { g.pose.origin[0] = 251.0f; }, false},
        {"within a blast larger than the range",
         [this](centity_s& g)
         {
             defs_[W_GRENADE].iExplosionRadius = 300;
             g.pose.origin[0] = 290.0f;
         },
         true},
        {"frag range 0, whatever the blast",
         [this](centity_s&)
         {
             Dvar_SetFloatByName("cg_hudGrenadeIconMaxRangeFrag", 0.0f);
             defs_[W_GRENADE].iExplosionRadius = 300;
         },
         false},
        {"frag range 0, right at the player",
         [](centity_s& g)
         {
             Dvar_SetFloatByName("cg_hudGrenadeIconMaxRangeFrag", 0.0f);
             g.pose.origin[0] = 0.0f;
         },
         false},
        {"under the ceiling", [this](centity_s& g) { cg().heightToCeiling = 50.0f; }, true},
        {"above the ceiling, within the height",
         [this](centity_s& g)
         {
             cg().heightToCeiling = 50.0f;
             g.pose.origin[2] = 60.0f;
         },
         false},
        {"above the height and the eye", [](centity_s& g) { g.pose.origin[2] = 165.0f; }, false},
        {"below the height", [](centity_s& g) { g.pose.origin[2] = -105.0f; }, false},
        {"too fast", [](centity_s& g) { g.nextState.lerp.pos.trDelta[1] = 28.0f; }, false},
        {"no timed fuse", [this](centity_s&) { defs_[W_GRENADE].timedDetonation = 0; }, false},
        {"a rocket", [this](centity_s&) { defs_[W_GRENADE].weapType = WEAPTYPE_PROJECTILE; }, false},
        {"a flash grenade with its warnings off", [](centity_s& g) { g.nextState.weapon = W_PISTOL; }, false},
        {"a creeping flash grenade",
         [](centity_s& g)
         {
             Dvar_SetBoolByName("cg_hudGrenadeIconEnabledFlash", true);
             g.nextState.weapon = W_PISTOL;
             g.nextState.lerp.pos.trDelta[0] = 0.9f;
         },
         true},
        {"a flash grenade rolling at 2 units a second",
         [](centity_s& g)
         {
             Dvar_SetBoolByName("cg_hudGrenadeIconEnabledFlash", true);
             g.nextState.weapon = W_PISTOL;
             g.nextState.lerp.pos.trDelta[0] = 2.0f;
         },
         false},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloatByName("cg_hudGrenadeIconMaxRangeFrag", 250.0f);
        Dvar_SetBoolByName("cg_hudGrenadeIconEnabledFlash", false);
        defs_[W_GRENADE].iExplosionRadius = 200;
        defs_[W_GRENADE].timedDetonation = 1;
        defs_[W_GRENADE].weapType = WEAPTYPE_GRENADE;
        cg().heightToCeiling = 1.0e6f;
        centity_s& g = Grenade(100, 100.0f, 0.0f, 0.0f);
        g.nextState.lerp.pos.trDelta[0] = g.nextState.lerp.pos.trDelta[1] = 0.0f;
        c.set(g);
        CG_ClearHudGrenades();
        CG_AddHudGrenade(&cg(), &g);
        EXPECT_EQ(g_hudGrenadeCount, c.listed ? 1u : 0u) << c.what;
    }
    // The 33rd of a frame finds the list full.
    CG_ClearHudGrenades();
    for (int i = 0; i < 33; ++i)
        CG_AddHudGrenade(&cg(), &Grenade(100 + i, 10.0f + i, 0.0f, 0.0f));
    ASSERT_EQ(g_hudGrenadeCount, 32u);
    EXPECT_EQ(g_hudGrenades[31].origin[0], 41.0f);
}

TEST_F(HudIndicatorsTest, ATeamMatesGrenadeShowsOnlyWhileFriendlyFireIsOff)
{
    SnapshotClients({{0, TEAM_ALLIES}, {1, TEAM_ALLIES}, {2, TEAM_AXIS}});
    centity_s& mate = Grenade(100, 100.0f, 0.0f, 0.0f);
    mate.nextState.lerp.u.missile.parentClientNum = 1;
    centity_s& enemy = Grenade(101, 100.0f, 0.0f, 0.0f);
    enemy.nextState.lerp.u.missile.parentClientNum = 2;
    CG_AddHudGrenade(&cg(), &mate);
    CG_AddHudGrenade(&cg(), &enemy);
    EXPECT_EQ(g_hudGrenadeCount, 2u);
    Dvar_SetIntByName("scr_friendlyfire", 1);
    CG_ClearHudGrenades();
    CG_AddHudGrenade(&cg(), &mate);
    CG_AddHudGrenade(&cg(), &enemy);
    ASSERT_EQ(g_hudGrenadeCount, 1u);
    // Without a team of his own the player sees every grenade.
    SnapshotClients({{0, TEAM_FREE}, {1, TEAM_FREE}});
    CG_ClearHudGrenades();
    CG_AddHudGrenade(&cg(), &mate);
    EXPECT_EQ(g_hudGrenadeCount, 1u);
    Dvar_SetIntByName("scr_friendlyfire", 0);
}

TEST_F(HudIndicatorsTest, GrenadeWarningsSitOnTheCircleTowardTheGrenadeInTheFusesColour)
{
    Dvar_SetFromStringByName("cg_hudGrenadeIndicatorStartColor", "1 1 0 1");
    Dvar_SetFromStringByName("cg_hudGrenadeIndicatorTargetColor", "1 0 0 1");
    ps().viewangles[1] = 90.0f; // looking along +y
    // Ahead, a quarter into its 4-second fuse, half the range away; to the left with no fuse time; one the
    // player may throw back.
    centity_s& ahead = Grenade(100, 0.0f, 125.0f * sqrtf(2.0f), 0.0f);
    ahead.nextState.lerp.u.missile.launchTime = cg().time - 1000;
    ahead.nextState.lerp.u.missile.fuseTime = 4000;
    centity_s& left = Grenade(101, -200.0f, 0.0f, 0.0f);
    centity_s& back = Grenade(102, 0.0f, -10.0f, 0.0f);
    cg().nextSnap->ps.cursorHint = 7;
    cg().nextSnap->ps.cursorHintEntIndex = 102;
    for (centity_s* g : {&ahead, &left, &back})
        CG_AddHudGrenade(&cg(), g);
    ASSERT_EQ(g_hudGrenadeCount, 3u);
    CG_DrawGrenadeIndicators(0);
    const std::vector<DrawnQuad> quads = Quads(TakeDrawLog());
    ASSERT_EQ(quads.size(), 6u); // a pointer, then an icon, for each
    EXPECT_EQ(quads[1].material, "hud_grenadeicon");
    EXPECT_EQ(quads[3].material, "hud_grenadeicon");
    EXPECT_EQ(quads[5].material, "hud_grenadethrowback");
    // 25x25 icons on a circle of 50: ahead above the centre, left to the left, behind below.
    EXPECT_NEAR(quads[1].CenterX(), 320.0f, 0.01f);
    EXPECT_NEAR(quads[1].CenterY(), 190.0f, 0.01f);
    EXPECT_NEAR(quads[1].corner[0][0], 307.5f, 0.01f);
    EXPECT_NEAR(quads[1].corner[2][1], 202.5f, 0.01f);
    EXPECT_NEAR(quads[3].CenterX(), 270.0f, 0.01f);
    EXPECT_NEAR(quads[3].CenterY(), 240.0f, 0.01f);
    EXPECT_NEAR(quads[5].CenterY(), 290.0f, 0.01f);
    // Colour from the fuse, alpha from the distance (at least 0.1).
    EXPECT_COLOR_BYTE_NEAR(quads[1].rgba[1], 0.75f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(quads[1].rgba[3], 0.5f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(quads[3].rgba[1], 0.0f, 0.001f); // no fuse time: the target colour
    EXPECT_COLOR_BYTE_NEAR(quads[3].rgba[3], 1.0f - 0.64f, 0.001f);
    // The pointer's pivot (12, 27) of its 25x12 image lies on the spot: straight ahead unturned.
    EXPECT_EQ(quads[0].material, "hud_grenadepointer");
    EXPECT_NEAR(quads[0].corner[0][0], 320.0f - 12.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[0][1], 190.0f - 27.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[2][0], 320.0f + 13.0f, 0.01f);
    EXPECT_NEAR(quads[0].corner[2][1], 190.0f - 15.0f, 0.01f);
    // A dead player, a frozen one or one without a next snapshot sees none.
    for (auto set :
         {+[](cg_s& c) { c.predictedPlayerState.pm_type = 4; },
          +[](cg_s& c) { c.predictedPlayerState.otherFlags = 0x2; }, +[](cg_s& c) { c.nextSnap = nullptr; }})
    {
        snapshot_s* next = cg().nextSnap;
        set(cg());
        CG_DrawGrenadeIndicators(0);
        EXPECT_TRUE(Quads(TakeDrawLog()).empty());
        cg().nextSnap = next;
        ps().pm_type = 0;
        ps().otherFlags = 0;
    }
    // In a scope only while asked for.
    Zoom();
    CG_DrawGrenadeIndicators(0);
    EXPECT_EQ(Quads(TakeDrawLog()).size(), 6u);
    Dvar_SetBoolByName("cg_hudGrenadeIconInScope", false);
    CG_DrawGrenadeIndicators(0);
    EXPECT_TRUE(Quads(TakeDrawLog()).empty());
}

// The banzai scan asks the client's collision world for the soldiers around the player.
class HudBanzaiTest : public HudIndicatorsTest
{
  protected:
    void SetUp() override
    {
        HudIndicatorsTest::SetUp();
        world_ = std::make_unique<HudClientWorld>(arrays_);
        // The world's start rolled physical memory back, and the graphics defaults' zone with it: the
        // materials registered before name its memory no more.
        GfxDefaults_Load();
        RegisterReticleMaterials();
        RegisterIndicatorMaterials();
        cg().bgs.actorinfo[1].team = TEAM_AXIS;
        cg().bgs.actorinfo[1].hudwarningType = 1;
        cg().bgs.actorinfo[2].team = TEAM_AXIS;
        cg().bgs.actorinfo[2].hudwarningType = 2;
        cg().bgs.actorinfo[3].team = TEAM_AXIS; // no warning
        cg().bgs.actorinfo[4].team = TEAM_ALLIES;
        cg().bgs.actorinfo[4].hudwarningType = 1;
    }
    void TearDown() override
    {
        world_.reset();
        HudIndicatorsTest::TearDown();
    }
    // A soldier of an actor slot standing at a place.
    void Soldier(int number, int actor, float x, float y)
    {
        world_->Stand(number, ET_ACTOR, x, y).nextState.lerp.u.actor.index = actor;
    }
    std::unique_ptr<HudClientWorld> world_;
};

TEST_F(HudBanzaiTest, ChargingEnemiesWithinReachShowOnAWiderCircleAndPulse)
{
    Soldier(10, 1, 200.0f, 0.0f);   // ahead, about to charge
    Soldier(1030, 2, 0.0f, 300.0f); // a client-only soldier to the left, grenade in hand
    Soldier(11, 3, 100.0f, 0.0f);   // no warning
    Soldier(12, 4, 100.0f, 0.0f);   // a friend
    Soldier(13, 1, 400.0f, 400.0f); // inside the box, beyond 480
    // A quarter through the 1.7 Hz pulse (588 ms) the sine is at its top: alpha 1.85 held at 1.
    cg().time = 147;
    CG_DrawBanzaiIndicators(0);
    const std::vector<DrawnQuad> quads = Quads(TakeDrawLog());
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(QuadsOf(quads, "hud_grenadepointer").size(), 2u);
    const std::vector<DrawnQuad> charge = QuadsOf(quads, "hud_banzai");
    const std::vector<DrawnQuad> grenade = QuadsOf(quads, "hud_banzai_grenade");
    ASSERT_EQ(charge.size(), 1u);
    ASSERT_EQ(grenade.size(), 1u);
    // 30 units further out than the grenades' 50.
    EXPECT_NEAR(charge[0].CenterX(), 320.0f, 0.01f);
    EXPECT_NEAR(charge[0].CenterY(), 160.0f, 0.01f);
    EXPECT_NEAR(grenade[0].CenterX(), 240.0f, 0.01f);
    EXPECT_NEAR(grenade[0].CenterY(), 240.0f, 0.01f);
    EXPECT_COLOR_BYTE_NEAR(charge[0].rgba[0], 1.0f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(charge[0].rgba[1], 0.0f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(charge[0].rgba[3], 1.0f, 0.001f);
    // At the bottom of the pulse: the minimum, 0.3.
    cg().time = 147 + 294; // half a period on
    CG_DrawBanzaiIndicators(0);
    const std::vector<DrawnQuad> low = Quads(TakeDrawLog());
    ASSERT_EQ(low.size(), 4u);
    EXPECT_COLOR_BYTE_NEAR(QuadsOf(low, "hud_banzai")[0].rgba[3], 0.3f, 0.01f);
    // Halfway between, the middle 1.075 still reads full: above 1 the pulse holds full brightness.
    cg().time = 294;
    CG_DrawBanzaiIndicators(0);
    EXPECT_COLOR_BYTE_NEAR(QuadsOf(Quads(TakeDrawLog()), "hud_banzai")[0].rgba[3], 1.0f, 0.001f);
}
} // namespace
