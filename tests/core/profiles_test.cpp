// Player profiles: the list's stored bytes and what reading them refuses to trust, the slot and path
// rules, and creating, renaming, deleting and changing profiles through flash memory.
#include "core/com_config.h"
#include "core/flash_fixture.h"
#include "core/profiles.h"
#include "platform/wii_nand_errors.h"

#include <cstring>

namespace
{
using Bytes = std::vector<uint8_t>;

class ProfilesTest : public FlashTest
{
  protected:
    // The list as the list file stores it, after the 12-byte header.
    Bytes StoredList()
    {
        Bytes image = Flash("brvulv.dat");
        EXPECT_GE(FS_CheckedFileDataLength(image.data(), int(image.size())), PLAYER_PROFILE_LIST_SIZE);
        return Bytes(image.begin() + 12, image.begin() + 12 + PLAYER_PROFILE_LIST_SIZE);
    }
    // Builds the expected bytes by hand: the selected slot in four bytes, high byte first, then
    // one 32-byte field per name with zeros after the text. A name of 32 characters or more fills
    // its field with no NUL, which is how the tests make an unterminated name.
    static Bytes ListBytes(int32_t current, std::vector<std::string> names)
    {
        Bytes b(PLAYER_PROFILE_LIST_SIZE, 0);
        // Going through unsigned gives the shifts a plain bit pattern, so -1 is stored as four
        // 0xFF bytes.
        uint32_t c = uint32_t(current);
        b[0] = uint8_t(c >> 24), b[1] = uint8_t(c >> 16), b[2] = uint8_t(c >> 8), b[3] = uint8_t(c);
        for (size_t i = 0; i < names.size(); ++i)
            memcpy(b.data() + 4 + 32 * i, names[i].data(), std::min<size_t>(names[i].size(), 32));
        return b;
    }
    // A list file as the profile code writes it: the checked header, the bytes, a NUL.
    void WriteListFile(const Bytes& list)
    {
        ASSERT_TRUE(FS_WriteFile(PLAYER_PROFILE_LIST_PATH, list.data(), int(list.size())));
    }
};

TEST_F(ProfilesTest, TheListIsStoredByteForByteBigEndian)
{
    // -1 stands for no selected profile, both in the list and in the slot dvar.
    EXPECT_EQ(gActiveProfiles.current, -1);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1);
    EXPECT_EQ(Dvar_FindVar("ui_playerProfileAlreadyChosen")->reset.integer, 1);

    Com_NewPlayerProfile("3", "Edda");
    Com_NewPlayerProfile("0", std::string(40, 'x').c_str());
    // Set directly, without changing profile. The rename below stores the whole list, so this
    // selection reaches flash with it.
    gActiveProfiles.current = 3;
    Com_RenamePlayerProfile("3", "Edda Ulv");
    // The 40-character name is cut to 31 so that its field keeps a NUL, and the unused slots 1 and
    // 2 are all zeros.
    EXPECT_EQ(StoredList(), ListBytes(3, {std::string(31, 'x'), "", "", "Edda Ulv"}));
    Bytes image = Flash("brvulv.dat");
    // The list takes 4 + 5 * 32 = 164 bytes. With the 12-byte header and the NUL that makes 177,
    // padded to 192.
    EXPECT_EQ(image.size(), 192u); // header, the list, a NUL, padding
    EXPECT_EQ(image[12 + PLAYER_PROFILE_LIST_SIZE], 0);

    // A directory outside the five slots would write past the list.
    EXPECT_FALSE(Com_NewPlayerProfile("9", "Over"));
    EXPECT_FALSE(Com_RenamePlayerProfile("", "Over"));
    // The refused calls must leave the file unchanged, not merely return false.
    EXPECT_EQ(Flash("brvulv.dat"), image);
    EXPECT_STREQ(Com_GetPlayerProfile(0, 3), "Edda Ulv");
    // Slots are 0 to 4. An index on either side gives an empty string and no error.
    EXPECT_STREQ(Com_GetPlayerProfile(0, 5), "");
    EXPECT_STREQ(Com_GetPlayerProfile(0, -1), "");
}

