// The script virtual machine against Lua 5.4 on the same loops, in one run: integer arithmetic, an array
// filled then summed, function calls, string concatenation and a notify/waittill ping-pong between two
// threads. Both sides run the same loop shapes (while loops with an explicit counter, since the script
// language has no numeric for); subject and peer are interleaved over the repetitions and each
// workload prints the min, median and max of its time ratio (VM / Lua). Every run of every workload
// returns its loop's result, and the VM's must equal Lua's, in the check before timing and in every
// timed repetition; a workload whose results differ prints no ratio and fails the benchmark (exit
// code 1).
// Arguments: those of Google Benchmark, and --scale=D, which divides every workload's count by D (1 by
// default). The test run of the ci build asks for a smaller scale: under its sanitizers a full loop can
// run past the VM's 2.5-second infinite-loop guard, which kills the thread and so changes its result.
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_array.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"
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
#include <memory>
#include <string>
#include <vector>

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

struct Programs
{
    std::unique_ptr<ScrAssembler> a;
    ScrAssembler::Label arith, array, calls, strings, pingMain;
};
Programs g_vm;

void Build()
{
    auto& a = *(g_vm.a = std::make_unique<ScrAssembler>(SV));
    using L = ScrAssembler::Label;
    // arith() { s = 0; i = 0; while (i < N) { s = s + i * 3 % 7; i++; } result(s); }
    {
        g_vm.arith = a.NewLabel();
        L loop = a.NewLabel(), done = a.NewLabel();
        a.Bind(g_vm.arith).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
        a.Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(1)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(loop).Op(OP_EvalLocalVariableCached0).Int(N).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
        a.Op(OP_EvalLocalVariableCached1)
            .Op(OP_EvalLocalVariableCached0)
            .Int(3)
            .Op(OP_Multiply)
            .Int(7)
            .Op(OP_Mod);
        a.Op(OP_Plus).Op(OP_SetLocalVariableFieldCached).U8(1);
        a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(loop);
        a.Bind(done).Op(OP_EvalLocalVariableCached1).Builtin(ResultSv, 1).Op(OP_DecTop).Op(OP_End);
    }
    // array() { a = []; i = 0; while (i < ELEMENTS) { a[i] = i; i++; } s = 0; i = 0;
    //           while (i < ELEMENTS) { s += a[i]; i++; }
    //           result(s); }   locals: 0 i, 1 s, 2 a
    {
        g_vm.array = a.NewLabel();
        L fill = a.NewLabel(), filled = a.NewLabel(), sum = a.NewLabel(), done = a.NewLabel();
        a.Bind(g_vm.array).Params({}).Op(OP_CreateLocalVariable).U16(3).Op(OP_CreateLocalVariable).U16(1);
        a.Op(OP_CreateLocalVariable).U16(2);
        a.Op(OP_EmptyArray)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(2)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(fill).Op(OP_EvalLocalVariableCached0).Int(ELEMENTS).Op(OP_Less).JumpTo(OP_JumpOnFalse, filled);
        a.Op(OP_EvalLocalVariableCached0)
            .Op(OP_EvalLocalVariableCached0)
            .Op(OP_EvalLocalArrayRefCached)
            .U8(2);
        a.Op(OP_SetVariableField)
            .Op(OP_EvalLocalVariableRefCached0)
            .Op(OP_Inc)
            .Op(OP_SetVariableField)
            .JumpBack(fill);
        a.Bind(filled)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(1)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(sum).Op(OP_EvalLocalVariableCached0).Int(ELEMENTS).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
        a.Op(OP_EvalLocalVariableCached1)
            .Op(OP_EvalLocalVariableCached0)
            .Op(OP_EvalLocalArrayCached)
            .U8(2)
            .Op(OP_Plus);
        a.Op(OP_SetLocalVariableFieldCached).U8(1);
        a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(sum);
        a.Bind(done).Op(OP_EvalLocalVariableCached1).Builtin(ResultSv, 1).Op(OP_DecTop).Op(OP_End);
    }
    // f(x) { return x + 1; }  calls() { s = 0; i = 0; while (i < N) { s = f(s); i++; } result(s); }
    {
        L f = a.NewLabel(), loop = a.NewLabel(), done = a.NewLabel();
        a.Bind(f).Params({4}).Op(OP_EvalLocalVariableCached0).Op(OP_GetByte).U8(1).Op(OP_Plus).Op(OP_Return);
        g_vm.calls = a.NewLabel();
        a.Bind(g_vm.calls).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
        a.Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(1)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(loop).Op(OP_EvalLocalVariableCached0).Int(N).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
        a.Op(OP_PreFunctionCall).Op(OP_EvalLocalVariableCached1).Call(OP_ScriptFunctionCall, f);
        a.Op(OP_SetLocalVariableFieldCached).U8(1);
        a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(loop);
        a.Bind(done).Op(OP_EvalLocalVariableCached1).Builtin(ResultSv, 1).Op(OP_DecTop).Op(OP_End);
    }
    // strings() { n = 0; k = 0; while (k < STRINGS) { s = ""; j = 0; while (j < STRING_LEN) { s = s + "x";
    // j++; }
    //             n += size(s); k++; } result(n); }   locals: 0 j, 1 s, 2 k, 3 n
    {
        g_vm.strings = a.NewLabel();
        L outer = a.NewLabel(), inner = a.NewLabel(), innerDone = a.NewLabel(), done = a.NewLabel();
        a.Bind(g_vm.strings).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
        a.Op(OP_CreateLocalVariable).U16(3).Op(OP_CreateLocalVariable).U16(4);
        a.Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(3)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached)
            .U8(2);
        a.Bind(outer).Op(OP_EvalLocalVariableCached2).Int(STRINGS).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
        a.String("")
            .Op(OP_SetLocalVariableFieldCached)
            .U8(1)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(inner)
            .Op(OP_EvalLocalVariableCached0)
            .Int(STRING_LEN)
            .Op(OP_Less)
            .JumpTo(OP_JumpOnFalse, innerDone);
        a.Op(OP_EvalLocalVariableCached1).String("x").Op(OP_Plus).Op(OP_SetLocalVariableFieldCached).U8(1);
        a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(inner);
        a.Bind(innerDone)
            .Op(OP_EvalLocalVariableCached3)
            .Op(OP_EvalLocalVariableCached1)
            .Op(OP_Size)
            .Op(OP_Plus);
        a.Op(OP_SetLocalVariableFieldCached).U8(3);
        a.Op(OP_EvalLocalVariableRefCached).U8(2).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(outer);
        a.Bind(done).Op(OP_EvalLocalVariableCached3).Builtin(ResultSv, 1).Op(OP_DecTop).Op(OP_End);
    }
    // pinger() { i = 0; while (i < PINGS) { level notify("ping"); level waittill("pong"); i++; } result(i); }
    // ponger() { level endon("stop"); for (;;) { level waittill("ping"); level notify("pong"); } }
    // pingMain() { thread ponger(); thread pinger(); }
    {
        L pinger = a.NewLabel(), ponger = a.NewLabel(), loop = a.NewLabel(), done = a.NewLabel(),
          back = a.NewLabel();
        a.Bind(pinger)
            .Params({})
            .Op(OP_CreateLocalVariable)
            .U16(1)
            .Op(OP_GetZero)
            .Op(OP_SetLocalVariableFieldCached0);
        a.Bind(loop).Op(OP_EvalLocalVariableCached0).Int(PINGS).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
        a.Op(OP_PreNotify).String("ping").Op(OP_Level).Op(OP_Notify);
        a.String("pong").Op(OP_Level).Op(OP_Waittill).Op(OP_ClearParams);
        a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(loop);
        a.Bind(done).Op(OP_EvalLocalVariableCached0).Builtin(ResultSv, 1).Op(OP_DecTop);
        a.Op(OP_PreNotify).String("stop").Op(OP_Level).Op(OP_Notify).Op(OP_End);
        a.Bind(ponger).Params({}).String("stop").Op(OP_Level).Op(OP_EndOn);
        a.Bind(back).String("ping").Op(OP_Level).Op(OP_Waittill).Op(OP_ClearParams);
        a.Op(OP_PreNotify).String("pong").Op(OP_Level).Op(OP_Notify).JumpBack(back);
        g_vm.pingMain = a.NewLabel();
        a.Bind(g_vm.pingMain).Params({}).Thread(OP_ScriptThreadCall, ponger, 0).Op(OP_DecTop);
        a.Thread(OP_ScriptThreadCall, pinger, 0).Op(OP_DecTop).Op(OP_End);
    }
    a.Install();
}

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    Dvar_Init();
    Scr_TestStartInstance(SV);
    Build();
}

int RunVm(ScrAssembler::Label label)
{
    Scr_ResetTimeout(SV);
    Scr_FreeThread(Scr_ExecThread(SV, g_vm.a->Handle(label), 0), SV);
    Scr_RunCurrentThreads(SV); // the ping-pong runs here
    return g_result;
}

// ---- the peer --------------------------------------------------------------------------------------

// The loop bounds are compile-time constants on both sides: the assembler writes them as immediates
// and Lua folds its <const> locals (prefixed by SetUpLua) into the instructions.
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
    ScrAssembler::Label* vm;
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
    SetUpOnce();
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
    std::printf("script VM / Lua 5.4 time ratio over %d interleaved repetitions (goal: at most 1.00)\n",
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
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %-22s min %.2f  median %.2f  max %.2f\n", w.name, ratios.front(),
                    ratios[REPETITIONS / 2], ratios.back());
    }
    benchmark::Shutdown();
    return same ? 0 : 1;
}
