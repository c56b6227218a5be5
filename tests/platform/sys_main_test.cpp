// The module's entry: the command line joined from the loader's arguments, GameMain's order and its
// two ways out.
#include "platform/sys_main.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "host/dvd/dvd_control.h"
#include "host/vi/vi_control.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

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
    }
};

std::string Join(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Sys_BuildCommandLine(static_cast<int>(argv.size()), argv.data());
    return sys_cmdline;
}

TEST_F(SysMainTest, CommandLineJoinsTheArgumentsAfterTheProgramName)
{
    EXPECT_EQ(Join({"brandvell", "+set", "a", "1"}), "+set a 1");
    EXPECT_EQ(Join({"brandvell"}), "");
    EXPECT_EQ(Join({}), "");
}

TEST_F(SysMainTest, CommandLineIsCutAt1023Characters)
{
    std::string first(1000, 'a');
    std::string second(100, 'b');
    EXPECT_EQ(Join({"p", first, second}), first + " " + std::string(22, 'b'));
    std::string almost(1022, 'a');
    EXPECT_EQ(Join({"p", almost, "more"}), almost + " ");
    std::string full(1023, 'a');
    CaughtComError caught = CatchComError([&] { Join({"p", full, "x"}); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_FATAL);
    EXPECT_EQ(caught.message, "\x15I_strncat: already overflowed");
}

TEST_F(SysMainTest, GameMainStartsUpThenRunsFramesUntilTheHostStops)
{
    OSHostSetVirtualClock(true);
    Com_ClearCallTrace();
    VIHostSetFlipLimit(static_cast<int>(VIHostGetFlipCount()) + 2);
    std::string prog = "brandvell";
    char* argv[] = {prog.data(), nullptr};
    CaughtHostStop stop = CatchHostStop([&] { GameMain(1, argv); });
    VIHostSetFlipLimit(0);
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
    EXPECT_LT(at("SV_Frame"), at("SCR_UpdateScreen"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "SCR_UpdateScreen"), 2);
}

TEST_F(SysMainTest, QuitOnTheCommandLineReturnsOne)
{
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell", arg = "+quit";
    char* argv[] = {prog.data(), arg.data(), nullptr};
    EXPECT_EQ(GameMain(2, argv), 1);
}

TEST_F(SysMainTest, AFirstArgumentThatFillsTheCommandLineEndsStartUpWithTheOverflowError)
{
    OSHostSetVirtualClock(true);
    std::string prog = "brandvell", full(1023, 'a'), more = "x";
    char* argv[] = {prog.data(), full.data(), more.data(), nullptr};
    CaughtHostStop stop = CatchHostStop([&] { GameMain(3, argv); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_FATAL);
    EXPECT_NE(stop.text.find("I_strncat: already overflowed"), std::string::npos) << stop.text;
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
    VIHostSetFlipLimit(static_cast<int>(VIHostGetFlipCount()) + 2);
    std::string prog = "brandvell";
    char* argv[] = {prog.data(), nullptr};
    bool escaped = false;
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
    VIHostSetFlipLimit(0);
    EXPECT_FALSE(escaped);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_RETURN_TO_MENU);
    EXPECT_STREQ(Dvar_GetString("com_errorMessageRef"),
                 PLAIN_TEXT "Cmd_TokenizeString: more than 8 nested command lines");
}
} // namespace
