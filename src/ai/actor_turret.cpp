// An actor manning a turret: taking the gun, being placed behind it every frame by the turret
// animations, and every reason to leave it.
#include "ai/actor_turret.h"
#include "ai/ai_sentient.h"

#include "ai/actor.h"
#include "ai/actor_events.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade.h"
#include "ai/actor_move.h"
#include "ai/actor_orientation.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_senses.h"
#include "ai/ai_state.h"
#include "ai/ai_threat.h"
#include "ai/ai_turret.h"
#include "ai/path_claim.h"
#include "ai/sentient_local.h"
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_animscripted.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"

#include <cmath>

namespace
{
// Keeps an actor on a turret from taking the gun to leaving it. Actor_UseTurret only notes the gun
// in pTurret; Actor_Turret_Start links the actor and makes it the owner, and both together count
// as using it. Each think, Actor_Turret_Think goes through the reasons to leave and runs the
// weapon's script, then Actor_Turret_PostThink blends the animations, places the actor behind the
// gun and deals with obstructions. The errors and flags in TurretInfo carry the slide into place,
// the pitch cap and the narrowed yaw arc from one think to the next.
constexpr float kGoalBuffer = 92.0f;
constexpr float kSlideUnits = 3.0f;
constexpr float kSlideDegrees = 27.0f;
constexpr float kCapRelease = 0.1f;
constexpr int kObstructionDelayMs = 1000;

// Compares exactly, so even a tiny remainder still counts as sliding.
bool ErrorsZero(const float* e)
{
    return e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f;
}

// Returns ACTOR_THINK_REPEAT so that the exposed state thinks in the same pass. Callers must
// return at once, since pTurret is null afterwards.
actor_think_result_t Leave(actor_s* self)
{
    Actor_StopUseTurret(self);
    Actor_SetState(self, AIS_EXPOSED);
    return ACTOR_THINK_REPEAT;
}

bool ScriptActive()
{
    return Scr_IsSystemActive(1, SCRIPTINSTANCE_SERVER);
}

// Carries what SetActorWeight needs through the untyped context pointer of Turret_ApplyAnimBlend.
// It lives on the stack of Actor_Turret_PostThink and is good for that call only.
struct ActorWeights
{
    actor_s* actor;
    DObj_s* obj;
    XAnimTree_s* tree;
};

void SetActorWeight(void* ctx, unsigned int anim, float weight)
{
    const ActorWeights* w = static_cast<ActorWeights*>(ctx);
    Actor_AnimSetGoalWeight(w->actor, w->obj, w->tree, anim, weight, 0.0f, 1.0f, 0, 0, 0);
}
} // namespace

// pTurret alone is not enough: it is set before Actor_Turret_Start makes the actor the owner, and
// it survives Actor_DetachTurret.
bool Actor_IsUsingTurret(actor_s* self)
{
    return self->pTurret && self->pTurret->r.ownerNum.ent() == self->ent;
}

bool Actor_UseTurret(actor_s* self, gentity_s* turret)
{
    if (turret_canuse(self, turret))
    {
        self->pTurret = turret;
        turret->flags |= 0x4000000;
        return true;
    }
    // A refusal also forgets a gun noted earlier, so afterwards pTurret is either the turret asked
    // for or null.
    self->pTurret = nullptr;
    return false;
}

// Detaching needs pTurret, so it is cleared last. A gun that was noted but never manned is merely
// forgotten.
void Actor_StopUseTurret(actor_s* self)
{
    if (Actor_IsUsingTurret(self))
        Actor_DetachTurret(self);
    self->pTurret = nullptr;
}

// Needs a valid pTurret and leaves it set; the callers here test Actor_IsUsingTurret first. The
// owner is cleared before the notify goes out, so a script reacting to it finds the gun free.
void Actor_DetachTurret(actor_s* self)
{
    gentity_s* turret = self->pTurret;
    G_DeactivateTurret(turret);
    turret->r.ownerNum.setEnt(nullptr);
    if (ScriptActive())
        Scr_Notify(turret, scr_const.turretownerchange, 0);
    gentity_s* ent = self->ent;
    if (ent->tagInfo && ent->tagInfo->parent == turret)
    {
        // When the gun itself rides on something, the actor is linked to that parent at the same
        // tag instead of being dropped loose.
        if (turret->tagInfo)
            G_EntLinkTo(ent, turret->tagInfo->parent, turret->tagInfo->name);
        else
            G_EntUnlink(ent);
    }
    // The cap came from this user's animations and must not limit the next one.
    turret->pTurretInfo->flags &= ~TURRET_FLAG_PITCH_CAP;
}

