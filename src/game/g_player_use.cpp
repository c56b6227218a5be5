// The player's use button and cursor hints: which nearby entities he could use, ranked, the one the hint
// shows, and the press and hold of the button that act on it.
#include "game/g_player_use.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_weapons_local.h"
#include "collision/cm_world.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "ai/actor_local.h"
#include "game/g_client.h"
#include "game/g_client_services.h"
#include "game/g_cmds_services.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_scr_entity.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "vehicle/veh_scr_vehicle.h"
#include "vehicle/veh_use.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Ranks the entities a player could use, shows a hint for the best one and acts on it when the
// button is held. Player_UpdateCursorHints takes the ranking from Player_GetUseList and leaves the
// winner in ps.cursorHintEntIndex. On a press, Player_ActivateCmd copies that entity into
// client->useHoldEntity and stamps the time; once the hold is long enough, Player_ActivateHoldCmd
// hands it to Player_UseEntity. Letting go earlier turns the press into a reload through a weapon
// flag. The buddy functions follow the same path with their own hold and flag fields, but read the
// same cursor hint.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

constexpr int BUTTON_USERELOAD_BUDDY = 0x4000000;

// Cleared on entry to the activate updates, so a reload request lasts at most until the next one
// unless it is raised again.
constexpr int WEAPFLAG_RELOAD = 0x1;
constexpr int WEAPFLAG_DEPLOY = 0x800;
constexpr int WEAPFLAG_CYCLE_DISABLED = 0x200;
constexpr int WEAPFLAG_TURRET_DISMOUNT_DISABLED = 0x10000;

// Two bits; the tests here pass when either is set.
constexpr int EF_TURRET = 0x300;
constexpr int CONTENTS_USE = 0x200000;
constexpr int FL_CURSOR_HINT = 0x400000;

constexpr int HINT_NOICON = 1;
// Hints from here up name a weapon: weapon 10 gives hint 16.
constexpr int HINT_WEAPON_BASE = 6;
// The value of a trigger's s.un1.scale that means it has no string; the player state holds -1 for
// that.
constexpr int HINT_STRING_NONE = 255;

// Added to a score to sink a rejected candidate, so that a sort gathers the rejects at the tail
// and the count can simply be cut.
constexpr float UNUSABLE_PENALTY = 10000.0f;

// Compares string ids, not text. The classname is tested for zero first, because a lookup that
// finds nothing gives 0 too and would match an entity without a class.
bool IsClass(const gentity_s* ent, const char* classname)
{
    return ent->classname && ent->classname == SL_FindString(classname, SV);
}

// The caller must already have pushed exactly paramcount values. The reference SL_GetString takes
// on the name is dropped after the notify, so repeated calls leave none behind.
void NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SV);
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
    SL_RemoveRefToString(SV, notify);
}

bool ScriptsRunning()
{
    return Scr_IsSystemActive(1, SV);
}

// Both ends of the range count. The caller picks the last state: a button press passes
// WEAPON_OFFHAND_END, the hint update WEAPON_OFFHAND.
bool InOffhand(const playerState_s& ps, int last)
{
    return ps.weaponstate >= WEAPON_OFFHAND_INIT && ps.weaponstate <= last;
}

// Both item paths call this before their touch function, so active is already set when that runs.
void UseItem(gentity_s* playerEnt, gentity_s* item)
{
    Scr_AddEntity(playerEnt);
    NotifyNamed(item, "touch", 1);
    item->active = 1;
}

// The reach from the eye to the middle of the candidate's box. The search box in Player_GetUseList
// has to cover the largest value returned here, so a longer reach needs a wider box there.
int UseRadius(const gentity_s* e)
{
    switch (e->s.eType)
    {
    case ET_VEHICLE:
        return e->scr_vehicle && (e->scr_vehicle->flags & VEH_FLAG_MANTLE_ENABLED) ? 192 : 128;
    case ET_MISSILE:
        return static_cast<int>(player_throwbackOuterRadius->current.value);
    default:
        return 72;
    }
}