TEST_F(ProfilesTest, ReadingAListRepairsWhatItMustNotTrust)
{
    struct Case
    {
        const char* what;
        Bytes stored;
        int current;
    };
    // Slot 1 gets 32 characters and no terminator, so reading on without a limit would run into
    // slot 2.
    Bytes unterminated = ListBytes(1, {"a", std::string(32, 'n')});
    const Case cases[] = {
        {"in range", ListBytes(4, {}), 4},
        {"none", ListBytes(-1, {}), -1},
        {"past the last slot", ListBytes(5, {}), -1},
        {"large", ListBytes(0x7FFFFFFF, {}), -1},
        {"negative", ListBytes(-7, {}), -1},
        {"short text reads as zeros", Bytes{0, 0, 0, 2, 'h', 'i'}, 2},
        {"unterminated name", unterminated, 1},
    };
    for (const Case& c : cases)
    {
        PlayerProfileList list;
        // The non-zero fill exposes skipped bytes: a name field that the reader did not touch
        // would have no NUL and fail the length check below.
        memset(&list, 0x55, sizeof(list));
        Com_PlayerProfileListFromBytes(&list, c.stored.data(), int(c.stored.size()));
        EXPECT_EQ(list.current, c.current) << c.what;
        for (const char* name : list.names)
            EXPECT_LT(strnlen(name, 32), 32u) << c.what;
    }
    PlayerProfileList list;
    Com_PlayerProfileListFromBytes(&list, unterminated.data(), int(unterminated.size()));
    // The last byte of the field gives way to a NUL, so 31 of the 32 characters survive and none
    // spill into the next name.
    EXPECT_EQ(std::string(list.names[1]), std::string(31, 'n'));
    EXPECT_STREQ(list.names[2], "");
}

TEST_F(ProfilesTest, ValidDirectoriesAndPaths)
{
    for (const char* dir : {"0", "1", "2", "3", "4"})
        EXPECT_TRUE(Com_IsValidPlayerProfileDir(dir)) << dir;
    // Only a single digit from 0 to 4 will do: "01" is refused although it reads as a number in
    // range, and "/" is the character just before '0' in ASCII.
    for (const char* dir : {"5", "", "01", "/", "a", "-1"})
        EXPECT_FALSE(Com_IsValidPlayerProfileDir(dir)) << dir;

    char out[64];
    // No slot is selected yet, so there is no directory to build from and the call drops with an
    // error.
    EXPECT_COM_ERROR(ERR_DROP,
                     "Tried to use a player profile before it was set.  This is probably a menu bug.\n",
                     Com_BuildPlayerProfilePath(out, sizeof(out), "configsp.dat"));
    Cmd_ComErrorCleanup();
    // With this status at -1 the builder returns the bare file name. It needs no selected profile,
    // so the call that failed above now succeeds.
    Dvar_SetInt(wii_nandStatus, -1);
    EXPECT_EQ(Com_BuildPlayerProfilePath(out, sizeof(out), "configsp.dat"), 12);
    EXPECT_STREQ(out, "configsp.dat");

    Dvar_SetInt(wii_nandStatus, 0);
    Dvar_SetIntByName("com_playerProfileSlot", 2);
    // The name is a format string with arguments. The result is the length: 6 for the prefix, 2
    // for the slot and its slash, and 12 for the name make 20.
    EXPECT_EQ(Com_BuildPlayerProfilePath(out, sizeof(out), "%s.dat", "configsp"), 20);
    EXPECT_STREQ(out, "NAND:/2/configsp.dat");
    EXPECT_EQ(Com_BuildPlayerProfilePathNoPrefix(out, sizeof(out), "configsp.dat"), 14);
    EXPECT_STREQ(out, "2/configsp.dat");
    // The directory comes from the argument, so the path names slot 4 although slot 2 is selected.
    EXPECT_EQ(Com_BuildPlayerProfilePathForPlayer(out, sizeof(out), "4", "savegame.svg"), 20);
    EXPECT_STREQ(out, "NAND:/4/savegame.svg");
    // A path that does not fit ends at the buffer's last byte and reports the size.
    EXPECT_EQ(Com_BuildPlayerProfilePath(out, 12, "configsp.dat"), 12);
    // A 12-byte buffer holds 11 characters and the NUL.
    EXPECT_STREQ(out, "NAND:/2/con");
    // "NAND:/2/" alone is 8 characters and leaves no room for the NUL, so even the shortest name
    // is cut.
    EXPECT_EQ(Com_BuildPlayerProfilePath(out, 8, "x"), 8);
}

