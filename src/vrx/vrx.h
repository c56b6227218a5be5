// The graphics library's entry points that the engine core reaches.
#pragma once

enum vrxBufferType
{
    VRX_BUFFER_COMMAND_FIFO = 0,
    VRX_BUFFER_LIST_WORK = 1,
    VRX_BUFFER_RENDER_WORK = 2,
    VRX_BUFFER_SCRATCH_MESH = 3,
    VRX_BUFFER_VERTEX_PROCESSING = 4,
};

void vrxSetBufferSize(vrxBufferType type, unsigned int size, bool allocate);
// A block of the render-work ring taken without waiting for the graphics pipe; null when none is free.
void* vrxRenderAllocNoStall(unsigned long size, unsigned long align);
