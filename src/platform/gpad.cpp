// The pad layer: both ports' records, the controller library's parameters, connection supervision
// with its pop-ups, the reads, and the button, stick and home-button queries.
#include "platform/gpad.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/kx_base.h"
#include "host/loader/loader.h"
#include "host/wpad/wpad.h"
#include "platform/dpd_filter.h"
#include "platform/gestures.h"
#include "platform/input.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Keeps one record for each of the two remote ports and answers button, stick, pointer and
// home-button queries from the newest sample in it. GPad_InitAll has to run first: it registers
// the dvars that the other functions dereference, starts the controller library and resets the
// records. GPad_UpdateAll then runs the regular cycle: it sends changed parameters, checks whether
// the remote and nunchuk are still there, reads both ports and remembers the parameter values for
// the next comparison. GPad_Read refills the records and derives gestures, pointer and stick
// states from them, so the answers change only when it runs. Losing a device opens a pop-up and
// freezes input until the recovery functions find neither device missing.
GamePad s_gamePads[2];
int wiiDrawDebugState;
// Latched by GPad_Read when the home button goes down; stays set until GPad_ClearHomeButton runs
// or the port fails its probe. Only entries 0 and 1 are used by the code here.
int s_homeButtonPressed[4];
// Home state at the previous read, kept so that a button held over many reads latches once.
int s_homeButtonPressedPrev[4];
// Time of the last pad read in milliseconds. It is unsigned so that the elapsed time stays right
// when the clock wraps: now 5 minus then 0xFFFFFFFB gives 10.
uint32_t s_homeButtonTestTime;
// Set by ShowPopup and cleared only when neither wiimoteIsDead nor nunchukIsDead still holds. It
// is a flag that callers query through Wii_IsInputFrozen; GPad_Read goes on reading while it is
// set.
bool freezeWiiInput;
bool wiimoteIsDead;
bool nunchukIsDead;
bool classicControllerPluggedIn;
// Time at which the remote or the nunchuk on port 0 was first found missing, with -1 for no timing
// in progress. Both kinds of loss share this one timer.
int timeFirstHit = -1;
// Device type seen by the previous GPad_UpdateAll, used to notice the moment a nunchuk comes back.
uint8_t old_dev_type;
// Parameter values as of the end of the last update. The zeroed start differs from the non-zero
// dvar defaults, so the first update sends those settings to the library.
KPAD_Params PrevKPADParams[2];
// Preset last selected for each channel, so that Wii_SelectFilterPreset runs on a change and not
// on every update.
int g_curWiiFilterPreset[2];

namespace
{
bool s_firstUpdateDone;
}

// These pointers are null until GPad_RegisterDvars has filled them through the table below, so
// nothing may read a setting before that.
const dvar_s* gpad_debug;
const dvar_s* gpad_button_lstick_deflect_max;
const dvar_s* gpad_button_rstick_deflect_max;
const dvar_s* gpad_button_deadzone;
const dvar_s* gpad_stick_deadzone_min;
const dvar_s* gpad_stick_deadzone_max;
const dvar_s* gpad_stick_pressed;
const dvar_s* gpad_stick_pressed_hysteresis;
const dvar_s* gpad_rumble;
const dvar_s* gpad_menu_scroll_delay_first;
const dvar_s* gpad_menu_scroll_delay_rest;
const dvar_s* gpad_buttonsConfig;
const dvar_s* gpad_sticksConfig;
const dvar_s* gpad_gesturesConfig;
const dvar_s* wii_southpaw;
const dvar_s* wii_filter_test;
const dvar_s* kpad_pointing_scale;
const dvar_s* kpad_obj_interval;
const dvar_s* kpad_pos_play_radius;
const dvar_s* kpad_pos_sensitivity;
const dvar_s* kpad_hori_play_radius;
const dvar_s* kpad_hori_sensitivity;
const dvar_s* kpad_dist_play_radius;
const dvar_s* kpad_dist_sensitivity;
const dvar_s* kpad_acc_play_radius;
const dvar_s* kpad_acc_sensitivity;
const dvar_s* kpad_repeat_delay_sec;
const dvar_s* kpad_repeat_pulse_sec;
const dvar_s* kpad_aiming_mode_enabled;
const dvar_s* kpad_tightened;
const dvar_s* dpd_useRawInput;
const dvar_s* dpd_numSamples;
const dvar_s* dpd_filterEnabled;
const dvar_s* dpd_smoothness;
const dvar_s* dpd_filterStrength;
const dvar_s* dpd_taperFalloff;
const dvar_s* dpd_verticalComp;
const dvar_s* dpd_dualBandEnabled;
const dvar_s* dpd_upperBandStrength;
const dvar_s* dpd_lowerBandStrength;
const dvar_s* dpd_upperBandSmoothness;
const dvar_s* dpd_upperBandCutoff;
const dvar_s* dpd_lowerBandSmoothness;
const dvar_s* dpd_lowerBandCutoff;
const dvar_s* dpd_bandThreshold;
const dvar_s* dpd_upperBandTaper;
const dvar_s* dpd_lowerBandTaper;
const dvar_s* wii_gesturesEnabled;
const dvar_s* wii_confirmGestures;
const dvar_s* acc_wiimoteThreshold;
const dvar_s* acc_nunchukThreshold;
const dvar_s* wii_gestureTimer;
const dvar_s* wii_wiimoteWeightX;
const dvar_s* wii_wiimoteWeightY;
const dvar_s* wii_wiimoteWeightZ;
const dvar_s* wii_nunchukWeightX;
const dvar_s* wii_nunchukWeightY;
const dvar_s* wii_nunchukWeightZ;
const dvar_s* wii_superGestureSensitivity_enabled;
const dvar_s* wii_wiimoteTwistThreshold;
const dvar_s* wii_wiimoteLeanThreshold;
const dvar_s* wii_nunchukLeanThreshold;
const dvar_s* wii_lean_enabled;
const dvar_s* curWiiFilterPreset;
const dvar_s* wii_dynamicSensorRes;
const dvar_s* wii_allowOutOfBoundsClicking;
const dvar_s* wii_rumble;
const dvar_s* wii_rumble_test;
const dvar_s* wii_rumble_param1;
const dvar_s* wii_rumble_param2;
const dvar_s* wii_rumble_param3;
const dvar_s* wii_rumble_param4;
const dvar_s* wii_rumble_param5;
const dvar_s* wii_buddy_rumbles;

