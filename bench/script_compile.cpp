// Compiling a generated script of 10,000 functions (a main file including 100 files) against Lua 5.4
// compiling the equivalent chunks (luaL_loadbuffer), in one run: both sides read their text from memory,
// subject and peer are interleaved over the repetitions, and the ratio of their times (compiler / Lua) is
// printed as min, median and max.
//
// Before timing, both compile the program once and must hold every function of it: each of the 10,000
// found by name in its file after the compile, and each a function once Lua's chunks have run. The
// compiled programs are not run and compared: the script side has no builtins bound to run its main
// through, so the check covers what was compiled, not what it computes. A missing function fails the
// benchmark (exit code 1).
#include "core/hunk.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_vm.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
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

// Each function does a little arithmetic, branches, loops and calls the one before it: in its own file
// by name, in the file before through a far reference.
void Generate()
{
    for (int k = 0; k < FILES; ++k)
    {
        std::string script, lua;
        for (int i = k * PER_FILE; i < (k + 1) * PER_FILE; ++i)
        {
            const std::string n = std::to_string(i), p = std::to_string(i - 1);
            std::string call = "f" + p, luaCall = "f" + p;
            if (i == 0)
                call = luaCall = "";
            else if (i == k * PER_FILE)
                call = "maps\\bench" + std::to_string(k - 1) + "::f" + p;
            script += "f" + n +
                      "(a, b) { x = a + b * 2; if (x > 10) x = x - 1; else x = x + 1; i = 0; while (i < 3) "
                      "{ x += i; i++; } ";
            script += call.empty() ? "return x; }\n" : "return " + call + "(x, \"s" + n + "\"); }\n";
            lua += "function f" + n +
                   "(a, b) local x = a + b * 2; if x > 10 then x = x - 1 else x = x + 1 end; "
                   "local i = 0; while i < 3 do x = x + i; i = i + 1 end; ";
            lua += luaCall.empty() ? "return x end\n" : "return " + luaCall + "(x, \"s" + n + "\") end\n";
        }
        g_scripts.push_back(script);
        g_luas.push_back(lua);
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

// Whether both sides compiled every function of the program.
bool SameAnswers()
{
    SetUpOnce();
    int scriptMissing = 0;
    Scr_BeginLoadScripts(SV, 1);
    Scr_LoadScript(SV, "maps/main");
    if (!Scr_GetFunctionHandle(SV, "maps/main", "main"))
        ++scriptMissing;
    for (int k = 0; k < FILES; ++k)
    {
        const std::string file = "maps/bench" + std::to_string(k);
        for (int i = k * PER_FILE; i < (k + 1) * PER_FILE; ++i)
            if (!Scr_GetFunctionHandle(SV, file.c_str(), FunctionName(i).c_str()))
                ++scriptMissing;
    }
    Scr_EndLoadScripts(SV);
    Scr_FreeScripts(SV, 1);

    int luaMissing = 0;
    lua_State* L = luaL_newstate();
    for (const std::string& chunk : g_luas)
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
        std::printf("functions missing after the compile: %d of the script's, %d of Lua's\n", scriptMissing,
                    luaMissing);
    return scriptMissing == 0 && luaMissing == 0;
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
    if (!SameAnswers())
    {
        std::printf("the compiler and Lua differ: no ratio is printed\n");
        return 1;
    }
    std::printf("both compile all %d functions of the program\n", FUNCTIONS);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("compiling %d script functions / Lua 5.4 luaL_loadbuffer of the same program:\n", FUNCTIONS);
    reporter.PrintRatio("time ratio (compiler / Lua)", "BM_Compiler", "BM_Lua");
    benchmark::Shutdown();
    return 0;
}
