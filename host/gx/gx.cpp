// Texture objects keep what they were given; the pipe that would read them comes with drawing.
#include "host/gx/gx.h"

#include <cstring>

namespace
{
void GX_SetTexObjImage(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                       GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap)
{
    // A fresh set-up forgets the previous one, as the pipe's object words are rewritten whole.
    memset(obj, 0, sizeof(*obj));
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = (uint8_t)format;
    obj->wrapS = (uint8_t)wrapS;
    obj->wrapT = (uint8_t)wrapT;
    obj->mipmap = mipmap;
}
} // namespace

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
    obj->initFlags = GX_TEXOBJ_INIT_CI;
}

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
