// The compass: its variables, north and the level map from the config strings, the spring of the heading,
// world positions on the compass and their pull to its edge, the fade, the full map's fit, the marker
// radius, and the layers of where the player is (rose, back plate, map, player arrow, battle markers,
// border, location selector, coordinates) as they land in the 2-D sink.
#include "hud_ownerdraw_fixture.h"

#include "core/q_angles.h"
#include "game/g_dvars.h"
#include "hud/cg_compass.h"
#include "hud/cg_draw_tools.h"
#include "support/cl_gamestate.h"
#include "support/dvar_golden_row.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
// One command of the draw log: its kind, its text, its numbers up to the colour, and its material.
struct Drawn
{
    std::string kind;
    std::string text;
    std::vector<float> nums;
    std::string material;
};

Drawn Parse(const std::string& line)
{
    Drawn d;
    std::istringstream in(line);
    in >> d.kind;
    in >> std::ws;
    if (in.peek() == '"')
    {
        in.get();
        for (char c; in.get(c) && c != '"';)
            d.text += c == '\\' ? static_cast<char>(in.get()) : c;
    }
    bool inColor = false;
    for (std::string token; in >> token;)
    {
        if (token.rfind("rgba(", 0) == 0)
            inColor = true;
        if (inColor)
            inColor = token.back() != ')';
        else if (token.rfind("material=", 0) == 0)
            d.material = token.substr(9);
        else if (token.rfind("font=", 0) != 0 && token.rfind("style=", 0) != 0)
            d.nums.push_back(std::stof(token));
    }
    return d;
}

std::vector<Drawn> ParseAll(const std::vector<std::string>& lines)
{
    std::vector<Drawn> out;
    for (const std::string& line : lines)
        out.push_back(Parse(line));
    return out;
}

class CompassTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        // Shown just now, north along world +x, a square map a thousand units across.
        cg().compassFadeTime = cg().time;
        cg().compassNorth[0] = 1.0f;
        cg().compassMapWorldSize[0] = 1000.0f;
        cg().compassMapWorldSize[1] = 1000.0f;
        item_ = Material_RegisterHandle("item_material", 7);
    }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // North and the map as the config strings give them.
    void SetNorthAndMap(const char* northYaw, const char* miniMap)
    {
        SetConfigString(1428, northYaw);
        SetConfigString(1429, miniMap);
        CG_NorthDirectionChanged(0);
    }
    // One owner draw of an item at (x, y, w, h), aligned left and top, with a white colour that it may
    // overwrite; what it drew.
    std::vector<Drawn> Layer(int id, float x, float y, float w, float h, float* color = nullptr)
    {
        return ParseAll(Draw(id, x, y, w, h, item_, color));
    }
    // The player's heading after a frame at time ms looking at yaw.
    float Heading(int time, float viewYaw)
    {
        cg().time = time;
        cg().refdefViewAngles[1] = viewYaw;
        CG_UpdateCompassOrientation(0);
        return cg().compassYaw;
    }
    Material* item_ = nullptr;
};
} // namespace

// ---- the variables ------------------------------------------------------------------------------------

TEST_F(CompassTest, TheVariablesMatchTheirTable)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/hud/golden/compass_dvars.txt");
    ASSERT_TRUE(in) << "golden table missing";
    for (std::string line; std::getline(in, line);)
    {
        const std::string name = line.substr(0, line.find('|'));
        const dvar_s* dvar = Dvar_FindVar(name.c_str());
        ASSERT_NE(dvar, nullptr) << name;
        EXPECT_EQ(DvarGoldenRow(dvar), line);
    }
}

TEST_F(CompassTest, TheMaximumRangeKeepsTheFirstRegistrationsRangeAndTakesBothSidesFlags)
{
    // The client registered first (the fixture): its range holds after the server's registration, and the
    // server's save flag joins the client's cheat flag.
    const dvar_s* clientFirst = compassMaxRange;
    G_RegisterServerDemoDvars();
    EXPECT_EQ(compassMaxRange, clientFirst);
    EXPECT_FLOAT_EQ(compassMaxRange->domain.value.min, 0.0001f);
    EXPECT_EQ(compassMaxRange->flags, 0x1080);
    EXPECT_STREQ(compassMaxRange->description,
                 "The maximum range from the player that objects will show on the compass");
    // The server first: its range of 0 up holds.
    Dvar_Shutdown();
    Dvar_Init();
    G_RegisterServerDemoDvars();
    CG_CompassRegisterDvars();
    EXPECT_FLOAT_EQ(compassMaxRange->domain.value.min, 0.0f);
    EXPECT_FLOAT_EQ(compassMaxRange->reset.value, 3500.0f);
    EXPECT_EQ(compassMaxRange->flags, 0x1080);
    EXPECT_STREQ(
        compassMaxRange->description,
        "The maximum range from the player in world space that objects will be shown on the compass");
}

