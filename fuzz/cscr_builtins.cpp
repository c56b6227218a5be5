// Calls the client script library's builtins with arguments made of script values: the input is read as
// a list of calls, each naming one row of the function or method table (methods on an entity of any
// number 0-2047), an argument count and arguments of every kind a script can pass (ints, floats, strings
// drawn from the names the builtins compare with or made of the input's letters, vectors, undefined,
// entities, structs and arrays). The calls are compiled as one client script, one function each, and
// run in turn; a script error ends only its own call. Every run starts from a fresh client script
// instance, cleared client-game records and a fresh variable registry; the client-only map lights and
// the rumble and shellshock names the builtins look up are in place.
#include "fuzz/fuzz_cgame.h"

#include "bgame/bg_public.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_rumble.h"
#include "cgame/cscr_entity_methods.h"
#include "cgame/cscr_fields.h"
#include "cgame/cscr_library.h"
#include "collision/cm_types.h"
#include "core/com_config.h"
#include "core/hunk.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "script/scr_animtree.h"
#include "script/scr_array.h"
#include "script/scr_compiler.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_parsetree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr int MAX_CALLS = 12;
constexpr int MAX_ARGS = 6;

const char* const kStrings[] = {
    "",          "tag_origin", "tag_flash",    "TAG_FLASH",     "script_model", "script_origin",
    "*3",        "*",          "*99999999999", "front_left",    "middle_right", "middle",
    "explosion", "damage",     "default",      "prop_box",      "origin",       "targetname",
    "%s%n%d",    "a  b",       "\\n",          "!#`",           "12abc",        "-2.7",
    "maps/x",    "none",       "cg_fov",       "clientscripts/"};

// The input as a stream of bytes; 0 once it is used up.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return value;
    }
};

std::string FloatText(float value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e9f)
        value = 0.0f;
    char text[64];
    snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return text;
}

// A number a script writes: small ones often, any int now and then.
std::string IntText(Reader& in)
{
    const uint8_t kind = in.Byte();
    if (kind & 1)
        return std::to_string(static_cast<int>(in.Byte()) - 64);
    return std::to_string(static_cast<int32_t>(in.Word()));
}

std::string FloatArg(Reader& in)
{
    const uint8_t kind = in.Byte();
    if (kind & 1)
        return FloatText((static_cast<int>(in.Byte()) - 128) / 16.0f);
    const uint32_t bits = in.Word();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return FloatText(value);
}

std::string EntityText(Reader& in)
{
    const uint8_t kind = in.Byte();
    const int number = kind & 1 ? 1024 + (in.Byte() & 15) : ((in.Byte() << 8) | in.Byte()) % 2048;
    return "fuzzent(" + std::to_string(number) + ")";
}

std::string StringText(Reader& in)
{
    const uint8_t kind = in.Byte();
    std::string text;
    if (kind < 200)
    {
        text = kStrings[kind % std::size(kStrings)];
    }
    else
    {
        const int length = in.Byte() % 24;
        for (int i = 0; i < length; ++i)
        {
            static const char letters[] = "abcdefghijklmnopqrstuvwxyz_0123456789*/ %";
            text += letters[in.Byte() % (sizeof(letters) - 1)];
        }
    }
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ArgText(Reader& in)
{
    switch (in.Byte() % 8)
    {
    case 0:
        return IntText(in);
    case 1:
        return FloatArg(in);
    case 2:
    case 3:
        return StringText(in);
    case 4:
        return "(" + FloatArg(in) + ", " + FloatArg(in) + ", " + FloatArg(in) + ")";
    case 5:
        return "undefined";
    case 6:
        return EntityText(in);
    default:
        return in.Byte() & 1 ? "spawnstruct()" : "[]";
    }
}

// "fuzzent" pushes the entity of local client 0 with the number given; every other name is the library's.
void Fuzz_Entity()
{
    Scr_AddEntityNum(Scr_GetInt(0, CL), 0, CL, 0);
}

BuiltinFunction Fuzz_GetFunction(scriptInstance_t, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "fuzzent"))
        return Fuzz_Entity;
    return CScr_GetFunction(pName, type);
}

BuiltinMethod Fuzz_GetMethod(scriptInstance_t, const char** pName, int* type)
{
    return CScr_GetMethod(pName, type);
}

std::string g_source;

const char* Fuzz_Source(scriptInstance_t, const char* extFilename)
{
    return !std::strcmp(extFilename, "clientscripts/fuzz.csc") ? g_source.c_str() : nullptr;
}

// Animation sets of a run's trees, released when the run ends.
std::vector<std::unique_ptr<unsigned char[]>> g_allocations;
void* Fuzz_Alloc(int size)
{
    g_allocations.push_back(std::make_unique<unsigned char[]>(static_cast<size_t>(size) + 16));
    return g_allocations.back().get();
}

// The traces of "bullettrace" meet a floor halfway or nothing, by the input.
bool g_traceHits;
void Fuzz_Trace(trace_t* results, const float*, const float*, const float*, const float*, int, int,
                const col_prim_t*, int)
{
    *results = {};
    results->fraction = g_traceHits ? 0.5f : 1.0f;
    results->normal[2] = 1.0f;
    results->surfaceFlags = 13 << 20;
    if (g_traceHits)
    {
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = 12;
    }
}

ComPrimaryLight g_lights[2];

void StartInstance()
{
    MT_Init(CL);
    SL_Init(CL);
    Scr_InitVariables(CL);
    Scr_Init(CL);
    Scr_InitSystem(CL, 0);
    for (unsigned int c = 0; c < CLASS_NUM_COUNT; ++c)
        Scr_SetClassMap(CL, c);
    Scr_Settings(1, 1, 0, CL);
}

