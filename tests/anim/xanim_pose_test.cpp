// The pose of an anim tree against a double-precision reference: weighted blends, pass-through of a
// single weighted child, additives, the base pose of unanimated bones, and bones a controller set.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "tools/xanim_encoder.h"

#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using DQuat = std::array<double, 4>;

// Works out expected bone poses in double precision and compares them with what the engine writes
// into mats_. The fixture encodes three animations for a four-bone model and hangs them in a tree;
// a test then starts nodes with Play, runs Calc and checks the bones. Calc records finished bones
// in the skeleton's part bits and skips those already marked, so a second pose in one test needs
// the bits cleared first. Quaternions are x, y, z, w throughout.
DQuat Mul(const DQuat& p, const DQuat& q)
{
    return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
            p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
            p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
            p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

// Scales to length 1, so the input must not be all zero. Unit(0, 0.3, 0, 1) has length 1.044 and
// gives (0, 0.287, 0, 0.958).
std::array<float, 4> Unit(double x, double y, double z, double w)
{
    double len = std::sqrt(x * x + y * y + z * z + w * w);
    return {(float)(x / len), (float)(y / len), (float)(z / len), (float)(w / len)};
}

std::vector<void*> g_blocks;
// Hands out zeroed blocks and remembers them, so that TearDown can free what the anim set and the
// tree were built in.
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class XAnimPoseTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        // Only the first four names go to the model. "missing" is kept for the lean animation, to
        // give it a bone the model can't match.
        for (const char* name : {"root", "a", "b", "c", "missing"})
            names_.push_back((uint16_t)SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
        boneNames_ = {names_[0], names_[1], names_[2], names_[3]};
        model_.name = "soldier";
        model_.numBones = 4;
        model_.numRootBones = 1;
        model_.boneNames = boneNames_.data();
        model_.quats = baseQuats_;
        modelList_[0] = &model_;
        obj_.models = modelList_;
        obj_.numModels = 1;
        obj_.numBones = 4;
        obj_.skel.mat = mats_;

        // walk: a and b animated; lean: a constant, plus a bone the model lacks; twist: b, additive.
        std::vector<XAnimEncBone> walk(2);
        for (int i = 0; i < 2; ++i)
        {
            walk[i].name = i ? "b" : "a";
            walk[i].rotKind = XANIM_ROT_QUAT48;
            walk[i].rotFrames = {0, 10};
            // The second key differs between the bones, x being 0.2 for a and 1.2 for b before
            // scaling, so a mix-up of the two tracks shows in the result.
            walk[i].rotKeys = {Unit(0, 0, 0, 1), Unit(0.2 + i, 0.1, 0, 1)};
            walk[i].transKind = XANIM_TRANS_SHORT;
            walk[i].transFrames = {0, 10};
            walk[i].transKeys = {{{0, 0, 0}}, {{10, 20, 30}}};
        }
        Encode(&walk_, walk, 10, {names_[1], names_[2]}, "walk");
        std::vector<XAnimEncBone> lean(2);
        lean[0].rotKind = XANIM_ROT_QUAT48_CONST;
        lean[0].rotKeys = {Unit(0, 0.3, 0, 1)};
        lean[0].transKind = XANIM_TRANS_CONST;
        lean[0].transKeys = {{{1, 2, 3}}};
        lean[1].rotKind = XANIM_ROT_QUAT48_CONST;
        lean[1].rotKeys = {Unit(0.5, 0, 0, 1)};
        Encode(&lean_, lean, 10, {names_[1], names_[4]}, "lean");
        std::vector<XAnimEncBone> twist(1);
        twist[0].rotKind = XANIM_ROT_YAW_CONST;
        twist[0].rotKeys = {Unit(0, 0, 0.4, 1)};
        twist[0].transKind = XANIM_TRANS_CONST;
        twist[0].transKeys = {{{0.5f, 0, 0}}};
        Encode(&twist_, twist, 10, {names_[2]}, "twist");

        // 0: root blend of 1 (walk), 2 (lean), 3 (additive blend of 4: twist).
        anims_ = XAnimCreateAnims("pose", 5, TestAlloc);
        anims_->entries[1].parts = &walk_.parts;
        anims_->entries[2].parts = &lean_.parts;
        anims_->entries[4].parts = &twist_.parts;
        // The two numbers after the name are the first child and the child count: entry 0 owns 1
        // to 3, entry 3 owns only 4.
        XAnimBlend(anims_, 0, "root", 1, 3, 0);
        XAnimBlend(anims_, 3, "add", 4, 1, XANIM_FLAG_ADDITIVE);
        obj_.tree = XAnimCreateTree(anims_, TestAlloc);
    }
    void TearDown() override
    {
        for (void* p : g_blocks)
            std::free(p);
        // The list outlives the fixture, so it is emptied here or the next test would free the
        // same blocks again.
        g_blocks.clear();
        EngineTest::TearDown();
    }

    // The encoder may reorder bones, and boneOrder gives the input index for each output slot, so
    // the names are put in the same order: with an order of {1, 0}, names a and b are stored as b,
    // a. The parts point into enc->names, which must not change afterwards.
    void Encode(XAnimEncoded* enc, const std::vector<XAnimEncBone>& bones, int numframes,
                std::vector<uint16_t> names, const char* name)
    {
        XAnimEncode(bones, (uint16_t)numframes, enc);
        enc->names.clear();
        for (int k : enc->boneOrder)
            enc->names.push_back(names[k]);
        enc->parts.names = enc->names.data();
        enc->parts.name = name;
    }

    // Sets weight and time straight on the node, with no goal and no time step, so Calc sees
    // exactly these values.
    XAnimInfo* Play(unsigned animIndex, float weight, float time)
    {
        XAnimInfo* info = XAnimAllocInfo(&obj_, animIndex, 0);
        XAnimInitInfo(info);
        info->state.weight = weight;
        info->state.currentAnimTime = time;
        return info;
    }

    // Bone 0 is the highest bit of the first word, so the default -1 asks for bones 0 to 31, more
    // than the four here.
    void Calc(int word0 = -1)
    {
        int want[4] = {word0, 0, 0, 0};
        DObjCalcAnim(&obj_, want);
    }

    // Compares component by component without normalising or accepting the negated quaternion, so
    // the expected value must have the same length and sign as the blend. The default tolerance
    // leaves room for keys stored in 16 bits.
    void ExpectQuat(int bone, const DQuat& q, double tol = 3e-4)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(mats_[bone].quat[c], q[c], tol) << "bone " << bone << " comp " << c;
    }

    std::vector<uint16_t> names_, boneNames_;
    // Four shorts for each bone after the root, with 32767 meaning 1. Bone 1 takes the first four
    // and bone 3 the last, whose x is -5000 / 32767, about -0.153.
    int16_t baseQuats_[12] = {0, 0, 0, 32767, 100, 200, 300, 32000, -5000, 0, 0, 30000};
    XModel model_{};
    XModel* modelList_[1]{};
    DObj_s obj_{};
    DObjAnimMat mats_[4]{};
    XAnimEncoded walk_, lean_, twist_;
    XAnim_s* anims_ = nullptr;
};

