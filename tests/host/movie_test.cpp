// The movie library stand-in: disc and memory movies decoded into registered frame buffers, the
// background read and its fill, the frame clock, what it refuses, and its test controls.
#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/movie/bink.h"
#include "host/movie/movie_control.h"
#include "host/movie/movie_format.h"
#include "host/os/os_control.h"
#include "support/disc_flash.h"
#include "support/test_support.h"
#include "tools/movie_writer.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A bump allocator over a block of the test's, as the renderer's hunk is: a failure is all bits set.
struct Arena
{
    std::vector<uint8_t> bytes;
    size_t used = 0;
    size_t allocs = 0;
};
Arena g_arena;

void* ArenaAlloc(uint32_t size)
{
    size_t at = (g_arena.used + 31) & ~size_t(31);
    if (at + size > g_arena.bytes.size())
        return reinterpret_cast<void*>(~uintptr_t(0));
    g_arena.used = at + size;
    ++g_arena.allocs;
    return g_arena.bytes.data() + at;
}

void ArenaFree(void*) {}

void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// Two sets of planes of the buffers' sizes, registered with the movie.
struct FrameBuffers
{
    BINKFRAMEBUFFERS info{};
    std::vector<uint8_t> planes[2][4];

    void Register(HBINK bink)
    {
        BinkGetFrameBuffersInfo(bink, &info);
        for (int set = 0; set < 2; ++set)
        {
            BINKPLANE* p[4] = {&info.Frames[set].YPlane, &info.Frames[set].cRPlane, &info.Frames[set].cBPlane,
                               &info.Frames[set].APlane};
            for (int plane = 0; plane < 4; ++plane)
            {
                uint32_t height = plane == 1 || plane == 2 ? info.cRcBBufferHeight : info.YABufferHeight;
                planes[set][plane].assign(size_t(p[plane]->BufferPitch) * height, 0);
                p[plane]->Allocate = 0;
                p[plane]->Buffer = planes[set][plane].data();
            }
        }
        BinkRegisterFrameBuffers(bink, &info);
    }

    // Whether set holds frame (from 0) of a movie of this size in every plane.
    bool Holds(int set, uint32_t frame, uint32_t width, uint32_t height, bool alpha) const
    {
        for (int plane = 0; plane < 4; ++plane)
        {
            uint32_t pitch = plane == 1 || plane == 2 ? info.cRcBBufferWidth : info.YABufferWidth;
            for (uint32_t y = 0; y < MoviePlaneHeight(height, plane); ++y)
                for (uint32_t x = 0; x < MoviePlaneWidth(width, plane); ++x)
                {
                    uint8_t want = plane == MOVIE_PLANE_A && !alpha ? 255 : MoviePatternSample(frame, plane, x, y);
                    if (planes[set][plane][size_t(y) * pitch + x] != want)
                        return false;
                }
        }
        return true;
    }
};

class MovieTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DVDInit();
        MovieHostResetForTest();
        MovieHostRecordCalls(true);
        g_arena = Arena{};
        g_arena.bytes.assign(1 << 20, 0);
        BinkSetMemory(ArenaAlloc, ArenaFree);
        OSHostSetVirtualClock(true);
    }
    void TearDown() override
    {
        OSHostSetVirtualClock(false);
        DVDHostHoldReads(false);
        MovieHostResetForTest();
        DVDHostResetForTest();
        EngineTest::TearDown();
    }

    HBINK OpenDiscMovie(const MovieDescription& d, uint32_t ioSize = 0x20000)
    {
        folders.WriteDiscFile("video/m.bik", MovieBuild(d));
        folders.MountDisc();
        BinkSetIOSize(ioSize);
        return BinkOpen("video/m.bik", BINK_OPEN_FILE);
    }

    // Polls the movie until it has the current frame, as the movie thread does between its sleeps.
    static void WaitForFrame(HBINK bink)
    {
        for (int i = 0; i < 1000 && BinkWait(bink); ++i)
            OSSleepTicks(OSMillisecondsToTicks(1));
    }

    DiscFlashFolders folders;
};

