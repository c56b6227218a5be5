// Faders with their asymmetry, the reverb fader, curves, decibels, the equal-power crossfade, nearest
// points, and the lookups by name with their fallback to "default".
#include "sound/snd_fader.h"

#include "core/com_print.h"
#include "support/test_support.h"

#include <cfloat>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace
{
// Compares the results of faders, curves, levels and geometry with values worked out by hand,
// mostly for exact equality. Faders are objects stepped through update; the rest are free
// functions given small inputs. The lookup test works through one shared driver-globals pointer,
// which it sets first and clears before its own tables are freed.
struct FaderCase
{
    const char* name;
    float value, goal, rate, dt;
    float expect;
};

// The step is rate times dt: 2 x 0.25 moves 0 to 0.5, while 2 x 0.6 = 1.2 would pass the goal and
// is held at 1. A rate of zero or less takes the goal at once, however small dt is.
const FaderCase FADER_CASES[] = {
    {"up a quarter second", 0.0f, 1.0f, 2.0f, 0.25f, 0.5f},
    {"up without overshoot", 0.0f, 1.0f, 2.0f, 0.6f, 1.0f},
    {"down as fast as up", 1.0f, 0.0f, 4.0f, 0.125f, 0.5f},
    {"negative rate jumps", 0.2f, 0.9f, -1.0f, 0.001f, 0.9f},
    {"zero rate jumps", 0.2f, 0.9f, 0.0f, 0.001f, 0.9f},
};

TEST(SndFader, UpdateMovesTowardTheGoalAtItsRate)
{
    for (const FaderCase& c : FADER_CASES)
    {
        SCOPED_TRACE(c.name);
        snd_fader f{c.value, c.goal, c.rate};
        f.update(c.dt);
        EXPECT_EQ(f.get_value(), c.expect);
    }
}

TEST(SndFader, SetGoalJumpsOnlyForARateOfExactlyZero)
{
    snd_fader f{0.0f, 0.0f, 0.0f};
    f.set_goal(0.3f);
    EXPECT_EQ(f.get_value(), 0.3f);
    f.set_rate(5.0f);
    f.set_goal(0.8f);
    EXPECT_EQ(f.get_value(), 0.3f);
    f.set_rate(-1.0f);
    f.set_goal(0.1f);
    EXPECT_EQ(f.get_value(), 0.3f) << "a negative rate does not jump here, only in update";
    f.set_rate(1.0f, 0.0f);
    EXPECT_EQ(f.rate, 0.0f);
    // Three arguments give (second - first) / third: (1 - 0) / 0.5 = 2, then (0 - 1) / 1 = -1. The
    // sign is kept, so a falling range leaves a rate that update treats as a jump.
    f.set_rate(0.0f, 1.0f, 0.5f);
    EXPECT_EQ(f.rate, 2.0f);
    f.set_rate(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(f.rate, -1.0f);
    // Setting the value moves the goal with it, so a later update has nowhere to go.
    f.set_value(0.25f);
    EXPECT_EQ(f.get_goal(), 0.25f);
    EXPECT_EQ(f.get_value_sq(), 0.0625f);
}

TEST(SndFader, ReverbFaderStartsAtTheDefaultPatchAndCrossesARangeInASecond)
{
    snd_reverb_fader_t r;
    snd_reverb_patch_t p;
    // The fill pattern exposes a field that get leaves unwritten. The name is such a field by
    // design, and "kept" must survive.
    memset(&p, 0x55, sizeof(p));
    strcpy(p.name, "kept");
    r.get(&p);
    snd_reverb_patch_t def;
    Snd_ReverbPatchDefault(&def);
    EXPECT_STREQ(p.name, "kept");
    EXPECT_EQ(p.room, -10000.0f);
    EXPECT_EQ(p.decayTime, 1.0f);
    EXPECT_EQ(p.reflectionsDelay, 0.02f);
    EXPECT_EQ(p.reverbDelay, 0.04f);
    EXPECT_EQ(p.HFReference, 5000.0f);
    EXPECT_EQ(p.density, def.density);
    EXPECT_EQ(r.room.rate, 10000.0f);
    EXPECT_EQ(r.reflections.rate, 11000.0f);
    EXPECT_EQ(r.reverb.rate, 12000.0f);
    EXPECT_FLOAT_EQ(r.decayTime.rate, 19.9f);
    EXPECT_EQ(r.HFReference.rate, 19980.0f);
    snd_reverb_patch_t room = def;
    room.room = 0.0f;
    r.set(&room);
    // Half a second at 10000 a second moves the room level by 5000, from -10000 to -5000; the
    // second half reaches 0.
    r.update(0.5f);
    r.get(&p);
    EXPECT_EQ(p.room, -5000.0f);
    r.update(0.5f);
    r.get(&p);
    EXPECT_EQ(p.room, 0.0f);
}

// The curve starts zeroed, so pointCount doubles as the index of the next free point. Callers must
// keep the name and the points within the struct's arrays.
snd_curve_t Curve(const char* name, std::initializer_list<std::pair<float, float>> points)
{
    snd_curve_t c{};
    strcpy(c.name, name);
    for (const auto& [x, y] : points)
    {
        c.points[c.pointCount][0] = x;
        c.points[c.pointCount][1] = y;
        ++c.pointCount;
    }
    return c;
}

bool ConsoleHolds(const char* text)
{
    for (const auto& line : com_consoleBuffer)
        if (strstr(line, text))
            return true;
    return false;
}

class SndCurve : public EngineTest
{
};

TEST_F(SndCurve, EvaluatesPiecewiseAndReportsPointsOutOfOrder)
{
    const snd_curve_t c = Curve("falloff", {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}});
    EXPECT_EQ(Snd_CurveEval(&c, 0.25f), 0.75f);
    EXPECT_EQ(Snd_CurveEval(&c, -3.0f), 1.0f);
    EXPECT_EQ(Snd_CurveEval(&c, 7.0f), 0.0f);
    const snd_curve_t one = Curve("one", {{0.3f, 0.4f}});
    for (float t : {-1.0f, 0.3f, 0.5f, 2.0f})
        EXPECT_EQ(Snd_CurveEval(&one, t), 0.4f);
    EXPECT_EQ(Snd_CurveEvalOverRange(&c, 5.0f, 10.0f, 20.0f), 1.0f);
    EXPECT_EQ(Snd_CurveEvalOverRange(&c, 25.0f, 10.0f, 20.0f), 0.0f);
    // 12.5 lies a quarter of the way from 10 to 20, so this is the curve at 0.25: 0.75.
    EXPECT_EQ(Snd_CurveEvalOverRange(&c, 12.5f, 10.0f, 20.0f), 0.75f);
    // An empty range is a step, not a division by zero.
    EXPECT_EQ(Snd_CurveEvalOverRange(&c, 9.0f, 10.0f, 10.0f), 1.0f);
    EXPECT_EQ(Snd_CurveEvalOverRange(&c, 10.0f, 10.0f, 10.0f), 0.0f);

    // Points out of order still leave every t between the ends on some rising step; a point that is not
    // a number, or a t that is not one, leaves it on none.
    const snd_curve_t tangled = Curve("tangled", {{0.0f, 1.0f}, {0.8f, 0.2f}, {0.4f, 0.6f}, {1.0f, 0.3f}});
    const int errors = com_errorPrintsCount;
    // 0.6 lies on two rising steps. The first, from 0 to 0.8, wins and gives 1 - 0.8 x 0.75 = 0.4;
    // the step from 0.4 to 1 would give 0.5.
    EXPECT_FLOAT_EQ(Snd_CurveEval(&tangled, 0.6f), 0.4f);
    EXPECT_EQ(com_errorPrintsCount, errors);
    const snd_curve_t bad = Curve("tangled", {{0.0f, 1.0f}, {__builtin_nanf(""), 0.2f}, {1.0f, 0.3f}});
    // Comparisons with a NaN are false, so no step holds t. The last point's value comes back and
    // an error is printed, once for each of these two calls.
    EXPECT_EQ(Snd_CurveEval(&bad, 0.6f), 0.3f);
    EXPECT_EQ(Snd_CurveEval(&tangled, __builtin_nanf("")), 0.3f);
    EXPECT_EQ(com_errorPrintsCount, errors + 2);
    EXPECT_TRUE(ConsoleHolds("invalid curve data in curve 'tangled'"));
}

TEST(SndLevels, DecibelsAndEqualPowerCoefficients)
{
    EXPECT_NEAR(Snd_dBToLinear(-6.0f), 0.501f, 0.001f);
    EXPECT_EQ(Snd_dBToLinear(0.0f), 1.0f);
    EXPECT_NEAR(Snd_dBToLinear(-100.0f), 1e-5f, 1e-10f);
    struct Case
    {
        float t, a, b;
    };
    // t is held to 0..1. At the middle both coefficients are the square root of 0.5, so their
    // squares add up to 1.
    for (const Case& c : {Case{0.5f, 0.70710677f, 0.70710677f}, Case{-1.0f, 1.0f, 0.0f}, Case{2.0f, 0.0f, 1.0f}})
    {
        float a, b;
        Snd_EqualPowerFadeCoefs(c.t, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-6f) << c.t;
        EXPECT_NEAR(b, c.b, 1e-6f) << c.t;
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(b, 1.0f);
    }
}

TEST(SndGeometry, NearestPointsOnSegmentsAndStrips)
{
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, shortB[3] = {0.5f, 0, 0};
    float out[3];
    const float p[3] = {4, 3, 0};
    SND_GetNearestPointOnSegment(p, a, b, out);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 0.0f);
    const float past[3] = {20, 1, 0};
    SND_GetNearestPointOnSegment(past, a, b, out);
    EXPECT_EQ(out[0], 10.0f);
    SND_GetNearestPointOnSegment(past, a, shortB, out);
    EXPECT_EQ(out[0], 0.0f) << "a segment shorter than a unit is its start";
    const float strip[3][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    float pos[3] = {-1, -1, -1};
    const float q[3] = {12, 5, 0};
    // The first segment's nearest point is (10, 0, 0), at squared distance 29; the second's is
    // (10, 5, 0), at 4, and wins.
    SND_GetNearestPointOnStrip(q, strip, 3, pos);
    EXPECT_EQ(pos[0], 10.0f);
    EXPECT_EQ(pos[1], 5.0f);
    float untouched[3] = {7, 7, 7};
    // One point makes no segment, so the output keeps what the caller put there.
    SND_GetNearestPointOnStrip(q, strip, 1, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(SndLookup, NamesIgnoreCaseAndFallBackToDefault)
{
    auto g = std::make_unique<SndDriverGlobals>();
    strcpy(g->reverbPatches[0].name, "stone");
    strcpy(g->reverbPatches[3].name, "default");
    strcpy(g->masterEffects[2].name, "default");
    strcpy(g->masterEffects[5].name, "shock");
    SND_SetDriverGlobals(g.get());
    EXPECT_EQ(SND_GetReverbPatch("STONE"), &g->reverbPatches[0]);
    EXPECT_EQ(SND_GetReverbPatch("missing"), &g->reverbPatches[3]);
    EXPECT_EQ(SND_GetReverbPatch("DEFAULT"), &g->reverbPatches[3]);
    // The match at entry 5 wins although "default" comes earlier in the table.
    EXPECT_EQ(SND_GetMasterEffect("shock"), &g->masterEffects[5]);
    EXPECT_EQ(SND_GetMasterEffect("nothing"), &g->masterEffects[2]);
    strcpy(g->masterEffects[2].name, "other");
    EXPECT_EQ(SND_GetMasterEffect("nothing"), nullptr) << "no default: null";
    EXPECT_EQ(SND_GetCurveByIndex(3), &g->curves[3]);
    EXPECT_EQ(SND_GetCurveByIndex(32), nullptr);
    // The pointer must be cleared while g is still alive. Without tables the lookups give null,
    // with no fallback.
    SND_SetDriverGlobals(nullptr);
    EXPECT_EQ(SND_GetReverbPatch("stone"), nullptr);
    EXPECT_EQ(SND_GetCurveByIndex(0), nullptr);
}
} // namespace
