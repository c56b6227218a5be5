// Packed directions: a byte index into a fixed table of 162 unit vectors, and a 32-bit word of three
// signed 10-bit components.
#pragma once

#include <cstdint>

constexpr int NUMVERTEXNORMALS = 162;

// The vertices of a geodesic sphere in the one order every encoder and decoder shares.
extern const float bytedirs[NUMVERTEXNORMALS][3];

// null or a direction with no positive dot with any entry gives 0; ties keep the lower index.
int DirToByte(const float* dir);
// An index above 161 (taken as unsigned) gives the zero vector.
void ByteToDir(int b, float* dir);

// The integer nearest v * 511 as a 10-bit two's-complement field in bits 0 to 9 (v in [-1, 1]).
uint32_t FloatPack10S(float v);
// x in bits 0 to 9, y in 10 to 19, z in 20 to 29.
uint32_t Vec3PackUnitVec(const float* v);
