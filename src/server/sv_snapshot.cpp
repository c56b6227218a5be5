// Snapshots: the frames kept per client and the rings their states are copied into, the building of a
// snapshot from the game's tables and the client's eye, the snapshot message with its pacing and its
// overflow recovery, and the shared header the message writers and the client read.
#include "server/sv_snapshot.h"

#include "cgame/cg_local.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_server.h"
#include "platform/sys_services.h"
#include "script/scr_stringlist.h"
#include "server/sv_world_data.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

// Gets each due client its snapshot in two passes over the client table. The first finds what the
// client's eye can see and copies those states, with the connected clients and the actors in use,
// into rings kept for that client. Then svsHeader is refreshed, and the second pass codes the
// messages, which carry the player state but only a ring slot and a count for each list. All
// messages share tempSnapshotMsgBuf, so one client's message is begun, written and ended before
// the next is begun. The last functions answer questions about a client's state and position from
// the game's current data.
serverStaticHeader_t svsHeader;
unsigned char* tempSnapshotMsgBuf;

namespace
{
// A ring write position reaching this ends the program: the map restarts long before (SV_CheckOverflow).
constexpr int SNAPSHOT_POSITION_LIMIT = 0x7FFFFFFE;
// A delta frame this many messages back or more is no longer kept.
constexpr int SNAPSHOT_DELTA_TOO_OLD = 3;
// A client's limit is passed on plus one, so this one arrives as 10000, fails the test against
// 9999 in SV_WriteSnapshotToClient, and stays until a message without delta sets the low limit
// again.
constexpr int MAX_SNAPSHOT_ENTITY_UNLIMITED = 9999;
constexpr int MAX_SNAPSHOT_ENTITY_NO_DELTA = 3;
constexpr int BPS_WINDOW_SIZE = 20;
constexpr int FRAGMENT_RESEND_MSEC = 50; // per sending pass over a fragmented message
constexpr int CLIENT_MASK_BITS = 64;     // entityShared_t::clientMask

// r.svFlags
constexpr int SVF_BROADCAST = 0x8 | 0x10;
constexpr int SVF_SEND_TARGETNAME = 0x100;

// Lean of the eye: the view roll and the sideways distance at full lean.
constexpr float EYE_LEAN_ROLL = 16.0f;
constexpr float EYE_LEAN_DIST = 20.0f;

// States are stored at position modulo ring size, so a smaller ring would let a new snapshot
// overwrite entities of a frame that client->frames still holds.
static_assert(NUM_SNAPSHOT_ENTITIES >= PACKET_BACKUP * MAX_SNAPSHOT_ENTITIES,
              "the entity ring holds the last four snapshots");
// SV_CopySnapshotActors moves to the ring's start when the rest is too short, and that helps only
// if a full set fits from there.
static_assert(NUM_SNAPSHOT_ACTORS >= MAX_ACTORS, "one snapshot's actors fit the ring without wrapping");
// The SV_EmitPacket functions write each count with MSG_WriteShort, so a count must stay below
// 0x8000 to keep clear of the sign bit.
static_assert(MAX_SNAPSHOT_ENTITIES < 0x8000 && NUM_SNAPSHOT_ACTORS < 0x8000, "counts travel in 16 bits");

// The copies into the rings hold the processor's locked-cache mutex; a fatal error on the way out
// releases it.
class LockedCacheCopy
{
  public:
    LockedCacheCopy() { LCLockMutex(); }
    ~LockedCacheCopy() { LCUnlockMutex(); }
    // A copy would unlock the mutex a second time when it is destroyed.
    LockedCacheCopy(const LockedCacheCopy&) = delete;
    LockedCacheCopy& operator=(const LockedCacheCopy&) = delete;
};

// A zombie still gets a snapshot, but SV_BuildClientSnapshot leaves its three counts at zero.
// Clients in other states get only the command number and the end marker.
bool SV_ClientSendsSnapshot(const client_t* client)
{
    return client->header.state == CS_ACTIVE || client->header.state == CS_ZOMBIE;
}

// The pointer must point into svs.clients, since the number is its distance from the start of that
// array.
int SV_ClientNumOf(const client_t* client)
{
    return static_cast<int>(client - svs.clients);
}

bool SV_IsLoopback(const client_t* client)
{
    return client->header.netchan.remoteAddress.type == NA_LOOPBACK;
}

// The table is stepped through in bytes, because the size of a game entity is known only from what
// SV_LocateGameData registered.
gentity_s* SV_GentityForNum(int number)
{
    return reinterpret_cast<gentity_s*>(sv.gentities + static_cast<size_t>(number) * sv.gentitySize);
}

// position + count as a ring write position; reaching the limit is fatal.
int SV_AdvanceRingPosition(int position, int count, const char* name)
{
    // The sum is taken in 64 bits so that it can't overflow before the test: 0x7FFFFFF0 + 512 no
    // longer fits an int, yet compares correctly here.
    int64_t next = static_cast<int64_t>(position) + count;
    if (next >= SNAPSHOT_POSITION_LIMIT)
    {
        Com_Error(ERR_FATAL, PLAIN_TEXT "%s wrapped", name);
        Com_ErrorAbort();
    }
    return static_cast<int>(next);
}

uint16_t SV_TargetnameHash(gentity_s* gent, const entityShared_t* r)
{
    // The stored offset is one too high, so zero means the game has registered none, and every
    // entity then gets hash 0.
    if (!(r->svFlags & SVF_SEND_TARGETNAME) || !sv.gentityTargetnameOffset)
        return 0;
    uint16_t name;
    memcpy(&name, reinterpret_cast<const uint8_t*>(gent) + sv.gentityTargetnameOffset - 1, sizeof(name));
    if (!name)
        return 0;
    const char* text = SL_ConvertToString(name, SCRIPTINSTANCE_SERVER);
    // Only the low 16 bits of the hash are kept, so two names can share a value, and a name can
    // also hash to the 0 that stands for no name.
    return static_cast<uint16_t>(Scr_GetHashCode(text, static_cast<unsigned>(strlen(text))));
}

// Until the game has registered both its actor table and the in-use offset, no actor counts as in
// use and snapshots carry none.
bool SV_GameActorInUse(int actorNum)
{
    if (!sv.gameActors || !sv.gameActorInuseOffset)
        return false;
    int inuse;
    memcpy(&inuse,
           reinterpret_cast<const uint8_t*>(sv.gameActors) +
               static_cast<size_t>(actorNum) * sv.gameActorSize + sv.gameActorInuseOffset - 1,
           sizeof(inuse));
    return inuse != 0;
}

// The client mask has a bit for each of the first 64 client numbers; the others are never hidden.
bool SV_ClientMaskHides(const entityShared_t* r, int clientNum)
{
    if (clientNum >= CLIENT_MASK_BITS)
        return false;
    // Client 37 is bit 5 of word 1: 37 >> 5 is 1 and 37 & 31 is 5. The test above keeps the word
    // index at 0 or 1.
    return (static_cast<unsigned>(r->clientMask[clientNum >> 5]) >> (clientNum & 31)) & 1;
}

bool SV_ClusterVisible(const uint8_t* pvs, int cluster)
{
    // The set has one bit per cluster, so cluster 19 is bit 3 of byte 2. A negative cluster is in
    // no set and must not reach the index.
    return cluster >= 0 && (pvs[cluster >> 3] & (1 << (cluster & 7)));
}

// Any listed cluster in the set; past a full list, any cluster from the last listed up to lastCluster.
bool SV_EntityInPVS(const svEntity_s* svEnt, const uint8_t* pvs)
{
    // Needs at least one listed cluster, because the range below starts at entry count - 1.
    // SV_AddEntitiesVisibleFromPoint handles an entity with none before it calls this.
    int count = svEnt->numClusters < 16 ? svEnt->numClusters : 16;
    for (int i = 0; i < count; ++i)
        if (SV_ClusterVisible(pvs, svEnt->clusternums[i]))
            return true;
    if (!svEnt->lastCluster)
        return false;
    // With 40 as the last listed cluster and lastCluster 43, clusters 40 to 43 are tested. The
    // range can take in clusters the entity doesn't touch, so it errs towards sending.
    for (int c = svEnt->clusternums[count - 1]; c <= svEnt->lastCluster; ++c)
        if (SV_ClusterVisible(pvs, c))
            return true;
    return false;
}

// The client game shows the snapshot whose frame (and ring space) the next message would reuse.
bool SV_ClientShowsReusedFrame(const client_t* client)
{
    if (!cgArray || !cgArray->snap)
        return false;
    // Going back PACKET_BACKUP messages lands on the same index as the next message: with four
    // frames, message 10 reuses frame 2, which held message 6. The server times tell whether that
    // frame is the one on show.
    int reused = (client->header.netchan.outgoingSequence - PACKET_BACKUP) & PACKET_MASK;
    return cgArray->snap->serverTime == client->frames[reused].serverTime;
}

// Moves both 20-step windows on by one and sums them on the way. The caller makes sure numclients
// is above zero, as the print divides by it.
void SV_UpdateAverageBPS(int numclients)
{
    float ave = 0.0f;
    float uave = 0.0f;
    for (int i = 0; i < BPS_WINDOW_SIZE - 1; ++i)
    {
        sv.bpsWindow[i] = sv.bpsWindow[i + 1];
        ave += static_cast<float>(sv.bpsWindow[i]);
        sv.ubpsWindow[i] = sv.ubpsWindow[i + 1];
        uave += static_cast<float>(sv.ubpsWindow[i]);
    }
    sv.bpsWindow[BPS_WINDOW_SIZE - 1] = sv.bpsTotalBytes;
    ave += static_cast<float>(sv.bpsTotalBytes);
    sv.ubpsWindow[BPS_WINDOW_SIZE - 1] = sv.ubpsTotalBytes;
    uave += static_cast<float>(sv.ubpsTotalBytes);
    if (sv.bpsTotalBytes >= sv.bpsMaxBytes)
        sv.bpsMaxBytes = sv.bpsTotalBytes;
    if (sv.ubpsTotalBytes >= sv.ubpsMaxBytes)
        sv.ubpsMaxBytes = sv.ubpsTotalBytes;
    // The line is printed on every twentieth step only; the windows and the peaks are updated on
    // each.
    if (++sv.bpsWindowSteps < BPS_WINDOW_SIZE)
        return;
    sv.bpsWindowSteps = 0;
    ave /= static_cast<float>(BPS_WINDOW_SIZE);
    uave /= static_cast<float>(BPS_WINDOW_SIZE);
    // Nothing sent uncompressed in the window: no ratio.
    float comp_ratio = uave != 0.0f ? 1.0f - ave / uave : 0.0f;
    // This holds the sum of the percentages, and the print divides it by ucompNum. With averages
    // of 600 bytes sent and 1000 uncompressed the ratio is 0.4, so 40 is added.
    sv.ucompAve += comp_ratio * 100.0f;
    ++sv.ucompNum;
    Com_DPrintf(CON_CHANNEL_SERVER,
                "bpspc(%2.0f) bps(%2.0f) pk(%i) ubps(%2.0f) upk(%i) cr(%2.2f) acr(%2.2f)\n",
                ave / static_cast<float>(numclients), ave, sv.bpsMaxBytes, uave, sv.ubpsMaxBytes,
                comp_ratio * 100.0f, sv.ucompAve / static_cast<float>(sv.ucompNum));
}

// The frame the player state of the next snapshot is coded against, or null; *deltaNum is how many
// messages back it is (0 without).
const clientSnapshot_t* SV_DeltaFrame(const client_t* client, int* deltaNum)
{
    *deltaNum = 0;
    const clientHeader_t* header = &client->header;
    // Without an acknowledged message there is nothing the client is known to hold, so the player
    // state is coded without an old one.
    if (header->deltaMessage <= 0 || header->state != CS_ACTIVE)
        return nullptr;
    // Only 1 and 2 pass the tests below. With message 20 next, an acknowledged 18 gives 2 and is
    // used, while 17 gives 3 and is refused.
    int back = header->netchan.outgoingSequence - header->deltaMessage;
    if (back >= SNAPSHOT_DELTA_TOO_OLD)
    {
        if (sv_showPingSpam->current.integer)
            Com_DPrintf(CON_CHANNEL_SERVER, "%s: Delta request from out of date packet.\n", client->name);
        return nullptr;
    }
    // An acknowledgement of a message not sent yet names the frame being filled, or one four back.
    if (back < 1)
        return nullptr;
    const clientSnapshot_t* oldframe = &client->frames[header->deltaMessage & PACKET_MASK];
    const int next = svs.nextSnapshotEntities[SV_ClientNumOf(client)];
    // The build has already moved next past the new snapshot's entities, so this also counts the
    // old states that the new ones have just overwritten.
    if (oldframe->first_entity < next - NUM_SNAPSHOT_ENTITIES)
    {
        if (sv_showPingSpam->current.integer)
            Com_PrintWarning(
                CON_CHANNEL_SERVER,
                "%s: Delta request from out of date entities - delta against entity %i, oldest is "
                "%i, current is %i.  Their old snapshot had %i entities in it\n",
                client->name, oldframe->first_entity, next - NUM_SNAPSHOT_ENTITIES, next,
                oldframe->num_entities);
        return nullptr;
    }
    *deltaNum = back;
    // The frame is found by the low bits of the message number, which is why the distance had to
    // be checked first: a message four older has the same index.
    return oldframe;
}

void SV_CopySnapshotEntities(int clientNum, clientSnapshot_t* frame, const snapshotEntityNumbers_t* eNums)
{
    // The position only grows and is reduced to a slot at each access. A snapshot of 200 entities
    // moves it by 200 and then by 312 unused slots, so the next one starts 512 further on.
    int* next = &svs.nextSnapshotEntities[clientNum];
    for (int i = 0; i < eNums->numSnapshotEntities; ++i)
    {
        gentity_s* gent = SV_GentityForNum(eNums->snapshotEntities[i]);
        entityState_s* s = SV_GEntityState(gent);
        // The hash is written into the game's own entity state before the copy, so the game's
        // record changes too, and an entity without the flag has its field set to 0.
        s->targetname = SV_TargetnameHash(gent, SV_GEntityShared(gent));
        svs.snapshotEntities[clientNum][*next % NUM_SNAPSHOT_ENTITIES] = *s;
        *next = SV_AdvanceRingPosition(*next, 1, "svs.nextSnapshotEntities");
        ++frame->num_entities;
    }
    // Every snapshot takes at least 512 slots, so the ring keeps the last four untouched.
    if (frame->num_entities < MAX_SNAPSHOT_ENTITIES)
        *next = SV_AdvanceRingPosition(*next, MAX_SNAPSHOT_ENTITIES - frame->num_entities,
                                       "svs.nextSnapshotEntities");
}

void SV_CopySnapshotClients(int clientNum, clientSnapshot_t* frame)
{
    int* next = &svs.nextSnapshotClients[clientNum];
    const int maxclients = sv_maxclients->current.integer;
    for (int i = 0; i < maxclients; ++i)
    {
        // Every client from CS_CONNECTED up is copied, seen or not; visibility is worked out for
        // entities alone.
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        clientState_s* slot = &svs.snapshotClients[clientNum][*next % NUM_SNAPSHOT_CLIENTS];
        *slot = *G_GetClientState(i);
        // A state that is not the slot's own is overwritten by the next.
        if (slot->clientIndex != i)
            continue;
        *next = SV_AdvanceRingPosition(*next, 1, "svs.nextSnapshotClients");
        ++frame->num_clients;
    }
}

void SV_CopySnapshotActors(int clientNum, clientSnapshot_t* frame)
{
    int* next = &svs.nextSnapshotActors[clientNum];
    // The actors are counted before the first copy, because the start of the list has to be
    // settled while nothing is stored yet.
    int inUse = 0;
    for (int i = 0; i < MAX_ACTORS; ++i)
        if (SV_GameActorInUse(i))
            ++inUse;
    // One snapshot's actors never wrap: they start over at the ring's start when they would.
    int slot = *next % NUM_SNAPSHOT_ACTORS;
    // With 5 slots left and 8 actors in use, the 5 are skipped and the list starts at slot 0.
    if (slot + inUse > NUM_SNAPSHOT_ACTORS)
    {
        *next = SV_AdvanceRingPosition(*next, NUM_SNAPSHOT_ACTORS - slot, "svs.nextSnapshotActors");
        // SV_BuildClientSnapshot recorded the position before the skip. Left as it was, the
        // message would name a slot that holds older actors.
        frame->first_actor = *next;
    }
    for (int i = 0; i < MAX_ACTORS; ++i)
    {
        if (!SV_GameActorInUse(i))
            continue;
        const actorState_s* as = G_GetActorState(i);
        // A record that doesn't carry its own index is left out. The count above may therefore be
        // too high, which at worst skips to the ring's start early.
        if (as->actorIndex != i)
            continue;
        svs.snapshotActors[clientNum][*next % NUM_SNAPSHOT_ACTORS] = *as;
        *next = SV_AdvanceRingPosition(*next, 1, "svs.nextSnapshotActors");
        ++frame->num_actors;
    }
}
} // namespace

