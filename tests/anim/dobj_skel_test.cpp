// Model-space skeletons against a double-precision reference: parents before children across models,
// attached and melded models, control rotations about bone 0, and the base skeleton.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/dobj_ik.h"

#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using D4 = std::array<double, 4>;
using D3 = std::array<double, 3>;

// Components are x, y, z, w with w last. Under q v conj(q), Mul(p, q) turns by q first and then by
// p, which is why a parent stands on the left of its child.
D4 Mul(const D4& p, const D4& q)
{
    return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
            p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
            p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
            p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

// This equals the inverse only for a unit quaternion; otherwise a factor of the squared length
// remains. Rotate divides that factor out, while the control branch of Compose keeps it.
D4 Conj(const D4& q)
{
    return {-q[0], -q[1], -q[2], q[3]};
}

// The rotation of v by q (any length), as the product q v conj(q) / |q|^2.
D3 Rotate(const D4& q, const D3& v)
{
    // The division by n makes the length of q irrelevant, but q must not be zero.
    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    D4 r = Mul(Mul(q, {v[0], v[1], v[2], 0}), Conj(q));
    return {r[0] / n, r[1] / n, r[2] / n};
}

// A bone's model-space or local pose in doubles: rotation as x, y, z, w, not normalised, and
// translation.
struct RefBone
{
    D4 q;
    D3 t;
};

// Builds a DObj_s by hand instead of through DObjCreate, so that each input of the skeleton code
// is under the test's control. The object's seven bones are numbered through the models: body 0 to
// 2, gun 3 and 4, vest 5 and 6.
class DObjSkelTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        // body: root, spine (of root), arm (of spine); gun attached to arm: grip, sight (of grip);
        // vest melded: spine (duplicate of body's), pocket (of spine).
        body_ = XModel{};
        body_.name = "body";
        body_.numBones = 3;
        body_.numRootBones = 1;
        // Parent lists, rotations and translations have entries for non-root bones only. A parent
        // entry is the distance back to the parent, so {1, 1} makes bone 1 hang from 0 and bone 2
        // from 1.
        body_.parentList = bodyParents_;
        body_.quats = bodyQuats_;
        body_.trans = bodyTrans_;
        gun_ = XModel{};
        gun_.name = "gun";
        gun_.numBones = 2;
        gun_.numRootBones = 1;
        gun_.parentList = gunParents_;
        gun_.quats = gunQuats_;
        gun_.trans = gunTrans_;
        vest_ = XModel{};
        vest_.name = "vest";
        vest_.numBones = 2;
        vest_.numRootBones = 1;
        vest_.parentList = vestParents_;
        vest_.quats = vestQuats_;
        vest_.trans = vestTrans_;
        block_[0] = &body_;
        block_[1] = &gun_;
        block_[2] = &vest_;
        // One attach byte per model follows the model pointers directly, here in the spare fourth
        // slot of block_. 255 means no attach bone; the gun hangs from bone 2, and the vest is
        // tied in through the duplicate record instead.
        unsigned char* parents = (unsigned char*)(block_ + 3);
        parents[0] = 255;
        parents[1] = 2;
        parents[2] = 255;
        obj_.models = block_;
        obj_.numModels = 3;
        obj_.numBones = 7;
        obj_.skel.mat = mats_;
        // The record is 16 bytes of bone bits, then byte pairs, then a zero: 16 + 2 + 1 = 19. Bits
        // count from the top, so bone 5 is 0x80 >> 5 = 0x04. Pairs hold bone numbers plus one, so
        // 6, 2 means that bone 5 copies bone 1.
        unsigned char record[19] = {0x04}; // bone 5 duplicates bone 1
        record[16] = 6;
        record[17] = 2;
        obj_.duplicateParts =
            (uint16_t)SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, (const char*)record, 0, 19, 12);
        obj_.duplicatePartsSize = 19;

        // Each row is a rotation x, y, z, w and then a translation. The rotations are deliberately
        // not unit length. Bone 5's row of nines must leave no trace in the result, since a
        // duplicate takes bone 1's pose.
        const float local[7][7] = {
            {0.1f, 0.2f, 0.3f, 0.9f, 5, 6, 7}, {0, 0.3f, 0, 0.95f, 0, 0, 1},    {0.2f, 0, 0.1f, 1, 1, 0, 0},
            {0, 0, 0.5f, 0.8f, 0, 0, 1},       {0.05f, 0, 0, 1, 0.5f, 0.5f, 0}, {9, 9, 9, 9, 9, 9, 9},
            {0, 0.1f, 0.1f, 1, 0, 1, 0},
        };
        for (int b = 0; b < 7; ++b)
        {
            std::memcpy(mats_[b].quat, local[b], 4 * sizeof(float));
            std::memcpy(mats_[b].trans, local[b] + 4, 3 * sizeof(float));
            for (int c = 0; c < 4; ++c)
                localRef_[b].q[c] = local[b][c];
            for (int c = 0; c < 3; ++c)
                localRef_[b].t[c] = local[b][4 + c];
        }
        // Every bone's local pose is already set (as by controllers): the skeleton composes only.
        obj_.skel.partBits.anim[0] = -1;
    }

    // Composes bone b under parent as the skeleton does, in doubles.
    RefBone Compose(const RefBone* model, int b, int parent, const D3& baseTrans, bool control)
    {
        // A control bone's local rotation acts in bone 0's frame: it is conjugated by bone 0's
        // rotation and then applied on top of the parent's. The conjugate is not divided by the
        // squared length, so bone 0's 0.01 + 0.04 + 0.09 + 0.81 = 0.95 stays in the product as a
        // factor.
        D4 q = control ? Mul(Mul(Mul(model[0].q, localRef_[b].q), Conj(model[0].q)), model[parent].q)
                       : Mul(model[parent].q, localRef_[b].q);
        // Local translations are offsets from the base pose. The spine's (0, 0, 1) plus its base
        // (0, 0, 10) gives (0, 0, 11), which the parent's rotation then turns.
        D3 lt = {localRef_[b].t[0] + baseTrans[0], localRef_[b].t[1] + baseTrans[1],
                 localRef_[b].t[2] + baseTrans[2]};
        D3 r = Rotate(model[parent].q, lt);
        return {q, {model[parent].t[0] + r[0], model[parent].t[1] + r[1], model[parent].t[2] + r[2]}};
    }

    void ExpectBone(int b, const RefBone& ref)
    {
        SCOPED_TRACE(b);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(mats_[b].quat[c], ref.q[c], 1e-5);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mats_[b].trans[c], ref.t[c], 1e-4);
        // transWeight is 2 / |q|^2, the factor that lets a matrix be built from a quaternion that
        // is not unit length. For the root it is 2 / 0.95, about 2.105.
        double n = ref.q[0] * ref.q[0] + ref.q[1] * ref.q[1] + ref.q[2] * ref.q[2] + ref.q[3] * ref.q[3];
        EXPECT_NEAR(mats_[b].transWeight, 2.0 / n, 1e-5);
    }

    uint8_t bodyParents_[2] = {1, 1}, gunParents_[1] = {1}, vestParents_[1] = {1};
    int16_t bodyQuats_[8] = {}, gunQuats_[4] = {}, vestQuats_[4] = {};
    float bodyTrans_[6] = {0, 0, 10, 2, 0, 0}, gunTrans_[3] = {0, 3, 0}, vestTrans_[3] = {1, 1, 1};
    XModel body_{}, gun_{}, vest_{};
    // Three model pointers and one more slot whose bytes hold the attach parents.
    alignas(8) XModel* block_[4]{};
    DObj_s obj_{};
    DObjAnimMat mats_[7]{};
    // A separate copy of the local poses, needed because DObjCalcSkel overwrites mats_ in place
    // with model-space poses.
    RefBone localRef_[7];
};

