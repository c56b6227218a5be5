// The fast-file reader: the header checks, the double-buffered reads into the ring and the inflate loop
// that fills any destination, with the load-progress counters.
#include "database/db_local.h"

#include "core/com_print.h"
#include "render_back/rb_db.h"

#include <cstring>

DB_LoadData g_load;
int g_totalSize;
int g_loadedSize;
int g_totalExternalBytes;
int g_loadedExternalBytes;
int g_trackLoadProgress;
bool g_anyFastFileLoaded;

namespace
{
constexpr char DB_MAGIC_ACCEPTED[8] = {'Z', 'Y', 'f', 'f', 'u', '1', '0', '0'};
constexpr char DB_MAGIC_REFUSED[8] = {'Z', 'Y', 'f', 'f', '0', '1', '0', '0'};

void DB_FileReadCompletion(int result)
{
    g_load.readBytes = result;
    OSSignalSemaphore(&g_load.semaphore);
}

int DB_AuthLoad_InflateInit(z_stream* stream, bool secure, const char* filename)
{
    // zlib takes its work memory from the fixed buffer, never from the heap.
    stream->zalloc = zcalloc;
    stream->zfree = zcfree;
    stream->opaque = nullptr;
    return inflateInit(stream);
}

int DB_AuthLoad_Inflate(z_stream* stream, int flush)
{
    return inflate(stream, flush);
}

void DB_AuthLoad_InflateEnd(z_stream* stream)
{
    inflateEnd(stream);
}

// Takes n bytes of the header straight from the ring.
bool DB_TakeHeaderBytes(void* out, int n)
{
    if ((int)g_load.stream.avail_in < n)
        return false;
    memcpy(out, g_load.stream.next_in, n);
    g_load.stream.next_in += n;
    g_load.stream.avail_in -= n;
    return true;
}
} // namespace

void DB_LoadXFile(const char* path, DBFile* f, const char* filename, XBlock* blocks, void (*interrupt)(),
                  uint8_t* buf, int allocType)
{
    memset(&g_load, 0, sizeof(g_load));
    g_load.f = f;
    g_load.filename = filename;
    g_load.blocks = blocks;
    g_load.interrupt = interrupt;
    g_load.allocType = allocType;
    g_load.compressBufferStart = buf;
    g_load.compressBufferEnd = buf + DB_RING_SIZE;
    g_load.stream.next_in = buf;
    g_load.stream.avail_in = 0;
    OSInitSemaphore(&g_load.semaphore, 0);
}

bool DB_ReadData()
{
    if (g_load.interrupt)
        g_load.interrupt();
    int64_t size = g_load.f->size - g_load.offset;
    if (size <= 0)
        return true;
    if (size > DB_READ_CHUNK)
        size = DB_READ_CHUNK;
    DB_WaitDatabaseThreadForRead();
    OSInitSemaphore(&g_load.semaphore, 0);
    uint8_t* dest = g_load.compressBufferStart + g_load.offset % DB_RING_SIZE;
    if (!g_load.f->readAsync(g_load.f, dest, (int)size, g_load.offset, DB_FileReadCompletion))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "DVDReadAsync failed!\n");
        return false;
    }
    ++g_load.outstandingReads;
    g_load.offset += size;
    return true;
}

void DB_ReadXFileStage()
{
    if (g_load.f && !DB_ReadData())
        Com_Error(ERR_DROP, "Read error of file '%s'", g_load.filename);
}

void DB_WaitXFileStage()
{
    --g_load.outstandingReads;
    OSWaitSemaphore(&g_load.semaphore);
    ++g_loadedSize;
    if (g_load.readBytes <= 0)
    {
        // A failed read brings nothing; the load cannot go on.
        g_load.readBytes = 0;
        DB_CorruptZone("read failed");
    }
    g_load.stream.avail_in += g_load.readBytes;
}

void DB_CorruptZone(const char* reason)
{
    DB_CancelLoadXFile();
    Com_Error(ERR_DROP, "Fastfile for zone '%s' is corrupt or unreadable (%s).", g_load.filename, reason);
    __builtin_unreachable();
}

void DB_LoadXFileData(void* pos, int size)
{
    z_stream* s = &g_load.stream;
    s->next_out = (Bytef*)pos;
    s->avail_out = (uInt)size;
    while (s->avail_out)
    {
        if (s->avail_in > 0)
        {
            int err = DB_AuthLoad_Inflate(s, Z_SYNC_FLUSH);
            if (err != Z_OK && err != Z_STREAM_END)
            {
                R_ShowDirtyDiscError();
                DB_CancelLoadXFile();
                Com_Error(ERR_DROP, "Fastfile for zone '%s' appears corrupt or unreadable (code %i.)",
                          g_load.filename, err + 110);
            }
            if (g_load.f && s->next_in == g_load.compressBufferEnd)
                s->next_in = g_load.compressBufferStart;
            // A stream that ends before the request is filled would have the reader wait for ever.
            if (err == Z_STREAM_END && s->avail_out)
                DB_CorruptZone("data ends early");
            continue;
        }
        if (g_load.outstandingReads == 0)
            DB_CorruptZone("file ends early");
        DB_WaitXFileStage();
        DB_ReadXFileStage();
    }
}

