// The server's weapon use: a shot's aim, spread and route by weapon type, the buddy's shot, melee swings
// against walls, entities and allies, weapon and turret heat, the flamethrower's source and bad places,
// and setting a weapon down on a ledge and taking it up again.
#include "g_script_fixture.h"

#include "ai/sentient_local.h"
#include "effects/effects.h"
#include "effects/flame_local.h"
#include "game/g_antilag.h"
#include "game/g_bullet.h"
#include "game/g_client_services.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_weapon.h"

#include "ai/ai_badplace.h"
#include "ai/ai_level.h"
#include "ai/ai_turret.h"
#include "bgame/bg_bullet_random.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "platform/wii_aim.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "tests/collision/cm_fixture.h"
#include "tests/effects/flame_fresh.h"
#include "tests/support/test_support.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These numbers index defs_, names_ and the game's bg_weaponDefs alike, so the three must stay in
// step. Slot 0 is the "none" weapon. W_WEAPON_COUNT is one past the last, which makes 8 the
// highest index used here; DeployTest puts its mounted guns in 9 to 11.
constexpr int W_RIFLE = 1;
constexpr int W_GRENADE = 2;
constexpr int W_MINE = 3;
constexpr int W_LAUNCHER = 4;
constexpr int W_ROCKET = 5;
constexpr int W_FLAME = 6;
constexpr int W_BINOCULARS = 7;
constexpr int W_MG = 8;
constexpr int W_WEAPON_COUNT = 9;

