// The texture-layer stages as the pipe decodes them after a push: stages, coordinates with their range
// bias, swap tables and maps used; the sub-layer scroll matrices; the ordered constant fetch.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "database/xasset.h"
#include "render/r_utils.h"
#include "render_back/rb_tech_tev.h"
#include "support/tev_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Lines = std::vector<std::string>;

// The names are hashed again for each test, since the sub-layer tests build their materials from
// R_HashString values that must equal the hashes the set-up code looks for.
class TechTevTest : public GxStateTest
{
  protected:
    void SetUp() override
    {
        GxStateTest::SetUp();
        HashConstantAndTextureNames();
    }
};

struct LayerCase
{
    const char* name;
    // Takes the map counter by reference: it goes in as 0 and comes out as the number of texture
    // maps the layers used. The two layer calls of a case must share it, or the second would start
    // again at map 0.
    std::function<void(int& texmap)> build;
    Lines stages;
    Lines coords;
    // Compared with vrxNumSwapTables and also used as the number of tables to dump, so swaps must
    // hold this many lines. One layer needs none; two layers need the identity table plus one,
    // three need the identity plus two.
    int swapTables;
    Lines swaps;
    int texmap;
};

// Each stage reads C(a, b, c, d), which the hardware works out as d + a * (1 - c) + b * c. So
// C(C0, TEXC, CPREV, ZERO) blends from REG0 to the texture by the previous result, and C(ZERO,
// TEXC, RASC, ZERO) is texture times vertex colour. In "swap 1/0" the first number is the table
// applied to the vertex colour and the second the one applied to the texture.
const LayerCase kLayerCases[] = {
    {"OneLayerPlain",
     [](int& t) { SetInitialTextureLayerStates(t, 1, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV); },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias"},
     0,
     {},
     1},
    {"OneLayerSeparateAlphaVertexColour",
     [](int& t) { SetInitialTextureLayerStates(t, 1, 0x800, true, false, 0.0f, false, GFX_TEV_DEST_PREV); },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, TEXA, RASA, ZERO) -> PREV",
      "stage 1: map 1 coord 1 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, TEXA, APREV, ZERO) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX0 mtx 60 bias"},
     0,
     {},
     2},
    {"OneLayerLightGridModulates",
     [](int& t) { SetInitialTextureLayerStates(t, 1, 0, false, false, 0.0f, true, GFX_TEV_DEST_REG1); },
     {"stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> REG1 | A(ZERO, TEXA, RASA, ZERO) -> REG1"},
     {"coord 0: TEX0 mtx 60 bias"},
     0,
     {},
     1},
    {"OneLayerScrolled",
     [](int& t) { SetInitialTextureLayerStates(t, 1, 0, false, true, 0.25f, false, GFX_TEV_DEST_PREV); },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV"},
     {"coord 0: TEX0 mtx 30 bias"},
     0,
     {},
     1},
    {"TwoLayers",
     [](int& t)
     {
         // Layer 0 goes to REG0 although PREV is asked for, because stage 1 needs PREV for layer
         // 1's weight and stage 2 reads the base back as C0 and A0. The requested destination
         // applies to the last layer's stage.
         SetInitialTextureLayerStates(t, 2, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
         SetAdditionalTextureLayerStates(t, 2, 0, GFX_TEV_DEST_PREV);
     },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, ZERO, ZERO, TEXA) -> REG0",
      "stage 1: map 1 coord 1 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 2: map 1 coord 1 | C(C0, TEXC, CPREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, A0) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60"},
     2,
     {"swap 0: r g b a", "swap 1: g g g g"},
     2},
    {"ThreeLayers",
     [](int& t)
     {
         // Stage 2 writes its blend back to REG0 so that stage 4 can use it as the base for layer
         // 2. Swap table 1 spreads vertex green over the channels and table 2 vertex red, which
         // gives layers 1 and 2 separate weights from one vertex colour.
         SetInitialTextureLayerStates(t, 3, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
         SetAdditionalTextureLayerStates(t, 3, 0, GFX_TEV_DEST_PREV);
     },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, ZERO, ZERO, TEXA) -> REG0",
      "stage 1: map 1 coord 1 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 2: map 1 coord 1 | C(C0, TEXC, CPREV, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, A0) -> REG0",
      "stage 3: map 2 coord 2 swap 2/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 4: map 2 coord 2 | C(C0, TEXC, CPREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, A0) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX1 mtx 60", "coord 2: TEX2 mtx 60"},
     3,
     {"swap 0: r g b a", "swap 1: g g g g", "swap 2: r r r r"},
     3},
    {"ThreeLayersEachWithSeparateAlpha",
     [](int& t)
     {
         // 0x3800 is 0x800 + 0x1000 + 0x2000, one bit for each of the three layers, so each takes
         // two maps and the counter ends at 6. The base multiplies its two alphas in stage 1.
         // Later layers take the alpha map just for the weight, which is why that stage comes
         // first, with map 2 on coord 3 and map 3 on coord 2; both coordinates come from TEX1.
         SetInitialTextureLayerStates(t, 3, 0x3800, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
         SetAdditionalTextureLayerStates(t, 3, 0x3800, GFX_TEV_DEST_PREV);
     },
     {"stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, CPREV) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV",
      "stage 1: map 1 coord 1 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, TEXA, APREV, ZERO) -> REG0",
      "stage 2: map 2 coord 3 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 3: map 3 coord 2 | C(C0, TEXC, CPREV, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, A0) -> REG0",
      "stage 4: map 4 coord 5 swap 2/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, ZERO, ZERO, APREV) -> "
      "PREV",
      "stage 5: map 5 coord 4 | C(C0, TEXC, CPREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, A0) -> PREV"},
     {"coord 0: TEX0 mtx 60 bias", "coord 1: TEX0 mtx 60 bias", "coord 2: TEX1 mtx 60",
      "coord 3: TEX1 mtx 60", "coord 4: TEX2 mtx 60", "coord 5: TEX2 mtx 60"},
     3,
     {"swap 0: r g b a", "swap 1: g g g g", "swap 2: r r r r"},
     6},
};

