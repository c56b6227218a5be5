// What every element kind shares when it is drawn: the draw state of one element, its visual state
// evaluated from the definition's samples, the distance fade, culling against the camera, the handler
// table, and the handlers that hand the renderer clouds, models and lights rather than quads.
#include "effects/fx_draw.h"

#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_physics/phys_object.h"
#include "render/r_scene.h"
#include "render/render.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
using FxDrawElemHandler = void (*)(FxDrawState* draw);

// By element type. Trails draw through their FxTrail and types past the spot light never reach here.
constexpr FxDrawElemHandler s_drawElemHandler[] = {
    FX_DrawElem_BillboardSprite, // FX_ELEM_TYPE_SPRITE_BILLBOARD
    FX_DrawElem_OrientedSprite,  // FX_ELEM_TYPE_SPRITE_ORIENTED
    FX_DrawElem_Tail,            // FX_ELEM_TYPE_TAIL
    FX_DrawElem_Line,            // FX_ELEM_TYPE_LINE
    nullptr,                     // FX_ELEM_TYPE_TRAIL
    FX_DrawElem_Cloud,           // FX_ELEM_TYPE_CLOUD
    FX_DrawElem_Model,           // FX_ELEM_TYPE_MODEL
    FX_DrawElem_Light,           // FX_ELEM_TYPE_OMNI_LIGHT
    FX_DrawElem_SpotLight,       // FX_ELEM_TYPE_SPOT_LIGHT
};
static_assert(std::size(s_drawElemHandler) == FX_ELEM_TYPE_SPOT_LIGHT + 1);

// Far-away elements may opt out of the far plane; the first five are the sides and the near plane.
constexpr unsigned int FX_DRAW_PLANES_PAST_FOG = 5;

float Fx_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The sample after the current one; at the very end of the life the last sample stands alone.
const FxElemVisStateSample* Fx_NextSample(const FxElemPreVisualState* preVisState)
{
    const FxElemVisStateSample* current = preVisState->refState;
    const std::ptrdiff_t index = current - preVisState->elemDef->visSamples;
    return index < preVisState->elemDef->visStateIntervalCount ? current + 1 : current;
}

float Fx_Lerp(const FxElemPreVisualState* preVisState, float current, float next)
{
    return current * preVisState->sampleLerpInv + next * preVisState->sampleLerp;
}

// A colour channel of one sample: the random value chooses between the two end points.
float Fx_SampleChannel(const FxElemVisStateSample* sample, int channel, float r)
{
    return (1.0f - r) * (float)sample->base.color[channel] + r * (float)sample->amplitude.color[channel];
}

uint8_t Fx_SaturateToByte(float value)
{
    // Truncated toward zero; tested in float first so that no value out of an int's range is converted.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return (uint8_t)(int)value;
}

// The model and cloud scale; an element whose scale is exactly 0 is not drawn.
float Fx_EvaluateScale(const FxElemPreVisualState* preVisState)
{
    const float r = fx_randomTable[preVisState->randomSeed + FX_RAND_SCALE];
    const FxElemVisStateSample* current = preVisState->refState;
    const FxElemVisStateSample* next = Fx_NextSample(preVisState);
    const float kCurrent = current->base.scale + r * current->amplitude.scale;
    const float kNext = next->base.scale + r * next->amplitude.scale;
    return Fx_Lerp(preVisState, kCurrent, kNext);
}

int Fx_WidenLighting(unsigned int fiveBits)
{
    return (int)((fiveBits << 3) | (fiveBits >> 2));
}

unsigned int Fx_DrawPlaneCount(const FxDrawState* draw)
{
    return (draw->elemDef->flags & FX_ELEM_DRAW_PAST_FOG) ? FX_DRAW_PLANES_PAST_FOG
                                                          : draw->camera->frustumPlaneCount;
}

