// Player profiles: the list of the five slots in memory and in "brvulv.dat", the active profile, and
// the flash paths of a profile's files. Every change of the list rewrites the list file at once, so the
// two stay equal.
#include "core/profiles.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/q_shared.h"
#include "host/nand/nand.h"
#include "platform/gamer_profile.h"
#include "platform/wii_nand_errors.h"

#include <cstdio>
#include <cstring>

PlayerProfileList gActiveProfiles;

// The selected profile's settings could not be read from flash. The values in use are then the
// defaults, and writing them would destroy the stored settings: no settings are written until they
// have been read, or the player has reset them.
static bool s_profileSettingsUnread;

constexpr int PROFILE_PATH_SIZE = 64;
constexpr int PROFILE_DELETED_FILE_SIZE = 64; // the zero bytes an emptied profile file holds

static const dvar_s* ui_playerProfileAlreadyChosen;
static const dvar_s* com_playerProfile;
static const dvar_s* com_playerProfileSlot;

static const char* const s_profileFiles[] = {"%s/common.dat", "%s/configsp.dat", "%s/configmp.dat",
                                             "%s/mpstats.dat", "%s/savegame.svg"};

void Com_PlayerProfileListToBytes(const PlayerProfileList* list, uint8_t* out)
{
    uint32_t current = uint32_t(list->current);
    out[0] = uint8_t(current >> 24);
    out[1] = uint8_t(current >> 16);
    out[2] = uint8_t(current >> 8);
    out[3] = uint8_t(current);
    std::memcpy(out + 4, list->names, sizeof(list->names));
}

void Com_PlayerProfileListFromBytes(PlayerProfileList* list, const uint8_t* bytes, int length)
{
    uint8_t stored[PLAYER_PROFILE_LIST_SIZE] = {};
    if (length > 0)
        std::memcpy(stored, bytes,
                    size_t(length < PLAYER_PROFILE_LIST_SIZE ? length : PLAYER_PROFILE_LIST_SIZE));
    list->current = int32_t(uint32_t(stored[0]) << 24 | uint32_t(stored[1]) << 16 | uint32_t(stored[2]) << 8 |
                            uint32_t(stored[3]));
    if (list->current < 0 || list->current >= PLAYER_PROFILE_COUNT)
        list->current = -1;
    std::memcpy(list->names, stored + 4, sizeof(list->names));
    for (char* name : list->names)
        name[PLAYER_PROFILE_NAME_SIZE - 1] = 0;
}

static void Com_WritePlayerProfileList()
{
    uint8_t bytes[PLAYER_PROFILE_LIST_SIZE];
    Com_PlayerProfileListToBytes(&gActiveProfiles, bytes);
    FS_WriteFile(PLAYER_PROFILE_LIST_PATH, bytes, sizeof(bytes));
}

void Com_ResetPlayerProfiles()
{
    std::memset(&gActiveProfiles, 0, sizeof(gActiveProfiles));
    gActiveProfiles.current = -1;
    s_profileSettingsUnread = false;
}

bool Com_PlayerProfileSettingsUnread()
{
    return s_profileSettingsUnread;
}

void Com_ReadPlayerProfileSettings(const std::function<void()>& read)
{
    s_profileSettingsUnread = true; // stays so when the read raises an error
    gLastNANDError = NAND_RESULT_OK;
    read();
    // A missing file holds nothing to lose; any other flash failure, even one the system error screen
    // has taken over, left the settings unread.
    s_profileSettingsUnread = gLastNANDError != NAND_RESULT_OK && gLastNANDError != NAND_RESULT_NOEXISTS;
}

void Com_InitPlayerProfiles(int localClientNum)
{
    COM_TRACE_CALL();
    ui_playerProfileAlreadyChosen = Dvar_RegisterInt("ui_playerProfileAlreadyChosen", 1, 0, 1, 0x200,
                                                     "true if player profile has been selected.");
    DvarValue reset = ui_playerProfileAlreadyChosen->reset;
    reset.integer = 1;
    Dvar_ChangeResetValue(ui_playerProfileAlreadyChosen, reset);
    com_playerProfile = Dvar_RegisterString("com_playerProfile", "", DVAR_ROM, "Player profile");
    com_playerProfileSlot =
        Dvar_RegisterInt("com_playerProfileSlot", -1, -1, 4, DVAR_ROM, "Player profile slot");
    Com_ResetPlayerProfiles();
}

