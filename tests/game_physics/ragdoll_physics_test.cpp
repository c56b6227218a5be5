// A ragdoll body's physics against a real animated object and a started physics world with a wall:
// capsules from the base pose, the group and its self pairs, joints and the limit a bare joint is given,
// placement from a snapshot, the initial velocities, the tunnel test, and tear-downs that leave nothing.
#include "game_physics/ragdoll_physics.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "anim/xmodel.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_joint.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "game_physics/ragdoll.h"
#include "game_physics/ragdoll_quat.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "physics/rbc_ragdoll.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/static_pools.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The blocks handed out by AnimAlloc. The vector owns them, and TearDown frees them once nothing
// refers to the tree built inside them.
std::vector<void*> g_animBlocks;
void* AnimAlloc(int size)
{
    // Zeroed memory, so a field that the animation calls leave unset reads as 0 or null.
    g_animBlocks.push_back(std::calloc(1, static_cast<size_t>(size)));
    return g_animBlocks.back();
}

// One number used in three places: the handle the animated object is created under, the index of
// its pose in the entity table, and the body's dobj. They must agree, or the body would not find
// its skeleton.
constexpr int kEnt = 12;
// Quaternions here are stored x, y, z, w, so the scalar part comes last.
const float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kHalfTurnZ[4] = {0.0f, 0.0f, 1.0f, 0.0f};
// A quarter turn about y that carries the bone's x axis onto z.
const float kXUp[4] = {0.0f, -0.70710678f, 0.0f, 0.70710678f};
// A quarter turn about z that carries x onto y, the same turn as an entity yaw of 90 degrees.
const float kYaw90[4] = {0.0f, 0.0f, 0.70710678f, 0.70710678f};

// SetUp registers these strings before a definition or a model uses them. The list also holds
// names that no skeleton here has, such as j_ankle_le and j_wrist_le, so that a definition can
// name a bone the model lacks.
const char* const kNames[] = {"j_pelvis",   "j_spine4",   "j_neck",   "j_head",    "j_shoulder_le",
                              "j_elbow_le", "j_wrist_le", "j_hip_le", "j_knee_le", "j_ankle_le"};

// One bone of a test model. A null quat stands for the identity and is filled in by Skeleton.
struct SkelBone
{
    const char* name;
    float trans[3]; // model space; every bone is a root bone
    const float* quat;
};

// The counts of every pool a body's physics takes from.
struct PoolCounts
{
    // The defaulted comparison covers all eight counts, so one leaked item of one kind makes two
    // snapshots unequal even when the other seven match.
    int bodies, joints, entries, groups, pairs, nodes, capsules, records;
    bool operator==(const PoolCounts&) const = default;
};

// The initialisers follow the order in which the members are declared. As they are all plain ints,
// swapping two of them would still compile and would quietly compare the wrong pools.
PoolCounts Counts()
{
    return {phys_sys::get_rigid_body_alloc_count(),
            phys_sys::get_rbc_ragdoll_alloc_count(),
            G_BPM->g_list_broad_phase_info.m_allocated_slot_count,
            G_BPM->g_list_broad_phase_group.m_allocated_slot_count,
            G_BPM->g_list_broad_phase_collision_pair.m_allocated_slot_count,
            g_axis_aligned_sweep_and_prune->m_list_sap_node.m_allocated_slot_count,
            double_sphere_pool.m_allocated_slot_count,
            physGlob->objects_by_world[PHYS_WORLD_RAGDOLLS].m_count};
}

