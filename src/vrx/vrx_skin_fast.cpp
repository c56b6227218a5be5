// The fast kernels: one command-stream interpreter that streams vertices through three 4 KB buffers of
// the locked-cache window by DMA, transforms them there in place or adds them into the output, and
// differs between members only in the vertex format.
#include "host/lc/lc.h"
#include "platform/sys_services.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_skin_local.h"

using namespace vrxskin;

namespace
{
// 24 bytes: position and normal, floats.
struct FormatF32
{
    static constexpr uint32_t Size = 24;
    static constexpr int NVec = 1;
    static constexpr bool Four = true;
    VRX_SKIN_INLINE void Load(const uint8_t* s, Vert& v) const { LoadF32Vert(s, v); }
    VRX_SKIN_INLINE void Store(const Vert& v, uint8_t* d) const { StoreF32Vert(v, d); }
    VRX_SKIN_INLINE void Load4(const uint8_t* s, Vert4& v) const { LoadF32Vert4(s, v); }
    VRX_SKIN_INLINE void Store4(const Vert4& v, uint8_t* d) const { StoreF32Vert4(v, d); }
};

// 16 bytes: position floats, the normal three signed bytes at 12 through register 7 (load type L), a pad
// byte.
template <uint8_t L> struct FormatF32N8
{
    static constexpr uint32_t Size = 16;
    static constexpr int NVec = 1;
    static constexpr uint32_t E = L == VRX_QUANT_U8 || L == VRX_QUANT_S8     ? 1
                                  : L == VRX_QUANT_U16 || L == VRX_QUANT_S16 ? 2
                                                                             : 4;
    // Wider normals than bytes would reach into the next vertex, whose order of loads and stores the
    // one-vertex forms keep (the stream check refuses them).
    static constexpr bool Four = E == 1;
    float ld, st; // the register's factors, copied in: the kernel's byte stores cannot change them
    VRX_SKIN_INLINE void Load(const uint8_t* s, Vert& v) const
    {
        v.p = Floats3(s, 4);
        v.v[0] = v4f{QuantLoadAs<L>(ld, s + 12), QuantLoadAs<L>(ld, s + 12 + E),
                     QuantLoadAs<L>(ld, s + 12 + 2 * E), 0.0f};
    }
    VRX_SKIN_INLINE void Store(const Vert& v, uint8_t* d) const
    {
        for (int i = 0; i < 3; ++i)
            StoreF(d + 4 * i, v.p[i]);
        QuantStore3As<VRX_QUANT_S8>(st, v.v[0], d + 12, 1);
    }
    // Four vertices are four rows of (p, the normal's word), transposed; the normal's bytes are the
    // word's, highest first.
    VRX_SKIN_INLINE void Load4(const uint8_t* s, Vert4& v) const
    {
        v4f r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = LoadBE4(s + 16 * j);
        Transpose4(r[0], r[1], r[2], r[3]);
        v.p[0] = r[0], v.p[1] = r[1], v.p[2] = r[2];
        const v4u w = reinterpret_cast<v4u&>(r[3]);
        const v4u n[3] = {w, w << 8, w << 16};
        for (int i = 0; i < 3; ++i)
        {
            if constexpr (L == VRX_QUANT_S8)
                v.v[0][i] = __builtin_convertvector(v4i(n[i]) >> 24, v4f) * Splat(ld);
            else
                v.v[0][i] = __builtin_convertvector(v4i(n[i] >> 24), v4f) * Splat(ld);
        }
    }
    VRX_SKIN_INLINE void Store4(const Vert4& v, uint8_t* d) const
    {
        // The normal's bytes and the pad byte already there (never written) make the rows' last word.
        v4u w = v4u{d[15], d[31], d[47], d[63]};
        for (int i = 0; i < 3; ++i)
        {
            const v4i q = QuantInts<VRX_QUANT_S8>(st, v.v[0][i]);
            w |= (reinterpret_cast<const v4u&>(q) & 0xFF) << (24 - 8 * i);
        }
        v4f r[4] = {v.p[0], v.p[1], v.p[2], reinterpret_cast<v4f&>(w)};
        Transpose4(r[0], r[1], r[2], r[3]);
        for (int j = 0; j < 4; ++j)
            StoreBE4(d + 16 * j, r[j]);
    }
};

// 12 bytes: position and normal, three numbers each through register 7 (load type L, store type S).
template <uint8_t L, uint8_t S> struct FormatS16
{
    static constexpr uint32_t Size = 12;
    static constexpr int NVec = 1;
    static constexpr uint32_t LE = L == VRX_QUANT_U8 || L == VRX_QUANT_S8     ? 1
                                   : L == VRX_QUANT_U16 || L == VRX_QUANT_S16 ? 2
                                                                              : 4;
    static constexpr uint32_t SE = S == VRX_QUANT_U8 || S == VRX_QUANT_S8     ? 1
                                   : S == VRX_QUANT_U16 || S == VRX_QUANT_S16 ? 2
                                                                              : 4;
    // Numbers wider than 16 bits would reach into the next vertex, whose order of loads and stores the
    // one-vertex forms keep (the stream check refuses them).
    static constexpr bool Four = LE <= 2 && SE <= 2;
    float ld, st;
    VRX_SKIN_INLINE void Load(const uint8_t* s, Vert& v) const
    {
        v.p = v4f{QuantLoadAs<L>(ld, s), QuantLoadAs<L>(ld, s + LE), QuantLoadAs<L>(ld, s + 2 * LE), 0.0f};
        v.v[0] = v4f{QuantLoadAs<L>(ld, s + 6), QuantLoadAs<L>(ld, s + 6 + LE),
                     QuantLoadAs<L>(ld, s + 6 + 2 * LE), 0.0f};
    }
    VRX_SKIN_INLINE void Store(const Vert& v, uint8_t* d) const
    {
        QuantStore3As<S>(st, v.p, d, SE);
        QuantStore3As<S>(st, v.v[0], d + 6, SE);
    }
    // Four vertices of 16-bit numbers are 48 bytes, three rows of words each holding two numbers (the
    // first in memory in the low half): (x, y), (z, nx), (ny, nz) of each vertex in turn.
    static VRX_SKIN_INLINE v8u16 Swap16(v8u16 h) { return h << 8 | h >> 8; }
    VRX_SKIN_INLINE void Load4(const uint8_t* s, Vert4& v) const
    {
        if constexpr (LE == 2)
        {
            v4u a[3];
            for (int k = 0; k < 3; ++k)
            {
                v8u16 h;
                memcpy(&h, s + 16 * k, sizeof(h));
                a[k] = v4u(Swap16(h));
            }
            const v4u t0 = __builtin_shufflevector(a[0], a[1], 0, 3, 6, 7),
                      t1 = __builtin_shufflevector(a[0], a[1], 1, 4, 7, 7),
                      t2 = __builtin_shufflevector(a[0], a[1], 2, 5, 5, 5);
            const v4u c[3] = {__builtin_shufflevector(t0, a[2], 0, 1, 2, 5),
                              __builtin_shufflevector(t1, a[2], 0, 1, 2, 6),
                              __builtin_shufflevector(t2, a[2], 0, 1, 4, 7)};
            v4f n[6];
            for (int k = 0; k < 3; ++k)
            {
                v4i lo, hi;
                if constexpr (L == VRX_QUANT_S16)
                    lo = v4i(c[k] << 16) >> 16, hi = v4i(c[k]) >> 16;
                else
                    lo = v4i(c[k] & 0xFFFF), hi = v4i(c[k] >> 16);
                n[2 * k] = __builtin_convertvector(lo, v4f) * Splat(ld);
                n[2 * k + 1] = __builtin_convertvector(hi, v4f) * Splat(ld);
            }
            v.p[0] = n[0], v.p[1] = n[1], v.p[2] = n[2];
            v.v[0][0] = n[3], v.v[0][1] = n[4], v.v[0][2] = n[5];
        }
        else
            for (int i = 0; i < 3; ++i)
            {
                v.p[i] = QuantLoadLanesAs<L>(ld, s + i * LE, 12);
                v.v[0][i] = QuantLoadLanesAs<L>(ld, s + 6 + i * LE, 12);
            }
    }
    VRX_SKIN_INLINE void Store4(const Vert4& v, uint8_t* d) const
    {
        if constexpr (SE == 2)
        {
            const v4f* n[6] = {&v.p[0], &v.p[1], &v.p[2], &v.v[0][0], &v.v[0][1], &v.v[0][2]};
            v4u c[3];
            for (int k = 0; k < 3; ++k)
            {
                const v4u lo = v4u(QuantInts<S>(st, *n[2 * k])), hi = v4u(QuantInts<S>(st, *n[2 * k + 1]));
                c[k] = (lo & 0xFFFF) | hi << 16;
            }
            const v4u t0 = __builtin_shufflevector(c[0], c[1], 0, 4, 1, 1),
                      t1 = __builtin_shufflevector(c[1], c[2], 1, 5, 2, 2),
                      t2 = __builtin_shufflevector(c[2], c[0], 2, 7, 3, 3);
            const v4u a[3] = {__builtin_shufflevector(t0, c[2], 0, 1, 4, 2),
                              __builtin_shufflevector(t1, c[0], 0, 1, 6, 2),
                              __builtin_shufflevector(t2, c[1], 0, 1, 7, 2)};
            for (int k = 0; k < 3; ++k)
            {
                const v8u16 h = Swap16(v8u16(a[k]));
                memcpy(d + 16 * k, &h, sizeof(h));
            }
        }
        else
            for (int i = 0; i < 3; ++i)
            {
                QuantStoreLanesAs<S>(st, v.p[i], d + i * SE, 12);
                QuantStoreLanesAs<S>(st, v.v[0][i], d + 6 + i * SE, 12);
            }
    }
};

// 48 bytes: position, normal, binormal and tangent, floats.
struct FormatNBTF32
{
    static constexpr uint32_t Size = 48;
    static constexpr int NVec = 3;
    static constexpr bool Four = true;
    VRX_SKIN_INLINE void Load(const uint8_t* s, Vert& v) const
    {
        v.p = Floats3(s, 4);
        for (int k = 0; k < 3; ++k)
            v.v[k] = Floats3(s + 12 + 12 * k, 4);
    }
    VRX_SKIN_INLINE void Store(const Vert& v, uint8_t* d) const
    {
        for (int i = 0; i < 3; ++i)
        {
            StoreF(d + 4 * i, v.p[i]);
            for (int k = 0; k < 3; ++k)
                StoreF(d + 12 + 12 * k + 4 * i, v.v[k][i]);
        }
    }
    // A vertex is three rows of four floats: (p, n.x), (n.y, n.z, b.x, b.y), (b.z, t); each row of the
    // four vertices transposes into four coordinates.
    VRX_SKIN_INLINE void Load4(const uint8_t* s, Vert4& v) const
    {
        v4f r[3][4];
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                r[k][j] = LoadBE4(s + 48 * j + 16 * k);
        for (int k = 0; k < 3; ++k)
            Transpose4(r[k][0], r[k][1], r[k][2], r[k][3]);
        v.p[0] = r[0][0], v.p[1] = r[0][1], v.p[2] = r[0][2], v.v[0][0] = r[0][3];
        v.v[0][1] = r[1][0], v.v[0][2] = r[1][1], v.v[1][0] = r[1][2], v.v[1][1] = r[1][3];
        v.v[1][2] = r[2][0], v.v[2][0] = r[2][1], v.v[2][1] = r[2][2], v.v[2][2] = r[2][3];
    }
    VRX_SKIN_INLINE void Store4(const Vert4& v, uint8_t* d) const
    {
        v4f r[3][4] = {{v.p[0], v.p[1], v.p[2], v.v[0][0]},
                       {v.v[0][1], v.v[0][2], v.v[1][0], v.v[1][1]},
                       {v.v[1][2], v.v[2][0], v.v[2][1], v.v[2][2]}};
        for (int k = 0; k < 3; ++k)
            Transpose4(r[k][0], r[k][1], r[k][2], r[k][3]);
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                StoreBE4(d + 48 * j + 16 * k, r[k][j]);
    }
};

struct LockedCacheMutex
{
    LockedCacheMutex() { LCLockMutex(); }
    ~LockedCacheMutex() { LCUnlockMutex(); }
    LockedCacheMutex(const LockedCacheMutex&) = delete;
    LockedCacheMutex& operator=(const LockedCacheMutex&) = delete;
};

// The stream: bone loads into registers A and B (ops 0 to 3 and every op above 15), in-place transforms
// of the working buffer at its pointer (4 to 6 and 14), additions into output vertices by index (7 to 9),
// a DMA load of whole blocks into the next load buffer at its start (11), a DMA store from the working
// buffer's start to the output's next blocks (12), the next working buffer (13), a wait for the DMA queue
// (15) and the end (10). Transfers complete at once on this host; the waits keep the console's order.
template <class Format>
void FastSkin(const Format& f, const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    constexpr uint32_t size = Format::Size;
    constexpr int nvec = Format::NVec;
    uint8_t* buffers[3] = {vrxSkinBuffer(0), vrxSkinBuffer(1), vrxSkinBuffer(2)};
    const uint16_t* cmd = pool->CmdList;
    const uint8_t* src = pool->PosNorm;
    const uint8_t* wgt = pool->Weights;
    uint8_t* out = dst;
    int load = 0, work = 0;
    uint8_t* wp = buffers[0];
    Mat43 A{}, B{};
    Bone4 A4 = Splats(A), B4 = Splats(B);
    auto setA = [&](const Mat43& M) { A = M, A4 = Splats(M); };
    auto setB = [&](const Mat43& M) { B = M, B4 = Splats(M); };
    const vrxQuantConv w6 = vrxGQRs[6].Load; // a copy, as for the vertex formats
    auto weight = [&](uint8_t b) { return WeightThrough(w6, b); };
    LockedCacheMutex held;
    auto inPlace = [&](const Mat43& M, const Bone4& M4, uint32_t n) __attribute__((always_inline))
    {
        // Four vertices a pass, then two, then the odd one.
        uint32_t i = 0;
        if constexpr (Format::Four)
            for (; i + 3 < n; i += 4, wp += 4 * size)
            {
                Vert4 a, r;
                f.Load4(wp, a);
                Xform4(M4, a, r, nvec);
                f.Store4(r, wp);
            }
        for (; i + 1 < n; i += 2, wp += 2 * size)
        {
            Vert a{}, b{}, ra{}, rb{};
            f.Load(wp, a);
            f.Load(wp + size, b);
            Xform(M, a, ra, nvec);
            Xform(M, b, rb, nvec);
            f.Store(ra, wp);
            f.Store(rb, wp + size);
        }
        if (n & 1)
        {
            Vert a{}, ra{};
            f.Load(wp, a);
            Xform(M, a, ra, nvec);
            f.Store(ra, wp);
            wp += size;
        }
    };
    for (uint16_t op = *cmd++; op != 10; op = *cmd++)
    {
        switch (op)
        {
        case 2:
            setA(Bone(Bones, NBones, *cmd++ & 0xFF));
            break;
        case 3:
            setB(Bone(Bones, NBones, *cmd++ & 0xFF));
            break;
        case 4:
            inPlace(A, A4, *cmd++);
            break;
        case 5:
            inPlace(B, B4, *cmd++);
            break;
        case 6:
        case 14:
        {
            uint32_t n = *cmd++;
            if constexpr (Format::Four)
                for (; n >= 4; n -= 4, wp += 4 * size, wgt += 8)
                {
                    Vert4 v, r;
                    f.Load4(wp, v);
                    Blend4(A4, B4, Weights4(w6, wgt, 2), Weights4(w6, wgt + 1, 2), v, r, nvec);
                    f.Store4(r, wp);
                }
            for (; n; --n, wp += size, wgt += 2)
            {
                Vert v{}, r{};
                f.Load(wp, v);
                Blend(A, B, weight(wgt[0]), weight(wgt[1]), v, r, nvec);
                f.Store(r, wp);
            }
            break;
        }
        case 7:
        case 8:
        case 9:
            for (uint32_t n = *cmd++; n; --n, wp += size, wgt += 4)
            {
                uint8_t* o = dst + size * LoadU16(wgt + 2);
                Vert v{}, acc{};
                f.Load(wp, v);
                f.Load(o, acc);
                if (op == 9)
                {
                    Accumulate(A, weight(wgt[0]), v, acc, nvec);
                    Accumulate(B, weight(wgt[1]), v, acc, nvec);
                }
                else
                    Accumulate(op == 7 ? A : B, weight(wgt[1]), v, acc, nvec);
                f.Store(acc, o);
            }
            break;
        case 11:
        {
            const uint16_t n = *cmd++;
            LCLoadBlocks(buffers[load], src, n);
            src += BLOCK_BYTES * n;
            load = (load + 1) % 3;
            break;
        }
        case 12:
        {
            const uint16_t n = *cmd++;
            LCStoreBlocks(out, buffers[work], n);
            out += BLOCK_BYTES * n;
            break;
        }
        case 13:
            work = (work + 1) % 3;
            wp = buffers[work];
            break;
        case 15:
            ++cmd;
            LCQueueWait(0);
            break;
        default: // 0, 1 and every value above 15
        {
            const uint16_t w = *cmd++;
            setA(Bone(Bones, NBones, w >> 8));
            setB(Bone(Bones, NBones, w & 0xFF));
            break;
        }
        }
    }
    LCQueueWait(0);
}
} // namespace

