// An actor's path: the points from the actor towards its goal, the progress along them, the lookahead
// the actor steers at, the prediction traces that test a straight walk, dodges, trims and queries.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_suppression.h"
#include "ai/path_search.h"

// Swept box of a prediction trace; the minimum's z is replaced by the trace's step height.
extern const float PREDICTION_TRACE_MIN[3];
extern const float PREDICTION_TRACE_MAX[3];

// Success is 0, so a result used as a bool reads true for a hit. Compare against PTR_SUCCESS
// rather than testing truth.
enum PredictionTraceResult
{
    PTR_SUCCESS = 0,
    PTR_HIT_WORLD = 1,
    PTR_HIT_ENTITY = 2,
};

constexpr int PATH_NO_DODGE_ENTITY = 1023;

// ---- record, life cycle and lookahead ------------------------------------------------------------------

void Path_Begin(path_t* path);
// Takes a mutable path, while Path_Backup takes a const one: a backup leaves the path it is given
// as it is, and Path_Restore is the call that writes to a path.
void Path_Clear(path_t* path);
void Path_Backup(const path_t* path);
void Path_Restore(path_t* path);
// The path is const here but the returned node is not, so a caller can change the node's claim
// state through it.
pathnode_t* Path_GetNegotiationNode(const path_t* path);
void Path_IncrementNodeUserCount(path_t* path);
void Path_DecrementNodeUserCount(path_t* path);
// Has two results: the direction goes into dir and a float comes back as the return value, so dir
// must point at writable storage.
float Path_GetPathDir(float* dir, const float* from, const float* to);
float Path_GetDistToPathSegment(const float* pos, const pathpoint_t* pt);
void Path_UpdateLookahead(path_t* path, const float* start, bool reduce, bool subtractTrimmed,
                          bool allowBacktrack);
void Path_UpdateLookahead_NonCodeMove(path_t* path, const float* before, const float* after);
void Path_CalcLookahead(path_t* path, const float* start, bool reduce);
void Path_UpdateLookaheadAmount(path_t* path, const float* start, const float* point, bool reduce,
                                float distToNext, int nextIndex, float base);
void Path_IncreaseLookaheadAmount(path_t* path);
void Path_ReduceLookaheadAmount(path_t* path, float base);
bool Path_FailedLookahead(const path_t* path);
void Path_TransferLookahead(path_t* path, const float* start);
void Path_SetLookaheadToStart(path_t* path, const float* start, bool subtractTrimmed);
void Path_TrimCompletedPath(path_t* path, const float* start);
void Path_RemoveCompletedPathPoints(path_t* path, int index);
void Path_BacktrackCompletedPath(path_t* path, const float* start);
void Path_AddTrimmedAmount(path_t* path, const float* start);
void Path_SubtractTrimmedAmount(path_t* path, const float* start);
bool Path_GetForwardStartPos(const path_t* path, const float* start, float* out);
void Path_UpdateForwardLookahead(path_t* path, const float* start);
void Path_TrimLastNodes(path_t* path, int count, bool keepGoal);

// ---- prediction traces and dodges ----------------------------------------------------------------------

bool Path_PredictionTrace(const float* start, const float* end, int ignore, int mask, float* out, float step,
                          bool allowStartSolid);
// Unlike Path_PredictionTrace, which returns a bool, this returns the three-way enum, so the two
// results can't be swapped in a condition. The entities array is paired with count, which must not
// exceed its length.
PredictionTraceResult Path_PredictionTraceCheckForEntities(const float* start, const float* end,
                                                           const int* entities, int count, int ignore,
                                                           int mask, float* out);
bool Path_LookaheadPredictionTrace(path_t* path, const float* start, const float* point);
// Both pt and index are passed by address, so the caller's position in the path can be changed by
// the call. Reread them afterwards instead of keeping copies.
void Path_CheckNodeCountForDodge(path_t* path, int count, pathpoint_t** pt, int* index);
bool Path_AttemptDodge(path_t* path, const float* org, const float* dodgeStart, const float* dodgeEnd,
                       int index, const int* entities, int count, int ignore, int mask, bool useLookahead);

// ---- trims and queries ---------------------------------------------------------------------------------

bool Path_ClipToGoal(path_t* path, const actor_goal_s* goal);
// The trim record is kept apart from the path, which is const here; Path_TrimToSeePoint then takes
// the same record along with a mutable path.
void Path_BeginTrim(const path_t* path, path_trim_t* trim);
// The limit is a squared distance: a range of 100 units is passed as 10000.
bool Path_TrimToSeePoint(path_t* path, path_trim_t* trim, actor_s* actor, float maxDistSq, int ignore,
                         const float* point);
void Path_TrimToBadPlaceLink(path_t* path, team_t team);
bool Path_Exists(const path_t* path);
bool Path_CompleteLookahead(const path_t* path);
bool Path_AttemptedCompleteLookahead(const path_t* path);
bool Path_AllowsObstacleNegotiation(const path_t* path);
bool Path_UsesObstacleNegotiation(const path_t* path);
bool Path_HasNegotiationNode(const path_t* path);
void Path_GetObstacleNegotiationScript(const path_t* path, scr_animscript_t* out);
bool Path_NeedsReevaluation(const path_t* path);
bool Path_IsTrimmed(const path_t* path);
// Takes a plain distance, as does Path_WithinApproxDist, whereas Path_EncroachesPoint2D takes a
// squared one.
bool Path_DistanceGreaterThan(const path_t* path, float dist);
bool Path_WithinApproxDist(const path_t* path, float dist);
bool Path_EncroachesPoint2D(const path_t* path, const float* start, const float* point, float distSq);
int Path_AllowedStancesForPath(const path_t* path);
bool Path_MayFaceEnemy(const path_t* path, const float* enemyDir, const float* unused);

// A node from which self would face other; info may be null.
pathnode_t* Path_FindFacingNode(sentient_s* pSelf, sentient_s* pOther, sentient_info_t* pInfo);
// The actor's path as the rest of the actor code calls it.
#pragma once

// Forward declarations are enough because these types appear below only behind pointers, which
// spares the includer the full actor headers.
struct actor_s;
struct path_t;
struct pathnode_t;
// An enum can be declared without its enumerators only if its underlying type is fixed. That type
// has to match the full definition, and it lets team_t be passed by value below.
enum team_t : int;

void Actor_InitPath(actor_s* self);
void Path_UpdateLookahead_NonCodeMove(path_t* pPath, const float* vPrevPos, const float* vStartPos);
// Bars the node to eTeam for 5000 ms of level time. If the node's recorded owner is on that team,
// the owner also gives up its claimed node.
void Path_MarkNodeInvalid(pathnode_t* node, team_t eTeam);
