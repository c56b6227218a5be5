// The client's snapshot reader of the tests: the operation, server time, delta number and flags, the
// player state against the kept base, and the three list references, each checked against its ring.
#include "sv_test_snapshot.h"

#include "server/msg_delta.h"
#include "server/sv_snapshot.h"

#include <cstring>

namespace
{
// A ring of the header is usable when its size lies within the server's array.
int RingSize(int headerSize, int arraySize, const void* ring)
{
    return ring && headerSize > 0 && headerSize <= arraySize ? headerSize : 0;
}

int EntityRingSize(const TestClSnapshots* snaps)
{
    return RingSize(svsHeader.numSnapshotEntities, NUM_SNAPSHOT_ENTITIES,
                    svsHeader.snapshotEntities[snaps->clientNum]);
}

int ClientRingSize(const TestClSnapshots* snaps)
{
    return RingSize(svsHeader.numSnapshotClients, NUM_SNAPSHOT_CLIENTS,
                    svsHeader.snapshotClients[snaps->clientNum]);
}

int ActorRingSize(const TestClSnapshots* snaps)
{
    return RingSize(svsHeader.numSnapshotActors, NUM_SNAPSHOT_ACTORS,
                    svsHeader.snapshotActors[snaps->clientNum]);
}

// A slot index (32 bits) and a count (16 bits); false when either lies outside a ring of ringSize.
bool ReadList(msg_t* msg, int ringSize, int* first, int* count)
{
    *first = MSG_ReadLong(msg);
    *count = MSG_ReadShort(msg);
    return !msg->overflowed && *first >= 0 && *first < ringSize && *count >= 0 && *count <= ringSize;
}
} // namespace

void TestCl_ResetSnapshots(TestClSnapshots* snaps, int clientNum)
{
    memset(snaps, 0, sizeof(*snaps));
    snaps->clientNum = clientNum >= 0 && clientNum < MAX_CLIENTS ? clientNum : 0;
    snaps->snap.messageNum = -1;
}

bool TestCl_ParseSnapshot(msg_t* msg, int messageNum, TestClSnapshots* snaps)
{
    if (MSG_ReadByte(msg) != svc_snapshot)
    {
        msg->overflowed = 1;
        return false;
    }
    TestClSnapshot snap{};
    snap.messageNum = messageNum;
    snap.serverTime = MSG_ReadLong(msg);
    const int deltaBack = MSG_ReadByte(msg); // messages back; 0 without a base
    snap.snapFlags = MSG_ReadByte(msg);

    // A base the client no longer keeps leaves the snapshot invalid; the player state is still read
    // against that frame, to get past it.
    const TestClSnapshot* old = nullptr;
    snap.deltaNum = -1;
    snap.valid = true;
    if (deltaBack > 0)
    {
        snap.deltaNum = messageNum - deltaBack;
        old = &snaps->frames[snap.deltaNum & PACKET_MASK];
        snap.valid = old->valid && old->messageNum == snap.deltaNum;
    }
    MSG_ReadDeltaPlayerstate(0, msg, snap.serverTime, old ? &old->ps : nullptr, &snap.ps, true);

    bool lists = ReadList(msg, EntityRingSize(snaps), &snap.firstEntity, &snap.numEntities) &&
                 ReadList(msg, ClientRingSize(snaps), &snap.firstClient, &snap.numClients) &&
                 ReadList(msg, ActorRingSize(snaps), &snap.firstActor, &snap.numActors);
    if (!lists)
        msg->overflowed = 1;
    if (msg->overflowed || !snap.valid)
        return false;

    // Frames of messages that carried no snapshot since the last one are no base any more.
    int oldMessageNum = snaps->snap.messageNum + 1;
    if (snap.messageNum - oldMessageNum >= PACKET_BACKUP)
        oldMessageNum = snap.messageNum - (PACKET_BACKUP - 1);
    for (; oldMessageNum < snap.messageNum; ++oldMessageNum)
        snaps->frames[oldMessageNum & PACKET_MASK].valid = false;

    snaps->frames[snap.messageNum & PACKET_MASK] = snap;
    snaps->snap = snap;
    return true;
}

const entityState_s* TestCl_SnapshotEntity(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i)
{
    int size = EntityRingSize(snaps);
    if (!size || i < 0 || i >= snap->numEntities)
        return nullptr;
    return &svsHeader.snapshotEntities[snaps->clientNum][(snap->firstEntity + i) % size];
}

const clientState_s* TestCl_SnapshotClient(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i)
{
    int size = ClientRingSize(snaps);
    if (!size || i < 0 || i >= snap->numClients)
        return nullptr;
    return &svsHeader.snapshotClients[snaps->clientNum][(snap->firstClient + i) % size];
}

const actorState_s* TestCl_SnapshotActor(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i)
{
    int size = ActorRingSize(snaps);
    if (!size || i < 0 || i >= snap->numActors)
        return nullptr;
    return &svsHeader.snapshotActors[snaps->clientNum][(snap->firstActor + i) % size];
}
