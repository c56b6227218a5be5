// The local client against the whole server loop: the level spawned by the map command, the server
// thread's packet passes, frames and snapshots in lock-step with the main thread, and the real client on
// the main thread's side between frames, driven packet by packet. It connects, loads the game state with its
// config strings, moves, reads its snapshots through the shared rings and leaves; the loopback between the
// two loses, delays and reorders packets as a network would, and the channel copes as it must.
#include "server_fixture.h"

#include "ai/actor_local.h"
#include "bgame/bgame.h"
#include "client/cl_parse.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_client.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_server.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world_data.h"
#include "support/cg_arrays.h"
#include "support/sv_real_client.h"
#include "support/sv_test_loopback.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int FRAME = 66;                     // 1000 / sv_fps at the default 15
constexpr int CONFIGSTRING_TEXT_CHARS = 8192; // room for the longest config string read back

// r.svFlags
constexpr int SVF_NOCLIENT = 0x1;
constexpr int SVF_BROADCAST = 0x8;

// The level as the game runs it on the server thread, frame after frame: a player who moves as the
// client's commands say and whose HUD counts the frames, entities that move, stay, hide or reach
// everyone, a client state keeping score and actors that look about and leave.
struct World
{
    gentity_s* mover;
    gentity_s* still;
    gentity_s* hidden;
    gentity_s* broadcast;
    gentity_s* neverLinked;
    int frames;
    int leaveTime; // the still entity is unlinked and actor 3 taken out of use from this level time on
};

World s_world;

entityState_s* State(gentity_s* ent)
{
    return SV_GEntityState(ent);
}

entityShared_t* Shared(gentity_s* ent)
{
    return SV_GEntityShared(ent);
}

void Place(gentity_s* ent, float x, float y, float z)
{
    entityShared_t* r = Shared(ent);
    r->currentOrigin[0] = x;
    r->currentOrigin[1] = y;
    r->currentOrigin[2] = z;
    entityState_s* s = State(ent);
    s->lerp.pos.trBase[0] = x;
    s->lerp.pos.trBase[1] = y;
    s->lerp.pos.trBase[2] = z;
}

void RunTheWorld(int levelTime)
{
    World& w = s_world;
    ++w.frames;

    usercmd_s cmd;
    SV_GetUsercmd(0, &cmd);
    playerState_s* ps = G_GetPlayerState(0);
    ps->commandTime = cmd.serverTime;
    ps->origin[0] += static_cast<float>(cmd.forwardmove) * 0.0625f;
    ps->origin[1] += static_cast<float>(cmd.rightmove) * 0.0625f;
    ps->velocity[0] = static_cast<float>(cmd.forwardmove) * 2.0f;
    ps->stats[0] = 100 - (w.frames % 7);
    ps->ammoclip[2] = static_cast<int16_t>(30 - (w.frames % 30));
    ps->eFlags = (cmd.buttons & 1) ? EF_FIRING : 0;
    ps->hud[0].type = HE_TYPE_VALUE;
    ps->hud[0].value = static_cast<float>(w.frames);
    ps->hud[0].color = {255, 255, 255, 255};
    ps->hud[0].x = 20.0f;
    // A second element shows for four frames, then goes for four: the used ones come first, a free one
    // is all zeros.
    if (w.frames / 4 % 2 == 0)
    {
        ps->hud[1].type = HE_TYPE_TEXT;
        ps->hud[1].text = 12;
        ps->hud[1].fontScale = 1.5f;
        ps->hud[1].fromColor = {255, 255, 255, 255};
        // A fading alpha travels in 5 bits: the values a HUD can have are those it keeps.
        const int alpha = 31 - w.frames % 32;
        ps->hud[1].color = {255, 255, 255, static_cast<uint8_t>(alpha << 3 | alpha >> 2)};
        ps->hud[1].fadeStartTime = levelTime;
        ps->hud[1].fadeTime = 500;
    }
    else
    {
        ps->hud[1] = {};
    }

    Place(w.mover, 100.0f + static_cast<float>(w.frames), 0.0f, 40.0f);
    State(w.mover)->lerp.eFlags = (w.frames & 1) ? EF_FIRING : 0;
    SV_LinkEntity(w.mover);
    State(w.still)->eventParm = static_cast<uint16_t>(w.frames);
    if (levelTime >= w.leaveTime && Shared(w.still)->linked)
        SV_UnlinkEntity(w.still);
    State(w.broadcast)->time2 = levelTime;

    clientState_s* cs = G_GetClientState(0);
    cs->score = w.frames;
    cs->team = TEAM_ALLIES;
    actorState_s* a0 = G_GetActorState(0);
    a0->lookAtEntNum = (w.frames & 1) ? State(w.mover)->number : ENTITYNUM_NONE;
    a0->animScriptedAnim = w.frames;
    G_GetActorState(3)->hudwarningType = w.frames % 3;
    if (levelTime >= w.leaveTime)
        g_actors[3].inuse = false;
}

bool SameBytes(const void* a, const void* b, size_t size)
{
    return memcmp(a, b, size) == 0;
}

