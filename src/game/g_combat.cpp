// Damage and death: the one operation every kind of harm ends in, a player's death and the means of
// death with their script names.
#include "game/g_combat.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "game/g_client_services.h"
#include "game/g_cmds_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_hitloc.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"

#include "ai/ai_actor.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_player.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_physics/phys_destructible.h"
#include "game_script/gscr_setup.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "vehicle/veh_link.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// ORDER: meansOfDeath_t.
const char* const modNames[MOD_NUM] = {
    "MOD_UNKNOWN",           "MOD_PISTOL_BULLET",  "MOD_RIFLE_BULLET",
    "MOD_GRENADE",           "MOD_GRENADE_SPLASH", "MOD_PROJECTILE",
    "MOD_PROJECTILE_SPLASH", "MOD_MELEE",          "MOD_BAYONET",
    "MOD_HEAD_SHOT",         "MOD_CRUSH",          "MOD_TELEFRAG",
    "MOD_FALLING",           "MOD_SUICIDE",        "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",         "MOD_IMPACT",         "MOD_BURNED",
    "MOD_HIT_BY_OBJECT",     "MOD_DROWN",
};

constexpr int POF_INVULNERABLE = 0x1;
// Tells player_die that the cooked grenade is the offhand weapon and not the selected one.
constexpr int WEAPFLAG_OFFHAND_IN_HAND = 0x2;
constexpr float PLAYER_MASS = 250.0f;
constexpr int MAX_KNOCKBACK = 60;
// Floor for the health of a killed entity that isn't a player, applied in G_Damage before the
// death notify, so the notify and the die handler see no lower value.
constexpr int MIN_HEALTH = -999;
constexpr float GRENADE_DROP_SPEED = 160.0f;
constexpr float GRENADE_DROP_RAISE = 40.0f;
constexpr float DEAD_MAXS_Z = 16.0f;

// A notify name made for one call; released when the call is over.
struct ScopedString
{
    unsigned int value;
    // Takes a string reference that the destructor releases; copying is deleted because two owners
    // would release it twice.
    explicit ScopedString(const char* text) : value(SL_GetString(text, 0, SV)) {}
    ~ScopedString() { SL_RemoveRefToString(SV, value); }
    ScopedString(const ScopedString&) = delete;
    ScopedString& operator=(const ScopedString&) = delete;
};

void AddModName(int mod)
{
    Scr_AddString(G_MeansOfDeathName(mod), SV);
}

// The "death" notify: the attacker, the means of death and the weapon's internal name.
void NotifyDeath(gentity_s* targ, gentity_s* attacker, int mod, int weapon)
{
    // A weapon without a loaded definition names nothing, like no weapon.
    const WeaponDef* weapDef = weapon ? BG_GetWeaponDef(static_cast<unsigned int>(weapon)) : nullptr;
    // Pushed in reverse, so the script sees attacker, means of death, weapon. A missing weapon or
    // attacker is pushed as undefined, which keeps the count at the 3 that Scr_Notify is told.
    if (weapDef)
        Scr_AddString(weapDef->szInternalName, SV);
    else
        Scr_AddUndefined(SV);
    AddModName(mod);
    // A direct death (a suicide) may name no attacker.
    if (attacker)
        Scr_AddEntity(attacker);
    else
        Scr_AddUndefined(SV);
    ScopedString death("death");
    Scr_Notify(targ, static_cast<unsigned short>(death.value), 3);
}

bool InScriptedAnim(const actor_s* actor)
{
    return actor->eState[actor->stateLevel] == AIS_SCRIPTEDANIM;
}
} // namespace

const char* G_MeansOfDeathName(int mod)
{
    // A number outside the table yields "MOD_UNKNOWN", so a bad value is not used as an index.
    return mod >= 0 && mod < MOD_NUM ? modNames[mod] : modNames[MOD_UNKNOWN];
}

meansOfDeath_t G_MeansOfDeathFromScriptParam(int scrParam)
{
    const unsigned int name = Scr_GetConstString(static_cast<unsigned int>(scrParam), SV);
    const char* text = SL_ConvertToString(name, SV);
    for (int i = 0; i < MOD_NUM; ++i)
    {
        // The match is exact, case included, and the position in modNames is the enum value. A new
        // means of death needs its name at the same place in the table.
        if (!std::strcmp(text, modNames[i]))
            return static_cast<meansOfDeath_t>(i);
    }
    Scr_ParamError(static_cast<unsigned int>(scrParam), va("Unknown means of death \"%s\"\n", text), SV);
    return MOD_UNKNOWN;
}