void SV_SnapshotStaticInit()
{
    // Must run before the first message is begun, as both SV_BeginClientSnapshot and the overflow
    // recovery point the message at this buffer.
    tempSnapshotMsgBuf = static_cast<unsigned char*>(
        PMem_AllocNamed(SNAPSHOT_MSG_SIZE, 32, PHYS_MEM1, PHYS_ALLOC_LOW, "tempSnapshotMsgBuf", TRACK_MISC));
}

void SV_LocateGameTargetnames(int targetnameOffset)
{
    // One is added so that an offset of 0 can be registered and still be told from none;
    // SV_TargetnameHash takes it off again.
    sv.gentityTargetnameOffset = targetnameOffset + 1;
}

void SV_LocateGameActorsInUse(int inuseOffset)
{
    sv.gameActorInuseOffset = inuseOffset + 1;
}

void SV_AddEntToSnapshot(int e, snapshotEntityNumbers_t* eNums)
{
    // Entities past the limit are left out silently. They are offered in rising order, so the
    // highest numbers are the ones lost.
    if (eNums->numSnapshotEntities >= MAX_SNAPSHOT_ENTITIES)
        return;
    eNums->snapshotEntities[eNums->numSnapshotEntities++] = e;
}

// clientNum is the number in the player state, not the receiving client's slot, so the entity left
// out and the mask bit tested belong to the player whose view is sent.
void SV_AddEntitiesVisibleFromPoint(float* org, int clientNum, snapshotEntityNumbers_t* eNums)
{
    int cluster = CM_LeafCluster(CM_PointLeafnum(org));
    // An eye outside the world sees nothing.
    if (cluster < 0)
        return;
    const uint8_t* pvs = CM_ClusterPVS(cluster);
    float fogOpaqueDistSqrd = G_GetFogOpaqueDistSqrd();
    // FLT_MAX means there is no distance at which fog hides things. It becomes 0, which turns the
    // distance test below off.
    if (fogOpaqueDistSqrd == FLT_MAX)
        fogOpaqueDistSqrd = 0.0f;
    const int time = svs.time;
    // The server has link records for CM_SV_ENTITY_COUNT entities only, and SV_SvEntityForGentity
    // treats a higher number as an error.
    const int numEntities = sv.num_entities < CM_SV_ENTITY_COUNT ? sv.num_entities : CM_SV_ENTITY_COUNT;
    for (int e = 0; e < numEntities; ++e)
    {
        gentity_s* gent = SV_GentityForNum(e);
        entityShared_t* r = SV_GEntityShared(gent);
        // The client's own entity travels in its player state.
        if (!r->linked || e == clientNum)
            continue;
        if (r->broadcastTime)
        {
            // A negative time lasts for good, any other up to and including that time: with 5000
            // set, the entity is still sent at 5000 but no longer by this rule at 5001. While it
            // lasts, flags, mask, visibility and fog are not looked at.
            if (r->broadcastTime < 0 || r->broadcastTime - time >= 0)
            {
                SV_AddEntToSnapshot(e, eNums);
                continue;
            }
            r->broadcastTime = 0;
        }
        else if ((r->svFlags & SVF_NOCLIENT) || SV_ClientMaskHides(r, clientNum))
        {
            continue;
        }
        // Either broadcast bit is enough. These entities skip the fog test as well as the cluster
        // test.
        if ((r->svFlags & SVF_BROADCAST) || !pvs || !sv_useVIS->current.enabled)
        {
            SV_AddEntToSnapshot(e, eNums);
            continue;
        }
        // An entity linked in no cluster is everywhere.
        const svEntity_s* svEnt = SV_SvEntityForGentity(gent);
        if (!svEnt->numClusters)
        {
            SV_AddEntToSnapshot(e, eNums);
            continue;
        }
        if (!SV_EntityInPVS(svEnt, pvs))
            continue;
        // Both sides are squared distances, which spares a square root for each entity.
        if (fogOpaqueDistSqrd != 0.0f && BoxDistSqrdExceeds(r->absmin, r->absmax, org, fogOpaqueDistSqrd))
            continue;
        SV_AddEntToSnapshot(e, eNums);
    }
}

