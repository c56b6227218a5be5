// The texture unit of the host's rasteriser: texels read out of the console's tile layouts (I4, I8, IA4,
// IA8, RGB565, RGB5A3, RGBA8, CMPR, and the palette formats C4, C8 and C14X2 through a lookup table in
// texture memory), mip levels found in the image, and the sampler's filters: point and bilinear within a
// level with clamped, repeated or mirrored coordinates, the level chosen by the level of detail with its
// bias and clamps, and the blend of two levels. Integer arithmetic past the texel position, so that a
// sample has the same bits on every x86-64.
#pragma once

#include "host/gx/gx_control.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

// One level of a texture as the sampler reads it. `bytes` bounds every read: a texel past it reads as
// transparent black, never outside the image.
struct GXHostTexture
{
    const uint8_t* image;
    uint32_t bytes;
    uint16_t width;
    uint16_t height;
    uint8_t format; // GXTexFmt
    uint8_t wrapS;  // GXTexWrapMode
    uint8_t wrapT;
    uint8_t tlutFormat = 0; // GXTlutFmt of the palette formats' entries
    // The palette formats' lookup table: `tlutEntries` big-endian 16-bit entries as texture memory holds
    // them. An index at or past the last (or any index, with no table) reads transparent black.
    const uint8_t* tlut = nullptr;
    uint32_t tlutEntries = 0;
};

// Whether the decoder reads `format`.
bool GXHostTexFormatKnown(uint32_t format);

// The bytes one level of width × height texels takes in its tile layout (0 for a format not read).
uint32_t GXHostTexLevelBytes(uint32_t format, uint32_t width, uint32_t height);

// Level `level` (0 the largest) of the mip chain at `image`: its size halves down to 1 × 1 and its bytes
// follow the larger levels'. False when the level lies past `bytes`, past the chain's 1 × 1 level, or the
// format is not read.
bool GXHostTexLevel(const GXHostTexture& base, uint32_t level, GXHostTexture* out);

// The texel (x, y) of `tex`, inside its size: I formats give the intensity to all four channels, IA
// formats their alpha too, RGB565 an alpha of 255, CMPR's fourth colour of a block whose first colour is
// not the larger one is transparent black. The palette formats give their entry as its table's format
// reads it: IA8 (alpha in the high byte) as an IA texel, RGB565 and RGB5A3 as those texels.
GXColor GXHostDecodeTexel(const GXHostTexture& tex, uint32_t x, uint32_t y);

// A sample at (s, t) in texels (texel centres at halves), after the wrap modes; bilinear weights are
// taken to 1/256 of a texel.
GXColor GXHostSampleTexture(const GXHostTexture& tex, float s, float t, bool bilinear);

// A rectangle of a texture's texels decoded for one primitive, so that its samples read them in place of
// the tiles. Each axis either holds the columns (rows) `x0` … `x0 + width − 1` as the sampler names them
// before wrapping, or, when `wholeS` (`wholeT`), every column of the texture by its wrapped coordinate.
// Rows of `width` texels.
struct GXHostTexWindow
{
    const GXColor* texels;
    int x0, y0;
    int width, height;
    bool wholeS, wholeT;
};

// The texels of the window GXHostDecodeWindow makes for these columns and rows.
uint64_t GXHostTexWindowTexels(const GXHostTexture& tex, int s0, int s1, int t0, int t1);

// Decodes the window of `tex` that covers the unwrapped columns s0 … s1 and rows t0 … t1 into `storage`
// (room for `capacity` texels). False, with nothing decoded, when the texture is empty or the window
// does not fit.
bool GXHostDecodeWindow(const GXHostTexture& tex, int s0, int s1, int t0, int t1, GXColor* storage,
                        uint32_t capacity, GXHostTexWindow* out);

