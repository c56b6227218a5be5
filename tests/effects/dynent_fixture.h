// A level with a few props made by hand: a floor clip map, the props' arrays put into it, a one-cell
// renderer world for their links, the game physics started and local client 0 active. Props float where
// they are put unless a test gives their preset gravity.
#pragma once

#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "collision/cm_physconstraint.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "support/cg_arrays.h"
#include "tests/effects/dynent_level_parts.h"
#include "tests/collision/cm_fixture.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// SetUp loads a collision map first, then saves its prop fields and points them at this fixture's
// arrays, so the engine's prop code works on records that a test can read and change directly.
// Tests shape props through the definitions, Join and the presets, advance them with Frame, and
// look at the result through Client, Pose, RendererLinked and ConsoleHolds. Several process-wide
// values are replaced on the way. TearDown stops pieces, fading and physics before it gives back
// the fields and the map they belong to.
class DynEntTest : public CollisionTest
{
  protected:
    static constexpr int kPlaced = 6; // placed model props
    static constexpr int kBrushes = 2;
    // The arrays have room for spare models after the placed ones, while the counts given to the
    // clip map cover the placed ones only.
    static constexpr int kModelSlots = kPlaced + DYNENT_SPARE_MODELS;

    void SetUp() override
    {
        // The base comes first, as the map is loaded into what it prepares.
        CollisionTest::SetUp();
        CMB_Description d;
        const int metal = CMB_AddMaterial(&d, "metal", 13 << 20, CONTENTS_SOLID);
        const float floorMin[3] = {-4096, -4096, -32};
        // The floor's top is at z = 0 and the props' origins at z = 100, so a model's lower face
        // starts 92 units above it.
        const float floorMax[3] = {4096, 4096, 0};
        CMB_AddBox(&d, floorMin, floorMax, CONTENTS_SOLID, metal);
        Load(d);
        GiveBrushesCorners();
        arrays_ = std::make_unique<CgArrays>();
        cg_ = arrays_->cg.get();
        cgArray = cg_;
        // Saved before it is overwritten, like the active flag and the splitscreen pointer below,
        // so that TearDown can put back what the process had.
        savedMaxLocalClients_ = cl_maxLocalClients;
        cl_maxLocalClients = 1;
        Sys_SetupKXCallbacks(0, 0);
        // The physics is cleared before it is started, so bodies left from an earlier test cannot
        // carry over.
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(0);
        savedActive_ = clientUIActives[0].active;
        clientUIActives[0].active = true;
        savedSplitscreen_ = splitscreen;
        splitscreen = nullptr;
        // Emptied so that ConsoleHolds finds only what was printed since this point.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));

        preset_.name = "crate";
        preset_.mass = 10.0f;
        preset_.friction = 0.5f;
        preset_.bounce = 0.1f;
        preset_.bulletForceScale = 1.0f;
        preset_.explosiveForceScale = 1.0f;
        // Zero gravity keeps a body where it is put; a test that wants a fall sets this field
        // before the body is made.
        preset_.gravityScale = 0.0f;
        model_.name = "crate";
        for (int i = 0; i < 3; ++i)
        {
            model_.mins[i] = -8.0f;
            model_.maxs[i] = 8.0f;
        }
        // Just covers the corners of the box: the square root of 3 * 8 * 8 is about 13.86.
        model_.radius = 13.9f;
        model_.physPreset = &preset_;

        // Saves the map's own prop fields. It must come after the map is loaded and before the
        // first assignment to them below.
        fields_.emplace();
        for (int i = 0; i < kPlaced; ++i)
        {
            // Only the definitions are filled here. The poses and the client and server records
            // are not written by these loops, so a test should not expect a pose to match its
            // definition yet.
            DynEntityDef& def = defs_[static_cast<size_t>(i)];
            def.type = DYNENT_TYPE_CLUTTER;
            def.xModel = &model_;
            def.physPreset = &preset_;
            def.health = 100;
            // With the other three parts zero this is the identity rotation; a quaternion of all
            // zeros would be no rotation at all.
            def.pose.quat[3] = 1.0f;
            // Boxes 16 wide, 64 apart, leave 48 units between neighbours.
            def.pose.origin[0] = 64.0f * static_cast<float>(i);
            def.pose.origin[2] = 100.0f;
            // The slots are single bytes, so a byte fill marks each of them free.
            std::memset(def.physConstraints, DYNENT_NO_CONSTRAINT, sizeof(def.physConstraints));
        }
        for (int i = 0; i < kBrushes; ++i)
        {
            DynEntityDef& def = brushDefs_[static_cast<size_t>(i)];
            def.type = DYNENT_TYPE_CLUTTER;
            // Inline models 1 and 2, since index 0 is the world itself.
            def.brushModel = static_cast<uint16_t>(i + 1);
            def.physPreset = &preset_;
            def.health = 50;
            def.pose.quat[3] = 1.0f;
            // The brush props stand at y = 300 and 364, clear of the row of models at y = 0.
            def.pose.origin[1] = 300.0f + 64.0f * static_cast<float>(i);
            def.pose.origin[2] = 100.0f;
            std::memset(def.physConstraints, DYNENT_NO_CONSTRAINT, sizeof(def.physConstraints));
        }
        cm.originalDynEntCount = kPlaced;
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = kPlaced;
        cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = kBrushes;
        cm.dynEntCount[DYNENT_COLL_SERVER_MODEL] = kPlaced;
        cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = kBrushes;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = defs_.data();
        cm.dynEntDefList[DYNENT_DRAW_BRUSH] = brushDefs_.data();
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = poses_.data();
        cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = brushPoses_.data();
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = clients_.data();
        cm.dynEntClientList[DYNENT_DRAW_BRUSH] = brushClients_.data();
        cm.dynEntServerList[DYNENT_DRAW_MODEL] = servers_.data();
        cm.dynEntServerList[DYNENT_DRAW_BRUSH] = brushServers_.data();
        // The four lists are split by side and by kind, in the order client models, client
        // brushes, server models, server brushes. They are equally long, though the brush ones
        // need just two entries.
        cm.dynEntCollList[DYNENT_COLL_CLIENT_MODEL] = colls_[0].data();
        cm.dynEntCollList[DYNENT_COLL_CLIENT_BRUSH] = colls_[1].data();
        cm.dynEntCollList[DYNENT_COLL_SERVER_MODEL] = colls_[2].data();
        cm.dynEntCollList[DYNENT_COLL_SERVER_BRUSH] = colls_[3].data();
        // The full array of 8 is announced at once, so Join only has to fill an entry and does not
        // change the count.
        cm.num_constraints = static_cast<int>(constraints_.size());
        cm.constraints = constraints_.data();

        // Sized for the spare models as well, so that they can be linked like placed ones.
        world_ = std::make_unique<DynEntOneCellWorld>(kModelSlots, kBrushes);
        DynEntCl_RegisterDvars();
    }

