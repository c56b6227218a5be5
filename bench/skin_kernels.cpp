// Each fast skinning kernel on a pool from the skin-pool builder (8,192 vertices of one and two bones,
// streamed through the three locked-cache buffers), against a plain reference skinner of the same
// vertices: vertex by vertex, its source read from the same bytes in the pool's format, the one bone's
// whole transform or the two bones' transforms weighted by their weight bytes / 256, and the result
// stored in the kernel's output format (big-endian floats, normals as signed bytes or positions and
// normals as 16-bit numbers, rounded to nearest even and saturated, as the quantisation registers store).
// The reference does the arithmetic in the kernels' order of operations, so that the two outputs can be
// compared byte for byte.
//
// Before timing, each pool must pass the stream check, and each kernel's output must equal the
// reference's byte for byte, or no ratio is printed and the benchmark fails (exit code 1). memcpy of the
// pool's source into as many bytes of output is kept as a floor (it skins nothing): its line is each
// kernel's overhead over moving the bytes, against the design's bound of half memcpy's bandwidth.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "tools/skin_builder.h"
#include "vrx/vrx_skin.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr uint32_t VERTICES = 8192;
constexpr int NBONES = 32;
constexpr uint32_t FIFO_BYTES = 64 * 1024;
alignas(32) uint8_t g_fifo[FIFO_BYTES];

struct Case
{
    const char* name;
    uint16_t type;
    uint32_t gqr;
    uint8_t quant; // the quantised numbers' type, VRX_QUANT_F32 for none
    int scale;     // and their fraction bits
    float readFactor;
    float storeFactor;
    std::vector<SkinVertex> verts;
    SkinBuiltPool built;
    vrxSkinPool pool;
    uint8_t* source;
    uint8_t* output;
    uint32_t outputBytes;
    std::vector<uint8_t> reference; // the reference skinner's output
};

std::vector<Mat43> g_bones;

uint8_t* GpuBlock(uint32_t bytes, const char* name)
{
    uint8_t* p = static_cast<uint8_t*>(::operator new (bytes, std::align_val_t{32}));
    memset(p, 0, bytes);
    GXHostRegisterGpuRange(p, bytes, name);
    return p;
}

Case Make(const char* name, uint16_t type, uint8_t quant, int scale)
{
    const uint32_t gqr = quant == VRX_QUANT_F32 ? 0 : SkinGQRWord(quant, scale);
    std::vector<SkinVertex> verts;
    uint32_t s = 1;
    auto next = [&]
    {
        s = s * 1664525u + 1013904223u;
        return float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
    };
    for (uint32_t i = 0; i < VERTICES; ++i)
    {
        SkinVertex v{};
        for (int k = 0; k < 3; ++k)
            v.pos[k] = next(), v.nrm[k] = 0.5f * next(), v.binormal[k] = 0.5f * next(),
            v.tangent[k] = 0.5f * next();
        // Runs of 24 vertices share their bones; every other run blends two.
        v.nbones = (i / 24) % 2 ? 2 : 1;
        v.bone[0] = uint8_t(i / 24 % NBONES);
        v.bone[1] = uint8_t((i / 24 + 5) % NBONES);
        v.weight[0] = 160;
        v.weight[1] = 96;
        verts.push_back(v);
    }
    Case c{name,
           type,
           gqr,
           quant,
           scale,
           std::ldexp(1.0f, -scale),
           std::ldexp(1.0f, scale),
           verts,
           BuildSkinPool(verts, type, gqr),
           {},
           nullptr,
           nullptr,
           0,
           {}};
    c.source = GpuBlock(uint32_t(c.built.Source.size()), "bench source");
    memcpy(c.source, c.built.Source.data(), c.built.Source.size());
    c.pool = c.built.Bind(c.source);
    c.outputBytes = (VERTICES * vrxSkinOutputLayout(type, gqr).Size + 31) & ~31u;
    c.output = GpuBlock(uint32_t(c.built.Source.size()) > c.outputBytes ? uint32_t(c.built.Source.size())
                                                                        : c.outputBytes,
                        "bench output");
    c.reference.assign(c.outputBytes, 0);
    return c;
}

