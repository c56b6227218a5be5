// Save requests: what is queued, what is refused and why, and the handshake flags on the main thread.
#include "core/dvar_fixture.h"
#include "sv_fixture.h"

#include "platform/nand_save.h"

#include <string>

namespace
{
// The save queue and the dvar pointer are globals that outlive a test, so the fixture empties the
// queue both before and after each test and undoes its setup in reverse order.
class PendingSaveTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        server.SetUp();
        wii_nandStatus = Dvar_RegisterInt("wii_nandStatus", NAND_STATUS_OK, -1, 4, 0, "");
        SV_ClearPendingSaves();
        MarkConsole();
    }
    void TearDown() override
    {
        SV_ClearPendingSaves();
        wii_nandStatus = nullptr;
        server.TearDown();
        DvarTest::TearDown();
    }
    // Gives back the queue's own answer: a positive id for an accepted autosave, 0 for another
    // accepted save, and a negative code for a refusal.
    static int Add(const char* name, SaveType type)
    {
        return SV_AddPendingSave(name, "description", "shot", type, 2, false);
    }
    ServerRecords server;
};

TEST_F(PendingSaveTest, AFrameQueuesThreeSavesAndOneAutosave)
{
    const int autosaveId = Add("auto1", SAVE_TYPE_AUTOSAVE);
    EXPECT_GT(autosaveId, 0);
    // A refused save takes no slot: auto1, console and internal fill the three, so only "fourth"
    // meets the limit.
    EXPECT_EQ(Add("auto2", SAVE_TYPE_AUTOSAVE), -2);
    EXPECT_EQ(Add("console", SAVE_TYPE_CONSOLE), 0);
    EXPECT_EQ(Add("internal", SAVE_TYPE_INTERNAL), 0);
    EXPECT_EQ(Add("fourth", SAVE_TYPE_CONSOLE), -3);
    const std::string printed = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_NE(printed.find("Warning: Multiple Autosaves attempted in same frame. Save auto2 ignored\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Warning: Pending Saves limit exceeded. Save fourth ignored\n"),
              std::string::npos);
    ASSERT_EQ(pendingSaveGlob.count, 3);
    EXPECT_STREQ(pendingSaveGlob.pendingSaves[0].filename, "auto1");
    EXPECT_EQ(pendingSaveGlob.pendingSaves[0].saveId, autosaveId);
    EXPECT_STREQ(pendingSaveGlob.pendingSaves[2].filename, "internal");

    // A reload in progress keeps the queue for a later step (the level tests run the queue itself).
    MarkConsole();
    Dvar_RegisterInt("g_reloading", 1, 0, 1, 0, "");
    // The result is 0 here although nothing was saved, so the unchanged count is what shows that
    // the queue was kept.
    EXPECT_EQ(SV_ProcessPendingSaves(), 0);
    EXPECT_EQ(pendingSaveGlob.count, 3);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "savegame request ignored\n");
    Dvar_SetIntByName("g_reloading", 0);
    SV_ClearPendingSaves();
    // Clearing the queue does not start the ids again: a later autosave still gets a higher one.
    EXPECT_GT(Add("auto3", SAVE_TYPE_AUTOSAVE), autosaveId);
}

TEST_F(PendingSaveTest, NoFlashMemoryOrAReloadRefusesEverySave)
{
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_NO_SAVING);
    EXPECT_EQ(Add("level", SAVE_TYPE_CONSOLE), -4);
    EXPECT_NE(
        ConsoleText(CON_CHANNEL_SERVER).find("Warning: Continuing without saving. Save level ignored\n"),
        std::string::npos);
    // With the status back to OK, the -1 below can come only from the reload.
    Dvar_SetInt(wii_nandStatus, NAND_STATUS_OK);
    Dvar_RegisterInt("g_reloading", 1, 0, 1, 0, "");
    EXPECT_EQ(Add("level", SAVE_TYPE_AUTOSAVE), -1);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "savegame request ignored\n");
    EXPECT_EQ(pendingSaveGlob.count, 0);
    // A refused autosave must not leave the flag set, as no queued save stands behind it.
    EXPECT_FALSE(pendingSaveGlob.isAutoSaving);
}

TEST_F(PendingSaveTest, OnTheMainThreadTheHandshakeHoldsNothing)
{
    SV_BeginSaveGame();
    EXPECT_EQ(sv.requestSaveGame, 0);
    SV_WaitSaveGame(); // no request: returns at once
    EXPECT_EQ(sv.savingGame, 0);
    // Set by hand, because the calls above leave it at 0 on this thread.
    sv.savingGame = 1;
    SV_EndSaveGame(); // only the server thread releases the main thread
    EXPECT_EQ(sv.savingGame, 1);
    // Put back by hand, since SV_EndSaveGame left it at 1 and sv is shared.
    sv.savingGame = 0;
}
} // namespace
