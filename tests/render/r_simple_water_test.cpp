// The world's simple water and the water-simulation answers: the shared strip lists, grid and palette; the
// palette taken from a level's colours; the cells the front end emits; the level of animation a cell's
// corners choose; the cell meshes the back end builds, drawn through the pipe's decoder; the fixed heights
// and the water's two code constants with their versions.
#include "core/dvar_fixture.h"
#include "vrx/vrx_fixture.h"

#include "cgame/cg_world.h"
#include "core/pmem.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_scene.h"
#include "render/r_simple_water.h"
#include "render/r_warning.h"
#include "render/r_water_sim.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern const dvar_s* r_watersim_scroll;

namespace
{
std::vector<GfxWarningType> s_warnings;

int s_objSetups;
bool s_objSetupHadMatrix;

bool RecordObjSetup(const GfxCmdBufContext&, const GfxMatrix* worldMatrix, int surfaces)
{
    ++s_objSetups;
    s_objSetupHadMatrix = worldMatrix != nullptr && surfaces == 1;
    return true;
}

uint16_t Big16(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

class SimpleWaterTest : public vrxtest::VrxRingWorkTest
{
  protected:
    SimpleWaterTest() : savedScene_(scene), savedWorld_(rgp.world) {}

    void SetUp() override
    {
        SetUpRingWork(256 * 1024);
        // A pipe with one texture stage, as a material pass leaves it.
        vrxTevResetForTest();
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
        vrxPushTevState();
        GPCache.Flush();
        PMem_Init();
        R_SimpleWaterInit();
        scene_ = std::make_unique<GfxScene>();
        scene = scene_.get();
        R_InitScene();
        s_warnings.clear();
        r_warningHook = [](GfxWarningType type) { s_warnings.push_back(type); };

        material_.info.drawSurf = R_MaterialTemplateKey(24, 77, 0);
        material_.info.drawSurf = R_DrawSurfSet(material_.info.drawSurf, DRAWSURF_CUSTOM_INDEX, 1);
        GfxSimpleWaterData& w = world_.simpleWaterData;
        w.seaLevel = 100;
        w.minAlpha = 0.25f, w.maxAlpha = 0.75f;
        w.minAlphaDepth = 0, w.maxAlphaDepth = 100;
        w.animFadeBegin = 100000, w.animFadeEnd = 200000;
        w.cullDist = 5000;
        w.depthAmpReduceSlope = 0, w.depthAmpReduceIntercept = 1;
        w.waterMaterial = &material_;
        for (int i = 0; i < CELLS; ++i)
        {
            const float x = i * 1600.0f;
            cells_[i] = {{x, 0, 90}, {x + 1600, 1600, 110}, {}};
            for (float& h : cells_[i].underSurfaceHeight)
                h = 60; // 40 deep
            visible_[i] = 1;
        }
        w.numCells = CELLS;
        w.cells = cells_;
        w.cellVisData = visible_;
        w.numWaveGens = 0;
        w.waveGens = waveGens_;
        rgp.world = &world_;
        std::memset(&source_, 0, sizeof(source_));
        source_.eyeOffset[0] = 800, source_.eyeOffset[1] = 800, source_.eyeOffset[2] = 150;
    }
    void TearDown() override
    {
        r_warningHook = nullptr;
        rgp.world = savedWorld_;
        scene = savedScene_;
        vrxTevResetForTest();
        VrxRingWorkTest::TearDown();
    }

    // The front end's pass at the eye, which also sets the depth-to-opacity line the cells use.
    std::vector<GfxDrawSurf> Emit(const float* eye)
    {
        scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT] = 0;
        R_SimpleWaterSceneRender(eye, 0, 0);
        const GfxDrawSurf* list = scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT];
        return {list, list + scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT]};
    }

    GfxDrawSurf CellKey(int cell) { return R_DrawSurfSet(0, DRAWSURF_OBJECT_ID, unsigned(cell)); }

    GfxWiiSurface* Build(int cell, float time)
    {
        const float eye[3] = {source_.eyeOffset[0], source_.eyeOffset[1], source_.eyeOffset[2]};
        Emit(eye);
        source_.input.consts[CONST_SRC_CODE_GAMETIME][3] = time;
        return R_SimpleWaterBuildCell(CellKey(cell), &source_, &matrix_);
    }

    // The vertices the pipe draws from a built cell's definition.
    std::vector<GXHostVertex> Draw(const GfxWiiSurface* surf)
    {
        vrxMeshSection section = {};
        section.VtxDef = surf->vtxDef;
        NewBytes();
        vrxRenderSection(&section, 0);
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        const std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
        std::vector<GXHostVertex> out;
        for (const GXHostCommand& d : draws)
            for (const GXHostVertex& v : GXHostGetVertices(d))
                out.push_back(v);
        return out;
    }

    static uint16_t Z(const GfxWiiSurface* surf, int v)
    {
        return Big16(static_cast<const uint8_t*>(surf->vtxDef->Components[0].Base) + 6 * v + 4);
    }
    // The colour index strip r gives grid vertex v of its rows (the lower row first).
    static uint8_t Color(const GfxWiiSurface* surf, int v)
    {
        const int row = v / 13 == 12 ? 11 : v / 13, column = v % 13, upper = v / 13 == 12 ? 1 : 0;
        return surf->vtxDef->DisplayList[row * 81 + 3 + column * 6 + upper * 3 + 2];
    }

    static constexpr int CELLS = 3;
    GfxScene* savedScene_;
    GfxWorld* savedWorld_;
    std::unique_ptr<GfxScene> scene_;
    GfxWorld world_{};
    Material material_{};
    GfxSimpleWaterCell cells_[CELLS] = {};
    uint8_t visible_[CELLS] = {};
    GfxSimpleWaterWaveGen waveGens_[2] = {};
    GfxCmdBufSourceState source_;
    GfxMatrix matrix_;
};

