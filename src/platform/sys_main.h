// The module's entry and main loop.
#pragma once

constexpr unsigned int RENDER_WORK_SIZE = 1992294;
constexpr int SYS_CMDLINE_SIZE = 1024;

// The jump to the quit point of QuitGame: GameMain destroys the system heap and returns 0.
struct QuitGameUnwind
{
    int value;
};

extern char sys_cmdline[SYS_CMDLINE_SIZE];
// The warning naming what the command line left out, empty when it held every argument.
constexpr int SYS_CMDLINE_CUT_SIZE = 160;
extern char sys_cmdlineCut[SYS_CMDLINE_CUT_SIZE];
extern bool gResetFadeSound;
extern bool g_memory_init;

// Runs the module's static initialisers in their fixed order (the module entry does this before GameMain;
// a host program that does not go through the entry, such as a test, calls it first).
void Sys_RunStaticInitialisers();
// The static initialiser of the per-thread formatting buffers, which the text utilities' header leaves out.

// Everything GameMain does before its main loop: the memory and the start-up of the engine with the
// command line joined from the arguments. A quit on that command line leaves it through SysQuitUnwind.
// A host program that runs the engine's frames itself, such as a benchmark, starts up through it.
void Sys_Startup(int argc, char** argv);
int GameMain(int argc, char** argv);
void InitMemory();
// The graphics library's render-work ring, taken from the first bank (the skinned vertices go there).
void Sys_InitRenderWork();
// Joins the arguments after the program's name with blanks into sys_cmdline, cut to what it holds.
void Sys_BuildCommandLine(int argc, char** argv);
[[noreturn]] void QuitGame();
void _epilog();
[[noreturn]] void _unresolved();
