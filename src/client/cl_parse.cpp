// The client's reading of server messages: the operation loop, server commands, the game state with its
// constant config strings, the system information, the map centre, snapshots and their ring of four,
// and the ring of predicted origins.
#include "client/cl_parse.h"
#include "client/cl_run_summary.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/const_config_strings.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "effects/effects.h"
#include "game_physics/game_physics.h"
#include "server/msg.h"
#include "server/msg_delta.h"
#include "server/sv_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Holds the unpacked body of the message being read. CL_ParseServerMessage reads operations
// straight out of this one buffer, so a second message must not be unpacked before the first has
// been read to its end.
unsigned char s_expandedMessage[MSG_DECOMPRESS_BUFFER_SIZE];
// The snapshot being read. It is copied into the client's state only after its lists have been
// read without overflow, so an abandoned message leaves the newest snapshot and the ring as they
// were.
clSnapshot_t s_workSnapshot;
// The game state is built here and becomes the client's only when it is whole.
gameState_t s_gameStateAside;
// Marks the indexes StoreConfigString has filled in the current game state, so that WriteConstants
// does not replace a text the server sent. It is cleared along with the game state kept aside.
bool s_configStringWritten[MAX_CONFIGSTRINGS];
// Scratch space shared by RebuildSysInfoNames and CL_SystemInfoChanged. Their loops must not be
// nested, since each pair read overwrites the last; an empty key ends both.
char s_infoKey[BIG_INFO_KEY];
char s_infoValue[BIG_INFO_KEY];

// Looks the variable up by name on each call, so one that is not registered counts as off.
bool DvarOn(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar && dvar->current.integer;
}

void StoreConfigString(gameState_t* gs, int index, const char* text)
{
    // Texts are packed end to end with their terminators, and an index holds only an offset. With
    // dataCount at 1, "abc" gets offset 1 and dataCount becomes 5. Storing an index again appends
    // the new text and moves the offset; the old text keeps its space until the next game state.
    const int length = static_cast<int>(strlen(text));
    if (gs->dataCount + length + 1 > MAX_GAMESTATE_CHARS)
        Com_Error(ERR_DROP, PLAIN_TEXT "MAX_GAMESTATE_CHARS exceeded");
    gs->stringOffsets[index] = gs->dataCount;
    memcpy(gs->stringData + gs->dataCount, text, length + 1);
    gs->dataCount += length + 1;
    s_configStringWritten[index] = true;
}

// Writes the constant config strings below `below` (all when -1) that are not written yet; one whose
// index is `below` is passed over, since the sent text takes its place.
const constantConfigString* WriteConstants(gameState_t* gs, const constantConfigString* next, int below)
{
    // The table must be in rising index order and end with a zero index, since the scan stops at
    // the first larger one. With entries 3, 5 and 9 and `below` 5, entry 3 is written, 5 is passed
    // over, and the returned cursor points at 9, where the next call goes on.
    for (; next->configStringNum && (below < 0 || next->configStringNum <= below); ++next)
    {
        const int index = next->configStringNum;
        // The written flag matters when a second block of config strings arrives: its cursor
        // starts again at the head of the table and meets entries that are already stored or were
        // replaced by sent text.
        if (index == below || s_configStringWritten[index])
            continue;
        StoreConfigString(gs, index, next->configString);
    }
    return next;
}

// Keeps the keys of the system information without their values: "\sv_cheats\0\sv_pure\1" becomes
// "\sv_cheats\sv_pure" with numDvarNames 2.
void RebuildSysInfoNames(gameState_t* gs, const char* info)
{
    gs->sysInfoDvarNames[0] = 0;
    gs->numDvarNames = 0;
    size_t used = 0;
    const char* head = info;
    for (;;)
    {
        Info_NextPair(&head, s_infoKey, s_infoValue);
        if (!s_infoKey[0])
            break;
        const size_t keyLength = strlen(s_infoKey);
        // One byte for the backslash and one for the terminator are needed beside the key, hence
        // the test with >=. `used` leaves the terminator out, so the next key's backslash
        // overwrites it.
        if (used + keyLength + 1 >= CL_SYSINFO_DVAR_NAMES_CHARS)
            Com_Error(ERR_DROP, PLAIN_TEXT "CL_ParseGamestate: systemInfo too large");
        gs->sysInfoDvarNames[used] = '\\';
        memcpy(gs->sysInfoDvarNames + used + 1, s_infoKey, keyLength + 1);
        used += keyLength + 1;
        ++gs->numDvarNames;
    }
}

