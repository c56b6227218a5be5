// The system error screens driven through the loader's error word, reset and power-off, and the
// home-button menu's choices.
#include "platform/wii_errors.h"

#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "host/dvd/dvd_control.h"
#include "host/hbm/hbm_control.h"
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"
#include "host/loader/wii_simple_draw.h"
#include "host/nand/nand.h"
#include "input_fixture.h"
#include "platform/kes/kes.h"
#include "platform/sys_main.h"
#include "platform/wii_nand_errors.h"
#include "sound/snd_local.h"
#include "support/disc_flash.h"
#include "vrx/vrx.h"
#include "vrx/vrx_ring.h"

namespace
{
// The thread body must not return: ServerSuspended asks the system about this thread throughout a
// test, so it sleeps in short turns for as long as it is left running.
void ServerLoop(unsigned int)
{
    for (;;)
        Sys_Sleep(5);
}

class WiiErrorsTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The handler, the screen counters, the host menu and the error globals are static and
        // outlive a test, so they are put back here before anything reads them.
        WiiErrors_ResetForTest();
        Loader_ResetScreenStatsForTest();
        HBMHostResetForTest();
        gCurrentError = 0;
        gOKToReset = true;
        gPowerOff = false;
        // The sound system's pause, which the error screens and the menu take and give back.
        g_snd.paused = false;
        g_snd.forcePause = 0;
        g_snd.pausetime = 0;
        g_snd.volume = {};
        folders_.WriteDiscFile("opening.bnr", std::string(64, 'b'));
        folders_.MountDisc();
        // The server thread has to exist before the first WiiHandleErrors, since the tests judge a
        // frozen game by whether this thread is suspended.
        Sys_SpawnServerThread(ServerLoop);
        // The menu reads its files through the streaming file library into the render-work ring.
        Sys_SetupKXCallbacks(0, 307200);
        Kes_Startup(nullptr);
        vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, RENDER_WORK_SIZE, true);
    }
    // Clears the globals that a test may leave set, such as an error still up at its end, and puts
    // the disc back in before the base fixture shuts down.
    void TearDown() override
    {
        gCurrentError = 0;
        g_snd.paused = false;
        g_snd.forcePause = 0;
        g_snd.pausetime = 0;
        g_snd.volume = {};
        DVDHostSetDiscRemoved(false);
        DVDHostResetForTest();
        InputTest::TearDown();
    }

    // Presses the home button on the first remote: a read sees it up, and the next one down.
    static void PressHome()
    {
        // The script holds nothing from 0 ms and the home button from 200 ms. The clock goes to
        // 160 ms for the read that sees the button up, then on to 360 ms. The read that finds it
        // down is left to the code under test, usually WiiHandleErrors, which therefore sees a
        // fresh press.
        InputScript script;
        script.Hold(0, 0, 0).Hold(200, 0, KPAD_BUTTON_HOME);
        script.Load();
        Advance(160);
        GPad_UpdateHomeButton();
        Advance(200);
    }

    static bool ServerSuspended() { return OSIsThreadSuspended(threadId[THREAD_CONTEXT_SERVER]); }

    // Puts the menu's files on the test disc. The mount comes last, after all the writes, so that
    // the disc is mounted with the files in place. Their contents are plain fill; the tests that
    // use them check the menu's calls and not its pictures.
    void WriteMenuFiles()
    {
        for (const char* name : {"homeBtn_ENG.arc", "SpeakerSe.arc", "home.csv", "home_nosave.csv",
                                 "config.txt", "HomeButtonSe.arc", "homeBtn.arc"})
            folders_.WriteDiscFile(std::string("hbm/HomeButton2/") + name, std::string(100, 'h'));
        folders_.WriteDiscFile("opening.bnr", std::string(64, 'b'));
        folders_.MountDisc();
    }

    // Members are built in this order and destroyed in reverse, so the file system memory is there
    // before the disc folders and outlasts them.
    FileSystemMemory memory_;
    DiscFlashFolders folders_;
};

