// Flash-memory file operations of the save code: the synchronous ones of the saved-game writer and
// reader, the loads and background stores of the memory files' save buffers, and the error record
// through which failures reach the menus.
#pragma once

#include "core/files.h"
#include "host/nand/nand.h"

#include <cstdint>

constexpr char GAME_SAVE_UNABLE_TO_ACCESS_DEVICE[] = "PLATFORM_UI_NAND_07";
constexpr int MEMCARD_SAVE_FILE_SIZE = 1540096; // a profile's "savegame.svg", 94 blocks
// The longest saved game the writer makes: the 1,120-byte header block and both save buffers full. A
// shorter one is filled to MEMCARD_SAVE_FILE_SIZE; every length is a multiple of 32.
constexpr int MEMCARD_SAVE_FILE_MAX_SIZE = 1120 + 1126400 + 614400;
constexpr int MEMCARD_TEMP_BUFFER_SIZE = 16384;
constexpr int MEMCARD_PATH_SIZE = 64;
constexpr int MEMCARD_STORE_SLOTS = 2;

enum MemcardOperation
{
    MEMCARD_READ = 0,
    MEMCARD_WRITE = 1,
};

struct MemcardError
{
    bool isError;
    int errorCode;           // the flash library's result
    const char* errorString; // a localisation key or a flash function's name
};

struct SaveDataFileInfo
{
    bool isOpen;
    bool writing;     // opened for writing: the bytes go to a temporary file until the close
    bool writeFailed; // a write failed since the open: the close keeps the previous file
    char fileName[MEMCARD_PATH_SIZE];
    NANDFileInfo fileInfo;
};

struct WiiMemoryCardGlob
{
    bool useDevDrive;
    MemcardError error;
    SaveDataFileInfo fileInfo;
};

extern WiiMemoryCardGlob memoryCardGlob;

typedef void (*MemCardStoreCallback)(long result, void* userData);

void MemCard_SetUseDevDrive(bool use);
bool MemCard_IsUsingDevDrive();

// Synchronous files of the saved-game code. A handle is the one open file's slot with FS_HANDLE_NAND;
// 0 is no file. A file opened for writing replaces the previous one only when it is closed after every
// write succeeded, so a failed save never destroys the last good one.
fileHandle_t OpenContextFile(const char* path, const char* unused, MemcardOperation operation, int unused2);
int GetContextFileSize(fileHandle_t handle);
int ReadFromMemoryCard(fileHandle_t handle, void* buffer, int maxsize, MemcardError* error);
int Memcard_Write(fileHandle_t handle, const void* data, int size);
int WriteToMemoryCardFile(fileHandle_t handle, const void* data, unsigned size);
int CopyFileToMemoryCardFile(int startLen, fileHandle_t& fileHandle, const char* src, bool pad);
void CloseContextFile(fileHandle_t handle);
MemcardError* Memcard_GetOpenError();
MemcardError* Memcard_GetWriteError();

// Both return 0 on success (for a store: once started), else the flash library's (negative) result.
int MemCard_Load(const char* path, void* data, unsigned long size);
// Stores through the next of the two store slots in turn; a store whose slot is still busy is refused
// with NAND_RESULT_BUSY and its callback is never called. The new bytes are written to a temporary
// file that replaces the old file only once complete: a store that fails leaves the previous file.
int MemCard_StoreAsync(const char* path, void* data, unsigned long size, MemCardStoreCallback callback,
                       void* userData);
bool MemCard_IsBusy();

void SetMemcardError(MemcardError* error, const char* string, int code);
void ClearMemcardError(MemcardError* error);

// Zeroes the glob and both store slots (start-up; no store may be in flight).
void MemCard_ClearState();