// A slot outside the list has no name.
const char* Com_GetPlayerProfile(int localClientNum, int slot)
{
    if (slot < 0 || slot >= PLAYER_PROFILE_COUNT)
        return "";
    return gActiveProfiles.names[slot];
}

bool Com_IsValidPlayerProfileDir(const char* dir)
{
    return dir && dir[0] >= '0' && dir[0] < '0' + PLAYER_PROFILE_COUNT && dir[1] == 0;
}

bool Com_HasPlayerProfile()
{
    return Dvar_GetString("com_playerProfile")[0] != 0;
}

bool Com_SetPlayerProfile(int localClientNum, const char* dir)
{
    int slot = dir[0] - '0';
    Dvar_SetIntByName("com_playerProfileSlot", slot);
    Dvar_SetStringByName("com_playerProfile", gActiveProfiles.names[slot]);
    char config[PROFILE_PATH_SIZE];
    Com_BuildPlayerProfilePath(config, sizeof(config), "configsp.dat");
    Com_ReadPlayerProfileSettings([&] { Com_ExecStartupConfigs(localClientNum, config); });
    if (!Dvar_GetString("name")[0])
        Dvar_SetStringByName("name", gActiveProfiles.names[slot]);
    return true;
}

bool Com_SetInitialPlayerProfile(int localClientNum)
{
    void* data;
    int length = FS_ReadCheckedFile(PLAYER_PROFILE_LIST_PATH, &data);
    if (length < 0)
        return false;
    Com_PlayerProfileListFromBytes(&gActiveProfiles, static_cast<const uint8_t*>(data),
                                   length - int(sizeof(CheckedFileHeader)));
    FS_FreeCheckedFile(data);
    char dir[2] = {char('0' + gActiveProfiles.current), 0};
    if (!Com_IsValidPlayerProfileDir(dir))
        return false;
    return Com_SetPlayerProfile(localClientNum, dir);
}

void Com_ChangePlayerProfile(int localClientNum, const char* dir)
{
    if (!Com_IsValidPlayerProfileDir(dir))
        return;
    int slot = dir[0] - '0';
    if (slot == gActiveProfiles.current)
        return;
    gActiveProfiles.current = slot;
    Com_WritePlayerProfileList();
    Dvar_ResetDvars(0xFFFF, DVAR_SOURCE_EXTERNAL);
    Com_SetPlayerProfile(localClientNum, dir);
    GamerProfile_UpdateProfileFromDvars(localClientNum, PROFILE_NO_WRITE);
    if (Dvar_AnyLatchedValues())
        Cbuf_AddText(localClientNum, "snd_restart\n");
}

static void Com_StorePlayerProfileName(int slot, const char* name)
{
    I_strncpyz(gActiveProfiles.names[slot], name, PLAYER_PROFILE_NAME_SIZE);
}

// A directory outside 0-4 would store past the list: it is refused.
bool Com_NewPlayerProfile(const char* dir, const char* name)
{
    if (!Com_IsValidPlayerProfileDir(dir))
        return false;
    int slot = dir[0] - '0';
    Com_StorePlayerProfileName(slot, name);
    Com_WritePlayerProfileList();
    char path[PROFILE_PATH_SIZE];
    Com_sprintf(path, sizeof(path), "NAND:/%d/%s", slot, "configsp.dat");
    Com_WriteDefaultsToFile(path);
    // The player made the profile anew: its stored settings are the defaults now.
    if (slot == Dvar_GetInt("com_playerProfileSlot"))
        s_profileSettingsUnread = false;
    return true;
}

bool Com_RenamePlayerProfile(const char* dir, const char* name)
{
    if (!Com_IsValidPlayerProfileDir(dir))
        return false;
    Com_StorePlayerProfileName(dir[0] - '0', name);
    Com_WritePlayerProfileList();
    return true;
}

