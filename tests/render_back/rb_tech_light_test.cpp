// The object's pipe matrices, the dynamic omni lights, the object fog rule and the shadow-cookie caster,
// as the pipe decodes them.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_light_grid.h"
#include "render/r_refdef.h"
#include "render_back/rb_tech_light.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_chan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
using namespace rbtest;
using Row = std::array<float, 4>;

// The braces zero the whole matrix, so only the diagonal is left to fill.
GfxMatrix Identity()
{
    GfxMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Reads matrices back from the host's transform memory. The view starts as identity, so a test
// that sets only a world matrix sees that matrix and the pipe's own changes to it.
class TechLightTest : public GxStateTest
{
  protected:
    void SetUp() override
    {
        GxStateTest::SetUp();
        source.world2ViewMatrix = Identity();
    }
    // Row r of the matrix loaded at matrix-memory row `base`.
    static Row MatrixRow(uint32_t base, int r)
    {
        // Loads may still be waiting in the command stream; without the flush the memory would
        // show the previous matrix. Each row takes four words, so row 1 of the matrix at base 3
        // starts at word 16.
        GXFlush();
        Row row;
        memcpy(row.data(), &GXHostGetState().xfMemory[(base + uint32_t(r)) * 4], sizeof(row));
        return row;
    }
    // Row r of normal matrix 0 (three floats a row, from XF 0x400).
    static std::array<float, 3> NormalRow(int r)
    {
        GXFlush();
        std::array<float, 3> row;
        // Three words a row, so row 2 starts at 0x406.
        memcpy(row.data(), &GXHostGetState().xfMemory[0x400 + 3 * r], sizeof(row));
        return row;
    }
};

TEST_F(TechLightTest, IdentityWorldAndViewLoadTheFlippedPipeMatrix)
{
    const GfxMatrix world = Identity();
    set_worldmat(&source, &world);
    EXPECT_EQ(MatrixRow(0, 0), (Row{1, 0, 0, 0}));
    EXPECT_EQ(MatrixRow(0, 1), (Row{0, 1, 0, 0}));
    // The pipe looks down negative z, so the third row is negated, for the normals as well.
    EXPECT_EQ(MatrixRow(0, 2), (Row{0, 0, -1, 0}));
    EXPECT_EQ(NormalRow(2), (std::array<float, 3>{0, 0, -1}));
}

TEST_F(TechLightTest, WorldThenViewTransposedWithTranslationLast)
{
    GfxMatrix world = Identity();
    world.m[3][0] = 1.0f; // translation (1, 2, 3)
    world.m[3][1] = 2.0f;
    world.m[3][2] = 3.0f;
    // A view that swaps x and y and moves by (10, 0, 0).
    GfxMatrix view{};
    // Matrices here work on row vectors, with the translation in row 3. The world's (1, 2, 3)
    // becomes x = 2 + 10 = 12 and y = 1, and z = 3 turns into -3 for the pipe.
    view.m[0][1] = 1.0f;
    view.m[1][0] = 1.0f;
    view.m[2][2] = 1.0f;
    view.m[3][0] = 10.0f;
    view.m[3][3] = 1.0f;
    source.world2ViewMatrix = view;
    set_worldmat(&source, &world);
    EXPECT_EQ(MatrixRow(0, 0), (Row{0, 1, 0, 12}));
    EXPECT_EQ(MatrixRow(0, 1), (Row{1, 0, 0, 1}));
    EXPECT_EQ(MatrixRow(0, 2), (Row{0, 0, -1, -3}));
}

TEST_F(TechLightTest, NoWorldMatrixLoadsNothing)
{
    Loads();
    // A null matrix is allowed and leaves the one already loaded in place.
    set_worldmat(&source, nullptr);
    set_worldmat_infinitely_far(&source, nullptr);
    GXFlush();
    EXPECT_TRUE(GXHostGetCommands().empty());
}

TEST_F(TechLightTest, InfinitelyFarScalesTheViewPositionByAHundred)
{
    GfxMatrix world = Identity();
    world.m[3][0] = 1.0f;
    world.m[3][1] = 2.0f;
    world.m[3][2] = 3.0f;
    // The axes and the translation are scaled alike, so a point keeps its place on the screen
    // while its depth grows a hundredfold: (1, 2, 3) lands at (100, 200, -300).
    set_worldmat_infinitely_far(&source, &world);
    EXPECT_EQ(MatrixRow(0, 0), (Row{100, 0, 0, 100}));
    EXPECT_EQ(MatrixRow(0, 1), (Row{0, 100, 0, 200}));
    EXPECT_EQ(MatrixRow(0, 2), (Row{0, 0, -100, -300}));
}

TEST_F(TechLightTest, ParticleCloudCornersInViewXAndY)
{
    GfxMatrix world = Identity();
    world.m[3][0] = 5.0f;
    world.m[3][1] = 6.0f;
    world.m[3][2] = 7.0f;
    // Two axes in the view's plane, (1, 0) and (0, 1), that spread the corners around the cloud's
    // centre.
    const float axes[4] = {1, 0, 0, 1};
    memcpy(source.input.consts[55], axes, sizeof(axes));
    set_worldmat(&source, &world); // position matrix 0 before: the cloud's corners replace it
    SetupParticleCloudMatrices(&source, &world);
    // The centre (5, 6) minus or plus each axis: x changes slowest, so the order is low-low,
    // low-high, high-low, high-high.
    const float expected[4][2] = {{4, 5}, {4, 7}, {6, 5}, {6, 7}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // One position matrix for each corner, three memory rows apart. Only the x and y
        // translations differ.
        EXPECT_EQ(MatrixRow(3 * i, 0), (Row{1, 0, 0, expected[i][0]}));
        EXPECT_EQ(MatrixRow(3 * i, 1), (Row{0, 1, 0, expected[i][1]}));
        EXPECT_EQ(MatrixRow(3 * i, 2), (Row{0, 0, -1, -7}));
    }
}

TEST_F(TechLightTest, DynamicLightsPackIntoHardwareLightsFromFour)
{
    for (int i = 0; i < 4; ++i)
    {
        source.dlights[i] = {};
        source.dlights[i].origin[0] = float(10 * i);
        source.dlights[i].origin[1] = 1.0f;
        source.dlights[i].origin[2] = 2.0f;
        source.dlights[i].radius = 100.0f;
    }
    // Colours are clamped and then cut down to a byte: 1.5 gives 255, and 0.5 x 255 = 127.5 gives
    // 127.
    source.dlights[1].color[0] = 1.5f;
    source.dlights[1].color[1] = 0.5f;
    source.dlights[3].color[2] = 1.0f;
    source.eyeOffset[0] = 5.0f;
    // Lights 1 and 3 are on. They are packed without a gap into hardware lights 4 and 5.
    source.dlightsEnabled = 0b1010;
    // The caller's mask 0x3 is kept, and bits 4 and 5 are added for the two lights.
    EXPECT_EQ(SetDLights(&source, 0x3), 0x33u);
    GXFlush();
    const GXHostState& s = GXHostGetState();
    EXPECT_EQ(tevdump::Lights(s), (std::vector<std::string>{"light 4: ff7f00ff pos (5, 1, -2)",
                                                            "light 5: 0000ffff pos (25, 1, -2)"}));
    const GXHostLight& l1 = s.lights[4];
    ASSERT_TRUE(l1.loaded);
    EXPECT_EQ(l1.color.r, 255);
    EXPECT_EQ(l1.color.g, 127);
    EXPECT_EQ(l1.color.b, 0);
    EXPECT_EQ(l1.color.a, 255);
    EXPECT_EQ(l1.pos[0], 5.0f); // 10 less the eye offset
    EXPECT_EQ(l1.pos[1], 1.0f);
    EXPECT_EQ(l1.pos[2], -2.0f);
    // No direction and a constant angular term of 1, so the light shines equally on all sides and
    // only distance weakens it.
    EXPECT_EQ(l1.dir[0], 0.0f);
    EXPECT_EQ(l1.a[0], 1.0f);
    EXPECT_EQ(l1.a[1], 0.0f);
    EXPECT_EQ(l1.a[2], 0.0f);
    const GXHostLight& l3 = s.lights[5];
    ASSERT_TRUE(l3.loaded);
    EXPECT_EQ(l3.pos[0], 25.0f);
    EXPECT_EQ(l3.color.b, 255);
    EXPECT_FALSE(s.lights[6].loaded);

    // The distance attenuation of GX's medium function at half the radius and brightness 0.3.
    GXLightObj ref;
    GXInitLightDistAttn(&ref, 50.0f, 0.3f, GX_DA_MEDIUM);
    EXPECT_EQ(l1.k[0], ref.k[0]);
    EXPECT_EQ(l1.k[1], ref.k[1]);
    EXPECT_EQ(l1.k[2], ref.k[2]);
}

TEST_F(TechLightTest, NoEnabledDynamicLightKeepsTheMask)
{
    source.dlightsEnabled = 0;
    EXPECT_EQ(SetDLights(&source, 0x5), 0x5u);
    // Bits beyond the four lights are not lights.
    source.dlightsEnabled = 0xF0;
    EXPECT_EQ(SetDLights(&source, 0x1), 0x1u);
}

struct FogCase
{
    bool fogged;
    bool rFog;
    bool fogSet;
    bool blendDisable;
    uint32_t expectedType; // from exponential beforehand unless changed
    unsigned char objectDisable;
};

TEST_F(TechLightTest, ObjectFogRule)
{
    // The type comes on only when the object wants fog, r_fog is on, the frame has fog set and no
    // blend disables it; each later case breaks one of the four.
    const FogCase cases[] = {
        {true, true, true, false, GX_FOG_EXP, 0},   {true, false, true, false, GX_FOG_NONE, 0},
        {true, true, false, false, GX_FOG_NONE, 0}, {true, true, true, true, GX_FOG_NONE, 0},
        {false, true, true, false, GX_FOG_NONE, 1},
    };
    for (const FogCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fogged << c.rFog << c.fogSet << c.blendDisable);
        // Starts at none, so the exponential type of the first case can only come from the call.
        // Turning fog off is checked after the loop.
        VGX::SetFogType(GX_FOG_NONE);
        Dvar_SetBool(r_fog, c.rFog);
        g_fogSet = c.fogSet;
        g_fogBlendDisable = c.blendDisable;
        // The flag starts as the opposite of what the call should leave.
        g_fogObjectDisable = c.fogged ? 1 : 0;
        R_SetObjectFog(c.fogged);
        EXPECT_EQ(g_fogObjectDisable, c.objectDisable);
        EXPECT_EQ(GPCache.bpregcache[BP_FOG_C] >> 21 & 7u, c.expectedType);
    }
    // An unfogged object turns fog off that was on.
    VGX::SetFogType(GX_FOG_EXP);
    R_SetObjectFog(false);
    EXPECT_EQ(GPCache.bpregcache[BP_FOG_C] >> 21 & 7u, GX_FOG_NONE);
}

