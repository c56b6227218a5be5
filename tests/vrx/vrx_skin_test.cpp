// Skinning on pools from the skin-pool builder: every kernel against a double-precision reference of
// the weighted bone transforms, the stream ops the builder does not vary, the bone-index check of every
// kernel, and the stream check's refusal of each kind of bad stream.
#include "tests/vrx/vrx_fixture.h"

#include "database/db_local.h"
#include "support/test_support.h"
#include "tools/skin_builder.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_skin_local.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace
{
using namespace vrxtest;

// Run copies a whole pool into this buffer with no length check, so a new test has to stay below
// it. The largest pool here is the 700 vertices of type 5, which at 48 bytes each take 33600
// bytes.
constexpr uint32_t SOURCE_BYTES = 512 * 1024;
alignas(32) uint8_t g_source[SOURCE_BYTES];

// A fixed sequence of numbers in [-1, 1).
struct Numbers
{
    uint32_t s;
    float Next()
    {
        // The product wraps modulo 2^32, which unsigned arithmetic defines. The top 24 bits less
        // 2^23 fit a float exactly, so 0 gives -1 and 0xFFFFFF gives 8388607 / 8388608, just under
        // 1.
        s = s * 1664525u + 1013904223u;
        return float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
    }
};

constexpr int NBONES = 12;

// Fills all four rows with arbitrary numbers instead of rotations, so that a kernel which swaps
// rows and columns or drops a term gives a visibly different result. The same seed gives the same
// matrices on every run.
std::vector<Mat43> Bones(uint32_t seed)
{
    Numbers r{seed};
    std::vector<Mat43> bones(NBONES);
    for (Mat43& m : bones)
    {
        float* rows[4] = {m.x, m.y, m.z, m.w};
        for (float* row : rows)
            for (int i = 0; i < 4; ++i)
                row[i] = r.Next();
    }
    return bones;
}

// Vertices in runs that share their bones, with one to four bones each; normals stay small, so that
// signed-byte normals keep their range.
std::vector<SkinVertex> Vertices(uint32_t count, uint32_t seed)
{
    Numbers r{seed};
    std::vector<SkinVertex> out;
    SkinVertex run{};
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i % 7 == 0 || i % 300 == 299)
        {
            // i / 7 numbers the run. Vertex 14 starts run 2, with three bones out of 2, 5, 8 and
            // 11; vertex 21 starts run 3, with all four of 3, 6, 9 and 0. The offsets 0, 3, 6 and
            // 9 stay distinct modulo 12, so no vertex names a bone twice.
            run.nbones = 1 + int(i / 7) % 4;
            for (int k = 0; k < 4; ++k)
                run.bone[k] = uint8_t((i / 7 + 3 * k) % NBONES);
        }
        SkinVertex v = run;
        for (int k = 0; k < 3; ++k)
        {
            v.pos[k] = r.Next();
            v.nrm[k] = 0.5f * r.Next();
            v.binormal[k] = 0.5f * r.Next();
            v.tangent[k] = 0.5f * r.Next();
        }
        // r.s does not advance in this loop, so the four weights are consecutive numbers, from 20
        // up to 82 at most. They need not add up to 256: two weights of 20 and 21 scale the vertex
        // down, four of 79 to 82 scale it up by 322 / 256. The reference does not normalise them
        // either.
        for (int k = 0; k < 4; ++k)
            v.weight[k] = uint8_t(20 + (r.s >> 24) % 60 + k);
        out.push_back(v);
    }
    return out;
}

// Pool sources and skinned output are big-endian. Building the word by shifts gives the same value
// whatever the byte order of the host.
uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
double F(const uint8_t* p)
{
    uint32_t u = BE32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}
// Reads one component by the conversion's type and multiplies it by 2^-Scale. The bytes F0 00 as
// S16 of scale 12 are -4096 and give -1.0; 00 02 as U16 of scale -2 gives 8. Four-byte types are
// plain floats, and the scale is not applied to them.
double Q(const vrxQuantConv& c, const uint8_t* p)
{
    if (vrxQuantBytes(c.Type) == 4)
        return F(p);
    // The sign has to come from a cast to the narrow type before widening to int; without it the
    // byte 0xE0 would read as 224 instead of -32.
    int v = vrxQuantBytes(c.Type) == 1
                ? (c.Type == VRX_QUANT_S8 ? int(int8_t(p[0])) : int(p[0]))
                : (c.Type == VRX_QUANT_S16 ? int(int16_t(p[0] << 8 | p[1])) : int(p[0] << 8 | p[1]));
    return std::ldexp(double(v), -c.Scale);
}

// One vertex in doubles: a position and up to three vectors.
struct DVert
{
    double p[3];
    double v[3][3];
};

// The vertex at p in the layout of the pool's type; load: the source's conversions, else the output's.
DVert Decode(const uint8_t* p, uint16_t type, uint32_t gqr, bool load)
{
    const vrxGQR q = vrxGQRFromWord(gqr);
    // A register word holds separate conversions for loads and stores, and they may differ. Source
    // vertices must be read with the first and skinned output with the second.
    const vrxQuantConv& c = load ? q.Load : q.Store;
    const uint32_t size = vrxSkinOutputLayout(type, gqr).Size;
    const bool fast = SkinPoolIsFast(type, gqr);
    DVert d{};
    for (int i = 0; i < 3; ++i)
    {
        // Type 6 on its fast kernel packs the position and the normal as two-byte components, at
        // offsets 0 and 6. The types below keep a float position in the first 12 bytes.
        if (fast && type == 6)
        {
            d.p[i] = Q(c, p + vrxQuantBytes(c.Type) * i);
            d.v[0][i] = Q(c, p + 6 + vrxQuantBytes(c.Type) * i);
            continue;
        }
        d.p[i] = F(p + 4 * i);
        // A 16-byte vertex is the float position followed by a quantised normal at offset 12. At
        // the other sizes the normal is three floats, whatever the quantisation word says.
        d.v[0][i] = size == 16 ? Q(c, p + 12 + vrxQuantBytes(c.Type) * i) : F(p + 12 + 4 * i);
        // Type 5 carries two further float vectors at offsets 24 and 36, which makes 48 bytes a
        // vertex.
        if (type == 5)
            d.v[1][i] = F(p + 24 + 4 * i), d.v[2][i] = F(p + 36 + 4 * i);
    }
    return d;
}

