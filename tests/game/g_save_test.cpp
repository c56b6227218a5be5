// Saved games: the two records of the save memory and their roles, the header, save names, the save file
// written and read back, a write failing at any flash call, and records through their stored layouts.
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_weapons_def.h"
#include "core/flash_fixture.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "game_script/scr_data.h"
#include "host/os/os_control.h"
#include "platform/memcard.h"
#include "platform/nand_save.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "support/gfx_defaults.h"
#include "support/static_pools.h"
#include "vehicle/veh_scr_vehicle.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

class SaveTest : public FlashTest
{
  protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        Dvar_SetIntByName("com_playerProfileSlot", 1);
        for (const char* dir : {"1", "tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(folders_.FlashPath(dir));
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(g_clients), 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        level = {};
        level.clients = g_clients;
        level.sentients = g_sentients;
        EntHandle::Init();
        SentientHandle::Init();
        SaveMemory_InitializeSaveSystem();
        g_saveId = 0;
        // A save area's banner is drawn from the disc's material, which start-up has loaded.
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        NANDHostDrain();
        GfxDefaults_Unload();
        MemFile_FreeSaveBuffer();
        FlashTest::TearDown();
    }

    // A committed save named name whose server body's segment 1 holds payload.
    SaveGame* MakeSave(const char* name, int checksum, const Bytes& payload, const Bytes& client = {1, 2, 3},
                       bool commit = true)
    {
        if (!saveBufferGlob)
        {
            EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
        }
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        SaveMemory_SaveWrite(payload.data(), int(payload.size()), save, true);
        SaveMemory_StartSegment(save, -1, true);
        EXPECT_TRUE(SaveMemory_IsSuccessful(save));
        SaveMemory_CreateHeader(name, "a description", nullptr, checksum, false, true, SAVE_TYPE_CONSOLE,
                                SaveMemory_GenerateSaveId(), save);
        SaveMemory_SaveWrite(client.data(), int(client.size()), save, false);
        MemFile_StartSegment(&save->client_memFile, -1);
        save->header.client_bodySize = MemFile_CopySegments(&save->client_memFile, 0, nullptr);
        save->isClientDoneSaving = true;
        SaveMemory_FinalizeSave(save);
        NANDHostDrain();
        if (commit)
        {
            EXPECT_TRUE(SaveMemory_CommitSave(save));
        }
        return save;
    }

    // Loads the save file and returns segment 1's first size bytes; the header's save id in *saveId.
    Bytes LoadPayload(const char* path, int checksum, size_t size, int* saveId)
    {
        if (!saveBufferGlob)
        {
            EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
        }
        SaveGame* save = nullptr;
        fileHandle_t handle = SaveMemory_ReadLoadFromDevice(path, checksum, 0, &save);
        CloseDevice(handle);
        SaveMemory_InitializeLoad(save, 0, 0);
        SaveMemory_MoveToSegment(save, 1, true);
        Bytes out(size);
        SaveMemory_LoadRead(out.data(), int(size), save, true);
        SaveMemory_FinalizeLoad(save); // stores the body read back into its record's flash file
        NANDHostDrain();
        *saveId = save->header.saveId;
        return out;
    }

    std::string CleanPath(const char* name)
    {
        char path[64];
        EXPECT_TRUE(BuildCleanSavePath(path, sizeof(path), name, SAVE_TYPE_CONSOLE));
        return path;
    }
};

TEST_F(SaveTest, RolesSwapOnCommitAndRollbackKeepsTheCommittedSave)
{
    SaveGame* game0 = &saveMemoryGlob.game0;
    SaveGame* game1 = &saveMemoryGlob.game1;
    EXPECT_EQ(SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED), game0);
    EXPECT_EQ(SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT), game1);
    EXPECT_EQ(SaveMemory_GetSaveHandle(SaveHandleType(2)), nullptr);

    // Neither a record being written nor a committed one may be committed or rolled back.
    game1->saveState = SAVING;
    EXPECT_TRUE(SaveMemory_ForceCommitSave(game1) == false && SaveMemory_IsCommitForced());
    EXPECT_EQ(ConsoleText(CON_CHANNEL_FILES), "Attempting to commit an invalid save buffer\n");
    SaveMemory_RollbackSave(game1);
    EXPECT_EQ(game1->saveState, SAVING);

    game1->saveState = AWAITING_COMMIT;
    SaveMemory_CleanupSaveMemory();
    EXPECT_EQ(game1->saveState, MEMCLEAR);
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), game0);

    for (SaveGame* expected : {game1, game0})
    {
        SaveGame* current = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        current->saveState = AWAITING_COMMIT;
        EXPECT_TRUE(SaveMemory_CommitSave(current));
        EXPECT_EQ(SaveMemory_GetLastCommittedSave(), expected);
        EXPECT_TRUE(SaveMemory_IsCurrentCommittedSaveValid());
    }
    EXPECT_EQ(SaveMemory_GenerateSaveId(), 1);
    EXPECT_EQ(SaveMemory_GenerateSaveId(), 2);
}

TEST_F(SaveTest, HeaderHealthIsAPercentClampedToOneToHundred)
{
    struct Case
    {
        int health, maxHealth;
        bool client;
        int stored;
    } cases[] = {{0, 100, true, 1},     {50, 100, false, 1}, {50, 0, true, 1},
                 {300, 100, true, 100}, {1, 150, true, 1},   {75, 150, true, 50}};
    MemFile_AllocSaveBuffer(true);
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    SaveMemory_InitializeGameSave(save);
    for (const Case& c : cases)
    {
        g_entities[0].health = c.health;
        g_entities[0].client = c.client ? &g_clients[0] : nullptr;
        g_clients[0].sess.maxHealth = c.maxHealth;
        SaveMemory_CreateHeader("n", nullptr, nullptr, 7, false, false, SAVE_TYPE_INTERNAL, 3, save);
        EXPECT_EQ(save->header.health, c.stored) << c.health << "/" << c.maxHealth;
    }
    EXPECT_TRUE(save->header.internalSave);
    EXPECT_EQ(save->header.saveVersion, SAVE_VERSION);
    EXPECT_STREQ(save->header.description, "");
    EXPECT_STREQ(save->header.campaign, "american");
}

TEST_F(SaveTest, HeaderBlockIsBigEndianAndStringsEndInsideTheirFields)
{
    SaveHeader header{};
    header.saveVersion = SAVE_VERSION;
    header.gameCheckSum = -2;
    header.isUsingScriptChecksum = true;
    header.scrCheckSum[2] = 0x01020304;
    std::strcpy(header.filename, "0/a-b.svg");
    header.time.tm_isdst = 1;
    header.server_bodySize = 100;
    header.client_bodySize = 70;
    uint8_t block[SAVE_HEADER_BLOCK_SIZE];
    SaveHeader_Write(&header, block);
    const Bytes expect[] = {{0, 0, 1, 0x25}, {0xFF, 0xFF, 0xFF, 0xFE}, {1, 0, 0, 0}, {1, 2, 3, 4}};
    EXPECT_EQ(Bytes(block, block + 4), expect[0]);
    EXPECT_EQ(Bytes(block + 4, block + 8), expect[1]);
    EXPECT_EQ(Bytes(block + 16, block + 20), expect[2]);
    EXPECT_EQ(Bytes(block + 28, block + 32), expect[3]);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 992)), "0/a-b.svg");
    EXPECT_EQ(block[1068 + 8 * 4 + 3], 1);
    EXPECT_EQ(block[1107], 100);
    EXPECT_EQ(block[1111], 70);
    for (int i = 1112; i < SAVE_HEADER_BLOCK_SIZE; ++i)
        EXPECT_EQ(block[i], 0);

    // Unterminated strings and a flag byte other than 0 or 1 from a file.
    std::memset(block + 32, 'x', 256);
    block[1064] = 0x7F;
    SaveHeader read;
    SaveHeader_Read(block, &read);
    EXPECT_EQ(std::strlen(read.mapName), 255u);
    EXPECT_TRUE(read.internalSave);
    EXPECT_EQ(read.scrCheckSum[2], 0x01020304);
    EXPECT_EQ(read.gameCheckSum, -2);
}

TEST_F(SaveTest, SaveNamesStayInsideTheSaveFolder)
{
    struct Case
    {
        const char* name;
        SaveType type;
        const char* path; // null: refused
    } cases[] = {
        {"a/b", SAVE_TYPE_CONSOLE, "a-b.svg"},
        {"autosave/x", SAVE_TYPE_CONSOLE, "autosave/x.svg"},
        {"AUTOSAVE\\x", SAVE_TYPE_CONSOLE, "AUTOSAVE/x.svg"},
        {"a\\b", SAVE_TYPE_INTERNAL, "a/b.svg"},
        {"..", SAVE_TYPE_CONSOLE, nullptr},
        {"autosave/..", SAVE_TYPE_CONSOLE, nullptr},
        {"../x", SAVE_TYPE_INTERNAL, nullptr},
        {"/x", SAVE_TYPE_INTERNAL, nullptr},
        {"a//b", SAVE_TYPE_INTERNAL, nullptr},
        {"", SAVE_TYPE_CONSOLE, nullptr},
        {"0123456789012345678901234567890123456789012345678901234567890123", SAVE_TYPE_CONSOLE, nullptr},
    };
    char prefix[64];
    Com_BuildPlayerProfilePathNoPrefix(prefix, sizeof(prefix), "%s", "");
    for (const Case& c : cases)
    {
        char path[64] = "untouched";
        const bool built = BuildCleanSavePath(path, sizeof(path), c.name, c.type);
        EXPECT_EQ(built, c.path != nullptr) << c.name;
        if (c.path)
        {
            EXPECT_EQ(std::string(path), std::string(prefix) + c.path) << c.name;
        }
    }
    EXPECT_NE(ConsoleText(CON_CHANNEL_FILES).find("is too long.\n"), std::string::npos);
    // The whole path must fit: cut to fit, two long names would share one file.
    const std::string fits(63 - std::strlen(prefix) - 4, 'n'), over = fits + "x";
    char path[64];
    EXPECT_TRUE(BuildCleanSavePath(path, sizeof(path), fits.c_str(), SAVE_TYPE_CONSOLE));
    EXPECT_EQ(std::string(path), std::string(prefix) + fits + ".svg");
    MarkConsole();
    EXPECT_FALSE(BuildCleanSavePath(path, sizeof(path), over.c_str(), SAVE_TYPE_CONSOLE));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_FILES), "filename '" + over + "' is too long.\n");
    char autosave[64];
    EXPECT_TRUE(BuildCleanSavePath(autosave, sizeof(autosave), "ignored", SAVE_TYPE_AUTOSAVE));
    EXPECT_EQ(std::string(autosave), std::string(prefix) + "savegame.svg");
}

