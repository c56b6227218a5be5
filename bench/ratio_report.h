// Shared by the benchmarks: runs every case in repetitions interleaved with its peers (so a busy
// machine slows both sides alike), keeps each repetition's time and prints the spread of a ratio
// over the paired repetitions as minimum / median / maximum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Whether a median meets a goal written as text: the goal's first number is a bound, a lower one when the
// goal says "at least", "above", "or more", ">" or ">=", an upper one otherwise ("at most", "under", "below", "<",
// "<="), strict for "under", "below", "above", "<" and ">". Null when the
// goal names no number, so that no verdict is made up.
inline const char* GoalVerdict(const char* goal, double median)
{
    if (!goal)
        return nullptr;
    const std::string text = goal;
    const size_t at = text.find_first_of("0123456789.");
    if (at == std::string::npos)
        return nullptr;
    char* end = nullptr;
    const double bound = std::strtod(text.c_str() + at, &end);
    if (end == text.c_str() + at)
        return nullptr;
    const bool lower = text.find("at least") != std::string::npos || text.find('>') != std::string::npos ||
                       text.find("above") != std::string::npos || text.find("or more") != std::string::npos;
    const bool strict =
        text.find("under") != std::string::npos || text.find("below") != std::string::npos ||
        text.find("above") != std::string::npos ||
        (text.find_first_of("<>") != std::string::npos && text.find('=') == std::string::npos);
    bool met;
    if (lower)
        met = strict ? median > bound : median >= bound;
    else
        met = strict ? median < bound : median <= bound;
    return met ? "met" : "MISSED";
}

// Prints one line: what, then min / median / max, then the goal and whether the median meets it. A line
// without a goal says so, so that the summary shows which pairs have none.
inline void PrintSpread(const char* what, const Spread& s, const char* goal = nullptr)
{
    if (s.count == 0)
    {
        std::printf("  %-44s (no paired repetitions)%s%s\n", what, goal ? "  goal: " : "", goal ? goal : "");
        return;
    }
    const char* verdict = GoalVerdict(goal, s.median);
    std::printf("  %-44s min %7.3f  median %7.3f  max %7.3f  (%zu reps)  goal: %s%s%s%s\n", what, s.min,
                s.median, s.max, s.count, goal ? goal : "none given", verdict ? " (" : "",
                verdict ? verdict : "", verdict ? ")" : "");
}

// A line for a pair whose two sides run the same code, or whose peer is a floor of the same bytes rather
// than the same work: what the subject costs over it, never a speed-up. The label says "overhead of
// <subject> over <peer>"; the goal is what that overhead must stay within.
inline void PrintOverhead(const char* subject, const char* peer, const Spread& s, const char* goal)
{
    const std::string what = std::string("overhead of ") + subject + " over " + peer;
    PrintSpread(what.c_str(), s, goal);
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

    void PrintOverheadRatio(const char* subject, const char* peer, const std::string& a, const std::string& b,
                            const char* goal) const
    {
        PrintOverhead(subject, peer, Ratio(a, b), goal);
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
