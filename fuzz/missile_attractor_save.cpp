// Loads arbitrary bytes as the missile attractor table's block of a game save, through a save's memory
// file, bends a missile's flight by whatever was loaded, and saves the table again.
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "game/g_missile_steer.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
WeaponDef g_rocket;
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
        g_rocket.szInternalName = "rocket";
        g_rocket.iProjectileSpeed = 1000;
        bg_weaponDefs[1] = &g_rocket;
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }

    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        Missile_LoadAttractors(&file);
        gentity_s* missile = &g_entities[100];
        std::memset(static_cast<void*>(missile), 0, sizeof(*missile));
        missile->s.weapon = 1;
        missile->s.lerp.pos.trDelta[0] = 1000.0f;
        Missile_ApplyAttractorsRepulsors(missile);
        MemFile_InitForWriting(&file, false, true, false);
        Missile_SaveAttractors(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
