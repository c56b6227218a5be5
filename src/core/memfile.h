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

struct MemoryFile
{
    const char* filename; // flash path of the save
    bool flush;           // stored to flash when finalised
    uint8_t* buffer;
    int bufferSize; // capacity; after the end of writing, the stream's length
    int bytesUsed;  // write or read position
    int cacheBufferUsed;
    int segmentIndex; // -1 when no segment is open
    int segmentStart; // offset of the open segment's length word
    int nonZeroCount; // reading: literal bytes left in the current run
    int zeroCount;    // reading: zero bytes left in the current run
    bool errorOnOverflow;
    bool memoryOverflow; // sticky: every later operation does nothing
    bool compress_enabled;
    bool rle_enabled;
    bool is_writing;
    z_stream_s stream; // the compression hooks are empty; kept for the record's shape
    uint8_t cacheBuffer[MEMFILE_CACHE_SIZE];
};

extern uint8_t* saveBufferGlob;
extern uint8_t* clientSaveBufferGlob;

bool MemFile_AllocSaveBuffer(bool finishNow);
void MemFile_FreeSaveBuffer();
void MemFile_InitForLoading(MemoryFile* memFile, bool clientSave);

void MemFile_InitForWriting(MemoryFile* memFile, bool clientSave, bool errorOnOverflow, bool compress);
void MemFile_InitForReading(MemoryFile* memFile, bool clientSave, bool unused);
void MemFile_FinalizeWriting(MemoryFile* memFile, bool clientSave);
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
void MemFile_ReadDataInternal(MemoryFile* memFile, int size, void* out);
const char* MemFile_ReadCString(MemoryFile* memFile);

// A read that runs past the end of the stream is "Trying to read corrupted file" (a drop error for
// every file opened for reading), never stale bytes. A read that the current literal or zero run
// covers is served here; the rest starts the next run.
inline void MemFile_ReadData(MemoryFile* memFile, int size, void* out)
{
    if (size > 0 && !memFile->memoryOverflow)
    {
        if (size <= memFile->nonZeroCount && size <= memFile->bufferSize - memFile->bytesUsed)
        {
            memcpy(out, memFile->buffer + memFile->bytesUsed, (size_t)size);
            memFile->bytesUsed += size;
            memFile->nonZeroCount -= size;
            return;
        }
        if (memFile->nonZeroCount == 0 && size <= memFile->zeroCount)
        {
            memset(out, 0, (size_t)size);
            memFile->zeroCount -= size;
            return;
        }
    }
    MemFile_ReadDataInternal(memFile, size, out);
}

inline void MemFile_WriteData(MemoryFile* memFile, int size, const void* data)
{
    if (memFile->cacheBufferUsed + size < MEMFILE_CACHE_SIZE)
    {
        memcpy(memFile->cacheBuffer + memFile->cacheBufferUsed, data, (size_t)size);
        memFile->cacheBufferUsed += size;
    }
    else
    {
        MemFile_WriteDataInternal(memFile, size, data);
    }
}

inline void MemFile_ArchiveData(MemoryFile* memFile, int size, void* data)
{
    if (memFile->is_writing)
        MemFile_WriteData(memFile, size, data);
    else
        MemFile_ReadData(memFile, size, data);
}