TEST_F(SimpleWaterTest, StartUpMakesTheStripListTheQuadTheGridAndAWhiteRamp)
{
    const SimpleWaterTemplates& t = R_SimpleWaterTemplates();
    // Twelve strips of 26 vertices joining rows r and r + 1, colour 0, then zeros to 992 bytes.
    for (int r = 0; r < 12; ++r)
    {
        SCOPED_TRACE(r);
        const uint8_t* strip = t.displayList + r * 81;
        ASSERT_EQ(strip[0], 0x98);
        ASSERT_EQ(Big16(strip + 1), 26);
        for (int i = 0; i < 26; ++i)
        {
            EXPECT_EQ(Big16(strip + 3 + 3 * i), (r + i % 2) * 13 + i / 2) << i;
            EXPECT_EQ(strip[3 + 3 * i + 2], 0) << i;
        }
    }
    for (int i = 972; i < 992; ++i)
        EXPECT_EQ(t.displayList[i], 0) << i;
    const uint8_t quad[15] = {0x98, 0, 4, 0, 0, 255, 0, 2, 255, 0, 1, 255, 0, 3, 255};
    EXPECT_EQ(std::memcmp(t.simpleDisplayList, quad, sizeof(quad)), 0);
    for (int i = 15; i < 32; ++i)
        EXPECT_EQ(t.simpleDisplayList[i], 0) << i;

    // Grid x and y in 1/65535ths of the cell, the far edge exact; z 0.
    const struct
    {
        int v;
        uint16_t x, y;
    } grid[] = {{0, 0, 0}, {1, 5461, 0}, {11, 60073, 0}, {12, 65535, 0}, {13, 0, 5461}, {168, 65535, 65535}};
    for (const auto& g : grid)
    {
        EXPECT_EQ(Big16(t.vertexTemplate + 6 * g.v), g.x) << g.v;
        EXPECT_EQ(Big16(t.vertexTemplate + 6 * g.v + 2), g.y) << g.v;
        EXPECT_EQ(Big16(t.vertexTemplate + 6 * g.v + 4), 0) << g.v;
    }
    const uint16_t corners[4][3] = {
        {0, 0, 32767}, {65535, 0, 32767}, {0, 65535, 32767}, {65535, 65535, 32767}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Big16(t.simpleVertexArray + 6 * c + 2 * k), corners[c][k]) << c << " " << k;
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t white[4] = {255, 255, 255, uint8_t(i)};
        EXPECT_EQ(std::memcmp(t.colorPalette + 4 * i, white, 4), 0) << i;
    }
}

