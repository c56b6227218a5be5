// The screen update: what each connection state draws with and without a full-screen menu, that a
// second caller yields, and that an active frame without a client-game frame still sends its packet.
#include "client_fixture.h"

#include "cgame/cg_frame.h"
#include "client/cl_input.h"
#include "client/cl_scrn.h"
#include "client/cl_services.h"
#include "client/client.h"
#include "core/com_print.h"
#include "host/os/os.h"
#include "render/r_draw2d.h"
#include "render/r_material.h"
#include "render/render.h"
#include "support/disc_front_end.h"
#include "support/menu_support.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include <atomic>

namespace
{
using Draws = std::vector<std::string>;

// The disc's menus, with beside them a small menu of the test's own that paints one line, "menu", so that
// a test sees where the menus were painted. fullScreen opens the disc's full-screen main menu, else the
// line's menu.
struct ScreenMenus
{
    std::unique_ptr<MenuCompiled> marker =
        MenuSupport_Compile("menu {\nname marker\nrect 0 0 100 20 0 0\ndynamicFlags visible\n"
                            "itemDef {\nname line\ntype 0\ntext \"menu\"\nrect 0 0 100 20 0 0\ndynamicFlags "
                            "visible\ntextscale 0.3\n}\n}\n");
    // Started after the line's menu is made and stopped before it goes.
    DiscFrontEnd frontEnd;
    explicit ScreenMenus(bool fullScreen)
    {
        UiContext* dc = &UI_GetInfo(0)->uiDC;
        UI_AddMenu(dc, marker->menus[0]);
        Menus_OpenByName(dc, fullScreen ? "main" : "marker");
    }
};

struct FieldCase
{
    connstate_t state;
    bool fullscreen;
    Draws draws;
};

class ScreenFieldTest : public ClientFixture, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(ScreenFieldTest, DrawsWhatTheStateShows)
{
    const FieldCase& c = GetParam();
    clientUIActives[0].connectionState = c.state;
    ScreenMenus menus(c.fullscreen);
    ASSERT_EQ(UI_IsFullscreen(0), c.fullscreen ? 1 : 0);
    // A movie that plays and a logo in the middle of its full brightness; the renderer's materials of the
    // movie's frame and its bars as its registration sets them.
    ASSERT_TRUE(Movies().Play("menu_loop", 0x1 | 0x2));
    const r_material_globals_t savedMaterials = rgm;
    rgm.whiteMaterial = Material_RegisterHandle("white", 3);
    rgm.cinematicMaterial = Material_RegisterHandle("cinematic", 3);
    cls.logo = {
        0, 4000, 1000, 1000, {Material_RegisterHandle("logo1", 3), Material_RegisterHandle("logo2", 3)}};
    cls.realtime = 2000;
    UI_SetMap("mp_sample", "sp");

    SCR_UpdateScreen();
    rgm = savedMaterials;

    EXPECT_EQ(FieldDraws(), c.draws) << "state " << c.state
                                     << (c.fullscreen ? " under a full-screen menu" : "");
    // No state ends the program or leaves the update claimed.
    EXPECT_EQ(updateScreenCalled.load(), 0);
}

const Draws kClear = {"clear"};
// On the fixture's 4:3 display the movie is letterboxed: two black bars and the frame.
const Draws kMovie = {"clear", "pic:white", "pic:white", "bink"};
const Draws kConnect = {"clear", "text:menu"};

INSTANTIATE_TEST_SUITE_P(
    EveryState, ScreenFieldTest,
    ::testing::Values(FieldCase{CA_DISCONNECTED, false, kClear}, FieldCase{CA_CINEMATIC, false, kMovie},
                      FieldCase{CA_UICINEMATIC, false, kMovie},
                      FieldCase{CA_LOGO, false, {"clear", "pic:logo1", "pic:logo2"}},
                      FieldCase{CA_CONNECTING, false, kConnect}, FieldCase{CA_CHALLENGING, false, kConnect},
                      FieldCase{CA_CONNECTED, false, kConnect}, FieldCase{CA_SENDINGSTATS, false, kConnect},
                      FieldCase{CA_LOADING, false, kConnect}, FieldCase{CA_PRIMED, false, kConnect},
                      FieldCase{CA_ACTIVE, false, {}}, FieldCase{CA_MAP_RESTART, false, kClear},
                      FieldCase{CA_DISCONNECTED, true, kClear}, FieldCase{CA_CINEMATIC, true, kClear},
                      FieldCase{CA_UICINEMATIC, true, kMovie}, FieldCase{CA_LOGO, true, kClear},
                      FieldCase{CA_CONNECTING, true, kClear}, FieldCase{CA_LOADING, true, kClear},
                      FieldCase{CA_PRIMED, true, kClear}, FieldCase{CA_ACTIVE, true, {}},
                      FieldCase{CA_MAP_RESTART, true, kClear}));

class ScreenUpdateTest : public ClientFixture
{
};

TEST_F(ScreenUpdateTest, NothingIsDrawnBeforeInitOrWhileAnErrorIsHandled)
{
    scr_initialized = 0;
    SCR_UpdateScreen();
    EXPECT_EQ(R_DrawLog(), "");

    scr_initialized = 1;
    com_errorEntered = 1;
    SCR_UpdateScreen();
    com_errorEntered = 0;
    EXPECT_EQ(R_DrawLog(), "");
}

TEST_F(ScreenUpdateTest, MenusNotStartedClearOnlyAndKeyCatcherDrawsMenusOnce)
{
    ScreenMenus menus(false);
    cls.uiStarted = 0;
    clientUIActives[0].connectionState = CA_LOADING;
    UI_SetMap("mp_sample", "sp");
    SCR_UpdateScreen();
    EXPECT_EQ(FieldDraws(), Draws{"clear"});

    // The connect screen refreshed the menus already; the key catcher does not draw them twice.
    R_ClearDrawLog();
    cls.uiStarted = 1;
    clientUIActives[0].keyCatchers = KEYCATCH_UI;
    SCR_UpdateScreen();
    EXPECT_EQ(FieldDraws(), kConnect);

    R_ClearDrawLog();
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    SCR_UpdateScreen();
    EXPECT_EQ(FieldDraws(), (Draws{"clear", "text:menu"}));
}

TEST_F(ScreenUpdateTest, FirstActiveFrameOpensTheSavingMenu)
{
    DiscFrontEnd frontEnd(false);
    clientUIActives[0].connectionState = CA_ACTIVE;
    gInitialSaveState = 1;
    SCR_UpdateScreen();
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_SAVE_SAVING);
    EXPECT_STREQ(UI_GetTopActiveMenuName(0), "savegamesaving");
    EXPECT_EQ(gInitialSaveState, 3);
}