TEST_F(DObjSkelTest, ModelsComposeParentsFirstWithAttachDuplicateAndControlBones)
{
    obj_.skel.partBits.control[0] = (int)(0x80000000u >> 2); // the arm is a control bone
    // The top seven bits ask for bones 0 to 6.
    int want[4] = {(int)0xFE000000u, 0, 0, 0};
    DObjCalcSkel(&obj_, want);

    RefBone ref[7];
    ref[0] = localRef_[0];
    ref[1] = Compose(ref, 1, 0, {0, 0, 10}, false);
    ref[2] = Compose(ref, 2, 1, {2, 0, 0}, true);
    ref[3] = Compose(ref, 3, 2, {0, 0, 0}, false); // the gun's root hangs from the arm, no base offset
    ref[4] = Compose(ref, 4, 3, {0, 3, 0}, false);
    // The duplicate takes the finished pose of bone 1, and the pocket below is then composed under
    // that copy.
    ref[5] = ref[1];
    ref[6] = Compose(ref, 6, 5, {1, 1, 1}, false);
    for (int b = 0; b < 7; ++b)
        ExpectBone(b, ref[b]);
    EXPECT_EQ(std::memcmp(&mats_[5], &mats_[1], sizeof(DObjAnimMat)), 0) << "a duplicate is an exact copy";
    EXPECT_EQ((uint32_t)obj_.skel.partBits.skel[0], 0xFE000000u);

    // Final bones are not composed again in the same frame.
    DObjAnimMat before = mats_[4];
    // A marker offset: composing bone 4 a second time would overwrite it.
    mats_[4].trans[0] += 100;
    DObjCalcSkel(&obj_, want);
    EXPECT_EQ(mats_[4].trans[0], before.trans[0] + 100);
}

