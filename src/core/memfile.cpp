// Memory file: segments, the zero-run coder, the two save buffers and their flash store.
//
// Stream layout (big-endian): segments one after another, each a u32 length counting the whole segment
// with its length word, then coded runs. A run is a control byte c: 0x01-0x7F c units of 8 literal bytes,
// 0x81-0xFE (c - 0x80) units of zeros, 0xFF a literal tail of n (1-7) bytes. The writer never emits 0x00
// or 0x80, and every encoded piece ends with complete runs.
#include "core/memfile.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/short_copy.h"
#include "core/telemetry.h"
#include "platform/memcard.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_geomstream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A store's failure. Its completion runs as an interrupt, which must not raise: it keeps the failure
// here for the save code, which takes it once the stores have ended. The first failure is kept until then.
namespace
{
bool s_storeFailed;
MemFileStoreFailure s_storeFailure;
} // namespace

static void MemFile_ReleaseSaveBuffers()
{
    if (!saveBufferGlob)
        return;
    PMem_Free("clientSave", PHYS_ALLOC_HIGH);
    PMem_Free("memfile", PHYS_ALLOC_HIGH);
    clientSaveBufferGlob = nullptr;
    saveBufferGlob = nullptr;
    HBM_Resume();
    R_GeomStreamResumeDefrag();
}

void MemFile_FreeSaveBuffer()
{
    // The stores complete in the flash layer's interrupt; sleeping lets them in on the one processor.
    while (MemCard_IsBusy())
        OSSleepTicks(OSMillisecondsToTicks(1));
    MemFile_ReleaseSaveBuffers();
}

