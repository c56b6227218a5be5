// Articulated bodies against a started physics world and a real animated object: the health windows and
// time-outs of their constraints, the bones they collect, "parent" with and without the animated tag,
// actuators, sharing and destruction, the skeleton they write, and a frame that allocates nothing.
#include "game_physics/xdoll.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xmodel.h"
#include "client/cl_local.h"
#include "client/cl_pose.h"
#include "collision/cm_physconstraint.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "database/xasset.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"
#include "physics/rbc_angular_actuator.h"
#include "physics/rbc_hinge.h"
#include "physics/rbc_point.h"
#include "physics/rigid_body.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/heap_count.h"
#include "support/static_pools.h"
#include "support/test_scene.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An articulated body is looked up by entity and piece together: a second creation with this pair
// returns the same handle, while kPiece + 1 gives a different one. kEnt also keys the animated
// object and the destructible record, so all three must use the same number.
constexpr int kEnt = 21;
constexpr int kPiece = 4;
// The order fixes the bone indices, since Object gives model bone i the name kBones[i]: "door" is
// 1, "lid" is 2 and the animated tag is 3. A model of three bones therefore lacks exactly the tag.
const char* const kBones[] = {"tag_origin", "door", "lid", "body_animate_jnt"};

// The counts of the pools an articulated body takes from.
struct PoolCounts
{
    // The defaulted comparison covers all five counts, so one EXPECT_EQ against an earlier copy
    // notices an object left behind in any of these pools.
    int bodies, users, points, hinges, actuators;
    bool operator==(const PoolCounts&) const = default;
};

PoolCounts Counts()
{
    // The values fill the members by position, and as all are ints a swapped pair would still
    // compile; keep this order the same as the declaration's.
    return {phys_sys::get_rigid_body_alloc_count(), phys_sys::get_user_rigid_body_alloc_count(),
            phys_sys::get_rbc_point_alloc_count(), phys_sys::get_rbc_hinge_alloc_count(),
            phys_sys::get_rbc_angular_actuator_alloc_count()};
}

// Health bounds are in the units passed to XDoll_UpdateHealth, and the time-out is in seconds
// while XDoll_Update takes milliseconds. Damping, power, angles and offset are filled in for every
// kind, so a test need only name what it is about.
PhysConstraint Constraint(ConstraintType type, const char* bone1, const char* bone2, int minHealth,
                          int maxHealth, int timeout = 0)
{
    PhysConstraint c{};
    c.type = type;
    c.target_bone1 = bone1;
    c.target_bone2 = bone2;
    c.min_health = minHealth;
    c.max_health = maxHealth;
    c.timeout = timeout;
    c.damp = 2.0f;
    c.power = 30.0f;
    c.minAngle = -45.0f;
    c.maxAngle = 90.0f;
    c.offset[2] = 4.0f;
    return c;
}

// A model of a door and a lid on a base, far from the one wall, with or without the animated tag, its
// object the animated object of client entity kEnt with this frame's skeleton bound.
class XDollTest : public CollisionTest
{
  protected:
    // The global pointers cgArray and clients are aimed at storage the fixture owns, and the
    // string table is up before any name is entered.
    void SetUp() override
    {
        CollisionTest::SetUp();
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        SL_Init(SCRIPTINSTANCE_SERVER);
        // Object and the tests only look names up with SL_FindString, so every name is entered
        // here first, the tag included, even for models that leave it out.
        for (const char* name : kBones)
            SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
        // The wall spans x = 500 to 510 and the bones stand at x = 0 to 30, so the bodies start
        // about 470 units away from it.
        Load(OneBox(500, -10, -10, 510, 10, 10));
        Phys_Init();
        arrays_ = std::make_unique<CgArrays>();
        cgArray = arrays_->cg.get();
        // Kept so that TearDown can put the global back before client_ is destroyed with the
        // fixture.
        savedClients_ = clients;
        clients = client_.get();
        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        scene->dpvs.localClientNum = 0;
        preset_.name = "door";
        preset_.mass = 10.0f;
        preset_.friction = 0.5f;
        preset_.bulletForceScale = 1.0f;
        preset_.explosiveForceScale = 1.0f;
        preset_.gravityScale = 1.0f;
    }
    void TearDown() override
    {
        // Handles run from 1 to XDOLL_MAX_BODIES inclusive, 0 meaning no body. The sweep also
        // covers bodies left by a test that stopped at a failed assertion, and it comes before the
        // physics reset because the bodies still hold physics objects. One call for each handle is
        // enough, as a destruction frees a body however many references it has.
        for (int handle = 1; handle <= XDOLL_MAX_BODIES; ++handle)
            XDoll_DestroyXDoll(handle);
        Com_InitDObj();
        DObjShutdown();
        clients = savedClients_;
        arrays_.reset();
        Phys_ResetForTest();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        Dvar_Shutdown();
        CollisionTest::TearDown();
    }

