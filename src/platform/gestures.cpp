// Gesture recognition over the accelerometers (shakes and pushes as two opposite lobes), the twist
// test, and the gesture binding commands and events.
#include "platform/gestures.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <cmath>
#include <cstring>

// Turns accelerometer samples into gesture bits, and gesture events into bound commands.
// ProcessGestures passes samples to AnalyseSample, which tests the axis that has led so far, adds
// the sample to the lobes and chooses the leading axis anew; a hit sets a bit in
// gestureRecognized. CL_GestureEvent takes a gesture number, picks a text from the normal, shift
// or twist layer and queues it, and the console commands fill those layers. ProcessGestures also
// writes the history that the pointer filter averages.
GestureBindings bindings[1];
int wiimoteTime;
int nunchukTime;
bool twistActive;

namespace
{
// The position is the gesture number used by the axis tables, the bindings and the recognised
// bits, so the order is fixed.
const char* const s_gestureNames[NUM_GESTURES] = {
    "WIIMOTE_LEFT", "WIIMOTE_RIGHT", "WIIMOTE_UP",  "WIIMOTE_DOWN",  "WIIMOTE_FORWARD",
    "WIIMOTE_BACK", "WIIMOTE_CW",    "WIIMOTE_CCW", "WIIMOTE_SWIPE", "WIIMOTE_TOSS",
    "NUNCHUK_LEFT", "NUNCHUK_RIGHT", "NUNCHUK_UP",  "NUNCHUK_DOWN",  "NUNCHUK_FORWARD",
    "NUNCHUK_BACK", "NUNCHUK_CW",    "NUNCHUK_CCW", "NUNCHUK_SWIPE", "NUNCHUK_TOSS",
};

// One linear gesture per axis direction: the lobe order, the gesture number and its hint.
struct AxisGestures
{
    int firstGesture;
    SuccessfulCmdHintType firstHint; // lobes +1 then -1
    int secondGesture;
    SuccessfulCmdHintType secondHint; // lobes -1 then +1
};
// Rows are x, y, z, as in DeviceLobes::axes. A positive lobe followed by a negative one on x gives
// gesture 1, WIIMOTE_RIGHT; the opposite order gives 0, WIIMOTE_LEFT.
const AxisGestures s_wiimoteAxes[3] = {
    {1, SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_RIGHT, 0, SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_LEFT},
    {3, SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_DOWN, 2, SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_UP},
    {5, SUCCESSFUL_CMD_GESTURE_WIIMOTE_PULL, 4, SUCCESSFUL_CMD_GESTURE_WIIMOTE_PUSH}};
const AxisGestures s_nunchukAxes[3] = {
    {11, SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_RIGHT, 10, SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_LEFT},
    {13, SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_DOWN, 12, SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_UP},
    {15, SUCCESSFUL_CMD_GESTURE_NUNCHUK_PULL, 14, SUCCESSFUL_CMD_GESTURE_NUNCHUK_PUSH}};

bool CheckGestureCW(int device)
{
    return false;
}
bool CheckGestureCCW(int device)
{
    return false;
}
bool CheckGestureSwipe(int device)
{
    return false;
}
bool CheckGestureToss(int device)
{
    return false;
}

struct DeviceLobes
{
    Lobe* axes[3];
    int* maxLobe;
    int* lastTime;
    const AxisGestures* gestures;
    WiiDevice device;
};

// Tests one sample of one device against its leading axis, then feeds it to the lobes.
void AnalyseSample(GamePad& pad, const DeviceLobes& dev, const float* vec)
{
    float sgn[3], abs[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        sgn[axis] = vec[axis] >= 0.0f ? 1.0f : -1.0f;
        abs[axis] = fabsf(vec[axis]);
    }
    uint32_t recognized = 0;
    // Chosen at the end of the previous sample. Testing just this axis keeps the weaker swings
    // that a slanted movement causes on the others from counting as gestures.
    int axis = *dev.maxLobe;
    if (axis >= 0 && axis < 3)
    {
        const AxisGestures& g = dev.gestures[axis];
        if (CheckLinearGesture2Lobe(sgn[axis], abs[axis], 1, -1, dev.axes[axis], dev.device))
        {
            recognized = 1u << g.firstGesture;
            SetGestureHint(g.firstHint);
        }
        else if (CheckLinearGesture2Lobe(sgn[axis], abs[axis], -1, 1, dev.axes[axis], dev.device))
        {
            recognized = 1u << g.secondGesture;
            SetGestureHint(g.secondHint);
        }
    }
    CheckGestureCW(dev.device);
    CheckGestureCCW(dev.device);
    CheckGestureSwipe(dev.device);
    CheckGestureToss(dev.device);
    if (!cgArray)
        return;
    // With a timer of 300, a gesture at 1000 blocks the next until 1301. The sign 0 matches no
    // sample, so the next sample opens a new lobe on each axis and the same swing cannot be
    // recognised twice.
    if (recognized && cgArray->time - *dev.lastTime > wii_gestureTimer->current.integer)
    {
        *dev.lastTime = cgArray->time;
        for (Lobe* lobes : dev.axes)
            for (int i = 0; i < 3; ++i)
                lobes[i].sgn = 0.0f;
        pad.gestureRecognized |= recognized;
    }
    for (int a = 0; a < 3; ++a)
        UpdateLobes(sgn[a], abs[a], dev.axes[a]);
    int best = 0;
    // Picks the axis with the highest peak in its current lobe; on a tie the earlier axis stays.
    for (int a = 1; a < 3; ++a)
        if (dev.axes[a][2].max > dev.axes[best][2].max)
            best = a;
    *dev.maxLobe = best;
}

void PrintGestureUsage(const char* usage)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
}