// The weighted bone transforms of C_SkinVert in doubles; one bone is taken whole.
DVert Reference(const DVert& in, const SkinVertex& v, const std::vector<Mat43>& bones)
{
    DVert out{};
    for (int b = 0; b < v.nbones; ++b)
    {
        const Mat43& M = bones[v.bone[b]];
        // Weights divide by 256, not 255, so 128 is exactly one half and 255 is a little under
        // one. A vertex with a single bone ignores its weight byte.
        const double w = v.nbones == 1 ? 1.0 : v.weight[b] / 256.0;
        for (int i = 0; i < 3; ++i)
        {
            // The translation row is inside the weighted sum, so it is scaled by the bone's weight
            // along with the rest. The vectors below leave it out, since they are directions.
            out.p[i] += w * (in.p[0] * M.x[i] + in.p[1] * M.y[i] + in.p[2] * M.z[i] + M.w[i]);
            for (int k = 0; k < 3; ++k)
                out.v[k][i] += w * (in.v[k][0] * M.x[i] + in.v[k][1] * M.y[i] + in.v[k][2] * M.z[i]);
        }
    }
    return out;
}

class VrxSkinTest : public VrxRingWorkTest
{
  protected:
    // The source buffer is static, so each test registers the same range again and Run overwrites
    // its contents.
    void SetUp() override
    {
        SetUpRingWork(1024 * 1024);
        GXHostRegisterGpuRange(g_source, SOURCE_BYTES, "skin sources");
        vrxInitSkin();
    }
    void TearDown() override
    {
        VrxRingWorkTest::TearDown();
    }

    // A section of a vertex pool (slot 0) and the built skin pool (slot 1), skinned; the output bytes.
    struct Skinned
    {
        vrxPool pools[2];
        vrxVtxInfo info;
        vrxComponent comps[2];
        vrxVtxDef def;
        vrxMeshSection section;
        std::vector<uint8_t> out;
    };
    // Builds the smallest section that can be skinned, runs vrxSkinSection on it and copies the
    // result. nbones is passed apart from the vector, so a test can claim fewer bones than it has
    // matrices for.
    std::unique_ptr<Skinned> Run(SkinBuiltPool& built, std::vector<Mat43>& bones, int nbones = NBONES)
    {
        auto s = std::make_unique<Skinned>();
        memcpy(g_source, built.Source.data(), built.Source.size());
        // Slot 0 starts as zeros, so a test can tell whether skinning wrote to the destination
        // pool.
        memset(s->pools, 0, sizeof(s->pools));
        s->pools[0].vertex.Type = 1;
        s->pools[1].skin = built.Bind(g_source);
        s->info = {2, s->pools};
        // The components start with no base, stride or offset; the tests check what the skinning
        // fills in.
        s->comps[0] = {9, 0, 0, nullptr};
        s->comps[1] = {10, 0, 0, nullptr};
        s->def = {};
        s->def.NComponents = 2;
        s->def.Components = s->comps;
        s->section = {};
        s->section.VtxDef = &s->def;
        s->section.VtxInfo = &s->info;
        // Each run starts with the allocator reset, so the loops over kernels, bone slots and
        // weights do not pile up their output in it.
        vrxResetRenderAlloc();
        vrxSkinSection(&s->section, nbones, bones.data());
        const uint8_t* base = static_cast<const uint8_t*>(s->comps[0].Base);
        // A null base leaves out empty, which a size check in the caller then reports, instead of
        // reading through the null pointer here.
        if (base)
            s->out.assign(base, base + built.NVerts * vrxSkinOutputLayout(built.Type, built.PosGQR).Size);
        return s;
    }
};

// type and gqr together choose the kernel; nvec is how many vectors of each vertex the test
// compares.
struct KernelCase
{
    const char* name;
    uint16_t type;
    uint32_t gqr;
    int nvec;
};

// Type 4 appears with three words because the word alone decides how it is skinned: floats, byte
// normals, or the simple path for a quantisation no fast kernel takes. Only type 5 has three
// vectors.
const KernelCase KERNELS[] = {
    {"simple type 2", 2, 0, 1},
    {"fallback type 3", 3, 0, 1},
    {"simple type 7", 7, 0, 1},
    {"simple type 4 of another quantisation", 4, SkinGQRWord(VRX_QUANT_S16, 3), 1},
    {"FastSkinF32", 4, 0, 1},
    {"FastSkinF32N8", 4, SkinGQRWord(VRX_QUANT_S8, 5), 1},
    {"FastSkinNBTF32", 5, 0, 3},
    {"FastSkinS16", 6, SkinGQRWord(VRX_QUANT_S16, 12), 1},
    {"FastSkinS16 of a coarser scale", 6, SkinGQRWord(VRX_QUANT_S16, 8), 1},
};

