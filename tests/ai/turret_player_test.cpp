// A player on a turret: the mount test, mounting and its stance, the view lock, the trigger, and leaving.
#include "tests/ai/turret_fixture.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "bgame/bg_public.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class TurretPlayerTest : public TurretTest
{
  protected:
    void SetUp() override
    {
        TurretTest::SetUp();
        turret_ = MakeTurret(0, 0, 0);
        player_ = &g_entities[0];
        client_ = {};
        player_->client = &client_;
        player_->r.inuse = 1;
        player_->health = 100;
        player_->s.eType = ET_PLAYER;
        player_->r.mins[0] = player_->r.mins[1] = -15.0f;
        player_->r.maxs[0] = player_->r.maxs[1] = 15.0f;
        player_->r.maxs[2] = 70.0f;
        client_.ps.groundEntityNum = ENTITYNUM_WORLD;
        client_.ps.viewHeightCurrent = 60.0f;
        client_.ps.viewlocked_entNum = ENTITYNUM_NONE;
        Stand(-40, 0);
    }

    void TearDown() override
    {
        turret_->r.ownerNum.setEnt(nullptr);
        player_->client = nullptr;
        TurretTest::TearDown();
    }

    void Stand(float x, float y)
    {
        const float origin[3] = {x, y, 0};
        G_SetOrigin(player_, origin);
        for (int i = 0; i < 3; ++i)
            client_.ps.origin[i] = origin[i];
        SV_LinkEntity(player_);
    }

    // The last event the player was given.
    int LastEvent() const { return client_.ps.events[(client_.ps.eventSequence - 1) & (MAX_PS_EVENTS - 1)]; }

    gentity_s* turret_ = nullptr;
    gentity_s* player_ = nullptr;
    gclient_s client_{};
};

