// Scans and parses arbitrary text as a script file of either instance, as the loader hands it over:
// "+" first, then the text up to its first byte 0.
#include "core/com_print.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_parsetree.h"
#include "script/scr_vm.h"
#include "script/scr_yacc.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Inputs are cut to this, so that the references a batch of parses adds to one string stay far below
// the 16-bit count.
constexpr size_t SCRIPT_FUZZ_MAX_INPUT = 4096;
// Parses between two resets of the strings, whose references the parse tree alone holds.
constexpr int RUNS_PER_STRING_RESET = 8;

int g_runs[SCRIPT_INSTANCE_MAX];

void StartOnce()
{
    static bool started;
    if (started)
        return;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    started = true;
}

void ResetStringsEveryFewRuns(scriptInstance_t inst)
{
    if (g_runs[inst]++ % RUNS_PER_STRING_RESET)
        return;
    SL_Shutdown(inst);
    MT_Init(inst);
    SL_Init(inst);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (!size)
        return 0;
    // The first byte picks the instance.
    const scriptInstance_t inst = (data[0] & 1) ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    const size_t len = size - 1 < SCRIPT_FUZZ_MAX_INPUT ? size - 1 : SCRIPT_FUZZ_MAX_INPUT;
    const std::string text(reinterpret_cast<const char*>(data) + 1, len);
    ResetStringsEveryFewRuns(inst);
    gScrCompilePub[inst].in_ptr = "+";
    gScrCompilePub[inst].parseBuf = text.c_str();
    gScrCompilePub[inst].far_function_count = 0;
    try
    {
        ComErrorSite site;
        Scr_InitAllocNode(inst);
        sval_u root;
        ScriptParse(inst, &root, 0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Scr_ShutdownAllocNode(inst);
    return 0;
}
