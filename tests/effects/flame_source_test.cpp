// The flame sources of both copies and the client's weapon input that feeds them.
#include "effects/flame_local.h"

#include "bgame/bg_weapons_def.h"
#include "client/cl_main.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "game_script/scr_const.h"
#include "hud/hud_cgame.h"
#include "support/cg_arrays.h"
#include "tests/effects/flame_fresh.h"
#include "vehicle/veh_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// These number the slots of bg_weaponDefs that the fixture takes over. Slot 0 gets a zeroed
// definition, and PLAYER is also 0 but counts entities, not weapons.
constexpr int W_RIFLE = 1;
constexpr int W_FLAME = 2;
constexpr int W_TANKFLAME = 3;
constexpr int W_COUNT = 4;
constexpr int PLAYER = 0;

// Started flames with a rifle and two flamethrowers in the weapon table and a client game whose next
// snapshot belongs to client 0.
class FlameSourceTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        FlameTest_Fresh();

        for (int i = 0; i < W_COUNT; ++i)
        {
            // The weapon table is global and would outlive defs_, so each old pointer is kept here
            // and put back in TearDown.
            saved_[i] = bg_weaponDefs[i];
            defs_[i] = {};
            bg_weaponDefs[i] = &defs_[i];
        }
        defs_[W_RIFLE].weapType = WEAPTYPE_BULLET;
        for (int w : {W_FLAME, W_TANKFLAME})
        {
            defs_[w].weapType = WEAPTYPE_GAS;
            defs_[w].damage = 6;
            // The muzzle flash test measures against these 100 ms: a flash 101 ms old is renewed,
            // one 60 ms old is kept.
            defs_[w].iRechamberBoltTime = 100;
            defs_[w].flameTableFirstPersonPtr = &firstPerson_;
            defs_[w].flameTableThirdPersonPtr = &thirdPerson_;
        }
        for (flameTable* table : {&firstPerson_, &thirdPerson_})
        {
            // A size of 10 at speed 1000 with a scalar of 1 gives one chunk per 10 ms, so updates
            // 50 ms apart have chunks due.
            table->flameVar_streamChunkStartSize = 10.0f;
            table->flameVar_streamChunkDistScalar = 1.0f;
            table->flameVar_streamChunkSpeed = 1000.0f;
            table->flameVar_streamChunkDuration = 1.0f;
        }
        // The names are how the tests tell which table got a record in flameVarList.
        firstPerson_.name = "ft_fp";
        thirdPerson_.name = "ft_3p";

        cgArray = arrays_.cg.get();
        // The client update does nothing while nextSnap is null, so it must point at a snapshot
        // before a test calls CG_Flame_Update_Source.
        cg().nextSnap = &cg().activeSnapshots[1];
        // This makes entity 0 the first-person entity; carriers with other numbers are seen in
        // third person.
        cg().nextSnap->ps.clientNum = PLAYER;
        cg().time = 5000;
        // The split screen test swaps this global pointer for a dvar of its own, so TearDown
        // restores it before the base fixture ends.
        savedSplit_ = splitscreen;
    }
    void TearDown() override
    {
        splitscreen = savedSplit_;
        for (int i = 0; i < W_COUNT; ++i)
            bg_weaponDefs[i] = saved_[i];
        DvarTest::TearDown();
    }

    cg_s& cg() { return *arrays_.cg; }
    // Makes the entity a valid player with the weapon and flags given, and returns it by reference
    // so that a test can spoil one property afterwards. Positions lie 10 units apart by entity
    // number.
    centity_s& Carrier(int entnum, int weapon = W_FLAME, int eFlags = 0)
    {
        centity_s& cent = arrays_.entities[entnum];
        cent.nextValid = 1;
        cent.nextState.number = entnum;
        cent.nextState.eType = ET_PLAYER;
        cent.nextState.weapon = static_cast<uint8_t>(weapon);
        cent.nextState.lerp.eFlags = eFlags;
        cent.nextState.lerp.pos.trBase[0] = 10.0f * entnum;
        return cent;
    }
    // The table pointer stays null here; each test sets fTable itself before it hands the config
    // to a server update.
    static flameWeaponConfig_t Config(bool firing)
    {
        flameWeaponConfig_t config = {};
        config.bIsFiring = firing;
        return config;
    }

    CgArrays arrays_;
    WeaponDef defs_[W_COUNT];
    WeaponDef* saved_[W_COUNT] = {};
    flameTable firstPerson_{};
    flameTable thirdPerson_{};
    const dvar_s* savedSplit_ = nullptr;
};

