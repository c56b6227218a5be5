// The flash save area: its check at start-up for each way it can be incomplete or wrong, and its
// creation and deletion through every flash result the state machines handle.
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/flash_fixture.h"
#include "effects/fx_cgame.h"
#include "host/loader/loader.h"
#include "platform/gamer_profile.h"
#include "platform/memcard.h"
#include "platform/nand_save.h"
#include "platform/wii_errors.h"
#include "platform/wii_nand_errors.h"
#include "render/r_material.h"

#include <cstring>
#include <map>
#include <sys/stat.h>

namespace
{
using Bytes = std::vector<uint8_t>;

class NandSaveTest : public FlashTest
{
  protected:
    // The save's banner takes its pictures from materials, which no zone of these tests holds: the
    // lookups give none, and the banner keeps its blank pictures.
    void SetUp() override
    {
        FlashTest::SetUp();
        material_registerHook = [](const char*) -> Material* { return nullptr; };
        // The creation writes the banner last built, and a test before may have built one from pictures
        // of its own: built here as a start-up without those materials builds it.
        InitBanner();
        // A started engine registered the flames' variables at its start: the restart an unreadable
        // flash drops into only finds them again.
        Flame_Init_DVars();
    }
    void TearDown() override
    {
        material_registerHook = nullptr;
        FlashTest::TearDown();
    }
    void AddWriteConfig() { Cmd_AddCommandInternal("writeconfig", Com_WriteConfig_f, &writeConfig_); }
    cmd_function_s writeConfig_{};

    int Status() const { return wii_nandStatus->current.integer; }
    bool Processing() const { return wii_nandProcessing->current.enabled; }

    void Create()
    {
        WiiCreateSave();
        NANDHostDrain();
    }
    void CreateGoodArea()
    {
        Create();
        ASSERT_EQ(Status(), NAND_STATUS_OK);
        ASSERT_FALSE(Processing());
    }
    // Checks from a sound status, as start-up does.
    bool Check()
    {
        Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
        return CheckFiles();
    }
    void Remove(const std::string& path) { std::filesystem::remove(folders_.FlashPath(path)); }

