// The gamepad's axes and buttons: raw axis values read through virtual axes, menu-scroll keys from the
// stick and their repeats, the dispatch of gamepad keys to menus, location selection and bindings, the
// second remote folded into the first local client, the idle timer and the hidden button sequence.
#include "client/cl_bindings.h"

#include "cgame/cg_services.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_scrn.h"
#include "client/cl_services.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_action_slots.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/sys_services.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "server/net_chan.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// Turns raw axis and button events from the controller ports into key state, menu events and
// console commands. An axis event stores its raw value in gaGlobs, can raise menu-scroll keys from
// the left stick and advances the hidden sequence; CL_GamepadAxisValue later reads the stored
// values through the virtual axis mappings. Button events and generated scroll keys meet in
// CL_GamepadButtonEvent, which updates playerKeys[0] before it chooses between location selection,
// the menus and the bindings. Port 1 has its axes and keys renamed first, so both remotes can
// share one set of state. CL_InitGamepadAxisBindings wipes every mapping, so it has to run before
// axes are bound.
GpadAxesGlob gaGlobs[1];
// True while the hidden sequence is partly entered. A timeout is noticed only at the next axis
// event that runs MonitorSecretCode, so the flag can outlast the time limit.
bool isEnteringCheatCode;
// Holds Sys_Milliseconds time, not the time stamp carried by the event.
int lastGamePadEventTimeGlobal;
// Refreshed from the key state near the end of an axis event, so a button event alone does not
// change it.
bool homeIsPressed;

#ifdef BRANDVELL_TEST_HOOKS
// Used as a ring: the count keeps growing and the slot is the count modulo the size, so the newest
// records replace the oldest.
ClInputRecord cl_inputRecords[CL_INPUT_RECORD_COUNT];
int cl_inputRecordCount;
#endif

