// Arbitrary text as an effect source, compiled as ff_build compiles it, with every material, model, alias
// list and effect it names found: a refused source gives a message naming the file and a line of it, and
// what compiles holds only what the effects' loader takes (element types, counts within their arrays,
// samples where they are read, positive intervals, spacings and split distances, finite numbers).
#include "tools/fx_compiler.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void CheckFinite(const float* v, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Check(std::isfinite(v[i]));
}

void CheckElem(const FxElemDef& e, int index, bool looping)
{
    Check(e.elemType < FX_ELEM_TYPE_COUNT);
    for (const FxFloatRange* r :
         {&e.spawnRange, &e.fadeInRange, &e.fadeOutRange, &e.spawnOrigin[0], &e.spawnOrigin[1],
          &e.spawnOrigin[2], &e.spawnOffsetRadius, &e.spawnOffsetHeight, &e.spawnAngles[0], &e.spawnAngles[1],
          &e.spawnAngles[2], &e.angularVelocity[0], &e.angularVelocity[1], &e.angularVelocity[2],
          &e.initialRotation, &e.gravity, &e.reflectionFactor, &e.emitDist, &e.emitDistVariance})
    {
        CheckFinite(&r->base, 1);
        CheckFinite(&r->amplitude, 1);
    }
    CheckFinite(&e.spawnFrustumCullRadius, 1);
    CheckFinite(&e.windInfluence, 1);
    CheckFinite(e.collMins, 3);
    CheckFinite(e.collMaxs, 3);
    if (looping)
        Check(e.spawn.looping.intervalMsec > 0);
    Check(e.velSamples != nullptr && e.visSamples != nullptr);
    if (e.flags & (FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_USE_VELOCITY_WORLD))
        Check(e.velIntervalCount >= 1);
    for (int i = 0; i <= e.velIntervalCount; ++i)
        for (const FxElemVelStateInFrame* f : {&e.velSamples[i].local, &e.velSamples[i].world})
            for (const FxElemVec3Range* r : {&f->velocity, &f->totalDelta})
            {
                CheckFinite(r->base, 3);
                CheckFinite(r->amplitude, 3);
            }
    for (int i = 0; i <= e.visStateIntervalCount; ++i)
        for (const FxElemVisualState* s : {&e.visSamples[i].base, &e.visSamples[i].amplitude})
        {
            CheckFinite(&s->rotationDelta, 1);
            CheckFinite(&s->rotationTotal, 1);
            CheckFinite(s->size, 2);
            CheckFinite(&s->scale, 1);
        }
    Check(e.atlas.colIndexBits + e.atlas.rowIndexBits <= 15);
    if (e.effectEmitted.handle)
        Check(e.emitDist.base + e.emitDist.amplitude > 0.0f);
    if (e.elemType == FX_ELEM_TYPE_TRAIL)
    {
        Check(index < 128);
        Check(e.trailDef != nullptr && e.trailDef->splitDist > 0);
        Check((e.trailDef->vertCount == 0) == (e.trailDef->verts == nullptr));
        for (int i = 0; i < e.trailDef->indCount; ++i)
            Check(e.trailDef->inds[i] < e.trailDef->vertCount);
    }
    else
        Check(e.trailDef == nullptr);
    // A light names no visual and counts as one, so that drawing takes it.
    if (e.elemType == FX_ELEM_TYPE_OMNI_LIGHT || e.elemType == FX_ELEM_TYPE_SPOT_LIGHT)
        Check(e.visualCount == 1 && e.visuals.instance.anonymous == nullptr);
    else if (e.elemType == FX_ELEM_TYPE_DECAL)
        Check((e.visualCount == 0) == (e.visuals.markArray == nullptr));
    else if (e.visualCount > 1)
        Check(e.visuals.array != nullptr);
    else
        Check((e.visualCount == 0) == (e.visuals.instance.anonymous == nullptr));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Whatever is named exists: any non-null stand-in serves, as nothing reads through them.
    static Material* const material = reinterpret_cast<Material*>(0x1000);
    static XModel* const model = reinterpret_cast<XModel*>(0x2000);
    static FxEffectDef effect{};
    FxCompileOptions options;
    options.findMaterial = [](const char*) { return material; };
    options.findModel = [](const char*) { return model; };
    options.findSound = [](const char*) { return true; };
    options.findEffect = [](const char*) -> const FxEffectDef* { return &effect; };
    FxCompiled compiled;
    try
    {
        FxCompiler_Compile("fx.efx", text, "fx/fuzz", options, &compiled);
    }
    catch (const FxCompileError& e)
    {
        const std::string what = e.what();
        Check(what.rfind("fx.efx:" + std::to_string(e.Line()) + ": ", 0) == 0);
        int lines = 1;
        for (char c : text)
            lines += c == '\n';
        Check(e.Line() >= 1 && e.Line() <= lines);
        return 0;
    }
    const FxEffectDef* def = compiled.def;
    Check(def != nullptr && !strcmp(def->name, "fx/fuzz"));
    Check(def->elemDefCountLooping >= 0 && def->elemDefCountOneShot >= 0 && def->elemDefCountEmission >= 0);
    const int total = def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
    Check(total <= 256);
    Check((total == 0) == (def->elemDefs == nullptr));
    for (int i = 0; i < total; ++i)
        CheckElem(def->elemDefs[i], i, i < def->elemDefCountLooping);
    return 0;
}