bool Actor_Turret_Start(actor_s* self, ai_state_t ePrevState)
{
    gentity_s* turret = self->pTurret;
    // The link is tried last, so a failure at any of these tests leaves the gun and its owner
    // unchanged.
    if (!turret || turret->active || !G_EntLinkTo(self->ent, turret, 0))
        return false;
    TurretInfo* info = turret->pTurretInfo;
    turret->active = 1;
    turret->r.ownerNum.setEnt(self->ent);
    if (ScriptActive())
        Scr_Notify(turret, scr_const.turretownerchange, 0);
    turret_ClearTargetEnt(turret);
    // With the settled flag gone, the next Actor_Turret_PostThink measures a new slide from where
    // the actor stands now.
    info->flags &= ~(TURRET_FLAG_MISS_CHOSEN | TURRET_FLAG_USER_SETTLED | TURRET_FLAG_TARGET_VALID |
                     TURRET_FLAG_TARGET_BEHIND);
    info->flags |= TURRET_FLAG_PITCH_SNAP;
    // Undoes the narrowing of the yaw arc that obstructions caused under an earlier use.
    info->arcmin[1] = info->initialYawmin;
    info->arcmax[1] = info->initialYawmax;
    Actor_CanAttackAll(self);
    // On return from pain the mark of the first attack stays, so Actor_Turret_Pain treats the next
    // one as the second. Coming from another state, the actor starts with a clean count.
    if (ePrevState != AIS_PAIN)
    {
        info->flags &= ~TURRET_FLAG_USER_ATTACKED;
        info->detachSentient.setSentient(nullptr);
    }
    Actor_ClearKeepClaimedNode(self);
    Sentient_ClaimNode(self->sentient, nullptr);
    Actor_ClearPath(self);
    return true;
}

// Leaving through Actor_StopUseTurret has already detached the gun, so the test keeps that from
// happening twice. Here pTurret stays set; just the ownership and the link end.
void Actor_Turret_Finish(actor_s* self, ai_state_t eNextState)
{
    if (Actor_IsUsingTurret(self))
        Actor_DetachTurret(self);
    if (self->sentient->pClaimedNode)
        Path_RelinquishNodeNow(self->sentient);
    if (eNextState == AIS_DEATH)
        self->bDropWeapon = 0;
}

// Unlike Actor_Turret_Finish this keeps the claimed node and the weapon drop setting. As pTurret
// also remains, Actor_Turret_Start can take up the same gun again.
void Actor_Turret_Suspend(actor_s* self, ai_state_t eNextState)
{
    (void)eNextState;
    if (Actor_IsUsingTurret(self))
        Actor_DetachTurret(self);
}

void Actor_Turret_Touch(actor_s* self, gentity_s* pOther)
{
    if (pOther->sentient)
        Actor_GetPerfectInfo(self, pOther->sentient);
}

// The first hit from the enemy team is only recorded, together with the attacker; the second
// drives the actor off the gun. Damage without a sentient behind it, or from any other team, does
// not count.
void Actor_Turret_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                       const float* vDir, hitLocation_t hitLoc)
{
    (void)iDamage, (void)vPoint, (void)iMod, (void)vDir, (void)hitLoc;
    if (!pAttacker || !pAttacker->sentient || !Actor_IsUsingTurret(self) ||
        pAttacker->sentient->eTeam != Sentient_EnemyTeam(self->sentient->eTeam))
        return;
    TurretInfo* info = self->pTurret->pTurretInfo;
    if (info->flags & TURRET_FLAG_USER_ATTACKED)
    {
        Actor_StopUseTurret(self);
        return;
    }
    info->flags |= TURRET_FLAG_USER_ATTACKED;
    info->detachSentient.setSentient(pAttacker->sentient);
}

