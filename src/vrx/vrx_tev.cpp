// The texture-environment builder over the register shadow. Counts only grow between two clears; each
// table of a set-up has its fixed size, and taking one entry past it is fatal with the table's name, since
// the entry after the last lies in another register or another matrix.
#include "vrx/vrx_tev.h"

#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_ring.h"

#include <cassert>
#include <cstring>
#include <iterator>

// Builds a texture-environment set-up stage by stage and packs it into the pipe's registers. After
// a clear, the stage setters act on the stage numbered vrxNumTevStages until vrxEndTevStage moves
// on. Combiner, swap and indirect settings go to the register shadow at once; texture orders and
// konst selections wait in tables, because two stages share one register. vrxPushTevState then
// packs the tables, writes the counts and loads the textures bound since the last push.
// Generators, matrices, swap tables and indirect stages are handed out by counters, and their
// index or id is returned to the caller.
int32_t vrxNumTevStages;
vrxTevOrder vrxTevOrders[VRX_MAX_TEV_STAGES];
vrxTevKSel vrxTevKSels[VRX_MAX_TEV_STAGES];
uint32_t vrxNumIndStages;
vrxIndOrder vrxIndOrders[VRX_MAX_IND_STAGES];
uint32_t vrxNumTexGens;
uint32_t vrxNumTexMatrices;
uint32_t vrxNumSwapTables;
vrxTexCoordScales vrxTexScales[VRX_MAX_TEXGENS];
// Coordinate 0 is the top bit: 0x7F leaves the scale of coordinate 0 alone while the push still
// writes the other seven.
uint8_t vrxTexScaleMask = 0xFF;

gpuTexture* vrxTexMaps[VRX_TEX_MAPS];
vrxPalette* vrxTexMapPals[VRX_TEX_MAPS];
uint8_t vrxTexSampler[VRX_TEX_MAPS];
uint8_t vrxTexMapDirty;
bool vrxHackNoMips;
uint32_t vrxTextureAnimFrame;

// The texture matrix rows handed out in order.
static const uint32_t vrxTexMatrices[] = {30, 33, 36, 39, 42, 45, 48, 51, 54, 57};
static_assert(std::size(vrxTexMatrices) == VRX_MAX_TEX_MATRICES);

// Generator source → the transform unit's source row.
static const uint8_t vrx2row[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 2};
static_assert(std::size(vrx2row) == GX_TG_COLOR1 + 1);

// Library channel → colour argument, alpha argument (previous to zero) and TEV register (previous to
// register 2).
static const uint8_t c_src[] = {0, 2, 4, 6, 10, 8, 14, 15, 12, 13};
static_assert(std::size(c_src) == VRX_TEVCHAN_HALF + 1);
static const uint8_t a_src[] = {0, 1, 2, 3, 5, 4, 6, 7};
static_assert(std::size(a_src) == VRX_TEVCHAN_ZERO + 1);
static const uint8_t dstIDs[] = {0, 1, 2, 3};
static_assert(std::size(dstIDs) == VRX_TEVCHAN_REG2 + 1);

// The console library's channel ids → the hardware's rasterised-colour selections.
static const uint8_t c2r[] = {0, 1, 0, 1, 0, 1, 7, 5, 6, 0, 0, 0, 0, 0, 0, 7};
static_assert(std::size(c2r) == 16);

constexpr uint32_t XF_DUALTEX_IDENTITY = 61; // the identity post-transform matrix, no normalisation
constexpr uint32_t TEX_DISABLED = 7;         // map and coordinate of a stage without a texture

[[noreturn]] static void TooMany(const char* what, int limit)
{
    vrxFatal("Too many %s in one set-up (limit %d)", what, limit);
}

// The stage every stage setter acts on; a 17th would write into the konst-select registers.
static int CurStage()
{
    if (vrxNumTevStages >= VRX_MAX_TEV_STAGES)
        TooMany("TEV stages", VRX_MAX_TEV_STAGES);
    return vrxNumTevStages;
}