// The sampler's arithmetic, inline so that a rasteriser's pixel loop can take it in.
namespace gx_texdecode
{
inline int Wrap(int c, int size, uint8_t mode)
{
    // Every mode keeps a coordinate inside the texture as it is, without the divisions below.
    if (unsigned(c) < unsigned(size))
        return c;
    // Textures are mostly powers of two in size, where the remainder is the low bits.
    if (mode == GX_REPEAT)
        return (size & (size - 1)) == 0 ? c & (size - 1) : ((c % size) + size) % size;
    if (mode == GX_MIRROR)
    {
        const int period = 2 * size, p = ((c % period) + period) % period;
        return p < size ? p : period - 1 - p;
    }
    return c < 0 ? 0 : c >= size ? size - 1 : c;
}

// A texel position far outside any texture (or not a number) is brought near it first, so that
// float-to-int stays defined; wrapping there gives what it would have given.
inline float Bounded(float v)
{
    if (!(v > -1048576.0f))
        return -1048576.0f;
    return v > 1048576.0f ? 1048576.0f : v;
}

// floor() without the C library's call: truncation is exact within the bound, then one step down for a
// negative fraction.
inline int FloorToInt(float v)
{
    const float b = Bounded(v);
    const int i = int(b);
    return float(i) > b ? i - 1 : i;
}

// The sampler over `fetch(x, y)`, which gives the texel of the unwrapped column x and row y, and
// `fetch4(x, y, c)`, which gives the four of columns x, x + 1 and rows y, y + 1 (c[0] … c[3]: (x, y),
// (x + 1, y), (x, y + 1), (x + 1, y + 1)). `InRange`: the caller knows the texture is not empty and s and t
// lie within ±2^19, where bringing them near the texture changes nothing.
template <bool InRange = false, class Fetch, class Fetch4>
[[gnu::always_inline]] inline GXColor Sample(const GXHostTexture& tex, float s, float t, bool bilinear,
                                             const Fetch& fetch, const Fetch4& fetch4)
{
    if (!InRange && (tex.width == 0 || tex.height == 0))
        return {0, 0, 0, 0};
    auto floorToInt = [](float f)
    {
        if constexpr (InRange)
        {
            const int i = int(f);
            return float(i) > f ? i - 1 : i;
        }
        else
            return FloorToInt(f);
    };
    if (!bilinear)
        return fetch(floorToInt(s), floorToInt(t));
    // Weights in 1/256 of a texel from the texel-centre grid.
    const float u = (InRange ? s : Bounded(s)) - 0.5f, v = (InRange ? t : Bounded(t)) - 0.5f;
    const int x0 = floorToInt(u), y0 = floorToInt(v);
    GXColor c[4];
    fetch4(x0, y0, c);
    uint32_t p[4];
    memcpy(p, c, sizeof(p));
    // Four equal texels give themselves: the weights sum to 65,536.
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3])
        return c[0];
    const int fx = int((u - float(x0)) * 256.0f) & 255, fy = int((v - float(y0)) * 256.0f) & 255;
    // Each channel is (Σ texel × weight + 32,768) / 65,536 with the weights (256 − fx or fx) × (256 − fy
    // or fy): the rows first, each texel pair × its two weights in one multiply-add (below 2^16), then the
    // rows × theirs in floats, exact since every product and sum is a whole number below 2^24.
    const __m128i zero = _mm_setzero_si128();
    auto widened = [&](uint32_t texel) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(texel)), zero); };
    const __m128i across = _mm_set1_epi32(fx << 16 | (256 - fx));
    const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi16(widened(p[0]), widened(p[1])), across);
    const __m128i bottom = _mm_madd_epi16(_mm_unpacklo_epi16(widened(p[2]), widened(p[3])), across);
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), _mm_set1_ps(float(256 - fy))),
                                             _mm_mul_ps(_mm_cvtepi32_ps(bottom), _mm_set1_ps(float(fy)))),
                                  _mm_set1_ps(32768.0f));
    const __m128i q = _mm_srli_epi32(_mm_cvttps_epi32(sum), 16);
    const uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), zero)));
    GXColor result;
    memcpy(&result, &out, sizeof(result));
    return result;
}

inline GXColor WrappedTexel(const GXHostTexture& tex, int x, int y)
{
    return GXHostDecodeTexel(tex, uint32_t(Wrap(x, tex.width, tex.wrapS)),
                             uint32_t(Wrap(y, tex.height, tex.wrapT)));
}

