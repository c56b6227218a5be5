// Reads arbitrary bytes as a texture record the rasteriser's texture unit meets: a format (one the decoder
// reads or another), a size, a level count, the sampler's wrap modes, filters and level-of-detail settings,
// a lookup table's format, sample positions, and the image bytes, held in a buffer of exactly their size
// (the palette formats index a table of those same bytes). Every level the record names is decoded texel by
// texel (a grid of them for large levels) and sampled at the positions, point and bilinear, directly and
// through a kept window around each position, which must give the same texels; the mip sampler reads the
// chain at the level of detail the positions give as texel steps, picking only levels it holds, and at a
// level of detail of 0 or less gives level 0's magnified sample.
#include "host/gx/gx_texdecode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint8_t FORMATS[] = {GX_TF_I4,    GX_TF_I8,   GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3,
                               GX_TF_RGBA8, GX_TF_CMPR, GX_TF_C8,  GX_TF_A8,  GX_TF_C4,     GX_TF_C14X2};
constexpr size_t HEADER_BYTES = 8;
constexpr int SAMPLES = 4;
constexpr int GRID = 48; // texels across and down a large level that are decoded

volatile uint32_t g_sink; // keeps the decoded values alive

void Use(GXColor c)
{
    g_sink = g_sink + c.r + c.g + c.b + c.a;
}

bool Same(GXColor a, GXColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER_BYTES + SAMPLES * 8)
        return 0;
    const uint8_t format = data[0] < sizeof(FORMATS) ? FORMATS[data[0]] : data[0];
    const uint16_t width = uint16_t((data[1] << 8 | data[2]) % 1025);
    const uint16_t height = uint16_t((data[3] << 8 | data[4]) % 1025);
    const uint32_t levels = data[5] % 16;
    const uint8_t wrapS = data[6] & 3, wrapT = data[6] >> 2 & 3; // 3 is no mode: clamped like 0
    const bool bilinear = data[6] >> 4 & 1;
    float positions[SAMPLES][2];
    memcpy(positions, data + HEADER_BYTES, sizeof(positions));
    const size_t imageStart = HEADER_BYTES + sizeof(positions);
    std::vector<uint8_t> image(data + imageStart, data + size);
    GXHostTexture base = {image.data(), uint32_t(image.size()), width, height, format, wrapS, wrapT};
    base.tlut = image.data();
    base.tlutEntries = uint32_t(image.size() / 2);
    base.tlutFormat = data[6] >> 5 & 3; // 3 is no format: its entries read as transparent black

    GXHostTexFormatKnown(format);
    GXHostTexLevelBytes(format, width, height);
    for (uint32_t l = 0; l <= levels; ++l)
    {
        GXHostTexture level;
        if (!GXHostTexLevel(base, l, &level))
        {
            if (l == 0)
            {
                // The record as it stands, sampled even when its size or format leaves nothing to read.
                for (const float* p : positions)
                    Use(GXHostSampleTexture(base, p[0], p[1], bilinear));
            }
            break;
        }
        const uint32_t stepX = level.width > GRID ? level.width / GRID : 1;
        const uint32_t stepY = level.height > GRID ? level.height / GRID : 1;
        for (uint32_t y = 0; y < level.height; y += stepY)
            for (uint32_t x = 0; x < level.width; x += stepX)
                Use(GXHostDecodeTexel(level, x, y));
        Use(GXHostDecodeTexel(level, level.width - 1u, level.height - 1u));
        for (const float* p : positions)
        {
            Use(GXHostSampleTexture(level, p[0], p[1], bilinear));
            Use(GXHostSampleTexture(level, p[0] * float(level.width), p[1] * float(level.height), !bilinear));
            // A kept window around the position (and one the sample falls outside) samples as the image.
            if (!(std::fabs(p[0]) <= 65536.0f && std::fabs(p[1]) <= 65536.0f))
                continue;
            const int s = int(std::floor(p[0])), t = int(std::floor(p[1]));
            const int reach = data[7] % 40;
            GXHostTexWindow window;
            if (GXHostCachedWindow(level, s - reach, s + reach, t - reach / 2, t + reach, true, &window))
                for (bool filter : {false, true})
                    if (!Same(GXHostSampleWindow(level, window, p[0], p[1], filter),
                              GXHostSampleTexture(level, p[0], p[1], filter)))
                        __builtin_trap();
        }
    }

    // The chain through the sampler: filters, the level count as the maximum level of detail, a minimum
    // and a bias from the record's bytes.
    GXHostTexMap map = {};
    map.mipmap = levels > 0;
    map.minFilt = data[7] & 7;
    map.magFilt = bilinear ? GX_LINEAR : GX_NEAR;
    map.doEdgeLod = data[7] >> 3 & 1;
    map.biasClamp = data[6] >> 7;
    map.minLod = float(data[7] >> 6);
    map.maxLod = float(levels);
    map.lodBias = float(int8_t(data[5])) / 16.0f;
    GXHostSampler sampler;
    if (!GXHostMakeSampler(base, map, &sampler))
        return 0;
    for (int i = 0; i < SAMPLES; ++i)
    {
        const float* p = positions[i];
        const float* q = positions[(i + 1) % SAMPLES];
        const float lod = GXHostTextureLod(sampler, q[0], q[1], q[1] - q[0], p[0]);
        const GXHostLevelPick pick = GXHostPickLevels(sampler, lod);
        if (pick.level[0] >= sampler.levels || pick.level[1] >= sampler.levels || pick.weight > 255)
            __builtin_trap();
        Use(GXHostSampleTextureLod(sampler, p[0], p[1], lod));
        if (map.minLod == 0.0f &&
            !Same(GXHostSampleTextureLod(sampler, p[0], p[1], q[0] > 0.0f ? -q[0] : q[0]),
                  GXHostSampleTexture(base, p[0], p[1], bilinear)))
            __builtin_trap();
    }
    return 0;
}
