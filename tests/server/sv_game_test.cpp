// The server's services to the game: the skeleton memory of a server step, contact tests, brush models,
// server commands and the per-client lookups by number, the map centre and the counters.
#include "core/dvar_fixture.h"
#include "sv_fixture.h"
#include "tests/collision/cm_fixture.h"

#include "collision/sv_world.h"
#include "server/sv_game.h"
#include "server/sv_world_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Stands in for the game's entity. SV_LocateGameData gets its size as the stride and
// SV_LocateGameEntityParts gets the offsets of its two parts, so the server reaches both without
// knowing this layout.
struct TestEntity
{
    entityState_s s;
    entityShared_t r;
};

TestEntity g_ents[CM_SV_ENTITY_COUNT];

// The result is only for handing to server functions. The memory behind it is a TestEntity, so a
// gentity_s member must not be read through it.
gentity_s* Gent(int n)
{
    return reinterpret_cast<gentity_s*>(&g_ents[n]);
}

// Joins the collision world and registered dvars of its base with server records holding one
// active client in slot 0, and points the server at g_ents.
class GameServicesTest : public DvarTestOn<CollisionTest>
{
  protected:
    void SetUp() override
    {
        StaticPools_Init();
        DvarTestOn<CollisionTest>::SetUp();
        server.SetUp();
        server.Connect(0, CS_ACTIVE);
        // The array is static and outlives a test, so flags, bounds and contents from the last one
        // are wiped here. The tests rely on each field they do not set being zero.
        memset(g_ents, 0, sizeof(g_ents));
        for (int i = 0; i < CM_SV_ENTITY_COUNT; ++i)
            g_ents[i].s.number = i;
        // No player states or actors are given. A test that looks up player states has to call
        // this again with an array of its own.
        SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), nullptr, 0, nullptr, 0);
        SV_LocateGameEntityParts(offsetof(TestEntity, s), offsetof(TestEntity, r));
        MarkConsole();
    }
    void TearDown() override
    {
        server.TearDown();
        DvarTestOn<CollisionTest>::TearDown();
    }
    // A world floor and one inline model: a solid 20-unit cube about its origin.
    void LoadWorld()
    {
        // The floor slab is 16 units thick with its top at z = 0.
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        CMB_Brush cube = {};
        for (int i = 0; i < 3; ++i)
        {
            cube.mins[i] = -10;
            cube.maxs[i] = 10;
        }
        cube.contents = CONTENTS_SOLID | CONTENTS_CLIPSHOT;
        // The first model added here is the one an entity selects with brush model index 1.
        d.models.push_back({cube});
        Load(d);
        memset(sv.svEntities, 0, sizeof(sv.svEntities));
        CM_ClearWorld();
    }
    ServerRecords server;
};

TEST_F(GameServicesTest, SkeletonMemoryIsHandedOutInAlignedStepsAndTakenBackEachStep)
{
    // One step on from -1 would be 0, which the reset passes over to reach 1.
    sv.skelTimeStamp = -1;
    SV_ResetSkeletonCache();
    EXPECT_EQ(sv.skelTimeStamp, 1); // never 0
    char* first = static_cast<char*>(SV_AllocSkelMemory(40));
    char* second = static_cast<char*>(SV_AllocSkelMemory(32));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // The 40 bytes asked for take up 48, the next multiple of 16. The second block's 32 bytes then
    // bring the position to 80.
    EXPECT_EQ(second, first + 48);
    EXPECT_EQ(sv.skelMemPos, 80);

    SV_ResetSkeletonCache();
    EXPECT_EQ(sv.skelTimeStamp, 2);
    // The reset rewinds the position but keeps the highest one reached, here 80.
    EXPECT_EQ(sv.maxSkelMemPos, 80);
    EXPECT_EQ(SV_AllocSkelMemory(16), first);

    // A request past the usable 131,056 bytes gives up the step's skeletons and starts again.
    SV_AllocSkelMemory(SV_SKEL_MEMORY_USABLE - 32);
    MarkConsole();
    // The position was 16 + 131,024 = 131,040, so 32 more bytes would end at 131,072, past the
    // usable size. The memory is rewound and this request gets the first block.
    EXPECT_EQ(SV_AllocSkelMemory(32), first);
    // The stamp moves on as in an ordinary reset, so skeletons stamped 2 no longer count as
    // current.
    EXPECT_EQ(sv.skelTimeStamp, 3);
    EXPECT_EQ(sv.skelMemPos, 32);
    EXPECT_EQ(sv.maxSkelMemPos, SV_SKEL_MEMORY_SIZE); // the request that did not fit counts
    const std::string printed = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_NE(printed.find("WARNING: SV_SKEL_MEMORY_SIZE exceeded\n"), std::string::npos) << printed;

    // No request is larger than the memory.
    EXPECT_COM_ERROR(ERR_DROP,
                     "SV_AllocSkelMemory: 131057 bytes do not fit the skeleton memory of 131056 bytes",
                     SV_AllocSkelMemory(SV_SKEL_MEMORY_USABLE + 1));
}

