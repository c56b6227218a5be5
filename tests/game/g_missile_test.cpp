// Missiles over the walkable sample level and small clip maps of their own: flight through water, glass
// and sky, fuses, duds, crumples and explosion events, grenades coming to rest, launches, and the missile
// console variables.
#include "g_script_fixture.h"

#include "game/g_dvars.h"
#include "game/g_missile.h"

#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_script/scr_data.h"
#include "server/sv_game.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Milliseconds that each step adds to the clock. A speed of 1000 units per second covers 50 units
// in a step, and the distances in the tests are worked out from that.
constexpr int FRAME = 50;
constexpr unsigned int WEAPON = 1;

// Runs missiles by hand: Throw and Fire launch them, and Step or Fly moves the clock and calls
// G_RunMissile, so nothing happens between steps. The weapon is a member that
// bg_weaponDefs[WEAPON] points at, so a test changes it simply by writing fields of weapon_.
class MissileTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // Dvars and commands are taken down and registered afresh, so a value that one test sets,
        // such as a missileWaterMaxDepth of 200, doesn't reach the next.
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        G_RegisterMissileDvars();
        G_RegisterMissileDebugDvars();
        Install(CMB_Build(CMB_WalkableLevelDescription()));
        g_scr_data = {};
        weapon_ = {};
        weapon_.szInternalName = "test_missile";
        // All these surface types get the same bounce factors, so a result doesn't depend on which
        // material a missile happens to hit.
        for (int s = 0; s < 31; ++s)
        {
            weapon_.parallelBounce[s] = 0.6f;
            weapon_.perpendicularBounce[s] = 0.3f;
        }
        bg_weaponDefs[WEAPON] = &weapon_;
        level.previousTime = level.time - FRAME;
    }

    void TearDown() override
    {
        // The table would otherwise keep pointing at weapon_ after the fixture object is
        // destroyed.
        bg_weaponDefs[WEAPON] = nullptr;
        g_scr_data = {};
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // CMB_Install gets only the raw pointer, so map_ has to own the map until CM_Shutdown has run
    // in TearDown. A second call swaps the map, as MissileOwnMapTest does. Assigning map_ frees
    // the earlier map, so nothing may touch the collision data between that line and CMB_Install.
    void Install(std::unique_ptr<CMB_Map> map)
    {
        map_ = std::move(map);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    // Sets its own fields and resets no others, as does Rocket. A test that calls Grenade and then
    // Rocket fires a rocket whose timedDetonation is still 1.
    void Grenade()
    {
        weapon_.weapType = WEAPTYPE_GRENADE;
        weapon_.timedDetonation = 1;
        weapon_.projExplosion = WEAPPROJEXP_GRENADE;
    }

    // The lifetime of 10 seconds is 200 steps, far more than a test here flies a rocket, so a
    // burst comes from a hit and not from the lifetime running out.
    void Rocket()
    {
        weapon_.weapType = WEAPTYPE_PROJECTILE;
        weapon_.bProjImpactExplode = 1;
        weapon_.projExplosion = WEAPPROJEXP_ROCKET;
        weapon_.iProjectileSpeed = 1000;
        weapon_.projLifetime = 10.0f;
    }

    // The fuse is in milliseconds, and the default of 3000 is 60 steps. There is no owner; tests
    // that need an owner or a tumbling grenade call G_FireGrenade themselves.
    gentity_s* Throw(float x, float y, float z, float vx, float vy, float vz, int fuse = 3000)
    {
        float start[3] = {x, y, z};
        float velocity[3] = {vx, vy, vz};
        return G_FireGrenade(nullptr, start, velocity, WEAPON, 0, 0, fuse);
    }

    // The direction need not have unit length, since the speed comes from iProjectileSpeed.
    gentity_s* Fire(float x, float y, float z, float dx, float dy, float dz)
    {
        float start[3] = {x, y, z};
        float dir[3] = {dx, dy, dz};
        return G_FireRocket(nullptr, WEAPON, start, dir, nullptr, nullptr, nullptr);
    }

    // Runs frames of the missile until it stops being one or the frames run out.
    static int Fly(gentity_s* ent, int frames)
    {
        int n = 0;
        // A result below the limit means that the missile burst or was freed early. A grenade at
        // rest is still ET_MISSILE, so coming to rest doesn't end the loop.
        for (; n < frames && ent->r.inuse && ent->s.eType == ET_MISSILE; ++n)
            Step(ent);
        return n;
    }

    // The clock moves before the missile runs, so a think due at the new level.time happens in
    // this very step. Other entities aren't run, but the clock is shared: a missile launched later
    // starts at the later time.
    static void Step(gentity_s* ent)
    {
        level.previousTime = level.time;
        level.time += FRAME;
        G_RunMissile(ent);
    }

    static int LastEvent(const gentity_s* ent)
    {
        // The events form a ring and eventSequence counts those ever added, so the newest is at
        // the sequence less one. With four slots, a sequence of 5 would read slot 4 & 3 = 0. The
        // mask works only for a power of two.
        return ent->s.events[(ent->s.eventSequence - 1) & (MAX_PS_EVENTS - 1)];
    }

    // Temporary event entities of the event now in use.
    static std::vector<gentity_s*> TempEvents(int event)
    {
        std::vector<gentity_s*> found;
        for (int i = 0; i < level.num_entities; ++i)
        {
            // A temporary event entity carries its event in the entity type itself, as an offset
            // from ET_EVENTS, and not in the events ring that LastEvent reads.
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + event)
                found.push_back(&g_entities[i]);
        }
        return found;
    }

    std::unique_ptr<CMB_Map> map_;
    WeaponDef weapon_{};
};

