// Compiling a generated script of 10,000 functions (a main file including 100 files) against Lua 5.4
// compiling the equivalent chunks (luaL_loadbuffer), in one run: both sides read their text from memory,
// subject and peer are interleaved over the repetitions, and the ratio of their times (compiler / Lua) is
// printed as min, median and max.
//
// Before timing, both compile the program once and what they compiled is run and compared: every one of
// the 10,000 functions is called on both sides with the same arguments (some taking each way of the
// branch, some calling the function before it, once or twice, across files by a far reference), and each
// call's result must be the same integer on both sides. The calls are made from check files of their own
// (one per file of the program) that the timed compile does not load, their results handed to a builtin
// of the check and to a C function of Lua's. A function missing on either side, or a result that differs,
// fails the benchmark (exit code 1) before any ratio is printed. The functions' second argument is a
// number that bounds their calls down the chain, so that every function can be run; the program takes
// most of the script side's program buffer.
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_compiler.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_vm.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef BRANDVELL_TEST_HOOKS
#error "bench_script_compile hands the loader its text through the test hooks"
#endif

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int FUNCTIONS = 10000;
// A level's scripts come as many files: one file's parse tree and blocks live until it is compiled, and
// the console's memory holds a few hundred functions' worth, not ten thousand.
constexpr int FILES = 100;
constexpr int PER_FILE = FUNCTIONS / FILES;

std::vector<std::string> g_scripts; // bench0 .. bench99, then the main file
std::vector<std::string> g_luas;
std::vector<std::string> g_checks; // check0 .. check99: every function of benchK called once
std::vector<std::string> g_luaChecks;

// Each function does a little arithmetic, branches, loops and, while its second argument is above zero,
// calls the one before it: in its own file by name, in the file before through a far reference.
std::string ScriptFunction(int i, int file)
{
    const std::string n = std::to_string(i), p = std::to_string(i - 1);
    std::string text = "f" + n + "(a, b) { x = a + b * 2; if (x > 10) x = x - 1; else x = x + 1; ";
    text += "i = 0; while (i < 3) { x += i; i++; } ";
    if (i > 0)
    {
        std::string call = "f" + p;
        if (i == file * PER_FILE)
            call = "maps\\bench" + std::to_string(file - 1) + "::f" + p;
        text += "if (b > 0) return " + call + "(x, b - 1); ";
    }
    return text + "return x; }\n";
}

std::string LuaFunction(int i)
{
    const std::string n = std::to_string(i), p = std::to_string(i - 1);
    std::string text =
        "function f" + n + "(a, b) local x = a + b * 2; if x > 10 then x = x - 1 else x = x + 1 end; ";
    text += "local i = 0; while i < 3 do x = x + i; i = i + 1 end; ";
    if (i > 0)
        text += "if b > 0 then return f" + p + "(x, b - 1) end; ";
    return text + "return x end\n";
}

// The arguments the check calls function i with: both ways of its branch, and none, one or two calls
// down the chain.
int CheckA(int i)
{
    return i * 7 % 23 - 11;
}
int CheckB(int i)
{
    return i % 3;
}

void Generate()
{
    for (int k = 0; k < FILES; ++k)
    {
        std::string script, lua, check, luaCheck;
        for (int i = k * PER_FILE; i < (k + 1) * PER_FILE; ++i)
        {
            script += ScriptFunction(i, k);
            lua += LuaFunction(i);
            const std::string args = std::to_string(CheckA(i)) + ", " + std::to_string(CheckB(i));
            check += "    result(maps\\bench" + std::to_string(k) + "::f" + std::to_string(i) + "(" + args +
                     "));\n";
            luaCheck += "result(f" + std::to_string(i) + "(" + args + "))\n";
        }
        g_scripts.push_back(script);
        g_luas.push_back(lua);
        g_checks.push_back("check()\n{\n" + check + "}\n");
        g_luaChecks.push_back(luaCheck);
    }
    std::string main;
    for (int k = 0; k < FILES; ++k)
        main += "#include maps\\bench" + std::to_string(k) + ";\n";
    main += "main() { print(f" + std::to_string(FUNCTIONS - 1) + "(1, 2)); }\nprint(x) {}\n";
    g_scripts.push_back(main);
    g_luas.push_back("function print2(x) end\nfunction main() print2(f" + std::to_string(FUNCTIONS - 1) +
                     "(1, 2)) end\n");
}

const char* Source(scriptInstance_t inst, const char* extFilename)
{
    const std::string name = extFilename;
    if (name == "maps/main.gsc")
        return g_scripts.back().c_str();
    if (name.rfind("maps/bench", 0) == 0)
    {
        const int k = std::atoi(name.c_str() + 10);
        if (k >= 0 && k < FILES)
            return g_scripts[k].c_str();
    }
    if (name.rfind("maps/check", 0) == 0)
    {
        const int k = std::atoi(name.c_str() + 10);
        if (k >= 0 && k < FILES)
            return g_checks[k].c_str();
    }
    return nullptr;
}

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    Com_InitHunkMemory();
    MT_Init(SV);
    SL_Init(SV);
    Scr_InitVariables(SV);
    Scr_Init(SV);
    Scr_InitSystem(SV, 0);
    Generate();
    g_scrLoadSourceHook = Source;
    done = true;
}

int CompileScript()
{
    Scr_BeginLoadScripts(SV, 1);
    Scr_LoadScript(SV, "maps/main");
    const int handle = Scr_GetFunctionHandle(SV, "maps/main", "main");
    Scr_EndLoadScripts(SV);
    return handle;
}

std::string FunctionName(int i)
{
    char name[16];
    std::snprintf(name, sizeof(name), "f%d", i);
    return name;
}

