// What the server does with the events a player's move queued (weapons, grenades, falls, footsteps),
// drowning, the blocker that keeps the end of a mantle free, and the crush test against fast physics
// objects.
#include "game/g_client.h"

#include "game/g_client_services.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "ai/sentient_local.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "ai/actor_local.h"
#include "game_physics/phys_object.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_world_data.h"

#include <cmath>

namespace
{
// Turns the results of a player's move into game actions. ClientEvents walks the new events in the
// player state's ring and passes each to weapon fire, grenade handling, fall damage, a script
// notify or an alert to the enemy AI. The drowning, mantle blocker and crush functions are
// separate entry points that don't use the event ring. Fall, drowning and crush damage all go
// through G_Damage, while a grenade suicide calls player_die directly.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void Copy3(const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[i];
}

void Sub3(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

constexpr int EVENT_SEQUENCE_MASK = 0xFF; // the player state's sequence counts modulo 256
constexpr int BUTTON_ADS = 0x800;
constexpr int DEEP_WATER_LEVEL = 5;
constexpr int DROWN_DFLAGS = 0x6;
constexpr float GRENADE_DROP_SPEED = 160.0f;
constexpr float GRENADE_DROP_RAISE = 40.0f;
constexpr int MANTLE_BLOCK_CONTENTS = 0x10000;
constexpr int MANTLE_BLOCK_SVFLAGS = 0x21;
constexpr int MAX_AREA_ENTITIES = 1024;
constexpr float TRAP_SPEED_MIN = 88.0f;
constexpr float TRAP_LOOKAHEAD_SECONDS = 0.15f;
constexpr float TRAP_SEARCH_RADIUS = 55.0f;
constexpr float TRAP_HEIGHT = 70.0f;
constexpr int TRAP_DAMAGE = 500;
constexpr float TRAP_MINS[3] = {-25.0f, -25.0f, 0.0f};
constexpr float TRAP_MAXS[3] = {25.0f, 25.0f, 70.0f};

// Sends a script notify by name. The caller must already have pushed paramcount values, because
// this function pushes none itself.
void NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SV);
    // The destructor gives back the reference SL_GetString took, but only after Scr_Notify has
    // used the name.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{notify};
    // The notify name is passed as 16 bits, so the string's number has to fit in them.
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}

// Tests a range, so the landing pain events must stay consecutive in the enumeration, with the
// default first and tall grass last.
bool IsLandingPain(int event)
{
    return event >= EV_LANDING_PAIN_DEFAULT && event <= EV_LANDING_PAIN_TALLGRASS;
}

// The plain landing events are tested as a range too; the footsteps and the jump are listed one by
// one.
bool IsHeardByAI(int event)
{
    return event == EV_FOOTSTEP_SPRINT || event == EV_FOOTSTEP_RUN || event == EV_FOOTSTEP_WALK ||
           event == EV_JUMP || (event >= EV_LANDING_DEFAULT && event <= EV_LANDING_TALLGRASS);
}

// False when the entity is not a player: the rest of the events are left alone.
bool FallDamage(gentity_s* ent, unsigned int parm)
{
    if (ent->s.eType != ET_PLAYER)
        return false;
    // A parm of 0 is a landing without damage. It still counts as handled, so the caller goes on
    // to the next event.
    if (parm == 0)
        return true;
    // Whole percent of the maximum health, 110 % from 100 up; in integers, so that 99 is 99 % and not a
    // float product just below it.
    const int percent = parm < 100 ? static_cast<int>(parm) : 110;
    // Multiplying before dividing keeps the integer result: with a maximum health of 150, a parm
    // of 25 gives 25 * 150 / 100 = 37. A parm of 100 gives 110 * 150 / 100 = 165, more than the
    // full health.
    const int damage = percent * ent->client->ps.stats[2] / 100;
    G_Damage(ent, nullptr, nullptr, nullptr, nullptr, damage, 0, MOD_FALLING, -1, HITLOC_NONE, 0, 0);
    return true;
}