// Lower-case letters in a sequence of their own for each seed: texts that do not compress away.
std::string Letters(unsigned seed, int length)
{
    std::string text;
    unsigned state = seed * 2654435761u + 12345u;
    for (int i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    return text;
}

class SvEndToEndTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        Spawn("sample_level");
        // The test says when the client asks to connect: the client forgets the connection the map command
        // made, and what is on its way is dropped.
        SvRealClient::Forget();
        DrainPackets();
        ASSERT_NO_FATAL_FAILURE(BuildWorld());
        G_PlaceholderSetFrameHook(RunTheWorld);
        client = std::make_unique<SvRealClient>();
        SvRealClient::SetUserinfo("Tester", 25000);
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        G_PlaceholderSetFrameHook(nullptr);
        client.reset();
        ServerTest::TearDown();
    }

    // The level's entities, actors and player, set up while the server thread is parked.
    void BuildWorld()
    {
        // The test's entities take the place of what the map spawned, so that it knows every one.
        for (int i = 1; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse)
                G_FreeEntity(&g_entities[i]);
        World& w = s_world;
        w = {};
        w.leaveTime = 0x7FFFFFFF;
        auto spawn = [](float x, float y, float z, int svFlags)
        {
            gentity_s* ent = G_Spawn();
            State(ent)->eType = ET_GENERAL;
            State(ent)->groundEntityNum = ENTITYNUM_NONE;
            entityShared_t* r = Shared(ent);
            r->svFlags = static_cast<uint16_t>(svFlags);
            for (int i = 0; i < 3; ++i)
            {
                r->mins[i] = -8.0f;
                r->maxs[i] = 8.0f;
            }
            Place(ent, x, y, z);
            return ent;
        };
        w.mover = spawn(100.0f, 0.0f, 40.0f, 0);
        w.still = spawn(-200.0f, -100.0f, 30.0f, 0);
        w.hidden = spawn(50.0f, 50.0f, 30.0f, SVF_NOCLIENT);
        w.broadcast = spawn(0.0f, 200.0f, 30.0f, SVF_BROADCAST);
        w.neverLinked = spawn(10.0f, 10.0f, 30.0f, 0);
        for (gentity_s* ent : {w.mover, w.still, w.hidden, w.broadcast})
            SV_LinkEntity(ent);

        for (int i : {0, 3, 5})
        {
            g_actors[i].inuse = true;
            // The connected player's frames rank the actors by their distance from it.
            g_actors[i].ent = i == 0 ? w.mover : w.still;
            actorState_s* as = G_GetActorState(i);
            as->actorIndex = i == 5 ? 2 : i; // actor 5's state names another actor: it is left out
            as->entityNum = State(i == 0 ? w.mover : w.still)->number;
            as->team = TEAM_AXIS;
            as->lookAtEntNum = ENTITYNUM_NONE;
            as->attachedEntNum = ENTITYNUM_NONE;
            strcpy(as->name, i == 0 ? "Sgt. Able" : "Pvt. Baker");
        }

        playerState_s* ps = G_GetPlayerState(0);
        ps->origin[0] = 0.0f;
        ps->origin[1] = 0.0f;
        ps->origin[2] = 0.0f;
        ps->viewHeightCurrent = 60.0f;
        ps->viewlocked_entNum = ENTITYNUM_NONE;
        ps->groundEntityNum = ENTITYNUM_NONE;
        ps->weapon = 0;
        strcpy(G_GetClientState(0)->name, "Tester");
        // The eye is inside the level, where it sees the other entities.
        const float eye[3] = {0.0f, 0.0f, 60.0f};
        ASSERT_GE(CM_LeafCluster(CM_PointLeafnum(eye)), 0);
    }

    // One main-loop frame: the frame's time handed to the server, its wake run on the server thread,
    // and the server parked again before the main thread looks at anything of it.
    static void Frame(int msec = FRAME)
    {
        SV_Frame(msec);
        LetServerRun();
        SV_WaitServer();
    }

    // The client takes everything waiting for it; the number of server messages it parsed.
    int Receive() { return client->ReceiveAll(); }

    // A frame of the client's: its packet, the main loop's frame, and what came back.
    int Step(const usercmd_s* cmds = nullptr, int count = 0)
    {
        client->SendPacket(cmds, count);
        Frame();
        return Receive();
    }

    // The next user command, 10 ms after the last one sent.
    usercmd_s NextCommand()
    {
        usercmd_s cmd = {};
        lastCommandTime_ = lastCommandTime_ ? lastCommandTime_ + 10 : Cl().snap.serverTime + 10;
        cmd.serverTime = lastCommandTime_;
        cmd.forwardmove = 64;
        cmd.rightmove = static_cast<int8_t>(-(lastCommandTime_ / 10 % 20));
        cmd.buttons = (lastCommandTime_ / 10) & 1;
        return cmd;
    }

    client_t* Slot() const { return &svs.clients[0]; }

    // Challenge and connect.
    void Connect()
    {
        client->SendGetChallenge();
        Frame();
        Receive();
        ASSERT_NE(Clc().challenge, 0);
        client->SendConnect();
        Frame();
        Receive();
        ASSERT_EQ(SvRealClient::State(), CA_CONNECTED);
        ASSERT_EQ(Slot()->header.state, CS_CONNECTED);
    }

    // Connect, then the game state in reliable fragments until the client has it.
    void ConnectAndLoad()
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        for (int frame = 0; frame < 40 && !SvRealClient::GameStateParsed(); ++frame)
            Step();
        ASSERT_TRUE(SvRealClient::GameStateParsed());
    }

    void ConnectAndEnterWorld()
    {
        ASSERT_NO_FATAL_FAILURE(ConnectAndLoad());
        ASSERT_NO_FATAL_FAILURE(EnterWorld());
    }

    // Config strings enough for a game state of many fragments.
    static void ManyConfigstrings()
    {
        for (int i = 0; i < 160; ++i)
            SV_SetConfigstring(600 + i, Letters(i, 90 + i % 40).c_str());
    }

    // Reliable server commands enough for a message of several fragments.
    void LongServerCommands(unsigned seed)
    {
        for (int i = 0; i < 6; ++i)
            SV_SendServerCommand(Slot(), SV_CMD_RELIABLE, "e \"%s\"", Letters(seed + i, 480).c_str());
    }

    // The first move enters the world; the first snapshot goes with the next message the channel is free
    // for.
    void EnterWorld()
    {
        const int read = client->snapshotsRead;
        usercmd_s cmd = NextCommand();
        Step(&cmd, 1);
        ASSERT_EQ(Slot()->header.state, CS_ACTIVE);
        if (client->snapshotsRead == read)
        {
            cmd = NextCommand();
            Step(&cmd, 1);
        }
        ASSERT_EQ(client->snapshotsRead, read + 1);
        EXPECT_EQ(Cl().snap.deltaNum, -1);
    }

    // The client's latest snapshot holds what the server's records hold now: the player state with its
    // HUD, the entities the eye sees, every client's and every actor's state, read in place from the
    // rings by slot.
    void ExpectSnapshotIsTheServers(const std::vector<gentity_s*>& seen)
    {
        const clSnapshot_t& snap = Cl().snap;
        ASSERT_TRUE(snap.valid);
        EXPECT_EQ(snap.serverTime, svs.time.load());
        EXPECT_EQ(snap.messageNum, Clc().serverMessageSequence);
        // The connected player's corpse index is -1 (none), which the network carries in its three bits; a
        // spectator following nobody has cursor-hint entity -1, carried in ten.
        playerState_s sent = *G_GetPlayerState(0);
        sent.corpseIndex &= 7;
        sent.cursorHintEntIndex &= 1023;
        EXPECT_TRUE(SameBytes(&snap.ps, &sent, sizeof(playerState_s)));
        const clientSnapshot_t& frame = Slot()->frames[snap.messageNum & PACKET_MASK];
        playerState_s framed = frame.ps;
        framed.corpseIndex &= 7;
        framed.cursorHintEntIndex &= 1023;
        EXPECT_TRUE(SameBytes(&snap.ps, &framed, sizeof(playerState_s)));

        // The lists as the client game is handed them, read in place from the server's rings.
        auto handed = std::make_unique<snapshot_s>();
        ASSERT_TRUE(SvRealClient::Snapshot(handed.get()));
        ASSERT_EQ(handed->numEntities, static_cast<int>(seen.size()));
        for (int i = 0; i < handed->numEntities; ++i)
        {
            const entityState_s* s = CL_GetSnapshotEntity(handed.get(), i);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->number, State(seen[i])->number);
            EXPECT_TRUE(SameBytes(s, State(seen[i]), sizeof(entityState_s))) << s->number;
        }
        ASSERT_EQ(handed->numClients, 1);
        EXPECT_TRUE(
            SameBytes(CL_GetSnapshotClient(handed.get(), 0), G_GetClientState(0), sizeof(clientState_s)));
        std::vector<int> actors;
        for (int i = 0; i < handed->numActors; ++i)
        {
            const actorState_s* as = CL_GetSnapshotActor(handed.get(), i);
            ASSERT_NE(as, nullptr);
            actors.push_back(as->actorIndex);
            EXPECT_TRUE(SameBytes(as, G_GetActorState(as->actorIndex), sizeof(actorState_s)));
        }
        EXPECT_EQ(actors, expectedActors_);
    }

    static clientActive_t& Cl() { return SvRealClient::Active(); }
    static clientConnection_t& Clc() { return SvRealClient::Connection(); }

    std::unique_ptr<SvRealClient> client;
    std::vector<int> expectedActors_ = {0, 3};
    int lastCommandTime_ = 0;
};

