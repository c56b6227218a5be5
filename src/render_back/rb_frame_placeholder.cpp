// The back end's start-up and per-level steps of later parts as far as the front end relies on them, with
// the least behaviour until the back end draws scenes: the light visibility history is left alone, and the
// per-level call is recorded.
#include "render_back/render_back.h"

#include "core/call_trace.h"

void R_SaveLightVisHistory() {}

void R_InitLightVisHistory(const char*)
{
    COM_TRACE_CALL();
}
