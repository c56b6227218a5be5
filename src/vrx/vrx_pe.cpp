// Pixel-engine, copy and transform setters over the register shadow.
#include "vrx/vrx_gx.h"

#include "vrx/vrx_cache.h"

#include <cstring>

// Packs viewport, fog, blend, depth, copy and projection settings into hardware register words
// held in GPCache. Most setters only update the cache, and a later flush sends what is marked
// dirty. Copy settings go in quietly and wait for vrxCopyTex or vrxCopyDisp, which mark the copy
// registers and flush, so all copy setters must run before the copy they are meant for. Projection
// loads write through at once, and lastproj remembers the array loaded last so that the global
// vrxSetProjection can skip a repeat.
static const float* lastproj;

static uint32_t FloatBits(float f)
{
    // The registers take the float's bit pattern, not its value converted to an integer: 1.0f
    // gives 0x3F800000.
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

static void MarkBPDirty(int slot)
{
    // Slots count from the top bit of each word: slot 79 is word 2, bit 0x00010000. globaldirty
    // must be set too, as it covers the whole cache.
    GPCache.bpdirty[slot >> 5] |= 0x80000000u >> (slot & 31);
    GPCache.globaldirty = 1;
}

// The field rule without the dirty mark: the next copy sends the register.
static void SetBPFieldQuiet(int slot, uint32_t mask, uint32_t bits)
{
    uint32_t bit = 0x80000000u >> (slot & 31);
    uint32_t& v = GPCache.bpregcache[slot];
    // Until the slot is valid its cached value means nothing, so the first write replaces the
    // whole register and later ones change only the masked bits.
    if (!(GPCache.bpvalid[slot >> 5] & bit))
    {
        v = bits;
        GPCache.bpvalid[slot >> 5] |= bit;
    }
    else
        v = (v & ~mask) | bits;
}

namespace VGX
{
void vrxSetViewportJitter(float left, float top, float wd, float ht, float nearz, float farz, uint32_t field)
{
    constexpr float depthRange = 16777216.0f;
    // Scale comes first, then centre. A 640 by 480 viewport at 0, 0 gives 320 and -240, centred on
    // 662 and 582 with the 342 bias. The height is negated because clip y points up and screen y
    // down.
    SetXFReg(XF_VIEWPORT + 0, FloatBits(wd / 2.0f));
    SetXFReg(XF_VIEWPORT + 1, FloatBits(-ht / 2.0f));
    SetXFReg(XF_VIEWPORT + 2, FloatBits((farz - nearz) * depthRange));
    SetXFReg(XF_VIEWPORT + 3, FloatBits(left + wd / 2.0f + 342.0f));
    // Field 0 moves the centre up by half a line; vrxSetViewport passes 1 and so gets no shift.
    float y = top + ht / 2.0f + 342.0f;
    if (field == 0)
        y -= 0.5f;
    SetXFReg(XF_VIEWPORT + 4, FloatBits(y));
    SetXFReg(XF_VIEWPORT + 5, FloatBits(farz * depthRange));
}

void vrxSetViewport(float left, float top, float wd, float ht, float nearz, float farz)
{
    vrxSetViewportJitter(left, top, wd, ht, nearz, farz, 1);
}

void vrxSetScissor(uint32_t left, uint32_t top, uint32_t wd, uint32_t ht)
{
    // Both corners are inclusive and carry the viewport's bias: left 0 and width 640 give 342 to
    // 981. A width or height of 0 would put the second corner before the first.
    uint32_t x0 = left + 342, y0 = top + 342;
    SetBPReg(BP_SCISSOR_TL, x0 << 12 | y0);
    SetBPReg(BP_SCISSOR_BR, (x0 + wd - 1) << 12 | (y0 + ht - 1));
}

void vrxSetScissorBoxOffset(int32_t xOffset, int32_t yOffset)
{
    GXSetScissorBoxOffset(xOffset, yOffset);
}

void vrxSetClipMode(GXClipMode mode)
{
    GXSetClipMode(mode);
}

void vrxSetAlphaCompare(uint32_t comp0, uint8_t ref0, uint32_t op, uint32_t comp1, uint8_t ref1)
{
    SetBPReg(BP_ALPHA_COMPARE, uint32_t(ref0) | uint32_t(ref1) << 8 | comp0 << 16 | comp1 << 19 | op << 22);
}

void SetFog(uint32_t type, float startz, float endz, float nearz, float farz, GXColor color)
{
    SetFogFunc(type, startz, endz, nearz, farz);
    SetFogColor(color);
}

static uint32_t FogTypeBits(uint32_t type)
{
    // Bit 3 of the type goes to bit 20 and the low three bits to bits 21-23: type 10 gives
    // 0x500000.
    return (type >> 3 & 1) << 20 | (type & 7) << 21;
}

void SetFogFunc(uint32_t type, float startz, float endz, float nearz, float farz)
{
    // Equal planes or an empty fog range would divide by zero below, so the defaults set in each
    // branch stand instead.
    bool degenerate = farz == nearz || endz == startz;
    uint32_t a, bMag, bExp;
    float c;
    if (!(type & 8))
    {
        float A = 0.0f, B = 0.5f;
        c = 0.0f;
        if (!degenerate)
        {
            A = farz * nearz / ((farz - nearz) * (endz - startz));
            B = farz / (farz - nearz);
            c = startz / (endz - startz);
        }
        // B is split into a magnitude from 0.5 to 1 and an exponent, with B = magnitude * 2^(e -
        // 1). Planes 4 and 8 give B = 2, which becomes 1.0 with e = 2.
        int e = 1;
        while (B > 1.0f)
        {
            B *= 0.5f;
            ++e;
        }
        // The test against zero keeps a B of 0 from doubling for ever.
        while (B > 0.0f && B < 0.5f)
        {
            B *= 2.0f;
            --e;
        }
        // Builds 2^e, and only one of the two loops runs. A is divided by it to match the shifted
        // B: with planes and fog range both 4 to 8, A = 2 is stored as 0.5.
        float scale = 1.0f;
        for (int i = 0; i < e; ++i)
            scale *= 2.0f;
        for (int i = 0; i > e; --i)
            scale *= 0.5f;
        // Dropping 12 bits leaves a 20-bit float of sign, exponent and 11 mantissa bits: 0.5
        // becomes 0x3F000.
        a = FloatBits(A / scale) >> 12;
        bMag = uint32_t(8388638.0f * B);
        bExp = uint32_t(e);
    }
    else
    {
        float A = 0.0f;
        c = 0.0f;
        if (!degenerate)
        {
            A = (farz - nearz) / (endz - startz);
            c = (startz - nearz) / (endz - startz);
        }
        a = FloatBits(A) >> 12;
        bMag = 0;
        bExp = 0;
    }
    SetBPReg(BP_FOG_A, a);
    SetBPReg(BP_FOG_B_MAG, bMag);
    SetBPReg(BP_FOG_B_EXP, bExp);
    // The shortened c fills bits 0-19, which leaves bits 20-23 for the type; SetFogType can
    // therefore change the type alone.
    SetBPReg(BP_FOG_C, (FloatBits(c) >> 12) | FogTypeBits(type));
}

void SetFogType(uint32_t type)
{
    SetBPField(BP_FOG_C, 0xF00000, FogTypeBits(type));
}

void SetFogColor(GXColor color)
{
    SetBPReg(BP_FOG_COLOR, uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
}

void vrxSetBlendMode(uint32_t mode, uint32_t src, uint32_t dst, uint32_t logicop)
{
    uint32_t v = uint32_t(mode == GX_BM_BLEND || mode == GX_BM_SUBTRACT) | uint32_t(mode == GX_BM_LOGIC) << 1 |
                 (dst & 7) << 5 | (src & 7) << 8 | uint32_t(mode == GX_BM_SUBTRACT) << 11 | (logicop & 15) << 12;
    // The mask leaves out bits 2-4, which belong to the dither, colour-update and alpha-update
    // setters. Subtract sets bit 0 as well as its own bit 11.
    SetBPField(BP_BLEND_MODE, 0xFFE3, v);
}

void vrxSetDither(uint8_t dither)
{
    SetBPField(BP_BLEND_MODE, 1u << 2, uint32_t(dither != 0) << 2);
}

void vrxSetColorUpdate(uint8_t update)
{
    SetBPField(BP_BLEND_MODE, 1u << 3, uint32_t(update != 0) << 3);
}

void vrxSetAlphaUpdate(uint8_t update)
{
    SetBPField(BP_BLEND_MODE, 1u << 4, uint32_t(update != 0) << 4);
}

void vrxSetZMode(uint8_t enable, uint32_t func, uint8_t update)
{
    // enable and update are not reduced to one bit here, so they must be 0 or 1: an enable of 2
    // would land in the bits of func.
    uint32_t v = uint32_t(enable) | func << 1 | uint32_t(update) << 4;
    if (v != GPCache.bpregcache[BP_ZMODE])
        WriteThroughBP(BP_ZMODE, v);
}

void vrxSetZCompLoc(uint8_t before)
{
    SetBPField(BP_PE_CONTROL, 1u << 6, uint32_t(before != 0) << 6);
}

void vrxSetPixelFmt(uint32_t pixfmt, uint32_t zfmt)
{
    SetBPField(BP_GEN_MODE, 1u << 9, uint32_t(pixfmt == 2) << 9);
    // Only the low five bits are replaced, so the depth-compare position that vrxSetZCompLoc keeps
    // in bit 6 survives.
    SetBPField(BP_PE_CONTROL, 0x1F, (pixfmt | zfmt << 3) & 0x1F);
}

void vrxSetDstAlpha(uint8_t enable, uint8_t alpha)
{
    SetBPReg(BP_CONST_ALPHA, uint32_t(enable) << 8 | alpha);
}

void vrxPixModeSync()
{
    // Pending changes go first; the control register is then written again even when its value is
    // unchanged.
    GPCache.Flush();
    WriteThroughBP(BP_PE_CONTROL, GPCache.bpregcache[BP_PE_CONTROL]);
}

// BP 0x4F holds alpha and red, 0x50 green and blue.
void vrxSetCopyClear(GXColor color, uint32_t z)
{
    SetBPReg(BP_CLEAR_AR, uint32_t(color.a) << 8 | color.r);
    SetBPReg(BP_CLEAR_GB, uint32_t(color.g) << 8 | color.b);
    SetBPReg(BP_CLEAR_Z, z & 0xFFFFFF);
}

void vrxSetCopyFilter(uint8_t aa, const uint8_t pattern[12][2], uint8_t vf, const uint8_t* vfilter)
{
    for (int r = 0; r < 4; ++r)
    {
        uint32_t v = 0x666666;
        if (aa)
        {
            v = 0;
            for (int i = 0; i < 6; ++i)
            {
                // The 12 pairs are read as 24 values in a row, six to a register: n = 7 is
                // pattern[3][1] and goes to bits 4-7 of the second register.
                int n = r * 6 + i;
                v |= uint32_t(pattern[n / 2][n % 2] & 15) << (4 * i);
            }
        }
        SetBPReg(BP_COPY_SAMPLE + r, v);
    }
    // Used when no filter is passed; the weights add up to 64.
    static const uint8_t fixed[7] = {0, 0, 21, 22, 21, 0, 0};
    const uint8_t* c = vfilter ? vfilter : fixed;
    SetBPReg(BP_COPY_VFILTER0, uint32_t(c[0] & 63) | uint32_t(c[1] & 63) << 6 | uint32_t(c[2] & 63) << 12 |
                                   uint32_t(c[3] & 63) << 18);
    SetBPReg(BP_COPY_VFILTER1, uint32_t(c[4] & 63) | uint32_t(c[5] & 63) << 6 | uint32_t(c[6] & 63) << 12);
}

void vrxSetCopyClamp(uint32_t clamp)
{
    // Both control registers get the clamp, so it holds for whichever kind of copy comes next.
    SetBPFieldQuiet(BP_COPY_TEX, 3, clamp & 3);
    SetBPFieldQuiet(BP_COPY_DISP, 3, clamp & 3);
}

void vrxSetTexCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht)
{
    SetBPReg(BP_COPY_SRC_TL, uint32_t(left) | uint32_t(top) << 10);
    // Sizes are stored less one, 640 as 639, so neither may be 0.
    SetBPReg(BP_COPY_SRC_WH, uint32_t(wd - 1) | uint32_t(ht - 1) << 10);
}

void vrxSetDispCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht)
{
    vrxSetTexCopySrc(left, top, wd, ht);
}

void vrxSetTexCopyDst(uint16_t wd, uint16_t ht, uint32_t fmt, uint8_t mipmap)
{
    // The divisor follows the low three bits of the format: a width of 640 gives a stride of 80,
    // 160 or 320. Division rounds down.
    uint32_t low = fmt & 7, stride;
    if (low <= 2 || low == 7)
        stride = (wd / 8u) & 0x1FFF;
    else if (low <= 5)
        stride = (wd / 4u) & 0x3FFF;
    else
        stride = (wd / 2u) & 0x7FFF;
    SetBPReg(BP_COPY_DST_STRIDE, stride);
    uint32_t ctl = (fmt >> 3 & 1) << 3 | low << 4 | uint32_t(mipmap != 0) << 9 | uint32_t(fmt <= 3) << 15;
    SetBPFieldQuiet(BP_COPY_TEX, 0x8278, ctl);
}

void vrxSetDispCopyDst(uint16_t wd, uint16_t ht)
{
    SetBPReg(BP_COPY_DST_STRIDE, (wd / 16u) & 0xFFF);
}

void vrxSetDispCopyYScale(float vscale)
{
    // A scale of 1 gives 256 and leaves the scaling bit off; 2 gives 128 and turns it on. vscale
    // must not be 0.
    uint32_t s = uint32_t(int32_t(256.0f / vscale));
    SetBPReg(BP_COPY_YSCALE, s & 0xFFFF);
    SetBPFieldQuiet(BP_COPY_DISP, 1u << 10, uint32_t(s != 256) << 10);
}

static void CopyCommon(void* dest)
{
    // Source and stride are marked even when unchanged, so that they go out again with each copy.
    MarkBPDirty(BP_COPY_SRC_TL);
    MarkBPDirty(BP_COPY_SRC_WH);
    MarkBPDirty(BP_COPY_DST_STRIDE);
    // The address is held in 32-byte units, so dest must be 32-byte aligned; lower bits are lost.
    SetBPReg(BP_COPY_DST_ADDR, (GXHostGpuAddress(dest) >> 5) & 0xFFFFFF);
    MarkBPDirty(BP_COPY_DST_ADDR);
}

static void SetValid(int slot)
{
    // The copies edit the control word in place, so they must mark it valid themselves, or the
    // next quiet field write would replace the whole word.
    GPCache.bpvalid[slot >> 5] |= 0x80000000u >> (slot & 31);
}

void vrxCopyTex(void* dest, uint8_t clear)
{
    CopyCommon(dest);
    uint32_t& ctl = GPCache.bpregcache[BP_COPY_TEX];
    // Clamp, format and mipmap bits are not listed, so what the setters stored is kept.
    constexpr uint32_t cleared = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 12 | 1u << 13 | 1u << 14 | 1u << 16;
    ctl = ((ctl & ~cleared & ~(1u << 11)) | uint32_t(clear != 0) << 11) & 0xFFFFFF;
    SetValid(BP_COPY_TEX);
    MarkBPDirty(BP_COPY_TEX);
    GPCache.Flush();
}

void vrxCopyDisp(void* dest, uint8_t clear)
{
    CopyCommon(dest);
    uint32_t& ctl = GPCache.bpregcache[BP_COPY_DISP];
    constexpr uint32_t cleared = 0x78u | 1u << 9 | 1u << 16;
    // Bit 14 is what makes this a display copy; vrxCopyTex clears it. Clamp and the scaling bit 10
    // are kept.
    ctl = ((ctl & ~cleared & ~(1u << 11)) | uint32_t(clear != 0) << 11 | 1u << 14) & 0xFFFFFF;
    SetValid(BP_COPY_DISP);
    MarkBPDirty(BP_COPY_DISP);
    GPCache.Flush();
}

void vrxSetProjection(const float m[4][4], uint32_t type)
{
    bool ortho = type == GX_ORTHOGRAPHIC;
    WriteThroughXF(XF_PROJECTION + 0, FloatBits(m[0][0]));
    // An orthographic matrix has its x and y offsets in the last column, a perspective one in the
    // third; only the column in use is sent.
    WriteThroughXF(XF_PROJECTION + 1, FloatBits(ortho ? m[0][3] : m[0][2]));
    WriteThroughXF(XF_PROJECTION + 2, FloatBits(m[1][1]));
    WriteThroughXF(XF_PROJECTION + 3, FloatBits(ortho ? m[1][3] : m[1][2]));
    WriteThroughXF(XF_PROJECTION + 4, FloatBits(m[2][2]));
    WriteThroughXF(XF_PROJECTION + 5, FloatBits(m[2][3]));
    WriteThroughXF(XF_PROJECTION_TYPE, type);
    // These values came from no seven-float array, so forgetting the last one makes the next
    // pointer load go through.
    lastproj = nullptr;
}

void vrxSetProjectionv(const float p[7])
{
    for (int i = 0; i < 6; ++i)
        WriteThroughXF(XF_PROJECTION + i, FloatBits(p[i + 1]));
    WriteThroughXF(XF_PROJECTION_TYPE, uint32_t(p[0]));
    lastproj = p;
}

void vrxGetProjectionv(float p[7])
{
    // Reads the cache back in the layout vrxSetProjectionv takes, type first, so a projection can
    // be saved and restored.
    p[0] = float(GPCache.xfregcache[XF_PROJECTION_TYPE]);
    for (int i = 0; i < 6; ++i)
        memcpy(&p[i + 1], &GPCache.xfregcache[XF_PROJECTION + i], 4);
}
} // namespace VGX

void vrxSetProjection(float* prj)
{
    // Compares addresses, not contents: an array changed in place and passed again is not reloaded
    // unless another projection was loaded between.
    if (prj != lastproj)
        VGX::vrxSetProjectionv(prj);
    lastproj = prj;
}

#ifdef BRANDVELL_TEST_HOOKS
void vrxPEResetForTest()
{
    lastproj = nullptr;
}
#endif