TEST_F(SvEndToEndTest, LocalClientConnectsPlaysAndLeavesOverTheServerLoop)
{
    // A game state of many config strings: it goes out in reliable fragments, one a wake.
    ManyConfigstrings();
    SV_SetConfigstring(3, "three");
    SV_SetConfigstring(1438, "W_MP_SKIN_A_STG44_FLASH"); // a constant text in other letters: not sent
    ConnectAndLoad();
    EXPECT_EQ(Slot()->header.state, CS_CLIENTLOADING);
    EXPECT_STREQ(Slot()->name, "Tester");
    EXPECT_EQ(SvRealClient::State(), CA_PRIMED);
    EXPECT_EQ(Clc().clientNum, 0);
    EXPECT_EQ(Clc().checksumFeed, sv.checksumFeed);
    EXPECT_EQ(Cl().serverId, sv_serverid->current.integer);
    // The client knows every config string as the server has it.
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
    {
        char text[CONFIGSTRING_TEXT_CHARS];
        SV_GetConfigstring(i, text, sizeof(text));
        if (i >= 1395)
            EXPECT_EQ(I_stricmp(SvRealClient::ConfigString(i).c_str(), text), 0) << i;
        else
            EXPECT_EQ(SvRealClient::ConfigString(i), text) << i;
    }
    EXPECT_EQ(SvRealClient::ConfigString(1438), "w_mp_skin_a_stg44_flash");
    // The game's entities: the player's has its client, the others have neither client nor sentient.
    EXPECT_TRUE(SV_GEntityHasClient(0));
    EXPECT_FALSE(SV_GEntityHasClient(State(s_world.mover)->number));
    EXPECT_FALSE(SV_GEntityHasSentient(State(s_world.mover)->number));

    // The first move enters the world. The server's side of the game state's channel finishes only
    // when it next looks at the acknowledgements, in this wake's send: the first snapshot goes with the
    // message after.
    usercmd_s first = NextCommand();
    Step(&first, 1);
    EXPECT_EQ(Slot()->header.state, CS_ACTIVE);
    EXPECT_EQ(client->snapshotsRead, 0);
    EXPECT_EQ(Slot()->header.netchan.unsentFragments, 0);
    ASSERT_NO_FATAL_FAILURE(EnterWorld());
    EXPECT_EQ(TraceCount("ClientBegin"), 1);
    EXPECT_EQ(SvRealClient::State(), CA_ACTIVE);
    EXPECT_EQ(Cl().snap.deltaNum, -1);
    ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});

    // Moves go up, the world comes back: every snapshot deltas from the one before and holds what the
    // server holds after its frame.
    for (int frame = 0; frame < 12; ++frame)
    {
        SCOPED_TRACE(frame);
        if (frame == 6)
        {
            s_world.leaveTime = svs.time + FRAME;
            expectedActors_ = {0};
        }
        usercmd_s cmds[2] = {NextCommand(), NextCommand()};
        const int read = client->snapshotsRead;
        const int thinks = TraceCount("ClientThink");
        EXPECT_EQ(Step(cmds, 2), 1);
        EXPECT_EQ(client->snapshotsRead, read + 1);
        EXPECT_EQ(TraceCount("ClientThink"), thinks + 2);
        EXPECT_EQ(Slot()->lastUsercmd.serverTime, cmds[1].serverTime);
        EXPECT_EQ(Slot()->lastUsercmd.rightmove, cmds[1].rightmove);
        EXPECT_EQ(Cl().snap.ps.commandTime, cmds[1].serverTime);
        EXPECT_EQ(Cl().snap.deltaNum, Cl().snap.messageNum - 1);
        if (frame < 6)
            ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});
        else
            ExpectSnapshotIsTheServers({s_world.mover, s_world.broadcast});
    }
    EXPECT_EQ(Slot()->header.clientReportedState, CA_ACTIVE);
    EXPECT_LT(Slot()->ping, 999);

    // A reliable command both ways: a user info change up, a server command down, each acknowledged.
    client->AddUserinfoCommand("\\name\\Renamed\\rate\\9000");
    SV_SendServerCommand(Slot(), SV_CMD_RELIABLE, "print \"hello\"");
    usercmd_s cmd = NextCommand();
    Step(&cmd, 1);
    EXPECT_STREQ(Slot()->name, "Renamed");
    EXPECT_EQ(Slot()->rate, 9000);
    EXPECT_EQ(SvRealClient::ServerCommand(Clc().serverCommandSequence), "print \"hello\"");
    cmd = NextCommand();
    Step(&cmd, 1);
    EXPECT_EQ(Slot()->reliableAcknowledge, Slot()->reliableSequence);
    EXPECT_EQ(Clc().reliableAcknowledge, Clc().reliableSequence);

    // The client leaves: its slot is a zombie and the local server shuts down at the next frame.
    SvRealClient::Disconnect();
    Frame();
    EXPECT_EQ(Slot()->header.state, CS_ZOMBIE);
    EXPECT_EQ(TraceCount("ClientDisconnect"), 1);
    EXPECT_TRUE(sv.killServer);
    SV_Frame(FRAME);
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_STREQ(sv_lastShutdownMessage, "EXE_SERVERKILLED");
}

