// The save memory: the committed save and the save being written, so a checkpoint needs no wait for
// flash memory and a level restarts from its last checkpoint without reading a file.
#include "game/g_save_memory.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "platform/sys_services.h"
#include "script/scr_gamevars.h"
#include "server/sv_game.h"

#include <climits>
#include <cstring>

SaveMemoryGlob saveMemoryGlob;
int g_saveId;
SaveRunCounts save_runCounts;

namespace
{
MemoryFile* SaveMemory_Body(SaveGame* save, bool server)
{
    return server ? &save->server_memFile : &save->client_memFile;
}
} // namespace

void SaveMemory_ClearSaveGame(SaveGame* save, bool isUsingGlobalBuffer)
{
    std::memset(static_cast<void*>(save), 0, sizeof(*save));
    save->isUsingGlobalBuffer = isUsingGlobalBuffer;
}

void SaveMemory_ResetGameBuffers()
{
    // A failure of the old bodies' stores would otherwise be laid on the cleared records.
    SaveMemory_SettleStores();
    SaveMemory_ClearSaveGame(&saveMemoryGlob.game0, true);
    SaveMemory_ClearSaveGame(&saveMemoryGlob.game1, true);
    saveMemoryGlob.game0.server_memFile.filename = "/tmp/save0/sv_save.svg";
    saveMemoryGlob.game0.client_memFile.filename = "/tmp/save0/cl_save.svg";
    saveMemoryGlob.game1.server_memFile.filename = "/tmp/save1/sv_save.svg";
    saveMemoryGlob.game1.client_memFile.filename = "/tmp/save1/cl_save.svg";
    saveMemoryGlob.committedGameSave = &saveMemoryGlob.game0;
    saveMemoryGlob.currentGameSave = &saveMemoryGlob.game1;
}

void SaveMemory_InitializeSaveSystem()
{
    COM_TRACE_CALL();
    SaveMemory_ResetGameBuffers();
    saveMemoryGlob.recentLoadTime = 0;
    saveMemoryGlob.hasLoaded = false;
}

void SaveMemory_ShutdownSaveSystem()
{
    saveMemoryGlob.committedGameSave = nullptr;
    saveMemoryGlob.currentGameSave = nullptr;
}

SaveGame* SaveMemory_GetSaveHandle(SaveHandleType type)
{
    if (type == SAVE_HANDLE_CURRENT)
        return saveMemoryGlob.currentGameSave;
    if (type == SAVE_HANDLE_COMMITTED)
        return saveMemoryGlob.committedGameSave;
    return nullptr;
}

SaveGame* SaveMemory_GetLastCommittedSave()
{
    return saveMemoryGlob.committedGameSave;
}

MemoryFile* SaveMemory_GetServerMemoryFile(SaveGame* save)
{
    return &save->server_memFile;
}

MemoryFile* SaveMemory_GetClientMemoryFile(SaveGame* save)
{
    return &save->client_memFile;
}

SaveHeader* SaveMemory_GetHeader(SaveGame* save)
{
    return &save->header;
}

int SaveMemory_NextSaveId(int saveId)
{
    return saveId > 0 && saveId < INT_MAX ? saveId + 1 : 1;
}

int SaveMemory_GenerateSaveId()
{
    g_saveId = SaveMemory_NextSaveId(g_saveId);
    return g_saveId;
}

// Opening a body for writing opens its segment 0.
void SaveMemory_InitializeGameSave(SaveGame* save)
{
    MemFile_InitForWriting(&save->server_memFile, false, false, false);
    MemFile_InitForWriting(&save->client_memFile, true, false, false);
    save->saveState = SAVING;
    saveMemoryGlob.recentLoadTime = 0;
    saveMemoryGlob.hasLoaded = false;
    save->isClientDoneSaving = false;
    save->isStoreFailed = false;
}

void SaveMemory_StartSegment(SaveGame* save, int index, bool server)
{
    MemFile_StartSegment(SaveMemory_Body(save, server), index);
}

void SaveMemory_MoveToSegment(SaveGame* save, int segment, bool server)
{
    MemFile_MoveToSegment(SaveMemory_Body(save, server), segment);
}

void SaveMemory_SaveWrite(const void* data, int len, SaveGame* save, bool server)
{
    // The memory file's inline writer stages small writes in its cache and sends the rest through the
    // general writer, which flushes the cache first.
    MemFile_WriteData(SaveMemory_Body(save, server), len, data);
}

