// Scans and parses arbitrary text as a script file of either instance, as the loader hands it over:
// "+" first, then the text up to its first byte 0.
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_parsetree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "script/scr_yacc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The parse tree alone holds the references its strings get, so the strings are reset once the text
// parsed since the last reset could near a limit: every NAME or string token is at least two bytes and
// adds at most one reference and two strings, which keeps the 16-bit counts, the 25,000 hash entries
// and the memory tree's nodes (16,384 for the client) clear.
constexpr size_t SCRIPT_FUZZ_TEXT_PER_RESET[SCRIPT_INSTANCE_MAX] = {16384, 8192};

size_t g_textSinceReset[SCRIPT_INSTANCE_MAX];
bool g_stringsReady[SCRIPT_INSTANCE_MAX];

void ResetStringsWhenNeeded(scriptInstance_t inst, size_t len)
{
    g_textSinceReset[inst] += len;
    if (g_stringsReady[inst] && g_textSinceReset[inst] <= SCRIPT_FUZZ_TEXT_PER_RESET[inst])
        return;
    SL_Shutdown(inst);
    MT_Init(inst);
    SL_Init(inst);
    g_stringsReady[inst] = true;
    g_textSinceReset[inst] = len;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    if (!size)
        return 0;
    // The first byte picks the instance, and whether errors are only recorded, as while the debugger
    // evaluates, so that the scanner and parser also go on past a report that returns.
    const scriptInstance_t inst = (data[0] & 1) ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    gScrVarPub[inst].evaluate = (data[0] & 2) != 0;
    gScrVarPub[inst].error_message = nullptr;
    // The whole text, ended by a byte 0 as the loader ends a file it read.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ResetStringsWhenNeeded(inst, text.size());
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
    gScrVarPub[inst].evaluate = false;
    gScrVarPub[inst].error_message = nullptr;
    return 0;
}
