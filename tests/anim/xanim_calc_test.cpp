// Encoder-to-decoder round trips of every track kind against a double-precision reference, the key
// formats' fixed points, the key search, and the refusal of streams that do not fit their tracks and of
// rates and notetrack times that are not finite.
#include "anim/xanim_parts.h"
#include "tools/xanim_encoder.h"

#include "support/test_support.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Quat = std::array<float, 4>;
using Vec3 = std::array<float, 3>;

// The components are divided by their length in double and narrowed to float only at the end, so
// the error against a unit quaternion is that of one rounding. The four inputs must not all be
// zero.
Quat Normalized(double x, double y, double z, double w)
{
    double len = std::sqrt(x * x + y * y + z * z + w * w);
    return {(float)(x / len), (float)(y / len), (float)(z / len), (float)(w / len)};
}

// A turn about z by the half-angle rule: z is sin(yaw / 2), w is cos(yaw / 2), and x and y are
// exactly 0, as in every yaw key that KeyFormatsGiveTheirFixedPoints decodes.
Quat YawQuat(double yaw)
{
    return {0.0f, 0.0f, (float)std::sin(yaw / 2), (float)std::cos(yaw / 2)};
}

// Keys that wander smoothly but stay in one hemisphere, as real animations do between neighbours.
Quat KeyQuat(int kind, int i)
{
    if (kind == XANIM_ROT_YAW || kind == XANIM_ROT_YAW_CONST)
        return YawQuat(0.3 + 0.05 * i);
    // Before normalising, w stays at 0.8 while y grows by 0.01 per key, so they are equal at key
    // 60 and y is the largest component after that. The 300-key tracks therefore cover keys
    // dominated by w and keys dominated by y.
    return Normalized(0.3 * std::sin(0.1 * i), 0.2 + 0.01 * i, -0.4 * std::cos(0.07 * i), 0.8);
}

Vec3 KeyTrans(int i)
{
    // The axes differ on purpose in range: x grows by 0.5 per key and is the widest, y swings
    // within half a unit, and z never changes, which gives an axis of zero extent. The tolerance
    // in the round-trip test is derived from the x step.
    return {(float)(1.0 + 0.5 * i), (float)(-2.0 + 0.25 * std::sin(0.3 * i)), 3.0f};
}

// Spreads the keys evenly from frame 0 to numframes inclusive, so 7 keys over 30 frames give 0, 5,
// 10, 15, 20, 25, 30. It needs at least two keys, for it divides by keys - 1, and at least keys -
// 1 frames, or the integer division repeats a frame and the table no longer ascends.
std::vector<uint16_t> Frames(int keys, int numframes)
{
    std::vector<uint16_t> frames(keys);
    for (int i = 0; i < keys; ++i)
        frames[i] = (uint16_t)((int64_t)i * numframes / (keys - 1));
    return frames;
}

// The reference: the weighted linear blend of the original keys around the time, in doubles.
struct RefPose
{
    // Both blends are already scaled by the weight and are not normalised, so they compare
    // directly with the decoder's matrices.
    double quat[4] = {};
    double trans[3] = {};
    double transWeight = 0.0;
};

// Scans for the interval whose start is at or before the whole frame and whose end is after it.
// With frames 0, 5, 10, ..., 30 and a time of frame 7.5 it gives i = 1 and frac = (7.5 - 5) / 5 =
// 0.5. The bound n - 1 keeps i + 1 inside the table at the last frame.
void RefKeyLerp(const std::vector<uint16_t>& frames, double frameFrac, int* i, double* frac)
{
    int n = (int)frames.size() - 1;
    *i = 0;
    while (*i < n - 1 && frames[*i + 1] <= (int)frameFrac)
        ++*i;
    *frac = (frameFrac - frames[*i]) / (frames[*i + 1] - frames[*i]);
}

