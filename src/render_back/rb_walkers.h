// The walkers of what the front end packs for the back end: the world-surface and static-model lists of the
// primitive buffer, and runs of rigid-model surfaces drawn under one technique set-up.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

#include <cassert>
#include <cstdint>

// World surfaces of one lightmap drawn by one object set-up at the most.
constexpr int BSP_DRAW_SURF_BATCH_LIMIT = 128;

// Entry i of a packed group's 16-bit numbers: two to a word, the first in the high half.
inline uint16_t R_PackedListEntry(const uint32_t* words, unsigned int i)
{
    return static_cast<uint16_t>((i & 1) ? words[i >> 1] : words[i >> 1] >> 16);
}

// The words a group of n 16-bit numbers takes after its header.
constexpr unsigned int R_PackedListWords(unsigned int n)
{
    return (n + 1) / 2;
}

// A model, flag or brush-model record of the frame's surface buffer, at byte 4 x objectId. The front end
// keeps every record at an 8-byte position.
template <class T> const T* R_SurfsBufferRecord(const GfxBackEndData* data, unsigned int objectId)
{
    assert(objectId % 2 == 0);
    assert(4 * size_t(objectId) + sizeof(T) <= sizeof(data->surfsBuffer));
    return reinterpret_cast<const T*>(data->surfsBuffer + 4 * size_t(objectId));
}

// The cursor of a static-model walk. The group's surface is the entry of the frame's surface table
// (`data->smodelSurfs`) its second word names.
struct GfxStaticModelDrawStream
{
    const uint32_t* primDrawSurfPos; // the next group's first word
    const XSurface* localSurf;
    unsigned int smodelCount;
    const uint32_t* smodelList; // the group's instance numbers, packed two to a word
    const GfxBackEndData* data;
};

// The next group of a world-surface list: false at the list's end (a count of 0), the cursor left there.
bool R_ReadBspDrawSurfs(const uint32_t** primDrawSurfPos, const uint32_t** list, unsigned int* count);
// Every surface of the list at primDrawSurfPos, in batches of one lightmap and at most 128 surfaces.
void R_DrawBspDrawSurfsLit(const uint32_t* primDrawSurfPos, GfxCmdBufContext context,
                           GfxCmdBufContext prepassContext, const GfxDrawSurfListInfo* info);

bool R_GetNextStaticModelSurf(GfxStaticModelDrawStream* stream);
void R_DrawStaticModelSurfLit(const uint32_t* primDrawSurfPos, GfxCmdBufContext context,
                              GfxCmdBufContext prepassContext, const GfxDrawSurfListInfo* info);
// The current group's instances, each through its own world matrix; eyeOffset has a fourth component of -1.
void R_DrawStaticModelLitNoPrepass(const GfxStaticModelDrawStream* stream, GfxCmdBufContext context,
                                   const float* eyeOffset);

// Rigid-model surfaces from drawSurfs on, as many as share the set-up; the number drawn (at least 1).
unsigned int R_DrawXModelSurfLit(const GfxDrawSurf* drawSurfs, unsigned int count, GfxCmdBufContext context,
                                 GfxCmdBufContext prepassContext, const GfxDrawSurfListInfo* info);
unsigned int R_DrawXModelSurfCamera(const GfxDrawSurf* drawSurfs, unsigned int count,
                                    GfxCmdBufContext context, const GfxDrawSurfListInfo* info);
unsigned int R_DrawXModelSurf(const GfxDrawSurf* drawSurfs, unsigned int count, GfxCmdBufContext context,
                              const GfxDrawSurfListInfo* info);
unsigned int R_DrawXModelSurfLitInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                         GfxCmdBufContext context);
unsigned int R_DrawXModelSurfCameraInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                            GfxCmdBufContext context);
unsigned int R_DrawXModelSurfInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                      GfxCmdBufContext context);

// The world matrix of a rigid model's placement, eye-relative: rotation rows times the scale, then the
// origin less the eye offset (its fourth component -1 makes the row's 1).
void R_RigidPlacementMatrix(const GfxScaledPlacement* placement, const float* eyeOffset, GfxMatrix* out);
