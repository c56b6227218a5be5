// The light-gun shell.
#include "platform/wii_zapper.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/sys_services.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns the motions of a light-gun shell into console commands and stance changes.
// Wii_UpdateZapper drives player one: its first call records whether the mode is on, and later
// calls run Wii_UpdateZapperMenu and then the grenade check while it stays on. The menu step finds
// a region from the pointer, a dwell at a screen edge, a double tap of the stick, a twist or a
// tilt, depending on the selection method, and lets a region act once until it is left. Trackers
// and latches between calls are one file-wide set, so two players cannot share them. The second
// player gets a binding switch and a calibration. Wii_ZapperRegisterDvars must come before the
// menu code, which reads the dvar handles without a null check.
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
// The calibration functions write these corners, and a failed reading puts them back to the full
// -1 to 1 range. CheckZapperTilt measures its zones from the pitch pair.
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

namespace
{
// Indexed directly by ZapperMenuRegion, so the entries must stay in the enum's order and number
// ZAPPER_MENU_NUM. The word "null" marks a region without a command; a null pointer would break
// the strcmp calls that read the table.
const char* const zapperMenuBindings[ZAPPER_MENU_NUM] = {"null", "", "", "reload", "weapnext", "", ""};
// Commands for leaving a region, with the same indexing as zapperMenuBindings.
const char* const zapperMenuAntiBindings[ZAPPER_MENU_NUM] = {"null", "", "", "null", "null", "", ""};

// Edge regions: how far along the edge a region reaches, and how far a lost pointer is extrapolated.
constexpr float ZAPPER_REGION_HEIGHT = 5.0f / 6.0f;
constexpr float ZAPPER_REGION_WIDTH = 0.625f;
// Multiplies the last measured speed, so a pointer that was moving slowly towards an edge when it
// was lost is still carried there.
constexpr float ZAPPER_PREDICTION_GAIN = 20.0f;
// The longest push and the longest pause between pushes that still make a double tap in
// CheckZapperTap; the exclusive form limits the pause alone.
constexpr int TAP_MAX_PUSH_MS = 400;
constexpr int TAP_MAX_RELEASE_MS = 200;
constexpr int EXCLUSIVE_TAP_MAX_RELEASE_MS = 400;

// The pointer tracker of the edge regions.
struct PointerTracker
{
    // The position the regions are tested against: the live pointer, or the predicted one after
    // the pointer is lost.
    float xPos, yPos;
    // Valid samples move through three stages, temp to last to prev. Prediction uses last and prev
    // and leaves out the newest sample, the one taken just before the pointer was lost.
    float tempValidXPos, tempValidYPos;
    int tempValidTime;
    float lastValidXPos, lastValidYPos;
    int lastValidTime;
    float prevValidXPos, prevValidYPos;
    int prevValidTime;
    // True until a call without input has made its prediction. It starts true, but the zeroed
    // samples then predict the centre, which is no region.
    bool hadPrevValidInput = true;
} s_tracker;

// The timer of one selection method. DwellTime recognises the method by the object's address, so
// pass these by reference: a copy would get the general 200 ms.
struct Dwell
{
    ZapperMenuRegion prevRegion;
    int startTime;
};
Dwell s_pointDwell, s_pointOrTiltDwell, s_pointOrTapDwell;

// Set when a twist has acted and cleared when the trigger is up, so one pull gives one action.
bool waitBeforeExecuting;

// Double-tap state of the vertical stick. A time of -1 means that phase is not running; 0 would be
// read as a real start time.
struct VerticalTap
{
    bool started;
    int numTaps;
    float prevStickValue;
    int tapTime = -1;
    int untapTime = -1;
    // False blocks counting until the stick has been let go, so a push that was cancelled or
    // already used cannot count again.
    bool readyToProcessTap = true;
} s_tap;

// Double-tap state for four directions: 1 down, 2 up, 3 for positive x and 4 for negative x, with
// 0 for a centred stick.
struct ExclusiveTap
{
    bool started;
    uint8_t prevTapDir;
    int numTaps;
    float prevStickValueX, prevStickValueY;
    int untapTime = -1;
    bool readyToProcessTap = true;
} s_exclusiveTap;

// Milliseconds left before a tilt may take its next upward step; CheckZapperTilt sets it and
// counts it down.
int waitTime;
ZapperMenuRegion curRegion;
ZapperMenuRegion prevRegion;
// Holds off further actions until the region returns to none, and records that the anti-command is
// then due.
bool justExecuted;
bool shouldFirePrimaryGrenade;
bool shouldFireSecondaryGrenade;
bool zapperWasEnabled;
bool initialized;
bool buddyZapperWasEnabled;
bool buddyInitialized;

// The dwell clock; it stands at 0 while there is no cgArray. Stick taps are timed with
// Sys_Milliseconds instead.
int CgTime()
{
    return cgArray ? cgArray->time : 0;
}

// Falls back to standing without client state, so StanceUp would then jump and StanceDown would
// ask for a crouch.
StanceState CurrentStance()
{
    return clients ? clients->stance : CL_STANCE_STAND;
}

// Press and release are queued together so that the button is not left held.
void Jump()
{
    Cbuf_AddText(0, "+gostand\n-gostand\n");
}

// One step lower per call: standing to crouch, crouch to prone. Prone is the end and does nothing.
void StanceDown()
{
    StanceState stance = CurrentStance();
    if (stance == CL_STANCE_STAND)
        CL_SetStance(0, CL_STANCE_CROUCH);
    else if (stance == CL_STANCE_CROUCH)
        CL_SetStance(0, CL_STANCE_PRONE);
}

// One step higher per call, and a jump when there is no higher stance.
void StanceUp()
{
    StanceState stance = CurrentStance();
    if (stance == CL_STANCE_PRONE)
        CL_SetStance(0, CL_STANCE_CROUCH);
    else if (stance == CL_STANCE_CROUCH)
        CL_SetStance(0, CL_STANCE_STAND);
    else
        Jump();
}

bool TapDebug()
{
    return wii_zapper_tap_debug->current.enabled;
}

int DwellTime(const Dwell& dwell, ZapperMenuRegion region)
{
    if (&dwell == &s_pointDwell)
    {
        // The point method has its own times: 10 ms makes the top nearly immediate, while the
        // bottom asks for 250 ms, longer than the sides.
        switch (region)
        {
        case ZAPPER_MENU_TOP:
            return 10;
        case ZAPPER_MENU_BOTTOM:
            return 250;
        default:
            return 200;
        }
    }
    if (&dwell == &s_pointOrTapDwell && (region == ZAPPER_MENU_BOTTOM || region == ZAPPER_MENU_BOTTOM_BOTTOM))
        return 50;
    return 200;
}

// A dwell at an edge: true once the region has been held past its time, and again after every
// further dwell.
bool CheckDwell(Dwell& dwell, bool restartOnAnyRegion)
{
    ZapperMenuRegion region = GetCurZapperMenuRegion();
    int time = CgTime();
    // Without restartOnAnyRegion, moving to the top, the bottom or no region keeps the old start
    // time, so such an edge can fire at once if enough time has already gone by. Entering left or
    // right starts a full wait.
    if (region != dwell.prevRegion &&
        (restartOnAnyRegion || region == ZAPPER_MENU_LEFT || region == ZAPPER_MENU_RIGHT))
        dwell.startTime = time;
    dwell.prevRegion = region;
    // The limit itself is not enough: with 200 ms, a difference of 200 waits and 201 fires.
    if (time - dwell.startTime > DwellTime(dwell, region) && region != ZAPPER_MENU_NONE)
    {
        // Starting over lets a held edge fire again later; Wii_UpdateZapperMenu drops those
        // repeats through justExecuted.
        dwell.startTime = time;
        return true;
    }
    return false;
}

bool CheckZapperMenuSelect_None()
{
    return false;
}

bool CheckZapperMenuSelect_Point()
{
    return CheckDwell(s_pointDwell, true);
}

bool CheckZapperMenuSelect_PointAndHold()
{
    return false;
}

bool CheckZapperMenuSelect_PointAndShoot()
{
    return false;
}

bool CheckZapperMenuSelect_PointAndShake()
{
    return false;
}

bool CheckZapperMenuSelect_PointOrTilt()
{
    return CheckDwell(s_pointOrTiltDwell, false);
}

bool CheckZapperMenuSelect_PointOrTap()
{
    return CheckDwell(s_pointOrTapDwell, false);
}

// Asks the dwell check of the current method. The exclusive-tap and twist-or-tap methods land in
// the default case, and that false sends Wii_UpdateZapperMenu on to their stick and twist checks.
bool WasMenuSelectJustActivated()
{
    if (!Wii_ZapperMenuIsActive())
        return false;
    switch (GetZapperMenuSelectionMethod())
    {
    case ZAPPER_MENU_SELECT_NONE:
        return CheckZapperMenuSelect_None();
    case ZAPPER_MENU_SELECT_POINT:
        return CheckZapperMenuSelect_Point();
    case ZAPPER_MENU_SELECT_POINT_AND_HOLD:
        return CheckZapperMenuSelect_PointAndHold();
    case ZAPPER_MENU_SELECT_POINT_AND_SHOOT:
        return CheckZapperMenuSelect_PointAndShoot();
    case ZAPPER_MENU_SELECT_POINT_AND_SHAKE:
        return CheckZapperMenuSelect_PointAndShake();
    case ZAPPER_MENU_SELECT_POINT_OR_TILT:
        return CheckZapperMenuSelect_PointOrTilt();
    case ZAPPER_MENU_SELECT_POINT_OR_TAP:
        return CheckZapperMenuSelect_PointOrTap();
    default:
        return false;
    }
}

bool IsTopOrBottom(ZapperMenuRegion region)
{
    return region == ZAPPER_MENU_TOP || region == ZAPPER_MENU_TOP_TOP || region == ZAPPER_MENU_BOTTOM ||
           region == ZAPPER_MENU_BOTTOM_BOTTOM;
}

// Runs the region's command after the selection method has had its say, since tilting and tapping
// handle some regions on their own.
void ExecuteZapperMenuCmd(ZapperMenuRegion region)
{
    if (region == ZAPPER_MENU_NONE)
        return;
    int method = GetZapperMenuSelectionMethod();
    // CheckZapperTilt changes the stance for these regions itself, so pointing at the top or
    // bottom edge must not act as well.
    if (method == ZAPPER_MENU_SELECT_POINT_OR_TILT && IsTopOrBottom(region))
        return;
    if (method == ZAPPER_MENU_SELECT_POINT_OR_TAP)
    {
        if (region == ZAPPER_MENU_TOP || region == ZAPPER_MENU_TOP_TOP)
            return;
        // Pointing at the bottom edge while standing is the jump gesture of this method. It does
        // not return here; the region's binding is still looked up.
        if ((region == ZAPPER_MENU_BOTTOM || region == ZAPPER_MENU_BOTTOM_BOTTOM) &&
            CurrentStance() == CL_STANCE_STAND)
            Jump();
    }
    const char* binding = Wii_GetZapperMenuBinding(region);
    if (!strcmp(binding, "null"))
        return;
    // weapnext is a one-shot command without a press and release form. The general case below
    // sends both halves, for example "+reload" and "-reload", so that the button does not stay
    // down.
    if (!strcmp(binding, "weapnext"))
        Cbuf_AddText(0, va("%s\n", binding));
    else if (!strcmp(binding, "stance"))
        Cbuf_AddText(0, va("+%s\n", binding));
    else
        Cbuf_AddText(0, va("+%s\n-%s\n", binding, binding));
}

// Called with the region just left, after it had acted. It keeps the tilt exception of
// ExecuteZapperMenuCmd, so a skipped command has no counterpart run either.
void ExecuteZapperMenuAntiCmd(ZapperMenuRegion region)
{
    if (region == ZAPPER_MENU_NONE)
        return;
    if (GetZapperMenuSelectionMethod() == ZAPPER_MENU_SELECT_POINT_OR_TILT && IsTopOrBottom(region))
        return;
    const char* anti = Wii_GetZapperMenuAntiBinding(region);
    if (strcmp(anti, "null"))
        Cmd_ExecuteSingleCommand(0, 0, anti);
}

// Drops both corners together, so a failed second corner does not leave half of a new calibration
// in place.
void ResetCalibration()
{
    Dvar_SetFloat(wii_zapper_calib_min_x, -1.0f);
    Dvar_SetFloat(wii_zapper_calib_min_y, -1.0f);
    Dvar_SetFloat(wii_zapper_calib_min_pitch, -1.0f);
    Dvar_SetFloat(wii_zapper_calib_max_x, 1.0f);
    Dvar_SetFloat(wii_zapper_calib_max_y, 1.0f);
    Dvar_SetFloat(wii_zapper_calib_max_pitch, 1.0f);
}

void ResetBuddyCalibration()
{
    Dvar_SetFloat(wii_buddy_zapper_calib_min_x, -1.0f);
    Dvar_SetFloat(wii_buddy_zapper_calib_min_y, -1.0f);
    Dvar_SetFloat(wii_buddy_zapper_calib_max_x, 1.0f);
    Dvar_SetFloat(wii_buddy_zapper_calib_max_y, 1.0f);
}

// The corner is taken from the filtered pointer before the light-gun correction: the corrected
// position would run the new corner through the old calibration.
float UncorrectedX(int port)
{
    // The clamp matches the -1 to 1 domain the calibration dvars are registered with.
    return std::clamp(fx[port], -1.0f, 1.0f);
}

float UncorrectedY(int port)
{
    return std::clamp(fy[port], -1.0f, 1.0f);
}

// The menus belong to UI context 0, for the second player's calibration too.
void SwitchMenu(const char* from, const char* to)
{
    UiContext* dc = &UI_GetInfo(0)->uiDC;
    Menus_CloseByName(dc, from);
    Menus_OpenByName(dc, to);
}

// Selects between the in-game and front-end names of the calibration menus.
bool InGame()
{
    return CL_IsCgameInitialized(CL_LocalClientNumFromControllerIndex(0));
}
} // namespace

