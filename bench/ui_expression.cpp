// The menu expression evaluator against Lua 5.4 on the same expressions, in one run: arithmetic,
// comparisons and logic, string joins, dvar and UI local-variable reads and the function operators that
// menus use most. Each expression is a token list as the menu compiler stores it, evaluated with
// EvaluateExpression; its peer is a Lua chunk compiled once into a function that is called per iteration,
// reading dvars and local variables through C functions that look them up by name as the evaluator does.
// Before timing, every expression's value (type and value) must equal its peer's; a difference fails the
// benchmark (exit code 1) and no ratio is printed. The evaluator's timed loops must allocate nothing from
// the heap (counted, exit code 1 otherwise); Lua's own loop is not counted, since its strings and calls
// allocate by design. Subject and peer are interleaved over the repetitions; each case and the whole set
// print the min, median and max of their time ratio (evaluator / Lua).
#include "ui/ui_expression.h"
#include "alloc_count.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// ---- the expressions ------------------------------------------------------------------------------------

struct Token
{
    bool isOperator;
    operationEnum op;
    Operand operand;
};

Token Op(operationEnum op)
{
    return {true, op, {}};
}

Token I(int value)
{
    return {false, OP_NOOP, {VAL_INT, {.intVal = value}}};
}

Token F(float value)
{
    return {false, OP_NOOP, {VAL_FLOAT, {.floatVal = value}}};
}

Token S(const char* value)
{
    return {false, OP_NOOP, {VAL_STRING, {.string = value}}};
}

// A token list in the menu asset's shape: an array of entry pointers.
struct Expression
{
    const char* name = "";
    std::vector<Token> tokens;
    const char* lua = ""; // the body of the peer's function
    std::vector<expressionEntry> entries;
    std::vector<expressionEntry*> pointers;
    statement_s statement{};
    int luaRef = LUA_NOREF;

    void Build()
    {
        entries.clear();
        for (const Token& t : tokens)
        {
            expressionEntry e{};
            if (t.isOperator)
            {
                e.type = EET_OPERATOR;
                e.data.op = t.op;
            }
            else
            {
                e.type = EET_OPERAND;
                e.data.operand = t.operand;
            }
            entries.push_back(e);
        }
        pointers.clear();
        for (expressionEntry& e : entries)
            pointers.push_back(&e);
        statement.numEntries = static_cast<int>(pointers.size());
        statement.entries = pointers.data();
    }
};

constexpr operationEnum LP = OP_LEFTPAREN;
constexpr operationEnum RP = OP_RIGHTPAREN;
constexpr operationEnum COMMA = OP_COMMA;

Expression Make(const char* name, std::vector<Token> tokens, const char* lua)
{
    Expression e;
    e.name = name;
    e.tokens = std::move(tokens);
    e.lua = lua;
    return e;
}

std::vector<Expression> MakeExpressions()
{
    std::vector<Expression> list;
    // Parentheses wherever the grouping matters, so that both sides read the expression alike. Lua's
    // numbers sit in locals, since Lua folds arithmetic on literals while compiling: each call loads
    // them, as the evaluator reads its operand tokens.
    list.push_back(
        Make("arithmetic",
             {Op(LP), I(7), Op(OP_MULTIPLY), I(3), Op(RP), Op(OP_ADD), Op(LP), I(100), Op(OP_DIVIDE), I(8),
              Op(RP), Op(OP_SUBTRACT), Op(LP), I(17), Op(OP_MODULUS), I(5), Op(RP)},
             "local a, b, c, d, e, f = 7, 3, 100, 8, 17, 5 return (a * b) + ((c / d) - (e % f))"));
    list.push_back(
        Make("comparisons",
             {Op(LP), I(3), Op(OP_LESSTHAN), I(5), Op(RP), Op(OP_AND), Op(LP), F(2.5f),
              Op(OP_GREATERTHANEQUALTO), I(2), Op(RP), Op(OP_OR), Op(LP), I(4), Op(OP_EQUALS), I(9), Op(RP)},
             "local a, b, c, d, e, f = 3, 5, 2.5, 2, 4, 9 return ((a < b) and ((c >= d) or (e == f))) and 1 "
             "or 0"));
    list.push_back(Make("string join",
                        {S("ammo "), Op(OP_ADD), I(30), Op(OP_ADD), S(" / "), Op(OP_ADD), I(90)},
                        "return 'ammo ' .. 30 .. ' / ' .. 90"));
    list.push_back(Make("dvar reads",
                        {Op(LP), Op(OP_DVARINT), S("ui_bench_count"), Op(RP), Op(OP_MULTIPLY), I(2), Op(RP),
                         Op(OP_ADD), Op(OP_DVARFLOAT), S("ui_bench_scale"), Op(RP)},
                        "return (dvarint('ui_bench_count') * 2) + dvarfloat('ui_bench_scale')"));
    list.push_back(
        Make("dvar string test",
             {Op(OP_DVARSTRING), S("ui_bench_map"), Op(RP), Op(OP_EQUALS), S("yard"), Op(OP_AND),
              Op(OP_DVARBOOL), S("ui_bench_flag"), Op(RP)},
             "return (dvarstring('ui_bench_map') == 'yard' and dvarbool('ui_bench_flag') ~= 0) and 1 or 0"));
    list.push_back(
        Make("local variable reads",
             {Op(OP_LOCALVARINT), S("count"), Op(RP), Op(OP_ADD), Op(OP_LOCALVARFLOAT), S("ratio"), Op(RP)},
             "return localvarint('count') + localvarfloat('ratio')"));
    list.push_back(Make("local string join",
                        {Op(OP_LOCALVARSTRING), S("label"), Op(RP), Op(OP_ADD), S(" side")},
                        "return localvarstring('label') .. ' side'"));
    list.push_back(Make("functions",
                        {Op(OP_MAX), I(1), Op(COMMA), Op(OP_DVARINT), S("ui_bench_count"), Op(RP), Op(COMMA),
                         I(3), Op(RP), Op(OP_ADD), Op(OP_MIN), F(0.5f), Op(COMMA), I(2), Op(RP)},
                        "return math.max(1.0, dvarint('ui_bench_count'), 3) + math.min(0.5, 2)"));
    for (Expression& e : list)
        e.Build();
    return list;
}