// The indexes of the fragments waiting in a queue, oldest first.
std::vector<int> FragmentIndexes(netsrc_t side)
{
    std::vector<int> indexes;
    for (const TestLoopPacket& p : TestLoop_Packets(side))
        if (p.Fragment())
            indexes.push_back(p.FragmentIndex());
    return indexes;
}

// The four acknowledgement words of a fragment acknowledgement.
std::vector<unsigned int> AckWords(const TestLoopPacket& ack)
{
    std::vector<unsigned int> words;
    for (size_t at = 10; at + 4 <= ack.payload.size(); at += 4)
        words.push_back(static_cast<unsigned int>(ack.payload[at]) << 24 | ack.payload[at + 1] << 16 |
                        ack.payload[at + 2] << 8 | ack.payload[at + 3]);
    return words;
}

TEST_F(SvEndToEndTest, GameStateFragmentsAreResentUntilEveryOneIsAcknowledged)
{
    ManyConfigstrings();
    ASSERT_NO_FATAL_FAILURE(Connect());
    client_t* cl = Slot();
    std::vector<int> arrivals(MAX_FRAGMENTS, 0);
    int fragments = 0;
    int sequence = -1;
    int messages = 0;
    bool lostFragment = false;
    bool lostAck = false;
    int completing = -1; // the fragment that completed the message, whose acknowledgement is lost
    std::vector<unsigned int> repeatAck;
    for (int frame = 0; frame < 60 && (sequence < 0 || cl->header.netchan.unsentFragments); ++frame)
    {
        SCOPED_TRACE(frame);
        client->SendPacket();
        Frame();
        if (sequence < 0)
        {
            sequence = cl->gamestateMessageNum;
            ASSERT_GT(sequence, 0);
        }
        for (const TestLoopPacket& p : TestLoop_Packets(NS_CLIENT1))
        {
            if (p.Connectionless())
                continue;
            ASSERT_TRUE(p.Fragment()) << "nothing else goes out while the fragments do";
            EXPECT_EQ(p.Sequence(), sequence);
            EXPECT_NE(p.Header() & FRAGMENT_ACK_REQUEST_BIT, 0);
            fragments = p.payload[5] + 1;
            ++arrivals[p.FragmentIndex()];
        }
        // The first two fragments arrive the wrong way round; fragment 2 is lost the first time.
        if (frame == 0)
        {
            ASSERT_EQ(FragmentIndexes(NS_CLIENT1), (std::vector<int>{0, 1}));
            TestLoop_Swap(NS_CLIENT1, TestLoop_ChannelPacket(NS_CLIENT1, 0),
                          TestLoop_ChannelPacket(NS_CLIENT1, 1));
        }
        std::vector<TestLoopPacket> queued = TestLoop_Packets(NS_CLIENT1);
        for (size_t i = 0; i < queued.size() && !lostFragment; ++i)
        {
            if (queued[i].Fragment() && queued[i].FragmentIndex() == 2)
            {
                TestLoop_Drop(NS_CLIENT1, static_cast<int>(i));
                lostFragment = true;
            }
        }
        const bool loaded = SvRealClient::GameStateParsed();
        messages += Receive();
        std::vector<TestLoopPacket> acks = TestLoop_Packets(NS_SERVER);
        for (size_t i = 0; i < acks.size(); ++i)
        {
            if (!acks[i].FragmentAck())
                continue;
            EXPECT_EQ(acks[i].Sequence(), sequence);
            // The acknowledgement of fragment 3 is lost, and so is the one of the fragment that
            // completed the message.
            const bool completes = !loaded && SvRealClient::GameStateParsed();
            if ((acks[i].FragmentIndex() == 3 && !lostAck) || (completes && completing < 0))
            {
                if (completes)
                    completing = acks[i].FragmentIndex();
                else
                    lostAck = true;
                TestLoop_Drop(NS_SERVER, static_cast<int>(i));
                break;
            }
            // The repeat of a message delivered before is acknowledged whole.
            if (loaded)
                repeatAck = AckWords(acks[i]);
        }
    }
    ASSERT_TRUE(lostFragment && lostAck);
    ASSERT_GE(completing, 0);
    EXPECT_GE(fragments, 10);
    EXPECT_EQ(messages, 1) << "delivered once";
    EXPECT_TRUE(SvRealClient::GameStateParsed());
    EXPECT_EQ(SvRealClient::ConfigString(601), Letters(1, 91));
    // Every fragment went out once, the lost one once more, and the one whose acknowledgement came
    // last once more: a lost acknowledgement is made good by the next one, which carries the whole set.
    for (int i = 0; i < fragments; ++i)
        EXPECT_EQ(arrivals[i], 1 + (i == 2) + (i == completing)) << "fragment " << i;
    EXPECT_EQ(repeatAck, (std::vector<unsigned int>(4, 0xFFFFFFFFu)));
    // The channel moves on to the next sequence only now.
    EXPECT_EQ(cl->header.netchan.outgoingSequence, sequence + 1);
    EXPECT_EQ(Clc().netchan.incomingSequence, sequence);

    ASSERT_NO_FATAL_FAILURE(EnterWorld());
    ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});
}