TEST_F(VrxSkinTest, EveryKernelMatchesTheWeightedTransformsOfItsVertices)
{
    std::vector<Mat43> bones = Bones(7);
    for (const KernelCase& k : KERNELS)
    {
        SCOPED_TRACE(k.name);
        // Past two fast buffers and past the 255 vertices of one simple run.
        std::vector<SkinVertex> verts = Vertices(700, k.type * 31 + k.gqr);
        // With this data no quantised format saturates, which the tolerances below rely on. A
        // position coordinate is at most 3 + 1 = 4 before weighting and about 5.03 with the
        // largest weights, inside the range of about 8 that S16 of scale 12 has. Normals reach
        // about 1.9, inside the range of about 4 of S8 at scale 5.
        SkinBuiltPool built = BuildSkinPool(verts, k.type, k.gqr);
        const vrxSkinPool pool = built.Bind(g_source);
        // ASSERT and not EXPECT: the kernel must not run on a stream that the check refuses.
        ASSERT_EQ(vrxSkinPoolFault(&pool, NBONES, nullptr, built.Extent()), nullptr);
        auto s = Run(built, bones);
        const vrxSkinLayout layout = vrxSkinOutputLayout(k.type, k.gqr);
        ASSERT_EQ(s->out.size(), verts.size() * layout.Size);
        const vrxGQR q = vrxGQRFromWord(k.gqr);
        // Type 4 with the S16 word has a nonzero gqr but is not fast. It works in floats and gets
        // no rounding allowance, so both conditions are needed.
        const bool quantised = SkinPoolIsFast(k.type, k.gqr) && k.gqr != 0;
        // Quantised output is within a step: one rounding of the in-place result, one more where a
        // further bone adds into it.
        const double step = quantised ? std::ldexp(1.0, -q.Store.Scale) : 0.0;
        for (size_t i = 0; i < verts.size(); ++i)
        {
            // The input is decoded from the built source, not taken from verts[i], so the rounding
            // done when the source was quantised is the same on both sides and does not count as a
            // kernel error.
            const DVert in = Decode(built.Source.data() + i * layout.Size, k.type, k.gqr, true);
            const DVert want = Reference(in, verts[i], bones);
            const DVert got = Decode(s->out.data() + i * layout.Size, k.type, k.gqr, false);
            // Only type 6 quantises positions. With byte normals of scale 5 the vectors may be off
            // by 1/32, but the float position still has to match within 1e-5.
            const double posTol = (k.type == 6 ? step : 0.0) + 1e-5;
            const double vecTol = step + 1e-5;
            for (int c = 0; c < 3; ++c)
            {
                // ASSERT stops at the first bad component; otherwise one wrong kernel could print
                // thousands of failures.
                ASSERT_NEAR(got.p[c], want.p[c], posTol) << "vertex " << i;
                for (int v = 0; v < k.nvec; ++v)
                    ASSERT_NEAR(got.v[v][c], want.v[v][c], vecTol) << "vertex " << i << " vector " << v;
            }
        }
        // Position and normal are interleaved in one output, so the second component starts
        // layout.Offset bytes into the first one's vertex and both step by the whole vertex size.
        EXPECT_EQ(static_cast<uint8_t*>(s->comps[1].Base),
                  static_cast<uint8_t*>(s->comps[0].Base) + layout.Offset);
        EXPECT_EQ(s->comps[0].Stride, layout.Size);
        EXPECT_EQ(s->comps[1].Stride, layout.Size);
        EXPECT_EQ(s->comps[0].Ofs, 0);
        EXPECT_EQ(s->comps[1].Ofs, layout.Offset);
    }
}

// p . M in the kernels' order of operations, in floats.
void FloatXform(const Mat43& M, const float* p, float* out, bool point)
{
    // The callers compare with EXPECT_EQ. Summing in another order, or in doubles, could change
    // the last bit and fail them.
    for (int i = 0; i < 3; ++i)
        out[i] = p[0] * M.x[i] + p[1] * M.y[i] + p[2] * M.z[i] + (point ? M.w[i] : 0.0f);
}

