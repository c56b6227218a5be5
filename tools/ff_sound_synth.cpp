// The sound synthesiser of the sample disc: descriptions into PCM, PCM into loaded sounds.
#include "tools/ff_sound_synth.h"

#include "tools/adpcm_encoder.h"
#include "tools/sound_files.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Parses a line of words into a description of layered tones, chirps and noise, renders each
// channel to 16-bit samples, and encodes them for a loaded sound or a stream file. Synth_Parse
// does the range checks that the rendering arithmetic relies on, so descriptions are meant to pass
// through it first. Synth_Render mixes a channel's layers in float and converts to integers only
// at the end. Both output functions render and encode each channel separately, then hand the
// results to the sound file helpers.
constexpr float SYNTH_PI = 3.14159265f;
constexpr uint32_t SYNTH_MAX_RATE = 48000;
// With the highest rate this bounds a channel to 48000 * 10 = 480000 frames.
constexpr uint32_t SYNTH_MAX_MS = 10000;

// sin(2 pi phase / 2^32): the phase folded into a quarter turn, then the series to its x^11 term
// (within 2e-6 there), in single precision throughout.
float Synth_Sine(uint32_t phase)
{
    // The signed cast makes the upper half of the phase negative, giving x from -pi to pi: a phase
    // of 2^30 is pi / 2, and 3 * 2^30 is -pi / 2.
    float x = (float)(int32_t)phase * (SYNTH_PI / 2147483648.0f);
    // sin(pi - x) equals sin(x), so the outer quarters fold inwards to where the short series is
    // accurate.
    if (x > SYNTH_PI / 2.0f)
        x = SYNTH_PI - x;
    else if (x < -SYNTH_PI / 2.0f)
        x = -SYNTH_PI - x;
    const float x2 = x * x;
    // Evaluated from the highest term down: this is -1/11!, and each line multiplies by x squared
    // and adds the next coefficient.
    float s = -1.0f / 39916800.0f;
    s = s * x2 + 1.0f / 362880.0f;
    s = s * x2 - 1.0f / 5040.0f;
    s = s * x2 + 1.0f / 120.0f;
    s = s * x2 - 1.0f / 6.0f;
    s = s * x2 + 1.0f;
    return s * x;
}

// The phase step of one sample at hz: 2^32 hz / rate, in exactly rounded double arithmetic.
uint32_t Synth_PhaseStep(float hz, uint32_t rate)
{
    const double step = (double)hz * 4294967296.0 / (double)rate;
    // Limits the step first, because casting a double beyond 32 bits is undefined. As an example,
    // 440 Hz at 32000 gives 59055800.32, stored as 59055800.
    return step <= 0.0 ? 0u : step >= 4294967295.0 ? 4294967295u : (uint32_t)step;
}

// Uniform in [-1, 1): the top 24 bits of a 32-bit xorshift.
float Synth_Noise(uint32_t* state)
{
    // A state of 0 would stay 0 for good, so the caller has to start from another value.
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    // 24 bits fit a float exactly: 0 gives -1, and 2^23 gives 0.
    return (float)(int32_t)(x >> 8) / 8388608.0f - 1.0f;
}

// The step of a one-pole low-pass at hz: w / (1 + w) of w = 2 pi hz / rate, near 1 - e^-w below a
// tenth of the rate and never past 1.
float Synth_PoleStep(float hz, uint32_t rate)
{
    const float w = 2.0f * SYNTH_PI * hz / (float)rate;
    return w / (1.0f + w);
}

// Rounds to the nearest sample: 2.5 ms at 22050 Hz is 55.125, so 55.
uint32_t Synth_MsToSamples(float ms, uint32_t rate)
{
    const double n = (double)ms * (double)rate / 1000.0;
    return n <= 0.0 ? 0u : (uint32_t)(n + 0.5);
}

