// The actors' script methods the anim scripts fight with: shots and melee, cover and reacquire searches,
// grenade tosses, launcher shots and throw-backs, turrets, enemies and entity targets, potential threats,
// flash-bangs, engagement distances and suppression queries.
#include "ai/actor_accuracy.h"
#include "ai/actor_methods.h"
#include "ai/actor_orientation.h"

#include "ai/actor.h"
#include "ai/actor_accuracy.h"
#include "ai/actor_cover.h"
#include "ai/actor_exposed.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_pain.h"
#include "ai/actor_senses.h"
#include "ai/actor_shoot.h"
#include "ai/actor_suppression.h"
#include "ai/actor_threat.h"
#include "ai/actor_turret.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "ai/ai_turret.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/q_math.h"
#include "game/g_cmds_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_events.h"
#include "game/g_missile.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace
{
// The server's script instance, named in the parameter reads, pushes and errors below so that they
// act on the same VM. Scr_GetEntity and Scr_AddEntity take no instance.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Cast to int so that the count can be compared with signed literals and loop indexes.
int ParamCount()
{
    return static_cast<int>(Scr_GetNumParam(SV));
}

// Forgets the checked toss. The method is a script string, so it is replaced through
// Scr_SetString, like the writes that store it, and not by plain assignment. The stored position
// and velocity keep their old values.
void ClearToss(actor_s* self)
{
    self->bGrenadeTossValid = 0;
    Scr_SetString(&self->GrenadeTossMethod, 0, SV);
}

// A null node pushes nothing, so the search methods can pass on their result without testing it
// first.
void AddNode(pathnode_t* node)
{
    if (node)
        Scr_AddPathnode(node, SV);
}

// For error texts. Model index 0 means no model; that case and a model without a name both give an
// empty string, since a null must not reach a %s.
const char* ModelName(const gentity_s* ent)
{
    const unsigned int name = ent->model ? G_ModelName(ent->model) : 0;
    return name ? SL_ConvertToString(name, SV) : "";
}

// Makes the player-thrown grenade's fuse fit the throw back: a grenade that would reach its thrower just
// before going off gets a second more; one that would go off just after gets a second less.
void AdjustThrowBackFuse(gentity_s* grenade, gentity_s* owner, const float* start, const float* vel)
{
    // Horizontal speed only, to match the horizontal distance below. Height and gravity are left
    // out, so the flight time is an estimate.
    const float speed = sqrtf(vel[0] * vel[0] + vel[1] * vel[1]);
    if (!(speed > 0.0f))
        return; // straight up or down: the flight time to the thrower is not finite
    const float dx = owner->r.currentOrigin[0] - start[0];
    const float dy = owner->r.currentOrigin[1] - start[1];
    // Seconds left on the fuse minus seconds of flight. With 2500 ms left, the thrower 600 units
    // away and a speed of 300, t is 2.5 - 2.0 = 0.5, and the fuse grows to 3500 ms. With 1500 ms
    // left t is -0.5, and the fuse shrinks to 500 ms. At exactly 0, or outside -0.7 to 1, it stays
    // as it is.
    const float t =
        static_cast<float>(grenade->nextthink - level.time) / 1000.0f - sqrtf(dx * dx + dy * dy) / speed;
    if (t > 0.0f && t < 1.0f)
        grenade->nextthink += 1000;
    else if (t > -0.7f && t < 0.0f)
        grenade->nextthink -= 1000;
}
} // namespace

