// A writer-made zone of effect definitions (the disc's fallback, an effect of samples, an atlas and a
// velocity graph, and a runner of it with a trail, a choice of materials, a sound, impact marks, a light,
// emission and effects named by name), its inflated content spoiled by the input (a 16-bit position and a
// byte to store there, per change, so that any field of any record can take any value): the loader must
// refuse what the effects system would trust, and every definition of an accepted zone is read the way
// the effects system reads it, then spawned and emitted, then spawned again in front of a fixed view and
// run through a hundred client frames, each updated, drawn and its vertices generated.
#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "effects/fx_system.h"
#include "effects/fx_zone_set.h"
#include "fuzz/fuzz_fx_frame.h"
#include "fuzz/fuzz_spoiled_zone.h"

#include <cstring>
#include <vector>

namespace
{
volatile unsigned g_sink;

// A spoiled float may be any value: its bits, never a conversion.
unsigned Bits(const void* p, size_t bytes)
{
    unsigned sum = 0;
    const uint8_t* b = (const uint8_t*)p;
    for (size_t i = 0; i < bytes; ++i)
        sum = sum * 31 + b[i];
    return sum;
}

unsigned UseText(const char* text)
{
    return text ? (unsigned)strlen(text) : 0;
}

unsigned UseMaterial(const Material* material)
{
    return material ? UseText(material->info.name) : 0;
}

// What the effects system reads of one element definition: its samples, every visual its type shows or
// plays, the effects it names, its trail.
unsigned UseElemDef(const FxElemDef& e)
{
    unsigned sum = Bits(&e, offsetof(FxElemDef, velSamples));
    if (e.flags & (FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_USE_VELOCITY_WORLD))
        sum += Bits(e.velSamples, sizeof(FxElemVelStateSample) * (e.velIntervalCount + 1u));
    else if (e.velSamples)
        sum += Bits(e.velSamples, sizeof(FxElemVelStateSample));
    if (e.elemType <= FX_ELEM_TYPE_SPOT_LIGHT)
        sum += Bits(e.visSamples, sizeof(FxElemVisStateSample) * (e.visStateIntervalCount + 1u));
    // Lights show nothing of their own; impact marks hand their material pairs on.
    const bool shows = e.elemType != FX_ELEM_TYPE_OMNI_LIGHT && e.elemType != FX_ELEM_TYPE_SPOT_LIGHT;
    for (int v = 0; shows && v < e.visualCount; ++v)
    {
        if (e.elemType == FX_ELEM_TYPE_DECAL)
        {
            sum += UseMaterial(e.visuals.markArray[v].materials[0]) +
                   UseMaterial(e.visuals.markArray[v].materials[1]);
            continue;
        }
        const FxElemVisuals& visual = e.visualCount == 1 ? e.visuals.instance : e.visuals.array[v];
        switch (e.elemType)
        {
        case FX_ELEM_TYPE_MODEL:
            sum += visual.model != nullptr;
            break;
        case FX_ELEM_TYPE_RUNNER:
            sum += UseText(visual.effectDef.handle->name) + (unsigned)visual.effectDef.handle->efPriority;
            break;
        case FX_ELEM_TYPE_SOUND:
            sum += UseText(visual.soundName);
            break;
        default:
            sum += UseMaterial(visual.material);
            break;
        }
    }
    const FxEffectDefRef refs[] = {e.effectOnImpact, e.effectOnDeath, e.effectEmitted};
    for (const FxEffectDefRef& ref : refs)
        if (ref.handle)
            sum += UseText(ref.handle->name) + (unsigned)FX_ElemDefCountTotal(ref.handle);
    if (e.elemType == FX_ELEM_TYPE_TRAIL)
    {
        const FxTrailDef* trail = e.trailDef;
        sum += (unsigned)(trail->vertCount / trail->splitDist);
        for (int i = 0; i < trail->indCount; ++i)
            sum += Bits(&trail->verts[trail->inds[i]], sizeof(FxTrailVertex));
    }
    if (FX_ElemClassForType(e.elemType) >= 0)
        sum += (1u << e.atlas.colIndexBits << e.atlas.rowIndexBits) + (unsigned)e.atlas.entryCount;
    return sum;
}

// Each loaded definition; the queries over a whole definition, then every element definition.
void UseDefinition(XAssetHeader header, void*)
{
    const FxEffectDef* def = header.fx;
    unsigned sum = UseText(def->name) + (unsigned)FX_PriorityFromEffectDef(def);
    sum += FX_NeedsBoltUpdate(def) + FX_EffectAffectsGameplay(def) + FX_IsSpotLightEffect(nullptr, def) +
           DisableQuestionableFX(def);
    const int count = FX_ElemDefCountTotal(def);
    for (int i = 0; i < count; ++i)
    {
        const FxElemDef& e = def->elemDefs[i];
        sum += UseElemDef(e);
        if (i < def->elemDefCountLooping)
            sum += (unsigned)(1000 / e.spawn.looping.intervalMsec);
        if (e.effectEmitted.handle)
        {
            const float emitted = 100.0f / (e.emitDist.base + e.emitDist.amplitude);
            sum += Bits(&emitted, sizeof(emitted));
        }
    }
    g_sink = g_sink + sum;
}

// Each loaded definition spawned as the client game spawns it, then a hundred steps of its loops and of
// every element's emission along a moving path, then killed with everything it started.
void SpawnAndEmit(XAssetHeader header)
{
    FxSystem* system = FX_GetSystem(0);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    system->msecNow = 0;
    const unsigned int handle = FX_SpawnOrientedEffect(0, header.fx, 0, origin, axis, FX_MARK_ENT_NONE);
    FxEffect* effect = UniqueHandleToEffect(handle);
    if (!effect)
        return;
    FxSpatialFrame from = effect->frameNow;
    for (int step = 1; step <= 100 && (effect = UniqueHandleToEffect(handle)) != nullptr; ++step)
    {
        const int begin = (step - 1) * 50;
        const int end = step * 50;
        system->msecNow = end;
        FxSpatialFrame to = from;
        to.origin[0] += 10.0f;
        if (effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS)
            FX_ProcessLooping(system, effect, 0, effect->def->elemDefCountLooping, &from, &to, effect->msecBegin,
                              begin, end, from.origin[0], to.origin[0]);
        for (int list = 0; list < 3; ++list)
        {
            for (uint16_t h = effect->firstElemHandle[list]; h != FX_HANDLE_NONE;)
            {
                FxElem* elem = FX_ElemFromHandle(system, h);
                FxUpdateElem update = {};
                update.effect = effect;
                update.elemIndex = elem->defIndex;
                update.randomSeed = FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence);
                update.sequence = elem->sequence;
                update.msecUpdateBegin = begin;
                update.msecUpdateEnd = end;
                elem->emitResidual = FX_ProcessEmitting(system, &update, elem->emitResidual, &from, &to);
                h = elem->nextElemHandleInEffect;
            }
        }
        effect->frameNow = to;
        effect->msecLastUpdate = end;
        from = to;
    }
    if ((effect = UniqueHandleToEffect(handle)) != nullptr)
        FX_ThroughWithEffect(0, effect, true);
    FX_KillAllEffects(0);
}

