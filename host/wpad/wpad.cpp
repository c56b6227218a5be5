// The remote stand-in: connection follows the scripted input, a disconnected remote stays away until
// the script next changes its channel, and motor commands are recorded.
#include "host/wpad/wpad.h"
#include "host/wpad/wpad_control.h"

#include "host/kpad/kpad_control.h"
#include "host/os/os.h"

#include <climits>

namespace
{
constexpr int MOTOR_LOG = 256;
// INT32_MIN marks a channel whose probe is not forced, so it cannot itself be forced as an answer.
int32_t g_forcedProbe[WPAD_MAX_CONTROLLERS] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
bool g_motorEnabled = true;
WPADHostMotorCommand g_motorLog[MOTOR_LOG];
int g_motorCount;
uint32_t g_motorState[WPAD_MAX_CONTROLLERS];
int g_disconnects[WPAD_MAX_CONTROLLERS];
bool g_dropped[WPAD_MAX_CONTROLLERS];
int64_t g_droppedAt[WPAD_MAX_CONTROLLERS];
bool g_allocator;

bool ValidChannel(int32_t chan)
{
    return chan >= 0 && chan < WPAD_MAX_CONTROLLERS;
}
} // namespace

int32_t WPADProbe(int32_t chan, uint32_t* type)
{
    if (!ValidChannel(chan))
        return WPAD_ERR_NO_CONTROLLER;
    if (g_forcedProbe[chan] != INT32_MIN)
        return g_forcedProbe[chan];
    // A drop outlasts script changes made no later than it: dropped at 500 ms, a last change at
    // 500 keeps the remote away, one at 501 clears the drop. A forced answer returns before this
    // and leaves the drop pending.
    if (g_dropped[chan])
    {
        if (KPADHostLastChangeMs(chan) <= g_droppedAt[chan])
            return WPAD_ERR_NO_CONTROLLER;
        g_dropped[chan] = false;
    }
    if (!KPADHostIsConnected(chan))
        return WPAD_ERR_NO_CONTROLLER;
    // Written only on success; after an error the caller's variable keeps its old value.
    if (type)
        *type = 0;
    return WPAD_ERR_NONE;
}

void WPADDisconnect(int32_t chan)
{
    if (!ValidChannel(chan))
        return;
    ++g_disconnects[chan];
    g_dropped[chan] = true;
    g_droppedAt[chan] = KPADHostNowMs();
}

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free)
{
    // Only the fact that both functions were given is kept, not the pointers.
    g_allocator = alloc && free;
}

void WPADControlMotor(int32_t chan, uint32_t command)
{
    if (!ValidChannel(chan))
        return;
    // The log is a ring while the count keeps growing: command 256 overwrites slot 0.
    g_motorLog[g_motorCount % MOTOR_LOG] = {chan, command};
    ++g_motorCount;
    g_motorState[chan] = command;
}

bool WPADIsMotorEnabled()
{
    return g_motorEnabled;
}

void WPADHostForceProbe(int32_t chan, int32_t result)
{
    if (ValidChannel(chan))
        g_forcedProbe[chan] = result;
}

void WPADHostSetMotorEnabled(bool enabled)
{
    g_motorEnabled = enabled;
}

int WPADHostMotorCommandCount()
{
    return g_motorCount;
}

WPADHostMotorCommand WPADHostMotorCommandAt(int index)
{
    // The index counts from the last reset and must not be negative. After 300 commands, 44 to 299
    // are still held.
    return g_motorLog[index % MOTOR_LOG];
}

uint32_t WPADHostMotorState(int32_t chan)
{
    return ValidChannel(chan) ? g_motorState[chan] : 0;
}

int WPADHostDisconnectCount(int32_t chan)
{
    return ValidChannel(chan) ? g_disconnects[chan] : 0;
}

bool WPADHostAllocatorRegistered()
{
    return g_allocator;
}

void WPADHostReset()
{
    // Old log entries and drop times may stay, since the zero count and the cleared drop flags
    // keep them from being used.
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan)
    {
        g_forcedProbe[chan] = INT32_MIN;
        g_motorState[chan] = 0;
        g_disconnects[chan] = 0;
        g_dropped[chan] = false;
    }
    g_motorEnabled = true;
    g_motorCount = 0;
    g_allocator = false;
}
