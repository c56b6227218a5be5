// The lit-model, scrolling lit-model and flag techniques.
#include "render_back/rb_tech_model.h"

#include "database/xasset.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_tev.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

// Programs the texture stages, colour channel 0 and per-object state of models lit by the light
// grid. For plain models and flags the work is split: the material set-up builds the stage program
// and picks the material colour, and the object set-up then loads fog, matrix and lights without
// touching the stages, so it depends on the material set-up having run first. The scrolling form
// has no material set-up and does everything per object. The hash below is shared by the boosted
// variants and must be computed before the first of them draws.
uint32_t ambientBoostHash;

void RB_TechModelStaticInit()
{
    ambientBoostHash = R_HashString("ambientBoost");
}

namespace
{
constexpr int FADE_CONST = 19; // first component: the surface's fade

uint32_t TechniqueFlags(const GfxCmdBufContext& context)
{
    return context.state->technique->flags;
}

// One channel whose material colour is the vertex colour or white; its lighting is the object set-up's.
template <int VertexColor> void SetModelChannel()
{
    vrxSetNumChans(1);
    // The channel multiplies this material colour by the summed light, so white passes the
    // lighting through unscaled.
    if constexpr (VertexColor != 0)
        vrxSetChanMaterialVertex(0);
    else
        vrxSetChanMaterialColor(0, GXColor{255, 255, 255, 255});
}

// A material without the constant is not boosted.
template <int AmbientBoost> float ModelAmbientBoost(const GfxCmdBufContext& context)
{
    if constexpr (AmbientBoost != 0)
    {
        float boost[4] = {};
        Material_GetConstantValue(context.state->material, ambientBoostHash, boost);
        return boost[0];
    }
    else
    {
        (void)context;
        return 0.0f;
    }
}

// The lights are worked out again even when worldMat is null and the loaded matrix is kept.
template <int AmbientBoost> bool LitModelObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat)
{
    R_SetObjectFog(true);
    set_worldmat(context.source, worldMat);
    R_SetLitModelLighting(context.source, ModelAmbientBoost<AmbientBoost>(context));
    return true;
}
} // namespace

template <int F, int V, int A, int S> bool techLitModel<F, V, A, S>::MatSetup(const GfxCmdBufContext& context)
{
    vrxClearGP();
    int texmap = 0;
    // One layer under the light grid is always the modulated form.
    SetInitialTextureLayerStates(texmap, 1, int(TechniqueFlags(context)), V != 0, false, 0.0f, true,
                                 GFX_TEV_DEST_PREV);
    if constexpr (S != 0)
        SetSublayerScrollStates(&context);
    // The fade is read here, not in ObjSetup, so the objects drawn until the next material set-up
    // share it.
    if constexpr (F != 0)
        SetFadeStage(context.source->input.consts[FADE_CONST][0]);
    SetModelChannel<V>();
    return true;
}

template <int F, int V, int A, int S>
bool techLitModel<F, V, A, S>::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    return LitModelObjSetup<A>(context, worldMat);
}

template <int F, int V, int A, int S>
bool techLitModelScroll<F, V, A, S>::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    R_SetObjectFog(true);
    set_worldmat(context.source, worldMat);
    vrxClearGP();
    int texmap = 0;
    // The material time's 1 - frac(t): one texture height a second.
    const float scrollV = context.source->input.consts[CONST_SRC_CODE_GAMETIME][2];
    // At t = 2.25 the offset is 0.75 and at t = 2.75 it is 0.25; the wrap from near 0 back to 1 is
    // one whole texture height.
    SetInitialTextureLayerStates(texmap, 1, int(TechniqueFlags(context)), V != 0, true, scrollV, true,
                                 GFX_TEV_DEST_PREV);
    if constexpr (S != 0)
        SetSublayerScrollStates(&context);
    if constexpr (F != 0)
        SetFadeStage(context.source->input.consts[FADE_CONST][0]);
    R_SetLitModelLighting(context.source, ModelAmbientBoost<A>(context));
    SetModelChannel<V>();
    return true;
}

template <int V, int A> bool techLitFlag<V, A>::MatSetup(const GfxCmdBufContext& context)
{
    vrxClearGP();
    // The flag comes from a "sepa0" token in the technique's name, set when the name is fixed up
    // at load.
    const bool sepa = (TechniqueFlags(context) & MTL_TECHFLAG_SEPA0) != 0;
    if (sepa)
    {
        // The alpha stage goes first because the colour stage reads its result back as the
        // previous alpha.
        vrxBeginTevStage();
        vrxSelectTex(0, vrxSetTexCoordIdent(GX_TG_TEX0), VRX_COLOR0A0);
        // The colour is the main stage's; a pass-through rather than whatever combiner an earlier set-up
        // left at this stage.
        vrxTevColorIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        vrxTevAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        vrxEndTevStage();
    }
    vrxBeginTevStage();
    vrxSelectTex(sepa ? 1u : 0u, vrxSetTexCoordIdent(GX_TG_TEX0), VRX_COLOR0A0);
    // The stage gives d + (1 - c) * a + c * b, here texture times lighting: a texel of 200 under
    // half light comes out near 100.
    vrxTevColorIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    // Only the d input is used, so the channel's alpha has no effect.
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, sepa ? GX_CA_APREV : GX_CA_TEXA);
    vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxEndTevStage();
    SetModelChannel<V>();
    return true;
}

template <int V, int A>
bool techLitFlag<V, A>::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    return LitModelObjSetup<A>(context, worldMat);
}

// The header declares these instantiations extern, so an option set missing here fails at link
// time.
#define RB_TECH_MODEL_INSTANTIATE(f, v, a, s)                                                                \
    template struct techLitModel<f, v, a, s>;                                                                \
    template struct techLitModelScroll<f, v, a, s>;
RB_TECH_MODEL_OPTIONS(RB_TECH_MODEL_INSTANTIATE)
#undef RB_TECH_MODEL_INSTANTIATE

template struct techLitFlag<0, 1>;
// The flag variants are listed by hand and must match the header's extern lines.
template struct techLitFlag<1, 1>;
template struct techLitFlag<0, 0>;
template struct techLitFlag<1, 0>;
