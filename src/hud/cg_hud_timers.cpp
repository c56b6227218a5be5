// HUD display timers. A group is shown through CG_MenuShowNotify, which stamps its fade time; it hides
// once the fade time is older than its dvar (0 = never hides). A fade time of 0 means hidden.
#include "hud/cg_hud_timers.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "hud/cg_hud_services.h"
#include "platform/gestures.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstring>

namespace
{
// Bits 0x100, 0x200 and 0x1000. CG_CheckPlayerStanceChange reports changes to them, and
// CG_CheckPlayerMiscInput masks them out so that they are not counted there.
constexpr int kStanceButtons = 0x1300;
constexpr int kVoiceMenuMs = 2500;
constexpr int kObjectiveLingerMs = 300;

// Whether the remote was twisted at the previous check; shared by every local client.
bool wasTwisted;

float FadeSeconds(const char* dvarName)
{
    return Dvar_GetFloat(dvarName);
}

// Hides the menus once the group's fade time has aged past its dvar.
void HideAfterQuiet(int localClientNum, int* fadeTime, const char* dvarName, const char* const* menus,
                    int menuCount)
{
    // The dvar is in seconds and the stamps are in ms. With a value of 5, a group stamped at 10000
    // is still up at 15000 and goes at the first check past it, because the age must exceed the
    // limit.
    const float seconds = FadeSeconds(dvarName);
    const cg_s* cg = &cgArray[localClientNum];
    if (seconds == 0.0f || !*fadeTime || static_cast<float>(cg->time - *fadeTime) <= 1000.0f * seconds)
        return;
    // The stamp is zeroed after this loop, so later calls return early and the menus are hidden
    // once per showing, not on each check.
    for (int i = 0; i < menuCount; ++i)
        Menus_HideByName(&cgDC[localClientNum], menus[i]);
    *fadeTime = 0;
}
} // namespace

int CG_CheckPlayerMovement(usercmd_s oldCmd, usercmd_s newCmd)
{
    // A bytewise compare, so the smallest turn of the view counts as movement.
    if (memcmp(oldCmd.angles, newCmd.angles, sizeof(oldCmd.angles)) != 0)
        return 1;
    // Looks at the new command alone: a stick held steady counts on each check, while letting go
    // of it does not.
    return newCmd.forwardmove || newCmd.rightmove ? 1 : 0;
}

int CG_CheckPlayerFireNonTurret(int localClientNum, int buttons)
{
    // Either one of eFlags 0x100 and 0x200 is enough to suppress the result.
    return (buttons & 0x1) && !(cgArray[localClientNum].predictedPlayerState.eFlags & 0x300) ? 1 : 0;
}

int CG_CheckPlayerTryReload(int localClientNum, int buttons)
{
    const playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    return (buttons & 0x30) && !(ps->pm_flags & 0x4) && !(ps->eFlags & 0x300) ? 1 : 0;
}

// Besides answering, this raises group 1, the same group that CG_CheckHudAmmoDisplay raises for
// low ammo.
int CG_CheckPlayerWeaponUsage(int localClientNum, int buttons)
{
    if (!CG_CheckPlayerFireNonTurret(localClientNum, buttons) &&
        !CG_CheckPlayerTryReload(localClientNum, buttons))
        return 0;
    CG_MenuShowNotify(localClientNum, 1);
    return 1;
}

int CG_CheckPlayerOffHandUsage(int localClientNum, int buttons)
{
    const bool twisted = IsWiimoteTwistActive(0);
    int used = 0;
    // Held buttons count on each check, but a twist counts only when its state differs from the
    // last check, whether it began or ended.
    if (buttons & 0xC000)
        used = 1;
    else if (twisted != wasTwisted)
        used = 1;
    // Stored on both paths. Otherwise a twist begun during a button press would still look like a
    // new change once the buttons are released.
    wasTwisted = twisted;
    if (used)
        CG_MenuShowNotify(localClientNum, 5);
    return used;
}

int CG_CheckPlayerStanceChange(int localClientNum, int buttons, int changedButtons)
{
    // A press or a release counts as input. Merely holding a stance button refreshes group 4 below
    // but returns 0, so it does not keep group 3 up in CG_CheckForPlayerInput.
    if (changedButtons & kStanceButtons)
    {
        CG_MenuShowNotify(localClientNum, 4);
        return 1;
    }
    if (buttons & kStanceButtons)
        CG_MenuShowNotify(localClientNum, 4);
    return 0;
}

int CG_CheckPlayerMiscInput(int changedButtons)
{
    // The result is a bit mask, not 0 or 1: a change of 0x1301 gives 0x1, and a change of 0x1300
    // gives 0.
    return changedButtons & ~kStanceButtons;
}

void CG_CheckForPlayerInput(int localClientNum)
{
    const int n = CL_GetCurrentCmdNumber(localClientNum);
    // Two consecutive commands, n - 1 and n, are compared, so nothing is done until the number has
    // passed 1.
    if (n <= 1)
        return;
    usercmd_s oldCmd{};
    usercmd_s newCmd{};
    if (!CL_GetUserCmd(localClientNum, n - 1, &oldCmd) || !CL_GetUserCmd(localClientNum, n, &newCmd))
        return;
    // Set bits are buttons whose state differs: 0x1 followed by 0x101 gives 0x100.
    const int changed = oldCmd.buttons ^ newCmd.buttons;
    int input = CG_CheckPlayerMovement(oldCmd, newCmd);
    // These checks also show their own groups, so each one must run. Joining them with || would
    // skip the later ones as soon as one reported input.
    if (CG_CheckPlayerWeaponUsage(localClientNum, newCmd.buttons))
        input = 1;
    if (CG_CheckPlayerOffHandUsage(localClientNum, newCmd.buttons))
        input = 1;
    if (CG_CheckPlayerStanceChange(localClientNum, newCmd.buttons, changed))
        input = 1;
    // This check has no side effect, so it can be skipped once input is known.
    if (!input && CG_CheckPlayerMiscInput(changed))
        input = 1;
    if (input)
        CG_MenuShowNotify(localClientNum, 3);
}

