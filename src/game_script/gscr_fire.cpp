// Weapons fired by scripts: the shot or grenade starts where the script says, with no shooter's aim.
#include "game_script/gscr_fire.h"

#include "ai/ai_actor.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_turret.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "ai/actor_local.h"
#include "game/g_bullet.h"
#include "game/g_events.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_spawn_funcs.h"
#include "game/g_weapon_launch.h"
#include "ai/sentient_local.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Milliseconds, like the value FuseParam returns, so a grenade call with no time goes off after 5
// seconds.
constexpr int DEFAULT_FUSE_MS = 5000;
// Two bits tested together in GScr_UseBy: either one being set is enough.
constexpr int EF_TURRET_STANCES = 0x300;
constexpr float BULLET_SPREAD_RANGE = 8192.0f;

// Scripts give the fuse in seconds and G_FireGrenade gets milliseconds, so 2.5 becomes 2500. The
// parameter is optional: with two parameters passed, index 2 does not exist and the default is
// used, without reading past the parameters.
int FuseParam(unsigned int parm)
{
    if (Scr_GetNumParam(SV) <= parm)
        return DEFAULT_FUSE_MS;
    return Q_ClampedInt(Scr_GetFloat(parm, SV) * 1000.0f);
}

// The weapon's definition when the index is in the weapon table, else null.
WeaponDef* KnownWeapon(unsigned int weapon)
{
    // Index 0 is refused as "no weapon", which is also how a failed name lookup ends up as null
    // here. The upper bound is exclusive.
    return weapon && weapon < BG_GetNumWeapons() ? BG_GetWeaponDef(weapon) : nullptr;
}

// Returns 0 after raising the error, so callers must test the result before firing. A negative
// index turns into a huge unsigned value in the cast and is refused by the same range test.
int ActorGrenadeWeapon(const gentity_s* ent)
{
    const int weapon = ent->actor->iGrenadeWeaponIndex;
    if (!KnownWeapon(static_cast<unsigned int>(weapon)))
    {
        Scr_ErrorF(SV, "Actor [%s] doesn't have a grenade weapon set.",
                   SL_ConvertToString(ent->classname, SV));
        return 0;
    }
    return weapon;
}

// A zero vector stays zero instead of being divided by its length, so a shot whose start and end
// coincide gets a zero forward. For example (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
void Normalize(const float* in, float* out)
{
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length > 0.0f ? in[i] / length : 0.0f;
}
} // namespace

// Parameters are start, end and spread. Nothing is fired: the points are turned into weapon
// parameters, Bullet_Endpos works out where one such bullet would end, and that point is the
// script's result.
void GScr_BulletSpread()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    const float spread = Scr_GetFloat(2, SV);
    weaponParms wp{};
    const float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    Normalize(dir, wp.forward);
    // Right and up are derived from forward, so forward has to be filled in first.
    Vec3Basis_LeftHanded(wp.forward, wp.right, wp.up);
    for (int i = 0; i < 3; ++i)
    {
        wp.muzzleTrace[i] = start[i];
        wp.gunForward[i] = wp.forward[i];
    }
    // The script names no weapon here, so table entry 0 supplies the definition, although
    // KnownWeapon refuses that index for real shots.
    wp.weapDef = BG_GetWeaponDef(0);
    float result[3];
    Bullet_Endpos(level.time, spread, result, nullptr, &wp, BULLET_SPREAD_RANGE);
    Scr_AddVector(result, SV);
}

// The tracer is a temporary event entity placed at the start point, and the end point travels in
// the entity's own tracer data.
void GScr_BulletTracer()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    // The count is tested first, so the optional third parameter is read only when it was passed.
    const bool alwaysVisible = Scr_GetNumParam(SV) > 2 && Scr_GetInt(2, SV);
    gentity_s* tracer = G_TempEntity(start, EV_BULLET_TRACER);
    for (int i = 0; i < 3; ++i)
        tracer->s.lerp.u.bulletTracer.end[i] = end[i];
    tracer->s.eventParm = alwaysVisible ? 1 : 0;
}

