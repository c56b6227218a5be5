// Controller rumble: definitions loaded from the registered rumble names, the active rumbles of each
// local client and the strongest motor values handed to the pads every frame.
#pragma once

struct MemoryFile;

constexpr int RUMBLE_MAX_GRAPHS = 64;
constexpr int RUMBLE_MAX_INFOS = 32;
constexpr int RUMBLE_MAX_ACTIVE = 32;
constexpr int RUMBLE_GRAPH_KNOT_SLOTS = 16; // a graph file holds at most 15 knots
constexpr int RUMBLE_NAME_SIZE = 64;

struct RumbleGraph
{
    char graphName[RUMBLE_NAME_SIZE];
    float knots[RUMBLE_GRAPH_KNOT_SLOTS][2]; // x: fraction of the duration, y: motor strength
    int knotCount;                           // 0: the slot is free
};

struct RumbleInfo
{
    int rumbleNameIndex; // config-string index of the name; 0 = never loaded
    float duration;      // ms
    float range;
    RumbleGraph* highRumbleGraph;
    RumbleGraph* lowRumbleGraph;
    int fadeWithDistance;
    int broadcast;
};

enum RumbleSourceType
{
    RUMBLESOURCE_INVALID = 0,
    RUMBLESOURCE_ENTITY = 1,
    RUMBLESOURCE_POS = 2,
};

struct ActiveRumble
{
    RumbleInfo* rumbleInfo; // null when the slot is invalid
    int startTime;          // client game ms; the slot is free while 0 or less
    bool loop;
    RumbleSourceType sourceType;
    bool buddy; // drives the second controller
    union
    {
        int entityNum;
        float pos[3];
    } source;
};

struct RumbleGlobals
{
    RumbleGraph graphs[RUMBLE_MAX_GRAPHS];
    RumbleInfo infos[RUMBLE_MAX_INFOS]; // info i belongs to rumble config string i; 0 is unused
    ActiveRumble activeRumbles[RUMBLE_MAX_ACTIVE];
    float receiverPos[3];
    int receiverEntNum;
};

extern RumbleGlobals rumbleGlobArray[1];

void CG_RegisterRumbles(int localClientNum);
bool CG_LoadRumble(RumbleGraph* graphs, RumbleInfo* info, const char* rumbleName, int configStringIndex);
void CG_PlayRumbleOnEntity(int localClientNum, const char* rumbleName, int entityNum);
void CG_PlayRumbleLoopOnEntity(int localClientNum, const char* rumbleName, int entityNum);
void CG_PlayRumbleOnPosition(int localClientNum, const char* rumbleName, const float* pos);
void CG_PlayRumbleLoopOnPosition(int localClientNum, const char* rumbleName, const float* pos);
void CG_PlayRumbleOnClient(int localClientNum, const char* rumbleName);
void CG_PlayBuddyRumbleOnClient(int localClientNum, const char* rumbleName);
void CG_StopRumble(int localClientNum, int entityNum, const char* rumbleName);
void CG_StopAllRumbles(int localClientNum);
void CG_SetRumbleReceiver(int localClientNum, int entNum, const float* pos);
void CG_UpdateRumble(int localClientNum);
// Writes or reads, by the file's direction, the active rumbles and the receiver; a stored info index
// outside the table is a bad save.
void CG_ArchiveActiveRumbles(int localClientNum, MemoryFile* memFile);
int GetRumbleInfoIndexFromName(int localClientNum, const char* name);
int GetRumbleInfoIdx(const RumbleGlobals* rumbleGlob, const RumbleInfo* info);
