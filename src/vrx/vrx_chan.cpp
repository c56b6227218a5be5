// Colour channel setters over the register shadow. Each control register is shared: bit 0 (material from
// the vertex) and bit 6 (ambient from the vertex) follow the last colour set, every other bit the last
// control set, so a register colour switches its channel to the register without touching the lighting.
#include "vrx/vrx_chan.h"

#include "vrx/vrx_cache.h"

#include <cassert>

uint32_t vrxNumLights;

constexpr uint32_t CHAN_MATERIAL_SRC = 1u << 0;
constexpr uint32_t CHAN_AMBIENT_SRC = 1u << 6;
constexpr uint32_t CHAN_CONTROL_FIELDS = ~(CHAN_MATERIAL_SRC | CHAN_AMBIENT_SRC);

static uint32_t ColorWord(GXColor c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

// Both controls of the channel, one source bit.
static void SetSource(uint32_t chan, uint32_t bit, bool vertex)
{
    SetXFField(XF_COLOR_CTRL0 + int(chan), bit, vertex ? bit : 0);
    SetXFField(XF_ALPHA_CTRL0 + int(chan), bit, vertex ? bit : 0);
}

void vrxClearLighting()
{
    vrxNumLights = 0;
}

void vrxSetNumChans(uint32_t n)
{
    SetBPField(BP_GEN_MODE, 0x1F0, (n & 31) << 4);
    SetXFReg(XF_NUM_COLORS, n);
}

void vrxSetChanMaterialVertex(uint32_t chan)
{
    assert(chan < 2);
    SetSource(chan, CHAN_MATERIAL_SRC, true);
}

void vrxSetChanAmbientColor(uint32_t chan, GXColor color)
{
    assert(chan < 2);
    SetXFReg(XF_AMBIENT0 + int(chan), ColorWord(color));
    SetSource(chan, CHAN_AMBIENT_SRC, false);
}

void vrxSetChanMaterialColor(uint32_t chan, GXColor color)
{
    assert(chan < 2);
    SetXFReg(XF_MATERIAL0 + int(chan), ColorWord(color));
    SetSource(chan, CHAN_MATERIAL_SRC, false);
}

// Spot attenuation has both the enable and the select bit, specular only the enable, none only the select;
// specular has no diffuse function.
static uint32_t ControlBits(uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn, GXAttnFn attnFn)
{
    uint32_t diffuse = attnFn == GX_AF_SPEC ? 0 : uint32_t(diffuseFn) & 3;
    return uint32_t(enable != 0) << 1 | (lightMask & 0xF) << 2 | diffuse << 7 |
           uint32_t(attnFn != GX_AF_NONE) << 9 | uint32_t(attnFn != GX_AF_SPEC) << 10 |
           (lightMask >> 4 & 0xF) << 11;
}

void vrxSetChanControlColor(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                            GXAttnFn attnFn)
{
    assert(chan < 2);
    SetXFField(XF_COLOR_CTRL0 + int(chan), CHAN_CONTROL_FIELDS,
               ControlBits(enable, lightMask, diffuseFn, attnFn));
}

void vrxSetChanControlAlpha(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                            GXAttnFn attnFn)
{
    assert(chan < 2);
    SetXFField(XF_ALPHA_CTRL0 + int(chan), CHAN_CONTROL_FIELDS,
               ControlBits(enable, lightMask, diffuseFn, attnFn));
}

void vrxSetChanControl(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                       GXAttnFn attnFn)
{
    vrxSetChanControlColor(chan, enable, lightMask, diffuseFn, attnFn);
    vrxSetChanControlAlpha(chan, 0, 0, GX_DF_NONE, GX_AF_NONE);
}