// The vertex needs two bones although one of them contributes nothing, because with a single bone
// the weight byte is ignored and its scale could not be seen.
TEST_F(VrxSkinTest, WeightBytesOf128And255GiveHalfAnd255Over256OfTheirBone)
{
    std::vector<Mat43> bones = Bones(3);
    bones[1] = Mat43{}; // the second bone adds nothing
    const struct
    {
        uint16_t type;
        uint32_t gqr;
    } kinds[] = {{2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (auto kind : kinds)
        for (uint8_t w : {uint8_t(128), uint8_t(255)})
        {
            SCOPED_TRACE(testing::Message() << "type " << kind.type << " weight " << int(w));
            SkinVertex v{{0.75f, -1.25f, 0.5f}, {0.25f, 0.5f, -0.125f}, {}, {}, 2, {0, 1}, {w, 0}};
            // Three equal vertices go through the kernel; the first one is compared.
            std::vector<SkinVertex> verts(3, v);
            SkinBuiltPool built = BuildSkinPool(verts, kind.type, kind.gqr);
            auto s = Run(built, bones);
            float p[3], n[3];
            FloatXform(bones[0], v.pos, p, true);
            FloatXform(bones[0], v.nrm, n, false);
            // 255 / 256 is 0.99609375, which a float holds exactly. A kernel dividing by 255 would
            // give the whole bone here and fail the equality.
            const float scale = w / 256.0f;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(F(s->out.data() + 4 * i), scale * p[i]);
                EXPECT_EQ(F(s->out.data() + 12 + 4 * i), scale * n[i]);
            }
        }
}

// A fast type-4 float pool over hand-written commands and vertices 0 to count - 1 of verts.
SkinBuiltPool HandPool(const std::vector<SkinVertex>& verts, std::vector<uint16_t> commands,
                       std::vector<uint8_t> weights = {})
{
    SkinBuiltPool built = BuildSkinPool(verts, 4, 0);
    built.Commands = std::move(commands);
    built.Weights = std::move(weights);
    return built;
}

// The stream loads 3 blocks of 32 bytes, which is four vertices of 24 bytes, sets bone 2, runs op
// 4 on three vertices, and stores the 3 blocks again. An odd count exercises the single vertex
// left over after a pair.
TEST_F(VrxSkinTest, OpFourOfThreeVerticesTransformsAPairThenOneAndNothingAfter)
{
    std::vector<Mat43> bones = Bones(5);
    std::vector<SkinVertex> verts = Vertices(4, 9);
    for (SkinVertex& v : verts)
        v.nbones = 1, v.bone[0] = 2;
    // Four vertices (three blocks) loaded and stored; only the first three transformed.
    SkinBuiltPool built = HandPool(verts, {11, 3, 15, 0, 2, 2, 4, 3, 12, 3, 13, 10});
    const vrxSkinPool pool = built.Bind(g_source);
    ASSERT_EQ(vrxSkinPoolFault(&pool, NBONES, nullptr, built.Extent()), nullptr);
    auto s = Run(built, bones);
    for (int i = 0; i < 3; ++i)
    {
        float p[3];
        FloatXform(bones[2], verts[i].pos, p, true);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(F(s->out.data() + 24 * i + 4 * c), p[c]) << "vertex " << i;
    }
    // The transform works in place on the loaded buffer, so the fourth vertex, bytes 72 to 95, has
    // to come out as it went in. An op that rounded its count of 3 up to 4 would change it.
    EXPECT_EQ(std::vector<uint8_t>(s->out.begin() + 72, s->out.end()),
              std::vector<uint8_t>(built.Source.begin() + 72, built.Source.begin() + 96));
}

TEST_F(VrxSkinTest, OpsFromSixteenUpLoadTwoBonesAsOpZeroDoes)
{
    std::vector<Mat43> bones = Bones(11);
    std::vector<SkinVertex> verts = Vertices(4, 2);
    // Two weights a vertex for four vertices, each pair adding up to 256: 100 and 156, 30 and 226,
    // 255 and 1, 128 and 128.
    const std::vector<uint8_t> weights = {100, 156, 30, 226, 255, 1, 128, 128};
    std::vector<uint8_t> expected;
    // Op 0 has to come first, since its output is what the others are compared with. 0x8000 and
    // 0xFFFF would be negative if the op word were taken as signed.
    for (uint16_t op : {uint16_t(0), uint16_t(1), uint16_t(16), uint16_t(0x8000), uint16_t(0xFFFF)})
    {
        SCOPED_TRACE(op);
        // The argument packs two bones, 3 in the high byte and 7 in the low byte. Op 6 then blends
        // four vertices, taking the first weight of each pair for bone 3 and the second for bone
        // 7.
        SkinBuiltPool built = HandPool(verts, {11, 3, 15, 0, op, 3 << 8 | 7, 6, 4, 12, 3, 13, 10}, weights);
        auto s = Run(built, bones);
        if (op == 0)
        {
            expected = s->out;
            // Bones 3 and 7 blended by the weight records.
            for (int i = 0; i < 4; ++i)
            {
                float a[3], b[3];
                FloatXform(bones[3], verts[i].pos, a, true);
                FloatXform(bones[7], verts[i].pos, b, true);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(F(s->out.data() + 24 * i + 4 * c),
                              weights[2 * i] / 256.0f * a[c] + weights[2 * i + 1] / 256.0f * b[c]);
            }
        }
        else
            EXPECT_EQ(s->out, expected);
    }
}

TEST_F(VrxSkinTest, UnknownSimpleOpsAreSkippedWithOnlyTheirCount)
{
    std::vector<Mat43> bones = Bones(13);
    std::vector<SkinVertex> verts = Vertices(40, 4);
    SkinBuiltPool plain = BuildSkinPool(verts, 2);
    auto want = Run(plain, bones);
    SkinBuiltPool skipping = plain;
    // Counts that, taken for words to skip, would land in the middle of the stream or past it.
    skipping.Commands.insert(skipping.Commands.begin(), {9, 2, 5, 1, 0xFFFF, 3});
    // The last word ends a simple stream, so the pair goes in before it; after it, the kernel
    // would not reach the pair.
    skipping.Commands.insert(skipping.Commands.end() - 1, {7, 1000});
    const vrxSkinPool pool = skipping.Bind(g_source);
    // The check and the kernel have to agree on how an unknown op is stepped over. Extent is taken
    // after the inserts, so it covers the added words.
    ASSERT_EQ(vrxSkinPoolFault(&pool, NBONES, nullptr, skipping.Extent()), nullptr);
    EXPECT_EQ(Run(skipping, bones)->out, want->out);
}

TEST_F(VrxSkinTest, DestinationPoolTakesTheOutputAndNoneStillFillsTheDefinition)
{
    std::vector<Mat43> bones = Bones(17);
    std::vector<SkinVertex> verts = Vertices(30, 6);
    // In these runs 255 stands for no destination pool, and 0 names the vertex pool in slot 0. The
    // three types cover a simple, a fallback and a fast kernel, since each has to fill the
    // definition by itself.
    for (uint8_t dst : {uint8_t(255), uint8_t(0)})
        for (uint16_t type : {uint16_t(2), uint16_t(3), uint16_t(5)})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " DstPool " << int(dst));
            SkinBuiltPool built = BuildSkinPool(verts, type, 0, dst);
            auto s = Run(built, bones);
            const vrxSkinLayout layout = vrxSkinOutputLayout(type, 0);
            ASSERT_NE(s->comps[0].Base, nullptr);
            EXPECT_EQ(s->comps[1].Base, static_cast<uint8_t*>(s->comps[0].Base) + layout.Offset);
            EXPECT_EQ(s->comps[0].Stride, layout.Size);
            EXPECT_EQ(s->comps[1].Ofs, layout.Offset);
            if (dst == 255)
            {
                // The zeros are those Run put in the pool before skinning.
                EXPECT_EQ(s->pools[0].vertex.Base, nullptr);
                EXPECT_EQ(s->pools[0].vertex.NVerts, 0);
            }
            else
            {
                EXPECT_EQ(s->pools[0].vertex.Base, s->comps[0].Base);
                EXPECT_EQ(s->pools[0].vertex.NVerts, 30);
            }
        }
}

