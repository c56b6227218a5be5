// The controller stand-in: remotes driven by a script of timed states (see kpad_control.h), sampled
// every 5 ms of the OS clock, and the parameter calls kept for tests.
#include "host/kpad/kpad.h"
#include "host/kpad/kpad_control.h"
#include "host/kpad/kpad_script.h"
#include "host/os/os.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Produces controller samples on demand from the script and the OS clock, with no queue of its
// own. Loading or resetting sets the script and its time origin, then takes a new baseline for
// each channel; KPADRead turns the time since that baseline into samples and moves it forward.
// Whatever changes the script or the origin must call ResetChannels afterwards, or reads would
// compare against samples of another timeline. The parameter setters only record their values,
// which do not shape the samples.
KPADScript g_script;
KPADHostParams g_params[KPAD_HOST_CHANNELS];
int64_t g_lastSample[KPAD_HOST_CHANNELS]; // index of the newest sample handed out, -1 before any
// Hold word that went with g_lastSample, against which the next read finds its newest sample's
// edges.
uint32_t g_lastHold[KPAD_HOST_CHANNELS];
int g_initCount;
int64_t g_originMs; // OS clock milliseconds at which the script's time 0 falls

int64_t NowMs()
{
    return OSTicksToMilliseconds(OSGetTime()) - g_originMs;
}

void FillSample(const KPADChannelState& state, KPADStatus* out)
{
    // Clears trig and release, which KPADRead fills in later, and the part of the union that the
    // chosen branch leaves alone.
    memset(out, 0, sizeof(*out));
    out->hold = state.hold;
    out->acc = state.acc;
    out->pos = state.pos;
    out->horizon = state.horizon;
    out->dev_type = state.type;
    out->dpd_valid_fg = state.valid;
    // The two extension layouts share storage, so just one may be written. Every type but the
    // classic controller takes the nunchuk layout, even a remote alone.
    if (state.type == KPAD_DEV_CLASSIC)
    {
        out->ex_status.cl.lstick = state.lstick;
        out->ex_status.cl.rstick = state.rstick;
    }
    else
    {
        out->ex_status.fs.stick = state.stick;
        out->ex_status.fs.acc = state.nacc;
    }
}

void ResetChannels()
{
    // The current period counts as already read: after a reset at 12 ms the index is 2, so a read
    // at 14 ms returns nothing and one at 15 ms returns sample 3.
    int64_t now = NowMs() / KPAD_SAMPLE_PERIOD_MS;
    for (int chan = 0; chan < KPAD_HOST_CHANNELS; ++chan)
    {
        g_lastSample[chan] = now;
        // A button already down at this moment becomes part of the baseline and is not reported as
        // a new press.
        g_lastHold[chan] = KPADScript_StateAt(g_script, chan, NowMs()).hold;
    }
}
} // namespace

void KPADHostResetScript()
{
    // Must come before ResetChannels, which works out its sample indexes from this origin.
    g_originMs = OSTicksToMilliseconds(OSGetTime());
    KPADScript_Clear(&g_script);
    for (KPADHostParams& params : g_params)
        params = {};
    g_initCount = 0;
    ResetChannels();
}

bool KPADHostLoadScriptText(const char* text, size_t length, std::string* error)
{
    // Parsed aside, because the parser empties its output first and on failure; a bad text thus
    // leaves the running script, clock and baselines as they were.
    KPADScript parsed;
    if (!KPADScript_Parse(text, length, &parsed, error))
        return false;
    g_script = std::move(parsed);
    g_originMs = OSTicksToMilliseconds(OSGetTime());
    ResetChannels();
    return true;
}

bool KPADHostLoadScriptFile(const char* path, std::string* error)
{
    // Opened without waiting, so that a FIFO without a writer is refused instead of holding start-up.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        *error = std::string("cannot open '") + path + "'";
        return false;
    }
    struct stat st;
    // Asks about the open descriptor rather than the path, so the file checked is the one that is
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        *error = std::string("'") + path + "' is not a regular file";
        return false;
    }
    // One byte past the limit tells a file that grew while it was read.
    std::string text;
    char buf[4096];
    ssize_t n;
    // The size is limited by what was read, not by what fstat told. The loop may overshoot by up
    // to one buffer, enough for the test below to refuse the file.
    while (text.size() <= KPAD_HOST_SCRIPT_MAX_BYTES && (n = read(fd, buf, sizeof(buf))) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    if (text.size() > KPAD_HOST_SCRIPT_MAX_BYTES)
    {
        *error = std::string("'") + path + "' is larger than " + std::to_string(KPAD_HOST_SCRIPT_MAX_BYTES) +
                 " bytes";
        return false;
    }
    // An empty file is a valid script and leaves the channels in their default states.
    return KPADHostLoadScriptText(text.data(), text.size(), error);
}

