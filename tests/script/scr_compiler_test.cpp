// The script compiler and loader: golden bytecode of the emission rules, local variables and their
// blocks, control flow, calls and linking, compile errors, and scripts run end to end from raw files.
#include "scr_compiler_fixture.h"
#include "scr_nesting_cases.h"

#include "host/dvd/dvd_control.h"

namespace
{
// Compiler and variable state such as gScrVarPub is indexed by script instance, so nearly each
// call here has to name one. Run and LoadHandles fall back to the server when the argument is left
// out, which is why the client tests pass CL to both.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

using Log = std::vector<std::string>;

// ---- golden bytecode -------------------------------------------------------------------------------

TEST_F(ScriptCompilerTest, IntegerConstantsTakeTheShortestOpcode)
{
    // The values sit on either side of each width limit, so an off-by-one in choosing the opcode
    // shows up. 255 still fits a byte and 256 needs a short; 65535 still fits a short and 65536
    // needs a full integer.
    const struct
    {
        const char* value;
        // Negative constants carry their magnitude in the short forms, so -255 is GetNegByte 255.
        // At -65536 the magnitude no longer fits 16 bits and the signed value itself is stored by
        // GetInteger.
        const char* code;
    } cases[] = {
        {"0", "GetZero"},
        {"1", "GetByte 1"},
        {"255", "GetByte 255"},
        {"256", "GetUnsignedShort 256"},
        {"65535", "GetUnsignedShort 65535"},
        {"65536", "GetInteger 65536"},
        {"-1", "GetNegByte 1"},
        {"-255", "GetNegByte 255"},
        {"-256", "GetNegUnsignedShort 256"},
        {"-65535", "GetNegUnsignedShort 65535"},
        {"-65536", "GetInteger -65536"},
        {"2147483647", "GetInteger 2147483647"},
    };
    for (const auto& c : cases)
    {
        // The constant is wrapped in the smallest function that uses it. All cases share the same
        // prefix and suffix, so a mismatch can only come from the constant's opcode or from the
        // frame around it, and the streamed value tells which case failed.
        EXPECT_EQ(Compile(std::string("main() { x = ") + c.value + "; }"),
                  std::string("End; CheckClearParams; ") + c.code +
                      "; CreateLocalVariable 1; SetLocalVariableFieldCached0; End")
            << c.value;
        // The program is released before the next case, so each compile starts from an empty
        // program and the leading End and the name numbers come out the same each time.
        Scr_FreeScripts(SV, 1);
    }
}

// Each case is one file; "End; " of the first function and the function's parameters are part of it.
TEST_F(ScriptCompilerTest, GoldenBytecodeOfTheEdgeCases)
{
    // Names appear as numbers in the order they are first emitted. In main(e) { self.a = level.b;
    // ... } the parameter e is 1, then b is 2 and a is 3, because the right side of an assignment
    // is emitted before its target. Call arguments are emitted last to first, so print(a, b, e[0])
    // reads e[0] before b and a.
    const struct
    {
        const char* source;
        // Jump operands are distances from the byte after the operand. "JumpOnTrue 4" skips
        // GetByte 1 (two bytes), Wait and the inner End. For while (1) wait 1 the body starts at
        // 2, JumpBack is at 5 with its operand at 6 and 7, so "JumpBack 6" leads from 8 back to 2.
        // A call's @1 is the position of f, just behind the End at 0.
        const char* code;
    } cases[] = {
        // constant folding
        {"main() { x = 2 * 3 + 1; }",
         "End; CheckClearParams; GetByte 7; CreateLocalVariable 1; SetLocalVariableFieldCached0; End"},
        {"main() { x = (1, 2, 3); }", "End; CheckClearParams; GetVector (1, 2, 3); CreateLocalVariable 1; "
                                      "SetLocalVariableFieldCached0; End"},
        {"main(a) { x = (1, a, 3); }", "End; SafeCreateVariableFieldCached 1; CheckClearParams; GetByte 3; "
                                       "EvalLocalVariableCached0; GetByte 1; "
                                       "Vector; CreateLocalVariable 2; SetLocalVariableFieldCached0; End"},
        {"main(b) { a = b + 1; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLocalVariableCached0; GetByte 1; Plus; "
         "CreateLocalVariable 2; SetLocalVariableFieldCached0; End"},
        {"main(b) { a = 1 + b; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; GetByte 1; EvalLocalVariableCached0; Plus; "
         "CreateLocalVariable 2; SetLocalVariableFieldCached0; End"},
        {"main() { x = !1; y = ~0; }",
         "End; CheckClearParams; GetByte 1; BoolNot; CreateLocalVariable 1; SetLocalVariableFieldCached0; "
         "GetZero; "
         "BoolComplement; CreateLocalVariable 2; SetLocalVariableFieldCached0; End"},
        {"main() { x = \"a\" + \"b\"; y = 1.5 * 2; }",
         "End; CheckClearParams; GetString \"ab\"; CreateLocalVariable 1; SetLocalVariableFieldCached0; "
         "GetFloat 3; "
         "CreateLocalVariable 2; SetLocalVariableFieldCached0; End"},
        // a method call on self is a plain call
        {"f() {} main() { self f(); f(); self f(1); f(1); }",
         "End; CheckClearParams; End; CheckClearParams; ScriptFunctionCallNoParams @1; DecTop; "
         "ScriptFunctionCallNoParams @1; DecTop; PreFunctionCall; GetByte 1; ScriptFunctionCall @1; DecTop; "
         "PreFunctionCall; GetByte 1; ScriptFunctionCall @1; DecTop; End"},
        {"f() {} main() { self thread f(); }",
         "End; CheckClearParams; End; CheckClearParams; ScriptThreadCall @1 0; DecTop; End"},
        // if (!a) jumps on true
        {"main(a) { if (!a) wait 1; }", "End; SafeCreateVariableFieldCached 1; CheckClearParams; "
                                        "EvalLocalVariableCached0; JumpOnTrue 4; GetByte 1; "
                                        "Wait; End; End"},
        // local indices: 5 has its own opcode, 6 takes a byte, an array read on a local merges
        {"main(a, b, c, d, e, f, g) { print(a, b, e[0]); }",
         "End; SafeCreateVariableFieldCached 1; SafeCreateVariableFieldCached 2; "
         "SafeCreateVariableFieldCached 3; "
         "SafeCreateVariableFieldCached 4; SafeCreateVariableFieldCached 5; SafeCreateVariableFieldCached 6; "
         "SafeCreateVariableFieldCached 7; CheckClearParams; GetZero; EvalLocalArrayCached 2; "
         "EvalLocalVariableCached5; EvalLocalVariableCached 6; CallBuiltin3 0; DecTop; End"},
        // field access and assignment on self, level and a local
        {"main(e) { self.a = level.b; e.c = 1; x = e.c; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLevelFieldVariable 2; "
         "SetSelfFieldVariableField "
         "3; GetByte 1; EvalLocalVariableObjectCached 0; EvalFieldVariableRef 4; SetVariableField; "
         "EvalLocalVariableObjectCached 0; EvalFieldVariable 4; CreateLocalVariable 5; "
         "SetLocalVariableFieldCached0; End"},
        // assigning undefined clears an element or a field
        {"main(a) { a[1] = undefined; a.f = undefined; a = undefined; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; GetByte 1; EvalLocalVariableRefCached0; "
         "ClearArray; "
         "EvalLocalVariableObjectCached 0; ClearFieldVariable 2; GetUndefined; SetLocalVariableFieldCached0; "
         "End"},
        // the last if/else of a function ends its first branch with End and a 4-byte 0
        {"main(a) { if (a) wait 1; else wait 2; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLocalVariableCached0; JumpOnFalse 8; "
         "GetByte 1; "
         "Wait; End; End; End; End; End; GetByte 2; Wait; End; End"},
        {"main(a) { if (a) wait 1; else wait 2; wait 3; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLocalVariableCached0; JumpOnFalse 8; "
         "GetByte 1; "
         "Wait; Jump 3; GetByte 2; Wait; GetByte 3; Wait; End"},
        // loops: a true constant condition has no test
        {"main() { while (1) wait 1; }", "End; CheckClearParams; GetByte 1; Wait; JumpBack 6; End"},
        {"main() { for (;;) wait 1; }", "End; CheckClearParams; GetByte 1; Wait; JumpBack 6; End"},
        {"main() { while (2.5) wait 1; }", "End; CheckClearParams; GetByte 1; Wait; JumpBack 6; End"},
        {"main() { while (\"\") wait 1; }",
         "End; CheckClearParams; GetString \"\"; JumpOnFalse 6; GetByte 1; Wait; JumpBack 12; End"},
        {"main() { for (i = 0; i < 3; i++) wait 1; }",
         "End; CheckClearParams; GetZero; CreateLocalVariable 1; SetLocalVariableFieldCached0; "
         "EvalLocalVariableCached0; GetByte 3; Less; JumpOnFalse 9; GetByte 1; Wait; "
         "EvalLocalVariableRefCached0; Inc; "
         "SetVariableField; JumpBack 16; End"},
        // break and continue chains
        {"main(a) { while (a) { if (a) break; continue; } }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLocalVariableCached0; JumpOnFalse 17; "
         "EvalLocalVariableCached0; JumpOnFalse 5; Jump 8; Jump 0; JumpBack 21; End"},
        // a switch table: sorted by key descending, default (0) last
        {"main(x) { switch (x) { case 1: case \"a\": default: } }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; EvalLocalVariableCached0; Switch 1; "
         "EndSwitch [3] "
         "8388609:@11 \"a\":@11 0:@11; End"},
        {"main(x) { switch (x) { } }", "End; SafeCreateVariableFieldCached 1; CheckClearParams; "
                                       "EvalLocalVariableCached0; Switch 1; EndSwitch [0]; "
                                       "End"},
        // compound assignment emits the target twice, ++ once
        {"main(a) { a[sum()] += 1; a[sum()]++; }",
         "End; SafeCreateVariableFieldCached 1; CheckClearParams; CallBuiltin0 0; EvalLocalArrayCached 0; "
         "GetByte 1; "
         "Plus; CallBuiltin0 0; EvalLocalArrayRefCached0; SetVariableField; CallBuiltin0 0; "
         "EvalLocalArrayRefCached0; Inc; SetVariableField; End"},
        // notify, waittill, waittillmatch, endon
        {"main() { self notify(\"n\", 1, 2); self waittill(\"w\", p, q); self waittillmatch(\"m\", 3); "
         "self endon(\"e\"); print(p, q); }",
         "End; CheckClearParams; PreNotify; GetByte 2; GetByte 1; GetString \"n\"; Self; Notify; GetString "
         "\"w\"; "
         "Self; Waittill; CreateLocalVariable 1; SafeSetWaittillVariableFieldCached 0; CreateLocalVariable "
         "2; "
         "SafeSetWaittillVariableFieldCached 0; ClearParams; GetByte 3; GetString \"m\"; Self; WaittillMatch "
         "1; "
         "ClearParams; GetString \"e\"; Self; EndOn; EvalLocalVariableCached0; EvalLocalVariableCached1; "
         "CallBuiltin2 0; DecTop; End"},
        // builtins with more than five arguments take a count byte
        {"main() { print(1, 2, 3, 4, 5, 6); }", "End; CheckClearParams; GetByte 6; GetByte 5; GetByte 4; "
                                                "GetByte 3; GetByte 2; GetByte 1; CallBuiltin 6 0; "
                                                "DecTop; End"},
    };
    for (const auto& c : cases)
    {
        // The disassembly is compared as one string, so a change of opcode, operand or order fails
        // the case. When an emission rule changes on purpose, the golden text has to change with
        // it.
        EXPECT_EQ(Compile(c.source), c.code) << c.source;
        Scr_FreeScripts(SV, 1);
    }
}

// The emitted code holds a single JumpOnTrue for if (!a), yet the checksum must count BoolNot and
// JumpOnFalse as if they had not been merged. The parameter is counted the same way: two opcodes
// in the sum for the one SafeCreateVariableFieldCached in the code.
TEST_F(ScriptCompilerTest, MergedJumpStillFoldsBothOpcodesIntoTheChecksum)
{
    // The running checksum is read before compiling because the expected value has to continue
    // from whatever it held at that point.
    const unsigned int start = gScrVarPub[SV].checksum;
    Compile("main(a) { if (!a) wait 1; }");
    // Replays the fold by hand. An opcode turns the sum into sum * 31 + op, so 10 followed by
    // opcode 3 gives 313; the -1 entry stands for the step that adds one, so 10 becomes 11. The
    // arithmetic is unsigned and may wrap.
    unsigned int sum = start;
    // The body's implicit end inside the if is replaced by the saved checksum plus one.
    for (int op : std::initializer_list<int>{OP_End, OP_CreateLocalVariable, OP_SafeSetVariableFieldCached0,
                                             OP_CheckClearParams, OP_EvalLocalVariableCached0, OP_BoolNot,
                                             OP_JumpOnFalse, OP_GetByte, OP_Wait, -1, OP_End})
        sum = op < 0 ? sum + 1 : sum * 31 + static_cast<unsigned int>(op);
    EXPECT_EQ(gScrVarPub[SV].checksum, sum);
}

// An operand's place depends on where its opcode ends, so the tests steer the opcode to a chosen
// address with filler statements and then read the raw program bytes. The disassembly alone would
// not show skipped bytes.
TEST_F(ScriptCompilerTest, OperandsArePlacedNearAndStrict)
{
    // End@0, CheckClearParams@1, waittillframeend@2, then two bytes per "wait 0;".
    const auto intAt = [&](int waits)
    {
        // The single waittillframeend makes the start of the filler odd: three bytes come first,
        // then GetZero and Wait for each "wait 0;". GetInteger therefore lands at 3 + 2 * waits.
        std::string text = "main() { waittillframeend;";
        for (int i = 0; i < waits; ++i)
            text += " wait 0;";
        return text + " wait 100000; }";
    };
    // GetInteger at 29: its operand would start 2 bytes before the boundary, so it moves to 32.
    Compile(intAt(13));
    // 3 + 2 * 13 = 29. Asserting the opcode first makes sure the address arithmetic holds, since
    // the operand checks below would mean nothing if the filler changed size.
    ASSERT_EQ(Program()[29], OP_GetInteger);
    int32_t v;
    // Copying the bytes reads the operand without assuming that the buffer may be accessed as an
    // int32_t at this address.
    std::memcpy(&v, Program() + 32, 4);
    EXPECT_EQ(v, 100000);
    // The moved operand fills 32 to 35, so the next opcode follows at 36 with no further gap.
    EXPECT_EQ(Program()[36], OP_Wait);
    Scr_FreeScripts(SV, 1);
    // GetInteger at 27: the operand starts 4 bytes before the boundary and stays.
    Compile(intAt(12));
    // 3 + 2 * 12 = 27, so the byte after the opcode is 28, already a multiple of four, and the
    // operand ends right before the Wait at 32.
    ASSERT_EQ(Program()[27], OP_GetInteger);
    std::memcpy(&v, Program() + 28, 4);
    EXPECT_EQ(v, 100000);
    EXPECT_EQ(Program()[32], OP_Wait);
    Scr_FreeScripts(SV, 1);
    // A vector whose opcode ends at 1 mod 4 skips three bytes, the last holding OP_GetVector.
    Compile("main() { waittillframeend; waittillframeend; x = (1, 2, 3); }");
    // End, CheckClearParams and the two waittillframeend fill 0 to 3, which puts GetVector at 4.
    // Its opcode ends at 5 and the three floats begin at the next multiple of four, 8.
    ASSERT_EQ(Program()[4], OP_GetVector);
    EXPECT_EQ(Program()[5], 0);
    EXPECT_EQ(Program()[6], 0);
    // The skipped bytes are part of the expected output: 5 and 6 are zero and 7 repeats the
    // opcode, so code that fills the gap differently fails here even when the floats are right.
    EXPECT_EQ(Program()[7], OP_GetVector);
    float f[3];
    std::memcpy(f, Program() + 8, 12);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[2], 3.0f);
}

