// The client's part of a saved game: the client body with its tags and stance, the client's part of the
// main save state, and the command streams carried across a load.
#include "support/destructible_tables.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/flash_fixture.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "effects/fx_system.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "host/nand/nand_control.h"
#include "render/r_globals.h"
#include "render/r_init.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes BigEndianInts(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint32_t(v) >> shift));
    return out;
}

class ClientSaveTest : public FlashTest
{
  protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        for (const char* dir : {"tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(folders_.FlashPath(dir));
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        SaveMemory_InitializeSaveSystem();
        // The level's records come first, as at a level start; the save buffers stack above them.
        CL_AllocatePerLocalClientMemory();
        // The client-only entities live for the whole run, and the network entities' records are the
        // level's: a level an earlier test played left some in use, which this test's bodies would carry.
        std::memset(cg_fakeEntitiesInuseArray, 0, sizeof(cg_fakeEntitiesInuseArray[0]) * CG_MAX_LOCAL_CLIENTS);
        std::memset(cg_numFakeEntities, 0, sizeof(cg_numFakeEntities));
        for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum)
            cg_entitiesArray[0][entnum].nextValid = 0;
        ResetDestructibleTables();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        // The effects too: a level an earlier test played may have left them running on definitions of
        // zones since unloaded.
        FX_ShutdownSystem(0);
        // And its client script callbacks, whose program the level's end freed: a restore notifies them.
        cg_scr_data = {};
        // And its client scripts' threads and level objects, which a body saves: ended as the client
        // game's shutdown at a level's end ends them.
        Scr_ShutdownSystem(SCRIPTINSTANCE_CLIENT, 1, 0);
        clientUIActives[0] = {};
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "paused");
        // The level's entity string, whose client-only entities a load spawns before it puts the saved
        // ones in their place: the world's block alone.
        savedMapEnts_ = cm.mapEnts;
        mapEnts_.entityString = worldOnly_;
        cm.mapEnts = &mapEnts_;
    }
    void TearDown() override
    {
        cm.mapEnts = savedMapEnts_;
        NANDHostDrain();
        MemFile_FreeSaveBuffer();
        CL_FreePerLocalClientMemory();
        clientUIActives[0] = {};
        FlashTest::TearDown();
    }

    MapEnts* savedMapEnts_ = nullptr;
    MapEnts mapEnts_ = {};
    char worldOnly_[40] = "{\n\"classname\" \"worldspawn\"\n}\n";

    SaveGame* BeginSave()
    {
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        return save;
    }
    // A client body written by hand, committed as the save to load.
    SaveGame* CommitBody(const Bytes& body)
    {
        SaveGame* save = BeginSave();
        if (!body.empty())
            MemFile_WriteData(&save->client_memFile, int(body.size()), body.data());
        MemFile_StartSegment(&save->client_memFile, -1);
        CL_CommitClientData(0);
        return save;
    }
    // The effects' stream that an active body carries after its first tag, as this client writes it: the
    // definitions' table (names and keys up to an empty name), the system's and the buffers' images and
    // the system's base; no physics-driven element runs here.
    Bytes EffectsStream()
    {
        const bool active = clientUIActives[0].active;
        clientUIActives[0].active = true;
        SaveGame* save = BeginSave();
        CL_SaveClientData(0);
        clientUIActives[0].active = active;
        MemFile_InitForReading(&save->client_memFile, true, false);
        Bytes body;
        for (;;)
        {
            uint8_t b;
            if (CatchComError([&] { MemFile_ReadData(&save->client_memFile, 1, &b); }).raised)
                break;
            body.push_back(b);
        }
        size_t at = 4;
        while (at < body.size() && body[at])
            at += std::strlen(reinterpret_cast<const char*>(&body[at])) + 1 + 4;
        at = std::min(body.size(), at + 1 + 2608 + 156032 + 4);
        return Bytes(body.begin() + 4, body.begin() + long(at));
    }
    // A body of the tags and values given, the effects' stream after the first.
    Bytes Body(std::initializer_list<int> afterEffects)
    {
        Bytes body = BigEndianInts({0});
        const Bytes effects = EffectsStream();
        body.insert(body.end(), effects.begin(), effects.end());
        const Bytes rest = BigEndianInts(afterEffects);
        body.insert(body.end(), rest.begin(), rest.end());
        return body;
    }
    // The decoded client body of a save, its first n bytes.
    static Bytes BodyPrefix(SaveGame* save, int n)
    {
        MemFile_InitForReading(&save->client_memFile, true, false);
        Bytes out(static_cast<size_t>(n), 0);
        MemFile_ReadData(&save->client_memFile, n, out.data());
        return out;
    }
};