bool Fx_CullSphereForDraw(const FxDrawState* draw, const float* centre, float radius)
{
    if (!fx_cull_elem_draw->current.enabled)
        return false;
    return FX_CullSphere(draw->camera, Fx_DrawPlaneCount(draw), centre, radius);
}

// A tail runs back along the velocity, a line forward (sign -1 or +1), over twice its height.
bool Fx_CullCylinderForDraw(const FxDrawState* draw, float sign)
{
    if (!fx_cull_elem_draw->current.enabled)
        return false;
    const float length = 2.0f * draw->visState.size[1];
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = draw->posWorld[i] + sign * (length * draw->velDirWorld[i]);
    return FX_CullCylinder(draw->camera, Fx_DrawPlaneCount(draw), draw->posWorld, end,
                           draw->visState.size[0]);
}
} // namespace

// ---- reflection -------------------------------------------------------------------------------------

void FX_GetNullReflection(FxReflectParams& reflect)
{
    reflect = {false, 0.0f, 1.0f};
}

unsigned int FX_RegionForReflect(const FxReflectParams& reflect)
{
    return reflect.enabled ? FX_REGION_REFLECTED : FX_REGION_EMISSIVE;
}

// ---- visual state -----------------------------------------------------------------------------------

void FX_SetupVisualState(const FxElemDef* elemDef, const FxEffect* effect, int randomSeed, float normTime,
                         FxElemPreVisualState* preVisState)
{
    const int intervalCount = elemDef->visStateIntervalCount;
    const float samplePoint = (float)intervalCount * normTime;
    // The whole part; a time a hair outside [0, 1] still names a sample of the definition.
    int index = samplePoint > 0.0f ? (int)samplePoint : 0;
    if (index > intervalCount)
        index = intervalCount;
    preVisState->sampleLerp = samplePoint - (float)index;
    preVisState->sampleLerpInv = 1.0f - preVisState->sampleLerp;
    preVisState->elemDef = elemDef;
    preVisState->effect = effect;
    preVisState->refState = &elemDef->visSamples[index];
    preVisState->randomSeed = randomSeed;
    preVisState->distanceFade = 255;
}

void FX_EvaluateSize(FxElemPreVisualState* preVisState, FxElemVisualState* visState)
{
    const FxElemVisStateSample* current = preVisState->refState;
    const FxElemVisStateSample* next = Fx_NextSample(preVisState);
    const float r0 = fx_randomTable[preVisState->randomSeed + FX_RAND_SIZE0];
    visState->size[0] = Fx_Lerp(preVisState, current->base.size[0] + r0 * current->amplitude.size[0],
                                next->base.size[0] + r0 * next->amplitude.size[0]);
    if (preVisState->elemDef->flags & FX_ELEM_NONUNIFORM_SCALE)
    {
        const float r1 = fx_randomTable[preVisState->randomSeed + FX_RAND_SIZE1];
        visState->size[1] = Fx_Lerp(preVisState, current->base.size[1] + r1 * current->amplitude.size[1],
                                    next->base.size[1] + r1 * next->amplitude.size[1]);
    }
    else
    {
        visState->size[1] = visState->size[0];
    }
}

void FX_EvaluateVisAlpha(FxElemPreVisualState* preVisState, FxElemVisualState* visState)
{
    const float r = fx_randomTable[preVisState->randomSeed + FX_RAND_COLOR];
    const float alpha = Fx_Lerp(preVisState, Fx_SampleChannel(preVisState->refState, 3, r),
                                Fx_SampleChannel(Fx_NextSample(preVisState), 3, r));
    visState->color[3] = Fx_SaturateToByte(floorf(0.5f + alpha));
}

