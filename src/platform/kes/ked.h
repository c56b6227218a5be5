// The streaming file library's driver interface: operation groups, the bounce buffer, the one
// transfer slot, and the shared logic that fits a transfer to a driver's alignment rules.
#pragma once

#include "host/dvd/dvd.h"
#include "host/os/os.h"
#include "platform/kes/kes.h"

#include <cstdint>

enum kedError
{
    KED_ERROR_INVALID = -1,
    KED_ERROR_NOERROR = 0,
    KED_ERROR_FAILURE = 1,
    KED_ERROR_EOF = 2,
    KED_ERROR_UNALIGNED_ACCESS = 3,
    KED_ERROR_INVALID_MEDIA = 4,
    KED_ERROR_INVALID_STATE = 5,
    KED_ERROR_INVALID_FLAGS = 6,
    KED_ERROR_INVALID_FILENAME = 7,
    KED_ERROR_INVALID_ARGUMENTS = 8,
};

enum kedIoState
{
    KED_IO_STATE_IDLE = 0,
    KED_IO_STATE_WORKING = 1,
    KED_IO_STATE_WORKDONE = 2,
    KED_IO_STATE_CANCELING = 3,
    KED_IO_STATE_CANCELED = 4,
    KED_IO_STATE_ERROR = 5,
};

enum kedFileFlags : unsigned
{
    KED_FILE_FLAGS_READ = 1,
    KED_FILE_FLAGS_WRITE = 2,
    KED_FILE_FLAGS_CREATE = 4,
    KED_FILE_FLAGS_ASYNC_OPEN = 8,
};

struct kedDriver;

struct kedFileInfo
{
    uint32_t location;
    uint32_t size;
};

struct kedInit
{
    kesBufferMode bufferMode;
    kedError (*fnInit)(kedDriver* driver);
    kedError (*fnDone)(kedDriver* driver);
};

struct kedMedia
{
    uint32_t registry; // the media bits served
    kedError (*fnBind)(uint32_t mediaBit, const char* name, char* out, int outSize);
    kedError (*fnLoad)(kedDriver* driver);
    kedError (*fnUnload)(kedDriver* driver);
    kedError (*fnStatus)(kedDriver* driver);
};

struct kedFile
{
    uint32_t handleSize;
    uint32_t handleAlign;
    kedError (*fnOpen)(void* handle, const char* path, unsigned flags, unsigned sizeHint);
    kedError (*fnClose)(void* handle);
    kedError (*fnStatus)(void* handle, kedFileInfo* info);
    kedError (*fnHandle)(void* handle, void** out, uint32_t* outSize);
};

struct kedIo
{
    kedError (*fnExecute)(kedDriver* driver, void* handle, kesRequestType type, uint32_t offset, void* buffer,
                          uint32_t size);
    kedError (*fnCancel)(void* handle);
    bool (*fnUpdate)(kedDriver* driver); // true while busy
};

struct kedBuffer
{
    uint32_t addrAlignment;
    uint32_t sizeAlignment;
    uint32_t offsAlignment;
    uint32_t size; // of the bounce buffer, and the largest transfer
    void* addr;    // null until the library gives one
};

struct kedIoCommand
{
    uint32_t fileSize;
    uint32_t fileOffset;
    void* fileHandle;
    kesRequestID requestID;
    void* buffer;
    uint32_t bufferSize;
    kesRequestType requestType;
};

// The one transfer in progress. The completion writes it at interrupt time; the library reads it on its
// next update.
struct kedWork
{
    uint32_t fileOffsetA;    // aligned offset actually read
    uint32_t bytesCompleted; // delivered to the caller by the last transfer
    uint32_t bufferSizeA;    // aligned size actually read
    kedIoCommand ioCommand;
    kedIoState ioState;
    bool usesBuffer;
};

struct kedDriver
{
    const char* name;
    kedInit* init;
    kedMedia* media;
    kedFile* file;
    kedIo* io;
    kedBuffer* buffer;
    kedWork work;
};

kedError kedIoExecute(kedDriver* driver, const kedIoCommand* cmd);
void kedIoComplete(kedDriver* driver, unsigned transferred, int error);

// ---- the disc driver -------------------------------------------------------------------------------

constexpr int KED_GC_DVD_FILENAME_SIZE = 132;
constexpr uint32_t KED_GC_DVD_TRANSFER_SIZE = 0x30000;

struct alignas(32) ked_gc_dvd_File
{
    DVDFileInfo fileInfo; // first: the handle is also the disc file record
    char filename[KED_GC_DVD_FILENAME_SIZE];
    OSTime readStartTime;
    uint64_t offset; // absolute disc byte address of the current transfer
};

extern kedDriver ked_gc_dvd_driver;
extern kedInit ked_gc_dvd_init;
extern kedMedia ked_gc_dvd_media;
extern kedFile ked_gc_dvd_file;
extern kedIo ked_gc_dvd_io;
extern kedBuffer ked_gc_dvd_buffer;

kedError ked_gc_dvd_Init(kedDriver* driver);
kedError ked_gc_dvd_MediaBind(uint32_t mediaBit, const char* name, char* out, int outSize);
kedError ked_gc_dvd_FileOpen(void* handle, const char* path, unsigned flags, unsigned sizeHint);
kedError ked_gc_dvd_FileClose(void* handle);
kedError ked_gc_dvd_FileStatus(void* handle, kedFileInfo* info);
kedError ked_gc_dvd_FileHandle(void* handle, void** out, uint32_t* outSize);
kedError ked_gc_dvd_IoExecute(kedDriver* driver, void* handle, kesRequestType type, uint32_t offset,
                              void* buffer, uint32_t size);
kedError ked_gc_dvd_IoCancel(void* handle);
void ked_gc_dvd_IoCompletionRoutine(int32_t result, DVDFileInfo* fileInfo);
DVDFileInfo* kedGetDVDFileInfo(void* handle);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the transfer history and the driver's work.
void ked_gc_dvd_ResetForTest();
#endif
