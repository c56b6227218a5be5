// The graphics library's entry points, with the least behaviour until it is built: buffer sizes are
// rounded and kept, and the render-work buffer is taken through the base library.
#include "vrx/vrx.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/kx_base.h"

static unsigned int s_bufferSizes[5];
static void* s_renderWork;

void vrxSetBufferSize(vrxBufferType type, unsigned int size, bool allocate)
{
    COM_TRACE_CALL();
    if (type < VRX_BUFFER_COMMAND_FIFO || type > VRX_BUFFER_VERTEX_PROCESSING)
        Com_Error(ERR_FATAL, "Invalid Enum sent to vrxSetBufferSize");
    s_bufferSizes[type] = (size + 127) & ~127u;
    if (type == VRX_BUFFER_RENDER_WORK && allocate && !s_renderWork)
        s_renderWork = kxMemAlloc(s_bufferSizes[type], 128, 0);
}

// Until the graphics library is built nothing is in flight on the pipe, so the ring only wraps.
void* vrxRenderAllocNoStall(unsigned long size, unsigned long align)
{
    static unsigned long s_renderWorkPos;
    unsigned int total = s_bufferSizes[VRX_BUFFER_RENDER_WORK];
    if (!s_renderWork || !align || size > total)
        return nullptr;
    unsigned long pos = (s_renderWorkPos + align - 1) / align * align;
    if (pos + size > total)
        pos = 0;
    s_renderWorkPos = pos + size;
    return static_cast<char*>(s_renderWork) + pos;
}