// The null test makes this answer false before the dvars are registered, so it can be asked early.
bool Wii_ZapperIsEnabled()
{
    return wii_zapper_enabled && wii_zapper_enabled->current.enabled;
}

bool Wii_BuddyZapperIsEnabled()
{
    return wii_buddy_zapper_enabled && wii_buddy_zapper_enabled->current.enabled;
}

bool Wii_ZapperMenuOverlayEnabled()
{
    return wii_zapper_menu_overlay_enabled && wii_zapper_menu_overlay_enabled->current.enabled;
}

// Dereferences its handle without a test, so the dvars must be registered first. The same holds
// for the menu functions that call it.
int GetZapperMenuSelectionMethod()
{
    return wii_zapper_menu_select_method->current.integer;
}

// Twist-or-tap needs no held button, so it counts as active whatever the dvar says.
bool Wii_ZapperMenuIsActive()
{
    if (GetZapperMenuSelectionMethod() == ZAPPER_MENU_SELECT_TWIST_OR_TAP)
        return true;
    return wii_zapper_menu_active->current.enabled;
}

const char* Wii_GetZapperMenuBinding(ZapperMenuRegion region)
{
    return zapperMenuBindings[region];
}

const char* Wii_GetZapperMenuAntiBinding(ZapperMenuRegion region)
{
    return zapperMenuAntiBindings[region];
}

