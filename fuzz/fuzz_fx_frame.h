// The client frame the effects targets run: a level's world (effects spawn lit by its sun), a client
// game's record holding the fixed view the beams and screen sprites read, the render-work ring the code
// mesh's vertices and display lists come from, and each frame begun and its effects run in the client
// game's order.
#pragma once

#include "cgame/cg_local.h"
#include "effects/fx_cgame.h"
#include "effects/fx_worker.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_render_ring.h"
#include "render/r_backend_data.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "vrx/vrx_ring.h"

#include <cstdint>
#include <memory>

// Room for a frame's code-mesh vertices and a display list for every one of its 512 batches.
constexpr uint32_t FUZZ_FX_RING_BYTES = 4u << 20;

// The view: from behind the origin, looking along +x, 90 degrees wide, with a far plane.
inline const refdef_s& Fuzz_FxRefdef()
{
    static const refdef_s refdef = []
    {
        refdef_s r{};
        r.width = 640;
        r.height = 480;
        r.tanHalfFovX = 1.0f;
        r.tanHalfFovY = 0.75f;
        r.fov_x = 90.0f;
        r.vieworg[0] = -200.0f;
        r.vieworg[2] = 40.0f;
        r.viewaxis[0][0] = r.viewaxis[1][1] = r.viewaxis[2][2] = 1.0f;
        return r;
    }();
    return refdef;
}

constexpr float FUZZ_FX_ZFAR = 4000.0f;

inline void Fuzz_StartFxFrameOnce()
{
    Fuzz_StartEngineOnce();
    if (!Fuzz_StartRenderRingOnce(FUZZ_FX_RING_BYTES))
        return;
    static GfxLight sun;
    static GfxBrushModel worldModel;
    static GfxWorld world;
    world.sunLight = &sun;
    world.models = &worldModel; // the scene's clearing reads the world's model 0
    rgp.world = &world;
    static std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    cgArray = cg.get();
    cgArray[0].refdef = Fuzz_FxRefdef();
}

// A new frame as the front end starts one: the other half of the frame data with its code mesh, clouds
// and draw surfaces empty, the render-work ring free again (the pipe has read the frame before), the
// code mesh's vertex memory taken anew from it, and an empty scene.
inline void Fuzz_BeginFxRenderFrame()
{
    vrxResetRenderAlloc();
    R_ToggleSmpFrame();
    frontEndDataOut->codeMesh.vb.verts = nullptr;
    R_ClearScene(0);
}

// One client frame's effects at the given time, step by step as the client game and the renderer's
// worker commands run them (the frame's lists are begun by the caller, which fills them in between).
inline void Fuzz_RunFxFrame(int time)
{
    FX_SetNextUpdateTime(0, time);
    FxCmd cmd;
    FX_FillUpdateCmd(0, &cmd);
    FX_UpdateNonDependent(&cmd);
    FX_SetNextUpdateCamera(0, &Fuzz_FxRefdef(), FUZZ_FX_ZFAR);
    FX_UpdateSpotLight(&cmd);
    FX_UpdateRemaining(&cmd);
    FX_EndUpdate(0);
    FX_AddNonSpriteDrawSurfs(&cmd);
    FxGenerateVertsCmd gen;
    FX_FillGenerateVertsCmd(0, &gen);
    gen.useReflection = cmd.useReflection;
    gen.reflectionHeight = cmd.reflectionHeight;
    FX_GenerateVerts(&gen);
}