TEST_F(SaveTest, SaveFileHasItsFixedLayoutAndLoadsBack)
{
    const Bytes payload = PatternBytes(3000, 5);
    SaveGame* save = MakeSave(CleanPath("slot").c_str(), 77, payload);
    EXPECT_EQ(SaveMemory_WriteSaveToDevice(save), 0);
    EXPECT_TRUE(SaveMemory_IsWrittenToDevice(save) && SaveDevice_IsSaveSuccessful());
    EXPECT_FALSE(SaveDevice_IsAccessingDevice());

    const Bytes file = Flash(CleanPath("slot"));
    ASSERT_EQ(file.size(), size_t(SAVE_FILE_MIN_SIZE));
    SaveHeader header;
    SaveHeader_Read(file.data(), &header);
    EXPECT_EQ(header.server_bodySize, save->header.server_bodySize);
    const int clientAt = SAVE_HEADER_BLOCK_SIZE + ((header.server_bodySize + 31) & ~31);
    const Bytes clientBody = Flash(save->client_memFile.filename);
    ASSERT_GE(clientBody.size(), size_t(header.client_bodySize));
    EXPECT_EQ(Bytes(file.begin() + clientAt, file.begin() + clientAt + header.client_bodySize),
              Bytes(clientBody.begin(), clientBody.begin() + header.client_bodySize));
    EXPECT_TRUE(SaveExists(0, CleanPath("slot").c_str()));

    int saveId = 0;
    EXPECT_EQ(LoadPayload(CleanPath("slot").c_str(), 77, payload.size(), &saveId), payload);
    EXPECT_EQ(saveId, 1);
    EXPECT_EQ(g_saveId, 2);
    EXPECT_TRUE(SaveMemory_IsCommittedSaveAvailable(CleanPath("slot").c_str(), 77));
    // The committed save in memory is matched by name as well as by checksum.
    EXPECT_FALSE(SaveMemory_IsCommittedSaveAvailable(CleanPath("other").c_str(), 77));
    EXPECT_FALSE(SaveMemory_IsCommittedSaveAvailable(CleanPath("slot").c_str(), 78));
}

// Save ids stay positive: after the largest int the ids start again from 1, whether the counter reached
// it or a save file loaded carried it.
TEST_F(SaveTest, SaveIdsStartAgainFromOneAfterTheLargestInt)
{
    struct Case
    {
        int saveId; // of the file loaded
        int next;   // the id the next save gets
    };
    const Case cases[] = {{1, 3}, {INT_MAX - 2, INT_MAX}, {INT_MAX - 1, 1}, {INT_MAX, 2}, {0, 2}, {-7, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saveId);
        g_saveId = c.saveId - 1;
        SaveGame* save = MakeSave(CleanPath("slot").c_str(), 77, PatternBytes(10, 5));
        save->header.saveId = c.saveId;
        ASSERT_EQ(SaveMemory_WriteSaveToDevice(save), 0);
        int saveId = 0;
        LoadPayload(CleanPath("slot").c_str(), 77, 10, &saveId);
        EXPECT_EQ(saveId, c.saveId);
        EXPECT_EQ(SaveMemory_GenerateSaveId(), c.next);
    }
    g_saveId = INT_MAX;
    EXPECT_EQ(SaveMemory_GenerateSaveId(), 1);
    EXPECT_EQ(SaveMemory_GenerateSaveId(), 2);
}

// The padding after each body is zeros, in the body's flash file and in the save file, whatever an
// earlier save left in the buffers.
TEST_F(SaveTest, BodiesArePaddedWithZeros)
{
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    std::memset(saveBufferGlob, 0xAB, SAVE_BUFFER_SIZE);
    std::memset(clientSaveBufferGlob, 0xAB, CLIENT_SAVE_BUFFER_SIZE);
    SaveGame* save = MakeSave(CleanPath("pad").c_str(), 3, PatternBytes(3001, 7));
    const size_t serverSize = size_t(save->header.server_bodySize);
    const size_t clientSize = size_t(save->header.client_bodySize);
    ASSERT_NE(serverSize % 32, 0u);
    ASSERT_NE(clientSize % 32, 0u);
    auto zeros = [](const Bytes& b, size_t from, size_t to)
    {
        return to <= b.size() &&
               std::all_of(b.begin() + long(from), b.begin() + long(to), [](uint8_t c) { return !c; });
    };
    const size_t serverEnd = (serverSize + 31) & ~size_t(31), clientEnd = (clientSize + 31) & ~size_t(31);
    EXPECT_TRUE(zeros(Flash(save->server_memFile.filename), serverSize, serverEnd));
    EXPECT_TRUE(zeros(Flash(save->client_memFile.filename), clientSize, clientEnd));
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(save), 0);
    const Bytes file = Flash(CleanPath("pad"));
    const size_t clientAt = SAVE_HEADER_BLOCK_SIZE + serverEnd;
    EXPECT_TRUE(zeros(file, SAVE_HEADER_BLOCK_SIZE + serverSize, clientAt));
    EXPECT_TRUE(zeros(file, clientAt + clientSize, file.size()));
}

// A body reloaded from its flash file fills the save buffer; what lies after the body is not read as
// more of it.
TEST_F(SaveTest, AReloadedBodyEndsWhereItsHeaderSays)
{
    SaveGame* save = MakeSave(CleanPath("end").c_str(), 3, PatternBytes(100, 2));
    ASSERT_EQ(save->server_memFile.buffer, nullptr); // given back after its store
    const size_t serverSize = size_t(save->header.server_bodySize);
    Bytes stored = Flash(save->server_memFile.filename);
    stored.resize(serverSize);
    // What might follow: a segment 2 the save never had.
    for (uint8_t b : {0, 0, 0, 13, 1, 1, 2, 3, 4, 5, 6, 7, 8})
        stored.push_back(b);
    SetFlash(save->server_memFile.filename, stored);
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    SaveMemory_InitializeLoad(save, save->header.server_bodySize, save->header.client_bodySize);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", SaveMemory_MoveToSegment(save, 2, true));
}

// The start-up check of the save area finds the longest save the writer makes sound, and it loads.
TEST_F(SaveTest, TheLongestSaveIsSoundAtTheNextBoot)
{
    WiiCreateSave();
    NANDHostDrain();
    ASSERT_EQ(wii_nandStatus->current.integer, NAND_STATUS_OK);
    char path[64];
    ASSERT_TRUE(BuildCleanSavePath(path, sizeof(path), "", SAVE_TYPE_AUTOSAVE));
    const Bytes payload = PatternBytes(1120000, 3);
    SaveGame* save = MakeSave(path, 8, payload, PatternBytes(610000, 4));
    ASSERT_TRUE(SaveMemory_IsSuccessful(save));
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(save), 0);
    ASSERT_GT(Flash(path).size(), size_t(MEMCARD_SAVE_FILE_SIZE));
    EXPECT_TRUE(CheckFiles());
    EXPECT_EQ(wii_nandStatus->current.integer, NAND_STATUS_OK);
    int saveId = 0;
    EXPECT_EQ(LoadPayload(path, 8, payload.size(), &saveId), payload);
}

TEST_F(SaveTest, RecentlyLoadedOnlyInTheTwoSecondsAfterALoad)
{
    OSHostSetVirtualClock(true);
    SaveMemory_InitializeSaveSystem();
    EXPECT_FALSE(SaveMemory_IsRecentlyLoaded()) << "nothing was loaded since start-up";
    SaveGame* save = MakeSave(CleanPath("recent").c_str(), 3, PatternBytes(10, 1));
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    SaveMemory_InitializeLoad(save, 0, 0);
    SaveMemory_FinalizeLoad(save);
    OSHostAdvanceClock(OSMillisecondsToTicks(1999));
    EXPECT_TRUE(SaveMemory_IsRecentlyLoaded());
    OSHostAdvanceClock(OSMillisecondsToTicks(1));
    EXPECT_FALSE(SaveMemory_IsRecentlyLoaded());
    SaveMemory_InitializeGameSave(SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT));
    EXPECT_FALSE(SaveMemory_IsRecentlyLoaded());
    OSHostSetVirtualClock(false);
}

