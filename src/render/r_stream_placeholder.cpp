// The texture streamer's answers to the slot caches, with the least behaviour until the streamer is built:
// nothing marks a slot's use, so a slot keeps the rating it was given.
#include "render/r_streamalloc.h"

EStreamPriority R_Stream_AllocCallback_GetNewState(GfxImage* image, int oldPriority)
{
    return EStreamPriority(oldPriority);
}
