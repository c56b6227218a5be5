// Writer-made zones with bytes of their inflated content changed by the input (three bytes per change:
// a position and a value to exclusive-or), loaded after deflating them again.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> BaseContent()
{
    static const char* cells[6] = {"a", "b", "c", "a", "e", "b"};
    static StringTable table = {"t.csv", 3, 2, cells};
    static RawFile raw = {"maps/a.gsc", 11, "main() { }\n"};
    static LocalizeEntry loc = {"Hello", "MENU_HELLO"};
    static char ents[] = "{ }";
    static MapEnts mapEnts = {"maps/a.d3dbsp", ents, (int)sizeof(ents)};
    static PhysPreset preset = {"wood", 1, 2.0f, 0.5f, 0.5f, 1, 1, "wood_", 0, 0, 0, 1};
    static FxImpactEntry impactEntries[FX_IMPACT_KIND_COUNT] = {};
    static FxImpactTable impact = {"default", impactEntries};
    FFZone zone;
    zone.scriptStrings = {"tag_origin", "j_head"};
    zone.assets = {
        {ASSET_TYPE_RAWFILE, {.rawfile = &raw}},          {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}},
        {ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &loc}},  {ASSET_TYPE_MAP_ENTS, {.mapEnts = &mapEnts}},
        {ASSET_TYPE_PHYSPRESET, {.physPreset = &preset}}, {ASSET_TYPE_IMPACT_FX, {.impactFx = &impact}},
        {ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    return FF_WriteInflated(zone);
}
// The base content with the input's changes, in the stored file. Harness work, kept out of coverage.
NO_FUZZ_COVERAGE void ChangeContent(FFStoredFile* file, const uint8_t* data, size_t size)
{
    file->Restore();
    for (size_t i = 0; i + 3 <= size; i += 3)
    {
        size_t at = ((size_t)data[i] << 8 | data[i + 1]) % file->BaseSize();
        file->Set(at, file->Get(at) ^ data[i + 2]);
    }
    // A trailing byte cuts the content short.
    if (size % 3 == 1)
        file->Cut(data[size - 1] % file->BaseSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    // Stored (level 0) blocks make a stream the loader inflates as it does any other. The file is
    // written once; a run's changes patch their bytes and the stream's check in place.
    static FFStoredFile* file;
    if (!inited)
    {
        Fuzz_StartEngineOnce();
        // Nothing reads the prints of a run.
        com_printsDroppedForTest = true;
        file = new FFStoredFile(BaseContent(), "ZYffu100", 411);
        inited = true;
    }
    DB_ResetTouchedDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);
    ChangeContent(file, data, size);
    DB_LoadZoneBytesForTest(file->Data(), file->Size(), "fuzz", 1);
    return 0;
}