TEST_F(SaveTest, ARefusedSaveFileKeepsTheCommittedSave)
{
    SaveGame* committed = MakeSave(CleanPath("good").c_str(), 5, PatternBytes(100, 1));
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(committed), 0);
    Bytes file = Flash(CleanPath("good"));
    struct Case
    {
        int offset;
        Bytes bytes;
        const char* what;
    } cases[] = {
        {0, {0, 0, 1, 0x24}, "version"},
        {4, {0, 0, 0, 6}, "checksum"},
        {1104, {0xFF, 0xFF, 0xFF, 0xFF}, "negative body"},
        {1104, {0, 0x11, 0x30, 0x01}, "body beyond the buffer"},
        {1108, {0, 0x09, 0x60, 0x01}, "client body beyond its buffer"},
    };
    for (const Case& c : cases)
    {
        Bytes bad = file;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.offset);
        SetFlash("bad.svg", bad);
        MemFile_AllocSaveBuffer(true);
        SaveGame* loaded = nullptr;
        CaughtComError caught =
            CatchComError([&] { SaveMemory_ReadLoadFromDevice("bad.svg", 5, 0, &loaded); });
        EXPECT_TRUE(caught.raised) << c.what;
        EXPECT_EQ(caught.code, ERR_DROP) << c.what;
        EXPECT_EQ(SaveMemory_GetLastCommittedSave(), committed) << c.what;
        EXPECT_EQ(committed->saveState, COMMITTED) << c.what;
        EXPECT_EQ(memoryCardGlob.fileInfo.isOpen, false) << c.what;
    }
    // The player sees the device message; the file's own text goes to the console.
    MarkConsole();
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE",
                     SaveMemory_ReadLoadFromDevice("none.svg", 5, 0, &committed));
    EXPECT_NE(ConsoleText(CON_CHANNEL_FILES).find("\x15G_LoadGame: savegame 'none.svg' not found"),
              std::string::npos);
}

// A save of another level says which build wrote it before the load refuses it.
TEST_F(SaveTest, ASaveOfAnotherLevelPrintsItsBuildNumberBeforeTheRefusal)
{
    SaveGame* committed = MakeSave(CleanPath("other").c_str(), 5, PatternBytes(100, 1));
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(committed), 0);
    const std::string build = committed->header.buildNumber;
    ASSERT_FALSE(build.empty());
    MemFile_AllocSaveBuffer(true);
    MarkConsole();
    SaveGame* loaded = nullptr;
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_ERR_SAVEGAME_BAD",
                     SaveMemory_ReadLoadFromDevice(CleanPath("other").c_str(), 6, 0, &loaded));
    const std::string text = ConsoleText(CON_CHANNEL_FILES);
    const size_t printed = text.find("Save game build number: " + build + "\n");
    const size_t refused =
        text.find("G_LoadGame: the bsp file has changed since the game was saved\n" + build);
    ASSERT_NE(printed, std::string::npos) << text;
    ASSERT_NE(refused, std::string::npos) << text;
    EXPECT_LT(printed, refused);
    EXPECT_EQ(memoryCardGlob.fileInfo.isOpen, false);
}

// The profile's saved game cut short of its header: the resume is refused as a bad save, from what the
// file holds, and not as a failing device, which would give up saving; a whole header is read.
TEST_F(SaveTest, AResumeOfASaveCutShortOfItsHeaderIsRefusedAsABadSave)
{
    char path[64];
    ASSERT_TRUE(BuildCleanSavePath(path, sizeof(path), "", SAVE_TYPE_AUTOSAVE));
    ASSERT_STREQ(path, "1/savegame.svg");
    SaveGame* save = MakeSave(path, 5, PatternBytes(100, 1));
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(save), 0);
    ASSERT_NE(sv.checksum, 5) << "the committed save in memory would be resumed instead of the file";
    const Bytes file = Flash(path);
    for (int size : {0, 32, SAVE_HEADER_BLOCK_SIZE - 1})
    {
        SetFlash(path, Bytes(file.begin(), file.begin() + size));
        MarkConsole();
        EXPECT_COM_ERROR(ERR_DROP, "\x15Unable to find save.", SV_LoadGameContinue_f());
        const std::string text = ConsoleText();
        EXPECT_NE(text.find("Bad save read.\n"), std::string::npos) << size << ": " << text;
        EXPECT_EQ(text.find("PLATFORM_UI_NAND_07"), std::string::npos) << size << ": " << text;
        EXPECT_FALSE(memoryCardGlob.fileInfo.isOpen) << size;
        EXPECT_FALSE(memoryCardGlob.error.isError) << size;
    }
    SetFlash(path, Bytes(file.begin(), file.begin() + SAVE_HEADER_BLOCK_SIZE));
    SaveHeader header;
    EXPECT_TRUE(ReadSaveHeader(path, &header));
    EXPECT_EQ(header.gameCheckSum, 5);
    EXPECT_FALSE(memoryCardGlob.fileInfo.isOpen);
}

// Every flash call of a device write failing in turn leaves the old save or the new one loadable, and
// the write reports a failure exactly when the old one is left.
TEST_F(SaveTest, AWriteFailingAtAnyFlashCallLeavesTheOldOrTheNewSave)
{
    const std::string path = CleanPath("cp"); // flash names hold 12 characters
    const Bytes oldPayload = PatternBytes(2000, 1), newPayload = PatternBytes(2000, 2);
    ASSERT_EQ(SaveMemory_WriteSaveToDevice(MakeSave(path.c_str(), 9, oldPayload)), 0);
    const char* functions[] = {"NANDOpen",  "NANDCreate", "NANDDelete",    "NANDWrite", "NANDRead",
                               "NANDClose", "NANDMove",   "NANDGetLength", "NANDSeek"};
    int faultsTaken = 0;
    // A plain failure, and one the system's error screen takes over (the write cannot always tell).
    for (const int32_t result : {NAND_RESULT_ECC_CRIT, NAND_RESULT_CORRUPT})
        for (const char* function : functions)
        {
            for (int nth = 0;; ++nth)
            {
                SaveMemory_InitializeSaveSystem();
                SaveGame* save = MakeSave(path.c_str(), 9, newPayload);
                NANDHostFailCall(function, nth, result);
                const int error = SaveMemory_WriteSaveToDevice(save);
                const bool taken = !NANDHostFaultPending();
                NANDHostFailCall(nullptr, 0, 0);
                if (taken)
                {
                    ++faultsTaken;
                    SaveMemory_InitializeSaveSystem();
                    int saveId = 0;
                    Bytes loaded;
                    CaughtComError caught =
                        CatchComError([&] { loaded = LoadPayload(path.c_str(), 9, 2000, &saveId); });
                    ASSERT_FALSE(caught.raised) << function << " #" << nth << ": " << caught.message;
                    EXPECT_TRUE(loaded == oldPayload || loaded == newPayload) << function << " #" << nth;
                    if (result == NAND_RESULT_ECC_CRIT)
                    {
                        EXPECT_EQ(loaded, error ? oldPayload : newPayload) << function << " #" << nth;
                    }
                }
                else
                    EXPECT_EQ(error, 0) << function;
                // Back to the old save for the next fault.
                if (!error)
                {
                    SaveMemory_InitializeSaveSystem();
                    ASSERT_EQ(SaveMemory_WriteSaveToDevice(MakeSave(path.c_str(), 9, oldPayload)), 0);
                }
                if (!taken)
                    break;
            }
        }
    EXPECT_GT(faultsTaken, 180); // the header, ~94 pieces of body and fill, and the file's replacement
}

// ---- records through their stored layouts ----

TEST_F(SaveTest, TagRecordRoundTripsThroughItsStoredLayoutWithGoldenBytes)
{
    MemFile_AllocSaveBuffer(true);
    tagInfo_s tag{};
    tag.parent = &g_entities[1023];
    tag.next = nullptr;
    tag.name = uint16_t(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER));
    tag.index = 0x01020304;
    tag.axis[0][0] = 1.0f;
    tag.parentInvAxis[3][2] = -2.0f;
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    SaveMemory_InitializeGameSave(save);
    SaveMemory_StartSegment(save, 1, true);
    G_WriteStruct(&tagInfoDesc, &tag, &tag, save);
    SaveMemory_StartSegment(save, -1, true);

    // The image: parent as entity 1023 + 1 in 4 big-endian bytes, next 0, name 1, then the text.
    Bytes image(size_t(sizeof(tagInfo_s)), 0);
    image[offsetof(tagInfo_s, parent) + 2] = 0x04;
    image[offsetof(tagInfo_s, name) + 1] = 1;
    const size_t idx = offsetof(tagInfo_s, index);
    image[idx] = 1, image[idx + 1] = 2, image[idx + 2] = 3, image[idx + 3] = 4;
    image[offsetof(tagInfo_s, axis) + 0] = 0x3F, image[offsetof(tagInfo_s, axis) + 1] = 0x80;
    const size_t inv = offsetof(tagInfo_s, parentInvAxis) + 11 * 4;
    image[inv] = 0xC0;
    for (char c : std::string("tag_origin"))
        image.push_back(uint8_t(c));
    image.push_back(0);

    MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
    MemFile_InitForReading(body, false, false);
    MemFile_MoveToSegment(body, 1);
    Bytes stored(image.size());
    MemFile_ReadData(body, int(stored.size()), stored.data());
    EXPECT_EQ(stored, image);

    MemFile_MoveToSegment(body, 1);
    tagInfo_s back;
    std::memset(static_cast<void*>(&back), 0xAB, sizeof(back));
    G_ReadStruct(&tagInfoDesc, &back, save);
    EXPECT_EQ(back.parent, &g_entities[1023]);
    EXPECT_EQ(back.next, nullptr);
    EXPECT_STREQ(SL_ConvertToString(back.name, SCRIPTINSTANCE_SERVER), "tag_origin");
    EXPECT_EQ(back.index, tag.index);
    EXPECT_EQ(std::memcmp(back.axis, tag.axis, sizeof(tag.axis)), 0);
    EXPECT_EQ(std::memcmp(back.parentInvAxis, tag.parentInvAxis, sizeof(tag.parentInvAxis)), 0);
    MemFile_FinalizeReading(body, false);
}

