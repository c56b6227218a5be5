// Fixtures of the database suites: zone files on a mounted disc folder, loading them as a zone on the
// calling thread, and a clean registry, zone table and zone memory around each test.
#pragma once

#include "database/db_local.h"
#include "support/disc_flash.h"
#include "support/test_support.h"
#include "tools/ff_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The disc folder the zone files go to; DatabaseTest sets its own, other fixtures set theirs.
void FF_SetTestDisc(DiscFlashFolders* disc);
// Writes bytes as the disc file "<zone>.ff" of the mounted test disc and lays the disc out again.
void FF_WriteDiscZone(const char* zone, const std::vector<uint8_t>& bytes);
// Writes bytes as the zone file "<name>.ff" of the test disc and loads it as zone name (taking a free
// zone slot with flags) the way the database thread does: through the file system and disc reads.
// Returns the zone slot. A Com_Error of the load unwinds through it.
int FF_LoadZoneBytes(const std::vector<uint8_t>& bytes, const char* name, int flags = 0);
// Loads through an already opened file.
int FF_LoadZoneFile(DBFile* file, const char* name, int flags = 0);

// Every test runs with a disc folder of its own mounted (the zone files of FF_WriteDiscZone).
class DatabaseTest : public EngineTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    DiscFlashFolders& Disc() { return *disc_; }

  private:
    std::unique_ptr<DiscFlashFolders> disc_;
};

// The whole of a host file as text; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
// Runs the zone builder (the program ffBuild) on a zone source, writing the zone to outPath: its exit
// status (-1 when it did not exit) and, when printed is given, what it wrote to its error stream.
int RunZoneBuilder(const char* ffBuild, const std::string& zonePath, const std::string& outPath,
                   std::string* printed = nullptr);

// Whether a line of the console history holds text.
bool ConsoleHistoryHolds(const std::string& text);

// The corrupt-file error of a zone, with what was wrong printed on its own line before it.
#define EXPECT_CORRUPT_ZONE(zone, reason, statement)                                                         \
    do                                                                                                       \
    {                                                                                                        \
        CaughtComError caught_ = CatchComError([&] { statement; });                                          \
        EXPECT_TRUE(caught_.raised) << "no Com_Error from " #statement;                                      \
        EXPECT_EQ(caught_.code, ERR_DROP);                                                                   \
        EXPECT_EQ(caught_.message,                                                                           \
                  std::string("Fastfile for zone '") + (zone) + "' is corrupt or unreadable.");              \
        EXPECT_TRUE(ConsoleHistoryHolds(std::string("Fastfile for zone '") + (zone) + "': " + (reason)))     \
            << (reason);                                                                                     \
    } while (0)