TEST_F(SimpleWaterTest, ALoadedWorldsPaletteRunsFromItsMinimumToItsMaximumColourClamped)
{
    GfxSimpleWaterData& w = world_.simpleWaterData;
    w.minColor[0] = 0, w.maxColor[0] = 1;       // red rises 2 an entry from -127.5
    w.minColor[1] = 0.5f, w.maxColor[1] = 0.5f; // green stays at 127.5
    w.minColor[2] = 1, w.maxColor[2] = 0;       // blue falls 2 an entry from 382.5
    R_SimpleWaterSetupPostWorldLoad();
    const uint8_t* palette = R_SimpleWaterTemplates().colorPalette;
    const struct
    {
        int entry;
        uint8_t rgb[3];
    } cases[] = {
        {0, {0, 127, 255}},     {63, {0, 127, 255}},  {64, {0, 127, 254}},  {65, {2, 127, 252}},
        {127, {126, 127, 128}}, {191, {254, 127, 0}}, {192, {255, 127, 0}}, {255, {255, 127, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        const uint8_t* e = palette + 4 * c.entry;
        EXPECT_EQ(e[0], c.rgb[0]);
        EXPECT_EQ(e[1], c.rgb[1]);
        EXPECT_EQ(e[2], c.rgb[2]);
        EXPECT_EQ(e[3], c.entry);
    }
}

TEST_F(SimpleWaterTest, TheSceneEmitsOneLitStaticModelSurfacePerVisibleCellWithinTheCullDistance)
{
    const GfxDrawSurf key =
        R_DrawSurfSet(R_DrawSurfSet(material_.info.drawSurf, DRAWSURF_SURF_TYPE, SF_SIMPLE_WATER),
                      DRAWSURF_CUSTOM_INDEX, 0);
    const struct
    {
        const char* name;
        float eye[3];
        uint8_t visible[CELLS];
        std::vector<int> cells;
    } cases[] = {
        {"all near", {2400, 800, 100}, {1, 1, 1}, {0, 1, 2}},
        // Cell 1's centre at 2400: 5000 away is not within the distance, just below is.
        {"one at the cull distance", {-2600, 800, 100}, {1, 1, 1}, {0}},
        {"one within the cull distance", {-2599, 800, 100}, {1, 1, 1}, {0, 1}},
        {"the height counts", {2400, 800, 5100}, {1, 1, 1}, {}},
        {"an invisible cell, however close", {2400, 800, 100}, {1, 0, 1}, {0, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::memcpy(visible_, c.visible, sizeof(visible_));
        std::vector<GfxDrawSurf> expected;
        for (int cell : c.cells)
            expected.push_back(R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, unsigned(cell)));
        EXPECT_EQ(Emit(c.eye), expected);
    }
    EXPECT_FLOAT_EQ(R_SimpleWaterAlphaSlope(), 1.275f);
    EXPECT_FLOAT_EQ(R_SimpleWaterAlphaIntercept(), 63.75f);
    EXPECT_TRUE(s_warnings.empty());

    // A full list drops the cell and says so once a frame.
    scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT] =
        scene->maxDrawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT] - 1;
    const float eye[3] = {2400, 800, 100};
    R_SimpleWaterSceneRender(eye, 0, 0);
    EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT],
              scene->maxDrawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT]);
    EXPECT_EQ(scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT]
                              [scene->maxDrawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT] - 1],
              R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, 0));
    EXPECT_EQ(s_warnings, (std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL}));

    // Water without a material, and a world without water, emit nothing.
    world_.simpleWaterData.waterMaterial = nullptr;
    EXPECT_TRUE(Emit(eye).empty());
    world_.simpleWaterData.waterMaterial = &material_;
    world_.simpleWaterData.numCells = 0;
    EXPECT_TRUE(Emit(eye).empty());
}