// The kinds are told apart by their order: XANIM_ROT_YAW_CONST and above hold a single key,
// XANIM_ROT_NONE stands for the identity, and the rest have a frame table and at least two keys.
RefPose RefEval(const XAnimEncBone& bone, double time, int numframes, double w)
{
    RefPose pose;
    double frameFrac = time * numframes;
    // At the end, both tracks are set to the last key by taking the last interval with frac 1.
    // This also replaces the 0 / 0 that RefKeyLerp would leave in frac if numframes were 0.
    bool atEnd = time >= 1.0 || numframes == 0;
    if (bone.rotKind == XANIM_ROT_NONE)
        pose.quat[3] = w;
    else if (bone.rotKind >= XANIM_ROT_YAW_CONST)
        for (int c = 0; c < 4; ++c)
            pose.quat[c] = w * bone.rotKeys[0][c];
    else
    {
        int i;
        double frac;
        RefKeyLerp(bone.rotFrames, frameFrac, &i, &frac);
        if (atEnd)
            i = (int)bone.rotKeys.size() - 2, frac = 1.0;
        for (int c = 0; c < 4; ++c)
            pose.quat[c] = w * (bone.rotKeys[i][c] + (bone.rotKeys[i + 1][c] - bone.rotKeys[i][c]) * frac);
    }
    // XANIM_TRANS_NONE adds a zero translation that still counts with full weight. A transKind of
    // -1 matches no branch here, so both its translation and its transWeight stay 0.
    if (bone.transKind == XANIM_TRANS_NONE)
        pose.transWeight = w;
    else if (bone.transKind == XANIM_TRANS_CONST)
    {
        for (int c = 0; c < 3; ++c)
            pose.trans[c] = w * bone.transKeys[0][c];
        pose.transWeight = w;
    }
    else if (bone.transKind >= 0)
    {
        int i;
        double frac;
        RefKeyLerp(bone.transFrames, frameFrac, &i, &frac);
        if (atEnd)
            i = (int)bone.transKeys.size() - 2, frac = 1.0;
        for (int c = 0; c < 3; ++c)
            pose.trans[c] =
                w * (bone.transKeys[i][c] + (bone.transKeys[i + 1][c] - bone.transKeys[i][c]) * frac);
        pose.transWeight = w;
    }
    return pose;
}

// The keys argument matters only to animated kinds. Constant and absent tracks never reach Frames,
// so callers may pass 0 keys for them. The constants use key 3 and key 5 so that their values
// differ from the first key of an animated track.
XAnimEncBone MakeBone(int rotKind, int transKind, int keys, int numframes)
{
    XAnimEncBone bone;
    bone.rotKind = rotKind;
    if (rotKind >= XANIM_ROT_YAW_CONST)
        bone.rotKeys.push_back(KeyQuat(rotKind, 3));
    else if (rotKind != XANIM_ROT_NONE)
    {
        bone.rotFrames = Frames(keys, numframes);
        for (int i = 0; i < keys; ++i)
            bone.rotKeys.push_back(KeyQuat(rotKind, i));
    }
    bone.transKind = transKind;
    if (transKind == XANIM_TRANS_CONST)
        bone.transKeys.push_back(KeyTrans(5));
    else if (transKind == XANIM_TRANS_BYTE || transKind == XANIM_TRANS_SHORT)
    {
        bone.transFrames = Frames(keys, numframes);
        for (int i = 0; i < keys; ++i)
            bone.transKeys.push_back(KeyTrans(i));
    }
    return bone;
}

// Every rotation kind paired with every translation kind (and none), in an order that the encoder must
// sort: rotation kinds are stored together.
std::vector<XAnimEncBone> AllKinds(int keys, int numframes)
{
    std::vector<XAnimEncBone> bones;
    const int transKinds[] = {-1, XANIM_TRANS_BYTE, XANIM_TRANS_SHORT, XANIM_TRANS_CONST, XANIM_TRANS_NONE};
    // The inner loop runs through the rotation kinds once per translation kind, so equal rotation
    // kinds end up far apart in the input. Results must be matched to these bones through
    // enc.boneOrder, not by position.
    for (int t = 0; t < 5; ++t)
        for (int rot = XANIM_ROT_QUAT48_CONST; rot >= XANIM_ROT_NONE; --rot)
            bones.push_back(MakeBone(rot, transKinds[t], keys, numframes));
    return bones;
}

// Bounds the error of one quaternion component. The 32-bit key has a field that counts in steps of
// 1/255, about 3.9e-3, so 4e-3 allows about one such step; the other kinds are held to a much
// tighter limit.
double KeyTolerance(int rotKind)
{
    switch (rotKind)
    {
    case XANIM_ROT_QUAT32:
    case XANIM_ROT_QUAT32_CONST:
        return 4e-3;
    default:
        return 3e-4;
    }
}

