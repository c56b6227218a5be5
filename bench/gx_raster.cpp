// The host's rasteriser against its design targets and against Mesa.
//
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
//
// The 3-D pair: recorded frames of the yard (the fight, the tank, the helicopter, the pool; recorded at
// build time by tools/gx_yard_record.cpp, which plays each scene from the disc's controller scripts) and a
// generated frame of the same kinds of draw, each replayed through the pipe (its bytes decoded and
// rasterised), against Mesa's OSMesa drawing the same triangles: llvmpipe rasterising on the calling
// thread (LP_NUM_THREADS=0) in this process, softpipe in a child process of this program, since OSMesa
// takes its driver once, at its first context. The peer is handed what the pipe decoded: each draw's
// vertices through its position matrix, projection and viewport into clip space, their colours and
// texture coordinates from the pipe's own transform unit, the textures its stages sample decoded to RGBA8
// by the pipe's texel decoder, under the fixed-function state matching the draw's registers (every stage's
// texture modulating the vertex colour, the depth test and writes, blending or the logic operation, the
// write masks, the alpha compare, the cull mode, the scissor), and each copy's clear. That set-up is taken
// before timing; the pipe's time holds its decoding and its own transform.
//
// Before any time is printed the sides must agree on the pixels each frame covers: the frame drawn once
// more with every draw adding the same small step to the pixels it writes, over black, depth tested as
// recorded (the pipe's bytes re-encoded so, the peer's state set so), so that the display copy's image
// counts the draws that wrote each pixel; the pixels whose counts differ may be at most 0.5 % of those
// either side wrote, and a yard frame must hold draws in perspective. Goals: the pipe no slower than
// llvmpipe on one thread, at least five times faster than softpipe, and a frame under a quarter of its
// 33 ms. A frame whose sides disagree prints no time and fails the benchmark (exit code 1).
#include "host/gx/gx_raster.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_png.h"
#include "host/gx/gx_texdecode.h"
#include "host/gx/gx_xf.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "support/gx_bytes.h"
#include "tools/gx_frame_record.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace
{
constexpr int COMMANDS = 300;
// Room for the largest draw of a recorded frame as one command.
constexpr uint32_t FIFO_BYTES = 16u << 20;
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

// The pipe as both parts replay through it: immediate progress on this thread, the rasteriser on.
void StartPipe()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    OSInit();
    GXHostResetForTest();
    GXInit(g_fifo, FIFO_BYTES);
    GXHostRasterEnable(true);
}

