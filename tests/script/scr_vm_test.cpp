// The interpreter on hand-assembled programs: calls, builtins and methods, locals, arrays, vectors,
// strings, switches, waits, notifies, endons, threads started from native code, the infinite-loop guard
// and the runtime errors with their repairs; both instances side by side.
#include "scr_vm_fixture.h"

#include "host/os/os_control.h"
#include "script/scr_evaluate.h"
#include "script/scr_fields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

void PrintSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SV));
}
void PrintCl()
{
    Scr_TestLog().push_back("client " + Scr_TestArgsText(CL));
}
// Returns its first argument plus one.
void IncSv()
{
    Scr_AddInt(Scr_GetInt(0, SV) + 1, SV);
}
void NothingSv() {}
void EntNumSv(scr_entref_t ent)
{
    Scr_TestLog().push_back("method on " + std::to_string(ent.entnum) + " class " +
                            std::to_string(ent.classnum) + " args " + Scr_TestArgsText(SV));
}
void ErrorOnSecondArgSv()
{
    Scr_ParamError(1, "bad second", SV);
}
void SecondIntSv()
{
    Scr_AddInt(Scr_GetInt(1, SV), SV);
}
// Returns the object of entity 9, removed at once.
void RemovedEntitySv()
{
    Scr_AddEntityNum(9, 0, SV, 0);
    Scr_FreeEntityNum(9, 0, SV);
}
// Sleeps 3 seconds of the host clock, so a loop that calls it trips the guard.
void SleepSv()
{
    OSSleepTicks(OSMillisecondsToTicks(3000));
}

TEST_F(ScriptVmTest, CallsLocalsAndBuiltins)
{
    // f(a, b) { return a * 10 + b; }  main() { x = f(4, 2); print(x, inc(x)); }
    ScrAssembler a(SV);
    auto f = a.NewLabel(), main = a.NewLabel();
    a.Bind(f).Params({1, 2});
    a.Op(OP_EvalLocalVariableCached1)
        .Int(10)
        .Op(OP_Multiply)
        .Op(OP_EvalLocalVariableCached0)
        .Op(OP_Plus)
        .Op(OP_Return);
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(3);
    a.Op(OP_PreFunctionCall).Int(2).Int(4).Call(OP_ScriptFunctionCall, f).Op(OP_SetLocalVariableFieldCached0);
    a.Op(OP_EvalLocalVariableCached0)
        .Builtin(IncSv, 1)
        .Op(OP_EvalLocalVariableCached0)
        .Builtin(PrintSv, 2)
        .Op(OP_DecTop);
    a.Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"42 43"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    EXPECT_EQ(gScrVmPub[SV].function_count, 0);
    EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]);
}

// A fingerprint of an instance's whole variable table and call depth, per call of the builtin.
std::vector<uint64_t>& StoreSnapshots()
{
    static std::vector<uint64_t> snapshots;
    return snapshots;
}
template <scriptInstance_t inst> void Snap()
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(gScrVarGlob[inst].variableList);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < g_variableLayout[inst].size * sizeof(VariableValueInternal); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    StoreSnapshots().push_back(h ^ static_cast<uint64_t>(gScrVmPub[inst].function_count));
}

// Clears the log and the fingerprints for a run in inst; returns the builtin that takes them there.
BuiltinFunction StartFingerprints(scriptInstance_t inst)
{
    Scr_TestLog().clear();
    StoreSnapshots().clear();
    return inst == SV ? Snap<SV> : Snap<CL>;
}

// Runs main from the instance's current table with calls made in place, then again from the same table
// with every call and return taken the general way: the fingerprints on the way, the table at the end,
// the printed line and the store's check must be the same. betweenRuns runs before the second run.
void ExpectGeneralCallsEndAlike(
    ScrAssembler& a, ScrAssembler::Label main, scriptInstance_t inst, const std::string& printed,
    size_t snapshots, const std::function<void()>& betweenRuns = [] {})
{
    VariableValueInternal* const table = gScrVarGlob[inst].variableList;
    const size_t bytes = g_variableLayout[inst].size * sizeof(VariableValueInternal);
    const std::vector<char> start(reinterpret_cast<const char*>(table),
                                  reinterpret_cast<const char*>(table) + bytes);
    // The evaluation stack too: a 32-bit value pushed there leaves the rest of its slot's 8-byte union as
    // the slot's last use left it, and a value that moves into the table takes the whole union along.
    VariableValue* const stack = gScrVmPub[inst].stack;
    const std::vector<VariableValue> startStack(stack, stack + SCR_STACK_SIZE);
    Scr_FreeThread(Scr_ExecThread(inst, a.Handle(main), 0), inst);
    const std::vector<uint64_t> inPlace = StoreSnapshots();
    const std::vector<char> inPlaceEnd(reinterpret_cast<const char*>(table),
                                       reinterpret_cast<const char*>(table) + bytes);
    EXPECT_EQ(Scr_TestCheckStore(inst), "");

    std::memcpy(table, start.data(), bytes);
    std::copy(startStack.begin(), startStack.end(), stack);
    StoreSnapshots().clear();
    betweenRuns();
    Scr_TestGeneralCalls(true);
    Scr_FreeThread(Scr_ExecThread(inst, a.Handle(main), 0), inst);
    Scr_TestGeneralCalls(false);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({printed, printed}));
    ASSERT_EQ(inPlace.size(), snapshots);
    EXPECT_EQ(StoreSnapshots(), inPlace);
    EXPECT_TRUE(std::memcmp(table, inPlaceEnd.data(), bytes) == 0);
    EXPECT_EQ(gScrVmPub[inst].function_count, 0);
}

TEST_F(ScriptVmTest, CallsMadeInPlaceLeaveTheStoreAsTheGeneralWayDoes)
{
    // Calls with no, one and three parameters, missing arguments, counted and plain arguments, nested
    // calls and a recursion; parameter names near the caller's local names so that some homes are taken.
    //   f(x) { snap(); y = g(x, "t", level); snap(); return y; }   g(a, b, c) { snap(); return a; }
    //   h() { snap(); return 7; }   k(p, q) { snap(); return q; }
    //   r(n) { snap(); if (!n) return 0; return r(n - 1) + 1; }
    //   main() { v = f(5); v = f("s"); v = f(level); v = g(1, 2, 3); v = g(1); v = g(); v = h();
    //            v = k(v, 4); v = r(6); snap(); print(v); }
    // in each instance (each has its own copy of the in-place call).
    for (const scriptInstance_t inst : {SV, CL})
    {
        SCOPED_TRACE(inst);
        const BuiltinFunction snap = StartFingerprints(inst);
        ScrAssembler a(inst);
        using L = ScrAssembler::Label;
        L f = a.NewLabel(), g = a.NewLabel(), h = a.NewLabel(), k = a.NewLabel(), r = a.NewLabel(),
          zero = a.NewLabel(), main = a.NewLabel();
        a.Bind(f).Params({19}).Op(OP_CreateLocalVariable).U16(40).Builtin(snap, 0).Op(OP_DecTop);
        a.Op(OP_PreFunctionCall)
            .Op(OP_Level)
            .String("t")
            .Op(OP_EvalLocalVariableCached1)
            .Call(OP_ScriptFunctionCall, g);
        a.Op(OP_SetLocalVariableFieldCached0).Builtin(snap, 0).Op(OP_DecTop).Op(OP_EvalLocalVariableCached0);
        a.Op(OP_Return);
        a.Bind(g)
            .Params({30, 39, 21})
            .Builtin(snap, 0)
            .Op(OP_DecTop)
            .Op(OP_EvalLocalVariableCached2)
            .Op(OP_Return);
        a.Bind(h).Params({}).Builtin(snap, 0).Op(OP_DecTop).Op(OP_GetByte).U8(7).Op(OP_Return);
        a.Bind(k)
            .Params({21, 18})
            .Builtin(snap, 0)
            .Op(OP_DecTop)
            .Op(OP_EvalLocalVariableCached0)
            .Op(OP_Return);
        a.Bind(r).Params({50}).Builtin(snap, 0).Op(OP_DecTop).Op(OP_EvalLocalVariableCached0);
        a.JumpTo(OP_JumpOnFalse, zero)
            .Op(OP_PreFunctionCall)
            .Op(OP_EvalLocalVariableCached0)
            .Op(OP_GetByte)
            .U8(1);
        a.Op(OP_Minus).Call(OP_ScriptFunctionCall, r).Op(OP_GetByte).U8(1).Op(OP_Plus).Op(OP_Return);
        a.Bind(zero).Op(OP_GetZero).Op(OP_Return);
        a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(20);
        auto call = [&](L target, auto&& args)
        {
            a.Op(OP_PreFunctionCall);
            args();
            a.Call(OP_ScriptFunctionCall, target).Op(OP_SetLocalVariableFieldCached0);
        };
        call(f, [&] { a.Op(OP_GetByte).U8(5); });
        call(f, [&] { a.String("s"); });
        call(f, [&] { a.Op(OP_Level); });
        call(g, [&] { a.Op(OP_GetByte).U8(3).Op(OP_GetByte).U8(2).Op(OP_GetByte).U8(1); });
        call(g, [&] { a.Op(OP_GetByte).U8(1); });
        call(g, [] {});
        call(h, [] {});
        call(k, [&] { a.Op(OP_GetByte).U8(4).Op(OP_EvalLocalVariableCached0); });
        call(r, [&] { a.Op(OP_GetByte).U8(6); });
        a.Builtin(snap, 0)
            .Op(OP_DecTop)
            .Op(OP_EvalLocalVariableCached0)
            .Builtin(inst == SV ? PrintSv : PrintCl, 1);
        a.Op(OP_DecTop).Op(OP_End);
        a.Install();

        ExpectGeneralCallsEndAlike(a, main, inst, inst == SV ? "6" : "client 6", 22);
    }
}

