// The client's side of a snapshot message, as the test client and the fuzz target read it: the player
// state decoded against the base snapshot the client kept, and the entity, client and actor lists read
// in place from the server's rings (through svsHeader) by slot index and count.
#pragma once

#include "server/sv_local.h"

struct msg_t;

// One snapshot as the client keeps it.
struct TestClSnapshot
{
    bool valid;
    int messageNum; // the channel sequence of the message that carried it
    int deltaNum;   // the message number of its base; -1 without
    int serverTime;
    int snapFlags;
    playerState_s ps;
    int firstEntity; // slot of its first state in the client's entity ring
    int numEntities;
    int firstClient;
    int numClients;
    int firstActor;
    int numActors;
};

// The snapshots the client keeps, by message number mod PACKET_BACKUP, and the latest valid one.
struct TestClSnapshots
{
    int clientNum; // the server slot whose rings the lists index
    TestClSnapshot frames[PACKET_BACKUP];
    TestClSnapshot snap; // the latest valid snapshot (valid false before the first)
};

// Forgets every snapshot; the lists will index the rings of server slot clientNum.
void TestCl_ResetSnapshots(TestClSnapshots* snaps, int clientNum);

// Reads one snapshot from msg, positioned at its operation byte, carried by the message of channel
// sequence messageNum. A valid snapshot is kept and becomes snaps->snap; the frames of messages skipped
// since the last one are forgotten. The snapshot is dropped (false) when its base is not kept, when a
// list's slot or count lies outside its ring, or when the message overflowed; an operation that is not
// a snapshot, or a list outside its ring, also marks the message overflowed.
bool TestCl_ParseSnapshot(msg_t* msg, int messageNum, TestClSnapshots* snaps);

// The i-th state of a list of a kept snapshot, read in place from the server's ring.
const entityState_s* TestCl_SnapshotEntity(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i);
const clientState_s* TestCl_SnapshotClient(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i);
const actorState_s* TestCl_SnapshotActor(const TestClSnapshots* snaps, const TestClSnapshot* snap, int i);
