// The vehicle table: its 64 slots, the spawn's model and tag checks, the skipped map types, the
// collision-map link, freeing, and the immunity and driving queries.
#include "veh_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "script/scr_error.h"
#include "vehicle/veh_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Pointer subtraction turns the record's address into its index in level.vehicles, so the entity
// must already own a record from that table.
int Slot(const gentity_s* e)
{
    return static_cast<int>(e->scr_vehicle - level.vehicles);
}

// Fills the table in order, overflows it by one, then frees two slots and spawns again to see
// which is reused. The slot checks rely on the table being empty at the start, since spawn i has
// to land in slot i.
TEST_F(VehicleTest, TheSixtyFifthSpawnIsADropErrorAndAFreedSlotIsTheFirstTakenAgain)
{
    std::vector<gentity_s*> vehicles;
    for (int i = 0; i < MAX_VEHICLES; ++i)
        vehicles.push_back(Vehicle("jeep", "vehicle_jeep", {static_cast<float>(i * 200), 0, 0}));
    for (int i = 0; i < MAX_VEHICLES; ++i)
        ASSERT_EQ(Slot(vehicles[i]), i);
    // This entity is only prepared here; the explicit G_SpawnVehicle calls below are what ask for
    // a table slot.
    gentity_s* extra = VehicleEntity("vehicle_jeep");
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Hit max vehicle count [64]\n", G_SpawnVehicle(extra, "jeep", 0));
    // The refused spawn must leave the entity without a record, and the same entity is spawned
    // again once slots are free.
    EXPECT_EQ(extra->scr_vehicle, nullptr);

    // Freeing the entity frees its slot; of two free slots the lower is taken.
    G_FreeEntity(vehicles[40]);
    // Slot 40 is freed before slot 7, so a table that handed slots back in the order they were
    // freed would give 40 to the next spawn instead of 7.
    G_FreeEntity(vehicles[7]);
    // A record whose entNum is ENTITYNUM_NONE is a free slot.
    EXPECT_EQ(level.vehicles[7].entNum, ENTITYNUM_NONE);
    G_SpawnVehicle(extra, "jeep", 0);
    EXPECT_EQ(Slot(extra), 7);
    EXPECT_EQ(level.vehicles[7].entNum, extra->s.number);
    EXPECT_EQ(level.vehicles[40].entNum, ENTITYNUM_NONE);
}

TEST_F(VehicleTest, SpawnSetsUpTheEntityAndTheRecord)
{
    gentity_s* e = Vehicle("tank", "vehicle_tank", {100, 50, 8});
    ASSERT_NE(e->scr_vehicle, nullptr);
    const scr_vehicle_s& veh = *e->scr_vehicle;
    EXPECT_EQ(e->s.eType, ET_VEHICLE);
    EXPECT_EQ(e->handler, EH_VEHICLE_INIT);
    EXPECT_EQ(e->r.contents, 0x2080);
    EXPECT_EQ(e->clipmask, 0x810211);
    EXPECT_EQ(e->nextthink, level.time + 50);
    EXPECT_EQ(veh.entNum, e->s.number);
    EXPECT_EQ(veh.targetEnt, ENTITYNUM_NONE);
    EXPECT_EQ(veh.waitNode, -1);
    EXPECT_FLOAT_EQ(veh.maxDragSpeed, 1056.0f);
    EXPECT_FLOAT_EQ(veh.hover.hoverRadius, 30.0f);
    EXPECT_EQ(veh.seats[9]._occupantEntNum, ENTITYNUM_NONE);
    EXPECT_FLOAT_EQ(veh.phys.origin[0], 100.0f);
    EXPECT_FLOAT_EQ(veh.phys.maxAngleVel[1], 90.0f);
    // This is the largest finite float, a position no vehicle would really have, so the cache
    // starts out matching no place on the map.
    EXPECT_FLOAT_EQ(veh.vehicle_cache.lastOrigin[0], 3.4028235e38f);
    EXPECT_EQ(veh.vehicle_cache.hit_indices[5], -1);
    // The bone cache: present tags found, absent ones -1, the tank's six wheels.
    for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
        EXPECT_GE(veh.boneIndex.wheel[i], 0) << i;
    // Bone numbers depend on the model, so a found tag is checked only for being non-negative,
    // while -1 is the exact mark of an absent one.
    EXPECT_GE(veh.boneIndex.barrel, 0);
    EXPECT_GE(veh.boneIndex.flash[0], 0);
    EXPECT_EQ(veh.boneIndex.flash[1], -1);
    EXPECT_EQ(veh.boneIndex.detach, -1);
}