TEST_F(SvEndToEndTest, SnapshotsSurviveLostAndLateServerPackets)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    client_t* cl = Slot();
    const std::vector<gentity_s*> seen = {s_world.mover, s_world.still, s_world.broadcast};

    // One snapshot lost: the next deltas from the last one the client has, two messages back.
    usercmd_s cmd = NextCommand();
    client->SendPacket(&cmd, 1);
    Frame();
    ASSERT_EQ(TestLoop_ChannelPackets(NS_CLIENT1), 1);
    TestLoop_Drop(NS_CLIENT1, TestLoop_ChannelPacket(NS_CLIENT1, 0));
    const int kept = Cl().snap.messageNum;
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    EXPECT_EQ(Cl().snap.messageNum, kept + 2);
    EXPECT_EQ(Cl().snap.deltaNum, kept);
    ExpectSnapshotIsTheServers(seen);
    EXPECT_EQ(cl->maxSnapshotEntity, 9999);

    // A server command in a lost message comes again in the next.
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "e \"lost and found\"");
    cmd = NextCommand();
    client->SendPacket(&cmd, 1);
    Frame();
    TestLoop_Drop(NS_CLIENT1, TestLoop_ChannelPacket(NS_CLIENT1, 0));
    EXPECT_NE(Clc().serverCommandSequence, cl->reliableSequence);
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    EXPECT_EQ(Clc().serverCommandSequence, cl->reliableSequence);
    EXPECT_EQ(SvRealClient::ServerCommand(cl->reliableSequence), "e \"lost and found\"");
    ExpectSnapshotIsTheServers(seen);

    // Two lost: a base three messages back is no base; the next comes whole.
    for (int lost = 0; lost < 2; ++lost)
    {
        cmd = NextCommand();
        client->SendPacket(&cmd, 1);
        Frame();
        TestLoop_Drop(NS_CLIENT1, TestLoop_ChannelPacket(NS_CLIENT1, 0));
    }
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    EXPECT_EQ(Cl().snap.deltaNum, -1);
    EXPECT_EQ(cl->maxSnapshotEntity, 3);
    ExpectSnapshotIsTheServers(seen);
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    EXPECT_EQ(Cl().snap.deltaNum, Cl().snap.messageNum - 1);
    EXPECT_EQ(cl->maxSnapshotEntity, 9999);

    // Two snapshots arrive in the wrong order: the later is read, the earlier is old and dropped.
    Dvar_SetBoolByName("showdrop", true);
    for (int frame = 0; frame < 2; ++frame)
    {
        cmd = NextCommand();
        client->SendPacket(&cmd, 1);
        Frame();
    }
    ASSERT_EQ(TestLoop_ChannelPackets(NS_CLIENT1), 2);
    const int first = TestLoop_ChannelPacket(NS_CLIENT1, 0);
    const int second = TestLoop_ChannelPacket(NS_CLIENT1, 1);
    const int later = TestLoop_Packets(NS_CLIENT1)[second].Sequence();
    TestLoop_Swap(NS_CLIENT1, first, second);
    const int read = client->snapshotsRead;
    EXPECT_EQ(Receive(), 1);
    EXPECT_EQ(client->snapshotsRead, read + 1);
    EXPECT_EQ(Clc().netchan.incomingSequence, later);
    EXPECT_EQ(Cl().snap.messageNum, later);
    EXPECT_TRUE(ServerConsoleHolds("Out of order packet " + std::to_string(later - 1) + " at " +
                                   std::to_string(later)));
    ExpectSnapshotIsTheServers(seen);
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    EXPECT_EQ(Cl().snap.deltaNum, later);
    ExpectSnapshotIsTheServers(seen);
}

