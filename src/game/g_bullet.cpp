// Hit-scan bullets: the spread of a shot's pellets, their traces, and what each hit does.
#include "game/g_bullet.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/sentient_local.h"
#include "bgame/bg_bullet_random.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/packed.h"
#include "effects/fx_server.h"
#include "game/g_antilag.h"
#include "game/g_client.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_hitloc.h"
#include "game/g_trace.h"
#include "game/g_trigger.h"
#include "platform/wii_aim.h"
#include "render/render.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_WATER = 20;
constexpr int SURF_FLAG_SKY = 0x4;
constexpr int SURF_FLAG_NOPENETRATE = 0x100;
constexpr int CONTENTS_BULLET_GLASS = 0x10;
constexpr float DEFAULT_BULLET_RANGE = 8192.0f;
constexpr int MAX_BULLET_SEGMENTS = 12;
constexpr float PLAYER_HIT_HALF_WIDTH = 8.0f;
constexpr float UNREPORTED_LINE_START = 200.0f;
constexpr int EF_USING_TURRET = 0x300;

// The surface type sits in bits 20 to 24 of the flags, so it ranges from 0 to 31; flags of
// 0x700000 give 7.
int SurfaceType(const trace_t& trace)
{
    return (trace.surfaceFlags >> 20) & 0x1F;
}

gentity_s* HitEntity(const BulletTraceResults* br)
{
    return static_cast<gentity_s*>(br->hitEnt);
}

// The entity must have a sentient; callers test that first.
team_t SentientTeam(const gentity_s* ent)
{
    return ent->sentient->eTeam;
}

// The accuracy helper of the weapon's class; a helper set to 0 leaves the spread alone rather than
// making it endless.
float SpreadDivisor(const WeaponDef* weapDef)
{
    const dvar_s* helper = nullptr;
    switch (weapDef->weapClass)
    {
    case WEAPCLASS_RIFLE:
        helper = wii_accuracyHelper_rifle;
        break;
    case WEAPCLASS_MG:
    case WEAPCLASS_SMG:
        helper = wii_accuracyHelper_auto;
        break;
    case WEAPCLASS_SPREAD:
        helper = wii_accuracyHelper_shotgun;
        break;
    case WEAPCLASS_PISTOL:
        helper = wii_accuracyHelper_pistol;
        break;
    default:
        // A weapon class without a helper keeps its spread unchanged.
        return 1.0f;
    }
    const float divisor = helper->current.value;
    return divisor > 0.0f ? divisor : 1.0f;
}

// Puts back what a shot changed about the world however it ends: the shooter's head-hit box and the
// rewound players.
struct ShotScope
{
    gentity_s* headHitEnt = nullptr;
    int headContents = 0;
    AntilagClientStore store;

    ~ShotScope()
    {
        // The pointer stays null unless Bullet_Fire cleared a head entity's contents, so nothing
        // is written back for other shots.
        if (headHitEnt)
            headHitEnt->r.contents = headContents;
        G_AntiLag_RestoreClientPos(&store);
    }
};
} // namespace

void Bullet_Endpos(int randSeed, float spread, float* end, float* dir, const weaponParms* wp, float maxRange)
{
    CG_BulletEndpos(randSeed, spread, wp->muzzleTrace, end, dir, wp->forward, wp->right, wp->up, maxRange);
}

