// The load stream: the eight memory blocks, the write position in each (kept in stored offsets, with the
// native address beside it), the position stack, the delay list, and the map from stored offsets to
// the native records placed there, through which pointer codes are resolved.
#include "database/db_local.h"

#include "core/com_print.h"

#include <algorithm>
#include <bit>
#include <cstring>

const char* const g_block_mem_name[DB_BLOCK_COUNT] = {
    "temp", "runtime", "large_runtime", "physical_runtime", "virtual", "large", "physical", "mem1",
};

namespace
{
// Native room a block gets at first: a native record needs at most twice its stored bytes, plus
// alignment padding.
constexpr uint64_t DB_NATIVE_SLACK = 4096;
constexpr uint32_t DB_SCRATCH_SIZE = 65536;

struct DBStreamPiece
{
    uint32_t storedOff;
    uint32_t storedEnd;
    uint8_t* native;
    const DBStoredType* type;
    int assetType; // an alias slot's: the type of the asset it names; -1 for other pieces
};

// The pieces of one block in stored order, in storage kept from load to load. Releasing a level's
// temporary pieces only sets the count back, and a piece is written field by field: in an
// address-checked build a vector's push of the whole record was a copy call, and its push and resize
// branches were counted on every record a load walked.
struct DBPieceList
{
    DBStreamPiece* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    size_t size() const { return count; }
    const DBStreamPiece& operator[](size_t i) const { return data[i]; }
    void clear() { count = 0; }
    // Back to the first n pieces (never more than there are).
    void Truncate(size_t n) { count = n; }
    void Push(uint32_t storedOff, uint32_t storedEnd, uint8_t* native, const DBStoredType* type)
    {
        if (count == capacity)
            Grow();
        DBStreamPiece* p = &data[count++];
        p->storedOff = storedOff;
        p->storedEnd = storedEnd;
        p->native = native;
        p->type = type;
        p->assetType = -1;
    }
    DBStreamPiece& back() { return data[count - 1]; }
    void Grow()
    {
        size_t grown = capacity ? 2 * capacity : 256;
        DBStreamPiece* bigger = new DBStreamPiece[grown];
        if (count)
            memcpy(bigger, data, count * sizeof(DBStreamPiece));
        delete[] data;
        data = bigger;
        capacity = grown;
    }
};

struct DBChunk
{
    uint8_t* base;
    uint64_t size;
};

constexpr int DB_MAX_BLOCK_CHUNKS = DB_MAX_ALLOCS;

// Where the next piece of a block goes, in stored and native terms.
struct DBBlockPos
{
    uint32_t stored;
    int chunk; // index into the block's chunks, -1 before the first
    uint8_t* native;
    uint8_t* nativeEnd;
};

struct DBStackEntry
{
    int returnBlock;
    DBBlockPos pos; // the pushed block's position at the push
    size_t pieceCount;
};

struct DBDelayInfo
{
    void* ptr;
    const DBStoredType* type;
    uint32_t count;
};

struct DBAlloc
{
    void* address;
    uint64_t size;
};

XBlock* g_streamBlocks;
int g_streamPosIndex;
DBBlockPos g_streamPosArray[DB_BLOCK_COUNT];
DBChunk s_chunks[DB_BLOCK_COUNT][DB_MAX_BLOCK_CHUNKS];
int s_chunkCount[DB_BLOCK_COUNT];
DBPieceList s_pieces[DB_BLOCK_COUNT];
DBStackEntry g_streamPosStack[DB_STREAM_STACK_SIZE];
int g_streamPosStackIndex;
DBDelayInfo g_streamDelayArray[DB_STREAM_DELAY_SIZE];
int g_streamDelayIndex;
DBAlloc dbAllocs[DB_MAX_ALLOCS];
int numDbAllocs;
int s_zoneAllocType;
const char* s_zoneName = "";
alignas(16) uint8_t s_scratch[DB_SCRATCH_SIZE];

// One load and a byte swap, inlined: every integer of every record converted goes through these, and
// byte by byte each was four checked loads (and a call) in an address-checked build.
[[gnu::always_inline]] inline uint16_t DB_Be16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return std::endian::native == std::endian::little ? __builtin_bswap16(v) : v;
}

[[gnu::always_inline]] inline uint32_t DB_Be32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