void CG_CheckHudHealthDisplay(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // While health is under the threshold the group is raised on each check and the return skips
    // the hiding. The quiet time can run out only after health recovers or when there is no next
    // snapshot.
    if (cg->nextSnap &&
        CG_CalcPlayerHealth(&cg->nextSnap->ps) < Dvar_GetFloat("hud_health_startpulse_injured"))
    {
        CG_MenuShowNotify(localClientNum, 0);
        return;
    }
    static const char* const menus[] = {"Health"};
    HideAfterQuiet(localClientNum, &cg->healthFadeTime, "hud_fade_healthbar", menus, 1);
}

void CG_CheckHudAmmoDisplay(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // Either warning alone raises the group. Unlike in the health check there is no return, so the
    // age test below still runs.
    if (CG_CheckPlayerForLowAmmo(cg) || CG_CheckPlayerForLowClip(cg))
        CG_MenuShowNotify(localClientNum, 1);
    static const char* const menus[] = {"weaponinfo", "weaponinfo_lowdef"};
    HideAfterQuiet(localClientNum, &cg->ammoFadeTime, "hud_fade_ammodisplay", menus, 2);
}

void CG_CheckHudCompassDisplay(int localClientNum)
{
    static const char* const menus[] = {"Compass"};
    HideAfterQuiet(localClientNum, &cgArray[localClientNum].compassFadeTime, "hud_fade_compass", menus, 1);
}

void CG_CheckHudStanceDisplay(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    if (cg->nextSnap)
    {
        const int eFlags = cg->nextSnap->ps.eFlags;
        // The flags count only in these pairs: 0x108 raises the group, 0x104 does not.
        if (((eFlags & 0x8) && (eFlags & 0x100)) || ((eFlags & 0x4) && (eFlags & 0x200)))
            CG_MenuShowNotify(localClientNum, 4);
    }
    static const char* const menus[] = {"stance"};
    HideAfterQuiet(localClientNum, &cg->stanceFadeTime, "hud_fade_stance", menus, 1);
}

void CG_CheckHudOffHandDisplay(int localClientNum)
{
    static const char* const menus[] = {"offhandinfo"};
    HideAfterQuiet(localClientNum, &cgArray[localClientNum].offhandFadeTime, "hud_fade_offhand", menus, 1);
}

void CG_CheckHudObjectiveDisplay(int localClientNum)
{
    const cg_s* cg = &cgArray[localClientNum];
    // No dvar is involved here. Once showScores is off, the menu is left as it is for 300 ms after
    // scoreFadeTime; with a stamp of 5000 it is hidden from 5301 on.
    if (cg->showScores)
        Menus_ShowByName(&cgDC[localClientNum], "objectiveinfo");
    else if (cg->time - cg->scoreFadeTime > kObjectiveLingerMs)
        Menus_HideByName(&cgDC[localClientNum], "objectiveinfo");
}

void CG_CheckHudSprintDisplay(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    if (cg->nextSnap && cg->nextSnap->ps.pm_type != 8)
    {
        const playerState_s* ps = &cg->nextSnap->ps;
        const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
        // A missing weapon definition leaves the duration unscaled, and a missing dvar gives a
        // full sprint of 0 ms.
        const float scale = def ? def->sprintDurationScale : 1.0f;
        const float sprintTime = player_sprintTime ? player_sprintTime->current.value : 0.0f;
        // Raises the group while less than a full sprint is left. A sprint time of 4 with a scale
        // of 1.5 makes 6000 ms the full amount.
        if (PM_GetSprintLeft(ps, cg->time) < static_cast<int>(1000.0f * sprintTime * scale))
            CG_MenuShowNotify(localClientNum, 7);
        // A start later than the last end means a sprint is still running. This reads the
        // predicted state, whereas the test above uses the snapshot.
        const SprintState* sprint = &cg->predictedPlayerState.sprintState;
        if (sprint->lastSprintStart > sprint->lastSprintEnd)
            CG_MenuShowNotify(localClientNum, 7);
    }
    static const char* const menus[] = {"sprintMeter"};
    HideAfterQuiet(localClientNum, &cg->sprintFadeTime, "hud_fade_sprint", menus, 1);
}

void CG_CheckTimedMenus(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // A voiceTime of 0 means there is nothing to close. Resetting it below makes the close happen
    // once.
    if (cg->voiceTime && cg->time - cg->voiceTime > kVoiceMenuMs)
    {
        Menus_CloseByName(&cgDC[localClientNum], "voiceMenu");
        cg->voiceTime = 0;
    }
    // Input is handled before the display checks so that a group in use is stamped again before
    // its age is tested; in the other order it could be hidden and shown again within one frame.
    CG_CheckForPlayerInput(localClientNum);
    CG_CheckHudHealthDisplay(localClientNum);
    CG_CheckHudAmmoDisplay(localClientNum);
    CG_CheckHudCompassDisplay(localClientNum);
    CG_CheckHudStanceDisplay(localClientNum);
    CG_CheckHudOffHandDisplay(localClientNum);
    CG_CheckHudObjectiveDisplay(localClientNum);
    CG_CheckHudSprintDisplay(localClientNum);
}
