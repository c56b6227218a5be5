// The fast scalar kernels against the C library over the same inputs in one run: paired sine/cosine
// against sinf and cosf, the square root against sqrtf, and the reciprocal square root (refined and
// bare estimate) against 1 / sqrtf. Prints each speed ratio and the kernel's maximum error.
#include "core/q_math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kInputCount = 4096;

struct Inputs
{
    std::vector<float> angles; // radians, four turns either way
    std::vector<float> values; // positive, from tiny to large
    Inputs()
    {
        for (int i = 0; i < kInputCount; ++i)
        {
            const float f = static_cast<float>(i) / kInputCount;
            angles.push_back((f * 2.0f - 1.0f) * 8.0f * 3.14159265f);
            values.push_back(std::ldexp(1.0f + f, (i * 7) % 40 - 20));
        }
    }
};

const Inputs& TheInputs()
{
    static const Inputs inputs;
    return inputs;
}

void BM_SinCos(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().angles;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : in)
        {
            float s, c;
            math::SinCos(a, &s, &c);
            sum += s + c;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_LibSinCos(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().angles;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : in)
            sum += sinf(a) + cosf(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_Sqrt(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().values;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += I_sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_LibSqrt(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().values;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += sqrtf(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_Rsqrt(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().values;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += I_rsqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_RsqrtEstimate(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().values;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += I_rsqrtEstimate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_LibRsqrt(benchmark::State& state)
{
    const std::vector<float>& in = TheInputs().values;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += 1.0f / sqrtf(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

BENCHMARK(BM_SinCos);
BENCHMARK(BM_LibSinCos);
BENCHMARK(BM_Sqrt);
BENCHMARK(BM_LibSqrt);
BENCHMARK(BM_Rsqrt);
BENCHMARK(BM_RsqrtEstimate);
BENCHMARK(BM_LibRsqrt);

// Keeps each case's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

struct Errors
{
    double sinCos = 0.0;        // absolute
    double sqrt = 0.0;          // relative
    double rsqrt = 0.0;         // relative
    double rsqrtEstimate = 0.0; // relative
};

Errors MeasureErrors()
{
    Errors e;
    for (float a : TheInputs().angles)
    {
        float s, c;
        math::SinCos(a, &s, &c);
        e.sinCos = std::fmax(e.sinCos, std::fabs(s - std::sin(static_cast<double>(a))));
        e.sinCos = std::fmax(e.sinCos, std::fabs(c - std::cos(static_cast<double>(a))));
    }
    for (float x : TheInputs().values)
    {
        const double root = std::sqrt(static_cast<double>(x));
        e.sqrt = std::fmax(e.sqrt, std::fabs(I_sqrt(x) - root) / root);
        e.rsqrt = std::fmax(e.rsqrt, std::fabs(I_rsqrt(x) - 1.0 / root) * root);
        e.rsqrtEstimate = std::fmax(e.rsqrtEstimate, std::fabs(I_rsqrtEstimate(x) - 1.0 / root) * root);
    }
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Errors e = MeasureErrors();
    auto ratio = [&](const char* peer, const char* kernel)
    {
        const auto p = reporter.times.find(peer);
        const auto k = reporter.times.find(kernel);
        if (p == reporter.times.end() || k == reporter.times.end() || k->second <= 0.0)
            return 0.0;
        return p->second / k->second;
    };
    std::printf("\n%-36s %10s %14s\n", "kernel vs peer (same inputs)", "speed-up", "max error");
    std::printf("%-36s %9.2fx %14.3g (absolute)\n", "math::SinCos vs sinf+cosf",
                ratio("BM_LibSinCos", "BM_SinCos"), e.sinCos);
    std::printf("%-36s %9.2fx %14.3g (relative)\n", "I_sqrt vs sqrtf", ratio("BM_LibSqrt", "BM_Sqrt"),
                e.sqrt);
    std::printf("%-36s %9.2fx %14.3g (relative)\n", "I_rsqrt vs 1/sqrtf", ratio("BM_LibRsqrt", "BM_Rsqrt"),
                e.rsqrt);
    std::printf("%-36s %9.2fx %14.3g (relative)\n", "I_rsqrtEstimate vs 1/sqrtf",
                ratio("BM_LibRsqrt", "BM_RsqrtEstimate"), e.rsqrtEstimate);
    return 0;
}
