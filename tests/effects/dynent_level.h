// A hand-built level of props for the props' tests and fuzz targets: model props on one small model and
// brush props on one inline model, their client, server and collision records in the clip map, and a
// physics world to give them bodies. The clip map's prop fields are put back when the level goes.
#pragma once

#include "anim/xmodel.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"
#include "tests/support/static_pools.h"

#include <cstring>
#include <vector>

class DynEntTestLevel
{
  public:
    DynEntTestLevel(int models, int brushes, bool physics = true) : physics_(physics)
    {
        saved_.originalDynEntCount = cm.originalDynEntCount;
        std::memcpy(saved_.dynEntCount, cm.dynEntCount, sizeof(saved_.dynEntCount));
        std::memcpy(saved_.defs, cm.dynEntDefList, sizeof(saved_.defs));
        std::memcpy(saved_.poses, cm.dynEntPoseList, sizeof(saved_.poses));
        std::memcpy(saved_.clients, cm.dynEntClientList, sizeof(saved_.clients));
        std::memcpy(saved_.servers, cm.dynEntServerList, sizeof(saved_.servers));
        std::memcpy(saved_.colls, cm.dynEntCollList, sizeof(saved_.colls));
        saved_.numSubModels = cm.numSubModels;
        saved_.cmodels = cm.cmodels;
        saved_.numConstraints = cm.num_constraints;
        saved_.constraints = cm.constraints;
        saved_.isInUse = cm.isInUse;
        saved_.world = rgp.world;

        if (physics_)
        {
            StaticPools_ResetPhysicalMemory();
            Sys_SetupKXCallbacks(0, 0);
            Phys_ResetForTest();
            Phys_Init();
        }

        preset_.name = "wood";
        preset_.mass = 10.0f;
        preset_.friction = 0.5f;
        preset_.bounce = 0.25f;
        preset_.bulletForceScale = 1.0f;
        preset_.explosiveForceScale = 1.0f;
        preset_.gravityScale = 1.0f;
        model_.name = "crate";
        for (int i = 0; i < 3; ++i)
        {
            model_.mins[i] = -8.0f;
            model_.maxs[i] = 8.0f;
            cmodels_[0].mins[i] = -8192.0f;
            cmodels_[0].maxs[i] = 8192.0f;
            cmodels_[1].mins[i] = -16.0f;
            cmodels_[1].maxs[i] = 16.0f;
            bmodels_[1].bounds[0][i] = -16.0f;
            bmodels_[1].bounds[1][i] = 16.0f;
        }
        model_.physPreset = &preset_;

        const int modelSlots = models + DYNENT_SPARE_MODELS;
        const int counts[DYNENT_DRAW_COUNT] = {modelSlots, brushes};
        for (int d = 0; d < DYNENT_DRAW_COUNT; ++d)
        {
            defs_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityDef{});
            poses_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityPose{});
            clients_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityClient{});
            servers_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityServer{});
            colls_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityColl{});
            colls_[d + 2].assign(size_t(counts[d] ? counts[d] : 1), DynEntityColl{});
            for (int i = 0; i < counts[d]; ++i)
            {
                DynEntityDef& def = defs_[d][size_t(i)];
                def.type = DYNENT_TYPE_CLUTTER;
                def.pose.quat[3] = 1.0f;
                def.pose.origin[0] = 100.0f * float(i);
                def.pose.origin[1] = 50.0f * float(d);
                def.xModel = d == DYNENT_DRAW_MODEL ? &model_ : nullptr;
                def.brushModel = d == DYNENT_DRAW_BRUSH ? 1 : 0;
                def.physPreset = &preset_;
                std::memset(def.physConstraints, DYNENT_NO_CONSTRAINT, sizeof(def.physConstraints));
                def.health = 10;
                def.contents = 1;
                DynEntityPose& pose = poses_[d][size_t(i)];
                pose.pose = def.pose;
                pose.radius = 14.0f;
                DynEntityClient& client = clients_[d][size_t(i)];
                client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE | DYNENT_CL_LINKED;
                client.health = def.health;
            }
            cm.dynEntDefList[d] = defs_[d].data();
            cm.dynEntPoseList[d] = poses_[d].data();
            cm.dynEntClientList[d] = clients_[d].data();
            cm.dynEntServerList[d] = servers_[d].data();
        }
        for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
            cm.dynEntCollList[c] = colls_[c].data();
        cm.originalDynEntCount = uint16_t(models);
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = uint16_t(models);
        cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = uint16_t(brushes);
        cm.dynEntCount[DYNENT_COLL_SERVER_MODEL] = uint16_t(models);
        cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = uint16_t(brushes);
        cm.numSubModels = 2;
        cm.cmodels = cmodels_;
        cm.num_constraints = 0;
        cm.constraints = nullptr;
        cm.isInUse = true;

        // One renderer cell holding everything, for the props' links.
        cellBits_[0].assign(size_t(modelSlots + 31) / 32, 0u);
        cellBits_[1].assign(size_t(modelSlots + 31) / 32, 0u);
        world_.name = "props";
        world_.models = bmodels_;
        world_.modelCount = 2;
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvsPlanes.nodes = &leaf_;
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            world_.dpvsDyn.dynEntClientWordCount[t] = static_cast<unsigned int>(cellBits_[t].size());
            world_.dpvsDyn.dynEntClientCount[t] = static_cast<unsigned int>(cellBits_[t].size()) * 32u;
            world_.dpvsDyn.dynEntCellBits[t] = cellBits_[t].data();
        }
        rgp.world = &world_;
        for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
            DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(c));
    }

    ~DynEntTestLevel()
    {
        if (physics_)
        {
            Phys_ResetForTest();
            StaticPools_ResetPhysicalMemory();
        }
        cm.originalDynEntCount = saved_.originalDynEntCount;
        std::memcpy(cm.dynEntCount, saved_.dynEntCount, sizeof(saved_.dynEntCount));
        std::memcpy(cm.dynEntDefList, saved_.defs, sizeof(saved_.defs));
        std::memcpy(cm.dynEntPoseList, saved_.poses, sizeof(saved_.poses));
        std::memcpy(cm.dynEntClientList, saved_.clients, sizeof(saved_.clients));
        std::memcpy(cm.dynEntServerList, saved_.servers, sizeof(saved_.servers));
        std::memcpy(cm.dynEntCollList, saved_.colls, sizeof(saved_.colls));
        cm.numSubModels = saved_.numSubModels;
        cm.cmodels = saved_.cmodels;
        cm.num_constraints = saved_.numConstraints;
        cm.constraints = saved_.constraints;
        cm.isInUse = saved_.isInUse;
        rgp.world = saved_.world;
        // The trees outlive the level's arrays: later traces must find them empty.
        std::memset(dynEntCollWorlds, 0, sizeof(dynEntCollWorlds));
    }

    DynEntTestLevel(const DynEntTestLevel&) = delete;
    DynEntTestLevel& operator=(const DynEntTestLevel&) = delete;

    DynEntityDef& Def(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return defs_[d][size_t(id)]; }
    DynEntityPose& Pose(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return poses_[d][size_t(id)]; }
    DynEntityClient& Client(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL)
    {
        return clients_[d][size_t(id)];
    }
    DynEntityColl& Coll(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return colls_[d][size_t(id)]; }
    PhysPreset& Preset() { return preset_; }

    // A body for the prop at its pose, moving with the velocities given.
    int GiveBody(int id, DynEntityDrawType d, const float* velocity, const float* angularVelocity)
    {
        DynEntityDef& def = Def(id, d);
        DynEntityPose& pose = Pose(id, d);
        const int handle =
            Phys_ObjCreate(PHYS_WORLD_ENTITIES, pose.pose.origin, pose.pose.quat, velocity, &preset_,
                           create_gjk_geom(&def, false), DynEnt_GetClientAbsId(uint16_t(id), d));
        Phys_ObjSetAngularVelocity(handle, angularVelocity);
        Client(id, d).physObjId = handle;
        return handle;
    }

  private:
    struct Saved
    {
        uint16_t originalDynEntCount;
        uint16_t dynEntCount[DYNENT_COLL_COUNT];
        DynEntityDef* defs[DYNENT_DRAW_COUNT];
        DynEntityPose* poses[DYNENT_DRAW_COUNT];
        DynEntityClient* clients[DYNENT_DRAW_COUNT];
        DynEntityServer* servers[DYNENT_DRAW_COUNT];
        DynEntityColl* colls[DYNENT_COLL_COUNT];
        unsigned int numSubModels;
        cmodel_t* cmodels;
        int numConstraints;
        PhysConstraint* constraints;
        bool isInUse;
        GfxWorld* world;
    };
    bool physics_;
    Saved saved_{};
    PhysPreset preset_{};
    XModel model_{};
    cmodel_t cmodels_[2]{};
    GfxWorld world_{};
    GfxBrushModel bmodels_[2]{};
    uint16_t leaf_ = 1;
    std::vector<uint32_t> cellBits_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityDef> defs_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityPose> poses_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityClient> clients_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityServer> servers_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityColl> colls_[DYNENT_COLL_COUNT];
};
