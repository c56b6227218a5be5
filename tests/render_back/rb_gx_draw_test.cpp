// The state layer's draws against the pipe's decoder: the clear's colour and the vertex format it sends
// whatever the register cache's dirty bits, the words programmed again after a clear, and surfaces handed
// to the technique's object set-up with the world matrix only when it changed.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "database/xasset.h"
#include "render/r_xsurface.h"
#include "render_back/rb_tech_light.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace rbtest;

constexpr unsigned int ALPHA_BLEND =
    DEFAULT_BITS0 | GFXS_BLEND_SRCALPHA | GFXS_BLEND_INVSRCALPHA << 4 | GFXS_BLENDOP_ADD << 8;
constexpr uint32_t BLEND_OFF = 0x5018;
constexpr uint32_t BLEND_SRCALPHA_INVSRCALPHA = 0x54B9;
constexpr uint32_t XF_ADDR_MATERIAL0 = 0x100C;

class GxClearTest : public GxStateTest
{
  protected:
    void SetUp() override
    {
        GxStateTest::SetUp();
        vrxPEResetForTest();
        // What the static-state reset leaves for the clear: format 7's words and the clear's identity.
        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, VRX_CLEAR_MTX);
        const float ortho[7] = {1, 2, -1, -2, 1, -1e-8f, -1};
        memcpy(ClearProj, ortho, sizeof(ortho));
        Loads();
    }
    void TearDown() override
    {
        vrxPEResetForTest();
        GxStateTest::TearDown();
    }

    void Clear(unsigned char which, float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        R_ClearScreen(&device, which, color, 1.0f, 0, nullptr);
    }
};

TEST_F(GxClearTest, TheClearSendsVertexFormat7FirstAndClampsItsColour)
{
    Clear(GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 1.2f, -0.1f, 0.5f, 1.0f);
    GXFlush();
    std::span<const GXHostCommand> log = GXHostGetCommands();
    ASSERT_GE(log.size(), 3u);
    // Straight into the FIFO, although the register cache holds them clean.
    EXPECT_EQ(log[0].kind, GX_HOST_KIND_CP);
    EXPECT_EQ(log[0].address, 0x77u);
    EXPECT_EQ(log[0].value, vat7_a);
    EXPECT_EQ(log[1].address, 0x87u);
    EXPECT_EQ(log[1].value, vat7_b);
    EXPECT_EQ(log[2].address, 0x97u);
    EXPECT_EQ(log[2].value, vat7_c);
    ASSERT_EQ(gxtest::LoggedDraws().size(), 1u);
    // Red 1.2 gives 255, green −0.1 gives 0, blue 0.5 rounds up to 128.
    EXPECT_EQ(GXHostGetState().xf[XF_ADDR_MATERIAL0 - GX_HOST_XF_FIRST_REGISTER], 0xFF0080FFu);
}

// A picture drawn after a clear in the same list: its words equal the last request, so it reaches no state
// change and finds the pipe as the clear left it unless the clear's caller programs the words again.
TEST_F(GxClearTest, APictureAfterAClearIsDrawnWithItsBlend)
{
    Request(0, (ALPHA_BLEND & ~GFXS0_ATEST_DISABLE) | 1u << GFXS0_ATEST_SHIFT);
    Request(1, GFXS_DEPTHTEST_LESSEQUAL << GFXS1_DEPTHTEST_SHIFT);
    Loads();
    Clear(GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0, 0, 0, 1);
    Loads();
    ASSERT_NE(BpState(BP_ADDR_BLEND_MODE), BLEND_SRCALPHA_INVSRCALPHA);
    R_ReprogramActiveState(&state);
    Loads();
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_SRCALPHA_INVSRCALPHA);
    EXPECT_EQ(BpState(BP_ADDR_ALPHA_COMPARE), 0x3C0000u); // greater than 0
    EXPECT_EQ(BpState(BP_ADDR_PE_CONTROL) & 0x40, 0u);
    EXPECT_EQ(BpState(BP_ADDR_ZMODE), 0x07u); // test on, less-equal, no writes
    EXPECT_EQ(BpState(BP_ADDR_GEN_MODE) & 0xC000, 0u);
    // The request equal to the last one changes nothing, and the pipe already blends as it asks.
    Request(0, (ALPHA_BLEND & ~GFXS0_ATEST_DISABLE) | 1u << GFXS0_ATEST_SHIFT);
    EXPECT_EQ(Loads(), std::vector<Load>{});
}

TEST_F(GxClearTest, APictureWithoutBlendAfterAClearIsDrawnWithoutIt)
{
    Request(0, ALPHA_BLEND);
    Request(0, DEFAULT_BITS0);
    Clear(GFX_CLEAR_COLOR, 0, 0, 0, 1);
    Loads();
    R_ReprogramActiveState(&state);
    Loads();
    // The applied word still holds the earlier blend for ref's sake; the pipe's blend follows the request.
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_OFF);
    EXPECT_EQ(state.activeStateBits[0] & GFXS0_BLEND_RGB_MASK, ALPHA_BLEND & GFXS0_BLEND_RGB_MASK);
    Request(0, ALPHA_BLEND);
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_SRCALPHA_INVSRCALPHA);
}

// ---- surfaces ---------------------------------------------------------------------------------------

struct ObjSetupCall
{
    const GfxMatrix* matrix;
    int surfaces;
    bool noMips;
};
std::vector<ObjSetupCall> s_calls;
bool s_accept = true;

bool RecordObjSetup(const GfxCmdBufContext&, const GfxMatrix* matrix, int surfaces)
{
    s_calls.push_back({matrix, surfaces, vrxHackNoMips});
    return s_accept;
}