// The point a candidate must be seen at: its middle, a vehicle's raised by half its height, a turret's
// aim tag.
void SightPoint(const gentity_s* e, float* point)
{
    for (int i = 0; i < 3; ++i)
        point[i] = 0.5f * (e->r.absmin[i] + e->r.absmax[i]);
    if (e->s.eType == ET_VEHICLE)
        point[2] += 0.5f * e->r.maxs[2];
    else if (e->s.eType == ET_MG42)
    {
        const unsigned int tag = SL_FindString("tag_aim", SV);
        // When the string is unknown the lookup gives 0 and the box middle worked out above
        // stands.
        if (tag)
            G_DObjGetWorldTagPos_CheckTagExists(e, tag, point);
    }
}
} // namespace

int compare_use(const void* a, const void* b)
{
    return static_cast<int>(static_cast<const useList_t*>(a)->score -
                            static_cast<const useList_t*>(b)->score);
}

// Works in two passes. The first scores candidates by distance and view angle and cuts the items
// that can't be grabbed; the second spends a sight trace only on what is left. Rejected entries
// stay in the list behind the returned count, so callers must not read past it.
int Player_GetUseList(gentity_s* ent, useList_t* useList, int prevHintEntIndex)
{
    playerState_s& ps = ent->client->ps;
    float eye[3];
    float forward[3];
    G_GetPlayerViewOrigin(&ps, eye);
    G_GetPlayerViewDirection(ent, forward, nullptr, nullptr);
    float boxMins[3];
    float boxMaxs[3];
    const float* origin = ent->r.currentOrigin;
    // The player's own box for touch triggers: 15 units to each side and 70 up from his origin.
    for (int i = 0; i < 3; ++i)
    {
        boxMins[i] = origin[i] + (i < 2 ? -15.0f : 0.0f);
        boxMaxs[i] = origin[i] + (i < 2 ? 15.0f : 70.0f);
    }
    // Sideways the box covers the 192 of a mantle vehicle or the throwback radius, whichever is
    // larger. Up and down it reaches only 96, whatever the candidate's own radius.
    const float half = std::fmax(192.0f, player_throwbackOuterRadius->current.value);
    const float searchMins[3] = {eye[0] - half, eye[1] - half, eye[2] - 96.0f};
    const float searchMaxs[3] = {eye[0] + half, eye[1] + half, eye[2] + 96.0f};
    int entityList[MAX_USE_LIST];
    const int found = CM_AreaEntities(searchMins, searchMaxs, entityList, MAX_USE_LIST, 0x204000);

    int count = 0;
    int ignored = 0;
    for (int n = 0; n < found; ++n)
    {
        gentity_s* e = &g_entities[entityList[n]];
        if (e == ent)
            continue;
        // In these two movement types only missiles can be used.
        if ((ps.pm_type == PM_LASTSTAND || ps.pm_type == PM_REVIVE) && e->s.eType != ET_MISSILE)
            continue;
        const bool usableActor = e->s.eType == ET_ACTOR && e->actor && e->actor->useable;
        if (e->s.eType != ET_ITEM && !(e->r.contents & CONTENTS_USE) && !usableActor)
            continue;
        if (IsClass(e, "trigger_use_touch"))
        {
            bool overlaps = true;
            for (int i = 0; i < 3; ++i)
                overlaps = overlaps && e->r.absmin[i] <= boxMaxs[i] && e->r.absmax[i] >= boxMins[i];
            // The plain box overlap spares the costlier contact test. The score is fixed, as angle
            // and distance don't matter to a touch: -144 beats an item 50 units straight ahead
            // (50) but loses to a use trigger 100 units ahead (-156).
            if (overlaps && SV_EntityContact(boxMins, boxMaxs, e))
                useList[count++] = {e, -144.0f};
            continue;
        }
        if (e->s.eType == ET_MISSILE)
        {
            // A grenade must come within the inner radius to gain the hint, but the one that had
            // it last keeps it out to the outer radius from UseRadius. This stops the hint from
            // flickering at the edge.
            if (e->s.number != prevHintEntIndex)
            {
                const float dx = e->r.currentOrigin[0] - origin[0];
                const float dy = e->r.currentOrigin[1] - origin[1];
                if (std::sqrt(dx * dx + dy * dy) > player_throwbackInnerRadius->current.value)
                    continue;
            }
            const float* v = e->s.lerp.pos.trDelta;
            if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >
                bg_maxGrenadeIndicatorSpeed->current.value)
                continue;
        }
        float dir[3];
        for (int i = 0; i < 3; ++i)
            dir[i] = 0.5f * (e->r.absmin[i] + e->r.absmax[i]) - eye[i];
        const float dist = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        if (dist > static_cast<float>(UseRadius(e)))
            continue;
        // With the eye exactly at the middle there is no direction to divide by, so the candidate
        // counts as looked at directly.
        float cosine = 1.0f;
        if (dist > 0.0f)
            cosine = (dir[0] * forward[0] + dir[1] * forward[1] + dir[2] * forward[2]) / dist;
        const bool useTrigger = IsClass(e, "trigger_use");
        const bool radiusTrigger = IsClass(e, "trigger_radius");
        // A cosine of 0.76 is about 40 degrees off the view direction.
        if ((useTrigger || radiusTrigger) && e->trigger.requireLookAt && cosine < 0.76f)
            continue;
        // The angle costs 0 straight ahead, 128 at a right angle and 256 behind, and the distance
        // is added below. An item 50 units away scores 50 ahead and 178 to the side; a turret 100
        // units ahead scores -28.
        float score = 256.0f * (1.0f - 0.5f * (1.0f + cosine));
        if (e->s.eType == ET_MISSILE)
            score -= 512.0f;
        // Together with the trigger bonus below this makes -640, which puts a radius trigger with
        // a hint ahead of a grenade at the same angle and distance.
        if (radiusTrigger && e->s.un3.hintString > 0)
            score -= 384.0f;
        if (useTrigger || radiusTrigger)
            score -= 256.0f;
        if (e->s.eType == ET_MG42)
            score -= 128.0f;
        if (e->s.eType == ET_ITEM && !BG_CanItemBeGrabbed(&e->s, &ps, 0))
        {
            score += UNUSABLE_PENALTY;
            ++ignored;
        }
        useList[count++] = {e, score + dist};
    }
    if (!count)
        return 0;
    // This sort must come before the cut: it moves the penalised items to the end, where lowering
    // the count drops them.
    std::qsort(useList, count, sizeof(useList[0]), compare_use);
    count -= ignored;

    int invalid = 0;
    for (int n = 0; n < count; ++n)
    {
        gentity_s* e = useList[n].ent;
        // These triggers work by the player's position, so they need no clear line from the eye.
        if (IsClass(e, "trigger_use_touch") || IsClass(e, "trigger_radius"))
            continue;
        float point[3];
        SightPoint(e, point);
        if (!SV_TracePassed(eye, vec3_origin, vec3_origin, point, ent->s.number, e->s.number, 0x11, 0,
                            nullptr, 0))
        {
            useList[n].score += UNUSABLE_PENALTY;
            ++invalid;
        }
    }
    // The blocked candidates sink behind the visible ones, which keep their order by score.
    std::qsort(useList, count, sizeof(useList[0]), compare_use);
    return count - invalid;
}

