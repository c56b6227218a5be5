// Animation decoding, a blended pose and root motion, each hashed: the same bits on every processor.
// Keys come from plain arithmetic (rational points of the circle, correctly rounded roots), so that the
// inputs themselves are the same everywhere.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim_delta.h"
#include "anim/xanim_parts.h"
#include "tools/xanim_encoder.h"

#include "script/scr_stringlist.h"
#include "support/test_support.h"
#include "tests/determinism/det_hash.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Works in double and rounds to float once, at the end. A zero vector would divide by zero; every
// caller here passes a w of 0.8 or 1.
std::array<float, 4> Unit(double x, double y, double z, double w)
{
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    return {(float)(x / len), (float)(y / len), (float)(z / len), (float)(w / len)};
}

// A turn about z through the rational point (1 - t^2, 2t) / (1 + t^2) of the circle.
std::array<float, 4> Yaw(double t)
{
    return {0.0f, 0.0f, (float)(2.0 * t / (1.0 + t * t)), (float)((1.0 - t * t) / (1.0 + t * t))};
}

// The yaw kinds get a turn about z alone, the others a turn about all three axes. The i % 3 term
// makes z move unevenly: -0.4, -0.385, -0.34 and back to -0.4 for keys 0 to 3.
std::array<float, 4> KeyQuat(int kind, int i)
{
    if (kind == XANIM_ROT_YAW || kind == XANIM_ROT_YAW_CONST)
        return Yaw(0.1 + 0.03 * i);
    return Unit(0.3 - 0.02 * i, 0.2 + 0.01 * i, -0.4 + 0.015 * i * (i % 3), 0.8);
}

// The three axes behave differently: x grows steadily, y repeats every four keys and z falls ever
// faster. Key 5 gives 3.5, -1.75 and -0.125. The factors are binary fractions, so these small
// values are exact as floats.
std::array<float, 3> KeyTrans(int i)
{
    return {(float)(1.0 + 0.5 * i), (float)(-2.0 + 0.25 * (i % 4)), (float)(3.0 - 0.125 * i * i)};
}

// Builds one bone for the encoder. A constant track gets a single key and no frames; a keyed track
// gets its keys spread evenly from frame 0 to numframes. Keyed kinds need at least two keys, since
// the spacing divides by keys - 1; the callers that pass 1 use constant kinds only.
XAnimEncBone MakeBone(int rotKind, int transKind, int keys, int numframes)
{
    XAnimEncBone bone;
    bone.rotKind = rotKind;
    // Relies on the order of the enumeration: the constant kinds come after the keyed ones.
    if (rotKind >= XANIM_ROT_YAW_CONST)
        bone.rotKeys.push_back(KeyQuat(rotKind, 3));
    else if (rotKind != XANIM_ROT_NONE)
        for (int i = 0; i < keys; ++i)
        {
            // Seven keys over 30 frames land on 0, 5, 10 and so on to 30; four keys over 12 land
            // on 0, 4, 8 and 12.
            bone.rotFrames.push_back((uint16_t)((int64_t)i * numframes / (keys - 1)));
            bone.rotKeys.push_back(KeyQuat(rotKind, i));
        }
    // Both -1 and XANIM_TRANS_NONE match neither branch below and leave the bone without
    // translation keys.
    bone.transKind = transKind;
    if (transKind == XANIM_TRANS_CONST)
        bone.transKeys.push_back(KeyTrans(5));
    else if (transKind == XANIM_TRANS_BYTE || transKind == XANIM_TRANS_SHORT)
        for (int i = 0; i < keys; ++i)
        {
            bone.transFrames.push_back((uint16_t)((int64_t)i * numframes / (keys - 1)));
            bone.transKeys.push_back(KeyTrans(i));
        }
    return bone;
}

// Hashes field by field. The order is part of the stored values, so changing it changes both
// hashes.
void HashMat(DetHash* hash, const DObjAnimMat& m)
{
    hash->Floats(m.quat, 4);
    hash->Floats(m.trans, 3);
    hash->Float(m.transWeight);
}

// Delta tracks with 16-bit keys and an 8-bit frame table, built in memory.
struct DeltaTracks
{
    XAnimDeltaPart part{};
    // Elements of 64 bits give the structs placed in this memory their alignment.
    std::vector<uint64_t> transMem, quatMem;
    std::vector<uint16_t> transKeys;
    std::vector<int16_t> turnKeys;

