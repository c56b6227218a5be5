// The software rasteriser over the decoded state. Vertices go through the position matrix and the
// projection into clip space, primitives are put together by the draw's kind, clipped there against the
// near and far planes and a guard band (what lies inside the band is only scissored), and projected
// through the viewport; lines and points become quads of their width. Plain float arithmetic for
// positions, coordinates and weights (perspective-correct where a vertex's w or a coordinate's q is not 1);
// coverage in integers of sixteenths of a pixel with one fill rule (pixel centres, top-left edges);
// integer arithmetic for texels, stages, fog and blending: a frame has the same pixels on every x86-64. A
// row walks only the span its edges cover; textures are read through windows of decoded texels kept
// across draws; the 2-D path's common stage set-ups and blends are done directly, with the evaluator's and
// the blender's bits.
#include "host/gx/gx_raster.h"

#include "host/gx/gx_indirect.h"
#include "host/gx/gx_internal.h"
#include "host/gx/gx_texdecode.h"
#include "host/gx/gx_xf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace
{
using gx_internal::Decode_RecordUnperformed;
constexpr int W = GX_HOST_EFB_WIDTH, H = GX_HOST_EFB_HEIGHT;
// The pipe's screen coordinates start 342 pixels up and left of the frame buffer's first pixel.
constexpr int SCREEN_ORIGIN = 342;
constexpr float SCREEN_BIAS = float(SCREEN_ORIGIN);

struct Efb
{
    uint8_t color[H][W][4];
    uint32_t depth[H][W];
};
Efb g_efb;
GXHostFrameImage g_image;
bool g_enabled;
uint32_t g_frames;
uint32_t g_draws;
GXHostFrameSink g_sink;
void* g_sinkUser;

// ---- a draw's set-up -------------------------------------------------------------------------------

// A stage's (or an indirect stage's) texture as its map's sampler reads it.
struct StageTex
{
    bool enabled;
    bool readable;
    bool bilinear; // the magnification filter's
    bool lod;      // the level of detail changes what is read: mip maps, or another filter when minified
    uint8_t coord;
    GXHostTexture tex; // level 0
    const GXHostSampler* sampler;
};

// How a pixel's colour meets the frame's.
enum BlendKind : uint8_t
{
    BLEND_REPLACE,      // the source alone
    BLEND_SOURCE_ALPHA, // source × its alpha + destination × (1 − source alpha)
    BLEND_FACTORS,      // any other pair of factors
    BLEND_SUBTRACT,
    BLEND_LOGIC,
};

// The stage set-ups the 2-D path draws with, done without the evaluator: one stage whose colour and alpha
// are each b × c or d alone, over the texel and the rasterised colour through identity swaps. The
// evaluator gives each of these the same bits: with a = 0 its lerp is (b·(c + c/128) + 128) / 256 and with
// a = b = c = 0 it adds nothing to d, no bias, scale or subtraction follows, and stage 0 writes the whole
// output register.
enum TevOperand : uint8_t
{
    TEV_TEXEL,
    TEV_RASTER,
};
struct TevDirect
{
    bool on;
    bool colorProduct, alphaProduct; // b × c, else d alone (held in colorB, alphaB)
    uint8_t colorB, colorC, alphaB, alphaC;
    bool readsTexel, readsRaster;
    uint8_t channel; // the rasterised colour read: 0, 1, or another for none (zero)
};

// The fog of a draw as its registers give it. The value at a pixel of depth z (24 bits) is, for the
// perspective kind, a / ((b − z · 2^−shift) / 2^24) − c, the eye distance between the fog's start and end
// mapped to 0 … 1 (the back end's registers hold a and b scaled by 2^shift so that b fits its 24-bit
// mantissa), and for the orthographic kind a · z / 2^24 − c; the range adjustment scales the first term by
// the table's entry for the pixel's distance from the centre column.
struct FogSetup
{
    uint8_t func; // 2 linear, 4 exponential, 5 its square, 6 and 7 their reverse forms
    bool ortho;
    float a, c;
    float bMag;
    uint32_t bShift;
    int color[3];
    bool range;
    int centre;      // in frame-buffer columns
    float table[10]; // the entries as factors (entry / 256)
};

// Which faces a draw's polygons lose: bit 0 the back faces (wound anticlockwise on the screen), bit 1 the
// front ones (clockwise). The register's 1 is the back cull, 2 the front cull.
enum : uint8_t
{
    CULL_BACK = 1,
    CULL_FRONT = 2,
};

struct DrawSetup
{
    const GXHostState* state;
    uint8_t primitive; // the draw command's opcode less its format
    bool perspective;
    bool clipDepth; // near and far planes clip (the clip mode's enable)
    float guard[2]; // the guard band's half-widths in x and y, in units of w
    uint8_t cull;   // CULL_BACK | CULL_FRONT
    bool fogOn;
    FogSetup fog;
    float lineWidth, pointSize;          // pixels
    float lineTexOffset, pointTexOffset; // in coordinate units: 1 a whole texture
    uint8_t lineOffsetCoords, pointOffsetCoords;
    uint8_t depthFormat; // of a 16-bit depth buffer; 0xFF for 24 bits
    float proj[6];
    float viewport[6]; // scale x, y, z; offset x, y, z
    int clip[4];       // x0, y0, x1, y1 (exclusive) in the frame buffer
    int offset[2];     // the scissor offset
    GXHostXfSetup xf;
    float texScale[8][2]; // texels per unit of s and t, by coordinate
    int stages;
    StageTex stage[16];
    bool anyTexture; // a stage reads a texture
    int indStages;
    uint8_t stageCoord[16]; // every stage's coordinate, a stage without a texture's too
    // Without indirect commands, the earlier stage that reads the same map at the same coordinate, whose
    // texel is this stage's (the stage itself when none does).
    uint8_t sameTexel[16];
    StageTex ind[4];
    GXHostIndirectLookup indLookup[4];
    GXHostIndirectStage indirect[16];
    bool anyIndirect;  // a stage's indirect command changes its coordinate or gives a bump alpha
    uint8_t lodCoords; // the coordinates whose changes across the screen the samplers' levels of detail need
    int numColors;
    uint32_t blend;
    uint32_t alphaCompare;
    uint32_t zmode;
    bool zBefore;
    bool depthOn; // a depth test that can fail or a depth write: ALWAYS without update does nothing
    bool hasAlpha;
    uint32_t constAlpha;
    uint8_t blendKind;
    // BLEND_FACTORS's two factors as lane masks over 16-bit lanes that interleave the source's factor and
    // the destination's channel by channel (see BlendFactors).
    struct FactorPlan
    {
        __m128i other, srcAlpha, dstAlpha, invert;
    } factors;
    TevDirect tev;
    // The primitive's decoded texture windows by stage and level (null: sampled from the image).
    const GXHostTexWindow* window[16][GX_HOST_TEX_LEVELS];
};
DrawSetup g_draw;

// Which of the alpha values pass the draw's two comparisons, for the compare word `alphaPassWord`.
uint32_t g_alphaPassWord = ~0u;
bool g_alphaPass[256];

// The primitive being drawn's texture windows, by stage and level.
GXHostTexWindow g_windows[16][GX_HOST_TEX_LEVELS];

// The last level of detail a stage's sampler gave, by the changes it was given (a triangle without
// perspective gives the same at every pixel), and the levels the last one picked: slots 0-15 the stages,
// 16-19 the indirect stages; stale from one draw to the next.
struct LodMemo
{
    bool valid, pickValid;
    float deriv[4];
    int32_t lod; // in 1/256 of a level
    int32_t pickLod;
    GXHostLevelPick pick;
};
LodMemo g_lodMemo[20];

int32_t LodOf(int slot, const GXHostSampler& sm, const float* deriv)
{
    LodMemo& m = g_lodMemo[slot];
    // By their bits, one by one as they were stored: a call of memcmp would cost more than the comparison.
    bool same = m.valid;
    for (int k = 0; k < 4; ++k)
        same = same && std::bit_cast<uint32_t>(m.deriv[k]) == std::bit_cast<uint32_t>(deriv[k]);
    if (same)
        return m.lod;
    m.valid = true;
    memcpy(m.deriv, deriv, sizeof(m.deriv));
    m.lod = GXHostTextureLodSteps(sm, deriv[0], deriv[1], deriv[2], deriv[3]);
    return m.lod;
}

inline GXHostLevelPick PickOf(int slot, const GXHostSampler& sm, int32_t lod)
{
    LodMemo& m = g_lodMemo[slot];
    if (!(m.pickValid && m.pickLod == lod))
    {
        m.pickValid = true;
        m.pickLod = lod;
        m.pick = GXHostPickLevelsSteps(sm, lod);
    }
    return m.pick;
}

// The stages' results of a draw by their inputs: texels and colours repeat across a 2-D frame, and the
// evaluator follows every stage's registers on each call. Entries of earlier draws (another generation)
// are stale.
constexpr int TEV_CACHE_ENTRIES = 4096;
struct TevCacheEntry
{
    uint32_t generation;
    GXColor out;
    GXHostTevInput in;
};
TevCacheEntry g_tevCache[TEV_CACHE_ENTRIES];
// Draws of up to four stages without bump alphas (the 3-D world's lightmapped ones among them) keep theirs
// in entries a third the size, so that the table the pixels reach at random stays in the nearer caches.
constexpr int TEV_SMALL_STAGES = 4;
struct TevSmallEntry
{
    uint32_t generation;
    uint32_t out;
    uint32_t raster[2];
    uint32_t texel[TEV_SMALL_STAGES];
};
TevSmallEntry g_tevSmall[TEV_CACHE_ENTRIES];
uint32_t g_tevGeneration = 1;

float XfFloat(const GXHostState& s, int reg)
{
    float f;
    memcpy(&f, &s.xf[reg], 4);
    return f;
}

float MemFloat(const GXHostState& s, uint32_t word)
{
    float f;
    memcpy(&f, &s.xfMemory[word], 4);
    return f;
}

// The maps' samplers, taken once a draw for the maps its stages read (bit m of g_samplerTaken).
GXHostSampler g_samplers[8];
bool g_samplerReadable[8];
uint8_t g_samplerTaken;

StageTex TextureOf(const GXHostState& s, int map, int coord)
{
    StageTex t = {};
    t.enabled = true;
    t.coord = uint8_t(coord & 7);
    map &= 7;
    if (!(g_samplerTaken >> map & 1))
    {
        g_samplerTaken |= uint8_t(1u << map);
        g_samplerReadable[map] = GXHostSamplerOf(s, map, &g_samplers[map]);
        const GXHostTexMap& m = s.texMaps[map];
        // A map never loaded reads as white; one loaded that the sampler cannot read is named.
        if (!g_samplerReadable[map] && m.loaded)
            Decode_RecordUnperformed(
                GX_CMD_HOST, uint32_t(map),
                "texture map %d: a %u × %u texture of format %u at 0x%08X the sampler cannot read", map,
                m.width, m.height, m.format, m.image);
    }
    if (!g_samplerReadable[map])
        return t;
    const GXHostSampler& sm = g_samplers[map];
    t.readable = true;
    t.sampler = &sm;
    t.tex = sm.level[0];
    t.bilinear = sm.magFilt == GX_LINEAR;
    // One level read through the same filter however far the texture is minified: the level of detail
    // changes nothing (the 2-D path draws its images so, at about their size).
    const bool minBilinear =
        sm.minFilt == GX_LINEAR || sm.minFilt == GX_LIN_MIP_NEAR || sm.minFilt == GX_LIN_MIP_LIN;
    t.lod = !(sm.levels == 1 && sm.minLod <= 0 && minBilinear == t.bilinear);
    return t;
}

// Whether swap table `table` gives each channel its own.
bool IdentitySwap(const GXHostState& s, uint32_t table)
{
    const uint32_t first = s.bp[0xF6 + 2 * table] & 15, second = s.bp[0xF7 + 2 * table] & 15;
    return first == (0u | 1u << 2) && second == (2u | 3u << 2);
}

// The direct form of the stages of `s`, if they are one (`on` false otherwise).
TevDirect TevDirectOf(const GXHostState& s)
{
    constexpr uint32_t CC_TEXC = 8, CC_RASC = 10, CC_ZERO = 15, CA_TEXA = 4, CA_RASA = 5, CA_ZERO = 7;
    TevDirect t = {};
    if ((s.bp[0x00] >> 10 & 15) != 0)
        return t;
    const uint32_t cenv = s.bp[0xC0], aenv = s.bp[0xC1], order = s.bp[0x28];
    // No bias (nor comparison), no subtraction, no scale, the output register.
    if ((cenv >> 16 & 0xF7) != 0 || (aenv >> 16 & 0xF7) != 0)
        return t;
    auto colorOperand = [](uint32_t sel, uint8_t* op)
    {
        *op = sel == CC_TEXC ? TEV_TEXEL : TEV_RASTER;
        return sel == CC_TEXC || sel == CC_RASC;
    };
    auto alphaOperand = [](uint32_t sel, uint8_t* op)
    {
        *op = sel == CA_TEXA ? TEV_TEXEL : TEV_RASTER;
        return sel == CA_TEXA || sel == CA_RASA;
    };
    const uint32_t cd = cenv & 15, cc = cenv >> 4 & 15, cb = cenv >> 8 & 15, ca = cenv >> 12 & 15;
    const uint32_t ad = aenv >> 4 & 7, ac = aenv >> 7 & 7, ab = aenv >> 10 & 7, aa = aenv >> 13 & 7;
    if (ca != CC_ZERO || aa != CA_ZERO)
        return t;
    if (cd == CC_ZERO && colorOperand(cb, &t.colorB) && colorOperand(cc, &t.colorC))
        t.colorProduct = true;
    else if (!(cb == CC_ZERO && cc == CC_ZERO && colorOperand(cd, &t.colorB)))
        return t;
    if (ad == CA_ZERO && alphaOperand(ab, &t.alphaB) && alphaOperand(ac, &t.alphaC))
        t.alphaProduct = true;
    else if (!(ab == CA_ZERO && ac == CA_ZERO && alphaOperand(ad, &t.alphaB)))
        return t;
    auto reads = [&](uint8_t op)
    {
        return t.colorB == op || (t.colorProduct && t.colorC == op) || t.alphaB == op ||
               (t.alphaProduct && t.alphaC == op);
    };
    t.readsTexel = reads(TEV_TEXEL);
    t.readsRaster = reads(TEV_RASTER);
    if ((t.readsRaster && !IdentitySwap(s, aenv & 3)) || (t.readsTexel && !IdentitySwap(s, aenv >> 2 & 3)))
        return t;
    t.channel = uint8_t(order >> 7 & 7);
    t.on = true;
    return t;
}

inline GXColor ApplyTevDirect(const TevDirect& t, GXColor texel, GXColor raster)
{
    // In words, so that the colour stays in registers from its operands to its use.
    uint32_t in[2];
    memcpy(&in[0], &texel, 4);
    memcpy(&in[1], &raster, 4);
    auto channel = [&](uint8_t op, int ch) { return uint32_t(in[op] >> (8 * ch) & 255); };
    auto product = [](uint32_t b, uint32_t c) { return (b * (c + (c >> 7)) + 128) >> 8; };
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch)
        out |=
            (t.colorProduct ? product(channel(t.colorB, ch), channel(t.colorC, ch)) : channel(t.colorB, ch))
            << (8 * ch);
    out |= (t.alphaProduct ? product(channel(t.alphaB, 3), channel(t.alphaC, 3)) : channel(t.alphaB, 3))
           << 24;
    GXColor c;
    memcpy(&c, &out, 4);
    return c;
}

