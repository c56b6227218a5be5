// The client game's start-up up to its game check, and its records' memory.
#include "cg_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_public.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "hud/cg_player_names.h"
#include "hud/cg_screen_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Runs CG_Init as far as its game-name check and inspects what the steps before the check have
// left behind. SetGameName puts the server's name in the client's game state, Init turns the
// raised error into a string, and the test then reads the call trace and the global records.
// CgTest::SetUp has to run first, because the dvars below are registered on top of it.
class CgInitTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        Dvar_RegisterBool("sv_running", true, 0x40, "");
        // Registered as off, so finding it enabled after Init shows that the start itself switched
        // it on.
        Dvar_RegisterBool("r_grassEnable", false, 0, "");
    }

    void SetGameName(const char* name)
    {
        // Config string 2 holds the game name that the check compares. Its text begins at offset 1
        // and the longest name used here ends, with its terminator, at byte 8, well short of the
        // script target's text at offset 64.
        gameState_t& gs = client_->gameState;
        std::strcpy(gs.stringData + 1, name);
        gs.stringOffsets[2] = 1;
    }

    // Runs CG_Init under an error site; the error text, or empty when none.
    std::string Init()
    {
        try
        {
            // The site lives inside the try block, so it is gone again by the time the handler
            // runs.
            ComErrorSite site;
            // The arguments come back in the checks below: snapshot 7, server command sequence 9
            // and client number 3.
            CG_Init(0, 7, 9, 3);
        }
        catch (const ComErrorUnwind&)
        {
            // The error state is global. It is reset here so that the next name in the loop can
            // raise its own error.
            com_errorEntered = 0;
            return com_errorMessage;
        }
        return "";
    }
};

TEST_F(CgInitTest, AWrongGameNameDropsTheLevelAfterTheStepsBeforeTheCheck)
{
    // The first name differs from the expected one by a trailing space alone, so a comparison of
    // just the leading characters would wrongly accept it.
    for (const char* name : {"brv-sp ", "brv-mp", ""})
    {
        SCOPED_TRACE(name);
        SetGameName(name);
        gameState_t& gs = client_->gameState;
        std::strcpy(gs.stringData + 64, "\\ent\\4");
        // The text "\ent\4" must turn up as entity number 4 in targets[0]. The last target, 31, is
        // given no text and must read 1023.
        gs.stringOffsets[299] = 64; // the first script target
        Com_ClearCallTrace();
        // These records get values that the start has to clear. They are set again for each name
        // because the previous pass has already wiped them.
        cg().time = 1234;
        s_screenFade[0] = {0.5f, 0.5f, 10, 20};
        playerDetails[0][0].inView = true;
        overheadFade[0].visible = true;
        // The prefix is a separate literal because C is a hex digit: written as one literal, the
        // escape would run on into "Client".
        EXPECT_EQ(Init(), std::string("\x15") + "Client/Server game mismatch: brv-sp/" + name);
        // SND_FadeIn is listed twice on purpose, once before the physics start and once after the
        // water sounds. Order and repeats both count in the comparison.
        const std::vector<std::string> expected = {"CG_ClearCompassPingData",
                                                   "SND_FadeIn",
                                                   "Phys_Init",
                                                   "Ragdoll_Init",
                                                   "SND_ResetPauseSettingsToDefaults",
                                                   "Snd_WhizbyReset",
                                                   "Snd_AutoSimReset",
                                                   "Snd_WaterInit",
                                                   "SND_FadeIn",
                                                   "CG_ParseAllObjectives",
                                                   "CG_ParseAllMarkers"};
        const std::vector<std::string> trace = Trace();
        EXPECT_EQ(Only(trace, expected), expected);
        // The names' tables were cleared first.
        EXPECT_FALSE(playerDetails[0][0].inView);
        EXPECT_FALSE(overheadFade[0].visible);
        // The HUD's fade variables were registered before the check.
        EXPECT_NE(Dvar_FindVar("hud_fade_ammodisplay"), nullptr);
        // Weapon setup lies beyond the check, so a mismatch must end the start before it.
        EXPECT_EQ(Count(trace, "CG_SetupWeaponDef"), 0);
        // The server-driven effects were reset and the console commands registered before the check.
        EXPECT_EQ(s_screenFade[0].alpha, 0.0f);
        EXPECT_EQ(s_screenFade[0].duration, 0);
        EXPECT_FLOAT_EQ(cg().timeScaleStart, 1.0f);
        EXPECT_FLOAT_EQ(cg().timeScaleEnd, 1.0f);
        EXPECT_NE(Cmd_FindCommand("weapnext"), nullptr);
        EXPECT_NE(Cmd_FindCommand("cg_photoufo"), nullptr);
        // The records were cleared and refilled up to the check.
        EXPECT_EQ(cg().time, 0);
        EXPECT_EQ(cg().clientNum, 3);
        EXPECT_EQ(cg().drawHud, 1);
        EXPECT_EQ(cg().lastHealthLerpDelay, 1);
        EXPECT_EQ(cg().targets[0].entNum, 4);
        EXPECT_EQ(cg().targets[31].entNum, 1023);
        EXPECT_EQ(cgsArray[0].processedSnapshotNum, 7);
        EXPECT_EQ(cgsArray[0].serverCommandSequence, 9);
        EXPECT_EQ(cgsArray[0].viewWidth, 640);
        EXPECT_FALSE(clients[0].usingAds);
        EXPECT_FLOAT_EQ(cg().refdef.dof.farStart, 5000.0f);
        EXPECT_FLOAT_EQ(cg().refdef.dof.nearBlur, 6.0f);
        EXPECT_EQ(cg().viewModelPose.eType, ET_EVENTS);
        EXPECT_TRUE(Dvar_FindVar("r_grassEnable")->current.enabled);
        EXPECT_EQ(cg().bgs.GetXModel, &CG_GetXModel);
        // The error ended the remote screen update it was inside.
        EXPECT_EQ(R_PopRemoteScreenUpdate(), 0);
        EXPECT_EQ(bgs, nullptr);
    }
}

