// The client's input services that the controller layer reaches: gamepad axis, button and pointer
// events, key catchers and key states, stance requests, and the active client's pointer and level.
#pragma once

#include "client/cl_local.h"

enum keyNum_t
{
    K_BUTTON_A = 1,
    K_BUTTON_B = 2,
    K_BUTTON_X = 3,
    K_BUTTON_Y = 4,
    K_BUTTON_LSHLDR = 5,
    K_BUTTON_RSHLDR = 6,
    K_BUTTON_START = 14,
    K_BUTTON_BACK = 15,
    K_BUTTON_LSTICK = 16,
    K_BUTTON_RSTICK = 17,
    K_BUTTON_LTRIG = 18,
    K_BUTTON_RTRIG = 19,
    K_DPAD_UP = 20,
    K_DPAD_DOWN = 21,
    K_DPAD_LEFT = 22,
    K_DPAD_RIGHT = 23,
    K_APAD_UP = 28,
    K_APAD_DOWN = 29,
    K_APAD_LEFT = 30,
    K_APAD_RIGHT = 31,
    K_BUTTON_A_ALT = 33, // the second player's remote
    K_BUTTON_B_ALT = 34,
    K_BUTTON_C_ALT = 35,
    K_BUTTON_Z_ALT = 36,
    K_BUTTON_X_ALT = 37,
    K_BUTTON_Y_ALT = 38,
    K_BUTTON_PLUS_ALT = 39,
    K_BUTTON_MINUS_ALT = 40,
    K_DPAD_LEFT_ALT = 41,
    K_DPAD_RIGHT_ALT = 42,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_BACKSPACE = 127,
    K_UPARROW = 154,
    K_DOWNARROW = 155,
    K_LEFTARROW = 156,
    K_RIGHTARROW = 157,
    K_ALT = 158,
    K_CTRL = 159,
    K_SHIFT = 160,
    K_INS = 161,
    K_DEL = 162,
    K_PGDN = 163,
    K_PGUP = 164,
    K_HOME = 165,
    K_END = 166,
    K_KP_HOME = 182,
    K_KP_UPARROW = 183,
    K_KP_PGUP = 184,
    K_KP_LEFTARROW = 185,
    K_KP_5 = 186,
    K_KP_RIGHTARROW = 187,
    K_KP_END = 188,
    K_KP_DOWNARROW = 189,
    K_KP_PGDN = 190,
    K_KP_ENTER = 191,
    K_KP_INS = 192,
    K_KP_DEL = 193,
    K_AUX1 = 207,
    WII_HOME = 182, // the remote's home key shares its number with the keypad's home key
};

enum GamepadPhysicalAxis
{
    GPAD_PHYSAXIS_RSTICK_X = 0,
    GPAD_PHYSAXIS_RSTICK_Y = 1,
    GPAD_PHYSAXIS_LSTICK_X = 2,
    GPAD_PHYSAXIS_LSTICK_Y = 3,
    GPAD_PHYSAXIS_RTRIGGER = 4,
    GPAD_PHYSAXIS_LTRIGGER = 5,
    GPAD_PHYSAXIS_HORIZON = 6,
    GPAD_PHYSAXIS_RSTICK_X_2 = 7,
    GPAD_PHYSAXIS_RSTICK_Y_2 = 8,
    GPAD_PHYSAXIS_COUNT = 9,
    GPAD_PHYSAXIS_NONE = -1,
};

constexpr int KEYCATCH_CONSOLE = 0x1;
constexpr int KEYCATCH_LOCATION_SELECTION = 0x8;
constexpr int KEYCATCH_UI = 0x10;
constexpr int KEYCATCH_MESSAGE = 0x20;

extern bool g_wiiGestureShiftOn;
extern int frame_msec;
extern bool g_wiiCameraLockedX;
extern bool g_wiiCameraLockedY;

void CL_GamepadEvent(int port, int physicalAxis, int value, int time);
void CL_GamepadButtonEventForPort(int port, int key, int down, int time);
bool CL_MouseEvent(int x, int y, int dx, int dy);
bool Key_IsCatcherActive(int localClientNum, int mask);
void Key_SetCatcher(int localClientNum, int catchers);
bool Key_IsDown(int localClientNum, int key);
bool CL_IsCgameInitialized(int localClientNum);
void CL_SetStance(int localClientNum, StanceState stance);

#ifdef BRANDVELL_TEST_HOOKS
// What input the platform handed to the client, as tests read it.
enum ClInputRecordType
{
    CL_INPUT_AXIS,
    CL_INPUT_BUTTON,
    CL_INPUT_MOUSE,
};
struct ClInputRecord
{
    ClInputRecordType type;
    int port;
    int code;  // axis or key; x for the pointer
    int value; // axis value or down; y for the pointer
    int time;  // dx for the pointer
    int extra; // dy for the pointer
};
constexpr int CL_INPUT_RECORD_COUNT = 512;
extern ClInputRecord cl_inputRecords[CL_INPUT_RECORD_COUNT];
extern int cl_inputRecordCount;
void CL_ResetInputForTest();
#endif