void* DB_MemAlloc(uint64_t size, const char* name)
{
    if (size > 0xFFFFFFFFull)
        return nullptr;
    void* p = DB_MemAllocInPhase((uint32_t)size, 128, s_zoneAllocType, name);
    if (p)
    {
        dbAllocs[numDbAllocs].address = p;
        dbAllocs[numDbAllocs].size = size;
        ++numDbAllocs;
    }
    return p;
}

// Native room for bytes at alignment in the current block, growing the block by a further chunk when
// the current one is full. Block memory comes uncleared, so the padding skipped to reach the alignment
// is zeroed here: between the pieces a block reads as zero, as freshly allocated memory did.
uint8_t* DB_NativeReserve(uint64_t bytes, uint32_t alignment)
{
    DBBlockPos* pos = &g_streamPosArray[g_streamPosIndex];
    uintptr_t aligned = ((uintptr_t)pos->native + alignment - 1) & ~(uintptr_t)(alignment - 1);
    bool fits = pos->native && aligned + bytes <= (uintptr_t)pos->nativeEnd;
    if (fits || (!bytes && pos->native))
    {
        uintptr_t gapEnd = std::min(aligned, (uintptr_t)pos->nativeEnd);
        if (gapEnd > (uintptr_t)pos->native)
            memset(pos->native, 0, gapEnd - (uintptr_t)pos->native);
    }
    if (!bytes)
        return pos->native ? (uint8_t*)aligned : nullptr;
    if (fits)
        return (uint8_t*)aligned;
    int block = g_streamPosIndex;
    // A later chunk left over from before a pop of block 0 is used again when it is large enough.
    for (int c = pos->chunk + 1; c < s_chunkCount[block]; ++c)
    {
        if (s_chunks[block][c].size >= bytes + alignment)
        {
            pos->chunk = c;
            pos->native = s_chunks[block][c].base;
            pos->nativeEnd = pos->native + s_chunks[block][c].size;
            return pos->native;
        }
    }
    if (numDbAllocs == DB_MAX_ALLOCS || s_chunkCount[block] == DB_MAX_BLOCK_CHUNKS)
        DB_CorruptZone("block memory needs too many allocations");
    uint64_t last = s_chunkCount[block] ? s_chunks[block][s_chunkCount[block] - 1].size : 0;
    uint64_t size = bytes + alignment + DB_NATIVE_SLACK;
    if (size < 2 * last)
        size = 2 * last;
    uint8_t* base = (uint8_t*)DB_MemAlloc(size, s_zoneName);
    if (!base)
        DB_CorruptZone("block memory exhausted");
    int c = s_chunkCount[block]++;
    s_chunks[block][c] = {base, size};
    pos->chunk = c;
    pos->native = base;
    pos->nativeEnd = base + size;
    return base;
}

void DB_SwapInPlace(uint8_t* n, const DBStoredType* t)
{
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        uint8_t* p = n + f->nativeOffset;
        switch (f->kind)
        {
        case DBF_INT16:
        case DBF_SCRIPT_STRING:
            for (int k = 0; k < f->count; ++k)
            {
                uint16_t v = DB_Be16(p + 2 * k);
                memcpy(p + 2 * k, &v, 2);
            }
            break;
        case DBF_INT32:
            for (int k = 0; k < f->count; ++k)
            {
                uint32_t v = DB_Be32(p + 4 * k);
                memcpy(p + 4 * k, &v, 4);
            }
            break;
        case DBF_EMBED:
            for (int k = 0; k < f->count; ++k)
                DB_SwapInPlace(p + k * f->type->nativeSize, f->type);
            break;
        default:
            break;
        }
    }
}

void DB_ConvertRecord(const uint8_t* s, uint8_t* n, const DBStoredType* t)
{
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        const uint8_t* sp = s + f->storedOffset;
        uint8_t* np = n + f->nativeOffset;
        switch (f->kind)
        {
        case DBF_INT8:
        case DBF_BYTES:
            memcpy(np, sp, f->count);
            break;
        case DBF_INT16:
        case DBF_SCRIPT_STRING:
            for (int k = 0; k < f->count; ++k)
            {
                uint16_t v = DB_Be16(sp + 2 * k);
                memcpy(np + 2 * k, &v, 2);
            }
            break;
        case DBF_INT32:
            for (int k = 0; k < f->count; ++k)
            {
                uint32_t v = DB_Be32(sp + 4 * k);
                memcpy(np + 4 * k, &v, 4);
            }
            break;
        case DBF_STRING:
        case DBF_PTR:
        case DBF_ASSET:
            // The pointer slot holds the stored code until the walk resolves it.
            for (int k = 0; k < f->count; ++k)
            {
                uintptr_t code = DB_Be32(sp + 4 * k);
                memcpy(np + sizeof(void*) * k, &code, sizeof(code));
            }
            break;
        case DBF_EMBED:
            for (int k = 0; k < f->count; ++k)
                DB_ConvertRecord(sp + k * f->type->storedSize, np + k * f->type->nativeSize, f->type);
            break;
        }
    }
}

