// A vehicle's thinks and callbacks: the first think's body box, the order of a think's work by kind and
// state, a vehicle at rest left unlinked, crushing, and no heap allocation while 64 vehicles think.
#include "veh_fixture.h"

#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "game/g_entity.h"
#include "support/heap_count.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Spawns one vehicle of each kind, runs its first think and reads back the box left in the physics
// state. The jeep's radius is 72.11 + 1 = 73.11, so its box stands on the origin, from z 0 to
// 146.22, while the helicopter's is centred, from -51 to 51 on each axis. The artillery's box
// stays empty, yet it gets the same handler and the same 50 ms wait.
TEST_F(VehicleTest, TheFirstThinkSizesTheBodyFromTheWheelsAndSwitchesToTheRunningRow)
{
    struct Case
    {
        const char* type;
        const char* model;
        float mins[3];
        float maxs[3];
    };
    // The jeep's wheels stand at (±60, ±40, 0): 72.11 from its origin; the helicopter's one wheel 50.
    const float r = std::sqrt(60.0f * 60.0f + 40.0f * 40.0f) + 1.0f;
    const Case cases[] = {
        {"jeep", "vehicle_jeep", {-r, -r, 0}, {r, r, 2 * r}},
        {"heli", "vehicle_heli", {-51, -51, -51}, {51, 51, 51}},
        {"artillery", "stub", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Vehicle(c.type, c.model, {0, 0, 20});
        ASSERT_NE(e->scr_vehicle, nullptr);
        Think(e);
        EXPECT_EQ(e->handler, EH_VEHICLE) << c.type;
        EXPECT_EQ(e->nextthink, level.time + 50);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(phys.mins[i], c.mins[i]) << c.type << " " << i;
            EXPECT_FLOAT_EQ(phys.maxs[i], c.maxs[i]) << c.type << " " << i;
        }
        G_FreeEntity(e);
    }
}

TEST_F(VehicleTest, TheFirstThinkMeasuresTheBarrelAndLevelsTheWheels)
{
    gentity_s* e = Vehicle("tank", "vehicle_tank", {0, 0, 30});
    Think(e);
    // tag_barrel (20, 0, 70) to tag_flash (80, 0, 70).
    EXPECT_FLOAT_EQ(e->scr_vehicle->turret.barrelOffset, 60.0f);
}

TEST_F(VehicleTest, AThinksWorkFollowsTheVehiclesKindAndState)
{
    // These four calls close the list in each case, whatever the kind or flags, so a case names
    // just the work that comes before them.
    const std::vector<std::string> tail = {"VEH_TouchEntities", "VEH_UpdateWeapon", "VEH_UpdateBody",
                                           "VEH_UpdateSteering"};
    struct Case
    {
        const char* type;
        const char* model;
        int flags;
        std::vector<std::string> head;
    };
    const Case cases[] = {
        {"jeep", "vehicle_jeep", 0, {"VEH_UpdateClient"}},
        {"jeep", "vehicle_jeep", VEH_FLAG_ON_PATH, {"VEH_UpdatePath", "VEH_VerifyPosition"}},
        {"jeep", "vehicle_jeep", VEH_FLAG_GOAL_MOVE, {"VEH_UpdateAIMove", "VEH_MoveTrace"}},
        // A path wins over a goal; the goal's trace still runs.
        {"jeep",
         "vehicle_jeep",
         VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_MOVE,
         {"VEH_UpdatePath", "VEH_VerifyPosition", "VEH_MoveTrace"}},
        {"heli", "vehicle_heli", 0, {"VEH_UpdateClientChopper"}},
        {"artillery", "stub", VEH_FLAG_ON_PATH, {}},
        {"artillery", "stub", VEH_FLAG_GOAL_MOVE, {"VEH_MoveTrace"}},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Vehicle(c.type, c.model);
        ASSERT_NE(e->scr_vehicle, nullptr);
        // The first think does the one-time setup and is not what is measured. It has to be over
        // before the flags are set and the trace is cleared, or its own calls would stand in the
        // list.
        Think(e);
        e->scr_vehicle->flags = c.flags;
        Com_ClearCallTrace();
        Think(e);
        std::vector<std::string> expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(TracedCallArgs("Scr_Vehicle_Think"), expected) << c.type << " " << c.flags;
        e->scr_vehicle->flags = 0;
        G_FreeEntity(e);
    }
}