std::vector<Expression> g_expressions;
lua_State* g_lua;

// ---- the reads Lua makes through C, by name as the evaluator makes them -----------------------------------

int ClampedInt(const char* text)
{
    const long value = strtol(text, nullptr, 10);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int LuaDvarInt(lua_State* L)
{
    lua_pushinteger(L, ClampedInt(Dvar_GetVariantString(luaL_checkstring(L, 1))));
    return 1;
}

int LuaDvarFloat(lua_State* L)
{
    lua_pushnumber(L, static_cast<float>(strtod(Dvar_GetVariantString(luaL_checkstring(L, 1)), nullptr)));
    return 1;
}

int LuaDvarString(lua_State* L)
{
    const dvar_s* dvar = Dvar_FindVar(luaL_checkstring(L, 1));
    lua_pushstring(L, !dvar                            ? ""
                      : dvar->type == DVAR_TYPE_STRING ? dvar->current.string
                                                       : Dvar_GetVariantString(dvar->name));
    return 1;
}

const UILocalVar* FindLocal(lua_State* L)
{
    return UILocalVar_Find(UI_GetLocalVarsContext(0), luaL_checkstring(L, 1));
}

int LuaLocalVarInt(lua_State* L)
{
    const UILocalVar* var = FindLocal(L);
    lua_pushinteger(L, var ? UILocalVar_GetInt(var) : 0);
    return 1;
}

int LuaLocalVarFloat(lua_State* L)
{
    const UILocalVar* var = FindLocal(L);
    lua_pushnumber(L, var ? UILocalVar_GetFloat(var) : 0.0f);
    return 1;
}

int LuaLocalVarString(lua_State* L)
{
    const UILocalVar* var = FindLocal(L);
    char buffer[32];
    lua_pushstring(L, var ? UILocalVar_GetString(var, buffer, sizeof(buffer)) : "");
    return 1;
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
    SL_Init(SCRIPTINSTANCE_SERVER);
    Dvar_Init();
    Dvar_RegisterInt("ui_bench_count", 12, 0, 100, 0, "");
    Dvar_RegisterFloat("ui_bench_scale", 0.75f, 0.0f, 10.0f, 0, "");
    Dvar_RegisterString("ui_bench_map", "yard", 0, "");
    Dvar_RegisterBool("ui_bench_flag", true, 0, "");
    UILocalVarContext* vars = UI_GetLocalVarsContext(0);
    UILocalVar_Init(vars);
    UILocalVar_SetInt(UILocalVar_FindOrCreate(vars, "count"), 7);
    UILocalVar_SetFloat(UILocalVar_FindOrCreate(vars, "ratio"), 0.25f);
    UILocalVar_SetString(UILocalVar_FindOrCreate(vars, "label"), "north");

    g_expressions = MakeExpressions();
    g_lua = luaL_newstate();
    luaL_openlibs(g_lua);
    const struct
    {
        const char* name;
        lua_CFunction function;
    } reads[] = {{"dvarint", LuaDvarInt},
                 {"dvarbool", LuaDvarInt},
                 {"dvarfloat", LuaDvarFloat},
                 {"dvarstring", LuaDvarString},
                 {"localvarint", LuaLocalVarInt},
                 {"localvarfloat", LuaLocalVarFloat},
                 {"localvarstring", LuaLocalVarString}};
    for (const auto& read : reads)
        lua_register(g_lua, read.name, read.function);
    for (Expression& e : g_expressions)
    {
        if (luaL_loadstring(g_lua, e.lua) != LUA_OK)
        {
            std::printf("%s: Lua: %s\n", e.name, lua_tostring(g_lua, -1));
            std::exit(1);
        }
        e.luaRef = luaL_ref(g_lua, LUA_REGISTRYINDEX);
    }
}

// ---- answers
// ------------------------------------------------------------------------------------------------

// Calls the peer and leaves its value on the Lua stack.
void CallLua(const Expression& e)
{
    lua_rawgeti(g_lua, LUA_REGISTRYINDEX, e.luaRef);
    lua_call(g_lua, 0, 1);
}

std::string DescribeOperand(const Operand& o)
{
    char text[300];
    switch (o.dataType)
    {
    case VAL_INT:
        std::snprintf(text, sizeof(text), "int %d", o.internals.intVal);
        break;
    case VAL_FLOAT:
        std::snprintf(text, sizeof(text), "float %.9g", static_cast<double>(o.internals.floatVal));
        break;
    case VAL_STRING:
        std::snprintf(text, sizeof(text), "string \"%s\"", o.internals.string);
        break;
    }
    return text;
}

// The Lua value read as the evaluator's types: a Lua integer is an int, a number a float.
std::string DescribeLua()
{
    char text[300];
    if (lua_isinteger(g_lua, -1))
        std::snprintf(text, sizeof(text), "int %d", static_cast<int>(lua_tointeger(g_lua, -1)));
    else if (lua_type(g_lua, -1) == LUA_TNUMBER)
        std::snprintf(text, sizeof(text), "float %.9g",
                      static_cast<double>(static_cast<float>(lua_tonumber(g_lua, -1))));
    else if (lua_type(g_lua, -1) == LUA_TSTRING)
        std::snprintf(text, sizeof(text), "string \"%s\"", lua_tostring(g_lua, -1));
    else
        std::snprintf(text, sizeof(text), "%s", luaL_typename(g_lua, -1));
    return text;
}

bool SameAnswers()
{
    SetUpOnce();
    bool same = true;
    for (const Expression& e : g_expressions)
    {
        Operand result;
        const Operand* value = EvaluateExpression(0, &e.statement, &result);
        const std::string subject = value ? DescribeOperand(*value) : "no value";
        CallLua(e);
        const std::string peer = DescribeLua();
        lua_pop(g_lua, 1);
        std::printf("  %-22s %s\n", e.name, subject.c_str());
        if (subject != peer)
        {
            std::printf("  %-22s differs: evaluator %s, Lua %s\n", e.name, subject.c_str(), peer.c_str());
            same = false;
        }
    }
    return same;
}

// ---- timing
// ------------------------------------------------------------------------------------------------

long long g_evaluations;

void BM_Evaluate(benchmark::State& state, size_t index)
{
    SetUpOnce();
    const Expression& e = g_expressions[index];
    Operand result;
    for (auto _ : state)
    {
        g_counting = true;
        benchmark::DoNotOptimize(EvaluateExpression(0, &e.statement, &result));
        g_counting = false;
        ++g_evaluations;
    }
}

void BM_Lua(benchmark::State& state, size_t index)
{
    SetUpOnce();
    const Expression& e = g_expressions[index];
    for (auto _ : state)
    {
        CallLua(e);
        benchmark::DoNotOptimize(lua_type(g_lua, -1));
        lua_pop(g_lua, 1);
    }
}

std::string CaseName(const char* side, size_t index)
{
    return std::string(side) + "/" + g_expressions[index].name;
}

// Every expression once per iteration, as a menu frame evaluates many different ones.
void BM_EvaluateAll(benchmark::State& state)
{
    SetUpOnce();
    Operand result;
    for (auto _ : state)
    {
        g_counting = true;
        for (const Expression& e : g_expressions)
            benchmark::DoNotOptimize(EvaluateExpression(0, &e.statement, &result));
        g_counting = false;
        g_evaluations += static_cast<long long>(g_expressions.size());
    }
}

void BM_LuaAll(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
        for (const Expression& e : g_expressions)
        {
            CallLua(e);
            benchmark::DoNotOptimize(lua_type(g_lua, -1));
            lua_pop(g_lua, 1);
        }
}

BENCHMARK(BM_EvaluateAll);
BENCHMARK(BM_LuaAll);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    SetUpOnce();
    for (size_t i = 0; i < g_expressions.size(); ++i)
    {
        benchmark::RegisterBenchmark(CaseName("Evaluate", i).c_str(), BM_Evaluate, i);
        benchmark::RegisterBenchmark(CaseName("Lua", i).c_str(), BM_Lua, i);
    }
    std::printf("values of the evaluator, equal to Lua's:\n");
    if (!SameAnswers())
    {
        std::printf("the evaluator and Lua differ: no ratio is printed\n");
        return 1;
    }
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    g_allocations = 0;
    g_evaluations = 0;
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio evaluator / Lua over paired repetitions:\n");
    for (size_t i = 0; i < g_expressions.size(); ++i)
        reporter.PrintRatio(g_expressions[i].name, CaseName("Evaluate", i), CaseName("Lua", i), "<= 1.0");
    reporter.PrintRatio("all expressions", "BM_EvaluateAll", "BM_LuaAll", "<= 1.0");
    const bool clean = bench::ReportAllocationsPerFrame("evaluations", g_allocations, g_evaluations);
    lua_close(g_lua);
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("an evaluation allocated from the heap\n");
        return 1;
    }
    return 0;
}
