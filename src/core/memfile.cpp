// Memory file: segments, the zero-run coder, the two save buffers and their flash store.
//
// Stream layout (big-endian): segments one after another, each a u32 length counting the whole segment
// with its length word, then coded runs. A run is a control byte c: 0x01-0x7F c units of 8 literal bytes,
// 0x81-0xFE (c - 0x80) units of zeros, 0xFF a literal tail of n (1-7) bytes. The writer never emits 0x00
// or 0x80, and every encoded piece ends with complete runs.
#include "core/memfile.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "core/telemetry.h"
#include "platform/memcard.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_geomstream.h"

uint8_t* saveBufferGlob;
uint8_t* clientSaveBufferGlob;

// Telemetry high-water counters of the two buffers' use.
constexpr int BLACKBOX_SAVE_USED = 13;
constexpr int BLACKBOX_CLIENT_SAVE_USED = 14;

// ---- buffers ---------------------------------------------------------------------------------------

static void AllocClientSaveBuffer()
{
    PMem_BeginAlloc("clientSave", PHYS_ALLOC_HIGH, TRACK_MISC);
    clientSaveBufferGlob = (uint8_t*)PMem_AllocNamed(CLIENT_SAVE_BUFFER_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                                     "clientSaveBufferGlob", TRACK_MISC);
    PMem_EndAlloc("clientSave", PHYS_ALLOC_HIGH);
}

bool MemFile_AllocSaveBuffer(bool finishNow)
{
    if (saveBufferGlob)
        return false;
    if (!R_GeomStreamSuspendDefrag(finishNow) || !R_GeomStreamIsDefragSuspended())
        return false;
    HBM_Suspend();
    PMem_BeginAlloc("memfile", PHYS_ALLOC_HIGH, TRACK_MISC);
    saveBufferGlob = (uint8_t*)PMem_AllocNamed(SAVE_BUFFER_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                               "saveBufferGlob", TRACK_MISC);
    PMem_EndAlloc("memfile", PHYS_ALLOC_HIGH);
    AllocClientSaveBuffer();
    return true;
}

void MemFile_FreeSaveBuffer()
{
    if (!saveBufferGlob)
        return;
    // The store completes in the flash layer's interrupt; sleeping lets it in on the one processor.
    while (MemCard_IsBusy())
        OSSleepTicks(OSMillisecondsToTicks(1));
    PMem_Free("clientSave", PHYS_ALLOC_HIGH);
    PMem_Free("memfile", PHYS_ALLOC_HIGH);
    clientSaveBufferGlob = nullptr;
    saveBufferGlob = nullptr;
    HBM_Resume();
    R_GeomStreamResumeDefrag();
}

static uint8_t* MemFile_ChooseBuffer(bool clientSave, int* size)
{
    *size = clientSave ? CLIENT_SAVE_BUFFER_SIZE : SAVE_BUFFER_SIZE;
    return clientSave ? clientSaveBufferGlob : saveBufferGlob;
}

void MemFile_InitForLoading(MemoryFile* memFile, bool clientSave)
{
    memFile->buffer = MemFile_ChooseBuffer(clientSave, &memFile->bufferSize);
}

// ---- compression hooks (empty: the zero-run coding is the only packing) ----------------------------

static void MemFile_deflateInit(MemoryFile* memFile) {}

static int MemFile_deflateEnd(MemoryFile* memFile)
{
    return 0;
}

static void MemFile_inflateInit(MemoryFile* memFile) {}

static int MemFile_inflateEnd(MemoryFile* memFile)
{
    return 0;
}

// ---- opening and closing ---------------------------------------------------------------------------

static void MemFile_CommonInit(MemoryFile* memFile, uint8_t* buffer, int size, bool errorOnOverflow)
{
    memFile->buffer = buffer;
    memFile->bufferSize = size;
    memFile->bytesUsed = 0;
    memFile->errorOnOverflow = errorOnOverflow;
    memFile->memoryOverflow = false;
    memFile->segmentIndex = -1;
    memFile->segmentStart = 0;
    memFile->rle_enabled = true;
    memFile->cacheBufferUsed = 0;
    memFile->compress_enabled = false;
    memFile->nonZeroCount = 0;
    memFile->zeroCount = 0;
}

void MemFile_InitForWriting(MemoryFile* memFile, bool clientSave, bool errorOnOverflow, bool compress)
{
    int size;
    uint8_t* buffer = MemFile_ChooseBuffer(clientSave, &size);
    MemFile_CommonInit(memFile, buffer, size, errorOnOverflow);
    memFile->flush = true;
    memFile->is_writing = true;
    MemFile_StartSegment(memFile, 0);
}

