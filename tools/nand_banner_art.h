// The sample disc's pictures of the save data's banner in the console's data management: the banner and
// the eight frames of its animated icon, each of one colour in the banner's own texel format, as the
// banner copies them from their images byte for byte. ff_build puts them on the disc as images with
// materials of their names; flash_profile gives a flash folder the banner the game builds from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct NandBannerPicture
{
    const char* name; // the image's and its material's
    uint16_t width;   // texels
    uint16_t height;
    uint8_t rgb[3];
};

constexpr int NAND_BANNER_PICTURE_COUNT = 9;
extern const NandBannerPicture nandBannerPictures[NAND_BANNER_PICTURE_COUNT];

// The picture's texels: 4 x 4 tiles of opaque RGB5A3, each 16-bit texel big-endian.
std::vector<uint8_t> NandBanner_PictureTexels(const NandBannerPicture& picture);
// Adds the pictures to the asset database as materials of their names drawing their images, as the
// disc's zone holds them: for a program that builds the banner without the disc's zones, so that the
// banner it stores is the one the game builds and finds again on the flash at its start. The records are
// this module's own, made anew at each call.
void NandBanner_AddPictureMaterials();