// A tolerance of 0 demands exact equality, which the tests use for values that must be carried
// over untouched.
void ExpectVecNear(const float* got, const float* want, float tol, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

// The mass is text, not a number, so a test can pass "-50" as easily as "50". The fixed fields are
// the values checked later: friction 0.7 and the closing 1.5, which becomes the buoyancy. A bone's
// index is its place among the lines that are run, and parent refers to that index, with -1 for
// the root.
std::string BoneLine(const char* start, const char* end, float radius, const char* mass, int parent,
                     int mirror)
{
    return "ragdoll_bone 1 " + std::string(start) + " " + end + " " + std::to_string(radius) + " 0.5 " +
           mass + " 0.7 " + std::to_string(parent) + " " + std::to_string(mirror) + " capsule 1.5";
}

// A clip map with one wall (x 50 to 60), the physics world, the client's entity tables and an animated
// object for entity kEnt, whose pose stands well away from the wall.
class RagdollPhysicsTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        SL_Init(SCRIPTINSTANCE_SERVER);
        for (const char* name : kNames)
            SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
        Ragdoll_RegisterDvars();
        // The commands are looked up first because an earlier test in the same process may already
        // have registered them.
        if (!Cmd_FindCommand("ragdoll_clear"))
            Ragdoll_RegisterCommands();
        // The definitions are globals that outlive a test. Without this wipe the bone lines of one
        // test would follow on from those of the last, and the indices used in joints and pairs
        // would be off.
        std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
        ragdollInited = false;
        Ragdoll_Init();

        // The wall reaches from -100 to 100 in y and z. The skeletons are created at y -300, well
        // past its edge, so a body touches it only when a test moves it there.
        CMB_Description d;
        const int metal = CMB_AddMaterial(&d, "metal", 13 << 20, CONTENTS_SOLID);
        const float wallMin[3] = {50, -100, -100}, wallMax[3] = {60, 100, 100};
        CMB_AddBox(&d, wallMin, wallMax, CONTENTS_SOLID, metal);
        Load(d);
        Phys_Init();
        // arrays_ owns the tables and cgArray only borrows them, so they have to live until the
        // entities and the physics have been dealt with in TearDown.
        arrays_ = std::make_unique<CgArrays>();
        cgArray = arrays_->cg.get();

        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
    }
    void TearDown() override
    {
        // Tests may end with a body still built, so the whole array is swept, unused slots
        // included. This comes before Phys_ResetForTest because the bodies give their objects,
        // joints and pairs back to the physics world.
        for (RagdollBody& body : ragdollBodies)
            Ragdoll_RemoveBodyPhysics(&body);
        // The animated objects go before the tree they play, and the tree is cleared before the
        // blocks it lives in are freed.
        Com_InitDObj();
        // Only a test that called AnimTree has a tree.
        if (tree_)
            XAnimClearTree(tree_);
        for (void* p : g_animBlocks)
            std::free(p);
        // The vector is global, so emptying it keeps the next test from freeing the same blocks
        // again.
        g_animBlocks.clear();
        DObjShutdown();
        arrays_.reset();
        Phys_ResetForTest();
        Ragdoll_Shutdown();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        Dvar_Shutdown();
        CollisionTest::TearDown();
    }


    // An animation tree for the entity: a root blending two leaves, both playing at full weight.
    void AnimTree()
    {
        // Call this before Skeleton, which passes tree_ on when it creates the object. The parts
        // share names_ with the model, and Skeleton fills that array afterwards. The leaf weights
        // are not set here: the test sets them once the object exists.
        parts_.name = "death";
        parts_.numframes = 10;
        parts_.names = names_;
        XAnim_s* anims = XAnimCreateAnims("ragdoll", 3, AnimAlloc);
        anims->entries[1].parts = &parts_;
        anims->entries[2].parts = &parts_;
        // Entry 0 is the blend node and its two children begin at entry 1, so the leaves are
        // entries 1 and 2.
        XAnimBlend(anims, 0, "root", 1, 2, 0);
        tree_ = XAnimCreateTree(anims, AnimAlloc);
    }
    // Returns a reference to the live state inside the tree, so a later call shows what the code
    // under test has changed. It needs a tree from AnimTree.
    XAnimState& AnimState(unsigned int animIndex)
    {
        return GetAnimInfo(static_cast<int>(XAnimGetInfoIndex(tree_, animIndex)))->state;
    }

    // The entity's animated object, placed at origin with a yaw.
    void Skeleton(const std::vector<SkelBone>& bones, const float* origin, float yaw)
    {
        // The arrays below have room for ten bones and the count is not checked, so a longer
        // skeleton would write past them.
        model_ = {};
        const int count = static_cast<int>(bones.size());
        for (int i = 0; i < count; ++i)
        {
            // Names are interned and kept as 16-bit string ids, the form in which both the model
            // and the animation parts hold them.
            names_[i] = static_cast<uint16_t>(
                SL_GetString(bones[static_cast<size_t>(i)].name, 1, SCRIPTINSTANCE_SERVER));
            DObjAnimMat& m = base_[i];
            const SkelBone& b = bones[static_cast<size_t>(i)];
            for (int k = 0; k < 4; ++k)
                m.quat[k] = b.quat ? b.quat[k] : kIdentity[k];
            for (int k = 0; k < 3; ++k)
                m.trans[k] = b.trans[k];
            m.transWeight = 2.0f;
        }
        model_.name = "soldier";
        model_.numBones = static_cast<uint8_t>(count);
        // With as many root bones as bones, no bone has a parent, so no parent list is needed and
        // each translation is taken as given in model space.
        model_.numRootBones = static_cast<uint8_t>(count);
        model_.boneNames = names_;
        model_.baseMat = base_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        list_ = {&model_, 0, false};
        // The object is built from list_, model_ and the arrays behind them, which are fixture
        // members so that they last as long as obj_. Without a call to AnimTree the tree is null
        // and the object simply has no animation.
        obj_ = Com_ClientDObjCreate(&list_, 1, tree_, kEnt, 0);
        // An ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_NE(obj_, nullptr);
        cpose_t& pose = arrays_->entities[kEnt].pose;
        for (int k = 0; k < 3; ++k)
            pose.origin[k] = origin[k];
        pose.angles[0] = 0.0f;
        // The yaw is in degrees: 90 turns model x onto world y.
        pose.angles[1] = yaw;
        pose.angles[2] = 0.0f;
    }

    // The lines run in order and the definition is bound once, after the last of them. Order
    // matters within the list too, since a limit refers to its joint by number and a joint or pair
    // refers to its bones by number.
    static void RunLines(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            Cmd_ExecuteSingleCommand(0, 0, line.c_str());
        ASSERT_TRUE(Ragdoll_BindDef(RAGDOLL_BODY_DEF));
    }
    static RagdollDef& Def() { return ragdollDefs[RAGDOLL_BODY_DEF]; }

    // A body of the entity, its counts from the definition, as the simulation hands it over.
    static RagdollBody* Body()
    {
        // Call this after RunLines, because the bone and joint counts are copied from the
        // definition at this moment. The body has no physics yet; that comes from
        // Ragdoll_CreateBodyPhysics.
        RagdollBody* body = Ragdoll_HandleBody(Ragdoll_GetUnusedBody());
        body->dobj = kEnt;
        body->ragdollDef = RAGDOLL_BODY_DEF;
        body->localClientNum = 0;
        body->numBones = Def().numBones;
        body->numJoints = Def().numJoints;
        return body;
    }
    // Writes one bone into the snapshot buffer that the body currently has selected. No physics
    // object moves until the snapshot is applied with Ragdoll_SetCurrentPoseFromSnapshot.
    static void Snap(RagdollBody* body, int bone, const float* origin, const float* quat)
    {
        BoneOrientation& e = Ragdoll_BodyBoneOrientations(body)[bone];
        for (int k = 0; k < 3; ++k)
            e.origin[k] = origin[k];
        for (int k = 0; k < 4; ++k)
            e.orientation[k] = quat[k];
    }
    // The axis is optional for the caller but is always given to the physics call, with a scratch
    // matrix standing in when it is not wanted.
    static void Position(int handle, float* pos, float (*axis)[3] = nullptr)
    {
        float unused[3][3];
        Phys_ObjGetPosition(handle, pos, axis ? axis : unused);
    }
    // Counts the client channel's lines printed since mark, which is an earlier value of
    // cl_consoleRecordCount. That counter keeps growing while the records sit in a ring, hence the
    // modulo. The result holds as long as fewer lines than the ring's size were printed since the
    // mark.
    static int ClientLinesHolding(int mark, const char* text)
    {
        int n = 0;
        for (int i = mark; i < cl_consoleRecordCount; ++i)
        {
            const auto& r = cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT];
            if (r.channel == CON_CHANNEL_CLIENT && std::string(r.text).find(text) != std::string::npos)
                ++n;
        }
        return n;
    }

    // The members from here on back the animated object by pointer, so they must not be replaced
    // while it is in use.
    std::unique_ptr<CgArrays> arrays_;
    XModel model_{};
    // Shared by the model and the animation parts, so both see the same bone names in the same
    // order.
    uint16_t names_[10] = {};
    DObjAnimMat base_[10]{};
    uint8_t classes_[10] = {};
    XBoneInfo info_[10]{};
    DObjModel_s list_{};
    DObj_s* obj_ = nullptr;
    XAnimParts parts_{};
    XAnimTree_s* tree_ = nullptr;
};

