// File system: disc and flash files through one handle space, and checked files.
#include "core/files.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "host/dvd/dvd.h"
#include "host/nand/nand.h"
#include "platform/wii_nand_errors.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <zlib.h>

constexpr int FS_MAX_PATH = 256;
constexpr int FS_CHECKED_HEADER_SIZE = int(sizeof(CheckedFileHeader));
constexpr uint8_t FS_NAND_PERM = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;

static DVDFileInfo sDvdFiles[FS_MAX_DVD_FILES];
static int sDvdFilePos[FS_MAX_DVD_FILES];
static uint32_t sDvdFilesFree = 0xFFFFFFFF;
static NANDFileInfo sNANDFiles[FS_MAX_NAND_FILES];
static uint32_t sNANDFilesFree = 0xFFFFFFFF;
// Every flash file open for writing has its own staging buffer, so that each one is written as a
// checked file even when two are open at once.
static uint8_t* checkedWriteBuffer[FS_MAX_NAND_FILES];
static int checkedWritePos[FS_MAX_NAND_FILES];
// Bytes refused because they did not fit the staging buffer: such a file is not written at all.
static int checkedWriteRefused[FS_MAX_NAND_FILES];
// A file open for writing is written whole to a temporary copy beside it, which the close moves over
// the file: a write that fails at any point leaves the previous file as it was.
static char checkedWritePath[FS_MAX_NAND_FILES][NAND_MAX_PATH];
static char checkedWriteTemp[FS_MAX_NAND_FILES][NAND_MAX_PATH];
// The length of the file being replaced: the copy is padded to it with zeros, so that a pre-sized file of
// the save area keeps its size, as a file written over in place would.
static uint32_t checkedWriteKeepLength[FS_MAX_NAND_FILES];
static int fs_loadStack;
int com_fileAccessed;

static_assert(FS_MAX_DVD_FILES <= 32 && FS_MAX_NAND_FILES <= 32, "one bit of a mask per slot");

// ---- checked files ---------------------------------------------------------------------------------

static void FS_PutBig32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

static uint32_t FS_GetBig32(const uint8_t* in)
{
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}

uint32_t Com_BlockChecksumKey32(const void* data, unsigned length, uint32_t key)
{
    // zlib's register starts at the complement of the value passed and ends complemented: exactly the
    // keyed form, and a zero length gives the key back.
    return uint32_t(crc32(key, static_cast<const Bytef*>(data), length));
}

void CheckedFileHeader::Init(unsigned imageSize)
{
    FS_PutBig32(checksum, 0);
    FS_PutBig32(size, imageSize);
    FS_PutBig32(version, CHECKED_FILE_VERSION);
    FS_PutBig32(checksum, Com_BlockChecksumKey32(this, imageSize, CHECKED_FILE_KEY));
}

void CheckedFileHeader::Init()
{
    Init(sizeof(CheckedFileHeader));
}

int FS_CheckedFileDataLength(const void* image, int length)
{
    if (!image || length < FS_CHECKED_HEADER_SIZE)
        return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    uint32_t stored = FS_GetBig32(bytes);
    uint32_t size = FS_GetBig32(bytes + 4);
    if (FS_GetBig32(bytes + 8) != CHECKED_FILE_VERSION || size < uint32_t(FS_CHECKED_HEADER_SIZE) ||
        size > uint32_t(length))
        return -1;
    static const uint8_t zero[4] = {};
    uint32_t crc = Com_BlockChecksumKey32(zero, 4, CHECKED_FILE_KEY);
    crc = uint32_t(crc32(crc, bytes + 4, size - 4));
    if (crc != stored)
        return -1;
    return int(size) - FS_CHECKED_HEADER_SIZE;
}

// ---- memory ----------------------------------------------------------------------------------------