TEST_F(VrxSkinTest, SectionWithoutASkinPoolIsLeftUntouched)
{
    vrxPool pools[1] = {};
    pools[0].vertex.Type = 1;
    vrxVtxInfo info{1, pools};
    // The nonzero stride and the made-up base would show a write, even one that stores zero. The
    // base is never read through.
    vrxComponent comps[2] = {{9, 3, 7, reinterpret_cast<void*>(0x1234)}, {10, 4, 8, nullptr}};
    vrxVtxDef def{};
    def.NComponents = 2;
    def.Components = comps;
    vrxMeshSection section{};
    section.VtxDef = &def;
    section.VtxInfo = &info;
    uint8_t* pos = vrxRenderWorkPos;
    // The null bones are part of the test: the call has to return before it needs a matrix. The
    // unchanged work position below shows that it took no render memory.
    vrxSkinSection(&section, NBONES, nullptr);
    EXPECT_EQ(vrxRenderWorkPos, pos);
    EXPECT_EQ(comps[0].Base, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(comps[0].Stride, 7);
}

TEST_F(VrxSkinTest, EveryKernelStopsAtABoneIndexEqualToTheBoneCount)
{
    std::vector<Mat43> bones = Bones(19);
    for (const KernelCase& k : KERNELS)
        for (int slot = 0; slot < 4; ++slot)
        {
            SCOPED_TRACE(testing::Message() << k.name << " slot " << slot);
            std::vector<SkinVertex> verts = Vertices(20, 8);
            // With five bones claimed, 0 to 3 are valid everywhere and 5 is the first index out of
            // range. The bones vector still holds twelve matrices, so a missing check would fail
            // the test and not read past the vector.
            for (SkinVertex& v : verts)
                for (int b = 0; b < 4; ++b)
                    v.bone[b] = uint8_t(b);
            // The bad index in the slot that the stream loads in its own way.
            verts[13].nbones = slot + 1;
            // Vertex 13 has slot + 1 bones, so the bad index is always its last one. Slot 2, for
            // instance, gives three bones of which the third is 5.
            verts[13].bone[slot] = 5;
            SkinBuiltPool built = BuildSkinPool(verts, k.type, k.gqr);
            EXPECT_COM_ERROR(ERR_FATAL, "Bone index out of range: 5 maxbones=5", Run(built, bones, 5));
        }
}

TEST_F(VrxSkinTest, QuantisationRegistersConvertBothWays)
{
    // Sets register 6 to unsigned bytes of scale 8 for loads and stores. Loading divides by 256,
    // so 128 gives 0.5 and 255 stays just under 1.
    GQRSetup6(8, 4, 8, 4);
    EXPECT_EQ(vrxGQRs[6].Load.Type, VRX_QUANT_U8);
    uint8_t b = 128;
    EXPECT_EQ(vrxQuantLoad(vrxGQRs[6].Load, &b), 0.5f);
    b = 255;
    EXPECT_EQ(vrxQuantLoad(vrxGQRs[6].Load, &b), 255.0f / 256.0f);
    // Each value stored, and what loading the stored number gives back.
    const struct
    {
        uint8_t type;
        int scale;
        float value;
        std::vector<uint8_t> bytes;
        float back;
    } cases[] = {
        {VRX_QUANT_S8, 6, 1.0f, {64}, 1.0f},
        {VRX_QUANT_S8, 6, -0.5f, {0xE0}, -0.5f},
        {VRX_QUANT_S8, 6, 3.0f, {127}, 127.0f / 64}, // saturated
        {VRX_QUANT_S8, 6, -3.0f, {0x80}, -2.0f},     // saturated
        {VRX_QUANT_S8, 0, 2.5f, {2}, 2.0f},          // ties to even
        {VRX_QUANT_S8, 0, NAN, {0}, 0.0f},           // a NaN stores 0
        {VRX_QUANT_U8, 0, -4.0f, {0}, 0.0f},         // saturated
        {VRX_QUANT_U8, 8, 0.5f, {128}, 0.5f},
        {VRX_QUANT_S16, 12, -1.0f, {0xF0, 0x00}, -1.0f},
        {VRX_QUANT_S16, 12, INFINITY, {0x7F, 0xFF}, 32767.0f / 4096},
        {VRX_QUANT_U16, -2, 8.0f, {0x00, 0x02}, 8.0f}, // a negative scale divides on stores
        {VRX_QUANT_F32, 9, 1.5f, {0x3F, 0xC0, 0x00, 0x00}, 1.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.scale << " " << c.value);
        const vrxGQR q = vrxGQRFromWord(SkinGQRWord(c.type, c.scale));
        uint8_t out[4] = {};
        vrxQuantStore(q.Store, c.value, out);
        // The comparison covers as many bytes as the case lists, which is the width of its type.
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes);
        EXPECT_EQ(vrxQuantLoad(q.Load, out), c.back);
    }
}

// The kernels store three lanes at once; each lane must store the bytes a single store gives.
template <uint8_t T> void ExpectLanesStoreAsOne(int scale, std::initializer_list<float> values)
{
    const vrxGQR q = vrxGQRFromWord(SkinGQRWord(T, scale));
    std::vector<float> all(values);
    // Values left over after the last full group of three are not tested. The 18 values used below
    // divide evenly here, while the loop by fours stops after 16.
    for (size_t at = 0; at + 3 <= all.size(); at += 3)
    {
        // Six bytes hold three two-byte components, so T must be a type of one or two bytes. With
        // one-byte types the last three bytes are expected to stay zero.
        uint8_t lanes[6] = {}, single[6] = {};
        vrxskin::QuantStore3As<T>(q.Store.Factor, vrxskin::v4f{all[at], all[at + 1], all[at + 2], NAN}, lanes,
                                  vrxQuantBytes(T));
        for (int k = 0; k < 3; ++k)
            vrxQuantStore(q.Store, all[at + k], single + vrxQuantBytes(T) * k);
        EXPECT_EQ(std::vector<uint8_t>(lanes, lanes + 6), std::vector<uint8_t>(single, single + 6))
            << "type " << int(T) << " values from " << at;
    }
    // The four-vertex form: one coordinate of four vertices, a vertex stride apart.
    for (size_t at = 0; at + 4 <= all.size(); at += 4)
    {
        // Four vertices at a stride of 6 bytes. The bytes between the stored coordinates start as
        // zeros on both sides, so a store that spills into its neighbours with anything nonzero is
        // caught.
        uint8_t lanes[24] = {}, single[24] = {};
        vrxskin::QuantStoreLanesAs<T>(q.Store.Factor,
                                      vrxskin::v4f{all[at], all[at + 1], all[at + 2], all[at + 3]}, lanes, 6);
        for (int k = 0; k < 4; ++k)
            vrxQuantStore(q.Store, all[at + k], single + 6 * k);
        EXPECT_EQ(std::vector<uint8_t>(lanes, lanes + 24), std::vector<uint8_t>(single, single + 24))
            << "type " << int(T) << " four lanes from " << at;
    }
}

