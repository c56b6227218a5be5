// Client poses: the per-frame skeleton buffer, the bone controllers of each kind and the root placed in the
// skeleton space; head icons and the actors' records, trees and look-at.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_parts.h"
#include "bgame/bg_weapons_def.h"
#include "cg_fixture.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_players.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_view.h"
#include "client/cl_main.h"
#include "client/cl_pose.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "effects/fx_beam.h"
#include "game_script/scr_const.h"
#include "render/r_model_pose.h"
#include "render/r_scene.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/dobj_systems.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "tools/cm_builder.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
class CgPoseTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        savedConst_ = StartDObjSystems();
        scr_const.j_head = Name("j_head");
        scr_const.tag_aim = Name("tag_aim");
        scr_const.tag_aim_animated = Name("tag_aim_animated");
        scr_const.tag_flash = Name("tag_flash");
        CL_ResetSkeletonCache(0);
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        CgTest::TearDown();
    }

    static uint16_t Name(const char* text)
    {
        return static_cast<uint16_t>(SL_GetString(text, 0, SCRIPTINSTANCE_SERVER));
    }

    // A root and a chain of bones, each `step` up from the one before (bone i at z = i * step).
    DObj_s* Chain(int entnum, std::vector<const char*> names, float step = 10.0f, XAnimTree_s* tree = nullptr)
    {
        std::vector<uint16_t> ids;
        std::vector<uint8_t> parents;
        std::vector<float> trans;
        std::vector<std::array<float, 3>> modelSpace;
        for (size_t i = 0; i < names.size(); ++i)
        {
            ids.push_back(Name(names[i]));
            modelSpace.push_back({0.0f, 0.0f, step * static_cast<float>(i)});
            if (i == 0)
                continue;
            parents.push_back(1);
            trans.insert(trans.end(), {0.0f, 0.0f, step});
        }
        XModel& model = store_.Build("chain", ids, parents, trans, modelSpace, 30.0f);
        DObjModel_s list{&model, 0, false};
        return Com_ClientDObjCreate(&list, 1, tree, entnum, 0);
    }

    centity_s& Ent(int number, int eType)
    {
        centity_s& e = cg_entitiesArray[0][number];
        e.nextState.number = number;
        e.nextState.eType = eType;
        e.pose.eType = static_cast<uint8_t>(eType);
        e.pose.localClientNum = 0;
        return e;
    }

    static void Bits(int* partBits, std::initializer_list<int> bones)
    {
        for (int w = 0; w < 4; ++w)
            partBits[w] = 0;
        for (int b : bones)
            partBits[b >> 5] |= static_cast<int>(0x80000000u >> (b & 31));
    }

    static void WorldPos(const centity_s& e, DObj_s* obj, int bone, float* out)
    {
        float axis[3][3];
        ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&e.pose, obj, bone, axis, out));
    }

    int Warnings()
    {
        const std::string text = ConsoleText(CON_CHANNEL_CLIENT);
        int count = 0;
        for (size_t at = text.find("CL_SKEL_MEMORY_SIZE exceeded"); at != std::string::npos;
             at = text.find("CL_SKEL_MEMORY_SIZE exceeded", at + 1))
            ++count;
        return count;
    }

    // A tree over a set of one leaf.
    XAnimTree_s* LeafTree()
    {
        auto alloc = [](int size) -> void*
        {
            treeBlocks_.emplace_back(new char[static_cast<size_t>(size)]());
            return treeBlocks_.back().get();
        };
        XAnim_s* anims = XAnimCreateAnims("leaf", 1, alloc);
        anims->entries[0].bCreated = 1;
        anims->entries[0].parts = &leafParts_;
        leafParts_.name = "leaf";
        leafParts_.bLoop = true;
        return XAnimCreateTree(anims, alloc);
    }

    XModelStore store_;
    scr_const_t savedConst_{};
    XAnimParts leafParts_{};
    static inline std::vector<std::unique_ptr<char[]>> treeBlocks_;
};

TEST_F(CgPoseTest, ASkeletonIsBuiltOnceAFrameAndGrowsIntoTheSameMemory)
{
    centity_s& e = Ent(5, ET_GENERAL);
    DObj_s* obj = Chain(5, {"root", "b1", "b2", "b3"});
    e.pose.origin[0] = 100.0f;
    e.pose.angles[1] = 90.0f;
    cg().refdef.viewOffset[0] = 60.0f; // skeletons are kept relative to the view offset

    int bits[4];
    Bits(bits, {1});
    DObjAnimMat* first = CG_DObjCalcPose(&e.pose, obj, bits);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(clients[0].skelMemPos, 4 * 32);
    EXPECT_TRUE(DObjSkelIsBoneUpToDate(obj, 1));
    EXPECT_FALSE(DObjSkelIsBoneUpToDate(obj, 3));
    // The root sits at the pose less the view offset; its bone comes back to the world with it.
    EXPECT_FLOAT_EQ(first[0].trans[0], 40.0f);
    float pos[3];
    WorldPos(e, obj, 1, pos);
    EXPECT_NEAR(pos[0], 100.0f, 1e-4f);
    EXPECT_NEAR(pos[2], 10.0f, 1e-4f);

    // The same request again does no work; more bones go into the same skeleton without memory.
    const DObjAnimMat before = first[1];
    e.pose.origin[0] = 500.0f; // a pose that moves within the frame does not move what is built
    Bits(bits, {1});
    DObjAnimMat* again = nullptr;
    EXPECT_EQ(CL_DObjCreateSkelForBones(obj, bits, &again), 1);
    EXPECT_EQ(again, first);
    Bits(bits, {3});
    EXPECT_EQ(CG_DObjCalcPose(&e.pose, obj, bits), first);
    EXPECT_EQ(clients[0].skelMemPos, 4 * 32);
    EXPECT_EQ(std::memcmp(&before, &first[1], sizeof(before)), 0);
    WorldPos(e, obj, 3, pos);
    EXPECT_NEAR(pos[0], 100.0f, 1e-4f); // the root was set once this frame
    EXPECT_NEAR(pos[2], 30.0f, 1e-4f);

    // The next frame starts the buffer again and places the root anew.
    CL_ResetSkeletonCache(0);
    EXPECT_EQ(clients[0].maxSkelMemPos, 4 * 32);
    WorldPos(e, obj, 3, pos);
    EXPECT_NEAR(pos[0], 500.0f, 1e-3f);
    EXPECT_EQ(clients[0].skelMemPos, 4 * 32);
}

