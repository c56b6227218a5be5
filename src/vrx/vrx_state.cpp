// Static pipe state and the hand-over to plain GX: the registers the library relies on after a reset, and
// the register shadow read back into the settings the console library's setters take.
#include "vrx/vrx_state.h"

#include "vrx/vrx_cache.h"

#include <cstring>

// Puts the pipe into a known base state and, in the other direction, decodes the register shadow
// into plain settings. Both work on GPCache, which keeps a value, a valid bit and a dirty bit per
// register. The reset forgets those bits, writes the base settings and flushes. vrxEnterGX cuts
// bit fields out of the cached words with Bits and fills vrxEnteredGX, reading the shadow and not
// the pipe. vrxRenderModeObj must be set before the reset, which dereferences it.
const GXRenderModeObj* vrxRenderModeObj;
const uint32_t vat7_a = 0x41377008;
const uint32_t vat7_b = 0xC8241209;
const uint32_t vat7_c = 0x04824120;

vrxGXState vrxEnteredGX;

float _vrxMTXClearIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

void vrxResetStaticState()
{
    // GX leaves the scale registers to the library from here on.
    __GXSetIndirectMask(0);
    for (uint32_t c = 0; c < 8; ++c)
        GXSetTexCoordScaleManually(GXTexCoordID(c), 1, 256, 256);

    // Every slot invalid: each register's first set after the reset describes it whole.
    memset(GPCache.xfvalid, 0, sizeof(GPCache.xfvalid));
    memset(GPCache.cpvalid, 0, sizeof(GPCache.cpvalid));
    memset(GPCache.bpvalid, 0, sizeof(GPCache.bpvalid));
    // Writes still pending from before the reset are dropped. This has to come ahead of the
    // setters below, or the dirty bits they set would be wiped before the flush.
    memset(GPCache.xfdirty, 0, sizeof(GPCache.xfdirty));
    memset(GPCache.cpdirty, 0, sizeof(GPCache.cpdirty));
    memset(GPCache.bpdirty, 0, sizeof(GPCache.bpdirty));
    GPCache.globaldirty = 0;

    const GXRenderModeObj& rm = *vrxRenderModeObj;
    VGX::vrxSetViewport(0.0f, 0.0f, float(rm.fbWidth), float(rm.efbHeight), 0.0f, 1.0f);
    VGX::vrxSetScissor(0, 0, rm.fbWidth, rm.efbHeight);
    VGX::vrxSetDispCopySrc(0, 0, rm.fbWidth, rm.efbHeight);
    VGX::vrxSetDispCopyDst(rm.fbWidth, rm.xfbHeight);
    VGX::vrxSetCopyClamp(3);
    VGX::vrxSetDispCopyYScale(GXGetYScaleFactor(rm.efbHeight, rm.xfbHeight));
    VGX::vrxSetCopyFilter(rm.aa, rm.sample_pattern, 1, rm.vfilter);
    VGX::vrxSetPixelFmt(0, 0);
    VGX::vrxSetDither(0);
    VGX::vrxSetDstAlpha(0, 0);
    VGX::vrxSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);

    SetCPReg(CP_VAT_A + 7, vat7_a);
    SetCPReg(CP_VAT_B + 7, vat7_b);
    SetCPReg(CP_VAT_C + 7, vat7_c);

    GXLoadPosMtxImm(_vrxMTXClearIdentity, VRX_CLEAR_MTX);
    GPCache.Flush();
}

// ---- the hand-over ----------------------------------------------------------------------------------

static bool BPValid(int slot)
{
    // Slots are packed 32 to a word, so slot 70 is looked up in word 2.
    return GPCache.bpvalid[slot >> 5] & vrxcache::Bit(slot);
}
static bool CPValid(int slot)
{
    return GPCache.cpvalid[slot >> 5] & vrxcache::Bit(slot);
}
static bool XFValid(int slot)
{
    return GPCache.xfvalid[slot >> 5] & vrxcache::Bit(slot);
}
static uint32_t Bits(uint32_t v, int first, int count)
{
    // The shift binds tighter than the mask, so the field moves down first: Bits(0x5280, 7, 5) is
    // 5. The count has to stay below 32, where the shift of 1u is undefined.
    return v >> first & ((1u << count) - 1);
}

