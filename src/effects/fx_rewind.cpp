// Going back in time: effects only run forward, so a rewind kills every effect and restarts the top-level
// ones that had begun by the new time from their own start; the next update replays them. Also the
// asset database's pair around its archive and restore.
#include "effects/fx_db.h"
#include "effects/fx_system.h"

#include "core/call_trace.h"

namespace
{
uint32_t FX_RefCount(const FxEffect* effect)
{
    return effect->status & FX_STATUS_REF_COUNT_MASK;
}

FxEffect* FX_EffectAtRingPosition(FxSystem* system, int position)
{
    return FX_EffectFromHandle(
        system, system->allEffectHandles[(unsigned int)position % (unsigned int)FX_EFFECT_LIMIT]);
}

// Only a top-level effect is restarted by itself; what its elements spawned comes back with its replay.
bool FX_ShouldRestart(FxSystem* system, const FxEffect* effect, int time)
{
    return effect->msecBegin < time && effect->owner == FX_EffectToHandle(system, effect);
}

void FX_KillForRewind(FxSystem* system, FxEffect* effect)
{
    FxBusyScope busy(effect);
    FX_KillEffect(system, effect);
}

// The marked effect is held by the reference the setup added; it loops again when its definition loops,
// and that reference becomes the looping one. Otherwise the reference goes once the effect is restarted;
// the rewind in one call keeps it when something already dropped the count to 0.
void FX_RestartMarkedEffect(FxSystem* system, FxEffect* effect, bool releaseOnlyWhenHeld)
{
    effect->msecLastUpdate = effect->msecBegin;
    if (!effect->def)
    {
        FX_DelRefToEffect(system, effect);
        return;
    }
    if (effect->def->msecLoopingLife != 0)
    {
        effect->status |= FX_STATUS_HAS_PENDING_LOOP_ELEMS;
        FX_StartNewEffect(system, effect);
        return;
    }
    FX_StartNewEffect(system, effect);
    if (!releaseOnlyWhenHeld || FX_RefCount(effect) > 0)
        FX_DelRefToEffect(system, effect);
}
} // namespace

void FX_RewindTo(int localClientNum, int time)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    if (time >= system->msecNow)
        return;
    system->msecNow = time;

    FxEffect* listed[FX_EFFECT_LIMIT];
    bool marked[FX_EFFECT_LIMIT];
    int count = 0;
    for (int position = system->firstActiveEffect;
         position < system->firstNewEffect && count < FX_EFFECT_LIMIT; ++position)
    {
        FxEffect* effect = FX_EffectAtRingPosition(system, position);
        listed[count] = effect;
        marked[count] = FX_RefCount(effect) && FX_ShouldRestart(system, effect, time);
        if (marked[count])
            ++effect->status;
        ++count;
    }
    for (int i = 0; i < count; ++i)
    {
        if (FX_RefCount(listed[i]))
            FX_KillForRewind(system, listed[i]);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
    for (int i = 0; i < count; ++i)
    {
        if (marked[i])
            FX_RestartMarkedEffect(system, listed[i], true);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

void FX_RewindTo_Setup(int localClientNum, int time)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    // Also a refused setup clears the marks: the finish that follows acts only on this setup's marks.
    for (uint32_t& word : system->restartList)
        word = 0;
    if (time >= system->msecNow)
        return;
    system->msecNow = time;
    for (int position = system->firstActiveEffect; position < system->firstNewEffect; ++position)
    {
        FxEffect* effect = FX_EffectAtRingPosition(system, position);
        if (!FX_RefCount(effect))
            continue;
        if (FX_ShouldRestart(system, effect, time))
        {
            ++effect->status;
            const int index = (int)(effect - system->effects);
            system->restartList[index / 32] |= 1u << (index % 32);
        }
        FX_KillForRewind(system, effect);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

void FX_RewindTo_Finish(int localClientNum)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    for (int index = 0; index < FX_EFFECT_LIMIT; ++index)
    {
        uint32_t& word = system->restartList[index / 32];
        const uint32_t bit = 1u << (index % 32);
        if (!(word & bit))
            continue;
        // A mark is used once: a second finish without its own setup finds nothing.
        word &= ~bit;
        FX_RestartMarkedEffect(system, &system->effects[index], false);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

// The database passes each system's own time, which the setup refuses: an archive and restore of the
// assets kills and restarts nothing.
void DB_RestartEffects_Begin()
{
    for (int localClientNum = 0; localClientNum < fx_maxLocalClients; ++localClientNum)
        FX_RewindTo_Setup(localClientNum, FX_GetSystem(localClientNum)->msecNow);
}

void DB_RestartEffects_Finish()
{
    for (int localClientNum = 0; localClientNum < fx_maxLocalClients; ++localClientNum)
        FX_RewindTo_Finish(localClientNum);
}
