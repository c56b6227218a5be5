// Parser sessions.
//
// Placeholder until the parser sessions are built: no session is ever open.
#include "core/com_parse.h"

#include "core/call_trace.h"

void Com_InitParse()
{
    COM_TRACE_CALL();
}

void Com_ResetParseSessions() {}