// Base fixture for the weapon tests: a small collision world, a weapon table owned by the fixture
// and one player at the origin. It swaps its own definitions into process-wide tables, so whatever
// SetUp replaces, TearDown has to put back.
class WeaponTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The bad places a test before left name strings of its own script instance.
        Path_InitBadPlaces();
        // Dvars and commands are shut down and started again so that the registrations below begin
        // from an empty table, whatever ran before. The dvars must be registered before the tail
        // of this method sets two of them.
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        SV_RegisterDvars();
        G_RegisterDvars();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        // The floor is a slab whose top lies at z = 0. The wall added next has its near face at x
        // = 80, so a level shot or swing along +x from the origin ends there, as many tests below
        // expect.
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        const float wallMins[3] = {80, -200, 0};
        const float wallMaxs[3] = {100, 200, 300};
        CMB_AddBox(&d, wallMins, wallMaxs);
        // The ledge behind the player, 30 units high with its edge at x = -270. The deploy tests
        // set the gun on it; being at negative x, it is out of the way of shots along +x.
        const float ledgeMins[3] = {-300, -50, 0};
        const float ledgeMaxs[3] = {-270, 50, 30};
        CMB_AddBox(&d, ledgeMins, ledgeMaxs);
        // A small pane the swing passes ("noimpact") across the centre line of a player at y = 350, and a
        // block under the swing's upper right corner there.
        const int noimpact = CMB_AddMaterial(&d, "glass_noimpact", 0x10, CONTENTS_SOLID);
        const float paneMins[3] = {40, 345, 55};
        const float paneMaxs[3] = {41, 355, 65};
        CMB_AddBox(&d, paneMins, paneMaxs, CONTENTS_SOLID, noimpact);
        const float blockMins[3] = {70, 300, 70};
        const float blockMaxs[3] = {75, 320, 90};
        CMB_AddBox(&d, blockMins, blockMaxs);
        // A backstop far along +y for the shots aimed that way.
        const float backMins[3] = {-1000, 2000, -16};
        const float backMaxs[3] = {1000, 2010, 1000};
        CMB_AddBox(&d, backMins, backMaxs);
        // CM_Shutdown in TearDown runs while map_ still owns the built map, because members are
        // destroyed only after TearDown returns. Keep the map in a member, not in a local of this
        // method.
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();

        savedLast_ = bg_lastParsedWeaponIndex;
        // The game's table entries are saved and pointed at the fixture's own definitions. Each
        // definition is zeroed first, so a weapon that gets no weapType below, such as the rifle
        // or the mg, has type zero, the one the tests see fired as bullets. Hip spread runs from 2
        // to 10, sight spread starts at 1.
        for (int i = 0; i < W_WEAPON_COUNT; ++i)
        {
            saved_[i] = bg_weaponDefs[i];
            defs_[i] = {};
            defs_[i].szInternalName = names_[i];
            defs_[i].fHipSpreadStandMin = 2.0f;
            defs_[i].hipSpreadStandMax = 10.0f;
            defs_[i].fAdsSpread = 1.0f;
            bg_weaponDefs[i] = &defs_[i];
        }
        // This is the highest valid index rather than a count: 9 entries give 8. DeployTest raises
        // it again for its three extra guns.
        bg_lastParsedWeaponIndex = W_WEAPON_COUNT - 1;
        defs_[W_GRENADE].weapType = WEAPTYPE_GRENADE;
        defs_[W_MINE].weapType = WEAPTYPE_MINE;
        defs_[W_LAUNCHER].weapType = WEAPTYPE_PROJECTILE;
        defs_[W_LAUNCHER].weapClass = WEAPCLASS_GRENADE;
        defs_[W_ROCKET].weapType = WEAPTYPE_PROJECTILE;
        defs_[W_ROCKET].weapClass = WEAPCLASS_ROCKETLAUNCHER;
        defs_[W_FLAME].weapType = WEAPTYPE_GAS;
        defs_[W_FLAME].flameTableThirdPersonPtr = &flameTable_;
        defs_[W_FLAME].damage = 7;
        flameTable_.flameVar_streamChunkMaxSize = 30.0f;
        flameTable_.flameVar_streamChunkStartSize = 10.0f;
        flameTable_.flameVar_streamChunkDistScalar = 1.0f;
        flameTable_.flameVar_streamChunkSpeed = 1000.0f;
        flameTable_.flameVar_streamChunkDuration = 1.0f;
        flameTable_.flameVar_streamChunkSpawnFireMaxLifeFrac = 1.0f;
        defs_[W_BINOCULARS].weapType = WEAPTYPE_BINOCULARS;
        // The shots are read from the server's own impact events, with the cone the weapon code chose.
        Dvar_SetBool(sv_clientSideBullets, false);
        Dvar_SetFloat(wii_accuracyHelper_rifle, 1.0f);
        Flame_Init();
    }

    // Cleanup goes from users to what they use: the flame streams first, then the weapon pointers
    // into defs_, then the collision map, then dvars and commands, and the base fixture last.
    void TearDown() override
    {
        // The flamethrower's streams point at this fixture's flame table: a later test's server frame
        // would age them after the table went.
        FlameTest_ReleaseStreams();
        for (int i = 0; i < W_WEAPON_COUNT; ++i)
            bg_weaponDefs[i] = saved_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        // The buddy test points this global at a cg_s that it owns and that is gone by now;
        // clearing it keeps a later test from following a dangling pointer.
        cgArray = nullptr;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // A standing player at the origin on the floor, eye 60 up, holding the weapon, aiming along +x.
    gentity_s* Player(int weapon = W_RIFLE)
    {
        // This is always entity 0 with the base fixture's client_, which is why tests ask for
        // client 0 and flame source 0. A test can change client_ before or after this call, except
        // for the fields set here.
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        playerState_s* ps = &client_.ps;
        ps->viewHeightCurrent = 60.0f;
        ps->groundEntityNum = ENTITYNUM_WORLD;
        ps->stats[0] = 100;
        ps->clientNum = 0;
        // The weapon is written in both the player state and the entity state, since the code
        // under test reads both. A test that changes only one of them shows which one a path goes
        // by.
        ps->weapon = static_cast<unsigned int>(weapon);
        ent->s.weapon = static_cast<uint8_t>(weapon);
        ent->s.eType = ET_PLAYER;
        ent->takedamage = 1;
        ent->r.contents = CONTENTS_BODY;
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        ent->r.maxs[2] = 70.0f;
        // Linking comes last because it works out the entity's place in the world from the bounds
        // and contents set above; bounds changed later would not be seen by traces until the
        // entity is linked again.
        SV_LinkEntity(ent);
        return ent;
    }

    // A solid box entity that takes damage.
    static gentity_s* Target(const float* mins, const float* maxs)
    {
        gentity_s* ent = G_Spawn();
        ent->r.contents = CONTENTS_BODY;
        for (int k = 0; k < 3; ++k)
        {
            ent->r.mins[k] = mins[k];
            ent->r.maxs[k] = maxs[k];
        }
        // With the origin at zero, the mins and maxs passed in are world coordinates: mins x = 40
        // puts the near face at x = 40.
        const float origin[3] = {};
        G_SetOrigin(ent, origin);
        ent->takedamage = 1;
        // The largest hit in these tests is 154, so 1000 is enough for the target to survive any
        // single swing and for the damage to be read from what is left.
        ent->health = 1000;
        SV_LinkEntity(ent);
        return ent;
    }

    // The connected player's position kept for lag compensation at the time.
    void KeepPosition(gentity_s* ent, int time, float x, float y)
    {
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        // The recorder takes no time argument, so the clock is turned to the wanted moment and
        // back around the call. The entity's current origin is not put back: callers record the
        // past first and finish with the present position.
        const int now = level.time;
        level.time = time;
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        G_AntiLag_RecordClientPos(ent);
        level.time = now;
    }

    // Expects the one impact of a shot to be where the pellet of the seed and the spread, fired from the
    // muzzle with an aim of the angles, meets the plane at the coordinate on the axis. The event stands
    // at the whole units of the hit, hence the unit's slack.
    static void ExpectShot(const std::vector<gentity_s*>& impacts, const float* angles, const float* muzzle,
                           int seed, float spread, int axis, float plane)
    {
        // A fatal assertion in a helper leaves only the helper, not the test that called it.
        // Callers that go on to index the impacts must check for an empty list themselves.
        ASSERT_EQ(impacts.size(), 1u);
        const gentity_s* impact = impacts[0];
        float x;
        float y;
        Bullet_RandomDir(seed, &x, &y);
        ASSERT_GT(x * x + y * y, 0.25f); // near the cone's centre the spreads would look alike
        weaponParms wp{};
        // The expected path is rebuilt with the game's own random and end point functions from the
        // same seed. What is tested is therefore the choice of angles, muzzle and spread, not the
        // arithmetic of the cone.
        AngleVectors(angles, wp.forward, wp.right, wp.up);
        for (int k = 0; k < 3; ++k)
            wp.muzzleTrace[k] = muzzle[k];
        float end[3];
        float dir[3];
        Bullet_Endpos(seed, spread, end, dir, &wp, 8192.0f);
        // How far to follow dir until it meets the plane. From y = 0 to the backstop at y = 2000
        // with dir y = 0.998 that is about 2004; from z = 1000 down to the floor with dir z =
        // -0.998 it is about 1002. The shot must not run parallel to the plane, or this divides by
        // zero.
        const float along = (plane - muzzle[axis]) / dir[axis];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(impact->s.lerp.u.bulletHit.start[k], muzzle[k]) << k;
            EXPECT_NEAR(impact->s.lerp.pos.trBase[k], muzzle[k] + along * dir[k], 1.1f) << k;
        }
    }

    // One bit per weapon, 32 to a word: weapon 8 is bit 8 of word 0, mask 0x100, and weapon 33
    // would be bit 1 of word 1. It only adds the weapon; other bits stay as they are.
    static void Hold(playerState_s* ps, int weapon) { ps->weapons[weapon >> 5] |= 1u << (weapon & 31); }

    // The temporary event entities of the event, in spawn order.
    static std::vector<gentity_s*> Events(int event)
    {
        // Temporary event entities carry their event in the entity type, so a scan by type finds
        // them. They pile up during a test, as no server frame runs to clear them; a test that
        // fires in a loop frees the earlier ones first or counts them all.
        std::vector<gentity_s*> found;
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + event)
                found.push_back(&g_entities[i]);
        return found;
    }

    // Starts capturing the script calls; the names are held so that a notify's name stays readable after
    // the notifier let its reference go.
    void Capture(const std::vector<std::string>& names)
    {
        // Each name gets a reference of its own here, given back in CapturedNotifies, so the two
        // calls belong in pairs. The references are taken before the capture starts and so before
        // any call is recorded.
        for (const std::string& name : names)
            held_.push_back(SL_GetString(name.c_str(), 0, SV));
        Scr_CaptureReset();
    }

    // The notify names sent while capture was on, in order; capture ends.
    std::vector<std::string> CapturedNotifies()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Scr_CaptureCallCount(); ++i)
        {
            const ScrCaptureCall* call = Scr_CaptureCall(i);
            if (call->kind == SCR_CAPTURE_NOTIFY)
                names.push_back(SL_ConvertToString(static_cast<unsigned int>(call->nameOrHandle), SV));
        }
        // The names were copied into std::string above, so from here on the held references can
        // go. Releasing them before the loop could leave a recorded handle without its text.
        Scr_CaptureStop();
        for (unsigned int id : held_)
            SL_RemoveRefToString(SV, id);
        held_.clear();
        return names;
    }

    std::unique_ptr<CMB_Map> map_;
    WeaponDef defs_[W_WEAPON_COUNT]{};
    WeaponDef* saved_[W_WEAPON_COUNT]{};
    // In the order of the W_ constants. The names turn up in the error messages the tests expect,
    // "frag" and "binoculars" for instance, so renaming one means changing those texts too.
    const char* names_[W_WEAPON_COUNT] = {"none",   "rifle",  "frag",       "mine", "launcher",
                                          "rocket", "flamer", "binoculars", "mg"};
    unsigned int savedLast_ = 0;
    flameTable flameTable_{};
    std::vector<unsigned int> held_;
};

// ---- the shot ------------------------------------------------------------------------------------------