// ---- north, the map and the heading ---------------------------------------------------------------------

TEST_F(CompassTest, NorthAndTheMapComeFromTheirConfigStrings)
{
    // No north yaw is north along +x; a map whose corners share an x has a height of 1000, not 0.
    SetNorthAndMap("", "compass_map_a 200 300 200 -700");
    EXPECT_EQ(cg().compassNorthYaw, 0.0f);
    EXPECT_EQ(cg().compassNorth[0], 1.0f);
    EXPECT_EQ(cg().compassNorth[1], 0.0f);
    EXPECT_STREQ(R_MaterialName(cg().compassMapMaterial), "compass_map_a");
    EXPECT_EQ(cg().compassMapUpperLeft[0], 200.0f);
    EXPECT_EQ(cg().compassMapUpperLeft[1], 300.0f);
    EXPECT_FLOAT_EQ(cg().compassMapWorldSize[0], 1000.0f); // east is world -y
    EXPECT_EQ(cg().compassMapWorldSize[1], 1000.0f);       // south along -x spans nothing: replaced
    // North along +y: the extent measured along east (+x) and south (-y).
    SetNorthAndMap("90", "compass_map_b 100 900 2100 -100");
    EXPECT_FLOAT_EQ(cg().compassNorthYaw, 90.0f);
    EXPECT_NEAR(cg().compassNorth[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cg().compassNorth[1], 1.0f);
    EXPECT_FLOAT_EQ(cg().compassMapWorldSize[0], 2000.0f);
    EXPECT_FLOAT_EQ(cg().compassMapWorldSize[1], 1000.0f);
    // Missing numbers read 0; numbers that overflow or are not numbers read 0 as well, so no NaN reaches
    // the layers.
    SetNorthAndMap("nan", "compass_map_c 1e39 7");
    EXPECT_EQ(cg().compassNorthYaw, 0.0f);
    EXPECT_EQ(cg().compassMapUpperLeft[0], 0.0f);
    EXPECT_EQ(cg().compassMapUpperLeft[1], 7.0f);
    EXPECT_EQ(cg().compassMapWorldSize[0], 7.0f);
    EXPECT_EQ(cg().compassMapWorldSize[1], 1000.0f);
    SetNorthAndMap("0", "compass_map_d -3e38 0 3e38 0"); // corners too far apart to measure
    EXPECT_EQ(cg().compassMapWorldSize[0], 1000.0f);
    EXPECT_EQ(cg().compassMapWorldSize[1], 1000.0f);
}

TEST_F(CompassTest, TheHeadingSpringsTowardTheViewAndSnapsAfterAPause)
{
    cg().compassNorthYaw = 10.0f;
    // Long unseen: the heading is the view yaw measured from north at once.
    EXPECT_EQ(Heading(20000, 100.0f), AngleNormalize360(90.0f));
    // A turn of 40 degrees: the heading follows without jumping and comes to rest on the target exactly.
    float last = 90.0f;
    int time = 20000;
    for (int frame = 0; frame < 300; ++frame)
    {
        const float yaw = Heading(time += 16, 140.0f);
        EXPECT_LT(std::fabs(yaw - last), 10.0f) << frame;
        last = yaw;
    }
    EXPECT_EQ(last, AngleNormalize360(130.0f));
    EXPECT_EQ(cg().compassSpeed, 0.0f);
    // A small residual lag at a crawl snaps to the target.
    cg().compassYaw = AngleNormalize360(130.0f) + 0.2f;
    cg().compassSpeed = 0.5f;
    EXPECT_EQ(Heading(time += 16, 140.0f), AngleNormalize360(130.0f));
    // A pause over 500 ms, or a clock that went back, snaps too.
    cg().compassSpeed = 100.0f;
    EXPECT_EQ(Heading(time += 501, 20.0f), AngleNormalize360(10.0f));
    EXPECT_EQ(cg().compassSpeed, 0.0f);
    Heading(time += 16, 60.0f);
    EXPECT_EQ(Heading(time -= 100, 60.0f), AngleNormalize360(50.0f));
}

TEST_F(CompassTest, TheHeadingCrossesNorthTheShortWay)
{
    int time = 20000;
    Heading(time, 359.0f);
    float yaw = 0.0f;
    for (int frame = 0; frame < 200; ++frame)
    {
        yaw = Heading(time += 16, 1.0f);
        EXPECT_TRUE(yaw >= 358.0f || yaw <= 4.0f) << frame << " " << yaw;
    }
    EXPECT_EQ(yaw, AngleNormalize360(1.0f));
}

// ---- the frame
// ----------------------------------------------------------------------------------------------

TEST_F(CompassTest, WorldPositionsLandOnThePartialCompassAndArePulledInAlongTheirDirection)
{
    // Facing +x with the compass turning: straight ahead is up.
    const rectDef_s layer = {0.0f, 0.0f, 100.0f, 100.0f, 0, 0};
    float up[2];
    CG_CompassUpYawVector(&cg(), up);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const struct
    {
        float world[2];
        float pos[2];
        float clamped[2];
        bool pulled;
    } cases[] = {
        {{1750.0f, 0.0f}, {0.0f, -50.0f}, {0.0f, -50.0f}, false},        // ahead at half the range: top edge
        {{0.0f, -1750.0f}, {50.0f, 0.0f}, {50.0f, 0.0f}, false},         // on the right edge
        {{3500.0f, -7000.0f}, {200.0f, -100.0f}, {50.0f, -25.0f}, true}, // beyond the right edge
        {{7000.0f, -3500.0f}, {100.0f, -200.0f}, {25.0f, -50.0f}, true}, // beyond a corner: both axes
        {{-7000.0f, 7000.0f}, {-200.0f, 200.0f}, {-50.0f, 50.0f}, true}, // the opposite corner
    };
    for (const auto& c : cases)
    {
        const float world[3] = {c.world[0], c.world[1], 0.0f};
        float pos[2], clamped[2];
        EXPECT_EQ(CG_WorldPosToCompass(COMPASS_TYPE_PARTIAL, &cg(), &layer, up, centre, world, pos, clamped),
                  c.pulled)
            << c.world[0] << " " << c.world[1];
        EXPECT_NEAR(pos[0], c.pos[0], 1e-3f);
        EXPECT_NEAR(pos[1], c.pos[1], 1e-3f);
        EXPECT_NEAR(clamped[0], c.clamped[0], 1e-3f);
        EXPECT_NEAR(clamped[1], c.clamped[1], 1e-3f);
    }
    // A negative layer size leaves the clamped position alone.
    const rectDef_s negative = {0.0f, 0.0f, -100.0f, 100.0f, 0, 0};
    const float far[3] = {7000.0f, 0.0f, 0.0f};
    float clamped[2] = {-1.0f, -1.0f};
    EXPECT_FALSE(
        CG_WorldPosToCompass(COMPASS_TYPE_PARTIAL, &cg(), &negative, up, centre, far, nullptr, clamped));
    EXPECT_EQ(clamped[0], -1.0f);
    // Without rotation up is north, whatever the view.
    Dvar_SetBoolByName("compassRotation", false);
    cg().compassNorth[0] = 0.0f;
    cg().compassNorth[1] = 1.0f;
    cg().refdefViewAngles[1] = 45.0f;
    CG_CompassUpYawVector(&cg(), up);
    EXPECT_EQ(up[0], 0.0f);
    EXPECT_EQ(up[1], 1.0f);
}

TEST_F(CompassTest, WorldPositionsLandOnTheFullMapByTheMapsCorner)
{
    // North along +y, the map's upper-left corner at (0, 1000), 1000 east by 500 south, in a 200 by 100 item.
    cg().compassNorth[0] = 0.0f;
    cg().compassNorth[1] = 1.0f;
    cg().compassMapUpperLeft[0] = 0.0f;
    cg().compassMapUpperLeft[1] = 1000.0f;
    cg().compassMapWorldSize[0] = 1000.0f;
    cg().compassMapWorldSize[1] = 500.0f;
    const rectDef_s layer = {0.0f, 0.0f, 200.0f, 100.0f, 0, 0};
    const struct
    {
        float world[2];
        float pos[2];
    } cases[] = {{{0.0f, 1000.0f}, {-100.0f, -50.0f}},
                 {{500.0f, 750.0f}, {0.0f, 0.0f}},
                 {{1000.0f, 500.0f}, {100.0f, 50.0f}}};
    for (const auto& c : cases)
    {
        const float world[3] = {c.world[0], c.world[1], 0.0f};
        float pos[2];
        EXPECT_FALSE(
            CG_WorldPosToCompass(COMPASS_TYPE_FULL, &cg(), &layer, nullptr, nullptr, world, pos, nullptr));
        EXPECT_FLOAT_EQ(pos[0], c.pos[0]);
        EXPECT_FLOAT_EQ(pos[1], c.pos[1]);
    }
}

TEST_F(CompassTest, ThePartialCompassFadesAfterItWasShownAndTheFullMapNever)
{
    const int shown = cg().time;
    const struct
    {
        int at;
        float alpha;
    } cases[] = {{0, 1.0f}, {3300, 1.0f}, {3650, 0.5f}, {4000, 0.0f}, {9000, 0.0f}};
    for (const auto& c : cases)
    {
        cg().time = shown + c.at;
        EXPECT_FLOAT_EQ(CG_FadeCompass(0, shown, COMPASS_TYPE_PARTIAL), c.alpha) << c.at;
        EXPECT_EQ(CG_FadeCompass(0, shown, COMPASS_TYPE_FULL), 1.0f) << c.at;
    }
    EXPECT_EQ(CG_FadeCompass(0, 0, COMPASS_TYPE_PARTIAL), 0.0f); // never shown
    cg().compassFadeTime = shown;
    cg().time = shown + 3650;
    EXPECT_FLOAT_EQ(CG_GetHudAlphaCompass(0), 0.5f);
    // A fade time of 0 keeps it up for ever.
    Dvar_SetFloatByName("hud_fade_compass", 0.0f);
    cg().time = shown + 100000;
    EXPECT_EQ(CG_FadeCompass(0, shown, COMPASS_TYPE_PARTIAL), 1.0f);
}

TEST_F(CompassTest, TheFullMapFitsItsItemWithTheMapsAspectInsideItsBorder)
{
    const rectDef_s parent = {10.0f, 20.0f, 640.0f, 480.0f, 0, 0};
    const struct
    {
        rectDef_s rect;
        float border;
        float expected[4];
    } cases[] = {
        {{0.0f, 0.0f, 400.0f, 100.0f, 0, 0},
         2.0f,
         {162.0f, 22.0f, 96.0f, 96.0f}}, // wide item: centred across
        {{0.0f, 0.0f, 100.0f, 400.0f, 0, 0}, 2.0f, {12.0f, 172.0f, 96.0f, 96.0f}}, // tall item: centred down
        {{5.0f, 5.0f, 40.0f, 40.0f, 0, 0}, 100.0f, {25.0f, 35.0f, 20.0f, 20.0f}},  // border cut to a quarter
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloatByName("cg_hudMapBorderWidth", c.border);
        float r[4];
        CG_CompassCalcDimensions(COMPASS_TYPE_FULL, &cg(), &parent, &c.rect, &r[0], &r[1], &r[2], &r[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(r[i], c.expected[i]) << c.rect.w << " " << i;
    }
    // The partial compass grows from the item's corner by compassSize; the parent does not count.
    Dvar_SetFloatByName("compassSize", 2.0f);
    const rectDef_s item = {5.0f, 6.0f, 50.0f, 40.0f, 0, 0};
    float r[4];
    CG_CompassCalcDimensions(COMPASS_TYPE_PARTIAL, &cg(), &parent, &item, &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[0], 5.0f);
    EXPECT_EQ(r[1], 6.0f);
    EXPECT_EQ(r[2], 100.0f);
    EXPECT_EQ(r[3], 80.0f);
    // No size is fatal, on either kind.
    for (CompassType type : {COMPASS_TYPE_PARTIAL, COMPASS_TYPE_FULL})
    {
        const rectDef_s flat = {5.0f, 6.0f, 50.0f, 0.0f, 0, 0};
        EXPECT_COM_ERROR(ERR_FATAL,
                         "\x15"
                         "Compass ownerdraw had width or height of 0",
                         CG_CompassCalcDimensions(type, &cg(), &parent, &flat, &r[0], &r[1], &r[2], &r[3]));
    }
}

TEST_F(CompassTest, MarkersSitByTheirDistanceAndAtTheCentreWhenTheRangesMeet)
{
    float radius;
    CG_CalcCompassPointerRadius(&radius, 3500.0f); // at the range: on the rim
    EXPECT_FLOAT_EQ(radius, 43.75f);
    Dvar_SetFloatByName("compassSize", 2.0f);
    CG_CalcCompassPointerRadius(&radius, 1750.0f);
    EXPECT_NEAR(radius, 87.5f * (0.5f * 0.9999f + 0.0001f), 1e-3f);
    Dvar_SetFloatByName("compassMinRange", 3500.0f);
    for (float distance : {0.0f, 3500.0f, 5000.0f})
    {
        CG_CalcCompassPointerRadius(&radius, distance);
        EXPECT_EQ(radius, 0.0f) << distance;
    }
    // Any location selection counts, even one without a size.
    for (int info : {0, 1, 4, 0xFF})
    {
        ps().locationSelectionInfo = info;
        EXPECT_EQ(CG_IsSelectingLocation(0), info != 0) << info;
    }
}

// ---- the layers -------------------------------------------------------------------------------------------

TEST_F(CompassTest, TheRoseTurnsByTheHeadingAndAdvancesIt)
{
    cg().compassNorthYaw = 0.0f;
    cg().refdefViewAngles[1] = 90.0f;
    // Long unseen, so the heading snaps to the view: the rose's picture turns a quarter, clockwise.
    const std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS, 100.0f, 100.0f, 40.0f, 20.0f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, "quad");
    EXPECT_EQ(drawn[0].material, "item_material");
    EXPECT_EQ(cg().compassYaw, 90.0f);
    EXPECT_NEAR(drawn[0].nums[0], 130.0f, 1e-3f); // the first corner: top-left turned to top-right
    EXPECT_NEAR(drawn[0].nums[1], 90.0f, 1e-3f);
    // Faded out: nothing, and the heading stays.
    cg().compassFadeTime = 0;
    cg().refdefViewAngles[1] = 10.0f;
    EXPECT_TRUE(Layer(CG_PLAYER_COMPASS, 100.0f, 100.0f, 40.0f, 20.0f).empty());
    EXPECT_EQ(cg().compassYaw, 90.0f);
}

TEST_F(CompassTest, TheBackPlateShowsOnlyOnTheFlatCompass)
{
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    cg().time += 3650; // halfway through the fade
    std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_BACK, 100.0f, 100.0f, 64.0f, 32.0f, color);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].nums, (std::vector<float>{100, 100, 64, 32, 0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(color[3], 0.5f); // the fade lands in the caller's colour
    Dvar_SetIntByName("compassPartialType", 1);
    EXPECT_TRUE(Layer(CG_PLAYER_COMPASS_BACK, 100.0f, 100.0f, 64.0f, 32.0f).empty());
    EXPECT_TRUE(Layer(CG_PLAYER_FULLMAP_BACK, 100.0f, 100.0f, 64.0f, 32.0f).empty());
    // The other layers do not care.
    EXPECT_FALSE(Layer(CG_PLAYER_COMPASS_MAP, 100.0f, 100.0f, 64.0f, 32.0f).empty());
}

TEST_F(CompassTest, ThePartialMapIsAWindowAroundThePlayerThatTurnsWithTheView)
{
    // North along +y, the map's corner at (0, 2000), 2000 east by 1000 south; the player at (500, 1750).
    SetNorthAndMap("90", "compass_map 0 2000 2000 1000");
    cg().refdef.vieworg[0] = 500.0f;
    cg().refdef.vieworg[1] = 1750.0f;
    cg().refdefViewAngles[1] = 30.0f;
    std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_MAP, 100.0f, 100.0f, 64.0f, 64.0f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, "picrotst");
    EXPECT_EQ(drawn[0].material, "compass_map");
    // x y w h, centre s t (a quarter across, a quarter down), radius over the wider side, scales, angle.
    const std::vector<float> expected = {100, 100, 64, 64, 0.25f, 0.25f, 0.875f, 1, 2, 60};
    ASSERT_EQ(drawn[0].nums.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(drawn[0].nums[i], expected[i], 1e-4f) << i;
    // North-up without rotation.
    Dvar_SetBoolByName("compassRotation", false);
    drawn = Layer(CG_PLAYER_COMPASS_MAP, 100.0f, 100.0f, 64.0f, 64.0f);
    EXPECT_EQ(drawn[0].nums.back(), 0.0f);
    // The full map is the whole image.
    drawn = Layer(CG_PLAYER_FULLMAP_MAP, 100.0f, 100.0f, 200.0f, 100.0f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, "pic");
    EXPECT_EQ(drawn[0].material, "compass_map");
    EXPECT_EQ(drawn[0].nums, (std::vector<float>{102, 102, 196, 96, 0, 0, 1, 1}));
}

TEST_F(CompassTest, ThePlayerArrowStaysUprightOnATurningCompassAndIsPulledToTheFullMapsEdge)
{
    cg().compassNorthYaw = 90.0f;
    cg().refdefViewAngles[1] = 30.0f;
    // Turning compass: upright, 25 units square, centred on the item.
    std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_PLAYER, 100.0f, 100.0f, 64.0f, 64.0f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].nums[0], 119.5f, 1e-3f);
    EXPECT_NEAR(drawn[0].nums[1], 119.5f, 1e-3f);
    EXPECT_NEAR(drawn[0].nums[2], 144.5f, 1e-3f); // the second corner: the top edge stays level
    EXPECT_NEAR(drawn[0].nums[3], 119.5f, 1e-3f);
    // North-up: the arrow turns by north yaw - view yaw (60 degrees clockwise), about the same centre.
    Dvar_SetBoolByName("compassRotation", false);
    drawn = Layer(CG_PLAYER_COMPASS_PLAYER, 100.0f, 100.0f, 64.0f, 64.0f);
    const float c = std::cos(60.0f * 0.017453292f), s = std::sin(60.0f * 0.017453292f);
    EXPECT_NEAR(drawn[0].nums[0], 132.0f + c * -12.5f - s * -12.5f, 1e-3f);
    EXPECT_NEAR(drawn[0].nums[1], 132.0f + s * -12.5f + c * -12.5f, 1e-3f);
    // The full map: a player beyond the map's east edge is drawn on that edge, on the line from the centre.
    SetNorthAndMap("90", "compass_map 0 1000 1000 0");
    Dvar_SetFloatByName("cg_hudMapBorderWidth", 0.0f);
    cg().refdef.vieworg[0] = 3000.0f; // 2.5 maps east of the centre
    cg().refdef.vieworg[1] = 750.0f;  // a quarter map north of it
    cg().refdefViewAngles[1] = 90.0f; // facing north: no turn
    drawn = Layer(CG_PLAYER_FULLMAP_PLAYER, 100.0f, 100.0f, 100.0f, 100.0f);
    ASSERT_EQ(drawn.size(), 1u);
    // Centre (150, 150); offset (250, -25) pulled in to (50, -5); a 20 by 20 icon.
    EXPECT_NEAR(drawn[0].nums[0], 190.0f, 1e-3f);
    EXPECT_NEAR(drawn[0].nums[1], 135.0f, 1e-3f);
}

