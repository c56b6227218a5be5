// The remote debug console, with the least behaviour until it is built: no remote is connected, so
// there is never text to send or serve.
#include "platform/rcons.h"

#include "core/call_trace.h"

void RConsSendText()
{
    COM_TRACE_CALL();
}