TEST_F(TechLightTest, ShadowCasterIsFlatGreyByFadeWithoutFog)
{
    const struct
    {
        float fade;
        uint8_t grey;
    } cases[] = {{0.0f, 255}, {0.5f, 191}, {1.0f, 127}};
    // The grey is 255 x (1 - fade / 2), cut down: a fade of 0.5 gives 191.25, so 191, and a full
    // fade 127.5, so 127.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fade);
        g_fogObjectDisable = 0;
        source.input.consts[19][0] = c.fade;
        EXPECT_TRUE(techModelShadowCaster::MatSetup(Context()));
        EXPECT_EQ(g_fogObjectDisable, 1);
        vrxPushTevState();
        GPCache.Flush();
        GXFlush();
        EXPECT_EQ(tevdump::Stages(GXHostGetState()),
                  std::vector<std::string>{"stage 0: no texture | C(ZERO, ZERO, ZERO, RASC) -> PREV | "
                                           "A(ZERO, ZERO, ZERO, RASA) -> PREV"});
        // Widened before the shifts: a byte would be promoted to a signed int, and shifting 191 up
        // by 24 does not fit in one.
        const uint32_t g = c.grey;
        EXPECT_EQ(GPCache.xfregcache[XF_MATERIAL0], g << 24 | g << 16 | g << 8 | 0xFF);
        const std::vector<std::string> chans = tevdump::Channels(GXHostGetState());
        ASSERT_EQ(chans.size(), 1u);
        char mat[16];
        snprintf(mat, sizeof(mat), "%02x%02x%02xff", g, g, g);
        // The first 59 characters end with the material colour; what follows it is not compared.
        EXPECT_EQ(chans[0].substr(0, 59),
                  std::string("chan 0: unlit lights 0x00 diffuse 0 attn 2 mat reg ") + mat);
        EXPECT_EQ(tevdump::FogType(GXHostGetState()), GX_FOG_NONE);
    }
    // An arbitrary index that the object set-up has to leave alone, since the caster loads no grid
    // lights.
    const int lightSetting = lastLightSettingIndex = 12;
    GfxMatrix world = Identity();
    EXPECT_TRUE(techModelShadowCaster::ObjSetup(Context(), &world, 1));
    EXPECT_EQ(MatrixRow(0, 2), (Row{0, 0, -1, 0}));
    EXPECT_EQ(lastLightSettingIndex, lightSetting); // the light grid's cache stays
    // Back to a value that matches no setting, so a later test does not take 12 as already loaded.
    lastLightSettingIndex = -1;
}
} // namespace

