// Angles and arcs, the stereo and circle laws, the 3-D panner's omni share and floors, and speaker maps
// with their conversions and lookups.
#include "sound/snd_fader.h"
#include "sound/snd_pan.h"

#include "support/test_support.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace
{
// Calls the angle helpers, pan laws, 3-D panner and speaker maps directly and compares their
// levels with numbers worked out by hand, so neither a running driver nor sound data is needed.
// Angles are radians that grow from straight ahead towards the right, so 90 degrees is the
// right-hand side. The tests climb from bare angles to the panner that fills a whole map, and only
// the last one installs a globals table.
constexpr float PI = 3.14159274f;
constexpr float DEG = PI / 180.0f;
constexpr float R = 0.70710677f;

TEST(SndAngle, NormaliseAndArcsThroughZero)
{
    EXPECT_FLOAT_EQ(Snd_NormalizeAngle(-0.5f), 6.2831855f - 0.5f);
    // A full turn comes back as 0, so the normalised range takes in 0 and leaves out 2 pi.
    EXPECT_EQ(Snd_NormalizeAngle(6.2831855f), 0.0f);
    EXPECT_NEAR(Snd_NormalizeAngle(7.0f * PI), PI, 2e-6f);
    // An arc runs upwards from its first angle to its second and may cross zero. Both ends belong
    // to it: 0 lies in 315..0 and in 0..45, while 90 lies outside 315..45.
    EXPECT_TRUE(Snd_AngleInInterval(0.0f, 315.0f * DEG, 0.0f));
    EXPECT_TRUE(Snd_AngleInInterval(0.0f, 0.0f, 45.0f * DEG));
    EXPECT_FALSE(Snd_AngleInInterval(90.0f * DEG, 315.0f * DEG, 45.0f * DEG));
    // Equal ends mean the whole circle, not an empty arc.
    for (float x : {0.0f, 1.0f, 3.0f, 6.0f})
        EXPECT_TRUE(Snd_AngleInInterval(x, 2.0f, 2.0f)) << x;
    EXPECT_EQ(Snd_PanMono(1.234f), 1.0f);
}

TEST(SndPanLaws, StereoAndTheCircleOfSpeakers)
{
    struct Case
    {
        float degrees, boost, left, right;
    };
    // Ahead and behind give the same pair, so two speakers cannot tell front from rear. A boost of
    // 0.5 lifts the 0.7071 of each side to 1.
    const Case cases[] = {{90, 0, 0, 1}, {270, 0, 1, 0}, {0, 0, R, R}, {180, 0, R, R}, {0, 0.5f, 1, 1}};
    for (const Case& c : cases)
    {
        float l, r;
        Snd_PanStereo(c.degrees * DEG, c.boost, &l, &r);
        EXPECT_NEAR(l, c.left, 1e-5f) << c.degrees;
        EXPECT_NEAR(r, c.right, 1e-5f) << c.degrees;
    }
    const snd_speaker_config* quad = Snd_GetSpeakerConfig(0);
    EXPECT_STREQ(quad->name, "Quad 5.1");
    float angles[8], levels[8];
    for (unsigned k = 0; k < quad->angleCount; ++k)
        angles[k] = quad->angles[k].angle;
    Snd_Pan(quad->angleCount, angles, 0.0f, levels);
    EXPECT_NEAR(levels[0], 0.0f, 1e-6f) << "ahead falls to the pair (left, centre)";
    EXPECT_NEAR(levels[1], 1.0f, 1e-6f);
    // 81 degrees splits evenly between angled speakers 2 and 3: 0.7071 each, whose squares add up
    // to 1.
    Snd_Pan(quad->angleCount, angles, 81.0f * DEG, levels);
    const float expect[5] = {0, 0, R, R, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(levels[k], expect[k], 1e-5f) << k;
}

snd_speaker_map Map(int in, int out)
{
    snd_speaker_map m{};
    m.input_channel_count = in;
    m.output_channel_count = out;
    return m;
}

TEST(SndPan3d, OmniShareFloorsAndAliasOmni)
{
    const float axis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float listener[3] = {0, 0, 0};
    const snd_speaker_config* quad = Snd_GetSpeakerConfig(0);
    const snd_speaker_config* stereo = Snd_GetSpeakerConfig(4);
    snd_speaker_map pan = Map(1, 6);

    const float here[3] = {0, 0, 5};
    Snd_Pan3d(quad, here, axis, listener, 0, 0, 0, &pan);
    // Straight overhead there is no bearing, so only the omni share is left: the root of one over
    // the output count, 1/6 here and 1/2 on stereo. Output 3, the LFE, is skipped because it takes
    // its send alone.
    for (int o : {0, 1, 2, 4, 5})
        EXPECT_NEAR(Snd_SpeakerMapGetVolume(&pan, 0, o), sqrtf(1.0f / 6.0f), 1e-6f) << o;

    // Five units away at 90 degrees on a stereo layout: half the right-hand law, half omni.
    snd_speaker_map st = Map(1, 2);
    const float side5[3] = {0, 5, 0};
    Snd_Pan3d(stereo, side5, axis, listener, 0, 0, 0, &st);
    EXPECT_NEAR(Snd_SpeakerMapGetVolume(&st, 0, 0), 0.5f * R, 1e-5f);
    EXPECT_NEAR(Snd_SpeakerMapGetVolume(&st, 0, 1), 0.5f * 1.0f + 0.5f * R, 1e-5f);

    // Alias omni 1: every angled speaker the root of the summed squares, clamped.
    const float far[3] = {100, 30, 0};
    Snd_Pan3d(quad, far, axis, listener, 0, 0, 1.0f, &pan);
    for (int o : {0, 1, 2, 4, 5})
        EXPECT_NEAR(Snd_SpeakerMapGetVolume(&pan, 0, o), 1.0f, 1e-5f) << o;

    // The LFE carries its send wherever the sound is; the centre never drops below its send.
    const float behind[3] = {-100, 0, 0};
    // The map still holds the 1.0 levels of the call before; reading exactly 0.3 and 0.25 shows
    // that the panner overwrites a map and does not add to it.
    Snd_Pan3d(quad, behind, axis, listener, 0.3f, 0.25f, 0, &pan);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&pan, 0, 3), 0.25f);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&pan, 0, 2), 0.3f);
    Snd_Pan3d(stereo, behind, axis, listener, 0.3f, 0.25f, 0, &st);
    EXPECT_LE(Snd_SpeakerMapGetVolume(&st, 0, 0), 1.0f);
}

