// Images: lookup through the asset database, the code images, the renderer-generated image records, the
// GX rules for texel memory and mip counts, the set-up of images the renderer makes, and "imagelist".
#include "render/r_image.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "render/r_db.h"

#include <algorithm>
#include <iterator>

// Finds, sizes, allocates and lists the renderer's images. Named images come from the asset
// database, while those the renderer makes live in g_imageProgs: Image_AllocProg names a record
// and Image_Setup then gives it dimensions, pixels and a GX texture object. The size helpers build
// on one another, from the tile of a format to one level and then a mip chain. The result is kept
// in cardMemory.platform, which imagelist sorts by and adds up.
r_image_globals_t rgi;
GfxImage g_imageProgs[IMAGE_PROG_COUNT];

// Image_AllocProg pairs the name and the record at the same index, so the order here must follow
// the IMAGE_PROG values.
const char* const g_imageProgNames[IMAGE_PROG_COUNT] = {
    "$shadow_cookie",       "$shadowmap_sun", "$shadowmap_spot", "$floatz",         "$post_effect_src",
    "$post_effect_godrays", "$post_effect_0", "$post_effect_1",  "$resolved_scene", "$savedscreen",
};
static_assert(std::size(g_imageProgNames) == IMAGE_PROG_COUNT);

namespace
{
// The palette of a colour-indexed 8-bit image: 256 16-bit entries after the texels.
constexpr unsigned int IMAGE_C8_PALETTE_BYTES = 512;
constexpr int IMAGE_FORMAT_RGBA32 = 6; // every image lists as this format

// The smallest unit in which GX stores a format: its size in texels and the bytes it takes.
struct TexelBlock
{
    unsigned int width;
    unsigned int height;
    unsigned int bytes;
};

TexelBlock Image_TexelBlock(GXTexFmt format)
{
    switch ((unsigned)format)
    {
    case GX_TF_I4:
    case GX_TF_CMPR:
        return {8, 8, 32};
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
    case GX_TF_A8:
        return {8, 4, 32};
    case GX_TF_RGBA8:
        return {4, 4, 64};
    default:
        return {4, 4, 32};
    }
}

// Stops at 1, so the short side of an oblong image stays valid while the long side keeps
// shrinking: 8x2 goes to 4x1, then 2x1.
unsigned int Image_Halve(unsigned int v)
{
    return v > 1 ? v >> 1 : 1;
}

// The texels (and palette) of a renderer-made image, its texture's size, format and levels.
void Image_AllocPixels(GfxImage* image, int imageFlags, GXTexFmt format, unsigned int faces, bool palette,
                       const char* name)
{
    bool noMips = imageFlags & IMG_FLAG_NOMIPMAPS;
    // Only the mip flag is passed on. The cube flag would make Image_GetCardMemoryAmount multiply
    // by 6, and faces already does that.
    int cardFlags = noMips ? IMG_FLAG_NOMIPMAPS : 0;
    gpuTexture* texture = &image->texture;
    texture->Width = image->width;
    texture->Height = image->height;
    texture->TexelFormat = (uint8_t)format;
    texture->Levels = (uint8_t)Image_GetMipCount(cardFlags, image->width, image->height, image->depth);
    unsigned int size = faces * (unsigned)Image_GetCardMemoryAmount(cardFlags, format, image->width,
                                                                    image->height, image->depth);
    texture->Palette = nullptr;
    if (palette)
    {
        vrxPalette* record = (vrxPalette*)Image_PhysicalAlloc(sizeof(vrxPalette), name);
        // PaletteSize receives the byte count of the texels, taken before the palette's 512 bytes
        // are added to size.
        record->PaletteSize = size;
        texture->Palette = record;
        size += IMAGE_C8_PALETTE_BYTES;
    }
    // Texels and palette share one block, so a 64x64 colour-indexed 8-bit image without mips takes
    // 4096 + 512 = 4608 bytes.
    image->pixels = (uint8_t*)Image_PhysicalAlloc(size, name);
    texture->Data = image->pixels;
    image->cardMemory.platform = (int)size;
}

void R_AddImageToList(XAssetHeader header, void* data)
{
    ImageList* list = (ImageList*)data;
    // Images past the list's capacity are dropped silently, so a full list may be incomplete.
    if (list->count < MAX_IMAGE_LIST)
        list->image[list->count++] = header.image;
}

// The names are padded to six characters to keep the listing's columns in line; an unknown format
// gives an empty string.
const char* R_ImageFormatColumn(int format)
{
    switch (format)
    {
    case -1:
        return "RGB32 ";
    case 6:
        return "RGBA32";
    case 3:
        return "AL16  ";
    case 14:
        return "DXT1  ";
    case 0:
        return "A4    ";
    case 1:
        return "L8orA8";
    default:
        return "";
    }
}
} // namespace

GfxImage* Image_FindExisting(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_IMAGE, name, true, -1).image;
}

