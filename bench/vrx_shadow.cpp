// The register shadow on a recorded frame's sets against a baseline that sends every register it touches.
//
// The frame: 480 draws sorted by material (8 materials of one to three TEV stages, in runs of 60 draws)
// and, within a material, by object (a new position matrix and ambient colour every 4 draws); every draw
// sets its material's whole pass, as the back end does per draw surface (TEV stages, generators, konst
// colour, blend and alpha compare, cull, channels), its vertex layout and its mesh's array bases, then
// flushes; the frame opens with viewport, scissor, fog, copy and pixel settings. It is built once through
// the library's own setters with a recorder on the shadow's field rule, which gives each set as its setter
// passed it (slot, field mask, bits) and each flush.
//
// Subject: the sets replayed through the field rule and the flushes through the shadow's flush, the shadow
// kept from frame to frame as in the program. Peer: each set applied to a plain copy of the registers and
// its register sent at once. Both write the pipe's write-gather port and end the frame with a flush of the
// FIFO, so both also pay the pipe's decoding of what they sent. Before timing, one frame of each from the
// same start must leave the same CP, BP and XF registers in the pipe.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int DRAWS = 480;
constexpr int MATERIALS = 8;
constexpr int DRAWS_PER_OBJECT = 4;
constexpr uint32_t FIFO_BYTES = 1u << 20;

// One recorded set, or a flush (bank FLUSH).
struct Op
{
    uint8_t bank;
    uint8_t slot;
    uint32_t mask;
    uint32_t bits;
};
constexpr uint8_t FLUSH = 0xFF;

std::vector<Op>* g_recording;

void Record(vrxRegBank bank, int slot, uint32_t mask, uint32_t bits)
{
    g_recording->push_back({uint8_t(bank), uint8_t(slot), mask, bits});
}

alignas(32) uint8_t g_fifo[FIFO_BYTES];

struct Material
{
    int stages;
    uint64_t blend;
    vrxCullType cull;
    bool lit;
    bool vertexColour;
    GXColor konst;
    uint32_t vcdLo, vcdHi, vatA, vatB, vatC;
};

const Material kMaterials[MATERIALS] = {
    {1,
     uint64_t(GX_BM_NONE) << 40 | GX_ALWAYS << 8,
     VRX_CULL_BACK,
     true,
     false,
     {255, 255, 255, 255},
     0x2A00,
     0x1,
     0x40000A09,
     0x0,
     0x0},
    {2,
     uint64_t(GX_BM_NONE) << 40 | GX_GEQUAL << 8 | 0x80,
     VRX_CULL_BACK,
     true,
     false,
     {200, 180, 160, 255},
     0x2A00,
     0x5,
     0x40000A09,
     0x9,
     0x0},
    {1,
     uint64_t(GX_BM_BLEND) << 40 | uint64_t(4) << 32 | uint64_t(5) << 24 | GX_ALWAYS << 8,
     VRX_CULL_NONE,
     false,
     true,
     {255, 255, 255, 128},
     0x6A00,
     0x1,
     0x40002A09,
     0x0,
     0x0},
    {3,
     uint64_t(GX_BM_NONE) << 40 | GX_ALWAYS << 8,
     VRX_CULL_BACK,
     true,
     false,
     {128, 128, 128, 255},
     0x2A00,
     0x15,
     0x40000A09,
     0x1209,
     0x0},
    {2,
     uint64_t(GX_BM_BLEND) << 40 | uint64_t(1) << 32 | uint64_t(1) << 24 | GX_ALWAYS << 8,
     VRX_CULL_NONE,
     false,
     true,
     {255, 128, 64, 255},
     0x6A00,
     0x5,
     0x40002A09,
     0x9,
     0x0},
    {1,
     uint64_t(GX_BM_NONE) << 40 | GX_GREATER << 8 | 0x40,
     VRX_CULL_FRONT,
     true,
     false,
     {90, 90, 255, 255},
     0x2A00,
     0x1,
     0x40000A09,
     0x0,
     0x0},
    {2,
     uint64_t(GX_BM_NONE) << 40 | GX_ALWAYS << 8,
     VRX_CULL_BACK,
     true,
     true,
     {255, 255, 255, 255},
     0x6A00,
     0x5,
     0x40002A09,
     0x9,
     0x0},
    {3,
     uint64_t(GX_BM_BLEND) << 40 | uint64_t(4) << 32 | uint64_t(5) << 24 | GX_ALWAYS << 8,
     VRX_CULL_NONE,
     true,
     false,
     {40, 60, 80, 255},
     0x2A00,
     0x15,
     0x40000A09,
     0x1209,
     0x0},
};

gpuTexture g_textures[MATERIALS * 3];