TEST_F(SvEndToEndTest, MovesSurviveLostAndLateClientPackets)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    client_t* cl = Slot();
    Dvar_SetBoolByName("showdrop", true);

    // A lost packet: the next repeats its command, as every packet repeats the commands of the two
    // before it, and the three run once each, in order.
    usercmd_s cmds[4] = {NextCommand(), NextCommand(), NextCommand(), NextCommand()};
    client->SendPacket(&cmds[0], 1);
    TestLoop_Drop(NS_SERVER, 0);
    int thinks = TraceCount("ClientThink");
    EXPECT_EQ(Step(&cmds[1], 2), 1);
    EXPECT_EQ(TraceCount("ClientThink"), thinks + 3);
    EXPECT_EQ(cl->lastUsercmd.serverTime, cmds[2].serverTime);
    // Commands already run are not run again: the next packet repeats them with its new one.
    thinks = TraceCount("ClientThink");
    EXPECT_EQ(Step(&cmds[3], 1), 1);
    EXPECT_EQ(TraceCount("ClientThink"), thinks + 1);
    EXPECT_EQ(cl->lastUsercmd.serverTime, cmds[3].serverTime);

    // Two packets in the wrong order: the later one runs with the commands it repeats, the earlier one
    // is old and dropped.
    usercmd_s next[3] = {NextCommand(), NextCommand(), NextCommand()};
    client->SendPacket(&next[0], 1);
    client->SendPacket(&next[1], 2);
    const int later = TestLoop_Packets(NS_SERVER)[1].Sequence();
    TestLoop_Swap(NS_SERVER, 0, 1);
    thinks = TraceCount("ClientThink");
    Frame();
    EXPECT_EQ(TraceCount("ClientThink"), thinks + 3);
    EXPECT_EQ(cl->lastUsercmd.serverTime, next[2].serverTime);
    EXPECT_EQ(cl->header.netchan.incomingSequence, later);
    EXPECT_TRUE(ServerConsoleHolds("Out of order packet " + std::to_string(later - 1) + " at " +
                                   std::to_string(later)));
    EXPECT_EQ(Receive(), 1);
    EXPECT_EQ(Cl().snap.ps.commandTime, next[2].serverTime);
    ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});

    // A reliable command in a lost packet goes again in every packet until the server acknowledges it,
    // and runs once.
    client->AddReliableCommand("say hello");
    const int said = TraceCount("ClientCommand");
    usercmd_s more[3] = {NextCommand(), NextCommand(), NextCommand()};
    client->SendPacket(&more[0], 1);
    TestLoop_Drop(NS_SERVER, 0);
    client->SendPacket(&more[1], 1);
    client->SendPacket(&more[2], 1);
    Frame();
    EXPECT_EQ(TraceCount("ClientCommand"), said + 1);
    EXPECT_EQ(cl->lastClientCommand, Clc().reliableSequence);
    EXPECT_STREQ(cl->lastClientCommandString, "say hello");
    EXPECT_EQ(Receive(), 1);
    EXPECT_EQ(Clc().reliableAcknowledge, Clc().reliableSequence);
}

TEST_F(SvEndToEndTest, ALargeMessageGoesInUnreliableFragmentsAndALostOneIsReplaced)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    client_t* cl = Slot();
    const std::vector<gentity_s*> seen = {s_world.mover, s_world.still, s_world.broadcast};

    // The next snapshot carries the commands: one fragment a wake, without acknowledgements, and
    // nothing else meanwhile.
    LongServerCommands(100);
    const int commands = cl->reliableSequence;
    usercmd_s cmd = NextCommand();
    client->SendPacket(&cmd, 1);
    Frame();
    const int sequence = cl->header.netchan.outgoingSequence;
    ASSERT_TRUE(cl->header.netchan.unsentFragments);
    EXPECT_FALSE(cl->header.netchan.reliable_fragments);
    int fragments = 0;
    int frames = 1;
    for (;;)
    {
        ASSERT_EQ(TestLoop_ChannelPackets(NS_CLIENT1), 1);
        const TestLoopPacket p = TestLoop_Packets(NS_CLIENT1)[TestLoop_ChannelPacket(NS_CLIENT1, 0)];
        ASSERT_TRUE(p.Fragment());
        EXPECT_EQ(p.Sequence(), sequence);
        EXPECT_EQ(p.Header() & FRAGMENT_ACK_REQUEST_BIT, 0);
        EXPECT_EQ(p.FragmentIndex(), fragments);
        ++fragments;
        const bool last = p.FragmentIndex() == p.payload[5];
        EXPECT_EQ(Receive(), last ? 1 : 0);
        if (last)
            break;
        ASSERT_LT(frames, 10);
        cmd = NextCommand();
        client->SendPacket(&cmd, 1);
        Frame();
        ++frames;
    }
    EXPECT_GE(fragments, 2);
    // The channel moved on with the last fragment.
    EXPECT_EQ(cl->header.netchan.outgoingSequence, sequence + 1);
    EXPECT_FALSE(cl->header.netchan.unsentFragments);
    EXPECT_EQ(Clc().serverCommandSequence, commands);
    EXPECT_EQ(SvRealClient::ServerCommand(commands), "e \"" + Letters(105, 480) + "\"");
    // The snapshot is the one built when the message was made, its lists still in the rings.
    const clientSnapshot_t& frame = cl->frames[sequence & PACKET_MASK];
    EXPECT_EQ(Cl().snap.messageNum, sequence);
    EXPECT_EQ(Cl().snap.serverTime, frame.serverTime);
    // The player's corpse index of none (-1) arrives in the three bits the network carries, a spectator's
    // cursor-hint entity of none (-1) in ten.
    playerState_s framed = frame.ps;
    framed.corpseIndex &= 7;
    framed.cursorHintEntIndex &= 1023;
    EXPECT_TRUE(SameBytes(&Cl().snap.ps, &framed, sizeof(playerState_s)));
    EXPECT_EQ(Cl().snap.numEntities, 3);
    EXPECT_EQ(Cl().snap.serverEntities, frame.first_entity % NUM_SNAPSHOT_ENTITIES);
    auto handed = std::make_unique<snapshot_s>();
    ASSERT_TRUE(SvRealClient::Snapshot(handed.get()));
    EXPECT_EQ(CL_GetSnapshotEntity(handed.get(), 0)->number, State(s_world.mover)->number);
    // The moves after it are keyed with the text of the last command the client acknowledged.
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    ExpectSnapshotIsTheServers(seen);
    EXPECT_EQ(cl->reliableAcknowledge, commands);
    EXPECT_EQ(cl->lastUsercmd.serverTime, cmd.serverTime);
    EXPECT_EQ(cl->lastUsercmd.rightmove, cmd.rightmove);
    EXPECT_EQ(cl->lastUsercmd.buttons, cmd.buttons);
    EXPECT_EQ(cl->lastUsercmd.forwardmove, cmd.forwardmove);

    // A fragment lost: nothing is delivered, and the message after it carries the commands again; its
    // first fragment ends the partial message.
    LongServerCommands(200);
    const int more = cl->reliableSequence;
    const int lostSequence = cl->header.netchan.outgoingSequence;
    int delivered = 0;
    bool lost = false;
    for (int f = 0; f < 20 && Clc().serverCommandSequence < more; ++f)
    {
        cmd = NextCommand();
        client->SendPacket(&cmd, 1);
        Frame();
        ASSERT_EQ(TestLoop_ChannelPackets(NS_CLIENT1), 1);
        const int at = TestLoop_ChannelPacket(NS_CLIENT1, 0);
        const TestLoopPacket p = TestLoop_Packets(NS_CLIENT1)[at];
        if (!lost && p.Sequence() == lostSequence && p.FragmentIndex() == 1)
        {
            TestLoop_Drop(NS_CLIENT1, at);
            lost = true;
            continue;
        }
        delivered += Receive();
    }
    ASSERT_TRUE(lost);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(Clc().serverCommandSequence, more);
    EXPECT_EQ(Clc().netchan.incomingSequence, lostSequence + 1);
    EXPECT_EQ(Cl().snap.messageNum, lostSequence + 1);
    cmd = NextCommand();
    EXPECT_EQ(Step(&cmd, 1), 1);
    ExpectSnapshotIsTheServers(seen);
}