// The limbed skeleton, standing at (0, -300, 0) turned a quarter to the left: model x is world y, model
// y world -x.
const float kStand[3] = {0.0f, -300.0f, 0.0f};
// With the quarter turn, a model position (0, 5, 40) becomes (-5, -300, 40) in the world. The
// spine is tilted so that its x axis points at the neck, while the others keep the model's axes.
const std::vector<SkelBone> kLimbs = {
    {"j_pelvis", {0, 0, 40}, nullptr}, {"j_spine4", {0, 0, 50}, kXUp},     {"j_neck", {0, 0, 58}, nullptr},
    {"j_hip_le", {0, 5, 40}, nullptr}, {"j_knee_le", {0, 5, 28}, nullptr}, {"j_head", {0, 0, 64}, nullptr},
};
// A later line may name an earlier one as its parent: the knee, index 3, hangs from the hip, index
// 2. The last two lines cannot make a capsule, and the tests use them to show that joints and
// pairs cope with the gap.
const std::vector<std::string> kLimbBones = {
    BoneLine("j_pelvis", "j_spine4", 4, "50", -1, 0),   // 0: 10 long, centred up its z
    BoneLine("j_spine4", "j_neck", 3, "50", 0, 1),      // 1: 8 long, mirrored
    BoneLine("j_hip_le", "j_knee_le", 2.5, "50", 0, 0), // 2: 12 long
    BoneLine("j_knee_le", "none", 2, "50", 2, 0),       // 3: no end, reaches 2 further
    BoneLine("j_head", "none", 5, "50", 1, 0),          // 4: no end, a sphere
    BoneLine("j_neck", "j_ankle_le", 1, "50", 1, 0),    // 5: the end is not in the skeleton
    BoneLine("j_wrist_le", "j_head", 1, "50", 1, 0),    // 6: the start is not in the skeleton
};