void SetMaterial(int m, int object)
{
    const Material& mat = kMaterials[m];
    vrxClearGP();
    for (int s = 0; s < mat.stages; ++s)
    {
        // The back end binds its images' textures itself; they were loaded when first bound.
        gpuTexture& tex = g_textures[m * 3 + s];
        vrxTexMaps[s] = &tex;
        vrxTexSampler[s] = uint8_t(GX_REPEAT | GX_REPEAT << 2 | 1 << 4 | 1 << 5 | 2 << 6);
        uint32_t coord = vrxSetTexCoordIdent(GX_TG_TEX0 + uint32_t(s));
        vrxBeginTevStage();
        vrxSelectTex(uint32_t(s), coord, VRX_COLOR0A0);
        if (s == 0)
        {
            vrxSelectColorKonst(12);
            vrxTevColorMul(VRX_TEVCHAN_TEX, VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
            vrxTevAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
            vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, 0);
        }
        else
        {
            vrxTevColorIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
            vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, s == 2 ? GX_CS_SCALE_2 : GX_CS_SCALE_1, 1, 0);
            vrxTevAlphaCopy(VRX_TEVCHAN_PREV, VRX_TEVCHAN_PREV);
        }
        vrxEndTevStage();
    }
    vrxSetTevKColor(0, mat.konst);
    vrxSetBlendMode(mat.blend, 0);
    VGX::vrxSetColorUpdate(1);
    VGX::vrxSetAlphaUpdate(0);
    VGX::vrxSetZCompLoc(mat.blend >> 8 & 0xFF ? 0 : 1);
    vrxSetCullMode(mat.cull);
    vrxSetNumChans(1);
    uint8_t lightLevel = uint8_t(64 + object * 37 % 160);
    vrxSetChanAmbientColor(0, GXColor{lightLevel, lightLevel, uint8_t(lightLevel / 2 + 40), 255});
    if (mat.vertexColour)
        vrxSetChanMaterialVertex(0);
    else
        vrxSetChanMaterialColor(0, GXColor{255, 255, 255, 255});
    vrxSetChanControl(0, mat.lit, 0x3, GX_DF_CLAMP, GX_AF_NONE);
    vrxPushTevState();
}

void SetGeometry(int m, int draw, int object)
{
    const Material& mat = kMaterials[m];
    SetCPReg(CP_VCD_LO, mat.vcdLo);
    SetCPReg(CP_VCD_HI, mat.vcdHi);
    SetCPReg(CP_VAT_A, mat.vatA);
    SetCPReg(CP_VAT_B, mat.vatB);
    SetCPReg(CP_VAT_C, mat.vatC);
    SetXFReg(XF_INVTXSPEC, mat.vertexColour ? 0x5 : 0x4);
    const uint32_t base = 0x01000000u + uint32_t(draw) * 0x2000u;
    for (int a = 0; a < 4; ++a)
    {
        SetCPReg(CP_ARRAY_BASE + a, base + uint32_t(a) * 0x800u);
        SetCPReg(CP_ARRAY_STRIDE + a, a == 2 ? 4u : 12u);
    }
    const uint32_t posMtx = uint32_t(object % 10) * 3;
    SetCPField(CP_MATIDX_A, 0x3F, posMtx);
    SetXFField(XF_MATIDX_A, 0x3F, posMtx);
}

void FrameSettings()
{
    VGX::vrxSetViewport(0, 0, 640, 456, 0, 1);
    VGX::vrxSetScissor(0, 0, 640, 456);
    VGX::SetFog(GX_FOG_PERSP_LIN, 200, 4000, 4, 8000, GXColor{110, 120, 130, 255});
    VGX::vrxSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    VGX::vrxSetPixelFmt(0, 0);
    VGX::vrxSetDither(0);
    VGX::vrxSetDstAlpha(0, 0);
}

void Flush(std::vector<Op>& ops)
{
    ops.push_back({FLUSH, 0, 0, 0});
    GPCache.Flush();
}

std::vector<Op> RecordFrame()
{
    std::vector<Op> ops;
    g_recording = &ops;
    vrxRegCacheSetHook = Record;
    FrameSettings();
    for (int d = 0; d < DRAWS; ++d)
    {
        int m = d * MATERIALS / DRAWS;
        int object = d / DRAWS_PER_OBJECT;
        SetMaterial(m, object);
        SetGeometry(m, d, object);
        Flush(ops);
    }
    vrxRegCacheSetHook = nullptr;
    g_recording = nullptr;
    return ops;
}

void ResetPipe()
{
    GXHostResetForTest();
    GXInit(g_fifo, FIFO_BYTES);
    vrxRegCacheResetForTest();
}

const std::vector<Op>& TheFrame()
{
    static std::vector<Op>* frame = []
    {
        OSInit();
        for (int i = 0; i < MATERIALS * 3; ++i)
        {
            g_textures[i].Width = uint16_t(32 << (i % 4));
            g_textures[i].Height = uint16_t(32 << (i % 3));
            g_textures[i].Levels = 4;
        }
        ResetPipe();
        vrxTevResetForTest();
        auto* f = new std::vector<Op>(RecordFrame());
        vrxTevResetForTest();
        ResetPipe();
        return f;
    }();
    return *frame;
}