    // The object with the bones named; bone i stands at (10 i, 0, 50) with no rotation.
    void Object(const std::vector<PhysConstraint>& constraints, int boneCount = 3)
    {
        set_ = {};
        set_.name = "door_set";
        set_.count = unsigned(constraints.size());
        for (size_t i = 0; i < constraints.size(); ++i)
            set_.data[i] = constraints[i];
        model_ = {};
        for (int i = 0; i < boneCount; ++i)
        {
            names_[i] = uint16_t(SL_FindString(kBones[i], SCRIPTINSTANCE_SERVER));
            // Bone 1 thus stands at (10, 0, 50), the position the tests expect the door's physics
            // object to start from.
            mats_[i] = DObjAnimMat{{0, 0, 0, 1}, {10.0f * float(i), 0, 50}, 2.0f};
            base_[i] = mats_[i];
        }
        model_.name = "door_model";
        model_.numBones = uint8_t(boneCount);
        // Every bone is a root, so the model needs no parent list and each bone's matrix stands on
        // its own.
        model_.numRootBones = uint8_t(boneCount);
        model_.boneNames = names_;
        model_.baseMat = base_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        model_.physPreset = &preset_;
        model_.physConstraints = &set_;
        const float mins[3] = {-2, -2, -2}, maxs[3] = {2, 2, 2};
        std::memcpy(model_.mins, mins, sizeof(mins));
        std::memcpy(model_.maxs, maxs, sizeof(maxs));
        list_ = {&model_, 0, false};
        obj_ = Com_ClientDObjCreate(&list_, 1, nullptr, kEnt, 0);
        // A fatal assertion returns only from this helper; the calling test goes on, with no
        // skeleton bound.
        ASSERT_NE(obj_, nullptr);
        BindSkeleton();
    }
    void BindSkeleton()
    {
        // The object uses the fixture's own array as its skeleton, so what XDoll_DoControllers
        // writes can be read straight from mats_. The current time stamp and the full set of part
        // bits present the pose as already complete for this frame.
        obj_->skel.mat = mats_;
        obj_->skel.timeStamp = CL_GetSkelTimeStamp();
        for (int& bits : obj_->skel.partBits.skel)
            bits = -1;
    }
    // Returns 0 when no body is made, for example when the health lies outside every constraint's
    // window.
    int Create(int health) { return XDoll_CreateXDoll(0, kEnt, 0, kPiece, nullptr, health); }
    // The slot stays readable after its body is destroyed, which the tests use to check that its
    // references, bones and constraints were cleared.
    static XDollBody& Body(int handle) { return *XDoll_HandleBody(handle); }
    // Goes from a bone's physics handle to the rigid body itself, the pointer that constraints
    // store in b1 and b2. Null for a bone that has no physics object.
    static rigid_body* BoneBody(const XDollBody& body, int bone)
    {
        return body.bones[bone].rigidBody ? Phys_GetUserData(body.bones[bone].rigidBody)->body : nullptr;
    }

