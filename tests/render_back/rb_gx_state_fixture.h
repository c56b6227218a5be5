// A GPU state on its own device, its default words programmed, over the graphics tests' pipe with the
// renderer's settings registered; the register loads the pipe decoded since the last look.
#pragma once

#include "core/dvar_fixture.h"
#include "vrx/vrx_fixture.h"

#include "render/r_dvars.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace rbtest
{
constexpr unsigned int DEFAULT_BITS0 = 0x18004800;
constexpr unsigned int DEFAULT_BITS1 = 0x00000002;

// One register load as the pipe decoded it.
struct Load
{
    uint8_t kind; // GX_HOST_KIND_BP or GX_HOST_KIND_XF
    uint32_t address;
    uint32_t value;
    bool operator==(const Load&) const = default;
};

inline Load Bp(uint32_t address, uint32_t value)
{
    return {GX_HOST_KIND_BP, address, value};
}
inline Load Xf(uint32_t address, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return {GX_HOST_KIND_XF, address, bits};
}

inline void PrintTo(const Load& l, std::ostream* os)
{
    *os << (l.kind == GX_HOST_KIND_BP ? "BP 0x" : "XF 0x") << std::hex << l.address << " = 0x" << l.value
        << std::dec;
}

// BP addresses the state layer's registers load at.
constexpr uint32_t BP_ADDR_GEN_MODE = 0x00;
constexpr uint32_t BP_ADDR_ZMODE = 0x40;
constexpr uint32_t BP_ADDR_BLEND_MODE = 0x41;
constexpr uint32_t BP_ADDR_PE_CONTROL = 0x43;
constexpr uint32_t BP_ADDR_FOG_C = 0xF1;
constexpr uint32_t BP_ADDR_ALPHA_COMPARE = 0xF3;
constexpr uint32_t XF_ADDR_VIEWPORT_ZO = 0x101F;

// The depth offset a device starts with: the whole 24-bit depth range.
constexpr float DEVICE_VIEWPORT_ZO = 16777216.0f;

class GxStateTest : public DvarTestOn<vrxtest::VrxTest>
{
  protected:
    GfxDevice device{};
    GfxCmdBufState state{};
    GfxCmdBufSourceState source{};

    GfxCmdBufContext Context() { return {&source, &state}; }

    void SetUp() override
    {
        DvarTestOn<vrxtest::VrxTest>::SetUp();
        R_RegisterDvars();
        vrxTevResetForTest();
        g_fogSet = 0;
        g_fogObjectDisable = 0;
        g_fogBlendDisable = 0;
        device = {};
        state = {};
        source = {};
        device.viewportZO = DEVICE_VIEWPORT_ZO;
        device.depthTestEnable = true;
        device.depthWriteEnable = true;
        device.alphaTestFunction = GX_ALWAYS;
        state.prim.device = &device;
        state.depthRangeType = GFX_DEPTH_RANGE_FULL;
        state.depthRangeFar = 1.0f;
        state.renderTargetId = R_RENDERTARGET_NONE;
        state.refStateBits[0] = state.activeStateBits[0] = DEFAULT_BITS0;
        state.refStateBits[1] = state.activeStateBits[1] = DEFAULT_BITS1;
        R_SetCompleteState(&device, state.activeStateBits);
        Loads();
    }
    void TearDown() override
    {
        vrxTevResetForTest();
        DvarTestOn<vrxtest::VrxTest>::TearDown();
    }

    // A word requested as the pass set-up and the 2-D draws request it: applied only when it differs from
    // the last request.
    void Request(int word, unsigned int bits)
    {
        if (bits == state.refStateBits[word])
            return;
        if (word == 0)
            R_ChangeState_0(&state, bits);
        else
            R_ChangeState_1(&state, bits);
        state.refStateBits[word] = bits;
    }

    // The register loads the pipe read since the last call, the register cache flushed first.
    static std::vector<Load> Loads()
    {
        GPCache.Flush();
        GXFlush();
        std::vector<Load> out;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_BP || c.kind == GX_HOST_KIND_XF)
                out.push_back({c.kind, c.address, c.value});
        GXHostClearLog();
        return out;
    }

    // The pipe's state once the stage program built so far is pushed and everything sent.
    static const GXHostState& Pushed()
    {
        vrxPushTevState();
        GPCache.Flush();
        GXFlush();
        return GXHostGetState();
    }

    // A register as the pipe holds it, the register cache flushed first.
    static uint32_t BpState(uint32_t address)
    {
        GPCache.Flush();
        GXFlush();
        return GXHostGetState().bp[address];
    }
    static float XfFloat(uint32_t address)
    {
        GPCache.Flush();
        GXFlush();
        float f;
        memcpy(&f, &GXHostGetState().xf[address - GX_HOST_XF_FIRST_REGISTER], 4);
        return f;
    }
};
} // namespace rbtest