// ---- per pixel ---------------------------------------------------------------------------------------

inline bool AlphaPasses(uint32_t func, int a, int ref)
{
    switch (func & 7)
    {
    case 0:
        return false;
    case 1:
        return a < ref;
    case 2:
        return a == ref;
    case 3:
        return a <= ref;
    case 4:
        return a > ref;
    case 5:
        return a != ref;
    case 6:
        return a >= ref;
    default:
        return true;
    }
}

inline bool DepthPasses(uint32_t func, uint32_t z, uint32_t stored)
{
    return AlphaPasses(func, int(z), int(stored));
}

int Logic(uint32_t op, int s, int d)
{
    switch (op & 15)
    {
    case 0:
        return 0;
    case 1:
        return s & d;
    case 2:
        return s & ~d;
    case 3:
        return s;
    case 4:
        return ~s & d;
    case 5:
        return d;
    case 6:
        return s ^ d;
    case 7:
        return s | d;
    case 8:
        return ~(s | d);
    case 9:
        return ~(s ^ d);
    case 10:
        return ~d;
    case 11:
        return s | ~d;
    case 12:
        return ~s;
    case 13:
        return ~s | d;
    case 14:
        return ~(s & d);
    default:
        return 255;
    }
}

inline int Clamp8(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline int RoundToByte(float v)
{
    return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : int(v + 0.5f);
}

// What a draw's pixel writes keep: taken out of the draw once per span, since the frame's bytes may
// alias anything the compiler would otherwise reload.
struct PixelWrite
{
    bool color, alpha; // the write masks (alpha only with an alpha channel)
    bool hasAlpha;
    bool constAlphaOn;
    uint8_t constAlpha;
    uint8_t blendKind;
    DrawSetup::FactorPlan factors;
};

inline PixelWrite PixelWriteOf(const DrawSetup& d)
{
    return {(d.blend >> 3 & 1) != 0,
            (d.blend >> 4 & 1) && d.hasAlpha,
            d.hasAlpha,
            (d.constAlpha >> 8 & 1) != 0,
            uint8_t(d.constAlpha & 255),
            d.blendKind,
            d.factors};
}

// A factor register's value as the lane masks of BlendFactors, for the source's factor (lanes 0, 2, 4,
// 6) or the destination's (1, 3, 5, 7). Each factor is g or 255 − g (g ^ 255, g being a byte) for g one
// of zero, the other side's channel (2 and 3: the destination's colour for the source, the source's for
// the destination), the source's alpha (4, 5) and the destination's (6, 7).
void AddFactorPlan(uint32_t f, bool isSource, DrawSetup::FactorPlan* plan)
{
    const __m128i lanes = isSource ? _mm_set1_epi32(0x0000FFFF) : _mm_set1_epi32(int(0xFFFF0000u));
    const __m128i none = _mm_setzero_si128();
    const uint32_t g = (f & 7) >> 1;
    plan->other = _mm_or_si128(plan->other, g == 1 ? lanes : none);
    plan->srcAlpha = _mm_or_si128(plan->srcAlpha, g == 2 ? lanes : none);
    plan->dstAlpha = _mm_or_si128(plan->dstAlpha, g == 3 ? lanes : none);
    plan->invert = _mm_or_si128(plan->invert, (f & 1) ? _mm_and_si128(lanes, _mm_set1_epi16(255)) : none);
}

DrawSetup::FactorPlan FactorPlanOf(uint32_t blend)
{
    DrawSetup::FactorPlan plan = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                                  _mm_setzero_si128()};
    AddFactorPlan(blend >> 8, true, &plan);
    AddFactorPlan(blend >> 5, false, &plan);
    return plan;
}

// The blended pixel into the frame through the constant alpha and the write masks.
inline void Store(uint8_t* px, const PixelWrite& w, int r, int g, int b, int a)
{
    if (w.constAlphaOn)
        a = w.constAlpha;
    if (w.color)
    {
        px[0] = uint8_t(r);
        px[1] = uint8_t(g);
        px[2] = uint8_t(b);
        if (!w.hasAlpha)
            px[3] = 255;
    }
    if (w.alpha)
        px[3] = uint8_t(a);
}

// Source × its factor + destination × its factor, each channel (sum + 127) / 255 held at 255: the bits
// of Factors' arithmetic, channel by channel in 16-bit lanes that pair the source's with the
// destination's, so that one multiply-add gives each channel's sum. x / 255 for every x below 130,178 is
// (y + y / 2^8 + y / 2^16) / 2^8 with y = x + 1, and each sum + 127 lies below it.
inline void BlendFactors(uint8_t* px, const PixelWrite& w, GXColor c)
{
    uint32_t srcWord, dstWord;
    memcpy(&srcWord, &c, 4);
    memcpy(&dstWord, px, 4);
    // Without an alpha channel the frame's alpha is one: colour writes keep it so.
    if (!w.hasAlpha)
        dstWord |= 0xFF000000u;
    const __m128i zero = _mm_setzero_si128();
    const __m128i src = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(srcWord)), zero);
    const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dstWord)), zero);
    const __m128i pairs = _mm_unpacklo_epi16(src, dst); // s0 d0 s1 d1 s2 d2 s3 d3
    const __m128i others = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0xB1), 0xB1); // d0 s0 d1 s1 ...
    const DrawSetup::FactorPlan& f = w.factors;
    __m128i factors = _mm_and_si128(others, f.other);
    factors = _mm_or_si128(factors, _mm_and_si128(_mm_set1_epi16(short(srcWord >> 24)), f.srcAlpha));
    factors = _mm_or_si128(factors, _mm_and_si128(_mm_set1_epi16(short(dstWord >> 24)), f.dstAlpha));
    factors = _mm_xor_si128(factors, f.invert);
    const __m128i y = _mm_add_epi32(_mm_madd_epi16(pairs, factors), _mm_set1_epi32(128));
    const __m128i q =
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(y, _mm_srli_epi32(y, 8)), _mm_srli_epi32(y, 16)), 8);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), zero);
    const uint32_t out = uint32_t(_mm_cvtsi128_si32(bytes));
    Store(px, w, int(out & 255), int(out >> 8 & 255), int(out >> 16 & 255), int(out >> 24));
}

// Any blend kind but the two common ones.
void BlendOther(uint8_t* px, const PixelWrite& w, GXColor c)
{
    const DrawSetup& d = g_draw;
    if (w.blendKind == BLEND_FACTORS)
    {
        BlendFactors(px, w, c);
        return;
    }
    const int src[4] = {c.r, c.g, c.b, c.a};
    // Without an alpha channel the frame's alpha is one: colour writes keep it so.
    const int dst[4] = {px[0], px[1], px[2], d.hasAlpha ? px[3] : 255};
    int out[4];
    const uint32_t bm = d.blend;
    switch (d.blendKind)
    {
    case BLEND_SUBTRACT:
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = Clamp8(dst[ch] - src[ch]);
        break;
    default:
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = Logic(bm >> 12, src[ch], dst[ch]) & 255;
        break;
    }
    Store(px, w, out[0], out[1], out[2], out[3]);
}

// The pixel `c` blended into `px` by blend kind K (BLEND_FACTORS standing for every other kind). The two
// common kinds in scalars; each of their results stays within 0-255 without clamping.
template <uint8_t K> inline void BlendAs(uint8_t* px, const PixelWrite& w, GXColor c)
{
    if constexpr (K == BLEND_REPLACE)
        Store(px, w, c.r, c.g, c.b, c.a);
    else if constexpr (K == BLEND_SOURCE_ALPHA)
    {
        // A transparent source gives each channel back as it was ((d·255 + 127) / 255 = d): nothing to write
        // but a one that the frame's alpha may still lack.
        if (c.a == 0 && !w.constAlphaOn && (w.hasAlpha || !w.color || px[3] == 255))
            return;
        // The four channels in 16-bit lanes: source × a + destination × (255 − a) + 127 stays below 65,153
        // in each, and (x + 1 + x / 256) / 256 is x / 255 for every x below 65,535.
        const uint64_t a = c.a, ia = 255 - a;
        const uint64_t src = uint64_t(c.r) | uint64_t(c.g) << 16 | uint64_t(c.b) << 32 | a << 48;
        const uint64_t dst = uint64_t(px[0]) | uint64_t(px[1]) << 16 | uint64_t(px[2]) << 32 |
                             uint64_t(w.hasAlpha ? px[3] : 255) << 48;
        constexpr uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull, ONES = 0x0001000100010001ull;
        const uint64_t x = src * a + dst * ia + 127 * ONES;
        const uint64_t q = (x + (x >> 8 & LOW_BYTES) + ONES) >> 8 & LOW_BYTES;
        Store(px, w, int(q & 255), int(q >> 16 & 255), int(q >> 32 & 255), int(q >> 48));
    }
    else if (w.blendKind == BLEND_FACTORS)
        BlendFactors(px, w, c);
    else
        BlendOther(px, w, c);
}

void WritePixel(int x, int y, GXColor c)
{
    const DrawSetup& d = g_draw;
    uint8_t* px = g_efb.color[y][x];
    const PixelWrite w = PixelWriteOf(d);
    if (d.blendKind == BLEND_REPLACE)
        BlendAs<BLEND_REPLACE>(px, w, c);
    else if (d.blendKind == BLEND_SOURCE_ALPHA)
        BlendAs<BLEND_SOURCE_ALPHA>(px, w, c);
    else
        BlendOther(px, w, c);
}

// The draw's two alpha comparisons of `a`, combined by its operation.
bool AlphaCompareOf(uint32_t ac, int a)
{
    const bool p0 = AlphaPasses(ac >> 16, a, int(ac & 255));
    const bool p1 = AlphaPasses(ac >> 19, a, int(ac >> 8 & 255));
    switch (ac >> 22 & 3)
    {
    case 0:
        return p0 && p1;
    case 1:
        return p0 || p1;
    case 2:
        return p0 != p1;
    default:
        return p0 == p1;
    }
}

inline bool AlphaComparePasses(int a)
{
    return g_alphaPass[a & 255];
}

// A vertex in clip space, before the division by w, with its colours and coordinates (s and t in texels).
struct ClipVtx
{
    float pos[4];
    float color[2][4];
    float tex[8][3];
    uint32_t out; // the clip planes it lies outside of
};

// A vertex on the screen: x and y in pixels of the frame buffer, z in 24-bit depth units, 1/w, and the
// attributes as they were in clip space (interpolated perspective-correct through iw).
struct Vtx
{
    float x, y, z;
    float iw;
    float color[2][4];
    float tex[8][3]; // texels; q
};

// Clip planes: a vertex with a negative distance lies outside.
enum ClipPlane
{
    PLANE_NEAR,
    PLANE_FAR,
    PLANE_LEFT,
    PLANE_RIGHT,
    PLANE_TOP,
    PLANE_BOTTOM,
    PLANE_W, // w stays positive, whatever the clip mode
    PLANES
};
constexpr float MIN_W = 1.0f / 1048576.0f;
// The guard band: what projects within this many pixels of the viewport's centre is only scissored. The
// coverage's sixteenths of a pixel stay far inside the snapping's limit.
constexpr float GUARD_PIXELS = 8192.0f;

inline float PlaneDistance(const DrawSetup& d, const float* p, int plane)
{
    switch (plane)
    {
    case PLANE_NEAR:
        return p[2] + p[3];
    case PLANE_FAR:
        return -p[2];
    case PLANE_LEFT:
        return p[0] + d.guard[0] * p[3];
    case PLANE_RIGHT:
        return d.guard[0] * p[3] - p[0];
    case PLANE_TOP:
        return p[1] + d.guard[1] * p[3];
    case PLANE_BOTTOM:
        return d.guard[1] * p[3] - p[1];
    default:
        return p[3] - MIN_W;
    }
}

inline uint32_t Outcode(const DrawSetup& d, const float* p)
{
    uint32_t out = 0;
    for (int plane = d.clipDepth ? PLANE_NEAR : PLANE_LEFT; plane < PLANES; ++plane)
        if (PlaneDistance(d, p, plane) < 0.0f)
            out |= 1u << plane;
    return out;
}

void TransformVertex(const GXHostVertex& in, ClipVtx* out)
{
    const DrawSetup& d = g_draw;
    const GXHostState& s = *d.state;
    const uint32_t base = uint32_t(in.posMtx & 63) * 4;
    float eye[3];
    for (int r = 0; r < 3; ++r)
        eye[r] = MemFloat(s, base + 4 * r) * in.pos[0] + MemFloat(s, base + 4 * r + 1) * in.pos[1] +
                 MemFloat(s, base + 4 * r + 2) * in.pos[2] + MemFloat(s, base + 4 * r + 3);
    // The perspective kind looks down −z: w is the distance in front of the eye.
    if (d.perspective)
    {
        out->pos[0] = d.proj[0] * eye[0] + d.proj[1] * eye[2];
        out->pos[1] = d.proj[2] * eye[1] + d.proj[3] * eye[2];
        out->pos[3] = -eye[2];
    }
    else
    {
        out->pos[0] = d.proj[0] * eye[0] + d.proj[1];
        out->pos[1] = d.proj[2] * eye[1] + d.proj[3];
        out->pos[3] = 1.0f;
    }
    out->pos[2] = d.proj[4] * eye[2] + d.proj[5];
    out->out = Outcode(d, out->pos);
    GXHostXfOut xf;
    GXHostXfVertex(d.xf, in, &xf);
    memcpy(out->color, xf.color, sizeof(out->color));
    for (int n = 0; n < 8; ++n)
    {
        out->tex[n][0] = xf.tex[n][0] * d.texScale[n][0];
        out->tex[n][1] = xf.tex[n][1] * d.texScale[n][1];
        out->tex[n][2] = xf.tex[n][2];
    }
}

