// Root motion: worked examples of the delta tracks at a time, relative and absolute motion of one
// animation (with the wrap of a looping one), and the blend of motion over an object's anim tree.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim_delta.h"
#include "tools/xanim_encoder.h"

#include "script/scr_stringlist.h"
#include "support/fastfile_support.h"
#include "support/test_support.h"

#include "database/database.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Delta tracks built in memory: each track with its frame table inline after it.
struct DeltaTracks
{
    // Its track pointers lead into the vectors below, so a copy of this struct would still point
    // at the first one's buffers, and the struct must outlive whatever uses part.
    XAnimDeltaPart part{};
    // Words of 64 bits keep the track structs, which hold pointers, aligned.
    std::vector<uint64_t> transMem, quatMem;
    // Trans and Turn append keys without emptying these vectors, so each is for one call per
    // object; after a second call the track would still start at the first call's keys.
    std::vector<uint16_t> transKeys;
    std::vector<uint8_t> smallKeys;
    std::vector<int16_t> turnKeys;

    // T gives the width of a table entry. The byte form can hold frames up to 255 only, as the
    // cast drops higher bits.
    template <typename T> static void FillTable(XAnimDynamicIndices* indices, const std::vector<int>& frames)
    {
        for (size_t i = 0; i < frames.size(); ++i)
        {
            if constexpr (sizeof(T) == 1)
                indices->_1[i] = (uint8_t)frames[i];
            else
                indices->_2[i] = (uint16_t)frames[i];
        }
    }

    // keys: quantised (x, y, z) per frame; one key is a constant (frame0 = mins + size * key).
    void Trans(std::array<float, 3> mins, std::array<float, 3> size,
               const std::vector<std::array<int, 3>>& keys, const std::vector<int>& frames, bool small,
               bool wideTable)
    {
        // Two bytes per frame are enough for either table width, and the extra word covers the
        // remainder of the division. The fill with 0 leaves unset fields at zero.
        transMem.assign((sizeof(XAnimPartTrans) + 2 * frames.size()) / 8 + 1, 0);
        XAnimPartTrans* t = (XAnimPartTrans*)transMem.data();
        // The field stores the key count minus one, so three keys give 2 and a constant track
        // gives 0.
        t->size = (uint16_t)(keys.size() - 1);
        t->smallTrans = small;
        // A constant has no table and is stored already scaled: key (4, 0, 8) with mins (1, 2, -3)
        // and size (0.5, 1, 0.25) becomes (3, 2, -1).
        if (keys.size() == 1)
        {
            for (int c = 0; c < 3; ++c)
                t->u.frame0[c] = mins[c] + size[c] * (float)keys[0][c];
        }
        else
        {
            std::memcpy(t->u.frames.mins, mins.data(), sizeof(t->u.frames.mins));
            std::memcpy(t->u.frames.size, size.data(), sizeof(t->u.frames.size));
            // The keys stay integers here; mins and size are applied when the track is decoded.
            for (const auto& k : keys)
                for (int c = 0; c < 3; ++c)
                    (small ? smallKeys.push_back((uint8_t)k[c]) : transKeys.push_back((uint16_t)k[c]));
            // The address is taken after the last push, because a growing vector moves its buffer.
            if (small)
                t->u.frames.frames._1 = (uint8_t(*)[3])smallKeys.data();
            else
                t->u.frames.frames._2 = (uint16_t(*)[3])transKeys.data();
            // The table's width is independent of the width of the keys. It has to fit the
            // animation's frame count, so callers ask for the wide one from 256 frames on.
            wideTable ? FillTable<uint16_t>(&t->u.frames.indices, frames)
                      : FillTable<uint8_t>(&t->u.frames.indices, frames);
        }
        // Until this runs the pointer is null, which stands for an animation without a translation
        // track.
        part.trans = t;
    }

