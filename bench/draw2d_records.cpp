// A frame's worth of mixed 2-D commands written into the command list and walked, against a plain
// reference writer of the same records.
//
// - Writers: 1,000 records (pictures, rotated pictures, quads, texts, console texts from a ring pool,
//   clears and viewports, in a fixed mix) written by the 2-D writers into the command list, then walked
//   record by record as the back end walks a list. The peer writes the same records from the same
//   arguments into a buffer of its own (the same headers and fields: the pictures' material checks, the
//   colours rounded to bytes, the angle brought into [0, 360), the texts and the ring pool's letters with
//   their terminators), then walks it alike.
// - Draw log: the same list read back by the draw log's reader into text lines; nothing else formats
//   these records, so it has no peer and its time is printed alone.
//
// Before the ratios, both sides write their lists into memory cleared first, and the two lists must be
// equal byte for byte (the bytes no writer fills are left clear on both) and hold the 1,000 records, or
// the benchmark fails (exit code 1). memcpy of the list's bytes is kept as a floor (it writes no record):
// its line is the writers' overhead over moving the bytes, against the design's bound.
#include "core/com_print.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_material_query.h"
#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int RECORD_COUNT = 1000;

std::vector<uint8_t> g_copy;
char g_pool[256];

// The reference writer's list.
struct ReferenceList
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1u << 20);
    int used = 0;
};
ReferenceList g_ref;

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    // The pictures' default material is the disc's, from its graphics defaults.
    SL_Init(SCRIPTINSTANCE_SERVER);
    const std::string path = std::string(BRANDVELL_SAMPLE_DISC_SOURCE) + "/gfx_defaults.ff";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> zone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DB_ResetDatabaseForTest();
    if (zone.empty() || !DB_LoadZoneBytesForTest(zone.data(), zone.size(), "gfx_defaults", 0))
        throw std::runtime_error("the graphics defaults do not load from " + path + ": " + com_errorMessage);
    // As start-up leaves them: the built-in materials kept, the default among them.
    Material_Init();
    R_KeepDrawLogInMemory(true);
    for (int i = 0; i < 256; ++i)
        g_pool[i] = static_cast<char>('a' + i % 26);
}

void WriteRecords()
{
    R_ClearDrawLog();
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    Material* material = const_cast<Material*>(R_DefaultMaterial());
    const float verts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < RECORD_COUNT; ++i)
    {
        const float x = static_cast<float>(i % 640);
        switch (i % 8)
        {
        case 0:
        case 1:
            R_AddCmdDrawStretchPic(x, 10, 32, 32, 0, 0, 1, 1, color, material);
            break;
        case 2:
            R_AddCmdDrawStretchPicRotateXY(x, 20, 16, 16, 0, 0, 1, 1, 45.0f, color, material);
            break;
        case 3:
            R_AddCmdDrawQuadPic(verts, color, material);
            break;
        case 4:
            R_AddCmdDrawText("Ammo 30 / 120", 0x7FFFFFFF, nullptr, x, 400, 1, 1, 0, color, 3);
            break;
        case 5:
            R_AddCmdDrawConsoleText(g_pool, 256, i % 256, 40, nullptr, x, 100, 1, 1, color, 0);
            break;
        case 6:
            R_AddCmdClearScreen(3, color, 1.0f, 0);
            break;
        default:
            R_AddCmdSetViewportValues(0, 0, 640, 480);
            break;
        }
    }
}

// The back end's walk: each record's header, to the list's end.
int WalkRecords()
{
    int records = 0;
    for (int pos = 0; pos < s_cmdList->usedTotal;
         pos += reinterpret_cast<const GfxCmdHeader*>(s_cmdList->cmds + pos)->byteCount)
        ++records;
    return records;
}

// ---- the reference writer --------------------------------------------------------------------------

template <typename Record> Record* RefReserve(uint16_t id, int byteCount = int(sizeof(Record)))
{
    if (g_ref.used + byteCount > int(g_ref.bytes.size()))
        return nullptr;
    auto* header = reinterpret_cast<GfxCmdHeader*>(g_ref.bytes.data() + g_ref.used);
    g_ref.used += byteCount;
    header->id = id;
    header->byteCount = uint16_t(byteCount);
    return reinterpret_cast<Record*>(header);
}