static int ColorSlot(int stage)
{
    return BP_TEV_COLOR + 2 * stage;
}
static int AlphaSlot(int stage)
{
    return BP_TEV_COLOR + 2 * stage + 1;
}

static void MarkCPDirty(int slot)
{
    GPCache.cpdirty[slot >> 5] |= vrxcache::Bit(slot);
    GPCache.globaldirty = 1;
}

static void MarkXFDirty(int slot)
{
    GPCache.xfdirty[slot >> 5] |= vrxcache::Bit(slot);
    GPCache.globaldirty = 1;
}

// ---- set-up lifecycle -------------------------------------------------------------------------------

void vrxClearTexCoord()
{
    vrxNumTexGens = 0;
}

void vrxClearTev()
{
    vrxNumTevStages = 0;
    vrxNumIndStages = 0;
}

// Only counts are reset here; the tables and combiner registers keep their old contents, so a new
// set-up has to state each setting it depends on. Matrix and swap-table counts restart here but
// not in vrxClearTev or vrxClearTexCoord, so after those two alone they keep running towards their
// limits.
void vrxClearGP()
{
    vrxClearTexCoord();
    vrxClearTev();
    vrxClearLighting();
    vrxNumTexMatrices = 0;
    vrxNumSwapTables = 0;
}

// Resets just the swap selections and the indirect command. Combiners, texture order and konst
// selections still hold what this stage number had in an earlier set-up until their setters run.
void vrxBeginTevStage()
{
    vrxTevSwap(0, 0);
    vrxTevDirect();
}

void vrxEndTevStage()
{
    // Checked before the count grows, so ending the sixteenth stage is allowed and leaves the
    // count at 16; the next stage setter is then fatal.
    CurStage();
    ++vrxNumTevStages;
}

// ---- the stage being built --------------------------------------------------------------------------

void vrxTevColorIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    SetBPField(ColorSlot(CurStage()), 0xFFFF, (d & 15) | (c & 15) << 4 | (b & 15) << 8 | (a & 15) << 12);
}

// The mask spares the low four bits, which hold the swap selections from vrxTevSwap. Inputs 7, 4,
// 5, 7 pack to 0xF2F0.
void vrxTevAlphaIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    SetBPField(AlphaSlot(CurStage()), 0xFFF0, (d & 7) << 4 | (c & 7) << 7 | (b & 7) << 10 | (a & 7) << 13);
}

// Bias, operation bit, clamp, scale and output of a combiner; a comparison keeps bias 3 and puts what
// it compares into the scale field.
static uint32_t OpBits(uint32_t op, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out)
{
    // For a comparison the caller's bias and scale are ignored. Operation 13 becomes bias 3, scale
    // 2 and operation bit 1, so without clamp and with output 0 the result is 0x270000.
    if (op & 8)
    {
        bias = 3;
        scale = op >> 1 & 3;
    }
    return (bias & 3) << 16 | (op & 1) << 18 | uint32_t(clamp != 0) << 19 | (scale & 3) << 20 |
           (out & 3) << 22;
}

void vrxTevColorOp(uint32_t op, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out)
{
    SetBPField(ColorSlot(CurStage()), 0xFF0000, OpBits(op, bias, scale, clamp, out));
}

void vrxTevAlphaOp(uint32_t op, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out)
{
    SetBPField(AlphaSlot(CurStage()), 0xFF0000, OpBits(op, bias, scale, clamp, out));
}

void vrxTevSwap(uint32_t ras, uint32_t tex)
{
    SetBPField(AlphaSlot(CurStage()), 0xF, (ras & 3) | (tex & 3) << 2);
}

