// The host loader's own settings: where it keeps its state across module runs.
#pragma once

#include <string>

struct LoaderOptions
{
    std::string discDir;
    std::string flashDir;
    std::string inputFile;
    std::string telemetryFile; // the local file telemetry writes to; none: telemetry stays off
    int frames = 0;            // 0: no limit
};

// Splits the host options off the front of the arguments; returns the index of the first module
// argument, or -1 with a message in `error` when an option is malformed.
int Loader_ParseOptions(int argc, char** argv, LoaderOptions* options, std::string* error);

// Reads the state the loader keeps in the flash folder (first run, intro played).
void Loader_LoadState(const std::string& flashDir);

// What the loader's message screens and drawing class showed, for tests.
struct LoaderScreenStats
{
    int sysMessages;             // message screens drawn
    int lastSysMessage;          // the WiiError of the last one
    int frames;                  // frames ended by the drawing class
    int captures;                // frame captures
    int quads;                   // quads drawn, full-screen ones included
    float lastCaptureBrightness; // brightness of the last captured frame drawn (1 full, 0 black)
};
const LoaderScreenStats& Loader_ScreenStats();
void Loader_NoteSysMessage(int error);
void Loader_ResetScreenStatsForTest();