int G_GetWeaponIndexForEntity(const gentity_s* ent)
{
    if (ent->client)
    {
        const playerState_s* ps = &ent->client->ps;
        // A player using a turret or vehicle isn't harming with the weapon he carries, so no
        // weapon is reported; turret entities below get the same answer.
        if (ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE))
            return 0;
        return BG_GetViewmodelWeaponIndex(ps);
    }
    if (ent->pTurretInfo)
        return 0;
    return ent->s.weapon;
}

int G_ShouldTakeBulletDamage(gentity_s* targ, gentity_s* attacker)
{
    // Players can't harm one another, but a player can harm himself. G_Damage asks this for each
    // means of death, not just for bullets.
    if (targ->client && attacker->client && targ->s.number != attacker->s.number)
        return 0;
    if (!targ->sentient || !targ->sentient->ignoreRandomBulletDamage)
        return 1;
    if (!attacker->actor)
        return 1;
    // From here on the target ignores stray fire and the attacker is an actor. The hit counts if
    // the actor was aiming at this target, or if either of them is in a scripted animation.
    gentity_s* enemy = attacker->sentient ? attacker->sentient->targetEnt.ent() : nullptr;
    if (enemy == targ)
        return 1;
    if (targ->actor && InScriptedAnim(targ->actor))
        return 1;
    return InScriptedAnim(attacker->actor);
}

void G_DamageKnockback(gentity_s* targ, const gentity_s* attacker, const float* dir, float* scaledDir,
                       int damage, int dflags, int mod)
{
    // dflags is the function's own copy, so the added flag does not reach the caller. scaledDir is
    // filled even when no push follows, since G_Damage uses it later for the view kick, pain and
    // death; without dir it keeps the caller's zeros.
    if (!dir)
        dflags |= DFLAGS_NO_KNOCKBACK;
    else
        Vec3NormalizeTo(dir, scaledDir);

    gclient_s* client = targ->client;
    float scale = 0.05f;
    if (client)
    {
        if (client->ps.pm_flags & PMF_PRONE)
            scale = 0.01f;
        else if (client->ps.pm_flags & PMF_DUCKED)
            scale = 0.025f;
    }
    // Truncation drops small pushes: 19 damage to a standing player gives 0.95 and so 0, while 200
    // gives 10. Crouching halves the scale and lying prone cuts it to a fifth.
    int knockback = static_cast<int>(scale * static_cast<float>(damage));
    if (knockback > MAX_KNOCKBACK)
        knockback = MAX_KNOCKBACK;
    if ((targ->flags & FL_NO_KNOCKBACK) || (dflags & DFLAGS_NO_KNOCKBACK))
        knockback = 0;

    // Only players are pushed, and no new push is added while the timer of an earlier one runs, so
    // rapid hits don't pile up speed.
    if (!client || !knockback || (client->ps.pm_flags & (PMF_TIME_KNOCKBACK | PMF_PRONEMOVE_OVERRIDDEN)))
        return;
    // With g_knockback at 1000, a knockback of 50 adds 1000 * 50 / 250 = 200 units of speed along
    // the hit direction.
    const float push = g_knockback->current.value * static_cast<float>(knockback) / PLAYER_MASS;
    for (int i = 0; i < 3; ++i)
        client->ps.velocity[i] += scaledDir[i] * push;
    // A rocket jump keeps only a little of its lift.
    if (targ == attacker && (mod == MOD_GRENADE || mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE ||
                             mod == MOD_PROJECTILE_SPLASH))
        client->ps.velocity[2] *= 0.25f;
    // A timer already running for something else is left alone. Otherwise the push lasts twice the
    // knockback with a floor of 50: knockback 10 gives 50, and 60 gives 120.
    if (!client->ps.pm_time)
    {
        int t = 2 * knockback;
        if (t < 50)
            t = 50;
        if (t > 200)
            t = 200;
        client->ps.pm_time = t;
        client->ps.pm_flags |= PMF_TIME_KNOCKBACK;
    }
}