// Through the division by w and the viewport. An orthographic vertex's w is 1: its place is that of the
// 2-D path, bit for bit.
void Project(const ClipVtx& in, Vtx* out)
{
    const DrawSetup& d = g_draw;
    const float iw = 1.0f / in.pos[3];
    const float cx = in.pos[0] * iw, cy = in.pos[1] * iw, cz = in.pos[2] * iw;
    out->x = cx * d.viewport[0] + d.viewport[3] - SCREEN_BIAS - float(d.offset[0]);
    out->y = cy * d.viewport[1] + d.viewport[4] - SCREEN_BIAS - float(d.offset[1]);
    out->z = cz * d.viewport[2] + d.viewport[5];
    out->iw = iw;
    memcpy(out->color, in.color, sizeof(out->color));
    memcpy(out->tex, in.tex, sizeof(out->tex));
}

// The key is what the draw's stages read: the texels of its stages and the two colours (the rest of the
// input stays zero).
GXColor Evaluate(const GXHostState& s, const GXHostTevInput& in)
{
    const int stages = g_draw.stages;
    uint64_t raster;
    memcpy(&raster, in.raster, sizeof(raster));
    uint64_t h = (0x9E3779B97F4A7C15ull ^ raster) * 0xBF58476D1CE4E5B9ull;
    // Bump alphas come only from indirect commands.
    const bool bumps = g_draw.anyIndirect;
    for (int st = 0; st < stages; ++st)
    {
        uint32_t texel;
        memcpy(&texel, &in.texel[st], sizeof(texel));
        h = (h ^ texel ^ (bumps ? uint64_t(in.bumpAlpha[st]) << 32 : 0)) * 0xBF58476D1CE4E5B9ull;
    }
    const uint32_t slot = uint32_t((h ^ h >> 29) % TEV_CACHE_ENTRIES);
    if (stages <= TEV_SMALL_STAGES && !bumps)
    {
        TevSmallEntry& e = g_tevSmall[slot];
        uint32_t key[2 + TEV_SMALL_STAGES];
        memcpy(key, in.raster, sizeof(in.raster));
        memcpy(key + 2, in.texel, sizeof(in.texel[0]) * TEV_SMALL_STAGES);
        uint32_t differ = e.generation ^ g_tevGeneration;
        differ |= (e.raster[0] ^ key[0]) | (e.raster[1] ^ key[1]);
        for (int st = 0; st < stages; ++st)
            differ |= e.texel[st] ^ key[2 + st];
        GXColor out;
        if (differ == 0)
        {
            memcpy(&out, &e.out, sizeof(out));
            return out;
        }
        out = GXHostEvaluateTev(s, in);
        e.generation = g_tevGeneration;
        memcpy(&e.out, &out, sizeof(out));
        memcpy(e.raster, key, sizeof(e.raster));
        memcpy(e.texel, key + 2, sizeof(e.texel));
        return out;
    }
    TevCacheEntry& e = g_tevCache[slot];
    // The inputs compared word by word: a call of memcmp for a few words would cost more.
    auto sameWords = [](const void* a, const void* b, int words)
    {
        uint32_t x = 0;
        for (int i = 0; i < words; ++i)
        {
            uint32_t p, q;
            memcpy(&p, static_cast<const uint8_t*>(a) + 4 * i, 4);
            memcpy(&q, static_cast<const uint8_t*>(b) + 4 * i, 4);
            x |= p ^ q;
        }
        return x == 0;
    };
    if (e.generation == g_tevGeneration && sameWords(e.in.raster, in.raster, 2) &&
        sameWords(e.in.texel, in.texel, stages) &&
        (!bumps || memcmp(e.in.bumpAlpha, in.bumpAlpha, size_t(stages)) == 0))
        return e.out;
    e.generation = g_tevGeneration;
    e.in = in;
    e.out = GXHostEvaluateTev(s, in);
    return e.out;
}

// What a triangle's pixels share.
struct TriangleShade
{
    const Vtx* v;
    float inv;           // 1 / twice the triangle's area
    int64_t stepX[3];    // the edge values' step from one pixel to the next
    int64_t bias[3];     // 1 on the edges that do not take their centres, taken back for the weights
    bool constantColors; // every colour channel the same at the three vertices
    GXColor raster[2];   // those colours when constant, zero past the draw's colours
    const GXColor* flat; // the stages' result for every pixel, when they read nothing that varies
    // With constant colours and the direct stages: the rasterised colour they read, and, when they are
    // texel × that colour in every channel, its factors c + c/128.
    GXColor tevRaster;
    bool modulate;
    int factor[4];
    // Perspective: the vertices' 1/w differ, and the weights of the attributes are taken through them.
    bool persp;
    float iw[3];
    uint8_t projective; // the coordinates whose q is not 1 at every vertex: s and t divided by q
    // For the level of detail, the coordinates' change one pixel right and one down (gradMask: those the
    // draw's samplers need): without perspective or q, s's and t's own (sx, sy, tx, ty); with them, those
    // of s·(1/w), t·(1/w) and q·(1/w), whose quotients s and t are.
    struct Grad
    {
        float sx, sy, tx, ty, qx, qy;
    } grad[8];
    uint8_t gradMask;
};

// A pixel's weights: l those of the screen (depth's), b the attributes' (l through 1/w, the same without
// perspective), r the pixel's w (1 without perspective).
struct Weights
{
    float l[3];
    float b[3];
    float r;
};

// Coordinate n at the pixel in texels, and (with `deriv`) its change one pixel right and one down:
// ds/dx, dt/dx, ds/dy, dt/dy.
[[gnu::always_inline]] inline void CoordAt(const TriangleShade& tri, const Weights& w, int n, float* st,
                                           float* deriv)
{
    const Vtx* v = tri.v;
    auto lerp = [&](float a, float b, float c) { return a * w.b[0] + b * w.b[1] + c * w.b[2]; };
    st[0] = lerp(v[0].tex[n][0], v[1].tex[n][0], v[2].tex[n][0]);
    st[1] = lerp(v[0].tex[n][1], v[1].tex[n][1], v[2].tex[n][1]);
    const bool projective = tri.projective >> n & 1;
    float rq = 1.0f;
    if (projective)
    {
        rq = 1.0f / lerp(v[0].tex[n][2], v[1].tex[n][2], v[2].tex[n][2]);
        st[0] *= rq;
        st[1] *= rq;
    }
    if (!deriv)
        return;
    const TriangleShade::Grad& g = tri.grad[n];
    if (!tri.persp && !projective)
    {
        deriv[0] = g.sx, deriv[1] = g.tx, deriv[2] = g.sy, deriv[3] = g.ty;
        return;
    }
    // s = S/Q with S and Q linear on the screen: ds = (dS − s·dQ) / Q.
    const float invQ = w.r * rq;
    deriv[0] = (g.sx - st[0] * g.qx) * invQ;
    deriv[1] = (g.tx - st[1] * g.qx) * invQ;
    deriv[2] = (g.sy - st[0] * g.qy) * invQ;
    deriv[3] = (g.ty - st[1] * g.qy) * invQ;
}

// A sample of `tex` with its texels read from `window` where it holds them and from the image elsewhere:
// the bits of GXHostSampleWindow, taken into the caller so that what the caller knows (`InRange`, as for
// gx_texdecode::Sample, and a window it holds in locals) folds into the reads. A window's axis holds
// either the unwrapped columns from its corner or the whole texture's, wrapped; one of no texels sends
// every read to the image.
template <bool InRange = false>
[[gnu::always_inline]] inline GXColor SampleInWindow(const GXHostTexture& tex, const GXHostTexWindow& window,
                                                     float s, float t, bool bilinear)
{
    const GXColor* texels = window.texels;
    const int wx = window.x0, wy = window.y0;
    const unsigned width = unsigned(window.width), height = unsigned(window.height);
    const bool wholeS = window.wholeS, wholeT = window.wholeT;
    // Every read is taken into the caller by force: the callers are many, and left to its own weighing the
    // compiler keeps the reads of some out of line, with a call to wrap each texel of a bilinear sample.
    auto column = [&](int x) __attribute__((always_inline))
    {
        return unsigned(wholeS ? gx_texdecode::Wrap(x, tex.width, tex.wrapS) : x - wx);
    };
    auto row = [&](int r) __attribute__((always_inline))
    {
        return unsigned(wholeT ? gx_texdecode::Wrap(r, tex.height, tex.wrapT) : r - wy);
    };
    auto fetch = [&](int col, int r) __attribute__((always_inline))
    {
        const unsigned i = column(col), j = row(r);
        return i < width && j < height ? texels[size_t(j) * width + i]
                                       : gx_texdecode::WrappedTexel(tex, col, r);
    };
    auto fetch4 = [&](int col, int r, GXColor* c) __attribute__((always_inline))
    {
        const unsigned i0 = column(col), i1 = column(col + 1), j0 = row(r), j1 = row(r + 1);
        if (i0 < width && i1 < width && j0 < height && j1 < height)
        {
            // The four stored as one, which the sampler reads back as one: stores of a texel each would
            // keep the read waiting for them.
            uint32_t q[4];
            memcpy(&q[0], &texels[size_t(j0) * width + i0], 4);
            memcpy(&q[1], &texels[size_t(j0) * width + i1], 4);
            memcpy(&q[2], &texels[size_t(j1) * width + i0], 4);
            memcpy(&q[3], &texels[size_t(j1) * width + i1], 4);
            memcpy(c, q, sizeof(q));
        }
        else
            gx_texdecode::WrappedTexels(tex, col, r, c);
    };
    return gx_texdecode::Sample<InRange>(tex, s, t, bilinear, fetch, fetch4);
}

// A sample of one level, from the primitive's window of the level where it has one and from the image
// alone where it has none: the bits of GXHostSampleTexture, taken into the caller.
[[gnu::always_inline]] inline GXColor SampleLevel(const GXHostTexture& tex, const GXHostTexWindow* window,
                                                  float s, float t, bool bilinear)
{
    if (!window)
        return GXHostSampleTexture(tex, s, t, bilinear);
    return SampleInWindow(tex, *window, s, t, bilinear);
}

// A sample of the stage's texture at the level of detail `lod` (in 1/256 of a level), each level read from
// its window in `windows` where the primitive has one (null: none): the bits of GXHostSampleTextureLod.
// `slot` names the stage's memo.
inline GXColor SampleLevels(const StageTex& t, const GXHostTexWindow* const* windows, int slot, float s,
                            float tc, int32_t lod)
{
    if (!t.lod)
        return SampleLevel(t.tex, windows ? windows[0] : nullptr, s, tc, t.bilinear);
    const GXHostSampler& sm = *t.sampler;
    const GXHostLevelPick pick = PickOf(slot, sm, lod);
    auto at = [&](int n) __attribute__((always_inline))
    {
        const GXHostTexWindow* w = windows ? windows[n] : nullptr;
        if (n == 0)
            return SampleLevel(t.tex, w, s, tc, pick.bilinear);
        return SampleLevel(sm.level[n], w, s * sm.levelScale[n][0], tc * sm.levelScale[n][1], pick.bilinear);
    };
    const GXColor first = at(pick.level[0]);
    return pick.weight == 0 ? first : GXHostBlendLevels(first, at(pick.level[1]), pick.weight);
}

// The stage's texel at coordinate n of the pixel.
inline GXColor SampleStageAt(const TriangleShade& tri, const Weights& w, const StageTex& t,
                             const GXHostTexWindow* const* windows, int slot, int n)
{
    float st[2], deriv[4];
    CoordAt(tri, w, n, st, t.lod ? deriv : nullptr);
    const int32_t lod = t.lod ? LodOf(slot, *t.sampler, deriv) : 0;
    return SampleLevels(t, windows, slot, st[0], st[1], lod);
}

// Rasterised colour c at weights l0-l2. Weights sum to one within a few parts in 10^7 (the edge values
// sum to twice the area exactly), so a colour the same at all three vertices rounds to itself.
[[gnu::always_inline]] inline GXColor RasterAt(const TriangleShade& t, int c, float l0, float l1, float l2)
{
    if (t.constantColors)
        return t.raster[c];
    const Vtx* v = t.v;
    auto lerp = [&](float a, float b, float cc) { return a * l0 + b * l1 + cc * l2; };
    return {uint8_t(RoundToByte(lerp(v[0].color[c][0], v[1].color[c][0], v[2].color[c][0]))),
            uint8_t(RoundToByte(lerp(v[0].color[c][1], v[1].color[c][1], v[2].color[c][1]))),
            uint8_t(RoundToByte(lerp(v[0].color[c][2], v[1].color[c][2], v[2].color[c][2]))),
            uint8_t(RoundToByte(lerp(v[0].color[c][3], v[1].color[c][3], v[2].color[c][3])))};
}