TEST_F(RagdollPhysicsTest, CapsulesFromTheBasePose)
{
    Skeleton(kLimbs, kStand, 90.0f);
    RunLines(kLimbBones);
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));

    // Half is length / 2 when there is an end bone: 10 gives 5. Only the root's centre follows the
    // real offset to its end: the spine lies 10 up z, so it is (0, 0, 5). The hip's end lies 12
    // down z, yet its centre is (6, 0, 0), along x. A bone without an end has length 0 and end
    // index 0. A missing end marks both indices 0xFF; a missing start marks only the first, the
    // end staying 0.
    const struct
    {
        bool made;
        uint8_t start, end;
        float length, half, radius;
        float centre[3];
        float origin[3]; // world
        float x[3];      // the object's x axis
    } want[] = {
        {true, 0, 1, 10, 5, 4, {0, 0, 5}, {0, -300, 40}, {0, 1, 0}},
        {true, 1, 2, 8, 4, 3, {4, 0, 0}, {0, -300, 50}, {0, 0, -1}},
        {true, 3, 4, 12, 6, 2.5f, {6, 0, 0}, {-5, -300, 40}, {0, 1, 0}},
        {true, 4, 0, 0, 2, 2, {2, 0, 0}, {-5, -300, 28}, {0, 1, 0}},
        {true, 5, 0, 0, 0, 5, {0, 0, 0}, {0, -300, 64}, {0, 1, 0}},
        {false, 0xFF, 0xFF, 0, 0, 0, {}, {}, {}},
        {false, 0xFF, 0, 0, 0, 0, {}, {}, {}},
    };
    std::vector<unsigned int> ids;
    for (int i = 0; i < 7; ++i)
    {
        const std::string what = "bone " + std::to_string(i);
        const Bone& bone = body->bones[i];
        EXPECT_EQ(bone.animBones[0], want[i].start) << what;
        EXPECT_EQ(bone.animBones[1], want[i].end) << what;
        if (!want[i].made)
        {
            // Handle 0 means that no object was made, so there is no record to look at and the
            // rest of the checks are skipped.
            EXPECT_EQ(bone.rigidBody, 0) << what;
            continue;
        }
        ASSERT_NE(bone.rigidBody, 0) << what;
        EXPECT_NEAR(bone.length, want[i].length, 1e-5f) << what;
        ExpectVecNear(bone.center, want[i].centre, 1e-5f, what + " centre");
        EXPECT_EQ(bone.parentBone, Def().boneDefs[i].parentBone) << what;

        // The mass of 50 in the definition arrives as 0.05, a thousandth, while the friction of
        // 0.7 is passed on unchanged.
        const PhysObjUserData* record = Phys_GetUserData(bone.rigidBody);
        EXPECT_EQ(record->world, PHYS_WORLD_RAGDOLLS) << what;
        EXPECT_FLOAT_EQ(record->mass, 0.05f) << what;
        EXPECT_FLOAT_EQ(record->friction, 0.7f) << what;
        EXPECT_EQ(record->bounce, 0.0f) << what;
        EXPECT_EQ(record->sndClass, 0) << what;
        EXPECT_EQ(record->buoyancy, 1200) << what; // 1.5 of the gravity's 800

        // The type is asserted before the cast, since reading another kind of geometry as a double
        // sphere would be undefined.
        ASSERT_EQ(record->m_gjk_geom->get_type(), 4) << what;
        const auto* capsule = static_cast<const gjk_double_sphere_t*>(record->m_gjk_geom);
        EXPECT_EQ(capsule->stype, 7) << what;
        EXPECT_FLOAT_EQ(capsule->get_geom_radius(), want[i].radius) << what;
        const float* c = want[i].centre;
        // The two sphere centres lie on the object's x axis on either side of the capsule's
        // centre. For the pelvis, centre (0, 0, 5) and half 5 give (-5, 0, 5) and (5, 0, 5). For
        // the head half is 0, so both coincide and the capsule is a sphere.
        const float h = want[i].half;
        const float ends[2][3] = {{c[0] - h, c[1], c[2]}, {c[0] + h, c[1], c[2]}};
        for (int e = 0; e < 2; ++e)
        {
            const math::Dir3& end = capsule->m_list_center[e];
            const float got[3] = {end.v.x, end.v.y, end.v.z};
            ExpectVecNear(got, ends[e], 1e-5f, what + " capsule end " + std::to_string(e));
        }
        // Collected only for bones that have a capsule. As those are bones 0 to 4, a position in
        // this list is also the bone's number.
        ids.push_back(capsule->m_geom_id);

        float pos[3], axis[3][3];
        Position(bone.rigidBody, pos, axis);
        ExpectVecNear(pos, want[i].origin, 1e-4f, what + " origin");
        ExpectVecNear(axis[0], want[i].x, 1e-5f, what + " x axis");
    }
    // Ids must differ within a body because they are what tells its capsules apart; the pair
    // checks in the next test compare by them.
    for (size_t a = 0; a < ids.size(); ++a)
        for (size_t b = a + 1; b < ids.size(); ++b)
            EXPECT_NE(ids[a], ids[b]) << "bones " << a << " and " << b << " share a geometry id";
}

TEST_F(RagdollPhysicsTest, TheBodyIsOneGroupWithItsSelfPairs)
{
    Skeleton(kLimbs, kStand, 90.0f);
    std::vector<std::string> lines = kLimbBones;
    // Bone 5 has no capsule because its end bone is not in the skeleton, so the third pair names
    // something that cannot collide.
    lines.insert(lines.end(), {"ragdoll_selfpair 1 1 2", "ragdoll_selfpair 1 2 4", "ragdoll_selfpair 1 0 5"});
    RunLines(lines);
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));

    // The sweep and prune sees the body as a single node, held by the group. The members have no
    // node of their own and are reached only through the group's list.
    broad_phase_group* group = body->m_bpg;
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->get_flag(0x2));
    EXPECT_FALSE(group->is_bpi());
    EXPECT_NE(group->m_sap_node, nullptr);
    EXPECT_EQ(group->m_bpi_count, 5);
    std::vector<unsigned int> members;
    // The cap of 20 ends the walk if the list were ever linked into a circle, so that the test
    // fails on the size check instead of hanging.
    for (broad_phase_info* m = group->m_list_bpi_head; m && members.size() < 20; m = m->get_next_bpi())
    {
        EXPECT_TRUE(m->get_flag(0x100));
        EXPECT_FALSE(m->get_flag(BPB_FLAG_IN_LIST));
        EXPECT_EQ(m->m_sap_node, nullptr);
        members.push_back(m->m_gjk_geom_id);
    }
    EXPECT_EQ(members.size(), 5u);
    // The entries belong to the group, so the objects' own records must not point at them as well.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Phys_GetUserData(body->bones[i].rigidBody)->m_bpb, nullptr) << i;

    // The pair with the bone that has no capsule is left out; the others are newest first.
    auto idOf = [&](int bone)
    { return Phys_GetUserData(body->bones[bone].rigidBody)->m_gjk_geom->m_geom_id; };
    const int pairs[][2] = {{2, 4}, {1, 2}};
    broad_phase_collision_pair* pair = body->m_list_bpcp;
    for (const auto& want : pairs)
    {
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->m_bpi1->m_gjk_geom_id, idOf(want[0]));
        EXPECT_EQ(pair->m_bpi2->m_gjk_geom_id, idOf(want[1]));
        pair = pair->m_next_bpcp;
    }
    // The list ends after two pairs, which shows that 0-5 was dropped and not stored half filled.
    EXPECT_EQ(pair, nullptr);
}

