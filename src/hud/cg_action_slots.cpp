// Action slot commands. A slot that does nothing hands its press once to the other of slots 3 and 4.
#include "hud/cg_action_slots.h"

#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_weapon_select.h"

#include <cstdlib>

namespace
{
// Turns console slot commands into a weapon switch, an alternate-mode toggle or a night-vision
// button bit, chosen by the slot's type in the predicted player state. A press that achieves
// nothing on slot 3 or 4 is passed to the other through the command buffer, with the two tried
// flags stopping a loop. The remote's button keeps its press time in wiiActionSlotTime, which the
// frame update and the release turn into slot 4 or slot 3.
constexpr int kSlotCount = 4;
constexpr int kMinSlotIntervalMs = 250;
constexpr int kTapHoldMs = 750;
constexpr int kWiiSlotHeldFired = -1;
constexpr int kWiiSlotReleased = -2;
constexpr int kExtraButtonNightVision = 0x40000;
constexpr int kEFlagInVehicle = 0x4000;

// Keep the fallback between slots 3 and 4 from bouncing; cleared by any slot use that does something.
bool triedSlot3;
bool triedSlot4;

// Queues the down and the up command together, so the passed-on press is complete and goes through
// the normal command path.
void QueueSlotPress(int localClientNum, int slotNumber)
{
    char text[64];
    Com_sprintf(text, sizeof(text), "+actionslot %i\n-actionslot %i\n", slotNumber, slotNumber);
    Cbuf_AddText(localClientNum, text);
}

// Pressing the slot of the weapon already selected switches back: with 7 selected and an owned
// latest primary 3, weapon 3 is chosen. A false result lets the caller try the other slot.
bool UseWeaponSlot(cg_s* cg, unsigned int weapon)
{
    const playerState_s* ps = &cg->predictedPlayerState;
    if (weapon == cg->weaponSelect)
    {
        if (cg->weaponLatestPrimaryIdx != weapon && BG_PlayerHasWeapon(ps, cg->weaponLatestPrimaryIdx))
        {
            CG_SelectWeaponIndex(0, cg->weaponLatestPrimaryIdx);
            return true;
        }
        if (!(ps->eFlags & kEFlagInVehicle))
            return CycleWeapPrimary(0, 1, 0);
        return false;
    }
    if (BG_PlayerHasWeapon(ps, weapon) && weapon != ps->weapon)
    {
        CG_SelectWeaponIndex(0, weapon);
        return true;
    }
    return false;
}

// The press time shares its field with two negative marks; any other value counts as a press in
// progress.
bool WiiSlotPressActive(const cg_s* cg)
{
    return cg->wiiActionSlotTime != kWiiSlotHeldFired && cg->wiiActionSlotTime != kWiiSlotReleased;
}
} // namespace

bool ActionSlotUsageAllowed(cg_s* cgameGlob)
{
    // Has to come first, as otherFlags is read through nextSnap below.
    if (!cgameGlob->nextSnap)
        return false;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->weaponstate == WEAPON_DROPPING || ps->weaponstate == WEAPON_DROPPING_QUICK)
        return false;
    if ((ps->pm_flags & 0xC00) || ps->weaponstate == WEAPON_DEPLOYING)
        return false;
    if (!(cgameGlob->nextSnap->ps.otherFlags & 0x4))
        return false;
    return cl_paused->current.integer == 0;
}

bool ActionParms(int* slotResult)
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: +/-actionslot <number>\n");
        return false;
    }
    // atoi gives 0 for text that isn't a number, so that fails the range test too; slotResult
    // stays unwritten on failure.
    const int n = atoi(Cmd_Argv(1));
    if (n < 1 || n > kSlotCount)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "+/-actionslot; number given is out of range.  Was %i, expected 1 thru %i.\n", n,
                   kSlotCount);
        return false;
    }
    *slotResult = n - 1;
    return true;
}

void CG_ActionSlotDown_f()
{
    cg_s* cg = &cgArray[0];
    if (!ActionSlotUsageAllowed(cg) || cg->time - cg->lastActionSlotTime < kMinSlotIntervalMs)
        return;
    int slot = 0;
    if (!ActionParms(&slot))
        return;
    bool didSomething = false;
    const playerState_s* ps = &cg->predictedPlayerState;
    switch (ps->actionSlotType[slot])
    {
    case ACTIONSLOTTYPE_NIGHTVISION:
        cg->extraButtons |= kExtraButtonNightVision;
        didSomething = true;
        break;
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
        didSomething = ToggleWeaponAltMode(0);
        break;
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
        didSomething = UseWeaponSlot(cg, ps->actionSlotParam[slot].specifyWeapon.index);
        break;
    default:
        break;
    }
    cg->ammoFadeTime = cg->time;
    if (didSomething)
    {
        // Only a use that did something starts the 250 ms limit, so a press passed on from an idle
        // slot isn't held back by it.
        cg->lastActionSlotTime = cg->time;
        triedSlot3 = false;
        triedSlot4 = false;
        return;
    }
    // Index 2 is slot 3. When it does nothing, slot 4 is queued; if that does nothing either,
    // triedSlot3 keeps it from queueing slot 3 again.
    if (slot == 2 && !triedSlot4)
    {
        triedSlot3 = true;
        QueueSlotPress(0, 4);
    }
    else if (slot == 3 && !triedSlot3)
    {
        triedSlot4 = true;
        QueueSlotPress(0, 3);
    }
}

void CG_ActionSlotUp_f()
{
    int slot = 0;
    if (ActionSlotUsageAllowed(&cgArray[0]))
        ActionParms(&slot);
}

void CG_WiiActionSlotDown_f()
{
    cg_s* cg = &cgArray[0];
    if (ActionSlotUsageAllowed(cg))
        cg->wiiActionSlotTime = cg->time;
}

void CG_UpdateWiiActionSlot(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    if (!ActionSlotUsageAllowed(cg) || !WiiSlotPressActive(cg))
        return;
    if (cg->time - cg->wiiActionSlotTime > kTapHoldMs)
    {
        QueueSlotPress(localClientNum, 4);
        // Marks the press as spent, so later frames don't repeat slot 4 and the release doesn't
        // add slot 3.
        cg->wiiActionSlotTime = kWiiSlotHeldFired;
    }
}

void CG_WiiActionSlotUp_f()
{
    cg_s* cg = &cgArray[0];
    if (!ActionSlotUsageAllowed(cg) || !WiiSlotPressActive(cg))
        return;
    if (cg->time - cg->wiiActionSlotTime < kTapHoldMs)
        QueueSlotPress(0, 3);
    cg->wiiActionSlotTime = kWiiSlotReleased;
}
