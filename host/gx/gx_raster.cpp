// The software rasteriser of the 2-D path over the decoded state. Plain float arithmetic for positions,
// coordinates and weights; coverage in integers of sixteenths of a pixel with one fill rule (pixel
// centres, top-left edges); integer arithmetic for texels, stages and blending: a frame has the same
// pixels on every x86-64. A row walks only the span its edges cover; textures are read through windows of
// decoded texels kept across draws; the 2-D path's common stage set-ups and blends are done directly, with
// the evaluator's and the blender's bits.
#include "host/gx/gx_raster.h"

#include "host/gx/gx_internal.h"
#include "host/gx/gx_texdecode.h"
#include "host/gx/gx_xf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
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

struct StageTex
{
    bool enabled;
    bool readable;
    bool bilinear;
    uint8_t coord;
    GXHostTexture tex;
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

struct DrawSetup
{
    const GXHostState* state;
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
    StageTex ind[4];
    bool anyIndirect;
    int numColors;
    uint32_t blend;
    uint32_t alphaCompare;
    uint32_t zmode;
    bool zBefore;
    bool depthOn; // a depth test that can fail or a depth write: ALWAYS without update does nothing
    bool hasAlpha;
    uint32_t constAlpha;
    uint8_t blendKind;
    TevDirect tev;
    // The primitive's decoded texture windows by stage (null: sampled from the image).
    const GXHostTexWindow* window[16];
};
DrawSetup g_draw;

// Which of the alpha values pass the draw's two comparisons, for the compare word `alphaPassWord`.
uint32_t g_alphaPassWord = ~0u;
bool g_alphaPass[256];

// The primitive being drawn's texture windows, by stage.
GXHostTexWindow g_windows[16];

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

StageTex TextureOf(const GXHostState& s, int map, int coord)
{
    StageTex t = {};
    t.enabled = true;
    t.coord = uint8_t(coord & 7);
    const GXHostTexMap& m = s.texMaps[map & 7];
    if (!m.loaded || !GXHostTexFormatKnown(m.format) || m.width == 0 || m.height == 0)
        return t;
    const uint32_t bytes = GXHostTexLevelBytes(m.format, m.width, m.height);
    const auto* image = static_cast<const uint8_t*>(GXHostHostPointer(m.image, bytes));
    if (!image)
        return t;
    t.readable = true;
    t.tex = {image, bytes, m.width, m.height, m.format, m.wrapS, m.wrapT};
    // Only the largest level is sampled, through the magnification filter: the 2-D path draws its images
    // at about their size.
    t.bilinear = m.magFilt == GX_LINEAR;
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
    const uint8_t* in[2] = {&texel.r, &raster.r};
    auto product = [](int b, int c) { return uint8_t((b * (c + (c >> 7)) + 128) >> 8); };
    GXColor out;
    uint8_t* o = &out.r;
    for (int ch = 0; ch < 3; ++ch)
        o[ch] = t.colorProduct ? product(in[t.colorB][ch], in[t.colorC][ch]) : in[t.colorB][ch];
    o[3] = t.alphaProduct ? product(in[t.alphaB][3], in[t.alphaC][3]) : in[t.alphaB][3];
    return out;
}

// ---- per pixel ---------------------------------------------------------------------------------------

bool AlphaPasses(uint32_t func, int a, int ref)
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

bool DepthPasses(uint32_t func, uint32_t z, uint32_t stored)
{
    return AlphaPasses(func, int(z), int(stored));
}

// The four channels' factor `f`: for the source, 2 and 3 name the destination's colour; for the
// destination, the source's.
inline void Factors(uint32_t f, bool isSource, const int src[4], const int dst[4], int out[4])
{
    const int* other = isSource ? dst : src;
    switch (f & 7)
    {
    case 0:
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    case 1:
        out[0] = out[1] = out[2] = out[3] = 255;
        return;
    case 2:
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = other[ch];
        return;
    case 3:
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = 255 - other[ch];
        return;
    case 4:
        out[0] = out[1] = out[2] = out[3] = src[3];
        return;
    case 5:
        out[0] = out[1] = out[2] = out[3] = 255 - src[3];
        return;
    case 6:
        out[0] = out[1] = out[2] = out[3] = dst[3];
        return;
    default:
        out[0] = out[1] = out[2] = out[3] = 255 - dst[3];
        return;
    }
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
};

inline PixelWrite PixelWriteOf(const DrawSetup& d)
{
    return {(d.blend >> 3 & 1) != 0, (d.blend >> 4 & 1) && d.hasAlpha, d.hasAlpha,
            (d.constAlpha >> 8 & 1) != 0, uint8_t(d.constAlpha & 255)};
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

// Any blend kind but the two common ones.
void BlendOther(uint8_t* px, const PixelWrite& w, GXColor c)
{
    const DrawSetup& d = g_draw;
    const int src[4] = {c.r, c.g, c.b, c.a};
    // Without an alpha channel the frame's alpha is one: colour writes keep it so.
    const int dst[4] = {px[0], px[1], px[2], d.hasAlpha ? px[3] : 255};
    int out[4];
    const uint32_t bm = d.blend;
    switch (d.blendKind)
    {
    case BLEND_FACTORS:
    {
        int sf[4], df[4];
        Factors(bm >> 8, true, src, dst, sf);
        Factors(bm >> 5, false, src, dst, df);
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = Clamp8((src[ch] * sf[ch] + dst[ch] * df[ch] + 127) / 255);
        break;
    }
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

struct Vtx
{
    float x, y, z;
    float color[2][4];
    float tex[8][2]; // texels
};

void TransformVertex(const GXHostVertex& in, Vtx* out)
{
    const DrawSetup& d = g_draw;
    const GXHostState& s = *d.state;
    const uint32_t base = uint32_t(in.posMtx & 63) * 4;
    float eye[3];
    for (int r = 0; r < 3; ++r)
        eye[r] = MemFloat(s, base + 4 * r) * in.pos[0] + MemFloat(s, base + 4 * r + 1) * in.pos[1] +
                 MemFloat(s, base + 4 * r + 2) * in.pos[2] + MemFloat(s, base + 4 * r + 3);
    const float cx = d.proj[0] * eye[0] + d.proj[1];
    const float cy = d.proj[2] * eye[1] + d.proj[3];
    const float cz = d.proj[4] * eye[2] + d.proj[5];
    out->x = cx * d.viewport[0] + d.viewport[3] - SCREEN_BIAS - float(d.offset[0]);
    out->y = cy * d.viewport[1] + d.viewport[4] - SCREEN_BIAS - float(d.offset[1]);
    out->z = cz * d.viewport[2] + d.viewport[5];
    GXHostXfOut xf;
    GXHostXfVertex(d.xf, in, &xf);
    memcpy(out->color, xf.color, sizeof(out->color));
    for (int n = 0; n < 8; ++n)
    {
        out->tex[n][0] = xf.tex[n][0] * d.texScale[n][0];
        out->tex[n][1] = xf.tex[n][1] * d.texScale[n][1];
    }
}

// The key is what the draw's stages read: the texels of its stages and the two colours (the rest of the
// input stays zero).
GXColor Evaluate(const GXHostState& s, const GXHostTevInput& in)
{
    const int stages = g_draw.stages;
    uint64_t raster;
    memcpy(&raster, in.raster, sizeof(raster));
    uint64_t h = (0x9E3779B97F4A7C15ull ^ raster) * 0xBF58476D1CE4E5B9ull;
    for (int st = 0; st < stages; ++st)
    {
        uint32_t texel;
        memcpy(&texel, &in.texel[st], sizeof(texel));
        h = (h ^ texel) * 0xBF58476D1CE4E5B9ull;
    }
    TevCacheEntry& e = g_tevCache[(h ^ h >> 29) % TEV_CACHE_ENTRIES];
    if (e.generation == g_tevGeneration && memcmp(e.in.raster, in.raster, sizeof(in.raster)) == 0 &&
        memcmp(e.in.texel, in.texel, sizeof(in.texel[0]) * size_t(stages)) == 0)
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
};

// Rasterised colour c at weights l0-l2. Weights sum to one within a few parts in 10^7 (the edge values
// sum to twice the area exactly), so a colour the same at all three vertices rounds to itself.
inline GXColor RasterAt(const TriangleShade& t, int c, float l0, float l1, float l2)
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

inline GXColor SampleStage(const StageTex& t, const GXHostTexWindow* window, float s, float tc)
{
    return window ? GXHostSampleWindow(t.tex, *window, s, tc, t.bilinear)
                  : GXHostSampleTexture(t.tex, s, tc, t.bilinear);
}

// What the stages give at weights l0-l2 of the triangle: its colours and coordinates interpolated, its
// textures sampled.
GXColor ShadeStages(const TriangleShade& tri, float l0, float l1, float l2)
{
    const DrawSetup& d = g_draw;
    const GXHostState& s = *d.state;
    const Vtx* v = tri.v;
    auto lerp = [&](float a, float b, float c) { return a * l0 + b * l1 + c * l2; };
    auto coordAt = [&](int n, float* st)
    {
        st[0] = lerp(v[0].tex[n][0], v[1].tex[n][0], v[2].tex[n][0]);
        st[1] = lerp(v[0].tex[n][1], v[1].tex[n][1], v[2].tex[n][1]);
    };
    if (d.tev.on)
    {
        GXColor texel = {255, 255, 255, 255};
        const StageTex& t = d.stage[0];
        if (d.tev.readsTexel && t.enabled && t.readable)
        {
            float c[2];
            coordAt(t.coord, c);
            texel = SampleStage(t, d.window[0], c[0], c[1]);
        }
        GXColor raster = {0, 0, 0, 0};
        if (d.tev.readsRaster && d.tev.channel < 2 && d.tev.channel < d.xf.numColors)
            raster = RasterAt(tri, d.tev.channel, l0, l1, l2);
        return ApplyTevDirect(d.tev, texel, raster);
    }
    GXHostTevInput in;
    memset(&in, 0, sizeof(in));
    for (int c = 0; c < d.xf.numColors && c < 2; ++c)
        in.raster[c] = RasterAt(tri, c, l0, l1, l2);
    GXColor indirect[4] = {};
    for (int i = 0; i < d.indStages; ++i)
        if (d.ind[i].readable)
        {
            float st[2];
            coordAt(d.ind[i].coord, st);
            indirect[i] = GXHostSampleTexture(d.ind[i].tex, st[0], st[1], d.ind[i].bilinear);
        }
    for (int st = 0; st < d.stages; ++st)
    {
        const StageTex& t = d.stage[st];
        if (!t.enabled)
            continue;
        if (!t.readable)
        {
            in.texel[st] = {255, 255, 255, 255};
            continue;
        }
        float c[2];
        coordAt(t.coord, c);
        if (d.anyIndirect)
        {
            float ds, dt;
            GXHostIndirectOffset(s, st, indirect[s.bp[0x10 + st] & 3], &ds, &dt);
            c[0] += ds;
            c[1] += dt;
        }
        in.texel[st] = SampleStage(t, d.window[st], c[0], c[1]);
    }
    return Evaluate(s, in);
}

// One pixel at barycentric weights l0-l2 of the triangle.
void Shade(int x, int y, const TriangleShade& tri, float l0, float l1, float l2)
{
    const DrawSetup& d = g_draw;
    const Vtx* v = tri.v;
    uint32_t z = 0;
    uint32_t* stored = nullptr;
    const bool zUpdate = d.zmode >> 4 & 1;
    if (d.depthOn)
    {
        const float zf = v[0].z * l0 + v[1].z * l1 + v[2].z * l2;
        z = !(zf > 0.0f) ? 0u : zf >= 16777215.0f ? GX_HOST_EFB_DEPTH_MAX : uint32_t(zf);
        stored = &g_efb.depth[y][x];
        if (d.zBefore)
        {
            if (!DepthPasses(d.zmode >> 1, z, *stored))
                return;
            if (zUpdate)
                *stored = z;
        }
    }
    const GXColor out = tri.flat ? *tri.flat : ShadeStages(tri, l0, l1, l2);
    if (!AlphaComparePasses(out.a))
        return;
    if (stored && !d.zBefore)
    {
        if (!DepthPasses(d.zmode >> 1, z, *stored))
            return;
        if (zUpdate)
            *stored = z;
    }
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
    const GXHostTexWindow& window = *d.window[0];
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
            const GXColor* p = texels + size_t(j) * width + i;
            c[0] = p[0];
            c[1] = p[1];
            c[2] = p[width];
            c[3] = p[width + 1];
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

SpanFn TexturedSpanFor(uint8_t kind)
{
    return kind == BLEND_REPLACE        ? TexturedSpan<BLEND_REPLACE>
           : kind == BLEND_SOURCE_ALPHA ? TexturedSpan<BLEND_SOURCE_ALPHA>
                                        : TexturedSpan<BLEND_FACTORS>;
}

void Triangle(const Vtx& a, const Vtx& b, const Vtx& c)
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
    // Wound either way: the rasteriser draws both faces of the 2-D path.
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
    {
        tri.stepX[i] = stepX[i];
        tri.bias[i] = bias[i];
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
    else if (tri.constantColors && !d.anyTexture)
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
    const bool direct = tri.flat && !d.depthOn && AlphaComparePasses(flatColor.a);
    SpanFn span = ShadedSpan;
    if (direct)
        span = FlatSpanFor(d.blendKind);
    else if (!tri.flat && tri.constantColors && !d.depthOn && d.tev.on && d.tev.readsTexel &&
             d.stage[0].enabled && d.stage[0].readable && d.window[0] && !d.window[0]->wholeS &&
             !d.window[0]->wholeT)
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
        d.window[st] = nullptr;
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
        float slo = v[0].tex[t.coord][0], shi = slo, tlo = v[0].tex[t.coord][1], thi = tlo;
        bool bounded = true;
        for (int i = 0; i < count; ++i)
        {
            const float sv = v[i].tex[t.coord][0], tv = v[i].tex[t.coord][1];
            bounded = bounded && std::fabs(sv) <= COORD_LIMIT && std::fabs(tv) <= COORD_LIMIT;
            slo = std::min(slo, sv), shi = std::max(shi, sv);
            tlo = std::min(tlo, tv), thi = std::max(thi, tv);
        }
        if (!bounded)
            continue;
        const int s0 = int(std::floor(slo)) - 2, s1 = int(std::floor(shi)) + 2;
        const int t0 = int(std::floor(tlo)) - 2, t1 = int(std::floor(thi)) + 2;
        if (double(GXHostTexWindowTexels(t.tex, s0, s1, t0, t1)) > limit)
            continue;
        if (GXHostCachedWindow(t.tex, s0, s1, t0, t1, !anyWindow, &g_windows[st]))
        {
            d.window[st] = &g_windows[st];
            anyWindow = true;
        }
    }
}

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

// The texel (x, y) of an 8 × 4-tiled byte-per-texel texture whose rows of tiles are `stride` 32-byte
// lines apart.
inline uint32_t Tiled8x4(uint32_t x, uint32_t y, uint32_t stride)
{
    return y / 4 * stride * 32 + x / 8 * 32 + y % 4 * 8 + x % 8;
}
} // namespace

// ---- the decoder's hooks -----------------------------------------------------------------------------

bool gx_internal::Raster_On()
{
    return g_enabled;
}

bool gx_internal::Raster_BeginDraw(const GXHostState& s)
{
    DrawSetup& d = g_draw;
    if (s.xf[0x26] != 1) // only the orthographic projection of the 2-D path
        return false;
    if ((s.bp[0x00] >> 14 & 3) == 3) // every face culled
        return false;
    d.state = &s;
    for (int i = 0; i < 6; ++i)
    {
        d.proj[i] = XfFloat(s, 0x20 + i);
        d.viewport[i] = XfFloat(s, 0x1A + i);
    }
    d.offset[0] = s.scissorOffset[0];
    d.offset[1] = s.scissorOffset[1];
    const uint32_t tl = s.bp[0x20], br = s.bp[0x21];
    d.clip[0] = int(tl >> 12 & 0x7FF) - SCREEN_ORIGIN - d.offset[0];
    d.clip[1] = int(tl & 0x7FF) - SCREEN_ORIGIN - d.offset[1];
    d.clip[2] = int(br >> 12 & 0x7FF) - SCREEN_ORIGIN + 1 - d.offset[0];
    d.clip[3] = int(br & 0x7FF) - SCREEN_ORIGIN + 1 - d.offset[1];
    d.clip[0] = d.clip[0] < 0 ? 0 : d.clip[0];
    d.clip[1] = d.clip[1] < 0 ? 0 : d.clip[1];
    d.clip[2] = d.clip[2] > W ? W : d.clip[2];
    d.clip[3] = d.clip[3] > H ? H : d.clip[3];
    if (d.clip[0] >= d.clip[2] || d.clip[1] >= d.clip[3])
        return false;
    GXHostXfBeginDraw(s, &d.xf);
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 2; ++k)
            d.texScale[n][k] = n < d.xf.numTexGens ? float((s.bp[0x30 + 2 * n + k] & 0xFFFF) + 1) : 0.0f;
    d.stages = int(s.bp[0x00] >> 10 & 15) + 1;
    d.anyTexture = false;
    for (int st = 0; st < d.stages; ++st)
    {
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        d.stage[st] = {};
        if (order >> 6 & 1)
        {
            d.stage[st] = TextureOf(s, int(order & 7), int(order >> 3 & 7));
            d.anyTexture = true;
        }
        d.window[st] = nullptr;
    }
    d.indStages = int(s.bp[0x00] >> 16 & 7);
    d.indStages = d.indStages > 4 ? 4 : d.indStages;
    d.anyIndirect = false;
    for (int i = 0; i < d.indStages; ++i)
    {
        const uint32_t order = s.bp[0x27] >> (6 * i);
        d.ind[i] = TextureOf(s, int(order & 7), int(order >> 3 & 7));
    }
    for (int st = 0; st < d.stages; ++st)
        if (s.bp[0x10 + st] >> 9 & 15)
            d.anyIndirect = true;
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
        g_tevGeneration = 1;
    }
    ++g_draws;
    return true;
}

void gx_internal::Raster_Primitive(const GXHostVertex* v, int count)
{
    Vtx t[4];
    for (int i = 0; i < count; ++i)
        TransformVertex(v[i], &t[i]);
    MakeWindows(t, count);
    Triangle(t[0], t[1], t[2]);
    if (count == 4)
        Triangle(t[0], t[2], t[3]);
}

void gx_internal::Raster_Copy(const GXHostState& s)
{
    const uint32_t ctl = s.bp[0x52];
    const int left = int(s.bp[0x49] & 0x3FF), top = int(s.bp[0x49] >> 10 & 0x3FF);
    const int width = int(s.bp[0x4A] & 0x3FF) + 1, height = int(s.bp[0x4A] >> 10 & 0x3FF) + 1;
    auto at = [](int x, int y) -> const uint8_t*
    {
        static const uint8_t outside[4] = {0, 0, 0, 255};
        return x >= 0 && x < W && y >= 0 && y < H ? g_efb.color[y][x] : outside;
    };
    if (ctl >> 14 & 1)
    {
        // The display copy: the source rectangle from the image's top left; the vertical filter and
        // scale are not applied.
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
    {
        const uint32_t format = (ctl >> 4 & 7) | (ctl >> 3 & 1) << 3;
        const bool intensity = ctl >> 15 & 1, half = ctl >> 9 & 1;
        const bool i8 = intensity && format == 1, r8 = !intensity && format == 8;
        const uint32_t stride = s.bp[0x4D] & 0x3FF;
        const int dw = half ? width / 2 : width, dh = half ? height / 2 : height;
        const uint32_t bytes = uint32_t((dh + 3) / 4) * stride * 32;
        auto* dest = (i8 || r8) && dw > 0 && dh > 0 && bytes > 0
                         ? static_cast<uint8_t*>(GXHostHostPointer(s.bp[0x4B] << 5, bytes))
                         : nullptr;
        if (dest)
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw && uint32_t(x) / 8 < stride; ++x)
                {
                    int c[3];
                    if (half)
                        for (int ch = 0; ch < 3; ++ch)
                            c[ch] =
                                (at(left + 2 * x, top + 2 * y)[ch] + at(left + 2 * x + 1, top + 2 * y)[ch] +
                                 at(left + 2 * x, top + 2 * y + 1)[ch] +
                                 at(left + 2 * x + 1, top + 2 * y + 1)[ch] + 2) >>
                                2;
                    else
                        for (int ch = 0; ch < 3; ++ch)
                            c[ch] = at(left + x, top + y)[ch];
                    // Intensity as the copy's colour conversion gives it: studio-range luma.
                    const int v = i8 ? Clamp8(((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16) : c[0];
                    dest[Tiled8x4(uint32_t(x), uint32_t(y), stride)] = uint8_t(v);
                }
    }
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
