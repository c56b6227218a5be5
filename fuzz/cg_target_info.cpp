// Arbitrary text as the script targets' info strings as the local client receives them: line i becomes
// config string 299 + i (up to the 32 target strings), stored by the client and handed to the client
// game's dispatch. The targets read from them are then drawn over entities spread about a fixed camera,
// with the lock-on lines and the bouncing reticle locked on each marked entity in turn.
#include "fuzz/fuzz_cgame.h"

#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_draw.h"
#include "client/cl_parse.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/cg_vehicle_hud.h"
#include "render/r_draw2d.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int CS_TARGETS_FIRST = 299;
constexpr int TARGET_STRINGS = 32;

// Every network entity somewhere around the camera: ahead, behind, to the sides, above and below.
void PlaceEntities()
{
    for (int i = 0; i < CG_MAX_ENTITIES; ++i)
    {
        float* origin = cg_entitiesArray[0][i].pose.origin;
        origin[0] = static_cast<float>(i % 7 - 3) * 150.0f;
        origin[1] = static_cast<float>(i % 5 - 2) * 200.0f;
        origin[2] = static_cast<float>(i % 3 - 1) * 100.0f;
    }
}

void DrawTargets()
{
    cg_s* cgameGlob = &cgArray[0];
    cgameGlob->refdef.tanHalfFovX = 1.0f;
    cgameGlob->refdef.tanHalfFovY = 0.75f;
    cgameGlob->refdefViewAngles[1] = 30.0f;
    cgameGlob->frametime = 50;
    cgameGlob->time = 1000;
    const rectDef_s rect = {0.0f, 0.0f, 10.0f, 10.0f, 2, 2};
    const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CG_DrawVehicleTargets(0, &rect, color, nullptr);
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    ps->weapLockFlags = 0x2;
    for (const targetInfo_t& target : cgameGlob->targets)
    {
        ps->weapLockedEntnum = target.entNum;
        CG_DrawJavelinTargets(0, &rect, color, nullptr);
        CG_ReticleStartLockOn(0, target.entNum, target.flags);
        CG_DrawBouncingDiamond(0, &rect, color);
    }
    R_ClearDrawLog();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    cls.vidConfig.displayWidth = 640;
    cls.vidConfig.displayHeight = 480;
    cls.vidConfig.aspectRatioWindow = 640.0f / 480.0f;
    CL_SetupScreenPlacements();
    PlaceEntities();
    try
    {
        ComErrorSite site;
        size_t at = 0;
        for (int slot = 0; slot < TARGET_STRINGS && at < size; ++slot)
        {
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
            const size_t length = (end ? static_cast<size_t>(end - data) : size) - at;
            CL_ConfigstringModifiedInternal(0, CS_TARGETS_FIRST + slot,
                                            reinterpret_cast<const char*>(data + at),
                                            static_cast<int>(length));
            CG_ConfigStringModifiedInternal(0, CS_TARGETS_FIRST + slot);
            at += length + 1;
        }
        DrawTargets();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
