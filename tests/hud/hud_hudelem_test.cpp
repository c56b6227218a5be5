// Script HUD elements: their texts (directives, timers, labels), their order, layers and flags, their
// layout over time, and waypoints held at the screen's edges or added as world sprites.
#include "hud_fixture.h"

#include "client/cl_bindings.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "effects/fx_beam.h"
#include "game/g_configstring_index.h"
#include "hud/cg_hudelem.h"
#include "ui/ui_menus.h"

#include "support/cl_gamestate.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One line of the draw log taken apart: its kind, text (for texts), rectangle or position, angle (for
// rotated pictures), colour and material.
struct Drawn
{
    std::string kind;
    std::string text;
    float x = 0, y = 0, w = 0, h = 0;
    float angle = 0;
    float rgba[4] = {};
    std::string material;
};

class HudElemTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        cls.vidConfig.aspectRatioDisplayPixel = 1.0f;
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        client_->gameState.dataCount = 1;
        cgMedia.offscreenObjectivePointer = Material_RegisterHandle("objective_pointer", 7);
        cgMedia.whiteMaterial = Material_RegisterHandle("white", 7);
        refdef().tanHalfFovX = 1.0f;
        refdef().tanHalfFovY = 0.75f;
        for (int i = 0; i < 3; ++i)
            refdef().viewaxis[i][i] = 1.0f; // looking down +x, left is +y
        ps().clientNum = 0;
        SetConfigString(CS_MATERIALS + 1, "objective_icon");
        SetConfigString(CS_MATERIALS + 2, "waypoint_sprite");
        Dvar_SetIntByName("cl_paused", 0);
    }
    void TearDown() override
    {
        UI_GetInfo(0)->uiDC.openMenuCount = 0;
        Key_SetBinding(0, Key_StringToKeynum("BUTTON_A"), "", 0, false);
        HudTest::TearDown();
    }

    refdef_s& refdef() { return cg().refdef; }
    playerState_s& ps() { return cg().nextSnap->ps; }
    hudelem_s& Elem(int i) { return ps().hud[i]; }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // A localized string for a label or text, at index.
    int Localized(int index, const char* text)
    {
        SetConfigString(CS_LOCALIZED_STRINGS + index, text);
        return index;
    }
    // An opaque element of a type, at the top left.
    hudelem_s& Make(int i, he_type_t type)
    {
        hudelem_s& e = Elem(i);
        e = {};
        e.type = type;
        e.fontScale = 1.0f;
        e.color = {255, 255, 255, 255};
        e.alignScreen = (1 << 3) | 1;
        e.targetEntNum = 1023;
        return e;
    }
    std::string Translate(const char* text)
    {
        char out[HUDELEM_STRING_SIZE] = "(untouched)";
        CG_TranslateHudElemMessage(0, text, "hudelem string", out);
        return out;
    }
    // The draw log since the last take, taken apart.
    static std::vector<Drawn> TakeDrawn()
    {
        std::vector<Drawn> out;
        for (const std::string& line : TakeDrawLog())
        {
            Drawn d;
            d.kind = line.substr(0, line.find(' '));
            char material[128] = {};
            if (d.kind == "textfx" || d.kind == "text")
            {
                const size_t open = line.find('"');
                const size_t close = line.find('"', open + 1);
                d.text = line.substr(open + 1, close - open - 1);
                const size_t font = line.find(' ', line.find("font=", close));
                sscanf(line.c_str() + font, "%f %f", &d.x, &d.y);
                sscanf(line.c_str() + line.find("rgba("), "rgba(%f %f %f %f)", &d.rgba[0], &d.rgba[1],
                       &d.rgba[2], &d.rgba[3]);
            }
            else if (d.kind == "pic" &&
                     sscanf(line.c_str(), "pic %f %f %f %f %*f %*f %*f %*f rgba(%f %f %f %f) material=%127s",
                            &d.x, &d.y, &d.w, &d.h, &d.rgba[0], &d.rgba[1], &d.rgba[2], &d.rgba[3],
                            material) == 9)
            {
                d.material = material;
            }
            else if (d.kind == "picrotxy" &&
                     sscanf(line.c_str(),
                            "picrotxy %f %f %f %f %*f %*f %*f %*f %f rgba(%f %f %f %f) material=%127s", &d.x,
                            &d.y, &d.w, &d.h, &d.angle, &d.rgba[0], &d.rgba[1], &d.rgba[2], &d.rgba[3],
                            material) == 10)
            {
                d.material = material;
            }
            out.push_back(d);
        }
        return out;
    }
    static std::vector<std::string> Texts(const std::vector<Drawn>& drawn)
    {
        std::vector<std::string> out;
        for (const Drawn& d : drawn)
            if (!d.text.empty())
                out.push_back(d.text);
        return out;
    }
    static std::vector<std::string> DrawBothLayers()
    {
        R_ClearDrawLog();
        CG_Draw2dHudElems(0, 0);
        std::vector<std::string> texts = Texts(TakeDrawn());
        CG_Draw2dHudElems(0, 1);
        for (const std::string& text : Texts(TakeDrawn()))
            texts.push_back("over " + text);
        return texts;
    }
};