    // Call it once for each object: a second call would append to transKeys while the track still
    // reads from its start. Keys and frames must be equally long and not empty. The part points
    // into these vectors, so a copied DeltaTracks would still refer to the original's memory.
    void Trans(const std::vector<std::array<int, 3>>& keys, const std::vector<int>& frames)
    {
        // Space for the struct plus two bytes for each frame; the extra element covers the
        // remainder of the division.
        transMem.assign((sizeof(XAnimPartTrans) + 2 * frames.size()) / 8 + 1, 0);
        XAnimPartTrans* t = (XAnimPartTrans*)transMem.data();
        // Holds the index of the last key, not the count: three keys give 2.
        t->size = (uint16_t)(keys.size() - 1);
        const float mins[3] = {-1.5f, 0.25f, 0.0f}, size[3] = {0.75f, 0.5f, 0.125f};
        std::memcpy(t->u.frames.mins, mins, sizeof(mins));
        std::memcpy(t->u.frames.size, size, sizeof(size));
        for (const auto& k : keys)
            for (int c = 0; c < 3; ++c)
                transKeys.push_back((uint16_t)k[c]);
        // Taken only after all keys are in, because push_back may move the storage.
        t->u.frames.frames._2 = (uint16_t(*)[3])transKeys.data();
        // The table has 8-bit entries, so frames must stay below 256; the tracks here end at 20
        // and 12.
        for (size_t i = 0; i < frames.size(); ++i)
            t->u.frames.indices._1[i] = (uint8_t)frames[i];
        part.trans = t;
    }

    // Follows the same rules as Trans, with two numbers for each key. The pairs have a length
    // close to 32767: 12000 and 30490 give about 32766.
    void Turn(const std::vector<std::array<int, 2>>& keys, const std::vector<int>& frames)
    {
        quatMem.assign((sizeof(XAnimDeltaPartQuat) + 2 * frames.size()) / 8 + 1, 0);
        XAnimDeltaPartQuat* q = (XAnimDeltaPartQuat*)quatMem.data();
        q->size = (uint16_t)(keys.size() - 1);
        for (const auto& k : keys)
            turnKeys.insert(turnKeys.end(), {(int16_t)k[0], (int16_t)k[1]});
        q->u.frames.frames = (int16_t(*)[2])turnKeys.data();
        for (size_t i = 0; i < frames.size(); ++i)
            q->u.frames.indices._1[i] = (uint8_t)frames[i];
        part.quat = q;
    }
};

std::vector<void*> g_blocks;
// Allocation callback for the animation trees. Blocks are zeroed and remembered, because TearDown
// frees them all together.
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class DetAnimTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
    }
    void TearDown() override
    {
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }

    // The encoder may reorder bones, so names are given in the caller's order and rearranged
    // through boneOrder. With names a, c and an order of 1, 0 the parts get c, a. The parts point
    // into enc, which must stay in place while they are used.
    static void Name(XAnimEncoded* enc, const std::vector<uint16_t>& names, const char* name)
    {
        enc->names.clear();
        for (int k : enc->boneOrder)
            enc->names.push_back(names[k]);
        enc->parts.names = enc->names.data();
        enc->parts.name = name;
    }

    // Sets an entry's state directly instead of advancing time. The goal weight differs from the
    // weight except at 0.5 (a weight of 1 gives 0.75), so a calculation that used the wrong one
    // would change the hash.
    static XAnimInfo* Play(DObj_s* obj, unsigned animIndex, float weight, float oldTime, float time)
    {
        XAnimInfo* info = XAnimAllocInfo(obj, animIndex, 0);
        XAnimInitInfo(info);
        info->state.weight = weight;
        info->state.goalWeight = weight * 0.5f + 0.25f;
        info->state.oldTime = oldTime;
        info->state.currentAnimTime = time;
        return info;
    }
};

