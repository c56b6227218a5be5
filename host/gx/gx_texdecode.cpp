// Texels out of the console's tile layouts and the sampler's filters over them.
#include "host/gx/gx_texdecode.h"

#include <cstring>
#include <initializer_list>

namespace
{
struct Tile
{
    uint32_t width, height, bytes; // texels across and down one tile, and its bytes
};

bool TileOf(uint32_t format, Tile* tile)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR:
        *tile = {8, 8, 32};
        return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
        *tile = {8, 4, 32};
        return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_C14X2:
        *tile = {4, 4, 32};
        return true;
    case GX_TF_RGBA8:
        *tile = {4, 4, 64};
        return true;
    default:
        return false;
    }
}

inline uint8_t Expand(uint32_t v, int bits)
{
    v &= (1u << bits) - 1;
    uint32_t out = v << (8 - bits);
    // Repeat the high bits into the low ones, so that the largest value becomes 255.
    for (int shift = bits; shift < 8; shift += bits)
        out |= v << (8 - bits) >> shift;
    return uint8_t(out);
}

GXColor From565(uint32_t v)
{
    return {Expand(v >> 11, 5), Expand(v >> 5, 6), Expand(v, 5), 255};
}

GXColor From5A3(uint32_t v)
{
    if (v & 0x8000)
        return {Expand(v >> 10, 5), Expand(v >> 5, 5), Expand(v, 5), 255};
    return {Expand(v >> 8, 4), Expand(v >> 4, 4), Expand(v, 4), Expand(v >> 12, 3)};
}

bool IsPaletted(uint32_t format)
{
    return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2;
}
} // namespace

bool GXHostTexFormatKnown(uint32_t format)
{
    Tile t;
    return TileOf(format, &t);
}

uint32_t GXHostTexLevelBytes(uint32_t format, uint32_t width, uint32_t height)
{
    Tile t;
    if (!TileOf(format, &t))
        return 0;
    return (width + t.width - 1) / t.width * ((height + t.height - 1) / t.height) * t.bytes;
}

