// Path records and the path search over the node graph.
#pragma once

#include "ai/actor_local.h"  // path_t
#include "bgame/bg_public.h" // team_t

// Zeroes the record: lookahead 32768, no dodge entity.
void Path_Begin(path_t* pPath);
// Whether a path leads from the node nearest the start to the node nearest the goal, avoiding the team's
// bad places; with a record, the path found.
int Path_FindPath(path_t* pPath, team_t eTeam, const float* vStartPos, float* vGoalPos,
                  int bAllowNegotiationLinks);
