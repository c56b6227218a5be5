/*
 * Loads zone files from the sample disc into the database and starts the UI of local client 0 on
 * them. Zones go in first, then the map name, then UI_Init. Failures reach the test as
 * std::runtime_error carrying the engine's message.
 */
#include "support/disc_front_end.h"

#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace
{
void LoadDiscZone(const char* name, int flags)
{
    const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name + ".ff";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || !DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), name, flags))
        throw std::runtime_error("the disc's zone " + path + " did not load: " + com_errorMessage);
}
} // namespace

DiscFrontEnd::DiscFrontEnd(bool beforeLevel)
{
    try
    {
        // Zones outlive this object, so a later one finds them loaded and skips them.
        if (!DB_IsZoneLoaded("common"))
            LoadDiscZone("common", 1);
        if (beforeLevel && !DB_IsZoneLoaded("ui"))
            LoadDiscZone("ui", 2);
        UI_SetMap(beforeLevel ? "" : "sample_yard", "");
        UI_Init(0);
    }
    catch (const ComErrorUnwind&)
    {
        throw std::runtime_error(std::string("the disc's front end did not start: ") + com_errorMessage);
    }
}

DiscFrontEnd::~DiscFrontEnd()
{
    UI_Shutdown(0);
    UI_SetMap("", "");
    FrontEnd_ClearRecord();
}

void FrontEnd_ClearRecord()
{
    // Only the counts and the current menu type are reset; the menu pointers behind them are left
    // alone.
    uiInfo_s* info = UI_GetInfo(0);
    info->uiDC.menuCount = 0;
    info->uiDC.openMenuCount = 0;
    info->currentMenuType = UIMENU_NONE;
}
