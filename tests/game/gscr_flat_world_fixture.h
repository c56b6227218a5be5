// A flat clip map under the level, for script tests whose builtins link entities or trace.
#pragma once

#include "collision/collision.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <memory>

class FlatWorld
{
  public:
    void SetUp()
    {
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }
    void TearDown() { CM_Shutdown(); }

  private:
    std::unique_ptr<CMB_Map> map_;
};