TEST_F(ScriptVmTest, AReturnsHeldFrameEndsAsTheGeneralWayDoes)
{
    // A return followed at once by each kind of store use: a call that takes the same ids again (with and
    // without a local, with a second parameter after it), calls that cannot (another name, no parameter,
    // a missing argument), an array element made and read, a concatenation, the release of an object's
    // last reference, a return (a recursion and a call returned as it is) and the end of the thread.
    //   f(x) { return x + 1; }  k(p) { return p; }  h() { return 7; }  f2(x) { return 5; }
    //   two(x, b) { return b; }  tail(x) { return f(x); }  fs(x) { snap(); return x + 1; }
    //   ks(x) { x = "held"; return 1; }  cl(x) { y = x; return y; }
    //   r(n) { if (!n) return 0; return r(n - 1) + 1; }
    //   main() { v = f(1); v = f(v); v = f(v); snap(); v = fs(v); v = fs(v); v = k(v); snap(); v = h(); v =
    //   h(); v = f(v); snap();
    //            arr = []; v = f(1); arr[v] = v; snap(); v = f(1); t = arr[v]; snap();
    //            v = f(1); arr[65535] = v; snap();  (65535 has the home of 2: the general way)
    //            t = "s"; v = f(1); t = t + "x"; snap(); o = []; v = f(1); o = v; snap();
    //            v = r(4); snap(); v = tail(3); snap(); v = f(1); v = two(v, v); snap();
    //            v = f(1); v = f2(); snap(); v = ks(v); v = ks(v); snap(); v = cl(v); v = cl(v); snap();
    //            print(v, t, o); v = f(1); }
    for (const scriptInstance_t inst : {SV, CL})
    {
        SCOPED_TRACE(inst);
        const BuiltinFunction snap = StartFingerprints(inst);
        ScrAssembler a(inst);
        using L = ScrAssembler::Label;
        L f = a.NewLabel(), k = a.NewLabel(), h = a.NewLabel(), f2 = a.NewLabel(), two = a.NewLabel(),
          tail = a.NewLabel(), r = a.NewLabel(), zero = a.NewLabel(), fs = a.NewLabel(), ks = a.NewLabel(),
          cl = a.NewLabel(), main = a.NewLabel();
        a.Bind(f).Params({40}).Op(OP_EvalLocalVariableCached0).Op(OP_GetByte).U8(1).Op(OP_Plus).Op(OP_Return);
        a.Bind(fs).Params({40}).Builtin(snap, 0).Op(OP_DecTop).Op(OP_EvalLocalVariableCached0);
        a.Op(OP_GetByte).U8(1).Op(OP_Plus).Op(OP_Return);
        a.Bind(ks).Params({40}).String("held").Op(OP_SetLocalVariableFieldCached0).Op(OP_GetByte).U8(1);
        a.Op(OP_Return);
        a.Bind(cl).Params({40}).Op(OP_CreateLocalVariable).U16(41).Op(OP_EvalLocalVariableCached1);
        a.Op(OP_SetLocalVariableFieldCached0).Op(OP_EvalLocalVariableCached0).Op(OP_Return);
        a.Bind(k).Params({31}).Op(OP_EvalLocalVariableCached0).Op(OP_Return);
        a.Bind(h).Params({}).Op(OP_GetByte).U8(7).Op(OP_Return);
        a.Bind(f2).Params({40}).Op(OP_GetByte).U8(5).Op(OP_Return);
        a.Bind(two).Params({40, 33}).Op(OP_EvalLocalVariableCached0).Op(OP_Return);
        a.Bind(tail).Params({40}).Op(OP_PreFunctionCall).Op(OP_EvalLocalVariableCached0);
        a.Call(OP_ScriptFunctionCall, f).Op(OP_Return);
        a.Bind(r).Params({50}).Op(OP_EvalLocalVariableCached0).JumpTo(OP_JumpOnFalse, zero);
        a.Op(OP_PreFunctionCall).Op(OP_EvalLocalVariableCached0).Op(OP_GetByte).U8(1).Op(OP_Minus);
        a.Call(OP_ScriptFunctionCall, r).Op(OP_GetByte).U8(1).Op(OP_Plus).Op(OP_Return);
        a.Bind(zero).Op(OP_GetZero).Op(OP_Return);
        // Locals by index: 0 i (unused), 1 t, 2 o, 3 arr, 4 v.
        a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(20).Op(OP_CreateLocalVariable).U16(23);
        a.Op(OP_CreateLocalVariable)
            .U16(24)
            .Op(OP_CreateLocalVariable)
            .U16(25)
            .Op(OP_CreateLocalVariable)
            .U16(26);
        constexpr int t = 1, o = 2, arr = 3, v = 4;
        auto local = [&](int index) { a.Op(OP_EvalLocalVariableCached).U8(static_cast<uint8_t>(index)); };
        auto setLocal = [&](int index)
        { a.Op(OP_SetLocalVariableFieldCached).U8(static_cast<uint8_t>(index)); };
        auto call = [&](L target, auto&& args)
        {
            a.Op(OP_PreFunctionCall);
            args();
            a.Call(OP_ScriptFunctionCall, target);
            setLocal(v);
        };
        auto one = [&] { a.Op(OP_GetByte).U8(1); };
        auto useV = [&] { local(v); };
        auto snapshot = [&] { a.Builtin(snap, 0).Op(OP_DecTop); };
        call(f, one);
        call(f, useV);
        call(f, useV);
        snapshot();
        // Seen from inside a call that took the held ids.
        call(fs, useV);
        call(fs, useV);
        call(k, useV);
        snapshot();
        call(h, [] {});
        call(h, [] {});
        call(f, useV);
        snapshot();
        a.Op(OP_EmptyArray);
        setLocal(arr);
        call(f, one);
        local(v);
        local(v);
        a.Op(OP_EvalLocalArrayRefCached).U8(arr).Op(OP_SetVariableField);
        snapshot();
        call(f, one);
        local(v);
        a.Op(OP_EvalLocalArrayCached).U8(arr);
        setLocal(t);
        snapshot();
        call(f, one);
        local(v);
        a.Int(65535).Op(OP_EvalLocalArrayRefCached).U8(arr).Op(OP_SetVariableField);
        snapshot();
        a.String("s");
        setLocal(t);
        call(f, one);
        local(t);
        a.String("x").Op(OP_Plus);
        setLocal(t);
        snapshot();
        a.Op(OP_EmptyArray);
        setLocal(o);
        call(f, one);
        local(v);
        setLocal(o);
        snapshot();
        call(r, [&] { a.Op(OP_GetByte).U8(4); });
        snapshot();
        call(tail, [&] { a.Op(OP_GetByte).U8(3); });
        snapshot();
        call(f, one);
        call(two,
             [&]
             {
                 local(v);
                 local(v);
             });
        snapshot();
        call(f, one);
        call(f2, [] {});
        snapshot();
        call(ks, useV);
        call(ks, useV);
        snapshot();
        call(cl, useV);
        call(cl, useV);
        snapshot();
        local(o);
        local(t);
        local(v);
        a.Builtin(inst == SV ? PrintSv : PrintCl, 3).Op(OP_DecTop);
        call(f, one);
        a.Op(OP_End);
        a.Install();

        // A string's references live outside the table: the local's is released either way.
        const RefString* const heldString = GetRefString(inst, SL_FindString("held", inst));
        const uint32_t before = heldString->data;
        uint32_t afterHeld = 0;
        ExpectGeneralCallsEndAlike(a, main, inst, inst == SV ? "1 sx 2" : "client 1 sx 2", 16,
                                   [&] { afterHeld = heldString->data; });
        EXPECT_EQ(heldString->data - afterHeld, afterHeld - before);
    }
}

