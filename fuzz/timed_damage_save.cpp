// Loads arbitrary bytes as the timed radius damage areas of a game save, through a save's memory file; a
// loaded list is saved again.
#include "game/g_local.h"
#include "game/g_timed_damage.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "fuzz/fuzz_engine.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }

    // The stream is laid out as a save's memory file holds it rather than coded through the file: coding
    // is the memory file's own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        G_LoadTimedDamage(&file);
        MemFile_InitForWriting(&file, false, true, false);
        G_SaveTimedDamage(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
