// Render-state words, depth ranges and device viewports turned into graphics-library calls. The pipe has
// one blend equation for colour and alpha, takes the alpha test's depth-compare move and the depth test
// only in combined calls (hence the device record), and biases polygons through the viewport's depth offset.
#include "render_back/rb_gx_state.h"

#include "core/dvar.h"
#include "render/r_dvars.h"
#include "render_back/rb_fog.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

#include <cstring>
#include <iterator>

unsigned char g_fogBlendDisable;

namespace
{
// GX blend factor of each field value; 11-15 are not defined and blend with zero. SRCCOLOR and DESTCOLOR
// share a factor: GX's factor 2 is the other operand's colour.
constexpr uint32_t s_blendFactorTable[16] = {
    GX_BL_ZERO,        GX_BL_ZERO,     GX_BL_ONE,         GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA,
    GX_BL_INVSRCALPHA, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_ZERO,
    GX_BL_ZERO,        GX_BL_ZERO,     GX_BL_ZERO,        GX_BL_ZERO,
};
static_assert(std::size(s_blendFactorTable) == 16);

// GX blend mode of each operation; the pipe has no reverse subtract, minimum or maximum, and 6-7 are not
// defined.
constexpr uint32_t s_blendOpTable[8] = {
    GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_NONE, GX_BM_NONE, GX_BM_NONE, GX_BM_NONE, GX_BM_NONE,
};
static_assert(std::size(s_blendOpTable) == 8);

// The library's front faces are the state's back faces.
constexpr vrxCullType s_cullTable[4] = {VRX_CULL_NONE, VRX_CULL_NONE, VRX_CULL_FRONT, VRX_CULL_BACK};
static_assert(std::size(s_cullTable) == 4);

constexpr GXCompare s_depthTestTable[4] = {GX_ALWAYS, GX_LESS, GX_EQUAL, GX_LEQUAL};
static_assert(std::size(s_depthTestTable) == 4);

struct AlphaTest
{
    GXCompare function;
    uint8_t ref;
};
// 0 and 3 both pass the upper half of alpha.
constexpr AlphaTest s_alphaTestTable[4] = {
    {GX_GEQUAL, 128}, {GX_GREATER, 0}, {GX_LESS, 128}, {GX_GEQUAL, 128}};
static_assert(std::size(s_alphaTestTable) == 4);

constexpr uint32_t BLEND_LOGIC_OP = GX_LO_NOOP;
constexpr int XF_VIEWPORT_ZO = XF_VIEWPORT + 5;

unsigned int BlendOpRgb(unsigned int bits0)
{
    return (bits0 & GFXS0_BLENDOP_RGB_MASK) >> GFXS0_BLENDOP_RGB_SHIFT;
}

void SendAlphaTest(const GfxDevice* device)
{
    if (device->alphaTestEnabled)
    {
        VGX::vrxSetAlphaCompare(device->alphaTestFunction, device->alphaTestRef, GX_AOP_AND, GX_ALWAYS, 0);
        // Pixels the test discards must not write depth: compare after texturing.
        VGX::vrxSetZCompLoc(0);
    }
    else
    {
        VGX::vrxSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        VGX::vrxSetZCompLoc(1);
    }
}

void SetAlphaTestFunction(GfxDevice* device, unsigned int bits0)
{
    const AlphaTest& test = s_alphaTestTable[(bits0 & GFXS0_ATEST_MASK) >> GFXS0_ATEST_SHIFT];
    device->alphaTestFunction = test.function;
    device->alphaTestRef = test.ref;
}

void SendDepthMode(const GfxDevice* device)
{
    VGX::vrxSetZMode(device->depthTestEnable, device->depthTestFunction, device->depthWriteEnable);
}

// The blend of a word whose colour operation is not 0. Fog would add to the destination once per layer of
// an additive blend, so it is off under one.
void SendBlend(unsigned int bits0)
{
    uint32_t mode = s_blendOpTable[BlendOpRgb(bits0)];
    uint32_t src = s_blendFactorTable[bits0 & GFXS0_SRCBLEND_RGB_MASK];
    uint32_t dst = s_blendFactorTable[(bits0 & GFXS0_DSTBLEND_RGB_MASK) >> GFXS0_DSTBLEND_RGB_SHIFT];
    if (dst == GX_BL_ONE)
    {
        g_fogBlendDisable = 1;
        VGX::SetFogType(GX_FOG_NONE);
    }
    else
    {
        g_fogBlendDisable = 0;
        if (r_fog->current.enabled && g_fogSet && !g_fogObjectDisable)
            VGX::SetFogType(GX_FOG_EXP);
    }
    VGX::vrxSetBlendMode(mode, src, dst, BLEND_LOGIC_OP);
}

void SetViewportDepthOffset(float value)
{
    SetXFFloat(XF_VIEWPORT_ZO, value);
}
} // namespace

