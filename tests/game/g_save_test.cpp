// Saved games: the two records of the save memory and their roles, the header, save names, the save file
// written and read back, a write failing at any flash call, and records through their stored layouts.
#include "core/flash_fixture.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "ai/sentient_local.h"
#include "platform/memcard.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "support/static_pools.h"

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
    }
    void TearDown() override
    {
        NANDHostDrain();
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
    for (const saveRecordDesc_t* desc : {&tagInfoDesc, &animscriptedDesc, &threatGroupDesc, &triggerInfoDesc})
    {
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
                EXPECT_TRUE(listed) << desc->name << " member " << i;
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
} // namespace
