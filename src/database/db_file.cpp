// Byte sources of the fast-file reader: zone files of the disc, read through the file system and the
// disc's asynchronous reads, and caller-owned bytes.
#include "database/db_local.h"

#include "core/files.h"
#include "host/dvd/dvd.h"

#include <cstddef>
#include <cstring>

namespace
{
// Zone reads queue behind the reads the game needs at once (sounds, textures).
constexpr int32_t DB_READ_PRIO = 2;

struct DiscContext
{
    fileHandle_t handle;
    DVDFileInfo* info; // null when the handle is not a disc file
    void (*completion)(int result);
};

// A disc file and its context in one block: one allocation per zone opened rather than two.
struct DiscFile
{
    DBFile file;
    DiscContext context;
};

// Runs as an interrupt once the disc read has ended.
void DB_DiscReadCompletion(int32_t result, DVDFileInfo* fileInfo)
{
    DiscContext* ctx = (DiscContext*)fileInfo->cb.userData;
    ctx->completion(result);
}

bool DB_DiscReadAsync(DBFile* file, void* dest, int size, int64_t offset, void (*completion)(int result))
{
    DiscContext* ctx = (DiscContext*)file->context;
    if (!ctx->info)
        return false;
    ctx->completion = completion;
    ctx->info->cb.userData = ctx;
    return DVDReadAsyncPrio(ctx->info, dest, size, (int32_t)offset, DB_DiscReadCompletion, DB_READ_PRIO);
}

void DB_DiscClose(DBFile* file)
{
    DiscContext* ctx = (DiscContext*)file->context;
    FS_FileClose(ctx->handle);
    delete reinterpret_cast<DiscFile*>(reinterpret_cast<char*>(ctx) - offsetof(DiscFile, context));
}

// A memory file needs no context: its bytes are the file's own.
bool DB_MemoryReadAsync(DBFile* file, void* dest, int size, int64_t offset, void (*completion)(int result))
{
    int64_t avail = file->size - offset;
    int n = avail < size ? (int)(avail < 0 ? 0 : avail) : size;
    // A reader that reads the bytes in place asks for them where they already are.
    if (n > 0 && dest != file->bytes + offset)
        memcpy(dest, file->bytes + offset, n);
    completion(n);
    return true;
}

void DB_MemoryClose(DBFile* file)
{
    delete file;
}
} // namespace

DBFile* DB_OpenDiscFile(const char* path)
{
    fileHandle_t handle = FS_FileOpenReadBinary(path);
    if (!handle)
        return nullptr;
    DiscFile* disc = new DiscFile;
    disc->file.size = FS_FileGetFileSize(handle);
    disc->file.readAsync = DB_DiscReadAsync;
    disc->file.close = DB_DiscClose;
    disc->file.context = &disc->context;
    disc->file.bytes = nullptr;
    disc->context.handle = handle;
    disc->context.info = FS_GetDvdFileInfo(handle);
    disc->context.completion = nullptr;
    return &disc->file;
}

DBFile* DB_OpenMemoryFile(const void* data, int64_t size)
{
    DBFile* file = new DBFile;
    file->size = size;
    file->readAsync = DB_MemoryReadAsync;
    file->close = DB_MemoryClose;
    file->context = nullptr;
    file->bytes = (const uint8_t*)data;
    return file;
}

void DB_CloseFile(DBFile* file)
{
    if (file)
        file->close(file);
}