bool GXHostTexLevel(const GXHostTexture& base, uint32_t level, GXHostTexture* out)
{
    if (!GXHostTexFormatKnown(base.format) || base.width == 0 || base.height == 0)
        return false;
    uint32_t w = base.width, h = base.height, offset = 0;
    for (uint32_t l = 0; l < level; ++l)
    {
        if (w == 1 && h == 1)
            return false;
        offset += GXHostTexLevelBytes(base.format, w, h);
        if (offset >= base.bytes)
            return false;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    *out = base;
    out->image = base.image + offset;
    out->bytes = base.bytes - offset;
    out->width = uint16_t(w);
    out->height = uint16_t(h);
    return true;
}

namespace
{
// Where a texture's tiles lie: tiles are 4 or 8 texels across and down.
struct TileLayout
{
    const uint8_t* image;
    uint32_t bytes;
    uint32_t tilesPerRow;
    uint32_t tileBytes;
    uint32_t shiftX, shiftY; // log2 of the tile's size
    const uint8_t* tlut;     // the palette formats' table (null: none)
    uint32_t tlutEntries;
    uint8_t tlutFormat;
};

TileLayout LayoutOf(const GXHostTexture& tex, const Tile& t)
{
    const uint32_t sx = t.width == 8 ? 3 : 2, sy = t.height == 8 ? 3 : 2;
    TileLayout L = {tex.image, tex.bytes, (tex.width + t.width - 1) >> sx, t.bytes, sx, sy, nullptr, 0, 0};
    if (tex.tlut)
    {
        L.tlut = tex.tlut;
        L.tlutEntries = tex.tlutEntries;
        L.tlutFormat = tex.tlutFormat;
    }
    return L;
}

// Entry `index` of the layout's lookup table as its format reads it.
inline GXColor PaletteEntry(const TileLayout& L, uint32_t index)
{
    if (index >= L.tlutEntries)
        return {0, 0, 0, 0};
    const uint32_t v = uint32_t(L.tlut[2 * index]) << 8 | L.tlut[2 * index + 1];
    switch (L.tlutFormat)
    {
    case GX_TL_IA8:
        return {uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v >> 8)};
    case GX_TL_RGB565:
        return From565(v);
    case GX_TL_RGB5A3:
        return From5A3(v);
    default:
        return {0, 0, 0, 0};
    }
}

// The texel (x, y), inside the texture's size, of format F.
template <uint8_t F> inline GXColor TexelAt(const TileLayout& L, uint32_t x, uint32_t y)
{
    const uint32_t tileStart = ((y >> L.shiftY) * L.tilesPerRow + (x >> L.shiftX)) * L.tileBytes;
    const uint32_t tx = x & ((1u << L.shiftX) - 1), ty = y & ((1u << L.shiftY) - 1);
    // The furthest byte each layout reads from its tile's start, checked once against the image's bytes.
    auto at = [&](uint32_t offset) -> const uint8_t*
    { return tileStart + offset < L.bytes ? L.image + tileStart + offset : nullptr; };
    if constexpr (F == GX_TF_I4)
    {
        const uint8_t* p = at((ty * 8 + tx) / 2);
        if (!p)
            return {0, 0, 0, 0};
        const uint8_t v = uint8_t((tx & 1 ? *p & 15 : *p >> 4) * 17);
        return {v, v, v, v};
    }
    else if constexpr (F == GX_TF_C4)
    {
        // The layout of I4, each nibble an index, the left texel in the high one.
        const uint8_t* p = at((ty * 8 + tx) / 2);
        if (!p)
            return {0, 0, 0, 0};
        return PaletteEntry(L, tx & 1 ? *p & 15u : uint32_t(*p >> 4));
    }
    else if constexpr (F == GX_TF_C8)
    {
        const uint8_t* p = at(ty * 8 + tx);
        if (!p)
            return {0, 0, 0, 0};
        return PaletteEntry(L, *p);
    }
    else if constexpr (F == GX_TF_C14X2)
    {
        // Big-endian 16-bit texels of which the low 14 bits are the index.
        const uint8_t* p = at((ty * 4 + tx) * 2 + 1);
        if (!p)
            return {0, 0, 0, 0};
        return PaletteEntry(L, (uint32_t(p[-1]) << 8 | p[0]) & 0x3FFFu);
    }
    else if constexpr (F == GX_TF_I8)
    {
        const uint8_t* p = at(ty * 8 + tx);
        if (!p)
            return {0, 0, 0, 0};
        return {*p, *p, *p, *p};
    }
    else if constexpr (F == GX_TF_IA4)
    {
        const uint8_t* p = at(ty * 8 + tx);
        if (!p)
            return {0, 0, 0, 0};
        const uint8_t i = uint8_t((*p & 15) * 17), a = uint8_t((*p >> 4) * 17);
        return {i, i, i, a};
    }
    else if constexpr (F == GX_TF_IA8)
    {
        const uint8_t* p = at((ty * 4 + tx) * 2 + 1);
        if (!p)
            return {0, 0, 0, 0};
        return {p[0], p[0], p[0], p[-1]};
    }
    else if constexpr (F == GX_TF_RGB565 || F == GX_TF_RGB5A3)
    {
        const uint8_t* p = at((ty * 4 + tx) * 2 + 1);
        if (!p)
            return {0, 0, 0, 0};
        const uint32_t v = uint32_t(p[-1]) << 8 | p[0];
        return F == GX_TF_RGB565 ? From565(v) : From5A3(v);
    }
    else if constexpr (F == GX_TF_RGBA8)
    {
        // Alpha and red pairs in the tile's first 32 bytes, green and blue pairs in its second.
        const uint32_t i = (ty * 4 + tx) * 2;
        const uint8_t* gb = at(32 + i + 1);
        if (!gb)
            return {0, 0, 0, 0};
        const uint8_t* ar = L.image + tileStart + i;
        return {ar[1], gb[-1], gb[0], ar[0]};
    }
    else
    {
        static_assert(F == GX_TF_CMPR);
        // Four blocks of 4 × 4 texels, row by row; each two big-endian RGB565 colours and 2-bit indices,
        // the first texel in the top bits.
        const uint32_t block = (ty / 4) * 2 + tx / 4;
        const uint8_t* last = at(block * 8 + 7);
        if (!last)
            return {0, 0, 0, 0};
        const uint8_t* b = last - 7;
        const uint32_t c0 = uint32_t(b[0]) << 8 | b[1], c1 = uint32_t(b[2]) << 8 | b[3];
        const uint32_t index = b[4 + ty % 4] >> (6 - 2 * (tx % 4)) & 3;
        const GXColor e0 = From565(c0), e1 = From565(c1);
        auto mix = [](uint8_t a, uint8_t c, int wa, int wc, int div)
        { return uint8_t((a * wa + c * wc + div / 2) / div); };
        switch (index)
        {
        case 0:
            return e0;
        case 1:
            return e1;
        case 2:
            if (c0 > c1)
                return {mix(e0.r, e1.r, 2, 1, 3), mix(e0.g, e1.g, 2, 1, 3), mix(e0.b, e1.b, 2, 1, 3), 255};
            return {mix(e0.r, e1.r, 1, 1, 2), mix(e0.g, e1.g, 1, 1, 2), mix(e0.b, e1.b, 1, 1, 2), 255};
        default:
            if (c0 > c1)
                return {mix(e0.r, e1.r, 1, 2, 3), mix(e0.g, e1.g, 1, 2, 3), mix(e0.b, e1.b, 1, 2, 3), 255};
            return {0, 0, 0, 0};
        }
    }
}

// Calls `body` with the texel reader of `format` (a function of the layout and x, y).
template <class Body> bool WithFormat(uint32_t format, const Body& body)
{
    switch (format)
    {
    case GX_TF_I4:
        body(TexelAt<GX_TF_I4>);
        return true;
    case GX_TF_I8:
        body(TexelAt<GX_TF_I8>);
        return true;
    case GX_TF_IA4:
        body(TexelAt<GX_TF_IA4>);
        return true;
    case GX_TF_IA8:
        body(TexelAt<GX_TF_IA8>);
        return true;
    case GX_TF_RGB565:
        body(TexelAt<GX_TF_RGB565>);
        return true;
    case GX_TF_RGB5A3:
        body(TexelAt<GX_TF_RGB5A3>);
        return true;
    case GX_TF_RGBA8:
        body(TexelAt<GX_TF_RGBA8>);
        return true;
    case GX_TF_CMPR:
        body(TexelAt<GX_TF_CMPR>);
        return true;
    case GX_TF_C4:
        body(TexelAt<GX_TF_C4>);
        return true;
    case GX_TF_C8:
        body(TexelAt<GX_TF_C8>);
        return true;
    case GX_TF_C14X2:
        body(TexelAt<GX_TF_C14X2>);
        return true;
    default:
        return false;
    }
}
} // namespace