TEST_F(RagdollPhysicsTest, TearDownLeavesNothing)
{
    Skeleton(kLimbs, kStand, 90.0f);
    std::vector<std::string> lines = kLimbBones;
    lines.insert(lines.end(), {"ragdoll_selfpair 1 1 2", "ragdoll_selfpair 1 2 4", "ragdoll_joint 1 1 hinge",
                               "ragdoll_joint 1 2 swivel", "ragdoll_limit 1 1 x 0.2 -30 30"});
    // The baseline is read after the definition is bound, so the differences below come from
    // building the body alone.
    RunLines(lines);
    const PoolCounts before = Counts();
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
    const PoolCounts built = Counts();
    // Five capsules, one node for all of them, two joints.
    EXPECT_EQ(built.bodies - before.bodies, 5);
    // The definition has seven bones, but two of them lack a skeleton bone, which leaves five of
    // each per-capsule item. The group and the node are taken once for the whole body.
    EXPECT_EQ(built.capsules - before.capsules, 5);
    EXPECT_EQ(built.entries - before.entries, 5);
    EXPECT_EQ(built.records - before.records, 5);
    EXPECT_EQ(built.groups - before.groups, 1);
    EXPECT_EQ(built.pairs - before.pairs, 2);
    EXPECT_EQ(built.nodes - before.nodes, 1);
    EXPECT_EQ(built.joints - before.joints, 2);

    // Removal has to zero the handles as well as release the objects, since TearDown runs it over
    // this body again and a stale handle would be released twice.
    Ragdoll_RemoveBodyPhysics(body);
    EXPECT_TRUE(Counts() == before);
    EXPECT_EQ(body->m_bpg, nullptr);
    EXPECT_EQ(body->m_list_bpcp, nullptr);
    for (const Bone& bone : body->bones)
        EXPECT_EQ(bone.rigidBody, 0);
    for (const Joint& joint : body->joints)
        EXPECT_EQ(joint.joint, 0);

    // Built again from the same definition, the body takes the same.
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
    // Equal counts the second time show that building did not alter the definition in a way that
    // adds more on each build.
    EXPECT_TRUE(Counts() == built);
}

// The third bone is the bad one, so two capsules already exist when creation fails and have to be
// given back.
TEST_F(RagdollPhysicsTest, CreationFailingPartWayLeavesNothing)
{
    Skeleton(kLimbs, kStand, 90.0f);
    // A negative mass passes the definition's check but makes no object.
    RunLines({kLimbBones[0], kLimbBones[1], BoneLine("j_hip_le", "j_knee_le", 2.5, "-50", 0, 0),
              "ragdoll_selfpair 1 0 1", "ragdoll_joint 1 1 hinge"});
    const PoolCounts before = Counts();
    const int mark = cl_consoleRecordCount;
    RagdollBody* body = Body();
    EXPECT_FALSE(Ragdoll_CreateBodyPhysics(body));
    // Exactly one message: creation stops at the first bone that fails.
    EXPECT_EQ(ClientLinesHolding(mark, "Ragdoll: Failed to create rigid body\n"), 1);
    EXPECT_TRUE(Counts() == before);
    EXPECT_EQ(body->m_bpg, nullptr);
    EXPECT_EQ(body->m_list_bpcp, nullptr);
    for (const Bone& bone : body->bones)
        EXPECT_EQ(bone.rigidBody, 0);

    // Without an animated object nothing is made either.
    Com_InitDObj();
    EXPECT_FALSE(Ragdoll_CreateBodyPhysics(body));
    EXPECT_TRUE(Counts() == before);
}

TEST_F(RagdollPhysicsTest, JointsJoinChildToParent)
{
    Skeleton(kLimbs, kStand, 90.0f);
    std::vector<std::string> lines = kLimbBones;
    // Each joint line names the child; the parent is the one given in that bone's own line. A
    // limit line names its joint by index, so "1 1 x" adds to joint 1, the swivel.
    lines.insert(lines.end(), {
                                  "ragdoll_joint 1 1 hinge",        // 0: no limit axes
                                  "ragdoll_joint 1 2 swivel",       // 1: two axes
                                  "ragdoll_limit 1 1 x 0.2 -30 30", //
                                  "ragdoll_limit 1 1 y 0.4 -20 40", //
                                  "ragdoll_joint 1 3 hinge",        // 2: a limit with friction
                                  "ragdoll_limit 1 2 z 0.3 -45 45", //
                                  "ragdoll_joint 1 5 hinge",        // 3: the child has no capsule
                                  "ragdoll_joint 1 4 none",         // 4: no joint by its kind
                              });
    RunLines(lines);
    RagdollBody* body = Body();
    // The second round matters because the default limit is written into the shared definition. If
    // building did not notice that it was already there, the count would reach 2 here.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round ? "built again" : "first built");
        ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
        // The bare joint keeps the limit it was given, once.
        const JointDef& bare = Def().jointDefs[0];
        // The default is the z axis with no friction and a range of a quarter turn either way,
        // 1.5707964 being half of pi.
        EXPECT_EQ(bare.numLimitAxes, 1);
        EXPECT_EQ(bare.limitAxes[0][0], 0.0f);
        EXPECT_EQ(bare.limitAxes[0][1], 0.0f);
        EXPECT_EQ(bare.limitAxes[0][2], 1.0f);
        EXPECT_EQ(bare.axisFriction[0], 0.0f);
        EXPECT_EQ(bare.minAngles[0], -1.5707964f);
        EXPECT_EQ(bare.maxAngles[0], 1.5707964f);
        EXPECT_FLOAT_EQ(Def().jointDefs[2].axisFriction[0], 0.3f); // scaled for the joint only

        // Damping is the friction times 15: joint 2 has 0.3 in the definition and 4.5 in the
        // joint. The bare hinge has no friction and so no damping. The swivel's two limit axes end
        // up as one joint limit, and a hinge has none in this list.
        const struct
        {
            int child, parent;
            unsigned int kind;
            float damping; // negative: left to the library
            int cones;
        } want[] = {{1, 0, PHYS_RAGDOLL_HINGE, 0.0f, 0},
                    {2, 0, PHYS_RAGDOLL_SWIVEL, -1.0f, 1},
                    {3, 2, PHYS_RAGDOLL_HINGE, 4.5f, 0}};
        for (int j = 0; j < 3; ++j)
        {
            const std::string what = "joint " + std::to_string(j);
            EXPECT_EQ(body->joints[j].joint2, 0) << what;
            rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(body->joints[j].joint);
            ASSERT_NE(rbc, nullptr) << what;
            // The child is the first body of the constraint and the parent the second. The hinge
            // axis checked below is stored in the child's frame, so the order cannot be swapped
            // freely.
            EXPECT_EQ(rbc->b1, Phys_GetUserData(body->bones[want[j].child].rigidBody)->body) << what;
            EXPECT_EQ(rbc->b2, Phys_GetUserData(body->bones[want[j].parent].rigidBody)->body) << what;
            EXPECT_TRUE(rbc->m_flags & want[j].kind) << what;
            if (want[j].damping >= 0.0f)
            {
                EXPECT_NEAR(rbc->m_damp_k, want[j].damping, 1e-5f) << what;
            }
            EXPECT_EQ(rbc->m_joint_limits_count, want[j].cones) << what;
        }
        // The default axis is the child's own z.
        const rigid_body_constraint_ragdoll* hinge = Phys_GetJoint(body->joints[0].joint);
        const float z[3] = {0, 0, 1};
        const float got[3] = {hinge->m_b1_axis_loc.v.x, hinge->m_b1_axis_loc.v.y, hinge->m_b1_axis_loc.v.z};
        ExpectVecNear(got, z, 1e-5f, "hinge axis in the child");
        // A joint that cannot be made keeps its slot with handle 0, so joint numbers still match
        // the definition.
        EXPECT_EQ(body->joints[3].joint, 0);
        EXPECT_EQ(body->joints[4].joint, 0);
        // Empties the body so that the second round builds from nothing.
        Ragdoll_RemoveBodyPhysics(body);
    }
}

