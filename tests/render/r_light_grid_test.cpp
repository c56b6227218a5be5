// Models lit from the world's 2D light grid: the samples a position takes, their ambient blend, the light
// references merged and cut to the hardware lights, the static models' cached settings and their cache,
// the ambient boost, and each light as the pipe holds it after loading.
#include "vrx/vrx_fixture.h"

#include "render/r_backend_data.h"
#include "render/r_light_grid.h"
#include "render/r_model_pose.h"
#include "render/r_world.h"
#include "render_back/rb_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace lightgrid2d;

constexpr float SPACING = 10.0f;
constexpr int GRID_SIDE = 3; // points of a row and rows of cell 0
constexpr uint32_t XF_AMBIENT0_REGISTER = 0x0A; // 0x100A

// Point p of cell 0 is row p / 3, column p % 3, at world (10 × column, 10 × row); its ambient is entry p.
// Cell 1 has a row of points and a row without; cell 2 has no rows.
class LightGridTest : public vrxtest::VrxTest
{
  protected:
    std::vector<GfxLightGrid2dLight> lights;
    std::vector<GfxLightGrid2dIndex> indices;
    std::vector<GfxLightGrid2dRow> rows;
    std::vector<GfxLightGrid2dPoint> points;
    std::vector<GfxLightGrid2dCell> cells;
    std::vector<GfxColor> ambients;
    std::vector<GfxCachedLightSetting> settings;
    std::vector<GfxCachedLightEffect> effects;
    GfxLightGrid2d grid{};
    uint16_t nodes[1] = {1}; // every point is in cell 0
    GfxWorld world{};
    GfxWorld* savedWorld = nullptr;
    std::unique_ptr<GfxCmdBufSourceState> source = std::make_unique<GfxCmdBufSourceState>();