TEST_F(SimpleWaterTest, TheCellsCornersChooseItsLevelOfAnimation)
{
    GfxSimpleWaterData& w = world_.simpleWaterData;
    w.animFadeBegin = 1200;
    const struct
    {
        const char* name;
        float eye[2];
        float fadeEnd;
        AnimLodLevel level;
    } cases[] = {
        {"all four corners near", {800, 800}, 2000, ANIMLOD_ANIMATED},
        {"a corner between the fade distances", {0, -1500}, 2000, ANIMLOD_TRANSITION},
        {"one corner near, three beyond the fade end", {-100, 0}, 1300, ANIMLOD_TRANSITION},
        {"the nearest corner exactly at the fade end", {-2000, 0}, 2000, ANIMLOD_NONE},
        {"all far", {-5000, -5000}, 2000, ANIMLOD_NONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        w.animFadeEnd = c.fadeEnd;
        const float eye[3] = {c.eye[0], c.eye[1], 0};
        EXPECT_EQ(R_SimpleWaterAnimLodLevel(w, &cells_[0], eye), c.level);
    }
}

TEST_F(SimpleWaterTest, ACellWithoutWaveGeneratorsIsFlatAtSeaLevelAndColouredByDepthAndThePipeDrawsIt)
{
    GfxSimpleWaterData& w = world_.simpleWaterData;
    w.minColor[0] = 0, w.maxColor[0] = 1;
    R_SimpleWaterSetupPostWorldLoad();
    for (int v = 0; v < SIMPLE_WATER_GRID_VERTS; ++v)
        cells_[0].underSurfaceHeight[v] = 100.0f - float(v % 13) * 10; // 0 to 120 deep along x
    GfxWiiSurface* surf = Build(0, 3.5f);
    ASSERT_NE(surf, nullptr);
    const vrxVtxDef* def = surf->vtxDef;
    EXPECT_EQ(surf->numPools, 0);
    EXPECT_EQ(def->DLSize, 992u);
    EXPECT_EQ(def->nTriangles, 288u);
    EXPECT_EQ(def->VatA, 0x40016005u);
    EXPECT_EQ(def->VCD.vcd_lo, 0x4600u);
    EXPECT_NE(def->Components[0].Base, R_SimpleWaterTemplates().vertexTemplate);
    EXPECT_EQ(def->Components[1].Base, R_SimpleWaterTemplates().colorPalette);
    // Depth d gives index 1.275 d + 63.75, clamped.
    const uint8_t byDepth[13] = {63, 76, 89, 102, 114, 127, 140, 153, 165, 178, 191, 204, 216};
    for (int v = 0; v < SIMPLE_WATER_GRID_VERTS; ++v)
    {
        ASSERT_EQ(Z(surf, v), 32767) << v;
        ASSERT_EQ(Color(surf, v), byDepth[v % 13]) << v;
    }
    // The camera-relative placement: 1,600 units by 1,600, 400 high from 200 below sea level.
    EXPECT_FLOAT_EQ(matrix_.m[0][0], 1600.0f / 65535);
    EXPECT_FLOAT_EQ(matrix_.m[2][2], 400.0f / 65535);
    EXPECT_EQ(matrix_.m[3][0], -800.0f);
    EXPECT_EQ(matrix_.m[3][1], -800.0f);
    EXPECT_EQ(matrix_.m[3][2], -250.0f);

    // The pipe reads the grid through the strips with each vertex's palette colour.
    const std::vector<GXHostVertex> drawn = Draw(surf);
    ASSERT_EQ(drawn.size(), 12u * 26u);
    const GXHostVertex& corner = drawn[2 * 12 + 1]; // strip 0, column 12, upper row: vertex 25
    EXPECT_EQ(corner.pos[0], 65535.0f);
    EXPECT_EQ(corner.pos[1], 5461.0f);
    EXPECT_EQ(corner.pos[2], 32767.0f);
    EXPECT_EQ(corner.color[0].a, byDepth[12]);
    EXPECT_EQ(corner.color[0].r, R_SimpleWaterTemplates().colorPalette[4 * byDepth[12]]);
}

TEST_F(SimpleWaterTest, TheIntegerParabolaMovesTheGridAndClampsAtTwoHundredUnits)
{
    // A generator so long that the whole cell shares its phase, the frequency a turn a second.
    waveGens_[0] = {{0, 0, 0}, 100, 1e9f, 6.28318530717958647692f};
    world_.simpleWaterData.numWaveGens = 1;
    const struct
    {
        float amplitude;
        float time; // the phase
        uint16_t z;
        uint8_t color;
    } cases[] = {
        {100, 0.25f, 16383, 0},    // -sin at a quarter: 100 down; (40 - 100) deep is no opacity
        {100, 0.5f, 32767, 114},   // a half: 0
        {100, 0.75f, 49151, 242},  // three quarters: 100 up, read 140 deep
        {100, 0.125f, 20479, 19},  // an eighth: the parabola's 0.75, 75 down
        {1000, 0.25f, 0, 0},       // beyond 200 down: the bottom of the range
        {1000, 0.75f, 65535, 255}, // beyond 200 up: the top
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.amplitude << " at " << c.time);
        waveGens_[0].amplitude = c.amplitude;
        GfxWiiSurface* surf = Build(0, c.time);
        ASSERT_NE(surf, nullptr);
        for (int v : {0, 84, 168})
        {
            EXPECT_EQ(Z(surf, v), c.z) << v;
            EXPECT_EQ(Color(surf, v), c.color) << v;
        }
    }
}