TEST_F(WeaponTest, ABulletShotAimsFromTheGunAndSpreadsByAimScaleAndSight)
{
    gentity_s* ent = Player();
    // The gun looks along +y while the view looks along +x. A shot that followed the view would
    // strike the near wall at x = 80 and not the backstop at y = 2000.
    client_.fGunPitch = 0.0f;
    client_.fGunYaw = 90.0f;
    client_.ps.viewangles[1] = 0.0f; // the gun angles win over the view
    client_.fGunXOfs = 1.0f;
    client_.fGunZOfs = -2.0f;
    struct Case
    {
        float posFrac;
        float scale;
        float spread;
    };
    // The expected spread runs from the minimum to 10 by the aim scale, and the minimum is 1 only
    // when the sight is fully up. At scale 0.5 the hip gives 2 + 8 * 0.5 = 6 and the sight 1 + 9 *
    // 0.5 = 5.5. The 0.999 case shows that nearly up still counts as hip; at scale 1 both end at
    // 10.
    for (const Case c : {Case{0.0f, 0.0f, 2.0f}, Case{0.0f, 1.0f, 10.0f}, Case{0.999f, 0.5f, 6.0f},
                         Case{1.0f, 0.0f, 1.0f}, Case{1.0f, 0.5f, 5.5f}, Case{1.0f, 1.0f, 10.0f}})
    {
        SCOPED_TRACE(c.posFrac);
        SCOPED_TRACE(c.scale);
        client_.ps.fWeaponPosFrac = c.posFrac;
        client_.currentAimSpreadScale = c.scale;
        // ExpectShot demands exactly one impact, so the one of the previous case has to go first.
        for (gentity_s* old : Events(EV_BULLET_HIT))
            G_FreeEntity(old);
        // The shot's time seeds its pellet; it strikes the backstop along +y.
        FireWeapon(ent, 777);
        const float gunAngles[3] = {0.0f, 90.0f, 0.0f};
        // The eye is 60 up; the gun offsets of 1 and -2 move the muzzle to x = 1 and z = 58.
        const float muzzle[3] = {1.0f, 0.0f, 58.0f};
        const std::vector<gentity_s*> impacts = Events(EV_BULLET_HIT);
        ExpectShot(impacts, gunAngles, muzzle, 777, c.spread, 1, 2000.0f);
        if (!impacts.empty())
        {
            EXPECT_EQ(impacts[0]->s.weapon, W_RIFLE);
        }
    }
    EXPECT_TRUE(BG_HasWeaponBeenUsed(0, W_RIFLE));
}

TEST_F(WeaponTest, EachWeaponTypeTakesItsRoute)
{
    // The missiles in the world of a weapon.
    auto missiles = [](int weapon)
    {
        int count = 0;
        for (int i = 0; i < level.num_entities; ++i)
        {
            const gentity_s& e = g_entities[i];
            // Each condition yields 0 or 1, so adding it counts the match. Missiles stay in the
            // world for the whole test, which is why the rocket count below goes from 1 to 2.
            count += e.r.inuse && e.s.eType == ET_MISSILE && e.s.weapon == weapon;
        }
        return count;
    };
    gentity_s* ent = Player(W_GRENADE);
    FireWeapon(ent, level.time);
    EXPECT_EQ(missiles(W_GRENADE), 1);
    EXPECT_FALSE(BG_HasWeaponBeenUsed(0, W_GRENADE)); // a throw is marked elsewhere

    // Only the entity state's weapon changes from here on, while the player state keeps the
    // grenade. That each new weapon still takes its own route shows that FireWeapon goes by the
    // entity state.
    ent->s.weapon = W_MINE;
    FireWeapon(ent, level.time);
    EXPECT_EQ(missiles(W_MINE), 1);
    EXPECT_TRUE(BG_HasWeaponBeenUsed(0, W_MINE));

    ent->s.weapon = W_LAUNCHER;
    FireWeapon(ent, level.time);
    EXPECT_EQ(missiles(W_LAUNCHER), 1);

    ent->s.weapon = W_ROCKET;
    client_.ps.weapLockedEntnum = 5;
    FireWeapon(ent, level.time); // no lock flag: no target
    EXPECT_EQ(missiles(W_ROCKET), 1);
    // The second rocket leaves with the lock flag set and entity 5 as the locked one. The count
    // shows only that a rocket flies with or without a lock, not what it steers for.
    client_.ps.weapLockFlags = 0x2;
    FireWeapon(ent, level.time);
    EXPECT_EQ(missiles(W_ROCKET), 2);

    ent->s.weapon = W_FLAME;
    FireWeapon(ent, level.time);
    EXPECT_NE(SV_Flame_Source_Get(ent->s.number), nullptr);
    EXPECT_TRUE(Events(EV_BULLET_HIT).empty()); // no shot at the wall ahead

    ent->s.weapon = W_BINOCULARS;
    // Binoculars have no route for a shot, so firing them has to end in a dropping error that
    // names the type and the weapon. It comes last, as the error leaves FireWeapon midway.
    EXPECT_COM_ERROR(ERR_DROP, "\x15Unknown weapon type 3 for binoculars\n", FireWeapon(ent, level.time));
}

TEST_F(WeaponTest, APlayerManningAnActiveGunNeitherNotifiesNorShoots)
{
    gentity_s* ent = Player();
    client_.ps.eFlags = EF_VEHICLE_ACTIVE;
    client_.ps.vehiclePos = 1;
    // The vehicle flag and seat above stay set for the whole test; only this field changes between
    // the two halves, so it alone decides whether the shot is held back.
    ent->active = 1;
    Capture({"weapon_fired"});
    FireWeapon(ent, level.time);
    FireWeapon_Buddy(ent, level.time);
    EXPECT_TRUE(CapturedNotifies().empty());
    EXPECT_TRUE(Events(EV_BULLET_HIT).empty());

    ent->active = 0;
    // CapturedNotifies ended the first capture and released the held name, so the second half
    // needs a new one. The notify and the impact now appear together, while before neither did.
    Capture({"weapon_fired"});
    FireWeapon(ent, level.time);
    EXPECT_EQ(CapturedNotifies(), std::vector<std::string>{"weapon_fired"});
    const std::vector<gentity_s*> impacts = Events(EV_BULLET_HIT);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_NEAR(impacts[0]->s.lerp.pos.trBase[0], 80.0f, 1.0f); // the wall ahead
}

TEST_F(WeaponTest, TheBuddyShootsAlongItsOwnGunWithHipSpreadAndOnlyBullets)
{
    gentity_s* ent = Player();
    auto cg = std::make_unique<cg_s>();
    cg->gunPitch_buddy = 90.0f;
    cg->gunYaw_buddy = 45.0f;
    cgArray = cg.get();
    client_.ps.weapon_buddy = W_RIFLE;
    client_.ps.fWeaponPosFrac = 1.0f; // no sight-aimed spread for the buddy
    // A quarter of the way from 2 to 10 gives the spread of 4 expected below. Had the raised sight
    // counted for the buddy, it would be 1 + 9 * 0.25 = 3.25.
    client_.currentAimSpreadScale = 0.25f;
    client_.fGunZOfs = 5.0f;       // nor the host's gun offset
    client_.ps.origin[2] = 940.0f; // high over the floor, for a wide mark of the spread
    FireWeapon_Buddy(ent, 782);
    // Pitch 90 is straight down, so the shot is measured where it meets the floor at z = 0. The
    // eye is at 940 + 60 = 1000; if the host's offset of 5 were added, the start of the impact
    // would not match.
    const float buddyAngles[3] = {90.0f, 45.0f, 0.0f};
    const float eye[3] = {0.0f, 0.0f, 1000.0f};
    ExpectShot(Events(EV_BULLET_HIT), buddyAngles, eye, 782, 4.0f, 2, 0.0f);
    EXPECT_FLOAT_EQ(client_.fGunPitch_buddy, 90.0f);
    EXPECT_FLOAT_EQ(client_.fGunYaw_buddy, 45.0f);

    // The shot above took the buddy's angles over from the client game state as well; this call
    // does that alone, with no shot needed.
    cg->gunYaw_buddy = 10.0f;
    Update_BuddyServerAngles(ent);
    EXPECT_FLOAT_EQ(client_.fGunYaw_buddy, 10.0f);

    client_.ps.weapon_buddy = W_GRENADE;
    EXPECT_COM_ERROR(ERR_DROP, "\x15Invalid buddy weapon type 1 for frag\n",
                     FireWeapon_Buddy(ent, level.time));
    for (int i = 0; i < level.num_entities; ++i)
        EXPECT_FALSE(g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE) << i; // no throw
    // The one impact left is that of the first shot: the refused grenade neither threw a missile
    // nor fell back to a bullet.
    EXPECT_EQ(Events(EV_BULLET_HIT).size(), 1u);
}

