// Reads arbitrary bytes as a memory file: segment walks, reads of every size that split runs, and
// C strings. Running out of stream must end in the read error, never in a read outside the bytes.
#include "core/memfile.h"
#include "core/com_print.h"
#include "core/threads.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void MemFileFuzz_ReadAll(MemoryFile* file, uint32_t seed)
{
    uint8_t out[4096];
    for (int segment = 0; segment < 4; ++segment)
    {
        MemFile_MoveToSegment(file, segment);
        for (int i = 0; i < 64; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            int size = (int)(seed >> 20) % (int)sizeof(out);
            if (seed & 0x10)
                MemFile_ReadCString(file);
            else
                MemFile_ReadData(file, size, out);
        }
    }
    MemFile_CopySegments(file, 1, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        Sys_InitMainThread();
        started = true;
    }
    if (size > (size_t)SAVE_BUFFER_SIZE)
        return 0;
    // The file's own bytes only: anything read outside them is a sanitizer report.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (size)
        memcpy(bytes.get(), data, size);
    // One record for every run: a fresh one zeroed its 32 KB string cache each time, and reading sets
    // every field a read uses.
    static MemoryFile record;
    MemoryFile* file = &record;
    file->filename = "fuzz";
    file->buffer = bytes.get();
    file->bufferSize = (int)size;
    uint32_t seed = size ? data[0] * 2654435761u : 1;
    try
    {
        ComErrorSite site;
        MemFile_InitForReading(file, false, false);
        MemFileFuzz_ReadAll(file, seed);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