TEST_F(DObjSkelTest, AZeroRootRotationBecomesTheIdentityAndAttachedRootsFollowTheirBone)
{
    std::memset(mats_, 0, sizeof(mats_));
    mats_[0].trans[0] = 1;
    mats_[0].trans[1] = 2;
    mats_[0].trans[2] = 3;
    bodyParents_[0] = 1;
    // Drops the spine's base offset of 10, so its height comes out as the root's 3 plus its own
    // local 1.
    bodyTrans_[2] = 0;
    mats_[1].quat[3] = 1;
    mats_[1].trans[2] = 1;
    // Asks for bones 0 and 1. The root's rotation is all zeros here and must become the identity,
    // with weight 2, before the spine is composed under it.
    int want[4] = {(int)0xC0000000u, 0, 0, 0};
    DObjCalcSkel(&obj_, want);
    EXPECT_EQ(mats_[0].quat[3], 1.0f);
    EXPECT_EQ(mats_[0].transWeight, 2.0f);
    EXPECT_FLOAT_EQ(mats_[1].trans[0], 1);
    EXPECT_FLOAT_EQ(mats_[1].trans[1], 2);
    EXPECT_FLOAT_EQ(mats_[1].trans[2], 4);
}

TEST_F(DObjSkelTest, BaseSkeletonIsTheModelsBasePose)
{
    // Rotations are stored as 16-bit integers in which 32767 stands for 1. The pair 23170 in x and
    // w is about 0.7071 each.
    bodyQuats_[3] = 32767;
    bodyQuats_[4] = 23170; // about 90 degrees about x for the arm
    bodyQuats_[7] = 23170;
    // Without these the sight and the pocket would have all-zero base rotations.
    gunQuats_[3] = vestQuats_[3] = 32767;
    DObjAnimMat base[7] = {};
    int want[4] = {(int)0xFE000000u, 0, 0, 0};
    DObjCalcBaseSkel(&obj_, base, want);
    EXPECT_EQ(base[0].quat[3], 1.0f);
    EXPECT_EQ(base[0].trans[2], 0.0f);
    EXPECT_NEAR(base[1].trans[2], 10, 1e-5);
    EXPECT_NEAR(base[2].trans[0], 2, 1e-5);
    EXPECT_NEAR(base[2].trans[2], 10, 1e-5);
    // The sight sits 3 along the grip's y, which the arm turns onto z.
    EXPECT_NEAR(base[4].trans[2], 13, 1e-3);
    EXPECT_EQ(std::memcmp(&base[5], &base[1], sizeof(DObjAnimMat)), 0);
    EXPECT_EQ(obj_.skel.partBits.skel[0], 0) << "the object's own skeleton is not used";
}

// A set bit in the first word alone does not count: bone 5 gives false, while bone 40 (32 + 8) and
// bone 127 give true.
TEST_F(DObjSkelTest, AnyPartBitsLooksPastTheFirstWordOnly)
{
    struct Case
    {
        int set[4];
        bool any;
    } cases[] = {{{(int)(0x80000000u >> 5), 0, 0, 0}, false},
                 {{0, (int)(0x80000000u >> 8), 0, 0}, true},
                 {{0, 0, 0, 1}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(DobjHasAnyPartBits(c.set), c.any);
}
} // namespace
