// The lit-model, scrolling lit-model and flag techniques as the pipe decodes them: their stages,
// coordinates, konst colours and channel, and the light grid's lighting with the ambient boost and the
// dynamic lights; the table's lit-model rows each drawing their own stages.
#include "tests/render_back/rb_gx_state_fixture.h"
#include "tests/render_back/rb_light_grid_fixture.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_light_grid.h"
#include "render/r_model_pose.h"
#include "render/r_utils.h"
#include "render/r_world.h"
#include "render_back/rb_db.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_tech_tev.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_chan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Lines = std::vector<std::string>;

constexpr int LIGHT_SETTING = 0; // the one cached light setting of the fixture's grid

// A world whose light grid has one light, straight down and white, and one cached light setting of
// ambient (100, 100, 100) lit by it at full strength; models are drawn as static models of that setting.
class TechModelTest : public GxStateTest
{
  protected:
    OneLightGridWorld lightGrid;
    MaterialConstantDef boostConstant{};
    Material material{};
    MaterialTechnique technique{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        HashConstantAndTextureNames();
        RB_TechModelStaticInit();
        lastLightSettingIndex = -1;
        lastAmbientBoost = -1.0f;
        lightGrid.Install();

        for (int i = 0; i < 4; ++i)
            source.world2ViewMatrix.m[i][i] = 1.0f;
        const int settingIndex = LIGHT_SETTING;
        memcpy(&source.input.consts[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN][3], &settingIndex, sizeof(int));

        boostConstant = {R_HashString("ambientBoost"), "", {0.5f, 0.0f, 0.0f, 0.0f}};
        material.constantCount = 1;
        material.constantTable = &boostConstant;
        technique.name = "fixture";
        state.material = &material;
        state.technique = &technique;
    }
    void TearDown() override
    {
        lightGrid.Remove();
        lastLightSettingIndex = -1;
        lastAmbientBoost = -1.0f;
        GxStateTest::TearDown();
    }

    // The translation of row r of the texture matrix at `mtx` (a matrix-memory row index).
    static float TexMatrixTranslation(const GXHostState& s, uint32_t mtx, int r)
    {
        float f;
        memcpy(&f, &s.xfMemory[mtx * 4 + uint32_t(r * 4 + 3)], 4);
        return f;
    }
    // The channels, a vertex material's unused register left out.
    static Lines ChannelsOf(const GXHostState& s)
    {
        Lines out = tevdump::Channels(s);
        for (std::string& line : out)
        {
            const size_t at = line.find("mat vtx ");
            if (at != std::string::npos)
                line.erase(at + 7, 9);
        }
        return out;
    }
    // The hardware lights loaded since the last look.
    static size_t LightLoads()
    {
        GPCache.Flush();
        GXFlush();
        size_t n = 0;
        for (const GXHostCommand& c : GXHostGetCommands())
            n += c.kind == GX_HOST_KIND_HOST && c.format == GX_HOST_OP_LOAD_LIGHT;
        GXHostClearLog();
        return n;
    }
};

const char* const kModulatedStage =
    "stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV";
const char* const kFadeStage =
    "no texture | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, APREV, KONST, ZERO) -> PREV ka 28";

// Unboosted: the setting's ambient and the light at full colour. Channel 0 lit by light 0 alone.
const char* const kUnboostedAmbient = "amb reg 646464ff";
const char* const kLitByTheGrid = "chan 0: lit lights 0x01 diffuse 2 attn 1 mat ";

TEST_F(TechModelTest, VertexColourModelIsOneModulatedStageOnTheVertexMaterialUnboosted)
{
    using Tech = techLitModel<0, 1, 0, 0>;
    EXPECT_TRUE(Tech::MatSetup(Context()));
    const GfxMatrix world = source.world2ViewMatrix;
    EXPECT_TRUE(Tech::ObjSetup(Context(), &world, 1));
    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), Lines{kModulatedStage});
    EXPECT_EQ(ChannelsOf(s), Lines{std::string(kLitByTheGrid) + "vtx " + kUnboostedAmbient});
    // The material's "ambientBoost" is not read without the boost option.
    EXPECT_EQ(tevdump::Lights(s), Lines{"light 0: ffffffff pos (0, 0, -20000)"});
}

