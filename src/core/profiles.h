// Player profiles: five numbered slots in flash memory, the list of their names, the active one, and
// the flash paths of its files.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>

constexpr int PLAYER_PROFILE_COUNT = 5;
constexpr int PLAYER_PROFILE_NAME_SIZE = 32;                                                  // with its NUL
constexpr int PLAYER_PROFILE_LIST_SIZE = 4 + PLAYER_PROFILE_COUNT * PLAYER_PROFILE_NAME_SIZE; // stored bytes
constexpr char PLAYER_PROFILE_LIST_PATH[] = "NAND:/brvulv.dat";

// The list as it is held; its stored form is PLAYER_PROFILE_LIST_SIZE big-endian bytes in this order.
struct PlayerProfileList
{
    int32_t current; // slot of the active profile, -1 when none
    char names[PLAYER_PROFILE_COUNT][PLAYER_PROFILE_NAME_SIZE];
};

extern PlayerProfileList gActiveProfiles;

void Com_InitPlayerProfiles(int localClientNum);
void Com_ResetPlayerProfiles();
const char* Com_GetPlayerProfile(int localClientNum, int slot);
bool Com_IsValidPlayerProfileDir(const char* dir);
bool Com_HasPlayerProfile();
bool Com_SetPlayerProfile(int localClientNum, const char* dir);
// True while the selected profile's settings could not be read from flash (a failure other than a
// missing file): they are not to be written over until read, or reset by the player.
bool Com_PlayerProfileSettingsUnread();
// Runs `read`, which reads the selected profile's settings, and notes whether they were read. An error
// it raises goes on, with the settings noted unread.
void Com_ReadPlayerProfileSettings(const std::function<void()>& read);
bool Com_SetInitialPlayerProfile(int localClientNum);
void Com_ChangePlayerProfile(int localClientNum, const char* dir);
bool Com_NewPlayerProfile(const char* dir, const char* name);
bool Com_RenamePlayerProfile(const char* dir, const char* name);
bool Com_DeletePlayerProfile(const char* dir);

// Each returns the length written, or size when the path did not fit (out then ends at its last byte).
int Com_BuildPlayerProfilePath(char* out, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int Com_BuildPlayerProfilePathNoPrefix(char* out, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int Com_BuildPlayerProfilePathForPlayer(char* out, int size, const char* dir, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int Com_BuildPlayerProfilePath_Internal(char* out, int size, bool prefix, const char* dir, const char* format,
                                        va_list args);

// The stored form of the list, and the list from stored bytes (a shorter text reads as zeros beyond its
// end). Reading repairs what must not be trusted: a current slot outside 0-4 becomes -1, and every
// name ends within its 32 bytes.
void Com_PlayerProfileListToBytes(const PlayerProfileList* list, uint8_t* out);
void Com_PlayerProfileListFromBytes(PlayerProfileList* list, const uint8_t* bytes, int length);