// The renderer bounds an object of its scene by the boxes of the bones its drawn surfaces use, each moved by
// its posed matrix and raised back by the frame's view offset; the claim on the work holds for the frame.
TEST_F(CgPoseTest, TheRendererBoundsAPosedObjectByTheBonesItsSurfacesUse)
{
    centity_s& e = Ent(6, ET_GENERAL);
    DObj_s* obj = Chain(6, {"root", "b1", "b2"});
    e.pose.origin[0] = 100.0f;
    cg().refdef.viewOffset[0] = 60.0f;
    scene->def.viewOffset[0] = 60.0f;
    XModel* model = DObjGetModel(obj, 0);
    model->numLods = 1;
    model->lodInfo[0] = {1000.0f, 1, 0, {}};
    Bits(model->lodInfo[0].partBits, {0, 2}); // bone 1 carries no surface of the level
    XBoneInfo* info = model->boneInfo;
    info[0].bounds[0][0] = info[0].bounds[0][1] = info[0].bounds[0][2] = -1.0f;
    info[0].bounds[1][0] = info[0].bounds[1][1] = info[0].bounds[1][2] = 1.0f;
    info[1].bounds[0][0] = info[1].bounds[0][1] = info[1].bounds[0][2] = -50.0f;
    info[1].bounds[1][0] = info[1].bounds[1][1] = info[1].bounds[1][2] = 50.0f;
    info[2].bounds[0][0] = info[2].bounds[0][1] = -2.0f;
    info[2].bounds[0][2] = 0.0f;
    info[2].bounds[1][0] = info[2].bounds[1][1] = 2.0f;
    info[2].bounds[1][2] = 3.0f;

    GfxSceneEntity ent = {};
    ent.obj = obj;
    ent.info.pose = &e.pose;
    ent.placement.base.origin[0] = 100.0f;
    ent.placement.scale = 1.0f;
    GfxSceneEntity* local = nullptr;
    const DObj_s* got = nullptr;
    DObjAnimMat* bones = R_UpdateSceneEntBounds(&ent, &local, &got, 0);
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(ent.cull.state, uint32_t(CULL_STATE_BOUNDED));
    EXPECT_EQ(local, &ent);
    EXPECT_EQ(got, obj);
    EXPECT_EQ(ent.cull.lods[0], 0);
    const float mins[3] = {98.0f, -2.0f, -1.0f}, maxs[3] = {102.0f, 2.0f, 23.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(ent.cull.mins[i], mins[i], 1e-4f) << i;
        EXPECT_NEAR(ent.cull.maxs[i], maxs[i], 1e-4f) << i;
    }

    // A second request does not do the work again: without waiting it gets nothing, waiting the bones.
    EXPECT_EQ(R_UpdateSceneEntBounds(&ent, &local, &got, 0), nullptr);
    EXPECT_EQ(local, nullptr);
    EXPECT_EQ(R_UpdateSceneEntBounds(&ent, &local, &got, 1), bones);
    EXPECT_EQ(local, &ent);

    // An object past its model's last level of detail has nothing to draw and is never posed.
    DObj_s* far = Chain(7, {"root", "b1"});
    DObjGetModel(far, 0)->numLods = 1;
    DObjGetModel(far, 0)->lodInfo[0] = {0.0f, 1, 0, {}};
    GfxSceneEntity farEnt = {};
    farEnt.obj = far;
    farEnt.info.pose = &Ent(7, ET_GENERAL).pose;
    farEnt.placement.scale = 1.0f;
    const int skelUsed = clients[0].skelMemPos;
    EXPECT_EQ(R_UpdateSceneEntBounds(&farEnt, &local, &got, 0), nullptr);
    EXPECT_EQ(farEnt.cull.state, uint32_t(CULL_STATE_DONE));
    EXPECT_EQ(farEnt.cull.lods[0], -1);
    EXPECT_EQ(clients[0].skelMemPos, skelUsed);
    EXPECT_EQ(R_UpdateSceneEntBounds(&farEnt, &local, &got, 1), nullptr);
}

TEST_F(CgPoseTest, AnExhaustedBufferGivesNoSkeletonAndOneWarningAFrame)
{
    centity_s& a = Ent(5, ET_GENERAL);
    centity_s& b = Ent(6, ET_GENERAL);
    DObj_s* objA = Chain(5, {"root", "b1"});
    DObj_s* objB = Chain(6, {"root", "b1"});
    clients[0].skelMemPos = CL_SKEL_MEMORY_SIZE - 16 - 48; // 48 bytes left: a 64-byte skeleton does not fit
    int bits[4];
    Bits(bits, {1});
    EXPECT_EQ(CG_DObjCalcPose(&a.pose, objA, bits), nullptr);
    Bits(bits, {1});
    EXPECT_EQ(CG_DObjCalcPose(&b.pose, objB, bits), nullptr);
    float axis[3][3];
    float pos[3];
    EXPECT_EQ(CG_DObjGetWorldBoneMatrix(&a.pose, objA, 1, axis, pos), 0);
    EXPECT_EQ(Warnings(), 1);
    // A small block that would have fitted fails too: the position ran past the end.
    EXPECT_EQ(CL_AllocSkelMemory(16), nullptr);

    CL_ResetSkeletonCache(0);
    Bits(bits, {1});
    EXPECT_NE(CG_DObjCalcPose(&a.pose, objA, bits), nullptr);
    clients[0].skelMemPos = CL_SKEL_MEMORY_SIZE;
    Bits(bits, {1});
    EXPECT_EQ(CG_DObjCalcPose(&b.pose, objB, bits), nullptr);
    EXPECT_EQ(Warnings(), 1); // one more, in the new frame
}

TEST_F(CgPoseTest, EachKindsControllersTurnOnlyTheirBones)
{
    // A player without controllers keeps its bones but is still placed.
    centity_s& player = Ent(1, ET_PLAYER);
    DObj_s* playerObj = Chain(1, {"root", "back_low", "back_mid", "back_up", "neck", "head", "pelvis"}, 5.0f);
    player.pose.origin[1] = 20.0f;
    player.pose.player.control = nullptr;
    float pos[3];
    WorldPos(player, playerObj, 5, pos);
    EXPECT_NEAR(pos[1], 20.0f, 1e-4f);
    EXPECT_NEAR(pos[2], 25.0f, 1e-4f);
    // With them, the neck turns the head above it; the root takes the origin offset.
    CL_ResetSkeletonCache(0);
    clientControllers_t control{};
    control.angles[3][1] = 90.0f; // neck yaw
    control.tag_origin_offset[2] = 7.0f;
    player.pose.player.control = &control;
    for (int i = 0; i < 6; ++i)
        player.pose.player.tag[i] = static_cast<unsigned char>(i + 1);
    float axis[3][3];
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&player.pose, playerObj, 5, axis, pos));
    EXPECT_NEAR(axis[0][1], 1.0f, 1e-4f); // head faces +y
    EXPECT_NEAR(pos[2], 32.0f, 1e-4f);    // 25 up the chain and 7 of origin offset

    // A turret nobody uses aims by its pitch less the barrel's, the barrel by its own.
    centity_s& gun = Ent(2, ET_MG42);
    DObj_s* gunObj = Chain(2, {"root", "tag_aim", "tag_flash"});
    gun.pose.turret.playerUsing = false;
    gun.pose.turret.angles = {10.0f, 0.0f, 4.0f};
    gun.pose.turret.tag_aim = 1;
    gun.pose.turret.tag_aim_animated = 255;
    gun.pose.turret.tag_flash = 2;
    float angles[3];
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&gun.pose, gunObj, 1, axis, pos));
    AxisToAngles(axis, angles);
    EXPECT_NEAR(angles[0], 6.0f, 1e-3f);
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&gun.pose, gunObj, 2, axis, pos));
    AxisToAngles(axis, angles);
    EXPECT_NEAR(angles[0], 10.0f, 1e-3f);
    // Used by the player, it follows the view relative to the pose, brought into [-180, 180).
    CL_ResetSkeletonCache(0);
    const float view[3] = {5.0f, 350.0f, 0.0f};
    gun.pose.angles[1] = 20.0f;
    gun.pose.turret.playerUsing = true;
    gun.pose.turret.viewAngles = view;
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&gun.pose, gunObj, 1, axis, pos));
    AxisToAngles(axis, angles);
    EXPECT_NEAR(angles[0], 5.0f, 1e-3f);
    EXPECT_NEAR(AngleDelta(angles[1], 0.0f), -10.0f, 1e-3f); // 20 of the pose and -30 of aim
}

