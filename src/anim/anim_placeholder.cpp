// The animation system's entry points, with the least behaviour until animation is built: there are
// no pools or inverse-kinematics state to set up or clear.
#include "anim/anim.h"

#include "core/call_trace.h"

void IK_InitSystem()
{
    COM_TRACE_CALL();
}

void IK_Shutdown()
{
    COM_TRACE_CALL();
}
