// Damage reaching an actor: the last hit recorded for scripts and anim scripts, pain routed to the
// current state and answered with the pain state, death forced once, lethal damage withheld while a
// scripted sequence must not be cut short, and the flash-bang flag that scripts set.
#include "ai/actor.h"

#include "ai/actor_senses.h"
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_combat.h"
#include "game/g_hitloc.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Shared by Actor_Pain and Actor_Die, so the hit fields describe the latest hit whether or not it
// killed.
void Actor_RecordHit(actor_s* self, int iDamage, const float* vDir, int iMod, hitLocation_t hitLoc)
{
    gentity_s* ent = self->ent;
    self->iDamageTaken = iDamage;
    // A null vDir becomes a zero vector, so damageDir and the yaw below are still written and keep
    // nothing from an earlier hit.
    const float dir[3] = {vDir ? vDir[0] : 0.0f, vDir ? vDir[1] : 0.0f, vDir ? vDir[2] : 0.0f};
    for (int i = 0; i < 3; ++i)
        self->damageDir[i] = dir[i];
    const float d = vectoyaw(dir) - ent->r.currentAngles[1];
    // Wraps the hit's yaw relative to the actor's facing into -180 up to but not including 180,
    // then drops the fraction. A difference of 270 gives 360 * (0.75 - floor(1.25)) = -90.
    self->iDamageYaw = static_cast<int>(360.0f * (d / 360.0f - floorf(d / 360.0f + 0.5f)));
    Scr_SetString(&self->damageHitLoc, G_GetHitLocationString(hitLoc), SV);
    Scr_SetStringFromCharString(&self->damageMod, G_MeansOfDeathName(iMod), SV);
}

void Actor_RecordWeapon(actor_s* self, int weapon)
{
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    Scr_SetStringFromCharString(&self->damageWeapon, def && def->szInternalName ? def->szInternalName : "",
                                SV);
}
} // namespace

// Returns how much of the damage to withhold, 0 for none. With 30 health and 100 damage it returns
// 71, and the remaining 29 would leave the actor at 1 health.
int Actor_CheckDeathAllowed(actor_s* self, int damage)
{
    // A record not bound to an entity (not spawned) withholds nothing.
    if (!self->ent)
        return 0;
    const int health = self->ent->health;
    if (damage < health || self->allowDeath || !Actor_InScriptedState(self))
        return 0;
    // Marks that a lethal hit was held back during the scripted state.
    self->delayedDeath = true;
    return damage - health + 1;
}

void Actor_Pain(gentity_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                const float* vDir, hitLocation_t hitLoc, int weaponIdx)
{
    actor_s* actor = self->actor;
    Actor_RecordHit(actor, iDamage, vDir, iMod, hitLoc);
    if (pAttacker)
        Actor_RecordWeapon(actor, weaponIdx);

    // Only the state on top of the stack hears of the hit, and it does so before lastAttacker
    // changes or the pain state is pushed.
    if (const ai_funcs_t* funcs = Actor_GetStateFuncs(actor, actor->eState[actor->stateLevel]);
        funcs && funcs->pfnPain)
        funcs->pfnPain(actor, pAttacker, iDamage, vPoint, iMod, vDir, hitLoc);

    // The state's pain function may have freed the actor (a script reacting to it).
    if (self->actor != actor)
        return;
    sentient_s* sentient = actor->sentient;
    // Besides naming the attacker, a non-null value marks a pain the team has not heard of yet:
    // the pain state broadcasts it and sets it back to null. A hit without an attacker is
    // therefore not broadcast.
    sentient->lastAttacker = pAttacker;
    if (pAttacker && pAttacker->sentient)
        Actor_WasAttackedBy(actor, pAttacker->sentient);
    // The running anim script is killed only if the pain state was really pushed. A refused push
    // leaves the current state and its script running.
    if (!sentient->syncedMeleeEnt.isDefined() && actor->allowPain && Actor_PushState(actor, AIS_PAIN))
        Actor_KillAnimScript(actor);
}

void Actor_Die(gentity_s* self, gentity_s* pInflictor, gentity_s* pAttacker, int iDamage, int iMod,
               int iWeapon, const float* vDir, hitLocation_t hitLoc)
{
    actor_s* actor = self->actor;
    Actor_RecordHit(actor, iDamage, vDir, iMod, hitLoc);
    // Cleared first, so that a value from earlier cannot survive when the conditions below do not
    // hold.
    actor->throwBackGrenadeKilledOriginalOwner.setEnt(nullptr);

    if (pInflictor)
    {
        const bool buddyShot =
            pInflictor->client && Dvar_GetBool("wii_buddyActive") && !Dvar_GetBool("flamingBuddyBullets");
        // The weapon normally comes from the inflicting entity itself; only the buddy case takes
        // the caller's iWeapon.
        const int weapon = buddyShot ? iWeapon : pInflictor->s.weapon;
        Actor_RecordWeapon(actor, weapon);
        const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
        if (pAttacker && pAttacker->client && def && def->guidedMissileType == MISSILE_GUIDANCE_NONE)
        {
            // Set only when a player kills with an unguided weapon whose inflictor first belonged
            // to someone else, as with a grenade that was thrown back.
            gentity_s* firstOwner = pInflictor->grenadeOriginalOwner.ent();
            if (firstOwner && firstOwner != pAttacker)
                actor->throwBackGrenadeKilledOriginalOwner.setEnt(firstOwner);
        }
    }

    // A hit on an actor already in the death state refreshes the recorded hit above but does not
    // start the death again.
    if (actor->eState[actor->stateLevel] == AIS_DEATH)
        return;
    Actor_ForceState(actor, AIS_DEATH);
    actor->Physics.bIsAlive = 0;
    actor->sentient->lastAttacker = pAttacker;
    Scr_SetString(&self->targetname, 0, SV);
    Actor_KillAnimScript(actor);
}

void Actor_SetFlashed(actor_s* self, int flashed, float strength)
{
    if (flashed && !self->flashBangImmunity)
    {
        // Overlapping flashes keep the strongest value: 0.5 after 0.8 leaves 0.8.
        if (strength > self->flashBangedStrength)
            self->flashBangedStrength = strength;
        self->flashBanged = 1;
        self->aiBadPlace = AI_BADPLACE_NONE;
        Actor_ClearAllSuppressionFromEnemySentient(self->sentient);
        return;
    }
    // Reached for a zero flashed and also for an immune actor, so a flash on an immune actor
    // clears a flash already in effect.
    self->flashBanged = 0;
    self->flashBangedStrength = 0.0f;
}
