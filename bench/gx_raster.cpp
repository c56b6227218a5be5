// A HUD frame through the host's rasteriser and out as PNG. The frame is the pipe's side of 300 2-D
// commands as the back end's 2-D path sends them (vertex format 7, a material's blend, stage and texture
// per command, a full-screen clear first): letters from a font page in IA8, icons in RGBA8 and RGB5A3
// (flat shapes on a transparent ground, as HUD art is), flat bars untextured, with a display copy at its
// end. Decoding and rasterising it has a design target of 5 ms
// and no peer (the time is printed). The frame writer (the one `--frames-png` runs) is measured against
// libpng writing the same pixels from a plain buffer with the same settings; before any time is printed,
// the two files must decode to the same pixels and to the frame's image. The frame writer is itself
// libpng with those settings, so the two sides run the same encoder: the ratio is the writer's overhead
// over a bare libpng write (its rows taken from the frame image, its error handling), not a speed-up, and
// is printed as such against the bound it must stay within.
#include "host/gx/gx_raster.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_png.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "support/gx_bytes.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int COMMANDS = 300;
constexpr uint32_t FIFO_BYTES = 1u << 20;
constexpr int FONT_SIZE = 256, ICON_SIZE = 64;
// A stage of the rasterised colour and alpha alone, clamped.
constexpr uint32_t kRasterColour = 0xAu | 15u << 4 | 15u << 8 | 15u << 12 | 1u << 19;
constexpr uint32_t kRasterAlpha = 5u << 4 | 7u << 7 | 7u << 10 | 7u << 13 | 1u << 19;

using gxtest::Bytes;