TEST_F(CompassTest, BattleMarkersSitAtTheCentreOfThePartialCompassAndOnTheFullMapWhereTheyAre)
{
    for (int slot : {1, 4})
    {
        markerInfo_t& marker = cg().markers[slot];
        marker.state = MRKST_ACTIVE_VECTOR;
        std::snprintf(marker.shader, sizeof(marker.shader), "marker_%d", slot);
        marker.scale = 1.0f;
    }
    cg().markers[4].vector[0] = 250.0f;
    cg().markers[4].vector[1] = 750.0f;
    // Partial: every marker at the centre at the player arrow's size, in slot order.
    std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_BATTLE_MARKERS, 100.0f, 100.0f, 64.0f, 64.0f);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].material, "marker_1");
    EXPECT_EQ(drawn[1].material, "marker_4");
    for (const Drawn& d : drawn)
    {
        EXPECT_NEAR(d.nums[0], 119.5f, 1e-3f);
        EXPECT_NEAR(d.nums[1], 119.5f, 1e-3f);
    }
    EXPECT_STREQ(R_MaterialName(cgMedia.battlemap_markers[4]), "marker_4");
    // Full map, north along +y over (0, 1000)-(1000, 0): marker 4 a quarter in from the upper-left corner.
    SetNorthAndMap("90", "compass_map 0 1000 1000 0");
    Dvar_SetFloatByName("cg_hudMapBorderWidth", 0.0f);
    drawn = Layer(CG_PLAYER_FULLMAP_BATTLE_MARKERS, 100.0f, 100.0f, 100.0f, 100.0f);
    ASSERT_EQ(drawn.size(), 2u);
    // On the full map a marker is as large as its picture, centred on its point.
    const float w = CG_GetPicWidth(cgMedia.battlemap_markers[4]);
    const float h = CG_GetPicHeight(cgMedia.battlemap_markers[4]);
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    EXPECT_NEAR(drawn[1].nums[0] + 0.5f * w, 125.0f, 1e-3f);
    EXPECT_NEAR(drawn[1].nums[1] + 0.5f * h, 125.0f, 1e-3f);
    cgMedia = {};
}