TEST_F(ScriptCompilerTest, ThirtyTwoPendingConstantsCompileAndThirtyThreeDoNot)
{
    // Builds "1 + (1 + (y))" for n = 2. The innermost operand is a parameter, so no sum can be
    // folded and each left-hand constant stays pending until the compiler comes back out of the
    // parentheses.
    const auto nested = [](int n)
    {
        std::string e = "y";
        for (int i = 0; i < n; ++i)
            e = "1 + (" + e + ")";
        return "main(y) { x = " + e + "; }";
    };
    Compile(nested(32));
    Scr_FreeScripts(SV, 1);
    const CompileFailure f = FailText(nested(33));
    EXPECT_EQ(f.message, ErrorText("VALUE_STACK_SIZE exceeded"));
}

// ---- developer code --------------------------------------------------------------------------------

TEST_F(ScriptCompilerTest, DeveloperCodeIsDiscardedWithDeveloperScriptingOff)
{
    // The same source is compiled with developer scripting off and then on. Off, it must give the
    // bytecode of the source without the block; on, the block adds code but must leave the
    // checksum as it was.
    const char* withBlock = "main() { wait 1; /# print(1); x = 2; #/ wait 2; }";
    const unsigned int start = gScrVarPub[SV].checksum;
    const std::string off = Compile(withBlock);
    const unsigned int offChecksum = gScrVarPub[SV].checksum - start;
    Scr_FreeScripts(SV, 1);
    // The checksum has to be put back to the same start before each compile. Each opcode
    // multiplies the running sum by 31, so equal code gives equal differences only from equal
    // starting values.
    gScrVarPub[SV].checksum = start;
    EXPECT_EQ(off, Compile("main() { wait 1; wait 2; }"));
    EXPECT_EQ(gScrVarPub[SV].checksum - start, offChecksum);
    Scr_FreeScripts(SV, 1);

    Scr_Settings(1, 1, 0, SV);
    gScrVarPub[SV].checksum = start;
    // The local x belongs to the developer block, so the block ends with RemoveLocalVariables 1.
    // Ordinary code after it then sees the same local indices as with the block discarded.
    EXPECT_EQ(Compile(withBlock),
              "End; CheckClearParams; GetByte 1; Wait; GetByte 1; CallBuiltin1 0; DecTop; "
              "GetByte 2; CreateLocalVariable 1; SetLocalVariableFieldCached0; "
              "RemoveLocalVariables 1; GetByte 2; Wait; End");
    // The bytecode is longer now, but the difference still equals the one taken with developer
    // scripting off: nothing inside the block may be folded into the checksum.
    EXPECT_EQ(gScrVarPub[SV].checksum - start, offChecksum);
    Scr_FreeScripts(SV, 1);

    // prof_begin and prof_end: two bytes with developer scripting on, nothing without.
    EXPECT_EQ(Compile("main() { prof_begin(\"a\"); prof_end(\"a\"); }"),
              "End; CheckClearParams; ProfBegin 0; ProfEnd 0; End");
    Scr_FreeScripts(SV, 1);
    // Developer scripting is switched off again so that the same two calls can be shown to leave
    // no bytes behind.
    Scr_Settings(0, 0, 0, SV);
    EXPECT_EQ(Compile("main() { prof_begin(\"a\"); prof_end(\"a\"); }"), "End; CheckClearParams; End");
}

