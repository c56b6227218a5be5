// The fixture of the server loop's suites: the engine started under the virtual clock, so the server
// thread runs as in the program and every wait and time-out is exact, on a copy of the sample disc with
// a small level for each map name the spawn rules know. Start-up registers the server's console
// commands, the map commands among them, as in the program.
#pragma once

#include "core/call_trace.h"
#include "host/os/os.h"
#include "server/sv_local.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <memory>
#include <string>
#include <vector>

// A span of the virtual clock that is a whole number of milliseconds, of 32-bit turns of the raw clock,
// of 32-bit turns of the module's millisecond clock and of the display's retraces (60 a second, at
// multiples of the clock): readings this far apart look the same to every clock the game reads, and a
// frame paced by the display waits as long at either.
constexpr OSTime SERVER_TEST_CLOCK_PERIOD = (OS_TICKS_PER_MSEC * 25) << 32;
static_assert(SERVER_TEST_CLOCK_PERIOD % (OS_TIMER_CLOCK / 60) == 0);

class ServerTest : public EngineTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The calls into the stand-ins since the last clear, and those of them among the names.
    static std::vector<std::string> Trace();
    static std::vector<std::string> TraceOf(const std::vector<std::string>& names);
    static int TraceCount(const char* name);
    // Runs console text through the command buffers, as the main loop does.
    static void Execute(const char* text);
    // The world record of a map built here, whose zone holds none: registered so that the next spawn of
    // the map finds it (the sample disc's level has its own). Spawn does it for its map.
    static void ProvideWorld(const char* map);
    // Spawns the map with the map command; the test fails when it raises an error.
    static void Spawn(const char* map);
    // Lets the server thread take a wake and run its step: it polls for a wake every 50 microseconds and
    // sleeps in steps of a millisecond while the database holds it.
    static void LetServerRun();
    // Client slot 0 in the state, reached over loopback (the local player) or as a test client.
    static client_t* SetUpClient(int state, netadrtype_t type = NA_LOOPBACK);
    // Packets waiting in the loopback queue of a side (0 the client's, 1 the server's).
    static int QueuedPackets(int side);
    static void DrainPackets();
    // From now on every game frame raises ERR_DROP: an entity whose kind has no think is due to think.
    static void FailGameFrames();
    // Selects player profile 1 with its save folders, which saves are written into.
    void UseProfile();
    // Where a file of the flash memory's folder is.
    std::string FlashPath(const std::string& relative) const;

  private:
    std::unique_ptr<DiscFlashFolders> disc_;
};

// Whether a line of the console history holds the text.
bool ServerConsoleHolds(const std::string& text);
