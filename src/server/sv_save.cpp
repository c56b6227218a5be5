// Pending saves, the save handshake between the server thread and the main thread, and the loading of
// saved games: a save requested during a frame is queued and run at the end of the frame's game step; the
// main thread is held still while the server thread writes the client's part of a save; a load request
// becomes a map start or a restart of the running map from the save.
#include "server/sv_local.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "platform/memcard.h"
#include "platform/nand_save.h"
#include "server/sv_game.h"

#include <cstring>

// Collects save requests in pendingSaveGlob and runs them as one batch sharing one save buffer. A
// load starts when a command puts a path into sv_save_filename. SV_CheckLoadGame then has
// CheckForSaveGame take that name and find its map, and either restarts the running map or queues
// a map command. A committed save in memory is preferred to a file on the device. The threads meet
// through two flags: sv.requestSaveGame asks the main thread to stop, and sv.savingGame holds it
// until the save is written.
PendingSaveList pendingSaveGlob;

char sv_save_filename[64];
int sv_map_restart;
int sv_loadScripts;
// Set by SV_LoadGame_f and cleared by SV_LoadGameContinue_f. ReadSaveHeader looks at it on every
// call, so the last load command also decides where later headers are read from.
bool g_useDevSaveArea;

namespace
{
constexpr const char* CONSOLE_SAVE_FILE = "savegame.svg";

bool NandUnusable()
{
    // Until the status dvar exists, saving counts as usable.
    return wii_nandStatus && wii_nandStatus->current.integer == NAND_STATUS_NO_SAVING;
}

bool ServerRunning()
{
    return com_sv_running && com_sv_running->current.enabled;
}

// "internal" in any case, then "-".
bool BeginsInternal(const char* part)
{
    // The ninth character is read only once eight have matched, so a shorter string is not read
    // past its end.
    return I_strnicmp(part, "internal", 8) == 0 && part[8] == '-';
}

// Routes save-device access to the development drive for as long as it lives.
struct DevDriveRoute
{
    explicit DevDriveRoute(bool use) { MemCard_SetUseDevDrive(use); }
    // Switches the route off instead of restoring an earlier setting, so routes must not be
    // nested: the inner one would end the outer one too.
    ~DevDriveRoute() { MemCard_SetUseDevDrive(false); }
    DevDriveRoute(const DevDriveRoute&) = delete;
    DevDriveRoute& operator=(const DevDriveRoute&) = delete;
};
} // namespace

// ---- pending saves ----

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
    // Only an autosave gets an id of its own; other saves carry 0, which SV_AddPendingSave then
    // returns for them.
    save->saveId = saveType == SAVE_TYPE_AUTOSAVE ? SaveMemory_GenerateSaveId() : 0;
}

