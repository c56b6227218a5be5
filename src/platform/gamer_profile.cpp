// Profile settings: the per-controller records, the lists of the player's own console variables, and
// the load and write-back of the active player profile's settings file. Only controller 0 ever loads
// or writes settings; controller 1's record stays at its reset values.
#include "platform/gamer_profile.h"

#include "client/client.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "platform/memcard.h"

#include <cstring>

// Moves the player's settings between three places: the console variables, the settings file of
// the active profile and a small record per controller. Loading runs the file as a script, then
// the binding configs it may have chosen, then copies a few variables into the record. Writing is
// driven by the modified bits of the archived variables, which decide whether there is anything to
// store. The reset methods work on null-terminated lists of variable names.
GamerSettingState gamerSettings[GAMER_PROFILE_CONTROLLERS];

constexpr int GAMER_PROFILE_PATH_SIZE = 64;

static const char* commonDvarList[] = {"gpad_buttonsConfig",
                                       "gpad_button_lstick_deflect_max",
                                       "gpad_button_rstick_deflect_max",
                                       "r_gamma",
                                       "snd_volume",
                                       nullptr};
static const char* commonXProfileDvarList[] = {"input_invertpitch", "input_viewSensitivity", "input_autoAim",
                                               "gpad_rumble",       "gpad_sticksConfig",     nullptr};
static const char* spDvarList[] = {"sv_lastSaveGame",
                                   "cg_subtitles",
                                   "takeCoverWarnings",
                                   "cheat_points",
                                   "cheat_items_set1",
                                   "cheat_items_set2",
                                   "s0",
                                   "s1",
                                   "s2",
                                   "s3",
                                   "s4",
                                   "s5",
                                   "s6",
                                   "s7",
                                   "s8",
                                   "s9",
                                   "s10",
                                   "s11",
                                   "s12",
                                   "s13",
                                   "s14",
                                   "s15",
                                   "s16",
                                   "s17",
                                   "s18",
                                   nullptr};
static const char* missionDvarList[] = {"mis_01", "mis_difficulty", nullptr};
// The dvars the debug report lists: none in this build.
static const char* reportDvarList[] = {nullptr};

// Points into the static table without a range check, so the index must be 0 or 1.
GamerSettingState* GamerProfile_GetProfileSettings(int controllerIndex)
{
    return &gamerSettings[controllerIndex];
}

bool GamerProfile_IsProfileLoggedIn(int controllerIndex)
{
    return true;
}

bool GamerProfile_WasErrorOnRead(int controllerIndex)
{
    return false;
}

// The list ends with a null pointer. A name with no variable behind it is logged and skipped, so
// the rest of the list is still reset.
void GamerProfile_ResetDvarsFromList(const char** names)
{
    for (; *names; ++names)
    {
        const dvar_s* dvar = Dvar_FindVar(*names);
        if (!dvar)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't find profile dvar: %s.\n", *names);
            continue;
        }
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    }
}

void GamerProfile_ResetCommonDvars()
{
    GamerProfile_ResetDvarsFromList(commonDvarList);
}

// The difficulty goes back through a command run for local client 0, not through the list.
void GamerProfile_ResetXProfileDvars()
{
    GamerProfile_ResetDvarsFromList(commonXProfileDvarList);
    Cmd_ExecuteSingleCommand(0, CL_ControllerIndexFromLocalClient(0), "difficultymedium");
}

void DebugReportProfileDVars(const char* title)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "--------------\n%s\n", title);
    for (const char** name = reportDvarList; *name; ++name)
        Com_Printf(CON_CHANNEL_SYSTEM, " \"%s\" = \"%s\".\n", *name, Dvar_GetString(*name));
}

// sv_saveGameAvailable is set to false outright and not reset, so its default plays no part.
void GamerProfile_ResetSPDvars()
{
    GamerProfile_ResetDvarsFromList(spDvarList);
    GamerProfile_ResetDvarsFromList(missionDvarList);
    Dvar_SetBoolByName("sv_saveGameAvailable", false);
    DebugReportProfileDVars("GamerProfile_ResetSPDvars():");
}

// A later config can replace what an earlier one set, so the order buttons, sticks, gestures
// counts.
void GamerProfile_ExecControllerBindings(int controllerIndex)
{
    int localClientNum = CL_LocalClientNumFromControllerIndex(controllerIndex);
    for (const char* config : {"gpad_buttonsConfig", "gpad_sticksConfig", "gpad_gesturesConfig"})
    {
        // A controller without a binding config of a kind has nothing of it to run.
        const char* file = Dvar_GetString(config);
        if (file[0])
            Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, va("exec %s\n", file));
    }
}