// Adds one layer onto what is already in mix, so layers overlap freely and nothing is limited
// here.
void Synth_AddLayer(const SynthLayer& l, uint32_t rate, std::vector<float>* mix)
{
    const uint32_t total = (uint32_t)mix->size();
    const uint32_t start = Synth_MsToSamples(l.atMs, rate);
    // Also protects the unsigned subtraction below, which would wrap for a start past the end.
    if (start >= total)
        return;
    uint32_t count = total - start;
    // A negative forMs means the layer lasts to the end of the sound; a longer one than fits is
    // cut there.
    if (l.forMs >= 0.0f)
    {
        const uint32_t length = Synth_MsToSamples(l.forMs, rate);
        if (length < count)
            count = length;
    }
    const uint32_t attack = Synth_MsToSamples(l.attackMs, rate);
    // For a decay of n samples the factor is n / (n + 1), so the level falls to about 1/e after n
    // samples: 10 ms at 48000 Hz is 480 samples and a factor of 480/481. A factor of 1 means no
    // decay.
    const float decayStep =
        l.decayMs > 0.0f ? 1.0f - 1.0f / ((float)l.decayMs * (float)rate / 1000.0f + 1.0f) : 1.0f;
    // A step of 1 makes the low-pass follow its input, which turns it off. The high-pass is off at
    // 0 instead, and the loop tests for that.
    const float lowStep = l.lowpassHz > 0.0f ? Synth_PoleStep(l.lowpassHz, rate) : 1.0f;
    const float highStep = l.highpassHz > 0.0f ? Synth_PoleStep(l.highpassHz, rate) : 0.0f;
    uint32_t phase = 0;
    uint32_t noise = l.seed ? l.seed : 1;
    float low = 0.0f, high = 0.0f, decay = 1.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float x;
        if (l.source == SYNTH_NOISE)
            x = Synth_Noise(&noise);
        else
        {
            x = Synth_Sine(phase);
            // The frequency moves in a straight line over the layer's own length. The phase is
            // accumulated rather than computed from i, so the wave has no jumps while the pitch
            // changes.
            const float hz = l.hz0 + (l.hz1 - l.hz0) * ((float)i / (float)count);
            phase += Synth_PhaseStep(hz, rate);
        }
        low += lowStep * (x - low);
        x = low;
        if (highStep > 0.0f)
        {
            // The high-pass is the signal minus its own low-passed part, taken after the low-pass
            // above, so both together leave a band.
            high += highStep * (x - high);
            x -= high;
        }
        float level = l.amp;
        // The attack rises from 0 and holds the decay back until it is over. With no attack this
        // branch is never taken, so there is no division by 0.
        if (i < attack)
            level *= (float)i / (float)attack;
        else
            decay *= decayStep;
        (*mix)[start + i] += x * level * decay;
    }
}

// Reads one number and moves *at past it, even when the number is refused; at the end of the words
// it leaves *at alone.
bool Synth_Number(const std::vector<std::string>& words, size_t* at, float* out, const char* what,
                  std::string* error)
{
    if (*at >= words.size())
    {
        *error = std::string(what) + " needs a number";
        return false;
    }
    char* end = nullptr;
    const std::string& w = words[(*at)++];
    *out = std::strtof(w.c_str(), &end);
    // Written as !(>= 0) so that NaN is refused along with negatives. The upper limit keeps
    // infinity out and the later casts to integers in range.
    if (w.empty() || *end || !(*out >= 0.0f) || *out > 1e6f)
    {
        *error = "'" + w + "' is not a number of 0 or more (" + what + ")";
        return false;
    }
    return true;
}
} // namespace