TEST_F(ScriptVmTest, IntegerLoopAndConstants)
{
    // s = 0; for (i = 0; i < 100; i++) s += i; print(s, 255, -256, 65536, 1.5, "t", (1, 2, 3));
    ScrAssembler a(SV);
    auto main = a.NewLabel(), loop = a.NewLabel(), done = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
    a.Op(OP_GetZero)
        .Op(OP_SetLocalVariableFieldCached)
        .U8(1)
        .Op(OP_GetZero)
        .Op(OP_SetLocalVariableFieldCached0);
    a.Bind(loop).Op(OP_EvalLocalVariableCached0).Int(100).Op(OP_Less).JumpTo(OP_JumpOnFalse, done);
    a.Op(OP_EvalLocalVariableCached1)
        .Op(OP_EvalLocalVariableCached0)
        .Op(OP_Plus)
        .Op(OP_SetLocalVariableFieldCached)
        .U8(1);
    a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Inc).Op(OP_SetVariableField).JumpBack(loop);
    a.Bind(done).Vector(1, 2, 3).String("t").Op(OP_GetFloat).F32(1.5f).Int(65536).Int(-256).Int(255);
    a.Op(OP_EvalLocalVariableCached1).Builtin(PrintSv, 7).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"4950 255 -256 65536 1.5 t (1, 2, 3)"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, IntOperatorsGiveTheSameResultInEveryInstructionShape)
{
    // Each operator on ints runs with both operands from locals, with a constant right operand, as an
    // assignment and (comparisons) feeding a conditional jump; every shape must give what the general
    // evaluator gives.
    const int ops[] = {OP_Plus, OP_Minus,   OP_Multiply,  OP_Mod,          OP_BitAnd,   OP_BitOr,
                       OP_Less, OP_Greater, OP_LessEqual, OP_GreaterEqual, OP_Equality, OP_Inequality};
    const std::pair<int, int> pairs[] = {{7, 3},     {-7, 2},        {7, -2},         {2, 2},
                                         {3, 200},   {65536, 65536}, {2147483647, 1}, {-2147483647 - 1, -1},
                                         {0, 70000}, {-300, -5}};
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
    std::vector<std::string> expected;
    for (int op : ops)
    {
        const bool comparison = op >= OP_Equality && op <= OP_GreaterEqual;
        for (const auto& [x, y] : pairs)
        {
            VariableValue v1{}, v2{};
            v1.type = v2.type = VAR_INT;
            v1.u.intValue = x;
            v2.u.intValue = y;
            Scr_EvalBinaryOperator(SV, op, &v1, &v2);
            ASSERT_EQ(v1.type, VAR_INT);
            const std::string result = std::to_string(v1.u.intValue);
            // x is local 1, y local 0.
            a.Int(x).Op(OP_SetLocalVariableFieldCached).U8(1).Int(y).Op(OP_SetLocalVariableFieldCached0);
            a.Op(OP_EvalLocalVariableCached1).Op(OP_EvalLocalVariableCached0).Op(op);
            a.Builtin(PrintSv, 1).Op(OP_DecTop);
            a.Op(OP_EvalLocalVariableCached1).Int(y).Op(op).Builtin(PrintSv, 1).Op(OP_DecTop);
            expected.insert(expected.end(), {result, result});
            if (!comparison)
            {
                a.Op(OP_EvalLocalVariableCached1).Int(y).Op(op).Op(OP_SetLocalVariableFieldCached0);
                a.Op(OP_EvalLocalVariableCached0).Builtin(PrintSv, 1).Op(OP_DecTop);
                expected.push_back(result);
                continue;
            }
            const char* truth = v1.u.intValue ? "t" : "f";
            for (int jump : {OP_JumpOnFalse, OP_JumpOnTrue})
            {
                auto taken = a.NewLabel(), joined = a.NewLabel();
                a.Op(OP_EvalLocalVariableCached1);
                if (jump == OP_JumpOnFalse)
                    a.Int(y);
                else
                    a.Op(OP_EvalLocalVariableCached0);
                a.Op(op).JumpTo(jump, taken);
                a.String(jump == OP_JumpOnFalse ? "t" : "f").Builtin(PrintSv, 1).Op(OP_DecTop);
                a.JumpTo(OP_Jump, joined);
                a.Bind(taken).String(jump == OP_JumpOnFalse ? "f" : "t").Builtin(PrintSv, 1).Op(OP_DecTop);
                a.Bind(joined);
                expected.push_back(truth);
            }
        }
    }
    RunExpectingLog(a, main, expected);
}

TEST_F(ScriptVmTest, ALocalBeforeAConstantIsReadAsItsPushWouldBe)
{
    // A local followed by a constant of every encoding: added to it, passed beside it (no operator
    // takes them) and compared with it before either jump, for an int, a float and a string local.
    const int constants[] = {0, 7, -7, 300, -300, 70000};
    struct Case
    {
        int local; // 0 int 40000, 1 float 1.5, 2 string "s"
        std::vector<std::string> sums, compared;
    };
    const Case cases[] = {
        {0, {"40000", "40007", "39993", "40300", "39700", "110000"}, {"f", "f", "f", "f", "f", "t"}},
        {1, {"1.5", "8.5", "-5.5", "301.5", "-298.5", "70001.5"}, {"f", "t", "f", "t", "f", "t"}},
        {2, {"s0", "s7", "s-7", "s300", "s-300", "s70000"}, {}},
    };
    const char* const shown[] = {"40000", "1.5", "s"};
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1);
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        if (c.local == 0)
            a.Int(40000);
        else if (c.local == 1)
            a.Op(OP_GetFloat).F32(1.5f);
        else
            a.String("s");
        a.Op(OP_SetLocalVariableFieldCached0);
        for (size_t k = 0; k < std::size(constants); ++k)
        {
            a.Op(OP_EvalLocalVariableCached0).Int(constants[k]).Op(OP_Plus).Builtin(PrintSv, 1).Op(OP_DecTop);
            a.Op(OP_EvalLocalVariableCached0).Int(constants[k]).Builtin(PrintSv, 2).Op(OP_DecTop);
            expected.push_back(c.sums[k]);
            expected.push_back(std::to_string(constants[k]) + " " + shown[c.local]);
            if (c.compared.empty())
                continue;
            // As a branch's test, and as a loop's condition, whose jump leaves when it is false.
            for (const bool onTrue : {true, false})
            {
                auto jumped = a.NewLabel(), joined = a.NewLabel();
                a.Op(OP_EvalLocalVariableCached0)
                    .Int(constants[k])
                    .Op(OP_Less)
                    .JumpTo(onTrue ? OP_JumpOnTrue : OP_JumpOnFalse, jumped);
                a.String(onTrue ? "f" : "t").Builtin(PrintSv, 1).Op(OP_DecTop).JumpTo(OP_Jump, joined);
                a.Bind(jumped).String(onTrue ? "t" : "f").Builtin(PrintSv, 1).Op(OP_DecTop);
                a.Bind(joined);
                expected.push_back(c.compared[k]);
            }
        }
    }
    RunExpectingLog(a, main, expected);
}

