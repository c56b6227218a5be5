// The save memory: two save-game records in the roles of the committed save and the save being written,
// each a server body, a client body and a fixed header.
#pragma once

#include "core/files.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "game/g_server.h"

#include <cstdint>

constexpr int SAVE_VERSION = 293;

enum SaveBufferState : int
{
    MEMCLEAR = 0,
    MEMALLOCATING = 1,
    MEMALLOCATED = 2,
    SAVING = 3,
    AWAITING_COMMIT = 4,
    COMMITTED = 5,
    LOADING = 6,
};

enum SaveErrorType : int
{
    SAVE_ERROR_MISSING_DEVICE = 0,
    SAVE_ERROR_CORRUPT_SAVE = 1,
    SAVE_ERROR_GENERIC = 2, // any other: the formatted text itself is raised
};

enum SaveHandleType : int
{
    SAVE_HANDLE_CURRENT = 0,
    SAVE_HANDLE_COMMITTED = 1,
};

struct SaveHeader
{
    int saveVersion;
    int gameCheckSum;
    int saveCheckSum;
    int saveId;
    bool isUsingScriptChecksum;
    int scrCheckSum[3];
    char mapName[256];
    char buildNumber[128];
    char campaign[256];
    char screenShotName[64];
    char description[256];
    char filename[64];
    int health;
    int skill;
    bool internalSave;
    qtime_s time;
    int server_bodySize;
    int client_bodySize;
};

struct SaveGame
{
    MemoryFile server_memFile;
    MemoryFile client_memFile;
    SaveBufferState saveState;
    SaveHeader header;
    bool isUsingGlobalBuffer;
    bool isDirectWriteActive;
    bool isWrittenToDevice;
    bool suppressPlayerNotify;
    bool isClientDoneSaving;
    bool isStoreFailed; // a body's store into its flash file failed: the save is lost
};

struct SaveMemoryGlob
{
    SaveGame* committedGameSave;
    SaveGame* currentGameSave;
    SaveGame game0;
    SaveGame game1;
    int recentLoadTime;
    bool isCommitForced;
    bool hasLoaded; // a save was loaded since the last save began: recentLoadTime holds its time
};

extern SaveMemoryGlob saveMemoryGlob;
extern int g_saveId;

void SaveMemory_InitializeSaveSystem();
void SaveMemory_ShutdownSaveSystem();
void SaveMemory_ResetGameBuffers();
void SaveMemory_ClearSaveGame(SaveGame* save, bool isUsingGlobalBuffer);
SaveGame* SaveMemory_GetSaveHandle(SaveHandleType type);
// The last save committed, or null after a shutdown.
SaveGame* SaveMemory_GetLastCommittedSave();
MemoryFile* SaveMemory_GetServerMemoryFile(SaveGame* save);
MemoryFile* SaveMemory_GetClientMemoryFile(SaveGame* save);
SaveHeader* SaveMemory_GetHeader(SaveGame* save);
// Save ids run from 1 to the largest int, then from 1 again: 0 is a save without an id and the negative
// numbers are a request's refusals, so an id never becomes either. The id after saveId (1 after a number
// that is no id).
int SaveMemory_NextSaveId(int saveId);
// The id after the last one given.
int SaveMemory_GenerateSaveId();

void SaveMemory_InitializeGameSave(SaveGame* save);
// server: the server body, else the client body. Index -1 ends the body (writing) or the reading.
void SaveMemory_StartSegment(SaveGame* save, int index, bool server);
void SaveMemory_MoveToSegment(SaveGame* save, int segment, bool server);
// Appends to (reads from) the server body when server is set, the client body otherwise.
void SaveMemory_SaveWrite(const void* data, int len, SaveGame* save, bool server);
void SaveMemory_LoadRead(void* dest, int len, SaveGame* save, bool server);
void SaveMemory_CreateHeader(const char* cleanUserName, const char* description, const char* screenshot,
                             int checksum, bool unused, bool suppressPlayerNotify, SaveType saveType,
                             int saveId, SaveGame* save);
void SaveMemory_FinalizeSave(SaveGame* save);
// Whether the save was written whole: no body overflowed and none failed to reach its flash file.
bool SaveMemory_IsSuccessful(SaveGame* save);
// Once no body store is in flight, a store that failed loses its save: the record is no save to commit,
// load or copy to the save file any more (its isStoreFailed set). The record, or null when none failed.
SaveGame* SaveMemory_SettleStores();
bool SaveMemory_IsLoading(SaveGame* save);
bool SaveMemory_IsWaitingForCommit(SaveGame* save);
bool SaveMemory_IsCurrentCommittedSaveValid();
bool SaveMemory_IsWrittenToDevice(SaveGame* save);
bool SaveMemory_CommitSave(SaveGame* save);
bool SaveMemory_ForceCommitSave(SaveGame* save);
bool SaveMemory_IsCommitForced();
void SaveMemory_ClearForcedCommitFlag();
void SaveMemory_ClientCommit();
void SaveMemory_RollbackSave(SaveGame* save);
void SaveMemory_CleanupSaveMemory();
void SaveMemory_FreeMemory(SaveGame* save);
void SaveMemory_InitializeLoad(SaveGame* save, int serverBodySize, int clientBodySize);
void SaveMemory_FinalizeLoad(SaveGame* save);
void SaveMemory_FinalizeSaveCommit(SaveGame* save);
bool SaveMemory_IsRecentlyLoaded();
// Whether a load may use the committed record: it holds a save of that name made with that checksum.
bool SaveMemory_IsCommittedSaveAvailable(const char* filename, int checksum);

// What the server's saves did over a run, for the line that sums a headless run up: saves written whole
// into the save memory, saves committed, committed saves copied into their flash file, and saved games
// loaded into a level.
struct SaveRunCounts
{
    int written;
    int committed;
    int toFlash;
    int loaded;
};

extern SaveRunCounts save_runCounts;

// ---- the save file in flash memory ----

constexpr int SAVE_HEADER_BLOCK_SIZE = 1120;
constexpr int SAVE_HEADER_STORED_SIZE = 1112;
constexpr int SAVE_FILE_MIN_SIZE = 1540096;
extern const char* CONSOLE_DEFAULT_SAVE_NAME;

// The header block of a save file: SaveHeader's fields big-endian at their fixed offsets, zero between.
void SaveHeader_Write(const SaveHeader* header, uint8_t* block);
// Reads a header block; every string is forced to end inside its field.
void SaveHeader_Read(const uint8_t* block, SaveHeader* header);

// False when the name is refused.
bool BuildCleanSavePath(char* cleanSavePath, unsigned cleanSavePathSize, const char* filename,
                        SaveType saveType);
// 0 when written (or nothing to write), else nonzero.
int SaveMemory_WriteSaveToDevice(SaveGame* save);
int WriteSaveToDevice(SaveGame* save, bool suppressPlayerNotify);
int WriteSaveToDeviceInternal();
void WriteSaveToDeviceCleanup();
bool SaveDevice_IsAccessingDevice();
bool SaveDevice_IsSaveSuccessful();
// Reads a save file into the committed record and returns the file, still open.
fileHandle_t SaveMemory_ReadLoadFromDevice(const char* filename, int checksum, int unused, SaveGame** save);
int OpenDevice(const char* name, fileHandle_t* handle);
int ReadFromDevice(void* buffer, int size, fileHandle_t& handle);
void CloseDevice(fileHandle_t& handle);
// Whether a usable save of that name exists on the save device of the controller.
bool SaveExists(int controllerIndex, const char* filename);