// Every stored layout covers its record without overlap, and names every reference of its field table
// at the same place with the same kind.
TEST_F(SaveTest, StoredLayoutsAgreeWithTheirFieldTables)
{
    std::vector<const saveRecordDesc_t*> descs = {&tagInfoDesc,
                                                  &animscriptedDesc,
                                                  &threatGroupDesc,
                                                  &triggerInfoDesc,
                                                  &gentityDesc,
                                                  &gclientDesc,
                                                  &actorDesc,
                                                  &sentientDesc,
                                                  &vehicleDesc,
                                                  &pathnodeDynamicDesc,
                                                  &turretInfoDesc,
                                                  &badplaceHeadDesc,
                                                  &badplaceArcParmsDesc,
                                                  &badplaceBrushParmsDesc,
                                                  &actorProneInfoDesc,
                                                  &aiEventListenerDesc,
                                                  &LerpEntityStatePlayerDesc,
                                                  &LerpEntityStateActorDesc,
                                                  &LerpEntityStatePrimaryLightDesc,
                                                  &LerpEntityStateSoundBlendDesc,
                                                  &LerpEntityStateMissileDesc,
                                                  &LerpEntityStateLoopFxDesc,
                                                  &LerpEntityStateScriptMoverDesc,
                                                  &LerpEntityStateTurretDesc,
                                                  &LerpEntityStateVehicleDesc,
                                                  &LerpEntityStateDestructibleHitDesc,
                                                  &EntityStateAnimDesc,
                                                  &EntityStateVehicleDesc,
                                                  &item_ent_tDesc,
                                                  &spawner_ent_tDesc,
                                                  &trigger_ent_tDesc,
                                                  &mover_ent_tDesc,
                                                  &missile_ent_tDesc};
    for (size_t d = 0; d < descs.size(); ++d)
    {
        const saveRecordDesc_t* desc = descs[d];
        int end = 0;
        for (int i = 0; i < desc->memberCount; ++i)
        {
            const saveMember_t& m = desc->members[i];
            EXPECT_GE(m.ofs, end) << desc->name << " member " << i;
            end = m.ofs + m.width * m.count;
            if (m.kind == SM_FIELD)
            {
                bool listed = false;
                for (const saveField_t* f = desc->fields; f->type != SF_NONE; ++f)
                    listed |= f->ofs == m.ofs && f->type == m.field;
                for (const saveField_t* f = desc->extraFields; f && f->type != SF_NONE; ++f)
                    listed |= f->ofs == m.ofs && f->type == m.field;
                EXPECT_TRUE(listed) << desc->name << " member " << i;
            }
            if (m.kind == SM_RECORD)
            {
                // A nested record holds no reference and fills its element.
                EXPECT_EQ(m.record->size, m.width) << desc->name << " member " << i;
                EXPECT_EQ(m.record->fields[0].type, SF_NONE) << desc->name << " member " << i;
                descs.push_back(m.record);
            }
        }
        EXPECT_LE(end, desc->size) << desc->name;
        for (const saveField_t* f = desc->fields; f->type != SF_NONE; ++f)
        {
            bool described = false;
            for (int i = 0; i < desc->memberCount; ++i)
                described |= desc->members[i].kind == SM_FIELD && desc->members[i].ofs == f->ofs;
            EXPECT_TRUE(described) << desc->name << " field at " << f->ofs;
        }
    }
    int rows = 0;
    for (const saveField_t* f = gentityFields; f->type != SF_NONE; ++f)
        ++rows;
    EXPECT_EQ(rows, 86);
    rows = 0;
    for (const saveField_t* f = actorFields; f->type != SF_NONE; ++f)
        ++rows;
    EXPECT_EQ(rows, 84);
}

TEST_F(SaveTest, StoredNumbersOutsideTheirRangesAreRefused)
{
    MemFile_AllocSaveBuffer(true);
    // No level is loaded here, so no path node is in range; a graph left by a test before would be.
    const unsigned int savedNodeCount = g_path.actualNodeCount;
    g_path.actualNodeCount = 0;
    struct KeepNodes
    {
        unsigned int count;
        ~KeepNodes() { g_path.actualNodeCount = count; }
    } keepNodes{savedNodeCount};
    struct Case
    {
        saveFieldtype_t type;
        int number;
        const char* message;
    } cases[] = {
        {SF_ENTITY, 1025, "\x15ReadField: entity out of range (1025)"},
        {SF_ENTITY, -1, "\x15ReadField: entity out of range (-1)"},
        {SF_ENTHANDLE, 1025, "\x15ReadField: entity out of range (1025)"},
        {SF_CLIENT, 2, "\x15ReadField: client out of range (2)"},
        {SF_SENTIENT, 34, "\x15ReadField: sentient out of range (34)"},
        {SF_SENTIENTHANDLE, 34, "\x15ReadField: sentient out of range (34)"},
        {SF_ANIMSCRIPT, 299, "\x15ReadField: animscript out of range (299)"},
        {SF_MODELUSHORT, 512, "GAME_ERR_SAVEGAME_BAD"},
        {SF_MODELINT, -1, "GAME_ERR_SAVEGAME_BAD"},
        {SF_ANIMTREE, 127, "GAME_ERR_SAVEGAME_BAD"},
        {SF_PATHNODE, 1, "\x15Path_LoadNode: node out of range (1)"},
        {saveFieldtype_t(19), 0, "\x15ReadField: unknown field type"},
    };
    alignas(8) uint8_t record[64];
    for (const Case& c : cases)
    {
        std::memset(record, 0, sizeof(record));
        const saveField_t field{0, c.type};
        EXPECT_COM_ERROR(ERR_DROP, c.message, ReadField(&field, c.number, record, nullptr));
    }
    // The edges that are accepted.
    const saveField_t ent{0, SF_ENTHANDLE};
    ReadField(&ent, 1024, record, nullptr);
    EXPECT_EQ(reinterpret_cast<EntHandle*>(record)->ent(), &g_entities[1023]);
    reinterpret_cast<EntHandle*>(record)->setEnt(nullptr);
    level.modelMap[511] = 9;
    const saveField_t model{0, SF_MODELUSHORT};
    ReadField(&model, 511, record, nullptr);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(record), 9);
}

TEST_F(SaveTest, LengthPrefixedStringsAreBoundedByTheirField)
{
    MemFile_AllocSaveBuffer(true);
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    SaveMemory_InitializeGameSave(save);
    SaveMemory_StartSegment(save, 1, true);
    const std::string long255(255, 'a'), long1023(1023, 'b');
    WriteCStyleString(long255.c_str(), 256, save);
    WriteCStyleString(long1023.c_str(), 1024, save);
    WriteItemIndex(0, save);
    WriteCStyleString(long255.c_str(), 256, save);
    SaveMemory_StartSegment(save, -1, true);
    MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
    MemFile_InitForReading(body, false, false);
    MemFile_MoveToSegment(body, 1);
    char text[1024];
    ReadCStyleString(text, 256, save);
    EXPECT_EQ(std::string(text), long255);
    ReadCStyleString(text, 1024, save);
    EXPECT_EQ(std::string(text), long1023);
    EXPECT_EQ(ReadItemIndex(save), 0);
    // A length of the field's size is refused.
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadCStyleString(text, 255, save));
    MemFile_FinalizeReading(body, false);
}

// An item is a weapon and one of its 16 model variants: a save's model byte past them names no item.
TEST_F(SaveTest, AnItemsModelByteIsBoundedByTheVariants)
{
    WeaponDef rifle{};
    rifle.szInternalName = "rifle";
    WeaponDef* const savedDef = bg_weaponDefs[3];
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    WeaponDef blank{};
    blank.szInternalName = "";
    WeaponDef* const savedOthers[2] = {bg_weaponDefs[1], bg_weaponDefs[2]};
    bg_weaponDefs[1] = bg_weaponDefs[2] = &blank;
    bg_weaponDefs[3] = &rifle;
    bg_lastParsedWeaponIndex = 3;
    struct Case
    {
        uint8_t model;
        int item; // -1: refused
    };
    const Case cases[] = {{0, 3}, {15, 3 + 128 * 15}, {16, -1}, {20, -1}, {255, -1}};
    MemFile_AllocSaveBuffer(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.model));
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        WriteCStyleString("rifle", 256, save);
        SaveMemory_SaveWrite(&c.model, 1, save, true);
        SaveMemory_StartSegment(save, -1, true);
        MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
        MemFile_InitForReading(body, false, false);
        MemFile_MoveToSegment(body, 1);
        if (c.item < 0)
            EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadItemIndex(save));
        else
            EXPECT_EQ(ReadItemIndex(save), c.item);
        MemFile_FinalizeReading(body, false);
        NANDHostDrain();
    }
    bg_weaponDefs[1] = savedOthers[0];
    bg_weaponDefs[2] = savedOthers[1];
    bg_weaponDefs[3] = savedDef;
    bg_lastParsedWeaponIndex = savedLast;
}
} // namespace