void SV_BuildClientSnapshot(client_t* client)
{
    const int clientNum = SV_ClientNumOf(client);
    // The message number doesn't change between the two passes, so SV_WriteSnapshotToClient finds
    // the same frame by the same index.
    clientSnapshot_t* frame = &client->frames[client->header.netchan.outgoingSequence & PACKET_MASK];
    // The counts are cleared before any return, so a frame that isn't filled goes out with empty
    // lists and not with those of the message that used it before.
    frame->num_entities = 0;
    frame->num_clients = 0;
    frame->num_actors = 0;
    if (!client->gentity || client->header.state == CS_ZOMBIE)
        return;
    // The first positions must be taken before the copies below move the rings on.
    frame->first_entity = svs.nextSnapshotEntities[clientNum];
    frame->first_client = svs.nextSnapshotClients[clientNum];
    frame->first_actor = svs.nextSnapshotActors[clientNum];
    if (sv.state != SS_GAME)
        return;

    // This list is one scratch area shared by all clients. Its content counts only until the next
    // client's build.
    snapshotEntityNumbers_t* eNums = &sv.entityNumbers;
    eNums->numSnapshotEntities = 0;
    frame->ps = *SV_GameClientNum(clientNum);
    const playerState_s* ps = &frame->ps;
    // The number is about to be used as an entity number and as an index into the client mask, so
    // a bad one ends the build here.
    if (ps->clientNum < 0 || ps->clientNum >= CM_SV_ENTITY_COUNT)
    {
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_BuildClientSnapshot: bad gEnt");
        Com_ErrorAbort();
    }
    // The eye is the origin raised by the current view height: at z 100 with a height of 60 it is
    // at 160. The lean then shifts it, so a player leaning round a corner is sent what is seen
    // from there.
    float org[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    AddLeanToPosition(org, ps->viewangles[1], ps->leanf, EYE_LEAN_ROLL, EYE_LEAN_DIST);
    SV_AddEntitiesVisibleFromPoint(org, ps->clientNum, eNums);

    // Taken after the visibility work, so the mutex is held for the copies alone, up to the end of
    // the function.
    LockedCacheCopy lock;
    SV_CopySnapshotEntities(clientNum, frame, eNums);
    SV_CopySnapshotClients(clientNum, frame);
    SV_CopySnapshotActors(clientNum, frame);
}

int SV_EmitPacketEntities(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                          msg_t* msg)
{
    // The states themselves stay in the ring. A list may run over the ring's end, so state i is at
    // the slot plus i, modulo the ring size.
    MSG_WriteLong(msg, newFirst % NUM_SNAPSHOT_ENTITIES);
    MSG_WriteShort(msg, newCount);
    // The full count is returned, so the caller finds nothing left out and lifts the client's
    // limit.
    return newCount;
}

void SV_EmitPacketClients(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                          msg_t* msg)
{
    MSG_WriteLong(msg, newFirst % NUM_SNAPSHOT_CLIENTS);
    MSG_WriteShort(msg, newCount);
}

void SV_EmitPacketActors(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                         msg_t* msg)
{
    // Unlike the other two lists, this one doesn't run over the ring's end, because
    // SV_CopySnapshotActors has moved its start if needed.
    MSG_WriteLong(msg, newFirst % NUM_SNAPSHOT_ACTORS);
    MSG_WriteShort(msg, newCount);
}

void SV_BeginClientSnapshot(client_t* client, msg_t* msg)
{
    // This discards whatever the shared buffer held, so the previous client's message must have
    // been handed over by now.
    MSG_Init(msg, tempSnapshotMsgBuf, SNAPSHOT_MSG_SIZE);
    MSG_ClearLastReferencedEntity(msg);
    // The command number comes first in every message, and the overflow recovery writes the same
    // beginning.
    MSG_WriteLong(msg, client->lastClientCommand);
    if (SV_ClientSendsSnapshot(client))
        SV_UpdateServerCommandsToClient(client, msg);
}

void SV_WriteSnapshotToClient(client_t* client, msg_t* msg)
{
    clientHeader_t* header = &client->header;
    clientSnapshot_t* frame = &client->frames[header->netchan.outgoingSequence & PACKET_MASK];
    // The frame gets its time here and not in the build. Later messages use it as the delta time,
    // and SV_ClientShowsReusedFrame compares it with the snapshot on show.
    frame->serverTime = svsHeader.time;

    int deltaNum;
    const clientSnapshot_t* oldframe = SV_DeltaFrame(client, &deltaNum);
    if (!oldframe)
        client->maxSnapshotEntity = MAX_SNAPSHOT_ENTITY_NO_DELTA;

    MSG_WriteByte(msg, svc_snapshot);
    MSG_WriteLong(msg, svsHeader.time);
    // Zero tells the reader that there is no old frame; otherwise this is 1 or 2 messages back.
    MSG_WriteByte(msg, deltaNum);

    SnapshotInfo_s snapInfo{};
    snapInfo.clientNum = SV_ClientNumOf(client);
    snapInfo.client = header;
    snapInfo.snapshotDeltaTime = oldframe ? oldframe->serverTime : 0;
    snapInfo.fromBaseline = BASELINE_NOT_FROM_BASELINE;
    snapInfo.archived = false;
    snapInfo.maxSnapshotEntity = client->maxSnapshotEntity + 1;

    int snapFlags = svsHeader.snapFlagServerBit;
    if (header->rateDelayed)
        snapFlags |= SNAPFLAG_RATE_DELAYED;
    // A zombie keeps the value it had, so a client that was active when it became one isn't
    // flagged as inactive in its last snapshots.
    if (header->state == CS_ACTIVE)
        header->sendAsActive = 1;
    else if (header->state != CS_ZOMBIE)
        header->sendAsActive = 0;
    if (!header->sendAsActive)
        snapFlags |= SNAPFLAG_NOT_ACTIVE;
    // The bits add up in one byte: rate delayed and not active give 3, or 7 while the server's map
    // bit is set.
    MSG_WriteByte(msg, snapFlags);

    MSG_WriteDeltaPlayerstate(&snapInfo, msg, svsHeader.time, oldframe ? &oldframe->ps : nullptr, &frame->ps);

    // The count is the frame's own: the states the build copied for this client from its first position.
    int count = SV_EmitPacketEntities(&snapInfo, oldframe ? oldframe->num_entities : 0,
                                      oldframe ? oldframe->first_entity : 0, frame->num_entities,
                                      frame->first_entity, msg);
    // A snapshot without delta keeps the limit it has just set.
    if (oldframe && snapInfo.maxSnapshotEntity < MAX_SNAPSHOT_ENTITY_UNLIMITED)
    {
        // If fewer were written than the frame holds, the frame is cut to match, since a later
        // message may take it as its old frame.
        if (count < frame->num_entities)
        {
            frame->num_entities = count;
            client->maxSnapshotEntity = snapInfo.maxSnapshotEntity;
        }
        else
        {
            // A message without delta stores 3, the next one with delta passes 4, and once its
            // whole list has been written the limit goes up to 9999.
            client->maxSnapshotEntity = MAX_SNAPSHOT_ENTITY_UNLIMITED;
        }
    }
    SV_EmitPacketClients(&snapInfo, oldframe ? oldframe->num_clients : 0,
                         oldframe ? oldframe->first_client : 0, frame->num_clients, frame->first_client, msg);
    SV_EmitPacketActors(&snapInfo, oldframe ? oldframe->num_actors : 0, oldframe ? oldframe->first_actor : 0,
                        frame->num_actors, frame->first_actor, msg);

    // Filler bytes past the end of the buffer add nothing but the overflow they have already set.
    const int padding = sv_padPackets->current.integer;
    for (int i = 0; i < padding && !msg->overflowed; ++i)
        MSG_WriteByte(msg, svc_nop);
}

void SV_EndClientSnapshot(client_t* client, msg_t* msg)
{
    // The end marker goes in before the test, so an overflow caused by this byte is caught as
    // well.
    MSG_WriteByte(msg, svc_EOF);
    if (msg->overflowed)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: msg overflowed for %s, trying to recover\n",
                         client->name);
        if (SV_ClientSendsSnapshot(client))
        {
            SV_PrintServerCommandsForClient(client);
            // The snapshot is dropped: only the server commands that fit go out.
            MSG_Init(msg, tempSnapshotMsgBuf, SNAPSHOT_MSG_SIZE);
            // The message was started afresh, so its beginning has to be written again before the
            // commands.
            MSG_WriteLong(msg, client->lastClientCommand);
            SV_UpdateServerCommandsToClient_PreventOverflow(client, msg, SNAPSHOT_MSG_SIZE);
            MSG_WriteByte(msg, svc_EOF);
        }
        // Reached with the flag still set if the retry overflowed too, or if the client's state
        // allowed no retry; either way the client is dropped.
        if (msg->overflowed)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: client disconnected for msg overflow: %s\n",
                             client->name);
            NET_OutOfBandPrint(NS_SERVER, client->header.netchan.remoteAddress, "disconnect");
            SV_DropClient(client, "EXE_SERVERMESSAGEOVERFLOW", true);
        }
    }
    // Loopback messages are kept out of the size statistics.
    if (!SV_IsLoopback(client))
        SV_TrackSnapshotSize(msg->cursize);
    SV_SendMessageToClient(msg, client, false);
}