// Reads count records of type t from the file into native memory; spare bytes past them are free room
// the read may use.
void DB_ReadRecords(uint8_t* native, const DBStoredType* t, uint32_t count, uint64_t spare = 0)
{
    if (t->flags & DBT_SAME_LAYOUT)
    {
        uint64_t bytes = (uint64_t)count * t->storedSize;
        for (uint64_t done = 0; done < bytes;)
        {
            uint64_t n = bytes - done > (1u << 30) ? (1u << 30) : bytes - done;
            uint64_t room = done + n == bytes ? spare : 0;
            DB_LoadXFileData(native + done, (int)n, (int)std::min<uint64_t>(room, 1u << 30));
            done += n;
        }
        if (!(t->flags & DBT_NO_SWAP))
            for (uint32_t i = 0; i < count; ++i)
                DB_SwapInPlace(native + (uint64_t)i * t->nativeSize, t);
        return;
    }
    memset(native, 0, (size_t)count * t->nativeSize);
    uint32_t batch = DB_SCRATCH_SIZE / t->storedSize;
    for (uint32_t i = 0; i < count; i += batch)
    {
        uint32_t n = count - i < batch ? count - i : batch;
        DB_LoadXFileData(s_scratch, (int)(n * t->storedSize), (int)(DB_SCRATCH_SIZE - n * t->storedSize));
        for (uint32_t k = 0; k < n; ++k)
            DB_ConvertRecord(s_scratch + k * t->storedSize, native + (uint64_t)(i + k) * t->nativeSize, t);
    }
}

// Aligns the current block's stored position, checks the room and reserves native memory; records the
// piece in the map.
uint8_t* DB_PlacePiece(const DBStoredType* t, uint64_t count)
{
    int block = g_streamPosIndex;
    DBBlockPos* pos = &g_streamPosArray[block];
    uint64_t storedBytes = count * t->storedSize;
    uint64_t aligned = ((uint64_t)pos->stored + t->storedAlign - 1) & ~(uint64_t)(t->storedAlign - 1);
    if (aligned + storedBytes > g_streamBlocks[block].size)
        DB_CorruptZone("data past the end of its block");
    uint8_t* native = DB_NativeReserve(count * t->nativeSize, t->nativeAlign);
    pos->stored = (uint32_t)(aligned + storedBytes);
    if (native)
        pos->native = native + count * t->nativeSize;
    if (storedBytes)
        s_pieces[block].Push((uint32_t)aligned, (uint32_t)(aligned + storedBytes), native, t);
    return native;
}

const DBStreamPiece* DB_FindPiece(int block, uint32_t offset)
{
    const DBPieceList& v = s_pieces[block];
    size_t lo = 0, hi = v.size();
    while (lo < hi)
    {
        size_t mid = lo + (hi - lo) / 2;
        if (v[mid].storedOff <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0 || offset >= v[lo - 1].storedEnd)
        return nullptr;
    return &v[lo - 1];
}

const DBStreamPiece* DB_ResolveCode(uint32_t code, uint32_t* delta)
{
    uint32_t v = code - 1;
    int block = (int)(v >> 29);
    uint32_t offset = v & 0x1FFFFFFF;
    const DBStreamPiece* piece = DB_FindPiece(block, offset);
    if (!piece)
        DB_CorruptZone("pointer outside the data placed so far");
    *delta = offset - piece->storedOff;
    return piece;
}
} // namespace

