// Memory file: the segmented stream with zero-run coding in which saves and archived states are kept.
#pragma once

#include <cstdint>
#include <cstring>

#include <zlib.h>

// Small writes are staged here; the encoder then works on large runs.
constexpr int MEMFILE_CACHE_SIZE = 32760; // 0x7ff8
constexpr int SAVE_BUFFER_SIZE = 1126400;
constexpr int CLIENT_SAVE_BUFFER_SIZE = 614400;

// Control bytes of the zero-run coding. A unit is 8 bytes.
constexpr int RLE_UNIT = 8;
constexpr uint8_t RLE_ZERO_RUN = 0x80;     // 0x81-0xFE: (c - 0x80) zero units
constexpr uint8_t RLE_LITERAL_TAIL = 0xFF; // then n (1-7) and n literal bytes
constexpr int RLE_MAX_LITERAL_UNITS = 127;
constexpr int RLE_MAX_ZERO_UNITS = 126;

// Reads are served from runs decoded ahead into the file's record, a block at a time.
constexpr int MEMFILE_DECODE_SIZE = 4096;
constexpr int MEMFILE_DECODE_SLACK = 64; // room for whole copies past the decoded bytes

// A reader's run count as a reader taking one run at a time keeps it: the literal (Zero false) or zero
// bytes left in the current run at the read position. It is worked out from the decoded bytes not yet
// read when asked for.
template <bool Zero> struct MemFileRunCount
{
    operator int() const;
};
template <> MemFileRunCount<false>::operator int() const;
template <> MemFileRunCount<true>::operator int() const;

struct MemoryFile
{
    const char* filename; // flash path of the save
    bool flush;           // stored to flash when finalised
    uint8_t* buffer;
    int bufferSize; // capacity; after the end of writing, the stream's length
    int bytesUsed;  // write or read position; reading, the stream position after the decoded bytes
    int cacheBufferUsed;
    int segmentIndex; // -1 when no segment is open
    int segmentStart; // offset of the open segment's length word
    int segmentEnd;   // reading: offset just past the open segment as its length word gives it
    int runLiteral;   // reading: literal bytes left in the current run after the decoded bytes
    int runZero;      // reading: zero bytes left in the current run after the decoded bytes
    MemFileRunCount<false> nonZeroCount; // the same at the read position
    MemFileRunCount<true> zeroCount;
    bool errorOnOverflow;
    bool memoryOverflow; // sticky: every later operation does nothing
    bool compress_enabled;
    bool rle_enabled;
    bool is_writing;
    z_stream_s stream; // the compression hooks are empty; kept for the record's shape
    uint8_t cacheBuffer[MEMFILE_CACHE_SIZE];
    // Reading: the decoded bytes not yet read, and the reader's state where the decoded block starts.
    const uint8_t* decodedPos;
    const uint8_t* decodedEnd;
    int decodedFromUsed;
    int decodedFromLiteral;
    int decodedFromZero;
    alignas(16) uint8_t decoded[MEMFILE_DECODE_SIZE + MEMFILE_DECODE_SLACK];
};

extern uint8_t* saveBufferGlob;
extern uint8_t* clientSaveBufferGlob;

bool MemFile_AllocSaveBuffer(bool finishNow);
// Waits until no store is in flight and frees the buffers. A store that failed is not raised here: it is
// kept for MemFile_TakeStoreFailure.
void MemFile_FreeSaveBuffer();

// A store that failed in its completion: the file it stored (which no longer holds its buffer but keeps
// its flush flag: its body is not in flash), the flash result and the file's name.
struct MemFileStoreFailure
{
    const MemoryFile* file;
    int result;
    char filename[64];
};
// The first store that failed since the last call, once no store is in flight; false while one is, or
// when none failed. The failure is then forgotten.
bool MemFile_TakeStoreFailure(MemFileStoreFailure* failure);
void MemFile_InitForLoading(MemoryFile* memFile, bool clientSave);

void MemFile_InitForWriting(MemoryFile* memFile, bool clientSave, bool errorOnOverflow, bool compress);
void MemFile_InitForReading(MemoryFile* memFile, bool clientSave, bool unused);
void MemFile_FinalizeWriting(MemoryFile* memFile, bool clientSave);
// A store's completion (an interrupt): a failure is kept for MemFile_TakeStoreFailure, never raised here;
// the save buffers are given back after the client body's store whether or not it failed.
void MemFile_StoreHandler(long result, void* file);
void MemFile_FinalizeReading(MemoryFile* memFile, bool clientSave);
void MemFile_Shutdown(MemoryFile* memFile);
bool MemFile_IsWriting(MemoryFile* memFile);

void MemFile_StartSegment(MemoryFile* memFile, int index);
void MemFile_EndSegment(MemoryFile* memFile);
uint8_t* MemFile_GetSegmentAddess(MemoryFile* memFile, int index);
void MemFile_MoveToSegment(MemoryFile* memFile, int index);
int MemFile_CopySegments(MemoryFile* memFile, int index, void* dest);

void MemFile_WriteDataInternal(MemoryFile* memFile, int size, const void* data);
void MemFile_WriteDataFlushInternal(MemoryFile* memFile);
const uint8_t* MemFile_ReadDataInternal(MemoryFile* memFile, int size, void* out);
const char* MemFile_ReadCString(MemoryFile* memFile);

// A read that runs past the end of the stream is "Trying to read corrupted file" (a drop error for
// every file opened for reading), never stale bytes. A read that the decoded bytes cover is served
// here. The position is stored after the copy, and the slow path's position (which it returns) is
// stored again, so a caller's loop of reads keeps it in a register instead of reloading it.
inline void MemFile_ReadData(MemoryFile* memFile, int size, void* out)
{
    const uint8_t* pos = memFile->decodedPos;
    if (size > 0 && size <= memFile->decodedEnd - pos)
    {
        memcpy(out, pos, (size_t)size);
        memFile->decodedPos = pos + size;
        return;
    }
    memFile->decodedPos = MemFile_ReadDataInternal(memFile, size, out);
}

// The fill count is read once and stored after the copy, and stored again after the slow path (which
// always leaves the cache empty), so a caller's loop of writes keeps it in a register instead of
// reloading it after every copy.
inline void MemFile_WriteData(MemoryFile* memFile, int size, const void* data)
{
    int used = memFile->cacheBufferUsed;
    if (used + size < MEMFILE_CACHE_SIZE)
    {
        memcpy(&memFile->cacheBuffer[used], data, (size_t)size);
        memFile->cacheBufferUsed = used + size;
    }
    else
    {
        MemFile_WriteDataInternal(memFile, size, data);
        memFile->cacheBufferUsed = 0;
    }
}

inline void MemFile_ArchiveData(MemoryFile* memFile, int size, void* data)
{
    if (memFile->is_writing)
        MemFile_WriteData(memFile, size, data);
    else
        MemFile_ReadData(memFile, size, data);
}
