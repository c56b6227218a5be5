// Stream files: finding and opening the file of a streamed sound and queueing its reads.
#include "core/stream_file.h"

#include "core/q_shared.h"
#include "core/sys_paths.h"
#include "database/database.h"

// Opens a streamed sound as a loose file or as a range of the sound pack, and queues its reads,
// cut to the sound's length. For a sound known by name, StreamFileOpen tries the loose file first
// and falls back to the range that StreamFileNameGetCacheName resolves; reads then add
// startOffset, so callers count from the sound's own start. The first pack that yields a sound by
// name is kept in g_streamFile, and later lookups by name accept that pack alone.
db_stream_file* g_streamFile;

constexpr int STREAM_FILE_PATH_SIZE = 256;

void StreamFileSetUndefined(StreamFile* file)
{
    file->handle = 0;
    file->length = 0;
    file->startOffset = 0;
}

bool StreamFileMissing(const StreamFile* file)
{
    return file->handle == -1;
}

// True for a missing sound too, since 0 alone means not opened.
bool StreamFileDefined(const StreamFile* file)
{
    return file->handle != 0;
}

void StreamFileNameGetCacheName(const WiiStreamFileName* name, CacheFileName* cache)
{
    cache->fileIndex = name->fileIndex;
    if (name->fileIndex)
    {
        cache->info.packed.offset = name->info.packed.offset;
        cache->info.packed.length = name->info.packed.length;
        return;
    }
    char path[STREAM_FILE_PATH_SIZE];
    Com_sprintf(path, sizeof(path), "sound\\%s\\%s.wds", name->info.raw.dir, name->info.raw.name);
    // The pack lookup gets forward slashes, while the loose open and the raw cache name keep
    // backslashes.
    for (char* c = path; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    db_stream_file* pack = nullptr;
    uint64_t offset = 0;
    uint32_t size = 0;
    if (DB_FindInPackFile(path, &pack, &offset, &size) && (!g_streamFile || g_streamFile == pack))
    {
        g_streamFile = pack;
        cache->info.packed.offset = uint32_t(offset);
        cache->info.packed.length = size;
        cache->fileIndex = 1;
        return;
    }
    Com_sprintf(cache->info.raw.name, sizeof(cache->info.raw.name), "%s\\%s", name->info.raw.dir,
                name->info.raw.name);
    cache->fileIndex = 0;
}

void StreamFileOpen(StreamFile* file, const WiiStreamFileName* name)
{
    char path[STREAM_FILE_PATH_SIZE];
    unsigned size = 0;
    if (!name->fileIndex)
    {
        Com_sprintf(path, sizeof(path), "sound\\%s\\%s.wds", name->info.raw.dir, name->info.raw.name);
        kesFileID id = kesOpenFileEx(gKesMediaId, path, &size);
        if (id != KES_FILE_ID_INVALID)
        {
            file->handle = int(id);
            file->length = int(size);
            file->startOffset = 0;
            return;
        }
    }
    // Set before the fallback, so that the early returns below leave the sound marked missing, not
    // unopened.
    file->handle = -1;
    CacheFileName cache;
    StreamFileNameGetCacheName(name, &cache);
    if (!cache.fileIndex)
        return;
    Com_sprintf(path, sizeof(path), "%ssound.pak", Sys_DefaultInstallPath());
    kesFileID pack = kesOpenFileEx(gKesMediaId, path, &size);
    if (pack == KES_FILE_ID_INVALID)
        return;
    file->handle = int(pack);
    file->length = int(cache.info.packed.length);
    file->startOffset = int(cache.info.packed.offset);
}

void StreamFileClose(StreamFile* file)
{
    if (!file->handle)
        return;
    if (file->handle != -1)
        kesCloseFile(kesFileID(file->handle));
    // With -1 rather than 0 a closed file still counts as defined, and a second close does not
    // close the handle again.
    file->handle = -1;
    file->length = 0;
    file->startOffset = 0;
}

int StreamFileRead(StreamFile* file, unsigned char* buffer, int offset, int size, kesRequestCallback callback,
                   void* userData)
{
    int count = size;
    // With length 1000, offset 900 and size 512 the count becomes 100, read from startOffset +
    // 900. An offset past the end gives a negative count, raised to 0 below.
    if (file->length && count > file->length - offset)
        count = file->length - offset;
    if (count < 0)
        count = 0;
    kesReadFileAsyncWithPriorityWithCallBack(kesFileID(file->handle), unsigned(file->startOffset + offset), buffer,
                                             unsigned(count), KES_PRIORITY_HIGHEST, callback, userData);
    return count;
}
