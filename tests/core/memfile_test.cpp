// Memory file: the zero-run coding byte for byte, segments, reads that span runs and segments, the
// overflow rules and a round trip of mostly-zero data.
#include "core/memfile.h"

#include "core/pmem.h"
#include "host/nand/nand_control.h"
#include "platform/memcard.h"
#include "support/disc_flash.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The fixture hands a test a fresh memory file with the save buffers already allocated, so a test
// body can go straight to MemFile_InitForWriting. The same file object is reopened many times
// within a test, and opening it for writing starts a new stream.
class MemFileTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Memory is reset before the save buffers are allocated, because they are taken from it.
        // If the allocation then fails, the fatal assertion ends SetUp and the test body does not
        // run.
        StaticPools_ResetPhysicalMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file = std::make_unique<MemoryFile>();
        file->filename = "save.svg";
    }
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        EngineTest::TearDown();
    }

    // The stream after writing data as one piece into segment 0 and ending the stream.
    Bytes EncodePiece(const Bytes& data)
    {
        // Reopening for writing restarts the stream, so this helper can be called repeatedly on
        // one file. The write goes to MemFile_WriteDataInternal directly, past the staging of
        // small writes, so the data is coded at once as a single piece.
        MemFile_InitForWriting(file.get(), false, true, false);
        MemFile_WriteDataInternal(file.get(), (int)data.size(), data.data());
        // Segment index -1 starts no new segment but closes the last one. Afterwards bufferSize is
        // the length of the stream, which the copy below and a later reopening for reading rely
        // on.
        MemFile_StartSegment(file.get(), -1);
        return Bytes(file->buffer, file->buffer + file->bufferSize);
    }

    // Opens the stream just written for reading from the same buffer.
    void ReopenForReading() { MemFile_InitForReading(file.get(), false, false); }

    std::unique_ptr<MemoryFile> file;
};

// With the default start the values run 1 to 255 and wrap to 1 (i = 254 gives 255, i = 255 gives
// 1), so no byte is zero and no unit can be taken for a zero run. A higher start keeps this only
// while first + n stays within 256.
Bytes Seq(int n, int first = 1)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back((uint8_t)(first + i % 255));
    return b;
}