GXColor GXHostDecodeTexel(const GXHostTexture& tex, uint32_t x, uint32_t y)
{
    Tile t;
    if (!TileOf(tex.format, &t) || x >= tex.width || y >= tex.height)
        return {0, 0, 0, 0};
    const TileLayout L = LayoutOf(tex, t);
    GXColor out = {0, 0, 0, 0};
    WithFormat(tex.format, [&](auto texelAt) { out = texelAt(L, x, y); });
    return out;
}

GXColor GXHostSampleTexture(const GXHostTexture& tex, float s, float t, bool bilinear)
{
    return gx_texdecode::Sample(
        tex, s, t, bilinear, [&](int x, int y) { return gx_texdecode::WrappedTexel(tex, x, y); },
        [&](int x, int y, GXColor* c) { gx_texdecode::WrappedTexels(tex, x, y, c); });
}

namespace
{
// An axis of a window: unwrapped coordinates (one index less per texel read) unless they run over more
// than twice the texture, when the window holds the axis whole.
bool WindowAxis(int from, int to, int size, int* texels)
{
    const bool whole = int64_t(to) - from + 1 > 2 * int64_t(size);
    *texels = whole ? size : to - from + 1;
    return whole;
}
} // namespace

uint64_t GXHostTexWindowTexels(const GXHostTexture& tex, int s0, int s1, int t0, int t1)
{
    if (s1 < s0 || t1 < t0)
        return 0;
    int w, h;
    WindowAxis(s0, s1, tex.width, &w);
    WindowAxis(t0, t1, tex.height, &h);
    return uint64_t(w) * uint64_t(h);
}

