// Lookup of existing dvars by name and of canonical strings by text, against std::unordered_map holding
// the same names, in one run; prints the spread of the ratio of each to its peer. Before timing, every
// name is looked up by all three and must find the same entry (the dvar, the canonical string and the
// map's entry of that name, the dvar and the map holding the same value); a difference fails the
// benchmark (exit code 1).
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int NAME_COUNT = 1500; // a typical registry after start-up

std::vector<std::string> g_names;
std::unordered_map<std::string, int> g_map;

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Dvar_Init();
    const char* prefixes[] = {"r_", "cg_", "g_", "sv_", "ui_", "snd_", "com_", "bg_"};
    for (int i = 0; i < NAME_COUNT; ++i)
    {
        g_names.push_back(std::string(prefixes[i % 8]) + "setting" + std::to_string(i * 7919 % 10007));
        Dvar_SetIntByName(g_names.back().c_str(), i);
        SL_GetString(g_names.back().c_str(), 1, SCRIPTINSTANCE_SERVER);
        g_map.emplace(g_names.back(), i);
    }
}

void BM_DvarFindVar(benchmark::State& state)
{
    SetUpOnce();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Dvar_FindVar(g_names[i].c_str()));
        i = (i + 1) % g_names.size();
    }
}

void BM_StringFind(benchmark::State& state)
{
    SetUpOnce();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SL_FindString(g_names[i].c_str(), SCRIPTINSTANCE_SERVER));
        i = (i + 1) % g_names.size();
    }
}

// The peer: the same names through a C string, as the callers hold them.
void BM_UnorderedMapFind(benchmark::State& state)
{
    SetUpOnce();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_map.find(std::string(g_names[i].c_str())));
        i = (i + 1) % g_names.size();
    }
}

BENCHMARK(BM_DvarFindVar);
BENCHMARK(BM_StringFind);
BENCHMARK(BM_UnorderedMapFind);

// Whether every lookup of each kind finds the entry its peer finds.
bool SameAnswers()
{
    SetUpOnce();
    bool same = true;
    for (const std::string& name : g_names)
    {
        const dvar_t* dvar = Dvar_FindVar(name.c_str());
        const unsigned int string = SL_FindString(name.c_str(), SCRIPTINSTANCE_SERVER);
        auto entry = g_map.find(std::string(name.c_str()));
        const bool found = dvar && string && entry != g_map.end();
        if (!found || name != dvar->name || name != SL_ConvertToString(string, SCRIPTINSTANCE_SERVER) ||
            Dvar_GetInt(name.c_str()) != entry->second)
        {
            printf("%s: the dvar, the canonical string and the map's entry differ\n", name.c_str());
            same = false;
        }
    }
    return same;
}

// Nanoseconds per lookup over the whole name list, repeated.
template <typename Lookup> double TimePerLookup(Lookup lookup)
{
    constexpr int ROUNDS = 400;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < ROUNDS; ++round)
        for (const std::string& name : g_names)
            lookup(name.c_str());
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / (ROUNDS * g_names.size());
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
    {
        printf("the lookups and their peer differ: no ratio is printed\n");
        return 1;
    }
    printf("every name finds its dvar, canonical string and map entry\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    SetUpOnce();
    // The same lookups timed over the whole name list, the three interleaved in each repetition.
    std::vector<double> dvarRatios, slRatios;
    for (int rep = 0; rep < bench::DEFAULT_REPETITIONS * 2 + 1; ++rep)
    {
        double dvar = TimePerLookup([](const char* name) { benchmark::DoNotOptimize(Dvar_FindVar(name)); });
        double sl = TimePerLookup([](const char* name)
                                  { benchmark::DoNotOptimize(SL_FindString(name, SCRIPTINSTANCE_SERVER)); });
        double map =
            TimePerLookup([](const char* name) { benchmark::DoNotOptimize(g_map.find(std::string(name))); });
        dvarRatios.push_back(dvar / map);
        slRatios.push_back(sl / map);
    }
    printf("\nratio to unordered_map over paired repetitions:\n");
    reporter.PrintRatio("dvar by name (library runs)", "BM_DvarFindVar", "BM_UnorderedMapFind");
    reporter.PrintRatio("canonical string (library runs)", "BM_StringFind", "BM_UnorderedMapFind");
    bench::PrintSpread("dvar by name (whole list)", bench::SpreadOf(dvarRatios));
    bench::PrintSpread("canonical string (whole list)", bench::SpreadOf(slRatios));
    benchmark::Shutdown();
    return 0;
}
