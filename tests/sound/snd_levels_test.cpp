// The per-channel levels: the fade's end, held and still faders, the 2-D and 3-D paths with falloff,
// cylinder, doppler, omni share and occlusion, the master and UI rules, and the degenerate sound data the
// levels guard against.
#include "tests/sound/snd_driver_fixture.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "sound/snd_levels.h"
#include "sound/snd_pan.h"
#include "support/cg_arrays.h"

#include <cstring>
#include <memory>

namespace
{
using sndtest::SndDriverTest;

// Drives the level code with channel records filled in by hand and compares the outcome with
// values worked out from the alias. SetUp gives the driver two falloff curves, one active listener
// and an alias whose volume and pitch factors are all 1, and Channel() turns a slot of
// g_snd.chaninfo into a playing record of that alias. Tests of the whole path call
// SND_UpdateChannel, which stores attenuations, pan and levels in the record; others write the
// attenuations themselves and call the SND_Get functions directly. The alias, g_snd and the dvars
// are shared by all steps of a test, so the order of changes within one matters.
constexpr float LEVEL_TOLERANCE = 1e-6f;

class SndChannelLevels : public SndDriverTest
{
  protected:
    // SetUp hands the driver just the raw pointer, so TearDown has to withdraw it before this
    // member is destroyed.
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();

    void SetUp() override
    {
        SndDriverTest::SetUp();
        // Curve 0 falls from 1 to 0 over its range, curve 1 holds 1.
        snd_curve_t& fall = globals->curves[0];
        strcpy(fall.name, "linear");
        fall.pointCount = 2;
        // A point is a pair of position and level, the position being a share of the range: 600 in
        // a range of 100 to 1100 is 0.5, where this line gives 0.5.
        fall.points[0][0] = 0.0f;
        fall.points[0][1] = 1.0f;
        fall.points[1][0] = 1.0f;
        fall.points[1][1] = 0.0f;
        snd_curve_t& flat = globals->curves[1];
        strcpy(flat.name, "flat");
        flat.pointCount = 1;
        flat.points[0][1] = 1.0f;
        strcpy(globals->speakerMaps[0].name, "default");
        strcpy(globals->speakerMaps[1].name, "radio"); // no map for any channel count
        SND_SetDriverGlobals(globals.get());
        g_snd.volume.set_value(1.0f);
        g_snd.globalAttenuation = 1.0f;
        g_snd.listeners[0].active = true;
        g_snd.listeners[0].orient.axis[0][0] = 1.0f;
        g_snd.listeners[0].orient.axis[1][1] = 1.0f;
        g_snd.listeners[0].orient.axis[2][2] = 1.0f;
        // The raw fields are fixed point with different scales. For the volumes 32768 is 1, for
        // the pitches 4096, for the percentages and the team volume 128, and for the team pitch
        // 16384, so these are all neutral. The reverb send of 64 is one half, which is why a whole
        // wet level comes out as 0.5.
        alias.volMin.raw = alias.volMax.raw = 32768;
        alias.pitchMin.raw = alias.pitchMax.raw = 4096;
        alias.slavePercentage.raw = 128;
        alias.teamVolMod.raw = 128;
        alias.reverbSend.raw = 64;
        alias.cylOuterLevel.raw = 32768;
        alias.teamPitchMod.raw = 16384;
        // The volume falls over 1000 units and the reverb over 2000, both from 100, so one
        // distance gives two different attenuations.
        alias.distMin = 100.0f;
        alias.distMax = 1100.0f;
        alias.distReverbMax = 2100.0f;
        alias.speakerMap = 0;
        // The flat curve rules nearer than distMin, so a sound at the listener's own position has
        // its full level.
        alias.volumeMinFalloffCurve = 1;
        alias.reverbMinFalloffCurve = 1;
    }
    void TearDown() override
    {
        // The driver lets go of the globals first, and the dvars a test registered, such as a
        // halved snd_volume, must not reach the next test.
        SND_SetDriverGlobals(nullptr);
        Dvar_ResetForTest();
        SndDriverTest::TearDown();
    }