// Only the name matters here: the other two arguments are ignored, and nothing is created beyond
// what the database lookup does.
GfxImage* Image_Register(const char* name, unsigned char, int)
{
    return Image_FindExisting(name);
}

void R_InitCodeImages()
{
    rgi.whiteImage = Image_Register("$white", 1, 0);
    rgi.blackImage = Image_Register("$black", 1, 0);
    rgi.blankImage = Image_Register("$blank", 1, 0);
    rgi.grayImage = Image_Register("$gray", 1, 0);
    rgi.identityNormalMapImage = Image_Register("$identitynormalmap", 1, 0);
}

void R_InitImages()
{
    // The back end's own image set-up comes with the back end's start-up.
    R_InitCodeImages();
}

// Hands out the static record and allocates no pixels; Image_Setup does that. The index is used as
// it comes, so it must lie in 0 to IMAGE_PROG_COUNT - 1.
GfxImage* Image_AllocProg(int index, unsigned char category, unsigned char semantic)
{
    GfxImage* image = &g_imageProgs[index];
    image->name = g_imageProgNames[index];
    image->category = category;
    image->semantic = semantic;
    return image;
}

void* Image_PhysicalAlloc(unsigned int size, const char* name)
{
    // The alignment of 32 is what GX requires of texture data.
    return PMem_AllocNamed(size, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, name, TRACK_RENDERER_GLOBALS);
}

unsigned int GetSizeWii(unsigned int width, unsigned int height, unsigned int depth, GXTexFmt format)
{
    (void)depth;
    TexelBlock block = Image_TexelBlock(format);
    // Both sides are rounded up to whole tiles, as GX stores no partial ones. A 10x10 CMPR image
    // covers 2 by 2 tiles of 32 bytes, so 128 bytes; depth has no part in the result.
    return (width + block.width - 1) / block.width * ((height + block.height - 1) / block.height) *
           block.bytes;
}

int Image_GetCardMemoryAmount(unsigned int imageFlags, GXTexFmt format, unsigned int width,
                              unsigned int height, unsigned int depth)
{
    unsigned int total = GetSizeWii(width, height, depth, format);
    if (imageFlags & IMG_FLAG_NOMIPMAPS)
        total = std::max(total, 32u);
    else
    {
        // Runs until all three sides are 1, adding each smaller level. A 64x64 CMPR image takes
        // 2048 + 512 + 128 + 32 and then 32 for each of 4x4, 2x2 and 1x1, 2816 bytes in all.
        while (width + height + depth > 3)
        {
            width = Image_Halve(width);
            height = Image_Halve(height);
            depth = Image_Halve(depth);
            total += GetSizeWii(width, height, depth, format);
        }
    }
    if (imageFlags & IMG_FLAG_CUBEMAP)
        total *= 6;
    return (int)total;
}

int Image_GetMipCount(int imageFlags, int width, int height, int depth)
{
    if (imageFlags & IMG_FLAG_NOMIPMAPS)
        return 0;
    unsigned int w = (unsigned)width, h = (unsigned)height, d = (unsigned)depth;
    int count = 0;
    // Stops as soon as either side reaches 1, unlike the size loop, which goes on until both do.
    // 64x64 halves six times and returns 5; 64x16 halves four times and returns 3.
    while (w > 1 && h > 1)
    {
        w = Image_Halve(w);
        h = Image_Halve(h);
        d = Image_Halve(d);
        ++count;
    }
    return count ? count - 1 : 0;
}

void Image_TrackTexture(GfxImage* image, int imageFlags, GXTexFmt format, int width, int height, int depth)
{
    // A size already recorded is kept. After Image_AllocPixels this makes the call from
    // Image_Setup leave the allocated size alone.
    if (image->cardMemory.platform)
        return;
    int bytes = Image_GetCardMemoryAmount((unsigned)imageFlags, format, (unsigned)width, (unsigned)height,
                                          (unsigned)depth);
    // Counts the palette that follows the texels, so the figure agrees with what Image_AllocPixels
    // records for the same format.
    if (format == GX_TF_C8)
        bytes += (int)IMAGE_C8_PALETTE_BYTES;
    image->cardMemory.platform = bytes;
}

// The database's image loader has placed the pixels; the texture only points at them.
void Load_Texture(gpuTexture* texture, unsigned long size, GfxImage* image)
{
    texture->Data = image->pixels;
}

