// Shared by the benchmarks that run a level: the engine started as the program starts it (GameMain up to
// its main loop), on a copy of the built sample disc, and the level spawned by the server's map command,
// so that a benchmark's level is set up exactly as a played one. A failure ends the program with exit
// code 1 and says why.
#pragma once

#include <string>

namespace bench
{

// A copy of the built sample disc and an empty flash memory, in a temporary folder that goes when the
// program ends. Files written before StartEngine are on the disc; the disc is laid out when it starts.
class LevelDisc
{
  public:
    LevelDisc();
    ~LevelDisc();
    LevelDisc(const LevelDisc&) = delete;
    LevelDisc& operator=(const LevelDisc&) = delete;

    std::string DiscPath(const std::string& relative) const;
    std::string FlashPath(const std::string& relative) const;
    void WriteDiscFile(const std::string& relative, const void* bytes, size_t size) const;
    // A file of the built sample disc, whole.
    static std::string ReadBuiltDiscFile(const std::string& relative);

  private:
    std::string root_;
};

// Mounts the disc and the flash memory and starts the engine as GameMain does before its first frame.
void StartEngine(const LevelDisc& disc, const char* programName);
// Runs console text through the command buffer as the main loop does; an error it raises ends the
// program with its text.
void ExecuteCommand(const char* text);
// Spawns the map through the server's map command.
void SpawnLevel(const char* map);
// Selects player profile 1 with its save folders on the flash memory, as the menus do before a saved
// game can be written.
void SelectProfile(const LevelDisc& disc);
// One frame of GameMain's main loop, each of its steps under its own error site: an error ends the step
// and is cleaned up for its level.
void MainLoopFrame();

} // namespace bench
