// The pad layer over the controller libraries: one record per port (0 the player, 1 the second
// player), logical buttons and sticks, stick presses with hysteresis, the home button, connection
// pop-ups and the controller library's parameters.
#pragma once

#include "host/kpad/kpad.h"

#include <cstdint>

// Gives the engine its view of two controllers: a caller names a port and a logical button or
// stick and gets a value or a change of state. GPad_InitAll comes first; after it, IN_GamepadsMove
// calls GPad_UpdateAll and then asks port by port. The rumble functions write the records in
// s_gamePads directly, while settings are read through the dvar handles.
struct dvar_s;

// A run of accelerometer samples on one axis that keep their sign.
struct Lobe
{
    int n;
    float sgn;
    float max;
    int nmax;
    float last;
    float deltas[4];
    int index;
    float slope;
};

struct DPDTransition
{
    uint64_t endTime;
    float prevX;
    float prevY;
};

// Both histories share this length, so a position in them runs from 0 to 799; together they take
// 6400 bytes of each pad record.
constexpr int GPAD_HISTORY_SIZE = 800;

struct GamePad
{
    bool enabled;
    bool keyboardEnabled;
    KPADStatus kpads[KPAD_MAX_READ_BUFS];
    int kpad_reads;
    bool wasDisconnected;
    float gx, gy, gz;
    float xhistory[GPAD_HISTORY_SIZE];
    float yhistory[GPAD_HISTORY_SIZE];
    int historyIndex;
    float DPDFloatX, DPDFloatY;
    bool clearDPDUntilValid;
    bool antiSpinEnabled;
    uint64_t lastValidTime;
    DPDTransition dpdTransition;
    // The four rows match the final digits 0 to 3 of GPAD_LX to GPAD_RY, and the two columns match
    // GamePadStickDir. GPAD_HORIZON ends in 4, so it has no row here.
    bool stickDown[4][2];
    bool stickDownLast[4][2];
    float lowRumble;
    // Acts as a switch, not a level: GPad_UpdateRumbles turns both 0.1 and 1.0 into
    // WPAD_MOTOR_RUMBLE, and 0 into WPAD_MOTOR_STOP.
    float highRumble;
    Lobe XLobes[3], YLobes[3], ZLobes[3];
    Lobe XLobesEx[3], YLobesEx[3], ZLobesEx[3];
    uint32_t gestureRecognized;
    uint32_t gestureReleased;
    int maxLobe, maxLobeEx;
    bool currentDpdEnable;
    bool targetDpdEnable;
};

// The leading 0x1 marks a button and the low 16 bits are KPAD_BUTTON_ masks. Some values combine
// two masks: GPAD_BACK is C (0x4000) with A (0x0800). Because of this overlap, a plain nonzero
// test against GPAD_BACK would also match A or C held alone.
enum GamePadButton : uint32_t
{
    GPAD_NONE = 0,
    GPAD_UP = 0x10000008,
    GPAD_DOWN = 0x10000004,
    GPAD_LEFT = 0x10000001,
    GPAD_RIGHT = 0x10000002,
    GPAD_START = 0x10000010,
    GPAD_BACK = 0x10004800,
    GPAD_L3 = 0x10005000,
    GPAD_R3 = 0x10004000,
    GPAD_A = 0x10000800,
    // Carries the controller's minus bit; its own B bit, 0x0400, belongs to GPAD_R_TRIG.
    GPAD_B = 0x10001000,
    GPAD_X = 0x10000100,
    GPAD_Y = 0x10000200,
    GPAD_L_SHLDR = 0x10006000,
    GPAD_R_SHLDR = 0x10004400,
    GPAD_L_TRIG = 0x10002000,
    GPAD_R_TRIG = 0x10000400,
    GPAD_HOME = 0x10008000,
};

// The leading 0x4 keeps sticks apart from buttons, and keeps GPAD_LX, whose index is 0, different
// from GPAD_INVALID.
enum GamePadStick : uint32_t
{
    GPAD_INVALID = 0,
    GPAD_LX = 0x40000000,
    GPAD_LY = 0x40000001,
    GPAD_RX = 0x40000002,
    GPAD_RY = 0x40000003,
    GPAD_HORIZON = 0x40000004,
};

enum GamePadStickDir
{
    GPAD_STICK_POS = 0,
    GPAD_STICK_NEG = 1,
};

