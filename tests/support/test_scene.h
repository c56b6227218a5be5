// A scene record of the test's own in place of the one renderer start-up allocates, each stage pointed at
// its list, and, where no frame is open, a frame record for the adds to take entity records and clouds
// from; what was there before comes back when it goes.
#pragma once

#include "render/r_backend_data.h"
#include "render/r_scene.h"

#include <memory>

class TestScene
{
  public:
    TestScene() : saved_(scene), savedFrame_(frontEndDataOut), own_(std::make_unique<GfxScene>())
    {
        scene = own_.get();
        R_InitScene();
        if (!frontEndDataOut)
        {
            frame_ = std::make_unique<GfxBackEndData>();
            frame_->gfxEntCount = 1;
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
};