// Returns the save's id once it is queued, or a negative code when it is refused: -1 while
// reloading, -2 for a second autosave, -3 for a full queue, -4 when the flash memory cannot be
// used. Nothing is written yet; that is left to SV_ProcessPendingSaves.
int SV_AddPendingSave(const char* filename, const char* description, const char* screenShotName,
                      SaveType saveType, unsigned int commitLevel, bool suppressPlayerNotify)
{
    if (NandUnusable())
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

void AppendCommandsForInternalSave(PendingSave* save) {}

int SV_ProcessPendingSave(PendingSave* save)
{
    return G_SaveGame(save, SV_GetCheckSum());
}

int SV_ProcessPendingSaves()
{
    // While this reports non-zero the queue is left untouched, so its saves wait for a later call.
    if (G_CheckWriteCommitToDevice())
        return 0;
    if (!pendingSaveGlob.count)
        return 0;
    if (Dvar_GetInt("g_reloading"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "savegame request ignored\n");
        return 0;
    }
    if (!MemFile_AllocSaveBuffer(false))
    {
        Com_Printf(CON_CHANNEL_SERVER, "savegame request ignored - MemFile or geometry streamer busy!\n");
        return 0;
    }
    // The queue is emptied even when a save raises an error.
    struct ClearQueue
    {
        ~ClearQueue() { SV_ClearPendingSaves(); }
    } clearQueue;
    bool failed = false;
    // One failed save does not stop those queued after it; the failure is only remembered for the
    // result.
    for (int i = 0; i < pendingSaveGlob.count; ++i)
    {
        if (SV_ProcessPendingSave(&pendingSaveGlob.pendingSaves[i]))
        {
            failed = true;
            Com_Printf(CON_CHANNEL_SERVER, "SV_ProcessPendingSave failed\n");
        }
    }
    // The buffer is given back here only on failure; after a success it stays allocated when this
    // returns.
    if (failed)
        MemFile_FreeSaveBuffer();
    return failed ? 1 : 0;
}

// Drops whatever was queued, so that neither an earlier autosave nor a full queue can get this one
// refused. A result of 0 does not prove that a save was made: it is also returned when the request
// was refused and the queue stayed empty.
int SV_SaveImmediately(const char* levelName, bool writeToDevice)
{
    SV_ClearPendingSaves();
    SV_AddPendingSave(levelName, "Start Level Save", "", SAVE_TYPE_AUTOSAVE, writeToDevice ? 6u : 2u, true);
    return SV_ProcessPendingSaves();
}

// ---- the save handshake ----

void SV_BeginSaveGame()
{
    // The main thread must not wait here, since it is the one that raises savingGame in
    // SV_WaitSaveGame.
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
    // The request is taken back before savingGame is raised. In the other order the server thread
    // could finish and ask again in between, and clearing that new request would leave it waiting
    // for an answer.
    sv.requestSaveGame = 0;
    sv.savingGame = 1;
    while (sv.savingGame)
        Sys_Sleep(1);
}

void SV_EndSaveGame()
{
    if (Sys_IsMainThread())
        return;
    // Releases the main thread from its loop in SV_WaitSaveGame, so the client's part must be
    // fully written by now.
    sv.savingGame = 0;
}

// ---- names ----

bool SV_IsInternalSave(const char* name)
{
    if (BeginsInternal(name))
        return true;
    for (const char* p = name; *p; ++p)
    {
        // The mark may open any part of the path, not just the whole name: "save/Internal-1"
        // counts, "save/myinternal-1" does not.
        if ((*p == '/' || *p == '\\') && BeginsInternal(p + 1))
            return true;
    }
    return false;
}

void SV_SetLastSaveName(const char* name)
{
    // Internal saves leave the dvar alone, so it keeps naming the last save that was not internal.
    if (!SV_IsInternalSave(name))
        Dvar_SetString(sv_lastSaveGame, name);
}

bool SV_SaveMemory_IsRecentlyLoaded()
{
    return SaveMemory_IsRecentlyLoaded();
}

// ---- loading ----

bool ReadSaveHeader(const char* filename, SaveHeader* header)
{
    // Shared by all calls, so two headers must not be read at the same time.
    alignas(32) static uint8_t block[SAVE_HEADER_BLOCK_SIZE];
    int read = 0;
    {
        // Declared before the close guard and therefore destroyed after it: the file is closed
        // while the route it was opened through still holds.
        DevDriveRoute route(g_useDevSaveArea);
        fileHandle_t handle = 0;
        const int fileSize = OpenDevice(filename, &handle);
        if (fileSize < 0 || !handle)
        {
            Com_Printf(CON_CHANNEL_SERVER, "Can't find savegame %s\n", filename);
            return false;
        }
        struct CloseGuard
        {
            fileHandle_t& handle;
            ~CloseGuard() { CloseDevice(handle); }
        } close{handle};
        // A file cut short of its header is a bad save, not a failing device: the device's read of the
        // missing bytes would end the level with the flash memory's error and give up saving.
        if (fileSize >= SAVE_HEADER_BLOCK_SIZE)
            read = ReadFromDevice(block, SAVE_HEADER_BLOCK_SIZE, handle);
    }
    // Also catches the file that was too short to be read at all, for which read is still 0.
    if (read < SAVE_HEADER_BLOCK_SIZE)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Bad save read.\n");
        return false;
    }
    SaveHeader_Read(block, header);
    if (header->saveVersion != SAVE_VERSION)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Bad save version %d, expecting %d\n", header->saveVersion,
                   SAVE_VERSION);
        return false;
    }
    return true;
}

bool ExtractMapStringFromSaveGame(const char* filename, char* mapName)
{
    SaveHeader header;
    if (!ReadSaveHeader(filename, &header))
        return false;
    // The caller's mapName must have room for 256 characters. The save's campaign is put into
    // ui_campaign as well, so this does more than look up a name.
    I_strncpyz(mapName, header.mapName, 256);
    const dvar_s* campaign = Dvar_RegisterString("ui_campaign", "american", 0x1000, "Campaign");
    Dvar_SetString(campaign, header.campaign);
    return true;
}

