/*
 * Builds high-mip files in memory and names their place on the disc; writing them out is left to
 * the caller. HighMip_TexelBytes sets the size that HighMip_FlatTexels fills, and HighMip_Build
 * puts the record before whatever texels it is given without checking their length, so both must
 * come from the same image. The record's numbers go in high byte first, through helpers that
 * overwrite bytes in place and never grow the buffer.
 */
#include "tools/highmip_writer.h"

#include "render/r_image.h"

namespace
{
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Stops at 1, so an 8 x 2 image goes on as 4 x 1, 2 x 1 and 1 x 1.
unsigned Halve(unsigned v)
{
    return v > 1 ? v >> 1 : 1;
}

// Keeps the top bits of each channel: 255, 128, 0 gives 31, 32, 0, which packs to 0xFC00.
uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
} // namespace

std::string HighMip_Path(const std::string& imageName)
{
    // 'a' is 0x61 and goes to folder 1, 'b' to folder 0; an empty name also gets 0.
    char folder = char('0' + ((imageName.empty() ? 0 : imageName[0]) & 1));
    return std::string("highmip/") + folder + "/" + imageName + ".hi";
}

unsigned HighMip_TexelBytes(const HighMipImage& image)
{
    unsigned total = 0;
    unsigned w = image.width, h = image.height;
    for (unsigned level = 0; level < image.levels; ++level)
    {
        total += GetSizeWii(w, h, 1, GXTexFmt(image.format));
        w = Halve(w);
        h = Halve(h);
    }
    return total;
}

std::vector<uint8_t> HighMip_Build(const HighMipImage& image, const std::vector<uint8_t>& texels)
{
    // Bytes not set below stay zero, and the texels are appended after exactly these 96.
    std::vector<uint8_t> out(96, 0);
    PutU32(out, 0, MAPTYPE_2D);
    PutU16(out, 4, image.width);
    PutU16(out, 6, image.height);
    out[8] = image.format;
    out[9] = image.levels;
    out[52] = image.semantic;
    // This size covers all levels, while the one at 72 is the top level's alone.
    PutU32(out, 56, uint32_t(texels.size()));
    PutU16(out, 60, image.width);
    PutU16(out, 62, image.height);
    PutU16(out, 64, 1);
    out[66] = image.category;
    PutU32(out, 72, GetSizeWii(image.width, image.height, 1, GXTexFmt(image.format)));
    PutU16(out, 76, 0xFFFF);
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
}

std::vector<uint8_t> HighMip_FlatTexels(const HighMipImage& image, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> texels(HighMip_TexelBytes(image), 0);
    switch (image.format)
    {
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    {
        // In RGB5A3 the top bit marks the opaque 5-5-5 form; without it the bits would be read as
        // 4-4-4-3 with alpha.
        uint16_t v = image.format == GX_TF_RGB565
                         ? Rgb565(r, g, b)
                         : uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        for (size_t i = 0; i + 1 < texels.size(); i += 2)
            PutU16(texels, i, v);
        break;
    }
    case GX_TF_RGBA8:
        // Each 64-byte tile: 16 alpha-red pairs, then 16 green-blue pairs.
        for (size_t tile = 0; tile + 64 <= texels.size(); tile += 64)
            for (size_t i = 0; i < 16; ++i)
            {
                texels[tile + 2 * i] = 0xFF;
                texels[tile + 2 * i + 1] = r;
                texels[tile + 32 + 2 * i] = g;
                texels[tile + 32 + 2 * i + 1] = b;
            }
        break;
    case GX_TF_CMPR:
        // Each 8-byte block: both end colours the colour, every index 0.
        for (size_t i = 0; i + 8 <= texels.size(); i += 8)
        {
            // Index 0 picks the first end colour, opaque even when both ends are equal, so the
            // four index bytes can stay zero.
            PutU16(texels, i, Rgb565(r, g, b));
            PutU16(texels, i + 2, Rgb565(r, g, b));
        }
        break;
    // Other formats get red in every byte; green and blue are ignored.
    default:
        for (uint8_t& t : texels)
            t = r;
        break;
    }
    return texels;
}
