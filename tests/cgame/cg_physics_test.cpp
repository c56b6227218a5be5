// Client physics objects: creation with its preset and push, sequenced impulses, shared objects, failures,
// item shapes, the level's ropes; ragdolls following their root.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_physics.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "database/xasset.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/ragdoll.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "core/kx_glue.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_world.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace
{
std::string PrintedSince(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

class CgPhysicsTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        StaticPools_Init();
        MT_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        preset_.bulletForceScale = 2.5f;
        preset_.mass = 1.0f;
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        savedConstraints_ = cm.constraints;
        savedNumConstraints_ = cm.num_constraints;
    }
    void TearDown() override
    {
        Phys_ResetForTest();
        cm.constraints = savedConstraints_;
        cm.num_constraints = savedNumConstraints_;
        for (int i = 0; i < 4; ++i)
            bg_weaponDefs[i] = nullptr;
        DObjShutdown();
        CgTest::TearDown();
    }
    XModel* Model(const PhysPreset* preset)
    {
        Bone& m = models_.emplace_back();
        m.base = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        m.model.name = "crate";
        m.model.numBones = 1;
        m.model.numRootBones = 1;
        m.model.boneNames = &m.name;
        m.model.baseMat = &m.base;
        m.model.physPreset = const_cast<PhysPreset*>(preset);
        return &m.model;
    }
    // A physics entity of game model 3 at (10, 20, 30), its animated object made as drawing it makes it.
    centity_s& PhysicsEntity(int entnum, XModel* model)
    {
        cgsArray[0].gameModels[3] = model;
        centity_s& cent = cg_entitiesArray[0][entnum];
        cent.nextState.number = entnum;
        cent.nextState.eType = ET_GENERAL;
        cent.nextState.index.xmodel = 3;
        cent.currentState.pos.trType = TR_PHYSICS;
        cent.currentState.pos.trBase[0] = 10.0f;
        cent.currentState.pos.trBase[1] = 20.0f;
        cent.currentState.pos.trBase[2] = 30.0f;
        cent.currentState.apos.trDelta[2] = -40.0f; // the push: 40 down
        cent.currentState.pos.trDelta[0] = 11.0f;   // at this point
        CG_PreProcess_GetDObj(0, entnum, ET_GENERAL, model, 0);
        return cent;
    }
    void Keep(const centity_s& cent)
    {
        if (cent.pose.physObjId > 0)
            created_.push_back(cent.pose.physObjId);
    }
    // The push waiting on the object's body for the next step, after the 0.001 scale.
    static math::Dir3 Pending(int id) { return Phys_GetUserData(id)->body->m_force_sum; }

    struct Bone
    {
        XModel model{};
        uint16_t name = 0;
        DObjAnimMat base{};
    };
    std::deque<Bone> models_;
    PhysPreset preset_{};
    std::vector<int> created_;
    PhysConstraint* savedConstraints_ = nullptr;
    int savedNumConstraints_ = 0;
};

TEST_F(CgPhysicsTest, ANewObjectIsPushedOnceAndThenByEachNewerSequence)
{
    centity_s& cent = PhysicsEntity(30, Model(&preset_));
    cent.currentState.pos.trDuration = 0;
    CG_CalcEntityPhysicsPositions(0, &cent);
    Keep(cent);
    ASSERT_GT(cent.pose.physObjId, 0);
    // Created where the state puts it, pushed once: 40 down with the preset's scale 2.5 (the up bias
    // takes half of the downward direction, which is then made unit again).
    EXPECT_FLOAT_EQ(Pending(cent.pose.physObjId)[2], -0.1f);
    EXPECT_FLOAT_EQ(Pending(cent.pose.physObjId)[0], 0.0f);
    EXPECT_EQ(Phys_GetUserData(cent.pose.physObjId)->trDuration, 0);
    EXPECT_FLOAT_EQ(cent.pose.origin[1], 20.0f);

    struct Step
    {
        int sequence;
        bool pushed;
        int applied;
    } steps[] = {
        {0, false, 0},         // no new sequence
        {3, true, 3},          // newer
        {3, false, 3},         // the same again
        {2, false, 3},         // older
        {65536 + 1, false, 3}, // wraps below the applied 16-bit value
        {7, true, 7},
    };
    for (const Step& s : steps)
    {
        const float before = Pending(cent.pose.physObjId)[2];
        cent.currentState.pos.trDuration = s.sequence;
        CG_CalcEntityPhysicsPositions(0, &cent);
        EXPECT_FLOAT_EQ(Pending(cent.pose.physObjId)[2] - before, s.pushed ? -0.1f : 0.0f) << s.sequence;
        EXPECT_EQ(Phys_GetUserData(cent.pose.physObjId)->trDuration, s.applied) << s.sequence;
    }
}