void G_DamageNotify(unsigned short notify, gentity_s* targ, gentity_s* attacker, const float* dir,
                    const float* point, int damage, int mod, unsigned int modelIndex, unsigned int partName)
{
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Pushed last to first: the script receives them in the opposite order.
    if (partName)
        Scr_AddConstString(partName, SV);
    else
        Scr_AddString("", SV);
    // modelIndex is one-based, with 0 for the entity's own body. Both branches push two strings,
    // the tag and then the model, so the total stays at the 8 that Scr_Notify expects.
    if (!modelIndex || targ->destructible || modelIndex > MAX_ENTITY_ATTACHMENTS)
    {
        Scr_AddString("", SV);
        Scr_AddString("", SV);
    }
    else
    {
        const int slot = static_cast<int>(modelIndex) - 1;
        if (targ->attachTagNames[slot])
            Scr_AddConstString(targ->attachTagNames[slot], SV);
        else
            Scr_AddString("", SV);
        Scr_AddConstString(SV_GetConfigstringConst(CS_MODELS + targ->attachModelNames[slot]), SV);
    }
    AddModName(mod);
    Scr_AddVector(point ? point : zero, SV);
    Scr_AddVector(dir ? dir : zero, SV);
    // The attacker is passed without a null test; G_Damage has already put the world entity in
    // place of a missing one.
    Scr_AddEntity(attacker);
    Scr_AddInt(damage, SV);
    Scr_Notify(targ, notify, 8);
}

// Filters and scales the hit, pushes the target, then applies the harm. Players are handed to the
// script callback; other entities lose health here, get the damage notify and then run their die
// or pain handler. The order matters, since each stage works on the amount the previous one left.
void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName)
{
    if (!targ->takedamage)
        return;
    // The world stands in for a missing inflictor or attacker, so the code below can follow both
    // pointers without testing them.
    if (!inflictor)
        inflictor = &g_entities[ENTITYNUM_WORLD];
    if (!attacker)
        attacker = &g_entities[ENTITYNUM_WORLD];
    // -1 asks for the weapon the inflictor is holding; 0 really means no weapon.
    if (weapon == -1)
        weapon = G_GetWeaponIndexForEntity(inflictor);
    if (targ->scr_vehicle && G_IsVehicleImmune(targ, mod, dflags, weapon))
        return;

    if (gclient_s* client = targ->client)
    {
        if (G_IsPlayerDrivingVehicle(targ) || (client->ps.otherFlags & POF_INVULNERABLE) || client->noclip ||
            client->ufo || client->ps.pm_type == PM_DEAD)
            return;
        // Falling damage skips the multipliers. Radius damage is tested before melee, so a hit
        // that is both uses the radius multiplier.
        if (mod != MOD_FALLING)
        {
            float scale;
            if (dflags & DFLAGS_RADIUS)
                scale = player_radiusDamageMultiplier->current.value;
            else if (mod == MOD_MELEE)
                scale = player_meleeDamageMultiplier->current.value;
            else
                scale = player_damageMultiplier->current.value;
            damage = Q_ClampedInt(static_cast<float>(damage) * scale);
        }
        client->sess.cs.lastDamageTime = level.time; // the client's own state, whatever the entity's number
        // A multiplier that scales the hit to nothing still costs a player 1.
        if (damage <= 0)
            damage = 1;
    }

    if (!G_ShouldTakeBulletDamage(targ, attacker))
        return;

    if (targ->actor && mod != MOD_MELEE)
    {
        // A multiplier of exactly 0 makes the spot immune and ends the hit with no push or notify.
        // Any other result is raised to at least 1, so 3 damage at 0.1 counts as 1.
        const float multiplier = G_GetWeaponHitLocationMultiplier(hitLoc, static_cast<unsigned int>(weapon));
        if (multiplier == 0.0f)
            return;
        damage = Q_ClampedInt(static_cast<float>(damage) * multiplier);
        if (damage < 1)
            damage = 1;
    }

    float scaledDir[3] = {0.0f, 0.0f, 0.0f};
    // Runs before the god mode test, so a player in god mode is still pushed.
    G_DamageKnockback(targ, attacker, dir, scaledDir, damage, dflags, mod);
    if (targ->flags & FL_GODMODE)
        return;

    if (damage < 1)
        damage = 1;
    int take = damage;

    if (targ->actor)
    {
        // The returned part is withheld from the actor: of 100 damage with 30 withheld, 70 is
        // taken, and "damage_notdone" tells the scripts about the 30.
        const int notDone = Actor_CheckDeathAllowed(targ->actor, damage);
        take = damage - notDone;
        if (g_debugDamage->current.enabled)
            Com_Printf(15, "client:%i health:%i damage:%i armor:%i\n", targ->s.number, targ->health, take,
                       notDone);
        if (notDone)
        {
            ScopedString name("damage_notdone");
            G_DamageNotify(static_cast<unsigned short>(name.value), targ, attacker, dir, point, notDone, mod,
                           modelIndex, partName);
        }
    }

    if (gclient_s* client = targ->client)
    {
        // Adds up over several hits with a clamped sum, so heavy damage can't overflow it.
        // damage_from holds a direction when one is known and otherwise the target's own position,
        // which damage_fromWorld tells apart.
        client->damage_blood = Q_ClampedSum(client->damage_blood, take);
        if (dir)
        {
            for (int i = 0; i < 3; ++i)
                client->damage_from[i] = scaledDir[i];
            client->damage_fromWorld = 0;
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                client->damage_from[i] = targ->r.currentOrigin[i];
            client->damage_fromWorld = 1;
        }
    }

    // A destructible's parts absorb direct damage first and only the remainder goes on; radius
    // damage goes past them. If nothing remains, there is neither health loss nor notify.
    if (take && !(dflags & DFLAGS_RADIUS) && targ->destructible)
        take = DestructibleDamage(targ, attacker, dir, point, take, mod, modelIndex, partName);
    if (!take)
        return;
    // Cuts a fatal hit so that 1 health is left: with 100 health a hit of 150 becomes 99. At 1
    // health the hit becomes 0, yet the notifies still go out.
    if ((targ->flags & FL_DEMI_GODMODE) && Q_ClampedDifference(targ->health, take) <= 0)
        take = Q_ClampedDifference(targ->health, 1);

    if (targ->client)
    {
        // The callback gets damage, not take, and the function returns without touching the
        // player's health.
        Scr_PlayerDamage(targ, inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitLoc,
                         modelIndex, 0);
        return;
    }

    targ->health = Q_ClampedDifference(targ->health, take);
    {
        // The inner block releases the name before the death handling starts.
        ScopedString name("damage");
        G_DamageNotify(static_cast<unsigned short>(name.value), targ, attacker, dir, point, take, mod,
                       modelIndex, partName);
    }

    const entityHandler_t& row = entityHandlers[targ->handler];
    if (targ->health <= 0)
    {
        if (targ->health < MIN_HEALTH)
            targ->health = MIN_HEALTH;
        NotifyDeath(targ, attacker, mod, weapon);
        // A player gains a point for killing an axis sentient and loses one for a sentient of any
        // other team.
        if (attacker->client && targ->sentient)
            SV_AddToPlayerScore(attacker->s.clientNum, targ->sentient->eTeam == TEAM_AXIS ? 1 : -1);
        if (targ->sentient)
            targ->sentient->lastAttacker = attacker;
        if (row.die)
        {
            // The die handler normally gets the weapon the inflictor holds now. With the buddy
            // active and flamingBuddyBullets off, a player inflictor's hit reports the weapon it
            // was dealt with.
            const bool buddyWeapon =
                inflictor->client && Dvar_GetBool("wii_buddyActive") && !Dvar_GetBool("flamingBuddyBullets");
            row.die(targ, inflictor, attacker, take, mod,
                    buddyWeapon ? weapon : G_GetWeaponIndexForEntity(inflictor), scaledDir, hitLoc);
        }
    }
    else if (row.pain)
        row.pain(targ, attacker, take, point, mod, scaledDir, hitLoc, weapon);
}

