// The server's animated objects, the level's anim-tree instances, the immediate animation update, the
// IK culling of actors and the eye-info budget.
#include "game/g_anim_instances.h"

#include "ai/actor_local.h"
#include "game/g_dvars.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"

#include "ai/ai_actor.h"
#include "anim/xanim.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_animation.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cfloat>

namespace
{
// An actor moving faster than this (units per second, horizontally) keeps its IK off.
constexpr float IK_CULL_SPEED = 20.0f;
// An eye time in the future counts as this old (ms).
constexpr float EYE_INFO_FUTURE_AGE = 5000.0f;
// Closeness: this over the squared distance to the player, at most EYE_INFO_MAX_CLOSENESS.
constexpr float EYE_INFO_CLOSENESS_SCALE = 1048576.0f; // 1,024 squared
// The cap is reached within about 46 units (1048576 / 500 is roughly 2097, the square of 45.8).
constexpr float EYE_INFO_MAX_CLOSENESS = 500.0f;

// Takes the pointer by reference to clear it, so freeing twice does nothing the second time.
void FreeTree(XAnimTree_s*& tree)
{
    if (!tree)
        return;
    XAnimFreeTree(tree, nullptr, 0);
    tree = nullptr;
}

// Ranks an actor for an eye-info update: milliseconds since the last one plus closeness to the
// player. At 1,024 units closeness adds 1, at 100 units about 105, so a far actor 500 ms old (501)
// goes before a near one 300 ms old (405).
float EyeInfoScore(const actor_s* actor, const gclient_s* player)
{
    const int eyeTime = actor->eyeInfo.time;
    const float age = eyeTime > level.time ? EYE_INFO_FUTURE_AGE : (float)(level.time - eyeTime);
    // With no connected player, closeness comes out near zero and age alone decides.
    float distSq = FLT_MAX;
    if (player->sess.connected == CON_CONNECTED)
    {
        const float* from = player->ps.origin;
        const float* to = actor->ent->r.currentOrigin;
        const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
        distSq = dx * dx + dy * dy + dz * dz;
    }
    // Near enough the cap is reached; the test also keeps a zero distance from dividing.
    const float closeness = distSq * EYE_INFO_MAX_CLOSENESS <= EYE_INFO_CLOSENESS_SCALE
                                ? EYE_INFO_MAX_CLOSENESS
                                : EYE_INFO_CLOSENESS_SCALE / distSq;
    return age + closeness;
}

// The first reason found is enough. The caller must have checked that ent has an actor, since it
// is dereferenced here.
bool KeepsIKCulled(const gentity_s* ent)
{
    if (ent->flags & FL_NO_IK)
        return true;
    actor_s* actor = ent->actor;
    if (Actor_InScriptedState(actor) || Actor_IsDoingCover(actor) ||
        BG_ActorIsProne(&actor->ProneInfo, level.time))
        return true;
    const float* v = actor->Physics.vVelocity;
    // Squares are compared to spare a root; vertical speed is left out, and exactly 20 does not
    // cull.
    if (v[0] * v[0] + v[1] * v[1] > IK_CULL_SPEED * IK_CULL_SPEED)
        return true;
    if (actor->Physics.groundEntNum == ENTITYNUM_NONE)
        return true;
    const gclient_s* player = &level.clients[0];
    if (player->sess.connected != CON_CONNECTED)
        return true;
    const float* from = player->ps.origin;
    const float* to = ent->r.currentOrigin;
    const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
    const float cullDist = ik_distanceCullDist->current.value;
    // Height counts in this distance, and an actor exactly at the limit is culled.
    return dx * dx + dy * dy + dz * dz >= cullDist * cullDist;
}
} // namespace

// The object is created from the handle; localClientNum and ci are not read.
void G_CreateDObj(DObjModel_s* dobjModels, uint16_t numModels, XAnimTree_s* tree, int handle,
                  int localClientNum, clientInfo_t* ci)
{
    Com_ServerDObjCreate(dobjModels, numModels, tree, handle);
}

