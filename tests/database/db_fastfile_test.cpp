// The reader: header checks and their messages, the read ring and its chunk counts, progress, and files
// that end too early.
#include "support/fastfile_support.h"

#include "core/pmem.h"
#include "database/database.h"
#include "host/dvd/dvd_control.h"

#include <cstdio>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <zlib.h>

namespace
{
class FastFileTest : public DatabaseTest
{
};

std::vector<uint8_t> EmptyZoneContent()
{
    std::vector<uint8_t> c;
    uint32_t blocks[8] = {};
    FF_PutXFile(c, blocks);
    for (int i = 0; i < 4; ++i)
        FF_PutU32(c, 0);
    return c;
}

std::vector<uint8_t> Header(const char* magic, uint32_t version)
{
    std::vector<uint8_t> f(magic, magic + 8);
    FF_PutU32(f, version);
    return f;
}

// A zone of one raw file of n random (incompressible) bytes.
std::vector<uint8_t> RandomRawFileZone(size_t n, std::string* text)
{
    std::mt19937 rng(7);
    text->resize(n);
    for (char& c : *text)
        c = (char)('!' + rng() % 90);
    static RawFile raw;
    raw = {"big.txt", (int)n, text->c_str()};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    return FF_WrapFile(FF_WriteInflated(zone), "ZYffu100", 411, 0);
}

TEST_F(FastFileTest, HeaderFailuresGiveTheirMessages)
{
    struct Case
    {
        std::vector<uint8_t> file;
        const char* message;
        const char* reason = nullptr; // printed on the line before the error
    };
    std::vector<uint8_t> good = EmptyZoneContent();
    Case cases[] = {
        {{}, "Fastfile for zone 'z' is empty."},
        {FF_WrapFile(good, "ZYffX100"), "Fastfile for zone 'z' is corrupt or unreadable."},
        {FF_WrapFile(good, "ZYffu100", 410),
         "Fastfile for zone 'z' is out of date (version 410, expecting 411)"},
        {FF_WrapFile(good, "ZYffu100", 412),
         "Fastfile for zone 'z' is newer than client executable (version 412, expecting 411)"},
        {FF_WrapFile(good, "ZYff0100", 411),
         "Fastfile for zone 'z' could not be loaded (file not supported)"},
        {FF_WrapFile(good, "ZYff0100", 3), "Fastfile for zone 'z' is out of date (version 3, expecting 411)"},
        {Header("ZYffu100", 411), "Fastfile for zone 'z' is corrupt or unreadable.", "file ends early"},
        {std::vector<uint8_t>{'Z', 'Y', 'f', 'f'}, "Fastfile for zone 'z' is corrupt or unreadable.",
         "header ends early"},
    };
    for (Case& c : cases)
    {
        EXPECT_COM_ERROR(ERR_DROP, c.message, FF_LoadZoneBytes(c.file, "z"));
        if (c.reason)
        {
            EXPECT_TRUE(ConsoleHistoryHolds(std::string("Fastfile for zone 'z': ") + c.reason)) << c.reason;
        }
        EXPECT_EQ(Zip_GetUsedBytes(), 0) << c.message;
    }
}

// The writer's level 0 is written without the compressor: it must still be the bytes deflate gives,
// across the 65,535-byte limit of a stored block and for no bytes at all.
TEST_F(FastFileTest, AStoredFileIsWhatDeflateGivesAtLevelZero)
{
    for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(200000)})
    {
        std::vector<uint8_t> content(n);
        for (size_t i = 0; i < n; ++i)
            content[i] = (uint8_t)(i * 7 + 3);
        uLongf bound = compressBound((uLong)n);
        std::vector<uint8_t> expected = Header("ZYffu100", 411);
        size_t at = expected.size();
        expected.resize(at + bound);
        ASSERT_EQ(compress2(expected.data() + at, &bound, content.data(), (uLong)n, 0), Z_OK);
        expected.resize(at + bound);
        EXPECT_EQ(FF_WrapFile(content, "ZYffu100", 411, 0), expected) << n;
    }
}

