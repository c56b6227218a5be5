// The sound state record: playback ids, the listeners' levelling and nearest-listener rules, the last
// disconnect, length notifications (their table of four included), bus queries and free voices.
#include "tests/sound/snd_driver_fixture.h"

#include "client/cl_local.h"
#include "sound/snd_script.h"
#include "support/cg_arrays.h"

#include <climits>
#include <memory>
#include <string>

namespace
{
using sndtest::SndDriverTest;

// Gives each test its own client connection, because the script notifies under test arrive as
// reliable commands and Notified reads them back from it. The global must point at the connection
// before a sound answers a waiter.
class SndChannels : public SndDriverTest
{
  protected:
    // The test object owns the connection; the global clientConnections only borrows it between
    // SetUp and TearDown.
    std::unique_ptr<clientConnection_t> connection = std::make_unique<clientConnection_t>();

    void SetUp() override
    {
        SndDriverTest::SetUp();
        clientConnections = connection.get();
    }
    void TearDown() override
    {
        // The member is destroyed only after TearDown returns, so clearing the global here means
        // it never points at a freed connection.
        clientConnections = nullptr;
        SndDriverTest::TearDown();
    }

    // The script notifies delivered since the last call, as the reliable commands they queue.
    std::vector<std::string> Notified()
    {
        std::vector<std::string> out;
        clientConnection_t& c = *connection;
        // The acknowledge counter names the last command taken, so it is stepped before the read.
        // The mask wraps the index round the ring, which works only while CL_MAX_RELIABLE_COMMANDS
        // is a power of two. Once the counters meet nothing is left, so a second call returns just
        // what was queued in between.
        for (; c.reliableAcknowledge != c.reliableSequence;)
        {
            ++c.reliableAcknowledge;
            out.emplace_back(c.reliableCommands[c.reliableAcknowledge & (CL_MAX_RELIABLE_COMMANDS - 1)]);
        }
        return out;
    }

    // The number travels as the waiter's pointer and comes back printed, never followed: Data(9)
    // answered with length 0 reads "sl 9 0".
    static void* Data(intptr_t n) { return reinterpret_cast<void*>(n); }