TEST_F(FlameSourceTest, SourcesAreTakenOncePerEntityAndNeverGivenBackBeforeTheNextStart)
{
    // The first pass runs against the client's pool and the second against the server's, with the
    // same expectations apart from is_server_alloc.
    for (int side = 0; side < 2; ++side)
    {
        const bool server = side == 1;
        auto get = server ? SV_Flame_Source_Get : Flame_Source_Get;
        auto alloc = server ? SV_Flame_Source_Alloc : Flame_Source_Alloc;
        for (int entnum = 0; entnum < FLAME_SOURCE_COUNT; ++entnum)
        {
            // Multiplying by 3 keeps slot index and entity number apart: the second source belongs
            // to entity 3, so a lookup of 1 below must fail. A lookup that took its argument for
            // an index would find one.
            flameSource_t* source = alloc(entnum * 3, 0);
            ASSERT_NE(source, nullptr) << entnum;
            EXPECT_EQ(get(entnum * 3), source);
            EXPECT_EQ(source->entityNum, entnum * 3);
            EXPECT_EQ(source->is_server_alloc, server);
        }
        EXPECT_EQ(alloc(500, 0), nullptr) << "a 33rd carrier";
        EXPECT_EQ(get(500), nullptr);
        EXPECT_EQ(get(1), nullptr);
        // The world and the no-entity number never carry a source.
        EXPECT_EQ(get(1022), nullptr);
        EXPECT_EQ(get(1023), nullptr);
    }
    Flame_Init();
    EXPECT_EQ(Flame_Source_Get(0), nullptr);
    EXPECT_EQ(SV_Flame_Source_Get(3), nullptr);
    // The server mark must hold on the last slot even though no entity owns it after the restart.
    EXPECT_TRUE(g_flameServer.sources[31].is_server_alloc);
    EXPECT_NE(SV_Flame_Source_Alloc(500, 0), nullptr);
    // Free slots remain at this point, so the refusal comes from the entity number and not from a
    // full pool.
    EXPECT_EQ(SV_Flame_Source_Alloc(1022, 0), nullptr);
}

TEST_F(FlameSourceTest, TheThirtyThirdCarrierWaitsForTheNextStartEvenWhenTheOthersStop)
{
    flameWeaponConfig_t firing = Config(true);
    flameWeaponConfig_t idle = Config(false);
    firing.fTable = idle.fTable = &thirdPerson_;
    for (int entnum = 0; entnum < FLAME_SOURCE_COUNT; ++entnum)
        SV_Flame_Update_Source(entnum, &firing, 1000);
    // The pool is full of firing carriers, so this update has to return without a source instead
    // of taking one from another entity.
    SV_Flame_Update_Source(200, &firing, 1000);
    EXPECT_EQ(SV_Flame_Source_Get(200), nullptr);
    // Stopping clears the firing state but keeps the slot with its entity, which is why the retry
    // at 1100 is still refused.
    for (int entnum = 0; entnum < FLAME_SOURCE_COUNT; ++entnum)
        SV_Flame_Update_Source(entnum, &idle, 1050);
    SV_Flame_Update_Source(200, &firing, 1100);
    EXPECT_EQ(SV_Flame_Source_Get(200), nullptr);

    Flame_Init();
    SV_Flame_Update_Source(200, &firing, 1150);
    ASSERT_NE(SV_Flame_Source_Get(200), nullptr);
    EXPECT_TRUE(SV_Flame_Source_Get(200)->bIsFiring);
}