// What the stages give at the pixel of weights w: its colours and coordinates interpolated, its textures
// sampled at their levels of detail, through the indirect stages' lookups and the stages' indirect commands.
GXColor ShadeStages(const TriangleShade& tri, const Weights& w)
{
    const DrawSetup& d = g_draw;
    const GXHostState& s = *d.state;
    const float l0 = w.b[0], l1 = w.b[1], l2 = w.b[2];
    if (d.tev.on)
    {
        GXColor texel = {255, 255, 255, 255};
        const StageTex& t = d.stage[0];
        if (d.tev.readsTexel && t.enabled && t.readable)
            texel = SampleStageAt(tri, w, t, d.window[0], 0, t.coord);
        GXColor raster = {0, 0, 0, 0};
        if (d.tev.readsRaster && d.tev.channel < 2 && d.tev.channel < d.xf.numColors)
            raster = RasterAt(tri, d.tev.channel, l0, l1, l2);
        return ApplyTevDirect(d.tev, texel, raster);
    }
    GXHostTevInput in;
    memset(&in, 0, sizeof(in));
    for (int c = 0; c < d.xf.numColors && c < 2; ++c)
        in.raster[c] = RasterAt(tri, c, l0, l1, l2);
    if (!d.anyIndirect)
    {
        for (int st = 0; st < d.stages; ++st)
        {
            const StageTex& t = d.stage[st];
            if (t.enabled)
                in.texel[st] = t.readable ? SampleStageAt(tri, w, t, d.window[st], st, t.coord)
                                          : GXColor{255, 255, 255, 255};
        }
        return Evaluate(s, in);
    }
    // The indirect stages' texels at their coordinates scaled down by their shifts.
    GXColor indirect[4] = {};
    for (int i = 0; i < d.indStages; ++i)
    {
        const StageTex& t = d.ind[i];
        if (!t.readable)
            continue;
        const GXHostIndirectLookup& look = d.indLookup[i];
        float st[2], deriv[4];
        CoordAt(tri, w, t.coord, st, t.lod ? deriv : nullptr);
        int32_t lod = 0;
        if (t.lod)
        {
            const float scaled[4] = {deriv[0] * look.scaleS, deriv[1] * look.scaleT, deriv[2] * look.scaleS,
                                     deriv[3] * look.scaleT};
            lod = LodOf(16 + i, *t.sampler, scaled);
        }
        indirect[i] = SampleLevels(t, nullptr, 16 + i, st[0] * look.scaleS, st[1] * look.scaleT, lod);
    }
    // Every stage's coordinate goes through its command, a stage without a texture's too: the next may add
    // it. The level of detail is the regular coordinate's.
    float prev[2] = {0.0f, 0.0f};
    for (int st = 0; st < d.stages; ++st)
    {
        const StageTex& t = d.stage[st];
        const bool samples = t.enabled && t.readable;
        float regular[2], deriv[4], at[2];
        CoordAt(tri, w, d.stageCoord[st], regular, samples && t.lod ? deriv : nullptr);
        const GXHostIndirectStage& ind = d.indirect[st];
        in.bumpAlpha[st] = GXHostIndirectCoord(ind, regular[0], regular[1], indirect[ind.indStage], prev, at);
        prev[0] = at[0];
        prev[1] = at[1];
        if (!t.enabled)
            continue;
        if (!t.readable)
        {
            in.texel[st] = {255, 255, 255, 255};
            continue;
        }
        const int32_t lod = t.lod ? LodOf(st, *t.sampler, deriv) : 0;
        in.texel[st] = SampleLevels(t, nullptr, st, at[0], at[1], lod);
    }
    return Evaluate(s, in);
}

// ---- fog ------------------------------------------------------------------------------------------------

// 2^(−k/256) for k = 0 … 2048: the exponential fogs' curves, built from square roots and products, each
// exactly rounded, so that the table has the same bits on every processor.
struct Exp2Table
{
    float v[2049];
    Exp2Table()
    {
        double step = 0.5;
        for (int i = 0; i < 8; ++i)
            step = std::sqrt(step);
        double x = 1.0;
        for (int k = 0; k <= 2048; ++k, x *= step)
            v[k] = float(x);
    }
};
const Exp2Table g_exp2;

// 2^(−8e) for e in [0, 1].
inline float Exp2Neg8(float e)
{
    const float k = e * 2048.0f;
    const int i = int(k);
    if (i >= 2048)
        return g_exp2.v[2048];
    return g_exp2.v[i] + (g_exp2.v[i + 1] - g_exp2.v[i]) * (k - float(i));
}

// The fog's share of a pixel at depth z and column x, in 256ths.
int FogFactor(const FogSetup& f, uint32_t z, int x)
{
    float v;
    if (f.ortho)
        v = f.a * (float(z) / 16777216.0f);
    else
    {
        // Past b the fog's distance is beyond any end: all fog.
        const float den = f.bMag - float(z >> f.bShift);
        v = den > 0.0f ? f.a * 16777216.0f / den : 3.0e38f;
    }
    if (f.range)
    {
        const int dx = std::abs(x + SCREEN_ORIGIN - f.centre) >> 5;
        v *= f.table[dx < 9 ? dx : 9];
    }
    v -= f.c;
    v = !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
    float share;
    switch (f.func)
    {
    case 2:
        share = v;
        break;
    case 4:
        share = 1.0f - Exp2Neg8(v);
        break;
    case 5:
        share = 1.0f - Exp2Neg8(v * v);
        break;
    case 6:
        share = Exp2Neg8(1.0f - v);
        break;
    default:
        share = Exp2Neg8((1.0f - v) * (1.0f - v));
        break;
    }
    return int(share * 256.0f + 0.5f);
}

inline GXColor Fogged(const FogSetup& f, GXColor c, uint32_t z, int x)
{
    const int k = FogFactor(f, z, x), keep = 256 - k;
    return {uint8_t((c.r * keep + f.color[0] * k + 128) >> 8),
            uint8_t((c.g * keep + f.color[1] * k + 128) >> 8),
            uint8_t((c.b * keep + f.color[2] * k + 128) >> 8), c.a};
}

// ---- depth
// --------------------------------------------------------------------------------------------------

// A depth as a 16-bit buffer keeps it, back in 24-bit units: linear keeps the top 16 bits; the compressed
// forms keep the count of leading ones (at most 3, 7 or 15 of them, near, middle and far) and the bits
// that follow, so that depths near the far end keep more of their bits. Order is kept.
uint32_t Depth16(uint32_t z, uint8_t format)
{
    if (format == 0)
        return z & 0xFFFF00u;
    static const int MAX_ONES[4] = {0, 3, 7, 15}, EXPONENT_BITS[4] = {0, 2, 3, 4};
    const int maxOnes = MAX_ONES[format], mantissa = 16 - EXPONENT_BITS[format];
    int ones = 0;
    while (ones < maxOnes && (z >> (23 - ones) & 1))
        ++ones;
    // The bits after the ones (and the zero that ends them, unless they run to the limit).
    const int from = ones == maxOnes ? ones : ones + 1;
    const int keep = std::min(mantissa, 24 - from);
    const uint32_t below = 24u - uint32_t(from) - uint32_t(keep);
    return z >> below << below;
}

// One pixel at barycentric weights l0-l2 of the triangle.
void Shade(int x, int y, const TriangleShade& tri, float l0, float l1, float l2)
{
    const DrawSetup& d = g_draw;
    const Vtx* v = tri.v;
    uint32_t z = 0;
    uint32_t* stored = nullptr;
    const bool zUpdate = d.zmode >> 4 & 1;
    if (d.depthOn || d.fogOn)
    {
        const float zf = v[0].z * l0 + v[1].z * l1 + v[2].z * l2;
        z = !(zf > 0.0f) ? 0u : zf >= 16777215.0f ? GX_HOST_EFB_DEPTH_MAX : uint32_t(zf);
        if (d.depthFormat != 0xFF)
            z = Depth16(z, d.depthFormat);
    }
    if (d.depthOn)
    {
        stored = &g_efb.depth[y][x];
        if (d.zBefore)
        {
            if (!DepthPasses(d.zmode >> 1, z, *stored))
                return;
            if (zUpdate)
                *stored = z;
        }
    }
    GXColor out;
    if (tri.flat)
        out = *tri.flat;
    else
    {
        Weights w = {{l0, l1, l2}, {l0, l1, l2}, 1.0f};
        if (tri.persp)
        {
            const float p0 = l0 * tri.iw[0], p1 = l1 * tri.iw[1], p2 = l2 * tri.iw[2];
            w.r = 1.0f / (p0 + p1 + p2);
            w.b[0] = p0 * w.r;
            w.b[1] = p1 * w.r;
            w.b[2] = p2 * w.r;
        }
        out = ShadeStages(tri, w);
    }
    if (!AlphaComparePasses(out.a))
        return;
    if (stored && !d.zBefore)
    {
        if (!DepthPasses(d.zmode >> 1, z, *stored))
            return;
        if (zUpdate)
            *stored = z;
    }
    if (d.fogOn)
        out = Fogged(d.fog, out, z, x);
    WritePixel(x, y, out);
}

// Positions in sixteenths of a pixel, as the pipe's rasteriser takes them, so that coverage is exact
// integer arithmetic: two triangles sharing an edge share its pixels, each taken once. Vertices beyond
// 65,536 pixels are held there.
constexpr float SNAP_LIMIT = 1048576.0f;
inline int64_t Snap(float v)
{
    float f = v * 16.0f;
    if (!(f > -SNAP_LIMIT))
        f = -SNAP_LIMIT;
    else if (f > SNAP_LIMIT)
        f = SNAP_LIMIT;
    // floor(f + 0.5) by truncation, exact within the limit.
    const float g = f + 0.5f;
    const int64_t i = int64_t(g);
    return float(i) > g ? i - 1 : i;
}

inline int64_t FloorDiv16(int64_t v)
{
    return v >= 0 ? v / 16 : -((15 - v) / 16);
}

// A row's covered pixels x0 … x1 of a flat triangle that goes straight to the frame.
template <uint8_t K> void FlatSpan(int y, int x0, int x1, const int64_t*, const TriangleShade& tri)
{
    const PixelWrite w = PixelWriteOf(g_draw);
    const GXColor c = *tri.flat;
    uint8_t* px = g_efb.color[y][x0];
    if constexpr (K == BLEND_REPLACE)
        if (w.color && (w.alpha || !w.hasAlpha))
        {
            // Every pixel of the span takes the same four bytes.
            uint8_t one[4] = {0, 0, 0, 255};
            Store(one, w, c.r, c.g, c.b, c.a);
            for (int x = x0; x <= x1; ++x, px += 4)
                memcpy(px, one, 4);
            return;
        }
    for (int x = x0; x <= x1; ++x, px += 4)
        BlendAs<K>(px, w, c);
}

// A row of a triangle whose direct stages read the texel of stage 0 from its window, with constant
// colours and no depth test: the arithmetic of Shade, ShadeStages and the sampler in one loop.
template <uint8_t K> void TexturedSpan(int y, int x0, int x1, const int64_t* edges, const TriangleShade& tri)
{
    const DrawSetup& d = g_draw;
    const PixelWrite w = PixelWriteOf(d);
    const StageTex& stage = d.stage[0];
    const GXHostTexture tex = stage.tex;
    const GXHostTexWindow& window = *d.window[0][0];
    const bool bilinear = stage.bilinear;
    // Windows of unwrapped coordinates: a texel's index is its place less the window's corner.
    const GXColor* texels = window.texels;
    const int wx = window.x0, wy = window.y0;
    const unsigned width = unsigned(window.width), height = unsigned(window.height);
    auto fetch = [&](int col, int row)
    {
        const unsigned i = unsigned(col - wx), j = unsigned(row - wy);
        return i < width && j < height ? texels[size_t(j) * width + i]
                                       : gx_texdecode::WrappedTexel(tex, col, row);
    };
    auto fetch4 = [&](int col, int row, GXColor* c)
    {
        const unsigned i = unsigned(col - wx), j = unsigned(row - wy);
        if (i + 1 < width && j + 1 < height)
        {
            // The four stored as one, which the sampler reads back as one.
            const GXColor* p = texels + size_t(j) * width + i;
            uint32_t q[4];
            memcpy(&q[0], p, 8);
            memcpy(&q[2], p + width, 8);
            memcpy(c, q, sizeof(q));
        }
        else
            gx_texdecode::WrappedTexels(tex, col, row, c);
    };
    const TevDirect tev = d.tev;
    const Vtx* v = tri.v;
    const int n = stage.coord;
    const float s0 = v[0].tex[n][0], s1 = v[1].tex[n][0], s2 = v[2].tex[n][0];
    const float t0 = v[0].tex[n][1], t1 = v[1].tex[n][1], t2 = v[2].tex[n][1];
    const float inv = tri.inv;
    // Windows are made only for coordinates within ±65,536 at the vertices: the sampler's bounds change
    // nothing between them.
    int64_t e0 = edges[0] + tri.bias[0], e1 = edges[1] + tri.bias[1], e2 = edges[2] + tri.bias[2];
    const int64_t dx0 = tri.stepX[0], dx1 = tri.stepX[1], dx2 = tri.stepX[2];
    const GXColor raster = tri.tevRaster;
    const int f0 = tri.factor[0], f1 = tri.factor[1], f2 = tri.factor[2], f3 = tri.factor[3];
    uint8_t* px = g_efb.color[y][x0];
    for (int x = x0; x <= x1; ++x, px += 4, e0 += dx0, e1 += dx1, e2 += dx2)
    {
        const float l0 = float(e0) * inv, l1 = float(e1) * inv, l2 = float(e2) * inv;
        const float s = s0 * l0 + s1 * l1 + s2 * l2, t = t0 * l0 + t1 * l1 + t2 * l2;
        const GXColor texel = gx_texdecode::Sample<true>(tex, s, t, bilinear, fetch, fetch4);
        // A transparent texel modulated stays transparent, and blended by its alpha changes nothing.
        if (K == BLEND_SOURCE_ALPHA && tri.modulate && texel.a == 0 && !w.constAlphaOn &&
            (w.hasAlpha || !w.color || px[3] == 255))
            continue;
        const GXColor out =
            tri.modulate ? GXColor{uint8_t((texel.r * f0 + 128) >> 8), uint8_t((texel.g * f1 + 128) >> 8),
                                   uint8_t((texel.b * f2 + 128) >> 8), uint8_t((texel.a * f3 + 128) >> 8)}
                         : ApplyTevDirect(tev, texel, raster);
        if (g_alphaPass[out.a])
            BlendAs<K>(px, w, out);
    }
}