void DB_AllocXBlocks(const uint32_t* blockSize, const char* filename, XBlock* blocks, int allocType)
{
    s_zoneAllocType = allocType;
    s_zoneName = filename;
    numDbAllocs = 0;
    memset(s_chunks, 0, sizeof(s_chunks));
    memset(s_chunkCount, 0, sizeof(s_chunkCount));
    uint64_t total = 0;
    for (int i = 0; i < DB_BLOCK_COUNT; ++i)
    {
        blocks[i].data = nullptr;
        blocks[i].size = 0;
        if (!blockSize[i])
            continue;
        uint64_t size = (2ull * blockSize[i] + DB_NATIVE_SLACK + 127) & ~127ull;
        uint8_t* data = (uint8_t*)DB_MemAlloc(size, filename);
        if (!data)
        {
            DB_CancelLoadXFile();
            Com_Error(ERR_DROP,
                      "Could not allocate %.2f MB of type '%s' for zone '%s' needed an additional %.2f MB",
                      (double)blockSize[i] / 1048576.0, g_block_mem_name[i], filename,
                      (double)DB_MemOverAllocatedMB());
        }
        s_chunks[i][0] = {data, size};
        s_chunkCount[i] = 1;
        blocks[i].data = data;
        blocks[i].size = blockSize[i];
        total += size;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "used %0.2f MB memory in DB alloc\n", (double)total / 1048576.0);
}

void DB_FreeXBlocks(XBlock* blocks)
{
    memset(blocks, 0, sizeof(XBlock) * DB_BLOCK_COUNT);
}

void DB_FlushCache()
{
    for (int i = 0; i < numDbAllocs; ++i)
        DCStoreRange(dbAllocs[i].address, (uint32_t)dbAllocs[i].size);
    numDbAllocs = 0;
}

void DB_InitStreams(XBlock* blocks)
{
    g_streamBlocks = blocks;
    for (int i = 0; i < DB_BLOCK_COUNT; ++i)
    {
        DBBlockPos* pos = &g_streamPosArray[i];
        pos->stored = 0;
        pos->chunk = s_chunkCount[i] ? 0 : -1;
        pos->native = s_chunkCount[i] ? s_chunks[i][0].base : nullptr;
        pos->nativeEnd = s_chunkCount[i] ? pos->native + s_chunks[i][0].size : nullptr;
        s_pieces[i].clear();
    }
    g_streamPosIndex = 0;
    g_streamPosStackIndex = 0;
    g_streamDelayIndex = 0;
}

void DB_SetStreamIndex(int index)
{
    g_streamPosIndex = index;
}

int DB_GetStreamIndex()
{
    return g_streamPosIndex;
}

uint32_t DB_GetStoredStreamPos(int block)
{
    return g_streamPosArray[block].stored;
}

int DB_GetStreamStackDepth()
{
    return g_streamPosStackIndex;
}

int DB_GetStreamPieceCount(int block)
{
    return (int)s_pieces[block].size();
}

void DB_PushStreamPos(int index)
{
    if (g_streamPosStackIndex == DB_STREAM_STACK_SIZE)
        DB_CorruptZone("records nest too deeply");
    DBStackEntry* e = &g_streamPosStack[g_streamPosStackIndex++];
    e->returnBlock = g_streamPosIndex;
    DB_SetStreamIndex(index);
    e->pos = g_streamPosArray[index];
    e->pieceCount = s_pieces[index].size();
}

void DB_PopStreamPos()
{
    DBStackEntry* e = &g_streamPosStack[--g_streamPosStackIndex];
    if (g_streamPosIndex == XFILE_BLOCK_TEMP)
    {
        // The temporary space of this level is released.
        g_streamPosArray[XFILE_BLOCK_TEMP] = e->pos;
        s_pieces[XFILE_BLOCK_TEMP].Truncate(e->pieceCount);
    }
    DB_SetStreamIndex(e->returnBlock);
}

void* DB_LoadPiece(const DBStoredType* t, uint32_t count)
{
    uint8_t* native = DB_PlacePiece(t, count);
    if (!count)
        return native;
    switch (g_streamPosIndex)
    {
    case XFILE_BLOCK_RUNTIME:
        memset(native, 0, (size_t)count * t->nativeSize);
        break;
    case XFILE_BLOCK_LARGE_RUNTIME:
    case XFILE_BLOCK_PHYSICAL_RUNTIME:
        // Deferred bytes arrive after the walk, so they cannot hold anything the walk would follow.
        if (t->flags & DBT_WALK)
            DB_CorruptZone("deferred data holds pointers");
        if (g_streamDelayIndex == DB_STREAM_DELAY_SIZE)
            DB_CorruptZone("too many deferred pieces");
        g_streamDelayArray[g_streamDelayIndex++] = {native, t, count};
        memset(native, 0, (size_t)count * t->nativeSize);
        break;
    default:
        // The piece is the last one placed in its chunk, so the chunk's rest is free room.
        DB_ReadRecords(native, t, count,
                       (uint64_t)(g_streamPosArray[g_streamPosIndex].nativeEnd -
                                  g_streamPosArray[g_streamPosIndex].native));
        break;
    }
    return native;
}

