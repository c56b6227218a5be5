// The least behaviour of what the actor script methods call outside them, until each is built: goals copy
// the script goal, only the stored suppression planes that block movement suppress moves, the player's view
// is a plain sight trace, orientation and look-at only store what they are given, animation blends, shots
// and prone transitions are only recorded, the muzzle sits at the eye, cover, reacquire and turret requests
// find nothing, a sentient is seen when its cached sight is recent, flash-bangs and potential threats are
// set as asked, and the known enemies are those whose last known position is recent.
#include "ai/methods_placeholder.h"

#include "ai/actor_anim.h"
#include "ai/actor_cover.h"
#include "ai/actor_exposed.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_local.h"
#include "ai/actor_pain.h"
#include "ai/actor_prone.h"
#include "ai/actor_senses.h"
#include "ai/actor_shoot.h"
#include "ai/actor_spawner.h"
#include "ai/actor_suppression.h"
#include "ai/actor_threat.h"
#include "ai/actor_turret.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_trace.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

MethodsPlaceholder g_methodsPlaceholder;

void Actor_ClearKeepClaimedNode(actor_s* self)
{
    self->keepClaimedNode = 0;
    self->keepClaimedNodeInGoal = 0;
}

bool Actor_KeepClaimedNode(actor_s* self)
{
    return self->keepClaimedNode != 0;
}

bool Actor_PointNearNode(const float* point, const pathnode_t* node)
{
    const float* o = node->constant.vOrigin;
    if (std::fabs(point[2] - o[2]) > 80.0f)
        return false;
    const float dx = point[0] - o[0];
    const float dy = point[1] - o[1];
    return dx * dx + dy * dy <= 15.0f * 15.0f;
}

void Actor_UpdateGoalPos(actor_s* self)
{
    self->codeGoal = self->scriptGoal;
}

bool Actor_IsSuppressionWaiting(actor_s* self)
{
    return false;
}

bool Actor_IsSuppressed(actor_s* self)
{
    return false;
}

bool Actor_IsMoveSuppressed(actor_s* self)
{
    for (const ai_suppression_t& s : self->Suppressant)
        if (s.iTime && s.movementOnly)
            return true;
    return false;
}

int Actor_GetMoveOnlySuppressionPlanes(actor_s* self, float (*normals)[2], float* dists)
{
    int count = 0;
    for (const ai_suppression_t& s : self->Suppressant)
    {
        if (!s.iTime || !s.movementOnly)
            continue;
        normals[count][0] = s.clipPlane[0];
        normals[count][1] = s.clipPlane[1];
        dists[count] = s.clipPlane[2];
        ++count;
    }
    return count;
}

bool PointCouldSeeSpawn(const float* eyePos, const float* point, int ignoreEntNum, int ignoreEntNum2)
{
    return G_LocationalTracePassed(eyePos, point, ignoreEntNum, ignoreEntNum2, 1, nullptr) != 0;
}

void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw)
{
    orient->fDesiredLookPitch = AngleNormalize360(pitch);
    orient->fDesiredLookYaw = AngleNormalize360(yaw);
    orient->fDesiredBodyYaw = AngleNormalize360(yaw);
}

void Actor_SetLookAngles(actor_s* self, float pitch, float yaw)
{
    self->fLookPitch = pitch;
    self->fLookYaw = yaw;
    const float angles[3] = {pitch, yaw, 0.0f};
    AngleVectors(angles, self->vLookForward, self->vLookRight, self->vLookUp);
}

void Actor_FaceVector(ai_orient_t* orient, const float* dir)
{
    float angles[3];
    vectoangles(dir, angles);
    Actor_SetDesiredAngles(orient, angles[0], angles[1]);
}

void Actor_ClearScriptOrient(actor_s* self)
{
    self->ScriptOrient.eMode = AI_ORIENT_INVALID;
}

void Actor_SetBodyAngle(actor_s* self, float yaw)
{
    self->fDesiredBodyYaw = AngleNormalize360(yaw);
    self->ent->r.currentAngles[1] = self->fDesiredBodyYaw;
}