    std::unique_ptr<CgArrays> arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    TestScene scene_;
    PhysPreset preset_{};
    PhysConstraints set_{};
    XModel model_{};
    uint16_t names_[4] = {};
    // The live skeleton: read when the bodies are created and overwritten by XDoll_DoControllers.
    // base_ holds the same starting pose for the model.
    DObjAnimMat mats_[4]{};
    DObjAnimMat base_[4]{};
    uint8_t classes_[4] = {};
    XBoneInfo info_[4]{};
    DObjModel_s list_{};
    DObj_s* obj_ = nullptr;
};

// Making and breaking use different ends of the window. An absent constraint is made at 100, yet a
// live one breaks at 100; a live one survives 0, while 0 is too low for creation.
TEST_F(XDollTest, AConstraintIsMadeInsideItsWindowAndBrokenAtItsEnds)
{
    Object({Constraint(CONSTRAINT_HINGE, "door", "parent", 0, 100)});
    EXPECT_EQ(Create(0), 0); // 0 is not inside (0, 100]
    const int handle = Create(100);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(Body(handle).constraintInfos[0].constraint, nullptr); // creation makes bodies only
    const struct
    {
        int health;
        bool live;
    } steps[] = {
        {100, true},  // made at the top of the window
        {0, true},    // kept down to the bottom
        {-1, false},  // broken below it
        {100, true},  // made again
        {100, false}, // a live one breaks at the top
        {50, true},
    };
    // Each step starts from the state the one before left, so the order matters: the two rows with
    // health 100 in succession give opposite results because the constraint is absent at the first
    // and live at the second.
    for (const auto& s : steps)
    {
        XDoll_UpdateHealth(handle, s.health);
        EXPECT_EQ(Body(handle).constraintInfos[0].constraint != nullptr, s.live) << "health " << s.health;
        // The pool's count shows that a broken hinge was given back, not merely dropped from the
        // body.
        EXPECT_EQ(phys_sys::get_rbc_hinge_alloc_count(), s.live ? 1 : 0) << "health " << s.health;
    }
}

TEST_F(XDollTest, AConstraintBreaksAtItsTimeOutAndIsNotMadeAgain)
{
    Object({Constraint(CONSTRAINT_POINT, "door", "parent", 0, 100, 2)});
    const int handle = Create(50);
    XDoll_UpdateHealth(handle, 50);
    ASSERT_NE(Body(handle).constraintInfos[0].constraint, nullptr);
    XDoll_Update(1000);
    XDoll_Update(1000);
    EXPECT_NE(Body(handle).constraintInfos[0].constraint, nullptr) << "2000 ms is not past 2 s";
    // The timer now stands at 2001 ms, the first value past the limit of 2 s.
    XDoll_Update(1);
    EXPECT_EQ(Body(handle).constraintInfos[0].constraint, nullptr);
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), 0);
    // Both healths lie inside the window, and 80 is also a change of health, so neither a repeated
    // nor a new value brings back a constraint that has timed out.
    XDoll_UpdateHealth(handle, 50);
    XDoll_UpdateHealth(handle, 80);
    EXPECT_EQ(Body(handle).constraintInfos[0].constraint, nullptr);
}

