// The texture streamer's frame update, with the least behaviour until it is built: it streams nothing
// and is recorded.
#include "render/r_geomstream.h"

#include "core/call_trace.h"

void R_StreamUpdate(const float*, unsigned int)
{
    COM_TRACE_CALL();
}
