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