// Rewinds the clients, then builds and fires each pellet on its own. The scope object must outlive
// the pellet loop, because its destructor ends the rewind.
void Bullet_Fire(gentity_s* attacker, float spread, const weaponParms* wp, const gentity_s* weaponEnt,
                 int gameTime)
{
    const WeaponDef* weapDef = wp->weapDef;
    ShotScope scope;
    G_AntiLagRewindClientPos(gameTime, &scope.store);

    int pellets = 1;
    float range = DEFAULT_BULLET_RANGE;
    if (weapDef->weapClass == WEAPCLASS_SPREAD)
    {
        pellets = weapDef->shotCount;
        // Spread pellets are traced only as far as the distance at which damage reaches its
        // minimum; they hit nothing beyond it.
        range = weapDef->fMinDamageRange;
    }

    gclient_s* client = attacker->client;
    if (client)
    {
        if (gentity_s* head = client->pHitHitEnt)
        {
            // The old contents are saved before they are zeroed. With contents of 0 the entity
            // matches no trace mask, so this shot's pellets pass through it.
            scope.headHitEnt = head;
            scope.headContents = head->r.contents;
            head->r.contents = 0;
        }
        BG_SetWeaponUsed(client->ps.clientNum, BG_GetWeaponIndex(weapDef));
    }

    const bool penetrate =
        bullet_penetrationEnabled->current.enabled && weapDef->penetrateType != PENETRATE_TYPE_NONE;
    for (int i = 0; i < pellets; ++i)
    {
        BulletFireParams bp = {};
        // The trace skips only the weapon entity. A hit on the attacker is still reported and is
        // sorted out later by Bullet_IgnoreHitEntity.
        bp.weaponEntIndex = weaponEnt ? weaponEnt->s.number : BULLET_NO_WEAPON_ENT;
        bp.ignoreEntIndex = bp.weaponEntIndex;
        bp.damageMultiplier = 1.0f;
        bp.methodOfDeath = weapDef->bRifleBullet ? MOD_RIFLE_BULLET : MOD_PISTOL_BULLET;
        // The start can move along as the bullet passes through things, while origStart stays at
        // the muzzle, so that damage falls off over the whole flight.
        for (int j = 0; j < 3; ++j)
            bp.origStart[j] = bp.start[j] = wp->muzzleTrace[j];
        if (client)
        {
            // Each pellet narrows the cone again: later pellets of a shotgun gather tighter.
            if (wii_perfectaim_enabled->current.enabled)
                spread = 0.0f;
            else
                spread /= SpreadDivisor(weapDef);
        }
        // Adding the pellet's index to the time gives each pellet of a shot its own seed; with one
        // shared seed they would not be spread apart by it.
        Bullet_Endpos(gameTime + i, spread, bp.end, bp.dir, wp, range);
        if (penetrate)
            Bullet_FirePenetrate(&bp, weapDef, attacker, gameTime);
        else
            Bullet_FireExtended(&bp, weapDef, attacker, gameTime);
    }
}

// Answers whether a hit should do no damage. The attacker itself always counts; an actor also
// spares the entity it is linked to and sentients of its own team. A player attacker gets no team
// test here.
bool Bullet_IgnoreHitEntity(const BulletFireParams* bp, const BulletTraceResults* br, gentity_s* attacker)
{
    gentity_s* hit = HitEntity(br);
    if (!hit)
        return false;
    if (hit == attacker)
        return true;
    if (attacker->actor)
    {
        if (attacker->tagInfo && attacker->tagInfo->parent == hit)
            return true;
        if (hit->sentient && attacker->sentient && SentientTeam(hit) == SentientTeam(attacker))
            return true;
    }
    if (hit->client)
    {
        // A box hit wide of the player's eye line: the body is narrower than its box.
        float eye[3];
        G_GetPlayerViewOrigin(&hit->client->ps, eye);
        // This is the shot's horizontal direction turned by a right angle, so the dot product
        // below is the sideways distance from the eye. For a direction of (1, 0) and a hit 10
        // units to the side the offset is 10, more than 8, and the hit is ignored; at 6 units it
        // counts.
        const float side[2] = {bp->dir[1], -bp->dir[0]};
        const float length = sqrtf(side[0] * side[0] + side[1] * side[1]);
        // A shot straight up or down has no horizontal direction, so the width test is skipped and
        // the hit counts.
        if (length > 0.0f)
        {
            const float offset =
                ((br->hitPos[0] - eye[0]) * side[0] + (br->hitPos[1] - eye[1]) * side[1]) / length;
            if (fabsf(offset) > PLAYER_HIT_HALF_WIDTH)
                return true;
        }
    }
    return false;
}