bool Com_DeletePlayerProfile(const char* dir)
{
    if (!Com_IsValidPlayerProfileDir(dir))
        return false;
    int slot = dir[0] - '0';
    std::memset(gActiveProfiles.names[slot], 0, PLAYER_PROFILE_NAME_SIZE);
    if (slot == gActiveProfiles.current)
    {
        Dvar_SetStringByName("com_playerProfile", "");
        Dvar_SetIntByName("com_playerProfileSlot", -1);
        Dvar_SetStringByName("name", "");
        gActiveProfiles.current = -1;
        s_profileSettingsUnread = false;
    }
    Com_WritePlayerProfileList();
    char folder[PROFILE_PATH_SIZE];
    Com_sprintf(folder, sizeof(folder), "NAND:/%s", dir);
    // Flash files are never removed, only emptied: the save area keeps its pre-sized set.
    static const uint8_t empty[PROFILE_DELETED_FILE_SIZE] = {};
    for (const char* file : s_profileFiles)
    {
        char path[PROFILE_PATH_SIZE];
        Com_sprintf(path, sizeof(path), file, folder);
        FS_WriteFile(path, empty, sizeof(empty));
    }
    return true;
}

// ---- paths -----------------------------------------------------------------------------------------

int Com_BuildPlayerProfilePath_Internal(char* out, int size, bool prefix, const char* dir, const char* format,
                                        va_list args)
{
    int head = snprintf(out, size_t(size), "%s%s%s/", prefix ? "NAND:" : "", prefix ? "/" : "", dir);
    if (head < 0 || head >= size - 1)
        return size;
    int tail = vsnprintf(out + head, size_t(size - head), format, args);
    if (tail < 0 || head + tail >= size)
    {
        out[size - 1] = 0;
        return size;
    }
    return head + tail;
}

// The active profile's directory, or null when flash memory is given up and paths carry none.
static const char* Com_ActivePlayerProfileDir(char* dir)
{
    if (Dvar_GetInt("wii_nandStatus") == -1)
        return nullptr;
    const dvar_s* slotVar = Dvar_FindVar("com_playerProfileSlot");
    int slot = slotVar ? Dvar_GetInt("com_playerProfileSlot") : -1;
    if (slot < 0 || slot >= PLAYER_PROFILE_COUNT)
        Com_Error(ERR_DROP,
                  "Tried to use a player profile before it was set.  This is probably a menu bug.\n");
    dir[0] = char('0' + slot);
    dir[1] = 0;
    return dir;
}

// With no profile directory (flash memory given up) the path is the formatted text alone.
static int Com_BuildActivePlayerProfilePath(char* out, int size, bool prefix, const char* dir,
                                            const char* format, va_list args)
{
    if (dir)
        return Com_BuildPlayerProfilePath_Internal(out, size, prefix, dir, format, args);
    int length = vsnprintf(out, size_t(size), format, args);
    return length < 0 || length >= size ? size : length;
}

// The directory is found before the arguments are taken: its error unwinds past no open va_list.
int Com_BuildPlayerProfilePath(char* out, int size, const char* format, ...)
{
    char dirText[2];
    const char* dir = Com_ActivePlayerProfileDir(dirText);
    va_list args;
    va_start(args, format);
    int length = Com_BuildActivePlayerProfilePath(out, size, true, dir, format, args);
    va_end(args);
    return length;
}

int Com_BuildPlayerProfilePathNoPrefix(char* out, int size, const char* format, ...)
{
    char dirText[2];
    const char* dir = Com_ActivePlayerProfileDir(dirText);
    va_list args;
    va_start(args, format);
    int length = Com_BuildActivePlayerProfilePath(out, size, false, dir, format, args);
    va_end(args);
    return length;
}

int Com_BuildPlayerProfilePathForPlayer(char* out, int size, const char* dir, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = Com_BuildPlayerProfilePath_Internal(out, size, true, dir, format, args);
    va_end(args);
    return length;
}
