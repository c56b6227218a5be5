// Fatal exceptions and the stack trace.
//
// Placeholder until the fatal-exception report is built: errors never ask for a quit.
#include "core/fatal_exception.h"

bool QuitOnError()
{
    return false;
}

void RefreshQuitOnErrorCondition()
{
}