// File buffers are whole 64 KB pages of the page allocator, so a device's 32-byte rounding never passes
// their end. Running out of pages is the out-of-memory error.
static void* FS_AllocMem(int size)
{
    return Z_VirtualAllocInternal(size);
}

static void FS_FreeMem(void* block)
{
    Z_VirtualFreeInternal(block);
}

// The files read whole and not yet freed, with how much of each buffer the read wrote: the device's
// 32-byte units and the terminator. Freeing clears just those bytes, not the buffer's whole pages again
// at their next use. A file beyond the few kept here is freed as any other block.
namespace
{
struct FileBufferWritten
{
    void* data;
    int bytes;
};
std::array<FileBufferWritten, 8> fs_readBuffers;
} // namespace

static void FS_KeepReadBuffer(void* data, int length)
{
    Sys_EnterCriticalSection(CRITSECT_VIRTUAL_PAGES);
    for (FileBufferWritten& entry : fs_readBuffers)
    {
        if (!entry.data)
        {
            entry = {data, (length + 1 + 31) & ~31};
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_VIRTUAL_PAGES);
}

static void FS_FreeReadBuffer(void* data)
{
    int written = -1;
    Sys_EnterCriticalSection(CRITSECT_VIRTUAL_PAGES);
    for (FileBufferWritten& entry : fs_readBuffers)
    {
        if (entry.data == data)
        {
            entry.data = nullptr;
            written = entry.bytes;
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_VIRTUAL_PAGES);
    if (written < 0)
        FS_FreeMem(data);
    else
        Z_VirtualFreeWrittenInternal(data, written);
}

// ---- paths -----------------------------------------------------------------------------------------

void FS_ReplaceSeparators(char* path)
{
    char* out = path;
    bool lastWasSeparator = false;
    for (const char* in = path; *in; ++in)
    {
        if (*in == '\\' || *in == '/')
        {
            if (!lastWasSeparator)
                *out++ = '/';
            lastWasSeparator = true;
        }
        else
        {
            *out++ = *in;
            lastWasSeparator = false;
        }
    }
    *out = 0;
}

void FS_ConvertPath(char* path)
{
    for (; *path; ++path)
    {
        if (*path == '\\' || *path == ':')
            *path = '/';
    }
}

void FS_BuildOSPath(const char* base, const char* game, const char* qpath, char* out)
{
    I_strncpyz(out, qpath, FS_MAX_PATH);
    FS_ReplaceSeparators(out);
}

static bool FS_IsNandPath(const char* path)
{
    return I_strnicmp(path, "NAND:/", 6) == 0;
}

int FS_CreatePath(char* path)
{
    if (!FS_IsNandPath(path))
        return 1;
    char dir[FS_MAX_PATH];
    I_strncpyz(dir, path + 6, sizeof(dir));
    FS_ReplaceSeparators(dir);
    for (char* sep = strchr(dir + 1, '/'); sep; sep = strchr(sep + 1, '/'))
    {
        *sep = 0;
        int32_t result = NANDCreateDir(dir, FS_NAND_PERM, 0);
        *sep = '/';
        if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
        {
            WiiHandleNANDError(result);
            return 1;
        }
    }
    return 0;
}

// ---- slots and handles -----------------------------------------------------------------------------

static int FS_TakeSlot(uint32_t* freeMask, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (*freeMask & (1u << i))
        {
            *freeMask &= ~(1u << i);
            return i;
        }
    }
    return -1;
}

static void FS_FreeSlot(uint32_t* freeMask, int slot)
{
    *freeMask |= 1u << slot;
}

// The slot of a handle of the device, or -1.
static int FS_HandleSlot(fileHandle_t handle, int device, int count, uint32_t freeMask)
{
    if ((handle & (FS_HANDLE_DVD | FS_HANDLE_NAND)) != device)
        return -1;
    int slot = handle & ~device;
    if (slot < 0 || slot >= count || (freeMask & (1u << slot)))
        return -1;
    return slot;
}

static int FS_DvdSlot(fileHandle_t handle)
{
    return FS_HandleSlot(handle, FS_HANDLE_DVD, FS_MAX_DVD_FILES, sDvdFilesFree);
}

static int FS_NandSlot(fileHandle_t handle)
{
    return FS_HandleSlot(handle, FS_HANDLE_NAND, FS_MAX_NAND_FILES, sNANDFilesFree);
}

DVDFileInfo* FS_GetDvdFileInfo(fileHandle_t file)
{
    int slot = FS_DvdSlot(file);
    return slot < 0 ? nullptr : &sDvdFiles[slot];
}

// A flash error the handler does not take is the caller's: the platform's error text.
static void FS_NandError(int32_t result)
{
    if (!WiiHandleNANDError(result))
        Com_Error(ERR_DROP, "PLATFORM_UI_NAND_07");
}

static void FS_FreeStagingBuffer(int slot)
{
    if (checkedWriteBuffer[slot])
    {
        FS_FreeMem(checkedWriteBuffer[slot]);
        checkedWriteBuffer[slot] = nullptr;
    }
}

// Closes a file after a failure; a file being written keeps its previous bytes.
static void FS_CloseNandSlot(int slot)
{
    NANDClose(&sNANDFiles[slot]);
    FS_FreeSlot(&sNANDFilesFree, slot);
    if (checkedWriteBuffer[slot])
        NANDDelete(checkedWriteTemp[slot]);
    FS_FreeStagingBuffer(slot);
}

// ---- the device wrappers ---------------------------------------------------------------------------

// Opens `osPath`, whose separators are replaced already: `path` as a device takes it.
static fileHandle_t FileWrapper_OpenReadOSPath(const char* path, const char* osPath)
{
    if (FS_IsNandPath(path))
    {
        int slot = FS_TakeSlot(&sNANDFilesFree, FS_MAX_NAND_FILES);
        if (slot < 0)
            Com_Error(ERR_FATAL, "too many NAND files open, max is 32\n");
        int32_t result = NANDOpen(osPath, &sNANDFiles[slot], NAND_ACCESS_READ);
        if (result == NAND_RESULT_OK)
            return slot | FS_HANDLE_NAND;
        FS_FreeSlot(&sNANDFilesFree, slot);
        Com_PrintJoined(CON_CHANNEL_SYSTEM, {"failed to open ", osPath, " for reading\n"});
        if (result == NAND_RESULT_NOEXISTS)
            gLastNANDError = result;
        else
            FS_NandError(result);
        return 0;
    }
    int slot = FS_TakeSlot(&sDvdFilesFree, FS_MAX_DVD_FILES);
    if (slot < 0)
        Com_Error(ERR_FATAL, "too many dvd files open, max is 32");
    int32_t entry = DVDConvertPathToEntrynum(osPath);
    if (entry < 0 || !DVDFastOpen(entry, &sDvdFiles[slot]))
    {
        Com_PrintJoined(CON_CHANNEL_SYSTEM, {"failed to open ", osPath, " for reading\n"});
        FS_FreeSlot(&sDvdFilesFree, slot);
        return 0;
    }
    sDvdFilePos[slot] = 0;
    return slot | FS_HANDLE_DVD;
}

static fileHandle_t FileWrapper_OpenReadBinary(const char* path)
{
    char osPath[FS_MAX_PATH];
    I_strncpyz(osPath, FS_IsNandPath(path) ? path + 6 : path, sizeof(osPath));
    FS_ReplaceSeparators(osPath);
    return FileWrapper_OpenReadOSPath(path, osPath);
}

// The temporary copy's path: the file's directory, its name's first 8 characters before any extension,
// and ".tmp" (".tm_" for a file that is itself named so). False when the file's path is not one the
// flash takes.
static bool FS_TempPathFor(const char* osPath, char* temp)
{
    size_t length = strlen(osPath);
    if (length >= size_t(NAND_MAX_PATH))
        return false;
    const char* slash = strrchr(osPath, '/');
    const char* name = slash ? slash + 1 : osPath;
    const char* dot = strchr(name, '.');
    size_t stem = dot ? size_t(dot - name) : strlen(name);
    if (stem > 8)
        stem = 8;
    size_t dirLength = size_t(name - osPath);
    if (dirLength + stem + 5 > size_t(NAND_MAX_PATH))
        return false;
    std::memcpy(temp, osPath, dirLength + stem);
    const char* extension = dot && !I_stricmp(dot, ".tmp") && stem == size_t(dot - name) ? ".tm_" : ".tmp";
    std::memcpy(temp + dirLength + stem, extension, 5);
    return true;
}

static fileHandle_t FileWrapper_OpenWriteBinary(const char* path)
{
    if (!FS_IsNandPath(path))
    {
        Com_Error(ERR_FATAL, "%s is not supported on wii", "FileWrapper_OpenWriteBinary");
        return 0;
    }
    int slot = FS_TakeSlot(&sNANDFilesFree, FS_MAX_NAND_FILES);
    if (slot < 0)
        Com_Error(ERR_FATAL, "too many NAND files open, max is 32\n");
    char osPath[FS_MAX_PATH];
    I_strncpyz(osPath, path + 6, sizeof(osPath));
    FS_ReplaceSeparators(osPath);
    char* temp = checkedWriteTemp[slot];
    int32_t result = FS_TempPathFor(osPath, temp) ? NAND_RESULT_OK : NAND_RESULT_INVALID;
    if (result == NAND_RESULT_OK)
    {
        // A copy a cut write left goes first, so the new one starts empty.
        result = NANDDelete(temp);
        if (result == NAND_RESULT_NOEXISTS)
            result = NAND_RESULT_OK;
    }
    if (result == NAND_RESULT_OK)
        result = NANDCreate(temp, FS_NAND_PERM, 0);
    if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
    {
        FS_FreeSlot(&sNANDFilesFree, slot);
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_OpenWriteBinary: NANDCreate: %s: %d", osPath, result);
        FS_NandError(result);
        return 0;
    }
    result = NANDOpen(temp, &sNANDFiles[slot], NAND_ACCESS_RW);
    if (result != NAND_RESULT_OK)
    {
        NANDDelete(temp);
        FS_FreeSlot(&sNANDFilesFree, slot);
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_OpenWriteBinary: NANDOpen: %s: %d", osPath, result);
        FS_NandError(result);
        return 0;
    }
    I_strncpyz(checkedWritePath[slot], osPath, NAND_MAX_PATH);
    // The length of the file the copy replaces; a file whose length cannot be had is not replaced.
    checkedWriteKeepLength[slot] = 0;
    NANDFileInfo old;
    result = NANDOpen(osPath, &old, NAND_ACCESS_READ);
    if (result == NAND_RESULT_OK)
    {
        result = NANDGetLength(&old, &checkedWriteKeepLength[slot]);
        NANDClose(&old);
    }
    if (result != NAND_RESULT_OK && result != NAND_RESULT_NOEXISTS)
    {
        NANDClose(&sNANDFiles[slot]);
        NANDDelete(temp);
        FS_FreeSlot(&sNANDFilesFree, slot);
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_OpenWriteBinary: NANDOpen: %s: %d", osPath, result);
        FS_NandError(result);
        return 0;
    }
    try
    {
        checkedWriteBuffer[slot] = static_cast<uint8_t*>(FS_AllocMem(FS_CHECKED_WRITE_BUFFER_SIZE));
    }
    catch (const ComErrorUnwind&)
    {
        NANDClose(&sNANDFiles[slot]);
        NANDDelete(temp);
        FS_FreeSlot(&sNANDFilesFree, slot);
        throw;
    }
    std::memset(checkedWriteBuffer[slot], 0, FS_CHECKED_WRITE_BUFFER_SIZE);
    checkedWritePos[slot] = FS_CHECKED_HEADER_SIZE;
    checkedWriteRefused[slot] = 0;
    return slot | FS_HANDLE_NAND;
}

static int FileWrapper_Write(const void* data, int size, fileHandle_t handle)
{
    int slot = FS_NandSlot(handle);
    if (slot < 0)
    {
        Com_Error(ERR_FATAL, "%s is not supported on wii", "FileWrapper_Write");
        return 0;
    }
    if (size <= 0)
        return 0;
    if (checkedWriteBuffer[slot])
    {
        // A checked file is bounded by its staging buffer. A file cut short would still pass its check,
        // so one that does not fit is not written at all: the close keeps the previous file.
        if (checkedWriteRefused[slot] || size > FS_CHECKED_WRITE_BUFFER_SIZE - checkedWritePos[slot])
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Write: %d", size);
            checkedWriteRefused[slot] += size;
            return 0;
        }
        std::memcpy(checkedWriteBuffer[slot] + checkedWritePos[slot], data, size_t(size));
        checkedWritePos[slot] += size;
        return size;
    }
    int32_t written = NANDWrite(&sNANDFiles[slot], data, uint32_t(size));
    if (written != size)
    {
        FS_CloseNandSlot(slot);
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Write: %d", written);
        FS_NandError(written < 0 ? written : NAND_RESULT_UNKNOWN);
        return 0;
    }
    return size;
}