static float FloatOf(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// A combiner's operation as the setter takes it: a comparison (bias field 3) comes back as its operation
// number, from 8 upward, with bias and scale 0.
static vrxGXTevOp TevOp(uint32_t v)
{
    vrxGXTevOp op{Bits(v, 18, 1), Bits(v, 16, 2), Bits(v, 20, 2), Bits(v, 19, 1), Bits(v, 22, 2)};
    if (op.bias == 3)
    {
        // A comparison keeps what it compares in the scale field: operation bit 1 with scale 2
        // gives 8 + 1 + 4 = 13, the number OpBits in the builder packs into the same fields.
        op.op = 8 + op.op + 2 * op.scale;
        op.bias = 0;
        op.scale = 0;
    }
    return op;
}

// Hardware rasterised-colour selection → the console library's channel id.
static uint32_t ChannelId(uint32_t hw)
{
    // The hardware does not tell colour-only or alpha-only ids from the combined ones, so 0 and 1
    // come back as combined ids. 7, the last entry of the builder's c2r table, falls to the
    // default.
    switch (hw)
    {
    case 0:
        return GX_COLOR0A0;
    case 1:
        return GX_COLOR1A1;
    case 5:
        return GX_ALPHA_BUMP;
    case 6:
        return GX_ALPHA_BUMPN;
    default:
        return GX_COLOR_NULL;
    }
}

// Source row → the builder's generator source.
static uint32_t TexGenSource(uint32_t row)
{
    // Rows from 5 upward are the texture coordinates in order, so row 7 gives GX_TG_TEX0 + 2. The
    // builder's table sends both colour sources to row 2, so the second colour reads back as
    // GX_TG_COLOR0.
    switch (row)
    {
    case 0:
        return GX_TG_POS;
    case 1:
        return GX_TG_NRM;
    case 2:
        return GX_TG_COLOR0;
    case 3:
        return GX_TG_BINRM;
    case 4:
        return GX_TG_TANGENT;
    default:
        return GX_TG_TEX0 + (row - 5);
    }
}

static vrxGXChanCtrl ChanCtrl(uint32_t v)
{
    vrxGXChanCtrl c;
    c.enable = Bits(v, 1, 1);
    c.matSrc = Bits(v, 0, 1);
    c.ambSrc = Bits(v, 6, 1);
    // The register splits the eight lights, 0-3 from bit 2 and 4-7 from bit 11. Light 5 is
    // therefore bit 12 and becomes 0x20 in the mask.
    c.lightMask = Bits(v, 2, 4) | Bits(v, 11, 4) << 4;
    c.diffuseFn = Bits(v, 7, 2);
    // Bit 9 clear means no attenuation whatever bit 10 holds; with bit 9 set, bit 10 picks spot
    // over specular.
    c.attnFn = !Bits(v, 9, 1) ? GX_AF_NONE : Bits(v, 10, 1) ? GX_AF_SPOT : GX_AF_SPEC;
    return c;
}

// The descriptor's two words: matrix indices one bit each from bit 0 of the low word, then position,
// normal and the colours two bits each; the texture coordinates two bits each in the high word.
static void VertexDescriptor(vrxGXState& s)
{
    // Both words are read whatever their valid bits. Absent attributes are skipped, so the list is
    // packed: a direct position and a 16-bit indexed coordinate 0 give {9, 1}, {13, 3}, {0xFF, 0}.
    uint32_t lo = GPCache.cpregcache[CP_VCD_LO], hi = GPCache.cpregcache[CP_VCD_HI];
    // The descriptor uses the same two bits for a plain normal and for one with binormal and
    // tangent, so the transform unit's register decides which attribute is reported.
    bool nbt = Bits(GPCache.xfregcache[XF_INVTXSPEC], 2, 2) == 2;
    int n = 0;
    for (uint32_t a = 0; a < 9; ++a)
        if (Bits(lo, int(a), 1))
            s.vtxDesc[n++] = {a, 1};
    for (uint32_t i = 0; i < 4; ++i)
        if (uint32_t type = Bits(lo, 9 + 2 * int(i), 2))
            s.vtxDesc[n++] = {i == 1 && nbt ? VRX_GX_ATTR_NBT : VRX_GX_ATTR_POS + i, type};
    for (uint32_t t = 0; t < 8; ++t)
        if (uint32_t type = Bits(hi, 2 * int(t), 2))
            s.vtxDesc[n++] = {VRX_GX_ATTR_TEX0 + t, type};
    // At most 9 + 4 + 8 = 21 entries come before the end mark, so it fits the 22 of
    // VRX_GX_VTX_DESCS.
    s.vtxDesc[n] = {VRX_GX_ATTR_NULL, 0};
}

// A format's three words: A holds position, normal, both colours and texture coordinate 0; B coordinates
// 1-3 and the count and type of 4; C the fraction of 4 and coordinates 5-7.
static void VertexFormat(vrxGXVtxAttrFmt* f, uint32_t a, uint32_t b, uint32_t c)
{
    f[0] = {VRX_GX_ATTR_POS, Bits(a, 0, 1), Bits(a, 1, 3), Bits(a, 4, 5), false};
    f[1] = {VRX_GX_ATTR_NRM, Bits(a, 9, 1), Bits(a, 10, 3), 0, Bits(a, 31, 1) != 0};
    f[2] = {VRX_GX_ATTR_CLR0, Bits(a, 13, 1), Bits(a, 14, 3), 0, false};
    f[3] = {VRX_GX_ATTR_CLR0 + 1, Bits(a, 17, 1), Bits(a, 18, 3), 0, false};
    f[4] = {VRX_GX_ATTR_TEX0, Bits(a, 21, 1), Bits(a, 22, 3), Bits(a, 25, 5), false};
    for (int t = 1; t <= 3; ++t)
    {
        int at = 9 * (t - 1);
        f[4 + t] = {VRX_GX_ATTR_TEX0 + uint32_t(t), Bits(b, at, 1), Bits(b, at + 1, 3), Bits(b, at + 4, 5),
                    false};
    }
    // Coordinates 1-3 take 27 bits of B, which leaves room for the count and type of 4 but not for
    // its five fraction bits.
    f[8] = {VRX_GX_ATTR_TEX0 + 4, Bits(b, 27, 1), Bits(b, 28, 3), Bits(c, 0, 5), false};
    for (int t = 5; t <= 7; ++t)
    {
        int at = 5 + 9 * (t - 5);
        f[4 + t] = {VRX_GX_ATTR_TEX0 + uint32_t(t), Bits(c, at, 1), Bits(c, at + 1, 3), Bits(c, at + 4, 5),
                    false};
    }
    f[12] = {VRX_GX_ATTR_NULL, 0, 0, 0, false};
}

void vrxEnterGX()
{
    vrxGXState& s = vrxEnteredGX;
    // Zeroing first makes the flags of parts skipped below read false and removes the values of an
    // earlier hand-over.
    s = vrxGXState{};
    const uint32_t* bp = GPCache.bpregcache;
    const uint32_t* cp = GPCache.cpregcache;
    const uint32_t* xf = GPCache.xfregcache;

    uint32_t blend = bp[BP_BLEND_MODE];
    s.dither = Bits(blend, 2, 1);
    s.colorUpdate = Bits(blend, 3, 1);
    s.alphaUpdate = Bits(blend, 4, 1);
    s.blendType = Bits(blend, 11, 1)  ? GX_BM_SUBTRACT
                  : Bits(blend, 0, 1) ? GX_BM_BLEND
                  : Bits(blend, 1, 1) ? GX_BM_LOGIC
                                      : GX_BM_NONE;
    s.blendDst = Bits(blend, 5, 3);
    s.blendSrc = Bits(blend, 8, 3);
    s.logicOp = Bits(blend, 12, 4);

    uint32_t pe = bp[BP_PE_CONTROL];
    s.zCompBeforeTex = Bits(pe, 6, 1);
    s.pixelFmt = Bits(pe, 0, 3);
    s.zFmt = Bits(pe, 3, 2);

    for (int st = 0; st < 16; ++st)
    {
        vrxGXTevStage& t = s.stages[st];
        int c = BP_TEV_COLOR + 2 * st;
        // One flag covers both combiners, so with only one register valid the stage's combiner
        // fields stay zero.
        if (!BPValid(c) || !BPValid(c + 1))
            continue;
        t.combiners = true;
        uint32_t cv = bp[c], av = bp[c + 1];
        for (int i = 0; i < 4; ++i)
        {
            t.colorIn[i] = Bits(cv, 12 - 4 * i, 4);
            t.alphaIn[i] = Bits(av, 13 - 3 * i, 3);
        }
        t.colorOp = TevOp(cv);
        t.alphaOp = TevOp(av);
        t.rasSwap = Bits(av, 0, 2);
        t.texSwap = Bits(av, 2, 2);
    }

    for (int k = 0; k < 4; ++k)
    {
        // Each register holds the konst selections of two stages, and the low bits of a pair hold
        // one swap table. With k 1, half 1 and i 0 the stage is 4 + 2 + 0 = 6.
        int first = BP_TEV_KSEL + 2 * k;
        for (int half = 0; half < 2; ++half)
        {
            if (!BPValid(first + half))
                continue;
            uint32_t v = bp[first + half];
            for (int i = 0; i < 2; ++i)
            {
                vrxGXTevStage& t = s.stages[4 * k + 2 * half + i];
                t.konst = true;
                t.konstColor = Bits(v, 4 + 10 * i, 5);
                t.konstAlpha = Bits(v, 9 + 10 * i, 5);
            }
        }
        if (BPValid(first) && BPValid(first + 1))
        {
            s.swapTable[k] = true;
            s.swap[k][0] = Bits(bp[first], 0, 2);
            s.swap[k][1] = Bits(bp[first], 2, 2);
            s.swap[k][2] = Bits(bp[first + 1], 0, 2);
            s.swap[k][3] = Bits(bp[first + 1], 2, 2);
        }
    }

    for (int r = 0; r < 2; ++r)
        if (BPValid(BP_IND_SCALE0 + r))
            for (int i = 0; i < 2; ++i)
            {
                s.indScale[2 * r + i] = true;
                s.indScaleS[2 * r + i] = Bits(bp[BP_IND_SCALE0 + r], 8 * i, 4);
                s.indScaleT[2 * r + i] = Bits(bp[BP_IND_SCALE0 + r], 8 * i + 4, 4);
            }
    // Undoes the manual scaling vrxResetStaticState turned on; left on, GX would not set the
    // scales from the textures plain GX code loads.
    for (uint32_t c = 0; c < 8; ++c)
        GXSetTexCoordScaleManually(GXTexCoordID(c), 0, 0, 0);

    if (BPValid(BP_LINE_PT_SIZE))
    {
        uint32_t v = bp[BP_LINE_PT_SIZE];
        s.lineSize = true;
        s.lineWidth = Bits(v, 0, 8);
        s.pointSize = Bits(v, 8, 8);
        s.fieldMode = Bits(v, 22, 1);
    }

    if (BPValid(BP_GEN_MODE))
    {
        // Hardware cull 1 is the console library's back cull, 2 its front cull.
        static const uint32_t cull[4] = {0, 2, 1, 3};
        uint32_t v = bp[BP_GEN_MODE];
        s.genMode = true;
        s.numTexGens = Bits(v, 0, 4);
        s.numChans = Bits(v, 4, 5);
        s.numTevStages = Bits(v, 10, 4) + 1;
        s.cullMode = cull[Bits(v, 14, 2)];
        s.numIndStages = Bits(v, 16, 3);
        s.coplanar = Bits(v, 19, 1);
    }

    if (BPValid(BP_IND_ORDER))
    {
        s.indOrder = true;
        for (int i = 0; i < 4; ++i)
        {
            s.indMap[i] = Bits(bp[BP_IND_ORDER], 6 * i, 3);
            s.indCoord[i] = Bits(bp[BP_IND_ORDER], 6 * i + 3, 3);
        }
    }

    for (int p = 0; p < 8; ++p)
        if (BPValid(BP_TEV_ORDER + p))
            for (int i = 0; i < 2; ++i)
            {
                uint32_t v = bp[BP_TEV_ORDER + p] >> (12 * i);
                vrxGXTevStage& t = s.stages[2 * p + i];
                t.order = true;
                t.map = Bits(v, 6, 1) ? Bits(v, 0, 3) : 0x100;
                t.coord = Bits(v, 3, 3);
                t.channel = ChannelId(Bits(v, 7, 3));
            }

    // The generators' matrix indices come from these two registers, so with either invalid posMtx
    // and the texGens entries all stay zero.
    if (CPValid(CP_MATIDX_A) && CPValid(CP_MATIDX_B))
    {
        s.matrices = true;
        s.posMtx = Bits(cp[CP_MATIDX_A], 0, 6);
        for (int n = 0; n < 8; ++n)
        {
            if (!XFValid(XF_TEXGEN + n) || !XFValid(XF_DUALTEX + n))
                continue;
            vrxGXTexGen& g = s.texGens[n];
            uint32_t v = xf[XF_TEXGEN + n], dual = xf[XF_DUALTEX + n];
            uint32_t type = Bits(v, 4, 3);
            g.valid = true;
            // Type 0 splits on the projection bit into 3×4 (0) and 2×4 (1), type 1 adds its light
            // number to 2, and higher types are colour generators. A bump from light 3 gives 5.
            g.func = type == 1 ? 2 + Bits(v, 15, 3) : type >= 2 ? 10 : Bits(v, 1, 1) ? 0 : 1;
            g.src = TexGenSource(Bits(v, 7, 5));
            // Register A begins with the position index, so coordinate 0 starts at bit 6 and
            // coordinate 3 at bit 24; coordinate 4 starts again at bit 0 of B.
            g.mtx = n < 4 ? Bits(cp[CP_MATIDX_A], 6 * (n + 1), 6) : Bits(cp[CP_MATIDX_B], 6 * (n - 4), 6);
            g.normalize = Bits(dual, 8, 1);
            g.postMtx = 64 + Bits(dual, 0, 6);
        }
    }

    auto colorOf = [](uint32_t w) {
        return GXColor{uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    };
    // The lighting, viewport and vertex registers from here on are taken as the shadow holds them,
    // without a validity check.
    s.material0 = colorOf(xf[XF_MATERIAL0]);
    s.ambient0 = colorOf(xf[XF_AMBIENT0]);
    s.chanCtrl[0] = ChanCtrl(xf[XF_COLOR_CTRL0]);
    s.chanCtrl[1] = ChanCtrl(xf[XF_COLOR_CTRL0 + 1]);
    s.chanCtrl[2] = ChanCtrl(xf[XF_ALPHA_CTRL0]);
    s.chanCtrl[3] = ChanCtrl(xf[XF_ALPHA_CTRL0 + 1]);

    VGX::vrxGetProjectionv(s.projection);

    // The inverse of the viewport setter for whole frames (field 1): scales are half the size, offsets
    // the centre moved by the 342 of the pipe's origin, z in 24-bit units.
    constexpr float depthRange = 16777216.0f;
    float sx = FloatOf(xf[XF_VIEWPORT + 0]), sy = FloatOf(xf[XF_VIEWPORT + 1]),
          sz = FloatOf(xf[XF_VIEWPORT + 2]);
    float ox = FloatOf(xf[XF_VIEWPORT + 3]), oy = FloatOf(xf[XF_VIEWPORT + 4]),
          oz = FloatOf(xf[XF_VIEWPORT + 5]);
    // For a 640 by 480 view at the origin sx is 320, sy -240, ox 662 and oy 582: left is 662 - 342
    // - 320 = 0 and top 582 - 342 - 240 = 0. sy is negative, which is why it is added here and
    // negated for the height.
    s.viewport[0] = ox - 342.0f - sx;
    s.viewport[1] = oy - 342.0f + sy;
    s.viewport[2] = 2.0f * sx;
    s.viewport[3] = -2.0f * sy;
    s.viewport[4] = (oz - sz) / depthRange;
    s.viewport[5] = oz / depthRange;

    VertexDescriptor(s);
    for (int f = 0; f < 8; ++f)
        VertexFormat(s.vtxFmt[f], cp[CP_VAT_A + f], cp[CP_VAT_B + f], cp[CP_VAT_C + f]);
}
