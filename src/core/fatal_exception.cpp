// Fatal exceptions and the stack trace.
//
// Placeholder until the fatal-exception report is built: errors never ask for a quit, and a fatal
// exception stops the program without a stack trace.
#include "core/fatal_exception.h"

#include "core/call_trace.h"
#include "platform/sys_services.h"

bool QuitOnError()
{
    return false;
}

void RefreshQuitOnErrorCondition() {}

void Sys_FatalException(const char* where)
{
    Sys_Error("Fatal exception in %s", where);
}

void LoadSymbolTable()
{
    COM_TRACE_CALL();
}