// A row of a flat triangle, or of one whose direct stages read at most stage 0's texel, from its window:
// any colours, depth test, perspective and fog, the arithmetic of Shade, ShadeStages and the sampler in
// one loop.
template <uint8_t K, bool FLAT, bool PERSP, bool DEPTH>
void DirectSpan(int y, int x0, int x1, const int64_t* edges, const TriangleShade& tri)
{
    const DrawSetup& d = g_draw;
    const PixelWrite w = PixelWriteOf(d);
    const TevDirect tev = d.tev;
    const StageTex& stage = d.stage[0];
    const GXColor* flat = FLAT ? tri.flat : nullptr;
    const bool readsTexel = !flat && tev.readsTexel && stage.enabled && stage.readable;
    const GXHostTexture tex = stage.tex;
    const bool bilinear = stage.bilinear;
    // The window taken out of the draw's setup field by field, once a row: the frame's bytes the loop
    // writes may alias the setup, and a window of the span's own stays in registers.
    static const GXColor NO_TEXELS[1] = {};
    const GXHostTexWindow* setup = readsTexel ? d.window[0][0] : nullptr;
    const GXHostTexWindow window = {setup ? setup->texels : NO_TEXELS,
                                    setup ? setup->x0 : 0,
                                    setup ? setup->y0 : 0,
                                    setup ? setup->width : 0,
                                    setup ? setup->height : 0,
                                    setup && setup->wholeS,
                                    setup && setup->wholeT};
    const Vtx* v = tri.v;
    const int n = stage.coord;
    const bool projective = tri.projective >> n & 1;
    const bool lod = stage.lod;
    const uint8_t channel = tev.channel;
    const bool readsRaster = !flat && tev.readsRaster && channel < 2 && channel < d.xf.numColors;
    constexpr bool persp = PERSP, depthOn = DEPTH;
    const bool zBefore = d.zBefore, fogOn = d.fogOn;
    const bool zUpdate = d.zmode >> 4 & 1, needZ = depthOn || fogOn;
    const uint32_t zfunc = d.zmode >> 1;
    const uint8_t depthFormat = d.depthFormat;
    const float inv = tri.inv;
    int64_t e0 = edges[0] + tri.bias[0], e1 = edges[1] + tri.bias[1], e2 = edges[2] + tri.bias[2];
    const int64_t dx0 = tri.stepX[0], dx1 = tri.stepX[1], dx2 = tri.stepX[2];
    uint8_t* px = g_efb.color[y][x0];
    uint32_t* stored = &g_efb.depth[y][x0];
    for (int x = x0; x <= x1; ++x, px += 4, ++stored, e0 += dx0, e1 += dx1, e2 += dx2)
    {
        const float l0 = float(e0) * inv, l1 = float(e1) * inv, l2 = float(e2) * inv;
        uint32_t z = 0;
        if (needZ)
        {
            const float zf = v[0].z * l0 + v[1].z * l1 + v[2].z * l2;
            z = !(zf > 0.0f) ? 0u : zf >= 16777215.0f ? GX_HOST_EFB_DEPTH_MAX : uint32_t(zf);
            if (depthFormat != 0xFF)
                z = Depth16(z, depthFormat);
        }
        // Compared after texturing, the depth the pixel meets is the same before it: one that fails is left
        // before its texel is read.
        if (depthOn)
        {
            if (!DepthPasses(zfunc, z, *stored))
                continue;
            if (zBefore && zUpdate)
                *stored = z;
        }
        GXColor out;
        if (FLAT)
            out = *flat;
        else
        {
            Weights wt = {{l0, l1, l2}, {l0, l1, l2}, 1.0f};
            if (persp)
            {
                const float p0 = l0 * tri.iw[0], p1 = l1 * tri.iw[1], p2 = l2 * tri.iw[2];
                wt.r = 1.0f / (p0 + p1 + p2);
                wt.b[0] = p0 * wt.r;
                wt.b[1] = p1 * wt.r;
                wt.b[2] = p2 * wt.r;
            }
            GXColor texel = {255, 255, 255, 255};
            if (readsTexel)
            {
                float st[2], deriv[4];
                CoordAt(tri, wt, n, st, lod ? deriv : nullptr);
                bool filter = bilinear, levelZero = true;
                if (lod)
                {
                    // In perspective the changes differ from pixel to pixel: a memo of them would only miss.
                    const int32_t l =
                        PERSP ? GXHostTextureLodSteps(*stage.sampler, deriv[0], deriv[1], deriv[2], deriv[3])
                              : LodOf(0, *stage.sampler, deriv);
                    const GXHostLevelPick pick = PickOf(0, *stage.sampler, l);
                    levelZero = pick.level[0] == 0 && pick.weight == 0;
                    filter = pick.bilinear;
                    if (!levelZero)
                        texel = SampleLevels(stage, d.window[0], 0, st[0], st[1], l);
                }
                // Level 0 from the window: a projective coordinate may reach past the window's bounds, and
                // so may one through perspective weights, which are not numbers where a corner's 1/w is not.
                if (levelZero)
                    texel = projective || PERSP ? SampleInWindow(tex, window, st[0], st[1], filter)
                                                : SampleInWindow<true>(tex, window, st[0], st[1], filter);
            }
            const GXColor raster =
                readsRaster ? RasterAt(tri, channel, wt.b[0], wt.b[1], wt.b[2]) : GXColor{0, 0, 0, 0};
            out = ApplyTevDirect(tev, texel, raster);
        }
        if (!g_alphaPass[out.a])
            continue;
        if (depthOn && !zBefore && zUpdate)
            *stored = z;
        if (fogOn)
            out = Fogged(d.fog, out, z, x);
        BlendAs<K>(px, w, out);
    }
}

// A row of a triangle whose stages go through the evaluator, without indirect commands: the arithmetic of
// Shade and ShadeStages with the draw's settings taken out once a row (the frame's bytes may alias them).
// A pixel whose depth fails is left before its stages, whether the test comes before texturing or after:
// nothing between the two tests changes the depth it meets. A stage that reads the same map at the same
// coordinate as an earlier one takes that stage's texel.
template <uint8_t K, bool PERSP, bool DEPTH>
void GeneralSpan(int y, int x0, int x1, const int64_t* edges, const TriangleShade& tri)
{
    const DrawSetup& d = g_draw;
    const GXHostState& s = *d.state;
    const PixelWrite w = PixelWriteOf(d);
    const bool fogOn = d.fogOn, zBefore = d.zBefore, zUpdate = d.zmode >> 4 & 1;
    const bool needZ = DEPTH || fogOn;
    const uint32_t zfunc = d.zmode >> 1;
    const uint8_t depthFormat = d.depthFormat;
    const FogSetup fog = d.fog;
    const int colors = d.xf.numColors < 2 ? d.xf.numColors : 2;
    // The stages that sample, in order, and the stage whose texel each takes.
    struct Read
    {
        uint8_t stage, same;
    };
    Read reads[16];
    int readCount = 0;
    GXHostTevInput in;
    memset(&in, 0, sizeof(in));
    for (int st = 0; st < d.stages; ++st)
    {
        const StageTex& t = d.stage[st];
        if (!t.enabled)
            continue;
        if (!t.readable)
            in.texel[st] = {255, 255, 255, 255};
        else
            reads[readCount++] = {uint8_t(st), d.sameTexel[st]};
    }
    // Colours the same at every vertex are the same at every pixel: written once, they are not waited on.
    if (tri.constantColors)
        for (int c = 0; c < colors; ++c)
            in.raster[c] = tri.raster[c];
    const Vtx* v = tri.v;
    const float vz0 = v[0].z, vz1 = v[1].z, vz2 = v[2].z;
    const float iw0 = tri.iw[0], iw1 = tri.iw[1], iw2 = tri.iw[2];
    const float inv = tri.inv;
    int64_t e0 = edges[0] + tri.bias[0], e1 = edges[1] + tri.bias[1], e2 = edges[2] + tri.bias[2];
    const int64_t dx0 = tri.stepX[0], dx1 = tri.stepX[1], dx2 = tri.stepX[2];
    uint8_t* px = g_efb.color[y][x0];
    uint32_t* stored = &g_efb.depth[y][x0];
    for (int x = x0; x <= x1; ++x, px += 4, ++stored, e0 += dx0, e1 += dx1, e2 += dx2)
    {
        const float l0 = float(e0) * inv, l1 = float(e1) * inv, l2 = float(e2) * inv;
        uint32_t z = 0;
        if (needZ)
        {
            const float zf = vz0 * l0 + vz1 * l1 + vz2 * l2;
            z = !(zf > 0.0f) ? 0u : zf >= 16777215.0f ? GX_HOST_EFB_DEPTH_MAX : uint32_t(zf);
            if (depthFormat != 0xFF)
                z = Depth16(z, depthFormat);
        }
        if (DEPTH)
        {
            if (!DepthPasses(zfunc, z, *stored))
                continue;
            if (zBefore && zUpdate)
                *stored = z;
        }
        Weights wt = {{l0, l1, l2}, {l0, l1, l2}, 1.0f};
        if (PERSP)
        {
            const float p0 = l0 * iw0, p1 = l1 * iw1, p2 = l2 * iw2;
            wt.r = 1.0f / (p0 + p1 + p2);
            wt.b[0] = p0 * wt.r;
            wt.b[1] = p1 * wt.r;
            wt.b[2] = p2 * wt.r;
        }
        if (!tri.constantColors)
            for (int c = 0; c < colors; ++c)
                in.raster[c] = RasterAt(tri, c, wt.b[0], wt.b[1], wt.b[2]);
        for (int k = 0; k < readCount; ++k)
        {
            const int st = reads[k].stage;
            if (reads[k].same != st)
            {
                in.texel[st] = in.texel[reads[k].same];
                continue;
            }
            const StageTex& t = d.stage[st];
            float stc[2], deriv[4];
            CoordAt(tri, wt, t.coord, stc, t.lod ? deriv : nullptr);
            // In perspective the changes differ from pixel to pixel: a memo of them would only miss.
            const int32_t lod =
                !t.lod  ? 0
                : PERSP ? GXHostTextureLodSteps(*t.sampler, deriv[0], deriv[1], deriv[2], deriv[3])
                        : LodOf(st, *t.sampler, deriv);
            in.texel[st] = SampleLevels(t, d.window[st], st, stc[0], stc[1], lod);
        }
        GXColor out = Evaluate(s, in);
        if (!g_alphaPass[out.a])
            continue;
        if (DEPTH && !zBefore && zUpdate)
            *stored = z;
        if (fogOn)
            out = Fogged(fog, out, z, x);
        BlendAs<K>(px, w, out);
    }
}

// A row of any other triangle, pixel by pixel.
void ShadedSpan(int y, int x0, int x1, const int64_t* edges, const TriangleShade& tri)
{
    int64_t e[3] = {edges[0], edges[1], edges[2]};
    for (int x = x0; x <= x1; ++x)
    {
        // The weights without the bias of the edges that do not take their centres.
        Shade(x, y, tri, float(e[0] + tri.bias[0]) * tri.inv, float(e[1] + tri.bias[1]) * tri.inv,
              float(e[2] + tri.bias[2]) * tri.inv);
        for (int i = 0; i < 3; ++i)
            e[i] += tri.stepX[i];
    }
}

typedef void (*SpanFn)(int y, int x0, int x1, const int64_t* edges, const TriangleShade& tri);

// The spans for blend kind `kind`.
SpanFn FlatSpanFor(uint8_t kind)
{
    return kind == BLEND_REPLACE        ? FlatSpan<BLEND_REPLACE>
           : kind == BLEND_SOURCE_ALPHA ? FlatSpan<BLEND_SOURCE_ALPHA>
                                        : FlatSpan<BLEND_FACTORS>;
}

template <bool FLAT, bool PERSP, bool DEPTH> SpanFn DirectSpanFor(uint8_t kind)
{
    return kind == BLEND_REPLACE        ? DirectSpan<BLEND_REPLACE, FLAT, PERSP, DEPTH>
           : kind == BLEND_SOURCE_ALPHA ? DirectSpan<BLEND_SOURCE_ALPHA, FLAT, PERSP, DEPTH>
                                        : DirectSpan<BLEND_FACTORS, FLAT, PERSP, DEPTH>;
}

// The direct span for a triangle: flat or not, in perspective or not (a flat one's colour needs no
// weights), with a depth test or without.
SpanFn DirectSpanFor(uint8_t kind, bool flat, bool persp, bool depth)
{
    if (flat)
        return depth ? DirectSpanFor<true, false, true>(kind) : DirectSpanFor<true, false, false>(kind);
    if (persp)
        return depth ? DirectSpanFor<false, true, true>(kind) : DirectSpanFor<false, true, false>(kind);
    return depth ? DirectSpanFor<false, false, true>(kind) : DirectSpanFor<false, false, false>(kind);
}

template <bool PERSP, bool DEPTH> SpanFn GeneralSpanFor(uint8_t kind)
{
    return kind == BLEND_REPLACE        ? GeneralSpan<BLEND_REPLACE, PERSP, DEPTH>
           : kind == BLEND_SOURCE_ALPHA ? GeneralSpan<BLEND_SOURCE_ALPHA, PERSP, DEPTH>
                                        : GeneralSpan<BLEND_FACTORS, PERSP, DEPTH>;
}

SpanFn GeneralSpanFor(uint8_t kind, bool persp, bool depth)
{
    if (persp)
        return depth ? GeneralSpanFor<true, true>(kind) : GeneralSpanFor<true, false>(kind);
    return depth ? GeneralSpanFor<false, true>(kind) : GeneralSpanFor<false, false>(kind);
}

SpanFn TexturedSpanFor(uint8_t kind)
{
    return kind == BLEND_REPLACE        ? TexturedSpan<BLEND_REPLACE>
           : kind == BLEND_SOURCE_ALPHA ? TexturedSpan<BLEND_SOURCE_ALPHA>
                                        : TexturedSpan<BLEND_FACTORS>;
}

// What decides a triangle's face: its own winding, a polygon's winding it is a piece of (a piece the
// snapping turned over is a sliver, dropped), or none (the quads of lines and points, never culled).
enum Face
{
    FACE_BACK = -1,
    FACE_OWN = 0,
    FACE_FRONT = 1,
    FACE_NONE = 2,
};

