// A level built by hand for the props' sector trees: a floor whose bounds are the world's, inline box
// models for brush props, box-surfaced models for model props, and the clip map's prop arrays.
#pragma once

#include "anim/xmodel.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"
#include "tools/xmodel_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

class DynEntWorldTest : public DvarTest
{
  protected:
    // The brush shapes: half sizes of the inline models 1, 2, ... (each solid).
    static constexpr float kBrushHalf[4] = {8.0f, 32.0f, 150.0f, 700.0f};

    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
    }
    void TearDown() override
    {
        // The trees outlive the level's arrays: later suites' traces must find them empty.
        std::memset(dynEntCollWorlds, 0, sizeof(dynEntCollWorlds));
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        DvarTest::TearDown();
    }

    // A floor of the given horizontal extent (the world model's bounds) and the inline box models.
    void LoadWorld(float minX, float minY, float maxX, float maxY)
    {
        CMB_Description d;
        const float floorMins[3] = {minX, minY, -16.0f};
        const float floorMaxs[3] = {maxX, maxY, 0.0f};
        CMB_AddBox(&d, floorMins, floorMaxs);
        for (float half : kBrushHalf)
        {
            CMB_Brush brush{};
            for (int i = 0; i < 3; ++i)
            {
                brush.mins[i] = -half;
                brush.maxs[i] = half;
            }
            brush.mins[2] = 0.0f;
            brush.maxs[2] = half;
            brush.contents = CONTENTS_SOLID;
            brush.material = 0;
            d.models.push_back({brush});
        }
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
    }

    // A model of one collision box from mins to maxs.
    XModel* BoxModel(const float* mins, const float* maxs, int contents)
    {
        ModelBox& box = models_.emplace_back();
        box.surf = {{mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]}, 0, contents, 7 << 20};
        box.model.name = "dynent_box";
        box.model.collSurfs = &box.surf;
        box.model.numCollSurfs = 1;
        box.model.contents = contents;
        std::memcpy(box.model.mins, mins, sizeof(box.model.mins));
        std::memcpy(box.model.maxs, maxs, sizeof(box.model.maxs));
        box.model.radius = RadiusFromBounds(mins, maxs);
        XModelBuildBoxSurfaces(&box.model, &box.surfaces);
        return &box.model;
    }

    // Room for models and brushes; every record zeroed and every definition a live clutter prop.
    void MakeArrays(uint16_t models, uint16_t brushes)
    {
        const uint16_t counts[2] = {models, brushes};
        cm.originalDynEntCount = models;
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            const size_t room = counts[t] + (t == DYNENT_DRAW_MODEL ? DYNENT_SPARE_MODELS : 0);
            defs_[t].assign(room, DynEntityDef{});
            poses_[t].assign(room, DynEntityPose{});
            clients_[t].assign(room, DynEntityClient{});
            servers_[t].assign(room, DynEntityServer{});
            for (DynEntityDef& def : defs_[t])
            {
                def.type = DYNENT_TYPE_CLUTTER;
                def.pose.quat[3] = 1.0f;
                def.contents = CONTENTS_SOLID;
                std::memset(def.physConstraints, DYNENT_NO_CONSTRAINT, sizeof(def.physConstraints));
            }
            cm.dynEntDefList[t] = defs_[t].data();
            cm.dynEntPoseList[t] = poses_[t].data();
            cm.dynEntClientList[t] = clients_[t].data();
            cm.dynEntServerList[t] = servers_[t].data();
        }
        for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
        {
            colls_[c].assign(defs_[c & 1].size(), DynEntityColl{});
            cm.dynEntCollList[c] = colls_[c].data();
            cm.dynEntCount[c] = counts[c & 1];
        }
    }

    // The tight world box of the definition's local bounds at a placement.
    static void WorldBox(const DynEntityDef* def, const GfxPlacement& pose, float* absMins, float* absMaxs)
    {
        float mins[3];
        float maxs[3];
        DynEnt_GetLocalBounds(def, mins, maxs);
        float axis[3][3];
        UnitQuatToAxis(pose.quat, axis);
        ClearBounds(absMins, absMaxs);
        for (int corner = 0; corner < 8; ++corner)
        {
            const float local[3] = {corner & 1 ? maxs[0] : mins[0], corner & 2 ? maxs[1] : mins[1],
                                    corner & 4 ? maxs[2] : mins[2]};
            float world[3];
            for (int j = 0; j < 3; ++j)
                world[j] =
                    pose.origin[j] + local[0] * axis[0][j] + local[1] * axis[1][j] + local[2] * axis[2][j];
            AddPointToBounds(world, absMins, absMaxs);
        }
    }

    // Places a client prop and links it into its tree, as the client's link does.
    void LinkClient(DynEntityDrawType drawType, uint16_t id, const GfxPlacement& pose)
    {
        DynEntityDef* def = &defs_[drawType][id];
        DynEntityPose* placed = &poses_[drawType][id];
        placed->pose = pose;
        float mins[3];
        float maxs[3];
        DynEnt_GetLocalBounds(def, mins, maxs);
        placed->radius = RadiusFromBounds(mins, maxs);
        float absMins[3];
        float absMaxs[3];
        WorldBox(def, pose, absMins, absMaxs);
        DynEnt_LinkEntity(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType), id, absMins,
                          absMaxs);
    }

    static GfxPlacement At(float x, float y, float z)
    {
        GfxPlacement p{};
        p.quat[3] = 1.0f;
        p.origin[0] = x;
        p.origin[1] = y;
        p.origin[2] = z;
        return p;
    }

    static pointtrace_t Segment(const float* start, const float* end, int mask, bool locational)
    {
        pointtrace_t clip{};
        clip.extents.start = hybrid_vector(start);
        clip.extents.end = hybrid_vector(end);
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = mask;
        clip.bLocational = locational;
        return clip;
    }

    static trace_t Fresh(float fraction = 1.0f)
    {
        trace_t tr{};
        tr.fraction = fraction;
        return tr;
    }

    // The number of sectors on the free list.
    static int FreeSectors(DynEntityCollType collType)
    {
        int count = 0;
        for (uint16_t s = dynEntCollWorlds[collType].freeHead; s;
             s = DynEnt_GetCollSector(collType, s)->tree.u.nextFree)
            ++count;
        return count;
    }

    struct ModelBox
    {
        XModelCollSurf_s surf{};
        XModel model{};
        XModelBoxSurfaces surfaces;
    };

    std::unique_ptr<CMB_Map> map_;
    std::deque<ModelBox> models_;
    std::vector<DynEntityDef> defs_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityPose> poses_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityClient> clients_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityServer> servers_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityColl> colls_[DYNENT_COLL_COUNT];
};
