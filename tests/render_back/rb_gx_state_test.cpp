// Render-state words against the register loads the pipe decodes: what each request sends after the ones
// before it, how the applied words are normalised, fog under additive blending, polygon offset on the
// viewport's depth offset, depth ranges, and the complete programming after a reset.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "core/dvar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using namespace rbtest;

// The source factor starts at bit 0, the destination factor at bit 4 and the operation at bit 8.
// DEFAULT_BITS0 has zero in the operation field, which is what makes the plain default word a
// request for blending off.
constexpr unsigned int ALPHA_BLEND =
    DEFAULT_BITS0 | GFXS_BLEND_SRCALPHA | GFXS_BLEND_INVSRCALPHA << 4 | GFXS_BLENDOP_ADD << 8;
// Also the word that drives the fog tests, since a destination factor of one switches fog off
// while it is in force.
constexpr unsigned int ADDITIVE_BLEND =
    DEFAULT_BITS0 | GFXS_BLEND_SRCALPHA | GFXS_BLEND_ONE << 4 | GFXS_BLENDOP_ADD << 8;
// The default word carries the disable bit, so the test is turned on by clearing it. A function is
// then ORed in at GFXS0_ATEST_SHIFT.
constexpr unsigned int ALPHA_TEST_ON = DEFAULT_BITS0 & ~GFXS0_ATEST_DISABLE;

// Blend-mode register: bit 0 blending, 3 colour and 4 alpha writes, 5-7 destination and 8-10 source
// factor, 12-15 the no-op logic operation.
constexpr uint32_t BLEND_OFF = 0x5018;
// Bit 0 on, both write bits on, 5 (inverse source alpha) in bits 5-7, 4 (source alpha) in bits
// 8-10 and 5 in bits 12-15.
constexpr uint32_t BLEND_SRCALPHA_INVSRCALPHA = 0x54B9;
// Differs from the value above in bits 5-7 alone, where the destination factor is 1 (one).
constexpr uint32_t BLEND_SRCALPHA_ONE = 0x5439;
// Alpha-compare register: reference 0 in bits 0-7, compare 0 in 16-18, compare 1 (always) in 19-21.
constexpr uint32_t ALPHA_COMPARE_OFF = 0x3F0000;
// 0x3C is binary 111 100: compare 1 is 7 (always) and compare 0 is 4 (greater), against a
// reference of 0.
constexpr uint32_t ALPHA_COMPARE_GREATER_0 = 0x3C0000;
// Depth mode: bit 0 test, 1-3 function, 4 writes.
constexpr uint32_t ZMODE_DEFAULT = 0x0E;

// One row of the table: a history of requests, one more request, and the exact loads that last one
// may cause.
struct RequestCase
{
    const char* name;
    // Word index (0 or 1) and full word, requested in this order from the default words.
    std::vector<std::pair<int, unsigned int>> before;
    std::pair<int, unsigned int> request;
    // Compared as a whole list, so order and repeats count; an empty list means the request must
    // reach the pipe with nothing.
    std::vector<Load> sent;
};