// The controller library's button bits.
constexpr uint32_t KPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t KPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t KPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t KPAD_BUTTON_UP = 0x0008;
constexpr uint32_t KPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t KPAD_BUTTON_2 = 0x0100;
constexpr uint32_t KPAD_BUTTON_1 = 0x0200;
constexpr uint32_t KPAD_BUTTON_B = 0x0400;
constexpr uint32_t KPAD_BUTTON_A = 0x0800;
constexpr uint32_t KPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t KPAD_BUTTON_Z = 0x2000;
constexpr uint32_t KPAD_BUTTON_C = 0x4000;
constexpr uint32_t KPAD_BUTTON_HOME = 0x8000;

// The four radius and sensitivity pairs correspond to the kpad_ play radius and sensitivity
// variables; PrevKPADParams keeps one such set for each port.
struct KPAD_Params
{
    float posPlayRadius, posSens, horzPlayRadius, horzSens;
    float distPlayRadius, distSens, accPlayRadius, accSens;
    bool aimingMode;
    bool tightened;
};

constexpr uint32_t RETEST_INTERVAL = 150;
constexpr uint32_t INFRAME_INTERVAL = 15;

extern GamePad s_gamePads[2];
// The debug drawing mode, advanced by the client's Y-and-X button combination.
extern int wiiDrawDebugState;
extern int s_homeButtonPressed[4];
extern int s_homeButtonPressedPrev[4];
extern uint32_t s_homeButtonTestTime;
extern bool freezeWiiInput;
extern bool wiimoteIsDead;
extern bool nunchukIsDead;
// While this is set, IN_GamepadsMove still updates the pads but sends no axis, button, gesture or
// pointer event for either port.
extern bool classicControllerPluggedIn;
extern int timeFirstHit;
extern uint8_t old_dev_type;
extern KPAD_Params PrevKPADParams[2];
extern int g_curWiiFilterPreset[2];

// The controller, pointer, gesture and rumble variables, registered together by GPad_InitAll.
extern const dvar_s* gpad_debug;
extern const dvar_s* gpad_button_lstick_deflect_max;
extern const dvar_s* gpad_button_rstick_deflect_max;
extern const dvar_s* gpad_button_deadzone;
extern const dvar_s* gpad_stick_deadzone_min;
extern const dvar_s* gpad_stick_deadzone_max;
extern const dvar_s* gpad_stick_pressed;
extern const dvar_s* gpad_stick_pressed_hysteresis;
extern const dvar_s* gpad_rumble;
extern const dvar_s* gpad_menu_scroll_delay_first;
extern const dvar_s* gpad_menu_scroll_delay_rest;
extern const dvar_s* gpad_buttonsConfig;
extern const dvar_s* gpad_sticksConfig;
extern const dvar_s* gpad_gesturesConfig;
extern const dvar_s* wii_southpaw;
extern const dvar_s* wii_filter_test;
extern const dvar_s* kpad_pointing_scale;
extern const dvar_s* kpad_obj_interval;
extern const dvar_s* kpad_pos_play_radius;
extern const dvar_s* kpad_pos_sensitivity;
extern const dvar_s* kpad_hori_play_radius;
extern const dvar_s* kpad_hori_sensitivity;
extern const dvar_s* kpad_dist_play_radius;
extern const dvar_s* kpad_dist_sensitivity;
extern const dvar_s* kpad_acc_play_radius;
extern const dvar_s* kpad_acc_sensitivity;
extern const dvar_s* kpad_repeat_delay_sec;
extern const dvar_s* kpad_repeat_pulse_sec;
extern const dvar_s* kpad_aiming_mode_enabled;
extern const dvar_s* kpad_tightened;
extern const dvar_s* dpd_useRawInput;
extern const dvar_s* dpd_numSamples;
extern const dvar_s* dpd_filterEnabled;
extern const dvar_s* dpd_smoothness;
extern const dvar_s* dpd_filterStrength;
extern const dvar_s* dpd_taperFalloff;
extern const dvar_s* dpd_verticalComp;
extern const dvar_s* dpd_dualBandEnabled;
extern const dvar_s* dpd_upperBandStrength;
extern const dvar_s* dpd_lowerBandStrength;
extern const dvar_s* dpd_upperBandSmoothness;
extern const dvar_s* dpd_upperBandCutoff;
extern const dvar_s* dpd_lowerBandSmoothness;
extern const dvar_s* dpd_lowerBandCutoff;
extern const dvar_s* dpd_bandThreshold;
extern const dvar_s* dpd_upperBandTaper;
extern const dvar_s* dpd_lowerBandTaper;
extern const dvar_s* wii_gesturesEnabled;
extern const dvar_s* wii_confirmGestures;
extern const dvar_s* acc_wiimoteThreshold;
extern const dvar_s* acc_nunchukThreshold;
extern const dvar_s* wii_gestureTimer;
extern const dvar_s* wii_wiimoteWeightX;
extern const dvar_s* wii_wiimoteWeightY;
extern const dvar_s* wii_wiimoteWeightZ;
extern const dvar_s* wii_nunchukWeightX;
extern const dvar_s* wii_nunchukWeightY;
extern const dvar_s* wii_nunchukWeightZ;
extern const dvar_s* wii_superGestureSensitivity_enabled;
extern const dvar_s* wii_wiimoteTwistThreshold;
extern const dvar_s* wii_wiimoteLeanThreshold;
extern const dvar_s* wii_nunchukLeanThreshold;
extern const dvar_s* wii_lean_enabled;
extern const dvar_s* curWiiFilterPreset;
extern const dvar_s* wii_dynamicSensorRes;
extern const dvar_s* wii_allowOutOfBoundsClicking;
// Also serves as the started test for rumble: GPad_UpdateRumbles returns while this handle is
// null.
extern const dvar_s* wii_rumble;
extern const dvar_s* wii_rumble_test;
extern const dvar_s* wii_rumble_param1;
extern const dvar_s* wii_rumble_param2;
extern const dvar_s* wii_rumble_param3;
extern const dvar_s* wii_rumble_param4;
extern const dvar_s* wii_rumble_param5;
// Lets port 1 rumble, on top of wii_rumble. GPad_UpdateRumbles null-checks only wii_rumble before
// reading both, so this handle must be registered whenever that one is.
extern const dvar_s* wii_buddy_rumbles;