    void TearDown() override
    {
        // Pieces and fading props are dropped while the arrays and the physics they use still
        // exist.
        DynEntPieces_Reset();
        DynEnt_ResetFading();
        Phys_ResetForTest();
        // The trees go with the level (the kept fields empty them), as a new process has them: a later
        // test's physics query walks them.
        world_.reset();
        // Has to happen before the base takes the map down, so that the map is released with its
        // own fields and not with pointers into this fixture.
        fields_.reset();
        splitscreen = savedSplitscreen_;
        clientUIActives[0].active = savedActive_;
        cl_maxLocalClients = savedMaxLocalClients_;
        arrays_.reset();
        CollisionTest::TearDown();
    }

    // Runs the client frame at the client game time.
    void Frame(int time)
    {
        // The time is absolute, not a step. It is set first because the frame reads it, and a test
        // makes time pass by calling with a larger value.
        cg_->time = time;
        DynEntCl_ProcessEntities(0);
    }

    // Whether the renderer holds the prop linked in its one cell; ForgetRendererLinks clears them all.
    bool RendererLinked(uint16_t id, DynEntityDrawType drawType) const { return world_->Linked(id, drawType); }
    void ForgetRendererLinks() { world_->Forget(); }

    bool ConsoleHolds(const std::string& text) const
    {
        // Lines are searched one by one, so text that runs over a line break is not found.
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    // Joins model props a and b (or a and the world when b is -1) by the level's constraint index.
    PhysConstraint& Join(int index, ConstraintType type, int a, int b)
    {
        PhysConstraint& c = constraints_[static_cast<size_t>(index)];
        // Starts from a blank entry, so nothing of an earlier join remains in it. Indices already
        // stored in the props' own lists are not removed.
        c = PhysConstraint{};
        c.type = type;
        c.attach_point_type1 = ATTACH_POINT_DYNENT;
        c.target_index1 = a;
        // Any negative b means the world, which has no list of its own, so only prop a gets the
        // index. Join(2, type, 0, 1) instead writes 2 into a free slot of both props.
        c.attach_point_type2 = b < 0 ? ATTACH_POINT_WORLD : ATTACH_POINT_DYNENT;
        c.target_index2 = b < 0 ? 0 : b;
        c.distance = 40.0f;
        AddConstraintIndex(a, index);
        if (b >= 0)
            AddConstraintIndex(b, index);
        // Returned by reference so that a test can go on to set limits or other fields in place.
        return c;
    }
    void AddConstraintIndex(int prop, int index)
    {
        // Takes the first free slot. Nothing looks for duplicates, and a prop with no free slot is
        // left unchanged.
        for (uint8_t& slot : defs_[static_cast<size_t>(prop)].physConstraints)
            if (slot == DYNENT_NO_CONSTRAINT)
            {
                slot = static_cast<uint8_t>(index);
                return;
            }
    }

    // Reaches the spare slots too, as the index may run up to kModelSlots - 1.
    DynEntityClient& Client(int id) { return clients_[static_cast<size_t>(id)]; }
    DynEntityPose& Pose(int id) { return poses_[static_cast<size_t>(id)]; }

    PhysPreset preset_{};
    XModel model_{};
    // Points into arrays_, so it is valid only between SetUp and TearDown.
    cg_s* cg_ = nullptr; // the client game of local client 0
    std::array<DynEntityDef, kModelSlots> defs_{};
    std::array<DynEntityPose, kModelSlots> poses_{};
    std::array<DynEntityClient, kModelSlots> clients_{};
    std::array<DynEntityServer, kModelSlots> servers_{};
    std::array<DynEntityDef, kBrushes> brushDefs_{};
    std::array<DynEntityPose, kBrushes> brushPoses_{};
    std::array<DynEntityClient, kBrushes> brushClients_{};
    std::array<DynEntityServer, kBrushes> brushServers_{};
    std::array<std::array<DynEntityColl, kModelSlots>, 4> colls_{};
    std::array<PhysConstraint, 8> constraints_{};

  private:
    std::optional<DynEntClipMapFields> fields_; // the built map's own prop fields, put back before it goes
    std::unique_ptr<DynEntOneCellWorld> world_;
    std::unique_ptr<CgArrays> arrays_;
    bool savedActive_ = false;
    int savedMaxLocalClients_ = 0;
    const dvar_s* savedSplitscreen_ = nullptr;
};
