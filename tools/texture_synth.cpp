#include "tools/texture_synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// A hash of a lattice point, 0 to 1.
float Hash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

// Value noise over a lattice of `cell` texels that wraps every `size` texels, so that the texture tiles.
float Noise(int x, int y, int cell, int size, uint32_t seed)
{
    const int cells = std::max(1, size / cell);
    const int x0 = x / cell, y0 = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    auto at = [&](int i, int j) { return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Noise of three octaves, 0 to 1.
float Fractal(int x, int y, int cell, int size, uint32_t seed)
{
    float sum = 0, weight = 0, w = 1;
    for (int o = 0; o < 3 && cell >= 1; ++o, cell /= 2, w *= 0.5f)
    {
        sum += w * Noise(x, y, cell, size, seed + uint32_t(o));
        weight += w;
    }
    return sum / weight;
}

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A shape's texel: its colour (0 to 1 a channel) and its alpha.
struct ShapeTexel
{
    std::array<float, 3> rgb;
    float alpha;
};

// The colour moved toward white by `heat` (0 to 1): a flame's or a spark's core.
std::array<float, 3> Hot(const std::array<float, 3>& colour, float heat)
{
    std::array<float, 3> out;
    for (size_t c = 0; c < 3; ++c)
        out[c] = std::clamp(colour[c] + (1.0f - colour[c]) * std::clamp(heat, 0.0f, 1.0f), 0.0f, 1.0f);
    return out;
}

// Texel (x, y) of a shape: u and v run from -1 to 1 across the texture through the texel centres, v down.
ShapeTexel Shape(TexturePattern pattern, int size, int x, int y, const std::array<float, 3>& colour)
{
    const float u = (float(x) + 0.5f) / float(size) * 2 - 1, v = (float(y) + 0.5f) / float(size) * 2 - 1;
    const float r = std::sqrt(u * u + v * v);
    switch (pattern)
    {
    case TexturePattern::SPRITE:
    {
        const float inside = std::max(0.0f, 1 - r * r);
        return {colour, inside * inside};
    }
    case TexturePattern::FLAME:
    {
        // h is the height from the bottom row, 0 to 1; the tongue is widest at a third of the way up,
        // round below it and thinning to its tip, its sides wavering more the higher they are.
        const float h = (1 - v) / 2;
        const float profile = h < 0.3f ? std::sqrt(std::max(0.0f, 1 - (0.3f - h) * (0.3f - h) / 0.09f))
                                       : std::pow(std::max(0.0f, 1 - (h - 0.3f) / 0.7f), 0.8f);
        const float halfWidth = 0.8f * profile;
        const float waver = 0.3f * h * (Fractal(x, y, std::max(1, size / 4), size, 12) - 0.5f);
        const float d = halfWidth > 0 ? std::fabs(u + waver) / halfWidth : 1.0f;
        const float alpha = Smooth((1 - d) * 2.5f) * (1 - h * h * h);
        return {Hot(colour, (1 - d * 1.6f) * (1 - h) * 0.7f), alpha};
    }
    case TexturePattern::SMOKE:
    {
        // The edge pushed in and out by noise; lumps lighter and darker over it.
        const float edge = r + 0.4f * (Fractal(x, y, std::max(1, size / 4), size, 13) - 0.5f);
        const float alpha =
            Smooth((1 - edge) * 2.0f) * (0.7f + 0.3f * Fractal(x, y, std::max(1, size / 8), size, 14));
        const float shade = 0.75f + 0.35f * Fractal(x, y, std::max(1, size / 8), size, 15);
        std::array<float, 3> rgb;
        for (size_t c = 0; c < 3; ++c)
            rgb[c] = std::clamp(colour[c] * shade, 0.0f, 1.0f);
        return {rgb, alpha};
    }
    case TexturePattern::SPARK:
    {
        // A core a quarter of the side across, and rays a texel and a half thick fading to the edges.
        const float core = Smooth(1 - r / 0.25f);
        const float thick = 3.0f / float(size);
        const float rayX = Smooth(1 - std::fabs(v) / thick) * (1 - std::fabs(u));
        const float rayY = Smooth(1 - std::fabs(u) / thick) * (1 - std::fabs(v));
        return {Hot(colour, core), std::max(core, std::max(rayX, rayY))};
    }
    case TexturePattern::BEAM:
    {
        const float across = std::fabs(v);
        return {Hot(colour, 1 - across * 3), Smooth(1 - across)};
    }
    case TexturePattern::RIPPLE:
    {
        // Three waves crossing at different angles, each a whole number of periods across the side so
        // that the mask tiles, their fronts bent by slow noise (which wraps with the side too); where
        // they rise together is a crest.
        const float step = 6.2831853f / float(size);
        const float bend = 2.5f * (Fractal(x, y, std::max(1, size / 4), size, 16) - 0.5f);
        const float height = (std::sin(step * float(2 * x + y) + 3 * bend) +
                              std::sin(step * float(3 * y - x) + 2 * bend) +
                              std::sin(step * float(3 * x - 2 * y) + bend)) /
                             3;
        return {colour, Smooth((height - 0.1f) / 0.5f)};
    }
    default:
        return {colour, 1.0f};
    }
}

uint16_t Rgb565(const std::array<float, 3>& c)
{
    auto q = [](float v, int max) { return unsigned(std::lround(std::clamp(v, 0.0f, 1.0f) * float(max))); };
    return uint16_t(q(c[0], 31) << 11 | q(c[1], 63) << 5 | q(c[2], 31));
}
} // namespace

bool TextureSynth_PatternOf(const std::string& name, TexturePattern* pattern)
{
    static const std::pair<const char*, TexturePattern> names[] = {
        {"concrete", TexturePattern::CONCRETE}, {"brick", TexturePattern::BRICK}, {"wood", TexturePattern::WOOD},
        {"metal", TexturePattern::METAL},       {"grass", TexturePattern::GRASS}, {"water", TexturePattern::WATER},
        {"sky", TexturePattern::SKY},
        {"relief", TexturePattern::RELIEF},
        // The models' patterns.
        {"camouflage", TexturePattern::CAMOUFLAGE},
        // The effects' shapes.
        {"sprite", TexturePattern::SPRITE},     {"flame", TexturePattern::FLAME}, {"smoke", TexturePattern::SMOKE},
        {"spark", TexturePattern::SPARK},       {"beam", TexturePattern::BEAM},   {"ripple", TexturePattern::RIPPLE},
    };
    for (const auto& [text, value] : names)
        if (name == text)
        {
            *pattern = value;
            return true;
        }
    return false;
}

std::array<float, 3> TextureSynth_Texel(TexturePattern pattern, int size, int x, int y,
                                        const std::array<float, 3>& colour)
{
    // A shade of the colour (1 the colour itself) and a tint toward white or black.
    float shade = 1.0f;
    switch (pattern)
    {
    case TexturePattern::CONCRETE:
        // Grit over broad blotches.
        shade = 0.8f + 0.25f * Fractal(x, y, std::max(1, size / 4), size, 1) + 0.1f * (Hash(x, y, 2) - 0.5f);
        break;
    case TexturePattern::BRICK:
    {
        // Courses a quarter of the side high, each brick half the side long, every other course shifted
        // half a brick; mortar a sixteenth of a course wide round each.
        const int course = std::max(2, size / 4), brick = std::max(2, size / 2);
        const int row = y / course;
        const int along = (x + (row % 2) * brick / 2) % brick;
        const int mortar = std::max(1, course / 8);
        if (y % course < mortar || along < mortar)
            return {0.75f, 0.73f, 0.7f};
        shade = 0.8f + 0.3f * Hash(row, (x + (row % 2) * brick / 2) / brick, 3) + 0.1f * Fractal(x, y, 2, size, 4);
        break;
    }
    case TexturePattern::WOOD:
    {
        // Grain along x: rings bent by noise, darker in their late wood.
        const float bend = Fractal(x, y, std::max(1, size / 2), size, 5);
        const float ring = float(y) / float(std::max(1, size / 8)) + 3.0f * bend;
        shade = 0.75f + 0.3f * (0.5f + 0.5f * std::sin(ring * 6.2831853f));
        break;
    }
    case TexturePattern::METAL:
    {
        // Brushed streaks along x, and a rivet near each corner of the plate.
        shade = 0.85f + 0.2f * Noise(x, y, 1, size, 6) * 0.5f + 0.1f * Fractal(x / 8, y, 2, size, 7);
        const int inset = std::max(2, size / 8);
        for (int cx : {inset, size - inset})
            for (int cy : {inset, size - inset})
            {
                const int dx = x - cx, dy = y - cy, r = std::max(1, size / 32);
                if (dx * dx + dy * dy <= r * r)
                    shade = 1.3f;
            }
        break;
    }
    case TexturePattern::GRASS:
        // Blades: fine noise stretched up y over patches.
        shade = 0.7f + 0.4f * Noise(x, y / 4, 1, size, 8) * 0.6f + 0.3f * Fractal(x, y, std::max(1, size / 4), size, 9);
        break;
    case TexturePattern::WATER:
        // Ripples: two crossing waves over slow noise.
        shade = 0.85f + 0.08f * std::sin(float(x + y) * 12.566371f / float(size)) +
                0.08f * std::sin(float(x - 2 * y) * 12.566371f / float(size)) + 0.15f * Fractal(x, y, std::max(1, size / 4), size, 10);
        break;
    case TexturePattern::SKY:
    {
        // Lighter toward the horizon (the bottom row), with soft clouds toward white over about half of
        // it, so that a view of the sky alone still shows where it looks.
        const float up = 1.0f - float(y) / float(std::max(1, size - 1));
        const float cloud = std::clamp((Fractal(x, y, std::max(1, size / 4), size, 11) - 0.45f) * 2.5f, 0.0f, 1.0f);
        std::array<float, 3> out;
        for (int c = 0; c < 3; ++c)
        {
            const float sky = colour[size_t(c)] * (0.8f + 0.2f * up) + (1.0f - up) * 0.15f;
            out[size_t(c)] = std::clamp(sky + (0.95f - sky) * cloud, 0.0f, 1.0f);
        }
        return out;
    }
    case TexturePattern::RELIEF:
    {
        // The concrete's blotches as a height, its normals by central differences (wrapping, so that
        // the map tiles as the colour does), stored as 0.5 + 0.5 n; the colour plays no part.
        auto height = [&](int u, int v)
        {
            u = ((u % size) + size) % size;
            v = ((v % size) + size) % size;
            return Fractal(u, v, std::max(1, size / 4), size, 1) + 0.3f * Hash(u, v, 2);
        };
        const float depth = float(size) / 16.0f;
        const float nx = -(height(x + 1, y) - height(x - 1, y)) * depth;
        const float ny = -(height(x, y + 1) - height(x, y - 1)) * depth;
        const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
        return {0.5f + 0.5f * nx / length, 0.5f + 0.5f * ny / length, 0.5f + 0.5f / length};
    }
    // The models' patterns.
    case TexturePattern::CAMOUFLAGE:
    {
        // Broad blotches of a dark shade over the colour, smaller light ones among them, hard-edged as
        // paint is, with a little grain.
        const float dark = Fractal(x, y, std::max(1, size / 4), size, 12);
        const float light = Fractal(x, y, std::max(1, size / 8), size, 13);
        shade = dark < 0.42f ? 0.55f : light > 0.62f ? 1.3f : 1.0f;
        shade += 0.08f * (Hash(x, y, 14) - 0.5f);
        break;
    }
    case TexturePattern::SPRITE:
    case TexturePattern::FLAME:
    case TexturePattern::SMOKE:
    case TexturePattern::SPARK:
    case TexturePattern::BEAM:
    case TexturePattern::RIPPLE:
        return Shape(pattern, size, x, y, colour).rgb;
    }
    std::array<float, 3> out;
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = std::clamp(colour[size_t(c)] * shade, 0.0f, 1.0f);
    return out;
}

bool TextureSynth_HasAlpha(TexturePattern pattern)
{
    switch (pattern)
    {
    case TexturePattern::SPRITE:
    case TexturePattern::FLAME:
    case TexturePattern::SMOKE:
    case TexturePattern::SPARK:
    case TexturePattern::BEAM:
    case TexturePattern::RIPPLE:
        return true;
    default:
        return false;
    }
}

float TextureSynth_Alpha(TexturePattern pattern, int size, int x, int y)
{
    return TextureSynth_HasAlpha(pattern) ? Shape(pattern, size, x, y, {1, 1, 1}).alpha : 1.0f;
}

std::vector<uint8_t> TextureSynth_Build(TexturePattern pattern, int size, const std::array<float, 3>& colour,
                                        int* levels)
{
    if (size < 4 || size > 1024 || (size & (size - 1)))
        throw std::invalid_argument("a made texture's side is a power of two from 4 to 1024");
    std::vector<std::array<float, 3>> level(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            level[size_t(y) * size_t(size) + size_t(x)] = TextureSynth_Texel(pattern, size, x, y, colour);
    std::vector<uint8_t> out;
    *levels = 0;
    for (int side = size;; side /= 2)
    {
        const int tiles = (side + 3) / 4;
        const size_t base = out.size();
        out.resize(base + size_t(tiles) * size_t(tiles) * 32, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const uint16_t v = Rgb565(level[size_t(y) * size_t(side) + size_t(x)]);
                uint8_t* texel = &out[base + (size_t(y / 4) * size_t(tiles) + size_t(x / 4)) * 32 +
                                      size_t((y % 4) * 4 + x % 4) * 2];
                texel[0] = uint8_t(v >> 8);
                texel[1] = uint8_t(v);
            }
        ++*levels;
        if (side == 1)
            break;
        const int half = side / 2;
        std::vector<std::array<float, 3>> next(size_t(half) * size_t(half));
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += level[size_t(2 * y + k / 2) * size_t(side) + size_t(2 * x + k % 2)][size_t(c)];
                    next[size_t(y) * size_t(half) + size_t(x)][size_t(c)] = sum / 4;
                }
        level = std::move(next);
    }
    return out;
}

GxPicture TextureSynth_Picture(TexturePattern pattern, int width, int height,
                               const std::array<float, 3>& colour)
{
    if (width < 1 || height < 1 || width > 1024 || height > 1024)
        throw std::invalid_argument("a made picture's sides are 1 to 1024");
    const int size = std::max(width, height);
    GxPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::array<float, 3> c = TextureSynth_Texel(pattern, size, x, y, colour);
            GxPixel& p = picture.pixels[size_t(y) * size_t(width) + size_t(x)];
            for (int k = 0; k < 3; ++k)
                p[size_t(k)] = uint8_t(std::lround(std::clamp(c[size_t(k)], 0.0f, 1.0f) * 255.0f));
            p[3] = 255;
        }
    return picture;
}

