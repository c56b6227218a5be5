// The lit and decal passes of a view, the material set-up of every run of draw surfaces, the material
// time constant, and the draw method with its table of lit technique types.
#include "render_back/rb_lit.h"

#include "core/call_trace.h"
#include "core/common.h"
#include "core/dvar.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_view.h"
#include "render/r_wind.h"
#include "render/r_world.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_material.h"
#include "render_back/rb_scene.h"
#include "render_back/rb_shadowcookie.h"
#include "render_back/render_back.h"
#include "vrx/vrx_gx.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

GfxDrawMethod gfxDrawMethod;

namespace
{
// Written by the passes and read by no technique of this build.
constexpr int CONST_SRC_CODE_LIT_ZERO = 94;
constexpr int CONST_SRC_CODE_DECAL_CLOUD_AREA = 95;
constexpr int CONST_SRC_CODE_DECAL_TREE_SCATTER = 99;

// A world-triangle material with this game flag is not drawn.
constexpr uint8_t MTL_GAMEFLAG_NO_WORLD_TRIANGLES = 0x08;

// sin(2 pi y) for y in [-0.25, 0.25]. Evaluated in double: the same polynomial in float arithmetic rounds
// to 1.9e-7 off the true value, in double the result is within 7e-8 of it. No library function is called,
// so the bits are the same on every processor.
float UnitSine(double y)
{
    const double y2 = y * y;
    double r = 39.710659;
    r = r * y2 - 76.574959;
    r = r * y2 + 81.602226;
    r = r * y2 - 41.341675;
    r = r * y2 + 6.283185;
    return static_cast<float>(r * y);
}

// The shared walk of the two passes' callbacks: the list drawn inside the view's scissor box, clamped to
// the device viewport, which the scissor is reset to afterwards.
void DrawListInScissor(const GfxViewInfo* viewInfo, const GfxDrawSurfListInfo* list, GfxCmdBufContext context,
                       GfxCmdBufContext prepassContext)
{
    R_SetRenderTarget(context, R_RENDERTARGET_SCENE);
    if (prepassContext.state)
        R_SetRenderTarget(prepassContext, R_RENDERTARGET_SCENE);

    // The viewport the list finds, which its own viewport set-up may change.
    const GfxViewport device = context.state->prim.device->view;
    R_SetViewScissor(viewInfo, context.state->prim.device);
    R_DrawSurfs(context, prepassContext.state, list);
    VGX::vrxSetScissor(uint32_t(device.x), uint32_t(device.y), uint32_t(device.width),
                       uint32_t(device.height));
}

// What both passes do first: the view's code inputs, sized for the scene target and its viewport.
void BeginScenePass(GfxCmdBufSourceState* source, const GfxViewInfo* viewInfo)
{
    R_InitCmdBufSourceState(source, &viewInfo->input, 1);
    R_SetRenderTargetSize(source, R_RENDERTARGET_SCENE);
    R_SetViewportStruct(source, &viewInfo->sceneViewport);
    R_SetWindShaderConstants(source);
}

void FillLitTechTypes(int type)
{
    memset(gfxDrawMethod.litTechType, type, sizeof(gfxDrawMethod.litTechType));
}
} // namespace

// ---- the passes ------------------------------------------------------------------------------------------

void R_DrawLit(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf, int)
{
    PIXSetMarker(0, "R_DrawLit");
    GfxCmdBufSourceState source;
    BeginScenePass(&source, viewInfo);
    R_SetSunConstants(&source.input, viewInfo->sunVisibility);
    R_SetCodeConstant(&source, CONST_SRC_CODE_LIT_ZERO, 0.0f, 0.0f, 0.0f, 0.0f);
    RB_SetShadowParams(&source);
    source.input.codeImages[TEXTURE_SRC_CODE_LIT_SHADOWCOOKIE] =
        gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE].image;
    R_FlagModelWorldToObjectMatrixAsUpToDate(&source);
    for (int i = 0; i < 4; ++i)
        source.dlights[i] = viewInfo->pointLightPartitions[i].light;
    R_DrawCall(R_DrawLitCallback, viewInfo, &source, viewInfo, &viewInfo->litInfo, &viewInfo->viewParms,
               cmdBuf, prepassCmdBuf);
}