// Parameters are weapon name, start, end and an optional owner. The weapon's type, and for
// projectiles its class, picks the function that fires; a fire event at the start point follows
// only when something was fired.
void GScr_MagicBullet()
{
    if (Scr_GetNumParam(SV) < 3)
    {
        Scr_Error(SV, "MagicBullet weaponName sourceLoc destLoc.\n", false);
        return;
    }
    const char* name = Scr_GetString(0, SV);
    const unsigned int weapon = G_GetWeaponIndexForName(name);
    WeaponDef* def = KnownWeapon(weapon);
    if (!def)
    {
        Scr_ErrorF(SV, "MagicBullet called with unknown weapon name %s\n", name);
        return;
    }
    float start[3];
    float end[3];
    Scr_GetVector(1, start, SV);
    Scr_GetVector(2, end, SV);
    weaponParms wp{};
    const float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    Normalize(dir, wp.forward);
    for (int i = 0; i < 3; ++i)
        wp.muzzleTrace[i] = start[i];
    wp.weapDef = def;
    // Thrown grenades and mines get their own message here. A launcher whose type is projectile
    // and class is grenade passes this test and is fired below.
    if (def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE)
    {
        Scr_Error(SV, "MagicBullet() does not work with grenade-type weapons.\n", false);
        return;
    }
    // The world owns the shot unless a fourth parameter names an entity, so owner is not null when
    // the firing functions are reached.
    gentity_s* owner = &g_entities[ENTITYNUM_WORLD];
    if (Scr_GetNumParam(SV) > 3)
    {
        owner = Scr_GetEntity(3);
        if (!owner)
            return;
    }
    if (def->weapType == WEAPTYPE_BULLET)
        Bullet_Fire(owner, 0.0f, &wp, nullptr, level.time);
    else if (def->weapType == WEAPTYPE_PROJECTILE)
    {
        if (def->weapClass == WEAPCLASS_GRENADE)
            Weapon_GrenadeLauncher_Fire(owner, static_cast<int>(weapon), 0, &wp);
        else if (def->weapClass == WEAPCLASS_ROCKETLAUNCHER)
            Weapon_RocketLauncher_Fire(owner, weapon, 0.0f, &wp, vec3_origin, nullptr, vec3_origin);
        else
        {
            Scr_Error(SV, "MagicBullet(): Unhandled projectile weapClass.\n", false);
            return;
        }
    }
    else
    {
        Scr_ErrorF(SV, "MagicBullet(): Unhandled weapType \"%s\".\n", BG_GetWeaponTypeName(def->weapType));
        return;
    }
    // Every refusal above returns before this point, so no event is sent for a shot that did not
    // happen. The event's angles come from the same forward vector the shot used.
    gentity_s* fire = G_TempEntity(start, EV_FIRE_WEAPON);
    vectoangles(wp.forward, fire->s.lerp.apos.trBase);
    fire->s.weapon = static_cast<uint8_t>(weapon);
    fire->s.eventParm = 0;
}

