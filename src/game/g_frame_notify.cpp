// The frame's script notifies: queued trigger notifies delivered one per trigger per pass, so that a
// trigger touched by many entities in a frame wakes its script once between runs of the script threads,
// and the player's weapon, firing and night-vision changes.
#include "game/g_frame_services.h"
#include "game/g_scr_entity.h"
#include "game/g_trigger.h"

#include "bgame/bg_weapons_def.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int WEAPFLAG_NIGHT_VISION = 0x40;

void G_NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SV);
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}
} // namespace

bool NotifyTriggers()
{
    ++level.triggerIndex;
    bool heldBack = false;
    int i = 0;
    while (i < level.currentTriggerListSize)
    {
        trigger_info_t* entry = &level.currentTriggerList[i];
        gentity_s* trigger = &g_entities[entry->entnum];
        gentity_s* other = &g_entities[entry->otherEntnum];
        processTriggerDebug(trigger, entry);
        if (trigger->s.lerp.useCount == entry->useCount && other->s.lerp.useCount == entry->otherUseCount)
        {
            if (level.entTriggerIndex[entry->entnum] == level.triggerIndex)
            {
                heldBack = true;
                ++i;
                continue;
            }
            level.entTriggerIndex[entry->entnum] = level.triggerIndex;
            // The entry goes before the notify: a script woken by it may trigger again.
            --level.currentTriggerListSize;
            level.currentTriggerList[i] = level.currentTriggerList[level.currentTriggerListSize];
            Scr_AddEntity(other, SV);
            G_NotifyNamed(trigger, "trigger", 1);
            continue;
        }
        --level.currentTriggerListSize;
        level.currentTriggerList[i] = level.currentTriggerList[level.currentTriggerListSize];
    }
    return heldBack;
}

void G_ClientDoPerFrameNotifies(gentity_s* ent)
{
    gclient_s* client = ent->client;
    // A slot in use before its client record is attached has no state to compare.
    if (!client)
        return;
    const playerState_s& ps = client->ps;
    if (static_cast<unsigned int>(ps.weapon) != client->lastWeapon)
    {
        const WeaponDef* weapDef = BG_GetWeaponDef(ps.weapon);
        // A weapon index with no definition has no name to pass on.
        if (weapDef && weapDef->szInternalName)
            Scr_AddString(weapDef->szInternalName, SV);
        else
            Scr_AddUndefined(SV);
        G_NotifyNamed(ent, "weapon_change", 1);
        client->lastWeapon = ps.weapon;
    }
    const bool firing = ps.weaponstate == WEAPON_FIRING && ps.pm_type < PM_DEAD;
    if (firing != client->previouslyFiring)
    {
        client->previouslyFiring = firing;
        G_NotifyNamed(ent, firing ? "begin_firing" : "end_firing", 0);
    }
    const bool nightVision = (ps.weapFlags & WEAPFLAG_NIGHT_VISION) != 0;
    if (nightVision != client->previouslyUsingNightVision)
    {
        client->previouslyUsingNightVision = nightVision;
        G_NotifyNamed(ent, nightVision ? "night_vision_on" : "night_vision_off", 0);
    }
}