namespace
{
// Without a light grid the grid gives a white ambient and no light; the dynamic lights follow from
// hardware light 4, and channel 0 is lit with clamped diffuse and spot attenuation.
TEST_F(TechLightTest, LitModelLightingAddsTheDynamicLightsToTheGridsMask)
{
    // The expected white ambient and empty grid mask depend on there being no world.
    ASSERT_EQ(rgp.world, nullptr);
    source.dlights[0] = {};
    source.dlights[0].radius = 10.0f;
    source.dlightsEnabled = 0b0001;
    R_SetLitModelLighting(&source, 0.0f);
    const uint32_t ctrl = GPCache.xfregcache[XF_COLOR_CTRL0];
    EXPECT_EQ(ctrl >> 1 & 1u, 1u);    // lit
    EXPECT_EQ(ctrl >> 2 & 0xFu, 0u);  // hardware lights 0-3
    // The register splits the light mask: bits 2 to 5 hold lights 0 to 3 and bits 11 to 14 hold
    // lights 4 to 7, so hardware light 4 is the lowest bit of the second group.
    EXPECT_EQ(ctrl >> 11 & 0xFu, 1u); // hardware lights 4-7
    EXPECT_EQ(ctrl >> 7 & 3u, 2u);    // clamped diffuse
    EXPECT_EQ(ctrl >> 9 & 3u, 3u);    // spot attenuation: enabled and selected
    EXPECT_EQ(GPCache.xfregcache[XF_AMBIENT0], 0xFFFFFFFFu);
    vrxSetNumChans(1);
    GPCache.Flush();
    GXFlush();
    const std::vector<std::string> chans = tevdump::Channels(GXHostGetState());
    ASSERT_EQ(chans.size(), 1u);
    // The decoder joins the two groups again, so light 4 reads as 0x10.
    EXPECT_EQ(chans[0].substr(0, 42), "chan 0: lit lights 0x10 diffuse 2 attn 1 m");
    EXPECT_EQ(chans[0].substr(chans[0].size() - 16), "amb reg ffffffff");
    GXFlush();
    EXPECT_TRUE(GXHostGetState().lights[4].loaded);

    source.dlightsEnabled = 0;
    R_SetLitModelLighting(&source, 0.0f);
    // The mask is built afresh on each call, so a light switched off leaves no bit behind.
    EXPECT_EQ(GPCache.xfregcache[XF_COLOR_CTRL0] >> 11 & 0xFu, 0u);
}

TEST_F(TechLightTest, SetUpsTakeNoHeap)
{
    GfxMatrix world = Identity();
    // All four lights on, so the light loop takes its longest path.
    source.dlightsEnabled = 0b1111;
    // No expectation stands between start and stop, since the test framework may allocate memory
    // of its own.
    HeapCount_Start();
    set_worldmat(&source, &world);
    set_worldmat_infinitely_far(&source, &world);
    SetupParticleCloudMatrices(&source, &world);
    SetDLights(&source, 0);
    R_SetLitModelLighting(&source, 0.5f);
    R_SetObjectFog(true);
    techModelShadowCaster::MatSetup(Context());
    techModelShadowCaster::ObjSetup(Context(), &world, 1);
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