TEST_F(HudElemTest, DirectivesNameTheBoundKeysOrTheUnboundCommand)
{
    Key_SetBinding(0, Key_StringToKeynum("BUTTON_A"), "+attack", 0, false);
    char keyNames[2][128];
    CL_GetKeyBinding(0, "+attack", keyNames, 0);
    const std::string key = keyNames[0];
    const struct
    {
        const char* text;
        std::string shown;
    } cases[] = {
        {"Press [{+attack}] to fire", "Press " + key + " to fire"},
        {"[{+attack}] or [{+attack}]", key + " or " + key},
        {"Press [{+melee}] now", "Press KEY_UNBOUND(+melee) now"},
        {"Press [{+attack to fire", "Press [{+attack to fire"},
        {"Empty [{}] then [{+attack}]", "Empty [{}] then [{+attack}]"}, // an empty directive ends it
        {"Intro [{fake_intro_seconds:5}]s", "Intro 15s"},               // 10 s of client time
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.text), c.shown) << c.text;
    // Out of range the argument is dropped with a warning: the client seconds alone.
    for (const char* arg : {"41", "-1"})
    {
        ComPrintCapture printed;
        EXPECT_EQ(Translate((std::string("[{FAKE_INTRO_SECONDS:") + arg + "}]").c_str()), "10") << arg;
        EXPECT_NE(
            printed.Text().find(std::string("Argument \"") + arg +
                                "\" given for FAKE_INTRO_SECONDS is outside the acceptible range of (0,40)."),
            std::string::npos)
            << printed.Text();
    }
    // An expansion that would not fit stops there; a text that does not fit is not used.
    const std::string longText = "[{+melee}]" + std::string(240, 'x');
    EXPECT_EQ(Translate(longText.c_str()), longText);
    EXPECT_EQ(Translate(std::string(256, 'y').c_str()), "(untouched)");
}

TEST_F(HudElemTest, TimersShowWholeUnitsUntilTheyHaveRunOut)
{
    const int now = cg().time;
    const struct
    {
        he_type_t type;
        int time;
        const char* shown;
    } cases[] = {
        {HE_TYPE_TIMER_DOWN, now + 1500, "0:02"},
        {HE_TYPE_TIMER_DOWN, now, "0:00"},
        {HE_TYPE_TIMER_DOWN, now - 5000, "0:00"}, // never below zero
        {HE_TYPE_TIMER_UP, now - 3725000, "1:02:05"},
        {HE_TYPE_TENTHS_TIMER_DOWN, now + 1550, "0:01.6"},
        {HE_TYPE_TENTHS_TIMER_UP, now - 3725300, "1:02:05.3"},
        {HE_TYPE_TIMER_UP, INT_MIN, "596:31:23"}, // a difference past an int's range holds at its largest
    };
    for (const auto& c : cases)
    {
        hudelem_s& e = Make(0, c.type);
        e.time = c.time;
        cg_hudelem_t info{};
        info.timeNow = now;
        char scratch[HUDELEM_STRING_SIZE];
        GetHudElemInfo(0, &e, &info, scratch);
        EXPECT_STREQ(info.hudElemText, c.shown) << c.type << " " << c.time - now;
    }
}