bool Synth_Parse(const std::vector<std::string>& words, SynthDescription* out, std::string* error)
{
    *out = SynthDescription();
    size_t at = 0;
    float rate = 0.0f, ms = 0.0f;
    if (!Synth_Number(words, &at, &rate, "the sample rate", error) ||
        !Synth_Number(words, &at, &ms, "the length in ms", error))
        return false;
    // The range is tested before the cast, which is defined only for values that fit.
    if (rate < 1.0f || rate > (float)SYNTH_MAX_RATE || (float)(uint32_t)rate != rate)
    {
        *error = "a sample rate is a whole number of hertz up to " + std::to_string(SYNTH_MAX_RATE);
        return false;
    }
    if (ms < 1.0f || ms > (float)SYNTH_MAX_MS || (float)(uint32_t)ms != ms)
    {
        *error = "a length is a whole number of ms from 1 to " + std::to_string(SYNTH_MAX_MS);
        return false;
    }
    out->rate = (uint32_t)rate;
    out->ms = (uint32_t)ms;
    if (at < words.size() && words[at] == "loop")
    {
        out->looped = true;
        ++at;
    }
    int channel = 0;
    // The layer that modifiers apply to: the last source read on the current channel, or null
    // before the first.
    SynthLayer* layer = nullptr;
    while (at < words.size())
    {
        const std::string& w = words[at++];
        if (w == "/")
        {
            if (channel == 1)
            {
                *error = "a sound has at most two channels";
                return false;
            }
            channel = 1;
            out->channels = 2;
            // Without this, a modifier right after the slash would change the last layer of the
            // first channel.
            layer = nullptr;
            continue;
        }
        if (w == "tone" || w == "chirp" || w == "noise")
        {
            out->layers[channel].emplace_back();
            // Fetched anew for each source, since adding a layer may move the earlier ones in
            // memory.
            layer = &out->layers[channel].back();
            layer->source = w == "tone" ? SYNTH_TONE : w == "chirp" ? SYNTH_CHIRP : SYNTH_NOISE;
            if (layer->source != SYNTH_NOISE && !Synth_Number(words, &at, &layer->hz0, "a frequency", error))
                return false;
            // A tone thus sweeps from its frequency to the same one, so Synth_AddLayer needs no
            // case for it.
            layer->hz1 = layer->hz0;
            if (layer->source == SYNTH_CHIRP && !Synth_Number(words, &at, &layer->hz1, "a frequency", error))
                return false;
            if (!Synth_Number(words, &at, &layer->amp, "an amplitude", error))
                return false;
            continue;
        }
        if (!layer)
        {
            *error = "'" + w + "' is not a source (tone, chirp or noise)";
            return false;
        }
        float value = 0.0f;
        // Checked before the number is read, so that a misspelt word is reported itself and not
        // the word after it.
        if (w != "at" && w != "for" && w != "attack" && w != "decay" && w != "lowpass" && w != "highpass" &&
            w != "seed")
        {
            *error = "'" + w + "' is not a source or a modifier";
            return false;
        }
        if (!Synth_Number(words, &at, &value, w.c_str(), error))
            return false;
        if (w == "at")
            layer->atMs = value;
        else if (w == "for")
            layer->forMs = value;
        else if (w == "attack")
            layer->attackMs = value;
        else if (w == "decay")
            layer->decayMs = value;
        else if (w == "seed")
            layer->seed = (uint32_t)value;
        else
        {
            // Both limits are excluded: at a rate of 32000 a filter must lie above 0 and below
            // 16000.
            if (value <= 0.0f || value >= (float)out->rate / 2.0f)
            {
                *error = w + " " + words[at - 1] + " is not between 0 and half the sample rate";
                return false;
            }
            (w == "lowpass" ? layer->lowpassHz : layer->highpassHz) = value;
        }
    }
    // Catches a line without sources, and one that ends right after the slash.
    if (out->layers[0].empty() || (out->channels == 2 && out->layers[1].empty()))
    {
        *error = "every channel needs a layer";
        return false;
    }
    return true;
}

std::vector<int16_t> Synth_Render(const SynthDescription& d, int channel)
{
    uint32_t frames = Synth_MsToSamples((float)d.ms, d.rate);
    // The shortest sound, 1 ms at 1 Hz, rounds to 0 frames; it gets one so that the encoder has a
    // sample.
    if (frames == 0)
        frames = 1;
    std::vector<float> mix(frames, 0.0f);
    for (const SynthLayer& l : d.layers[channel])
        Synth_AddLayer(l, d.rate, &mix);
    std::vector<int16_t> pcm(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        float v = mix[i];
        // Layers add up, so two of amplitude 0.8 can reach 1.6; without the limit the 16-bit cast
        // would not hold the value.
        v = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
        const float s = v * 32767.0f;
        // Rounds halves away from zero, so both signs match: 0.5 gives 16384 and -0.5 gives
        // -16384.
        pcm[i] = (int16_t)(int32_t)(s >= 0.0f ? s + 0.5f : s - 0.5f);
    }
    return pcm;
}