bool GXHostDecodeWindow(const GXHostTexture& tex, int s0, int s1, int t0, int t1, GXColor* storage,
                        uint32_t capacity, GXHostTexWindow* out)
{
    Tile tile;
    if (tex.width == 0 || tex.height == 0 || s1 < s0 || t1 < t0 || !TileOf(tex.format, &tile))
        return false;
    int w, h;
    const bool wholeS = WindowAxis(s0, s1, tex.width, &w), wholeT = WindowAxis(t0, t1, tex.height, &h);
    if (uint64_t(w) * uint64_t(h) > capacity)
        return false;
    const int x0 = wholeS ? 0 : s0, y0 = wholeT ? 0 : t0;
    const TileLayout L = LayoutOf(tex, tile);
    WithFormat(tex.format,
               [&](auto texelAt)
               {
                   for (int j = 0; j < h; ++j)
                   {
                       const uint32_t y =
                           uint32_t(wholeT ? j : gx_texdecode::Wrap(y0 + j, tex.height, tex.wrapT));
                       GXColor* row = storage + size_t(j) * size_t(w);
                       for (int i = 0; i < w; ++i)
                           row[i] = texelAt(
                               L, uint32_t(wholeS ? i : gx_texdecode::Wrap(x0 + i, tex.width, tex.wrapS)), y);
                   }
               });
    *out = {storage, x0, y0, w, h, wholeS, wholeT};
    return true;
}

// ---- windows kept across draws ---------------------------------------------------------------------------

namespace
{
// Fixed memory for kept windows: their texels and a copy of the bytes each was decoded from. Both fill
// from the start and are taken back whole (every window forgotten) when a window no longer fits.
constexpr uint32_t CACHE_TEXELS = 1u << 22;       // four textures of the largest size, 1,024 × 1,024
constexpr uint32_t CACHE_SOURCE_BYTES = 1u << 23; // their bytes as RGBA8, the largest format, takes them
// Windows found again by their key's hash. A frame of the yard keeps thousands (every primitive's texels
// at each level it reads): with fewer slots, windows of one frame put each other out and are decoded
// again in every frame, into memory that is only taken back whole.
constexpr uint32_t CACHE_SLOTS = 16384;

struct WindowKey
{
    const uint8_t* image;
    uint32_t bytes;
    uint16_t width, height;
    uint8_t format, wrapS, wrapT;
    bool wholeS, wholeT;
    int x0, y0, w, h;
    const uint8_t* tlut;
    uint32_t paletteBytes; // of the table the texels can name, kept with the image's bytes
    uint8_t tlutFormat;
};

bool SameKey(const WindowKey& a, const WindowKey& b)
{
    return a.image == b.image && a.bytes == b.bytes && a.width == b.width && a.height == b.height &&
           a.format == b.format && a.wrapS == b.wrapS && a.wrapT == b.wrapT && a.wholeS == b.wholeS &&
           a.wholeT == b.wholeT && a.x0 == b.x0 && a.y0 == b.y0 && a.w == b.w && a.h == b.h &&
           a.tlut == b.tlut && a.paletteBytes == b.paletteBytes && a.tlutFormat == b.tlutFormat;
}

// The bytes of the lookup table a palette texture's indices can reach.
uint32_t PaletteBytes(const GXHostTexture& tex)
{
    if (!IsPaletted(tex.format) || !tex.tlut)
        return 0;
    const uint32_t reach = tex.format == GX_TF_C4 ? 16 : tex.format == GX_TF_C8 ? 256 : 16384;
    return 2 * (tex.tlutEntries < reach ? tex.tlutEntries : reach);
}

struct KeptWindow
{
    uint32_t generation; // the memory's generation it was decoded in; an older one is gone
    WindowKey key;
    uint32_t texels;      // its first texel in g_keptTexels
    uint32_t source;      // its copy of the bytes in g_keptSource
    uint32_t sourceBytes; // and their count
};

GXColor g_keptTexels[CACHE_TEXELS];
uint8_t g_keptSource[CACHE_SOURCE_BYTES];
KeptWindow g_kept[CACHE_SLOTS];
uint32_t g_keptTexelTop, g_keptSourceTop;
uint32_t g_keptGeneration = 1;

// The tiles a window's texels lie in: columns and rows of tiles, from the least to the greatest wrapped
// coordinate each axis reads.
struct Footprint
{
    uint32_t tileX0, tileX1, tileY0, tileY1;
};

Footprint FootprintOf(const WindowKey& k, const TileLayout& L)
{
    auto range = [](bool whole, int from, int count, int size, uint8_t mode, uint32_t* lo, uint32_t* hi)
    {
        if (whole)
        {
            *lo = 0;
            *hi = uint32_t(size - 1);
            return;
        }
        *lo = uint32_t(size - 1);
        *hi = 0;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t c = uint32_t(gx_texdecode::Wrap(from + i, size, mode));
            *lo = c < *lo ? c : *lo;
            *hi = c > *hi ? c : *hi;
        }
    };
    uint32_t x0, x1, y0, y1;
    range(k.wholeS, k.x0, k.w, k.width, k.wrapS, &x0, &x1);
    range(k.wholeT, k.y0, k.h, k.height, k.wrapT, &y0, &y1);
    return {x0 >> L.shiftX, x1 >> L.shiftX, y0 >> L.shiftY, y1 >> L.shiftY};
}