TEST_F(ScriptVmTest, ArraysCopyOnWriteAndSize)
{
    // a = []; a[0] = 5; a["k"] = 7; b = a; b[1] = 9; print(size(a), size(b), a[0], b["k"], a[1]);
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
    a.Op(OP_EmptyArray).Op(OP_SetLocalVariableFieldCached).U8(1);
    a.Int(5).Op(OP_GetZero).Op(OP_EvalLocalArrayRefCached).U8(1).Op(OP_SetVariableField);
    a.Int(7).String("k").Op(OP_EvalLocalArrayRefCached).U8(1).Op(OP_SetVariableField);
    a.Op(OP_EvalLocalVariableCached1).Op(OP_SetLocalVariableFieldCached0);
    a.Int(9).Int(1).Op(OP_EvalLocalArrayRefCached0).Op(OP_SetVariableField);
    a.Int(1).Op(OP_EvalLocalArrayCached).U8(1);
    a.String("k").Op(OP_EvalLocalArrayCached).U8(0);
    a.Op(OP_GetZero).Op(OP_EvalLocalArrayCached).U8(1);
    a.Op(OP_EvalLocalVariableCached0).Op(OP_Size).Op(OP_EvalLocalVariableCached1).Op(OP_Size);
    a.Builtin(PrintSv, 5).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"2 3 5 7 undefined"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, StringsVectorsAndFields)
{
    // level.s = "ab" + 1; v = (1, 2.5, 3); print(level.s, level.s[1], v[1], v * 2, size(level.s));
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1);
    a.String("ab").Int(1).Op(OP_Plus).Op(OP_SetLevelFieldVariableField).U16(7);
    a.Int(3).Op(OP_GetFloat).F32(2.5f).Int(1).Op(OP_Vector).Op(OP_SetLocalVariableFieldCached0);
    a.Op(OP_EvalLevelFieldVariable).U16(7).Op(OP_Size);
    a.Int(2).Op(OP_EvalLocalVariableCached0).Op(OP_Multiply);
    a.Int(1).Op(OP_EvalLocalArrayCached).U8(0);
    a.Int(1).Op(OP_EvalLevelFieldVariable).U16(7).Op(OP_EvalArray);
    a.Op(OP_EvalLevelFieldVariable).U16(7);
    a.Builtin(PrintSv, 5).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"ab1 b 2.5 (2, 5, 6) 3"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, SwitchOnIntsStringsAndDefault)
{
    // f(x) { switch (x) { case 1: print("one"); break; case "s": print("ess"); break; default:
    // print("other"); } }
    ScrAssembler a(SV);
    auto f = a.NewLabel(), table = a.NewLabel(), one = a.NewLabel(), ess = a.NewLabel(), other = a.NewLabel(),
         out = a.NewLabel(), main = a.NewLabel();
    a.Bind(f).Params({1}).Op(OP_EvalLocalVariableCached0).Switch(table);
    a.Bind(one).String("one").Builtin(PrintSv, 1).Op(OP_DecTop).JumpTo(OP_Jump, out);
    a.Bind(ess).String("ess").Builtin(PrintSv, 1).Op(OP_DecTop).JumpTo(OP_Jump, out);
    a.Bind(other).String("other").Builtin(PrintSv, 1).Op(OP_DecTop);
    a.EndSwitch(table, {{ScrAssembler::Case::INT, 1, nullptr, one},
                        {ScrAssembler::Case::STRING, 0, "s", ess},
                        {ScrAssembler::Case::DEFAULT, 0, nullptr, other}});
    a.Bind(out).Op(OP_End);
    a.Bind(main).Params({});
    for (int i = 0; i < 3; ++i)
    {
        a.Op(OP_PreFunctionCall);
        if (i == 0)
            a.Int(1);
        else if (i == 1)
            a.String("s");
        else
            a.Int(3);
        a.Call(OP_ScriptFunctionCall, f).Op(OP_DecTop);
    }
    a.Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"one", "ess", "other"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, WaitsResumeNewestFirstAndFrameEndLast)
{
    // t(n) { wait 0.05; print(n); }  u() { waittillframeend; print("end"); }
    // main() { thread u(); thread t(1); thread t(2); }
    ScrAssembler a(SV);
    auto t = a.NewLabel(), u = a.NewLabel(), main = a.NewLabel();
    a.Bind(t)
        .Params({1})
        .Op(OP_GetFloat)
        .F32(0.05f)
        .Op(OP_Wait)
        .Op(OP_EvalLocalVariableCached0)
        .Builtin(PrintSv, 1)
        .Op(OP_DecTop)
        .Op(OP_End);
    a.Bind(u)
        .Params({})
        .Op(OP_GetFloat)
        .F32(0.05f)
        .Op(OP_Wait)
        .Op(OP_WaittillFrameEnd)
        .String("end")
        .Builtin(PrintSv, 1)
        .Op(OP_DecTop)
        .Op(OP_End);
    a.Bind(main).Params({});
    a.Thread(OP_ScriptThreadCall, u, 0).Op(OP_DecTop);
    a.Int(1).Thread(OP_ScriptThreadCall, t, 1).Op(OP_DecTop);
    a.Int(2).Thread(OP_ScriptThreadCall, t, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_TRUE(Scr_TestLog().empty());
    Scr_IncTime(SV); // time 0: nothing due
    EXPECT_TRUE(Scr_TestLog().empty());
    Scr_IncTime(SV); // time 1
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"2", "1", "end"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, WaitUnitsPerInstance)
{
    struct Case
    {
        scriptInstance_t inst;
        float seconds;
        int units;
    };
    const Case cases[] = {{SV, 0.05f, 1}, {SV, 0.03f, 1}, {SV, 1.0f, 15},
                          {SV, 0.0f, 0},  {CL, 0.05f, 3}, {CL, 1.0f, 60}};
    for (const Case& c : cases)
    {
        ScrAssembler a(c.inst);
        auto main = a.NewLabel();
        a.Bind(main).Params({}).Op(OP_GetFloat).F32(c.seconds).Op(OP_Wait).Op(OP_End);
        a.Install();
        const unsigned int time = gScrVarPub[c.inst].time;
        const unsigned short thread = Scr_ExecThread(c.inst, a.Handle(main), 0);
        EXPECT_EQ(Scr_GetThreadWaitTime(c.inst, thread),
                  (time + static_cast<unsigned int>(c.units)) & 0xFFFFFF)
            << c.seconds << " s";
        Scr_FreeThread(thread, c.inst);
        for (int i = 0; i <= c.units; ++i)
            Scr_IncTime(c.inst);
        EXPECT_EQ(Scr_TestCheckStore(c.inst), "") << c.seconds << " s";
    }
}

TEST_F(ScriptVmTest, NotifyWakesWaitersNewestFirstWithArguments)
{
    // w(tag) { level waittill("go", a, b); print(tag, a, b); }
    // main() { thread w("first"); thread w("second"); level notify("go", 1); }
    ScrAssembler a(SV);
    auto w = a.NewLabel(), main = a.NewLabel();
    a.Bind(w).Params({1}).Op(OP_CreateLocalVariable).U16(2).Op(OP_CreateLocalVariable).U16(3);
    a.String("go").Op(OP_Level).Op(OP_Waittill).Op(OP_SafeSetWaittillVariableFieldCached).U8(1);
    a.Op(OP_SafeSetWaittillVariableFieldCached).U8(0).Op(OP_ClearParams);
    a.Op(OP_EvalLocalVariableCached0)
        .Op(OP_EvalLocalVariableCached1)
        .Op(OP_EvalLocalVariableCached2)
        .Builtin(PrintSv, 3)
        .Op(OP_DecTop)
        .Op(OP_End);
    a.Bind(main).Params({});
    a.String("first").Thread(OP_ScriptThreadCall, w, 1).Op(OP_DecTop);
    a.String("second").Thread(OP_ScriptThreadCall, w, 1).Op(OP_DecTop);
    a.Op(OP_PreNotify).Int(1).String("go").Op(OP_Level).Op(OP_Notify).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_TRUE(Scr_TestLog().empty()) << "woken threads wait for the time step to run";
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"second 1 undefined", "first 1 undefined"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, WaittillmatchWakesOnlyOnMatchingArgument)
{
    // w() { level waittillmatch("m", 2); print("matched"); }  the native side notifies with 1, nothing, then
    // 2
    ScrAssembler a(SV);
    auto w = a.NewLabel();
    a.Bind(w).Params({}).Int(2).String("m").Op(OP_Level).Op(OP_WaittillMatch).U8(1).Op(OP_ClearParams);
    a.String("matched").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, w);
    const unsigned int m = Str("m");
    const unsigned int levelEnt = gScrVarPub[SV].levelId;
    auto notify = [&](int argCount, int value)
    {
        scrVmPub_t& vm = gScrVmPub[SV];
        VariableValue* start = vm.top;
        if (argCount)
            Scr_AddInt(value, SV);
        const int type = start->type;
        start->type = VAR_PRECODEPOS;
        VM_Notify(SV, levelEnt, m, vm.top);
        start->type = type;
        if (argCount)
        {
            --vm.top;
            --vm.inparamcount;
        }
        Scr_RunCurrentThreads(SV);
    };
    notify(1, 1);
    notify(0, 0);
    EXPECT_TRUE(Scr_TestLog().empty());
    notify(1, 2);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"matched"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, EndonInCalleeEndsOnlyTheCallee)
{
    // g() { level endon("stop"); wait 1; print("g done"); }  main() { g(); print("after g"); }
    ScrAssembler a(SV);
    auto g = a.NewLabel(), main = a.NewLabel();
    a.Bind(g).Params({}).String("stop").Op(OP_Level).Op(OP_EndOn).Int(1).Op(OP_Wait);
    a.String("g done").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Bind(main).Params({}).Call(OP_ScriptFunctionCallNoParams, g).Op(OP_DecTop);
    a.String("after g").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    Scr_AddConstString(Str("stop"), SV); // a pushed name that a notify does not take as an argument
    --gScrVmPub[SV].top;
    --gScrVmPub[SV].inparamcount;
    Scr_NotifyNum(SV, 0, 0, Str("stop"), 0); // entity 0 has no script object: nothing happens
    VariableValue* start = gScrVmPub[SV].top;
    const int type = start->type;
    start->type = VAR_PRECODEPOS;
    VM_Notify(SV, gScrVarPub[SV].levelId, Str("stop"), start);
    start->type = type;
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"after g"}));
    for (int i = 0; i < 20; ++i)
        Scr_IncTime(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"after g"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, NotifyOfOwnEndonEndsTheSenderAtOnce)
{
    // main() { level endon("x"); level notify("x"); print("not reached"); }
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).String("x").Op(OP_Level).Op(OP_EndOn);
    a.Op(OP_PreNotify).String("x").Op(OP_Level).Op(OP_Notify);
    a.String("not reached").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_TRUE(Scr_TestLog().empty());
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, EntityThreadsMethodsAndFreedEntities)
{
    // e(n) { self endon("death"); self waittill("never"); }   m() { self ent_method(7); }
    ScrAssembler a(SV);
    auto e = a.NewLabel(), m = a.NewLabel();
    a.Bind(e)
        .Params({})
        .String("death")
        .Op(OP_Self)
        .Op(OP_EndOn)
        .String("never")
        .Op(OP_Self)
        .Op(OP_Waittill)
        .Op(OP_ClearParams)
        .Op(OP_End);
    a.Bind(m).Params({}).Int(7).Op(OP_Self).Method(EntNumSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Scr_FreeThread(Scr_ExecEntThreadNum(SV, 5, 0, a.Handle(m), 0, 0), SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"method on 5 class 0 args 7"}));
    Scr_FreeThread(Scr_ExecEntThreadNum(SV, 5, 0, a.Handle(e), 0, 0), SV);
    const unsigned int ent = FindEntityId(SV, 5, 0);
    ASSERT_NE(ent, 0u);
    Scr_FreeEntityNum(5, 0, SV);
    EXPECT_EQ(GetObjectType(SV, ent), static_cast<unsigned int>(VAR_REMOVED_ENTITY));
    EXPECT_EQ(FindEntityId(SV, 5, 0), 0u);
    Scr_IncTime(SV); // frees the queued entity: the waiting thread dies with it
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    EXPECT_TRUE(IsObjectFree(SV, ent) || GetObjectType(SV, ent) == VAR_REMOVED_ENTITY);
}