void SV_SendClientMessages()
{
    // The snapshot store's one writer: the client's readers of it assert that it is not running.
    SysServerBusy busy;
    // The totals cover one call: they start from zero here and are read by SV_UpdateAverageBPS at
    // the end.
    sv.bpsTotalBytes = 0;
    sv.ubpsTotalBytes = 0;
    // Marks the clients that passed every test in the first loop. The second loop must leave the
    // others alone, as their frames weren't built in this call.
    bool valid[MAX_CLIENTS] = {};
    int numclients = 0;
    const int time = svs.time;
    const int maxclients = sv_maxclients->current.integer;
    for (int i = 0; i < maxclients; ++i)
    {
        client_t* c = &svs.clients[i];
        if (c->header.state == CS_FREE || time < c->nextSnapshotTime)
            continue;
        // The skipped client's next time isn't moved, so it is tried again on the next call.
        if (SV_ClientShowsReusedFrame(c))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER,
                       " !!! Server more than 3 packets ahead of client - skipping snapshot!\n");
            continue;
        }
        ++numclients;
        netchan_t* chan = &c->header.netchan;
        // The rest of the last message goes first, one fragment a call, and no new snapshot is
        // begun until it is through.
        if (chan->unsentFragments)
        {
            // A loopback client is due again at once. For others the wait grows with the send
            // count: at time 10000 and a count of 2, it ends at 10100 plus the rate delay.
            c->nextSnapshotTime = SV_IsLoopback(c) ? time - 1
                                                   : time + SV_RateMsec(c, FRAGMENT_SIZE) +
                                                         FRAGMENT_RESEND_MSEC * chan->lowest_send_count;
            SV_Netchan_TransmitNextFragment(c, chan);
            continue;
        }
        valid[i] = true;
        if (SV_ClientSendsSnapshot(c))
            SV_BuildClientSnapshot(c);
    }

    // Belongs between the loops: it must see the ring positions after the last build, and the
    // writers take the time and the flag bit from it.
    SV_SetServerStaticHeader();

    for (int i = 0; i < maxclients; ++i)
    {
        if (!valid[i])
            continue;
        client_t* c = &svs.clients[i];
        msg_t msg;
        SV_BeginClientSnapshot(c, &msg);
        if (SV_ClientSendsSnapshot(c))
            SV_WriteSnapshotToClient(c, &msg);
        SV_EndClientSnapshot(c, &msg);
    }

    if (sv_showAverageBPS->current.enabled && numclients > 0)
        SV_UpdateAverageBPS(numclients);
}