class TechTevLayerTest : public TechTevTest, public ::testing::WithParamInterface<LayerCase>
{
};

TEST_P(TechTevLayerTest, StagesCoordinatesSwapsAndMaps)
{
    const LayerCase& c = GetParam();
    vrxClearGP();
    // The map numbers in the expected stages count up from this value, so it has to start at 0
    // together with the cleared stage and coordinate counts.
    int texmap = 0;
    c.build(texmap);
    EXPECT_EQ(texmap, c.texmap);
    EXPECT_EQ(int(vrxNumSwapTables), c.swapTables);
    // The counters above are read directly, but the register checks below need the push first:
    // they compare what the pipe decoded, not what was asked for.
    const GXHostState& s = Pushed();
    EXPECT_EQ(tevdump::Stages(s), c.stages);
    EXPECT_EQ(tevdump::TexGens(s), c.coords);
    EXPECT_EQ(tevdump::SwapTables(s, c.swapTables), c.swaps);
}

// GoogleTest builds the test names from this string, so the names in the table must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Layers, TechTevLayerTest, ::testing::ValuesIn(kLayerCases),
                         [](const ::testing::TestParamInfo<LayerCase>& p)
                         { return std::string(p.param.name); });

// The scroll moves v by the scroll value: row 1 of the coordinate's matrix carries it as translation.
TEST_F(TechTevTest, ScrollMatrixMovesVByTheScrollValue)
{
    vrxClearGP();
    int texmap = 0;
    SetInitialTextureLayerStates(texmap, 1, 0, false, true, 0.25f, false, GFX_TEV_DEST_PREV);
    const GXHostState& s = Pushed();
    // A matrix-memory row is four words. GX_TEXMTX0 is row 30, so the matrix starts at word 120
    // and at(1, 3) reads word 127.
    const uint32_t row = GX_TEXMTX0 * 4;
    auto at = [&](int r, int c)
    {
        float f;
        memcpy(&f, &s.xfMemory[row + uint32_t(r * 4 + c)], 4);
        return f;
    };
    EXPECT_EQ(at(0, 0), 1.0f);
    EXPECT_EQ(at(0, 3), 0.0f);
    EXPECT_EQ(at(1, 1), 1.0f);
    EXPECT_EQ(at(1, 3), 0.25f);
}