// What the checks' calls returned, in the order they were made.
std::vector<int> g_scriptResults;
std::vector<long long> g_luaResults;

void ScriptResult()
{
    g_scriptResults.push_back(Scr_GetInt(0, SV));
}

BuiltinFunction CheckBuiltins(scriptInstance_t, const char** pName, int* type)
{
    *type = 0;
    return std::strcmp(*pName, "result") == 0 ? ScriptResult : nullptr;
}

int LuaResult(lua_State* L)
{
    g_luaResults.push_back(lua_isinteger(L, 1) ? (long long)lua_tointeger(L, 1) : LLONG_MIN);
    return 0;
}

// Whether both sides compiled every function of the program, and every function returns the same on both.
bool SameAnswers()
{
    SetUpOnce();
    int scriptMissing = 0;
    g_scriptResults.clear();
    // The program fills most of the server's program buffer, which has room beside it for the checks of
    // five files: the checks are compiled with the program five files at a time, each group run before
    // the next load. The check's builtin is bound for these compiles alone: the timed compile looks its
    // names up as the program's would.
    constexpr int CHECK_GROUP = 5;
    g_scrTestGetFunction = CheckBuiltins;
    for (int first = 0; first < FILES; first += CHECK_GROUP)
    {
        std::vector<int> checks;
        Scr_BeginLoadScripts(SV, 1);
        Scr_LoadScript(SV, "maps/main");
        if (first == 0)
        {
            if (!Scr_GetFunctionHandle(SV, "maps/main", "main"))
                ++scriptMissing;
            for (int k = 0; k < FILES; ++k)
            {
                const std::string file = "maps/bench" + std::to_string(k);
                for (int i = k * PER_FILE; i < (k + 1) * PER_FILE; ++i)
                    if (!Scr_GetFunctionHandle(SV, file.c_str(), FunctionName(i).c_str()))
                        ++scriptMissing;
            }
        }
        for (int k = first; k < first + CHECK_GROUP && k < FILES; ++k)
        {
            const std::string check = "maps/check" + std::to_string(k);
            Scr_LoadScript(SV, check.c_str());
            checks.push_back(Scr_GetFunctionHandle(SV, check.c_str(), "check"));
        }
        Scr_EndLoadScripts(SV);
        for (int handle : checks)
            if (handle)
                Scr_FreeThread(Scr_ExecThread(SV, handle, 0), SV);
        Scr_FreeScripts(SV, 1);
    }
    g_scrTestGetFunction = nullptr;

    int luaMissing = 0;
    lua_State* L = luaL_newstate();
    lua_register(L, "result", LuaResult);
    g_luaResults.clear();
    for (const std::vector<std::string>* chunks : {&g_luas, &g_luaChecks})
        for (const std::string& chunk : *chunks)
            if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "bench") != LUA_OK ||
                lua_pcall(L, 0, 0, 0) != LUA_OK)
            {
                std::printf("Lua: %s\n", lua_tostring(L, -1));
                lua_pop(L, 1);
                ++luaMissing;
            }
    for (int i = 0; i <= FUNCTIONS; ++i)
    {
        const std::string name = i < FUNCTIONS ? FunctionName(i) : std::string("main");
        luaMissing += lua_getglobal(L, name.c_str()) != LUA_TFUNCTION;
        lua_pop(L, 1);
    }
    lua_close(L);
    if (scriptMissing || luaMissing)
    {
        std::printf("functions missing after the compile: %d of the script's, %d of Lua's\n", scriptMissing,
                    luaMissing);
        return false;
    }
    if (g_scriptResults.size() != size_t(FUNCTIONS) || g_luaResults.size() != size_t(FUNCTIONS))
    {
        std::printf("the checks returned %zu results from the script and %zu from Lua, not %d each\n",
                    g_scriptResults.size(), g_luaResults.size(), FUNCTIONS);
        return false;
    }
    int differ = 0;
    for (int i = 0; i < FUNCTIONS; ++i)
        if (g_scriptResults[size_t(i)] != g_luaResults[size_t(i)])
        {
            if (differ++ < 5)
                std::printf("f%d(%d, %d) returns %d compiled by the script compiler, %lld by Lua\n", i,
                            CheckA(i), CheckB(i), g_scriptResults[size_t(i)], g_luaResults[size_t(i)]);
        }
    if (differ)
    {
        std::printf("%d of %d functions return other results on the two sides\n", differ, FUNCTIONS);
        return false;
    }
    return true;
}

void BM_Compiler(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        if (!CompileScript())
            state.SkipWithError("main was not compiled");
        state.PauseTiming();
        Scr_FreeScripts(SV, 1);
        state.ResumeTiming();
    }
}

void BM_Lua(benchmark::State& state)
{
    SetUpOnce();
    lua_State* L = luaL_newstate();
    for (auto _ : state)
    {
        for (const std::string& chunk : g_luas)
            if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "bench") != LUA_OK)
                state.SkipWithError(lua_tostring(L, -1));
        state.PauseTiming();
        lua_settop(L, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    lua_close(L);
}

BENCHMARK(BM_Compiler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bool same = false;
    try
    {
        same = SameAnswers();
    }
    catch (const ComErrorUnwind&)
    {
        std::printf("the check raised an error: %s\n", com_errorMessage);
    }
    if (!same)
    {
        std::printf("the compiler and Lua differ: no ratio is printed\n");
        return 1;
    }
    std::printf(
        "both compile all %d functions of the program, and the two sides agree on every function's result\n",
        FUNCTIONS);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("compiling %d script functions / Lua 5.4 luaL_loadbuffer of the same program:\n", FUNCTIONS);
    reporter.PrintRatio("time ratio (compiler / Lua)", "BM_Compiler", "BM_Lua", "<= 1.0");
    benchmark::Shutdown();
    return 0;
}
