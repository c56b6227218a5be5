// A list box of a menu whose every field the input gives (rectangle and alignment, orientation, paging
// and selection flags, feeder, element sizes and style, first, selected, last and hovered rows, padding,
// key handlers), fed a sequence of keys, pointer positions, pages, scrolls, feeder selections and the
// top and bottom commands, with the pointer valid, lost or disabled: nothing may read or write outside its
// records, whatever the sizes and positions.
//
// Input: a settings byte, the pointer's byte, the feeder's choice, then the list's fields (a number is a
// small value or, after a marker byte, any 32 bits), then operations, one byte each and their arguments.
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os_control.h"
#include "platform/gpad.h"
#include "ui/ui_assets.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The keys a list reads, then any key number.
const int kKeys[] = {K_BUTTON_A,   K_DPAD_UP,    K_DPAD_DOWN,    K_DPAD_LEFT,    K_DPAD_RIGHT,    K_APAD_UP,
                     K_APAD_DOWN,  K_APAD_LEFT,  K_APAD_RIGHT,   K_UPARROW,      K_DOWNARROW,     K_LEFTARROW,
                     K_RIGHTARROW, K_KP_UPARROW, K_KP_DOWNARROW, K_KP_LEFTARROW, K_KP_RIGHTARROW, K_PGUP,
                     K_PGDN,       K_KP_PGUP,    K_KP_PGDN,      K_HOME,         K_KP_HOME,       K_END,
                     K_KP_END,     'x'};
constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));

// The feeders whose counts differ: profiles (5 rows), test maps (the UI's count), the controller
// feeder that is told of the cursor before activation, one of no rows.
const float kFeeders[] = {24.0f, 44.0f, 25.0f, 60.0f};

volatile int g_sink;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    OSHostSetVirtualClock(true);
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
    started = true;
}

