// The mixer's channels and the frame's software mix: per voice an input level, a fader and a pan (or,
// for an articulated voice, its articulators' volume and angle law), the surround sides folded into
// stereo at -3 dB, and the voices summed with saturation into 16-bit stereo PCM.
#include "host/mix/mix.h"
#include "host/ax/ax_control.h"
#include "host/mix/mix_control.h"
#include "host/mix/mix_math.h"
#include "host/os/os.h"

#include <cstring>

namespace
{
// A voice's settings, with the levels kept in tenths of a decibel; they reach the voice as gains
// only when UpdateVoice runs.
struct MixChannel
{
    bool active;
    bool muted;
    uint32_t mode;
    int input;
    int auxA, auxB, auxC;
    int pan;
    int span;
    int fader;
};

MixChannel g_channels[AX_MAX_VOICES];
// MIXInit and MIXQuit leave the sound mode as it is.
uint32_t g_soundMode = MIX_SOUND_MODE_STEREO;

struct PanTable
{
    int32_t left[128] = {};
    int32_t right[128] = {};
    constexpr PanTable()
    {
        for (int p = 0; p < 128; ++p)
        {
            // The centre sits at 64 exactly: 64 steps to the left, 63 to the right.
            const float t = p <= 64 ? float(p) / 128.0f : 0.5f + float(p - 64) / 126.0f;
            // Gains are Q15 with 32768 as 1.0, rounded by the added half. At pan 64, t is 0.5 and
            // both sides get 0.7071 * 32768, which is 23170.
            left[p] = int32_t(MixCosQuarter(t * MIX_HALF_PI) * 32768.0f + 0.5f);
            right[p] = int32_t(MixSinQuarter(t * MIX_HALF_PI) * 32768.0f + 0.5f);
        }
    }
};
constexpr PanTable PAN;
static_assert(PAN.left[0] == 32768 && PAN.right[0] == 0);
static_assert(PAN.left[127] == 0 && PAN.right[127] == 32768);
static_assert(PAN.left[64] == PAN.right[64]);

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Null for a null voice or an index outside the table; callers then do nothing or return 0.
MixChannel* Channel(AXVPB* voice)
{
    return voice && voice->index < uint32_t(AX_MAX_VOICES) ? &g_channels[voice->index] : nullptr;
}

int32_t Q15(float g)
{
    return int32_t(g * 32768.0f + 0.5f);
}

void UpdateVoice(AXVPB* v, const MixChannel& c)
{
    if (!c.active || c.muted)
    {
        // Zero gains on both sides make MIXHostRenderFrame leave the voice out of the sums.
        v->mixLeft = v->mixRight = 0;
        return;
    }
    // Decibels add where gains would multiply: input -60 and fader -20 give -80, which is -8 dB.
    int level = c.input + c.fader;
    int32_t left, right;
    if (v->articulated)
    {
        // An articulated voice brings its own left and right gains, so the channel's pan is not
        // used for it.
        level += v->artInput;
        left = v->artLeft;
        right = v->artRight;
    }
    else
        MIXHostPanGains(c.pan, &left, &right);
    // The sum may leave the table's range: below the floor it is silence, and above 60 MixDbToQ16
    // holds it at 60. The gain there is about 130761, which times 32768 no longer fits 32 bits,
    // hence the 64-bit type. Q16 times Q15 shifted by 16 leaves Q15: 65536 * 23170 >> 16 is 23170.
    const int64_t gain = MixDbToQ16(level < MIX_DB_FLOOR ? MIX_DB_FLOOR : level);
    int64_t l = (gain * left) >> 16;
    int64_t r = (gain * right) >> 16;
    if (g_soundMode == MIX_SOUND_MODE_MONO)
        l = r = (l + r) >> 1;
    else if (g_soundMode == MIX_SOUND_MODE_SURROUND || g_soundMode == MIX_SOUND_MODE_DPL2)
    {
        // Front and rear by the span's equal-power law; the rear folds into its side at -3 dB.
        const float t = float(Clamp(c.span, 0, 127)) / 127.0f;
        // Span 0 gives 1.0 and leaves the gains alone; span 127 gives 0.7071. Between them the
        // factor can pass 1.0, so f may exceed 32768.
        const float fold = MixCosQuarter(t * MIX_HALF_PI) + 0.70710678f * MixSinQuarter(t * MIX_HALF_PI);
        const int64_t f = Q15(fold);
        l = (l * f) >> 15;
        r = (r * f) >> 15;
    }
    v->mixLeft = int32_t(l);
    v->mixRight = int32_t(r);
}
} // namespace

void MIXInit()
{
    AXHostNoteLibraryCall("MIXInit", 0);
    memset(g_channels, 0, sizeof(g_channels));
}

void MIXQuit()
{
    AXHostNoteLibraryCall("MIXQuit", 0);
    memset(g_channels, 0, sizeof(g_channels));
}

void MIXSetSoundMode(uint32_t mode)
{
    AXHostNoteLibraryCall("MIXSetSoundMode", mode);
    g_soundMode = mode;
}

uint32_t MIXGetSoundMode()
{
    return g_soundMode;
}

// Replaces the whole channel, mute included. Pan and span are clamped here, while the levels are
// stored as given; the voice's gains change at the next MIXUpdateSettings.
void MIXInitChannel(AXVPB* voice, uint32_t mode, int input, int auxA, int auxB, int auxC, int pan, int span,
                    int fader)
{
    MixChannel* c = Channel(voice);
    if (!c)
        return;
    *c = MixChannel{true, false, mode, input, auxA, auxB, auxC, Clamp(pan, 0, 127), Clamp(span, 0, 127),
                    fader};
}

