// The end of a player's damage, once the level script has decided it: knockback, the bullet-hit
// effects, damage feedback and flinch, the co-operative last stand, and the death or pain handler;
// with the last-stand test and the revive methods.
#include "game/g_combat.h"

#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_hitloc.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"

#include "ai/ai_sentient.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/packed.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_script/gscr_setup.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "vehicle/veh_link.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float PLAYER_MASS = 250.0f;
constexpr int MAX_KNOCKBACK = 60;
constexpr int MIN_HEALTH = -999;
constexpr int LAST_STAND_START_DELAY = 500;
constexpr uint8_t SURF_FLESH = 7;
constexpr int BULLET_HIT_INDEX = 254;

// The player the method was called on; not an entity or not a player is an object error.
gentity_s* GetPlayer(scr_entref_t entref)
{
    // The class is checked first because entnum is an index into g_entities only for this class.
    // Callers must test for null and return.
    if (entref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ObjectError("not an entity", SV);
        return nullptr;
    }
    gentity_s* ent = &g_entities[entref.entnum];
    if (!ent->client)
    {
        Scr_ObjectError(va("entity %i is not a player", entref.entnum), SV);
        return nullptr;
    }
    return ent;
}

// An argument that is undefined, of another type or a null entity gives the world entity. The
// result is therefore never null, and the damage code can read attacker->s.number without a test.
gentity_s* GetEntityOrWorld(unsigned int index)
{
    if (Scr_GetType(index, SV) == VAR_OBJECT && Scr_GetPointerType(index, SV) == VAR_ENTITY)
        if (gentity_s* ent = Scr_GetEntityAllowNull(index, SV))
            return ent;
    return &g_entities[ENTITYNUM_WORLD];
}

// Picks one of four flinch animations from the yaw of the damage direction relative to the view: 0
// within 45 degrees of the view yaw, 2 around 90, 1 around 180 and 3 around 270. A direction yaw
// of 90 with a view yaw of -90 becomes 90 - 270 = -180, wrapped to 180, which gives 1. No
// direction gives 0.
int FlinchYawAnim(const float* dir, float viewYaw)
{
    if (!dir)
        return 0;
    if (viewYaw < 0.0f)
        viewYaw += 360.0f;
    float d = vectoyaw(dir) - static_cast<float>(static_cast<int>(viewYaw));
    if (d < 0.0f)
        d += 360.0f;
    if (d >= 315.0f || d < 45.0f)
        return 0;
    if (d >= 135.0f && d < 225.0f)
        return 1;
    if (d >= 45.0f && d < 135.0f)
        return 2;
    return 3;
}

// Both the means of death and the weapon's type must be a bullet's. Weapon 0 is turned away before
// the definition is looked up, and a true result means that the definition exists, so the caller
// may use it without a null test.
bool IsBulletHit(int weapon, int mod)
{
    if (!weapon || (mod != MOD_PISTOL_BULLET && mod != MOD_RIFLE_BULLET && mod != MOD_HEAD_SHOT))
        return false;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    return weapDef && weapDef->weapType == WEAPTYPE_BULLET;
}

void SetClientBit(int* mask, int clientNum)
{
    // Each word holds 32 clients: client 37 is bit 5 of word 1.
    mask[clientNum >> 5] |= 1 << (clientNum & 31);
}
} // namespace

// Counts the active clients that are not in last stand. The damage code asks before it sets the
// victim's own lastStand, so the victim is normally one of the two and one other player must still
// be standing to revive him.
bool LastStandPossible()
{
    // Without a running server there are no client slots; the server may have more slots than the game
    // has player records, and only those with one count.
    if (!svs.clients)
        return false;
    const int slots = std::min(sv_maxclients->current.integer, level.maxclients);
    int standing = 0;
    for (int i = 0; i < slots; ++i)
    {
        if (svs.clients[i].header.state >= CS_ACTIVE && !level.clients[i].lastStand)
            ++standing;
    }
    return standing >= 2;
}