// The definition spawned at the start of the first frame and run for a hundred frames of 33 ms, as a
// level's frames run it; what it leaves is killed.
void RunFrames(XAssetHeader header)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // The view's first set-up, before any frame.
    FX_SetNextUpdateTime(0, 0);
    FX_SetNextUpdateCamera(0, &Fuzz_FxRefdef(), FUZZ_FX_ZFAR);
    const unsigned int handle = FX_SpawnOrientedEffect(0, header.fx, 0, origin, axis, FX_MARK_ENT_NONE);
    for (int frame = 1; frame <= 100; ++frame)
    {
        Fuzz_BeginFxRenderFrame();
        FX_BeginUpdate(0);
        Fuzz_RunFxFrame(frame * 33);
    }
    if (FxEffect* effect = UniqueHandleToEffect(handle))
        FX_ThroughWithEffect(0, effect, true);
    FX_KillAllEffects(0);
}

std::vector<uint8_t> BaseContent()
{
    static FxZoneSet set;
    return set.Zone();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSpoiledZone zone(BaseContent);
    if (!zone.Load(data, size))
        return 0;
    DB_EnumXAssets_FastFile(ASSET_TYPE_FX, UseDefinition, nullptr, false);
    Fuzz_StartFxFrameOnce();
    if (!FX_GetSystem(0)->isInitialized)
        FX_InitSystem(0);
    // Spawned outside the walk, which holds the database's lock that a sound element's lookup takes.
    static std::vector<XAssetHeader> loaded;
    loaded.clear();
    DB_EnumXAssets_FastFile(
        ASSET_TYPE_FX, [](XAssetHeader header, void*) { loaded.push_back(header); }, nullptr, false);
    for (XAssetHeader header : loaded)
    {
        try
        {
            ComErrorSite site;
            SpawnAndEmit(header);
            RunFrames(header);
        }
        catch (const ComErrorUnwind&)
        {
            // A sound element names an alias this zone lacks, with no default sound to fall back to; a
            // dropped client starts its effects again.
            com_errorEntered = 0;
            FX_InitSystem(0);
        }
    }
    return 0;
}
