// The fast scalar kernels against the C library over the same inputs in one run: paired sine/cosine
// against sinf and cosf, the square root against sqrtf, and the refined reciprocal square root against
// 1 / sqrtf. Prints each time ratio (kernel / peer) and the kernel's maximum error.
//
// Kernel and peer answer alike when the kernel's error against the exact value stays within its bound:
// the paired sine/cosine is a polynomial good to about 5e-6 (absolute; its inputs reach four turns,
// where a float argument is itself only good to about 1e-6), and the refined reciprocal root and the root
// built on it are one Newton step from a correctly rounded estimate (a few units in the last place). A
// kernel beyond its bound fails the benchmark (exit code 1) before the timing.
//
// The bare estimate, I_rsqrtEstimate, is 1 / sqrtf itself (so that its bits are the same on every
// processor): its pair runs the same code on both sides, so it must give the same bits for every input,
// and its line is the estimate's overhead over the expression it wraps, which must stay within the
// noise of the machine, not a speed-up.
#include "core/q_math.h"

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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

struct Errors
{
    double sinCos = 0.0;        // absolute
    double sqrt = 0.0;          // relative
    double rsqrt = 0.0;         // relative
    double rsqrtEstimate = 0.0; // relative
    int estimateBitsDiffer = 0; // inputs where I_rsqrtEstimate and 1 / sqrtf give other bits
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
        const float estimate = I_rsqrtEstimate(x), peer = 1.0f / sqrtf(x);
        e.estimateBitsDiffer += std::memcmp(&estimate, &peer, sizeof(float)) != 0;
    }
    return e;
}

constexpr double kSinCosBound = 1e-5;
constexpr double kRsqrtBound = 5e-7; // relative, for I_sqrt and I_rsqrt

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    const Errors e = MeasureErrors();
    if (e.sinCos > kSinCosBound || e.sqrt > kRsqrtBound || e.rsqrt > kRsqrtBound || e.estimateBitsDiffer)
    {
        std::printf("a kernel is off its peer: SinCos %.3g (bound %.3g), I_sqrt %.3g and I_rsqrt %.3g (bound "
                    "%.3g), I_rsqrtEstimate other bits than 1 / sqrtf for %d of %d inputs; no ratio is "
                    "printed\n",
                    e.sinCos, kSinCosBound, e.sqrt, e.rsqrt, kRsqrtBound, e.estimateBitsDiffer, kInputCount);
        return 1;
    }
    std::printf("every kernel agrees with its peer within its bound; I_rsqrtEstimate gives the bits of 1 / "
                "sqrtf for all %d inputs\n",
                kInputCount);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\neach kernel against its peer (kernel time / peer time, same inputs; higher: the kernel is "
                "slower):\n");
    reporter.PrintRatio("math::SinCos / sinf+cosf", "BM_SinCos", "BM_LibSinCos", "<= 1.0");
    reporter.PrintRatio("I_sqrt / sqrtf", "BM_Sqrt", "BM_LibSqrt", "<= 1.0");
    reporter.PrintRatio("I_rsqrt / 1/sqrtf", "BM_Rsqrt", "BM_LibRsqrt", "<= 1.0");
    std::printf("the same code on both sides:\n");
    reporter.PrintOverheadRatio("I_rsqrtEstimate", "1/sqrtf (the same expression)", "BM_RsqrtEstimate",
                                "BM_LibRsqrt", "at most 1.05");
    std::printf("\nmaximum error: SinCos %.3g (absolute), I_sqrt %.3g, I_rsqrt %.3g, I_rsqrtEstimate %.3g "
                "(relative)\n",
                e.sinCos, e.sqrt, e.rsqrt, e.rsqrtEstimate);
    return 0;
}