void Synth_BuildLoadedSound(const std::string& name, const SynthDescription& d, SynthLoadedSound* out)
{
    AdpcmEncoded encoded[2];
    SoundChannelInfo channels[2];
    out->data.clear();
    for (int c = 0; c < d.channels; ++c)
    {
        const std::vector<int16_t> pcm = Synth_Render(d, c);
        encoded[c] = AdpcmEncode(pcm.data(), (uint32_t)pcm.size());
        channels[c] = {&encoded[c], 0};
        // The channels lie one after the other, not interleaved.
        out->data.insert(out->data.end(), encoded[c].data.begin(), encoded[c].data.end());
    }
    // The header as the sound files carry it, read back field by field: the native record lists its
    // fields in their stored order, every one a big-endian word or half-word.
    const std::vector<uint8_t> stored = SoundHeaderBytes(channels, d.channels, d.rate, d.looped);
    size_t at = 0;
    // Each call reads the next four bytes, so the order of the assignments below is the stored
    // layout and must not change.
    auto word = [&]() -> uint32_t
    {
        const uint32_t v = (uint32_t)stored[at] << 24 | (uint32_t)stored[at + 1] << 16 |
                           (uint32_t)stored[at + 2] << 8 | stored[at + 3];
        at += 4;
        return v;
    };
    auto half = [&]() -> uint16_t
    {
        const uint16_t v = (uint16_t)(stored[at] << 8 | stored[at + 1]);
        at += 2;
        return v;
    };
    WiiSoundHeader& h = out->record.sound.header;
    h = WiiSoundHeader{};
    h.size = word();
    h.flags = word();
    h.numSamples = word();
    h.sampleRate = word();
    // Reads every channel of the record, for a mono sound too, so the stored header must hold them
    // all.
    for (WiiSoundChannel& ch : h.channel)
    {
        ch.sa = word();
        ch.ea = word();
        ch.eaFinal = word();
        for (uint16_t& a : ch.adpcm.a)
            a = half();
        ch.adpcm.gain = half();
        ch.adpcm.pred_scale = half();
        ch.adpcm.yn1 = half();
        ch.adpcm.yn2 = half();
        ch.adpcmLoop.loop_pred_scale = half();
        ch.adpcmLoop.loop_yn1 = half();
        ch.adpcmLoop.loop_yn2 = half();
        ch.pad = half();
    }
    // The record points into out's own name and data, so both are final before the pointers are
    // taken, and out must not be moved or its data resized afterwards.
    out->name = name;
    out->record.name = out->name.c_str();
    out->record.sound.data = out->data.data();
}

std::vector<uint8_t> Synth_StreamFileBytes(const SynthDescription& d)
{
    AdpcmEncoded encoded[2];
    SoundChannelInfo channels[2];
    for (int c = 0; c < d.channels; ++c)
    {
        const std::vector<int16_t> pcm = Synth_Render(d, c);
        encoded[c] = AdpcmEncode(pcm.data(), (uint32_t)pcm.size());
        // The program's file library takes only reads of whole 32-byte units into 32-byte-aligned
        // memory, and a stream's reads end where its channel's data ends: each channel's data is padded
        // with empty frames to a whole unit, so its last read and a loop's split reads stay whole units.
        encoded[c].data.resize((encoded[c].data.size() + SOUND_STREAM_READ_UNIT - 1) /
                               SOUND_STREAM_READ_UNIT * SOUND_STREAM_READ_UNIT);
        // Taken after the padding, so the file helper sees the padded size: with 32-byte units, 40
        // bytes have become 64, while 64 stay 64.
        channels[c] = {&encoded[c], 0};
    }
    return SoundStreamBytes(channels, d.channels, d.rate, d.looped);
}