// Each channel to the nearest byte, halves up, clamped (a channel that is no number is 0).
void RefColor(const float* color, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
    {
        float v = color[i] * 255.0f + 0.5f;
        v = v > 0.0f ? v : 0.0f;
        v = v < 255.0f ? v : 255.0f;
        out[i] = uint8_t(v);
    }
}

float RefAngle360(float angle)
{
    const float turns = angle * 0.0027777778f;
    const float r = 360.0f * (turns - std::floor(turns));
    return r - 360.0f >= 0.0f ? r - 360.0f : r;
}

const Material* RefPicMaterial(Material* passed)
{
    const Material* m = passed ? passed : R_DefaultMaterial();
    if ((Material_HasFogableTechnique(m) && !Material_IsDefault(m)) || Material_UsesDepthBuffer(m))
        return R_DefaultMaterial();
    return m;
}

GfxCmdDrawText2D* RefText(int letters, float x, float y, float xScale, float yScale, float rotation,
                          const float* color, int maxChars, int style)
{
    auto* cmd = RefReserve<GfxCmdDrawText2D>(RC_DRAW_TEXT_2D, TEXT_RECORD_FIXED_BYTES + ((letters + 4) & ~3));
    if (!cmd)
        return nullptr;
    cmd->x = x;
    cmd->y = y;
    cmd->rotation = rotation;
    cmd->font = nullptr;
    cmd->xScale = xScale;
    cmd->yScale = yScale;
    RefColor(color, cmd->color.array);
    cmd->maxChars = maxChars;
    cmd->renderFlags = style == 3 ? TEXT_RENDERFLAG_DROPSHADOW : 0;
    return cmd;
}

void ReferenceRecords()
{
    g_ref.used = 0;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    Material* material = const_cast<Material*>(R_DefaultMaterial());
    const float verts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    static const char ammo[] = "Ammo 30 / 120";
    for (int i = 0; i < RECORD_COUNT; ++i)
    {
        const float x = static_cast<float>(i % 640);
        switch (i % 8)
        {
        case 0:
        case 1:
        {
            const Material* drawn = RefPicMaterial(material);
            auto* cmd = RefReserve<GfxCmdStretchPic>(Material_IsCinematic(drawn) ? RC_BINK : RC_STRETCH_PIC);
            if (!cmd)
                break;
            cmd->material = drawn;
            cmd->x = x, cmd->y = 10, cmd->w = 32, cmd->h = 32;
            cmd->s0 = 0, cmd->t0 = 0, cmd->s1 = 1, cmd->t1 = 1;
            RefColor(color, cmd->color.array);
            break;
        }
        case 2:
            if (auto* cmd = RefReserve<GfxCmdStretchPicRotateXY>(RC_STRETCH_PIC_ROTATE_XY))
            {
                cmd->material = material;
                cmd->x = x, cmd->y = 20, cmd->w = 16, cmd->h = 16;
                cmd->s0 = 0, cmd->t0 = 0, cmd->s1 = 1, cmd->t1 = 1;
                RefColor(color, cmd->color.array);
                cmd->rotation = RefAngle360(45.0f);
            }
            break;
        case 3:
            if (auto* cmd = RefReserve<GfxCmdDrawQuadPic>(RC_DRAW_QUAD_PIC))
            {
                cmd->material = material;
                std::memcpy(cmd->verts, verts, sizeof(cmd->verts));
                RefColor(color, cmd->color.array);
            }
            break;
        case 4:
            if (GfxCmdDrawText2D* cmd = RefText(int(sizeof(ammo) - 1), x, 400, 1, 1, 0, color, 0x7FFFFFFF, 3))
                std::memcpy(R_TextRecordText(cmd), ammo, sizeof(ammo));
            break;
        case 5:
        {
            constexpr int count = 40;
            if (GfxCmdDrawText2D* cmd = RefText(count, x, 100, 1, 1, 0, color, 0x7FFFFFFF, 0))
            {
                char* letters = R_TextRecordText(cmd);
                for (int k = 0; k < count; ++k)
                    letters[k] = g_pool[(i % 256 + k) % 256];
                letters[count] = 0;
            }
            break;
        }
        case 6:
            if (auto* cmd = RefReserve<GfxCmdClearScreen>(RC_CLEAR_SCREEN))
            {
                cmd->whichToClear = 3;
                cmd->stencil = 0;
                cmd->depth = 1.0f;
                std::memcpy(cmd->color, color, sizeof(cmd->color));
            }
            break;
        default:
            if (auto* cmd = RefReserve<GfxCmdSetViewport>(RC_SET_VIEWPORT))
                cmd->viewport = {0, 0, 640, 480};
            break;
        }
    }
}