void FX_EvaluateVisualState(FxElemPreVisualState* preVisState, float msecLifeSpan,
                            FxElemVisualState* visState)
{
    const FxElemDef* elemDef = preVisState->elemDef;
    const FxElemVisStateSample* current = preVisState->refState;
    const FxElemVisStateSample* next = Fx_NextSample(preVisState);
    const int seed = preVisState->randomSeed;

    const float rColor = fx_randomTable[seed + FX_RAND_COLOR];
    for (int channel = 0; channel < 4; ++channel)
        visState->color[channel] =
            Fx_SaturateToByte(Fx_Lerp(preVisState, Fx_SampleChannel(current, channel, rColor),
                                      Fx_SampleChannel(next, channel, rColor)));

    // The lighting at the effect's origin, packed 5:(unused 1):5:5 when it spawned; a channel lit at 255
    // doubles at full lightingFrac, one at 0 goes black.
    const int lightingFrac = elemDef->lightingFrac;
    if (lightingFrac != 0)
    {
        const unsigned int packed = preVisState->effect->packedLighting;
        const int lighting[3] = {Fx_WidenLighting(packed & 0x1F), Fx_WidenLighting((packed >> 6) & 0x1F),
                                 Fx_WidenLighting((packed >> 11) & 0x1F)};
        for (int i = 0; i < 3; ++i)
        {
            const int factor = 255 + lightingFrac * (2 * lighting[i] - 255) / 255;
            visState->color[i] = (uint8_t)std::clamp(visState->color[i] * factor / 255, 0, 255);
        }
    }

    // The rate is interpolated linearly between the two samples, so the rotation since the current sample
    // is the integral of that line.
    const float initial = FX_FloatRangeAt(elemDef->initialRotation, seed + FX_RAND_INITIAL_ROTATION);
    const float r = fx_randomTable[seed + FX_RAND_ROTATION_DELTA];
    const float s = preVisState->sampleLerp;
    const float halfSquare = s * s / 2.0f;
    const float total =
        (current->base.rotationTotal + r * current->amplitude.rotationTotal) +
        (current->base.rotationDelta + r * current->amplitude.rotationDelta) * (s - halfSquare) +
        (next->base.rotationDelta + r * next->amplitude.rotationDelta) * halfSquare;
    visState->rotationTotal = initial + total * msecLifeSpan;

    // A shift rather than a division by 255: full alpha under no fade comes out as 254.
    visState->color[3] = (uint8_t)((visState->color[3] * preVisState->distanceFade) >> 8);
}

unsigned int FX_EvaluateDistanceFade(const FxElemDef* elemDef, const FxCamera* camera, const float* posWorld)
{
    const FxFloatRange& fadeIn = elemDef->fadeInRange;
    const FxFloatRange& fadeOut = elemDef->fadeOutRange;
    if (fadeIn.amplitude == 0.0f && fadeOut.amplitude == 0.0f)
        return 255;

    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = posWorld[i] - camera->origin[i];
    // Exactly 0 at the camera's own position.
    const float dist = I_sqrt(Fx_Dot(delta, delta));

    // Fading in as the camera comes within range, out as it comes too close.
    float fadeInFactor = 1.0f;
    if (fadeIn.amplitude != 0.0f)
    {
        const float x = dist - fadeIn.base;
        if (x < 0.0f)
            fadeInFactor = 1.0f;
        else if (x >= fadeIn.amplitude)
            fadeInFactor = 0.0f;
        else
            fadeInFactor = 1.0f - x / fadeIn.amplitude;
    }
    float fadeOutFactor = 1.0f;
    if (fadeOut.amplitude != 0.0f)
    {
        const float x = dist - fadeOut.base;
        if (x < 0.0f)
            fadeOutFactor = 0.0f;
        else if (x >= fadeOut.amplitude)
            fadeOutFactor = 1.0f;
        else
            fadeOutFactor = x / fadeOut.amplitude;
    }
    // An element whose position overflowed to no number has no distance: it fades out whole rather than
    // convert a NaN.
    const float factor = std::min(fadeInFactor, fadeOutFactor);
    if (!(factor >= 0.0f))
        return 0;
    return (unsigned int)(255.0f * std::min(factor, 1.0f) + 0.5f);
}