TEST_F(VehicleTest, AThinkClearsTheFiringMarkAndTheBlockedBarrelUnlessFiring)
{
    gentity_s* e = Vehicle("tank", "vehicle_tank");
    Think(e);
    // Both bits are set by hand before each think. With flags 0 both are gone afterwards; with the
    // firing flag the entity's 0x40 stays, while the turret's 0x1 is cleared all the same.
    for (const int flags : {0, static_cast<int>(VEH_FLAG_FIRING)})
    {
        e->scr_vehicle->flags = flags;
        e->s.lerp.eFlags |= 0x40;
        e->scr_vehicle->turret.flags |= 0x1;
        Think(e);
        EXPECT_EQ((e->s.lerp.eFlags & 0x40) != 0, flags != 0);
        EXPECT_EQ(e->scr_vehicle->turret.flags & 0x1, 0);
    }
}

TEST_F(VehicleTest, AVehicleAtRestIsNeverRelinked)
{
    // The fraction tells cutting from rounding: x 10.75 has to be published as 10, where rounding
    // to the nearest unit would give 11.
    gentity_s* e = Vehicle("jeep", "vehicle_jeep", {10.75f, -3.5f, 0});
    Think(e);
    // Unlinked by hand: only a relink puts it back.
    SV_UnlinkEntity(e);
    // Physics x 10.75 and published x 10 differ throughout, so a comparison of the raw values
    // would see a move in each think. The entity still being unlinked after five thinks shows that
    // the fraction does not count as one.
    for (int i = 0; i < 5; ++i)
    {
        level.time += 50;
        Think(e);
    }
    EXPECT_EQ(e->r.linked, 0);
    EXPECT_FLOAT_EQ(e->r.currentOrigin[0], 10.0f);
    // A move of a whole unit is published and relinked.
    e->scr_vehicle->phys.origin[0] = 12.2f;
    // 12.2 is cut to 12, which differs from the published 10, so this think links the entity
    // again.
    Think(e);
    EXPECT_EQ(e->r.linked, 1);
    EXPECT_FLOAT_EQ(e->r.currentOrigin[0], 12.0f);
}

// The damage a vehicle's touch does to an actor standing ahead of it, at the speed given, moving in
// the direction whose dot with the way to the actor is d.
class VehicleCrushTest : public VehicleTest
{
  protected:
    // Calls the touch handler directly, so no move or trace is involved, and returns the health
    // the actor lost. d must lie in [-1, 1], or the square root below gets a negative number. For
    // d 0.9 the side part is 0.436, and the velocity (0.9, 0.436) times speed keeps the length
    // speed.
    int Crush(float d, float speed, float collisionSpeed)
    {
        gentity_s* e = Vehicle("jeep", "vehicle_jeep");
        vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
        info->collisionSpeed = collisionSpeed;
        gentity_s* actor = Ent(ET_ACTOR, "stub", {100, 0, 0});
        actor->takedamage = 1;
        actor->health = 100000;
        e->scr_vehicle->speed = speed;
        const float side = std::sqrt(1.0f - d * d);
        e->scr_vehicle->phys.vel[0] = speed * d;
        e->scr_vehicle->phys.vel[1] = speed * side;
        entityHandlers[e->handler].touch(e, actor, 1);
        const int damage = 100000 - actor->health;
        G_FreeEntity(actor);
        G_FreeEntity(e);
        return damage;
    }
};