Bytes Zeros(int n)
{
    return Bytes((size_t)n, 0);
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A segment: its big-endian length word (counting itself), then the body.
Bytes Segment(const Bytes& body)
{
    // The length counts its own four bytes: a body of 17 bytes gives 21, stored as 00 00 00 15,
    // and an empty body gives 4.
    uint32_t n = (uint32_t)body.size() + 4;
    return Cat({{(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n}, body});
}

// One row of the coding table. The body is the expected coded form without the segment's length
// word, which Segment adds at the comparison.
struct CodingCase
{
    const char* what;
    Bytes data;
    Bytes body;
};

// The coding works on units of 8 bytes. A control byte of 0x01 to 0x7F is followed by that many
// literal units, 0x80 plus n stands for n zero units with nothing after it, and 0xFF is followed
// by a count and the bytes left over at the end of the piece. Zero runs stop at 126 because 0x80
// plus 127 would be 0xFF, the tail mark.
TEST_F(MemFileTest, ZeroRunCodingMatchesTheFormatByteForByte)
{
    const Bytes s1016 = Seq(1016);
    const Bytes s1024 = Seq(1024);
    const Bytes s8 = Seq(8);
    // Here a braced list is the contents of a Bytes, not its size: {0x83} is one byte. The value
    // marks 3 zero units, the 24 bytes of that row.
    const CodingCase cases[] = {
        {"empty piece", {}, {}},
        {"24 zeros", Zeros(24), {0x83}},
        {"literal unit then zero unit", Cat({s8, Zeros(8)}), Cat({{0x01}, s8, {0x81}})},
        {"zero, literal, zero", Cat({Zeros(8), s8, Zeros(8)}), Cat({{0x81, 0x01}, s8, {0x81}})},
        {"127 literal units", s1016, Cat({{0x7F}, s1016})},
        {"128 literal units", s1024,
         Cat({{0x7F},
              Bytes(s1024.begin(), s1024.begin() + 1016),
              {0x01},
              Bytes(s1024.begin() + 1016, s1024.end())})},
        {"126 zero units", Zeros(1008), {0xFE}},
        {"127 zero units", Zeros(1016), {0xFE, 0x81}},
        {"252 zero units", Zeros(2016), {0xFE, 0xFE}},
        {"126 zero units then a literal", Cat({Zeros(1008), s8}), Cat({{0xFE, 0x01}, s8})},
        {"5-byte tail", Seq(5), Cat({{0xFF, 0x05}, Seq(5)})},
        {"literal unit and tail", Seq(13), Cat({{0x01}, Seq(8), {0xFF, 0x05}, Seq(5, 9)})},
        {"zero unit and zero tail", Zeros(13), Cat({{0x81, 0xFF, 0x05}, Zeros(5)})},
        {"7-byte tail after zeros", Cat({Zeros(16), Seq(7)}), Cat({{0x82, 0xFF, 0x07}, Seq(7)})},
        {"a unit with only its last byte set", Cat({Zeros(7), {1}}), Cat({{0x01}, Zeros(7), {1}})},
    };
    for (const CodingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncodePiece(c.data), Segment(c.body));
        ReopenForReading();
        // The filler is not zero, so a zero run that the reader skipped over instead of writing
        // out would show up in the comparison.
        Bytes back(c.data.size(), 0xCC);
        MemFile_ReadData(file.get(), (int)back.size(), back.data());
        EXPECT_EQ(back, c.data);
    }
}

TEST_F(MemFileTest, PiecesEndWithCompleteRunsAndTheCacheJoinsSmallWrites)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    Bytes z8 = Zeros(8);
    // Two large pieces: runs do not merge across them.
    MemFile_WriteDataInternal(file.get(), 8, z8.data());
    // Were the runs merged, the two units would code as one 0x82; the expected stream has 0x81
    // twice.
    MemFile_WriteDataInternal(file.get(), 8, z8.data());
    // Two small writes of 4 zero bytes are staged and encoded as one unit when the segment ends.
    uint32_t zero = 0;
    MemFile_WriteData(file.get(), 4, &zero);
    MemFile_WriteData(file.get(), 4, &zero);
    // Both small writes are still waiting in the cache here, so their bytes reach the stream only
    // when MemFile_StartSegment empties it.
    EXPECT_EQ(file->cacheBufferUsed, 8);
    MemFile_StartSegment(file.get(), -1);
    EXPECT_EQ(Bytes(file->buffer, file->buffer + file->bufferSize), Segment({0x81, 0x81, 0x81}));
}

TEST_F(MemFileTest, SegmentsAreLaidOutInOrderAndFoundByTheirLengths)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    Bytes a = Seq(16);
    MemFile_WriteData(file.get(), 16, a.data());
    MemFile_StartSegment(file.get(), 1); // empty segment
    MemFile_StartSegment(file.get(), 2);
    Bytes z = Zeros(400);
    MemFile_WriteData(file.get(), 400, z.data());
    MemFile_StartSegment(file.get(), -1);

    // The segments take 21 bytes (4 + 1 + 16), 4 bytes and 5 bytes, 30 in all. The 400 zeros are
    // 50 units, and 0x80 plus 50 is 0xB2.
    Bytes expected = Cat({Segment(Cat({{0x02}, a})), Segment({}), Segment({0xB2})});
    ASSERT_EQ(Bytes(file->buffer, file->buffer + file->bufferSize), expected);
    EXPECT_EQ(MemFile_GetSegmentAddess(file.get(), 1), file->buffer + 21);
    // With a null destination the call only measures. From segment 1 to the end there are 4 + 5 =
    // 9 bytes, length words included.
    EXPECT_EQ(MemFile_CopySegments(file.get(), 1, nullptr), 9);
    Bytes copy(9);
    EXPECT_EQ(MemFile_CopySegments(file.get(), 1, copy.data()), 9);
    EXPECT_EQ(copy, Bytes(expected.begin() + 21, expected.end()));
    // Index 3 is one past the last segment, and copying from there gives 0 bytes, not an error.
    EXPECT_EQ(MemFile_CopySegments(file.get(), 3, nullptr), 0);

    // Reads split the zero run of segment 2 and continue it in the next call.
    ReopenForReading();
    MemFile_MoveToSegment(file.get(), 2);
    Bytes part(3, 0xCC);
    MemFile_ReadData(file.get(), 3, part.data());
    EXPECT_EQ(part, Zeros(3));
    // The count is in bytes, not units: the run opened with 400 and 3 have been read.
    EXPECT_EQ(file->zeroCount, 397);
    Bytes rest(397, 0xCC);
    MemFile_ReadData(file.get(), 397, rest.data());
    EXPECT_EQ(rest, Zeros(397));
    // Segments can be visited in any order, including backwards, and the move must not carry over
    // run state from the segment just read.
    MemFile_MoveToSegment(file.get(), 0);
    Bytes first(16);
    MemFile_ReadData(file.get(), 16, first.data());
    EXPECT_EQ(first, a);
}