TEST_F(WeaponTest, OnlyAHitOnAnotherLivingPlayerCounts)
{
    // The cases change one condition at a time from a pair that counts: the same player, a target
    // without a client, a target that takes no damage, and one with no health left. Damage is
    // switched on again before the health case so that only health can be the reason there.
    gentity_s* shooter = Player();
    gclient_s other{};
    other.ps.stats[0] = 50;
    gentity_s* victim = G_Spawn();
    victim->client = &other;
    victim->takedamage = 1;
    gentity_s* soldier = G_Spawn();
    soldier->takedamage = 1;
    EXPECT_EQ(LogAccuracyHit(victim, shooter), 1);
    EXPECT_EQ(LogAccuracyHit(shooter, shooter), 0);
    EXPECT_EQ(LogAccuracyHit(soldier, shooter), 0);
    victim->takedamage = 0;
    EXPECT_EQ(LogAccuracyHit(victim, shooter), 0);
    victim->takedamage = 1;
    other.ps.stats[0] = 0;
    EXPECT_EQ(LogAccuracyHit(victim, shooter), 0);
    // The client is a local of this test, while the entity lives in a global array. The pointer is
    // cleared before it would dangle; other tests here do the same with their local clients,
    // turret and vehicle data.
    victim->client = nullptr;
}

// ---- melee ---------------------------------------------------------------------------------------------

TEST_F(WeaponTest, AKnifeSwingIntoAWallIsAMissThatHurtsNothing)
{
    gentity_s* ent = Player();
    XModel* knife = reinterpret_cast<XModel*>(&defs_[0]); // only its presence is read
    defs_[W_RIFLE].knifeModel = knife;
    // The damage would show if the swing hit its own swinger, which is the risk once lag
    // compensation has moved him to x = 40, between the eye and the wall.
    defs_[W_RIFLE].iMeleeDamage = 100;
    // A swing 200 ms old moves the swinger back into his own swing, which passes him, and puts him back.
    KeepPosition(ent, level.time - 200, 40.0f, 0.0f);
    KeepPosition(ent, level.time, 0.0f, 0.0f);
    FireWeaponMelee(ent, level.time - 200);
    const std::vector<gentity_s*> misses = Events(EV_MELEE_MISS);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0]->s.otherEntityNum, ENTITYNUM_WORLD);
    // The parameter tells a knife from none: it is 1 here, where the weapon has a knife model, and
    // 0 in the bayonet test, whose weapon has none.
    EXPECT_EQ(misses[0]->s.eventParm, 1);
    EXPECT_NEAR(misses[0]->s.lerp.pos.trBase[0], 80.0f, 1.0f);
    EXPECT_FLOAT_EQ(ent->r.currentOrigin[0], 0.0f);
}

TEST_F(WeaponTest, ASwingStrikesThePlayerWhereHeStoodAtItsTime)
{
    gentity_s* player = Player();
    player->takedamage = 0; // only the strike's event is read
    // The attacker has no client and so stands for a soldier, and the swing's origin and axes are
    // filled in by hand instead of being worked out from a view.
    gentity_s* soldier = G_Spawn();
    weaponParms wp{};
    wp.weapDef = &defs_[W_RIFLE];
    wp.forward[1] = 1.0f;
    wp.right[0] = 1.0f;
    wp.up[2] = 1.0f;
    // With a reach of 100 the swing goes from y = -150 to y = -50. The player is 15 units deep on
    // each side: standing at 0 his near face is at -15, beyond the reach, while at -100 it is at
    // -115, only 35 units away.
    wp.muzzleTrace[1] = -150.0f;
    wp.muzzleTrace[2] = 50.0f;
    // 100 ms ago the player stood in reach, 50 units short of where he stands now.
    KeepPosition(player, level.time - 100, 0.0f, -100.0f);
    KeepPosition(player, level.time, 0.0f, 0.0f);
    struct Case
    {
        int age;
        bool struck;
    };
    for (const Case c : {Case{0, false}, Case{100, true}})
    {
        SCOPED_TRACE(c.age);
        for (gentity_s* old : Events(EV_MELEE_HIT))
            G_FreeEntity(old);
        Weapon_Melee(soldier, &wp, 100.0f, 0.0f, 0.0f, level.time - c.age);
        const std::vector<gentity_s*> hits = Events(EV_MELEE_HIT);
        ASSERT_EQ(hits.size(), c.struck ? 1u : 0u);
        if (c.struck)
        {
            EXPECT_EQ(hits[0]->s.otherEntityNum, player->s.number);
            EXPECT_NEAR(hits[0]->s.lerp.pos.trBase[1], -115.0f, 1.0f);
        }
        // Checked for both ages: the move back in time lasts only for the trace, and afterwards
        // the player must stand where he did.
        EXPECT_FLOAT_EQ(player->r.currentOrigin[1], 0.0f);
    }
}

TEST_F(WeaponTest, ASurfaceWithoutImpactsIsSweptPastForTheNextLine)
{
    gentity_s* ent = Player();
    // Past the end of the wall, which stops at y = 200, so the only things ahead are the pane and
    // the block. The centre line at height 60 meets the pane at x = 40; the block lies 30 units or
    // more to the right and 10 or more above.
    client_.ps.origin[1] = 350.0f;
    defs_[W_RIFLE].iMeleeDamage = 10;
    FireWeaponMelee(ent, level.time);
    const std::vector<gentity_s*> misses = Events(EV_MELEE_MISS);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_NEAR(misses[0]->s.lerp.pos.trBase[0], 70.0f, 1.0f); // the block, not the pane at 40
    EXPECT_LT(misses[0]->s.lerp.pos.trBase[1], 320.0f);
}

TEST_F(WeaponTest, AStrikeOnAPlayerBloodiesTheAttackerAndRumblesTheVictim)
{
    gentity_s* ent = Player();
    ent->sentient = &g_sentients[0];
    defs_[W_RIFLE].iMeleeDamage = 10;
    defs_[W_RIFLE].bHasBayonet = 1;
    defs_[W_RIFLE].meleeImpactRumble = "melee_hit";
    gclient_s victimClient{};
    // The victim stands 40 units ahead and spans the eye height, so the centre line finds him
    // before the wall at 80.
    const float mins[3] = {40, -20, 0};
    const float maxs[3] = {50, 20, 100};
    gentity_s* victim = Target(mins, maxs);
    victim->client = &victimClient;
    victim->sentient = &g_sentients[1];
    // The flag is set on purpose so that the test can see the strike clear it.
    victim->r.svFlags = 1;
    // Player events go into a ring: the sequence number counts on without end, and its low bits
    // pick the slot. The slot of the event about to be added is therefore the sequence read before
    // the swing. The victim's client is new, so his first event is in slot 0.
    const int attackerEvents = client_.ps.eventSequence;
    FireWeaponMelee(ent, level.time);
    EXPECT_EQ(client_.ps.eventSequence, attackerEvents + 1);
    EXPECT_EQ(client_.ps.events[attackerEvents & (MAX_PS_EVENTS - 1)], EV_MELEE_BLOOD);
    EXPECT_EQ(client_.ps.eventParms[attackerEvents & (MAX_PS_EVENTS - 1)], 2); // a bayonet
    EXPECT_EQ(victimClient.ps.events[0], EV_PLAY_RUMBLE_ON_ENT);
    EXPECT_EQ(victim->r.svFlags & 1, 0);
    const std::vector<gentity_s*> hits = Events(EV_MELEE_HIT);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->s.otherEntityNum, victim->s.number);
    EXPECT_EQ(hits[0]->s.eventParm, 0); // no knife
    EXPECT_EQ(victim->health, 1000) << "players do not hurt one another";
    victim->client = nullptr;
    victim->sentient = ent->sentient = nullptr;
}