TEST_F(ProfilesTest, DeletingTheActiveProfileEmptiesItsFilesAndClearsTheSelection)
{
    Com_NewPlayerProfile("2", "Ragn");
    // Creating a profile also writes its settings file. Finding the header at position 0 shows
    // that the file starts with it.
    EXPECT_EQ(CheckedText("2/configsp.dat").rfind(COM_CONFIG_HEADER, 0), 0u);
    Com_SetPlayerProfile(0, "2");
    // Com_SetPlayerProfile is followed by a hand-set selection here, so the deletion has one to
    // clear both in memory and in the stored list.
    gActiveProfiles.current = 2;
    EXPECT_STREQ(Dvar_GetString("com_playerProfile"), "Ragn");
    EXPECT_STREQ(Dvar_GetString("name"), "Ragn");

    EXPECT_FALSE(Com_DeletePlayerProfile("7"));
    EXPECT_TRUE(Com_DeletePlayerProfile("2"));
    EXPECT_STREQ(Dvar_GetString("com_playerProfile"), "");
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), -1);
    EXPECT_STREQ(Dvar_GetString("name"), "");
    EXPECT_EQ(StoredList(), ListBytes(-1, {}));
    // Each of the profile's files must read back as empty text, so none of the old contents can be
    // loaded by a later profile in this slot.
    for (const char* file : {"common.dat", "configsp.dat", "configmp.dat", "mpstats.dat", "savegame.svg"})
        EXPECT_EQ(CheckedText(std::string("2/") + file), "") << file; // 64 zero bytes
}

TEST_F(ProfilesTest, StartUpSelectsTheStoredProfileOrNone)
{
    EXPECT_FALSE(Com_SetInitialPlayerProfile(0)); // no list file

    // Slot 6 is out of range, so the stored selection is read as none and start-up selects
    // nothing.
    WriteListFile(ListBytes(6, {"a"}));
    EXPECT_FALSE(Com_SetInitialPlayerProfile(0));
    EXPECT_EQ(gActiveProfiles.current, -1);

    // Creating the profile first gives slot 1 a settings file to execute. The list is then
    // rewritten so that it names slot 1 as the selection.
    Com_NewPlayerProfile("1", "Ulla");
    WriteListFile(ListBytes(1, {"", "Ulla"}));
    Dvar_SetStringByName("name", "already");
    EXPECT_TRUE(Com_SetInitialPlayerProfile(0));
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 1);
    EXPECT_STREQ(Dvar_GetString("com_playerProfile"), "Ulla");
    // A player name that is already set is kept. The profile's name is taken over only when this
    // dvar is empty, as in the deletion test.
    EXPECT_STREQ(Dvar_GetString("name"), "already");
    EXPECT_NE(ConsoleText(CON_CHANNEL_SYSTEM).find("execing NAND:/1/configsp.dat from disk"),
              std::string::npos);

    // A list file that fails its check is refused with the file layer's error.
    Bytes image = Flash("brvulv.dat");
    // A single flipped bit inside the list's data is enough to make the check fail.
    image[20] ^= 1;
    SetFlash("brvulv.dat", image);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Checked file NAND:/brvulv.dat is corrupt",
                     Com_SetInitialPlayerProfile(0));
}

