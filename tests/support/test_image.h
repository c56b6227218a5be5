// The smallest image a zone stores whole: 4 x 4 texels of RGBA8 over 64 bytes the caller keeps, one level,
// not streamed.
#pragma once

#include "database/xasset.h"
#include "vrx/vrx_gx.h"

#include <cstdint>

inline GfxImage TestImage4x4(const char* name, const uint8_t* pixels)
{
    GfxImage image = {};
    image.mapType = MAPTYPE_2D;
    image.texture.Width = image.texture.Height = 4;
    image.texture.TexelFormat = GX_TF_RGBA8;
    image.texture.Levels = 1;
    image.cardMemory.platform = 64;
    image.width = image.height = 4;
    image.depth = 1;
    image.pixels = const_cast<uint8_t*>(pixels);
    image.streamSlot = 65535;
    image.name = name;
    return image;
}