    static std::vector<std::string> CheckedFiles()
    {
        std::vector<std::string> files = {"brvulv.dat", "banner.bin"};
        for (int slot = 0; slot < 5; ++slot)
        {
            for (const char* name : {"common.dat", "configsp.dat", "configmp.dat", "savegame.svg"})
                files.push_back(std::to_string(slot) + "/" + name);
        }
        return files;
    }
};

TEST_F(NandSaveTest, CreationLaysOutTheWholeArea)
{
    CreateGoodArea();
    EXPECT_TRUE(gOKToReset);
    struct Expect
    {
        const char* path;
        size_t size;
    };
    const Expect files[] = {{"brvulv.dat", 16384},
                            {"0/common.dat", 16384},
                            {"1/configsp.dat", 16384},
                            {"2/configmp.dat", 32768},
                            {"3/mpstats.dat", 16384},
                            {"4/savegame.svg", 1540096},
                            {"banner.bin", sizeof(NANDBanner)}};
    for (const Expect& f : files)
        EXPECT_EQ(Flash(f.path).size(), f.size) << f.path;
    // The empty profile list: a checked file over 176 bytes, no current slot, five empty names.
    Bytes list = Flash("brvulv.dat");
    EXPECT_EQ(FS_CheckedFileDataLength(list.data(), int(list.size())), 164);
    EXPECT_EQ(Bytes(list.begin() + 12, list.begin() + 16), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(CheckedText("0/configsp.dat"), "");
    Bytes bannerFile = Flash("banner.bin");
    EXPECT_EQ(memcmp(bannerFile.data(), &banner, sizeof(banner)), 0);
    EXPECT_EQ(Bytes(bannerFile.begin(), bannerFile.begin() + 10),
              (Bytes{'W', 'I', 'B', 'N', 0, 0, 0, 1, 0xFF, 0xFF}));
    EXPECT_TRUE(Check());
    EXPECT_EQ(Status(), NAND_STATUS_OK);
    EXPECT_FALSE(Com_SetInitialPlayerProfile(0)); // a new area holds no profile
}

// A picture comes from its material's first image; one whose image holds fewer pixels than the picture
// (as the default material's small image, standing in for a missing one) leaves the picture blank
// rather than read past the image.
TEST_F(NandSaveTest, TheBannersPicturesComeFromTheirMaterialsImagesWhenTheyHoldAWholePicture)
{
    static uint8_t iconPixels[NAND_BANNER_ICON_SIZE];
    static uint8_t smallPixels[64];
    for (size_t i = 0; i < sizeof(iconPixels); ++i)
        iconPixels[i] = uint8_t(i * 7 + 1);
    std::memset(smallPixels, 0x5A, sizeof(smallPixels));
    static GfxImage iconImage, smallImage;
    iconImage.pixels = iconPixels;
    iconImage.cardMemory.platform = sizeof(iconPixels);
    smallImage.pixels = smallPixels;
    smallImage.cardMemory.platform = sizeof(smallPixels);
    static MaterialTextureDef iconTexture, smallTexture;
    iconTexture.u.image = &iconImage;
    smallTexture.u.image = &smallImage;
    static Material icon, small;
    icon.textureCount = small.textureCount = 1;
    icon.textureTable = &iconTexture;
    small.textureTable = &smallTexture;
    material_registerHook = [](const char* name) -> Material*
    {
        if (!strcmp(name, "wii_nand_icon0"))
            return &icon;
        if (!strcmp(name, "wii_nand_banner") || !strcmp(name, "wii_nand_icon1"))
            return &small;
        return nullptr;
    };
    InitBanner();
    EXPECT_EQ(memcmp(banner.iconTexture[0], iconPixels, sizeof(iconPixels)), 0);
    const Bytes blankBanner(NAND_BANNER_TEXTURE_SIZE, 0), blankIcon(NAND_BANNER_ICON_SIZE, 0);
    EXPECT_EQ(Bytes(banner.bannerTexture, banner.bannerTexture + NAND_BANNER_TEXTURE_SIZE), blankBanner);
    EXPECT_EQ(Bytes(banner.iconTexture[1], banner.iconTexture[1] + NAND_BANNER_ICON_SIZE), blankIcon);
}

TEST_F(NandSaveTest, CheckGivesTheStatusOfEachScenario)
{
    CreateGoodArea();
    const std::string root = folders_.FlashPath("");
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        bool ok;
        int status;
    };
    auto truncate = [this](const char* path, int delta)
    {
        Bytes b = Flash(path);
        b.resize(size_t(int(b.size()) + delta));
        SetFlash(path, b);
    };
    auto flip = [this](const char* path, size_t at)
    {
        Bytes b = Flash(path);
        b[at] ^= 0x01;
        SetFlash(path, b);
    };
    const Case cases[] = {
        {"all present", [] {}, true, NAND_STATUS_OK},
        {"mpstats files missing (never checked)",
         [&]
         {
             for (int s = 0; s < 5; ++s)
                 Remove(std::to_string(s) + "/mpstats.dat");
         },
         true, NAND_STATUS_OK},
        {"profile list missing", [&] { Remove("brvulv.dat"); }, false, NAND_STATUS_DAMAGED},
        {"a common file missing", [&] { Remove("0/common.dat"); }, false, NAND_STATUS_DAMAGED},
        {"a settings file missing", [&] { Remove("2/configsp.dat"); }, false, NAND_STATUS_DAMAGED},
        {"a save file missing", [&] { Remove("3/savegame.svg"); }, false, NAND_STATUS_DAMAGED},
        {"banner missing", [&] { Remove("banner.bin"); }, false, NAND_STATUS_DAMAGED},
        {"save file a byte short", [&] { truncate("4/savegame.svg", -1); }, false, NAND_STATUS_DAMAGED},
        {"save file a byte long", [&] { truncate("1/savegame.svg", 1); }, false, NAND_STATUS_DAMAGED},
        {"save file a longer save left uncut", [&] { truncate("1/savegame.svg", 32); }, true, NAND_STATUS_OK},
        {"save file of the longest save the writer makes",
         [&] { truncate("2/savegame.svg", MEMCARD_SAVE_FILE_MAX_SIZE - MEMCARD_SAVE_FILE_SIZE); }, true,
         NAND_STATUS_OK},
        {"save file longer than any save",
         [&] { truncate("2/savegame.svg", MEMCARD_SAVE_FILE_MAX_SIZE - MEMCARD_SAVE_FILE_SIZE + 32); }, false,
         NAND_STATUS_DAMAGED},
        {"banner differs by a byte", [&] { flip("banner.bin", 40000); }, false, NAND_STATUS_DAMAGED},
        {"banner a byte short", [&] { truncate("banner.bin", -1); }, false, NAND_STATUS_DAMAGED},
        {"checked file's data changed", [&] { flip("4/configmp.dat", 11); }, false, NAND_STATUS_DAMAGED},
        {"checked file's header version", [&] { flip("brvulv.dat", 11); }, false, NAND_STATUS_DAMAGED},
        {"checked file empty", [&] { SetFlash("1/common.dat", {}); }, false, NAND_STATUS_DAMAGED},
        {"checked file shorter than its header says", [&] { truncate("brvulv.dat", -16384 + 100); }, false,
         NAND_STATUS_DAMAGED},
        {"21 of the 22 checked files missing",
         [&]
         {
             for (const std::string& f : CheckedFiles())
                 if (f != "banner.bin")
                     Remove(f);
         },
         false, NAND_STATUS_DAMAGED},
        {"all 22 missing",
         [&]
         {
             for (const std::string& f : CheckedFiles())
                 Remove(f);
         },
         false, NAND_STATUS_MISSING},
    };
    for (const Case& c : cases)
    {
        c.damage();
        EXPECT_EQ(Check(), c.ok) << c.what;
        EXPECT_EQ(Status(), c.status) << c.what;
        Create(); // the creation repairs every one of them
        ASSERT_EQ(Status(), NAND_STATUS_OK) << c.what;
        ASSERT_TRUE(Check()) << c.what;
    }
    // A read failing with an error other than "missing" damages the area.
    NANDHostFailCall("NANDOpen", 3, NAND_RESULT_ECC_CRIT);
    EXPECT_FALSE(Check());
    EXPECT_EQ(Status(), NAND_STATUS_DAMAGED);
    EXPECT_EQ(gLastNANDError, NAND_RESULT_ECC_CRIT);
}

TEST_F(NandSaveTest, StartUpWithNoAreaChecksTheFreeSpace)
{
    struct Case
    {
        uint32_t blocks, inodes;
        int status;
    };
    const Case cases[] = {
        {2048, 1000, NAND_STATUS_MISSING},
        {499, 1000, NAND_STATUS_NO_BLOCKS},
        {2048, 31, NAND_STATUS_NO_INODES},
        {NAND_SAVE_CHECK_BLOCKS, NAND_SAVE_CHECK_INODES, NAND_STATUS_MISSING},
        {NAND_SAVE_CHECK_BLOCKS - 1, 1000, NAND_STATUS_NO_BLOCKS},
        {2048, NAND_SAVE_CHECK_INODES - 1, NAND_STATUS_NO_INODES},
        {10, 10, NAND_STATUS_NO_BLOCKS},
    };
    for (const Case& c : cases)
    {
        NANDHostSetCapacity(c.blocks, c.inodes);
        Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
        WiiCheckNAND();
        EXPECT_EQ(Status(), c.status) << c.blocks << " " << c.inodes;
        EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1);
    }
    NANDHostSetCapacity(2048, 1000);
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    WiiCheckNANDSpace(true);
    NANDHostDrain();
    EXPECT_EQ(Status(), NAND_STATUS_OK); // enough space leaves the status alone
    NANDHostFillFlash(true);
    WiiCheckNANDSpace(true);
    NANDHostDrain();
    EXPECT_EQ(Status(), NAND_STATUS_NO_BLOCKS);
}

