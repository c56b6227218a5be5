// Least behaviour of what the actor's life calls in the body, orientation, goal, path, senses, sentient,
// spawner, turret and event code until those are built: the body stands where it is, alive, with the
// entity's box and clip mask and nothing hit; orientation requests and look angles are stored as asked;
// goal radius and height have their floors and a point is at or near another by the horizontal and
// 80-unit height tests; an actor is at its script goal inside the goal's cylinder; no node is claimed,
// no cover script picked and no path kept; perception learns nothing except a favourite enemy's place
// and who attacked; a sentient's dissociation reaches every actor; a spawner becomes an actor spawner
// entity; a point can be seen from an eye when a solid-only trace between them passes.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_senses.h"
#include "ai/ai_actor.h"
#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_trace.h"

#include <cmath>
#include <cstring>

namespace
{
float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}
} // namespace

// ---- body ----

void Actor_InitMove(actor_s* self)
{
    const gentity_s* ent = self->ent;
    actor_physics_t& phys = self->Physics;
    for (int i = 0; i < 3; ++i)
    {
        phys.vOrigin[i] = ent->r.currentOrigin[i];
        phys.vMins[i] = ent->r.mins[i];
        phys.vMaxs[i] = ent->r.maxs[i];
    }
    phys.bIsAlive = 1;
    phys.iEntNum = ent->s.number;
    phys.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
    phys.fGravity = 800.0f;
    phys.iTraceMask = ent->clipmask;
    phys.groundEntNum = ENTITYNUM_NONE;
    phys.iHitEntnum = ENTITYNUM_NONE;
}

void Actor_UpdatePileUp(actor_s* self) {}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

void Actor_PostPhysics(actor_physics_t* pPhys) {}
void Actor_UpdateOriginAndAngles(actor_s* self) {}
void Actor_CheckCollisions(actor_s* self) {}
void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck) {}

void Actor_ClearMoveHistory(actor_s* self)
{
    std::memset(self->moveHistory, 0, sizeof(self->moveHistory));
    self->moveHistoryIndex = 0;
}

void Actor_UpdateCloseEnt(actor_s* self) {}

// ---- orientation ----

void Actor_SetDesiredAngles(ai_orient_t* pOrient, float fPitch, float fYaw)
{
    pOrient->fDesiredLookPitch = AngleNormalize360(fPitch);
    pOrient->fDesiredLookYaw = AngleNormalize360(fYaw);
    pOrient->fDesiredBodyYaw = AngleNormalize360(fYaw);
}

void Actor_SetLookAngles(actor_s* self, float fPitch, float fYaw)
{
    self->fLookPitch = fPitch;
    self->fLookYaw = fYaw;
    const float angles[3] = {fPitch, fYaw, 0.0f};
    AngleVectors(angles, self->vLookForward, self->vLookRight, self->vLookUp);
}

void Actor_ClearScriptOrient(actor_s* self)
{
    self->ScriptOrient.eMode = AI_ORIENT_INVALID;
}

void Actor_InitLookAt(actor_s* self) {}
void Actor_UpdateLookAt(actor_s* self) {}

// ---- goals and nodes ----

void Actor_SetGoalRadius(actor_goal_s* goal, float radius)
{
    goal->radius = radius > 4.0f ? radius : 4.0f;
}

void Actor_SetGoalHeight(actor_goal_s* goal, float height)
{
    goal->height = height > 80.0f ? height : 80.0f;
}

bool Actor_IsAtScriptGoal(actor_s* self)
{
    const float* at = self->ent->r.currentOrigin;
    const actor_goal_s& goal = self->scriptGoal;
    return Dist2DSq(at, goal.pos) <= goal.radius * goal.radius && fabsf(at[2] - goal.pos[2]) <= goal.height;
}

