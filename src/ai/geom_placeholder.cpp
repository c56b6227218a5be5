// The AI's animation trees, with the least behaviour until actors and corpses are built: an actor's tree
// is the one the script data keeps for its slot, a corpse's the tree of the corpse slot recorded for its
// entity, and none for anything else.
#include "ai/ai_anim_tree.h"

#include "game/g_local.h"
#include "game_script/scr_data.h"

XAnimTree_s* G_GetActorAnimTree(actor_s* actor)
{
    if (!actor || !level.actors)
        return nullptr;
    const long index = actor - level.actors;
    if (index < 0 || index >= MAX_GAME_ACTORS || index >= MAX_SCRIPT_ACTORS)
        return nullptr;
    return g_scr_data.actorXAnimTrees[index];
}

XAnimTree_s* G_GetActorCorpseAnimTree(gentity_s* ent)
{
    const int number = ent->s.number;
    for (const corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
        if (corpse.entnum == number)
            return corpse.tree;
    return nullptr;
}
