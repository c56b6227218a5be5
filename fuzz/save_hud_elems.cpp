// Arbitrary bytes as the HUD element records of a save's level state: slot numbers and records read
// through their stored layout until the end mark. Elements that load are saved again.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        started = true;
    }

    SaveMemory_InitializeSaveSystem();
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED);
    MemoryFile* file = &save->server_memFile;
    MemFile_InitForLoading(file, false);
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(file, plain, n);
    MemFile_InitForReading(file, false, false);
    try
    {
        ComErrorSite site;
        G_LoadHudElems(save);
        MemFile_InitForWriting(file, false, true, false);
        G_SaveHudElems(save);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
