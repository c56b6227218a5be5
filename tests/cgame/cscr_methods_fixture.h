// Client scripts run against the client game's records: the library's builtins plus "record" (logs its
// arguments) and "testent" (the entity of local client 0 with the number given), each case a function of
// one script run in turn, with the runtime error it raises, if any.
#pragma once

#include "cscr_arg_text.h"
#include "script/scr_compiler_fixture.h"

#include "cgame/cscr_fields.h"
#include "cgame/cscr_library.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "script/scr_error.h"
#include "support/cg_arrays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline void CScrMethodTest_Record()
{
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(SCRIPTINSTANCE_CLIENT); ++i)
        text += (i ? " " : "") + CScrTest_ArgText(i);
    Scr_TestLog().push_back(text);
}

inline void CScrMethodTest_Entity()
{
    Scr_AddEntityNum(Scr_GetInt(0, SCRIPTINSTANCE_CLIENT), 0, SCRIPTINSTANCE_CLIENT, 0);
}

inline BuiltinFunction CScrMethodTest_GetFunction(scriptInstance_t, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "record"))
        return CScrMethodTest_Record;
    if (!std::strcmp(*pName, "testent"))
        return CScrMethodTest_Entity;
    return CScr_GetFunction(pName, type);
}

inline BuiltinMethod CScrMethodTest_GetMethod(scriptInstance_t, const char** pName, int* type)
{
    return CScr_GetMethod(pName, type);
}

// One line of a client script, what it records and the error it raises, if any; `before` runs ahead of
// it and `after` once it has run. After an error the thread goes on with the builtin's result undefined.
struct MethodCase
{
    std::string statement;
    const char* recorded;
    const char* error = nullptr;
    std::function<void()> before = nullptr;
    std::function<void()> after = nullptr;
};

class CScrMethodTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        g_scrTestGetFunction = CScrMethodTest_GetFunction;
        g_scrTestGetMethod = CScrMethodTest_GetMethod;
        Scr_Settings(1, 1, 0, SCRIPTINSTANCE_CLIENT);
        Dvar_Shutdown();
        Dvar_Init();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        clients = savedClients_;
        cgArray = nullptr;
        g_scrFieldHandlers[SCRIPTINSTANCE_CLIENT] = {};
        Dvar_Shutdown();
        ScriptCompilerTest::TearDown();
    }

    // Compiles each case as a function "f<i>" of one client script and runs them in turn.
    void RunCases(const std::vector<MethodCase>& cases)
    {
        std::string text;
        std::vector<std::pair<std::string, std::string>> functions;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            text += "f" + std::to_string(i) + "()\n{\n    " + cases[i].statement + "\n}\n";
            functions.push_back({"clientscripts/test", "f" + std::to_string(i)});
        }
        AddFiles({{"clientscripts/test.csc", text}});
        const std::vector<int> handles =
            LoadHandles({"clientscripts/test"}, functions, SCRIPTINSTANCE_CLIENT);
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const MethodCase& c = cases[i];
            SCOPED_TRACE(c.statement);
            Scr_TestLog().clear();
            if (c.before)
                c.before();
            Run(handles[i], 1, SCRIPTINSTANCE_CLIENT);
            std::string recorded;
            for (const std::string& line : Scr_TestLog())
                recorded += (recorded.empty() ? "" : "; ") + line;
            EXPECT_EQ(recorded, c.recorded);
            const std::string printed = PrintHistory();
            if (c.error)
                EXPECT_NE(printed.find(std::string("script runtime error *******\n") + c.error),
                          std::string::npos)
                    << printed;
            else
                EXPECT_EQ(printed.find("script runtime error"), std::string::npos) << printed;
            if (c.after)
                c.after();
        }
    }

    fake_centity_s& Fake(int slot) { return cg_fakeEntitiesArray[0][slot]; }
    centity_s& FakeEnt(int slot)
    {
        centity_s& cent = cg_fakeEntitiesArray[0][slot].cent;
        cent.nextState.number = CG_MAX_ENTITIES + slot;
        return cent;
    }
    centity_s& NetEnt(int number)
    {
        centity_s& cent = cg_entitiesArray[0][number];
        cent.nextState.number = number;
        return cent;
    }
    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
};
