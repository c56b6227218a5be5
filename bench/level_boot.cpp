// The start-up of the benchmarks that run a level: the disc, the engine and the map command.
#include "level_boot.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"
#include "host/nand/nand_control.h"
#include "host/os/os.h"
#include "core/common.h"
#include "platform/kes/kes.h"
#include "platform/sys_main.h"
#include "platform/wii_errors.h"
#include "platform/sys_services.h"
#include "server/net_loopback.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace bench
{

namespace
{
template <typename Step> void RunMainStep(Step step)
{
    try
    {
        ComErrorSite site;
        step();
    }
    catch (const ComErrorUnwind&)
    {
    }
    Com_RecoverFromError();
}

[[noreturn]] void Fail(const std::string& what)
{
    std::printf("%s\n", what.c_str());
    std::exit(1);
}

// The folder of the disc, removed also when a failure ends the program before its owner goes.
std::string s_root;

void RemoveRoot()
{
    std::error_code ec;
    if (!s_root.empty())
        fs::remove_all(s_root, ec);
}

// The text of the error being raised, without the byte that marks it as plain text.
std::string ErrorText()
{
    const char* text = com_errorMessage;
    if (*text == '\x15')
        ++text;
    return text;
}
} // namespace

LevelDisc::LevelDisc()
{
    char pattern[] = "/tmp/brandvell_bench_XXXXXX";
    if (!mkdtemp(pattern))
        Fail("cannot make a temporary folder for the disc");
    root_ = pattern;
    s_root = root_;
    std::atexit(RemoveRoot);
    std::error_code ec;
    fs::copy(BRANDVELL_BUILT_DISC, DiscPath(""), fs::copy_options::recursive, ec);
    if (ec)
        Fail("cannot copy the sample disc " + std::string(BRANDVELL_BUILT_DISC) + ": " + ec.message());
    fs::create_directories(FlashPath(""), ec);
    if (ec)
        Fail("cannot make the flash folder: " + ec.message());
}

LevelDisc::~LevelDisc()
{
    RemoveRoot();
    s_root.clear();
}

std::string LevelDisc::DiscPath(const std::string& relative) const
{
    return root_ + "/disc/" + relative;
}

std::string LevelDisc::FlashPath(const std::string& relative) const
{
    return root_ + "/flash/" + relative;
}

void LevelDisc::WriteDiscFile(const std::string& relative, const void* bytes, size_t size) const
{
    const fs::path path = DiscPath(relative);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out)
        Fail("cannot write " + path.string());
}

std::string LevelDisc::ReadBuiltDiscFile(const std::string& relative)
{
    const std::string path = std::string(BRANDVELL_BUILT_DISC) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void StartEngine(const LevelDisc& disc, const char* programName)
{
    OSInit();
    if (!DVDHostSetDiscFolder(disc.DiscPath("").c_str()))
        Fail("cannot use " + disc.DiscPath("") + " as the disc");
    if (!NANDHostSetFlashFolder(disc.FlashPath("").c_str()))
        Fail("cannot use " + disc.FlashPath("") + " as the flash memory");
    Loader_PowerOn();
    Sys_RunStaticInitialisers();
    std::string name = programName;
    char* argv[] = {name.data(), nullptr};
    try
    {
        Sys_Startup(1, argv);
    }
    catch (const SysQuitUnwind&)
    {
        Fail("the engine quit while starting up");
    }
}

void ExecuteCommand(const char* text)
{
    try
    {
        ComErrorSite site;
        Cbuf_AddText(0, text);
        Cbuf_Execute(0, 0);
    }
    catch (const ComErrorUnwind&)
    {
        std::string command = text;
        while (!command.empty() && command.back() == '\n')
            command.pop_back();
        Fail("'" + command + "' failed: " + ErrorText());
    }
}

void SpawnLevel(const char* map)
{
    ExecuteCommand(("map " + std::string(map) + "\n").c_str());
    if (!Dvar_GetBool("sv_running"))
        Fail("the map command did not start the server on " + std::string(map));
    // The benchmark runs the level's frames itself, not the server's packet loop: the connect requests
    // the program's own client sent while the map started are dropped, or they would pile up over the
    // spawns of one run until the server's queue is full and the next request fails the map command.
    for (loopback_t& queue : loopbacks)
        queue.get = queue.send.load();
}

void SelectProfile(const LevelDisc& disc)
{
    Dvar_SetIntByName("com_playerProfileSlot", 1);
    for (const char* dir : {"1", "tmp/save0", "tmp/save1"})
    {
        std::error_code ec;
        fs::create_directories(disc.FlashPath(dir), ec);
        if (ec)
            Fail("cannot make the profile folder " + disc.FlashPath(dir));
    }
}

void MainLoopFrame()
{
    RunMainStep(WiiHandleErrors);
    if (gCurrentError == 0)
        Com_Frame();
    RunMainStep(kesUpdate);
}

} // namespace bench
