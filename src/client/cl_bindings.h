// The key table of the local client: key names, bindings and their console commands, the dispatch of
// key and character events, the gamepad's axes and buttons, and the input buttons that bindings press.
#pragma once

#include "client/cl_input.h"
#include "client/cl_local.h"

struct usercmd_s;

// ---- key names and bindings ---------------------------------------------------------------------------

// Longest binding text a binding command stores; a longer one is refused.
constexpr int KEY_BINDING_MAX_CHARS = 1023;

// -1 for null, empty or unknown names.
int Key_StringToKeynum(const char* str);
// The name of a key written into buf (at most bufSize - 1 characters); returns buf.
const char* Key_KeynumToString(int keynum, int translate, char* buf, int bufSize);
void Key_SetBinding(int localClientNum, int keynum, const char* binding, int bindNum, bool twist);
// Null when the key is -1 or the binding is empty.
const char* Key_GetBinding(int localClientNum, int keynum, int bindNum, bool twist);
int Key_GetCommandAssignment(int localClientNum, const char* command, int* twokeys, int bindNum,
                             bool twistOn);
bool Key_IsCommandBound(int localClientNum, const char* command, int bindNum);
int CL_GetGamePadBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum);
int Key_GetOverstrikeMode(int localClientNum);
void Key_SetOverstrikeMode(int localClientNum, int mode);
bool CL_MouseInputShouldBypassMenus(int localClientNum, int key);
void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time);

// ---- gamepad ----------------------------------------------------------------------------------------

enum GamepadVirtualAxis
{
    GPAD_VIRTAXIS_NONE = -1,
    GPAD_VIRTAXIS_SIDE = 0,
    GPAD_VIRTAXIS_FORWARD = 1,
    GPAD_VIRTAXIS_UP = 2,
    GPAD_VIRTAXIS_YAW = 3,
    GPAD_VIRTAXIS_PITCH = 4,
    GPAD_VIRTAXIS_ATTACK = 5,
    GPAD_VIRTAXIS_ROLL = 6,
    GPAD_VIRTAXIS_PITCH_BUDDY = 7, // reads physical axis 8
    GPAD_VIRTAXIS_YAW_BUDDY = 8,   // reads physical axis 7
    GPAD_VIRTAXIS_COUNT = 9,
};

enum GamepadMapping
{
    GPAD_MAP_NONE = -1,
    GPAD_MAP_LINEAR = 0,
    GPAD_MAP_SQUARED = 1,
};

struct GamepadVirtualAxisMapping
{
    int physicalAxis; // GamepadPhysicalAxis
    int mapType;      // GamepadMapping
};

struct GpadAxesGlob
{
    int axesValues[GPAD_PHYSAXIS_COUNT]; // full deflection is 65535
    GamepadVirtualAxisMapping virtualAxes[GPAD_VIRTAXIS_COUNT];
};
extern GpadAxesGlob gaGlobs[1];
extern bool isEnteringCheatCode;
extern int lastGamePadEventTimeGlobal;
extern bool homeIsPressed;

int Gamepad_StringToPhysicalAxis(const char* name);
int Axis_StringToVirtualAxis(const char* name);
int Gamepad_InputTypeStringToId(const char* name);
void Gamepad_BindAxis(GpadAxesGlob* glob, int physicalAxis, int virtualAxis, int mapType);
float CL_GamepadAxisValue(int localClientNum, int virtualAxis);
bool IsGamepadKey(int key);
void CL_GamepadButtonEvent(int localClientNum, int controllerIndex, int key, int down, unsigned int time);
void CL_GamepadRepeatScrollingButtons(int localClientNum, int controllerIndex);
void CL_GamepadResetMenuScrollTime(int localClientNum, int key, int down, unsigned int time);

// ---- input buttons ------------------------------------------------------------------------------------

struct kbutton_t
{
    int down[2];           // keys holding the button; 0 is free, -1 a command typed at the console
    unsigned int downtime; // ms of the press that made it active
    unsigned int msec;     // ms of holding that ended since the last read
    bool active;
    bool wasPressed; // pressed since the last user command turned it into a bit
};
constexpr int NUM_BUTTONS = 42;
extern kbutton_t playersKb[NUM_BUTTONS];
extern bool failedBuddyModeAttempt;

void IN_KeyDown(kbutton_t* b);
void IN_KeyUp(kbutton_t* b);
float CL_KeyState(kbutton_t* key);
void CL_ToggleStance(int localClientNum, StanceState stance);
void CL_StanceButtonUpdate(int localClientNum);
void CL_AddCurrentStanceToCmd(int localClientNum, usercmd_s* cmd);
bool CL_IsGestureShiftKeyPressed(int localClientNum);
void IN_CameraLockToggle();
bool CL_AllowInput(int localClientNum);
usercmd_s CL_CreateCmd(int localClientNum);
// While the map cursor is up: moves it and builds the command from it; false when the catcher was stale.
bool CG_HandleLocationSelectionInput(int localClientNum, usercmd_s* cmd);
void CL_CreateNewCommands(int localClientNum);
void CL_ShowSystemCursor(int show);

#ifdef BRANDVELL_TEST_HOOKS
void CL_ResetGamepadForTest();
#endif
