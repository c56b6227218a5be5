// Screen quads and text in space as the pipe decodes them: the 2-D set-up opened once per run of 2-D
// commands and closed with back-face culling, the vertex-colour stage, the clamped radar line, the corners
// and texture coordinates of each quad writer, the full-screen quad in 2-D, the immediate primitives in
// vertex format 0, and the FIFO bytes and heap a quad costs.
#include "tests/render_back/rb_pass_fixture.h"

#include "render/r_backend_data.h"
#include "render/r_font.h"
#include "render/r_water_sim.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_rendercmds.h"
#include "support/backend_data.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Corner = std::array<float, 4>; // x, y, s, t

// Format 7's first attribute word sits at 0x70 + 7. The immediate test below reads the same word
// of format 0 at cp[0x70].
constexpr uint8_t CP_ADDR_VAT_A7 = 0x77;
// The register after the six projection parameters. The host state indexes the same registers
// without the 0x1000 base, so the tests read the type as xf[0x26] and the parameters from
// xf[0x20].
constexpr uint32_t XF_ADDR_PROJECTION_TYPE = 0x1026;
constexpr uint32_t GEN_MODE_CULL_SHIFT = 14;
// One colour channel, unlit, its colour from the vertex over a black transparent ambient.
const std::vector<std::string> kUnlitVertexChannel = {
    "chan 0: unlit lights 0x00 diffuse 0 attn 2 mat vtx 00000000 amb reg 00000000"};

// What the textured materials' unlit technique was asked, and the one stage it builds: the texture of map
// 0 times the vertex colour.
struct SetUpCalls
{
    int mat = 0;
    int obj = 0;
    // True when the material set-up had run more often than the object set-up at the moment the
    // latter was entered, so it shows the order within a draw and not just that both ran.
    bool matBeforeObj = false;
    const GfxMatrix* worldMat = nullptr;
    int nSurfaces = 0;
} calls;

// Counts its calls and builds no stage. The fixture leaves matSetup null, so a test that wants
// this one counted has to install it.
bool TestMatSetup(const GfxCmdBufContext&)
{
    ++calls.mat;
    return true;
}

