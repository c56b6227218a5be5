// Arbitrary bytes as the host's command line (split at NUL bytes, after the program's name), read by the
// loader's option parser as the program's main reads it. Options it accepts put their faults into the
// disc and flash stand-ins, which then meet one flash file written and read back and one disc read, as
// the first of the module's start-up does; the stand-ins' controls are put back after every run.
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader_control.h"
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// A disc file every disc has, and a flash file of the run's own.
constexpr char kDiscFile[] = "default.cfg";
constexpr char kFlashFile[] = "loaderfz.dat";

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    Fuzz_StartEngineOnce();
    if (!DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC) ||
        !NANDHostSetFlashFolder(Fuzz_MakeScratchFolder("loader").c_str()))
        abort();
    DVDInit();
    done = true;
}

// What the options' faults meet: a flash file made, written, read back and deleted, and a disc read. A
// call a fault fails ends the sequence, as the module's own callers give up.
void TouchDiscAndFlash()
{
    alignas(32) static uint8_t bytes[64];
    if (NANDCreate(kFlashFile, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0) == NAND_RESULT_OK)
    {
        NANDFileInfo file;
        if (NANDOpen(kFlashFile, &file, NAND_ACCESS_RW) == NAND_RESULT_OK)
        {
            NANDWrite(&file, bytes, sizeof(bytes));
            NANDSeek(&file, 0, NAND_SEEK_SET);
            NANDRead(&file, bytes, sizeof(bytes));
            NANDClose(&file);
        }
    }
    NANDDelete(kFlashFile);
    DVDFileInfo disc;
    if (DVDOpen(kDiscFile, &disc))
    {
        DVDReadPrio(&disc, bytes, 32, 0, 2);
        DVDClose(&disc);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    // The arguments are the input's own bytes cut at its NUL bytes, in one copy kept between runs.
    static char program[] = "brandvell";
    static std::vector<char> bytes;
    static std::vector<char*> argv;
    bytes.resize(size + 1);
    if (size)
        memcpy(bytes.data(), data, size);
    bytes[size] = 0;
    argv.assign({program, bytes.data()});
    for (size_t i = 0; i < size && argv.size() < 64; ++i)
    {
        if (!bytes[i])
            argv.push_back(&bytes[i + 1]);
    }
    const int argc = int(argv.size());
    argv.push_back(nullptr);

    LoaderOptions options;
    std::string error;
    const int first = Loader_ParseOptions(argc, argv.data(), &options, &error);
    // Either the index of the module's first argument (at most one past the last) or a refusal that
    // says why.
    if (first < -1 || first == 0 || first > argc || (first == -1) != !error.empty())
        __builtin_trap();
    for (const LoaderConsoleLine& line : options.consoleLines)
    {
        if (!line.flip || line.text.empty() || line.text.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    }
    if (first > 0)
    {
        Loader_ApplyFaults(options.faults);
        TouchDiscAndFlash();
    }
    // The stand-ins as the run found them: no fault, the default flash, the disc in.
    NANDHostResetForTest();
    DVDHostSettleForTest();
    // A delete a fault failed left the file, which the next run's create would find.
    NANDDelete(kFlashFile);
    return 0;
}