actor_think_result_t Actor_Turret_Think(actor_s* self)
{
    Actor_ClearPath(self);
    Actor_ClearPileUp(self);
    if (!Actor_IsUsingTurret(self))
        return Leave(self);
    gentity_s* turret = self->pTurret;
    TurretInfo* info = turret->pTurretInfo;
    if (!Actor_KnowAboutEnemy(self, 0))
        self->useEnemyGoal = false;
    if (!Actor_KeepClaimedNode(self))
    {
        Actor_UpdateDesiredChainPos(self);
        Actor_UpdateGoalPos(self);
    }
    // The gun's position is tested, not the actor's, with kGoalBuffer as extra margin around the
    // goal. TURRET_FLAG_IGNORE_GOALS lets the actor stay wherever the goal lies.
    if (!(info->flags & TURRET_FLAG_IGNORE_GOALS) &&
        !Actor_PointNearGoal(turret->r.currentOrigin, &self->codeGoal, kGoalBuffer))
        return Leave(self);
    // The link to the gun has to be intact here, because Actor_Turret_PostThink takes the actor's
    // height from tagInfo.
    if (!self->ent->tagInfo || self->ent->tagInfo->parent != turret ||
        (info->flags & TURRET_FLAG_TARGET_BEHIND))
        return Leave(self);
    // On a gun that is itself linked to something, grenades are not considered. Elsewhere a
    // grenade that does no harm at this spot is forgotten, so it is not tested again at the next
    // think.
    if (self->pGrenade.isDefined() && !turret->tagInfo)
    {
        if (!Actor_Grenade_IsPointSafe(self, self->ent->r.currentOrigin))
        {
            // Does not go through Leave, because the next state is the grenade response and not
            // the exposed one.
            Actor_StopUseTurret(self);
            Actor_SetState(self, AIS_GRENADE_RESPONSE);
            return ACTOR_THINK_REPEAT;
        }
        self->pGrenade.setEnt(nullptr);
    }
    if (self->flashBanged)
        return Leave(self);
    Actor_PreThink(self);

    const bool autoMode = (info->flags & TURRET_FLAG_AUTO) != 0;
    switch (info->state)
    {
    case TURRET_STATE_FIRING_HEAD:
        self->pszDebugInfo = autoMode ? "auto_turret_firing_head" : "manual_turret_firing_head";
        break;
    case TURRET_STATE_FIRING_FEET:
        self->pszDebugInfo = autoMode ? "auto_turret_firing_feet" : "manual_turret_firing_feet";
        break;
    default:
        self->pszDebugInfo = autoMode ? "auto_turret_idle" : "manual_turret_idle";
        break;
    }

    scr_animscript_t* script = &g_scr_data.anim.weapons[turret->s.weapon];
    if (!script->func)
        Com_Error(ERR_DROP, "\x15no script specified for weapon in fo '%s' being used by AI",
                  BG_GetWeaponDef(turret->s.weapon)->szInternalName);
    // Actor_Turret_Start gave up the old claim, so the node nearest to the gun is taken over here,
    // which marks the spot as occupied for others. A node that may not be claimed is left alone.
    pathnode_t* node = Sentient_NearestNode(self->sentient);
    if (node && Path_CanClaimNode(node, self->sentient))
        Path_ForceClaimNode(node, self->sentient);
    Actor_SetAnimScript(self, script, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    // The script that just ran may have taken the actor off the gun, and Actor_Turret_PostThink
    // uses pTurret without asking.
    if (!Actor_IsUsingTurret(self))
        return Leave(self);
    self->bUseGoalWeight = false;
    return Actor_Turret_PostThink(self);
}

actor_think_result_t Actor_Turret_PostThink(actor_s* self)
{
    gentity_s* turret = self->pTurret;
    TurretInfo* info = turret->pTurretInfo;
    gentity_s* ent = self->ent;
    const DObjAnimMat* weaponTag = G_DObjGetLocalTagMatrix(turret, scr_const.tag_weapon);
    if (!weaponTag)
    {
        Com_Printf(18, "WARNING: aborting turret behavior since 'tag_weapon' does not exist\n");
        return Leave(self);
    }
    if (!self->turretAnimSet)
    {
        Com_Printf(18, "WARNING: aborting turret behavior since no turret animation specified\n");
        return Leave(self);
    }
    const float tagTrans[3] = {weaponTag->trans[0], weaponTag->trans[1], weaponTag->trans[2]};
    const float gunYaw = Turret_TagYaw(weaponTag);
    // Row 3 of the link axis is the offset, so this is the actor's height relative to the gun.
    // Subtracting the tag gives the height the animation has to match: 10 against a tag at 48
    // makes -38.
    const float linkHeight = ent->tagInfo->axis[3][2];
    const float wanted = linkHeight - tagTrans[2];
    XAnimTree_s* tree = G_GetActorAnimTree(self);
    const XAnim_s* anims = XAnimGetAnims(tree);
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    // A body can carry no animation tree (an altered checkpoint restores one so): the gun's animations
    // cannot be blended on it.
    if (!obj || !obj->tree)
    {
        Com_Printf(18, "WARNING: aborting turret behavior since the actor's model has no animation tree\n");
        return Leave(self);
    }
    const unsigned int base = self->turretAnim;
    const WeaponDef* weapDef = BG_GetWeaponDef(turret->s.weapon);
    TurretAnimBlend blend;
    Turret_FindAnimBlend(anims, base, gunYaw, weapDef->fAnimHorRotateInc, wanted,
                         "\x15"
                         "anim '%s' has no children",
                         &blend);
    // Has to come before Turret_ApplyAnimBlend, which sets the weights for this think.
    Actor_AnimClearGoalWeightStrict(self, tree, base, 0.0f);

    // False on the first think, when the flag is still clear, and for as long as the origin slide
    // lasts. Until then no pitch cap is set, since the actor is not yet where the blend wants it.
    const bool settled = (info->flags & TURRET_FLAG_USER_SETTLED) && ErrorsZero(info->originError);
    const bool autoMode = (info->flags & TURRET_FLAG_AUTO) != 0;
    if (blend.edge)
    {
        const DObjAnimMat* aimTag = G_DObjGetLocalTagMatrix(turret, scr_const.tag_aim);
        if (!aimTag)
        {
            Com_Printf(18, "WARNING: aborting turret behavior since 'tag_aim' does not exist\n");
            return Leave(self);
        }
        if (settled)
        {
            // Works out in side view how many degrees the gun has gone beyond what the animations
            // can follow. Vector a runs from tag_aim to the weapon tag as it is, b to the height
            // the blend can reach at the same horizontal distance d. With a = (10, 0) and b = (10,
            // 10) the cosine is 0.707 and e is 45 degrees.
            const float dx = tagTrans[0] - aimTag->trans[0];
            const float dy = tagTrans[1] - aimTag->trans[1];
            const float d = sqrtf(dx * dx + dy * dy);
            float a[2] = {d, tagTrans[2] - aimTag->trans[2]};
            float b[2] = {d, linkHeight - blend.z - aimTag->trans[2]};
            const float la = sqrtf(a[0] * a[0] + a[1] * a[1]);
            const float lb = sqrtf(b[0] * b[0] + b[1] * b[1]);
            // A vector of length zero counts as no difference, which avoids dividing by zero. The
            // next line catches a cosine just above 1 from rounding, for which acosf would return
            // NaN.
            const float dot = la > 0.0f && lb > 0.0f ? (a[0] * b[0] + a[1] * b[1]) / (la * lb) : 1.0f;
            const float e = dot < 0.0f ? 90.0f : (dot > 1.0f ? 0.0f : acosf(dot) / DEG2RAD_F);
            float aimAxis[3][3];
            UnitQuatToAxis(aimTag->quat, aimAxis);
            const float gunPitch = turret_AngleNormalize180(vectosignedpitch(aimAxis[0]));
            if (blend.first)
            {
                // At this end of the blend the cap is an upper limit, at the other a lower one.
                // With a gun pitch of 20 and e of 45, the limit becomes -25 here and 65 in the
                // other branch.
                info->pitchCap = gunPitch - e;
                info->flags = (info->flags | TURRET_FLAG_PITCH_CAP) & ~TURRET_FLAG_PITCH_CAP_MIN;
            }
            else
            {
                info->pitchCap = gunPitch + e;
                info->flags |= TURRET_FLAG_PITCH_CAP | TURRET_FLAG_PITCH_CAP_MIN;
            }
        }
        else
            info->flags &= ~TURRET_FLAG_PITCH_CAP;
        self->pszDebugInfo =
            autoMode ? "auto_turret EXCEEDED ANIM PITCH" : "manual_turret EXCEEDED ANIM PITCH";
    }
    else if (settled && (info->flags & TURRET_FLAG_PITCH_CAP))
    {
        // Back within the animations' range, the cap is not lifted at once but moves 0.1 per think
        // towards the arc's own limit and ends there. A lower cap of -5 with arcmin[0] at -10
        // takes about 50 thinks.
        if (info->flags & TURRET_FLAG_PITCH_CAP_MIN)
        {
            info->pitchCap -= kCapRelease;
            if (info->pitchCap <= info->arcmin[0])
                info->flags &= ~TURRET_FLAG_PITCH_CAP;
        }
        else
        {
            info->pitchCap += kCapRelease;
            if (info->pitchCap >= info->arcmax[0])
                info->flags &= ~TURRET_FLAG_PITCH_CAP;
        }
    }
    else if (!settled)
        info->flags &= ~TURRET_FLAG_PITCH_CAP;
    ActorWeights weights{self, obj, tree};
    Turret_ApplyAnimBlend(anims, blend, SetActorWeight, &weights);

    // Where the blend puts the actor behind the gun.
    float rot[2] = {0.0f, 1.0f};
    float trans[3] = {0.0f, 0.0f, 0.0f};
    if (obj)
        XAnimCalcAbsDelta(obj, base, rot, trans);
    const float s = sinf(gunYaw * DEG2RAD_F);
    const float c = cosf(gunYaw * DEG2RAD_F);
    float local[4][3];
    YawToAxis(gunYaw + RotationToYaw(rot), local);
    // Turns the animation's offset by the gun's yaw around the weapon tag. At a yaw of 90 an
    // offset of (-30, 0) becomes (0, -30), so the actor stays behind the gun as it swings.
    local[3][0] = trans[0] * c - trans[1] * s + tagTrans[0];
    local[3][1] = trans[0] * s + trans[1] * c + tagTrans[1];
    local[3][2] = trans[2] + tagTrans[2];
    float turretAxis[4][3];
    AnglesToAxis(turret->r.currentAngles, turretAxis);
    // Row 3 holds the translation, so the product below turns the spot relative to the turret into
    // a world position.
    for (int i = 0; i < 3; ++i)
        turretAxis[3][i] = turret->r.currentOrigin[i];
    float world[4][3];
    MatrixMultiply43(local, turretAxis, world);
    float targetOrigin[3] = {world[3][0], world[3][1], world[3][2]};
    float targetAngles[3];
    AxisToAngles(world, targetAngles);

    // Runs once per use. The gap between where the actor stands and where it belongs is stored and
    // worked off by the calls below, so it slides to the gun instead of jumping. While the level
    // loads it keeps its current place and angles with no error.
    if (!(info->flags & TURRET_FLAG_USER_SETTLED))
    {
        info->flags |= TURRET_FLAG_USER_SETTLED;
        if (level.loading == LOADING_LEVEL)
        {
            for (int i = 0; i < 3; ++i)
            {
                targetOrigin[i] = ent->r.currentOrigin[i];
                targetAngles[i] = ent->r.currentAngles[i];
                info->originError[i] = 0.0f;
                info->anglesError[i] = 0.0f;
            }
        }
        else
            for (int i = 0; i < 3; ++i)
            {
                info->originError[i] = ent->r.currentOrigin[i] - targetOrigin[i];
                info->anglesError[i] = AngleDelta(ent->r.currentAngles[i], targetAngles[i]);
            }
    }
    G_ReduceOriginError(targetOrigin, info->originError, kSlideUnits);
    G_ReduceAnglesError(targetAngles, info->anglesError, kSlideDegrees);
    // Angles are written directly in both cases, whereas the origin of an actor on an unlinked gun
    // goes through the movement code.
    for (int i = 0; i < 3; ++i)
        ent->r.currentAngles[i] = targetAngles[i];
    Actor_SetDesiredAngles(&self->CodeOrient, targetAngles[0], targetAngles[1]);
    Actor_SetLookAngles(self, targetAngles[0], targetAngles[1]);

    // On a moving mount the position is set outright. This skips the collision move, and with it
    // the obstruction handling below.
    if (turret->tagInfo)
    {
        for (int i = 0; i < 3; ++i)
            ent->r.currentOrigin[i] = targetOrigin[i];
        G_CalcTagAxis(ent, 1);
        return ACTOR_THINK_DONE;
    }
    self->Physics.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
    self->Physics.vWishDelta[0] = targetOrigin[0] - ent->r.currentOrigin[0];
    self->Physics.vWishDelta[1] = targetOrigin[1] - ent->r.currentOrigin[1];
    // Only the horizontal gap is asked for; the height is left out of the wish.
    self->Physics.vWishDelta[2] = 0.0f;
    Actor_DoMove(self);
    G_TouchEnts(ent, self->Physics.iNumTouch, self->Physics.iTouchEnts);
    G_CalcTagAxis(ent, 0);

    const float* gun = turret->s.lerp.u.turret.gunAngles;
    // A hit counts only after a second in the state, with the gun inside its arc and the slide
    // finished. Bumping into things on the way to the gun therefore does not narrow the arc.
    if (self->Physics.iHitEntnum != ENTITYNUM_NONE && level.time - self->iStateTime >= kObstructionDelayMs &&
        gun[0] >= info->arcmin[0] && gun[0] <= info->arcmax[0] && gun[1] >= info->arcmin[1] &&
        gun[1] <= info->arcmax[1] && ErrorsZero(info->originError) && ErrorsZero(info->anglesError))
    {
        gentity_s* hit = &g_entities[self->Physics.iHitEntnum];
        // Running into a sentient ends the use at once. Anything else first costs arc on the side
        // the gun is turned to.
        bool detach = hit->sentient != nullptr;
        if (!detach)
        {
            const float* o = turret->r.currentOrigin;
            if (gun[1] >= 0.0f)
            {
                // Takes one degree per blocked think: 20 becomes 19, and 0.5 would become -0.5, so
                // it is set to 0 and the actor lets go. The smaller arc stays in TurretInfo until
                // Actor_Turret_Start restores it.
                info->arcmax[1] -= 1.0f;
                if (info->arcmax[1] >= 0.0f)
                    Com_Printf(18, "WARNING: capping leftarc of turret at (%.2f, %.2f, %.2f) to %.2f\n", o[0],
                               o[1], o[2], info->arcmax[1]);
                else
                {
                    info->arcmax[1] = 0.0f;
                    detach = true;
                }
            }
            else
            {
                // The right side mirrors this with negative numbers, -20 becoming -19. The warning
                // prints the value negated so that both sides read as positive arcs.
                info->arcmin[1] += 1.0f;
                if (info->arcmin[1] <= 0.0f)
                    Com_Printf(18, "WARNING: capping rightarc of turret at (%.2f, %.2f, %.2f) to %.2f\n",
                               o[0], o[1], o[2], -info->arcmin[1]);
                else
                {
                    info->arcmin[1] = 0.0f;
                    detach = true;
                }
            }
            if (detach)
                Com_Printf(
                    18,
                    "WARNING: AI %d at (%.2f, %.2f, %.2f) with turret angles (%.2f, %.2f) detaching from "
                    "turret due to obstruction\n",
                    ent->s.number, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
                    gun[0], gun[1]);
        }
        if (detach)
        {
            Actor_StopUseTurret(self);
            // A client in the way that is not an enemy, including one without a sentient, is
            // reported to the actor's scripts as a trigger. The entity is pushed first because
            // Scr_Notify is told to take one argument.
            if (hit->client &&
                !(hit->sentient && hit->sentient->eTeam == Sentient_EnemyTeam(self->sentient->eTeam)))
            {
                Scr_AddEntity(hit);
                Scr_Notify(ent, scr_const.trigger, 1);
            }
            Actor_SetState(self, AIS_EXPOSED);
            return ACTOR_THINK_REPEAT;
        }
    }
    // Cleared after the move so that the push towards the gun does not carry over into later
    // movement.
    for (int i = 0; i < 3; ++i)
    {
        self->Physics.vVelocity[i] = 0.0f;
        self->Physics.vWishDelta[i] = 0.0f;
    }
    return ACTOR_THINK_DONE;
}