TEST_F(CgPhysicsTest, ASharedObjectGetsNoCreationPush)
{
    // Another user of the same id (the entity's number) holds the object already.
    const float at[3] = {}, quat[4] = {0, 0, 0, 1}, still[3] = {};
    const float mins[3] = {-4, -4, -4}, maxs[3] = {4, 4, 4};
    const int other = Phys_ObjCreate(PHYS_WORLD_ENTITIES, at, quat, still, &preset_,
                                     create_aabb_gjk_geom(mins, maxs, 1, 0, false), 31);
    created_.push_back(other);
    centity_s& cent = PhysicsEntity(31, Model(&preset_));
    Com_ClearCallTrace();
    CG_CalcEntityPhysicsPositions(0, &cent);
    Keep(cent);
    EXPECT_EQ(cent.pose.physObjId, other);
    EXPECT_FLOAT_EQ(Pending(other)[2], 0.0f);
}

TEST_F(CgPhysicsTest, AnObjectWithoutAPresetIsSuppressedWithAWarning)
{
    // A model without a preset gets one computed from its size; only an entity without any gets none.
    centity_s& computed = PhysicsEntity(32, Model(nullptr));
    CG_CalcEntityPhysicsPositions(0, &computed);
    Keep(computed);
    EXPECT_GT(computed.pose.physObjId, 0);

    centity_s& cent = cg_entitiesArray[0][33];
    cent.nextState.number = 33;
    cent.nextState.eType = ET_GENERAL;
    cent.nextState.index.xmodel = 4; // no such model: no object
    cent.currentState.pos.trBase[0] = 5.0f;
    cent.currentState.apos.trBase[1] = 90.0f;
    const int printStart = com_consoleBufferCurLine;
    CG_CreatePhysicsObject(0, &cent);
    EXPECT_EQ(cent.pose.physObjId, -1);
    EXPECT_NE(PrintedSince(printStart).find("Failed to create physics object for ''.  No physics preset."),
              std::string::npos);
    // Suppressed: placed at its state's bases and left there.
    centity_s& suppressed = PhysicsEntity(38, Model(&preset_));
    suppressed.pose.physObjId = -1;
    Com_ClearCallTrace();
    CG_CalcEntityPhysicsPositions(0, &suppressed);
    EXPECT_EQ(suppressed.pose.origin[0], 10.0f);
    EXPECT_EQ(suppressed.pose.origin[2], 30.0f);
    EXPECT_EQ(suppressed.pose.physObjId, -1);
}

TEST_F(CgPhysicsTest, AnItemsShapeIsItsWeaponsWorldModel)
{
    // Item 130: weapon 2, world model 1.
    WeaponDef weapon{};
    weapon.worldModel[1] = Model(&preset_);
    bg_weaponDefs[2] = &weapon;
    centity_s& cent = cg_entitiesArray[0][34];
    cent.nextState.number = 34;
    cent.nextState.eType = ET_ITEM;
    cent.nextState.index.item = 130;
    CG_CreatePhysicsObject(0, &cent);
    Keep(cent);
    EXPECT_GT(cent.pose.physObjId, 0);
    const DObj_s* obj = Com_GetClientDObj(34, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetModel(obj, 0), weapon.worldModel[1]);
}

TEST_F(CgPhysicsTest, NoRopeIsMadeBeforeThePhysicsWorldStarts)
{
    Phys_ResetForTest();
    ASSERT_EQ(g_physics_system, nullptr);
    PhysConstraint rope = {};
    rope.type = CONSTRAINT_ROPE;
    rope.attach_point_type1 = ATTACH_POINT_WORLD;
    rope.attach_point_type2 = ATTACH_POINT_WORLD;
    rope.pos2[2] = 10.0f;
    rope.distance = 64.0f;
    CreateConstraint(0, &rope);
    EXPECT_EQ(rope.constraintHandle, 0u);
}