TEST_F(NandSaveTest, StartUpSelectsTheStoredProfile)
{
    CreateGoodArea();
    Com_NewPlayerProfile("2", "Sigrun");
    gActiveProfiles.current = 2;
    Com_RenamePlayerProfile("2", "Sigrun");
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    WiiCheckNAND();
    EXPECT_EQ(Status(), NAND_STATUS_OK);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 2);
    EXPECT_STREQ(Dvar_GetString("name"), "Sigrun");

    // Playing without saving: the stand-in profile, and no profile list is read.
    Dvar_SetIntByName("com_playerProfileSlot", -1);
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_NO_SAVING);
    WiiCheckNAND();
    EXPECT_STREQ(Dvar_GetString("com_playerProfile"), "player");
    EXPECT_STREQ(Dvar_GetString("name"), "player");
    EXPECT_EQ(Dvar_GetInt("ui_playerProfileAlreadyChosen"), 1);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1);
}

// A saved game that is missing, cut short or overlong leaves the area damaged, but start-up still selects
// the stored profile and runs its settings, whichever slot's save it is: only that save is lost.
TEST_F(NandSaveTest, ABadSaveAtStartUpCostsOnlyTheSave)
{
    const dvar_s* invert = Dvar_RegisterBool("input_invertPitch", false, DVAR_ARCHIVE, "");
    Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "");
    Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.0f, 5.0f, DVAR_ARCHIVE, "");
    CreateGoodArea();
    Com_NewPlayerProfile("2", "Sigrun");
    gActiveProfiles.current = 2;
    Com_RenamePlayerProfile("2", "Sigrun");
    Dvar_SetIntByName("com_playerProfileSlot", 2);
    Dvar_SetStringByName("com_playerProfile", "Sigrun");
    Dvar_SetBool(invert, true);
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
    ASSERT_NE(CheckedText("2/configsp.dat").find("input_invertPitch \"1\""), std::string::npos);
    const Bytes save = Flash("2/savegame.svg");
    struct Case
    {
        const char* what;
        const char* path;
        std::function<void(const char*)> damage;
    };
    const Case cases[] = {
        {"the profile's save cut to nothing", "2/savegame.svg", [this](const char* p) { SetFlash(p, {}); }},
        {"the profile's save cut short", "2/savegame.svg",
         [this, &save](const char* p) { SetFlash(p, Bytes(save.begin(), save.begin() + 20000)); }},
        {"the profile's save a byte short", "2/savegame.svg",
         [this, &save](const char* p) { SetFlash(p, Bytes(save.begin(), save.end() - 1)); }},
        {"the profile's save longer than any save", "2/savegame.svg",
         [this](const char* p) { SetFlash(p, Bytes(size_t(MEMCARD_SAVE_FILE_MAX_SIZE) + 32, 0)); }},
        {"the profile's save missing", "2/savegame.svg", [this](const char* p) { Remove(p); }},
        {"another slot's save cut short", "0/savegame.svg",
         [this](const char* p) { SetFlash(p, Bytes(64)); }},
    };
    for (const Case& c : cases)
    {
        c.damage(c.path);
        Dvar_SetBool(invert, false);
        Dvar_SetIntByName("com_playerProfileSlot", -1);
        Dvar_SetStringByName("com_playerProfile", "");
        Dvar_SetStringByName("name", "");
        Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
        WiiCheckNAND();
        EXPECT_EQ(Status(), NAND_STATUS_DAMAGED) << c.what;
        EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 2) << c.what;
        EXPECT_STREQ(Dvar_GetString("name"), "Sigrun") << c.what;
        EXPECT_TRUE(invert->current.enabled) << c.what << ": the profile's settings were not run";
        EXPECT_FALSE(Com_PlayerProfileSettingsUnread()) << c.what;
        EXPECT_EQ(com_errorEntered, 0) << c.what;
        SetFlash(c.path, save);
    }
}