int WalkReference()
{
    int records = 0;
    for (int pos = 0; pos < g_ref.used;
         pos += reinterpret_cast<const GfxCmdHeader*>(g_ref.bytes.data() + pos)->byteCount)
        ++records;
    return records;
}

void BM_ReferenceWriteAndWalk(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        ReferenceRecords();
        benchmark::DoNotOptimize(WalkReference());
    }
}

void BM_WriteAndWalk(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        WriteRecords();
        benchmark::DoNotOptimize(WalkRecords());
    }
}

void BM_DrawLog(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        WriteRecords();
        benchmark::DoNotOptimize(R_DrawLog().size());
    }
}

void BM_PeerMemcpy(benchmark::State& state)
{
    SetUpOnce();
    WriteRecords();
    g_copy.resize(static_cast<size_t>(s_cmdList->usedTotal));
    for (auto _ : state)
    {
        memcpy(g_copy.data(), s_cmdList->cmds, g_copy.size());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_WriteAndWalk);
BENCHMARK(BM_ReferenceWriteAndWalk);
BENCHMARK(BM_DrawLog);
BENCHMARK(BM_PeerMemcpy);

// Both lists written over cleared memory, so that the bytes no writer fills compare equal; then the two
// lists compared byte for byte.
bool SameBytes()
{
    SetUpOnce();
    WriteRecords();
    const int used = s_cmdList->usedTotal;
    std::memset(s_cmdList->cmds, 0, size_t(used));
    WriteRecords();
    if (WalkRecords() != RECORD_COUNT)
    {
        printf("the list holds %d records, not %d\n", WalkRecords(), RECORD_COUNT);
        return false;
    }
    std::memset(g_ref.bytes.data(), 0, g_ref.bytes.size());
    ReferenceRecords();
    if (WalkReference() != RECORD_COUNT || g_ref.used != s_cmdList->usedTotal)
    {
        printf("the writers' list holds %d bytes, the reference's %d bytes in %d records\n",
               s_cmdList->usedTotal, g_ref.used, WalkReference());
        return false;
    }
    for (int pos = 0; pos < g_ref.used;
         pos += reinterpret_cast<const GfxCmdHeader*>(g_ref.bytes.data() + pos)->byteCount)
    {
        const auto* ours = reinterpret_cast<const GfxCmdHeader*>(s_cmdList->cmds + pos);
        const auto* ref = reinterpret_cast<const GfxCmdHeader*>(g_ref.bytes.data() + pos);
        if (ours->id != ref->id || ours->byteCount != ref->byteCount ||
            std::memcmp(ours, ref, ref->byteCount) != 0)
        {
            printf(
                "the record at byte %d differs: the writers' id %u of %u bytes, the reference's id %u of %u "
                "bytes\n",
                pos, ours->id, ours->byteCount, ref->id, ref->byteCount);
            return false;
        }
    }
    g_copy.assign(s_cmdList->cmds, s_cmdList->cmds + s_cmdList->usedTotal);
    printf("%d records, %zu bytes: the writers' list and the reference's agree byte for byte\n", RECORD_COUNT,
           g_copy.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameBytes())
        return 1;
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nratio to the reference writer over paired repetitions:\n");
    reporter.PrintRatio("written and walked / reference writer", "BM_WriteAndWalk",
                        "BM_ReferenceWriteAndWalk", "<= 1.0");
    printf("against the floor of copying the list's bytes:\n");
    reporter.PrintOverheadRatio("writing and walking", "memcpy of the bytes (a floor)", "BM_WriteAndWalk",
                                "BM_PeerMemcpy", "at most 3");
    printf("no peer: the list written and read into the draw log, microseconds a frame:\n");
    bench::Spread log = reporter.Time("BM_DrawLog");
    for (double* v : {&log.min, &log.median, &log.max})
        *v /= 1000.0;
    bench::PrintSpread("written and read into the draw log (us)", log);
    benchmark::Shutdown();
    return 0;
}