void SV_SetServerStaticHeader()
{
    svsHeader.clients = svs.clients;
    svsHeader.actors = sv.gameActors;
    svsHeader.time = svs.time;
    svsHeader.snapFlagServerBit = svs.snapFlagServerBit;
    svsHeader.numSnapshotEntities = svs.numSnapshotEntities;
    svsHeader.numSnapshotClients = svs.numSnapshotClients;
    svsHeader.numSnapshotActors = svs.numSnapshotActors;
    // Positions are copied as numbers but rings as pointers, so a later build changes the ring
    // contents at once while the header's positions stay until the next call.
    for (int i = 0; i < MAX_CLIENTS; ++i)
    {
        svsHeader.nextSnapshotEntities[i] = svs.nextSnapshotEntities[i];
        svsHeader.snapshotEntities[i] = svs.snapshotEntities[i];
        svsHeader.snapshotClients[i] = svs.snapshotClients[i];
        svsHeader.snapshotActors[i] = svs.snapshotActors[i];
    }
    svsHeader.svEntities = sv.svEntities;
    for (int i = 0; i < 3; ++i)
        svsHeader.mapCenter[i] = svs.mapCenter[i];
    svsHeader.num_entities = sv.num_entities;
    svsHeader.maxclients = sv_maxclients->current.integer;
    svsHeader.fps = sv_fps->current.integer;
    svsHeader.gentities = sv.gentities;
    svsHeader.gentitySize = sv.gentitySize;
    // Each of these is the address of record 0 in a game table; the sizes stored next to them give
    // the step to the following records.
    svsHeader.firstClientState = G_GetClientState(0);
    svsHeader.firstActorState = G_GetActorState(0);
    svsHeader.firstPlayerState = G_GetPlayerState(0);
    svsHeader.clientSize = G_GetClientSize();
    svsHeader.actorSize = sv.gameActorSize;
    svsHeader.snapshotPeek = sv_SnapshotPeek->current.enabled;
}