// A stored file patched in place gives the bytes of wrapping its changed content whole, use after use:
// changes, repeated changes of one byte, cuts (to nothing, inside the check's old place, past changes)
// and what the last use left undone, in one stored block and past it.
TEST_F(FastFileTest, APatchedStoredFileIsTheWrapOfItsChangedContent)
{
    std::mt19937 rng(11);
    for (size_t n : {size_t(1), size_t(5), size_t(3000), size_t(65535), size_t(70000)})
    {
        std::vector<uint8_t> base(n);
        for (uint8_t& b : base)
            b = (uint8_t)rng();
        FFStoredFile stored(base, "ZYffu100", 411);
        for (int use = 0; use < 60; ++use)
        {
            stored.Restore();
            std::vector<uint8_t> content = base;
            int changes = use % 7;
            for (int c = 0; c < changes; ++c)
            {
                // Some uses change one byte again and again, or set it back to its base value.
                size_t at = use % 3 ? rng() % n : n - 1;
                uint8_t value = c == 3 ? base[at] : (uint8_t)rng();
                content[at] = value;
                stored.Set(at, value);
                EXPECT_EQ(stored.Get(at), value);
            }
            if (use % 4 == 1)
            {
                size_t cut = use % 8 == 1 ? 0 : rng() % (n + 1);
                content.resize(cut);
                stored.Cut(cut);
                // A change past the cut is not part of the content.
                if (cut < n)
                    stored.Set(n - 1, 0x5a);
            }
            std::vector<uint8_t> expected;
            FF_WrapFileInto(expected, content.data(), content.size(), "ZYffu100", 411, Z_NO_COMPRESSION);
            ASSERT_EQ(std::vector<uint8_t>(stored.Data(), stored.Data() + stored.Size()), expected)
                << n << " use " << use;
        }
    }
}

TEST_F(FastFileTest, InflateErrorsGiveTheCodeMessage)
{
    std::vector<uint8_t> file = Header("ZYffu100", 411);
    // A zlib header with a bad check value: inflate reports Z_DATA_ERROR (-3).
    file.insert(file.end(), {0x78, 0x9d, 0x00, 0x00});
    EXPECT_COM_ERROR(ERR_DROP, "Fastfile for zone 'z' appears corrupt or unreadable (code 107.)",
                     FF_LoadZoneBytes(file, "z"));
}

TEST_F(FastFileTest, AFailedDiscReadEndsTheLoad)
{
    RawFile raw = {"a.txt", 5, "hello"};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    DVDHostFailRead(0);
    EXPECT_CORRUPT_ZONE("z", "read failed", FF_LoadZoneBytes(FF_WriteZone(zone), "z"));
    DVDHostFailRead(-1);
}

TEST_F(FastFileTest, TruncatedFilesEndTheLoadInsteadOfWaiting)
{
    std::string text;
    std::vector<uint8_t> file = FF_WriteZone(FFZone{});
    RawFile raw = {"a.txt", 5, "hello"};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    file = FF_WriteZone(zone);
    for (size_t cut = 13; cut < file.size(); cut += 3)
    {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        CaughtComError e = CatchComError([&] { FF_LoadZoneBytes(part, "z"); });
        // The zlib trailer need not be read, so a file cut inside it still loads.
        if (e.raised)
        {
            EXPECT_EQ(e.code, ERR_DROP);
            // One of the two corrupt-file texts, exactly.
            bool corrupt =
                e.message == "Fastfile for zone 'z' is corrupt or unreadable." ||
                (e.message.rfind("Fastfile for zone 'z' appears corrupt or unreadable (code ", 0) == 0 &&
                 e.message.back() == ')');
            EXPECT_TRUE(corrupt) << e.message;
        }
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
    }
}

TEST_F(FastFileTest, ReadsArePiecesOfTheRing)
{
    std::string text;
    std::vector<uint8_t> file = RandomRawFileZone(700000, &text);
    // Pad to exactly three chunks; the padding after the zlib stream is never inflated.
    for (size_t extra : {0, 1})
    {
        std::vector<uint8_t> padded = file;
        padded.resize(3 * DB_READ_CHUNK + extra);
        DB_ResetZoneSize(1, 3);
        int readsBefore = DVDHostReadCount();
        FF_LoadZoneBytes(padded, "big");
        EXPECT_EQ(DVDHostReadCount() - readsBefore, 3 + (int)extra);
        // Zone reads queue at the disc's normal priority; the last one is the file's tail.
        EXPECT_EQ(DVDHostLastRead().prio, 2);
        EXPECT_EQ(DVDHostLastRead().length, extra ? 1u : (uint32_t)DB_READ_CHUNK);
        RawFile* r = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "big.txt", false, 0).rawfile;
        ASSERT_NE(r, nullptr);
        // The text crossed the ring's end twice: the inflater continued from the ring's start.
        EXPECT_EQ(std::string(r->buffer), text);
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
    }
}