void R_ChangeState_0(GfxCmdBufState* state, unsigned int stateBits0)
{
    GfxDevice* device = state->prim.device;
    unsigned int active = state->activeStateBits[0];
    unsigned int ref = state->refStateBits[0];
    unsigned int diff = stateBits0 ^ active;
    constexpr unsigned int blendOps = GFXS0_BLENDOP_RGB_MASK | GFXS0_BLENDOP_ALPHA_MASK;
    // A word equal to the applied one still re-enables a blend that the last request switched off.
    if (!diff && !((stateBits0 ^ ref) & blendOps))
        return;

    if (diff & (GFXS0_COLORWRITE_RGB | GFXS0_COLORWRITE_ALPHA))
    {
        VGX::vrxSetColorUpdate((stateBits0 & GFXS0_COLORWRITE_RGB) != 0);
        VGX::vrxSetAlphaUpdate((stateBits0 & GFXS0_COLORWRITE_ALPHA) != 0);
    }

    if (diff & GFXS0_ATEST_DISABLE)
    {
        device->alphaTestEnabled = !(stateBits0 & GFXS0_ATEST_DISABLE);
        SendAlphaTest(device);
    }
    // A disabled test keeps its old function, so that enabling it again finds it in force.
    if (stateBits0 & GFXS0_ATEST_DISABLE)
    {
        stateBits0 = (stateBits0 & ~GFXS0_ATEST_MASK) | (active & GFXS0_ATEST_MASK);
        diff &= ~GFXS0_ATEST_MASK;
    }
    if (diff & GFXS0_ATEST_MASK)
    {
        SetAlphaTestFunction(device, stateBits0);
        if (device->alphaTestEnabled)
            SendAlphaTest(device);
    }

    if (diff & GFXS0_CULL_MASK)
        vrxSetCullMode(s_cullTable[(stateBits0 & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT]);

    if (BlendOpRgb(stateBits0) == GFXS_BLENDOP_DISABLED)
    {
        // The applied word keeps the last blend, so that a request for it again is seen through ref.
        constexpr unsigned int kept = GFXS0_BLEND_RGB_MASK | GFXS0_BLEND_ALPHA_MASK;
        stateBits0 = (stateBits0 & ~kept) | (active & kept);
        if (BlendOpRgb(ref) != GFXS_BLENDOP_DISABLED)
            VGX::vrxSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, BLEND_LOGIC_OP);
    }
    else
    {
        if (!(stateBits0 & GFXS0_BLENDOP_ALPHA_MASK))
            stateBits0 = (stateBits0 & ~GFXS0_BLEND_ALPHA_MASK) |
                         ((stateBits0 & GFXS0_BLEND_RGB_MASK) << GFXS0_BLEND_ALPHA_SHIFT);
        SendBlend(stateBits0);
    }

    state->activeStateBits[0] = stateBits0;
}

void R_ChangeState_1(GfxCmdBufState* state, unsigned int stateBits1)
{
    GfxDevice* device = state->prim.device;
    unsigned int active = state->activeStateBits[1];
    unsigned int diff = stateBits1 ^ active;
    if (!diff)
        return;

    if (diff & GFXS1_DEPTHWRITE)
    {
        device->depthWriteEnable = (stateBits1 & GFXS1_DEPTHWRITE) != 0;
        SendDepthMode(device);
    }
    if (diff & GFXS1_DEPTHTEST_DISABLE)
    {
        device->depthTestEnable = !(stateBits1 & GFXS1_DEPTHTEST_DISABLE);
        SendDepthMode(device);
    }
    if (stateBits1 & GFXS1_DEPTHTEST_DISABLE)
    {
        stateBits1 = (stateBits1 & ~GFXS1_DEPTHTEST_MASK) | (active & GFXS1_DEPTHTEST_MASK);
        diff &= ~GFXS1_DEPTHTEST_MASK;
    }
    if (diff & GFXS1_DEPTHTEST_MASK)
    {
        device->depthTestFunction =
            s_depthTestTable[(stateBits1 & GFXS1_DEPTHTEST_MASK) >> GFXS1_DEPTHTEST_SHIFT];
        SendDepthMode(device);
    }
    if (diff & GFXS1_POLYGON_OFFSET_MASK)
        R_ForceSetPolygonOffset(device, stateBits1);

    state->activeStateBits[1] = stateBits1;
}