// Records the arguments for the test, then builds the single stage that the stage dump is compared
// with.
bool TestObjSetup(const GfxCmdBufContext&, const GfxMatrix* worldMat, int nSurfaces)
{
    // Compared before the object count goes up. With one material call and no object call yet this
    // is 1 > 0, true; with no material call it is 0 > 0, false.
    calls.matBeforeObj = calls.mat > calls.obj;
    ++calls.obj;
    calls.worldMat = worldMat;
    calls.nSurfaces = nSurfaces;
    vrxBeginTevStage();
    vrxSelectTex(0, vrxSetTexCoordIdent(GX_TG_TEX0), VRX_COLOR0A0);
    // The dump shows this as C(ZERO, TEXC, RASC, ZERO). The stage computes d + (1 - c) * a + c *
    // b, so with a and d zero the texture times the vertex colour is left.
    vrxTevColorMul(VRX_TEVCHAN_TEX, VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    // Alpha comes from the texture alone, so the vertex alpha has no part in what this stage puts
    // out.
    vrxTevAlphaCopy(VRX_TEVCHAN_TEX, VRX_TEVCHAN_PREV);
    vrxEndTevStage();
    return true;
}

class DrawTest : public PassTest
{
  protected:
    // Leaves a material whose technique has an object set-up and no material set-up, and a log
    // with none of the set-up's own commands in it.
    void SetUp() override
    {
        PassTest::SetUp();
        vrxTevResetForTest();
        calls = {};
        technique.matSetup = nullptr;
        technique.objSetup = TestObjSetup;
        StartTwoD();
        // Pending state has to reach the log before the log is cleared. Written later, it would be
        // counted among the commands of the test, for instance by SetUpsOpened.
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    // An ASSERT that fails between Init2DQuadRender and Finish2DQuadRender returns from the test
    // with the run still open. The flag is global, so without this reset the next test would start
    // inside that run.
    void TearDown() override
    {
        isDrawing2D = false;
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // One 4 × 4 texture in the pipe's memory.
    void UseOneTexture(const char* materialName)
    {
        // The name is a parameter because the clamp test shows that the sampler chosen for a
        // stretch pic depends on it.
        material.info.name = materialName;
        UseTextures({1});
        GfxImage& image = images[0];
        image.texture.Width = 4;
        image.texture.Height = 4;
        image.texture.Levels = 1;
        image.texture.Data = memory.data();
        GXInitTexObj(&image.texture.texObj, memory.data(), 4, 4, GX_TF_I8, GX_REPEAT, GX_REPEAT, 0);
    }

    // Reduces a draw to what the 2-D tests compare: x, y and the first texture coordinate of each
    // vertex, in drawing order. Depth and colour are dropped.
    static std::vector<Corner> Corners(const GXHostCommand& draw)
    {
        std::vector<Corner> out;
        for (const GXHostVertex& v : GXHostGetVertices(draw))
            out.push_back({v.pos[0], v.pos[1], v.tex[0][0], v.tex[0][1]});
        return out;
    }
    // The shift binds tighter than the mask, so the word is shifted first: 0x8000 >> 14 is 2, and
    // & 3 keeps the two cull bits.
    static uint32_t Cull(const GXHostState& state) { return state.bp[0x00] >> GEN_MODE_CULL_SHIFT & 3; }
    // The 2-D set-ups opened since the log was cleared: each writes vertex format 7's words itself.
    static int SetUpsOpened()
    {
        // Commands still buffered would be missing from the log, so they are pushed out before the
        // count.
        GXFlush();
        int n = 0;
        // Each matching command adds 1. Counting does not clear the log, so the result grows over
        // a test: the lone-pic test reads 1 after its first draw and 2 after its second.
        for (const GXHostCommand& c : GXHostGetCommands())
            n += c.kind == GX_HOST_KIND_CP && c.address == CP_ADDR_VAT_A7;
        return n;
    }
};

// Compares with a tolerance, since turned corners come out of floating-point sines and cosines.
// The size check comes first because the loop indexes both lists; when it fails it leaves this
// helper, not the calling test.
void ExpectCorners(const std::vector<Corner>& got, const std::vector<Corner>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 1e-4f) << "vertex " << i << " component " << k;
}

// T must have a material field. The returned pointer lets the caller fill in the rest of the
// record before the list is ended.
template <class T> T* AddDraw(CommandListWriter& list, uint16_t id, const Material* material)
{
    T* cmd = list.Add<T>(id);
    cmd->material = material;
    return cmd;
}

// The two pictures share a run, so one vertex format 7 set-up and one projection load must serve
// both draws. The cull mode is checked at each draw and again at the end, because closing the run
// changes it.
TEST_F(DrawTest, TwoStretchPicsInOneRunOpenTheSetUpOnce)
{
    CommandListWriter list;
    for (float x : {10.0f, 100.0f})
    {
        auto* pic = AddDraw<GfxCmdStretchPic>(list, RC_STRETCH_PIC, &material);
        pic->x = x;
        pic->w = pic->h = 20.0f;
    }
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(SetUpsOpened(), 1);
    // A single XF load can cover several registers, so the test is whether its range contains the
    // projection type. A load at 0x1020 of 7 words ends before 0x1027 and counts; one of 6 words
    // ends before 0x1026 and does not.
    int projections = 0;
    for (const GXHostCommand& c : GXHostGetCommands())
        projections += c.kind == GX_HOST_KIND_XF && c.address <= XF_ADDR_PROJECTION_TYPE &&
                       c.address + c.count > XF_ADDR_PROJECTION_TYPE;
    EXPECT_EQ(projections, 1);
    for (const GXHostCommand& draw : draws)
    {
        EXPECT_EQ(draw.opcode, QUAD_2D_DRAW_CMD);
        const GXHostState& at = StateAt(draw);
        EXPECT_EQ(Cull(at), uint32_t(VRX_CULL_NONE));
        EXPECT_EQ(at.clipMode, uint32_t(GX_CLIP_DISABLE));
        EXPECT_EQ(at.xf[0x26], GX_ORTHOGRAPHIC);
    }
    EXPECT_FALSE(isDrawing2D);
    // Read from the final state, not from the state at a draw: back-face culling returns after the
    // last quad.
    EXPECT_EQ(Cull(GXHostGetState()), uint32_t(VRX_CULL_BACK));
}

// Called outside a run, the writer opens the 2-D set-up itself and closes it before returning. The
// flag is down again afterwards and a second call pays for another set-up.
TEST_F(DrawTest, ALoneStretchPicOpensAndClosesItsOwnSetUp)
{
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    EXPECT_FALSE(isDrawing2D);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const GXHostState& at = StateAt(draws[0]);
    EXPECT_EQ(Cull(at), uint32_t(VRX_CULL_NONE));
    // The set-up opens after the material's state words: its depth mode is the one drawn with.
    EXPECT_EQ(at.bp[0x40], 1u | GX_ALWAYS << 1) << "depth test always passing, no writes";
    EXPECT_EQ(at.clipMode, uint32_t(GX_CLIP_DISABLE));
    EXPECT_EQ(tevdump::Channels(at), kUnlitVertexChannel);
    EXPECT_EQ(Cull(GXHostGetState()), uint32_t(VRX_CULL_BACK));
    EXPECT_EQ(SetUpsOpened(), 1);

    // A second one opens its own again.
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    // The log still holds the first set-up, so the total is 2.
    EXPECT_EQ(SetUpsOpened(), 2);
    EXPECT_FALSE(isDrawing2D);
}

TEST_F(DrawTest, TheMaterialsUnlitStateWordsAreRequestedOnlyWhenTheyChange)
{
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    EXPECT_EQ(gfxCmdBufState.refStateBits[0], stateBits[1].loadBits[0]);
    EXPECT_EQ(gfxCmdBufState.refStateBits[1], stateBits[1].loadBits[1]);
    // The active word matches the requested one as well, so the request has taken effect by the
    // time the call returns.
    EXPECT_EQ(gfxCmdBufState.activeStateBits[0], stateBits[1].loadBits[0]);
}

struct VertexColourCase
{
    const char* name;
    bool textured;
    // When false, the material's technique slot for TECH is set to null for the case.
    bool unlitTechnique;
    ObjectSetupFunc objSetup;
};

// A material with textures but no unlit technique has no set-up to sample them with: it draws as a material
// without textures.
TEST_F(DrawTest, AMaterialWithoutTexturesDrawsInTheVertexColourOnly)
{
    // The untextured case has to come first: UseOneTexture changes the shared material, and
    // nothing in the loop takes its texture away again.
    const VertexColourCase cases[] = {{"no textures", false, true, TestObjSetup},
                                      {"no unlit technique", true, false, TestObjSetup}};
    for (const VertexColourCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostClearLog();
        if (c.textured)
            UseOneTexture("mat");
        techniqueSet.techniques[TECH] = c.unlitTechnique ? &technique : nullptr;
        technique.objSetup = c.objSetup;
        // Four different bytes, so a swapped channel shows: 0x11 is expected in red, 0x22 in
        // green, 0x33 in blue and 0x44 in alpha.
        RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0x11223344, GFX_PRIM_STATS_CODE);
        const std::vector<GXHostCommand> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        const GXHostState& at = StateAt(draws[0]);
        EXPECT_EQ(tevdump::Stages(at),
                  std::vector<std::string>{"stage 0: no texture | C(ZERO, ZERO, ZERO, RASC) "
                                           "-> PREV | A(ZERO, ZERO, ZERO, RASA) -> PREV"});
        // The object set-up is installed in both cases, so a count of zero shows that the draw
        // took the path without it.
        EXPECT_EQ(calls.obj, 0);
        const GXHostVertex& v = GXHostGetVertices(draws[0])[0];
        // Runs the logged state on the logged vertex colour. The dump proves which inputs the
        // stage selects; this proves that the colour leaves the channel and the stage unchanged.
        GXHostTevInput in{};
        in.raster[0] = GXHostRasterColor(at, 0, v.color);
        const GXColor out = GXHostEvaluateTev(at, in);
        EXPECT_EQ(out.r, 0x11);
        EXPECT_EQ(out.g, 0x22);
        EXPECT_EQ(out.b, 0x33);
        EXPECT_EQ(out.a, 0x44);
    }
}

// One draw and the wrap mode expected of it. The function pointer lets the plain and the flipped
// writer, which share a signature, go through the same loop.
struct ClampCase
{
    const char* name;
    const char* material;
    void (*draw)(const Material*, float, float, float, float, float, float, float, float, unsigned int,
                 GfxPrimStatsTarget);
    uint8_t wrap;
};

TEST_F(DrawTest, OnlyTheRadarLinesStretchPicSamplesClampedInSAndT)
{
    // Clamping needs both the material's name and the plain writer. The second case changes the
    // name alone and the third the writer alone, and each falls back to repeat.
    const ClampCase cases[] = {
        {"radar line", "compass_radarline", RB_DrawStretchPic, GX_CLAMP},
        {"another material", "compass_radar", RB_DrawStretchPic, GX_REPEAT},
        {"radar line flipped", "compass_radarline", RB_DrawStretchPicFlipST, GX_REPEAT}};
    for (const ClampCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one draw, so those of the case before must be gone.
        GXHostClearLog();
        UseOneTexture(c.material);
        // Stage 0 bound with another sampler, so that each case loads its own.
        R_DisableSampler(&gfxCmdBufState, 0);
        gfxCmdBufState.samplerState[0] = 0;
        c.draw(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
        const std::vector<GXHostCommand> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        const GXHostTexMap& map = StateAt(draws[0]).texMaps[0];
        // The wrap and filter values describe a texture only once one is loaded into the map, so
        // this stops the test before they are read.
        ASSERT_TRUE(map.loaded);
        EXPECT_EQ(map.wrapS, c.wrap);
        EXPECT_EQ(map.wrapT, c.wrap);
        EXPECT_EQ(map.magFilt, GX_LINEAR);
        EXPECT_EQ(map.minFilt, GX_LINEAR) << "no mip maps";
    }
}

TEST_F(DrawTest, ATexturedMaterialDrawsThroughItsUnlitTechniqueWithoutAMatrix)
{
    UseOneTexture("mat");
    technique.matSetup = TestMatSetup;
    GfxMatrix marker{};
    // The record starts out pointing at a real matrix. If it reads null afterwards, the set-up was
    // called with null and did not just leave the initial value in place.
    calls.worldMat = &marker;
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    EXPECT_EQ(calls.mat, 1);
    EXPECT_EQ(calls.obj, 1);
    EXPECT_TRUE(calls.matBeforeObj);
    EXPECT_EQ(calls.worldMat, nullptr);
    EXPECT_EQ(calls.nSurfaces, 1);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(tevdump::Stages(StateAt(draws[0])),
              std::vector<std::string>{"stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, "
                                       "ZERO, ZERO, TEXA) -> PREV"});
}

// A texture of the water semantic holds the water's simulation record, never an image: its stage samples
// no texture, and the textures after it keep theirs.
TEST_F(DrawTest, AWaterTextureBindsNoTextureToItsStage)
{
    UseOneTexture("water");
    water_t water{};
    // A copy of the image's entry, turned into a water entry by replacing its semantic and its
    // pointer. The original stays in the table behind it.
    MaterialTextureDef def = textures[0];
    def.semantic = TS_WATER_MAP;
    def.u.water = &water;
    // Inserting in front moves the image from stage 0 to stage 1, which is what the two checks at
    // the end rely on.
    textures.insert(textures.begin(), def);
    material.textureCount = uint8_t(textures.size());
    // The insertion may have moved the vector's storage, so the material's pointer has to be taken
    // again, together with the new count of entries.
    material.textureTable = textures.data();
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    EXPECT_EQ(gfxCmdBufState.samplerTexture[0], nullptr);
    EXPECT_EQ(gfxCmdBufState.samplerTexture[1], &images[0].texture);
}

// One quad writer: add appends its record to the list, and corners holds the expected vertices,
// beginning with the one made from the rectangle's or quad's first corner.
struct CornerCase
{
    const char* name;
    std::function<void(CommandListWriter&, const Material*)> add;
    std::vector<Corner> corners;
};

// Corners in screen pixels, y down, with their texture coordinates.
const CornerCase kCornerCases[] = {
    {"StretchPic",
     [](CommandListWriter& l, const Material* m)
     {
         // The assignment replaces the whole record, so the header that Add wrote is passed back
         // in. The right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60.
         auto* c = AddDraw<GfxCmdStretchPic>(l, RC_STRETCH_PIC, m);
         *c = {c->header, m, 10, 20, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f, {}};
     },
     {{10, 20, 0.25f, 0.5f}, {40, 20, 0.75f, 0.5f}, {40, 60, 0.75f, 1}, {10, 60, 0.25f, 1}}},
    {"StretchPicFlipST",
     [](CommandListWriter& l, const Material* m)
     {
         // Same rectangle and coordinates as above, but s and t trade edges: along the top s stays
         // 0.25 while t runs from 0.5 to 1, and s changes down the sides.
         auto* c = AddDraw<GfxCmdStretchPic>(l, RC_STRETCH_PIC_FLIP_ST, m);
         *c = {c->header, m, 10, 20, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f, {}};
     },
     {{10, 20, 0.25f, 0.5f}, {40, 20, 0.25f, 1}, {40, 60, 0.75f, 1}, {10, 60, 0.75f, 0.5f}}},
    // Turned about its centre (50, 25).
    {"RotateXY90",
     [](CommandListWriter& l, const Material* m)
     {
         // A quarter turn takes an offset (dx, dy) from the centre to (-dy, dx). The first corner
         // lies at (-50, -25) from it, which becomes (25, -50) and lands on (75, -25). With y down
         // this is clockwise on screen.
         auto* c = AddDraw<GfxCmdStretchPicRotateXY>(l, RC_STRETCH_PIC_ROTATE_XY, m);
         *c = {c->header, m, 0, 0, 100, 50, 0, 0, 1, 1, {}, 90.0f};
     },
     {{75, -25, 0, 0}, {75, 75, 1, 0}, {25, 75, 1, 1}, {25, -25, 0, 1}}},
    {"RotateXY0",
     [](CommandListWriter& l, const Material* m)
     {
         // An angle of zero must give back the plain rectangle, so moving to the centre and back
         // adds no shift.
         auto* c = AddDraw<GfxCmdStretchPicRotateXY>(l, RC_STRETCH_PIC_ROTATE_XY, m);
         *c = {c->header, m, 0, 0, 100, 50, 0, 0, 1, 1, {}, 0.0f};
     },
     {{0, 0, 0, 0}, {100, 0, 1, 0}, {100, 50, 1, 1}, {0, 50, 0, 1}}},
    // The rectangle stays; its texture coordinates turn a quarter about (0.5, 0.5), radius 0.5, s doubled.
    {"RotateST90",
     [](CommandListWriter& l, const Material* m)
     {
         // The turn comes before the scaling. The first corner's offset (-0.5, -0.5) turns into
         // (0.5, -0.5), doubling s gives (1, -0.5), and adding the centre gives (1.5, 0). Scaling
         // first would give (1, -0.5) instead.
         auto* c = AddDraw<GfxCmdStretchPicRotateST>(l, RC_STRETCH_PIC_ROTATE_ST, m);
         *c = {c->header, m, 0, 0, 64, 32, 0.5f, 0.5f, 0.5f, 2.0f, 1.0f, {}, 90.0f};
     },
     {{0, 0, 1.5f, 0}, {64, 0, 1.5f, 1}, {64, 32, -0.5f, 1}, {0, 32, -0.5f, 0}}},
    {"QuadPic",
     [](CommandListWriter& l, const Material* m)
     {
         // The corners are free points that form no rectangle, and the record carries no texture
         // coordinates here: the expected ones are the unit square in corner order.
         auto* c = AddDraw<GfxCmdDrawQuadPic>(l, RC_DRAW_QUAD_PIC, m);
         const float verts[4][2] = {{1, 2}, {30, 4}, {28, 40}, {3, 38}};
         memcpy(c->verts, verts, sizeof(verts));
     },
     {{1, 2, 0, 0}, {30, 4, 1, 0}, {28, 40, 1, 1}, {3, 38, 0, 1}}},
};

class DrawCornerTest : public DrawTest, public ::testing::WithParamInterface<CornerCase>
{
};

// Goes through the command loop and not straight to the writer, so the record's id and the reading
// of its fields are tested along with the corners.
TEST_P(DrawCornerTest, CornersAndTextureCoordinates)
{
    CommandListWriter list;
    GetParam().add(list, &material);
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectCorners(Corners(draws[0]), GetParam().corners);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Writers, DrawCornerTest, ::testing::ValuesIn(kCornerCases),
                         [](const ::testing::TestParamInfo<CornerCase>& p)
                         { return std::string(p.param.name); });

// The last two factors act as sine 1 and cosine 0, a quarter turn. The width edge (30, 0) becomes
// (0, 30) and the height edge (0, 40) becomes (-40, 0), so the far corner is (10 - 40, 20 + 30) =
// (-30, 50).
TEST_F(DrawTest, TheStretchPicRotateTurnsAboutItsFirstCorner)
{
    RB_DrawStretchPicRotate(&material, 10, 20, 30, 40, 0, 0, 1, 1, 1.0f, 0.0f, 0xFFFFFFFF,
                            GFX_PRIM_STATS_HUD);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectCorners(Corners(draws[0]), {{10, 20, 0, 0}, {10, 50, 1, 0}, {-30, 50, 1, 1}, {-30, 20, 0, 1}});
}

// The record holds its colour as bytes. Four different values show that byte 0 arrives as red and
// byte 3 as alpha, whatever the byte order of a packed word.
TEST_F(DrawTest, TheRecordsColourReachesEveryVertexRedFirst)
{
    CommandListWriter list;
    auto* pic = AddDraw<GfxCmdStretchPic>(list, RC_STRETCH_PIC, &material);
    pic->color.array[0] = 0xA1;
    pic->color.array[1] = 0xB2;
    pic->color.array[2] = 0xC3;
    pic->color.array[3] = 0xD4;
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    for (const GXHostVertex& v : GXHostGetVertices(draws[0]))
    {
        EXPECT_EQ(v.color[0].r, 0xA1);
        EXPECT_EQ(v.color[0].g, 0xB2);
        EXPECT_EQ(v.color[0].b, 0xC3);
        EXPECT_EQ(v.color[0].a, 0xD4);
    }
}

TEST_F(DrawTest, AFullScreenColouredQuadAfterA3DViewSwitchesTo2DAndCoversTheTarget)
{
    // Puts the source state into 3-D first, so the 2-D mode found after the draw must have been
    // set by the quad's command.
    R_BeginView(&gfxCmdBufSourceState, &scene, &view);
    ASSERT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_3D);
    CommandListWriter list;
    auto* quad = AddDraw<GfxCmdDrawFullScreenColoredQuad>(list, RC_DRAW_FULL_SCREEN_COLORED_QUAD, &material);
    quad->s1 = quad->t1 = 1.0f;
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    EXPECT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_2D);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Corner> corners = Corners(draws[0]);
    ExpectCorners(corners, {{0, 0, 0, 0}, {640, 0, 1, 0}, {640, 480, 1, 1}, {0, 480, 0, 1}});
    // Through the pipe's orthographic projection the corners are those of the clip square.
    const GXHostState& at = StateAt(draws[0]);
    ASSERT_EQ(at.xf[0x26], GX_ORTHOGRAPHIC);
    // The registers hold raw words, so the bits are copied into floats. The corners need an x
    // scale of 2 / 640 with offset -1 and a y scale of -2 / 480 with offset 1: y = 480 gives -2 +
    // 1 = -1. The last two values belong to depth and are not used here.
    float p[6];
    memcpy(p, &at.xf[0x20], sizeof(p));
    const float clip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(p[0] * corners[size_t(i)][0] + p[1], clip[i][0]) << i;
        EXPECT_FLOAT_EQ(p[2] * corners[size_t(i)][1] + p[3], clip[i][1]) << i;
    }
    EXPECT_FALSE(isDrawing2D);
}

