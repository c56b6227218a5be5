// Effect definitions as a whole: finding one by name, and the queries that look at every element
// definition of one (bolt updates, gameplay, the questionable-effects filter, spot lights, element lists).
#include "cgame/cg_dvars.h"
#include "core/dvar.h"
#include "database/database.h"
#include "effects/effects.h"
#include "effects/fx_system.h"

#include <cstring>
#include <iterator>

const FxEffectDef* FX_Register(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_FX, name, true, -1).fx;
}

int FX_PriorityFromEffectDef(const FxEffectDef* def)
{
    return def->efPriority;
}

bool FX_NeedsBoltUpdate(const FxEffectDef* def)
{
    // Emission definitions play only inside emitted effects, which get their own frames.
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot;
    for (int i = 0; i < count; ++i)
    {
        const FxElemDef* elemDef = &def->elemDefs[i];
        if (elemDef->elemType == FX_ELEM_TYPE_TRAIL ||
            (elemDef->flags & FX_ELEM_RUN_MASK) == FX_ELEM_RUN_RELATIVE_TO_EFFECT)
            return true;
    }
    return false;
}

namespace
{
// Definitions reached by one FX_EffectAffectsGameplay walk: far more than the asset pool holds.
constexpr int FX_GAMEPLAY_WALK_LIMIT = 1024;

struct FxGameplayWalk
{
    const FxEffectDef* seen[FX_GAMEPLAY_WALK_LIMIT];
    int count;
};

// A definition seen before in this walk is not walked again: either it answered false, or it is one of
// those being walked (a chain of references that leads back to itself adds nothing new). Without this a
// definition that reaches itself would recurse for ever.
bool FX_EffectAffectsGameplay_Recurse(FxGameplayWalk* walk, const FxEffectDef* def)
{
    for (int i = 0; i < walk->count; ++i)
        if (walk->seen[i] == def)
            return false;
    if (walk->count == FX_GAMEPLAY_WALK_LIMIT)
        return false;
    walk->seen[walk->count++] = def;
    const int count = FX_ElemDefCountTotal(def);
    for (int i = 0; i < count; ++i)
    {
        const FxElemDef* elemDef = &def->elemDefs[i];
        if (elemDef->flags & FX_ELEM_BLOCK_SIGHT)
            return true;
        const FxEffectDef* refs[] = {elemDef->effectOnDeath.handle, elemDef->effectOnImpact.handle,
                                     elemDef->effectEmitted.handle};
        for (const FxEffectDef* ref : refs)
            if (ref && FX_EffectAffectsGameplay_Recurse(walk, ref))
                return true;
        if (elemDef->elemType != FX_ELEM_TYPE_RUNNER)
            continue;
        if (elemDef->visualCount == 1)
        {
            const FxEffectDef* runner = elemDef->visuals.instance.effectDef.handle;
            if (runner && FX_EffectAffectsGameplay_Recurse(walk, runner))
                return true;
        }
        else
        {
            for (int v = 0; v < elemDef->visualCount; ++v)
            {
                const FxEffectDef* runner = elemDef->visuals.array[v].effectDef.handle;
                if (runner && FX_EffectAffectsGameplay_Recurse(walk, runner))
                    return true;
            }
        }
    }
    return false;
}
} // namespace

bool FX_EffectAffectsGameplay(const FxEffectDef* def)
{
    FxGameplayWalk walk;
    walk.count = 0;
    return FX_EffectAffectsGameplay_Recurse(&walk, def);
}

bool DisableQuestionableFX(const FxEffectDef* def)
{
    // Before the client game registers its settings the filter is off.
    if (!wii_disableQuestionableFx || !wii_disableQuestionableFx->current.enabled)
        return false;
    static const char* const questionable[] = {"dust", "mist", "god", "sand", "ray", "water"};
    for (const char* word : questionable)
        if (strstr(def->name, word))
            return true;
    return false;
}

bool FX_IsSpotLightEffect(FxSystem* system, const FxEffectDef* def)
{
    (void)system;
    const int count = FX_ElemDefCountTotal(def);
    for (int i = 0; i < count; ++i)
        if (def->elemDefs[i].elemType == FX_ELEM_TYPE_SPOT_LIGHT)
            return true;
    return false;
}

int FX_ElemClassForType(int elemType)
{
    switch (elemType)
    {
    case FX_ELEM_TYPE_SPRITE_BILLBOARD:
    case FX_ELEM_TYPE_SPRITE_ORIENTED:
    case FX_ELEM_TYPE_TAIL:
    case FX_ELEM_TYPE_LINE:
        return 0;
    case FX_ELEM_TYPE_CLOUD:
        return 2;
    case FX_ELEM_TYPE_MODEL:
    case FX_ELEM_TYPE_OMNI_LIGHT:
        return 1;
    default:
        return -1;
    }
}