// The applied word keeps the last blend after blending goes off, so repeating that blend is
// noticed only through the requested word. The second blend-off row sets a source factor but no
// operation: the word differs from the last request, yet nothing is sent. Turning the depth test
// on sends two depth modes, the enable first with the old function (0x0F: test on, always), then
// the new function (0x07: test on, less-or-equal). Alpha test 2 gives 0x390080: compare 0 is 1
// (less), reference 0x80.
const RequestCase s_requestCases[] = {
    {"BlendOffAfterAlphaBlendSwitchesBlendingOffOnce",
     {{0, ALPHA_BLEND}},
     {0, DEFAULT_BITS0},
     {Bp(BP_ADDR_BLEND_MODE, BLEND_OFF)}},
    {"TheSameBlendAgainReEnablesThroughRef",
     {{0, ALPHA_BLEND}, {0, DEFAULT_BITS0}},
     {0, ALPHA_BLEND},
     {Bp(BP_ADDR_BLEND_MODE, BLEND_SRCALPHA_INVSRCALPHA)}},
    {"ASecondBlendOffSendsNothing",
     {{0, ALPHA_BLEND}, {0, DEFAULT_BITS0}},
     {0, DEFAULT_BITS0 | GFXS_BLEND_ONE},
     {}},
    {"ADisabledAlphaTestHidesAFunctionChange", {}, {0, DEFAULT_BITS0 | 1u << GFXS0_ATEST_SHIFT}, {}},
    {"EnablingTheAlphaTestAgainUsesTheFunctionInForceBefore",
     {{0, ALPHA_TEST_ON | 1u << GFXS0_ATEST_SHIFT}, {0, DEFAULT_BITS0 | 2u << GFXS0_ATEST_SHIFT}},
     {0, ALPHA_TEST_ON | 1u << GFXS0_ATEST_SHIFT},
     {Bp(BP_ADDR_ALPHA_COMPARE, ALPHA_COMPARE_GREATER_0), Bp(BP_ADDR_PE_CONTROL, 0x00)}},
    {"AnEnabledAlphaTestComparesAfterTexturing",
     {},
     {0, ALPHA_TEST_ON | 2u << GFXS0_ATEST_SHIFT},
     {Bp(BP_ADDR_ALPHA_COMPARE, 0x390080), Bp(BP_ADDR_PE_CONTROL, 0x00)}},
    {"CullBackCullsTheLibrarysFrontFaces",
     {},
     {0, (DEFAULT_BITS0 & ~GFXS0_CULL_MASK) | GFXS_CULL_BACK << GFXS0_CULL_SHIFT},
     {Bp(BP_ADDR_GEN_MODE, 0x4000)}},
    {"CullFrontCullsTheLibrarysBackFaces",
     {},
     {0, (DEFAULT_BITS0 & ~GFXS0_CULL_MASK) | GFXS_CULL_FRONT << GFXS0_CULL_SHIFT},
     {Bp(BP_ADDR_GEN_MODE, 0x8000)}},
    {"AlphaWritesOff", {}, {0, DEFAULT_BITS0 & ~GFXS0_COLORWRITE_ALPHA}, {Bp(BP_ADDR_BLEND_MODE, 0x5008)}},
    {"AdditiveBlendTurnsFogOff",
     {},
     {0, ADDITIVE_BLEND},
     {Bp(BP_ADDR_BLEND_MODE, BLEND_SRCALPHA_ONE), Bp(BP_ADDR_FOG_C, 0)}},
    {"DepthWritesOn", {}, {1, DEFAULT_BITS1 | GFXS1_DEPTHWRITE}, {Bp(BP_ADDR_ZMODE, 0x1E)}},
    {"ADisabledDepthTestHidesAFunctionChange",
     {},
     {1, DEFAULT_BITS1 | GFXS_DEPTHTEST_LESSEQUAL << GFXS1_DEPTHTEST_SHIFT},
     {}},
    {"DepthTestOnWithItsFunction",
     {},
     {1, GFXS_DEPTHTEST_LESSEQUAL << GFXS1_DEPTHTEST_SHIFT},
     {Bp(BP_ADDR_ZMODE, 0x0F), Bp(BP_ADDR_ZMODE, 0x07)}},
    {"PolygonOffset2BiasesTheDepthOffsetBy200",
     {},
     {1, DEFAULT_BITS1 | GFXS_POLYGON_OFFSET_2 << GFXS1_POLYGON_OFFSET_SHIFT},
     {Xf(XF_ADDR_VIEWPORT_ZO, DEVICE_VIEWPORT_ZO - 200.0f)}},
    {"ShadowMapPolygonOffsetHasNoBias",
     {{1, DEFAULT_BITS1 | GFXS_POLYGON_OFFSET_2 << GFXS1_POLYGON_OFFSET_SHIFT}},
     {1, DEFAULT_BITS1 | GFXS_POLYGON_OFFSET_SHADOWMAP << GFXS1_POLYGON_OFFSET_SHIFT},
     {Xf(XF_ADDR_VIEWPORT_ZO, DEVICE_VIEWPORT_ZO)}},
};

TEST_F(GxStateTest, EachRequestSendsWhatChangedSinceTheOnesBefore)
{
    for (const RequestCase& c : s_requestCases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the fixture is taken down before it is set
        // up again. Without this pair a row would start from the words and registers the previous
        // row left.
        TearDown();
        SetUp();
        for (auto [word, bits] : c.before)
            Request(word, bits);
        // Drops the loads of the history, so that the next call returns those of the request under
        // test alone.
        Loads();
        Request(c.request.first, c.request.second);
        EXPECT_EQ(Loads(), c.sent);
    }
}

TEST_F(GxStateTest, BlendOffKeepsTheLastBlendInTheAppliedWord)
{
    Request(0, ALPHA_BLEND);
    Request(0, DEFAULT_BITS0);
    // Blending off clears the enable in the register but leaves factors and operation in the
    // applied word. Code that reads the applied word can't tell from it that blending is off.
    EXPECT_EQ(state.activeStateBits[0] & GFXS0_BLEND_RGB_MASK, ALPHA_BLEND & GFXS0_BLEND_RGB_MASK);
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_OFF);
}