// A missing required tag does not fail the spawn: the entity still gets a record, but both its
// definition and its model are replaced by the default ones.
TEST_F(VehicleTest, AModelMissingAWheelComesUpAsTheDefaultVehicleWithAWarning)
{
    gentity_s* e = Vehicle("jeep", "vehicle_jeep_broken");
    ASSERT_NE(e->scr_vehicle, nullptr);
    EXPECT_STREQ(Info(e)->name, "defaultvehicle");
    EXPECT_STREQ(SL_ConvertToString(G_ModelName(e->model), SV), "defaultvehicle");
    const std::string console = ConsoleText(15);
    // The first warning names the model and the missing tag, the second reports the switch to the
    // defaults; both must be printed.
    EXPECT_NE(
        console.find("WARNING: vehicle model 'vehicle_jeep_broken' is missing 'tag_wheel_back_right'\n"),
        std::string::npos)
        << console;
    EXPECT_NE(console.find("WARNING: vehicle 'vehicle_jeep_broken' is missing a required tag! switching to "
                           "default vehicle model and info.\n"),
              std::string::npos)
        << console;
}

TEST_F(VehicleTest, TheMapsMultiplayerTanksSpawnNothing)
{
    struct Case
    {
        const char* type;
        bool vehicle;
    };
    // All three maps use the jeep model and differ only in vehicletype, so the type alone decides
    // the result. The plain jeep shows that the map text itself does spawn a vehicle.
    for (const Case& c : {Case{"panzer4_mp", false}, Case{"t34_mp", false}, Case{"jeep", true}})
    {
        SpawnMap(
            std::string("{ \"classname\" \"script_vehicle\" \"model\" \"vehicle_jeep\" \"vehicletype\" \"") +
            c.type + "\" }\n");
        const std::vector<gentity_s*> spawned = Spawned();
        ASSERT_FALSE(spawned.empty()) << c.type;
        // A skipped type still leaves an entity behind; it only lacks a vehicle record.
        gentity_s* e = spawned.back();
        EXPECT_EQ(e->scr_vehicle != nullptr, c.vehicle) << c.type;
        if (!c.vehicle)
        {
            // Outside a script call a script error stops the game.
            const CaughtHostStop stop = CatchHostStop([&] { VEH_GetVehicle(e->s.number); });
            EXPECT_TRUE(stop.stopped);
            EXPECT_NE(PrintHistory().find("entity " + std::to_string(e->s.number) +
                                          " doesn't have a script_vehicle\n"),
                      std::string::npos);
        }
        G_FreeEntity(e);
    }
}

TEST_F(VehicleTest, ACollisionMapMatchesTheModelNameWithOrWithoutTheLegacyFolder)
{
    struct Case
    {
        const char* targetname;
        const char* brushModel;
        int contents; // of the vehicle after the level's set-up
    };
    // The second name differs from the model in its folder prefix and in case, so both must be
    // ignored for a match. The third names another model, so the jeep keeps its spawn contents of
    // 0x2080.
    const Case cases[] = {
        {"vehicle_jeep", "*1", 0x800000},
        {"xmodel/VEHICLE_JEEP", "*1", 0x800000},
        {"vehicle_tank", "*1", 0x2080},
    };
    for (const Case& c : cases)
    {
        SpawnMap(std::string("{ \"classname\" \"script_vehicle_collmap\" \"model\" \"") + c.brushModel +
                 "\" \"targetname\" \"" + c.targetname +
                 "\" }\n{ \"classname\" \"script_vehicle\" \"model\" \"vehicle_jeep\" \"vehicletype\" "
                 "\"jeep\" }\n");
        gentity_s* collmap = nullptr;
        gentity_s* vehicle = nullptr;
        // The conditional picks which pointer is assigned: a script_vehicle goes to vehicle,
        // anything else to collmap.
        for (gentity_s* e : Spawned())
            (Classname(e) == "script_vehicle" ? vehicle : collmap) = e;
        ASSERT_TRUE(collmap && vehicle);
        ASSERT_NE(vehicle->scr_vehicle, nullptr) << c.targetname;
        EXPECT_EQ(collmap->s.eType, ET_VEHICLE_COLLMAP);
        EXPECT_EQ(collmap->r.contents, 0);
        // A map's vehicles take their collision maps once every entity has spawned.
        EXPECT_EQ(vehicle->r.contents, 0x2080);
        G_SetupScrVehicles();
        EXPECT_EQ(vehicle->r.contents, c.contents) << c.targetname;
        G_FreeEntity(vehicle);
        G_FreeEntity(collmap);
    }
}