TEST_F(NandSaveTest, ADamagedProfileListAtStartUpRunsTheConfigsWithoutAProfile)
{
    CreateGoodArea();
    // The area passes its check (17 reads); the profile list's own read then fails on the device.
    NANDHostFailCall("NANDRead", 17, NAND_RESULT_ECC_CRIT);
    WiiCheckNAND();
    EXPECT_EQ(Status(), NAND_STATUS_DAMAGED);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1);
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_NE(ConsoleText(CON_CHANNEL_ERROR).find("couldn't exec default.cfg"), std::string::npos);
}

// Every call of the creation, failed in turn, ends the operation with the reset allowed again; a result
// the system screens do not take damages the area, and a new creation repairs it.
TEST_F(NandSaveTest, CreationEndsOnEveryFailedCall)
{
    struct Step
    {
        const char* function;
        int calls; // how many times the creation makes it
    };
    const Step steps[] = {
        {"NANDDeleteAsync", 7}, {"NANDCreateDirAsync", 5}, {"NANDCreateAsync", 27},
        {"NANDOpenAsync", 27},  {"NANDWriteAsync", 37},    {"NANDCloseAsync", 27},
    };
    const int32_t recorded[] = {NAND_RESULT_ACCESS, NAND_RESULT_INVALID, NAND_RESULT_AUTHENTICATION,
                                NAND_RESULT_FATAL_ERROR};
    int runs = 0;
    for (const Step& s : steps)
    {
        for (int nth : {0, 1, s.calls / 2, s.calls - 1})
        {
            int32_t result = recorded[runs++ % std::size(recorded)];
            NANDHostFailCall(s.function, nth, result);
            Create();
            NANDHostFailCall(nullptr, 0, 0);
            EXPECT_EQ(Status(), NAND_STATUS_DAMAGED) << s.function << " " << nth << " " << result;
            EXPECT_FALSE(Processing());
            EXPECT_TRUE(gOKToReset);
            // Only a failed close of the banner leaves every file whole.
            bool lastClose = !strcmp(s.function, "NANDCloseAsync") && nth == s.calls - 1;
            EXPECT_EQ(Check(), lastClose) << s.function << " " << nth;
            CreateGoodArea();
        }
    }
    // The last call of each kind is the banner's: a failure there still leaves a damaged area.
    NANDHostFailCall("NANDWriteAsync", 36, NAND_RESULT_ACCESS);
    Create();
    EXPECT_EQ(Status(), NAND_STATUS_DAMAGED);
    EXPECT_TRUE(FlashHas("banner.bin"));
    EXPECT_FALSE(Check());
}