void EndInstance()
{
    Scr_ShutdownAllocNode(CL);
    Scr_FreeScripts(CL, 1);
    std::memset(gScrCompilePub[CL].func_table, 0, sizeof(gScrCompilePub[CL].func_table));
    gScrCompilePub[CL].func_table_size = 0;
}

void ResetWorld(FuzzCgRecords* r)
{
    std::memset(static_cast<void*>(cg_fakeEntitiesArray[0]), 0, sizeof(cg_fakeEntitiesArray[0]));
    std::memset(cg_fakeEntitiesInuseArray[0], 0, sizeof(cg_fakeEntitiesInuseArray[0]));
    cg_numFakeEntities[0] = 0;
    cg_cachedTagMat = {0, CG_ENTNUM_NONE, 0, {}};
    s_cameraShakeSet[0] = {};
    level.time = 0;
    cgArray[0].time = 1000;
    for (int i = 0; i < 2; ++i)
    {
        g_lights[i] = {};
        g_lights[i].color[0] = 0.5f;
        g_lights[i].color[1] = 0.25f;
        g_lights[i].dir[2] = -1.0f;
        g_lights[i].radius = 200.0f;
        g_lights[i].exponent = 4;
        g_lights[i].cosHalfFovOuter = i ? 0.5f : 0.70710677f;
        g_lights[i].cosHalfFovInner = 0.9f;
    }
    comWorld.primaryLightCount = 2;
    comWorld.primaryLights = g_lights;
    // Network entity 12 is a light, 13 a vehicle and 14 an actor; the others are as cleared.
    cg_entitiesArray[0][12].nextState.eType = ET_PRIMARY_LIGHT;
    cg_entitiesArray[0][13].nextState.eType = ET_VEHICLE;
    cg_entitiesArray[0][14].nextState.eType = ET_ACTOR;
    gameState_t& gs = r->client->gameState;
    auto set = [&gs](int index, const char* text)
    {
        gs.stringOffsets[index] = gs.dataCount;
        std::strcpy(gs.stringData + gs.dataCount, text);
        gs.dataCount += static_cast<int>(std::strlen(text)) + 1;
    };
    set(CS_RUMBLES + 1, "explosion");
    set(CS_RUMBLES + 2, "damage");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    static bool hunk;
    if (!hunk)
    {
        Com_InitHunkMemory();
        hunk = true;
    }
    ResetWorld(r);
    // The client game's start makes the local-entity pool that tracers and other effects take from.
    CG_InitLocalEntities(0);
    StartInstance();
    const uint16_t savedShock = sv.configstrings[CS_SHELLSHOCKS + 1];
    sv.configstrings[CS_SHELLSHOCKS + 1] =
        static_cast<uint16_t>(SL_GetString("default", 0, SCRIPTINSTANCE_SERVER));

    Reader in{data, size};
    g_traceHits = in.Byte() & 1;
    const int functionCount = CScr_GetFunctionCount();
    const int rowCount = functionCount + CScr_GetMethodCount();
    int calls = 0;
    g_source.clear();
    while (calls < MAX_CALLS && in.at < in.size)
    {
        const int row = ((in.Byte() << 8) | in.Byte()) % rowCount;
        const int argCount = in.Byte() % (MAX_ARGS + 1);
        std::string call;
        if (row < functionCount)
        {
            call = CScr_GetFunctionRow(row)->actionString;
        }
        else
        {
            call = EntityText(in) + " " + CScr_GetMethodRow(row - functionCount)->actionString;
        }
        call += "(";
        for (int i = 0; i < argCount; ++i)
            call += (i ? ", " : "") + ArgText(in);
        call += ");";
        g_source += "f" + std::to_string(calls) + "()\n{\n    " + call + "\n}\n";
        ++calls;
    }

    g_scrLoadSourceHook = Fuzz_Source;
    g_scrTestGetFunction = Fuzz_GetFunction;
    g_scrTestGetMethod = Fuzz_GetMethod;
    pm_traceHook = Fuzz_Trace;
    std::vector<int> handles;
    bool loaded = false;
    try
    {
        ComErrorSite site;
        Scr_BeginLoadScripts(CL, 1);
        Scr_LoadScript(CL, "clientscripts/fuzz");
        for (int i = 0; i < calls; ++i)
            handles.push_back(
                Scr_GetFunctionHandle(CL, "clientscripts/fuzz", ("f" + std::to_string(i)).c_str()));
        Scr_PostCompileScripts(CL);
        Scr_EndLoadScripts(CL);
        Scr_PrecacheAnimTrees(CL, Fuzz_Alloc, 1, 1);
        Scr_EndLoadAnimTrees(CL);
        loaded = true;
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (loaded)
    {
        for (int handle : handles)
        {
            if (!handle)
                continue;
            try
            {
                ComErrorSite site;
                Scr_FreeThread(Scr_ExecThread(CL, handle, 0), CL);
            }
            catch (const ComErrorUnwind&)
            {
                // A terminal script error (a failed assertion) ends the game: no further call runs.
                com_errorEntered = 0;
                break;
            }
        }
    }
    g_scrLoadSourceHook = nullptr;
    g_scrTestGetFunction = nullptr;
    g_scrTestGetMethod = nullptr;
    pm_traceHook = nullptr;
    EndInstance();
    g_allocations.clear();
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, sv.configstrings[CS_SHELLSHOCKS + 1]);
    sv.configstrings[CS_SHELLSHOCKS + 1] = savedShock;
    comWorld.primaryLightCount = 0;
    comWorld.primaryLights = nullptr;
    return 0;
}