std::vector<Case>& Cases()
{
    static std::vector<Case>* cases = []
    {
        OSInit();
        GXHostResetForTest();
        GXInit(g_fifo, FIFO_BYTES);
        vrxInitSkin();
        g_bones.resize(NBONES);
        for (int b = 0; b < NBONES; ++b)
        {
            float* rows[4] = {g_bones[b].x, g_bones[b].y, g_bones[b].z, g_bones[b].w};
            for (int r = 0; r < 4; ++r)
                for (int i = 0; i < 4; ++i)
                    rows[r][i] = float((b * 7 + r * 3 + i) % 11) / 8.0f - 0.5f;
        }
        auto* v = new std::vector<Case>;
        v->push_back(Make("FastSkinF32", 4, VRX_QUANT_F32, 0));
        v->push_back(Make("FastSkinF32N8", 4, VRX_QUANT_S8, 5));
        v->push_back(Make("FastSkinS16", 6, VRX_QUANT_S16, 12));
        v->push_back(Make("FastSkinNBTF32", 5, VRX_QUANT_F32, 0));
        return v;
    }();
    return *cases;
}

void Skin(const Case& c)
{
    GQRSetup6(8, 4, 8, 4);
    if (c.type == 5)
        FastSkinNBTF32(&c.pool, c.output, NBONES, g_bones.data());
    else if (c.type == 6)
        FastSkinS16(&c.pool, c.output, NBONES, g_bones.data());
    else if (c.gqr == 0)
        FastSkinF32(&c.pool, c.output, NBONES, g_bones.data());
    else
        FastSkinF32N8(&c.pool, c.output, NBONES, g_bones.data());
}

// ---- the reference skinner --------------------------------------------------------------------------