// Results the system error screens may take over: the operation ends either way, with the reset allowed.
TEST_F(NandSaveTest, CreationAndDeletionEndOnResultsForTheErrorScreens)
{
    const int32_t screens[] = {NAND_RESULT_ALLOC_FAILED, NAND_RESULT_BUSY,     NAND_RESULT_CORRUPT,
                               NAND_RESULT_MAXBLOCKS,    NAND_RESULT_MAXFILES, NAND_RESULT_UNKNOWN};
    for (int32_t result : screens)
    {
        NANDHostFailCall("NANDOpenAsync", 4, result);
        Create();
        EXPECT_FALSE(Processing()) << result;
        EXPECT_TRUE(gOKToReset);
        EXPECT_TRUE(Status() == NAND_STATUS_MISSING || Status() == NAND_STATUS_DAMAGED) << result;
        NANDHostFailCall("NANDCheckAsync", 0, result);
        WiiDeleteSave();
        NANDHostDrain();
        EXPECT_FALSE(Processing()) << result;
        EXPECT_TRUE(gOKToReset);
    }
    CreateGoodArea();
}

TEST_F(NandSaveTest, CreationTakesMissingAtOnceAndEndsWhenFlashIsFull)
{
    CreateGoodArea();
    NANDHostFailCall("NANDDeleteAsync", 0, NAND_RESULT_NOEXISTS);
    CreateGoodArea();

    // Results from the callbacks themselves: the files do not fit.
    for (uint32_t blocks : {0u, 50u, 400u, 499u})
    {
        NANDHostSetCapacity(blocks, 1000);
        Create();
        EXPECT_FALSE(Processing()) << blocks;
        EXPECT_TRUE(gOKToReset);
        EXPECT_FALSE(Check()) << blocks;
    }
    NANDHostSetCapacity(500, 1000);
    CreateGoodArea(); // exactly the area's 500 blocks
    NANDHostSetCapacity(2048, 20);
    Create();
    EXPECT_FALSE(Processing());
    EXPECT_FALSE(Check());
}