TEST_F(DetAnimTest, KeyDecodingOfEveryTrackKindGivesItsStoredHash)
{
    DetHash hash;
    // Steps of 97 visit 676 keys across the whole 16-bit range, starting at its lowest value.
    for (int key = -32768; key < 32768; key += 97)
    {
        float q[4];
        XAnimDecodeYawKey((int16_t)key, q);
        hash.Floats(q, 4);
        // The multiplier is odd, so different keys stay different after wrapping to 32 bits.
        XAnimDecodeQuat32Key((uint32_t)key * 2654435761u, q);
        hash.Floats(q, 4);
        const int16_t key48[3] = {(int16_t)key, (int16_t)(key * 7 + 3), (int16_t)(key * 13 - 5)};
        XAnimDecodeQuat48Key(key48, q);
        hash.Floats(q, 4);
    }

    // Every rotation kind with every translation kind, short and long (8- and 16-bit frame tables).
    for (int numframes : {30, 300})
    {
        std::vector<XAnimEncBone> bones;
        const int transKinds[] = {-1, XANIM_TRANS_BYTE, XANIM_TRANS_SHORT, XANIM_TRANS_CONST,
                                  XANIM_TRANS_NONE};
        for (int t : transKinds)
            for (int rot = XANIM_ROT_QUAT48_CONST; rot >= XANIM_ROT_NONE; --rot)
                bones.push_back(MakeBone(rot, t, 7, numframes));
        XAnimEncoded enc;
        XAnimEncode(bones, (uint16_t)numframes, &enc);
        // Maps every encoded bone to the slot of the same number, so the matrices are hashed in
        // encoded order.
        std::vector<uint8_t> boneIndex(bones.size());
        for (size_t k = 0; k < boneIndex.size(); ++k)
            boneIndex[k] = (uint8_t)k;
        for (float time : {0.0f, 0.0137f, 0.25f, 0.5f, 0.61803f, 0.999f, 1.0f})
        {
            // Fresh zeroed matrices for each time, so no result builds on the one before.
            std::vector<DObjAnimMat> mats(128);
            const float weight = 0.3f + time * 0.5f;
            // The frame table has one byte per entry below 256 frames and two from there on. The
            // template argument must match: 30 takes the first branch, 300 the second.
            if (numframes < 256)
                XAnimCalcParts<unsigned char>(&enc.parts, boneIndex.data(), time, weight, mats.data(),
                                              nullptr);
            else
                XAnimCalcParts<unsigned short>(&enc.parts, boneIndex.data(), time, weight, mats.data(),
                                               nullptr);
            for (size_t k = 0; k < bones.size(); ++k)
                HashMat(&hash, mats[k]);
        }
    }
    // One value covers every key, kind and time above, so adding or reordering a case changes it
    // too. A failure prints the value computed.
    EXPECT_EQ(hash.Value(), 0x528cee2defe180deull) << "hash " << hash.Hex();
}