void FastSkinF32(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    GQRSetup6(8, 4, 8, 4);
    FastSkin(FormatF32{}, pool, dst, NBones, Bones);
}

void FastSkinF32N8(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    GQRSetup6(8, 4, 8, 4);
    GQRSetup7(pool->PosGQR);
    const vrxGQR q = vrxGQRs[7];
    const float ld = q.Load.Factor, st = q.Store.Factor;
    // The store type is the one that chose this kernel; the stream check keeps loads to bytes.
    switch (q.Load.Type)
    {
    case VRX_QUANT_U8:
        return FastSkin(FormatF32N8<VRX_QUANT_U8>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_S8:
        return FastSkin(FormatF32N8<VRX_QUANT_S8>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_U16:
        return FastSkin(FormatF32N8<VRX_QUANT_U16>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_S16:
        return FastSkin(FormatF32N8<VRX_QUANT_S16>{ld, st}, pool, dst, NBones, Bones);
    default:
        return FastSkin(FormatF32N8<VRX_QUANT_F32>{ld, st}, pool, dst, NBones, Bones);
    }
}

namespace
{
template <uint8_t L>
void FastSkinS16As(uint8_t storeType, const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    const float ld = vrxGQRs[7].Load.Factor, st = vrxGQRs[7].Store.Factor;
    switch (storeType)
    {
    case VRX_QUANT_U8:
        return FastSkin(FormatS16<L, VRX_QUANT_U8>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_S8:
        return FastSkin(FormatS16<L, VRX_QUANT_S8>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_U16:
        return FastSkin(FormatS16<L, VRX_QUANT_U16>{ld, st}, pool, dst, NBones, Bones);
    case VRX_QUANT_S16:
        return FastSkin(FormatS16<L, VRX_QUANT_S16>{ld, st}, pool, dst, NBones, Bones);
    default:
        return FastSkin(FormatS16<L, VRX_QUANT_F32>{ld, st}, pool, dst, NBones, Bones);
    }
}
} // namespace

void FastSkinS16(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    GQRSetup6(8, 4, 8, 4);
    GQRSetup7(pool->PosGQR);
    // The stream check keeps both halves to 16-bit numbers; the other types convert as the register says.
    const vrxGQR q = vrxGQRs[7];
    switch (q.Load.Type)
    {
    case VRX_QUANT_U16:
        return FastSkinS16As<VRX_QUANT_U16>(q.Store.Type, pool, dst, NBones, Bones);
    case VRX_QUANT_S16:
        return FastSkinS16As<VRX_QUANT_S16>(q.Store.Type, pool, dst, NBones, Bones);
    case VRX_QUANT_U8:
        return FastSkinS16As<VRX_QUANT_U8>(q.Store.Type, pool, dst, NBones, Bones);
    case VRX_QUANT_S8:
        return FastSkinS16As<VRX_QUANT_S8>(q.Store.Type, pool, dst, NBones, Bones);
    default:
        return FastSkinS16As<VRX_QUANT_F32>(q.Store.Type, pool, dst, NBones, Bones);
    }
}

void FastSkinNBTF32(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    GQRSetup6(8, 4, 8, 4);
    FastSkin(FormatNBTF32{}, pool, dst, NBones, Bones);
}
