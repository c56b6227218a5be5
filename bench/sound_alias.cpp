// The alias cache's lookups of sound lists by name, hits (every name already cached) and misses (the
// cache emptied before each pass), against the asset database's own lookup of the same names, in one
// run; prints the spread of each ratio. Before timing, every name is looked up by both and must give the
// same list, the list of its name; a difference fails the benchmark (exit code 1).
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"
#include "sound/snd_alias.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "tools/ff_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr int LIST_COUNT = 600;  // the lists of a level's zones
constexpr int LOOKED_UP = 200;   // the names a busy frame asks for, fewer than the cache's 256 slots
constexpr int VARIANTS = 3;

std::deque<std::string> g_text;
std::deque<std::vector<snd_alias_t>> g_aliases;
std::deque<snd_alias_list_t> g_lists;
SoundFile g_file;
std::vector<std::string> g_names; // the names looked up, in the order they are asked for

void LoadZone()
{
    g_file.type = SAT_STREAMED;
    g_file.exists = 1;
    g_file.u.streamSnd.filename.info.raw.dir = "sound";
    g_file.u.streamSnd.filename.info.raw.name = "bench";
    FFZone zone;
    for (int i = 0; i < LIST_COUNT; ++i)
    {
        g_text.push_back(i == 0 ? std::string("null") : "bench_sound_" + std::to_string(i * 7919 % 10007));
        const char* name = g_text.back().c_str();
        g_aliases.emplace_back(VARIANTS);
        for (snd_alias_t& alias : g_aliases.back())
        {
            alias.aliasName = name;
            alias.aliasNameHash = static_cast<int>(DB_HashName(name));
            alias.soundFile = &g_file;
        }
        g_lists.push_back({name, g_aliases.back().data(), VARIANTS});
        zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &g_lists.back()}});
    }
    for (int i = 0; i < LOOKED_UP; ++i)
        g_names.push_back(g_text[1 + (i * 13) % (LIST_COUNT - 1)]);
    const std::vector<uint8_t> bytes = FF_WriteZone(zone);
    DB_ResetDatabaseForTest();
    if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "bench_sounds", 1))
        std::printf("the zone of sound lists did not load\n");
}

snd_alias_list_t* Direct(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_SOUND, name, true, -1).sound;
}

void BM_CacheHits(benchmark::State& state)
{
    Com_ResetListCache();
    for (const std::string& name : g_names)
        Com_FindSoundAlias(name.c_str());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Com_FindSoundAlias(g_names[i].c_str()));
        i = (i + 1) % g_names.size();
    }
}

// Each pass over the names starts with the cache emptied, so every lookup misses and fills a slot.
void BM_CacheMisses(benchmark::State& state)
{
    for (auto _ : state)
    {
        Com_ResetListCache();
        for (const std::string& name : g_names)
            benchmark::DoNotOptimize(Com_FindSoundAlias(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_names.size()));
}

void BM_DirectLookup(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Direct(g_names[i].c_str()));
        i = (i + 1) % g_names.size();
    }
}

// The peer of the misses: a pass over the same names straight from the database.
void BM_DirectPass(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& name : g_names)
            benchmark::DoNotOptimize(Direct(name.c_str()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_names.size()));
}

BENCHMARK(BM_CacheHits);
BENCHMARK(BM_DirectLookup);
BENCHMARK(BM_CacheMisses);
BENCHMARK(BM_DirectPass);

// Whether the cache, warm and cold, and the database give every name the list of that name.
bool SameAnswers()
{
    bool same = true;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 0)
            Com_ResetListCache();
        for (const std::string& name : g_names)
        {
            snd_alias_list_t* cached = Com_FindSoundAlias(name.c_str());
            snd_alias_list_t* direct = Direct(name.c_str());
            if (!cached || cached != direct || strcmp(cached->aliasName, name.c_str()) != 0)
            {
                std::printf("%s: the cache and the database give different lists\n", name.c_str());
                same = false;
            }
        }
    }
    return same;
}
} // namespace

int main(int argc, char** argv)
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    bench::Initialize(&argc, argv);
    LoadZone();
    if (!SameAnswers())
    {
        std::printf("the cache and the database differ: no ratio is printed\n");
        return 1;
    }
    std::printf("%d lists loaded; the cache and the database give the same list for each of %d names\n",
                LIST_COUNT, LOOKED_UP);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("cache hit / database lookup", "BM_CacheHits", "BM_DirectLookup", "median at most 1");
    reporter.PrintRatio("cache miss pass / database pass", "BM_CacheMisses", "BM_DirectPass",
                        "median at most 1");
    return 0;
}