TEST_F(MovieTest, ADiscMoviesFramesLandInAlternateSetsPacedByTheClockAndLoop)
{
    MovieDescription d;
    d.frameRate = 25;
    d.frameCount = 4;
    d.width = 40;
    d.height = 20;
    d.alpha = true;
    HBINK bink = OpenDiscMovie(d);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    EXPECT_EQ(bink->Frames, 4u);
    FrameBuffers buffers;
    buffers.Register(bink);
    // The buffers are whole 16-sample blocks; the colour planes half of them.
    EXPECT_EQ(buffers.info.YABufferWidth, 48u);
    EXPECT_EQ(buffers.info.YABufferHeight, 32u);
    EXPECT_EQ(buffers.info.cRcBBufferWidth, 24u);
    EXPECT_EQ(buffers.info.cRcBBufferHeight, 16u);
    OSTime start = OSGetTime();
    for (uint32_t frame = 0; frame < 4; ++frame)
    {
        WaitForFrame(bink);
        // Frame n is due n / 25 s after the open.
        EXPECT_GE(OSGetTime() - start, OSTime(frame) * OS_TIMER_CLOCK / 25);
        ASSERT_EQ(BinkDoFrame(bink), 0);
        EXPECT_EQ(buffers.info.FrameNum, frame % 2);
        EXPECT_TRUE(buffers.Holds(int(frame % 2), frame, d.width, d.height, true)) << frame;
        if (frame + 1 < 4)
            BinkNextFrame(bink);
    }
    EXPECT_EQ(bink->FrameNum, bink->Frames);
    // A paused movie is never ready; the pause does not count against its clock.
    BinkNextFrame(bink);
    BinkPause(bink, 1);
    OSSleepTicks(OSMillisecondsToTicks(500));
    EXPECT_NE(BinkWait(bink), 0);
    BinkPause(bink, 0);
    WaitForFrame(bink);
    ASSERT_EQ(BinkDoFrame(bink), 0);
    // After the last frame the first, into the other set.
    EXPECT_EQ(bink->FrameNum, 1u);
    EXPECT_TRUE(buffers.Holds(0, 0, d.width, d.height, true));
    BinkClose(bink);
}

uint32_t ReadBE32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

uint32_t FrameSize(const std::vector<uint8_t>& bytes, uint32_t frame)
{
    return ReadBE32At(bytes, 32 + 8 * frame + 4);
}

// A read buffer that holds the largest frame, and so never two whole frames.
uint32_t OneFrameBuffer(const std::vector<uint8_t>& bytes)
{
    uint32_t largest = 0;
    for (uint32_t frame = 0; frame < ReadBE32At(bytes, 24); ++frame)
        largest = FrameSize(bytes, frame) > largest ? FrameSize(bytes, frame) : largest;
    return largest;
}

TEST_F(MovieTest, TheReadBufferFillsInTheBackgroundAndStopsWhenSuspended)
{
    MovieDescription d;
    d.width = 64;
    d.height = 64;
    d.frameCount = 6;
    std::vector<uint8_t> bytes = MovieBuild(d);
    uint32_t ioSize = OneFrameBuffer(bytes);
    HBINK bink = OpenDiscMovie(d, ioSize);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    DVDHostDrain();
    WaitForFrame(bink);
    BINKREALTIME rt;
    BinkGetRealtime(bink, &rt, 0);
    EXPECT_EQ(rt.ReadBufferSize, ioSize);
    EXPECT_EQ(rt.ReadBufferUsed, ioSize);
    FrameBuffers buffers;
    buffers.Register(bink);
    ASSERT_EQ(BinkDoFrame(bink), 0);

    // Going on frees the first frame's bytes; the second, though due, is not ready until its read lands.
    OSSleepTicks(OSMillisecondsToTicks(100));
    DVDHostHoldReads(true);
    BinkNextFrame(bink);
    EXPECT_NE(BinkWait(bink), 0);
    BinkGetRealtime(bink, &rt, 0);
    EXPECT_LT(rt.ReadBufferUsed, FrameSize(bytes, 1));
    DVDHostHoldReads(false);
    WaitForFrame(bink);
    EXPECT_EQ(BinkWait(bink), 0);
    ASSERT_EQ(BinkDoFrame(bink), 0);
    EXPECT_TRUE(buffers.Holds(1, 1, d.width, d.height, false));

    // Suspended, the reader starts nothing more.
    BinkControlBackgroundIO(bink, BINK_BACKGROUND_SUSPEND);
    BinkNextFrame(bink);
    DVDHostDrain();
    int reads = DVDHostReadCount();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NE(BinkWait(bink), 0);
        OSSleepTicks(OSMillisecondsToTicks(50));
        DVDHostDrain();
    }
    EXPECT_EQ(DVDHostReadCount(), reads);
    BinkControlBackgroundIO(bink, BINK_BACKGROUND_RESUME);
    WaitForFrame(bink);
    EXPECT_GT(DVDHostReadCount(), reads);
    EXPECT_EQ(BinkWait(bink), 0);

    // The scripted fill replaces what is read.
    MovieHostSetReadBufferUsed(100);
    BinkGetRealtime(bink, &rt, 0);
    EXPECT_EQ(rt.ReadBufferUsed, 100u);
    BinkClose(bink);
}