void Decode(const XAnimEncoded& enc, const std::vector<uint8_t>& boneIndex, float time, float w,
            DObjAnimMat* mats, const bitarray<128>* ignore)
{
    // The index type must match the width of the stored frame tables. The last entry of a table is
    // numframes itself, so 255 frames still fit in a byte and 256 need 16 bits.
    if (enc.parts.numframes < 256)
        XAnimCalcParts<unsigned char>(&enc.parts, boneIndex.data(), time, w, mats, ignore);
    else
        XAnimCalcParts<unsigned short>(&enc.parts, boneIndex.data(), time, w, mats, ignore);
}

// Sends the bone at encoded position k to matrix k. The entries are bytes, so n may not exceed
// 256.
std::vector<uint8_t> IdentityMap(size_t n)
{
    std::vector<uint8_t> map(n);
    for (size_t k = 0; k < n; ++k)
        map[k] = (uint8_t)k;
    return map;
}

class XAnimCalcTest : public EngineTest
{
};

struct RoundTripCase
{
    const char* what;
    int keys;
    int numframes;
};

TEST_F(XAnimCalcTest, EveryTrackKindRoundTripsAgainstTheReference)
{
    // The key and frame counts choose the table layout: 30 frames use byte tables, 63 keys are the
    // most that stay inline with 16-bit frames, and 65 keys over 256 frames use the smallest frame
    // count that takes 16-bit tables.
    const RoundTripCase cases[] = {
        {"8-bit frame tables", 7, 30},
        {"inline 16-bit frame tables", 63, 400},
        {"coarse and whole 16-bit frame tables", 300, 600},
        {"coarse tables of one block", 65, 256},
    };
    // Besides both ends, some times fall exactly on a key: 0.5 of 30 frames is frame 15, which is
    // key 3 of 7, and 0.25 of 256 frames is frame 64, which is key 16 of 65. The value 0.999 lies
    // inside the last interval, just short of the end case.
    const float times[] = {0.0f, 0.013f, 0.25f, 0.5f, 0.7391f, 0.999f, 1.0f};
    for (const RoundTripCase& c : cases)
    {
        std::vector<XAnimEncBone> bones = AllKinds(c.keys, c.numframes);
        XAnimEncoded enc;
        XAnimEncode(bones, (uint16_t)c.numframes, &enc);
        XAnimCheckParts(&enc.parts);
        if (c.numframes >= 256)
        {
            // With 16-bit frames, whole tables go to the separate index stream only from 64 keys
            // on, so 63 keys must leave it empty while 65 and 300 must fill it.
            EXPECT_EQ(enc.indices.empty(), c.keys < 64) << c.what;
        }
        std::vector<uint8_t> map = IdentityMap(bones.size());
        for (float time : times)
        {
            // Each time gets new matrices, so nothing decoded for one time can carry over into the
            // next comparison.
            std::vector<DObjAnimMat> mats(128);
            Decode(enc, map, time, 0.75f, mats.data(), nullptr);
            for (size_t k = 0; k < bones.size(); ++k)
            {
                // The encoder reorders bones, so position k in the output is looked up in
                // boneOrder to find the input bone it came from.
                const XAnimEncBone& bone = bones[enc.boneOrder[k]];
                RefPose ref = RefEval(bone, time, c.numframes, 0.75);
                double tol = KeyTolerance(bone.rotKind);
                for (int q = 0; q < 4; ++q)
                    EXPECT_NEAR(mats[k].quat[q], ref.quat[q], tol)
                        << c.what << " time " << time << " rot kind " << bone.rotKind << " comp " << q;
                // Half a quantisation step of the widest axis (x spans half a unit per key).
                double transTol =
                    1e-3 + 0.25 * c.keys / (bone.transKind == XANIM_TRANS_BYTE ? 255.0 : 65535.0);
                // One tolerance serves all three axes because x has the widest range. For 300 keys
                // it is about 0.295 for byte tracks, from 0.25 * 300 / 255 + 0.001, and about
                // 0.002 for the others.
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(mats[k].trans[a], ref.trans[a], transTol)
                        << c.what << " time " << time << " trans kind " << bone.transKind;
                EXPECT_FLOAT_EQ(mats[k].transWeight, (float)ref.transWeight) << c.what;
            }
        }
    }
}