TEST_F(HudElemTest, ALabelTakesTheTextAtItsPlaceholderOrAfterIt)
{
    const struct
    {
        const char* label;
        const char* shown;
    } cases[] = {
        {"Wave &&1 begins", "Wave 3 begins"},
        {"Score: ", "Score: 3"},
        {"Odd && and &&1", "Odd && and 3"},
    };
    for (const auto& c : cases)
    {
        hudelem_s& e = Make(0, HE_TYPE_VALUE);
        e.value = 3.0f;
        e.label = Localized(7, c.label);
        cg_hudelem_t info{};
        info.timeNow = cg().time;
        char scratch[HUDELEM_STRING_SIZE];
        GetHudElemInfo(0, &e, &info, scratch);
        EXPECT_STREQ(info.hudElemText, c.shown) << c.label;
        EXPECT_STREQ(info.hudElemLabel, "") << c.label;
    }
    // Drawn, the whole is one text.
    Make(1, HE_TYPE_FREE);
    EXPECT_EQ(DrawBothLayers(), (std::vector<std::string>{"Odd && and 3"}));
}

TEST_F(HudElemTest, ElementsDrawInSortOrderUpToTheFirstFreeSlot)
{
    const float sorts[] = {1.0f, 0.5f, 0.5f, NAN, -2.0f};
    for (int i = 0; i < 5; ++i)
    {
        Make(i, HE_TYPE_VALUE).value = static_cast<float>(i);
        Elem(i).sort = sorts[i];
    }
    Make(5, HE_TYPE_FREE);
    Make(6, HE_TYPE_VALUE).value = 6.0f; // after the free slot: never drawn
    // Equal sorts keep their array order; a NaN sort goes last.
    EXPECT_EQ(DrawBothLayers(), (std::vector<std::string>{"4", "1", "2", "0", "3"}));
}

TEST_F(HudElemTest, LayersAndFlagsChooseWhatIsDrawn)
{
    Make(0, HE_TYPE_VALUE).value = 0.0f;
    Make(1, HE_TYPE_VALUE).value = 1.0f;
    Elem(1).flags = 0x1; // foreground
    Make(2, HE_TYPE_VALUE).value = 2.0f;
    Elem(2).flags = 0x4; // hidden while a menu is open
    Make(3, HE_TYPE_VALUE).value = 3.0f;
    Elem(3).flags = 0x2 | 0x1; // hidden once dead
    Make(4, HE_TYPE_VALUE).value = 4.0f;
    Elem(4).color.a = 0; // faded out
    EXPECT_EQ(DrawBothLayers(), (std::vector<std::string>{"0", "2", "over 1", "over 3"}));
    UI_GetInfo(0)->uiDC.openMenuCount = 1;
    EXPECT_EQ(DrawBothLayers(), (std::vector<std::string>{"0", "over 1", "over 3"}));
    UI_GetInfo(0)->uiDC.openMenuCount = 0;
    ps().pm_type = 8;
    EXPECT_EQ(DrawBothLayers(), (std::vector<std::string>{"0", "2", "over 1"}));
}

TEST_F(HudElemTest, PausedElementsDimTheirColourButNotTheirAlpha)
{
    Make(0, HE_TYPE_VALUE).color = {255, 128, 0, 204};
    Dvar_SetIntByName("cl_paused", 1);
    CG_Draw2dHudElems(0, 0);
    const std::vector<Drawn> drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_COLOR_BYTE_NEAR(drawn[0].rgba[0], 0.4f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(drawn[0].rgba[1], 0.4f * 128.0f / 255.0f, 0.001f);
    EXPECT_COLOR_BYTE_NEAR(drawn[0].rgba[3], 0.8f, 0.001f);
}

TEST_F(HudElemTest, AMoveAcrossAlignmentsIsHalfwayAtHalfTimeAndSnapsWhenDone)
{
    const ScreenPlacement* place = &scrPlaceView[0];
    hudelem_s& e = Make(0, HE_TYPE_VALUE);
    e.x = e.fromX = 10.3f;
    e.y = e.fromY = 20.0f;
    e.fromAlignScreen = (1 << 3) | 1; // left
    e.alignScreen = (3 << 3) | 1;     // right
    e.moveStartTime = cg().time;
    e.moveTime = 1000;
    const float from = ScrPlace_ApplyX(place, 10.3f, 1);
    const float to = ScrPlace_ApplyX(place, 10.3f, 3);
    ASSERT_GT(to - from, 100.0f);
    cg().time += 500;
    CG_Draw2dHudElems(0, 0);
    std::vector<Drawn> drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].x, 0.5f * (from + to), 0.01f);
    cg().time += 500;
    CG_Draw2dHudElems(0, 0);
    drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, std::floor(to + 0.5f));
}