TEST_F(ScreenUpdateTest, ActiveFrameWithoutClientGameFrameStillSendsAPacket)
{
    AllocateClients();
    clients->serverTime = 5150;
    clientUIActives[0].connectionState = CA_ACTIVE;
    static int s_seenServerTime;
    static bool s_draws;
    cg_drawActiveFrameHook = [](int, int serverTime, int)
    {
        s_seenServerTime = serverTime;
        return s_draws;
    };

    s_draws = false;
    SCR_UpdateScreen();
    EXPECT_EQ(s_seenServerTime, 5150);
    EXPECT_EQ(PacketsSent(), 1);

    // A frame the client game drew sent its own packet from prediction.
    s_draws = true;
    R_ClearDrawLog();
    SCR_UpdateScreen();
    EXPECT_EQ(PacketsSent(), 1);
    EXPECT_NE(R_DrawLog().find("begin2d\nendoflist\n"), std::string::npos) << R_DrawLog();
}

TEST_F(ScreenUpdateTest, NestedCallYieldsAndReturns)
{
    // A load that keeps the screen alive from inside a frame: the inner call draws nothing.
    static int s_innerDraws;
    clientUIActives[0].connectionState = CA_ACTIVE;
    cg_drawActiveFrameHook = [](int, int, int)
    {
        size_t before = R_DrawLog().size();
        SCR_UpdateScreen();
        s_innerDraws = static_cast<int>(R_DrawLog().size() - before);
        return true;
    };
    SCR_UpdateScreen();
    EXPECT_EQ(s_innerDraws, 0);
    EXPECT_EQ(updateScreenCalled.load(), 0);
}

TEST_F(ScreenUpdateTest, SecondThreadYieldsWhileAFrameRuns)
{
    // The frame is held open on this thread until the other thread's call has returned; the wait sleeps,
    // which hands the one simulated processor to the other thread.
    static std::atomic<bool> s_inFrame;
    static std::atomic<bool> s_otherReturned;
    s_inFrame = false;
    s_otherReturned = false;
    clientUIActives[0].connectionState = CA_ACTIVE;
    cg_drawActiveFrameHook = [](int, int, int)
    {
        s_inFrame = true;
        while (!s_otherReturned)
            OSSleepTicks(OS_TICKS_PER_MSEC);
        return true;
    };
    OSThread other = {};
    ASSERT_TRUE(OSCreateThread(
        &other,
        [](void*) -> void*
        {
            while (!s_inFrame)
                OSSleepTicks(OS_TICKS_PER_MSEC);
            SCR_UpdateScreen();
            s_otherReturned = true;
            return nullptr;
        },
        nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&other);
    SCR_UpdateScreen();
    OSJoinThread(&other, nullptr);
    // One frame's shared list: the second caller added none.
    const std::string& log = R_DrawLog();
    EXPECT_EQ(log.find("beginshared"), log.rfind("beginshared"));
    EXPECT_EQ(updateScreenCalled.load(), 0);
}

TEST_F(ScreenUpdateTest, FrameRateMeterShowsTheMeasuredRate)
{
    cls.realFrametime = 19;
    SCR_ShowFPS();
    EXPECT_NE(R_DrawLog().find("\"FPS: 52.632 ("), std::string::npos) << R_DrawLog();
    // The meter's orange (1, 0.7, 0.3, 1) as the text record holds it, in bytes.
    EXPECT_NE(R_DrawLog().find("rgba(255 179 77 255)"), std::string::npos) << R_DrawLog();
}

} // namespace
