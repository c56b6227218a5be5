// The lit world techniques as the pipe decodes them: layer, lightmap, dynamic-light, shadow, sub-layer and
// fade stages with their maps, coordinates and channels; what the stages compute; the binding of the
// twelve table rows.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_light_grid.h"
#include "render/r_utils.h"
#include "render_back/rb_db.h"
#include "render_back/rb_tech_tev.h"
#include "render_back/rb_tech_world.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Lines = std::vector<std::string>;

constexpr int SHADOWCOOKIE_IMAGE = 18;

GfxMatrix Identity()
{
    GfxMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

class TechWorldTest : public GxStateTest
{
  protected:
    GfxImage lightmap{};
    GfxImage cookie{};
    MaterialTextureDef textures[8]{};
    Material material{};
    MaterialTechnique technique{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        HashConstantAndTextureNames();
        // The sub-layer textures after the colour map, for the sub-layer instances.
        textures[0].nameHash = R_HashString("colorMap");
        textures[1].nameHash = R_HashString("subLayerBaseTexture");
        textures[2].nameHash = R_HashString("subLayerMultiplyTexture");
        material.textureCount = 1;
        material.textureTable = textures;
        technique.name = "lm_r0c0_nc_w_sm3";
        state.material = &material;
        state.technique = &technique;
        source.world2ViewMatrix = Identity();
        source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = &lightmap;
        for (int i = 0; i < 4; ++i)
        {
            source.dlights[i] = {};
            source.dlights[i].color[0] = source.dlights[i].color[1] = source.dlights[i].color[2] = 1.0f;
            source.dlights[i].origin[2] = 10.0f * float(i + 1);
            source.dlights[i].radius = 100.0f;
        }
    }
    void TearDown() override
    {
        lastLightSettingIndex = -1;
        GxStateTest::TearDown();
    }

    void Shadowed()
    {
        source.receiveShadow = true;
        source.input.codeImages[SHADOWCOOKIE_IMAGE] = &cookie;
    }

    // The rasterised channel a stage reads (7: none).
    static uint32_t StageChannel(const GXHostState& s, int stage)
    {
        return s.bp[0x28 + stage / 2] >> (stage & 1 ? 12 : 0) >> 7 & 7;
    }
    // The maps bound to the set-up's stages, with their sampler bytes.
    int BoundMap(const GfxImage& image) const
    {
        for (int m = 0; m < GFX_TEXTURE_STAGE_COUNT; ++m)
            if (state.samplerTexture[m] == &image.texture)
                return m;
        return -1;
    }
};

struct WorldCase
{
    const char* name;
    ObjectSetupFunc setup;
    int textureCount;
    uint16_t flags;
    unsigned int dlights;
    bool lightmap;
    bool shadowed;
    Lines stages;
    Lines coords;
    std::vector<uint32_t> stageChannels;
    int lightmapMap; // -1: not bound
    int cookieMap;
    const char* chan1;
};

void PrintTo(const WorldCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kChan1Unlit =
    "chan 1: unlit lights 0x00 diffuse 0 attn 2 mat reg ffffffff amb reg 00000000";
const char* const kChan1Light4 = "chan 1: lit lights 0x10 diffuse 2 attn 1 mat reg ffffffff amb reg 00000000";

const char* const kPlainLayer =
    "stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV";
const char* const kPlainLayerToReg0 =
    "stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, ZERO, ZERO, TEXA) -> REG0";

const WorldCase kWorldCases[] = {
    // One layer, a lightmap, no dynamic light, no shadow.
    {"OneLayerLightmap",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     1,
     0,
     0,
     true,
     false,
     {kPlainLayer,
      "stage 1: map 1 coord 1 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60"},
     {0, 1},
     1,
     -1,
     kChan1Unlit},
    // The same with dynamic light 0: the layer waits in REG0 for the two lightmap stages.
    {"OneLayerLightmapDynamicLight",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     1,
     0,
     0b0001,
     true,
     false,
     {kPlainLayerToReg0,
      "stage 1: map 1 coord 1 | C(RASC, ZERO, ZERO, TEXC) -> PREV [bias 0 scale 3] | A(ZERO, ZERO, ZERO, A0) "
      "-> PREV",
      "stage 2: map 1 coord 1 | C(ZERO, CPREV, C0, ZERO) -> PREV [bias 0 scale 1] | A(ZERO, ZERO, ZERO, "
      "APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60"},
     {0, 1, 1},
     1,
     -1,
     kChan1Light4},
    // Two layers: the lightmap reads the mesh's third coordinate and follows the two textures.
    {"TwoLayersLightmapOnTex2",
     &techLitWorld<2, 0, 0, 0, 0>::ObjSetup,
     2,
     0,
     0,
     true,
     false,
     {kPlainLayerToReg0,
      "stage 1: map 1 coord 1 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 2: map 1 coord 1 | C(C0, TEXC, CPREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, A0) -> PREV",
      "stage 3: map 2 coord 2 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60", "coord 2: TEX2 mtx 60"},
     {0, 0, 0, 1},
     2,
     -1,
     kChan1Unlit},
    // Layer 0 with a separate alpha texture among three textures: the layer samples maps 0 and 1, the
    // lightmap takes map 3 after all of the material's textures.
    {"SeparateAlphaLayerLightmapAfterAllTextures",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     3,
     0x800,
     0,
     true,
     false,
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV",
      "stage 1: map 1 coord 1 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, TEXA, APREV, ZERO) -> PREV",
      "stage 2: map 3 coord 2 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX0 mtx 60 bias", "coord 2: TEX1 mtx 60"},
     {0, 0, 1},
     3,
     -1,
     kChan1Unlit},
    // A shadowed batch: the cookie stage follows the lightmap's, its coordinate from the position.
    {"ShadowFollowsTheLightmap",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     1,
     0,
     0,
     true,
     true,
     {kPlainLayer,
      "stage 1: map 1 coord 1 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 2: map 2 coord 2 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60", "coord 2: POS mtx 30"},
     {0, 1, 0},
     1,
     2,
     kChan1Unlit},
    // No lightmap: neither the lightmap stage nor the shadow stage.
    {"NoLightmapNoShadow",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     1,
     0,
     0,
     false,
     true,
     {kPlainLayer},
     {"coord 0: TEX0 mtx 60 bias"},
     {0},
     -1,
     -1,
     kChan1Unlit},
    // Dynamic lights without a lightmap: nothing would read REG0, so the layer goes to the output.
    {"DynamicLightsWithoutLightmapShowTheLayers",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     1,
     0,
     0b0001,
     false,
     false,
     {kPlainLayer},
     {"coord 0: TEX0 mtx 60 bias"},
     {0},
     -1,
     -1,
     kChan1Light4},
    // Eight textures leave no map for the lightmap: it is left out, and the layer goes to the output.
    {"LightmapPastTheLastMap",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     8,
     0,
     0b0001,
     true,
     true,
     {kPlainLayer},
     {"coord 0: TEX0 mtx 60 bias"},
     {0},
     -1,
     -1,
     kChan1Light4},
    // Seven textures: the lightmap takes map 7, the cookie would pass it and is left out.
    {"CookiePastTheLastMap",
     &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
     7,
     0,
     0,
     true,
     true,
     {kPlainLayer,
      "stage 1: map 7 coord 1 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60"},
     {0, 1},
     7,
     -1,
     kChan1Unlit},
    // Vertex colour, sub-layer and fade: the modulated base, the lightmap, the three sub-layer stages and
    // the fade stage last.
    {"VertexColourSublayerFade",
     &techLitWorld<1, 1, 1, 0, 1>::ObjSetup,
     3,
     0,
     0,
     true,
     false,
     {"stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV",
      "stage 1: map 3 coord 1 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 2: map 1 coord 2 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 3: map 2 coord 3 | C(ZERO, TEXC, C0, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 4: no texture | C(C0, CPREV, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, KONST) -> PREV ka 29",
      "stage 5: no texture | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, APREV, KONST, ZERO) -> PREV ka 28"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60", "coord 2: TEX0 mtx 30", "coord 3: TEX0 mtx 33"},
     {0, 1, 0, 0, 0, 0},
     3,
     -1,
     kChan1Unlit},
    // Three layers: the lightmap on the fourth coordinate.
    {"ThreeLayersFade",
     &techLitWorld<3, 0, 1, 0, 0>::ObjSetup,
     3,
     0,
     0,
     true,
     false,
     {kPlainLayerToReg0,
      "stage 1: map 1 coord 1 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 2: map 1 coord 1 | C(C0, TEXC, CPREV, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, A0) -> REG0",
      "stage 3: map 2 coord 2 swap 2/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 4: map 2 coord 2 | C(C0, TEXC, CPREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, A0) -> PREV",
      "stage 5: map 3 coord 3 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 6: no texture | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, APREV, KONST, ZERO) -> PREV ka 28"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60", "coord 2: TEX2 mtx 60", "coord 3: TEX3 mtx 60"},
     {0, 0, 0, 0, 0, 1, 0},
     3,
     -1,
     kChan1Unlit},
};

class TechWorldCaseTest : public TechWorldTest, public ::testing::WithParamInterface<WorldCase>
{
};

TEST_P(TechWorldCaseTest, StagesMapsCoordinatesAndChannels)
{
    const WorldCase& c = GetParam();
    material.textureCount = uint8_t(c.textureCount);
    technique.flags = c.flags;
    source.dlightsEnabled = c.dlights;
    if (!c.lightmap)
        source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = nullptr;
    if (c.shadowed)
        Shadowed();
    lastLightSettingIndex = 12;
    EXPECT_TRUE(c.setup(Context(), nullptr, 1));
    EXPECT_EQ(lastLightSettingIndex, -1); // the next lit model reloads the light grid's lights
    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), c.stages);
    EXPECT_EQ(tevdump::TexGens(s), c.coords);
    for (size_t i = 0; i < c.stageChannels.size(); ++i)
        EXPECT_EQ(StageChannel(s, int(i)), c.stageChannels[i]) << "stage " << i;

    EXPECT_EQ(BoundMap(lightmap), c.lightmapMap);
    if (c.lightmapMap >= 0)
    {
        EXPECT_EQ(state.samplerState[c.lightmapMap], 0x12);
    }
    EXPECT_EQ(BoundMap(cookie), c.cookieMap);
    if (c.cookieMap >= 0)
    {
        EXPECT_EQ(state.samplerState[c.cookieMap], 0x62);
    }

    const Lines chans = tevdump::Channels(s);
    ASSERT_EQ(chans.size(), 2u);
    EXPECT_EQ(chans[0].substr(0, 51), "chan 0: unlit lights 0x00 diffuse 0 attn 2 mat vtx ");
    EXPECT_EQ(chans[0].substr(chans[0].size() - 16), "amb reg 00000000");
    EXPECT_EQ(chans[1], c.chan1);
    EXPECT_EQ(s.lights[4].loaded, c.dlights != 0);
}

INSTANTIATE_TEST_SUITE_P(LitWorld, TechWorldCaseTest, ::testing::ValuesIn(kWorldCases),
                         [](const ::testing::TestParamInfo<WorldCase>& p)
                         { return std::string(p.param.name); });

// Three layers, each with a separate alpha texture, dynamic lights, shadow and fade: 6 layer stages, 2
// lightmap, 1 shadow, 1 fade, every texture map and every texture coordinate.
TEST_F(TechWorldTest, LargestSetUpFitsThePipe)
{
    material.textureCount = 6;
    technique.flags = 0x3800;
    source.dlightsEnabled = 0b1111;
    Shadowed();
    techLitWorld<3, 0, 1, 0, 0>::ObjSetup(Context(), nullptr, 1);
    EXPECT_EQ(vrxNumTevStages, 10);
    EXPECT_EQ(vrxNumTexGens, 8u);
    const GXHostState& s = Pushed();
    const Lines stages = tevdump::Stages(s);
    ASSERT_EQ(stages.size(), 10u);
    EXPECT_EQ(stages[5],
              "stage 5: map 5 coord 4 | C(C0, TEXC, CPREV, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, A0) -> "
              "REG0");
    EXPECT_EQ(stages[8], "stage 8: map 7 coord 7 | C(ZERO, CPREV, TEXC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, "
                         "APREV) -> PREV");
    EXPECT_EQ(BoundMap(lightmap), 6);
    EXPECT_EQ(BoundMap(cookie), 7);
    EXPECT_EQ(tevdump::TexGens(s)[6], "coord 6: TEX3 mtx 60");
    EXPECT_EQ(tevdump::TexGens(s)[7], "coord 7: POS mtx 30");
    for (int light = 4; light < 8; ++light)
        EXPECT_TRUE(s.lights[light].loaded) << light;
    EXPECT_EQ(tevdump::Channels(s)[1],
              "chan 1: lit lights 0xf0 diffuse 2 attn 1 mat reg ffffffff amb reg 00000000");
}

// What the stages compute for one pixel: layer × lightmap, and layer × (lightmap + dynamic light) where
// the sum may pass 1 without being clamped first; with dynamic lights and no lightmap, the layer itself.
TEST_F(TechWorldTest, LightmapAndDynamicLightsThroughTheEvaluator)
{
    const GXColor layer{100, 200, 40, 180};
    struct
    {
        unsigned int dlights;
        bool lightmapped;
        GXColor lightmapTexel;
        GXColor light;
        GXColor expected; // each channel within 2
    } cases[] = {
        {0, true, {128, 255, 0, 255}, {0, 0, 0, 0}, {50, 200, 0, 180}},
        {1, true, {128, 64, 0, 255}, {64, 64, 255, 0}, {75, 100, 40, 180}},
        {1, true, {200, 200, 200, 255}, {200, 200, 200, 0}, {157, 255, 62, 180}},
        {1, false, {0, 0, 0, 0}, {255, 255, 255, 255}, {100, 200, 40, 180}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dlights << c.lightmapped << int(c.lightmapTexel.r));
        source.dlightsEnabled = c.dlights;
        source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = c.lightmapped ? &lightmap : nullptr;
        techLitWorld<1, 0, 0, 0, 0>::ObjSetup(Context(), nullptr, 1);
        const GXHostState& s = Pushed();
        GXHostTevInput in{};
        in.texel[0] = layer;
        in.texel[1] = in.texel[2] = c.lightmapTexel;
        in.raster[1] = c.light;
        const GXColor out = GXHostEvaluateTev(s, in);
        EXPECT_NEAR(out.r, c.expected.r, 2);
        EXPECT_NEAR(out.g, c.expected.g, 2);
        EXPECT_NEAR(out.b, c.expected.b, 2);
        EXPECT_EQ(out.a, c.expected.a);
    }
}

// The fade scales the alpha by konst 0, 255 × fade truncated; out-of-range fades hold to 0 and 255.
TEST_F(TechWorldTest, FadeKonstFromCodeConstant19)
{
    const struct
    {
        float fade;
        uint8_t konst;
    } cases[] = {{0.8f, 204}, {0.2f, 51}, {1.0f, 255}, {-0.5f, 0}, {3.0f, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fade);
        source.input.consts[19][0] = c.fade;
        techLitWorld<1, 0, 1, 0, 0>::ObjSetup(Context(), nullptr, 1);
        const GXHostState& s = Pushed();
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(s.konst[0][ch], c.konst);
    }
}

// A world batch is fogged, and loads its world matrix only when given one.
TEST_F(TechWorldTest, FoggedAndWorldMatrixLoadedWhenGiven)
{
    Dvar_SetBool(r_fog, true);
    g_fogSet = 1;
    g_fogObjectDisable = 1;
    VGX::SetFogType(GX_FOG_NONE);
    GfxMatrix world = Identity();
    world.m[3][2] = 5.0f;
    techLitWorld<2, 0, 0, 0, 0>::ObjSetup(Context(), &world, 1);
    EXPECT_EQ(g_fogObjectDisable, 0);
    EXPECT_EQ(tevdump::FogType(Pushed()), GX_FOG_EXP);
    auto row2 = []
    {
        GXFlush();
        float r[4];
        memcpy(r, &GXHostGetState().xfMemory[2 * 4], sizeof(r));
        return std::vector<float>(r, r + 4);
    };
    EXPECT_EQ(row2(), (std::vector<float>{0, 0, -1, -5}));
    source.world2ViewMatrix.m[3][2] = 100.0f;
    techLitWorld<2, 0, 0, 0, 0>::ObjSetup(Context(), nullptr, 1);
    EXPECT_EQ(row2(), (std::vector<float>{0, 0, -1, -5}));
}

// Rows 1 to 12 bind the twelve instances in order, none with a material set-up.
TEST(TechWorldBinding, RowsOneToTwelve)
{
    const ObjectSetupFunc expected[12] = {
        &techLitWorld<1, 0, 1, 0, 1>::ObjSetup, &techLitWorld<1, 0, 1, 0, 0>::ObjSetup,
        &techLitWorld<1, 0, 0, 0, 1>::ObjSetup, &techLitWorld<1, 0, 0, 0, 0>::ObjSetup,
        &techLitWorld<1, 1, 1, 0, 1>::ObjSetup, &techLitWorld<1, 1, 1, 0, 0>::ObjSetup,
        &techLitWorld<1, 1, 0, 0, 1>::ObjSetup, &techLitWorld<1, 1, 0, 0, 0>::ObjSetup,
        &techLitWorld<2, 0, 1, 0, 0>::ObjSetup, &techLitWorld<2, 0, 0, 0, 0>::ObjSetup,
        &techLitWorld<3, 0, 1, 0, 0>::ObjSetup, &techLitWorld<3, 0, 0, 0, 0>::ObjSetup,
    };
    for (int row = 1; row <= 12; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(techniques[row - 1].objSetup, expected[row - 1]);
        EXPECT_EQ(techniques[row - 1].matSetup, nullptr);
    }
}

TEST_F(TechWorldTest, SetUpsTakeNoHeap)
{
    material.textureCount = 6;
    technique.flags = 0x3800;
    source.dlightsEnabled = 0b1111;
    Shadowed();
    GfxMatrix world = Identity();
    HeapCount_Start();
    for (int row = 1; row <= 12; ++row)
        techniques[row - 1].objSetup(Context(), &world, 1);
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