TEST_F(XAnimCalcTest, KeysAtTheirFramesDecodeExactlyToTheirQuantisedValue)
{
    // At time 0 every animated track gives key 0 with no interpolation: exactly the key's decoded value.
    std::vector<XAnimEncBone> bones = {MakeBone(XANIM_ROT_QUAT48, -1, 4, 30)};
    XAnimEncoded enc;
    XAnimEncode(bones, 30, &enc);
    std::vector<DObjAnimMat> mats(128);
    // The weight is 1 so that scaling leaves the key's value unchanged and the results can be
    // compared for exact equality.
    Decode(enc, IdentityMap(1), 0.0f, 1.0f, mats.data(), nullptr);
    float key0[4];
    // There is only one bone, so its key 0 is the first entry of the short key stream.
    XAnimDecodeQuat48Key(enc.randomDataShort.data(), key0);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(mats[0].quat[q], key0[q]);
}

struct KeyCase
{
    const char* what;
    uint32_t key32;
    Quat expected;
};

TEST_F(XAnimCalcTest, KeyFormatsGiveTheirFixedPoints)
{
    float q[4];
    XAnimDecodeYawKey(0, q);
    EXPECT_EQ(Quat({q[0], q[1], q[2], q[3]}), Quat({0, 0, 0, 1}));
    XAnimDecodeYawKey(0x4000, q);
    EXPECT_EQ(Quat({q[0], q[1], q[2], q[3]}), Quat({0, 0, 1, 0}));
    XAnimDecodeYawKey((int16_t)0x8000, q);
    // Float comparison treats -0 and 0 as equal, so the negative zeros here and in the table below
    // show the expected sign but are not told apart from 0 by the checks.
    EXPECT_EQ(Quat({q[0], q[1], q[2], q[3]}), Quat({0, 0, -0.0f, -1}));

    // Bits 29 and 30 choose the component that becomes 1 when the other fields are zero: 0 is w, 1
    // is z, 2 is y and 3 is x. Bit 31 negates the whole quaternion.
    const KeyCase cases[] = {
        {"r 0", 0u, {0, 0, 0, 1}},
        {"r 1", 1u << 29, {0, 0, 1, 0}},
        {"r 2", 2u << 29, {0, 1, 0, 0}},
        {"r 3", 3u << 29, {1, 0, 0, 0}},
        {"negated", 0x80000000u, {-0.0f, -0.0f, -0.0f, -1}},
    };
    for (const KeyCase& c : cases)
    {
        XAnimDecodeQuat32Key(c.key32, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], c.expected[i]) << c.what;
        // Moves the top three bits of the 32-bit key to the top of the first 16-bit word, where
        // the 48-bit format has them. For r 2 the shift gives 2, which becomes 0x4000; for the
        // negated case it gives 4, which becomes 0x8000.
        int16_t key48[3] = {(int16_t)(uint16_t)((c.key32 >> 29) << 13), 0, 0};
        XAnimDecodeQuat48Key(key48, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], c.expected[i]) << c.what << " (48-bit)";
    }
    // A signed field at its most negative: B = -256 of 255 in the 32-bit key.
    XAnimDecodeQuat32Key(0x100u, q);
    // With r 0, w is 1 before normalising, so x and w become b / len and 1 / len, about -0.7085
    // and 0.7057.
    double b = -256.0 / 255.0, len = std::sqrt(b * b + 1.0);
    EXPECT_NEAR(q[0], b / len, 1e-6);
    EXPECT_NEAR(q[3], 1.0 / len, 1e-6);
}

TEST_F(XAnimCalcTest, KeySearchFindsTheIntervalFromAnyGuess)
{
    // The gaps are uneven, from 1 frame up to 37, so a guess in proportion to time often lands far
    // from the right interval and the search has to move both ways.
    const unsigned short table[] = {0, 1, 5, 6, 20, 21, 40, 77, 78, 100};
    const int t = 9;
    for (int frame = 0; frame < 100; ++frame)
    {
        // A plain scan gives the expected index. It stops without a bound check because the last
        // entry, 100, is above every frame tried.
        int want = 0;
        while (table[want + 1] <= frame)
            ++want;
        for (float guess = 0.0f; guess < 1.0f; guess += 0.0625f)
        {
            // The guess deliberately need not agree with the frame, as the result may not depend
            // on it. Frame 50 must give i = 6 and frac = (50.5 - 40) / 37 from every guess.
            XAnimTime at = {guess, frame + 0.5f, frame};
            int i;
            float frac;
            XAnim_GetTimeIndex(&at, table, t, &i, &frac);
            // A wrong index ends the test here, before i is used to read the table on the next
            // line.
            ASSERT_EQ(i, want) << "frame " << frame << " guess " << guess;
            EXPECT_FLOAT_EQ(frac, (frame + 0.5f - table[i]) / (table[i + 1] - table[i]));
        }
    }
}