namespace
{
// A request is refused while the player is dead unless internal; a save left waiting is committed by the
// script's commit, or by the next request that asks for a commit.
TEST_F(SaveTest, ASaveWaitsForItsCommitAndAPlayerDeadRefusesAllButInternalSaves)
{
    SaveGame* first = MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    g_entities[0].health = 0;
    PendingSave request{};
    request.saveType = SAVE_TYPE_CONSOLE;
    MarkConsole();
    EXPECT_EQ(G_SaveGame(&request, 5), 1);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "G_SaveGame: G_IsSavePossible failed\n");
    EXPECT_TRUE(G_IsSavePossible(SAVE_TYPE_INTERNAL));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), first);

    g_entities[0].health = 100;
    SaveGame* second = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    EXPECT_EQ(G_ProcessCommitActions(&request, second), 0); // commit level 0: left waiting
    EXPECT_TRUE(SaveMemory_IsWaitingForCommit(second));
    EXPECT_TRUE(G_CommitSavedGame(0));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), second);
    EXPECT_FALSE(G_CommitSavedGame(0)); // nothing waits any more

    SaveGame* third = MakeSave(CleanPath("c").c_str(), 5, PatternBytes(10, 3), {1, 2, 3}, false);
    G_PrepareSaveMemoryForWrite(0); // a request asking for no commit overwrites it
    EXPECT_TRUE(SaveMemory_IsWaitingForCommit(third));
    G_PrepareSaveMemoryForWrite(2);
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), third);
    EXPECT_TRUE(SaveMemory_IsCommitForced());
}

// Settling the previous save sends only the save it has just committed to the device.
TEST_F(SaveTest, OnlyTheSaveJustCommittedGoesToTheDeviceBeforeTheNextSave)
{
    SaveGame* first = MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    SaveGame* second = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    g_entities[0].health = 0;
    G_PrepareSaveMemoryForWrite(6);
    EXPECT_TRUE(SaveMemory_IsWaitingForCommit(second)) << "a dead player's waiting save is not committed";
    EXPECT_FALSE(SaveMemory_IsWrittenToDevice(second));
    EXPECT_FALSE(FlashHas(CleanPath("b")));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), first);

    g_entities[0].health = 100;
    G_PrepareSaveMemoryForWrite(4);
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), second);
    EXPECT_TRUE(SaveMemory_IsWrittenToDevice(second) && FlashHas(CleanPath("b")));
    // The older save the buffer now holds would write over a newer file.
    G_PrepareSaveMemoryForWrite(4);
    EXPECT_FALSE(FlashHas(CleanPath("a")));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), second);
}

// A request asking only for the device write leaves its save waiting, unwritten: writing it would mark it
// committed while the other buffer keeps the committed role. The next request that commits it sends it.
TEST_F(SaveTest, ADeviceWriteWithoutACommitWaitsForTheCommit)
{
    SaveGame* first = MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    SaveGame* second = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    g_entities[0].health = 100;
    PendingSave request{};
    request.saveType = SAVE_TYPE_CONSOLE;
    request.commitLevel = 4;
    EXPECT_EQ(G_ProcessCommitActions(&request, second), 0);
    EXPECT_TRUE(SaveMemory_IsWaitingForCommit(second));
    EXPECT_FALSE(SaveMemory_IsWrittenToDevice(second));
    EXPECT_FALSE(FlashHas(CleanPath("b")));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), first);

    G_PrepareSaveMemoryForWrite(4);
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), second);
    EXPECT_TRUE(SaveMemory_IsWrittenToDevice(second));
    EXPECT_TRUE(FlashHas(CleanPath("b")));
}

// With flash saving off a device write writes nothing and is no error, and the save is not taken as
// written: once saving is back, its write is a first write, not a repeated one.
TEST_F(SaveTest, ASaveNotWrittenWithSavingOffIsNotTakenAsWritten)
{
    MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    SaveGame* second = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2));
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_NO_SAVING);
    EXPECT_EQ(SaveMemory_WriteSaveToDevice(second), 0);
    EXPECT_FALSE(SaveMemory_IsWrittenToDevice(second));
    EXPECT_FALSE(FlashHas(CleanPath("b")));
    EXPECT_EQ(SaveMemory_GetLastCommittedSave(), second);

    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    MarkConsole();
    EXPECT_EQ(SaveMemory_WriteSaveToDevice(second), 0);
    EXPECT_TRUE(SaveMemory_IsWrittenToDevice(second));
    EXPECT_TRUE(FlashHas(CleanPath("b")));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_FILES).find("already written"), std::string::npos);
}

// The run's counts of the server's saves: a commit counts where one was made, and a save reaches the
// flash only when its file was written.
TEST_F(SaveTest, TheRunCountsTheCommitsMadeAndTheSavesThatReachedTheFlash)
{
    MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    SaveGame* second = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    g_entities[0].health = 100;
    const SaveRunCounts before = save_runCounts;
    EXPECT_TRUE(G_CommitSavedGame(0));
    EXPECT_FALSE(G_CommitSavedGame(0)); // nothing waits any more
    EXPECT_EQ(save_runCounts.committed - before.committed, 1);

    Dvar_SetInt(wii_nandStatus, NAND_STATUS_NO_SAVING);
    EXPECT_EQ(SaveMemory_WriteSaveToDevice(second), 0);
    EXPECT_EQ(save_runCounts.toFlash, before.toFlash) << "saving off writes nothing";
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    EXPECT_EQ(SaveMemory_WriteSaveToDevice(second), 0);
    ASSERT_TRUE(FlashHas(CleanPath("b")));
    EXPECT_EQ(save_runCounts.toFlash - before.toFlash, 1);
    EXPECT_EQ(save_runCounts.written, before.written) << "no game was written into the save memory";
    EXPECT_EQ(save_runCounts.loaded, before.loaded);
}