TEST_F(SvEndToEndTest, ALevelChangeSendsTheNewGameStateOverTheSameConnection)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    usercmd_s cmd = NextCommand();
    Step(&cmd, 1);
    const int oldServerId = Cl().serverId;
    const int oldFlags = Cl().snap.snapFlags;
    const int sequence = Slot()->header.netchan.outgoingSequence;

    // The next level: the client is told, and its slot waits for it with the same channel.
    ASSERT_NO_FATAL_FAILURE(Spawn("sample_level"));
    ASSERT_NO_FATAL_FAILURE(BuildWorld());
    EXPECT_EQ(Slot()->header.state, CS_CONNECTED);
    EXPECT_EQ(Slot()->header.netchan.outgoingSequence, sequence);
    Receive();
    EXPECT_EQ(SvRealClient::State(), CA_CONNECTED);

    // Its next packets name the old level: the server sends the new game state.
    for (int frame = 0; frame < 40 && !SvRealClient::GameStateParsed(); ++frame)
        Step();
    ASSERT_TRUE(SvRealClient::GameStateParsed());
    EXPECT_NE(Cl().serverId, oldServerId);
    EXPECT_EQ(Cl().serverId, sv_serverid->current.integer);
    EXPECT_EQ(Clc().checksumFeed, sv.checksumFeed);
    EXPECT_EQ(Slot()->header.state, CS_CLIENTLOADING);
    EXPECT_FALSE(Cl().snap.valid) << "the old level's snapshots are no base";

    // The new level's snapshots, with the other server bit in their flags.
    ASSERT_NO_FATAL_FAILURE(EnterWorld());
    EXPECT_EQ(TraceCount("ClientBegin"), 2);
    EXPECT_EQ((Cl().snap.snapFlags ^ oldFlags) & 4, 4);
    ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});
    for (int frame = 0; frame < 6; ++frame)
    {
        cmd = NextCommand();
        EXPECT_EQ(Step(&cmd, 1), 1);
        EXPECT_EQ(Cl().snap.deltaNum, Cl().snap.messageNum - 1);
        ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});
    }
}

// Long commands both ways at once: the server's messages go in fragments, and the client's packets keep
// below one, taking its waiting commands a few at a time. A client packet in fragments too would wipe the
// server message the client's channel was reassembling, every time, so that neither side's commands were
// ever acknowledged.
TEST_F(SvEndToEndTest, LongCommandsBothWaysAllArriveWhileTheServersMessagesGoInFragments)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    client_t* cl = Slot();
    const int commands = cl->lastClientCommand;
    LongServerCommands(50);
    for (int i = 0; i < 3; ++i)
    {
        const std::string info =
            "\\name\\Name" + std::to_string(i) + "\\rate\\25000\\note\\" + Letters(300 + i, 440);
        client->AddUserinfoCommand(info.c_str());
    }
    int fragmentedMessages = 0;
    for (int frame = 0; frame < 20 && (Clc().reliableAcknowledge < Clc().reliableSequence ||
                                       Clc().serverCommandSequence < cl->reliableSequence);
         ++frame)
    {
        usercmd_s cmd = NextCommand();
        client->SendPacket(&cmd, 1);
        EXPECT_EQ(FragmentIndexes(NS_SERVER), std::vector<int>{});
        Frame();
        if (!FragmentIndexes(NS_CLIENT1).empty())
            ++fragmentedMessages;
        Receive();
    }
    EXPECT_GT(fragmentedMessages, 0);
    EXPECT_EQ(cl->lastClientCommand, commands + 3);
    EXPECT_STREQ(cl->name, "Name2");
    EXPECT_EQ(Clc().reliableAcknowledge, Clc().reliableSequence);
    EXPECT_EQ(Clc().serverCommandSequence, cl->reliableSequence);
    usercmd_s cmd = NextCommand();
    Step(&cmd, 1);
    ExpectSnapshotIsTheServers({s_world.mover, s_world.still, s_world.broadcast});
}

