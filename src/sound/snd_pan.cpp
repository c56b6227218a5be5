// Panning laws and speaker maps.
#include "sound/snd_pan.h"

#include "core/com_print.h"
#include "sound/snd_fader.h"

#include <cmath>
#include <iterator>
#include <strings.h>

namespace
{
constexpr float TWO_PI = 6.2831855f;
constexpr float DEG = 0.017453292f;

#define SA(flag, degrees) {SND_SPEAKER_FLAG_##flag, degrees * DEG}
// Each row lists its angles in ring order, because Snd_Pan treats neighbouring entries, and the
// last with the first, as the ends of one arc. The LFE has no angle. The "No Center 3D" rows leave
// out the centre angle but keep its output bit, so that speaker gets only the centre send.
const snd_speaker_config CONFIGS[] = {
    {"Quad 5.1", 0x3F, 6, 6, 5, {SA(LEFT, 315), SA(CENTER, 0), SA(RIGHT, 45), SA(RIGHT_SURROUND, 117),
                                 SA(LEFT_SURROUND, 225)}},
    {"Dolby 5.1", 0x3F, 6, 6, 5, {SA(LEFT, 315), SA(CENTER, 0), SA(RIGHT, 45), SA(RIGHT_SURROUND, 110),
                                  SA(LEFT_SURROUND, 250)}},
    {"Quad 5.1 No Center 3D", 0x3F, 6, 6, 4,
     {SA(LEFT, 315), SA(RIGHT, 45), SA(RIGHT_SURROUND, 117), SA(LEFT_SURROUND, 225)}},
    {"Dolby 5.1 No Center 3D", 0x3F, 6, 6, 4,
     {SA(LEFT, 315), SA(RIGHT, 45), SA(RIGHT_SURROUND, 110), SA(LEFT_SURROUND, 250)}},
    {"Stereo", 0x3, 2, 2, 2, {SA(LEFT, 315), SA(RIGHT, 45)}},
    {"Some 7.1", 0xFF, 8, 6, 7,
     {SA(LEFT, 315), SA(CENTER, 0), SA(RIGHT, 45), SA(RIGHT_SURROUND, 110), SA(RIGHT_REAR_SURROUND, 117),
      SA(LEFT_REAR_SURROUND, 225), SA(LEFT_SURROUND, 250)}},
};
#undef SA
// The count and the range check below use a literal 6, and the default index 4 relies on the order
// of the rows.
static_assert(std::size(CONFIGS) == 6);

unsigned int g_currentConfig = 4;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

unsigned int Snd_GetSpeakerConfigCount()
{
    return 6;
}

const snd_speaker_config* Snd_GetSpeakerConfig(unsigned int index)
{
    return &CONFIGS[index];
}

unsigned int Snd_GetMixChannelCount(unsigned int index)
{
    return CONFIGS[index].speakerCount;
}

unsigned int Snd_GetMapChannelCount(unsigned int index)
{
    return CONFIGS[index].speakerMapCount;
}

void Snd_SetCurrentSpeakerConfig(unsigned int index)
{
    g_currentConfig = index < 6 ? index : 4;
}

unsigned int Snd_GetCurrentSpeakerConfig()
{
    return g_currentConfig;
}

// Brings an angle into one turn from 0, so -45 degrees becomes 315. NaN and infinity give 0;
// otherwise they would come out as NaN and spread into the levels.
float Snd_NormalizeAngle(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    // Far angles are brought near first, so that the loops below run a few times at most.
    if (a >= 64.0f * TWO_PI || a < -64.0f * TWO_PI)
        a = fmodf(a, TWO_PI);
    while (a >= TWO_PI)
        a -= TWO_PI;
    // Still needed after fmodf, which keeps the sign of a negative angle.
    while (a < 0.0f)
        a += TWO_PI;
    return a;
}

bool Snd_AngleInInterval(float angle, float left, float right)
{
    angle = Snd_NormalizeAngle(angle);
    left = Snd_NormalizeAngle(left);
    right = Snd_NormalizeAngle(right);
    // When right is not above left the arc runs through 0: from 315 to 45 degrees, 350 passes the
    // first test below and 10 the second. Equal ends take in the whole circle. Both ends are
    // inclusive.
    if (right > left)
        return left <= angle && angle <= right;
    return angle >= left || angle <= right;
}

float Snd_PanMono(float angle)
{
    (void)angle;
    return 1.0f;
}

void Snd_PanStereo(float angle, float boost, float* left, float* right)
{
    const float amp = Snd_PanMono(angle);
    const float pi = 3.14159274f;
    // A quarter turn is added and the far half folded back, so front and rear mirror each other:
    // 45 and 135 degrees both give 0.75, and straight ahead gives 0.5.
    float a = Snd_NormalizeAngle(pi / 2.0f + angle);
    if (a > pi)
        a = TWO_PI - a;
    float l, r;
    Snd_EqualPowerFadeCoefs(a / pi, &l, &r);
    *left = Clamp01(boost + l * amp);
    *right = Clamp01(boost + r * amp);
}

void Snd_Pan(unsigned int speakerCount, const float* angles, float toSound, float* levels)
{
    for (unsigned int i = 0; i < speakerCount; ++i)
        levels[i] = 0.0f;
    for (unsigned int i = 0; i < speakerCount; ++i)
    {
        const unsigned int j = (i + 1) % speakerCount;
        if (!Snd_AngleInInterval(toSound, angles[i], angles[j]))
            continue;
        // Normalizing makes the arc across 0 work: from 315 to 0 degrees the spread is 45, and a
        // sound at 337.5 gives 0.5.
        const float spread = Snd_NormalizeAngle(angles[j] - angles[i]);
        const float s = spread > 0.0f ? Snd_NormalizeAngle(toSound - angles[i]) / spread : 0.0f;
        Snd_EqualPowerFadeCoefs(s, &levels[i], &levels[j]);
        // A sound exactly at a speaker's angle lies in two arcs; only the first may write levels.
        return;
    }
}

// Fills input 0 of the map and leaves its channel counts alone. Height plays no part: both
// distance and angle come from x and y.
void Snd_Pan3d(const snd_speaker_config* config, const float* origin, const float* axis, const float* listener,
               float centerSend, float lfeSend, float aliasOmni, snd_speaker_map* pan)
{
    const float to[3] = {origin[0] - listener[0], origin[1] - listener[1], origin[2] - listener[2]};
    const float d2 = to[0] * to[0] + to[1] * to[1];
    const float d = sqrtf(d2);
    float levels[8] = {};
    float angles[8] = {};
    const unsigned int n = config->angleCount < 8 ? config->angleCount : 8;
    for (unsigned int k = 0; k < n; ++k)
        angles[k] = config->angles[k].angle;
    float angle = 0.0f;
    float omni = 1.0f;
    if (d2 > 1.52879e-5f)
    {
        angle = Snd_NormalizeAngle(atan2f(to[1], to[0]) - atan2f(axis[1], axis[0]));
        // Within 10 units the direction gradually gives way to an even spread: at 2.5 units omni
        // is 0.75. Below the threshold above there is no usable direction, so omni stays 1 and the
        // panning is skipped.
        omni = 1.0f - Clamp01(d / 10.0f);
    }
    // The even level per speaker, with power shared over the speaker count: about 0.707 each for
    // two.
    const float omniBase = sqrtf(1.0f / float(config->speakerCount));
    if (omni != 1.0f)
    {
        if (n == 1)
            levels[0] = Snd_PanMono(angle);
        else if (n == 2)
            Snd_PanStereo(angle, centerSend, &levels[0], &levels[1]);
        else
            Snd_Pan(n, angles, angle, levels);
    }
    float sum = 0.0f;
    for (unsigned int k = 0; k < n; ++k)
    {
        levels[k] = levels[k] * (1.0f - omni) + omniBase * omni;
        sum += levels[k] * levels[k];
    }
    // Needs the finished sum, hence a second loop. Levels of 0.6 and 0.8 give a total of 1, and an
    // aliasOmni of 0.5 then makes them 0.8 and 0.9.
    const float total = Clamp01(sqrtf(sum));
    for (unsigned int k = 0; k < n; ++k)
        levels[k] = levels[k] * (1.0f - aliasOmni) + total * aliasOmni;
    for (unsigned int i = 0; i < config->speakerCount && i < 8; ++i)
    {
        // Output i is the speaker whose flag is bit i, while the angles are in ring order, so the
        // level is looked up by flag. An output without an angle stays at 0 unless it is the
        // centre or LFE.
        const unsigned int flag = 1u << i;
        float volume = 0.0f;
        if (config->outputFormat & flag)
        {
            for (unsigned int k = 0; k < n; ++k)
                if (unsigned(config->angles[k].speaker) == flag)
                {
                    volume = levels[k];
                    break;
                }
            if (i == 2)
                volume = volume > centerSend ? volume : centerSend;
            else if (i == 3)
                volume = lfeSend;
        }
        Snd_SpeakerMapSetVolume(pan, 0, int(i), volume);
    }
}

int Snd_SpeakerMapGetIndex(const snd_speaker_map* map, int input, int output)
{
    // One row of outputs per input: with 6 outputs, input 1 and output 2 give 8. An output past
    // the row's end lands in the next input's row.
    return input * map->output_channel_count + output;
}

float Snd_SpeakerMapGetVolume(const snd_speaker_map* map, int input, int output)
{
    const int i = Snd_SpeakerMapGetIndex(map, input, output);
    return i >= 0 && i < 16 ? map->volumes[i] : 0.0f;
}

void Snd_SpeakerMapSetVolume(snd_speaker_map* map, int input, int output, float volume)
{
    const int i = Snd_SpeakerMapGetIndex(map, input, output);
    if (i >= 0 && i < 16)
        map->volumes[i] = volume;
}

void Snd_SpeakerMapZero(snd_speaker_map* map)
{
    for (float& v : map->volumes)
        v = 0.0f;
}

// Outputs the input map lacks become silent, and surplus ones are dropped, not mixed in. The two
// maps must be distinct, since the output is cleared before the input is read.
void Snd_SpeakerMapConvert(const snd_speaker_map* input, snd_speaker_map* output, int outputChannelCount)
{
    Snd_SpeakerMapZero(output);
    output->input_channel_count = input->input_channel_count;
    // Set before any volume is written, because the index depends on it: input 1, output 1 moves
    // from slot 3 to slot 7 when 2 outputs become 6.
    output->output_channel_count = outputChannelCount;
    for (int i = 0; i < input->input_channel_count; ++i)
        for (int o = 0; o < outputChannelCount; ++o)
            Snd_SpeakerMapSetVolume(output, i, o,
                                    o < input->output_channel_count ? Snd_SpeakerMapGetVolume(input, i, o) : 0.0f);
}

snd_speaker_map* Snd_SpeakerMapSetGetMap(snd_speaker_map_set* set, int inputCount, int outputCount)
{
    if (!set)
        return nullptr;
    for (snd_speaker_map& m : set->channelMaps)
        if (m.input_channel_count == inputCount && m.output_channel_count == outputCount)
            return &m;
    return nullptr;
}

bool Snd_SpeakerMapSetIsDefault(const snd_speaker_map_set* set)
{
    return strcasecmp(set->name, "default") == 0;
}

snd_speaker_map_set* SND_GetSpeakerMapByName(const char* name)
{
    SndDriverGlobals* g = SND_GetDriverGlobals();
    if (!g)
        return nullptr;
    for (snd_speaker_map_set& s : g->speakerMaps)
        if (strncasecmp(s.name, name, SND_NAME_CHARS) == 0)
            return &s;
    // Must precede the call below: with no set named "default" the first set is used, so the
    // recursion goes one level deep at most.
    if (strncasecmp(name, "default", SND_NAME_CHARS) == 0)
        return &g->speakerMaps[0];
    return SND_GetSpeakerMapByName("default");
}

snd_speaker_map_set* SND_GetSpeakerMapByIndex(int index)
{
    SndDriverGlobals* g = SND_GetDriverGlobals();
    if (g && index >= 0 && index < SND_MAX_SPEAKER_MAP_SETS)
        return &g->speakerMaps[index];
    Com_PrintError(9, "invalid speaker map %d\n", index);
    return SND_GetSpeakerMapByName("default");
}

// Looks up by the map channel count, not the mix count, so the eight-speaker configuration uses
// maps with 6 outputs. Null when there is no set or it has no map of that shape.
snd_speaker_map* SND_GetSpeakerMap(unsigned int index, unsigned int sourceChannelCount)
{
    return Snd_SpeakerMapSetGetMap(SND_GetSpeakerMapByIndex(int(index)), int(sourceChannelCount),
                                   int(Snd_GetMapChannelCount(g_currentConfig)));
}