// A body whose store into its flash file fails (no folder for it, a write that fails) makes no save:
// the save buffers come back, the save is no success and cannot be committed, the committed save stays,
// and the next checkpoint is taken and committed as if nothing had failed.
TEST_F(SaveTest, ASaveWhoseBodyStoreFailsIsNoSaveAndTheNextOneIsTaken)
{
    struct Case
    {
        const char* what;
        const char* function; // null: the flash has no "tmp" folder for the bodies
        int nth;
    };
    const Case cases[] = {
        {"no tmp folder", nullptr, 0},
        {"the first body's write fails", "NANDWriteAsync", 0},
        {"the second body's write fails", "NANDWriteAsync", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SaveMemory_InitializeSaveSystem();
        for (const char* dir : {"tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(folders_.FlashPath(dir));
        SaveGame* committed = MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
        const int committedId = committed->header.saveId;
        if (c.function)
            NANDHostFailCall(c.function, c.nth, NAND_RESULT_ECC_CRIT);
        else
            std::filesystem::remove_all(folders_.FlashPath("tmp"));
        SaveGame* failed = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
        EXPECT_FALSE(NANDHostFaultPending());
        NANDHostFailCall(nullptr, 0, 0);
        G_CheckWriteCommitToDevice(); // the server frame's look at the saves

        EXPECT_EQ(saveBufferGlob, nullptr) << "the save buffers are given back";
        EXPECT_FALSE(SaveMemory_IsSuccessful(failed));
        EXPECT_FALSE(SaveMemory_IsWaitingForCommit(failed));
        EXPECT_FALSE(G_CommitSavedGame(0));
        EXPECT_EQ(SaveMemory_GetLastCommittedSave(), committed);
        EXPECT_EQ(committed->header.saveId, committedId);
        EXPECT_TRUE(SaveMemory_IsCurrentCommittedSaveValid());

        for (const char* dir : {"tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(folders_.FlashPath(dir));
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true)) << "the next checkpoint gets the buffers";
        SaveGame* next = MakeSave(CleanPath("c").c_str(), 5, PatternBytes(10, 3), {1, 2, 3}, false);
        EXPECT_FALSE(G_CheckWriteCommitToDevice());
        EXPECT_TRUE(SaveMemory_IsSuccessful(next));
        EXPECT_TRUE(G_CommitSavedGame(0));
        EXPECT_EQ(SaveMemory_GetLastCommittedSave(), next);
        EXPECT_EQ(saveBufferGlob, nullptr);
    }
}

// A failure taken only after its record was written again is not laid on the new save, whose bodies are
// in flash.
TEST_F(SaveTest, AStoreFailureIsNotLaidOnTheSaveWrittenSinceInItsRecord)
{
    MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    std::filesystem::remove_all(folders_.FlashPath("tmp"));
    SaveGame* failed = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    for (const char* dir : {"tmp/save0", "tmp/save1"})
        std::filesystem::create_directories(folders_.FlashPath(dir));
    SaveGame* next = MakeSave(CleanPath("c").c_str(), 5, PatternBytes(10, 3), {1, 2, 3}, false);
    ASSERT_EQ(next, failed);
    EXPECT_FALSE(G_CheckWriteCommitToDevice());
    EXPECT_TRUE(SaveMemory_IsSuccessful(next));
    EXPECT_TRUE(G_CommitSavedGame(0));
}

// A save committed before its store was seen to fail is not the committed save any more once it is: it
// is neither used for a restart nor copied to the save file, and the device write waiting for it ends.
TEST_F(SaveTest, ACommittedSaveWhoseStoreFailedIsNeitherLoadedNorWritten)
{
    MakeSave(CleanPath("a").c_str(), 5, PatternBytes(10, 1));
    std::filesystem::remove_all(folders_.FlashPath("tmp"));
    SaveGame* failed = MakeSave(CleanPath("b").c_str(), 5, PatternBytes(10, 2), {1, 2, 3}, false);
    EXPECT_TRUE(SaveMemory_CommitSave(failed));
    G_QueueCurrentCommitToDevice(failed);
    MarkConsole();
    EXPECT_FALSE(G_CheckWriteCommitToDevice()) << "the device write waits no more";
    EXPECT_FALSE(FlashHas(CleanPath("b")));
    EXPECT_FALSE(SaveMemory_IsWrittenToDevice(failed));
    EXPECT_FALSE(SaveMemory_IsCurrentCommittedSaveValid());
    EXPECT_FALSE(SaveMemory_IsCommittedSaveAvailable(CleanPath("b").c_str(), 5));
    EXPECT_NE(ConsoleText(CON_CHANNEL_FILES).find("MemFile_StoreHandler: /tmp/save"), std::string::npos);
    EXPECT_EQ(saveBufferGlob, nullptr);
    EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
}
} // namespace

namespace
{
// The world's records written into a save body and read back.
class SaveRecordTest : public SaveTest
{
  protected:
    SaveGame* BeginWrite()
    {
        if (!saveBufferGlob)
        {
            EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
        }
        NANDHostDrain();
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        return save;
    }
    void BeginRead(SaveGame* save)
    {
        SaveMemory_StartSegment(save, -1, true);
        MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
        MemFile_InitForReading(body, false, false);
        MemFile_MoveToSegment(body, 1);
    }
    void EndRead(SaveGame* save)
    {
        MemFile_FinalizeReading(SaveMemory_GetServerMemoryFile(save), false);
        NANDHostDrain();
    }

    static uint16_t Str(const char* text) { return uint16_t(SL_GetString(text, 0, SCRIPTINSTANCE_SERVER)); }

    // The entity in slot n, written, overwritten with a pattern and read back.
    gentity_s RoundTrip(int n)
    {
        SaveGame* save = BeginWrite();
        WriteEntity(&g_entities[n], save);
        BeginRead(save);
        std::memset(static_cast<void*>(&g_entities[n]), 0xCD, sizeof(gentity_s));
        ReadEntity(&g_entities[n], save);
        EndRead(save);
        gentity_s back;
        std::memcpy(static_cast<void*>(&back), &g_entities[n], sizeof(back));
        return back;
    }
};

// An entity's record comes back byte for byte, references included; of each union only the member its
// kind uses is stored, and the rest of the union reads back as zero.
TEST_F(SaveRecordTest, EntitiesRoundTripWithTheUnionMembersOfTheirKind)
{
    struct Case
    {
        const char* what;
        int eType;
        uint8_t handler;
        void (*fill)(gentity_s* ent);    // members of the kind's union members
        void (*foreign)(gentity_s* ent); // members of union members not of the kind
    } cases[] = {
        {"mover", ET_SCRIPTMOVER, EH_SCRIPT_MOVER,
         [](gentity_s* e)
         {
             e->mover.speed = 12.5f;
             e->mover.apos3[2] = -3.0f;
             e->s.lerp.u.scriptMover.attachModelIndex[3] = 0x1234;
             e->s.lerp.u.scriptMover.animScriptedAnim = 77;
             e->s.un2.anim.fWaistPitch = 0x5678;
         },
         nullptr},
        {"item", ET_ITEM, EH_ITEM,
         [](gentity_s* e) { e->item[1].clipAmmoCount = -1, e->item[1].index = 300; },
         [](gentity_s* e) { e->s.lerp.u.destructibleHit.modelState4 = 9; }},
        {"spawner", ET_ACTOR_SPAWNER, EH_NULL,
         [](gentity_s* e) { e->spawner.timestamp = 4000, e->s.lerp.u.actor.species = 1; },
         [](gentity_s* e) { e->mover.pos3[2] = 1.0f; }},
        {"trigger", ET_GENERAL, EH_TRIGGER_USE,
         [](gentity_s* e)
         {
             e->trigger.singleUserEntIndex = 1023, e->trigger.requireLookAt = true;
             e->s.lerp.u.missile.fuseTime = 2500;
         },
         [](gentity_s* e) { e->s.lerp.u.scriptMover.animScriptedAnim = 5; }},
        {"sound blend", ET_SOUND_BLEND, EH_NULL,
         [](gentity_s* e) { e->s.lerp.u.soundBlend.volumeScale = 0.5f; },
         [](gentity_s* e) { e->s.lerp.u.primaryLight.radius = 3.0f, e->item[0].ammoCount = 4; }},
        {"vehicle", ET_VEHICLE, EH_NULL,
         [](gentity_s* e)
         {
             e->s.un2.vehicleState.vehicleType = 3;
             e->s.lerp.u.vehicle.gunnerAngles[3].yaw = 0x0102;
             e->s.lerp.u.vehicle.teamAndOwnerIndex = 7;
         },
         nullptr},
        // An event entity keeps when its event came and that it is freed after it, so that a loaded game
        // frees it when the saved one would have.
        {"event", int(ET_EVENTS) + int(EV_SOUND_ALIAS), EH_NULL,
         [](gentity_s* e)
         {
             e->s.lerp.u.destructibleHit.modelState4 = 0xDEADBEEF;
             e->r.eventType = 1;
             e->r.eventTime = 4000;
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* ent = &g_entities[5];
        std::memset(static_cast<void*>(ent), 0, sizeof(*ent));
        ent->s.number = 5;
        ent->s.eType = c.eType;
        ent->handler = c.handler;
        ent->r.inuse = 1;
        ent->r.currentOrigin[2] = 64.0f;
        ent->s.lerp.pos.trType = TR_LINEAR_STOP;
        ent->s.index.xmodel = 0x0203;
        ent->s.partBits[3] = int(0x80000001u);
        ent->classname = Str("script_brushmodel");
        ent->attachTagNames[30] = Str("tag_flash");
        ent->parent.setEnt(&g_entities[1022]);
        ent->chain = &g_entities[7];
        ent->flame_timed_damage[2].attacker = &g_entities[0];
        ent->flame_timed_damage[2].damageInterval = 0.25f;
        ent->snd_wait.stoppable = 1;
        ent->birthTime = 123456;
        ent->scriptUse = true;
        c.fill(ent);
        gentity_s expected;
        std::memcpy(static_cast<void*>(&expected), ent, sizeof(expected));
        if (c.foreign)
            c.foreign(ent);
        gentity_s back;
        const CaughtComError caught = CatchComError([&] { back = RoundTrip(5); });
        ASSERT_FALSE(caught.raised) << caught.message;
        EXPECT_EQ(back.parent.ent(), &g_entities[1022]);
        EXPECT_STREQ(SL_ConvertToString(back.attachTagNames[30], SCRIPTINSTANCE_SERVER), "tag_flash");
        // The handles are rebuilt: compare the rest byte for byte.
        gentity_s a = expected, b = back;
        a.parent = {}, b.parent = {};
        a.classname = b.classname = 0;
        a.attachTagNames[30] = b.attachTagNames[30] = 0;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
        Scr_FreeEntityFields(&g_entities[5]);
        expected.parent.setEnt(nullptr);
    }
}

// Numbers of an entity record that the game indexes with are refused as a bad save.
TEST_F(SaveRecordTest, EntityRecordsWithIndexesOutOfRangeAreRefused)
{
    struct Case
    {
        const char* what;
        void (*spoil)(gentity_s* ent);
    } cases[] = {
        {"handler", [](gentity_s* e) { e->handler = ENTITY_HANDLER_COUNT; }},
        {"slot", [](gentity_s* e) { e->s.number = 6; }},
        {"ground entity", [](gentity_s* e) { e->s.groundEntityNum = 1024; }},
        {"trajectory", [](gentity_s* e) { e->s.lerp.apos.trType = trType_t(TR_COUNT); }},
        {"weapon model past the variants", [](gentity_s* e) { e->s.weaponModel = 16; }},
        {"single user",
         [](gentity_s* e) { e->handler = EH_TRIGGER_USE, e->trigger.singleUserEntIndex = 5000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* ent = &g_entities[5];
        std::memset(static_cast<void*>(ent), 0, sizeof(*ent));
        ent->s.number = 5;
        ent->r.inuse = 1;
        c.spoil(ent);
        SaveGame* save = BeginWrite();
        WriteEntity(ent, save);
        BeginRead(save);
        EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadEntity(ent, save));
        EndRead(save);
    }
}

// The entity count is checked before the level keeps it: the shutdown after a refused load frees the
// slots below the count. Any negative number ends the entity list and the client list.
TEST_F(SaveRecordTest, EntityAndClientListsRefuseABadCountAndEndAtAnyNegativeNumber)
{
    for (const int count : {MAX_GENTITIES + 1, 0, -5, 2000000000})
    {
        SCOPED_TRACE(count);
        level.num_entities = 10;
        SaveGame* save = BeginWrite();
        G_SaveWriteInt(count, save);
        G_SaveWriteInt(-1, save);
        BeginRead(save);
        EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", G_LoadEntities(save));
        EndRead(save);
        EXPECT_EQ(level.num_entities, 10);
    }
    for (const int end : {-1, -2, -1024, int(0x80000000u)})
    {
        SCOPED_TRACE(end);
        SaveGame* save = BeginWrite();
        G_SaveWriteInt(7, save);
        G_SaveWriteInt(end, save);
        G_SaveWriteInt(end, save);
        G_SaveWriteInt(0x5A5A5A5A, save); // what follows the lists
        BeginRead(save);
        const CaughtComError caught = CatchComError(
            [&]
            {
                G_LoadEntities(save);
                G_LoadClients(save);
            });
        EXPECT_FALSE(caught.raised) << caught.message;
        EXPECT_EQ(G_SaveReadInt(save), 0x5A5A5A5A);
        EndRead(save);
        EXPECT_EQ(level.num_entities, 7);
    }
}

// The client comes back without pending events, with its action slots and its HUD elements.
TEST_F(SaveRecordTest, ClientRoundTripsWithoutPendingEvents)
{
    gclient_s* cl = &g_clients[0];
    cl->ps.clientNum = 0;
    cl->ps.events[2] = 9;
    cl->ps.eventParms[1] = 4;
    cl->ps.eventSequence = 3;
    cl->ps.oldEventSequence = 2;
    cl->ps.entityEventSequence = 8;
    cl->ps.actionSlotType[3] = ACTIONSLOTTYPE_NIGHTVISION;
    std::memset(&cl->ps.actionSlotParam[3], 0x5A, sizeof(cl->ps.actionSlotParam[3]));
    cl->ps.hud[30].value = 2.5f;
    cl->ps.hud[30].color.a = 200;
    cl->ps.objective[15].origin[1] = -8.0f;
    cl->ps.viewangles[1] = 90.0f;
    cl->pLookatEnt.setEnt(&g_entities[3]);
    cl->useHoldEntity_buddy.setEnt(&g_entities[4]);
    cl->sess.moveSpeedScaleMultiplier = 0.75f;
    cl->sess.cmd.buttons = 0x21;
    SaveGame* save = BeginWrite();
    WriteClient(cl, save);
    gclient_s expected = *cl;
    BeginRead(save);
    std::memset(static_cast<void*>(cl), 0xCD, sizeof(*cl));
    ReadClient(cl, save, 0);
    EndRead(save);
    EXPECT_EQ(cl->ps.events[2], 0);
    EXPECT_EQ(cl->ps.eventParms[1], 0);
    EXPECT_EQ(cl->ps.eventSequence, 0);
    EXPECT_EQ(cl->ps.oldEventSequence, 0);
    EXPECT_EQ(cl->ps.entityEventSequence, 0);
    EXPECT_EQ(cl->ps.actionSlotType[3], ACTIONSLOTTYPE_NIGHTVISION);
    EXPECT_EQ(std::memcmp(&cl->ps.actionSlotParam[3], &expected.ps.actionSlotParam[3], 4), 0);
    EXPECT_EQ(cl->ps.hud[30].value, 2.5f);
    EXPECT_EQ(cl->ps.hud[30].color.a, 200);
    EXPECT_EQ(cl->ps.objective[15].origin[1], -8.0f);
    EXPECT_EQ(cl->ps.viewangles[1], 90.0f);
    EXPECT_EQ(cl->pLookatEnt.ent(), &g_entities[3]);
    EXPECT_EQ(cl->useHoldEntity_buddy.ent(), &g_entities[4]);
    EXPECT_EQ(cl->sess.moveSpeedScaleMultiplier, 0.75f);
}

// An actor pointing at its own anim script points at the reading slot's own; a cover-node count beyond
// the array is refused; the proximity cache stays the slot's own, emptied.
TEST_F(SaveRecordTest, ActorsRoundTripAndACoverCountBeyondTheArrayIsRefused)
{
    level.actors = g_actors;
    std::memset(static_cast<void*>(g_actors), 0, sizeof(actor_s) * 2);
    actor_s* a = &g_actors[0];
    a->inuse = 1;
    a->ent = &g_entities[9];
    a->pAnimScriptFunc = &a->AnimScriptSpecific;
    a->AnimScriptSpecific.name = Str("custom");
    a->eState[2] = ai_state_t(3);
    a->Path.pts[31].vOrigPoint[1] = 5.0f;
    a->moveHistory[3][1] = -1.5f;
    a->flashBangImmunity = 42;
    SaveGame* save = BeginWrite();
    const CaughtComError written = CatchComError([&] { WriteActor(a, save); });
    ASSERT_FALSE(written.raised) << written.message;
    // The count as the image holds it, without its nodes.
    a->iPotentialCoverNodeCount = MAX_POTENTIAL_COVER_NODES + 1;
    G_SaveWriteInt(1, save);
    G_WriteStruct(&actorDesc, a, a, save);
    BeginRead(save);
    actor_s* b = &g_actors[1];
    const CaughtComError caught = CatchComError([&] { ReadActor(b, save); });
    ASSERT_FALSE(caught.raised) << caught.message;
    EXPECT_EQ(b->inuse, 1);
    EXPECT_EQ(b->ent, &g_entities[9]);
    EXPECT_EQ(b->pAnimScriptFunc, &b->AnimScriptSpecific);
    EXPECT_STREQ(SL_ConvertToString(b->AnimScriptSpecific.name, SCRIPTINSTANCE_SERVER), "custom");
    EXPECT_EQ(b->eState[2], ai_state_t(3));
    EXPECT_EQ(b->Path.pts[31].vOrigPoint[1], 5.0f);
    EXPECT_EQ(b->moveHistory[3][1], -1.5f);
    EXPECT_EQ(b->flashBangImmunity, 42);
    EXPECT_STREQ(b->pszDebugInfo, "");
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadActor(b, save));
    EndRead(save);
}

// Counts and slots of the AI's tables beyond their storage are refused.
TEST_F(SaveRecordTest, AITablesBeyondTheirSlotsAreRefused)
{
    SaveGame* save = BeginWrite();
    G_SaveWriteInt(MAX_AI_EVENT_LISTENERS + 1, save);
    G_SaveWriteInt(1024, save); // a corpse's entity
    BeginRead(save);
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadAIEventListeners(save));
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadActorCorpses(save));
    EndRead(save);

    // A brush bad place keeps its volume; a type beyond the kinds is refused.
    std::memset(g_badplaces, 0, sizeof(g_badplaces));
    g_badplaces[3].type = BADPLACE_BRUSH;
    g_badplaces[3].name = Str("bp");
    g_badplaces[3].parms.brush.volume = &g_entities[40];
    g_badplaces[3].parms.brush.radius = 16.0f;
    g_badplaces[4].type = 1;
    g_badplaces[4].parms.arc.angle1 = 90.0f;
    save = BeginWrite();
    WriteBadPlaces(save);
    g_badplaces[5].type = BADPLACE_LIMITED_DEPTH_ARC + 1;
    WriteBadPlaces(save);
    BeginRead(save);
    std::memset(g_badplaces, 0xCD, sizeof(g_badplaces));
    ReadBadPlaces(save);
    EXPECT_EQ(g_badplaces[3].parms.brush.volume, &g_entities[40]);
    EXPECT_EQ(g_badplaces[3].parms.brush.radius, 16.0f);
    EXPECT_STREQ(SL_ConvertToString(g_badplaces[3].name, SCRIPTINSTANCE_SERVER), "bp");
    EXPECT_EQ(g_badplaces[4].parms.arc.angle1, 90.0f);
    EXPECT_EQ(g_badplaces[6].type, 0);
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadBadPlaces(save));
    EndRead(save);
    std::memset(g_badplaces, 0, sizeof(g_badplaces));
}
} // namespace

namespace
{
// A corpse slot names the actor's corpse that keeps the slot's index, in use: the level's frames free the
// entity a slot names, index the snapshot's actors by it and animate a corpse through it, without a test.
// The entities' records come first in a load, so the slots are checked against them.
TEST_F(SaveRecordTest, CorpseSlotsNameTheActorCorpsesOfTheirSlots)
{
    const auto corpse = [](int entnum, bool inuse, int type, int corpseNum)
    {
        g_entities[entnum].r.inuse = inuse;
        g_entities[entnum].s.eType = type;
        g_entities[entnum].s.lerp.u.actor.corpseNum = corpseNum;
    };
    corpse(5, true, ET_ACTOR_CORPSE, 2);
    corpse(6, true, ET_GENERAL, 2);
    corpse(7, true, ET_ACTOR_CORPSE, 4);
    corpse(8, false, ET_ACTOR_CORPSE, 2);
    const struct
    {
        const char* why;
        int entnum;
        bool refused;
    } cases[] = {
        {"the slot's own corpse", 5, false},
        {"an entity that is no corpse", 6, true},
        {"another slot's corpse", 7, true},
        {"an entity not in use", 8, true},
        {"the player", 0, true},
    };
    corpseInfo_t kept[MAX_ACTOR_CORPSES];
    std::memcpy(static_cast<void*>(kept), g_scr_data.actorCorpseInfo, sizeof(kept));
    for (const auto& c : cases)
    {
        for (corpseInfo_t& slot : g_scr_data.actorCorpseInfo)
            slot.entnum = -1;
        g_scr_data.actorCorpseInfo[2].entnum = c.entnum;
        SaveGame* save = BeginWrite();
        WriteActorCorpses(save);
        BeginRead(save);
        const CaughtComError e = CatchComError([&] { ReadActorCorpses(save); });
        EndRead(save);
        EXPECT_EQ(e.raised, c.refused) << c.why;
        if (c.refused)
        {
            EXPECT_EQ(e.code, ERR_DROP) << c.why;
            EXPECT_EQ(e.message, "GAME_ERR_SAVEGAME_BAD") << c.why;
        }
        else
            EXPECT_EQ(g_scr_data.actorCorpseInfo[2].entnum, c.entnum) << c.why;
    }
    std::memcpy(static_cast<void*>(g_scr_data.actorCorpseInfo), kept, sizeof(kept));
}
} // namespace

namespace
{
// A bool member holds 0 or 1: any other byte in its place is a bad save, not a bool of no value.
TEST_F(SaveRecordTest, ABoolMemberHoldingAnotherByteIsRefused)
{
    TurretInfo turret{};
    SaveGame* save = BeginWrite();
    G_SaveWriteInt(1, save);
    std::vector<uint8_t> image(sizeof(TurretInfo), 0);
    image[offsetof(TurretInfo, inuse)] = 17;
    SaveMemory_SaveWrite(image.data(), int(image.size()), save, true);
    BeginRead(save);
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", ReadTurretInfo(&turret, save));
    EndRead(save);
}

// Every enumeration an actor record holds, and the state stack's levels, the queued state commands' count
// and the path's lengths and nodes, are read within their ranges: a value past either end is a bad save,
// the values at the ends load. A value is put in place as the stored integer it would be read from.
TEST_F(SaveRecordTest, ActorEnumerationsAndIndexesOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* member;
        size_t ofs;
        size_t width;
        int value;
        bool refused;
    };
    const Case cases[] = {
        {"aiBadPlace", offsetof(actor_s, aiBadPlace), 4, 6, true},
        {"aiBadPlace", offsetof(actor_s, aiBadPlace), 4, -1, true},
        {"aiBadPlace", offsetof(actor_s, aiBadPlace), 4, AI_BADPLACE_REALLYBAD, false},
        {"eState[1]", offsetof(actor_s, eState[1]), 4, AIS_COUNT, true},
        {"eState[1]", offsetof(actor_s, eState[1]), 4, AIS_NEGOTIATION, false},
        {"eSubState[0]", offsetof(actor_s, eSubState[0]), 4, STATE_GRENADE_THROWBACK + 1, true},
        {"eSubState[0]", offsetof(actor_s, eSubState[0]), 4, 0, false},
        {"eAnimMode", offsetof(actor_s, eAnimMode), 4, AI_ANIM_POINT_RELATIVE + 1, true},
        {"Path.eTeam", offsetof(actor_s, Path.eTeam), 4, TEAM_DEAD + 1, true},
        {"stateLevel", offsetof(actor_s, stateLevel), 4, MAX_AI_STATE_LEVELS, true},
        {"stateLevel", offsetof(actor_s, stateLevel), 4, MAX_AI_STATE_LEVELS - 1, false},
        {"simulatedStateLevel", offsetof(actor_s, simulatedStateLevel), 4, MAX_AI_STATE_LEVELS, true},
        {"transitionCount", offsetof(actor_s, transitionCount), 4, MAX_AI_TRANSITIONS + 1, true},
        {"transitionCount", offsetof(actor_s, transitionCount), 4, MAX_AI_TRANSITIONS, false},
        {"Path.wPathLen", offsetof(actor_s, Path.wPathLen), 2, PATH_MAX_POINTS + 1, true},
        {"Path.wPathLen", offsetof(actor_s, Path.wPathLen), 2, PATH_MAX_POINTS, false},
        {"Path.wOrigPathLen", offsetof(actor_s, Path.wOrigPathLen), 2, -1, true},
        {"Path.lookaheadNextNode", offsetof(actor_s, Path.lookaheadNextNode), 2, PATH_MAX_POINTS, true},
        {"Path.wNegotiationStartNode", offsetof(actor_s, Path.wNegotiationStartNode), 2, PATH_MAX_POINTS,
         true},
        {"moveHistoryIndex", offsetof(actor_s, moveHistoryIndex), 4, ACTOR_MOVE_HISTORY, true},
        {"moveHistoryIndex", offsetof(actor_s, moveHistoryIndex), 4, ACTOR_MOVE_HISTORY - 1, false},
        // The entity the last move hit is looked up in the entity table before the next move.
        {"Physics.iHitEntnum", offsetof(actor_s, Physics.iHitEntnum), 4, ENTITYNUM_NONE + 1, true},
        {"Physics.iHitEntnum", offsetof(actor_s, Physics.iHitEntnum), 4, -1, true},
        {"Physics.iHitEntnum", offsetof(actor_s, Physics.iHitEntnum), 4, ENTITYNUM_NONE, false},
    };
    level.actors = g_actors;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.member) + " = " + std::to_string(c.value));
        std::memset(static_cast<void*>(g_actors), 0, sizeof(actor_s) * 2);
        actor_s* a = &g_actors[0];
        a->inuse = 1;
        a->ent = &g_entities[9];
        a->Path.wPathLen = 2;
        a->Path.wOrigPathLen = 3;
        // Through the integer's bytes: an enumeration may not hold such a value in the program.
        const int32_t value32 = c.value;
        const int16_t value16 = int16_t(c.value);
        std::memcpy(reinterpret_cast<uint8_t*>(a) + c.ofs,
                    c.width == 4 ? static_cast<const void*>(&value32) : static_cast<const void*>(&value16),
                    c.width);
        SaveGame* save = BeginWrite();
        const CaughtComError written = CatchComError([&] { WriteActor(a, save); });
        ASSERT_FALSE(written.raised) << written.message;
        BeginRead(save);
        const CaughtComError read = CatchComError([&] { ReadActor(&g_actors[1], save); });
        EXPECT_EQ(read.raised, c.refused) << read.message;
        if (c.refused)
        {
            EXPECT_EQ(read.code, ERR_DROP);
            EXPECT_EQ(read.message, "GAME_ERR_SAVEGAME_BAD");
        }
        else
            EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&g_actors[1]) + c.ofs,
                                  reinterpret_cast<const uint8_t*>(a) + c.ofs, c.width),
                      0);
        EndRead(save);
    }
    std::memset(static_cast<void*>(g_actors), 0, sizeof(actor_s) * 2);
}
} // namespace