DObj_s* G_GetDObj(int handle, int localClientNum)
{
    return Com_GetServerDObj(handle);
}

void G_SafeDObjFree(int handle, int localClientNum)
{
    Com_SafeServerDObjFree(handle);
}

void* Hunk_AllocXAnimServer(int size)
{
    return Hunk_AllocLowInternal(size);
}

void* Hunk_AllocActorXAnimServer(int size)
{
    return Hunk_AllocLowInternal(size);
}

// The human and player animation sets must be loaded first. The tree pointers are overwritten
// without being freed, so earlier instances have to go through G_FreeAnimTreeInstances beforehand.
void G_LoadAnimTreeInstances()
{
    XAnim_s* humanAnims = g_scr_data.generic_human.tree.anims;
    for (XAnimTree_s*& tree : g_scr_data.actorXAnimTrees)
        tree = XAnimCreateTree(humanAnims, Hunk_AllocActorXAnimServer);
    g_scr_data.actorBackupXAnimTree = XAnimCreateTree(humanAnims, Hunk_AllocActorXAnimServer);
    for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
    {
        corpse.tree = XAnimCreateTree(humanAnims, Hunk_AllocActorXAnimServer);
        corpse.entnum = -1;
    }
    XAnim_s* playerAnims = level_bgs.generic_human.tree.anims;
    level_bgs.clientinfo[0].pXAnimTree = XAnimCreateTree(playerAnims, Hunk_AllocXAnimServer);
    for (corpseInfo_t& corpse : g_scr_data.playerCorpseInfo)
        corpse.tree = XAnimCreateTree(playerAnims, Hunk_AllocXAnimServer);
}

// Covers the same trees that G_LoadAnimTreeInstances creates and leaves their pointers null, so a
// repeated call is harmless.
void G_FreeAnimTreeInstances()
{
    for (XAnimTree_s*& tree : g_scr_data.actorXAnimTrees)
        FreeTree(tree);
    FreeTree(g_scr_data.actorBackupXAnimTree);
    for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
        FreeTree(corpse.tree);
    FreeTree(level_bgs.clientinfo[0].pXAnimTree);
    for (corpseInfo_t& corpse : g_scr_data.playerCorpseInfo)
        FreeTree(corpse.tree);
}

// Script threads run between the steps and may free the entity or change its flags, so both are
// tested again before each further step.
void G_XAnimUpdateEnt(gentity_s* ent)
{
    while (ent->r.inuse && !(ent->flags & FL_NOPHYSICS_ANIM) && G_DObjUpdateServerTime(ent, 1))
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
}

// While the dvar is off, the flag keeps its last value instead of being cleared.
void G_UpdateIKCulling(gentity_s* ent)
{
    if (!ik_distanceCull->current.enabled || !ent->r.inuse || !ent->actor)
        return;
    if (KeepsIKCulled(ent))
        ent->s.lerp.eFlags |= EF_IK_CULLED;
    else
        ent->s.lerp.eFlags &= ~EF_IK_CULLED;
}

// Spends a limited number of updates on the highest-scoring actors. Those left out gain score as
// their eye time ages, so their turn comes nearer.
void G_UpdateEyeInfos()
{
    struct Ranked
    {
        actor_s* actor;
        float score;
    };
    Ranked list[MAX_GAME_ACTORS];
    int count = 0;
    const gclient_s* player = &level.clients[0];
    for (actor_s& actor : g_actors)
    {
        if (!actor.inuse)
            continue;
        const Ranked entry{&actor, EyeInfoScore(&actor, player)};
        // Descending; an equal score goes after those already listed.
        Ranked* at = std::upper_bound(list, list + count, entry,
                                      [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
        // Shifts the lower-scored tail up one place to open a gap; going backward keeps the
        // overlapping entries from being overwritten.
        std::move_backward(at, list + count, list + count + 1);
        *at = entry;
        ++count;
    }
    // A setting of zero or less updates nobody.
    const int updates = std::min(count, ai_eyeinfo_max_updates->current.integer);
    for (int i = 0; i < updates; ++i)
        Actor_UpdateEyeInformation(list[i].actor);
}