// A stage's weight alpha left as the cache held it would overwrite the base alpha in REG0 whenever an
// earlier set-up put a REG0 alpha combiner at that stage.
TEST_F(TechTevTest, LayerStagesKeepNoCombinerOfAnEarlierSetUp)
{
    vrxClearGP();
    int texmap = 0;
    // With a separate alpha on layer 0, stage 1 holds the base's colour map and writes alpha to
    // REG0, as in the ThreeLayersEachWithSeparateAlpha row. That is the combiner the second set-up
    // must replace at the same stage.
    SetInitialTextureLayerStates(texmap, 2, 0x800, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    SetAdditionalTextureLayerStates(texmap, 2, 0x800, GFX_TEV_DEST_PREV);
    // Called for its effect: the first set-up has to reach the pipe before the second is built, or
    // there would be no earlier combiner to leave behind.
    Pushed();

    vrxClearGP();
    texmap = 0;
    SetInitialTextureLayerStates(texmap, 2, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    SetAdditionalTextureLayerStates(texmap, 2, 0, GFX_TEV_DEST_PREV);
    const Lines stages = tevdump::Stages(Pushed());
    // One stage for the base and two for layer 1. The assertion stops the test before stages[1]
    // could be read out of range.
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[1], "stage 1: map 1 coord 1 swap 1/0 | C(ZERO, RASC, TEXA, ZERO) -> PREV | A(ZERO, "
                         "ZERO, ZERO, APREV) -> PREV");
}

// The range-bias bit stays with its coordinate through later pushes and is sent only when it changes.
TEST_F(TechTevTest, RangeBiasSetOnceAndKept)
{
    vrxClearGP();
    int texmap = 0;
    SetInitialTextureLayerStates(texmap, 1, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    // 0x30 and 0x31 are the two size registers of coordinate 0, and 0x10000 is the bias bit in
    // both.
    EXPECT_EQ(BpState(0x30) & 0x10000u, 0x10000u);
    EXPECT_EQ(BpState(0x31) & 0x10000u, 0x10000u);
    // The result is dropped on purpose: this takes the first set-up's loads away, so the loop
    // below sees just what the second one sends.
    Loads();

    vrxClearGP();
    texmap = 0;
    SetInitialTextureLayerStates(texmap, 1, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    for (const Load& l : Loads())
        EXPECT_FALSE(l.kind == GX_HOST_KIND_BP && (l.address == 0x30 || l.address == 0x31));
}

// ---- the sub-layer --------------------------------------------------------------------------------

struct SublayerMaterial
{
    MaterialConstantDef constants[2]{};
    MaterialTextureDef textures[2]{};
    // Holds bare pointers to the two arrays above once the test has wired them, so the struct must
    // stay in place: a copy would still point at the first one's arrays.
    Material material{};
};

// Constant lookups walk the table in ascending hash order, and the order in which a test writes
// its names says nothing about the order of their hashes.
void SortConstants(MaterialConstantDef* c, int n)
{
    std::sort(c, c + n, [](const auto& a, const auto& b) { return a.nameHash < b.nameHash; });
}

TEST_F(TechTevTest, SublayerStagesAndScrollAtTenSeconds)
{
    SublayerMaterial m;
    // Rates per second, taken at the 10 seconds set below: base 0.05 * 10 = 0.5 and -0.12 * 10 =
    // -1.2, multiply 0.5 * 10 = 5 and 0.25 * 10 = 2.5. Whole turns are then dropped, which leaves
    // 0.5, about -0.2, 0 and 0.5.
    m.constants[0] = {R_HashString("subLayerBaseScroll"), "", {0.05f, -0.12f, 0.0f, 0.0f}};
    m.constants[1] = {R_HashString("subLayerMultiplyScroll"), "", {0.5f, 0.25f, 0.0f, 0.0f}};
    SortConstants(m.constants, 2);
    m.textures[0].nameHash = R_HashString("colorMap");
    m.textures[1].nameHash = R_HashString("subLayerBaseTexture");
    m.material.constantCount = 2;
    m.material.constantTable = m.constants;
    m.material.textureCount = 2;
    m.material.textureTable = m.textures;
    state.material = &m.material;
    source.input.consts[18][3] = 10.0f;

    vrxClearGP();
    int texmap = 0;
    // The plain layer goes first and takes stage 0, map 0 and coord 0, so the sub-layer's stages,
    // maps and coordinates start at 1.
    SetInitialTextureLayerStates(texmap, 1, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    GfxCmdBufContext context = Context();
    SetSublayerScrollStates(&context);
    const GXHostState& s = Pushed();
    // The multiply texture is missing: its stage samples nothing.
    EXPECT_EQ(
        tevdump::Stages(s),
        (Lines{
            "stage 0: map 0 coord 0 | C(ZERO, ZERO, ZERO, TEXC) -> PREV | A(ZERO, ZERO, ZERO, TEXA) -> PREV",
            "stage 1: map 1 coord 1 | C(ZERO, ZERO, ZERO, TEXC) -> REG0 | A(ZERO, ZERO, ZERO, APREV) -> PREV",
            "stage 2: no texture | C(ZERO, TEXC, C0, ZERO) -> REG0 | A(ZERO, ZERO, ZERO, APREV) -> PREV",
            "stage 3: no texture | C(C0, CPREV, APREV, ZERO) -> PREV | A(ZERO, ZERO, ZERO, KONST) -> PREV ka "
            "29"}));
    // A texture matrix fills three rows, so the second scroll starts at row 33. The multiply layer
    // keeps its coordinate and matrix even though it has no texture to sample.
    EXPECT_EQ(tevdump::TexGens(s),
              (Lines{"coord 0: TEX0 mtx 60 bias", "coord 1: TEX0 mtx 30", "coord 2: TEX0 mtx 33"}));
    // Stage 3 takes its alpha from konst selection 29, which is the alpha of konst 1, so this 255
    // is what makes the result opaque.
    EXPECT_EQ(s.konst[1][0], 255);
    EXPECT_EQ(s.konst[1][3], 255);

    auto translation = [&](uint32_t mtx, int r)
    {
        float f;
        memcpy(&f, &s.xfMemory[mtx * 4 + uint32_t(r * 4 + 3)], 4);
        return f;
    };
    EXPECT_EQ(translation(30, 0), 0.5f);
    // The product in single precision, its remainder keeping the sign: about -0.2.
    const float product = -0.12f * 10.0f;
    // fmod keeps the sign of the product; wrapping with floor would give about 0.8 instead. The
    // exact comparison holds because the test repeats the same single-precision multiplication,
    // while the next check ties the result to a plain number.
    EXPECT_EQ(translation(30, 1), std::fmod(product, 1.0f));
    EXPECT_NEAR(translation(30, 1), -0.2f, 1e-6f);
    EXPECT_EQ(translation(33, 0), 0.0f); // 5 whole turns
    EXPECT_EQ(translation(33, 1), 0.5f);
}

TEST_F(TechTevTest, SublayerWithoutScrollConstantsDoesNotScroll)
{
    Material material{};
    state.material = &material;
    // A time other than zero is needed here: at 0 seconds a wrongly read scroll rate would also
    // give a translation of 0.
    source.input.consts[18][3] = 10.0f;
    vrxClearGP();
    GfxCmdBufContext context = Context();
    SetSublayerScrollStates(&context);
    const GXHostState& s = Pushed();
    for (uint32_t mtx : {30u, 33u})
        for (int r = 0; r < 2; ++r)
        {
            float f;
            memcpy(&f, &s.xfMemory[mtx * 4 + uint32_t(r * 4 + 3)], 4);
            EXPECT_EQ(f, 0.0f);
        }
}

// ---- the ordered constant fetch -------------------------------------------------------------------

TEST_F(TechTevTest, ConstArrayFindsConstantsAfterOneTheMaterialLacks)
{
    MaterialConstantDef constants[3] = {
        {100, "", {1, 1, 1, 1}}, {200, "", {2, 2, 2, 2}}, {400, "", {4, 4, 4, 4}}};
    Material material{};
    material.constantCount = 3;
    material.constantTable = constants;
    const unsigned int hashes[4] = {100, 200, 300, 400};
    // The value for hashes[k] goes to out[indices[k]], so these reversed indices put 100 in
    // out[3], 200 in out[2], 300 in out[1] and 400 in out[0]. The hashes themselves must ascend,
    // as the table does.
    const unsigned int indices[4] = {3, 2, 1, 0};
    Vector4 out[4];
    // The 9s show whether a slot was written: a missing constant must be stored as zero, not left
    // as it was.
    for (Vector4& v : out)
        v = {{9, 9, 9, 9}};
    GetConstArray(&material, 4, indices, hashes, out);
    EXPECT_EQ(out[3].v[0], 1.0f);
    EXPECT_EQ(out[2].v[0], 2.0f);
    EXPECT_EQ(out[1].v[0], 0.0f); // missing: zero
    EXPECT_EQ(out[0].v[0], 4.0f); // found past the missing one
}

TEST_F(TechTevTest, ConstArrayMissingLastAndSkippedExtraConstants)
{
    // 50 lies before the first wanted hash and 150 between the two, so both must be stepped over.
    // 500 lies past the end of the table, where the walk runs out of constants and still has to
    // write zero.
    MaterialConstantDef constants[3] = {
        {50, "", {5, 5, 5, 5}}, {100, "", {1, 1, 1, 1}}, {150, "", {7, 7, 7, 7}}};
    Material material{};
    material.constantCount = 3;
    material.constantTable = constants;
    const unsigned int hashes[2] = {100, 500};
    const unsigned int indices[2] = {0, 1};
    Vector4 out[2] = {{{9, 9, 9, 9}}, {{9, 9, 9, 9}}};
    GetConstArray(&material, 2, indices, hashes, out);
    EXPECT_EQ(out[0].v[3], 1.0f);
    EXPECT_EQ(out[1].v[3], 0.0f);
}
} // namespace

namespace
{

// Two layers through the pipe's TEV evaluator: vertex green times layer 1's alpha blends the base colour
// towards layer 1's, and the base alpha passes on; vertex red alone does not weight layer 1.
TEST_F(TechTevTest, TwoLayersBlendByVertexGreenTimesLayerAlpha)
{
    vrxClearGP();
    int texmap = 0;
    SetInitialTextureLayerStates(texmap, 2, 0, false, false, 0.0f, false, GFX_TEV_DEST_PREV);
    SetAdditionalTextureLayerStates(texmap, 2, 0, GFX_TEV_DEST_PREV);
    const GXHostState& s = Pushed();
    const GXColor base{200, 100, 50, 180};
    // Alpha 255 makes the weight equal to vertex green alone, and it differs from the base's 180,
    // so the output alpha shows which layer it came from.
    const GXColor layer1{10, 20, 250, 255};
    // With green at 0 the base stays even if red, blue and alpha are full. With green at 255 the
    // weight is 255, the colour becomes layer 1's, and alpha is still the base's 180.
    struct
    {
        GXColor vertex;
        GXColor expected;
    } cases[] = {
        {{0, 0, 0, 255}, {200, 100, 50, 180}},
        {{255, 0, 255, 255}, {200, 100, 50, 180}},
        {{0, 255, 0, 0}, {10, 20, 250, 180}},
    };
    for (const auto& c : cases)
    {
        GXHostTevInput in{};
        // Texels are given per stage, not per map: stages 1 and 2 both sample map 1, so layer 1's
        // colour is entered twice.
        in.texel[0] = base;
        in.texel[1] = layer1;
        in.texel[2] = layer1;
        in.raster[0] = c.vertex;
        const GXColor out = GXHostEvaluateTev(s, in);
        EXPECT_EQ(out.r, c.expected.r);
        EXPECT_EQ(out.g, c.expected.g);
        EXPECT_EQ(out.b, c.expected.b);
        EXPECT_EQ(out.a, c.expected.a);
    }
}
} // namespace
