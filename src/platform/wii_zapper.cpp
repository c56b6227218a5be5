// The light-gun shell.
#include "platform/wii_zapper.h"

#include "core/dvar.h"

const dvar_s* wii_zapper_enabled;
const dvar_s* wii_zapper_menu_active;
const dvar_s* wii_zapper_menu_overlay_enabled;
const dvar_s* wii_zapper_menu_select_method;
const dvar_s* wii_zapper_point_threshold;
const dvar_s* wii_zapper_roll_threshold;
const dvar_s* wii_zapper_pitch_up_threshold;
const dvar_s* wii_zapper_pitch_top_threshold;
const dvar_s* wii_zapper_pitch_down_threshold;
const dvar_s* wii_zapper_pitch_bottom_threshold;
const dvar_s* wii_zapper_stance_wait_time;
const dvar_s* wii_zapper_calib_min_x;
const dvar_s* wii_zapper_calib_min_y;
const dvar_s* wii_zapper_calib_max_x;
const dvar_s* wii_zapper_calib_max_y;
const dvar_s* wii_zapper_calib_min_pitch;
const dvar_s* wii_zapper_calib_max_pitch;
const dvar_s* wii_zapper_calibrated;
const dvar_s* wii_zapper_calib_status;
const dvar_s* wii_zapper_tap_debug;
const dvar_s* wii_buddy_zapper_enabled;
const dvar_s* wii_buddy_zapper_calib_min_x;
const dvar_s* wii_buddy_zapper_calib_min_y;
const dvar_s* wii_buddy_zapper_calib_max_x;
const dvar_s* wii_buddy_zapper_calib_max_y;
const dvar_s* wii_buddy_zapper_calibrated;
const dvar_s* wii_buddy_zapper_calib_status;
const dvar_s* wii_forceBuddyPointer;

bool Wii_ZapperIsEnabled()
{
    return wii_zapper_enabled && wii_zapper_enabled->current.enabled;
}

bool Wii_BuddyZapperIsEnabled()
{
    return wii_buddy_zapper_enabled && wii_buddy_zapper_enabled->current.enabled;
}

namespace
{
const char* const ZapperMenuSelectionMethod_Strings[] = {"No Selection Method",
                                                          "Point",
                                                          "Point and Hold",
                                                          "Point and Shoot",
                                                          "Point and Shake",
                                                          "Point or Tilt",
                                                          "Point or Tap Analog Stick",
                                                          "Tap Analog Stick",
                                                          "Twist or Tap Analog Stick",
                                                          nullptr};
const char* const CALIB_STATUS = "0 = not tried/invalid, 1 = valid, -1 = in progress, -2 = in progress and OOB";
} // namespace