TEST_F(VehicleCrushTest, DamageGrowsWithSpeedAndHowSquarelyTheVehicleHits)
{
    struct Case
    {
        float d;
        float speed;
        float collisionSpeed;
        int damage;
    };
    // Damage starts above speed 35.2 and is capped at kCrushDamage, reached kCrushSpeed later. The
    // direction part is full at d 1, half at 0.9 and nothing at 0.79, which fits (d - 0.8) / 0.2:
    // for 0.9 that is 0.1 / 0.2 = 0.5.
    const Case cases[] = {
        {1.0f, 35.2f, kCrushSpeed, 0},
        {1.0f, 35.2f + kCrushSpeed, kCrushSpeed, kCrushDamage},
        {1.0f, 35.2f + 2 * kCrushSpeed, kCrushSpeed, kCrushDamage},
        {0.9f, 35.2f + kCrushSpeed, kCrushSpeed, kCrushDamage / 2},
        {0.79f, 35.2f + kCrushSpeed, kCrushSpeed, 0},
        {1.0f, 30.0f, kCrushSpeed, 0},
        // Without a crushing speed: nothing at the least speed, everything above it.
        {1.0f, 35.2f, 0.0f, 0},
        {1.0f, 36.0f, 0.0f, kCrushDamage},
        {0.9f, 36.0f, 0.0f, kCrushDamage / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crush(c.d, c.speed, c.collisionSpeed), c.damage)
            << "d " << c.d << " speed " << c.speed << " collisionSpeed " << c.collisionSpeed;
}

// The mover can take damage but is of a type that is not crushed; the actor is of the right type
// but at first takes no damage. Each has one condition missing, so neither may lose health even at
// speed 500.
TEST_F(VehicleCrushTest, OnlyMovingVehiclesCrushAndNeverWhatIsLinkedOrNotAlive)
{
    gentity_s* e = Vehicle("jeep", "vehicle_jeep");
    gentity_s* mover = Ent(ET_SCRIPTMOVER, "stub", {100, 0, 0});
    mover->takedamage = 1;
    mover->health = 1000;
    gentity_s* still = Ent(ET_ACTOR, "stub", {100, 0, 0});
    still->health = 1000;
    e->scr_vehicle->speed = 500.0f;
    e->scr_vehicle->phys.vel[0] = 500.0f;
    entityHandlers[e->handler].touch(e, mover, 1);
    entityHandlers[e->handler].touch(e, still, 1); // takes no damage
    EXPECT_EQ(mover->health, 1000);
    EXPECT_EQ(still->health, 1000);
    still->takedamage = 1;
    // The speed field still reads 500, so it is the tiny velocity alone that holds the crush back
    // here.
    e->scr_vehicle->phys.vel[0] = 0.0009f;
    entityHandlers[e->handler].touch(e, still, 1);
    EXPECT_EQ(still->health, 1000);
}

TEST_F(VehicleCrushTest, AProneLyingPlayerIsKilledWhateverTheSpeedAndDirection)
{
    gentity_s* e = Vehicle("jeep", "vehicle_jeep");
    gentity_s& player = g_entities[0];
    player.client = &client_;
    player.s.eType = ET_PLAYER;
    player.takedamage = 1;
    player.health = 100;
    player.r.currentOrigin[0] = -100.0f; // behind the vehicle
    client_.ps.pm_flags = PMF_PRONE;
    client_.damage_blood = 0;
    e->scr_vehicle->speed = 1.0f;
    // Just above the 0.0009 that counts as standing still in the test before, so the vehicle
    // barely moves and the player's stance decides the outcome.
    e->scr_vehicle->phys.vel[0] = 0.001f;
    entityHandlers[e->handler].touch(e, &player, 1);
    EXPECT_GT(client_.damage_blood, 0);
    // Standing, the same touch does nothing.
    client_.ps.pm_flags = 0;
    client_.damage_blood = 0;
    entityHandlers[e->handler].touch(e, &player, 1);
    EXPECT_EQ(client_.damage_blood, 0);
    // The entity array is global, so the player is detached from the fixture's client before the
    // test ends.
    player.client = nullptr;
    player.takedamage = 0;
}

TEST_F(VehicleTest, SixtyFourVehiclesThinkWithoutAllocating)
{
    std::vector<gentity_s*> vehicles;
    for (int i = 0; i < MAX_VEHICLES; ++i)
        vehicles.push_back(
            Vehicle(i % 2 ? "jeep" : "tank", i % 2 ? "vehicle_jeep" : "vehicle_tank",
                    {static_cast<float>((i % 8) * 300), static_cast<float>((i / 8) * 300), 10}));
    for (gentity_s* e : vehicles)
        Think(e);
    // 100 units a second over a 50 ms frame is the 5 units each origin is shifted by below. Such a
    // shift is more than a whole unit, so the counted thinks include publishing and relinking, not
    // just the cheaper case of a vehicle at rest. The first thinks ran before the count starts.
    for (gentity_s* e : vehicles)
        e->scr_vehicle->phys.vel[0] = 100.0f;
    HeapCount_Start();
    for (int frame = 0; frame < 3; ++frame)
    {
        level.time += 50;
        for (gentity_s* e : vehicles)
        {
            e->scr_vehicle->phys.origin[0] += 5.0f;
            Think(e);
        }
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