TEST_F(ScriptCompilerTest, LastIfElseBeforeDeveloperBlocksKeepsTheChecksum)
{
    // Whether the if/else is the last statement depends on the setting. With the block discarded
    // nothing follows it, so the first branch may end the function outright; with the block kept
    // there is code behind it and the branch has to jump over the else part.
    const char* text = "main(a) { if (a) wait 1; else wait 2; /# wait 3; #/ }";
    const unsigned int start = gScrVarPub[SV].checksum;
    const std::string off = Compile(text);
    const unsigned int offChecksum = gScrVarPub[SV].checksum - start;
    // Only the telling piece of the bytecode is searched for: the End and its four zero bytes,
    // which the disassembly prints as five End in a row, followed by the else branch.
    EXPECT_NE(off.find("Wait; End; End; End; End; End; GetByte 2"), std::string::npos) << off;
    Scr_FreeScripts(SV, 1);
    Scr_Settings(1, 1, 0, SV);
    gScrVarPub[SV].checksum = start;
    const std::string on = Compile(text);
    EXPECT_NE(on.find("Wait; Jump "), std::string::npos) << on;
    // The two layouts differ in their opcodes, End against Jump, so equality here shows that the
    // checksum does not depend on which of them was chosen.
    EXPECT_EQ(gScrVarPub[SV].checksum - start, offChecksum);
}