TEST_F(MemFileTest, ReadsSpanRunsOfEveryKind)
{
    // The 53 bytes code as 0x03 with 24 literal bytes, because the last four values of the first
    // part share a unit with four zeros. Then come 0x83 for 24 zeros and 0xFF 0x05 with the tail
    // 0, 0, 1, 2, 3.
    Bytes data = Cat({Seq(20), Zeros(30), Seq(3)}); // literal 2 units, 0xFF tail split, zeros, tail
    EncodePiece(data);
    ReopenForReading();
    Bytes back;
    // The steps add up to the 53 bytes and stop at offsets 1, 8, 17, 32, 37 and 53. The fourth
    // crosses from literals into zeros at offset 24, and the last crosses from zeros into the tail
    // at 48.
    for (int step : {1, 7, 9, 15, 5, 16})
    {
        Bytes chunk((size_t)step, 0xCC);
        MemFile_ReadData(file.get(), step, chunk.data());
        back.insert(back.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(back, data);
}

TEST_F(MemFileTest, RoundTripOfRandomMostlyZeroData)
{
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<Bytes> segments(1 + rng() % 5);
        for (Bytes& seg : segments)
        {
            size_t size = rng() % 60000;
            seg.assign(size, 0);
            for (size_t i = 0; i < size; ++i)
            {
                if (rng() % 10 == 0) // about a tenth of the bytes are set, in scattered fields
                    seg[i] = (uint8_t)(1 + rng() % 255);
            }
        }
        MemFile_InitForWriting(file.get(), false, true, false);
        for (size_t s = 0; s < segments.size(); ++s)
        {
            // Opening for writing has already started segment 0, so only the later ones are
            // started here.
            if (s)
                MemFile_StartSegment(file.get(), (int)s);
            const Bytes& seg = segments[s];
            size_t pos = 0;
            while (pos < seg.size())
            {
                // About one piece in eight may be up to 40000 bytes long and the rest are at most
                // 64, which mixes small writes that can be staged with large ones. Sizes are
                // mostly not multiples of 8, so a tail can fall in the middle of a segment and the
                // reader must carry on after it.
                size_t n = 1 + (rng() % 8 == 0 ? rng() % 40000 : rng() % 64);
                n = std::min(n, seg.size() - pos);
                Bytes piece(seg.begin() + (long)pos, seg.begin() + (long)(pos + n));
                MemFile_WriteData(file.get(), (int)n, piece.data());
                pos += n;
            }
        }
        MemFile_StartSegment(file.get(), -1);
        ASSERT_FALSE(file->memoryOverflow);

        ReopenForReading();
        // The segments are read last to first, so each move has to find its segment by the length
        // words and not by where the previous read stopped. The test-then-decrement form lets the
        // unsigned index reach 0 without wrapping.
        for (size_t s = segments.size(); s-- > 0;)
        {
            MemFile_MoveToSegment(file.get(), (int)s);
            const Bytes& seg = segments[s];
            Bytes back;
            while (back.size() < seg.size())
            {
                // Read sizes are drawn independently of the write sizes, so reads begin and end in
                // the middle of runs.
                size_t n = std::min<size_t>(1 + rng() % 3000, seg.size() - back.size());
                Bytes chunk(n, 0xCC);
                MemFile_ReadData(file.get(), (int)n, chunk.data());
                back.insert(back.end(), chunk.begin(), chunk.end());
            }
            ASSERT_EQ(back, seg) << "segment " << s;
        }
    }
}

// A plain coder taking a unit at a time, for comparing against on data with long and short runs.
Bytes ReferenceCoding(const Bytes& data)
{
    Bytes out;
    size_t units = data.size() / 8;
    auto zeroUnit = [&](size_t u)
    { return std::all_of(&data[u * 8], &data[u * 8] + 8, [](uint8_t b) { return !b; }); };
    for (size_t u = 0; u < units;)
    {
        bool zero = zeroUnit(u);
        size_t end = u;
        // The run grows while units are of the same kind, up to the longest a control byte can
        // hold. For example, 300 zero units give runs of 126, 126 and 48, while 300 literal units
        // give 127, 127 and 46. The first unit always matches its own kind, so a run has at least
        // one unit and the outer loop moves on.
        while (end < units && zeroUnit(end) == zero && end - u < (zero ? 126u : 127u))
            ++end;
        out.push_back((uint8_t)(zero ? 0x80 | (end - u) : end - u));
        if (!zero)
            out.insert(out.end(), &data[u * 8], &data[end * 8]);
        u = end;
    }
    // The tail is stored raw even when it is all zeros: 13 zero bytes give 0x81, 0xFF, 0x05 and
    // five zeros.
    if (data.size() % 8)
    {
        out.push_back(0xFF);
        out.push_back((uint8_t)(data.size() % 8));
        out.insert(out.end(), data.end() - (long)(data.size() % 8), data.end());
    }
    return out;
}

TEST_F(MemFileTest, CodingOfLongAndShortRunsMatchesAUnitAtATimeCoder)
{
    std::mt19937 rng(5150);
    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE(round);
        Bytes data;
        size_t size = 1 + rng() % 20000;
        while (data.size() < size)
        {
            // Runs of units from one to past a control byte's longest, zero or not.
            size_t units = rng() % 4 == 0 ? 100 + rng() % 300 : 1 + rng() % 4;
            // This only steers the mix. About a third of the bytes in a nonzero run are zero too,
            // so literal units contain zeros and one may even come out all zero; the reference
            // coder judges units by content, so that does no harm.
            bool zero = rng() % 2;
            for (size_t i = 0; i < units * 8; ++i)
                data.push_back(zero ? 0 : (uint8_t)(rng() % 3 ? 1 + rng() % 255 : 0));
        }
        // Cutting to the drawn size usually ends inside a unit, which gives the piece a tail of 1
        // to 7 bytes.
        data.resize(size);
        ASSERT_EQ(EncodePiece(data), Segment(ReferenceCoding(data)));
        ReopenForReading();
        Bytes back;
        while (back.size() < data.size())
        {
            size_t n =
                std::min<size_t>(rng() % 3 ? 1 + rng() % 24 : 1 + rng() % 9000, data.size() - back.size());
            Bytes chunk(n, 0xCC);
            MemFile_ReadData(file.get(), (int)n, chunk.data());
            back.insert(back.end(), chunk.begin(), chunk.end());
        }
        ASSERT_EQ(back, data);
    }
}

