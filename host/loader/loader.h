// The resident loader as the module sees it: first-run and intro flags kept across module runs, the
// language root folder, the loading screen, the shared frame buffer and the current system error.
#pragma once

#include <cstdint>

extern volatile int gCurrentError; // a WiiError value; 0 when there is none
extern void* gSharedXFB;
extern int gSharedXFBsize;
extern volatile bool gPowerOff; // the console's power button was pressed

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
int Wii_GetLanguge();
uintptr_t GetModuleBaseAddr();
bool IsUsingRelModules();
void WiiPostRetraceCallback(unsigned int retraceCount);

// The module's entry, called by the loader.
int _prolog(int argc, char** argv);