TEST(CgMemoryTest, TheTablesAreAllocatedOnceAndForgotten)
{
    // This test has no fixture, so this object alone protects the global tables that the calls
    // below replace and then set to null.
    CgArrays saved; // puts the tables back afterwards
    CG_AllocateClientMemory(1);
    ASSERT_NE(cgArray, nullptr);
    ASSERT_NE(cgsArray, nullptr);
    ASSERT_NE(cgDC, nullptr);
    ASSERT_NE(cg_entitiesArray[0], nullptr);
    ASSERT_NE(cg_weaponsArray[0], nullptr);
    ASSERT_NE(cg_entityOriginArray[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cg_entitiesArray[0]) % 32, 0u);
    // Entity 1023 is the last network entity; the origins cover every client entity number.
    cg_entitiesArray[0][CG_ENTNUM_NONE].nextState.number = CG_ENTNUM_NONE;
    // Both writes touch the last element of their table, so a table allocated too short would be
    // overrun here.
    cg_entityOriginArray[0][CG_MAX_ENTITY_NUMBERS - 1][2] = 1.0f;
    CG_FreeClientMemory();
    EXPECT_EQ(cgArray, nullptr);
    EXPECT_EQ(cgsArray, nullptr);
    EXPECT_EQ(cgDC, nullptr);
    EXPECT_EQ(cg_entitiesArray[0], nullptr);
    EXPECT_EQ(cg_weaponsArray[0], nullptr);
    EXPECT_EQ(cg_entityOriginArray[0], nullptr);
}
} // namespace

namespace
{
class CgAnimCallbackTest : public CgTest
{
};

TEST_F(CgAnimCallbackTest, TheWeaponHangsOnTheHandTheClientInfoAndTheDvarsName)
{
    CG_RegisterDvars();
    // Equal text in the same script instance gives the same string id, which lets the bone names
    // be compared as numbers.
    const unsigned int inhand = SL_GetString("tag_inhand", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int right = SL_GetString("tag_weapon_right", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int custom = SL_GetString("tag_custom", 0, SCRIPTINSTANCE_SERVER);
    clientInfo_t ci{};
    EXPECT_EQ(CG_GetWeaponAttachBone(&ci, WEAPTYPE_GRENADE), inhand);
    EXPECT_EQ(CG_GetWeaponAttachBone(&ci, WEAPTYPE_MINE), inhand);
    // Grenades and mines take the in-hand bone. A bullet weapon depends on leftHandGun: at 0 it
    // takes the right-hand bone, at 1 the bone named by the dvar, which is set just before the
    // last check.
    EXPECT_EQ(CG_GetWeaponAttachBone(&ci, WEAPTYPE_BULLET), right);
    Dvar_SetStringByName("cg_weaponleftbone", "tag_custom");
    ci.leftHandGun = 1;
    EXPECT_EQ(CG_GetWeaponAttachBone(&ci, WEAPTYPE_BULLET), custom);
}
} // namespace