TEST_F(CgPoseTest, AnActorTurnsItsHeadOnlyWhenAskedAndAProneOneTiltsItsRoot)
{
    centity_s& actor = Ent(3, ET_ACTOR);
    DObj_s* obj = Chain(3, {"root", "spine", "j_head", "hat"});
    actor.pose.actor.proneType = 0;
    actor.pose.actor.headBone = 2;
    float axis[3][3];
    float pos[3];
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&actor.pose, obj, 3, axis, pos));
    EXPECT_NEAR(axis[0][0], 1.0f, 1e-5f); // all zero: the head stays the animation's
    EXPECT_NEAR(pos[2], 30.0f, 1e-4f);

    CL_ResetSkeletonCache(0);
    actor.pose.actor.height_or_yaw = 90.0f;
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&actor.pose, obj, 3, axis, pos));
    EXPECT_NEAR(axis[0][1], 1.0f, 1e-4f); // the head and what it carries face +y

    // Prone with pitch 90: the body lies forward, raised by its height.
    CL_ResetSkeletonCache(0);
    actor.pose.actor.proneType = 1;
    actor.pose.actor.pitch = 90.0f;
    actor.pose.actor.height_or_yaw = 4.0f;
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&actor.pose, obj, 1, axis, pos));
    EXPECT_NEAR(pos[0], 10.0f, 1e-3f);
    EXPECT_NEAR(pos[2], 4.0f, 1e-3f);
}

TEST_F(CgPoseTest, AScriptVehicleWheelHangsByItsTraceFraction)
{
    centity_s& car = Ent(4, ET_VEHICLE);
    DObj_s* obj = Chain(4, {"root", "wheel", "hub"}, 20.0f);
    CEntVehicleInfo& v = car.pose.vehicle;
    std::memset(v.wheelBoneIndex, 254, sizeof(v.wheelBoneIndex));
    v.tag_body = v.tag_turret = v.tag_barrel = 254;
    std::memset(v.tag_gunner_turret, 254, sizeof(v.tag_gunner_turret));
    std::memset(v.tag_gunner_barrel, 254, sizeof(v.tag_gunner_barrel));
    v.wheelBoneIndex[2] = 1;
    v.time = 10.0f;
    struct Case
    {
        unsigned short fraction;
        float lift;
    };
    for (const Case& c : {Case{65535, -10.0f}, Case{0, 10.0f}, Case{52428, 0.0f}})
    {
        SCOPED_TRACE(c.fraction);
        CL_ResetSkeletonCache(0);
        v.wheelFraction[2] = c.fraction;
        float pos[3];
        WorldPos(car, obj, 1, pos);
        EXPECT_NEAR(pos[2], 20.0f + c.lift, 1e-3f);
    }
    // A spinning wheel turns its children, not itself; only the front two steer.
    CL_ResetSkeletonCache(0);
    v.wheelFraction[2] = 0;
    v.steerPitch = 16384; // 90 degrees
    v.steerYaw = 8192;
    float axis[3][3];
    float pos[3];
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&car.pose, obj, 2, axis, pos));
    EXPECT_NEAR(axis[0][2], -1.0f, 1e-4f); // pitched down 90
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&car.pose, obj, 1, axis, pos));
    EXPECT_NEAR(axis[0][0], 1.0f, 1e-4f);
}

TEST_F(CgPoseTest, TheRendererMarksOfAPose)
{
    cpose_t pose{};
    CG_UsedDObjCalcPose(&pose);
    EXPECT_EQ(pose.cullIn, 1);
    CG_CullIn(&pose);
    CG_UsedDObjCalcPose(&pose);
    EXPECT_EQ(pose.cullIn, 2);
}

TEST_F(CgPoseTest, AHeadIconSitsAboveTheHeadOrTheOrigin)
{
    cg().snap = &cg().activeSnapshots[0];
    cg().nextSnap = &cg().activeSnapshots[1];
    cg().nextSnap->ps.clientNum = 0;
    centity_s& other = Ent(2, ET_PLAYER);
    other.pose.origin[2] = 100.0f;
    Material* material = reinterpret_cast<Material*>(0x10);
    struct Case
    {
        bool constant;
        bool head;
        float z;
        float radius;
        int flags;
    };
    for (const Case& c : {Case{false, false, 182.0f, 18.0f, 0}, Case{true, false, 182.0f, 0.0043f * 18.0f, 3},
                          Case{false, true, 141.0f, 18.0f, 0}})
    {
        SCOPED_TRACE(c.z);
        SCOPED_TRACE(c.flags);
        if (c.head)
            Chain(2, {"root", "j_head"}, 20.0f);
        CL_ResetSkeletonCache(0);
        FX_SpriteBegin();
        CG_AddPlayerSpriteDrawSurf(0, &other, material, 8.0f, 0.0f, c.constant);
        const FxSpriteList* list = FX_SpriteGetInfo();
        ASSERT_EQ(list->spriteCount, 1);
        const FxSprite& sprite = list->sprites[0];
        EXPECT_EQ(sprite.material, material);
        EXPECT_FLOAT_EQ(sprite.pos[0], 0.0f);
        EXPECT_FLOAT_EQ(sprite.pos[1], 0.0f);
        EXPECT_FLOAT_EQ(sprite.pos[2], c.z);
        EXPECT_FLOAT_EQ(sprite.radius, c.radius);
        EXPECT_EQ(sprite.flags, c.flags);
        for (unsigned char byte : sprite.rgbaColor)
            EXPECT_EQ(byte, 255);
    }
    // The snapshot's own player gets none unless it is seen from outside.
    centity_s& self = Ent(0, ET_PLAYER);
    FX_SpriteBegin();
    CG_AddPlayerSpriteDrawSurf(0, &self, material, 8.0f, 0.0f, false);
    EXPECT_EQ(FX_SpriteGetInfo()->spriteCount, 0);
    cg().renderingThirdPerson = 1;
    CG_AddPlayerSpriteDrawSurf(0, &self, material, 8.0f, 0.0f, false);
    EXPECT_EQ(FX_SpriteGetInfo()->spriteCount, 1);
}