    // Keys are (z, w) pairs of a rotation about the vertical axis, with 32767 for 1. Unlike the
    // translation they have no mins or size; a single key goes into frame0 without a table.
    void Turn(const std::vector<std::array<int, 2>>& keys, const std::vector<int>& frames, bool wideTable)
    {
        quatMem.assign((sizeof(XAnimDeltaPartQuat) + 2 * frames.size()) / 8 + 1, 0);
        XAnimDeltaPartQuat* q = (XAnimDeltaPartQuat*)quatMem.data();
        q->size = (uint16_t)(keys.size() - 1);
        if (keys.size() == 1)
        {
            q->u.frame0[0] = (int16_t)keys[0][0];
            q->u.frame0[1] = (int16_t)keys[0][1];
        }
        else
        {
            for (const auto& k : keys)
                turnKeys.insert(turnKeys.end(), {(int16_t)k[0], (int16_t)k[1]});
            q->u.frames.frames = (int16_t(*)[2])turnKeys.data();
            wideTable ? FillTable<uint16_t>(&q->u.frames.indices, frames)
                      : FillTable<uint8_t>(&q->u.frames.indices, frames);
        }
        part.quat = q;
    }
};

// The translation turned by minus the turn's angle, in double precision.
std::array<double, 3> Unturn(double z, double w, std::array<double, 3> v)
{
    // The angle of a (z, w) pair is twice atan2(z, w), and its length cancels out, so raw integer
    // keys can be passed. For the quarter turn (0.7071, 0.7071), the vector (1, 0, 5) becomes (0,
    // -1, 5).
    double a = -2.0 * std::atan2(z, w);
    return {std::cos(a) * v[0] - std::sin(a) * v[1], std::sin(a) * v[0] + std::cos(a) * v[1], v[2]};
}

std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class XAnimDeltaTest : public EngineTest
{
  protected:
    void TearDown() override
    {
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }

    // The result points at d's part, so d must stay alive and in place while the parts are used.
    // No bones are set, which is enough for reading delta tracks.
    static XAnimParts Parts(DeltaTracks* d, int numframes, bool loop)
    {
        XAnimParts parts{};
        parts.name = "delta";
        parts.numframes = (uint16_t)numframes;
        parts.bLoop = loop;
        parts.bDelta = true;
        parts.deltaPart = &d->part;
        return parts;
    }
};

TEST_F(XAnimDeltaTest, TurningIntoTheFrameOfATurnRotatesByMinusItsAngle)
{
    // The pair is the sine and cosine of 45 degrees, which makes a quarter turn. Turning back by
    // it takes x to -y and leaves the height alone.
    float rot[2] = {0.70710678f, 0.70710678f}, v[3] = {1, 0, 5};
    TransformToQuatRefFrame(rot, v);
    EXPECT_NEAR(v[0], 0, 1e-6);
    EXPECT_NEAR(v[1], -1, 1e-6);
    EXPECT_EQ(v[2], 5);
    // A pair of length zero has no angle, and the vector is expected to come back as it was.
    float none[2] = {0, 0}, u[3] = {1, 2, 3};
    TransformToQuatRefFrame(none, u);
    EXPECT_EQ(u[0], 1);
    EXPECT_EQ(u[1], 2);
}

// The expected rot is in raw key units, since the decoder does not scale the turn; pos is in final
// units with mins and size applied.
struct ValueCase
{
    const char* what;
    int numframes;
    float time;
    bool small;
    float rot[2];
    float pos[3];
};