Frame& TheFrame()
{
    static Frame* frame = []
    {
        StartPipe();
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

// The pipe's registers as the frame first found them, which the 3-D frames interleaved with it change.
const std::vector<uint8_t>& StartState()
{
    static const GXHostState zero = {};
    static const std::vector<uint8_t> bytes = gxrec::EncodeState(zero);
    return bytes;
}

void BM_DecodeAndRasterise(benchmark::State& state)
{
    Frame& f = TheFrame();
    GXHostWriteFifo(StartState().data(), StartState().size());
    GXFlush();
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

// ---- the 3-D pair ------------------------------------------------------------------------------------

namespace
{
namespace scene3d
{
constexpr int W = GX_HOST_EFB_WIDTH, H = GX_HOST_EFB_HEIGHT;
constexpr float SCREEN_ORIGIN = 342.0f;
constexpr float DEPTH_UNITS = 16777215.0f;
// The share of the pixels either side covers by which the two sides' coverage may differ.
constexpr double COVERAGE_TOLERANCE = 0.005;
// The pipe takes a triangle wound clockwise on the screen as front-facing; the cull mode's value 1
// culls the back-facing ones, 2 the front-facing ones.
constexpr GLenum FRONT_FACE = GL_CW;
constexpr int UNITS = 8; // OSMesa's fixed-function texture units; one a stage that samples a texture

const char* const YARD_SCENES[] = {"fight", "tank", "helicopter", "pool"};
constexpr int YARD_SCENE_COUNT = int(std::size(YARD_SCENES));

// ---- the peer's form of a frame ------------------------------------------------------------------------

// A texture as the peer samples it: its levels decoded to RGBA8 by the pipe's own texel decoder, with the
// sampler's wrap modes, filters and level-of-detail range.
struct PeerTexture
{
    std::vector<std::vector<uint8_t>> levels;
    std::vector<std::pair<int, int>> sizes;
    GLint wrapS, wrapT, minFilter, magFilter;
    float minLod, maxLod, lodBias;
};

// The fixed-function state of one draw, matched to the pipe's registers.
struct PeerState
{
    uint8_t cull; // the pipe's cull mode: 0 none, 1 the back-facing, 2 the front-facing, 3 every triangle
    GLint scissor[4];
    float depthRange[2];
    bool depthTest, depthMask;
    GLenum depthFunc;
    uint8_t blend; // 0 none, 1 factors, 2 subtract, 3 logic operation
    GLenum blendSrc, blendDst, logicOp;
    bool colorMask, alphaMask;
    bool alphaTest;
    GLenum alphaFunc;
    float alphaRef;
    float lineWidth, pointSize;
    int units;
    int texture[UNITS]; // index in PeerFrame::textures, −1 for a stage whose texture is not read
};

struct PeerDraw
{
    GLenum mode;
    GLint first;
    GLsizei count;
    PeerState state;
};

// A copy: the display copy (at which the frame's image is taken) or one to a texture, with the clear of
// its rectangle.
struct PeerCopy
{
    bool display;
    bool clear;
    int rect[4]; // left, top, width, height
    float color[4];
    double depth;
};

struct PeerFrame
{
    std::vector<float> clip;       // x, y, z, w a vertex, in the peer's clip space
    std::vector<float> color;      // r, g, b, a from 0 to 1
    std::vector<float> tex[UNITS]; // s, t, 0, q a vertex; empty for a unit no draw uses
    std::vector<PeerDraw> draws;
    std::vector<PeerCopy> copies;
    std::vector<std::pair<bool, uint32_t>> events; // a draw (true) or a copy, by index, in order
    std::vector<PeerTexture> textures;
};

GLenum CompareOf(uint32_t func)
{
    static const GLenum funcs[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return funcs[func & 7];
}

GLenum FactorOf(uint32_t f, bool source)
{
    switch (f & 7)
    {
    case 0:
        return GL_ZERO;
    case 1:
        return GL_ONE;
    case 2:
        return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case 3:
        return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case 4:
        return GL_SRC_ALPHA;
    case 5:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 6:
        return GL_DST_ALPHA;
    default:
        return GL_ONE_MINUS_DST_ALPHA;
    }
}

GLenum LogicOpOf(uint32_t op)
{
    static const GLenum ops[16] = {
        GL_CLEAR, GL_AND,   GL_AND_REVERSE, GL_COPY,       GL_AND_INVERTED,  GL_NOOP,        GL_XOR,  GL_OR,
        GL_NOR,   GL_EQUIV, GL_INVERT,      GL_OR_REVERSE, GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
    return ops[op & 15];
}

GLint WrapOf(uint8_t mode)
{
    return mode == GX_REPEAT ? GL_REPEAT : mode == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
}

float XfFloat(const GXHostState& s, int reg)
{
    float f;
    memcpy(&f, &s.xf[reg], 4);
    return f;
}

float MemFloat(const GXHostState& s, uint32_t word)
{
    float f;
    memcpy(&f, &s.xfMemory[word], 4);
    return f;
}

// The texture map `m` of `s` as the peer's texture, decoded from the GPU memory as it stands.
PeerTexture DecodeTexture(const GXHostTexMap& m)
{
    PeerTexture t = {};
    t.wrapS = WrapOf(m.wrapS);
    t.wrapT = WrapOf(m.wrapT);
    t.magFilter = m.magFilt == GX_NEAR ? GL_NEAREST : GL_LINEAR;
    t.minLod = m.minLod;
    t.maxLod = m.maxLod;
    t.lodBias = m.lodBias;
    uint32_t toEnd = 0;
    const auto* image = static_cast<const uint8_t*>(GXHostHostSpan(m.image, &toEnd));
    const bool mips = m.mipmap && m.minFilt >= GX_NEAR_MIP_NEAR;
    if (image && GXHostTexFormatKnown(m.format) && m.width > 0 && m.height > 0)
    {
        const uint32_t bytes =
            std::min(toEnd, GXGetTexBufferSize(m.width, m.height, m.format, mips ? 1 : 0, 16));
        const GXHostTexture base = {image, bytes, m.width, m.height, m.format, m.wrapS, m.wrapT};
        GXHostTexture level;
        for (uint32_t l = 0; (l == 0 || mips) && GXHostTexLevel(base, l, &level); ++l)
        {
            std::vector<uint8_t> rgba(size_t(level.width) * level.height * 4);
            for (uint32_t y = 0; y < level.height; ++y)
                for (uint32_t x = 0; x < level.width; ++x)
                {
                    const GXColor c = GXHostDecodeTexel(level, x, y);
                    uint8_t* p = &rgba[(size_t(y) * level.width + x) * 4];
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                }
            t.levels.push_back(std::move(rgba));
            t.sizes.push_back({level.width, level.height});
        }
    }
    if (t.levels.empty())
    {
        // A texture the decoder does not read samples as white on both sides.
        t.levels.push_back({255, 255, 255, 255});
        t.sizes.push_back({1, 1});
    }
    static const GLint minFilters[6] = {GL_NEAREST,
                                        GL_LINEAR,
                                        GL_NEAREST_MIPMAP_NEAREST,
                                        GL_LINEAR_MIPMAP_NEAREST,
                                        GL_NEAREST_MIPMAP_LINEAR,
                                        GL_LINEAR_MIPMAP_LINEAR};
    const uint32_t min = m.minFilt < 6 ? uint32_t(m.minFilt) : uint32_t(GX_LINEAR);
    t.minFilter = t.levels.size() > 1 ? minFilters[min]
                                      : (min == GX_NEAR || min == 2 || min == 4 ? GL_NEAREST : GL_LINEAR);
    return t;
}

// What identifies a texture the frame's draws sample, so that each is decoded once.
struct TextureKey
{
    uint32_t image, tlut;
    uint16_t width, height;
    uint8_t format, wrapS, wrapT, mipmap, minFilt, magFilt;
    uint32_t lods[3];
    auto operator<=>(const TextureKey&) const = default;
};

PeerState StateOf(const GXHostState& s)
{
    PeerState st = {};
    st.cull = uint8_t(s.bp[0x00] >> 14 & 3);
    // The scissor, less the screen's origin and the scissor offset, within the frame.
    const int offX = s.scissorOffset[0], offY = s.scissorOffset[1];
    const uint32_t tl = s.bp[0x20], br = s.bp[0x21];
    const int x0 = std::max(0, int(tl >> 12 & 0x7FF) - 342 - offX),
              y0 = std::max(0, int(tl & 0x7FF) - 342 - offY);
    const int x1 = std::min(W, int(br >> 12 & 0x7FF) - 342 + 1 - offX),
              y1 = std::min(H, int(br & 0x7FF) - 342 + 1 - offY);
    st.scissor[0] = x0;
    st.scissor[1] = H - std::max(y0, y1);
    st.scissor[2] = std::max(0, x1 - x0);
    st.scissor[3] = std::max(0, y1 - y0);
    // The viewport's depth, z / w · scale + offset in units of the 24-bit buffer, as the range of GL's
    // window depth.
    const float zScale = XfFloat(s, 0x1C), zOffset = XfFloat(s, 0x1F);
    st.depthRange[0] = (zOffset - zScale) / DEPTH_UNITS;
    st.depthRange[1] = zOffset / DEPTH_UNITS;
    const uint32_t zmode = s.bp[0x40];
    st.depthTest = zmode & 1;
    st.depthFunc = CompareOf(zmode >> 1);
    st.depthMask = st.depthTest && (zmode >> 4 & 1);
    const uint32_t bm = s.bp[0x41];
    st.blend = (bm & 1) ? ((bm >> 11 & 1) ? 2 : 1) : (bm >> 1 & 1) ? 3 : 0;
    st.blendSrc = FactorOf(bm >> 8, true);
    st.blendDst = FactorOf(bm >> 5, false);
    st.logicOp = LogicOpOf(bm >> 12);
    st.colorMask = bm >> 3 & 1;
    st.alphaMask = bm >> 4 & 1;
    // GL has one alpha comparison: the one of the pair that can fail.
    const uint32_t ac = s.bp[0xF3];
    const uint32_t f0 = ac >> 16 & 7, f1 = ac >> 19 & 7, op = ac >> 22 & 3;
    const bool first = f1 == 7 || op != 0 || f0 != 7;
    const uint32_t func = first ? f0 : f1, ref = first ? (ac & 255) : (ac >> 8 & 255);
    st.alphaTest = func != 7 && !(op == 1 && (f0 == 7 || f1 == 7));
    st.alphaFunc = CompareOf(func);
    st.alphaRef = float(ref) / 255.0f;
    // Widths in sixths of a pixel.
    st.lineWidth = std::max(1.0f, float(s.bp[0x22] & 255) / 6.0f);
    st.pointSize = std::max(1.0f, float(s.bp[0x22] >> 8 & 255) / 6.0f);
    return st;
}

// One draw of the decoded log into the peer's frame: its vertices through the position matrix, the
// projection and the viewport into the peer's clip space, their colours and coordinates from the pipe's
// transform unit.
void AddDraw(const GXHostCommand& c, const GXHostState& s, std::span<const GXHostVertex> vertices,
             std::map<TextureKey, int>* textureIndex, PeerFrame* f)
{
    if (vertices.empty() || !(vertices[0].present & GX_HOST_VTX_POS))
        return;
    PeerDraw d = {};
    d.state = StateOf(s);
    GXHostXfSetup xf;
    GXHostXfBeginDraw(s, &xf);
    // The stages that sample a texture, one unit each, with their coordinates' scale from the pipe's
    // texels per unit to GL's texture size.
    const int stages = int(s.bp[0x00] >> 10 & 15) + 1;
    int coordOf[UNITS];
    float scale[UNITS][2];
    for (int st = 0; st < stages && d.state.units < UNITS; ++st)
    {
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        if (!(order >> 6 & 1))
            continue;
        const GXHostTexMap& m = s.texMaps[order & 7];
        const int n = int(order >> 3 & 7);
        if (!m.loaded || m.width == 0 || m.height == 0)
            continue;
        const TextureKey key = {m.image,
                                m.tlutName < GX_HOST_TLUTS ? s.tluts[m.tlutName].lut : 0u,
                                m.width,
                                m.height,
                                m.format,
                                m.wrapS,
                                m.wrapT,
                                m.mipmap,
                                m.minFilt,
                                m.magFilt,
                                {std::bit_cast<uint32_t>(m.minLod), std::bit_cast<uint32_t>(m.maxLod),
                                 std::bit_cast<uint32_t>(m.lodBias)}};
        auto it = textureIndex->find(key);
        if (it == textureIndex->end())
        {
            it = textureIndex->emplace(key, int(f->textures.size())).first;
            f->textures.push_back(DecodeTexture(m));
        }
        const int u = d.state.units++;
        d.state.texture[u] = it->second;
        coordOf[u] = n;
        scale[u][0] = float((s.bp[0x30 + 2 * n] & 0xFFFF) + 1) / float(m.width);
        scale[u][1] = float((s.bp[0x31 + 2 * n] & 0xFFFF) + 1) / float(m.height);
    }
    for (int u = d.state.units; u < UNITS; ++u)
        d.state.texture[u] = -1;
    const uint32_t order0 = s.bp[0x28];
    const int channel = (order0 >> 7 & 7) < 2 ? int(order0 >> 7 & 7) : 0;

    const float proj[6] = {XfFloat(s, 0x20), XfFloat(s, 0x21), XfFloat(s, 0x22),
                           XfFloat(s, 0x23), XfFloat(s, 0x24), XfFloat(s, 0x25)};
    const bool perspective = s.xf[0x26] == 0;
    const float vx = XfFloat(s, 0x1A), vy = XfFloat(s, 0x1B);
    const float ox = XfFloat(s, 0x1D) - SCREEN_ORIGIN - float(s.scissorOffset[0]);
    const float oy = XfFloat(s, 0x1E) - SCREEN_ORIGIN - float(s.scissorOffset[1]);
    auto push = [&](const GXHostVertex& v)
    {
        const uint32_t base = uint32_t(v.posMtx & 63) * 4;
        float eye[3];
        for (int r = 0; r < 3; ++r)
            eye[r] = MemFloat(s, base + 4 * r) * v.pos[0] + MemFloat(s, base + 4 * r + 1) * v.pos[1] +
                     MemFloat(s, base + 4 * r + 2) * v.pos[2] + MemFloat(s, base + 4 * r + 3);
        float cx, cy, cz, cw;
        if (perspective)
        {
            cx = proj[0] * eye[0] + proj[1] * eye[2];
            cy = proj[2] * eye[1] + proj[3] * eye[2];
            cz = proj[4] * eye[2] + proj[5];
            cw = -eye[2];
        }
        else
        {
            cx = proj[0] * eye[0] + proj[1];
            cy = proj[2] * eye[1] + proj[3];
            cz = proj[4] * eye[2] + proj[5];
            cw = 1.0f;
        }
        // The frame's pixel x = cx / cw · vx + ox (y likewise, downward), GL's x from −1 at the left edge to
        // 1 at the right, y from −1 at the bottom; the pipe's depth runs from −w at the near plane to 0 at
        // the far one, GL's from −w to w.
        f->clip.push_back((cx * vx + ox * cw) / (0.5f * float(W)) - cw);
        f->clip.push_back(cw - (cy * vy + oy * cw) / (0.5f * float(H)));
        f->clip.push_back(2.0f * cz + cw);
        f->clip.push_back(cw);
        GXHostXfOut out;
        GXHostXfVertex(xf, v, &out);
        for (int k = 0; k < 4; ++k)
            f->color.push_back(out.color[channel][k] / 255.0f);
        for (int u = 0; u < UNITS; ++u)
        {
            if (u >= d.state.units)
            {
                if (!f->tex[u].empty())
                    f->tex[u].insert(f->tex[u].end(), {0.0f, 0.0f, 0.0f, 1.0f});
                continue;
            }
            if (f->tex[u].size() < f->color.size() - 4)
                f->tex[u].resize(f->color.size() - 4, 0.0f);
            const float* st = out.tex[coordOf[u]];
            f->tex[u].insert(f->tex[u].end(), {st[0] * scale[u][0], st[1] * scale[u][1], 0.0f, st[2]});
        }
    };
    d.first = GLint(f->color.size() / 4);
    const uint32_t kind = c.value & 0xF8;
    if (kind == GX_CMD_DRAW_QUADS)
    {
        // Each quad as the pipe splits it: (0, 1, 2) and (0, 2, 3).
        d.mode = GL_TRIANGLES;
        for (size_t q = 0; q + 4 <= vertices.size(); q += 4)
            for (int k : {0, 1, 2, 0, 2, 3})
                push(vertices[q + size_t(k)]);
    }
    else
    {
        d.mode = kind == GX_CMD_DRAW_TRIANGLES        ? GL_TRIANGLES
                 : kind == GX_CMD_DRAW_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP
                 : kind == GX_CMD_DRAW_TRIANGLE_FAN   ? GL_TRIANGLE_FAN
                 : kind == GX_CMD_DRAW_LINES          ? GL_LINES
                 : kind == GX_CMD_DRAW_LINE_STRIP     ? GL_LINE_STRIP
                                                      : GL_POINTS;
        for (const GXHostVertex& v : vertices)
            push(v);
    }
    d.count = GLsizei(f->color.size() / 4) - d.first;
    for (int u = 0; u < UNITS; ++u)
        if (!f->tex[u].empty() && f->tex[u].size() < f->color.size())
            f->tex[u].resize(f->color.size(), 0.0f);
    if (d.count == 0)
        return;
    f->events.push_back({true, uint32_t(f->draws.size())});
    f->draws.push_back(d);
}

// The peer's frame from the pipe's log of a frame: its draws with the state at each, its copies with the
// BP registers as the loads before them leave them.
PeerFrame PeerFrameOf(std::span<const GXHostCommand> log)
{
    PeerFrame f;
    std::map<TextureKey, int> textureIndex;
    uint32_t bp[256] = {};
    for (const GXHostCommand& c : log)
    {
        if (c.kind == GX_HOST_KIND_BP)
        {
            bp[c.address & 255] = c.value;
            if (c.address != 0x52)
                continue;
            PeerCopy copy = {};
            copy.display = c.value >> 14 & 1;
            copy.clear = c.value >> 11 & 1;
            copy.rect[0] = int(bp[0x49] & 0x3FF);
            copy.rect[1] = int(bp[0x49] >> 10 & 0x3FF);
            copy.rect[2] = int(bp[0x4A] & 0x3FF) + 1;
            copy.rect[3] = int(bp[0x4A] >> 10 & 0x3FF) + 1;
            copy.color[0] = float(bp[0x4F] & 255) / 255.0f;
            copy.color[1] = float(bp[0x50] >> 8 & 255) / 255.0f;
            copy.color[2] = float(bp[0x50] & 255) / 255.0f;
            copy.color[3] = float(bp[0x4F] >> 8 & 255) / 255.0f;
            copy.depth = double(bp[0x51] & 0xFFFFFF) / double(DEPTH_UNITS);
            f.events.push_back({false, uint32_t(f.copies.size())});
            f.copies.push_back(copy);
        }
        else if (c.kind == GX_HOST_KIND_DRAW)
        {
            const GXHostState* s = GXHostGetDrawState(c);
            if (s)
                AddDraw(c, *s, GXHostGetVertices(c), &textureIndex, &f);
        }
    }
    return f;
}

// ---- OSMesa ---------------------------------------------------------------------------------------------

// How many of a frame's draws wrote each pixel of the display copy's image (up to 31), one byte a pixel,
// rows top to bottom.
using Coverage = std::vector<uint8_t>;
constexpr int MAX_DRAWS_COUNTED = 31;

// The draws a pixel's colour channel counts in the coverage variant.
uint8_t DrawsOf(uint8_t channel)
{
    return uint8_t(std::min(int(channel) / gxrec::COVERAGE_STEP, MAX_DRAWS_COUNTED));
}

class OsMesaPeer
{
  public:
    ~OsMesaPeer()
    {
        if (context_)
            OSMesaDestroyContext(context_);
    }

    // A context of the driver GALLIUM_DRIVER names, drawing into 640 × 480 RGBA with 24-bit depth.
    bool Start(std::string* error)
    {
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        buffer_.assign(size_t(W) * H * 4, 0);
        if (!context_ || !OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, W, H))
        {
            *error = "OSMesa gives no context";
            return false;
        }
        // Row 0 of the buffer is the top of the image, as in the frame.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glEnable(GL_SCISSOR_TEST);
        glFrontFace(FRONT_FACE);
        glShadeModel(GL_SMOOTH);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int u = 0; u < UNITS; ++u)
        {
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glActiveTexture(GL_TEXTURE0);
        return glGetError() == GL_NO_ERROR;
    }

    const std::string& Renderer() const { return renderer_; }

    // The frame's textures as texture objects of this context.
    void Upload(const PeerFrame& f, std::vector<GLuint>* names)
    {
        names->assign(f.textures.size(), 0);
        if (names->empty())
            return;
        glGenTextures(GLsizei(names->size()), names->data());
        glActiveTexture(GL_TEXTURE0);
        for (size_t i = 0; i < f.textures.size(); ++i)
        {
            const PeerTexture& t = f.textures[i];
            glBindTexture(GL_TEXTURE_2D, (*names)[i]);
            for (size_t l = 0; l < t.levels.size(); ++l)
                glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, t.sizes[l].first, t.sizes[l].second, 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, t.levels[l].data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels.size()) - 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, t.minLod);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, t.maxLod);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, t.lodBias);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The frame drawn once, to its end (glFinish). With `coverage`, every draw adds the coverage variant's
    // step to the pixels it writes and every clear is black, as the pipe's bytes of that variant have it,
    // and the display copy's image is counted into `*covered`.
    void Replay(const PeerFrame& f, const std::vector<GLuint>& names, bool coverage, Coverage* covered)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(4, GL_FLOAT, 0, f.clip.data());
        if (coverage)
        {
            glDisableClientState(GL_COLOR_ARRAY);
            const float step = float(gxrec::COVERAGE_STEP) / 255.0f;
            glColor4f(step, step, step, 1.0f);
        }
        else
        {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, f.color.data());
        }
        for (int u = 0; u < UNITS; ++u)
        {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
            if (!f.tex[u].empty())
                glTexCoordPointer(4, GL_FLOAT, 0, f.tex[u].data());
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glDisable(GL_TEXTURE_2D);
        }
        units_ = 0;
        have_ = false;
        for (const auto& [isDraw, index] : f.events)
        {
            if (isDraw)
            {
                const PeerDraw& d = f.draws[index];
                if (d.state.cull == 3 && d.mode != GL_LINES && d.mode != GL_LINE_STRIP && d.mode != GL_POINTS)
                    continue;
                Apply(d.state, names, coverage);
                glDrawArrays(d.mode, d.first, d.count);
                continue;
            }
            const PeerCopy& c = f.copies[index];
            if (c.display && covered)
            {
                glFinish();
                covered->assign(size_t(W) * H, 0);
                for (int y = 0; y < std::min(c.rect[3], H); ++y)
                    for (int x = 0; x < std::min(c.rect[2], W); ++x)
                    {
                        const int sx = c.rect[0] + x, sy = c.rect[1] + y;
                        if (sx >= W || sy >= H)
                            continue;
                        (*covered)[size_t(y) * W + x] = DrawsOf(buffer_[(size_t(sy) * W + sx) * 4]);
                    }
            }
            if (c.clear)
                Clear(c.rect, coverage ? nullptr : c.color, c.depth);
        }
        glFinish();
    }

    // Black and the farthest depth everywhere, as the pipe's frame buffer starts.
    void ClearAll()
    {
        const int all[4] = {0, 0, W, H};
        Clear(all, nullptr, 1.0);
        glFinish();
    }

  private:
    void Clear(const int rect[4], const float* color, double depth)
    {
        glScissor(rect[0], H - std::min(H, rect[1] + rect[3]), rect[2], rect[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(color ? color[0] : 0.0f, color ? color[1] : 0.0f, color ? color[2] : 0.0f,
                     color ? color[3] : 1.0f);
        glClearDepth(depth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        have_ = false; // the masks and the scissor are the next draw's again
    }

    void Apply(const PeerState& want, const std::vector<GLuint>& names, bool coverage)
    {
        PeerState s = want;
        if (coverage)
        {
            s.blend = 1;
            s.blendSrc = GL_ONE;
            s.blendDst = GL_ONE;
            s.alphaTest = false;
            s.colorMask = true;
            s.alphaMask = false;
            s.units = 0;
        }
        const bool all = !have_;
        const PeerState& o = state_;
        if (all || s.cull != o.cull)
        {
            if (s.cull == 0)
                glDisable(GL_CULL_FACE);
            else
            {
                glEnable(GL_CULL_FACE);
                glCullFace(s.cull == 3 ? GL_FRONT_AND_BACK : s.cull == 1 ? GL_BACK : GL_FRONT);
            }
        }
        if (all || memcmp(s.scissor, o.scissor, sizeof(s.scissor)) != 0)
            glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
        if (all || s.depthRange[0] != o.depthRange[0] || s.depthRange[1] != o.depthRange[1])
            glDepthRange(s.depthRange[0], s.depthRange[1]);
        if (all || s.depthTest != o.depthTest)
            s.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        if (all || s.depthFunc != o.depthFunc)
            glDepthFunc(s.depthFunc);
        if (all || s.depthMask != o.depthMask)
            glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
        if (all || s.blend != o.blend || s.blendSrc != o.blendSrc || s.blendDst != o.blendDst ||
            s.logicOp != o.logicOp)
        {
            s.blend == 1 || s.blend == 2 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            s.blend == 3 ? glEnable(GL_COLOR_LOGIC_OP) : glDisable(GL_COLOR_LOGIC_OP);
            if (s.blend == 1)
            {
                glBlendEquation(GL_FUNC_ADD);
                glBlendFunc(s.blendSrc, s.blendDst);
            }
            else if (s.blend == 2)
            {
                glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
                glBlendFunc(GL_ONE, GL_ONE);
            }
            else if (s.blend == 3)
                glLogicOp(s.logicOp);
        }
        if (all || s.colorMask != o.colorMask || s.alphaMask != o.alphaMask)
        {
            const GLboolean c = s.colorMask ? GL_TRUE : GL_FALSE;
            glColorMask(c, c, c, s.alphaMask ? GL_TRUE : GL_FALSE);
        }
        if (all || s.alphaTest != o.alphaTest || s.alphaFunc != o.alphaFunc || s.alphaRef != o.alphaRef)
        {
            s.alphaTest ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
            glAlphaFunc(s.alphaFunc, s.alphaRef);
        }
        if (all || s.lineWidth != o.lineWidth)
            glLineWidth(s.lineWidth);
        if (all || s.pointSize != o.pointSize)
            glPointSize(s.pointSize);
        for (int u = 0; u < std::max(s.units, units_); ++u)
        {
            const bool on = u < s.units && s.texture[u] >= 0;
            const bool was = u < units_ && o.texture[u] >= 0;
            if (!all && on == was && (!on || s.texture[u] == o.texture[u]))
                continue;
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
            if (on)
            {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, names[size_t(s.texture[u])]);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            else
            {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        units_ = s.units;
        state_ = s;
        have_ = true;
    }

    OSMesaContext context_ = nullptr;
    std::vector<uint8_t> buffer_;
    std::string renderer_;
    PeerState state_ = {};
    int units_ = 0;
    bool have_ = false;
};

// ---- the frames --------------------------------------------------------------------------------------

struct Scene
{
    std::string name;
    std::string what;
    gxrec::Frame recording;
    std::vector<uint8_t> coverageFifo; // the frame's bytes in the coverage variant
    PeerFrame peer;
    size_t draws = 0, perspective = 0, vertices = 0;
    std::vector<GLuint> names; // the peer's textures in this process's context
};

std::vector<Scene>& Scenes()
{
    static std::vector<Scene> scenes;
    return scenes;
}

// The memory the frame's draws read, as it was when the frame was recorded.
void RestoreMemory(const Scene& scene)
{
    static const Scene* current = nullptr;
    if (current == &scene)
        return;
    for (const gxrec::MemorySpan& span : scene.recording.memory)
        if (void* host = GXHostHostPointer(span.gpu, uint32_t(span.bytes.size())))
            memcpy(host, span.bytes.data(), span.bytes.size());
    current = &scene;
}

void Replay(const std::vector<uint8_t>& fifo)
{
    GXHostWriteFifo(fifo.data(), fifo.size());
    GXFlush();
}

// A generated frame of the kinds of draw a yard frame holds, for the pair to compare while the yard's
// recorded frames hold none in perspective: a floor of 16 × 16 textured quads from behind the near plane
// to the distance, 60 boxes culled to their outer faces, 30 blended sprites and a strip and a fan in
// perspective, textures modulated by the vertex colours, the depth tested, then the display copy with its
// clear.
gxrec::Frame GeneratedFrame()
{
    constexpr int CHECKER = 64, SPRITE = 32;
    static std::vector<uint8_t> memory;
    memory.assign(CHECKER * CHECKER * 4 + SPRITE * SPRITE * 2, 0);
    // RGBA8 tiles of 4 × 4 texels: alpha and red in the first 32 bytes, green and blue in the next.
    for (int y = 0; y < CHECKER; ++y)
        for (int x = 0; x < CHECKER; ++x)
        {
            const bool light = ((x / 8) ^ (y / 8)) & 1;
            uint8_t* t = memory.data() + size_t((y / 4) * (CHECKER / 4) + x / 4) * 64;
            const size_t i = size_t(y % 4 * 4 + x % 4) * 2;
            t[i] = 255;
            t[i + 1] = light ? 220 : 90;
            t[32 + i] = light ? 210 : 80;
            t[32 + i + 1] = light ? 190 : 70;
        }
    // An IA8 soft disc: full intensity, alpha falling off from the centre.
    uint8_t* sprite = memory.data() + CHECKER * CHECKER * 4;
    for (int y = 0; y < SPRITE; ++y)
        for (int x = 0; x < SPRITE; ++x)
        {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy) / 16.0f;
            uint8_t* p = sprite + size_t((y / 4) * (SPRITE / 4) + x / 4) * 32 + size_t(y % 4 * 4 + x % 4) * 2;
            p[0] = uint8_t(r >= 1.0f ? 0 : int((1.0f - r) * 255.0f));
            p[1] = 255;
        }
    static uint32_t gpu = 0;
    if (!gpu)
        gpu = GXHostRegisterGpuRange(memory.data(), uint32_t(memory.size()), "bench 3-D textures");
    const uint32_t checker = gpu, soft = gpu + CHECKER * CHECKER * 4;

    gxtest::Bytes s;
    auto f32 = [](float f) { return std::bit_cast<uint32_t>(f); };
    // Format 0: position x, y, z and texture coordinate 0 as floats, colour 0 as RGBA8, all direct.
    s.Cp(0x50, 1u << 9 | 1u << 13);
    s.Cp(0x60, 1u);
    s.Cp(0x70, 1u | 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
    s.Cp(0x30, 60u << 6);
    // Positions in eye space: the identity position matrix.
    s.Xf(0x0000, {f32(1), 0, 0, 0, 0, f32(1), 0, 0, 0, 0, f32(1), 0});
    // A perspective of 60 degrees across, near 1 and far 100.
    const float nearZ = 1.0f, farZ = 100.0f, cot = 1.0f / std::tan(0.5f * 1.0471976f);
    s.Xf(0x1020, {f32(cot * 0.75f), 0, f32(cot), 0, f32(-nearZ / (farZ - nearZ)),
                  f32(-farZ * nearZ / (farZ - nearZ)), 0});
    s.Xf(0x101A, {f32(320), f32(-240), f32(16777215.0f), f32(662), f32(582), f32(16777215.0f)});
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
    s.Bp(0x43, 1u << 6);
    // One stage: texture × rasterised colour.
    s.Bp(0x28, 1u << 6);
    s.Bp(0xC0, 8u << 8 | 10u << 4 | 15u << 12 | 15u | 1u << 19);
    s.Bp(0xC1, 4u << 10 | 5u << 7 | 7u << 13 | 7u << 4 | 1u << 19);
    auto texture = [&](uint8_t format, uint32_t image, uint16_t size, uint8_t wrap)
    {
        s.U8(GX_CMD_HOST).U8(GX_HOST_OP_LOAD_TEXOBJ).U16(36).U8(0).U8(format).U8(wrap).U8(wrap);
        for (uint8_t field : {uint8_t(0), uint8_t(GX_LINEAR), uint8_t(GX_LINEAR), uint8_t(0), uint8_t(0),
                              uint8_t(0), uint8_t(0), uint8_t(0)})
            s.U8(field);
        s.U16(size).U16(size).U32(image).U32(0).F32(0).F32(0).F32(0);
        s.Bp(0x30, size - 1u);
        s.Bp(0x31, size - 1u);
    };
    auto vertex = [&](float x, float y, float z, uint32_t rgba, float u, float v)
    { s.F32(x).F32(y).F32(z).U32(rgba).F32(u).F32(v); };
    // Cull mode (bits 14-15), one stage, one colour, one coordinate.
    auto genMode = [&](uint32_t cull) { s.Bp(0x00, 1u | 1u << 4 | cull << 14); };
    std::mt19937 rng(3);
    auto colour = [&] { return (rng() | 0xFFu) | 0x80808000u; };

    // The floor: opaque, depth tested and written, both faces.
    genMode(0);
    s.Bp(0x40, 1u | 3u << 1 | 1u << 4);
    s.Bp(0x41, 1u << 3 | 1u << 4);
    texture(GX_TF_RGBA8, checker, CHECKER, GX_REPEAT);
    for (int row = 0; row < 16; ++row)
    {
        s.U8(GX_CMD_DRAW_QUADS).U16(4 * 16);
        for (int col = 0; col < 16; ++col)
        {
            const float x0 = -32.0f + 4.0f * float(col), x1 = x0 + 4.0f;
            const float z0 = 0.5f - 4.0f * float(row), z1 = z0 - 4.0f;
            const uint32_t c = colour();
            vertex(x0, -1.5f, z0, c, x0 / 4, z0 / 4);
            vertex(x1, -1.5f, z0, c, x1 / 4, z0 / 4);
            vertex(x1, -1.5f, z1, c, x1 / 4, z1 / 4);
            vertex(x0, -1.5f, z1, c, x0 / 4, z1 / 4);
        }
    }
    // The boxes: each face wound clockwise on the screen from outside, the back-facing ones culled.
    genMode(1);
    for (int b = 0; b < 60; ++b)
    {
        const float cx = float(int(rng() % 400) - 200) / 10.0f, cz = -5.0f - float(rng() % 450) / 10.0f;
        const float h = 0.5f + float(rng() % 20) / 10.0f, r = 0.3f + float(rng() % 15) / 10.0f;
        const float x0 = cx - r, x1 = cx + r, y0 = -1.5f, y1 = -1.5f + 2.0f * h, z0 = cz + r, z1 = cz - r;
        const float corner[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        // Each face runs clockwise seen from outside.
        const int faces[6][4] = {{0, 3, 2, 1}, {5, 6, 7, 4}, {4, 7, 3, 0},
                                 {1, 2, 6, 5}, {3, 7, 6, 2}, {4, 0, 1, 5}};
        s.U8(GX_CMD_DRAW_QUADS).U16(24);
        for (const auto& face : faces)
        {
            const uint32_t c = colour();
            const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k = 0; k < 4; ++k)
                vertex(corner[face[k]][0], corner[face[k]][1], corner[face[k]][2], c, uv[k][0], uv[k][1]);
        }
    }
    // A strip round a pillar and a fan over it, both faces.
    genMode(0);
    s.U8(GX_CMD_DRAW_TRIANGLE_STRIP).U16(2 * 33);
    for (int k = 0; k <= 32; ++k)
    {
        const float a = 6.2831853f * float(k) / 32.0f;
        const float x = 4.0f + 1.5f * std::cos(a), z = -14.0f + 1.5f * std::sin(a);
        const uint32_t c = colour();
        vertex(x, -1.5f, z, c, float(k) / 8, 0);
        vertex(x, 3.0f, z, c, float(k) / 8, 1);
    }
    s.U8(GX_CMD_DRAW_TRIANGLE_FAN).U16(34);
    vertex(4.0f, 3.8f, -14.0f, 0xFFFFFFFF, 0.5f, 0.5f);
    for (int k = 0; k <= 32; ++k)
    {
        const float a = 6.2831853f * float(k) / 32.0f;
        vertex(4.0f + 1.5f * std::cos(a), 3.0f, -14.0f + 1.5f * std::sin(a), colour(),
               0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    }
    // The sprites: blended by their alpha, depth tested but not written.
    s.Bp(0x40, 1u | 3u << 1);
    s.Bp(0x41, 1u | 5u << 5 | 4u << 8 | 1u << 3);
    texture(GX_TF_IA8, soft, SPRITE, GX_CLAMP);
    s.U8(GX_CMD_DRAW_QUADS).U16(4 * 30);
    for (int k = 0; k < 30; ++k)
    {
        const float x = float(int(rng() % 300) - 150) / 10.0f, y = float(rng() % 40) / 10.0f - 1.0f;
        const float z = -3.0f - float(rng() % 300) / 10.0f, r = 0.5f + float(rng() % 20) / 10.0f;
        const uint32_t c = colour() & 0xFFFFFFC0u;
        vertex(x - r, y - r, z, c, 0, 1);
        vertex(x + r, y - r, z, c, 1, 1);
        vertex(x + r, y + r, z, c, 1, 0);
        vertex(x - r, y + r, z, c, 0, 0);
    }
    // The display copy with its clear to a dark blue and the farthest depth.
    for (int i = 0; i < 31; ++i)
        s.U8(0);
    s.Bp(0x4F, 0x30u);
    s.Bp(0x50, 0x3050u);
    s.Bp(0x51, 0xFFFFFFu);
    s.Bp(0x49, 0);
    s.Bp(0x4A, 639u | 479u << 10);
    s.Bp(0x52, 1u << 14 | 1u << 11);

    gxrec::Frame f;
    f.name = "generated";
    f.what = "a generated scene: a textured floor from behind the near plane to the distance, 60 boxes "
             "culled to their outer faces, a strip and a fan, 30 blended sprites";
    f.fifo = s.b;
    f.memory.push_back({gpu, memory});
    return f;
}

// The scenes' frames read (or made), decoded once through the pipe with its log on, and turned into the
// coverage variant and the peer's frame. False with the reason when a recording cannot be read or a frame
// does not decode whole.
bool PrepareScenes(std::string* error)
{
    StartPipe();
    std::vector<Scene>& scenes = Scenes();
    for (int i = 0; i <= YARD_SCENE_COUNT; ++i)
    {
        Scene& scene = scenes.emplace_back();
        if (i < YARD_SCENE_COUNT)
        {
            const std::string path = std::string(BRANDVELL_GX_YARD_FRAMES "/") + YARD_SCENES[i] + ".gxframe";
            if (!gxrec::ReadFrame(path.c_str(), &scene.recording, error))
                return false;
            for (const gxrec::MemorySpan& span : scene.recording.memory)
                if (!GXHostHostPointer(span.gpu, uint32_t(span.bytes.size())))
                {
                    *error = path + ": the frame's memory lies outside this process's GPU-visible ranges";
                    return false;
                }
        }
        else
            scene.recording = GeneratedFrame();
        scene.name = scene.recording.name;
        scene.what = scene.recording.what;
    }
    for (Scene& scene : scenes)
    {
        RestoreMemory(scene);
        GXHostClearLog();
        GXHostSetRecording(GX_HOST_RECORD_ALL);
        Replay(scene.recording.fifo);
        GXHostSetRecording(0);
        if (GXHostIsFaulted())
        {
            *error = "the " + scene.name + " frame faults in the pipe: " + GXHostGetFaults()[0].text;
            return false;
        }
        const std::span<const GXHostCommand> log = GXHostGetCommands();
        for (const GXHostCommand& c : log)
            if (c.kind == GX_HOST_KIND_DRAW)
            {
                ++scene.draws;
                const GXHostState* s = GXHostGetDrawState(c);
                scene.perspective += s && s->xf[0x26] == 0 ? 1 : 0;
                scene.vertices += c.count;
            }
        static const GXHostState zero = {};
        if (!gxrec::EncodeFrame({log, 0, &zero, 0, log.size()}, gxrec::Variant::Coverage, &scene.coverageFifo,
                                error))
            return false;
        scene.peer = PeerFrameOf(log);
        GXHostClearLog();
    }
    return true;
}

// Our side's coverage: the coverage variant from a cleared frame buffer.
Coverage OurCoverage(const Scene& scene)
{
    RestoreMemory(scene);
    GXHostRasterEnable(true);
    Replay(scene.coverageFifo);
    Coverage c(size_t(W) * H);
    const GXHostFrameImage& image = GXHostLastFrameImage();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            c[size_t(y) * W + x] = DrawsOf(image.rgb[y][x][0]);
    return c;
}

Coverage PeerCoverage(OsMesaPeer& peer, Scene& scene)
{
    Coverage c;
    peer.ClearAll();
    peer.Replay(scene.peer, scene.names, true, &c);
    return c;
}

// ---- softpipe in a child process -----------------------------------------------------------------------

// OSMesa takes its driver from GALLIUM_DRIVER once, at its first context: llvmpipe here, softpipe in a
// child of this program that prepares the same frames and draws them when asked.
enum : uint32_t
{
    REQUEST_COVERAGE = 1,
    REQUEST_TIME = 2,
    REQUEST_QUIT = 3,
};

struct Request
{
    uint32_t op, scene, iterations;
};

bool ReadAll(int fd, void* p, size_t n)
{
    auto* b = static_cast<uint8_t*>(p);
    while (n)
    {
        const ssize_t got = read(fd, b, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        b += got;
        n -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    while (n)
    {
        const ssize_t put = write(fd, b, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        b += put;
        n -= size_t(put);
    }
    return true;
}

// The child: the scenes prepared and softpipe started, it answers one status line (empty for ready, the
// reason otherwise), then each request: a coverage, or the seconds `iterations` draws of a frame took.
int RunPeerChild(int in, int out)
{
    std::string error;
    OsMesaPeer peer;
    const bool ready = PrepareScenes(&error) && peer.Start(&error);
    if (ready)
        for (Scene& scene : Scenes())
            peer.Upload(scene.peer, &scene.names);
    const std::string status = ready ? "" : error;
    const uint32_t length = uint32_t(status.size());
    if (!WriteAll(out, &length, 4) || !WriteAll(out, status.data(), status.size()) || !ready)
        return 1;
    const std::string& renderer = peer.Renderer();
    const uint32_t rlength = uint32_t(renderer.size());
    if (!WriteAll(out, &rlength, 4) || !WriteAll(out, renderer.data(), renderer.size()))
        return 1;
    Request r;
    while (ReadAll(in, &r, sizeof(r)) && r.op != REQUEST_QUIT)
    {
        if (r.scene >= Scenes().size())
            return 1;
        Scene& scene = Scenes()[r.scene];
        if (r.op == REQUEST_COVERAGE)
        {
            const Coverage c = PeerCoverage(peer, scene);
            if (!WriteAll(out, c.data(), c.size()))
                return 1;
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < r.iterations; ++i)
            peer.Replay(scene.peer, scene.names, false, nullptr);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WriteAll(out, &seconds, sizeof(seconds)))
            return 1;
    }
    return 0;
}

class PeerChild
{
  public:
    // Started before this process makes its own context, so that nothing of OSMesa's is forked.
    bool Start(const char* program, std::string* error)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        {
            *error = "no pipe for the softpipe peer";
            return false;
        }
        pid_ = fork();
        if (pid_ < 0)
        {
            *error = "the softpipe peer cannot be started";
            return false;
        }
        if (pid_ == 0)
        {
            close(toChild[1]);
            close(fromChild[0]);
            setenv("GALLIUM_DRIVER", "softpipe", 1);
            const std::string fds =
                "--gx-softpipe-peer=" + std::to_string(toChild[0]) + "," + std::to_string(fromChild[1]);
            execl("/proc/self/exe", program, fds.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
        return true;
    }

    // The child's status once its frames are prepared.
    bool Ready(std::string* error)
    {
        uint32_t length = 0;
        std::string status;
        if (!ReadAll(from_, &length, 4) || (status.resize(length), !ReadAll(from_, status.data(), length)))
        {
            *error = "the softpipe peer ended before it was ready";
            return false;
        }
        if (!status.empty())
        {
            *error = "the softpipe peer: " + status;
            return false;
        }
        if (!ReadAll(from_, &length, 4) ||
            (renderer_.resize(length), !ReadAll(from_, renderer_.data(), length)))
        {
            *error = "the softpipe peer ended before it was ready";
            return false;
        }
        return true;
    }

    const std::string& Renderer() const { return renderer_; }

    bool CoverageOf(uint32_t scene, Coverage* c)
    {
        const Request r = {REQUEST_COVERAGE, scene, 0};
        c->assign(size_t(W) * H, 0);
        return WriteAll(to_, &r, sizeof(r)) && ReadAll(from_, c->data(), c->size());
    }

    // Seconds for one draw of the frame, or a negative number when the child cannot answer.
    double Time(uint32_t scene)
    {
        const Request r = {REQUEST_TIME, scene, 1};
        double seconds = -1.0;
        if (!WriteAll(to_, &r, sizeof(r)) || !ReadAll(from_, &seconds, sizeof(seconds)))
            return -1.0;
        return seconds;
    }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        const Request r = {REQUEST_QUIT, 0, 0};
        WriteAll(to_, &r, sizeof(r));
        close(to_);
        close(from_);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string renderer_;
};

PeerChild g_softpipe;
OsMesaPeer* g_llvmpipe;

// ---- the benchmarks --------------------------------------------------------------------------------------

void BM_Ours(benchmark::State& state, Scene* scene)
{
    RestoreMemory(*scene);
    for (auto _ : state)
        Replay(scene->recording.fifo);
}

void BM_Llvmpipe(benchmark::State& state, Scene* scene)
{
    for (auto _ : state)
        g_llvmpipe->Replay(scene->peer, scene->names, false, nullptr);
}

void BM_Softpipe(benchmark::State& state, uint32_t index)
{
    for (auto _ : state)
    {
        const double seconds = g_softpipe.Time(index);
        if (seconds < 0)
        {
            state.SkipWithError("the softpipe peer does not answer");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

size_t Count(const Coverage& c)
{
    return size_t(c.size() - size_t(std::count(c.begin(), c.end(), uint8_t(0))));
}

// Pixels the two sides' draws wrote other numbers of times, and those either side wrote.
std::pair<size_t, size_t> Difference(const Coverage& a, const Coverage& b)
{
    size_t differ = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        differ += a[i] != b[i];
        either += (a[i] | b[i]) != 0;
    }
    return {differ, either};
}

bool Within(std::pair<size_t, size_t> d)
{
    return double(d.first) <= COVERAGE_TOLERANCE * double(d.second);
}

double Percent(std::pair<size_t, size_t> d)
{
    return d.second ? 100.0 * double(d.first) / double(d.second) : 0.0;
}
} // namespace scene3d
} // namespace

// OSMesa keeps the frame buffers it makes for a context past the context's end, where the leak checker of
// the sanitizer builds finds them: they are Mesa's, not this program's.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOSMesa.so\n";
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gx-softpipe-peer=", 19) == 0)
        {
            int in = -1, out = -1;
            if (std::sscanf(argv[i] + 19, "%d,%d", &in, &out) != 2)
                return 1;
            return scene3d::RunPeerChild(in, out);
        }
    bench::Initialize(&argc, argv);
    std::string error;
    // A child that has ended is an error of its requests, not the end of this process.
    signal(SIGPIPE, SIG_IGN);
    // The child first, before this process has a context of its own; it prepares its frames meanwhile.
    if (!scene3d::g_softpipe.Start(argv[0], &error))
    {
        printf("%s\n", error.c_str());
        return 1;
    }
    struct StopChild
    {
        ~StopChild() { scene3d::g_softpipe.Stop(); }
    } stopChild;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);

    if (!SamePixels())
    {
        printf("the frame is not read to its display copy, or the two files decode to other pixels: no time "
               "is printed\n");
        return 1;
    }
    printf("%d 2-D commands rasterised; both files decode to the frame's pixels: the writer and plain libpng "
           "agree\n",
           COMMANDS);

    scene3d::OsMesaPeer llvmpipe;
    if (!scene3d::PrepareScenes(&error) || !llvmpipe.Start(&error) || !scene3d::g_softpipe.Ready(&error))
    {
        printf("%s: no 3-D time is printed\n", error.c_str());
        return 1;
    }
    scene3d::g_llvmpipe = &llvmpipe;
    if (llvmpipe.Renderer().find("llvmpipe") == std::string::npos ||
        scene3d::g_softpipe.Renderer().find("softpipe") == std::string::npos)
    {
        printf("OSMesa draws with %s and %s, not llvmpipe and softpipe: no 3-D time is printed\n",
               llvmpipe.Renderer().c_str(), scene3d::g_softpipe.Renderer().c_str());
        return 1;
    }
    printf("3-D frames against OSMesa's %s on one thread and its %s, the pixels each side covers compared "
           "first:\n",
           llvmpipe.Renderer().c_str(), scene3d::g_softpipe.Renderer().c_str());
    std::vector<scene3d::Scene>& scenes = scene3d::Scenes();
    std::vector<size_t> timed;
    bool allAgree = true;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        scene3d::Scene& scene = scenes[i];
        llvmpipe.Upload(scene.peer, &scene.names);
        const scene3d::Coverage ours = scene3d::OurCoverage(scene);
        const scene3d::Coverage lp = scene3d::PeerCoverage(llvmpipe, scene);
        scene3d::Coverage sp;
        if (!scene3d::g_softpipe.CoverageOf(uint32_t(i), &sp))
        {
            printf("the softpipe peer does not answer: no 3-D time is printed\n");
            return 1;
        }
        const auto withLp = scene3d::Difference(ours, lp), withSp = scene3d::Difference(ours, sp),
                   peers = scene3d::Difference(lp, sp);
        const bool yard = scene.name != "generated";
        const bool threeD = !yard || scene.perspective > 0;
        const bool agree = threeD && scene3d::Within(withLp) && scene3d::Within(withSp);
        printf(
            "  the %s (%s): %zu draws, %zu of them in perspective, %zu vertices; pixels covered: ours %zu, "
            "llvmpipe %zu, softpipe %zu; ours and llvmpipe differ in %zu (%.2f %%), ours and softpipe in "
            "%zu (%.2f %%), the two peers in %zu: %s\n",
            scene.name.c_str(), scene.what.c_str(), scene.draws, scene.perspective, scene.vertices,
            scene3d::Count(ours), scene3d::Count(lp), scene3d::Count(sp), withLp.first,
            scene3d::Percent(withLp), withSp.first, scene3d::Percent(withSp), peers.first,
            !threeD ? "DISAGREE (no draw in perspective: not a 3-D frame)"
            : agree ? "agree"
                    : "DISAGREE");
        if (agree)
            timed.push_back(i);
        allAgree = allAgree && agree;
    }
    for (size_t i : timed)
    {
        scene3d::Scene* scene = &scenes[i];
        benchmark::RegisterBenchmark(("BM_Ours_" + scene->name).c_str(),
                                     [scene](benchmark::State& s) { scene3d::BM_Ours(s, scene); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Llvmpipe_" + scene->name).c_str(),
                                     [scene](benchmark::State& s) { scene3d::BM_Llvmpipe(s, scene); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Softpipe_" + scene->name).c_str(),
                                     [i](benchmark::State& s) { scene3d::BM_Softpipe(s, uint32_t(i)); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Times over repetitions (ms):\n");
    bench::PrintSpread("decode and rasterise one HUD frame", reporter.Time("BM_DecodeAndRasterise"),
                       "under 5 ms");
    for (size_t i : timed)
        bench::PrintSpread(("the " + scenes[i].name + ": decode and rasterise").c_str(),
                           reporter.Time("BM_Ours_" + scenes[i].name), "under 8.25 ms");
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintOverheadRatio("the frame writer", "a plain libpng write", "BM_FrameWriter",
                                "BM_PlainLibpng", "at most 1.1");
    for (size_t i : timed)
    {
        const std::string& name = scenes[i].name;
        reporter.PrintRatio(("the " + name + ": llvmpipe (1 thread) / ours").c_str(), "BM_Llvmpipe_" + name,
                            "BM_Ours_" + name, "at least 1");
        reporter.PrintRatio(("the " + name + ": softpipe / ours").c_str(), "BM_Softpipe_" + name,
                            "BM_Ours_" + name, "at least 5");
    }
    benchmark::Shutdown();
    std::filesystem::remove(Path("bench_gx_raster_frame.png"));
    std::filesystem::remove(Path("bench_gx_raster_plain.png"));
    if (!allAgree)
    {
        printf("a 3-D frame's sides disagree on the pixels covered: its times are not printed\n");
        return 1;
    }
    return 0;
}
