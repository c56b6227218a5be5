// Quantises keys to the widths the decoder reads and lays the tracks out stream by stream.
#include "tools/xanim_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// Halves round away from zero, so v and -v give opposite integers and a key's quantising is
// symmetric in sign.
int XAnimEnc_Round(double v)
{
    return (int)std::lround(v);
}

// The 32- and 48-bit keys: the largest component is implied, the other three are stored as ratios.
void XAnimEnc_SmallestThree(const float* quat, double range, int* b, int* a, int* c, unsigned* r,
                            bool* negate)
{
    // On a tie the lowest index wins, since only a strictly larger magnitude replaces m.
    int m = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(quat[i]) > std::fabs(quat[m]))
            m = i;
    *r = (unsigned)(3 - m) & 3;
    *negate = quat[m] < 0.0f;
    // The index runs cyclically from the component after the largest: with m = 0, r is 3 and t
    // takes components 1, 2, 3; with m = 3, r is 0 and t takes 0, 1, 2. Dividing by the signed
    // largest component keeps each ratio within -1 to 1 and makes the implied one +1, its sign
    // going to negate. Only ratios are kept, so the quaternion's length is lost.
    double t[3];
    for (int j = 0; j < 3; ++j)
        t[j] = (double)quat[(j - (int)*r) & 3] / quat[m];
    *b = XAnimEnc_Round(t[0] * (range == 16383 ? 16383 : 255));
    *a = XAnimEnc_Round(t[1] * range);
    *c = XAnimEnc_Round(t[2] * range);
}

template <typename T> void XAnimEnc_Append(std::vector<T>& out, const std::vector<uint16_t>& frames)
{
    for (uint16_t f : frames)
        out.push_back((T)f);
}

// Writes a track's frame numbers in one of three layouts, after the count of intervals t (one less
// than the keys). Below 256 frames each number fits a byte, because the checks hold them all
// between 0 and numframes.
void XAnimEnc_Table(XAnimEncoded* enc, const std::vector<uint16_t>& frames, uint16_t numframes)
{
    int t = (int)frames.size() - 1;
    if (t < 1 || frames.front() != 0 || frames.back() != numframes)
        throw std::invalid_argument("animated track needs ascending frames from 0 to numframes");
    for (int i = 0; i < t; ++i)
        if (frames[i] >= frames[i + 1])
            throw std::invalid_argument("frames must ascend");
    enc->dataShort.push_back((int16_t)t);
    if (numframes < 256)
        XAnimEnc_Append(enc->dataByte, frames);
    else if (t < 64)
        XAnimEnc_Append(enc->dataShort, frames);
    else
    {
        // Long tracks put the full list in indices and every 256th entry in dataShort, closed by
        // the last frame. For t = 300 that is entries 0, 256 and 300; stopping short of t keeps
        // the last from being written twice when t is a multiple of 256.
        for (int key = 0; key < t; key += 256)
            enc->dataShort.push_back((int16_t)frames[key]);
        enc->dataShort.push_back((int16_t)frames[t]);
        XAnimEnc_Append(enc->indices, frames);
    }
}

// Stores the float's bit pattern, not its value converted to an integer.
void XAnimEnc_Float(std::vector<int32_t>& out, float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    out.push_back(bits);
}

// Constant keys join the streams that also hold tables and counts, while animated keys go to the
// randomData ones. The kind must already be reduced to its animated form, since anything but yaw
// or quat32 is packed as 48 bits.
void XAnimEnc_RotKey(XAnimEncoded* enc, int kind, const float* q, bool constant)
{
    std::vector<int16_t>& shorts = constant ? enc->dataShort : enc->randomDataShort;
    std::vector<int32_t>& ints = constant ? enc->dataInt : enc->randomDataInt;
    switch (kind)
    {
    case XANIM_ROT_YAW:
        shorts.push_back(XAnimEncodeYawKey(q));
        break;
    case XANIM_ROT_QUAT32:
        ints.push_back((int32_t)XAnimEncodeQuat32Key(q));
        break;
    default:
    {
        int16_t key[3];
        XAnimEncodeQuat48Key(q, key);
        shorts.insert(shorts.end(), key, key + 3);
        break;
    }
    }
}

