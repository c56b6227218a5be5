// A record of calls into the traced entry points.
#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
#include "core/threads.h"

#include <cstdarg>
#include <cstdio>

const char* com_callTrace[CALL_TRACE_MAX];
char com_callTraceArgs[CALL_TRACE_MAX][160];
int com_callTraceCount;

namespace
{
// The render thread's screen updates run while the main thread loads, as many as the load's length
// allows: they tell nothing of the order the record is for.
bool Traced()
{
    return com_callTraceCount < CALL_TRACE_MAX && !Sys_IsRenderThread();
}
} // namespace

void Com_TraceCall(const char* name)
{
    if (Traced())
    {
        com_callTraceArgs[com_callTraceCount][0] = 0;
        com_callTrace[com_callTraceCount++] = name;
    }
}

void Com_TraceCallArgs(const char* name, const char* fmt, ...)
{
    if (!Traced())
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(com_callTraceArgs[com_callTraceCount], sizeof(com_callTraceArgs[0]), fmt, ap);
    va_end(ap);
    com_callTrace[com_callTraceCount++] = name;
}

void Com_ClearCallTrace()
{
    com_callTraceCount = 0;
}
#endif
