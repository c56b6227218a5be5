// Random argument stacks into the client scripts' builtins: each input is a run of calls, each naming a
// row of the function or method table and giving the arguments (ints, floats, strings, vectors, undefined,
// entities of either kind, structs) that a hand-assembled client script pushes before the call. Script
// errors are reported and the script goes on, as in a developer build.
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cscr_fields.h"
#include "cgame/cscr_library.h"
#include "client/cl_local.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "fuzz/fuzz_cgame.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_script_args.h"
#include "script/scr_array.h"
#include "script/scr_compiler.h"
#include "script/scr_error.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/scr_assembler.h"
#include "tools/cm_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr int MAX_CALLS = 12;
constexpr int MAX_ARGS = 9;
constexpr int MAX_STRING = 40;

FuzzCgRecords* g_records;

// The entity of local client 0 with the number given, kept within the entity numbers.
void PushEntity()
{
    Scr_AddEntityNum(Scr_GetInt(0, CL) & 2047, 0, CL, 0);
}

void PushStruct()
{
    Scr_AddStruct(CL);
}

// The level's clip map, loaded once for the process as the game has it before its client game starts:
// a floor to trace against. The client's entity sectors start empty.
void LoadClipMapOnce()
{
    static std::unique_ptr<CMB_Map> map;
    if (map)
        return;
    Com_InitHunkMemory();
    CMB_Description d;
    const float floorMins[3] = {-4096.0f, -4096.0f, -16.0f};
    const float floorMaxs[3] = {4096.0f, 4096.0f, 0.0f};
    CMB_AddBox(&d, floorMins, floorMaxs);
    map = CMB_Build(d);
    CMB_Install(map.get());
    CM_InitAllThreadData();
    cm.isInUse = 1;
}

// The client game's records, with the client's config strings holding one effect name, and what its
// start makes before any client script runs: the local-entity pool and the entity sectors.
void ResetClientGame()
{
    g_records = FuzzCg_Start();
    LoadClipMapOnce();
    FuzzCg_Reset(g_records);
    CG_InitLocalEntities(0);
    cgCollWorldLocalClientNum = 0;
    CG_ClearEntityCollWorld(0);
    CgArrays& arrays = g_records->arrays;
    std::memset(static_cast<void*>(arrays.fake.get()), 0, sizeof(fake_centity_s) * CG_MAX_FAKE_ENTITIES);
    std::memset(arrays.inuse.get(), 0, CG_MAX_FAKE_ENTITIES);
    cg_numFakeEntities[0] = 0;
    // A few network entities of each kind are present.
    for (int n = 0; n < 8; ++n)
    {
        arrays.entities[n].nextValid = true;
        arrays.entities[n].nextState.number = n;
        arrays.entities[n].nextState.eType = n * 2;
    }
    TestCl_SetConfigString(g_records->client->gameState, 2204 + 1, "smoke");
}

void PushArgument(ScrAssembler& a, ScriptArgInput& in, std::string* strings, int& stringCount)
{
    const int kind = in.Byte() % 8;
    if (PushPlainScriptArgument(a, in, kind, strings[stringCount], MAX_STRING))
    {
        // Only a string keeps its text.
        stringCount += kind == 2;
        return;
    }
    switch (kind)
    {
    case 5:
        a.Int((in.Byte() << 8) | in.Byte()).Builtin(PushEntity, 1);
        return;
    case 6:
        a.Builtin(PushStruct, 0);
        return;
    default:
        a.Int(static_cast<int8_t>(in.Byte()));
        return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetClientGame();
    // Each run binds its builtins into the table afresh.
    std::memset(gScrCompilePub[CL].func_table, 0, sizeof(gScrCompilePub[CL].func_table));
    gScrCompilePub[CL].func_table_size = 0;
    Scr_TestStartInstance(CL);
    Scr_Settings(1, 1, 0, CL);
    CScr_AddFieldsForEntity();

    ScriptArgInput in{data, size};
    static std::string strings[MAX_CALLS * MAX_ARGS];
    int stringCount = 0;
    ScrAssembler a(CL);
    const ScrAssembler::Label main = a.NewLabel();
    a.Bind(main).Params({});
    for (int call = 0; call < MAX_CALLS && !in.Done(); ++call)
    {
        const int functions = CScr_GetFunctionCount();
        const int row = ((in.Byte() << 8) | in.Byte()) % (functions + CScr_GetMethodCount());
        // The assertions end the script on purpose; a script that asserts is not the builtins' fault.
        if (row < functions && !std::strncmp(CScr_GetFunctionRow(row)->actionString, "assert", 6))
            continue;
        const int count = in.Byte() % MAX_ARGS;
        for (int i = 0; i < count; ++i)
            PushArgument(a, in, strings, stringCount);
        if (row < functions)
        {
            a.Builtin(CScr_GetFunctionRow(row)->actionFunc, count);
        }
        else
        {
            // The object: an entity of either kind, or a struct.
            if (in.Byte() & 1)
                a.Int((in.Byte() << 8) | in.Byte()).Builtin(PushEntity, 1);
            else
                a.Builtin(PushStruct, 0);
            a.Method(CScr_GetMethodRow(row - functions)->actionFunc, count);
        }
        a.Op(OP_DecTop);
    }
    a.Op(OP_End);
    a.Install();
    try
    {
        ComErrorSite site;
        Scr_FreeThread(Scr_ExecThread(CL, a.Handle(main), 0), CL);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
