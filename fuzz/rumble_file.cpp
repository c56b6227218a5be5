// Arbitrary text as a rumble file, read twice through the rumble loader: once as the info file
// "rumble/fuzz_wii" (its graph names may lead to a known good graph, to the info file itself or to
// nothing) and once as the graph file of a fixed info file; a loaded definition's graphs are sampled.
#include "cgame/cg_rumble.h"
#include "core/com_print.h"
#include "core/q_math.h"
#include "database/database.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static RawFile* Rumble_FindFile(const char* name)
{
    RawFile* file = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, name, false, 0).rawfile;
    if (!file)
        __builtin_trap();
    return file;
}

static void Rumble_TryLoad(const char* name)
{
    RumbleGlobals* glob = &rumbleGlobArray[0];
    memset(glob->graphs, 0, sizeof(glob->graphs));
    RumbleInfo info = {};
    try
    {
        ComErrorSite site;
        if (!CG_LoadRumble(glob->graphs, &info, name, 1))
            return;
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        return;
    }
    if (!info.highRumbleGraph || !info.lowRumbleGraph)
        __builtin_trap();
    for (float f = 0.0f; f <= 1.0f; f += 0.125f)
    {
        GraphGetValueFromFraction(info.highRumbleGraph->knotCount, info.highRumbleGraph->knots, f);
        GraphGetValueFromFraction(info.lowRumbleGraph->knotCount, info.lowRumbleGraph->knots, f);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static RawFile* infoFile;
    static RawFile* graphFile;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        DB_ResetDatabaseForTest();
        static RawFile raws[] = {
            {"rumble/fuzz_wii", 0, ""},
            {"rumble/graph_fuzz", 0, ""},
            {"rumble/good_graph", 26, "RUMBLEGRAPHFILE3 0 0 0.5 1 1 0"},
            {"rumble/fixed_wii", 0,
             "RUMBLE\\highRumbleFile\\graph_fuzz\\lowRumbleFile\\good_graph\\duration\\1\\broadcast\\0"},
        };
        for (RawFile& raw : raws)
            raw.len = static_cast<int>(strlen(raw.buffer));
        FFZone zone;
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        const std::vector<uint8_t> bytes = FF_WriteZone(zone);
        if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "rumble", 1))
            __builtin_trap();
        infoFile = Rumble_FindFile("rumble/fuzz_wii");
        graphFile = Rumble_FindFile("rumble/graph_fuzz");
        started = true;
    }
    // The database keeps a raw file's text up to its terminating 0.
    static std::string text;
    text.assign(reinterpret_cast<const char*>(data), size);
    infoFile->buffer = text.c_str();
    infoFile->len = static_cast<int>(text.size());
    graphFile->buffer = text.c_str();
    graphFile->len = static_cast<int>(text.size());
    Rumble_TryLoad("fuzz_wii");
    Rumble_TryLoad("fixed_wii");
    return 0;
}
