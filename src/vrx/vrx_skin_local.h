// What the skinning kernels share: big-endian element access, one vertex in registers, and the bone
// transforms in their fixed order of operations (no fused multiply-add), so that the same input gives
// the same bits on any processor.
#pragma once

#include "vrx/vrx_skin.h"

#include <bit>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vrxskin
{
// The kernels' per-vertex steps are always inlined into their loops: a call per vertex costs more than
// the transform.
#define VRX_SKIN_INLINE inline __attribute__((always_inline))

constexpr uint32_t BUFFER_BYTES = 4096;
constexpr uint32_t BLOCK_BYTES = 32;
constexpr uint32_t MAX_DMA_BLOCKS = BUFFER_BYTES / BLOCK_BYTES;

VRX_SKIN_INLINE uint32_t LoadU32(const uint8_t* p)
{
    uint32_t u;
    memcpy(&u, p, 4);
    return __builtin_bswap32(u);
}
VRX_SKIN_INLINE void StoreU32(uint8_t* p, uint32_t v)
{
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}
VRX_SKIN_INLINE float LoadF(const uint8_t* p)
{
    return std::bit_cast<float>(LoadU32(p));
}
VRX_SKIN_INLINE void StoreF(uint8_t* p, float f)
{
    StoreU32(p, std::bit_cast<uint32_t>(f));
}
VRX_SKIN_INLINE uint16_t LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// Four floats, lane by lane: each lane's multiplications and additions are the single-precision ones of
// the scalar forms, in the same order, so vectors change no bit of a result.
typedef float v4f __attribute__((vector_size(16)));

VRX_SKIN_INLINE v4f Row(const float* r)
{
    v4f v;
    memcpy(&v, r, sizeof(v));
    return v;
}
VRX_SKIN_INLINE v4f Splat(float f)
{
    return v4f{f, f, f, f};
}

// The conversions of a quantisation register, inline for the kernels' loops; the forms with the type
// as a template argument let a kernel choose its conversions once, outside its loops.
VRX_SKIN_INLINE uint32_t QuantBytes(uint8_t type)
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

template <uint8_t T> VRX_SKIN_INLINE float QuantLoadAs(float factor, const uint8_t* p)
{
    if constexpr (T == VRX_QUANT_U8)
        return float(p[0]) * factor;
    else if constexpr (T == VRX_QUANT_S8)
        return float(int8_t(p[0])) * factor;
    else if constexpr (T == VRX_QUANT_U16)
        return float(LoadU16(p)) * factor;
    else if constexpr (T == VRX_QUANT_S16)
        return float(int16_t(LoadU16(p))) * factor;
    else
        return LoadF(p);
}

template <uint8_t T> VRX_SKIN_INLINE void QuantStoreAs(float factor, float v, uint8_t* p)
{
    if constexpr (T != VRX_QUANT_U8 && T != VRX_QUANT_S8 && T != VRX_QUANT_U16 && T != VRX_QUANT_S16)
        StoreF(p, v);
    else
    {
        constexpr float lo = T == VRX_QUANT_S8 ? -128.0f : T == VRX_QUANT_S16 ? -32768.0f : 0.0f;
        constexpr float hi = T == VRX_QUANT_U8    ? 255.0f
                             : T == VRX_QUANT_S8  ? 127.0f
                             : T == VRX_QUANT_U16 ? 65535.0f
                                                  : 32767.0f;
        // Saturated in floats, so that no value (infinities, NaN) reaches an integer conversion out of
        // range; within the range, adding and taking away 1.5 * 2^23 rounds to the nearest integer, ties
        // to even.
        float q = v * factor;
        q = q == q ? q : 0.0f; // NaN
        q = q > lo ? q : lo;
        q = q < hi ? q : hi;
        q = (q + 12582912.0f) - 12582912.0f;
        const int i = int(q);
        if constexpr (T == VRX_QUANT_U8 || T == VRX_QUANT_S8)
            p[0] = uint8_t(i);
        else
            p[0] = uint8_t(uint32_t(i) >> 8), p[1] = uint8_t(i);
    }
}

// Three lanes stored as QuantStoreAs stores each, step bytes apart.
template <uint8_t T> VRX_SKIN_INLINE void QuantStore3As(float factor, v4f v, uint8_t* p, uint32_t step)
{
    if constexpr (T != VRX_QUANT_U8 && T != VRX_QUANT_S8 && T != VRX_QUANT_U16 && T != VRX_QUANT_S16)
    {
        for (int k = 0; k < 3; ++k)
            StoreF(p + step * k, v[k]);
    }
    else
    {
        typedef int32_t v4i __attribute__((vector_size(16)));
        constexpr float lo = T == VRX_QUANT_S8 ? -128.0f : T == VRX_QUANT_S16 ? -32768.0f : 0.0f;
        constexpr float hi = T == VRX_QUANT_U8    ? 255.0f
                             : T == VRX_QUANT_S8  ? 127.0f
                             : T == VRX_QUANT_U16 ? 65535.0f
                                                  : 32767.0f;
        v4f q = v * Splat(factor);
        q = q == q ? q : Splat(0.0f); // NaN
        q = q > Splat(lo) ? q : Splat(lo);
        q = q < Splat(hi) ? q : Splat(hi);
        q = (q + Splat(12582912.0f)) - Splat(12582912.0f);
        const v4i i = __builtin_convertvector(q, v4i);
        for (int k = 0; k < 3; ++k)
        {
            if constexpr (T == VRX_QUANT_U8 || T == VRX_QUANT_S8)
                p[step * k] = uint8_t(i[k]);
            else
                p[step * k] = uint8_t(uint32_t(i[k]) >> 8), p[step * k + 1] = uint8_t(i[k]);
        }
    }
}

VRX_SKIN_INLINE float QuantLoad(const vrxQuantConv& c, const uint8_t* p)
{
    switch (c.Type)
    {
    case VRX_QUANT_U8:
        return QuantLoadAs<VRX_QUANT_U8>(c.Factor, p);
    case VRX_QUANT_S8:
        return QuantLoadAs<VRX_QUANT_S8>(c.Factor, p);
    case VRX_QUANT_U16:
        return QuantLoadAs<VRX_QUANT_U16>(c.Factor, p);
    case VRX_QUANT_S16:
        return QuantLoadAs<VRX_QUANT_S16>(c.Factor, p);
    default:
        return LoadF(p);
    }
}

VRX_SKIN_INLINE void QuantStore(const vrxQuantConv& c, float v, uint8_t* p)
{
    switch (c.Type)
    {
    case VRX_QUANT_U8:
        return QuantStoreAs<VRX_QUANT_U8>(c.Factor, v, p);
    case VRX_QUANT_S8:
        return QuantStoreAs<VRX_QUANT_S8>(c.Factor, v, p);
    case VRX_QUANT_U16:
        return QuantStoreAs<VRX_QUANT_U16>(c.Factor, v, p);
    case VRX_QUANT_S16:
        return QuantStoreAs<VRX_QUANT_S16>(c.Factor, v, p);
    default:
        return StoreF(p, v);
    }
}

// A weight byte through register 6 (whose type the kernels set to bytes; a wider one reads the byte
// followed by zeros).
VRX_SKIN_INLINE float WeightThrough(const vrxQuantConv& c, uint8_t b)
{
    switch (c.Type)
    {
    case VRX_QUANT_U8:
        return float(b) * c.Factor;
    case VRX_QUANT_S8:
        return float(int8_t(b)) * c.Factor;
    case VRX_QUANT_U16:
        return float(uint32_t(b) << 8) * c.Factor;
    case VRX_QUANT_S16:
        return float(int16_t(uint16_t(b << 8))) * c.Factor;
    default:
        return std::bit_cast<float>(uint32_t(b) << 24);
    }
}
VRX_SKIN_INLINE float Weight(uint8_t b)
{
    return WeightThrough(vrxGQRs[6].Load, b);
}

// Byte k of a command stream stored as bytes: the database gives its words in native order.
VRX_SKIN_INLINE uint8_t CmdByte(const uint16_t* cmd, uint32_t k)
{
    uint16_t w = cmd[k / 2];
    return k % 2 ? uint8_t(w) : uint8_t(w >> 8);
}

// Three big-endian floats step bytes apart, built in registers (lane by lane through memory, the vector
// would wait on its stores).
VRX_SKIN_INLINE v4f Floats3(const uint8_t* s, uint32_t step)
{
    return v4f{LoadF(s), LoadF(s + step), LoadF(s + 2 * step), 0.0f};
}

// Four big-endian floats step bytes apart.
VRX_SKIN_INLINE v4f Floats4(const uint8_t* s, uint32_t step)
{
    return v4f{LoadF(s), LoadF(s + step), LoadF(s + 2 * step), LoadF(s + 3 * step)};
}

// A position and up to three direction vectors (normal, binormal, tangent), x, y, z in lanes 0 to 2.
struct Vert
{
    v4f p;
    v4f v[3];
};

// One point or vector of floats, as C_SkinVert transforms it.
VRX_SKIN_INLINE void XformPoint(const Mat43& M, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[0] * M.x[i] + in[1] * M.y[i] + in[2] * M.z[i] + M.w[i];
}
VRX_SKIN_INLINE void XformVector(const Mat43& M, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[0] * M.x[i] + in[1] * M.y[i] + in[2] * M.z[i];
}

// The same transforms, three lanes at once.
VRX_SKIN_INLINE v4f XformPoint4(const Mat43& M, v4f in)
{
    return Splat(in[0]) * Row(M.x) + Splat(in[1]) * Row(M.y) + Splat(in[2]) * Row(M.z) + Row(M.w);
}
VRX_SKIN_INLINE v4f XformVector4(const Mat43& M, v4f in)
{
    return Splat(in[0]) * Row(M.x) + Splat(in[1]) * Row(M.y) + Splat(in[2]) * Row(M.z);
}
VRX_SKIN_INLINE void Xform(const Mat43& M, const Vert& in, Vert& out, int nvec)
{
    out.p = XformPoint4(M, in.p);
    for (int k = 0; k < nvec; ++k)
        out.v[k] = XformVector4(M, in.v[k]);
}
// out = w0 * (in . A) + w1 * (in . B)
VRX_SKIN_INLINE void Blend(const Mat43& A, const Mat43& B, float w0, float w1, const Vert& in, Vert& out,
                           int nvec)
{
    Vert a{}, b{};
    Xform(A, in, a, nvec);
    Xform(B, in, b, nvec);
    out.p = Splat(w0) * a.p + Splat(w1) * b.p;
    for (int k = 0; k < nvec; ++k)
        out.v[k] = Splat(w0) * a.v[k] + Splat(w1) * b.v[k];
}
// acc += w * (in . M)
VRX_SKIN_INLINE void Accumulate(const Mat43& M, float w, const Vert& in, Vert& acc, int nvec)
{
    Vert t{};
    Xform(M, in, t, nvec);
    acc.p = acc.p + Splat(w) * t.p;
    for (int k = 0; k < nvec; ++k)
        acc.v[k] = acc.v[k] + Splat(w) * t.v[k];
}

// The 24-byte float vertex of the simple kernels and FastSkinF32.
VRX_SKIN_INLINE void LoadF32Vert(const uint8_t* s, Vert& v)
{
    v.p = Floats3(s, 4);
    v.v[0] = Floats3(s + 12, 4);
}
VRX_SKIN_INLINE void StoreF32Vert(const Vert& v, uint8_t* d)
{
    for (int i = 0; i < 3; ++i)
        StoreF(d + 4 * i, v.p[i]), StoreF(d + 12 + 4 * i, v.v[0][i]);
}

// ---- four vertices at a time -----------------------------------------------------------------------
// The fast kernels' runs transform four vertices a pass with each coordinate of the four in one vector,
// so that a multiplication or addition does one step of four vertices and no lane is wasted on the
// fourth coordinate or spent broadcasting the vertex's coordinates. Each lane's operations are those of
// the one-vertex forms, operands in the same order, so the four-vertex forms change no bit of a result.

typedef uint32_t v4u __attribute__((vector_size(16)));
typedef uint16_t v8u16 __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// Four vertices: lane j of p[i] is vertex j's coordinate i.
struct Vert4
{
    v4f p[3];
    v4f v[3][3];
};

// A bone's matrix, each element in all four lanes.
struct Bone4
{
    v4f x[3], y[3], z[3], w[3];
};

VRX_SKIN_INLINE Bone4 Splats(const Mat43& M)
{
    Bone4 b;
    for (int i = 0; i < 3; ++i)
        b.x[i] = Splat(M.x[i]), b.y[i] = Splat(M.y[i]), b.z[i] = Splat(M.z[i]), b.w[i] = Splat(M.w[i]);
    return b;
}

VRX_SKIN_INLINE void Xform4(const Bone4& M, const Vert4& in, Vert4& out, int nvec)
{
    for (int i = 0; i < 3; ++i)
        out.p[i] = in.p[0] * M.x[i] + in.p[1] * M.y[i] + in.p[2] * M.z[i] + M.w[i];
    for (int k = 0; k < nvec; ++k)
        for (int i = 0; i < 3; ++i)
            out.v[k][i] = in.v[k][0] * M.x[i] + in.v[k][1] * M.y[i] + in.v[k][2] * M.z[i];
}
// out = w0 * (in . A) + w1 * (in . B), a weight per lane
VRX_SKIN_INLINE void Blend4(const Bone4& A, const Bone4& B, v4f w0, v4f w1, const Vert4& in, Vert4& out,
                            int nvec)
{
    Vert4 a, b;
    Xform4(A, in, a, nvec);
    Xform4(B, in, b, nvec);
    for (int i = 0; i < 3; ++i)
        out.p[i] = w0 * a.p[i] + w1 * b.p[i];
    for (int k = 0; k < nvec; ++k)
        for (int i = 0; i < 3; ++i)
            out.v[k][i] = w0 * a.v[k][i] + w1 * b.v[k][i];
}

// Sixteen bytes of big-endian words as four native ones, and back: SSE2 has no byte shuffle, so the
// halves of each word swap (a word shuffle), then the bytes of each half (two shifts).
VRX_SKIN_INLINE v4u Swap4(v4u x)
{
    v8u16 h = reinterpret_cast<v8u16&>(x);
    h = __builtin_shufflevector(h, h, 1, 0, 3, 2, 5, 4, 7, 6);
    h = h << 8 | h >> 8;
    return reinterpret_cast<v4u&>(h);
}
VRX_SKIN_INLINE v4f LoadBE4(const uint8_t* p)
{
    v4u u;
    memcpy(&u, p, sizeof(u));
    u = Swap4(u);
    return reinterpret_cast<v4f&>(u);
}
VRX_SKIN_INLINE void StoreBE4(uint8_t* p, v4f f)
{
    v4u u = Swap4(reinterpret_cast<v4u&>(f));
    memcpy(p, &u, sizeof(u));
}

// Rows to columns of four vectors (its own inverse).
VRX_SKIN_INLINE void Transpose4(v4f& a, v4f& b, v4f& c, v4f& d)
{
    const v4f t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(c, d, 0, 4, 1, 5),
              t2 = __builtin_shufflevector(a, b, 2, 6, 3, 7), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// Four 24-byte float vertices (position, normal) in six vectors, coordinate by coordinate.
VRX_SKIN_INLINE void LoadF32Vert4(const uint8_t* s, Vert4& v)
{
    v4f a[6];
    for (int k = 0; k < 6; ++k)
        a[k] = LoadBE4(s + 16 * k);
    // Pairs of coordinates of vertices 0 and 1, then 2 and 3: (x, y), (z, nx), (ny, nz).
    const v4f xy01 = __builtin_shufflevector(a[0], a[1], 0, 1, 6, 7),
              zn01 = __builtin_shufflevector(a[0], a[2], 2, 3, 4, 5),
              yz01 = __builtin_shufflevector(a[1], a[2], 0, 1, 6, 7),
              xy23 = __builtin_shufflevector(a[3], a[4], 0, 1, 6, 7),
              zn23 = __builtin_shufflevector(a[3], a[5], 2, 3, 4, 5),
              yz23 = __builtin_shufflevector(a[4], a[5], 0, 1, 6, 7);
    v.p[0] = __builtin_shufflevector(xy01, xy23, 0, 2, 4, 6);
    v.p[1] = __builtin_shufflevector(xy01, xy23, 1, 3, 5, 7);
    v.p[2] = __builtin_shufflevector(zn01, zn23, 0, 2, 4, 6);
    v.v[0][0] = __builtin_shufflevector(zn01, zn23, 1, 3, 5, 7);
    v.v[0][1] = __builtin_shufflevector(yz01, yz23, 0, 2, 4, 6);
    v.v[0][2] = __builtin_shufflevector(yz01, yz23, 1, 3, 5, 7);
}
VRX_SKIN_INLINE void StoreF32Vert4(const Vert4& v, uint8_t* d)
{
    const v4f xy01 = __builtin_shufflevector(v.p[0], v.p[1], 0, 4, 1, 5),
              xy23 = __builtin_shufflevector(v.p[0], v.p[1], 2, 6, 3, 7),
              zn01 = __builtin_shufflevector(v.p[2], v.v[0][0], 0, 4, 1, 5),
              zn23 = __builtin_shufflevector(v.p[2], v.v[0][0], 2, 6, 3, 7),
              yz01 = __builtin_shufflevector(v.v[0][1], v.v[0][2], 0, 4, 1, 5),
              yz23 = __builtin_shufflevector(v.v[0][1], v.v[0][2], 2, 6, 3, 7);
    StoreBE4(d, __builtin_shufflevector(xy01, zn01, 0, 1, 4, 5));
    StoreBE4(d + 16, __builtin_shufflevector(yz01, xy01, 0, 1, 6, 7));
    StoreBE4(d + 32, __builtin_shufflevector(zn01, yz01, 2, 3, 6, 7));
    StoreBE4(d + 48, __builtin_shufflevector(xy23, zn23, 0, 1, 4, 5));
    StoreBE4(d + 64, __builtin_shufflevector(yz23, xy23, 0, 1, 6, 7));
    StoreBE4(d + 80, __builtin_shufflevector(zn23, yz23, 2, 3, 6, 7));
}

// The weights of four vertices' records, step bytes apart, as WeightThrough converts each.
VRX_SKIN_INLINE v4f Weights4(const vrxQuantConv& c, const uint8_t* p, uint32_t step)
{
    if (c.Type == VRX_QUANT_U8)
    {
        const v4i b{p[0], p[step], p[2 * step], p[3 * step]};
        return __builtin_convertvector(b, v4f) * Splat(c.Factor);
    }
    return v4f{WeightThrough(c, p[0]), WeightThrough(c, p[step]), WeightThrough(c, p[2 * step]),
               WeightThrough(c, p[3 * step])};
}

// The integers QuantStoreAs stores of each lane (an integer type T).
template <uint8_t T> VRX_SKIN_INLINE v4i QuantInts(float factor, v4f v)
{
    constexpr float lo = T == VRX_QUANT_S8 ? -128.0f : T == VRX_QUANT_S16 ? -32768.0f : 0.0f;
    constexpr float hi = T == VRX_QUANT_U8    ? 255.0f
                         : T == VRX_QUANT_S8  ? 127.0f
                         : T == VRX_QUANT_U16 ? 65535.0f
                                              : 32767.0f;
    v4f q = v * Splat(factor);
#ifdef __SSE2__
    // The same steps as single instructions: maxps and minps give their second operand unless the first
    // is the greater (the lesser), as the selects below do, and the conversion rounds to nearest even
    // as adding and taking away 1.5 * 2^23 does.
    q = _mm_and_ps(q, _mm_cmpeq_ps(q, q)); // NaN
    q = _mm_min_ps(_mm_max_ps(q, Splat(lo)), Splat(hi));
    return v4i(_mm_cvtps_epi32(q));
#else
    q = q == q ? q : Splat(0.0f); // NaN
    q = q > Splat(lo) ? q : Splat(lo);
    q = q < Splat(hi) ? q : Splat(hi);
    q = (q + Splat(12582912.0f)) - Splat(12582912.0f);
    return __builtin_convertvector(q, v4i);
#endif
}

// Lane j of a coordinate, as QuantStoreAs stores it, at p + stride * j.
template <uint8_t T> VRX_SKIN_INLINE void QuantStoreLanesAs(float factor, v4f v, uint8_t* p, uint32_t stride)
{
    if constexpr (T != VRX_QUANT_U8 && T != VRX_QUANT_S8 && T != VRX_QUANT_U16 && T != VRX_QUANT_S16)
    {
        for (int j = 0; j < 4; ++j)
            StoreF(p + stride * j, v[j]);
    }
    else
    {
        const v4i i = QuantInts<T>(factor, v);
        for (int j = 0; j < 4; ++j)
        {
            if constexpr (T == VRX_QUANT_U8 || T == VRX_QUANT_S8)
                p[stride * j] = uint8_t(i[j]);
            else
                p[stride * j] = uint8_t(uint32_t(i[j]) >> 8), p[stride * j + 1] = uint8_t(i[j]);
        }
    }
}

// Lane j: the number QuantLoadAs reads at p + stride * j.
template <uint8_t T> VRX_SKIN_INLINE v4f QuantLoadLanesAs(float factor, const uint8_t* p, uint32_t stride)
{
    return v4f{QuantLoadAs<T>(factor, p), QuantLoadAs<T>(factor, p + stride),
               QuantLoadAs<T>(factor, p + 2 * stride), QuantLoadAs<T>(factor, p + 3 * stride)};
}

// The bone an index names; an index past the bones is fatal.
const Mat43& Bone(const Mat43* Bones, int NBones, uint32_t index);
} // namespace vrxskin

// Buffer i (0 to 2) of the fast kernels, set up on first use when start-up has not set it.
uint8_t* vrxSkinBuffer(int i);
