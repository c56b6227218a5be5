// Snapshots of a hand-made level read back by the client's reader: the entity, client and actor states
// through the rings, the player state and HUD deltas against the frame the client acknowledged, what an
// eye sees, the ring positions, the flags, pacing, the held-back snapshot, overflow recovery, the shared
// header and the reader's refusals.
#include "server/sv_snapshot.h"

#include "cgame/cg_local.h"
#include "collision/cm_types.h"
#include "core/dvar_fixture.h"
#include "game/g_server.h"
#include "script/scr_stringlist.h"
#include "server/net_loopback.h"
#include "server/sv_world_data.h"
#include "support/static_pools.h"
#include "support/sv_test_loopback.h"
#include "support/sv_test_snapshot.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The game's entity and actor records as far as the server reads them, through the registered offsets.
struct TestEntity
{
    entityState_s s;
    entityShared_t r;
    void* client;
    void* sentient;
    uint16_t targetname;
};

struct TestActor
{
    int species;
    int inuse;
};

TestEntity g_ents[CM_SV_ENTITY_COUNT];
TestActor g_actors[MAX_ACTORS];

// A clip map of four leaves: cluster 0 below x 0, cluster 1 from x 0 to 1000 below z 100, and outside
// the world beyond x 1000 or above z 100 there. Row c of the visibility is what cluster c sees.
struct TestClipMap
{
    cplane_s planes[3] = {
        {{1, 0, 0}, 0.0f, 0, 0, {}}, {{1, 0, 0}, 1000.0f, 0, 0, {}}, {{0, 0, 1}, 100.0f, 2, 0, {}}};
    cNode_t nodes[3] = {{&planes[0], {1, -1}}, {&planes[1], {-3, 2}}, {&planes[2], {-4, -2}}};
    cLeaf_s leafs[4] = {};
    uint8_t visibility[2] = {0x01, 0x02};

    void Install()
    {
        leafs[0].cluster = 0;
        leafs[1].cluster = 1;
        leafs[2].cluster = -1;
        leafs[3].cluster = -1;
        cm = clipMap_t();
        cm.planeCount = 3;
        cm.planes = planes;
        cm.numNodes = 3;
        cm.nodes = nodes;
        cm.numLeafs = 4;
        cm.leafs = leafs;
        cm.numClusters = 2;
        cm.clusterBytes = 1;
        cm.visibility = visibility;
        cm.vised = 1;
    }
};

// One message as the second pass of a send wrote it, and the channel sequence it goes out with.
struct SentMessage
{
    Bytes bytes;
    int messageNum;
};

bool SameBytes(const void* a, const void* b, size_t size)
{
    return memcmp(a, b, size) == 0;
}

class SvSnapshotTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        SV_RegisterDvars();
        Netchan_Init(0);
        // The config strings a level of an earlier test left name ids of the string table the registry's
        // start has replaced: forgotten, not released.
        memset(sv.configstrings, 0, sizeof(sv.configstrings));
        sv.emptyConfigString = 0;
        SV_ClearServer();
        memset(g_ents, 0, sizeof(g_ents));
        memset(g_actors, 0, sizeof(g_actors));
        for (int i = 0; i < CM_SV_ENTITY_COUNT; ++i)
            g_ents[i].s.number = i;

        client = std::make_unique<client_t>();
        cl = client.get();
        svs.clients = cl;
        svs.time = 10000;
        svs.snapFlagServerBit = 0;
        svs.numSnapshotEntities = NUM_SNAPSHOT_ENTITIES;
        svs.numSnapshotClients = NUM_SNAPSHOT_CLIENTS;
        svs.numSnapshotActors = NUM_SNAPSHOT_ACTORS;
        svs.nextSnapshotEntities[0] = 0;
        svs.nextSnapshotClients[0] = 0;
        svs.nextSnapshotActors[0] = 0;
        memset(svs.snapshotEntities, 0, sizeof(svs.snapshotEntities));
        memset(svs.snapshotClients, 0, sizeof(svs.snapshotClients));
        memset(svs.snapshotActors, 0, sizeof(svs.snapshotActors));
        for (float& c : svs.mapCenter)
            c = 0.0f;
        memset(&svsHeader, 0, sizeof(svsHeader));

        SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), G_GetPlayerState(0),
                          G_GetClientSize(), reinterpret_cast<actor_s*>(g_actors), sizeof(TestActor));
        SV_LocateGameEntityParts(offsetof(TestEntity, s), offsetof(TestEntity, r));
        SV_LocateGameClients(offsetof(TestEntity, client));
        SV_LocateGameSentients(offsetof(TestEntity, sentient));
        SV_LocateGameTargetnames(offsetof(TestEntity, targetname));
        SV_LocateGameActorsInUse(offsetof(TestActor, inuse));
        sv.state = SS_GAME;

        cl->header.state = CS_ACTIVE;
        cl->header.deltaMessage = -1;
        cl->header.netchan.outgoingSequence = 1;
        cl->header.netchan.remoteAddress.type = NA_LOOPBACK;
        cl->gentity = reinterpret_cast<gentity_s*>(&g_ents[0]);
        cl->lastClientCommand = 77;
        cl->rate = 25000; // as a connect's user info bounds it
        strcpy(cl->name, "Player");

        ps = G_GetPlayerState(0);
        memset(ps, 0, sizeof(*ps));
        ps->clientNum = 0;
        ps->origin[0] = 100.0f;
        ps->origin[2] = 8.0f;
        ps->viewHeightCurrent = 60.0f;
        ps->viewlocked_entNum = ENTITYNUM_NONE;
        ps->groundEntityNum = ENTITYNUM_NONE;
        memset(G_GetClientState(0), 0, sizeof(clientState_s));
        for (int i = 0; i < MAX_ACTORS; ++i)
        {
            memset(G_GetActorState(i), 0, sizeof(actorState_s));
            G_GetActorState(i)->actorIndex = -1;
        }

        clipMap.Install();
        savedCg = cgArray;
        // The first message of the program builds the Huffman tree and says so.
        if (!msgInit)
            MSG_InitHuffman();
        TestCl_ResetSnapshots(&snaps, 0);
        MarkConsole();
    }

    void TearDown() override
    {
        cgArray = savedCg;
        cm = clipMap_t();
        SV_ClearServer();
        svs.clients = nullptr;
        memset(&svsHeader, 0, sizeof(svsHeader));
        TestLoop_DrainAll();
        DvarTest::TearDown();
    }

    // Entity n linked in the given clusters (sent when one of them is in the eye's set).
    TestEntity& Link(int n, std::initializer_list<int> clusters = {1}, int lastCluster = 0)
    {
        TestEntity& e = g_ents[n];
        e.r.linked = 1;
        e.s.eType = ET_GENERAL;
        e.s.lerp.pos.trBase[0] = static_cast<float>(n);
        e.s.eventParm = static_cast<uint16_t>(n * 3);
        svEntity_s& sve = sv.svEntities[n];
        sve.numClusters = 0;
        for (int c : clusters)
            sve.clusternums[sve.numClusters++] = c;
        sve.lastCluster = lastCluster;
        return e;
    }

    void UseActor(int i, int actorIndex)
    {
        g_actors[i].inuse = 1;
        actorState_s* as = G_GetActorState(i);
        as->actorIndex = actorIndex;
        as->entityNum = 100 + i;
        as->team = TEAM_AXIS;
        as->lookAtEntNum = ENTITYNUM_NONE;
    }

    // The second pass of a send for the client, after the header was refreshed.
    SentMessage WriteMessage()
    {
        SV_SetServerStaticHeader();
        msg_t msg;
        SV_BeginClientSnapshot(cl, &msg);
        if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
            SV_WriteSnapshotToClient(cl, &msg);
        const int messageNum = cl->header.netchan.outgoingSequence;
        SV_EndClientSnapshot(cl, &msg);
        return {Bytes(msg.data, msg.data + msg.cursize), messageNum};
    }

    SentMessage Snapshot()
    {
        SV_BuildClientSnapshot(cl);
        return WriteMessage();
    }

    // The channel has sent the message and moved on to the next sequence, whose frame starts fresh; the
    // client's side takes the packets off the loopback.
    void Deliver() { TestLoop_DrainAll(); }

    // The client reads the acknowledge and the snapshot; a valid one is followed by the end.
    bool Read(const SentMessage& sent)
    {
        bool valid = TestCl_ParseSnapshot(Reader(sent.bytes), sent.messageNum, &snaps);
        if (valid)
        {
            EXPECT_EQ(MSG_ReadByte(&readMsg), svc_EOF);
        }
        return valid;
    }

    // A message over a copy of bytes, read past the acknowledge.
    msg_t* Reader(const Bytes& bytes)
    {
        readBuffer = bytes;
        MSG_Init(&readMsg, readBuffer.data(), static_cast<int>(readBuffer.size()));
        readMsg.cursize = static_cast<int>(readBuffer.size());
        EXPECT_EQ(MSG_ReadLong(&readMsg), cl->lastClientCommand);
        return &readMsg;
    }

    // Byte i of the snapshot message, counted from its operation.
    static int SnapshotByte(const SentMessage& sent, int i)
    {
        return sent.bytes.at(4 + static_cast<size_t>(i));
    }

    std::vector<int> EntityNumbers() const
    {
        std::vector<int> numbers;
        for (int i = 0; i < snaps.snap.numEntities; ++i)
            numbers.push_back(TestCl_SnapshotEntity(&snaps, &snaps.snap, i)->number);
        return numbers;
    }

    std::unique_ptr<client_t> client;
    client_t* cl = nullptr;
    playerState_s* ps = nullptr;
    TestClipMap clipMap;
    cg_s* savedCg = nullptr;
    TestClSnapshots snaps;
    Bytes readBuffer;
    msg_t readMsg;
};

