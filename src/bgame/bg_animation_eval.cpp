// Asking the animation script what the body plays: the item whose conditions hold, one of its commands,
// and the legs and torso animations it writes into the player state; and the per-frame condition values
// of a player, from its move or from its entity state.
#include "bgame/bg_animation.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_vec.h"
#include "bgame/bg_weapons_def.h"

#include "core/q_math.h"

namespace
{
// Gives null for a missing context or a client number outside the record table, so callers have
// one test for both cases.
clientInfo_t* BG_AnimClientRecord(int client)
{
    if (!bgs || client < 0 || client >= MAX_ANIM_CLIENTINFO)
        return nullptr;
    return &bgs->clientinfo[client];
}

// Plays one part's animation when the part's timer lets it in. Returns true when it set a new animation.
bool BG_PlayPartAnim(int* anim, int* timer, int* animDuration, int animNum, int duration, int setTimer,
                     int isContinue, int force, bool* continued)
{
    *continued = false;
    // Force overrides only the timer. The check for an animation that already plays still comes
    // after it, so a forced request with isContinue doesn't restart the same animation.
    if (*timer >= ANIM_TIMER_THRESHOLD && !force)
        return false;
    // The toggle bit is masked off first, since 5 and 0x205 name the same animation and would
    // otherwise look different on every second start.
    if (isContinue && (*anim & ~ANIM_TOGGLEBIT) == animNum)
    {
        *continued = true;
        // Reported through continued rather than the result, because nothing was set; the caller
        // may still want to refill the timer.
        return false;
    }
    *animDuration = duration;
    *anim = ((*anim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | animNum;
    // Without setTimer the old timer stands. Unless the call was forced, that timer is under the
    // threshold, so the next request can replace this animation at once.
    if (setTimer)
        *timer = duration;
    return true;
}

// Relies on bgs being set; BG_PlayAnim, its caller, has tested that before.
bool BG_AnimLoops(int animNum)
{
    const animScriptData_t& data = bgs->animScriptData;
    // The cast turns a negative number into a very large one, so this single comparison keeps both
    // ends of the array.
    return (unsigned int)animNum < data.numAnimations && (data.animations[animNum].flags & ANIMFL_LOOPING);
}

// What the conditions take from a weapon; a weapon number no definition holds reads as no weapon (type
// and class 0), so the conditions stay defined.
struct AnimWeaponInfo
{
    int playerAnimType = 0;
    int weapClass = 0;
    bool hasBayonet = false;
};

AnimWeaponInfo BG_AnimWeaponInfo(unsigned int weapon)
{
    AnimWeaponInfo info;
    if (const WeaponDef* def = BG_GetWeaponDef(weapon))
    {
        info.playerAnimType = def->playerAnimType;
        info.weapClass = def->weapClass;
        info.hasBayonet = def->bHasBayonet != 0;
    }
    return info;
}
} // namespace

// Joins the conditions by "and", while the bits inside one bit flag condition are alternatives.
int BG_EvaluateConditions(clientInfo_t* ci, animScriptItem_t* scriptItem)
{
    for (int i = 0; i < scriptItem->numConditions; ++i)
    {
        const animScriptCondition_t& condition = scriptItem->conditions[i];
        const unsigned int* value = ci->clientConditions[condition.index];
        if (animConditionsTable[condition.index].type == ANIM_CONDTYPE_BITFLAGS)
        {
            // A condition for idle (1) or run (10) holds 0x402 in word 0; a running player has
            // 0x400, and the shared bit is enough. Move type 33 would be bit 1 of word 1, which is
            // why both words are tried.
            if (!(condition.value[0] & value[0]) && !(condition.value[1] & value[1]))
                return 0;
        }
        else if (condition.value[0] != value[0])
            return 0;
    }
    // Also reached with no conditions at all, which makes such an item match any player.
    return 1;
}

animScriptItem_t* BG_FirstValidItem(int client, animScript_t* script)
{
    clientInfo_t* ci = BG_AnimClientRecord(client);
    if (!ci)
        return nullptr;
    // Script order decides: a specific item has to stand before a more general one, or it is never
    // chosen.
    for (int i = 0; i < script->numItems; ++i)
    {
        if (BG_EvaluateConditions(ci, script->items[i]))
            return script->items[i];
    }
    return nullptr;
}

int BG_PlayAnim(playerState_s* ps, int animNum, animBodyPart_t bodyPart, int forceDuration, int setTimer,
                int isContinue, int force)
{
    if (!bgs)
        return -1; // a side without an animation context plays nothing
    // Zero asks for the animation's own length plus the threshold: 1200 ms becomes 1250. For a
    // number outside the table it stays 0.
    int duration = forceDuration;
    if (!duration && (unsigned int)animNum < bgs->animScriptData.numAnimations)
        duration = bgs->animScriptData.animations[animNum].duration + ANIM_TIMER_THRESHOLD;

    // Only the legs decide the result; each part has its own timer, so one can accept the
    // animation while the other refuses it.
    bool legsSet = false;
    bool continued;
    if (bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH)
    {
        legsSet = BG_PlayPartAnim(&ps->legsAnim, &ps->legsTimer, &ps->legsAnimDuration, animNum, duration,
                                  setTimer, isContinue, force, &continued);
        // A loop that is still wanted gets its full time back. Otherwise its timer would run out
        // in mid-loop and let another animation in; a non-looping one is meant to run down to its
        // end.
        if (continued && setTimer && BG_AnimLoops(animNum))
            ps->legsTimer = duration;
    }
    if (bodyPart == ANIM_BP_BOTH || bodyPart == ANIM_BP_TORSO)
    {
        // With both parts the legs animation drives the whole body.
        const int torsoAnim = bodyPart == ANIM_BP_BOTH ? 0 : animNum;
        BG_PlayPartAnim(&ps->torsoAnim, &ps->torsoTimer, &ps->torsoAnimDuration, torsoAnim, duration,
                        setTimer, isContinue, force, &continued);
        if (continued && setTimer && BG_AnimLoops(torsoAnim))
            ps->torsoTimer = duration;
    }
    return legsSet ? duration : -1;
}

int BG_ExecuteCommand(playerState_s* ps, animScriptCommand_t* scriptCommand, int setTimer, int isContinue,
                      int force)
{
    if (!bgs)
        return -1;
    int duration = -1;
    bool playedLegs = false;
    for (int part = 0; part < 2; ++part)
    {
        const int bodyPart = scriptCommand->bodyPart[part];
        // Skips empty slots (0) and sound-only ones (-1), whose animation index must not be
        // played.
        if (bodyPart != ANIM_BP_LEGS && bodyPart != ANIM_BP_TORSO && bodyPart != ANIM_BP_BOTH)
            continue;
        const int animNum = scriptCommand->animIndex[part];
        // At least 50 with the threshold added, so BG_PlayAnim doesn't fall back to its own
        // duration here; a command of 800 ms is played with 850.
        int slotDuration = scriptCommand->animDuration[part] + ANIM_TIMER_THRESHOLD;
        if ((unsigned int)animNum < bgs->animScriptData.numAnimations &&
            (bgs->animScriptData.animations[animNum].flags & ANIMFL_LONG_DURATION))
            slotDuration = bgs->animScriptData.animations[animNum].duration + ANIM_TIMER_THRESHOLD;
        const int result =
            BG_PlayAnim(ps, animNum, (animBodyPart_t)bodyPart, slotDuration, setTimer, isContinue, force);
        // A torso slot leaves the flag as it was, so legs in slot 0 still count after a torso
        // animation in slot 1.
        if (bodyPart != ANIM_BP_TORSO)
            playedLegs = result > -1;
        duration = slotDuration;
    }
    // Outside the loop and independent of its result, so a command with no animation slots can
    // still be heard.
    if (scriptCommand->soundAlias && bgs->animScriptData.playSoundAlias)
        bgs->animScriptData.playSoundAlias(ps->clientNum, scriptCommand->soundAlias);
    return playedLegs ? duration : -1;
}

int BG_AnimScriptAnimation(playerState_s* ps, aistateEnum_t state, scriptAnimMoveTypes_t movetype, int force)
{
    if (!bgs || ps->pm_type >= PM_DEAD)
        return -1;
    if ((unsigned int)movetype >= NUM_ANIM_MOVETYPES)
        return -1;
    animScriptItem_t* item = nullptr;
    // Starts at the asked state, limited to the last valid one, and falls back toward state 0
    // until an item matches.
    for (int s = state < MAX_AISTATES ? state : MAX_AISTATES - 1; s >= 0 && !item; --s)
    {
        animScript_t* script = &bgs->animScriptData.scriptAnims[s][movetype];
        if (script->numItems)
            item = BG_FirstValidItem(ps->clientNum, script);
    }
    if (!item || !item->numCommands)
        return -1;
    // Set only once an item is found, so the search above saw the move type of an earlier update;
    // when nothing matches, the condition stays unchanged.
    BG_SetConditionBit(ps->clientNum, ANIM_COND_MOVETYPE, movetype);
    // Chosen by client number rather than at random because this may be asked repeatedly for one
    // movement: the same player gets the same command, which isContinue can then recognise. Client
    // 0 gets command 0.
    const int command = (unsigned int)ps->clientNum % (unsigned int)item->numCommands;
    // No timer is set, so an event can take over at once; isContinue keeps a running animation
    // from starting over.
    return BG_ExecuteCommand(ps, &item->commands[command], 0, 1, force) != -1 ? 1 : 0;
}

animScriptCommand_t* BG_AnimScriptEventGetCommand(playerState_s* ps, scriptAnimEventTypes_t event)
{
    if (event != ANIM_ET_DEATH && ps->pm_type >= PM_DEAD)
        return nullptr;
    if (!bgs || (unsigned int)event >= NUM_ANIM_EVENTTYPES)
        return nullptr;
    animScript_t* script = &bgs->animScriptData.scriptEvents[event];
    if (!script->numItems)
        return nullptr;
    animScriptItem_t* item = BG_FirstValidItem(ps->clientNum, script);
    // An empty command list must be turned away here, since the remainder below would divide by
    // zero.
    if (!item || !item->numCommands)
        return nullptr;
    return &item->commands[Q_rand() % item->numCommands];
}

int BG_AnimScriptEvent(playerState_s* ps, scriptAnimEventTypes_t event, int isContinue, int force)
{
    animScriptCommand_t* command = BG_AnimScriptEventGetCommand(ps, event);
    if (!command)
        return -1;
    // Sets the part timers, which keeps unforced movement animations off those parts until the
    // event's animation has run.
    return BG_ExecuteCommand(ps, command, 1, isContinue, force);
}

// ---- condition values of the frame ------------------------------------------------------------------------

void BG_AnimUpdatePlayerStateConditions(pmove_t* pmove)
{
    playerState_s* ps = pmove->ps;
    const int client = ps->clientNum;
    const AnimWeaponInfo weapon = BG_AnimWeaponInfo((unsigned int)BG_GetViewmodelWeaponIndex(ps));

    int animType = weapon.playerAnimType;
    // A result of -1 keeps the weapon's own animation type during a revive.
    if (ps->pm_type == PM_REVIVE && BG_GetPlayerAnimTypeIndex(0) != -1)
        animType = BG_GetPlayerAnimTypeIndex(0);
    BG_SetConditionBit(client, ANIM_COND_PLAYERANIMTYPE, animType);
    BG_SetConditionBit(client, ANIM_COND_WEAPONCLASS, weapon.weapClass);
    BG_SetConditionValue(client, ANIM_COND_WEAPON_POSITION, (ps->pm_flags & PMF_SIGHT_AIMING) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_MOUNTED, (ps->eFlags & EF_TURRET_ACTIVE) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_UNDERHAND, ps->viewangles[0] > 0.0f ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_FIRING, (pmove->cmd.buttons & BUTTON_ATTACK) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_PERK,
                         (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVE) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_ATTACHMENT, weapon.hasBayonet ? 1 : 0);

    // Masking both bits and comparing with the active one accepts only a player settled in a seat;
    // during a transition the else branch runs and the vehicle name becomes 255.
    if ((ps->eFlags & (EF_VEHICLE_ACTIVE | EF_VEHICLE_TRANSITION)) == EF_VEHICLE_ACTIVE)
    {
        // A handler number outside the table falls back to entry 0, which keeps the index in
        // bounds.
        const pmoveHandler_t& handler =
            pmoveHandlers[pmove->handler < PMOVE_HANDLER_COUNT ? pmove->handler : 0];
        // A handler without this function yields 0, which is treated as no vehicle type.
        const unsigned short vehicleType =
            handler.getVehicleTypeString ? handler.getVehicleTypeString(client, ps->viewlocked_entNum) : 0;
        if (vehicleType)
        {
            const int vehicle = BG_GetVehicleAnimSetIndex(vehicleType);
            // With no type or no animation set, the previous vehicle value remains; the seat below
            // is still updated.
            if (vehicle != -1)
                BG_SetConditionValue(client, ANIM_COND_VEHICLE_NAME, (unsigned int)vehicle);
        }
        BG_SetConditionBit(client, ANIM_COND_VEHICLE_SEAT_TO, ps->vehiclePos);
    }
    else
        BG_SetConditionValue(client, ANIM_COND_VEHICLE_NAME, 255);
}

// The entity state counterpart of the update above. Conditions are written by client number, and
// ci supplies only the pitch.
void BG_AnimPlayerConditions(const entityState_s* es, clientInfo_t* ci)
{
    const int client = es->clientNum;
    const AnimWeaponInfo weapon = BG_AnimWeaponInfo(es->weapon);
    const int eFlags = es->lerp.eFlags;

    BG_SetConditionBit(client, ANIM_COND_PLAYERANIMTYPE, weapon.playerAnimType);
    BG_SetConditionBit(client, ANIM_COND_WEAPONCLASS, weapon.weapClass);
    BG_SetConditionValue(client, ANIM_COND_WEAPON_POSITION, (eFlags & EF_AIMDOWNSIGHT) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_MOUNTED, (eFlags & EF_TURRET_ACTIVE) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_UNDERHAND, ci->playerAngles[0] > 0.0f ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_CROUCHING, (eFlags & EF_CROUCHING) ? 1 : 0);
    BG_SetConditionValue(client, ANIM_COND_FIRING, (eFlags & EF_FIRING) ? 1 : 0);

    // Without the mask, a legs animation of 0x205 would be looked up as 517 instead of 5.
    const animation_s* anim = BG_GetAnimationForIndex(client, es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT);
    clientInfo_t* record = BG_AnimClientRecord(client);
    // An animation without move types leaves the last move type in place, so move type conditions
    // go on answering for the movement before it.
    if (record && anim->movetype)
    {
        const unsigned int* current = record->clientConditions[ANIM_COND_MOVETYPE];
        // The 64-bit mask is compared in halves against the two words, and the whole mask is
        // stored, where BG_AnimScriptAnimation marks a single move type.
        if (current[0] != (unsigned int)anim->movetype || current[1] != (unsigned int)(anim->movetype >> 32))
            BG_SetConditionValue(client, ANIM_COND_MOVETYPE, anim->movetype);
    }
    int strafe = ANIM_STRAFE_NOT;
    if (anim->flags & ANIMFL_STRAFE_LEFT)
        strafe = ANIM_STRAFE_LEFT;
    else if (anim->flags & ANIMFL_STRAFE_RIGHT)
        strafe = ANIM_STRAFE_RIGHT;
    BG_SetConditionValue(client, ANIM_COND_STRAFING, strafe);

    // Outside a settled seat the old value stays; unlike the player state update, this one doesn't
    // touch the vehicle name.
    if ((eFlags & EF_VEHICLE_ACTIVE) && !(eFlags & EF_VEHICLE_TRANSITION))
        BG_SetConditionBit(client, ANIM_COND_VEHICLE_SEAT_TO, es->lerp.u.player.vehicleSeat);
}