TEST_F(FlameSourceTest, AChangeOfFiringStateLetsGoOfTheStream)
{
    flameSource_t* source = SV_Flame_Source_Alloc(7, 0);
    // One stream serves all four rows. The internal update is called directly, without the
    // emission that would attach a new stream, so a dropped stream shows as a pointer that differs
    // from this one.
    flameStream_s* held = Flame_Class_Stream_Alloc(true);
    struct Step
    {
        bool wasFiring, firing;
        bool keeps;
    };
    const Step steps[] = {
        {false, true, false}, // a burst begins
        {true, true, true},
        {true, false, false}, // a pause begins
        {false, false, true},
    };
    for (const Step& step : steps)
    {
        // Both fields are set again for each row, since the row before may have let go of the
        // stream and has changed the firing state.
        source->bIsFiring = step.wasFiring;
        source->currentStream = held;
        flameWeaponConfig_t config = Config(step.firing);
        config.fTable = &thirdPerson_;
        SV_Flame_Update_Source_Internal(source, 7, &config, 1000);
        EXPECT_EQ(source->currentStream == held, step.keeps) << step.wasFiring << step.firing;
        EXPECT_EQ(source->bIsFiring, step.firing);
    }
}

TEST_F(FlameSourceTest, EveryBurstAndEveryPauseFeedANewStream)
{
    // The emission of the stream code takes the streams; the old one burns on until its chunks die.
    flameWeaponConfig_t config = Config(true);
    config.fTable = &thirdPerson_;
    // The first update does two things: it takes a source for entity 9 and emits into a new
    // stream. The second, still firing, must go on with that same stream.
    SV_Flame_Update_Source(9, &config, 1000);
    flameSource_t* source = SV_Flame_Source_Get(9);
    ASSERT_NE(source, nullptr);
    flameStream_s* first = source->currentStream;
    ASSERT_NE(first, nullptr);
    SV_Flame_Update_Source(9, &config, 1050);
    EXPECT_EQ(source->currentStream, first);

    config.bIsFiring = false;
    SV_Flame_Update_Source(9, &config, 1100);
    // The update that ends the burst leaves the source with no stream, so the burst at 1150 has to
    // allocate one and can't rejoin the first.
    EXPECT_EQ(source->currentStream, nullptr);

    config.bIsFiring = true;
    SV_Flame_Update_Source(9, &config, 1150);
    ASSERT_NE(source->currentStream, nullptr);
    EXPECT_NE(source->currentStream, first);
    bool firstInUse = false;
    // The used list links the generic headers, hence the comparison with &first->g. Finding it
    // there shows that the first stream was not freed when the source dropped it.
    for (flameGeneric_s* item = g_flameServer.streams.usedList; item; item = item->listGlobal.next)
        firstInUse |= item == &first->g;
    EXPECT_TRUE(firstInUse) << "the first stream burns on";
}

TEST_F(FlameSourceTest, TheClientFiringRuleReadsTheFlagsAndTheLocalWaterLevel)
{
    struct Case
    {
        int eFlags;
        int waterlevel;
        bool firing;
    };
    // Flag 0x40 asks for fire, and either 0x100 or 0x200 overrules it. Water level 2 still allows
    // fire while 3 puts it out.
    const Case cases[] = {
        {0x40, 0, true},          {0x40, 2, true},          {0x40, 3, false},
        {0x40 | 0x100, 0, false}, {0x40 | 0x200, 0, false}, {0x0, 0, false},
    };
    // A source stays with its entity, so every case uses a new number and starts without the
    // firing state of the case before.
    int entnum = 1;
    for (const Case& c : cases)
    {
        Carrier(entnum, W_FLAME, c.eFlags);
        // The carriers here are entities 1 to 6, not the local player, yet the local player's
        // predicted water level decides for them.
        cg().predictedPlayerState.waterlevel = c.waterlevel;
        CG_Flame_Update_Source(0);
        const flameSource_t* source = Flame_Source_Get(entnum);
        ASSERT_NE(source, nullptr) << entnum;
        EXPECT_EQ(source->bIsFiring, c.firing) << std::hex << c.eFlags << " water " << c.waterlevel;
        EXPECT_EQ(bool(arrays_.entities[entnum].bMuzzleFlash), c.firing);
        // Dropping the carrier from the snapshot keeps later passes, which run with another water
        // level, from updating it again.
        arrays_.entities[entnum].nextValid = 0;
        ++entnum;
    }
}