TEST_F(MissileTest, RocketIntoThePitSplashesOnceFliesOnUnderWaterAndBurstsUnseenOnTheDeepFloor)
{
    // The floor at -128 is 328 units below the start, so at 50 a step it is reached in about the
    // seventh, well inside the limit of 20.
    Rocket();
    gentity_s* rocket = Fire(512, 512, 200, 0, 0, -1);
    const int number = rocket->s.number;
    // 1000 units per second: 50 a frame, so the surface at -8 is met in the fifth frame.
    const int frames = Fly(rocket, 20);
    EXPECT_LT(frames, 20);
    std::vector<gentity_s*> splashes = TempEvents(EV_GRENADE_BOUNCE);
    // The splash is an entity of its own that names the rocket in otherEntityNum, which leaves the
    // rocket free to go on as a missile.
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes[0]->s.surfType, 20);
    EXPECT_EQ(splashes[0]->s.otherEntityNum, number);
    EXPECT_NEAR(splashes[0]->r.currentOrigin[2], -8.0f, 1.0f);
    // The floor of the pit is 120 below the surface, deeper than missileWaterMaxDepth: no visible blast.
    EXPECT_EQ(rocket->s.eType, ET_GENERAL);
    EXPECT_EQ(LastEvent(rocket), EV_DUD_EXPLODE);
    EXPECT_EQ(rocket->s.surfType, 20);
    EXPECT_NEAR(rocket->r.currentOrigin[2], -128.0f, 0.2f);
    // Shallower than the limit, the same blast shows at the surface.
    Dvar_SetFloatByName("missileWaterMaxDepth", 200.0f);
    // Fired at another spot over the same pit. The depth of 120 was over the default limit of 60
    // and is now under the limit of 200.
    gentity_s* second = Fire(450, 450, 200, 0, 0, -1);
    Fly(second, 20);
    EXPECT_EQ(LastEvent(second), EV_ROCKET_EXPLODE);
    EXPECT_NEAR(second->r.currentOrigin[2], -8.0f, 0.2f);
}

TEST_F(MissileTest, GrenadeUnderWaterLosesHalfItsSpeedEveryFrameAndAFireGrenadeEndsAtOnce)
{
    Grenade();
    // A start at -40 is already below the water surface at -8, so the first step slows it: 200,
    // then 100, then 50. Only x is compared, because gravity also acts on z.
    gentity_s* grenade = Throw(512, 512, -40, 200, 0, 0);
    Step(grenade);
    EXPECT_EQ(grenade->s.lerp.pos.trDelta[0], 100.0f);
    // The halved speed begins a new trajectory at the current time. With the old start time, the
    // new speed would be applied to the time already flown as well.
    EXPECT_EQ(grenade->s.lerp.pos.trTime, level.time);
    Step(grenade);
    EXPECT_EQ(grenade->s.lerp.pos.trDelta[0], 50.0f);
    weapon_.projExplosion = WEAPPROJEXP_FIRE;
    weapon_.bProjImpactExplode = 1;
    gentity_s* fire = Throw(450, 450, -40, 200, 0, 0);
    Step(fire);
    EXPECT_EQ(fire->s.eType, ET_GENERAL);
    EXPECT_EQ(LastEvent(fire), EV_MOLOTOV_FLOAT);
}