void G_HandleDeathInvulnerability(gentity_s* targ, int prevHealth, int mod)
{
    gclient_s* client = targ->client;
    // Being hit at full health, stats[2], ends the last use of the grace period, so the player can
    // earn a new one after recovering.
    if (prevHealth == client->ps.stats[2])
        client->invulnerableActivated = false;
    // Only the hit that takes a living player to 0 or below matters; a hit that changed nothing,
    // left him alive or found him dead is passed over.
    if (targ->health == prevHealth || targ->health > 0 || prevHealth <= 0)
        return;
    const bool counts = mod == MOD_PISTOL_BULLET || mod == MOD_RIFLE_BULLET || mod == MOD_HEAD_SHOT ||
                        ((mod == MOD_PROJECTILE || mod == MOD_PROJECTILE_SPLASH) &&
                         player_deathInvulnerableToProjectile->current.enabled) ||
                        (mod == MOD_MELEE && player_deathInvulnerableToMelee->current.enabled);
    if (!counts)
        return;
    if (!client->invulnerableActivated)
    {
        client->invulnerableActivated = true;
        // The first fatal hit opens the window and later ones don't extend it. With a time of 1000
        // and a first fatal hit at 5000, hits before 6000 leave 1 health and one at 6000 kills.
        client->invulnerableExpireTime = level.time + player_deathInvulnerableTime->current.integer;
    }
    if (level.time < client->invulnerableExpireTime)
        targ->health = 1;
}

