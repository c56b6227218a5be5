// The light-gun shell: the quick-action menu worked by pointing, tapping, tilting and twisting, grenade
// throws by rolling the gun, and the two-corner calibration of the pointer.
#pragma once

// Declares the shared settings and entry points of the light-gun code for two sets of pointer
// state, the main one and a buddy one. Settings are exposed as pointers to a type that is only
// forward-declared here, so a source that includes just this header can pass them on but cannot
// read their fields.
struct dvar_s;

enum ZapperMenuRegion
{
    ZAPPER_MENU_NONE = 0,
    ZAPPER_MENU_TOP = 1,
    ZAPPER_MENU_TOP_TOP = 2,
    ZAPPER_MENU_LEFT = 3,
    ZAPPER_MENU_RIGHT = 4,
    ZAPPER_MENU_BOTTOM = 5,
    ZAPPER_MENU_BOTTOM_BOTTOM = 6,
    // Counts the values above, ZAPPER_MENU_NONE included: an array of this size has indices 0 to
    // 6, with slot 0 for no region. A new region belongs before it and raises it to 8.
    ZAPPER_MENU_NUM = 7,
};

enum ZapperMenuSelectionMethod
{
    ZAPPER_MENU_SELECT_NONE = 0,
    ZAPPER_MENU_SELECT_POINT = 1,
    ZAPPER_MENU_SELECT_POINT_AND_HOLD = 2,
    ZAPPER_MENU_SELECT_POINT_AND_SHOOT = 3,
    ZAPPER_MENU_SELECT_POINT_AND_SHAKE = 4,
    ZAPPER_MENU_SELECT_POINT_OR_TILT = 5,
    ZAPPER_MENU_SELECT_POINT_OR_TAP = 6,
    ZAPPER_MENU_SELECT_EXCLUSIVE_TAP = 7,
    ZAPPER_MENU_SELECT_TWIST_OR_TAP = 8,
};

constexpr float ROLL_THRESHOLD_CCW = 0.6f;
constexpr float ROLL_THRESHOLD_CW = -0.6f;

// The const covers the record, not the pointer, so the pointer can still be assigned at run time.
extern const dvar_s* wii_zapper_enabled;
extern const dvar_s* wii_zapper_menu_active;
extern const dvar_s* wii_zapper_menu_overlay_enabled;
extern const dvar_s* wii_zapper_menu_select_method;
extern const dvar_s* wii_zapper_point_threshold;
extern const dvar_s* wii_zapper_roll_threshold;
extern const dvar_s* wii_zapper_pitch_up_threshold;
extern const dvar_s* wii_zapper_pitch_top_threshold;
extern const dvar_s* wii_zapper_pitch_down_threshold;
extern const dvar_s* wii_zapper_pitch_bottom_threshold;
extern const dvar_s* wii_zapper_stance_wait_time;
extern const dvar_s* wii_zapper_calib_min_x;
extern const dvar_s* wii_zapper_calib_min_y;
extern const dvar_s* wii_zapper_calib_max_x;
extern const dvar_s* wii_zapper_calib_max_y;
extern const dvar_s* wii_zapper_calib_min_pitch;
extern const dvar_s* wii_zapper_calib_max_pitch;
extern const dvar_s* wii_zapper_calibrated;
extern const dvar_s* wii_zapper_calib_status;
extern const dvar_s* wii_zapper_tap_debug;
// The buddy set has corner, calibrated and status settings, but no pitch limits, menu or threshold
// settings of its own.
extern const dvar_s* wii_buddy_zapper_enabled;
extern const dvar_s* wii_buddy_zapper_calib_min_x;
extern const dvar_s* wii_buddy_zapper_calib_min_y;
extern const dvar_s* wii_buddy_zapper_calib_max_x;
extern const dvar_s* wii_buddy_zapper_calib_max_y;
extern const dvar_s* wii_buddy_zapper_calibrated;
extern const dvar_s* wii_buddy_zapper_calib_status;
extern const dvar_s* wii_forceBuddyPointer;

void Wii_ZapperRegisterDvars();
// The queries read false before the variables are registered.
bool Wii_ZapperIsEnabled();
bool Wii_BuddyZapperIsEnabled();
bool Wii_ZapperMenuOverlayEnabled();
bool Wii_ZapperMenuIsActive();
// Returns a plain int, so the explicit numbers of ZapperMenuSelectionMethod matter to callers that
// compare against them.
int GetZapperMenuSelectionMethod();
const char* Wii_GetZapperMenuBinding(ZapperMenuRegion region);
const char* Wii_GetZapperMenuAntiBinding(ZapperMenuRegion region);
bool ZapperShouldFirePrimaryGrenade();
bool ZapperShouldFireSecondaryGrenade();
bool IsZapperTwistedPastThreshold();
float GetZapperPitch();
float GetZapperRoll();
bool IsMenuButtonHeld();

void Wii_UpdateZapper();
void Wii_UpdateBuddyZapper();
void OpenZapperMenu();
void CloseZapperMenu();
void SetZapperBindings();
void RestoreNonZapperBindings();
void SetBuddyZapperBindings();
void RestoreNonBuddyZapperBindings();
void Wii_CalibrateZapperUpperLeft();
void Wii_CalibrateZapperLowerRight();
void Wii_CalibrateBuddyZapperUpperLeft();
void Wii_CalibrateBuddyZapperLowerRight();

ZapperMenuRegion GetCurZapperMenuRegion();
// Both pairs run from index 1 to index 0, times before positions; swapping two arguments of the
// same type still compiles.
float PredictZapperCoordinate(int now, int t1, int t0, float p1, float p0);
ZapperMenuRegion CheckZapperTap();
ZapperMenuRegion CheckZapperExclusiveTap();
ZapperMenuRegion CheckZapperTilt();
ZapperMenuRegion CheckZapperMenuSelect_TwistOrTap();
void Wii_UpdateZapperMenu();
void Wii_UpdateZapperGrenadeCheck();

#ifdef BRANDVELL_TEST_HOOKS
// Declared only under the test macro, so callers need the same guard.
void Wii_ZapperResetForTest();
#endif