// Traces one segment and fills br with the entity, the hit point, whether to ignore it and the
// surface for penetration. It returns false when nothing was hit; br then holds no hit entity.
bool Bullet_Trace(const BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker,
                  BulletTraceResults* br, int lastSurfaceType)
{
    *br = BulletTraceResults{};
    G_LocationalTraceAllowChildren(&br->trace, bp->start, bp->end, bp->ignoreEntIndex, MASK_BULLET,
                                   weapDef->bRifleBullet ? riflePriorityMap : bulletPriorityMap);
    if (br->trace.hitType == TRACE_HITTYPE_NONE)
        return false;
    const int hitId = Trace_GetEntityHitId(&br->trace);
    // World hits carry no entity, so later code must test the pointer for null before it reads any
    // field.
    br->hitEnt = hitId == ENTITYNUM_WORLD || hitId == ENTITYNUM_NONE ? nullptr : &g_entities[hitId];
    for (int i = 0; i < 3; ++i)
        br->hitPos[i] = bp->start[i] + br->trace.fraction * (bp->end[i] - bp->start[i]);
    gentity_s* hit = HitEntity(br);
    // A sentient hit without surface flags is given the flesh type. This has to precede the depth
    // surface below, which reads the type from the same flags.
    if (hit && hit->sentient && !br->trace.surfaceFlags)
        br->trace.surfaceFlags = SURF_TYPE_FLESH << 20;
    br->ignoreHitEnt = Bullet_IgnoreHitEntity(bp, br, attacker);
    // A surface that forbids penetration gets depth type 0 even if it has a type of its own.
    // Otherwise an untyped surface takes over the type the caller passed from the previous one.
    if (br->trace.surfaceFlags & SURF_FLAG_NOPENETRATE)
        br->depthSurfaceType = 0;
    else
    {
        br->depthSurfaceType = SurfaceType(br->trace);
        if (!br->depthSurfaceType)
            br->depthSurfaceType = lastSurfaceType;
    }
    return true;
}

// Picks a near and a far damage by weapon and target, blends them by distance, then applies the
// multiplier. The result is truncated, so 35 at a multiplier of 0.5 gives 17.
int Bullet_GetDamage(const BulletFireParams* bp, const BulletTraceResults* br, const WeaponDef* weapDef,
                     gentity_s* attacker)
{
    int base = weapDef->damage;
    int least = weapDef->minDamage;
    const gentity_s* hit = HitEntity(br);
    if (hit && hit->client)
    {
        // Against players a turret has its own pair of values and still falls off with distance,
        // while other bullet weapons get the same value for both and so do not.
        if (weapDef->weapClass == WEAPCLASS_TURRET)
        {
            base = weapDef->playerDamage;
            least = weapDef->minPlayerDamage;
        }
        else if (weapDef->weapType == WEAPTYPE_BULLET)
            base = least = weapDef->playerDamage;
    }
    int damage = base;
    const float span = weapDef->fMinDamageRange - weapDef->fMaxDamageRange;
    // Shots by actors skip the falloff and do the near damage at any distance. The span test also
    // guards the division below.
    if (!attacker->actor && base != least && span != 0.0f)
    {
        float delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = br->hitPos[i] - bp->origStart[i];
        const float dist = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        if (dist < weapDef->fMaxDamageRange)
            damage = base;
        else if (dist >= weapDef->fMinDamageRange)
            damage = least;
        else
        {
            // With damage 40 falling to 20 between 500 and 1500 units, a hit at 1000 gives f = 0.5
            // and a damage of 30.
            const float f = (dist - weapDef->fMaxDamageRange) / span;
            damage = (int)((float)base * (1.0f - f) + (float)least * f);
        }
    }
    damage = (int)((float)damage * bp->damageMultiplier);
    // This comes last so that neither distance nor the multiplier reduces the value.
    if (wii_infinitedamage_enabled->current.enabled && attacker->client)
        damage = 999;
    return damage;
}

