// Loads arbitrary bytes as the world fire grid's block of a game save, through a save's memory file, on a
// level of 5 x 5 cells with burnable ground; a first byte with its low bit set is replaced by the level's
// cell count so that most runs reach the burn map and the fire records. A loaded grid is saved again.
#include "bgame/bg_fire.h"
#include "bgame/bg_wind.h"
#include "collision/cm_world.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "tests/support/fx_defaults.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
int FlatGround(const float* start, const float* end, int surfaceMask, float* hit)
{
    hit[0] = start[0];
    hit[1] = start[1];
    hit[2] = 0.0f;
    return surfaceMask;
}

unsigned char g_samples[32];

ComBurnableCell g_cells[16];
} // namespace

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
        BG_Flame_RegisterDvars();
        BG_Wind_RegisterDvars();
        bg_fireGroundHook = FlatGround;
        std::fill(std::begin(g_samples), std::end(g_samples), 0x5A);
        for (int i = 0; i < 16; ++i)
            g_cells[i] = {i % 4, i / 4, reinterpret_cast<ComBurnableSample*>(g_samples)};
        comWorld.burnableHeader = {0, 0, 4, 4};
        comWorld.numBurnableCells = 16;
        comWorld.burnableCells = g_cells;
        cm_world.maxs[0] = cm_world.maxs[1] = 4 * 384.0f;
        // The fire's effects are names no zone holds here: each registers as a copy of the fallback.
        // Asset names are canonical strings of the server instance.
        if (!gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer)
            SL_Init(SCRIPTINSTANCE_SERVER);
        DB_ResetRegistryForTest();
        FxDefaults_Add();
        BG_InitFire();
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }

    // The stream is laid out as a save's memory file holds it, every byte in literal runs, rather than
    // written and coded through the file: coding is the memory file's own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    size_t n = 0;
    if (size && (data[0] & 1))
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            plain[n++] = static_cast<uint8_t>(gFireBurnMapNumCells >> shift);
        ++data;
        --size;
    }
    const size_t take = std::min(size, sizeof(plain) - n);
    if (take)
        std::memcpy(plain + n, data, take);
    n += take;
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        BG_LoadFlameSystem(&file);
        // The save stays in the file's cache: coding it is the memory file's own work, fuzzed on its own.
        MemFile_InitForWriting(&file, false, true, false);
        BG_SaveFlameSystem(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