void GPad_InitAll();
// Has to run before the button, stick and gesture queries of a pass, since they report the state
// it leaves.
void GPad_UpdateAll();
void GPad_Read();
void GPad_ShutdownAll();

float GPad_GetButton(int port, GamePadButton button);
bool GPad_IsButtonPressed(int port, GamePadButton button);
bool GPad_IsButtonReleased(int port, GamePadButton button);
float GPad_GetStick(int port, GamePadStick stick);
bool GPad_GetStickChangedToPressedState(int port, GamePadStick stick, GamePadStickDir dir, bool down);
bool GPad_IsStickPressed(int port, GamePadStick stick, GamePadStickDir dir);
bool GPad_IsStickReleased(int port, GamePadStick stick, GamePadStickDir dir);
void GPad_UpdateSticksDown(int port);
float GPad_GetWiimoteAccXAxis(int port);
float GPad_GetWiimoteAccYAxis(int port);
float GPad_GetWiimoteAccZAxis(int port);
float GPad_GetNunchukAccXAxis(int port);
float GPad_GetRawXCoord(int port);
float GPad_GetRawYCoord(int port);
float GPad_GetAnalogStickXValue();
float GPad_GetAnalogStickYValue();
bool GPad_IsActive(int port);
bool GPad_IsDPD(int port);
bool GPad_IsDPDValid(int port);
void Wii_EnableDPD(bool enable);
bool Wii_IsControllerInValidState();
bool Wii_IsInputFrozen();

// In the placeholder a press stays set, so repeated calls return true until GPad_ClearHomeButton
// is called.
bool GPad_UpdateHomeButton();
void GPad_ClearHomeButton();

void Wii_HandleErrNoController();
void Wii_RecoverLostController();
void Wii_HandleLostNunchuk();
void Wii_RecoverLostNunchuk();

void SetKPADParamsFromDvars();
void GPad_UpdateCurrentKpadParams();
void GPad_UpdatePrevKpadParams();

// Rumble.
extern uint8_t lastCommand[2];
// Only stores the strength and sends nothing to the motor. The port indexes s_gamePads unchecked,
// so it must be 0 or 1.
void GPad_SetLowRumble(int port, float strength);
void GPad_SetHighRumble(int port, float strength);
// Zeroes both strengths and sends the stop command at once, without waiting for
// GPad_UpdateRumbles. Ports from 2 up are ignored.
void GPad_StopRumbles(int port);
// Pause and menus stop the motors but leave the strengths alone. With highRumble at 0.5,
// lastCommand becomes stop during the pause, so the first update after it sees a difference and
// starts the motor again.
void GPad_UpdateRumbles(int);

#ifdef BRANDVELL_TEST_HOOKS
// Tests start from the state of a fresh module: zeroed pads and module state, no first frame yet.
void GPad_ResetForTest();
#endif