// After a read, the counts say how many bytes of the current run are left, and at most one of them
// is nonzero. Both are 0 at the exact end of a run, since the next control byte is taken only when
// more data is asked for.
TEST_F(MemFileTest, RunCountsFollowTheReadPosition)
{
    EncodePiece(Cat({Seq(16), Zeros(400), Seq(8)})); // 0x02 and 16 bytes, 0xB2, 0x01 and 8 bytes
    ReopenForReading();
    struct Step
    {
        int read;
        int literal;
        // The first read takes 5 of 16 literal bytes and leaves 11, and the second uses them up.
        // The third opens the 400-byte zero run and leaves 396. The last two split the final
        // literal unit into 4 and 4.
        int zero;
    } steps[] = {{5, 11, 0}, {11, 0, 0}, {4, 0, 396}, {396, 0, 0}, {4, 4, 0}, {4, 0, 0}};
    Bytes sink(400);
    for (const Step& step : steps)
    {
        MemFile_ReadData(file.get(), step.read, sink.data());
        EXPECT_EQ((int)file->nonZeroCount, step.literal) << step.read;
        EXPECT_EQ((int)file->zeroCount, step.zero) << step.read;
    }
}

TEST_F(MemFileTest, ReadPastTheEndIsAnErrorNotStaleBytes)
{
    // Only 10 bytes were stored, 8 in a literal unit and 2 in the tail, so the 11th has no run to
    // come from.
    EncodePiece(Seq(10));
    ReopenForReading();
    Bytes back(11, 0xCC);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file",
                     MemFile_ReadData(file.get(), 11, back.data()));

    // A literal run cut short by the end of the stream.
    EncodePiece(Seq(64));
    // The stream was 69 bytes: the length word, a control byte and 64 literals. Now 44 literals
    // remain while the control byte still promises 64.
    file->bufferSize -= 20;
    MemFile_InitForReading(file.get(), false, false);
    Bytes cut(64);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_ReadData(file.get(), 64, cut.data()));

    // A tail control byte with its count missing.
    EncodePiece(Seq(3));
    // Five bytes keep the length word and the 0xFF mark but drop the count that must follow it.
    file->bufferSize = 5;
    MemFile_InitForReading(file.get(), false, false);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_ReadData(file.get(), 1, cut.data()));
}

