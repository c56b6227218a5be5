// A scene record of the test's own in place of the one renderer start-up allocates, each stage pointed at
// its list; the record before comes back when it goes.
#pragma once

#include "render/r_scene.h"

#include <memory>

class TestScene
{
  public:
    TestScene() : saved_(scene), own_(std::make_unique<GfxScene>())
    {
        scene = own_.get();
        R_InitScene();
    }
    ~TestScene() { scene = saved_; }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

  private:
    GfxScene* saved_;
    std::unique_ptr<GfxScene> own_;
};