TEST_F(ScriptCompilerTest, DeveloperBuiltinsAndFunctions)
{
    // A developer-only builtin as a statement is developer code of its own.
    EXPECT_EQ(Compile("main() { devprint(1); wait 1; }"), "End; CheckClearParams; GetByte 1; Wait; End");
    Scr_FreeScripts(SV, 1);
    // The first ordinary and the first developer function are each preceded by one End.
    Scr_Settings(1, 1, 0, SV);
    // Reading the Ends in order: one ahead of d, one closing d's empty body, one ahead of main as
    // the first ordinary function, and the last closing main.
    EXPECT_EQ(Compile("/# d() {} #/ main() { devprint(1); }"),
              "End; CheckClearParams; End; End; CheckClearParams; GetByte 1; CallBuiltin1 0; DecTop; End");
    Scr_FreeScripts(SV, 1);
    Scr_Settings(0, 0, 0, SV);
    // With developer scripting off, d and e leave nothing, not even the End that would come ahead
    // of the first developer function, so the program is the same as for main alone.
    EXPECT_EQ(Compile("/# d() { wait 1; } #/ main() {} /# e() {} #/"), "End; CheckClearParams; End");
}

// ---- compile errors --------------------------------------------------------------------------------

struct ErrorCase
{
    // A whole source file. The word SELF in it is replaced by the test with the path of the file
    // being compiled, which differs between server and client.
    const char* source;
    const char* message;
    // Counted in characters from 0. For "main() { x = 1 / 0; }" the value 15 is the division sign,
    // not the start of the expression at 13.
    int pos; // the source position reported, -1 for a link-time error (a code position)
};

// The position is not always where the offending statement stands. A repeated case is reported at
// the second case (38), but all three "missing case statement" sources report the closing brace of
// main: 48, 48 and 47, even with a while loop around the switch.
const ErrorCase kErrorCases[] = {
    // expressions
    {"main() { x = (1, \"s\", 3); }", "type string is not a float", 17},
    {"main() { x = 1 / 0; }", "divide by 0", 15},
    {"main() { x = (1, 2); }", "expression list must have 1 or 3 parameters", 13},
    {"main(x) { y = (x + 1).f; }", "not an object", 14},
    {"main() { b = a[0]; }", "uninitialised variable 'a'", 13},
    {"main() { x = #animtree; }", "#using_animtree was not specified", 13},
    {"main() { x = $e1; }", "$ can only be used in the script debugger", 13},
    {"main() { $e1 = 1; }", "$ and self field can only be used in the script debugger", 9},
    {"main() { x = level.self; }", "self field can only be used in the script debugger", 13},
    {"main() { x = self breakon(1); }", "illegal function name", 18},
    {"main() { level[0] = 1; }", "not an lvalue", 9},
    // locals
    {"main(x) { if (x) y = 1; print(y); }", "uninitialised variable 'y'", 30},
    {"main(x) { while (x) { if (x) { z = 1; break; } } print(z); }", "uninitialised variable 'z'", 55},
    {"main(x) { switch (x) { case 1: z = 1; break; } print(z); }", "uninitialised variable 'z'", 53},
    {"main() { x++; }", "uninitialised variable 'x'", 9},
    {"main() { return; x = 1; }", "unreachable code", 17},
    // statements
    {"main() { while (0) {} }", "conditional expression cannot be always false", 9},
    {"main() { for (; 0.0;) {} }", "conditional expression cannot be always false", 9},
    {"main(x) { switch (x) { case 1: break; case 1: break; } }", "duplicate case expression", 38},
    {"main(x) { switch (x) { wait 1; case 1: break; } }", "missing case statement", 48},
    {"main(x) { switch (x) { case 1: break; wait 1; } }", "missing case statement", 48},
    {"main(x) { while (x) { switch (x) { wait 1; } } }", "missing case statement", 47},
    {"main(x) { switch (x) { case x: break; } }", "case expression must be an int or string", 23},
    {"main(x) { switch (x) { case 9000000: break; } }", "case index 9000000 out of range", 23},
    {"main() { case 1: }", "illegal case statement", 9},
    {"main() { default: }", "illegal default statement", 9},
    {"main() { break; }", "illegal break statement", 9},
    {"main() { continue; }", "illegal continue statement", 9},
    {"main(x) { switch (x) { case 1: continue; } }", "illegal continue statement", 31},
    {"main() { while (1) { break; break; } }", "illegal break statement", 28},
    {"main() { /# /# #/ #/ }", "cannot recurse /#", 12},
    {"main() { /# x = y; #/ }", "uninitialised variable 'y'", 16},
    // functions
    {"f() {} f() {}", "function 'f' already defined", 7},
    {"/# /# #/", "cannot recurse /#", 3},
    {"#/", "#/ has no matching /#", 0},
    {"/# main() {}", "/# has no matching #/", 0},
    {"/# #using_animtree(\"a\"); #/", "cannot put #using_animtree inside /# ... #/ comment", 3},
    {"main() { x = devprint(1); }",
     "return value of developer command can not be accessed if not in a /# ... #/ "
     "comment",
     13},
    {"main() { g(); }", "unknown function", -1},
    {"main() { maps\\other::g(); }", "Could not find script 'maps/other'", 9},
    {"main() { SELF::g(); }", "unknown function", -1},
    // tokens
    {"main() { x = \"\\q\" }", "bad syntax", 18},
};