void ParseMapCenterFrom(const gameState_t* gs)
{
    // Config string 12 holds the centre as three numbers. An index that was not written has offset
    // 0, the empty string, from which sscanf takes nothing, so cls.mapCenter keeps what it had; a
    // short text changes only the leading coordinates.
    sscanf(gs->stringData + gs->stringOffsets[12], "%f %f %f", &cls.mapCenter[0], &cls.mapCenter[1],
           &cls.mapCenter[2]);
}

// Reads one list header: the ring slot of the first state and the count.
void ParseListHeader(msg_t* msg, int* first, int* count)
{
    // After an overflow both outputs stay as they were, which for a snapshot is the zero its
    // memset left.
    if (msg->overflowed)
        return;
    *first = MSG_ReadLong(msg);
    *count = MSG_ReadShort(msg);
}

// The running position of a list whose first state sits at `slot` of a ring of ringSize, taken from the
// server's record of the message that carried it; -1 when the record is gone or disagrees with the
// message.
int ResolvePosition(int recorded, int recordedCount, int slot, int count, int ringSize)
{
    // Slot and count come from the message, so they are checked before use. A count equal to the
    // ring size is still a legal list.
    if (slot < 0 || slot >= ringSize || count < 0 || count > ringSize)
        return -1;
    // The message gives only a slot, while the record gives a position that keeps growing. In a
    // ring of 100, recorded position 250 fits slot 50 and no other. Comparing the counts as well
    // catches a record that belongs to another message.
    if (recorded < 0 || recorded % ringSize != slot || recordedCount != count)
        return -1;
    return recorded;
}

// Finds the server's frame of the message that carried the snapshot: the server keeps the frames of
// its last PACKET_BACKUP messages, and clears the oldest when it starts the next.
void ResolveStore(clSnapshot_t* snap, int clientNum)
{
    Sys_AssertLockStep();
    // Every position starts at -1, which ListWhole refuses, so each early return below leaves a
    // snapshot whose lists read as unavailable.
    snap->store = {clientNum, -1, -1, -1};
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !svs.clients)
        return;
    const client_t* server = &svs.clients[clientNum];
    // outgoingSequence is the number the next message will get, so the newest one sent gives 1.
    // With 100 next, message 98 gives 2. Zero or less means this server has not sent such a
    // message; PACKET_BACKUP or more means its frame slot has been taken over.
    const int back = server->header.netchan.outgoingSequence - snap->messageNum;
    if (back < 1 || back >= PACKET_BACKUP)
        return;
    const clientSnapshot_t* frame = &server->frames[snap->messageNum & PACKET_MASK];
    snap->store.entities = ResolvePosition(frame->first_entity, frame->num_entities, snap->serverEntities,
                                           snap->numEntities, NUM_SNAPSHOT_ENTITIES);
    snap->store.clients = ResolvePosition(frame->first_client, frame->num_clients, snap->serverClients,
                                          snap->numClients, NUM_SNAPSHOT_CLIENTS);
    snap->store.actors = ResolvePosition(frame->first_actor, frame->num_actors, snap->serverActors,
                                         snap->numActors, NUM_SNAPSHOT_ACTORS);
}

// A list is whole while the server has written less than a ring's worth past its first state, and
// the server's positions have not started over (a new level) since.
bool ListWhole(int first, int count, int next, int ringSize)
{
    // With a ring of 100 and a list at 250, a `next` of 350 still leaves slot 50 intact, and 351
    // means it has been overwritten. The middle test fails when the server's counter has gone back
    // below the end of the list.
    return first >= 0 && first + count <= next && next - first <= ringSize;
}

// The number indexes the per-client arrays in svs, so each reader of the store must pass this test
// before touching them.
bool ClientNumInStore(int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_CLIENTS;
}
} // namespace