TEST_F(VrxSkinTest, ThreeLaneStoresGiveTheBytesOfSingleStores)
{
    // The halves are ties at scale 0, where 0.5 and 2.5 round to the even 0 and 2. 0.49999997 is
    // the float just below one half and would wrongly give 1 if rounding were done by adding 0.5.
    // The infinities and 1e30 saturate, and 0.015625 is one step at scale 6.
    const std::initializer_list<float> values = {0.5f, -0.5f, 1.5f,      2.5f,     -2.5f,     0.49999997f,
                                                 3.0f, -3.0f, NAN,       INFINITY, -INFINITY, 1e30f,
                                                 1.0f, -1.0f, 0.015625f, 100.25f,  -0.0f,     255.5f};
    ExpectLanesStoreAsOne<VRX_QUANT_S8>(6, values);
    ExpectLanesStoreAsOne<VRX_QUANT_U8>(0, values);
    ExpectLanesStoreAsOne<VRX_QUANT_S16>(12, values);
    ExpectLanesStoreAsOne<VRX_QUANT_U16>(-2, values);
    ExpectLanesStoreAsOne<VRX_QUANT_S16>(0, values);
}

// The stream with every in-place transform and blend of n vertices split into n ops of one vertex.
std::vector<uint16_t> OneVertexOps(const std::vector<uint16_t>& c)
{
    std::vector<uint16_t> out;
    for (size_t i = 0; i < c.size();)
    {
        const uint16_t op = c[i];
        // Ops 10 and 13 are single words; the others take one argument. Stepping by two over
        // either of them would read arguments as ops from there on.
        if (op == 10 || op == 13)
        {
            out.push_back(op);
            i += 1;
            continue;
        }
        // The argument of these ops is a vertex count, so 4, 3 becomes 4, 1, 4, 1, 4, 1. The
        // arguments of the remaining ops are block counts, bones and the like, and are copied as
        // they are.
        if (op == 4 || op == 5 || op == 6 || op == 14)
            for (uint16_t n = 0; n < c[i + 1]; ++n)
                out.insert(out.end(), {op, 1});
        else
            out.insert(out.end(), {op, c[i + 1]});
        i += 2;
    }
    return out;
}

TEST_F(VrxSkinTest, FourVertexPassesGiveTheBytesOfOneVertexPasses)
{
    // Bones that overflow the quantised formats, one that makes NaN and one of infinities, so that
    // saturation and the NaN store run through the four-vertex stores too.
    std::vector<Mat43> bones = Bones(21);
    for (float& f : bones[1].x)
        f *= 3e4f;
    bones[2].y[1] = NAN;
    bones[3].w[0] = INFINITY, bones[3].w[2] = -INFINITY;
    std::vector<SkinVertex> verts = Vertices(600, 8);
    // Runs of 13 vertices do not divide by four, so each leaves one over after the passes of four.
    // The first bone cycles through 0 to 4 and so meets each of the three spoiled matrices.
    for (size_t i = 0; i < verts.size(); ++i)
    {
        SkinVertex& v = verts[i];
        v.nbones = i / 13 % 3 == 0 ? 1 : 2; // the fast kernels take one or two bones
        v.bone[0] = uint8_t(i / 13 % 5);
        v.bone[1] = uint8_t((i / 13 + 2) % NBONES);
        // Both weights wrap at 256 and so cover the full byte range, zero included.
        v.weight[0] = uint8_t(i * 37), v.weight[1] = uint8_t(255 - i);
        // Negative zero equals zero in a float compare but has different bytes, and this test
        // compares bytes.
        if (i % 5 == 0)
            v.pos[1] = -0.0f;
    }
    // The low half of the word holds the store conversion and the high half the load conversion.
    // The unsigned normals row replaces the low three bits, so normals load as U8 and store as S8.
    const KernelCase fast[] = {
        {"FastSkinF32", 4, 0, 1},
        {"FastSkinF32N8", 4, SkinGQRWord(VRX_QUANT_S8, 5), 1},
        {"FastSkinF32N8 of unsigned normals", 4, (SkinGQRWord(VRX_QUANT_U8, 7) & ~7u) | VRX_QUANT_S8, 1},
        {"FastSkinNBTF32", 5, 0, 3},
        {"FastSkinS16", 6, SkinGQRWord(VRX_QUANT_S16, 12), 1},
        {"FastSkinS16 unsigned", 6, SkinGQRWord(VRX_QUANT_U16, 4), 1},
    };
    for (const KernelCase& k : fast)
    {
        SkinBuiltPool fours = BuildSkinPool(verts, k.type, k.gqr);
        const uint32_t size = vrxSkinOutputLayout(k.type, k.gqr).Size;
        if (size == 16) // the pad byte after a byte normal is carried through, whatever it holds
            for (size_t v = 0; v < verts.size(); ++v)
                fours.Source[16 * v + 15] = uint8_t(0x5A ^ v);
        // Copied after the pad bytes are written, so both pools have the same source and differ
        // only in their commands.
        SkinBuiltPool ones = fours;
        ones.Commands = OneVertexOps(fours.Commands);
        // Guards the test itself: if the split added too few words, both runs would use nearly the
        // same passes and agree without proving anything.
        ASSERT_GT(ones.Commands.size(), fours.Commands.size() + 600) << k.name;
        const vrxSkinPool pool = ones.Bind(g_source);
        ASSERT_EQ(vrxSkinPoolFault(&pool, NBONES, nullptr, ones.Extent()), nullptr) << k.name;
        auto a = Run(fours, bones);
        auto b = Run(ones, bones);
        ASSERT_EQ(a->out.size(), b->out.size()) << k.name;
        for (size_t v = 0; v < verts.size(); ++v)
            ASSERT_EQ(std::vector<uint8_t>(a->out.begin() + size * v, a->out.begin() + size * (v + 1)),
                      std::vector<uint8_t>(b->out.begin() + size * v, b->out.begin() + size * (v + 1)))
                << k.name << ", vertex " << v;
    }
}