inline void WrappedTexels(const GXHostTexture& tex, int x, int y, GXColor* c)
{
    c[0] = WrappedTexel(tex, x, y);
    c[1] = WrappedTexel(tex, x + 1, y);
    c[2] = WrappedTexel(tex, x, y + 1);
    c[3] = WrappedTexel(tex, x + 1, y + 1);
}
} // namespace gx_texdecode

// A window kept across draws in fixed memory, found again by the texture, the window and the bytes its
// texels were decoded from, which are compared at every use: a texture changed in memory is decoded again
// whether or not the pipe's texture cache was invalidated. False when the window cannot be kept. With
// `mayEvict` false, every window handed out since the last call with it true stays in place (they are in
// use), and a window that finds no room is refused instead.
bool GXHostCachedWindow(const GXHostTexture& tex, int s0, int s1, int t0, int t1, bool mayEvict,
                        GXHostTexWindow* out);
// Forgets every kept window.
void GXHostClearWindowCache();

// The same sample as GXHostSampleTexture, its texels read from `window` where it holds them and from the
// image elsewhere.
inline GXColor GXHostSampleWindow(const GXHostTexture& tex, const GXHostTexWindow& window, float s, float t,
                                  bool bilinear)
{
    using namespace gx_texdecode;
    const GXColor* texels = window.texels;
    const unsigned width = unsigned(window.width), height = unsigned(window.height);
    auto column = [&](int x)
    { return unsigned(window.wholeS ? Wrap(x, tex.width, tex.wrapS) : x - window.x0); };
    auto row = [&](int y)
    { return unsigned(window.wholeT ? Wrap(y, tex.height, tex.wrapT) : y - window.y0); };
    return Sample(
        tex, s, t, bilinear,
        [&](int x, int y)
        {
            const unsigned i = column(x), j = row(y);
            return i < width && j < height ? texels[size_t(j) * width + i] : WrappedTexel(tex, x, y);
        },
        [&](int x, int y, GXColor* c)
        {
            const unsigned i0 = column(x), i1 = column(x + 1), j0 = row(y), j1 = row(y + 1);
            if (i0 < width && i1 < width && j0 < height && j1 < height)
            {
                c[0] = texels[size_t(j0) * width + i0];
                c[1] = texels[size_t(j0) * width + i1];
                c[2] = texels[size_t(j1) * width + i0];
                c[3] = texels[size_t(j1) * width + i1];
            }
            else
                WrappedTexels(tex, x, y, c);
        });
}

// ---- the sampler: levels of detail and mip maps ----------------------------------------------------------

// Levels of a mip chain the sampler keeps: 1,024 texels down to one.
constexpr int GX_HOST_TEX_LEVELS = 11;
// Levels of detail in 1/256 of a level, the steps the sampler works in.
constexpr int GX_HOST_LOD_ONE = 256;

// A texture map as its sampler reads it, taken once a draw: the levels its image holds and the filter and
// level-of-detail settings as the sampler's registers keep them (bias in steps of 1/32 of a level, within
// −4 … +3 31/32; the minimum and maximum in steps of 1/16, within 0 … 10).
struct GXHostSampler
{
    GXHostTexture level[GX_HOST_TEX_LEVELS]; // level 0 the largest
    // A level-0 texel coordinate times levelScale[n] is level n's (its size over level 0's).
    float levelScale[GX_HOST_TEX_LEVELS][2];
    uint8_t levels;  // levels the sampler reads: 1 without mip maps
    uint8_t minFilt; // GXTexFilter while the texture is minified
    uint8_t magFilt; // GX_NEAR or GX_LINEAR while it is magnified
    bool edgeLod;    // level of detail from the pixel's neighbours across and down, else its diagonals
    bool biasClamp;  // the biased level of detail never below that of the pixel's shorter axis
    int32_t lodBias, minLod, maxLod; // in 1/256 of a level
};