TEST_F(WiiErrorsTest, EachErrorFreezesTheGameBehindItsScreenUntilItClears)
{
    struct Case
    {
        int error;
        bool resetDuring; // gOKToReset while the screen is up
        bool resetAfter;  // and after it cleared
    };
    // Most errors leave the reset permission alone. The fatal disc error takes it away while its
    // screen is up and gives it back afterwards, while the corrupt and no-space flash errors leave
    // it withdrawn even after they clear.
    const Case cases[] = {
        {WII_NO_DISC, true, true},     {WII_WRONG_DISC, true, true},     {WII_DISC_RETRY, true, true},
        {WII_DISC_FATAL, false, true}, {WII_NAND_CORRUPT, false, false}, {WII_NAND_NOSPACE, false, false},
        {WII_NAND_FAILED, true, true}, {WII_NAND_UNKNOWN, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Given back for each row, because the two flash rows that end with resets forbidden would
        // otherwise spoil the rows after them.
        gOKToReset = true;
        // The message counter runs on across the rows, so each row measures from its own start:
        // one call adds 1, the second makes it 2.
        int messages = Loader_ScreenStats().sysMessages;
        gCurrentError = c.error;
        WiiHandleErrors();
        EXPECT_TRUE(ServerSuspended());
        EXPECT_TRUE(g_snd.paused);
        EXPECT_EQ(gOKToReset, c.resetDuring);
        // The count of open drawing levels is 1 while the screen is up and must be back at 0 once
        // the error clears, or the drawing memory would never be given back.
        EXPECT_EQ(WiiSimpleDraw::nested, 1);
        EXPECT_EQ(Loader_ScreenStats().lastSysMessage, c.error);
        WiiHandleErrors();
        EXPECT_EQ(Loader_ScreenStats().sysMessages, messages + 2) << "the message is redrawn every iteration";
        EXPECT_TRUE(ServerSuspended());

        // Clearing the word does not release the game by itself. The next WiiHandleErrors sees the
        // 0, resumes the server thread and the sound, and closes the drawing.
        gCurrentError = 0;
        WiiHandleErrors();
        EXPECT_FALSE(ServerSuspended());
        EXPECT_FALSE(g_snd.paused);
        EXPECT_EQ(gOKToReset, c.resetAfter);
        EXPECT_EQ(WiiSimpleDraw::nested, 0);
        EXPECT_EQ(HomeButtonMenu::suspended, 0);
    }
}

// Written by the database thread once its call is back and read by the main thread after a sleep.
// It tells a call that returned from one that hung or never ran.
bool s_databaseCallReturned;

// After the call the thread goes on sleeping instead of ending, so the test can still ask whether
// it was suspended.
void CallFromTheDatabaseThread(unsigned int)
{
    WiiHandleErrors();
    s_databaseCallReturned = true;
    for (;;)
        Sys_Sleep(10);
}

TEST_F(WiiErrorsTest, OnlyTheMainThreadHandlesErrors)
{
    gCurrentError = WII_NO_DISC;
    Sys_SpawnDatabaseThread(CallFromTheDatabaseThread);
    // Gives the database thread time to make its call before the flag is read.
    Sys_Sleep(100);
    EXPECT_TRUE(s_databaseCallReturned);
    EXPECT_FALSE(OSIsThreadSuspended(threadId[THREAD_CONTEXT_DATABASE]));
    EXPECT_FALSE(ServerSuspended());
    EXPECT_EQ(Loader_ScreenStats().sysMessages, 0);
    // The error is still pending, and the same call from the main thread now shows it. This proves
    // that the count of 0 above came from the calling thread and not from an error that was lost.
    WiiHandleErrors();
    EXPECT_EQ(Loader_ScreenStats().sysMessages, 1);
}

// The handler looks at the error word when it is called and keeps no history, so a value that came
// and went between two calls leaves no trace.
TEST_F(WiiErrorsTest, AnErrorRaisedAndClearedBetweenIterationsDoesNothing)
{
    WiiHandleErrors();
    gCurrentError = WII_NO_DISC;
    gCurrentError = 0;
    WiiHandleErrors();
    EXPECT_FALSE(ServerSuspended());
    EXPECT_EQ(Loader_ScreenStats().sysMessages, 0);
}

// The error screen must give back the pause state it found. Here that is true, so the sound stays
// paused after the clear, where the first test starts from false and ends at false.
TEST_F(WiiErrorsTest, SoundPausedBeforeTheErrorStaysPaused)
{
    g_snd.paused = true;
    gCurrentError = WII_WRONG_DISC;
    WiiHandleErrors();
    gCurrentError = 0;
    WiiHandleErrors();
    EXPECT_TRUE(g_snd.paused);
}

TEST_F(WiiErrorsTest, ADiscStillMissingWhenTheErrorClearsKeepsTheScreen)
{
    gCurrentError = WII_NO_DISC;
    WiiHandleErrors();
    // The disc goes out while the screen is already up. When the word then drops to 0, the handler
    // checks the drive, writes WII_NO_DISC back into the word and keeps the server thread
    // suspended.
    DVDHostSetDiscRemoved(true);
    gCurrentError = 0;
    WiiHandleErrors();
    EXPECT_EQ(gCurrentError, WII_NO_DISC);
    EXPECT_TRUE(ServerSuspended());
    DVDHostSetDiscRemoved(false);
    // The handler set the word again itself, so returning the disc is not enough: the word has to
    // be cleared a second time before the next call lets the game go on.
    gCurrentError = 0;
    WiiHandleErrors();
    EXPECT_FALSE(ServerSuspended());
}

TEST_F(WiiErrorsTest, AResetWaitsUntilItIsAllowedThenLeavesByTheRightExit)
{
    struct Case
    {
        const char* what;
        bool discRemoved;
        bool powerOff;
        OSHostStop stop;
    };
    // The same reset request ends in three ways. With the disc in it restarts, with the disc out
    // it goes to the system menu, and with the power flag set it shuts down.
    const Case cases[] = {
        {"restart", false, false, OS_HOST_STOP_RESTART},
        {"disc out: system menu", true, false, OS_HOST_STOP_RETURN_TO_MENU},
        {"power button", false, true, OS_HOST_STOP_SHUTDOWN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WiiErrors_ResetForTest();
        gOKToReset = false;
        gCurrentError = WII_RESET;
        gPowerOff = c.powerOff;
        DVDHostSetDiscRemoved(c.discRemoved);
        // With resets forbidden the call must come back normally. The request stays in
        // gCurrentError, so the later call can act on it without its being raised again.
        CaughtHostStop refused = CatchHostStop([] { WiiHandleErrors(); });
        EXPECT_FALSE(refused.stopped);
        EXPECT_EQ(Loader_ScreenStats().lastSysMessage, 0) << "a reset never shows a screen";
        gOKToReset = true;
        // The frame counter is cumulative, so the fade is measured as a difference. Fifteen frames
        // in half a second means 30 frames a second.
        int frames = Loader_ScreenStats().frames;
        CaughtHostStop stop = CatchHostStop([] { WiiHandleErrors(); });
        EXPECT_TRUE(stop.stopped);
        EXPECT_EQ(stop.stop, c.stop);
        EXPECT_GE(Loader_ScreenStats().frames - frames, 15) << "half a second of fading frames";
        EXPECT_LT(Loader_ScreenStats().lastCaptureBrightness, 0.05f) << "faded out";
        // The next row sets the disc state for itself, but the last row has none after it, so the
        // disc is put back here.
        DVDHostSetDiscRemoved(false);
    }
}

// What blocks the reset is the permission flag that the fatal error cleared. Overwriting the error
// word with WII_RESET does not bring the flag back, so the call returns without stopping.
TEST_F(WiiErrorsTest, ResetRequestedDuringAFatalDiscErrorWaitsForItToClear)
{
    gCurrentError = WII_DISC_FATAL;
    WiiHandleErrors();
    EXPECT_FALSE(gOKToReset);
    gCurrentError = WII_RESET;
    EXPECT_FALSE(CatchHostStop([] { WiiHandleErrors(); }).stopped);
}

TEST_F(WiiErrorsTest, FlashResultsAreTakenOrLeftToTheCaller)
{
    // A result that is taken is dealt with by the handler, which may raise an error for the
    // screens. One that is not taken leaves gCurrentError at 0, prints its number and is left to
    // the caller.
    struct Case
    {
        int result;
        bool taken;
        int error;
        const char* print;
    };
    // Several results can share one screen: too many blocks and too many files both become the
    // no-space error, and a failed allocation and a busy flash both become the failed error.
    const Case cases[] = {
        {NAND_RESULT_OK, true, 0, ""},
        {NAND_RESULT_CORRUPT, true, WII_NAND_CORRUPT, ""},
        {NAND_RESULT_MAXBLOCKS, true, WII_NAND_NOSPACE, ""},
        {NAND_RESULT_MAXFILES, true, WII_NAND_NOSPACE, ""},
        {NAND_RESULT_ALLOC_FAILED, true, WII_NAND_FAILED, ""},
        {NAND_RESULT_BUSY, true, WII_NAND_FAILED, ""},
        {NAND_RESULT_UNKNOWN, true, WII_NAND_UNKNOWN, ""},
        {NAND_RESULT_ECC_CRIT, false, 0, "NAND Error: -5"},
        {NAND_RESULT_NOEXISTS, false, 0, "NAND Error: -12"},
        {NAND_RESULT_AUTHENTICATION, false, 0, "NAND Error: -15"},
        {NAND_RESULT_EXISTS, false, 0, "Unhandled NAND Error: -6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // A row that raises an error leaves the word set, which would fail the later rows that
        // expect 0.
        gCurrentError = 0;
        // The text is dropped on purpose. Reading it here leaves behind what was printed earlier,
        // so the exact comparison below sees this row's print alone.
        ConsoleText();
        EXPECT_EQ(WiiHandleNANDError(c.result), c.taken);
        // The last result is recorded for all the rows, including success and those left to the
        // caller.
        EXPECT_EQ(gLastNANDError, c.result);
        EXPECT_EQ(gCurrentError, c.error);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_FILES), c.print);
    }
}

TEST_F(WiiErrorsTest, FadeValuesRiseHoldAndFall)
{
    Fader fader;
    // A fader that has not been started has a total time of -1, which no started fade of positive
    // length can have.
    EXPECT_FLOAT_EQ(fader.totalTime, -1.0f);
    EXPECT_FLOAT_EQ(fader.elapsed, 0.0f);
    fader.Start(1.5f, 0.25f, 0.25f);
    // With 1.5 s in all and 0.25 s at either end, 0.125 s is halfway up (0.125 / 0.25 = 0.5) and
    // 1.375 s halfway down ((1.5 - 1.375) / 0.25 = 0.5). From 1.5 s on the value stays at 0 and
    // does not go negative.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},   {0.125f, 0.5f}, {0.25f, 1.0f}, {1.0f, 1.0f},
                                             {1.375f, 0.5f}, {1.5f, 0.0f},   {1.6f, 0.0f}};
    for (const auto& c : cases)
    {
        fader.elapsed = c.first;
        EXPECT_NEAR(fader.GetFadeValue(), c.second, 1e-5f) << c.first;
    }
    // The loop left elapsed at 1.6, yet after 750 ms of clock it must read 0.75. Tick therefore
    // works out the time since Start afresh and does not add to the old value, which would give
    // 2.35.
    OSHostAdvanceClock(OSMillisecondsToTicks(750));
    fader.Tick();
    EXPECT_NEAR(fader.elapsed, 0.75f, 1e-5f);
}