static int FileWrapper_Read(void* buffer, int size, fileHandle_t handle)
{
    if (size <= 0)
        return 0;
    int slot = FS_NandSlot(handle);
    if (slot >= 0)
    {
        uint32_t rounded = (uint32_t(size) + 31) & ~31u;
        int32_t result = NANDRead(&sNANDFiles[slot], buffer, rounded);
        if (result < size)
        {
            FS_CloseNandSlot(slot);
            Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Read: %d", result);
            FS_NandError(result < 0 ? result : NAND_RESULT_UNKNOWN);
            return result < 0 ? result : 0;
        }
        return size;
    }
    slot = FS_DvdSlot(handle);
    if (slot < 0)
        return 0;
    int length = int(sDvdFiles[slot].length);
    int pos = sDvdFilePos[slot];
    if (pos >= length)
        return 0;
    int count = size < length - pos ? size : length - pos;
    // Whole 32-byte units, but never past the disc file's padded end.
    int units = (count + 31) & ~31;
    int paddedEnd = (length + 31) & ~31;
    if (units > paddedEnd - pos)
        units = paddedEnd - pos;
    int32_t result = DVDReadPrio(&sDvdFiles[slot], buffer, units, pos, DVD_PRIO_NORMAL);
    if (result < 0)
        return 0;
    // The device reads whole 32-byte units; the caller gets the file's bytes only.
    if (result > count)
        result = count;
    sDvdFilePos[slot] = pos + result;
    return result;
}