// The flag keeps its last value when the mode is switched off, so the enabled test is what stops a
// stale toss.
bool ZapperShouldFirePrimaryGrenade()
{
    return Wii_ZapperIsEnabled() && shouldFirePrimaryGrenade;
}

bool ZapperShouldFireSecondaryGrenade()
{
    return Wii_ZapperIsEnabled() && shouldFireSecondaryGrenade;
}

// Counts a roll exactly on a threshold as twisted, whereas the grenade check needs a roll beyond
// it.
bool IsZapperTwistedPastThreshold()
{
    float roll = GetZapperRoll();
    return Wii_ZapperIsEnabled() && (roll >= ROLL_THRESHOLD_CCW || roll <= ROLL_THRESHOLD_CW);
}

// An accelerometer axis of controller 0, not an angle; calibration stores this same raw value, so
// the tilt limits are in the same unit.
float GetZapperPitch()
{
    return GPad_GetWiimoteAccZAxis(0);
}

float GetZapperRoll()
{
    return GPad_GetWiimoteAccXAxis(0);
}

// Reads a flag kept in cgArray; without cgArray the button counts as released and the menu closes.
bool IsMenuButtonHeld()
{
    return cgArray && cgArray->zapperMenuActive;
}

void OpenZapperMenu()
{
    Dvar_SetBool(wii_zapper_menu_active, true);
}

void CloseZapperMenu()
{
    Dvar_SetBool(wii_zapper_menu_active, false);
}

void SetZapperBindings() {}

void RestoreNonZapperBindings() {}

// Run when the mode turns on, or on the first update with it already on, not on every update, so
// bindings changed meanwhile are left alone.
void SetBuddyZapperBindings()
{
    Cbuf_InsertText(0, "exec buddy_buttons_zapper\n");
}

void RestoreNonBuddyZapperBindings()
{
    Cbuf_InsertText(0, "exec buddy_buttons_default\n");
}

// Extends the line through two samples, with the speed multiplied by the gain. From 0.50 at 1000
// ms and 0.51 at 1016 ms, the value for 1032 ms is 0.51 + 20 * 0.01 / 16 * 16 = 0.71. The result
// is not limited here; the caller clamps it.
float PredictZapperCoordinate(int now, int t1, int t0, float p1, float p0)
{
    // Two samples of one time give no slope: the newer position stands.
    if (t1 == t0)
        return p1;
    return p1 +
           ZAPPER_PREDICTION_GAIN * (p1 - p0) / static_cast<float>(t1 - t0) * static_cast<float>(now - t1);
}

