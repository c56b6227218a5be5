// The sample disc's graphics defaults as a zone of their own.
#include "support/gfx_defaults.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "database/database.h"
#include "database/db_local.h"
#include "render/r_image.h"
#include "render/r_material.h"
#include "support/sound_defaults.h"
#include "ui/ui_assets.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Read once: the disc's zone, which a test of the database checks is what the writer makes of its source.
const std::vector<uint8_t>& GfxDefaults_Bytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/gfx_defaults.ff";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Where the low end stood before the defaults loaded. The database's reset clears the zone names the
// phases are freed by, and a test may load zones of its own over the defaults: everything opened since
// goes with them.
PMemMarkForTest s_beforeDefaults;
bool s_loaded;

// The database without zones or assets; its memory is what was opened over the fixture's own phases
// since the defaults loaded.
void GfxDefaults_Forget()
{
    // A database reset of the test's own has already given the defaults' phase back.
    const bool held = s_loaded && DB_IsZoneLoaded("gfx_defaults");
    // The UI's cache names the materials and fonts about to go.
    sharedUiInfo = {};
    Material_ResetForTest();
    Image_ResetForTest();
    DB_ResetZonesForTest();
    DB_ResetRegistryForTest();
    Zip_ResetForTest();
    g_load = {};
    SoundDefaults_Forget();
    if (held)
        PMem_FreeToMarkForTest(s_beforeDefaults, PHYS_ALLOC_LOW);
    s_loaded = false;
}
} // namespace

void GfxDefaults_Add()
{
    if (DB_IsZoneLoaded("gfx_defaults"))
    {
        SoundDefaults_Add();
        return;
    }
    // The renderer's pointers name materials and images of the database as it was.
    Material_ResetForTest();
    Image_ResetForTest();
    const std::vector<uint8_t>& bytes = GfxDefaults_Bytes();
    s_beforeDefaults = PMem_MarkForTest(PHYS_ALLOC_LOW);
    s_loaded = true;
    // The load's own lines are not the test's: its console and history stay as they were.
    const bool dropped = com_printsDroppedForTest;
    com_printsDroppedForTest = true;
    const bool loaded = DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "gfx_defaults", 0);
    com_printsDroppedForTest = dropped;
    if (!loaded)
        throw std::runtime_error(std::string("the graphics defaults do not load: ") + com_errorMessage);
    SoundDefaults_Add();
}

void GfxDefaults_Load()
{
    GfxDefaults_Forget();
    GfxDefaults_Add();
    UI_AssetCache();
}

void GfxDefaults_Unload()
{
    GfxDefaults_Forget();
}
