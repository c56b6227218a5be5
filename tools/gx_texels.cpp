/*
 * Encodes 8-bit RGBA pictures into the tiled, big-endian texel layouts GX textures use, one mip
 * level or a whole chain at a time. GxTexels_Chain alternates GxTexels_Level, which encodes the
 * current level, with GxTexels_Halve, which shrinks it for the next. Every smaller level is thus
 * made from unencoded pixels, so the rounding of a format never builds up down the chain.
 * GxTexels_Level writes 4 x 4 tiles itself and hands CMPR's 8 x 8 tiles to CmprBlock in quarters.
 * Nothing is kept between calls.
 */
#include "tools/gx_texels.h"

#include "host/gx/gx.h"

#include <algorithm>

namespace
{
// Size of one tile in texels, and the bytes it takes once encoded.
struct TileShape
{
    int width, height, bytes;
};

TileShape ShapeOf(uint8_t format)
{
    switch (format)
    {
    case GX_TF_CMPR:
        return {8, 8, 32};
    case GX_TF_RGBA8:
        return {4, 4, 64};
    default:
        return {4, 4, 32};
    }
}

// High byte first whatever the host's byte order, since the GPU reads big-endian.
void Put16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

uint16_t To565(const GxPixel& p)
{
    return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

// The top bit picks the layout: set, 5 bits a colour and no alpha; clear, 3 bits of alpha and 4 a
// colour. Only alpha 255 takes the first, so 254 stores alpha 7 and gives up a bit of each colour.
uint16_t To5A3(const GxPixel& p)
{
    if (p[3] == 255)
        return uint16_t(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    return uint16_t((p[3] >> 5) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
}

// The 565 colour widened back to 8 bits a component, as the sampler reads it.
std::array<int, 3> From565(uint16_t v)
{
    const int r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

int Distance(const std::array<int, 3>& a, const GxPixel& p)
{
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d += (a[size_t(c)] - p[size_t(c)]) * (a[size_t(c)] - p[size_t(c)]);
    return d;
}

// One CMPR block of the 4 x 4 texels at (x0, y0), the picture's edge repeated past its end.
void CmprBlock(const GxPicture& picture, int x0, int y0, uint8_t* out)
{
    GxPixel texels[16];
    bool transparent = false;
    for (int i = 0; i < 16; ++i)
    {
        // Clamping lets a block hang over the edge: in a picture 5 wide, the block at x0 = 4 reads
        // column 4 four times, so the padding adds no foreign colour to the choice of end colours.
        texels[i] =
            picture.At(std::min(x0 + i % 4, picture.width - 1), std::min(y0 + i / 4, picture.height - 1));
        transparent |= texels[i][3] < 128;
    }
    auto luma = [](const GxPixel& p) { return 299 * p[0] + 587 * p[1] + 114 * p[2]; };
    // The end colours are the darkest and brightest texels with alpha 128 or more; transparent
    // ones are skipped because their colour is never shown. Both stay -1 when the whole block is
    // transparent.
    int lo = -1, hi = -1;
    for (int i = 0; i < 16; ++i)
    {
        if (texels[i][3] < 128)
            continue;
        if (lo < 0 || luma(texels[i]) < luma(texels[lo]))
            lo = i;
        if (hi < 0 || luma(texels[i]) > luma(texels[hi]))
            hi = i;
    }
    // Brightness order need not be numeric order, hence the swap below: pure green is brighter
    // than pure red, yet 0x07E0 is less than 0xF800.
    uint16_t c0 = lo < 0 ? 0 : To565(texels[hi]), c1 = lo < 0 ? 0 : To565(texels[lo]);
    // The four-colour form wants c0 > c1, the three-colour form (index 3 transparent) c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    if (!transparent && c0 == c1)
    {
        // One colour: every index 0, which reads the first end colour in either form.
        Put16(out, c0);
        Put16(out + 2, c1);
        for (int row = 0; row < 4; ++row)
            out[4 + row] = 0;
        return;
    }
    const std::array<int, 3> e0 = From565(c0), e1 = From565(c1);
    std::array<std::array<int, 3>, 4> palette{e0, e1, {}, {}};
    for (int c = 0; c < 3; ++c)
    {
        if (transparent)
            palette[2][size_t(c)] = (e0[size_t(c)] + e1[size_t(c)] + 1) / 2;
        else
        {
            palette[2][size_t(c)] = (2 * e0[size_t(c)] + e1[size_t(c)] + 1) / 3;
            palette[3][size_t(c)] = (e0[size_t(c)] + 2 * e1[size_t(c)] + 1) / 3;
        }
    }
    Put16(out, c0);
    Put16(out + 2, c1);
    for (int row = 0; row < 4; ++row)
    {
        uint8_t bits = 0;
        for (int col = 0; col < 4; ++col)
        {
            const GxPixel& p = texels[row * 4 + col];
            int best = 0;
            // Index 3 is given out only here in the three-colour form. The search below stops at
            // index 2, as palette[3] is then an unset black that would otherwise attract dark
            // opaque texels and make them transparent.
            if (transparent && p[3] < 128)
                best = 3;
            else
                for (int k = 1; k < (transparent ? 3 : 4); ++k)
                    if (Distance(palette[size_t(k)], p) < Distance(palette[size_t(best)], p))
                        best = k;
            // The leftmost texel takes the top two bits: indices 0, 1, 2, 3 pack to 0x1B.
            bits = uint8_t(bits | best << (6 - 2 * col));
        }
        out[4 + row] = bits;
    }
}
} // namespace

// To be asked before encoding: GxTexels_Level doesn't reject a format outside this list but writes
// it as IA8.
bool GxTexels_FormatKnown(uint8_t format)
{
    return format == GX_TF_RGBA8 || format == GX_TF_RGB565 || format == GX_TF_RGB5A3 || format == GX_TF_IA8 ||
           format == GX_TF_CMPR;
}

std::vector<uint8_t> GxTexels_Level(const GxPicture& picture, uint8_t format)
{
    const TileShape tile = ShapeOf(format);
    // Rounded up to whole tiles: 5 x 5 in RGB565 takes 2 x 2 tiles, 128 bytes. Texels past the
    // edge keep the zero fill, except inside CMPR blocks that overlap the picture.
    const int across = (picture.width + tile.width - 1) / tile.width;
    const int down = (picture.height + tile.height - 1) / tile.height;
    std::vector<uint8_t> out(size_t(across) * size_t(down) * size_t(tile.bytes), 0);
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx)
        {
            uint8_t* base = &out[(size_t(ty) * size_t(across) + size_t(tx)) * size_t(tile.bytes)];
            if (format == GX_TF_CMPR)
            {
                // Quarters go left to right, then down, 8 bytes each.
                for (int b = 0; b < 4; ++b)
                {
                    const int x0 = tx * 8 + (b % 2) * 4, y0 = ty * 8 + (b / 2) * 4;
                    if (x0 < picture.width && y0 < picture.height)
                        CmprBlock(picture, x0, y0, base + b * 8);
                }
                continue;
            }
            for (int i = 0; i < 16; ++i)
            {
                const int x = tx * 4 + i % 4, y = ty * 4 + i / 4;
                if (x >= picture.width || y >= picture.height)
                    continue;
                const GxPixel& p = picture.At(x, y);
                switch (format)
                {
                case GX_TF_RGBA8:
                    // A tile is split in two halves, alpha and red pairs, then green and blue:
                    // texel 5 fills bytes 10, 11, 42 and 43.
                    base[2 * i] = p[3];
                    base[2 * i + 1] = p[0];
                    base[32 + 2 * i] = p[1];
                    base[32 + 2 * i + 1] = p[2];
                    break;
                case GX_TF_RGB565:
                    Put16(base + 2 * i, To565(p));
                    break;
                case GX_TF_RGB5A3:
                    Put16(base + 2 * i, To5A3(p));
                    break;
                default: // IA8
                    base[2 * i] = p[3];
                    base[2 * i + 1] = uint8_t((p[0] + p[1] + p[2] + 1) / 3);
                    break;
                }
            }
        }
    return out;
}

GxPicture GxTexels_Halve(const GxPicture& picture)
{
    GxPicture half;
    half.width = std::max(1, picture.width / 2);
    half.height = std::max(1, picture.height / 2);
    half.pixels.resize(size_t(half.width) * size_t(half.height));
    // A side of 1 is sampled once rather than in pairs, which keeps reads inside the picture. An
    // odd side loses its last row or column: width 5 halves to 2, from columns 0 to 3.
    const int sx = picture.width > 1 ? 2 : 1, sy = picture.height > 1 ? 2 : 1;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int j = 0; j < sy; ++j)
                    for (int i = 0; i < sx; ++i)
                        sum += picture.At(x * sx + i, y * sy + j)[size_t(c)];
                const int n = sx * sy;
                half.pixels[size_t(y) * size_t(half.width) + size_t(x)][size_t(c)] =
                    uint8_t((sum + n / 2) / n);
            }
    return half;
}

// Sets `count` to the levels written, at least one, which is fewer than `levels` if 1 x 1 comes
// first. An 8 x 4 RGB565 picture ends after four levels of 64, 32, 32 and 32 bytes. With `levels`
// at 0 the count never matches, so the chain runs down to 1 x 1.
std::vector<uint8_t> GxTexels_Chain(const GxPicture& picture, uint8_t format, int levels, int* count)
{
    std::vector<uint8_t> out;
    GxPicture level = picture;
    *count = 0;
    for (;;)
    {
        const std::vector<uint8_t> bytes = GxTexels_Level(level, format);
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++*count;
        if (*count == levels || (level.width == 1 && level.height == 1))
            break;
        level = GxTexels_Halve(level);
    }
    return out;
}