TEST_F(ProfilesTest, ChangingProfileWritesTheListResetsAndLoads)
{
    Com_NewPlayerProfile("0", "A");
    Com_NewPlayerProfile("3", "B");
    const dvar_s* archived = Dvar_RegisterInt("prof_value", 5, 0, 100, DVAR_ARCHIVE, "");
    Com_SetPlayerProfile(0, "0");
    gActiveProfiles.current = 0;
    Dvar_SetInt(archived, 9);
    Bytes before = Flash("brvulv.dat");

    // Had this call reset the dvars, prof_value would fall from 9 to its default of 5. Slot "9"
    // does not exist and must be just as inert.
    Com_ChangePlayerProfile(0, "0"); // already active: nothing at all
    Com_ChangePlayerProfile(0, "9");
    EXPECT_EQ(Dvar_GetInt("prof_value"), 9);
    EXPECT_EQ(Flash("brvulv.dat"), before);

    // Profile 3's settings file sets the value its own way.
    const char text[] = "setw prof_value \"42\"\n";
    ASSERT_TRUE(FS_WriteFile("NAND:/3/configsp.dat", text, int(strlen(text))));
    Com_ChangePlayerProfile(0, "3");
    // The selection is stored high byte first, so its low byte is the fourth one.
    EXPECT_EQ(StoredList()[3], 3);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 3);
    // The settings file must run after the reset: the other way round, the value would end at the
    // default 5 instead of 42.
    EXPECT_EQ(Dvar_GetInt("prof_value"), 42);

    // A reset that leaves a latched value pending restarts the sound system.
    static int restarts;
    static cmd_function_s restartCmd;
    // The handler captures nothing, so it converts to a plain function pointer. It can still count
    // because restarts is static.
    Cmd_AddCommandInternal(
        "snd_restart", [] { ++restarts; }, &restartCmd);
    const dvar_s* latched = Dvar_RegisterInt("prof_latched", 1, 0, 9, DVAR_LATCH | DVAR_ARCHIVE, "");
    Dvar_SetIntFromSource(latched, 4, DVAR_SOURCE_INTERNAL);
    // Runs whatever is already queued before the counter is cleared, so that only a restart caused
    // by the profile change is counted.
    Cbuf_Execute(0, 0);
    restarts = 0;
    Com_ChangePlayerProfile(0, "0");
    // The restart is queued as a command, so it is seen only once the command buffer runs.
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(Dvar_HasLatchedValue(latched));
    EXPECT_EQ(restarts, 1);
}

// Every step of the list's store failing leaves the previous list file whole.
TEST_F(ProfilesTest, AFailedListWriteLeavesThePreviousList)
{
    Com_NewPlayerProfile("1", "Kept");
    Bytes good = Flash("brvulv.dat");
    struct Fault
    {
        const char* function;
        int32_t result;
    };
    const Fault faults[] = {
        {"NANDCreate", NAND_RESULT_ACCESS},   {"NANDOpen", NAND_RESULT_MAXFD},
        {"NANDWrite", NAND_RESULT_MAXBLOCKS}, {"NANDWrite", NAND_RESULT_ECC_CRIT},
        {"NANDClose", NAND_RESULT_UNKNOWN},
    };
    for (const Fault& f : faults)
    {
        NANDHostFailCall(f.function, 0, f.result);
        // The error raised by the failed store is caught and not examined. What matters here is
        // the state of the flash afterwards.
        CatchComError([] { Com_RenamePlayerProfile("1", "Lost"); });
        Cmd_ComErrorCleanup();
        // The fault is removed before the file is read back.
        NANDHostFailCall(nullptr, 0, 0);
        // A failed close is the exception: the new bytes may already be in place, so the old list
        // is not demanded.
        if (std::string(f.function) != "NANDClose")
        {
            EXPECT_EQ(Flash("brvulv.dat"), good) << f.function << " " << f.result;
        }
        PlayerProfileList list;
        Bytes stored = Flash("brvulv.dat");
        // Whichever list survived, old or new, it must be complete and pass its check. A
        // half-written file would fail here.
        EXPECT_GE(FS_CheckedFileDataLength(stored.data(), int(stored.size())), 0) << f.function;
        Com_PlayerProfileListFromBytes(&list, stored.data() + 12, int(stored.size()) - 12);
        EXPECT_TRUE(!strcmp(list.names[1], "Kept") || !strcmp(list.names[1], "Lost")) << f.function;
    }
    // The same rule with the flash full: the new profile may be lost, but the list file must still
    // pass its check.
    NANDHostFillFlash(true);
    CatchComError([] { Com_NewPlayerProfile("4", std::string(1000, 'z').c_str()); });
    Cmd_ComErrorCleanup();
    NANDHostFillFlash(false);
    EXPECT_GE(FS_CheckedFileDataLength(Flash("brvulv.dat").data(), int(Flash("brvulv.dat").size())), 0);
}
} // namespace
