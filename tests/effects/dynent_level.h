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
#include "tests/effects/dynent_level_parts.h"
#include "tests/support/static_pools.h"

#include <cstring>
#include <vector>

// The constructor fills vectors with ready-made props and points the global clip map at them; the
// destructor stops the physics, after which the members go and the map gets its own fields back.
// Because the clip map is shared, one level has to be gone before another is built. Unlike a test
// fixture, this is a plain object that any caller can make. Its accessors give references into the
// same records the engine works on, so a change made through them takes effect at once.
class DynEntTestLevel
{
  public:
    // With physics false neither the start here nor the reset in the destructor runs, so GiveBody
    // must not be used on such a level.
    DynEntTestLevel(int models, int brushes, bool physics = true)
        : physics_(physics), world_(models + DYNENT_SPARE_MODELS, 1)
    {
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
        // Bodies fall by default; a test that wants them still sets this to 0 through Preset.
        preset_.gravityScale = 1.0f;
        model_.name = "crate";
        for (int i = 0; i < 3; ++i)
        {
            model_.mins[i] = -8.0f;
            model_.maxs[i] = 8.0f;
            // Model 0 is the world, 8192 units each way; model 1 is the small block shared by the
            // brush props.
            cmodels_[0].mins[i] = -8192.0f;
            cmodels_[0].maxs[i] = 8192.0f;
            cmodels_[1].mins[i] = -16.0f;
            cmodels_[1].maxs[i] = 16.0f;
        }
        model_.physPreset = &preset_;

        const int modelSlots = models + DYNENT_SPARE_MODELS;
        const int counts[DYNENT_DRAW_COUNT] = {modelSlots, brushes};
        for (int d = 0; d < DYNENT_DRAW_COUNT; ++d)
        {
            // An empty kind still gets one blank record, so data() gives a usable pointer. With 0
            // brushes the list has one entry while its count stays 0.
            defs_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityDef{});
            poses_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityPose{});
            clients_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityClient{});
            servers_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityServer{});
            colls_[d].assign(size_t(counts[d] ? counts[d] : 1), DynEntityColl{});
            // Client and server lists of one kind lie two apart, so d and d + 2 need the same
            // length.
            colls_[d + 2].assign(size_t(counts[d] ? counts[d] : 1), DynEntityColl{});
            // Spare model slots are filled like the placed ones; only the counts set further down
            // leave them out.
            for (int i = 0; i < counts[d]; ++i)
            {
                DynEntityDef& def = defs_[d][size_t(i)];
                def.type = DYNENT_TYPE_CLUTTER;
                def.pose.quat[3] = 1.0f;
                // Prop 3 stands at x = 300; brush props, if any, form a second row at y = 50.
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
                // Covers the model's corners, which lie about 13.86 from its centre.
                pose.radius = 14.0f;
                DynEntityClient& client = clients_[d][size_t(i)];
                // The linked flag is set by hand and nothing is linked in this constructor. A test
                // that relies on the trees links its props itself.
                client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE | DYNENT_CL_LINKED;
                client.health = def.health;
            }
            // The clip map keeps these raw pointers, so the vectors must not be resized
            // afterwards.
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
        // A level starts without constraints; a test that needs some sets both fields after
        // construction.
        cm.num_constraints = 0;
        cm.constraints = nullptr;
        cm.isInUse = true;

        // Comes last, when the lists and counts that describe the props are in place.
        for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
            DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(c));
    }

    ~DynEntTestLevel()
    {
        if (physics_)
        {
            // Runs before the members are destroyed, so bodies go while the props and the preset
            // still exist, and the memory is reset only after the physics has let go.
            Phys_ResetForTest();
            StaticPools_ResetPhysicalMemory();
        }
    }

    // The clip map points into this object, and a copy would put the saved fields back a second
    // time.
    DynEntTestLevel(const DynEntTestLevel&) = delete;
    DynEntTestLevel& operator=(const DynEntTestLevel&) = delete;

    DynEntityDef& Def(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return defs_[d][size_t(id)]; }
    DynEntityPose& Pose(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return poses_[d][size_t(id)]; }
    DynEntityClient& Client(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL)
    {
        return clients_[d][size_t(id)];
    }
    // Gives the client's record only; the server's lie at d + 2 and have no accessor.
    DynEntityColl& Coll(int id, DynEntityDrawType d = DYNENT_DRAW_MODEL) { return colls_[d][size_t(id)]; }
    PhysPreset& Preset() { return preset_; }

    // A body for the prop at its pose, moving with the velocities given.
    int GiveBody(int id, DynEntityDrawType d, const float* velocity, const float* angularVelocity)
    {
        DynEntityDef& def = Def(id, d);
        DynEntityPose& pose = Pose(id, d);
        // The body is tied to the prop by its absolute client id, and it uses the level's preset
        // even if the definition names another.
        const int handle =
            Phys_ObjCreate(PHYS_WORLD_ENTITIES, pose.pose.origin, pose.pose.quat, velocity, &preset_,
                           create_gjk_geom(&def, false), DynEnt_GetClientAbsId(uint16_t(id), d));
        // Creation takes only the linear velocity, so the spin is set on the finished body.
        Phys_ObjSetAngularVelocity(handle, angularVelocity);
        // Stored so that the engine finds the body through the prop. An earlier handle would be
        // overwritten, so the prop should have no body yet.
        Client(id, d).physObjId = handle;
        return handle;
    }

  private:
    // First, so that the clip map's own fields come back last, once the level's arrays are done with.
    DynEntClipMapFields fields_;
    bool physics_;
    PhysPreset preset_{};
    XModel model_{};
    cmodel_t cmodels_[2]{};
    DynEntOneCellWorld world_;
    std::vector<DynEntityDef> defs_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityPose> poses_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityClient> clients_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityServer> servers_[DYNENT_DRAW_COUNT];
    std::vector<DynEntityColl> colls_[DYNENT_COLL_COUNT];
};