void R_DrawDecal(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf)
{
    PIXSetMarker(0, "R_DrawDecal");
    GfxCmdBufSourceState source;
    BeginScenePass(&source, viewInfo);
    const float* cloudArea = R_GetCloudArea();
    const float* origin = viewInfo->viewParms.origin;
    R_SetCodeConstant(&source, CONST_SRC_CODE_DECAL_CLOUD_AREA, cloudArea[0] - origin[0], cloudArea[1] - origin[1],
                 cloudArea[2], cloudArea[3]);
    // Without a loaded world (a view drawn before the first map) there is no tree scatter.
    const SunLightParseParams* sunParse = rgp.world ? &rgp.world->sunParse : nullptr;
    R_SetCodeConstant(&source, CONST_SRC_CODE_DECAL_TREE_SCATTER, sunParse ? sunParse->treeScatterIntensity : 0.0f,
                 sunParse ? sunParse->treeScatterAmount : 0.0f, 0.0f, 0.0f);
    R_FlagModelWorldToObjectMatrixAsUpToDate(&source);
    R_DrawCall(R_DrawDecalCallback, viewInfo, &source, viewInfo, &viewInfo->decalInfo, &viewInfo->viewParms,
               cmdBuf, prepassCmdBuf);
}

void R_DrawLitCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext)
{
    const GfxViewInfo* viewInfo = static_cast<const GfxViewInfo*>(userData);
    DrawListInScissor(viewInfo, &viewInfo->litInfo, context, prepassContext);
}

void R_DrawDecalCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext)
{
    const GfxViewInfo* viewInfo = static_cast<const GfxViewInfo*>(userData);
    DrawListInScissor(viewInfo, &viewInfo->decalInfo, context, prepassContext);
}

// ---- material set-up -------------------------------------------------------------------------------------

bool R_SetupMaterial(GfxCmdBufContext context, GfxCmdBufContext*, const GfxDrawSurfListInfo* info,
                     const GfxDrawSurf* drawSurf)
{
    const GfxDrawSurf key = *drawSurf;
    const unsigned int fade = R_DrawSurfFade(key);
    int techType = info->baseTechType;
    if (techType == TECHNIQUE_LIT && fade != 0)
        techType = TECHNIQUE_LIT_FADE;
    assert(techType >= 0 && techType < TECHNIQUE_COUNT); // a list's type is the draw method's

    const Material* material = rgm.sortedMaterials[R_DrawSurfMaterialSortedIndex(key)];
    // A material without a technique set (the collision-only ones) has no technique of any type.
    const MaterialTechnique* technique =
        Material_GetTechnique(material, static_cast<MaterialTechniqueType>(techType));
    context.state->material = material;
    context.state->technique = technique;
    if (!technique)
        return false;
    if (fade != 0)
    {
        const float level = float(fade) / 256.0f;
        R_SetCodeConstant(context.source, CONST_SRC_CODE_MATERIAL_FADE, level, level, level, level);
    }
    if (R_DrawSurfSurfType(key) == SF_TRIANGLES &&
        (material->info.gameFlags & MTL_GAMEFLAG_NO_WORLD_TRIANGLES))
        return false;
    context.state->techType = techType;
    return true;
}

unsigned int R_SkipDrawSurfListMaterial(const GfxDrawSurf* drawSurfs, unsigned int count)
{
    unsigned int skipped = 0;
    while (skipped < count && R_DrawSurfSameMaterialKey(drawSurfs[0], drawSurfs[skipped]))
        ++skipped;
    return skipped;
}

// ---- material time ---------------------------------------------------------------------------------------

void R_SetGameTime(GfxCmdBufSourceState* source, float gameTime)
{
    const float phase = 1.0f - (gameTime - floorf(gameTime));
    // y = phase less its nearest integer, in [-0.5, 0.5]; exact in double.
    const double y = double(phase) - floor(double(phase) + 0.5);
    double sineArg = y;
    if (sineArg > 0.25)
        sineArg = 0.5 - sineArg;
    else if (sineArg < -0.25)
        sineArg = -0.5 - sineArg;
    const float sine = UnitSine(sineArg);
    const float cosine = UnitSine(0.25 - fabs(y));
    R_SetCodeConstant(source, CONST_SRC_CODE_GAMETIME, sine, cosine, phase, gameTime);
}

bool R_UpdateMaterialTime(GfxCmdBufSourceState* source, float materialTime)
{
    if (source->materialTime == materialTime)
        return false;
    source->materialTime = materialTime;
    R_SetGameTime(source, source->sceneDef.floatTime - materialTime);
    return true;
}

// ---- the draw method -------------------------------------------------------------------------------------

void R_ForceLitTechType(int techType)
{
    FillLitTechTypes(techType);
}

