// What tests of the client's collision world share once their map is installed: the systems its entities'
// bodies need, a small object of one bone to give them bodies, and the teardown that frees those bodies,
// the map and the memory they took.
#pragma once

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "cgame/cg_snapshot.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/hunk.h"
#include "script/scr_memorytree.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <memory>
#include <vector>

// The threads' collision data, the script strings, the animation and object systems, and local client
// 0's entity sectors, all fresh.
inline void StartClientCollWorld()
{
    CM_InitAllThreadData();
    MT_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    cgCollWorldLocalClientNum = 0;
    CG_ClearEntityCollWorld(0);
}

// Frees the bodies made for the entities numbered in dobjs, shuts the object system and the map down and
// empties the hunk and the pools.
inline void StopClientCollWorld(const std::vector<int>& dobjs, std::unique_ptr<CMB_Map>& map)
{
    for (int n : dobjs)
        Com_SafeClientDObjFree(n, 0);
    DObjShutdown();
    CM_Shutdown();
    map.reset();
    Hunk_ResetForTest();
    StaticPools_ResetPhysicalMemory();
}

// A model of one bone at its origin with a radius of 20, ready to make an entity's body from.
class OneBoneModel
{
  public:
    OneBoneModel(const char* name, uint16_t boneName, int contents) : boneName_(boneName)
    {
        model_.name = name;
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &boneName_;
        model_.baseMat = &base_;
        model_.radius = 20.0f;
        model_.contents = contents;
        list_ = {&model_, 0, false};
    }
    OneBoneModel(const OneBoneModel&) = delete;
    OneBoneModel& operator=(const OneBoneModel&) = delete;
    DObjModel_s* List() { return &list_; }

  private:
    XModel model_{};
    uint16_t boneName_;
    DObjAnimMat base_{{0, 0, 0, 1}, {0, 0, 0}, 2};
    DObjModel_s list_{};
};
