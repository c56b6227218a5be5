// The script virtual machine against Lua 5.4 on the same loops, in one run: integer arithmetic, an array
// filled then summed, function calls, string concatenation and a notify/waittill ping-pong between two
// threads. The script side is what the game runs: the scripts' source compiled by the script compiler (the
// loader handed the text through the test hooks) and the compiled functions run by the VM, the builtin
// result() taking each loop's answer; the Lua side is the same loops' source compiled by Lua. Both sides
// write the same loop shapes (while loops with an explicit counter, since the script language has no
// numeric for) with the loop bounds as constants; subject and peer are interleaved over the repetitions and
// each workload prints the min, median and max of its time ratio (VM / Lua) against its goal, the VM no
// slower than Lua. Every run of every workload returns its loop's result, and the VM's must equal Lua's,
// in the check before timing and in every timed repetition; a workload whose results differ prints no ratio
// and fails the benchmark (exit code 1).
// Arguments: those of Google Benchmark, and --scale=D, which divides every workload's count by D (1 by
// default). The test run of the ci build asks for a smaller scale: under its sanitizers a full loop can
// run past the VM's 2.5-second infinite-loop guard, which kills the thread and so changes its result.
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_compiler.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_vm.h"
#include "support/scr_assembler.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifndef BRANDVELL_TEST_HOOKS
#error "bench_script_vm hands the loader its text and the compiler its builtin through the test hooks"
#endif

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
int N = 200000;                 // loop iterations of the arithmetic and call workloads
int ELEMENTS = 50000;           // array elements (the server instance holds 65,533 children in all)
int STRINGS = 2000;             // strings built by the concatenation workload
constexpr int STRING_LEN = 100; // characters appended to each
int PINGS = 50000;              // round trips of the ping-pong

int g_result;

void ResultSv()
{
    g_result = Scr_GetInt(0, SV);
}

// ---- the programs ----------------------------------------------------------------------------------

// The scripts as a level's script file holds them; the loop bounds are written in as numbers, as Lua's are
// <const> locals folded into its instructions.
std::string ScriptSource()
{
    char text[2048];
    std::snprintf(text, sizeof(text), R"(
arith()
{
    s = 0;
    i = 0;
    while (i < %d)
    {
        s = s + i * 3 %% 7;
        i++;
    }
    result(s);
}

array()
{
    a = [];
    i = 0;
    while (i < %d)
    {
        a[i] = i;
        i++;
    }
    s = 0;
    i = 0;
    while (i < %d)
    {
        s += a[i];
        i++;
    }
    result(s);
}

f(x)
{
    return x + 1;
}

calls()
{
    s = 0;
    i = 0;
    while (i < %d)
    {
        s = f(s);
        i++;
    }
    result(s);
}

strings()
{
    n = 0;
    k = 0;
    while (k < %d)
    {
        s = "";
        j = 0;
        while (j < %d)
        {
            s = s + "x";
            j++;
        }
        n += s.size;
        k++;
    }
    result(n);
}

pinger()
{
    i = 0;
    while (i < %d)
    {
        level notify("ping");
        level waittill("pong");
        i++;
    }
    result(i);
    level notify("stop");
}

ponger()
{
    level endon("stop");
    for (;;)
    {
        level waittill("ping");
        level notify("pong");
    }
}

pingpong()
{
    thread ponger();
    thread pinger();
}
)",
                  N, ELEMENTS, ELEMENTS, N, STRINGS, STRING_LEN, PINGS);
    return text;
}

constexpr const char* SCRIPT_FILE = "maps/bench_vm";
std::string g_source;

const char* Source(scriptInstance_t, const char* extFilename)
{
    return std::strcmp(extFilename, "maps/bench_vm.gsc") == 0 ? g_source.c_str() : nullptr;
}

BuiltinFunction GetFunction(scriptInstance_t, const char** pName, int* type)
{
    if (std::strcmp(*pName, "result") != 0)
        return nullptr;
    *type = 0;
    return ResultSv;
}

struct Programs
{
    int arith = 0, array = 0, calls = 0, strings = 0, pingMain = 0;
    int bytes = 0;
};
Programs g_vm;

