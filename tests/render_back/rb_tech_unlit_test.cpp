// The unlit techniques as the pipe decodes them: each one's stage program, coordinates, fog and colour
// channels; the konst colours of the objective marker, the missing technique, particle clouds and water;
// the sky's and the ocean's texture matrices; clouds and ocean drawn without a world matrix; the name
// hashes and the table rows that bind them.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_light_grid.h"
#include "render/r_utils.h"
#include "render_back/rb_db.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_unlit.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_chan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Lines = std::vector<std::string>;
using Row = std::array<float, 4>;

// Matrix scale of an ocean layer whose own scale is 1; a layer scale of 2 gives 0.04882887. The
// translation is not multiplied by it.
constexpr float OCEAN_SCALE = 0.024414435f;

// The translation sits in row 3 here, while the matrix memory read by MatrixRow keeps it in column
// 3 of each row.
GfxMatrix Translation(float x, float y, float z)
{
    GfxMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A material's constants, kept in ascending hash order as the tables store them.
struct ConstMaterial
{
    std::vector<MaterialConstantDef> constants;
    Material material{};

    // Sorting and re-pointing after each insertion keeps the material usable at any moment. The
    // pointer has to be taken again because push_back may move the vector's storage. The count is
    // stored in a byte, so more than 255 constants would not fit.
    void Add(const char* name, float x, float y, float z, float w)
    {
        constants.push_back({R_HashString(name), "", {x, y, z, w}});
        std::sort(constants.begin(), constants.end(),
                  [](const auto& a, const auto& b) { return a.nameHash < b.nameHash; });
        material.constantCount = uint8_t(constants.size());
        material.constantTable = constants.data();
    }
};

class TechUnlitTest : public GxStateTest
{
  protected:
    // Has no constants, so a technique that looks one up finds nothing and reads zero unless the
    // test puts its own material in place.
    Material emptyMaterial{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        RB_HashUnlitTechniqueNames();
        // An identity view matrix means that a loaded position matrix shows the world matrix
        // directly, apart from the third row, whose sign is turned: a world z of 7 is read back as
        // -7.
        source.world2ViewMatrix = Translation(0.0f, 0.0f, 0.0f);
        state.material = &emptyMaterial;
    }
    void TearDown() override
    {
        // This is a global that outlives the fixture, and the program tests set it to 7, so it is
        // put back to -1, the value for no cached light setting.
        lastLightSettingIndex = -1;
        GxStateTest::TearDown();
    }
    // Row r of the matrix at matrix-memory row `base` (position matrices 0, 3 ..., texture matrices 30 ...).
    static Row MatrixRow(const GXHostState& s, uint32_t base, int r)
    {
        // Rows are four words long, so row 1 of the matrix at base 33 starts at word (33 + 1) * 4
        // = 136. The bytes are copied so that their bit pattern is read as floats.
        Row row;
        memcpy(row.data(), &s.xfMemory[(base + uint32_t(r)) * 4], sizeof(row));
        return row;
    }
    static std::array<int, 4> Konst(const GXHostState& s, int k)
    {
        return {s.konst[k][0], s.konst[k][1], s.konst[k][2], s.konst[k][3]};
    }
};

// ---- each technique's program -------------------------------------------------------------------------

struct ProgramCase
{
    const char* name;
    ObjectSetupFunc setup;
    Lines stages;
    Lines coords;
    bool fogged;
    // With 1, channel 1 must still hold the lit state the test gave it beforehand; with 2, both
    // channels must have been rewritten.
    int channels; // the colour channels set to the plain vertex colour
};

const char* const kVertexColour =
    "stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV";
// The first half of the separate-alpha pair: stage 0 passes the colour through and takes alpha
// from map 0, then kSeparateColour adds the colour from map 1 and passes that alpha on. Both maps
// use the same texture coordinate set, through coords 0 and 1.
const char* const kSeparateAlpha =
    "stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV";
const char* const kSeparateColour =
    "stage 1: map 1 coord 1 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV";
// Multiplies the finished colour by the finished alpha, with no texture, for the additive
// variants. It reads PREV, so it must come after the stage that writes both.
const char* const kPremultiply =
    "stage 1: no texture | C(ZERO, CPREV, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV";
// Selections kc 12 and ka 28 are the colour and the alpha of konst 0, which is why the konst tests
// below read index 0.
const char* const kParticle = "stage 0: map 0 coord 0 | C(ZERO, TEXC, KONST, ZERO) -> PREV | A(ZERO, TEXA, "
                              "KONST, ZERO) -> PREV kc 12 ka 28";
// Matrix 60 is the identity. Unlike the texture-layer coordinates, these carry no range bias.
const char* const kCoord0 = "coord 0: TEX0 mtx 60";
const char* const kCoord1 = "coord 1: TEX0 mtx 60";

// The ocean works in pairs after its base stage: one stage loads a mask's alpha into PREV, and the
// next blends the colour towards another map by it. For the third pair the mask stage also
// multiplies the colour by the vertex colour and mixes the mask with the vertex alpha. The water
// keeps its first tinted layer in REG0, because stage 1 needs PREV for the mask that stage 2
// blends by. SetUpsTakeNoHeap runs this table too.
const ProgramCase kPrograms[] = {
    {"Vertcol", &techVertcol<0, 0>::ObjSetup, {kVertexColour}, {kCoord0}, true, 2},
    {"VertcolAdditive", &techVertcol<1, 0>::ObjSetup, {kVertexColour, kPremultiply}, {kCoord0}, true, 2},
    {"VertcolSeparateAlpha",
     &techVertcol<0, 1>::ObjSetup,
     {kSeparateAlpha, kSeparateColour},
     {kCoord0, kCoord1},
     true,
     2},
    {"ParticleCloud", &techParticleCloud<0>::ObjSetup, {kParticle}, {kCoord0}, true, 2},
    {"ParticleCloudAdditive", &techParticleCloud<1>::ObjSetup, {kParticle, kPremultiply}, {kCoord0}, true, 2},
    {"Objective",
     &techObjective::ObjSetup,
     {"stage 0: map 0 coord 0 | C(TEXC, ZERO, ZERO, KONST) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV kc "
      "12"},
     {kCoord0},
     false,
     1},
    {"Sky",
     &techSky<0>::ObjSetup,
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV"},
     {"coord 0: TEX0 mtx 30"},
     false,
     1},
    {"SkySeparateAlpha",
     &techSky<1>::ObjSetup,
     {kSeparateAlpha,
      "stage 1: map 1 coord 1 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 30", "coord 1: TEX0 mtx 33"},
     false,
     1},
    {"Ocean",
     &techOcean::ObjSetup,
     {"stage 0: map 3 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 1: map 0 coord 1 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV",
      "stage 2: map 4 coord 1 | C(CPREV, TEXC, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 3: map 1 coord 2 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV",
      "stage 4: map 5 coord 2 | C(CPREV, TEXC, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV",
      "stage 5: map 2 coord 3 | C(ZERO, CPREV, RASC, ZERO) -> PREV | A(TEXA, ZERO, RASA, ZERO) -> PREV",
      "stage 6: map 6 coord 3 | C(CPREV, TEXC, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, RASA) -> PREV"},
     {"coord 0: POS mtx 30", "coord 1: POS mtx 33", "coord 2: POS mtx 36", "coord 3: POS mtx 39"},
     true,
     1},
    {"Water",
     &techWater::ObjSetup,
     {"stage 0: map 1 coord 0 | C(ZERO, TEXC, KONST, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, APREV) -> PREV kc "
      "12",
      "stage 1: map 0 coord 1 | C(ZERO, TEXC, KONST, ZERO) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV kc 12",
      "stage 2: map 2 coord 1 | C(C0, TEXC, APREV, ZERO) -> PREV | A(ZERO, KONST, RASA, ZERO) -> PREV ka 28",
      "stage 3: map 2 coord 1 | C(ZERO, CPREV, RASC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> PREV"},
     {"coord 0: TEX0 mtx 30", "coord 1: TEX0 mtx 33"},
     true,
     1},
    {"TwoD", &tech2d<0>::ObjSetup, {kVertexColour}, {kCoord0}, false, 2},
    {"TwoDSeparateAlpha",
     &tech2d<1>::ObjSetup,
     {kSeparateAlpha, kSeparateColour},
     {kCoord0, kCoord1},
     false,
     2},
    {"Invisible",
     &techInvisible::ObjSetup,
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, ZERO) -> PREV | A(ZERO, ZERO, ZERO, ZERO) -> PREV"},
     {kCoord0},
     true,
     2},
    {"Missing",
     &missingTech::ObjSetup,
     {"stage 0: map 0 coord 0 | C(ZERO, TEXC, KONST, ZERO) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV kc "
      "12"},
     {kCoord0},
     false,
     2},
};

