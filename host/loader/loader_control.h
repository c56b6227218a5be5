// The host loader's own settings and its power-on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fault of the disc or flash stand-in to try by hand (`--fault`).
struct LoaderFault
{
    enum Kind
    {
        DVD_READ,      // "dvd-read:N": the Nth disc read from start-up fails (1 is the first)
        DVD_REMOVED,   // "dvd-removed": the disc is out
        NAND_FULL,     // "nand-full": no flash block or inode is free
        NAND_CALL,     // "nand-call:FUNCTION:N[:RESULT]": the Nth call of a flash function fails
        NAND_CAPACITY, // "nand-capacity:BLOCKS:INODES": the flash's size
    } kind;
    std::string function;
    uint32_t count = 0; // N, or the blocks
    uint32_t inodes = 0;
    int32_t result = -64; // the flash result a failed call gives (NAND_RESULT_UNKNOWN by default)
};

// A console command the host types in once the module has flipped a given number of frames
// (`--console FLIP:TEXT`): start-up is over by then, the player profile chosen.
struct LoaderConsoleLine
{
    uint32_t flip = 0; // 1 or more
    std::string text;
};

struct LoaderOptions
{
    std::string discDir;
    std::string flashDir;
    std::string inputFile;
    std::string telemetryFile; // the local file telemetry writes to; none: telemetry stays off
    std::string drawLogFile;   // the file the 2-D draw log is written to; none: it is not written
    std::string framesPngDir;  // the folder each display copy's image is written to as PNG; none: not written
    std::string fifoLogFile;     // per flip its retrace, its frames' FIFO hashes, the GPU's faults; none: not kept
    std::string soundWavFile;    // the run's PCM as a 32 kHz stereo 16-bit WAV file; none: not written
    std::string soundStartsFile; // the voice engine's record of voice starts and rooms; none: not written
    int frames = 0;              // 0: no limit
    std::vector<LoaderFault> faults;
    std::vector<LoaderConsoleLine> consoleLines;
    std::vector<uint32_t> memoryFlips; // `--memory FLIP`: the flips after which the memory counts are printed
};

// Reads one --fault value; false with a message in `error` when it is not one of the forms above.
bool Loader_ParseFault(const std::string& spec, LoaderFault* fault, std::string* error);
// Reads one --console value; false with a message in `error` when it is not FLIP:TEXT.
bool Loader_ParseConsoleLine(const std::string& spec, LoaderConsoleLine* line, std::string* error);
// Sets the stand-ins' fault controls; after the disc and flash folders are set.
void Loader_ApplyFaults(const std::vector<LoaderFault>& faults);

// Splits the host options off the front of the arguments; returns the index of the first module
// argument, or -1 with a message in `error` when an option is malformed.
int Loader_ParseOptions(int argc, char** argv, LoaderOptions* options, std::string* error);

// The console is switched on: the next module run is the first, the intro has not played, and no press
// of the power button is pending.
void Loader_PowerOn();
// What the loader's message screens and drawing class showed, for tests.
struct LoaderScreenStats
{
    int sysMessages;             // message screens drawn
    int lastSysMessage;          // the WiiError of the last one
    int frames;                  // frames ended by the drawing class
    int captures;                // frame captures
    int quads;                   // quads drawn, full-screen ones included
    float lastCaptureBrightness; // brightness of the last captured frame drawn (1 full, 0 black)
    int loadingRendererStops;    // calls of StopLoadingRenderer
};
const LoaderScreenStats& Loader_ScreenStats();
void Loader_NoteSysMessage(int error);
void Loader_NoteLoadingRendererStop();
void Loader_ResetScreenStatsForTest();
