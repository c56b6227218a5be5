// Controls of the remote stand-in that the console does not have: what the probe answers, the
// console's rumble setting, and the record of motor commands and disconnects. Tests use them; engine
// code never does. Whether a remote is connected otherwise follows the scripted input (host/kpad).
#pragma once

#include <cstdint>

// Forces the probe of a channel to answer `result` (WPAD_ERR_*); INT32_MIN gives it back to the script.
void WPADHostForceProbe(int32_t chan, int32_t result);
void WPADHostSetMotorEnabled(bool enabled);

struct WPADHostMotorCommand
{
    int32_t chan;
    uint32_t command;
};
// Every motor command since the last reset, oldest first (at most the last 256).
int WPADHostMotorCommandCount();
WPADHostMotorCommand WPADHostMotorCommandAt(int index);
// The state the motor of a channel was last commanded to.
uint32_t WPADHostMotorState(int32_t chan);
int WPADHostDisconnectCount(int32_t chan);
bool WPADHostAllocatorRegistered();

// Back to the start: no forced probes, motor setting on, no records.
void WPADHostReset();