// Solves a launcher shot from start to self->vGrenadeTargetPos, using the projectile speed of the
// weapon the entity carries now, not the grenade weapon in iGrenadeWeaponIndex. The two script
// checks and the second solve in ActorCmd_FireGrenadeLauncher all come through here, so each solve
// writes over the stored one.
bool Actor_CheckGrenadeLaunch(actor_s* self, const float* start, const float* offset)
{
    const unsigned int weapon = self->ent->s.weapon;
    // Weapons 1 to bg_lastParsedWeaponIndex are loaded.
    if (!weapon || weapon > bg_lastParsedWeaponIndex)
    {
        Scr_ErrorF(SV, "checkgrenadelaunch: invalid weapon for entity %d", self->ent->s.number);
        return false;
    }
    const float speed = static_cast<float>(BG_GetWeaponDef(weapon)->iProjectileSpeed);
    if (!(speed > 0.0f))
    {
        Scr_Error(SV, "checkgrenadelaunch: grenade launcher speed must be > 0", false);
        return false;
    }
    self->bGrenadeTossValid = Actor_GrenadeLauncher_CheckPos(
        self, start, offset, self->vGrenadeTargetPos, speed, self->vGrenadeTossPos, self->vGrenadeTossVel);
    return self->bGrenadeTossValid != 0;
}

// ---- shooting and melee ----------------------------------------------------------------------------------

void ActorCmd_Shoot(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const int count = ParamCount();
    float accuracyMod = 1.0f;
    float pos[3];
    if (count == 1)
    {
        accuracyMod = Scr_GetFloat(0, SV);
        if (accuracyMod < 0.0f)
        {
            Scr_ParamError(0, "accuracy mod must be nonnegative", SV);
            return;
        }
    }
    if (count >= 2)
        Scr_GetVector(1, pos, SV);
    // pos is filled only when a second parameter was given, so null is passed in the other cases
    // and the unset array is never read.
    Actor_Shoot(self, accuracyMod, count >= 2 ? &pos : nullptr, NOT_LAST_SHOT_IN_CLIP);
}

void ActorCmd_ShootBlank(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // The weapon comes from the actor's weapon name, not from the entity's weapon index. A name of
    // 0 is turned into an empty string so that neither the lookup nor the error text gets a null.
    const char* name = self->weaponName ? SL_ConvertToString(self->weaponName, SV) : "";
    const WeaponDef* def = BG_GetWeaponDef(G_GetWeaponIndexForName(name));
    if (!def || def->weapType != WEAPTYPE_BULLET)
    {
        Scr_ErrorF(SV, "ShootBlank() only works with bullet weapons.  Using weapon [%s]", name);
        return;
    }
    Actor_ShootBlank(self);
}

void ActorCmd_StopShoot(scr_entref_t entref)
{
    Actor_StopShoot(Actor_Get(entref));
}

void ActorCmd_Melee(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    const bool withPos = ParamCount() > 0;
    if (withPos)
        Scr_GetVector(0, pos, SV);
    if (gentity_s* hit = Actor_Melee(self, withPos ? pos : nullptr))
        Scr_AddEntity(hit);
}

void ActorCmd_UpdatePlayerSightAccuracy(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    sentient_s* target = Actor_GetTargetSentient(self);
    // The sight modifier is for player targets, the ones with a client. For an AI target or no
    // target it goes back to 1, so that a value worked out against an earlier player does not
    // linger.
    self->playerSightAccuracy =
        target && target->ent->client ? Actor_GetPlayerSightAccuracy(self, target) : 1.0f;
}

void ActorCmd_CanShoot(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float target[3];
    Scr_GetVector(0, target, SV);
    float muzzle[3];
    if (!Actor_GetMuzzleInfo(self, muzzle, nullptr))
    {
        Scr_ErrorF(SV, "Couldn't find %s in entity %d", "tag_flash", self->ent->s.number);
        return;
    }
    if (ParamCount() > 1)
    {
        float offset[3];
        Scr_GetVector(1, offset, SV);
        // The offset is added along the world axes and is not turned with the actor: (0, 0, 20)
        // tests from 20 units above the muzzle whichever way he faces.
        for (int i = 0; i < 3; ++i)
            muzzle[i] += offset[i];
    }
    Scr_AddInt(Actor_CanShootFrom(self, target, muzzle), SV);
}

