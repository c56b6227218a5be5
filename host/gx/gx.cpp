// Texture and light objects keep what they were given until a load sends them to the pipe; the sizes
// and scales the library asks of the pipe without sending anything.
#include "host/gx/gx.h"

#include <cstring>

namespace
{
void GX_SetTexObjImage(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                       GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap)
{
    // A fresh set-up forgets the previous one, as the pipe's object words are rewritten whole.
    memset(obj, 0, sizeof(*obj));
    // Only the pointer is kept, so the texels must stay in place for as long as the object is in
    // use.
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = (uint8_t)format;
    obj->wrapS = (uint8_t)wrapS;
    obj->wrapT = (uint8_t)wrapT;
    obj->mipmap = mipmap;
}
} // namespace

// Clears the whole object first, so filter, LOD, wrap and lookup-table calls count only when made
// after it. Until then both filters read as GX_NEAR and the LOD range as 0 to 0.
void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap)
{
    GX_SetTexObjImage(obj, image, width, height, format, wrapS, wrapT, mipmap);
    obj->initFlags = GX_TEXOBJ_INIT;
}

void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap, uint32_t tlutName)
{
    GX_SetTexObjImage(obj, image, width, height, format, wrapS, wrapT, mipmap);
    obj->tlutName = tlutName;
    // Set instead of GX_TEXOBJ_INIT, not with it, so the flags tell the two kinds of set-up apart.
    obj->initFlags = GX_TEXOBJ_INIT_CI;
}

// Replaces filters set by GXInitTexObjFilter, and is replaced by a later call of that function:
// the last one wins.
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, float minLod, float maxLod,
                     float lodBias, uint8_t biasClamp, uint8_t doEdgeLod, GXAnisotropy maxAniso)
{
    obj->minFilt = (uint8_t)minFilt;
    obj->magFilt = (uint8_t)magFilt;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->doEdgeLod = doEdgeLod;
    obj->maxAniso = (uint8_t)maxAniso;
    obj->initFlags |= GX_TEXOBJ_LOD;
}

// Swaps the texels but keeps size, format and mipmap, so the new image must have the same layout
// as the old one.
void GXInitTexObjData(GXTexObj* obj, void* image)
{
    obj->image = image;
    obj->initFlags |= GX_TEXOBJ_DATA;
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    obj->wrapS = (uint8_t)wrapS;
    obj->wrapT = (uint8_t)wrapT;
}

void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt)
{
    obj->minFilt = (uint8_t)minFilt;
    obj->magFilt = (uint8_t)magFilt;
}

// Leaves initFlags as it was, so an object made by GXInitTexObj does not become a
// GX_TEXOBJ_INIT_CI one.
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName)
{
    obj->tlutName = tlutName;
}

void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries)
{
    memset(obj, 0, sizeof(*obj));
    obj->lut = lut;
    obj->format = (uint32_t)format;
    obj->numEntries = numEntries;
}

// ---- sizes and scales ------------------------------------------------------------------------------

namespace
{
// Texels of one 32-byte tile (64 bytes for RGBA8, whose tiles hold two halves).
void TileOf(uint32_t format, uint32_t* width, uint32_t* height, uint32_t* bytes)
{
    *bytes = 32;
    switch (format)
    {
    // Four bits a texel: 64 texels fill 32 bytes.
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR:
        *width = 8;
        *height = 8;
        break;
    // Eight bits a texel: 32 texels fill 32 bytes.
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
    case GX_TF_A8:
        *width = 8;
        *height = 4;
        break;
    case GX_TF_RGBA8:
        *width = 4;
        *height = 4;
        *bytes = 64;
        break;
    // The 16-bit formats, and values that name no format: the tile sides are never left at zero
    // for the divisions below.
    default:
        *width = 4;
        *height = 4;
        break;
    }
}
} // namespace

// RGB565 at 10 × 6 takes 3 × 2 tiles, 192 bytes. With mip maps and maxLod 3, the 5 × 3 level adds
// 64 and the 2 × 1 level 32, 288 in all.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod)
{
    uint32_t tileW, tileH, tileBytes;
    TileOf(format, &tileW, &tileH, &tileBytes);
    uint32_t w = width, h = height, total = 0;
    // Here maxLod is a number of levels, not the index of the last one; 0 still counts the base
    // level.
    const uint32_t levels = mipmap ? (maxLod > 0 ? maxLod : 1) : 1;
    for (uint32_t level = 0; level < levels; ++level)
    {
        total += (w + tileW - 1) / tileW * ((h + tileH - 1) / tileH) * tileBytes;
        // Tested after adding, so the 1 × 1 level is counted once and a larger maxLod adds nothing
        // more.
        if (w == 1 && h == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    return efbHeight == 0 ? 1.0f : float(xfbHeight) / float(efbHeight);
}

// ---- lights ----------------------------------------------------------------------------------------

void GXInitLightColor(GXLightObj* obj, GXColor color)
{
    // Light objects are not cleared first: a field that no call has set keeps what the memory
    // held.
    obj->color = color;
}

void GXInitLightPos(GXLightObj* obj, float x, float y, float z)
{
    obj->pos[0] = x;
    obj->pos[1] = y;
    obj->pos[2] = z;
}

void GXInitLightDir(GXLightObj* obj, float nx, float ny, float nz)
{
    obj->dir[0] = nx;
    obj->dir[1] = ny;
    obj->dir[2] = nz;
}

void GXInitLightAttnA(GXLightObj* obj, float a0, float a1, float a2)
{
    obj->a[0] = a0;
    obj->a[1] = a1;
    obj->a[2] = a2;
}

void GXInitLightAttnK(GXLightObj* obj, float k0, float k1, float k2)
{
    obj->k[0] = k0;
    obj->k[1] = k1;
    obj->k[2] = k2;
}

void GXInitLightAttn(GXLightObj* obj, float a0, float a1, float a2, float k0, float k1, float k2)
{
    GXInitLightAttnA(obj, a0, a1, a2);
    GXInitLightAttnK(obj, k0, k1, k2);
}

// The light's strength at distance d is 1 / (k0 + k1·d + k2·d²); each function puts refBrightness at
// refDistance, falling off linearly (gentle), half linearly and half quadratically (medium) or
// quadratically (steep).
void GXInitLightDistAttn(GXLightObj* obj, float refDistance, float refBrightness, GXDistAttnFn fn)
{
    float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
    if (fn != GX_DA_OFF && refDistance > 0.0f && refBrightness > 0.0f && refBrightness < 1.0f)
    {
        // What the denominator must gain over k0 = 1 at refDistance. Brightness 0.25 gives 3; at
        // distance 10, gentle has k1 = 0.3, medium k1 = 0.15 and k2 = 0.015, steep k2 = 0.03, and
        // each denominator comes to 4.
        const float fall = (1.0f - refBrightness) / refBrightness;
        switch (fn)
        {
        case GX_DA_GENTLE:
            k1 = fall / refDistance;
            break;
        case GX_DA_MEDIUM:
            k1 = 0.5f * fall / refDistance;
            k2 = 0.5f * fall / (refDistance * refDistance);
            break;
        case GX_DA_STEEP:
            k2 = fall / (refDistance * refDistance);
            break;
        default:
            break;
        }
    }
    // Overwrites the k values of an earlier GXInitLightAttn, even when attenuation is off (1, 0,
    // 0); the angle coefficients stay.
    GXInitLightAttnK(obj, k0, k1, k2);
}