TEST_F(CgPoseTest, ActorRecordsAnswerOnlyForActorsAndCorpsesTakeTheActorsTree)
{
    centity_s& actor = Ent(8, ET_ACTOR);
    actor.nextState.lerp.u.actor.index = 3;
    cg().bgs.actorinfo[3].animScriptedAnim = 12;
    cg().bgs.actorinfo[3].attachedEntNum = 9;
    EXPECT_EQ(CG_ActorInfoForEntity(0, 8), &cg().bgs.actorinfo[3]);
    EXPECT_EQ(CG_ActorEntityScriptedAnim(0, 8), 12);
    // Linked only with a link record, and never to a mounted gun.
    EXPECT_FALSE(CG_ActorEntityLinked(0, &actor));
    actor.linkInfo = reinterpret_cast<cLinkInfo_s*>(0x10);
    Ent(9, ET_SCRIPTMOVER);
    EXPECT_TRUE(CG_ActorEntityLinked(0, &actor));
    Ent(9, ET_MG42);
    EXPECT_FALSE(CG_ActorEntityLinked(0, &actor));
    actor.linkInfo = nullptr;

    centity_s& corpse = Ent(10, ET_ACTOR_CORPSE);
    corpse.nextState.lerp.u.actor.index = 2;
    EXPECT_EQ(CG_ActorInfoForEntity(0, 10), nullptr);
    EXPECT_EQ(CG_ActorEntityScriptedAnim(0, 10), 0);
    EXPECT_EQ(CG_ActorInfoForEntity(0, 9), nullptr);

    XAnimTree_s* actorTree = reinterpret_cast<XAnimTree_s*>(0x100);
    XAnimTree_s* corpseTree = reinterpret_cast<XAnimTree_s*>(0x200);
    cg().bgs.actorinfo[3].pXAnimTree = actorTree;
    cgsArray[0].actorCorpseInfo[2].pXAnimTree = corpseTree;
    CG_ActorBecomeCorpse(0, &corpse, 3);
    EXPECT_EQ(cgsArray[0].actorCorpseInfo[2].pXAnimTree, actorTree);
    EXPECT_EQ(cg().bgs.actorinfo[3].pXAnimTree, corpseTree);
    // Out-of-range slots swap nothing.
    corpse.nextState.lerp.u.actor.index = 16;
    CG_ActorBecomeCorpse(0, &corpse, 3);
    EXPECT_EQ(cg().bgs.actorinfo[3].pXAnimTree, corpseTree);
    cg().bgs.actorinfo[3].pXAnimTree = nullptr;
    cgsArray[0].actorCorpseInfo[2].pXAnimTree = nullptr;
}

TEST_F(CgPoseTest, AnActorsLookBlendsInOverASecondAndOutAgain)
{
    centity_s& actor = Ent(8, ET_ACTOR);
    Chain(8, {"root", "neck", "j_head"});
    centity_s& target = Ent(9, ET_GENERAL);
    target.nextState.lerp.pos.trBase[0] = 100.0f;
    actor.nextState.lerp.u.actor.index = 1;
    actorInfo_t& info = cg().bgs.actorinfo[1];
    info.infoValid = 1;
    info.lastLookAtEntNum = CG_ENTNUM_NONE;
    info.lookAtEntNum = 9;
    cg().frametime = 50;
    cg().time = 1000;
    for (int frame = 0; frame < 20; ++frame)
    {
        CL_ResetSkeletonCache(0);
        cg().time += 50;
        CG_Actor_PreControllers(0, &actor);
        EXPECT_LE(info.lookAtBlend, 0.8f + 0.04f + 1e-5f);
    }
    EXPECT_EQ(info.lastLookAtEntNum, 9);
    EXPECT_EQ(actor.pose.actor.headBone, 2);
    EXPECT_NEAR(info.lookAtBlend, 0.8f, 1e-4f); // 20 frames of 0.04
    CL_ResetSkeletonCache(0);
    CG_Actor_PreControllers(0, &actor);
    EXPECT_FLOAT_EQ(info.lookAtBlend, 0.8f);
    // A new target waits for the look to end; clearing it blends back at 0.8 a second.
    info.lookAtEntNum = CG_ENTNUM_NONE;
    int frames = 0;
    while (info.lastLookAtEntNum != CG_ENTNUM_NONE && frames < 100)
    {
        CL_ResetSkeletonCache(0);
        cg().time += 50;
        CG_Actor_PreControllers(0, &actor);
        ++frames;
    }
    EXPECT_EQ(info.lastLookAtEntNum, CG_ENTNUM_NONE);
    EXPECT_EQ(info.lookAtBlend, 0.0f);
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 23);
    // With no look the head is the animation's.
    EXPECT_EQ(actor.pose.actor.pitch, 0.0f);
    EXPECT_EQ(actor.pose.actor.height_or_yaw, 0.0f);
}
} // namespace

#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "game/g_local.h"
#include "game_script/scr_data.h"
#include "render/render.h"

namespace
{
// Actors with an animation set of a root blend over two leaves, their records, and a server tree.
class CgActorTest : public CgPoseTest
{
  protected:
    void SetUp() override
    {
        CgPoseTest::SetUp();
        anims_ = XAnimCreateAnims("generic_human", 3, Alloc);
        for (unsigned i : {1u, 2u})
        {
            anims_->entries[i].bCreated = 1;
            anims_->entries[i].parts = &parts_;
        }
        parts_.name = "idle";
        parts_.bLoop = true;
        XAnimBlend(anims_, 0, "root", 1, 2, 0);
        cgsArray[0].generic_human.tree.anims = anims_;
        body_ = &store_.Build("body", {Name("root"), Name("j_head")}, {1}, {0, 0, 60},
                              {{0, 0, 0}, {0, 0, 60}}, 40.0f);
        helmet_ = &store_.Build("helmet", {Name("helmet_root")}, {}, {}, {{0, 0, 0}}, 10.0f);
        models_ = this;
        r_registerModelHook = [](const char* name) -> XModel*
        {
            if (!std::strcmp(name, "body"))
                return models_->body_;
            if (!std::strcmp(name, "helmet"))
                return models_->helmet_;
            return nullptr;
        };
        actor_ = &Ent(8, ET_ACTOR);
        actor_->nextValid = 1;
        actor_->nextState.weapon = 3;
        actor_->nextState.lerp.u.actor.index = 1;
        info_ = &cg().bgs.actorinfo[1];
        info_->infoValid = 1;
        info_->nextValid = 1;
        std::strcpy(info_->model, "body");
        std::strcpy(info_->attachModelNames[0], "helmet");
        std::strcpy(info_->attachTagNames[0], "j_head");
        info_->pXAnimTree = XAnimCreateTree(anims_, Alloc);
    }
    void TearDown() override
    {
        r_registerModelHook = nullptr;
        level.actors = nullptr;
        level.num_entities = 0;
        g_entities[8] = gentity_s{};
        g_scr_data.actorXAnimTrees[0] = nullptr;
        for (auto& block : blocks_)
            delete[] block;
        blocks_.clear();
        CgPoseTest::TearDown();
    }
    static void* Alloc(int size)
    {
        char* block = new char[static_cast<size_t>(size)]();
        blocks_.push_back(block);
        return block;
    }

