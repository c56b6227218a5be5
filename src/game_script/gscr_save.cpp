// Save, level and mission builtins. The save machinery belongs to the save memory and the server loop;
// these check the script's request, choose the save's parameters and report misuse as script errors.
#include "game_script/gscr_save.h"

#include "core/com_names.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_level_change.h"
#include "game/g_local.h"
#include "game/g_main_coop.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "game_script/gscr_message.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
// Takes a script's wish to save, commit, leave the level or set a dvar, and passes it on once it
// makes sense. A save request yields an id; GScr_SaveGameNoCommit hands it to the script, which
// gives it back to GScr_CommitSave, while GScr_SaveGame asks for a higher commit level and returns
// nothing. Level changes only fill in fields of level and name the next map, so the script goes on
// running after the call. Mission success is such a level change with a flag set afterwards.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Each request made here writes under this one name, whatever name the script gave.
constexpr const char* SAVE_FILE_NAME = "savegame.svg";
// Size of the raw and of the cleaned copy of a value, terminator included.
constexpr int MAX_DVAR_VALUE = 1536;
// The dvars GScr_SetMissionDvar accepts. Its walk stops at the null, so a new name goes before it.
const char* const missionDvarList[] = {"mis_01", "mis_difficulty", nullptr};

// Nearest millisecond with halves going up: 0.1875 s is 187.5 and becomes 188.
int RoundedMsec(float seconds)
{
    return Q_ClampedInt(floorf(seconds * 1000.0f + 0.5f));
}

void SaveGameRequest(unsigned int commitLevel, bool returnId)
{
    // Entity 0 is the first player; a checkpoint made while that player is dead would bring back a
    // dead player at each load.
    if (g_entities[0].health <= 0)
    {
        Scr_Error(SV, "Attempting to save while dead\n", false);
        return;
    }
    const unsigned int count = Scr_GetNumParam(SV);
    // The file name is fixed: the script's name is read only so that its type is checked.
    Scr_GetString(0, SV);
    const char* description = count > 1 ? Scr_GetIString(1, SV) : "";
    const char* screenShot = count > 2 ? Scr_GetString(2, SV) : "$default";
    const bool suppress = count > 3 && Scr_GetInt(3, SV) != 0;
    if (!GScr_IsSafeFileName(screenShot))
    {
        Scr_ParamError(2, "screenshot name may hold only letters, digits, '_', '-' and '.'", SV);
        return;
    }
    // A forced commit noted for an earlier save must not count for this one: GScr_CommitSave would
    // take the leftover flag as its own and return without committing.
    SaveMemory_ClearForcedCommitFlag();
    const int saveId =
        SV_AddPendingSave(SAVE_FILE_NAME, description, screenShot, SAVE_TYPE_AUTOSAVE, commitLevel, suppress);
    Scr_CheckForSaveErrors(saveId);
    if (returnId)
        Scr_AddInt(saveId, SV);
}

gentity_s* FindPlayer()
{
    // Starting from null, the search gives the first entity whose classname is the player's, or
    // null when there is none.
    return G_Find(nullptr, offsetof(gentity_s, classname), scr_const.player);
}

// The next map: true when the level change was requested.
bool ChangeLevel()
{
    const gentity_s* player = FindPlayer();
    // With no living player, or during a reload, the request is dropped without an error and
    // before its parameters are read.
    if (!player || player->health <= 0 || g_reloading->current.integer)
        return false;
    const unsigned int count = Scr_GetNumParam(SV);
    const char* mapName = Scr_GetString(0, SV);
    // An empty name is the last level's: no map follows and the game goes back to its menu.
    if (mapName[0] && !GScr_IsSafeFileName(mapName))
    {
        Scr_ParamError(0, "map name may hold only letters, digits, '_', '-' and '.'", SV);
        return false;
    }
    if (count >= 3)
    {
        level.exitTime = RoundedMsec(Scr_GetFloat(2, SV));
        if (level.exitTime < 0)
        {
            Scr_ParamError(2, "exitTime cannot be negative", SV);
            return false;
        }
    }
    // Read after the exit time has been accepted, so a refused time leaves savepersist untouched.
    if (count >= 2)
        level.savepersist = Scr_GetInt(1, SV);
    // The dvar only replaces a time that the script itself gave: 3 in the script means 3000, and
    // with the dvar at 1.5 it becomes 1500. With fewer than three parameters the dvar has no
    // effect.
    if (count >= 3 && g_changelevel_time->current.value > 0.0f)
        level.exitTime = RoundedMsec(g_changelevel_time->current.value);
    level.changelevel = 1;
    G_SetNextMap(mapName);
    return true;
}
} // namespace

// Map, screenshot and movie names all pass through here, so a change to the rule reaches each of
// them.
bool GScr_IsSafeFileName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

void Scr_CheckForSaveErrors(int saveId)
{
    if (saveId == -1)
        Scr_Error(SV, "Attempting to save during a restart.\n", false);
    else if (saveId == -2)
        Scr_Error(SV, "Attempting to save multiple times in a single frame.\n", false);
}

void GScr_SaveGame()
{
    SaveGameRequest(2, false);
}

void GScr_SaveGameNoCommit()
{
    SaveGameRequest(1, true);
}