TEST_F(CompassTest, TheBorderStraddlesTheFullMapsEdgeInEightPieces)
{
    Dvar_SetFloatByName("cg_hudMapBorderWidth", 4.0f);
    // A 100 by 100 item: the map is (104, 104) 92 by 92 inside its border.
    const std::vector<Drawn> drawn = Layer(CG_PLAYER_FULLMAP_BORDER, 100.0f, 100.0f, 100.0f, 100.0f);
    const std::vector<std::vector<float>> pieces = {
        {100, 192, 8, 8, 0, 0.5f, 0.5f, 1},     {100, 100, 8, 8, 0, 0, 0.5f, 0.5f},
        {192, 192, 8, 8, 0.5f, 0.5f, 1, 1},     {192, 100, 8, 8, 0.5f, 0, 1, 0.5f},
        {100, 108, 8, 84, 0, 0.5f, 0.5f, 0.5f}, {192, 108, 8, 84, 0.5f, 0.5f, 1, 0.5f},
        {108, 100, 84, 8, 0.5f, 0, 0.5f, 0.5f}, {108, 192, 84, 8, 0.5f, 0.5f, 0.5f, 1},
    };
    ASSERT_EQ(drawn.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        EXPECT_EQ(drawn[i].nums, pieces[i]) << i;
        EXPECT_EQ(drawn[i].material, "item_material") << i;
    }
    Dvar_SetFloatByName("cg_hudMapBorderWidth", 0.0f);
    EXPECT_TRUE(Layer(CG_PLAYER_FULLMAP_BORDER, 100.0f, 100.0f, 100.0f, 100.0f).empty());
}