class GxSurfaceTest : public GxStateTest
{
  protected:
    MaterialTechnique technique{};
    alignas(32) uint8_t vertices[32]{};
    vrxComponent component{};
    vrxVtxDef def{};
    GfxWiiSurface surface{};
    GfxMatrix callerMatrix{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        s_calls.clear();
        s_accept = true;
        technique.objSetup = RecordObjSetup;
        state.technique = &technique;
        // One component whose array is resident, and a display list of no-operation bytes.
        component.Attr = 9; // positions
        component.Stride = 12;
        component.Base = memory.data();
        def.NComponents = 1;
        def.Components = &component;
        def.DisplayList = memory.data() + 1024;
        def.DLSize = 32;
        surface.vtxDef = &def;
        source.constVersions[CONST_SRC_FIRST_CODE_MATRIX] = 7;
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
        Loads();
    }

    size_t ListCalls()
    {
        GXFlush();
        size_t calls = 0;
        for (const GXHostCommand& c : GXHostGetCommands())
            calls += c.kind == GX_HOST_KIND_CALL && c.address == memoryGpu + 1024;
        GXHostClearLog();
        return calls;
    }
};

TEST_F(GxSurfaceTest, TheWorldMatrixGoesToTheObjectSetUpOnlyWhenItChanged)
{
    R_DrawWiiSurface(Context(), &surface, nullptr);
    R_DrawWiiSurface(Context(), &surface, nullptr);
    source.constVersions[CONST_SRC_FIRST_CODE_MATRIX] = 8;
    R_DrawWiiSurface(Context(), &surface, nullptr);
    R_DrawWiiSurface(Context(), &surface, &callerMatrix);
    R_DrawWiiSurface(Context(), &surface, nullptr); // the caller's matrix replaced the world matrix
    ASSERT_EQ(s_calls.size(), 5u);
    const GfxMatrix* world = &source.matrices.matrix[0];
    EXPECT_EQ(s_calls[0].matrix, world);
    EXPECT_EQ(s_calls[1].matrix, nullptr);
    EXPECT_EQ(s_calls[2].matrix, world);
    EXPECT_EQ(s_calls[3].matrix, &callerMatrix);
    EXPECT_EQ(s_calls[4].matrix, world);
    EXPECT_EQ(source.gxMtxVersion, 8);
    EXPECT_EQ(ListCalls(), 5u);
}

TEST_F(GxSurfaceTest, AfterASetUpLoadsAMatrixOfItsOwnTheNextSurfaceIsSentTheWorldMatrixAgain)
{
    // The sky's far matrix and a particle cloud's corners replace position matrix 0: an effect drawn
    // next with the same world matrix must not be left with them.
    const struct
    {
        const char* what;
        void (*load)(GfxCmdBufSourceState*, const GfxMatrix*);
    } loaders[] = {{"the sky's far matrix", set_worldmat_infinitely_far},
                   {"a particle cloud's corners", SetupParticleCloudMatrices}};
    for (const auto& loader : loaders)
    {
        SCOPED_TRACE(loader.what);
        s_calls.clear();
        source.gxMtxVersion = 0;
        R_DrawWiiSurface(Context(), &surface, nullptr);
        loader.load(&source, &source.matrices.matrix[0]);
        R_DrawWiiSurface(Context(), &surface, nullptr);
        ASSERT_EQ(s_calls.size(), 2u);
        EXPECT_EQ(s_calls[0].matrix, &source.matrices.matrix[0]);
        EXPECT_EQ(s_calls[1].matrix, &source.matrices.matrix[0]);
    }
}

TEST_F(GxSurfaceTest, ASurfaceIsDrawnOnlyWhenResidentAndAcceptedByAnObjectSetUp)
{
    GfxWiiSurface none{};
    R_DrawWiiSurface(Context(), &none, nullptr);
    component.Base = nullptr;
    R_DrawWiiSurface(Context(), &surface, nullptr);
    EXPECT_TRUE(s_calls.empty());
    component.Base = memory.data();
    technique.objSetup = nullptr;
    R_DrawWiiSurface(Context(), &surface, nullptr);
    EXPECT_EQ(ListCalls(), 0u);

    technique.objSetup = RecordObjSetup;
    s_accept = false;
    source.depthHackFlags = 2;
    R_DrawWiiSurface(Context(), &surface, nullptr);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_TRUE(s_calls[0].noMips); // a depth-hacked object draws without mips
    EXPECT_EQ(ListCalls(), 0u);
    s_accept = true;
    R_DrawWiiSurface(Context(), &surface, nullptr);
    EXPECT_EQ(ListCalls(), 1u);
    EXPECT_FALSE(vrxHackNoMips);
}

TEST_F(GxSurfaceTest, ABatchTakesOneObjectSetUpAndDrawsItsResidentSurfaces)
{
    vrxComponent absentComponent = component;
    absentComponent.Base = nullptr;
    vrxVtxDef absentDef = def;
    absentDef.Components = &absentComponent;
    GfxWiiSurface absent{};
    absent.vtxDef = &absentDef;
    GfxWiiSurface none{};
    const GfxWiiSurface* batch[4] = {&surface, &absent, &none, &surface};
    R_DrawWiiSurfaces(Context(), batch, 4);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].surfaces, 4);
    EXPECT_EQ(s_calls[0].matrix, &source.matrices.matrix[0]);
    EXPECT_FALSE(s_calls[0].noMips);
    EXPECT_EQ(ListCalls(), 2u);
    R_DrawWiiSurfaces(Context(), batch, 1);
    EXPECT_EQ(s_calls[1].matrix, nullptr);
    EXPECT_EQ(ListCalls(), 1u);
}
} // namespace