bool CheckForSaveGame(char* mapName, char* filename)
{
    // The request is used up before it is tried, so a save that cannot be loaded is not tried
    // again on the next call. The caller's filename needs 64 characters and mapName 256.
    I_strncpyz(filename, sv_save_filename, 64);
    sv_save_filename[0] = 0;
    if (SaveMemory_IsCommittedSaveAvailable(filename, sv.checksum))
    {
        I_strncpyz(mapName, SaveMemory_GetHeader(SaveMemory_GetLastCommittedSave())->mapName, 256);
        G_SetPendingLoadName(filename);
        return true;
    }
    // Asked only after the save in memory, which can be loaded without the device.
    if (NandUnusable())
        return false;
    SaveHeader header;
    if (!ReadSaveHeader(filename, &header))
        return false;
    I_strncpyz(mapName, header.mapName, 256);
    G_SetPendingLoadName(filename);
    return true;
}

// Returns 1 when a restart or a map command was set off and 0 when there was nothing to load or
// the save could not be used. A recorded map restart goes before a named save.
int SV_CheckLoadGame()
{
    if (sv_map_restart && ServerRunning())
    {
        Dvar_SetInt(cl_paused, 1);
        struct Unpause
        {
            ~Unpause() { Dvar_SetInt(cl_paused, 0); }
        } unpause;
        SV_MapRestart(0, sv_loadScripts, !sv_loadScripts);
        return 1;
    }
    if (!sv_save_filename[0])
        return 0;
    // With no device to read from, the running map is restarted without looking at the save.
    if (NandUnusable() && ServerRunning())
    {
        SV_MapRestart(0, 0, 1);
        return 1;
    }
    char mapName[256];
    char filename[64];
    if (!CheckForSaveGame(mapName, filename))
        return 0;
    if (ServerRunning() && I_stricmp(mapName, sv_mapname->current.string) == 0)
    {
        SV_MapRestart(1, 0, 1);
        return 1;
    }
    char command[96];
    // The command is given the save's file name, not the map's. At most 63 characters and "devmap
    // " with its line end fit easily into 96.
    Com_sprintf(command, sizeof(command),
                sv_cheats && sv_cheats->current.enabled ? "devmap %s\n" : "map %s\n", filename);
    Cbuf_AddText(0, command);
    return 1;
}

void SV_ClearLoadGame()
{
    sv_save_filename[0] = 0;
    sv_map_restart = 0;
    sv_loadScripts = 0;
}

void SV_LoadGame_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "You must specify a savegame to load\n");
        return;
    }
    if (!Com_HasPlayerProfile())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Can't load a savegame without a player profile selected.\n");
        return;
    }
    const char* arg = Cmd_Argv(1);
    char name[64];
    // A path that already starts with the save folder is cut to 63 characters; any other name that
    // long is refused with a message.
    if (I_strnicmp(arg, "save", 4) == 0 && (arg[4] == '/' || arg[4] == '\\'))
        I_strncpyz(name, arg, sizeof(name));
    else
    {
        if (std::strlen(arg) >= sizeof(name))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "filename '%s' is too long", arg);
            return;
        }
        I_strncpyz(name, arg, sizeof(name));
    }
    const size_t len = std::strlen(name);
    char withExtension[64 + 4];
    // The length is tested first, because a name under four characters has no place for the
    // comparison to start. "quick" becomes "quick.svg", while "quick.SVG" is kept; the four extra
    // bytes hold the extension of a 63-character name.
    if (len < 4 || I_stricmp(name + len - 4, ".svg") != 0)
        Com_sprintf(withExtension, sizeof(withExtension), "%s.svg", name);
    else
        I_strncpyz(withExtension, name, sizeof(withExtension));
    for (char* p = withExtension; *p; ++p)
    {
        if (*p == '\\')
            *p = '/';
    }
    g_useDevSaveArea = true;
    if (Com_BuildPlayerProfilePathNoPrefix(sv_save_filename, sizeof(sv_save_filename), "%s", withExtension) >=
        int(sizeof(sv_save_filename)))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "filename '%s' is too long", withExtension);
        sv_save_filename[0] = 0;
    }
    // With a server running, the name is only recorded here. A name just cleared as too long makes
    // this call return 0 without doing anything.
    if (!ServerRunning())
        SV_CheckLoadGame();
}

void SV_LoadGameContinue_f()
{
    g_useDevSaveArea = false;
    Com_BuildPlayerProfilePathNoPrefix(sv_save_filename, sizeof(sv_save_filename), "%s", CONSOLE_SAVE_FILE);
    if (ServerRunning())
        return;
    if (!SV_CheckLoadGame())
        G_SaveError(ERR_DROP, SAVE_ERROR_GENERIC, "\x15Unable to find save.");
}