TEST_F(WeaponTest, AStraightDownSwingStrikesTheFloorBelowTheEye)
{
    gentity_s* ent = Player();
    // Looking straight down, the forward vector has no horizontal part. Code that normalised that
    // part alone would divide by zero, so all three coordinates are checked to be finite before
    // the position is compared.
    client_.ps.viewangles[0] = 90.0f;
    defs_[W_RIFLE].iMeleeDamage = 10;
    FireWeaponMelee(ent, level.time);
    const std::vector<gentity_s*> misses = Events(EV_MELEE_MISS);
    ASSERT_EQ(misses.size(), 1u);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(std::isfinite(misses[0]->s.lerp.pos.trBase[k]));
    EXPECT_NEAR(misses[0]->s.lerp.pos.trBase[0], 0.0f, 1.0f);
    EXPECT_NEAR(misses[0]->s.lerp.pos.trBase[2], 0.0f, 1.0f);
}

TEST_F(WeaponTest, TheSwingsCornersReachWhatTheCentreLineMisses)
{
    gentity_s* ent = Player();
    defs_[W_RIFLE].iMeleeDamage = 50;
    // Above the centre line at 60..70 along the swing, under the upper corner lines; the wall is out of
    // reach.
    const float mins[3] = {60, -40, 66};
    const float maxs[3] = {70, 40, 69};
    gentity_s* target = Target(mins, maxs);
    weaponParms wp{};
    wp.weapDef = &defs_[W_RIFLE];
    wp.forward[0] = 1.0f;
    wp.right[1] = -1.0f;
    wp.up[2] = 1.0f;
    wp.muzzleTrace[2] = 60.0f;
    EXPECT_EQ(Weapon_Melee_internal(ent, &wp, 75.0f, 0.0f, 0.0f), nullptr); // one centre line only
    EXPECT_EQ(target->health, 1000);
    EXPECT_EQ(Weapon_Melee_internal(ent, &wp, 75.0f, 0.0f, 10.0f), target);
    EXPECT_GE(target->health, 1000 - 54);
    EXPECT_LE(target->health, 1000 - 50);
}

TEST_F(WeaponTest, MeleeDamageIsTheWeaponsPlusUpToFourAndCappedInACharge)
{
    gentity_s* ent = Player();
    ent->sentient = &g_sentients[0];
    defs_[W_RIFLE].iMeleeDamage = 150;
    const float mins[3] = {40, -20, 0};
    const float maxs[3] = {50, 20, 100};
    gentity_s* target = Target(mins, maxs);
    for (bool charge : {false, true})
    {
        // In a charge the base of 150 is cut to 80 before the random 0 to 4 is added, so the range
        // becomes 80 to 84 and not 150 to 154.
        g_sentients[0].bInMeleeCharge = charge;
        const int base = charge ? 80 : 150;
        bool sawLow = false;
        bool sawHigh = false;
        // Enough swings to see both ends of the range. If the five extras are equally likely, the
        // chance of missing a given one in 60 swings is 0.8 to the 60th, about 1.5 in a million.
        // Health is refilled each time so that every swing is measured from 1000.
        for (int i = 0; i < 60; ++i)
        {
            target->health = 1000;
            FireWeaponMelee(ent, level.time);
            const int dealt = 1000 - target->health;
            ASSERT_GE(dealt, base);
            ASSERT_LE(dealt, base + 4);
            sawLow |= dealt == base;
            sawHigh |= dealt == base + 4;
        }
        EXPECT_TRUE(sawLow && sawHigh);
    }
    // Two rounds of 60 swings. Each one hurt the target and still sent a miss event, because the
    // hit event is kept for players and soldiers.
    EXPECT_EQ(Events(EV_MELEE_MISS).size(), 120u); // neither a player nor a soldier
    ent->sentient = nullptr;
    // The sentient is a global and still has the charge flag set; without the reset it would cap
    // the melee damage of a later test.
    g_sentients[0] = {};
}

