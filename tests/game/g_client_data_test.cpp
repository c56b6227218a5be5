// The client game's data of actors, corpses and vehicles: which entity gets which special index, whose
// prone record lands in which slot, and what free slots leave alone.
#include "game/g_client_data.h"

#include "support/test_support.h"

#include "ai/actor_local.h"
#include "game/g_local.h"
#include "ai/sentient_local.h"
#include "game_script/scr_data.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstring>

namespace
{
// memset fills level.specialIndex with this byte before each test, so an entry still equal to it
// was never written. A zero fill could not show that, because 0 is itself a possible index.
constexpr uint8_t kUntouched = 0xAB;

// Builds an empty level from the global arrays, with every table holding its free value. Each test
// then fills a few slots, calls G_SendClientMessages and checks both what was written and what was
// left alone.
class GClientDataTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
        std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
        // The memset above also wiped the entity numbers, so each entity gets its own index back.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        // Resetting level drops its array pointers, so they have to be bound again after this
        // line, not before it.
        level = {};
        level.gentities = g_entities;
        level.actors = g_actors;
        level.sentients = g_sentients;
        level.vehicles = vehicles_;
        level.time = 4200;
        // A zeroed entNum would name entity 0, so a free vehicle slot has to hold ENTITYNUM_NONE.
        for (scr_vehicle_s& v : vehicles_)
            v.entNum = ENTITYNUM_NONE;
        // Likewise a free corpse slot holds -1. An entity number of 0 or above marks it as used.
        for (corpseInfo_t& c : g_scr_data.actorCorpseInfo)
            c = {nullptr, -1, {}};
        std::memset(level.specialIndex, kUntouched, sizeof(level.specialIndex));
        // The marker -1 is used by no actor or corpse here, so a slot that still reads -1 received
        // no copy.
        for (actor_prone_info_s& p : level.cgData_actorProneInfo)
            p = Prone(-1);
    }

    void TearDown() override
    {
        // The corpse table is global and outlives the fixture, so it is freed again for whichever
        // test runs next.
        for (corpseInfo_t& c : g_scr_data.actorCorpseInfo)
            c = {nullptr, -1, {}};
        EngineTest::TearDown();
    }

    // Puts the marker in two fields, so a test can tell whose record was copied and that more than
    // the time came along: 333 gives a body height of 166.5.
    static actor_prone_info_s Prone(int marker)
    {
        actor_prone_info_s p = {};
        p.prone = true;
        p.iProneTime = marker;
        p.fBodyHeight = static_cast<float>(marker) * 0.5f;
        return p;
    }

    // Actor slot i, in use, on entity number with a sentient of the team.
    static void MakeActor(int slot, int number, team_t team, int marker)
    {
        // The actor and its sentient share one slot number, so each slot may be used once per
        // test.
        actor_s* a = &g_actors[slot];
        a->inuse = 1;
        a->ent = &g_entities[number];
        a->sentient = &g_sentients[slot];
        a->sentient->eTeam = team;
        a->ProneInfo = Prone(marker);
        g_entities[number].actor = a;
    }

    scr_vehicle_s vehicles_[MAX_VEHICLES] = {};
};

TEST_F(GClientDataTest, AFreeCorpseSlotChangesNothing)
{
    // Corpse slot 3 is the only one in use. Its index and prone slot are both MAX_GAME_ACTORS + 3,
    // since corpses are numbered after the actors.
    g_scr_data.actorCorpseInfo[3] = {nullptr, 40, Prone(333)};
    G_SendClientMessages();
    for (int number = 0; number < MAX_GENTITIES; ++number)
        EXPECT_EQ(level.specialIndex[number], number == 40 ? MAX_GAME_ACTORS + 3 : kUntouched) << number;
    for (int slot = 0; slot < MAX_PRONE_INFOS; ++slot)
        EXPECT_EQ(level.cgData_actorProneInfo[slot].iProneTime, slot == MAX_GAME_ACTORS + 3 ? 333 : -1)
            << slot;
    EXPECT_FLOAT_EQ(level.cgData_actorProneInfo[MAX_GAME_ACTORS + 3].fBodyHeight, 166.5f);
    EXPECT_EQ(level.snapTime, 4200);
}

TEST_F(GClientDataTest, ActorsCorpsesAndVehiclesEachGetTheirOwnIndexAndTheCorpseComesLast)
{
    MakeActor(2, 10, TEAM_AXIS, 20);
    MakeActor(5, 11, TEAM_ALLIES, 50);
    // Actor 5's entity has just become corpse 4 while its actor slot is still in use.
    g_scr_data.actorCorpseInfo[4] = {nullptr, 11, Prone(444)};
    vehicles_[2].entNum = 12;
    vehicles_[63].entNum = 13;
    level.bRegisterItems = 1;
    G_SendClientMessages();

    // Entity 10 and entity 12 both read 2, one as actor 2 and the other as vehicle 2. An index is
    // unique only within its kind of entity.
    EXPECT_EQ(level.specialIndex[10], 2);
    // Both actor slot 5 and corpse slot 4 name entity 11. The corpse's index stands, so corpses
    // must be written after actors.
    EXPECT_EQ(level.specialIndex[11], MAX_GAME_ACTORS + 4);
    EXPECT_EQ(level.specialIndex[12], 2);
    EXPECT_EQ(level.specialIndex[13], 63);
    EXPECT_EQ(level.specialIndex[14], kUntouched);
    // The unused vehicles all carry ENTITYNUM_NONE, and none of them may write an index through
    // it.
    EXPECT_EQ(level.specialIndex[ENTITYNUM_NONE], kUntouched);

    EXPECT_EQ(level.cgData_actorProneInfo[2].iProneTime, 20);
    // Losing the entity's index to the corpse does not cost actor 5 its own prone slot.
    EXPECT_EQ(level.cgData_actorProneInfo[5].iProneTime, 50);
    EXPECT_EQ(level.cgData_actorProneInfo[MAX_GAME_ACTORS + 4].iProneTime, 444);
    EXPECT_EQ(level.cgData_actorProneInfo[3].iProneTime, -1);
    EXPECT_EQ(level.cgData_actorTeam[2], TEAM_AXIS);
    EXPECT_EQ(level.cgData_actorTeam[5], TEAM_ALLIES);
    // No actor follows the player yet, so none is on the compass.
    EXPECT_EQ(level.cgData_actorOnCompass[2], 0);
    EXPECT_EQ(level.cgData_actorOnCompass[5], 0);
    // The registered items were published.
    EXPECT_EQ(level.bRegisterItems, 0);
}
} // namespace