void MIXReleaseChannel(AXVPB* voice)
{
    if (MixChannel* c = Channel(voice))
    {
        *c = MixChannel{};
        // Silences the voice at once, without waiting for MIXUpdateSettings.
        voice->mixLeft = voice->mixRight = 0;
    }
}

#define MIX_FIELD_SET(Name, field, lo, hi)                                                                   \
    void MIXSet##Name(AXVPB* voice, int v)                                                                   \
    {                                                                                                        \
        if (MixChannel* c = Channel(voice))                                                                  \
            c->field = Clamp(v, lo, hi);                                                                     \
    }                                                                                                        \
    int MIXGet##Name(AXVPB* voice)                                                                           \
    {                                                                                                        \
        MixChannel* c = Channel(voice);                                                                      \
        return c ? c->field : 0;                                                                             \
    }
// Values outside the range are held at its ends. Setters work on an inactive channel too, though
// it stays silent; getters return 0 when the voice has no channel.
MIX_FIELD_SET(Input, input, MIX_DB_FLOOR, MIX_DB_CEIL)
MIX_FIELD_SET(AuxA, auxA, MIX_DB_FLOOR, MIX_DB_CEIL)
MIX_FIELD_SET(AuxB, auxB, MIX_DB_FLOOR, MIX_DB_CEIL)
MIX_FIELD_SET(AuxC, auxC, MIX_DB_FLOOR, MIX_DB_CEIL)
MIX_FIELD_SET(Pan, pan, 0, 127)
MIX_FIELD_SET(SPan, span, 0, 127)
MIX_FIELD_SET(Fader, fader, MIX_DB_FLOOR, MIX_DB_CEIL)
#undef MIX_FIELD_SET

void MIXAdjustInput(AXVPB* voice, int dB)
{
    // The sum is clamped by the setter: 40 plus 50 ends at 60.
    MIXSetInput(voice, MIXGetInput(voice) + dB);
}

void MIXAdjustPan(AXVPB* voice, int pan)
{
    MIXSetPan(voice, MIXGetPan(voice) + pan);
}

void MIXAdjustFader(AXVPB* voice, int dB)
{
    MIXSetFader(voice, MIXGetFader(voice) + dB);
}

void MIXMute(AXVPB* voice)
{
    // The levels are kept, so MIXUnMute brings them back; both take effect at the next
    // MIXUpdateSettings.
    if (MixChannel* c = Channel(voice))
        c->muted = true;
}

void MIXUnMute(AXVPB* voice)
{
    if (MixChannel* c = Channel(voice))
        c->muted = false;
}

int MIXIsMute(AXVPB* voice)
{
    MixChannel* c = Channel(voice);
    return c && c->muted ? 1 : 0;
}

void MIXUpdateSettings()
{
    // Goes over inactive channels as well, which is what keeps their voices at zero gain.
    for (int i = 0; i < AX_MAX_VOICES; ++i)
        UpdateVoice(AXHostVoice(i), g_channels[i]);
}

void MIXHostPanGains(int pan, int32_t* left, int32_t* right)
{
    pan = Clamp(pan, 0, 127);
    *left = PAN.left[pan];
    *right = PAN.right[pan];
}

bool MIXHostChannelActive(const AXVPB* voice)
{
    return voice && voice->index < uint32_t(AX_MAX_VOICES) && g_channels[voice->index].active;
}

namespace
{
// Adds a voice's samples at a Q15 gain to one side's sums. A gain below 2^16 keeps every product within
// 32 bits, which lets the loop run several samples at once; a louder one takes 64-bit products.
void AddScaled(const int16_t* mono, int64_t gain, int32_t* side)
{
    if (gain == 0)
        return;
    // The largest product here is 32768 * 65535 = 2147450880, just under 2^31.
    if (gain > -65536 && gain < 65536)
    {
        const int32_t g = int32_t(gain);
        for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
            side[i] += (int32_t(mono[i]) * g) >> 15;
    }
    else
        for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
            side[i] += int32_t((mono[i] * gain) >> 15);
}

// Applied after the voices are summed, so a passing peak can cancel: 30000 + 10000 - 12000 gives
// 28000, with no clipping at 40000.
int16_t Saturate(int32_t v)
{
    return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}
} // namespace

void MIXHostRenderFrame(AXVPB* voices, int count, int16_t* out)
{
    // Each side summed on its own, interleaved only at the end.
    int32_t left[AX_FRAME_SAMPLES] = {};
    int32_t right[AX_FRAME_SAMPLES] = {};
    int16_t mono[AX_FRAME_SAMPLES];
    for (int n = 0; n < count; ++n)
    {
        AXVPB* v = &voices[n];
        if (v->pb.state != AX_PB_STATE_RUN)
            continue;
        AXHostRenderVoice(v, mono, AX_FRAME_SAMPLES);
        const int64_t gl = v->mixLeft;
        const int64_t gr = v->mixRight;
        // The test follows AXHostRenderVoice, so a running voice at zero gain is still rendered
        // and only the adding is skipped.
        if (gl == 0 && gr == 0)
            continue;
        AddScaled(mono, gl, left);
        AddScaled(mono, gr, right);
    }
    for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
    {
        // out must hold 2 * AX_FRAME_SAMPLES values, left before right.
        out[2 * i] = Saturate(left[i]);
        out[2 * i + 1] = Saturate(right[i]);
    }
}

void MIXHostResetForTest()
{
    memset(g_channels, 0, sizeof(g_channels));
    g_soundMode = MIX_SOUND_MODE_STEREO;
}
