// The decoder of compressed animation tracks: every stream is read strictly forward, one cursor per
// stream carried through the tracks in their stored order.
#include "anim/xanim_parts.h"

#include "core/com_print.h"

#include <cmath>
#include <cstring>

namespace
{
// Signed key fields scaled as the key formats define them (n x 2^-22 x factor).
constexpr float XANIM_SCALE_8191 = 512.0625f / 4194304.0f;
// The factors map the largest positive field to about 1: 511 x 8208.03125 is 4194303.97, which is
// then divided by 4194304.
constexpr float XANIM_SCALE_511 = 8208.03125f / 4194304.0f;
constexpr float XANIM_SCALE_255 = 16448.251953125f / 4194304.0f;
constexpr float XANIM_SCALE_16383 = 256.015625f / 4194304.0f;

// A private set of read positions, so a walk leaves the asset untouched. Tracks store no offsets:
// a track's data begin where the one before ended, in every stream it uses. A track that is
// skipped must therefore move the cursors as far as one that is decoded.
struct XAnimStreams
{
    const uint8_t* dataByte;
    const int16_t* dataShort;
    const int32_t* dataInt;
    const uint8_t* randomDataByte;
    const int16_t* randomDataShort;
    const int32_t* randomDataInt;
    const uint16_t* indices;
};

XAnimStreams XAnim_OpenStreams(const XAnimParts* parts)
{
    return {parts->dataByte,        parts->dataShort,     parts->dataInt, parts->randomDataByte,
            parts->randomDataShort, parts->randomDataInt, parts->indices};
}

float XAnim_IntBitsToFloat(int32_t bits)
{
    float f;
    // Some words of the integer stream hold float bits; memcpy reinterprets them without breaking
    // the aliasing rules.
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The estimate is the rounded quotient of the rounded root rather than the processor's estimate
// instruction, whose bits differ between makers' processors; the Newton step then runs as on the console.
inline float XAnim_RsqrtInline(float x)
{
    // The argument must be above zero. The callers here pass 1 plus squares, so it is at least 1.
    const float e = 1.0f / std::sqrt(x);
    return e * (1.5f - 0.5f * x * e * e);
}

// The key stores three components as ratios to a fourth, taken as 1. Dividing by the tuple's
// length restores a unit quaternion. Negating all four components leaves the rotation the same,
// but the sign matters when keys are interpolated component by component.
inline void XAnim_TupleToQuat(float b, float a, float c, unsigned r, bool negate, float* quat)
{
    float scale = XAnim_RsqrtInline(a * a + b * b + c * c + 1.0f);
    if (negate)
        scale = -scale;
    // (x, y, z, w) = (T[r], T[r + 1], T[r + 2], T[r + 3]) of T = (b, a, c, 1), indices modulo 4.
    const float t[4] = {b * scale, a * scale, c * scale, scale};
    // r places the implied 1: in w for r = 0, z for 1, y for 2 and x for 3. With a, b and c zero
    // and r = 1 the result is (0, 0, 1, 0), a half turn about z.
    quat[0] = t[r & 3];
    quat[1] = t[(r + 1) & 3];
    quat[2] = t[(r + 2) & 3];
    quat[3] = t[(r + 3) & 3];
}

inline void XAnim_DecodeQuat48(const int16_t* key, float* quat)
{
    // The first short is the most significant. The casts to uint16_t keep a negative short from
    // spreading its sign over the higher fields.
    uint64_t v = (uint64_t)(uint16_t)key[0] << 32 | (uint64_t)(uint16_t)key[1] << 16 | (uint16_t)key[2];
    // Moving a 15-bit field to the top and shifting back extends its sign: 0x3FFF gives 16383 and
    // 0x7FFF gives -1. The fields start at bits 0, 15 and 30, followed by two index bits and the
    // sign.
    auto field = [v](int shift) { return (float)((int32_t)((uint32_t)(v >> shift) << 17) >> 17); };
    XAnim_TupleToQuat(field(0) * XANIM_SCALE_16383, field(15) * XANIM_SCALE_16383,
                      field(30) * XANIM_SCALE_16383, (unsigned)(v >> 45) & 3, ((v >> 47) & 1) != 0, quat);
}

// The key interval of frameIndex in a table of t + 1 ascending frames, starting from the time's guess.
template <typename T> int XAnim_FindKey(const T* table, int t, int frameIndex, float guessTime)
{
    // Evenly spaced keys make this guess right at once. For frames {0, 10, 20, 40}, t = 3, frame
    // 25 and time 0.625 the guess is 1; 25 is not below table[2] = 20, so the search continues
    // from 2 to 3 and returns 2.
    int guess = (int)(guessTime * (float)t);
    if (guess < 0)
        guess = 0;
    // An interval needs a key on both sides, so the highest one is t - 1; t must be at least 1.
    if (guess > t - 1)
        guess = t - 1;
    int lo, hi;
    if (frameIndex < (int)table[guess])
    {
        if (guess > 0 && (int)table[guess - 1] <= frameIndex)
            return guess - 1;
        lo = 0;
        hi = guess;
    }
    else if (frameIndex >= (int)table[guess + 1])
    {
        // At or beyond the last frame the last interval is returned, so callers can still read key
        // i + 1.
        if (frameIndex >= (int)table[t])
            return t - 1;
        lo = guess + 1;
        hi = t;
    }
    else
        return guess;
    // table[lo] <= frameIndex < table[hi]
    while (hi - lo > 1)
    {
        int mid = (lo + hi) >> 1;
        if ((int)table[mid] <= frameIndex)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

template <typename T> float XAnim_KeyFrac(const XAnimTime* animTime, const T* table, int i)
{
    // The fractional frame is used, not the whole one, so motion stays smooth between frames: 25.5
    // between keys 20 and 40 gives 0.275. Neighbouring keys must have different frames, and the
    // result is not clamped.
    return (animTime->frameFrac - (float)table[i]) / (float)(table[i + 1] - table[i]);
}

// Reads one animated track's key count and frame table from the streams and finds the key interval.
template <typename T> struct XAnimTableReader;

template <> struct XAnimTableReader<uint8_t>
{
    static int Search(XAnimStreams* s, int t, const XAnimTime* animTime, float* frac)
    {
        const uint8_t* table = s->dataByte;
        // t is the index of the last key, so the table has t + 1 entries. The cursor passes all of
        // them wherever the search ends.
        s->dataByte += t + 1;
        int i = XAnim_FindKey(table, t, animTime->frameIndex, animTime->time);
        *frac = XAnim_KeyFrac(animTime, table, i);
        return i;
    }
};

template <> struct XAnimTableReader<uint16_t>
{
    static int Search(XAnimStreams* s, int t, const XAnimTime* animTime, float* frac)
    {
        const uint16_t* table = (const uint16_t*)s->dataShort;
        if (t < 64)
        {
            s->dataShort += t + 1;
            int i = XAnim_FindKey(table, t, animTime->frameIndex, animTime->time);
            *frac = XAnim_KeyFrac(animTime, table, i);
            return i;
        }
        // From t = 64 on, the short stream holds just a coarse table, with the frame of every
        // 256th key and of the last, while the full table lies in indices. For t = 600 there are 3
        // coarse intervals and so 4 entries.
        int coarseIntervals = ((t - 1) >> 8) + 1;
        s->dataShort += coarseIntervals + 1;
        const uint16_t* full = s->indices;
        s->indices += t + 1;
        int block = XAnim_FindKey(table, coarseIntervals, animTime->frameIndex, animTime->time);
        // The position inside the coarse block serves as the guess for the search within that
        // block.
        float blockFrac = XAnim_KeyFrac(animTime, table, block);
        int base = block << 8;
        // The last block may be short: with t = 600 and block 2, base is 512 and 88 intervals
        // remain. The limit keeps the search inside this track's table.
        int n = t - base < 256 ? t - base : 256;
        int i = XAnim_FindKey(full + base, n, animTime->frameIndex, blockFrac) + base;
        *frac = XAnim_KeyFrac(animTime, full, i);
        return i;
    }
};

void XAnim_AccumQuat(DObjAnimMat* mat, float weight, const float* q)
{
    // Adds to what the matrix already holds and does not normalize, so several animations can be
    // blended into one array. The caller provides the starting values.
    for (int c = 0; c < 4; ++c)
        mat->quat[c] += weight * q[c];
}

// A plain component-wise blend that neither normalizes nor compares signs; the sign bit stored in
// the keys decides which way round the blend goes.
void XAnim_AccumLerpedQuat(DObjAnimMat* mat, float weight, const float* q0, const float* q1, float frac)
{
    for (int c = 0; c < 4; ++c)
        mat->quat[c] += weight * (q0[c] + (q1[c] - q0[c]) * frac);
}

bool XAnim_Skipped(const bitarray<128>* ignorePartBits, unsigned bone)
{
    // A null set ignores nothing. The bone tested is the one after mapping through boneIndex, not
    // the animation's own part number.
    return ignorePartBits && ignorePartBits->testBit(bone);
}

// Decodes key i of an animated rotation track of the given kind, whose keys start at the cursors.
template <int kind> inline void XAnim_DecodeRotKey(const XAnimStreams* s, int i, float* quat)
{
    // A yaw key takes one short, a 32-bit key one int and a 48-bit key three shorts;
    // XAnim_StepRotKeys must use the same sizes.
    if constexpr (kind == XANIM_ROT_YAW)
        XAnimDecodeYawKey(s->randomDataShort[i], quat);
    else if constexpr (kind == XANIM_ROT_QUAT32)
        XAnimDecodeQuat32Key((uint32_t)s->randomDataInt[i], quat);
    else
        XAnim_DecodeQuat48(s->randomDataShort + 3 * i, quat);
}

template <int kind> inline void XAnim_StepRotKeys(XAnimStreams* s, int keys)
{
    if constexpr (kind == XANIM_ROT_QUAT32)
        s->randomDataInt += keys;
    else
        s->randomDataShort += kind == XANIM_ROT_YAW ? keys : 3 * keys;
}

// Constant tracks have no key count or frame table, and their single key comes from the data
// streams rather than the random-access ones.
void XAnim_DecodeConstRot(int kind, XAnimStreams* s, float* quat)
{
    switch (kind)
    {
    case XANIM_ROT_YAW_CONST:
        XAnimDecodeYawKey(*s->dataShort++, quat);
        break;
    case XANIM_ROT_QUAT32_CONST:
        XAnimDecodeQuat32Key((uint32_t)*s->dataInt++, quat);
        break;
    default:
        XAnimDecodeQuat48Key(s->dataShort, quat);
        s->dataShort += 3;
        break;
    }
}

void XAnim_TransKey(int kind, const XAnimStreams* s, int i, float* out)
{
    // The 16-bit keys are unsigned although the stream is typed as signed: without the cast, 40000
    // would read as -25536. Values stay in key units until the box is applied.
    for (int c = 0; c < 3; ++c)
        out[c] = kind == XANIM_TRANS_BYTE ? (float)s->randomDataByte[3 * i + c]
                                          : (float)(uint16_t)s->randomDataShort[3 * i + c];
}

// Skips an animated track's frame table without searching it (the last key is used).
// At the end the whole tables of long tracks are never read, so their cursor need not move.
template <typename T, bool atEnd> void XAnim_SkipTable(XAnimStreams* s, int t)
{
    if constexpr (sizeof(T) == 1)
        s->dataByte += t + 1;
    else if (t < 64)
        s->dataShort += t + 1;
    else
    {
        // The same distance as in the table reader, coarseIntervals + 1 entries: 4 for t = 600.
        // The two must be changed together.
        s->dataShort += ((t - 1) >> 8) + 2;
        if (!atEnd)
            s->indices += t + 1;
    }
}

// The animated rotation tracks of one kind: at the end the last key, otherwise the keys around the time.
template <typename T, bool atEnd, int kind>
void XAnim_CalcRotTracks(const XAnimParts* parts, XAnimStreams* s, int* k, const unsigned char* boneIndex,
                         const XAnimTime* animTime, float w, DObjAnimMat* rotTransArray,
                         const bitarray<128>* ignorePartBits)
{
    // k runs on through all rotation kinds, because boneIndex lists the parts in that order; it
    // must advance for ignored bones as well.
    for (int n = parts->boneCount[kind]; n; --n, ++*k)
    {
        unsigned b = boneIndex[*k];
        DObjAnimMat* mat = &rotTransArray[b];
        int t = (uint16_t)*s->dataShort++;
        float q0[4], q1[4];
        if (XAnim_Skipped(ignorePartBits, b))
            XAnim_SkipTable<T, atEnd>(s, t);
        else if (atEnd)
        {
            XAnim_SkipTable<T, atEnd>(s, t);
            // The key cursor still stands at the track's first key, so t addresses the last one.
            XAnim_DecodeRotKey<kind>(s, t, q0);
            XAnim_AccumQuat(mat, w, q0);
        }
        else
        {
            float frac;
            int i = XAnimTableReader<T>::Search(s, t, animTime, &frac);
            XAnim_DecodeRotKey<kind>(s, i, q0);
            // Search returns at most t - 1, so key i + 1 belongs to this track.
            XAnim_DecodeRotKey<kind>(s, i + 1, q1);
            XAnim_AccumLerpedQuat(mat, w, q0, q1, frac);
        }
        // Keys are passed only after decoding, and for ignored bones too; otherwise the following
        // tracks would read the wrong keys.
        XAnim_StepRotKeys<kind>(s, t + 1);
    }
}

// The animated translation tracks of one kind (8- or 16-bit keys between a box's corners).
template <typename T, bool atEnd, int kind>
void XAnim_CalcTransTracks(const XAnimParts* parts, XAnimStreams* s, const unsigned char* boneIndex,
                           const XAnimTime* animTime, float w, DObjAnimMat* rotTransArray,
                           const bitarray<128>* ignorePartBits)
{
    for (int n = parts->boneCount[kind]; n; --n)
    {
        // Unlike rotation tracks, a translation track names its part with a byte of its own. It
        // must be read before the table, which with 8-bit frames follows in the same stream.
        unsigned b = boneIndex[*s->dataByte++];
        bool skip = XAnim_Skipped(ignorePartBits, b);
        int t = (uint16_t)*s->dataShort++;
        int i = 0;
        float frac = 0.0f;
        if (skip || atEnd)
            XAnim_SkipTable<T, atEnd>(s, t);
        else
            i = XAnimTableReader<T>::Search(s, t, animTime, &frac);
        // Six float bit patterns precede nothing but the next track's box here: three minimums,
        // then three sizes. They are passed even when the bone is ignored.
        const int32_t* box = s->dataInt;
        s->dataInt += 6;
        if (!skip)
        {
            float mins[3], size[3];
            for (int c = 0; c < 3; ++c)
            {
                mins[c] = XAnim_IntBitsToFloat(box[c]);
                size[c] = XAnim_IntBitsToFloat(box[3 + c]);
            }
            float from[4] = {}, to[4] = {};
            XAnim_TransKey(kind, s, atEnd ? t : i, from);
            if (atEnd)
                XAnimWeightedAccumLerpedTrans(from, from, 0.0f, w, mins, size, &rotTransArray[b]);
            else
            {
                XAnim_TransKey(kind, s, i + 1, to);
                XAnimWeightedAccumLerpedTrans(from, to, frac, w, mins, size, &rotTransArray[b]);
            }
        }
        if constexpr (kind == XANIM_TRANS_BYTE)
            s->randomDataByte += 3 * (t + 1);
        else
            s->randomDataShort += 3 * (t + 1);
    }
}

// One walk over every track: at the end of a non-looping animation (atEnd) every animated track gives
// its last key; otherwise the keys around the time are interpolated.
template <typename T, bool atEnd>
void XAnim_CalcTracks(const XAnimParts* parts, const unsigned char* boneIndex, const XAnimTime* animTime,
                      float w, DObjAnimMat* rotTransArray, const bitarray<128>* ignorePartBits)
{
    // The calls below follow the order in which the tracks are stored. Reordering them, or leaving
    // one out, would misplace the shared cursors for the rest.
    XAnimStreams s = XAnim_OpenStreams(parts);
    int k = 0;
    for (int n = parts->boneCount[XANIM_ROT_NONE]; n; --n, ++k)
    {
        unsigned b = boneIndex[k];
        // A part without rotation counts as the identity quaternion, so its whole weight goes to
        // w.
        if (!XAnim_Skipped(ignorePartBits, b))
            rotTransArray[b].quat[3] += w;
    }
    XAnim_CalcRotTracks<T, atEnd, XANIM_ROT_YAW>(parts, &s, &k, boneIndex, animTime, w, rotTransArray,
                                                 ignorePartBits);
    XAnim_CalcRotTracks<T, atEnd, XANIM_ROT_QUAT32>(parts, &s, &k, boneIndex, animTime, w, rotTransArray,
                                                    ignorePartBits);
    XAnim_CalcRotTracks<T, atEnd, XANIM_ROT_QUAT48>(parts, &s, &k, boneIndex, animTime, w, rotTransArray,
                                                    ignorePartBits);
    // Relies on the constant rotation kinds being consecutive enum values in stored order.
    for (int kind = XANIM_ROT_YAW_CONST; kind <= XANIM_ROT_QUAT48_CONST; ++kind)
    {
        for (int n = parts->boneCount[kind]; n; --n, ++k)
        {
            float q0[4];
            // Decoded before the ignore test because decoding is what moves the cursor.
            XAnim_DecodeConstRot(kind, &s, q0);
            unsigned b = boneIndex[k];
            if (!XAnim_Skipped(ignorePartBits, b))
                XAnim_AccumQuat(&rotTransArray[b], w, q0);
        }
    }
    XAnim_CalcTransTracks<T, atEnd, XANIM_TRANS_BYTE>(parts, &s, boneIndex, animTime, w, rotTransArray,
                                                      ignorePartBits);
    XAnim_CalcTransTracks<T, atEnd, XANIM_TRANS_SHORT>(parts, &s, boneIndex, animTime, w, rotTransArray,
                                                       ignorePartBits);
    for (int n = parts->boneCount[XANIM_TRANS_CONST]; n; --n)
    {
        unsigned b = boneIndex[*s.dataByte++];
        float v[3] = {XAnim_IntBitsToFloat(s.dataInt[0]), XAnim_IntBitsToFloat(s.dataInt[1]),
                      XAnim_IntBitsToFloat(s.dataInt[2])};
        s.dataInt += 3;
        if (!XAnim_Skipped(ignorePartBits, b))
            XAnimWeightedAccumTrans(w, v, &rotTransArray[b]);
    }
    for (int n = parts->boneCount[XANIM_TRANS_NONE]; n; --n)
    {
        // The part byte is consumed even for an ignored bone. A translation of zero adds weight
        // but no offset, so it still counts in the blend.
        unsigned b = boneIndex[*s.dataByte++];
        if (!XAnim_Skipped(ignorePartBits, b))
            rotTransArray[b].transWeight += w;
    }
}
} // namespace

// 1 / sqrt(x) from an estimate refined by one Newton step (about 1e-7 relative).
float XAnim_Rsqrt(float x)
{
    return XAnim_RsqrtInline(x);
}

void XAnimDecodeYawKey(int16_t key, float* quat)
{
    // The low 14 bits are a signed ratio; the shifts drop the two flag bits and extend the sign.
    // Key 0x1FFF gives 8191, a ratio of about 1, and z = w = 0.7071: a quarter turn.
    int n = (int16_t)((uint16_t)key << 2) >> 2;
    float v = (float)n * XANIM_SCALE_8191;
    float k = XAnim_Rsqrt(1.0f + v * v);
    float z = v * k, w = k;
    // The ratio stays near or below 1 in size, so for turns beyond a quarter z and w trade places.
    // Key 0x4000 has ratio 0 and becomes z = 1, w = 0: a half turn.
    if (key & 0x4000)
    {
        float swap = z;
        z = w;
        w = swap;
    }
    if (key & 0x8000)
    {
        z = -z;
        w = -w;
    }
    quat[0] = 0.0f;
    quat[1] = 0.0f;
    quat[2] = z;
    quat[3] = w;
}

void XAnimDecodeQuat32Key(uint32_t key, float* quat)
{
    // From the low end the key holds 9 bits for b, 10 each for a and c, two index bits and the
    // sign. Each shift pair cuts out one field and extends its sign, so b needs the coarser scale.
    float b = (float)((int32_t)(key << 23) >> 23) * XANIM_SCALE_255;
    float a = (float)((int32_t)(key << 13) >> 22) * XANIM_SCALE_511;
    float c = (float)((int32_t)(key << 3) >> 22) * XANIM_SCALE_511;
    XAnim_TupleToQuat(b, a, c, (key >> 29) & 3, (key >> 31) != 0, quat);
}

void XAnimDecodeQuat48Key(const int16_t* key, float* quat)
{
    XAnim_DecodeQuat48(key, quat);
}

void XAnim_SetTime(float time, int frameCount, XAnimTime* out)
{
    out->time = time;
    // The whole frame selects the interval and the fractional one the position in it: time 0.63 of
    // 40 frames gives 25.2 and index 25. Truncation equals rounding down because times here are
    // not negative.
    out->frameFrac = time * (float)frameCount;
    out->frameIndex = (int)out->frameFrac;
}

template <typename T>
void XAnim_GetTimeIndex(const XAnimTime* animTime, const T* table, int t, int* keyFrameIndex,
                        float* keyFrameLerpFrac)
{
    int i = XAnim_FindKey(table, t, animTime->frameIndex, animTime->time);
    *keyFrameIndex = i;
    *keyFrameLerpFrac = XAnim_KeyFrac(animTime, table, i);
}

template void XAnim_GetTimeIndex<unsigned char>(const XAnimTime*, const unsigned char*, int, int*, float*);
template void XAnim_GetTimeIndex<unsigned short>(const XAnimTime*, const unsigned short*, int, int*, float*);

void XAnimWeightedAccumTrans(float weight, const float* vec, DObjAnimMat* totalRotTrans)
{
    // Vector and weight are summed side by side and must grow by the same weight, or the total
    // could not be averaged correctly.
    for (int c = 0; c < 3; ++c)
        totalRotTrans->trans[c] += weight * vec[c];
    totalRotTrans->transWeight += weight;
}

void XAnimWeightedAccumLerpedTrans(const float* from, const float* to, float lerp, float weight,
                                   const float* mins, const float* size, DObjAnimMat* totalRotTrans)
{
    float v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = mins[c] + size[c] * (from[c] + (to[c] - from[c]) * lerp);
    XAnimWeightedAccumTrans(weight, v, totalRotTrans);
}

template <typename T>
void XAnimCalcParts(const XAnimParts* parts, const unsigned char* boneIndex, float time, float weightScale,
                    DObjAnimMat* rotTransArray, const bitarray<128>* ignorePartBits)
{
    // Only times inside the animation search the frame tables; the end is the last key of every track.
    if (!(time >= 0.0f))
        time = 0.0f;
    // A zero frame count leaves no interval to search, so such an animation gives its last keys at
    // any time. NaN has already become 0, as the negated test above catches it.
    if (time >= 1.0f || parts->numframes == 0)
    {
        XAnimCalcNonLoopEnd(parts, boneIndex, weightScale, rotTransArray, ignorePartBits);
        return;
    }
    XAnimTime animTime;
    XAnim_SetTime(time, parts->numframes, &animTime);
    // T must match the stored tables: 8-bit frames below 256 frames, 16-bit otherwise, the same
    // split as in XAnimCalcNonLoopEnd.
    XAnim_CalcTracks<T, false>(parts, boneIndex, &animTime, weightScale, rotTransArray, ignorePartBits);
}

template void XAnimCalcParts<unsigned char>(const XAnimParts*, const unsigned char*, float, float,
                                            DObjAnimMat*, const bitarray<128>*);
template void XAnimCalcParts<unsigned short>(const XAnimParts*, const unsigned char*, float, float,
                                             DObjAnimMat*, const bitarray<128>*);

void XAnimCalcNonLoopEnd(const XAnimParts* parts, const unsigned char* boneIndex, float weightScale,
                         DObjAnimMat* rotTransArray, const bitarray<128>* ignorePartBits)
{
    // Frame numbers up to 255 fit in a byte, which fixes the table width. The null time is never
    // read, because the atEnd walk skips the tables instead of searching them.
    if (parts->numframes < 256)
        XAnim_CalcTracks<uint8_t, true>(parts, boneIndex, nullptr, weightScale, rotTransArray,
                                        ignorePartBits);
    else
        XAnim_CalcTracks<uint16_t, true>(parts, boneIndex, nullptr, weightScale, rotTransArray,
                                         ignorePartBits);
}