void SaveMemory_LoadRead(void* dest, int len, SaveGame* save, bool server)
{
    MemFile_ReadData(SaveMemory_Body(save, server), len, dest);
}

void SaveMemory_CreateHeader(const char* cleanUserName, const char* description, const char* screenshot,
                             int checksum, bool unused, bool suppressPlayerNotify, SaveType saveType,
                             int saveId, SaveGame* save)
{
    SaveHeader* header = &save->header;
    std::memset(static_cast<void*>(header), 0, sizeof(*header));
    header->internalSave = saveType == SAVE_TYPE_INTERNAL;
    save->suppressPlayerNotify = suppressPlayerNotify;
    header->saveVersion = SAVE_VERSION;
    const dvar_s* mapname = Dvar_RegisterString("mapname", "", 0x44, "The current map name");
    I_strncpyz(header->mapName, mapname->current.string, sizeof(header->mapName));
    header->saveId = saveId;
    I_strncpyz(header->buildNumber, getBuildNumber(), sizeof(header->buildNumber));
    header->gameCheckSum = checksum;
    header->saveCheckSum = 0;
    Scr_GetChecksum(header->scrCheckSum, SCRIPTINSTANCE_SERVER);
    const dvar_s* campaign = Dvar_RegisterString("ui_campaign", "american", 0x1000, "The current campaign");
    I_strncpyz(header->campaign, campaign->current.string, sizeof(header->campaign));
    I_strncpyz(header->screenShotName, screenshot ? screenshot : "", sizeof(header->screenShotName));
    I_strncpyz(header->filename, cleanUserName, sizeof(header->filename));
    I_strncpyz(header->description, description ? description : "", sizeof(header->description));

    const gentity_s* player = &g_entities[0];
    const int maxHealth = player->client ? player->client->sess.maxHealth : 0;
    int health = 1;
    if (player->health && maxHealth)
    {
        health = static_cast<int>(static_cast<float>(player->health * 100) / static_cast<float>(maxHealth));
        health = health < 1 ? 1 : health > 100 ? 100 : health;
    }
    header->health = health;
    header->skill = Dvar_GetInt("g_gameskill");
    Com_RealTime(&header->time);
    header->server_bodySize = MemFile_CopySegments(&save->server_memFile, 0, nullptr);
    save->isWrittenToDevice = false;
}

void SaveMemory_FinalizeSave(SaveGame* save)
{
    MemFile_FinalizeWriting(&save->server_memFile, false);
    MemFile_FinalizeWriting(&save->client_memFile, true);
    save->saveState = AWAITING_COMMIT;
    if (!save->isUsingGlobalBuffer)
        SaveMemory_FreeMemory(save);
}

bool SaveMemory_IsSuccessful(SaveGame* save)
{
    return !save->server_memFile.memoryOverflow && !save->client_memFile.memoryOverflow &&
           !save->isStoreFailed;
}

SaveGame* SaveMemory_SettleStores()
{
    MemFileStoreFailure failure;
    if (!MemFile_TakeStoreFailure(&failure))
        return nullptr;
    Com_PrintError(CON_CHANNEL_FILES, "MemFile_StoreHandler: %s: %d\n", failure.filename, failure.result);
    // Only while the body is still the lost one: unstored (flush set) and without its buffer. A record
    // cleared or written again since holds another save, which the failure is not about.
    const MemoryFile* lost = failure.file;
    if (!lost || !lost->flush || lost->buffer)
        return nullptr;
    SaveGame* save = nullptr;
    for (SaveGame* record : {&saveMemoryGlob.game0, &saveMemoryGlob.game1})
    {
        if (lost == &record->server_memFile || lost == &record->client_memFile)
            save = record;
    }
    if (!save)
        return nullptr;
    // Its body is neither in memory nor in flash: a commit, a restart from it or its copy into the save
    // file would give the player another save's bodies. A save being loaded keeps its state: its load
    // ends as it would, and the mark keeps it from being used again.
    save->isStoreFailed = true;
    if (save->saveState == AWAITING_COMMIT || save->saveState == COMMITTED)
        save->saveState = MEMCLEAR;
    return save;
}

bool SaveMemory_IsLoading(SaveGame* save)
{
    return save->saveState == LOADING;
}

bool SaveMemory_IsWaitingForCommit(SaveGame* save)
{
    return save->saveState == AWAITING_COMMIT;
}