void Image_Setup(GfxImage* image, int width, int height, int depth, int imageFlags, GXTexFmt imageFormat,
                 const char* name)
{
    // The dimensions have to be stored before Image_AllocPixels, which reads them from the record.
    // They are kept in 16 bits, so a larger value would be cut.
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = (uint16_t)depth;
    if (imageFlags & IMG_FLAG_CUBEMAP)
    {
        image->mapType = MAPTYPE_CUBE;
        Image_AllocPixels(image, imageFlags, imageFormat, 6, false, name);
    }
    else if (imageFlags & IMG_FLAG_VOLMAP)
    {
        // A volume map is marked as a cube map, as the set-up always has.
        image->mapType = MAPTYPE_CUBE;
        Image_AllocPixels(image, imageFlags, imageFormat, 1, false, name);
    }
    else
    {
        image->mapType = MAPTYPE_2D;
        Image_AllocPixels(image, imageFlags, imageFormat, 1, imageFormat == GX_TF_C8, name);
    }
    gpuTexture* texture = &image->texture;
    texture->Width = image->width;
    texture->Height = image->height;
    texture->TexelFormat = (uint8_t)imageFormat;
    if (imageFormat == GX_TF_C4 || imageFormat == GX_TF_C8)
    {
        // Colour-indexed textures need their own GX call, which also takes the name of the palette
        // slot, here 0. The data pointer is null for now and is set by GXInitTexObjData below.
        GXInitTexObjCI(&texture->texObj, nullptr, texture->Width, texture->Height, imageFormat, GX_CLAMP,
                       GX_CLAMP, 0, 0);
        GXInitTexObjLOD(&texture->texObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, 0, 1, GX_ANISO_1);
    }
    else
    {
        GXInitTexObj(&texture->texObj, nullptr, texture->Width, texture->Height, imageFormat, GX_CLAMP,
                     GX_CLAMP, 0);
        // The LOD range runs from 0 to 0, so sampling stays on the base level even with a mip
        // filter chosen.
        GXInitTexObjLOD(&texture->texObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 0.0f, 0.0f, 1, 1, GX_ANISO_1);
    }
    texture->Data = image->pixels;
    GXInitTexObjData(&texture->texObj, texture->Data);
    Image_TrackTexture(image, imageFlags, imageFormat, width, height, depth);
}

void R_GetImageList(ImageList* list)
{
    // The callback appends at count, so a reused list has to be emptied first.
    list->count = 0;
    DB_EnumXAssets_FastFile(ASSET_TYPE_IMAGE, R_AddImageToList, list, true);
}

bool imagecompare(GfxImage* a, GfxImage* b)
{
    // Orders by recorded size, smallest first, so the largest images end up next to the totals.
    return a->cardMemory.platform < b->cardMemory.platform;
}

int R_ImagePixelFormat(const GfxImage* image)
{
    (void)image;
    return IMAGE_FORMAT_RGBA32;
}

void R_ImageList_f()
{
    static ImageList list;
    R_GetImageList(&list);
    // The command's own name counts as an argument, so a count of 2 means exactly one word was
    // typed after it.
    if (Cmd_Argc() == 2 && !I_stricmp(Cmd_Argv(1), "all"))
    {
        // Generated images are added by hand after the database's own. A record whose mapType is
        // still zero has not been set up and is skipped.
        for (GfxImage& prog : g_imageProgs)
            if (prog.mapType && list.count < MAX_IMAGE_LIST)
                list.image[list.count++] = &prog;
    }
    // Ties keep the order the images were listed in, so the listing is the same from run to run.
    std::stable_sort(list.image, list.image + list.count, imagecompare);
    Com_Printf(CON_CHANNEL_GFX, "\n-fmt- -dimension-");
    Com_Printf(CON_CHANNEL_GFX, "%s", "current");
    Com_Printf(CON_CHANNEL_GFX, "  --name-------\n");
    double total = 0.0;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const GfxImage* image = list.image[i];
        Com_Printf(CON_CHANNEL_GFX, "%4i x %-4i ", image->width, image->height);
        Com_Printf(CON_CHANNEL_GFX, "%s", R_ImageFormatColumn(R_ImagePixelFormat(image)));
        float kb = (float)image->cardMemory.platform / 1024.0f;
        // Small sizes keep one decimal: 5120 bytes print as 5.0k and 20480 as 20k, both in the
        // same column width.
        if (kb < 10.0f)
            Com_Printf(CON_CHANNEL_GFX, "%7.1fk", (double)kb);
        else
            Com_Printf(CON_CHANNEL_GFX, "%7.0fk", (double)kb);
        Com_Printf(CON_CHANNEL_GFX, "  %s\n", image->name);
        total += (double)image->cardMemory.platform;
    }
    Com_Printf(CON_CHANNEL_GFX, " ---------\n");
    Com_Printf(CON_CHANNEL_GFX, " %i total images\n", (int)list.count);
    // The total is summed in bytes and divided by 1024 * 1024 only here, so rounding in the rows
    // does not add up.
    Com_Printf(CON_CHANNEL_GFX, " %5.1f MB %s total image size\n", total / 1048576.0, "current");
    Com_Printf(CON_CHANNEL_GFX, "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, "
                                "com_statmon, tempmeminfo\n");
}

#ifdef BRANDVELL_TEST_HOOKS
void Image_ResetForTest()
{
    rgi = {};
    for (GfxImage& prog : g_imageProgs)
        prog = {};
}
#endif