    // Fills the rows in the order forward, left, up. Nine values are read whatever the list holds,
    // so a shorter list would be read past its end.
    static void SetAxis(float (&axis)[3][3], std::initializer_list<float> nine)
    {
        const float* p = nine.begin();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axis[r][c] = *p++;
    }
};

// An id is serial * 256 + channel, so serial 1 on channel 5 is 0x105. One serial runs across the
// channels: channel 81 (0x51), asked third, gets 0x351.
TEST_F(SndChannels, PlaybackIdsCarryASerialAboveTheChannel)
{
    EXPECT_EQ(SND_AcquirePlaybackId(5, 0), 0x105) << "the first id of a run";
    EXPECT_EQ(SND_AcquirePlaybackId(5, 0), 0x205);
    EXPECT_EQ(g_snd.chaninfo[5].playbackId, 0x205);
    EXPECT_EQ(SND_AcquirePlaybackId(81, 0), 0x351);

    // Past the largest int the serial starts again at 1.
    g_snd.playbackIdCounter = INT_MAX;
    // 0x7FFFFFFF shifted up eight bits leaves 0xFFFFFF00, and channel 7 fills the low byte. As an
    // int that is -249, so a negative id can be a real one; -1 is the mark for not played.
    EXPECT_EQ(SND_AcquirePlaybackId(7, 0), int(0xFFFFFF07u));
    EXPECT_EQ(SND_AcquirePlaybackId(7, 0), 0x107);
    // The counter holds the serial to be given next: INT_MAX was used, then 1, which leaves 2.
    EXPECT_EQ(g_snd.playbackIdCounter, 2);

    EXPECT_EQ(SND_SetPlaybackIdNotPlayed(7), -1);
    EXPECT_EQ(g_snd.chaninfo[7].playbackId, -1);
}

TEST_F(SndChannels, PlaybackQueriesFollowTheChannelCarryingTheId)
{
    ASSERT_NE(Start(20, false, SND_SAMPLE_PRIORITY), nullptr);
    const int id = g_snd.chaninfo[20].playbackId;
    EXPECT_TRUE(SND_IsPlaying(id));
    // Adding 0x100 keeps channel 20 in the low byte but changes the serial, which makes an id that
    // the channel does not carry. The other tests build stale ids the same way.
    EXPECT_FALSE(SND_IsPlaying(id + 0x100));
    EXPECT_FALSE(SND_IsPlaying(-1));

    g_snd.chaninfo[20].startTime = 1100;
    g_snd.time = 1000;
    EXPECT_EQ(SND_GetPlaybackTime(id), -100) << "negative while the start delay runs";
    g_snd.time = 1600;
    // 1600 - 1100 = 500. In the pause below, the time stays at 1600 but pausetime replaces it, so
    // 1300 - 1100 = 200.
    EXPECT_EQ(SND_GetPlaybackTime(id), 500);
    g_snd.paused = true;
    g_snd.pausetime = 1300;
    EXPECT_EQ(SND_GetPlaybackTime(id), 200) << "measured to the pause";
    // A stale id gives 0, the same answer as a sound at its very start, so the time alone does not
    // tell whether the id is still carried.
    EXPECT_EQ(SND_GetPlaybackTime(id + 0x100), 0);

    struct Case
    {
        int id, totalMsec;
        bool known;
        int msec;
    };
    // Known and zero are separate answers. An id of -1 has a known length of 0, a stale id has an
    // unknown one, and on a live id a total of -1 is unknown while 0 is known. An unknown length
    // is reported as 0, not as the stored -1.
    const Case cases[] = {{-1, 0, true, 0},
                          {id + 0x100, 0, false, 0},
                          {id, -1, false, 0},
                          {id, 0, true, 0},
                          {id, 2500, true, 2500}};
    for (const Case& c : cases)
    {
        g_snd.chaninfo[20].totalMsec = c.totalMsec;
        // Starts at a value no case expects, so the zeros in the table prove that the length is
        // written even when the call returns false.
        int msec = 99;
        EXPECT_EQ(SND_GetKnownLength(c.id, &msec), c.known) << c.id << " " << c.totalMsec;
        EXPECT_EQ(msec, c.msec) << c.id << " " << c.totalMsec;
    }
    SND_Stop3DChannel(20);
    EXPECT_FALSE(SND_IsPlaying(id));
}

TEST_F(SndChannels, LengthNotificationsWaitForAnUnknownLength)
{
    ASSERT_NE(Start(3, false, SND_SAMPLE_PRIORITY), nullptr);
    const int id = g_snd.chaninfo[3].playbackId;

    EXPECT_TRUE(SND_AddLengthNotify(-1, Data(9), SndLengthNotify_Script));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 9 0"})) << "never started: at once with 0";
    // False means that no answer was sent and none will follow, unlike the -1 id above, which is
    // answered and returns true.
    EXPECT_FALSE(SND_AddLengthNotify(id + 0x100, Data(9), SndLengthNotify_Script));
    EXPECT_TRUE(Notified().empty());

    EXPECT_TRUE(SND_AddLengthNotify(id, Data(1), SndLengthNotify_Script));
    // A repeated waiter still gets true, since its first entry will be answered; only the count
    // shows that it was not stored again.
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(1), SndLengthNotify_Script));
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(2), SndLengthNotify_Script));
    EXPECT_TRUE(Notified().empty());
    EXPECT_EQ(g_snd.chaninfo[3].lengthNotifyInfo.count, 2) << "the same waiter is not added twice";
    // Answers go out in the order the waiters were added, and the table is emptied, so the second
    // call below has nobody left to tell.
    SND_LengthNotify(3, 1500);
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 1 1500", "sl 2 1500"}));
    EXPECT_EQ(g_snd.chaninfo[3].lengthNotifyInfo.count, 0);
    SND_LengthNotify(3, 1500);
    EXPECT_TRUE(Notified().empty());

    // A known length, or a loop, answers at once.
    g_snd.chaninfo[3].totalMsec = 700;
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(3), SndLengthNotify_Script));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 3 700"}));
    g_snd.chaninfo[3].totalMsec = 0;
    alias.flags = SND_ALIAS_FLAG_LOOPING;
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(4), SndLengthNotify_Script));
    // The same waiter is answered twice here because an immediate answer never enters the table,
    // and only the table is searched for duplicates.
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(4), SndLengthNotify_Script));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 4 0", "sl 4 0"}));
    EXPECT_EQ(g_snd.chaninfo[3].lengthNotifyInfo.count, 0);
}

