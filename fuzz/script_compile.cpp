// Compiles arbitrary text as the script files of one load of either instance. The input is cut at bytes
// 0x01 into files named f0, f1, ... (the load starts with f0), so includes and far references between
// them are fuzzed too; any other file is missing.
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_animtree.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_parsetree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t SCRIPT_FUZZ_MAX_FILES = 8;
// Compiled code keeps its strings (user bits 1 and 2) until a load ends, which a run skips: the strings
// start anew once the text compiled since the last start could near a string limit.
constexpr size_t SCRIPT_FUZZ_TEXT_PER_RESET[SCRIPT_INSTANCE_MAX] = {16384, 8192};

size_t g_textSinceReset[SCRIPT_INSTANCE_MAX];
bool g_ready[SCRIPT_INSTANCE_MAX];
// The files are the input's whole text, each ended where its separator was: the reader takes a file's
// text up to its first byte 0, as the loader ends a file it read.
std::string g_text;
const char* g_files[SCRIPT_FUZZ_MAX_FILES];
size_t g_fileCount;

void SplitFiles(const char* text, size_t len)
{
    g_text.assign(text, len);
    char* base = g_text.data();
    size_t fileCount = 0;
    for (size_t start = 0; fileCount < SCRIPT_FUZZ_MAX_FILES;)
    {
        g_files[fileCount++] = base + start;
        auto* found = static_cast<char*>(memchr(base + start, '\x01', len - start));
        if (!found)
            break;
        *found = 0;
        start = static_cast<size_t>(found - base) + 1;
    }
    g_fileCount = fileCount;
}

void StartInstanceWhenNeeded(scriptInstance_t inst, size_t len)
{
    g_textSinceReset[inst] += len;
    if (g_ready[inst] && g_textSinceReset[inst] <= SCRIPT_FUZZ_TEXT_PER_RESET[inst])
        return;
    if (!g_ready[inst])
    {
        MT_Init(inst);
        SL_Init(inst);
        Scr_InitVariables(inst);
        Scr_Init(inst);
        Scr_InitSystem(inst, 0);
    }
    else
    {
        // Every run releases its objects, so only the strings (and the memory tree they live in) have
        // grown since the start.
        SL_Shutdown(inst);
        MT_Init(inst);
        SL_Init(inst);
    }
    g_ready[inst] = true;
    g_textSinceReset[inst] = len;
}

const char* FuzzSource(scriptInstance_t inst, const char* extFilename)
{
    // "f<n>.gsc" or "f<n>.csc"
    if (extFilename[0] != 'f' || extFilename[1] < '0' || extFilename[1] > '9' || extFilename[2] != '.')
        return nullptr;
    const size_t index = static_cast<size_t>(extFilename[1] - '0');
    return index < g_fileCount ? g_files[index] : nullptr;
}

void Release(scriptInstance_t inst, unsigned int* id)
{
    if (!*id)
        return;
    ClearObject(inst, *id);
    RemoveRefToEmptyObject(inst, *id);
    *id = 0;
}

// What a load holds besides strings: its objects, the program memory and the compiler's memory.
void EndLoad(scriptInstance_t inst)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrVarPub_t& varPub = gScrVarPub[inst];
    Scr_ShutdownAllocNode(inst);
    Hunk_ClearTempMemoryHigh();
    pub.script_loading = false;
    Release(inst, &pub.loadedscripts);
    Release(inst, &pub.scriptsPos);
    Release(inst, &pub.scriptsCount);
    Release(inst, &pub.builtinFunc);
    Release(inst, &pub.builtinMeth);
    Release(inst, &gScrAnimPub[inst].animtrees);
    gScrAnimPub[inst].animtree_loading = false;
    if (varPub.programHunkUser)
    {
        Hunk_UserDestroy(varPub.programHunkUser);
        varPub.programHunkUser = nullptr;
    }
    varPub.programBuffer = nullptr;
    pub.programLen = 0;
    pub.opcodePos = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool hunk;
    Fuzz_StartEngineOnce();
    if (!hunk)
    {
        Com_InitHunkMemory();
        hunk = true;
    }
    if (!size)
        return 0;
    // The first byte picks the instance and whether developer scripting is on.
    const scriptInstance_t inst = (data[0] & 1) ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    const bool developer = (data[0] & 2) != 0;
    const size_t len = size - 1;
    SplitFiles(reinterpret_cast<const char*>(data) + 1, len);
    StartInstanceWhenNeeded(inst, len);
    gScrVarPub[inst].developer = developer;
    gScrVarPub[inst].developer_script = developer;
    // A load that ends, by error or not, gives back every variable it took: what one run leaks, the next
    // thousands of runs would pile up until the table is full.
    unsigned int objects = 0;
    unsigned int children = 0;
    Scr_CountUsedVariables(inst, &objects, &children);
    g_scrLoadSourceHook = FuzzSource;
    try
    {
        ComErrorSite site;
        Scr_BeginLoadScripts(inst, 0);
        Scr_LoadScript(inst, "f0");
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    EndLoad(inst);
    g_scrLoadSourceHook = nullptr;
    unsigned int objectsAfter = 0;
    unsigned int childrenAfter = 0;
    Scr_CountUsedVariables(inst, &objectsAfter, &childrenAfter);
    if (objectsAfter != objects || childrenAfter != children)
    {
        fprintf(stderr,
                "script variables left by the load: %u objects and %u children before, %u and %u after\n",
                objects, children, objectsAfter, childrenAfter);
        abort();
    }
    return 0;
}