void ActorCmd_CanSee(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* ent = Scr_GetEntity(0);
    if (ent->sentient)
    {
        // Seconds become milliseconds: 2.5 gives 2500, and without the parameter the age is 500,
        // half a second. Q_ClampedInt does the conversion because a plain cast of a float beyond
        // the int range is undefined.
        const int maxAge = ParamCount() > 1 ? Q_ClampedInt(Scr_GetFloat(1, SV) * 1000.0f) : 500;
        Scr_AddBool(Actor_CanSeeSentient(self, ent->sentient, maxAge), SV);
        return;
    }
    Scr_AddBool(Actor_CanSeeEntity(self, ent), SV);
}

void ActorCmd_DropWeapon(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const char* name = Scr_GetString(0, SV);
    // Tested before the other parameters are read, so a script may pass "none" in any letter case
    // without a hand or a speed.
    if (!strcasecmp(name, "none"))
        return;
    const unsigned int hand = Scr_GetConstString(1, SV);
    const float speed = Scr_GetFloat(2, SV);
    const int weapon = static_cast<int>(G_GetWeaponIndexForName(name));
    // Index 0 stands for no weapon, so a name that is not found ends here and never reaches
    // Drop_Weapon.
    if (!weapon)
    {
        Scr_ErrorF(SV, "unknown weapon '%s' in dropWeapon", name);
        return;
    }
    // Any hand other than left or right leaves the tag at 0, and Drop_Weapon gets that 0.
    unsigned int tag = 0;
    if (hand == scr_const.left)
        tag = scr_const.tag_weapon_left;
    else if (hand == scr_const.right)
        tag = scr_const.tag_weapon_right;
    gentity_s* ent = self->ent;
    gentity_s* item = Drop_Weapon(ent, weapon, 0, tag);
    if (!item)
        return;
    // Whatever velocity the item was created with is cleared first, so a speed of 0 lets it simply
    // fall.
    trajectory_t& tr = item->s.lerp.pos;
    for (int i = 0; i < 3; ++i)
        tr.trDelta[i] = 0.0f;
    if (speed != 0.0f)
    {
        // The push runs from the middle of the body out through the item, so the weapon flies away
        // from the actor. With bounds from 0 to 72 the middle is 36 units above the origin.
        const float middle[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                                 ent->r.currentOrigin[2] + 0.5f * (ent->r.maxs[2] - ent->r.mins[2])};
        // Adding 2 units to the item's height tilts the push slightly upward.
        float dir[3] = {item->r.currentOrigin[0] - middle[0], item->r.currentOrigin[1] - middle[1],
                        item->r.currentOrigin[2] + 2.0f - middle[2]};
        const float len = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // An item exactly at the middle gives no direction; its velocity then stays 0 instead of
        // being divided by 0.
        if (len > 0.0f)
            for (int i = 0; i < 3; ++i)
                tr.trDelta[i] = speed * dir[i] / len;
    }
    // A trajectory is evaluated from its start time, so the new velocity must count from now. An
    // older time would move the item along as if it had been flying since then.
    tr.trTime = level.time;
    // The event names the dropped item by its entity number, so the place of the temporary entity
    // does not matter and the world origin will do.
    if (ent->flame_timed_damage[0].damage)
    {
        const float origin[3] = {};
        G_TempEntity(origin, EV_TANNING)->s.otherEntityNum = item->s.number;
    }
}

// ---- cover and reacquire ---------------------------------------------------------------------------------

void ActorCmd_FindCoverNode(scr_entref_t entref)
{
    Actor_Cover_FindCoverNode(Actor_Get(entref));
}

void ActorCmd_FindBestCoverNode(scr_entref_t entref)
{
    AddNode(Actor_Cover_FindBestCover(Actor_Get(entref)));
}

void ActorCmd_GetCoverNode(scr_entref_t entref)
{
    AddNode(Actor_Cover_GetCoverNode(Actor_Get(entref)));
}

void ActorCmd_UseCoverNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Both refusals come before the parameter is read and before the cover code runs, so a refused
    // call leaves the actor's node alone.
    if (self->fixedNode)
    {
        Scr_Error(SV, "cannot change node when using fixedNode mode", false);
        return;
    }
    if (Actor_KeepClaimedNode(self))
    {
        Scr_Error(SV, "cannot change node when keepclaimednode is set", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, SV);
    Scr_AddBool(Actor_Cover_UseCoverNode(self, node), SV);
}