void MemFile_InitForReading(MemoryFile* memFile, bool clientSave, bool unused)
{
    if (memFile->buffer)
    {
        MemFile_CommonInit(memFile, memFile->buffer, memFile->bufferSize, true);
        memFile->flush = true;
    }
    else
    {
        int size;
        uint8_t* buffer = MemFile_ChooseBuffer(clientSave, &size);
        // Bytes the flash file does not cover read as empty runs up to the buffer's end and then as the
        // end of the stream, not as what an earlier save left there.
        memset(buffer, 0, (size_t)size);
        int result = MemCard_Load(memFile->filename, buffer, (unsigned long)size);
        if (result != 0)
            Com_Error(ERR_DROP, "MemFile_InitForReading: %s: %d", memFile->filename, result);
        MemFile_CommonInit(memFile, buffer, size, true);
        memFile->flush = false;
    }
    memFile->is_writing = false;
    MemFile_MoveToSegment(memFile, 0);
}

static void MemFile_Store(MemoryFile* memFile)
{
    DCFlushRange(memFile->buffer, (uint32_t)memFile->bufferSize);
    int result = MemCard_StoreAsync(memFile->filename, memFile->buffer, (unsigned long)memFile->bufferSize,
                                    MemFile_StoreHandler, memFile);
    if (result != 0)
        Com_Error(ERR_DROP, "MemFile_FinalizeWriting: %s: %d", memFile->filename, result);
}

void MemFile_FinalizeWriting(MemoryFile* memFile, bool clientSave)
{
    Blackbox_HighWaterMark(clientSave ? BLACKBOX_CLIENT_SAVE_USED : BLACKBOX_SAVE_USED, memFile->bytesUsed);
    if (memFile->memoryOverflow)
        Com_Error(ERR_DROP, "MemFile_FinalizeWriting: Save buffer overflowed!");
    MemFile_Store(memFile);
}

void MemFile_StoreHandler(long result, void* file)
{
    MemoryFile* memFile = (MemoryFile*)file;
    if (result < 0)
        Com_Error(ERR_DROP, "MemFile_StoreHandler: %s: %d", memFile->filename, (int)result);
    if (clientSaveBufferGlob && memFile->buffer == clientSaveBufferGlob)
        MemFile_FreeSaveBuffer();
    memFile->buffer = nullptr;
    memFile->bufferSize = 0;
    memFile->bytesUsed = 0;
    memFile->flush = false;
}

void MemFile_FinalizeReading(MemoryFile* memFile, bool clientSave)
{
    if (!memFile->flush)
    {
        memFile->buffer = nullptr;
        memFile->bufferSize = 0;
        memFile->bytesUsed = 0;
        return;
    }
    memFile->bufferSize = memFile->bytesUsed;
    MemFile_Store(memFile);
}

void MemFile_Shutdown(MemoryFile* memFile)
{
    memFile->buffer = nullptr;
    memFile->bufferSize = 0;
    memFile->bytesUsed = 0;
    memFile->flush = false;
    memFile->is_writing = false;
    memFile->memoryOverflow = false;
    memFile->nonZeroCount = 0;
    memFile->zeroCount = 0;
}

bool MemFile_IsWriting(MemoryFile* memFile)
{
    return memFile->is_writing;
}

// The overflow rule: a drop error, or a console message and the sticky overflow mark.
static void MemFile_Overflow(MemoryFile* memFile, const char* message)
{
    if (memFile->errorOnOverflow)
        Com_Error(ERR_DROP, "%s", message);
    Com_Printf(CON_CHANNEL_FILES, "%s\n", message);
    memFile->memoryOverflow = true;
}

static constexpr const char* MEMFILE_READ_CORRUPTED = "Trying to read corrupted file";

// ---- segments --------------------------------------------------------------------------------------