TEST_F(XDollTest, BonesAreCollectedOnceAndABoneTheObjectLacksGetsNoBody)
{
    // Six ends are named but only three bones result: "parent" is not collected as a bone, "Door"
    // matches "door" despite its capital, and the second "lid" is a repeat. Bones are numbered in
    // the order they are first named.
    Object({Constraint(CONSTRAINT_POINT, "door", "parent", 0, 100),
            Constraint(CONSTRAINT_HINGE, "Door", "lid", 0, 100),
            Constraint(CONSTRAINT_POINT, "lid", "body_animate_jnt", 0, 100)},
           3);
    const PoolCounts before = Counts();
    const int handle = Create(100);
    const XDollBody& body = Body(handle);
    ASSERT_EQ(body.numBones, 3);
    EXPECT_EQ(body.bones[0].name_hash, SL_FindString("door", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(body.bones[1].name_hash, SL_FindString("lid", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(body.bones[0].index, 1);
    EXPECT_EQ(body.bones[1].index, 2);
    EXPECT_EQ(body.bones[2].index, XDOLL_BONE_NOT_FOUND); // the model has three bones, not the tag
    EXPECT_NE(body.bones[0].rigidBody, 0);
    EXPECT_NE(body.bones[1].rigidBody, 0);
    EXPECT_EQ(body.bones[2].rigidBody, 0);
    // Naming the tag as a constraint's bone does not create a user body when the object lacks the
    // tag.
    EXPECT_EQ(body.userBody, 0);
    EXPECT_EQ(Counts().bodies, before.bodies + 2);

    XDoll_UpdateHealth(handle, 100);
    EXPECT_NE(body.constraintInfos[0].constraint, nullptr);
    EXPECT_NE(body.constraintInfos[1].constraint, nullptr);
    EXPECT_EQ(body.constraintInfos[2].constraint, nullptr); // its second bone has no body

    // The bone's world frame starts the body: (10, 0, 50) for the door.
    float origin[3], axis[3][3];
    // The door is bone 1 of the model, hence x = 10 x 1.
    Phys_ObjGetPosition(body.bones[0].rigidBody, origin, axis);
    EXPECT_FLOAT_EQ(origin[0], 10.0f);
    EXPECT_FLOAT_EQ(origin[2], 50.0f);
}

TEST_F(XDollTest, AConstraintToTheParentFollowsTheAnimatedTagWhenTheObjectHasIt)
{
    // Without the tag, "parent" stands for the fixed environment body; with it, for a user body
    // made for this articulated body. The door is the hinge's first body in both passes.
    for (const bool tag : {false, true})
    {
        SCOPED_TRACE(tag ? "with the tag" : "without the tag");
        Object({Constraint(CONSTRAINT_HINGE, "door", "parent", 0, 100)}, tag ? 4 : 3);
        // Taken before creation, so that the same number must return once the body is destroyed.
        const int users = phys_sys::get_user_rigid_body_alloc_count();
        const int handle = Create(100);
        XDoll_UpdateHealth(handle, 100);
        const XDollBody& body = Body(handle);
        const auto* hinge =
            static_cast<const rigid_body_constraint_hinge*>(body.constraintInfos[0].constraint);
        ASSERT_NE(hinge, nullptr);
        EXPECT_EQ(hinge->b1, BoneBody(body, 0));
        if (tag)
        {
            ASSERT_NE(body.userBody, 0);
            EXPECT_EQ(hinge->b2, Phys_GetUserData(body.userBody)->body);
            EXPECT_EQ(phys_sys::get_user_rigid_body_alloc_count(), users + 1);
        }
        else
        {
            EXPECT_EQ(body.userBody, 0);
            EXPECT_EQ(hinge->b2, phys_sys::get_environment_rigid_body());
        }
        XDoll_DestroyXDoll(handle);
        EXPECT_EQ(phys_sys::get_user_rigid_body_alloc_count(), users);
        // Releases the entity's object so that the next pass can create one with four bones under
        // the same number.
        Com_SafeClientDObjFree(kEnt, 0);
    }
}

TEST_F(XDollTest, AnActuatorIsMadeBetweenBonesOnlyWithTheStrengthOfItsFirstBody)
{
    // Of the four, only the actuator from door to lid can be made. "parent" comes first in two of
    // them, which matters: as the second bone of a point or hinge it is accepted in the other
    // tests.
    Object({Constraint(CONSTRAINT_ACTUATOR, "parent", "door", 0, 100),
            Constraint(CONSTRAINT_ACTUATOR, "door", "lid", 0, 100),
            Constraint(CONSTRAINT_POINT, "parent", "door", 0, 100),
            Constraint(CONSTRAINT_DISTANCE, "door", "lid", 0, 100)});
    const int handle = Create(100);
    XDoll_UpdateHealth(handle, 100);
    const XDollBody& body = Body(handle);
    EXPECT_EQ(body.constraintInfos[0].constraint, nullptr); // the world's inverse mass is 0
    EXPECT_EQ(body.constraintInfos[2].constraint, nullptr); // no anchor on the world
    EXPECT_EQ(body.constraintInfos[3].constraint, nullptr); // not a kind of these bodies
    const auto* actuator =
        static_cast<const rigid_body_constraint_angular_actuator*>(body.constraintInfos[1].constraint);
    ASSERT_NE(actuator, nullptr);
    // The configured power is divided by the first body's inverse mass, so a heavier body gets a
    // proportionally stronger actuator. An inverse mass of 0 would leave nothing to divide by.
    EXPECT_FLOAT_EQ(actuator->m_power, 30.0f / BoneBody(body, 0)->get_inv_mass());
    EXPECT_EQ(phys_sys::get_rbc_angular_actuator_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), 0);
}

TEST_F(XDollTest, TheSameEntityAndPieceShareOneBodyThatOneDestructionFrees)
{
    Object({Constraint(CONSTRAINT_HINGE, "door", "lid", 0, 100)});
    const PoolCounts before = Counts();
    const int handle = Create(100);
    // The request names a bone this time, but entity and piece alone decide the match, so it only
    // adds a reference.
    EXPECT_EQ(XDoll_CreateXDoll(0, kEnt, 0, kPiece, "door", 100), handle);
    EXPECT_EQ(Body(handle).references, 2);
    const int other = XDoll_CreateXDoll(0, kEnt, 0, kPiece + 1, nullptr, 100);
    EXPECT_NE(other, handle);
    // Gives the body a live hinge, so that its destruction has a constraint to release as well as
    // two bones.
    XDoll_UpdateHealth(handle, 100);
    XDoll_DestroyXDoll(handle);
    // References were 2, and a single destruction takes them to 0: the count does not keep the
    // body alive for the other holder.
    EXPECT_EQ(Body(handle).references, 0);
    EXPECT_EQ(Body(handle).bones[0].rigidBody, 0);
    EXPECT_EQ(Body(handle).constraintInfos[0].constraint, nullptr);
    // The pools can match the first count only now, since the other piece's body held objects of
    // its own.
    XDoll_DestroyXDoll(other);
    EXPECT_EQ(Counts(), before);
    XDoll_DestroyXDoll(0);
    XDoll_UpdateHealth(handle, 100); // a freed body takes no more constraints
    EXPECT_EQ(Counts(), before);
}

TEST_F(XDollTest, TheFrameWritesEveryBoneButTheObjectsFirstAndAllocatesNothing)
{
    // The object's first bone is named on purpose: it gets a physics object like any other bone,
    // which shows that its matrix is left alone because of its index and not for want of a body.
    Object({Constraint(CONSTRAINT_POINT, "tag_origin", "door", 0, 100)});
    const int handle = Create(100);
    const XDollBody& body = Body(handle);
    ASSERT_EQ(body.numBones, 2);
    ASSERT_NE(body.bones[0].rigidBody, 0);
    XDoll_UpdateHealth(handle, 100);

    // Counting begins after the bodies and the constraint exist, so only the repeated frame is
    // measured.
    HeapCount_Start();
    for (int frame = 0; frame < 20; ++frame)
        XDoll_Update(16);
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Twenty frames of 16 ms make 320.
    EXPECT_EQ(body.constraintInfos[0].timer, 320);

    // The snapshot is the body's pose; the door's bone takes it, bone 0 keeps the animation's.
    Phys_ObjSetPosition(body.bones[1].rigidBody, std::vector<float>{12.0f, 3.0f, 47.0f}.data());
    // The controllers write from the snapshot, so an update has to come between moving the body
    // and writing the skeleton. A step of 0 ms adds nothing to the constraint timers.
    XDoll_Update(0);
    const DObjAnimMat before0 = mats_[0];
    int partBits[4] = {-1, -1, -1, -1};
    XDoll_DoControllers(handle, partBits, 0);
    EXPECT_FLOAT_EQ(mats_[1].trans[0], body.boneOrientations[1].origin[0]);
    EXPECT_FLOAT_EQ(mats_[1].trans[1], body.boneOrientations[1].origin[1]);
    EXPECT_EQ(std::memcmp(&mats_[0], &before0, sizeof(before0)), 0);
    // Handle 0 must be accepted as no body, as objects without an articulated body have it.
    XDoll_DoControllers(0, partBits, 0);
}

// A bone whose physics object could not be made (here the model has no physics preset) has no pose of its
// own to give: it keeps the animation's, where an empty snapshot would put it at the world's origin.
TEST_F(XDollTest, ABoneWhoseBodyCouldNotBeMadeKeepsItsAnimatedPose)
{
    Object({Constraint(CONSTRAINT_POINT, "door", "lid", 0, 100)});
    // Cleared after Object, which sets it, and before Create, which needs it for the physics
    // objects. Creation still returns a handle, and both bones are found by index but stay without
    // a body.
    model_.physPreset = nullptr;
    const int handle = Create(100);
    ASSERT_NE(handle, 0);
    const XDollBody& body = Body(handle);
    ASSERT_EQ(body.numBones, 2);
    ASSERT_EQ(body.bones[0].index, 1);
    ASSERT_EQ(body.bones[1].index, 2);
    ASSERT_EQ(body.bones[0].rigidBody, 0);
    ASSERT_EQ(body.bones[1].rigidBody, 0);

    // Health and frame updates must also cope with bones that have no physics object, so both run
    // before the skeleton is compared.
    XDoll_UpdateHealth(handle, 100);
    XDoll_Update(16);
    // A copy, because mats_ is the array the controllers would write to.
    const std::vector<DObjAnimMat> animated(mats_, mats_ + 3);
    int partBits[4] = {-1, -1, -1, -1};
    XDoll_DoControllers(handle, partBits, 0);
    EXPECT_EQ(std::memcmp(mats_, animated.data(), sizeof(DObjAnimMat) * animated.size()), 0);
}
} // namespace

namespace
{
// A client table read from a save replaces the records of the slots it names: the articulated bodies
// the old records held go with them, and a handle no body has is left alone.
TEST_F(XDollTest, LoadingTheClientTableFreesTheBodiesTheReplacedRecordsHeld)
{
    Object({Constraint(CONSTRAINT_HINGE, "door", "lid", 0, 100)});
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    MemoryFile file{};
    file.filename = "save.svg";
    // The record is saved while it holds no articulated body. The handles are put in only
    // afterwards, so the saved table knows nothing of them and loading has to release them from
    // the record being replaced.
    Destructible* d = CG_GetFreeDestructible(0, kEnt);
    d->entNum = kEnt;
    MemFile_InitForWriting(&file, false, true, false);
    CG_SaveDestructibles(0, &file);
    MemFile_StartSegment(&file, -1);

    const PoolCounts before = Counts();
    const int handle = Create(100);
    XDoll_UpdateHealth(handle, 100);
    d->xdollHandles[kPiece] = handle;
    // Valid handles end at XDOLL_MAX_BODIES, so this one lies outside the table and must be passed
    // over without an error.
    d->xdollHandles[kPiece + 1] = XDOLL_MAX_BODIES + 5; // no body has it
    d->flags |= DESTRUCTIBLE_XDOLL_ACTIVE;
    MemFile_InitForReading(&file, false, false);
    EXPECT_FALSE(CatchComError([&] { CG_LoadDestructibles(0, &file); }).raised);
    // The body is gone although the test never destroyed it itself; the load did. The pool counts
    // then confirm that its bones and hinge went too.
    EXPECT_EQ(Body(handle).references, 0);
    EXPECT_EQ(Counts(), before);
    // d still points at the same slot, which now has the saved record's contents, hence the zero
    // handles.
    EXPECT_EQ(d->xdollHandles[kPiece], 0);
    EXPECT_EQ(d->xdollHandles[kPiece + 1], 0);
    CG_FreeDestructible(d);
    MemFile_FreeSaveBuffer();
}
} // namespace
