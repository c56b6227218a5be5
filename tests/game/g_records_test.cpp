// The game's records as the server loop and the collision model reach them: through the entity table,
// the offsets the game registers, and the owner handle of the shared part.
#include "tests/collision/cm_fixture.h"

#include "collision/sv_world.h"
#include "ai/actor_local.h"
#include "game/g_local.h"
#include "ai/sentient_local.h"
#include "server/sv_world_data.h"

#include <cstddef>
#include <cstring>

// The game's pools are the server's counts.
static_assert(MAX_GAME_ACTORS == MAX_ACTORS);
static_assert(MAX_GAME_CLIENTS == MAX_CLIENTS);

namespace
{
gclient_s g_testClients[MAX_GAME_CLIENTS];
actor_s g_testActors[MAX_GAME_ACTORS];
sentient_s g_testSentients[MAX_SENTIENTS];

class GameRecordsTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Load(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(g_testClients), 0, sizeof(g_testClients));
        std::memset(sv.svEntities, 0, sizeof(sv.svEntities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        // The registration the game makes at level start.
        SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), &g_testClients[0].ps,
                          sizeof(gclient_s), g_testActors, sizeof(actor_s));
        SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
        SV_LocateGameClients(offsetof(gentity_s, client));
        SV_LocateGameSentients(offsetof(gentity_s, sentient));
        CM_ClearWorld();
    }

    void TearDown() override
    {
        SV_LocateGameData(nullptr, 0, 0, nullptr, 0, nullptr, 0);
        SV_LocateGameEntityParts(0, 0);
        CollisionTest::TearDown();
    }

    // A body of 20 units at (x, 0, 50), owned by owner (-1: none), linked into the world.
    gentity_s* Body(int n, float x, int owner)
    {
        gentity_s* ent = &g_entities[n];
        ent->r.inuse = 1;
        ent->r.contents = CONTENTS_BODY;
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -10;
            ent->r.maxs[i] = 10;
        }
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[2] = 50;
        ent->r.ownerNum.number = (uint16_t)(owner + 1);
        SV_LinkEntity(ent);
        return ent;
    }
};

TEST_F(GameRecordsTest, TheServerFindsEachEntitysStateAndSharedPart)
{
    for (int n : {0, 1, 511, ENTITYNUM_WORLD, ENTITYNUM_NONE})
    {
        svEntity_s* sve = SV_SvEntityForNum(n);
        EXPECT_EQ(SV_GEntityStateForSvEntity(sve), &g_entities[n].s) << n;
        EXPECT_EQ(SV_GEntitySharedForSvEntity(sve), &g_entities[n].r) << n;
        EXPECT_EQ(SV_GEntityState(&g_entities[n]), &g_entities[n].s) << n;
        EXPECT_EQ(SV_GEntityShared(&g_entities[n]), &g_entities[n].r) << n;
        EXPECT_EQ(SV_SvEntityForGentity(&g_entities[n]), sve) << n;
    }
    // The player state the server reads is the client record's own.
    EXPECT_EQ(sv.gameClients, &g_testClients[0].ps);
    EXPECT_EQ(sv.gameClientSize, (int)sizeof(gclient_s));
}

TEST_F(GameRecordsTest, ClientAndSentientAreToldByTheirOwnPointersOnly)
{
    gentity_s* player = &g_entities[0];
    gentity_s* actor = &g_entities[7];
    EXPECT_FALSE(SV_GEntityHasClient(0));
    EXPECT_FALSE(SV_GEntityHasSentient(0));
    // Pointers beside them set: still neither (a registered offset one byte off reads these).
    player->actor = g_testActors;
    player->scr_vehicle = reinterpret_cast<scr_vehicle_s*>(g_testActors);
    EXPECT_FALSE(SV_GEntityHasClient(0));
    EXPECT_FALSE(SV_GEntityHasSentient(0));
    player->client = &g_testClients[0];
    player->sentient = &g_testSentients[0];
    EXPECT_TRUE(SV_GEntityHasClient(0));
    EXPECT_TRUE(SV_GEntityHasSentient(0));
    actor->actor = &g_testActors[3];
    actor->sentient = &g_testSentients[4];
    EXPECT_FALSE(SV_GEntityHasClient(7));
    EXPECT_TRUE(SV_GEntityHasSentient(7));
    player->client = nullptr;
    EXPECT_FALSE(SV_GEntityHasClient(0));
}

TEST_F(GameRecordsTest, LinkedEntitiesAreFoundAndTheirOwnerHandleIsHonoured)
{
    Body(5, 100, -1);
    Body(6, 200, 5); // owned by 5
    Body(9, 300, -1);
    int list[8];
    const float mins[3] = {0, -50, 0};
    const float maxs[3] = {400, 50, 100};
    int count = CM_AreaEntities(mins, maxs, list, 8, CONTENTS_BODY);
    ASSERT_EQ(count, 3);
    bool seen[MAX_GENTITIES] = {};
    for (int i = 0; i < count; ++i)
        seen[list[i]] = true;
    EXPECT_TRUE(seen[5] && seen[6] && seen[9]);
    // A trace made for entity 5 passes through what it owns and stops at the next body.
    IgnoreEntParams ig;
    SV_SetupIgnoreEntParams(&ig, 5);
    const float start[3] = {150, 0, 50};
    const float end[3] = {1000, 0, 50};
    const float zero[3] = {0, 0, 0};
    trace_t tr;
    SV_Trace(&tr, start, zero, zero, end, &ig, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(tr.hitId, 9);
    // Without the handle 6 is in the way.
    g_entities[6].r.ownerNum = {};
    SV_LinkEntity(&g_entities[6]);
    SV_Trace(&tr, start, zero, zero, end, &ig, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr.hitId, 6);
}
} // namespace