// Copies just three values and leaves the login flag and the blob buffer alone. The record does
// not follow the variables by itself, so a change to them shows there only after this copy.
static void GamerProfile_CopyDvarsToRecord(int controllerIndex)
{
    GamerSettingState* state = &gamerSettings[controllerIndex];
    state->invertPitch = Dvar_GetBool("input_invertPitch");
    state->viewSensitivity = Dvar_GetFloat("input_viewSensitivity");
    state->snd_volume = Dvar_GetFloat("snd_volume");
}

void GamerProfile_UpdateDvarsFromProfile(int controllerIndex)
{
    if (controllerIndex != 0 || !Com_HasPlayerProfile())
        return;
    char path[GAMER_PROFILE_PATH_SIZE];
    Com_BuildPlayerProfilePath(path, sizeof(path), "configsp.dat");
    // The settings file runs first because it can name the binding configs that run next; the
    // record is copied last, once they have had their effect. The lambda holds path by reference,
    // so it must run before this function returns.
    Com_ReadPlayerProfileSettings(
        [&]
        {
            Cmd_ExecuteSingleCommand(CL_LocalClientNumFromControllerIndex(controllerIndex), controllerIndex,
                                     va("exec %s\n", path));
        });
    GamerProfile_ExecControllerBindings(controllerIndex);
    GamerProfile_CopyDvarsToRecord(controllerIndex);
}

// The binding configs run in both write states, ahead of the test for modified variables.
// PROFILE_NO_WRITE then just refreshes the record, without touching the file or the modified bits.
void GamerProfile_UpdateProfileFromDvars(int controllerIndex, profileWriteState_t writeState)
{
    if (controllerIndex != 0)
        return;
    GamerProfile_ExecControllerBindings(controllerIndex);
    if (writeState == PROFILE_WRITE_IF_CHANGED)
    {
        // Returns before the modified bits are cleared, so the change is still marked for a later
        // call.
        if (Dvar_GetInt("wii_nandStatus") == -1)
            return;
        if (!(dvar_modifiedFlags & (DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE)))
            return;
        char path[GAMER_PROFILE_PATH_SIZE];
        if (Com_HasPlayerProfile() && Com_PlayerProfileSettingsUnread())
        {
            // The stored settings could not be read: the values in use must not replace them. The
            // change stays marked, and the player is told, as for a flash failure.
            Com_BuildPlayerProfilePath(path, sizeof(path), "configsp.dat");
            Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't write %s.\n", path);
            Com_SetErrorMessage(GAME_SAVE_UNABLE_TO_ACCESS_DEVICE);
            GamerProfile_CopyDvarsToRecord(controllerIndex);
            return;
        }
        // Cleared before the write, so an archived variable changed from here on marks the
        // settings again, and a further call without a change returns at the test above.
        dvar_modifiedFlags &= ~(DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE);
        if (!Com_HasPlayerProfile())
            return;
        Com_BuildPlayerProfilePath(path, sizeof(path), "configsp.dat");
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Writing %s.\n", path);
        Com_WriteConfigToFile(0, path);
    }
    GamerProfile_CopyDvarsToRecord(controllerIndex);
}

// The variables are shared by both controllers, so a reset for one resets them for both. The
// record is zeroed and not refilled from the defaults: viewSensitivity stays 0 until the next
// copy.
void GamerProfile_ResetProfileDvars(int controllerIndex)
{
    std::memset(&gamerSettings[controllerIndex], 0, sizeof(gamerSettings[controllerIndex]));
    GamerProfile_ResetSPDvars();
    GamerProfile_ResetCommonDvars();
    GamerProfile_ResetXProfileDvars();
}

void GamerProfile_InitAllProfiles()
{
    std::memset(gamerSettings, 0, sizeof(gamerSettings));
    GamerProfile_ResetSPDvars();
    GamerProfile_ResetCommonDvars();
    GamerProfile_ResetXProfileDvars();
    // Runs the binding configs and fills record 0 from the defaults just set. The call for
    // controller 1 returns at its first test.
    GamerProfile_UpdateProfileFromDvars(0, PROFILE_NO_WRITE);
    GamerProfile_UpdateProfileFromDvars(1, PROFILE_NO_WRITE);
}

void GamerProfile_LogInProfile(int controllerIndex)
{
    gamerSettings[controllerIndex].isProfileLoggedIn = true;
}

// The login flag goes too, because the reset zeroes the whole record.
void GamerProfile_LogOutProfile(int controllerIndex)
{
    GamerProfile_ResetProfileDvars(controllerIndex);
}