TEST_F(ClientSaveTest, ActiveClientBodyIsTaggedBigEndianAndRoundTrips)
{
    // The props' section of a level without props: no models and no brushes, two 16-bit counts of 0.
    constexpr int kNoProps = 0;
    clientUIActives[0].active = true;
    clients[0].stance = CL_STANCE_PRONE;
    // The client game's section: the weapon view and the fixed record.
    cgArray[0].holdBreathDelay = 321;
    cgArray[0].healthFadeTime = 4567;
    std::strcpy(cgArray[0].visionNameDeath, "death");
    cg_weaponsArray[0][0].iPrevAnim = 9; // weapon 0 has no record in the save
    // The destructibles' section of a level without destructibles: the count 0.
    constexpr int kNoDestructibles = 0;
    const Bytes expected = Body({1, kNoDestructibles, 2, -1, 3, kNoProps, 4, -1, CL_STANCE_PRONE});
    SaveGame* save = BeginSave();
    CL_SaveClientData(0);
    EXPECT_TRUE(save->isClientDoneSaving);
    EXPECT_EQ(save->header.client_bodySize, save->client_memFile.bytesUsed);
    // Each tag, the effects' stream after the first, the destructibles' count, the two entity sections
    // empty (their end markers), then the stance.
    const Bytes body = BodyPrefix(save, int(expected.size()));
    EXPECT_EQ(std::mismatch(body.begin(), body.end(), expected.begin()).first - body.begin(), long(body.size()))
        << "first difference";

    CL_CommitClientData(0);
    EXPECT_EQ(SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED), save);
    clients[0].stance = CL_STANCE_STAND;
    Dvar_SetIntByName("cl_paused", 1);
    cgArray[0].holdBreathDelay = 0;
    cgArray[0].healthFadeTime = 0;
    cgArray[0].visionNameDeath[0] = 0;
    CL_RestoreClientData(0);
    EXPECT_EQ(clients[0].stance, CL_STANCE_PRONE);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 0);
    EXPECT_EQ(cgArray[0].holdBreathDelay, 321);
    EXPECT_EQ(cgArray[0].healthFadeTime, 4567);
    EXPECT_STREQ(cgArray[0].visionNameDeath, "death");
}

TEST_F(ClientSaveTest, InactiveClientBodyHoldsOnlyFlamesAndScripts)
{
    SaveGame* save = BeginSave();
    CL_SaveClientData(0);
    const int inactiveSize = save->client_memFile.bytesUsed;
    clientUIActives[0].active = true;
    save = BeginSave();
    CL_SaveClientData(0);
    EXPECT_LT(inactiveSize, save->client_memFile.bytesUsed);
    clientUIActives[0].active = false;
    save = BeginSave();
    CL_SaveClientData(0);
    CL_CommitClientData(0);
    CL_RestoreClientData(0);
}

TEST_F(ClientSaveTest, OnlyLocalClientZeroSavesRestoresAndCommits)
{
    clientUIActives[0].active = true;
    SaveGame* save = BeginSave();
    const int before = save->client_memFile.bytesUsed;
    CL_SaveClientData(1);
    EXPECT_EQ(save->client_memFile.bytesUsed, before);
    EXPECT_FALSE(save->isClientDoneSaving);
    CL_CommitClientData(1);
    EXPECT_EQ(SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT), save);
    CL_RestoreClientData(1); // reads nothing, so nothing is refused
}

TEST_F(ClientSaveTest, BadBodiesAreRefusedAndLeaveTheClientAndTheSave)
{
    struct Case
    {
        const char* what;
        Bytes body;
        const char* error;
    } cases[] = {
        {"wrong tag", Body({1, 0, 7, -1, 3, 4, -1, 1}), "GAME_ERR_SAVEGAME_BAD"},
        {"stance out of range", Body({1, 0, 2, -1, 3, 0, 4, -1, 3}), "GAME_ERR_SAVEGAME_BAD"},
        {"entity number out of range", Body({1, 0, 2, 1024, 0, 0, -1}),
         "G_LoadGame: entitynum out of range (1024, MAX = 1024)"},
        {"cut body", Body({1, 0, 2}), "Trying to read corrupted file"},
        {"cut effects", BigEndianInts({0, 1, 2}), "Trying to read corrupted file"},
        {"empty body", Bytes{}, "Trying to read corrupted file"},
    };
    for (const Case& c : cases)
    {
        clientUIActives[0].active = true;
        clients[0].stance = CL_STANCE_CROUCH;
        Dvar_SetIntByName("cl_paused", 1);
        SaveGame* save = CommitBody(c.body);
        const SaveBufferState state = save->saveState;
        EXPECT_COM_ERROR(ERR_DROP, c.error, CL_RestoreClientData(0));
        EXPECT_EQ(clients[0].stance, CL_STANCE_CROUCH) << c.what;
        EXPECT_EQ(Dvar_GetInt("cl_paused"), 1) << c.what;
        EXPECT_EQ(SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED), save) << c.what;
        EXPECT_EQ(save->saveState, state) << c.what;
        EXPECT_NE(saveBufferGlob, nullptr) << c.what;
    }
}