TEST_F(ScriptCompilerTest, EveryCompileErrorHasItsBannerMessageAndPosition)
{
    // Both instances run the whole table, because the file's path, the banner and the texts built
    // by ErrorText and LinkErrorText depend on the instance.
    for (scriptInstance_t inst : {SV, CL})
    {
        for (const ErrorCase& c : kErrorCases)
        {
            // The history is emptied for each source; otherwise the banner printed for an earlier
            // one would satisfy the search at the end of the loop.
            ClearPrintHistory();
            std::string source = c.source;
            const size_t self = source.find("SELF");
            // Most sources lack the placeholder and pass through unchanged. Where it stands, the
            // call becomes a far reference from the file to itself, which must fail at link time
            // like any other reference to a missing function.
            if (self != std::string::npos)
                source.replace(self, 4, inst == SV ? "maps\\test" : "clientscripts\\test");
            const CompileFailure f = FailText(source, inst);
            ASSERT_TRUE(f.raised) << c.source;
            EXPECT_EQ(f.code, ERR_DROP) << c.source;
            // A negative position selects the link error text. Those errors carry a code position
            // instead of a source position, so the comparison of pos below is skipped for them.
            EXPECT_EQ(f.message, c.pos < 0 ? LinkErrorText(c.message, inst) : ErrorText(c.message, inst))
                << c.source;
            if (c.pos >= 0)
            {
                EXPECT_EQ(static_cast<int>(f.pos), c.pos) << c.source;
            }
            const std::string banner = std::string("******* ") + (inst == SV ? "Server" : "Client") +
                                       " script compile error *******";
            // The banner is searched for rather than compared whole, since other output may
            // surround it in the print history.
            EXPECT_NE(PrintHistory().find(banner), std::string::npos) << c.source;
        }
    }
}

TEST_F(ScriptCompilerTest, LimitsAreCompileErrors)
{
    // 64 locals in one block compile; the 65th stops the load.
    const auto locals = [](int n)
    {
        std::string text = "main() {";
        for (int i = 0; i < n; ++i)
            text += " v" + std::to_string(i) + " = 1;";
        return text + " }";
    };
    // The names run from v0 to v63, all in one block. The failing counterpart below is compared
    // with the bare message, without the text ErrorText would build around it.
    Compile(locals(64));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailText(locals(65)).message, "LOCAL_VAR_STACK_SIZE exceeded");
    // Two continue paths of one loop with disjoint names must not take a block past 64 names.
    std::string two = "main(c) { while (c) { if (c) {";
    for (int i = 0; i < 40; ++i)
        two += " a" + std::to_string(i) + " = 1;";
    two += " continue; }";
    for (int i = 0; i < 40; ++i)
        two += " b" + std::to_string(i) + " = 1;";
    two += " } }";
    EXPECT_EQ(FailText(two).message, "LOCAL_VAR_STACK_SIZE exceeded");

    // 255 builtin arguments compile, 256 do not.
    const auto args = [](int n)
    {
        // The first argument is written here and the loop starts at 1, so n is the exact argument
        // count. 255 is also the largest count that the one-byte operand of CallBuiltin can hold.
        std::string text = "main() { print(0";
        for (int i = 1; i < n; ++i)
            text += ", 0";
        return text + "); }";
    };
    Compile(args(255));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailText(args(256)).message, ErrorText("parameter count exceeds 256"));
    // waittillmatch has its own count of the values that follow the name, so it needs its own
    // case. The name "n" is written first and the loop then adds 256 values.
    std::string match = "main() { self waittillmatch(\"n\"";
    for (int i = 0; i < 256; ++i)
        match += ", 0";
    EXPECT_EQ(FailText(match + "); }").message, ErrorText("parameter count exceeds 256"));

    // A forward jump that does not fit its 16-bit operand is refused, not truncated.
    std::string big = "main(x) { if (x) {";
    for (int i = 0; i < 11000; ++i)
        big += " wait 100000;";
    big += " } }";
    EXPECT_EQ(FailText(big).message, ErrorText("jump offset exceeds 65535 bytes"));
    // The operand stack of one thread: its depth plus 32 entries per level of call depth.
    const auto nested = [](int ones)
    {
        // Arguments are emitted last to first, so the row of 1s is already on the operand stack
        // when g() is called as the first argument. That adds the entries of a deeper call level
        // on top of them, and one more constant, 61 instead of 60, tips it over. The function f
        // declares one parameter, yet more arguments compile.
        std::string text = "g() {} f(a) {} main() { f(g()";
        for (int i = 0; i < ones; ++i)
            text += ", 1";
        return text + "); }";
    };
    Compile(nested(60));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailText(nested(61)).message, ErrorText("function exceeds operand stack size"));
    // The precache entries of one load.
    std::string far = "main() {";
    for (int i = 0; i < 1025; ++i)
        far += " maps\\f" + std::to_string(i) + "::g();";
    EXPECT_EQ(FailText(far + " }").message, "MAX_PRECACHE_ENTRIES exceeded");
    // A long operator chain nests the tree like any nesting: past the parser's limit it is bad syntax,
    // never a stack overflow while the compiler walks it.
    const auto chain = [](int n)
    {
        // Left-associative operators put each earlier sum one level deeper in the tree, so n
        // additions nest n levels without a single parenthesis.
        std::string text = "main(a) { x = a";
        for (int i = 0; i < n; ++i)
            text += " + a";
        return text + "; }";
    };
    // The chain stays three short of the limit, which leaves room for the levels that the function
    // and the assignment around the expression take up.
    Compile(chain(SCR_MAX_NESTING - 3));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailText(chain(100000)).message, ErrorText("bad syntax"));
    // A token longer than the scanner's buffer is an error, never an overrun.
    EXPECT_EQ(FailText("main() { " + std::string(20000, 'a') + " = 1; }").message,
              ErrorText("max token length exceeded"));
}

