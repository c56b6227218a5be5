// A material with one technique of a few passes, its state words and texture table, on the back end's
// global states.
#pragma once

#include "tests/render_back/rb_state_fixture.h"

#include "database/xasset.h"
#include "render/r_init.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_pass.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"

#include <vector>

namespace rbtest
{
class PassTest : public SourceStateTest
{
  protected:
    static constexpr int TECH = TECHNIQUE_UNLIT;

    GfxDevice device = {};
    MaterialVertexShader shaders[2] = {{"vs_a", nullptr}, {"vs_b", nullptr}};
    std::vector<MaterialShaderArgument> args;
    MaterialPass passes[2] = {};
    MaterialTechnique technique = {};
    MaterialTechniqueSet techniqueSet = {};
    GfxStateBits stateBits[4] = {{{0x18004800, 0x2}}, {{0x0A006565, 0xD}}, {{0x18000065, 0x1}}, {{0, 0}}};
    std::vector<MaterialTextureDef> textures;
    GfxImage images[10] = {};
    Material material = {};

    void SetUp() override
    {
        SourceStateTest::SetUp();
        R_InitWaterSimulation(); // as renderer start-up does: every list sets the water constants
        for (gpuTexture*& map : vrxTexMaps)
            map = nullptr;
        technique.name = "unlit_pass";
        technique.passCount = 1;
        technique.passArray = passes;
        passes[0].vertexShader = &shaders[0];
        passes[1].vertexShader = &shaders[1];
        techniqueSet.techniques[TECH] = &technique;
        material.info.name = "mat";
        material.techniqueSet = &techniqueSet;
        material.stateBitsEntry[TECH] = 1;
        material.stateBitsCount = 4;
        material.stateBitsTable = stateBits;
        gfxCmdBufState = {};
        gfxCmdBufState.prim.device = &device;
        R_InitCmdBufState(&gfxCmdBufState);
        gfxCmdBufState.material = &material;
        gfxCmdBufState.techType = TECH;
        gfxCmdBufState.technique = &technique;
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &input, 0);
    }
    void TearDown() override
    {
        for (gpuTexture*& map : vrxTexMaps)
            map = nullptr;
        gfxCmdBufState = {};
        gfxCmdBufSourceState = {};
        SourceStateTest::TearDown();
    }

    static MaterialShaderArgument CodeArg(uint16_t dest, uint16_t index, uint8_t firstRow, uint8_t rowCount,
                                          uint16_t type = MTL_ARG_CODE_VERTEX_CONST)
    {
        MaterialShaderArgument arg = {};
        arg.type = type;
        arg.dest = dest;
        arg.u.codeConst = {index, firstRow, rowCount};
        return arg;
    }
    void UseTextures(std::initializer_list<uint8_t> semantics)
    {
        textures.clear();
        int i = 0;
        for (uint8_t semantic : semantics)
        {
            MaterialTextureDef def = {};
            def.nameHash = 0x100u + unsigned(i);
            def.semantic = semantic;
            def.samplerState = 0x01;
            def.u.image = &images[i++];
            textures.push_back(def);
        }
        material.textureCount = uint8_t(textures.size());
        material.textureTable = textures.data();
    }
    const uint64_t* ConstState() const { return gfxCmdBufState.vertexShaderConstState; }

    // The draws the pipe decoded since the log was last cleared, everything sent first; a fault is a failure.
    static std::vector<GXHostCommand> Draws()
    {
        GPCache.Flush();
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        return gxtest::LoggedDraws();
    }
    // The pipe's state as the draw found it.
    static const GXHostState& StateAt(const GXHostCommand& draw)
    {
        const GXHostState* state = GXHostGetDrawState(draw);
        EXPECT_NE(state, nullptr);
        return state ? *state : GXHostGetState();
    }

    // The 2-D screen of the back end's global source state over a 640 x 480 frame, no 2-D set-up open,
    // vertex format 7 as start-up leaves it in the register cache.
    static void StartTwoD()
    {
        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        GfxCmdBufSourceState& global = gfxCmdBufSourceState;
        global.renderTargetWidth = 640;
        global.renderTargetHeight = 480;
        global.viewportBehavior = GFX_USE_VIEWPORT_FULL;
        R_Set2D(&global);
        isDrawing2D = false;
    }
};
} // namespace rbtest