void Wii_ZapperRegisterDvars()
{
    constexpr uint16_t COMMON = DVAR_COMMON_ARCHIVE;
    wii_zapper_enabled = Dvar_RegisterBool("wii_zapper_enabled", false, COMMON, "Wii zapper mode is enabled/disabled.");
    wii_zapper_menu_active =
        Dvar_RegisterBool("wii_zapper_menu_active", false, 0, "Wii zapper overlay menu is onscreen.");
    wii_zapper_menu_overlay_enabled = Dvar_RegisterBool("wii_zapper_menu_overlay_enabled", false, 0,
                                                        "Display UI overlay while zapper menu is active.");
    wii_zapper_menu_select_method =
        Dvar_RegisterEnum("wii_zapper_menu_select_method", const_cast<const char**>(ZapperMenuSelectionMethod_Strings),
                          ZAPPER_MENU_SELECT_TWIST_OR_TAP, 0, "Wii zapper overlay menu selection method.");
    wii_zapper_point_threshold =
        Dvar_RegisterFloat("wii_zapper_point_threshold", 0.9f, 0.01f, 1.0f, 0,
                           "How far to the edge of the screen the crosshair has to be to trigger menu action.");
    wii_zapper_roll_threshold = Dvar_RegisterFloat("wii_zapper_roll_threshold", 0.5f, 0.01f, 1.0f, 0,
                                                   "Roll threshold to trigger zapper grenade tosses.");
    wii_zapper_pitch_up_threshold = Dvar_RegisterFloat("wii_zapper_pitch_up_threshold", -0.2f, -1.0f, -0.01f, 0,
                                                       "Pitch threshold to trigger jump/stance up.");
    wii_zapper_pitch_top_threshold = Dvar_RegisterFloat("wii_zapper_pitch_top_threshold", -0.35f, -1.0f, -0.01f, 0,
                                                        "Pitch threshold to trigger quick jump/stance up.");
    wii_zapper_pitch_down_threshold = Dvar_RegisterFloat("wii_zapper_pitch_down_threshold", 0.2f, 0.01f, 1.0f, 0,
                                                         "Pitch threshold to trigger crouch.");
    wii_zapper_pitch_bottom_threshold = Dvar_RegisterFloat("wii_zapper_pitch_bottom_threshold", 0.35f, 0.01f, 1.0f,
                                                           0, "Pitch threshold to trigger prone.");
    wii_zapper_stance_wait_time = Dvar_RegisterInt("wii_zapper_stance_wait_time", 200, 1, 1000, 0,
                                                   "Minimum wait time in milliseconds between stance actions.");
    wii_zapper_calib_min_x = Dvar_RegisterFloat("wii_zapper_calib_min_x", -1.0f, -1.0f, 1.0f, 0,
                                                "Minimum X value for zapper calibration.");
    wii_zapper_calib_min_y = Dvar_RegisterFloat("wii_zapper_calib_min_y", -1.0f, -1.0f, 1.0f, 0,
                                                "Minimum Y value for zapper calibration.");
    wii_zapper_calib_max_x = Dvar_RegisterFloat("wii_zapper_calib_max_x", 1.0f, -1.0f, 1.0f, 0,
                                                "Maximum X value for zapper calibration.");
    wii_zapper_calib_max_y = Dvar_RegisterFloat("wii_zapper_calib_max_y", 1.0f, -1.0f, 1.0f, 0,
                                                "Maximum Y value for zapper calibration.");
    wii_zapper_calib_min_pitch = Dvar_RegisterFloat("wii_zapper_calib_min_pitch", -1.0f, -1.0f, 1.0f, 0,
                                                    "Minimum pitch value for zapper calibration.");
    wii_zapper_calib_max_pitch = Dvar_RegisterFloat("wii_zapper_calib_max_pitch", 1.0f, -1.0f, 1.0f, 0,
                                                    "Maximum pitch value for zapper calibration.");
    wii_zapper_calibrated = Dvar_RegisterBool("wii_zapper_calibrated", true, 0, "Zapper has been calibrated.");
    wii_zapper_calib_status = Dvar_RegisterInt("wii_zapper_calib_status", 0, -2, 1, 0, CALIB_STATUS);
    wii_zapper_tap_debug = Dvar_RegisterBool("wii_zapper_tap_debug", false, 0, "Debug zapper tap states.");
    wii_buddy_zapper_enabled =
        Dvar_RegisterBool("wii_buddy_zapper_enabled", false, COMMON, "Buddy mode zapper is enabled/disabled.");
    wii_buddy_zapper_calib_min_x = Dvar_RegisterFloat("wii_buddy_zapper_calib_min_x", -1.0f, -1.0f, 1.0f, 0,
                                                      "Minimum X value for zapper calibration.");
    wii_buddy_zapper_calib_min_y = Dvar_RegisterFloat("wii_buddy_zapper_calib_min_y", -1.0f, -1.0f, 1.0f, 0,
                                                      "Minimum Y value for zapper calibration.");
    wii_buddy_zapper_calib_max_x = Dvar_RegisterFloat("wii_buddy_zapper_calib_max_x", 1.0f, -1.0f, 1.0f, 0,
                                                      "Maximum X value for zapper calibration.");
    wii_buddy_zapper_calib_max_y = Dvar_RegisterFloat("wii_buddy_zapper_calib_max_y", 1.0f, -1.0f, 1.0f, 0,
                                                      "Maximum Y value for zapper calibration.");
    wii_buddy_zapper_calibrated =
        Dvar_RegisterBool("wii_buddy_zapper_calibrated", true, 0, "Zapper has been calibrated.");
    wii_buddy_zapper_calib_status = Dvar_RegisterInt("wii_buddy_zapper_calib_status", 0, -2, 1, 0, CALIB_STATUS);
    wii_forceBuddyPointer =
        Dvar_RegisterBool("wii_forceBuddyPointer", false, 0, "Force player 2 cursor to display.");
}

#ifdef BRANDVELL_TEST_HOOKS
void Wii_ZapperResetForTest()
{
    for (const dvar_s** handle :
         {&wii_zapper_enabled, &wii_zapper_menu_active, &wii_zapper_menu_overlay_enabled,
          &wii_zapper_menu_select_method, &wii_zapper_point_threshold, &wii_zapper_roll_threshold,
          &wii_zapper_pitch_up_threshold, &wii_zapper_pitch_top_threshold, &wii_zapper_pitch_down_threshold,
          &wii_zapper_pitch_bottom_threshold, &wii_zapper_stance_wait_time, &wii_zapper_calib_min_x,
          &wii_zapper_calib_min_y, &wii_zapper_calib_max_x, &wii_zapper_calib_max_y, &wii_zapper_calib_min_pitch,
          &wii_zapper_calib_max_pitch, &wii_zapper_calibrated, &wii_zapper_calib_status, &wii_zapper_tap_debug,
          &wii_buddy_zapper_enabled, &wii_buddy_zapper_calib_min_x, &wii_buddy_zapper_calib_min_y,
          &wii_buddy_zapper_calib_max_x, &wii_buddy_zapper_calib_max_y, &wii_buddy_zapper_calibrated,
          &wii_buddy_zapper_calib_status, &wii_forceBuddyPointer})
        *handle = nullptr;
}
#endif