// The table holds four waiters; a fifth used to be written past it.
TEST_F(SndChannels, AFifthWaiterIsAnsweredAtOnceWithWhatTheChannelKnows)
{
    ASSERT_NE(Start(72, false, SND_STREAM_PRIORITY), nullptr);
    const int id = g_snd.chaninfo[72].playbackId;
    g_snd.chaninfo[72].totalMsec = -1; // a stream before its header
    for (intptr_t n = 1; n <= 4; ++n)
        EXPECT_TRUE(SND_AddLengthNotify(id, Data(n), SndLengthNotify_Script));
    EXPECT_TRUE(Notified().empty());
    const int playbackAfter = g_snd.chaninfo[72].playbackId;
    // The full table turns the fifth waiter away but still answers it, with the stored total of
    // -1. The call returns true and the four held entries stay as they were.
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(5), SndLengthNotify_Script));
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 5 -1"}));
    EXPECT_EQ(g_snd.chaninfo[72].lengthNotifyInfo.count, 4);
    EXPECT_EQ(g_snd.chaninfo[72].playbackId, playbackAfter) << "nothing past the table was written";
    // Waiter 2 is found in the table before the lack of room matters. Otherwise it would get "sl 2
    // -1" now and a second answer later.
    EXPECT_TRUE(SND_AddLengthNotify(id, Data(2), SndLengthNotify_Script)) << "a waiter already held";
    EXPECT_TRUE(Notified().empty());
    SND_LengthNotify(72, 4000);
    EXPECT_EQ(Notified(), (std::vector<std::string>{"sl 1 4000", "sl 2 4000", "sl 3 4000", "sl 4 4000"}));
}