TEST_F(DrawTest, ImmediateTrianglesAnnounceTheirVerticesAfterTwentyNineNoOperationBytes)
{
    GfxMatrix* world = R_GetActiveWorldMatrix(&gfxCmdBufSourceState);
    R_MatrixIdentity44(world->m);
    // The matrix is written in place through its pointer, which leaves the version alone;
    // Start3DImmediateRender is expected to raise it by one.
    const unsigned short worldVersion = gfxCmdBufSourceState.matrixVersions[MATRIX_FAMILY_WORLD];
    Start3DImmediateRender(&material, IMMEDIATE_PRIM_TRIANGLES, 2, false);
    EXPECT_EQ(gfxCmdBufSourceState.matrixVersions[MATRIX_FAMILY_WORLD], worldVersion + 1) << "marked changed";
    // Two triangles make six vertices, each of three floats and a colour word. The number written
    // must match the count announced by the draw command, or the pipe would take the following
    // bytes for the wrong thing.
    for (int i = 0; i < 6; ++i)
    {
        GXWGPipeF32(float(i));
        GXWGPipeF32(2.0f * float(i));
        GXWGPipeF32(-1.0f);
        // The index goes into the lowest byte, which is alpha: the last vertex has 0x40 + 5 =
        // 0x45, checked below.
        GXWGPipeU32(0x10203040u + uint32_t(i));
    }
    End3DImmediateRender(IMMEDIATE_PRIM_TRIANGLES, 2);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].opcode, IMMEDIATE_PRIM_TRIANGLES);
    EXPECT_EQ(draws[0].format, 0);
    EXPECT_EQ(draws[0].count, 6u);
    const std::span<const GXHostCommand> log = GXHostGetCommands();
    size_t index = 0;
    // Ends without a bounds check because the assertion above has already found one draw in the
    // log.
    while (log[index].kind != GX_HOST_KIND_DRAW)
        ++index;
    // The index is unsigned, so index - 1 would wrap if the draw were the first command.
    ASSERT_GT(index, 0u);
    EXPECT_EQ(log[index - 1].kind, GX_HOST_KIND_NOP);
    // The 29 bytes, the command byte and the two bytes of count add up to 32.
    EXPECT_EQ(log[index - 1].count, 29u);

    const GXHostState& state = StateAt(draws[0]);
    EXPECT_EQ(state.cp[0x70], IMMEDIATE_VAT_A);
    EXPECT_EQ(state.cp[0x80], IMMEDIATE_VAT_B);
    EXPECT_EQ(state.cp[0x90], IMMEDIATE_VAT_C);
    // GX_LEQUAL is 3, so the word is 1 | 3 << 1 = 7. The depth write bit, 0x10, is clear.
    EXPECT_EQ(state.bp[0x40], 1u | GX_LEQUAL << 1) << "depth test, no writes";
    EXPECT_EQ(state.clipMode, uint32_t(GX_CLIP_ENABLE));
    EXPECT_EQ(Cull(state), uint32_t(VRX_CULL_NONE));
    EXPECT_EQ(tevdump::Channels(state), kUnlitVertexChannel);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[5].pos[0], 5.0f);
    EXPECT_EQ(v[5].pos[1], 10.0f);
    EXPECT_EQ(v[5].pos[2], -1.0f);
    EXPECT_EQ(v[5].color[0].a, 0x45);
    // The render was started with its last argument false, and the vertices carry no texture
    // coordinate.
    EXPECT_FALSE(v[5].present & GX_HOST_VTX_TEX0);
    EXPECT_EQ(Cull(GXHostGetState()), uint32_t(VRX_CULL_BACK));
}

