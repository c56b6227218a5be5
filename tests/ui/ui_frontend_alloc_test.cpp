// The front end's frame allocates nothing from the heap: the disc's "main" shown as at boot, then frames of
// the client's screen refresh (the time, the UI frame) with the pad moving the focus through the menu and
// the slider, and the pointer moving over it.
#include "core/dvar_fixture.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "platform/gpad.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "support/disc_front_end.h"
#include "support/gfx_defaults.h"
#include "support/heap_count.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
class UiFrontEndAllocTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        GfxDefaults_Load();
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
        pointerValid_ = s_gamePads[0].kpads[0].dpd_valid_fg;
        s_gamePads[0].kpads[0].dpd_valid_fg = 1;
        clientUIActives[0].keyCatchers = 0;
        // The frames' commands are cleared, not logged, as in play.
        R_KeepDrawLogInMemory(false);
        frontEnd_ = std::make_unique<DiscFrontEnd>();
        // The pointer is drawn over the menu, as with both light guns calibrated.
        Dvar_SetBoolByName("wii_forceMenuPointer", true);
        Dvar_RegisterBool("wii_forceBuddyPointer", true, 0, "");
        ASSERT_TRUE(UI_SetActiveMenu(0, UIMENU_MAIN));
        Cbuf_Init();
    }
    void TearDown() override
    {
        frontEnd_.reset();
        // The frames' timing stays in the record after the stop; the next suite finds it as the program
        // starts (the start clears the record the same way).
        std::memset(static_cast<void*>(UI_GetInfo(0)), 0, sizeof(uiInfo_s));
        Cbuf_Init();
        clientUIActives[0].keyCatchers = 0;
        s_gamePads[0].kpads[0].dpd_valid_fg = pointerValid_;
        R_KeepDrawLogInMemory(true);
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
    std::unique_ptr<DiscFrontEnd> frontEnd_;
    decltype(s_gamePads[0].kpads[0].dpd_valid_fg) pointerValid_{};
    static UiContext* Context() { return &UI_GetInfo(0)->uiDC; }
    // One refresh of the client's screen, with one input event before the UI's frame.
    static void Frame(int frame)
    {
        // Down through the buttons to the slider, the slider moved both ways, and back up; the pointer
        // crosses the menu now and then.
        static const int keys[] = {K_DPAD_DOWN, K_DPAD_DOWN, K_DPAD_DOWN, K_DPAD_RIGHT,
                                   K_DPAD_LEFT, K_DPAD_UP,   K_DPAD_UP,   K_DPAD_UP};
        const int step = frame % 20;
        if (step < 16)
            UI_KeyEvent(0, keys[step / 2], (step & 1) == 0);
        else
            UI_MouseEvent(0, 40 * (frame % 16), 30 * (frame % 16));
        UI_UpdateTime(0, 16 * frame);
        R_ClearCmdList();
        UI_Refresh(0);
    }
};

TEST_F(UiFrontEndAllocTest, AThousandFramesOfTheMainMenuAllocateNothing)
{
    const menuDef_t* main = Menus_FindByName(Context(), "main");
    ASSERT_NE(main, nullptr);
    // The first pass caches what the frames look up (fonts, localized texts, materials).
    for (int frame = 1; frame <= 40; ++frame)
        Frame(frame);
    R_ClearCmdList();
    const int emptyBytes = s_cmdList->usedTotal;

    // The items that had the focus, counted outside the heap.
    bool focused[256] = {};
    int focusedCount = 0;
    int paintedFrames = 0;
    HeapCount_Start();
    for (int frame = 41; frame <= 1040; ++frame)
    {
        Frame(frame);
        paintedFrames += s_cmdList->usedTotal > emptyBytes;
        const int item = main->cursorItem[0];
        if (item >= 0 && item < 256 && !focused[item])
        {
            focused[item] = true;
            ++focusedCount;
        }
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    // The frames did the front end's work: the menu painted every frame and the keys moved its focus.
    EXPECT_EQ(paintedFrames, 1000);
    EXPECT_GE(focusedCount, 3);
    EXPECT_EQ(Menu_GetFocused(Context()), main);
}
} // namespace