void Actor_SetLookAtAnimNodes(actor_s* self, unsigned int animStraight, unsigned int animLeft,
                              unsigned int animRight)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    info.animLookAtStraight = static_cast<uint16_t>(animStraight);
    info.animLookAtLeft = static_cast<uint16_t>(animLeft);
    info.animLookAtRight = static_cast<uint16_t>(animRight);
    info.bLookAtSetup = true;
}

void Actor_SetLookAt(actor_s* self, const float* vPosition, float fTurnAccel)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    for (int i = 0; i < 3; ++i)
        info.vLookAtPos[i] = vPosition[i];
    info.fLookAtTurnAccel = fTurnAccel;
    info.bDoLookAt = true;
}

void Actor_SetLookAtYawLimits(actor_s* self, float fAnimYawLimit, float fYawLimit, float fBlendTime)
{
    self->lookAtInfo.fLookAtAnimYawLimit = fAnimYawLimit;
    self->lookAtInfo.fLookAtYawLimit = fYawLimit;
}

void Actor_StopLookAt(actor_s* self, float fBlendTime)
{
    self->lookAtInfo.bDoLookAt = false;
}

bool Actor_GetAnglesToLikelyEnemyPath(actor_s* self)
{
    return false;
}

namespace
{
void RecordWeight(unsigned int anim, float goalWeight, float goalTime, bool complete)
{
    MethodsPlaceholder& p = g_methodsPlaceholder;
    if (p.weightCount < 16)
        p.weights[p.weightCount++] = {anim, goalWeight, goalTime, complete};
}
} // namespace

void Actor_AnimSetGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int anim,
                             float goalWeight, float goalTime, float rate, unsigned int notifyName,
                             unsigned int notifyType, int restart)
{
    RecordWeight(anim, goalWeight, goalTime, false);
}

void Actor_AnimSetCompleteGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int anim,
                                     float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                     unsigned int notifyType, int restart)
{
    RecordWeight(anim, goalWeight, goalTime, true);
}

void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck) {}

void Actor_PredictOriginAndAngles(actor_s* self) {}

void Actor_PredictAnim(actor_s* self)
{
    Scr_AddInt(0, SCRIPTINSTANCE_SERVER);
}

void G_ActorEnterProne(actor_s* actor, int iTransTime)
{
    g_methodsPlaceholder.enterProneMs = iTransTime;
}

void G_ActorExitProne(actor_s* actor, int iTransTime)
{
    g_methodsPlaceholder.exitProneMs = iTransTime;
}

void Actor_Shoot(actor_s* self, float accuracyMod, const float* posOverride, enumLastShot lastShot)
{
    MethodsPlaceholder& p = g_methodsPlaceholder;
    ++p.shots;
    p.accuracyMod = accuracyMod;
    p.hasPos = posOverride != nullptr;
    for (int i = 0; i < 3; ++i)
        p.pos[i] = posOverride ? posOverride[i] : 0.0f;
    p.lastShot = lastShot;
}

void Actor_ShootBlank(actor_s* self)
{
    ++g_methodsPlaceholder.blanks;
}

void Actor_StopShoot(actor_s* self)
{
    self->ent->s.lerp.eFlags &= ~0x40;
}

gentity_s* Actor_Melee(actor_s* self, const float* direction)
{
    return nullptr;
}

float Actor_GetPlayerSightAccuracy(actor_s* self)
{
    return 1.0f;
}

bool Actor_GetMuzzleInfo(actor_s* self, float* origin, float* forward)
{
    Actor_GetEyePosition(self, origin);
    if (forward)
        Actor_GetEyeDirection(self, forward);
    return true;
}

bool Actor_CanShootFrom(actor_s* self, const float* vTarget, const float* vMuzzle)
{
    return G_LocationalTracePassed(vMuzzle, vTarget, self->ent->s.number, ENTITYNUM_NONE, 1, nullptr) != 0;
}