void PlayerCmd_FinishPlayerDamage(scr_entref_t entref)
{
    gentity_s* self = GetPlayer(entref);
    if (!self)
        return;
    gclient_s* client = self->client;
    // Until lastStandTime has passed, a player in last stand cannot be hurt: the hit is dropped
    // and his health is held at 1. G_FinishPlayerDamage repeats the test for callers that do not
    // come through here.
    if (client->lastStand && client->lastStandTime > level.time)
    {
        self->health = 1;
        return;
    }
    const int damage = Scr_GetInt(2, SV);
    if (damage <= 0)
        return;
    gentity_s* inflictor = GetEntityOrWorld(0);
    gentity_s* attacker = GetEntityOrWorld(1);
    const int dflags = Scr_GetInt(3, SV);
    const int mod = G_MeansOfDeathFromScriptParam(4);
    const int weapon = static_cast<int>(G_GetWeaponIndexForName(Scr_GetString(5, SV)));
    float pointValue[3];
    // A null point or dir stands for an undefined script argument. Without a point there is no
    // bullet effect; without a dir the damage counts as coming from the world. The vectors are
    // locals that outlive the call below.
    const float* point = nullptr;
    if (Scr_GetType(6, SV) != VAR_UNDEFINED)
    {
        Scr_GetVector(6, pointValue, SV);
        point = pointValue;
    }
    float dirValue[3];
    const float* dir = nullptr;
    if (Scr_GetType(7, SV) != VAR_UNDEFINED)
    {
        Scr_GetVector(7, dirValue, SV);
        dir = dirValue;
    }
    const unsigned int hitLocName = Scr_GetConstString(8, SV);
    const hitLocation_t hitLoc = G_GetHitLocationIndexFromString(static_cast<unsigned short>(hitLocName));
    const unsigned int modelIndex = static_cast<unsigned int>(Scr_GetInt(9, SV));
    const int timeOffset = Scr_GetInt(10, SV);
    G_FinishPlayerDamage(self, inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitLoc,
                         hitLocName, modelIndex, timeOffset);
}

