// The sample disc's graphics defaults as a zone of their own.
#include "support/gfx_defaults.h"

#include "core/com_print.h"
#include "database/db_local.h"
#include "tools/ff_writer.h"

#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The zone is built once from the source of the disc's start-up zone, so the suites draw with the fonts
// the disc carries, at the sizes it gives them.
const std::vector<uint8_t>& GfxDefaults_Zone()
{
    static std::vector<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/zones/code_post_gfx.zone";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::deque<FFMonospaceFont> fonts;
    FFZone zone;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string type, name;
        int pixelHeight = 0;
        if (!(words >> type) || type != "font" || !(words >> name >> pixelHeight))
            continue;
        fonts.emplace_back();
        FF_MakeMonospaceFont(&fonts.back(), name.c_str(), pixelHeight);
        zone.assets.push_back({ASSET_TYPE_FONT, {.font = &fonts.back().font}});
    }
    if (zone.assets.empty())
        throw std::runtime_error("no fonts in " + path);
    bytes = FF_WriteZone(zone);
    return bytes;
}
} // namespace

void GfxDefaults_Load()
{
    const std::vector<uint8_t>& zone = GfxDefaults_Zone();
    DB_ResetDatabaseForTest();
    // The load's own lines are not the test's: its console and history stay as they were.
    const bool dropped = com_printsDroppedForTest;
    com_printsDroppedForTest = true;
    const bool loaded = DB_LoadZoneBytesForTest(zone.data(), zone.size(), "gfx_defaults", 0);
    com_printsDroppedForTest = dropped;
    if (!loaded)
        throw std::runtime_error("the graphics defaults zone does not load");
}

void GfxDefaults_Unload()
{
    DB_ResetDatabaseForTest();
}