// The sample level as it stands, its player spawned at the map's spawn point and walked by a stream of
// commands over the server loop, while the client predicts the same commands from the same start.
class SvPlayerTwinTest : public SvEndToEndTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        Spawn("sample_level");
        SvRealClient::Forget();
        DrainPackets();
        client = std::make_unique<SvRealClient>();
        SvRealClient::SetUserinfo("Tester", 25000);
        Com_ClearCallTrace();
    }
};

// A walker that goes from one point to the next of an open stretch of the sample level (away from its
// movers, its crates and the pit), choosing for each leg its speed, its stance and whether it jumps,
// in commands of 10 to 30 ms. It steers by the predicted origin, as a player steers by what he sees.
struct Walker
{
    unsigned state = 2024;
    float target[2] = {0.0f, 0.0f};
    usercmd_s leg{};
    int msec = 20;
    int legCommands = 0;

    unsigned Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    usercmd_s Take(const playerState_s& ps, int commandTime)
    {
        const float dx = target[0] - ps.origin[0];
        const float dy = target[1] - ps.origin[1];
        if (legCommands == 0 || dx * dx + dy * dy < 24.0f * 24.0f)
        {
            target[0] = 220.0f + static_cast<float>(Next() % 141);
            target[1] = -200.0f + static_cast<float>(Next() % 541);
            leg = {};
            static const int moves[] = {127, 127, 64, 0};
            leg.forwardmove = static_cast<int8_t>(moves[Next() % 4]);
            static const int buttons[] = {0, 0, 0, BUTTON_CROUCH, BUTTON_PRONE, BUTTON_SPRINT};
            leg.buttons = buttons[Next() % 6];
            leg.upmove = static_cast<int8_t>(Next() % 5 == 0 ? 127 : 0);
            msec = 10 + static_cast<int>(Next() % 21);
            legCommands = 60 + static_cast<int>(Next() % 60);
        }
        --legCommands;
        usercmd_s cmd = leg;
        cmd.serverTime = commandTime + msec;
        const float yaw = atan2f(dy, dx) * 180.0f / 3.14159265f - ps.delta_angles[1];
        cmd.angles[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
        return cmd;
    }
};

TEST_F(SvPlayerTwinTest, TheServersPlayerIsWhatTheClientPredictsAfterEveryPacketOfCommands)
{
    CgArrays cgArrays; // the client game's records that prediction reads
    ASSERT_NO_FATAL_FAILURE(ConnectAndEnterWorld());
    // The level's callbacks spawn the player at the map's spawn point in the game frame after his client
    // began.
    gentity_s* player = &g_entities[0];
    for (int frame = 0; frame < 4 && player->client->sess.sessionState != SESS_STATE_PLAYING; ++frame)
        Frame();
    ASSERT_EQ(player->client->sess.sessionState, SESS_STATE_PLAYING);
    ASSERT_EQ(player->s.groundEntityNum, ENTITYNUM_WORLD) << "the spawn point is on the floor";

    playerState_s predicted = *G_GetPlayerState(0);
    auto pm = std::make_unique<pmove_t>();
    usercmd_s previous = player->client->sess.cmd;
    Walker walker;
    int commandTime = predicted.commandTime;
    constexpr int COMMANDS = 10000;
    int sent = 0;
    while (sent < COMMANDS)
    {
        // The commands of one client frame, up to the time the server's next frame reaches.
        usercmd_s cmds[8];
        int count = 0;
        const int until = svs.time.load() + FRAME;
        while (count < 8 && sent < COMMANDS && commandTime < until)
        {
            cmds[count] = walker.Take(predicted, commandTime);
            commandTime = cmds[count].serverTime;
            // The client's prediction of it, with the move settings of the server's think.
            predicted.pm_type = PM_NORMAL;
            predicted.gravity = 800;
            predicted.speed = 190;
            PM_ClearMoveRequest(pm.get());
            pm->ps = &predicted;
            pm->cmd = cmds[count];
            pm->oldcmd = previous;
            pm->tracemask = player->clipmask;
            pm->handler = PMOVE_HANDLER_CLIENT;
            pm->localClientNum = 0;
            bgs = &level_bgs;
            Pmove(pm.get());
            bgs = nullptr;
            predicted.weapon_buddy = cmds[count].weapon_buddy;
            previous = cmds[count];
            ++count;
            ++sent;
        }
        Step(cmds, count);

        const playerState_s& server = *G_GetPlayerState(0);
        // Which events have gone into the entity state is the server's bookkeeping, not the move's.
        predicted.oldEventSequence = server.oldEventSequence;
        predicted.entityEventSequence = server.entityEventSequence;
        if (memcmp(&predicted, &server, sizeof(playerState_s)) != 0)
        {
            const unsigned char* a = reinterpret_cast<const unsigned char*>(&predicted);
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&server);
            size_t at = 0;
            while (a[at] == b[at])
                ++at;
            ADD_FAILURE() << "byte " << at << " after command " << sent << ": server at " << server.origin[0]
                          << " " << server.origin[1] << " " << server.origin[2] << ", client at "
                          << predicted.origin[0] << " " << predicted.origin[1] << " " << predicted.origin[2];
            break;
        }
    }
    EXPECT_EQ(G_GetPlayerState(0)->commandTime, previous.serverTime);
    // The walk stayed on its stretch, and the snapshot the client last read shows the server's player.
    EXPECT_GT(G_GetPlayerState(0)->origin[0], 180.0f);
    EXPECT_EQ(Cl().snap.ps.origin[0], G_GetPlayerState(0)->origin[0]);
}
} // namespace