static int FileWrapper_GetFileSize(fileHandle_t handle)
{
    int slot = FS_DvdSlot(handle);
    if (slot >= 0)
        return int(sDvdFiles[slot].length);
    slot = FS_NandSlot(handle);
    if (slot < 0)
        return 0;
    uint32_t length = 0;
    int32_t result = NANDGetLength(&sNANDFiles[slot], &length);
    if (result != NAND_RESULT_OK)
    {
        FS_CloseNandSlot(slot);
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_GetFileSize: %d", result);
        FS_NandError(result);
        return 0;
    }
    return int(length);
}

// False when a file written through its staging buffer did not reach flash whole.
static bool FileWrapper_Close(fileHandle_t handle)
{
    int slot = FS_DvdSlot(handle);
    if (slot >= 0)
    {
        FS_FreeSlot(&sDvdFilesFree, slot);
        DVDClose(&sDvdFiles[slot]);
        return true;
    }
    slot = FS_NandSlot(handle);
    if (slot < 0)
        return true;
    FS_FreeSlot(&sNANDFilesFree, slot);
    bool whole = true;
    int32_t flushError = NAND_RESULT_OK;
    bool replacing = checkedWriteBuffer[slot] != nullptr;
    if (uint8_t* staged = checkedWriteBuffer[slot])
    {
        int length = checkedWritePos[slot];
        if (checkedWriteRefused[slot])
        {
            // Nothing is written: the file keeps what it held before.
            Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Close (flushing): %d (size = %d)", 0,
                       length + checkedWriteRefused[slot]);
            FS_FreeStagingBuffer(slot);
            whole = false;
        }
        else
        {
            if (length < FS_CHECKED_WRITE_BUFFER_SIZE)
                staged[length++] = 0;
            reinterpret_cast<CheckedFileHeader*>(staged)->Init(unsigned(length));
            int rounded = (length + 31) & ~31;
            int32_t written = NANDWrite(&sNANDFiles[slot], staged, uint32_t(rounded));
            if (written == rounded && checkedWriteKeepLength[slot] > uint32_t(rounded))
            {
                std::memset(staged, 0, FS_CHECKED_WRITE_BUFFER_SIZE);
                for (uint32_t done = uint32_t(rounded); done < checkedWriteKeepLength[slot];)
                {
                    uint32_t left = checkedWriteKeepLength[slot] - done;
                    uint32_t chunk = left < uint32_t(FS_CHECKED_WRITE_BUFFER_SIZE)
                                         ? (left + 31) & ~31u
                                         : uint32_t(FS_CHECKED_WRITE_BUFFER_SIZE);
                    int32_t padded = NANDWrite(&sNANDFiles[slot], staged, chunk);
                    if (padded != int32_t(chunk))
                    {
                        written = padded < 0 ? padded : NAND_RESULT_UNKNOWN;
                        break;
                    }
                    done += chunk;
                }
            }
            FS_FreeStagingBuffer(slot);
            if (written != rounded)
            {
                Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Close (flushing): %d (size = %d)", written,
                           length);
                flushError = written < 0 ? written : NAND_RESULT_UNKNOWN;
                whole = false;
            }
        }
    }
    int32_t result = NANDClose(&sNANDFiles[slot]);
    if (result != NAND_RESULT_OK)
        whole = false;
    int32_t moved = NAND_RESULT_OK;
    if (replacing)
    {
        // The copy replaces the file only whole; otherwise it goes, and the file stays as it was.
        if (whole)
            moved = NANDMove(checkedWriteTemp[slot], checkedWritePath[slot]);
        if (!whole || moved != NAND_RESULT_OK)
        {
            whole = false;
            NANDDelete(checkedWriteTemp[slot]);
        }
    }
    if (flushError != NAND_RESULT_OK)
        FS_NandError(flushError);
    if (result != NAND_RESULT_OK)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Close: %d", result);
        FS_NandError(result);
    }
    if (moved != NAND_RESULT_OK)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "FileWrapper_Close: NANDMove: %s: %d", checkedWritePath[slot], moved);
        FS_NandError(moved);
    }
    return whole;
}