// The sampler of a texture whose level 0 is `base` (`base.bytes` covering the levels that follow) under
// the settings of `map` (its filters, mip-map flag, level-of-detail range, bias and clamps). The levels
// are those the image's bytes hold down to 1 × 1 and the maximum level of detail reaches (one without mip
// maps). False when `base` is empty or of a format not read.
bool GXHostMakeSampler(const GXHostTexture& base, const GXHostTexMap& map, GXHostSampler* out);

// The sampler of texture map `map` (0-7) of `state`: its image in GPU memory (as much of its mip chain as
// lies in the image's range; level 0 whole), its palette in the state's texture memory. False when the map
// is not loaded, its format is not read, or its level 0 lies outside the GPU-visible ranges.
bool GXHostSamplerOf(const GXHostState& state, int map, GXHostSampler* out);

namespace gx_texdecode
{
constexpr int32_t LOD_FLOOR = -32 * GX_HOST_LOD_ONE, LOD_CEILING = 32 * GX_HOST_LOD_ONE;

// The squaring's seven bits (see LodOfSquare) without the squarings, which a pixel would wait on twice a
// sample. They grow with the mantissa (each squaring keeps the order, and a 1 met earlier outweighs every
// bit after it), so they step up at most 127 times, at mantissas about 2^(k/128) apart, further apart
// than 2^15: each of the 256 ranges of the mantissa's top eight bits holds at most one step. A range keeps
// the bits at its start, the mantissa where they step and the bits from there (a table built by the
// squaring itself, which refuses to build if a range held two steps).
struct LodFractions
{
    uint8_t first[256], after[256];
    uint32_t step[256]; // past the range when the bits do not step within it
};
extern const LodFractions LOD_FRACTIONS;

// log2 of the length whose square is `squared`, in 1/256 of a level, below: log2 of the square in 1/128,
// its exponent, then its mantissa's seven bits, those that squaring the mantissa seven times gives (each
// square at or past 2 a 1, and halved). Zero, negative and subnormal squares give −32 levels, infinity and
// not-a-number +32; the result is held within both. Exposed so that tests hold it to the squaring.
int32_t LodOfSquare(float squared);

// LodOfSquare, inline for the rasteriser's pixel loops.
inline int32_t LodOfSquareSteps(float squared)
{
    const uint32_t bits = std::bit_cast<uint32_t>(squared);
    const int32_t exponent = int32_t(bits >> 23 & 0xFF);
    if (exponent == 0 || (bits >> 31))
        return LOD_FLOOR;
    if (exponent == 0xFF)
        return LOD_CEILING;
    const uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const uint32_t r = m >> 15 & 255;
    const int32_t fraction = m < LOD_FRACTIONS.step[r] ? LOD_FRACTIONS.first[r] : LOD_FRACTIONS.after[r];
    const int32_t lod = (exponent - 127) * 128 + fraction;
    return lod < LOD_FLOOR ? LOD_FLOOR : lod > LOD_CEILING ? LOD_CEILING : lod;
}
} // namespace gx_texdecode

// The level of detail of a pixel whose level-0 texel coordinates change by (dsdx, dtdx) one pixel right and
// by (dsdy, dtdy) one pixel down: log2 of the longer of the two steps (with edgeLod clear, of the two
// diagonal steps, each over its √2 pixels), to 1/256 of a level, below; plus the sampler's bias, held
// with biasClamp at or above the level of the shorter step. In −32 … +32; equal coordinates give −32.
float GXHostTextureLod(const GXHostSampler& sampler, float dsdx, float dtdx, float dsdy, float dtdy);

// What a sample at level of detail `lod` reads: the level of detail clamped to the sampler's minimum and
// maximum; at or below 0 the texture is magnified (level 0 through the magnification filter), above it
// minified through the minification filter: GX_NEAR and GX_LINEAR read level 0, the MIP_NEAR filters the
// nearest level, the MIP_LIN ones the two levels about it, weighted by the fraction, in 1/256 (a filter
// past GX_LIN_MIP_LIN reads as GX_NEAR). Levels are those the sampler holds; the last stands for any
// level of detail beyond it.
struct GXHostLevelPick
{
    uint8_t level[2];
    uint16_t weight; // of level[1], 0 … 255; 0 reads level[0] alone
    bool bilinear;   // within each level, else the nearest texel
};
GXHostLevelPick GXHostPickLevels(const GXHostSampler& sampler, float lod);