TEST_F(XAnimPoseTest, BlendAdditiveAndBasePoseAgreeWithTheReference)
{
    Play(1, 0.25f, 0.3f);
    Play(2, 0.75f, 0.0f);
    Play(3, 1.0f, 0.0f);
    Play(4, 0.5f, 0.0f); // the additive node's only weighted child: its own weight plays no part
    Calc();

    // Walk at time 0.3 of 10 frames is frame 3, three tenths of the way from the identity to the
    // second key. The mix is linear in each component and isn't scaled back to length 1.
    auto walkQuat = [](int i)
    {
        std::array<float, 4> k1 = Unit(0.2 + i, 0.1, 0, 1);
        return DQuat{0.3 * k1[0], 0.3 * k1[1], 0.3 * k1[2], 1 + 0.3 * (k1[3] - 1)};
    };
    std::array<float, 4> leanA = Unit(0, 0.3, 0, 1), twist = Unit(0, 0, 0.4, 1);
    DQuat walkA = walkQuat(0), walkB = walkQuat(1);
    // Bone a: both leaves, total translation weight 1.
    ExpectQuat(1, {0.25 * walkA[0] + 0.75 * leanA[0], 0.25 * walkA[1] + 0.75 * leanA[1],
                   0.25 * walkA[2] + 0.75 * leanA[2], 0.25 * walkA[3] + 0.75 * leanA[3]});
    // Walk has moved to (3, 6, 9) and lean holds (1, 2, 3), so x is 0.75 + 0.75 = 1.5 and z is
    // 2.25 + 2.25 = 4.5.
    EXPECT_NEAR(mats_[1].trans[0], 0.25 * 3 + 0.75 * 1, 1e-3);
    EXPECT_NEAR(mats_[1].trans[2], 0.25 * 9 + 0.75 * 3, 1e-3);
    // Bone b: walk alone (weight 0.25, scaled back to 1), then the whole twist.
    DQuat twisted = Mul(walkB, {twist[0], twist[1], twist[2], twist[3]});
    ExpectQuat(2, twisted);
    // Walk's 3 plus the twist's full 0.5. The twist moves nothing in y, which stays at 6.
    EXPECT_NEAR(mats_[2].trans[0], 3 + 0.5, 1e-3);
    EXPECT_NEAR(mats_[2].trans[1], 6, 1e-3);
    // Root and c: no animation, so the base pose with a zero translation offset.
    ExpectQuat(0, {0, 0, 0, 1}, 0);
    // This quaternion is about 0.93 long, which shows that the base pose is only converted from
    // shorts and not normalised.
    ExpectQuat(3, {-5000 / 32767.0, 0, 0, 30000 / 32767.0}, 1e-6);
    EXPECT_EQ(mats_[3].trans[0], 0.0f);
    EXPECT_EQ(mats_[3].transWeight, 0.0f);
    EXPECT_EQ(obj_.skel.partBits.anim[0], -1);
}