fileHandle_t FS_FileOpenReadBinary(const char* path)
{
    return FileWrapper_OpenReadBinary(path);
}

fileHandle_t FS_FileOpenWriteBinary(const char* path)
{
    return FileWrapper_OpenWriteBinary(path);
}

fileHandle_t FS_FileOpenAppendText(const char* path)
{
    return 0;
}

int FS_FileRead(void* buffer, int size, fileHandle_t file)
{
    return FileWrapper_Read(buffer, size, file);
}

int FS_FileWrite(const void* buffer, int size, fileHandle_t file)
{
    return FileWrapper_Write(buffer, size, file);
}

void FS_FileClose(fileHandle_t file)
{
    FileWrapper_Close(file);
}

int FS_FileGetFileSize(fileHandle_t file)
{
    return FileWrapper_GetFileSize(file);
}

// ---- the engine's file API -------------------------------------------------------------------------

int FS_FOpenFileRead(const char* qpath, fileHandle_t* file)
{
    com_fileAccessed = 1;
    char path[FS_MAX_PATH];
    FS_BuildOSPath(nullptr, nullptr, qpath, path);
    // The built path has its separators replaced and fits: the device's path is a part of it as it stands.
    fileHandle_t handle = FileWrapper_OpenReadOSPath(path, FS_IsNandPath(path) ? path + 6 : path);
    if (!handle)
    {
        if (file)
            *file = 0;
        return -1;
    }
    int length = FS_FileGetFileSize(handle);
    if (file)
        *file = handle;
    else
        FS_FileClose(handle);
    return length;
}