// Calls `span(offset, count)` for each row of the footprint's tiles, within the image's bytes.
template <class Span> void ForEachSourceSpan(const Footprint& f, const TileLayout& L, const Span& span)
{
    for (uint32_t ty = f.tileY0; ty <= f.tileY1; ++ty)
    {
        const uint64_t start = (uint64_t(ty) * L.tilesPerRow + f.tileX0) * L.tileBytes;
        const uint64_t end = start + uint64_t(f.tileX1 - f.tileX0 + 1) * L.tileBytes;
        if (start >= L.bytes)
            return;
        span(uint32_t(start), uint32_t((end < L.bytes ? end : L.bytes) - start));
    }
}

// The image's bytes under the footprint, then the palette's.
uint32_t SourceBytes(const Footprint& f, const TileLayout& L, const WindowKey& k)
{
    uint32_t n = 0;
    ForEachSourceSpan(f, L, [&](uint32_t, uint32_t count) { n += count; });
    return n + k.paletteBytes;
}

bool SourceUnchanged(const KeptWindow& e, const Footprint& f, const TileLayout& L)
{
    uint32_t at = e.source;
    bool same = true;
    ForEachSourceSpan(f, L,
                      [&](uint32_t offset, uint32_t count)
                      {
                          same = same && memcmp(g_keptSource + at, L.image + offset, count) == 0;
                          at += count;
                      });
    return same &&
           (e.key.paletteBytes == 0 || memcmp(g_keptSource + at, e.key.tlut, e.key.paletteBytes) == 0);
}

uint32_t SlotOf(const WindowKey& k)
{
    uint64_t h = uint64_t(uintptr_t(k.image)) * 0x9E3779B97F4A7C15ull;
    for (uint64_t v :
         {uint64_t(k.bytes), uint64_t(k.width) << 16 | k.height,
          uint64_t(k.format) << 16 | uint64_t(k.wrapS) << 8 | k.wrapT,
          uint64_t(uint32_t(k.x0)) << 32 | uint32_t(k.y0), uint64_t(uint32_t(k.w)) << 32 | uint32_t(k.h)})
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    return uint32_t(h >> 40) % CACHE_SLOTS;
}
} // namespace

bool GXHostCachedWindow(const GXHostTexture& tex, int s0, int s1, int t0, int t1, bool mayEvict,
                        GXHostTexWindow* out)
{
    Tile tile;
    if (tex.width == 0 || tex.height == 0 || s1 < s0 || t1 < t0 || !TileOf(tex.format, &tile))
        return false;
    WindowKey k = {tex.image, tex.bytes, tex.width, tex.height, tex.format, tex.wrapS, tex.wrapT, false,
                   false,     0,         0,         0,          0,          nullptr,   0,         0};
    if (const uint32_t paletteBytes = PaletteBytes(tex))
    {
        k.tlut = tex.tlut;
        k.paletteBytes = paletteBytes;
        k.tlutFormat = tex.tlutFormat;
    }
    k.wholeS = WindowAxis(s0, s1, tex.width, &k.w);
    k.wholeT = WindowAxis(t0, t1, tex.height, &k.h);
    k.x0 = k.wholeS ? 0 : s0;
    k.y0 = k.wholeT ? 0 : t0;
    const uint64_t texels = uint64_t(k.w) * uint64_t(k.h);
    const TileLayout L = LayoutOf(tex, tile);
    const Footprint f = FootprintOf(k, L);
    KeptWindow& e = g_kept[SlotOf(k)];
    if (!(e.generation == g_keptGeneration && SameKey(e.key, k) && SourceUnchanged(e, f, L)))
    {
        const uint32_t bytes = SourceBytes(f, L, k);
        if (texels > CACHE_TEXELS || bytes > CACHE_SOURCE_BYTES)
            return false;
        if (g_keptTexelTop + texels > CACHE_TEXELS || g_keptSourceTop + bytes > CACHE_SOURCE_BYTES)
        {
            // Windows handed out since the last call that may take the memory back are still in use.
            if (!mayEvict)
                return false;
            GXHostClearWindowCache();
        }
        GXHostTexWindow window;
        GXHostDecodeWindow(tex, s0, s1, t0, t1, g_keptTexels + g_keptTexelTop, uint32_t(texels), &window);
        e = {g_keptGeneration, k, g_keptTexelTop, g_keptSourceTop, bytes};
        uint32_t at = g_keptSourceTop;
        ForEachSourceSpan(f, L,
                          [&](uint32_t offset, uint32_t count)
                          {
                              memcpy(g_keptSource + at, L.image + offset, count);
                              at += count;
                          });
        if (k.paletteBytes)
            memcpy(g_keptSource + at, k.tlut, k.paletteBytes);
        g_keptTexelTop += uint32_t(texels);
        g_keptSourceTop += bytes;
    }
    *out = {g_keptTexels + e.texels, k.x0, k.y0, k.w, k.h, k.wholeS, k.wholeT};
    return true;
}