TEST_F(XAnimDeltaTest, TheValueAtATimeLerpsTheIntegerKeys)
{
    // Keys at frames 0, f/2, f; the turn goes (0, 32767) -> (1000, 30000) -> (3000, 20000).
    const ValueCase cases[] = {
        // frame 3 of 10: 0.6 of the first interval.
        {"8-bit table, 16-bit keys",
         10,
         0.3f,
         false,
         {600, 32767 - 0.6f * 2767},
         {1 + 0.5f * 6, 2, -3 + 0.25f * 6}},
        {"8-bit keys", 10, 0.3f, true, {600, 32767 - 0.6f * 2767}, {1 + 0.5f * 6, 2, -3 + 0.25f * 6}},
        // frame 450 of 600: half the second interval.
        {"16-bit table", 600, 0.75f, false, {2000, 25000}, {1 + 0.5f * 15, 2, -3 + 0.25f * 15}},
        // the end and an animation without frames take the last keys without a search.
        {"time 1", 10, 1.0f, false, {3000, 20000}, {1 + 0.5f * 20, 2, -3 + 0.25f * 20}},
        {"no frames", 0, 0.3f, false, {3000, 20000}, {1 + 0.5f * 20, 2, -3 + 0.25f * 20}},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case without frames still needs tracks to read, so they are built as for ten frames.
        int f = c.numframes ? c.numframes : 10;
        DeltaTracks d;
        // The y keys are all 0, so y stays at its minimum of 2.
        d.Trans({1, 2, -3}, {0.5f, 1, 0.25f}, {{0, 0, 0}, {10, 0, 10}, {20, 0, 20}}, {0, f / 2, f}, c.small,
                c.numframes >= 256);
        // Frame 600 does not fit in a byte, so that case uses the 16-bit table.
        d.Turn({{0, 32767}, {1000, 30000}, {3000, 20000}}, {0, f / 2, f}, c.numframes >= 256);
        XAnimParts parts = Parts(&d, c.numframes, false);
        // The nines show that the decoder writes a fourth component too, expected to be 0, so
        // callers must give it room for four floats.
        float rot[2], pos[4] = {9, 9, 9, 9};
        // For time 0.3 of ten frames, frame 3 lies 3/5 of the way from frame 0 to frame 5. The x
        // key is then 6, giving 1 + 0.5 * 6 = 4, and the turn is (600, 31106.8). For frame 450 of
        // 600 the x key is 15, giving 8.5.
        XAnim_CalcDeltaForTime(&parts, c.time, rot, pos);
        EXPECT_NEAR(rot[0], c.rot[0], 0.02f);
        EXPECT_NEAR(rot[1], c.rot[1], 0.02f);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pos[k], c.pos[k], 1e-4f) << k;
        EXPECT_EQ(pos[3], 0);
    }
}

TEST_F(XAnimDeltaTest, RelativeMotionTurnsAndAddsOneCycleOverAWrap)
{
    // 100 units forward per cycle, a quarter turn over the cycle.
    DeltaTracks d;
    d.Trans({0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {100, 0, 0}}, {0, 10}, false, false);
    // (23170, 23170) is 45 degrees as a half angle, so the full turn is 90 degrees.
    d.Turn({{0, 32767}, {23170, 23170}}, {0, 10}, false);
    XAnimParts parts = Parts(&d, 10, true);
    XAnim_s* anims = XAnimCreateAnims("delta", 2, TestAlloc);
    anims->entries[1].parts = &parts;
    XAnimBlend(anims, 0, "root", 1, 1, 0);

    // Going from 0.9 to 0.1 runs backwards, so a looping animation adds one cycle of translation:
    // 10 - 90 + 100 = 20.
    float rot[2], trans[3];
    // From 0.9 round to 0.1: 20 forward, seen from the turn at 0.9.
    XAnimGetRelDelta(anims, 1, rot, trans, 0.9f, 0.1f);
    // The raw turns at both times, about (20853, 24129.7) and (2317, 31807.3). They are lerped and
    // not normalised, as in the decoder.
    double z1 = 0.9 * 23170, w1 = 32767 + 0.9 * (23170 - 32767), z2 = 0.1 * 23170,
           w2 = 32767 + 0.1 * (23170 - 32767);
    // The second turn is multiplied by the inverse of the first. Both carry the scale 32767, hence
    // the division by its square. The turn gets no extra cycle: the result is about (-0.566,
    // 0.760), a turn backwards.
    EXPECT_NEAR(rot[0], (z2 * w1 - w2 * z1) / (32767.0 * 32767.0), 1e-5);
    EXPECT_NEAR(rot[1], (z2 * z1 + w2 * w1) / (32767.0 * 32767.0), 1e-5);
    std::array<double, 3> want = Unturn(z1, w1, {20, 0, 0});
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(trans[k], want[k], 1e-3) << k;

    // Not wrapped: the whole cycle, seen from its start; a quarter turn.
    XAnimGetRelDelta(anims, 1, rot, trans, 0.0f, 1.0f);
    // The first key is no turn at all, so the relative turn equals the last key. Time 1 is read as
    // the end of the cycle and is not wrapped to 0.
    EXPECT_NEAR(rot[0], 23170.0 / 32767, 1e-5);
    EXPECT_NEAR(rot[1], 23170.0 / 32767, 1e-5);
    EXPECT_NEAR(trans[0], 100, 1e-3);
    EXPECT_NEAR(trans[1], 0, 1e-3);

    // The absolute form gives the value at one time and does not rotate the translation: x is 50
    // although the turn there is already about (0.354, 0.854).
    XAnimGetAbsDelta(anims, 1, rot, trans, 0.5f);
    EXPECT_NEAR(rot[0], 0.5 * 23170 / 32767, 1e-5);
    EXPECT_NEAR(rot[1], (32767 + 0.5 * (23170 - 32767)) / 32767, 1e-5);
    EXPECT_NEAR(trans[0], 50, 1e-3);

    // A blend entry is not measured; an entry past the set is refused.
    XAnimGetAbsDelta(anims, 0, rot, trans, 0.5f);
    // The answer for no motion is the turn (0, 1) with a zero translation, even though the blend's
    // child does move.
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[1], 1);
    EXPECT_EQ(trans[0], 0);
    // The set holds entries 0 and 1, so 2 is the first index past it. The message is split after
    // \x15 because a hex escape takes in every hex digit that follows, and the a of anim is one.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "anim index 2 is out of range of its anim tree of 2",
                     XAnimGetRelDelta(anims, 2, rot, trans, 0, 1));
}

