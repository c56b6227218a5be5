// The animation track encoder: turns key frames into the compressed streams that the decoder reads,
// in any of its track kinds, so that tests and the sample disc can make animations.
#pragma once

#include "anim/xanim_parts.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct XAnimEncBone
{
    std::string name;
    // XANIM_ROT_*; the animated kinds take at least two keys, the constant kinds one, NONE none.
    int rotKind = XANIM_ROT_NONE;
    std::vector<uint16_t> rotFrames;           // ascending, from 0 to numframes
    std::vector<std::array<float, 4>> rotKeys; // unit quaternions x, y, z, w (yaw kinds: x = y = 0)
    // XANIM_TRANS_*, or -1 for no translation track.
    int transKind = -1;
    std::vector<uint16_t> transFrames;
    std::vector<std::array<float, 3>> transKeys;
};

struct XAnimEncoded
{
    XAnimParts parts{};
    // The animation bones in stored order: animation bone k is input bone boneOrder[k] (rotation
    // tracks are stored by kind, and the k-th of them belongs to animation bone k).
    std::vector<int> boneOrder;
    std::vector<uint8_t> dataByte, randomDataByte;
    std::vector<int16_t> dataShort, randomDataShort;
    std::vector<int32_t> dataInt, randomDataInt;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> names; // filled by the caller (canonical strings), or left empty
};

// Encodes the bones into enc (its parts point into its own vectors, so enc must not be copied after).
// Bad input (kinds, key counts, frame tables) is a programming error of the caller and throws.
void XAnimEncode(const std::vector<XAnimEncBone>& bones, uint16_t numframes, XAnimEncoded* enc);

// The quantised keys, as the decoder reads them.
int16_t XAnimEncodeYawKey(const float* quat);
uint32_t XAnimEncodeQuat32Key(const float* quat);
void XAnimEncodeQuat48Key(const float* quat, int16_t* key);
