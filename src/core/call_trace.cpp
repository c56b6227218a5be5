// A record of calls into the placeholder entry points.
#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
#include <cstdarg>
#include <cstdio>

const char* com_callTrace[CALL_TRACE_MAX];
char com_callTraceArgs[CALL_TRACE_MAX][160];
int com_callTraceCount;

void Com_TraceCall(const char* name)
{
    if (com_callTraceCount < CALL_TRACE_MAX)
    {
        com_callTraceArgs[com_callTraceCount][0] = 0;
        com_callTrace[com_callTraceCount++] = name;
    }
}

void Com_TraceCallArgs(const char* name, const char* fmt, ...)
{
    if (com_callTraceCount >= CALL_TRACE_MAX)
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