// Each case places a box 16 units wide near an entity at (100, 0, 10). The cylinder touches while
// the centre distance is below 16 + 8 = 24, so 20 is contact and 24 is not. The outside shape
// works the other way round: with radius 100, contact starts at a centre distance of 44, where the
// box's near face is 36 out.
TEST_F(GameServicesTest, RoundContactShapesOfTheEntityFlags)
{
    entityShared_t& r = g_ents[5].r;
    r.currentOrigin[0] = 100;
    r.currentOrigin[2] = 10;
    struct Case
    {
        const char* what;
        uint16_t svFlags;
        float entityRadius;
        float x;  // of the box centre, from the entity's origin
        float z0; // the box's bottom and top, from the entity's origin
        float z1;
        bool contact;
    };
    const Case cases[] = {
        {"upright cylinder: inside its radius", 0x20, 16, 20, 0, 8, true},
        {"upright cylinder: beyond its radius", 0x20, 16, 24, 0, 8, false},
        {"upright cylinder: resting exactly on top", 0x20, 16, 0, 72, 80, false},
        {"upright cylinder: just below the top", 0x20, 16, 0, 71.5f, 80, true},
        {"upright cylinder: top at the origin height", 0x20, 16, 0, -8, 0, false},
        {"both flags: the cylinder", 0x60, 16, 20, 0, 8, true},
        {"outside shape: inside the inset radius", 0x40, 100, 43, 0, 8, false},
        {"outside shape: at the inset radius", 0x40, 100, 44, 0, 8, true},
        {"outside shape: no height test", 0x40, 100, 80, 500, 508, true},
    };
    for (const Case& c : cases)
    {
        r.svFlags = c.svFlags;
        r.maxs[0] = c.entityRadius;
        // The entity's top is at 10 + 72 = 82. A box bottom at 82 is no contact, one at 81.5 is.
        r.maxs[2] = 72;
        // A box 16 units wide about its centre.
        const float mins[3] = {100 + c.x - 8, -8, 10 + c.z0};
        const float maxs[3] = {100 + c.x + 8, 8, 10 + c.z1};
        EXPECT_EQ(SV_EntityContact(mins, maxs, Gent(5)), c.contact) << c.what;
    }
}

TEST_F(GameServicesTest, WithoutFlagsTheCollisionModelIsTestedAndBrushModelsTakeTheirBounds)
{
    LoadWorld();
    TestEntity& e = g_ents[7];
    e.s.index.brushmodel = 1;
    e.r.currentOrigin[0] = 300;
    e.r.currentOrigin[2] = 50;
    // Contents and bounds come from the cube in LoadWorld, and the entity ends up linked, so its
    // origin is set before the call.
    SV_SetBrushModel(Gent(7));
    EXPECT_EQ(e.r.bmodel, 1);
    EXPECT_EQ(e.r.linked, 1);
    EXPECT_EQ(e.r.contents, CONTENTS_SOLID | CONTENTS_CLIPSHOT);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(e.r.mins[i], -10) << i;
        EXPECT_EQ(e.r.maxs[i], 10) << i;
    }
    // Around the origin (300, 0, 50) the cube spans x 290 to 310 and z 40 to 60. The first box
    // starts at x = 305, inside it; the second starts at 312 and misses by 2.
    const float touching[2][3] = {{305, -2, 55}, {320, 2, 65}};
    const float apart[2][3] = {{312, -2, 55}, {320, 2, 65}};
    EXPECT_TRUE(SV_EntityContact(touching[0], touching[1], Gent(7)));
    EXPECT_FALSE(SV_EntityContact(apart[0], apart[1], Gent(7)));

    // A plain entity is its box.
    TestEntity& box = g_ents[8];
    box.r.contents = CONTENTS_BODY;
    for (int i = 0; i < 3; ++i)
    {
        box.r.mins[i] = -4;
        box.r.maxs[i] = 4;
    }
    box.r.currentOrigin[0] = -300;
    // The entity spans x -304 to -296. The first box starts at -302 and overlaps, while the second
    // starts at -290, 6 units clear.
    const float near[2][3] = {{-302, -1, -1}, {-290, 1, 1}};
    const float far[2][3] = {{-290, -1, -1}, {-280, 1, 1}};
    EXPECT_TRUE(SV_EntityContact(near[0], near[1], Gent(8)));
    EXPECT_FALSE(SV_EntityContact(far[0], far[1], Gent(8)));
}

