// The client game's console commands. Most act on local client 0; the forwarded ones have no handler so
// that the command system sends them to the server as typed. Without a latest snapshot every handler but
// the camera lock does nothing.
#include "hud/cg_consolecmds.h"

#include "bgame/bg_shock.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "hud/cg_action_slots.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_screen_effects.h"
#include "hud/cg_weapon_select.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Registers a table of command names with their handlers and takes most of them out again at
// shutdown. CG_InitConsoleCommands gives each table row the record with the same index, so table
// and record array must stay the same length. A handler reads its arguments through Cmd_Argc and
// Cmd_Argv, usually after LatestClientGame has shown that there is a game to act on, and then
// changes the client game's state or a dvar. The two free flight commands share ToggleFreeMove,
// which is gated by CG_CheatsOK.
cg_s* LatestClientGame()
{
    cg_s* cg = &cgArray[0];
    return cg->nextSnap ? cg : nullptr;
}

void CG_Viewpos_f()
{
    const cg_s* cg = LatestClientGame();
    if (!cg)
        return;
    // The angles are printed as element 1 and then element 0, yaw before pitch, which is the
    // reverse of their order in the array.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "(%.0f %.0f %.0f) : %.0f %.0f\n", cg->refdef.vieworg[0],
               cg->refdef.vieworg[1], cg->refdef.vieworg[2], cg->refdefViewAngles[1],
               cg->refdefViewAngles[0]);
}

void CG_ScoresDown_f()
{
    cg_s* cg = LatestClientGame();
    // A second press while the scores are up must not restart scoreFadeTime, so it is ignored.
    if (!cg || cg->showScores)
        return;
    cg->showScores = 1;
    cg->scoreFadeTime = cg->time;
}

void CG_ScoresUp_f()
{
    cg_s* cg = LatestClientGame();
    // A release without a press before it leaves the fade time alone.
    if (!cg || !cg->showScores)
        return;
    cg->showScores = 0;
    cg->scoreFadeTime = cg->time;
}

void CG_ToggleScores_f() {}

void CG_Fade_f()
{
    const cg_s* cg = LatestClientGame();
    // Cmd_Argc counts the command's own name, so five values make 6. Fewer are dropped without a
    // message and extra ones are ignored.
    if (!cg || Cmd_Argc() < 6)
        return;
    const int r = atoi(Cmd_Argv(1));
    const int g = atoi(Cmd_Argv(2));
    const int b = atoi(Cmd_Argv(3));
    const int a = atoi(Cmd_Argv(4));
    // atoi keeps whole seconds only: 2.7 is read as 2 and passed on as 2000 ms.
    const int seconds = atoi(Cmd_Argv(5));
    CG_Fade(0, r, g, b, a, cg->time, seconds * 1000);
}

// A shock file is named, never reached by a path: a separator, a parent step or a drive would let the
// console read outside the shock folder.
bool ShellShockNameAllowed(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

void CG_ShellShock_f()
{
    cg_s* cg = LatestClientGame();
    if (!cg)
        return;
    const int argc = Cmd_Argc();
    // The name of the command counts: 2 is a duration alone, 3 a duration and a file.
    if (argc != 2 && argc != 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock <duration> <filename?>\n");
        return;
    }
    const float duration = static_cast<float>(atof(Cmd_Argv(1)));
    if (argc == 3)
    {
        const char* name = Cmd_Argv(2);
        if (!ShellShockNameAllowed(name))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock <duration> <filename?>\n");
            return;
        }
        // A failed load returns before the parameters in slot 0 or the test shock change, so a
        // shock already running keeps its values.
        if (!BG_LoadShellShockDvars(name))
            return;
    }
    // Without a file name the parameters come from the dvars as they stand, so hand-set values can
    // be tried at once.
    BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(0));
    cg->testShock.time = cg->time;
    // Rounds to the nearest millisecond: 0.0126 s becomes 12.6, plus 0.5 is 13.1, floored to 13,
    // where a plain cast would give 12.
    cg->testShock.duration = static_cast<int>(floorf(1000.0f * duration + 0.5f));
}

void CG_ShellShock_Load_f()
{
    if (!LatestClientGame())
        return;
    // The count is tested first, so a name is looked at only when exactly one was given.
    if (Cmd_Argc() != 2 || !ShellShockNameAllowed(Cmd_Argv(1)))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock_load <name>\n");
        return;
    }
    BG_LoadShellShockDvars(Cmd_Argv(1));
}

void CG_ShellShock_Save_f()
{
    if (!LatestClientGame())
        return;
    if (Cmd_Argc() != 2 || !ShellShockNameAllowed(Cmd_Argv(1)))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock_save <name>\n");
        return;
    }
    BG_SaveShellShockDvars(Cmd_Argv(1));
}

