// The actor's path as the rest of the actor code calls it.
#pragma once

struct actor_s;
struct path_t;
struct pathnode_t;
enum team_t : int;

void Actor_InitPath(actor_s* self);
void Path_UpdateLookahead_NonCodeMove(path_t* pPath, const float* vPrevPos, const float* vStartPos);
void Path_MarkNodeInvalid(pathnode_t* node, team_t eTeam);
