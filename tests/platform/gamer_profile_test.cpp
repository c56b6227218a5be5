// Profile settings: resetting the player's variables, and writing the profile's settings back only
// when flash is in use, something archived changed and a profile is chosen.
#include "core/flash_fixture.h"
#include "platform/gamer_profile.h"

namespace
{
// The fixture registers its own three settings, two archived with the profile and one with the
// common values, so that both kinds of archive flag are covered. The pointers belong to the
// variable system and are not freed here.
class GamerProfileTest : public FlashTest
{
  protected:
    void SetUp() override
    {
        // The base class has to set up first, as the registrations below need what it prepares.
        FlashTest::SetUp();
        invert_ = Dvar_RegisterBool("input_invertPitch", false, DVAR_ARCHIVE, "");
        sensitivity_ = Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.0f, 5.0f, DVAR_ARCHIVE, "");
        // The default of 0.8 matters to the reset test, which expects the volume to return to it.
        volume_ = Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "");
    }
    // The slot also names the folder on flash, so slot 2 saves under "2/". The cases without a
    // profile set the slot to -1 and the name to an empty string.
    void ChooseProfile(int slot)
    {
        Dvar_SetIntByName("com_playerProfileSlot", slot);
        Dvar_SetStringByName("com_playerProfile", "P");
    }
    const dvar_s* invert_;
    const dvar_s* sensitivity_;
    const dvar_s* volume_;
};

TEST_F(GamerProfileTest, AWriteHappensOnlyWhenItShould)
{
    // The first two cases meet all the conditions for a write, and each of the others breaks one
    // of them. A nandStatus of -1 stands for playing without saving.
    struct Case
    {
        const char* what;
        int nandStatus;
        int modified;
        bool profile;
        int controller;
        bool written;
        bool copied;
    };
    const Case cases[] = {
        {"profile values changed", 0, DVAR_ARCHIVE, true, 0, true, true},
        {"only common values changed", 0, DVAR_COMMON_ARCHIVE, true, 0, true, true},
        {"nothing archived changed", 0, 0, true, 0, false, false},
        {"playing without saving", -1, DVAR_ARCHIVE, true, 0, false, false},
        {"no profile chosen", 0, DVAR_ARCHIVE, false, 0, false, false},
        {"second controller", 0, DVAR_ARCHIVE, true, 1, false, false},
    };
    for (const Case& c : cases)
    {
        // A save left by an earlier case would look like a write by this one, so the folder is
        // removed first. The chosen profile is undone for the same reason.
        std::filesystem::remove_all(folders_.FlashPath("2"));
        Dvar_SetIntByName("com_playerProfileSlot", -1);
        Dvar_SetStringByName("com_playerProfile", "");
        if (c.profile)
            ChooseProfile(2);
        Dvar_SetInt(wii_nandStatus, c.nandStatus);
        // Clearing the settings makes a missing copy visible: the sensitivity then stays 0 instead
        // of becoming 2.5.
        gamerSettings[c.controller] = {};
        Dvar_SetBool(invert_, true);
        Dvar_SetFloat(sensitivity_, 2.5f);
        Dvar_SetFloat(volume_, 0.25f);
        // This is a plain assignment made after the variables are set. It replaces whatever those
        // calls did to the flags, so the case alone decides what counts as changed.
        dvar_modifiedFlags = c.modified;
        GamerProfile_UpdateProfileFromDvars(c.controller, PROFILE_WRITE_IF_CHANGED);
        // Both files are written together, even when only one kind of value changed.
        EXPECT_EQ(FlashHas("2/configsp.dat"), c.written) << c.what;
        EXPECT_EQ(FlashHas("2/common.dat"), c.written) << c.what;
        // The case without a profile comes through here as well: its flags are cleared although
        // nothing is written. With saving off or on the second controller the flags are not
        // checked.
        if (c.nandStatus != -1 && c.modified && c.controller == 0)
        {
            EXPECT_EQ(dvar_modifiedFlags & 0x801, 0) << c.what;
        }
        const GamerSettingState* state = GamerProfile_GetProfileSettings(c.controller);
        EXPECT_EQ(state->invertPitch, c.copied) << c.what;
        EXPECT_EQ(state->viewSensitivity, c.copied ? 2.5f : 0.0f) << c.what;
        EXPECT_EQ(state->snd_volume, c.copied ? 0.25f : 0.0f) << c.what;
    }
    // What was written reads back as the profile's settings.
    ChooseProfile(2);
    Dvar_SetInt(wii_nandStatus, 0);
    // The flag has to be raised again, as a write without an archived change is skipped.
    dvar_modifiedFlags = DVAR_ARCHIVE;
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_WRITE_IF_CHANGED);
    // The variables and the settings are moved away from the saved values. The 2.5 and 0.25
    // expected below can then come only from what was written.
    Dvar_SetFloat(sensitivity_, 1.0f);
    Dvar_SetFloat(volume_, 1.0f);
    gamerSettings[0] = {};
    GamerProfile_UpdateDvarsFromProfile(0);
    EXPECT_EQ(sensitivity_->current.value, 2.5f);
    EXPECT_EQ(volume_->current.value, 0.25f);
    EXPECT_EQ(gamerSettings[0].viewSensitivity, 2.5f);
}