static uint32_t MemFile_ReadBigLong(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static void MemFile_WriteBigLong(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

void MemFile_StartSegment(MemoryFile* memFile, int index)
{
    if (memFile->memoryOverflow)
        return;
    if (memFile->segmentIndex >= 0)
        MemFile_EndSegment(memFile);
    if (memFile->memoryOverflow)
        return;
    memFile->segmentIndex = index;
    if (index >= 0)
    {
        if (memFile->bytesUsed + 4 > memFile->bufferSize)
        {
            memFile->memoryOverflow = true;
            return;
        }
        memFile->segmentStart = memFile->bytesUsed;
        memFile->bytesUsed += 4;
        MemFile_deflateInit(memFile);
    }
    else
    {
        memFile->bufferSize = memFile->bytesUsed;
    }
}

void MemFile_EndSegment(MemoryFile* memFile)
{
    if (memFile->memoryOverflow)
        return;
    MemFile_WriteDataFlushInternal(memFile);
    MemFile_deflateEnd(memFile);
    memFile->segmentIndex = -1;
    if (memFile->memoryOverflow)
        return;
    MemFile_WriteBigLong(memFile->buffer + memFile->segmentStart,
                         (uint32_t)(memFile->bytesUsed - memFile->segmentStart));
}

// Offset of segment index; a walk that leaves the stream (a corrupted length word) is the read error.
static int MemFile_SegmentOffset(MemoryFile* memFile, int index)
{
    int64_t offset = 0;
    bool corrupted = false;
    for (int i = 0; i < index && !corrupted; ++i)
    {
        uint32_t length =
            offset + 4 <= memFile->bufferSize ? MemFile_ReadBigLong(memFile->buffer + offset) : 0;
        corrupted = length < 4;
        offset += length;
    }
    if (corrupted || offset > memFile->bufferSize)
    {
        Com_Error(ERR_DROP, "%s", MEMFILE_READ_CORRUPTED);
        return memFile->bufferSize;
    }
    return (int)offset;
}

uint8_t* MemFile_GetSegmentAddess(MemoryFile* memFile, int index)
{
    return memFile->buffer + MemFile_SegmentOffset(memFile, index);
}

void MemFile_MoveToSegment(MemoryFile* memFile, int index)
{
    if (memFile->memoryOverflow)
        return;
    if (memFile->segmentIndex >= 0)
        MemFile_inflateEnd(memFile);
    memFile->segmentIndex = index;
    if (index < 0)
        return;
    memFile->nonZeroCount = 0;
    memFile->zeroCount = 0;
    int offset = MemFile_SegmentOffset(memFile, index);
    if (offset + 4 > memFile->bufferSize)
    {
        MemFile_Overflow(memFile, MEMFILE_READ_CORRUPTED);
        return;
    }
    memFile->bytesUsed = offset + 4;
    MemFile_inflateInit(memFile);
}

int MemFile_CopySegments(MemoryFile* memFile, int index, void* dest)
{
    uint8_t* start = MemFile_GetSegmentAddess(memFile, index);
    int size = (int)(memFile->buffer + memFile->bufferSize - start);
    if (dest)
        memcpy(dest, start, (size_t)size);
    return size;
}

// ---- zero-run coding -------------------------------------------------------------------------------

static uint64_t RLE_Unit(const uint8_t* data, int index)
{
    uint64_t unit;
    memcpy(&unit, data + (size_t)index * RLE_UNIT, RLE_UNIT);
    return unit;
}

// The first unit at or after from that is not zero; four units are tested at a time.
static int RLE_ZeroRunEnd(const uint8_t* data, int from, int unitCount)
{
    int i = from;
    while (i + 4 <= unitCount &&
           !(RLE_Unit(data, i) | RLE_Unit(data, i + 1) | RLE_Unit(data, i + 2) | RLE_Unit(data, i + 3)))
        i += 4;
    while (i < unitCount && !RLE_Unit(data, i))
        ++i;
    return i;
}

static int RLE_LiteralRunEnd(const uint8_t* data, int from, int unitCount)
{
    int i = from;
    while (i < unitCount && RLE_Unit(data, i))
        ++i;
    return i;
}

// Whole runs are found first, then cut into the longest pieces a control byte holds. Literal units of
// a run are contiguous in the input, so each piece is copied straight from it. The stream position is
// kept in a local while coding and stored back on the way out.
static void RLE_Encode(MemoryFile* memFile, int byteCount, const uint8_t* data)
{
    int unitCount = byteCount / RLE_UNIT;
    int tail = byteCount % RLE_UNIT;
    uint8_t* out = memFile->buffer + memFile->bytesUsed;
    const uint8_t* limit = memFile->buffer + memFile->bufferSize;
    // Each step checks its room first; the first that does not fit marks the file overflowed.
    auto room = [&](int bytes)
    {
        if (limit - out >= bytes)
            return true;
        memFile->memoryOverflow = true;
        return false;
    };
    int i = 0;
    bool fits = true;
    while (i < unitCount && fits)
    {
        if (RLE_Unit(data, i))
        {
            int end = RLE_LiteralRunEnd(data, i, unitCount);
            while (i < end)
            {
                int count = end - i < RLE_MAX_LITERAL_UNITS ? end - i : RLE_MAX_LITERAL_UNITS;
                if (!(fits = room(1 + RLE_UNIT * count)))
                    break;
                *out++ = (uint8_t)count;
                for (int u = 0; u < count; ++u, ++i, out += RLE_UNIT)
                    memcpy(out, data + (size_t)i * RLE_UNIT, RLE_UNIT);
            }
        }
        else
        {
            int end = RLE_ZeroRunEnd(data, i, unitCount);
            while (i < end)
            {
                int count = end - i < RLE_MAX_ZERO_UNITS ? end - i : RLE_MAX_ZERO_UNITS;
                if (!(fits = room(1)))
                    break;
                *out++ = (uint8_t)(RLE_ZERO_RUN | count);
                i += count;
            }
        }
    }
    if (fits && tail && room(2 + tail))
    {
        *out++ = RLE_LITERAL_TAIL;
        *out++ = (uint8_t)tail;
        memcpy(out, data + unitCount * RLE_UNIT, (size_t)tail);
        out += tail;
    }
    memFile->bytesUsed = (int)(out - memFile->buffer);
}

// Copies and zero fills of the few bytes a field takes, without a library call for each; larger ones
// go to the library.
static void RLE_CopyBytes(uint8_t* to, const uint8_t* from, int n)
{
    if (n > 16)
    {
        memcpy(to, from, (size_t)n);
    }
    else if (n >= 8)
    {
        uint64_t head, last;
        memcpy(&head, from, 8);
        memcpy(&last, from + n - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + n - 8, &last, 8);
    }
    else if (n >= 4)
    {
        uint32_t head, last;
        memcpy(&head, from, 4);
        memcpy(&last, from + n - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + n - 4, &last, 4);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

static void RLE_ZeroBytes(uint8_t* to, int n)
{
    static constexpr uint8_t ZEROES[16] = {};
    if (n > 16)
        memset(to, 0, (size_t)n);
    else
        RLE_CopyBytes(to, ZEROES, n);
}

// Runs carry over between calls in the file's run counts. Running out of stream before count bytes
// are produced is the read error.
static void RLE_Decode(MemoryFile* memFile, int count, uint8_t* out)
{
    int produced = 0;
    for (;;)
    {
        if (memFile->nonZeroCount > 0)
        {
            int n = count - produced < memFile->nonZeroCount ? count - produced : memFile->nonZeroCount;
            if (n > memFile->bufferSize - memFile->bytesUsed)
                break;
            RLE_CopyBytes(out + produced, memFile->buffer + memFile->bytesUsed, n);
            memFile->bytesUsed += n;
            memFile->nonZeroCount -= n;
            produced += n;
        }
        if (memFile->zeroCount > 0)
        {
            int n = count - produced < memFile->zeroCount ? count - produced : memFile->zeroCount;
            RLE_ZeroBytes(out + produced, n);
            memFile->zeroCount -= n;
            produced += n;
        }
        if (produced == count)
            return;
        if (memFile->bytesUsed >= memFile->bufferSize)
            break;
        uint8_t c = memFile->buffer[memFile->bytesUsed++];
        if (c == RLE_LITERAL_TAIL)
        {
            if (memFile->bytesUsed >= memFile->bufferSize)
                break;
            memFile->nonZeroCount = memFile->buffer[memFile->bytesUsed++];
        }
        else if (c & RLE_ZERO_RUN)
        {
            memFile->zeroCount = (c - RLE_ZERO_RUN) * RLE_UNIT;
        }
        else
        {
            memFile->nonZeroCount = c * RLE_UNIT;
        }
    }
    MemFile_Overflow(memFile, MEMFILE_READ_CORRUPTED);
}

// ---- data ------------------------------------------------------------------------------------------

void MemFile_WriteDataFlushInternal(MemoryFile* memFile)
{
    if (!memFile->memoryOverflow)
        RLE_Encode(memFile, memFile->cacheBufferUsed, memFile->cacheBuffer);
    memFile->cacheBufferUsed = 0;
}

void MemFile_WriteDataInternal(MemoryFile* memFile, int size, const void* data)
{
    MemFile_WriteDataFlushInternal(memFile);
    if (!memFile->memoryOverflow)
        RLE_Encode(memFile, size, (const uint8_t*)data);
}

void MemFile_ReadDataInternal(MemoryFile* memFile, int size, void* out)
{
    if (size == 0 || memFile->memoryOverflow)
        return;
    RLE_Decode(memFile, size, (uint8_t*)out);
}

const char* MemFile_ReadCString(MemoryFile* memFile)
{
    for (int i = 0; i < MEMFILE_CACHE_SIZE; ++i)
    {
        if (memFile->memoryOverflow)
            break;
        MemFile_ReadData(memFile, 1, &memFile->cacheBuffer[i]);
        if (memFile->memoryOverflow)
            break;
        if (!memFile->cacheBuffer[i])
            return (const char*)memFile->cacheBuffer;
    }
    if (!memFile->memoryOverflow)
        Com_Error(ERR_DROP, "%s", MEMFILE_READ_CORRUPTED);
    memFile->cacheBuffer[0] = 0;
    return (const char*)memFile->cacheBuffer;
}