TEST_F(WiiErrorsTest, MenuChoicesReturnToTheGameOrLeaveIt)
{
    struct Case
    {
        const char* what;
        int button;
        bool discRemoved;
        bool leaves;
        OSHostStop stop;
    };
    // The stop is compared only in rows that leave the game. A reset chosen with the disc out ends
    // in the system menu, as there is nothing to restart from.
    const Case cases[] = {
        {"back to the game", HBM_SELECT_HOMEBTN, false, false, OS_HOST_STOP_FATAL},
        {"system menu", HBM_SELECT_BTN1, false, true, OS_HOST_STOP_RETURN_TO_MENU},
        {"reset", HBM_SELECT_BTN2, false, true, OS_HOST_STOP_RESTART},
        {"reset without a disc", HBM_SELECT_BTN2, true, true, OS_HOST_STOP_RETURN_TO_MENU},
    };
    WriteMenuFiles();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WiiErrors_ResetForTest();
        HBMHostResetForTest();
        // The choice is made on the third frame. That last frame is counted but not drawn, hence 3
        // frames and 2 draws below, whichever button was chosen.
        HBMHostSelect(c.button, 3);
        DVDHostSetDiscRemoved(c.discRemoved);
        PressHome();
        // Taken just before the call, so that the difference below holds only the parameter calls
        // made while the menu was open.
        int paramCalls = KPADHostGetParams(2).setCalls;
        CaughtHostStop stop = CatchHostStop([] { WiiHandleErrors(); });
        EXPECT_EQ(HBMHostGetStats().remotes, 1) << "only the first remote is connected";
        EXPECT_EQ(stop.stopped, c.leaves);
        if (c.leaves)
        {
            EXPECT_EQ(stop.stop, c.stop);
        }
        else
        {
            EXPECT_FALSE(ServerSuspended());
            EXPECT_FALSE(g_snd.paused);
            EXPECT_FALSE(GPad_UpdateHomeButton()) << "the press is forgotten";
            EXPECT_EQ(HBMHostGetStats().deletes, 1);
            EXPECT_FALSE(HBMHostGetStats().soundLive);
            EXPECT_EQ(WiiSimpleDraw::nested, 0);
            // Each channel's four filter parameters were set for the menu and back again.
            EXPECT_EQ(KPADHostGetParams(2).setCalls - paramCalls, 8);
            EXPECT_FLOAT_EQ(KPADHostGetParams(0).posPlayRadius, PrevKPADParams[0].posPlayRadius);
            EXPECT_FLOAT_EQ(KPADHostGetParams(3).accSens, PrevKPADParams[0].accSens);
        }
        // These counts hold for the rows that leave as well: the menu was created once and ran its
        // frames before the exit stopped the program.
        EXPECT_EQ(HBMHostGetStats().creates, 1);
        EXPECT_EQ(HBMHostGetStats().frames, 3);
        EXPECT_EQ(HBMHostGetStats().draws, 2);
        EXPECT_EQ(HBMHostGetStats().region, 1) << "English layout";
        DVDHostSetDiscRemoved(false);
    }
}