TEST_F(XAnimDeltaTest, AnAssetWithoutTracksOrDeltaMeasuresNothing)
{
    DeltaTracks none;
    // Both assets are expected to give no motion: one has the flag but null tracks, the other will
    // have a track but no flag.
    XAnimParts empty = Parts(&none, 10, true), noDelta = Parts(&none, 10, true);
    noDelta.bDelta = false;
    DeltaTracks moving;
    moving.Trans({0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {100, 0, 0}}, {0, 10}, false, false);
    noDelta.deltaPart = &moving.part; // not read without the flag
    for (XAnimParts* parts : {&empty, &noDelta})
    {
        XAnim_s* anims = XAnimCreateAnims("delta", 2, TestAlloc);
        anims->entries[1].parts = parts;
        // The fives make sure that the functions write their outputs, even when there is nothing
        // to measure.
        float rot[2] = {5, 5}, trans[3] = {5, 5, 5};
        // If the unflagged track were read, this span would give 50 forward.
        XAnimGetRelDelta(anims, 1, rot, trans, 0.2f, 0.7f);
        EXPECT_EQ(rot[0], 0);
        EXPECT_EQ(rot[1], 1);
        EXPECT_EQ(trans[0], 0);
        XAnimGetAbsDelta(anims, 1, rot, trans, 0.7f);
        EXPECT_EQ(rot[1], 1);
        EXPECT_EQ(trans[0], 0);
    }
}

TEST_F(XAnimDeltaTest, BadDeltaFrameTablesAreRefused)
{
    DeltaTracks d;
    // The table steps back from 7 to 5 and also stops short of frame 10; the expected message is
    // the one about the span.
    d.Turn({{0, 32767}, {100, 32000}, {200, 31000}}, {0, 7, 5}, false);
    XAnimParts parts = Parts(&d, 10, false);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'delta' is corrupt: a frame table does not span its keys",
                     XAnimCheckParts(&parts));
    DeltaTracks e;
    // This table does reach frame 300 but names it twice. Equal neighbours count as not ascending,
    // since an interval of no frames would leave the lerp dividing by zero.
    e.Trans({0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 300, 300}, false, true);
    XAnimParts wide = Parts(&e, 300, false);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'delta' is corrupt: a frame table is not ascending",
                     XAnimCheckParts(&wide));
}

