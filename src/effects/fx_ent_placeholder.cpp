// Effects on client entities with the least behaviour until effects are built: no effect runs, so a
// handle finds none, and each call is recorded.
#include "effects/effects.h"

#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
FxEffect* (*fx_uniqueHandleHook)(int localClientNum, unsigned int handle);
#endif

FxEffect* UniqueHandleToEffect(int localClientNum, unsigned int handle)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    if (fx_uniqueHandleHook)
        return fx_uniqueHandleHook(localClientNum, handle);
#endif
    return nullptr;
}

void FX_ThroughWithEffect(int, FxEffect*, bool)
{
    COM_TRACE_CALL();
}