// A movie whose whole file fits its read buffer has nothing left to read once it is in: the buffer counts
// as full, or playback would keep the disc from the loader until the movie's end.
TEST_F(MovieTest, AMovieWholeInItsReadBufferReportsTheBufferFull)
{
    MovieDescription d;
    d.frameCount = 4;
    std::vector<uint8_t> bytes = MovieBuild(d);
    const uint32_t ioSize = uint32_t(bytes.size()) * 4;
    HBINK bink = OpenDiscMovie(d, ioSize);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    BINKREALTIME rt;
    for (int i = 0; i < 20; ++i)
    {
        DVDHostDrain();
        BinkGetRealtime(bink, &rt, 0);
        if (rt.ReadBufferUsed == rt.ReadBufferSize)
            break;
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    EXPECT_EQ(rt.ReadBufferSize, ioSize);
    EXPECT_EQ(rt.ReadBufferUsed, ioSize);
    BinkClose(bink);
}

TEST_F(MovieTest, ClosingWithAReadInFlightCancelsItBeforeTheMemoryGoesBack)
{
    MovieDescription d;
    d.frameCount = 3;
    std::vector<uint8_t> bytes = MovieBuild(d);
    HBINK bink = OpenDiscMovie(d, OneFrameBuffer(bytes));
    ASSERT_NE(bink, nullptr) << BinkGetError();
    DVDHostDrain();
    FrameBuffers buffers;
    buffers.Register(bink);
    WaitForFrame(bink);
    ASSERT_EQ(BinkDoFrame(bink), 0);
    DVDHostHoldReads(true);
    BinkNextFrame(bink); // its read stays in flight
    BinkClose(bink);
    // The arena may be reused at once: no read lands in it afterwards.
    std::vector<uint8_t> before = g_arena.bytes;
    DVDHostHoldReads(false);
    DVDHostDrain();
    EXPECT_EQ(before, g_arena.bytes);
    // And the next movie opens.
    HBINK again = BinkOpen("video/m.bik", BINK_OPEN_FILE);
    ASSERT_NE(again, nullptr) << BinkGetError();
    BinkClose(again);
}

TEST_F(MovieTest, AMemoryMovieCountsAsFullyReadAndDecodes)
{
    MovieDescription d;
    d.frameCount = 2;
    std::vector<uint8_t> bytes = MovieBuild(d);
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(bytes.data()), BINK_OPEN_MEMORY);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    BINKREALTIME rt;
    BinkGetRealtime(bink, &rt, 0);
    EXPECT_EQ(rt.ReadBufferUsed, rt.ReadBufferSize);
    FrameBuffers buffers;
    buffers.Register(bink);
    ASSERT_EQ(BinkWait(bink), 0);
    ASSERT_EQ(BinkDoFrame(bink), 0);
    EXPECT_TRUE(buffers.Holds(0, 0, d.width, d.height, false));
    BinkClose(bink);
}