bool MemFile_TakeStoreFailure(MemFileStoreFailure* failure)
{
    if (!s_storeFailed || MemCard_IsBusy())
        return false;
    *failure = s_storeFailure;
    s_storeFailed = false;
    return true;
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

// ---- the reader's state ----------------------------------------------------------------------------

// Forgets the decoded bytes; the reader's state is then the stream position and run counts as kept.
static void MemFile_DropDecoded(MemoryFile* memFile)
{
    memFile->decodedPos = memFile->decodedEnd = memFile->decoded;
}

struct MemFileReadState
{
    int used;
    int literal;
    int zero;
};

// The stream position and run counts at the read position, as a reader taking a run at a time would
// have them: the decoder's steps are walked again from where the decoded block starts, over the bytes
// read from it. Control bytes are taken only when a byte past the current run is needed.
static MemFileReadState MemFile_ReadState(const MemoryFile* memFile)
{
    if (memFile->decodedPos == memFile->decodedEnd)
        return {memFile->bytesUsed, memFile->runLiteral, memFile->runZero};
    MemFileReadState state = {memFile->decodedFromUsed, memFile->decodedFromLiteral,
                              memFile->decodedFromZero};
    int left = (int)(memFile->decodedPos - memFile->decoded);
    for (;;)
    {
        int n = left < state.literal ? left : state.literal;
        state.used += n;
        state.literal -= n;
        left -= n;
        n = left < state.zero ? left : state.zero;
        state.zero -= n;
        left -= n;
        if (!left)
            return state;
        uint8_t c = memFile->buffer[state.used++];
        if (c == RLE_LITERAL_TAIL)
            state.literal = memFile->buffer[state.used++];
        else if (c & RLE_ZERO_RUN)
            state.zero = (c - RLE_ZERO_RUN) * RLE_UNIT;
        else
            state.literal = c * RLE_UNIT;
    }
}

template <> MemFileRunCount<false>::operator int() const
{
    auto memFile = (const MemoryFile*)((const char*)this - offsetof(MemoryFile, nonZeroCount));
    return MemFile_ReadState(memFile).literal;
}

template <> MemFileRunCount<true>::operator int() const
{
    auto memFile = (const MemoryFile*)((const char*)this - offsetof(MemoryFile, zeroCount));
    return MemFile_ReadState(memFile).zero;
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
    memFile->segmentEnd = size;
    memFile->rle_enabled = true;
    memFile->cacheBufferUsed = 0;
    memFile->compress_enabled = false;
    memFile->runLiteral = 0;
    memFile->runZero = 0;
    MemFile_DropDecoded(memFile);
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

// The store writes whole 32-byte pieces (the save buffers' sizes are multiples of 32): the bytes after
// the stream go out as zeros, not as what an earlier save left in the buffer.
static void MemFile_Store(MemoryFile* memFile)
{
    const int stored = (memFile->bufferSize + 31) & ~31;
    memset(memFile->buffer + memFile->bufferSize, 0, (size_t)(stored - memFile->bufferSize));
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
    if (result < 0 && !s_storeFailed)
    {
        s_storeFailed = true;
        s_storeFailure.file = memFile;
        s_storeFailure.result = (int)result;
        I_strncpyz(s_storeFailure.filename, memFile->filename ? memFile->filename : "",
                   int(sizeof(s_storeFailure.filename)));
    }
    // A failed store gives the buffers back too: held, they would refuse every later save. The body is
    // lost with them, and its flush flag stays set to say that it never reached its flash file.
    if (clientSaveBufferGlob && memFile->buffer == clientSaveBufferGlob)
        MemFile_ReleaseSaveBuffers();
    memFile->buffer = nullptr;
    memFile->bufferSize = 0;
    memFile->bytesUsed = 0;
    if (result >= 0)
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
    memFile->bufferSize = MemFile_ReadState(memFile).used;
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
    memFile->runLiteral = 0;
    memFile->runZero = 0;
    MemFile_DropDecoded(memFile);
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
    MemFile_DropDecoded(memFile);
}

static constexpr const char* MEMFILE_READ_CORRUPTED = "Trying to read corrupted file";

// Where reads stop: the open segment's end, within the stream.
static int MemFile_ReadEnd(const MemoryFile* memFile)
{
    return memFile->segmentEnd < memFile->bufferSize ? memFile->segmentEnd : memFile->bufferSize;
}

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
    memFile->runLiteral = 0;
    memFile->runZero = 0;
    MemFile_DropDecoded(memFile);
    int offset = MemFile_SegmentOffset(memFile, index);
    if (offset + 4 > memFile->bufferSize)
    {
        MemFile_Overflow(memFile, MEMFILE_READ_CORRUPTED);
        return;
    }
    // Reads stop at the segment's end: a reader that runs on would take the next length word for data.
    // A length past the body's end leaves the body's end the limit; one shorter than its own word leaves
    // nothing to read. Either way a read beyond is the read error.
    const int64_t end = (int64_t)offset + MemFile_ReadBigLong(memFile->buffer + offset);
    memFile->segmentEnd = end < memFile->bufferSize ? (int)end : memFile->bufferSize;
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

// Bit i set when unit i of the n (at most 64) at data is not zero.
static uint64_t RLE_NonZeroUnits(const uint8_t* data, int n)
{
#if defined(__SSE2__)
    if (n == 64)
    {
        // Which 32-bit words are zero, 64 bytes to a 16-bit mask; a unit is zero when both its words are.
        const __m128i zero = _mm_setzero_si128();
        uint64_t words[2] = {};
        for (int group = 0; group < 8; ++group)
        {
            const __m128i* p = (const __m128i*)(data + group * 64);
            __m128i a = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(p), zero),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), zero));
            __m128i b = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), zero),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), zero));
            words[group / 4] |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_packs_epi16(a, b))
                                << (16 * (group % 4));
        }
        uint64_t zeroUnits = 0;
        for (int half = 0; half < 2; ++half)
        {
            uint64_t x = words[half] & words[half] >> 1 & 0x5555555555555555ull;
            x = (x | x >> 1) & 0x3333333333333333ull;
            x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Full;
            x = (x | x >> 4) & 0x00FF00FF00FF00FFull;
            x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
            x = (x | x >> 16) & 0x00000000FFFFFFFFull;
            zeroUnits |= x << (32 * half);
        }
        return ~zeroUnits;
    }