// Checks which side gives way when a snapshot pulls a joint apart: the child stays where the
// snapshot put it and the parent is moved to meet it.
TEST_F(RagdollPhysicsTest, PlacedFromASnapshotWithTheJointsPulledTogether)
{
    Skeleton(kLimbs, kStand, 90.0f);
    RunLines({kLimbBones[0], kLimbBones[1], "ragdoll_joint 1 1 swivel"});
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));

    // The pelvis a few units off where the spine's joint holds it; the spine where it was made.
    float spineQuat[4];
    // The entity's yaw combined with the bone's own tilt, which is the world orientation the spine
    // has in its base pose.
    Ragdoll_QuatMul(kYaw90, kXUp, spineQuat);
    // This is (4, 3, -2) away from (0, -300, 40), the place where the joint fits the spine.
    const float pelvisAt[3] = {4.0f, -297.0f, 38.0f};
    const float spineAt[3] = {0.0f, -300.0f, 50.0f};
    Snap(body, 0, pelvisAt, kYaw90);
    Snap(body, 1, spineAt, spineQuat);
    Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));

    float pos[3], axis[3][3];
    Position(body->bones[1].rigidBody, pos, axis);
    ExpectVecNear(pos, spineAt, 1e-4f, "spine");
    const float down[3] = {0, 0, -1}; // the mirrored spine's x is the skeleton bone's turned about z
    ExpectVecNear(axis[0], down, 1e-5f, "spine x axis");
    // The looser tolerance applies to the position that the joint correction works out; the spine
    // above is simply placed and is held to 1e-4.
    const float pelvisHeld[3] = {0.0f, -300.0f, 40.0f};
    Position(body->bones[0].rigidBody, pos, axis);
    ExpectVecNear(pos, pelvisHeld, 1e-2f, "pelvis pulled to the joint");
    const float left[3] = {0, 1, 0};
    // Only the position is corrected, and the pelvis keeps the snapshot's orientation.
    ExpectVecNear(axis[0], left, 1e-5f, "pelvis x axis");
}

// The expected velocities are per second, while the interval between the two snapshots is in
// milliseconds.
struct VelocityCase
{
    const char* name;
    int msec;
    float moved[3];
    float prevQuat[4], curQuat[4];
    float linear[3], angular[3]; // with ragdoll_rotvel_scale 0.5
};