bool Actor_PointNearPoint(const float* vPoint, const float* vGoalPos, float dist)
{
    return fabsf(vPoint[2] - vGoalPos[2]) <= 80.0f && Dist2DSq(vPoint, vGoalPos) <= dist * dist;
}

bool Actor_PointAt(const float* vPoint, const float* vGoalPos)
{
    return Actor_PointNearPoint(vPoint, vGoalPos, 2.0f);
}

bool Actor_IsNearClaimedNode(actor_s* self)
{
    return false;
}

void Actor_CheckNodeClaim(actor_s* self) {}
void Actor_CheckClearNodeClaimCloseEnt(actor_s* self) {}

void Actor_NodeClaimRevoked(actor_s* self, int invalidTime)
{
    Sentient_ClaimNode(self->sentient, nullptr);
}

void Actor_ClearKeepClaimedNode(actor_s* self)
{
    self->keepClaimedNode = 0;
    self->keepClaimedNodeInGoal = 0;
}

bool Actor_Cover_PickAttackScript(actor_s* self, const pathnode_t* node, bool checkEnemyRange,
                                  scr_animscript_t** pAttackScriptFunc)
{
    *pAttackScriptFunc = nullptr;
    return false;
}

// ---- path ----

void Actor_InitPath(actor_s* self)
{
    self->Path.wPathLen = 0;
    self->Path.wDodgeEntity = ENTITYNUM_NONE;
}

void Path_UpdateLookahead_NonCodeMove(path_t* pPath, const float* vPrevPos, const float* vStartPos) {}
void Path_MarkNodeInvalid(pathnode_t* node, team_t eTeam) {}

// ---- senses and sentients ----

void Actor_InitThreatUpdateInterval(actor_s* self)
{
    self->threatUpdateTime = level.time;
}

void Actor_GetPerfectInfo(actor_s* self, sentient_s* pOther)
{
    sentient_info_t& info = self->sentientInfo[pOther - g_sentients];
    info.lastKnownPosTime = level.time;
    for (int i = 0; i < 3; ++i)
        info.vLastKnownPos[i] = pOther->ent->r.currentOrigin[i];
}

void Actor_UpdateSight(actor_s* self) {}
void Actor_UpdateThreat(actor_s* self) {}
void Actor_UpdateLastEnemySightPos(actor_s* self) {}

void Actor_WasAttackedBy(actor_s* self, sentient_s* pAttacker)
{
    self->sentientInfo[pAttacker - g_sentients].iLastAttackMeTime = level.time;
}

void Actor_DecaySuppressionLines(actor_s* self) {}

void Actor_DissociateSuppressor(actor_s* self, sentient_s* pSuppressor)
{
    for (ai_suppression_t& s : self->Suppressant)
        if (s.pSuppressor == pSuppressor)
            s = {};
}

void Sentient_Dissociate(sentient_s* pDissociateSentient)
{
    for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
        Actor_DissociateSentient(actor, pDissociateSentient, pDissociateSentient->eTeam);
}

pathnode_t* Sentient_NearestNode(sentient_s* self)
{
    return nullptr;
}

bool Sentient_NearestNodeDirty(sentient_s* self, bool bOriginMoved)
{
    return bOriginMoved;
}

void Sentient_BanNearNodes(sentient_s* self) {}

void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    self->pClaimedNode = node;
}

void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify)
{
    self->targetEnt.setEnt(enemy);
}

// ---- spawners, turrets and events ----

int SP_actor_spawner(gentity_s* ent)
{
    ent->s.eType = ET_ACTOR_SPAWNER;
    return 1;
}

int PointCouldSeeSpawn(const float* viewOrigin, const float* spawnpoint, int ignoreEnt1, int ignoreEnt2)
{
    return G_LocationalTracePassed(viewOrigin, spawnpoint, ignoreEnt1, ignoreEnt2, 1, nullptr);
}

void Actor_StopUseTurret(actor_s* self)
{
    self->pTurret = nullptr;
}

void Actor_EventListener_Init() {}
