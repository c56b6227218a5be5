// Key, character and pointer streams into the sample disc's front end, as the client hands them over: the
// disc's zones loaded afresh every run, the UI started before a level ("main" shown, the front end's list
// loaded) or in one (the pause menu shown over the in-game list), and, chosen by the input, another of the
// loaded menus opened over it; then presses and releases of the pad's and the keyboard's keys, typed
// characters (the character plus 1024, down), pointer positions in full-screen pixels on and off the
// screen, frames, and the pointer lost or disabled. The focus moves, lists scroll, fields edit, the soft
// keyboard types, sliders and choices change their dvars and the menus' scripts open and close menus.
// Whatever the stream, nothing may read or write outside the menus' records.
//
// Input: a byte of settings (the menu opened over the first, 0 for none; in a level or before one; the
// special key sequence watched; the pointer disabled), then operations, a byte each with its arguments.
//
// The command buffer the scripts fill is captured and emptied after every operation, never executed. The
// menus' words "WiiMenu", "NANDCreate" and "NANDDelete" hand over to the platform (the process ends or
// flash work starts, which this target does not host): they are blanked out of the loaded scripts.
#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "platform/gpad.h"
#include "render/r_draw2d.h"
#include "render/r_material.h"
#include "support/gfx_defaults.h"
#include "ui/ui.h"
#include "ui/ui_cgame.h"
#include "ui/ui_frontend.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The keys the menus read: the pad's, the keyboard's moves and edits, the keypad's, then any number.
// clang-format off
const int kKeys[] = {
    K_BUTTON_A, K_BUTTON_B, K_BUTTON_X, K_BUTTON_Y, K_BUTTON_LSHLDR, K_BUTTON_RSHLDR, K_BUTTON_START,
    K_BUTTON_BACK, K_BUTTON_LTRIG, K_BUTTON_RTRIG, K_DPAD_UP, K_DPAD_DOWN, K_DPAD_LEFT, K_DPAD_RIGHT,
    K_APAD_UP, K_APAD_DOWN, K_APAD_LEFT, K_APAD_RIGHT, K_BUTTON_A_ALT, K_BUTTON_B_ALT,
    K_TAB, K_ENTER, K_ESCAPE, K_SPACE, K_BACKSPACE, K_UPARROW, K_DOWNARROW, K_LEFTARROW, K_RIGHTARROW,
    K_INS, K_DEL, K_PGDN, K_PGUP, K_HOME, K_END,
    K_KP_HOME, K_KP_UPARROW, K_KP_PGUP, K_KP_LEFTARROW, K_KP_RIGHTARROW, K_KP_END, K_KP_DOWNARROW,
    K_KP_PGDN, K_KP_ENTER, K_KP_INS, K_KP_DEL, K_AUX1,
    'a', '1'};
// clang-format on
constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));

struct DiscZone
{
    const char* name;
    int flags;
    std::vector<uint8_t> bytes;
};

// Read once; loaded in this order, as the start-up loads them.
DiscZone g_zones[] = {{"code_post_gfx", 0, {}}, {"common", 1, {}}, {"ui", 2, {}}};

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Cmd_Shutdown();
    Cmd_Init();
    // Nothing reads the prints of a run.
    com_printsDroppedForTest = true;
    for (DiscZone& zone : g_zones)
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + zone.name + ".ff", std::ios::binary);
        zone.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (zone.bytes.empty())
            __builtin_trap();
    }
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
    started = true;
}

void BlankWords(const char* script)
{
    if (!script)
        return;
    char* text = const_cast<char*>(script);
    for (const char* word : {"WiiMenu", "NANDCreate", "NANDDelete"})
    {
        const size_t len = std::strlen(word);
        for (char* at = text; *at; ++at)
            if (!I_strnicmp(at, word, static_cast<int>(len)))
                std::memset(at, '_', len);
    }
}

void BlankKeyHandlers(const ItemKeyHandler* handler)
{
    for (; handler; handler = handler->next)
        BlankWords(handler->action);
}

// The platform's words out of every script of the loaded menus; the zone is loaded afresh for each run.
void BlankPlatformWords(const UiContext* dc)
{
    for (int m = 0; m < dc->menuCount; ++m)
    {
        const menuDef_t* menu = dc->Menus[m];
        for (const char* script : {menu->onOpen, menu->onFocus, menu->onClose, menu->onESC})
            BlankWords(script);
        BlankKeyHandlers(menu->onKey);
        for (int i = 0; i < menu->itemCount; ++i)
        {
            const itemDef_s* item = menu->items[i];
            for (const char* script :
                 {item->mouseEnterText, item->mouseExitText, item->mouseEnter, item->mouseExit, item->action,
                  item->onAccept, item->onFocus, item->leaveFocus, item->onListboxSelectionChange})
                BlankWords(script);
            BlankKeyHandlers(item->onKey);
            if (item->type == ITEM_TYPE_LISTBOX && item->typeData.listBox)
                BlankWords(item->typeData.listBox->doubleClick);
        }
    }
}