// Parameters are clip count, stock count and an optional slot, 0 by default. All of them are
// checked before the item is written, so a refused call leaves its ammunition as it was.
void GScr_ItemWeaponSetAmmo(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_ITEM)
    {
        Scr_Error(SV, "Entity is not an item.", false);
        return;
    }
    const int item = ent->s.index.item;
    // The range test must come before the table access, since the item number is used as the
    // index.
    if (item < 0 || item >= MAX_ITEMS || bg_itemlist[item].giType != IT_WEAPON)
    {
        Scr_Error(SV, "Item entity is not a weapon.", false);
        return;
    }
    const int clip = Scr_GetInt(0, SV);
    if (clip < 0)
    {
        Scr_ParamError(0, "Ammo count must not be negative", SV);
        return;
    }
    const int stock = Scr_GetInt(1, SV);
    if (stock < 0)
    {
        Scr_ParamError(1, "Ammo count must not be negative", SV);
        return;
    }
    const int slot = Scr_GetNumParam(SV) > 2 ? Scr_GetInt(2, SV) : 0;
    if (slot < 0 || slot > 1)
    {
        Scr_ParamError(2, "Value out of range.  Allowed values: 0 to 1", SV);
        return;
    }
    item_ent_t& held = ent->item[slot];
    // Only the remainder by 128 names the weapon: 130 gives weapon 2. A remainder of zero or less
    // means there is no weapon to fill, and the call ends without an error.
    const int weapon = held.index % 128;
    const WeaponDef* def = weapon > 0 ? KnownWeapon(static_cast<unsigned int>(weapon)) : nullptr;
    if (!def)
        return;
    int clipSize = def->iClipSize;
    // Clips larger than one round are scaled by the player's multiplier, rounded to nearest and
    // kept at one or more: 30 at 0.75 is 22.5 and becomes 23. Single-round clips are left alone.
    if (clipSize > 1)
    {
        clipSize = static_cast<int>(floorf(clipSize * player_clipSizeMultiplier->current.value + 0.5f));
        if (clipSize < 1)
            clipSize = 1;
    }
    held.ammoCount = stock;
    // The clip is capped at the scaled size and the surplus is dropped, not moved to the stock:
    // asking for 50 in a clip of 30 stores 30. The stock is stored as given, with no cap.
    held.clipAmmoCount = clip < clipSize ? clip : clipSize;
}

// The script gives a start and a target, and the throw velocity is searched for here.
// GScr_MagicGrenadeManual takes the velocity directly instead.
void GScr_MagicGrenade(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (!ent->actor)
    {
        Scr_Error(SV, "MagicGrenade only supports actors.\n", false);
        return;
    }
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 2 && count != 3)
    {
        Scr_Error(SV, "<actor> MagicGrenade <origin> <target position> [time to blow (seconds)].\n", false);
        return;
    }
    float start[3];
    float target[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, target, SV);
    const int fuse = FuseParam(2);
    actor_s* actor = ent->actor;
    float land[3];
    // The toss tests below aim at this landing point, which is worked out from the target, and not
    // at the target itself.
    Actor_Grenade_GetTossPositions(start, target, land, actor->iGrenadeWeaponIndex);
    float velocity[3];
    // The chain stops at the first toss that succeeds, and velocity then holds that toss's result.
    // The order is therefore the preference: minimum energy, the two maximum energy variants, then
    // the grenade hints.
    if (!Actor_Grenade_CheckMinimumEnergyToss(actor, start, land, velocity) &&
        !Actor_Grenade_CheckMaximumEnergyToss(actor, start, land, 0, velocity) &&
        !Actor_Grenade_CheckMaximumEnergyToss(actor, start, land, 1, velocity) &&
        !Actor_Grenade_CheckGrenadeHintToss(actor, start, land, velocity))
    {
        Com_DPrintf(CON_CHANNEL_PARSERSCRIPT,
                    "MagicGrenade: None of the methods worked (probably distance or "
                    "blocked)...need a good failsafe or remove this print?\n");
        // Finding no toss is not a script error: the call throws nothing, and the script gets no
        // result telling it so.
        return;
    }
    const int weapon = ActorGrenadeWeapon(ent);
    if (!weapon)
        return;
    gentity_s* grenade = G_FireGrenade(ent, start, velocity, weapon, 0, 1, fuse);
    // The actor is passed in to launch the grenade, then both links are cleared, so the grenade no
    // longer refers to its thrower. This has to follow the launch, which creates the grenade.
    grenade->r.ownerNum.setEnt(nullptr);
    grenade->parent.setEnt(nullptr);
}

