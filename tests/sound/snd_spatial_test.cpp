// The driver's listener transform and placement of 3-D sounds, and the 2-D and 3-D channel updates: end
// and chain hand-off, the level to the mixer or the articulation library, and the start-delay countdown.
#include "tests/sound/snd_frame_fixture.h"

#include "script/scr_memorytree.h"
#include "sound/snd_start.h"
#include "support/cg_arrays.h"
#include "support/fastfile_support.h"
#include "support/sound_defaults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using sndtest::HALF_LEVEL;
using sndtest::SndFrameTest;

constexpr float PI = 3.14159265f;
// In radians. Neighbouring floats just below PI are about 2.4e-7 apart, so this leaves room for
// only a few rounding steps.
constexpr float ANGLE_TOLERANCE = 1e-6f;
// The tests also use the channel after it, 21. Both have to lie at or above SND_FIRST_3D_CHANNEL,
// because the tests choose between the 2-D and the 3-D update by that comparison.
constexpr int CHANNEL_3D = 20;

class SndSpatial : public SndFrameTest
{
  protected:
    // The listener at (100, 50, 10) facing +y: its left is -x, its up +z.
    void PlaceListener()
    {
        snd_listener& l = g_snd.listeners[0];
        l.active = true;
        l.orient.origin[0] = 100.0f;
        l.orient.origin[1] = 50.0f;
        l.orient.origin[2] = 10.0f;
        // The rows are forward, left and up, each in world coordinates. The copy below takes them
        // as one block, so orient.axis has to keep this layout.
        const float axes[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
        memcpy(l.orient.axis, axes, sizeof(axes));
    }
};

TEST_F(SndSpatial, AnglesOfSoundsAroundTheListener)
{
    PlaceListener();
    // Has to follow the filling in of the listener's fields: the placements below are measured
    // from the transform this call derives from them.
    UpdateListener();
    snd_channel_info_t& c = Play(CHANNEL_3D, false);
    SND3DChannel& chan = Articulate(CHANNEL_3D);
    // Positions relative to the listener in its own frame (forward, left, up).
    struct Case
    {
        const char* what;
        float forward, left, up;
        float hAngle, vAngle;
    };
    // The elevation is not the geometric one: its tangent is the square of the true tangent, with
    // the sign of the height kept. For 100 up over 200 ahead the true tangent is 0.5 and the
    // result is atan(0.25) = 0.245; for 200 up over 100 ahead it is atan(4) = 1.326. At 45 degrees
    // the tangent is 1, which squaring leaves alone. The horizontal angle is 0 ahead, negative to
    // the left and positive to the right.
    const Case cases[] = {
        {"ahead", 200, 0, 0, 0.0f, 0.0f},
        {"straight above", 0, 0, 200, 0.0f, PI / 2},
        {"straight below", 0, 0, -200, 0.0f, -PI / 2},
        {"45 degrees up keeps 45", 100, 0, 100, 0.0f, PI / 4},
        {"about 27 degrees up comes out lower", 200, 0, 100, 0.0f, 0.24497866f},
        {"about 63 degrees up comes out higher", 100, 0, 200, 0.0f, 1.32581766f},
        {"45 degrees down", 100, 0, -100, 0.0f, -PI / 4},
        {"to the left", 0, 100, 0, -PI / 2, 0.0f},
        {"to the right", 0, -100, 0, PI / 2, 0.0f},
        {"behind", -100, 0, 0, -PI, 0.0f},
    };
    for (const Case& k : cases)
    {
        // World = origin + forward (0, 1, 0) + left (-1, 0, 0) + up (0, 0, 1).
        c.position[0] = 100.0f - k.left;
        c.position[1] = 50.0f + k.forward;
        c.position[2] = 10.0f + k.up;
        // Both start away from zero, so the zeros expected below can only come from the call. The
        // update flag starts at 0 for the same reason.
        chan.axart3d.dist = chan.axart3d.closingSpeed = 5.0f;
        chan.axart3d.update = 0;
        SpatializeChannel(CHANNEL_3D);
        // Compared without the sign because -PI and PI are the same direction, straight behind,
        // and either may come out of the arithmetic.
        EXPECT_NEAR(std::fabs(chan.axart3d.hAngle), std::fabs(k.hAngle), ANGLE_TOLERANCE) << k.what;
        // The sign tells left from right, so it is checked just for the sideways cases. The exact
        // comparison with PI works because the table holds the same constant.
        if (k.hAngle != 0.0f && std::fabs(k.hAngle) != PI)
        {
            EXPECT_EQ(std::signbit(chan.axart3d.hAngle), std::signbit(k.hAngle)) << k.what;
        }
        EXPECT_NEAR(chan.axart3d.vAngle, k.vAngle, ANGLE_TOLERANCE) << k.what;
        EXPECT_EQ(chan.axart3d.dist, 0.0f) << k.what;
        EXPECT_EQ(chan.axart3d.closingSpeed, 0.0f) << k.what;
        EXPECT_EQ(chan.axart3d.update, 1u) << k.what;
    }
}

TEST_F(SndSpatial, WithoutAnActiveListenerSoundsArePlacedFromTheWorldOrigin)
{
    PlaceListener();
    struct Case
    {
        const char* what;
        bool active;
        float forward[3];
    };
    const Case cases[] = {
        {"inactive listener", false, {0, 1, 0}},
        {"active listener without axes", true, {0, 0, 0}},
    };
    // One sound serves both cases; the second placement overwrites the angles of the first.
    snd_channel_info_t& c = Play(CHANNEL_3D, false);
    SND3DChannel& chan = Articulate(CHANNEL_3D);
    // Along the world's +y: to the world's left, though ahead of the placed listener.
    c.position[1] = 300.0f;
    for (const Case& k : cases)
    {
        g_snd.listeners[0].active = k.active;
        // Replaces the forward row alone. Origin, left and up stay as placed, so in the second
        // case a zero forward vector is enough to make the driver fall back to the world's axes.
        memcpy(g_snd.listeners[0].orient.axis[0], k.forward, sizeof(k.forward));
        UpdateListener();
        SpatializeChannel(CHANNEL_3D);
        // Measured from the placed listener the sound would be 250 ahead and 100 to the left, an
        // angle of about -0.38 instead of -1.57.
        EXPECT_NEAR(chan.axart3d.hAngle, -PI / 2, ANGLE_TOLERANCE) << k.what;
        EXPECT_EQ(chan.axart3d.vAngle, 0.0f) << k.what;
    }
}

TEST_F(SndSpatial, AnEntityIsFollowedAlwaysOrOnceAndNeverWhenPlacedThere)
{
    // Owns the client arrays the global cgArray points into, so it has to live as long as the
    // channel may look up its entity.
    CgArrays arrays;
    cgArray = arrays.cg.get();
    centity_s& ent = arrays.entities[9];
    struct Case
    {
        const char* what;
        snd_entity_update update;
        float afterMoveX; // the channel's x once the entity moved by 500
        snd_entity_update after;
    };
    const Case cases[] = {
        {"followed always", SND_ENTITY_ALWAYS, 500.0f, SND_ENTITY_ALWAYS},
        {"followed once", SND_ENTITY_ONCE, 0.0f, SND_ENTITY_NEVER},
    };
    for (const Case& k : cases)
    {
        ent.pose.origin[0] = 0.0f;
        ent.pose.origin[1] = 40.0f;
        ent.pose.angles[1] = 90.0f; // facing +y: its forward is the world's y, its left the world's -x
        snd_channel_info_t& c = g_snd.chaninfo[CHANNEL_3D];
        // Both cases use the same channel, and the first leaves a position and an update mode
        // behind that would hide a missing write in the second.
        c = {};
        // The entity number has to match the index of ent above, as the pose is found through this
        // handle.
        c.sndEnt = SND_MakeEntHandle(0, 9, false);
        c.entity_update = k.update;
        c.offset[0] = 10.0f; // ahead of it
        c.offset[1] = 3.0f;  // to its left
        SpatializeChannel(CHANNEL_3D);
        // The offset is turned by the entity's axes before it is added: 10 ahead becomes +10 in y
        // and 3 to the left becomes -3 in x, so (0, 40) gives (-3, 50).
        EXPECT_NEAR(c.position[0], -3.0f, 1e-5f) << k.what;
        EXPECT_NEAR(c.position[1], 50.0f, 1e-5f) << k.what;
        EXPECT_NEAR(c.orientation[0][1], 1.0f, 1e-6f) << k.what << ": the entity's axes are kept";
        ent.pose.origin[0] = 500.0f;
        SpatializeChannel(CHANNEL_3D);
        // 497 when followed always, still -3 when followed once. The tolerance is wider than above
        // because floats near 500 are about 3e-5 apart.
        EXPECT_NEAR(c.position[0], k.afterMoveX - 3.0f, 1e-4f) << k.what;
        EXPECT_EQ(c.entity_update, k.after) << k.what;
    }
    snd_channel_info_t& c = g_snd.chaninfo[CHANNEL_3D];
    // The handle and the offsets of entity 9 are still set, so a channel that went on following
    // would come out at x = 497 instead of 7.
    c.entity_update = SND_ENTITY_NEVER;
    const float origin[3] = {7.0f, 8.0f, 9.0f};
    SND_Set3DPosition(CHANNEL_3D, origin);
    SpatializeChannel(CHANNEL_3D);
    EXPECT_EQ(c.position[0], 7.0f) << "a channel never following stays where it was moved";
    EXPECT_EQ(c.position[2], 9.0f);
    // The arrays die with this test, so the global must not go on pointing into them.
    cgArray = nullptr;
}

// Each value set here would be changed by an update that did not stop at the pause: the delay
// would fall to 14, the mixer input would be overwritten, and the chain with its time up would end
// the sound.
TEST_F(SndSpatial, ThePausedChannelIsNotUpdatedAtAll)
{
    for (int index : {3, CHANNEL_3D})
    {
        snd_channel_info_t& c = Play(index, false);
        c.paused = true;
        c.startDelay = 30;
        MIXSetInput(GetChannel(index)->driverVoices[0]->voice.load(), -500);
        GetChannel(index)->driverVoices[0]->state.store(VOICE_STATE_STOPPED); // as a pause leaves it
        // The alias belongs to the fixture and is shared by the sounds played here, hence the
        // reset at the end of the round.
        alias.chainAliasName = "next";
        g_snd.time = c.startTime + c.totalMsec + 100; // past its end
        if (index < SND_FIRST_3D_CHANNEL)
            SND_Update2DChannel(index, 16);
        else
            SND_Update3DChannel(index, 16);
        EXPECT_TRUE(Busy(index)) << index << ": neither ended nor handed to its chain";
        EXPECT_EQ(c.startDelay, 30) << index;
        EXPECT_EQ(Input(index, 0), -500) << index;
        EXPECT_EQ(VoiceOf(index, 0), VOICE_STATE_STOPPED) << index;
        alias.chainAliasName = nullptr;
    }
}

// With a chain the clock decides: the sound ends once no time is left, even while its voice plays.
// Without one the voice decides: stopped or dropped ends the sound, unless a start delay is still
// running.
TEST_F(SndSpatial, AChannelEndsWhenItsTimeIsUpWithAChainOrWhenItsVoiceStopped)
{
    struct Case
    {
        const char* what;
        const char* chain;
        int timeLeft;     // ms of the sound still to play
        VoiceState voice; // voice 0's state
        int startDelay;
        bool busy;
    };
    const Case cases[] = {
        {"a chain takes over while the voice still plays", "next", 0, VOICE_STATE_PLAYING, 0, false},
        {"a chain takes over past the end", "next", -40, VOICE_STATE_PLAYING, 0, false},
        {"a chain waits for the time to be up", "next", 1, VOICE_STATE_PLAYING, 0, true},
        {"a looping sound without a chain plays on", nullptr, -40, VOICE_STATE_PLAYING, 0, true},
        {"a voice told to start", nullptr, 500, VOICE_STATE_START, 0, true},
        {"a voice started", nullptr, 500, VOICE_STATE_STARTED, 0, true},
        {"a sample that reached its end", nullptr, 500, VOICE_STATE_STOPPED, 0, false},
        {"a voice the library took", nullptr, 500, VOICE_STATE_DROPPED, 0, false},
        {"a stopped voice still waiting for its delay", nullptr, 500, VOICE_STATE_STOPPED, 20, true},
    };
    // The chain's name is looked up in the sound data, which holds no alias "next": the sound ends. The
    // database names the missing list's default entry with a script string.
    MT_Init(SCRIPTINSTANCE_SERVER);
    SoundDefaults_Load();
    // Unloads the defaults however the test is left, an early return included.
    struct Unload
    {
        ~Unload() { SoundDefaults_Unload(); }
    } unload;
    for (int index : {3, CHANNEL_3D})
        for (const Case& k : cases)
        {
            alias.chainAliasName = k.chain;
            snd_channel_info_t& c = Play(index, false);
            c.startDelay = k.startDelay;
            // Puts the clock timeLeft ms before the sound's end; a negative value puts it past the
            // end, so -40 is 40 ms too late.
            g_snd.time = c.startTime + c.totalMsec - k.timeLeft;
            GetChannel(index)->driverVoices[0]->state.store(k.voice);
            if (index < SND_FIRST_3D_CHANNEL)
                SND_Update2DChannel(index, 16);
            else
                SND_Update3DChannel(index, 16);
            EXPECT_EQ(Busy(index), k.busy) << index << ": " << k.what;
            // The message appears only when the chain's name was looked up. It separates an end by
            // hand-off from an end by a stopped voice.
            EXPECT_EQ(ConsoleHistoryHolds("Missing sound alias 'next'"), k.chain && !k.busy)
                << index << ": " << k.what;
            // The console keeps its lines between cases, and an old message would satisfy the next
            // check.
            memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
            if (Busy(index))
                Stop(index);
            Frames(1);
        }
    alias.chainAliasName = nullptr;
}

TEST_F(SndSpatial, ADelayOf30MsStartsTheVoicesInTheSecond16MsUpdate)
{
    for (int index : {3, CHANNEL_3D})
    {
        snd_channel_info_t& c = Play(index, true);
        // Playing has already set the voices going. Stopping them by hand makes a later START the
        // work of the countdown.
        for (int voice : {0, 1})
            GetChannel(index)->driverVoices[voice]->state.store(VOICE_STATE_STOPPED);
        c.startDelay = 30;
        const auto update = [index]
        {
            if (index < SND_FIRST_3D_CHANNEL)
                SND_Update2DChannel(index, 16);
            else
                SND_Update3DChannel(index, 16);
        };
        // 30 - 16 leaves 14. The stopped voice does not end the sound meanwhile, because the delay
        // is still running.
        update();
        EXPECT_EQ(c.startDelay, 14) << index;
        EXPECT_EQ(VoiceOf(index, 0), VOICE_STATE_STOPPED) << index;
        // 14 - 16 would be -2; the delay is held at 0 and both voices start in the same update.
        update();
        EXPECT_EQ(c.startDelay, 0) << index;
        EXPECT_EQ(VoiceOf(index, 0), VOICE_STATE_START) << index;
        EXPECT_EQ(VoiceOf(index, 1), VOICE_STATE_START) << index;
        // The audio frame turns START into STARTED. An update that started voices whenever the
        // delay was 0 would put START back.
        Frames(1);
        update();
        EXPECT_EQ(VoiceOf(index, 0), VOICE_STATE_STARTED) << index << ": started once, not again";
        Stop(index);
        Frames(1);
    }
}

// A stereo pair starts together or not at all: voice 0 could run, but its partner is gone, so it
// stays stopped although the delay has run out.
TEST_F(SndSpatial, ADelayRunningOutOnADroppedVoiceStartsNeither)
{
    snd_channel_info_t& c = Play(3, true);
    c.startDelay = 10;
    GetChannel(3)->driverVoices[0]->state.store(VOICE_STATE_STOPPED);
    GetChannel(3)->driverVoices[1]->state.store(VOICE_STATE_DROPPED);
    SND_Update2DChannel(3, 16);
    EXPECT_EQ(c.startDelay, 0);
    EXPECT_EQ(VoiceOf(3, 0), VOICE_STATE_STOPPED);
    EXPECT_EQ(VoiceOf(3, 1), VOICE_STATE_DROPPED);
}

TEST_F(SndSpatial, TheLevelGoesToTheMixerOrTheArticulatedVolume)
{
    struct Case
    {
        const char* what;
        int index;
        bool stereo, articulated;
    };
    const Case cases[] = {
        {"a 2-D mono sound", 3, false, false},
        {"a 2-D stereo sound", 4, true, false},
        {"a stereo sound on a 3-D channel", CHANNEL_3D, true, false},
        {"an articulated 3-D sound", CHANNEL_3D + 1, false, true},
    };
    for (const Case& k : cases)
    {
        Play(k.index, k.stereo);
        // A level that differs from the expected one, so the checks can tell a written input from
        // an untouched one.
        for (int voice = 0; voice < (k.stereo ? 2 : 1); ++voice)
            MIXSetInput(GetChannel(k.index)->driverVoices[voice]->voice.load(), -500);
        if (k.articulated)
            Articulate(k.index).axartVolume.attenuation = 0;
        if (k.index < SND_FIRST_3D_CHANNEL)
            SND_Update2DChannel(k.index, 16);
        else
            SND_Update3DChannel(k.index, 16);
        // An articulated sound leaves the mixer input alone and carries its level in the
        // articulated volume, scaled by 65536.
        const int mixer = k.articulated ? -500 : HALF_LEVEL;
        EXPECT_EQ(Input(k.index, 0), mixer) << k.what;
        if (k.stereo)
        {
            EXPECT_EQ(Input(k.index, 1), mixer) << k.what;
        }
        if (k.articulated)
        {
            EXPECT_EQ(static_cast<SND3DChannel*>(GetChannel(k.index))->axartVolume.attenuation,
                      HALF_LEVEL * 65536)
                << k.what;
        }
    }
}

TEST_F(SndSpatial, AStereoSoundOnAThreeDChannelIsHeardOnBothSidesThroughTheMixer)
{
    // Loud samples: a constant ADPCM frame (scale 12, every nibble 7) over the fixture's silence.
    for (size_t i = 0; i < samples.size(); i += ADPCM_FRAME_BYTES)
    {
        samples[i] = 0x0C;
        // A frame is one header byte and seven bytes of two samples each. The buffer has to hold
        // whole frames, as this fills one to its end.
        memset(&samples[i + 1], 0x77, ADPCM_FRAME_BYTES - 1);
    }
    Play(CHANNEL_3D, true);
    SND3DChannel* chan = static_cast<SND3DChannel*>(GetChannel(CHANNEL_3D));
    for (int voice : {0, 1})
    {
        AXVPB* v = chan->driverVoices[voice]->voice.load();
        MIXSetInput(v, -904);
        // Voice 0 goes fully left and voice 1 fully right, so each output side proves the level of
        // its own voice.
        MIXSetPan(v, voice == 0 ? 0 : 127);
    }
    SND_Update3DChannel(CHANNEL_3D, 16);
    Frames(3);
    const int16_t* pcm = AXHostLastFrame();
    int left = 0, right = 0;
    for (int i = 0; i < 160; ++i)
    {
        // The frame interleaves the sides: even entries are left, odd ones right.
        left = std::max(left, std::abs(int(pcm[2 * i])));
        right = std::max(right, std::abs(int(pcm[2 * i + 1])));
    }
    EXPECT_GT(left, 0) << "the left voice was raised from silence";
    EXPECT_GT(right, 0) << "the right voice was raised from silence";
}
} // namespace