void* DB_AllocNativeRoom(uint32_t bytes, uint32_t alignment)
{
    uint8_t* native = DB_NativeReserve(bytes, alignment);
    if (!native)
        DB_CorruptZone("block memory exhausted");
    g_streamPosArray[g_streamPosIndex].native = native + bytes;
    memset(native, 0, bytes);
    return native;
}

void** DB_InsertPointer(XAssetType type)
{
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    void** slot = (void**)DB_PlacePiece(&db_type_alias, 1);
    s_pieces[XFILE_BLOCK_VIRTUAL].back().assetType = type;
    *slot = nullptr;
    DB_PopStreamPos();
    return slot;
}

void Load_DelayStream()
{
    for (int i = 0; i < g_streamDelayIndex; ++i)
    {
        DBDelayInfo* d = &g_streamDelayArray[i];
        DB_ReadRecords((uint8_t*)d->ptr, d->type, d->count);
    }
}

void* DB_ConvertOffsetToPointer(uint32_t code, const DBStoredType* expected)
{
    uint32_t delta;
    const DBStreamPiece* piece = DB_ResolveCode(code, &delta);
    if (expected == &db_type_char)
    {
        // A string reference must name text that ends inside the data it points into.
        if (!(piece->type->flags & DBT_STRING) ||
            !memchr(piece->native + delta, 0, piece->storedEnd - piece->storedOff - delta))
            DB_CorruptZone("string pointer to data that is not a string");
        return piece->native + delta;
    }
    if (piece->type != expected || delta % expected->storedSize)
        DB_CorruptZone("pointer to data of another type");
    return piece->native + (uint64_t)(delta / expected->storedSize) * expected->nativeSize;
}

uint32_t DB_ReferenceRoom(uint32_t code)
{
    uint32_t delta;
    const DBStreamPiece* piece = DB_ResolveCode(code, &delta);
    return piece->storedEnd - piece->storedOff - delta;
}

void* DB_ConvertOffsetToAlias(uint32_t code, XAssetType type)
{
    uint32_t delta;
    const DBStreamPiece* piece = DB_ResolveCode(code, &delta);
    if (piece->type != &db_type_alias || delta)
        DB_CorruptZone("asset reference to data that is not an asset");
    // Another type's asset would be read through the wrong record.
    if (piece->assetType != type)
        DB_CorruptZone("asset reference to an asset of another type");
    void* asset = *(void**)piece->native;
    if (!asset)
        DB_CorruptZone("asset reference to an asset not loaded yet");
    return asset;
}

char* Load_XStringCustom()
{
    int block = g_streamPosIndex;
    DBBlockPos* pos = &g_streamPosArray[block];
    uint32_t start = pos->stored;
    uint64_t room = g_streamBlocks[block].size - (uint64_t)start;
    char* text = (char*)DB_NativeReserve(1, 1);
    uint64_t len = 0;
    for (;;)
    {
        if (len == room)
            DB_CorruptZone("string past the end of its block");
        if ((uint8_t*)text + len == pos->nativeEnd)
        {
            // The string outgrew the chunk: carry what was read into fresh room.
            char* moved = (char*)DB_NativeReserve(2 * len + 64, 1);
            memcpy(moved, text, len);
            text = moved;
        }
        // As much of the string as the lookahead, the block and the chunk all hold, up to its end.
        const uint8_t* data;
        uint64_t take = (uint64_t)DB_PeekXFileData(&data);
        take = std::min({take, room - len, (uint64_t)(pos->nativeEnd - ((uint8_t*)text + len))});
        const void* end = memchr(data, 0, (size_t)take);
        if (end)
            take = (uint64_t)((const uint8_t*)end - data) + 1;
        memcpy(text + len, data, (size_t)take);
        DB_SkipXFileData((int)take);
        len += take;
        if (end)
            break;
    }
    pos->stored = (uint32_t)(start + len);
    pos->native = (uint8_t*)text + len;
    s_pieces[block].Push(start, (uint32_t)(start + len), (uint8_t*)text, &db_type_char);
    return text;
}