void vrxTevColorCopy(vrxTevChan src, vrxTevChan dst)
{
    assert(src <= VRX_TEVCHAN_HALF && dst <= VRX_TEVCHAN_REG2);
    // Inputs a, b and c are set to 15, zero, so only d passes through, clamped. The whole register
    // is written, which replaces earlier vrxTevColorIn and vrxTevColorOp settings of the stage;
    // the alpha copy writes a field instead, to keep the swap bits.
    SetBPReg(ColorSlot(CurStage()), c_src[src] | 0x8FFF0u | uint32_t(dstIDs[dst]) << 22);
}

void vrxTevAlphaCopy(vrxTevChan src, vrxTevChan dst)
{
    assert(src <= VRX_TEVCHAN_ZERO && dst <= VRX_TEVCHAN_REG2);
    SetBPField(AlphaSlot(CurStage()), 0xFFFFF0,
               uint32_t(a_src[src]) << 4 | 0x8FF80u | uint32_t(dstIDs[dst]) << 22);
}

void vrxTevColorMul(vrxTevChan x, vrxTevChan y, vrxTevChan dst)
{
    assert(x <= VRX_TEVCHAN_HALF && y <= VRX_TEVCHAN_HALF && dst <= VRX_TEVCHAN_REG2);
    // The combiner yields d plus a blend from a to b by c. With a and d zero, that leaves x times
    // y.
    SetBPReg(ColorSlot(CurStage()), 0x8F000u | uint32_t(c_src[x]) << 8 | uint32_t(c_src[y]) << 4 | 0xFu |
                                        uint32_t(dstIDs[dst]) << 22);
}

void vrxSelectTex(uint32_t map, uint32_t coord, vrxColorChannel chan)
{
    vrxTevOrder& o = vrxTevOrders[CurStage()];
    if (map == 255 || (map & 0x100))
    {
        o.texen = 0;
        o.coord = TEX_DISABLED;
        o.map = TEX_DISABLED;
    }
    else
    {
        o.texen = 1;
        o.coord = coord;
        o.map = map;
    }
    o.chan = uint8_t(chan);
}

void vrxSelectTex(uint32_t map, uint32_t coord, GXChannelID chan)
{
    vrxSelectTex(map, coord, vrxColorChannel(c2r[chan & 15]));
}

void vrxSelectColorKonst(uint32_t sel)
{
    vrxTevKSels[CurStage()].color = sel;
}

void vrxSelectAlphaKonst(uint32_t sel)
{
    vrxTevKSels[CurStage()].alpha = sel;
}

void vrxTevDirect()
{
    SetBPReg(BP_IND_CMD + CurStage(), 0);
}

void vrxTevIndirect(uint32_t indStage, uint32_t format, uint32_t bias, uint32_t mtx, uint32_t wrapS,
                    uint32_t wrapT, uint8_t addPrev, uint8_t utcLod, uint32_t alphaSel)
{
    // The fields are not masked, so each argument must fit its width or it spills into the next
    // field: two bits for indStage, format and alphaSel, three for bias and the wraps, four for
    // mtx, and 0 or 1 for the two flags.
    SetBPReg(BP_IND_CMD + CurStage(), indStage | format << 2 | bias << 4 | alphaSel << 7 | mtx << 9 |
                                          wrapS << 13 | wrapT << 16 | uint32_t(utcLod) << 19 |
                                          uint32_t(addPrev) << 20);
}

// ---- allocations ------------------------------------------------------------------------------------

uint32_t vrxSetIndirectStage(uint32_t map, uint32_t coord)
{
    if (vrxNumIndStages >= VRX_MAX_IND_STAGES)
        TooMany("indirect stages", VRX_MAX_IND_STAGES);
    assert(coord < VRX_MAX_TEXGENS);
    uint32_t n = vrxNumIndStages++;
    vrxIndOrders[n].map = map;
    vrxIndOrders[n].coord = coord;
    // Takes the size of the texture bound now. For a coordinate in vrxTexScaleMask the push takes
    // it again, which covers a texture bound later.
    if (map < VRX_TEX_MAPS && vrxTexMaps[map])
    {
        vrxTexScales[coord].ss = vrxTexMaps[map]->Width;
        vrxTexScales[coord].ts = vrxTexMaps[map]->Height;
    }
    return n;
}