// Releases the grenade in the player's hand from 40 units above the origin, with a separate random
// velocity on each axis. It passes on grenadeTimeLeft, so the time already spent holding the
// grenade is not given back.
void DropLiveGrenade(gentity_s* ent)
{
    playerState_s* ps = &ent->client->ps;
    const int weapon = ps->offHandIndex;
    float velocity[3];
    for (float& v : velocity)
        v = G_crandom() * GRENADE_DROP_SPEED;
    float start[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                      ent->r.currentOrigin[2] + GRENADE_DROP_RAISE};
    // offHandIndex is checked before it indexes weaponmodels; a value out of range falls back to
    // model 0.
    const unsigned char model = weapon >= 0 && weapon < MAX_PLAYER_WEAPONS ? ps->weaponmodels[weapon] : 0;
    G_FireGrenade(ent, start, velocity, weapon, model, 1, ps->grenadeTimeLeft);
}

// Kills the player outright without G_Damage, which is why the two god mode flags are tested here.
void GrenadeSuicide(gentity_s* ent, unsigned int parm)
{
    if (!ent->client || (ent->flags & (FL_GODMODE | FL_DEMI_GODMODE)))
        return;
    // Health is held both in the entity and in the player state. Both are cleared before
    // player_die runs, so that it doesn't see a living player in either.
    ent->health = 0;
    ent->client->ps.stats[0] = 0;
    player_die(ent, ent, ent, 100000, MOD_SUICIDE, static_cast<int>(parm), nullptr, HITLOC_NONE);
}

// Tells the opposing team's AI about a noise at the player's position. A ducked player, one
// holding the BUTTON_ADS button or one without a sentient makes no noise here.
void AlertEnemies(gentity_s* ent, int event)
{
    const gclient_s* client = ent->client;
    if ((client->ps.pm_flags & PMF_DUCKED) || (client->sess.cmd.buttons & BUTTON_ADS) || !ent->sentient)
        return;
    team_t enemy;
    switch (ent->sentient->eTeam)
    {
    case TEAM_AXIS:
        enemy = TEAM_ALLIES;
        break;
    case TEAM_ALLIES:
        enemy = TEAM_AXIS;
        break;
    // Only axis and allies have an opposing team here; a player of another team alerts nobody.
    default:
        return;
    }
    float origin[3];
    Sentient_GetOrigin(ent->sentient, origin);
    // Only a walking step counts as light; sprinting, running, jumping and landing go out as full
    // footsteps. The team argument is a bit mask, so the enemy's number is shifted into a single
    // bit.
    Actor_BroadcastPointEvent(ent, event == EV_FOOTSTEP_WALK ? AI_EV_FOOTSTEP_LITE : AI_EV_FOOTSTEP,
                              1 << enemy, origin, 0.0f);
}

int OffhandClassOf(unsigned int weapon)
{
    return BG_GetWeaponDef(weapon)->offhandClass;
}
} // namespace