    static inline std::vector<char*> blocks_;
    static inline CgActorTest* models_ = nullptr;
    XAnim_s* anims_ = nullptr;
    XAnimParts parts_{};
    XModel* body_ = nullptr;
    XModel* helmet_ = nullptr;
    centity_s* actor_ = nullptr;
    actorInfo_t* info_ = nullptr;
};

TEST_F(CgActorTest, TheObjectIsRebuiltOnlyWhenItsModelsOrWeaponChange)
{
    CG_UpdateActorDObj(0, actor_);
    DObj_s* obj = Com_GetClientDObj(8, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetNumModels(obj), 2);
    EXPECT_EQ(DObjGetTree(obj), info_->pXAnimTree);
    EXPECT_EQ(info_->iDObjWeapon, 3);
    EXPECT_EQ(info_->animsDirty, 1);

    info_->animsDirty = 0;
    CG_UpdateActorDObj(0, actor_);
    EXPECT_EQ(Com_GetClientDObj(8, 0), obj);
    EXPECT_EQ(info_->animsDirty, 0);

    actor_->nextState.weapon = 4;
    CG_UpdateActorDObj(0, actor_);
    EXPECT_EQ(info_->iDObjWeapon, 4);
    EXPECT_EQ(info_->animsDirty, 1);
    info_->dobjDirty = 1;
    CG_UpdateActorDObj(0, actor_);
    EXPECT_EQ(info_->dobjDirty, 0);

    // A record without a model frees the object; the next one with a model builds it again.
    info_->model[0] = '\0';
    CG_UpdateActorDObj(0, actor_);
    EXPECT_EQ(Com_GetClientDObj(8, 0), nullptr);
    std::strcpy(info_->model, "body");
    info_->attachModelNames[0][0] = '\0';
    actor_->firstAnimationTime = 50;
    CG_ResetActorEntity(0, &cg(), actor_);
    ASSERT_NE(Com_GetClientDObj(8, 0), nullptr);
    EXPECT_EQ(DObjGetNumModels(Com_GetClientDObj(8, 0)), 1);
    EXPECT_EQ(actor_->firstAnimationTime, 0);

    // Not in the snapshot, or its record not: nothing changes.
    info_->nextValid = 0;
    info_->model[0] = '\0';
    CG_UpdateActorDObj(0, actor_);
    EXPECT_NE(Com_GetClientDObj(8, 0), nullptr);
}

TEST_F(CgActorTest, TheClientTreeMirrorsTheServersAfterEachSnapshot)
{
    CG_UpdateActorDObj(0, actor_);
    DObj_s* obj = Com_GetClientDObj(8, 0);
    ASSERT_NE(obj, nullptr);

    // The server's actor 0 on entity 8, its tree driven through an object of its own.
    level.actors = g_actors;
    level.num_entities = 9;
    g_entities[8].r.inuse = 1;
    g_entities[8].s.eType = ET_ACTOR;
    g_entities[8].s.lerp.u.actor.actorNum = 0;
    XAnimTree_s* serverTree = XAnimCreateTree(anims_, Alloc);
    g_scr_data.actorXAnimTrees[0] = serverTree;
    XModel& serverModel = store_.Build("server_body", {Name("root")}, {}, {}, {{0, 0, 0}}, 40.0f);
    DObjModel_s list{&serverModel, 0, false};
    DObj_s* serverObj = Com_ClientDObjCreate(&list, 1, serverTree, 100, 0);
    XAnimSetCompleteGoalWeight(serverObj, 2, 0.75f, 0.0f, 1.0f, 0, 0, false);

    CG_UpdateActorAnims(0, actor_);
    EXPECT_EQ(DObjGetTree(obj), info_->pXAnimTree);
    EXPECT_FLOAT_EQ(XAnimGetWeight(info_->pXAnimTree, 2), XAnimGetWeight(serverTree, 2));
    EXPECT_FLOAT_EQ(XAnimGetTime(info_->pXAnimTree, 2), XAnimGetTime(serverTree, 2));
    EXPECT_GT(XAnimGetWeight(info_->pXAnimTree, 2), 0.0f);

    // The actor dies: its corpse slot takes the tree and keeps playing it.
    XAnimTree_s* tree = info_->pXAnimTree;
    actor_->nextState.eType = ET_ACTOR_CORPSE;
    actor_->nextState.lerp.u.actor.index = 5;
    CG_ActorBecomeCorpse(0, actor_, 1);
    EXPECT_EQ(cgsArray[0].actorCorpseInfo[5].pXAnimTree, tree);
    EXPECT_EQ(CG_GetActorAnimTree(0, actor_), tree);
    Com_SafeClientDObjFree(100, 0);
    cgsArray[0].actorCorpseInfo[5].pXAnimTree = nullptr;
}

TEST_F(CgActorTest, TheHeadNeverTurnsMoreThan45DegreesFromTheBody)
{
    CG_UpdateActorDObj(0, actor_);
    centity_s& target = Ent(9, ET_GENERAL);
    info_->lastLookAtEntNum = CG_ENTNUM_NONE;
    info_->lookAtEntNum = 9;
    cg().frametime = 50;
    // The target straight behind is looked at from 45 degrees off; one at 30 degrees is looked at there.
    struct Case
    {
        float x, y, lookYaw;
    };
    for (const Case& c : {Case{-100.0f, 0.0f, 45.0f}, Case{86.6025f, 50.0f, 30.0f}})
    {
        SCOPED_TRACE(c.lookYaw);
        target.nextState.lerp.pos.trBase[0] = c.x;
        target.nextState.lerp.pos.trBase[1] = c.y;
        info_->lookAtBlend = 0.8f;
        info_->lastLookAtEntNum = 9;
        info_->lookAtBlendedIn = 1;
        CL_ResetSkeletonCache(0);
        CG_Actor_PreControllers(0, actor_);
        // The head's bone is unturned here: its wanted angles are those of the look in the body's frame.
        const float look[3] = {-90.0f, c.lookYaw, -90.0f};
        float quat[4];
        AnglesToQuat(look, quat);
        float axis[3][3];
        QuatToAxis(quat, axis);
        float want[3];
        AxisToAngles(axis, want);
        EXPECT_NEAR(actor_->pose.actor.height_or_yaw, LerpAngle(0.0f, want[1], 0.8f), 2e-2f);
        EXPECT_NEAR(actor_->pose.actor.pitch, LerpAngle(0.0f, want[0], 0.8f), 2e-2f);
    }
}

TEST_F(CgPoseTest, AWorldWeaponBuriedInAWallIsHiddenUnlessItsBaseIsSeen)
{
    XModel weapon{};
    weapon.mins[0] = -5.0f;
    weapon.maxs[0] = 15.0f;
    const float origin[3] = {0.0f, 0.0f, 50.0f};
    const float forward[3] = {1.0f, 0.0f, 0.0f};
    float start[3];
    float end[3];
    float length;
    CG_CalcWeaponVisTrace(&weapon, origin, forward, start, end, &length);
    EXPECT_EQ(length, 20.0f);
    EXPECT_EQ(start[0], -5.0f);
    EXPECT_EQ(end[0], 15.0f);

    struct Case
    {
        float along;   // fraction of the trace along the weapon
        float fromEye; // fraction of the trace from the eye to the weapon's base
        bool visible;
    };
    static Case current;
    pm_traceHook = [](trace_t* results, const float* traceStart, const float*, const float*, const float*,
                      int, int contentMask, const col_prim_t*, int)
    {
        *results = trace_t{};
        EXPECT_EQ(contentMask, 0x1001);
        results->fraction = traceStart[0] == -5.0f ? current.along : current.fromEye;
    };
    centity_s& player = Ent(1, ET_PLAYER);
    cg().refdef.vieworg[0] = -200.0f;
    for (const Case& c :
         {Case{0.5f, 0.5f, false}, Case{0.5f, 1.0f, true}, Case{0.9f, 0.5f, true}, Case{1.0f, 0.0f, true}})
    {
        current = c;
        EXPECT_EQ(CG_IsWeaponVisible(0, &player, &weapon, origin, forward), c.visible)
            << c.along << " " << c.fromEye;
    }
    pm_traceHook = nullptr;
}
} // namespace