namespace
{
// The position of a name is the axis value that FindName returns. The assertion checks only the
// number of names, so their order must be kept in step with the enumeration by hand.
const char* const physicalAxisNames[] = {"A_RSTICK_X", "A_RSTICK_Y",   "A_LSTICK_X",
                                         "A_LSTICK_Y", "A_RTRIGGER",   "A_LTRIGGER",
                                         "A_HORIZON",  "A_RSTICK_X_2", "A_RSTICK_Y_2"};
static_assert(std::size(physicalAxisNames) == GPAD_PHYSAXIS_COUNT);

// The console names of the virtual axes in value order; 7 and 8 carry the names the other way round from
// the enumeration, and reading by value is what counts.
const char* const virtualAxisNames[] = {"VA_SIDE", "VA_FORWARD",   "VA_UP",
                                        "VA_YAW",  "VA_PITCH",     "VA_ATTACK",
                                        "VA_ROLL", "VA_YAW_BUDDY", "VA_PITCH_BUDDY"};
static_assert(std::size(virtualAxisNames) == GPAD_VIRTAXIS_COUNT);

// The position found here is stored as the map type and compared with GPAD_MAP_SQUARED, so the
// order matters.
const char* const gamePadMappingNames[] = {"MAP_LINEAR", "MAP_SQUARED"};

// Gives, for each physical axis, the other axis of the same stick, or -1 for none: entry 0 holds 1
// and entry 1 holds 0. The second remote's axes hold -1, so their squared response uses their own
// value alone.
const int axisSameStick[GPAD_PHYSAXIS_COUNT] = {1, 0, 3, 2, -1, -1, -1, -1, -1};

// Indexed by physical axis 0 to 3; the range check in CL_GamepadGenerateAPad keeps other axes out.
const GamePadStick axisStick[4] = {GPAD_RX, GPAD_RY, GPAD_LX, GPAD_LY};

struct AnalogScroll
{
    int physicalAxis;
    int keyPositive;
    int keyNegative;
};
// Only the left stick scrolls. Right stick presses also reach CL_GamepadAnalogToButtonScrollEvent
// but match no row and raise no key.
const AnalogScroll menuScrollAnalogList[] = {
    {GPAD_PHYSAXIS_LSTICK_Y, K_APAD_UP, K_APAD_DOWN},
    {GPAD_PHYSAXIS_LSTICK_X, K_APAD_RIGHT, K_APAD_LEFT},
};

const int menuScrollButtonList[] = {K_DPAD_UP, K_DPAD_DOWN, K_DPAD_LEFT, K_DPAD_RIGHT,
                                    K_APAD_UP, K_APAD_DOWN, K_APAD_LEFT, K_APAD_RIGHT};

// Counted in axis events, not in milliseconds.
constexpr int DEBOUNCE_AXIS_EVENTS = 10;
int s_debounceCount;
int s_keyMask[1]; // the watched keys at the last axis event

// Keys of the mask of an axis event (bit 1 << index).
const int maskKeys[] = {WII_HOME,     K_DPAD_UP,      K_DPAD_DOWN, K_DPAD_LEFT,
                        K_DPAD_RIGHT, K_BUTTON_RTRIG, K_BUTTON_Y,  K_BUTTON_X};
// Y is entry 6 and X entry 7 of maskKeys, so their bits are 0x40 and 0x80, together 0xC0.
// Reordering maskKeys would change which buttons this matches.
constexpr int MASK_DEBUG_DRAW = 0xC0; // Y and X together

// The hidden sequence: each button of the row pressed and released in turn, every step within
// SECRET_STEP_MSEC of the one before.
const int secretButtons[] = {K_DPAD_UP,    K_DPAD_UP,   K_DPAD_DOWN,  K_DPAD_DOWN, K_DPAD_LEFT,
                             K_DPAD_RIGHT, K_DPAD_LEFT, K_DPAD_RIGHT, K_BUTTON_Y,  K_BUTTON_X};
// Each of the ten buttons takes two steps: an even step waits for its press, the following odd
// step for its release.
constexpr int SECRET_STEP_COUNT = 2 * static_cast<int>(std::size(secretButtons));
static_assert(SECRET_STEP_COUNT == 20);
constexpr int SECRET_STEP_MSEC = 1000;
int s_secretStep;
int s_secretStepTime;
// Last seen state by key number. MonitorSecretCode compares it with the current state to find
// presses and releases.
bool s_secretKeyDown[256];

cmd_function_s Axis_Bind_f_VAR;
cmd_function_s Axis_Unbindall_f_VAR;

// Ignores case and returns the position in the table, which callers use directly as the
// enumeration value; -1 means no match.
int FindName(const char* const* names, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (!I_stricmp(names[i], name))
            return i;
    return -1;
}

bool IsMenuScrollButton(int key)
{
    for (int k : menuScrollButtonList)
        if (k == key)
            return true;
    return false;
}

bool IsConnectingOrConnected()
{
    return !CL_AllLocalClientsDisconnected();
}

void ResetIdleTimer()
{
    CL_ResetLastGamePadEventTime();
}

// The second remote's buttons under the keys of its own; 0 drops a button.
int RenumberSecondRemoteKey(int key)
{
    switch (key)
    {
    case K_BUTTON_A:
        return K_BUTTON_A_ALT;
    case K_BUTTON_RTRIG:
        return K_BUTTON_B_ALT;
    case K_BUTTON_START:
        return K_BUTTON_PLUS_ALT;
    case K_BUTTON_B:
        return K_BUTTON_MINUS_ALT;
    case K_DPAD_LEFT:
        return K_DPAD_LEFT_ALT;
    case K_DPAD_RIGHT:
        return K_DPAD_RIGHT_ALT;
    case K_BUTTON_X:
        return K_BUTTON_X_ALT;
    case K_BUTTON_Y:
        return K_BUTTON_Y_ALT;
    case K_BUTTON_RSTICK:
        // The stick button and the left trigger count only while the buddy zapper is enabled;
        // otherwise 0 tells the caller to drop them.
        return Wii_BuddyZapperIsEnabled() ? K_BUTTON_C_ALT : 0;
    case K_BUTTON_LTRIG:
        return Wii_BuddyZapperIsEnabled() ? K_BUTTON_Z_ALT : 0;
    default:
        return 0;
    }
}

void CL_GamepadAnalogToButtonScrollEvent(int localClientNum, int physicalAxis, int dir, int down, int time)
{
    for (const AnalogScroll& scroll : menuScrollAnalogList)
    {
        if (scroll.physicalAxis != physicalAxis)
            continue;
        const int key = dir == GPAD_STICK_POS ? scroll.keyPositive : scroll.keyNegative;
        // This enters CL_GamepadButtonEvent directly, so a stick direction gets the same repeat
        // counting and scroll delays as a real button.
        CL_GamepadButtonEvent(localClientNum, CL_ControllerIndexFromLocalClient(localClientNum), key, down,
                              static_cast<unsigned int>(time));
    }
}

void CL_GamepadGenerateAPad(int localClientNum, int port, int physicalAxis, int time)
{
    // Triggers, the horizon axis and the renamed axes of the second remote have no entry in
    // axisStick and must stop here.
    if (physicalAxis < 0 || physicalAxis > GPAD_PHYSAXIS_LSTICK_Y)
        return;
    const GamePadStick stick = axisStick[physicalAxis];
    if (GPad_IsStickPressed(port, stick, GPAD_STICK_POS))
        CL_GamepadAnalogToButtonScrollEvent(localClientNum, physicalAxis, GPAD_STICK_POS, 1, time);
    else if (GPad_IsStickPressed(port, stick, GPAD_STICK_NEG))
        CL_GamepadAnalogToButtonScrollEvent(localClientNum, physicalAxis, GPAD_STICK_NEG, 1, time);
    // Releases are tested apart from presses, so a stick thrown from one side to the other can
    // send the new direction's press and the old one's release in one call.
    if (GPad_IsStickReleased(port, stick, GPAD_STICK_POS))
        CL_GamepadAnalogToButtonScrollEvent(localClientNum, physicalAxis, GPAD_STICK_POS, 0, time);
    else if (GPad_IsStickReleased(port, stick, GPAD_STICK_NEG))
        CL_GamepadAnalogToButtonScrollEvent(localClientNum, physicalAxis, GPAD_STICK_NEG, 0, time);
}

// s_secretKeyDown is left alone, so a button still held does not look like a fresh press after the
// reset.
void ResetSecretCode()
{
    s_secretStep = 0;
    isEnteringCheatCode = false;
}

// Follows the hidden sequence through the edges of its buttons; false on the event that completes it,
// so that the completing buttons do nothing else.
bool MonitorSecretCode(int localClientNum, int time)
{
    // The limit is checked before new edges are looked at, so a late step cannot continue an old
    // attempt. A gap of exactly 1000 ms still counts, and step 0 has no limit.
    if (s_secretStep && time - s_secretStepTime > SECRET_STEP_MSEC)
        ResetSecretCode();
    bool completed = false;
    // Keys are polled, so several changes seen in one event are handled in this fixed order and
    // not in the order they happened.
    for (int key : {K_DPAD_UP, K_DPAD_DOWN, K_DPAD_LEFT, K_DPAD_RIGHT, K_BUTTON_Y, K_BUTTON_X})
    {
        const bool down = Key_IsDown(localClientNum, key);
        if (down == s_secretKeyDown[key])
            continue;
        s_secretKeyDown[key] = down;
        // Step 5, for example, gives entry 2, K_DPAD_DOWN, and being odd it waits for the release.
        const int expectedKey = secretButtons[s_secretStep / 2];
        const bool expectedDown = (s_secretStep % 2) == 0;
        if (key == expectedKey && down == expectedDown)
        {
            ++s_secretStep;
            s_secretStepTime = time;
            isEnteringCheatCode = true;
        }
        else
        {
            // Any change of a watched button that does not fit breaks the sequence, a release as
            // much as a press.
            ResetSecretCode();
            // A wrong press may itself begin the sequence.
            if (down && key == secretButtons[0])
            {
                // The press already counts as step 1. A third UP press at step 4, where DOWN is
                // expected, therefore starts over at step 1 and not at 0.
                s_secretStep = 1;
                s_secretStepTime = time;
                isEnteringCheatCode = true;
            }
        }
        // Checked inside the loop because step 20 would read entry 10, past the end of
        // secretButtons, on the next change.
        if (s_secretStep == SECRET_STEP_COUNT)
        {
            const dvar_s* unlock = Dvar_FindVar("unlock_all_missions");
            // The dvar is toggled, so entering the sequence again switches it back.
            if (unlock)
                Dvar_SetBool(unlock, !unlock->current.enabled);
            ResetSecretCode();
            completed = true;
        }
    }
    return !completed;
}

void Axis_Bind_f()
{
    const int argc = Cmd_Argc();
    // The count includes the command's own name, so both axis names are required and only the map
    // type is optional.
    if (argc < 3)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "bindaxis <real axis> [virtual axis] : setup pad axis\n");
        return;
    }
    // Upper-cased copies are used for the lookups, while the error messages print the argument as
    // typed.
    char names[3][KEY_BINDING_MAX_CHARS + 1] = {};
    for (int i = 0; i < 3 && i + 1 < argc; ++i)
    {
        I_strncpyz(names[i], Cmd_Argv(i + 1), sizeof(names[i]));
        I_strupr(names[i]);
    }
    const int physical = Gamepad_StringToPhysicalAxis(names[0]);
    if (physical == -1)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "\"%s\" isn't a valid axis\n", Cmd_Argv(1));
        return;
    }
    const int virtualAxis = Axis_StringToVirtualAxis(names[1]);
    if (virtualAxis == -1)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "\"%s\" isn't a valid axis\n", Cmd_Argv(2));
        return;
    }
    // Without a third argument the axis is squared: "bindaxis A_LSTICK_X VA_SIDE" stores
    // GPAD_MAP_SQUARED.
    int mapType = GPAD_MAP_SQUARED;
    if (argc > 3)
    {
        mapType = Gamepad_InputTypeStringToId(names[2]);
        if (mapType == -1)
        {
            Com_Printf(CON_CHANNEL_CLIENT, "\"%s\" isn't a valid input type\n", Cmd_Argv(3));
            return;
        }
    }
    Gamepad_BindAxis(gaGlobs, physical, virtualAxis, mapType);
}