TEST_F(TechModelTest, FadedBoostedModelScalesItsAlphaByTheFadeAndBoostsTheAmbient)
{
    using Tech = techLitModel<1, 0, 1, 0>;
    source.input.consts[19][0] = 0.5f;
    EXPECT_TRUE(Tech::MatSetup(Context()));
    EXPECT_TRUE(Tech::ObjSetup(Context(), nullptr, 1));
    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), (Lines{kModulatedStage, std::string("stage 1: ") + kFadeStage}));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(s.konst[0][c], 127);
    // Half the light's colour moves into the ambient: 100 + 127.5, truncated.
    EXPECT_EQ(tevdump::Channels(s), Lines{std::string(kLitByTheGrid) + "reg ffffffff amb reg e3e3e3ff"});
    EXPECT_EQ(tevdump::Lights(s), Lines{"light 0: 7f7f7fff pos (0, 0, -20000)"});

    // A material without the constant is not boosted.
    material.constantCount = 0;
    Tech::ObjSetup(Context(), nullptr, 1);
    const GXHostState& unboosted = Pushed();
    EXPECT_EQ(tevdump::Channels(unboosted),
              Lines{std::string(kLitByTheGrid) + "reg ffffffff " + kUnboostedAmbient});
    EXPECT_EQ(tevdump::Lights(unboosted), Lines{"light 0: ffffffff pos (0, 0, -20000)"});
}

// The sub-layer comes after the layer and the fade last, so the fade scales the sub-layer's alpha of 1.
TEST_F(TechModelTest, SubLayerFollowsTheLayerAndTheFadeComesLast)
{
    source.input.consts[19][0] = 1.0f;
    techLitModel<1, 1, 0, 1>::MatSetup(Context());
    const Lines stages = tevdump::Stages(Pushed());
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[0], kModulatedStage);
    EXPECT_EQ(stages[3], "stage 3: no texture | C(C0, CPREV, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, "
                         "KONST) -> PREV ka 29");
    EXPECT_EQ(stages[4], std::string("stage 4: ") + kFadeStage);
}

TEST_F(TechModelTest, ScrollingModelMovesTheBaseCoordinateByTheMaterialTime)
{
    // Code constant 18 at 2.25 s: its third component is 1 - frac(t).
    source.input.consts[CONST_SRC_CODE_GAMETIME][2] = 0.75f;
    source.input.consts[CONST_SRC_CODE_GAMETIME][3] = 2.25f;
    EXPECT_TRUE((techLitModelScroll<0, 1, 0, 0>::ObjSetup(Context(), nullptr, 1)));
    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), Lines{kModulatedStage});
    EXPECT_EQ(tevdump::TexGens(s), Lines{"coord 0: TEX0 mtx 30 bias"});
    EXPECT_EQ(TexMatrixTranslation(s, GX_TEXMTX0, 0), 0.0f);
    EXPECT_EQ(TexMatrixTranslation(s, GX_TEXMTX0, 1), 0.75f);
    EXPECT_EQ(ChannelsOf(s), Lines{std::string(kLitByTheGrid) + "vtx " + kUnboostedAmbient});
}

// The separate alpha texture's alpha is the pixel's alone: neither the vertex alpha nor the colour
// texture's alpha reaches it, and the coordinates carry no range bias.
TEST_F(TechModelTest, FlagWithSeparateAlphaTakesMapZerosAlpha)
{
    technique.flags = MTL_TECHFLAG_SEPA0;
    EXPECT_TRUE((techLitFlag<1, 0>::MatSetup(Context())));
    const GXHostState& s = Pushed();
    EXPECT_EQ(
        tevdump::Stages(s),
        (Lines{"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, ZERO, ZERO, TEXA) "
               "-> PREV",
               "stage 1: map 1 coord 1 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) "
               "-> PREV"}));
    EXPECT_EQ(tevdump::TexGens(s), (Lines{"coord 0: TEX0 mtx 60", "coord 1: TEX0 mtx 60"}));
    GXHostTevInput in{};
    in.texel[0] = {9, 9, 9, 77};
    in.texel[1] = {200, 100, 255, 240};
    in.raster[0] = {255, 128, 0, 150};
    const GXColor out = GXHostEvaluateTev(s, in);
    EXPECT_EQ(out.a, 77);
    EXPECT_EQ(out.r, 200);
    EXPECT_EQ(out.b, 0);

    technique.flags = 0;
    techLitFlag<1, 0>::MatSetup(Context());
    EXPECT_EQ(
        tevdump::Stages(Pushed()),
        Lines{"stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> "
              "PREV"});
}

// Every family's object set-up lights channel 0 from the grid, adds the enabled dynamic lights from
// hardware light 4, and fogs the object.
TEST_F(TechModelTest, TheLightMaskIsTheGridsPlusTheEnabledDynamicLights)
{
    const struct
    {
        const char* name;
        ObjectSetupFunc objSetup;
    } families[] = {
        {"techLitModel", &techLitModel<0, 0, 0, 0>::ObjSetup},
        {"techLitModelScroll", &techLitModelScroll<0, 0, 0, 0>::ObjSetup},
        {"techLitFlag", &techLitFlag<0, 0>::ObjSetup},
    };
    source.dlights[2].radius = 100.0f;
    source.dlights[2].color[0] = 1.0f;
    Dvar_SetBool(r_fog, true);
    g_fogSet = 1;
    for (const auto& f : families)
    {
        SCOPED_TRACE(f.name);
        VGX::SetFogType(GX_FOG_NONE);
        g_fogObjectDisable = 1;
        source.dlightsEnabled = 0;
        techLitModel<0, 0, 0, 0>::MatSetup(Context());
        f.objSetup(Context(), nullptr, 1);
        vrxSetNumChans(1);
        EXPECT_EQ(tevdump::Channels(Pushed())[0].substr(0, 24), "chan 0: lit lights 0x01 ");
        EXPECT_EQ(g_fogObjectDisable, 0);
        EXPECT_EQ(tevdump::FogType(GXHostGetState()), GX_FOG_EXP);

        source.dlightsEnabled = 0b0100;
        f.objSetup(Context(), nullptr, 1);
        vrxSetNumChans(1);
        const GXHostState& s = Pushed();
        EXPECT_EQ(tevdump::Channels(s)[0].substr(0, 24), "chan 0: lit lights 0x11 ");
        EXPECT_EQ(s.lights[4].color.r, 255);
    }
}