void GScr_CommitSave()
{
    const int saveId = Scr_GetInt(0, SV);
    // A save whose body store has failed by now is no save to commit.
    SaveMemory_SettleStores();
    // A forced commit has already done the work. The flag is cleared as it is used, so it absorbs
    // one commit from the script and no more.
    if (SaveMemory_IsCommitForced())
    {
        SaveMemory_ClearForcedCommitFlag();
        return;
    }
    SaveGame* current = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    if (!SaveMemory_IsWaitingForCommit(current))
    {
        const int committedId = SaveMemory_GetHeader(SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED))->saveId;
        // Committing what is already committed is quiet, and so is a commit while the committed id
        // is 0. With 7 committed and nothing waiting, 7 returns silently and 8 is an error.
        if (committedId != saveId && committedId != 0)
            Scr_Error(SV, "Save Commit attempted with no valid committable save available", false);
        return;
    }
    const int waitingId = SaveMemory_GetHeader(current)->saveId;
    // Only the save now waiting can be committed; an id kept from an earlier request is refused.
    if (saveId != waitingId)
    {
        Scr_ErrorF(SV, "Save Commit attempted on incorrect save currentsave:%i, commit:%i", saveId,
                   waitingId);
        return;
    }
    if (!G_CommitSavedGame(saveId))
        Scr_Error(SV, "Attempting to commit an invalid save", false);
}

void GScr_IsSaveSuccessful()
{
    // Settled first, as in GScr_CommitSave, so the answer takes in a store that has failed by now.
    SaveMemory_SettleStores();
    Scr_AddBool(SaveMemory_IsSuccessful(SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT)), SV);
}

void GScr_IsSaveRecentlyLoaded()
{
    Scr_AddBool(SV_SaveMemory_IsRecentlyLoaded(), SV);
}

void GScr_ExitLevel()
{
    // Nonzero means the level is already ending: 1 stands for a map restart, and 3 is what this
    // function sets. A second request would otherwise end the level twice.
    if (level.finished)
    {
        Scr_Error(SV, level.finished == 1 ? "map_restart already called" : "exitlevel already called", false);
        return;
    }
    level.finished = 3;
    level.savepersist = Scr_GetNumParam(SV) ? Scr_GetInt(0, SV) : 0;
    SV_MatchEnd();
    ExitLevel();
}

void GScr_MakeDvarServerInfo()
{
    const char* name = Scr_GetString(0, SV);
    // A dvar that exists keeps its value and only gains the flag; the script's second parameter is
    // then ignored.
    if (const dvar_s* dvar = Dvar_FindVar(name))
    {
        Dvar_AddFlags(dvar, DVAR_CONFIG);
        return;
    }
    char value[MAX_DVAR_VALUE];
    // A localized string may be followed by further pieces, so all parameters from 1 to the last
    // form one message; a plain string is parameter 1 alone.
    if (Scr_GetType(1, SV) == VAR_LOCALIZED_STRING)
        Scr_ConstructMessageString(1, Scr_GetNumParam(SV) - 1, "Dvar Value", value, sizeof(value));
    else
        I_strncpyz(value, Scr_GetString(1, SV), sizeof(value));
    char cleaned[MAX_DVAR_VALUE];
    int n = 0;
    for (const char* c = value; *c && n < MAX_DVAR_VALUE - 1; ++c)
    {
        const char ch = I_CleanChar(*c);
        // A double quote would end the value early wherever it is written between quotes, so say
        // "hi" is stored as say 'hi'. The loop's limit keeps one place for the terminator.
        cleaned[n++] = ch == '"' ? '\'' : ch;
    }
    cleaned[n] = 0;
    Dvar_RegisterString(name, cleaned, DVAR_EXTERNAL | DVAR_CONFIG, "Script defined user info dvar");
}

void GScr_ChangeLevel()
{
    ChangeLevel();
}

void GScr_MissionSuccess()
{
    // With two parameters at most, ChangeLevel's exit-time steps, which need three, do not run
    // from here.
    if (Scr_GetNumParam(SV) > 2)
    {
        Scr_Error(SV, "missionSuccess only takes two parameters: missionSuccess(nextMap, persistent)\n",
                  false);
        return;
    }
    ChangeLevel();
    level.bMissionSuccess = 1;
}

void GScr_MissionFailed()
{
    gentity_s* player = FindPlayer();
    if (!player)
        return;
    respawn(player);
    level.bMissionFailed = 1;
}

void GScr_SetMissionDvar()
{
    const char* name = Scr_GetString(0, SV);
    bool listed = false;
    // The comparison is exact, letter case included.
    for (const char* const* entry = missionDvarList; *entry; ++entry)
        listed = listed || !std::strcmp(*entry, name);
    if (!listed)
    {
        Scr_ErrorF(SV, "Invalid mission dvar name: %s\n", name);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(name);
    if (!dvar)
    {
        Scr_ErrorF(SV, "Mission dvar has valid name, but was not found: %s\n", name);
        return;
    }
    // The dvar's own type decides how parameter 1 is read; types other than integer and string are
    // refused and nothing is changed.
    if (dvar->type == DVAR_TYPE_INT)
        Dvar_SetIntByName(name, Scr_GetInt(1, SV));
    else if (dvar->type == DVAR_TYPE_STRING)
        Dvar_SetStringByName(name, Scr_GetString(1, SV));
    else
    {
        Scr_ErrorF(SV, "Mission dvar has valid name, but invalid type: %s is of type %i\n", name, dvar->type);
        return;
    }
    // Printed after the change through the same dvar pointer, so the line shows the new value.
    Com_Printf(CON_CHANNEL_SYSTEM, " * SetMissionDvar(): \"%s\" set to \"%s\".\n", name,
               Dvar_DisplayableValue(dvar));
}