class TechUnlitProgramTest : public TechUnlitTest, public ::testing::WithParamInterface<ProgramCase>
{
};

// Channel c's colour and alpha controls and ambient colour, whatever the channel count.
struct ChannelRegs
{
    uint32_t color;
    uint32_t alpha;
    uint32_t ambient;
};

// Valid for c 0 and 1: the colour controls are at 0x0E and 0x0F, directly followed by the alpha
// controls at 0x10 and 0x11, so c = 2 would return an alpha control as a colour control.
ChannelRegs Channel(const GXHostState& s, int c)
{
    return {s.xf[0x0E + c], s.xf[0x10 + c], s.xf[0x0A + c]};
}

// Material from the vertex, ambient from the register, unlit, no lights, no attenuation.
constexpr uint32_t PLAIN_VERTEX_CONTROL = 0x401;

TEST_P(TechUnlitProgramTest, StagesCoordinatesFogAndVertexColour)
{
    const ProgramCase& c = GetParam();
    // A previous lit model's state: lit channels with a bright ambient, the light grid's cache valid, and
    // the fog the other way round.
    for (uint32_t chan = 0; chan < 2; ++chan)
    {
        vrxSetChanAmbientColor(chan, GXColor{255, 255, 255, 255});
        vrxSetChanMaterialColor(chan, GXColor{1, 2, 3, 4});
        // Lit with five lights, so neither control can equal PLAIN_VERTEX_CONTROL by chance, and a
        // channel the technique leaves alone is told apart from one it sets.
        vrxSetChanControl(chan, 1, 0x1F, GX_DF_CLAMP, GX_AF_SPOT);
    }
    vrxSetNumChans(2);
    // Any value but -1 would do. The set-up overwrites the channels, so it must reset this index;
    // otherwise the next lit model with the same setting would take its lighting as already
    // loaded.
    lastLightSettingIndex = 7;
    Dvar_SetBool(r_fog, true);
    g_fogSet = 1;
    // Starts as the opposite of what the technique should leave, so a set-up that does not touch
    // the fog fails. The fog type on the next line is reversed for the same reason.
    g_fogObjectDisable = c.fogged ? 1 : 0;
    VGX::SetFogType(c.fogged ? GX_FOG_NONE : GX_FOG_EXP);

    const GfxMatrix world = Translation(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(c.setup(Context(), &world, 1));
    EXPECT_EQ(lastLightSettingIndex, -1);
    EXPECT_EQ(g_fogObjectDisable, c.fogged ? 0 : 1);

    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), c.stages);
    EXPECT_EQ(tevdump::TexGens(s), c.coords);
    EXPECT_EQ(tevdump::FogType(s), c.fogged ? GX_FOG_EXP : GX_FOG_NONE);
    const Lines chans = tevdump::Channels(s);
    ASSERT_EQ(chans.size(), 1u);
    // The first 51 characters end after "mat vtx " and the last 16 are the ambient colour. What
    // lies between them is not compared.
    EXPECT_EQ(chans[0].substr(0, 51), "chan 0: unlit lights 0x00 diffuse 0 attn 2 mat vtx ");
    EXPECT_EQ(chans[0].substr(chans[0].size() - 16), "amb reg 00000000");
    // The registers are read directly for both channels, because the dump above lists just the one
    // channel in use.
    for (int chan = 0; chan < 2; ++chan)
    {
        SCOPED_TRACE(chan);
        const ChannelRegs r = Channel(s, chan);
        const bool plain = chan < c.channels;
        // Comparing the equality itself with plain tests both directions: a channel in use must be
        // plain, and one outside the count must not have been changed to plain.
        EXPECT_EQ(r.color == PLAIN_VERTEX_CONTROL, plain);
        EXPECT_EQ(r.alpha == PLAIN_VERTEX_CONTROL, plain);
        EXPECT_EQ(r.ambient == 0u, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Techniques, TechUnlitProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& p)
                         { return std::string(p.param.name); });