// Static models of one light setting and boost load the grid's lights once, whatever material set-ups
// run between them: the lit-model set-ups touch neither the ambient nor the grid's lights.
TEST_F(TechModelTest, ARunOfModelsOfOneLightSettingLoadsTheGridsLightsOnce)
{
    using Tech = techLitModel<0, 0, 1, 0>;
    Tech::MatSetup(Context());
    Tech::ObjSetup(Context(), nullptr, 1);
    EXPECT_GT(LightLoads(), 0u);
    techLitFlag<0, 0>::MatSetup(Context());
    Tech::ObjSetup(Context(), nullptr, 1);
    techLitModel<1, 1, 0, 0>::MatSetup(Context());
    Tech::ObjSetup(Context(), nullptr, 1);
    EXPECT_EQ(LightLoads(), 0u);
    EXPECT_EQ(lastLightSettingIndex, LIGHT_SETTING);
}

// The lprobe and tree-canopy rows draw with the stages of the lit-model rows of the same options,
// whatever stage program the material drawn before them left.
TEST_F(TechModelTest, ProbeAndCanopyRowsDrawTheirOwnStages)
{
    const struct
    {
        const char* name;
        const char* sameOptions;
    } rows[] = {
        {"lprobe_amb_a0c0_fade_nc_m_sm3_ambb", "lp_a0c0_fade_nc_m_sm3_ambb"},
        {"lprobe_amb_r0c0_nc_m_sm3_dfoliage_ambb", "lp_r0c0_nc_m_sm3_ambb"},
        {"lprobe_amb_t0c0_fade_m_sm3_sco_ambb", "lp_t0c0_fade_m_sm3_ambb"},
        {"lprobe_amb_a0c0_m_sm3_dfoliage_sco_ambb", "lp_a0c0_m_sm3_ambb"},
        {"lprobe_amb_r0c0_fade_nc_m_sm3", "lp_r0c0_fade_nc_m_sm3"},
        {"lprobe_amb_t0c0_nc_m_sm3", "lp_t0c0_nc_m_sm3"},
        {"lprobe_amb_a0c0_fade_m_sm3_sco", "lp_a0c0_fade_m_sm3"},
        {"lprobe_amb_r0c0_m_sm3", "lp_r0c0_m_sm3"},
        {"treecanopy_nc_m_fade", "lp_r0c0_fade_nc_m_sm3"},
        {"m_treecanopy_m", "lp_r0c0_nc_m_sm3"},
    };
    source.input.consts[19][0] = 0.5f;
    // What the technique binding gives a name, and what drawing with it programs: its material set-up,
    // if it has one, after the previous material's, then its object set-up.
    auto draw = [&](const char* name)
    {
        MaterialTechnique bound{};
        bound.name = name;
        Load_MatSetupMaterialTechniqueWii(&bound.matSetup, &bound);
        Load_ObjSetupMaterialTechniqueWii(&bound.objSetup, &bound);
        state.technique = &bound;
        techModelShadowCaster::MatSetup(Context());
        Pushed();
        if (bound.matSetup)
            bound.matSetup(Context());
        bound.objSetup(Context(), nullptr, 1);
        const GXHostState& s = Pushed();
        Lines program = tevdump::Stages(s);
        for (const std::string& line : tevdump::Channels(s))
            program.push_back(line);
        state.technique = &technique;
        return program;
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const Lines own = draw(r.name);
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own[0], kModulatedStage);
        EXPECT_EQ(own, draw(r.sameOptions));
    }
}

TEST_F(TechModelTest, SetUpsTakeNoHeap)
{
    source.dlightsEnabled = 0b1111;
    source.input.consts[19][0] = 0.5f;
    const GfxMatrix world = source.world2ViewMatrix;
    technique.flags = MTL_TECHFLAG_SEPA0;
    HeapCount_Start();
    for (int row = 13; row <= 58; ++row)
    {
        const tech_ent& e = techniques[row - 1];
        if (e.matSetup)
            e.matSetup(Context());
        e.objSetup(Context(), &world, 1);
        e.objSetup(Context(), nullptr, 1);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