TEST_F(MemFileTest, CorruptedSegmentLengthsAreReadErrors)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    MemFile_StartSegment(file.get(), 1);
    MemFile_StartSegment(file.get(), -1);
    ReopenForReading();
    // The stream holds just segments 0 and 1, both empty, so the walk runs out of length words
    // before index 3.
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_MoveToSegment(file.get(), 3));
    // Reaching segment 1 means stepping over segment 0 by its length, so damage to the first word
    // is enough. This is the low byte of a big-endian word, making the length 2 where 4 is the
    // least possible.
    file->buffer[3] = 2; // a length word shorter than itself
    file->memoryOverflow = false;
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_MoveToSegment(file.get(), 1));
    // The high byte makes the length 0x7F000002, still positive as a signed 32-bit value, so the
    // check cannot rely on the sign alone.
    file->buffer[0] = 0x7F; // a length word pointing far past the stream
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_MoveToSegment(file.get(), 1));
}

// A read that runs on past its segment's end would take the next segment's length word for runs.
TEST_F(MemFileTest, ReadsStayInsideTheirSegment)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    // The first segment takes 13 bytes and the second begins right after it, so there are more
    // bytes in the buffer when segment 0 is used up.
    const Bytes a = Seq(8), b = Seq(16, 40);
    MemFile_WriteData(file.get(), 8, a.data());
    MemFile_StartSegment(file.get(), 1);
    MemFile_WriteData(file.get(), 16, b.data());
    MemFile_StartSegment(file.get(), -1);
    ReopenForReading();
    Bytes back(8);
    MemFile_ReadData(file.get(), 8, back.data());
    EXPECT_EQ(back, a);
    uint8_t more = 0;
    // The next byte in the buffer belongs to the second segment's length word. One byte too many
    // must therefore fail at the segment's end, not at the end of the stream.
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_ReadData(file.get(), 1, &more));

    ReopenForReading();
    MemFile_MoveToSegment(file.get(), 1);
    Bytes second(16);
    MemFile_ReadData(file.get(), 16, second.data());
    EXPECT_EQ(second, b);
}

TEST_F(MemFileTest, EncoderRoomRulesAreExact)
{
    Bytes unit = Seq(8);
    struct RoomCase
    {
        Bytes data;
        // A zero unit needs its control byte only, a literal unit 1 + 8 bytes, and a 3-byte tail 2
        // + 3 bytes.
        int need; // coded bytes after the length word
    } cases[] = {{Zeros(8), 1}, {unit, 9}, {Seq(3), 5}};
    for (const RoomCase& c : cases)
    {
        for (int spare : {0, -1})
        {
            MemFile_InitForWriting(file.get(), false, false, false);
            // The size is set after opening, which would otherwise overwrite it. The 4 is segment
            // 0's length word; with no spare the data fits exactly, and with one byte less it must
            // overflow. Opening again also has to clear the flag left by the previous case.
            file->bufferSize = 4 + c.need + spare;
            MemFile_WriteDataInternal(file.get(), (int)c.data.size(), c.data.data());
            EXPECT_EQ(file->memoryOverflow, spare < 0) << c.need << " " << spare;
        }
    }
    // No room for a segment's length word.
    MemFile_InitForWriting(file.get(), false, false, false);
    // Segment 0 uses 4 bytes and the next length word needs bytes 4 to 7, so a size of 7 is one
    // short.
    file->bufferSize = 7;
    MemFile_StartSegment(file.get(), 1);
    EXPECT_TRUE(file->memoryOverflow);
}