// oldEventSequence is the value eventSequence had before the move that queued the events. The
// difference between the two decides how many events are handled, so a stale value would repeat
// old ones.
void ClientEvents(gentity_s* ent, int oldEventSequence)
{
    gclient_s* client = ent->client;
    playerState_s* ps = &client->ps;
    // The sequence wraps at 256: the count of new events is taken modulo 256, at most the ring's four.
    int count = (ps->eventSequence - oldEventSequence) & EVENT_SEQUENCE_MASK;
    // The ring holds only the latest events. If more were queued, the older ones have been
    // overwritten and can't be handled any more.
    if (count > MAX_PS_EVENTS)
        count = MAX_PS_EVENTS;
    // With antilag on, shots and melee are timed by the client's last server time, and otherwise
    // by the current level time.
    const int fireTime = g_antilag->current.enabled ? client->lastServerTime : level.time;
    for (int n = count; n > 0; --n)
    {
        // n counts back from the sequence, so the oldest event comes first. At sequence 10 with
        // two new events, the slots are 8 & 3 = 0 and then 9 & 3 = 1. The mask needs MAX_PS_EVENTS
        // to be a power of two.
        const int slot = (ps->eventSequence - n) & (MAX_PS_EVENTS - 1);
        const int event = ps->events[slot];
        const unsigned int parm = ps->eventParms[slot];
        if (IsLandingPain(event))
        {
            if (!FallDamage(ent, parm))
                return;
            continue;
        }
        switch (event)
        {
        case EV_FIRE_WEAPON:
        case EV_FIRE_WEAPON_LASTSHOT:
        case EV_FIRE_WEAPON_MG42:
        case EV_FIRE_QUADBARREL_1:
        case EV_FIRE_QUADBARREL_2:
            FireWeapon(ent, fireTime);
            break;
        case EV_FIRE_WEAPON_BUDDY:
        case EV_FIRE_WEAPON_LASTSHOT_BUDDY:
            FireWeapon_Buddy(ent, fireTime);
            break;
        case EV_FIRE_MELEE:
            FireWeaponMelee(ent, fireTime);
            break;
        case EV_WEAPON_FINISH_DEPLOYING:
            DeployWeapon(ent, level.time, 20.0f);
            break;
        case EV_WEAPON_BREAKING_DOWN:
            BreakDownWeapon(ent, level.time);
            break;
        // Both events carry the weapon index in parm and give scripts the same notify.
        case EV_PULLBACK_WEAPON:
        case EV_PREP_OFFHAND:
            NotifyGrenadePullback(ent, parm);
            break;
        case EV_USE_OFFHAND:
            G_UseOffHand(ent);
            break;
        case EV_SWITCH_OFFHAND:
            // An index of 0 skips the pickup. Other values are checked against the entity range in
            // AttemptLiveGrenadePickup.
            if (ps->cursorHintEntIndex != 0)
            {
                // parm is the weapon being switched to, and only the frag, smoke and flash classes
                // lead to a pickup attempt.
                const int offhand = OffhandClassOf(parm);
                if (offhand == OFFHAND_CLASS_FRAG_GRENADE || offhand == OFFHAND_CLASS_SMOKE_GRENADE ||
                    offhand == OFFHAND_CLASS_FLASH_GRENADE)
                    AttemptLiveGrenadePickup(ent);
            }
            break;
        case EV_RELOAD_START_NOTIFY:
            NotifyNamed(ent, "reload_start", 0);
            break;
        case EV_RELOAD_ADDAMMO:
            NotifyNamed(ent, "reload", 0);
            break;
        case EV_DETONATE:
            NotifyNamed(ent, "detonate", 0);
            break;
        case EV_GRENADE_DROP:
            DropLiveGrenade(ent);
            break;
        case EV_GRENADE_SUICIDE:
            GrenadeSuicide(ent, parm);
            break;
        default:
            // Footsteps, jumps and plain landings have no case of their own and are picked out
            // here; other events are ignored.
            if (IsHeardByAI(event))
                AlertEnemies(ent, event);
            break;
        }
    }
}

// Notifies scripts that a grenade is being readied. The weapon's internal name is pushed first
// because the notify takes it as its one parameter.
void NotifyGrenadePullback(gentity_s* ent, unsigned int weapon)
{
    Scr_AddString(BG_GetWeaponDef(weapon)->szInternalName, SV);
    NotifyNamed(ent, "grenade_pullback", 1);
}

// Returns 1 for a missile whose weapon is of the frag class. It doesn't look at the time left;
// AttemptLiveGrenadePickup checks that in the player state.
int IsLiveGrenade(gentity_s* ent)
{
    if (ent->s.eType != ET_MISSILE)
        return 0;
    // The remainder keeps the weapon index: item 133 gives 5. In C++ it also keeps the sign, so
    // item -3 gives -3 and is turned away below before it can be used as an index.
    const int weapon = ent->s.index.item % 128;
    if (weapon < 0)
        return 0;
    return BG_GetWeaponDef(static_cast<unsigned int>(weapon))->offhandClass == OFFHAND_CLASS_FRAG_GRENADE;
}