namespace
{
constexpr uint16_t CHEAT = DVAR_CHEAT;
constexpr uint16_t COMMON = DVAR_COMMON_ARCHIVE;
// Adds DVAR_ARCHIVE to the common archive flag; in the table only gpad_buttonsConfig uses it.
constexpr uint16_t PROFILE = DVAR_COMMON_ARCHIVE | DVAR_ARCHIVE;
constexpr const char* THRESHOLD_MULTIPLIER = "Acc threshold multiplier. Lower is more sensitive.";

// Each row ties a pointer above to its name, default, limits or list of names, flags and
// description. A new setting needs both the pointer and a row, or the pointer stays null.
static constexpr DvarTableRow s_gpadDvars[] = {
    Dvar_IntRow(&gpad_debug, "gpad_debug", 0, INT_MIN, INT_MAX, 0, "coder use only"),
    Dvar_FloatRow(&gpad_button_lstick_deflect_max, "gpad_button_lstick_deflect_max", 0.2f, 0.0f, 1.0f, 0,
                  "Game pad maximum pad stick pressed value"),
    Dvar_FloatRow(&gpad_button_rstick_deflect_max, "gpad_button_rstick_deflect_max", 0.2f, 0.0f, 1.0f, 0,
                  "Game pad maximum pad stick pressed value"),
    Dvar_FloatRow(&gpad_button_deadzone, "gpad_button_deadzone", 0.13f, 0.0f, 1.0f, CHEAT,
                  "Game pad button deadzone threshhold"),
    Dvar_FloatRow(&gpad_stick_deadzone_min, "gpad_stick_deadzone_min", 0.25f, 0.0f, 1.0f, CHEAT,
                  "Game pad minimum stick deadzone"),
    Dvar_FloatRow(&gpad_stick_deadzone_max, "gpad_stick_deadzone_max", 0.01f, 0.0f, 1.0f, CHEAT,
                  "Game pad maximum stick deadzone"),
    Dvar_FloatRow(&gpad_stick_pressed, "gpad_stick_pressed", 0.4f, 0.0f, 1.0f, CHEAT,
                  "Game pad stick pressed threshhold"),
    Dvar_FloatRow(&gpad_stick_pressed_hysteresis, "gpad_stick_pressed_hysteresis", 0.1f, 0.0f, 1.0f, CHEAT,
                  "Game pad stick pressed no-change-zone around gpad_stick_pressed to prevent bouncing"),
    Dvar_BoolRow(&gpad_rumble, "gpad_rumble", true, COMMON, "Enable game pad rumble"),
    Dvar_IntRow(&gpad_menu_scroll_delay_first, "gpad_menu_scroll_delay_first", 420, 0, 1000, 0,
                "Menu scroll key-repeat delay, for the first repeat, in milliseconds"),
    Dvar_IntRow(&gpad_menu_scroll_delay_rest, "gpad_menu_scroll_delay_rest", 210, 0, 1000, 0,
                "Menu scroll key-repeat delay, for repeats after the first, in milliseconds"),
    Dvar_StringRow(&gpad_buttonsConfig, "gpad_buttonsConfig", "button_config_sp_alpha", PROFILE,
                   "Game pad button configuration"),
    Dvar_StringRow(&gpad_sticksConfig, "gpad_sticksConfig", "", COMMON, "Game pad stick configuration"),
    Dvar_StringRow(&gpad_gesturesConfig, "gpad_gesturesConfig", "gestures_default", COMMON,
                   "Gesture configuration"),
    Dvar_BoolRow(&wii_southpaw, "wii_southpaw", false, 0, "Wiimote and Nunchuk hands are swapped"),
    Dvar_BoolRow(&wii_filter_test, "wii_filter_test", false, 0, "Disable filter presets for test"),
    Dvar_FloatRow(&kpad_pointing_scale, "kpad_pointing_scale", 1.0f, 0.0f, 5.0f, 0, ""),
    Dvar_FloatRow(&kpad_obj_interval, "kpad_obj_interval", 0.3f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_pos_play_radius, "kpad_pos_play_radius", 0.06f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_pos_sensitivity, "kpad_pos_sensitivity", 0.7f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_hori_play_radius, "kpad_hori_play_radius", 1.0f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_hori_sensitivity, "kpad_hori_sensitivity", 0.5f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_dist_play_radius, "kpad_dist_play_radius", 0.0f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_dist_sensitivity, "kpad_dist_sensitivity", 1.0f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_acc_play_radius, "kpad_acc_play_radius", 0.0f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_acc_sensitivity, "kpad_acc_sensitivity", 1.0f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_repeat_delay_sec, "kpad_repeat_delay_sec", 0.75f, 0.0f, 1.0f, 0, ""),
    Dvar_FloatRow(&kpad_repeat_pulse_sec, "kpad_repeat_pulse_sec", 0.25f, 0.0f, 1.0f, 0, ""),
    Dvar_BoolRow(&kpad_aiming_mode_enabled, "kpad_aiming_mode_enabled", false, 0,
                 "Tries to guess the actual display coordinates being pointed at."),
    Dvar_BoolRow(&kpad_tightened, "kpad_tightened", false, 0, "Enables stricter input-level dead zones."),
    Dvar_BoolRow(&dpd_useRawInput, "dpd_useRawInput", false, 0,
                 "Crosshair coordinates taken straight from DPD output."),
    Dvar_IntRow(&dpd_numSamples, "dpd_numSamples", 35, 1, 100, 0, "Size of DPD history buffer."),
    Dvar_BoolRow(&dpd_filterEnabled, "dpd_filterEnabled", true, 0, "Enable/disable filtering of DPD data."),
    Dvar_FloatRow(&dpd_smoothness, "dpd_smoothness", 3.5f, 0.0f, 20.0f, 0,
                  "Smoothness of single-band DPD blend. Tradeoff with response time."),
    Dvar_FloatRow(&dpd_filterStrength, "dpd_filterStrength", 0.85f, 0.0f, 1.0f, 0,
                  "Overall single-band DPD filter strength."),
    Dvar_FloatRow(&dpd_taperFalloff, "dpd_taperFalloff", 0.5f, 0.0f, 1.0f, 0,
                  "Taper falloff ratio for DPD history buffer."),
    Dvar_FloatRow(&dpd_verticalComp, "dpd_verticalComp", 0.4f, 0.0f, 1.0f, 0,
                  "Vertical axis compensation factor."),
    Dvar_BoolRow(&dpd_dualBandEnabled, "dpd_dualBandEnabled", true, 0, "Enables dual-band filtering."),
    Dvar_FloatRow(&dpd_upperBandStrength, "dpd_upperBandStrength", 0.85f, 0.0f, 1.0f, 0,
                  "DPD filter strength in the upper frequency band."),
    Dvar_FloatRow(&dpd_lowerBandStrength, "dpd_lowerBandStrength", 1.0f, 0.0f, 1.0f, 0,
                  "DPD filter strength in the lower frequency band."),
    Dvar_FloatRow(&dpd_upperBandSmoothness, "dpd_upperBandSmoothness", 2.5f, 0.0f, 10.0f, 0,
                  "Smoothness of DPD blend (Upper band). Tradeoff with response time."),
    Dvar_FloatRow(&dpd_upperBandCutoff, "dpd_upperBandCutoff", 0.15f, 0.0f, 1.0f, 0,
                  "Max screen velocity of DPD active region."),
    Dvar_FloatRow(&dpd_lowerBandSmoothness, "dpd_lowerBandSmoothness", 0.1f, 0.0f, 40.0f, 0,
                  "Smoothness of DPD blend (Lower band). Tradeoff with response time."),
    Dvar_FloatRow(&dpd_lowerBandCutoff, "dpd_lowerBandCutoff", 0.005f, 0.0f, 1.0f, 0,
                  "Min screen velocity of DPD active region."),
    Dvar_FloatRow(&dpd_bandThreshold, "dpd_bandThreshold", 0.05f, 0.0f, 1.0f, 0,
                  "Screen velocity threshold that separates upper and lower frequency bands."),
    Dvar_FloatRow(&dpd_upperBandTaper, "dpd_upperBandTaper", 0.5f, 0.0f, 1.0f, 0,
                  "Taper falloff ratio, upper band."),
    Dvar_FloatRow(&dpd_lowerBandTaper, "dpd_lowerBandTaper", 0.9f, 0.0f, 1.0f, 0,
                  "Taper falloff ratio, lower band."),
    Dvar_BoolRow(&wii_gesturesEnabled, "wii_gesturesEnabled", true, COMMON, "Gestures enabled/disabled."),
    Dvar_BoolRow(&wii_confirmGestures, "wii_confirmGestures", false, 0,
                 "Show an icon when each gesture is recognized."),
    Dvar_FloatRow(&acc_wiimoteThreshold, "acc_wiimoteThreshold", 0.4f, 0.01f, 1.0f, 0,
                  "Minimum acc value for Wiimote gestures."),
    Dvar_FloatRow(&acc_nunchukThreshold, "acc_nunchukThreshold", 0.25f, 0.01f, 1.0f, 0,
                  "Minimum acc value for Nunchuk gestures."),
    Dvar_IntRow(&wii_gestureTimer, "wii_gestureTimer", 800, 1, 2000, 0,
                "Minimum time between gestures, in milliseconds."),
    Dvar_FloatRow(&wii_wiimoteWeightX, "wii_wiimoteWeightX", 1.0f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_FloatRow(&wii_wiimoteWeightY, "wii_wiimoteWeightY", 1.0f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_FloatRow(&wii_wiimoteWeightZ, "wii_wiimoteWeightZ", 0.25f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_FloatRow(&wii_nunchukWeightX, "wii_nunchukWeightX", 0.9f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_FloatRow(&wii_nunchukWeightY, "wii_nunchukWeightY", 1.0f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_FloatRow(&wii_nunchukWeightZ, "wii_nunchukWeightZ", 1.0f, 0.01f, 1.0f, 0, THRESHOLD_MULTIPLIER),
    Dvar_BoolRow(&wii_superGestureSensitivity_enabled, "wii_superGestureSensitivity_enabled", true, 0,
                 "Very low acc threshold when camera is locked."),
    Dvar_FloatRow(&wii_wiimoteTwistThreshold, "wii_wiimoteTwistThreshold", 0.55f, 0.01f, 1.0f, 0,
                  "Threshold for wiimote twist gestures."),
    Dvar_FloatRow(&wii_wiimoteLeanThreshold, "wii_wiimoteLeanThreshold", 0.85f, 0.01f, 1.0f, 0,
                  "Threshold for wiimote lean gestures."),
    Dvar_FloatRow(&wii_nunchukLeanThreshold, "wii_nunchukLeanThreshold", 0.85f, 0.01f, 1.0f, 0,
                  "Threshold for nunchuk lean gestures."),
    Dvar_BoolRow(&wii_lean_enabled, "wii_lean_enabled", false, 0, "Player can lean using the nunchuk."),
    Dvar_EnumRow(&curWiiFilterPreset, "curWiiFilterPreset", g_wiiFilterPresetNames, FILTER_DEFAULT, 0,
                 "Currently active filter preset."),
    Dvar_BoolRow(&wii_dynamicSensorRes, "wii_dynamicSensorRes", false, 0,
                 "Readjusts the sensor bar resolution when entering ADS."),
    Dvar_BoolRow(&wii_allowOutOfBoundsClicking, "wii_allowOutOfBoundsClicking", true, 0,
                 "Only process menu items if the cursor is inside the bounding box."),
    Dvar_BoolRow(&wii_rumble, "wii_rumble", true, 0, "Rumbles enabled/disabled on Wii."),
    Dvar_IntRow(&wii_rumble_test, "wii_rumble_test", 0, 0, 12, 0, "Rumble Debug Mode."),
    Dvar_FloatRow(&wii_rumble_param1, "wii_rumble_param1", 4.0f, 0.01f, 100.0f, 0,
                  "rumble test frequency (Hz)"),
    Dvar_FloatRow(&wii_rumble_param2, "wii_rumble_param2", 50.0f, 0.0f, 100.0f, 0,
                  "rumble test duty cycle (%)"),
    Dvar_FloatRow(&wii_rumble_param3, "wii_rumble_param3", 1.0f, 0.0f, 1.0f, 0, "rumble strength multiplier"),
    Dvar_IntRow(&wii_rumble_param4, "wii_rumble_param4", 2, 1, 12, 0, "number of pulses"),
    Dvar_IntRow(&wii_rumble_param5, "wii_rumble_param5", 2, 0, 12, 0, "spacing between pulses"),
    Dvar_BoolRow(&wii_buddy_rumbles, "wii_buddy_rumbles", true, 0, "Player 2 rumbles enabled/disabled."),
};

void GPad_RegisterDvars()
{
    Dvar_RegisterTable(s_gpadDvars);
}

// The library takes its memory once at start and never gives it back.
void* GPad_Alloc(uint32_t size)
{
    return kxMemAlloc(size, 32, 0);
}

// Releases nothing and returns 1 so that the library takes the call as a success.
uint8_t GPad_Free(void* ptr)
{
    return 1;
}

// The argument must point to at least three lobes. Note that index starts at 3, outside the
// array's range of 0 to 2, while the other fields start at zero.
void ResetLobes(Lobe* lobes)
{
    for (int i = 0; i < 3; ++i)
    {
        lobes[i].n = 0;
        lobes[i].sgn = 0.0f;
        lobes[i].max = 0.0f;
        lobes[i].nmax = 0;
        lobes[i].last = 0.0f;
        lobes[i].index = 3;
        lobes[i].slope = 0.0f;
    }
}

// KPADRead stores its newest sample first, so element 0 is the current state. The reference points
// into the live record and its contents change at the next GPad_Read. The port is not checked and
// must be 0 or 1.
const KPADStatus& Newest(int port)
{
    return s_gamePads[port].kpads[0];
}

// Tells digital buttons from other GamePadButton values. Callers test this before AllHeld, because
// a value whose low 16 bits are zero would give an empty mask there, and an empty mask always
// matches.
bool HasButtonBit(GamePadButton button)
{
    return (button & 0x10000000) != 0;
}

// The low 16 bits of the button value are the library's button mask, and every bit in it has to be
// set. With mask 0x0C00, a word of 0x0800 gives false and 0x0C01 gives true.
bool AllHeld(uint32_t word, GamePadButton button)
{
    uint32_t mask = button & 0xffff;
    return (word & mask) == mask;
}

// Called again on each update while a device stays missing, so its steps have to bear repetition;
// the pause command is sent only while the paused value is 0.
void ShowPopup(const char* menu)
{
    if (CL_IsCgameInitialized(CL_LocalClientNumFromControllerIndex(0)) && CG_GetPausedValue() == 0)
        Cmd_ExecuteSingleCommand(0, CL_ControllerIndexFromLocalClient(0), "pause");
    Key_SetCatcher(0, KEYCATCH_UI);
    Menus_OpenByName(&UI_GetInfo(0)->uiDC, menu);
    // Keys that were down when the device went away would otherwise still count as held behind the
    // pop-up.
    Wii_ReleaseAllKeys();
    freezeWiiInput = true;
}

// cgArray is null while there is no client game, so it is tested before its time is read.
bool PlayHasStarted()
{
    return cgArray && cgArray->time > 0;
}
} // namespace

// Sends the full set without comparing, for use at start-up. The play modes are set to 0 to match
// the zeroed tightened flag in PrevKPADParams, so a kpad_tightened that is already on shows up as
// a change at the first update.
void SetKPADParamsFromDvars()
{
    for (int chan = 0; chan < 2; ++chan)
    {
        KPADSetPosParam(chan, kpad_pos_play_radius->current.value, kpad_pos_sensitivity->current.value);
        KPADSetHoriParam(chan, kpad_hori_play_radius->current.value, kpad_hori_sensitivity->current.value);
        KPADSetDistParam(chan, kpad_dist_play_radius->current.value, kpad_dist_sensitivity->current.value);
        KPADSetAccParam(chan, kpad_acc_play_radius->current.value, kpad_acc_sensitivity->current.value);
        KPADSetPosPlayMode(chan, 0);
        KPADSetHoriPlayMode(chan, 0);
        KPADSetDistPlayMode(chan, 0);
        KPADSetAccPlayMode(chan, 0);
        if (kpad_aiming_mode_enabled->current.enabled)
            KPADEnableAimingMode(chan);
        else
            KPADDisableAimingMode(chan);
    }
}

// The dvars come first because SetKPADParamsFromDvars reads them, and the allocator has to be
// registered before KPADInit, which may already ask for memory.
void GPad_InitAll()
{
    GPad_RegisterDvars();
    if (!IsUsingRelModules())
        WPADRegisterAllocator(GPad_Alloc, GPad_Free);
    KPADInit();
    KPADReset();
    SetKPADParamsFromDvars();
    for (GamePad& pad : s_gamePads)
    {
        pad.kpads[0].hold = 0;
        // The vector starts as (0, 1, 0), so it has length 1 from the beginning rather than being
        // a zero vector.
        pad.gx = 0.0f;
        pad.gy = 1.0f;
        pad.gz = 0.0f;
        pad.historyIndex = 0;
        pad.clearDPDUntilValid = false;
        pad.antiSpinEnabled = false;
        pad.gestureRecognized = 0;
        pad.gestureReleased = 0;
        pad.maxLobe = 0;
        pad.maxLobeEx = 0;
        pad.enabled = true;
        memset(pad.stickDown, 0, sizeof(pad.stickDown));
        memset(pad.stickDownLast, 0, sizeof(pad.stickDownLast));
        pad.lowRumble = 0.0f;
        pad.highRumble = 0.0f;
        pad.wasDisconnected = false;
        // Both lobe sets, the plain one and the Ex one, are reset for all three axes.
        for (Lobe* lobes : {pad.XLobes, pad.YLobes, pad.ZLobes, pad.XLobesEx, pad.YLobesEx, pad.ZLobesEx})
            ResetLobes(lobes);
        // Target and current start equal, so the first read has no pending pointer switch to take
        // over.
        pad.currentDpdEnable = true;
        pad.targetDpdEnable = true;
    }
    InitFilterPresets();
}

void GPad_ShutdownAll() {}

// Compares each setting with PrevKPADParams and calls the library only for what differs. The
// comparison can be exact because the stored values are plain copies of the same dvars. The record
// is left alone here; GPad_UpdatePrevKpadParams refreshes it at the end of the update.
void GPad_UpdateCurrentKpadParams()
{
    for (int chan = 0; chan < 2; ++chan)
    {
        // With wii_filter_test on, the preset logic is skipped, so no preset is selected over
        // values set by hand.
        if (!wii_filter_test->current.enabled)
        {
            int preset = curWiiFilterPreset->current.integer;
            // A zapper forces its own preset, but the scope preset is allowed to stand.
            if (Wii_ZapperIsEnabled() && preset != FILTER_ZAPPER && preset != FILTER_SCOPE)
                Dvar_SetInt(curWiiFilterPreset, FILTER_ZAPPER);
            // Comes after the zapper test so that an open menu wins. With a zapper on and a menu
            // open, the dvar goes from FILTER_MENU to FILTER_ZAPPER and back within this pass, and
            // the comparison below still finds no change.
            if (Key_IsCatcherActive(0, KEYCATCH_UI))
                Dvar_SetInt(curWiiFilterPreset, FILTER_MENU);
            // Reads the dvar again rather than using preset, which may be out of date after the
            // two tests above. The selection also comes before the parameter checks, so a kpad
            // dvar changed by it goes out in the same update.
            if (curWiiFilterPreset->current.integer != g_curWiiFilterPreset[chan])
            {
                g_curWiiFilterPreset[chan] = curWiiFilterPreset->current.integer;
                Wii_SelectFilterPreset(
                    static_cast<WiiFilterPresetIndex>(curWiiFilterPreset->current.integer));
            }
        }
        const KPAD_Params& prev = PrevKPADParams[chan];
        float radius = kpad_pos_play_radius->current.value;
        float sens = kpad_pos_sensitivity->current.value;
        if (radius != prev.posPlayRadius || sens != prev.posSens)
            KPADSetPosParam(chan, radius, sens);
        radius = kpad_hori_play_radius->current.value;
        sens = kpad_hori_sensitivity->current.value;
        if (radius != prev.horzPlayRadius || sens != prev.horzSens)
            KPADSetHoriParam(chan, radius, sens);
        radius = kpad_dist_play_radius->current.value;
        sens = kpad_dist_sensitivity->current.value;
        if (radius != prev.distPlayRadius || sens != prev.distSens)
            KPADSetDistParam(chan, radius, sens);
        radius = kpad_acc_play_radius->current.value;
        sens = kpad_acc_sensitivity->current.value;
        if (radius != prev.accPlayRadius || sens != prev.accSens)
            KPADSetAccParam(chan, radius, sens);
        // One switch drives the play mode of all four parameter groups, so they change together.
        if (kpad_tightened->current.enabled != prev.tightened)
        {
            int mode = kpad_tightened->current.enabled ? 1 : 0;
            KPADSetPosPlayMode(chan, mode);
            KPADSetHoriPlayMode(chan, mode);
            KPADSetDistPlayMode(chan, mode);
            KPADSetAccPlayMode(chan, mode);
        }
        if (kpad_aiming_mode_enabled->current.enabled != prev.aimingMode)
        {
            if (kpad_aiming_mode_enabled->current.enabled)
                KPADEnableAimingMode(chan);
            else
                KPADDisableAimingMode(chan);
        }
    }
}

// Must run after GPad_UpdateCurrentKpadParams. In the other order the stored values would already
// equal the dvars and no change would ever reach the library.
void GPad_UpdatePrevKpadParams()
{
    for (int chan = 0; chan < 2; ++chan)
    {
        KPAD_Params& prev = PrevKPADParams[chan];
        prev.posPlayRadius = kpad_pos_play_radius->current.value;
        prev.posSens = kpad_pos_sensitivity->current.value;
        prev.horzPlayRadius = kpad_hori_play_radius->current.value;
        prev.horzSens = kpad_hori_sensitivity->current.value;
        prev.distPlayRadius = kpad_dist_play_radius->current.value;
        prev.distSens = kpad_dist_sensitivity->current.value;
        prev.accPlayRadius = kpad_acc_play_radius->current.value;
        prev.accSens = kpad_acc_sensitivity->current.value;
        prev.aimingMode = kpad_aiming_mode_enabled->current.enabled;
        prev.tightened = kpad_tightened->current.enabled;
        g_curWiiFilterPreset[chan] = curWiiFilterPreset->current.integer;
    }
}

// Device checks work on the sample from the previous read, since GPad_Read comes later in this
// function, while the connection status is probed afresh.
void GPad_UpdateAll()
{
    GPad_UpdateCurrentKpadParams();
    uint8_t dev = Newest(0).dev_type;
    // Without this, the first update would compare the device type with a value that no sample
    // ever supplied.
    if (!s_firstUpdateDone)
    {
        old_dev_type = dev;
        s_firstUpdateDone = true;
    }
    int32_t status = WPADProbe(0, nullptr);
    classicControllerPluggedIn = dev == KPAD_DEV_CLASSIC;
    // Remote and nunchuk are both present, so a dropout that ended in time is forgotten and the
    // next one gets its full delay.
    if (status == WPAD_ERR_NONE && dev == KPAD_DEV_NUNCHUK)
        timeFirstHit = -1;
    // Starts the timer once and leaves it running while the fault lasts. Since it is shared, a
    // nunchuk missing from 10000 ms on leaves no delay for a remote that drops at 12500 ms: 2500
    // is already over the 1000 tested below.
    if (status == WPAD_ERR_NO_CONTROLLER && !gPowerOff && timeFirstHit == -1)
        timeFirstHit = Sys_Milliseconds();
    else if (dev != KPAD_DEV_NUNCHUK && !gPowerOff && timeFirstHit == -1)
        timeFirstHit = Sys_Milliseconds();

    // The remote may be gone for up to a second before the pop-up appears, which lets short radio
    // dropouts pass unnoticed.
    if (status == WPAD_ERR_NO_CONTROLLER && !gPowerOff && timeFirstHit != -1 &&
        Sys_Milliseconds() - timeFirstHit > 1000)
        Wii_HandleErrNoController();
    else if (status == WPAD_ERR_NONE && wiimoteIsDead)
        Wii_RecoverLostController();

    // During play a missing nunchuk is reported at once. Before play it gets two seconds, except
    // for device types above KPAD_DEV_NUNCHUK, which are reported without delay. The status is
    // tested as well because the stored device type says nothing new while the remote itself is
    // gone.
    if (dev != KPAD_DEV_NUNCHUK && status == WPAD_ERR_NONE && PlayHasStarted())
        Wii_HandleLostNunchuk();
    else if (dev != KPAD_DEV_NUNCHUK && status == WPAD_ERR_NONE && Sys_Milliseconds() - timeFirstHit > 2000)
        Wii_HandleLostNunchuk();
    else if (dev > KPAD_DEV_NUNCHUK && status == WPAD_ERR_NONE)
        Wii_HandleLostNunchuk();
    else if (dev == KPAD_DEV_NUNCHUK && old_dev_type != KPAD_DEV_NUNCHUK && nunchukIsDead)
        Wii_RecoverLostNunchuk();

    if (IsUsingRelModules())
    {
        // Something else, such as GPad_UpdateHomeButton, may have read the pads a moment ago; in
        // that case this update works with those samples.
        if (static_cast<uint32_t>(Sys_Milliseconds()) - s_homeButtonTestTime > INFRAME_INTERVAL)
            GPad_Read();
    }
    else
        GPad_Read();

    // Only -1 and -2 are kept up to date here, -1 with valid input on the port and -2 without.
    // Other status values are left untouched.
    if (Wii_ZapperIsEnabled() &&
        (wii_zapper_calib_status->current.integer == -1 || wii_zapper_calib_status->current.integer == -2))
        Dvar_SetInt(wii_zapper_calib_status, gRevolutionHasValidInput[0] ? -1 : -2);
    if (Wii_BuddyZapperIsEnabled() && (wii_buddy_zapper_calib_status->current.integer == -1 ||
                                       wii_buddy_zapper_calib_status->current.integer == -2))
        Dvar_SetInt(wii_buddy_zapper_calib_status, gRevolutionHasValidInput[1] ? -1 : -2);
    // Stores the type taken before GPad_Read, not the one just read. A nunchuk that appears in
    // this read is therefore still seen as a change by the next update.
    old_dev_type = dev;
    GPad_UpdatePrevKpadParams();
}

// Does nothing during power-off, when losing the controller is expected and needs no pop-up.
void Wii_HandleErrNoController()
{
    if (gPowerOff)
        return;
    ShowPopup("controllerremoved_popmenu");
    wiimoteIsDead = true;
}

void Wii_HandleLostNunchuk()
{
    if (gPowerOff)
        return;
    ShowPopup("nunchukremoved_popmenu");
    nunchukIsDead = true;
}

// Input stays frozen if the nunchuk is missing too. In that case the nunchuk pop-up is opened
// again, so the player sees what is still needed.
void Wii_RecoverLostController()
{
    Menus_CloseByName(&UI_GetInfo(0)->uiDC, "controllerremoved_popmenu");
    if (!nunchukIsDead)
        freezeWiiInput = false;
    wiimoteIsDead = false;
    if (nunchukIsDead)
        Wii_HandleLostNunchuk();
}

// The mirror case: with the remote still missing, only the nunchuk pop-up closes and input remains
// frozen until Wii_RecoverLostController runs.
void Wii_RecoverLostNunchuk()
{
    Menus_CloseByName(&UI_GetInfo(0)->uiDC, "nunchukremoved_popmenu");
    if (!wiimoteIsDead)
        freezeWiiInput = false;
    nunchukIsDead = false;
}

// Refreshes both ports. It may be called from GPad_UpdateAll or GPad_UpdateHomeButton, and each
// call moves the one-read states (gestures, stick changes) on by a step, so an extra call can make
// a press pass before a query sees it.
void GPad_Read()
{
    // Only two players are supported, so remotes that connect on channels 2 and 3 are dropped.
    for (int chan = 2; chan < 4; ++chan)
        if (WPADProbe(chan, nullptr) == WPAD_ERR_NONE)
            WPADDisconnect(chan);
    s_homeButtonTestTime = static_cast<uint32_t>(Sys_Milliseconds());
    for (int port = 0; port < 2; ++port)
    {
        GamePad& pad = s_gamePads[port];
        int32_t status = WPADProbe(port, nullptr);
        // Losing the second remote also ends the second player's active state. The dvar is looked
        // up by name and may not exist, hence the null test.
        if (port == 1 && status == WPAD_ERR_NO_CONTROLLER)
        {
            const dvar_s* buddyActive = Dvar_FindVar("wii_buddyActive");
            if (buddyActive && buddyActive->current.enabled)
                Dvar_SetBool(buddyActive, false);
        }
        if (status == WPAD_ERR_NONE)
        {
            if (pad.targetDpdEnable != pad.currentDpdEnable)
                pad.currentDpdEnable = pad.targetDpdEnable;
            pad.kpad_reads = KPADRead(port, pad.kpads, KPAD_MAX_READ_BUFS);
            int home = (pad.kpads[0].hold & KPAD_BUTTON_HOME) ? 1 : 0;
            // Latches on the change from up to down only. The latch is not cleared on release, so
            // a short press is still there for a later GPad_UpdateHomeButton.
            if (home == 1 && home != s_homeButtonPressedPrev[port])
                s_homeButtonPressed[port] = 1;
            s_homeButtonPressedPrev[port] = home;
            // Without a client game the second remote needs no gestures, pointer or sticks. The
            // home button is handled above this point, so it works on both ports even then.
            if (port == 1 && !cgArray)
                continue;
            // A gesture lasts for one read: what was recognised at the previous read becomes
            // released now, and the recognised set starts empty before ProcessGestures runs.
            pad.gestureReleased = pad.gestureRecognized;
            pad.gestureRecognized = 0;
            ProcessGestures(port);
            ProcessDPD(port);
            GPad_UpdateSticksDown(port);
        }
        else
        {
            // Buttons that were held when the remote went away are reported as released once. At
            // the next failed read hold is already 0, so release becomes 0 as well. Only button
            // fields are cleared; dev_type keeps its last value.
            pad.kpads[0].release = pad.kpads[0].hold;
            pad.kpads[0].hold = 0;
            pad.kpads[0].trig = 0;
            pad.gestureReleased = pad.gestureRecognized;
            pad.gestureRecognized = 0;
            s_homeButtonPressed[port] = 0;
        }
    }
}

// Returns 1 only if all bits of the button are held, and 0 for classic controllers.
float GPad_GetButton(int port, GamePadButton button)
{
    KPADStatus& newest = s_gamePads[port].kpads[0];
    if (port == 1)
        newest.hold &= KPAD_BUTTON_B;
    // On port 1 the mask above is written back into the stored sample, so later users of hold see
    // only the B button until the next read. The trig and release words are not masked.
    if (!HasButtonBit(button) || newest.dev_type == KPAD_DEV_CLASSIC)
        return 0.0f;
    return AllHeld(newest.hold, button) ? 1.0f : 0.0f;
}

// Looks at buttons that went down in the newest sample. For a value with two button bits, both
// must have gone down in that same sample; pressing one after the other does not count.
bool GPad_IsButtonPressed(int port, GamePadButton button)
{
    return HasButtonBit(button) && AllHeld(Newest(port).trig, button);
}

bool GPad_IsButtonReleased(int port, GamePadButton button)
{
    return HasButtonBit(button) && AllHeld(Newest(port).release, button);
}

// The device type decides which part of ex_status is valid, so it is tested before a stick is
// read. Without a classic controller the right stick is the pointer position, and left-stick and
// horizon queries return 0 unless a nunchuk is attached.
float GPad_GetStick(int port, GamePadStick stick)
{
    const GamePad& pad = s_gamePads[port];
    const KPADStatus& newest = pad.kpads[0];
    if (newest.dev_type == KPAD_DEV_CLASSIC)
    {
        switch (stick)
        {
        case GPAD_LX:
            return newest.ex_status.cl.lstick.x;
        case GPAD_LY:
            return newest.ex_status.cl.lstick.y;
        case GPAD_RX:
            return newest.ex_status.cl.rstick.x;
        case GPAD_RY:
            return newest.ex_status.cl.rstick.y;
        default:
            return 0.0f;
        }
    }
    bool nunchuk = newest.dev_type == KPAD_DEV_NUNCHUK;
    switch (stick)
    {
    case GPAD_LX:
        return nunchuk ? newest.ex_status.fs.stick.x : 0.0f;
    case GPAD_LY:
        return nunchuk ? newest.ex_status.fs.stick.y : 0.0f;
    case GPAD_RX:
        return std::clamp(pad.DPDFloatX, -1.0f, 1.0f);
    case GPAD_RY:
        // The pointer's vertical axis runs opposite to the stick's: a DPDFloatY of 0.5 is returned
        // as -0.5, and 1.4 is first clamped and then returned as -1.
        return -std::clamp(pad.DPDFloatY, -1.0f, 1.0f);
    case GPAD_HORIZON:
        // Turns the sine into an angle and scales a quarter turn to 1. A horizon.y of 0.5 is 30
        // degrees and gives about 0.33.
        return nunchuk ? asinf(newest.horizon.y) / 1.570796f : 0.0f;
    default:
        return 0.0f;
    }
}

// Counts on GPAD_LX, GPAD_LY, GPAD_RX and GPAD_RY having consecutive values. Must run once per
// read, since each call overwrites the previous states that the change queries compare against.
void GPad_UpdateSticksDown(int port)
{
    GamePad& pad = s_gamePads[port];
    for (int stick = 0; stick < 4; ++stick)
    {
        float value = GPad_GetStick(port, static_cast<GamePadStick>(GPAD_LX + stick));
        for (int dir = 0; dir < 2; ++dir)
        {
            pad.stickDownLast[stick][dir] = pad.stickDown[stick][dir];
            // A direction needs a larger deflection to become pressed than to stay pressed. With
            // the defaults 0.4 and 0.1 it goes down above 0.5 and up again at 0.3, so a value of
            // 0.45 changes nothing. The hysteresis must not exceed gpad_stick_pressed: the lower
            // limit would turn negative and a centred stick would stay pressed.
            float threshold =
                pad.stickDown[stick][dir]
                    ? gpad_stick_pressed->current.value - gpad_stick_pressed_hysteresis->current.value
                    : gpad_stick_pressed->current.value + gpad_stick_pressed_hysteresis->current.value;
            pad.stickDown[stick][dir] = dir == GPAD_STICK_POS ? value > threshold : value < -threshold;
        }
    }
}

// True only between the read that changed the state and the next one. The low two bits of the
// stick value must give the same index that GPad_UpdateSticksDown counted from GPAD_LX.
bool GPad_GetStickChangedToPressedState(int port, GamePadStick stick, GamePadStickDir dir, bool down)
{
    const GamePad& pad = s_gamePads[port];
    int index = stick & 3;
    return pad.stickDown[index][dir] != pad.stickDownLast[index][dir] && pad.stickDown[index][dir] == down;
}

bool GPad_IsStickPressed(int port, GamePadStick stick, GamePadStickDir dir)
{
    return GPad_GetStickChangedToPressedState(port, stick, dir, true);
}

bool GPad_IsStickReleased(int port, GamePadStick stick, GamePadStickDir dir)
{
    return GPad_GetStickChangedToPressedState(port, stick, dir, false);
}

float GPad_GetWiimoteAccXAxis(int port)
{
    return Newest(port).acc.x;
}

float GPad_GetWiimoteAccYAxis(int port)
{
    return Newest(port).acc.y;
}

float GPad_GetWiimoteAccZAxis(int port)
{
    return Newest(port).acc.z;
}

// Reads the nunchuk part of ex_status without looking at dev_type, so the value has meaning only
// while a nunchuk is attached.
float GPad_GetNunchukAccXAxis(int port)
{
    return Newest(port).ex_status.fs.acc.x;
}

// Unlike the GPAD_RX query, the value is not clamped and can lie outside -1 to 1. The Y
// counterpart is also returned without the change of sign.
float GPad_GetRawXCoord(int port)
{
    return s_gamePads[port].DPDFloatX;
}

float GPad_GetRawYCoord(int port)
{
    return s_gamePads[port].DPDFloatY;
}

// Always port 0, and meaningful only with a nunchuk attached; GPad_GetStick is the query that
// checks for this.
float GPad_GetAnalogStickXValue()
{
    return Newest(0).ex_status.fs.stick.x;
}

float GPad_GetAnalogStickYValue()
{
    return Newest(0).ex_status.fs.stick.y;
}

// GPad_InitAll sets this for both ports whether or not a remote is connected, so it does not serve
// as a connection test.
bool GPad_IsActive(int port)
{
    return s_gamePads[port].enabled;
}

bool GPad_IsDPD(int port)
{
    return Newest(port).dev_type != KPAD_DEV_CLASSIC;
}

// Only 1 and 2 count as a valid pointer. The field is signed, so negative values are rejected
// along with 0.
bool GPad_IsDPDValid(int port)
{
    int8_t valid = Newest(port).dpd_valid_fg;
    return GPad_IsDPD(port) && (valid == 1 || valid == 2);
}

// Records the wish only. Each port takes it over at its next GPad_Read with a connected remote.
void Wii_EnableDPD(bool enable)
{
    s_gamePads[0].targetDpdEnable = enable;
    s_gamePads[1].targetDpdEnable = enable;
}

// The probe is needed besides the device type, because a lost remote leaves the type of its last
// sample in the record.
bool Wii_IsControllerInValidState()
{
    return Newest(0).dev_type == KPAD_DEV_NUNCHUK && WPADProbe(0, nullptr) == WPAD_ERR_NONE;
}

bool Wii_IsInputFrozen()
{
    return freezeWiiInput;
}

// Reads the pads itself if the last read is too old, so a loop that does not run GPad_UpdateAll
// can still poll the home button. The result is the latch, which stays true until it is cleared.
bool GPad_UpdateHomeButton()
{
    if (static_cast<uint32_t>(Sys_Milliseconds()) - s_homeButtonTestTime > RETEST_INTERVAL)
    {
        GPad_Read();
        s_homeButtonTestTime = static_cast<uint32_t>(Sys_Milliseconds());
    }
    return s_homeButtonPressed[0] || s_homeButtonPressed[1];
}

void GPad_ClearHomeButton()
{
    for (int port = 0; port < 2; ++port)
    {
        s_homeButtonPressed[port] = 0;
        // Pretends the button was already down, so one that is still held does not latch again at
        // the next read. It has to be seen up once before a new press counts.
        s_homeButtonPressedPrev[port] = 1;
    }
}

#ifdef BRANDVELL_TEST_HOOKS
// Zeroes the state but keeps the dvar pointers. The records do not get their start values here,
// such as enabled or gy at 1; those come from GPad_InitAll.
void GPad_ResetForTest()
{
    memset(s_gamePads, 0, sizeof(s_gamePads));
    memset(s_homeButtonPressed, 0, sizeof(s_homeButtonPressed));
    memset(s_homeButtonPressedPrev, 0, sizeof(s_homeButtonPressedPrev));
    s_homeButtonTestTime = 0;
    freezeWiiInput = wiimoteIsDead = nunchukIsDead = classicControllerPluggedIn = false;
    timeFirstHit = -1;
    old_dev_type = 0;
    memset(PrevKPADParams, 0, sizeof(PrevKPADParams));
    memset(g_curWiiFilterPreset, 0, sizeof(g_curWiiFilterPreset));
    memset(lastCommand, 0, sizeof(lastCommand));
    s_firstUpdateDone = false;
}
#endif
