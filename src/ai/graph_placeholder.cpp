// What the path-node graph asks of the bad places, node claims and path search, with the least behaviour
// until they are built: a level has no bad places to start, update or end; the priority flag may be set
// on the nine claimable cover, concealment and turret types; a path record starts empty and no path is
// ever found.
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_path_search.h"

#include <cstring>

void Path_InitBadPlaces() {}

void Path_ShutdownBadPlaces() {}

void Path_UpdateBadPlaces() {}

bool NodeTypeCanHavePriority(nodeType type)
{
    switch (type)
    {
    case NODE_TURRET:
    case NODE_COVER_STAND:
    case NODE_COVER_CROUCH:
    case NODE_COVER_PRONE:
    case NODE_CONCEALMENT_STAND:
    case NODE_CONCEALMENT_CROUCH:
    case NODE_CONCEALMENT_PRONE:
    case NODE_COVER_RIGHT:
    case NODE_COVER_LEFT:
        return true;
    default:
        return false;
    }
}

void Path_Begin(path_t* pPath)
{
    std::memset(static_cast<void*>(pPath), 0, sizeof(*pPath));
    pPath->fLookaheadAmount = 32768.0f;
    pPath->wDodgeEntity = 1023;
}

int Path_FindPath(path_t* pPath, team_t eTeam, const float* vStartPos, float* vGoalPos,
                  int bAllowNegotiationLinks)
{
    return 0;
}
