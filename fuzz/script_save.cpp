// Restores arbitrary bytes as the script section of a save (the first byte picks the instance), writes
// every section that loads back out, then undoes it. A refused section must leave nothing behind and no
// section may be followed outside the store, the memory tree or the program.
#include "core/com_print.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_array.h"
#include "script/scr_main.h"
#include "script/scr_opcodes.h"
#include "script/scr_saverestore.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

// level waittillmatch("m", 2); wait; with a case table at the end.
alignas(32) const char g_program[] = {
    OP_CheckClearParams, OP_GetByte, 2, OP_Level, OP_WaittillMatch, 1, OP_ClearParams, OP_Wait, OP_End,
    OP_EndSwitch,        0,          0, OP_End,
};

void StartInstance(scriptInstance_t inst)
{
    MT_Init(inst);
    SL_Init(inst);
    Scr_InitVariables(inst);
    Scr_Init(inst);
    Scr_InitSystem(inst, 0);
    for (unsigned int c = 0; c < CLASS_NUM_COUNT; ++c)
        Scr_SetClassMap(inst, c);
    gScrVarPub[inst].programBuffer = g_program;
    gScrCompilePub[inst].programLen = static_cast<int>(sizeof(g_program));
    // Restoring expects the level's script system shut down.
    Scr_ShutdownSystem(inst, 1, 1);
}

// The store's own invariants hold and nothing a run made outlives it: checked every so many runs, since
// a walk of the whole table costs as much as many runs.
constexpr int STORE_CHECK_INTERVAL = 16384;
unsigned int g_baseObjects[SCRIPT_INSTANCE_MAX], g_baseChildren[SCRIPT_INSTANCE_MAX];

void CheckStore(scriptInstance_t inst, bool baseline)
{
    unsigned int objects = 0, children = 0;
    if (*Scr_CheckVariableStore(inst, &objects, &children, nullptr))
        abort();
    if (baseline)
    {
        g_baseObjects[inst] = objects;
        g_baseChildren[inst] = children;
    }
    else if (objects > g_baseObjects[inst] || children > g_baseChildren[inst])
    {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static MemoryFile in, out;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        MemFile_AllocSaveBuffer(true);
        StartInstance(SCRIPTINSTANCE_SERVER);
        StartInstance(SCRIPTINSTANCE_CLIENT);
        CheckStore(SCRIPTINSTANCE_SERVER, true);
        CheckStore(SCRIPTINSTANCE_CLIENT, true);
        started = true;
    }
    static int runs;
    if (++runs % STORE_CHECK_INTERVAL == 0)
    {
        CheckStore(SCRIPTINSTANCE_SERVER, false);
        CheckStore(SCRIPTINSTANCE_CLIENT, false);
    }
    if (!size)
        return 0;
    const scriptInstance_t inst = (data[0] & 1) ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    MemFile_InitForWriting(&in, false, true, false);
    const size_t room = SAVE_BUFFER_SIZE - SAVE_BUFFER_SIZE / 8;
    MemFile_WriteData(&in, static_cast<int>(std::min(size - 1, room)), data + 1);
    MemFile_StartSegment(&in, -1);
    MemFile_InitForReading(&in, false, false);
    bool loaded = false;
    try
    {
        ComErrorSite site;
        Scr_LoadPre(inst, 1, &in);
        loaded = true;
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (!loaded)
        return 0;
    try
    {
        ComErrorSite site;
        MemFile_InitForWriting(&out, true, true, false);
        Scr_SavePre(inst, 1);
        Scr_SavePost(&out, inst);
        MemFile_StartSegment(&out, -1);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Scr_AbandonLoad(inst);
    return 0;
}
