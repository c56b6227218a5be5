// What the asset database asks of the renderer front end: remote screen updates while it waits, the
// stream stops around asset changes, and the hooks of the render world and material pools.
#pragma once

#include "render/render.h" // remote screen updates and the render thread sync

void R_PushRemoteScreenUpdate(int count);
int R_IsInRemoteScreenUpdate();
void R_ReleaseThreadOwnership();
void R_StreamSyncThenFlush();
void R_StreamSyncThenSetEnable(bool enable);
void R_StreamAlloc_FreeMemory();
void R_GeomStreamSyncThenFlush();
void R_GeomStreamFreeMemory();
void R_ShutdownStreams();
void R_UnloadWorld();
void Material_DirtySort();

struct gpuTexture;
struct GfxImage;
struct water_t;

// Load hook of an image: its texture's data is the image's loaded pixels.
void Load_Texture(gpuTexture* texture, unsigned long size, GfxImage* image);
// Load hook of a water texture record.
void Load_PicmipWater(water_t** water);