TEST_F(VehicleTest, FreeingDropsTurretAimsAtTheFreedEntity)
{
    gentity_s* a = Vehicle("jeep", "vehicle_jeep");
    gentity_s* b = Vehicle("jeep", "vehicle_jeep", {500, 0, 0});
    gentity_s* target = Ent(ET_GENERAL, "stub", {0, 300, 0});
    // Both vehicles aim at one target, so the freeing has to go through every vehicle aiming at
    // it, not stop at the first.
    a->scr_vehicle->targetEnt = b->scr_vehicle->targetEnt = target->s.number;
    a->scr_vehicle->hasTarget = b->scr_vehicle->hasTarget = 1;
    target->flags |= 0x800000;
    G_FreeEntity(target);
    EXPECT_EQ(a->scr_vehicle->targetEnt, ENTITYNUM_NONE);
    EXPECT_EQ(b->scr_vehicle->hasTarget, 0);

    // The pointer is kept because G_FreeVehicle clears the entity's own link, while the record
    // stays readable as part of the table.
    scr_vehicle_s* record = a->scr_vehicle;
    G_FreeVehicle(a);
    EXPECT_EQ(record->entNum, ENTITYNUM_NONE);
    EXPECT_EQ(a->scr_vehicle, nullptr);
    EXPECT_EQ(a->handler, EH_VEHICLE_FREED);
    EXPECT_EQ(a->nextthink, 0);
    EXPECT_EQ(a->takedamage, 0);
}