// On a flash with just the room the free-space check asks for, the area is made and every save
// written to it fits, and a save cut at any flash call keeps the one before it.
TEST_F(NandSaveTest, SavesFitTheAreaTheCheckAllowedAndACutOneKeepsThePrevious)
{
    NANDHostSetCapacity(NAND_SAVE_CHECK_BLOCKS, NAND_SAVE_CHECK_INODES);
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_MISSING);
    WiiCheckNANDSpace(false);
    ASSERT_EQ(Status(), NAND_STATUS_MISSING);
    gCurrentError = 0;
    CreateGoodArea();
    EXPECT_EQ(gCurrentError, 0);
    auto save = [](const Bytes& body)
    {
        fileHandle_t f = OpenContextFile("3/savegame.svg", nullptr, MEMCARD_WRITE, 0);
        bool whole = f && Memcard_Write(f, body.data(), int(body.size())) == int(body.size());
        CloseContextFile(f);
        return whole && !memoryCardGlob.error.isError;
    };
    Bytes previous;
    for (uint32_t seed : {1u, 2u, 3u})
    {
        previous = PatternBytes(MEMCARD_SAVE_FILE_SIZE, seed);
        EXPECT_TRUE(save(previous)) << seed;
        EXPECT_EQ(gCurrentError, 0);
        EXPECT_EQ(Flash("3/savegame.svg"), previous);
    }
    for (const char* function :
         {"NANDDelete", "NANDCreate", "NANDOpen", "NANDWrite", "NANDClose", "NANDMove"})
    {
        NANDHostFailCall(function, 0, NAND_RESULT_ECC_CRIT);
        EXPECT_FALSE(save(PatternBytes(MEMCARD_SAVE_FILE_SIZE, 9))) << function;
        NANDHostFailCall(nullptr, 0, 0);
        EXPECT_EQ(Flash("3/savegame.svg"), previous) << function;
        EXPECT_FALSE(FlashHas("ctxsave.tmp")) << function;
    }
    EXPECT_TRUE(Check());
    previous = PatternBytes(MEMCARD_SAVE_FILE_SIZE, 4);
    EXPECT_TRUE(save(previous));
    EXPECT_EQ(gCurrentError, 0);
}

// A FIFO under a name of the area would hold its open for ever: it is a corrupt entry, and start-up goes
// on with the area damaged and the system's corrupt-memory screen up.
TEST_F(NandSaveTest, AnEntryThatIsNotAFileIsCorruptAtStartUp)
{
    CreateGoodArea();
    struct Case
    {
        const char* name;
        int status; // a saved game that cannot be opened leaves the status to the error screen
    };
    for (const Case& c : {Case{"2/configsp.dat", NAND_STATUS_DAMAGED},
                          Case{"brvulv.dat", NAND_STATUS_DAMAGED}, Case{"4/savegame.svg", NAND_STATUS_OK}})
    {
        const char* name = c.name;
        Remove(name);
        ASSERT_EQ(mkfifo(folders_.FlashPath(name).c_str(), 0600), 0);
        gCurrentError = 0;
        Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
        WiiCheckNAND();
        EXPECT_EQ(Status(), c.status) << name;
        EXPECT_EQ(gCurrentError, WII_NAND_CORRUPT) << name;
        EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1) << name;
        Remove(name);
        CreateGoodArea();
    }
    gCurrentError = 0;
}

