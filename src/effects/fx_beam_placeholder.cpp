// Beams and line lights with the least behaviour until they are drawn: nothing is drawn; each call is
// recorded, and the last beam and light are kept for tests.
#include "effects/fx_beam.h"

#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
FxBeam fx_lastBeam;
FxPostLight fx_lastPostLight;
#endif

void FX_Beam_Add(const FxBeam* beam)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    fx_lastBeam = *beam;
#endif
}

void FX_PostLight_Add(const FxPostLight* light)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    fx_lastPostLight = *light;
#endif
}