TEST_F(MovieTest, MalformedMoviesAndShortMemoryAreRefusedWithATextAndNoMovie)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        uint32_t ioSize;
        size_t arena;
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 0x20000, 1 << 20},
        {"size", [](std::vector<uint8_t>& b) { PutBE32(b, 4, uint32_t(b.size() + 4)); }, 0x20000, 1 << 20},
        {"width", [](std::vector<uint8_t>& b) { PutBE32(b, 8, 0); }, 0x20000, 1 << 20},
        {"huge", [](std::vector<uint8_t>& b) { PutBE32(b, 12, 0x10000); }, 0x20000, 1 << 20},
        {"rate", [](std::vector<uint8_t>& b) { PutBE32(b, 16, 0); }, 0x20000, 1 << 20},
        {"divisor", [](std::vector<uint8_t>& b) { PutBE32(b, 20, 0); }, 0x20000, 1 << 20},
        {"no frames", [](std::vector<uint8_t>& b) { PutBE32(b, 24, 0); }, 0x20000, 1 << 20},
        {"table past end", [](std::vector<uint8_t>& b) { PutBE32(b, 24, 0x10000000); }, 0x20000, 1 << 20},
        {"frame past end", [](std::vector<uint8_t>& b) { PutBE32(b, 32 + 12, uint32_t(b.size())); }, 0x20000,
         1 << 20},
        {"frame overlaps", [](std::vector<uint8_t>& b) { PutBE32(b, 32 + 8, 40); }, 0x20000, 1 << 20},
        {"frame over read buffer", [](std::vector<uint8_t>&) {}, 64, 1 << 20},
        {"out of memory", [](std::vector<uint8_t>&) {}, 0x20000, 0x1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_arena = Arena{};
        g_arena.bytes.assign(c.arena, 0);
        MovieDescription d;
        d.frameCount = 3;
        std::vector<uint8_t> bytes = MovieBuild(d);
        c.spoil(bytes);
        folders.WriteDiscFile("video/bad.bik", bytes);
        folders.MountDisc();
        BinkSetIOSize(c.ioSize);
        EXPECT_EQ(BinkOpen("video/bad.bik", BINK_OPEN_FILE), nullptr);
        EXPECT_STRNE(BinkGetError(), "");
    }
    // A path that is not a file of the disc opens nothing.
    EXPECT_EQ(BinkOpen("../outside.bik", BINK_OPEN_FILE), nullptr);
    // A frame whose stream is damaged decodes to an error, not past its planes.
    g_arena = Arena{};
    g_arena.bytes.assign(1 << 20, 0);
    MovieDescription d;
    std::vector<uint8_t> bytes = MovieBuild(d);
    uint32_t frame0 = uint32_t(bytes[32]) << 24 | uint32_t(bytes[33]) << 16 | uint32_t(bytes[34]) << 8 | bytes[35];
    bytes[frame0 + 16 + 4] ^= 0xFF;
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(bytes.data()), BINK_OPEN_MEMORY);
    ASSERT_NE(bink, nullptr);
    FrameBuffers buffers;
    buffers.Register(bink);
    EXPECT_NE(BinkDoFrame(bink), 0);
    BinkClose(bink);
}

TEST_F(MovieTest, TheControlsFailOpensSkipFramesRaiseReadErrorsAndLogCalls)
{
    MovieDescription d;
    d.frameCount = 4;
    folders.WriteDiscFile("video/m.bik", MovieBuild(d));
    folders.MountDisc();
    MovieHostFailOpens(1, "scripted");
    EXPECT_EQ(BinkOpen("video/m.bik", BINK_OPEN_FILE), nullptr);
    EXPECT_STREQ(BinkGetError(), "scripted");
    HBINK bink = BinkOpen("video/m.bik", BINK_OPEN_FILE);
    ASSERT_NE(bink, nullptr) << BinkGetError();

    MovieHostSkipFrames({2});
    MovieHostReadErrorAtFrame(4);
    EXPECT_EQ(BinkShouldSkip(bink), 0);
    BinkNextFrame(bink);
    EXPECT_EQ(BinkShouldSkip(bink), 1);
    EXPECT_EQ(BinkShouldSkip(bink), 0); // once
    BinkNextFrame(bink);
    EXPECT_EQ(bink->ReadError, 0);
    BinkNextFrame(bink);
    EXPECT_EQ(bink->ReadError, 1);
    BinkSetSoundOnOff(bink, 0);
    BinkClose(bink);

    std::vector<std::string> log = MovieHostCallLog();
    std::vector<std::string> want = {"BinkSetMemory 1 1", "BinkOpen video/m.bik 0x01000000",
                                     "BinkOpen video/m.bik 0x01000000", "BinkNextFrame 1", "BinkNextFrame 2",
                                     "BinkNextFrame 3", "BinkSetSoundOnOff 0", "BinkClose"};
    EXPECT_EQ(log, want);
}

} // namespace