// The renderer's fog state (144 bytes, its selected slot last) comes first, then the stance.
TEST_F(ClientSaveTest, MainStateFogAndStanceRoundTripBigEndian)
{
    SaveGame* save = BeginSave();
    clients[0].stance = CL_STANCE_CROUCH;
    R_ClearFogs();
    rg.fogIndex = 1;
    CL_ArchiveClientState(0, &save->server_memFile, 6);
    SaveMemory_StartSegment(save, -1, true);
    SaveMemory_InitializeLoad(save, 0, 0);
    uint8_t stored[148];
    SaveMemory_LoadRead(stored, 148, save, true);
    EXPECT_EQ(Bytes(stored, stored + 140), Bytes(140, 0));
    EXPECT_EQ(Bytes(stored + 140, stored + 148), BigEndianInts({1, CL_STANCE_CROUCH}));

    SaveMemory_InitializeLoad(save, 0, 0);
    clients[0].stance = CL_STANCE_STAND;
    rg.fogIndex = 0;
    CL_ArchiveClientState(0, &save->server_memFile, 6);
    EXPECT_EQ(clients[0].stance, CL_STANCE_CROUCH);
    EXPECT_EQ(rg.fogIndex, 1);
    R_ClearFogs();
}

void FillCommands(clientConnection_t* clc, int firstReliable, int reliableEnd, int firstServer, int serverEnd)
{
    clc->reliableAcknowledge = firstReliable;
    clc->reliableSequence = reliableEnd;
    for (int i = firstReliable; i < reliableEnd; ++i)
        std::snprintf(clc->reliableCommands[i & 127], 512, "rel %d", i);
    clc->lastExecutedServerCommand = firstServer;
    clc->serverCommandSequence = serverEnd;
    for (int i = firstServer; i < serverEnd; ++i)
        std::snprintf(clc->serverCommands[i & 127], 512, "srv %d", i);
    clc->serverMessageSequence = 4242;
}

TEST_F(ClientSaveTest, CommandStreamsAreStoredFromNegativeNumbersAndAppendedOnLoad)
{
    SaveGame* save = BeginSave();
    // Numbers below 0 take the ring's slots 125..127: a remainder with the dividend's sign would not.
    FillCommands(&clientConnections[0], -3, 2, 126, 129);
    CL_ArchiveServerCommands(0, &save->server_memFile);
    SaveMemory_StartSegment(save, -1, true);

    SaveMemory_InitializeLoad(save, 0, 0);
    Bytes head(4 + 512);
    SaveMemory_LoadRead(head.data(), int(head.size()), save, true);
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 4), BigEndianInts({5}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&head[4]), "rel -3");
    Bytes slot(512 * 4);
    SaveMemory_LoadRead(slot.data(), int(slot.size()), save, true);
    uint8_t ints[8];
    SaveMemory_LoadRead(ints, 8, save, true);
    EXPECT_EQ(Bytes(ints, ints + 8), BigEndianInts({4242, 3}));

    std::memset(static_cast<void*>(&clientConnections[0]), 0, sizeof(clientConnection_t));
    clientConnections[0].reliableSequence = clientConnections[0].reliableAcknowledge = 10;
    clientConnections[0].serverCommandSequence = clientConnections[0].lastExecutedServerCommand = 127;
    SaveMemory_InitializeLoad(save, 0, 0);
    CL_LoadServerCommands(0, save);
    const clientConnection_t& clc = clientConnections[0];
    EXPECT_EQ(clc.reliableSequence, 15);
    EXPECT_STREQ(clc.reliableCommands[10], "rel -3");
    EXPECT_STREQ(clc.reliableCommands[14], "rel 1");
    EXPECT_EQ(clc.serverMessageSequence, 4242);
    EXPECT_EQ(clc.serverCommandSequence, 130);
    EXPECT_STREQ(clc.serverCommands[127], "srv 126");
    EXPECT_STREQ(clc.serverCommands[1], "srv 128");
}

TEST_F(ClientSaveTest, CommandCountsThatOverrunTheRingAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        int pending;
    } cases[] = {
        {"negative", BigEndianInts({-1}), 0},
        {"above the ring", BigEndianInts({129}), 0},
        {"over the pending commands", BigEndianInts({127}), 2},
    };
    for (const Case& c : cases)
    {
        SaveGame* save = BeginSave();
        SaveMemory_SaveWrite(c.stream.data(), int(c.stream.size()), save, true);
        SaveMemory_StartSegment(save, -1, true);
        SaveMemory_InitializeLoad(save, 0, 0);
        std::memset(static_cast<void*>(&clientConnections[0]), 0, sizeof(clientConnection_t));
        clientConnections[0].reliableSequence = c.pending;
        EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", CL_LoadServerCommands(0, save));
        EXPECT_EQ(clientConnections[0].reliableSequence, c.pending) << c.what;
    }
}
} // namespace