void SV_GetServerStaticHeader() {}

bool SV_GetCurrentClientInfo(int clientNum, playerState_s* ps, clientState_s* cs)
{
    // The table is tested for null first, so a question asked before the server has clients gets a
    // plain no.
    if (!svs.clients || clientNum < 0 || clientNum >= sv_maxclients->current.integer)
        return false;
    if (svs.clients[clientNum].header.state != CS_ACTIVE || !GetFollowPlayerState(clientNum, ps))
        return false;
    *cs = *G_GetClientState(clientNum);
    return true;
}

// The time passed in is neither read nor changed.
bool SV_GetArchivedClientInfo(int clientNum, int* pArchiveTime, playerState_s* ps, clientState_s* cs)
{
    // No history is kept: the current state stands for every earlier time.
    return SV_GetCurrentClientInfo(clientNum, ps, cs);
}

// Walks back from now in steps of one server frame until it reaches the asked time, then blends
// the samples on either side. On a false return pos is untouched.
bool SV_GetClientPositionAtTime(int client, int gameTime, float* pos)
{
    const int requested = svs.time - gameTime;
    const int step = 1000 / sv_fps->current.integer;
    // At 20 frames a second the step is 50 ms and there are 9 samples, from 0 to 400 ms back. A
    // time further back than the last sample gives false.
    const int attempts = 400 / step + 1;
    bool haveNewer = false;
    float newer[3] = {};
    int newerRewind = 0;
    for (int k = 0; k < attempts; ++k)
    {
        const int rewind = k * step;
        int archiveTime = rewind;
        playerState_s ps;
        clientState_s cs;
        if (!SV_GetArchivedClientInfo(client, &archiveTime, &ps, &cs))
            continue;
        // One sample that fails this ends the search, so no position is blended across it.
        if (ps.stats[0] <= 0 || !(ps.otherFlags & 4) || (ps.otherFlags & 2))
            return false;
        if (rewind == requested)
        {
            for (int i = 0; i < 3; ++i)
                pos[i] = ps.origin[i];
            return true;
        }
        // Each newer sample replaces the one before, which leaves the closest one on the newer
        // side.
        if (rewind < requested)
        {
            for (int i = 0; i < 3; ++i)
                newer[i] = ps.origin[i];
            newerRewind = rewind;
            haveNewer = true;
            continue;
        }
        // An older sample with no newer one (a time after the server's): the entity stays where it is.
        if (!haveNewer)
            return false;
        // For 120 ms back with samples at 100 and 150, this is (150 - 120) / (150 - 100) = 0.6, so
        // the result lies six tenths of the way from the older position to the newer.
        const float progress =
            static_cast<float>(rewind - requested) / static_cast<float>(rewind - newerRewind);
        for (int i = 0; i < 3; ++i)
            pos[i] = ps.origin[i] + progress * (newer[i] - ps.origin[i]);
        return true;
    }
    return false;
}