fileHandle_t FS_FOpenFileWrite(const char* qpath)
{
    char path[FS_MAX_PATH];
    FS_BuildOSPath(nullptr, nullptr, qpath, path);
    FS_CreatePath(path);
    // Only flash takes writes; any other path is refused quietly, so that a mistyped file name of a
    // console command does not end the program.
    if (!FS_IsNandPath(path))
        return 0;
    return FS_FileOpenWriteBinary(path);
}

fileHandle_t FS_FOpenFileAppend(const char* qpath)
{
    char path[FS_MAX_PATH];
    FS_BuildOSPath(nullptr, nullptr, qpath, path);
    FS_CreatePath(path);
    return FS_FileOpenAppendText(path);
}

int FS_FOpenFileByMode(const char* qpath, fileHandle_t* file, fsMode_t mode)
{
    switch (mode)
    {
    case FS_READ:
        return FS_FOpenFileRead(qpath, file);
    case FS_WRITE:
        *file = FS_FOpenFileWrite(qpath);
        return *file ? 0 : -1;
    case FS_APPEND:
    case FS_APPEND_SYNC:
        *file = FS_FOpenFileAppend(qpath);
        return *file ? 0 : -1;
    default:
        Com_Error(ERR_FATAL, PLAIN_TEXT "FSH_FOpenFile: bad mode");
        return -1;
    }
}