// ---- the stream check ---------------------------------------------------------------------------------

struct BadStream
{
    const char* name;
    uint16_t type;
    uint32_t gqr;
    const char* fault;
    std::function<void(SkinBuiltPool&, vrxSkinPoolExtent&, int& nbones, vrxVtxInfo*& info)> spoil;
};

// The index of the first command word that holds op (at an op position) in a fast stream.
size_t FastOp(const std::vector<uint16_t>& c, uint16_t op)
{
    for (size_t i = 0; i < c.size();)
    {
        if (c[i] == op)
            return i;
        i += c[i] == 10 || c[i] == 13 ? 1 : 2;
    }
    return c.size();
}

// A pool slot tagged as something other than a vertex pool, for the case where the destination
// index is in range but names the wrong kind of pool.
const vrxPool g_skinSlot = []
{
    vrxPool p{};
    p.Type = 4;
    return p;
}();

// Each row starts from a pool that passes and breaks one thing, so the reported fault can be tied
// to that change. The quantisation rows spoil nothing, because their gqr is the fault.
const BadStream BAD_STREAMS[] = {
    {"not a skin pool", 1, 0, "not a skin pool", [](auto& b, auto&, int&, auto&) { b.Type = 1; }},
    {"simple bone past the bones", 2, 0, "skin bone index out of range",
     [](auto&, auto&, int& n, auto&) { n = 3; }},
    {"fallback bone past the bones", 3, 0, "skin bone index out of range",
     [](auto&, auto&, int& n, auto&) { n = 3; }},
    {"fast bone past the bones", 4, 0, "skin bone index out of range",
     [](auto&, auto&, int& n, auto&) { n = 3; }},
    {"simple stream without its end", 2, 0, "skin command stream runs past its end",
     [](auto& b, auto& e, int&, auto&) { e.CmdWords -= 1; }},
    {"fast stream without its end", 5, 0, "skin command stream runs past its end",
     [](auto& b, auto& e, int&, auto&) { e.CmdWords -= 1; }},
    {"fast stream cut inside an op", 4, 0, "skin command stream runs past its end",
     [](auto& b, auto& e, int&, auto&) { e.CmdWords = uint32_t(FastOp(b.Commands, 12) + 1); }},
    {"fallback commands short of the vertices", 3, 0, "skin command stream runs past its end",
     [](auto& b, auto& e, int&, auto&) { e.CmdWords -= 3; }},
    {"simple source short", 7, 0, "skin source read past its end",
     [](auto& b, auto& e, int&, auto&) { e.SourceBytes = 24 * 10; }},
    {"fallback source short", 3, 0, "skin source read past its end",
     [](auto& b, auto& e, int&, auto&) { e.SourceBytes -= 64; }},
    {"fast load past the source", 6, SkinGQRWord(VRX_QUANT_S16, 12), "skin source read past its end",
     [](auto& b, auto& e, int&, auto&) { e.SourceBytes -= 32; }},
    {"simple weights short", 2, 0, "skin weights read past their end",
     [](auto& b, auto& e, int&, auto&) { e.WeightBytes -= 1; }},
    {"fast weights short", 4, 0, "skin weights read past their end",
     [](auto& b, auto& e, int&, auto&) { e.WeightBytes -= 1; }},
    {"simple output past the vertices", 2, 0, "skin output written past its end",
     [](auto& b, auto&, int&, auto&) { b.NVerts -= 1; }},
    {"fast store past the output", 4, 0, "skin output written past its end",
     [](auto& b, auto&, int&, auto&)
     {
         b.Commands[FastOp(b.Commands, 12) + 1] += 1;
         // At 24 bytes a vertex, four vertices leave 96 bytes of output, room for 3 blocks, while
         // the first store op now asks for one block more than it was built with.
         b.NVerts = 4;
     }},
    {"simple destination index past the vertices", 2, 0, "skin destination index out of range",
     [](auto& b, auto&, int&, auto&) { b.Weights[b.Weights.size() - 2] = 0x7F; }},
    {"fast destination index past the vertices", 5, 0, "skin destination index out of range",
     [](auto& b, auto&, int&, auto&) { b.Weights[b.Weights.size() - 2] = 0x7F; }},
    {"fast load of no blocks", 4, 0, "skin DMA block count out of range",
     [](auto& b, auto&, int&, auto&) { b.Commands[FastOp(b.Commands, 11) + 1] = 0; }},
    {"fast load of more than a buffer", 4, 0, "skin DMA block count out of range",
     [](auto& b, auto&, int&, auto&) { b.Commands[FastOp(b.Commands, 11) + 1] = 129; }},
    {"fast store of no blocks", 4, 0, "skin DMA block count out of range",
     [](auto& b, auto&, int&, auto&) { b.Commands[FastOp(b.Commands, 12) + 1] = 0; }},
    {"fast vertices past their buffer", 4, 0, "skin vertices run past their 4 KB buffer",
     [](auto& b, auto& e, int&, auto&)
     {
         // 100 + 71 = 171 vertices of 24 bytes take 4104 bytes, 8 more than the 4096 of the
         // buffer; 170 would still fit.
         b.Commands.insert(b.Commands.begin(), {4, 100, 5, 71});
         // The extent is measured again because the stream grew; with the old one its tail would
         // lie past the end and another fault could be reported.
         e = b.Extent();
     }},
    {"fast buffer not moved on", 5, 0, "skin vertices run past their 4 KB buffer",
     [](auto& b, auto& e, int&, auto&)
     {
         // Without the first op 13 the next batch carries on behind the vertices already in the
         // buffer. At 48 bytes a vertex one buffer holds 85 of them.
         b.Commands.erase(b.Commands.begin() + FastOp(b.Commands, 13));
         e = b.Extent();
     }},
    {"destination pool past the pools", 2, 0, "skin destination pool out of range",
     [](auto& b, auto&, int&, auto&) { b.DstPool = 1; }},
    {"destination pool without pools", 2, 0, "skin destination pool out of range",
     [](auto& b, auto&, int&, auto& info) { b.DstPool = 0, info = nullptr; }},
    {"destination pool that is a skin pool", 2, 0, "skin destination pool out of range",
     [](auto& b, auto&, int&, auto& info)
     {
         // Static because info still points at it when the lambda has returned and the check runs.
         static vrxVtxInfo skinOnly{1, const_cast<vrxPool*>(&g_skinSlot)};
         b.DstPool = 0, info = &skinOnly;
     }},
    {"fallback vertex of five bones", 3, 0, "skin influence count above four",
     [](auto& b, auto&, int&, auto&) { b.Commands[5] = uint16_t(5 << 8 | (b.Commands[5] & 0xFF)); }},
    {"16-bit kernel over floats", 6, SkinGQRWord(VRX_QUANT_S16, 12) & 0xFFFF,
     "skin quantisation does not fit the vertex format", [](auto&, auto&, int&, auto&) {}},
    {"16-bit kernel storing bytes", 6, (SkinGQRWord(VRX_QUANT_S16, 12) & 0xFFFF0000) | 0x0C06,
     "skin quantisation does not fit the vertex format", [](auto&, auto&, int&, auto&) {}},
    {"byte normals loaded as 16-bit", 4, (SkinGQRWord(VRX_QUANT_S8, 6) & 0xFFFF) | 0x06070000,
     "skin quantisation does not fit the vertex format", [](auto&, auto&, int&, auto&) {}},
};