// ---- the use button -------------------------------------------------------------------------------------

void Player_UseEntity(gentity_s* playerEnt, gentity_s* useEnt)
{
    // Items run their touch function, vehicles with mantling enabled only notify their script, and
    // the rest notify and then run their use function. Handlers may lack either function, hence
    // the tests before the calls.
    gclient_s* client = playerEnt->client;
    if (useEnt->s.eType == ET_ITEM)
    {
        UseItem(playerEnt, useEnt);
        if (auto touch = entityHandlers[useEnt->handler].touch)
            touch(useEnt, playerEnt, 0);
    }
    else if (useEnt->s.eType == ET_VEHICLE && useEnt->scr_vehicle &&
             (useEnt->scr_vehicle->flags & VEH_FLAG_MANTLE_ENABLED))
    {
        // The order must match the side numbers 0 to 3 of G_GetPlayerVehicleMantlePoint; a number
        // outside them is reported as "invalid".
        static const char* const sides[] = {"front", "back", "left", "right"};
        const int side = G_GetPlayerVehicleMantlePoint(useEnt, playerEnt);
        Scr_AddString(side >= 0 && side < 4 ? sides[side] : "invalid", SV);
        Scr_AddEntity(playerEnt);
        NotifyNamed(useEnt, "trigger", 2);
    }
    else
    {
        if (useEnt->s.eType == ET_ACTOR && useEnt->sentient && playerEnt->sentient)
            Sentient_StealClaimNode(playerEnt->sentient, useEnt->sentient);
        Scr_AddEntity(playerEnt);
        NotifyNamed(useEnt, "trigger", 1);
        if (auto use = entityHandlers[useEnt->handler].use)
            use(useEnt, playerEnt, playerEnt);
    }
    // Ends the hold. Otherwise a button still held down would use the entity again on the next
    // update, and its release would count as a reload.
    client->useHoldEntity.setEnt(nullptr);
}

