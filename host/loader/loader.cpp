// The resident loader's services to the module, and the state it keeps across module runs in a small
// file of the flash folder.
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"

#include "host/dvd/dvd.h"
#include "host/sc/sc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

volatile int gCurrentError;
volatile bool gOKToReset = true;
volatile bool gPowerOff;
int gNANDStatus;
static uint8_t s_sharedXfb[640 * 480 * 2];
void* gSharedXFB = s_sharedXfb;
int gSharedXFBsize = sizeof(s_sharedXfb);

namespace
{
std::string g_statePath;
bool g_firstInvocation = true;
bool g_introPlayed = false;

void SaveState()
{
    if (g_statePath.empty())
        return;
    if (FILE* f = fopen(g_statePath.c_str(), "w"))
    {
        fprintf(f, "firstInvocation %d\nintroPlayed %d\n", g_firstInvocation ? 1 : 0, g_introPlayed ? 1 : 0);
        fclose(f);
    }
}
} // namespace

void Loader_LoadState(const std::string& flashDir)
{
    g_statePath = flashDir.empty() ? std::string() : flashDir + "/loader.state";
    g_firstInvocation = true;
    g_introPlayed = false;
    if (g_statePath.empty())
        return;
    if (FILE* f = fopen(g_statePath.c_str(), "r"))
    {
        char key[64];
        int value;
        while (fscanf(f, "%63s %d", key, &value) == 2)
        {
            if (!strcmp(key, "firstInvocation"))
                g_firstInvocation = value != 0;
            else if (!strcmp(key, "introPlayed"))
                g_introPlayed = value != 0;
        }
        fclose(f);
    }
}

int Loader_ParseOptions(int argc, char** argv, LoaderOptions* options, std::string* error)
{
    int i = 1;
    while (i < argc)
    {
        std::string arg = argv[i];
        if (arg == "--")
            return i + 1;
        if (arg == "--disc" || arg == "--flash" || arg == "--input" || arg == "--frames" ||
            arg == "--telemetry")
        {
            if (i + 1 >= argc)
            {
                *error = arg + " needs a value";
                return -1;
            }
            std::string value = argv[i + 1];
            if (arg == "--disc")
                options->discDir = value;
            else if (arg == "--flash")
                options->flashDir = value;
            else if (arg == "--input")
                options->inputFile = value;
            else if (arg == "--telemetry")
                options->telemetryFile = value;
            else
            {
                char* end = nullptr;
                long frames = strtol(value.c_str(), &end, 10);
                if (!end || *end || frames < 0 || frames > 100000000)
                {
                    *error = "--frames needs a count of frames";
                    return -1;
                }
                options->frames = static_cast<int>(frames);
            }
            i += 2;
            continue;
        }
        return i;
    }
    return i;
}

bool IsFirstInvocation()
{
    return g_firstInvocation;
}

void SetNotFirstInvocation()
{
    g_firstInvocation = false;
    SaveState();
}

bool HasIntroPlayed()
{
    return g_introPlayed;
}

void SetIntroPlayed()
{
    g_introPlayed = true;
    SaveState();
}

void StartLoadingRenderer() {}

void StopLoadingRenderer() {}

void SetLoadingProgressText(const char* text) {}

const char* WiiGetLanguageRootFolder()
{
    return "";
}

int WiiGetMovieTrack()
{
    return 0;
}

void WiiSysMessage(const char* text)
{
    fprintf(stderr, "%s\n", text);
}

void WiiSysMessage(int error)
{
    static const char* const messages[] = {
        "",
        "Please insert the disc.",
        "This is not the correct disc.",
        "Reading the disc. Please wait.",
        "An error has occurred. Press the Eject Button, remove the disc, and turn off the power.",
        "The system memory has been corrupted.",
        "There is not enough free space in the system memory.",
        "Could not access the system memory.",
        "An error occurred in the system memory.",
        "",
    };
    Loader_NoteSysMessage(error);
    if (error > 0 && error < static_cast<int>(sizeof(messages) / sizeof(messages[0])) && messages[error][0])
        WiiSysMessage(messages[error]);
}

int DVDStatusToError(int driveStatus)
{
    switch (driveStatus)
    {
    case DVD_STATE_NO_DISK:
        return 1;
    case DVD_STATE_FATAL_ERROR:
        return 4;
    default:
        return 0;
    }
}

// The console's language as the game numbers its languages; one the game has no text for reads as
// English.
int Wii_GetLanguge()
{
    switch (SCGetLanguage())
    {
    case SC_LANG_FRENCH:
        return 1;
    case SC_LANG_GERMAN:
        return 2;
    case SC_LANG_ITALIAN:
        return 3;
    case SC_LANG_SPANISH:
        return 4;
    case SC_LANG_JAPANESE:
        return 11;
    default:
        return 0;
    }
}

// The program is the module: its image starts at the executable's first byte and its code ends at the
// linker's end-of-text mark.
extern "C" char __executable_start;
extern "C" char etext;

uintptr_t GetModuleBaseAddr()
{
    return reinterpret_cast<uintptr_t>(&__executable_start);
}

uintptr_t GetModuleCodeEnd()
{
    return reinterpret_cast<uintptr_t>(&etext);
}

// The module is loaded as a relocatable module, so the locked cache stays the loader's.
bool IsUsingRelModules()
{
    return true;
}

void WiiPostRetraceCallback(unsigned int retraceCount) {}
