// A fresh controller stack for each test: dvars and commands, the remote and controller stand-ins on
// the virtual clock, the pads started, and helpers that run input frames.
#pragma once

#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "collision/cm_types.h"
#include "core/dvar_fixture.h"
#include "host/kpad/kpad_control.h"
#include "host/loader/loader.h"
#include "host/wpad/wpad_control.h"
#include "platform/dpd_filter.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"
#include "support/input_script.h"
#include "ui/ui_menus.h"

#include <vector>

// An open field: the pointer's terrain scan through the client's world meets nothing.
inline void InputTest_OpenField(trace_t* results, const float*, const float*, const float*, const float*, int,
                                int, const col_prim_t*, int)
{
    *results = trace_t{};
    results->fraction = 1.0f;
}

class InputTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        pm_traceHook = InputTest_OpenField;
        OSHostSetVirtualClock(true);
        WPADHostReset();
        KPADHostResetScript();
        GPad_ResetForTest();
        DPD_ResetForTest();
        IN_ResetForTest();
        Gesture_ResetForTest();
        CL_ResetInputForTest();
        Wii_ZapperResetForTest();
        clientUIActives[0] = {};
        cgArray = nullptr;
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0x40, "Pause the client");
        IN_Init();
        Sys_Milliseconds(); // the module's clock starts before the first frame
    }

    void TearDown() override
    {
        IN_Shutdown();
        pm_traceHook = nullptr;
        cgArray = nullptr;
        clients = nullptr;
        DvarTest::TearDown();
    }

    static void Advance(int ms) { OSHostAdvanceClock(OSMillisecondsToTicks(ms)); }

    // Advances the clock and runs one input frame.
    static void Frame(int ms = 20)
    {
        Advance(ms);
        IN_Frame();
    }

    // Advances the clock and reads the pads (the frame's pad update, without its events).
    static void Update(int ms = 20)
    {
        Advance(ms);
        GPad_UpdateAll();
    }

    // The input records the client received since the last call.
    std::vector<ClInputRecord> Received(ClInputRecordType type)
    {
        std::vector<ClInputRecord> out;
        for (int i = inputMark_; i < cl_inputRecordCount; ++i)
            if (cl_inputRecords[i % CL_INPUT_RECORD_COUNT].type == type)
                out.push_back(cl_inputRecords[i % CL_INPUT_RECORD_COUNT]);
        return out;
    }
    void MarkInput() { inputMark_ = cl_inputRecordCount; }

    // Keys that went down (+code) or up (-code) on a port since the mark.
    std::vector<int> KeyEvents(int port = 0)
    {
        std::vector<int> keys;
        for (const ClInputRecord& r : Received(CL_INPUT_BUTTON))
            if (r.port == port)
                keys.push_back(r.value ? r.code : -r.code);
        return keys;
    }

    // A running client game whose clock is past the gesture timer.
    void StartPlay(int time = 1000)
    {
        cg_ = {};
        cg_.time = time;
        cgArray = &cg_;
        client_ = {};
        clients = &client_;
    }

    cg_s cg_{};
    clientActive_t client_{};

  private:
    int inputMark_ = 0;
};