// The disc's start-up zones in a fresh database (their graphics defaults stand for the ones the engine's
// start loaded) and the renderer's built-in materials; false when one no longer loads.
bool LoadDisc()
{
    GfxDefaults_Unload();
    DB_ResetDatabaseForTest();
    for (const DiscZone& zone : g_zones)
        if (!DB_LoadZoneBytesForTest(zone.bytes.data(), zone.bytes.size(), zone.name, zone.flags))
            return false;
    Material_Init();
    return true;
}

// The UI as the client starts it: before a level, "main" shown as the engine core shows it at boot; in a
// level (the front end's zone is not loaded then), the in-game list added as the spawn adds it and the
// pause menu shown.
void StartFrontEnd(uint8_t settings)
{
    const bool inLevel = (settings & 0x20) != 0;
    UI_SetMap(inLevel ? "sample_yard" : "", "");
    UI_Init(0);
    UiContext* dc = &UI_GetInfo(0)->uiDC;
    if (inLevel)
        UI_LoadIngameMenus(0);
    BlankPlatformWords(dc);
    gSpecialInputEnabled = (settings & 0x40) != 0;
    Dvar_SetBoolByName("wii_menuPointerDisabled", (settings & 0x80) != 0);
    UI_SetActiveMenu(0, inLevel ? UIMENU_INGAME : UIMENU_MAIN);
    const int over = settings & 0x1F;
    if (over && dc->menuCount)
    {
        const menuDef_t* menu = dc->Menus[(over - 1) % dc->menuCount];
        if (menu->window.name)
            Menus_OpenByName(dc, menu->window.name);
    }
}

void RunOne(FuzzReader* in, int* realTime)
{
    const uint8_t op = in->U8();
    switch (op % 8)
    {
    case 0:
    case 1:
    {
        // A press and its release, the way a button is pushed.
        const int key = kKeys[in->U8() % kKeyCount];
        UI_KeyEvent(0, key, 1);
        UI_KeyEvent(0, key, 0);
        break;
    }
    case 2:
        UI_KeyEvent(0, kKeys[in->U8() % kKeyCount], (op >> 3) & 1);
        break;
    case 3:
        UI_KeyEvent(0, K_CHAR_FLAG | in->U8(), 1);
        break;
    case 4:
        UI_KeyEvent(0, static_cast<int16_t>(in->U16()), (op >> 3) & 1);
        break;
    case 5:
    {
        // Past the screen's edges too: the pointer leaves the screen.
        const int x = static_cast<int>(in->U8()) * 3 - 64;
        const int y = static_cast<int>(in->U8()) * 2 - 16;
        UI_MouseEvent(0, x, y);
        break;
    }
    case 6:
        *realTime += in->U8();
        UI_UpdateTime(0, *realTime);
        UI_Refresh(0);
        R_ClearDrawLog();
        R_ClearCmdList();
        break;
    default:
        if (op & 8)
            Dvar_SetBoolByName("wii_menuPointerDisabled", !Dvar_GetBool("wii_menuPointerDisabled"));
        else
            s_gamePads[0].kpads[0].dpd_valid_fg = (op >> 4) & 1;
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Com_ClearCallTrace();
    if (size < 1)
        return 0;
    FuzzReader in{data, size};
    const uint8_t settings = in.U8();
    Fuzz_ResetRegistry(nullptr);
    Cbuf_Init();
    g_editItem = nullptr;
    g_editingField = 0;
    s_gamePads[0].kpads[0].dpd_valid_fg = 1;
    if (!LoadDisc())
        __builtin_trap();
    int realTime = 0;
    try
    {
        ComErrorSite site;
        StartFrontEnd(settings);
        Cbuf_Init();
        for (int ops = 0; ops < 1024 && in.left; ++ops)
        {
            RunOne(&in, &realTime);
            // The queued command text is the operation's result; the next starts with none.
            Cbuf_Init();
            Com_ClearCallTrace();
        }
    }
    catch (const ComErrorUnwind&)
    {
        // A drop error (too many open menus, a script's error) ends the frame's work, as in play.
        com_errorEntered = 0;
    }
    UI_Shutdown(0);
    // What the menus left in the client and the runtime: binding items bind keys and wait for one, keys
    // toggle the outlines and the typing mode, and the pointer and the debounce flags stay as set.
    Cbuf_Init();
    Key_Shutdown();
    Key_SetOverstrikeMode(0, 0);
    clientUIActives[0].keyCatchers = 0;
    g_editItem = nullptr;
    g_editingField = 0;
    g_bindItem = nullptr;
    g_waitingForKey = 0;
    g_debugMode = 0;
    readyToDisablePointer = false;
    uiKeyDebounceActive = false;
    gSpecialInputEnabled = false;
    return 0;
}
