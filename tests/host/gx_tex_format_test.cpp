// Texels of every format the texture unit reads, decoded from known tiles loaded through the graphics
// library, against values worked out by hand from the formats' bit layouts; and the lookup tables the
// palette formats read, as texture memory holds them once loaded.
#include "tests/host/gx_fixture.h"

#include <string>
#include <vector>

namespace
{
using namespace gxtest;

constexpr uint32_t IMAGE_OFFSET = 0x100;
constexpr uint32_t TLUT_OFFSET = 0x4000;

struct Probe
{
    uint16_t x, y;
    GXColor expected;
};

struct FormatCase
{
    const char* name;
    GXTexFmt format;
    uint16_t width, height;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bytes; // runs at offsets into the image
    std::vector<Probe> probes;
    // Palette formats: the table's format, its entries (index, big-endian value) and the table loaded.
    GXTlutFmt tlutFormat = GX_TL_IA8;
    uint16_t tlutEntries = 0;
    std::vector<std::pair<uint16_t, uint16_t>> entries = {};
    uint32_t tlutName = 0;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

bool Same(GXColor a, GXColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Text(GXColor c)
{
    return "{" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + "}";
}

const FormatCase FORMAT_CASES[] = {
    // 8 × 8 tiles of nibbles, the left texel in the high one; two tiles across.
    {"I4",
     GX_TF_I4,
     16,
     8,
     {{0, {0x3C}}, {31, {0x9F}}, {32 + 1 * 4 + 2, {0x5A}}},
     {{0, 0, {0x33, 0x33, 0x33, 0x33}},
      {1, 0, {0xCC, 0xCC, 0xCC, 0xCC}},
      {6, 7, {0x99, 0x99, 0x99, 0x99}},
      {7, 7, {0xFF, 0xFF, 0xFF, 0xFF}},
      {12, 1, {0x55, 0x55, 0x55, 0x55}},
      {13, 1, {0xAA, 0xAA, 0xAA, 0xAA}}}},
    // 8 × 4 tiles of bytes: texel (9, 5) is in tile 3 (second row of tiles, second column), row 1.
    {"I8",
     GX_TF_I8,
     16,
     8,
     {{3 * 32 + 1 * 8 + 1, {0x7E}}, {2 * 8 + 3, {0x11}}},
     {{9, 5, {0x7E, 0x7E, 0x7E, 0x7E}}, {3, 2, {0x11, 0x11, 0x11, 0x11}}}},
    // 8 × 4 tiles of bytes: alpha in the high nibble, intensity in the low.
    {"IA4", GX_TF_IA4, 8, 4, {{3 * 8 + 5, {0xA3}}}, {{5, 3, {0x33, 0x33, 0x33, 0xAA}}}},
    // 4 × 4 tiles of alpha then intensity: texel (6, 1) is in the second tile.
    {"IA8", GX_TF_IA8, 8, 4, {{32 + (1 * 4 + 2) * 2, {0x40, 0xC0}}}, {{6, 1, {0xC0, 0xC0, 0xC0, 0x40}}}},
    // Five, six and five bits, each repeated into the low bits of its byte.
    {"RGB565",
     GX_TF_RGB565,
     4,
     4,
     {{(2 * 4 + 1) * 2, {0xF8, 0x1F}}, {(3 * 4 + 3) * 2, {0x84, 0x10}}},
     {{1, 2, {255, 0, 255, 255}}, {3, 3, {132, 130, 132, 255}}}},
    // The top bit picks five bits of each colour, opaque, or three of alpha and four of each colour.
    {"RGB5A3",
     GX_TF_RGB5A3,
     4,
     4,
     {{0, {0xFC, 0x00, 0x3A, 0x5F}}},
     {{0, 0, {255, 0, 0, 255}}, {1, 0, {0xAA, 0x55, 0xFF, 109}}}},
    // 4 × 4 tiles of 64 bytes: alpha and red pairs, then green and blue pairs.
    {"RGBA8",
     GX_TF_RGBA8,
     4,
     4,
     {{(1 * 4 + 2) * 2, {0x80, 0x11}}, {32 + (1 * 4 + 2) * 2, {0x22, 0x33}}},
     {{2, 1, {0x11, 0x22, 0x33, 0x80}}}},
    // Four blocks of 4 × 4 in a tile of 8 × 8. Block 0: red over blue, so four colours, the middle two
    // two-thirds of one and one of the other. Block 3: blue under red, so the half-way colour and
    // transparent black.
    {"CMPR",
     GX_TF_CMPR,
     8,
     8,
     {{0, {0xF8, 0x00, 0x00, 0x1F, 0x1B}}, {24, {0x00, 0x1F, 0xF8, 0x00, 0x00, 0x00, 0xB1}}},
     {{0, 0, {255, 0, 0, 255}},
      {1, 0, {0, 0, 255, 255}},
      {2, 0, {170, 0, 85, 255}},
      {3, 0, {85, 0, 170, 255}},
      {4, 6, {128, 0, 128, 255}},
      {5, 6, {0, 0, 0, 0}},
      {6, 6, {0, 0, 255, 255}},
      {7, 6, {255, 0, 0, 255}}}},
    // The layout of I4 with indices into an RGB565 table.
    {"C4 through RGB565",
     GX_TF_C4,
     8,
     8,
     {{(3 * 8 + 2) / 2, {0x5C}}},
     {{2, 3, {0, 255, 0, 255}}, {3, 3, {255, 255, 255, 255}}},
     GX_TL_RGB565,
     16,
     {{5, 0x07E0}, {12, 0xFFFF}},
     3},
    // The layout of I8 with indices into an IA8 table: alpha in the entry's high byte.
    {"C8 through IA8",
     GX_TF_C8,
     8,
     4,
     {{2 * 8 + 7, {200}}},
     {{7, 2, {0xC0, 0xC0, 0xC0, 0x40}}, {0, 0, {0x00, 0x00, 0x00, 0x11}}},
     GX_TL_IA8,
     256,
     {{200, 0x40C0}, {0, 0x1100}},
     7},
    // 4 × 4 tiles of 16-bit texels whose low 14 bits index a large RGB5A3 table.
    {"C14X2 through RGB5A3",
     GX_TF_C14X2,
     4,
     4,
     {{(1 * 4 + 1) * 2, {0xC3, 0xE8}}},
     {{1, 1, {0, 255, 0, 255}}},
     GX_TL_RGB5A3,
     1024,
     {{1000, 0x83E0}},
     16},
};

class GXTexFormatTest : public GXTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(GXTexFormatTest, TexelsDecodeFromTheirTiles)
{
    const FormatCase& c = GetParam();
    uint8_t* image = memory.data() + IMAGE_OFFSET;
    for (const auto& [offset, run] : c.bytes)
        memcpy(image + offset, run.data(), run.size());
    GXTexObj tex;
    if (c.tlutEntries)
    {
        uint8_t* lut = memory.data() + TLUT_OFFSET;
        for (const auto& [index, value] : c.entries)
        {
            lut[2 * index] = uint8_t(value >> 8);
            lut[2 * index + 1] = uint8_t(value);
        }
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, lut, c.tlutFormat, c.tlutEntries);
        GXLoadTlut(&tlut, c.tlutName);
        GXInitTexObjCI(&tex, image, c.width, c.height, c.format, GX_CLAMP, GX_CLAMP, 0, c.tlutName);
    }
    else
        GXInitTexObj(&tex, image, c.width, c.height, c.format, GX_CLAMP, GX_CLAMP, 0);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted());
    const GXHostState& s = GXHostGetState();
    for (const Probe& p : c.probes)
    {
        GXColor got;
        ASSERT_TRUE(GXHostReadTexel(s, 0, p.x, p.y, &got)) << p.x << ", " << p.y;
        EXPECT_TRUE(Same(got, p.expected))
            << "texel " << p.x << ", " << p.y << ": " << Text(got) << ", not " << Text(p.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GXTexFormatTest, ::testing::ValuesIn(FORMAT_CASES),
                         [](const ::testing::TestParamInfo<FormatCase>& param)
                         {
                             std::string n;
                             for (const char* p = param.param.name; *p && *p != ' '; ++p)
                                 n += *p;
                             return n;
                         });

// ---- lookup tables in texture memory ----------------------------------------------------------------

class GXTlutMemoryTest : public GXTest
{
  protected:
    uint8_t* image = nullptr;
    uint8_t* lut = nullptr;
    GXTlutObj tlut = {};

    void SetUp() override
    {
        GXTest::SetUp();
        // A C8 texture whose every texel is index 3, and a 16-entry RGB565 table of which entry 3 is red.
        image = memory.data() + IMAGE_OFFSET;
        memset(image, 3, 32);
        lut = memory.data() + TLUT_OFFSET;
        SetEntry(3, 0xF800);
        GXInitTlutObj(&tlut, lut, GX_TL_RGB565, 16);
        GXTexObj tex;
        GXInitTexObjCI(&tex, image, 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, 0, 2);
        GXLoadTexObj(&tex, GX_TEXMAP0);
    }

    void SetEntry(int index, uint16_t value)
    {
        lut[2 * index] = uint8_t(value >> 8);
        lut[2 * index + 1] = uint8_t(value);
    }

    GXColor Texel()
    {
        GXFlush();
        GXColor c = {1, 2, 3, 4};
        EXPECT_TRUE(GXHostReadTexel(GXHostGetState(), 0, 5, 1, &c));
        return c;
    }
};

// The load copies the table as the GPU reaches it: what its memory holds afterwards is read only once it
// is loaded again.
TEST_F(GXTlutMemoryTest, APaletteReadsWhatWasLoadedIntoTextureMemory)
{
    GXLoadTlut(&tlut, 2);
    GXFlush();
    SetEntry(3, 0x001F); // blue, in main memory only
    EXPECT_TRUE(Same(Texel(), GXColor{255, 0, 0, 255}));
    GXLoadTlut(&tlut, 2);
    EXPECT_TRUE(Same(Texel(), GXColor{0, 0, 255, 255}));
}

// Each table has its own place in texture memory: loading another leaves it, and a texture naming the
// other reads the other.
TEST_F(GXTlutMemoryTest, TablesKeepTheirOwnPlaces)
{
    GXLoadTlut(&tlut, 2);
    GXFlush();
    SetEntry(3, 0x07E0);
    GXLoadTlut(&tlut, 3);
    GXLoadTlut(&tlut, 1);
    EXPECT_TRUE(Same(Texel(), GXColor{255, 0, 0, 255}));
    GXTexObj tex;
    GXInitTexObjCI(&tex, image, 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, 0, 3);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    EXPECT_TRUE(Same(Texel(), GXColor{0, 255, 0, 255}));
}

// A draw's recorded state keeps texture memory as it stood at the draw.
TEST_F(GXTlutMemoryTest, ARecordedDrawKeepsItsTable)
{
    GXLoadTlut(&tlut, 2);
    GXWGPipeU8(GX_CMD_DRAW_QUADS);
    GXWGPipeU16(0);
    GXFlush();
    SetEntry(3, 0x001F);
    GXLoadTlut(&tlut, 2);
    GXFlush();
    const std::vector<GXHostCommand> draws = LoggedDraws();
    ASSERT_EQ(draws.size(), 1u);
    const GXHostState* atDraw = GXHostGetDrawState(draws[0]);
    ASSERT_NE(atDraw, nullptr);
    GXColor then, now;
    ASSERT_TRUE(GXHostReadTexel(*atDraw, 0, 0, 0, &then));
    ASSERT_TRUE(GXHostReadTexel(GXHostGetState(), 0, 0, 0, &now));
    EXPECT_TRUE(Same(then, GXColor{255, 0, 0, 255}));
    EXPECT_TRUE(Same(now, GXColor{0, 0, 255, 255}));
}

// A table the GPU cannot read stops it, as any read outside its memory does, and says which.
TEST_F(GXTlutMemoryTest, ATableOutsideGpuMemoryIsAFault)
{
    alignas(32) static uint8_t outside[32];
    GXTlutObj away;
    GXInitTlutObj(&away, outside, GX_TL_RGB565, 16);
    GXLoadTlut(&away, 4);
    GXFlush();
    ASSERT_TRUE(GXHostIsFaulted());
    ASSERT_EQ(GXHostGetFaults().size(), 1u);
    EXPECT_EQ(GXHostGetFaults()[0].kind, GX_HOST_FAULT_ADDRESS);
    EXPECT_NE(std::string(GXHostGetFaults()[0].text).find("lookup table 4"), std::string::npos)
        << GXHostGetFaults()[0].text;
}
} // namespace
