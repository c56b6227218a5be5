// Binding the techniques of a zone of 500 fixture techniques to their set-ups (both load hooks over the
// table's 72 rows, as the technique loader calls them) against a bare zlib inflate of that zone's
// compressed bytes into one buffer, interleaved; the spread of their ratio is printed at the end, also
// over iterations that run both. The fixture's names are made from the table's own patterns, so that
// every row is met, with separate-alpha tokens and names that match no row among them. Before timing,
// the binding must give each technique the set-ups of the first row its name matches, and the inflate
// the bytes that were deflated; a difference fails the benchmark (exit code 1).
#include "core/threads.h"
#include "database/database.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render_back/rb_db.h"
#include "tools/ff_writer.h"
#include "zone_inflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr int TECHNIQUES = 500;
constexpr int TECHNIQUES_PER_SET = 50; // of the 51 technique types

struct ZoneBytes
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> inflated;
    std::vector<MaterialTechnique> techniques; // the zone's techniques as the loader reads them
};

// A name that pattern `pattern` matches: of each bracket the alternative `pick` chooses (cycling),
// each '?' a letter. No pattern of the table has a star.
std::string NameFromPattern(const char* pattern, int pick)
{
    std::string name;
    for (const char* p = pattern; *p; ++p)
    {
        if (*p == '?')
            name += 'x';
        else if (*p == '[')
        {
            const char* close = strchr(p, ']');
            std::vector<std::string> alternatives(1);
            for (const char* a = p + 1; a < close; ++a)
                if (*a == '|')
                    alternatives.emplace_back();
                else
                    alternatives.back() += *a;
            name += alternatives[(size_t)pick % alternatives.size()];
            p = close;
        }
        else
            name += *p;
    }
    return name;
}

// Technique k: a name of row k mod 72 with its k / 72-th alternatives; every seventh carries a
// separate-alpha token, every eleventh matches no row (a case the table does not have).
std::string FixtureName(int k)
{
    std::string name = NameFromPattern(techniques[k % TECHNIQUE_TABLE_ROWS].name, k / TECHNIQUE_TABLE_ROWS);
    if (k % 11 == 10)
        name[0] = 'L';
    else if (k % 7 == 6)
        name += "sepa" + std::to_string(k % 4);
    return name;
}

const ZoneBytes& BenchZone()
{
    static ZoneBytes zone;
    if (!zone.file.empty())
        return zone;
    static std::deque<std::string> names;
    static MaterialVertexShader shader = {"vs_bench", nullptr};
    static MaterialShaderArgument args[3] = {
        {MTL_ARG_CODE_VERTEX_CONST, 0, {{112, 0, 4}}},
        {MTL_ARG_CODE_VERTEX_CONST, 4, {{5, 0, 1}}},
        {MTL_ARG_CODE_VERTEX_CONST, 8, {{103, 1, 3}}},
    };
    static MaterialPass pass = {&shader, 2, 1, 0, 0, args};
    static std::deque<MaterialTechnique> records;
    static std::deque<MaterialTechniqueSet> sets;
    FFZone z;
    for (int k = 0; k < TECHNIQUES; ++k)
    {
        names.push_back(FixtureName(k));
        records.push_back({names.back().c_str(), 0, 1, nullptr, nullptr, &pass});
        if (k % TECHNIQUES_PER_SET == 0)
        {
            names.push_back("bench_set_" + std::to_string(k / TECHNIQUES_PER_SET));
            sets.push_back({});
            sets.back().name = names.back().c_str();
            z.assets.push_back({ASSET_TYPE_TECHNIQUE_SET, {.techniqueSet = &sets.back()}});
        }
        sets.back().techniques[k % TECHNIQUES_PER_SET] = &records.back();
    }
    zone.inflated = FF_WriteInflated(z);
    zone.file = FF_WrapFile(zone.inflated, "ZYffu100", 411, Z_DEFAULT_COMPRESSION);
    zone.techniques.assign(records.begin(), records.end());
    return zone;
}

// Both load hooks of every technique, in the loader's order.
void BindAll(std::vector<MaterialTechnique>& techniques)
{
    for (MaterialTechnique& t : techniques)
    {
        Load_MatSetupMaterialTechniqueWii(&t.matSetup, &t);
        Load_ObjSetupMaterialTechniqueWii(&t.objSetup, &t);
    }
    benchmark::DoNotOptimize(techniques.data());
}

bool BareInflate(const ZoneBytes& zone, std::vector<uint8_t>& out)
{
    return bench::BareInflate(zone.file, out);
}

void BM_BindTechniques(benchmark::State& state)
{
    std::vector<MaterialTechnique> techniques = BenchZone().techniques;
    for (auto _ : state)
        BindAll(techniques);
    state.SetItemsProcessed((int64_t)state.iterations() * TECHNIQUES);
}