namespace
{
// The animation info of the player and the actors: the members a save holds come back, those it does not
// hold keep what the running game has, and a record naming past its arrays or tables is refused.
TEST_F(SaveRecordTest, AnimationInfoRoundTripsItsSavedMembersAndRefusesBadOnes)
{
    std::memset(static_cast<void*>(&level_bgs.clientinfo), 0, sizeof(level_bgs.clientinfo));
    std::memset(static_cast<void*>(&level_bgs.actorinfo), 0, sizeof(level_bgs.actorinfo));
    level_bgs.time = 3950;
    level_bgs.anim_user = 2;
    clientInfo_t& ci = level_bgs.clientinfo[0];
    ci.infoValid = 1;
    std::strcpy(ci.model, "body_player");
    ci.control.angles[ANIM_CONTROLLER_NECK][1] = 12.5f;
    ci.clientConditions[4][1] = 0x80000001u;
    ci.hideWeapon = true;
    actorInfo_t& ai = level_bgs.actorinfo[5];
    ai.infoValid = 1;
    ai.actorNum = 5;
    ai.entityNum = 17;
    std::strcpy(ai.name, "soldier");
    std::strcpy(ai.attachTagNames[2], "j_head");
    ai.attachedEntNum = ENTITYNUM_NONE;
    ai.stanceTransitionTime = 4100;
    ai.turnAnimType = 'l';
    SaveGame* save = BeginWrite();
    G_SaveLevelBGS(save);
    BeginRead(save);
    const bgs_t written = level_bgs;
    std::memset(static_cast<void*>(&level_bgs.clientinfo), 0, sizeof(level_bgs.clientinfo));
    std::memset(static_cast<void*>(&level_bgs.actorinfo), 0, sizeof(level_bgs.actorinfo));
    level_bgs.time = 0;
    level_bgs.anim_user = 0;
    level_bgs.actorinfo[5].lookAtEntNum = 33; // not saved: the running game's own
    const CaughtComError caught = CatchComError([&] { G_LoadLevelBGS(save); });
    ASSERT_FALSE(caught.raised) << caught.message;
    EndRead(save);
    EXPECT_EQ(level_bgs.time, 3950);
    EXPECT_EQ(level_bgs.anim_user, 2);
    EXPECT_STREQ(ci.model, "body_player");
    EXPECT_EQ(ci.control.angles[ANIM_CONTROLLER_NECK][1], 12.5f);
    EXPECT_EQ(ci.clientConditions[4][1], 0x80000001u);
    EXPECT_TRUE(ci.hideWeapon);
    EXPECT_EQ(ai.infoValid, 1);
    EXPECT_EQ(ai.actorNum, 5);
    EXPECT_EQ(ai.entityNum, 17);
    EXPECT_STREQ(ai.name, "soldier");
    EXPECT_STREQ(ai.attachTagNames[2], "j_head");
    EXPECT_EQ(ai.attachedEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(ai.stanceTransitionTime, 4100);
    EXPECT_EQ(ai.turnAnimType, 'l');
    EXPECT_EQ(ai.lookAtEntNum, 33);

    struct Case
    {
        const char* what;
        void (*spoil)(bgs_t& bgs);
    };
    const Case cases[] = {
        {"an actor's name without its end", [](bgs_t& bgs) { std::memset(bgs.actorinfo[3].name, 'a', 32); }},
        {"a player's attached tag without its end",
         [](bgs_t& bgs) { std::memset(bgs.clientinfo[0].attachTagNames[5], 'b', 64); }},
        {"an actor number past the actors",
         [](bgs_t& bgs) { bgs.actorinfo[0].actorNum = MAX_ANIM_ACTORINFO; }},
        {"an entity past the entities", [](bgs_t& bgs) { bgs.actorinfo[31].entityNum = MAX_GENTITIES; }},
        {"a negative attached entity", [](bgs_t& bgs) { bgs.clientinfo[0].attachedEntNum = -1; }},
        {"a client past the clients", [](bgs_t& bgs) { bgs.clientinfo[0].clientNum = MAX_GAME_CLIENTS; }},
        {"a weapon past the weapons", [](bgs_t& bgs) { bgs.actorinfo[7].iDObjWeapon = 100000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        level_bgs = written;
        c.spoil(level_bgs);
        save = BeginWrite();
        G_SaveLevelBGS(save);
        BeginRead(save);
        EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", G_LoadLevelBGS(save));
        EndRead(save);
    }
    std::memset(static_cast<void*>(&level_bgs.clientinfo), 0, sizeof(level_bgs.clientinfo));
    std::memset(static_cast<void*>(&level_bgs.actorinfo), 0, sizeof(level_bgs.actorinfo));
}
} // namespace