#endif
    uint64_t mask = 0;
    for (int i = 0; i < n; ++i)
        mask |= (uint64_t)(RLE_Unit(data, i) != 0) << i;
    return mask;
}

// Copies of short literal runs are made in whole 32-byte pieces, up to this many bytes past their end.
constexpr int RLE_COPY_SLACK = 32;

static int RLE_WholePieces(int n)
{
    return n <= RLE_COPY_SLACK ? RLE_COPY_SLACK : (n + RLE_COPY_SLACK - 1) & ~(RLE_COPY_SLACK - 1);
}

// Copies n bytes as whole 32-byte pieces (at least one): both sides have RLE_WholePieces(n) bytes.
static void RLE_CopyWholePieces(uint8_t* to, const uint8_t* from, int n)
{
    memcpy(to, from, RLE_COPY_SLACK);
    for (int k = RLE_COPY_SLACK; k < n; k += RLE_COPY_SLACK)
        memcpy(to + k, from + k, RLE_COPY_SLACK);
}

// Units from..end, all zero or all literal, as the longest pieces a control byte holds. Literal bytes
// are copied 16 at a time, past the run's end when the input and the room allow it (the next run's
// bytes overwrite them).
[[gnu::always_inline]] static inline uint8_t* RLE_PutRun(uint8_t* out, const uint8_t* data, int from, int end,
                                                         bool literal, int byteCount)
{
    int count = end - from;
    if (!literal)
    {
        for (; count > RLE_MAX_ZERO_UNITS; count -= RLE_MAX_ZERO_UNITS)
            *out++ = (uint8_t)(RLE_ZERO_RUN | RLE_MAX_ZERO_UNITS);
        *out++ = (uint8_t)(RLE_ZERO_RUN | count);
        return out;
    }
    const uint8_t* in = data + (size_t)from * RLE_UNIT;
    for (; count > RLE_MAX_LITERAL_UNITS; count -= RLE_MAX_LITERAL_UNITS)
    {
        *out++ = (uint8_t)RLE_MAX_LITERAL_UNITS;
        memcpy(out, in, RLE_MAX_LITERAL_UNITS * RLE_UNIT);
        out += RLE_MAX_LITERAL_UNITS * RLE_UNIT;
        in += RLE_MAX_LITERAL_UNITS * RLE_UNIT;
    }
    *out++ = (uint8_t)count;
    int bytes = count * RLE_UNIT;
    if (in - data + RLE_WholePieces(bytes) <= byteCount)
        RLE_CopyWholePieces(out, in, bytes);
    else
    {
        memcpy(out, in, (size_t)bytes);
    }
    return out + bytes;
}

// The whole units of a piece, when the room after out holds the most they can take: 9 bytes a unit
// (a literal unit alone between zero runs) and the copy slack. Runs are found from where the units
// change kind, 64 units at a time.
static uint8_t* RLE_EncodeUnits(uint8_t* out, const uint8_t* data, int unitCount, int byteCount)
{
    int runStart = 0;
    bool literal = false;
    uint64_t before = 0; // the kind of the unit before the block, as bit 0
    for (int base = 0; base < unitCount; base += 64)
    {
        int n = unitCount - base < 64 ? unitCount - base : 64;
        uint64_t mask = RLE_NonZeroUnits(data + (size_t)base * RLE_UNIT, n);
        if (base == 0)
        {
            literal = mask & 1;
            before = mask & 1;
        }
        uint64_t changes = mask ^ (mask << 1 | before);
        if (n < 64)
            changes &= ((uint64_t)1 << n) - 1;
        before = mask >> 63;
        while (changes)
        {
            int at = base + __builtin_ctzll(changes);
            changes &= changes - 1;
            out = RLE_PutRun(out, data, runStart, at, literal, byteCount);
            runStart = at;
            literal = !literal;
        }
    }
    if (runStart < unitCount)
        out = RLE_PutRun(out, data, runStart, unitCount, literal, byteCount);
    return out;
}

