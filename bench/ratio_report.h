// Shared by the benchmarks: runs every case in repetitions interleaved with its peers (so a busy
// machine slows both sides alike), keeps each repetition's time and prints the spread of a ratio
// over the paired repetitions as minimum / median / maximum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench
{

constexpr int DEFAULT_REPETITIONS = 5;

struct Spread
{
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
    size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.count = values.size();
    s.min = values.front();
    s.max = values.back();
    size_t mid = values.size() / 2;
    s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
    return s;
}

// Prints one line: what, then min / median / max, then the goal when there is one.
inline void PrintSpread(const char* what, const Spread& s, const char* goal = nullptr)
{
    if (s.count == 0)
    {
        std::printf("  %-44s (no paired repetitions)\n", what);
        return;
    }
    std::printf("  %-44s min %7.3f  median %7.3f  max %7.3f  (%zu reps)%s%s\n", what, s.min, s.median, s.max,
                s.count, goal ? "  goal: " : "", goal ? goal : "");
}

// Keeps the time per iteration of every repetition of every case, by the case's function name.
class SpreadReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> cpuTimes;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
            {
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpuTimes[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // The ratio a / b over repetitions paired by their order, of wall times or of processor times.
    Spread Ratio(const std::string& a, const std::string& b, bool cpu = false) const
    {
        const std::map<std::string, std::vector<double>>& of = cpu ? cpuTimes : times;
        auto ia = of.find(a);
        auto ib = of.find(b);
        if (ia == of.end() || ib == of.end())
            return {};
        std::vector<double> ratios;
        for (size_t i = 0; i < ia->second.size() && i < ib->second.size(); ++i)
            if (ib->second[i] > 0.0)
                ratios.push_back(ia->second[i] / ib->second[i]);
        return SpreadOf(ratios);
    }

    // A case's time per iteration over its repetitions, wall or processor, in the case's unit.
    Spread Time(const std::string& name, bool cpu = false) const
    {
        const std::map<std::string, std::vector<double>>& of = cpu ? cpuTimes : times;
        auto it = of.find(name);
        return it == of.end() ? Spread{} : SpreadOf(it->second);
    }

    // Processors kept busy by a case: its processor time over its wall time, per repetition (the
    // case measures the process's processor time).
    Spread Processors(const std::string& name) const
    {
        auto wall = times.find(name);
        auto cpu = cpuTimes.find(name);
        if (wall == times.end() || cpu == cpuTimes.end())
            return {};
        std::vector<double> ratios;
        for (size_t i = 0; i < wall->second.size() && i < cpu->second.size(); ++i)
            if (wall->second[i] > 0.0)
                ratios.push_back(cpu->second[i] / wall->second[i]);
        return SpreadOf(ratios);
    }

    void PrintRatio(const char* what, const std::string& a, const std::string& b,
                    const char* goal = nullptr) const
    {
        PrintSpread(what, Ratio(a, b), goal);
    }

    void PrintCpuRatio(const char* what, const std::string& a, const std::string& b,
                       const char* goal = nullptr) const
    {
        PrintSpread(what, Ratio(a, b, true), goal);
    }
};

// Initialises the library with interleaved repetitions as the default; flags given on the command
// line come after the defaults and so override them.
inline void Initialize(int* argc, char** argv, int repetitions = DEFAULT_REPETITIONS)
{
    static std::vector<std::string> defaults;
    static std::vector<char*> args;
    defaults = {"--benchmark_enable_random_interleaving=true",
                "--benchmark_repetitions=" + std::to_string(repetitions),
                "--benchmark_report_aggregates_only=false"};
    args.assign(argv, argv + 1);
    for (std::string& d : defaults)
        args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + *argc);
    args.push_back(nullptr);
    int count = (int)args.size() - 1;
    benchmark::Initialize(&count, args.data());
    *argc = count;
}

} // namespace bench