// Order matters here: the push comes first, then the effects and feedback, then the health change
// with the last-stand callback, the damage notify, and finally the die or pain handler. A change
// to damage affects only the steps after it.
void G_FinishPlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                          int mod, int weapon, const float* point, const float* dir, hitLocation_t hitLoc,
                          unsigned int hitLocName, unsigned int modelIndex, int timeOffset)
{
    gclient_s* client = self->client;
    if (client->lastStand && client->lastStandTime > level.time)
    {
        self->health = 1;
        return;
    }
    if (damage <= 0)
        return;
    const int entnum = self->s.number;
    playerState_s* ps = &client->ps;
    if (ps->pm_type == PM_DEAD)
        return;
    // Stays zero when there is no direction, so such a hit adds no velocity. The handlers get this
    // vector and never a null one.
    float localDir[3] = {0.0f, 0.0f, 0.0f};
    if (dir)
        Vec3NormalizeTo(dir, localDir);

    if (!(self->flags & FL_NO_KNOCKBACK) && !(dflags & DFLAGS_NO_KNOCKBACK))
    {
        float scale = 0.3f;
        if (ps->pm_flags & PMF_PRONE)
            scale = 0.02f;
        else if (ps->pm_flags & PMF_DUCKED)
            scale = 0.15f;
        // The product is cut to a whole number before the cap. Standing, 100 damage gives 30 and
        // 200 or more reaches the cap of 60; prone, 40 damage gives 0.8, which becomes 0 and skips
        // the push.
        const int knockback = std::min(static_cast<int>(scale * static_cast<float>(damage)), MAX_KNOCKBACK);
        if (knockback && !(ps->eFlags & EF_TURRET_ACTIVE))
        {
            // With g_knockback at 1000, a knockback of 30 adds 1000 * 30 / 250 = 120 units per
            // second along the direction.
            const float push = g_knockback->current.value * static_cast<float>(knockback) / PLAYER_MASS;
            for (int i = 0; i < 3; ++i)
                ps->velocity[i] += localDir[i] * push;
            // A timer already running is left alone, so a second hit adds velocity but does not
            // extend the time. A knockback of 30 sets 60, and one of 10 is raised from 20 to 50.
            if (!ps->pm_time)
            {
                ps->pm_time = std::clamp(2 * knockback, 50, 200);
                ps->pm_flags |= PMF_TIME_KNOCKBACK;
            }
        }
    }
    // Tested after the knockback, so a player in god mode is still pushed but gets no effects,
    // feedback or damage.
    if (self->flags & FL_GODMODE)
        return;

    // Positions 1 to 4 in a vehicle take scaled splash damage. The knockback above has already
    // used the unscaled value.
    if ((ps->eFlags & EF_VEHICLE_ACTIVE) && ps->vehiclePos >= 1 && ps->vehiclePos <= 4 &&
        (mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE_SPLASH))
        damage = Q_ClampedInt(static_cast<float>(damage) * vehGunnerSplashDamage->current.value);

    // Kept after the event is made, because a killing hit adds a flag to it further down.
    gentity_s* bulletHit = nullptr;
    if (point && IsBulletHit(weapon, mod))
    {
        const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
        bulletHit = G_TempEntity(point, EV_BULLET_HIT);
        bulletHit->s.weapon = static_cast<uint8_t>(weapon);
        bulletHit->s.eventParm = static_cast<uint16_t>(DirToByte(localDir));
        bulletHit->s.un1.eventParm2 = hitLoc == HITLOC_HEAD ? 1 : 0;
        bulletHit->s.surfType = SURF_FLESH;
        bulletHit->s.index.brushmodel = BULLET_HIT_INDEX;
        bulletHit->s.otherEntityNum = static_cast<uint16_t>(attacker->s.number);
        SetClientBit(bulletHit->r.clientMask, ps->clientNum);

        gentity_s* own = G_TempEntity(point, weapDef->bRifleBullet ? EV_BULLET_HIT_CLIENT_LARGE
                                                                   : EV_BULLET_HIT_CLIENT_SMALL);
        own->s.weapon = static_cast<uint8_t>(weapon);
        own->s.surfType = SURF_FLESH;
        own->s.index.brushmodel = BULLET_HIT_INDEX;
        own->s.otherEntityNum = static_cast<uint16_t>(attacker->s.number);
        own->s.clientNum = ps->clientNum;
        // Sets all 64 bits and then clears the victim's, the exact reverse of the mask on the
        // event above, where only the victim's bit is set. The two events thus divide the clients
        // between them: the victim on one side, everybody else on the other.
        own->r.clientMask[0] = -1;
        own->r.clientMask[1] = -1;
        own->r.clientMask[ps->clientNum >> 5] &= ~(1 << (ps->clientNum & 31));
    }

    // Adds the damage before demi-god mode reduces it, so the feedback reflects the full hit.
    client->damage_blood = Q_ClampedSum(client->damage_blood, damage);
    if (dir)
    {
        for (int i = 0; i < 3; ++i)
            client->damage_from[i] = localDir[i];
        client->damage_fromWorld = 0;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            client->damage_from[i] = self->r.currentOrigin[i];
        client->damage_fromWorld = 1;
    }
    // Cuts a deadly hit to what leaves 1 health: with 30 health, 50 damage becomes 29. The clamped
    // subtraction keeps extreme values from wrapping round.
    if ((self->flags & FL_DEMI_GODMODE) && Q_ClampedDifference(self->health, damage) <= 0)
        damage = Q_ClampedDifference(self->health, 1);

    // Hits add up: at 10 per point, 20 damage adds 200 to what is left on the timer. The sum is
    // capped by player_dmgtimer_maxTime, and the duration then restarts from the capped value.
    ps->damageTimer =
        Q_ClampedSum(ps->damageTimer,
                     Q_ClampedInt(static_cast<float>(damage) * player_dmgtimer_timePerPoint->current.value));
    ps->flinchYawAnim = FlinchYawAnim(dir, ps->viewangles[1]);
    const int maxTime = static_cast<int>(player_dmgtimer_maxTime->current.value);
    if (ps->damageTimer > maxTime)
        ps->damageTimer = maxTime;
    ps->damageDuration = ps->damageTimer;

    // Only a player not yet in last stand loses health here. For one already down the hit just
    // goes to the last-stand callback, and his health stays as it is unless that callback changes
    // it.
    if (!client->lastStand)
    {
        const int prevHealth = self->health;
        self->health = Q_ClampedDifference(self->health, damage);
        // Runs between the subtraction and the test for death, so the test sees any health it
        // gives back.
        if (client->invulnerableEnabled)
            G_HandleDeathInvulnerability(self, prevHealth, mod);
        if (self->health <= 0 && LastStandPossible())
        {
            client->lastStand = 1;
            G_GetClientState(ps->clientNum)->lastStandStartTime = level.time + LAST_STAND_START_DELAY;
            // Turret and vehicle are left before the callback runs. The flag is tested first
            // because viewlocked_entNum is used as an index only while a turret is in use.
            if ((ps->eFlags & EF_TURRET_ACTIVE) && g_entities[ps->viewlocked_entNum].s.eType == ET_MG42)
                G_ClientStopUsingTurret(&g_entities[ps->viewlocked_entNum]);
            if (ps->eFlags & EF_VEHICLE_ACTIVE)
                VEH_UnlinkPlayer(self, false, nullptr);
            Scr_PlayerLastStand(self, inflictor, attacker, damage, mod, weapon, localDir, hitLoc, timeOffset);
        }
    }
    else
        Scr_PlayerLastStand(self, inflictor, attacker, damage, mod, weapon, localDir, hitLoc, timeOffset);

    {
        const unsigned int notify = SL_GetString("damage", 0, SV);
        // Gives back the string reference taken above when the block is left, also if the notify
        // unwinds.
        struct Release
        {
            unsigned int value;
            ~Release() { SL_RemoveRefToString(SV, value); }
        } release{notify};
        G_DamageNotify(static_cast<unsigned short>(notify), self, attacker, dir, point, damage, mod,
                       modelIndex, hitLocName);
    }

    if (!entityHandlers[self->handler].die)
        Com_Printf(15, "No die handler for player entity type %i\n", self->handler);

    // Tests the health as the callbacks left it: a player they raised above 0 goes on to the pain
    // handler instead.
    if (self->health <= 0)
    {
        // The callbacks ran script: the player is looked up again.
        self = &g_entities[entnum];
        if (!self->client)
        {
            Scr_ObjectError(va("entity %i is not a player", entnum), SV);
            return;
        }
        // Marks the bullet event as a kill beside the head flag, so a deadly head shot carries 1 |
        // 2 = 3.
        if (bulletHit)
            bulletHit->s.un1.eventParm2 |= 0x2;
        // A health of exactly 0 and one below -999 both become -999, while -40 stays as it is.
        if (self->health == 0 || self->health < MIN_HEALTH)
            self->health = MIN_HEALTH;
        if (auto die = entityHandlers[self->handler].die)
        {
            die(self, inflictor, attacker, damage, mod, weapon, localDir, hitLoc);
            // The die handler may have freed the entity or taken its client, so both are checked
            // before the health is copied to the player state.
            if (self->r.inuse && self->client)
                self->client->ps.stats[0] = self->health;
        }
        return;
    }
    if (auto pain = entityHandlers[self->handler].pain)
        pain(self, attacker, damage, point, mod, localDir, hitLoc, weapon);
    self->client->ps.stats[0] = self->health;
}