TEST_F(MemFileTest, OverflowIsStickyAndReportedWhenTheSaveIsFinalised)
{
    MemFile_InitForWriting(file.get(), false, false, false);
    std::mt19937 rng(7);
    // The noise has no zero bytes, so its coded form is longer than the data and cannot fit in the
    // buffer.
    Bytes noise(SAVE_BUFFER_SIZE + 1024);
    for (uint8_t& b : noise)
        b = (uint8_t)(1 + rng() % 255);
    MemFile_WriteData(file.get(), (int)noise.size(), noise.data());
    EXPECT_TRUE(file->memoryOverflow);
    int used = file->bytesUsed;
    // After an overflow, further writes and segment starts are dropped, so bytesUsed stays put.
    // The error is raised only by MemFile_FinalizeWriting, so a writer that wants to know earlier
    // has to look at memoryOverflow.
    MemFile_WriteData(file.get(), 40000, noise.data());
    MemFile_StartSegment(file.get(), 1);
    EXPECT_EQ(file->bytesUsed, used);
    EXPECT_COM_ERROR(ERR_DROP, "MemFile_FinalizeWriting: Save buffer overflowed!",
                     MemFile_FinalizeWriting(file.get(), false));
}

TEST_F(MemFileTest, CStringsReadUpToTheirTerminator)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    // The size of 6 includes the terminator, which is what MemFile_ReadCString looks for; the
    // empty string is a lone zero byte.
    MemFile_WriteData(file.get(), 6, "hello");
    MemFile_WriteData(file.get(), 1, "");
    MemFile_StartSegment(file.get(), -1);
    ReopenForReading();
    EXPECT_STREQ(MemFile_ReadCString(file.get()), "hello");
    EXPECT_STREQ(MemFile_ReadCString(file.get()), "");

    // There is no terminator anywhere in this text, which is longer than the cache, so the reader
    // must raise an error and not return an unterminated string.
    Bytes longText((size_t)MEMFILE_CACHE_SIZE + 8, 'a');
    EncodePiece(longText);
    ReopenForReading();
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", MemFile_ReadCString(file.get()));
}

TEST_F(MemFileTest, ArchiveDataGoesBothWays)
{
    MemFile_InitForWriting(file.get(), false, true, false);
    int value = 0x12345678;
    // The same call writes or reads according to how the file was opened, so one routine can serve
    // both saving and loading.
    MemFile_ArchiveData(file.get(), 4, &value);
    MemFile_StartSegment(file.get(), -1);
    EXPECT_TRUE(MemFile_IsWriting(file.get()));
    ReopenForReading();
    EXPECT_FALSE(MemFile_IsWriting(file.get()));
    int back = 0;
    MemFile_ArchiveData(file.get(), 4, &back);
    EXPECT_EQ(back, value);
    file->flush = false; // as read from flash: finalising only forgets the buffer
    MemFile_FinalizeReading(file.get(), false);
    EXPECT_EQ(file->buffer, nullptr);
    EXPECT_EQ(file->bufferSize, 0);
}