void FS_FCloseFile(fileHandle_t file)
{
    if (file)
        FS_FileClose(file);
}

bool FS_FCloseWrittenFile(fileHandle_t file)
{
    return !file || FileWrapper_Close(file);
}

int FS_Read(void* buffer, int len, fileHandle_t file)
{
    return file ? FS_FileRead(buffer, len, file) : 0;
}

int FS_Write(const void* buffer, int len, fileHandle_t file)
{
    return file ? FS_FileWrite(buffer, len, file) : 0;
}

int FS_Printf(fileHandle_t file, const char* fmt, ...)
{
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return FS_Write(text, int(strlen(text)), file);
}

int FS_filelength(fileHandle_t file)
{
    return FS_FileGetFileSize(file);
}

int FS_ReadFile(const char* qpath, void** buffer)
{
    if (!qpath || !qpath[0])
        Com_Error(ERR_FATAL, PLAIN_TEXT "FS_ReadFile with empty name\n");
    fileHandle_t handle;
    int length = FS_FOpenFileRead(qpath, &handle);
    if (!handle)
    {
        if (buffer)
            *buffer = nullptr;
        return -1;
    }
    if (!buffer)
    {
        FS_FCloseFile(handle);
        return length;
    }
    uint8_t* data = nullptr;
    int read = 0;
    try
    {
        data = static_cast<uint8_t*>(FS_AllocMem(length + 1));
        read = FS_Read(data, length, handle);
    }
    catch (const ComErrorUnwind&)
    {
        // A failed flash read has closed its file already; the pages go back either way.
        if (data)
            FS_FreeMem(data);
        FS_FCloseFile(handle);
        throw;
    }
    FS_FCloseFile(handle);
    if (read != length)
    {
        // The bytes that did not come are not the file's.
        FS_FreeMem(data);
        Com_PrintError(CON_CHANNEL_FILES, "could not read %s (%d of %d bytes)\n", qpath, read, length);
        *buffer = nullptr;
        return -1;
    }
    ++fs_loadStack;
    data[length] = 0;
    FS_KeepReadBuffer(data, length);
    *buffer = data;
    return length;
}