TEST_F(DetAnimTest, ABlendedPoseAndItsRootMotionGiveTheirStoredHash)
{
    std::vector<uint16_t> names;
    for (const char* name : {"root", "a", "b", "c"})
        names.push_back((uint16_t)SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
    // Three rotations of four numbers for four bones: the one root bone has none.
    int16_t baseQuats[12] = {0, 0, 0, 32767, 100, 200, 300, 32000, -5000, 0, 0, 30000};
    XModel model{};
    model.name = "soldier";
    model.numBones = 4;
    model.numRootBones = 1;
    model.boneNames = names.data();
    model.quats = baseQuats;
    XModel* modelList[1] = {&model};
    DObjAnimMat mats[4]{};
    DObj_s obj{};
    obj.models = modelList;
    obj.numModels = 1;
    obj.numBones = 4;
    obj.skel.mat = mats;

    // walk: root, a and b animated, with root motion; lean: a and c constant; turn: b, additive, with a
    // turning root motion.
    XAnimEncoded walk, lean, turn;
    std::vector<XAnimEncBone> bones(3);
    for (int i = 0; i < 3; ++i)
    {
        bones[i] = MakeBone(i == 2 ? XANIM_ROT_QUAT32 : XANIM_ROT_QUAT48, XANIM_TRANS_SHORT, 5, 20);
        // Replaces the last key. Without it the three bones would carry the same rotation keys,
        // and mixing them up could go unnoticed.
        bones[i].rotKeys[4] = Unit(0.2 + i, 0.1, -0.05 * i, 1);
    }
    XAnimEncode(bones, 20, &walk);
    Name(&walk, {names[0], names[1], names[2]}, "walk");
    bones = {MakeBone(XANIM_ROT_QUAT48_CONST, XANIM_TRANS_CONST, 1, 20),
             MakeBone(XANIM_ROT_YAW_CONST, -1, 1, 20)};
    XAnimEncode(bones, 20, &lean);
    Name(&lean, {names[1], names[3]}, "lean");
    bones = {MakeBone(XANIM_ROT_YAW, XANIM_TRANS_BYTE, 4, 12)};
    XAnimEncode(bones, 12, &turn);
    Name(&turn, {names[2]}, "turn");

    DeltaTracks walkDelta, turnDelta;
    // The last frames equal the lengths given to the encoder: 20 for walk and 12 for turn.
    walkDelta.Trans({{0, 0, 0}, {300, 17, 4}, {640, 33, 0}}, {0, 10, 20});
    walkDelta.Turn({{0, 32767}, {3000, 32630}, {5000, 32383}}, {0, 10, 20});
    turnDelta.Trans({{0, 0, 0}, {20, 200, 0}}, {0, 12});
    turnDelta.Turn({{0, 32767}, {12000, 30490}, {23170, 23170}}, {0, 6, 12});
    walk.parts.bDelta = true;
    walk.parts.deltaPart = &walkDelta.part;
    turn.parts.bDelta = true;
    turn.parts.deltaPart = &turnDelta.part;
    turn.parts.bLoop = true;

    // The pose's tree: 0, the root, blends 1 (walk), 2 (lean) and 3 (an additive blend of 4: turn).
    XAnim_s* anims = XAnimCreateAnims("pose", 5, TestAlloc);
    anims->entries[1].parts = &walk.parts;
    anims->entries[2].parts = &lean.parts;
    anims->entries[4].parts = &turn.parts;
    XAnimBlend(anims, 0, "root", 1, 3, 0);
    // Entry 3 is a blend and has no parts of its own; its single child is entry 4.
    XAnimBlend(anims, 3, "add", 4, 1, XANIM_FLAG_ADDITIVE);
    obj.tree = XAnimCreateTree(anims, TestAlloc);
    // The root motion's tree: 0 blends 1 (walk) and 2 (a blend of 3: turn and 4: walk).
    XAnim_s* moves = XAnimCreateAnims("move", 5, TestAlloc);
    moves->entries[1].parts = &walk.parts;
    moves->entries[3].parts = &turn.parts;
    moves->entries[4].parts = &walk.parts;
    XAnimBlend(moves, 0, "root", 1, 2, 0);
    XAnimBlend(moves, 2, "mix", 3, 2, 0);
    // A shallow copy: the mover shares the model and the matrices with obj, and only its tree is
    // replaced.
    DObj_s mover = obj;
    mover.tree = XAnimCreateTree(moves, TestAlloc);

    DetHash hash;
    for (int step = 0; step < 24; ++step)
    {
        // Runs from 0 to 1 with both ends included. The weights of walk and lean cross over, 0.25
        // to 0.75 against 0.75 to 0.25, and add up to 1.
        const float t = (float)step / 23.0f;
        // Play allocates new infos at every step, so those of the last step are cleared first.
        XAnimClearTree(obj.tree);
        Play(&obj, 1, 0.25f + 0.5f * t, 0.0f, t);
        Play(&obj, 2, 0.75f - 0.5f * t, 0.0f, 0.0f);
        Play(&obj, 3, 1.0f, 0.0f, 0.0f);
        Play(&obj, 4, 0.5f, 0.0f, 1.0f - t);
        // The pose and the part bits are both cleared, so nothing calculated in the last step
        // carries over into this hash.
        std::memset(mats, 0, sizeof(mats));
        obj.skel.partBits = {};
        // All bits of the first word are set, which covers the four bones.
        int want[4] = {-1, 0, 0, 0};
        DObjCalcAnim(&obj, want);
        for (const DObjAnimMat& m : mats)
            HashMat(&hash, m);

        XAnimClearTree(mover.tree);
        Play(&mover, 1, 0.6f - 0.3f * t, t * 0.5f, t);
        Play(&mover, 2, 0.4f + 0.3f * t, 0.0f, 0.0f);
        // The old time catches up with the new one: 0 against 0.3 at the first step, about 0.9 for
        // both at the last. The distance covered therefore shrinks to almost nothing.
        Play(&mover, 3, 0.7f, 0.9f * t, 0.3f + 0.6f * t);
        Play(&mover, 4, 0.3f + 0.2f * t, 0.2f, 0.2f + 0.7f * t);
        float rot[2], trans[3];
        for (bool goal : {false, true})
        {
            XAnimCalcDelta(&mover, 0, rot, trans, goal);
            hash.Floats(rot, 2);
            hash.Floats(trans, 3);
        }
        XAnimCalcAbsDelta(&mover, 0, rot, trans);
        hash.Floats(rot, 2);
        hash.Floats(trans, 3);
        // Works on the entry itself and not on an object's tree, so both times are passed in and
        // the weights set above play no part.
        XAnimGetRelDelta(moves, 3, rot, trans, 0.9f * t, 0.1f + 0.8f * t);
        hash.Floats(rot, 2);
        hash.Floats(trans, 3);
    }
    EXPECT_EQ(hash.Value(), 0x06f0b510517f1002ull) << "hash " << hash.Hex();
}
} // namespace