// Builds a one-bone object and a five-entry set with nested blends. Tests place nodes with Play
// instead of the goal setters, so weights and times are exactly the numbers given, and the
// expected motion can be worked out by hand.
class XAnimDeltaTreeTest : public XAnimDeltaTest
{
  protected:
    void SetUp() override
    {
        XAnimDeltaTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        boneName_ = (uint16_t)SL_GetString("a", 0, SCRIPTINSTANCE_SERVER);
        model_.name = "dog";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &boneName_;
        modelList_[0] = &model_;
        obj_.models = modelList_;
        obj_.numModels = 1;
        obj_.numBones = 1;

        // A: 40 forward over its length. B: 80 sideways while making a quarter turn. C: standing, turned.
        delta_[0].Trans({0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {40, 0, 0}}, {0, 10}, false, false);
        delta_[1].Trans({0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {0, 80, 0}}, {0, 10}, false, false);
        delta_[1].Turn({{0, 32767}, {23170, 23170}}, {0, 10}, false);
        // One key makes a constant turn, and its frame list is empty because no table is written.
        // C has no translation track at all.
        delta_[2].Turn({{16000, 28000}}, {}, false);
        for (int i = 0; i < 3; ++i)
        {
            // The single bone keeps a constant identity rotation, so the leaves differ only in
            // their delta tracks.
            std::vector<XAnimEncBone> bone(1);
            bone[0].rotKind = XANIM_ROT_QUAT48_CONST;
            bone[0].rotKeys = {{0, 0, 0, 1}};
            XAnimEncode(bone, 10, &enc_[i]);
            enc_[i].names = {boneName_};
            // The pointer leads into the vector stored beside the parts in the same enc_ element,
            // so that vector must not be changed afterwards.
            enc_[i].parts.names = enc_[i].names.data();
            enc_[i].parts.name = "leaf";
            enc_[i].parts.bDelta = true;
            enc_[i].parts.deltaPart = &delta_[i].part;
        }
        // 0: root of 1 (A) and 2 (blend of 3: B, 4: C).
        anims_ = XAnimCreateAnims("walk", 5, TestAlloc);
        anims_->entries[1].parts = &enc_[0].parts;
        anims_->entries[3].parts = &enc_[1].parts;
        anims_->entries[4].parts = &enc_[2].parts;
        // Entry 0 blends two children from 1 on, and entry 2 blends two from 3 on. Both are set up
        // before the tree is made from the set.
        XAnimBlend(anims_, 0, "root", 1, 2, 0);
        XAnimBlend(anims_, 2, "mix", 3, 2, 0);
        obj_.tree = XAnimCreateTree(anims_, TestAlloc);
    }

    // Puts a node for the entry into the tree with a settled weight. The values are written after
    // XAnimInitInfo so that its set-up cannot overwrite them.
    XAnimInfo* Play(unsigned animIndex, float weight, float oldTime, float time)
    {
        XAnimInfo* info = XAnimAllocInfo(&obj_, animIndex, 0);
        XAnimInitInfo(info);
        info->state.weight = weight;
        info->state.goalWeight = weight;
        // oldTime and currentAnimTime are the two ends of the span whose motion the tree functions
        // measure.
        info->state.oldTime = oldTime;
        info->state.currentAnimTime = time;
        return info;
    }

    uint16_t boneName_ = 0;
    XModel model_{};
    XModel* modelList_[1]{};
    DObj_s obj_{};
    DeltaTracks delta_[3];
    XAnimEncoded enc_[3];
    XAnim_s* anims_ = nullptr;
};

