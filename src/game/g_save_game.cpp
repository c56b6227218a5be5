// Making a save from a request: whether it may be made now, settling the save still waiting for
// commit, writing the whole save into the save memory and then committing it and copying it to the save
// device, the copy deferred until the client has stored its part.
#include "game/g_save_game.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_local.h"
#include "game/g_save_memory.h"
#include "platform/memcard.h"
#include "script/scr_saverestore.h"
#include "server/sv_local.h"

#include <cstdarg>
#include <cstdio>

SaveGame* g_pendingWriteToDevice;

namespace
{
bool PlayerAlive()
{
    return g_entities[0].health > 0;
}

bool ClientDoneSaving(const SaveGame* save)
{
    return save->isClientDoneSaving && !save->client_memFile.flush;
}
} // namespace

bool G_IsSavePossible(SaveType saveType)
{
    return saveType == SAVE_TYPE_INTERNAL || PlayerAlive();
}

void G_SaveError(errorParm_t code, int errorType, const char* fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_PrintError(CON_CHANNEL_FILES, "%s", text);
    if (errorType == SAVE_ERROR_CORRUPT_SAVE)
        Com_Error(code, "PLATFORM_ERR_SAVEGAME_BAD");
    else if (errorType == SAVE_ERROR_MISSING_DEVICE)
        Com_Error(code, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE");
    else
        Com_Error(code, "%s", text);
    Com_ErrorAbort();
}

void G_WriteToDevice(SaveGame* save)
{
    if (!save)
        return;
    Dvar_SetIntByName("cl_paused", 1);
    const int error = SaveMemory_WriteSaveToDevice(save);
    Dvar_SetIntByName("cl_paused", 0);
    if (error)
        SV_DisplaySaveErrorUI();
}

void G_QueueCurrentCommitToDevice(SaveGame* save)
{
    // A save lost with its body store has no bodies to copy into the save file.
    if (save->isStoreFailed)
    {
        SV_DisplaySaveErrorUI();
        return;
    }
    if (ClientDoneSaving(save))
        G_WriteToDevice(save);
    else
        g_pendingWriteToDevice = save;
}

bool G_CheckWriteCommitToDevice()
{
    SaveMemory_SettleStores();
    // The body store that the write waits for has failed: it would wait for ever, refusing every save.
    if (g_pendingWriteToDevice && g_pendingWriteToDevice->isStoreFailed)
    {
        g_pendingWriteToDevice = nullptr;
        SV_DisplaySaveErrorUI();
    }
    if (g_pendingWriteToDevice && ClientDoneSaving(g_pendingWriteToDevice))
    {
        SaveGame* save = g_pendingWriteToDevice;
        g_pendingWriteToDevice = nullptr;
        G_WriteToDevice(save);
    }
    return g_pendingWriteToDevice != nullptr;
}

void G_PrepareSaveMemoryForWrite(unsigned int commitLevel)
{
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    if (SaveMemory_IsWaitingForCommit(save) && PlayerAlive() && (commitLevel & 6))
        SaveMemory_ForceCommitSave(save);
    // Only the save that the commit above has just made the committed one goes to the device: a save
    // still waiting (the player is dead) is about to be written over and is a checkpoint the player may
    // never have reached, and the older save the buffer may hold would write over a newer file.
    if (SaveMemory_IsCurrentCommittedSaveValid() && (commitLevel & 4) &&
        save == SaveMemory_GetLastCommittedSave() && !SaveMemory_IsWrittenToDevice(save))
        G_QueueCurrentCommitToDevice(save);
}

bool G_WriteGame(const PendingSave* pendingSave, int checksum, SaveGame* save)
{
    Com_Printf(CON_CHANNEL_FILES, "G_WriteGame '%s' '%s'\n", pendingSave->filename, pendingSave->description);
    SaveMemory_InitializeGameSave(save);
    // An error while writing leaves no half-written save behind.
    struct RollbackGuard
    {
        SaveGame* save;
        bool keep = false;
        ~RollbackGuard()
        {
            if (!keep)
                SaveMemory_RollbackSave(save);
        }
    } guard{save};
    Scr_SaveSource(SaveMemory_GetServerMemoryFile(save), SCRIPTINSTANCE_SERVER);
    G_SaveState(true, save);
    SaveMemory_StartSegment(save, -1, true);
    if (!SaveMemory_IsSuccessful(save))
        return false;
    char path[64];
    if (!BuildCleanSavePath(path, sizeof(path), pendingSave->filename, pendingSave->saveType))
        return false;
    SaveMemory_CreateHeader(path, pendingSave->description, pendingSave->screenShotName, checksum, false,
                            pendingSave->suppressPlayerNotify, pendingSave->saveType, pendingSave->saveId,
                            save);
    CL_SaveClientData(0);
    SaveMemory_FinalizeSave(save);
    guard.keep = true;
    ++save_runCounts.written;
    return true;
}

int G_ProcessCommitActions(const PendingSave* pendingSave, SaveGame* save)
{
    if (pendingSave->commitLevel & 2)
        SaveMemory_ForceCommitSave(save);
    // As when the previous save is settled, only the committed save goes to the device: writing one that
    // still waits would mark it committed without the roles' swap. A later request that commits it sends
    // it then.
    if ((pendingSave->commitLevel & 4) && save == SaveMemory_GetLastCommittedSave())
    {
        const bool devDrive = pendingSave->saveType != SAVE_TYPE_AUTOSAVE;
        if (devDrive)
            MemCard_SetUseDevDrive(true);
        G_QueueCurrentCommitToDevice(save);
        if (devDrive)
            MemCard_SetUseDevDrive(false);
    }
    return 0;
}

int G_SaveGame(const PendingSave* pendingSave, int checksum)
{
    if (!G_IsSavePossible(pendingSave->saveType))
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_SaveGame: G_IsSavePossible failed\n");
        return 1;
    }
    G_PrepareSaveMemoryForWrite(pendingSave->commitLevel);
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    if (!G_WriteGame(pendingSave, checksum, save))
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_SaveGame: G_WriteGame failed\n");
        return 1;
    }
    return G_ProcessCommitActions(pendingSave, save);
}

bool G_CommitSavedGame(int ignored)
{
    return SaveMemory_CommitSave(SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT));
}