// ---- konst colours ----------------------------------------------------------------------------------

TEST_F(TechUnlitTest, ObjectiveKonstTurnsOncePerSecond)
{
    // At 1 the konst is 0.8 of full and at -1 it is 0.2, with blue at half of that. 0.1 * 255 =
    // 25.5 comes out as 25, so the conversion drops the fraction.
    const struct
    {
        float s;
        std::array<int, 4> konst;
    } cases[] = {{1.0f, {204, 204, 102, 204}}, {-1.0f, {51, 51, 25, 51}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.s);
        source.input.consts[18][0] = c.s;
        techObjective::ObjSetup(Context(), nullptr, 1);
        EXPECT_EQ(Konst(Pushed(), 0), c.konst);
    }
    // The texture plus the konst colour, clamped; the texture's alpha.
    GXHostTevInput in{};
    // The konst is still the second case's (51, 51, 25), so the sums are 100 + 51, 200 + 51 and 10
    // + 25. Alpha 77 passes through without the konst's 51.
    in.texel[0] = GXColor{100, 200, 10, 77};
    const GXColor out = GXHostEvaluateTev(Pushed(), in);
    EXPECT_EQ(out.r, 151);
    EXPECT_EQ(out.g, 251);
    EXPECT_EQ(out.b, 35);
    EXPECT_EQ(out.a, 77);
}

