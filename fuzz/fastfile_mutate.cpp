// Writer-made zones with bytes of their inflated content changed by the input (three bytes per change:
// a position and a value to exclusive-or), loaded after deflating them again as the writer deflates a
// zone of the disc.
#include "core/com_config.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
// Returns the inflated content of one small zone holding several kinds of asset. The zone refers
// to the objects below by address, and the counts beside the arrays must match them, since the
// writer is handed bare pointers.
std::vector<uint8_t> BaseContent()
{
    static const char* cells[6] = {"a", "b", "c", "a", "e", "b"};
    static StringTable table = {"t.csv", 3, 2, cells};
    // 11 is the text's length without its terminating zero, while the map entities' size below
    // counts it: 4 for "{ }".
    static RawFile raw = {"maps/a.gsc", 11, "main() { }\n"};
    static LocalizeEntry loc = {"Hello", "MENU_HELLO"};
    static char ents[] = "{ }";
    static MapEnts mapEnts = {"maps/a.d3dbsp", ents, (int)sizeof(ents)};
    static PhysPreset preset = {"wood", 1, 2.0f, 0.5f, 0.5f, 1, 1, "wood_", 0, 0, 0, 1};
    static FxImpactEntry impactEntries[FX_IMPACT_KIND_COUNT] = {};
    static FxImpactTable impact = {"default", impactEntries};
    static ComPrimaryLight lights[2] = {
        {}, {2, 0, 1, 0, 0, {1, 1, 1}, {0, 0, 1}, {0, 0, 64}, 256, 0.5f, 0.75f, 0.5f, 0, 0, "light_default"}};
    static ComBurnableSample samples[32] = {};
    static ComBurnableCell burnCells[1] = {{0, 0, samples}};
    static ComWorld world = {"maps/a.d3dbsp", 0, 2, lights, {}, 0, nullptr, {0, 0, 1, 1}, 1, burnCells};
    FFZone zone;
    zone.scriptStrings = {"tag_origin", "j_head"};
    zone.assets = {
        {ASSET_TYPE_RAWFILE, {.rawfile = &raw}},          {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}},
        {ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &loc}},  {ASSET_TYPE_MAP_ENTS, {.mapEnts = &mapEnts}},
        {ASSET_TYPE_PHYSPRESET, {.physPreset = &preset}}, {ASSET_TYPE_IMPACT_FX, {.impactFx = &impact}},
        {ASSET_TYPE_COMWORLD, {.comWorld = &world}},      {ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    return FF_WriteInflated(zone);
}
// The base content with the input's changes.
std::vector<uint8_t> ChangeContent(const std::vector<uint8_t>& base, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> content = base;
    // Two bytes, high one first, pick the position modulo the content's size, so base must not be
    // empty. With 200 bytes of content, 01 02 FF gives 258 % 200 = 58 and inverts byte 58. A zero
    // value changes nothing.
    for (size_t i = 0; i + 3 <= size; i += 3)
        content[((size_t)data[i] << 8 | data[i + 1]) % base.size()] ^= data[i + 2];
    // A trailing byte cuts the content short.
    if (size % 3 == 1)
        content.resize(data[size - 1] % base.size());
    return content;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> base;
    // Built on the first run only; later runs change copies of it.
    if (base.empty())
    {
        Fuzz_StartEngineOnce();
        base = BaseContent();
    }
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);
    // Changing the content before it is deflated keeps the compressed stream well formed, so the
    // changes reach the loader's reading of assets.
    const std::vector<uint8_t> file = FF_WrapFile(ChangeContent(base, data, size));
    DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1);
    return 0;
}