// Large buffers are inflated straight into place with the records after them read ahead; small and
// large pieces around the sizes where that starts, between string tables, must all read back, from
// the disc and from memory, stored and compressed.
TEST_F(FastFileTest, PiecesAroundTheDirectReadSizesReadBack)
{
    const size_t sizes[] = {16383, 16384, 3, 20000, 4095, 65535, 65536, 1, 70000, 16385, 100};
    std::mt19937 rng(3);
    std::deque<std::string> text;
    std::deque<RawFile> raws;
    std::vector<const char*> cells;
    FFZone zone;
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        text.push_back("raw" + std::to_string(i) + ".txt");
        const char* name = text.back().c_str();
        std::string body(sizes[i], ' ');
        for (char& c : body)
            c = (char)('a' + (i % 2 ? rng() % 26 : rng() % 3));
        text.push_back(body);
        raws.push_back({name, (int)sizes[i], text.back().c_str()});
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raws.back()}});
    }
    for (int c = 0; c < 600; ++c)
    {
        text.push_back("cell" + std::to_string(c));
        cells.push_back(text.back().c_str());
    }
    StringTable table = {"t.csv", 3, 200, cells.data()};
    zone.assets.insert(zone.assets.begin() + 4, {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}});
    std::vector<uint8_t> inflated = FF_WriteInflated(zone);
    for (int level : {0, Z_DEFAULT_COMPRESSION})
    {
        std::vector<uint8_t> file = FF_WrapFile(inflated, "ZYffu100", 411, level);
        for (bool fromMemory : {false, true})
        {
            if (fromMemory)
                ASSERT_TRUE(DB_LoadZoneBytesForTest(file.data(), file.size(), "z", 0));
            else
                FF_LoadZoneBytes(file, "z");
            for (const RawFile& raw : raws)
            {
                RawFile* r = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, raw.name, false, 0).rawfile;
                ASSERT_NE(r, nullptr) << raw.name;
                EXPECT_EQ(r->len, raw.len) << raw.name;
                EXPECT_EQ(std::string(r->buffer), raw.buffer) << raw.name << " level " << level;
            }
            StringTable* t = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, "t.csv", false, 0).stringTable;
            ASSERT_NE(t, nullptr);
            for (int c = 0; c < 600; ++c)
                EXPECT_STREQ(t->values[c], cells[c]);
            DB_ResetDatabaseForTest();
        }
    }
}

TEST_F(FastFileTest, LoadedFractionStaysWithinItsRange)
{
    DB_ResetZoneSize(0, 0);
    EXPECT_EQ(DB_GetLoadedFraction(), 0.0f);
    DB_ResetZoneSize(1, 2);
    g_loadedSize = 1;
    EXPECT_FLOAT_EQ(DB_GetLoadedFraction(), 0.5f);
    g_loadedSize = 5;
    EXPECT_FLOAT_EQ(DB_GetLoadedFraction(), 1.0f);
}

TEST_F(FastFileTest, FirstLoadMarksAFastFileLoaded)
{
    EXPECT_FALSE(DB_IsAnyFastFileLoaded());
    FF_LoadZoneBytes(FF_WrapFile(EmptyZoneContent()), "z");
    EXPECT_TRUE(DB_IsAnyFastFileLoaded());
}

TEST_F(FastFileTest, InflateMemoryComesFromTheFixedBuffer)
{
    std::string text;
    std::vector<uint8_t> file = RandomRawFileZone(100000, &text);
    FF_LoadZoneBytes(file, "z");
    // Every block went back when the stream ended.
    EXPECT_EQ(Zip_GetUsedBytes(), 0);
    EXPECT_EQ(Zip_GetAllocationCount(), 1);
}
} // namespace

TEST_F(FastFileTest, ABlockLargerThanTheBankGivesTheAllocationError)
{
    std::vector<uint8_t> c;
    uint32_t blocks[8] = {0, 0, 0, 0, 300u << 20, 0, 0, 0};
    FF_PutXFile(c, blocks);
    for (int i = 0; i < 4; ++i)
        FF_PutU32(c, 0);
    // The message gives the stored size; a native block takes twice its stored bytes and a page, in 128-byte
    // steps.
    uint64_t size = (2ull * blocks[4] + 4096 + 127) & ~127ull;
    // The ring is taken from the high end before the blocks.
    int64_t high = (int64_t)((g_mem2.prim[PHYS_ALLOC_HIGH].pos - DB_RING_SIZE) & ~31u);
    int64_t low = (int64_t)((g_mem2.prim[PHYS_ALLOC_LOW].pos + 127) & ~127u);
    char expected[256];
    snprintf(expected, sizeof(expected),
             "Could not allocate %.2f MB of type 'virtual' for zone 'z' needed an additional %.2f MB",
             (double)blocks[4] / 1048576.0, (double)(low + (int64_t)size - high) / 1048576.0);
    uint32_t lowBefore = g_mem2.prim[PHYS_ALLOC_LOW].pos;
    EXPECT_COM_ERROR(ERR_DROP, expected, FF_LoadZoneBytes(FF_WrapFile(c), "z"));
    // Nothing was taken: the bank's low end is where it was.
    EXPECT_EQ(g_mem2.prim[PHYS_ALLOC_LOW].pos, lowBefore);
}