TEST_F(XAnimPoseTest, BonesAlreadySetAreNeverWrittenAndAnEmptyTreeGivesTheBasePose)
{
    Play(1, 1.0f, 0.5f);
    // A value no pose would produce, so any write to the bone is noticed.
    mats_[1].quat[0] = 42.0f;
    obj_.skel.partBits.anim[0] = (int)0x40000000; // bone 1 set by a controller
    Calc();
    EXPECT_EQ(mats_[1].quat[0], 42.0f);
    // The first Calc marked all the bones, so this value must survive the second one.
    mats_[2].quat[0] = 7.0f;
    Calc(); // every wanted bone is set already this frame
    EXPECT_EQ(mats_[2].quat[0], 7.0f);

    XAnimClearTree(obj_.tree);
    // Without this, Calc would still take the bones as set and leave the old pose in place.
    obj_.skel.partBits.anim[0] = 0;
    Calc();
    ExpectQuat(1, {0, 0, 0, 1}, 1e-6);
    ExpectQuat(2, {100 / 32767.0, 200 / 32767.0, 300 / 32767.0, 32000 / 32767.0}, 1e-6);
}

TEST_F(XAnimPoseTest, AnOnlyAdditiveChildProducesNothing)
{
    Play(1, 0.0f, 0.5f);
    Play(3, 1.0f, 0.0f);
    Play(4, 1.0f, 0.0f);
    // Stale values, to prove that the base pose is really written and the bone isn't just skipped.
    mats_[2].quat[1] = 9.0f;
    mats_[2].trans[0] = 9.0f;
    Calc();
    // No leaf reached the bones, so they have their base pose and no twist or offset.
    ExpectQuat(2, {100 / 32767.0, 200 / 32767.0, 300 / 32767.0, 32000 / 32767.0}, 1e-6);
    EXPECT_EQ(mats_[2].trans[0], 0.0f);
}

TEST_F(XAnimPoseTest, BoneMapsMapAbsentBonesTo127)
{
    XAnimInfo* one = Play(2, 1.0f, 0.0f);
    // The bone map is kept in the string table as raw bytes, so the "text" behind the handle is
    // cast back to the map.
    const XAnimToXModel* map =
        (const XAnimToXModel*)SL_ConvertToString(one->animToModel, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(map->boneCount, 2);
    // Finds the slot the encoder gave bone a, whichever order it chose. Bone a is model bone 1,
    // and the absent bone adds no bit to partBits below.
    EXPECT_EQ(map->boneIndex[lean_.boneOrder[0] == 0 ? 0 : 1], 1);
    EXPECT_EQ(map->boneIndex[lean_.boneOrder[0] == 0 ? 1 : 0], 127);
    EXPECT_EQ(map->partBits.array[0], 0x40000000u);
}
} // namespace
