// Arbitrary bytes as the level state of a save's server body: the level's times and flags, the next map,
// the saved dvars, the HUD elements and the skill settings. A state that loads is saved again.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_dvars.h"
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
        G_RegisterDvars();
        started = true;
    }

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    try
    {
        ComErrorSite site;
        G_LoadLevelState(save);
        MemFile_InitForWriting(&save->server_memFile, false, true, false);
        G_SaveLevelState(save);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
