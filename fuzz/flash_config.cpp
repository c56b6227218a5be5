// Arbitrary text as a flash config: only its "setw" and "setwc" lines may run. A command that must never
// run from such a file traps when it does; dvars the text creates are dropped once they pile up.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace
{
constexpr int FUZZ_DVAR_HEADROOM = 1000; // dvars a run may leave before the registry is started again

void Forbidden()
{
    __builtin_trap();
}

int g_baseDvarCount;

void ResetConfigSystem(bool full)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        started = true;
        full = true;
    }
    if (!full)
        return;
    Dvar_Shutdown();
    Cmd_Shutdown();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    // Every command the engine has here except the set family: none of them may run from a config.
    static const char* const forbidden[] = {"forbidden", "quit",   "exec",  "vstr", "bind",
                                            "wait",      "toggle", "reset", "set",  "seta"};
    static cmd_function_s nodes[std::size(forbidden)];
    for (size_t i = 0; i < std::size(forbidden); ++i)
    {
        Cmd_RemoveCommand(forbidden[i]);
        Cmd_AddCommandInternal(forbidden[i], Forbidden, &nodes[i]);
    }
    Dvar_RegisterInt("f_int", 3, -5, 5, DVAR_ARCHIVE, "");
    Dvar_RegisterBool("f_rom", true, DVAR_ROM, "");
    g_baseDvarCount = Dvar_GetCount();
    cmd_wait = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetConfigSystem(false);
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        Cbuf_ExecuteConfigText(0, 0, text.c_str(), "NAND:/0/configsp.dat");
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (!Dvar_GetBool("f_rom"))
        __builtin_trap();
    if (Dvar_GetCount() > g_baseDvarCount + FUZZ_DVAR_HEADROOM)
        ResetConfigSystem(true);
    return 0;
}
