// Gestures and gesture bindings: the lobe recogniser over the accelerometers of the remote and the
// nunchuk, the twist test, and the commands that bind text to gestures.
#pragma once

#include <cstdint>

struct Lobe;
enum SuccessfulCmdHintType : int;

enum WiiDevice
{
    WII_DEVICE_WIIMOTE = 0,
    WII_DEVICE_NUNCHUK = 1,
};

constexpr int NUM_GESTURES = 20;

struct GestureBindings
{
    const char* binding[NUM_GESTURES];
    const char* shiftbinding[NUM_GESTURES];
    const char* twistbinding[NUM_GESTURES];
};

extern GestureBindings bindings[1];
extern int wiimoteTime;
extern int nunchukTime;
extern bool twistActive;

void ProcessGestures(int port);
bool GesturesAllowed(int port);
void UpdateLobes(float sgn, float abs, Lobe* lobes);
bool CheckLinearGesture2Lobe(float sgn, float abs, int firstSign, int secondSign, Lobe* lobes,
                             WiiDevice device);
void SetGestureHint(SuccessfulCmdHintType hint);
bool GPad_IsGestureRecognized(int port, int g);
bool GPad_IsGestureReleased(int port, int g);
void UpdateWiimoteTwist(int port);
bool IsWiimoteTwistActive(int port);

int Gesture_StringToIndex(const char* name);
void Gesture_SetBinding(int localClientNum, int index, const char* command, bool shift, bool twist);
const char* Gesture_GetBoundCmd(int localClientNum, int index, bool shift, bool twist);

void CL_InitGestureCommands();
void CL_GestureEvent(int localClientNum, int gesture, int down, int time);

#ifdef BRANDVELL_TEST_HOOKS
void Gesture_ResetForTest();
#endif
