// What the skinning kernels share: big-endian element access, one vertex in registers, and the bone
// transforms in their fixed order of operations (no fused multiply-add), so that the same input gives
// the same bits on any processor.
#pragma once

#include "vrx/vrx_skin.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vrxskin
{
constexpr uint32_t BUFFER_BYTES = 4096;
constexpr uint32_t BLOCK_BYTES = 32;
constexpr uint32_t MAX_DMA_BLOCKS = BUFFER_BYTES / BLOCK_BYTES;

inline uint32_t LoadU32(const uint8_t* p)
{
    uint32_t u;
    memcpy(&u, p, 4);
    return __builtin_bswap32(u);
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}
inline float LoadF(const uint8_t* p)
{
    return std::bit_cast<float>(LoadU32(p));
}
inline void StoreF(uint8_t* p, float f)
{
    StoreU32(p, std::bit_cast<uint32_t>(f));
}
inline uint16_t LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// The conversions of a quantisation register, inline for the kernels' loops.
inline uint32_t QuantBytes(uint8_t type)
{
    switch (type)
    {
    case VRX_QUANT_U8:
    case VRX_QUANT_S8:
        return 1;
    case VRX_QUANT_U16:
    case VRX_QUANT_S16:
        return 2;
    default:
        return 4;
    }
}

inline float QuantLoad(const vrxQuantConv& c, const uint8_t* p)
{
    switch (c.Type)
    {
    case VRX_QUANT_U8:
        return float(p[0]) * c.Factor;
    case VRX_QUANT_S8:
        return float(int8_t(p[0])) * c.Factor;
    case VRX_QUANT_U16:
        return float(LoadU16(p)) * c.Factor;
    case VRX_QUANT_S16:
        return float(int16_t(LoadU16(p))) * c.Factor;
    default:
        return LoadF(p);
    }
}

inline void QuantStore(const vrxQuantConv& c, float v, uint8_t* p)
{
    float lo, hi;
    switch (c.Type)
    {
    case VRX_QUANT_U8:
        lo = 0.0f, hi = 255.0f;
        break;
    case VRX_QUANT_S8:
        lo = -128.0f, hi = 127.0f;
        break;
    case VRX_QUANT_U16:
        lo = 0.0f, hi = 65535.0f;
        break;
    case VRX_QUANT_S16:
        lo = -32768.0f, hi = 32767.0f;
        break;
    default:
        StoreF(p, v);
        return;
    }
    // Saturated in floats, so that no value (infinities, NaN) reaches an integer conversion out of range;
    // within the range, adding and taking away 1.5 * 2^23 rounds to the nearest integer, ties to even.
    float q = v * c.Factor;
    q = q >= lo ? (q <= hi ? q : hi) : (q < lo ? lo : 0.0f);
    q = (q + 12582912.0f) - 12582912.0f;
    const int i = int(q);
    if (QuantBytes(c.Type) == 1)
        p[0] = uint8_t(i);
    else
        p[0] = uint8_t(uint32_t(i) >> 8), p[1] = uint8_t(i);
}

// A weight byte through register 6.
inline float Weight(uint8_t b)
{
    return QuantLoad(vrxGQRs[6].Load, &b);
}

// Byte k of a command stream stored as bytes: the database gives its words in native order.
inline uint8_t CmdByte(const uint16_t* cmd, uint32_t k)
{
    uint16_t w = cmd[k / 2];
    return k % 2 ? uint8_t(w) : uint8_t(w >> 8);
}

// A position and up to three direction vectors (normal, binormal, tangent).
struct Vert
{
    float p[3];
    float v[3][3];
};

inline void XformPoint(const Mat43& M, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[0] * M.x[i] + in[1] * M.y[i] + in[2] * M.z[i] + M.w[i];
}
inline void XformVector(const Mat43& M, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[0] * M.x[i] + in[1] * M.y[i] + in[2] * M.z[i];
}
inline void Xform(const Mat43& M, const Vert& in, Vert& out, int nvec)
{
    XformPoint(M, in.p, out.p);
    for (int k = 0; k < nvec; ++k)
        XformVector(M, in.v[k], out.v[k]);
}
// out = w0 * (in . A) + w1 * (in . B)
inline void Blend(const Mat43& A, const Mat43& B, float w0, float w1, const Vert& in, Vert& out, int nvec)
{
    Vert a, b;
    Xform(A, in, a, nvec);
    Xform(B, in, b, nvec);
    for (int i = 0; i < 3; ++i)
        out.p[i] = w0 * a.p[i] + w1 * b.p[i];
    for (int k = 0; k < nvec; ++k)
        for (int i = 0; i < 3; ++i)
            out.v[k][i] = w0 * a.v[k][i] + w1 * b.v[k][i];
}
// acc += w * (in . M)
inline void Accumulate(const Mat43& M, float w, const Vert& in, Vert& acc, int nvec)
{
    Vert t;
    Xform(M, in, t, nvec);
    for (int i = 0; i < 3; ++i)
        acc.p[i] = acc.p[i] + w * t.p[i];
    for (int k = 0; k < nvec; ++k)
        for (int i = 0; i < 3; ++i)
            acc.v[k][i] = acc.v[k][i] + w * t.v[k][i];
}

// The 24-byte float vertex of the simple kernels and FastSkinF32.
inline void LoadF32Vert(const uint8_t* s, Vert& v)
{
    for (int i = 0; i < 3; ++i)
        v.p[i] = LoadF(s + 4 * i), v.v[0][i] = LoadF(s + 12 + 4 * i);
}
inline void StoreF32Vert(const Vert& v, uint8_t* d)
{
    for (int i = 0; i < 3; ++i)
        StoreF(d + 4 * i, v.p[i]), StoreF(d + 12 + 4 * i, v.v[0][i]);
}

// The bone an index names; an index past the bones is fatal.
const Mat43& Bone(const Mat43* Bones, int NBones, uint32_t index);
} // namespace vrxskin

// Buffer i (0 to 2) of the fast kernels, set up on first use when start-up has not set it.
uint8_t* vrxSkinBuffer(int i);