// The selected profile's settings cannot be read at start-up (its 24th flash open fails): the profile
// stays selected with the defaults in use, the player is told, and its stored settings are not written
// over until they have been read, or the player has made the profile anew.
TEST_F(NandSaveTest, SettingsThatCouldNotBeReadAreNotWrittenOver)
{
    const dvar_s* invert = Dvar_RegisterBool("input_invertPitch", false, DVAR_ARCHIVE, "");
    const dvar_s* volume = Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "");
    Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.0f, 5.0f, DVAR_ARCHIVE, "");
    AddWriteConfig();
    CreateGoodArea();
    Com_NewPlayerProfile("2", "Sigrun");
    gActiveProfiles.current = 2;
    Com_RenamePlayerProfile("2", "Sigrun");
    Dvar_SetIntByName("com_playerProfileSlot", 2);
    Dvar_SetStringByName("com_playerProfile", "Sigrun");
    Dvar_SetBool(invert, true);
    Dvar_SetFloat(volume, 0.25f);
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
    const Bytes settings = Flash("2/configsp.dat"), common = Flash("2/common.dat");
    ASSERT_NE(CheckedText("2/configsp.dat").find("input_invertPitch \"1\""), std::string::npos);
    Dvar_SetBool(invert, false);
    Dvar_SetFloat(volume, 0.8f);
    Dvar_SetIntByName("com_playerProfileSlot", -1);
    Dvar_SetStringByName("com_playerProfile", "");

    NANDHostFailCall("NANDOpen", 23, NAND_RESULT_ACCESS);
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    WiiCheckNAND();
    EXPECT_FALSE(NANDHostFaultPending());
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 2);
    EXPECT_FALSE(invert->current.enabled);
    EXPECT_TRUE(Com_PlayerProfileSettingsUnread());
    EXPECT_STREQ(Dvar_GetString("com_errorMessageRef"), "PLATFORM_UI_NAND_07");

    ConsoleText();
    Dvar_SetFloat(volume, 0.5f);
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
    Run("writeconfig NAND:/2/other");
    EXPECT_EQ(Flash("2/configsp.dat"), settings);
    EXPECT_EQ(Flash("2/common.dat"), common);
    std::string text = ConsoleText();
    EXPECT_NE(text.find("Couldn't write NAND:/2/configsp.dat.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Couldn't write NAND:/2/common.dat.\n"), std::string::npos) << text;

    // Read at last, when the profile is loaded again: the stored values come back and may be saved.
    GamerProfile_UpdateDvarsFromProfile(0);
    EXPECT_TRUE(invert->current.enabled);
    EXPECT_FALSE(Com_PlayerProfileSettingsUnread());
    Dvar_SetFloat(volume, 0.5f);
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
    EXPECT_NE(CheckedText("2/common.dat").find("snd_volume \"0.5\""), std::string::npos);

    // A failure the system error screen takes over raises nothing, and still leaves them unread, until
    // the player makes the profile anew.
    gCurrentError = 0;
    NANDHostFailCall("NANDOpen", 0, NAND_RESULT_CORRUPT);
    Com_SetPlayerProfile(0, "2");
    EXPECT_EQ(gCurrentError, WII_NAND_CORRUPT);
    EXPECT_TRUE(Com_PlayerProfileSettingsUnread());
    gCurrentError = 0;
    Com_NewPlayerProfile("2", "Sigrun");
    EXPECT_FALSE(Com_PlayerProfileSettingsUnread());
    Com_SetPlayerProfile(0, "2"); // a missing or sound file is read
    EXPECT_FALSE(Com_PlayerProfileSettingsUnread());
}