TEST_F(GameServicesTest, ServerCommandsAndLookupsByClientNumber)
{
    client_t& cl = server.Client();
    // Client number -1 addresses all clients and 0 a single slot. Numbers outside the slots, 5 and
    // -2, are ignored without an error.
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, "e to all");
    SV_GameSendServerCommand(0, SV_CMD_RELIABLE, "e to one");
    SV_GameSendServerCommand(5, SV_CMD_RELIABLE, "e nobody");
    SV_GameSendServerCommand(-2, SV_CMD_RELIABLE, "e nobody");
    EXPECT_EQ(SvTest_Commands(cl), (std::vector<std::string>{"e to all", "e to one"}));
    cl.header.state = CS_CONNECTED;
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, "e not yet");
    // A broadcast passes over a client that is connected but not yet active, so the count stays at
    // 2.
    EXPECT_EQ(SvTest_Commands(cl).size(), 2u);
    SV_GameDropClient(3, "EXE_DISCONNECTED"); // no such slot: nothing

    cl.guid = 4242;
    EXPECT_EQ(SV_GetGuid(0), 4242);
    EXPECT_EQ(SV_GetGuid(1), 0);
    EXPECT_EQ(SV_GetGuid(-1), 0);
    EXPECT_TRUE(SV_IsLocalClient(0));
    // Whether a client is local follows from its address type, not its slot number: slot 0 stops
    // being local with an IP address.
    cl.header.netchan.remoteAddress.type = NA_IP;
    EXPECT_FALSE(SV_IsLocalClient(0));
    EXPECT_FALSE(SV_IsLocalClient(1));

    cl.lastUsercmd.serverTime = 777;
    cl.lastUsercmd.weapon = 3;
    usercmd_s cmd{};
    SV_GetUsercmd(0, &cmd);
    EXPECT_EQ(cmd.serverTime, 777);
    EXPECT_EQ(cmd.weapon, 3);

    // The game's player states are found by their stride.
    playerState_s states[2];
    SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), states, sizeof(playerState_s), nullptr,
                      0);
    // The lookup only steps through the array by the stride, so number 1 is found although no
    // client occupies that slot.
    EXPECT_EQ(SV_GameClientNum(1), &states[1]);

    SV_TrackPlayerDied(0);
    SV_TrackPlayerDied(0);
    SV_AddToPlayerScore(0, 15);
    SV_AddToPlayerScore(1, 15); // no such slot
    EXPECT_EQ(svs.playerDeaths[0], 2);
    EXPECT_EQ(svs.playerScore[0], 15);
}

TEST_F(GameServicesTest, TheMapCentreIsKeptAndPublishedInConfigString12)
{
    // The values show the text form: trailing zeros are dropped, and a million, having more than
    // six digits, turns to exponent form.
    const float centre[3] = {1.5f, -2.0f, 1e6f};
    SV_SetMapCenter(centre);
    char text[64];
    SV_GetConfigstring(12, text, sizeof(text));
    EXPECT_STREQ(text, "1.5 -2 1e+06");
    // The kept centre holds the floats themselves, so it does not suffer from the rounding of the
    // text.
    const float* kept = SV_GetMapCenter();
    EXPECT_EQ(kept[0], 1.5f);
    EXPECT_EQ(kept[1], -2.0f);
    EXPECT_EQ(kept[2], 1e6f);
    // Storing the config string also sends the change to the active client, as one command
    // carrying the same text.
    EXPECT_EQ(SvTest_Commands(server.Client()), (std::vector<std::string>{"d c c 1.5 -2 1e+06"}));
}
} // namespace
