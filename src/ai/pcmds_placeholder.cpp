// The path nodes and the AI debugging command, with the least behaviour until navigation is built: a
// level has no path nodes, and the "ai" command does nothing but leave its call in the call trace.
#include "ai/ai_path.h"

#include "core/call_trace.h"

int Path_NodeCount()
{
    return 0;
}

pathnode_t* Path_ConvertIndexToNode(int index)
{
    return nullptr;
}

void Cmd_AI_f()
{
    COM_TRACE_CALL();
}