TEST_F(GxStateTest, AColourBlendWithoutAlphaOperationIsAppliedWithItsColourFieldsAsAlpha)
{
    Request(0, ALPHA_BLEND);
    // The colour fields are copied 16 bits up: source from bit 0 to 16, destination from 4 to 20,
    // operation from 8 to 24.
    EXPECT_EQ(state.activeStateBits[0], ALPHA_BLEND | (ALPHA_BLEND & GFXS0_BLEND_RGB_MASK) << 16);
    // An alpha operation of its own stays as requested; the pipe blends alpha by the colour equation.
    unsigned int separate = ALPHA_BLEND | (GFXS_BLEND_ONE | GFXS_BLEND_ZERO << 4 | GFXS_BLENDOP_ADD << 8)
                                              << 16;
    Request(0, separate);
    EXPECT_EQ(state.activeStateBits[0], separate);
    // The register has one pair of factors for colour and alpha, so the separate alpha equation
    // shows in the applied word but not here.
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_SRCALPHA_INVSRCALPHA);
}

TEST_F(GxStateTest, ADisabledTestKeepsItsOldFunctionInTheAppliedWord)
{
    // The request differs from the last one and so does reach R_ChangeState_0, which drops the new
    // function because the disable bit is still set. The requested and applied words differ from
    // here on.
    Request(0, DEFAULT_BITS0 | 2u << GFXS0_ATEST_SHIFT);
    EXPECT_EQ(state.activeStateBits[0], DEFAULT_BITS0);
    Request(1, DEFAULT_BITS1 | GFXS_DEPTHTEST_EQUAL << GFXS1_DEPTHTEST_SHIFT);
    EXPECT_EQ(state.activeStateBits[1], DEFAULT_BITS1);
}

// The three inputs that decide whether fog returns when an additive blend ends, and the outcome;
// each of the last three rows changes one input from the first.
struct FogCase
{
    bool fog;
    unsigned char fogSet;
    unsigned char objectDisable;
    bool fogBack;
};

TEST_F(GxStateTest, AfterAnAdditiveBlendFogComesBackOnlyWhenSetOnAndNotDisabled)
{
    const FogCase cases[] = {
        {true, 1, 0, true},
        {false, 1, 0, false},
        {true, 0, 0, false},
        {true, 1, 1, false},
    };
    for (const FogCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "r_fog " << c.fog << " g_fogSet " << int(c.fogSet)
                                        << " g_fogObjectDisable " << int(c.objectDisable));
        TearDown();
        SetUp();
        Dvar_SetBool(r_fog, c.fog);
        // Set after SetUp, which clears both fog globals; set earlier, they would be lost.
        g_fogSet = c.fogSet;
        g_fogObjectDisable = c.objectDisable;
        Request(0, ADDITIVE_BLEND);
        EXPECT_EQ(g_fogBlendDisable, 1);
        // The top four bits hold the fog type and projection; zero there means no fog.
        EXPECT_EQ(BpState(BP_ADDR_FOG_C) & 0xF00000, 0u);
        // Clears the log of the additive request, so that the list below holds what leaving it
        // sends.
        Loads();
        Request(0, ALPHA_BLEND);
        EXPECT_EQ(g_fogBlendDisable, 0);
        std::vector<Load> sent{Bp(BP_ADDR_BLEND_MODE, BLEND_SRCALPHA_INVSRCALPHA)};
        // The blend register comes first and the fog register follows it. 0x800000 is type 4 in
        // bits 21-23.
        if (c.fogBack)
            sent.push_back(Bp(BP_ADDR_FOG_C, 0x800000)); // exponential fog
        EXPECT_EQ(Loads(), sent);
    }
}