// Tells actors about the shot in two ways: a point event at its start for the enemy team, and a
// line event along its path. Team sets are bit masks built by shifting 1 by the team number.
void Bullet_NofifyActor(const BulletFireParams* bp, gentity_s* attacker, const float* start, const float* end,
                        const WeaponDef* weapDef)
{
    if (!attacker->sentient)
        return;
    const team_t own = SentientTeam(attacker);
    const int enemy = own == TEAM_AXIS ? TEAM_ALLIES : own == TEAM_ALLIES ? TEAM_AXIS : TEAM_FREE;
    // The multiplier is halved when a bullet goes on through a body, so those later segments raise
    // no further shot event, only the line event.
    if (bp->damageMultiplier == 1.0f)
        Actor_BroadcastPointEvent(attacker, weapDef->silenced ? AI_EV_SILENCED_SHOT : AI_EV_GUNSHOT,
                                  1 << enemy, start, 0.0f);
    float delta[3];
    float length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        delta[i] = end[i] - start[i];
        length += delta[i] * delta[i];
    }
    length = sqrtf(length);
    float lineStart[3];
    // The line begins 200 units along the path: a 1000 unit shot is reported from 200 to 1000. A
    // zero length leaves the start in place and avoids dividing by zero.
    for (int i = 0; i < 3; ++i)
        lineStart[i] = start[i] + (length > 0.0f ? UNREPORTED_LINE_START * delta[i] / length : 0.0f);
    int teams;
    if (ai_friendlySuppression->current.enabled)
        teams = (1 << TEAM_AXIS) | (1 << TEAM_ALLIES) | (1 << TEAM_NEUTRAL);
    else if (attacker->client)
        teams = (1 << enemy) | (1 << own);
    else
        teams = 1 << enemy;
    Actor_BroadcastLineEvent(attacker, AI_EV_BULLET, teams, lineStart, end, 0.0f);
}

void Bullet_ImpactEffect(const BulletFireParams* bp, const BulletTraceResults* br, const float* normal,
                         const WeaponDef* weapDef, gentity_s* attacker, int impactEffectFlags,
                         gentity_s** outTempEnt)
{
    *outTempEnt = nullptr;
    gentity_s* hit = HitEntity(br);
    if (br->ignoreHitEnt || (br->trace.surfaceFlags & SURF_FLAG_SKY) || br->trace.fraction == 1.0f)
        return;
    if (attacker->actor && hit && hit->sentient && attacker->sentient &&
        SentientTeam(hit) == SentientTeam(attacker))
        return;
    const int surfType = SurfaceType(br->trace);
    // The water is told before the client-side return below, which would otherwise skip it for
    // hits on the world.
    if (surfType == SURF_TYPE_WATER)
        R_WaterSimulationNotifyBullet(br->hitPos);
    gentity_s* ev;
    if (hit && hit->client)
        ev = G_TempEntity(br->hitPos,
                          weapDef->bRifleBullet ? EV_BULLET_HIT_CLIENT_LARGE : EV_BULLET_HIT_CLIENT_SMALL);
    else
    {
        // The clients draw impacts on the world and on props themselves.
        if (sv_clientSideBullets->current.enabled && (!hit || !hit->actor))
            return;
        ev = G_TempEntity(br->hitPos, EV_BULLET_HIT);
        ev->s.eventParm = (uint16_t)DirToByte(normal);
        ev->s.un1.eventParm2 = (uint8_t)impactEffectFlags;
    }
    ev->s.weapon = (uint8_t)BG_GetWeaponIndex(weapDef);
    ev->s.surfType = (uint8_t)surfType;
    // Only the low eight bits of the bone index are sent.
    ev->s.index.brushmodel = br->trace.boneIndex & 0xFF;
    for (int i = 0; i < 3; ++i)
        ev->s.lerp.u.bulletHit.start[i] = bp->start[i];
    ev->s.otherEntityNum = (uint16_t)bp->weaponEntIndex;
    ev->s.groundEntityNum = (uint16_t)(hit ? hit->s.number : ENTITYNUM_NONE);
    *outTempEnt = ev;
}