void R_SetCompleteState(GfxDevice* device, const unsigned int* stateBits)
{
    unsigned int bits0 = stateBits[0];
    unsigned int bits1 = stateBits[1];

    VGX::vrxSetColorUpdate((bits0 & GFXS0_COLORWRITE_RGB) != 0);
    VGX::vrxSetAlphaUpdate((bits0 & GFXS0_COLORWRITE_ALPHA) != 0);
    device->alphaTestEnabled = !(bits0 & GFXS0_ATEST_DISABLE);
    SendAlphaTest(device);
    if (device->alphaTestEnabled)
    {
        SetAlphaTestFunction(device, bits0);
        SendAlphaTest(device);
    }
    vrxSetCullMode(s_cullTable[(bits0 & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT]);
    R_ForceSetBlendState(device, bits0);

    device->depthWriteEnable = (bits1 & GFXS1_DEPTHWRITE) != 0;
    SendDepthMode(device);
    device->depthTestEnable = !(bits1 & GFXS1_DEPTHTEST_DISABLE);
    SendDepthMode(device);
    device->depthTestFunction = s_depthTestTable[(bits1 & GFXS1_DEPTHTEST_MASK) >> GFXS1_DEPTHTEST_SHIFT];
    SendDepthMode(device);
    R_ForceSetPolygonOffset(device, bits1);
    R_ForceSetStencilState(device, bits1);
}

void R_ReprogramActiveState(GfxCmdBufState* state)
{
    // After a request with blending off the applied word still holds the blend before it, for ref's sake;
    // the pipe's blend follows the request.
    unsigned int bits[2] = {state->activeStateBits[0], state->activeStateBits[1]};
    if (BlendOpRgb(state->refStateBits[0]) == GFXS_BLENDOP_DISABLED)
        bits[0] &= ~GFXS0_BLENDOP_RGB_MASK;
    R_SetCompleteState(state->prim.device, bits);
}

void R_ForceSetBlendState(GfxDevice*, unsigned int stateBits0)
{
    if (BlendOpRgb(stateBits0) == GFXS_BLENDOP_DISABLED)
        VGX::vrxSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, BLEND_LOGIC_OP);
    else
        SendBlend(stateBits0);
}

void R_ForceSetPolygonOffset(GfxDevice* device, unsigned int stateBits1)
{
    unsigned int offset = (stateBits1 & GFXS1_POLYGON_OFFSET_MASK) >> GFXS1_POLYGON_OFFSET_SHIFT;
    // Shadow maps take their bias elsewhere.
    device->polyOffsetBias = offset == GFXS_POLYGON_OFFSET_SHADOWMAP ? 0.0f : -100.0f * float(offset);
    SetViewportDepthOffset(device->viewportZO + device->polyOffsetBias);
}

void R_ForceSetStencilState(GfxDevice*, unsigned int) {}

void R_SetDeviceViewport(GfxDevice* device, const GfxViewport* viewport, float nearZ, float farZ)
{
    device->view = *viewport;
    VGX::vrxSetViewport(float(viewport->x), float(viewport->y), float(viewport->width),
                        float(viewport->height), nearZ, farZ);
    memcpy(&device->viewportZO, &GPCache.xfregcache[XF_VIEWPORT_ZO], sizeof(float));
    if (device->polyOffsetBias != 0.0f)
        SetViewportDepthOffset(device->viewportZO + device->polyOffsetBias);
}

void R_ChangeDepthRange(GfxCmdBufState* state, GfxDepthRangeType type)
{
    state->depthRangeType = type;
    if (type == GFX_DEPTH_RANGE_SCENE)
    {
        state->depthRangeNear = GFX_DEPTH_RANGE_SPLIT;
        state->depthRangeFar = 1.0f;
    }
    else
    {
        state->depthRangeNear = 0.0f;
        state->depthRangeFar = GFX_DEPTH_RANGE_SPLIT;
    }
    R_SetDeviceViewport(state->prim.device, &state->viewport, state->depthRangeNear, state->depthRangeFar);
}