// Gives the edge region of the live or predicted pointer. This is more than a query: a call with
// valid input moves the sample history on, and the first call without input uses up the
// prediction. Wii_UpdateZapperMenu calls it, and CheckDwell may call it again in the same update.
ZapperMenuRegion GetCurZapperMenuRegion()
{
    int method = GetZapperMenuSelectionMethod();
    // The two tap methods go on with the menu closed. For the others the tracker is left
    // untouched, so its history resumes from old samples when the menu opens.
    if (!Wii_ZapperMenuIsActive() && method != ZAPPER_MENU_SELECT_POINT_OR_TAP &&
        method != ZAPPER_MENU_SELECT_EXCLUSIVE_TAP)
        return ZAPPER_MENU_NONE;
    PointerTracker& t = s_tracker;
    bool valid = gRevolutionHasValidInput[0] != 0;
    int time = CgTime();
    if (valid)
    {
        // The x axis is mirrored: a positive aim value becomes the negative side, which is tested
        // as left below.
        t.xPos = clients ? -clients->wiimoteAimX : 0.0f;
        t.yPos = clients ? clients->wiimoteAimY : 0.0f;
        // Oldest stage first; in the opposite order the newest sample would be copied into all
        // three stages.
        t.prevValidXPos = t.lastValidXPos;
        t.prevValidYPos = t.lastValidYPos;
        t.prevValidTime = t.lastValidTime;
        t.lastValidXPos = t.tempValidXPos;
        t.lastValidYPos = t.tempValidYPos;
        t.lastValidTime = t.tempValidTime;
        t.tempValidXPos = t.xPos;
        t.tempValidYPos = t.yPos;
        t.tempValidTime = time;
    }
    else if (t.hadPrevValidInput)
    {
        // Done once per loss of the pointer. Later calls without input skip this and keep xPos and
        // yPos, so the pointer rests at its predicted place instead of drifting on.
        float x =
            PredictZapperCoordinate(time, t.lastValidTime, t.prevValidTime, t.lastValidXPos, t.prevValidXPos);
        float y =
            PredictZapperCoordinate(time, t.lastValidTime, t.prevValidTime, t.lastValidYPos, t.prevValidYPos);
        // Past both edges, the clamp below would give a corner, which belongs to no region. The
        // axis that went further wins and the other is centred: x 1.8 and y -1.3 become 1 and 0,
        // the right region. A tie goes to x.
        if (fabsf(x) > 1.0f && fabsf(y) > 1.0f)
        {
            if (fabsf(x) >= fabsf(y))
            {
                x = std::clamp(x, -1.0f, 1.0f);
                y = 0.0f;
            }
            else
            {
                y = std::clamp(y, -1.0f, 1.0f);
                x = 0.0f;
            }
        }
        t.xPos = std::clamp(x, -1.0f, 1.0f);
        t.yPos = std::clamp(y, -1.0f, 1.0f);
    }
    float threshold = wii_zapper_point_threshold->current.value;
    ZapperMenuRegion region = ZAPPER_MENU_NONE;
    // The sides are tested before top and bottom, and a corner does not fall through to them. With
    // a threshold of 0.9, the point 0.95, 0.95 passes the right-hand test, fails the height limit
    // and gives none, not top.
    if (t.xPos <= -threshold)
        region = fabsf(t.yPos) < ZAPPER_REGION_HEIGHT ? ZAPPER_MENU_LEFT : ZAPPER_MENU_NONE;
    else if (t.xPos >= threshold)
        region = fabsf(t.yPos) < ZAPPER_REGION_HEIGHT ? ZAPPER_MENU_RIGHT : ZAPPER_MENU_NONE;
    else if (t.yPos <= -threshold)
        region = fabsf(t.xPos) < ZAPPER_REGION_WIDTH ? ZAPPER_MENU_BOTTOM : ZAPPER_MENU_NONE;
    else if (t.yPos >= threshold)
        region = fabsf(t.xPos) < ZAPPER_REGION_WIDTH ? ZAPPER_MENU_TOP : ZAPPER_MENU_NONE;
    t.hadPrevValidInput = valid;
    return region;
}

// A twist counts while the trigger is down, in either order: pulling it when already rolled, or
// rolling with it held. Rolling to the other side then does nothing until the trigger is released.
ZapperMenuRegion CheckZapperMenuSelect_TwistOrTap()
{
    bool down = Key_IsDown(0, K_BUTTON_LTRIG);
    if (!down)
        waitBeforeExecuting = false;
    float roll = GetZapperRoll();
    if (roll >= ROLL_THRESHOLD_CCW)
    {
        if (down && !waitBeforeExecuting)
        {
            waitBeforeExecuting = true;
            return ZAPPER_MENU_LEFT;
        }
    }
    else if (roll <= ROLL_THRESHOLD_CW)
    {
        if (down && !waitBeforeExecuting)
        {
            waitBeforeExecuting = true;
            return ZAPPER_MENU_RIGHT;
        }
    }
    return ZAPPER_MENU_NONE;
}

// Finds two quick full pushes of the stick up or down and changes the stance itself; the returned
// region tells the caller what happened. It acts on the second push without waiting for its
// release: pushed at 0 ms, released at 100 and pushed again at 250, it fires at 250, since the
// pause of 150 ms is within 200.
ZapperMenuRegion CheckZapperTap()
{
    VerticalTap& t = s_tap;
    float y = GPad_GetAnalogStickYValue();
    float x = GPad_GetAnalogStickXValue();
    // The first sample becomes its own predecessor, so a stick already held at the start is not
    // taken for a new push.
    if (!t.started)
    {
        t.prevStickValue = y;
        t.started = true;
    }
    // An open menu clears the count, so a tap made before it cannot pair with one made after it.
    if (UI_AnyMenuVisible(0))
    {
        t.prevStickValue = 0.0f;
        t.untapTime = -1;
        t.readyToProcessTap = true;
        t.numTaps = 0;
        return ZAPPER_MENU_NONE;
    }
    int now = Sys_Milliseconds();
    int dir = y > 0.0f ? 2 : y < 0.0f ? 1 : 0;
    int prevDir = t.prevStickValue > 0.0f ? 2 : t.prevStickValue < 0.0f ? 1 : 0;
    // A swing straight from one side to the other between two samples starts the count over.
    if (dir && prevDir && dir != prevDir)
        t.numTaps = 0;
    bool complete = false;
    // Sideways movement cancels the tap, and the stick must leave that range and ease off before a
    // push counts again.
    if (fabsf(x) > 0.5f)
    {
        t.numTaps = 0;
        t.tapTime = t.untapTime = -1;
        t.readyToProcessTap = false;
    }
    else if (fabsf(y) >= 0.95f)
    {
        t.untapTime = -1;
        if (t.tapTime == -1)
            t.tapTime = now;
        // Tested before the count below, so a push held beyond 400 ms is walking, not tapping, and
        // loses the taps before it.
        if (now - t.tapTime > TAP_MAX_PUSH_MS)
        {
            t.numTaps = 0;
            t.readyToProcessTap = false;
        }
        // Counts the moment of crossing 0.95, not the time spent beyond it.
        if (fabsf(t.prevStickValue) < 0.95f && t.readyToProcessTap)
            ++t.numTaps;
        complete = t.numTaps == 2;
    }
    else
    {
        t.readyToProcessTap = true;
        t.tapTime = -1;
        // Anything under 0.95 is a release here, even a half-pushed stick. The pause is timed from
        // the first such sample.
        if (t.untapTime == -1)
            t.untapTime = now;
        else if (now - t.untapTime > TAP_MAX_RELEASE_MS)
            t.numTaps = 0;
    }
    if (t.numTaps > 2)
        t.numTaps = 2;
    ZapperMenuRegion region = ZAPPER_MENU_NONE;
    if (complete)
    {
        if (dir == 1)
        {
            region = ZAPPER_MENU_BOTTOM;
            StanceDown();
            if (TapDebug())
                printf("\n\nExecuting Stance Down 1\n\n");
        }
        else if (dir == 2)
        {
            region = ZAPPER_MENU_TOP;
            StanceUp();
            if (TapDebug())
                printf("\n\nExecuting Stance Up 1\n\n");
        }
        t.numTaps = 0;
        // The second push is still held here, so it must be released before a new pair can begin.
        t.readyToProcessTap = false;
        t.untapTime = -1;
    }
    t.prevStickValue = y;
    if (TapDebug())
        printf("Current Taps: %i, Dir = %i\n", t.numTaps, dir);
    return region;
}

