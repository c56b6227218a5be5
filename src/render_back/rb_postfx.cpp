// Desaturation and sickness: the frame copied once as grey into the post-effect target, then blended back
// over itself as a tinted copy, or as six drifting, fading copies that darken it, all written straight
// into the FIFO as quads and triangles of vertex format 7.
#include "render_back/rb_postfx.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"
#include "render/r_dvars.h"
#include "render/r_utils.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_inputs.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include "host/gx/gx.h"

ScreenOverlay s_overlays[SCREEN_OVERLAY_COUNT];
bool s_sicknessWasEnabled;
float s_sicknessStartTime;

namespace
{
constexpr unsigned int PROJECTION_MATRIX_CONST = R_CodeMatrixSource(MATRIX_FAMILY_PROJECTION, 0);
static_assert(PROJECTION_MATRIX_CONST == 111);

// CP descriptor words and the transform unit's vertex attribute word: position, colour 0 and texture
// coordinate 0 direct; one colour and one texture coordinate.
constexpr uint32_t VCD_LO_POS_CLR0 = 0x2200;
constexpr uint32_t VCD_HI_TEX0 = 1;
constexpr uint32_t INVTXSPEC_ONE_COLOR_ONE_TEXCOORD = 0x11;

// Point sampled and clamped: the grey copy is read texel for texel.
constexpr unsigned char SAMPLER_POST_EFFECT = 0xE1;

// How far the overlays drift, in texels per unit of drift, at the corners and the centre.
constexpr float OVERLAY_DRIFT_SCALE = 5.0f;
// Every overlay's drift starts this far along, so that no frame shows the copies aligned.
constexpr float OVERLAY_DRIFT_START = 2.0f;
constexpr float OVERLAY_MIN_LIFE = 3.0f;
constexpr float OVERLAY_FADE_SECONDS = 1.0f;
// The overlay's green is this share of its red, blue and alpha.
constexpr float OVERLAY_GREEN_SHARE = 0.9f;

// The library keeps the address of the projection array it last sent, so both are arrays of their own.
float s_fullScreenProjection[7];
float s_savedProjection[7];

// A uniform draw in 0 .. 1 from the engine's generator.
float RandUnit()
{
    return float(Q_rand()) / 32767.0f;
}

unsigned int PackBytes(const unsigned char bytes[4])
{
    return unsigned(bytes[0]) << 24 | unsigned(bytes[1]) << 16 | unsigned(bytes[2]) << 8 | unsigned(bytes[3]);
}

unsigned int PackUnitColor(float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    unsigned char bytes[4];
    R_ConvertColorToBytes(color, bytes);
    return PackBytes(bytes);
}

// The quad over the whole source target, its texture coordinates moved half a texel up and left so that
// each pixel samples the texel copied from it.
void SetSourceQuad(GfxQuadMeshData* quad, const GfxRenderTarget* src, unsigned int color)
{
    const float width = float(src->width);
    const float height = float(src->height);
    const float u = -0.5f / width;
    const float v = -0.5f / height;
    R_SetQuadMesh(quad, 0.0f, 0.0f, width, height, u, v, 1.0f + u, 1.0f + v, color);
}

// The blend, no fog, and one stage of the grey copy times the vertex colour, with the vertex alpha.
void SetOverlayStages(const GfxRenderTarget* src, uint32_t blendSrc, uint32_t blendDst)
{
    R_Set2D(&gfxCmdBufSourceState);
    VGX::vrxSetBlendMode(GX_BM_BLEND, blendSrc, blendDst, GX_LO_NOOP);
    g_fogObjectDisable = 1;
    VGX::SetFogType(GX_FOG_NONE);
    vrxClearGP();
    R_SetSampler(gfxCmdBufContext, 0, SAMPLER_POST_EFFECT, src->image);
    const uint32_t coord = vrxSetTexCoordIdent(GX_TG_TEX0);
    vrxBeginTevStage();
    vrxSelectTex(0, coord, VRX_COLOR0A0);
    vrxTevColorMul(VRX_TEVCHAN_TEX, VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxTevAlphaCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxEndTevStage();
}

// The depth mode the device record holds, and the projection saved before the full-screen state.
void RestoreDepthAndProjection()
{
    const GfxDevice* device = gfxCmdBufState.prim.device;
    VGX::vrxSetZMode(device->depthTestEnable, device->depthTestFunction, device->depthWriteEnable);
    VGX::vrxSetProjectionv(s_savedProjection);
}

void FullScreenVertex(float x, float y, unsigned int color, float s, float t)
{
    GXWGPipeF32(x);
    GXWGPipeF32(y);
    GXWGPipeU32(color);
    GXWGPipeF32(s);
    GXWGPipeF32(t);
}
} // namespace

// ---- the full-screen quad ---------------------------------------------------------------------------------

void R_InitFullScreenDrawStates(GfxCmdBufContext context, const GfxRenderTarget*)
{
    VGX::vrxSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    VGX::vrxSetColorUpdate(1);
    vrxSetCullMode(VRX_CULL_NONE);
    VGX::vrxSetZMode(1, GX_ALWAYS, 0);
    VGX::vrxSetClipMode(GX_CLIP_DISABLE);

    const auto* p =
        reinterpret_cast<const float(*)[4]>(R_GetCodeMatrix(context.source, PROJECTION_MATRIX_CONST, 0));
    s_fullScreenProjection[0] = float(GX_ORTHOGRAPHIC);
    s_fullScreenProjection[1] = p[0][0];
    s_fullScreenProjection[2] = p[3][0];
    s_fullScreenProjection[3] = p[1][1];
    s_fullScreenProjection[4] = p[3][1];
    s_fullScreenProjection[5] = -p[2][2];
    s_fullScreenProjection[6] = p[3][2] - 1.0f;
    VGX::vrxSetProjectionv(s_fullScreenProjection);
    VGX::vrxSetZMode(1, GX_ALWAYS, 0);

    vrxSetNumChans(1);
    vrxSetChanAmbientColor(0, GXColor{0, 0, 0, 0});
    vrxSetChanMaterialVertex(0);
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
    vrxSetChanControl(1, 0, 0, GX_DF_NONE, GX_AF_NONE);

    SetCPReg(CP_VCD_LO, VCD_LO_POS_CLR0);
    SetCPReg(CP_VCD_HI, VCD_HI_TEX0);
    SetXFReg(XF_INVTXSPEC, INVTXSPEC_ONE_COLOR_ONE_TEXCOORD);
    // Vertex format 7 as the register cache holds it, whatever the pipe was last sent.
    for (int slot : {CP_VAT_A + 7, CP_VAT_B + 7, CP_VAT_C + 7})
        vrxWriteCP(vrxCPRegIds[slot], GPCache.cpregcache[slot]);

    vrxSetLocalToWorld2D(1.0f);
    vrxPushTevState();
    GPCache.Flush();
}

void R_DrawFullScreenImage(const GfxQuadMeshData* quadMesh)
{
    const GfxQuadMeshData& q = *quadMesh;
    GXWGPipeU8(QUAD_2D_DRAW_CMD);
    GXWGPipeU16(4);
    FullScreenVertex(q.x, q.y, q.color, q.s0, q.t0);
    FullScreenVertex(q.x + q.width, q.y, q.color, q.s1, q.t0);
    FullScreenVertex(q.x + q.width, q.y + q.height, q.color, q.s1, q.t1);
    FullScreenVertex(q.x, q.y + q.height, q.color, q.s0, q.t1);
}

// ---- the grey copy and the effects -----------------------------------------------------------------------

void RB_GetMonoScene()
{
    const GfxRenderTarget& target = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
    const auto width = uint16_t(target.width);
    const auto height = uint16_t(target.height);
    VGX::vrxSetTexCopySrc(0, 0, width, height);
    VGX::vrxSetTexCopyDst(width, height, GX_TF_I8, 0);
    VGX::vrxSetCopyFilter(0, nullptr, 0, nullptr);
    VGX::vrxCopyTex(target.surface.color, 0);
    VGX::vrxPixModeSync();
}

void RB_BlendDesaturation(const GfxViewInfo*, const GfxRenderTarget* src)
{
    const float* tint = r_wiiDesaturationTint->current.vector;
    GfxQuadMeshData quad;
    SetSourceQuad(&quad, src, PackUnitColor(tint[0], tint[1], tint[2], r_wiiDesaturation->current.value));
    // Brightening adds the tinted copy; otherwise it replaces its own share of the frame.
    const uint32_t blendDst = r_wiiDesaturationBrighten->current.enabled ? GX_BL_ONE : GX_BL_INVSRCALPHA;
    SetOverlayStages(src, GX_BL_SRCALPHA, blendDst);
    VGX::vrxGetProjectionv(s_savedProjection);
    R_InitFullScreenDrawStates(gfxCmdBufContext, src);
    R_DrawFullScreenImage(&quad);
    RestoreDepthAndProjection();
}

void InitOverlay(ScreenOverlay* overlay)
{
    // Ten draws in this order: x then y of each corner, then of the centre.
    static constexpr float cornerSigns[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 2; ++axis)
            overlay->animDir[k][axis] = cornerSigns[k][axis] * OVERLAY_DRIFT_SCALE * RandUnit();
    for (int axis = 0; axis < 2; ++axis)
        overlay->animDir[4][axis] = OVERLAY_DRIFT_SCALE * (2.0f * RandUnit() - 1.0f);
    overlay->alpha = 0.0f;
    overlay->lifeTime = OVERLAY_MIN_LIFE * (1.0f + RandUnit());
}

void InitOverlays()
{
    for (ScreenOverlay& overlay : s_overlays)
    {
        InitOverlay(&overlay);
        overlay.startTime = 0.0f;
    }
}

void FadeAndReplaceOverlays(float time)
{
    for (ScreenOverlay& overlay : s_overlays)
    {
        const float elapsed = time - overlay.startTime;
        if (elapsed > overlay.lifeTime)
        {
            InitOverlay(&overlay);
            overlay.startTime = time;
        }
        else if (elapsed > overlay.lifeTime - OVERLAY_FADE_SECONDS)
            overlay.alpha = overlay.lifeTime - elapsed;
        else if (elapsed < OVERLAY_FADE_SECONDS)
            overlay.alpha = elapsed;
        else
            overlay.alpha = 1.0f;
    }
}

void RB_BlendSickness(const GfxViewInfo*, const GfxRenderTarget* src, float time)
{
    if (!s_sicknessWasEnabled)
        InitOverlays();
    FadeAndReplaceOverlays(time);

    GfxQuadMeshData quad;
    SetSourceQuad(&quad, src, 0);
    const float strength = r_wiiSickness->current.value;
    // The overlay darkens: the frame keeps the share of each channel the overlay's colour leaves.
    SetOverlayStages(src, GX_BL_ZERO, GX_BL_INVSRCCLR);
    VGX::vrxGetProjectionv(s_savedProjection);
    R_InitFullScreenDrawStates(gfxCmdBufContext, src);

    GXWGPipeU8(FULL_SCREEN_TRIANGLES_CMD);
    GXWGPipeU16(uint16_t(SICKNESS_VERTEX_COUNT));
    const float corners[5][2] = {{quad.x, quad.y},
                                 {quad.x + quad.width, quad.y},
                                 {quad.x + quad.width, quad.y + quad.height},
                                 {quad.x, quad.y + quad.height},
                                 {quad.x + quad.width / 2.0f, quad.y + quad.height / 2.0f}};
    const float baseST[5][2] = {{quad.s0, quad.t0},
                                {quad.s1, quad.t0},
                                {quad.s1, quad.t1},
                                {quad.s0, quad.t1},
                                {(quad.s0 + quad.s1) / 2.0f, (quad.t0 + quad.t1) / 2.0f}};
    // Each triangle runs from one edge of the quad to its centre.
    static constexpr int triangles[4][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    const float srcWidth = float(src->width);
    const float srcHeight = float(src->height);
    for (const ScreenOverlay& overlay : s_overlays)
    {
        const float a = strength * overlay.alpha;
        const unsigned int color = PackUnitColor(a, OVERLAY_GREEN_SHARE * a, a, a);
        const float drift = OVERLAY_DRIFT_START + time - overlay.startTime;
        const float ds = drift / srcWidth;
        const float dt = drift / srcHeight;
        for (const auto& triangle : triangles)
            for (int k : triangle)
                FullScreenVertex(corners[k][0], corners[k][1], color,
                                 baseST[k][0] + overlay.animDir[k][0] * ds,
                                 baseST[k][1] + overlay.animDir[k][1] * dt);
    }
    RestoreDepthAndProjection();
}

void RB_ProcessPostEffects(const GfxViewInfo* viewInfo)
{
    const bool desaturate = r_wiiDesaturation->current.value > 0.0f;
    const bool sicken = r_wiiSickness->current.value > 0.0f;
    if (!sicken)
        s_sicknessWasEnabled = false;
    if (!desaturate && !sicken)
        return;
    RB_GetMonoScene();
    const GfxRenderTarget* src = &gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
    if (desaturate)
        RB_BlendDesaturation(viewInfo, src);
    if (sicken)
    {
        const float time = gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_GAMETIME][3];
        if (!s_sicknessWasEnabled)
            s_sicknessStartTime = time;
        RB_BlendSickness(viewInfo, src, time - s_sicknessStartTime);
        s_sicknessWasEnabled = true;
    }
}