    // A busy record of the alias at full level, without voices.
    snd_channel_info_t& Channel(int index, bool spatialised, SndFileLoadingState state = SFLS_LOADED)
    {
        // The flag goes into the shared alias and is not cleared by a later call with false. A
        // test that wants both kinds has to ask for the 2-D channel first.
        if (spatialised)
            alias.flags |= SND_ALIAS_FLAG_SPATIALIZED;
        snd_channel_info_t& c = g_snd.chaninfo[index];
        c.alias0 = &alias;
        g_snd.channelAliasHash[index] = alias.aliasNameHash;
        c.soundFileInfo.loadingState = state;
        c.soundFileInfo.srcChannelCount = 1;
        // With no entity to follow, the position a test writes into the record is the one the
        // update works from.
        c.entity_update = SND_ENTITY_NEVER;
        c.volModStart = 1.0f;
        c.totalMsec = 1;
        c.fade.set_value(1.0f);
        c.script_fade.set_value(1.0f);
        c.script_pitch.set_value(1.0f);
        g_snd.buses[c.bus].scriptAttenuation.set_value(1.0f);
        return c;
    }
};

TEST_F(SndChannelLevels, AFadeEndingBelowSilenceStopsTheChannelAndComputesNothing)
{
    ASSERT_NE(Start(3, false, 10), nullptr);
    snd_channel_info_t& c = Channel(3, false);
    // The three values are the current value, the goal and the rate per second. Value and goal are
    // equal, so the fade has arrived, and it did so at a level that counts as silent.
    c.fade = snd_fader{1.0e-5f, 1.0e-5f, 1.0f};
    // A level that neither a skipped update nor a recomputed one would turn into exactly 0, so the
    // check below can tell a reset from both.
    c.dryLevel = 0.5f;
    SND_UpdateChannel(&c, 0.016f);
    EXPECT_EQ(c.alias0, nullptr) << "the driver freed the channel";
    EXPECT_EQ(g_snd.channelAliasHash[3], 0);
    EXPECT_EQ(c.dryLevel, 0.0f) << "the record is reset, not recomputed";
    EXPECT_EQ(State(0), VOICE_STATE_RELEASE);
}

TEST_F(SndChannelLevels, FadersHoldWhileLoadingDelayedOrAtTimeZero)
{
    struct Case
    {
        const char* what;
        SndFileLoadingState state;
        int startDelay;
        float dt;
        float fade, scriptFade;
    };
    const Case cases[] = {
        {"loading stream: only the script faders move", SFLS_LOADING, 0, 0.5f, 1.0f, 0.5f},
        {"start delay still running", SFLS_LOADED, 30, 0.5f, 1.0f, 0.5f},
        {"dt 0 moves nothing", SFLS_LOADED, 0, 0.0f, 1.0f, 1.0f},
        {"a running channel's faders move", SFLS_LOADED, 0, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& k : cases)
    {
        // All cases reuse one stream channel, so the delay and the three faders are written again
        // each time and no case sees the previous one's progress.
        snd_channel_info_t& c = Channel(SND_FIRST_STREAM_CHANNEL, false, k.state);
        c.startDelay = k.startDelay;
        c.fade = snd_fader{1.0f, 0.0f, 1.0f};
        c.script_fade = snd_fader{1.0f, 0.0f, 1.0f};
        c.script_pitch = snd_fader{1.0f, 2.0f, 1.0f};
        SND_UpdateChannel(&c, k.dt);
        EXPECT_EQ(c.fade.get_value(), k.fade) << k.what;
        EXPECT_EQ(c.script_fade.get_value(), k.scriptFade) << k.what;
        // The pitch fader climbs from 1 to 2 at the rate at which the script fade drops from 1 to
        // 0, so their sum stays 2: after half a second 0.5 and 1.5, and at dt 0 still 1 and 1.
        EXPECT_EQ(c.script_pitch.get_value(), 2.0f - k.scriptFade) << k.what;
    }
}

TEST_F(SndChannelLevels, TheTwoDPathTakesItsDefaults)
{
    snd_channel_info_t& c = Channel(2, false);
    // Leftovers such as a 3-D sound would have in its record. The 2-D path must overwrite each of
    // them, or the level would be scaled by 0.1 and 0.2.
    c.baseDistance = 55.0f;
    c.distanceAttenuation = 0.1f;
    c.closestListenerIndex = 1;
    c.cylinderAttenuation = 0.2f;
    c.losOcclusion = snd_fader{0.7f, 0.7f, 1.0f};
    SND_UpdateChannel(&c, 0.0f);
    EXPECT_EQ(c.distanceAttenuation, 1.0f);
    EXPECT_EQ(c.baseDistance, 0.0f);
    EXPECT_EQ(c.closestListenerIndex, 0);
    EXPECT_EQ(c.reverbAttenuation, 0.5f) << "its reverb send";
    EXPECT_EQ(c.cylinderAttenuation, 1.0f);
    EXPECT_EQ(c.losOcclusion.get_value(), 0.0f);
    EXPECT_EQ(c.dryLevel, 1.0f);
    EXPECT_EQ(c.wetLevel, 0.5f);
    EXPECT_EQ(c.pan.output_channel_count, int(Snd_GetMixChannelCount(Snd_GetCurrentSpeakerConfig())));
}

TEST_F(SndChannelLevels, DistanceCurvesMeetAtDistMin)
{
    const snd_curve_t* fall = &globals->curves[0];
    struct Case
    {
        float distance, expect;
    };
    // The min-distance curve runs over 0..100, the main curve over 100..1100.
    const Case cases[] = {{100.0f, 1.0f}, {99.0f, 0.01f}, {0.0f, 1.0f}, {600.0f, 0.5f}, {2000.0f, 0.0f}};
    for (const Case& k : cases)
        EXPECT_NEAR(Snd_DistanceCurveEval(fall, fall, 100.0f, 1100.0f, k.distance), k.expect, 1e-6f)
            << k.distance;
    // A main range of no width has nothing to divide by; at distMin the result is already the
    // curve's end. Below it the min-distance curve is unaffected, as the next check shows.
    EXPECT_EQ(Snd_DistanceCurveEval(fall, fall, 100.0f, 100.0f, 100.0f), 0.0f) << "equal ends: a step";
    EXPECT_NEAR(Snd_DistanceCurveEval(fall, fall, 100.0f, 100.0f, 99.0f), 0.01f, 1e-6f);
}

TEST_F(SndChannelLevels, ThreeDFalloffFromTheNearestListener)
{
    snd_channel_info_t& c = Channel(20, true);
    // 500 of the 1000 units of falloff are used up, which leaves 0.5; of the reverb's 2000 units
    // it is a quarter, which leaves 0.75 before the send halves it.
    c.position[0] = 600.0f;
    SND_UpdateChannel(&c, 0.0f);
    EXPECT_EQ(c.baseDistance, 600.0f);
    EXPECT_EQ(c.distanceAttenuation, 0.5f);
    EXPECT_NEAR(c.reverbAttenuation, 0.75f * 0.5f, 1e-6f) << "over 100..2100, times the send";
    EXPECT_EQ(c.cylinderAttenuation, 1.0f) << "outer level 1: no cylinder";
    EXPECT_EQ(c.dryLevel, 0.5f);
    EXPECT_NEAR(c.wetLevel, 0.375f, 1e-6f);
    EXPECT_EQ(c.direction[0], 0.0f) << "no orientation: the fallback is the zero axis";
}

// A plain TEST, since the function takes all it needs as arguments and reads nothing from the
// driver fixture.
TEST(SndCylinder, AroundTheAxisAndBehindItsOrigin)
{
    const float origin[3] = {0, 0, 0};
    const float dir[3] = {1, 0, 0};
    struct Case
    {
        const char* what;
        float listener[3];
        float inner, outer, expect;
    };
    // The outer value is the width of the ramp beyond the inner radius, not a radius of its own.
    // At 200 from the axis with 100 and 200 the ramp is (200 - 100) / 200 = 0.5 of the way, so the
    // result is 1 + (0.25 - 1) * 0.5 = 0.625, and 0.25 is reached only at 300. Distance along the
    // axis does not count in front of the origin; behind it the distance to the origin takes the
    // place of that to the axis.
    const Case cases[] = {
        {"on the axis", {500, 0, 0}, 100, 200, 1.0f},
        {"within the inner radius", {500, 100, 0}, 100, 200, 1.0f},
        {"200 from the axis", {500, 200, 0}, 100, 200, 0.625f},
        {"beyond the ramp", {500, 400, 0}, 100, 200, 0.25f},
        {"behind the origin, measured to it", {-200, 0, 0}, 100, 200, 0.625f},
        {"no ramp, inside", {500, 100, 0}, 100, 0, 1.0f},
        {"no ramp, outside", {500, 101, 0}, 100, 0, 0.25f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(SND_CylinderAttenuation(origin, dir, k.listener, 0.25f, k.inner, k.outer), k.expect,
                    1e-6f)
            << k.what;
}

TEST_F(SndChannelLevels, UIOneShotsIgnoreTheMasterFaderButNotSndVolume)
{
    g_snd.volume.set_value(0.0f);
    snd_channel_info_t& c = Channel(1, false);
    // No update runs here, so the attenuations it would have stored are supplied by hand; left at
    // 0 they would silence every case.
    c.distanceAttenuation = c.cylinderAttenuation = 1.0f;
    struct Case
    {
        snd_alias_system_t system;
        bool loops;
        float expect;
    };
    const Case cases[] = {{SASYS_UI, false, 1.0f}, {SASYS_UI, true, 0.0f}, {SASYS_CGAME, false, 0.0f}};
    for (const Case& k : cases)
    {
        c.system = k.system;
        alias.flags = k.loops ? SND_ALIAS_FLAG_LOOPING : 0;
        EXPECT_EQ(SND_GetDryLevel(&c, SND_ATTENUATION_ALL), k.expect) << k.system << k.loops;
    }
    alias.flags = 0;
    c.system = SASYS_UI;
    // Registered only after the cases above, which expect a full level of 1. The system is set
    // back to UI first, because the last case left it at SASYS_CGAME, which the master fader at 0
    // would silence.
    Dvar_RegisterFloat("snd_volume", 0.5f, 0.0f, 1.0f, 0, "Game sound master volume");
    EXPECT_EQ(SND_GetDryLevel(&c, SND_ATTENUATION_ALL), 0.25f) << "squared";
}

TEST_F(SndChannelLevels, DopplerGoalFromTheApproachSpeed)
{
    Dvar_RegisterFloat("snd_dopplerScale", 1.0f, -200.0f, 100.0f, 0, "global doppler ratio");
    snd_channel_info_t& c = Channel(20, true);
    c.entity_update = SND_ENTITY_ALWAYS;
    // The sound is on the positive x side and moves in negative x, towards the listener at the
    // origin, so the goal is positive and raises the pitch.
    c.position[0] = 1000.0f;
    c.velocity[0] = -1339.7244f;
    SND_UpdateChannel(&c, 0.0f);
    EXPECT_NEAR(c.doppler.get_goal(), 0.1f, 1e-7f);
    EXPECT_NEAR(c.doppler.get_value(), 0.1f, 1e-7f) << "a rate of 0 jumps";
    EXPECT_EQ(SND_GetPitch(&c), 1.0f) << "without the doppler flag";
    alias.flags |= SND_ALIAS_FLAG_DOPPLER;
    EXPECT_NEAR(SND_GetPitch(&c), 1.1f, 1e-6f) << "added, not multiplied";
}

TEST_F(SndChannelLevels, ASoundOnTheListenersSideTakesTheTeamFactorsButAUISoundNever)
{
    CgArrays arrays;
    cg_s& cg = *arrays.cg;
    // The team lookup goes through this global, which here points into a local object. It is
    // cleared at the end of the test, and an ASSERT in between would return early and leave it
    // dangling.
    cgArray = &cg;
    cg.clientNum = 0;
    cg.bgs.clientinfo[0].team = 2;
    entityState_s& es = arrays.entities[7].nextState;
    es.number = 7;
    // The sound's side is found in steps: the handle names entity 7, the entity is an actor with
    // number 4, and that actor's team is compared with team 2 of client 0.
    es.eType = ET_ACTOR;
    es.lerp.u.actor.actorNum = 4;
    alias.teamVolMod.raw = 64;      // 0.5
    alias.teamPitchMod.raw = 20480; // 1.25
    snd_channel_info_t& c = Channel(20, true);
    c.sndEnt = SND_MakeEntHandle(0, 7, false);
    c.distanceAttenuation = c.cylinderAttenuation = 1.0f;
    struct Case
    {
        const char* what;
        int actorTeam;
        snd_alias_system_t system;
        float volume, pitch;
    };
    const Case cases[] = {
        {"an ally", 2, SASYS_CGAME, 0.5f, 1.25f},
        {"an enemy", 1, SASYS_CGAME, 1.0f, 1.0f},
        {"an ally's UI sound", 2, SASYS_UI, 1.0f, 1.0f},
    };
    for (const Case& k : cases)
    {
        cg.bgs.actorinfo[4].team = k.actorTeam;
        c.system = k.system;
        EXPECT_EQ(SND_GetDryLevel(&c, SND_ATTENUATION_ALL), k.volume) << k.what;
        EXPECT_EQ(SND_GetPitch(&c), k.pitch) << k.what;
    }
    cgArray = nullptr;
}

TEST_F(SndChannelLevels, AMultichannelSoundPannedInThreeDIsReportedAtEveryUpdate)
{
    snd_channel_info_t& c = Channel(20, true);
    c.soundFileInfo.srcChannelCount = 2;
    c.position[0] = 600.0f;
    const int errors = com_errorPrintsCount;
    SND_UpdateChannel(&c, 0.016f);
    SND_UpdateChannel(&c, 0.016f);
    // Two updates give two error prints, so the report is neither limited to the first one nor
    // does it stop the levels from being computed.
    EXPECT_EQ(com_errorPrintsCount, errors + 2);
    EXPECT_EQ(c.pan.input_channel_count, 1) << "panned as one input";
    EXPECT_EQ(c.dryLevel, 0.5f);
}

TEST_F(SndChannelLevels, AnEntityFollowedOnceAndAMovingSoundOutsideAPause)
{
    snd_channel_info_t& c = Channel(20, true);
    c.entity_update = SND_ENTITY_ONCE;
    // Half a second at 100 units per second moves it by 50. The second, paused update has the same
    // dt and would bring it to 100 if the pause were ignored.
    c.fluxVelocity[1] = 100.0f;
    SND_UpdateChannel(&c, 0.5f);
    EXPECT_EQ(c.entity_update, SND_ENTITY_NEVER);
    EXPECT_EQ(c.position[1], 50.0f);
    c.paused = true;
    SND_UpdateChannel(&c, 0.5f);
    EXPECT_EQ(c.position[1], 50.0f) << "paused: it stays";
}

TEST_F(SndChannelLevels, OmniShareInsideAcrossAndBeyondTheEnvelope)
{
    Dvar_RegisterFloat("snd_omnidirectionalPercentage", 0.2f, 0.0f, 1.0f, 0, "");
    snd_channel_info_t& c = Channel(20, true);
    alias.envelopPercentage.raw = 102; // 0.796875
    // The envelope distances are stored in quarter units.
    alias.envelopMin.raw = 400;        // 100 units
    alias.envelopMax.raw = 1200;       // 300 units
    const float e = alias.envelopPercentage.get();
    struct Case
    {
        float distance, expect;
    };
    // Up to 100 units the alias's share holds, from 300 on the dvar's 0.2, and between them it is
    // a linear blend: at 200, halfway, 0.796875 and 0.2 give 0.4984375. The far edge itself
    // already counts as outside.
    const Case cases[] = {{50, e}, {200, e + (0.2f - e) * 0.5f}, {400, 0.2f}, {300, 0.2f}};
    for (const Case& k : cases)
    {
        c.baseDistance = k.distance;
        EXPECT_NEAR(SND_GetOmni(&c), k.expect, 1e-6f) << k.distance;
    }
    // Both edges are now at 100 units, so there is no width to divide the blend by, and 150 has to
    // come out as simply outside.
    alias.envelopMax.raw = alias.envelopMin.raw;
    c.baseDistance = 150;
    EXPECT_EQ(SND_GetOmni(&c), 0.2f) << "an envelope of no width";
}

TEST_F(SndChannelLevels, NoOcclusionLeavesBothLevelsWhole)
{
    snd_channel_info_t& c = Channel(20, true);
    alias.occlusionLevel.raw = 128;
    // A send of 1 in place of the fixture's one half, so that an untouched wet level is exactly 1.
    alias.reverbSend.raw = 128;
    c.distanceAttenuation = c.reverbAttenuation = c.cylinderAttenuation = 1.0f;
    // With the occlusion fader at 0 the wet/dry balance must have no effect, even at both ends of
    // its 16-bit range.
    for (int16_t wetDry : {int16_t(-32768), int16_t(0), int16_t(32767)})
    {
        alias.occlusionWetDry.raw = wetDry;
        EXPECT_EQ(SND_GetDryLevel(&c, SND_ATTENUATION_ALL), 1.0f) << wetDry;
        EXPECT_EQ(SND_GetWetLevel(&c, SND_ATTENUATION_ALL), 1.0f) << wetDry;
    }
    c.losOcclusion.set_value(1.0f);
    alias.occlusionWetDry.raw = 16384; // c = 0.75 dry, 1 wet
    EXPECT_EQ(SND_GetDryLevel(&c, SND_ATTENUATION_ALL), 0.75f);
    EXPECT_EQ(SND_GetWetLevel(&c, SND_ATTENUATION_ALL), 1.0f);
}

TEST_F(SndChannelLevels, OcclusionLevelShownForTheOverlay)
{
    snd_channel_info_t& c = Channel(20, true);
    struct Case
    {
        const char* what;
        int flags;
        float distance, expect;
    };
    // The defaults: -30 dB of distance filter from 800 to 3000 units, divided by the maximum.
    const Case cases[] = {
        {"no distance filter", 0, 1900.0f, 0.0f},
        {"inside the filter's start", SND_ALIAS_FLAG_DISTANCE_LPF, 500.0f, 0.0f},
        {"within the filter", SND_ALIAS_FLAG_DISTANCE_LPF, 1900.0f, -11.0f},
        {"beyond the filter", SND_ALIAS_FLAG_DISTANCE_LPF, 5000.0f, -22.0f},
        {"a big sound beyond its distance", SND_ALIAS_FLAG_DISTANCE_LPF | SND_ALIAS_FLAG_IS_BIG, 1900.0f,
         -11.0f},
    };
    for (const Case& k : cases)
    {
        alias.flags = SND_ALIAS_FLAG_SPATIALIZED | k.flags;
        c.baseDistance = k.distance;
        EXPECT_NEAR(SND_GetOcclusionLevel(&c), k.expect, 1e-5f) << k.what;
    }
    alias.flags = SND_ALIAS_FLAG_SPATIALIZED | SND_ALIAS_FLAG_DISTANCE_LPF | SND_ALIAS_FLAG_IS_BIG;
    // The filter alone is (900 - 800) / 2200 of -22, which is -1; the closeness relief of 1 - 900
    // / 1000 = 0.1 leaves -0.9.
    c.baseDistance = 900.0f;
    EXPECT_NEAR(SND_GetOcclusionLevel(&c), -0.9f, 1e-6f) << "relieved by 0.1 at 900 of 1000";
    alias.flags = SND_ALIAS_FLAG_DISTANCE_LPF;
    EXPECT_EQ(SND_GetOcclusionLevel(&c), 0.0f) << "not spatialised";
}

TEST_F(SndChannelLevels, AnUnloadedThreeDChannelKeepsItsPanAndLevels)
{
    snd_channel_info_t& c = Channel(20, true, SFLS_UNLOADED);
    c.position[0] = 600.0f;
    // Marker values that a recomputation would replace, since at 600 units the dry level would
    // come out as 0.5.
    c.dryLevel = 0.3f;
    c.wetLevel = 0.2f;
    c.pan.volumes[0] = 0.9f;
    c.pan.output_channel_count = 7;
    SND_UpdateChannel(&c, 0.0f);
    EXPECT_EQ(c.distanceAttenuation, 0.5f) << "the distance still moves";
    EXPECT_EQ(c.dryLevel, 0.3f);
    EXPECT_EQ(c.wetLevel, 0.2f);
    EXPECT_EQ(c.pan.volumes[0], 0.9f);
    EXPECT_EQ(c.pan.output_channel_count, 7);
}

TEST_F(SndChannelLevels, AThreeDSoundOfAnotherSetTakesItsMapUnchanged)
{
    snd_speaker_map_set& set = globals->speakerMaps[2];
    strcpy(set.name, "radio_left");
    snd_speaker_map& mono = set.channelMaps[0];
    mono.input_channel_count = 1;
    mono.output_channel_count = int(Snd_GetMapChannelCount(Snd_GetCurrentSpeakerConfig()));
    mono.volumes[0] = 0.8f;
    mono.volumes[1] = 0.1f;
    alias.speakerMap = 2;
    snd_channel_info_t& c = Channel(20, true);
    c.position[1] = 300.0f;
    SND_UpdateChannel(&c, 0.0f);
    // Comparing the bytes of the whole struct also covers the channel counts and the unused
    // volumes, so the pan has to be a straight copy of the set's map.
    EXPECT_EQ(memcmp(&c.pan, &mono, sizeof(mono)), 0) << "no 3-D pan, no conversion";
}

TEST_F(SndChannelLevels, ASetWithoutAMapForTheChannelCountGivesASilentPan)
{
    alias.speakerMap = 1;
    // The 2-D pass comes first because Channel() leaves the spatialised flag set in the alias.
    for (bool spatialised : {false, true})
    {
        snd_channel_info_t& c = Channel(spatialised ? 20 : 2, spatialised);
        // Filled with sound beforehand, so the zeros below prove that the pan was cleared and not
        // merely left alone.
        for (float& v : c.pan.volumes)
            v = 0.9f;
        SND_UpdateChannel(&c, 0.0f);
        for (float v : c.pan.volumes)
            EXPECT_EQ(v, 0.0f) << spatialised;
        EXPECT_EQ(c.pan.input_channel_count, 1) << spatialised;
        EXPECT_GT(c.dryLevel, 0.0f) << "it still has its levels";
    }
}
} // namespace
