// Reads arbitrary bytes as the client reads a snapshot message, from its operation byte: the snapshot of
// one message against a base the client keeps, then whatever follows as the next message's snapshot
// against the one just read; every state a valid snapshot names is read from the server's rings.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "server/msg_delta.h"
#include "tests/support/sv_test_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int FUZZ_MESSAGE_NUM = 10;

unsigned char g_message[MSG_DECOMPRESS_BUFFER_SIZE];
TestClSnapshots g_snaps;
volatile int g_sink;

void SetUpRings()
{
    for (int i = 0; i < NUM_SNAPSHOT_ENTITIES; ++i)
        svs.snapshotEntities[0][i].number = i & 1023;
    for (int i = 0; i < NUM_SNAPSHOT_CLIENTS; ++i)
        svs.snapshotClients[0][i].clientIndex = i;
    for (int i = 0; i < NUM_SNAPSHOT_ACTORS; ++i)
        svs.snapshotActors[0][i].actorIndex = i & 31;
    svsHeader.numSnapshotEntities = NUM_SNAPSHOT_ENTITIES;
    svsHeader.numSnapshotClients = NUM_SNAPSHOT_CLIENTS;
    svsHeader.numSnapshotActors = NUM_SNAPSHOT_ACTORS;
    svsHeader.snapshotEntities[0] = svs.snapshotEntities[0];
    svsHeader.snapshotClients[0] = svs.snapshotClients[0];
    svsHeader.snapshotActors[0] = svs.snapshotActors[0];
}

// Reads every state the client's latest snapshot names.
void TouchStates()
{
    const TestClSnapshot* snap = &g_snaps.snap;
    int sum = 0;
    for (int i = 0; i < snap->numEntities; ++i)
        sum += TestCl_SnapshotEntity(&g_snaps, snap, i)->number;
    for (int i = 0; i < snap->numClients; ++i)
        sum += TestCl_SnapshotClient(&g_snaps, snap, i)->clientIndex;
    for (int i = 0; i < snap->numActors; ++i)
        sum += TestCl_SnapshotActor(&g_snaps, snap, i)->actorIndex;
    g_sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        SetUpRings();
        started = true;
    }
    if (size > sizeof(g_message))
        return 0;
    memcpy(g_message, data, size);
    msg_t msg;
    MSG_Init(&msg, g_message, sizeof(g_message));
    msg.cursize = static_cast<int>(size);

    // The client keeps the snapshot of the message before, an all-zero player state.
    TestCl_ResetSnapshots(&g_snaps, 0);
    TestClSnapshot& base = g_snaps.frames[(FUZZ_MESSAGE_NUM - 1) & PACKET_MASK];
    base.valid = true;
    base.messageNum = FUZZ_MESSAGE_NUM - 1;
    base.deltaNum = -1;
    base.ps.viewlocked_entNum = 1023;
    g_snaps.snap = base;

    if (TestCl_ParseSnapshot(&msg, FUZZ_MESSAGE_NUM, &g_snaps))
        TouchStates();
    if (!msg.overflowed && msg.readcount < msg.cursize &&
        TestCl_ParseSnapshot(&msg, FUZZ_MESSAGE_NUM + 1, &g_snaps))
        TouchStates();
    return 0;
}
