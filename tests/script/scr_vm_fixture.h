// A started script instance, a program assembled for it and a log that test builtins write to.
#pragma once

#include "core/com_print.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "support/scr_assembler.h"
#include "support/test_support.h"

#include <string>
#include <vector>

// What test builtins saw, one text per call.
inline std::vector<std::string>& Scr_TestLog()
{
    static std::vector<std::string> entries;
    return entries;
}

// Every message printed since the last clear, on any channel (the log-file channel included).
inline int& PrintHistoryStart()
{
    static int start;
    return start;
}
inline std::string PrintHistory()
{
    std::string text;
    for (int line = PrintHistoryStart(); line != com_consoleBufferCurLine;
         line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}
inline void ClearPrintHistory()
{
    PrintHistoryStart() = com_consoleBufferCurLine;
}

// Checks an instance's variable store and that every object's reference count matches the references
// the store itself holds plus those listed in extra (object id, count); returns the first fault.
inline std::string Scr_TestCheckStore(scriptInstance_t inst,
                                      const std::vector<std::pair<unsigned int, unsigned int>>& extra = {})
{
    const VariableListLayout& l = g_variableLayout[inst];
    std::vector<unsigned int> refs(l.parentSize);
    const char* why = Scr_CheckVariableStore(inst, nullptr, nullptr, refs.data());
    if (*why)
        return why;
    const scrVarPub_t& pub = gScrVarPub[inst];
    for (unsigned int id : {pub.levelId, pub.animId, pub.timeArrayId, pub.pauseArrayId})
        if (id)
            ++refs[id];
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
    {
        if (gScrClassMap[inst][c].id)
            ++refs[gScrClassMap[inst][c].id];
        if (gScrClassMap[inst][c].entArrayId)
            ++refs[gScrClassMap[inst][c].entArrayId];
    }
    for (const auto& e : extra)
        refs[e.first] += e.second;
    for (unsigned int id = 1; id < l.parentSize; ++id)
    {
        if (IsObjectFree(inst, id))
            continue;
        if (GetRefCount(inst, id) + 1 != refs[id])
            return "object " + std::to_string(id) + " (" + var_typename[GetObjectType(inst, id)] + ") has " +
                   std::to_string(GetRefCount(inst, id) + 1) + " references, " + std::to_string(refs[id]) +
                   " found";
    }
    return "";
}

class ScriptVmTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Scr_TestStartInstance(SCRIPTINSTANCE_SERVER);
        Scr_TestStartInstance(SCRIPTINSTANCE_CLIENT);
        Scr_TestLog().clear();
    }

    // Runs the function at label as a thread of the level and releases it.
    static void Run(ScrAssembler& a, ScrAssembler::Label label, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        Scr_FreeThread(Scr_ExecThread(inst, a.Handle(label), 0), inst);
    }

    // Ends the program, runs it from label and checks what its builtins logged, and that it left the
    // store sound and the stack empty.
    static void RunExpectingLog(ScrAssembler& a, ScrAssembler::Label label,
                                const std::vector<std::string>& expected)
    {
        a.Op(OP_End);
        a.Install();
        Run(a, label);
        EXPECT_EQ(Scr_TestLog(), expected);
        EXPECT_EQ(Scr_TestCheckStore(SCRIPTINSTANCE_SERVER), "");
        EXPECT_EQ(gScrVmPub[SCRIPTINSTANCE_SERVER].top, &gScrVmPub[SCRIPTINSTANCE_SERVER].stack[0]);
    }

    static unsigned int Str(const char* text, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        return SL_GetString(text, 1, inst);
    }
};

// Appends the debug text of every argument of the running builtin to the log, joined by spaces.
inline std::string Scr_TestArgsText(scriptInstance_t inst)
{
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(inst); ++i)
    {
        if (i)
            text += ' ';
        const int type = Scr_GetType(i, inst);
        text += type == VAR_UNDEFINED ? "undefined" : Scr_GetDebugString(i, inst);
    }
    return text;
}
