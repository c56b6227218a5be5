// A fresh command system, dvar registry and string table for each test, and the console text it printed.
#pragma once

#include "anim/xanim_time.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <string>

// Base is the fixture the dvar state is set up on top of (EngineTest, or a database fixture).
template <class Base = EngineTest> class DvarTestOn : public Base
{
  protected:
    void SetUp() override
    {
        Base::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        SL_Init(SCRIPTINSTANCE_SERVER);
        // The animation system's "end" went with the old string table.
        XAnimResetEndNotetrackName();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        cmd_wait = 0;
        // The console receives prints only on a non-dedicated build.
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        MarkConsole();
    }

    void TearDown() override
    {
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        Base::TearDown();
    }

    void MarkConsole() { consoleMark_ = cl_consoleRecordCount; }

    // Everything the console received since the mark, on one channel or (-1) on all.
    std::string ConsoleText(int channel = -1)
    {
        EXPECT_LE(cl_consoleRecordCount - consoleMark_, CL_CONSOLE_RECORD_COUNT) << "console records wrapped";
        std::string text;
        for (int i = consoleMark_; i < cl_consoleRecordCount; ++i)
        {
            const ClConsoleRecord& rec = cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT];
            if (channel < 0 || rec.channel == channel)
                text += rec.text;
        }
        MarkConsole();
        return text;
    }

    static void Run(const char* text) { Cbuf_ExecuteBuffer(0, 0, text); }

  private:
    int consoleMark_ = 0;
};

using DvarTest = DvarTestOn<>;