// Compiles the scripts' source as a level's scripts are loaded and keeps each workload's function.
bool Build()
{
    g_source = ScriptSource();
    g_scrLoadSourceHook = Source;
    g_scrTestGetFunction = GetFunction;
    Scr_BeginLoadScripts(SV, 1);
    const bool loaded = Scr_LoadScript(SV, SCRIPT_FILE) != 0;
    g_vm.arith = Scr_GetFunctionHandle(SV, SCRIPT_FILE, "arith");
    g_vm.array = Scr_GetFunctionHandle(SV, SCRIPT_FILE, "array");
    g_vm.calls = Scr_GetFunctionHandle(SV, SCRIPT_FILE, "calls");
    g_vm.strings = Scr_GetFunctionHandle(SV, SCRIPT_FILE, "strings");
    g_vm.pingMain = Scr_GetFunctionHandle(SV, SCRIPT_FILE, "pingpong");
    Scr_PostCompileScripts(SV);
    Scr_EndLoadScripts(SV);
    g_scrLoadSourceHook = nullptr;
    g_vm.bytes = gScrCompilePub[SV].programLen;
    return loaded && g_vm.arith && g_vm.array && g_vm.calls && g_vm.strings && g_vm.pingMain;
}

bool SetUpOnce()
{
    static int done; // 0 not yet, 1 built, -1 failed
    if (done)
        return done > 0;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitHunkMemory(); // the compiler's blocks and chains live in the hunk's temporary memory
    Scr_TestStartInstance(SV);
    done = Build() ? 1 : -1;
    return done > 0;
}

int RunVm(int handle)
{
    Scr_ResetTimeout(SV);
    Scr_FreeThread(Scr_ExecThread(SV, handle, 0), SV);
    Scr_RunCurrentThreads(SV); // the ping-pong runs here
    return g_result;
}

// ---- the peer --------------------------------------------------------------------------------------

// The loop bounds are compile-time constants on both sides: the script's source has them as numbers and
// Lua folds its <const> locals (prefixed by SetUpLua) into the instructions.
const char* const kLua = R"(
function arith()
  local s, i = 0, 0
  while i < N do s = s + i * 3 % 7; i = i + 1 end
  return s
end
function array()
  local a, i = {}, 0
  while i < ELEMENTS do a[i + 1] = i; i = i + 1 end
  local s = 0; i = 0
  while i < ELEMENTS do s = s + a[i + 1]; i = i + 1 end
  return s
end
local function f(x) return x + 1 end
function calls()
  local s, i = 0, 0
  while i < N do s = f(s); i = i + 1 end
  return s
end
function strings()
  local n, k = 0, 0
  while k < STRINGS do
    local s, j = "", 0
    while j < STRING_LEN do s = s .. "x"; j = j + 1 end
    n = n + #s; k = k + 1
  end
  return n
end
-- The library functions are locals, as a Lua programmer writes a scheduler's hot loop.
local running, yield, create, resume = coroutine.running, coroutine.yield, coroutine.create, coroutine.resume
function pingpong()
  local waiters, runq = {}, {}
  local function waittill(name)
    local l = waiters[name]
    if not l then l = {}; waiters[name] = l end
    l[#l + 1] = running()
    yield()
  end
  local function notify(name)
    local l = waiters[name]
    if l then
      waiters[name] = nil
      for i = #l, 1, -1 do runq[#runq + 1] = l[i] end
    end
  end
  local result = 0
  local ponger = create(function() while true do waittill("ping"); notify("pong") end end)
  local pinger = create(function()
    local i = 0
    while i < PINGS do notify("ping"); waittill("pong"); i = i + 1 end
    result = i
  end)
  resume(ponger)
  resume(pinger)
  while #runq > 0 do
    local co = runq[#runq]
    runq[#runq] = nil
    resume(co)
  end
  return result
end
)";

lua_State* g_lua;

void SetUpLua()
{
    if (g_lua)
        return;
    g_lua = luaL_newstate();
    luaL_openlibs(g_lua);
    char constants[256];
    std::snprintf(constants, sizeof(constants),
                  "local N <const>, ELEMENTS <const>, STRINGS <const>, STRING_LEN <const>, PINGS <const> = "
                  "%d, %d, %d, %d, %d",
                  N, ELEMENTS, STRINGS, STRING_LEN, PINGS);
    const std::string source = constants + std::string(kLua);
    if (luaL_loadstring(g_lua, source.c_str()) != LUA_OK)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(g_lua, -1));
        std::abort();
    }
    lua_call(g_lua, 0, 0);
}

