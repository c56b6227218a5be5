// The back end's inputs with the least behaviour until the back end draws scenes: a view's fog is left
// to the back end, and the call is recorded.
#include "render_back/rb_state.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"

SunFlareDynamic sunFlareArray[GFX_SUN_FLARE_VIEW_COUNT];

void R_SetFrameFog(GfxCmdBufInput*, const GfxViewInfo*)
{
    COM_TRACE_CALL();
}
