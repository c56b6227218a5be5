// High-mip files: the full-resolution image's stored record (84 bytes, big-endian, padded to 96) and
// then its texels, under "highmip/<0 or 1>/<name>.hi" (the folder by the lowest bit of the name's first
// character).
#pragma once

#include "database/xasset.h"

#include <cstdint>
#include <string>
#include <vector>

struct HighMipImage
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0; // GXTexFmt
    uint8_t levels = 1;
    uint8_t semantic = 2;
    uint8_t category = 3;
};

// The disc path of an image's high-mip file.
std::string HighMip_Path(const std::string& imageName);
// Bytes of the texels of every level, by the GX tile rules.
unsigned HighMip_TexelBytes(const HighMipImage& image);
// The whole file: the record, its pad and the texels (texels.size() must be HighMip_TexelBytes).
std::vector<uint8_t> HighMip_Build(const HighMipImage& image, const std::vector<uint8_t>& texels);
// Texels of one colour in every level: RGB565 and RGB5A3 as their 16-bit texel, RGBA8 in its
// alpha-red and green-blue halves of each tile, CMPR as blocks of that colour.
std::vector<uint8_t> HighMip_FlatTexels(const HighMipImage& image, uint8_t r, uint8_t g, uint8_t b);
