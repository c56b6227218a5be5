// Rumble: the high-frequency strength of each port becomes a motor command, sent only when the wanted
// state changes; pause and the menus stop both motors.
#include "client/cl_input.h"
#include "core/common.h"
#include "core/dvar.h"
#include "host/wpad/wpad.h"
#include "platform/gpad.h"

#include <cmath>

uint8_t lastCommand[2];

void GPad_SetLowRumble(int port, float strength)
{
    s_gamePads[port].lowRumble = strength;
}

void GPad_SetHighRumble(int port, float strength)
{
    s_gamePads[port].highRumble = strength;
}

void GPad_StopRumbles(int port)
{
    if (port >= 2)
        return;
    s_gamePads[port].lowRumble = 0.0f;
    s_gamePads[port].highRumble = 0.0f;
    WPADControlMotor(port, WPAD_MOTOR_STOP);
}

void GPad_UpdateRumbles(int)
{
    // Nothing before the controllers have started.
    if (!wii_rumble || !WPADIsMotorEnabled())
        return;
    // Every frame asks, so it reads the handle start-up registered; only a port driven before start-up
    // (no handle yet) looks the setting up by name.
    int paused = cl_paused ? cl_paused->current.integer : Dvar_GetInt("cl_paused");
    if (paused != 0 || Key_IsCatcherActive(0, KEYCATCH_UI))
    {
        for (int port = 0; port < 2; ++port)
        {
            WPADControlMotor(port, WPAD_MOTOR_STOP);
            lastCommand[port] = WPAD_MOTOR_STOP;
        }
        return;
    }
    for (int port = 0; port < 2; ++port)
    {
        if (!wii_rumble->current.enabled)
            return;
        if (port == 1 && !wii_buddy_rumbles->current.enabled)
            return;
        float strength = s_gamePads[port].highRumble;
        // A negative or undefined strength leaves the motor as it is.
        if (!(strength >= 0.0f))
            continue;
        uint8_t cmd = strength != 0.0f ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP;
        if (cmd != lastCommand[port])
        {
            WPADControlMotor(port, cmd);
            lastCommand[port] = cmd;
        }
    }
}
