// A save body's writer and reader timed against a memcpy of the bytes they move, with the heap
// allocations of each counted: the part of a saves benchmark that does not depend on what is saved.
#pragma once

#include "alloc_count.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench
{
class SaveVsCopy
{
  public:
    // The writer and the reader under their benchmark names; the reader's case writes once first, so
    // that it reads what was written.
    SaveVsCopy(const char* writeName, void (*write)(), const char* readName, void (*read)())
        : writeName_(writeName), readName_(readName), write_(write), read_(read)
    {
    }

    // The bytes one write puts into the body; registers the three cases.
    void Register(int bodyBytes)
    {
        bodyBytes_ = bodyBytes;
        copySource_.assign(size_t(bodyBytes), 0x5A);
        copyTarget_.assign(size_t(bodyBytes), 0);
        benchmark::RegisterBenchmark(writeName_, [this](benchmark::State& state) { Run(state, 0, write_); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(readName_,
                                     [this](benchmark::State& state)
                                     {
                                         write_();
                                         Run(state, 1, read_);
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_CopyBytes", [this](benchmark::State& state) { Copy(state); })
            ->Unit(benchmark::kMicrosecond);
    }

    // Runs the cases and prints their times, their ratios to the memcpy and their allocations, under a
    // line saying what the body holds; the program's exit code, 1 when either side allocated.
    int RunAndReport(const char* what)
    {
        SpreadReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n%s\n", what);
        std::printf("time per write and per read (microseconds):\n");
        PrintSpread("write, processor", reporter.Time(writeName_, true));
        PrintSpread("read, processor", reporter.Time(readName_, true));
        reporter.PrintRatio("write / memcpy of the same bytes", writeName_, "BM_CopyBytes");
        reporter.PrintRatio("read / memcpy of the same bytes", readName_, "BM_CopyBytes");
        const char* names[2] = {"write", "read"};
        bool clean = true;
        for (int i = 0; i < 2; ++i)
        {
            std::printf("  heap allocations per %s: %lld in %lld\n", names[i], allocations_[i],
                        iterations_[i]);
            clean &= allocations_[i] == 0;
        }
        benchmark::Shutdown();
        return clean ? 0 : 1;
    }

  private:
    void Run(benchmark::State& state, int which, void (*side)())
    {
        g_allocations = 0;
        for (auto _ : state)
        {
            g_counting = true;
            side();
            g_counting = false;
        }
        allocations_[which] += g_allocations.exchange(0);
        iterations_[which] += state.iterations();
        state.SetBytesProcessed(int64_t(state.iterations()) * bodyBytes_);
    }

    void Copy(benchmark::State& state)
    {
        for (auto _ : state)
        {
            std::memcpy(copyTarget_.data(), copySource_.data(), size_t(bodyBytes_));
            benchmark::DoNotOptimize(copyTarget_.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * bodyBytes_);
    }

    const char* writeName_;
    const char* readName_;
    void (*write_)();
    void (*read_)();
    int bodyBytes_ = 0;
    std::vector<uint8_t> copySource_;
    std::vector<uint8_t> copyTarget_;
    long long allocations_[2] = {};
    long long iterations_[2] = {};
};
} // namespace bench