TEST_F(FlameSourceTest, FlameTestMakesEveryClientCarrierFireButNotTheServer)
{
    Dvar_SetBoolByName("flame_test", true);
    // The carrier has no flags set, so the dvar alone can be what makes it fire.
    Carrier(4);
    CG_Flame_Update_Source(0);
    ASSERT_NE(Flame_Source_Get(4), nullptr);
    EXPECT_TRUE(Flame_Source_Get(4)->bIsFiring);

    flameWeaponConfig_t idle = Config(false);
    idle.fTable = &thirdPerson_;
    SV_Flame_Update_Source(4, &idle, 1000);
    EXPECT_FALSE(SV_Flame_Source_Get(4)->bIsFiring);
}

TEST_F(FlameSourceTest, OnlyGasCarriersBelowTheEventTypesGetASource)
{
    // All four carriers have the firing flag, so a missing source can be put down to the weapon,
    // the entity type or the validity, and not to an idle trigger.
    Carrier(1, W_RIFLE, 0x40);
    Carrier(2, W_FLAME, 0x40).nextState.eType = ET_EVENTS;
    Carrier(3, W_FLAME, 0x40).nextValid = 0;
    Carrier(4, 0, 0x40); // no weapon definition in slot 0
    defs_[W_TANKFLAME].weapType = WEAPTYPE_GAS;
    CG_Flame_Update_Source(0);
    for (int entnum = 1; entnum <= 4; ++entnum)
        EXPECT_EQ(Flame_Source_Get(entnum), nullptr) << entnum;

    // Without a next snapshot nothing is looked at.
    Carrier(5, W_FLAME, 0x40);
    // Entity 5 meets every other condition, which leaves the missing snapshot as the reason it
    // gets no source.
    cg().nextSnap = nullptr;
    CG_Flame_Update_Source(0);
    EXPECT_EQ(Flame_Source_Get(5), nullptr);
}

TEST_F(FlameSourceTest, TheMuzzleFlashShowsEvenWithoutAFreeSource)
{
    // Entities 100 to 131 use up the client's pool, so neither carrier below can get a source.
    for (int entnum = 100; entnum < 100 + FLAME_SOURCE_COUNT; ++entnum)
        ASSERT_NE(Flame_Source_Alloc(entnum, 0), nullptr);
    centity_s& player = Carrier(PLAYER, W_FLAME, 0x40);
    centity_s& other = Carrier(6, W_FLAME, 0x40);
    player.lastMuzzleFlash = cg().time - 101; // older than the rechamber time
    // A stamp of 17 is far older than the rechamber time, so if it survives, the entity was passed
    // over and not judged too recent.
    other.lastMuzzleFlash = 17;
    CG_Flame_Update_Source(0);
    EXPECT_TRUE(player.bMuzzleFlash);
    EXPECT_EQ(player.lastMuzzleFlash, cg().time);
    EXPECT_TRUE(other.bMuzzleFlash);
    EXPECT_EQ(other.lastMuzzleFlash, 17) << "only the first-person entity keeps the flash time";
    EXPECT_EQ(Flame_Source_Get(PLAYER), nullptr);
    EXPECT_EQ(Flame_Source_Get(6), nullptr);

    // A flash newer than the rechamber time is kept.
    player.lastMuzzleFlash = cg().time - 50;
    // The stamp is 4950 and the clock moves to 5010. The flash is then 60 ms old, under the limit
    // of 100, so it must still read 4950, which is the new time less 60.
    cg().time += 10;
    CG_Flame_Update_Source(0);
    EXPECT_EQ(player.lastMuzzleFlash, cg().time - 60);
}