TEST_F(ScriptVmTest, BuiltinResultsAndRuntimeErrorsAreRepaired)
{
    // print(nothing()); x = [][1.5]; print(x); print(size(5)); print(1 + "a" - 2) ; print("end")
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1);
    a.Builtin(NothingSv, 0).Builtin(PrintSv, 1).Op(OP_DecTop);
    a.Int(3).Op(OP_SetLocalVariableFieldCached0);
    a.Op(OP_GetFloat).F32(1.5f).Op(OP_EmptyArray).Op(OP_EvalArray).Op(OP_SetLocalVariableFieldCached0);
    a.Op(OP_EvalLocalVariableCached0).Builtin(PrintSv, 1).Op(OP_DecTop);
    a.Int(5).Op(OP_Size).Builtin(PrintSv, 1).Op(OP_DecTop);
    a.Int(2).Int(1).Builtin(ErrorOnSecondArgSv, 2).Builtin(PrintSv, 1).Op(OP_DecTop);
    a.String("end").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"undefined", "undefined", "undefined", "undefined", "end"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]);
}

// Each runtime error of the interpreter, raised by a small program, with its report in developer mode.
TEST_F(ScriptVmTest, RuntimeErrorMessages)
{
    struct Case
    {
        const char* message;
        void (*emit)(ScrAssembler&, ScrAssembler::Label);
    };
    const Case cases[] = {
        {"array index 9000000 out of range", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(1).Int(9000000).Op(OP_EvalLocalArrayRefCached0).Op(OP_SetVariableField); }},
        {"float is not an array index", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(1).Op(OP_GetFloat).F32(1.0f).Op(OP_EvalLocalArrayRefCached0).Op(OP_SetVariableField); }},
        {"function called with too many parameters", [](ScrAssembler& a, ScrAssembler::Label f)
         { a.Op(OP_PreFunctionCall).Int(1).Int(2).Call(OP_ScriptFunctionCall, f).Op(OP_DecTop); }},
        {"type string is not a float",
         [](ScrAssembler& a, ScrAssembler::Label) { a.String("s").Op(OP_Wait); }},
        {"negative wait is not allowed", [](ScrAssembler& a, ScrAssembler::Label) { a.Int(-1).Op(OP_Wait); }},
        {"wait is too long", [](ScrAssembler& a, ScrAssembler::Label) { a.Int(2000000).Op(OP_Wait); }},
        {"int is not a function pointer", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Op(OP_PreFunctionCall).Int(1).Op(OP_ScriptFunctionCallPointer).Op(OP_DecTop); }},
        {"int is not an object", [](ScrAssembler& a, ScrAssembler::Label f)
         { a.Op(OP_PreFunctionCall).Int(1).Call(OP_ScriptMethodCall, f).Op(OP_DecTop); }},
        {"struct is not an entity", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(4).Op(OP_Level).Method(EntNumSv, 1).Op(OP_DecTop); }},
        {"++ must be applied to an int (applied to string)",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             a.String("s")
                 .Op(OP_SetLocalVariableFieldCached0)
                 .Op(OP_EvalLocalVariableRefCached0)
                 .Op(OP_Inc)
                 .Op(OP_SetVariableField);
         }},
        {"-- must be applied to an int (applied to undefined)", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Op(OP_EvalLocalVariableRefCached0).Op(OP_Dec).Op(OP_SetVariableField); }},
        {"first parameter of waittill must evaluate to a string", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(1).Op(OP_Level).Op(OP_Waittill).Op(OP_ClearParams); }},
        {"first parameter of notify must evaluate to a string", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Op(OP_PreNotify).Int(5).Int(1).Op(OP_Level).Op(OP_Notify); }},
        {"first parameter of endon must evaluate to a string",
         [](ScrAssembler& a, ScrAssembler::Label) { a.Int(1).Op(OP_Level).Op(OP_EndOn); }},
        {"undefined is not an object",
         [](ScrAssembler& a, ScrAssembler::Label) { a.String("n").Op(OP_GetUndefined).Op(OP_EndOn); }},
        {"switch index -9000000 out of range",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             auto table = a.NewLabel();
             a.Int(-9000000).Switch(table).EndSwitch(table, {});
         }},
        {"cannot switch on float",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             auto table = a.NewLabel();
             a.Op(OP_GetFloat).F32(1.0f).Switch(table).EndSwitch(table, {});
         }},
        {"type string is not a float", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(1).String("y").Int(3).Op(OP_Vector).Op(OP_SetLocalVariableFieldCached0); }},
        {"pair 'a' and '1' has unmatching types 'string' and 'int'",
         [](ScrAssembler& a, ScrAssembler::Label) { a.String("a").Int(1).Op(OP_Less).Op(OP_DecTop); }},
        {"divide by 0",
         [](ScrAssembler& a, ScrAssembler::Label) { a.Int(5).Op(OP_GetZero).Op(OP_Mod).Op(OP_DecTop); }},
        {"cannot cast string to bool",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             auto l = a.NewLabel();
             a.String("s").JumpTo(OP_JumpOnFalse, l).Bind(l);
         }},
        {"cannot set field of removed entity",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             a.Int(1)
                 .Builtin(RemovedEntitySv, 0)
                 .Op(OP_CastFieldObject)
                 .Op(OP_EvalFieldVariableRef)
                 .U16(3)
                 .Op(OP_SetVariableField);
         }},
        {"array is not a field object", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Op(OP_EmptyArray).Op(OP_CastFieldObject).Op(OP_EvalFieldVariable).U16(3).Op(OP_DecTop); }},
        {"string characters cannot be individually changed",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             a.String("s")
                 .Op(OP_SetLocalVariableFieldCached0)
                 .Int(1)
                 .Op(OP_GetZero)
                 .Op(OP_EvalLocalArrayRefCached0)
                 .Op(OP_SetVariableField);
         }},
        {"struct is not an array",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             a.Op(OP_Level)
                 .Op(OP_SetLocalVariableFieldCached0)
                 .Int(1)
                 .Op(OP_GetZero)
                 .Op(OP_EvalLocalArrayRefCached0)
                 .Op(OP_SetVariableField);
         }},
        {"vector components cannot be individually changed",
         [](ScrAssembler& a, ScrAssembler::Label)
         {
             a.Vector(1, 2, 3)
                 .Op(OP_SetLocalVariableFieldCached0)
                 .Int(1)
                 .Op(OP_GetZero)
                 .Op(OP_EvalLocalArrayRefCached0)
                 .Op(OP_SetVariableField);
         }},
        {"unknown object",
         [](ScrAssembler& a, ScrAssembler::Label) { a.Op(OP_GetEntityObject).I32(0).I32(77).Op(OP_DecTop); }},
        {"cannot create a new local variable in the debugger", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(1).Op(OP_EvalLocalVariableRefByName).U16(99).Op(OP_SetVariableField); }},
        {"int is not an array, string, or vector", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Op(OP_GetZero).Int(3).Op(OP_EvalArray).Op(OP_DecTop); }},
        {"parameter 2 does not exist",
         [](ScrAssembler& a, ScrAssembler::Label) { a.Int(1).Builtin(SecondIntSv, 1).Op(OP_DecTop); }},
        // A resumed thread of a damaged save can read bytes as a call of no builtin of the program.
        {"builtin 900 is not a function of the program",
         [](ScrAssembler& a, ScrAssembler::Label) { a.Int(4).Op(OP_CallBuiltin1).U16(900).Op(OP_DecTop); }},
        {"builtin 901 is not a function of the program", [](ScrAssembler& a, ScrAssembler::Label)
         { a.Int(4).Op(OP_Level).Op(OP_CallBuiltinMethod1).U16(901).Op(OP_DecTop); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScrAssembler a(SV);
        auto f = a.NewLabel(), main = a.NewLabel();
        a.Bind(f).Params({1}).Op(OP_End);
        a.Bind(main).Params({}).Op(OP_CreateLocalVariable).U16(1);
        c.emit(a, f);
        a.String("after").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
        a.Install();
        gScrVarPub[SV].developer = true;
        ClearPrintHistory();
        Scr_TestLog().clear();
        Run(a, main);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"after"}));
        EXPECT_NE(PrintHistory().find(std::string("script runtime error *******\n") + c.message + ": "),
                  std::string::npos)
            << PrintHistory();
        EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]);
        Scr_IncTime(SV);
        EXPECT_EQ(Scr_TestCheckStore(SV), "");
    }
}