// ---- the operation loop -----------------------------------------------------------------------------

void CL_ParseServerMessage(int localClientNum, msg_t* msg)
{
    msg_t expanded;
    MSG_Init(&expanded, s_expandedMessage, sizeof(s_expandedMessage));
    const int left = msg->cursize - msg->readcount;
    if (left > MSG_DECOMPRESS_BUFFER_SIZE)
        Com_Error(ERR_DROP, PLAIN_TEXT "Compressed msg overflow in CL_ParseServerMessage");
    // The body is unpacked whole before any operation is read. An empty body gives size 0, so the
    // first read overflows and the message is discarded below.
    expanded.cursize = left > 0 ? MSG_ReadBitsCompress(msg->data + msg->readcount, left, s_expandedMessage,
                                                       sizeof(s_expandedMessage))
                                : 0;
    while (!expanded.overflowed)
    {
        const int op = MSG_ReadByte(&expanded);
        // Overflow is tested before the operation is used, because a byte read past the end means
        // nothing.
        if (expanded.overflowed || op == svc_EOF)
            break;
        switch (op)
        {
        case svc_nop:
            break;
        case svc_serverCommand:
            CL_ParseCommandString(localClientNum, &expanded);
            break;
        case svc_gamestate:
            CL_ParseGamestate(localClientNum, &expanded);
            break;
        case svc_snapshot:
            CL_ParseSnapshot(localClientNum, &expanded);
            break;
        default:
            // Operations carry no length, so an unknown one cannot be skipped and the rest of the
            // message is given up. Operations already handled in this message keep their effect.
            Com_PrintError(CON_CHANNEL_ERROR, "CL_ParseServerMessage: Illegible server message %d\n", op);
            MSG_Discard(msg);
            return;
        }
    }
    // The readers mark overflow on the local unpacked message, so the failure is passed on to the
    // caller's own message here. A body that runs out without svc_EOF ends this way too.
    if (expanded.overflowed)
        MSG_Discard(msg);
}

void CL_ParseCommandString(int localClientNum, msg_t* msg)
{
    clientConnection_t* clc = &clientConnections[localClientNum];
    const int seq = MSG_ReadLong(msg);
    char text[MSG_MAX_STRING_CHARS];
    MSG_ReadString(msg, text, sizeof(text));
    // Number and text are both read before this test, so a repeated command still moves the read
    // position on to the next operation. Only a number above the last one is taken; equal and
    // older ones are dropped.
    if (msg->overflowed || seq <= clc->serverCommandSequence)
        return;
    // The number and its text must change together: CL_WritePacket sends this number in its header
    // and hashes the text stored under it into the key of the user commands.
    clc->serverCommandSequence = seq;
    I_strncpyz(clc->serverCommands[seq & (CL_MAX_RELIABLE_COMMANDS - 1)], text, CL_RELIABLE_COMMAND_CHARS);
}

// ---- the game state ---------------------------------------------------------------------------------

