// Loading a 64 MB (inflated) zone of raw files and string tables, against a bare zlib inflate of the same
// compressed bytes into one buffer. The spread of their ratio is printed at the end, also over iterations
// that run both. Before timing, each runs once and must give the zone's contents: every raw file's text
// and every table cell found by name after the load, the inflated bytes as written after the inflate; a
// difference fails the benchmark (exit code 1).
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"
#include "tools/ff_writer.h"
#include "zone_inflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>

namespace
{
constexpr int RAW_FILES = 530;
constexpr int RAW_BYTES = 120 * 1024;
constexpr int TABLES = 30;
constexpr int TABLE_ROWS = 500;
constexpr int TABLE_COLUMNS = 4;

struct ZoneBytes
{
    std::vector<uint8_t> file;
    size_t inflatedSize;
    std::vector<uint8_t> inflated;
    std::vector<const RawFile*> raws;
    std::vector<const StringTable*> tables;
};

// Text that deflates about as well as script and table sources do.
std::string Words(std::mt19937& rng, size_t bytes)
{
    static const char* words[] = {"level",  "thread",  "wait",    "self",  "notify",   "origin",
                                  "angles", "spawn",   "delete",  "endon", "waittill", "ai",
                                  "player", "vehicle", "trigger", "0.05"};
    std::string s;
    while (s.size() < bytes)
    {
        s += words[rng() % 16];
        s += (rng() % 8) ? ' ' : '\n';
        if (rng() % 5 == 0)
            s += std::to_string(rng() % 100000);
    }
    s.resize(bytes);
    return s;
}

const ZoneBytes& BenchZone()
{
    static ZoneBytes zone;
    if (!zone.file.empty())
        return zone;
    static std::deque<std::string> text;
    static std::deque<RawFile> raws;
    static std::deque<StringTable> tables;
    static std::deque<std::vector<const char*>> cells;
    std::mt19937 rng(1);
    FFZone z;
    for (int i = 0; i < RAW_FILES; ++i)
    {
        text.push_back("maps/bench/script_" + std::to_string(i) + ".gsc");
        const char* name = text.back().c_str();
        text.push_back(Words(rng, RAW_BYTES));
        raws.push_back({name, RAW_BYTES, text.back().c_str()});
        z.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raws.back()}});
    }
    for (int t = 0; t < TABLES; ++t)
    {
        text.push_back("mp/bench_" + std::to_string(t) + ".csv");
        const char* name = text.back().c_str();
        cells.emplace_back();
        for (int c = 0; c < TABLE_ROWS * TABLE_COLUMNS; ++c)
        {
            text.push_back(Words(rng, 8 + rng() % 40));
            cells.back().push_back(text.back().c_str());
        }
        tables.push_back({name, TABLE_COLUMNS, TABLE_ROWS, cells.back().data()});
        z.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &tables.back()}});
    }
    std::vector<uint8_t> inflated = FF_WriteInflated(z);
    zone.inflatedSize = inflated.size();
    zone.inflated = inflated;
    for (const RawFile& raw : raws)
        zone.raws.push_back(&raw);
    for (const StringTable& table : tables)
        zone.tables.push_back(&table);
    zone.file = FF_WrapFile(inflated, "ZYffu100", 411, Z_DEFAULT_COMPRESSION);
    return zone;
}

bool BareInflate(const ZoneBytes& zone, std::vector<uint8_t>& out)
{
    return bench::BareInflate(zone.file, out);
}

void BM_ZoneLoad(benchmark::State& state)
{
    const ZoneBytes& zone = BenchZone();
    for (auto _ : state)
    {
        state.PauseTiming();
        DB_ResetDatabaseForTest();
        state.ResumeTiming();
        if (!DB_LoadZoneBytesForTest(zone.file.data(), zone.file.size(), "bench", 1))
            state.SkipWithError("the zone did not load");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)zone.inflatedSize);
}

void BM_BareInflate(benchmark::State& state)
{
    const ZoneBytes& zone = BenchZone();
    std::vector<uint8_t> out(zone.inflatedSize);
    for (auto _ : state)
    {
        if (!BareInflate(zone, out))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)zone.inflatedSize);
}

std::vector<double> pairedRatios; // load / inflate time of each repetition of the paired case

