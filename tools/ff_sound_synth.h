// The sample disc's sounds, made by the builder from short descriptions instead of recordings: tones,
// chirps and noise, each shaped by its own envelope and filters, mixed into 16-bit PCM and ADPCM-encoded
// into a loaded sound. Every step is plain integer and single-precision arithmetic (a sine of our own,
// no maths library), so a description gives the same bytes on every machine.
//
// A description, after the sound's name:
//   <rate> <ms> [loop] <layer>... [/ <layer>...]
// rate the sample rate in hertz, ms the length; "loop" loops the whole sound from its first sample. The
// layers before a "/" are the left channel (or the only one), those after it the right: a "/" makes the
// sound stereo. A layer is a source, then the modifiers that shape it:
//   tone <hz> <amp>               a sine
//   chirp <hz0> <hz1> <amp>       a sine sweeping evenly from hz0 to hz1 over the layer
//   noise <amp>                   white noise
//   at <ms>                       starts that far into the sound (0 by default)
//   for <ms>                      lasts that long (to the sound's end by default)
//   attack <ms>                   rises evenly from silence over that time
//   decay <ms>                    falls by a factor e every that many ms once risen
//   lowpass <hz>, highpass <hz>   a one-pole filter at that corner
//   seed <n>                      the noise's start (1 by default), so two sounds' noise differ
// amp is the layer's peak level, 1 the full scale; the mix is clipped to it.
#pragma once

#include "sound/snd_sound_file.h"

#include <cstdint>
#include <string>
#include <vector>

enum SynthSource
{
    SYNTH_TONE,
    SYNTH_CHIRP,
    SYNTH_NOISE,
};

struct SynthLayer
{
    SynthSource source = SYNTH_TONE;
    float hz0 = 0.0f, hz1 = 0.0f; // hz1 is hz0 but for a chirp
    float amp = 0.0f;
    float atMs = 0.0f;
    float forMs = -1.0f; // to the end
    float attackMs = 0.0f;
    float decayMs = 0.0f;    // 0: no decay
    float lowpassHz = 0.0f;  // 0: none
    float highpassHz = 0.0f; // 0: none
    uint32_t seed = 1;
};

struct SynthDescription
{
    uint32_t rate = 0;
    uint32_t ms = 0;
    bool looped = false;
    int channels = 1;
    std::vector<SynthLayer> layers[2];
};

// False with the reason when the words are not a description.
bool Synth_Parse(const std::vector<std::string>& words, SynthDescription* out, std::string* error);
// The channel's samples: rate * ms / 1000 of them (at least one).
std::vector<int16_t> Synth_Render(const SynthDescription& d, int channel);

// A loaded sound and the storage its record points into.
struct SynthLoadedSound
{
    std::string name;
    std::vector<uint8_t> data; // the left channel's ADPCM bytes, then the right's, each half of the size
    LoadedSound record{};
};
// Renders and encodes the description into out, whose record then points at out's own name and data (so
// out must stay where it is while the record is used).
void Synth_BuildLoadedSound(const std::string& name, const SynthDescription& d, SynthLoadedSound* out);

// The description rendered and encoded as a stream file (tools/sound_files.h): its header, then the data
// in 16,384-byte blocks, a stereo sound's left and right blocks taking turns. A looped sound loops from
// its first sample.
// Each channel's data is padded with empty frames to a whole number of SOUND_STREAM_READ_UNIT bytes.
constexpr size_t SOUND_STREAM_READ_UNIT = 32;
std::vector<uint8_t> Synth_StreamFileBytes(const SynthDescription& d);