TEST_F(MemFileTest, SaveBuffersComeInPhasesAndAreFreedByTheClientStore)
{
    EXPECT_FALSE(MemFile_AllocSaveBuffer(true)); // already held
    ASSERT_NE(saveBufferGlob, nullptr);
    ASSERT_NE(clientSaveBufferGlob, nullptr);
    // The client buffer lies directly below the save buffer, with no gap.
    EXPECT_EQ(clientSaveBufferGlob + CLIENT_SAVE_BUFFER_SIZE, saveBufferGlob);
    MemFile_InitForLoading(file.get(), true);
    EXPECT_EQ(file->buffer, clientSaveBufferGlob);
    EXPECT_EQ(file->bufferSize, CLIENT_SAVE_BUFFER_SIZE);

    // A failed store gives the buffers back as a stored one does (held, they would refuse every later
    // save); its failure is kept, once, for the caller, and its file keeps the flush flag: not in flash.
    const uint32_t freeBefore = PMem_GetFreeMem2Amount();
    file->flush = true;
    // The handler is called directly with a negative result, so no real store is needed to test
    // the failure path.
    MemFile_StoreHandler(-5, file.get());
    EXPECT_EQ(saveBufferGlob, nullptr);
    EXPECT_EQ(file->buffer, nullptr);
    EXPECT_TRUE(file->flush);
    EXPECT_EQ(PMem_GetFreeMem2Amount(), freeBefore + SAVE_BUFFER_SIZE + CLIENT_SAVE_BUFFER_SIZE);
    MemFile_FreeSaveBuffer(); // no error: the failure is the caller's to take
    MemFileStoreFailure failure{};
    ASSERT_TRUE(MemFile_TakeStoreFailure(&failure));
    EXPECT_EQ(failure.file, file.get());
    EXPECT_EQ(failure.result, -5);
    EXPECT_STREQ(failure.filename, "save.svg");
    EXPECT_FALSE(MemFile_TakeStoreFailure(&failure)) << "taken once";

    EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
    MemFile_InitForLoading(file.get(), true);
    // A result of 0 is success: the buffers go back as before, but the flush flag is cleared and
    // no failure is kept.
    MemFile_StoreHandler(0, file.get());
    EXPECT_EQ(saveBufferGlob, nullptr);
    EXPECT_EQ(file->buffer, nullptr);
    EXPECT_FALSE(file->flush);
    EXPECT_EQ(PMem_GetFreeMem2Amount(), freeBefore + SAVE_BUFFER_SIZE + CLIENT_SAVE_BUFFER_SIZE);
    EXPECT_FALSE(MemFile_TakeStoreFailure(&failure));
    EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
}

// Stores through the flash stand-in, whose completions run as interrupts: a failed one is kept for the
// caller, who takes it once no store is in flight, and the completions after it still run.
TEST_F(MemFileTest, AStoreThatFailsInItsCompletionIsKeptForTheCallerOnceTheStoresEnd)
{
    DiscFlashFolders folders;
    folders.MountFlash();
    MemCard_ClearState();
    auto client = std::make_unique<MemoryFile>();
    client->filename = "cl_save.svg";
    Bytes body = Seq(300);

    // The failure is set up before any store begins. It hits the write of save.svg, while the
    // client file stored after it must still get through.
    NANDHostFailCall("NANDWriteAsync", 0, NAND_RESULT_ECC_CRIT);
    MemFile_InitForWriting(file.get(), false, true, false);
    MemFile_WriteData(file.get(), (int)body.size(), body.data());
    MemFile_StartSegment(file.get(), -1);
    MemFile_FinalizeWriting(file.get(), false);

    MemFile_InitForWriting(client.get(), true, true, false);
    MemFile_WriteData(client.get(), (int)body.size(), body.data());
    MemFile_StartSegment(client.get(), -1);
    // The size is taken before finalising, because the store's completion gives the buffer back
    // and may run before the check below.
    int clientSize = client->bufferSize;
    MemFile_FinalizeWriting(client.get(), true);
    MemFileStoreFailure failure{};
    // The stores may already have finished by now, so the refusal is checked only if one is still
    // running.
    if (MemCard_IsBusy())
    {
        EXPECT_FALSE(MemFile_TakeStoreFailure(&failure)) << "not while a store is in flight";
    }
    NANDHostDrain();
    EXPECT_FALSE(MemCard_IsBusy());
    EXPECT_EQ(client->buffer, nullptr); // its completion ran and gave the buffers back
    EXPECT_EQ(saveBufferGlob, nullptr);
    // The stored file is padded to a multiple of 32 bytes; a stream of 307 bytes, for instance,
    // would take 320.
    EXPECT_EQ(folders.ReadFlashFile("cl_save.svg").size(), size_t((clientSize + 31) & ~31));
    EXPECT_FALSE(folders.FlashFileExists("save.svg"));
    EXPECT_EQ(file->buffer, nullptr);
    EXPECT_TRUE(file->flush);

    // Freeing here raises no error although a store failed. The failure must survive it and still
    // be there to take.
    MemFile_FreeSaveBuffer();
    ASSERT_TRUE(MemFile_TakeStoreFailure(&failure));
    EXPECT_EQ(failure.file, file.get());
    EXPECT_EQ(failure.result, NAND_RESULT_ECC_CRIT);
    EXPECT_STREQ(failure.filename, "save.svg");
    NANDHostResetForTest();
    // The failed store must not leave the buffers marked as held, or no later save could begin.
    EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
}
} // namespace