void BM_BareInflate(benchmark::State& state)
{
    const ZoneBytes& zone = BenchZone();
    std::vector<uint8_t> out(zone.inflated.size());
    for (auto _ : state)
    {
        if (!BareInflate(zone, out))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)zone.inflated.size());
}

std::vector<double> pairedRatios; // bind / inflate time of each repetition of the paired case

// A binding and a bare inflate one after the other in every iteration, each timed on its own, so that
// a busy machine weighs on both alike; the ratio of their sums is kept for each repetition.
void BM_BindThenInflate(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const ZoneBytes& zone = BenchZone();
    std::vector<MaterialTechnique> techniques = zone.techniques;
    std::vector<uint8_t> out(zone.inflated.size());
    Clock::duration bind{}, inflate{};
    int turn = 0;
    for (auto _ : state)
    {
        // Each goes first in every other iteration, so neither always finds the other's bytes in cache.
        bool bindFirst = ++turn % 2;
        Clock::time_point t0 = Clock::now();
        bool inflated = bindFirst || BareInflate(zone, out);
        Clock::time_point t1 = Clock::now();
        BindAll(techniques);
        Clock::time_point t2 = Clock::now();
        inflated = inflated && (!bindFirst || BareInflate(zone, out));
        Clock::time_point t3 = Clock::now();
        benchmark::DoNotOptimize(out.data());
        if (!inflated)
            state.SkipWithError("the zone did not inflate");
        bind += t2 - t1;
        inflate += (t1 - t0) + (t3 - t2);
    }
    if (inflate.count() > 0)
        pairedRatios.push_back((double)bind.count() / (double)inflate.count());
}

// Whether the binding gives each technique the set-ups of the first row its separate-alpha-free name
// matches (missingTech's object set-up and no material set-up when none), every row being met, and
// the inflate the bytes that were deflated.
bool SameAnswers(const ZoneBytes& zone)
{
    bool same = true;
    std::vector<MaterialTechnique> bound = zone.techniques;
    BindAll(bound);
    bool rowMet[TECHNIQUE_TABLE_ROWS] = {};
    int missing = 0;
    for (int k = 0; k < TECHNIQUES; ++k)
    {
        std::string name = bound[k].name;
        for (int n = 0; n < 4; ++n)
        {
            const std::string token = "sepa" + std::to_string(n);
            size_t at = name.find(token);
            if (at != std::string::npos)
                name.erase(at, token.size());
        }
        int row = 0;
        while (row < TECHNIQUE_TABLE_ROWS && !PatternMatch(name.c_str(), techniques[row].name))
            ++row;
        ObjectSetupFunc obj = row < TECHNIQUE_TABLE_ROWS ? techniques[row].objSetup : missingTechObjSetup;
        MaterialSetupFunc mat = row < TECHNIQUE_TABLE_ROWS ? techniques[row].matSetup : nullptr;
        if (row < TECHNIQUE_TABLE_ROWS)
            rowMet[row] = true;
        else
            ++missing;
        if (bound[k].objSetup != obj || bound[k].matSetup != mat)
        {
            std::printf("technique %s: not bound to the set-ups of its first matching row\n", bound[k].name);
            same = false;
        }
    }
    int rows = 0;
    for (bool met : rowMet)
        rows += met;
    std::printf("the %d techniques meet %d of the %d rows; %d match none\n", TECHNIQUES, rows,
                TECHNIQUE_TABLE_ROWS, missing);
    if (rows != TECHNIQUE_TABLE_ROWS)
        same = false;
    std::vector<uint8_t> out(zone.inflated.size());
    if (!BareInflate(zone, out) || out != zone.inflated)
    {
        std::printf("the bare inflate gives other bytes than were deflated\n");
        same = false;
    }
    return same;
}

} // namespace

BENCHMARK(BM_BindThenInflate)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BindTechniques)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    bench::Initialize(&argc, argv);
    const ZoneBytes& zone = BenchZone();
    std::printf("zone: %d techniques, %.1f KB inflated, %.1f KB compressed\n", TECHNIQUES,
                zone.inflated.size() / 1024.0, zone.file.size() / 1024.0);
    if (!SameAnswers(zone))
    {
        std::printf("the binding or the inflate differs from the zone: no ratio is printed\n");
        return 1;
    }
    std::printf("every technique binds its first matching row's set-ups, the inflate gives every byte\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("bind / bare inflate", "BM_BindTechniques", "BM_BareInflate", "median at most 0.1");
    reporter.PrintCpuRatio("bind / bare inflate (processor time)", "BM_BindTechniques", "BM_BareInflate");
    bench::PrintSpread("bind / bare inflate, paired iterations", bench::SpreadOf(pairedRatios),
                       "median at most 0.1");
    benchmark::Shutdown();
    return 0;
}