std::vector<uint8_t> TextureSynth_BuildShape(TexturePattern pattern, int size,
                                             const std::array<float, 3>& colour, int* levels)
{
    if (size < 4 || size > 1024 || (size & (size - 1)))
        throw std::invalid_argument("a made texture's side is a power of two from 4 to 1024");
    // Red, green, blue and alpha; the colours kept multiplied by alpha while the levels are averaged.
    std::vector<std::array<float, 4>> level(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const ShapeTexel texel = Shape(pattern, size, x, y, colour);
            const float a = std::clamp(texel.alpha, 0.0f, 1.0f);
            level[size_t(y) * size_t(size) + size_t(x)] = {texel.rgb[0] * a, texel.rgb[1] * a,
                                                           texel.rgb[2] * a, a};
        }
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<uint8_t> out;
    *levels = 0;
    for (int side = size;; side /= 2)
    {
        const int tiles = (side + 3) / 4;
        const size_t base = out.size();
        out.resize(base + size_t(tiles) * size_t(tiles) * 64, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const std::array<float, 4>& t = level[size_t(y) * size_t(side) + size_t(x)];
                // A clear texel keeps the colour of the pattern, so that filtering toward it does not darken.
                std::array<float, 3> rgb = colour;
                if (t[3] > 0)
                    for (size_t c = 0; c < 3; ++c)
                        rgb[c] = t[c] / t[3];
                uint8_t* tile = &out[base + (size_t(y / 4) * size_t(tiles) + size_t(x / 4)) * 64];
                const size_t at = size_t((y % 4) * 4 + x % 4) * 2;
                tile[at] = byte(t[3]);
                tile[at + 1] = byte(rgb[0]);
                tile[32 + at] = byte(rgb[1]);
                tile[32 + at + 1] = byte(rgb[2]);
            }
        ++*levels;
        if (side == 1)
            break;
        const int half = side / 2;
        std::vector<std::array<float, 4>> next(size_t(half) * size_t(half));
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (size_t c = 0; c < 4; ++c)
                {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += level[size_t(2 * y + k / 2) * size_t(side) + size_t(2 * x + k % 2)][c];
                    next[size_t(y) * size_t(half) + size_t(x)][c] = sum / 4;
                }
        level = std::move(next);
    }
    return out;
}