TEST_F(SndChannels, TheListenerIsLevelledAndKeptForAViewStraightDown)
{
    const float origin[3] = {10, 20, 30};
    float axis[3][3];
    // Forward tilted up 45 degrees, left level.
    SetAxis(axis, {0.70710677f, 0, 0.70710677f, 0, 1, 0, -0.70710677f, 0, 0.70710677f});
    const float none[3][3] = {};
    g_snd.Initialized2d = false;
    // The active flag must stay false here, or the checks after the next call could pass on what
    // this one left.
    SND_SetListener(0, 4, origin, axis);
    EXPECT_FALSE(g_snd.listeners[0].active) << "nothing before the driver runs";
    g_snd.Initialized2d = true;

    SND_SetListener(0, 4, origin, axis);
    // A reference into the record, so the checks below see what each later call changes.
    const snd_listener& l = g_snd.listeners[0];
    EXPECT_TRUE(l.active);
    EXPECT_EQ(l.clientNum, 4);
    // Dropping the height from forward (0.707, 0, 0.707) leaves (0.707, 0, 0), which scales to (1,
    // 0, 0). With left already level, up becomes (0, 0, 1).
    const float levelled[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(l.orient.axis[r][c], levelled[r][c], 1e-6f) << r << c;
    EXPECT_EQ(l.orient.origin[2], 30.0f);

    // Straight down: no horizontal forward, so the last orientation and origin stay.
    const float elsewhere[3] = {500, 500, 500};
    SetAxis(axis, {0, 0, -1, 0, 1, 0, 1, 0, 0});
    // The client number and active flag are still taken from a call whose axis is unusable.
    // Passing an origin of 500 makes the kept value of 10 visible.
    SND_SetListener(0, 6, elsewhere, axis);
    EXPECT_TRUE(l.active);
    EXPECT_EQ(l.clientNum, 6);
    EXPECT_EQ(l.orient.origin[0], 10.0f);
    EXPECT_NEAR(l.orient.axis[0][0], 1.0f, 1e-6f);
    SND_SetListener(0, 6, elsewhere, none);
    EXPECT_EQ(l.orient.origin[0], 10.0f) << "a zero axis likewise";
    // Forward and left the same direction.
    SetAxis(axis, {1, 0, 0, 1, 0, 0, 0, 0, 1});
    // Parallel forward and left span no plane, so no up direction can come from them and the
    // orientation is kept again.
    SND_SetListener(0, 6, elsewhere, axis);
    EXPECT_EQ(l.orient.origin[0], 10.0f);

    // The amplifier's listener, once active, turns with the player's.
    g_snd.amplifier.listener = &g_snd.listeners[1];
    g_snd.listeners[1].active = true;
    // A level turn to face +y, so it is usable and listener 0 moves to 500 at last. Listener 1
    // takes the axis only, which keeps the amplified spot in place.
    SetAxis(axis, {0, 1, 0, -1, 0, 0, 0, 0, 1});
    SND_SetListener(0, 6, elsewhere, axis);
    EXPECT_EQ(l.orient.origin[0], 500.0f);
    EXPECT_NEAR(g_snd.listeners[1].orient.axis[0][1], 1.0f, 1e-6f);
    EXPECT_EQ(g_snd.listeners[1].orient.origin[0], 0.0f) << "its place stays the amplifier's";
    EXPECT_EQ(SND_ActiveListenerCount(), 2);
}

TEST_F(SndChannels, TheNearestListenerTiesToListenerZeroAndIgnoresAFarAmplifier)
{
    // With the point at zero and the listeners placed along x, each distance is simply the
    // absolute value of x.
    const float point[3] = {0, 0, 0};
    snd_listener* l = g_snd.listeners;
    g_snd.amplifier.listener = &l[1];
    struct Case
    {
        const char* name;
        bool active0, active1;
        float x0, x1;
        int maxRadius;
        int expect;
    };
    // Inactive listeners are skipped even when nearer: in the first row listener 1 is at 10
    // against 200 and still loses. Listener 1 must also be within maxRadius, so at 100 with a
    // radius of 50 it loses to a listener 200 away. With nobody active the index is still 0, so
    // callers always get a usable index.
    const Case cases[] = {
        {"only listener 0", true, false, 200, 10, 50, 0},
        {"listener 1 nearer", true, true, 200, 100, 150, 1},
        {"amplifier beyond its radius", true, true, 200, 100, 50, 0},
        {"equal distances", true, true, 100, -100, 150, 0},
        {"listener 0 inactive", false, true, 1, 100, 150, 1},
        {"neither", false, false, 1, 1, 150, 0},
    };
    for (const Case& c : cases)
    {
        l[0].active = c.active0;
        l[1].active = c.active1;
        l[0].orient.origin[0] = c.x0;
        l[1].orient.origin[0] = c.x1;
        g_snd.amplifier.maxRadius = c.maxRadius;
        EXPECT_EQ(SND_GetListenerIndexNearestToOrigin(point), c.expect) << c.name;
        float out[3];
        SND_GetNearestListenerPosition(point, out);
        EXPECT_EQ(out[0], c.expect ? c.x1 : c.x0) << c.name;
    }
}

TEST_F(SndChannels, TheLastDisconnectStopsTheSounds)
{
    const float origin[3] = {1, 2, 3};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SND_SetListener(0, 0, origin, axis);
    g_snd.listeners[1].active = true;
    ASSERT_NE(Start(2, true, SND_SAMPLE_PRIORITY), nullptr);
    // The two sounds belong to different systems and different channel ranges, so the checks at
    // the end show that the last disconnect stops both alike.
    g_snd.chaninfo[2].system = SASYS_CGAME;
    ASSERT_NE(Start(30, false, SND_SAMPLE_PRIORITY), nullptr);
    g_snd.chaninfo[30].system = SASYS_GAME;
    Frames(3);

    SND_DisconnectListener(1);
    EXPECT_FALSE(g_snd.listeners[1].active);
    EXPECT_EQ(g_snd.listeners[1].orient.axis[0][0], 1.0f) << "its axis the identity";
    EXPECT_TRUE(SND_AnyActiveListeners());
    EXPECT_FALSE(SND_Is2DChannelFree(2)) << "a listener remains";

    SND_DisconnectListener(0);
    EXPECT_FALSE(SND_AnyActiveListeners());
    EXPECT_EQ(g_snd.listeners[0].orient.origin[0], 0.0f);
    EXPECT_TRUE(SND_Is2DChannelFree(2));
    EXPECT_TRUE(SND_Is3DChannelFree(30));
    EXPECT_EQ(g_snd.channelAliasHash[2], 0);
    EXPECT_EQ(g_snd.channelAliasHash[30], 0);
    // The driver's slots are checked a frame after the channel records, which are already free
    // when the disconnect returns.
    Frames(1);
    ExpectAllSlotsFree();
}

TEST_F(SndChannels, BusesAreCountedToTheFirstUnnamedOneAndLimitTheirVoices)
{
    snd_bus_info_t infos[4] = {};
    strcpy(infos[0].name, "voice");
    strcpy(infos[1].name, "music");
    infos[1].pausable = 1;
    strcpy(infos[2].name, "fx");
    infos[2].maxVoices = 3;
    infos[2].restricted = 1;
    // The fourth info keeps its empty name from the zeroed array, and that is what ends the count
    // at 3.
    for (int i = 0; i < 4; ++i)
        g_snd.buses[i].info = &infos[i];
    EXPECT_EQ(SND_GetBusCount(), 3);
    EXPECT_STREQ(SND_GetBusName(1), "music");
    EXPECT_TRUE(SND_IsBusPausable(1));
    EXPECT_FALSE(SND_IsBusPausable(2));
    EXPECT_TRUE(SND_IsRestricted(2));
    // The priority is packed from bit 15 up, so 17 << 15 reads back as 17. The bus number is
    // packed from bit 22 up; here it is 1, the pausable "music".
    alias.flags = (1 << 22) | (17 << 15) | SND_ALIAS_FLAG_SPATIALIZED;
    EXPECT_TRUE(SND_IsAliasPausable(&alias));
    EXPECT_EQ(SND_GetPriority(&alias), 17);
    EXPECT_TRUE(SND_IsAliasSpatialized(&alias));

    // Busy channels of any range count against the bus.
    g_snd.channelAliasHash[0] = 5;
    g_snd.chaninfo[0].bus = 2;
    g_snd.channelAliasHash[40] = 5;
    g_snd.chaninfo[40].bus = 2;
    g_snd.chaninfo[1].bus = 2; // free: no hash
    EXPECT_TRUE(SND_HasFreeVoice(2));
    // No hash is set for channel 80, yet a file being loaded also takes a voice. With channels 0
    // and 40 that makes three, the limit of bus 2.
    g_snd.chaninfo[80].soundFileInfo.loadingState = SFLS_LOADING;
    g_snd.chaninfo[80].bus = 2;
    EXPECT_FALSE(SND_HasFreeVoice(2)) << "3 of 3";
    EXPECT_FALSE(SND_HasFreeVoice(0)) << "a bus without voices never has one";
}
TEST_F(SndChannels, AnEntityIsOnTheSideLocalClientZeroPlays)
{
    CgArrays arrays;
    cg_s& cg = *arrays.cg;
    // The global borrows an object local to this test, so it has to be reset before the test
    // returns; the reset also serves the last check.
    cgArray = &cg;
    cg.clientNum = 0;
    cg.bgs.clientinfo[0].team = 2;
    cg.nextSnap = &cg.activeSnapshots[0];
    cg.nextSnap->ps.clientNum = 0;
    auto entity = [&](int number, int eType, int clientNum, int actor)
    {
        entityState_s& es = arrays.entities[number].nextState;
        es.number = number;
        es.eType = eType;
        es.clientNum = clientNum;
        es.lerp.u.actor.actorNum = actor;
    };
    entity(5, ET_PLAYER, 0, 0);
    entity(6, ET_PLAYER, 3, 0);
    entity(7, ET_ACTOR, 0, 4);
    entity(8, ET_ACTOR, 0, 5);
    entity(9, ET_GENERAL, 0, 4);
    cg.bgs.actorinfo[4].team = 2;
    cg.bgs.actorinfo[5].team = 1;
    struct Case
    {
        int entity, playerTeam;
        bool same;
    };
    // Actors 7 and 8 are judged by their actor's team. Entity 9 carries actor number 4 too, but as
    // a general entity it counts as team 0: false against 2, true against 0. Entity 5 is the local
    // client's own player and is false on either team. Entity 1030 was never filled in and matches
    // a player on team 0.
    const Case cases[] = {
        {5, 2, false}, {6, 2, false}, {7, 2, true}, {8, 2, false},   {9, 2, false},
        {5, 0, false}, {9, 0, true},  {8, 1, true}, {1030, 0, true},
    };
    for (const Case& c : cases)
    {
        cg.bgs.clientinfo[0].team = c.playerTeam;
        EXPECT_EQ(Snd_IsOnSameTeam(0, c.entity), c.same)
            << c.entity << " with the player on " << c.playerTeam;
    }
    cgArray = nullptr;
    EXPECT_FALSE(Snd_IsOnSameTeam(0, 7)) << "no client game";
}
} // namespace
