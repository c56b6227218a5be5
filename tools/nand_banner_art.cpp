// The sample disc's save banner pictures and their texels.
#include "tools/nand_banner_art.h"

#include "database/database.h"
#include "database/xasset.h"

// The banner (192 by 64) in olive drab, and an emblem that glows up and dies down again over the icon's
// eight frames (48 by 48 each).
const NandBannerPicture nandBannerPictures[NAND_BANNER_PICTURE_COUNT] = {
    {"wii_nand_banner", 192, 64, {60, 70, 40}}, {"wii_nand_icon0", 48, 48, {96, 72, 32}},
    {"wii_nand_icon1", 48, 48, {128, 92, 36}},  {"wii_nand_icon2", 48, 48, {160, 112, 40}},
    {"wii_nand_icon3", 48, 48, {192, 132, 44}}, {"wii_nand_icon4", 48, 48, {224, 152, 48}},
    {"wii_nand_icon5", 48, 48, {192, 132, 44}}, {"wii_nand_icon6", 48, 48, {160, 112, 40}},
    {"wii_nand_icon7", 48, 48, {128, 92, 36}},
};

std::vector<uint8_t> NandBanner_PictureTexels(const NandBannerPicture& picture)
{
    // Opaque: the top bit set, then five bits each of red, green and blue.
    const uint16_t texel =
        uint16_t(0x8000 | (picture.rgb[0] >> 3) << 10 | (picture.rgb[1] >> 3) << 5 | picture.rgb[2] >> 3);
    std::vector<uint8_t> texels(((picture.width + 3u) / 4) * ((picture.height + 3u) / 4) * 32);
    for (size_t i = 0; i < texels.size(); i += 2)
    {
        texels[i] = uint8_t(texel >> 8);
        texels[i + 1] = uint8_t(texel);
    }
    return texels;
}

void NandBanner_AddPictureMaterials()
{
    static std::vector<uint8_t> texels[NAND_BANNER_PICTURE_COUNT];
    static GfxImage images[NAND_BANNER_PICTURE_COUNT];
    static MaterialTextureDef textures[NAND_BANNER_PICTURE_COUNT];
    static Material materials[NAND_BANNER_PICTURE_COUNT];
    for (int i = 0; i < NAND_BANNER_PICTURE_COUNT; ++i)
    {
        texels[i] = NandBanner_PictureTexels(nandBannerPictures[i]);
        images[i] = {};
        images[i].pixels = texels[i].data();
        images[i].cardMemory.platform = int(texels[i].size());
        textures[i] = {};
        textures[i].u.image = &images[i];
        materials[i] = {};
        materials[i].info.name = nandBannerPictures[i].name;
        materials[i].info.textureAtlasRowCount = materials[i].info.textureAtlasColumnCount = 1;
        materials[i].textureCount = 1;
        materials[i].textureTable = &textures[i];
        DB_AddXAsset(ASSET_TYPE_MATERIAL, XAssetHeader{.material = &materials[i]});
    }
}
