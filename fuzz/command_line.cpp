// Arbitrary bytes as the loader's arguments (split at NUL bytes): joined into the command line, split into
// its console lines, and its "set" lines applied to the registry as start-up does.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool commandsAdded;
    if (!commandsAdded)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        commandsAdded = true;
    }
    Fuzz_ResetRegistry(nullptr);

    // The arguments are the input's own bytes, cut at its NUL bytes in one copy of it kept between runs
    // (two fresh vectors a run were a tenth of it).
    static char program[] = "brandvell";
    static std::vector<char> bytes;
    static std::vector<char*> argv;
    // Copied as bytes: an assign from the input's unsigned bytes converted them one at a time.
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
    int argc = int(argv.size());
    argv.push_back(nullptr);

    try
    {
        ComErrorSite site;
        Sys_BuildCommandLine(argc, argv.data());
        if (strlen(sys_cmdline) >= SYS_CMDLINE_SIZE)
            __builtin_trap();
        Com_ParseCommandLine(sys_cmdline);
        if (com_numConsoleLines < 1 || com_numConsoleLines > MAX_CONSOLE_LINES)
            __builtin_trap();
        for (int i = 0; i < com_numConsoleLines; ++i)
        {
            if (com_consoleLines[i] < sys_cmdline || com_consoleLines[i] >= sys_cmdline + SYS_CMDLINE_SIZE)
                __builtin_trap();
        }
        Com_StartupVariable("loc_language");
        Com_StartupVariable(nullptr);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
