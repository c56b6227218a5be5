// The immediate clear: the render target cleared by drawing one quad over it with the clear colour,
// outside the TEV set-up and colour channels the renderer builds.
#include "vrx/vrx_vtx.h"

#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"

float ClearProj[7];

// Quads of vertex format 7 (positions as two floats, set by the static-state reset), count 4, the unit
// square; the projection maps it onto the whole target. Big-endian, as the pipe reads it.
alignas(32) static const uint8_t clear_dl[64] = {
    0x87, 0x00, 0x04,                               // quads, format 7, 4 vertices
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // (0, 0)
    0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // (1, 0)
    0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, // (1, 1)
    0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, // (0, 1)
};

static void MarkCPDirty(int slot)
{
    GPCache.cpdirty[slot >> 5] |= vrxcache::Bit(slot);
    GPCache.globaldirty = 1;
}

static void MarkXFDirty(int slot)
{
    GPCache.xfdirty[slot >> 5] |= vrxcache::Bit(slot);
    GPCache.globaldirty = 1;
}

static void SetPosMatrixIndex(uint32_t index)
{
    SetCPField(CP_MATIDX_A, 0x3F, index);
    SetXFField(XF_MATIDX_A, 0x3F, index);
    MarkCPDirty(CP_MATIDX_B);
    MarkXFDirty(XF_MATIDX_B);
}

// Channel 0 unlit, its colour and alpha from the material register.
static void SetClearChannel(uint32_t color)
{
    vrxSetNumChans(1);
    vrxSetChanAmbientColor(0, GXColor{0, 0, 0, 0});
    vrxSetChanMaterialColor(
        0, GXColor{uint8_t(color >> 24), uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)});
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
}

void _vrxClearImmediate(uint32_t Color, uint32_t ClearFlags)
{
    if (!ClearFlags)
        return;
    VGX::vrxSetZMode(1, GX_ALWAYS, (ClearFlags & VRX_CLEAR_DEPTH) != 0);
    VGX::vrxSetColorUpdate((ClearFlags & VRX_CLEAR_COLOR) != 0);
    VGX::vrxSetAlphaUpdate((ClearFlags & VRX_CLEAR_ALPHA) != 0);
    VGX::vrxSetZCompLoc(0);
    VGX::vrxSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    vrxSetCullMode(VRX_CULL_NONE);
    VGX::vrxSetClipMode(GX_CLIP_DISABLE);
    vrxSetProjection(ClearProj);
    SetPosMatrixIndex(VRX_CLEAR_MTX); // the identity the static-state reset loads
    SetClearChannel(Color);
    // No texture generators and one TEV stage (the stage field holds the count less one).
    SetBPField(BP_GEN_MODE, 0xF | 0xF << 10, 0);
    SetXFReg(XF_NUM_TEXGENS, 0);
    // No blending: the source replaces the destination (factors one and zero, logic copy, for any reader
    // of the register).
    VGX::vrxSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    // Stage 0: no texture, rasterised colour 0; colour and alpha pass the rasterised values, clamped.
    SetBPReg(BP_TEV_ORDER, 0x3F03F);
    SetBPReg(BP_TEV_COLOR, 0x8FFFA);
    SetBPReg(BP_TEV_COLOR + 1, 0x8FFD0);
    vrxSetVtxDesc({0x200, 0}, 1, 0); // direct positions only
    GPCache.Flush();
    GXWGPipeU8(0x40);
    GXWGPipeU32(GXHostRegisterGpuRange(clear_dl, sizeof(clear_dl), "clear_dl"));
    GXWGPipeU32(sizeof(clear_dl));
    // The clear's depth mode, blend, TEV and channel stay in force; the renderer sets its own before it
    // draws.
    SetPosMatrixIndex(0);
    VGX::vrxSetClipMode(GX_CLIP_ENABLE);
    vrxSetCullMode(VRX_CULL_BACK); // hardware 2, the cull the renderer draws with
    VGX::vrxSetColorUpdate(1);
    VGX::vrxSetAlphaUpdate(1);
}
