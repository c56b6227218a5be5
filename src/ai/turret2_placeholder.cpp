// Least behaviour of what the turrets ask of the other AI parts until they are built: a hit goes straight
// at the target and a miss 20 units to its right; an actor may attack every sentient at once, knows of its
// enemy while the last sighting is under 10 seconds old, and a point near a goal is one within its height
// and its radius plus the buffer; pile-ups, pre-thinks, chains, goals, claims, anim scripts and the look
// and body angles do nothing (no node is near or claimable); the body moves by its wish delta and hits
// nothing; anim weights go to the animation tree as they are.
#include "ai/turret2_placeholder.h"

#include "ai/grenade_placeholder.h"
#include "ai/sentient_local.h"
#include "anim/xanim_goal.h"
#include "core/q_math.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"

#include <cmath>

void Actor_HitTarget(const weaponParms* wp, const float* target, float* dir)
{
    const float d[3] = {target[0] - wp->muzzleTrace[0], target[1] - wp->muzzleTrace[1],
                        target[2] - wp->muzzleTrace[2]};
    Vec3NormalizeTo(d, dir);
}

void Actor_MissTarget(const weaponParms* wp, const float* target, float* dir)
{
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = target[i] + 20.0f * wp->right[i] - wp->muzzleTrace[i];
    Vec3NormalizeTo(d, dir);
}

void Actor_CanAttackAll(actor_s* self)
{
    for (sentient_info_t& info : self->sentientInfo)
        info.attackTime = 0;
}

bool Actor_KnowAboutEnemy(actor_s* self, int hadPath)
{
    (void)hadPath;
    const sentient_s* enemy = Actor_GetTargetSentient(self);
    if (!enemy)
        return false;
    const sentient_info_t& info = self->sentientInfo[enemy - g_sentients];
    return info.lastKnownPosTime && level.time - info.lastKnownPosTime < 10000;
}

bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer)
{
    if (fabsf(point[2] - goal->pos[2]) > goal->height)
        return false;
    const float dx = point[0] - goal->pos[0];
    const float dy = point[1] - goal->pos[1];
    const float r = goal->radius + buffer;
    return dx * dx + dy * dy <= r * r;
}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

void Actor_PreThink(actor_s*) {}

bool Actor_KeepClaimedNode(actor_s*)
{
    return false;
}

void Actor_ClearKeepClaimedNode(actor_s*) {}
void Actor_UpdateDesiredChainPos(actor_s*) {}
void Actor_UpdateGoalPos(actor_s*) {}

void Actor_DoMove(actor_s* self)
{
    for (int i = 0; i < 3; ++i)
    {
        self->ent->r.currentOrigin[i] += self->Physics.vWishDelta[i];
        self->Physics.vOrigin[i] = self->ent->r.currentOrigin[i];
    }
    self->Physics.iNumTouch = 0;
    self->Physics.iHitEntnum = ENTITYNUM_NONE;
}

void Actor_SetAnimScript(actor_s*, scr_animscript_t*, unsigned char, ai_animmode_t, int) {}
void Actor_SetDesiredAngles(ai_orient_t*, float, float) {}
void Actor_SetLookAngles(actor_s*, float, float) {}

void Actor_AnimSetGoalWeight(actor_s*, DObj_s* obj, XAnimTree_s*, unsigned int anim, float weight,
                             float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                             int restart)
{
    XAnimSetGoalWeight(obj, anim, weight, goalTime, rate, notifyName, notifyType, restart != 0);
}

void Actor_AnimClearGoalWeightStrict(actor_s*, XAnimTree_s* tree, unsigned int anim, float blendTime)
{
    XAnimClearTreeGoalWeightsStrict(tree, anim, blendTime);
}

pathnode_t* Sentient_NearestNode(sentient_s*)
{
    return nullptr;
}

void Sentient_ClaimNode(sentient_s*, pathnode_t*) {}

bool Path_CanClaimNode(pathnode_t*, sentient_s*)
{
    return false;
}

void Path_ForceClaimNode(pathnode_t*, sentient_s*) {}
void Path_RelinquishNodeNow(pathnode_t*) {}
