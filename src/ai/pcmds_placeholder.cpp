// The AI debugging command, with the least behaviour until the AI is built: the "ai" command does
// nothing but leave its call in the call trace.
#include "ai/ai_path.h"

#include "core/call_trace.h"

void Cmd_AI_f()
{
    COM_TRACE_CALL();
}