TEST_F(VehicleTest, ImmunityFollowsTheDefinitionsSwitches)
{
    gentity_s* e = Vehicle("tank", "vehicle_tank");
    // The switches live in the definition found through infoIdx, not in the vehicle's record, so
    // the loop below changes them there.
    vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
    WeaponDef heavy{};
    heavy.projExplosion = WEAPPROJEXP_HEAVY;
    // The table will point at a local WeaponDef, so the old entry must be put back before the test
    // returns or the pointer would dangle.
    WeaponDef* const saved = bg_weaponDefs[1];
    bg_weaponDefs[1] = &heavy;
    enum Switch
    {
        BULLET = 1,
        AP = 2,
        GRENADE = 4,
        PROJECTILE = 8,
        SPLASH = 16,
        HEAVY = 32
    };
    struct Case
    {
        int switches;
        int mod;
        int dflags;
        int weapon;
        bool immune;
    };
    // With dflags 2, the AP switch lets through bullets, grenade splash and direct projectiles,
    // but not projectile splash. Weapon 1 is the heavy one: GRENADE | AP with MOD_GRENADE stays
    // immune there, though GRENADE alone suffices for weapon 0. MOD_EXPLOSIVE does damage with no
    // switch set, while melee and crush do none even with all of them set.
    const Case cases[] = {
        {0, MOD_RIFLE_BULLET, 0, 0, true},
        {BULLET, MOD_PISTOL_BULLET, 0, 0, false},
        {AP, MOD_RIFLE_BULLET, 0, 0, true},
        {AP, MOD_RIFLE_BULLET, 2, 0, false},
        {GRENADE, MOD_GRENADE, 0, 0, false},
        {AP, MOD_GRENADE_SPLASH, 2, 0, false},
        // A heavy explosive counts only its own switch.
        {GRENADE | AP, MOD_GRENADE, 2, 1, true},
        {HEAVY, MOD_GRENADE_SPLASH, 0, 1, false},
        {PROJECTILE, MOD_PROJECTILE, 0, 0, false},
        {AP, MOD_PROJECTILE, 2, 0, false},
        {AP, MOD_PROJECTILE_SPLASH, 2, 0, true},
        {SPLASH, MOD_PROJECTILE_SPLASH, 0, 0, false},
        {0, MOD_EXPLOSIVE, 0, 0, false},
        {~0, MOD_MELEE, 2, 0, true},
        {~0, MOD_CRUSH, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        // All six switches are rewritten on each pass, so nothing carries over between cases.
        // Switches 6, for example, turns on only armorPiercingDamage and grenadeDamage.
        info->bulletDamage = (c.switches & BULLET) != 0;
        info->armorPiercingDamage = (c.switches & AP) != 0;
        info->grenadeDamage = (c.switches & GRENADE) != 0;
        info->projectileDamage = (c.switches & PROJECTILE) != 0;
        info->projectileSplashDamage = (c.switches & SPLASH) != 0;
        info->heavyExplosiveDamage = (c.switches & HEAVY) != 0;
        EXPECT_EQ(G_IsVehicleImmune(e, c.mod, c.dflags, c.weapon), c.immune)
            << "switches " << c.switches << " mod " << c.mod << " dflags " << c.dflags;
    }
    bg_weaponDefs[1] = saved;
}

TEST_F(VehicleTest, ARiderOfAPathOrGoalVehicleOrOfArtilleryNeverDrivesIt)
{
    struct Case
    {
        const char* type;
        const char* model;
        int flags;
        bool driving;
    };
    const Case cases[] = {
        {"jeep", "vehicle_jeep", 0, true},
        {"jeep", "vehicle_jeep", VEH_FLAG_ON_PATH, false},
        {"jeep", "vehicle_jeep", VEH_FLAG_GOAL_MOVE, false},
        {"artillery", "stub", 0, false},
    };
    gentity_s& player = g_entities[0];
    player.client = &client_;
    for (const Case& c : cases)
    {
        gentity_s* e = Vehicle(c.type, c.model);
        ASSERT_NE(e->scr_vehicle, nullptr);
        // The assignment replaces the whole flag word, so the case's flag is the only one set.
        e->scr_vehicle->flags = c.flags;
        // Being a driver takes both this owner link and EF_VEHICLE_ACTIVE; the second check below
        // keeps the link and clears only the flag.
        player.r.ownerNum.setEnt(e);
        client_.ps.eFlags = EF_VEHICLE_ACTIVE;
        EXPECT_EQ(G_IsPlayerDrivingVehicle(&player), c.driving) << c.type << " " << c.flags;
        // Out of the vehicle, no one drives.
        client_.ps.eFlags = 0;
        EXPECT_FALSE(G_IsPlayerDrivingVehicle(&player));
        // The link is dropped before the vehicle is freed, so the player never refers to a freed
        // entity.
        player.r.ownerNum.setEnt(nullptr);
        G_FreeEntity(e);
    }
    player.client = nullptr;
}

TEST_F(VehicleTest, NetworkedAnglesSaturateInFixedPoint)
{
    struct Case
    {
        float degrees;
        int fixed;
    };
    // One degree is 32 steps: 1.5 gives 48, and 0.03 gives 0.96, which is cut to 0 rather than
    // rounded to 1. Results are held to the signed 16-bit range, so 1024 would be 32768 and
    // becomes 32767, while -1024 fits exactly as -32768. The 1e30 case is far beyond an int, so
    // the limit has to be applied before the conversion to an integer.
    const Case cases[] = {{0, 0},          {1.5f, 48},           {-1.5f, -48},
                          {0.03f, 0},      {1023.96875f, 32767}, {1024, 32767},
                          {-1024, -32768}, {-5000, -32768},      {1e30f, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(VEH_DegreesToFixed(c.degrees), c.fixed) << c.degrees;
}
} // namespace