TEST_F(WeaponTest, ASoldierDoesNotStrikeAnAlly)
{
    Player();
    gentity_s* soldier = G_Spawn();
    soldier->sentient = &g_sentients[1];
    g_sentients[1].eTeam = TEAM_AXIS;
    const float mins[3] = {40, -20, 0};
    const float maxs[3] = {50, 20, 100};
    gentity_s* ally = Target(mins, maxs);
    ally->sentient = &g_sentients[2];
    g_sentients[2].eTeam = TEAM_AXIS;
    defs_[W_RIFLE].iMeleeDamage = 30;
    weaponParms wp{};
    wp.weapDef = &defs_[W_RIFLE];
    wp.forward[0] = 1.0f;
    wp.right[1] = -1.0f;
    wp.up[2] = 1.0f;
    // The swing reaches from x = 20 to x = 120, past the ally at 40 and past the wall at 80. That
    // no miss is reported shows that the ally ends the swing rather than being passed through to
    // the wall.
    wp.muzzleTrace[0] = 20.0f;
    wp.muzzleTrace[2] = 50.0f;
    EXPECT_EQ(Weapon_Melee_internal(soldier, &wp, 100.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(ally->health, 1000);
    EXPECT_TRUE(Events(EV_MELEE_MISS).empty());
    // Only the team changes between the two swings, so the refusal above can come from nothing
    // else.
    g_sentients[2].eTeam = TEAM_ALLIES;
    EXPECT_EQ(Weapon_Melee_internal(soldier, &wp, 100.0f, 0.0f, 0.0f), ally);
    EXPECT_LT(ally->health, 1000);
    soldier->sentient = ally->sentient = nullptr;
    g_sentients[1] = g_sentients[2] = {};
}

// ---- heat ----------------------------------------------------------------------------------------------

class HeatTest : public WeaponTest
{
  protected:
    void SetUp() override
    {
        WeaponTest::SetUp();
        mg_ = &defs_[W_MG];
        mg_->overheatWeapon = 1;
        mg_->overheatRate = 50.0f;
        mg_->cooldownRate = 25.0f;
        mg_->overheatEndVal = 20.0f;
        mg_->iHeatIndex = 3;
        ent_ = Player(W_MG);
        Hold(&client_.ps, W_MG);
        // The update takes the frame's length from the two level times. At 100 ms a frame adds 50
        // * 0.1 = 5 when firing and takes away 25 * 0.1 = 2.5 when idle.
        level.previousTime = level.time - 100;
    }
    // Both accessors return references into the player state, so a test sets the start value and
    // reads the result through the same name. The 3 has to match iHeatIndex in SetUp.
    float& Heat() { return client_.ps.heatpercent[3]; }
    bool& Jammed() { return client_.ps.overheating[3]; }
    WeaponDef* mg_ = nullptr;
    gentity_s* ent_ = nullptr;
};

TEST_F(HeatTest, FiringHeatsIdlingCoolsWithinZeroAndAHundred)
{
    struct Case
    {
        int state;
        int water;
        int coolWhileFiring;
        float start;
        bool jammed;
        float heat;
        bool jammedAfter;
    };
    // Every case sets all the inputs, so none depends on the one before. The sums are clamped: 98
    // + 5 stops at 100 and 1 - 2.5 at 0. A jam outlasts cooling until the heat is no longer above
    // 20, so 21.5 stays jammed and 19.5 does not.
    const Case cases[] = {
        {WEAPON_FIRING, 0, 0, 10.0f, false, 15.0f, false}, // +5 over 100 ms
        {0, 0, 0, 10.0f, false, 7.5f, false},              // -2.5 over 100 ms
        {WEAPON_FIRING, 3, 0, 10.0f, false, 7.5f, false},  // under water: idle
        {WEAPON_FIRING, 0, 1, 10.0f, false, 12.5f, false}, // heats and cools
        {WEAPON_FIRING, 0, 0, 98.0f, false, 100.0f, true}, // jams at the top
        {0, 0, 0, 1.0f, false, 0.0f, false},               // never below zero
        {0, 0, 0, 24.0f, true, 21.5f, true},               // still above the end value
        {0, 0, 0, 22.0f, true, 19.5f, false},              // clears at the end value
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        client_.ps.weaponstate = c.state;
        client_.ps.waterlevel = c.water;
        mg_->coolWhileFiring = c.coolWhileFiring;
        Heat() = c.start;
        Jammed() = c.jammed;
        Weapon_Overheat_Update(ent_);
        EXPECT_FLOAT_EQ(Heat(), c.heat);
        EXPECT_EQ(Jammed(), c.jammedAfter);
    }
}

TEST_F(HeatTest, ASharedSlotIsHeatedByTheFiredWeaponAndCooledByTheHeldOne)
{
    WeaponDef& twin = defs_[W_RIFLE];
    // The copy takes the heat index along, so both weapons now work on slot 3.
    twin = *mg_;
    Hold(&client_.ps, W_RIFLE);
    client_.ps.weaponstate = WEAPON_FIRING;
    // One frame applies both weapons to the shared slot: the firing mg adds 5 and the idle twin
    // takes away 2.5, so 10 becomes 12.5.
    Heat() = 10.0f;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(Heat(), 12.5f);

    // A weapon not held does nothing to its slot.
    client_.ps.weapons[0] &= ~(1u << W_RIFLE);
    // With the twin's bit cleared only the firing mg counts, and 10 becomes 15.
    Heat() = 10.0f;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(Heat(), 15.0f);
}

TEST_F(HeatTest, ABackwardFrameChangesNoHeatButStillClearsAJam)
{
    // The frame now lasts -50 ms. Used as it is, that would turn heating into cooling and the
    // reverse, 20 becoming 17.5 when firing, so the heat has to stay put.
    level.previousTime = level.time + 50;
    client_.ps.weaponstate = WEAPON_FIRING;
    Heat() = 20.0f;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(Heat(), 20.0f);
    client_.ps.weaponstate = 0;
    // Exactly the end value: a jam clears at 20 itself and not only below it, and the check runs
    // even when no time has passed.
    Heat() = 20.0f;
    Jammed() = true;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(Heat(), 20.0f);
    EXPECT_FALSE(Jammed());
}

TEST_F(HeatTest, AMannedTurretHeatsWhileFiringAndAGunnerSeatIsMirrored)
{
    TurretInfo info{};
    info.heatVal = 95.0f;
    gentity_s* turret = G_Spawn();
    turret->pTurretInfo = &info;
    turret->s.weapon = W_MG;
    // The weapon in the player's hands is now one that does not overheat, so the change to watch
    // is in the turret's own heat value and not in the player's slot.
    client_.ps.weapon = W_RIFLE;
    client_.ps.eFlags = EF_TURRET_ACTIVE;
    client_.ps.viewlocked_entNum = turret->s.number;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(info.heatVal, 95.0f); // not firing, and not cooled here
    turret->s.lerp.eFlags = EF_FIRING;
    Weapon_Overheat_Update(ent_);
    // 95 + 5 reaches the limit exactly, which is enough to jam.
    EXPECT_FLOAT_EQ(info.heatVal, 100.0f);
    EXPECT_EQ(info.overheating, 1);
    turret->pTurretInfo = nullptr;

    scr_vehicle_s vehicle{};
    vehicle.infoIdx = 3;
    vehicle.gunnerTurrets[1].heatVal = 42.0f;
    vehicle.gunnerTurrets[1].overheating = 1;
    VEH_GetVehicleInfo(3)->gunnerWeaponIndex[1] = W_MG;
    gentity_s* tank = G_Spawn();
    tank->scr_vehicle = &vehicle;
    client_.ps.eFlags = EF_VEHICLE_ACTIVE;
    client_.ps.viewlocked_entNum = tank->s.number;
    // Seat 2 goes with gunner turret 1, so seats count one higher than the gunner arrays. The
    // turret's weapon index leads to the mg and through its heat index to slot 3, where the 42 is
    // expected.
    client_.ps.vehiclePos = 2;
    // With no weapon held, nothing else can heat or cool the slot in this frame; the value found
    // there can only be the one copied from the vehicle.
    client_.ps.weapons[0] = 0;
    Weapon_Overheat_Update(ent_);
    EXPECT_FLOAT_EQ(Heat(), 42.0f);
    EXPECT_TRUE(Jammed());
    // The vehicle info is shared by the whole process, unlike the local vehicle, and so has to be
    // set back by hand.
    VEH_GetVehicleInfo(3)->gunnerWeaponIndex[1] = 0;
    tank->scr_vehicle = nullptr;
}

// ---- the flamethrower ----------------------------------------------------------------------------------

TEST_F(WeaponTest, UnderWaterTheFrameUpdateStopsTheFlameButAShotStillReportsFiring)
{
    gentity_s* ent = Player(W_FLAME);
    client_.ps.eFlags = EF_FIRING;
    client_.ps.waterlevel = 3;
    // The entity is moved while the player state stays at the origin. The source keeps both: the
    // flame's origin from the muzzle at height 60, and the entity's own position with x = 5.
    ent->r.currentOrigin[0] = 5.0f;
    weaponParms wp{};
    wp.weapDef = &defs_[W_FLAME];
    // The muzzle points have to be worked out before either flamethrower call, because the source
    // takes its origin from them.
    G_CalcMuzzlePoints(ent, &wp);
    Weapon_Flamethrower_Update(ent, &wp);
    const flameSource_t* source = SV_Flame_Source_Get(0);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->bIsFiring);
    EXPECT_EQ(source->currentStream, nullptr);
    level.time += 50;
    Weapon_Flamethrower_Fire(ent, &wp);
    // The stream the server's source now feeds carries the weapon's table and damage; its first chunk
    // left the muzzle.
    EXPECT_TRUE(source->bIsFiring);
    ASSERT_NE(source->currentStream, nullptr);
    EXPECT_EQ(source->currentStream->flameVars, &flameTable_);
    EXPECT_EQ(source->currentStream->damage, 7);
    EXPECT_EQ(source->currentStream->entityNum, 0);
    EXPECT_FLOAT_EQ(source->origin[2], 60.0f);
    EXPECT_FLOAT_EQ(source->entityOrigin[0], 5.0f);

    client_.ps.waterlevel = 0;
    // Out of the water and with the firing flag set the flame would burn, so the prone turret flag
    // alone is what stops it here.
    client_.ps.eFlags = EF_FIRING | EF_TURRET_PRONE;
    Weapon_Flamethrower_Update(ent, &wp);
    EXPECT_FALSE(source->bIsFiring);
}

TEST_F(WeaponTest, AFiringPlayerLaysAnArcBadPlaceAtMostEvery125Ms)
{
    gentity_s* ent = Player(W_FLAME);
    client_.ps.eFlags = EF_FIRING;
    ent->s.lerp.apos.trBase[1] = 30.0f;
    ent->s.lerp.pos.trBase[0] = 12.0f;
    weaponParms wp{};
    wp.weapDef = &defs_[W_FLAME];
    G_CalcMuzzlePoints(ent, &wp);
    // Cleared once more right before the first shot, so that the first place is sure to land in
    // slot 0, which the checks below read directly.
    Path_InitBadPlaces();
    // The places the flames laid, each in a slot of its own.
    auto laid = []
    {
        int count = 0;
        for (const badplace_t& place : g_badplaces)
            count += place.type != BADPLACE_FREE;
        return count;
    };
    const int start = level.time;
    Weapon_Flamethrower_Fire(ent, &wp);
    ASSERT_EQ(laid(), 1);
    EXPECT_EQ(g_badplaces[0].type, BADPLACE_LIMITED_DEPTH_ARC);
    const badplace_arc_t& arc = g_badplaces[0].parms.arc;
    EXPECT_FLOAT_EQ(arc.origin[0], 12.0f);
    EXPECT_FLOAT_EQ(arc.radius, 480.0f);
    EXPECT_FLOAT_EQ(arc.halfheight, 15.0f);
    // The arc reaches 20 degrees to each side of the entity's yaw: 30 gives 10 to 50. Yaw and
    // origin come from the entity's trajectory bases, not from the player state, which still faces
    // 0 at x = 0.
    EXPECT_FLOAT_EQ(arc.angle0, 10.0f);
    EXPECT_FLOAT_EQ(arc.angle1, 50.0f);
    EXPECT_EQ(g_badplaces[0].endtime, start + 250);
    EXPECT_EQ(g_badplaces[0].teamflags, 14);
    EXPECT_TRUE(BG_HasWeaponBeenUsed(0, W_FLAME));

    // 100 ms after the first place is too soon for another; the next 30 bring it to 130, over the
    // 125 needed. As each place lasts 250 ms, steady fire keeps the area covered without a gap.
    level.time += 100;
    Weapon_Flamethrower_Fire(ent, &wp);
    EXPECT_EQ(laid(), 1);
    level.time += 30;
    Weapon_Flamethrower_Fire(ent, &wp);
    EXPECT_EQ(laid(), 2);

    // Aiming steeply down (pitch 50, also as 410) lays none and keeps the timer.
    const int last = client_.lastBadArcCreateTime;
    for (float pitch : {50.0f, 410.0f})
    {
        // 200 ms is well past the interval, so when no place is laid the pitch must be the reason
        // and not the timer.
        level.time += 200;
        ent->s.lerp.apos.trBase[0] = pitch;
        Weapon_Flamethrower_Fire(ent, &wp);
    }
    EXPECT_EQ(laid(), 2);
    EXPECT_EQ(client_.lastBadArcCreateTime, last);
    level.time += 200;
    ent->s.lerp.apos.trBase[0] = 350.0f; // -10: level enough
    Weapon_Flamethrower_Fire(ent, &wp);
    // The first two places have run past their end times by now but still hold their slots, since
    // nothing here frees them; the count therefore only grows.
    EXPECT_EQ(laid(), 3);
    Path_ShutdownBadPlaces();
}

TEST_F(WeaponTest, ASoldiersFlamethrowerFiresWithoutABadPlace)
{
    Player();
    gentity_s* soldier = G_Spawn();
    weaponParms wp{};
    wp.weapDef = &defs_[W_FLAME];
    // For an entity without a client the update still creates the flame source, though idle. The
    // pointer is fetched once and stays good for the later checks, as the shot lights this same
    // source.
    Weapon_Flamethrower_Update(soldier, &wp);
    const flameSource_t* source = SV_Flame_Source_Get(soldier->s.number);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->bIsFiring);
    Weapon_Flamethrower_Fire(soldier, &wp);
    EXPECT_TRUE(source->bIsFiring);
    EXPECT_EQ(source->entityNum, soldier->s.number);
    for (const badplace_t& place : g_badplaces)
        EXPECT_EQ(place.type, BADPLACE_FREE);
    Weapon_Flamethrower_Update(soldier, &wp); // the shot left it flagged as firing
    EXPECT_TRUE(source->bIsFiring);
}

