// Stream files: the file of one streamed sound, loose on the disc or inside the sound pack, read in
// pieces through the streaming file library.
#pragma once

#include "platform/kes/kes.h"

#include <cstdint>

// Identity of a streamed sound, from its sound asset: a loose name when fileIndex is 0, a range of the
// sound pack otherwise.
struct WiiStreamFileName
{
    uint32_t fileIndex;
    union StreamFileInfo
    {
        struct
        {
            const char* dir;
            const char* name;
        } raw;
        struct
        {
            uint32_t offset;
            uint32_t length;
        } packed;
    } info;
};

constexpr int CACHE_FILE_NAME_SIZE = 128;

// The resolved form: fileIndex 1 when the sound was found in the sound pack.
struct CacheFileName
{
    uint32_t fileIndex;
    union
    {
        struct
        {
            char name[CACHE_FILE_NAME_SIZE]; // dir, a backslash and the name
        } raw;
        struct
        {
            uint32_t offset;
            uint32_t length;
        } packed;
    } info;
};

// One open streamed sound. handle: 0 not opened yet, -1 missing, else a kesFileID.
struct StreamFile
{
    int handle;
    int length;      // bytes of the sound; 0 means reads are not limited
    int startOffset; // where the sound starts inside its file
};

struct db_stream_file;
extern db_stream_file* g_streamFile; // the pack in which the first packed sound was found

void StreamFileSetUndefined(StreamFile* file);
void StreamFileOpen(StreamFile* file, const WiiStreamFileName* name);
void StreamFileClose(StreamFile* file);
bool StreamFileMissing(const StreamFile* file);
bool StreamFileDefined(const StreamFile* file);
// Queues a read of size bytes (limited to the sound's length) at offset in the sound; returns the count.
int StreamFileRead(StreamFile* file, unsigned char* buffer, int offset, int size, kesRequestCallback callback,
                   void* userData);
void StreamFileNameGetCacheName(const WiiStreamFileName* name, CacheFileName* cache);