// A double tap in four directions, with a lower push limit of 0.5 and a longer pause of 400 ms. It
// sends the commands itself rather than through zapperMenuBindings, so a change to that table does
// not reach it.
ZapperMenuRegion CheckZapperExclusiveTap()
{
    ExclusiveTap& t = s_exclusiveTap;
    float x = GPad_GetAnalogStickXValue();
    float y = GPad_GetAnalogStickYValue();
    if (!t.started)
    {
        t.prevStickValueX = x;
        t.prevStickValueY = y;
        t.started = true;
    }
    if (UI_AnyMenuVisible(0))
    {
        t.prevStickValueX = t.prevStickValueY = 0.0f;
        t.untapTime = -1;
        t.readyToProcessTap = true;
        t.numTaps = 0;
        t.prevTapDir = 0;
        return ZAPPER_MENU_NONE;
    }
    int now = Sys_Milliseconds();
    uint8_t sideways = x > 0.0f ? 3 : x < 0.0f ? 4 : 0;
    uint8_t dir;
    // The vertical direction needs y to be strictly the larger: x 0.6 with y 0.6 is sideways, and
    // x 0.5 with y 0.6 is up.
    if (y > 0.0f)
        dir = y > fabsf(x) ? 2 : sideways;
    else if (y < 0.0f)
        dir = -y > fabsf(x) ? 1 : sideways;
    else
        dir = sideways;
    if (dir != t.prevTapDir && dir && t.prevTapDir)
        t.numTaps = 0;
    // Both axes must be inside 0.5 for a release, so rolling the stick round its rim does not arm
    // another tap.
    if (fabsf(x) < 0.5f && fabsf(y) < 0.5f)
    {
        t.readyToProcessTap = true;
        if (t.untapTime == -1)
            t.untapTime = now;
        else if (now - t.untapTime > EXCLUSIVE_TAP_MAX_RELEASE_MS)
            t.numTaps = 0;
    }
    bool complete = false;
    bool vertical = dir == 1 || dir == 2;
    bool horizontal = dir == 3 || dir == 4;
    // The crossing is measured on the axis of the present direction, against that same axis in the
    // previous sample.
    float value = vertical ? y : x;
    float prevValue = vertical ? t.prevStickValueY : t.prevStickValueX;
    if ((vertical || horizontal) && fabsf(value) >= 0.5f)
    {
        t.untapTime = -1;
        if (fabsf(prevValue) < 0.5f && t.readyToProcessTap)
            ++t.numTaps;
        complete = t.numTaps == 2;
    }
    if (t.numTaps > 2)
        t.numTaps = 2;
    ZapperMenuRegion region = ZAPPER_MENU_NONE;
    if (complete)
    {
        const char* debug = nullptr;
        switch (t.prevTapDir)
        {
        case 4:
            region = ZAPPER_MENU_LEFT;
            Cbuf_AddText(0, "+reload\n-reload\n");
            debug = "Executing Reload\n";
            break;
        case 3:
            region = ZAPPER_MENU_RIGHT;
            Cbuf_AddText(0, "weapnext\n");
            debug = "Executing Next Weap\n";
            break;
        case 1:
            region = ZAPPER_MENU_BOTTOM;
            StanceDown();
            debug = "Executing Stance Down 1\n";
            break;
        case 2:
            region = ZAPPER_MENU_TOP;
            StanceUp();
            debug = "Executing Stance Up 1\n";
            break;
        default:
            break;
        }
        if (debug && TapDebug())
            printf("%s", debug);
        t.numTaps = 0;
        t.readyToProcessTap = false;
        t.untapTime = -1;
    }
    t.prevStickValueX = x;
    t.prevStickValueY = y;
    t.prevTapDir = dir;
    if (TapDebug())
        printf("Current Taps: %i, Dir = %i\n", t.numTaps, dir);
    return region;
}

