// The resident loader's services to the module, and the state it keeps across module runs between
// power-on and power-off.
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"

#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/nand/nand_control.h"
#include "host/sc/sc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>

volatile int gCurrentError;
volatile bool gOKToReset = true;
volatile bool gPowerOff;
int gNANDStatus;
void* gSharedFifo;
void* gSharedXFB;
int gSharedXFBsize;

namespace
{
// Both flags are "since power-on": this process is the console from power-on to power-off, so they
// live in memory only.
bool g_firstInvocation = true;
bool g_introPlayed = false;
} // namespace

void Loader_PowerOn()
{
    g_firstInvocation = true;
    g_introPlayed = false;
    gPowerOff = false;
}

namespace
{
// A whole decimal number within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long* value)
{
    // strtol reads an empty text as 0 with `end` on the terminator, so without this test
    // "nand-capacity::5" would pass as 0 blocks.
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    // A non-zero `*end` means characters were left over, as in "12x". A number too large for long
    // comes back clamped to the type's limit, which lies outside the ranges asked for here. On
    // failure `*value` stays untouched, so the caller's 0 remains.
    if (!end || *end || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The result holds at least one part, even for an empty text, so parts[0] can be read unchecked.
// Empty fields are kept: "a::b" gives three parts.
std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t colon = text.find(':', start);
        // After the last colon `colon` is npos, and npos - start is still longer than what
        // remains, so substr takes the rest.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}
} // namespace

// The fault is reset and filled in before the verdict is known, so its contents count only when
// this returns true. An unknown kind matches no branch and leaves `ok` false.
bool Loader_ParseFault(const std::string& spec, LoaderFault* fault, std::string* error)
{
    std::vector<std::string> parts = SplitColons(spec);
    const std::string& kind = parts[0];
    long a = 0, b = 0;
    *fault = LoaderFault{};
    bool ok = false;
    if (kind == "dvd-read")
    {
        fault->kind = LoaderFault::DVD_READ;
        // The size test must come first, since it guards the read of parts[1]. A bare "dvd-read"
        // stops there and `a` stays 0.
        ok = parts.size() == 2 && ParseNumber(parts[1], 1, 1000000000, &a);
        fault->count = uint32_t(a);
    }
    else if (kind == "dvd-removed" || kind == "nand-full")
    {
        fault->kind = kind == "nand-full" ? LoaderFault::NAND_FULL : LoaderFault::DVD_REMOVED;
        ok = parts.size() == 1;
    }
    else if (kind == "nand-call")
    {
        fault->kind = LoaderFault::NAND_CALL;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        // "nand-call:NANDOpen:2:-12" has four parts and gives a = 2 and b = -12; a result must lie
        // between -128 and -1.
        ok = (parts.size() == 3 || parts.size() == 4) && parts[1].rfind("NAND", 0) == 0 &&
             ParseNumber(parts[2], 1, 1000000000, &a) &&
             (parts.size() == 3 || ParseNumber(parts[3], -128, -1, &b));
        // This runs even when the checks above failed, so a lone "nand-call" needs its own guard
        // against reading parts[1].
        fault->function = parts.size() > 1 ? parts[1] : std::string();
        fault->count = uint32_t(a);
        // With three parts the default result set by the reset above stays in place; copying `b`
        // regardless would turn it into 0.
        if (parts.size() == 4)
            fault->result = int32_t(b);
    }
    else if (kind == "nand-capacity")
    {
        fault->kind = LoaderFault::NAND_CAPACITY;
        ok = parts.size() == 3 && ParseNumber(parts[1], 0, 1000000, &a) &&
             ParseNumber(parts[2], 0, 1000000, &b);
        fault->count = uint32_t(a);
        fault->inodes = uint32_t(b);
    }
    if (!ok)
        *error = "--fault needs dvd-read:N, dvd-removed, nand-full, nand-call:FUNCTION:N[:RESULT] or "
                 "nand-capacity:BLOCKS:INODES, not '" +
                 spec + "'";
    return ok;
}

void Loader_ApplyFaults(const std::vector<LoaderFault>& faults)
{
    for (const LoaderFault& f : faults)
    {
        switch (f.kind)
        {
        case LoaderFault::DVD_READ:
            DVDHostFailRead(int(f.count) - 1);
            break;
        case LoaderFault::DVD_REMOVED:
            DVDHostSetDiscRemoved(true);
            break;
        case LoaderFault::NAND_FULL:
            NANDHostFillFlash(true);
            break;
        case LoaderFault::NAND_CALL:
            NANDHostFailCall(f.function.c_str(), int(f.count) - 1, f.result);
            break;
        case LoaderFault::NAND_CAPACITY:
            NANDHostSetCapacity(f.count, f.inodes);
            break;
        }
    }
}

bool Loader_ParseConsoleLine(const std::string& spec, LoaderConsoleLine* line, std::string* error)
{
    const size_t colon = spec.find(':');
    char* end = nullptr;
    // Only the first colon splits the value, so the command may hold more: "300:say a:b" gives
    // flip 300 and the text "say a:b".
    const std::string count = spec.substr(0, colon);
    const long flip = strtol(count.c_str(), &end, 10);
    // The test on colon + 1 refuses an empty command such as "5:". The upper limit keeps the flip
    // count well within uint32_t.
    if (colon == std::string::npos || count.empty() || !end || *end || flip < 1 || flip > 100000000 ||
        colon + 1 == spec.size() || spec.find_first_of("\r\n", colon) != std::string::npos)
    {
        *error = "--console needs FLIP:TEXT, a flip count from 1 and a command of one line";
        return false;
    }
    line->flip = static_cast<uint32_t>(flip);
    line->text = spec.substr(colon + 1);
    return true;
}

// Options stored before a malformed one stay in `options`, so after -1 the caller should use only
// `error`. For "--frames 10 +set" the scan goes from index 1 to 3 and returns 3.
int Loader_ParseOptions(int argc, char** argv, LoaderOptions* options, std::string* error)
{
    int i = 1;
    while (i < argc)
    {
        std::string arg = argv[i];
        // The separator itself is dropped: the module's arguments start after it, even if they
        // look like host options.
        if (arg == "--")
            return i + 1;
        if (arg == "--disc" || arg == "--flash" || arg == "--input" || arg == "--frames" ||
            arg == "--fault" || arg == "--telemetry" || arg == "--draw-log" || arg == "--console" ||
            arg == "--memory" || arg == "--sound-wav" || arg == "--frames-png" || arg == "--fifo-log" ||
            arg == "--sound-starts")
        {
            // The following argument is taken as the value whatever it looks like, so only the end
            // of the list counts as a missing one.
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
            else if (arg == "--fault")
            {
                LoaderFault fault;
                // The parser has already written its message to `error`, so it is passed on as it
                // stands.
                if (!Loader_ParseFault(value, &fault, error))
                    return -1;
                options->faults.push_back(fault);
            }
            else if (arg == "--console")
            {
                LoaderConsoleLine line;
                if (!Loader_ParseConsoleLine(value, &line, error))
                    return -1;
                options->consoleLines.push_back(line);
            }
            else if (arg == "--memory")
            {
                char* end = nullptr;
                const long flip = strtol(value.c_str(), &end, 10);
                if (value.empty() || !end || *end || flip < 1 || flip > 100000000)
                {
                    *error = "--memory needs a flip count from 1";
                    return -1;
                }
                options->memoryFlips.push_back(static_cast<uint32_t>(flip));
            }
            else if (arg == "--telemetry")
                options->telemetryFile = value;
            else if (arg == "--draw-log")
                options->drawLogFile = value;
            else if (arg == "--sound-wav")
                options->soundWavFile = value;
            else if (arg == "--sound-starts")
                options->soundStartsFile = value;
            else if (arg == "--frames-png")
                options->framesPngDir = value;
            else if (arg == "--fifo-log")
                options->fifoLogFile = value;
            else
            {
                // Only --frames reaches this branch. A name added to the list above without a
                // branch of its own would have its value read as a frame count.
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
        // The module's own command line begins with '+' (or follows "--"); an option of the host's form
        // that the host does not know is a mistake, never the module's text, which would swallow every
        // option after it.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
        {
            *error = "unknown option " + arg;
            return -1;
        }
        // The first argument that is no host option ends the scan and belongs to the module; host
        // options after it are not looked at.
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
    // Within this code only Loader_PowerOn sets the flag back to true, so it stays cleared across
    // later module runs.
    g_firstInvocation = false;
}

bool HasIntroPlayed()
{
    return g_introPlayed;
}

void SetIntroPlayed()
{
    g_introPlayed = true;
}

void StartLoadingRenderer() {}

void StopLoadingRenderer()
{
    Loader_NoteLoadingRendererStop();
}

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
    // Indexed by the error number, so the order matters: DVDStatusToError's 1 and 4 must land on
    // the missing disc and the fatal error texts.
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
    // Noted before the range check, so an error without a text, 0 included, still counts as a
    // message screen.
    Loader_NoteSysMessage(error);
    // The table has ten entries, so 9 is the highest index read. The cast keeps the comparison
    // signed, and empty entries print nothing.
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
    // Every other drive state maps to 0, the value for no error.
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
    // The game's number for Japanese does not follow on from the others, so these values can't be
    // derived from the order of the cases.
    case SC_LANG_JAPANESE:
        return 11;
    default:
        return 0;
    }
}

namespace
{
// The module is the program: its image starts at its first loaded segment and its code ends with its
// executable segment. (Where the engine is a shared library beside the program, its frames lie outside.)
struct ModuleSpan
{
    uintptr_t base = 0;
    uintptr_t codeEnd = 0;
};

// The loader reports the program first.
int FindModuleSpan(dl_phdr_info* info, size_t, void* data)
{
    auto* span = static_cast<ModuleSpan*>(data);
    // Starts at the highest address so that the first loadable segment replaces it.
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        // Segment addresses are relative to where the image was loaded, so the load offset is
        // added to get the address in memory.
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        lowest = std::min(lowest, start);
        // The end is exclusive: a segment starting at 0x401000 with a size of 0x500 gives
        // 0x401500. With several executable segments the highest end wins.
        if (segment.p_flags & PF_X)
            span->codeEnd = std::max(span->codeEnd, start + segment.p_memsz);
    }
    span->base = lowest;
    // A non-zero return stops dl_iterate_phdr, so the shared libraries listed after the program
    // can't overwrite the span.
    return 1;
}

const ModuleSpan& Module()
{
    // A local static is initialised once, on the first call and thread-safely; later calls return
    // the same span without walking the segments again.
    static const ModuleSpan span = []
    {
        ModuleSpan found;
        dl_iterate_phdr(FindModuleSpan, &found);
        return found;
    }();
    return span;
}
} // namespace

uintptr_t GetModuleBaseAddr()
{
    // This is the lowest loaded segment, which need not be code, so the range up to
    // GetModuleCodeEnd can be wider than the code itself.
    return Module().base;
}

uintptr_t GetModuleCodeEnd()
{
    return Module().codeEnd;
}

// The module is loaded as a relocatable module, so the locked cache stays the loader's.
bool IsUsingRelModules()
{
    return true;
}

void WiiPostRetraceCallback(unsigned int retraceCount) {}