TEST_F(SvSnapshotTest, StatesArriveThroughTheRingsAsTheGameHasThem)
{
    Link(3).s.weapon = 4;
    Link(12).s.lerp.eFlags = EF_FIRING;
    Link(7);
    Link(5, {0}); // in a cluster the eye does not see
    clientState_s* cs = G_GetClientState(0);
    cs->clientIndex = 0;
    cs->score = 42;
    strcpy(cs->name, "Player");
    UseActor(2, 2);
    UseActor(5, 5);
    UseActor(9, 4); // a state that is not its actor's is left out
    ps->weapon = 3;
    ps->ammo[3] = 90;
    ps->stats[0] = 100;
    ps->hud[0].type = HE_TYPE_TEXT;
    ps->hud[0].fontScale = 1.5f;
    ps->hud[0].color = {255, 255, 255, 255};
    ps->hud[0].text = 12;
    ps->hud[1].type = HE_TYPE_MATERIAL;
    ps->hud[1].materialIndex = 7;
    ps->hud[1].width = 64;

    ASSERT_TRUE(Read(Snapshot()));
    const TestClSnapshot& snap = snaps.snap;
    EXPECT_EQ(snap.serverTime, 10000);
    EXPECT_EQ(snap.deltaNum, -1);
    EXPECT_TRUE(SameBytes(&snap.ps, ps, sizeof(*ps)));
    EXPECT_EQ(EntityNumbers(), (std::vector<int>{3, 7, 12}));
    for (int i = 0; i < snap.numEntities; ++i)
    {
        const entityState_s* s = TestCl_SnapshotEntity(&snaps, &snap, i);
        EXPECT_TRUE(SameBytes(s, &g_ents[s->number].s, sizeof(*s))) << s->number;
    }
    ASSERT_EQ(snap.numClients, 1);
    EXPECT_TRUE(SameBytes(TestCl_SnapshotClient(&snaps, &snap, 0), cs, sizeof(*cs)));
    ASSERT_EQ(snap.numActors, 2);
    EXPECT_TRUE(SameBytes(TestCl_SnapshotActor(&snaps, &snap, 0), G_GetActorState(2), sizeof(actorState_s)));
    EXPECT_TRUE(SameBytes(TestCl_SnapshotActor(&snaps, &snap, 1), G_GetActorState(5), sizeof(actorState_s)));
    // The references are ring slots, validated by the reader, never addresses.
    EXPECT_EQ(snap.firstEntity, 0);
    EXPECT_EQ(snap.firstClient, 0);
    EXPECT_EQ(snap.firstActor, 0);
}

TEST_F(SvSnapshotTest, ThePlayerStateIsTheOneTheGameRegisteredForTheSlot)
{
    // The game keeps its player states in a table of its own.
    static playerState_s players[MAX_CLIENTS];
    players[0] = *ps;
    players[0].origin[0] = 250.0f;
    players[0].weapon = 5;
    SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), players, sizeof(playerState_s),
                      reinterpret_cast<actor_s*>(g_actors), sizeof(TestActor));
    ASSERT_TRUE(Read(Snapshot()));
    EXPECT_TRUE(SameBytes(&snaps.snap.ps, &players[0], sizeof(players[0])));
}

