// The remote library as the module sees it: probing and dropping the remotes on the four channels,
// the allocator the library takes its memory from, and the rumble motor of each remote.
#pragma once

#include <cstdint>

constexpr int WPAD_MAX_CONTROLLERS = 4;

// Probe answers: a remote answers, none is connected, or the channel is still busy.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;

constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

typedef void* (*WPADAlloc)(uint32_t size);
typedef uint8_t (*WPADFree)(void* ptr);

// Fills *type with the extension's device type when type is not null.
int32_t WPADProbe(int32_t chan, uint32_t* type);
void WPADDisconnect(int32_t chan);
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
void WPADControlMotor(int32_t chan, uint32_t command);
// The console's own rumble setting.
bool WPADIsMotorEnabled();