// A file nested to the limit in any way is compiled through, whatever the build's frames: the walks of
// its tree stay within the stack. Nestings that hold a value on the operand stack per level end in the
// operand stack's own limit.
TEST_F(ScriptCompilerTest, FilesNestedToTheLimitCompile)
{
    // The table gives, for each kind of nesting, a generator for the source and the deepest level
    // allowed. A new kind added there is covered here without further changes.
    for (const ScrNestingCase& c : ScrNestingCases())
    {
        SCOPED_TRACE(c.kind);
        // FailText hands the error back instead of letting it escape, so both outcomes can be
        // judged: either the file compiles, or it ends in the one error accepted below. Any other
        // message fails the test.
        const CompileFailure f = FailText(c.file(c.atLimit));
        if (f.raised)
        {
            EXPECT_EQ(f.message, ErrorText("function exceeds operand stack size"));
        }
    }
}

// ---- local variables -------------------------------------------------------------------------------

TEST_F(ScriptCompilerTest, LocalsFollowTheirBlocks)
{
    // Parameters first, then locals in the order first met: a is the oldest.
    EXPECT_EQ(
        Compile("main(a, b) { c = 1; print(a); }"),
        "End; SafeCreateVariableFieldCached 1; SafeCreateVariableFieldCached 2; CheckClearParams; GetByte 1; "
        "CreateLocalVariable 3; SetLocalVariableFieldCached0; EvalLocalVariableCached2; CallBuiltin1 0; "
        "DecTop; End");
    Scr_FreeScripts(SV, 1);
    // Each source reads a local that is certain to be set: in both branches, in the one branch
    // that does not return, on the only way out of while (1), or in each case of a switch with a
    // default. The last two check that writing an element creates the array and that parentheses
    // do not hide an object.
    const char* compiles[] = {
        "main(x) { if (x) y = 1; else y = 2; print(y); }",
        "main(x) { if (x) { y = 1; } else { return; } print(y); }",
        "main(c) { while (1) { if (c) { z = 1; break; } } print(z); }",
        "main(x) { switch (x) { case 1: z = 1; break; default: z = 2; } print(z); }",
        "main() { a[0] = 1; print(a[0]); }",
        "main(x) { x.f = 1; print((x).f); }",
    };
    for (const char* text : compiles)
    {
        // The error is caught so that a failing source is reported by name and the remaining ones
        // still run.
        CaughtComError e = CatchComError([&] { Compile(text); });
        EXPECT_FALSE(e.raised) << text << ": " << e.message;
        Scr_FreeScripts(SV, 1);
    }
}

// ---- end to end ------------------------------------------------------------------------------------

TEST_F(ScriptCompilerTest, ScriptsRunEndToEnd)
{
    // The scripts reach each function in several ways: through an include, by a far reference,
    // through a function pointer and as a thread. One log then checks linking, scheduling, control
    // flow and operators together.
    AddFiles({
        {"maps/lib.gsc", "#include maps\\util;\n"
                         "add(a, b) { return a + b; }\n"
                         "counter(n) { self endon(\"stop\"); for (i = 0; ; i++) { if (i >= n) break; "
                         "print(\"tick\", i); wait 0.1; } level notify(\"done\", n); }\n"},
        {"maps/util.gsc", "twice(x) { return x * 2; }\n"},
        {"maps/test.gsc",
         "#include maps\\lib;\n"
         "#include maps\\util;\n"
         "main() {\n"
         "  print(add(1, 2), twice(4), maps\\util::twice(5), maps\\lib::add(\"a\", \"b\"));\n"
         "  f = ::twice; print([[f]](6));\n"
         "  level thread counter(2);\n"
         "  level waittill(\"done\", n); print(\"done\", n);\n"
         "  total = 0; a = [];\n"
         "  for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 5) break; total += i; a[a.size] = i; "
         "}\n"
         "  print(total, a.size);\n"
         "  j = 0; while (1) { j++; switch (j) { case 1: print(\"one\"); break; case \"x\": break; "
         "case 2: print(\"two\"); default: print(\"default\", j); } if (j >= 3) break; }\n"
         "  v = (1, 2, 3) + (1, 1, 1); print(v, 7 % 4, 1 << 3, 5 > 2 && 0 || 1, !0, ~0);\n"
         "  /# print(\"developer\"); #/\n"
         "  level.x = 5; level.x += 2; level.x--; print(level.x);\n"
         "}\n"},
    });
    Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0], 5);
    // The thread prints "tick 0" before main goes on to its waittill, and "done 2" follows once
    // the counter has reached 2. The sum skips 2 and stops at 5: 0 + 1 + 3 + 4 = 8, in 4 elements.
    // For j = 2 the case has no break and falls into default. The developer print is absent, and 5
    // + 2 - 1 gives 6.
    EXPECT_EQ(Scr_TestLog(), (Log{"3 8 10 ab", "12", "tick 0", "tick 1", "done 2", "8 4", "one", "two",
                                  "default 2", "default 3", "(2, 3, 4) 3 8 1 1 -1", "6"}));
}

TEST_F(ScriptCompilerTest, ThreadsAndEntitiesRunOnTheClientInstance)
{
    // A .gsc file of the same name stands beside the .csc file, so loading by the wrong extension
    // would show in the log.
    AddFiles({{"clientscripts/test.csc", "main() { thread other(3); wait 0.05; print(\"main\"); }\n"
                                         "other(n) { print(\"other\", n); }\n"},
              {"clientscripts/test.gsc", "main() { print(\"wrong file\"); }"}});
    Run(LoadHandles({"clientscripts/test"}, {{"clientscripts/test", "main"}}, CL)[0], 5, CL);
    // A started thread runs at once until it waits or ends, so "other 3" precedes "main", which
    // waits first. The client instance puts "client" ahead of each line.
    EXPECT_EQ(Scr_TestLog(), (Log{"client other 3", "client main"}));
}

TEST_F(ScriptCompilerTest, DoublyEmittedFarReferenceKeepsEntriesAndCount)
{
    // The compound assignment emits maps\\b::f twice; the file named after it must still be loaded.
    AddFiles(
        {{"maps/test.gsc", "main() { a = []; a[0] = 1; a[maps\\b::f()] += 5; maps\\c::g(); print(a[0]); }"},
         {"maps/b.gsc", "f() { print(\"f\"); return 0; }"},
         {"maps/c.gsc", "g() { print(\"g\"); }"}});
    Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0]);
    // f is logged twice because the target a[maps\b::f()] is evaluated once for reading and once
    // for writing. Both calls return 0, so the element goes from 1 to 6, and the "g" shows that
    // the file named after the repeated reference was loaded too.
    EXPECT_EQ(Scr_TestLog(), (Log{"f", "f", "g", "6"}));
}

