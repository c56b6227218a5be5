// Field-by-field delta coding of the player state, its HUD elements and objectives against a base record
// both ends hold, driven by tables of field descriptors.
#pragma once

#include "server/msg.h"
#include "server/sv_local.h"

#include <cstdint>

struct clientHeader_t;
struct dvar_s;
struct hudelem_s;
struct playerState_s;

// A field of a delta-coded record: one 32-bit value at offset, coded by its kind (bits).
struct NetField
{
    const char* name; // as the client's network trace prints it
    int offset;       // bytes from the start of the record
    int bits;         // 1..32 unsigned, -1..-32 signed, 0 float, or one of the special kinds below
    uint8_t changeHints;
};

// Special kinds (NetField::bits).
constexpr int NETF_RANGED_M1_1_P100 = -77;
constexpr int NETF_FRAME_TIME = -78;
constexpr int NETF_INT_DIFF = -79;
constexpr int NETF_RANGED_0_1_P1000 = -80;
constexpr int NETF_RANGED_0_1_P100 = -81;
constexpr int NETF_RANGED_0_3_P100_ZERO_ONE = -82;
constexpr int NETF_RANGED_0_15_P10 = -83;
constexpr int NETF_RANGED_0_1_P1000_ZERO_ONE = -84;
constexpr int NETF_COLOR = -85;
constexpr int NETF_FONT_SCALE = -86;
constexpr int NETF_ANGLE = -87;
constexpr int NETF_FLOAT_EXACT = -88;
constexpr int NETF_FLOAT_NO_ZERO = -89;
constexpr int NETF_ORIGIN_Z = -90;
constexpr int NETF_ORIGIN_Y = -91;
constexpr int NETF_ORIGIN_X = -92;
constexpr int NETF_EVENT_PARAM = -93;
constexpr int NETF_EVENT = -94;
constexpr int NETF_HUNDREDS = -95;
constexpr int NETF_GROUND_ENTITY = -96;
constexpr int NETF_TIME = -97;
constexpr int NETF_FLAGS_24 = -98;
constexpr int NETF_FLOAT_12 = -99;
constexpr int NETF_ANGLE_ZERO = -100;

// NetField::changeHints.
constexpr uint8_t NETF_HINT_NONE = 0;
constexpr uint8_t NETF_HINT_ALWAYS = 2;    // written without a change bit
constexpr uint8_t NETF_HINT_PREDICTED = 3; // origin, velocity, bob cycle, movement direction
constexpr uint8_t NETF_HINT_NO_ZERO = 4;   // an integer without the zero shortcut
constexpr uint8_t NETF_HINT_TWO = 5;       // an integer with a shortcut for the value 2

enum BaseLineState
{
    BASELINE_NOT_FROM_BASELINE = 0,
    BASELINE_USED = 1,
    BASELINE_NULL = 2,
};

// The writers' context of one snapshot.
struct SnapshotInfo_s
{
    int clientNum;
    clientHeader_t* client;
    int snapshotDeltaTime; // server time of the frame the player state is coded against; 0 without delta
    BaseLineState fromBaseline;
    bool archived;
    int maxSnapshotEntity;
};

constexpr int numPlayerStateFields = 170;
constexpr int numHudElemFields = 40;
constexpr int numObjectiveFields = 6;
extern const NetField playerStateFields[numPlayerStateFields];
extern const NetField hudElemFields[numHudElemFields];
extern const NetField objectiveFields[numObjectiveFields];

// The server's state as the message writers and the client's snapshot reader see it, refreshed by
// SV_SetServerStaticHeader before a round of snapshot messages: the map centre far origins are coded
// against, and the rings whose slots the snapshots name by index.
struct serverStaticHeader_t
{
    client_t* clients;
    actor_s* actors;
    int time;
    int snapFlagServerBit;
    int numSnapshotEntities; // ring sizes
    int numSnapshotClients;
    int numSnapshotActors;
    int nextSnapshotEntities[MAX_CLIENTS];
    entityState_s* snapshotEntities[MAX_CLIENTS];
    clientState_s* snapshotClients[MAX_CLIENTS];
    actorState_s* snapshotActors[MAX_CLIENTS];
    svEntity_s* svEntities;
    float mapCenter[3];
    int num_entities;
    int maxclients;
    int fps;
    int clientArchive; // never set: the player state always carries its origin
    uint8_t* gentities;
    int gentitySize;
    clientState_s* firstClientState;
    actorState_s* firstActorState;
    playerState_s* firstPlayerState;
    int clientSize;
    int actorSize;
    int animCmdSize; // never set
    int snapshotPeek;
    int pad[2];
};
extern serverStaticHeader_t svsHeader;
// The client's copy of the map centre, and its trace setting (null: no trace).
const float* CL_GetMapCenter();
extern const dvar_s* cl_shownet;