TEST_F(WiiErrorsTest, ThePowerButtonDuringTheMenuBlacksItOut)
{
    WriteMenuFiles();
    gPowerOff = true;
    // The choice falls on the fourth frame and leads back to the game, so WiiHandleErrors returns
    // and no stop has to be caught. The black-out must be asked for once, not again on each frame.
    HBMHostSelect(HBM_SELECT_HOMEBTN, 4);
    PressHome();
    WiiHandleErrors();
    EXPECT_EQ(HBMHostGetStats().blackOuts, 1);
}

TEST_F(WiiErrorsTest, APressWhileTheMenuMayNotOpenShowsTheUnavailableIcon)
{
    struct Case
    {
        const char* what;
        bool files;
        bool suspended;
        bool saving;
    };
    // The files, once written, stay on the disc: the case without them comes first.
    const Case cases[] = {
        {"menu files missing", false, false, false},
        {"suspended", true, true, false},
        {"saving", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.files)
            WriteMenuFiles();
        WiiErrors_ResetForTest();
        HBMHostResetForTest();
        Dvar_RegisterBool("wii_nandProcessing", false, 0, "Performing an async operation.");
        // Set explicitly both ways, so that the value from one row does not carry over into the
        // next.
        Run(c.saving ? "set wii_nandProcessing 1\n" : "set wii_nandProcessing 0\n");
        // Must come after WiiErrors_ResetForTest and be matched by the HBM_Resume at the end of
        // the row, since a resume too many is fatal.
        if (c.suspended)
            HBM_Suspend();
        PressHome();
        WiiHandleErrors();
        EXPECT_TRUE(HomeButtonMenu::displayingUnavailable);
        EXPECT_EQ(HBMHostGetStats().frames, 0) << "the menu never ran";
        // A refused press is used up all the same. If it stayed pending, the menu would open by
        // itself as soon as it was allowed again.
        EXPECT_FALSE(GPad_UpdateHomeButton());
        EXPECT_FALSE(ServerSuspended());
        // The icon is still up 1400 ms after the press and gone at 1400 + 101 = 1501 ms, which
        // puts its life at about a second and a half.
        OSHostAdvanceClock(OSMillisecondsToTicks(1400));
        WiiHandleErrors();
        EXPECT_TRUE(HomeButtonMenu::displayingUnavailable);
        OSHostAdvanceClock(OSMillisecondsToTicks(101));
        WiiHandleErrors();
        EXPECT_FALSE(HomeButtonMenu::displayingUnavailable);
        if (c.suspended)
            HBM_Resume();
    }
}