TEST_F(XAnimCalcTest, ExcludedAndAbsentBonesReceiveNothingAndLaterTracksStillDecode)
{
    std::vector<XAnimEncBone> bones = AllKinds(5, 40);
    XAnimEncoded enc;
    XAnimEncode(bones, 40, &enc);
    std::vector<uint8_t> map = IdentityMap(bones.size());
    map[2] = 127; // the object lacks this bone
    bitarray<128> ignore = {};
    // The ignore bits are numbered by the object's bones, after mapping. Bone 2 is therefore
    // skipped through bit 127, while 0 and 9 map to themselves.
    ignore.setBit(127);
    ignore.setBit(0);
    ignore.setBit(9);
    std::vector<DObjAnimMat> full(128), partial(128);
    Decode(enc, IdentityMap(bones.size()), 0.4f, 1.0f, full.data(), nullptr);
    Decode(enc, map, 0.4f, 1.0f, partial.data(), &ignore);
    // Skipping a bone must still step over its data in every stream, otherwise the bones after it
    // would read the wrong keys. Both decodes do the same arithmetic on the bones that remain, so
    // these must match exactly.
    for (size_t k = 0; k < bones.size(); ++k)
    {
        bool excluded = k == 0 || k == 2 || k == 9;
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(partial[k].quat[q], excluded ? 0.0f : full[k].quat[q]) << k;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(partial[k].trans[a], excluded ? 0.0f : full[k].trans[a]) << k;
        EXPECT_EQ(partial[k].transWeight, excluded ? 0.0f : full[k].transWeight) << k;
    }
    // The slot that stands for the absent bone must not be written either.
    EXPECT_EQ(partial[127].quat[3], 0.0f);
}

struct RefuseCase
{
    const char* what;
    void (*mutate)(XAnimParts* p);
    // The leading \x15 is a literal of its own in these messages because a hex escape takes in
    // every hex digit that follows, and the a of "animation" would become part of it.
    const char* message;
};

TEST_F(XAnimCalcTest, StreamsThatDoNotFitTheirTracksAreRefused)
{
    // Each case makes a single change to a newly encoded animation, so the expected message can be
    // traced to that change. The cases that write to dataShort[0] and dataShort[2] rely on the
    // first track's key count and coarse table being there.
    const RefuseCase cases[] = {
        {"trailing bytes", [](XAnimParts* p) { ++p->dataByteCount; },
         "\x15"
         "animation 'walk' is corrupt: a stream is longer than its tracks"},
        {"short dataShort", [](XAnimParts* p) { --p->dataShortCount; },
         "\x15"
         "animation 'walk' is corrupt: a stream is shorter than its tracks"},
        {"short key stream", [](XAnimParts* p) { p->randomDataIntCount -= 1; },
         "\x15"
         "animation 'walk' is corrupt: a stream is shorter than its tracks"},
        {"negative count", [](XAnimParts* p) { p->randomDataShortCount = -5; },
         "\x15"
         "animation 'walk' is corrupt: a stream is shorter than its tracks"},
        {"short whole tables", [](XAnimParts* p) { --p->indexCount; },
         "\x15"
         "animation 'walk' is corrupt: a stream is shorter than its tracks"},
        {"more rotations than bones", [](XAnimParts* p) { ++p->boneCount[XANIM_ROT_NONE]; },
         "\x15"
         "animation 'walk' is corrupt: its track counts do not match its bones"},
        {"key count zero", [](XAnimParts* p) { p->dataShort[0] = 0; },
         "\x15"
         "animation 'walk' is corrupt: an animated track has fewer than two keys"},
        {"table past the end", [](XAnimParts* p) { ++p->numframes; },
         "\x15"
         "animation 'walk' is corrupt: a frame table does not span its keys"},
        {"table not ascending", [](XAnimParts* p) { p->indices[5] = p->indices[4]; },
         "\x15"
         "animation 'walk' is corrupt: a frame table is not ascending"},
        {"coarse table off", [](XAnimParts* p) { ++p->dataShort[2]; },
         "\x15"
         "animation 'walk' is corrupt: a coarse frame table does not match its keys"},
    };
    for (const RefuseCase& c : cases)
    {
        // With 300 keys over 600 frames the whole tables are in the index stream, which the cases
        // that shorten or alter indices need. The second bone has no rotation, so raising that
        // count claims three rotations for two bones.
        std::vector<XAnimEncBone> bones = {MakeBone(XANIM_ROT_QUAT32, XANIM_TRANS_SHORT, 300, 600),
                                           MakeBone(XANIM_ROT_NONE, XANIM_TRANS_NONE, 0, 600)};
        XAnimEncoded enc;
        XAnimEncode(bones, 600, &enc);
        enc.parts.name = "walk";
        c.mutate(&enc.parts);
        SCOPED_TRACE(c.what);
        EXPECT_COM_ERROR(ERR_DROP, c.message, XAnimCheckParts(&enc.parts));
    }
}

