// The module's entry: the command line joined from the loader's arguments, GameMain's order and its
// two ways out.
#include "platform/sys_main.h"

#include "client/cl_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/profiles.h"
#include "core/threads.h"
#include "host/dvd/dvd_control.h"
#include "host/nand/nand_control.h"
#include "host/os/os.h"
#include "host/vi/vi_control.h"
#include "platform/nand_save.h"
#include "support/disc_flash.h"
#include "support/disc_front_end.h"
#include "support/gfx_defaults.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "tools/nand_banner_art.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class SysMainTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Start-up loads its zones from the sample disc (a test before may have mounted its own).
        DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
        // Each start-up takes physical memory, hunk pages, settings and commands as a new process would
        // find them: a start-up before in this process left its own behind.
        StaticPools_ResetPhysicalMemory();
        // A new process has not set its memory up yet: start-up sets the render work up again.
        g_memory_init = false;
        Hunk_ResetForTest();
        Dvar_Shutdown();
        Dvar_Init();
        Cbuf_Init();
        Cmd_Init();
    }

    void TearDown() override
    {
        // Start-up kept pointers into the test's command line, which is gone with the test.
        com_numConsoleLines = 0;
        // It also opened the front end's main menu, out of zones the next test does not have, and gave
        // the menus the keys.
        clientUIActives[0].keyCatchers = 0;
        FrontEnd_ClearRecord();
        EngineTest::TearDown();
    }
};

// The host stops at the main loop's second flip. The render thread flips too, while it keeps the screen
// alive through start-up's loads, and how often depends on how long they take; a stop it raised would end
// a thread the test cannot unwind. Only the main thread's flips are counted, after the two with which the
// video start-up shows its first display buffer.
constexpr int VIDEO_START_UP_FLIPS = 2;
std::atomic<int> s_mainThreadFlips;

void StopAtTheSecondMainThreadFlip(uint32_t)
{
    if (Sys_IsMainThread() && ++s_mainThreadFlips == VIDEO_START_UP_FLIPS + 2)
        OSReturnToMenu();
}

CaughtHostStop RunGameMainForTwoFrames(char** argv, int argc = 1)
{
    s_mainThreadFlips = 0;
    VIHostSetFlipCallback(StopAtTheSecondMainThreadFlip);
    CaughtHostStop stop = CatchHostStop([&] { GameMain(argc, argv); });
    VIHostSetFlipCallback(nullptr);
    return stop;
}

std::string Join(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Sys_BuildCommandLine(static_cast<int>(argv.size()), argv.data());
    return sys_cmdline;
}

// What the console received from the record `from` on.
std::string ConsoleSince(int from)
{
    std::string text;
    for (int i = from; i < cl_consoleRecordCount; ++i)
        text += cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].text;
    return text;
}

TEST_F(SysMainTest, CommandLineJoinsTheArgumentsAfterTheProgramName)
{
    EXPECT_EQ(Join({"brandvell", "+set", "a", "1"}), "+set a 1");
    EXPECT_EQ(Join({"brandvell"}), "");
    EXPECT_EQ(Join({}), "");
}

// What is cut is named, from the first character left out; a line that fits is joined without a word.
TEST_F(SysMainTest, CommandLineIsCutAt1023CharactersWithAWarning)
{
    const std::string first(1000, 'a'), second(100, 'b'), almost(1022, 'a'), full(1023, 'a');
    const struct
    {
        std::vector<std::string> args;
        std::string line;
        std::string warning;
    } cases[] = {
        {{"p", first, std::string(22, 'b')}, first + " " + std::string(22, 'b'), ""},
        {{"p", first, second},
         first + " " + std::string(22, 'b'),
         "WARNING: Command line is too long (1101/1023) and was truncated before: '" + std::string(64, 'b') +
             "'\n"},
        {{"p", almost, "more"},
         almost + " ",
         "WARNING: Command line is too long (1027/1023) and was truncated before: 'more'\n"},
        {{"p", full, "x", "+quit"},
         full,
         "WARNING: Command line is too long (1031/1023) and was truncated before: 'x'\n"},
        {{"p", full + "ab"},
         full,
         "WARNING: Command line is too long (1025/1023) and was truncated before: 'ab'\n"},
        {{"p"}, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        CaughtComError caught = CatchComError([&] { EXPECT_EQ(Join(c.args), c.line); });
        EXPECT_FALSE(caught.raised) << caught.message;
        EXPECT_EQ(std::string(sys_cmdlineCut), c.warning);
    }
}

TEST_F(SysMainTest, GameMainStartsUpThenRunsFramesUntilTheHostStops)
{
    OSHostSetVirtualClock(true);
    Com_ClearCallTrace();
    std::string prog = "brandvell";
    char* argv[] = {prog.data(), nullptr};
    CaughtHostStop stop = RunGameMainForTwoFrames(argv);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_RETURN_TO_MENU);
    std::vector<std::string> trace(com_callTrace, com_callTrace + com_callTraceCount);
    auto at = [&](const char* name) { return std::find(trace.begin(), trace.end(), name) - trace.begin(); };
    EXPECT_LT(at("vrxSetBufferSize"), at("Com_InitParse"));
    EXPECT_LT(at("Com_InitParse"), at("LoadSymbolTable"));
    EXPECT_LT(at("LoadSymbolTable"), at("zqInit"));
    EXPECT_LT(at("zqInit"), at("IK_InitSystem"));
    EXPECT_LT(at("SV_InitServerThread"), at("WiiCheckNAND"));
    EXPECT_LT(at("WiiCheckNAND"), at("Com_ExecStartupConfigs"));
    EXPECT_LT(at("Com_ExecStartupConfigs"), at("SV_Frame"));
    // The render thread draws the screen through start-up's loads, as often as they take; from the first
    // server frame on, the screen is the loop's, once in each of its two frames.
    const auto loop = trace.begin() + at("SV_Frame");
    EXPECT_EQ(std::count(loop, trace.end(), "SCR_UpdateScreen"), 2);
    EXPECT_EQ(std::count(loop, trace.end(), "SV_Frame"), 2);
}