// The player must stand behind the gun, within the yaw arc mirrored through it, on the ground, with no
// grenade cooking; the gun must be usable and free.
TEST_F(TurretPlayerTest, ThePlayerMountsOnlyFromBehindOnTheGround)
{
    struct Case
    {
        const char* what;
        float degreesOff; // from straight behind
        void (*set)(gclient_s* c, gentity_s* t);
        bool usable;
    };
    const Case cases[] = {
        {"straight behind", 0, [](gclient_s*, gentity_s*) {}, true},
        {"44.9 degrees round", 44.9f, [](gclient_s*, gentity_s*) {}, true},
        {"44.9 degrees the other way", -44.9f, [](gclient_s*, gentity_s*) {}, true},
        {"45.1 degrees round", 45.1f, [](gclient_s*, gentity_s*) {}, false},
        {"in front", 180.0f, [](gclient_s*, gentity_s*) {}, false},
        {"airborne", 0, [](gclient_s* c, gentity_s*) { c->ps.groundEntityNum = ENTITYNUM_NONE; }, false},
        {"cooking a grenade", 0, [](gclient_s* c, gentity_s*) { c->ps.grenadeTimeLeft = 1500; }, false},
        {"held by another", 0, [](gclient_s*, gentity_s* t) { t->active = 1; }, false},
        {"not usable", 0, [](gclient_s*, gentity_s* t) { t->pTurretInfo->flags &= ~TURRET_FLAG_USABLE; },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        client_.ps.groundEntityNum = ENTITYNUM_WORLD;
        client_.ps.grenadeTimeLeft = 0;
        turret_->active = 0;
        turret_->pTurretInfo->flags |= TURRET_FLAG_USABLE;
        const float a = (180.0f + c.degreesOff) * 0.017453292f;
        Stand(60.0f * cosf(a), 60.0f * sinf(a));
        c.set(&client_, turret_);
        EXPECT_EQ(G_IsTurretUsable(turret_, player_), c.usable);
    }
    // An entity without a turret record is no turret.
    gentity_s* crate = Spawn("script_model");
    EXPECT_FALSE(G_IsTurretUsable(crate, player_));
}

// Mounting takes the gun, remembers the stance and where to put the player back, sets the turret bits by
// the gun's stance, turns the gun to the view within its arcs and clamps the view to them; leaving puts
// everything back and forces the remembered stance.
TEST_F(TurretPlayerTest, MountingAndLeavingTheGun)
{
    struct Case
    {
        int pmFlags;
        int gunStance;
        int prevStance;
        int eFlags;
        int forceEvent;
    };
    for (const Case c : {Case{0x1, WEAPSTANCE_STAND, 2, EF_TURRET_ACTIVE, EV_STANCE_FORCE_PRONE},
                         Case{0x2, WEAPSTANCE_PRONE, 1, EF_TURRET_PRONE, EV_STANCE_FORCE_CROUCH},
                         Case{0, WEAPSTANCE_DUCK, 0, EF_TURRET_DUCK, EV_STANCE_FORCE_STAND}})
    {
        SCOPED_TRACE(c.pmFlags);
        client_.ps.pm_flags = c.pmFlags;
        client_.ps.eFlags = 0;
        client_.ps.viewangles[0] = -50.0f; // above the top arc
        client_.ps.viewangles[1] = 20.0f;
        TurretInfo* info = turret_->pTurretInfo;
        info->stance = c.gunStance;
        info->arcmax[1] = 10.0f; // narrowed since spawning: mounting restores the spawned arc
        turret_use(turret_, player_, player_);
        EXPECT_EQ(turret_->active, 1);
        EXPECT_EQ(player_->active, 1);
        EXPECT_EQ(turret_->r.ownerNum.ent(), player_);
        EXPECT_EQ(client_.ps.viewlocked, PLAYERVIEWLOCK_FULL);
        EXPECT_EQ(client_.ps.viewlocked_entNum, turret_->s.number);
        EXPECT_EQ(info->prevStance, c.prevStance);
        EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, c.eFlags);
        EXPECT_FLOAT_EQ(info->arcmax[1], 45.0f);
        EXPECT_FLOAT_EQ(turret_->s.lerp.u.turret.gunAngles[0], -30.0f);
        EXPECT_FLOAT_EQ(turret_->s.lerp.u.turret.gunAngles[1], 20.0f);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampRange[0], 30.0f);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampBase[0], 0.0f);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampRange[1], 45.0f);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampBase[1], 0.0f);
        EXPECT_FLOAT_EQ(info->userOrigin[0], -41.0f); // one unit behind where the player stood

        // Mounting a held gun is ignored.
        gentity_s* other = Spawn("player2");
        turret_use(turret_, other, other);
        EXPECT_EQ(turret_->r.ownerNum.ent(), player_);

        // The first aim step toggles the teleport bit once.
        const int eFlags = turret_->s.lerp.eFlags;
        turret_clientaim(turret_, player_);
        EXPECT_EQ(turret_->s.lerp.eFlags ^ eFlags, 0x2);
        turret_clientaim(turret_, player_);
        EXPECT_EQ(turret_->s.lerp.eFlags ^ eFlags, 0x2);

        G_ClientStopUsingTurret(turret_);
        EXPECT_EQ(LastEvent(), c.forceEvent);
        EXPECT_EQ(info->prevStance, -1);
        EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, 0);
        EXPECT_EQ(client_.ps.viewlocked, PLAYERVIEWLOCK_NONE);
        EXPECT_EQ(client_.ps.viewlocked_entNum, ENTITYNUM_NONE);
        EXPECT_EQ(player_->active, 0);
        EXPECT_EQ(turret_->active, 0);
        EXPECT_EQ(turret_->r.ownerNum.ent(), nullptr);
        EXPECT_NEAR(player_->r.currentOrigin[0], -41.0f, 0.01f);
        EXPECT_TRUE(turret_->r.inuse); // a map turret stays
        G_FreeEntity(other);
        Stand(-40, 0);
    }
}

// The firing shake lock lasts while at least iFireTime - 200 ms of the cooldown is left.
TEST_F(TurretPlayerTest, TheJitterLockLastsTheFirstPartOfTheCooldown)
{
    struct Case
    {
        int iFireTime;
        int fireTime;
        ViewLockTypes lock;
    };
    for (const Case c : {Case{100, 100, PLAYERVIEWLOCK_WEAPONJITTER},
                         Case{100, 50, PLAYERVIEWLOCK_WEAPONJITTER}, Case{100, 0, PLAYERVIEWLOCK_FULL},
                         Case{1000, 800, PLAYERVIEWLOCK_WEAPONJITTER}, Case{1000, 750, PLAYERVIEWLOCK_FULL}})
    {
        SCOPED_TRACE(testing::Message() << c.iFireTime << " " << c.fireTime);
        mg42_.iFireTime = c.iFireTime;
        turret_->pTurretInfo->fireTime = c.fireTime;
        client_.ps.viewlocked = PLAYERVIEWLOCK_WEAPONJITTER;
        turret_clientaim(turret_, player_);
        EXPECT_EQ(client_.ps.viewlocked, c.lock);
    }
}