TEST_F(HudElemTest, AMaterialIsDrawnAtItsSizeUnderTheElementsColour)
{
    hudelem_s& e = Make(0, HE_TYPE_MATERIAL);
    e.materialIndex = 1;
    e.width = 32;
    e.height = 16;
    e.fromWidth = 0;
    e.fromHeight = 8;
    e.scaleStartTime = cg().time - 250;
    e.scaleTime = 500; // halfway from 0 (the font's height) and 8 to 32 by 16
    CG_Draw2dHudElems(0, 0);
    std::vector<Drawn> drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].material, "objective_icon");
    cg_hudelem_t info{};
    info.timeNow = cg().time;
    char scratch[HUDELEM_STRING_SIZE];
    GetHudElemInfo(0, &e, &info, scratch);
    const float sx = scrPlaceView[0].scaleVirtualToReal[0];
    const float sy = scrPlaceView[0].scaleVirtualToReal[1];
    EXPECT_NEAR(drawn[0].w, 0.5f * (info.fontHeight + 32.0f * sx), 0.01f);
    EXPECT_NEAR(drawn[0].h, 0.5f * (8.0f + 16.0f) * sy, 0.01f);
    // A name the server never gave draws nothing.
    e.materialIndex = 9;
    CG_Draw2dHudElems(0, 0);
    EXPECT_TRUE(TakeDrawn().empty());
}

TEST_F(HudElemTest, AMaterialsWidthAndHeightEachTakeTheirOwnAlignmentAndScale)
{
    hudelem_s& e = Make(0, HE_TYPE_MATERIAL);
    e.materialIndex = 1;
    e.width = 32;
    e.height = 16;
    ScreenPlacement& place = scrPlaceView[0];
    const ScreenPlacement saved = place;
    place.scaleVirtualToReal[0] = 1.5f;
    place.scaleVirtualToReal[1] = 0.75f;
    place.scaleVirtualToFull[0] = 2.5f;
    place.scaleVirtualToFull[1] = 3.5f;
    const struct
    {
        int horz;
        int vert;
        float w;
        float h;
    } cases[] = {{1, 1, 32.0f * 1.5f, 16.0f * 0.75f},
                 {SCRPLACE_FULLSCREEN, 1, 32.0f * 2.5f, 16.0f * 0.75f},
                 {1, SCRPLACE_FULLSCREEN, 32.0f * 1.5f, 16.0f * 3.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.horz << " " << c.vert);
        e.alignScreen = (c.horz << 3) | c.vert;
        CG_Draw2dHudElems(0, 0);
        const std::vector<Drawn> drawn = TakeDrawn();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].w, c.w, 0.01f);
        EXPECT_NEAR(drawn[0].h, c.h, 0.01f);
    }
    place = saved;
}

TEST_F(HudElemTest, AClockHandTurnsOnceAMinuteWithOrWithoutADuration)
{
    hudelem_s& e = Make(0, HE_TYPE_CLOCK_UP);
    e.materialIndex = 1;
    e.width = e.height = 32;
    // The hand's quad after `elapsed` ms of a clock of `duration`; the face comes first.
    const auto hand = [&](int elapsed, int duration)
    {
        e.time = cg().time - elapsed;
        e.duration = duration;
        CG_Draw2dHudElems(0, 0);
        const std::vector<std::string> lines = TakeDrawLog();
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_NE(lines.front().find("material=objective_icon"), std::string::npos) << lines.front();
        EXPECT_NE(lines.back().find("material=objective_iconneedle"), std::string::npos) << lines.back();
        return lines.back();
    };
    const std::string quarter = hand(15000, 60000);
    EXPECT_NE(quarter, hand(0, 60000));
    EXPECT_EQ(quarter, hand(15000, 0));
    EXPECT_EQ(quarter, hand(75000, 60000));
}

