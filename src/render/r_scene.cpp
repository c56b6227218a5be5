#include "render/r_scene.h"

#include "core/pmem.h"
#include "render/r_view.h"

GfxScene* scene;

namespace
{
// Each stage's list, in stage order.
GfxDrawSurf* StageList(GfxScene* s, unsigned int stage)
{
    GfxDrawSurf* const lists[DRAWSURF_STAGE_COUNT] = {
        s->bspDrawSurfs,
        s->smodelDrawSurfsLight,
        s->entDrawSurfsLight,
        s->bspDrawSurfsDecal,
        s->smodelDrawSurfsDecal,
        s->entDrawSurfsDecal,
        s->fxDrawSurfsLight,
        s->fxDrawSurfsLightAuto,
        s->fxDrawSurfsLightDecal,
        s->bspDrawSurfsEmissive,
        s->smodelDrawSurfsEmissive,
        s->entDrawSurfsEmissive,
        s->fxDrawSurfsEmissive,
        s->fxDrawSurfsEmissiveAuto,
        s->fxDrawSurfsEmissiveDecal,
        s->reflectedFxDrawSurfsEmissive,
        s->reflectedFxDrawSurfsEmissiveAuto,
        s->reflectedFxDrawSurfsEmissiveDecal,
        s->bspSunShadowDrawSurfs0,
        s->smodelSunShadowDrawSurfs0,
        s->entSunShadowDrawSurfs0,
        s->codemeshSunShadowDrawSurfs0,
        s->bspSunShadowDrawSurfs1,
        s->smodelSunShadowDrawSurfs1,
        s->entSunShadowDrawSurfs1,
        s->codemeshSunShadowDrawSurfs1,
        s->bspSpotShadowDrawSurfs0,
        s->smodelSpotShadowDrawSurfs0,
        s->entSpotShadowDrawSurfs0,
        s->bspSpotShadowDrawSurfs1,
        s->smodelSpotShadowDrawSurfs1,
        s->entSpotShadowDrawSurfs1,
        s->bspSpotShadowDrawSurfs2,
        s->smodelSpotShadowDrawSurfs2,
        s->entSpotShadowDrawSurfs2,
        s->bspSpotShadowDrawSurfs3,
        s->smodelSpotShadowDrawSurfs3,
        s->entSpotShadowDrawSurfs3,
        s->shadowDrawSurfs,
    };
    return lists[stage];
}
} // namespace

void R_InitScene()
{
    if (!scene)
        scene = static_cast<GfxScene*>(PMem_AllocNamed(sizeof(GfxScene), 32, PHYS_MEM1, PHYS_ALLOC_HIGH,
                                                       "scene", TRACK_RENDERER_GLOBALS));
    for (unsigned int stage = 0; stage < DRAWSURF_STAGE_COUNT; ++stage)
    {
        scene->drawSurfs[stage] = StageList(scene, stage);
        scene->maxDrawSurfCount[stage] = g_drawSurfStageCapacity[stage];
    }
}

void R_ClearDrawSurfStages()
{
    for (int& count : scene->drawSurfCount)
        count = 0;
}

GfxSceneDef* R_GetSceneDef()
{
    return &scene->def;
}