void ActorCmd_CheckCoverExitPosWithPath(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    Scr_AddBool(Actor_CheckCoverLeave(self, pos), SV);
}

void ActorCmd_FindReacquireNode(scr_entref_t entref)
{
    Actor_Exposed_FindReacquireNode(Actor_Get(entref));
}

void ActorCmd_GetReacquireNode(scr_entref_t entref)
{
    AddNode(Actor_Exposed_GetReacquireNode(Actor_Get(entref)));
}

void ActorCmd_UseReacquireNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Only a kept claim blocks this call; fixedNode, which ActorCmd_UseCoverNode also tests, plays
    // no part here.
    if (Actor_KeepClaimedNode(self))
    {
        Scr_Error(SV, "cannot change node when keepclaimednode is set", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, SV);
    Scr_AddBool(Actor_Exposed_UseReacquireNode(self, node), SV);
}

void ActorCmd_ReacquireStep(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    Scr_AddBool(Actor_Exposed_ReacquireStepMove(self, Scr_GetFloat(0, SV)), SV);
}

void ActorCmd_FindReacquireDirectPath(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // The flag is optional, and a missing one counts as false. The count is tested first so that
    // parameter 0 is not read when the script passed none; the proximate search below does the
    // same.
    Actor_Exposed_FindReacquireDirectPath(self, ParamCount() > 0 && Scr_GetInt(0, SV) != 0);
}

void ActorCmd_FindReacquireProximatePath(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    Actor_Exposed_FindReacquireProximatePath(self, ParamCount() > 0 && Scr_GetInt(0, SV) != 0);
}

void ActorCmd_TrimPathToAttack(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Trimming works on the path that a reacquire search has found, so the search has to come
    // first. ActorCmd_ReacquireMove has the same gate.
    if (!Actor_MayReacquireMove(self))
    {
        Scr_Error(SV,
                  "TrimPathToAttack may only called after calling FindReacquireDirectPath or "
                  "FindReacquireProximatePath",
                  false);
        return;
    }
    Scr_AddBool(Actor_TrimPathToAttack(self), SV);
}

void ActorCmd_ReacquireMove(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (!Actor_MayReacquireMove(self))
    {
        Scr_Error(SV,
                  "ReacquireMove may only called after calling FindReacquireDirectPath or "
                  "FindReacquireProximatePath",
                  false);
        return;
    }
    Scr_AddBool(Actor_Exposed_StartReacquireMove(self), SV);
}

void ActorCmd_FlagEnemyUnattackable(scr_entref_t entref)
{
    Actor_FlagEnemyUnattackable(Actor_Get(entref));
}

void ActorCmd_GetAnglesToLikelyEnemyPath(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // The angles are worked out into a field of the actor and pushed only on success, so the
    // script never receives values left from an earlier call.
    if (Actor_GetAnglesToLikelyEnemyPath(self))
        Scr_AddVector(self->anglesToLikelyEnemyPath, SV);
}

void ScrCmd_CanAttackEnemyNode(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    sentient_s* target = Actor_GetTargetSentient(self);
    int result = 0;
    if (target)
    {
        pathnode_t* mine = Sentient_NearestNode(self->sentient);
        // The target's node is looked up only when the actor has one, and a missing node on either
        // side ends as 0. A value is pushed in every case, unlike in the methods that answer with
        // nothing.
        pathnode_t* theirs = mine ? Sentient_NearestNode(target) : nullptr;
        result = theirs && Path_NodesVisible(mine, theirs) ? 1 : 0;
    }
    Scr_AddInt(result, SV);
}

// ---- grenades --------------------------------------------------------------------------------------------

