// The menus of a spoiled menu zone run: the input's first two bytes give the length of the zone's changes
// (as the menu zone target reads them), the rest is a list of steps over a menu context holding the
// accepted list: open, close, show and hide a menu, close them all, move the pointer to any point (with the
// pointer valid or not), step the clock and paint every menu. Whatever the loader accepts, the runtime
// must open, hover and paint without a fault.
#include "fuzz/fuzz_menu_zone.h"
#include "fuzz/fuzz_spoiled_zone.h"

#include "client/cl_scrplace.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "platform/gpad.h"
#include "render/r_draw2d.h"
#include "ui/ui_localvars.h"
#include "ui/ui_runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using namespace fuzz_menu_zone;

enum Step : uint8_t
{
    STEP_OPEN,
    STEP_CLOSE,
    STEP_SHOW,
    STEP_HIDE,
    STEP_CLOSE_ALL,
    STEP_POINTER,
    STEP_PAINT,
    STEP_COUNT
};

void SetPointerValid(bool valid)
{
    s_gamePads[0].kpads[0].dpd_valid_fg = valid ? 1 : 0;
}

void Run(UiContext* dc, const MenuList* list, const uint8_t* steps, size_t count)
{
    for (size_t i = 0; i + 3 <= count; i += 3)
    {
        const uint8_t a = steps[i + 1];
        const uint8_t b = steps[i + 2];
        menuDef_t* menu = list->menuCount > 0 ? list->menus[a % list->menuCount] : nullptr;
        switch (steps[i] % STEP_COUNT)
        {
        case STEP_OPEN:
            if (menu)
                Menus_Open(dc, menu);
            break;
        case STEP_CLOSE:
            if (menu)
                Menus_Close(dc, menu);
            break;
        case STEP_SHOW:
            if (menu && menu->window.name)
                Menus_ShowByName(dc, menu->window.name);
            break;
        case STEP_HIDE:
            if (menu && menu->window.name)
                Menus_HideByName(dc, menu->window.name);
            break;
        case STEP_CLOSE_ALL:
            Menus_CloseAll(dc);
            break;
        case STEP_POINTER:
            SetPointerValid(a & 1);
            dc->isCursorVisible = 1;
            // Past the screen's edges too: the pointer leaves the screen.
            dc->cursor.x = static_cast<float>(a) * 3.0f - 64.0f;
            dc->cursor.y = static_cast<float>(b) * 2.25f - 48.0f;
            Display_MouseMove(dc);
            break;
        case STEP_PAINT:
            dc->realTime += b;
            Menu_PaintAll(dc);
            R_ClearDrawLog();
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    static UiContext dc;
    if (size < 2)
        return 0;
    size_t spoil = (static_cast<size_t>(data[0]) << 8) | data[1];
    if (spoil > size - 2)
        spoil = size - 2;
    if (!zone.Load(data + 2, spoil))
        return 0;
    XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_MENULIST, "ui/~fuzz.txt");
    if (!entry || !entry->zoneIndex)
        return 0;
    // The context as its set-up leaves it, but for the subtitle table, which the fuzzed zone lacks.
    dc = {};
    UILocalVar_Init(&dc.localVars);
    try
    {
        ComErrorSite site;
        UI_AddMenuList(&dc, entry->asset.header.menuList);
        Run(&dc, entry->asset.header.menuList, data + 2 + spoil, size - 2 - spoil);
    }
    catch (const ComErrorUnwind&)
    {
        // A drop error (too many open menus, a bad game-message window) ends the frame's work, as in play.
        com_errorEntered = 0;
    }
    return 0;
}