bool KPADHostIsConnected(int chan)
{
    // The range test has to come first, as the lookup indexes the channel array directly.
    return chan >= 0 && chan < KPAD_HOST_CHANNELS && KPADScript_StateAt(g_script, chan, NowMs()).connected;
}

int64_t KPADHostNowMs()
{
    return NowMs();
}

int64_t KPADHostLastChangeMs(int chan)
{
    return KPADScript_LastChangeAt(g_script, chan, NowMs());
}

KPADHostParams KPADHostGetParams(int chan)
{
    // A copy, so later setter calls do not alter a result already taken. The channel must be 0..3.
    return g_params[chan];
}

int KPADHostInitCount()
{
    return g_initCount;
}

void KPADInit()
{
    ++g_initCount;
    ResetChannels();
}

void KPADReset()
{
    // Drops the samples not yet read; the script's clock and the recorded parameters carry on.
    ResetChannels();
}

int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length)
{
    // With a length of 0 there would be no samples[0] to take the new baseline from at the end.
    if (chan < 0 || chan >= KPAD_HOST_CHANNELS || !length)
        return 0;
    int64_t newest = NowMs() / KPAD_SAMPLE_PERIOD_MS;
    if (newest <= g_lastSample[chan])
        return 0;
    int64_t available = newest - g_lastSample[chan];
    // Compared in 64 bits before narrowing, since a long pause can leave a large gap. With last
    // sample 10 and newest 14, a length of 16 gives 4 samples; a length of 2 gives 14 and 13.
    int count =
        available < static_cast<int64_t>(length) ? static_cast<int>(available) : static_cast<int>(length);
    for (int i = 0; i < count; ++i)
    {
        int64_t index = newest - i;
        FillSample(KPADScript_StateAt(g_script, chan, index * KPAD_SAMPLE_PERIOD_MS), &samples[i]);
        // The newest sample is compared with the last read, the others with the period just before
        // them. A press at sample 12, still held at 14, is therefore marked in both when the last
        // read ended at 10.
        uint32_t before = i == 0
                              ? g_lastHold[chan]
                              : KPADScript_StateAt(g_script, chan, (index - 1) * KPAD_SAMPLE_PERIOD_MS).hold;
        // Going from hold 3 to hold 6 gives trig 4 and release 1.
        samples[i].trig = samples[i].hold & ~before;
        samples[i].release = before & ~samples[i].hold;
    }
    // Moves to the newest sample even when the buffer was too short, so older ones left out are
    // not delivered later. Both baselines change only after the loop, which still needs the old
    // hold word.
    g_lastSample[chan] = newest;
    g_lastHold[chan] = samples[0].hold;
    return count;
}

// Defines a setter that stores its pair unchecked and counts the call. A channel out of range is
// ignored and not counted.
#define KPAD_PARAM_SETTER(func, radiusField, sensField)                                                      \
    void func(int32_t chan, float playRadius, float sensitivity)                                             \
    {                                                                                                        \
        if (chan < 0 || chan >= KPAD_HOST_CHANNELS)                                                          \
            return;                                                                                          \
        g_params[chan].radiusField = playRadius;                                                             \
        g_params[chan].sensField = sensitivity;                                                              \
        ++g_params[chan].setCalls;                                                                           \
    }
KPAD_PARAM_SETTER(KPADSetPosParam, posPlayRadius, posSens)
KPAD_PARAM_SETTER(KPADSetHoriParam, horiPlayRadius, horiSens)
KPAD_PARAM_SETTER(KPADSetDistParam, distPlayRadius, distSens)
KPAD_PARAM_SETTER(KPADSetAccParam, accPlayRadius, accSens)

#define KPAD_MODE_SETTER(func, field)                                                                        \
    void func(int32_t chan, int32_t mode)                                                                    \
    {                                                                                                        \
        if (chan < 0 || chan >= KPAD_HOST_CHANNELS)                                                          \
            return;                                                                                          \
        g_params[chan].field = mode;                                                                         \
        ++g_params[chan].setCalls;                                                                           \
    }
KPAD_MODE_SETTER(KPADSetPosPlayMode, posPlayMode)
KPAD_MODE_SETTER(KPADSetHoriPlayMode, horiPlayMode)
KPAD_MODE_SETTER(KPADSetDistPlayMode, distPlayMode)
KPAD_MODE_SETTER(KPADSetAccPlayMode, accPlayMode)

void KPADEnableAimingMode(int32_t chan)
{
    if (chan >= 0 && chan < KPAD_HOST_CHANNELS)
    {
        // Repeated calls count as well, whether or not the mode changes.
        g_params[chan].aimingMode = true;
        ++g_params[chan].setCalls;
    }
}

void KPADDisableAimingMode(int32_t chan)
{
    if (chan >= 0 && chan < KPAD_HOST_CHANNELS)
    {
        g_params[chan].aimingMode = false;
        ++g_params[chan].setCalls;
    }
}
