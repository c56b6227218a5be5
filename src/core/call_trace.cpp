// A record of calls into the placeholder entry points.
#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
const char* com_callTrace[CALL_TRACE_MAX];
int com_callTraceCount;

void Com_TraceCall(const char* name)
{
    if (com_callTraceCount < CALL_TRACE_MAX)
        com_callTrace[com_callTraceCount++] = name;
}

void Com_ClearCallTrace()
{
    com_callTraceCount = 0;
}
#endif