TEST_F(ScriptCompilerTest, FunctionsResolveAcrossFiles)
{
    // A forward call, a file function hiding a builtin, an included one not hiding it.
    AddFiles({{"maps/test.gsc", "#include maps\\inc;\nmain() { later(); print(\"x\"); count(1, 2); }\n"
                                "later() { maps\\b::f(); }\ncount(a, b) { print(\"own count\"); }"},
              {"maps/inc.gsc", "print(x) { }"},
              {"maps/b.gsc", "f() { print(\"b f\"); }"}});
    Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0]);
    // Each line tells which function was chosen. "x" comes from the builtin, as the included print
    // has an empty body and would have logged nothing, while "own count" shows that the file's own
    // function wins over the builtin.
    EXPECT_EQ(Scr_TestLog(), (Log{"b f", "x", "own count"}));
}

TEST_F(ScriptCompilerTest, LinkErrorsAcrossFiles)
{
    // A far reference to a file compiled later that lacks the function.
    EXPECT_EQ(Fail({{"maps/test.gsc", "main() { maps\\b::g(); }"}, {"maps/b.gsc", "f() {}"}}).message,
              LinkErrorText("unknown function"));
    // A far reference resolves only to the file's own functions, never its includes.
    EXPECT_EQ(Fail({{"maps/test.gsc", "main() { maps\\b::f(); }"},
                    {"maps/b.gsc", "#include maps\\c;\n g() {}"},
                    {"maps/c.gsc", "f() {}"}})
                  .message,
              LinkErrorText("unknown function"));
    EXPECT_EQ(
        Fail({{"maps/test.gsc", "#include maps\\c;\n#include maps\\c;\nmain() {}"}, {"maps/c.gsc", "f() {}"}})
            .message,
        ErrorText("Duplicate #include"));
    EXPECT_EQ(Fail({{"maps/test.gsc", "#include maps\\c;\nf() {}"}, {"maps/c.gsc", "f() {}"}}).message,
              ErrorText("function 'f' already defined"));
    EXPECT_EQ(Fail({{"maps/test.gsc", "#include maps\\c;\n#include maps\\d;\nmain() {}"},
                    {"maps/c.gsc", "f() {}"},
                    {"maps/d.gsc", "f() {}"}})
                  .message,
              ErrorText("function 'f' already defined"));
    // A far reference from ordinary code to a developer function of a compiled file.
    Scr_Settings(1, 1, 0, SV);
    EXPECT_EQ(Fail({{"maps/test.gsc", "#include maps\\c;\nmain() { maps\\c::d(); }"},
                    {"maps/c.gsc", "/# d() {} #/"}})
                  .message,
              LinkErrorText("normal script cannot reference a function in a /# ... #/ comment"));
    // The setting is changed between the last cases because the same source gives two different
    // errors: with developer scripting off d does not exist at all, with it on d is known but may
    // not be called from ordinary code.
    Scr_Settings(0, 0, 0, SV);
    // A function inside /# ... #/ : unknown with developer scripting off, refused with it on.
    EXPECT_EQ(Fail({{"maps/test.gsc", "/# d() {} #/ main() { d(); }"}}).message,
              LinkErrorText("unknown function"));
    Scr_Settings(1, 1, 0, SV);
    EXPECT_EQ(Fail({{"maps/test.gsc", "/# d() {} #/ main() { d(); }"}}).message,
              LinkErrorText("normal script cannot reference a function in a /# ... #/ comment"));
}

TEST_F(ScriptCompilerTest, AFailedLoadOfIncludesLeavesTheVariablesAsTheyWere)
{
    // Each fails after the compiler began gathering the included files' threads.
    const struct
    {
        // The files of one load. maps/test is the file that starts it, and the others are reached
        // from it by an include or a far reference.
        ScrFiles files;
        const char* message;
    } cases[] = {
        {{{"maps/test.gsc", "#include maps\\missing;\nmain() {}"}}, "Could not find script 'maps/missing'"},
        {{{"maps/test.gsc", "main() { maps\\missing::f(); }"}}, "Could not find script 'maps/missing'"},
        {{{"maps/test.gsc", "#include maps\\c;\n#include maps\\c;\nmain() {}"}, {"maps/c.gsc", "f() {}"}},
         "Duplicate #include"},
        {{{"maps/test.gsc", "#include maps\\c;\nf() {}"}, {"maps/c.gsc", "f() {}"}},
         "function 'f' already defined"},
        {{{"maps/test.gsc", "#include maps\\c;\n#include maps\\d;\nmain() {}"},
          {"maps/c.gsc", "f() {} g() {}"},
          {"maps/d.gsc", "g() {}"}},
         "function 'g' already defined"},
    };
    // The second case has no include and fails on a far reference; the last fails only at the
    // second included file, after the functions of the first, f and g, have been taken in.
    for (const auto& c : cases)
    {
        unsigned int objects = 0, children = 0;
        // The counts are taken afresh for each case, so a leftover is charged to the load that
        // caused it. An empty string means that the check found the store consistent; without that
        // the counts would say little.
        ASSERT_STREQ(Scr_CheckVariableStore(SV, &objects, &children, nullptr), "");
        EXPECT_EQ(Fail(c.files).message, ErrorText(c.message)) << c.message;
        unsigned int objectsAfter = 0, childrenAfter = 0;
        EXPECT_STREQ(Scr_CheckVariableStore(SV, &objectsAfter, &childrenAfter, nullptr), "") << c.message;
        // Equal numbers of objects and children before and after show that what was gathered for
        // the failed load has been given back.
        EXPECT_EQ(objectsAfter, objects) << c.message;
        EXPECT_EQ(childrenAfter, children) << c.message;
    }
}

TEST_F(ScriptCompilerTest, TheFunctionTableHoldsAThousandAndTwentyFourBuiltins)
{
    // Builtins b0, b1, ... each with a distinct entry (never called: the load fails first).
    g_scrTestGetFunction = [](scriptInstance_t, const char** pName, int*) -> BuiltinFunction
    {
        if ((*pName)[0] != 'b')
            return nullptr;
        return reinterpret_cast<BuiltinFunction>(
            static_cast<uintptr_t>(0x10000 + 16 * std::atoi(*pName + 1)));
    };
    std::string text = "main() {";
    for (int i = 0; i < 1025; ++i)
        text += " b" + std::to_string(i) + "();";
    // b0 to b1024 are 1025 distinct builtins, one more than the table holds.
    EXPECT_EQ(FailText(text + " }").message, PLAIN_TEXT "SCR_FUNC_TABLE_SIZE exceeded");
    // The refused builtin must not have been counted, so the size stays at the limit and does not
    // run past the end of the table.
    EXPECT_EQ(gScrCompilePub[SV].func_table_size, 1024);
}