TEST_F(ScriptVmTest, RecursionDepthIsLimited)
{
    // f() { f(); }  deep recursion raises the overflow error and every frame unwinds
    ScrAssembler a(SV);
    auto f = a.NewLabel();
    a.Bind(f)
        .Params({})
        .Call(OP_ScriptFunctionCallNoParams, f)
        .Op(OP_DecTop)
        .String("back")
        .Builtin(PrintSv, 1)
        .Op(OP_DecTop)
        .Op(OP_End);
    a.Install();
    gScrVarPub[SV].developer = true;
    ClearPrintHistory();
    Run(a, f);
    EXPECT_NE(PrintHistory().find("script stack overflow (too many embedded function calls)"),
              std::string::npos);
    EXPECT_EQ(Scr_TestLog().size(), 31u) << "the first 31 frames ran on";
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, InfiniteLoopIsKilledAndOtherThreadsRun)
{
    OSHostSetVirtualClock(true);
    // spin() { for (;;) sleep(); }  other() { wait 0.05; print("other"); }
    ScrAssembler a(SV);
    auto spin = a.NewLabel(), loop = a.NewLabel(), other = a.NewLabel();
    a.Bind(spin).Params({}).Bind(loop).Builtin(SleepSv, 0).Op(OP_DecTop).JumpBack(loop).Op(OP_End);
    a.Bind(other)
        .Params({})
        .Op(OP_GetFloat)
        .F32(0.05f)
        .Op(OP_Wait)
        .String("other")
        .Builtin(PrintSv, 1)
        .Op(OP_DecTop)
        .Op(OP_End);
    a.Install();
    Run(a, other);
    ClearPrintHistory();
    Run(a, spin);
    EXPECT_NE(
        PrintHistory().find("script runtime error: potential infinite loop in script - killing thread.\n"),
        std::string::npos);
    Scr_IncTime(SV);
    Scr_IncTime(SV);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"other"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    OSHostSetVirtualClock(false);
}

TEST_F(ScriptVmTest, BothInstancesRunSideBySide)
{
    ScrAssembler s(SV), c(CL);
    auto sm = s.NewLabel(), cm = c.NewLabel();
    s.Bind(sm).Params({}).Int(1).Op(OP_Wait).String("server").Builtin(PrintSv, 1).Op(OP_DecTop).Op(OP_End);
    c.Bind(cm)
        .Params({})
        .Op(OP_GetFloat)
        .F32(0.2f)
        .Op(OP_Wait)
        .String("done")
        .Builtin(PrintCl, 1)
        .Op(OP_DecTop)
        .Op(OP_End);
    s.Install();
    c.Install();
    Run(s, sm, SV);
    Run(c, cm, CL);
    for (int frame = 0; frame < 16; ++frame)
    {
        Scr_IncTime(SV);
        Scr_IncTime(CL);
    }
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"client done", "server"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    EXPECT_EQ(Scr_TestCheckStore(CL), "");
}

// The level's shutdown and the game's removal of its class maps leave the store holding nothing but the
// interpreter's spare value.
void ExpectAnEmptyStoreAfterTheShutdown()
{
    Scr_ShutdownSystem(SV, 0, 1);
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
        Scr_RemoveClassMap(SV, static_cast<unsigned int>(c));
    unsigned int objects = 0, children = 0;
    EXPECT_STREQ(Scr_CheckVariableStore(SV, &objects, &children, nullptr), "");
    EXPECT_EQ(objects, 0u);
    EXPECT_EQ(children, 1u) << "only the spare value of the interpreter";
}

TEST_F(ScriptVmTest, ShutdownDestroysWaitingThreads)
{
    ScrAssembler a(SV);
    auto w = a.NewLabel(), n = a.NewLabel();
    a.Bind(w).Params({}).Int(5).Op(OP_Wait).Op(OP_End);
    a.Bind(n)
        .Params({})
        .String("x")
        .Op(OP_Level)
        .Op(OP_EndOn)
        .String("y")
        .Op(OP_Anim)
        .Op(OP_Waittill)
        .Op(OP_ClearParams)
        .Op(OP_End);
    a.Install();
    Run(a, w);
    Run(a, n);
    ExpectAnEmptyStoreAfterTheShutdown();
}

// The entries the store has left, set by the builtin the programs below call just before their record:
// it takes every free entry and gives back these many.
unsigned int g_leaveObjects, g_leaveChildren;
unsigned int g_fillHolder;
std::vector<unsigned int> g_fillObjects;

void FillStoreSv()
{
    g_fillHolder = AllocObject(SV);
    while (ScrVar_Object(SV, 0).u.next)
        g_fillObjects.push_back(AllocObject(SV));
    for (unsigned int name = 1; ScrVar_Child(SV, 0).u.next; ++name)
        GetNewVariable(SV, g_fillHolder, name);
    for (unsigned int i = 0; i < g_leaveObjects; ++i)
    {
        RemoveRefToObject(SV, g_fillObjects.back());
        g_fillObjects.pop_back();
    }
    for (unsigned int name = 1; name <= g_leaveChildren; ++name)
        RemoveVariable(SV, g_fillHolder, name);
}

// Starts the record's thread from inside a builtin, in a nested interpreter.
int g_recordHandle;
void StartRecordSv()
{
    Scr_FreeThread(Scr_ExecThread(SV, g_recordHandle, 0), SV);
}

void EmptyFill()
{
    for (const unsigned int id : g_fillObjects)
        RemoveRefToObject(SV, id);
    g_fillObjects.clear();
    ClearObject(SV, g_fillHolder);
    RemoveRefToObject(SV, g_fillHolder);
}