namespace
{
TEST_F(CgPoseTest, APlayerIsDrawnInThirdPersonWithItsWeaponAndItsBurnSetsIn)
{
    // A world for the water trail's probe to find dry.
    auto map = CMB_Build(CMB_MovementDescription());
    CMB_Install(map.get());
    struct Unload
    {
        ~Unload() { CM_Shutdown(); }
    } unload;
    bgs = &cg().bgs;
    cg().bgs.animScriptData.numAnimations = 1;
    cg().snap = &cg().activeSnapshots[0];
    cg().nextSnap = &cg().activeSnapshots[1];
    cg().nextSnap->ps.clientNum = 0;
    cg().nextSnap->ps.otherFlags = 0x2;
    cg().predictedPlayerState.clientNum = 0;
    cg().time = 5000;
    for (int n : {0, 1})
    {
        centity_s& e = Ent(n, ET_PLAYER);
        e.nextState.clientNum = 0; // one client info on the client side
        e.nextValid = 1;
        cg().bgs.clientinfo[0].infoValid = 1;
        cg().bgs.clientinfo[0].attachedEntNum = CG_ENTNUM_NONE;
        Chain(n, {"root", "j_head"}, 10.0f, LeafTree());
    }
    centity_s& other = cg_entitiesArray[0][1];
    centity_s& self = cg_entitiesArray[0][0];

    // Hidden by its flags: nothing at all.
    for (int flags : {0x20, 0x400000})
    {
        other.nextState.lerp.eFlags = flags;
        Com_ClearCallTrace();
        CG_Player(0, &other);
        EXPECT_EQ(Count(Trace(), "R_AddDObjToScene"), 0) << flags;
    }
    other.nextState.lerp.eFlags = 0;
    other.pose.startBurnTime = 4000;
    other.isBurning = 1;
    // It holds a rifle that has just fired: its weapon, added after the body, plays the world flash.
    WeaponDef rifle{};
    rifle.szInternalName = "rifle";
    int flashBytes = 0;
    rifle.worldFlashEffect = reinterpret_cast<const FxEffectDef*>(&flashBytes);
    WeaponDef* const savedDef = bg_weaponDefs[1];
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    bg_weaponDefs[1] = &rifle;
    bg_lastParsedWeaponIndex = 1;
    struct RestoreWeapon
    {
        WeaponDef* def;
        unsigned int last;
        ~RestoreWeapon()
        {
            bg_weaponDefs[1] = def;
            bg_lastParsedWeaponIndex = last;
        }
    } restoreWeapon{savedDef, savedLast};
    other.nextState.weapon = 1;
    other.bMuzzleFlash = 1;
    Com_ClearCallTrace();
    {
        CaughtComError caught = CatchComError([&] { CG_Player(0, &other); });
        ASSERT_FALSE(caught.raised) << caught.message;
    }
    EXPECT_EQ(
        Only(Trace(), {"R_AddDObjToScene", "CG_CompassUpdateActorInfo", "FX_PlayBoltedEffect"}),
        (std::vector<std::string>{"R_AddDObjToScene", "CG_CompassUpdateActorInfo", "FX_PlayBoltedEffect"}));
    EXPECT_EQ(other.bMuzzleFlash, 0u);
    EXPECT_EQ(other.isBurning, 1); // a second into a longer burn transition
    EXPECT_EQ(other.pose.player.control, &cg().bgs.clientinfo[0].control);
    cg().time = 4000 + static_cast<int>(1000.0f * cg_actorBurnTransitionTime->current.value);
    CG_Player(0, &other);
    EXPECT_EQ(other.isBurning, 0);

    // The snapshot's own player is drawn only while seen from outside.
    Com_ClearCallTrace();
    CG_Player(0, &self);
    EXPECT_EQ(Count(Trace(), "R_AddDObjToScene"), 0);
    cg().renderingThirdPerson = 1;
    CG_Player(0, &self);
    EXPECT_EQ(Count(Trace(), "R_AddDObjToScene"), 1);
}

TEST_F(CgPoseTest, APlayerResetStartsItsLegsAndTorsoAtItsCurrentAngles)
{
    bgs = &cg().bgs;
    centity_s& e = Ent(1, ET_PLAYER);
    e.nextState.clientNum = 0;
    clientInfo_t& ci = cg().bgs.clientinfo[0];
    ci.playerAngles[0] = 10.0f;
    ci.playerAngles[1] = 70.0f;
    ci.legs.pitchAngle = 3.0f;
    ci.legs.yawing = 1;
    ci.torso.pitching = 1;
    // Without a flag to reset, or an object, nothing changes.
    CG_ResetPlayerEntity(0, &cg(), &e, 1);
    Chain(1, {"root"}, 10.0f, LeafTree());
    CG_ResetPlayerEntity(0, &cg(), &e, 0);
    EXPECT_EQ(ci.legs.yawing, 1);
    CG_ResetPlayerEntity(0, &cg(), &e, 1);
    EXPECT_EQ(ci.legs.yawAngle, 70.0f);
    EXPECT_EQ(ci.legs.pitchAngle, 0.0f);
    EXPECT_EQ(ci.torso.yawAngle, 70.0f);
    EXPECT_EQ(ci.torso.pitchAngle, 10.0f);
    EXPECT_EQ(ci.legs.yawing, 0);
    EXPECT_EQ(ci.torso.pitching, 0);
}
} // namespace

