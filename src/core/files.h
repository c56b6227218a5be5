// File system: disc and flash files through one handle space, and checked files.
#pragma once

#include <cstdint>

struct DVDFileInfo;

// A slot index with the device in the top bits; 0 is no file.
typedef int fileHandle_t;
constexpr int FS_HANDLE_DVD = 0x40000000;
constexpr int FS_HANDLE_NAND = 0x20000000;
constexpr int FS_MAX_DVD_FILES = 32;
constexpr int FS_MAX_NAND_FILES = 32;
constexpr int FS_CHECKED_WRITE_BUFFER_SIZE = 32768;
constexpr uint32_t CHECKED_FILE_VERSION = 3;
constexpr uint32_t CHECKED_FILE_KEY = 0x4252564C; // the same for writing and checking

enum fsMode_t
{
    FS_READ = 0,
    FS_WRITE = 1,
    FS_APPEND = 2,
    FS_APPEND_SYNC = 3,
};

// The 12-byte big-endian header of every file written to flash. Init works on the header as it lies
// at the start of the file's image, followed by the data.
struct CheckedFileHeader
{
    uint8_t checksum[4]; // keyed CRC-32 of the image with this field 0
    uint8_t size[4];     // bytes covered: 12 + data (+1 for the NUL)
    uint8_t version[4];  // 3

    void Init(unsigned imageSize);
    void Init();
};
static_assert(sizeof(CheckedFileHeader) == 12);

extern int com_fileAccessed;

uint32_t Com_BlockChecksumKey32(const void* data, unsigned length, uint32_t key);

int FS_FOpenFileRead(const char* qpath, fileHandle_t* file);
fileHandle_t FS_FOpenFileWrite(const char* qpath);
fileHandle_t FS_FOpenFileAppend(const char* qpath);
int FS_FOpenFileByMode(const char* qpath, fileHandle_t* file, fsMode_t mode);
void FS_FCloseFile(fileHandle_t file);
// Closes as FS_FCloseFile does; false when a file opened for writing did not reach flash whole: a write
// that did not fit its 32,768-byte staging buffer (the file is then not written and keeps its previous
// bytes), or a failed flash write or close.
bool FS_FCloseWrittenFile(fileHandle_t file);
int FS_CreatePath(char* path);
void FS_BuildOSPath(const char* base, const char* game, const char* qpath, char* out);
void FS_ReplaceSeparators(char* path);
void FS_ConvertPath(char* path);

int FS_Read(void* buffer, int len, fileHandle_t file);
int FS_Write(const void* buffer, int len, fileHandle_t file);
int FS_Printf(fileHandle_t file, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int FS_filelength(fileHandle_t file);
int FS_ReadFile(const char* qpath, void** buffer);
void FS_FreeFile(void* buffer);
int FS_LoadStack();
void FS_ResetFiles();
bool FS_WriteFile(const char* qpath, const void* buffer, int size);
int FS_Delete(const char* filename);
void FS_CheckFileSystemStarted();
// Reads a checked file and checks its header, size and checksum; *buffer points past the header.
// Returns the whole length, or -1 when the file is missing. A file that fails the check is freed and
// raises ERR_DROP.
int FS_ReadCheckedFile(const char* path, void** buffer);
void FS_FreeCheckedFile(void* buffer);
// The data length of a checked file's image, or -1 when its header, size or checksum is wrong.
int FS_CheckedFileDataLength(const void* image, int length);

fileHandle_t FS_FileOpenReadBinary(const char* path);
fileHandle_t FS_FileOpenWriteBinary(const char* path);
fileHandle_t FS_FileOpenAppendText(const char* path);
int FS_FileRead(void* buffer, int size, fileHandle_t file);
int FS_FileWrite(const void* buffer, int size, fileHandle_t file);
void FS_FileClose(fileHandle_t file);
int FS_FileGetFileSize(fileHandle_t file);

// The disc file record behind a disc handle (the database reads fast files through it); null for any
// other handle.
DVDFileInfo* FS_GetDvdFileInfo(fileHandle_t file);

int FS_HashFileName(const char* name, int size);
void Com_GetBspFilename(char* out, int size, const char* mapname);
const char* FS_GetMapBaseName(const char* mapname);
void FS_InitFilesystem();