void DB_CancelLoadXFile()
{
    if (!g_load.compressBufferStart)
        return;
    while (g_load.outstandingReads > 0)
    {
        --g_load.outstandingReads;
        OSWaitSemaphore(&g_load.semaphore);
    }
    if (g_load.inflateInited)
    {
        DB_AuthLoad_InflateEnd(&g_load.stream);
        g_load.inflateInited = false;
    }
}

namespace
{
// Steps up to the zone's blocks: the header checks, the inflate set-up, the block sizes.
void DB_LoadXFileHeader()
{
    DB_ReadXFileStage();
    if (g_load.outstandingReads == 0)
        Com_Error(ERR_DROP, "Fastfile for zone '%s' is empty.", g_load.filename);
    DB_WaitXFileStage();
    DB_ReadXFileStage();

    char magic[8];
    uint8_t versionBytes[4];
    if (!DB_TakeHeaderBytes(magic, 8) || !DB_TakeHeaderBytes(versionBytes, 4))
    {
        R_ShowDirtyDiscError();
        DB_CorruptZone("header ends early");
    }
    bool refused = !memcmp(magic, DB_MAGIC_REFUSED, 8);
    if (!refused && memcmp(magic, DB_MAGIC_ACCEPTED, 8))
    {
        R_ShowDirtyDiscError();
        DB_CancelLoadXFile();
        Com_Error(ERR_DROP, "Fastfile for zone '%s' is corrupt or unreadable.", g_load.filename);
    }
    uint32_t version = (uint32_t)versionBytes[0] << 24 | versionBytes[1] << 16 | versionBytes[2] << 8 | versionBytes[3];
    if (version != DB_FILE_VERSION)
    {
        DB_CancelLoadXFile();
        if (version < (uint32_t)DB_FILE_VERSION)
            Com_Error(ERR_DROP, "Fastfile for zone '%s' is out of date (version %d, expecting %d)", g_load.filename,
                      (int)version, DB_FILE_VERSION);
        Com_Error(ERR_DROP, "Fastfile for zone '%s' is newer than client executable (version %d, expecting %d)",
                  g_load.filename, (int)version, DB_FILE_VERSION);
    }

    const char* reason = nullptr;
    if (DB_AuthLoad_InflateInit(&g_load.stream, true, g_load.filename) != Z_OK)
        reason = "init failed";
    else
    {
        g_load.inflateInited = true;
        if (refused)
            reason = "file not supported";
    }
    if (reason)
    {
        R_ShowDirtyDiscError();
        DB_CancelLoadXFile();
        Com_Error(ERR_DROP, "Fastfile for zone '%s' could not be loaded (%s)", g_load.filename, reason);
    }

    uint8_t xfile[DB_XFILE_BYTES];
    DB_LoadXFileData(xfile, DB_XFILE_BYTES);
    Com_Printf(CON_CHANNEL_SYSTEM, "Loading fastfile '%s'\n", g_load.filename);
    uint32_t blockSize[DB_BLOCK_COUNT];
    for (int i = 0; i < DB_BLOCK_COUNT; ++i)
    {
        const uint8_t* b = xfile + 8 + 4 * i;
        blockSize[i] = (uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    }
    DB_AllocXBlocks(blockSize, g_load.filename, g_load.blocks, g_load.allocType);
    DB_InitStreams(g_load.blocks);
}
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
void DB_LoadXFileHeaderForTest()
{
    DB_LoadXFileHeader();
}
#endif

void DB_LoadXFileInternal()
{
    DB_LoadXFileHeader();
    Load_XAssetListCustom();
    Load_XAssetArrayCustom();

    DB_ZoneAssetsLoaded();

    Load_DelayStream();
    g_anyFastFileLoaded = true;
    DB_CancelLoadXFile();
}

void DB_ResetZoneSize(int trackLoadProgress, int totalSize)
{
    g_totalSize = totalSize;
    g_trackLoadProgress = trackLoadProgress;
    g_loadedSize = 0;
    g_loadedExternalBytes = 0;
    g_totalExternalBytes = 0;
}

float DB_GetLoadedFraction()
{
    if (!g_totalSize)
        return 0.0f;
    int loaded = g_loadedSize < g_totalSize ? g_loadedSize : g_totalSize;
    int ext = g_loadedExternalBytes < g_totalExternalBytes ? g_loadedExternalBytes : g_totalExternalBytes;
    return (float)(((double)loaded * DB_READ_CHUNK + ext) / ((double)g_totalSize * DB_READ_CHUNK + g_totalExternalBytes));
}

bool DB_IsAnyFastFileLoaded()
{
    return g_anyFastFileLoaded;
}