void GXHostClearWindowCache()
{
    g_keptTexelTop = 0;
    g_keptSourceTop = 0;
    // Every kept window is of an older generation now; when the count wraps, the slots are emptied.
    if (++g_keptGeneration == 0)
    {
        memset(g_kept, 0, sizeof(g_kept));
        g_keptGeneration = 1;
    }
}

// ---- the sampler -----------------------------------------------------------------------------------------

namespace
{

// A setting in steps of 1/`steps` of a level, the nearest within lo … hi steps, then in 1/256.
int32_t LodSetting(float v, int32_t steps, int32_t lo, int32_t hi)
{
    const float scaled = gx_texdecode::Bounded(v * float(steps));
    int32_t n = gx_texdecode::FloorToInt(scaled + 0.5f);
    n = n < lo ? lo : n > hi ? hi : n;
    return n * (GX_HOST_LOD_ONE / steps);
}

// The seven bits of log2 of a mantissa m in [1, 2) (1.23 fixed point), one at a time by squaring it: each
// square at or past 2 gives a 1 and is halved.
constexpr int32_t FractionBySquaring(uint64_t m)
{
    int32_t fraction = 0;
    for (int i = 0; i < 7; ++i)
    {
        m = (m * m) >> 23;
        fraction <<= 1;
        if (m >= (2u << 23))
        {
            m >>= 1;
            fraction |= 1;
        }
    }
    return fraction;
}

// The table of gx_texdecode::LodFractions, built by the squaring itself.
constexpr gx_texdecode::LodFractions MakeLodFractions()
{
    gx_texdecode::LodFractions t = {};
    constexpr uint32_t RANGE = 1u << 15;
    for (uint32_t r = 0; r < 256; ++r)
    {
        const uint32_t lo = 1u << 23 | r << 15, hi = lo + RANGE - 1;
        const int32_t first = FractionBySquaring(lo), last = FractionBySquaring(hi);
        t.first[r] = uint8_t(first);
        t.after[r] = uint8_t(last);
        t.step[r] = hi + 1;
        if (last == first)
            continue;
        // The first mantissa past the range's start whose bits are not its start's.
        uint32_t below = lo, at = hi;
        while (at - below > 1)
        {
            const uint32_t mid = below + (at - below) / 2;
            (FractionBySquaring(mid) == first ? below : at) = mid;
        }
        if (FractionBySquaring(at) != last)
            throw "a range of the mantissa holds two steps of its log2";
        t.step[r] = at;
    }
    return t;
}
} // namespace

constinit const gx_texdecode::LodFractions gx_texdecode::LOD_FRACTIONS = MakeLodFractions();

int32_t gx_texdecode::LodOfSquare(float squared)
{
    return LodOfSquareSteps(squared);
}

namespace
{
// The levels a sampler with these settings reads: as far as a level of detail up to the maximum reaches,
// the one past a fractional maximum included for the blend.
int LevelsReached(bool mipmap, int32_t maxLod)
{
    const int n = mipmap ? (maxLod + GX_HOST_LOD_ONE - 1) / GX_HOST_LOD_ONE + 1 : 1;
    return n < GX_HOST_TEX_LEVELS ? n : GX_HOST_TEX_LEVELS;
}
} // namespace

