// The graphics library's texture records, which image assets embed, and the palette set-up the asset
// database calls for colour-indexed images.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

enum vrxPaletteFormat
{
    VRXPAL_L8A8 = 0,
    VRXPAL_R5G6B5 = 1,
    VRXPAL_RGB5A3 = 2,
};

struct vrxPalette
{
    GXTlutObj TlutObj;
    uint32_t PaletteFormat; // vrxPaletteFormat
    uint32_t PaletteSize;   // bytes
    void* PaletteData;
    bool InPlace;
    bool Dirty;
};

struct gpuTexture
{
    uint16_t Width;
    uint16_t Height;
    uint8_t TexelFormat; // GXTexFmt
    uint8_t Levels;
    uint16_t Dummy;
    void* Data;
    vrxPalette* Palette; // null without a palette
    GXTexObj texObj;
};

void vrxInitPalette(vrxPalette* Palette, vrxPaletteFormat PalFormat, uint32_t NEntries, void* InPlaceAddress);