TEST_F(GamerProfileTest, ResetsGoByTheListsAndPassOverMissingNames)
{
    Dvar_SetFloat(volume_, 0.1f);
    Dvar_SetBool(invert_, true);
    const dvar_s* mission = Dvar_RegisterInt("mis_difficulty", 1, 0, 3, 0, "");
    Dvar_SetInt(mission, 3);
    // The list ends with a null pointer. The unknown name comes first, to show that the reset
    // reports it and goes on to the volume.
    const char* names[] = {"nope_one", "snd_volume", nullptr};
    GamerProfile_ResetDvarsFromList(names);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "Couldn't find profile dvar: nope_one.\n");
    EXPECT_EQ(volume_->current.value, 0.8f);

    gamerSettings[0].isProfileLoggedIn = true;
    GamerProfile_LogOutProfile(0);
    EXPECT_FALSE(gamerSettings[0].isProfileLoggedIn);
    EXPECT_EQ(mission->current.integer, 1);
    EXPECT_FALSE(invert_->current.enabled); // "input_invertpitch": names match without case
    // The heading is searched for rather than compared, so other console lines may stand around
    // it.
    EXPECT_NE(ConsoleText(CON_CHANNEL_SYSTEM).find("--------------\nGamerProfile_ResetSPDvars():\n"),
              std::string::npos);
    EXPECT_TRUE(GamerProfile_IsProfileLoggedIn(1));
    EXPECT_FALSE(GamerProfile_WasErrorOnRead(0));
}
TEST_F(GamerProfileTest, ControllerBindingsRunTheirConfigsInOrder)
{
    folders_.WriteDiscFile("buttons.cfg", std::string("set bind_order buttons\nset buttoned 1\n"));
    // Both files set bind_order, so its last value tells which ran second. The variable buttoned
    // is set only by the first file and proves that it ran at all.
    folders_.WriteDiscFile("gestures.cfg", std::string("set bind_order gestures\n"));
    folders_.MountDisc();
    Dvar_RegisterString("gpad_buttonsConfig", "buttons", 0, "");
    Dvar_RegisterString("gpad_sticksConfig", "", 0, ""); // none: nothing to run, nothing printed
    Dvar_RegisterString("gpad_gesturesConfig", "gestures", 0, "");
    // Marking the console here limits the check for errors at the end to what the bindings print.
    MarkConsole();
    GamerProfile_ExecControllerBindings(0);
    EXPECT_EQ(Dvar_GetInt("buttoned"), 1);
    EXPECT_STREQ(Dvar_GetString("bind_order"), "gestures"); // the gestures ran after the buttons
    EXPECT_EQ(ConsoleText(CON_CHANNEL_ERROR), "");
}
} // namespace