// ---- deploying -----------------------------------------------------------------------------------------

class DeployTest : public WeaponTest
{
  protected:
    void SetUp() override
    {
        WeaponTest::SetUp();
        WeaponDef& mg = defs_[W_MG];
        mg.mountableWeapon = 1;
        mg.standMountedWeapdef = "mg_stand";
        mg.crouchMountedWeapdef = "mg_crouch";
        mg.proneMountedWeapdef = "mg_prone";
        // The three mounted guns, turret weapons after the fixture's own.
        for (int i = 0; i < 3; ++i)
        {
            mounted_[i] = {};
            mounted_[i].szInternalName = kMounted[i];
            mounted_[i].weapClass = WEAPCLASS_TURRET;
            // The loop index serves as the stance, so kMounted has to keep the order stand,
            // crouch, prone. The mg refers to the mounted guns by name, and the names here must
            // match the three strings set above.
            mounted_[i].stance = static_cast<weapStance_t>(i);
            savedMounted_[i] = bg_weaponDefs[W_WEAPON_COUNT + i];
            bg_weaponDefs[W_WEAPON_COUNT + i] = &mounted_[i];
        }
        bg_lastParsedWeaponIndex = W_WEAPON_COUNT + 2;
        level.initializing = 1;
        GScr_LoadConsts(); // the deployed turret's class name
        G_InitTurrets();
        ent_ = Player(W_MG);
        // Facing the ledge box (x -300..-270, top 30) from x = -240.
        client_.ps.origin[0] = -240.0f;
        // The ledge point lies on the box's top, 5 units in from the edge, and the direction of
        // 180 looks from the player across it along -x.
        client_.ps.mountPos[0] = -275.0f;
        client_.ps.mountPos[2] = 30.0f;
        client_.ps.mountDir = 180.0f;
    }

    // Turrets still standing are freed first, while their mounted definitions are in the weapon
    // table; only then do the table entries and the base fixture go back. One test leaves a gun
    // standing on purpose.
    void TearDown() override
    {
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].pTurretInfo)
                G_FreeEntity(&g_entities[i]);
        for (int i = 0; i < 3; ++i)
            bg_weaponDefs[W_WEAPON_COUNT + i] = savedMounted_[i];
        WeaponTest::TearDown();
    }

    // The deployed turret the player holds; null when he holds none.
    gentity_s* Held() const
    {
        const int num = client_.ps.viewlocked_entNum;
        // The range is checked before the number is used as an index. Other entities are told from
        // turrets by their missing turret data, so a view locked to the player himself also gives
        // null.
        if (num < 0 || num >= ENTITYNUM_NONE || !g_entities[num].r.inuse || !g_entities[num].pTurretInfo)
            return nullptr;
        return &g_entities[num];
    }

    // How many entities are deployed turrets.
    static int DeployedCount()
    {
        int count = 0;
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].pTurretInfo &&
                g_entities[i].classname == scr_const.deployed_turret)
                ++count;
        return count;
    }

    static constexpr const char* kMounted[3] = {"mg_stand", "mg_crouch", "mg_prone"};
    WeaponDef mounted_[3]{};
    WeaponDef* savedMounted_[3]{};
    gentity_s* ent_ = nullptr;
};