void Axis_Unbindall_f() {}
} // namespace

// ---- axis names and bindings ------------------------------------------------------------------------

int Gamepad_StringToPhysicalAxis(const char* name)
{
    return FindName(physicalAxisNames, GPAD_PHYSAXIS_COUNT, name);
}

int Axis_StringToVirtualAxis(const char* name)
{
    return FindName(virtualAxisNames, GPAD_VIRTAXIS_COUNT, name);
}

int Gamepad_InputTypeStringToId(const char* name)
{
    return FindName(gamePadMappingNames, static_cast<int>(std::size(gamePadMappingNames)), name);
}

// Each virtual axis has one source, so a new binding replaces the old, while one physical axis may
// feed several virtual ones. The indices are not checked here; Axis_Bind_f rejects unknown names
// before calling.
void Gamepad_BindAxis(GpadAxesGlob* glob, int physicalAxis, int virtualAxis, int mapType)
{
    glob->virtualAxes[virtualAxis].physicalAxis = physicalAxis;
    glob->virtualAxes[virtualAxis].mapType = mapType;
}

void CL_InitGamepadCommands()
{
    Cmd_AddCommandInternal("bindaxis", Axis_Bind_f, &Axis_Bind_f_VAR);
    Cmd_AddCommandInternal("unbindallaxis", Axis_Unbindall_f, &Axis_Unbindall_f_VAR);
}

