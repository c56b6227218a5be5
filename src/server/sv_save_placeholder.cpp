// Pending saves, the save handshake and the loading of saved games, with the least the loop needs until
// saved games are built: save requests are queued (and refused) as they will be, but with no game to
// save the queue is let go at the end of each step; the handshake flags pass between the threads; load
// and restart requests are recorded and cleared at a spawn, but nothing takes them, no save file can be
// read and the load commands do nothing.
#include "server/sv_local.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_save_memory.h"
#include "platform/nand_save.h"

PendingSaveList pendingSaveGlob;

char sv_save_filename[64];
int sv_map_restart;
int sv_loadScripts;

namespace
{
void SV_InitiatePendingSave(const char* filename, const char* description, const char* screenShotName,
                            SaveType saveType, unsigned int commitLevel, bool suppressPlayerNotify,
                            PendingSave* save)
{
    I_strncpyz(save->filename, filename, sizeof(save->filename));
    I_strncpyz(save->description, description, sizeof(save->description));
    I_strncpyz(save->screenShotName, screenShotName, sizeof(save->screenShotName));
    save->saveType = saveType;
    save->commitLevel = commitLevel;
    save->suppressPlayerNotify = suppressPlayerNotify;
    save->saveId = saveType == SAVE_TYPE_AUTOSAVE ? SaveMemory_GenerateSaveId() : 0;
}
} // namespace

int SV_AddPendingSave(const char* filename, const char* description, const char* screenShotName,
                      SaveType saveType, unsigned int commitLevel, bool suppressPlayerNotify)
{
    if (wii_nandStatus && wii_nandStatus->current.integer == NAND_STATUS_NO_SAVING)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Warning: Continuing without saving. Save %s ignored\n",
                         filename);
        return -4;
    }
    if (Dvar_GetInt("g_reloading"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "savegame request ignored\n");
        return -1;
    }
    if (saveType == SAVE_TYPE_AUTOSAVE)
    {
        if (pendingSaveGlob.isAutoSaving)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER,
                             "Warning: Multiple Autosaves attempted in same frame. Save %s ignored\n",
                             filename);
            return -2;
        }
        pendingSaveGlob.isAutoSaving = true;
    }
    if (pendingSaveGlob.count >= MAX_PENDING_SAVES)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Warning: Pending Saves limit exceeded. Save %s ignored\n",
                         filename);
        return -3;
    }
    PendingSave* save = &pendingSaveGlob.pendingSaves[pendingSaveGlob.count++];
    SV_InitiatePendingSave(filename, description, screenShotName, saveType, commitLevel, suppressPlayerNotify,
                           save);
    return save->saveId;
}

void SV_ClearPendingSaves()
{
    pendingSaveGlob.count = 0;
    pendingSaveGlob.isAutoSaving = false;
}

int SV_ProcessPendingSaves()
{
    SV_ClearPendingSaves();
    return 0;
}

int SV_SaveImmediately(const char* levelName, bool writeToDevice)
{
    SV_ClearPendingSaves();
    SV_AddPendingSave(levelName, "Start Level Save", "", SAVE_TYPE_AUTOSAVE, writeToDevice ? 6u : 2u, true);
    return SV_ProcessPendingSaves();
}

int SV_CheckLoadGame()
{
    return 0;
}

void SV_ClearLoadGame()
{
    sv_save_filename[0] = 0;
    sv_map_restart = 0;
    sv_loadScripts = 0;
}

bool ExtractMapStringFromSaveGame(const char* filename, char* mapName)
{
    COM_TRACE_CALL();
    return false;
}

void SV_LoadGame_f()
{
    COM_TRACE_CALL();
}

void SV_LoadGameContinue_f()
{
    COM_TRACE_CALL();
}

void SV_BeginSaveGame()
{
    if (Sys_IsMainThread())
        return;
    sv.requestSaveGame = 1;
    while (!sv.savingGame)
        Sys_Sleep(1);
}

void SV_WaitSaveGame()
{
    if (!sv.requestSaveGame)
        return;
    sv.requestSaveGame = 0;
    sv.savingGame = 1;
    while (sv.savingGame)
        Sys_Sleep(1);
}

void SV_EndSaveGame()
{
    if (Sys_IsMainThread())
        return;
    sv.savingGame = 0;
}