TEST(SndSpeakerMap, ConversionsAndSets)
{
    snd_speaker_map six = Map(1, 6);
    for (int o = 0; o < 6; ++o)
        Snd_SpeakerMapSetVolume(&six, 0, o, 0.1f * float(o + 1));
    // Not cleared here, so the conversion itself has to write the counts and the zeros of outputs
    // 6 and 7.
    snd_speaker_map eight;
    Snd_SpeakerMapConvert(&six, &eight, 8);
    EXPECT_EQ(eight.output_channel_count, 8);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&eight, 0, 5), 0.6f);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&eight, 0, 6), 0.0f);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&eight, 0, 7), 0.0f);

    snd_speaker_map two6 = Map(2, 6);
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 6; ++o)
            Snd_SpeakerMapSetVolume(&two6, i, o, float(10 * i + o));
    // Each level names its cell, 10 x input + output. Narrowing drops the outputs past the second
    // without folding them in: cell (1, 1) stays 11.
    snd_speaker_map two2;
    Snd_SpeakerMapConvert(&two6, &two2, 2);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&two2, 0, 1), 1.0f);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&two2, 1, 0), 10.0f);
    EXPECT_EQ(Snd_SpeakerMapGetVolume(&two2, 1, 1), 11.0f);
    EXPECT_EQ(Snd_GetMixChannelCount(5), 8u);
    EXPECT_EQ(Snd_GetMapChannelCount(5), 6u);

    auto g = std::make_unique<SndDriverGlobals>();
    strcpy(g->speakerMaps[0].name, "first");
    strcpy(g->speakerMaps[4].name, "Default");
    strcpy(g->speakerMaps[6].name, "radio");
    g->speakerMaps[6].channelMaps[1] = Map(1, 2);
    SND_SetDriverGlobals(g.get());
    EXPECT_EQ(SND_GetSpeakerMapByName("RADIO"), &g->speakerMaps[6]);
    // A name that no set has falls back to the set called default, whatever its case or slot.
    EXPECT_EQ(SND_GetSpeakerMapByName("none"), &g->speakerMaps[4]);
    EXPECT_TRUE(Snd_SpeakerMapSetIsDefault(&g->speakerMaps[4]));
    Snd_SetCurrentSpeakerConfig(4);
    EXPECT_EQ(SND_GetSpeakerMap(6, 1), &g->speakerMaps[6].channelMaps[1]);
    EXPECT_EQ(SND_GetSpeakerMap(6, 2), nullptr);
    strcpy(g->speakerMaps[4].name, "other");
    EXPECT_EQ(SND_GetSpeakerMapByName("none"), &g->speakerMaps[0]) << "without a default, the first set";
    // The table is owned by this test, so the pointer is withdrawn before the table is freed.
    SND_SetDriverGlobals(nullptr);
    EXPECT_EQ(SND_GetSpeakerMapByIndex(3), nullptr);
}
} // namespace