void FS_FreeFile(void* buffer)
{
    --fs_loadStack;
    FS_FreeReadBuffer(buffer);
}

int FS_LoadStack()
{
    return fs_loadStack;
}

void FS_ResetFiles()
{
    fs_loadStack = 0;
}

bool FS_WriteFile(const char* qpath, const void* buffer, int size)
{
    fileHandle_t handle = FS_FOpenFileWrite(qpath);
    if (!handle)
    {
        Com_Printf(CON_CHANNEL_FILES, "Failed to open %s\n", qpath);
        return false;
    }
    int written = FS_Write(buffer, size, handle);
    bool whole = FS_FCloseWrittenFile(handle);
    if (written != size)
    {
        FS_Delete(qpath);
        return false;
    }
    return whole;
}

int FS_Delete(const char* filename)
{
    return 0;
}

void FS_CheckFileSystemStarted() {}

int FS_ReadCheckedFile(const char* path, void** buffer)
{
    void* image;
    int length = FS_ReadFile(path, &image);
    if (length < 0)
    {
        *buffer = nullptr;
        return length;
    }
    int dataLength = FS_CheckedFileDataLength(image, length);
    if (dataLength < 0)
    {
        FS_FreeFile(image);
        *buffer = nullptr;
        Com_Error(ERR_DROP, PLAIN_TEXT "Checked file %s is corrupt", path);
        return -1;
    }
    // Only what the header covers and the checksum proves is the file's: the text ends there.
    static_cast<uint8_t*>(image)[FS_CHECKED_HEADER_SIZE + dataLength] = 0;
    *buffer = static_cast<uint8_t*>(image) + FS_CHECKED_HEADER_SIZE;
    return length;
}

void FS_FreeCheckedFile(void* buffer)
{
    FS_FreeFile(static_cast<uint8_t*>(buffer) - FS_CHECKED_HEADER_SIZE);
}

// ---- names -----------------------------------------------------------------------------------------

int FS_HashFileName(const char* name, int size)
{
    // Summed with wrap-around as the console's 32-bit registers do, then shifted arithmetically.
    uint32_t sum = 0;
    for (int i = 0; name[i] && name[i] != '.'; ++i)
    {
        int c = static_cast<signed char>(name[i]);
        if (c >= 0 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c == '\\')
            c = '/';
        sum += uint32_t(c) * uint32_t(i + 119);
    }
    int32_t hash = int32_t(sum);
    hash = hash ^ (hash >> 10) ^ (hash >> 20);
    return hash & (size - 1);
}

void Com_GetBspFilename(char* out, int size, const char* mapname)
{
    Com_sprintf(out, size, "maps/%s.d3dbsp", mapname);
}

const char* FS_GetMapBaseName(const char* mapname)
{
    static char basename[64];
    if (!I_strnicmp(mapname, "maps/mp/", 8))
        mapname += 8;
    int length = int(strlen(mapname));
    if (length >= 3 && !I_stricmp(mapname + length - 3, "bsp"))
        length = length >= 7 ? length - 7 : 0;
    if (length > 63)
        length = 63;
    std::memcpy(basename, mapname, size_t(length));
    basename[length] = 0;
    for (char* c = basename; *c; ++c)
    {
        if (*c == '%')
            *c = '_';
    }
    return basename;
}

void FS_InitFilesystem()
{
    Com_StartupVariable("loc_language");
    SEH_InitLanguage();
}