TEST_F(TechUnlitTest, MissingTechniqueTintsItsFirstTextureBetweenRedAndWhite)
{
    // Zero is the middle of the swing, so green and blue stand halfway between red's 0 and white's
    // 255: 127.5, cut to 127.
    source.input.consts[18][0] = 0.0f;
    missingTech::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(Konst(s, 0), (std::array<int, 4>{255, 127, 127, 255}));
    GXHostTevInput in{};
    // The konst multiplies the texel, so a blue of 0 stays 0 whatever the tint, and the 90 shows
    // that alpha comes from the texture and not from the konst's 255.
    in.texel[0] = GXColor{255, 255, 0, 90};
    const GXColor out = GXHostEvaluateTev(s, in);
    EXPECT_EQ(out.r, 255);
    EXPECT_EQ(out.b, 0);
    EXPECT_EQ(out.a, 90);
}

TEST_F(TechUnlitTest, ParticleKonstIsTheCloudColourHeldToAByte)
{
    // Red 2.0 would be 510 and is held at 255, while 0.5 * 255 = 127.5 becomes 127. The additive
    // variant is used, and its extra stage leaves the konst unchanged.
    const float color[4] = {2.0f, 0.5f, 0.0f, 1.0f};
    memcpy(source.input.consts[17], color, sizeof(color));
    const GfxMatrix world = Translation(0.0f, 0.0f, 0.0f);
    techParticleCloud<1>::ObjSetup(Context(), &world, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(Konst(s, 0), (std::array<int, 4>{255, 127, 0, 255}));
    EXPECT_EQ(tevdump::Stages(s).size(), 2u);
}

TEST_F(TechUnlitTest, WaterKonstAlphaIsTheOpacityItself)
{
    // The colour is scaled by 255 but the opacity is already in byte units, so 128 stays 128 and
    // 0.5 is cut to 0 instead of becoming 127.
    const struct
    {
        float opacity;
        int alpha;
    } cases[] = {{128.0f, 128}, {0.5f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.opacity);
        ConstMaterial m;
        m.Add("waterColor", 1.0f, 0.5f, 0.0f, 0.0f);
        m.Add("waterOpacity", c.opacity, 0.0f, 0.0f, 0.0f);
        state.material = &m.material;
        techWater::ObjSetup(Context(), nullptr, 1);
        EXPECT_EQ(Konst(Pushed(), 0), (std::array<int, 4>{255, 127, 0, c.alpha}));
    }
}

// A material's values are outside data: one past a byte's range is held at its end, not wrapped.
TEST_F(TechUnlitTest, WaterKonstOutOfRangeIsHeldToAByte)
{
    ConstMaterial m;
    // Scaled, these are 510, -255 and 127.5, giving 255, 0 and 127. The opacity of 300 also ends
    // at 255; keeping just its low byte would have given 44.
    m.Add("waterColor", 2.0f, -1.0f, 0.5f, 0.0f);
    m.Add("waterOpacity", 300.0f, 0.0f, 0.0f, 0.0f);
    state.material = &m.material;
    techWater::ObjSetup(Context(), nullptr, 1);
    EXPECT_EQ(Konst(Pushed(), 0), (std::array<int, 4>{255, 0, 127, 255}));
}

// Layer 1 tinted, blended towards map 2 by map 0's alpha, then tinted by the vertex colour; the alpha the
// opacity times the vertex alpha.
TEST_F(TechUnlitTest, WaterBlendsTheTintedLayerTowardsMapTwoByLayerZerosAlpha)
{
    ConstMaterial m;
    m.Add("waterColor", 1.0f, 1.0f, 1.0f, 0.0f);
    m.Add("waterOpacity", 128.0f, 0.0f, 0.0f, 0.0f);
    state.material = &m.material;
    techWater::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    const GXColor layer1{255, 0, 0, 0};
    const GXColor map2{0, 255, 0, 0};
    for (uint8_t mask : {uint8_t(0), uint8_t(255)})
    {
        SCOPED_TRACE(int(mask));
        GXHostTevInput in{};
        // Texels go by stage: stage 0 samples map 1, stage 1 samples map 0, and stages 2 and 3
        // sample map 2. So the mask belongs in texel[1], although it comes from map 0.
        in.texel[0] = layer1;
        // Map 0's full blue must not show in the result: stage 2 blends from REG0 and takes just
        // the alpha of stage 1.
        in.texel[1] = GXColor{0, 0, 255, mask};
        in.texel[2] = map2;
        in.texel[3] = map2;
        // White keeps the last stage's tint neutral and leaves the alpha at the opacity, 128 * 1.
        in.raster[0] = GXColor{255, 255, 255, 255};
        const GXColor out = GXHostEvaluateTev(s, in);
        EXPECT_EQ(out.r, mask ? 0 : 255);
        EXPECT_EQ(out.g, mask ? 255 : 0);
        EXPECT_EQ(out.b, 0);
        EXPECT_EQ(out.a, 128);
    }
}

TEST_F(TechUnlitTest, MissingWaterConstantsReadAsZero)
{
    // The time is not zero, so the identity matrices below prove that the scroll rate was read as
    // zero. The material is the fixture's empty one.
    source.input.consts[18][3] = 10.0f;
    techWater::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(Konst(s, 0), (std::array<int, 4>{0, 0, 0, 0}));
    for (uint32_t mtx : {30u, 33u})
    {
        EXPECT_EQ(MatrixRow(s, mtx, 0), (Row{1, 0, 0, 0}));
        EXPECT_EQ(MatrixRow(s, mtx, 1), (Row{0, 1, 0, 0}));
    }
}

TEST_F(TechUnlitTest, WaterLayersScrollApartWithoutWrapping)
{
    ConstMaterial m;
    // The first two values scroll matrix 30 and the last two matrix 33. After 10 seconds they give
    // 5, -2.5, 1.25 and 20; whole turns are kept here, while the sub-layer scroll drops them.
    m.Add("waterScroll", 0.5f, -0.25f, 0.125f, 2.0f);
    state.material = &m.material;
    source.input.consts[18][3] = 10.0f;
    techWater::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(MatrixRow(s, 30, 0), (Row{1, 0, 0, 5}));
    EXPECT_EQ(MatrixRow(s, 30, 1), (Row{0, 1, 0, -2.5f}));
    EXPECT_EQ(MatrixRow(s, 33, 0), (Row{1, 0, 0, 1.25f}));
    EXPECT_EQ(MatrixRow(s, 33, 1), (Row{0, 1, 0, 20}));
}

// ---- world matrices and scrolling -----------------------------------------------------------------------

TEST_F(TechUnlitTest, SkyScrollsWithGameTimeAndIsPushedFarOut)
{
    ConstMaterial m;
    m.Add("uvScroll", 0.01f, 0.0f, 0.0f, 0.0f);
    state.material = &m.material;
    // 0.01 per second * 250 seconds = 2.5, again without wrapping.
    source.input.consts[18][3] = 250.0f;
    const GfxMatrix world = Translation(1.0f, 2.0f, 3.0f);
    techSky<0>::ObjSetup(Context(), &world, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(MatrixRow(s, 30, 0), (Row{1, 0, 0, 2.5f}));
    EXPECT_EQ(MatrixRow(s, 30, 1), (Row{0, 1, 0, 0}));
    // The world z of 3 is scaled by 100 and its sign turned, giving -300, and the z axis is scaled
    // in the same way to -100.
    EXPECT_EQ(MatrixRow(s, 0, 2), (Row{0, 0, -100, -300}));

    // The separate alpha texture and the colour texture scroll together, each through its own copy.
    techSky<1>::ObjSetup(Context(), &world, 1);
    const GXHostState& s1 = Pushed();
    EXPECT_EQ(MatrixRow(s1, 30, 0), (Row{1, 0, 0, 2.5f}));
    EXPECT_EQ(MatrixRow(s1, 33, 0), (Row{1, 0, 0, 2.5f}));
}

TEST_F(TechUnlitTest, ParticleCloudCornersFromTheWorldMatrix)
{
    const float axes[4] = {1, 0, 0, 1};
    memcpy(source.input.consts[55], axes, sizeof(axes));
    const GfxMatrix world = Translation(5.0f, 6.0f, 7.0f);
    techParticleCloud<0>::ObjSetup(Context(), &world, 1);
    const GXHostState& s = Pushed();
    // The centre (5, 6) with offsets of one unit: (-1, -1), (-1, 1), (1, -1) and (1, 1). Each
    // corner has its own position matrix, at rows 0, 3, 6 and 9, so the order matters: it decides
    // which corner a vertex gets.
    const float expected[4][2] = {{4, 5}, {4, 7}, {6, 5}, {6, 7}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(MatrixRow(s, 3 * i, 0), (Row{1, 0, 0, expected[i][0]}));
        EXPECT_EQ(MatrixRow(s, 3 * i, 1), (Row{0, 1, 0, expected[i][1]}));
        EXPECT_EQ(MatrixRow(s, 3 * i, 2), (Row{0, 0, -1, -7}));
    }
}

// The draw path passes no matrix while the loaded one is current; the corners still follow this cloud's
// axes, from the world matrix the source state holds, which is not marked changed.
TEST_F(TechUnlitTest, ParticleCloudWithoutAMatrixUsesTheSourcesWorldMatrix)
{
    source.matrices.matrix[0] = Translation(5.0f, 6.0f, 7.0f);
    const float axes[4] = {0, 1, 1, 0};
    // The axes are exchanged compared with the test above, so the second and third corners change
    // places. Corners left over from other axes would therefore show.
    memcpy(source.input.consts[55], axes, sizeof(axes));
    // Copied before the set-up runs, so that the comparisons at the end can show that reading the
    // source's matrix raised no version or stamp.
    unsigned short versions[CODE_MATRIX_FAMILY_COUNT];
    memcpy(versions, source.matrixVersions, sizeof(versions));
    const unsigned short stamp = source.constVersions[CONST_SRC_FIRST_CODE_MATRIX];

    techParticleCloud<1>::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    // Offsets (-1, -1), (1, -1), (-1, 1), (1, 1).
    const float expected[4][2] = {{4, 5}, {6, 5}, {4, 7}, {6, 7}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(MatrixRow(s, 3 * i, 0)[3], expected[i][0]);
        EXPECT_EQ(MatrixRow(s, 3 * i, 1)[3], expected[i][1]);
    }
    EXPECT_EQ(memcmp(versions, source.matrixVersions, sizeof(versions)), 0);
    EXPECT_EQ(source.constVersions[CONST_SRC_FIRST_CODE_MATRIX], stamp);
}

TEST_F(TechUnlitTest, OceanLayersScaledAndPlacedByTheObjectsWorldPosition)
{
    ConstMaterial m;
    // The first two values belong to layer 0 and the last two to layer 1, which stays at zero
    // here.
    m.Add("waterLayerScale0", 1.0f, 2.0f, 0.0f, 0.0f);
    m.Add("waterScroll0", 0.1f, 0.0f, 0.0f, 0.0f);
    state.material = &m.material;
    source.input.consts[18][3] = 10.0f;
    // World (100, 50): the matrix is eye-relative.
    source.eyeOffset[0] = 40.0f;
    // World position is the matrix translation plus this offset: 60 + 40 = 100 and 20 + 30 = 50.
    // Layer 0 then moves by 100 * 1 + 0.1 * 10 = 101 in x and 50 * 2 + 0 = 100 in y.
    source.eyeOffset[1] = 30.0f;
    const GfxMatrix world = Translation(60.0f, 20.0f, 0.0f);
    techOcean::ObjSetup(Context(), &world, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(MatrixRow(s, 30, 0), (Row{0.024414435f, 0, 0, 101}));
    EXPECT_EQ(MatrixRow(s, 30, 1), (Row{0, 0.04882887f, 0, 100}));
    EXPECT_EQ(MatrixRow(s, 30, 2), (Row{0, 0, 1, 0}));
    // Layer 1 has scale and scroll 0.
    EXPECT_EQ(MatrixRow(s, 33, 0), (Row{0, 0, 0, 0}));
}

TEST_F(TechUnlitTest, OceanWithoutAMatrixUsesTheSourcesWorldMatrix)
{
    ConstMaterial m;
    m.Add("waterLayerScale0", 1.0f, 2.0f, 0.0f, 0.0f);
    state.material = &m.material;
    source.eyeOffset[0] = 40.0f;
    source.eyeOffset[1] = 30.0f;
    source.matrices.matrix[0] = Translation(60.0f, 20.0f, 0.0f);
    const unsigned short version = source.matrixVersions[0];
    // Differs from the source's matrix on purpose. Taking the position from the loaded one would
    // give 9 + 40 = 49 in x instead of 100.
    const GfxMatrix loaded = Translation(9.0f, 9.0f, 9.0f);
    set_worldmat(&source, &loaded);
    techOcean::ObjSetup(Context(), nullptr, 1);
    const GXHostState& s = Pushed();
    EXPECT_EQ(MatrixRow(s, 30, 0)[3], 100.0f);
    EXPECT_EQ(MatrixRow(s, 30, 1)[3], 100.0f);
    // The loaded position matrix stays, and the world matrix is not marked changed.
    EXPECT_EQ(MatrixRow(s, 0, 0)[3], 9.0f);
    EXPECT_EQ(source.matrixVersions[0], version);
}

// A constant the material lacks reads as zero, and the ones after it in hash order are still found.
TEST_F(TechUnlitTest, OceanFindsItsConstantsPastOneTheMaterialLacks)
{
    source.input.consts[18][3] = 1.0f;
    for (int missing = 0; missing < techOcean::PARAM_COUNT; ++missing)
    {
        SCOPED_TRACE(missing);
        // The loop counts in hash order, so the gap moves from the first entry of the sorted list
        // to the last; this turns the position into the index of the parameter's name.
        const unsigned int lacked = techOcean::sortedParamIndex[missing];
        ConstMaterial m;
        for (unsigned int i = 0; i < unsigned(techOcean::PARAM_COUNT); ++i)
            if (i != lacked)
                m.Add(techOcean::OceanParamNames[i], 1.0f, 1.0f, 1.0f, 1.0f);
        state.material = &m.material;
        techOcean::ObjSetup(Context(), nullptr, 1);
        const GXHostState& s = Pushed();
        for (int layer = 0; layer < 4; ++layer)
        {
            SCOPED_TRACE(layer);
            const uint32_t mtx = 30 + 3 * uint32_t(layer);
            // Parameters 0 and 1 are scales and 2 and 3 scrolls, each serving two layers. Without
            // parameter 1, layers 2 and 3 get scale 0; without parameter 2, layers 0 and 1 do not
            // scroll, and everything else keeps its value.
            const bool scaled = lacked != unsigned(layer / 2);
            const bool scrolled = lacked != unsigned(2 + layer / 2);
            EXPECT_EQ(MatrixRow(s, mtx, 0)[0], scaled ? OCEAN_SCALE : 0.0f);
            EXPECT_EQ(MatrixRow(s, mtx, 1)[3], scrolled ? 1.0f : 0.0f);
        }
    }
}

// ---- hashes and binding ----------------------------------------------------------------------------------

TEST_F(TechUnlitTest, NameHashesOfTheStaticInitialiser)
{
    std::vector<unsigned int> names;
    for (int j = 0; j < techOcean::PARAM_COUNT; ++j)
    {
        SCOPED_TRACE(j);
        if (j > 0)
        {
            // Strictly ascending, since a constant fetch that walks the material's table once
            // would miss entries that are out of order.
            EXPECT_LT(techOcean::paramsHash[j - 1], techOcean::paramsHash[j]);
        }
        const unsigned int i = techOcean::sortedParamIndex[j];
        // Has to stop the test on failure, because the value is used as an index into the name
        // array below.
        ASSERT_LT(i, unsigned(techOcean::PARAM_COUNT));
        names.push_back(i);
        EXPECT_EQ(techOcean::paramsHash[j], R_HashString(techOcean::OceanParamNames[i]));
    }
    std::sort(names.begin(), names.end());
    // Sorted, the indices must be 0 to 3, which shows that no parameter is listed twice or left
    // out.
    EXPECT_EQ(names, (std::vector<unsigned int>{0, 1, 2, 3}));
    EXPECT_EQ(techWater::scrollHash, R_HashString("waterScroll"));
    EXPECT_EQ(techWater::colorHash, R_HashString("waterColor"));
    EXPECT_EQ(techWater::opacityHash, R_HashString("waterOpacity"));
    EXPECT_EQ(techSky<0>::instance.uvScrollHash, R_HashString("uvScroll"));
    EXPECT_EQ(techSky<1>::instance.uvScrollHash, R_HashString("uvScroll"));
}

TEST_F(TechUnlitTest, NamesBindTheUnlitSetUps)
{
    // Names that begin alike must still be told apart: "vertcol_simple2d" binds the 2D set-up and
    // not that of "vertcol_simple", and an "_sepa" ending selects the separate-alpha variant. An
    // unknown name gets the missing technique, so objSetup is not left null.
    const struct
    {
        const char* name;
        ObjectSetupFunc obj;
        MaterialSetupFunc mat;
    } cases[] = {
        {"distortion_scale_zfeather_fog", &techInvisible::ObjSetup, nullptr},
        {"vertcol_simple", &techVertcol<0, 0>::ObjSetup, nullptr},
        {"effect_add_fog", &techVertcol<1, 0>::ObjSetup, nullptr},
        {"effect_fog_sepa", &techVertcol<0, 1>::ObjSetup, nullptr},
        {"particle_cloud_outdoor_add", &techParticleCloud<1>::ObjSetup, nullptr},
        {"particle_cloud", &techParticleCloud<0>::ObjSetup, nullptr},
        {"objective_base_nc_m", &techObjective::ObjSetup, nullptr},
        {"sky_nc_sepa", &techSky<1>::ObjSetup, nullptr},
        {"sky_noncubemap", &techSky<0>::ObjSetup, nullptr},
        {"water_dynamic_custom_wii_m", &techOcean::ObjSetup, nullptr},
        {"water_custom_wii_nc", &techWater::ObjSetup, nullptr},
        {"vertcol_simple2d_sepa", &tech2d<1>::ObjSetup, nullptr},
        {"vertcol_simple2d", &tech2d<0>::ObjSetup, nullptr},
        {"shadowcookie_caster_nc", &techModelShadowCaster::ObjSetup, &techModelShadowCaster::MatSetup},
        {"no_such_technique", &missingTech::ObjSetup, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Just the name is filled in; both set-up pointers start null, so what the checks read was
        // put there by the two load calls.
        MaterialTechnique t = {c.name, 0, 0, nullptr, nullptr, nullptr};
        Load_MatSetupMaterialTechniqueWii(&t.matSetup, &t);
        Load_ObjSetupMaterialTechniqueWii(&t.objSetup, &t);
        EXPECT_EQ(t.objSetup, c.obj);
        EXPECT_EQ(t.matSetup, c.mat);
    }
    EXPECT_EQ(missingTechObjSetup, &missingTech::ObjSetup);
}

TEST_F(TechUnlitTest, SetUpsTakeNoHeap)
{
    // Built with every constant the techniques look up and before counting starts, because its
    // vector allocates as it grows.
    ConstMaterial m;
    for (const char* name : techOcean::OceanParamNames)
        m.Add(name, 1.0f, 1.0f, 1.0f, 1.0f);
    m.Add("uvScroll", 0.1f, 0.2f, 0.0f, 0.0f);
    m.Add("waterScroll", 0.1f, 0.2f, 0.3f, 0.4f);
    m.Add("waterColor", 0.1f, 0.2f, 0.3f, 0.4f);
    m.Add("waterOpacity", 100.0f, 0.0f, 0.0f, 0.0f);
    state.material = &m.material;
    const GfxMatrix world = Translation(1.0f, 2.0f, 3.0f);
    HeapCount_Start();
    for (const ProgramCase& c : kPrograms)
    {
        // Run with and without a matrix, since a null one makes the ocean and the particle clouds
        // take the world matrix from the source state, a different path.
        c.setup(Context(), &world, 1);
        c.setup(Context(), nullptr, 1);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