TEST_F(ScriptCompilerTest, BuiltinMethodsRunOnTheirEntity)
{
    AddFiles({{"maps/test.gsc",
               "main() { self mprint(\"a\", 1); self thread other(); }\n"
               "other() { self mprint(count(1, 2, 3)); level.e = self; level.e mprint(\"b\"); }"}});
    // The handle is fetched without Run because the thread has to be started on an entity.
    const int handle = LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0];
    ASSERT_NE(handle, 0);
    // Entity number 5 becomes self of the thread. The returned thread is freed here, as the caller
    // is left holding it after the script has run.
    Scr_FreeThread(Scr_ExecEntThreadNum(SV, 5, 0, handle, 0, 0), SV);
    // "ent 5 3" shows that self is passed on to a started thread and that count(1, 2, 3) gives the
    // number of its arguments. The last line shows that an entity kept in a level field still
    // accepts methods.
    EXPECT_EQ(Scr_TestLog(), (Log{"ent 5 a 1", "ent 5 3", "ent 5 b"}));
}

TEST_F(ScriptCompilerTest, FileNamesFollowTheInstance)
{
    AddFiles({{"maps/a.gsc", "main() { print(\"maps gsc\"); }"},
              {"clientscripts/b.gsc", "main() { print(\"client gsc\"); }"},
              {"clientscripts/b.csc", "main() { print(\"client csc\"); }"}});
    // The client reads "clientscripts/..." from .csc and other names from .gsc; the server always .gsc.
    const std::vector<int> client =
        LoadHandles({"maps/a", "clientscripts/b"}, {{"maps/a", "main"}, {"clientscripts/b", "main"}}, CL);
    Run(client[0], 1, CL);
    Run(client[1], 1, CL);
    Run(LoadHandles({"clientscripts/b"}, {{"clientscripts/b", "main"}})[0]);
    EXPECT_EQ(Scr_TestLog(), (Log{"client maps gsc", "client client csc", "client gsc"}));
}

TEST_F(ScriptCompilerTest, IncludeCyclesAndLoopsInSwitches)
{
    // The two files include each other, and each calls a function of the other, so loading has to
    // stop at a file already being handled and still resolve both calls.
    AddFiles(
        {{"maps/test.gsc", "#include maps\\b;\nmain() { b(3); }\na(n) { print(\"a\", n); }"},
         {"maps/b.gsc", "#include maps\\test;\n"
                        "b(n) { for (i = 0; i < n; i++) { switch (i) { case 1: continue; default: break; } "
                        "a(i); } }"}});
    Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0]);
    // In the switch, break leaves only the switch and a(i) runs, while continue goes to the loop's
    // i++ and skips it. So 0 and 2 are logged and 1 is not.
    EXPECT_EQ(Scr_TestLog(), (Log{"a 0", "a 2"}));
}

TEST_F(ScriptCompilerTest, LoaderBookkeeping)
{
    AddFiles(
        {{"maps/test.gsc", "Main() { wait 1; }\nlater() { undefinedhere(); }"}, {"maps/b.gsc", "f() {}"}});
    // The load is begun by hand and deliberately not ended, because the state in the middle of a
    // load is what the checks below look at.
    Scr_BeginLoadScripts(SV, 1);
    const unsigned int pos = Scr_LoadScript(SV, "maps/b");
    const int len = ProgramLen();
    EXPECT_NE(pos, 0u);
    // Loading a file a second time returns the position from the first time and adds no code,
    // which the unchanged program length confirms.
    EXPECT_EQ(Scr_LoadScript(SV, "maps/b"), pos);
    EXPECT_EQ(ProgramLen(), len);
    // A missing file asked for directly gives 0 and raises nothing, unlike a missing file that a
    // script refers to.
    EXPECT_EQ(Scr_LoadScript(SV, "maps/missing"), 0u);
    // Function names are matched without regard to case: the file defines f and "F" finds it. An
    // unknown function and a file that was not loaded both give 0.
    EXPECT_NE(Scr_GetFunctionHandle(SV, "maps/b", "F"), 0);
    EXPECT_EQ(Scr_GetFunctionHandle(SV, "maps/b", "nothere"), 0);
    EXPECT_EQ(Scr_GetFunctionHandle(SV, "maps/notloaded", "f"), 0);
    // Freeing during a load ends it first.
    Scr_FreeScripts(SV, 1);
    EXPECT_FALSE(gScrCompilePub[SV].script_loading);
    EXPECT_EQ(gScrCompilePub[SV].loadedscripts, 0u);
    EXPECT_EQ(gScrVarPub[SV].programBuffer, nullptr);
    EXPECT_EQ(Scr_TestCheckStore(SV), "");

    // The empty string counts as an identifier, so a caller that needs a name has to test for
    // emptiness itself.
    EXPECT_TRUE(Scr_IsIdentifier(""));
    EXPECT_TRUE(Scr_IsIdentifier("a_9"));
    EXPECT_FALSE(Scr_IsIdentifier("a-b"));
}

TEST_F(ScriptCompilerTest, FunctionHandleOfAReferencedButUndefinedFunctionIsZero)
{
    AddFiles({{"maps/test.gsc", "main() { maps\\b::f(); }"}, {"maps/b.gsc", "g() {}"}});
    Scr_BeginLoadScripts(SV, 1);
    // The load fails at linking because b.gsc lacks f. By then the reference has already made f
    // known under maps/b, which is the state the next check needs.
    const CaughtComError e = CatchComError([&] { Scr_LoadScript(SV, "maps/test"); });
    EXPECT_TRUE(e.raised);
    // A name that is only referred to must give 0, not a handle; a caller could otherwise start a
    // thread at a function that has no code.
    EXPECT_EQ(Scr_GetFunctionHandle(SV, "maps/b", "f"), 0);
}

TEST_F(ScriptCompilerTest, RepeatedLoadsLeaveNoObjectsBehind)
{
    AddFiles({{"maps/test.gsc", "#include maps\\b;\nmain() { maps\\b::f(); g(); }"},
              {"maps/b.gsc", "f() {} g() { print(1); }"}});
    // Three rounds of load, run and free, so anything left by one round would be there for the
    // next to trip over.
    for (int i = 0; i < 3; ++i)
    {
        Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0]);
        Scr_FreeScripts(SV, 1);
    }
    // The log is not emptied by freeing the scripts, so the three runs add up to three lines.
    EXPECT_EQ(Scr_TestLog(), (Log{"1", "1", "1"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}
} // namespace
