// The console's disc library as the module sees it: the disc's files by path or entry number, and
// prioritised asynchronous reads completed as interrupts.
#pragma once

#include "host/os/os.h"

#include <cstdint>

// Results handed to completion callbacks; a non-negative result is the byte count moved.
constexpr int32_t DVD_RESULT_GOOD = 0;
constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;
constexpr int32_t DVD_RESULT_IGNORED = -2;
constexpr int32_t DVD_RESULT_CANCELED = -3;

// States of a command block and of the drive.
constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0; // idle, or the last command is done
constexpr int32_t DVD_STATE_BUSY = 1;
constexpr int32_t DVD_STATE_WAITING = 2; // queued behind other commands
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_CANCELED = 10;

// Read priorities: 0 is served first.
constexpr int32_t DVD_PRIO_HIGHEST = 0;
constexpr int32_t DVD_PRIO_NORMAL = 2;
constexpr int32_t DVD_PRIO_LOWEST = 3;

struct DVDCommandBlock;
struct DVDFileInfo;

typedef void (*DVDCBCallback)(int32_t result, DVDCommandBlock* block);
typedef void (*DVDCallback)(int32_t result, DVDFileInfo* fileInfo);

struct DVDCommandBlock
{
    int32_t state;
    uint32_t offset; // disc byte address of the command
    uint32_t length;
    void* addr;
    uint32_t transferredSize;
    DVDCBCallback callback;
    void* userData; // the caller's own word
};

// A file open on the disc. The command block comes first, so a block of a file read is also the file.
struct DVDFileInfo
{
    DVDCommandBlock cb;
    uint32_t startAddr; // disc address of the file's first byte, in 4-byte units
    uint32_t length;    // bytes
    DVDCallback callback;
    int32_t entryNum; // the file's entry on the disc, -1 when closed
};

void DVDInit();
// An entry number for a path from the disc's root ('/' separated, a leading '/' optional, letters of
// any case); -1 when no file of the disc has that path.
int32_t DVDConvertPathToEntrynum(const char* pathPtr);
BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
BOOL DVDClose(DVDFileInfo* fileInfo);
#define DVDGetLength(fileInfo) ((fileInfo)->length)

// Starts a read of length bytes at offset in the file. The range must lie inside the file's length
// rounded up to 32 (bytes past the file's end read as zero). FALSE when the read cannot start: no
// file, a bad range, or a command already in flight on the block. The callback runs as an interrupt
// with the byte count, DVD_RESULT_FATAL_ERROR or DVD_RESULT_CANCELED.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t prio);
#define DVDReadAsync(fileInfo, addr, length, offset, callback)                                               \
    DVDReadAsyncPrio((fileInfo), (addr), (length), (offset), (callback), DVD_PRIO_NORMAL)
// Blocking read: waits (a switch point) for the completion; returns its result.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, int32_t prio);
BOOL DVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t prio);

// Cancels the block's command: a queued command never reaches the disc, one in flight completes with
// DVD_RESULT_CANCELED. The cancel callback, when given, runs as an interrupt once that has happened.
// TRUE also when the block had no command.
BOOL DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback);
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);
// Asks whether the disc is in the drive: the callback gets 1 when it is, 0 when not.
BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);
int32_t DVDGetDriveStatus();