// 40 units in 0.05 s is 800 a second, cut to 600. In the second case (0, 480, -640) also has
// length 800, so each part is scaled by 0.75 to (0, 360, -480). A turn of 0.1 rad in 0.05 s is 2
// rad/s, halved to 1 by the scale. A quaternion and its negative are the same rotation, so a
// previous w of -1 must give that same 1 and not nearly a full turn. The last case takes 0.1 s,
// hence 0.5.
const VelocityCase kVelocityCases[] = {
    {"40 units in 50 ms is capped to 600", 50, {40, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {600, 0, 0}, {}},
    {"the cap keeps the direction", 50, {0, 24, -32}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 360, -480}, {}},
    {"20 units in 50 ms are not capped", 50, {20, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {400, 0, 0}, {}},
    {"0.1 rad about z in 50 ms", 50, {}, {0, 0, 0, 1}, {0, 0, 0.04997917f, 0.99875026f}, {}, {0, 0, 1.0f}},
    {"the other hemisphere's previous orientation",
     50,
     {},
     {0, 0, 0, -1},
     {0, 0, 0.04997917f, 0.99875026f},
     {},
     {0, 0, 1.0f}},
    {"lengths are normalised away", 100, {}, {0, 0, 0, 3}, {0, 0, 0.0999583f, 1.9975005f}, {}, {0, 0, 0.5f}},
};

TEST_F(RagdollPhysicsTest, InitialVelocitiesFromTheTwoSnapshots)
{
    Skeleton(kLimbs, kStand, 90.0f);
    RunLines({kLimbBones[0]});
    // Set away from 1 so that an estimate which ignored the scale would fail.
    Dvar_SetFloatByName("ragdoll_rotvel_scale", 0.5f);
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
    const int handle = body->bones[0].rigidBody;
    for (const VelocityCase& c : kVelocityCases)
    {
        SCOPED_TRACE(c.name);
        const float from[3] = {10.0f, -300.0f, 40.0f};
        const float to[3] = {from[0] + c.moved[0], from[1] + c.moved[1], from[2] + c.moved[2]};
        // The body keeps two snapshots and the index picks the current one. Snap writes to
        // whichever is selected, so the index is switched to fill each in turn.
        body->curOrientationBuffer = 1;
        Snap(body, 0, to, c.curQuat);
        body->curOrientationBuffer = 0;
        Snap(body, 0, from, c.prevQuat);
        // Back to the newer snapshot before estimating; left at 0, the two would swap roles and
        // the velocities would point backwards.
        body->curOrientationBuffer = 1;
        body->velCaptureMsec = c.msec;
        Ragdoll_EstimateInitialVelocities(body);
        float linear[3], angular[3];
        Phys_ObjGetVelocities(handle, linear, angular);
        ExpectVecNear(linear, c.linear, 1e-3f, "linear");
        ExpectVecNear(angular, c.angular, 1e-4f, "angular");
    }
    // Without a capture time the velocities stay as they are.
    const float kept[3] = {1, 2, 3};
    Phys_ObjSetVelocity(handle, kept);
    Phys_ObjSetAngularVelocity(handle, kept);
    body->velCaptureMsec = 0;
    Ragdoll_EstimateInitialVelocities(body);
    float linear[3], angular[3];
    Phys_ObjGetVelocities(handle, linear, angular);
    // Tolerance 0, because the values must not have been touched at all.
    ExpectVecNear(linear, kept, 0.0f, "linear kept");
    ExpectVecNear(angular, kept, 0.0f, "angular kept");
}

// The tunnel test's bodies: a root 30 long, a mirrored bone 60 long and one 10 long, made well away
// from the wall and then put where each case wants them.
const std::vector<SkelBone> kTunnelSkeleton = {
    {"j_pelvis", {0, 0, 0}, nullptr}, {"j_spine4", {0, 0, 30}, nullptr},   {"j_neck", {0, 0, 90}, nullptr},
    {"j_hip_le", {0, 5, 0}, nullptr}, {"j_knee_le", {0, 5, -10}, nullptr},
};
// The lengths follow from the skeleton's z positions: 0 to 30, 30 to 90 and 0 to -10.
const std::vector<std::string> kTunnelBones = {
    BoneLine("j_pelvis", "j_spine4", 2, "50", -1, 0),
    BoneLine("j_spine4", "j_neck", 2, "50", 0, 1),
    BoneLine("j_hip_le", "j_knee_le", 2, "50", 0, 0),
};

// The pose the root is given and whether the tunnel test should accept it there.
struct RootCase
{
    const char* name;
    float origin[3];
    const float* quat; // x along the bone
    bool passes;
};

// The 30 units are measured along x from the origin. From 35 the bone ends at 65, with the wall at
// 50 to 60 in between, so it fails. From 55 it starts in the wall but ends at 85 in the open,
// which is allowed. Turned a quarter at y -20 it runs to y 10 with x staying at 55, so both ends
// are inside.
const RootCase kRootCases[] = {
    {"in open space", {-100, 0, 0}, kIdentity, true},
    {"from inside the wall out to open space", {55, 0, 0}, kIdentity, true},
    {"across the wall", {35, 0, 0}, kIdentity, false},
    {"with both ends inside the wall", {55, -20, 0}, kYaw90, false},
};

TEST_F(RagdollPhysicsTest, TheRootBoneMustNotCrossAWall)
{
    Skeleton(kTunnelSkeleton, kStand, 0.0f);
    RunLines({kTunnelBones[0]});
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
    for (const RootCase& c : kRootCases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one body and a passing case sets this flag, so it is cleared before each
        // one. Otherwise a later failure would seem to have set it.
        body->m_bpg->set_flag(BPB_FLAG_RECOMPUTE_XFORM, 0);
        Snap(body, 0, c.origin, c.quat);
        Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));
        EXPECT_EQ(Ragdoll_TunnelTest(body), c.passes);
        // Passing hands the group to the library's own push out of the world.
        EXPECT_EQ(body->m_bpg->get_flag(BPB_FLAG_RECOMPUTE_XFORM) != 0, c.passes);
    }
}