// Turns pitch into stance. The zones begin outside the calibrated range: with a highest pitch of
// 0.3 and the default offsets, crouch starts above 0.5 and prone above 0.65. The outer zone of
// each side is tested first, because a pitch beyond it is beyond the inner one too.
ZapperMenuRegion CheckZapperTilt()
{
    // A strong roll is a grenade gesture, so the stance is left alone. This also returns before
    // the countdown, so waitTime stands still meanwhile.
    if (fabsf(GetZapperRoll()) > ROLL_THRESHOLD_CCW)
        return ZAPPER_MENU_NONE;
    float maxPitch = wii_zapper_calib_max_pitch->current.value;
    float minPitch = wii_zapper_calib_min_pitch->current.value;
    const float ZAPPER_PITCH_POS_POS_THRESHOLD = maxPitch + wii_zapper_pitch_bottom_threshold->current.value;
    const float ZAPPER_PITCH_POS_THRESHOLD = maxPitch + wii_zapper_pitch_down_threshold->current.value;
    const float ZAPPER_PITCH_NEG_THRESHOLD = minPitch + wii_zapper_pitch_up_threshold->current.value;
    const float ZAPPER_PITCH_NEG_NEG_THRESHOLD = minPitch + wii_zapper_pitch_top_threshold->current.value;
    const int STANCE_WAIT_TIME = wii_zapper_stance_wait_time->current.integer;
    float p = GetZapperPitch();
    StanceState stance = CurrentStance();
    ZapperMenuRegion region = ZAPPER_MENU_NONE;
    if (p > ZAPPER_PITCH_POS_POS_THRESHOLD)
    {
        region = ZAPPER_MENU_BOTTOM_BOTTOM;
        if (stance != CL_STANCE_PRONE)
            CL_SetStance(0, CL_STANCE_PRONE);
    }
    else if (p > ZAPPER_PITCH_POS_THRESHOLD)
    {
        region = ZAPPER_MENU_BOTTOM;
        if (stance == CL_STANCE_STAND)
            CL_SetStance(0, CL_STANCE_CROUCH);
    }
    else if (p < ZAPPER_PITCH_NEG_NEG_THRESHOLD)
    {
        region = ZAPPER_MENU_TOP_TOP;
        if (stance != CL_STANCE_STAND)
        {
            // The outer zone stands up from any stance in one step. The wait keeps that same tilt
            // from turning into a jump straight away.
            CL_SetStance(0, CL_STANCE_STAND);
            waitTime = STANCE_WAIT_TIME;
        }
        else if (waitTime == 0)
            Jump();
    }
    else if (p < ZAPPER_PITCH_NEG_THRESHOLD)
    {
        region = ZAPPER_MENU_TOP;
        // The inner zone rises one stance at a time. Leaving prone needs no wait, but the next
        // step to standing and the jump after it do.
        if (stance == CL_STANCE_PRONE)
        {
            CL_SetStance(0, CL_STANCE_CROUCH);
            waitTime = STANCE_WAIT_TIME;
        }
        else if (stance == CL_STANCE_CROUCH)
        {
            if (waitTime == 0)
            {
                CL_SetStance(0, CL_STANCE_STAND);
                waitTime = STANCE_WAIT_TIME;
            }
        }
        else if (waitTime == 0)
            Jump();
    }
    // The countdown includes the call that set it: with 200 ms and frames of 50 ms it reaches 0 at
    // the end of the fourth call, and the fifth may act. Without cgArray it does not run.
    waitTime -= cgArray ? cgArray->frametime : 0;
    // The tests above ask for exactly 0, so a remainder such as 10 - 16 = -6 would block the
    // upward steps for good.
    if (waitTime < 0)
        waitTime = 0;
    return region;
}

// The two flags exclude each other as long as the counter-clockwise limit is above the clockwise
// one; they follow the present roll and are not latched.
void Wii_UpdateZapperGrenadeCheck()
{
    float roll = GetZapperRoll();
    shouldFirePrimaryGrenade = roll > ROLL_THRESHOLD_CCW;
    shouldFireSecondaryGrenade = roll < ROLL_THRESHOLD_CW;
}

// One step of the menu: find the region, open or close the menu, act at most once, then run the
// anti-command when the region is left.
void Wii_UpdateZapperMenu()
{
    // Read before the menu opens or closes, so for the methods that need an open menu the opening
    // update still has no region and cannot act.
    curRegion = GetCurZapperMenuRegion();
    if (!Wii_ZapperMenuIsActive() && IsMenuButtonHeld())
        OpenZapperMenu();
    if (Wii_ZapperMenuIsActive() && !IsMenuButtonHeld())
        CloseZapperMenu();
    if (WasMenuSelectJustActivated())
    {
        // A dwell that fires again on a region that has already acted is swallowed here.
        if (curRegion != ZAPPER_MENU_NONE && !justExecuted)
        {
            ExecuteZapperMenuCmd(curRegion);
            justExecuted = true;
        }
    }
    else
    {
        ZapperMenuRegion selected = ZAPPER_MENU_NONE;
        bool twisted = false;
        switch (GetZapperMenuSelectionMethod())
        {
        case ZAPPER_MENU_SELECT_POINT_OR_TILT:
            selected = CheckZapperTilt();
            break;
        case ZAPPER_MENU_SELECT_POINT_OR_TAP:
            selected = CheckZapperTap();
            break;
        case ZAPPER_MENU_SELECT_EXCLUSIVE_TAP:
            selected = CheckZapperExclusiveTap();
            break;
        case ZAPPER_MENU_SELECT_TWIST_OR_TAP:
            selected = CheckZapperTap();
            // The stick has priority; the twist is looked at when no tap was completed.
            if (selected == ZAPPER_MENU_NONE)
            {
                selected = CheckZapperMenuSelect_TwistOrTap();
                twisted = true;
            }
            break;
        default:
            break;
        }
        if (selected != ZAPPER_MENU_NONE)
        {
            curRegion = selected;
            justExecuted = true;
            // The tap and tilt checks have already acted, so running the binding for them would
            // act twice. A twist merely names a region and needs this call.
            if (twisted)
                ExecuteZapperMenuCmd(selected);
        }
    }
    // The region came back to none: the one that had acted gets its anti-command, and the latch
    // opens for the next action.
    if (curRegion == ZAPPER_MENU_NONE)
    {
        if (justExecuted)
            ExecuteZapperMenuAntiCmd(prevRegion);
        justExecuted = false;
    }
    // Kept last, since the anti-command above needs the region of the previous update.
    prevRegion = curRegion;
}

// Runs the menu before the grenade flags, and touches neither while the mode is off.
void Wii_UpdateZapper()
{
    bool enabled = Wii_ZapperIsEnabled();
    if (!initialized)
    {
        if (enabled)
        {
            SetZapperBindings();
            zapperWasEnabled = true;
        }
        initialized = true;
        return;
    }
    if (enabled)
    {
        if (!zapperWasEnabled)
            SetZapperBindings();
        Wii_UpdateZapperMenu();
        Wii_UpdateZapperGrenadeCheck();
        zapperWasEnabled = true;
    }
    else if (zapperWasEnabled)
    {
        RestoreNonZapperBindings();
        zapperWasEnabled = false;
    }
}