TEST_F(CgPhysicsTest, ARopeHangsFromItsEntityWhoseBodyComesFirst)
{
    // The ropes are the rigid-body library's, in the game's physics world.
    ASSERT_NE(g_physics_system, nullptr);

    PhysConstraint ropes[3] = {};
    // World (side 1) to entity 35 (side 2): exchanged so the entity's body is first.
    ropes[0].type = CONSTRAINT_ROPE;
    ropes[0].attach_point_type1 = ATTACH_POINT_WORLD;
    ropes[0].pos[2] = 300.0f;
    ropes[0].attach_point_type2 = ATTACH_POINT_ENT;
    ropes[0].target_index2 = 35;
    ropes[0].pos2[0] = 1.0f;
    ropes[0].distance = 64.0f;
    // Entity 35 to entity 36, which has no object yet: not made.
    ropes[1] = ropes[0];
    ropes[1].attach_point_type1 = ATTACH_POINT_ENT;
    ropes[1].target_index1 = 36;
    // Not a rope.
    ropes[2] = ropes[0];
    ropes[2].type = CONSTRAINT_HINGE;
    cm.constraints = ropes;
    cm.num_constraints = 3;

    centity_s& cent = PhysicsEntity(35, Model(&preset_));
    CG_CalcEntityPhysicsPositions(0, &cent);
    Keep(cent);
    ASSERT_GT(cent.pose.physObjId, 0);
    EXPECT_EQ(ropes[1].constraintHandle, 0u);
    EXPECT_EQ(ropes[2].constraintHandle, 0u);
    ASSERT_NE(ropes[0].constraintHandle, 0u);
    const rigid_body_constraint_distance& made = *PhysConstraint_Get<rigid_body_constraint_distance>(ropes[0]);
    EXPECT_EQ(made.b1, Phys_GetUserData(cent.pose.physObjId)->body);
    EXPECT_EQ(made.b2, phys_sys::get_environment_rigid_body());
    EXPECT_EQ(made.m_b2_r_loc.v.z, 300.0f); // the world point as it stands
    EXPECT_EQ(made.m_min_distance, 0.0f);
    EXPECT_EQ(made.m_max_distance, 64.0f);
    EXPECT_EQ(made.m_next_max_distance, 64.0f);
    EXPECT_EQ(made.m_flags, RBC_DIST_ENABLED);
    EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), 1);

    // Made once: a later object of the same entity leaves it.
    CreateConstraint(0, &ropes[0]);
    EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), 1);

    // The entity's anchor goes through its object's frame.
    PhysObjUserData* data = Phys_GetUserData(cent.pose.physObjId);
    data->cg2rb.x = math::Dir3(0, 1, 0);
    data->cg2rb.y = math::Dir3(-1, 0, 0);
    data->cg2rb.z = math::Dir3(0, 0, 1);
    data->cg2rb.w = math::Position3(5, 6, 7);
    ropes[0].constraintHandle = 0;
    CreateConstraint(0, &ropes[0]);
    ASSERT_NE(ropes[0].constraintHandle, 0u);
    EXPECT_EQ(PhysConstraint_Get<rigid_body_constraint_distance>(ropes[0])->m_b1_r_loc.v.x, 5.0f);
    EXPECT_EQ(PhysConstraint_Get<rigid_body_constraint_distance>(ropes[0])->m_b1_r_loc.v.y, 7.0f);
    EXPECT_EQ(PhysConstraint_Get<rigid_body_constraint_distance>(ropes[0])->m_b1_r_loc.v.z, 7.0f);
    EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), 2);
    cm.constraints = savedConstraints_;
    cm.num_constraints = savedNumConstraints_;
}

// A ragdoll starts on definition 1; one bone that names no skeleton bone binds without the string table.
TEST_F(CgPhysicsTest, AScriptMoverRagdollIsFlaggedAndFollowsItsRootOnceItSimulates)
{
    Ragdoll_RegisterDvars();
    std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
    ragdollDefs[1].numBones = 1;
    std::strcpy(ragdollDefs[1].boneDefs[0].animBoneTextNames[0], "none");
    std::strcpy(ragdollDefs[1].boneDefs[0].animBoneTextNames[1], "none");
    ragdollInited = false;
    Ragdoll_Init();
    centity_s& cent = cg_entitiesArray[0][37];
    cent.nextState.number = 37;
    cent.nextState.eType = ET_SCRIPTMOVER;
    cent.pose.origin[0] = 99.0f;
    CG_CalcEntityRagdollPositions(0, &cent);
    EXPECT_TRUE(cent.pose.isRagdoll);
    ASSERT_EQ(cent.pose.ragdollHandle, 1);
    RagdollBody* body = Ragdoll_HandleBody(cent.pose.ragdollHandle);
    EXPECT_EQ(body->dobj, 37);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(body->flags, RAGDOLL_FLAG_SCRIPT_MOVER);
    // Still waiting for its animated object, the body has no root to give.
    EXPECT_EQ(cent.pose.origin[0], 99.0f);
    // Made once; the simulated root places the entity.
    body->state = BS_RUNNING;
    body->boneOrientations[body->curOrientationBuffer][0].origin[0] = 5.0f;
    CG_CalcEntityRagdollPositions(0, &cent);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(cent.pose.origin[0], 5.0f);
    std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
    std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
    ragdollInited = false;
}

} // namespace