enum BindLayer
{
    BIND_NORMAL,
    BIND_SHIFT,
    BIND_TWIST,
};

// Returns the address of the slot, so callers can read the binding or replace it. The index is not
// checked and must be below NUM_GESTURES.
const char** LayerSlot(int index, BindLayer layer)
{
    GestureBindings& b = bindings[0];
    return layer == BIND_SHIFT   ? &b.shiftbinding[index]
           : layer == BIND_TWIST ? &b.twistbinding[index]
                                 : &b.binding[index];
}

// Shared by the three bind commands: a gesture alone prints its binding, further words become the
// new one. notBound is used as a format string and needs exactly one %s.
void BindCommand(BindLayer layer, const char* usage, const char* notBound)
{
    int argc = Cmd_Argc();
    if (argc < 2)
    {
        PrintGestureUsage(usage);
        return;
    }
    int index = Gesture_StringToIndex(Cmd_Argv(1));
    if (index == -1)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid gesture\n", Cmd_Argv(1));
        return;
    }
    if (argc == 2)
    {
        const char* bound = *LayerSlot(index, layer);
        if (bound)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" = \"%s\"\n", Cmd_Argv(1), bound);
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, notBound, Cmd_Argv(1));
        return;
    }
    char cmd[1024];
    // A joined text that cannot fit is refused whole: cutting it would bind a different command, and
    // I_strncat treats the overflow as fatal.
    size_t joined = 0;
    // Counts the words and the single spaces between them: "a" and "bc" give 1 + 1 + 2 = 4. The
    // terminator needs the last byte, so 1023 characters fit and 1024 do not.
    for (int i = 2; i < argc; ++i)
        joined += strlen(Cmd_Argv(i)) + (i != argc - 1 ? 1 : 0);
    if (joined >= sizeof(cmd))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" binding is too long\n", Cmd_Argv(1));
        return;
    }
    cmd[0] = 0;
    for (int i = 2; i < argc; ++i)
    {
        I_strncat(cmd, sizeof(cmd), Cmd_Argv(i));
        if (i != argc - 1)
            I_strncat(cmd, sizeof(cmd), " ");
    }
    Gesture_SetBinding(0, index, cmd, layer == BIND_SHIFT, layer == BIND_TWIST);
}

const char* const BIND_USAGE = "bindgesture <gesture> [command] : attach a command to a gesture\n";
const char* const SHIFT_BIND_USAGE =
    "shiftbindgesture <gesture> [command] : attach a shifted command to a gesture\n";
