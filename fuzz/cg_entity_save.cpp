// Loads arbitrary bytes as the client save's two entity sections, the network entities' then the
// client-only entities', through a save's memory file, and saves what loaded again.
#include "cgame/cg_client.h"
#include "cgame/cg_local.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_stringlist.h"
#include "tests/support/cg_arrays.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static CgArrays* arrays;
    if (!arrays)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        arrays = new CgArrays;
        // The level's entity string, whose client-only entities a load spawns before it puts the saved
        // ones in their place: the world's block alone.
        static char worldOnly[] = "{\n\"classname\" \"worldspawn\"\n}\n";
        static MapEnts mapEnts;
        mapEnts.entityString = worldOnly;
        cm.mapEnts = &mapEnts;
    }
    // A fresh client string table and empty entity tables: names loaded by one run are not the next's.
    SL_Init(SCRIPTINSTANCE_CLIENT);
    std::memset(static_cast<void*>(arrays->entities.get()), 0, sizeof(centity_s) * CG_MAX_ENTITIES);
    std::memset(static_cast<void*>(cg_fakeEntitiesArray[0]), 0, sizeof(cg_fakeEntitiesArray[0]));
    std::memset(cg_fakeEntitiesInuseArray[0], 0, sizeof(cg_fakeEntitiesInuseArray[0]));
    cg_numFakeEntities[0] = 0;

    // Laid out as a save's memory file holds it, every byte in literal runs: coding is the memory file's
    // own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        CG_LoadEntities(0, &file);
        CG_LoadFakeEntities(0, &file);
        // Only what loaded is in use, and below the high-water count.
        for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
            if (cg_fakeEntitiesInuseArray[0][slot] && slot >= cg_numFakeEntities[0])
                __builtin_trap();
        MemFile_InitForWriting(&file, false, true, false);
        CG_SaveEntities(0, &file);
        CG_SaveFakeEntities(0, &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