// The two above in steps of 1/256 of a level, as integers, inline for the rasteriser's pixel loops: the
// level of detail GXHostTextureLod gives is GXHostTextureLodSteps / 256 exactly, and GXHostPickLevels
// of it is GXHostPickLevelsSteps of the steps.
inline int32_t GXHostTextureLodSteps(const GXHostSampler& sm, float dsdx, float dtdx, float dsdy, float dtdy)
{
    float a, b;
    if (sm.edgeLod)
    {
        a = dsdx * dsdx + dtdx * dtdx;
        b = dsdy * dsdy + dtdy * dtdy;
    }
    else
    {
        // The diagonals' steps over their √2 pixels: half of their squares.
        const float s1 = dsdx + dsdy, t1 = dtdx + dtdy, s2 = dsdx - dsdy, t2 = dtdx - dtdy;
        a = (s1 * s1 + t1 * t1) * 0.5f;
        b = (s2 * s2 + t2 * t2) * 0.5f;
    }
    // Not-a-number compares as neither; it is taken as the longer step, at the ceiling.
    const bool aLonger = !(a < b);
    int32_t lod = gx_texdecode::LodOfSquareSteps(aLonger ? a : b) + sm.lodBias;
    if (sm.biasClamp)
    {
        const int32_t shorter = gx_texdecode::LodOfSquareSteps(aLonger ? b : a);
        lod = lod < shorter ? shorter : lod;
    }
    using gx_texdecode::LOD_CEILING, gx_texdecode::LOD_FLOOR;
    return lod < LOD_FLOOR ? LOD_FLOOR : lod > LOD_CEILING ? LOD_CEILING : lod;
}

inline GXHostLevelPick GXHostPickLevelsSteps(const GXHostSampler& sm, int32_t l)
{
    l = l < sm.minLod ? sm.minLod : l > sm.maxLod ? sm.maxLod : l;
    GXHostLevelPick pick = {{0, 0}, 0, false};
    if (l <= 0)
    {
        pick.bilinear = sm.magFilt == GX_LINEAR;
        return pick;
    }
    const int last = sm.levels - 1;
    switch (sm.minFilt)
    {
    case GX_NEAR_MIP_NEAR:
    case GX_LIN_MIP_NEAR:
    {
        const int n = (l + GX_HOST_LOD_ONE / 2) / GX_HOST_LOD_ONE;
        pick.level[0] = pick.level[1] = uint8_t(n < last ? n : last);
        pick.bilinear = sm.minFilt == GX_LIN_MIP_NEAR;
        return pick;
    }
    case GX_NEAR_MIP_LIN:
    case GX_LIN_MIP_LIN:
    {
        const int n = l / GX_HOST_LOD_ONE;
        pick.bilinear = sm.minFilt == GX_LIN_MIP_LIN;
        if (n >= last)
        {
            pick.level[0] = pick.level[1] = uint8_t(last);
            return pick;
        }
        pick.level[0] = uint8_t(n);
        pick.level[1] = uint8_t(n + 1);
        pick.weight = uint16_t(l % GX_HOST_LOD_ONE);
        return pick;
    }
    default:
        pick.bilinear = sm.minFilt == GX_LINEAR;
        return pick;
    }
}

// Two levels' samples mixed: each channel (a × (256 − weight) + b × weight + 128) / 256.
inline GXColor GXHostBlendLevels(GXColor a, GXColor b, uint32_t weight)
{
    auto mix = [weight](uint8_t x, uint8_t y)
    { return uint8_t((x * (256 - weight) + y * weight + 128) >> 8); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// A sample at level-0 texel coordinates (s, t) and level of detail `lod` (as GXHostTextureLod gives it):
// each level read at (s, t) times its levelScale. At a level of detail of 0 or less (and a minimum of 0),
// the same bits as GXHostSampleTexture(level[0], s, t, magFilt == GX_LINEAR).
GXColor GXHostSampleTextureLod(const GXHostSampler& sampler, float s, float t, float lod);
