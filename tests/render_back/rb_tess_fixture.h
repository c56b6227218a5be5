// A camera view's lit list over a scene's back-end data: a GPU state drawing with the technique that logs
// its object set-ups, a source state whose code inputs name the frame's data, model surfaces that are
// resident and fetch nothing, and the list's keys as a test appends them.
#pragma once

#include "tests/render_back/rb_gx_state_fixture.h"

#include "render/r_xsurface.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_tess_lists.h"
#include "support/backend_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace rbtest
{
class TessListTest : public GxStateTest
{
  protected:
    GfxCmdBufInput input{};
    BackEndScene scene;
    std::unique_ptr<BackEndWorld> world;
    GfxDrawSurfListInfo info{};
    std::vector<GfxDrawSurf> keys;
    vrxVtxDef emptyDef{};
    XSurface xsurfs[4]{};
    GfxScaledPlacement placement{{{0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 20.0f, 30.0f}}, 1.0f};

    void SetUp() override
    {
        GxStateTest::SetUp();
        R_InitCmdBufSourceState(&source, &input, 1);
        source.input.data = scene.Data();
        state.technique = ObjSetupLogTechnique();
        state.techType = TECHNIQUE_LIT;
        for (XSurface& s : xsurfs)
            s.wiiSurf.vtxDef = &emptyDef;
        info.baseTechType = TECHNIQUE_LIT;
        info.cameraView = 1;
        ObjSetupLog().clear();
        objSetupLogProbe = nullptr;
    }
    void TearDown() override
    {
        objSetupLogProbe = nullptr;
        ObjSetupLog().clear();
        world.reset();
        if (renderWork_)
        {
            vrxRingResetForTest();
            kxResetForTest();
            free(renderWork_);
            renderWork_ = nullptr;
        }
        GxStateTest::TearDown();
    }

    // A render-work ring for the tessellators that take their surfaces from it.
    void UseRenderWork()
    {
        vrxRingResetForTest();
        kxSystemCallbacks cb{};
        cb.MemAlloc = [](unsigned int size, unsigned int alignment, unsigned int)
        {
            renderWork_ = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
            return renderWork_;
        };
        cb.MemFree = [](void*) {};
        kxSetSystemCallbacks(&cb);
        vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, 64 * 1024, true);
        GXHostRegisterGpuRange(vrxWorkBuffers, vrxWorkBuffersSize, "work buffers");
    }

    void Key(const DrawSurfFields& fields) { keys.push_back(BackEndKey(fields)); }
    void CameraView(bool on)
    {
        info.cameraView = on;
        source.cameraView = on;
    }
    // The tessellator of the surface type on the run from `first` of the keys, put in the frame as a list.
    unsigned int Tess(uint32_t surfType, unsigned int first = 0)
    {
        GfxDrawSurfListInfo list = scene.AddList(keys, info.baseTechType, info.cameraView);
        for (int i = 0; i < 4; ++i)
            list.viewOrigin[i] = info.viewOrigin[i];
        const GfxDrawSurfListArgs args = {Context(), first, &list};
        return rb_tessTable[surfType](&args, GfxCmdBufContext{});
    }
    static const std::vector<ObjSetupCall>& Calls() { return ObjSetupLog(); }

  private:
    static inline void* renderWork_ = nullptr;
};
} // namespace rbtest