float GetF(const uint8_t* p)
{
    return std::bit_cast<float>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
void PutF(uint8_t* p, float f)
{
    const uint32_t u = std::bit_cast<uint32_t>(f);
    p[0] = uint8_t(u >> 24), p[1] = uint8_t(u >> 16), p[2] = uint8_t(u >> 8), p[3] = uint8_t(u);
}
// A quantised number: signed bytes or signed 16-bit, big-endian, of the case's fraction bits (its factors
// 2^-scale to read and 2^scale to store).
float GetQ(const Case& c, const uint8_t* p)
{
    const int v = c.quant == VRX_QUANT_S8 ? int(int8_t(p[0])) : int(int16_t(uint16_t(p[0] << 8 | p[1])));
    return float(v) * c.readFactor;
}
void PutQ(const Case& c, float f, uint8_t* p)
{
    const uint8_t quant = c.quant;
    const float lo = quant == VRX_QUANT_S8 ? -128.0f : -32768.0f,
                hi = quant == VRX_QUANT_S8 ? 127.0f : 32767.0f;
    float q = f * c.storeFactor;
    q = std::isnan(q) ? 0.0f : std::fmin(std::fmax(q, lo), hi);
    const int i = int(std::nearbyint(q)); // the default rounding: to nearest, ties to even
    if (quant == VRX_QUANT_S8)
        p[0] = uint8_t(i);
    else
        p[0] = uint8_t(uint32_t(i) >> 8), p[1] = uint8_t(i);
}

// A vertex: its position and up to three vectors.
struct RefVert
{
    float p[3];
    float v[3][3];
};

int VectorsOf(const Case& c)
{
    return c.type == 5 ? 3 : 1;
}

RefVert ReadVertex(const Case& c, const uint8_t* s)
{
    RefVert r{};
    for (int i = 0; i < 3; ++i)
    {
        if (c.type == 6)
        {
            r.p[i] = GetQ(c, s + 2 * i);
            r.v[0][i] = GetQ(c, s + 6 + 2 * i);
            continue;
        }
        r.p[i] = GetF(s + 4 * i);
        r.v[0][i] = c.quant == VRX_QUANT_S8 ? GetQ(c, s + 12 + i) : GetF(s + 12 + 4 * i);
        for (int k = 1; k < VectorsOf(c); ++k)
            r.v[k][i] = GetF(s + 12 + 12 * k + 4 * i);
    }
    return r;
}

void WriteVertex(const Case& c, const RefVert& r, uint8_t* d)
{
    for (int i = 0; i < 3; ++i)
    {
        if (c.type == 6)
        {
            PutQ(c, r.p[i], d + 2 * i);
            PutQ(c, r.v[0][i], d + 6 + 2 * i);
            continue;
        }
        PutF(d + 4 * i, r.p[i]);
        if (c.quant == VRX_QUANT_S8)
            PutQ(c, r.v[0][i], d + 12 + i);
        else
            PutF(d + 12 + 4 * i, r.v[0][i]);
        for (int k = 1; k < VectorsOf(c); ++k)
            PutF(d + 12 + 12 * k + 4 * i, r.v[k][i]);
    }
}

RefVert Transform(const Mat43& M, const RefVert& in, int nvec)
{
    RefVert out{};
    for (int i = 0; i < 3; ++i)
    {
        out.p[i] = in.p[0] * M.x[i] + in.p[1] * M.y[i] + in.p[2] * M.z[i] + M.w[i];
        for (int k = 0; k < nvec; ++k)
            out.v[k][i] = in.v[k][0] * M.x[i] + in.v[k][1] * M.y[i] + in.v[k][2] * M.z[i];
    }
    return out;
}

void ReferenceSkin(Case& c)
{
    const uint32_t size = vrxSkinOutputLayout(c.type, c.gqr).Size;
    const int nvec = VectorsOf(c);
    const uint8_t* src = c.source;
    uint8_t* dst = c.reference.data();
    for (const SkinVertex& v : c.verts)
    {
        const RefVert in = ReadVertex(c, src);
        RefVert out = Transform(g_bones[v.bone[0]], in, nvec);
        if (v.nbones == 2)
        {
            const float w0 = float(v.weight[0]) / 256.0f, w1 = float(v.weight[1]) / 256.0f;
            const RefVert b = Transform(g_bones[v.bone[1]], in, nvec);
            for (int i = 0; i < 3; ++i)
            {
                out.p[i] = w0 * out.p[i] + w1 * b.p[i];
                for (int k = 0; k < nvec; ++k)
                    out.v[k][i] = w0 * out.v[k][i] + w1 * b.v[k][i];
            }
        }
        WriteVertex(c, out, dst);
        if (size == 16)
            dst[15] = src[15]; // the pad byte after the normal, carried as it is
        src += size;
        dst += size;
    }
}

// The first vertex whose bytes differ between the kernel's output and the reference's; -1 for none.
long FirstDifference(const Case& c)
{
    const uint32_t size = vrxSkinOutputLayout(c.type, c.gqr).Size;
    for (uint32_t i = 0; i < VERTICES; ++i)
        if (std::memcmp(c.output + size_t(i) * size, c.reference.data() + size_t(i) * size, size) != 0)
            return long(i);
    return -1;
}

void RunReference(benchmark::State& state, int i)
{
    Case& c = Cases()[size_t(i)];
    for (auto _ : state)
    {
        ReferenceSkin(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.built.Source.size()));
}

void RunSkin(benchmark::State& state, int i)
{
    const Case& c = Cases()[size_t(i)];
    for (auto _ : state)
    {
        Skin(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.built.Source.size()));
}

void RunCopy(benchmark::State& state, int i)
{
    const Case& c = Cases()[size_t(i)];
    for (auto _ : state)
    {
        memcpy(c.output, c.source, c.built.Source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.built.Source.size()));
}

void BM_SkinF32(benchmark::State& s)
{
    RunSkin(s, 0);
}
void BM_ReferenceF32(benchmark::State& s)
{
    RunReference(s, 0);
}
void BM_CopyF32(benchmark::State& s)
{
    RunCopy(s, 0);
}
void BM_SkinF32N8(benchmark::State& s)
{
    RunSkin(s, 1);
}
void BM_ReferenceF32N8(benchmark::State& s)
{
    RunReference(s, 1);
}
void BM_CopyF32N8(benchmark::State& s)
{
    RunCopy(s, 1);
}
void BM_SkinS16(benchmark::State& s)
{
    RunSkin(s, 2);
}
void BM_ReferenceS16(benchmark::State& s)
{
    RunReference(s, 2);
}
void BM_CopyS16(benchmark::State& s)
{
    RunCopy(s, 2);
}
void BM_SkinNBTF32(benchmark::State& s)
{
    RunSkin(s, 3);
}
void BM_ReferenceNBTF32(benchmark::State& s)
{
    RunReference(s, 3);
}
void BM_CopyNBTF32(benchmark::State& s)
{
    RunCopy(s, 3);
}
BENCHMARK(BM_SkinF32);
BENCHMARK(BM_ReferenceF32);
BENCHMARK(BM_CopyF32);
BENCHMARK(BM_SkinF32N8);
BENCHMARK(BM_ReferenceF32N8);
BENCHMARK(BM_CopyF32N8);
BENCHMARK(BM_SkinS16);
BENCHMARK(BM_ReferenceS16);
BENCHMARK(BM_CopyS16);
BENCHMARK(BM_SkinNBTF32);
BENCHMARK(BM_ReferenceNBTF32);
BENCHMARK(BM_CopyNBTF32);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    for (const Case& c : Cases())
        if (const char* fault = vrxSkinPoolFault(&c.pool, NBONES, nullptr, c.built.Extent()))
        {
            printf("the %s pool fails the stream check (%s): no ratio is printed\n", c.name, fault);
            return 1;
        }
    bool same = true;
    for (Case& c : Cases())
    {
        Skin(c);
        ReferenceSkin(c);
        const long at = FirstDifference(c);
        if (at >= 0)
        {
            const uint32_t size = vrxSkinOutputLayout(c.type, c.gqr).Size;
            printf("%s: vertex %ld of %u differs from the reference skinner's:", c.name, at, VERTICES);
            for (uint32_t b = 0; b < size; ++b)
                printf(" %02X/%02X", c.output[size_t(at) * size + b], c.reference[size_t(at) * size + b]);
            printf(" (kernel/reference)\n");
            same = false;
        }
        else
            printf("%s: %zu source bytes, %u output bytes, %zu command words; the output agrees with the "
                   "reference "
                   "skinner's byte for byte\n",
                   c.name, c.built.Source.size(), c.outputBytes, c.built.Commands.size());
    }
    if (!same)
    {
        printf("a kernel and the reference skinner differ: no ratio is printed\n");
        return 1;
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the kernel is slower):\n");
    reporter.PrintRatio("FastSkinF32 / reference skinner", "BM_SkinF32", "BM_ReferenceF32", "<= 1.0");
    reporter.PrintRatio("FastSkinF32N8 / reference skinner", "BM_SkinF32N8", "BM_ReferenceF32N8", "<= 1.0");
    reporter.PrintRatio("FastSkinS16 / reference skinner", "BM_SkinS16", "BM_ReferenceS16", "<= 1.0");
    reporter.PrintRatio("FastSkinNBTF32 / reference skinner", "BM_SkinNBTF32", "BM_ReferenceNBTF32",
                        "<= 1.0");
    printf("Against the floor of copying the source (2 is half memcpy's bandwidth):\n");
    reporter.PrintOverheadRatio("FastSkinF32", "memcpy (a floor)", "BM_SkinF32", "BM_CopyF32", "at most 2");
    reporter.PrintOverheadRatio("FastSkinF32N8", "memcpy (a floor)", "BM_SkinF32N8", "BM_CopyF32N8",
                                "at most 2");
    reporter.PrintOverheadRatio("FastSkinS16", "memcpy (a floor)", "BM_SkinS16", "BM_CopyS16", "at most 2");
    reporter.PrintOverheadRatio("FastSkinNBTF32", "memcpy (a floor)", "BM_SkinNBTF32", "BM_CopyNBTF32",
                                "at most 2");
    benchmark::Shutdown();
    return 0;
}