// Flips free flight between mode and normal movement.
void ToggleFreeMove(const char* cmdName, int mode, const char* keyOff, const char* keyOn, const char* context)
{
    // The snapshot test comes first, so without a game not even the cheat message is printed.
    if (!LatestClientGame() || !CG_CheatsOK(cmdName))
        return;
    const char* key;
    // Only the same mode counts as on. With cl_freemove at 1, cg_ufo goes straight to 2 without
    // passing through 0, and a second cg_ufo returns it to 0.
    if (Dvar_GetInt("cl_freemove") == mode)
    {
        Dvar_SetIntByName("cl_freemove", 0);
        // Leaving free flight lowers a cl_paused of 2 to 1; 0 and 1 stay as they are.
        if (cl_paused->current.integer == 2)
            Dvar_SetInt(cl_paused, 1);
        key = keyOff;
    }
    else
    {
        Dvar_SetIntByName("cl_freemove", mode);
        key = keyOn;
    }
    const char* text = SEH_LocalizeTextMessage(key, context, LOCMSG_SAFE);
    // The raw key stands in when no localized text comes back, so %s is not handed a null pointer.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", text ? text : key);
}

void CG_Noclip_f()
{
    ToggleFreeMove("cg_noclip", 1, "GAME_NOCLIPOFF", "GAME_NOCLIPON", "noclip print");
}

void CG_UFO_f()
{
    ToggleFreeMove("cg_ufo", 2, "GAME_UFOOFF", "GAME_UFOON", "ufo print");
}

void CG_PHOTOUFO_f() {}

void CG_PlayRumble_f()
{
    if (!LatestClientGame())
        return;
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: playrumble <rumblename>\n");
        return;
    }
    CG_PlayRumbleOnClient(0, Cmd_Argv(1));
}

void CG_CameraLockToggle_f()
{
    IN_CameraLockToggle();
}

struct ConsoleCommand
{
    const char* name;
    void (*function)();
    // Rows with false are skipped by CG_ShutdownConsoleCommands and stay registered.
    bool removedAtShutdown;
};

// In registration order.
const ConsoleCommand kCommands[] = {
    {"viewpos", CG_Viewpos_f, true},
    {"+scores", CG_ScoresDown_f, true},
    {"-scores", CG_ScoresUp_f, true},
    {"togglescores", CG_ToggleScores_f, true},
    {"weapnext", CG_NextWeapon_f, true},
    {"weapprev", CG_PrevWeapon_f, true},
    {"fade", CG_Fade_f, true},
    {"+actionslot", CG_ActionSlotDown_f, true},
    {"-actionslot", CG_ActionSlotUp_f, true},
    {"cg_shellshock", CG_ShellShock_f, true},
    {"cg_shellshock_load", CG_ShellShock_Load_f, true},
    {"cg_shellshock_save", CG_ShellShock_Save_f, true},
    {"cg_noclip", CG_Noclip_f, true},
    {"cg_ufo", CG_UFO_f, true},
    {"cg_photoufo", CG_PHOTOUFO_f, false},
    {"playrumble", CG_PlayRumble_f, true},
    {"cameralocktoggle", CG_CameraLockToggle_f, true},
    {"+wii_actionslot", CG_WiiActionSlotDown_f, true},
    {"-wii_actionslot", CG_WiiActionSlotUp_f, true},
    {"weapnext_buddy", CG_NextWeapon_Buddy_f, true},
    {"weapprev_buddy", CG_PrevWeapon_Buddy_f, true},
    // Forwarded to the server as typed.
    {"kill", nullptr, false},
    {"give", nullptr, false},
    {"take", nullptr, false},
    {"god", nullptr, false},
    {"demigod", nullptr, false},
    {"notarget", nullptr, false},
    {"noclip", nullptr, false},
    {"ufo", nullptr, false},
    {"levelshot", nullptr, false},
    {"setviewpos", nullptr, false},
    {"jumptonode", nullptr, false},
    {"stats", nullptr, false},
    {"echo", nullptr, false},
    {"printentities", nullptr, false},
};
// A row added to or taken from the table without changing this number stops the build at the
// assertion, before the records can run short.
constexpr int kCommandCount = 35;
static_assert(std::size(kCommands) == kCommandCount);

// Static storage, so the record pointers handed out at registration stay valid after
// CG_InitConsoleCommands returns.
cmd_function_s s_commandRecords[kCommandCount];
} // namespace

bool CG_CheatsOK(const char* cmdName)
{
    // Prints only on refusal, so a caller just returns when this is false.
    if (Dvar_GetBool("sv_cheats"))
        return true;
    Com_Printf(CON_CHANNEL_SYSTEM, "%s is cheat protected.\n", cmdName);
    return false;
}

void CG_InitConsoleCommands()
{
    for (int i = 0; i < kCommandCount; ++i)
        Cmd_AddCommandInternal(kCommands[i].name, kCommands[i].function, &s_commandRecords[i]);
}

void CG_ShutdownConsoleCommands()
{
    for (const ConsoleCommand& command : kCommands)
        if (command.removedAtShutdown)
            Cmd_RemoveCommand(command.name);
}