TEST_F(RagdollPhysicsTest, ABoneBehindAWallIsPulledBackTowardsTheRoot)
{
    // The tree has to exist before the skeleton, which creates the object with it.
    AnimTree();
    Skeleton(kTunnelSkeleton, kStand, 0.0f);
    // Both leaves are brought to full weight at once. The assertion makes sure the goal of 0
    // checked at the end is a real change.
    for (unsigned int leaf : {1u, 2u})
    {
        XAnimSetGoalWeight(obj_, leaf, 1.0f, 0.0f, 1.0f, 0, 0, false);
        ASSERT_EQ(AnimState(leaf).goalWeight, 1.0f);
    }
    RunLines(kTunnelBones);
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));

    const float root[3] = {0, 0, -5};
    const float spine[3] = {45, 0, 10}; // its centre (75, 0, 10) lies beyond the wall
    const float hip[3] = {0, 20, 0};    // its centre (5, 20, 0) is in sight
    Snap(body, 0, root, kIdentity);
    Snap(body, 1, spine, kHalfTurnZ); // mirrored: its physics x is the world's
    Snap(body, 2, hip, kIdentity);
    Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));
    // A bone hidden behind the wall is not a failure in itself: it is moved and the test still
    // passes.
    ASSERT_TRUE(Ragdoll_TunnelTest(body));

    // The wall's face is 50 of the 75 along x: 0.8 of that clear part of the way to the centre.
    const float pulled[3] = {root[0] + 0.8f * (2.0f / 3.0f) * 75.0f, 0.0f,
                             root[2] + 0.8f * (2.0f / 3.0f) * 15.0f};
    float pos[3], axis[3][3];
    Position(body->bones[1].rigidBody, pos, axis);
    ExpectVecNear(pos, pulled, 0.15f, "pulled back");
    // Only the position changes when a bone is pulled back.
    const float x[3] = {1, 0, 0};
    ExpectVecNear(axis[0], x, 1e-5f, "orientation kept");
    Position(body->bones[2].rigidBody, pos);
    ExpectVecNear(pos, hip, 1e-4f, "in sight, left alone");
    Position(body->bones[0].rigidBody, pos);
    ExpectVecNear(pos, root, 1e-4f, "root");
    // Every bone but the root sweeps from the root at the library's first step.
    for (int i = 1; i < 3; ++i)
        ExpectVecNear(Phys_GetUserData(body->bones[i].rigidBody)->savedPos, root, 0.0f, "last position");
    EXPECT_TRUE(body->m_bpg->get_flag(BPB_FLAG_RECOMPUTE_XFORM));
    // The animation lets go of the skeleton from the root, over 0.2 s.
    for (unsigned int leaf : {1u, 2u})
    {
        EXPECT_EQ(AnimState(leaf).goalWeight, 0.0f) << leaf;
        EXPECT_FLOAT_EQ(AnimState(leaf).goalTime, 0.2f) << leaf;
        EXPECT_EQ(AnimState(leaf).weight, 1.0f) << leaf << " blends out, not cut";
    }
}

// The root alone would be accepted here, as the second root case shows. It is the lines from the
// root to the other bones that fail, because they begin inside the wall.
TEST_F(RagdollPhysicsTest, ABoneSeenFromARootInsideAWallFails)
{
    Skeleton(kTunnelSkeleton, kStand, 0.0f);
    RunLines(kTunnelBones);
    RagdollBody* body = Body();
    ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
    const float root[3] = {55, 0, 0}; // its own segment reaches open space
    // Both bones and their centres lie beyond x 60, out in the open, so the failure comes from the
    // root's position and not from theirs.
    const float spine[3] = {70, 0, 0};
    const float hip[3] = {80, 0, 0};
    Snap(body, 0, root, kIdentity);
    Snap(body, 1, spine, kHalfTurnZ);
    Snap(body, 2, hip, kIdentity);
    Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));
    EXPECT_FALSE(Ragdoll_TunnelTest(body));
    // A failed test must not hand the group on to be pushed out of the world.
    EXPECT_FALSE(body->m_bpg->get_flag(BPB_FLAG_RECOMPUTE_XFORM));
}

// Two capsules of one body laid across each other, in a world without gravity: they push each other
// apart only when a self pair lists them.
TEST_F(RagdollPhysicsTest, CapsulesOfOneBodyMeetOnlyThroughTheirPairs)
{
    Skeleton(kTunnelSkeleton, kStand, 0.0f);
    // With no gravity and no joint between the two bones, contact between the capsules is the only
    // thing left that should move them.
    Dvar_SetFloatByName("phys_gravity", 0.0f);
    for (const bool paired : {false, true})
    {
        SCOPED_TRACE(paired ? "paired" : "not paired");
        // Clearing first makes the second round start from an empty definition, so that its bones
        // are again numbers 0 and 1, as the pair line expects.
        std::vector<std::string> lines = {"ragdoll_clear 1", kTunnelBones[0], kTunnelBones[1]};
        if (paired)
            lines.push_back("ragdoll_selfpair 1 0 1");
        RunLines(lines);
        RagdollBody* body = Body();
        ASSERT_TRUE(Ragdoll_CreateBodyPhysics(body));
        // The root's capsule covers x -15 to 15 at y -300 and height 15. The spine starts at x -10
        // on that very line, so the two overlap from the first step.
        const float root[3] = {0, -300, 0};     // its capsule runs along x at height 15
        const float spine[3] = {-10, -300, 15}; // along y from the root's capsule
        Snap(body, 0, root, kIdentity);
        Snap(body, 1, spine, kYaw90);
        Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));

        // Starts the physics clock at 1000 ms. The loop then advances it in 16 ms steps to 1320,
        // which gives a contact time to act.
        Phys_LevelLoaded(1000);
        for (int t = 1; t <= 20; ++t)
            Phys_RunToTime(1000 + 16 * t);
        float a[3], b[3];
        Position(body->bones[0].rigidBody, a);
        Position(body->bones[1].rigidBody, b);
        // The movement of both bodies summed over all axes, so it does not matter which of them is
        // pushed or in which direction.
        const float moved = std::fabs(a[0] - root[0]) + std::fabs(a[1] - root[1]) +
                            std::fabs(a[2] - root[2]) + std::fabs(b[0] - spine[0]) +
                            std::fabs(b[1] - spine[1]) + std::fabs(b[2] - spine[2]);
        if (paired)
            EXPECT_GT(moved, 0.5f);
        else
            EXPECT_LT(moved, 1e-3f);
        // The physics is removed before the slot is freed, so that the next round can take a body
        // with nothing attached to it.
        Ragdoll_RemoveBodyPhysics(body);
        Ragdoll_FreeBody(Ragdoll_BodyHandle(body));
    }
}
} // namespace