void ActorCmd_CheckGrenadeThrow(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // Without a target or ammo no value is pushed, and the parameters are not read.
    if (!Actor_GetTargetSentient(self) || self->iGrenadeAmmo <= 0)
        return;
    float offset[3];
    Scr_GetVector(0, offset, SV);
    const unsigned int method = Scr_GetConstString(1, SV);
    const float randomRange = Scr_GetFloat(2, SV);
    self->bGrenadeTossValid =
        Actor_Grenade_CheckToss(self, self->ent->r.currentOrigin, offset, method, self->vGrenadeTossPos,
                                self->vGrenadeTossVel, randomRange, 0);
    if (!self->bGrenadeTossValid)
        return;
    // The method is kept because ActorCmd_ThrowGrenade may solve the toss again from the hand and
    // has to use the same one.
    Scr_SetString(&self->GrenadeTossMethod, method, SV);
    Scr_AddVector(self->vGrenadeTossVel, SV);
}

void ActorCmd_CheckGrenadeThrowPos(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (self->iGrenadeAmmo <= 0)
        return;
    float offset[3];
    Scr_GetVector(0, offset, SV);
    const unsigned int method = Scr_GetConstString(1, SV);
    // The target goes into the actor and not into a local, because the second solve at the throw
    // aims at this field. Unlike ActorCmd_CheckGrenadeThrow, this check needs no enemy.
    Scr_GetVector(2, self->vGrenadeTargetPos, SV);
    self->bGrenadeTossValid =
        Actor_Grenade_CheckTossPos(self, self->ent->r.currentOrigin, offset, self->vGrenadeTargetPos, method,
                                   self->vGrenadeTossPos, self->vGrenadeTossVel, 0.0f, 0);
    if (!self->bGrenadeTossValid)
        return;
    Scr_SetString(&self->GrenadeTossMethod, method, SV);
    Scr_AddVector(self->vGrenadeTossVel, SV);
}

void ActorCmd_ThrowGrenade(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* ent = self->ent;
    gentity_s* held = self->pGrenade.ent();
    // An actor that holds a grenade may throw without a checked toss; one with empty hands needs a
    // valid check. A dead actor throws nothing in either case and loses its stored toss.
    if (ent->health <= 0 || (!held && !self->bGrenadeTossValid))
    {
        ClearToss(self);
        return;
    }
    float pos[3];
    float vel[3];
    bool rechecked = false;
    // The check started from the actor's origin plus an offset, but the grenade leaves from the
    // hand. With a valid target the toss is therefore solved again from the hand tag; if that
    // fails, the stored position and velocity are used.
    if (self->bGrenadeTargetValid)
    {
        const unsigned int tag = scr_const.grenade_return_hand_tag;
        float hand[3];
        if (!G_DObjGetWorldTagPos(ent, tag, hand))
        {
            Scr_ErrorF(SV, "Missing tag [%s] on entity [%d] (%s)\n", SL_ConvertToString(tag, SV),
                       ent->s.number, ModelName(ent));
            return;
        }
        const float noOffset[3] = {};
        rechecked = Actor_Grenade_CheckTossPos(self, hand, noOffset, self->vGrenadeTargetPos,
                                               self->GrenadeTossMethod, pos, vel, 0.0f, 1) != 0;
    }
    if (!rechecked)
    {
        for (int i = 0; i < 3; ++i)
        {
            pos[i] = self->vGrenadeTossPos[i];
            vel[i] = self->vGrenadeTossVel[i];
        }
    }
    // The throw-back relaunches the held grenade and costs no ammo. It needs the grenade response
    // state: in any other state the held grenade is left alone and a new one is fired below.
    if (held && self->eState[self->stateLevel] == AIS_GRENADE_RESPONSE)
    {
        // The thrower, read before the grenade becomes the actor's.
        gentity_s* owner = held->r.ownerNum.isDefined() ? held->r.ownerNum.ent() : nullptr;
        // The grenade is detached before it gets its new owner and motion, so it is no longer tied
        // to the actor when it starts to fly. The fuse comes last, and only for a grenade that a
        // player threw.
        Actor_Grenade_Detach(self);
        G_InitGrenadeEntity(ent, held);
        G_InitGrenadeMovement(held, pos, vel, 1);
        if (owner && owner->client)
            AdjustThrowBackFuse(held, owner, pos, vel);
    }
    else
    {
        // Index 0 means that no grenade weapon is set; it is caught here, before the weapon
        // definition is read for its fuse time.
        if (!self->iGrenadeWeaponIndex)
        {
            Scr_ErrorF(SV, "Actor [%s] doesn't have a grenade weapon set.",
                       ent->classname ? SL_ConvertToString(ent->classname, SV) : "");
            return;
        }
        const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(self->iGrenadeWeaponIndex));
        G_FireGrenade(ent, pos, vel, self->iGrenadeWeaponIndex, 0, 1, def->aiFuseTime);
        // The guard keeps the count from going below 0 if the ammo ran out between the check and
        // the throw.
        if (self->iGrenadeAmmo > 0)
            --self->iGrenadeAmmo;
    }
    // The toss is spent, so the next throw needs a new check or a grenade in the hand.
    ClearToss(self);
}