// Whole runs are found first, then cut into the longest pieces a control byte holds. Literal units of
// a run are contiguous in the input, so each piece is copied straight from it. The stream position is
// kept in a local while coding and stored back on the way out. Near the end of the buffer every piece
// checks its room, so that an overflow leaves the same bytes as it always did.
static void RLE_Encode(MemoryFile* memFile, int byteCount, const uint8_t* data)
{
    int unitCount = byteCount / RLE_UNIT;
    int tail = byteCount % RLE_UNIT;
    uint8_t* out = memFile->buffer + memFile->bytesUsed;
    const uint8_t* limit = memFile->buffer + memFile->bufferSize;
    if (limit - out >= (int64_t)unitCount * (RLE_UNIT + 1) + RLE_COPY_SLACK + 2 + tail)
    {
        out = RLE_EncodeUnits(out, data, unitCount, byteCount);
        if (tail)
        {
            *out++ = RLE_LITERAL_TAIL;
            *out++ = (uint8_t)tail;
            memcpy(out, data + unitCount * RLE_UNIT, (size_t)tail);
            out += tail;
        }
        memFile->bytesUsed = (int)(out - memFile->buffer);
        return;
    }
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

// Zero fills of the few bytes a field takes, without a library call for each; larger ones go to the
// library.
static void RLE_ZeroBytes(uint8_t* to, int n)
{
    static constexpr uint8_t ZEROES[16] = {};
    if (n > 16)
        memset(to, 0, (size_t)n);
    else
        Com_CopyShortBytes(to, ZEROES, (size_t)n);
}

// Runs carry over between calls in the file's run counts. Running out of stream before count bytes
// are produced is the read error.
static void RLE_Decode(MemoryFile* memFile, int count, uint8_t* out)
{
    const int streamEnd = MemFile_ReadEnd(memFile);
    int produced = 0;
    for (;;)
    {
        if (memFile->runLiteral > 0)
        {
            int n = count - produced < memFile->runLiteral ? count - produced : memFile->runLiteral;
            if (n > streamEnd - memFile->bytesUsed)
                break;
            Com_CopyShortBytes(out + produced, memFile->buffer + memFile->bytesUsed, (size_t)n);
            memFile->bytesUsed += n;
            memFile->runLiteral -= n;
            produced += n;
        }
        if (memFile->runZero > 0)
        {
            int n = count - produced < memFile->runZero ? count - produced : memFile->runZero;
            RLE_ZeroBytes(out + produced, n);
            memFile->runZero -= n;
            produced += n;
        }
        if (produced == count)
            return;
        if (memFile->bytesUsed >= streamEnd)
            break;
        uint8_t c = memFile->buffer[memFile->bytesUsed++];
        if (c == RLE_LITERAL_TAIL)
        {
            if (memFile->bytesUsed >= streamEnd)
                break;
            memFile->runLiteral = memFile->buffer[memFile->bytesUsed++];
        }
        else if (c & RLE_ZERO_RUN)
        {
            memFile->runZero = (c - RLE_ZERO_RUN) * RLE_UNIT;
        }
        else
        {
            memFile->runLiteral = c * RLE_UNIT;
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

// Clears the decoded block with aligned 16-byte stores, cheaper here than the library's string fill.
static void RLE_ClearBlock(uint8_t* block)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < MEMFILE_DECODE_SIZE + MEMFILE_DECODE_SLACK; i += 64)
    {
        _mm_store_si128((__m128i*)(block + i), zero);
        _mm_store_si128((__m128i*)(block + i + 16), zero);
        _mm_store_si128((__m128i*)(block + i + 32), zero);
        _mm_store_si128((__m128i*)(block + i + 48), zero);
    }
#else
    memset(block, 0, MEMFILE_DECODE_SIZE + MEMFILE_DECODE_SLACK);
#endif
}

// Decodes the runs from the reader's state into the record's block, up to its size. It stops before a
// run cut short by the end of the stream or a control byte without its count: the run-at-a-time
// decoder then meets them when a read needs those bytes, with its error. The block is cleared first,
// so zero runs only move the position; literal bytes are copied 16 at a time where the stream holds
// them, and the 16 bytes after each literal piece are cleared again.
static void RLE_DecodeBlock(MemoryFile* memFile)
{
    memFile->decodedFromUsed = memFile->bytesUsed;
    memFile->decodedFromLiteral = memFile->runLiteral;
    memFile->decodedFromZero = memFile->runZero;
    uint8_t* out = memFile->decoded;
    uint8_t* const end = out + MEMFILE_DECODE_SIZE;
    RLE_ClearBlock(memFile->decoded);
    const uint8_t* const stream = memFile->buffer;
    const int streamSize = MemFile_ReadEnd(memFile);
    int used = memFile->bytesUsed;
    int literal = memFile->runLiteral;
    int zero = memFile->runZero;
    for (;;)
    {
        if (literal > 0)
        {
            int n = end - out < literal ? (int)(end - out) : literal;
            if (n > streamSize - used)
                break;
            if (used + RLE_WholePieces(n) <= streamSize)
                RLE_CopyWholePieces(out, stream + used, n);
            else
                memcpy(out, stream + used, (size_t)n);
            memset(out + n, 0, RLE_COPY_SLACK);
            out += n;
            used += n;
            literal -= n;
            if (literal)
                break;
        }
        if (zero > 0)
        {
            int n = end - out < zero ? (int)(end - out) : zero;
            out += n;
            zero -= n;
            if (zero)
                break;
        }
        if (out == end || used >= streamSize)
            break;
        uint8_t c = stream[used];
        if (c == RLE_LITERAL_TAIL)
        {
            if (used + 1 >= streamSize)
                break;
            literal = stream[used + 1];
            used += 2;
        }
        else if (c & RLE_ZERO_RUN)
        {
            zero = (c - RLE_ZERO_RUN) * RLE_UNIT;
            ++used;
        }
        else
        {
            literal = c * RLE_UNIT;
            ++used;
        }
    }
    memFile->bytesUsed = used;
    memFile->runLiteral = literal;
    memFile->runZero = zero;
    memFile->decodedPos = memFile->decoded;
    memFile->decodedEnd = out;
}

// Serves what the decoded block still holds, then decodes the next block; a read of a block or more
// goes straight to the run-at-a-time decoder, as does the rest of a read the stream cannot fill.
static void MemFile_ReadDecoded(MemoryFile* memFile, int size, void* out)
{
    if (size <= 0 || memFile->memoryOverflow)
        return;
    uint8_t* to = (uint8_t*)out;
    for (int pass = 0;; ++pass)
    {
        int take = (int)(memFile->decodedEnd - memFile->decodedPos);
        if (take > size)
            take = size;
        if (take > 0)
        {
            memcpy(to, memFile->decodedPos, (size_t)take);
            memFile->decodedPos += take;
            to += take;
            size -= take;
        }
        if (!size)
            return;
        if (pass || size >= MEMFILE_DECODE_SIZE)
            break;
        RLE_DecodeBlock(memFile);
    }
    RLE_Decode(memFile, size, to);
}

// Returns the read position in the decoded block, for the inline path to keep.
const uint8_t* MemFile_ReadDataInternal(MemoryFile* memFile, int size, void* out)
{
    MemFile_ReadDecoded(memFile, size, out);
    return memFile->decodedPos;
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
