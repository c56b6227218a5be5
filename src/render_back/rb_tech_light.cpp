// Matrices, lights and fog of the technique set-ups, and the shadow-cookie caster technique.
#include "render_back/rb_tech_light.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_light_grid.h"
#include "render/r_refdef.h"
#include "render_back/rb_fog.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

#include "host/gx/gx.h"

namespace
{
// Matrix-memory row of position (and normal) matrix 0; each further position matrix is three rows on.
constexpr uint32_t GX_PNMTX0 = 0;
// How much further the sky is pushed along its view rays.
constexpr float scaleFactor = 100.0f;
// The largest darkening of a shadow-cookie caster, at fade 1.
constexpr float c_maxShadow = 0.5f;
constexpr int PARTICLE_CLOUD_AXES_CONST = 55; // view-space corner axes (x, y, z, w)
constexpr int FADE_CONST = 19;                // first component: the surface's fade
constexpr uint32_t HW_LIGHT_FIRST_DLIGHT = GX_LIGHT4;
constexpr uint32_t HW_LIGHT_END = 0x100;
constexpr float OMNI_REF_DISTANCE_FACTOR = 0.5f;
constexpr float OMNI_REF_BRIGHTNESS = 0.3f;

// The pipe takes the transpose of the object-to-view matrix's first three columns, and looks down -z
// where the renderer's view space looks down +z.
void PipeMatrix(const GfxMatrix& r, float out[3][4])
{
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            out[row][c] = r.m[c][row];
    for (int c = 0; c < 4; ++c)
        out[2][c] = -out[2][c];
}

void ObjectToPipe(const GfxCmdBufSourceState* source, const GfxMatrix& worldMat, float out[3][4])
{
    GfxMatrix r;
    MatrixMultiply44(worldMat.m, source->world2ViewMatrix.m, r.m);
    PipeMatrix(r, out);
}

// Truncated, as the pipe's light colour takes it; out-of-range components are held to 0-255 first.
uint8_t LightColorByte(float component)
{
    float v = 255.0f * component;
    if (!(v > 0.0f))
        return 0;
    if (v > 255.0f)
        v = 255.0f;
    return uint8_t(v);
}
} // namespace

void set_worldmat(GfxCmdBufSourceState* source, const GfxMatrix* worldMat)
{
    if (!worldMat)
        return;
    float mtx[3][4];
    ObjectToPipe(source, *worldMat, mtx);
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXLoadNrmMtxImm(mtx, GX_PNMTX0);
}

void set_worldmat_infinitely_far(GfxCmdBufSourceState* source, const GfxMatrix* worldMat)
{
    if (!worldMat)
        return;
    GfxMatrix r;
    MatrixMultiply44(worldMat->m, source->world2ViewMatrix.m, r.m);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] *= scaleFactor;
        r.m[i][3] = 0.0f;
    }
    float mtx[3][4];
    PipeMatrix(r, mtx);
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXLoadNrmMtxImm(mtx, GX_PNMTX0);
    // Matrix 0 is no longer the world matrix the pipe was last sent: a surface after this one that
    // passes none (an effect after the sky) must be sent it again, or it is drawn a hundred times as far.
    source->gxMtxVersion = 0;
}

void SetupParticleCloudMatrices(GfxCmdBufSourceState* source, const GfxMatrix* worldMat)
{
    float mtx[3][4];
    ObjectToPipe(source, *worldMat, mtx);
    const float* axes = source->input.consts[PARTICLE_CLOUD_AXES_CONST];
    const float x = axes[0];
    const float y = axes[1];
    const float z = axes[2];
    const float w = axes[3];
    const float offsets[4][2] = {
        {-x - z, -y - w},
        {-x + z, -y + w},
        {x - z, y - w},
        {x + z, y + w},
    };
    const float tx = mtx[0][3];
    const float ty = mtx[1][3];
    for (uint32_t i = 0; i < 4; ++i)
    {
        mtx[0][3] = tx + offsets[i][0];
        mtx[1][3] = ty + offsets[i][1];
        GXLoadPosMtxImm(mtx, GX_PNMTX0 + 3 * i);
    }
    mtx[0][3] = tx;
    mtx[1][3] = ty;
    // As for the far matrix: matrix 0 holds a corner's, not the world matrix.
    source->gxMtxVersion = 0;
}

void SetOmniLight(GfxCmdBufSourceState* source, const float* origin, const float* color, float radius,
                  int lightid)
{
    const GfxMatrix& v = source->world2ViewMatrix;
    const float rel[3] = {origin[0] - source->eyeOffset[0], origin[1] - source->eyeOffset[1],
                          origin[2] - source->eyeOffset[2]};
    float p[3];
    for (int j = 0; j < 3; ++j)
        p[j] = rel[0] * v.m[0][j] + rel[1] * v.m[1][j] + rel[2] * v.m[2][j] + v.m[3][j];

    GXLightObj light;
    GXInitLightColor(
        &light, GXColor{LightColorByte(color[0]), LightColorByte(color[1]), LightColorByte(color[2]), 255});
    GXInitLightPos(&light, p[0], p[1], -p[2]);
    GXInitLightDir(&light, 0.0f, 0.0f, 0.0f);
    GXInitLightDistAttn(&light, OMNI_REF_DISTANCE_FACTOR * radius, OMNI_REF_BRIGHTNESS, GX_DA_MEDIUM);
    GXInitLightAttnA(&light, 1.0f, 0.0f, 0.0f);
    GXLoadLightObjImm(&light, GXLightID(lightid));
}

unsigned int SetDLights(GfxCmdBufSourceState* source, unsigned int lightMask)
{
    unsigned int bits = source->dlightsEnabled;
    uint32_t id = HW_LIGHT_FIRST_DLIGHT;
    const GfxLight* light = source->dlights;
    // Only four dynamic lights exist, so the walk ends at the last of them whatever the mask's high bits.
    const GfxLight* end = source->dlights + 4;
    for (; bits && id < HW_LIGHT_END && light < end; bits >>= 1, ++light)
    {
        if (!(bits & 1))
            continue;
        SetOmniLight(source, light->origin, light->color, light->radius, int(id));
        lightMask |= id;
        id <<= 1;
    }
    return lightMask;
}

void R_SetLitModelLighting(GfxCmdBufSourceState* source, float ambientBoost)
{
    unsigned int mask = LightGrid2d_SetLights(source, ambientBoost);
    if (source->dlightsEnabled)
        mask = SetDLights(source, mask);
    vrxSetChanControl(0, 1, mask, GX_DF_CLAMP, GX_AF_SPOT);
}

void R_SetObjectFog(bool fogged)
{
    if (fogged)
    {
        g_fogObjectDisable = 0;
        if (r_fog->current.enabled && g_fogSet && !g_fogBlendDisable)
            VGX::SetFogType(GX_FOG_EXP);
    }
    else
    {
        g_fogObjectDisable = 1;
        VGX::SetFogType(GX_FOG_NONE);
    }
}

bool techModelShadowCaster::MatSetup(const GfxCmdBufContext& context)
{
    vrxClearGP();
    R_SetObjectFog(false);
    vrxBeginTevStage();
    vrxSelectTex(255, 255, VRX_COLOR0A0);
    vrxTevColorIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxEndTevStage();
    const float shade = 1.0f - c_maxShadow * context.source->input.consts[FADE_CONST][0];
    const uint8_t s = LightColorByte(shade);
    vrxSetChanMaterialColor(0, GXColor{s, s, s, 255});
    vrxSetNumChans(1);
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
    return true;
}

bool techModelShadowCaster::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    set_worldmat(context.source, worldMat);
    return true;
}