TEST_F(CompassTest, TheLocationSelectorIsCroppedToTheMap)
{
    SetConfigString(1434, "selector_artillery");
    Dvar_SetFloatByName("cg_hudMapBorderWidth", 0.0f);
    // Kind 2, half the map's height across, at the map's upper-left corner: a quarter square.
    ps().locationSelectionInfo = (63 / 2 * 4 + 4) | 2; // 32 sixty-thirds
    cg().selectedLocation[0] = 0.0f;
    cg().selectedLocation[1] = 0.0f;
    std::vector<Drawn> drawn = Layer(CG_PLAYER_FULLMAP_LOCATION_SELECTOR, 100.0f, 100.0f, 126.0f, 126.0f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].material, "selector_artillery");
    EXPECT_EQ(drawn[0].nums, (std::vector<float>{100, 100, 32, 32, 0.5f, 0.5f, 1, 1}));
    // In the middle: the whole square.
    cg().selectedLocation[0] = 0.5f;
    cg().selectedLocation[1] = 0.5f;
    drawn = Layer(CG_PLAYER_FULLMAP_LOCATION_SELECTOR, 100.0f, 100.0f, 126.0f, 126.0f);
    EXPECT_EQ(drawn[0].nums, (std::vector<float>{131, 131, 64, 64, 0, 0, 1, 1}));
    // No size, or no selection: nothing.
    ps().locationSelectionInfo = 2;
    EXPECT_TRUE(Layer(CG_PLAYER_FULLMAP_LOCATION_SELECTOR, 100.0f, 100.0f, 126.0f, 126.0f).empty());
    ps().locationSelectionInfo = 0;
    EXPECT_TRUE(Layer(CG_PLAYER_FULLMAP_LOCATION_SELECTOR, 100.0f, 100.0f, 126.0f, 126.0f).empty());
}

