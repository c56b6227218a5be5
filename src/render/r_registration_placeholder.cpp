// The end of the renderer's registration, with the least behaviour until the renderer registers assets:
// nothing is pending, so there is nothing to finish. The call is recorded for the client's tests.
#include "render/r_registration.h"

#include "core/call_trace.h"

void R_EndRegistration()
{
    COM_TRACE_CALL();
}