// The vertices are xyz, xyz + dx, xyz + dx + dy and xyz + dy, paired with the glyph's corners in
// the same order. The third is (1 + 4, 2, 3 - 2) = (5, 2, 1) with (s1, t1).
TEST_F(DrawTest, ALetterInSpaceIsOneTexturedQuadOverItsGlyph)
{
    Glyph glyph{};
    glyph.s0 = 0.125f;
    glyph.t0 = 0.25f;
    glyph.s1 = 0.5f;
    glyph.t1 = 0.75f;
    const float xyz[3] = {1, 2, 3}, dx[3] = {4, 0, 0}, dy[3] = {0, 0, -2};
    RB_DrawCharInSpace(&material, xyz, dx, dy, &glyph, 0xFF8000FFu);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].opcode, IMMEDIATE_PRIM_QUADS);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    const float want[4][5] = {
        {1, 2, 3, 0.125f, 0.25f}, {5, 2, 3, 0.5f, 0.25f}, {5, 2, 1, 0.5f, 0.75f}, {1, 2, 1, 0.125f, 0.75f}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].pos[0], want[i][0]);
        EXPECT_EQ(v[i].pos[1], want[i][1]);
        EXPECT_EQ(v[i].pos[2], want[i][2]);
        EXPECT_EQ(v[i].tex[0][0], want[i][3]);
        EXPECT_EQ(v[i].tex[0][1], want[i][4]);
        EXPECT_EQ(v[i].color[0].g, 0x80);
    }
}