void CL_InitGamepadAxisBindings()
{
    for (int& value : gaGlobs[0].axesValues)
        value = 0;
    // With GPAD_PHYSAXIS_NONE an unbound axis reads as 0, unless CL_GamepadAxisValue overrides its
    // source.
    for (GamepadVirtualAxisMapping& mapping : gaGlobs[0].virtualAxes)
        mapping = {GPAD_PHYSAXIS_NONE, GPAD_MAP_SQUARED};
}

float CL_GamepadAxisValue(int localClientNum, int virtualAxis)
{
    if (virtualAxis < 0 || virtualAxis >= GPAD_VIRTAXIS_COUNT)
        return 0.0f;
    int physical = gaGlobs[0].virtualAxes[virtualAxis].physicalAxis;
    // The buddy's aim axes use the second remote whatever is bound to them; only their map type
    // still comes from the mapping.
    if (virtualAxis == GPAD_VIRTAXIS_PITCH_BUDDY)
        physical = GPAD_PHYSAXIS_RSTICK_Y_2;
    else if (virtualAxis == GPAD_VIRTAXIS_YAW_BUDDY)
        physical = GPAD_PHYSAXIS_RSTICK_X_2;
    if (Wii_NunchukAimingActive(localClientNum))
    {
        // The nunchuk stick aims.
        if (virtualAxis == GPAD_VIRTAXIS_PITCH)
            physical = GPAD_PHYSAXIS_LSTICK_Y;
        else if (virtualAxis == GPAD_VIRTAXIS_YAW)
            physical = GPAD_PHYSAXIS_LSTICK_X;
    }
    // Tested after the overrides, so an axis with no binding still works when one of them supplies
    // a source.
    if (physical < 0 || physical >= GPAD_PHYSAXIS_COUNT)
        return 0.0f;
    // Scales the raw value so that 65535 becomes 1.0.
    const float value = static_cast<float>(gaGlobs[0].axesValues[physical]) * (1.0f / 65535.0f);
    if (gaGlobs[0].virtualAxes[virtualAxis].mapType != GPAD_MAP_SQUARED)
        return value;
    const int otherAxis = axisSameStick[physical];
    const float other =
        otherAxis < 0 ? 0.0f : static_cast<float>(gaGlobs[0].axesValues[otherAxis]) * (1.0f / 65535.0f);
    // Multiplying by the stick's length squares the deflection but keeps its direction. With 0.3
    // on this axis and 0.4 on the other the length is 0.5, so the result is 0.15, and the other
    // axis would give 0.2.
    const float lengthSq = value * value + other * other;
    return lengthSq == 0.0f ? 0.0f : value * sqrtf(lengthSq);
}