TEST_F(MissileTest, PlainGrenadeBouncesUntilSlowerThanTwentyThenRestsAndItsFuseExplodesIt)
{
    Grenade();
    gentity_s* grenade = Throw(0, 0, 100, 150, 0, 0, 4000);
    const int fuse = grenade->nextthink;
    int bounces = 0;
    int lastSequence = grenade->s.eventSequence;
    // Sixty steps are 3 seconds, less than the fuse of 4, so the grenade has to come to rest
    // before it can explode.
    for (int n = 0; n < 60 && grenade->s.lerp.pos.trType != TR_STATIONARY; ++n)
    {
        Step(grenade);
        // Bounces are counted by the sequence number, because two bounces in a row leave the same
        // event as the last one.
        if (grenade->s.eventSequence != lastSequence)
        {
            EXPECT_EQ(LastEvent(grenade), EV_GRENADE_BOUNCE);
            lastSequence = grenade->s.eventSequence;
            ++bounces;
        }
    }
    ASSERT_EQ(grenade->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_GE(bounces, 2);
    EXPECT_EQ(grenade->s.groundEntityNum, ENTITYNUM_WORLD);
    // The entity that holds up a resting missile is marked as a support, and here that is the
    // world itself.
    EXPECT_TRUE(g_entities[ENTITYNUM_WORLD].flags & MISSILE_FL_SUPPORTS);
    EXPECT_NEAR(grenade->r.currentOrigin[2], 1.5f, 0.2f);
    EXPECT_EQ(grenade->missile.surfaceNormal[2], 1.0f);
    EXPECT_EQ(grenade->nextthink, fuse);
    // At rest on the world it neither moves nor traces until the fuse.
    const float x = grenade->r.currentOrigin[0];
    // Stops one step short of the fuse. With 4000 ms that is after 79 steps in all, counting those
    // spent bouncing, so the single Step below is the one that sets it off.
    while (level.time + FRAME < fuse)
        Step(grenade);
    EXPECT_EQ(grenade->r.currentOrigin[0], x);
    ASSERT_EQ(grenade->s.eType, ET_MISSILE);
    const int before = level.num_entities;
    Step(grenade);
    EXPECT_FALSE(grenade->r.inuse);
    bool exploded = false;
    // A grenade exploded by its fuse is freed, and the blast is found on some other entity, so all
    // of them are searched. After an impact the missile itself turns into ET_GENERAL and carries
    // the event.
    for (int i = 0; i < level.num_entities; ++i)
        exploded |= g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL &&
                    LastEvent(&g_entities[i]) == EV_GRENADE_EXPLODE && g_entities[i].s.weapon == WEAPON;
    EXPECT_TRUE(exploded) << before;
}

TEST_F(MissileTest, StickinessDecidesWhereAGrenadeStops)
{
    Grenade();
    weapon_.timedDetonation = 0;
    // Sticky to the ground: off the wall at x = 1008, then stops on the first floor contact, flat.
    weapon_.stickiness = WEAPSTICKINESS_GROUND;
    // At 600 units per second it moves 30 a step, so from 980 it meets the wall at 1008 in the
    // first step.
    gentity_s* ground = Throw(980, 0, 40, 600, 0, 0);
    int n = 0;
    for (; n < 40 && ground->s.lerp.pos.trType != TR_STATIONARY; ++n)
        Step(ground);
    ASSERT_EQ(ground->s.lerp.pos.trType, TR_STATIONARY);
    // Having come to rest short of 1000 shows that it left the wall and didn't stick there.
    EXPECT_LT(ground->r.currentOrigin[0], 1000.0f);
    EXPECT_EQ(ground->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(ground->r.currentAngles[0], 0.0f, 1e-3f);
    EXPECT_NEAR(ground->r.currentAngles[2], 0.0f, 1e-3f);
    // An impact grenade at rest never goes off by itself.
    EXPECT_EQ(ground->nextthink, 0);
    // Sticky to all: stops on the wall itself.
    weapon_.stickiness = WEAPSTICKINESS_ALL;
    gentity_s* all = Throw(980, 100, 100, 600, 0, 0);
    Fly(all, 3);
    ASSERT_EQ(all->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_NEAR(all->r.currentOrigin[0], 1008.0f, 2.0f);
    // The stored normal points from the wall back into the room, so for a wall on the +x side it
    // is -1 along x.
    EXPECT_EQ(all->missile.surfaceNormal[0], -1.0f);
    // Neither falls while its support stays.
    Step(all);
    EXPECT_EQ(all->s.lerp.pos.trType, TR_STATIONARY);
}

TEST_F(MissileTest, UnarmedLauncherGrenadeIsADudThatStaysOne)
{
    weapon_.weapType = WEAPTYPE_PROJECTILE;
    weapon_.bProjImpactExplode = 1;
    weapon_.projExplosion = WEAPPROJEXP_GRENADE;
    weapon_.iProjectileActivateDist = 2000;
    // The wall is 208 units from the start at 800, far less than the 2000 needed to arm, so this
    // throw arrives unarmed. With the distance cut to 50 at the end of the test, the same throw
    // arrives armed.
    weapon_.timedDetonation = 1;
    // Head-on at 1000 units per second into the wall at x = 1008: a crumple of a dud.
    gentity_s* dud = Throw(800, 0, 100, 1000, 0, 0);
    Fly(dud, 10);
    EXPECT_EQ(dud->s.eType, ET_GENERAL);
    EXPECT_EQ(LastEvent(dud), EV_DUD_EXPLODE);
    // The distance flown is overwritten with a marker value, so a dud can't arm itself by
    // travelling further.
    EXPECT_EQ(dud->missile.travelDist, MISSILE_DUD_DIST);
    // Glancing and slow, a dud bounces; once at rest it turns into a dud marker.
    gentity_s* rolling = Throw(0, 0, 10, 100, 0, -100);
    // Forty steps are 2 seconds, so the default fuse of 3 seconds has no part in the change to a
    // dud.
    for (int n = 0; n < 40 && rolling->s.eType == ET_MISSILE; ++n)
        Step(rolling);
    EXPECT_EQ(rolling->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(LastEvent(rolling), EV_CHANGE_TO_DUD);
    EXPECT_EQ(rolling->missile.travelDist, MISSILE_DUD_DIST);
    // Armed (past the distance), the head-on hit explodes.
    weapon_.iProjectileActivateDist = 50;
    gentity_s* armed = Throw(800, 0, 100, 1000, 0, 0);
    Fly(armed, 10);
    EXPECT_EQ(LastEvent(armed), EV_GRENADE_EXPLODE);
}

TEST_F(MissileTest, ProjectileGrenadeCrumplesOnAFastHeadOnHitAndBouncesOffAGlancingOne)
{
    weapon_.weapType = WEAPTYPE_PROJECTILE;
    weapon_.projExplosion = WEAPPROJEXP_GRENADE;
    weapon_.timedDetonation = 1;
    gentity_s* head = Throw(800, 0, 100, 1000, 0, 0);
    Fly(head, 10);
    EXPECT_EQ(head->s.eType, ET_GENERAL);
    EXPECT_EQ(LastEvent(head), EV_GRENADE_EXPLODE);
    // The whole speed is about 985, almost that of the head-on throw, but only 400 of it goes into
    // the wall. The angle matters, then, and not just the speed.
    gentity_s* glance = Throw(990, 0, 100, 400, 900, 0);
    Fly(glance, 4);
    EXPECT_EQ(glance->s.eType, ET_MISSILE);
    // A negative x speed shows that it has come back off the wall.
    EXPECT_LT(glance->s.lerp.pos.trDelta[0], 0.0f);
}

// Replaces the level with a floor whose top is at z 0, a sky box from z 400 up, and a pane of
// glass as a separate brush model that is solid only where a test gives it to an entity.
class MissileOwnMapTest : public MissileTest
{
  protected:
    void SetUp() override
    {
        MissileTest::SetUp();
        CMB_Description d = OneBox(-1024, -1024, -16, 1024, 1024, 0);
        const int sky = CMB_AddMaterial(&d, "sky", SURF_SKY, CONTENTS_SOLID);
        const float skyMins[3] = {-1024, -1024, 400};
        const float skyMaxs[3] = {1024, 1024, 1000};
        CMB_AddBox(&d, skyMins, skyMaxs, CONTENTS_SOLID, sky);
        // The surface type sits in the surface flags from bit 20 upwards, so 9 << 20 comes back as
        // surfType 9 when a rocket stops on the pane.
        const int glass = CMB_AddMaterial(&d, "glass", 9 << 20, CONTENTS_GLASS);
        CMB_Brush pane = {};
        // The pane is 4 thick, 128 wide and 128 high. Its lower z isn't set because the empty
        // initializer has already made it 0.
        pane.mins[0] = -2;
        pane.maxs[0] = 2;
        pane.mins[1] = -64;
        pane.maxs[1] = 64;
        pane.maxs[2] = 128;
        pane.contents = CONTENTS_GLASS;
        pane.material = glass;
        d.models.push_back({pane});
        Install(CMB_Build(d));
    }
};

TEST_F(MissileOwnMapTest, RocketBreaksThroughGlassInTheSameFrameAndDamagesIt)
{
    Rocket();
    // Damage of 30 against a health of 1000 leaves 970, so the pane is hit without being destroyed
    // and can serve for the second rocket.
    weapon_.damage = 30;
    gentity_s* pane = G_Spawn();
    pane->s.index.brushmodel = 1;
    const float at[3] = {200, 0, 0};
    G_SetOrigin(pane, at);
    // The model index has to be set before this call, which is given nothing but the entity.
    SV_SetBrushModel(pane);
    pane->takedamage = 1;
    pane->health = 1000;
    gentity_s* rocket = Fire(180, 0, 64, 1, 0, 0);
    Step(rocket);
    EXPECT_EQ(rocket->s.eType, ET_MISSILE);
    // From 180 the rocket ends at 230, the full 50 units of one step, although the pane at 198 to
    // 202 lay in its way. Stopping at the glass for the rest of the frame would leave it short.
    EXPECT_NEAR(rocket->r.currentOrigin[0], 230.0f, 0.01f);
    EXPECT_EQ(pane->health, 970);
    // Glass that takes no damage stops the rocket.
    pane->takedamage = 0;
    gentity_s* second = Fire(180, 10, 64, 1, 0, 0);
    Step(second);
    EXPECT_EQ(second->s.eType, ET_GENERAL);
    EXPECT_EQ(second->s.surfType, 9);
}

TEST_F(MissileOwnMapTest, MissileReachingTheSkyFliesOnWithoutThinking)
{
    Rocket();
    gentity_s* rocket = Fire(0, 0, 380, 0, 0, 1);
    // The think is made due in the very next step. That nextthink still holds this time
    // afterwards, with the rocket still a missile, shows that the think was skipped.
    rocket->nextthink = level.time + FRAME;
    Step(rocket);
    EXPECT_EQ(rocket->s.eType, ET_MISSILE);
    // The step from 380 to 430 passes the underside of the sky at 400 without a burst.
    EXPECT_NEAR(rocket->r.currentOrigin[2], 430.0f, 0.01f);
    EXPECT_EQ(rocket->nextthink, level.time);
}

TEST_F(MissileTest, SlowMissileNeitherTracesNorHitsOnlyThinks)
{
    Grenade();
    // The fuse of 100 is two steps: the first must do nothing at all and the second must set the
    // grenade off. It hangs just above the floor, so a contact would show up as an event.
    gentity_s* grenade = Throw(0, 0, 0.5f, 0, 0, 0, 100);
    grenade->s.lerp.pos.trType = TR_STATIONARY;
    grenade->s.groundEntityNum = ENTITYNUM_WORLD;
    Step(grenade);
    EXPECT_EQ(grenade->s.eType, ET_MISSILE);
    EXPECT_EQ(grenade->s.eventSequence, 0);
    Step(grenade);
    EXPECT_FALSE(grenade->r.inuse);
}

TEST_F(MissileTest, RestingGrenadeFallsOnceItsSupportIsGone)
{
    Grenade();
    gentity_s* grenade = Throw(0, 0, 60, 0, 0, 0);
    grenade->s.lerp.pos.trType = TR_STATIONARY;
    grenade->missile.surfaceNormal[2] = 1.0f;
    // On the world, no support test runs.
    grenade->s.groundEntityNum = ENTITYNUM_WORLD;
    Step(grenade);
    EXPECT_EQ(grenade->s.lerp.pos.trType, TR_STATIONARY);
    // On a mover that has moved away: it starts to fall from where it is.
    grenade->s.groundEntityNum = 100;
    Step(grenade);
    EXPECT_EQ(grenade->s.lerp.pos.trType, TR_GRAVITY);
    // The fall starts from the present moment. With the time of the throw kept, the grenade would
    // at once drop by all the time it had been at rest.
    EXPECT_EQ(grenade->s.lerp.pos.trTime, level.time);
    // The step before only switched the trajectory to gravity, so it takes one more for the height
    // to change.
    Step(grenade);
    EXPECT_LT(grenade->r.currentOrigin[2], 60.0f);
}

TEST_F(MissileTest, WallHitFoldsTheTumbleRateAndTheWorldEdgeRemovesAMissileQuietly)
{
    Grenade();
    weapon_.rotate = 1;
    float start[3] = {990, 0, 100};
    float velocity[3] = {400, 0, 0};
    gentity_s* grenade = G_FireGrenade(nullptr, start, velocity, WEAPON, 0, 1, 3000);
    const float rate = grenade->s.lerp.apos.trDelta[0];
    EXPECT_GE(fabsf(rate), 320.0f);
    EXPECT_LT(fabsf(rate), 800.0f);
    // At 400 units per second it moves 20 a step and reaches the wall at 1008 from 990 in the
    // first.
    Fly(grenade, 2);
    ASSERT_LT(grenade->s.lerp.pos.trDelta[0], 0.0f);
    const float folded = grenade->s.lerp.apos.trDelta[0];
    EXPECT_GE(folded, 0.0f);
    EXPECT_LT(folded, 360.0f);
    // AngleDelta compares angles modulo 360: a rate of 700 folded to 340 counts as no difference.
    // The tolerance leaves room for the change that the hit itself makes to the rate.
    EXPECT_NEAR(AngleDelta(folded, rate), 0.0f, 64.5f);
    // Beyond the 18-bit range about the map centre: freed without any event.
    gentity_s* lost = Throw(140000, 0, 100, 0, 0, 0);
    // An 18-bit range about the centre reaches 131072 each way, so an x of 140000 lies outside it.
    const int sequence = lost->s.eventSequence;
    Step(lost);
    EXPECT_FALSE(lost->r.inuse);
    EXPECT_EQ(lost->s.eventSequence, sequence);
    EXPECT_TRUE(TempEvents(EV_GRENADE_BOUNCE).empty());
}

TEST_F(MissileTest, AirborneSmokeGrenadeWaitsForTheGroundAndGivesUpAfterSixtySeconds)
{
    Grenade();
    weapon_.offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
    gentity_s* smoke = Throw(0, 0, 300, 0, 0, 0);
    smoke->s.groundEntityNum = ENTITYNUM_NONE;
    // Called directly, without waiting for the fuse. With no ground under it the grenade isn't
    // exploded but kept, with another think set.
    G_ExplodeMissile(smoke);
    EXPECT_TRUE(smoke->r.inuse);
    EXPECT_EQ(smoke->nextthink, 50);
    // One millisecond past the sixty seconds, still in the air, the same call removes it.
    level.time += 60001;
    G_ExplodeMissile(smoke);
    EXPECT_FALSE(smoke->r.inuse);
}

TEST_F(MissileTest, TheLauncherHearsOfTheThrowAndOfTheImpact)
{
    // The thread waits for the two notifies one after the other, so it must have got past the
    // first before the rocket hits.
    const int watch =
        LoadLevel("watch() { self waittill(\"grenade_fire\", grenade, name); record(grenade, name);"
                  " self waittill(\"projectile_impact\", name, at, radius); record(name, radius); }\n",
                  {"watch"})[0];
    gentity_s* launcher = Spawn("script_origin");
    RunOn(launcher, watch);
    Scr_TestLog().clear();
    Grenade();
    float start[3] = {0, 0, 50};
    float velocity[3] = {0, 0, 0};
    gentity_s* grenade = G_FireGrenade(launcher, start, velocity, WEAPON, 0, 0, 1000);
    // The notify alone doesn't fill the log: the woken thread runs here, records the throw and
    // goes on to its second wait.
    Scr_IncTime(SV);
    ASSERT_EQ(Scr_TestLog().size(), 1u);
    EXPECT_EQ(Scr_TestLog()[0], "ent " + std::to_string(grenade->s.number) + " test_missile");
    Rocket();
    weapon_.iExplosionInnerDamage = 100;
    weapon_.iExplosionRadius = 256;
    float from[3] = {0, 0, 100};
    float down[3] = {0, 0, -1};
    gentity_s* rocket = G_FireRocket(launcher, WEAPON, from, down, nullptr, nullptr, nullptr);
    Fly(rocket, 10);
    Scr_IncTime(SV);
    EXPECT_EQ(LastEvent(rocket), EV_ROCKET_EXPLODE);
    ASSERT_EQ(Scr_TestLog().size(), 2u);
    EXPECT_EQ(Scr_TestLog()[1], "test_missile 256");
}

TEST_F(MissileTest, LaunchSetsWholeVelocitiesFusesAndLifetimes)
{
    // These values fit a line that starts at 50 ms and loses 0.06 ms for each unit of speed above
    // 600: 1000 gives 50 - 24 = 26, and 1098 gives 20.12, cut to 20. Slower missiles stay at 50.
    EXPECT_EQ(CalcMissileNoDrawTime(600.0f), 50);
    EXPECT_EQ(CalcMissileNoDrawTime(1000.0f), 26);
    EXPECT_EQ(CalcMissileNoDrawTime(1098.0f), 20);
    EXPECT_EQ(CalcMissileNoDrawTime(0.0f), 50);
    Grenade();
    // Velocities are cut towards zero, so -0.9 becomes 0 and not -1, and 12.7 becomes 12. The fuse
    // of 90000 is held to a maximum of 60000.
    gentity_s* grenade = Throw(0, 0, 50, 0.9f, -0.9f, 12.7f, 90000);
    EXPECT_EQ(grenade->s.lerp.pos.trDelta[0], 0.0f);
    EXPECT_EQ(grenade->s.lerp.pos.trDelta[1], 0.0f);
    EXPECT_EQ(grenade->s.lerp.pos.trDelta[2], 12.0f);
    EXPECT_EQ(grenade->nextthink, level.time + 60000);
    EXPECT_EQ(grenade->s.lerp.eFlags, MISSILE_EF_BOUNCE);
    EXPECT_EQ(grenade->clipmask, MISSILE_CLIPMASK);
    EXPECT_EQ(grenade->handler, EH_GRENADE);
    // An arming distance and no time: no fuse of its own, the 30 s default.
    weapon_.iProjectileActivateDist = 100;
    EXPECT_EQ(Throw(0, 0, 50, 1, 0, 0, 0)->nextthink, level.time + 30000);
    // No owner: nothing to credit, and a free team.
    EXPECT_FALSE(grenade->r.ownerNum.isDefined());
    EXPECT_FALSE(grenade->parent.isDefined());
    EXPECT_EQ(grenade->s.lerp.u.missile.parentClientNum, ENTITYNUM_NONE);
    EXPECT_EQ(grenade->missile.team, TEAM_FREE);
    Rocket();
    weapon_.projLifetime = 0.0f;
    gentity_s* now = Fire(0, 0, 50, 1, 0, 0);
    EXPECT_EQ(now->nextthink, level.time);
    weapon_.projLifetime = 100.0f;
    // The direction is five units long, yet the speed below is 1000 and not 5000, so its length is
    // taken out. The lifetime of 100 seconds is cut to 60.
    gentity_s* rocket = Fire(0, 0, 50, 0, 0, 5);
    EXPECT_EQ(rocket->nextthink, level.time + 60000);
    // Straight up: pitch -90 and a whole velocity along z.
    EXPECT_EQ(rocket->s.lerp.pos.trDelta[2], 1000.0f);
    // Taken through AngleDelta because -90 and 270 are the same pitch.
    EXPECT_NEAR(AngleDelta(rocket->r.currentAngles[0], 0.0f), -90.0f, 1e-3f);
    EXPECT_TRUE(rocket->flags & MISSILE_FL_STABLE);
    // A zero direction launches a rocket that stays where it is.
    gentity_s* still = Fire(0, 0, 50, 0, 0, 0);
    // A zero vector has no length to divide by. The speed has to come out as a plain 0, since a
    // NaN would fail these comparisons.
    EXPECT_EQ(still->s.lerp.pos.trDelta[0], 0.0f);
    EXPECT_EQ(still->s.lerp.pos.trDelta[2], 0.0f);
    Step(still);
    EXPECT_EQ(still->s.eType, ET_MISSILE);
    EXPECT_EQ(still->r.currentOrigin[2], 50.0f);
}

TEST_F(MissileTest, ConsoleVariablesAreRegisteredAsTheTableSays)
{
    struct Row
    {
        const char* name;
        float value;
        float min;
        float max;
    };
    const Row floats[] = {
        {"missileHellfireMaxSlope", 0.5f, 0, FLT_MAX},
        {"missileHellfireUpAccel", 1000, 0.1f, FLT_MAX},
        {"missileJavClimbHeightDirect", 10000, 0, FLT_MAX},
        {"missileJavClimbHeightTop", 15000, 0, FLT_MAX},
        {"missileJavClimbAngleDirect", 85, 0, FLT_MAX},
        {"missileJavClimbAngleTop", 50, 0, FLT_MAX},
        {"missileJavClimbCeilingDirect", 0, 0, FLT_MAX},
        {"missileJavClimbCeilingTop", 3000, 0, FLT_MAX},
        {"missileJavTurnRateDirect", 60, 0, FLT_MAX},
        {"missileJavTurnRateTop", 100, 0, FLT_MAX},
        {"missileJavAccelClimb", 300, 0, FLT_MAX},
        {"missileJavAccelDescend", 3000, 0, FLT_MAX},
        {"missileJavSpeedLimitClimb", 1000, 0, FLT_MAX},
        {"missileJavSpeedLimitDescend", 6000, 0, FLT_MAX},
        {"missileJavTurnDecel", 0.05f, 0, 1},
        {"missileJavClimbToOwner", 700, 0, FLT_MAX},
        {"missileWaterMaxDepth", 60, 0, FLT_MAX},
        {"missileMolotovBlobTime", 2, 0.1f, 10},
    };
    for (const Row& row : floats)
    {
        const dvar_s* dvar = Dvar_FindVar(row.name);
        // Asserted and not just expected, because the lines below read through the pointer.
        ASSERT_NE(dvar, nullptr) << row.name;
        EXPECT_EQ(dvar->flags, 0x80) << row.name;
        EXPECT_EQ(dvar->current.value, row.value) << row.name;
        EXPECT_EQ(dvar->domain.value.min, row.min) << row.name;
        EXPECT_EQ(dvar->domain.value.max, row.max) << row.name;
    }
    const dvar_s* blobs = Dvar_FindVar("missileMolotovBlobNum");
    ASSERT_NE(blobs, nullptr);
    EXPECT_EQ(blobs->flags, 0x80);
    EXPECT_EQ(blobs->current.integer, 5);
    EXPECT_EQ(blobs->domain.integer.min, 1);
    EXPECT_EQ(blobs->domain.integer.max, 10);
    for (const char* name : {"missileDebugDraw", "missileDebugText", "missileDebugAttractors"})
    {
        const dvar_s* dvar = Dvar_FindVar(name);
        ASSERT_NE(dvar, nullptr) << name;
        EXPECT_EQ(dvar->flags, 0) << name;
        EXPECT_FALSE(dvar->current.enabled) << name;
    }
    // The code reads the current value each time: a change shows on the next read.
    Dvar_SetFloatByName("missileJavTurnDecel", 0.5f);
    // The global pointer and the lookup by name lead to the same dvar, so a change made by name is
    // seen here.
    EXPECT_EQ(missileJavTurnDecel->current.value, 0.5f);
}
} // namespace