const char* const TWIST_BIND_USAGE =
    "twistbindgesture <gesture> [command] : attach a twist command to a gesture\n";
const char* const UNBIND_USAGE = "unbindgesture <gesture> : remove commands from a gesture\n";

void Gesture_Bind_f()
{
    BindCommand(BIND_NORMAL, BIND_USAGE, "\"%s\" is not bound\n");
}

void Gesture_ShiftBind_f()
{
    BindCommand(BIND_SHIFT, SHIFT_BIND_USAGE, "\"%s\" is not shift-bound\n");
}

void Gesture_TwistBind_f()
{
    BindCommand(BIND_TWIST, TWIST_BIND_USAGE, "\"%s\" is not twist bound\n");
}

void EmptyBindings(int index)
{
    for (BindLayer layer : {BIND_NORMAL, BIND_SHIFT, BIND_TWIST})
    {
        const char** slot = LayerSlot(index, layer);
        if (*slot)
            ReplaceStringInternal(slot, "", SCRIPTINSTANCE_SERVER);
    }
}

void Gesture_Unbind_f()
{
    if (Cmd_Argc() != 2)
    {
        PrintGestureUsage(UNBIND_USAGE);
        return;
    }
    int index = Gesture_StringToIndex(Cmd_Argv(1));
    if (index == -1)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid gesture\n", Cmd_Argv(1));
        return;
    }
    EmptyBindings(index);
}

void Gesture_Unbindall_f()
{
    for (int index = 0; index < NUM_GESTURES; ++index)
        EmptyBindings(index);
}

cmd_function_s Gesture_Bind_f_VAR;
cmd_function_s Gesture_ShiftBind_f_VAR;
cmd_function_s Gesture_TwistBind_f_VAR;
cmd_function_s Gesture_Unbind_f_VAR;
cmd_function_s Gesture_Unbindall_f_VAR;
} // namespace

bool GesturesAllowed(int port)
{
    return (wii_gesturesEnabled->current.enabled || Wii_ForcedToUseGestures()) && port == 0 &&
           Dvar_GetInt("cl_paused") == 0;
}

// Follows one axis as a run of lobes, stretches of samples with the same sign: entry 2 is the
// current one, 1 the one before and 0 the oldest. In a lobe, n counts samples, max holds the peak
// and nmax counts the samples since that peak.
void UpdateLobes(float sgn, float abs, Lobe* lobes)
{
    Lobe& cur = lobes[2];
    float previous;
    if (sgn == cur.sgn)
    {
        ++cur.n;
        if (abs > cur.max)
        {
            cur.max = abs;
            cur.nmax = 0;
        }
        else
            ++cur.nmax;
        // A peak not beaten for more than 100 samples is dropped, so an old jolt does not count
        // towards a much later gesture.
        if (cur.nmax > 100)
        {
            cur.max = 0.0f;
            cur.nmax = 0;
        }
        previous = cur.last;
    }
    else
    {
        // The shift has to start with the oldest entry. cur still refers to entry 2, which is then
        // restarted in place as the new lobe.
        lobes[0] = lobes[1];
        lobes[1] = lobes[2];
        previous = cur.sgn * cur.last;
        cur.n = 1;
        cur.sgn = sgn;
        cur.max = abs;
        cur.nmax = 0;
    }
    cur.deltas[cur.index] = sgn * (abs - previous);
    cur.last = abs;
    cur.index = cur.index == 0 ? 3 : cur.index - 1;
    cur.slope = (cur.deltas[0] + cur.deltas[1] + cur.deltas[2] + cur.deltas[3]) * 0.25f;
}