TEST_F(SvSnapshotTest, PlayerStateAndHudDeltaFromTheAcknowledgedFrame)
{
    ps->stats[0] = 100;
    ps->ammoclip[2] = 30;
    ps->hud[0].type = HE_TYPE_TEXT;
    ps->hud[0].color = {255, 255, 255, 255};
    ps->hud[1].type = HE_TYPE_VALUE;
    ps->hud[1].value = 12.0f;
    SentMessage first = Snapshot();
    ASSERT_TRUE(Read(first));
    EXPECT_EQ(SnapshotByte(first, 5), 0); // no delta
    Deliver();

    // Firing, crouching and a HUD fade, coded against the acknowledged frame.
    cl->header.deltaMessage = first.messageNum;
    svs.time = 10050;
    ps->commandTime = 10040;
    ps->origin[0] = 110.0f;
    ps->ammoclip[2] = 29;
    ps->eFlags = EF_CROUCHING | EF_FIRING;
    ps->pm_flags = PMF_DUCKED;
    ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
    ps->hud[0].fromColor = ps->hud[0].color;
    ps->hud[0].color.a = 0;
    ps->hud[0].fadeStartTime = 10050;
    ps->hud[0].fadeTime = 500;
    SentMessage second = Snapshot();
    ASSERT_TRUE(Read(second));
    EXPECT_EQ(SnapshotByte(second, 5), 1);
    EXPECT_EQ(snaps.snap.deltaNum, first.messageNum);
    EXPECT_TRUE(SameBytes(&snaps.snap.ps, ps, sizeof(*ps)));
    EXPECT_LT(second.bytes.size(), first.bytes.size());
    EXPECT_EQ(cl->maxSnapshotEntity, 9999);

    // A client that missed the base drops the delta snapshot.
    TestClSnapshots missed;
    TestCl_ResetSnapshots(&missed, 0);
    EXPECT_FALSE(TestCl_ParseSnapshot(Reader(second.bytes), second.messageNum, &missed));
    EXPECT_FALSE(readMsg.overflowed);
}

TEST_F(SvSnapshotTest, DeltaRequestsThatCannotBeHonouredGoWithout)
{
    ps->stats[0] = 100;
    SentMessage first = Snapshot();
    ASSERT_TRUE(Read(first));
    struct Case
    {
        const char* what;
        int messagesLater; // messages sent after the base before this one
        int entityPositionAdvance;
        int deltaMessageOffset; // added to the base's number
    };
    const Case cases[] = {
        {"three messages back", 3, 0, 0},
        {"entities overwritten", 1, NUM_SNAPSHOT_ENTITIES + 1, 0},
        {"a message not sent yet", 1, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cl->header.netchan.outgoingSequence = first.messageNum;
        svs.nextSnapshotEntities[0] = MAX_SNAPSHOT_ENTITIES;
        for (int i = 0; i < c.messagesLater; ++i)
            Deliver();
        svs.nextSnapshotEntities[0] += c.entityPositionAdvance;
        cl->header.deltaMessage = first.messageNum + c.deltaMessageOffset;
        cl->maxSnapshotEntity = 9999;
        ps->origin[1] += 1.0f;
        SentMessage sent = Snapshot();
        EXPECT_EQ(SnapshotByte(sent, 5), 0);
        EXPECT_EQ(cl->maxSnapshotEntity, 3);
        ASSERT_TRUE(Read(sent));
        EXPECT_TRUE(SameBytes(&snaps.snap.ps, ps, sizeof(*ps)));
    }
}

TEST_F(SvSnapshotTest, ZombieSnapshotNamesNoStatesOfAnEarlierBuild)
{
    Link(3);
    Link(4);
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(sv.entityNumbers.numSnapshotEntities, 2);
    Deliver();
    cl->header.state = CS_ZOMBIE;
    cl->header.sendAsActive = 1;
    SV_BuildClientSnapshot(cl);
    ASSERT_TRUE(Read(WriteMessage()));
    EXPECT_EQ(snaps.snap.numEntities, 0);
    EXPECT_EQ(snaps.snap.numClients, 0);
    EXPECT_EQ(snaps.snap.snapFlags, 0); // still shown as active
}

TEST_F(SvSnapshotTest, RingPositions)
{
    // Ten entities take a snapshot's 512 slots.
    for (int n = 1; n <= 10; ++n)
        Link(n);
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(svs.nextSnapshotEntities[0], 512);
    EXPECT_EQ(cl->frames[1].num_entities, 10);

    // 600 visible: the first 512 numbers, in increasing order.
    for (int n = 1; n <= 600; ++n)
        Link(n);
    ASSERT_TRUE(Read(Snapshot()));
    ASSERT_EQ(snaps.snap.numEntities, 512);
    EXPECT_EQ(snaps.snap.firstEntity, 512);
    std::vector<int> numbers = EntityNumbers();
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(svs.nextSnapshotEntities[0], 1024);

    // Actors that would run past the ring's end start at its first slot.
    svs.nextSnapshotActors[0] = 3 * NUM_SNAPSHOT_ACTORS + 120;
    for (int i = 0; i < 10; ++i)
        UseActor(i, i);
    ASSERT_TRUE(Read(Snapshot()));
    EXPECT_EQ(snaps.snap.firstActor, 0);
    EXPECT_EQ(snaps.snap.numActors, 10);
    EXPECT_EQ(svs.nextSnapshotActors[0], 4 * NUM_SNAPSHOT_ACTORS + 10);
    EXPECT_EQ(TestCl_SnapshotActor(&snaps, &snaps.snap, 9)->actorIndex, 9);

    // A client state that is not its slot's is overwritten by the next; the client ring wraps.
    svs.nextSnapshotClients[0] = 7;
    G_GetClientState(0)->clientIndex = 3;
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(svs.nextSnapshotClients[0], 7);
    G_GetClientState(0)->clientIndex = 0;
    ASSERT_TRUE(Read(Snapshot()));
    EXPECT_EQ(svs.nextSnapshotClients[0], 8);
    EXPECT_EQ(snaps.snap.firstClient, 3);
}

TEST_F(SvSnapshotTest, RingPositionReachingTheLimitIsFatal)
{
    Link(1);
    svs.nextSnapshotEntities[0] = 0x7FFFFFFD;
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "svs.nextSnapshotEntities wrapped", SV_BuildClientSnapshot(cl));
    svs.nextSnapshotEntities[0] = 0;
    svs.nextSnapshotActors[0] = 0x7FFFFFFD;
    UseActor(0, 0);
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "svs.nextSnapshotActors wrapped", SV_BuildClientSnapshot(cl));
}