void Shadowed(const std::vector<Op>& ops)
{
    for (const Op& op : ops)
        switch (op.bank)
        {
        case VRX_BANK_CP:
            SetCPField(op.slot, op.mask, op.bits);
            break;
        case VRX_BANK_BP:
            SetBPField(op.slot, op.mask, op.bits);
            break;
        case VRX_BANK_XF:
            SetXFField(op.slot, op.mask, op.bits);
            break;
        default:
            GPCache.Flush();
            break;
        }
    GXFlush();
}

// The peer's copy of the registers, by slot.
uint32_t g_cp[VRX_CP_SLOTS], g_bp[VRX_BP_SLOTS], g_xf[VRX_XF_SLOTS];

void SentAtOnce(const std::vector<Op>& ops)
{
    for (const Op& op : ops)
        switch (op.bank)
        {
        case VRX_BANK_CP:
            g_cp[op.slot] = (g_cp[op.slot] & ~op.mask) | op.bits;
            vrxWriteCP(vrxCPRegIds[op.slot], g_cp[op.slot]);
            break;
        case VRX_BANK_BP:
            g_bp[op.slot] = (g_bp[op.slot] & ~op.mask) | op.bits;
            vrxWriteBP(vrxBPRegIds[op.slot], g_bp[op.slot]);
            break;
        case VRX_BANK_XF:
            g_xf[op.slot] = (g_xf[op.slot] & ~op.mask) | op.bits;
            vrxWriteXF(vrxXFRegIds[op.slot], g_xf[op.slot]);
            break;
        default:
            break;
        }
    GXFlush();
}

uint8_t* WritePointer()
{
    GXFifoObj obj;
    GXGetCPUFifo(&obj);
    return obj.writePtr;
}

// Bytes one frame writes into the FIFO (a frame is far smaller than the ring).
template <typename Run> size_t FrameBytes(Run run)
{
    uint8_t* before = WritePointer();
    run();
    uint8_t* after = WritePointer();
    return size_t((after - before + ptrdiff_t(FIFO_BYTES)) % ptrdiff_t(FIFO_BYTES));
}

size_t g_shadowFirst, g_shadowSteady, g_peerBytes;

void BM_Shadow(benchmark::State& state)
{
    const std::vector<Op>& ops = TheFrame();
    for (auto _ : state)
        Shadowed(ops);
}

void BM_SendEveryRegister(benchmark::State& state)
{
    const std::vector<Op>& ops = TheFrame();
    for (auto _ : state)
        SentAtOnce(ops);
}

BENCHMARK(BM_Shadow);
BENCHMARK(BM_SendEveryRegister);

bool SameRegisters(const GXHostState& a, const GXHostState& b)
{
    return !memcmp(a.cp, b.cp, sizeof(a.cp)) && !memcmp(a.bp, b.bp, sizeof(a.bp)) &&
           !memcmp(a.xf, b.xf, sizeof(a.xf));
}

bool Agree()
{
    const std::vector<Op>& ops = TheFrame();
    ResetPipe();
    g_shadowFirst = FrameBytes([&] { Shadowed(ops); });
    g_shadowSteady = FrameBytes([&] { Shadowed(ops); });
    GXHostState shadow = GXHostGetState();
    bool faulted = GXHostIsFaulted();
    ResetPipe();
    memset(g_cp, 0, sizeof(g_cp));
    memset(g_bp, 0, sizeof(g_bp));
    memset(g_xf, 0, sizeof(g_xf));
    g_peerBytes = FrameBytes([&] { SentAtOnce(ops); });
    SentAtOnce(ops);
    faulted |= GXHostIsFaulted();
    bool same = SameRegisters(shadow, GXHostGetState());
    ResetPipe();
    return same && !faulted;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!Agree())
    {
        printf("the shadow and the peer leave different registers in the pipe: no ratio is printed\n");
        return 1;
    }
    const std::vector<Op>& ops = TheFrame();
    size_t sets = 0;
    for (const Op& op : ops)
        sets += op.bank != FLUSH;
    printf("one frame: %d draws, %zu register sets, %zu flushes\n", DRAWS, sets, ops.size() - sets);
    printf("bytes a frame: shadow %zu (first frame %zu), every register %zu\n", g_shadowSteady, g_shadowFirst,
           g_peerBytes);
    printf("  %-44s %7.3f  goal: at most 0.1\n", "bytes, shadow / every register",
           double(g_shadowSteady) / double(g_peerBytes));
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("shadow / every register", "BM_Shadow", "BM_SendEveryRegister", "at most 0.5");
    benchmark::Shutdown();
    return 0;
}
