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

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    try
    {
        ComErrorSite site;
        G_LoadHudElems(save);
        MemFile_InitForWriting(&save->server_memFile, false, true, false);
        G_SaveHudElems(save);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