TEST_F(XAnimDeltaTreeTest, TopLevelBlendDividesTheTranslationButSumsTheTurn)
{
    // The weights of A and B's blend add up to 1, so the divided translation equals the plain
    // weighted sum.
    Play(1, 0.25f, 0.0f, 0.5f);
    Play(2, 0.75f, 0.0f, 0.0f);
    Play(3, 1.0f, 0.0f, 0.5f); // the blend's only weighted child: its weight plays no part
    float rot[2], trans[3];
    XAnimCalcDelta(&obj_, 0, rot, trans, false);

    // B at 0.5: the turn (11585, 27968.5); its translation seen from that turn.
    double z = 11585, w = 27968.5, k = 32767.0 * 32767.0;
    // A has no turn track and adds (0, 1) at weight 0.25; B adds about (0.354, 0.854) at 0.75. The
    // sum is about (0.265, 0.890), which is shorter than 1 because the top level does not
    // normalise it.
    EXPECT_NEAR(rot[0], 0.75 * (z * 32767) / k, 1e-5);
    EXPECT_NEAR(rot[1], 0.25 + 0.75 * (w * 32767) / k, 1e-5);
    // B's 40 sideways is seen from the turn at the new time, 0.5, whereas XAnimGetRelDelta above
    // uses the turn at its first time. Turned back by 45 degrees it is about (28.28, 28.28), so x
    // is 5 + 21.21 = 26.21.
    std::array<double, 3> b = Unturn(z, w, {0, 40, 0});
    EXPECT_NEAR(trans[0], 0.25 * 20 + 0.75 * b[0], 1e-3);
    EXPECT_NEAR(trans[1], 0.75 * b[1], 1e-3);
    EXPECT_NEAR(trans[2], 0, 1e-6);

    // No node for the entry: nothing to measure.
    XAnimCalcDelta(&obj_, 4, rot, trans, false);
    // Entry 4 was never played, so the call writes the values for no motion.
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[1], 1);
    EXPECT_EQ(trans[0], 0);
}

TEST_F(XAnimDeltaTreeTest, NestedBlendsNormaliseTheirTurnToTheirWeight)
{
    Play(1, 0.5f, 0.0f, 0.5f);
    Play(2, 0.5f, 0.0f, 0.0f);
    Play(3, 0.5f, 0.0f, 0.5f);
    // C's times differ, but its turn is constant, so it adds no z; its w is (16000² + 28000²) /
    // 32767², about 0.969.
    Play(4, 0.5f, 0.3f, 0.6f);
    float rot[2], trans[3];
    XAnimCalcDelta(&obj_, 0, rot, trans, true);

    double k = 32767.0 * 32767.0;
    double bz = 11585 * 32767 / k, bw = 27968.5 * 32767 / k;
    double cz = 0, cw = (16000.0 * 16000 + 28000.0 * 28000) / k;
    double mz = 0.5 * bz + 0.5 * cz, mw = 0.5 * bw + 0.5 * cw, len = std::sqrt(mz * mz + mw * mw);
    // The mix, about (0.177, 0.911), is first brought to length 1, about (0.190, 0.982), and then
    // takes its weight of 0.5. With A's (0, 1) at 0.5 the result is about (0.095, 0.991).
    EXPECT_NEAR(rot[0], 0.5 * 0 + 0.5 * mz / len, 1e-5);
    EXPECT_NEAR(rot[1], 0.5 * 1 + 0.5 * mw / len, 1e-5);
    // The mix: B's translation (C has none but still weighs in), then half of the mix.
    std::array<double, 3> b = Unturn(11585, 27968.5, {0, 40, 0});
    // C counts in the mix's weight of 1 and so halves B's 28.28 to 14.14; the outer weight halves
    // it again, so x is 10 + 7.07 = 17.07.
    EXPECT_NEAR(trans[0], 0.5 * 20 + 0.5 * (0.5 * b[0]), 1e-3);
    EXPECT_NEAR(trans[1], 0.5 * (0.5 * b[1]), 1e-3);
}

TEST_F(XAnimDeltaTreeTest, AbsoluteAndRelativeAnswersDifferOnAZeroComponent)
{
    // At weight 0, A must add nothing to either answer.
    Play(1, 0.0f, 0.0f, 0.0f);
    Play(2, 1.0f, 0.0f, 0.0f);
    Play(4, 1.0f, 0.2f, 0.7f); // C alone, through two single-child blends
    float rot[2], trans[3];
    // Relative: the constant turn measured against itself has z exactly 0, so no turn at all.
    XAnimCalcDelta(&obj_, 0, rot, trans, false);
    // These are exact comparisons: a z of 0 gives (0, 1) and not the raw w of about 0.969.
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[1], 1);
    // Absolute: the turn itself at unit scale, both components kept.
    XAnimCalcAbsDelta(&obj_, 0, rot, trans);
    // The pair is divided by 32767 but not normalised, so it is about (0.488, 0.855), with a
    // length a little under 1.
    EXPECT_NEAR(rot[0], 16000.0 / 32767, 1e-6);
    EXPECT_NEAR(rot[1], 28000.0 / 32767, 1e-6);
    EXPECT_EQ(trans[0], 0);
}

