// What bullets ask of the dynamic props, with the least behaviour until the props are built: damage to
// a prop changes nothing (the call is traced).
#include "effects/fx_server.h"

#include "core/call_trace.h"

void DynEntSv_Damage(unsigned short id, DynEntityDrawType drawType, const float* hitPos, const float* dir,
                     int damage, int)
{
    COM_TRACE_CALL();
}