// Only vrxSkinPoolFault sees the spoiled pools; no kernel runs on them.
TEST_F(VrxSkinTest, StreamCheckRefusesEachKindOfBadStream)
{
    std::vector<SkinVertex> verts = Vertices(400, 12);
    // Brings the bone indices under the count of 6 used below, so the pool passes until it is
    // spoiled.
    for (SkinVertex& v : verts)
        for (int b = 0; b < 4; ++b)
            v.bone[b] = uint8_t(v.bone[b] % 6);
    verts[1].bone[0] = 5; // a run of one bone past the 3 a spoiled count leaves
    for (const BadStream& c : BAD_STREAMS)
    {
        SCOPED_TRACE(c.name);
        // The pool is good before it is spoiled (a quantisation that does not fit is built as such).
        const bool fits = std::string(c.fault) != "skin quantisation does not fit the vertex format";
        // The rows with a bad quantisation are built with a word that suits their type, and c.gqr
        // is put in afterwards.
        const uint32_t buildGqr = fits ? c.gqr : c.type == 6 ? SkinGQRWord(VRX_QUANT_S16, 12) : 0;
        // No pool of type 1 is built: that row starts as type 2 and its spoil changes the type.
        SkinBuiltPool built = BuildSkinPool(verts, c.type == 1 ? 2 : c.type, buildGqr);
        built.PosGQR = c.gqr;
        vrxPool pools[1] = {};
        pools[0].vertex.Type = 1;
        vrxVtxInfo sectionPools{1, pools};
        vrxVtxInfo* info = &sectionPools;
        vrxSkinPoolExtent ext = built.Extent();
        int nbones = 6;
        if (fits)
        {
            vrxSkinPool good = built.Bind(g_source);
            ASSERT_EQ(vrxSkinPoolFault(&good, nbones, info, ext), nullptr);
        }
        c.spoil(built, ext, nbones, info);
        const vrxSkinPool bad = built.Bind(g_source);
        const char* fault = vrxSkinPoolFault(&bad, nbones, info, ext);
        // A null result means the check accepted the pool; the placeholder makes that readable in
        // the failure message.
        EXPECT_STREQ(fault ? fault : "(passes)", c.fault);
    }
}

TEST_F(VrxSkinTest, LoaderCheckRefusesABadPoolWithTheCorruptZoneError)
{
    std::vector<SkinVertex> verts = Vertices(20, 3);
    SkinBuiltPool built = BuildSkinPool(verts, 4, 0);
    const vrxSkinPool pool = built.Bind(g_source);
    // The loader's error names the zone in g_load.filename, a global, so the old value is put back
    // at the end for later tests.
    const char* keep = g_load.filename;
    g_load.filename = "skins";
    // With all twelve bones the pool is good, and the call has to return without an error. With
    // two bones it is bad: vertices 7 to 13 use bones 1 and 4.
    vrxCheckSkinPool(&pool, NBONES, nullptr, built.Extent());
    EXPECT_COM_ERROR(ERR_DROP, "Fastfile for zone 'skins' is corrupt or unreadable.",
                     vrxCheckSkinPool(&pool, 2, nullptr, built.Extent()));
    g_load.filename = keep;
}
} // namespace