void XAnimEnc_Trans(XAnimEncoded* enc, const XAnimEncBone& bone, int k, uint16_t numframes)
{
    // k is the bone's place in boneOrder, not its index in the caller's list. It is written even
    // for a bone without translation.
    enc->dataByte.push_back((uint8_t)k);
    if (bone.transKind == XANIM_TRANS_NONE)
        return;
    if (bone.transKind == XANIM_TRANS_CONST)
    {
        if (bone.transKeys.size() != 1)
            throw std::invalid_argument("constant translation takes one key");
        for (float v : bone.transKeys[0])
            XAnimEnc_Float(enc->dataInt, v);
        return;
    }
    if (bone.transKeys.size() != bone.transFrames.size())
        throw std::invalid_argument("one translation key per frame");
    // This also guarantees at least two keys, as the counts were matched first, so transKeys[0]
    // exists below.
    XAnimEnc_Table(enc, bone.transFrames, numframes);
    double levels = bone.transKind == XANIM_TRANS_BYTE ? 255.0 : 65535.0;
    float mins[3], size[3];
    for (int c = 0; c < 3; ++c)
    {
        float lo = bone.transKeys[0][c], hi = lo;
        for (const auto& key : bone.transKeys)
        {
            lo = std::min(lo, key[c]);
            hi = std::max(hi, key[c]);
        }
        mins[c] = lo;
        // The step between levels: a byte axis running from 0 to 51 gets 0.2, and a key at 10 is
        // stored as 50.
        size[c] = (float)((hi - lo) / levels);
    }
    for (float v : mins)
        XAnimEnc_Float(enc->dataInt, v);
    for (float v : size)
        XAnimEnc_Float(enc->dataInt, v);
    for (const auto& key : bone.transKeys)
        for (int c = 0; c < 3; ++c)
        {
            // An axis that never moves has a step of 0 and stores 0 rather than dividing by it.
            // The clamp matters because a step rounded to float could give 256, which would wrap
            // to 0 in a byte.
            int q = size[c] > 0.0f ? XAnimEnc_Round((key[c] - mins[c]) / size[c]) : 0;
            q = std::clamp(q, 0, (int)levels);
            if (bone.transKind == XANIM_TRANS_BYTE)
                enc->randomDataByte.push_back((uint8_t)q);
            else
                enc->randomDataShort.push_back((int16_t)(uint16_t)q);
        }
}
} // namespace

// Uses only z and w: the low 14 bits hold smaller over larger in two's complement, 0x4000 says z
// was the larger, 0x8000 that the larger was negative. For z = 0.6, w = -0.8 the ratio -0.75 gives
// -6143, or 0x2801, and the key is 0xA801.
int16_t XAnimEncodeYawKey(const float* quat)
{
    float z = quat[2], w = quat[3];
    bool swap = std::fabs(z) > std::fabs(w);
    double big = swap ? z : w, small = swap ? w : z;
    int n = std::clamp(XAnimEnc_Round(small / big * 8191.0), -8191, 8191);
    uint16_t key = (uint16_t)(n & 0x3FFF);
    if (swap)
        key |= 0x4000;
    if (big < 0)
        key |= 0x8000;
    return (int16_t)key;
}

uint32_t XAnimEncodeQuat32Key(const float* quat)
{
    int b, a, c;
    unsigned r;
    bool negate;
    XAnimEnc_SmallestThree(quat, 511.0, &b, &a, &c, &r, &negate);
    b = std::clamp(b, -255, 255);
    a = std::clamp(a, -511, 511);
    c = std::clamp(c, -511, 511);
    // From the low bit: b in 9 bits, a in 10, c in 10, r in 2, then the sign. The masks stop a
    // negative value's upper bits from spilling into its neighbours.
    return ((uint32_t)b & 0x1FF) | ((uint32_t)a & 0x3FF) << 9 | ((uint32_t)c & 0x3FF) << 19 | r << 29 |
           (negate ? 0x80000000u : 0);
}

void XAnimEncodeQuat48Key(const float* quat, int16_t* key)
{
    int b, a, c;
    unsigned r;
    bool negate;
    XAnimEnc_SmallestThree(quat, 16383.0, &b, &a, &c, &r, &negate);
    b = std::clamp(b, -16383, 16383);
    a = std::clamp(a, -16383, 16383);
    c = std::clamp(c, -16383, 16383);
    uint64_t v = ((uint64_t)b & 0x7FFF) | ((uint64_t)a & 0x7FFF) << 15 | ((uint64_t)c & 0x7FFF) << 30 |
                 (uint64_t)r << 45 | (uint64_t)(negate ? 1 : 0) << 47;
    // The highest 16 bits come first, so key[0] carries the sign, r and the top of c.
    key[0] = (int16_t)(uint16_t)(v >> 32);
    key[1] = (int16_t)(uint16_t)(v >> 16);
    key[2] = (int16_t)(uint16_t)v;
}

