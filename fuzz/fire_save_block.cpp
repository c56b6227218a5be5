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
#include "fuzz/fuzz_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
        BG_InitFire();
        started = true;
    }

    MemFile_InitForWriting(&file, false, true, false);
    size_t skip = 0;
    if (size && (data[0] & 1))
    {
        const unsigned char count[4] = {static_cast<unsigned char>(gFireBurnMapNumCells >> 24),
                                        static_cast<unsigned char>(gFireBurnMapNumCells >> 16),
                                        static_cast<unsigned char>(gFireBurnMapNumCells >> 8),
                                        static_cast<unsigned char>(gFireBurnMapNumCells)};
        MemFile_WriteData(&file, 4, count);
        skip = 1;
    }
    const size_t room = SAVE_BUFFER_SIZE - SAVE_BUFFER_SIZE / 8;
    MemFile_WriteData(&file, static_cast<int>(std::min(size - skip, room)), data + skip);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        BG_LoadFlameSystem(&file);
        MemFile_InitForWriting(&file, false, true, false);
        BG_SaveFlameSystem(&file);
        MemFile_StartSegment(&file, -1);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
