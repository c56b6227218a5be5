// What every hand-built props level needs around its own arrays: the clip map's prop fields kept and put
// back when the level goes, and a renderer world of one cell that every prop links into.
#pragma once

#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "effects/fx_dynent.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"

#include <cstring>
#include <vector>

// The clip map's prop fields (and the renderer's world) as they were, put back on destruction; the sector
// trees are emptied then too, since they outlive the level's arrays and later traces must find nothing.
class DynEntClipMapFields
{
  public:
    DynEntClipMapFields()
    {
        originalDynEntCount_ = cm.originalDynEntCount;
        std::memcpy(dynEntCount_, cm.dynEntCount, sizeof(dynEntCount_));
        std::memcpy(defs_, cm.dynEntDefList, sizeof(defs_));
        std::memcpy(poses_, cm.dynEntPoseList, sizeof(poses_));
        std::memcpy(clients_, cm.dynEntClientList, sizeof(clients_));
        std::memcpy(servers_, cm.dynEntServerList, sizeof(servers_));
        std::memcpy(colls_, cm.dynEntCollList, sizeof(colls_));
        numSubModels_ = cm.numSubModels;
        cmodels_ = cm.cmodels;
        numConstraints_ = cm.num_constraints;
        constraints_ = cm.constraints;
        isInUse_ = cm.isInUse;
        world_ = rgp.world;
    }
    ~DynEntClipMapFields()
    {
        cm.originalDynEntCount = originalDynEntCount_;
        std::memcpy(cm.dynEntCount, dynEntCount_, sizeof(dynEntCount_));
        std::memcpy(cm.dynEntDefList, defs_, sizeof(defs_));
        std::memcpy(cm.dynEntPoseList, poses_, sizeof(poses_));
        std::memcpy(cm.dynEntClientList, clients_, sizeof(clients_));
        std::memcpy(cm.dynEntServerList, servers_, sizeof(servers_));
        std::memcpy(cm.dynEntCollList, colls_, sizeof(colls_));
        cm.numSubModels = numSubModels_;
        cm.cmodels = cmodels_;
        cm.num_constraints = numConstraints_;
        cm.constraints = constraints_;
        cm.isInUse = isInUse_;
        rgp.world = world_;
        std::memset(dynEntCollWorlds, 0, sizeof(dynEntCollWorlds));
    }
    DynEntClipMapFields(const DynEntClipMapFields&) = delete;
    DynEntClipMapFields& operator=(const DynEntClipMapFields&) = delete;

  private:
    uint16_t originalDynEntCount_;
    uint16_t dynEntCount_[DYNENT_COLL_COUNT];
    DynEntityDef* defs_[DYNENT_DRAW_COUNT];
    DynEntityPose* poses_[DYNENT_DRAW_COUNT];
    DynEntityClient* clients_[DYNENT_DRAW_COUNT];
    DynEntityServer* servers_[DYNENT_DRAW_COUNT];
    DynEntityColl* colls_[DYNENT_COLL_COUNT];
    unsigned int numSubModels_;
    cmodel_t* cmodels_;
    int numConstraints_;
    PhysConstraint* constraints_;
    bool isInUse_;
    GfxWorld* world_;
};

// One renderer cell holding every prop, made the renderer's world; brush models 1 up to its count are
// 32-unit cubes about their origins.
class DynEntOneCellWorld
{
  public:
    DynEntOneCellWorld(int modelSlots, int brushModels) : bmodels_(size_t(brushModels) + 1)
    {
        for (size_t m = 1; m < bmodels_.size(); ++m)
            for (int k = 0; k < 3; ++k)
            {
                bmodels_[m].bounds[0][k] = -16.0f;
                bmodels_[m].bounds[1][k] = 16.0f;
            }
        world_.name = "props";
        world_.models = bmodels_.data();
        world_.modelCount = static_cast<unsigned int>(bmodels_.size());
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvsPlanes.nodes = &leaf_;
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            cellBits_[t].assign(size_t(modelSlots + 31) / 32, 0u);
            world_.dpvsDyn.dynEntClientWordCount[t] = static_cast<unsigned int>(cellBits_[t].size());
            world_.dpvsDyn.dynEntClientCount[t] = static_cast<unsigned int>(cellBits_[t].size()) * 32u;
            world_.dpvsDyn.dynEntCellBits[t] = cellBits_[t].data();
        }
        rgp.world = &world_;
    }
    DynEntOneCellWorld(const DynEntOneCellWorld&) = delete;
    DynEntOneCellWorld& operator=(const DynEntOneCellWorld&) = delete;

    // Whether the renderer holds the prop linked in its one cell; Forget clears every link.
    bool Linked(uint16_t id, DynEntityDrawType drawType) const
    {
        return (cellBits_[drawType][id >> 5] & (0x80000000u >> (id & 31))) != 0;
    }
    void Forget()
    {
        for (auto& rows : cellBits_)
            std::fill(rows.begin(), rows.end(), 0u);
    }

  private:
    GfxWorld world_{};
    std::vector<GfxBrushModel> bmodels_;
    uint16_t leaf_ = 1;
    std::vector<uint32_t> cellBits_[DYNENT_DRAW_COUNT];
};