TEST_F(GxStateTest, TheCompleteStateProgramsEveryAspectWhateverThePipeHeld)
{
    // Moves blending, alpha test, culling, depth and polygon offset away from their defaults, so
    // that a default value found afterwards must come from the complete programming.
    Request(0, (ADDITIVE_BLEND & ~GFXS0_ATEST_DISABLE & ~GFXS0_CULL_MASK) | 1u << GFXS0_ATEST_SHIFT |
                   GFXS_CULL_BACK << GFXS0_CULL_SHIFT);
    Request(1, GFXS1_DEPTHWRITE | GFXS_DEPTHTEST_LESS << GFXS1_DEPTHTEST_SHIFT |
                   GFXS_POLYGON_OFFSET_1 << GFXS1_POLYGON_OFFSET_SHIFT);
    Loads();
    const unsigned int defaults[2] = {DEFAULT_BITS0, DEFAULT_BITS1};
    // Takes the device and the words, not the command-buffer state, whose requested and applied
    // words still describe the requests above.
    R_SetCompleteState(&device, defaults);
    Loads();
    EXPECT_EQ(BpState(BP_ADDR_BLEND_MODE), BLEND_OFF);
    EXPECT_EQ(BpState(BP_ADDR_ALPHA_COMPARE), ALPHA_COMPARE_OFF);
    EXPECT_EQ(BpState(BP_ADDR_PE_CONTROL), 0x40u); // depth compared before texturing
    // Masks out the cull field, where the request cases place 1 or 2.
    EXPECT_EQ(BpState(BP_ADDR_GEN_MODE) & 0xC000, 0u);
    EXPECT_EQ(BpState(BP_ADDR_ZMODE), ZMODE_DEFAULT);
    EXPECT_EQ(XfFloat(XF_ADDR_VIEWPORT_ZO), DEVICE_VIEWPORT_ZO);
    EXPECT_FALSE(device.alphaTestEnabled);
    EXPECT_FALSE(device.depthTestEnable);
    EXPECT_FALSE(device.depthWriteEnable);
    EXPECT_EQ(device.depthTestFunction, GX_ALWAYS);
    EXPECT_EQ(device.polyOffsetBias, 0.0f);

    // With the test enabled the function comes from the word; the depth function applies even with the
    // depth test off.
    const unsigned int enabled[2] = {ALPHA_TEST_ON | 1u << GFXS0_ATEST_SHIFT,
                                     DEFAULT_BITS1 | GFXS_DEPTHTEST_LESSEQUAL << GFXS1_DEPTHTEST_SHIFT};
    // Unlike a single request, which hides a function change while the depth test is off, this
    // stores less-or-equal: 3 in bits 1-3 gives 0x06, with test and write bits clear.
    R_SetCompleteState(&device, enabled);
    Loads();
    EXPECT_EQ(BpState(BP_ADDR_ALPHA_COMPARE), ALPHA_COMPARE_GREATER_0);
    // An alpha test can reject a pixel after texturing, so depth must be compared after it too, or
    // rejected pixels could still write depth.
    EXPECT_EQ(BpState(BP_ADDR_PE_CONTROL), 0x00u);
    EXPECT_EQ(device.depthTestFunction, GX_LEQUAL);
    EXPECT_EQ(BpState(BP_ADDR_ZMODE), 0x06u);
}

TEST_F(GxStateTest, DepthRangesPlaceTheSceneBehindTheFront64th)
{
    state.viewport = {0, 0, 640, 480};
    // The type is already FULL from SetUp, yet the far value still moves from 1 to 1/64.
    R_ChangeDepthRange(&state, GFX_DEPTH_RANGE_FULL);
    Loads();
    EXPECT_EQ(state.depthRangeNear, 0.0f);
    EXPECT_EQ(state.depthRangeFar, 0.015625f);
    // The viewport's depth scale is (far - near) and its offset far, in 24-bit depth units.
    EXPECT_EQ(XfFloat(0x101C), 0.015625f * 16777216.0f);
    // 1/64 of 16777216 is 262144. Such whole numbers up to 2^24 are exact in a float, so plain
    // equality holds.
    EXPECT_EQ(XfFloat(XF_ADDR_VIEWPORT_ZO), 0.015625f * 16777216.0f);
    EXPECT_EQ(device.viewportZO, 0.015625f * 16777216.0f);

    R_ChangeDepthRange(&state, GFX_DEPTH_RANGE_SCENE);
    Loads();
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_SCENE);
    EXPECT_EQ(state.depthRangeNear, 0.015625f);
    EXPECT_EQ(state.depthRangeFar, 1.0f);
    // 63/64 of the range: 16515072.
    EXPECT_EQ(XfFloat(0x101C), (1.0f - 0.015625f) * 16777216.0f);
    EXPECT_EQ(device.view.width, 640);
}

TEST_F(GxStateTest, AViewportKeepsThePolygonOffsetBiasOnItsDepthOffset)
{
    Request(1, DEFAULT_BITS1 | GFXS_POLYGON_OFFSET_1 << GFXS1_POLYGON_OFFSET_SHIFT);
    GfxViewport viewport{10, 20, 320, 240};
    R_SetDeviceViewport(&device, &viewport, 0.0f, 1.0f);
    Loads();
    // The device records the offset without the bias, while the register gets 16777216 - 100 =
    // 16777116. Storing the biased value would subtract the bias again at the next change.
    EXPECT_EQ(device.viewportZO, 16777216.0f);
    EXPECT_EQ(XfFloat(XF_ADDR_VIEWPORT_ZO), 16777216.0f - 100.0f);
    EXPECT_EQ(device.view.x, 10);
    EXPECT_EQ(device.view.height, 240);
    // Without a bias the viewport's own offset stands.
    Request(1, DEFAULT_BITS1);
    // The request before this removes the bias, so a far value of 0.5 gives 8388608 unchanged.
    R_SetDeviceViewport(&device, &viewport, 0.0f, 0.5f);
    Loads();
    EXPECT_EQ(XfFloat(XF_ADDR_VIEWPORT_ZO), 0.5f * 16777216.0f);
}
} // namespace