// Handles one hit: it alerts actors, fires damage triggers along the segment, creates the effect,
// and then damages what was hit. Triggers and actors are served even when the hit entity itself is
// ignored.
void Bullet_Process(BulletFireParams* bp, BulletTraceResults* br, const WeaponDef* weapDef,
                    gentity_s* attacker, int dFlags, int gameTime, int* outImpactFlags, bool processFx)
{
    int impactFlags = 0;
    if (attacker->sentient)
        Bullet_NofifyActor(bp, attacker, bp->start, br->hitPos, weapDef);
    const int damage = Bullet_GetDamage(bp, br, weapDef, attacker);
    G_CheckHitTriggerDamage(attacker, bp->start, br->hitPos, damage, bp->methodOfDeath);
    gentity_s* fx = nullptr;
    if (processFx)
        Bullet_ImpactEffect(bp, br, br->trace.normal.xyz(), weapDef, attacker, 0, &fx);
    // These objects are not game entities, so they are damaged through their own id and draw type
    // and not through G_Damage.
    if (br->trace.hitType == TRACE_HITTYPE_DYNENT_MODEL || br->trace.hitType == TRACE_HITTYPE_DYNENT_BRUSH)
    {
        DynEntityDrawType drawType;
        const uint16_t id = Trace_GetDynEntHitId(&br->trace, &drawType);
        DynEntSv_Damage(id, drawType, br->hitPos, bp->dir, damage, 0);
    }
    gentity_s* hit = HitEntity(br);
    if (hit && hit->takedamage && !br->ignoreHitEnt)
    {
        if (weapDef->armorPiercing)
            dFlags |= 0x2;
        // Taken before the damage, so that shooting something already at zero health is not
        // reported as a kill.
        const bool wasAlive = hit->health > 0;
        const hitLocation_t hitLoc = (hitLocation_t)br->trace.partGroup;
        if (hitLoc == HITLOC_HELMET || hitLoc == HITLOC_HEAD)
            impactFlags |= BULLET_IMPACT_HEAD;
        if (attacker->client && (attacker->s.lerp.eFlags & EF_USING_TURRET))
        {
            // The turret the player mans is the inflictor, and its own weapon does the damage.
            const int turret = attacker->client->ps.viewlocked_entNum;
            if (turret != ENTITYNUM_NONE)
                G_Damage(hit, &g_entities[turret], attacker, bp->dir, br->hitPos, damage, dFlags,
                         bp->methodOfDeath, -1, hitLoc, br->trace.modelIndex, br->trace.partName);
        }
        else
            G_Damage(hit, attacker, attacker, bp->dir, br->hitPos, damage, dFlags, bp->methodOfDeath,
                     (int)BG_GetWeaponIndex(weapDef), hitLoc, br->trace.modelIndex, br->trace.partName);
        // G_Damage can leave the entity no longer in use, so that counts as killed as well as
        // health at or below zero.
        if (wasAlive && (!hit->r.inuse || hit->health <= 0))
            impactFlags |= BULLET_IMPACT_KILLED;
    }
    // The event is created before the damage is known, so the head and kill bits are added to it
    // afterwards. The pointer is null when no effect was made.
    if (fx)
        fx->s.un1.eventParm2 |= (uint8_t)impactFlags;
    *outImpactFlags = impactFlags;
}

// Follows a bullet segment by segment through glass, ignored entities and, for rifles, bodies. The
// segment limit ends the loop even if each trace keeps finding something to pass.
void Bullet_FireExtended(BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker, int gameTime)
{
    for (int segment = 0; segment < MAX_BULLET_SEGMENTS; ++segment)
    {
        BulletTraceResults br;
        if (!Bullet_Trace(bp, weapDef, attacker, &br, 0))
            return;
        int impactFlags;
        Bullet_Process(bp, &br, weapDef, attacker, 0, gameTime, &impactFlags, true);
        if (br.trace.contents & CONTENTS_BULLET_GLASS)
        {
            // Glass leaves the damage multiplier alone; the bullet ends if the trace cannot be
            // advanced past it.
            if (!BG_AdvanceTrace(bp, &br, 0.135f))
                return;
            continue;
        }
        const gentity_s* hit = HitEntity(&br);
        if (!hit || !hit->takedamage)
            return;
        if (br.ignoreHitEnt)
        {
            // An ignored entity costs the bullet nothing: it goes on with the same multiplier.
            BG_AdvanceTrace(bp, &br, 0.0f);
            continue;
        }
        if (!weapDef->bRifleBullet || !hit->sentient)
            return;
        // Each body passed halves what is left, so a base damage of 100 becomes 50 on the second
        // body and 25 on the third.
        bp->damageMultiplier *= 0.5f;
        BG_AdvanceTrace(bp, &br, 0.0f);
    }
}
