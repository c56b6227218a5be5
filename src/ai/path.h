// An actor's path over the node graph: its upkeep, its lookahead queries and the path searches that
// write it.
#pragma once

#include "ai/actor_local.h"

// The goal position of the most recent search attempt.
extern float g_pathAttemptGoalPos[3];

bool Path_Exists(const path_t* path);
void Path_Begin(path_t* path);
void Path_Clear(path_t* path);
void Path_AddTrimmedAmount(path_t* path, const float* currentPos);
bool Path_NeedsReevaluation(const path_t* path);
void Path_Backup(const path_t* path);
void Path_Restore(path_t* path);
bool Path_AllowsObstacleNegotiation(const path_t* path);
bool Path_AttemptedCompleteLookahead(const path_t* path);
bool Path_CompleteLookahead(const path_t* path);
bool Path_DistanceGreaterThan(path_t* path, float fDist);
bool Path_HasNegotiationNode(const path_t* path);
bool Path_UsesObstacleNegotiation(const path_t* path);
pathnode_t* Path_GetNegotiationNode(const path_t* path);
scr_animscript_t* Path_GetObstacleNegotiationScript(path_t* path);
void Path_TrimToBadPlaceLink(path_t* path, team_t eTeam);
bool Path_ClipToGoal(path_t* path, const actor_goal_s* goal);
void Path_BeginTrim(path_t* path, path_trim_t* trim);
int Path_TrimToSeePoint(path_t* path, path_trim_t* trim, actor_s* actor, int entIgnore, const float* point,
                        float fMaxSightDistSqrd);

bool Path_FindPathFrom(path_t* path, team_t eTeam, pathnode_t* pNodeFrom, const float* vStartPos,
                       const float* vGoalPos, int bAllowNegotiationLinks, int bIgnoreBadplaces);
bool Path_FindPathFromTo(path_t* path, team_t eTeam, pathnode_t* pNodeFrom, const float* vStartPos,
                         pathnode_t* pNodeTo, const float* vGoalPos, int bAllowNegotiationLinks,
                         int bIgnoreBadplaces);
bool Path_FindPathFromNotCrossPlanes(path_t* path, team_t eTeam, pathnode_t* pNodeFrom,
                                     const float* vStartPos, const float* vGoalPos, float (*vNormal)[2],
                                     float* fDist, int iPlaneCount, int bAllowNegotiationLinks,
                                     int bIgnoreBadplaces);
bool Path_FindPathFromToNotCrossPlanes(path_t* path, team_t eTeam, pathnode_t* pNodeFrom,
                                       const float* vStartPos, pathnode_t* pNodeTo, const float* vGoalPos,
                                       float (*vNormal)[2], float* fDist, int iPlaneCount,
                                       int bAllowNegotiationLinks, int bIgnoreBadplaces);
bool Path_FindPathInCylinderWithLOS(path_t* path, team_t eTeam, const float* vStartPos, const float* vGoalPos,
                                    const actor_goal_s* goal, float fWithinDistSqrd,
                                    int bAllowNegotiationLinks, int bIgnoreBadplaces);
bool Path_FindPathInCylinderWithLOSNotCrossPlanes(path_t* path, team_t eTeam, const float* vStartPos,
                                                  const float* vGoalPos, const actor_goal_s* goal,
                                                  float fWithinDistSqrd, float (*vNormal)[2], float* fDist,
                                                  int iPlaneCount, int bAllowNegotiationLinks,
                                                  int bIgnoreBadplaces);
bool Path_FindPathAway(path_t* path, team_t eTeam, const float* vStartPos, const float* vBadPos,
                       float fMinSafeDist, int bAllowNegotiationLinks, int bIgnoreBadplaces);
bool Path_FindPathAwayNotCrossPlanes(path_t* path, team_t eTeam, const float* vStartPos, const float* vBadPos,
                                     float fMinSafeDist, float (*vNormal)[2], float* fDist, int iPlaneCount,
                                     int bAllowNegotiationLinks, int bIgnoreBadplaces);
// The node nearest to the goal that can be reached from the start node.
pathnode_t* Path_FindCloseNode(team_t eTeam, pathnode_t* pNodeFrom, const float* vGoalPos, int unused);
bool Path_PredictionTrace(const float* vStartPos, const float* vEndPos, int entityIgnore, int mask,
                          float* vTraceEndPos, float stepheight, int allowStartSolid);

// The team move marks an actor whose move is blocked.
void Actor_TeamMoveBlocked(actor_s* self);
// The actor's suppression lines as 2D planes; returns their count (at most MAX_SUPPRESSANTS).
int Actor_GetSuppressionPlanes(actor_s* self, float (*normals)[2], float* dists);
bool Actor_IsSuppressedInAnyway(actor_s* self);