TEST_F(DeployTest, TheGunStandsBeyondTheLedgeEdgeAndMountsThePlayer)
{
    // The gun faces 180, so going forward lowers x: from the edge at about -269.9 the 8 units lead
    // to about -277.9, a spot on top of the ledge, which ends at -300.
    DeployWeapon(ent_, level.time, 20.0f);
    ASSERT_EQ(DeployedCount(), 1);
    gentity_s* turret = Held();
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->r.ownerNum.ent(), ent_);
    EXPECT_EQ(turret->active, 1);
    EXPECT_EQ(turret->s.eType, ET_MG42);
    // Edge at x = -270 (less the 0.1 box), +2 for the narrow surface hit, +6 always.
    // The traces stop a collision epsilon short.
    EXPECT_NEAR(turret->r.currentOrigin[0], -269.9f - 8.0f, 0.2f);
    EXPECT_NEAR(turret->r.currentOrigin[2], 30.0f, 0.2f);
    EXPECT_FLOAT_EQ(turret->r.currentAngles[1], 180.0f);
    EXPECT_FLOAT_EQ(turret->s.lerp.apos.trBase[1], 180.0f);
    EXPECT_EQ(client_.ps.viewlocked_entNum, turret->s.number);

    BreakDownWeapon(ent_, level.time);
    EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, 0);
    EXPECT_EQ(client_.ps.viewlocked_entNum, ENTITYNUM_NONE);
    // Leaving a deployed gun takes it away.
    EXPECT_EQ(DeployedCount(), 0);
    EXPECT_TRUE(G_CanSpawnTurret());
}

TEST_F(DeployTest, TheLedgeHeightPicksTheStance)
{
    struct Case
    {
        float feet;
        const char* weapdef;
    };
    // What counts is the ledge's height above the feet: 41 gives the standing gun, 40 and 21 the
    // crouched one, 20 the prone one. The limits are thus 40 and 20, each belonging to the lower
    // stance.
    for (const Case c : {Case{30.0f - 41.0f, "mg_stand"}, Case{30.0f - 40.0f, "mg_crouch"},
                         Case{30.0f - 21.0f, "mg_crouch"}, Case{30.0f - 20.0f, "mg_prone"}})
    {
        SCOPED_TRACE(c.feet);
        client_.ps.eFlags = 0;
        // The feet are read from the entity's trajectory base; the player state's origin stays at
        // height 0 throughout.
        ent_->s.lerp.pos.trBase[2] = c.feet;
        DeployWeapon(ent_, level.time, 20.0f);
        gentity_s* turret = Held();
        ASSERT_NE(turret, nullptr);
        EXPECT_STREQ(BG_GetWeaponDef(turret->s.weapon)->szInternalName, c.weapdef);
        // The gun's stance picks the player's turret bits.
        const int stance = turret->pTurretInfo->stance;
        // The active mask covers the duck and prone bits, so the whole masked value is compared:
        // one bit alone means crouched or prone, and the full mask means standing. A test for
        // non-zero would not tell them apart.
        EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, stance == WEAPSTANCE_PRONE  ? EF_TURRET_PRONE
                                                        : stance == WEAPSTANCE_DUCK ? EF_TURRET_DUCK
                                                                                    : EF_TURRET_ACTIVE);
        BreakDownWeapon(ent_, level.time);
        ASSERT_EQ(DeployedCount(), 0);
    }
}

TEST_F(DeployTest, WithNoEdgeAndNoSurfaceTheGunStandsTenUnitsPastTheLedgePoint)
{
    // Beyond the wall, with only the floor below and nothing near z = 50, so the traces for an
    // edge and a surface find nothing. The gun then goes 10 units along the direction of 0: 300 +
    // 10 = 310.
    client_.ps.origin[0] = 400.0f;
    client_.ps.mountPos[0] = 300.0f;
    client_.ps.mountPos[2] = 50.0f;
    client_.ps.mountDir = 0.0f;
    DeployWeapon(ent_, level.time, 20.0f);
    ASSERT_EQ(DeployedCount(), 1);
    EXPECT_NEAR(Held()->r.currentOrigin[0], 310.0f, 0.01f);
    EXPECT_NEAR(Held()->r.currentOrigin[2], 50.0f, 0.01f);
}

TEST_F(DeployTest, NoGunForAPlayerWhoCannotSetOneDown)
{
    auto reset = [this]
    {
        client_.ps.groundEntityNum = ENTITYNUM_WORLD;
        client_.ps.velocity[2] = 0.0f;
        client_.ps.eFlags = 0;
        client_.lastStand = 0;
        defs_[W_MG].mountableWeapon = 1;
    };
    // Each entry spoils one condition after a full reset, so every attempt is refused for a single
    // reason. The lambdas capture nothing, which lets them convert to plain function pointers.
    const std::vector<void (*)(gclient_s*, WeaponDef*)> refusals = {
        [](gclient_s* c, WeaponDef*) { c->ps.groundEntityNum = ENTITYNUM_NONE; },
        [](gclient_s* c, WeaponDef*) { c->ps.velocity[2] = -1.0f; },
        [](gclient_s* c, WeaponDef*) { c->lastStand = 1; },
        [](gclient_s* c, WeaponDef*) { c->ps.eFlags = EF_TURRET_PRONE; },
        [](gclient_s*, WeaponDef* mg) { mg->mountableWeapon = 0; },
    };
    for (auto refuse : refusals)
    {
        reset();
        refuse(&client_, &defs_[W_MG]);
        DeployWeapon(ent_, level.time, 20.0f);
    }
    // One check after the loop is enough: a gun set down in any round would still stand and be
    // counted.
    EXPECT_EQ(DeployedCount(), 0);
}

TEST_F(DeployTest, BreakingDownInLastStandOrOffATurretDoesNothing)
{
    // The feet are at 0 and the ledge is at 30, between the limits of 20 and 40, hence the
    // crouched gun.
    DeployWeapon(ent_, level.time, 20.0f);
    ASSERT_EQ(DeployedCount(), 1);
    const int onGun = client_.ps.eFlags & EF_TURRET_ACTIVE; // the crouched gun's bit
    ASSERT_NE(onGun, 0);
    client_.lastStand = 1;
    BreakDownWeapon(ent_, level.time);
    EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, onGun);
    client_.lastStand = 0;
    // Entity 0 is a valid entity but has no turret data, so breaking down must leave the player's
    // turret bits and the standing gun alone. The fixture's TearDown takes that gun away
    // afterwards.
    client_.ps.viewlocked_entNum = 0; // the player himself: not a turret
    BreakDownWeapon(ent_, level.time);
    EXPECT_EQ(client_.ps.eFlags & EF_TURRET_ACTIVE, onGun);
    EXPECT_EQ(DeployedCount(), 1);
}
} // namespace