TEST_F(SysMainTest, QuitOnTheCommandLineReturnsOne)
{
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell", arg = "+quit";
    char* argv[] = {prog.data(), arg.data(), nullptr};
    EXPECT_EQ(GameMain(2, argv), 1);
}

// The "+quit" after the cut is left out with the rest: start-up goes on into the main loop, and the
// console shows the warning.
TEST_F(SysMainTest, AFirstArgumentThatFillsTheCommandLineLeavesTheRestOutAndStartUpGoesOn)
{
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell", full(1023, 'a'), more = "x", quit = "+quit";
    char* argv[] = {prog.data(), full.data(), more.data(), quit.data(), nullptr};
    const int from = cl_consoleRecordCount;
    CaughtHostStop stop = RunGameMainForTwoFrames(argv, 4);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_RETURN_TO_MENU) << stop.text;
    EXPECT_NE(ConsoleSince(from).find(
                  "^3WARNING: Command line is too long (1031/1023) and was truncated before: 'x'\n"),
              std::string::npos);
}

// A drop error while the start-up configs run is cleaned up as a frame's would be; the loop goes on.
TEST_F(SysMainTest, ADropErrorInTheStartUpConfigsDoesNotEscapeGameMain)
{
    DiscFlashFolders folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BRANDVELL_TEST_SAMPLE_DISC))
    {
        if (!entry.is_regular_file())
            continue;
        std::filesystem::path to =
            folders.DiscPath(std::filesystem::relative(entry.path(), BRANDVELL_TEST_SAMPLE_DISC).string());
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(entry.path(), to);
    }
    folders.WriteDiscFile("default.cfg", std::string("exec default.cfg\n"));
    folders.MountDisc();
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell";
    char* argv[] = {prog.data(), nullptr};
    bool escaped = false;
    s_mainThreadFlips = 0;
    VIHostSetFlipCallback(StopAtTheSecondMainThreadFlip);
    CaughtHostStop stop = CatchHostStop(
        [&]
        {
            try
            {
                GameMain(1, argv);
            }
            catch (const ComErrorUnwind&)
            {
                escaped = true;
            }
        });
    VIHostSetFlipCallback(nullptr);
    EXPECT_FALSE(escaped);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_RETURN_TO_MENU);
    EXPECT_STREQ(Dvar_GetString("com_errorMessageRef"),
                 PLAIN_TEXT "Cmd_TokenizeString: more than 8 nested command lines");
}
} // namespace

namespace
{
// A boot on a flash folder that holds a save area with a stored profile selects it and runs its
// settings; the profile's own config sets what it holds.
TEST_F(SysMainTest, BootSelectsTheStoredProfileAndRunsItsSettings)
{
    DiscFlashFolders folders;
    DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
    {
        Dvar_Init();
        Memcard_InitializeSystem();
        Com_InitPlayerProfiles(0);
        // The save area's banner is drawn from the disc's pictures, which start-up has loaded.
        GfxDefaults_Load();
        NandBanner_AddPictureMaterials();
        WiiCreateSave();
        NANDHostDrain();
        GfxDefaults_Unload();
        ASSERT_EQ(Dvar_GetInt("wii_nandStatus"), 0);
        const char config[] =
            "// Generated by Brandvell, do not modify\nsetw boot_profile_value \"from flash\"\n";
        ASSERT_TRUE(FS_WriteFile("NAND:/1/configsp.dat", config, int(sizeof(config) - 1)));
        gActiveProfiles.current = 1;
        Com_RenamePlayerProfile("1", "Booted");
        Dvar_Shutdown();
        StaticPools_ResetPhysicalMemory();
    }
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell";
    char* argv[] = {prog.data(), nullptr};
    CaughtHostStop stop = RunGameMainForTwoFrames(argv);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_RETURN_TO_MENU);
    EXPECT_EQ(Dvar_GetInt("wii_nandStatus"), 0);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 1);
    EXPECT_STREQ(Dvar_GetString("com_playerProfile"), "Booted");
    EXPECT_STREQ(Dvar_GetString("boot_profile_value"), "from flash");
}
} // namespace
