// An actor's path: lookahead, trims, prediction traces and team moves, as the movement and facing code
// asks of them.
#pragma once

struct path_t;
struct pathnode_t;
struct sentient_s;
struct sentient_info_t;
struct actor_s;

bool Path_Exists(const path_t* pPath);
bool Path_CompleteLookahead(const path_t* pPath);
bool Path_FailedLookahead(const path_t* pPath);
bool Path_IsTrimmed(const path_t* pPath);
// The per-frame lookahead update from the actor's position.
void Path_UpdateLookahead(path_t* pPath, const float* vStartPos, bool bReduceLookaheadAmount,
                          bool bTrimAmount, bool bAllowBacktrack);
// Whether the actor walking the path may face along enemyDir (a 2D unit vector); the second direction is
// not read.
bool Path_MayFaceEnemy(path_t* pPath, const float* vEnemyDir, const float* vOrg);
// A node from which self would face other; info may be null.
pathnode_t* Path_FindFacingNode(sentient_s* pSelf, sentient_s* pOther, sentient_info_t* pInfo);
// Whether the actor may walk from start toward the lookahead point.
bool Path_LookaheadPredictionTrace(path_t* pPath, const float* vStartPos, const float* vEndPos);
// The actor's body ran into a sentient while moving with its team.
void Actor_TeamMoveBlocked(actor_s* self);
