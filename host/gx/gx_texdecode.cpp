// Texels out of the console's tile layouts and the sampler's filters over them.
#include "host/gx/gx_texdecode.h"

#include <cmath>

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
    case GX_TF_CMPR:
        *tile = {8, 8, 32};
        return true;
    case GX_TF_I8:
    case GX_TF_IA4:
        *tile = {8, 4, 32};
        return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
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

int Wrap(int c, int size, uint8_t mode)
{
    if (mode == GX_REPEAT)
        return ((c % size) + size) % size;
    if (mode == GX_MIRROR)
    {
        const int period = 2 * size, p = ((c % period) + period) % period;
        return p < size ? p : period - 1 - p;
    }
    return c < 0 ? 0 : c >= size ? size - 1 : c;
}

// A texel position far outside any texture (or not a number) is brought near it first, so that
// float-to-int stays defined; wrapping there gives what it would have given.
float Bounded(float v)
{
    if (!(v > -1048576.0f))
        return -1048576.0f;
    return v > 1048576.0f ? 1048576.0f : v;
}

int FloorToInt(float v)
{
    return int(std::floor(Bounded(v)));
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

GXColor GXHostDecodeTexel(const GXHostTexture& tex, uint32_t x, uint32_t y)
{
    Tile t;
    if (!TileOf(tex.format, &t) || x >= tex.width || y >= tex.height)
        return {0, 0, 0, 0};
    // Tiles are 4 or 8 texels across and down.
    const uint32_t sx = t.width == 8 ? 3 : 2, sy = t.height == 8 ? 3 : 2;
    const uint32_t tilesPerRow = (tex.width + t.width - 1) >> sx;
    const uint32_t tileStart = ((y >> sy) * tilesPerRow + (x >> sx)) * t.bytes;
    const uint32_t tx = x & (t.width - 1), ty = y & (t.height - 1);
    // The furthest byte each layout reads from its tile's start, checked once against the image's bytes.
    auto at = [&](uint32_t offset) -> const uint8_t*
    { return tileStart + offset < tex.bytes ? tex.image + tileStart + offset : nullptr; };
    switch (tex.format)
    {
    case GX_TF_I4:
    {
        const uint8_t* p = at((ty * 8 + tx) / 2);
        if (!p)
            break;
        const uint8_t v = uint8_t((tx & 1 ? *p & 15 : *p >> 4) * 17);
        return {v, v, v, v};
    }
    case GX_TF_I8:
    {
        const uint8_t* p = at(ty * 8 + tx);
        if (!p)
            break;
        return {*p, *p, *p, *p};
    }
    case GX_TF_IA4:
    {
        const uint8_t* p = at(ty * 8 + tx);
        if (!p)
            break;
        const uint8_t i = uint8_t((*p & 15) * 17), a = uint8_t((*p >> 4) * 17);
        return {i, i, i, a};
    }
    case GX_TF_IA8:
    {
        const uint8_t* p = at((ty * 4 + tx) * 2 + 1);
        if (!p)
            break;
        return {p[0], p[0], p[0], p[-1]};
    }
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    {
        const uint8_t* p = at((ty * 4 + tx) * 2 + 1);
        if (!p)
            break;
        const uint32_t v = uint32_t(p[-1]) << 8 | p[0];
        return tex.format == GX_TF_RGB565 ? From565(v) : From5A3(v);
    }
    case GX_TF_RGBA8:
    {
        // Alpha and red pairs in the tile's first 32 bytes, green and blue pairs in its second.
        const uint32_t i = (ty * 4 + tx) * 2;
        const uint8_t* gb = at(32 + i + 1);
        if (!gb)
            break;
        const uint8_t* ar = tex.image + tileStart + i;
        return {ar[1], gb[-1], gb[0], ar[0]};
    }
    case GX_TF_CMPR:
    {
        // Four blocks of 4 × 4 texels, row by row; each two big-endian RGB565 colours and 2-bit indices,
        // the first texel in the top bits.
        const uint32_t block = (ty / 4) * 2 + tx / 4;
        const uint8_t* last = at(block * 8 + 7);
        if (!last)
            break;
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
    default:
        break;
    }
    return {0, 0, 0, 0};
}

GXColor GXHostSampleTexture(const GXHostTexture& tex, float s, float t, bool bilinear)
{
    if (tex.width == 0 || tex.height == 0)
        return {0, 0, 0, 0};
    const int w = tex.width, h = tex.height;
    if (!bilinear)
    {
        const int x = Wrap(FloorToInt(s), w, tex.wrapS), y = Wrap(FloorToInt(t), h, tex.wrapT);
        return GXHostDecodeTexel(tex, uint32_t(x), uint32_t(y));
    }
    // Weights in 1/256 of a texel from the texel-centre grid.
    const float u = Bounded(s) - 0.5f, v = Bounded(t) - 0.5f;
    const int x0 = FloorToInt(u), y0 = FloorToInt(v);
    const int fx = int((u - float(x0)) * 256.0f) & 255, fy = int((v - float(y0)) * 256.0f) & 255;
    const uint32_t xs[2] = {uint32_t(Wrap(x0, w, tex.wrapS)), uint32_t(Wrap(x0 + 1, w, tex.wrapS))};
    const uint32_t ys[2] = {uint32_t(Wrap(y0, h, tex.wrapT)), uint32_t(Wrap(y0 + 1, h, tex.wrapT))};
    const GXColor c00 = GXHostDecodeTexel(tex, xs[0], ys[0]), c10 = GXHostDecodeTexel(tex, xs[1], ys[0]);
    const GXColor c01 = GXHostDecodeTexel(tex, xs[0], ys[1]), c11 = GXHostDecodeTexel(tex, xs[1], ys[1]);
    const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    auto blend = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    { return uint8_t((a * w00 + b * w10 + c * w01 + d * w11 + 32768) >> 16); };
    return {blend(c00.r, c10.r, c01.r, c11.r), blend(c00.g, c10.g, c01.g, c11.g),
            blend(c00.b, c10.b, c01.b, c11.b), blend(c00.a, c10.a, c01.a, c11.a)};
}
