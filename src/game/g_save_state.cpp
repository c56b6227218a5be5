// The server body of a save: its initial state (weapons, items and config strings in the order they
// were registered), which the level start reads before it sets the level's assets up.
#include "game/g_save_state.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"
#include "platform/memcard.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <cstring>

char g_pendingLoadName[64];
SaveGame* g_pendingClientLoad;

namespace
{
struct ConfigstringRange
{
    int first;
    int count;
};

// The config strings a save restores at the level start, in the order they are stored.
constexpr ConfigstringRange initConfigstrings[] = {
    {1436, 512}, {2204, 196}, {2400, 256}, {1948, 256}, {2704, 128}, {363, 1023}, {1395, 1},
    {6, 1},      {7, 1},      {8, 1},      {1429, 1},   {1432, 1},   {1431, 1},   {275, 16},
    {291, 8},    {299, 32},   {331, 32},   {1386, 8},   {9, 1},      {2858, 32},  {273, 2},
};
constexpr int MODEL_CONFIGSTRINGS = 1436;

// The ranges a level start clears when it does not restart.
constexpr ConfigstringRange clearedConfigstrings[] = {
    {2204, 196}, {2400, 256}, {1948, 256}, {2704, 128}, {363, 1023}, {1395, 1}, {275, 16}, {291, 8},
    {1386, 8},   {6, 1},      {7, 1},      {8, 1},      {1429, 1},   {1432, 1}, {299, 32},
};

constexpr int CONFIGSTRING_MAX = 1024;
constexpr int BUNDLE_ENTRIES = 100;
constexpr int BUNDLE_AREA = 32768;
} // namespace

void G_ClearConfigstrings(int first, int count)
{
    for (int i = 0; i < count; ++i)
        SV_SetConfigstring(first + i, "");
}

void G_ClearAllConfigstrings()
{
    for (const ConfigstringRange& r : clearedConfigstrings)
        G_ClearConfigstrings(r.first, r.count);
}

void G_RestartNecessaryConfigstrings()
{
    G_ClearConfigstrings(7, 1);
    G_ClearConfigstrings(8, 1);
}

void G_SetPendingLoadName(const char* filename)
{
    I_strncpyz(g_pendingLoadName, filename, sizeof(g_pendingLoadName));
}

// ---- segment 1 ----

void G_SaveItems(SaveGame* save)
{
    for (int i = 1; i < BG_MAX_WEAPONS; ++i)
    {
        if (!IsItemRegistered(i))
            continue;
        G_SaveWriteByte(0, save);
        WriteItemIndex(i, save);
    }
    G_SaveWriteByte(1, save);
}

void G_SaveConfigstrings(int first, int count, SaveGame* save)
{
    char text[CONFIGSTRING_MAX];
    for (int i = 0; i < count; ++i)
    {
        SV_GetConfigstring(first + i, text, sizeof(text));
        WriteCStyleString(text, CONFIGSTRING_MAX, save);
    }
}

void G_SaveInitConfigstrings(SaveGame* save)
{
    for (const ConfigstringRange& r : initConfigstrings)
        G_SaveConfigstrings(r.first, r.count, save);
}

void G_SaveInitState(SaveGame* save)
{
    SaveMemory_StartSegment(save, 1, true);
    const int count = int(BG_GetNumWeapons());
    G_SaveWriteInt(count, save);
    for (int i = 1; i < count; ++i)
        WriteCStyleString(BG_GetWeaponDef(unsigned(i))->szInternalName, 256, save);
    G_SaveItems(save);
    G_SaveInitConfigstrings(save);
}

int G_LoadWeapons(SaveGame* save)
{
    const int count = G_SaveReadInt(save);
    if (count < 0 || count > BG_MAX_WEAPONS)
        G_SaveBad();
    for (int i = 1; i < count; ++i)
    {
        char name[256];
        ReadCStyleString(name, sizeof(name), save);
        if (int(BG_GetWeaponIndexForName(name, G_RegisterWeapon)) != i)
        {
            Com_Printf(CON_CHANNEL_FILES, "Weapon index mismatch for '%s'\n", name);
            return 0;
        }
    }
    return 1;
}

void G_LoadItems(SaveGame* save)
{
    while (!G_SaveReadByte(save))
        ReadItemIndex(save);
}

