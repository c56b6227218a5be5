// The fast-file reader: the header checks, the double-buffered reads into the ring and the inflate loop
// that fills any destination, with the load-progress counters.
#include "database/db_local.h"

#include "core/com_print.h"
#include "render_back/rb_db.h"

#include <algorithm>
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

// Inflated bytes produced ahead of small requests (records, strings): a request is served from here
// unless what it still needs past them is at least DB_DIRECT_MIN, which is inflated straight into its
// destination. Every inflate call costs zlib a copy of up to 32 KB into its window, so small requests
// share calls, and a large one is not copied through here.
constexpr int DB_LOOKAHEAD_SIZE = 65536;
constexpr int DB_DIRECT_MIN = 16384;
// A direct request also inflates up to this many bytes more into the room its caller has spare past
// it, kept as the next lookahead: the small records that usually follow a large buffer then share its
// inflate call.
constexpr int DB_DIRECT_EXTRA = 4096;
uint8_t s_lookahead[DB_LOOKAHEAD_SIZE];
int s_lookaheadPos;
int s_lookaheadEnd;
// An inflate error met while producing bytes ahead of need; it counts only if those bytes are needed.
int s_lookaheadError;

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
    s_lookaheadPos = s_lookaheadEnd = s_lookaheadError = 0;
    g_load.f = f;
    g_load.filename = filename;
    g_load.blocks = blocks;
    g_load.interrupt = interrupt;
    g_load.allocType = allocType;
    if (f && f->bytes)
    {
        // zlib never writes through next_in; the bytes stay the caller's.
        buf = const_cast<uint8_t*>(f->bytes);
        g_load.compressBufferEnd = buf + f->size;
    }
    else
        g_load.compressBufferEnd = buf + DB_RING_SIZE;
    g_load.compressBufferStart = buf;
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
    uint8_t* dest =
        g_load.compressBufferStart + (g_load.f->bytes ? g_load.offset : g_load.offset % DB_RING_SIZE);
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
    // What was wrong goes on its own line; the error keeps the one corrupt-file text.
    Com_PrintError(CON_CHANNEL_FILES, "Fastfile for zone '%s': %s\n", g_load.filename, reason);
    Com_Error(ERR_DROP, "Fastfile for zone '%s' is corrupt or unreadable.", g_load.filename);
    __builtin_unreachable();
}

namespace
{

[[noreturn]] void DB_InflateError(int err)
{
    R_ShowDirtyDiscError();
    DB_CancelLoadXFile();
    Com_Error(ERR_DROP, "Fastfile for zone '%s' appears corrupt or unreadable (code %i.)", g_load.filename,
              err + 110);
    __builtin_unreachable();
}

// Inflates into pos until size bytes have come, reading the file as needed. The first need bytes must
// all come; past them it stops where the stream or the file ends, or (without waitPastNeed) where the
// input at hand ends, and an inflate error met by a later call is kept for when those bytes are
// needed. Returns the bytes produced.
int DB_InflateInto(void* pos, int need, int size, bool waitPastNeed)
{
    z_stream* s = &g_load.stream;
    s->next_out = (Bytef*)pos;
    s->avail_out = (uInt)size;
    while (s->avail_out)
    {
        bool needed = size - (int)s->avail_out < need;
        if (s->avail_in > 0)
        {
            int err = DB_AuthLoad_Inflate(s, Z_SYNC_FLUSH);
            if (g_load.f && s->next_in == g_load.compressBufferEnd)
                s->next_in = g_load.compressBufferStart;
            // An error from a call that had needed bytes to give counts at once, as for a request
            // inflated alone.
            if (err != Z_OK && err != Z_STREAM_END)
            {
                if (needed)
                    DB_InflateError(err);
                s_lookaheadError = err;
                break;
            }
            // A stream that ends before the request is filled would have the reader wait for ever.
            if (err == Z_STREAM_END && s->avail_out)
            {
                if (size - (int)s->avail_out < need)
                    DB_CorruptZone("data ends early");
                break;
            }
            continue;
        }
        if (!needed && !waitPastNeed)
            break;
        if (g_load.outstandingReads == 0)
        {
            if (needed)
                DB_CorruptZone("file ends early");
            break;
        }
        DB_WaitXFileStage();
        DB_ReadXFileStage();
    }
    return size - (int)s->avail_out;
}
} // namespace

void DB_LoadXFileData(void* pos, int size, int spare)
{
    uint8_t* out = (uint8_t*)pos;
    int take = s_lookaheadEnd - s_lookaheadPos;
    if (take > size)
        take = size;
    memcpy(out, s_lookahead + s_lookaheadPos, take);
    s_lookaheadPos += take;
    out += take;
    size -= take;
    if (!size)
        return;
    if (s_lookaheadError)
        DB_InflateError(s_lookaheadError);
    if (size >= DB_DIRECT_MIN)
    {
        // The lookahead is used up: the bytes inflated past the request become the next one.
        int extra = std::min(spare, DB_DIRECT_EXTRA);
        int ahead = DB_InflateInto(out, size, size + extra, false) - size;
        memcpy(s_lookahead, out + size, ahead);
        s_lookaheadPos = 0;
        s_lookaheadEnd = ahead;
        return;
    }
    s_lookaheadEnd = DB_InflateInto(s_lookahead, 0, DB_LOOKAHEAD_SIZE, true);
    s_lookaheadPos = 0;
    if (s_lookaheadEnd < size)
    {
        if (s_lookaheadError)
            DB_InflateError(s_lookaheadError);
        DB_CorruptZone(g_load.stream.avail_in || g_load.outstandingReads ? "data ends early"
                                                                         : "file ends early");
    }
    memcpy(out, s_lookahead, size);
    s_lookaheadPos = size;
}

int DB_PeekXFileData(const uint8_t** data)
{
    if (s_lookaheadPos == s_lookaheadEnd)
    {
        if (s_lookaheadError)
            DB_InflateError(s_lookaheadError);
        s_lookaheadEnd = DB_InflateInto(s_lookahead, 0, DB_LOOKAHEAD_SIZE, true);
        s_lookaheadPos = 0;
        if (s_lookaheadEnd < 1)
        {
            if (s_lookaheadError)
                DB_InflateError(s_lookaheadError);
            DB_CorruptZone(g_load.stream.avail_in || g_load.outstandingReads ? "data ends early"
                                                                             : "file ends early");
        }
    }
    *data = s_lookahead + s_lookaheadPos;
    return s_lookaheadEnd - s_lookaheadPos;
}

void DB_SkipXFileData(int n)
{
    s_lookaheadPos += n;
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
    uint32_t version =
        (uint32_t)versionBytes[0] << 24 | versionBytes[1] << 16 | versionBytes[2] << 8 | versionBytes[3];
    if (version != DB_FILE_VERSION)
    {
        DB_CancelLoadXFile();
        if (version < (uint32_t)DB_FILE_VERSION)
            Com_Error(ERR_DROP, "Fastfile for zone '%s' is out of date (version %d, expecting %d)",
                      g_load.filename, (int)version, DB_FILE_VERSION);
        Com_Error(ERR_DROP,
                  "Fastfile for zone '%s' is newer than client executable (version %d, expecting %d)",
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
    return (float)(((double)loaded * DB_READ_CHUNK + ext) /
                   ((double)g_totalSize * DB_READ_CHUNK + g_totalExternalBytes));
}

bool DB_IsAnyFastFileLoaded()
{
    return g_anyFastFileLoaded;
}