// Recognises a swing and its counter-swing: two lobes of the given signs, each with a peak above
// the threshold and more than 10 samples, the second with fewer than 100. The last test waits for
// the second to die out, when the new sample is under 0.25 or has changed sign. It relies on
// UpdateLobes not having taken in that sample yet.
bool CheckLinearGesture2Lobe(float sgn, float abs, int firstSign, int secondSign, Lobe* lobes,
                             WiiDevice device)
{
    bool wiimote = device == WII_DEVICE_WIIMOTE;
    GamePad& pad = s_gamePads[0];
    float weight = 1.0f;
    // The axis is told by comparing array addresses with those of pad 0; the z arrays match none
    // and keep weight 1. A threshold variable of 0.3 with weight 1 asks for a peak above 1.2.
    if (lobes == pad.XLobes)
        weight = wii_wiimoteWeightX->current.value;
    else if (lobes == pad.YLobes)
        weight = wii_wiimoteWeightY->current.value;
    else if (lobes == pad.XLobesEx)
        weight = wii_nunchukWeightX->current.value;
    else if (lobes == pad.YLobesEx)
        weight = wii_nunchukWeightY->current.value;
    float threshold =
        4.0f * (wiimote ? acc_wiimoteThreshold->current.value : acc_nunchukThreshold->current.value) * weight;
    const Lobe& first = lobes[1];
    const Lobe& second = lobes[2];
    return first.sgn == static_cast<float>(firstSign) && first.max > threshold && first.n > 10 &&
           second.sgn == static_cast<float>(secondSign) && second.max > threshold && second.n > 10 &&
           second.n < 100 && (abs < 0.25f || sgn != second.sgn);
}

void SetGestureHint(SuccessfulCmdHintType hint)
{
    if (wii_confirmGestures->current.enabled && cgArray)
        CG_SetSuccessfulCmdHint(cgArray, hint);
}

void ProcessGestures(int port)
{
    GamePad& pad = s_gamePads[port];
    if (pad.kpads[0].dev_type > KPAD_DEV_NUNCHUK)
        return;
    // If the clock has gone back, a stored time ahead of it would block gestures until it caught
    // up: with 90000 stored and the clock at 50, the elapsed time would be -89950.
    if (cgArray)
    {
        if (wiimoteTime > cgArray->time)
            wiimoteTime = cgArray->time;
        if (nunchukTime > cgArray->time)
            nunchukTime = cgArray->time;
    }
    const DeviceLobes wiimote = {
        {pad.XLobes, pad.YLobes, pad.ZLobes}, &pad.maxLobe, &wiimoteTime, s_wiimoteAxes, WII_DEVICE_WIIMOTE};
    const DeviceLobes nunchuk = {{pad.XLobesEx, pad.YLobesEx, pad.ZLobesEx},
                                 &pad.maxLobeEx,
                                 &nunchukTime,
                                 s_nunchukAxes,
                                 WII_DEVICE_NUNCHUK};
    // Runs down towards entry 0, the newest, so samples go in by age. DPD_LowPassFilter gives the
    // slot written last the most weight and relies on this order.
    for (int i = pad.kpad_reads - 1; i >= 0; --i)
    {
        const KPADStatus& sample = pad.kpads[i];
        int slot = pad.historyIndex % GPAD_HISTORY_SIZE;
        pad.xhistory[slot] = sample.pos.x;
        pad.yhistory[slot] = sample.pos.y;
        ++pad.historyIndex;
        float vec[3] = {pad.gx + sample.acc.x, pad.gy + sample.acc.y, pad.gz + sample.acc.z};
        float vecEx[3] = {pad.gx + sample.ex_status.fs.acc.x, pad.gy + sample.ex_status.fs.acc.y,
                          pad.gz + sample.ex_status.fs.acc.z};
        // Tested after the history is written, because the pointer filter needs samples even when
        // gestures are off.
        if (!GesturesAllowed(port))
            return;
        AnalyseSample(pad, wiimote, vec);
        if (!cgArray)
            return;
        AnalyseSample(pad, nunchuk, vecEx);
    }
}

bool GPad_IsGestureRecognized(int port, int g)
{
    return (s_gamePads[port].gestureRecognized >> g) & 1;
}

bool GPad_IsGestureReleased(int port, int g)
{
    return (s_gamePads[port].gestureReleased >> g) & 1;
}