void Triangle(const Vtx& a, const Vtx& b, const Vtx& c, int face = FACE_OWN)
{
    const DrawSetup& d = g_draw;
    Vtx v[3] = {a, b, c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
    {
        X[i] = Snap(v[i].x);
        Y[i] = Snap(v[i].y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    // Clockwise on the screen (y down) is the front.
    const int wound = area > 0 ? FACE_FRONT : FACE_BACK;
    if (face == FACE_OWN)
        face = wound;
    else if (face != FACE_NONE && face != wound)
        return;
    if ((face == FACE_FRONT && (d.cull & CULL_FRONT)) || (face == FACE_BACK && (d.cull & CULL_BACK)))
        return;
    // Either way round, the edges below are taken clockwise.
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int x0 = int(std::max<int64_t>(FloorDiv16(minX), d.clip[0]));
    const int x1 = int(std::min<int64_t>(FloorDiv16(maxX) + 1, d.clip[2]));
    const int y0 = int(std::max<int64_t>(FloorDiv16(minY), d.clip[1]));
    const int y1 = int(std::min<int64_t>(FloorDiv16(maxY) + 1, d.clip[3]));
    if (x0 >= x1 || y0 >= y1)
        return;
    // Edge i runs from vertex i + 1 to i + 2; e_i(p) is twice the area p makes with it, positive inside.
    // Pixel centres on an edge count for top edges (level, running right in this y-down winding) and
    // left ones (running up); on any other edge they belong to the neighbour.
    int64_t stepX[3], stepY[3], rowStart[3], bias[3];
    for (int i = 0; i < 3; ++i)
    {
        const int p = (i + 1) % 3, q = (i + 2) % 3;
        const int64_t dx = X[q] - X[p], dy = Y[q] - Y[p];
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        stepX[i] = -dy * 16;
        stepY[i] = dx * 16;
        const int64_t cx = int64_t(x0) * 16 + 8, cy = int64_t(y0) * 16 + 8;
        bias[i] = topLeft ? 0 : 1;
        rowStart[i] = dx * (cy - Y[p]) - dy * (cx - X[p]) - bias[i];
    }
    TriangleShade tri = {};
    tri.v = v;
    tri.inv = 1.0f / float(area);
    for (int i = 0; i < 3; ++i)
        tri.iw[i] = v[i].iw;
    tri.persp = v[0].iw != v[1].iw || v[0].iw != v[2].iw;
    for (int n = 0; n < d.xf.numTexGens; ++n)
        if (v[0].tex[n][2] != 1.0f || v[1].tex[n][2] != 1.0f || v[2].tex[n][2] != 1.0f)
            tri.projective |= uint8_t(1u << n);
    for (int i = 0; i < 3; ++i)
    {
        tri.stepX[i] = stepX[i];
        tri.bias[i] = bias[i];
    }
    if (d.lodCoords)
    {
        // The weights' change one pixel right and one down, and through them the coordinates'.
        float dl[3][2];
        for (int i = 0; i < 3; ++i)
        {
            dl[i][0] = float(stepX[i]) * tri.inv;
            dl[i][1] = float(stepY[i]) * tri.inv;
        }
        tri.gradMask = d.lodCoords;
        for (int n = 0; n < 8; ++n)
        {
            if (!(d.lodCoords >> n & 1))
                continue;
            TriangleShade::Grad& g = tri.grad[n];
            const bool projective = tri.projective >> n & 1;
            auto sum = [&](int axis, int k)
            {
                float r = 0.0f;
                for (int i = 0; i < 3; ++i)
                {
                    const float value = k == 2 && !projective ? 1.0f : v[i].tex[n][k];
                    r += dl[i][axis] * (tri.persp || projective ? value * v[i].iw : value);
                }
                return r;
            };
            g = {sum(0, 0), sum(1, 0), sum(0, 1), sum(1, 1), sum(0, 2), sum(1, 2)};
        }
    }
    tri.constantColors = true;
    for (int ch = 0; ch < d.xf.numColors && ch < 2; ++ch)
        if (memcmp(v[0].color[ch], v[1].color[ch], sizeof(v[0].color[ch])) != 0 ||
            memcmp(v[0].color[ch], v[2].color[ch], sizeof(v[0].color[ch])) != 0)
            tri.constantColors = false;
    if (tri.constantColors)
        for (int ch = 0; ch < d.xf.numColors && ch < 2; ++ch)
            tri.raster[ch] = {
                uint8_t(RoundToByte(v[0].color[ch][0])), uint8_t(RoundToByte(v[0].color[ch][1])),
                uint8_t(RoundToByte(v[0].color[ch][2])), uint8_t(RoundToByte(v[0].color[ch][3]))};
    // Stages that read no texel and colours the same at every vertex give one result for the triangle.
    GXColor flatColor;
    if (tri.constantColors && d.tev.on && !d.tev.readsTexel)
    {
        const uint8_t ch = d.tev.channel;
        flatColor = ApplyTevDirect(d.tev, {255, 255, 255, 255},
                                   ch < 2 && ch < d.xf.numColors ? tri.raster[ch] : GXColor{0, 0, 0, 0});
        tri.flat = &flatColor;
    }
    else if (tri.constantColors && !d.anyTexture && !d.anyIndirect)
    {
        GXHostTevInput in;
        memset(&in, 0, sizeof(in));
        for (int ch = 0; ch < d.xf.numColors && ch < 2; ++ch)
            in.raster[ch] = tri.raster[ch];
        flatColor = Evaluate(*d.state, in);
        tri.flat = &flatColor;
    }
    // A flat triangle without a depth test whose colour passes the alpha compare goes straight to the
    // frame: nothing else a pixel does depends on where it is.
    const bool direct = tri.flat && !d.depthOn && !d.fogOn && AlphaComparePasses(flatColor.a);
    SpanFn span = ShadedSpan;
    if (direct)
        span = FlatSpanFor(d.blendKind);
    else if (!tri.flat && tri.constantColors && !d.depthOn && !d.fogOn && !tri.persp && !tri.projective &&
             !d.stage[0].lod && d.tev.on && d.tev.readsTexel && d.stage[0].enabled && d.stage[0].readable &&
             d.window[0][0] && !d.window[0][0]->wholeS && !d.window[0][0]->wholeT)
    {
        const uint8_t ch = d.tev.channel;
        tri.tevRaster = ch < 2 && ch < d.xf.numColors ? tri.raster[ch] : GXColor{0, 0, 0, 0};
        const TevDirect& t = d.tev;
        tri.modulate = t.colorProduct && t.alphaProduct && t.colorB == TEV_TEXEL && t.colorC == TEV_RASTER &&
                       t.alphaB == TEV_TEXEL && t.alphaC == TEV_RASTER;
        const uint8_t* r = &tri.tevRaster.r;
        for (int k = 0; k < 4; ++k)
            tri.factor[k] = r[k] + (r[k] >> 7);
        span = TexturedSpanFor(d.blendKind);
    }
    else if (tri.flat)
        span = DirectSpanFor(d.blendKind, true, false, d.depthOn);
    else if (d.tev.on)
    {
        const StageTex& t = d.stage[0];
        const bool readsTexel = d.tev.readsTexel && t.enabled && t.readable;
        if (!readsTexel || d.window[0][0])
            span = DirectSpanFor(d.blendKind, false, tri.persp, d.depthOn);
    }
    else if (!d.anyIndirect)
        span = GeneralSpanFor(d.blendKind, tri.persp, d.depthOn);
    const int64_t last = x1 - x0 - 1;
    for (int y = y0; y < y1; ++y, rowStart[0] += stepY[0], rowStart[1] += stepY[1], rowStart[2] += stepY[2])
    {
        // The row's covered pixels x0 + k for k in [from, to]: e_i = rowStart_i + k·stepX_i ≥ 0 for each
        // edge, in the same integers the centres are tested in.
        int64_t from = 0, to = last;
        for (int i = 0; i < 3; ++i)
        {
            if (stepX[i] > 0)
            {
                if (rowStart[i] < 0)
                    from = std::max(from, (-rowStart[i] + stepX[i] - 1) / stepX[i]);
            }
            else if (rowStart[i] < 0)
                to = -1;
            else if (stepX[i] < 0)
                to = std::min(to, rowStart[i] / -stepX[i]);
        }
        if (from > to)
            continue;
        int64_t e[3];
        for (int i = 0; i < 3; ++i)
            e[i] = rowStart[i] + from * stepX[i];
        span(y, x0 + int(from), x0 + int(to), e, tri);
    }
}

// The primitive's texture windows: each stage that samples its texture gets the texels its coordinates
// reach, with two texels' margin for the bilinear neighbour and the rounding of interpolated coordinates
// (a sample outside its window still reads the image). Windows are kept across draws and frames, checked
// against the texture's bytes at each use.
void MakeWindows(const Vtx* v, int count)
{
    DrawSetup& d = g_draw;
    for (int st = 0; st < d.stages; ++st)
        for (const GXHostTexWindow*& w : d.window[st])
            w = nullptr;
    if (d.anyIndirect || (d.tev.on && !d.tev.readsTexel))
        return;
    float lo[2] = {v[0].x, v[0].y}, hi[2] = {v[0].x, v[0].y};
    for (int i = 1; i < count; ++i)
    {
        lo[0] = std::min(lo[0], v[i].x), hi[0] = std::max(hi[0], v[i].x);
        lo[1] = std::min(lo[1], v[i].y), hi[1] = std::max(hi[1], v[i].y);
    }
    auto span = [](float a, float b, int c0, int c1)
    {
        const float from = std::max(a, float(c0)), to = std::min(b, float(c1));
        return to > from ? double(to - from) + 2.0 : 0.0;
    };
    // Windows hold at most a few texels for each pixel the primitive can cover: a texture drawn much
    // smaller than its size is sampled from its image.
    const double pixels = span(lo[0], hi[0], d.clip[0], d.clip[2]) * span(lo[1], hi[1], d.clip[1], d.clip[3]);
    const double limit = 4.0 * pixels + 1024.0;
    constexpr float COORD_LIMIT = 65536.0f;
    bool anyWindow = false;
    for (int st = 0; st < d.stages; ++st)
    {
        const StageTex& t = d.stage[st];
        if (!t.enabled || !t.readable || t.coord >= d.xf.numTexGens)
            continue;
        // A stage reading the same map at the same coordinate as an earlier one reads the same texels.
        if (const int same = d.sameTexel[st]; same != st)
        {
            for (int n = 0; n < GX_HOST_TEX_LEVELS; ++n)
                d.window[st][n] = d.window[same][n];
            continue;
        }
        // A projective coordinate's texel is s/q, t/q: within the vertices' when q keeps one sign.
        auto texel = [&](int i, int k)
        {
            const float* c = v[i].tex[t.coord];
            return c[2] == 1.0f ? c[k] : c[k] / c[2];
        };
        float slo = texel(0, 0), shi = slo, tlo = texel(0, 1), thi = tlo;
        bool bounded = true;
        for (int i = 0; i < count; ++i)
        {
            const float sv = texel(i, 0), tv = texel(i, 1);
            bounded = bounded && v[i].tex[t.coord][2] > 0.0f && std::fabs(sv) <= COORD_LIMIT &&
                      std::fabs(tv) <= COORD_LIMIT;
            slo = std::min(slo, sv), shi = std::max(shi, sv);
            tlo = std::min(tlo, tv), thi = std::max(thi, tv);
        }
        if (!bounded)
            continue;
        // Each level the sampler may read, its coordinates the level 0's scaled: those whose texels fit.
        const int levels = t.lod ? t.sampler->levels : 1;
        for (int n = 0; n < levels; ++n)
        {
            const GXHostTexture& level = n == 0 ? t.tex : t.sampler->level[n];
            const float ks = n == 0 ? 1.0f : t.sampler->levelScale[n][0],
                        kt = n == 0 ? 1.0f : t.sampler->levelScale[n][1];
            const int s0 = int(std::floor(slo * ks)) - 2, s1 = int(std::floor(shi * ks)) + 2;
            const int t0 = int(std::floor(tlo * kt)) - 2, t1 = int(std::floor(thi * kt)) + 2;
            if (double(GXHostTexWindowTexels(level, s0, s1, t0, t1)) > limit)
                continue;
            if (GXHostCachedWindow(level, s0, s1, t0, t1, !anyWindow, &g_windows[st][n]))
            {
                d.window[st][n] = &g_windows[st][n];
                anyWindow = true;
            }
        }
    }
}

// ---- primitives ----------------------------------------------------------------------------------------

// The point a fraction of the way from `in` (inside the plane) to `out`, every attribute the draw carries
// taken along. Taken from the inside vertex whichever way the edge runs, so that two primitives sharing an
// edge get the same point.
void ClipPoint(const ClipVtx& in, const ClipVtx& out, float din, float dout, ClipVtx* at)
{
    const DrawSetup& d = g_draw;
    const float t = din / (din - dout);
    auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    for (int k = 0; k < 4; ++k)
        at->pos[k] = lerp(in.pos[k], out.pos[k]);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            at->color[c][k] = c < d.xf.numColors ? lerp(in.color[c][k], out.color[c][k]) : in.color[c][k];
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 3; ++k)
            at->tex[n][k] = n < d.xf.numTexGens ? lerp(in.tex[n][k], out.tex[n][k]) : in.tex[n][k];
    at->out = 0;
}

// A triangle's corners and one for each plane it is cut by.
constexpr int MAX_POLYGON = 3 + PLANES;

// The polygon `v` (n vertices) cut down to the planes `planes`; the count left (0 when nothing is).
int ClipPolygon(ClipVtx* v, int n, uint32_t planes)
{
    const DrawSetup& d = g_draw;
    ClipVtx scratch[MAX_POLYGON];
    ClipVtx* from = v;
    ClipVtx* to = scratch;
    for (int plane = 0; plane < PLANES && n > 0; ++plane)
    {
        if (!(planes >> plane & 1))
            continue;
        float dist[MAX_POLYGON];
        bool anyOut = false;
        for (int i = 0; i < n; ++i)
        {
            dist[i] = PlaneDistance(d, from[i].pos, plane);
            anyOut = anyOut || dist[i] < 0.0f;
        }
        if (!anyOut)
            continue;
        // A plane adds at most one corner to a convex polygon; rounding where planes meet could give a
        // triangle more than the buffers hold, and then it is dropped.
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            const bool inI = dist[i] >= 0.0f, inJ = dist[i + 1 == n ? 0 : i + 1] >= 0.0f;
            m += int(inI) + int(inI != inJ);
        }
        if (m > MAX_POLYGON)
            return 0;
        m = 0;
        for (int i = 0; i < n; ++i)
        {
            const int j = i + 1 == n ? 0 : i + 1;
            const bool inI = dist[i] >= 0.0f, inJ = dist[j] >= 0.0f;
            if (inI)
                to[m++] = from[i];
            if (inI && !inJ)
                ClipPoint(from[i], from[j], dist[i], dist[j], &to[m++]);
            else if (!inI && inJ)
                ClipPoint(from[j], from[i], dist[j], dist[i], &to[m++]);
        }
        n = m;
        std::swap(from, to);
    }
    if (from != v)
        for (int i = 0; i < n; ++i)
            v[i] = from[i];
    return n;
}

// A triangle or quad of the draw, in clip space: clipped when it crosses a plane, then drawn as the fan of
// its vertices, each piece wound as the whole.
void Polygon(const ClipVtx* const* corners, int n)
{
    uint32_t all = ~0u, any = 0;
    for (int i = 0; i < n; ++i)
    {
        all &= corners[i]->out;
        any |= corners[i]->out;
    }
    if (all)
        return;
    Vtx v[MAX_POLYGON];
    if (!any)
    {
        for (int i = 0; i < n; ++i)
            Project(*corners[i], &v[i]);
        MakeWindows(v, n);
        Triangle(v[0], v[1], v[2]);
        if (n == 4)
            Triangle(v[0], v[2], v[3]);
        return;
    }
    // A quad is clipped as the two triangles the pipe draws it as: its corners need not lie in one plane,
    // and cut as one outline a plane may meet it more than twice, leaving more pieces than MAX_POLYGON.
    // A triangle stays convex, so that each plane adds at most one corner.
    if (n == 4)
    {
        const ClipVtx* first[3] = {corners[0], corners[1], corners[2]};
        const ClipVtx* second[3] = {corners[0], corners[2], corners[3]};
        Polygon(first, 3);
        Polygon(second, 3);
        return;
    }
    ClipVtx c[MAX_POLYGON];
    for (int i = 0; i < n; ++i)
        c[i] = *corners[i];
    n = ClipPolygon(c, n, any);
    if (n < 3)
        return;
    double area = 0.0;
    for (int i = 0; i < n; ++i)
        Project(c[i], &v[i]);
    for (int i = 0; i < n; ++i)
    {
        const Vtx& p = v[i];
        const Vtx& q = v[i + 1 == n ? 0 : i + 1];
        area += double(p.x) * double(q.y) - double(q.x) * double(p.y);
    }
    if (area == 0.0)
        return;
    MakeWindows(v, n);
    const int face = area > 0.0 ? FACE_FRONT : FACE_BACK;
    for (int i = 1; i + 1 < n; ++i)
        Triangle(v[0], v[i], v[i + 1], face);
}

// The line from a to b, cut to the planes.
void Line(const ClipVtx& a, const ClipVtx& b)
{
    const DrawSetup& d = g_draw;
    if (a.out & b.out)
        return;
    ClipVtx end[2] = {a, b};
    const uint32_t any = a.out | b.out;
    for (int plane = 0; plane < PLANES; ++plane)
    {
        if (!(any >> plane & 1))
            continue;
        const float d0 = PlaneDistance(d, end[0].pos, plane), d1 = PlaneDistance(d, end[1].pos, plane);
        if (d0 < 0.0f && d1 < 0.0f)
            return;
        if (d0 < 0.0f)
            ClipPoint(end[1], end[0], d1, d0, &end[0]);
        else if (d1 < 0.0f)
            ClipPoint(end[0], end[1], d0, d1, &end[1]);
    }
    Vtx p[2];
    Project(end[0], &p[0]);
    Project(end[1], &p[1]);
    // A line is as wide as the register says across its minor axis: a mostly level line grows up and
    // down, a mostly upright one left and right. The far side's vertices take the coordinate offset along
    // that axis (t for a level line, s for an upright one) on the coordinates that enable it.
    const float half = d.lineWidth * 0.5f;
    const bool level = std::fabs(p[1].x - p[0].x) >= std::fabs(p[1].y - p[0].y);
    Vtx q[4] = {p[0], p[1], p[1], p[0]};
    for (int i = 0; i < 4; ++i)
    {
        const float side = i < 2 ? -half : half;
        (level ? q[i].y : q[i].x) += side;
        if (i < 2)
            continue;
        for (int n = 0; n < d.xf.numTexGens; ++n)
            if (d.lineOffsetCoords >> n & 1)
            {
                const int k = level ? 1 : 0;
                q[i].tex[n][k] += d.lineTexOffset * d.texScale[n][k] * q[i].tex[n][2];
            }
    }
    MakeWindows(q, 4);
    Triangle(q[0], q[1], q[2], FACE_NONE);
    Triangle(q[0], q[2], q[3], FACE_NONE);
}

// A point: a square of the register's size round it, dropped whole when it lies outside a plane. Its
// corners take the coordinate offset to the right (s) and downward (t) on the coordinates that enable it.
void Point(const ClipVtx& a)
{
    const DrawSetup& d = g_draw;
    if (a.out)
        return;
    Vtx p;
    Project(a, &p);
    const float half = d.pointSize * 0.5f;
    Vtx q[4] = {p, p, p, p};
    static const int SIDE[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        q[i].x += SIDE[i][0] ? half : -half;
        q[i].y += SIDE[i][1] ? half : -half;
        for (int n = 0; n < d.xf.numTexGens; ++n)
            if (d.pointOffsetCoords >> n & 1)
                for (int k = 0; k < 2; ++k)
                    if (SIDE[i][k])
                        q[i].tex[n][k] += d.pointTexOffset * d.texScale[n][k] * q[i].tex[n][2];
    }
    MakeWindows(q, 4);
    Triangle(q[0], q[1], q[2], FACE_NONE);
    Triangle(q[0], q[2], q[3], FACE_NONE);
}

// The vertices of the draw being put together into its primitives.
struct Assembly
{
    uint32_t count; // vertices given since the draw began
    ClipVtx v[4];   // the primitive's so far; strips and fans keep their last two (fans their first in v[3])
};
Assembly g_assembly;

void Fill(int x0, int y0, int x1, int y1, const uint8_t color[4], uint32_t depth)
{
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > W ? W : x1;
    y1 = y1 > H ? H : y1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            memcpy(g_efb.color[y][x], color, 4);
            g_efb.depth[y][x] = depth;
        }
}