float FX_GetMsecForSamplingAxis(float msecElapsed, float msecLifeSpan, int atRestFraction)
{
    const float msecAtRest = (1.0f / 255.0f) * (msecLifeSpan * (float)atRestFraction);
    const float since = msecElapsed - msecAtRest;
    if (since <= 0.0f)
        return msecElapsed;
    // The axes ease to a stop 150 ms of sampling time after the element came to rest.
    if (since >= 300.0f)
        return msecAtRest + 150.0f;
    return msecElapsed - since * since * 0.0016666667f;
}

void FX_SetPlacement(const FxDrawState* draw, GfxScaledPlacement* placement)
{
    const float msec =
        FX_GetMsecForSamplingAxis(draw->msecElapsed, draw->msecLifeSpan, draw->elem->atRestFraction);
    float axis[3][3];
    FX_GetElemAxis(draw->elemDef, draw->randomSeed, &draw->orient, msec, axis);
    AxisToQuat(axis, placement->base.quat);
    for (int i = 0; i < 3; ++i)
        placement->base.origin[i] = draw->posWorld[i];
    placement->scale = draw->visState.scale;
}

void FX_SetPlacementFromPhysics(const FxDrawState* draw, GfxPlacement* placement)
{
    CriticalSectionLock lock(CRITSECT_PHYSICS);
    Phys_ObjGetInterpolatedState(draw->elem->physObjId, placement->origin, placement->quat);
}

const FxElemVisuals* FX_ChooseVisual(const FxElemDef* elemDef, int randomSeed)
{
    if (elemDef->visualCount == 0)
        return nullptr;
    if (elemDef->visualCount == 1)
        return &elemDef->visuals.instance;
    if (!elemDef->visuals.array)
        return nullptr;
    const uint32_t index = (elemDef->visualCount * FX_RandomLow16(randomSeed + FX_RAND_VISUAL)) >> 16;
    return &elemDef->visuals.array[index];
}

// ---- culling ----------------------------------------------------------------------------------------

bool FX_CullCylinder(const FxCamera* camera, unsigned int planeCount, const float* begin, const float* end,
                     float radius)
{
    assert(planeCount <= 6);
    for (unsigned int i = 0; i < planeCount; ++i)
    {
        const float* plane = camera->frustum[i];
        if (Fx_Dot(begin, plane) - plane[3] <= -radius && Fx_Dot(end, plane) - plane[3] <= -radius)
            return true;
    }
    return false;
}

bool FX_CullElementForDraw_Sprite(const FxDrawState* draw)
{
    const float centre[3] = {draw->posWorld[0], draw->posWorld[1],
                             draw->reflect.zAdd + draw->posWorld[2] * draw->reflect.zScale};
    return Fx_CullSphereForDraw(draw, centre, std::max(draw->visState.size[0], draw->visState.size[1]));
}

bool FX_CullElementForDraw_Tail(const FxDrawState* draw)
{
    return Fx_CullCylinderForDraw(draw, -1.0f);
}

bool FX_CullElement_Line(const FxDrawState* draw)
{
    return Fx_CullCylinderForDraw(draw, 1.0f);
}

bool FX_CullElementForDraw_Cloud(const FxDrawState* draw)
{
    return Fx_CullSphereForDraw(draw, draw->posWorld,
                                draw->visState.scale +
                                    std::max(draw->visState.size[0], draw->visState.size[1]));
}

bool FX_CullElementForDraw_Light(const FxDrawState* draw)
{
    return Fx_CullSphereForDraw(draw, draw->posWorld, draw->visState.size[0]);
}

// ---- one element ------------------------------------------------------------------------------------

