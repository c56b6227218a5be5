// The client loop's services to the client game with the least behaviour until the client loop is
// built: snapshots come from the parsed ring, their lists from the server's snapshot store, config
// strings from the game state.
#include "client/client.h"

#include "core/com_print.h"
#include "server/sv_local.h"

#include <cassert>

void CL_GetCurrentSnapshotNumber(int localClientNum, int* snapshotNumber, int* serverTime)
{
    const clientActive_t& cl = clients[localClientNum];
    *snapshotNumber = cl.snap.messageNum;
    *serverTime = cl.snap.serverTime;
}

bool CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_s* snapshot)
{
    const clientActive_t& cl = clients[localClientNum];
    if (snapshotNumber > cl.snap.messageNum)
        Com_Error(ERR_DROP, "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum");
    if (cl.snap.messageNum - snapshotNumber >= CL_SNAPSHOT_BACKUP)
        return false;
    const clSnapshot_t& clSnap = cl.snapshots[snapshotNumber & CL_SNAPSHOT_MASK];
    if (!clSnap.valid || clSnap.messageNum != snapshotNumber)
        return false;
    snapshot->snapFlags = clSnap.snapFlags;
    snapshot->ping = clSnap.ping;
    snapshot->serverTime = clSnap.serverTime;
    snapshot->ps = clSnap.ps;
    snapshot->numEntities = clSnap.numEntities;
    snapshot->numClients = clSnap.numClients;
    snapshot->numActors = clSnap.numActors;
    snapshot->entities = clSnap.serverEntities;
    snapshot->clients = clSnap.serverClients;
    snapshot->actors = clSnap.serverActors;
    snapshot->serverCommandSequence = clSnap.serverCommandNum;
    return true;
}

const char* CL_GetConfigString(int localClientNum, int index)
{
    if (!clients || index < 0 || index >= MAX_CONFIGSTRINGS)
        return "";
    const gameState_t& gs = clients[localClientNum].gameState;
    const int offset = gs.stringOffsets[index];
    if (offset <= 0 || offset >= gs.dataCount)
        return "";
    return gs.stringData + offset;
}

namespace
{
// The server's record of this local client's slot: the store's rings are kept per server client.
int ServerClientNum(int localClientNum)
{
    const int clientNum = clientConnections ? clientConnections[localClientNum].clientNum : 0;
    return clientNum >= 0 && clientNum < MAX_CLIENTS ? clientNum : -1;
}

// The store slot of list entry i, or -1 when i is outside the list or the ring has moved past it.
int RingSlot(int first, int count, int i, int next, int ringSize)
{
    // The server writes these rings only in its frame, which runs while this thread waits.
    assert(!com_inServerFrame);
    if (i < 0 || i >= count || first < 0 || first + i >= next || first + i < next - ringSize)
        return -1;
    return (first + i) % ringSize;
}
} // namespace

const entityState_s* CL_GetSnapshotEntity(int localClientNum, const snapshot_s* snap, int i)
{
    const int cn = ServerClientNum(localClientNum);
    if (cn < 0)
        return nullptr;
    const int slot =
        RingSlot(snap->entities, snap->numEntities, i, svs.nextSnapshotEntities[cn], NUM_SNAPSHOT_ENTITIES);
    return slot < 0 ? nullptr : &svs.snapshotEntities[cn][slot];
}

const clientState_s* CL_GetSnapshotClient(int localClientNum, const snapshot_s* snap, int i)
{
    const int cn = ServerClientNum(localClientNum);
    if (cn < 0)
        return nullptr;
    const int slot =
        RingSlot(snap->clients, snap->numClients, i, svs.nextSnapshotClients[cn], NUM_SNAPSHOT_CLIENTS);
    return slot < 0 ? nullptr : &svs.snapshotClients[cn][slot];
}

const actorState_s* CL_GetSnapshotActor(int localClientNum, const snapshot_s* snap, int i)
{
    const int cn = ServerClientNum(localClientNum);
    if (cn < 0)
        return nullptr;
    const int slot =
        RingSlot(snap->actors, snap->numActors, i, svs.nextSnapshotActors[cn], NUM_SNAPSHOT_ACTORS);
    return slot < 0 ? nullptr : &svs.snapshotActors[cn][slot];
}