// ---- the coordinates -------------------------------------------------------------------------------------

TEST_F(CompassTest, FixedCoordinatesPrintHundredsUnitsAndFraction)
{
    // Base 0, one world unit per coordinate unit, north along +x: the north value is the world x.
    Dvar_SetFromStringByName("compassCoords", "0 0 1");
    const struct
    {
        float x;
        const char* groups[3];
    } cases[] = {{-123.45f, {"-1 ", "-23 ", ".4500"}}, {123.45f, {"1 ", "23 ", "4500"}}};
    for (const auto& c : cases)
    {
        cg().refdef.vieworg[0] = c.x;
        // North: reading upward along the right edge of a 20 by 60 item.
        std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_NORTHCOORD, 100.0f, 100.0f, 20.0f, 60.0f);
        ASSERT_EQ(drawn.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(drawn[i].text, c.groups[i]) << c.x;
        const float width1 = 8.0f * static_cast<float>(strlen(c.groups[0])); // small scale 1
        EXPECT_EQ(drawn[0].nums, (std::vector<float>{116, 160, 1, 1, -90}));
        EXPECT_EQ(drawn[1].nums, (std::vector<float>{120, 160 - width1, 1.25f, 1.25f, -90}));
        EXPECT_FLOAT_EQ(drawn[2].nums[1], 160 - width1 - 10.0f * static_cast<float>(strlen(c.groups[1])));
    }
    // A player at the world origin reads the bases themselves.
    Dvar_SetFromStringByName("compassCoords", "740 3590 400");
    cg().refdef.vieworg[0] = 0.0f;
    std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_NORTHCOORD, 100.0f, 100.0f, 20.0f, 60.0f);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text + drawn[1].text + drawn[2].text, "35 90 0000");
    // East: reading rightward along the bottom of a 60 by 20 item.
    drawn = Layer(CG_PLAYER_COMPASS_EASTCOORD, 100.0f, 100.0f, 60.0f, 20.0f);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text + drawn[1].text + drawn[2].text, "7 40 0000");
    EXPECT_EQ(drawn[0].nums, (std::vector<float>{100, 117, 1.0625f, 1.0625f, 0}));
    EXPECT_EQ(drawn[1].nums, (std::vector<float>{117, 120, 1.25f, 1.25f, 0}));
    EXPECT_EQ(drawn[2].nums[0], 147.0f);
}

