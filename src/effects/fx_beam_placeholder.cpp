// Beams, line lights and bolted effects with the least behaviour until the effects system is built:
// nothing is drawn or played; each call is recorded, and the last beam and light are kept for tests.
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

void FX_PlayBoltedEffect(int localClientNum, const FxEffectDef* def, int startMsec, int dobjHandle,
                         unsigned int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %u", localClientNum, static_cast<const void*>(def), startMsec,
                        dobjHandle, boneIndex);
}

unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %d", localClientNum, static_cast<const void*>(def), msecBegin,
                        dobjHandle, boneIndex);
    return 1;
}

unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex, const float* origin, const float (*)[3])
{
    COM_TRACE_CALL_ARGS("%d %p %d %d %d %g %g %g", localClientNum, static_cast<const void*>(def), msecBegin,
                        dobjHandle, boneIndex, static_cast<double>(origin[0]), static_cast<double>(origin[1]),
                        static_cast<double>(origin[2]));
    return 1;
}
