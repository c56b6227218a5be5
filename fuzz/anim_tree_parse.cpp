// Parses arbitrary text as an animation tree file (".atr") into script objects and sizes the tree, with
// the first byte choosing whether unreferenced animations are kept.
#include "core/com_print.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_animtree.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;
// Names keep their user-2 reference until a load ends, which a run skips: the strings start anew once
// the text parsed since the last start could near a string limit.
constexpr size_t TREE_FUZZ_TEXT_PER_RESET = 16384;

size_t g_textSinceReset;
bool g_ready;

void StartWhenNeeded(size_t len)
{
    g_textSinceReset += len;
    if (g_ready && g_textSinceReset <= TREE_FUZZ_TEXT_PER_RESET)
        return;
    if (!g_ready)
    {
        MT_Init(INST);
        SL_Init(INST);
        Scr_InitVariables(INST);
        Scr_Init(INST);
    }
    else
    {
        SL_Shutdown(INST);
        MT_Init(INST);
        SL_Init(INST);
    }
    g_ready = true;
    g_textSinceReset = len;
}

void Release(unsigned int id)
{
    ClearObject(INST, id);
    RemoveRefToEmptyObject(INST, id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    if (!size)
        return 0;
    // The whole text, ended by a byte 0 as the loader ends a file it read.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    StartWhenNeeded(text.size());
    SetAnimCheck(data[0] & 1, INST);
    const unsigned int tree = Scr_AllocArray(INST);
    const unsigned int names = Scr_AllocArray(INST);
    try
    {
        ComErrorSite site;
        Scr_AnimTreeParse(INST, text.c_str(), tree, names);
        Scr_GetAnimTreeSize(INST, tree);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Release(tree);
    Release(names);
    return 0;
}