// A wait, a waittill or an endon that finds the store too full for its record raises the full store's
// error before it begins the record, in a thread started from native code as in one a builtin started
// inside a running script: no list is left naming an entry another lacks, whichever entry ran out, and the
// level's shutdown then walks the lists safely. With room enough, the record is made whole.
TEST_F(ScriptVmTest, ARecordThatFindsTheStoreFullIsNotBegun)
{
    const scrVarPub_t& pub = gScrVarPub[SV];
    struct Kind
    {
        const char* name;
        std::function<void(ScrAssembler&)> record;
        unsigned int objects, children; // what the record takes when no list of it exists yet
        std::function<bool()> recorded; // whether any list holds a trace of the record
    };
    const auto timeListed = [&pub] { return FindFirstSibling(SV, pub.timeArrayId) != 0; };
    const auto levelListed = [&pub] {
        return FindVariable(SV, pub.levelId, OBJECT_NOTIFY_LIST(SV)) ||
               FindFirstSibling(SV, pub.pauseArrayId);
    };
    const Kind kinds[] = {
        {"wait", [](ScrAssembler& a) { a.Int(1).Op(OP_Wait); }, 1, 2, timeListed},
        {"waittillframeend", [](ScrAssembler& a) { a.Op(OP_WaittillFrameEnd); }, 1, 2, timeListed},
        {"waittill", [](ScrAssembler& a) { a.String("x").Op(OP_Level).Op(OP_Waittill).Op(OP_ClearParams); },
         3, 5, levelListed},
        {"endon", [](ScrAssembler& a) { a.String("x").Op(OP_Level).Op(OP_EndOn); }, 4, 5, levelListed},
    };
    for (const Kind& kind : kinds)
    {
        ScrAssembler a(SV);
        auto main = a.NewLabel(), outer = a.NewLabel();
        a.Bind(main).Params({}).Builtin(FillStoreSv, 0).Op(OP_DecTop);
        kind.record(a);
        a.Op(OP_End);
        a.Bind(outer).Params({}).Builtin(StartRecordSv, 0).Op(OP_DecTop).Op(OP_End);
        a.Install();
        g_recordHandle = a.Handle(main);
        // Each entry the record takes runs out in turn: the objects with children to spare, then the
        // children with objects to spare.
        for (unsigned int run = 0; run < 2 * (kind.objects + kind.children + 2); ++run)
        {
            const bool nested = run % 2 != 0;
            const unsigned int left = run / 2;
            const bool objectsRunOut = left <= kind.objects;
            g_leaveObjects = objectsRunOut ? left : kind.objects + 1;
            g_leaveChildren = objectsRunOut ? kind.children + 1 : left - kind.objects - 1;
            const bool room = g_leaveObjects >= kind.objects && g_leaveChildren >= kind.children;
            SCOPED_TRACE(testing::Message()
                         << kind.name << (nested ? " started by a builtin" : "") << ", " << g_leaveObjects
                         << " objects and " << g_leaveChildren << " children left");
            if (!pub.timeArrayId)
                Scr_InitSystem(SV, 0);
            const CaughtComError caught = CatchComError([&] { Run(a, nested ? outer : main); });
            EmptyFill();
            if (room)
            {
                EXPECT_FALSE(caught.raised) << caught.message;
                // An endon's record goes with its function, which has ended.
                EXPECT_EQ(kind.recorded(), kind.name != std::string("endon"));
            }
            else
            {
                EXPECT_TRUE(caught.raised);
                EXPECT_EQ(caught.code, ERR_DROP);
                EXPECT_EQ(caught.message, "\x15script runtime error\n(see console for details)\nexceeded "
                                          "maximum number of script variables");
                EXPECT_FALSE(kind.recorded()) << "a record left half made";
            }
            EXPECT_STREQ(Scr_CheckVariableStore(SV, nullptr, nullptr, nullptr), "");
            Scr_ShutdownSystem(SV, 0, 1);
        }
    }
}

} // namespace

namespace
{

// A game with one engine field, number 3, on entities: it holds an int per entity and refuses strings.
int g_health[8];

int SetFieldSv(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst)
{
    if (Scr_GetType(0, inst) != VAR_INT)
        return 0;
    g_health[entnum] = Scr_GetInt(0, inst);
    return 1;
}

void GetFieldSv(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst)
{
    Scr_AddInt(g_health[entnum], inst);
}

void PrintFieldSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SCRIPTINSTANCE_SERVER));
}

TEST_F(ScriptVmTest, EngineFieldsGoThroughTheGameAndOtherNamesStayOnTheObject)
{

    constexpr unsigned int kHealth = 50, kName = 51;
    g_scrFieldHandlers[SV] = {SetFieldSv, GetFieldSv};
    const unsigned int healthString = Str("health");
    Scr_AddClassFieldInternal(SV, 0, kHealth, healthString, 3);
    EXPECT_EQ(Scr_GetOffset(0, SL_ConvertToString(healthString, SV), SV), 3);
    EXPECT_EQ(Scr_GetOffset(0, SL_ConvertToString(Str("armor"), SV), SV), -1);
    // self.health = 40; self.name = "x"; self.health = "refused"; print(self.health, self.name);
    // then the refused string shadows nothing: the field holds the engine value again after a clear.
    ScrAssembler a(SV);
    auto m = a.NewLabel();
    a.Bind(m).Params({}).Int(40).Op(OP_SetSelfFieldVariableField).U16(kHealth);
    a.String("x").Op(OP_SetSelfFieldVariableField).U16(kName);
    a.Op(OP_EvalSelfFieldVariable)
        .U16(kName)
        .Op(OP_EvalSelfFieldVariable)
        .U16(kHealth)
        .Builtin(PrintFieldSv, 2)
        .Op(OP_DecTop);
    a.String("refused").Op(OP_SetSelfFieldVariableField).U16(kHealth);
    a.Op(OP_EvalSelfFieldVariable).U16(kHealth).Builtin(PrintFieldSv, 1).Op(OP_DecTop);
    a.Op(OP_SelfObject).Op(OP_ClearFieldVariable).U16(kHealth);
    a.Op(OP_EvalSelfFieldVariable).U16(kHealth).Builtin(PrintFieldSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Scr_FreeThread(Scr_ExecEntThreadNum(SV, 2, 0, a.Handle(m), 0, 0), SV);
    EXPECT_EQ(g_health[2], 40);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"40 x", "refused", "40"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    g_scrFieldHandlers[SV] = {};
}

// The game's getter pushes an engine field's value onto a stack of its own, the interpreter's top kept
// where it was; that stack's top, empty or not, points into its storage.
bool g_topInsideEvalStack;

void GetFieldCheckingTheTop(unsigned int classnum, int entnum, int clientNum, int offset,
                            scriptInstance_t inst)
{
    const VariableValue* top = gScrVmPub[inst].top;
    const VariableValue* begin = gScrVmGlob[inst].eval_stack;
    g_topInsideEvalStack = top >= begin && top < begin + std::size(gScrVmGlob[inst].eval_stack);
    Scr_AddInt(7, inst);
}

TEST_F(ScriptVmTest, AnEngineFieldIsReadOnAStackWhoseTopStaysInsideIt)
{
    constexpr unsigned int kHealth = 50;
    g_scrFieldHandlers[SV] = {SetFieldSv, GetFieldCheckingTheTop};
    Scr_AddClassFieldInternal(SV, 0, kHealth, Str("health"), 3);
    // print(self.health)
    ScrAssembler a(SV);
    auto m = a.NewLabel();
    a.Bind(m).Params({}).Op(OP_EvalSelfFieldVariable).U16(kHealth).Builtin(PrintFieldSv, 1).Op(OP_DecTop);
    a.Op(OP_End);
    a.Install();
    g_topInsideEvalStack = false;
    Scr_FreeThread(Scr_ExecEntThreadNum(SV, 2, 0, a.Handle(m), 0, 0), SV);
    EXPECT_TRUE(g_topInsideEvalStack);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"7"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    g_scrFieldHandlers[SV] = {};
}

TEST_F(ScriptVmTest, AClassFieldIsFoundByItsCompiledNameAndByItsString)
{
    // The offset is kept to 16 bits.
    Scr_AddClassField(0, "health", 0x10003, SV);
    const unsigned int fieldArray = gScrClassMap[SV][0].id;
    const unsigned int byIndex =
        FindArrayVariable(SV, fieldArray, static_cast<int>(SL_GetCanonicalString(SV, "health")));
    ASSERT_NE(byIndex, 0u);
    EXPECT_EQ(GetVariableValueAddress(SV, byIndex)->intValue, 3);
    const unsigned int name = SL_FindString("health", SV);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(Scr_GetOffset(0, SL_ConvertToString(name, SV), SV), 3);
    // Besides the canonical name's, the string element holds the one reference: the registration's own
    // was given back.
    const unsigned int refs = RefString_RefCount(GetRefString(SV, name));
    Scr_RemoveClassMap(SV, 0);
    ASSERT_EQ(SL_FindString("health", SV), name) << "the canonical name keeps the text";
    EXPECT_EQ(RefString_RefCount(GetRefString(SV, name)), 1u);
    EXPECT_EQ(refs, 2u);
    Scr_SetClassMap(SV, 0);
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

} // namespace

namespace
{

void PrintParkedSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SCRIPTINSTANCE_SERVER));
}