void G_LoadConfigstrings(int first, int count, SaveGame* save)
{
    static char area[BUNDLE_AREA];
    configstringBundle bundle[BUNDLE_ENTRIES];
    int pending = 0;
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        if (pending == BUNDLE_ENTRIES || used + CONFIGSTRING_MAX > BUNDLE_AREA)
        {
            SV_SetConfigstringBundle(bundle, pending, true);
            pending = 0;
            used = 0;
        }
        char* text = area + used;
        ReadCStyleString(text, CONFIGSTRING_MAX, save);
        bundle[pending++] = {first + i, text};
        used += int(std::strlen(text)) + 1;
    }
    if (pending)
        SV_SetConfigstringBundle(bundle, pending, true);
}

void G_LoadModelPrecacheList(SaveGame* save)
{
    for (int i = 0; i < MAX_GAME_MODELS; ++i)
    {
        char name[CONFIGSTRING_MAX];
        SV_GetConfigstring(MODEL_CONFIGSTRINGS + i, name, sizeof(name));
        // A slot the saved game left empty names no model to look up.
        cached_models[i] = name[0] ? SV_XModelGet(name) : nullptr;
        level.modelMap[i] = name[0] ? uint16_t(G_ModelIndex(name)) : 0;
    }
}

void G_LoadInitConfigstrings(SaveGame* save)
{
    for (const ConfigstringRange& r : initConfigstrings)
    {
        G_LoadConfigstrings(r.first, r.count, save);
        if (r.first == MODEL_CONFIGSTRINGS)
            G_LoadModelPrecacheList(save);
    }
}

void G_InitLoadGame(SaveGame* save)
{
    G_LoadInitConfigstrings(save);
}

// ---- after a failed load ----

int G_LoadErrorCleanup()
{
    // A save is loaded from the committed role: both the committed save in memory and a save read from the
    // device are taken as committed before their load begins.
    SaveGame* current = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    SaveGame* committed = SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED);
    SaveGame* failed = current && SaveMemory_IsLoading(current)       ? current
                       : committed && SaveMemory_IsLoading(committed) ? committed
                                                                      : nullptr;
    if (!failed)
        return 0;
    Com_InitDObj();
    SaveMemory_CleanupSaveMemory();
    // The half-read save is loading no more, so a later shutdown frees its level again.
    SaveMemory_RollbackSave(failed);
    return 1;
}

// ---- finding the save ----

void G_PreLoadGame(int checksum, int* useLoadedSourceFiles, SaveGame** save)
{
    const bool tookBuffer = MemFile_AllocSaveBuffer(true);
    try
    {
        fileHandle_t handle = 0;
        // The file stays open only until the bodies are in memory, however the preparing ends.
        struct CloseGuard
        {
            fileHandle_t& handle;
            ~CloseGuard()
            {
                if (handle)
                    CloseDevice(handle);
            }
        } closeGuard{handle};
        SaveMemory_SettleStores();
        if (SaveMemory_IsCommittedSaveAvailable(g_pendingLoadName, checksum))
            *save = SaveMemory_GetLastCommittedSave();
        else
            handle = SaveMemory_ReadLoadFromDevice(g_pendingLoadName, checksum, *useLoadedSourceFiles, save);
        g_pendingClientLoad = *save;
        SV_SetLastSaveName(g_pendingLoadName);
        const SaveHeader* header = SaveMemory_GetHeader(*save);
        SaveMemory_InitializeLoad(*save, header->server_bodySize, header->client_bodySize);
        SaveMemory_MoveToSegment(*save, -1, true);
        if (!SaveMemory_IsSuccessful(*save))
            G_SaveError(ERR_DROP, SAVE_ERROR_CORRUPT_SAVE, "\x15The save file has become corrupted.\n");
    }
    catch (const ComErrorUnwind&)
    {
        // A refused load leaves no save being loaded and gives the save buffer back, so the level's end
        // and the next spawn find the memory as a new level leaves it.
        *save = nullptr;
        g_pendingClientLoad = nullptr;
        SaveMemory_CleanupSaveMemory();
        if (tookBuffer)
            MemFile_FreeSaveBuffer();
        throw;
    }
}