void ActorCmd_CheckGrenadeLaunch(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float offset[3];
    Scr_GetVector(0, offset, SV);
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!target)
        return;
    float origin[3];
    float velocity[3];
    Sentient_GetOrigin(target, origin);
    Sentient_GetVelocity(target, velocity);
    // Aims where the target will be in one second at its present velocity: a target at x 100 that
    // moves at 50 units a second is aimed at x 150. The real flight time is not taken into
    // account.
    for (int i = 0; i < 3; ++i)
        self->vGrenadeTargetPos[i] = origin[i] + velocity[i];
    if (Actor_CheckGrenadeLaunch(self, self->ent->r.currentOrigin, offset))
        Scr_AddVector(self->vGrenadeTossVel, SV);
}

void ActorCmd_CheckGrenadeLaunchPos(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float offset[3];
    Scr_GetVector(0, offset, SV);
    // Stored in the actor because ActorCmd_FireGrenadeLauncher solves the shot again for the same
    // target.
    Scr_GetVector(1, self->vGrenadeTargetPos, SV);
    if (Actor_CheckGrenadeLaunch(self, self->ent->r.currentOrigin, offset))
        Scr_AddVector(self->vGrenadeTossVel, SV);
}

void ActorCmd_FireGrenadeLauncher(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* ent = self->ent;
    const unsigned int tag = Scr_GetConstString(0, SV);
    if (ent->health <= 0)
    {
        self->bGrenadeTossValid = 0;
        return;
    }
    if (!self->bGrenadeTossValid)
    {
        ClearToss(self);
        return;
    }
    if (self->bGrenadeTargetValid)
    {
        // The check was made from the actor's origin, so the shot is solved once more from the tag
        // the script names. When this second solve fails, no grenade is fired.
        float pos[3];
        if (!G_DObjGetWorldTagPos(ent, tag, pos))
        {
            Scr_ErrorF(SV, "Missing tag [%s] on entity [%d]\n", SL_ConvertToString(tag, SV), ent->s.number);
            return;
        }
        const float noOffset[3] = {};
        // The offset is zero because pos is already the launch point. The call writes the new
        // velocity into vGrenadeTossVel, the one that G_FireGrenade is given.
        if (Actor_CheckGrenadeLaunch(self, pos, noOffset))
        {
            gentity_s* grenade =
                G_FireGrenade(ent, pos, self->vGrenadeTossVel, ent->s.weapon, ent->s.weaponModel, 0, 0);
            grenade->flags |= FL_STABLE_MISSILE;
        }
    }
    // Cleared whether or not a grenade left the launcher, so each shot needs its own check. The
    // method string is not touched, since the launcher checks never set it.
    self->bGrenadeTossValid = 0;
}

void ActorCmd_PickUpGrenade(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // With no grenade assigned to the actor the call does nothing and raises no error.
    if (self->pGrenade.isDefined())
        Actor_Grenade_Attach(self);
}

// ---- turrets ---------------------------------------------------------------------------------------------

namespace
{
gentity_s* TurretParam()
{
    gentity_s* turret = Scr_GetEntity(0);
    // pTurretInfo is what tells a turret from other entities; the use and can-use methods share
    // this test and its error.
    if (!turret->pTurretInfo)
    {
        Scr_ParamError(0, "can only use a turret", SV);
        return nullptr;
    }
    return turret;
}
} // namespace