// A load and a bare inflate one after the other in every iteration, each timed on its own, so that a
// busy machine weighs on both alike; the ratio of their sums is kept for each repetition.
void BM_ZoneLoadThenInflate(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const ZoneBytes& zone = BenchZone();
    std::vector<uint8_t> out(zone.inflatedSize);
    Clock::duration load{}, inflate{};
    int turn = 0;
    for (auto _ : state)
    {
        // Each goes first in every other iteration, so neither always finds the other's bytes in cache.
        DB_ResetDatabaseForTest();
        bool loadFirst = ++turn % 2;
        Clock::time_point t0 = Clock::now();
        bool inflated = loadFirst || BareInflate(zone, out);
        Clock::time_point t1 = Clock::now();
        bool loaded = DB_LoadZoneBytesForTest(zone.file.data(), zone.file.size(), "bench", 1);
        Clock::time_point t2 = Clock::now();
        inflated = inflated && (!loadFirst || BareInflate(zone, out));
        Clock::time_point t3 = Clock::now();
        benchmark::DoNotOptimize(out.data());
        if (!loaded || !inflated)
            state.SkipWithError("the zone did not load or inflate");
        load += t2 - t1;
        inflate += (t1 - t0) + (t3 - t2);
    }
    if (inflate.count() > 0)
        pairedRatios.push_back((double)load.count() / (double)inflate.count());
}

// Whether a load gives every asset of the zone by name with its contents, and an inflate the bytes
// that were deflated.
bool SameAnswers(const ZoneBytes& zone)
{
    bool same = true;
    DB_ResetDatabaseForTest();
    if (!DB_LoadZoneBytesForTest(zone.file.data(), zone.file.size(), "bench", 1))
    {
        std::printf("the zone did not load\n");
        return false;
    }
    for (const RawFile* raw : zone.raws)
    {
        const RawFile* loaded = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, raw->name, false, 0).rawfile;
        if (!loaded || loaded->len != raw->len ||
            memcmp(loaded->buffer, raw->buffer, (size_t)raw->len + 1) != 0)
        {
            std::printf("raw file %s: not loaded as written\n", raw->name);
            same = false;
        }
    }
    for (const StringTable* table : zone.tables)
    {
        const StringTable* loaded =
            DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, table->name, false, 0).stringTable;
        bool cells =
            loaded && loaded->columnCount == table->columnCount && loaded->rowCount == table->rowCount;
        for (int c = 0; cells && c < table->columnCount * table->rowCount; ++c)
            cells = strcmp(loaded->values[c], table->values[c]) == 0;
        if (!cells)
        {
            std::printf("string table %s: not loaded as written\n", table->name);
            same = false;
        }
    }
    DB_ResetDatabaseForTest();
    std::vector<uint8_t> out(zone.inflatedSize);
    if (!BareInflate(zone, out) || out != zone.inflated)
    {
        std::printf("the bare inflate gives other bytes than were deflated\n");
        same = false;
    }
    return same;
}

} // namespace

BENCHMARK(BM_ZoneLoadThenInflate)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ZoneLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    bench::Initialize(&argc, argv);
    const ZoneBytes& zone = BenchZone();
    std::printf("zone: %.1f MB inflated, %.1f MB compressed\n", zone.inflatedSize / 1048576.0,
                zone.file.size() / 1048576.0);
    if (!SameAnswers(zone))
    {
        std::printf("the load and the inflate differ from the zone: no ratio is printed\n");
        return 1;
    }
    std::printf("the load gives every raw file and table as written, the inflate every byte\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("zone load / bare inflate", "BM_ZoneLoad", "BM_BareInflate", "median at most 1.05");
    // Processor time is steadier than wall time on a shared machine: both cases run on one thread.
    const auto& cpu = reporter.cpuTimes;
    if (cpu.count("BM_ZoneLoad") && cpu.count("BM_BareInflate"))
    {
        std::vector<double> ratios;
        const std::vector<double>& load = cpu.at("BM_ZoneLoad");
        const std::vector<double>& bare = cpu.at("BM_BareInflate");
        for (size_t i = 0; i < load.size() && i < bare.size(); ++i)
            if (bare[i] > 0.0)
                ratios.push_back(load[i] / bare[i]);
        bench::PrintSpread("zone load / bare inflate (processor time)", bench::SpreadOf(ratios));
    }
    bench::PrintSpread("zone load / bare inflate, paired iterations", bench::SpreadOf(pairedRatios),
                       "median at most 1.05");
    return 0;
}