class XAnimDeltaLoadTest : public DatabaseTest
{
};

// A walk of ten frames whose root motion is stored with the animation: the loaded tracks give the
// decoder the values of the written ones, for 8- and 16-bit frame tables and keys and for one-key tracks.
TEST_F(XAnimDeltaLoadTest, RootMotionRoundTripsThroughAFastFile)
{
    struct Case
    {
        const char* what;
        int numframes;
        bool small;
        bool oneKey;
    } cases[] = {{"8-bit table, 16-bit keys", 10, false, false},
                 {"8-bit keys", 10, true, false},
                 {"16-bit table", 600, false, false},
                 {"one key", 10, false, true}};
    // The counter gives each case its own zone and asset name, so a lookup cannot return the
    // animation of an earlier case.
    int zone = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int f = c.numframes;
        DeltaTracks d;
        if (c.oneKey)
        {
            // Both tracks are constants here, so each time asked for gives the position (3, 2, -1)
            // and the turn (1000, 30000).
            d.Trans({1, 2, -3}, {0.5f, 1, 0.25f}, {{4, 0, 8}}, {0}, false, false);
            d.Turn({{1000, 30000}}, {0}, false);
        }
        else
        {
            d.Trans({1, 2, -3}, {0.5f, 1, 0.25f}, {{0, 0, 0}, {10, 0, 10}, {20, 0, 20}}, {0, f / 2, f},
                    c.small, f >= 256);
            d.Turn({{0, 32767}, {1000, 30000}, {3000, 20000}}, {0, f / 2, f}, f >= 256);
        }
        XAnimParts written{};
        // written.name points into this string, so it has to live until the last use of written.
        std::string name = "walk" + std::to_string(zone);
        written.name = name.c_str();
        written.numframes = (uint16_t)f;
        written.bDelta = true;
        written.frequency = 1.0f;
        written.deltaPart = &d.part;
        FFZone content;
        content.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &written}}};
        FF_LoadZoneBytes(FF_WriteZone(content), ("anims" + std::to_string(zone++)).c_str());
        XAnimParts* loaded = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, name.c_str(), false, 0).parts;
        ASSERT_NE(loaded, nullptr);
        // These checks come before the decoder runs, so a lost track fails here and is not
        // followed as a null pointer or measured as no motion.
        ASSERT_NE(loaded->deltaPart, nullptr);
        ASSERT_NE(loaded->deltaPart->trans, nullptr);
        ASSERT_NE(loaded->deltaPart->quat, nullptr);
        EXPECT_EQ(loaded->deltaPart->trans->smallTrans, c.small);
        // 0 and 1 take the ends of the tracks; 0.3 and 0.75 fall in the first and second interval,
        // at frames 180 and 450 of 600.
        for (float time : {0.0f, 0.3f, 0.75f, 1.0f})
        {
            float wantRot[2], wantPos[4], gotRot[2], gotPos[4];
            XAnim_CalcDeltaForTime(&written, time, wantRot, wantPos);
            XAnim_CalcDeltaForTime(loaded, time, gotRot, gotPos);
            // The bits are compared without a tolerance, as equal integer keys put through the
            // same decoder give equal floats.
            EXPECT_EQ(std::memcmp(wantRot, gotRot, sizeof(wantRot)), 0) << time;
            // Just the three components of the translation are compared; the fourth is padding.
            EXPECT_EQ(std::memcmp(wantPos, gotPos, 3 * sizeof(float)), 0) << time;
        }
    }
}
} // namespace