bool Actor_CanSeeSentient(actor_s* self, sentient_s* sentient, int iMaxLatency)
{
    const vis_cache_t& cache = self->sentientInfo[sentient - g_sentients].VisCache;
    return cache.bVisible && level.time - cache.iLastVisTime <= iMaxLatency;
}

bool Actor_CanSeeEntity(actor_s* self, const gentity_s* ent)
{
    return false;
}

void Actor_Cover_FindCoverNode(actor_s* self)
{
    self->iPotentialCoverNodeCount = 0;
}

pathnode_t* Actor_Cover_FindBestCover(actor_s* self)
{
    return nullptr;
}

pathnode_t* Actor_Cover_GetCoverNode(actor_s* self)
{
    if (self->iPotentialCoverNodeCount <= 0)
        return nullptr;
    return self->pPotentialCoverNode[--self->iPotentialCoverNodeCount];
}

bool Actor_Cover_UseCoverNode(actor_s* self, pathnode_t* node)
{
    return false;
}

bool Actor_CheckCoverLeave(actor_s* self, const float* exitPos)
{
    return true;
}

void Actor_Exposed_FindReacquireNode(actor_s* self) {}

pathnode_t* Actor_Exposed_GetReacquireNode(actor_s* self)
{
    return nullptr;
}

bool Actor_Exposed_UseReacquireNode(actor_s* self, pathnode_t* node)
{
    return false;
}

bool Actor_Exposed_ReacquireStepMove(actor_s* self, float fDist)
{
    return false;
}

void Actor_Exposed_FindReacquireDirectPath(actor_s* self, bool ignoreSuppression) {}

void Actor_Exposed_FindReacquireProximatePath(actor_s* self, bool ignoreSuppression) {}

bool Actor_Exposed_StartReacquireMove(actor_s* self)
{
    return false;
}

bool Actor_MayReacquireMove(actor_s* self)
{
    return !self->Path.wPathLen || self->TrimInfo.iIndex || self->TrimInfo.iDelta;
}

bool Actor_TrimPathToAttack(actor_s* self)
{
    return false;
}

void Actor_FlagEnemyUnattackable(actor_s* self) {}

void Actor_SetPotentialThreat(potential_threat_t* threat, float yaw)
{
    const float rad = yaw * (3.14159265f / 180.0f);
    threat->isEnabled = true;
    threat->direction[0] = cosf(rad);
    threat->direction[1] = sinf(rad);
}

void Actor_ClearPotentialThreat(potential_threat_t* threat)
{
    threat->isEnabled = false;
}

gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius)
{
    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        sentient_s* other = &g_sentients[i];
        if (!other->inuse || other == self->sentient || other->eTeam == self->sentient->eTeam)
            continue;
        const sentient_info_t& info = self->sentientInfo[i];
        if (info.lastKnownPosTime <= 0 || level.time - info.lastKnownPosTime > 10000)
            continue;
        gentity_s* ent = other->ent;
        if (volume)
        {
            if (SV_EntityContact(ent->r.absmin, ent->r.absmax, volume))
                return ent;
            continue;
        }
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k)
            d2 += (ent->r.currentOrigin[k] - position[k]) * (ent->r.currentOrigin[k] - position[k]);
        if (d2 <= radius * radius)
            return ent;
    }
    return nullptr;
}

void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify)
{
    self->targetEnt.setEnt(enemy);
}

void Actor_SetFlashed(actor_s* self, int flashed, float strength)
{
    if (!flashed || self->flashBangImmunity)
    {
        self->flashBanged = 0;
        self->flashBangedStrength = 0.0f;
        return;
    }
    if (self->flashBangedStrength < strength)
        self->flashBangedStrength = strength;
    self->flashBanged = 1;
    self->aiBadPlace = AI_BADPLACE_NONE;
    Actor_ClearAllSuppressionFromEnemySentient(self->sentient);
}

void Actor_Grenade_Attach(actor_s* self) {}

void Actor_Grenade_Detach(actor_s* self) {}

bool Actor_UseTurret(actor_s* self, gentity_s* turret)
{
    return false;
}