// Lets the player grab the live grenade under the cursor hint. It records who threw it and how
// long it has left, runs the grenade's touch handler for the player and then makes it the current
// offhand weapon.
void AttemptLiveGrenadePickup(gentity_s* clientEnt)
{
    playerState_s* ps = &clientEnt->client->ps;
    if (ps->cursorHintEntIndex < 0 || ps->cursorHintEntIndex >= MAX_GENTITIES)
        return;
    gentity_s* grenade = &g_entities[ps->cursorHintEntIndex];
    // A throwBackGrenadeTimeLeft of 0 means there is nothing to throw back.
    if (!IsLiveGrenade(grenade) || !ps->throwBackGrenadeTimeLeft)
        return;
    void (*touch)(gentity_s*, gentity_s*, int) = entityHandlers[grenade->handler].touch;
    // This is tested before the player state is changed, so a grenade without a touch handler
    // leaves the player as he was.
    if (!touch)
        return;
    const gentity_s* parent = grenade->parent.ent();
    // The thrower is read before touch runs; a grenade without a parent is credited to the world.
    ps->throwBackGrenadeOwner = parent ? parent->s.number : ENTITYNUM_WORLD;
    ps->grenadeTimeLeft = ps->throwBackGrenadeTimeLeft;
    // The weapon is kept in a local because the grenade entity is not read again once touch has
    // run.
    const int weapon = grenade->s.index.item % 128;
    touch(grenade, clientEnt, 0);
    // The switch event is needed only if the player's offhand is a different weapon.
    if (ps->offHandIndex != weapon)
    {
        BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, static_cast<unsigned int>(weapon), ps);
        ps->offHandIndex = weapon;
    }
}

// Uses outWaterTime as the drowning clock. Out of deep water it follows level.time; under water it
// stands still until damage is due. With a swim time of 10, an interval of 2 and a last value of
// 5000, the first damage comes once level.time passes 15000 and the next once it passes 17000.
void Player_WaterUpdate(gentity_s* ent, pmove_t* pm)
{
    gclient_s* client = ent->client;
    if (client->ps.waterlevel < DEEP_WATER_LEVEL)
    {
        client->outWaterTime = level.time;
        return;
    }
    // Whole seconds only.
    const int after = static_cast<int>(player_swimTime->current.value) * 1000;
    // The fraction is cut before the multiplication, so 2.9 gives 2000 ms. A value below 1 gives
    // 0, and the damage then comes on each call.
    const int interval = static_cast<int>(player_swimDamagerInterval->current.value) * 1000;
    if (level.time - client->outWaterTime <= after)
        return;
    // Moving the clock by one interval, and not to level.time, keeps the damage on a steady beat
    // and doesn't grant the full swim time again.
    client->outWaterTime += interval;
    const float down[3] = {0.0f, 0.0f, -1.0f};
    G_Damage(ent, nullptr, nullptr, down, ent->r.currentOrigin, player_swimDamage->current.integer,
             DROWN_DFLAGS, MOD_DROWN, 0, HITLOC_NONE, 0, 0);
}

// Puts an invisible entity with the player's bounds at the end of the mantle, with the player as
// its parent and owner.
void G_AddPlayerMantleBlockage(const float* endPos, int duration, pmove_t* pm)
{
    gentity_s* player = &g_entities[pm->ps->clientNum];
    gentity_s* blocker = G_Spawn();
    blocker->s.eType = ET_INVISIBLE;
    Copy3(player->r.mins, blocker->r.mins);
    Copy3(player->r.maxs, blocker->r.maxs);
    blocker->r.contents = MANTLE_BLOCK_CONTENTS;
    blocker->clipmask = MANTLE_BLOCK_CONTENTS;
    blocker->r.svFlags = MANTLE_BLOCK_SVFLAGS;
    blocker->handler = EH_MANTLE_BLOCKAGE;
    blocker->parent.setEnt(player);
    blocker->r.ownerNum.setEnt(player);
    G_SetOrigin(blocker, endPos);
    // Linking comes after the bounds, contents and origin are set, because it enters the entity
    // into the world by them.
    SV_LinkEntity(blocker);
    // With a duration of 600 and a buffer of 500, the blocker's think is due 1100 ms from now.
    blocker->nextthink = level.time + g_mantleBlockTimeBuffer->current.integer + duration;
}