// Returns 1 when the press is taken, even if it does nothing, and 0 when Player_UpdateActivate may
// still turn it into a reload.
int Player_ActivateCmd(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    if (!ScriptsRunning())
        return 0;
    // Cleared before the early returns, so that a press with no target can't act on the entity of
    // an earlier one.
    client->useHoldEntity.setEnt(nullptr);
    // This vehicle is used at once, without a hold.
    if (gentity_s* vehicle = G_IsVehicleUnusable(ent))
    {
        Player_UseEntity(ent, vehicle);
        return 1;
    }
    if (ent->active)
    {
        // On a turret the press sets active to 2, elsewhere to 0. With dismounting disabled active
        // stays as it was, but the press is still taken.
        if (!(ps.weapFlags & WEAPFLAG_TURRET_DISMOUNT_DISABLED))
            ent->active = (ps.eFlags & EF_TURRET) ? 2 : 0;
        return 1;
    }
    if (ps.pm_flags & (PMF_MANTLE | PMF_SPRINTING))
        return 1;
    if (InOffhand(ps, WEAPON_OFFHAND_END))
        return 1;
    if (ps.cursorHintEntIndex == ENTITYNUM_NONE && !ps.mountAvailable)
        return 0;
    // With only a mount available the entity stays null, and the time below still starts the hold.
    if (ps.cursorHintEntIndex != ENTITYNUM_NONE)
        client->useHoldEntity.setEnt(&g_entities[ps.cursorHintEntIndex]);
    client->useHoldTime = level.time;
    return 1;
}

void Player_ActivateHoldCmd(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    if (ps.pm_flags & PMF_SPRINTING)
        return;
    if (!ScriptsRunning())
        return;
    if (!client->useHoldEntity.isDefined() && !ps.mountAvailable)
        return;
    // With a hold time of 250, a press at 1000 acts on the first update at 1250 or later.
    if (level.time - client->useHoldTime < g_useholdtime->current.integer)
        return;
    if (ps.weaponstate == WEAPON_DEPLOYING)
        return;
    // An available mount takes the hold even when an entity is hinted as well.
    if (ps.mountAvailable)
    {
        if (ps.weaponstate != WEAPON_BREAKING_DOWN && !(ps.eFlags & EF_TURRET))
        {
            ps.weapFlags |= WEAPFLAG_DEPLOY;
            BG_AddPredictableEventToPlayerstate(EV_WEAPON_DEPLOYING, 0, &ps);
        }
        return;
    }
    Player_UseEntity(ent, client->useHoldEntity.ent());
}

// Sorts the button's state into early release, new press and continued hold, in that order. The
// release is tested first because it needs the entity stored by the earlier press.
void Player_UpdateActivate(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    ps.weapFlags &= ~WEAPFLAG_RELOAD;
    if (client->useHoldEntity.isDefined() && (client->oldbuttons & BUTTON_USERELOAD) &&
        !(client->buttons & BUTTON_USERELOAD))
    {
        ps.weapFlags |= WEAPFLAG_RELOAD;
        return;
    }
    int taken = 0;
    if (client->latched_buttons & (BUTTON_ACTIVATE | BUTTON_USERELOAD))
        taken = Player_ActivateCmd(ent);
    // Nothing to use and nothing took the press, so the reload button does its other job.
    if (!client->useHoldEntity.isDefined() && !taken && !ps.mountAvailable)
    {
        if (client->latched_buttons & BUTTON_USERELOAD)
            ps.weapFlags |= WEAPFLAG_RELOAD;
        return;
    }
    // Also runs on the update of the press itself, so a hold time of 0 uses the entity
    // immediately.
    if (client->buttons & (BUTTON_ACTIVATE | BUTTON_USERELOAD))
        Player_ActivateHoldCmd(ent);
    client->useButtonDone = 1;
}

