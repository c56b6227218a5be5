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
    VRX_SKIN_INLINE void Load(const uint8_t* s, Vert& v) const { LoadF32Vert(s, v); }
    VRX_SKIN_INLINE void Store(const Vert& v, uint8_t* d) const { StoreF32Vert(v, d); }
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
};

// 48 bytes: position, normal, binormal and tangent, floats.
struct FormatNBTF32
{
    static constexpr uint32_t Size = 48;
    static constexpr int NVec = 3;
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
    const vrxQuantConv w6 = vrxGQRs[6].Load; // a copy, as for the vertex formats
    auto weight = [&](uint8_t b) { return WeightThrough(w6, b); };
    LockedCacheMutex held;
    auto inPlace = [&](const Mat43& M, uint32_t n) __attribute__((always_inline))
    {
        // Two vertices a pass, then the odd one.
        for (uint32_t i = 0; i + 1 < n; i += 2, wp += 2 * size)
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
            A = Bone(Bones, NBones, *cmd++ & 0xFF);
            break;
        case 3:
            B = Bone(Bones, NBones, *cmd++ & 0xFF);
            break;
        case 4:
            inPlace(A, *cmd++);
            break;
        case 5:
            inPlace(B, *cmd++);
            break;
        case 6:
        case 14:
            for (uint32_t n = *cmd++; n; --n, wp += size, wgt += 2)
            {
                Vert v{}, r{};
                f.Load(wp, v);
                Blend(A, B, weight(wgt[0]), weight(wgt[1]), v, r, nvec);
                f.Store(r, wp);
            }
            break;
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
            A = Bone(Bones, NBones, w >> 8);
            B = Bone(Bones, NBones, w & 0xFF);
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