TEST_F(FlameSourceTest, EachViewBurnsWithItsOwnTableAndMuzzleObject)
{
    Carrier(PLAYER, W_FLAME, 0x40);
    Carrier(8, W_FLAME, 0x40);
    // Clearing the trace just before the update makes the call list below hold the bone queries of
    // this one pass.
    Com_ClearCallTrace();
    CG_Flame_Update_Source(0);

    const flameSource_t* mine = Flame_Source_Get(PLAYER);
    const flameSource_t* theirs = Flame_Source_Get(8);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->thirdDobjHandle, PLAYER);
    EXPECT_EQ(mine->firstDobjHandle, CG_WeaponDObjHandle(W_FLAME));
    EXPECT_EQ(theirs->thirdDobjHandle, 8);
    EXPECT_EQ(mine->firstBoneIndex, FLAME_BONE_NONE); // no objects in this test: no muzzle bone found
    EXPECT_EQ(theirs->thirdBoneIndex, FLAME_BONE_NONE);
    // The first-person muzzle is asked first, then the third-person one.
    const std::string view = std::to_string(CG_WeaponDObjHandle(W_FLAME));
    // Entity 0 is handled before entity 8, with two queries each. The view handle appears in both
    // pairs because it is derived from the weapon, which the two share; the other handle is the
    // entity number.
    EXPECT_EQ(TracedCallArgs("FX_GetBoneOrientation"),
              (std::vector<std::string>{"0 " + view + " 254", "0 0 254", "0 " + view + " 254", "0 8 254"}));
    // Each view's table gets a render record.
    ASSERT_EQ(numFlameVars, 2);
    EXPECT_STREQ(flameVarList[0].name, "ft_fp");
    EXPECT_STREQ(flameVarList[1].name, "ft_3p");
}

TEST_F(FlameSourceTest, AVehicleFlamesWithItsFirstGasGunnerSeat)
{
    // The global vehicle table is swapped for a local one, so the old pointer is put back right
    // after the update. It must happen before the first ASSERT, which would leave the test on
    // failure with the global pointing into a destroyed vector.
    std::vector<vehicle_info_t> vehicles(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* savedVehicles = cg_vehicleInfos;
    cg_vehicleInfos = vehicles.data();
    // A copy under its own name tells seat 2 from seat 3, as both seats hold gas weapons that
    // would otherwise share one table.
    flameTable tank = thirdPerson_;
    tank.name = "ft_tank";
    defs_[W_TANKFLAME].flameTableThirdPersonPtr = &tank;
    vehicles[1].gunnerWeaponIndex[0] = W_RIFLE;
    // Seat 0 is skipped for its bullet weapon, and seat 2 must win over seat 3 because it comes
    // first.
    vehicles[1].gunnerWeaponIndex[2] = W_TANKFLAME;
    vehicles[1].gunnerWeaponIndex[3] = W_FLAME;
    vehicles[2].gunnerWeaponIndex[0] = W_RIFLE; // no flamethrower aboard

    for (int entnum : {20, 21})
    {
        // The entity's own weapon is a rifle, so a source can come from the gunner seats alone.
        centity_s& cent = Carrier(entnum, W_RIFLE, 0x40);
        cent.nextState.eType = ET_VEHICLE;
        // The upper bits are filled on purpose: 0x70001 must still lead to vehicles[1], and
        // 0x70002 to vehicles[2].
        cent.nextState.un2.vehicleState.vehicleType = 0x70000 | (entnum == 20 ? 1 : 2);
    }
    CG_Flame_Update_Source(0);
    cg_vehicleInfos = savedVehicles;

    ASSERT_NE(Flame_Source_Get(20), nullptr);
    EXPECT_EQ(Flame_Source_Get(20)->firstDobjHandle, CG_WeaponDObjHandle(W_TANKFLAME));
    EXPECT_TRUE(Flame_Source_Get(20)->bIsFiring);
    ASSERT_EQ(numFlameVars, 1);
    EXPECT_STREQ(flameVarList[0].name, "ft_tank");
    EXPECT_EQ(Flame_Source_Get(21), nullptr);
}

TEST_F(FlameSourceTest, InSplitScreenOnlyTheFirstPersonEntityFlames)
{
    splitscreen = Dvar_RegisterBool("splitscreen", true, 0, "test");
    Carrier(PLAYER, W_FLAME, 0x40);
    Carrier(8, W_FLAME, 0x40);
    CG_Flame_Update_Source(0);
    ASSERT_NE(Flame_Source_Get(8), nullptr); // taken, and told its objects
    EXPECT_EQ(Flame_Source_Get(8)->thirdDobjHandle, 8);
    // Entity 8 has the same firing flag as the player, so split screen is what keeps it idle.
    EXPECT_FALSE(Flame_Source_Get(8)->bIsFiring);
    EXPECT_TRUE(Flame_Source_Get(PLAYER)->bIsFiring);
}
} // namespace
