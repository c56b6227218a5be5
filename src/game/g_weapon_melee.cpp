// Melee swings: a small pyramid of line traces in front of the attacker, the first solid hit taking the
// blow.
#include "game/g_weapon.h"

#include "game/g_antilag.h"
#include "game/g_bullet.h"
#include "game/g_client.h"
#include "game/g_client_services.h"
#include "game/g_combat.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_random.h"
#include "game/g_trace.h"
#include "game/g_trigger.h"
#include "ai/sentient_local.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/dvar.h"

namespace
{
constexpr int MELEE_CONTENTS = 0x0280E091;
constexpr int SURF_NOIMPACT = 0x10;
constexpr int MELEE_CHARGE_DAMAGE_CAP = 80;

// (right, up) of the centre line, then the far rectangle's corners: top right, top left, bottom right,
// bottom left.
constexpr float traceOffsets[5][2] = {
    {0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};

void PointAlong(const float* start, const float* end, float fraction, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = start[k] + fraction * (end[k] - start[k]);
}

// A fraction of exactly 1 means the trace ran its full length unhindered; a surface marked
// SURF_NOIMPACT also counts as a miss.
bool Struck(const trace_t& tr)
{
    return tr.fraction != 1.0f && !(tr.surfaceFlags & SURF_NOIMPACT);
}
} // namespace

// Tries the centre line, the four corner lines and then two edges of the far rectangle, stopping
// at the first strike. On 1, trace and endPos describe that strike; on 0 they hold the last miss.
// With range 64, width 10 and height 10, the top right corner lies 64 ahead, 10 right and 10 up.
int Melee_Trace(gentity_s* ent, weaponParms* wp, int damage, float range, float width, float height,
                trace_t* trace, float* endPos)
{
    // A single line needs both sizes at zero or less; width 0 with height 10 still sweeps all
    // five.
    const int count = width <= 0.0f && height <= 0.0f ? 1 : 5;
    float ends[5][3];
    for (int i = 0; i < count; ++i)
    {
        const float side = width * traceOffsets[i][0];
        const float rise = height * traceOffsets[i][1];
        for (int k = 0; k < 3; ++k)
            ends[i][k] = wp->muzzleTrace[k] + range * wp->forward[k] + side * wp->right[k] + rise * wp->up[k];
        G_LocationalTrace(trace, wp->muzzleTrace, ends[i], ent->s.number, MELEE_CONTENTS, bulletPriorityMap);
        PointAlong(wp->muzzleTrace, ends[i], trace->fraction, endPos);
        // Triggers are hurt once per swing, by the centre line up to where it stopped, and before
        // the strike test so that a solid hit does not spare them.
        if (i == 0)
            G_CheckHitTriggerDamage(ent, wp->muzzleTrace, endPos, damage, MOD_MELEE);
        if (Struck(*trace))
            return 1;
    }
    if (count != 5)
        return 0;
    // The far rectangle's top edge, right to left, then its bottom edge.
    constexpr int edges[2][2] = {{1, 2}, {3, 4}};
    for (const auto& edge : edges)
    {
        const float* from = ends[edge[0]];
        const float* to = ends[edge[1]];
        G_LocationalTrace(trace, from, to, ent->s.number, MELEE_CONTENTS, bulletPriorityMap);
        PointAlong(from, to, trace->fraction, endPos);
        // An edge starts at a far corner rather than at the muzzle, so it can begin inside
        // something; such a start is no blow.
        if (Struck(*trace) && !trace->startsolid)
            return 1;
    }
    return 0;
}

// Returns the entity only when damage was dealt to it. A miss, an ally, the world or something
// that takes no damage gives null, though the last two still raise the hit or miss event.
gentity_s* Weapon_Melee_internal(gentity_s* ent, weaponParms* wp, float range, float width, float height)
{
    const WeaponDef* def = wp->weapDef;
    int damage = def->iMeleeDamage;
    // A charge hit of 150 is cut to 80; the random extra of up to 4 added at the end comes on top.
    if (ent->sentient && ent->sentient->bInMeleeCharge && damage > MELEE_CHARGE_DAMAGE_CAP)
        damage = MELEE_CHARGE_DAMAGE_CAP;

    trace_t trace{};
    float endPos[3];
    if (!Melee_Trace(ent, wp, damage, range, width, height, &trace, endPos))
        return nullptr;
    const int hitNum = Trace_GetEntityHitId(&trace);
    gentity_s* hit = &g_entities[hitNum];

    // Soldiers do not strike their allies.
    if (!ent->client && ent->sentient && hit->sentient && hit->sentient->eTeam == ent->sentient->eTeam)
        return nullptr;

    if (hit->client && def->meleeImpactRumble && def->meleeImpactRumble[0])
    {
        hit->r.svFlags &= ~1;
        G_AddEvent(hit, EV_PLAY_RUMBLE_ON_ENT,
                   static_cast<unsigned int>(G_RumbleIndex(def->meleeImpactRumble)));
    }

    const unsigned int hitType = def->knifeModel ? 1 : def->bHasBayonet ? 2 : 0;
    if (ent->client && hit->sentient)
        G_AddEvent(ent, EV_MELEE_BLOOD, hitType);

    // Made before the damage check below, so a blow on a wall still produces its miss event.
    gentity_s* tent = G_TempEntity(endPos, hit->client || hit->actor ? EV_MELEE_HIT : EV_MELEE_MISS);
    tent->s.otherEntityNum = static_cast<uint16_t>(hitNum);
    tent->s.eventParm = def->knifeModel && ent->client ? 1 : 0;
    tent->s.weapon = ent->s.weapon;
    tent->s.weaponModel = ent->s.weaponModel;

    if (hitNum == ENTITYNUM_WORLD || !hit->takedamage)
        return nullptr;

    const int mod = def->bHasBayonet ? MOD_BAYONET : MOD_MELEE;
    G_Damage(hit, ent, ent, wp->forward, endPos, damage + G_rand() % 5, 0, mod, -1,
             static_cast<hitLocation_t>(trace.partGroup), trace.modelIndex, trace.partName);
    return hit;
}

gentity_s* Weapon_Melee(gentity_s* ent, weaponParms* wp, float range, float width, float height, int gameTime)
{
    AntilagClientStore store;
    G_AntiLagRewindClientPos(gameTime, &store);
    // The destructor puts the clients back after the return value is worked out, so the swing and
    // its damage happen at the rewound positions. store is declared first and therefore outlives
    // it.
    struct Restore
    {
        AntilagClientStore* store;
        ~Restore() { G_AntiLag_RestoreClientPos(store); }
    } restore{&store};
    return Weapon_Melee_internal(ent, wp, range, width, height);
}

// ent has to be a player, as client is read untested. The traces start from the view origin, not
// from a gun's muzzle.
void FireWeaponMelee(gentity_s* ent, int gametime)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    if ((client->ps.eFlags & EF_TURRET_ACTIVE) && ent->active)
        return;
    weaponParms wp{};
    wp.weapDef = BG_GetWeaponDef(ent->s.weapon);
    if (!wp.weapDef)
        return;
    G_GetPlayerViewOrigin(&client->ps, wp.muzzleTrace);
    BG_GetPlayerViewDirection(&client->ps, wp.forward, wp.right, wp.up);
    const float range = BG_IsBayonetWeapon(ent->s.weapon) ? player_bayonetRange->current.value
                                                          : player_meleeRange->current.value;
    Weapon_Melee(ent, &wp, range, player_meleeWidth->current.value, player_meleeHeight->current.value,
                 gametime);
}
