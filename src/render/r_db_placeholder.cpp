// The renderer's entry points that the asset database reaches, with the least behaviour until the
// renderer is built: there is no render thread to hand the screen to, no stream to stop and no world
// loaded. The image hooks are whole.
#include "render/r_db.h"

#include "database/xasset.h"

void R_StreamSyncThenFlush() {}

void R_StreamSyncThenSetEnable(bool enable) {}

void Load_Texture(gpuTexture* texture, unsigned long size, GfxImage* image)
{
    texture->Data = image->pixels;
}