// ---- waypoints

class WaypointTest : public HudElemTest
{
  protected:
    // A waypoint on a world point with the off-screen icon, and where the screen's held edges are.
    hudelem_s& Waypoint(float x, float y, float z)
    {
        hudelem_s& e = Make(0, HE_TYPE_WAYPOINT);
        e.x = x;
        e.y = y;
        e.z = z;
        e.offscreenMaterialIdx = 1;
        return e;
    }
    // The icon's centre and the arrow, if drawn, of the last draw.
    struct Marker
    {
        bool icon = false;
        float x = 0, y = 0;
        bool arrow = false;
        float angle = 0;
        float arrowX = 0, arrowY = 0;
    };
    Marker Draw()
    {
        CG_Draw2dHudElems(0, 0);
        Marker m;
        for (const Drawn& d : TakeDrawn())
        {
            if (d.material == "objective_icon")
            {
                m.icon = true;
                m.x = d.x + 0.5f * d.w;
                m.y = d.y + 0.5f * d.h;
            }
            if (d.material == "objective_pointer")
            {
                m.arrow = true;
                m.angle = d.angle;
                m.arrowX = d.x + 0.5f * d.w;
                m.arrowY = d.y + 0.5f * d.h;
            }
        }
        return m;
    }
    // The pads of the default sizes on this screen (virtual units are pixels here).
    float PadBase() const { return 30.0f + 6.0f; }
    float LeftEdge() const { return scrPlaceView[0].realViewableMin[0] + PadBase() + 40.0f; }
    float BottomEdge() const { return scrPlaceView[0].realViewableMax[1] - PadBase() - 30.0f; }
};

TEST_F(WaypointTest, OneAheadDrawsItsIconOnTheTargetWithoutAnArrow)
{
    ASSERT_FLOAT_EQ(scrPlaceView[0].scaleVirtualToReal[0], 1.0f);
    Waypoint(100.0f, 0.0f, 0.0f);
    const Marker m = Draw();
    EXPECT_TRUE(m.icon);
    EXPECT_FALSE(m.arrow);
    EXPECT_FLOAT_EQ(m.x, 320.0f);
    EXPECT_FLOAT_EQ(m.y, 240.0f - 17.0f); // raised by the y tweak
}

TEST_F(WaypointTest, OneBehindIsHeldOnTheBottomEdgeLeftOfTheCentre)
{
    Dvar_SetBoolByName("waypointOffscreenRoundedCorners", false);
    Waypoint(-100.0f, 0.0f, 0.0f);
    const Marker m = Draw();
    ASSERT_TRUE(m.icon);
    ASSERT_TRUE(m.arrow);
    EXPECT_NEAR(m.y, BottomEdge(), 0.01f);
    EXPECT_LT(m.x, 320.0f);
    EXPECT_GT(m.x, LeftEdge() - 0.01f);
    // The arrow points down and to the left, toward where the target was put, 30 pixels from the icon; the
    // record holds the angle turned into 0..360.
    EXPECT_LT(m.angle, 270.0f);
    EXPECT_GT(m.angle, 180.0f);
    EXPECT_LT(m.arrowX, m.x);
    EXPECT_GT(m.arrowY, m.y);
    EXPECT_NEAR(std::hypot(m.arrowX - m.x, m.arrowY - m.y), 30.0f, 0.01f);
}

TEST_F(WaypointTest, OneOffTheLeftEdgeIsHeldAtTheLeftOffsetPointingLeft)
{
    Dvar_SetBoolByName("waypointOffscreenRoundedCorners", false);
    Waypoint(100.0f, 300.0f, 0.0f);
    const Marker m = Draw();
    ASSERT_TRUE(m.arrow);
    EXPECT_NEAR(m.x, LeftEdge(), 0.01f);
    EXPECT_NEAR(std::fabs(m.angle), 180.0f, 2.0f);
    EXPECT_LT(m.arrowX, m.x);
    // Its direction from the centre is kept: the y tweak's offset shrinks with it.
    EXPECT_GT(m.y, 240.0f - 17.0f);
    EXPECT_LT(m.y, 240.0f);
}