// Acts on changes of the dvar. The first call runs one of the two binding files in either case, so
// the bindings agree with the dvar from the start.
void Wii_UpdateBuddyZapper()
{
    bool enabled = Wii_BuddyZapperIsEnabled();
    if (!buddyInitialized)
    {
        if (enabled)
            SetBuddyZapperBindings();
        else
            RestoreNonBuddyZapperBindings();
        buddyZapperWasEnabled = enabled;
        buddyInitialized = true;
        return;
    }
    if (enabled && !buddyZapperWasEnabled)
        SetBuddyZapperBindings();
    else if (!enabled && buddyZapperWasEnabled)
        RestoreNonBuddyZapperBindings();
    buddyZapperWasEnabled = enabled;
}

// First of the two calibration steps: stores the corner as the minimum and opens the menu for the
// second one. Without a valid pointer it resets the calibration and leaves the menu where it is.
void Wii_CalibrateZapperUpperLeft()
{
    if (!gRevolutionHasValidInput[0])
    {
        ResetCalibration();
        return;
    }
    if (InGame())
        SwitchMenu("ingamecontrols_zapper_calibration_upperleft",
                   "ingamecontrols_zapper_calibration_lowerright");
    else
        SwitchMenu("zapper_calibration_upperleft", "zapper_calibration_lowerright");
    Dvar_SetFloat(wii_zapper_calib_min_x, UncorrectedX(0));
    Dvar_SetFloat(wii_zapper_calib_min_y, UncorrectedY(0));
    Dvar_SetFloat(wii_zapper_calib_min_pitch, GetZapperPitch());
}

// Second step: stores the maximum corner and sets the status to 1, valid. A lost pointer here also
// discards the upper-left corner stored before.
void Wii_CalibrateZapperLowerRight()
{
    if (!gRevolutionHasValidInput[0])
    {
        ResetCalibration();
        return;
    }
    Dvar_SetInt(wii_zapper_calib_status, 1);
    if (InGame())
        SwitchMenu("ingamecontrols_zapper_calibration_lowerright", "ingamecontrols_zapper_calibration_main");
    else
        SwitchMenu("zapper_calibration_lowerright", "zapper_calibration_main");
    Dvar_SetFloat(wii_zapper_calib_max_x, UncorrectedX(0));
    Dvar_SetFloat(wii_zapper_calib_max_y, UncorrectedY(0));
    Dvar_SetFloat(wii_zapper_calib_max_pitch, GetZapperPitch());
}

// Reads controller 1. Unlike player one's version, it stores no pitch and uses the in-game menu
// names in every case.
void Wii_CalibrateBuddyZapperUpperLeft()
{
    if (!gRevolutionHasValidInput[1])
    {
        ResetBuddyCalibration();
        return;
    }
    SwitchMenu("ingamecontrols_buddy_zapper_calibration_upperleft",
               "ingamecontrols_buddy_zapper_calibration_lowerright");
    Dvar_SetFloat(wii_buddy_zapper_calib_min_x, UncorrectedX(1));
    Dvar_SetFloat(wii_buddy_zapper_calib_min_y, UncorrectedY(1));
}

void Wii_CalibrateBuddyZapperLowerRight()
{
    if (!gRevolutionHasValidInput[1])
    {
        ResetBuddyCalibration();
        return;
    }
    Dvar_SetInt(wii_buddy_zapper_calib_status, 1);
    SwitchMenu("ingamecontrols_buddy_zapper_calibration_lowerright",
               "ingamecontrols_buddy_zapper_calibration");
    Dvar_SetFloat(wii_buddy_zapper_calib_max_x, UncorrectedX(1));
    Dvar_SetFloat(wii_buddy_zapper_calib_max_y, UncorrectedY(1));
}

namespace
{
// The dvar holds an index into this list, and the code compares that index with the
// ZAPPER_MENU_SELECT values, so both must keep the same order. The null pointer ends the list.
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
constexpr const char* CALIB_STATUS =
    "0 = not tried/invalid, 1 = valid, -1 = in progress, -2 = in progress and OOB";
// Given to the two enable switches alone; the calibration and threshold rows carry no flags.
constexpr uint16_t COMMON = DVAR_COMMON_ARCHIVE;
} // namespace