void FX_DrawElement(FxSystem* system, const FxElemDef* elemDef, FxElem* elem, FxDrawState* draw)
{
    if (elemDef->visualCount == 0 || elem->msecBegin > draw->msecDraw)
        return;
    if (draw->reflect.enabled && !(elemDef->flags & FX_ELEM_DRAW_IN_REFLECTION))
        return;

    draw->elem = elem;
    draw->elemDef = elemDef;
    const FxEffect* effect = draw->effect;
    const int seed = (uint16_t)FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence);
    draw->randomSeed = seed;
    draw->msecLifeSpan = (float)FX_IntRangeAt(elemDef->lifeSpanMsec, seed + FX_RAND_LIFE_SPAN);

    const int msecElapsed = draw->msecDraw - elem->msecBegin;
    if (msecElapsed < (int)draw->msecLifeSpan)
    {
        draw->msecElapsed = (float)msecElapsed;
        draw->normTimeUpdateEnd = (float)msecElapsed / draw->msecLifeSpan;
    }
    else
    {
        // Past its life an element still shows its last state, just inside the life.
        draw->msecElapsed = draw->msecLifeSpan - 0.01f;
        draw->normTimeUpdateEnd = 1.0f;
    }

    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, seed, &draw->orient);
    FX_OrientationPosToWorldPos(&draw->orient, elem->origin, draw->posWorld);

    FX_SetupVisualState(elemDef, effect, seed, draw->normTimeUpdateEnd, &draw->preVisState);
    FX_EvaluateSize(&draw->preVisState, &draw->visState);
    if (elemDef->flags & FX_ELEM_BLOCK_SIGHT)
        FX_EvaluateVisAlpha(&draw->preVisState, &draw->visState);

    draw->camera = &system->camera;
    draw->preVisState.distanceFade = FX_EvaluateDistanceFade(elemDef, draw->camera, draw->posWorld);

    if (elemDef->flags & FX_ELEM_BLOCK_SIGHT)
    {
        const unsigned int alpha = (draw->visState.color[3] * draw->preVisState.distanceFade) >> 8;
        FX_AddVisBlocker(system, draw->posWorld, draw->visState.size[0], (float)alpha / 255.0f);
    }

    // No walk hands over a trail or a type past the spot light; such an element is simply not drawn.
    const unsigned int elemType = elemDef->elemType;
    assert(elemType < std::size(s_drawElemHandler) && s_drawElemHandler[elemType]);
    if (elemType < std::size(s_drawElemHandler) && s_drawElemHandler[elemType])
        s_drawElemHandler[elemType](draw);
}

// ---- the handlers that add to the scene -------------------------------------------------------------

void FX_DrawElem_Cloud(FxDrawState* draw)
{
    if (!fx_drawClouds->current.enabled)
        return;

    float velocity[3];
    FX_GetVelocityAtTime(draw->elemDef, draw->randomSeed, draw->msecLifeSpan, draw->msecElapsed,
                         &draw->orient, draw->elem->baseVel, velocity);
    Vec3NormalizeTo(velocity, draw->velDirWorld);

    draw->visState.scale = Fx_EvaluateScale(&draw->preVisState);
    if (draw->visState.scale == 0.0f)
        return;
    if (FX_CullElementForDraw_Cloud(draw))
        return;

    // Counted before the renderer may refuse it: the sprite pass sizes its work by what was asked for.
    ++draw->system->gfxCloudCount;

    const FxElemVisuals* visual = FX_ChooseVisual(draw->elemDef, draw->randomSeed);
    if (!visual)
        return;
    GfxParticleCloud* cloud = R_AddParticleCloudToScene(visual->material);
    if (!cloud)
        return;

    FX_EvaluateVisualState(&draw->preVisState, draw->msecLifeSpan, &draw->visState);
    FX_SetPlacement(draw, &cloud->placement);
    std::memcpy(cloud->color.array, draw->visState.color, sizeof(cloud->color.array));
    cloud->radius[0] = draw->visState.size[0];
    cloud->radius[1] = draw->visState.size[1];
    for (int i = 0; i < 3; ++i)
        cloud->endpos[i] = draw->posWorld[i] - draw->velDirWorld[i];
}