#include "bgame/bg_vehicle_anim.h"
#include "core/dvar.h"

namespace
{
TEST_F(CgPoseTest, ASeatedPassengerSitsAtItsVehiclesSeatBoneOrIsNotDrawn)
{
    const dvar_s* savedEnable = vehanim_enable;
    Dvar_RegisterBool("vehanim_enable", false, 0x2080, "");
    vehanim_enable = Dvar_FindVar("vehanim_enable");
    centity_s& rider = Ent(1, ET_PLAYER);
    rider.nextState.lerp.eFlags = 0x10000;
    rider.nextState.otherEntityNum = 7;
    rider.nextState.lerp.u.player.vehicleAnimBoneIndex = 2; // bone 1
    clientInfo_t& ci = cg().bgs.clientinfo[0];
    centity_s& car = Ent(7, ET_VEHICLE);
    std::memset(car.pose.vehicle.wheelBoneIndex, 254, sizeof(car.pose.vehicle.wheelBoneIndex));
    car.pose.vehicle.tag_body = car.pose.vehicle.tag_turret = car.pose.vehicle.tag_barrel = 254;
    std::memset(car.pose.vehicle.tag_gunner_turret, 254, sizeof(car.pose.vehicle.tag_gunner_turret));
    std::memset(car.pose.vehicle.tag_gunner_barrel, 254, sizeof(car.pose.vehicle.tag_gunner_barrel));
    car.pose.origin[0] = 300.0f;
    car.pose.angles[1] = 90.0f;

    // Not yet in a snapshot, then without an object, a seat bone or with none named: not drawn.
    EXPECT_FALSE(CG_Player_ApplyVehicleAnimOffsets(0, &rider.nextState, &rider, &ci));
    car.nextValid = 1;
    EXPECT_FALSE(CG_Player_ApplyVehicleAnimOffsets(0, &rider.nextState, &rider, &ci));
    Chain(7, {"root", "tag_seat"}, 30.0f);
    rider.nextState.lerp.u.player.vehicleAnimBoneIndex = 0;
    EXPECT_FALSE(CG_Player_ApplyVehicleAnimOffsets(0, &rider.nextState, &rider, &ci));
    rider.nextState.lerp.u.player.vehicleAnimBoneIndex = 2;
    ASSERT_TRUE(CG_Player_ApplyVehicleAnimOffsets(0, &rider.nextState, &rider, &ci));
    EXPECT_NEAR(rider.pose.origin[0], 300.0f, 1e-3f);
    EXPECT_NEAR(rider.pose.origin[2], 30.0f, 1e-3f);
    EXPECT_NEAR(rider.pose.angles[1], 90.0f, 1e-3f);
    // Off the seat bone the pose is left to the other placements.
    rider.nextState.lerp.eFlags = 0;
    car.nextValid = 0;
    EXPECT_TRUE(CG_Player_ApplyVehicleAnimOffsets(0, &rider.nextState, &rider, &ci));
    vehanim_enable = savedEnable;
}

TEST_F(CgPoseTest, AGunnerOnATurretWithoutTagWeaponIsNotPlacedAndWarnedAbout)
{
    centity_s& gunner = Ent(1, ET_PLAYER);
    gunner.nextState.lerp.eFlags = EF_TURRET_DUCK;
    gunner.nextState.otherEntityNum = 6;
    clientInfo_t& ci = cg().bgs.clientinfo[0];
    ci.infoValid = 1;
    animation_s seat{};
    seat.flags = ANIMFL_TURRETANIM;
    ci.legs.animationNumber = 1;
    ci.legs.animation = &seat;
    ci.pXAnimTree = LeafTree();
    Chain(1, {"root"}, 10.0f, ci.pXAnimTree);
    centity_s& gun = Ent(6, ET_MG42);
    gun.nextValid = 1;
    Chain(6, {"root", "tag_aim"});
    scr_const.tag_weapon = Name("tag_weapon");
    gunner.pose.origin[0] = 12.0f;
    MarkConsole();
    for (int frame = 0; frame < 2; ++frame)
        CG_PlayerTurretPositionAndBlend(0, &gunner);
    const std::string text = ConsoleText(CON_CHANNEL_PLAYERWEAP);
    EXPECT_EQ(text, "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n"
                    "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
    EXPECT_EQ(gunner.pose.origin[0], 12.0f);
    // A turret that is not an entity of the world is not looked at.
    gunner.nextState.otherEntityNum = CG_ENTNUM_NONE;
    CG_PlayerTurretPositionAndBlend(0, &gunner);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_PLAYERWEAP), "");
    ci.pXAnimTree = nullptr;
    ci.legs.animation = nullptr;
}
} // namespace

#include "bgame/bg_weapons_def.h"

