// The entity animation trees and tag-link matrices, with the least behaviour until entity animation
// and tag links are built: an entity's tree is its own pAnimTree (the player's is the client's), a
// tag parent never moves relative to the link (identity), and a link keeps the pose it was made with.
#include "game/g_entity_anim.h"

#include "bgame/bg_animation.h"
#include "game/g_local.h"

#include <cstring>

XAnimTree_s* G_GetEntAnimTree(gentity_s* ent)
{
    if (ent->s.number == 0 && ent->client)
        return level_bgs.clientinfo[0].pXAnimTree;
    return ent->pAnimTree;
}

void G_CalcTagParentRelAxis(gentity_s* ent, float (*parentRelAxis)[3])
{
    static const float identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::memcpy(parentRelAxis, identity, sizeof(identity));
}

void G_CalcTagAxis(gentity_s* ent, int bAnglesOnly) {}
