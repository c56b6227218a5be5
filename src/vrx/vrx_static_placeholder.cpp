// The FIFO object and the static state with the least behaviour until they are built: the pipe takes the
// library's FIFO as it is.
#include "vrx/vrx_static.h"

#include "host/gx/gx.h"
#include "vrx/vrx_ring.h"

void vrxResetFifoObj()
{
    GXFifoObj* fifo = GXInit(vrxFifo, vrxFifoSize);
    GXSetCPUFifo(fifo);
    GXSetGPFifo(fifo);
}

void vrxResetStaticState() {}

void vrxEnterGX() {}