// Damages ent for each fast physics object that is about to overlap it. The loop doesn't stop at
// the first hit, so several objects can each deal their damage in one call.
void CM_CheckForTraps(gentity_s* ent)
{
    const float* origin = ent->r.currentOrigin;
    // The search box reaches 55 units to each side and from the origin up to 70 units above it.
    // The trace box below is narrower, at 25 units to each side.
    const float mins[3] = {origin[0] - TRAP_SEARCH_RADIUS, origin[1] - TRAP_SEARCH_RADIUS, origin[2]};
    const float maxs[3] = {origin[0] + TRAP_SEARCH_RADIUS, origin[1] + TRAP_SEARCH_RADIUS,
                           origin[2] + TRAP_HEIGHT};
    int list[MAX_AREA_ENTITIES];
    const int num = CM_AreaEntities(mins, maxs, list, MAX_AREA_ENTITIES, CONTENTS_SOLID);
    for (int i = 0; i < num; ++i)
    {
        gentity_s* object = &g_entities[list[i]];
        // Only entities with a physics object have a velocity to test.
        if (!object->physObjId)
            continue;
        float linear[3];
        float angular[3];
        Phys_ObjGetVelocities(object->physObjId, linear, angular);
        // Comparing squares avoids a square root: the speed must exceed 88, so the squared speed
        // must exceed 7744.
        if (linear[0] * linear[0] + linear[1] * linear[1] + linear[2] * linear[2] <=
            TRAP_SPEED_MIN * TRAP_SPEED_MIN)
            continue;
        unsigned int model;
        // An object with a server DObj is tested by that model's collision map and skipped if it
        // has none. An object without a DObj is tested by its entity's own clip model.
        if (DObj_s* obj = Com_GetServerDObj(object->s.number))
        {
            if (!DObjHasCollmap(obj))
                continue;
            model = CM_TempBrushModel(DObjGetCollmap(obj));
        }
        else
        {
            model = SV_ClipHandleForEntity(SV_SvEntityForGentity(object));
        }
        float predicted[3];
        for (int k = 0; k < 3; ++k)
            predicted[k] = object->r.currentOrigin[k] + TRAP_LOOKAHEAD_SECONDS * linear[k];
        const float end[3] = {origin[0] + 1.0f, origin[1] + 1.0f, origin[2] + 1.0f};
        trace_t trace;
        CM_TransformedBoxTraceExternal(&trace, origin, end, TRAP_MINS, TRAP_MAXS, model, -1, predicted,
                                       object->r.currentAngles);
        // The trace moves by only one unit on each axis. What counts is startsolid, which says
        // that the box at ent's present position already overlaps the object at its predicted
        // place.
        if (!trace.startsolid)
            continue;
        float dir[3];
        // The direction points from the object's present position to ent, so the push is away from
        // the object.
        Sub3(origin, object->r.currentOrigin, dir);
        G_Damage(ent, object, object, dir, object->r.currentOrigin, TRAP_DAMAGE, 0, MOD_HIT_BY_OBJECT, -1,
                 HITLOC_NONE, 0, 0);
        // An entity that is not a player has its position and angles switched to ragdoll movement
        // after the hit.
        if (!ent->client)
        {
            ent->s.lerp.pos.trType = TR_RAGDOLL;
            ent->s.lerp.apos.trType = TR_RAGDOLL;
        }
    }
}
