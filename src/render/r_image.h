// Images as the renderer knows them: lookup by name, the code images, the renderer-generated images, the
// GX size rules for texel memory and mip counts, the set-up of images the renderer makes, and "imagelist".
#pragma once

#include "database/xasset.h"

#include <cstdint>

// Image flags.
constexpr int IMG_FLAG_NOMIPMAPS = 2;
constexpr int IMG_FLAG_CUBEMAP = 4;
constexpr int IMG_FLAG_VOLMAP = 8;

constexpr int MAX_IMAGE_LIST = 2048;
constexpr int IMAGE_PROG_COUNT = 10;

struct ImageList
{
    uint32_t count;
    GfxImage* image[MAX_IMAGE_LIST];
};

// The code images of the renderer's permanent globals.
struct r_image_globals_t
{
    GfxImage* whiteImage;
    GfxImage* blackImage;
    GfxImage* blankImage;
    GfxImage* grayImage;
    GfxImage* identityNormalMapImage;
};

extern r_image_globals_t rgi;
extern GfxImage g_imageProgs[IMAGE_PROG_COUNT];
extern const char* const g_imageProgNames[IMAGE_PROG_COUNT];

GfxImage* Image_FindExisting(const char* name);
GfxImage* Image_Register(const char* name, unsigned char, int);
void R_InitImages();
void R_InitCodeImages();
GfxImage* Image_AllocProg(int index, unsigned char category, unsigned char semantic);
void Image_Setup(GfxImage* image, int width, int height, int depth, int imageFlags, GXTexFmt imageFormat,
                 const char* name);
void* Image_PhysicalAlloc(unsigned int size, const char* name);

// Bytes of one level in 32-byte tiles of the format's texel block (depth is not used).
unsigned int GetSizeWii(unsigned int width, unsigned int height, unsigned int depth, GXTexFmt format);
// Bytes of texture memory of the whole mip chain (or the first level alone without mip maps, at least 32),
// six faces for a cube map.
int Image_GetCardMemoryAmount(unsigned int imageFlags, GXTexFmt format, unsigned int width,
                              unsigned int height, unsigned int depth);
int Image_GetMipCount(int imageFlags, int width, int height, int depth);
void Image_TrackTexture(GfxImage* image, int imageFlags, GXTexFmt format, int width, int height, int depth);

void R_GetImageList(ImageList* list);
bool imagecompare(GfxImage* a, GfxImage* b);
int R_ImagePixelFormat(const GfxImage* image);
// The "imagelist" console command: every image by card memory; with "all", the renderer-made ones too.
void R_ImageList_f();

#ifdef BRANDVELL_TEST_HOOKS
void Image_ResetForTest();
#endif