TEST_F(SimpleWaterTest, ATransitionCellFadesItsWavesAndOpacityTowardsTheFadeEnd)
{
    GfxSimpleWaterData& w = world_.simpleWaterData;
    waveGens_[0] = {{0, 0, 0}, 100, 1e9f, 6.28318530717958647692f};
    w.numWaveGens = 1;
    // The eye on the cell's left edge: column 0 is near, column 12 1,600 units off, at the fade end.
    w.animFadeBegin = 800, w.animFadeEnd = 1600;
    source_.eyeOffset[0] = 0, source_.eyeOffset[1] = 0;
    GfxWiiSurface* surf = Build(0, 0.75f);
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(Z(surf, 0), 49151);  // full waves within the fade begin
    EXPECT_EQ(Z(surf, 12), 32767); // none at the fade end
    EXPECT_EQ(Z(surf, 6), 49151);  // 800 off, at the fade begin: still full
    EXPECT_EQ(Z(surf, 9), 40959);  // 1,200 off: half
    // At the fade end the colour reads 200 units deeper: (40 + 200) deep is full opacity.
    EXPECT_EQ(Color(surf, 12), 255);
}

TEST_F(SimpleWaterTest, AFarCellIsTheSharedFlatQuadInItsPaletteTopColour)
{
    source_.eyeOffset[0] = -300000;
    GfxWiiSurface* surf = Build(0, 1.0f);
    ASSERT_NE(surf, nullptr);
    const vrxVtxDef* def = surf->vtxDef;
    EXPECT_EQ(def->Components[0].Base, R_SimpleWaterTemplates().simpleVertexArray);
    EXPECT_EQ(def->DisplayList, R_SimpleWaterTemplates().simpleDisplayList);
    EXPECT_EQ(def->DLSize, 32u);
    EXPECT_EQ(def->nTriangles, 2u);
    const std::vector<GXHostVertex> drawn = Draw(surf);
    ASSERT_EQ(drawn.size(), 4u);
    const float expected[4][2] = {{0, 0}, {0, 65535}, {65535, 0}, {65535, 65535}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn[i].pos[0], expected[i][0]) << i;
        EXPECT_EQ(drawn[i].pos[1], expected[i][1]) << i;
        EXPECT_EQ(drawn[i].pos[2], 32767.0f) << i;
        EXPECT_EQ(drawn[i].color[0].a, 255) << i;
    }

    // The back end's entry builds the same cell and draws it through the pass's object set-up, with the
    // cell's own world matrix.
    MaterialTechnique technique{};
    technique.objSetup = RecordObjSetup;
    GfxCmdBufState state{};
    state.technique = &technique;
    GfxCmdBufContext context{&source_, &state};
    s_objSetups = 0;
    GXHostClearLog();
    R_SimpleWaterBackendCellRender(CellKey(0), &context);
    GXFlush();
    EXPECT_EQ(s_objSetups, 1);
    EXPECT_TRUE(s_objSetupHadMatrix);
    const std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(GXHostGetVertices(draws[0]).size(), 4u);
}