// The yaw stat in whole degrees. A yaw past the int range (a developer's setviewpos can give any) is taken
// within its turn first, and one that is not a number faces 0.
static int YawStat(float yaw)
{
    // 2147483520 is the largest float below 2^31, so anything smaller converts to int in range.
    // The negated comparison also catches a yaw that is not a number, for which a plain >= would
    // be false.
    if (!(std::fabs(yaw) < 2147483520.0f))
        yaw = std::isfinite(yaw) ? AngleNormalize360(yaw) : 0.0f;
    return static_cast<int>(yaw);
}

void LookAtKiller(gentity_s* self, gentity_s* inflictor, gentity_s* attacker)
{
    // Prefers the attacker, then the inflictor, and skips whichever is the dead player himself.
    // With neither left, the stat keeps the player's own yaw.
    const gentity_s* toward = nullptr;
    if (attacker && attacker != self)
        toward = attacker;
    else if (inflictor && inflictor != self)
        toward = inflictor;
    playerState_s* ps = &self->client->ps;
    if (!toward)
    {
        ps->stats[1] = YawStat(self->r.currentAngles[1]);
        return;
    }
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = toward->r.currentOrigin[i] - self->r.currentOrigin[i];
    ps->stats[1] = static_cast<int>(vectoyaw(dir));
}

void player_die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int meansOfDeath,
                int iWeapon, const float* vDir, hitLocation_t hitLoc)
{
    gclient_s* client = self->client;
    playerState_s* ps = &client->ps;
    // A second death is ignored, so scripts and score tracking see one death per life. The test
    // relies on the dead movement types standing last in the enum.
    if (ps->pm_type >= PM_DEAD)
        return;

    bgs_t* const previousBgs = bgs;
    bgs = &level_bgs;
    struct RestoreBgs
    {
        bgs_t* previous;
        // Null is restored only if bgs was null on entry; a caller that had set it, such as
        // Cmd_Kill_f, clears it itself.
        ~RestoreBgs()
        {
            if (!previous)
                bgs = nullptr;
        }
    } restoreBgs{previousBgs};

    if (ps->grenadeTimeLeft)
    {
        // The cooked grenade falls from the dying hand.
        float velocity[3];
        // Each axis gets its own random speed up to 160 either way. The remaining fuse time goes
        // along with the grenade, so cooking is not undone by dying.
        for (float& v : velocity)
            v = G_crandom() * GRENADE_DROP_SPEED;
        float start[3] = {self->r.currentOrigin[0], self->r.currentOrigin[1],
                          self->r.currentOrigin[2] + GRENADE_DROP_RAISE};
        const int weapon = (ps->weapFlags & WEAPFLAG_OFFHAND_IN_HAND) ? ps->offHandIndex : ps->weapon;
        G_FireGrenade(self, start, velocity, weapon, ps->weaponmodels[weapon], 1, ps->grenadeTimeLeft);
    }

    NotifyDeath(self, attacker, meansOfDeath, iWeapon);
    // A linked player gets the linked kind of death, which the test further down uses to leave his
    // angles alone. The type changes before the script callback, so scripts already find him dead.
    ps->pm_type = ps->pm_type == PM_NORMAL_LINKED ? PM_DEAD_LINKED : PM_DEAD;
    const int duration = BG_AnimScriptEvent(ps, ANIM_ET_DEATH, 0, 1);
    ps->stats[0] = 0;
    // The length of the death animation chosen above is passed to the scripts, which is why the
    // animation event comes first.
    Scr_PlayerKilled(self, inflictor, attacker, damage, meansOfDeath, iWeapon, vDir, hitLoc, 0, duration);

    if (self->sentient)
        self->sentient->lastAttacker = attacker;
    self->takedamage = 1;
    self->r.contents = CONTENTS_CORPSE;
    self->s.weapon = 0;
    if (ps->pm_type != PM_DEAD_LINKED)
    {
        // Pitch and roll are levelled so the corpse lies flat; yaw stays. LookAtKiller changes
        // only the yaw stat, not the angles copied into the view.
        self->r.currentAngles[0] = 0.0f;
        self->r.currentAngles[2] = 0.0f;
        LookAtKiller(self, inflictor, attacker);
        for (int i = 0; i < 3; ++i)
            ps->viewangles[i] = self->r.currentAngles[i];
    }
    self->s.loopSound = {};
    self->r.maxs[2] = DEAD_MAXS_Z;
    client->respawnTime = level.time + g_playerRespawnTime->current.integer;
    self->handler = EH_CLIENT_DEAD;
    SV_TrackPlayerDied(self->s.clientNum);
    // Linked last, because the contents and the lowered box set above take effect in the world
    // only when the entity is linked again.
    SV_LinkEntity(self);
}