TEST_F(XAnimCalcTest, TranslationOfAMissingBoneIsRefused)
{
    std::vector<XAnimEncBone> bones = {MakeBone(XANIM_ROT_NONE, XANIM_TRANS_CONST, 0, 10)};
    XAnimEncoded enc;
    XAnimEncode(bones, 10, &enc);
    enc.parts.name = "idle";
    // With no rotation data, the first byte is the bone number of the translation track. The only
    // bone is 0, so 1 is the first number out of range.
    enc.dataByte[0] = 1;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'idle' is corrupt: a translation names a bone it does not have",
                     XAnimCheckParts(&enc.parts));
}
} // namespace

namespace
{
// The asset's floats that scale or are set against its time: rates and notetrack times.
struct TimeFloatCase
{
    const char* field;
    // Returns the address of the field under test, so that one loop can store each bad value in
    // each field.
    float* (*at)(XAnimParts* p);
    const char* message;
};

TEST_F(XAnimCalcTest, RatesAndNotetrackTimesThatAreNotFiniteAreRefused)
{
    const TimeFloatCase fields[] = {
        {"framerate", [](XAnimParts* p) { return &p->framerate; },
         "\x15"
         "animation 'walk' is corrupt: its frame rate is not finite"},
        {"frequency", [](XAnimParts* p) { return &p->frequency; },
         "\x15"
         "animation 'walk' is corrupt: its frequency is not finite"},
        {"last notetrack time", [](XAnimParts* p) { return &p->notify[1].time; },
         "\x15"
         "animation 'walk' is corrupt: a notetrack time is not finite"},
    };
    const float values[] = {std::nanf(""), INFINITY, -INFINITY};
    for (const TimeFloatCase& f : fields)
    {
        for (float value : values)
        {
            std::vector<XAnimEncBone> bones = {MakeBone(XANIM_ROT_QUAT48, XANIM_TRANS_BYTE, 4, 30)};
            XAnimEncoded enc;
            XAnimEncode(bones, 30, &enc);
            // The bad time goes into the second entry while the first stays finite, so the check
            // has to look beyond the first notetrack. The array is local and parts only points to
            // it, so it must outlive both checks.
            XAnimNotifyInfo notify[2] = {{1, 0.25f}, {2, 1.0f}};
            enc.parts.name = "walk";
            enc.parts.framerate = 30.0f;
            enc.parts.frequency = 1.0f;
            enc.parts.notify = notify;
            enc.parts.notifyCount = 2;
            // The animation must pass before the value is stored; the refusal that follows is then
            // due to that value alone.
            XAnimCheckParts(&enc.parts);
            *f.at(&enc.parts) = value;
            SCOPED_TRACE(std::string(f.field) + " " + std::to_string(value));
            EXPECT_COM_ERROR(ERR_DROP, f.message, XAnimCheckParts(&enc.parts));
        }
    }
}

TEST_F(XAnimCalcTest, NotetracksAndStreamsCountedButMissingAreRefused)
{
    std::vector<XAnimEncBone> bones = {MakeBone(XANIM_ROT_YAW_CONST, XANIM_TRANS_NONE, 0, 10)};
    XAnimEncoded enc;
    XAnimEncode(bones, 10, &enc);
    enc.parts.name = "idle";
    enc.parts.notifyCount = 3;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'idle' is corrupt: its notetracks are missing",
                     XAnimCheckParts(&enc.parts));

    // So are streams that have a count but no data.
    enc.parts.notifyCount = 0;
    // The count must be above 0, or a null dataShort would be no contradiction. The notetrack
    // count was reset first so that its own error does not come up in place of this one.
    ASSERT_GT(enc.parts.dataShortCount, 0);
    enc.parts.dataShort = nullptr;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'idle' is corrupt: a stream is missing",
                     XAnimCheckParts(&enc.parts));
}
} // namespace