void ActorCmd_UseTurret(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* turret = TurretParam();
    Scr_AddBool(Actor_UseTurret(self, turret), SV);
}

void ActorCmd_CanUseTurret(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* turret = TurretParam();
    Scr_AddBool(turret_canuse(self, turret), SV);
}

void ActorCmd_StopUseTurret(scr_entref_t entref)
{
    Actor_StopUseTurret(Actor_Get(entref));
}

void ActorCmd_GetTurret(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // No value is pushed unless the actor is using a turret and the pointer to it is set.
    if (Actor_IsUsingTurret(self) && self->pTurret)
        Scr_AddEntity(self->pTurret);
}

void ActorCmd_SetTurretAnim(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // The animation is looked up in the actor's own tree, because an index means something only
    // within its tree. The flag beside it records that a script has chosen one.
    self->turretAnim = Scr_GetAnim(0, G_GetActorAnimTree(self), SV).index;
    self->turretAnimSet = 1;
}

// ---- enemies, targets and threats ------------------------------------------------------------------------

void ActorCmd_ClearEnemy(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    sentient_s* sentient = self->sentient;
    if (sentient_s* target = Actor_GetTargetSentient(self))
    {
        // The distance between the pointers is the target's index in g_sentients, which also
        // indexes sentientInfo: the third sentient uses entry 2. Time 0 drops the record of when
        // its position was last known.
        self->sentientInfo[target - g_sentients].lastKnownPosTime = 0;
        self->faceLikelyEnemyPathNode = nullptr;
    }
    // Compared before Sentient_SetEnemy runs, while targetEnt still refers to the old enemy. A
    // script target that is not the current enemy is kept.
    if (sentient->scriptTargetEnt.ent() == sentient->targetEnt.ent())
        sentient->scriptTargetEnt.setEnt(nullptr);
    Sentient_SetEnemy(sentient, nullptr, 1);
}

void ActorCmd_SetEntityTarget(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* target = Scr_GetEntity(0);
    if (target->sentient)
    {
        Scr_Error(SV, "Do not use setentitytarget to set an AI or player as a target", false);
        return;
    }
    sentient_s* sentient = self->sentient;
    sentient->scriptTargetEnt.setEnt(target);
    // A threat of 1.5 becomes 1 and one of -2 becomes 0.
    sentient->entityTargetThreat = ParamCount() > 1 ? std::clamp(Scr_GetFloat(1, SV), 0.0f, 1.0f) : 1.0f;
    // The exact comparison works because both the clamp and the default give precisely 1.0f. Below
    // 1 the target and its weight are only stored, and this method leaves the current enemy as it
    // is.
    if (sentient->entityTargetThreat == 1.0f)
        Sentient_SetEnemy(sentient, target, 1);
}

void ActorCmd_ClearEntityTarget(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    sentient_s* sentient = self->sentient;
    // This has to come before the script target is cleared, or there would be nothing left to
    // compare. An enemy that the actor got in another way stays.
    if (sentient->scriptTargetEnt.ent() == sentient->targetEnt.ent())
        Sentient_SetEnemy(sentient, nullptr, 1);
    sentient->scriptTargetEnt.setEnt(nullptr);
}

void ActorCmd_SetPotentialThreat(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (ParamCount() != 1)
    {
        Scr_Error(SV, "illegal call to setpotentialthreat()\n", false);
        return;
    }
    Actor_SetPotentialThreat(&self->potentialThreat, Scr_GetFloat(0, SV));
}

void ActorCmd_ClearPotentialThreat(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    // A parameter is refused instead of ignored, so a script that confuses this with
    // setpotentialthreat gets an error.
    if (ParamCount())
    {
        Scr_Error(SV, "illegal call to clearpotentialthreat()\n", false);
        return;
    }
    Actor_ClearPotentialThreat(&self->potentialThreat);
}