// The streams are appended to, not cleared, so enc must arrive with them empty.
void XAnimEncode(const std::vector<XAnimEncBone>& bones, uint16_t numframes, XAnimEncoded* enc)
{
    if (bones.size() > 255)
        throw std::invalid_argument("too many bones");
    enc->boneOrder.clear();
    // Sorting by rotation kind, in the caller's order within a kind, lets the counts in boneCount
    // tell which places in boneOrder have which kind.
    for (int kind = XANIM_ROT_NONE; kind <= XANIM_ROT_QUAT48_CONST; ++kind)
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].rotKind == kind)
                enc->boneOrder.push_back((int)i);
    // A kind outside the loop's range matches no pass, leaving the order short.
    if (enc->boneOrder.size() != bones.size())
        throw std::invalid_argument("bad rotation kind");

    XAnimParts& p = enc->parts;
    p = XAnimParts{};
    p.numframes = numframes;
    for (int k = 0; k < (int)bones.size(); ++k)
    {
        const XAnimEncBone& bone = bones[enc->boneOrder[k]];
        ++p.boneCount[bone.rotKind];
        if (bone.rotKind == XANIM_ROT_NONE)
            continue;
        bool constant = bone.rotKind >= XANIM_ROT_YAW_CONST;
        // Each constant kind lies three above its animated counterpart, whose key format it
        // shares.
        int keyKind = constant ? bone.rotKind - 3 : bone.rotKind;
        if (constant)
        {
            if (bone.rotKeys.size() != 1)
                throw std::invalid_argument("constant rotation takes one key");
        }
        else
        {
            if (bone.rotKeys.size() != bone.rotFrames.size())
                throw std::invalid_argument("one rotation key per frame");
            XAnimEnc_Table(enc, bone.rotFrames, numframes);
        }
        for (const auto& key : bone.rotKeys)
            XAnimEnc_RotKey(enc, keyKind, key.data(), constant);
    }
    // A second pass, by translation kind, follows all rotations in the same streams; its bones are
    // out of boneOrder's sequence, hence the place written with each.
    for (int kind = XANIM_TRANS_BYTE; kind <= XANIM_TRANS_NONE; ++kind)
        for (int k = 0; k < (int)bones.size(); ++k)
            if (bones[enc->boneOrder[k]].transKind == kind)
            {
                ++p.boneCount[kind];
                XAnimEnc_Trans(enc, bones[enc->boneOrder[k]], k, numframes);
            }
    p.boneCount[XANIM_BONE_TOTAL] = (uint8_t)bones.size();

    // Taken only after the last append, since growth can move a vector's storage. The parts point
    // into enc's own vectors, which must outlive them unchanged.
    p.dataByte = enc->dataByte.data();
    p.dataByteCount = (uint16_t)enc->dataByte.size();
    p.dataShort = enc->dataShort.data();
    p.dataShortCount = (uint16_t)enc->dataShort.size();
    p.dataInt = enc->dataInt.data();
    p.dataIntCount = (uint16_t)enc->dataInt.size();
    p.randomDataByte = enc->randomDataByte.data();
    p.randomDataByteCount = (int32_t)enc->randomDataByte.size();
    p.randomDataShort = enc->randomDataShort.data();
    p.randomDataShortCount = (int32_t)enc->randomDataShort.size();
    p.randomDataInt = enc->randomDataInt.data();
    p.randomDataIntCount = (int32_t)enc->randomDataInt.size();
    p.indices = enc->indices.data();
    p.indexCount = (int32_t)enc->indices.size();
    // These three counts are 16-bit, so 65536 entries would have read as 0; the randomData and
    // indices counts are 32-bit.
    if (enc->dataByte.size() > 0xFFFF || enc->dataShort.size() > 0xFFFF || enc->dataInt.size() > 0xFFFF)
        throw std::invalid_argument("streams too long for their counts");
}