// Decides the route in CL_GamepadButtonEvent: a key number outside these ranges goes to
// CL_KeyEvent and skips the twist and second bindings handled there.
bool IsGamepadKey(int key)
{
    return (key >= 1 && key <= 6) || (key >= 14 && key <= 23) || (key >= 28 && key <= 31) ||
           (key >= 33 && key <= 42);
}

int CL_GetLastGamePadEventTime()
{
    return lastGamePadEventTimeGlobal;
}

void CL_ResetLastGamePadEventTime()
{
    lastGamePadEventTimeGlobal = Sys_Milliseconds();
}

bool Wii_IsHomeButtonPressed()
{
    return homeIsPressed;
}

// ---- events -----------------------------------------------------------------------------------------

void CL_GamepadEvent(int port, int physicalAxis, int value, int time)
{
#ifdef BRANDVELL_TEST_HOOKS
    cl_inputRecords[cl_inputRecordCount % CL_INPUT_RECORD_COUNT] = {CL_INPUT_AXIS, port, physicalAxis,
                                                                    value,         time, 0};
    ++cl_inputRecordCount;
#endif
    if (!CL_IsPortMappedToAnyClient(port))
        return;
    const int localClientNum = Com_GetLocalClientNumForEventOnPort(port);
    // Renaming happens before anything is stored, because both remotes write to the same
    // axesValues array and would otherwise overwrite each other's aim.
    if (port == 1)
    {
        // The second player only aims.
        if (physicalAxis == GPAD_PHYSAXIS_RSTICK_X)
            physicalAxis = GPAD_PHYSAXIS_RSTICK_X_2;
        else if (physicalAxis == GPAD_PHYSAXIS_RSTICK_Y)
            physicalAxis = GPAD_PHYSAXIS_RSTICK_Y_2;
        else
            return;
    }

    // The debounce ends once the trigger is up and ten axis events have been counted. With the
    // trigger up throughout, events 1 to 10 raise the count to 10 and event 11 clears it; a held
    // trigger keeps it going longer.
    if (!Key_IsDown(localClientNum, K_BUTTON_RTRIG) && s_debounceCount >= DEBOUNCE_AXIS_EVENTS)
    {
        uiKeyDebounceActive = false;
        s_debounceCount = 0;
    }
    // If the menus catch keys the debounce ends at once, whatever the count.
    if (uiKeyDebounceActive && !Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
    {
        ++s_debounceCount;
    }
    else
    {
        uiKeyDebounceActive = false;
        s_debounceCount = 0;
    }

    // Must precede the accesses to axesValues below, which use the axis as an index.
    if (physicalAxis < 0 || physicalAxis >= GPAD_PHYSAXIS_COUNT)
        Com_Error(ERR_DROP, "CL_GamepadEvent: bad axis %i", physicalAxis);

    // Only a changed value counts as activity, so the comparison has to be made before the new
    // value is stored. A stick reported at the same position does not hold off the idle timer.
    const connstate_t state = clientUIActives[0].connectionState;
    if ((state == CA_DISCONNECTED || state == CA_CINEMATIC || state == CA_LOGO) &&
        gaGlobs[0].axesValues[physicalAxis] != value)
        ResetIdleTimer();

    CL_GamepadGenerateAPad(localClientNum, port, physicalAxis, time);
    gaGlobs[0].axesValues[physicalAxis] = value;

    // The hidden sequence is followed only while the client game is not initialised. The event
    // that completes it stops here, leaving the key mask and the home state as they were.
    if (!CL_IsCgameInitialized(localClientNum) && !MonitorSecretCode(localClientNum, time))
        return;

    int mask = 0;
    for (size_t i = 0; i < std::size(maskKeys); ++i)
        if (Key_IsDown(localClientNum, maskKeys[i]))
            mask |= 1 << i;
    homeIsPressed = Key_IsDown(localClientNum, WII_HOME);
    // Counts once when exactly Y and X become the held keys of the mask. Holding them over many
    // events adds nothing more, and another watched key held with them prevents the match.
    if (mask == MASK_DEBUG_DRAW && s_keyMask[0] != MASK_DEBUG_DRAW)
        ++wiiDrawDebugState;
    s_keyMask[0] = mask;
}

void CL_GamepadButtonEventForPort(int port, int key, int down, int time)
{
#ifdef BRANDVELL_TEST_HOOKS
    cl_inputRecords[cl_inputRecordCount % CL_INPUT_RECORD_COUNT] = {
        CL_INPUT_BUTTON, port, key, down, time, 0};
    ++cl_inputRecordCount;
#endif
    const int localClientNum = Com_GetLocalClientNumForEventOnPort(port);
    if (localClientNum == -1)
        return;
    // Set for both ports, even when the key itself is dropped afterwards.
    cl_lastActiveControllerPort = port;
    if (port == 1)
    {
        key = RenumberSecondRemoteKey(key);
        if (key)
            CL_GamepadButtonEvent(localClientNum, port, key, down, static_cast<unsigned int>(time));
        return;
    }
    // A repeated press arriving this way moves the scroll deadline forward first, so with a
    // positive first delay CL_GamepadButtonEvent holds it back. Repeats from
    // CL_GamepadRepeatScrollingButtons skip this step and can get through.
    if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
        CL_GamepadResetMenuScrollTime(localClientNum, key, down, static_cast<unsigned int>(time));
    CL_GamepadButtonEvent(localClientNum, port, key, down, static_cast<unsigned int>(time));
}

void CL_GamepadResetMenuScrollTime(int localClientNum, int key, int down, unsigned int time)
{
    if (down && IsMenuScrollButton(key))
        clientUIActives[0].nextScrollTime =
            static_cast<int>(time) + Dvar_GetInt("gpad_menu_scroll_delay_first");
}

// Sends a further press for each held scroll key, which raises its repeat count above 1.
// CL_GamepadButtonEvent then lets it through only in the menus and only after the scroll deadline.
void CL_GamepadRepeatScrollingButtons(int localClientNum, int controllerIndex)
{
    for (int key : menuScrollButtonList)
        if (Key_IsDown(localClientNum, key))
            CL_GamepadButtonEvent(localClientNum, controllerIndex, key, 1,
                                  static_cast<unsigned int>(Sys_Milliseconds()));
}

void CL_GamepadButtonEvent(int localClientNum, int controllerIndex, int key, int down, unsigned int time)
{
    if (!IsGamepadKey(key))
    {
        CL_KeyEvent(localClientNum, key, down, time);
        return;
    }
    PlayerKeyState& keys = playerKeys[0];
    KeyState& state = keys.keys[key];
    clientUIActive_t& ui = clientUIActives[0];
    // Key state is updated before any of the early returns below, so Key_IsDown stays right even
    // when the event goes no further.
    state.down = down;
    if (time && ui.connectionState <= CA_LOGO)
        ResetIdleTimer();
    if (down)
    {
        // anyKeyDown counts held keys, not events, so only the first press of a key raises it.
        if (++state.repeats == 1)
            ++keys.anyKeyDown;
    }
    else
    {
        state.repeats = 0;
        // A release with no counted press would take the count below zero, so it is clamped.
        if (--keys.anyKeyDown < 0)
            keys.anyKeyDown = 0;
    }
    IsWiimoteTwistActive(0);

    if (down)
    {
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI) && IsMenuScrollButton(key))
        {
            if (state.repeats == 1)
            {
                ui.nextScrollTime = static_cast<int>(time) + Dvar_GetInt("gpad_menu_scroll_delay_first");
            }
            else
            {
                // With delays of 400 and 100, a press at 1000 sets the deadline to 1400. A repeat
                // at 1400 is still dropped; one at 1401 passes and moves the deadline to 1501.
                if (static_cast<int>(time) <= ui.nextScrollTime)
                    return;
                ui.nextScrollTime = static_cast<int>(time) + Dvar_GetInt("gpad_menu_scroll_delay_rest");
            }
        }
        else if (state.repeats > 1)
        {
            // Outside the menus a held key acts once, so a '+' command is not issued again on each
            // repeat.
            return;
        }
    }

    // An inactive client's keys are ignored only while some local client is connected; with all
    // disconnected they go on, so the menus can be used.
    if (IsConnectingOrConnected() && !CL_IsLocalClientActive(localClientNum))
        return;

    if (Key_IsCatcherActive(localClientNum, KEYCATCH_LOCATION_SELECTION))
    {
        // Only presses are consumed here. A release goes on to the bindings, so a '+' command
        // begun before the selection opened still gets its '-'.
        if (down)
        {
            const char* binding = state.binding.c_str();
            // B and A work whatever they are bound to; other keys act through their first binding.
            // The tests run in order, so A confirms even if it carries "weapnext".
            if (key == K_BUTTON_B || !I_stricmp(binding, "+actionslot 1"))
                keys.locSelInputState = LOC_SEL_INPUT_CANCEL;
            else if (key == K_BUTTON_A || !I_stricmp(binding, "+attack"))
                keys.locSelInputState = LOC_SEL_INPUT_CONFIRM;
            else if (!I_stricmp(binding, "weapnext"))
                keys.locSelInputState = LOC_SEL_INPUT_REGROUP;
            else if (!I_stricmp(binding, "+usereload"))
                keys.locSelInputState = LOC_SEL_INPUT_DEFEND;
            else if (!I_stricmp(binding, "togglescores"))
                keys.locSelInputState = LOC_SEL_INPUT_SQUAD_CANCEL;
            return;
        }
    }
    else
    {
        // Cleared on events outside the selection, so an old choice is not carried into the next
        // one.
        keys.locSelInputState = LOC_SEL_INPUT_NONE;
    }

    if (ui.connectionState == CA_CINEMATIC || ui.connectionState == CA_LOGO)
    {
        if (down && (key == K_BUTTON_A || key == K_BUTTON_START) &&
            !Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
            CL_StopLogoOrCinematic(localClientNum);
        return;
    }
    if (Wii_IsInputFrozen())
        return;
    // While the network profile is shown on a running server, SV_KeyEvent sees the key first, and
    // a true result ends the event.
    if (net_showprofile && net_showprofile->current.integer && com_sv_running &&
        com_sv_running->current.enabled && SV_KeyEvent(key, down != 0))
        return;

    const bool twisted = IsWiimoteTwistActive(0);
    // The order matters below: slot 0 also forwards the key to the menus, slots 0 and 1 are the
    // normal bindings and slot 2 needs the twist.
    const std::string* slots[3] = {&state.binding, &state.binding2, &state.twistbinding};
    bool dpadSilenced = false;
    if (key >= K_DPAD_UP && key <= K_DPAD_RIGHT && controllerIndex == 0 &&
        Wii_NunchukAimingActive(localClientNum))
    {
        const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
        // A missing player state silences the d-pad too; otherwise either of the two flags keeps
        // its bindings working.
        dpadSilenced = !ps || !(ps->eFlags & (0x100 | 0x200));
    }
    char line[KEY_BINDING_MAX_CHARS + 32];
    for (int slot = 0; slot < 3; ++slot)
    {
        // An empty command stops the bindings but not the menus, since UI_KeyEvent is passed the
        // key and not the command.
        const char* command = dpadSilenced ? "" : slots[slot]->c_str();
        if (!down)
        {
            if (command[0] == '+')
            {
                // Every slot with a '+' command gets its '-' on release, without asking about the
                // twist, because the remote may have turned since the press. A "+attack" binding
                // on key 18 released at 5000 sends "-attack 18 5000".
                std::snprintf(line, sizeof(line), "-%s %i %i\n", command + 1, key, time);
                Cbuf_AddText(localClientNum, line);
            }
            if (slot == 0 && Key_IsCatcherActive(localClientNum, KEYCATCH_UI) && cls.uiStarted)
                UI_KeyEvent(localClientNum, key, down);
            continue;
        }
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
        {
            if (UI_GetActiveMenu(localClientNum) == UIMENU_CLIPBOARD)
                key = K_BUTTON_BACK;
            // Restricted to slot 0 so that the menus receive one event per press and not three.
            if (slot == 0 && cls.uiStarted)
                UI_KeyEvent(localClientNum, key, down);
            continue;
        }
        if (ui.connectionState == CA_DISCONNECTED || ui.connectionState == CA_UICINEMATIC)
            continue;
        const bool hasTwist = !state.twistbinding.empty();
        // A twist binding replaces the normal ones while the remote is twisted; a key without one
        // keeps its normal bindings either way.
        if (slot < 2 && hasTwist && twisted)
            continue;
        if (slot == 2 && !twisted)
            continue;
        if (!command[0])
            continue;
        if (CG_TranslateGamepadButton(localClientNum, key, command))
        {
            // Leaving the loop here loses nothing: slot 1 is reached only if the key has no twist
            // binding or the remote is not twisted, and slot 2 would be skipped in both cases.
            if (slot == 1)
                break;
            continue;
        }
        if (command[0] == '+')
        {
            // The key number and time go with a '+' command, matching the form of its '-'
            // counterpart; other commands are sent as they are bound.
            std::snprintf(line, sizeof(line), "%s %i %i\n", command, key, time);
            Cbuf_AddText(localClientNum, line);
        }
        else if (I_stricmp(command, "devgui"))
        {
            std::snprintf(line, sizeof(line), "%s\n", command);
            Cbuf_AddText(localClientNum, line);
        }
    }
}

#ifdef BRANDVELL_TEST_HOOKS
// Also clears the state private to this unit, which tests cannot reach. The sequence's key states
// need their own memset because ResetSecretCode leaves them. Old input records stay in the array;
// only the count restarts.
void CL_ResetGamepadForTest()
{
    gaGlobs[0] = {};
    s_debounceCount = 0;
    s_keyMask[0] = 0;
    ResetSecretCode();
    std::memset(s_secretKeyDown, 0, sizeof(s_secretKeyDown));
    homeIsPressed = false;
    wiiDrawDebugState = 0;
    uiKeyDebounceActive = false;
    cl_inputRecordCount = 0;
}
#endif
