// A scene record of the test's own in place of the one renderer start-up allocates, each stage pointed at
// its list, and, where no frame is open, a frame record for the adds to take entity records and clouds
// from; what was there before comes back when it goes.
#pragma once

#include "render/r_backend_data.h"
#include "render/r_scene.h"
#include "render/r_world.h"

#include <memory>

// Points a scene of a test's own at the visibility buffers the renderer's configuration gave the scene it
// stands in for, which it takes once for the process.
inline void ShareSceneVisibilityBuffers(GfxScene* own, const GfxScene* from)
{
    const unsigned int localClientNum = own->dpvs.localClientNum;
    own->dpvs = from->dpvs;
    own->dpvs.localClientNum = localClientNum;
    own->entOverflowedDrawBuf = from->entOverflowedDrawBuf;
}

class TestScene
{
  public:
    // With ownFrame, the frame record is the test's own even where one is open.
    explicit TestScene(bool ownFrame = false)
        : saved_(scene), savedFrame_(frontEndDataOut), own_(std::make_unique<GfxScene>())
    {
        ShareSceneVisibilityBuffers(own_.get(), saved_);
        scene = own_.get();
        R_InitScene();
        if (ownFrame || !frontEndDataOut)
        {
            frame_ = std::make_unique<GfxBackEndData>();
            frame_->gfxEntCount = 1;
            // The frame's view record, which the draw log's reset reads.
            viewInfo_ = std::make_unique<GfxViewInfo>();
            frame_->viewInfo = viewInfo_.get();
            frontEndDataOut = frame_.get();
        }
    }
    ~TestScene()
    {
        scene = saved_;
        frontEndDataOut = savedFrame_;
    }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

  private:
    GfxScene* saved_;
    GfxBackEndData* savedFrame_;
    std::unique_ptr<GfxScene> own_;
    std::unique_ptr<GfxBackEndData> frame_;
    std::unique_ptr<GfxViewInfo> viewInfo_;
};

// A world of one cell with no surfaces or portals, a row of empty inline models and a sun light of zeros, current
// while it lives; the world before it comes back when it goes. A fixture makes it after its engine is set
// up (which forgets the world).
class TestWorld
{
  public:
    static constexpr unsigned int MODEL_COUNT = 64;
    static constexpr unsigned int SURFACE_COUNT = 16;
    TestWorld() : saved_(rgp.world)
    {
        world_.name = "test";
        world_.modelCount = MODEL_COUNT;
        world_.models = models_;
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvsPlanes.nodes = nodes_;
        world_.cells = cells_;
        world_.dpvsPlanes.sceneEntCellBits = entCellBits_;
        world_.sunLight = &sunLight_;
        // Surfaces the world's passes may range over, none of them visible.
        world_.dpvs.surfaceCount = SURFACE_COUNT;
        for (uint8_t*& row : world_.dpvs.surfaceVisData)
            row = surfaceVisData_;
        world_.dpvs.surfaceMaterials = surfaceMaterials_;
        world_.dpvs.dlightSurfaceEffects = dlightSurfaceEffects_;
        world_.dpvs.shadowedSurfBits = shadowedSurfBits_;
        rgp.world = &world_;
    }
    ~TestWorld() { rgp.world = saved_; }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;
    GfxWorld& world() { return world_; }

  private:
    GfxWorld* saved_;
    GfxBrushModel models_[MODEL_COUNT] = {};
    uint16_t nodes_[1] = {1}; // the one cell's leaf
    GfxCell cells_[1] = {};   // with no portals
    uint32_t entCellBits_[2 * 256] = {};
    uint8_t surfaceVisData_[SURFACE_COUNT] = {};
    GfxDrawSurf surfaceMaterials_[SURFACE_COUNT] = {};
    uint8_t dlightSurfaceEffects_[SURFACE_COUNT / 2] = {};
    uint8_t shadowedSurfBits_[SURFACE_COUNT / 8] = {};
    GfxLight sunLight_{};
    GfxWorld world_{};
};
