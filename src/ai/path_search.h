// The path searches over the node graph: A* specialised to a goal, away from a danger, into a goal
// volume with sight of the goal, as close as possible and never across given planes, and the two
// searches that answer with a node. Each returns 1 when a path was found (or, with a null path record,
// exists), else 0.
#pragma once

#include "ai/actor_local.h"

struct pathnode_t;

// The goal of the last search attempted; the zero vector for searches without one.
extern float g_pathAttemptGoalPos[3];

int Path_FindPath(path_t* path, team_t team, const float* start, const float* goal, int allowNegotiation);
int Path_FindPathFrom(path_t* path, team_t team, pathnode_t* startNode, const float* start, const float* goal,
                      int allowNegotiation, int ignoreBadPlaces);
int Path_FindPathFromTo(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                        pathnode_t* goalNode, const float* goal, int allowNegotiation, int ignoreBadPlaces);
int Path_FindPathFromNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                    const float* goal, float (*normals)[2], float* dists, int planeCount,
                                    int allowNegotiation, int ignoreBadPlaces);
int Path_FindPathFromToNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                      pathnode_t* goalNode, const float* goal, float (*normals)[2],
                                      float* dists, int planeCount, int allowNegotiation,
                                      int ignoreBadPlaces);
int Path_FindPathAway(path_t* path, team_t team, const float* start, const float* awayFrom, float dist,
                      int allowNegotiation);
int Path_FindPathFromAway(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                          const float* awayFrom, float dist, int allowNegotiation);
int Path_FindPathAwayNotCrossPlanes(path_t* path, team_t team, const float* start, const float* awayFrom,
                                    float dist, float (*normals)[2], float* dists, int planeCount,
                                    int allowNegotiation);
int Path_FindPathFromAwayNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                        const float* awayFrom, float dist, float (*normals)[2], float* dists,
                                        int planeCount, int allowNegotiation);
int Path_FindPathInCylinderWithLOS(path_t* path, team_t team, const float* start, const float* goal,
                                   const actor_goal_s* goalVolume, float withinDistSq, int allowNegotiation);
int Path_FindPathInCylinderWithLOSNotCrossPlanes(path_t* path, team_t team, const float* start,
                                                 const float* goal, const actor_goal_s* goalVolume,
                                                 float withinDistSq, float (*normals)[2], float* dists,
                                                 int planeCount, int allowNegotiation);
int Path_FindPathGetCloseAsPossible(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                    pathnode_t* goalNode, const float* goal, int allowNegotiation);
pathnode_t* Path_FindCloseNode(team_t team, pathnode_t* startNode, const float* goal, int unused);
pathnode_t* Path_FindFacingNode(sentient_s* self, sentient_s* other, sentient_info_t* info);
int Path_GeneratePath(path_t* path, team_t team, const float* start, const float* goal, pathnode_t* from,
                      pathnode_t* to, int includeGoal, int allowNegotiation);