// The library's rows x, y, z, w become the pipe's rows of the first, second and third components.
static uint32_t LoadTexMatrix(const Mat43& m, GXTexMtxType type)
{
    if (vrxNumTexMatrices >= VRX_MAX_TEX_MATRICES)
        TooMany("texture matrices", VRX_MAX_TEX_MATRICES);
    // The copy below transposes: each library row becomes a column, so the translation in w ends
    // up in the fourth column.
    const float* rows[4] = {m.x, m.y, m.z, m.w};
    float t[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = rows[c][r];
    uint32_t id = vrxTexMatrices[vrxNumTexMatrices++];
    GXLoadTexMtxImm(t, id, type);
    return id;
}

uint32_t vrxLoadTexMatrix(const Mat43& m)
{
    return LoadTexMatrix(m, GX_MTX3x4);
}

uint32_t vrxLoadTexMatrix2x4(const Mat43& m)
{
    return LoadTexMatrix(m, GX_MTX2x4);
}

static uint32_t SetTexCoord(uint32_t src, uint32_t mtx)
{
    if (vrxNumTexGens >= VRX_MAX_TEXGENS)
        TooMany("texture generators", VRX_MAX_TEXGENS);
    assert(src < std::size(vrx2row));
    uint32_t n = vrxNumTexGens;
    // The first four sources, the geometric ones, also set bit 2. Source 4 maps to row 5 and gives
    // 0x5280, which vrxEnterGX reads back as a 2×4 generator from GX_TG_TEX0.
    SetXFReg(XF_TEXGEN + int(n), uint32_t(src < 4) << 2 | uint32_t(vrx2row[src]) << 7 | 0x5000u);
    SetXFReg(XF_DUALTEX + int(n), XF_DUALTEX_IDENTITY);
    int cp = n < 4 ? CP_MATIDX_A : CP_MATIDX_B;
    int xf = n < 4 ? XF_MATIDX_A : XF_MATIDX_B;
    // Register A keeps its lowest six bits for the position index, so generator 2 sits at bit 18;
    // generator 5 sits at bit 6 of B. The command processor and the transform unit each hold a
    // copy, and both get the same index.
    int shift = n < 4 ? 6 * int(n + 1) : 6 * int(n - 4);
    SetCPField(cp, 0x3Fu << shift, (mtx & 0x3F) << shift);
    SetXFField(xf, 0x3Fu << shift, (mtx & 0x3F) << shift);
    // The four matrix-index registers always go out together.
    MarkCPDirty(CP_MATIDX_A);
    MarkCPDirty(CP_MATIDX_B);
    MarkXFDirty(XF_MATIDX_A);
    MarkXFDirty(XF_MATIDX_B);
    ++vrxNumTexGens;
    return n;
}

uint32_t vrxSetTexCoordIdent(uint32_t src)
{
    return SetTexCoord(src, GX_IDENTITY);
}

uint32_t vrxSetTexCoord2x4(uint32_t src, uint32_t mtx)
{
    return SetTexCoord(src, mtx);
}

uint32_t vrxSetSwapTable(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (vrxNumSwapTables >= VRX_MAX_SWAP_TABLES)
        TooMany("swap tables", VRX_MAX_SWAP_TABLES);
    uint32_t k = vrxNumSwapTables++;
    // Each table spans two konst-select registers, red and green in the first, blue and alpha in
    // the second. The mask keeps the konst selections that share them. The identity 0, 1, 2, 3
    // gives 4 and 14.
    SetBPField(BP_TEV_KSEL + 2 * int(k), 0xF, (r & 3) | (g & 3) << 2);
    SetBPField(BP_TEV_KSEL + 2 * int(k) + 1, 0xF, (b & 3) | (a & 3) << 2);
    return k;
}

// ---- other state ------------------------------------------------------------------------------------

// Signed fixed point with 10 fraction bits, kept to the register's 11 bits.
static uint32_t IndirectEntry(float v)
{
    // Entries must be at least -1 and below 1: 0.5 gives 512 and -0.5 gives 0x600, but 1.0 gives
    // 0x400, the code for -1. The cast cuts towards zero.
    return uint32_t(int32_t(v * 1024.0f)) & 0x7FF;
}

void vrxSetIndirectMtxScale(uint32_t mtxId, const Mat43& m, int8_t scaleExp)
{
    assert((mtxId & 3) != 0);
    int i = int(mtxId & 3) - 1;
    // The biased exponent is spread over the top two bits of the three registers, lowest pair
    // first. A scaleExp of 1 gives 18, split into 2, 0 and 1. Six bits are kept, so scaleExp must
    // lie from -17 to 46.
    uint32_t e = uint32_t(scaleExp + 17);
    int slot = BP_IND_MTX + 3 * i;
    SetBPReg(slot, IndirectEntry(m.x[0]) | IndirectEntry(m.x[1]) << 11 | (e & 3) << 22);
    SetBPReg(slot + 1, IndirectEntry(m.y[0]) | IndirectEntry(m.y[1]) << 11 | (e >> 2 & 3) << 22);
    SetBPReg(slot + 2, IndirectEntry(m.z[0]) | IndirectEntry(m.z[1]) << 11 | (e >> 4 & 3) << 22);
}

void vrxSetCullMode(vrxCullType mode)
{
    SetBPField(BP_GEN_MODE, 0xC000, (uint32_t(mode) & 3) << 14);
}

void vrxSetTevKColor(uint32_t id, GXColor color)
{
    int slot = BP_TEV_KONST + 2 * int(id & 3);
    SetBPReg(slot, uint32_t(color.r) | uint32_t(color.a) << 12 | 0x800000u);
    SetBPReg(slot + 1, uint32_t(color.b) | uint32_t(color.g) << 12 | 0x800000u);
}

void vrxSetTevColorS10(vrxTevChan chan, GXColorS10 color)
{
    assert(chan <= VRX_TEVCHAN_REG2);
    GXSetTevColorS10(GXTevRegID(dstIDs[chan]), color);
}

void vrxSetBlendMode(uint64_t BlendMode, uint32_t)
{
    // The mode is packed a byte per setting: the four blend arguments from bit 40 down to bit 16,
    // then the alpha comparison and its reference. The second comparison always passes and is
    // joined with AND, so the first alone decides.
    VGX::vrxSetBlendMode(uint32_t(BlendMode >> 40 & 0xFF), uint32_t(BlendMode >> 32 & 0xFF),
                         uint32_t(BlendMode >> 24 & 0xFF), uint32_t(BlendMode >> 16 & 0xFF));
    VGX::vrxSetAlphaCompare(uint32_t(BlendMode >> 8 & 0xFF), uint8_t(BlendMode), GX_AOP_AND, GX_ALWAYS, 0);
}

// ---- textures ---------------------------------------------------------------------------------------

void vrxGpuSetTexture(int map, vrxTexture* tex, uint32_t flags, uint32_t)
{
    assert(map >= 0 && map < VRX_TEX_MAPS);
    // The frame counter may run past the end, as the remainder wraps it: frame 7 of 4 shows frame
    // 3. The NFrames test also keeps the remainder from dividing by zero.
    if (tex && (tex->Flags & VRX_TEXTURE_ANIMATED) && tex->NFrames)
        tex = tex->Frames[vrxTextureAnimFrame % tex->NFrames];
    uint32_t filter = flags & 3;
    uint32_t wrapS = flags & VRX_TEXFLAG_CLAMP_S ? GX_CLAMP : GX_REPEAT;
    uint32_t wrapT = flags & VRX_TEXFLAG_CLAMP_T ? GX_CLAMP : GX_REPEAT;
    uint32_t linear = filter != VRX_TEXFILTER_POINT;
    uint32_t mip = filter >= VRX_TEXFILTER_MIPMAP ? 2 : 1;
    vrxTexSampler[map] = uint8_t(wrapS | wrapT << 2 | linear << 4 | linear << 5 | mip << 6);
    vrxTexMaps[map] = tex ? &tex->Texture : nullptr;
    vrxTexMapDirty |= uint8_t(1u << map);
}

void vrxLoadTex(int map)
{
    gpuTexture* tex = vrxTexMaps[map];
    if (!tex)
        return;
    uint32_t sampler = vrxTexSampler[map];
    uint32_t mip = sampler >> 6 & 3;
    // A texture with a single level gets no mipmap filter, and one with a palette is held to the
    // nearest level, without blending between levels.
    if (tex->Levels <= 1)
        mip = 0;
    if (tex->Palette && mip > 1)
        mip = 1;
    GXTexObj* obj = &tex->texObj;
    // The object belongs to the texture and outlives this load, so the level limit is put back
    // afterwards; otherwise the mipmaps would stay off once vrxHackNoMips is cleared.
    float maxLod = obj->maxLod;
    if (vrxHackNoMips)
        obj->maxLod = 0.0f;
    GXInitTexObjWrapMode(obj, GXTexWrapMode(sampler & 3), GXTexWrapMode(sampler >> 2 & 3));
    GXInitTexObjFilter(obj, GXTexFilter(mip * 2 + (sampler >> 5 & 1)), GXTexFilter(sampler >> 4 & 1));
    GXLoadTexObj(obj, GXTexMapID(map));
    if (vrxHackNoMips)
        obj->maxLod = maxLod;
}

void vrxInvalidateTexMaps()
{
    for (int m = 0; m < VRX_TEX_MAPS; ++m)
    {
        vrxTexMaps[m] = nullptr;
        vrxTexMapPals[m] = nullptr;
    }
    vrxTexMapDirty = 0;
}

static bool ScaleManaged(uint32_t coord)
{
    return coord < VRX_MAX_TEXGENS && (vrxTexScaleMask >> (7 - coord) & 1);
}

static void TakeScale(uint32_t map, uint32_t coord)
{
    if (map < VRX_TEX_MAPS && vrxTexMaps[map] && ScaleManaged(coord))
    {
        vrxTexScales[coord].ss = vrxTexMaps[map]->Width;
        vrxTexScales[coord].ts = vrxTexMaps[map]->Height;
    }
}

void vrxiSyncTexScales()
{
    for (int m = 0; m < VRX_TEX_MAPS; ++m)
    {
        if (!(vrxTexMapDirty >> m & 1) || !vrxTexMaps[m])
            continue;
        gpuTexture* tex = vrxTexMaps[m];
        // A palette goes into the table slot with the map's own number, so two bound maps never
        // overwrite each other's palette. The texture object has to name that slot before
        // vrxLoadTex sends it.
        vrxTexMapPals[m] = tex->Palette;
        if (tex->Palette)
        {
            GXLoadTlut(&tex->Palette->TlutObj, uint32_t(m));
            GXInitTexObjTlut(&tex->texObj, uint32_t(m));
        }
        vrxLoadTex(m);
    }
    vrxTexMapDirty = 0;
    // Later stages override earlier ones that share a coordinate.
    for (int s = 0; s < vrxNumTevStages; ++s)
        if (vrxTevOrders[s].texen)
            TakeScale(vrxTevOrders[s].map, vrxTevOrders[s].coord);
    // Indirect stages come last, so their texture's size wins over a TEV stage's on a shared
    // coordinate.
    for (uint32_t i = 0; i < vrxNumIndStages; ++i)
        TakeScale(vrxIndOrders[i].map, vrxIndOrders[i].coord);
    for (uint32_t t = 0; t < vrxNumTexGens; ++t)
        if (ScaleManaged(t))
        {
            SetBPField(BP_SU_SCALE + 2 * int(t), 0xFFFF, uint16_t(vrxTexScales[t].ss - 1));
            SetBPField(BP_SU_SCALE + 2 * int(t) + 1, 0xFFFF, uint16_t(vrxTexScales[t].ts - 1));
        }
}

void vrxPushTevState()
{
    int stages = vrxNumTevStages;
    assert(stages >= 1);
    // An odd count rounds up: three stages write two pairs. The unused half of the last pair sends
    // whatever the tables hold for it, and the stage count in BP_GEN_MODE keeps the pipe from
    // running it.
    for (int p = 0; p < (stages + 1) / 2; ++p)
    {
        const vrxTevKSel& k0 = vrxTevKSels[2 * p];
        const vrxTevKSel& k1 = vrxTevKSels[2 * p + 1];
        SetBPField(BP_TEV_KSEL + p, 0xFFFFF0,
                   (k0.color & 31) << 4 | (k0.alpha & 31) << 9 | (k1.color & 31) << 14 |
                       (k1.alpha & 31) << 19);
        const vrxTevOrder& o0 = vrxTevOrders[2 * p];
        const vrxTevOrder& o1 = vrxTevOrders[2 * p + 1];
        SetBPReg(BP_TEV_ORDER + p, (o0.map & 7) | (o0.coord & 7) << 3 | uint32_t(o0.texen != 0) << 6 |
                                       uint32_t(o0.chan & 7) << 7 | (o1.map & 7) << 12 |
                                       (o1.coord & 7) << 15 | uint32_t(o1.texen != 0) << 18 |
                                       uint32_t(o1.chan & 7) << 19);
    }
    if (vrxNumIndStages)
    {
        uint32_t order = 0;
        for (int i = 0; i < VRX_MAX_IND_STAGES; ++i)
            order |= ((vrxIndOrders[i].map & 7) | (vrxIndOrders[i].coord & 7) << 3) << (6 * i);
        SetBPReg(BP_IND_ORDER, order);
        SetBPReg(BP_IND_SCALE0, 0);
        if (vrxNumIndStages > 2)
            SetBPReg(BP_IND_SCALE1, 0);
    }
    // vrxBeginTevStage selects table 0, so without any table of its own the set-up needs an
    // identity there. The call raises the count to 1, so a second push without a clear does not
    // take another.
    if (!vrxNumSwapTables)
        vrxSetSwapTable(0, 1, 2, 3);
    // The mask leaves out bits 4-9 and the cull mode in bits 14-15, so vrxSetCullMode works before
    // or after the push. The stage count is stored less one, which lets 16 fit in four bits.
    SetBPField(BP_GEN_MODE, 0x73C0F,
               (vrxNumTexGens & 15) | uint32_t(stages - 1) << 10 | (vrxNumIndStages & 7) << 16);
    SetXFReg(XF_NUM_TEXGENS, vrxNumTexGens);
    vrxiSyncTexScales();
}

namespace VGX
{
void vrxInvalidateTexAll()
{
    GXInvalidateTexAll();
}
} // namespace VGX

#ifdef BRANDVELL_TEST_HOOKS
// Goes further than vrxClearGP by wiping the table contents, scales, samplers and bound textures
// as well, but leaves the register shadow and the lighting state alone.
void vrxTevResetForTest()
{
    vrxNumTevStages = 0;
    memset(vrxTevOrders, 0, sizeof(vrxTevOrders));
    memset(vrxTevKSels, 0, sizeof(vrxTevKSels));
    vrxNumIndStages = 0;
    memset(vrxIndOrders, 0, sizeof(vrxIndOrders));
    vrxNumTexGens = 0;
    vrxNumTexMatrices = 0;
    vrxNumSwapTables = 0;
    memset(vrxTexScales, 0, sizeof(vrxTexScales));
    vrxTexScaleMask = 0xFF;
    vrxInvalidateTexMaps();
    memset(vrxTexSampler, 0, sizeof(vrxTexSampler));
    vrxHackNoMips = false;
    vrxTextureAnimFrame = 0;
}
#endif