void R_SetDefaultLitTechTypes()
{
    FillLitTechTypes(TECHNIQUE_NONE);
    // Columns by light type; the charred row is the models', the faded row the world's.
    static constexpr unsigned char plain[GFX_LIT_TECH_LIGHT_TYPE_COUNT] = {TECHNIQUE_LIT,
                                                                           TECHNIQUE_LIT_SUN,
                                                                           TECHNIQUE_LIT_SPOT,
                                                                           TECHNIQUE_LIT_OMNI,
                                                                           TECHNIQUE_LIT_SUN_SHADOW,
                                                                           TECHNIQUE_LIT_SPOT_SHADOW,
                                                                           TECHNIQUE_LIT_OMNI_SHADOW};
    static constexpr unsigned char faded[GFX_LIT_TECH_LIGHT_TYPE_COUNT] = {TECHNIQUE_LIT_FADE,
                                                                           TECHNIQUE_LIT_SUN_FADE,
                                                                           TECHNIQUE_LIT_SPOT_FADE,
                                                                           TECHNIQUE_LIT_OMNI_FADE,
                                                                           TECHNIQUE_LIT_SUN_SHADOW_FADE,
                                                                           TECHNIQUE_LIT_SPOT_SHADOW_FADE,
                                                                           TECHNIQUE_LIT_OMNI_SHADOW_FADE};
    static constexpr unsigned char charred[GFX_LIT_TECH_LIGHT_TYPE_COUNT] = {
        TECHNIQUE_LIT_CHARRED,
        TECHNIQUE_LIT_SUN_CHARRED,
        TECHNIQUE_LIT_SPOT_CHARRED,
        TECHNIQUE_LIT_OMNI_CHARRED,
        TECHNIQUE_LIT_SUN_SHADOW_CHARRED,
        TECHNIQUE_LIT_SPOT_SHADOW_CHARRED,
        TECHNIQUE_LIT_OMNI_SHADOW_CHARRED};
    struct LitRow
    {
        surfaceType_t surfType;
        bool fades;
        bool chars;
    };
    static constexpr LitRow rows[] = {
        {SF_TRIANGLES, true, false},    {SF_BMODEL, true, false},         {SF_STATICMODEL_RIGID, false, true},
        {SF_XMODEL_RIGID, false, true}, {SF_XMODEL_SKINNED, false, true}, {SF_XMODEL_WATER, false, false},
        {SF_MARK_MESH, false, false},
    };
    for (const LitRow& row : rows)
    {
        for (int light = 0; light < GFX_LIT_TECH_LIGHT_TYPE_COUNT; ++light)
        {
            unsigned char(&entry)[2][2] = gfxDrawMethod.litTechType[row.surfType][light];
            entry[0][0] = plain[light];
            if (row.fades)
                entry[1][0] = faded[light];
            if (row.chars)
                entry[0][1] = charred[light];
        }
    }
}

void R_InitDrawMethod()
{
    COM_TRACE_CALL();
    if (r_fullbright->current.enabled)
    {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_FULLBRIGHT;
        gfxDrawMethod.baseTechType = TECHNIQUE_UNLIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_UNLIT;
        R_ForceLitTechType(TECHNIQUE_UNLIT);
    }
    else if (r_debugShader->current.integer != 0)
    {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_DEBUGSHADER;
        gfxDrawMethod.baseTechType = TECHNIQUE_DEBUG_BUMPMAP;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_DEBUG_BUMPMAP;
        R_ForceLitTechType(TECHNIQUE_DEBUG_BUMPMAP);
    }
    else
    {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
        gfxDrawMethod.baseTechType = TECHNIQUE_LIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
        R_SetDefaultLitTechTypes();
    }
}

void R_UpdateDrawMethod(GfxBackEndData* data, const GfxViewInfo* viewInfo)
{
    COM_TRACE_CALL();
    assert(viewInfo->shadowableLightCount <= MAX_SCENE_PRIMARY_LIGHTS);
    for (unsigned int i = 0; i < viewInfo->shadowableLightCount; ++i)
    {
        unsigned int lightType = viewInfo->shadowableLights[i].type;
        if (data->shadowableLightHasShadowMap[i / 32] & (1u << (i % 32)))
            lightType += 3;
        assert(lightType < GFX_LIT_TECH_LIGHT_TYPE_COUNT); // GFX_LIGHT_TYPE_* with or without its shadow map
        for (int surfType = 0; surfType < GFX_LIT_TECH_SURFACE_TYPE_COUNT; ++surfType)
        {
            const bool canFade = surfType == SF_TRIANGLES || surfType == SF_BMODEL;
            const bool canChar = surfType == SF_STATICMODEL_RIGID || surfType == SF_XMODEL_RIGID ||
                                 surfType == SF_XMODEL_SKINNED;
            const unsigned char(&lit)[2][2] = gfxDrawMethod.litTechType[surfType][lightType];
            for (int fade = 0; fade < 2; ++fade)
                for (int charred = 0; charred < 2; ++charred)
                    data->primaryLightTechType[surfType][fade][charred][i] =
                        lit[canFade ? fade : 0][canChar ? charred : 0];
        }
    }
}