TEST_F(ScriptVmTest, AFreedEntityParksAWaiterWhoseCallerHasAnEndon)
{
    // waiter() { self waittill("never"); }   plain() { self waittill("never"); print("not reached"); }
    // caller() { level endon("stop"); waiter(); print("not reached"); }
    ScrAssembler a(SCRIPTINSTANCE_SERVER);
    auto waiter = a.NewLabel(), plain = a.NewLabel(), caller = a.NewLabel();
    a.Bind(waiter).Params({}).String("never").Op(OP_Self).Op(OP_Waittill).Op(OP_ClearParams).Op(OP_End);
    a.Bind(plain).Params({}).String("never").Op(OP_Self).Op(OP_Waittill).Op(OP_ClearParams);
    a.String("not reached").Builtin(PrintParkedSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Bind(caller).Params({}).String("stop").Op(OP_Level).Op(OP_EndOn).Call(OP_ScriptFunctionCallNoParams,
                                                                            waiter);
    a.Op(OP_DecTop).String("not reached").Builtin(PrintParkedSv, 1).Op(OP_DecTop).Op(OP_End);
    a.Install();
    const scriptInstance_t sv = SCRIPTINSTANCE_SERVER;
    const unsigned short parked = Scr_ExecEntThreadNum(sv, 3, 0, a.Handle(caller), 0, 0);
    const unsigned short destroyed = Scr_ExecEntThreadNum(sv, 3, 0, a.Handle(plain), 0, 0);
    Scr_FreeEntityNum(3, 0, sv);
    Scr_IncTime(sv);
    EXPECT_FALSE(Scr_IsThreadAlive(destroyed, sv)) << "no endon: the thread dies with the entity";
    EXPECT_TRUE(Scr_IsThreadAlive(parked, sv)) << "cut back to its caller and parked";
    EXPECT_EQ(GetObjectType(sv, parked), static_cast<unsigned int>(VAR_NOTIFY_THREAD));
    EXPECT_NE(FindVariable(sv, parked, OBJECT_STACK(sv)), 0u);
    // The caller's endon ends it: the parked thread goes.
    VariableValue* start = gScrVmPub[sv].top;
    const int type = start->type;
    start->type = VAR_PRECODEPOS;
    VM_Notify(sv, gScrVarPub[sv].levelId, Str("stop"), start);
    start->type = type;
    Scr_RunCurrentThreads(sv);
    EXPECT_FALSE(Scr_IsThreadAlive(parked, sv));
    Scr_FreeThread(parked, sv);
    Scr_FreeThread(destroyed, sv);
    EXPECT_TRUE(Scr_TestLog().empty());
    EXPECT_EQ(Scr_TestCheckStore(sv), "");
}

} // namespace

namespace
{

int g_nestedHandle;

// Starts the nested function as a thread with one argument, from inside a builtin.
void StartNestedSv()
{
    const int value = Scr_GetInt(0, SCRIPTINSTANCE_SERVER);
    Scr_AddInt(value * 2, SCRIPTINSTANCE_SERVER);
    Scr_FreeThread(Scr_ExecThread(SCRIPTINSTANCE_SERVER, g_nestedHandle, 1), SCRIPTINSTANCE_SERVER);
    Scr_AddInt(value + 1, SCRIPTINSTANCE_SERVER);
}

void LogNestedSv()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SCRIPTINSTANCE_SERVER));
}

TEST_F(ScriptVmTest, BuiltinsStartThreadsInANestedInterpreter)
{
    // nested(x) { print("nested", x); wait 0.05; print("later", x); }
    // main() { print("result", start(20)); }
    ScrAssembler a(SCRIPTINSTANCE_SERVER);
    auto nested = a.NewLabel(), main = a.NewLabel();
    a.Bind(nested)
        .Params({1})
        .Op(OP_EvalLocalVariableCached0)
        .String("nested")
        .Builtin(LogNestedSv, 2)
        .Op(OP_DecTop);
    a.Op(OP_GetFloat).F32(0.05f).Op(OP_Wait);
    a.Op(OP_EvalLocalVariableCached0).String("later").Builtin(LogNestedSv, 2).Op(OP_DecTop).Op(OP_End);
    a.Bind(main)
        .Params({})
        .Int(20)
        .Builtin(StartNestedSv, 1)
        .String("result")
        .Builtin(LogNestedSv, 2)
        .Op(OP_DecTop);
    a.Op(OP_End);
    a.Install();
    g_nestedHandle = a.Handle(nested);
    Run(a, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"nested 40", "result 21"}));
    Scr_IncTime(SCRIPTINSTANCE_SERVER);
    Scr_IncTime(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"nested 40", "result 21", "later 40"}));
    EXPECT_EQ(Scr_TestCheckStore(SCRIPTINSTANCE_SERVER), "");
}

} // namespace

namespace
{

void StartNestedDeepSv()
{
    Scr_AddInt(1, SCRIPTINSTANCE_SERVER);
    Scr_FreeThread(Scr_ExecThread(SCRIPTINSTANCE_SERVER, g_nestedHandle, 1), SCRIPTINSTANCE_SERVER);
}

TEST_F(ScriptVmTest, ANativeThreadStartIsRefusedThirtyFramesDeep)
{
    // nested(x) { print("nested", x); wait 0.05; }   f() { start(); f(); }
    ScrAssembler a(SCRIPTINSTANCE_SERVER);
    auto nested = a.NewLabel(), f = a.NewLabel();
    a.Bind(nested)
        .Params({1})
        .Op(OP_EvalLocalVariableCached0)
        .String("nested")
        .Builtin(LogNestedSv, 2)
        .Op(OP_DecTop);
    a.Op(OP_GetFloat).F32(0.05f).Op(OP_Wait).Op(OP_End);
    a.Bind(f).Params({}).Builtin(StartNestedDeepSv, 0).Op(OP_DecTop).Call(OP_ScriptFunctionCallNoParams, f);
    a.Op(OP_DecTop).Op(OP_End);
    a.Install();
    g_nestedHandle = a.Handle(nested);
    gScrVarPub[SCRIPTINSTANCE_SERVER].developer = true;
    ClearPrintHistory();
    Run(a, f);
    EXPECT_EQ(Scr_TestLog().size(), 29u) << "frames 1 to 29 start their thread, 30 and 31 are refused";
    EXPECT_NE(PrintHistory().find("script stack overflow (too many embedded function calls)"),
              std::string::npos);
    Scr_IncTime(SCRIPTINSTANCE_SERVER);
    Scr_IncTime(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(Scr_TestCheckStore(SCRIPTINSTANCE_SERVER), "");
}

} // namespace

namespace
{
void DropSv()
{
    Com_Error(ERR_DROP, "\x15"
                        "dropped by a builtin");
}

void NewStructSv()
{
    Scr_AddStruct(SV);
}

// A drop a builtin raises unwinds out of the thread that called it, resumed from its wait with an array in
// a local and a string on its stack, and out of a caller waiting for it: the level's shutdown that follows
// the error gives back every entry but the interpreter's spare value.
TEST_F(ScriptVmTest, ADropRaisedByABuiltinLeavesNothingAfterTheShutdown)
{
    // t() { a = []; a[0] = 1; wait 0.05; f("x"); }  f(s) { drop(); }
    ScrAssembler a(SV);
    auto t = a.NewLabel(), f = a.NewLabel();
    a.Bind(f).Params({1}).Builtin(DropSv, 0).Op(OP_DecTop).Op(OP_End);
    a.Bind(t).Params({}).Op(OP_CreateLocalVariable).U16(1);
    a.Op(OP_EmptyArray).Op(OP_SetLocalVariableFieldCached0);
    a.Int(1).Op(OP_GetZero).Op(OP_EvalLocalArrayRefCached0).Op(OP_SetVariableField);
    a.Op(OP_GetFloat).F32(0.05f).Op(OP_Wait);
    a.Op(OP_PreFunctionCall).String("x").Call(OP_ScriptFunctionCall, f).Op(OP_DecTop).Op(OP_End);
    a.Install();
    Run(a, t);
    Scr_IncTime(SV);
    const CaughtComError caught = CatchComError([] { Scr_IncTime(SV); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message, "\x15"
                              "dropped by a builtin");
    ExpectAnEmptyStoreAfterTheShutdown();
}

// The level's end frees its entities before it shuts the interpreter down, and their frees notify: the
// notify's own arguments take the interrupted call's place on the stack, and its arguments go once.
TEST_F(ScriptVmTest, ANotifyBeforeTheShutdownAfterADropLetsTheInterruptedArgumentsGoOnce)
{
    // f() { drop(spawnstruct(), "x" + 1, []); }
    ScrAssembler a(SV);
    auto f = a.NewLabel();
    a.Bind(f).Params({}).Op(OP_EmptyArray).String("x").Int(1).Op(OP_Plus).Builtin(NewStructSv, 0);
    a.Builtin(DropSv, 3).Op(OP_DecTop).Op(OP_End);
    a.Install();
    const CaughtComError caught = CatchComError([&] { Run(a, f); });
    EXPECT_TRUE(caught.raised);
    Scr_AddInt(7, SV);
    Scr_NotifyNum(SV, 0, 0, Str("freed"), 1);
    EXPECT_EQ(SL_FindString("x1", SV), 0u) << "the notify's push let the arguments go";
    ExpectAnEmptyStoreAfterTheShutdown();
}
} // namespace