// Within a run, a quad of the material just drawn changes no register: it is its command, its count and
// four vertices of 20 bytes.
TEST_F(DrawTest, ARepeatedQuadWritesOnlyItsCommandCountAndVertices)
{
    // Holds the run open across both pictures. Without it each call would open and close its own
    // set-up, and those bytes would be in the count.
    Init2DQuadRender();
    RB_DrawStretchPic(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    // Discards everything up to here, including the state that the first picture had to load.
    NewBytes();
    RB_DrawStretchPic(&material, 8, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    const std::vector<uint8_t> bytes = NewBytes();
    // 1 + 2 + 4 * 20 = 83 bytes.
    ASSERT_EQ(bytes.size(), 1u + 2u + 4u * QUAD_2D_VERTEX_BYTES);
    EXPECT_EQ(bytes[0], QUAD_2D_DRAW_CMD);
    // The vertex count is 16 bits with the high byte first: 0, then 4.
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 4);
    Finish2DQuadRender();
}

TEST_F(DrawTest, QuadsAndImmediateDrawsTakeNoHeap)
{
    // This name selects the clamped sampler, so that path is covered by the heap count too.
    UseOneTexture("compass_radarline");
    const float xyz[3] = {0, 0, 0}, d[3] = {1, 1, 1};
    Glyph glyph{};
    CommandListWriter list;
    AddDraw<GfxCmdStretchPic>(list, RC_STRETCH_PIC, &material);
    AddDraw<GfxCmdStretchPicRotateXY>(list, RC_STRETCH_PIC_ROTATE_XY, &material)->rotation = 30.0f;
    AddDraw<GfxCmdStretchPicRotateST>(list, RC_STRETCH_PIC_ROTATE_ST, &material);
    AddDraw<GfxCmdDrawQuadPic>(list, RC_DRAW_QUAD_PIC, &material);
    AddDraw<GfxCmdDrawFullScreenColoredQuad>(list, RC_DRAW_FULL_SCREEN_COLORED_QUAD, &material);
    list.End();
    // Counting starts after the list is built, since building it may allocate.
    HeapCount_Start();
    for (int i = 0; i < 10; ++i)
    {
        RB_ExecuteRenderCommandsLoop(list.Start());
        RB_DrawStretchPicFlipST(&material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
        RB_DrawCharInSpace(&material, xyz, d, d, &glyph, 0xFFFFFFFF);
    }
    // The count must stop before Draws(), whose returned vector takes heap itself.
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Five records in the list and two direct calls make 7 draws a round, 70 in ten rounds.
    EXPECT_EQ(Draws().size(), 70u);
}
} // namespace