void ActorCmd_IsKnownEnemyInRadius(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    float pos[3];
    Scr_GetVector(0, pos, SV);
    const float radius = Scr_GetFloat(1, SV);
    Scr_AddInt(Actor_IsKnownEnemyInRegion(self, nullptr, pos, radius) ? 0 : 1, SV);
}

void ActorCmd_IsKnownEnemyInVolume(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    gentity_s* volume = Scr_GetEntity(0);
    Scr_AddInt(Actor_IsKnownEnemyInRegion(self, volume, self->ent->r.currentOrigin, 0.0f) ? 0 : 1, SV);
}

void ActorCmd_SetTalkToSpecies(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    int mask = 0;
    const int count = ParamCount();
    for (int i = 0; i < count; ++i)
    {
        const unsigned int species = Scr_GetConstString(i, SV);
        if (species == scr_const.all)
        {
            // -1 has every bit set, so it covers all species. The return skips any names after
            // "all".
            self->talkToSpecies = -1;
            return;
        }
        if (species == scr_const.human)
            mask |= 1 << AI_SPECIES_HUMAN;
        else if (species == scr_const.dog)
            mask |= 1 << AI_SPECIES_DOG;
    }
    // The mask is built from 0 on each call: human and dog together set two bits, a name that is
    // neither sets none, and a call without names leaves the field at 0.
    self->talkToSpecies = mask;
}

// ---- flash-bang and engagement ---------------------------------------------------------------------------

void ActorCmd_SetFlashBanged(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    const int count = ParamCount();
    if (count != 1 && count != 2)
    {
        Scr_Error(SV, "Invalid call to setFlashBanged().", false);
        return;
    }
    // The second parameter may be left out and then counts as 1.0.
    Actor_SetFlashed(self, Scr_GetInt(0, SV), count == 2 ? Scr_GetFloat(1, SV) : 1.0f);
}

void ActorCmd_SetFlashbangImmunity(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    if (ParamCount() != 1)
    {
        Scr_Error(SV, "Invalid call to setFlashbangImmunity().", false);
        return;
    }
    self->flashBangImmunity = Scr_GetInt(0, SV);
}

void ActorCmd_GetFlashBangedStrength(scr_entref_t entref)
{
    Scr_AddFloat(Actor_Get(entref)->flashBangedStrength, SV);
}

void ActorCmd_SetEngagementMinDist(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    self->engageMinDist = Scr_GetFloat(0, SV);
    self->engageMinFalloffDist = Scr_GetFloat(1, SV);
    // Equal distances pass. With a minimum of 256, a falloff of 128 is accepted and one of 300
    // raises the error.
    if (self->engageMinFalloffDist > self->engageMinDist)
        Scr_ErrorF(SV, "Min dist falloff must be <= min dist. [%f < %f]", self->engageMinDist,
                   self->engageMinFalloffDist);
}

void ActorCmd_SetEngagementMaxDist(scr_entref_t entref)
{
    actor_s* self = Actor_Get(entref);
    self->engageMaxDist = Scr_GetFloat(0, SV);
    self->engageMaxFalloffDist = Scr_GetFloat(1, SV);
    // With a maximum of 1024, a falloff of 1500 is accepted and one of 900 raises the error.
    if (self->engageMaxFalloffDist < self->engageMaxDist)
        Scr_ErrorF(SV, "Max dist falloff must be >= max dist. [%f > %f]", self->engageMaxDist,
                   self->engageMaxFalloffDist);
}

// ---- suppression queries ---------------------------------------------------------------------------------

void ActorCmd_IsSuppressionWaiting(scr_entref_t entref)
{
    // This query and the two after it push their answer as an integer and read no parameters.
    Scr_AddInt(Actor_IsSuppressionWaiting(Actor_Get(entref)), SV);
}

void ActorCmd_IsSuppressed(scr_entref_t entref)
{
    Scr_AddInt(Actor_IsSuppressed(Actor_Get(entref)), SV);
}

void ActorCmd_IsMoveSuppressed(scr_entref_t entref)
{
    Scr_AddInt(Actor_IsMoveSuppressed(Actor_Get(entref)), SV);
}