// The script's velocity is used as it is, with no search for a toss. Unlike GScr_MagicGrenade, the
// owner and parent links are left as G_FireGrenade set them.
void GScr_MagicGrenadeManual(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (!ent->actor)
    {
        Scr_Error(SV, "MagicGrenadeManual only supports actors.\n", false);
        return;
    }
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 2 && count != 3)
    {
        Scr_Error(SV, "<actor> MagicGrenadeManual <origin> <velocity> [time To Blow (seconds)].\n", false);
        return;
    }
    float start[3];
    float velocity[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, velocity, SV);
    const int fuse = FuseParam(2);
    const int weapon = ActorGrenadeWeapon(ent);
    if (weapon)
        G_FireGrenade(ent, start, velocity, weapon, 0, 1, fuse);
}

// Works on any entity, not just actors, because the weapon is named by the script and not taken
// from the actor. The name comes first, which moves the optional fuse to parameter 3.
void GScr_MagicGrenadeType(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 3 && count != 4)
    {
        Scr_Error(SV, "<ent> MagicGrenadeManual <weaponname> <origin> <velocity> [time To Blow (seconds)].\n",
                  false);
        return;
    }
    const unsigned int weapon = G_GetWeaponIndexForName(Scr_GetString(0, SV));
    const WeaponDef* def = KnownWeapon(weapon);
    // An unknown name yields a null definition, so null must be tested before the type is read.
    if (!def || def->weapType != WEAPTYPE_GRENADE)
    {
        Scr_Error(SV, "MagicGrenadeManual invalid weapon type specified.\n", false);
        return;
    }
    float start[3];
    float velocity[3];
    Scr_GetVector(1, start, SV);
    Scr_GetVector(2, velocity, SV);
    G_FireGrenade(ent, start, velocity, static_cast<int>(weapon), 0, 1, FuseParam(3));
}

// An entity counts as a turret here when it has turret info, whatever its class name says.
void GScr_IsFiringTurret(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (!ent->pTurretInfo)
    {
        Scr_ErrorF(SV, "entity type '%s' is not a turret", SL_ConvertToString(ent->classname, SV));
        return;
    }
    Scr_AddInt(turret_IsFiring(ent), SV);
}

// The node pointer is stored on the player's sentient. A player without a sentient is accepted,
// and nothing changes.
void GScr_SetFriendlyChain(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (!ent->client)
    {
        Scr_Error(SV, "Entity must be a player", false);
        return;
    }
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "sentient SetFriendlyChain <node>, where <none> is on a friendly chain.\n", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, SV);
    if (ent->sentient)
        ent->sentient->pActualChainPos = node;
}

// Parameter 0 is the user. The call either releases a user who is already locked to this entity,
// or notifies the entity's scripts and then runs its use handler.
void GScr_UseBy(scr_entref_t entref)
{
    gentity_s* self = GetEntity(entref);
    if (!self)
        return;
    gentity_s* user = Scr_GetEntity(0);
    if (!user)
        return;
    // A user whose view is locked to this entity is letting go, so there is no notify and no
    // handler call. Active becomes 2 while a turret stance flag is set, otherwise 0.
    if (user->active && user->client && user->client->ps.viewlocked_entNum == self->s.number)
    {
        user->active = (user->client->ps.eFlags & EF_TURRET_STANCES) ? 2 : 0;
        return;
    }
    // The user is pushed first because the notify takes its one argument from the pushed values.
    Scr_AddEntity(user);
    Scr_Notify(self, scr_const.trigger, 1);
    // Entities whose handler entry has no use function get the notify alone.
    if (auto use = entityHandlers[self->handler].use)
    {
        // The destructor clears the flag on whichever way the block is left, so scriptUse is set
        // only while the handler runs.
        struct ScriptUse
        {
            gentity_s* ent;
            ~ScriptUse() { ent->scriptUse = false; }
        } scriptUse{self};
        self->scriptUse = true;
        use(self, user, user);
    }
}