bool MSG_ValuesAreEqual(const SnapshotInfo_s* snapInfo, int bits, const int* fromF, const int* toF);
int MSG_WriteDeltaField(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const unsigned char* from,
                        const unsigned char* to, const NetField* field, int index, bool forceSend);
void MSG_ReadDeltaField(msg_t* msg, int time, const void* from, void* to, const NetField* field, int print,
                        bool noXor);
void MSG_WriteDeltaFields(SnapshotInfo_s* snapInfo, msg_t* msg, int time, unsigned char* from,
                          unsigned char* to, int force, int numFields, const NetField* stateFields);
void MSG_ReadDeltaFields(msg_t* msg, int time, const void* from, void* to, int numFields,
                         const NetField* stateFields);
void MSG_WriteLastChangedField(msg_t* msg, int lastChangedFieldNum, int numFields);
int MSG_ReadLastChangedField(msg_t* msg, int numFields);

void MSG_WriteDeltaTime(int clientNum, msg_t* msg, int timeBase, int time);
int MSG_ReadDeltaTime(msg_t* msg, int timeBase);
void MSG_WriteDeltaFrameTime(int clientNum, msg_t* msg, int timeBase, int time);
int MSG_ReadDeltaFrameTime(msg_t* msg, int timeBase);
void MSG_Write24BitFlag(int clientNum, msg_t* msg, int oldFlags, int newFlags);
int MSG_Read24BitFlag(msg_t* msg, int oldFlags);
void MSG_WriteGroundEntityNum(int clientNum, msg_t* msg, int groundEntityNum);
int MSG_ReadDeltaGroundEntity(msg_t* msg);
void MSG_WriteEventNum(int clientNum, msg_t* msg, int eventNum);
int MSG_ReadDeltaEventField(msg_t* msg);
void MSG_WriteEventParam(int clientNum, msg_t* msg, int eventParam);
int MSG_ReadDeltaEventParamField(msg_t* msg);
// bits is the kind: NETF_ORIGIN_X or NETF_ORIGIN_Y picks the map centre's axis.
void MSG_WriteOriginFloat(int clientNum, msg_t* msg, int bits, float value, float oldValue);
float MSG_ReadOriginFloat(int bits, msg_t* msg, float oldValue);
void MSG_WriteOriginZFloat(int clientNum, msg_t* msg, float value, float oldValue);
float MSG_ReadOriginZFloat(msg_t* msg, float oldValue);
// The XOR of the quantised values; with a null msg nothing is written (the equality test).
unsigned int MSG_WriteRangedFloat(int clientNum, msg_t* msg, float oldValue, float value, float begin,
                                  float end, float precision, bool oftenZeroOrOne);
float MSG_ReadRangedFloat(msg_t* msg, float oldValue, float begin, float end, float precision,
                          bool oftenZeroOrOne);

// A null from is an all-zero base.
void MSG_WriteDeltaPlayerstate(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const playerState_s* from,
                               const playerState_s* to);
// A field count beyond the table, a HUD index beyond the list or a HUD row beyond the table is malformed:
// the reader stops there and marks the message overflowed.
void MSG_ReadDeltaPlayerstate(int localClientNum, msg_t* msg, int time, const playerState_s* from,
                              playerState_s* to, bool predictedFieldsIgnoreXor);
bool MSG_ShouldSendPSField(const SnapshotInfo_s* snapInfo, bool sendOriginAndVel, const playerState_s* ps,
                           const playerState_s* oldPs, const NetField* field);
void MSG_WriteDeltaHudElems(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const hudelem_s* from,
                            const hudelem_s* to, int count);
void MSG_ReadDeltaHudElems(msg_t* msg, int time, const hudelem_s* from, hudelem_s* to, int count);
void MSG_WriteReliableCommandToBuffer(const char* pszCommand, char* pszBuffer, int iBufferSize);