TEST_F(WaypointTest, RoundedCornersHoldAPointOffACornerOnTheArc)
{
    const ScreenPlacement* place = &scrPlaceView[0];
    Waypoint(100.0f, 500.0f, 400.0f); // far up and to the left
    Dvar_SetBoolByName("waypointOffscreenRoundedCorners", false);
    const Marker square = Draw();
    Dvar_SetBoolByName("waypointOffscreenRoundedCorners", true);
    const Marker round = Draw();
    const float left = LeftEdge();
    const float top = place->realViewableMin[1] + PadBase();
    // Square corners hold it on the corner's edges; round ones pull it in onto the arc.
    EXPECT_TRUE(std::fabs(square.x - left) < 0.01f || std::fabs(square.y - top) < 0.01f);
    const float r = 105.0f;
    EXPECT_NEAR(std::hypot(round.x - (left + r), round.y - (top + r)), r, 0.01f);
    EXPECT_GT(round.x, left);
    EXPECT_GT(round.y, top);
}

TEST_F(WaypointTest, AnEntityTargetOutsideTheSnapshotWarnsAndDrawsNothing)
{
    hudelem_s& e = Waypoint(0.0f, 0.0f, 0.0f);
    e.targetEntNum = 12;
    ComPrintCapture printed;
    EXPECT_FALSE(Draw().icon);
    EXPECT_NE(
        printed.Text().find("DrawOffscreenViewableWaypoint(): targetEnt 12 not in snapshot, may not be a "
                            "network-broadcasting entity."),
        std::string::npos)
        << printed.Text();
    // In the snapshot, a standing player's marker is raised above his origin; the local player's is never
    // drawn.
    centity_s& cent = cg_entitiesArray[0][12];
    cent.nextValid = 1;
    cent.nextState.eType = ET_PLAYER;
    cent.pose.origin[0] = 100.0f;
    cent.pose.origin[2] = -74.0f;
    const Marker m = Draw();
    EXPECT_TRUE(m.icon);
    EXPECT_FLOAT_EQ(m.y, 240.0f - 17.0f);
    ps().clientNum = 12;
    ComPrintCapture quiet;
    EXPECT_FALSE(Draw().icon);
    EXPECT_EQ(quiet.Text(), "");
    cent = {};
}

TEST_F(WaypointTest, OnlyWaypointsWithoutAnOffscreenIconBecomeWorldSprites)
{
    Waypoint(1.0f, 2.0f, 3.0f).materialIndex = 2; // 2-D only
    hudelem_s& sprite = Make(1, HE_TYPE_WAYPOINT);
    sprite.x = 40.0f;
    sprite.materialIndex = 2;
    sprite.height = 20;
    sprite.fromHeight = 10;
    sprite.scaleStartTime = cg().time - 50;
    sprite.scaleTime = 100;
    hudelem_s& fixed = Make(2, HE_TYPE_WAYPOINT);
    fixed.materialIndex = 2;
    fixed.height = 100;
    fixed.value = 1.0f;                    // a constant size on screen
    Make(3, HE_TYPE_WAYPOINT).height = 10; // no material: nothing
    FX_SpriteBegin();
    CG_AddDrawSurfsFor3dHudElems(0);
    // Position, half size and flags of each sprite queued: the growing one half way, the fixed one on screen.
    const FxSpriteList* list = FX_SpriteGetInfo();
    ASSERT_EQ(list->spriteCount, 2);
    const float expected[2][5] = {{40.0f, 0.0f, 0.0f, 15.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.43f, 3.0f}};
    for (int i = 0; i < 2; ++i)
    {
        const FxSprite& queued = list->sprites[i];
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(queued.pos[k], expected[i][k]);
        EXPECT_FLOAT_EQ(queued.radius, expected[i][3]);
        EXPECT_EQ(queued.flags, (int)expected[i][4]);
    }
    // In 2-D the sprite's waypoint has no icon: only its arrow, when it is off screen.
    Elem(0).color.a = 0;
    sprite.x = -40.0f;
    const Marker m = Draw();
    EXPECT_FALSE(m.icon);
    EXPECT_TRUE(m.arrow);
}
} // namespace
