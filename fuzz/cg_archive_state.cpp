// Loads arbitrary bytes as the client game's section of a client save body, through a save's memory file:
// the weapon view record, the view, camera shakes and rumbles, then the fixed record of HUD clocks, the
// vehicle reticle, vision-set blends and HUD element sounds; what loaded is saved again.
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "client/cl_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "hud/hud_client.h"
#include "platform/gpad.h"
#include "support/cg_arrays.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr unsigned int WEAPONS = 20; // a level's definitions; saves may hold any count
} // namespace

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
        cgArray = arrays->cg.get();
        static WeaponDef defs[WEAPONS];
        for (unsigned int i = 0; i < WEAPONS; ++i)
            bg_weaponDefs[i] = &defs[i];
        bg_lastParsedWeaponIndex = WEAPONS - 1;
        wii_rumble = Dvar_RegisterBool("wii_rumble", true, 0, "");
        cl_PortToClientNumMap[0] = 0;
    }
    cg_s* cg = cgArray;
    std::memset(static_cast<void*>(cg), 0, sizeof(cg_s));
    std::memset(static_cast<void*>(arrays->weapons.get()), 0, sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS);
    rumbleGlobArray[0] = {};
    s_cameraShakeSet[0] = {};
    cg->time = 5000;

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
        CG_ArchiveState(0, &file);
        // What loaded names weapons the level has and texts that end.
        if (cg->weaponSelect >= WEAPONS || static_cast<unsigned int>(cg->equippedOffHand) >= WEAPONS)
            __builtin_trap();
        for (const char* name : {cg->visionNameNaked, cg->visionNameNight, cg->visionNameVampire0,
                                 cg->visionNameVampire1, cg->visionNameBerserker0, cg->visionNameBerserker1,
                                 cg->visionNameLastStand, cg->visionNameDeath})
            if (!std::memchr(name, 0, 64))
                __builtin_trap();
        MemFile_InitForWriting(&file, false, true, false);
        CG_ArchiveState(0, &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