TEST_F(CompassTest, TheNorthStripShowsWholeLabelsBelowItsTopAndSlidesOneSpacingPerUnit)
{
    Dvar_SetFromStringByName("compassCoords", "0 0 400");
    auto strip = [this](float x)
    {
        cg().refdef.vieworg[0] = x;
        return Layer(CG_PLAYER_COMPASS_NCOORD_SCROLL, 100.0f, 100.0f, 16.0f, 200.0f);
    };
    // 400 units apart at 200 / 3500 a unit: 22.86 per label; labels a label's height (16) below the top.
    const std::vector<Drawn> drawn = strip(0.0f);
    const std::vector<std::string> labels = {" 3", " 2", " 1", " 0", "-1", "-2", "-3", "-4"};
    ASSERT_EQ(drawn.size(), labels.size());
    const float spacing = 400.0f * 200.0f / 3500.0f;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(drawn[i].text, labels[i]) << i;
        EXPECT_NEAR(drawn[i].nums[1], 100.0f - 0.625f * spacing + static_cast<float>(i + 2) * spacing, 1e-3f);
        EXPECT_GE(drawn[i].nums[1], 116.0f);
        EXPECT_LT(drawn[i].nums[1], 300.0f);
        EXPECT_EQ(drawn[i].nums[2], 1.0f); // stretched to the strip's width
    }
    // One coordinate unit north: the same places, every label one more.
    const std::vector<Drawn> moved = strip(400.0f);
    ASSERT_EQ(moved.size(), drawn.size());
    EXPECT_EQ(moved[0].text, " 4");
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_NEAR(moved[i].nums[1], drawn[i].nums[1], 1e-3f);
}