bool GXHostMakeSampler(const GXHostTexture& base, const GXHostTexMap& map, GXHostSampler* out)
{
    if (!GXHostTexFormatKnown(base.format) || base.width == 0 || base.height == 0)
        return false;
    GXHostSampler sm = {};
    sm.minFilt = map.minFilt;
    sm.magFilt = map.magFilt;
    sm.edgeLod = map.doEdgeLod != 0;
    sm.biasClamp = map.biasClamp != 0;
    sm.lodBias = LodSetting(map.lodBias, 32, -128, 127);
    sm.minLod = LodSetting(map.minLod, 16, 0, 160);
    sm.maxLod = LodSetting(map.maxLod, 16, 0, 160);
    const int reach = LevelsReached(map.mipmap != 0, sm.maxLod);
    sm.level[0] = base;
    sm.levelScale[0][0] = sm.levelScale[0][1] = 1.0f;
    sm.levels = 1;
    while (sm.levels < reach && GXHostTexLevel(base, sm.levels, &sm.level[sm.levels]))
    {
        // Sizes are whole powers of two where mip maps are used, so that the scale is exact.
        const GXHostTexture& l = sm.level[sm.levels];
        sm.levelScale[sm.levels][0] = float(l.width) / float(base.width);
        sm.levelScale[sm.levels][1] = float(l.height) / float(base.height);
        ++sm.levels;
    }
    *out = sm;
    return true;
}

bool GXHostSamplerOf(const GXHostState& state, int map, GXHostSampler* out)
{
    if (map < 0 || map >= 8 || !state.texMaps[map].loaded)
        return false;
    const GXHostTexMap& m = state.texMaps[map];
    const uint32_t levelBytes = GXHostTexLevelBytes(m.format, m.width, m.height);
    if (levelBytes == 0)
        return false;
    uint32_t toEnd = 0;
    const auto* image = static_cast<const uint8_t*>(GXHostHostSpan(m.image, &toEnd));
    if (!image || toEnd < levelBytes)
        return false;
    // The chain's bytes as far as the maximum level of detail reaches, within the image's range.
    const int levels = LevelsReached(m.mipmap != 0, LodSetting(m.maxLod, 16, 0, 160));
    uint32_t chain = 0, w = m.width, h = m.height;
    for (int l = 0; l < levels; ++l)
    {
        chain += GXHostTexLevelBytes(m.format, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    const uint32_t bytes = chain < toEnd ? chain : toEnd;
    GXHostTexture base = {image, bytes, m.width, m.height, m.format, m.wrapS, m.wrapT};
    if (IsPaletted(m.format) && m.tlutName < uint32_t(GX_HOST_TLUTS))
    {
        const uint32_t offset = GXHostTlutOffset(m.tlutName);
        base.tlut = state.tlutMemory + offset;
        base.tlutEntries = (GX_HOST_TLUT_MEMORY_BYTES - offset) / 2;
        base.tlutFormat = uint8_t(state.tluts[m.tlutName].format);
    }
    return GXHostMakeSampler(base, m, out);
}

float GXHostTextureLod(const GXHostSampler& sm, float dsdx, float dtdx, float dsdy, float dtdy)
{
    return float(GXHostTextureLodSteps(sm, dsdx, dtdx, dsdy, dtdy)) / float(GX_HOST_LOD_ONE);
}

GXHostLevelPick GXHostPickLevels(const GXHostSampler& sm, float lod)
{
    return GXHostPickLevelsSteps(sm, gx_texdecode::FloorToInt(lod * float(GX_HOST_LOD_ONE)));
}

GXColor GXHostSampleTextureLod(const GXHostSampler& sm, float s, float t, float lod)
{
    const GXHostLevelPick pick = GXHostPickLevels(sm, lod);
    auto at = [&](int n)
    {
        if (n == 0)
            return GXHostSampleTexture(sm.level[0], s, t, pick.bilinear);
        return GXHostSampleTexture(sm.level[n], s * sm.levelScale[n][0], t * sm.levelScale[n][1],
                                   pick.bilinear);
    };
    const GXColor first = at(pick.level[0]);
    if (pick.weight == 0)
        return first;
    return GXHostBlendLevels(first, at(pick.level[1]), pick.weight);
}
