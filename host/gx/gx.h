// The graphics pipe's texture objects. Nothing is drawn here yet: each call stores every argument in
// the object, so what the engine asked of the pipe can be checked.
#pragma once

#include <cstdint>

// A texel format comes from a stored byte and may name none of these: with a fixed underlying type every
// such value is still a value of the type, handed on as the number it is.
typedef enum _GXTexFmt : uint32_t
{
    GX_TF_I4 = 0,
    GX_TF_I8 = 1,
    GX_TF_IA4 = 2,
    GX_TF_IA8 = 3,
    GX_TF_RGB565 = 4,
    GX_TF_RGB5A3 = 5,
    GX_TF_RGBA8 = 6,
    GX_TF_C4 = 8,
    GX_TF_C8 = 9,
    GX_TF_C14X2 = 10,
    GX_TF_CMPR = 14,
    GX_TF_A8 = 39,
} GXTexFmt;

typedef enum _GXTexWrapMode
{
    GX_CLAMP = 0,
    GX_REPEAT = 1,
    GX_MIRROR = 2,
} GXTexWrapMode;

typedef enum _GXTexFilter
{
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
} GXTexFilter;

typedef enum _GXAnisotropy
{
    GX_ANISO_1 = 0,
    GX_ANISO_2 = 1,
    GX_ANISO_4 = 2,
} GXAnisotropy;

typedef enum _GXTlutFmt
{
    GX_TL_IA8 = 0,
    GX_TL_RGB565 = 1,
    GX_TL_RGB5A3 = 2,
} GXTlutFmt;

// Which calls have set up an object (bits of initFlags).
constexpr uint8_t GX_TEXOBJ_INIT = 0x1;
constexpr uint8_t GX_TEXOBJ_INIT_CI = 0x2;
constexpr uint8_t GX_TEXOBJ_LOD = 0x4;
constexpr uint8_t GX_TEXOBJ_DATA = 0x8;

struct GXTexObj
{
    void* image;
    uint16_t width;
    uint16_t height;
    uint8_t format; // GXTexFmt
    uint8_t wrapS;  // GXTexWrapMode
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t minFilt; // GXTexFilter
    uint8_t magFilt;
    uint8_t biasClamp;
    uint8_t doEdgeLod;
    uint8_t maxAniso; // GXAnisotropy
    uint8_t initFlags;
    uint32_t tlutName;
    float minLod;
    float maxLod;
    float lodBias;
};

struct GXTlutObj
{
    void* lut;
    uint32_t format; // GXTlutFmt
    uint16_t numEntries;
};

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, float minLod, float maxLod,
                     float lodBias, uint8_t biasClamp, uint8_t doEdgeLod, GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, void* image);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries);