// Only items have an effect here; for other types the hold just ends.
void Player_UseEntity_Buddy(gentity_s* playerEnt, gentity_s* useEnt)
{
    if (useEnt->s.eType == ET_ITEM)
    {
        UseItem(playerEnt, useEnt);
        Touch_Item_Auto_Buddy(useEnt, playerEnt, 0);
    }
    playerEnt->client->useHoldEntity_buddy.setEnt(nullptr);
}

// Has no checks for sprinting, offhand weapons or turrets, and a press without a hint leaves the
// entity null, which the caller treats as a reload.
int Player_ActivateCmd_Buddy(gentity_s* ent)
{
    gclient_s* client = ent->client;
    if (!ScriptsRunning())
        return 0;
    client->useHoldEntity_buddy.setEnt(nullptr);
    if (client->ps.cursorHintEntIndex != ENTITYNUM_NONE)
        client->useHoldEntity_buddy.setEnt(&g_entities[client->ps.cursorHintEntIndex]);
    client->useHoldTime_buddy = level.time;
    return 1;
}

void Player_ActivateHoldCmd_Buddy(gentity_s* ent)
{
    gclient_s* client = ent->client;
    if (!ScriptsRunning() || !client->useHoldEntity_buddy.isDefined())
        return;
    if (level.time - client->useHoldTime_buddy < g_useholdtime->current.integer)
        return;
    Player_UseEntity_Buddy(ent, client->useHoldEntity_buddy.ent());
}

void Player_UpdateActivate_Buddy(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    ps.weapFlags_buddy &= ~WEAPFLAG_RELOAD;
    const bool down = (client->buttons & BUTTON_USERELOAD_BUDDY) != 0;
    const bool wasDown = (client->oldbuttons & BUTTON_USERELOAD_BUDDY) != 0;
    if (client->useHoldEntity_buddy.isDefined() && wasDown && !down)
    {
        ps.weapFlags_buddy |= WEAPFLAG_RELOAD;
        return;
    }
    // The press is worked out from the current and previous buttons here, not read from
    // latched_buttons.
    const bool pressed = down && !wasDown;
    if (pressed)
        Player_ActivateCmd_Buddy(ent);
    if (!client->useHoldEntity_buddy.isDefined())
    {
        if (pressed)
            ps.weapFlags_buddy |= WEAPFLAG_RELOAD;
        return;
    }
    if (down)
        Player_ActivateHoldCmd_Buddy(ent);
    client->useButtonDone_buddy = 1;
}

// ---- cursor hints ---------------------------------------------------------------------------------------

int Player_UsableAllowed(const playerState_s* ps, const gentity_s* ent)
{
    return 1;
}

// Returns 0 when the item should show no hint. An item index of 138 is weapon 10, as 138 % 128 =
// 10, and gives hint 16.
int Player_GetItemCursorHint(const gclient_s* client, const gentity_s* item)
{
    const playerState_s& ps = client->ps;
    if (ps.weapFlags & WEAPFLAG_CYCLE_DISABLED)
        return 0;
    const unsigned int weapon = static_cast<unsigned int>(item->s.index.item) % 128;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (!def || def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE ||
        BG_PlayerHasWeapon(&ps, weapon))
        return 0;
    const WeaponDef* current = BG_GetWeaponDef(ps.weapon);
    // With a primary weapon or its alternate mode in hand the hint shows however many he carries;
    // with another weapon in hand he must have fewer than two primaries.
    if (current &&
        (current->inventoryType == WEAPINVENTORY_PRIMARY || current->inventoryType == WEAPINVENTORY_ALTMODE))
        return HINT_WEAPON_BASE + static_cast<int>(weapon);
    if (BG_PlayerWeaponCountPrimaryTypes(&ps) >= 2)
        return 0;
    return HINT_WEAPON_BASE + static_cast<int>(weapon);
}