int RunLua(const char* function)
{
    lua_getglobal(g_lua, function);
    lua_call(g_lua, 0, 1);
    const int result = static_cast<int>(lua_tointeger(g_lua, -1));
    lua_pop(g_lua, 1);
    return result;
}

struct Workload
{
    const char* name;
    int* vm;
    const char* lua;
};

const Workload kWorkloads[] = {
    {"integer arithmetic", &g_vm.arith, "arith"},
    {"array fill and sum", &g_vm.array, "array"},
    {"function calls", &g_vm.calls, "calls"},
    {"string concatenation", &g_vm.strings, "strings"},
    {"wait/notify ping-pong", &g_vm.pingMain, "pingpong"},
};

double Seconds(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Vm(benchmark::State& state)
{
    SetUpOnce();
    const Workload& w = kWorkloads[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(RunVm(*w.vm));
    state.SetLabel(w.name);
}

void BM_Lua(benchmark::State& state)
{
    SetUpLua();
    const Workload& w = kWorkloads[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLua(w.lua));
    state.SetLabel(w.name);
}

BENCHMARK(BM_Vm)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program's own argument; the library reads its flags from the same list.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--scale=", 8) == 0 && std::atoi(argv[i] + 8) > 0)
        {
            const int scale = std::atoi(argv[i] + 8);
            N = std::max(1, N / scale);
            ELEMENTS = std::max(1, ELEMENTS / scale);
            STRINGS = std::max(1, STRINGS / scale);
            PINGS = std::max(1, PINGS / scale);
        }
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (!SetUpOnce())
    {
        std::printf("the scripts did not compile: no ratio is printed\n");
        return 1;
    }
    std::printf("the scripts' source compiled to %d bytes of the program\n", g_vm.bytes);
    SetUpLua();
    bool same = true;
    for (const Workload& w : kWorkloads)
    {
        const int vmResult = RunVm(*w.vm);
        const int luaResult = RunLua(w.lua);
        if (vmResult != luaResult)
        {
            std::printf("  %s: results differ (VM %d, Lua %d)\n", w.name, vmResult, luaResult);
            same = false;
        }
    }
    if (!same)
    {
        std::printf("the VM and Lua differ: no ratio is printed\n");
        return 1;
    }
    std::printf("every workload gives the same result in the VM and in Lua\n");
    benchmark::RunSpecifiedBenchmarks();
    constexpr int REPETITIONS = 7;
    std::printf("compiled script in the VM / Lua 5.4, time ratio over %d interleaved repetitions:\n",
                REPETITIONS);
    for (const Workload& w : kWorkloads)
    {
        const int expected = RunLua(w.lua);
        std::vector<double> ratios;
        bool repeatSame = true;
        for (int r = 0; r < REPETITIONS; ++r)
        {
            // Each side goes first on every other repetition, so neither always runs on a warmer cache.
            double vm, lua;
            int vmResult = 0, luaResult = 0;
            if (r % 2)
            {
                lua = Seconds([&] { luaResult = RunLua(w.lua); });
                vm = Seconds([&] { vmResult = RunVm(*w.vm); });
            }
            else
            {
                vm = Seconds([&] { vmResult = RunVm(*w.vm); });
                lua = Seconds([&] { luaResult = RunLua(w.lua); });
            }
            repeatSame = repeatSame && vmResult == expected && luaResult == expected;
            ratios.push_back(vm / lua);
        }
        if (!repeatSame)
        {
            std::printf("  %-22s results differ between repetitions: no ratio\n", w.name);
            same = false;
            continue;
        }
        bench::PrintSpread(w.name, bench::SpreadOf(ratios), "at most 1");
    }
    benchmark::Shutdown();
    return same ? 0 : 1;
}
