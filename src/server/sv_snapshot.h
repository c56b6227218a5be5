// Snapshots as the server builds them: the message buffer, the game-table locations the builder reads, and
// the building blocks of one snapshot.
#pragma once

#include "server/msg_delta.h"
#include "server/sv_local.h"

// Bits of a snapshot's flags byte.
constexpr int SNAPFLAG_RATE_DELAYED = 1;
constexpr int SNAPFLAG_NOT_ACTIVE = 2;
constexpr int SNAPFLAG_SERVERCOUNT = 4; // toggled at every map spawn

// The snapshot message is built in tempSnapshotMsgBuf, taken by SV_SnapshotStaticInit.
constexpr int SNAPSHOT_MSG_SIZE = 32768;
extern unsigned char* tempSnapshotMsgBuf;

// The game registers where a game entity keeps its target name (a 16-bit script string) and where an
// actor record keeps its in-use word (32 bits, non-zero in use), after SV_LocateGameEntityParts.
void SV_LocateGameTargetnames(int targetnameOffset);
void SV_LocateGameActorsInUse(int inuseOffset);

// Fills the client's frame of its next message and copies its states into the client's rings.
void SV_BuildClientSnapshot(client_t* client);
// The entity numbers a client sees from org, in increasing order, at most 512.
void SV_AddEntitiesVisibleFromPoint(float* org, int clientNum, snapshotEntityNumbers_t* eNums);
void SV_AddEntToSnapshot(int e, snapshotEntityNumbers_t* eNums);
// Each writes one state list as the ring slot of its first state (32 bits) and its count (16 bits);
// the old list is not used. The entities' writer returns the count it wrote.
int SV_EmitPacketEntities(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                          msg_t* msg);
void SV_EmitPacketClients(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                          msg_t* msg);
void SV_EmitPacketActors(SnapshotInfo_s* snapInfo, int oldCount, int oldFirst, int newCount, int newFirst,
                         msg_t* msg);
void SV_GetServerStaticHeader();