// ---- copies into textures ------------------------------------------------------------------------------

// The texture formats a copy writes (BP 0x52's format field with its intensity bit), as the texture unit
// reads them back: I formats hold the copy's studio-range luma, R, G, B and A formats one channel, the
// pairs two.
enum CopyFormat
{
    COPY_I4,
    COPY_I8,
    COPY_IA4,
    COPY_IA8,
    COPY_R4,
    COPY_RA4,
    COPY_RA8,
    COPY_RGB565,
    COPY_RGB5A3,
    COPY_RGBA8,
    COPY_A8,
    COPY_R8,
    COPY_G8,
    COPY_B8,
    COPY_RG8,
    COPY_GB8,
    COPY_NONE,
};

CopyFormat CopyFormatOf(uint32_t format, bool intensity)
{
    if (intensity)
    {
        static const CopyFormat I[4] = {COPY_I4, COPY_I8, COPY_IA4, COPY_IA8};
        return format < 4 ? I[format] : COPY_NONE;
    }
    static const CopyFormat C[13] = {COPY_R4,     COPY_R8,    COPY_RA4, COPY_RA8, COPY_RGB565,
                                     COPY_RGB5A3, COPY_RGBA8, COPY_A8,  COPY_R8,  COPY_G8,
                                     COPY_B8,     COPY_RG8,   COPY_GB8};
    return format < 13 ? C[format] : COPY_NONE;
}

// A format's tiles: texels across and down, and bits a texel (RGBA8's in two 32-byte halves).
struct CopyTile
{
    uint32_t width, height, bits;
};

CopyTile CopyTileOf(CopyFormat f)
{
    switch (f)
    {
    case COPY_I4:
    case COPY_R4:
        return {8, 8, 4};
    case COPY_RGBA8:
        return {4, 4, 32};
    case COPY_IA8:
    case COPY_RA8:
    case COPY_RGB565:
    case COPY_RGB5A3:
    case COPY_RG8:
    case COPY_GB8:
        return {4, 4, 16};
    default:
        return {8, 4, 8};
    }
}

// The copy of the source rectangle into the texture at BP 0x4B, in the format's tiles, `stride` 32-byte
// lines from one row of tiles to the next (BP 0x4D); halved by a box of four when the copy makes a mip level.
void CopyToTexture(const GXHostState& s, int left, int top, int width, int height)
{
    const uint32_t ctl = s.bp[0x52];
    const uint32_t format = (ctl >> 4 & 7) | (ctl >> 3 & 1) << 3;
    const bool intensity = ctl >> 15 & 1, half = ctl >> 9 & 1;
    const uint32_t pixelFormat = s.bp[0x43] & 7;
    if (pixelFormat == 3)
    {
        Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x52, "BP 0x52: a copy of the depth buffer, format %u",
                                 format);
        return;
    }
    const CopyFormat f = CopyFormatOf(format, intensity);
    if (f == COPY_NONE)
    {
        Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x52,
                                 "BP 0x52: a texture copy to format %u%s, which the pipe does not write",
                                 format, intensity ? " (intensity)" : "");
        return;
    }
    const CopyTile tile = CopyTileOf(f);
    const uint32_t stride = s.bp[0x4D] & 0x3FF;
    const int dw = half ? width / 2 : width, dh = half ? height / 2 : height;
    const uint32_t rows = (uint32_t(dh) + tile.height - 1) / tile.height;
    const uint32_t bytes = rows * stride * 32;
    auto* dest = dw > 0 && dh > 0 && bytes > 0
                     ? static_cast<uint8_t*>(GXHostHostPointer(s.bp[0x4B] << 5, bytes))
                     : nullptr;
    if (!dest)
        return;
    const bool hasAlpha = pixelFormat == GX_PF_RGBA6_Z24;
    auto at = [&](int x, int y) -> const uint8_t*
    {
        static const uint8_t outside[4] = {0, 0, 0, 255};
        return x >= 0 && x < W && y >= 0 && y < H ? g_efb.color[y][x] : outside;
    };
    const uint32_t tileBytes = tile.width * tile.height * tile.bits / 8;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const uint32_t tx = uint32_t(x) / tile.width, ty = uint32_t(y) / tile.height;
            if ((tx + 1) * tileBytes > stride * 32)
                break;
            int c[4];
            if (half)
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] = (at(left + 2 * x, top + 2 * y)[ch] + at(left + 2 * x + 1, top + 2 * y)[ch] +
                             at(left + 2 * x, top + 2 * y + 1)[ch] +
                             at(left + 2 * x + 1, top + 2 * y + 1)[ch] + 2) >>
                            2;
            else
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] = at(left + x, top + y)[ch];
            if (!hasAlpha)
                c[3] = 255;
            // Intensity as the copy's colour conversion gives it: studio-range luma.
            const int luma = Clamp8(((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16);
            uint8_t* t = dest + ty * stride * 32 + tx * tileBytes;
            const uint32_t i = uint32_t(y) % tile.height * tile.width + uint32_t(x) % tile.width;
            auto nibble = [&](int v)
            {
                uint8_t& b = t[i / 2];
                b = i & 1 ? uint8_t((b & 0xF0) | v >> 4) : uint8_t((b & 0x0F) | (v & 0xF0));
            };
            auto pair = [&](int hi, int lo)
            {
                t[2 * i] = uint8_t(hi);
                t[2 * i + 1] = uint8_t(lo);
            };
            switch (f)
            {
            case COPY_I4:
                nibble(luma);
                break;
            case COPY_R4:
                nibble(c[0]);
                break;
            case COPY_I8:
                t[i] = uint8_t(luma);
                break;
            case COPY_IA4:
                t[i] = uint8_t((c[3] & 0xF0) | luma >> 4);
                break;
            case COPY_RA4:
                t[i] = uint8_t((c[3] & 0xF0) | c[0] >> 4);
                break;
            case COPY_IA8:
                pair(c[3], luma);
                break;
            case COPY_RA8:
                pair(c[3], c[0]);
                break;
            case COPY_RG8:
                pair(c[0], c[1]);
                break;
            case COPY_GB8:
                pair(c[1], c[2]);
                break;
            case COPY_RGB565:
            {
                const int v = (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3;
                pair(v >> 8, v & 255);
                break;
            }
            case COPY_RGB5A3:
            {
                // Opaque in five bits a colour; otherwise three bits of alpha and four a colour.
                const int v = c[3] >= 0xE0
                                  ? 0x8000 | (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3
                                  : (c[3] >> 5) << 12 | (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | c[2] >> 4;
                pair(v >> 8, v & 255);
                break;
            }
            case COPY_RGBA8:
                // Alpha and red pairs, then green and blue pairs 32 bytes on.
                t[2 * i] = uint8_t(c[3]);
                t[2 * i + 1] = uint8_t(c[0]);
                t[32 + 2 * i] = uint8_t(c[1]);
                t[32 + 2 * i + 1] = uint8_t(c[2]);
                break;
            case COPY_A8:
                t[i] = uint8_t(c[3]);
                break;
            case COPY_R8:
                t[i] = uint8_t(c[0]);
                break;
            case COPY_G8:
                t[i] = uint8_t(c[1]);
                break;
            default:
                t[i] = uint8_t(c[2]);
                break;
            }
        }
}
} // namespace

// ---- the decoder's hooks -----------------------------------------------------------------------------

bool gx_internal::Raster_On()
{
    return g_enabled;
}

namespace
{
// A float of the fog registers: its top 20 bits (sign, exponent and 11 bits of mantissa).
float Float20(uint32_t v)
{
    const uint32_t bits = (v & 0xFFFFF) << 12;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

void FogOf(const GXHostState& s, FogSetup* f)
{
    const uint32_t c = s.bp[0xF1];
    f->func = uint8_t(c >> 21 & 7);
    f->ortho = c >> 20 & 1;
    f->a = Float20(s.bp[0xEE]);
    f->c = Float20(c);
    f->bMag = float(s.bp[0xEF] & 0xFFFFFF);
    f->bShift = s.bp[0xF0] & 31;
    f->color[0] = int(s.bp[0xF2] >> 16 & 255);
    f->color[1] = int(s.bp[0xF2] >> 8 & 255);
    f->color[2] = int(s.bp[0xF2] & 255);
    // The range adjustment: bit 10 of BP 0xE8 with the centre column (+ 342) below it, and ten 12-bit
    // entries, two a register from BP 0xE9, for the pixels 0-31, 32-63 … and past 288 columns from it.
    f->range = s.bp[0xE8] >> 10 & 1;
    f->centre = int(s.bp[0xE8] & 0x3FF);
    for (int k = 0; k < 10; ++k)
        f->table[k] = float(s.bp[0xE9 + k / 2] >> (12 * (k & 1)) & 0xFFF) / 256.0f;
}

// The coordinate offsets of the line-width register, in coordinate units.
float TexOffset(uint32_t field)
{
    static const float OFFSET[8] = {0.0f,        1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f,
                                    1.0f / 2.0f, 1.0f,         0.0f,        0.0f};
    return OFFSET[field & 7];
}
} // namespace

bool gx_internal::Raster_BeginDraw(const GXHostState& s, uint8_t primitive)
{
    DrawSetup& d = g_draw;
    const bool polygons = primitive <= GX_CMD_DRAW_TRIANGLE_FAN;
    if (polygons && (s.bp[0x00] >> 14 & 3) == 3) // every face culled
        return false;
    const uint32_t pixelFormat = s.bp[0x43] & 7;
    if (pixelFormat > GX_PF_RGB565_Z16)
    {
        Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x43,
                                 "BP 0x43: a draw into pixel format %u, which the pipe does not draw into",
                                 pixelFormat);
        return false;
    }
    d.state = &s;
    d.primitive = primitive;
    g_assembly.count = 0;
    d.perspective = (s.xf[0x26] & 1) == 0;
    d.clipDepth = s.clipMode == GX_CLIP_ENABLE;
    // Hardware cull 1 is the back faces' cull, 2 the front faces'.
    const uint32_t cull = s.bp[0x00] >> 14 & 3;
    d.cull = uint8_t((cull & 1 ? CULL_BACK : 0) | (cull & 2 ? CULL_FRONT : 0));
    for (int i = 0; i < 6; ++i)
    {
        d.proj[i] = XfFloat(s, 0x20 + i);
        d.viewport[i] = XfFloat(s, 0x1A + i);
    }
    d.offset[0] = s.scissorOffset[0];
    d.offset[1] = s.scissorOffset[1];
    const uint32_t tl = s.bp[0x20], br = s.bp[0x21];
    // The box's edges in the frame buffer, held to it; in 64 bits, since the offset is any 32-bit value.
    auto edge = [](uint32_t field, int32_t offset, int limit)
    { return int(std::clamp<int64_t>(int64_t(field) - SCREEN_ORIGIN - offset, 0, limit)); };
    d.clip[0] = edge(tl >> 12 & 0x7FF, d.offset[0], W);
    d.clip[1] = edge(tl & 0x7FF, d.offset[1], H);
    d.clip[2] = edge((br >> 12 & 0x7FF) + 1, d.offset[0], W);
    d.clip[3] = edge((br & 0x7FF) + 1, d.offset[1], H);
    if (d.clip[0] >= d.clip[2] || d.clip[1] >= d.clip[3])
        return false;
    for (int k = 0; k < 2; ++k)
    {
        const float scale = std::fabs(d.viewport[k]);
        d.guard[k] = scale > 0.0f ? GUARD_PIXELS / scale : GUARD_PIXELS;
    }
    FogOf(s, &d.fog);
    d.fogOn = d.fog.func >= 2 && d.fog.func != 3;
    if (d.fog.func == 1 || d.fog.func == 3)
        Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0xF1,
                                 "BP 0xF1: fog function %u, which the pipe does not have", d.fog.func);
    const uint32_t sizes = s.bp[0x22];
    d.lineWidth = float(sizes & 255) / 6.0f;
    d.pointSize = float(sizes >> 8 & 255) / 6.0f;
    d.lineTexOffset = TexOffset(sizes >> 16);
    d.pointTexOffset = TexOffset(sizes >> 19);
    d.lineOffsetCoords = d.pointOffsetCoords = 0;
    for (int n = 0; n < 8; ++n)
    {
        d.lineOffsetCoords |= uint8_t((s.bp[0x30 + 2 * n] >> 18 & 1) << n);
        d.pointOffsetCoords |= uint8_t((s.bp[0x30 + 2 * n] >> 19 & 1) << n);
    }
    d.depthFormat = 0xFF;
    if (pixelFormat == GX_PF_RGB565_Z16)
    {
        d.depthFormat = uint8_t(s.bp[0x43] >> 3 & 7);
        if (d.depthFormat > 3)
        {
            Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x43,
                                     "BP 0x43: 16-bit depth format %u, which the pipe does not keep",
                                     d.depthFormat);
            d.depthFormat = 0;
        }
    }
    GXHostXfBeginDraw(s, &d.xf);
    if (d.xf.unperformedRegister)
        Decode_RecordUnperformed(GX_CMD_LOAD_XF, d.xf.unperformedRegister,
                                 "XF 0x%04X: a setting the transform unit does not carry out",
                                 d.xf.unperformedRegister);
    g_samplerTaken = 0;
    for (LodMemo& m : g_lodMemo)
        m.valid = m.pickValid = false;
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 2; ++k)
            d.texScale[n][k] = n < d.xf.numTexGens ? float((s.bp[0x30 + 2 * n + k] & 0xFFFF) + 1) : 0.0f;
    d.stages = int(s.bp[0x00] >> 10 & 15) + 1;
    d.anyTexture = false;
    d.anyIndirect = false;
    for (int st = 0; st < d.stages; ++st)
    {
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        d.stageCoord[st] = uint8_t(order >> 3 & 7);
        d.stage[st] = {};
        if (order >> 6 & 1)
        {
            d.stage[st] = TextureOf(s, int(order & 7), int(order >> 3 & 7));
            d.anyTexture = true;
        }
        for (const GXHostTexWindow*& w : d.window[st])
            w = nullptr;
        d.indirect[st] = GXHostIndirectStageOf(s, st);
        d.anyIndirect = d.anyIndirect || d.indirect[st].active;
    }
    d.indStages = int(s.bp[0x00] >> 16 & 7);
    d.indStages = d.indStages > 4 ? 4 : d.indStages;
    for (int i = 0; i < d.indStages; ++i)
    {
        d.indLookup[i] = GXHostIndirectLookupOf(s, i);
        d.ind[i] = TextureOf(s, d.indLookup[i].map, d.indLookup[i].coord);
    }
    for (int st = 0; st < d.stages; ++st)
    {
        d.sameTexel[st] = uint8_t(st);
        const StageTex& t = d.stage[st];
        if (d.anyIndirect || !t.enabled || !t.readable)
            continue;
        for (int k = 0; k < st; ++k)
            if (d.stage[k].enabled && d.stage[k].readable && d.stage[k].sampler == t.sampler &&
                d.stage[k].coord == t.coord)
            {
                d.sameTexel[st] = uint8_t(k);
                break;
            }
    }
    d.lodCoords = 0;
    for (int st = 0; st < d.stages; ++st)
        if (d.stage[st].readable && d.stage[st].lod)
            d.lodCoords |= uint8_t(1u << (d.anyIndirect ? d.stageCoord[st] : d.stage[st].coord));
    for (int i = 0; i < d.indStages; ++i)
        if (d.ind[i].readable && d.ind[i].lod)
            d.lodCoords |= uint8_t(1u << d.ind[i].coord);
    d.blend = s.bp[0x41];
    d.alphaCompare = s.bp[0xF3];
    d.zmode = s.bp[0x40];
    d.zBefore = s.bp[0x43] >> 6 & 1;
    d.hasAlpha = (s.bp[0x43] & 7) == GX_PF_RGBA6_Z24;
    d.constAlpha = s.bp[0x42];
    const uint32_t zfunc = d.zmode >> 1 & 7;
    d.depthOn = (d.zmode & 1) && (zfunc != 7 || (d.zmode >> 4 & 1));
    const uint32_t bm = d.blend;
    d.blendKind = (bm & 1)        ? ((bm >> 11 & 1)                             ? BLEND_SUBTRACT
                                     : (bm >> 8 & 7) == 4 && (bm >> 5 & 7) == 5 ? BLEND_SOURCE_ALPHA
                                                                                : BLEND_FACTORS)
                  : (bm >> 1 & 1) ? BLEND_LOGIC
                                  : BLEND_REPLACE;
    d.factors = FactorPlanOf(bm);
    if (d.alphaCompare != g_alphaPassWord)
    {
        for (int a = 0; a < 256; ++a)
            g_alphaPass[a] = AlphaCompareOf(d.alphaCompare, a);
        g_alphaPassWord = d.alphaCompare;
    }
    d.tev = d.anyIndirect ? TevDirect{} : TevDirectOf(s);
    if (++g_tevGeneration == 0) // every entry is stale once the count wraps
    {
        memset(g_tevCache, 0, sizeof(g_tevCache));
        memset(g_tevSmall, 0, sizeof(g_tevSmall));
        g_tevGeneration = 1;
    }
    ++g_draws;
    return true;
}

