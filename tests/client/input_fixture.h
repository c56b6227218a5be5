// Local client 0 in a level with the input commands, key and axis binding commands registered, the remote
// stand-in connected with its nunchuk on the virtual clock, a 20 ms client frame at engine time 1000,
// and readers of the queued command text and of what the menus were given.
#pragma once

#include "aim_assist/aim_assist.h"
#include "cgame/cg_local.h"
#include "client/cl_bindings.h"
#include "client/cl_console.h"
#include "client/cl_main.h"
#include "core/call_trace.h"
#include "core/common.h"
#include "core/dvar_fixture.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os_control.h"
#include "host/wpad/wpad_control.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"
#include "support/cg_arrays.h"
#include "support/gfx_defaults.h"

#include <cstring>
#include <string>

class InputCmdTest : public DvarTest
{
  protected:
    CgArrays cgArrays_;
    void SetUp() override
    {
        DvarTest::SetUp();
        OSHostSetVirtualClock(true);
        WPADHostReset();
        KPADHostResetScript();
        const char script[] = "0 0 type 1\n";
        KPADHostLoadScriptText(script, sizeof(script) - 1, nullptr);
        GPad_ResetForTest();
        IN_ResetForTest();
        CL_ResetInputForTest();
        Wii_ZapperResetForTest();
        playerKeys[0] = {};
        clientUIActives[0] = {};
        clientUIActives[0].active = true;
        clientUIActives[0].isRunning = true;
        clientUIActives[0].connectionState = CA_ACTIVE;
        client_ = {};
        clients = &client_;
        // The client game's records exist from the client's start, before any level.
        cgArray = cgArrays_.cg.get();
        // Nor is the aim assist set up before a level's first snapshot: an earlier test's level would
        // otherwise take the pointer's aim through settings this registry never had.
        std::memset(static_cast<void*>(&aaGlobArray[0]), 0, sizeof(aaGlobArray[0]));
        cls.uiStarted = 1;
        CL_ResetClientPortMap();
        CL_MapControllerIndexToLocalClient(0, 0);
        Dvar_RegisterFloat("cl_yawspeed", 140.0f, -1e9f, 1e9f, 0, "");
        Dvar_RegisterFloat("cl_pitchspeed", 140.0f, -1e9f, 1e9f, 0, "");
        Dvar_RegisterFloat("cl_anglespeedkey", 1.5f, 0.0f, 1e9f, 0, "");
        Dvar_RegisterBool("cl_bypassMouseInput", false, 0, "");
        Dvar_RegisterBool("cl_freelook", true, 0, "");
        Dvar_RegisterBool("wii_buddyActive", false, 0, "");
        CL_InitInput();
        CL_InitKeyCommands();
        CL_InitGamepadCommands();
        CL_InitGamepadAxisBindings();
        IN_Init();
        for (int i = 0; i < 5; ++i) // the remote and its nunchuk answer
        {
            OSHostAdvanceClock(OSMillisecondsToTicks(20));
            GPad_UpdateAll();
        }
        ASSERT_TRUE(Wii_IsControllerInValidState());
        frame_msec = 20;
        com_frameTime = 1000;
        cls.frametime = 20;
        Cbuf_Init();
        Com_ClearCallTrace();
        // The fonts the key catchers' screens register come from the disc's zone.
        GfxDefaults_Load();
    }

    void TearDown() override
    {
        IN_Shutdown();
        Key_Shutdown();
        clients = nullptr;
        cgArray = nullptr;
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }

    // The text queued to the command buffer since the last call, which is then emptied.
    static std::string Queued()
    {
        CmdText& text = cmd_textArray[0];
        std::string queued(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
        text.cmdsize = 0;
        return queued;
    }

    // The menu key events since the last call ("key down" pairs).
    static std::string MenuKeys()
    {
        std::string keys;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (!std::strcmp(com_callTrace[i], "UI_KeyEvent"))
                keys += std::string(keys.empty() ? "" : ",") + com_callTraceArgs[i];
        Com_ClearCallTrace();
        return keys;
    }

    // A key event whose queued lines run at once.
    static void Press(int key, int down, unsigned int time)
    {
        CL_KeyEvent(0, key, down, time);
        Cbuf_Execute(0, 0);
    }

    static usercmd_s Cmd() { return CL_CreateCmd(0); }

    clientActive_t client_{};
    cg_s cg_{};
};