void FX_DrawElem_Model(FxDrawState* draw)
{
    draw->visState.scale = Fx_EvaluateScale(&draw->preVisState);
    if (draw->visState.scale == 0.0f)
        return;

    GfxScaledPlacement placement;
    FX_SetPlacement(draw, &placement);
    if (draw->elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS)
        FX_SetPlacementFromPhysics(draw, &placement.base);

    const FxElemVisuals* visual = FX_ChooseVisual(draw->elemDef, draw->randomSeed);
    const XModel* model = visual ? visual->model : nullptr;
    if (!model)
        return;
    // The renderer keeps the element's cached lighting up to date through the pointer.
    R_FilterXModelIntoScene(model, &placement, 0, &draw->elem->u.s.lightingHandle);
}

void FX_DrawElem_Light(FxDrawState* draw)
{
    if (FX_CullElementForDraw_Light(draw))
        return;
    FX_EvaluateVisualState(&draw->preVisState, draw->msecLifeSpan, &draw->visState);
    const uint8_t* color = draw->visState.color;
    R_AddOmniLightToScene(draw->posWorld, draw->visState.size[0], (float)color[0] / 255.0f,
                          (float)color[1] / 255.0f, (float)color[2] / 255.0f, false);
}

void FX_DrawElem_SpotLight(FxDrawState* draw)
{
    if (FX_CullElementForDraw_Light(draw))
        return;
    FX_EvaluateVisualState(&draw->preVisState, draw->msecLifeSpan, &draw->visState);
    const uint8_t* color = draw->visState.color;
    // The element's first axis is the light's direction.
    R_AddSpotLightToScene(draw->posWorld, draw->orient.axis[0], draw->visState.size[0],
                          (float)color[0] / 255.0f, (float)color[1] / 255.0f, (float)color[2] / 255.0f);
}

// ---- the walks --------------------------------------------------------------------------------------

void FX_DrawNonSpriteEffect(FxSystem* system, FxEffect* effect, unsigned int listIndex, int drawTime,
                            const FxReflectParams& reflect)
{
    assert(listIndex < 3);
    uint16_t elemHandle = effect->firstElemHandle[listIndex];
    if (elemHandle == FX_HANDLE_NONE)
        return;

    FxDrawState draw{};
    draw.system = system;
    draw.effect = effect;
    draw.msecDraw = drawTime;
    draw.region = FX_RegionForReflect(reflect);
    draw.reflect = reflect;
    while (elemHandle != FX_HANDLE_NONE)
    {
        FxElem* elem = FX_ElemFromHandle(system, elemHandle);
        FX_DrawElement(system, &effect->def->elemDefs[elem->defIndex], elem, &draw);
        elemHandle = elem->nextElemHandleInEffect;
    }
}

void FX_DrawNonSpriteElems(FxSystem* system, const FxReflectParams& reflect)
{
    // Effects spawned this frame and not yet updated have nothing to show.
    for (int pos = system->firstActiveEffect; pos != system->firstNewEffect; ++pos)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[pos % FX_EFFECT_LIMIT]);
        FX_DrawNonSpriteEffect(system, effect, 1, system->msecDraw, reflect);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

void FX_DrawSpotLightEffect(FxSystem* system, FxEffect* effect, int drawTime)
{
    FxDrawState draw{};
    draw.effect = effect;
    draw.system = system;
    draw.msecDraw = drawTime;
    draw.region = FX_REGION_EMISSIVE;
    FX_GetNullReflection(draw.reflect);
    FxElem* elem = FX_ElemFromHandle(system, system->activeSpotLightElemHandle);
    FX_DrawElement(system, &effect->def->elemDefs[elem->defIndex], elem, &draw);
}

void FX_DrawSpotLight(FxSystem* system)
{
    if (system->activeSpotLightElemCount > 0)
        FX_DrawSpotLightEffect(system, FX_EffectFromHandle(system, system->activeSpotLightEffectHandle),
                               system->msecDraw);
    FX_RunGarbageCollectionAndPrioritySort(system);
}