// A texture object loaded through the host command.
void TexObj(Bytes& s, uint8_t format, uint32_t image, uint16_t size, uint8_t filter)
{
    s.U8(GX_CMD_HOST);
    s.U8(GX_HOST_OP_LOAD_TEXOBJ);
    s.U16(36);
    s.U8(0);
    s.U8(format);
    s.U8(GX_CLAMP);
    s.U8(GX_CLAMP);
    for (uint8_t field :
         {uint8_t(0), filter, filter, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
        s.U8(field);
    s.U16(size);
    s.U16(size);
    s.U32(image);
    s.U32(0);
    s.F32(0);
    s.F32(0);
    s.F32(0);
}

uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

struct Frame
{
    std::vector<uint8_t> memory; // the textures
    std::vector<uint8_t> fifo;
};

alignas(32) uint8_t g_fifo[FIFO_BYTES];

void Quad(Bytes& s, float x, float y, float w, float h, uint32_t rgba, float s0, float t0, float s1, float t1)
{
    s.U8(GX_CMD_DRAW_QUADS | 7);
    s.U16(4);
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i)
    {
        s.F32(xs[i]);
        s.F32(ys[i]);
        s.F32(0);
        s.U32(rgba);
        s.F32(ss[i]);
        s.F32(ts[i]);
    }
}

Frame BuildFrame()
{
    Frame f;
    std::mt19937 rng(92);
    const uint32_t fontBytes = FONT_SIZE * FONT_SIZE * 2, iconBytes = ICON_SIZE * ICON_SIZE * 4;
    f.memory.resize(fontBytes + 2 * iconBytes);
    // The font page: white letters of 16 × 16 cells, each a few strokes of full alpha on none (IA8 tiles of
    // 4 × 4 texels, alpha first).
    for (int y = 0; y < FONT_SIZE; ++y)
        for (int x = 0; x < FONT_SIZE; ++x)
        {
            const int cx = x % 16, cy = y % 16, glyph = (y / 16) * 16 + x / 16;
            const bool stroke = (cx >= 3 && cx <= 4 && cy >= 2 && cy <= 13) ||
                                (cy >= 7 && cy <= 8 && cx < 3 + glyph % 10) ||
                                (cy == 2 + glyph % 11 && cx >= 3 && cx <= 12);
            uint8_t* p = f.memory.data() + ((y / 4) * (FONT_SIZE / 4) + x / 4) * 32 + (y % 4 * 4 + x % 4) * 2;
            p[0] = stroke ? 255 : 0;
            p[1] = 255;
        }
    // The icons: a few flat shapes of their own colours over a transparent ground, RGBA8 then RGB5A3.
    for (int icon = 0; icon < 2; ++icon)
        for (int y = 0; y < ICON_SIZE; ++y)
            for (int x = 0; x < ICON_SIZE; ++x)
            {
                const int dx = x - 32, dy = y - 32;
                const bool ring = dx * dx + dy * dy < 900 && dx * dx + dy * dy > 400,
                           bar = y > 28 && y < 36 && x > 8 && x < 56;
                const uint8_t r = ring  ? 230
                                  : bar ? 40
                                        : 0,
                              g = ring  ? 200
                                  : bar ? 220
                                        : 0,
                              b = ring  ? 30
                                  : bar ? 60
                                        : 0;
                const uint8_t a = ring || bar ? 255 : 0;
                const size_t tile = size_t((y / 4) * (ICON_SIZE / 4) + x / 4),
                             i = size_t(y % 4 * 4 + x % 4) * 2;
                if (icon == 0)
                {
                    uint8_t* t = f.memory.data() + fontBytes + tile * 64;
                    t[i] = a;
                    t[i + 1] = r;
                    t[32 + i] = g;
                    t[32 + i + 1] = b;
                }
                else
                {
                    uint8_t* t = f.memory.data() + fontBytes + iconBytes + tile * 32;
                    const uint32_t v =
                        a ? 0x8000u | uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | b >> 3 : 0u;
                    t[i] = uint8_t(v >> 8);
                    t[i + 1] = uint8_t(v);
                }
            }
    const uint32_t gpu = GXHostRegisterGpuRange(f.memory.data(), uint32_t(f.memory.size()), "bench textures");
    const uint32_t font = gpu, icon8 = gpu + fontBytes, icon5 = gpu + fontBytes + iconBytes;

    Bytes s;
    // Format 7: position x, y, z and texture coordinate 0 as floats, colour 0 as RGBA8.
    s.Cp(0x50, 1u << 9 | 1u << 13);
    s.Cp(0x60, 1u);
    s.Cp(0x77, 1u | 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
    s.Cp(0x30, 60u << 6);
    s.Xf(0x0000, {Bits(1), 0, 0, 0, 0, Bits(1), 0, 0, 0, 0, Bits(1), 0});
    s.Xf(0x1020, {Bits(2.0f / 640.0f), Bits(-1.0f), Bits(-2.0f / 480.0f), Bits(1.0f), 0, Bits(-0.5f), 1});
    s.Xf(0x101A, {Bits(320), Bits(-240), Bits(16777215.0f), Bits(662), Bits(582), Bits(16777215.0f)});
    s.Xf(0x1009, {1});
    s.Xf(0x100E, {1});
    s.Xf(0x1010, {1});
    s.Xf(0x103F, {1});
    s.Xf(0x1040, {5u << 7});
    s.Bp(0x20, 342u | 342u << 12);
    s.Bp(0x21, (342u + 479) | (342u + 639) << 12);
    s.Bp(0xF6, 1u << 2);
    s.Bp(0xF7, 2u | 3u << 2);
    s.Bp(0xF3, 7u << 16 | 7u << 19);
    s.Bp(0x40, 1u | 7u << 1);
    // The clear: one untextured opaque quad over the whole frame.
    s.Bp(0x00, 1u | 1u << 4);
    s.Bp(0x28, 0u);
    s.Bp(0xC0, kRasterColour);
    s.Bp(0xC1, kRasterAlpha);
    s.Bp(0x41, 1u << 3 | 1u << 4);
    Quad(s, 0, 0, 640, 480, 0x203040FF, 0, 0, 1, 1);
    for (int c = 0; c < COMMANDS; ++c)
    {
        const int kind = c % 10; // letters of text mostly, then icons and bars
        const uint32_t rgba = (rng() | 0xFF) & 0xFFFFFFFF;
        // Blended by the source's alpha.
        s.Bp(0x41, 1u | 5u << 5 | 4u << 8 | 1u << 3 | 1u << 4);
        if (kind < 7)
        {
            TexObj(s, GX_TF_IA8, font, FONT_SIZE, GX_LINEAR);
            s.Bp(0x30, FONT_SIZE - 1);
            s.Bp(0x31, FONT_SIZE - 1);
            s.Bp(0x28, 1u << 6);
            s.Bp(0xC0, 8u << 8 | 10u << 4 | 15u << 12 | 15u | 1u << 19); // texture × raster
            s.Bp(0xC1, 4u << 10 | 5u << 7 | 7u << 13 | 7u << 4 | 1u << 19);
            const float u = float(rng() % 16) / 16.0f, v = float(rng() % 16) / 16.0f;
            Quad(s, float(rng() % 600), float(rng() % 450), 12, 16, rgba, u, v, u + 1.0f / 16, v + 1.0f / 16);
        }
        else if (kind < 9)
        {
            TexObj(s, kind == 7 ? GX_TF_RGBA8 : GX_TF_RGB5A3, kind == 7 ? icon8 : icon5, ICON_SIZE,
                   GX_LINEAR);
            s.Bp(0x30, ICON_SIZE - 1);
            s.Bp(0x31, ICON_SIZE - 1);
            s.Bp(0x28, 1u << 6);
            s.Bp(0xC0, 8u << 8 | 10u << 4 | 15u << 12 | 15u | 1u << 19);
            s.Bp(0xC1, 4u << 10 | 5u << 7 | 7u << 13 | 7u << 4 | 1u << 19);
            Quad(s, float(rng() % 560), float(rng() % 400), 48, 48, rgba, 0, 0, 1, 1);
        }
        else
        {
            s.Bp(0x28, 0u);
            s.Bp(0xC0, kRasterColour);
            s.Bp(0xC1, kRasterAlpha);
            Quad(s, float(rng() % 400), float(rng() % 460), 200, 8, rgba & 0xFFFFFF80, 0, 0, 1, 1);
        }
    }
    for (int i = 0; i < 31; ++i)
        s.U8(0);
    s.Bp(0x49, 0);
    s.Bp(0x4A, 639u | 479u << 10);
    s.Bp(0x52, 1u << 14);
    f.fifo = s.b;
    return f;
}

Frame& TheFrame()
{
    static Frame* frame = []
    {
        OSInit();
        GXHostResetForTest();
        GXInit(g_fifo, FIFO_BYTES);
        GXHostRasterEnable(true);
        return new Frame(BuildFrame());
    }();
    return *frame;
}

void Rasterise(const Frame& f)
{
    GXHostWriteFifo(f.fifo.data(), f.fifo.size());
    GXFlush();
}

std::string Path(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// The peer: libpng from a plain buffer of rows, with the frame writer's settings.
bool PlainWrite(const char* path, const std::vector<uint8_t>& rgb)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, GX_HOST_EFB_WIDTH, GX_HOST_EFB_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < GX_HOST_EFB_HEIGHT; ++y)
        png_write_row(png, rgb.data() + size_t(y) * GX_HOST_EFB_WIDTH * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

std::vector<uint8_t>& PlainPixels()
{
    static std::vector<uint8_t> pixels;
    return pixels;
}

void BM_DecodeAndRasterise(benchmark::State& state)
{
    Frame& f = TheFrame();
    for (auto _ : state)
        Rasterise(f);
}

void BM_FrameWriter(benchmark::State& state)
{
    const std::string path = Path("bench_gx_raster_frame.png");
    std::string error;
    for (auto _ : state)
        GXHostWritePng(path.c_str(), &GXHostLastFrameImage().rgb[0][0][0], GX_HOST_EFB_WIDTH,
                       GX_HOST_EFB_HEIGHT, GX_HOST_EFB_WIDTH * 3, &error);
}

void BM_PlainLibpng(benchmark::State& state)
{
    const std::string path = Path("bench_gx_raster_plain.png");
    for (auto _ : state)
        PlainWrite(path.c_str(), PlainPixels());
}

BENCHMARK(BM_DecodeAndRasterise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond);

// One frame read to its display copy, both files written, and both decoding to the frame's image.
bool SamePixels()
{
    Frame& f = TheFrame();
    const uint32_t before = GXHostRasterFrameCount();
    Rasterise(f);
    if (GXHostIsFaulted() || GXHostRasterFrameCount() != before + 1 || GXHostRasterDrawCount() == 0)
        return false;
    const GXHostFrameImage& image = GXHostLastFrameImage();
    PlainPixels().assign(&image.rgb[0][0][0], &image.rgb[0][0][0] + sizeof(image.rgb));
    const std::string ours = Path("bench_gx_raster_frame.png"), plain = Path("bench_gx_raster_plain.png");
    std::string error;
    if (!GXHostWritePng(ours.c_str(), &image.rgb[0][0][0], GX_HOST_EFB_WIDTH, GX_HOST_EFB_HEIGHT,
                        GX_HOST_EFB_WIDTH * 3, &error) ||
        !PlainWrite(plain.c_str(), PlainPixels()))
        return false;
    std::vector<uint8_t> a, b;
    int w, h;
    return GXHostReadPng(ours.c_str(), &a, &w, &h, &error) &&
           GXHostReadPng(plain.c_str(), &b, &w, &h, &error) && a == b && a == PlainPixels();
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SamePixels())
    {
        printf("the frame is not read to its display copy, or the two files decode to other pixels: no time "
               "is printed\n");
        return 1;
    }
    printf("%d 2-D commands rasterised; both files decode to the frame's pixels: the writer and plain libpng "
           "agree\n",
           COMMANDS);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Times over repetitions (ms):\n");
    bench::PrintSpread("decode and rasterise one HUD frame", reporter.Time("BM_DecodeAndRasterise"),
                       "under 5 ms");
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintOverheadRatio("the frame writer", "a plain libpng write", "BM_FrameWriter",
                                "BM_PlainLibpng", "at most 1.1");
    benchmark::Shutdown();
    std::filesystem::remove(Path("bench_gx_raster_frame.png"));
    std::filesystem::remove(Path("bench_gx_raster_plain.png"));
    return 0;
}
