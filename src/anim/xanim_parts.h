// Animation assets and the decoder of their compressed tracks.
#pragma once

#include "core/q_angles.h"

#include <cstdint>

// Root motion: a turn about the vertical axis and a translation of the whole object, apart from the bones.
// Frame tables sit inline after their track: size + 1 entries, 8-bit below 256 frames, else 16-bit.
union XAnimDynamicIndices
{
    uint8_t _1[1];
    uint16_t _2[1];
};

union XAnimDynamicFrames
{
    uint8_t (*_1)[3];
    uint16_t (*_2)[3];
};

struct XAnimPartTransFrames
{
    float mins[3];
    float size[3];
    XAnimDynamicFrames frames; // size + 1 keys; a key is mins + size * q per axis
    XAnimDynamicIndices indices;
};

struct XAnimPartTrans
{
    uint16_t size;      // key count - 1; 0 is one constant key
    uint8_t smallTrans; // 8-bit keys when not 0, else 16-bit
    union
    {
        float frame0[3];
        XAnimPartTransFrames frames;
    } u;
};

struct XAnimDeltaPartQuatDataFrames
{
    int16_t (*frames)[2]; // size + 1 turns (z, w) scaled by 32767
    XAnimDynamicIndices indices;
};

struct XAnimDeltaPartQuat
{
    uint16_t size;
    union
    {
        int16_t frame0[2];
        XAnimDeltaPartQuatDataFrames frames;
    } u;
};

struct XAnimDeltaPart
{
    XAnimPartTrans* trans;    // null: no translation
    XAnimDeltaPartQuat* quat; // null: no turn
};

struct XAnimNotifyInfo
{
    uint16_t name; // canonical string
    float time;    // 0..1, ascending over an asset's notetracks
};

enum XAnimTrackKind
{
    XANIM_ROT_NONE = 0,
    XANIM_ROT_YAW = 1,
    XANIM_ROT_QUAT32 = 2,
    XANIM_ROT_QUAT48 = 3,
    XANIM_ROT_YAW_CONST = 4,
    XANIM_ROT_QUAT32_CONST = 5,
    XANIM_ROT_QUAT48_CONST = 6,
    XANIM_TRANS_BYTE = 7,
    XANIM_TRANS_SHORT = 8,
    XANIM_TRANS_CONST = 9,
    XANIM_TRANS_NONE = 10,
    XANIM_BONE_TOTAL = 11,
    XANIM_TRACK_KIND_COUNT = 12,
};

struct XAnimParts
{
    const char* name;
    // Element counts of the streams, so that a stream is never read past its end.
    uint16_t dataByteCount;
    uint16_t dataShortCount;
    uint16_t dataIntCount;
    uint16_t numframes;
    int32_t randomDataByteCount;
    int32_t randomDataShortCount;
    int32_t randomDataIntCount;
    int32_t indexCount;
    bool bLoop;
    bool bDelta;
    uint8_t notifyCount;
    uint8_t assetType;
    uint8_t boneCount[XANIM_TRACK_KIND_COUNT];
    float framerate;
    float frequency;
    uint16_t* names;
    uint8_t* dataByte;
    int16_t* dataShort;
    int32_t* dataInt;
    int16_t* randomDataShort;
    uint8_t* randomDataByte;
    int32_t* randomDataInt;
    uint16_t* indices;
    XAnimNotifyInfo* notify;
    XAnimDeltaPart* deltaPart;
};

struct XAnimTime
{
    float time;
    float frameFrac;
    int frameIndex;
};

// A 128-bit bone set, bone b being bit 0x80000000 >> (b & 31) of word b >> 5.
template <int N> struct bitarray
{
    uint32_t array[N / 32];
    bool testBit(unsigned b) const { return (array[b >> 5] & (0x80000000u >> (b & 31))) != 0; }
    void setBit(unsigned b) { array[b >> 5] |= 0x80000000u >> (b & 31); }
};

void XAnim_SetTime(float time, int frameCount, XAnimTime* out);

template <typename T>
void XAnim_GetTimeIndex(const XAnimTime* animTime, const T* table, int t, int* keyFrameIndex,
                        float* keyFrameLerpFrac);

template <typename T>
void XAnimCalcParts(const XAnimParts* parts, const unsigned char* boneIndex, float time, float weightScale,
                    DObjAnimMat* rotTransArray, const bitarray<128>* ignorePartBits);

void XAnimCalcNonLoopEnd(const XAnimParts* parts, const unsigned char* boneIndex, float weightScale,
                         DObjAnimMat* rotTransArray, const bitarray<128>* ignorePartBits);

void XAnimWeightedAccumTrans(float weight, const float* vec, DObjAnimMat* totalRotTrans);
void XAnimWeightedAccumLerpedTrans(const float* from, const float* to, float lerp, float weight,
                                   const float* mins, const float* size, DObjAnimMat* totalRotTrans);

// Walks every track of the asset through its stream counts and raises a drop error when a count, a bone
// or a frame table is out of range, so that the decoder, which trusts the streams, never reads outside
// them; rates and notetrack times that are not finite are refused too. Run on every asset before it is
// decoded.
void XAnimCheckParts(const XAnimParts* parts);

// 1 / sqrt(x) from an estimate refined by one Newton step (about 1e-7 relative).
float XAnim_Rsqrt(float x);

// Decoded keys (unit quaternions x, y, z, w).
void XAnimDecodeYawKey(int16_t key, float* quat);
void XAnimDecodeQuat32Key(uint32_t key, float* quat);
void XAnimDecodeQuat48Key(const int16_t* key, float* quat);