class WaterSimulationTest : public DvarTest
{
  protected:
    WaterSimulationTest() : savedWorld_(rgp.world) {}
    void SetUp() override
    {
        DvarTest::SetUp();
        R_InitWaterSimulation();
    }
    void TearDown() override
    {
        rgp.world = savedWorld_;
        DvarTest::TearDown();
    }
    GfxWorld* savedWorld_;
};

TEST_F(WaterSimulationTest, TheGlobalHeightIsTheSeaLevelOfWaterWithAMaterialAndTheOthersAreFixed)
{
    GfxWorld world{};
    Material material{};
    world.simpleWaterData.seaLevel = 12.5f;
    const float point[3] = {1, 2, 3};
    rgp.world = nullptr;
    EXPECT_EQ(R_WaterSimulationGetHeightGlobal(point), -10000.0f);
    rgp.world = &world;
    EXPECT_EQ(R_WaterSimulationGetHeightGlobal(point), -10000.0f);
    world.simpleWaterData.waterMaterial = &material;
    EXPECT_EQ(R_WaterSimulationGetHeightGlobal(point), 12.5f);
    EXPECT_EQ(R_WaterSimulationGetHeight(point), -32768.0f);
    EXPECT_FALSE(R_WaterSimulationIsUnderWater(point));
    float average = 7;
    EXPECT_FALSE(R_WaterSimulationGetAverageHeight(&average));
    EXPECT_EQ(average, 7);
}

TEST_F(WaterSimulationTest, TheConstantsChangeTheirVersionsOnlyWhenTheirValuesChange)
{
    auto source = std::make_unique<GfxCmdBufSourceState>();
    std::memset(source.get(), 0, sizeof(*source));
    source->constVersions[61] = 5;
    source->constVersions[96] = 9;
    const struct
    {
        const char* name;
        const char* scroll; // set before the call, or null
        float expected96[4];
        unsigned short version61, version96;
    } steps[] = {
        {"the first call: 61 from zero, 96 already zero", nullptr, {0, 0, 0, 0}, 6, 9},
        {"again, unchanged", nullptr, {0, 0, 0, 0}, 6, 9},
        {"a new scroll", "set r_watersim_scroll 1.5 -2\n", {1.5f, -2, 0, 0}, 6, 10},
        {"again, unchanged", nullptr, {1.5f, -2, 0, 0}, 6, 10},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        if (s.scroll)
            Run(s.scroll);
        R_SetWaterSimulationConstants(source.get(), 0.5f);
        const float* c61 = source->input.consts[61];
        EXPECT_EQ(c61[0], 0.0f);
        EXPECT_EQ(c61[1], 0.0f);
        EXPECT_EQ(c61[2], 0.0f);
        EXPECT_EQ(c61[3], FLT_MAX);
        EXPECT_EQ(std::memcmp(source->input.consts[96], s.expected96, sizeof(s.expected96)), 0);
        EXPECT_EQ(source->constVersions[61], s.version61);
        EXPECT_EQ(source->constVersions[96], s.version96);
    }
}
} // namespace
