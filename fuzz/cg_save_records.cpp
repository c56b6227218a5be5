// Loads arbitrary bytes as the client save's active rumbles followed by its camera-shake set and its
// vehicle view, through a save's memory file; what loaded is evaluated for two frames (with a definition
// that has no graphs, as after a save of another map) and saved again.
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_view_vehicle.h"
#include "client/cl_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "platform/gpad.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    static std::unique_ptr<cg_s> cg;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        cg = std::make_unique<cg_s>();
        cgArray = cg.get();
        static std::unique_ptr<centity_s[]> entities = std::make_unique<centity_s[]>(CG_MAX_ENTITIES);
        static std::unique_ptr<fake_centity_s[][CG_MAX_FAKE_ENTITIES]> fakes =
            std::make_unique<fake_centity_s[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
        cg_entitiesArray[0] = entities.get();
        cg_fakeEntitiesArray = fakes.get();
        entities[3].nextValid = 1;
        entities[3].clientRumbleLoop = 1;
        wii_rumble = Dvar_RegisterBool("wii_rumble", true, 0, "");
        cl_PortToClientNumMap[0] = 0;
        started = true;
    }
    rumbleGlobArray[0] = {};
    s_cameraShakeSet[0] = {};
    cg->vehicleInitView = 0;
    std::memset(cg->prevVehicleInvAxis, 0, sizeof(cg->prevVehicleInvAxis));
    cg->vehicleViewLocked = false;
    std::memset(cg->vehicleViewLockedAngles, 0, sizeof(cg->vehicleViewLockedAngles));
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
        CG_ArchiveActiveRumbles(0, &file);
        CG_ArchiveCameraShake(0, &file);
        CG_ArchiveViewInfo(cg.get(), &file);
        // The loaded view's inverse axis can only turn the view by finite angles.
        for (const auto& row : cg->prevVehicleInvAxis)
            for (float v : row)
                if (!(std::fabs(v) <= 1.01f))
                    __builtin_trap();
        // Every loaded slot points into the definitions.
        for (const ActiveRumble& r : rumbleGlobArray[0].activeRumbles)
            if (r.rumbleInfo && (r.rumbleInfo < rumbleGlobArray[0].infos ||
                                 r.rumbleInfo >= rumbleGlobArray[0].infos + RUMBLE_MAX_INFOS))
                __builtin_trap();
        CG_ShakeCamera(0);
        CG_UpdateRumble(0);
        cg->time += 3000;
        CG_UpdateRumble(0);
        MemFile_InitForWriting(&file, false, true, false);
        CG_ArchiveActiveRumbles(0, &file);
        CG_ArchiveCameraShake(0, &file);
        CG_ArchiveViewInfo(cg.get(), &file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