TEST_F(SvSnapshotTest, BadClientNumberEndsTheLevel)
{
    ps->clientNum = 1024;
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "SV_BuildClientSnapshot: bad gEnt", SV_BuildClientSnapshot(cl));
}

TEST_F(SvSnapshotTest, WhatTheEyeSees)
{
    constexpr int now = 10000;
    struct Case
    {
        const char* what;
        int svFlags;
        int broadcastTime; // 0: none
        int clientMask0;
        std::vector<int> clusters;
        int lastCluster;
        bool useVis;
        bool sent;
        int broadcastAfter;
    };
    const Case cases[] = {
        {"in a visible cluster", 0, 0, 0, {1}, 0, true, true, 0},
        {"in a hidden cluster", 0, 0, 0, {0}, 0, true, false, 0},
        {"hidden clusters, last cluster 0", 0, 0, 0, {0, 0}, 0, true, false, 0},
        {"visible only up to the last cluster", 0, 0, 0, {0}, 1, true, true, 0},
        {"linked in no cluster", 0, 0, 0, {}, 0, true, true, 0},
        {"not sent to clients", 0x1, 0, 0, {1}, 0, true, false, 0},
        {"masked for this client", 0, 0, 0x1, {1}, 0, true, false, 0},
        {"masked for another client", 0, 0, 0x2, {1}, 0, true, true, 0},
        {"sent to everyone (8)", 0x8, 0, 0, {0}, 0, true, true, 0},
        {"sent to everyone (16)", 0x10, 0, 0, {0}, 0, true, true, 0},
        {"no visibility test", 0, 0, 0, {0}, 0, false, true, 0},
        {"broadcast not yet passed", 0x1, now + 50, 0x1, {0}, 0, true, true, now + 50},
        {"broadcast until now", 0x1, now, 0x1, {0}, 0, true, true, now},
        {"broadcast for ever", 0x1, -5, 0x1, {0}, 0, true, true, -5},
        {"broadcast passed: judged again", 0, now - 1, 0, {0}, 0, true, false, 0},
        {"broadcast passed: its flags not this time", 0x1, now - 1, 0x1, {1}, 0, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestEntity& e = g_ents[20];
        e = TestEntity{};
        e.s.number = 20;
        Link(20, {});
        svEntity_s& sve = sv.svEntities[20];
        for (int cluster : c.clusters)
            sve.clusternums[sve.numClusters++] = cluster;
        sve.lastCluster = c.lastCluster;
        e.r.svFlags = static_cast<uint16_t>(c.svFlags);
        e.r.clientMask[0] = c.clientMask0;
        e.r.broadcastTime = c.broadcastTime;
        Dvar_SetBool(sv_useVIS, c.useVis);
        SV_BuildClientSnapshot(cl);
        EXPECT_EQ(sv.entityNumbers.numSnapshotEntities, c.sent ? 1 : 0);
        EXPECT_EQ(e.r.broadcastTime, c.broadcastAfter);
    }
}

TEST_F(SvSnapshotTest, TheEyeLeavesOutItselfTheUnlinkedAndSeesNothingFromOutside)
{
    Link(0); // the player's own entity
    Link(1).r.linked = 0;
    Link(2);
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(sv.entityNumbers.numSnapshotEntities, 1);
    EXPECT_EQ(sv.entityNumbers.snapshotEntities[0], 2);

    // The eye is the origin raised by the view height and moved sideways by the lean; outside the world
    // it sees nothing.
    struct Case
    {
        float x, z, viewHeight, yaw, lean;
        bool inside;
    };
    const Case cases[] = {
        {990, 0, 60, 0, 0, true},   {1000, 0, 60, 0, 0, false}, {990, 30, 60, 0, 0, true},
        {990, 50, 60, 0, 0, false}, {990, 0, 60, 0, 1, true},   {990, 0, 60, 90, 1, false},
        {990, 0, 60, 90, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " " << c.yaw << " " << c.lean);
        ps->origin[0] = c.x;
        ps->origin[2] = c.z;
        ps->viewHeightCurrent = c.viewHeight;
        ps->viewangles[1] = c.yaw;
        ps->leanf = c.lean;
        SV_BuildClientSnapshot(cl);
        EXPECT_EQ(sv.entityNumbers.numSnapshotEntities, c.inside ? 1 : 0);
    }
}

TEST_F(SvSnapshotTest, TargetNameHashTravelsWhenAsked)
{
    unsigned int name = SL_GetString("sniper_tower", 0, SCRIPTINSTANCE_SERVER);
    TestEntity& asked = Link(30);
    asked.targetname = static_cast<uint16_t>(name);
    asked.r.svFlags = 0x100;
    Link(31).targetname = static_cast<uint16_t>(name);
    ASSERT_TRUE(Read(Snapshot()));
    ASSERT_EQ(snaps.snap.numEntities, 2);
    EXPECT_EQ(TestCl_SnapshotEntity(&snaps, &snaps.snap, 0)->targetname,
              static_cast<uint16_t>(Scr_GetHashCode("sniper_tower", 12)));
    EXPECT_EQ(TestCl_SnapshotEntity(&snaps, &snaps.snap, 1)->targetname, 0);
    EXPECT_EQ(asked.s.targetname, static_cast<uint16_t>(Scr_GetHashCode("sniper_tower", 12)));
}

TEST_F(SvSnapshotTest, SnapshotFlags)
{
    struct Case
    {
        int state;
        int sendAsActiveBefore;
        int rateDelayed;
        int serverBit;
        int flags;
        int sendAsActiveAfter;
    };
    const Case cases[] = {
        {CS_ACTIVE, 0, 0, 0, 0, 1}, {CS_ACTIVE, 0, 1, 4, 5, 1},    {CS_ZOMBIE, 1, 0, 0, 0, 1},
        {CS_ZOMBIE, 0, 0, 4, 6, 0}, {CS_CONNECTED, 1, 1, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state * 100 + c.sendAsActiveBefore * 10 + c.rateDelayed);
        cl->header.state = c.state;
        cl->header.sendAsActive = c.sendAsActiveBefore;
        cl->header.rateDelayed = c.rateDelayed;
        svs.snapFlagServerBit = c.serverBit;
        SV_SetServerStaticHeader();
        msg_t msg;
        MSG_Init(&msg, tempSnapshotMsgBuf, SNAPSHOT_MSG_SIZE);
        SV_WriteSnapshotToClient(cl, &msg);
        EXPECT_EQ(msg.data[6], c.flags);
        EXPECT_EQ(cl->header.sendAsActive, c.sendAsActiveAfter);
    }
}

TEST_F(SvSnapshotTest, NotYetActiveClientGetsOnlyTheAcknowledge)
{
    cl->header.state = CS_CONNECTED;
    SentMessage sent = WriteMessage();
    EXPECT_EQ(sent.bytes, (Bytes{0, 0, 0, 77, static_cast<unsigned char>(svc_EOF)}));
}

TEST_F(SvSnapshotTest, PacingHoldsBackUntilTheNextSnapshotTime)
{
    cl->nextSnapshotTime = svs.time + 1;
    SV_SendClientMessages();
    EXPECT_EQ(cl->frames[1].serverTime, 0);
    cl->nextSnapshotTime = svs.time;
    SV_SendClientMessages();
    EXPECT_EQ(cl->frames[1].serverTime, svs.time);
    // The message went out in the snapshot buffer: a snapshot of this server time.
    ASSERT_TRUE(TestCl_ParseSnapshot(
        Reader(Bytes(tempSnapshotMsgBuf, tempSnapshotMsgBuf + SNAPSHOT_MSG_SIZE)), 1, &snaps));
    EXPECT_EQ(snaps.snap.serverTime, svs.time);
}

TEST_F(SvSnapshotTest, RateDelayShowsInTheFlags)
{
    cl->header.rateDelayed = 1;
    ASSERT_TRUE(Read(Snapshot()));
    EXPECT_EQ(snaps.snap.snapFlags & SNAPFLAG_RATE_DELAYED, SNAPFLAG_RATE_DELAYED);
}

TEST_F(SvSnapshotTest, UnsentFragmentsGoOutBeforeAnySnapshot)
{
    netchan_t* chan = &cl->header.netchan;
    netadr_t adr = chan->remoteAddress;
    Netchan_Setup(NS_SERVER, chan, adr, 0, reinterpret_cast<char*>(cl->netchanOutgoingBuffer), MAX_MSGLEN,
                  reinterpret_cast<char*>(cl->netchanIncomingBuffer), MAX_NETCHAN_INCOMING);
    std::vector<unsigned char> big(3000, 0x5A);
    ASSERT_TRUE(Netchan_Transmit(chan, static_cast<int>(big.size()), big.data(), false));
    ASSERT_TRUE(chan->unsentFragments);
    cl->frames[1].serverTime = 1;
    cl->frames[2].serverTime = 2;

    // A loopback peer is due again at once; the frame of the fragmented message stays as it is.
    SV_SendClientMessages();
    EXPECT_EQ(cl->nextSnapshotTime, svs.time - 1);
    EXPECT_TRUE(chan->unsentFragments);
    EXPECT_EQ(cl->frames[1].serverTime, 1);

    // A remote peer waits for the fragment at its rate; the last fragment clears the frame of the next
    // message at the rings' positions.
    svs.nextSnapshotEntities[0] = 1536;
    chan->remoteAddress.type = NA_IP;
    const int due = svs.time + SV_RateMsec(cl, FRAGMENT_SIZE) + 50 * chan->lowest_send_count;
    SV_SendClientMessages();
    EXPECT_FALSE(chan->unsentFragments);
    EXPECT_EQ(chan->outgoingSequence, 2);
    EXPECT_EQ(cl->nextSnapshotTime, due);
    EXPECT_EQ(cl->frames[2].serverTime, 0);
    EXPECT_EQ(cl->frames[2].first_entity, 1536);
}

TEST_F(SvSnapshotTest, HeldBackWhileTheClientShowsTheFrameToBeReused)
{
    auto cg = std::make_unique<cg_s>();
    snapshot_s shown{};
    cg->snap = &shown;
    cgArray = cg.get();
    // The client still shows the snapshot of four messages ago, whose frame and ring space come next.
    cl->header.netchan.outgoingSequence = 5;
    cl->frames[1].serverTime = 9000;
    shown.serverTime = 9000;
    SV_SendClientMessages();
    EXPECT_EQ(ConsoleText(), " !!! Server more than 3 packets ahead of client - skipping snapshot!\n");
    EXPECT_EQ(cl->frames[1].serverTime, 9000);

    shown.serverTime = 8950;
    SV_SendClientMessages();
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_EQ(cl->frames[1].serverTime, svs.time);
}

TEST_F(SvSnapshotTest, OverflowedSnapshotIsReplacedByTheServerCommands)
{
    Dvar_SetInt(sv_padPackets, SNAPSHOT_MSG_SIZE);
    SentMessage sent = Snapshot();
    EXPECT_NE(ConsoleText().find("WARNING: msg overflowed for Player, trying to recover\n"),
              std::string::npos);
    // Only the acknowledge and the end are left: the snapshot is dropped and the client stays.
    EXPECT_EQ(sent.bytes, (Bytes{0, 0, 0, 77, static_cast<unsigned char>(svc_EOF)}));
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
}

TEST_F(SvSnapshotTest, SharedHeaderHoldsTheServersState)
{
    svs.snapFlagServerBit = 4;
    svs.mapCenter[1] = 250.0f;
    svs.nextSnapshotEntities[0] = 1024;
    Dvar_SetInt(sv_fps, 20);
    SV_SetServerStaticHeader();
    EXPECT_EQ(svsHeader.clients, svs.clients);
    EXPECT_EQ(svsHeader.actors, sv.gameActors);
    EXPECT_EQ(svsHeader.time, 10000);
    EXPECT_EQ(svsHeader.snapFlagServerBit, 4);
    EXPECT_EQ(svsHeader.numSnapshotEntities, NUM_SNAPSHOT_ENTITIES);
    EXPECT_EQ(svsHeader.numSnapshotClients, NUM_SNAPSHOT_CLIENTS);
    EXPECT_EQ(svsHeader.numSnapshotActors, NUM_SNAPSHOT_ACTORS);
    EXPECT_EQ(svsHeader.nextSnapshotEntities[0], 1024);
    EXPECT_EQ(svsHeader.snapshotEntities[0], svs.snapshotEntities[0]);
    EXPECT_EQ(svsHeader.snapshotClients[0], svs.snapshotClients[0]);
    EXPECT_EQ(svsHeader.snapshotActors[0], svs.snapshotActors[0]);
    EXPECT_EQ(svsHeader.svEntities, sv.svEntities);
    EXPECT_EQ(svsHeader.mapCenter[1], 250.0f);
    EXPECT_EQ(svsHeader.num_entities, CM_SV_ENTITY_COUNT);
    EXPECT_EQ(svsHeader.maxclients, 1);
    EXPECT_EQ(svsHeader.fps, 20);
    EXPECT_EQ(svsHeader.clientArchive, 0);
    EXPECT_EQ(svsHeader.gentities, reinterpret_cast<uint8_t*>(g_ents));
    EXPECT_EQ(svsHeader.gentitySize, static_cast<int>(sizeof(TestEntity)));
    EXPECT_EQ(svsHeader.firstClientState, G_GetClientState(0));
    EXPECT_EQ(svsHeader.firstActorState, G_GetActorState(0));
    EXPECT_EQ(svsHeader.firstPlayerState, G_GetPlayerState(0));
    EXPECT_EQ(svsHeader.clientSize, G_GetClientSize());
    EXPECT_EQ(svsHeader.actorSize, static_cast<int>(sizeof(TestActor)));
    EXPECT_EQ(svsHeader.animCmdSize, 0);
    EXPECT_EQ(svsHeader.snapshotPeek, 1);
}

TEST_F(SvSnapshotTest, ReaderRefusesListsOutsideTheRings)
{
    ASSERT_TRUE(Read(Snapshot()));
    const Bytes good = readBuffer;
    // The lists follow the player state; each is a 32-bit slot and a 16-bit count.
    const size_t lists = good.size() - 1 - 18;
    struct Case
    {
        const char* what;
        size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"entity slot past the ring", 0, {0, 0, 0x08, 0x00}},
        {"entity slot negative", 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"entity count past the ring", 4, {0x08, 0x01}},
        {"entity count negative", 4, {0x80, 0x00}},
        {"client slot past the ring", 6, {0, 0, 0, 4}},
        {"client count past the ring", 10, {0, 5}},
        {"actor slot past the ring", 12, {0, 0, 0, 128}},
        {"actor count past the ring", 16, {0, 129}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        readBuffer = good;
        std::copy(c.bytes.begin(), c.bytes.end(), readBuffer.begin() + static_cast<long>(lists + c.offset));
        msg_t msg;
        MSG_Init(&msg, readBuffer.data(), static_cast<int>(readBuffer.size()));
        msg.cursize = static_cast<int>(readBuffer.size());
        MSG_ReadLong(&msg);
        TestClSnapshots fresh;
        TestCl_ResetSnapshots(&fresh, 0);
        EXPECT_FALSE(TestCl_ParseSnapshot(&msg, 1, &fresh));
        EXPECT_TRUE(msg.overflowed);
        EXPECT_FALSE(fresh.snap.valid);
    }

    // A whole ring is a valid count; a message cut short is dropped; another operation is refused.
    readBuffer = good;
    readBuffer[lists + 4] = 0x08;
    readBuffer[lists + 5] = 0x00;
    msg_t msg;
    MSG_Init(&msg, readBuffer.data(), static_cast<int>(readBuffer.size()));
    msg.cursize = static_cast<int>(readBuffer.size());
    MSG_ReadLong(&msg);
    EXPECT_TRUE(TestCl_ParseSnapshot(&msg, 1, &snaps));
    EXPECT_EQ(snaps.snap.numEntities, NUM_SNAPSHOT_ENTITIES);

    MSG_Init(&msg, readBuffer.data(), static_cast<int>(lists + 10));
    msg.cursize = static_cast<int>(lists + 10);
    MSG_ReadLong(&msg);
    EXPECT_FALSE(TestCl_ParseSnapshot(&msg, 2, &snaps));
    EXPECT_TRUE(msg.overflowed);

    MSG_Init(&msg, readBuffer.data(), static_cast<int>(readBuffer.size()));
    msg.cursize = static_cast<int>(readBuffer.size());
    EXPECT_FALSE(TestCl_ParseSnapshot(&msg, 3, &snaps)); // the acknowledge's first byte is no operation
    EXPECT_TRUE(msg.overflowed);
}

TEST_F(SvSnapshotTest, ServicesAnswerOnlyForAnActiveSlotTheGameFollows)
{
    playerState_s out{};
    clientState_s cs{};
    int archiveTime = 0;
    float pos[3] = {1, 2, 3};
    for (int clientNum : {-1, 0, 1})
    {
        SCOPED_TRACE(clientNum);
        EXPECT_FALSE(SV_GetCurrentClientInfo(clientNum, &out, &cs));
        EXPECT_FALSE(SV_GetArchivedClientInfo(clientNum, &archiveTime, &out, &cs));
        EXPECT_FALSE(SV_GetClientPositionAtTime(clientNum, svs.time - 100, pos));
    }
    EXPECT_EQ(pos[0], 1.0f);
}
} // namespace
