// The input frame: reads the pads at most every 15 ms and turns them into the client's axis, key,
// gesture and pointer events.
#include "platform/input.h"

#include "client/cl_input.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "host/os/os.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"

// Carries controller state to the client. IN_Frame checks that the pads are started and enough
// time has passed, then IN_GamepadsMove refreshes the pads and walks both ports, sending axes,
// buttons and pointer moves through the CL_ calls and gestures through the system event queue.
// This table drives both the button events and Wii_ReleaseAllKeys, so a new entry takes part in
// both. IN_StartupGamepads must come before any frame, and IN_Shutdown closes the gate again.
const ButtonToCodeMap_t buttonList[14] = {
    {GPAD_X, K_BUTTON_X},         {GPAD_A, K_BUTTON_A},          {GPAD_B, K_BUTTON_B},
    {GPAD_Y, K_BUTTON_Y},         {GPAD_L_TRIG, K_BUTTON_LTRIG}, {GPAD_R_TRIG, K_BUTTON_RTRIG},
    {GPAD_START, K_BUTTON_START}, {GPAD_BACK, K_BUTTON_BACK},    {GPAD_R3, K_BUTTON_RSTICK},
    {GPAD_UP, K_DPAD_UP},         {GPAD_DOWN, K_DPAD_DOWN},      {GPAD_LEFT, K_DPAD_LEFT},
    {GPAD_RIGHT, K_DPAD_RIGHT},   {GPAD_HOME, K_KP_HOME},
};

namespace
{
uint64_t lastTime;
// The stick values behind the last pointer event of each port; they change only when such an event
// is sent.
float frxLast[2];
float fryLast[2];
// The frame reads nothing until the controllers have started.
bool s_gamepadsStarted;

// Truncates toward zero and does not clamp: 1.0 gives 65535, 0.5 gives 32767 and -1.0 gives
// -65535.
int Scaled(float value)
{
    return static_cast<int>(value * 65535.0f);
}
} // namespace

void IN_StartupGamepads()
{
    GPad_InitAll();
    s_gamepadsStarted = true;
}

bool IN_GamepadsStarted()
{
    return s_gamepadsStarted;
}

void IN_Init()
{
    COM_TRACE_CALL();
    IN_StartupGamepads();
}

void IN_Shutdown()
{
    if (!s_gamepadsStarted)
        return;
    // The motors are stopped while the controller layer is still up.
    GPad_StopRumbles(0);
    GPad_StopRumbles(1);
    GPad_ShutdownAll();
    // The controllers' variables go with the variable store after a shutdown; a frame must not read them.
    s_gamepadsStarted = false;
}

void IN_ShowSystemCursor(int show) {}

void Wii_ReleaseAllKeys()
{
    int time = Sys_Milliseconds();
    // Sends a release for every mapped button, held or not, but only on port 0.
    for (const ButtonToCodeMap_t& entry : buttonList)
        CL_GamepadButtonEventForPort(0, entry.code, 0, time);
}

void IN_GamepadsMove()
{
    GPad_UpdateAll();
    if (classicControllerPluggedIn)
        return;
    int time = Sys_Milliseconds();
    for (int port = 0; port < 2; ++port)
    {
        if (!GPad_IsActive(port))
            continue;
        int lx = Scaled(GPad_GetStick(port, GPAD_LX));
        int ly = Scaled(GPad_GetStick(port, GPAD_LY));
        float frx = GPad_GetStick(port, GPAD_RX);
        float fry = GPad_GetStick(port, GPAD_RY);
        int rx = Scaled(frx);
        int ry = Scaled(fry);
        int leftTrig = Scaled(GPad_GetButton(port, GPAD_L_TRIG));
        int rightTrig = Scaled(GPad_GetButton(port, GPAD_R_TRIG));
        int horizon = Scaled(GPad_GetStick(port, GPAD_HORIZON));
        // Axes are sent on every pass, even when unchanged, unlike the buttons and the pointer.
        CL_GamepadEvent(port, GPAD_PHYSAXIS_RSTICK_X, rx, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_RSTICK_Y, ry, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_LSTICK_X, lx, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_LSTICK_Y, ly, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_LTRIGGER, leftTrig, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_RTRIGGER, rightTrig, time);
        CL_GamepadEvent(port, GPAD_PHYSAXIS_HORIZON, horizon, time);
        for (const ButtonToCodeMap_t& entry : buttonList)
        {
            GamePadButton button = static_cast<GamePadButton>(entry.padButton);
            if (GPad_IsButtonPressed(port, button))
                CL_GamepadButtonEventForPort(port, entry.code, 1, time);
            else if (GPad_IsButtonReleased(port, button))
                CL_GamepadButtonEventForPort(port, entry.code, 0, time);
        }
        for (int g = 0; g < NUM_GESTURES; ++g)
        {
            // Two separate tests, so a gesture that is both recognized and released in one pass
            // queues both events, the press first.
            if (GPad_IsGestureRecognized(port, g))
                Sys_QueEvent(Sys_Milliseconds(), SE_GESTURE, g, 1, port, 0, nullptr);
            if (GPad_IsGestureReleased(port, g))
                Sys_QueEvent(Sys_Milliseconds(), SE_GESTURE, g, 0, port, 0, nullptr);
        }
        // Only one port drives the pointer: port 1 when the setting exists and is on, otherwise
        // port 0.
        int pointerPort = wii_forceBuddyPointer && wii_forceBuddyPointer->current.enabled ? 1 : 0;
        if (port == pointerPort && (frx != frxLast[port] || fry != fryLast[port]))
        {
            // Maps the stick range onto 640 by 480 with y growing downward: frx 0.5 gives 480 and
            // fry 0.5 gives 120.
            int x = static_cast<int>(320.0f * frx) + 320;
            int y = 240 - static_cast<int>(240.0f * fry);
            // The deltas carry the same centre offset, so no movement reads as 320 and 240, and
            // frx going from 0.25 to 0.5 gives 400.
            int dx = static_cast<int>(320.0f * (frx - frxLast[port])) + 320;
            int dy = 240 - static_cast<int>(240.0f * (fry - fryLast[port]));
            CL_MouseEvent(x, y, dx, dy);
            frxLast[port] = frx;
            fryLast[port] = fry;
        }
    }
}

void IN_Frame()
{
    COM_TRACE_CALL();
    if (!s_gamepadsStarted)
        return;
    uint64_t now = static_cast<uint64_t>(OSGetTime());
    // Subtracting in 64-bit ticks before converting keeps short steps exact; a float could not
    // hold a large clock value that finely.
    float delta = static_cast<float>(now - lastTime) / static_cast<float>(OS_TICKS_PER_MSEC);
    lastTime = now;
    if (now == 0 || delta >= MIN_FRAME_STEP)
        IN_GamepadsMove();
}

#ifdef BRANDVELL_TEST_HOOKS
void IN_ResetForTest()
{
    lastTime = 0;
    frxLast[0] = frxLast[1] = 0.0f;
    fryLast[0] = fryLast[1] = 0.0f;
    s_gamepadsStarted = false;
}
#endif