void Player_SetTurretDropHint(gentity_s* ent)
{
    playerState_s& ps = ent->client->ps;
    const gentity_s* turret = &g_entities[ps.viewlocked_entNum];
    const WeaponDef* def = BG_GetWeaponDef(turret->s.weapon);
    if (!def || !def->dropHintString || !*def->dropHintString)
        return;
    // The hint carries text and icon but no entity, so the button has nothing to start a hold on.
    ps.cursorHintEntIndex = ENTITYNUM_NONE;
    ps.cursorHint = HINT_WEAPON_BASE + turret->s.weapon;
    ps.cursorHintString = def->dropHintStringIndex;
}

void Player_UpdateCursorHints(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    // Saved before the reset below, because the ranking needs it to let a hinted grenade keep its
    // hint.
    const int prev = ps.cursorHintEntIndex;
    ps.cursorHint = 0;
    ps.cursorHintString = -1;
    ps.cursorHintEntIndex = ENTITYNUM_NONE;
    if (!BG_ThrowingBackGrenade(&ps))
        ps.throwBackGrenadeTimeLeft = 0;
    if (g_reloading->current.integer || ent->health <= 0)
        return;
    G_UpdateFriendlyOverlay(ent);
    if (G_IsVehicleUnusable(ent))
        return;
    if (ent->active)
    {
        if ((ps.eFlags & EF_TURRET) && !(ps.weapFlags & WEAPFLAG_TURRET_DISMOUNT_DISABLED))
            Player_SetTurretDropHint(ent);
        return;
    }
    if ((ps.pm_flags & (PMF_MANTLE | PMF_SPRINTING)) || InOffhand(ps, WEAPON_OFFHAND) || client->bFrozen ||
        ps.mountAvailable || ps.weaponstate == WEAPON_DEPLOYING)
        return;

    // Static to keep a large array off the stack. It is shared by all players, so it is valid only
    // within one call, up to count.
    static useList_t list[MAX_USE_LIST];
    const int count = Player_GetUseList(ent, list, prev);
    // The first candidate that yields a hint wins. In the switch, continue passes to the next
    // candidate, while return leaves the player with no hint at all.
    for (int n = 0; n < count; ++n)
    {
        gentity_s* e = list[n].ent;
        int hint = 0;
        int hintString = -1;
        switch (e->s.eType)
        {
        case ET_GENERAL:
            if (!IsClass(e, "trigger_use") && !IsClass(e, "trigger_use_touch") &&
                !IsClass(e, "trigger_radius"))
                continue;
            hint = e->s.un3.hintString;
            if (!hint)
                return;
            if (e->s.un1.scale != HINT_STRING_NONE)
                hintString = e->s.un1.scale;
            break;
        case ET_ITEM:
            hint = Player_GetItemCursorHint(client, e);
            if (!hint || !Player_UsableAllowed(&ps, e))
                continue;
            break;
        case ET_MISSILE:
            if (!Player_UsableAllowed(&ps, e))
                continue;
            if (Actor_Grenade_InActorHands(e))
                return;
            hint = HINT_WEAPON_BASE + static_cast<unsigned int>(e->s.index.item) % 128;
            // The time until the grenade's next think: 1500 for a think at 5000 when the level
            // time is 3500.
            ps.throwBackGrenadeTimeLeft = e->nextthink - level.time;
            break;
        case ET_MG42:
        {
            if (!G_IsTurretUsable(e, ent))
                continue;
            hint = HINT_WEAPON_BASE + e->s.weapon;
            const WeaponDef* def = BG_GetWeaponDef(e->s.weapon);
            if (def && def->szUseHintString && *def->szUseHintString)
                hintString = def->iUseHintStringIndex;
            break;
        }
        case ET_VEHICLE:
            // One result answers two questions: -1 means not usable, and other values are the hint
            // string.
            hintString = G_IsVehicleUsable(e, ent);
            if (hintString == -1)
                continue;
            hint = HINT_NOICON;
            break;
        case ET_ACTOR:
            hint = HINT_NOICON;
            if (e->actor && e->actor->iUseHintString >= 0)
                hintString = e->actor->iUseHintString;
            break;
        default:
            continue;
        }
        ps.cursorHintEntIndex = e->s.number;
        e->flags |= FL_CURSOR_HINT;
        ps.cursorHint = hint;
        ps.cursorHintString = hintString;
        if (!hint)
            ps.cursorHintEntIndex = ENTITYNUM_NONE;
        return;
    }
}

void Player_UpdateCursorHints_Buddy(gentity_s* ent) {}
