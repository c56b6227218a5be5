// Where a debugger's step goes after an instruction: jumps by the value on the stack, calls stepped into
// or over, switch cases, and stores that follow an instruction.
#include "scr_vm_fixture.h"

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The small program is only assembled and asked about, never run: each check hands
// Scr_GetNextCodepos an opcode's address and compares the offset it returns with a label or saved
// offset.
TEST_F(ScriptVmTest, NextCodePositionFollowsTheInstruction)
{
    ScrAssembler a(SV);
    const auto skip = a.NewLabel(), callee = a.NewLabel(), table = a.NewLabel(), two = a.NewLabel(),
               other = a.NewLabel(), end = a.NewLabel();
    const int condJump = a.Offset();
    a.JumpTo(OP_JumpOnFalse, skip);
    const int inc = a.Offset();
    a.Op(OP_Inc).Op(OP_SetVariableField);
    const int afterStore = a.Offset();
    a.JumpTo(OP_Jump, skip);
    a.Bind(skip);
    const int call = a.Offset();
    a.Call(OP_ScriptFunctionCall, callee);
    const int afterCall = a.Offset();
    a.Switch(table);
    a.Bind(two).Op(OP_Nop).Bind(other).Op(OP_Abort);
    a.EndSwitch(table, {{ScrAssembler::Case::INT, 2, nullptr, two},
                        {ScrAssembler::Case::DEFAULT, 0, nullptr, other}});
    a.Bind(end);
    a.Bind(callee).Op(OP_End);
    a.Install();
    const char* base = a.Program();

    VariableValue stack[2] = {};
    // The value that a jump or switch looks at is the second slot, so top has a valid element
    // below it.
    VariableValue* top = &stack[1];
    gFs[SV].localId = 77;
    unsigned int localId = 0;
    auto next = [&](int at, int mode) -> int
    {
        // Cleared before each query, so a 77 seen afterwards was written by that very call.
        localId = 0;
        const char* pos = base + at;
        return static_cast<int>(Scr_GetNextCodepos(SV, top, pos, static_cast<uint8_t>(*pos), mode, &localId) -
                                base);
    };

    const struct
    {
        int type;
        int value;
        // Only an int 0 takes the jump. The string case also holds 0 but falls through to inc, so
        // the type counts, not just the bits.
        int expected;
    } jumps[] = {{VAR_INT, 0, a.LabelOffset(skip)}, {VAR_INT, 5, inc}, {VAR_STRING, 0, inc}};
    for (const auto& j : jumps)
    {
        top->type = j.type;
        top->u.intValue = j.value;
        EXPECT_EQ(next(condJump, 1), j.expected) << j.type << " " << j.value;
        EXPECT_EQ(localId, 77u);
    }
    // OP_Inc and the store after it count as one step: the answer lies past OP_SetVariableField,
    // not on it.
    EXPECT_EQ(next(inc, 1), afterStore);
    EXPECT_EQ(next(afterStore, 1), a.LabelOffset(skip));

    EXPECT_EQ(next(call, 1), afterCall);
    EXPECT_EQ(localId, 77u);
    // Mode 2 enters the callee, where mode 1 above stopped behind the call. The local id is then 0
    // instead of the current frame's 77.
    EXPECT_EQ(next(call, 2), a.LabelOffset(callee));
    EXPECT_EQ(localId, 0u);

    top->type = VAR_INT;
    top->u.intValue = 2;
    EXPECT_EQ(next(afterCall, 1), a.LabelOffset(two));
    top->u.intValue = 9;
    EXPECT_EQ(next(afterCall, 1), a.LabelOffset(other));
    // The union still holds the bits of 9, but a float matches neither a case nor the default, so
    // the step leaves the switch altogether.
    top->type = VAR_FLOAT;
    EXPECT_EQ(next(afterCall, 1), a.LabelOffset(end));

    // The walk ends at the debugger's own instructions (here OP_Nop after the switch) or the program end.
    Scr_TraverseScript(SV, base);
    Scr_TraverseScript(SV, base + a.LabelOffset(callee));
}
} // namespace