bool SaveMemory_IsCurrentCommittedSaveValid()
{
    return saveMemoryGlob.committedGameSave && saveMemoryGlob.committedGameSave->saveState == COMMITTED;
}

bool SaveMemory_IsWrittenToDevice(SaveGame* save)
{
    return save->isWrittenToDevice;
}

bool SaveMemory_CommitSave(SaveGame* save)
{
    if (save->saveState != AWAITING_COMMIT)
    {
        Com_Printf(CON_CHANNEL_FILES, "Attempting to commit an invalid save buffer\n");
        return false;
    }
    SaveGame* former = saveMemoryGlob.committedGameSave;
    saveMemoryGlob.committedGameSave = saveMemoryGlob.currentGameSave;
    saveMemoryGlob.currentGameSave = former;
    saveMemoryGlob.committedGameSave->saveState = COMMITTED;
    ++save_runCounts.committed;
    SV_SetLastSaveName(save->header.filename);
    if (!save->suppressPlayerNotify)
        SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, "S");
    return true;
}

bool SaveMemory_ForceCommitSave(SaveGame* save)
{
    saveMemoryGlob.isCommitForced = true;
    return SaveMemory_CommitSave(save);
}

bool SaveMemory_IsCommitForced()
{
    return saveMemoryGlob.isCommitForced;
}

void SaveMemory_ClearForcedCommitFlag()
{
    saveMemoryGlob.isCommitForced = false;
}

void SaveMemory_ClientCommit()
{
    SaveGame* former = saveMemoryGlob.committedGameSave;
    saveMemoryGlob.committedGameSave = saveMemoryGlob.currentGameSave;
    saveMemoryGlob.currentGameSave = former;
    saveMemoryGlob.committedGameSave->saveState = COMMITTED;
}

void SaveMemory_RollbackSave(SaveGame* save)
{
    // A save read only in part is no save to commit or load again either.
    if (save->saveState == AWAITING_COMMIT || save->saveState == LOADING)
        save->saveState = MEMCLEAR;
}

void SaveMemory_CleanupSaveMemory()
{
    if (saveMemoryGlob.currentGameSave)
        SaveMemory_RollbackSave(saveMemoryGlob.currentGameSave);
}

void SaveMemory_FreeMemory(SaveGame* save)
{
    if (save->server_memFile.buffer)
        MemFile_Shutdown(&save->server_memFile);
    if (save->client_memFile.buffer)
        MemFile_Shutdown(&save->client_memFile);
    save->saveState = MEMCLEAR;
}

void SaveMemory_InitializeLoad(SaveGame* save, int serverBodySize, int clientBodySize)
{
    MemoryFile* server = &save->server_memFile;
    MemFile_InitForReading(server, false, false);
    // A body reloaded from its flash file fills the whole save buffer: reads end where the header says
    // the body does, not in what lies after it. A size of 0 gives no bound.
    if (serverBodySize > 0 && serverBodySize < server->bufferSize)
    {
        server->bufferSize = serverBodySize;
        MemFile_MoveToSegment(server, 0);
    }
    save->saveState = LOADING;
}

void SaveMemory_FinalizeLoad(SaveGame* save)
{
    MemFile_FinalizeReading(&save->server_memFile, false);
    if (save->isUsingGlobalBuffer)
    {
        save->saveState = COMMITTED;
        saveMemoryGlob.recentLoadTime = Sys_Milliseconds();
        saveMemoryGlob.hasLoaded = true;
    }
    else
        SaveMemory_FreeMemory(save);
}

void SaveMemory_FinalizeSaveCommit(SaveGame* save)
{
    save->saveState = COMMITTED;
}

bool SaveMemory_IsRecentlyLoaded()
{
    // Without a load, a clock still below 2 s since its start is no recent load.
    return saveMemoryGlob.hasLoaded &&
           static_cast<uint32_t>(Sys_Milliseconds() - saveMemoryGlob.recentLoadTime) < 2000u;
}

bool SaveMemory_IsCommittedSaveAvailable(const char* filename, int checksum)
{
    if (g_useDevSaveArea)
        return false;
    const SaveGame* committed = saveMemoryGlob.committedGameSave;
    if (!committed || committed->isStoreFailed || !committed->header.filename[0] ||
        committed->header.gameCheckSum != checksum)
        return false;
    // A committed save of another name is not the save asked for.
    return filename && I_stricmp(committed->header.filename, filename) == 0;
}