// Mostly a value of a list's scale, a quarter unit apart; after a marker byte, any bits (NaN, infinities,
// huge and tiny sizes).
float Number(FuzzReader* in)
{
    if (in->U8() >= 0xF0)
    {
        const uint32_t bits = in->U32();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
    return static_cast<float>(static_cast<int16_t>(in->U16())) / 4.0f;
}

// Mostly a small row number; after a marker byte, any int.
int Row(FuzzReader* in)
{
    if (in->U8() >= 0xF0)
        return static_cast<int>(in->U32());
    return static_cast<int8_t>(in->U8());
}

struct ListRecords
{
    listBoxDef_s listBox;
    ItemKeyHandler keys[2];
    itemDef_s list;
    itemDef_s label; // fed by the same feeder, with no list record
    itemDef_s* items[2];
    menuDef_t menu;
};

void Build(FuzzReader* in, ListRecords* r, uint8_t settings)
{
    *r = {};
    listBoxDef_s& lb = r->listBox;
    lb.mousePos = Row(in);
    lb.startPos[0] = Row(in);
    lb.endPos[0] = Row(in);
    lb.drawPadding = Row(in);
    lb.elementWidth = Number(in);
    lb.elementHeight = Number(in);
    lb.elementStyle = in->U8() % 3;
    lb.doubleClick = (settings & 0x20) ? "activate" : nullptr;
    lb.notselectable = (settings & 0x02) != 0;
    lb.usePaging = (settings & 0x04) != 0;
    r->keys[0] = {kKeys[in->U8() % kKeyCount], "first", &r->keys[1]};
    r->keys[1] = {in->U8(), "second", nullptr};

    itemDef_s& item = r->list;
    item.window.name = (settings & 0x40) ? "onlineFriendList" : "list";
    item.window.rect = {Number(in), Number(in), Number(in), Number(in), in->U8(), in->U8()};
    item.window.rectClient = item.window.rect;
    item.window.staticFlags = (settings & 0x01) ? static_cast<int>(WINDOW_HORIZONTAL) : 0;
    item.window.dynamicFlags[0] = static_cast<int>(in->U16()) << 1; // any of the hover flags, focus
    item.type = ITEM_TYPE_LISTBOX;
    item.dataType = ITEM_TYPE_LISTBOX;
    item.typeData.listBox = &lb;
    item.cursorPos[0] = Row(in);
    item.onListboxSelectionChange = "changed";
    item.onKey = &r->keys[0];
    item.parent = &r->menu;

    r->label.window.name = "label";
    r->label.parent = &r->menu;

    r->items[0] = &r->list;
    r->items[1] = &r->label;
    r->menu.window.name = "menu";
    r->menu.window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    r->menu.itemCount = 2;
    r->menu.items = r->items;
    r->menu.cursorItem[0] = -1;
}

// The remote's pointer: valid (the stand-in remote at rest), lost, and the pointer setting's state.
void SetPointer(uint8_t pointer)
{
    GPad_ResetForTest();
    KPADHostResetScript();
    cl_PortToClientNumMap[0] = (pointer & 0x01) ? 0 : -1;
    if (pointer & 0x02)
    {
        GPad_InitAll();
        OSHostAdvanceClock(OSMillisecondsToTicks(20));
        GPad_Read();
    }
    Dvar_SetBoolByName("wii_menuPointerDisabled", (pointer & 0x04) != 0);
    Dvar_SetBoolByName("wii_forceMenuPointer", (pointer & 0x08) != 0);
}

void RunOne(FuzzReader* in, UiContext* dc, ListRecords* r)
{
    itemDef_s* item = &r->list;
    const uint8_t op = in->U8();
    switch (op % 8)
    {
    case 0:
    case 1:
    {
        const uint8_t k = in->U8();
        const int key = k < kKeyCount * 8 ? kKeys[k % kKeyCount] : k;
        g_sink = Item_ListBox_HandleKey(dc, item, key, 1, (op & 0x80) != 0);
        break;
    }
    case 2:
    {
        const float x = Number(in);
        const float y = Number(in);
        g_sink = Item_ListBox_OverLB(0, item, x, y);
        Item_ListBox_MouseEnter(0, item, x, y);
        break;
    }
    case 3:
    {
        const int count = UI_FeederCount(0, item->special);
        const int last = count > 1 ? count - 1 : 0;
        const int viewmax = Item_ListBox_Viewmax(item);
        const int scrollmax = Item_ListBox_MaxScroll(0, item);
        if (op & 0x80)
            Item_ListBox_Scroll(0, item, last, scrollmax, viewmax, (op & 0x40) ? 1 : -1);
        else
            Item_ListBox_Page(0, item, last, scrollmax, viewmax, (op & 0x40) ? viewmax : -viewmax);
        break;
    }
    case 4:
    {
        const int feeder = static_cast<int>(kFeeders[in->U8() % 4]);
        const int index = Row(in);
        switch ((op >> 4) % 3)
        {
        case 0:
            Menu_SetFeederSelection(dc, &r->menu, feeder, index, nullptr);
            break;
        case 1:
            Menu_SetFeederSelection(dc, nullptr, feeder, index, (op & 0x80) ? "menu" : "none");
            break;
        default:
            Menu_SetFeederSelection(dc, nullptr, feeder, index, nullptr);
            break;
        }
        break;
    }
    case 5:
        if (op & 0x80)
            Script_FeederBottom(dc, item, nullptr);
        else
            Script_FeederTop(dc, item, nullptr);
        break;
    case 6:
    {
        const int viewmax = Row(in);
        const int row = Row(in);
        Item_ListBox_SetCursorPos(0, item, viewmax, row);
        break;
    }
    default:
        g_sink = ListBox_HasValidCursorPos(0, item) +
                 static_cast<int>(Item_ListBox_ThumbDrawPosition(dc, item) > 0.0f);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Fuzz_ResetRegistry(UI_RegisterDvars);
    Com_ClearCallTrace();
    FuzzReader in{data, size};
    const uint8_t settings = in.U8();
    const uint8_t pointer = in.U8();
    const uint8_t feeder = in.U8();

    uiInfo_s* info = UI_GetInfo(0);
    info->uiDC = {};
    info->testmapCount = in.U16() % (MAX_TEST_MAPS + 1);
    UiContext* dc = &info->uiDC;

    static ListRecords records;
    Build(&in, &records, settings);
    if (feeder < 0xC0)
        records.list.special = kFeeders[feeder % 4];
    else
        records.list.special = Number(&in);
    records.label.special = records.list.special;
    dc->Menus[dc->menuCount++] = &records.menu;
    if (settings & 0x80)
        dc->menuStack[dc->openMenuCount++] = &records.menu;
    SetPointer(pointer);

    for (int ops = 0; ops < 256 && in.left; ++ops)
        RunOne(&in, dc, &records);

    info->uiDC = {};
    info->testmapCount = 0;
    cl_PortToClientNumMap[0] = -1;
    GPad_ResetForTest();
    return 0;
}
