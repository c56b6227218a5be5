// What the controller layer reads and sets of the client game of local client 0.
#pragma once

#include "bgame/bg_player.h"
#include "client/cl_local.h" // snapshot_s

// Where a client entity is drawn.
struct cpose_t
{
    float origin[3];
    float angles[3];
    int localClientNum; // whose client handles its animated object is under
};

struct centity_s
{
    cpose_t pose;
    entityState_s nextState;
    entityState_s currentState;
    bool nextValid; // the entity is in the next snapshot
};

struct snd_alias_t;
// A client-only entity (numbers from 1024).
struct fake_centity_s
{
    unsigned int flags; // bit 0 a scripted move runs, bit 1 a scripted rotation runs
    snd_alias_t* soundAliasPtr;
    centity_s cent;
    char soundAlias[64];
};

constexpr int CG_MAX_ENTITIES = 1024;
// Per local client: the network entities (0..1023) and the client-only entities (1024..2047).
extern centity_s cg_entitiesArray[1][CG_MAX_ENTITIES];
extern fake_centity_s cg_fakeEntitiesArray[1][CG_MAX_ENTITIES];

// The body record of a player and the record of an actor, as far as the aim targets read them.
struct cg_clientInfo_s
{
    int infoValid;
    char model[64];
    int team;
};
struct cg_actorInfo_s
{
    int team;
};
constexpr int CG_MAX_ACTOR_INFOS = 32;

struct scr_camera_s;

struct cg_s
{
    int time; // client game time in milliseconds; above 0 once play runs
    int frametime;
    playerState_s predictedPlayerState;
    centity_s predictedPlayerEntity;
    int clientNum;
    float refdefViewAngles[3];
    float gunPitch;
    float gunYaw;
    const snapshot_s* snap; // null before the first snapshot
    const snapshot_s* nextSnap;
    cg_clientInfo_s clientinfo[1];
    cg_actorInfo_s actorinfo[CG_MAX_ACTOR_INFOS];
    int confirmedGesture;
    bool zapperMenuActive;
    int successfulCmdHintType;
    int successfulCmdHintTime;
    struct
    {
        float vieworg[3];
        float tanHalfFovX;
        float tanHalfFovY;
        float viewaxis[3][3];
    } refdef;             // the view drawn last
    float gunPitch_buddy; // the buddy's gun angles, degrees
    float gunYaw_buddy;
    scr_camera_s* script_camera; // the camera driving the view; null for none
    bool renderingThirdPerson;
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
// The view's current field of view in degrees.
float CG_GetViewFov(int localClientNum);
struct XModel;
// The client game's shared state: the models registered by index.
constexpr int CG_MAX_MODELS = 512;
struct cgs_t
{
    XModel* gameModels[CG_MAX_MODELS];
};
extern cgs_t cgsArray[1];

struct DObj_s;
// The world position of a tag of an animated object placed by the pose; false when it has no such tag.
bool CG_DObjGetWorldTagPos(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float* pos);

struct trace_t;
// A trace that also reports the hit location (partGroup) of what it hit.
void CG_LocationalTrace(trace_t* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool);

// Non-zero while the client game is paused; 0 before the client game registers it.
int CG_GetPausedValue();

// Builtin lookups of the client scripts: on a match *type gets the entry's developer flag (left alone
// otherwise); null when the name is no builtin.
void (*CScr_GetFunction(const char** pName, int* type))();
struct scr_entref_t;
void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t);