// Sets one flag shared by all ports. It is off without a client game and in maps whose name
// contains see2 anywhere; otherwise acc.x above the threshold or a positive acc.y is enough by
// itself.
void UpdateWiimoteTwist(int port)
{
    if (!cgArray || !clients || strstr(clients->mapname, "see2"))
    {
        twistActive = false;
        return;
    }
    const KPADStatus& newest = s_gamePads[port].kpads[0];
    twistActive = newest.acc.x > wii_wiimoteTwistThreshold->current.value || newest.acc.y > 0.0f;
}

bool IsWiimoteTwistActive(int port)
{
    UpdateWiimoteTwist(port);
    return twistActive;
}

int Gesture_StringToIndex(const char* name)
{
    for (int i = 0; i < NUM_GESTURES; ++i)
        if (!strcmp(name, s_gestureNames[i]))
            return i;
    return -1;
}

// An index of -1 is ignored, so a result of Gesture_StringToIndex can be passed on unchecked.
// Shift wins when both flags are set.
void Gesture_SetBinding(int localClientNum, int index, const char* command, bool shift, bool twist)
{
    if (index == -1)
        return;
    ReplaceStringInternal(LayerSlot(index, shift   ? BIND_SHIFT
                                           : twist ? BIND_TWIST
                                                   : BIND_NORMAL),
                          command, SCRIPTINSTANCE_SERVER);
}

const char* Gesture_GetBoundCmd(int localClientNum, int index, bool shift, bool twist)
{
    return *LayerSlot(index, shift ? BIND_SHIFT : twist ? BIND_TWIST : BIND_NORMAL);
}

// The normal slots are nulled before the commands are registered, so a second call would drop the
// normal bindings made since the first.
void CL_InitGestureCommands()
{
    COM_TRACE_CALL();
    for (const char*& binding : bindings[0].binding)
        binding = nullptr;
    Cmd_AddCommandInternal("bindgesture", Gesture_Bind_f, &Gesture_Bind_f_VAR);
    Cmd_AddCommandInternal("shiftbindgesture", Gesture_ShiftBind_f, &Gesture_ShiftBind_f_VAR);
    Cmd_AddCommandInternal("twistbindgesture", Gesture_TwistBind_f, &Gesture_TwistBind_f_VAR);
    Cmd_AddCommandInternal("unbindgesture", Gesture_Unbind_f, &Gesture_Unbind_f_VAR);
    Cmd_AddCommandInternal("unbindallgesture", Gesture_Unbindall_f, &Gesture_Unbindall_f_VAR);
    if (cgArray)
        cgArray->confirmedGesture = -1;
}

void CL_GestureEvent(int localClientNum, int gesture, int down, int time)
{
    COM_TRACE_CALL();
    if (gesture < 0 || gesture >= NUM_GESTURES)
        return;
    const char* text = bindings[0].binding[gesture];
    // With shift on, its slot is used even if it is null; the twist layer counts only where it has
    // a binding and otherwise leaves the normal one in force.
    if (g_wiiGestureShiftOn)
        text = bindings[0].shiftbinding[gesture];
    else if (IsWiimoteTwistActive(0) && bindings[0].twistbinding[gesture])
        text = bindings[0].twistbinding[gesture];
    if (down)
    {
        // Noted before the null test below, so a gesture without a binding is confirmed too.
        if (wii_confirmGestures && wii_confirmGestures->current.enabled && cgArray)
            cgArray->confirmedGesture = gesture;
        if (!text)
            return;
        // A leading + marks a held command: with time 5000 and frame_msec 16, "+x" queues "+x -1
        // 4984" on the press and "-x -1 5000" on the release. Other commands run once, on the
        // press.
        if (text[0] == '+')
            Cbuf_AddText(localClientNum, va("%s %i %i\n", text, -1, time - frame_msec));
        else
        {
            Cbuf_AddText(localClientNum, text);
            Cbuf_AddText(localClientNum, "\n");
        }
    }
    else if (text && text[0] == '+')
        Cbuf_AddText(localClientNum, va("-%s %i %i\n", text + 1, -1, time));
}

#ifdef BRANDVELL_TEST_HOOKS
void Gesture_ResetForTest()
{
    memset(bindings, 0, sizeof(bindings));
    wiimoteTime = nunchukTime = 0;
    twistActive = false;
}
#endif