TEST_F(CompassTest, TheEastStripStartsAtItsCutoffAndStopsALabelShortOfItsEnd)
{
    Dvar_SetFromStringByName("compassCoords", "0 0 400");
    auto strip = [this](float y)
    {
        cg().refdef.vieworg[1] = y; // east is world -y with north along +x
        return Layer(CG_PLAYER_COMPASS_ECOORD_SCROLL, 100.0f, 100.0f, 200.0f, 16.0f);
    };
    const std::vector<Drawn> drawn = strip(0.0f);
    const std::vector<std::string> labels = {"-2", "-1", " 0", " 1", " 2", " 3"};
    ASSERT_EQ(drawn.size(), labels.size());
    const float spacing = 400.0f * 200.0f / 3500.0f;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(drawn[i].text, labels[i]) << i;
        EXPECT_NEAR(drawn[i].nums[0], 100.0f + 0.375f * spacing + static_cast<float>(i + 2) * spacing, 1e-3f);
        EXPECT_GE(drawn[i].nums[0], 137.0f);      // the cutoff: 37 at compassSize 1
        EXPECT_LT(drawn[i].nums[0], 300.0f - 16); // a label's width short of the end
        EXPECT_EQ(drawn[i].nums[1], 116.0f);
    }
    const std::vector<Drawn> moved = strip(-400.0f);
    ASSERT_EQ(moved.size(), drawn.size());
    EXPECT_EQ(moved[0].text, "-1");
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_NEAR(moved[i].nums[0], drawn[i].nums[0], 1e-3f);
}

TEST_F(CompassTest, CoordinatesWithoutAScaleOrBeyondReachDrawNothingAndEnd)
{
    const int ids[] = {CG_PLAYER_COMPASS_NORTHCOORD, CG_PLAYER_COMPASS_EASTCOORD,
                       CG_PLAYER_COMPASS_NCOORD_SCROLL, CG_PLAYER_COMPASS_ECOORD_SCROLL};
    Dvar_SetFromStringByName("compassCoords", "740 3590 0");
    for (int id : ids)
        EXPECT_TRUE(Layer(id, 100.0f, 100.0f, 16.0f, 200.0f).empty()) << id;
    // A range so wide that the labels are closer than a float step: the strips give up instead of looping.
    Dvar_SetFromStringByName("compassCoords", "740 3590 400");
    Dvar_SetFloatByName("compassMaxRange", 3e38f);
    EXPECT_TRUE(Layer(CG_PLAYER_COMPASS_NCOORD_SCROLL, 100.0f, 100.0f, 16.0f, 200.0f).empty());
    EXPECT_TRUE(Layer(CG_PLAYER_COMPASS_ECOORD_SCROLL, 100.0f, 100.0f, 200.0f, 16.0f).empty());
    // Values beyond an int's range print clamped, not undefined.
    Dvar_SetFloatByName("compassMaxRange", 3500.0f);
    Dvar_SetFromStringByName("compassCoords", "740 3e38 400");
    const std::vector<Drawn> drawn = Layer(CG_PLAYER_COMPASS_NORTHCOORD, 100.0f, 100.0f, 20.0f, 60.0f);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "21474836 ");
    // Faded out: nothing at all.
    cg().compassFadeTime = 0;
    for (int id : ids)
        EXPECT_TRUE(Layer(id, 100.0f, 100.0f, 16.0f, 200.0f).empty()) << id;
}
