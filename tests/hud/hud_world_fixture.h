// A client collision world for the HUD's traces and area queries: a floor 8192 by 6144 at z 0 and a wall
// across x 1000..1016 (y -200..200, 300 high), with entities standing on it as small animated objects of
// one bone linked into the world.
#pragma once

#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_world.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/hunk.h"
#include "script/scr_memorytree.h"
#include "support/cg_arrays.h"
#include "support/cg_coll_world.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class HudClientWorld
{
  public:
    explicit HudClientWorld(CgArrays& arrays) : arrays_(arrays)
    {
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        CMB_Description d;
        const float floorMins[3] = {-4096.0f, -3072.0f, -16.0f};
        const float floorMaxs[3] = {4096.0f, 3072.0f, 0.0f};
        CMB_AddBox(&d, floorMins, floorMaxs);
        const float wallMins[3] = {1000.0f, -200.0f, 0.0f};
        const float wallMaxs[3] = {1016.0f, 200.0f, 300.0f};
        CMB_AddBox(&d, wallMins, wallMaxs);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        StartClientCollWorld();
    }
    ~HudClientWorld() { StopClientCollWorld(dobjs_, map_); }
    centity_s& Cent(int number)
    {
        return number < CG_MAX_ENTITIES ? arrays_.entities[number] : arrays_.fake[0][number - 1024].cent;
    }
    // An entity of a type standing at a place, with its body, linked into the world.
    centity_s& Stand(int number, int eType, float x, float y, float z = 0.0f)
    {
        centity_s& cent = Cent(number);
        cent.nextState.number = number;
        cent.nextState.eType = eType;
        cent.nextState.solid = 16 | 17 << 8 | 48 << 16;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        EXPECT_NE(Com_ClientDObjCreate(body_.List(), 1, nullptr, number, 0), nullptr);
        dobjs_.push_back(number);
        CG_LinkEntity(0, number);
        return cent;
    }

  private:
    CgArrays& arrays_;
    std::unique_ptr<CMB_Map> map_;
    OneBoneModel body_{"body", 1, 0}; // no head tag: heads are at the feet
    std::vector<int> dobjs_;
};