    void SetUp() override
    {
        VrxTest::SetUp();
        lastLightSettingIndex = -1;
        lastAmbientBoost = -1.0f;
        // Light 0 travels straight down; the others are point lights, each at its own place.
        lights.push_back({{0, 0, -1, 0}, {1, 1, 1}, 0});
        const float places[5][3] = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 100, 0}, {0, 100, 100}};
        for (const auto& p : places)
            lights.push_back({{p[0], p[1], p[2], 1}, {1, 1, 1}, 0});

        for (int p = 0; p < GRID_SIDE * GRID_SIDE; ++p)
        {
            points.push_back({0, 0, uint8_t(p)});
            ambients.push_back(Rgba(uint8_t(20 * p + 4), uint8_t(20 * p + 8), uint8_t(20 * p + 12), 40));
        }
        ambients[1] = Rgba(100, 100, 100, 40);
        Refs(0, {{4, 0.75f}, {1, 0.5f}, {2, 0.25f}});
        Refs(1, {{0, 1.0f}});
        // The square of points 4, 5, 7 and 8 refers to six lights, two of them twice.
        Refs(4, {{0, 0.5f}, {1, 1.0f}});
        Refs(5, {{1, 1.0f}, {2, 0.5f}});
        Refs(7, {{3, 1.25f}, {4, 0.25f}});
        Refs(8, {{5, 2.5f}, {0, 0.5f}});
        for (int r = 0; r < GRID_SIDE; ++r)
            rows.push_back({0.0f, unsigned(GRID_SIDE * r), unsigned(GRID_SIDE)});
        rows.push_back({0.0f, 0, 0});
        cells.push_back(Cell(0, GRID_SIDE));
        cells.push_back(Cell(0, 2));
        cells.back().firstRow = 2; // its second row is the one without points
        cells.push_back(Cell(0, 0));

        grid.numLights = unsigned(lights.size()), grid.lights = lights.data();
        grid.numIndices = unsigned(indices.size()), grid.indices = indices.data();
        grid.numRows = unsigned(rows.size()), grid.rows = rows.data();
        grid.numPoints = unsigned(points.size()), grid.points = points.data();
        grid.numCells = unsigned(cells.size()), grid.cells = cells.data();
        grid.numAmbients = unsigned(ambients.size()), grid.ambients = ambients.data();

        // Setting 0: light 0 at full strength; 1: lights 1 and 3; 2: six lights.
        settings.push_back({0, 1, Rgba(100, 100, 100, 40)});
        settings.push_back({1, 2, Rgba(50, 60, 70, 40)});
        settings.push_back({1, 6, Rgba(1, 2, 3, 4)});
        effects = {{0, 256}, {1, 128}, {3, 64}, {2, 32}, {4, 16}, {5, 8}, {1, 4}};

        world.dpvsPlanes.cellCount = 1;
        world.dpvsPlanes.nodes = nodes;
        world.lightGrid2d = &grid;
        world.dpvs.cachedLightSettings = settings.data();
        world.dpvs.cachedLightSettingCount = unsigned(settings.size());
        world.dpvs.cachedLightEffects = effects.data();
        world.dpvs.cachedLightEffectCount = unsigned(effects.size());
        savedWorld = rgp.world;
        rgp.world = &world;

        *source = {};
        for (int i = 0; i < 4; ++i)
            source->world2ViewMatrix.m[i][i] = 1.0f;
    }
    void TearDown() override
    {
        rgp.world = savedWorld;
        lastLightSettingIndex = -1;
        VrxTest::TearDown();
    }

    static GfxColor Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        GfxColor c;
        c.array[0] = r, c.array[1] = g, c.array[2] = b, c.array[3] = a;
        return c;
    }
    static GfxLightGrid2dCell Cell(uint16_t firstRow, uint16_t numRows)
    {
        GfxLightGrid2dCell c{};
        c.rowDelta = c.columnDelta = SPACING;
        c.firstRow = firstRow;
        c.numRows = numRows;
        return c;
    }
    void Refs(int point, std::initializer_list<GfxLightGrid2dIndex> refs)
    {
        points[size_t(point)].first = uint16_t(indices.size());
        points[size_t(point)].count = uint8_t(refs.size());
        indices.insert(indices.end(), refs);
    }

    unsigned int Lit(float x, float y, float z, int setting, float boost = 0.0f)
    {
        const float origin[3] = {x, y, z};
        R_SetModelLightingOrigin(origin, source.get(), setting);
        return LightGrid2d_SetLights(source.get(), boost);
    }
    // The pipe's state once everything sent has reached it.
    const GXHostState& Pipe()
    {
        NewBytes();
        GPCache.Flush();
        NewBytes();
        return GXHostGetState();
    }
    uint32_t Ambient() { return Pipe().xf[XF_AMBIENT0_REGISTER]; }
    // Hardware light slot as the pipe holds it: grid light `light` (identity view, no eye offset) with
    // colour bytes `rgb` and alpha `alpha`, and no fall-off of its own.
    void ExpectLight(int slot, int light, uint8_t rgb, uint8_t alpha)
    {
        SCOPED_TRACE(testing::Message() << "hardware light " << slot << ", grid light " << light);
        const GXHostLight& l = Pipe().lights[slot];
        ASSERT_TRUE(l.loaded);
        const float* p = lights[size_t(light)].pos;
        const float at[3] = {p[3] == 0 ? -20000 * p[0] : p[0], p[3] == 0 ? -20000 * p[1] : p[1],
                             -(p[3] == 0 ? -20000 * p[2] : p[2])};
        EXPECT_EQ(l.pos[0], at[0]);
        EXPECT_EQ(l.pos[1], at[1]);
        EXPECT_EQ(l.pos[2], at[2]);
        EXPECT_EQ(l.color.r, rgb);
        EXPECT_EQ(l.color.g, rgb);
        EXPECT_EQ(l.color.b, rgb);
        EXPECT_EQ(l.color.a, alpha);
        const float dir[3] = {0, 0, 0}, attn[3] = {1, 0, 0};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(l.dir[i], dir[i]);
            EXPECT_EQ(l.a[i], attn[i]);
            EXPECT_EQ(l.k[i], attn[i]);
        }
    }
};

uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}

