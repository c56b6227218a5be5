// Arbitrary bytes as the props' part of a client save, loaded into a small hand-built level (two placed
// models, one with a body, and one brush): whatever is refused is refused with the save's error before
// the level changes, never a read or write outside its arrays. Every run starts from the level as placed.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "core/memfile.h"
#include "database/db_local.h"
#include "game/g_save_memory.h"
#include "tests/effects/dynent_level.h"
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
        com_printsDroppedForTest = true;
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }
    // The physics start registers its dvars and names its sounds in the server's strings: fresh ones a run.
    Fuzz_ResetRegistry(nullptr);
    DB_ResetRegistryForTest(); // and looks its sounds up, leaving a default entry for each it lacks
    DynEntTestLevel level(2, 1);
    const float velocity[3] = {4.0f, 0.0f, -8.0f};
    const float spin[3] = {0.0f, 0.25f, 0.0f};
    const int body = level.GiveBody(1, DYNENT_DRAW_MODEL, velocity, spin);
    DynEntityClient before[2] = {level.Client(0), level.Client(1)};

    // Laid out as a save's memory file holds it, every byte in literal runs: coding is the memory file's
    // own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    bool refused = false;
    try
    {
        ComErrorSite site;
        CG_LoadDynEntities(0, &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        refused = true;
    }
    // A refused stream leaves the level as it was.
    if (refused && (level.Client(1).physObjId != body ||
                    std::memcmp(&before[0], &level.Client(0), sizeof(DynEntityClient)) != 0 ||
                    std::memcmp(&before[1], &level.Client(1), sizeof(DynEntityClient)) != 0))
        __builtin_trap();
    if (!refused)
    {
        MemFile_InitForWriting(&file, false, true, false);
        CG_SaveDynEntities(0, &file);
    }
    MemFile_InitForWriting(&file, false, true, false);
    return 0;
}