// Full-automatic guns fire every iFireTime while the trigger is held; single-shot ones once per press; an
// overheated gun not at all. Each shot shakes the view and heats an overheating gun.
TEST_F(TurretPlayerTest, TheTriggerFiresByTheFireType)
{
    struct Case
    {
        weapFireType_t fireType;
        bool overheated;
        int shots; // in ten frames held, released for one, then five more held
    };
    for (const Case c : {Case{WEAPON_FIRETYPE_FULLAUTO, false, 8}, Case{WEAPON_FIRETYPE_SINGLESHOT, false, 2},
                         Case{WEAPON_FIRETYPE_FULLAUTO, true, 0}})
    {
        SCOPED_TRACE(static_cast<int>(c.fireType));
        mg42_.fireType = c.fireType;
        mg42_.iFireTime = 100;
        mg42_.overheatWeapon = 1;
        mg42_.overheatRate = 20.0f;
        turret_use(turret_, player_, player_);
        TurretInfo* info = turret_->pTurretInfo;
        info->heatVal = c.overheated ? 100.0f : 0.0f;
        int shots = 0;
        for (int frame = 0; frame < 16; ++frame)
        {
            client_.buttons = frame == 10 ? 0 : 1;
            const int events = turret_->s.eventSequence;
            NextFrame();
            turret_think_client(turret_);
            if (turret_->s.eventSequence != events)
            {
                ++shots;
                EXPECT_EQ(turret_->s.lerp.eFlags & 0x40, 0x40);
                EXPECT_EQ(client_.ps.viewlocked, PLAYERVIEWLOCK_WEAPONJITTER);
            }
        }
        EXPECT_EQ(shots, c.shots);
        if (!c.overheated)
        {
            EXPECT_FLOAT_EQ(info->heatVal, static_cast<float>(c.shots));
        }
        G_ClientStopUsingTurret(turret_);
        info->triggerDown = 0;
        info->fireTime = 0;
    }
}

// A dead player on a map turret is taken off it; on a deployed gun the gun stays and the player's weapon
// is set back to deployed.
TEST_F(TurretPlayerTest, ADeadPlayerLeavesAMapGunButNotADeployedOne)
{
    turret_use(turret_, player_, player_);
    player_->health = 0;
    turret_think_client(turret_);
    EXPECT_EQ(turret_->r.ownerNum.ent(), nullptr);
    EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, 0);

    player_->health = 100;
    float at[3] = {0, 200, 0};
    gentity_s* deployed = SpawnTurretInternal(scr_const.deployed_turret, at, "mg42");
    turret_use(deployed, player_, player_);
    player_->health = 0;
    turret_think_client(deployed);
    EXPECT_EQ(deployed->r.ownerNum.ent(), player_);
    EXPECT_EQ(client_.ps.weaponstate, WEAPON_DEPLOYED);
    EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, 0);
    // Leaving it frees it.
    G_ClientStopUsingTurret(deployed);
    EXPECT_FALSE(deployed->r.inuse);
}
// A deployed gun narrows the player's yaw view clamp where the body would meet a wall or leave the floor.
TEST_F(TurretPlayerTest, ADeployedGunKeepsThePlayersBodyOutOfWallsAndOnTheFloor)
{
    player_->clipmask = CONTENTS_SOLID;
    // A wall half way along the body's swing to the right arc limit (the player's left, +y).
    Box("script_model", nullptr, -55, 52.625f, 40, 10, CONTENTS_SOLID);
    float at[3] = {0, 0, 0};
    gentity_s* deployed = SpawnTurretInternal(scr_const.deployed_turret, at, "mg42");
    turret_use(deployed, player_, player_);
    EXPECT_NEAR(client_.ps.viewAngleClampRange[1], 33.75f, 0.5f); // limits -22.5 and 45
    EXPECT_NEAR(client_.ps.viewAngleClampBase[1], 11.25f, 0.5f);
    // The turret's own arcs stay.
    EXPECT_FLOAT_EQ(deployed->pTurretInfo->arcmin[1], -45.0f);
    G_ClientStopUsingTurret(deployed);

    // With no floor anywhere near the swing both limits close to 0.
    Stand(-40, 0);
    client_.ps.origin[2] = 500.0f;
    player_->r.currentOrigin[2] = 500.0f;
    float high[3] = {0, 0, 500};
    deployed = SpawnTurretInternal(scr_const.deployed_turret, high, "mg42");
    turret_use(deployed, player_, player_);
    EXPECT_FLOAT_EQ(client_.ps.viewAngleClampRange[1], 0.0f);
    EXPECT_FLOAT_EQ(client_.ps.viewAngleClampBase[1], 0.0f);
    G_ClientStopUsingTurret(deployed);
}
} // namespace