// Each row ties a handle to its name, default and domain. The domains hold the tilt offsets to
// their sides: up and top stay between -1 and -0.01, down and bottom between 0.01 and 1, so a tilt
// zone cannot begin inside the calibrated pitch range.
static constexpr DvarTableRow s_zapperDvars[] = {
    Dvar_BoolRow(&wii_zapper_enabled, "wii_zapper_enabled", false, COMMON,
                 "Wii zapper mode is enabled/disabled."),
    Dvar_BoolRow(&wii_zapper_menu_active, "wii_zapper_menu_active", false, 0,
                 "Wii zapper overlay menu is onscreen."),
    Dvar_BoolRow(&wii_zapper_menu_overlay_enabled, "wii_zapper_menu_overlay_enabled", false, 0,
                 "Display UI overlay while zapper menu is active."),
    Dvar_EnumRow(&wii_zapper_menu_select_method, "wii_zapper_menu_select_method",
                 const_cast<const char**>(ZapperMenuSelectionMethod_Strings), ZAPPER_MENU_SELECT_TWIST_OR_TAP,
                 0, "Wii zapper overlay menu selection method."),
    Dvar_FloatRow(&wii_zapper_point_threshold, "wii_zapper_point_threshold", 0.9f, 0.01f, 1.0f, 0,
                  "How far to the edge of the screen the crosshair has to be to trigger menu action."),
    Dvar_FloatRow(&wii_zapper_roll_threshold, "wii_zapper_roll_threshold", 0.5f, 0.01f, 1.0f, 0,
                  "Roll threshold to trigger zapper grenade tosses."),
    Dvar_FloatRow(&wii_zapper_pitch_up_threshold, "wii_zapper_pitch_up_threshold", -0.2f, -1.0f, -0.01f, 0,
                  "Pitch threshold to trigger jump/stance up."),
    Dvar_FloatRow(&wii_zapper_pitch_top_threshold, "wii_zapper_pitch_top_threshold", -0.35f, -1.0f, -0.01f, 0,
                  "Pitch threshold to trigger quick jump/stance up."),
    Dvar_FloatRow(&wii_zapper_pitch_down_threshold, "wii_zapper_pitch_down_threshold", 0.2f, 0.01f, 1.0f, 0,
                  "Pitch threshold to trigger crouch."),
    Dvar_FloatRow(&wii_zapper_pitch_bottom_threshold, "wii_zapper_pitch_bottom_threshold", 0.35f, 0.01f, 1.0f,
                  0, "Pitch threshold to trigger prone."),
    Dvar_IntRow(&wii_zapper_stance_wait_time, "wii_zapper_stance_wait_time", 200, 1, 1000, 0,
                "Minimum wait time in milliseconds between stance actions."),
    Dvar_FloatRow(&wii_zapper_calib_min_x, "wii_zapper_calib_min_x", -1.0f, -1.0f, 1.0f, 0,
                  "Minimum X value for zapper calibration."),
    Dvar_FloatRow(&wii_zapper_calib_min_y, "wii_zapper_calib_min_y", -1.0f, -1.0f, 1.0f, 0,
                  "Minimum Y value for zapper calibration."),
    Dvar_FloatRow(&wii_zapper_calib_max_x, "wii_zapper_calib_max_x", 1.0f, -1.0f, 1.0f, 0,
                  "Maximum X value for zapper calibration."),
    Dvar_FloatRow(&wii_zapper_calib_max_y, "wii_zapper_calib_max_y", 1.0f, -1.0f, 1.0f, 0,
                  "Maximum Y value for zapper calibration."),
    Dvar_FloatRow(&wii_zapper_calib_min_pitch, "wii_zapper_calib_min_pitch", -1.0f, -1.0f, 1.0f, 0,
                  "Minimum pitch value for zapper calibration."),
    Dvar_FloatRow(&wii_zapper_calib_max_pitch, "wii_zapper_calib_max_pitch", 1.0f, -1.0f, 1.0f, 0,
                  "Maximum pitch value for zapper calibration."),
    Dvar_BoolRow(&wii_zapper_calibrated, "wii_zapper_calibrated", true, 0, "Zapper has been calibrated."),
    Dvar_IntRow(&wii_zapper_calib_status, "wii_zapper_calib_status", 0, -2, 1, 0, CALIB_STATUS),
    Dvar_BoolRow(&wii_zapper_tap_debug, "wii_zapper_tap_debug", false, 0, "Debug zapper tap states."),
    Dvar_BoolRow(&wii_buddy_zapper_enabled, "wii_buddy_zapper_enabled", false, COMMON,
                 "Buddy mode zapper is enabled/disabled."),
    Dvar_FloatRow(&wii_buddy_zapper_calib_min_x, "wii_buddy_zapper_calib_min_x", -1.0f, -1.0f, 1.0f, 0,
                  "Minimum X value for zapper calibration."),
    Dvar_FloatRow(&wii_buddy_zapper_calib_min_y, "wii_buddy_zapper_calib_min_y", -1.0f, -1.0f, 1.0f, 0,
                  "Minimum Y value for zapper calibration."),
    Dvar_FloatRow(&wii_buddy_zapper_calib_max_x, "wii_buddy_zapper_calib_max_x", 1.0f, -1.0f, 1.0f, 0,
                  "Maximum X value for zapper calibration."),
    Dvar_FloatRow(&wii_buddy_zapper_calib_max_y, "wii_buddy_zapper_calib_max_y", 1.0f, -1.0f, 1.0f, 0,
                  "Maximum Y value for zapper calibration."),
    Dvar_BoolRow(&wii_buddy_zapper_calibrated, "wii_buddy_zapper_calibrated", true, 0,
                 "Zapper has been calibrated."),
    Dvar_IntRow(&wii_buddy_zapper_calib_status, "wii_buddy_zapper_calib_status", 0, -2, 1, 0, CALIB_STATUS),
    Dvar_BoolRow(&wii_forceBuddyPointer, "wii_forceBuddyPointer", false, 0,
                 "Force player 2 cursor to display."),
};

void Wii_ZapperRegisterDvars()
{
    Dvar_RegisterTable(s_zapperDvars);
}

#ifdef BRANDVELL_TEST_HOOKS
// Returns to the state before registration, so Wii_ZapperRegisterDvars must run again before the
// menu code is used.
void Wii_ZapperResetForTest()
{
    // A fresh object brings back the member defaults; plain zeroing would turn the -1 times into
    // running ones and leave the ready flags false.
    s_tracker = PointerTracker{};
    s_pointDwell = s_pointOrTiltDwell = s_pointOrTapDwell = Dwell{};
    waitBeforeExecuting = false;
    s_tap = VerticalTap{};
    s_exclusiveTap = ExclusiveTap{};
    waitTime = 0;
    curRegion = prevRegion = ZAPPER_MENU_NONE;
    justExecuted = false;
    shouldFirePrimaryGrenade = shouldFireSecondaryGrenade = false;
    zapperWasEnabled = initialized = buddyZapperWasEnabled = buddyInitialized = false;
    // A new dvar handle must be added to this list too, or it would keep its pointer from one test
    // to the next.
    for (const dvar_s** handle : {&wii_zapper_enabled,
                                  &wii_zapper_menu_active,
                                  &wii_zapper_menu_overlay_enabled,
                                  &wii_zapper_menu_select_method,
                                  &wii_zapper_point_threshold,
                                  &wii_zapper_roll_threshold,
                                  &wii_zapper_pitch_up_threshold,
                                  &wii_zapper_pitch_top_threshold,
                                  &wii_zapper_pitch_down_threshold,
                                  &wii_zapper_pitch_bottom_threshold,
                                  &wii_zapper_stance_wait_time,
                                  &wii_zapper_calib_min_x,
                                  &wii_zapper_calib_min_y,
                                  &wii_zapper_calib_max_x,
                                  &wii_zapper_calib_max_y,
                                  &wii_zapper_calib_min_pitch,
                                  &wii_zapper_calib_max_pitch,
                                  &wii_zapper_calibrated,
                                  &wii_zapper_calib_status,
                                  &wii_zapper_tap_debug,
                                  &wii_buddy_zapper_enabled,
                                  &wii_buddy_zapper_calib_min_x,
                                  &wii_buddy_zapper_calib_min_y,
                                  &wii_buddy_zapper_calib_max_x,
                                  &wii_buddy_zapper_calib_max_y,
                                  &wii_buddy_zapper_calibrated,
                                  &wii_buddy_zapper_calib_status,
                                  &wii_forceBuddyPointer})
        *handle = nullptr;
}
#endif
