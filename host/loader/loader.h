// The resident loader as the module sees it: first-run and intro flags kept across module runs, the
// language root folder, the loading screen, the shared frame buffer and the current system error.
#pragma once

#include <cstdint>

extern volatile int gCurrentError; // a WiiError value; 0 when there is none
extern volatile bool gOKToReset;   // a reset request may be acted on now
extern volatile bool gPowerOff;    // the power button was pressed
extern int gNANDStatus;            // kept for the module while the loader reloads it
// The command FIFO and the display buffer the loader and the renderer hand to each other: whichever starts
// the pipe first takes them and publishes them here. This loader draws nothing before the module starts,
// so all three are null until the renderer's start-up.
extern void* gSharedFifo;
extern void* gSharedXFB;
extern int gSharedXFBsize;

bool IsFirstInvocation();
void SetNotFirstInvocation();
bool HasIntroPlayed();
void SetIntroPlayed();
void StartLoadingRenderer();
void StopLoadingRenderer();
void SetLoadingProgressText(const char* text);
const char* WiiGetLanguageRootFolder();
int WiiGetMovieTrack();
void WiiSysMessage(const char* text);
// Draws the system's message screen for a WiiError.
void WiiSysMessage(int error);
// The system error a drive status stands for (0 when the drive is fine).
int DVDStatusToError(int driveStatus);
int Wii_GetLanguge();
uintptr_t GetModuleBaseAddr();
uintptr_t GetModuleCodeEnd(); // the first byte after the module's code
bool IsUsingRelModules();
void WiiPostRetraceCallback(unsigned int retraceCount);

// The module's entry, called by the loader.
int _prolog(int argc, char** argv);