// A config, a profile's settings and a saved game written with a fault at each flash call in turn:
// every file ends either as it was or as the write meant it, never torn, and nothing is left behind.
TEST_F(NandSaveTest, AFaultAtAnyFlashCallOfAWriteKeepsEveryGoodFile)
{
    const dvar_s* invert = Dvar_RegisterBool("input_invertPitch", false, DVAR_ARCHIVE, "");
    const dvar_s* volume = Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "");
    Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.0f, 5.0f, DVAR_ARCHIVE, "");
    AddWriteConfig();
    NANDHostSetCapacity(NAND_SAVE_CHECK_BLOCKS + 2, NAND_SAVE_CHECK_INODES + 2); // and the source below
    CreateGoodArea();
    Com_NewPlayerProfile("1", "Ove");
    Dvar_SetIntByName("com_playerProfileSlot", 1);
    Dvar_SetStringByName("com_playerProfile", "Ove");
    SetFlash("1/body.svg", PatternBytes(20000, 5)); // a body the save copies in
    const std::vector<std::string> written = {"1/mine.cfg", "1/common.dat", "1/configsp.dat",
                                              "1/savegame.svg"};

    // One of each write; `round` picks the values, so that each round's files differ from the last.
    auto writeAll = [&](int round)
    {
        Dvar_SetBool(invert, round % 2 != 0);
        Dvar_SetFloat(volume, 0.1f * float(round % 10));
        Run("writeconfig NAND:/1/mine");
        GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
        fileHandle_t f = OpenContextFile("1/savegame.svg", nullptr, MEMCARD_WRITE, 0);
        Bytes head = PatternBytes(64, uint32_t(round));
        if (Memcard_Write(f, head.data(), 64) == 64)
            CopyFileToMemoryCardFile(64, f, "1/body.svg", false); // unpadded: a few calls, not a hundred
        CloseContextFile(f);
    };
    auto snapshot = [&]
    {
        std::map<std::string, Bytes> files;
        for (const std::string& name : written)
            files[name] = Flash(name);
        return files;
    };
    writeAll(1);
    std::map<std::string, Bytes> before = snapshot();
    writeAll(2);
    std::map<std::string, Bytes> after = snapshot();
    for (const std::string& name : written)
        ASSERT_NE(before[name], after[name]) << name;

    const char* functions[] = {"NANDCreate", "NANDCreateDir", "NANDDelete", "NANDOpen",     "NANDClose",
                               "NANDRead",   "NANDWrite",     "NANDMove",   "NANDGetLength"};
    const int32_t results[] = {NAND_RESULT_ECC_CRIT, NAND_RESULT_MAXBLOCKS};
    int faults = 0;
    for (const char* function : functions)
    {
        for (int32_t result : results)
        {
            for (int nth = 0;; ++nth)
            {
                // Each run starts from the first round's files and writes the second round's.
                for (const std::string& name : written)
                    SetFlash(name, before[name]);
                NANDHostFailCall(function, nth, result);
                CatchComError([&] { writeAll(2); });
                Cmd_ComErrorCleanup();
                bool taken = !NANDHostFaultPending();
                NANDHostFailCall(nullptr, 0, 0);
                gCurrentError = 0;
                for (const std::string& name : written)
                {
                    Bytes now = Flash(name);
                    EXPECT_TRUE(now == before[name] || now == after[name])
                        << name << " torn by " << function << " #" << nth << " " << result;
                }
                std::string left;
                for (const auto& entry :
                     std::filesystem::recursive_directory_iterator(folders_.FlashPath("")))
                {
                    if (entry.path().extension() == ".tmp")
                        left += entry.path().string() + " ";
                }
                EXPECT_EQ(left, "") << function << " #" << nth << " " << result;
                if (!taken)
                    break;
                ++faults;
            }
        }
    }
    EXPECT_GT(faults, 50);
}

TEST_F(NandSaveTest, DeletionClearsTheAreaAndChecksTheSpace)
{
    CreateGoodArea();
    SetFlash("ctxsave.tmp", Bytes(3 * 16384, 1)); // left by a save cut by a power loss
    Com_NewPlayerProfile("1", "Gone");
    WiiDeleteSave();
    EXPECT_TRUE(Processing());
    EXPECT_FALSE(gOKToReset);
    NANDHostDrain();
    EXPECT_FALSE(Processing());
    EXPECT_TRUE(gOKToReset);
    EXPECT_EQ(Status(), NAND_STATUS_MISSING);
    EXPECT_STREQ(gActiveProfiles.names[1], "");
    uint32_t blocks, inodes;
    NANDHostGetUsage(&blocks, &inodes);
    EXPECT_EQ(blocks, 0u);
    EXPECT_EQ(inodes, 0u);
    EXPECT_FALSE(Check());
    EXPECT_EQ(Status(), NAND_STATUS_MISSING);

    folders_.WriteFlashFile("other.dat", Bytes(1700 * 16384));
    WiiDeleteSave();
    NANDHostDrain();
    EXPECT_EQ(Status(), NAND_STATUS_NO_BLOCKS);

    for (const char* function : {"NANDDeleteAsync", "NANDCheckAsync"})
    {
        NANDHostFailCall(function, 0, NAND_RESULT_ACCESS);
        WiiDeleteSave();
        NANDHostDrain();
        EXPECT_EQ(Status(), NAND_STATUS_DAMAGED) << function;
        EXPECT_FALSE(Processing());
        EXPECT_TRUE(gOKToReset);
    }
}
} // namespace