// Clears the last-stand state in the client and in its clientState, then restores full health.
// With lastStand at 0, later damage lowers the health again and can start a new last stand.
void PlayerCmd_RevivePlayer(scr_entref_t entref)
{
    gentity_s* self = GetPlayer(entref);
    if (!self)
        return;
    gclient_s* client = self->client;
    client->ps.damageTimer = 0;
    client->ps.damageDuration = 0;
    client->damage_fromWorld = 0;
    client->revive = 0;
    client->lastStand = 0;
    client->lastStandTime = 0;
    clientState_s* cs = G_GetClientState(client->ps.clientNum);
    cs->lastStandStartTime = 0;
    cs->beingRevived = 0;
    self->health = client->sess.maxHealth;
    self->maxHealth = client->sess.maxHealth;
    client->damage_blood = 0;
    client->ps.stats[0] = self->health;
}

// Only marks the revive as under way. lastStand stays set, so a hit during the revive still takes
// the last-stand path in G_FinishPlayerDamage.
void PlayerCmd_StartRevive(scr_entref_t entref)
{
    gentity_s* self = GetPlayer(entref);
    if (!self)
        return;
    self->client->revive = 1;
    self->client->ps.pm_type = PM_REVIVE;
    G_GetClientState(self->client->ps.clientNum)->beingRevived = 1;
}

// Undoes PlayerCmd_StartRevive field by field and puts the player back in last stand; a completed
// revive goes through PlayerCmd_RevivePlayer.
void PlayerCmd_StopRevive(scr_entref_t entref)
{
    gentity_s* self = GetPlayer(entref);
    if (!self)
        return;
    self->client->revive = 0;
    self->client->ps.pm_type = PM_LASTSTAND;
    G_GetClientState(self->client->ps.clientNum)->beingRevived = 0;
}