void gx_internal::Raster_Vertex(const GXHostVertex& vertex)
{
    Assembly& a = g_assembly;
    const uint32_t i = a.count++;
    switch (g_draw.primitive)
    {
    case GX_CMD_DRAW_QUADS:
    {
        TransformVertex(vertex, &a.v[i & 3]);
        if ((i & 3) == 3)
        {
            const ClipVtx* c[4] = {&a.v[0], &a.v[1], &a.v[2], &a.v[3]};
            Polygon(c, 4);
        }
        break;
    }
    case GX_CMD_DRAW_TRIANGLES:
    {
        TransformVertex(vertex, &a.v[i % 3]);
        if (i % 3 == 2)
        {
            const ClipVtx* c[3] = {&a.v[0], &a.v[1], &a.v[2]};
            Polygon(c, 3);
        }
        break;
    }
    case GX_CMD_DRAW_TRIANGLE_STRIP:
    {
        // Every other triangle of a strip is taken the other way round, so that all keep one winding.
        TransformVertex(vertex, &a.v[i % 3]);
        if (i >= 2)
        {
            const ClipVtx* first = &a.v[(i - 2) % 3];
            const ClipVtx* second = &a.v[(i - 1) % 3];
            const ClipVtx* c[3] = {i & 1 ? second : first, i & 1 ? first : second, &a.v[i % 3]};
            Polygon(c, 3);
        }
        break;
    }
    case GX_CMD_DRAW_TRIANGLE_FAN:
    {
        // The fan's first vertex in v[3], the last two in v[0] and v[1].
        ClipVtx* at = i == 0 ? &a.v[3] : &a.v[i & 1];
        TransformVertex(vertex, at);
        if (i >= 2)
        {
            const ClipVtx* c[3] = {&a.v[3], &a.v[(i - 1) & 1], at};
            Polygon(c, 3);
        }
        break;
    }
    case GX_CMD_DRAW_LINES:
        TransformVertex(vertex, &a.v[i & 1]);
        if (i & 1)
            Line(a.v[0], a.v[1]);
        break;
    case GX_CMD_DRAW_LINE_STRIP:
        TransformVertex(vertex, &a.v[i & 1]);
        if (i >= 1)
            Line(a.v[(i - 1) & 1], a.v[i & 1]);
        break;
    default:
        TransformVertex(vertex, &a.v[0]);
        Point(a.v[0]);
        break;
    }
}

void gx_internal::Raster_EndDraw()
{
    g_assembly.count = 0;
}

void gx_internal::Raster_Copy(const GXHostState& s)
{
    const uint32_t ctl = s.bp[0x52];
    const int left = int(s.bp[0x49] & 0x3FF), top = int(s.bp[0x49] >> 10 & 0x3FF);
    const int width = int(s.bp[0x4A] & 0x3FF) + 1, height = int(s.bp[0x4A] >> 10 & 0x3FF) + 1;
    if (ctl >> 14 & 1)
    {
        // The display copy: the source rectangle from the image's top left. The image is the display
        // buffer's before the video encoder: the vertical filter is the display's, not applied here;
        // another vertical scale than one is not carried out.
        if (ctl >> 10 & 1)
            Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x52,
                                     "BP 0x52: a display copy scaled vertically by 256/%u",
                                     s.bp[0x4E] & 0x1FF);
        if (ctl >> 7 & 3)
            Decode_RecordUnperformed(GX_CMD_LOAD_BP, 0x52, "BP 0x52: a display copy with gamma %u",
                                     ctl >> 7 & 3);
        // Outside the frame buffer, and past the source, the image is black.
        const int rows = std::min(height, H), cols = std::min(width, W);
        const int xFrom = std::max(0, -left), xTo = std::min(cols, W - left);
        for (int y = 0; y < H; ++y)
        {
            uint8_t* dst = g_image.rgb[y][0];
            if (y >= rows || top + y < 0 || top + y >= H || xFrom >= xTo)
            {
                memset(dst, 0, sizeof(g_image.rgb[y]));
                continue;
            }
            memset(dst, 0, 3 * size_t(xFrom));
            const uint8_t* src = g_efb.color[top + y][left];
            int x = xFrom;
            // Four pixels at a time: their colours packed from four words into three.
            static_assert(std::endian::native == std::endian::little);
            for (; x + 4 <= xTo; x += 4)
            {
                uint32_t p[4], out[3];
                memcpy(p, src + 4 * x, 16);
                out[0] = (p[0] & 0xFFFFFF) | p[1] << 24;
                out[1] = (p[1] >> 8 & 0xFFFF) | p[2] << 16;
                out[2] = (p[2] >> 16 & 0xFF) | p[3] << 8;
                memcpy(dst + 3 * x, out, 12);
            }
            for (; x < xTo; ++x)
                memcpy(dst + 3 * x, src + 4 * x, 3);
            memset(dst + 3 * xTo, 0, 3 * size_t(W - xTo));
        }
        ++g_frames;
        if (g_sink)
            g_sink(g_image, g_frames, g_sinkUser);
    }
    else
        CopyToTexture(s, left, top, width, height);
    if (ctl >> 11 & 1)
    {
        const uint8_t color[4] = {uint8_t(s.bp[0x4F] & 255), uint8_t(s.bp[0x50] >> 8 & 255),
                                  uint8_t(s.bp[0x50] & 255),
                                  uint8_t((s.bp[0x43] & 7) == GX_PF_RGBA6_Z24 ? s.bp[0x4F] >> 8 & 255 : 255)};
        Fill(left, top, left + width, top + height, color, s.bp[0x51] & GX_HOST_EFB_DEPTH_MAX);
    }
}

bool GXHostRasterDirectTev(const GXHostState& s, const GXHostTevInput& in, GXColor* out)
{
    const TevDirect t = TevDirectOf(s);
    if (!t.on)
        return false;
    const GXColor texel = s.bp[0x28] >> 6 & 1 ? in.texel[0] : GXColor{255, 255, 255, 255};
    const GXColor raster = t.channel < 2 ? in.raster[t.channel] : GXColor{0, 0, 0, 0};
    *out = ApplyTevDirect(t, texel, raster);
    return true;
}

// ---- controls ------------------------------------------------------------------------------------------

void GXHostRasterEnable(bool enable)
{
    g_enabled = enable;
    if (!enable)
        return;
    const uint8_t black[4] = {0, 0, 0, 255};
    Fill(0, 0, W, H, black, GX_HOST_EFB_DEPTH_MAX);
    memset(&g_image, 0, sizeof(g_image));
    GXHostClearWindowCache();
    g_frames = 0;
    g_draws = 0;
}

bool GXHostRasterEnabled()
{
    return g_enabled;
}

void GXHostSetFrameSink(GXHostFrameSink sink, void* user)
{
    g_sink = sink;
    g_sinkUser = user;
}

GXColor GXHostEfbColor(int x, int y)
{
    if (x < 0 || x >= W || y < 0 || y >= H)
        return {0, 0, 0, 0};
    const uint8_t* p = g_efb.color[y][x];
    return {p[0], p[1], p[2], p[3]};
}

uint32_t GXHostEfbDepth(int x, int y)
{
    return x < 0 || x >= W || y < 0 || y >= H ? 0 : g_efb.depth[y][x];
}

const GXHostFrameImage& GXHostLastFrameImage()
{
    return g_image;
}

uint32_t GXHostRasterFrameCount()
{
    return g_frames;
}

uint32_t GXHostRasterDrawCount()
{
    return g_draws;
}
