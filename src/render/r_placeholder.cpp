// The renderer's entry points that the engine core reaches, with the least behaviour until the parts of
// the renderer that own them are built.
#include "render/render.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/vi/vi.h"
#include "platform/sys_services.h"
#include "render/r_dvars.h"

void R_ShutdownWii()
{
    COM_TRACE_CALL();
}