TEST_F(LightGridTest, PositionsTakeTheirNeighbouringPointsOrNone)
{
    struct Expected
    {
        int point;
        float weight;
    };
    const struct
    {
        const char* what;
        int cell;
        float x, y;
        std::vector<Expected> samples;
    } cases[] = {
        {"on a grid point", 0, 10, 10, {{4, 1}}},
        {"between two points of a row", 0, 15, 10, {{4, 0.5f}, {5, 0.5f}}},
        {"a quarter of the way along a row", 0, 2.5f, 0, {{0, 0.75f}, {1, 0.25f}}},
        {"between two rows", 0, 10, 15, {{4, 0.5f}, {7, 0.5f}}},
        {"inside a square of points", 0, 15, 15, {{4, 0.25f}, {5, 0.25f}, {7, 0.25f}, {8, 0.25f}}},
        {"3.5 spacings before the first row", 0, 10, -35, {{1, 1}}},
        {"4.5 spacings before the first row", 0, 10, -45, {}},
        {"3.5 spacings past the last row", 0, 10, 55, {{7, 1}}},
        {"4.5 spacings past the last row", 0, 10, 65, {}},
        {"3.5 spacings before a row's first point", 0, -35, 10, {{3, 1}}},
        {"4.5 spacings before a row's first point", 0, -45, 10, {}},
        {"3.5 spacings past a row's last point", 0, 55, 20, {{8, 1}}},
        {"far outside", 0, 1e30f, 10, {}},
        {"not a number", 0, 10, std::nanf(""), {}},
        // The row without points gives its share to nobody.
        {"between a row and a row without points", 1, 10, 5, {{7, 1}}},
        {"a cell without rows", 2, 0, 0, {}},
        {"no cell", -1, 10, 10, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeightedSamples samples;
        const float pos[3] = {c.x, c.y, 0};
        EXPECT_EQ(GetGridInfo(&grid, c.cell, pos, &samples), !c.samples.empty());
        ASSERT_EQ(samples.count, int(c.samples.size()));
        for (int i = 0; i < samples.count; ++i)
        {
            EXPECT_EQ(samples.entries[i].point, &points[size_t(c.samples[size_t(i)].point)]);
            EXPECT_EQ(samples.entries[i].weight, c.samples[size_t(i)].weight);
        }
    }
}

TEST_F(LightGridTest, AmbientOfAPointIsItsOwnAndOfASquareTheTruncatedAverage)
{
    EXPECT_EQ(Lit(10, 10, 0, -1), 0x3u);
    EXPECT_EQ(Ambient(), Word(84, 88, 92, 255));
    // Points 4, 5, 7 and 8 each weigh 64 of 256.
    Lit(15, 15, 0, -1);
    const int sum[3] = {84 + 104 + 144 + 164, 88 + 108 + 148 + 168, 92 + 112 + 152 + 172};
    EXPECT_EQ(Ambient(), Word(uint8_t(sum[0] / 4), uint8_t(sum[1] / 4), uint8_t(sum[2] / 4), 255));
}

TEST_F(LightGridTest, SixLightsAreCutToTheFourStrongestLoadedStrongestFirst)
{
    // A quarter of each point: light 5 0.625, light 1 0.25 + 0.25, light 3 0.3125, light 0 0.125 + 0.125,
    // light 2 0.125, light 4 0.0625.
    EXPECT_EQ(Lit(15, 15, 0, -1), 0xFu);
    ExpectLight(0, 5, 159, 159);
    ExpectLight(1, 1, 127, 127);
    ExpectLight(2, 3, 79, 79);
    ExpectLight(3, 0, 63, 63);
}

TEST_F(LightGridTest, ThreeLightsAreLoadedInTheOrderOfTheirIndices)
{
    EXPECT_EQ(Lit(0, 0, 0, -1), 0x7u);
    ExpectLight(0, 1, 127, 127);
    ExpectLight(1, 2, 63, 63);
    ExpectLight(2, 4, 191, 191);
    EXPECT_FALSE(Pipe().lights[3].loaded);
}

TEST_F(LightGridTest, AReferenceListStopsAtTwelve)
{
    // Four samples of five references each.
    for (int p : {4, 5, 7, 8})
        Refs(p, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    grid.numIndices = unsigned(indices.size()), grid.indices = indices.data();
    WeightedSamples samples;
    const float pos[3] = {15, 15, 0};
    ASSERT_TRUE(GetGridInfo(&grid, 0, pos, &samples));
    GfxLightGrid2dIndex entries[LIGHTGRID_MAX_LIGHT_REFS + 4];
    entries[LIGHTGRID_MAX_LIGHT_REFS] = {99, 99};
    LightList list{entries, 0};
    GetLightList(&grid, &samples, &list);
    EXPECT_EQ(entries[LIGHTGRID_MAX_LIGHT_REFS].index, 99u);
    // Points 4 and 5 whole and two of point 7: lights 0 and 1 three times, 2 to 4 twice.
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(entries[0].index, 0u);
    EXPECT_EQ(entries[0].atten, 0.75f);
    EXPECT_EQ(entries[1].index, 1u);
    EXPECT_EQ(entries[1].atten, 0.75f);
    EXPECT_EQ(entries[2].index, 2u);
    EXPECT_EQ(entries[3].index, 3u);
}

TEST_F(LightGridTest, APositionWithoutSamplesTakesTheDefaultLight)
{
    EXPECT_EQ(Lit(10, -45, 0, -1), 0x2u);
    ExpectLight(1, 0, 255, 255);
    EXPECT_FALSE(Pipe().lights[0].loaded);
    EXPECT_EQ(Ambient(), Word(4, 8, 12, 255));

    nodes[0] = 0; // no cell anywhere, even 10 units up
    EXPECT_EQ(Lit(10, 10, 0, -1), 0x2u);
    grid.numLights = 0;
    EXPECT_EQ(Lit(10, 10, 0, -1), 0u);
    EXPECT_EQ(Ambient(), Word(4, 8, 12, 255));
}

TEST_F(LightGridTest, AWorldWithoutAGridGivesAWhiteAmbientAndNoLights)
{
    world.lightGrid2d = nullptr;
    EXPECT_EQ(Lit(10, 10, 0, -1), 0u);
    EXPECT_EQ(Lit(10, 10, 0, 0), 0u);
    EXPECT_EQ(Ambient(), Word(255, 255, 255, 255));
    EXPECT_FALSE(Pipe().lights[0].loaded);
}

TEST_F(LightGridTest, CachedSettingsLoadTheirLightsAndAtMostFour)
{
    EXPECT_EQ(Lit(0, 0, 0, 1), 0x3u);
    ExpectLight(0, 1, 127, 127);
    ExpectLight(1, 3, 63, 63);
    EXPECT_EQ(Ambient(), Word(50, 60, 70, 255));
    // Six effects: the first four.
    EXPECT_EQ(Lit(0, 0, 0, 2), 0xFu);
    ExpectLight(2, 2, 31, 31);
    ExpectLight(3, 4, 15, 15);
    EXPECT_FALSE(Pipe().lights[4].loaded);
}

TEST_F(LightGridTest, TheCacheSkipsARepeatedSettingUntilSomethingElseLights)
{
    EXPECT_EQ(Lit(0, 0, 0, 0), 0x1u);
    Pipe();
    const auto sent = [&]
    {
        GPCache.Flush();
        return !NewBytes().empty();
    };
    EXPECT_EQ(Lit(50, 50, 0, 0), 0x1u);
    EXPECT_FALSE(sent());
    // Another technique changed the lights.
    lastLightSettingIndex = -1;
    EXPECT_EQ(Lit(0, 0, 0, 0), 0x1u);
    EXPECT_TRUE(sent());
    EXPECT_EQ(Lit(0, 0, 0, 0, 0.5f), 0x1u);
    EXPECT_TRUE(sent());
    // An object lit from the grid in between.
    Lit(10, 10, 0, -1);
    EXPECT_TRUE(sent());
    EXPECT_EQ(Lit(0, 0, 0, 0, 0.5f), 0x1u);
    EXPECT_TRUE(sent());
}

TEST_F(LightGridTest, TheAmbientBoostMovesAShareOfLightZeroIntoTheAmbient)
{
    // Grid light 0 of colour (1, 1, 1) with an ambient of 100: from a cached setting and from a grid point.
    for (int setting : {0, -1})
    {
        SCOPED_TRACE(setting);
        lastLightSettingIndex = -1;
        EXPECT_EQ(Lit(10, 0, 0, setting, 0.25f), 0x1u);
        ExpectLight(0, 0, 191, 255);
        EXPECT_EQ(Ambient(), Word(163, 163, 163, 255));
        lastLightSettingIndex = -1;
        Lit(10, 0, 0, setting, 0.0f);
        ExpectLight(0, 0, 255, 255);
        EXPECT_EQ(Ambient(), Word(100, 100, 100, 255));
    }
    // Past 255 the ambient stops there.
    ambients[1] = Rgba(250, 100, 0, 0);
    Lit(10, 0, 0, -1, 0.25f);
    EXPECT_EQ(Ambient(), Word(255, 163, 63, 255));
}

TEST_F(LightGridTest, LightsArePlacedInViewSpace)
{
    // The view turns world x to view y and world y to view -x, then moves by (1, 2, 3).
    std::memset(&source->world2ViewMatrix, 0, sizeof(source->world2ViewMatrix));
    source->world2ViewMatrix.m[0][1] = 1;
    source->world2ViewMatrix.m[1][0] = -1;
    source->world2ViewMatrix.m[2][2] = 1;
    const float translation[4] = {1, 2, 3, 1};
    std::memcpy(source->world2ViewMatrix.m[3], translation, sizeof(translation));
    source->eyeOffset[0] = 5, source->eyeOffset[1] = 6, source->eyeOffset[2] = 7;
    const float colour[3] = {1, 0.5f, 0.25f};
    // A directional light stands 20,000 units back along its travel, the eye offset not applied.
    SetLight(source.get(), 0x1, lights[0].pos, colour, 0.5f);
    // A point light at (100, 0, 0) is at (95, -6, -7) from the eye.
    SetLight(source.get(), 0x4, lights[1].pos, colour, 4.0f);
    const GXHostState& pipe = Pipe();
    const GXHostLight& sun = pipe.lights[0];
    EXPECT_EQ(sun.pos[0], 1.0f);
    EXPECT_EQ(sun.pos[1], 2.0f);
    EXPECT_EQ(sun.pos[2], -20003.0f);
    EXPECT_EQ(Word(sun.color.r, sun.color.g, sun.color.b, sun.color.a), Word(127, 63, 31, 127));
    const GXHostLight& point = pipe.lights[2];
    EXPECT_EQ(point.pos[0], 7.0f);
    EXPECT_EQ(point.pos[1], 97.0f);
    EXPECT_EQ(point.pos[2], 4.0f);
    EXPECT_EQ(Word(point.color.r, point.color.g, point.color.b, point.color.a), Word(255, 255, 255, 255));
}
} // namespace