namespace
{
// A gunner's seat grid: base 0 with rows 1 (30 up) and 2 (10 up), three columns each (3..5, 6..8), the
// columns 8 units apart sideways.
class CgTurretSeatTest : public CgPoseTest
{
  protected:
    void SetUp() override
    {
        CgPoseTest::SetUp();
        auto alloc = [](int size) -> void*
        {
            treeBlocks_.emplace_back(new char[static_cast<size_t>(size)]());
            return treeBlocks_.back().get();
        };
        anims_ = XAnimCreateAnims("turret_grid", 9, alloc);
        XAnimBlend(anims_, 0, "turret_base", 1, 2, 0);
        XAnimBlend(anims_, 1, "row_high", 3, 3, 0);
        XAnimBlend(anims_, 2, "row_low", 6, 3, 0);
        for (int leaf = 0; leaf < 6; ++leaf)
        {
            trans_[leaf].u.frame0[1] = 8.0f * static_cast<float>(leaf % 3);
            trans_[leaf].u.frame0[2] = leaf < 3 ? 30.0f : 10.0f;
            delta_[leaf].trans = &trans_[leaf];
            parts_[leaf].name = "leaf";
            parts_[leaf].numframes = 1;
            parts_[leaf].framerate = 30.0f;
            parts_[leaf].frequency = 1.0f;
            parts_[leaf].bDelta = true;
            parts_[leaf].deltaPart = &delta_[leaf];
            anims_->entries[3 + leaf].parts = &parts_[leaf];
            anims_->entries[3 + leaf].bCreated = 1;
        }
        savedDef_ = bg_weaponDefs[1];
        def_.fAnimHorRotateInc = 10.0f;
        bg_weaponDefs[1] = &def_;

        gunner_ = &Ent(1, ET_PLAYER);
        gunner_->nextState.lerp.eFlags = EF_TURRET_DUCK;
        gunner_->nextState.otherEntityNum = 6;
        clientInfo_t& ci = cg().bgs.clientinfo[0];
        ci.infoValid = 1;
        seat_.flags = ANIMFL_TURRETANIM;
        ci.legs.animationNumber = 0x200; // the base, with the toggle bit
        ci.legs.animation = &seat_;
        ci.pXAnimTree = XAnimCreateTree(anims_, alloc);
        Chain(1, {"root"}, 10.0f, ci.pXAnimTree);
        gun_ = &Ent(6, ET_MG42);
        gun_->nextValid = 1;
        gun_->nextState.weapon = 1;
        gun_->pose.origin[0] = 100.0f;
        gun_->pose.turret.tag_aim = gun_->pose.turret.tag_aim_animated = gun_->pose.turret.tag_flash = 254;
        scr_const.tag_weapon = Name("tag_weapon");
        Chain(6, {"root", "tag_weapon"}, 40.0f);
        cg().frametime = 50;
    }
    void TearDown() override
    {
        pm_traceHook = nullptr;
        bg_weaponDefs[1] = savedDef_;
        cg().bgs.clientinfo[0].pXAnimTree = nullptr;
        cg().bgs.clientinfo[0].legs.animation = nullptr;
        CgPoseTest::TearDown();
    }

    XAnim_s* anims_ = nullptr;
    XAnimPartTrans trans_[6]{};
    XAnimDeltaPart delta_[6]{};
    XAnimParts parts_[6]{};
    animation_s seat_{};
    WeaponDef def_{};
    WeaponDef* savedDef_ = nullptr;
    centity_s* gunner_ = nullptr;
    centity_s* gun_ = nullptr;
    static inline float groundFraction_ = 1.0f;
};

TEST_F(CgTurretSeatTest, TheGunnerSitsInTheGridCellOfItsHeightAndTheGunsYaw)
{
    pm_traceHook = [](trace_t* results, const float*, const float*, const float*, const float*, int,
                      int contentMask, const col_prim_t*, int)
    {
        *results = trace_t{};
        EXPECT_EQ(contentMask, 0x281C011);
        results->fraction = groundFraction_;
    };
    // 30 above the turret with the gun 40 up: wanted -10, below the lowest row, which is taken alone; the
    // gun straight ahead sits between the middle and the right column.
    gunner_->pose.origin[0] = 90.0f;
    gunner_->pose.origin[2] = 30.0f;
    groundFraction_ = 1.0f;
    CG_PlayerTurretPositionAndBlend(0, gunner_);
    const XAnimTree_s* tree = cg().bgs.clientinfo[0].pXAnimTree;
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 2), 1.0f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 7), 0.5f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 8), 0.5f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 1), 0.0f);
    // Placed by the blend's root motion from the gun, at its height above the turret.
    EXPECT_NEAR(gunner_->pose.origin[0], 100.0f, 1e-3f);
    EXPECT_NEAR(gunner_->pose.origin[1], 12.0f, 1e-3f);
    EXPECT_NEAR(gunner_->pose.origin[2], 30.0f, 1e-3f);
    EXPECT_NEAR(gunner_->pose.angles[1], 0.0f, 1e-3f);

    // Ground halfway down the probe from the turret's height: the gunner stands on it.
    groundFraction_ = 0.5f;
    CG_PlayerTurretPositionAndBlend(0, gunner_);
    EXPECT_NEAR(gunner_->pose.origin[2], 15.0f, 1e-3f);
}
} // namespace

namespace
{
TEST_F(CgPoseTest, APhysicsVehiclesWheelsTakeTheirHeightAndTheirHubsTheSpin)
{
    centity_s& tank = Ent(4, ET_VEHICLE);
    tank.ferroxVeh = reinterpret_cast<FerroxVehicle*>(0x10); // only asked whether it has one
    scr_const.tag_wheel_front_left = Name("tag_wheel_front_left");
    for (unsigned short* tag :
         {&scr_const.tag_wheel_front_right, &scr_const.tag_wheel_back_left, &scr_const.tag_wheel_back_right,
          &scr_const.tag_wheel_middle_left, &scr_const.tag_wheel_middle_right})
        *tag = Name("no_such_wheel");
    DObj_s* obj = Chain(4, {"root", "tag_wheel_front_left", "hub"}, 20.0f);
    CEntVehicleInfo& v = tank.pose.vehicle;
    v.tag_body = v.tag_turret = v.tag_barrel = 254;
    std::memset(v.tag_gunner_turret, 254, sizeof(v.tag_gunner_turret));
    std::memset(v.tag_gunner_barrel, 254, sizeof(v.tag_gunner_barrel));
    std::memset(v.wheelBoneIndex, 254, sizeof(v.wheelBoneIndex));
    v.ferroxWheelHeight[0] = 5.0f;
    v.ferroxWheelRotation[0] = 90.0f;
    float axis[3][3];
    float pos[3];
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&tank.pose, obj, 2, axis, pos));
    EXPECT_NEAR(axis[0][2], -1.0f, 1e-4f); // the hub spun 90 degrees
    EXPECT_NEAR(pos[2], 45.0f, 1e-3f);     // on a wheel raised 5
    ASSERT_TRUE(CG_DObjGetWorldBoneMatrix(&tank.pose, obj, 1, axis, pos));
    EXPECT_NEAR(axis[0][0], 1.0f, 1e-4f); // the wheel itself does not turn
    EXPECT_NEAR(pos[2], 25.0f, 1e-3f);
    tank.ferroxVeh = nullptr;
}
} // namespace

namespace
{
TEST_F(CgTurretSeatTest, AVehicleSeatPlaysTheFirstChildOfTheFirstChildAtOnce)
{
    // Something else was playing under the seat: it is cleared.
    XAnimSetGoalWeight(Com_GetClientDObj(1, 0), 8, 1.0f, 0.0f, 1.0f, 0, 0, false);
    gunner_->nextState.lerp.eFlags = 0x4000;
    CG_PlayerVehiclePositionAndBlend(0, gunner_);
    const XAnimTree_s* tree = cg().bgs.clientinfo[0].pXAnimTree;
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 1), 1.0f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 3), 1.0f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 8), 0.0f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 2), 0.0f);
    // Not on a seat animation: left alone.
    seat_.flags = 0;
    XAnimSetGoalWeight(Com_GetClientDObj(1, 0), 8, 1.0f, 0.0f, 1.0f, 0, 0, false);
    CG_PlayerVehiclePositionAndBlend(0, gunner_);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 8), 1.0f);
}
} // namespace