void CL_ParseGamestate(int localClientNum, msg_t* msg)
{
    clientActive_t* cl = &clients[localClientNum];
    clientConnection_t* clc = &clientConnections[localClientNum];
    // When the server runs in this process the saved variables are in use by it too, so they are
    // reset only for a client without one.
    if (!com_sv_running->current.enabled)
        Dvar_ResetDvars(DVAR_SAVED, DVAR_SOURCE_INTERNAL);
    Con_Close(localClientNum);
    clc->connectPacketCount = 0;
    CL_ClearState(localClientNum);
    MSG_ClearLastReferencedEntity(msg);
    cls.mapCenter[0] = cls.mapCenter[1] = cls.mapCenter[2] = 0.0f;

    // Taken as it stands, even when lower than before: this is the new starting point against
    // which CL_ParseCommandString judges later commands.
    clc->serverCommandSequence = MSG_ReadLong(msg);
    gameState_t* gs = &s_gameStateAside;
    memset(gs, 0, sizeof(*gs));
    memset(s_configStringWritten, 0, sizeof(s_configStringWritten));
    // Offset 0 stays an empty string, the text of every index that neither the server nor the
    // constant table fills.
    gs->dataCount = 1;

    for (;;)
    {
        const int op = MSG_ReadByte(msg);
        if (msg->overflowed)
            return;
        if (op == svc_EOF)
            break;
        if (op != svc_configstring)
        {
            Com_PrintError(CON_CHANNEL_ERROR, "CL_ParseGamestate: bad command byte %d\n", op);
            MSG_Discard(msg);
            return;
        }
        // Each block walks the constant table from its head again; the written flags keep finished
        // indexes from being stored twice.
        const constantConfigString* constant = constantConfigStrings;
        const int count = MSG_ReadShort(msg);
        int index = -1;
        for (int i = 0; i < count && !msg->overflowed; ++i)
        {
            // A set bit means the index after the previous one, and a clear bit is followed by the
            // full number. After 20, a set bit gives 21. Starting from -1 lets a set bit on the
            // first string mean index 0.
            if (MSG_ReadBit(msg))
                ++index;
            else
                index = MSG_ReadBits(msg, MAX_CONFIGSTRING_BITS);
            if (msg->overflowed)
                return;
            // Must come before the index is used, since it selects the offset and the flag that
            // StoreConfigString writes.
            if (index < 0 || index >= MAX_CONFIGSTRINGS)
                Com_Error(ERR_DROP, PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS");
            const char* text = MSG_ReadBigString(msg);
            if (msg->overflowed)
                return;
            // Constants up to this index go in first, and the one with the same index is passed
            // over for good, as the cursor moves beyond it.
            constant = WriteConstants(gs, constant, index);
            // Index 1 is the system information. Its list of names is built from the text as sent,
            // and CL_SystemInfoChanged reads the same string later.
            if (index == 1)
                RebuildSysInfoNames(gs, text);
            StoreConfigString(gs, index, text);
        }
        if (msg->overflowed)
            return;
        // With -1 the rest of the table is written, which covers the constants above the last
        // index sent. The map centre has to wait for this, as its string may be one of them.
        WriteConstants(gs, constant, -1);
        ParseMapCenterFrom(gs);
    }

    // Whole: the store becomes the client's.
    memcpy(&cl->gameState, gs, sizeof(*gs));
    // Later snapshots use this number to find the client's lists in the server's store, and
    // checksumFeed becomes part of the key CL_WritePacket codes user commands with.
    clc->clientNum = MSG_ReadLong(msg);
    clc->checksumFeed = MSG_ReadLong(msg);
    // Has to follow the copy above, because it reads config string 1 from the client's own game
    // state.
    CL_SystemInfoChanged(localClientNum);
    CL_DownloadsComplete(localClientNum);
    // A byte stands before each of the two sections that follow. Its value is not tested, but it
    // must be consumed to keep the reading in step.
    MSG_ReadByte(msg);
    DynEnt_ReadGameState(*msg, localClientNum);
    MSG_ReadByte(msg);
    Destructible_ReadGameState(*msg, localClientNum);
    Dvar_SetIntByName("cl_paused", 0);
}

void CL_SystemInfoChanged(int localClientNum)
{
    clientActive_t* cl = &clients[localClientNum];
    const char* systemInfo = CL_GetConfigString(localClientNum, 1);
    // CL_WritePacket puts this number, cut to one byte, at the head of each packet.
    cl->serverId = atoi(Info_ValueForKey(systemInfo, "sv_serverid"));
    if (!atoi(Info_ValueForKey(systemInfo, "sv_cheats")))
        Dvar_SetCheatState();
    // With the server in the same process, the variables named here are already the server's own,
    // so there is nothing to copy.
    if (com_sv_running->current.enabled)
        return;
    // The server may set only the console variables that are system information.
    const char* head = systemInfo;
    for (;;)
    {
        Info_NextPair(&head, s_infoKey, s_infoValue);
        if (!s_infoKey[0])
            break;
        const dvar_s* dvar = Dvar_FindVar(s_infoKey);
        // A name that is not registered is passed over rather than created.
        if (dvar && (dvar->flags & DVAR_SYSTEMINFO))
            Dvar_SetFromStringByName(s_infoKey, s_infoValue);
    }
}

void CL_ParseMapCenter(int localClientNum)
{
    // The old centre is not cleared first, so it survives when the string holds no numbers.
    ParseMapCenterFrom(&clients[localClientNum].gameState);
}

// ---- snapshots --------------------------------------------------------------------------------------

void CL_ParsePacketEntities(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                            clSnapshot_t* newframe)
{
    // Only the slot and count are in the message. The states stay in the server's ring, so nothing
    // is decoded against the old frame; ResolveStore later turns the slot into a position. Clients
    // and actors work the same way.
    ParseListHeader(msg, &newframe->serverEntities, &newframe->numEntities);
    if (!msg->overflowed && (DvarOn("cl_shownuments") || DvarOn("msg_dumpEnts")))
        Com_Printf(CON_CHANNEL_CLIENT, "Entities in packet: %i\n", newframe->numEntities);
}

void CL_ParsePacketClients(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                           clSnapshot_t* newframe)
{
    ParseListHeader(msg, &newframe->serverClients, &newframe->numClients);
    if (!msg->overflowed && DvarOn("cl_shownuments"))
        Com_Printf(CON_CHANNEL_CLIENT, "Clients in packet: %i\n", newframe->numClients);
}

void CL_ParsePacketActors(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                          clSnapshot_t* newframe)
{
    ParseListHeader(msg, &newframe->serverActors, &newframe->numActors);
    if (!msg->overflowed && DvarOn("cl_shownuments"))
        Com_Printf(CON_CHANNEL_CLIENT, "Actors in packet: %i\n", newframe->numActors);
}

void CL_ParseSnapshot(int localClientNum, msg_t* msg)
{
    clientActive_t* cl = &clients[localClientNum];
    clientConnection_t* clc = &clientConnections[localClientNum];
    clSnapshot_t* snap = &s_workSnapshot;
    memset(snap, 0, sizeof(*snap));
    // Records the newest server command known at this point, including those read earlier in the
    // same message.
    snap->serverCommandNum = clc->serverCommandSequence;
    snap->serverTime = MSG_ReadLong(msg);
    snap->messageNum = clc->serverMessageSequence;
    const int deltaBack = MSG_ReadByte(msg);
    // The byte counts messages back to the base: 3 in message 100 means base 97. Zero means the
    // snapshot is coded against nothing.
    snap->deltaNum = deltaBack ? snap->messageNum - deltaBack : -1;
    snap->snapFlags = MSG_ReadByte(msg);

    clSnapshot_t* old = nullptr;
    if (snap->deltaNum > 0)
    {
        old = &cl->snapshots[snap->deltaNum & CL_SNAPSHOT_MASK];
        // The slot is marked invalid when its message was skipped or carried no snapshot this
        // client kept.
        if (!old->valid)
        {
            Com_PrintError(CON_CHANNEL_CLIENT, "Delta from invalid frame (not supposed to happen!).\n");
            MSG_Discard(msg);
            return;
        }
        // The ring has four slots, so messages 97 and 101 share slot 1. A valid slot may therefore
        // hold a newer snapshot than the base asked for, and decoding against it would give wrong
        // values.
        if (old->messageNum != snap->deltaNum)
        {
            Com_DPrintf(CON_CHANNEL_CLIENT, "Delta frame too old.\n");
            MSG_Discard(msg);
            return;
        }
    }
    snap->valid = 1;

    MSG_ReadDeltaPlayerstate(localClientNum, msg, snap->serverTime, old ? &old->ps : nullptr, &snap->ps,
                             true);
    MSG_ClearLastReferencedEntity(msg);
    CL_ParsePacketEntities(cl, msg, snap->serverTime, old, snap);
    MSG_ClearLastReferencedEntity(msg);
    CL_ParsePacketClients(cl, msg, snap->serverTime, old, snap);
    MSG_ClearLastReferencedEntity(msg);
    CL_ParsePacketActors(cl, msg, snap->serverTime, old, snap);
    // Last exit before the client's state changes. A cut-off message leaves the previous snapshot
    // current.
    if (msg->overflowed)
        return;
    // Needs the slots and counts just read, and clientNum from the game state.
    ResolveStore(snap, clc->clientNum);

    // The ring slots of the messages skipped since the newest snapshot hold no base any more.
    int skipped = cl->snap.messageNum + 1;
    // At most three slots need clearing, since the new snapshot fills the fourth. Going from
    // message 10 to 20, the start moves from 11 to 17, and 17, 18 and 19 clear slots 1, 2 and 3
    // while 20 takes slot 0.
    if (snap->messageNum - skipped > CL_SNAPSHOT_BACKUP - 1)
        skipped = snap->messageNum - (CL_SNAPSHOT_BACKUP - 1);
    for (; skipped < snap->messageNum; ++skipped)
        cl->snapshots[skipped & CL_SNAPSHOT_MASK].valid = 0;

    // Must come before the next assignment, which overwrites the old server time.
    cl->oldSnapServerTime = cl->snap.serverTime;
    cl->snap = *snap;
    // Stays 999 when no recorded packet is old enough to match.
    cl->snap.ping = 999;
    for (int i = 0; i < CL_PACKET_BACKUP; ++i)
    {
        // Goes from the newest packet back to the first whose server time the player's commandTime
        // has reached, so the ping is the time since that packet left. With commandTime 5000, a
        // packet for 5050 is passed over; one for 5000 sent at 300 gives 80 when the clock reads
        // 380.
        const outPacket_t* packet = &cl->outPackets[(clc->netchan.outgoingSequence - 1 - i) & CL_PACKET_MASK];
        if (cl->snap.ps.commandTime >= packet->p_serverTime)
        {
            cl->snap.ping = cls.realtime - packet->p_realtime;
            break;
        }
    }
    // Stored after the ping is known, so the ring copy carries it too. The slot follows the
    // message number, which is how a later delta finds its base.
    cl->snapshots[cl->snap.messageNum & CL_SNAPSHOT_MASK] = cl->snap;
    cl->newSnapshots = 1;
    ++cl_runCounts.snapshots;
}

// ---- the snapshot store -----------------------------------------------------------------------------

bool CL_SnapshotListsAvailable(const clSnapshot_t* snap)
{
    Sys_AssertLockStep();
    const clSnapshotStore_t& store = snap->store;
    // True only if all three lists can still be read. An unresolved list fails even when its count
    // is zero. The answer holds until the server writes further snapshots, which is why the
    // single-state readers test their list again.
    if (!ClientNumInStore(store.clientNum))
        return false;
    const int c = store.clientNum;
    return ListWhole(store.entities, snap->numEntities, svs.nextSnapshotEntities[c], NUM_SNAPSHOT_ENTITIES) &&
           ListWhole(store.clients, snap->numClients, svs.nextSnapshotClients[c], NUM_SNAPSHOT_CLIENTS) &&
           ListWhole(store.actors, snap->numActors, svs.nextSnapshotActors[c], NUM_SNAPSHOT_ACTORS);
}

const entityState_s* CL_GetSnapshotEntity(const snapshot_s* snap, int index)
{
    Sys_AssertLockStep();
    const clSnapshotStore_t& store = snap->store;
    // Null covers an index outside the list, a position that was not resolved and slots the server
    // has since reused, so callers must test each result.
    if (!ClientNumInStore(store.clientNum) || index < 0 || index >= snap->numEntities ||
        !ListWhole(store.entities, snap->numEntities, svs.nextSnapshotEntities[store.clientNum],
                   NUM_SNAPSHOT_ENTITIES))
        return nullptr;
    // A list may run over the end of the ring: in a ring of 100, position 250 and index 60 give
    // slot 10. The pointer leads into the server's ring and is no copy, so its contents change
    // once the slot is reused.
    return &svs.snapshotEntities[store.clientNum][(store.entities + index) % NUM_SNAPSHOT_ENTITIES];
}

// A client state of a parsed or a handed-out snapshot; null once its slots are reused.
static const clientState_s* StoreClient(const clSnapshotStore_t& store, int numClients, int index)
{
    // Takes the store and count instead of a snapshot because the parsed and the handed-out
    // snapshot are different types that share this lookup.
    Sys_AssertLockStep();
    if (!ClientNumInStore(store.clientNum) || index < 0 || index >= numClients ||
        !ListWhole(store.clients, numClients, svs.nextSnapshotClients[store.clientNum], NUM_SNAPSHOT_CLIENTS))
        return nullptr;
    return &svs.snapshotClients[store.clientNum][(store.clients + index) % NUM_SNAPSHOT_CLIENTS];
}

const clientState_s* CL_GetSnapshotClient(const snapshot_s* snap, int index)
{
    return StoreClient(snap->store, snap->numClients, index);
}

const clientState_s* CL_SnapshotClientState(const clSnapshot_t* snap, int index)
{
    return StoreClient(snap->store, snap->numClients, index);
}

const actorState_s* CL_GetSnapshotActor(const snapshot_s* snap, int index)
{
    Sys_AssertLockStep();
    const clSnapshotStore_t& store = snap->store;
    if (!ClientNumInStore(store.clientNum) || index < 0 || index >= snap->numActors ||
        !ListWhole(store.actors, snap->numActors, svs.nextSnapshotActors[store.clientNum],
                   NUM_SNAPSHOT_ACTORS))
        return nullptr;
    return &svs.snapshotActors[store.clientNum][(store.actors + index) % NUM_SNAPSHOT_ACTORS];
}

// ---- predicted origins ------------------------------------------------------------------------------

void CL_SavePredictedOriginForServerTime(clientActive_t* cl, int serverTime, const float* origin,
                                         const float* velocity, int bobCycle, int movementDir)
{
    // clientArchiveIndex is the slot to be written next, so the newest entry lies one before it.
    // Adding the size first keeps the result from going negative: index 0 leads to the last slot.
    const int last = (cl->clientArchiveIndex + CL_CLIENT_ARCHIVE_SIZE - 1) % CL_CLIENT_ARCHIVE_SIZE;
    // Several packets can go out with the same predicted data; storing it once keeps repeats from
    // pushing older entries out of the ring.
    if (cl->clientArchive[last].serverTime == serverTime)
        return;
    ClientArchiveData* entry = &cl->clientArchive[cl->clientArchiveIndex];
    entry->serverTime = serverTime;
    memcpy(entry->origin, origin, sizeof(entry->origin));
    memcpy(entry->velocity, velocity, sizeof(entry->velocity));
    entry->bobCycle = bobCycle;
    entry->movementDir = movementDir;
    // Moves on to what is the oldest entry once the ring is full, the one the next save replaces.
    cl->clientArchiveIndex = (cl->clientArchiveIndex + 1) % CL_CLIENT_ARCHIVE_SIZE;
}

bool CL_GetPredictedOriginForServerTime(clientActive_t* cl, int serverTime, float* origin, float* velocity,
                                        int* bobCycle, int* movementDir)
{
    for (int i = 1; i <= CL_CLIENT_ARCHIVE_SIZE; ++i)
    {
        const ClientArchiveData* entry =
            &cl->clientArchive[(cl->clientArchiveIndex + CL_CLIENT_ARCHIVE_SIZE - i) %
                               CL_CLIENT_ARCHIVE_SIZE];
        // The search runs from the newest entry back, so with rising times the first one not later
        // than the request is the nearest. Among 100, 150 and 200, a request for 170 gives 150.
        if (entry->serverTime > serverTime)
            continue;
        memcpy(origin, entry->origin, sizeof(entry->origin));
        memcpy(velocity, entry->velocity, sizeof(entry->velocity));
        *bobCycle = entry->bobCycle;
        *movementDir = entry->movementDir;
        // An earlier entry still counts as success; the message only tells that the time differs.
        if (entry->serverTime != serverTime)
            Com_Printf(CON_CHANNEL_CLIENT,
                       "Couldn't find exact match for servertime %i, using servertime %i\n", serverTime,
                       entry->serverTime);
        return true;
    }
    // Reached when every entry is later than the time asked for. The outputs have not been
    // written, so the caller must not use them.
    return false;
}