TEST_F(WiiErrorsTest, ThePadsAreNotPolledBeforeTheyStart)
{
    WriteMenuFiles();
    PressHome();
    // The press is already waiting when the input system is reset, so a handler that read the pads
    // anyway would have a reason to open the menu.
    IN_ResetForTest();
    WiiHandleErrors();
    EXPECT_EQ(HBMHostGetStats().creates, 0);
}

// An error goes before a press: the menu is not created, and the unavailable icon does not appear
// over the error screen either.
TEST_F(WiiErrorsTest, NoMenuWhileAnErrorIsUp)
{
    WriteMenuFiles();
    gCurrentError = WII_NO_DISC;
    PressHome();
    WiiHandleErrors();
    EXPECT_EQ(HBMHostGetStats().creates, 0);
    EXPECT_FALSE(HomeButtonMenu::displayingUnavailable);
}

TEST_F(WiiErrorsTest, UnbalancedResumeIsFatal)
{
    // The suspensions are counted: this pair goes from 0 to 1 and back to 0, so the next resume
    // would take the count to -1, which stops the program.
    HBM_Suspend();
    HBM_Resume();
    CaughtHostStop stop = CatchHostStop([] { HBM_Resume(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_FATAL);
    EXPECT_NE(stop.text.find("HomeButtonMenu::suspended < 0"), std::string::npos);
}

// The map load's suspension: a spawn over a load in progress suspends once, and a shutdown after the
// client's downloads resumed it finds nothing to resume (a player who leaves a level he has loaded).
TEST_F(WiiErrorsTest, AMapLoadSuspendsTheMenuOnceHoweverOftenEitherEndComes)
{
    HBM_SuspendForMapLoad();
    HBM_SuspendForMapLoad();
    EXPECT_EQ(HomeButtonMenu::suspended, 1);
    HBM_ResumeAfterMapLoad();
    EXPECT_EQ(HomeButtonMenu::suspended, 0);
    // Unlike a plain HBM_Resume at 0, which is fatal, the map load's resume does nothing when its
    // own suspension has already been taken back.
    CaughtHostStop stop = CatchHostStop([] { HBM_ResumeAfterMapLoad(); });
    EXPECT_FALSE(stop.stopped) << stop.text;
    EXPECT_EQ(HomeButtonMenu::suspended, 0);
}

TEST_F(WiiErrorsTest, TheFlashStatusSurvivesAModuleReload)
{
    // The value goes from the variable to gNANDStatus and back. Setting the variable to 0 in
    // between plays the reload that loses it, so the 3 at the end can only have come from the
    // saved copy.
    const dvar_s* status = Dvar_RegisterInt("wii_nandStatus", 0, -1, 4, 0, "Status.");
    Dvar_SetInt(status, 3);
    WiiSavePersistentState();
    EXPECT_EQ(gNANDStatus, 3);
    Dvar_SetInt(status, 0);
    // Must come before the load, which is meant to restore the status on a later run of the module
    // and not on its first.
    SetNotFirstInvocation();
    WiiLoadPersistentState();
    EXPECT_EQ(status->current.integer, 3);
}
} // namespace

namespace
{
TEST_F(WiiErrorsTest, DrawingMemoryPassesFromTheRenderRingToItsOwnPhaseAndBack)
{
    // An open phase that the drawing has to interrupt. The name reported for this end of memory
    // shows whose phase is on top: "level" while the ring serves the drawing, "WiiSimpleDraw" once
    // it has its own.
    PMem_BeginAlloc("level", 1, TRACK_MISC);
    WiiSimpleDraw::Init();
    WiiSimpleDraw::Init();
    EXPECT_EQ(WiiSimpleDraw::nested, 2);
    ASSERT_NE(WiiSimpleDraw::Alloc(1000000), nullptr);
    EXPECT_STREQ(PMem_GetAllocName(1), "level") << "the first blocks come from the render-work ring";
    // The second million bytes cannot be had from the ring as well, so the drawing opens its own
    // phase, and the small block after it does not switch back.
    ASSERT_NE(WiiSimpleDraw::Alloc(1000000), nullptr);
    EXPECT_STREQ(PMem_GetAllocName(1), "WiiSimpleDraw");
    ASSERT_NE(WiiSimpleDraw::Alloc(16), nullptr);
    // Two Inits need two Dones. The inner one takes the count from 2 to 1 and must free nothing,
    // because the outer user's blocks are still in use.
    WiiSimpleDraw::Done();
    EXPECT_STREQ(PMem_GetAllocName(1), "WiiSimpleDraw") << "still nested";
    WiiSimpleDraw::Done();
    EXPECT_STREQ(PMem_GetAllocName(1), "level");
    EXPECT_EQ(WiiSimpleDraw::nested, 0);
    PMem_EndAlloc("level", 1);
}
// The ring's first block is still unread after the switch to plain drawing: a block that misses the ring's
// end cannot go to its start, and comes from the drawing's own phase instead.
TEST_F(WiiErrorsTest, DrawingMemoryThatMissesTheRingsEndIsNotPlacedOverItsFirstBlock)
{
    PMem_BeginAlloc("level", 1, TRACK_MISC);
    WiiSimpleDraw::Init();
    constexpr unsigned long FIRST = 1000001;
    // Blocks start on multiples of 32, so 1000001 bytes take up 1000032. The second size is what
    // is left of the ring plus one byte, the smallest block that misses the end.
    const unsigned long second = vrxRenderWorkSize - (FIRST + 31) / 32 * 32 + 1;
    // Together the two sizes stay below the limit on what the drawing may take from the ring, so
    // the ring's end is what turns the second block away, not that limit.
    ASSERT_LT(FIRST + second, WII_SIMPLE_DRAW_RENDER_WORK) << "both within the ring's share";
    const uint8_t* a = static_cast<uint8_t*>(WiiSimpleDraw::Alloc(FIRST));
    EXPECT_EQ(a, vrxRenderWork);
    const uint8_t* b = static_cast<uint8_t*>(WiiSimpleDraw::Alloc(second));
    ASSERT_NE(b, nullptr);
    // Two blocks are apart when one begins at or after the end of the other. Both orders are
    // accepted, since the phase may lie on either side of the ring in memory.
    EXPECT_TRUE(b >= a + FIRST || b + second <= a) << "the second block lies over the first";
    EXPECT_STREQ(PMem_GetAllocName(1), "WiiSimpleDraw");
    WiiSimpleDraw::Done();
    EXPECT_STREQ(PMem_GetAllocName(1), "level");
    PMem_EndAlloc("level", 1);
}
TEST_F(WiiErrorsTest, TheSampleDiscCarriesTheMenusFiles)
{
    // Replaces the disc that SetUp mounted by the sample disc's folder. A menu that is created,
    // with no unavailable icon, shows that the files it needs were found there.
    DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
    PressHome();
    WiiHandleErrors();
    EXPECT_EQ(HBMHostGetStats().creates, 1);
    EXPECT_FALSE(HomeButtonMenu::displayingUnavailable);
}
} // namespace
