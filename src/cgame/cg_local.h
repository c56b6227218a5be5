// What the controller layer reads and sets of the client game of local client 0.
#pragma once

#include "bgame/bg_player.h"

// Where a client entity is drawn.
struct cpose_t
{
    float origin[3];
    float angles[3];
    int localClientNum;
};

struct centity_s
{
    cpose_t pose;
    entityState_s nextState;
    bool nextValid;
};

// What the client game holds of a snapshot from the server.
struct snapshot_s
{
    int serverTime;
    playerState_s ps;
};

struct cg_s
{
    int time; // client game time in milliseconds; above 0 once play runs
    int frametime;
    playerState_s predictedPlayerState;
    centity_s predictedPlayerEntity;
    int confirmedGesture;
    bool zapperMenuActive;
    int successfulCmdHintType;
    int successfulCmdHintTime;
    struct
    {
        float vieworg[3];
    } refdef;             // the view drawn last
    snapshot_s* snap;     // null until the first snapshot
    snapshot_s* nextSnap; // null until the first snapshot
};

extern cg_s* cgArray; // null while no client game state exists

void CG_SetSuccessfulCmdHint(cg_s* cg, int hint);

// What a line trace through the client's world gives the terrain bias: the fraction of the way to the
// end (1 when nothing was hit) and the hit surface's normal.
struct CgTraceResult
{
    float fraction;
    float normal[3];
};
void CG_LocationalTrace(CgTraceResult* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool);
#ifdef BRANDVELL_TEST_HOOKS
// Until the client's world exists every trace hits nothing; tests put a world here.
extern void (*cg_traceHook)(CgTraceResult* trace, const float* start, const float* end);
#endif
// Non-zero while the client game is paused; 0 before the client game registers it.
int CG_GetPausedValue();

// Builtin lookups of the client scripts: on a match *type gets the entry's developer flag (left alone
// otherwise); null when the name is no builtin.
void (*CScr_GetFunction(const char** pName, int* type))();
struct scr_entref_t;
void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t);
