// Fixtures of the database suites.
#include "support/fastfile_support.h"

#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace
{
// A zone's bytes are written to the disc folder in s_disc, opened from there and loaded on the
// calling thread into a free slot of g_zoneNames, with that slot's row of s_blocks as its blocks.
// s_disc is borrowed, not owned, and must be set before a zone is written. DatabaseTest points it
// at a folder of its own and resets the database's global state both before and after each test,
// so that no zone carries over.
XBlock s_blocks[DB_MAX_ZONE_NAMES][DB_BLOCK_COUNT];
DiscFlashFolders* s_disc;
} // namespace

void FF_SetTestDisc(DiscFlashFolders* disc)
{
    s_disc = disc;
}

void FF_WriteDiscZone(const char* zone, const std::vector<uint8_t>& bytes)
{
    if (!s_disc)
        throw std::logic_error("no test disc is mounted");
    s_disc->WriteDiscFile(std::string(zone) + ".ff", bytes);
    s_disc->MountDisc();
}

int FF_LoadZoneFile(DBFile* file, const char* name, int flags)
{
    int slot = 0;
    // Slot 0 is passed over, as 0 here means none found yet. The first entry with an empty name
    // wins: with 1 and 2 taken, the zone gets 3.
    for (int i = 1; i < DB_MAX_ZONE_NAMES && !slot; ++i)
        if (!g_zoneNames[i].name[0])
            slot = i;
    I_strncpyz(g_zoneNames[slot].name, name, sizeof(g_zoneNames[slot].name));
    g_zoneNames[slot].flags = flags;
    g_zoneIndex = slot;
    PMem_BeginAlloc("FileBuf", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
    uint8_t* ring =
        (uint8_t*)PMem_AllocNamed(DB_RING_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "g_fileBuf", TRACK_FASTFILE);
    PMem_BeginAlloc(g_zoneNames[slot].name, PHYS_ALLOC_LOW, TRACK_FASTFILE);
    // Runs after success and failure alike, closing the two allocations in the reverse order of
    // their opening. Only the high one, which holds the ring, is freed; the zone's own low memory
    // stays, since a loaded zone goes on using it.
    auto finish = [&]
    {
        PMem_EndAlloc(g_zoneNames[slot].name, PHYS_ALLOC_LOW);
        PMem_EndAlloc("FileBuf", PHYS_ALLOC_HIGH);
        PMem_Free("FileBuf", PHYS_ALLOC_HIGH);
        DB_FlushCache();
    };
    try
    {
        DB_LoadXFile("", file, g_zoneNames[slot].name, s_blocks[slot], nullptr, ring, 0);
        DB_LoadXFileInternal();
    }
    catch (...)
    {
        // No disc read may still be writing into the ring when it goes.
        DB_CancelLoadXFile();
        finish();
        throw;
    }
    finish();
    return slot;
}

int FF_LoadZoneBytes(const std::vector<uint8_t>& bytes, const char* name, int flags)
{
    FF_WriteDiscZone(name, bytes);
    DBFile* file = DB_OpenDiscFile((std::string(name) + ".ff").c_str());
    if (!file)
        throw std::runtime_error(std::string("cannot open the zone file of ") + name);
    int slot;
    try
    {
        slot = FF_LoadZoneFile(file, name, flags);
    }
    catch (...)
    {
        // The load's error unwinds through here, so the file is closed before the error goes on to
        // the test.
        DB_CloseFile(file);
        throw;
    }
    DB_CloseFile(file);
    return slot;
}

void DatabaseTest::SetUp()
{
    EngineTest::SetUp();
    disc_ = std::make_unique<DiscFlashFolders>();
    s_disc = disc_.get();
    // No server thread runs here: it counts as between frames, so a finished load is not held.
    Sys_CreateEvent(1, 1, &serverCompletedEvent);
    // Zone strings are canonical strings of the server instance; start-up sets that table up once.
    if (!gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer)
        SL_Init(SCRIPTINSTANCE_SERVER);
    DB_ResetZonesForTest();
    DB_MemResetForTest();
    DB_ResetRegistryForTest();
    Zip_ResetForTest();
    g_load = {};
    g_anyFastFileLoaded = false;
}

void DatabaseTest::TearDown()
{
    DB_ResetZonesForTest();
    DB_ResetRegistryForTest();
    DB_MemResetForTest();
    // Cleared before the folder is destroyed, so that a later FF_WriteDiscZone throws its
    // logic_error instead of using a dead folder.
    s_disc = nullptr;
    disc_.reset();
    EngineTest::TearDown();
}

bool ConsoleHistoryHolds(const std::string& text)
{
    // Each line is searched by itself, so a text that runs over two lines is not found.
    for (const char* line : com_consoleBuffer)
    {
        if (strstr(line, text.c_str()))
            return true;
    }
    return false;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunZoneBuilder(const char* ffBuild, const std::string& zonePath, const std::string& outPath,
                   std::string* printed)
{
    // The error stream is caught in a file beside the output, which stays there afterwards.
    const std::string err = outPath + ".err.txt";
    const std::string command = std::string(ffBuild) + " " + zonePath + " " + outPath + " 2>" + err;
    const int status = std::system(command.c_str());
    if (printed)
        *printed = ReadFileText(err);
    // std::system gives a wait status, not the exit code: on Linux an exit with 1 comes back as
    // 256, which WEXITSTATUS turns into 1 again.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
