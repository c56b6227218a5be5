// The bit message buffer: the byte layout of interleaved bits and bytes, the room and end rules,
// strings and angles, and the three methods of the compression envelope.
#include "server/msg.h"

#include "core/dvar_fixture.h"
#include "core/huffman.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{
using Bytes = std::vector<unsigned char>;

// Fixture that gives each test an empty message over its own buffer and a freshly marked console.
// Tests that need another room or a second message call MSG_Init again on the same msg, which
// starts it over at cursize 0.
class MsgTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        MSG_Init(&msg, buffer, sizeof(buffer));

        MarkConsole(); // past the print of the Huffman tree's first build
    }

    // Copies just the first cursize bytes, since the rest of buffer is never cleared. A byte
    // opened by single bits already counts in cursize, so a half-filled bit byte shows up here
    // with its unused high bits at 0.
    Bytes Written() const { return {buffer, buffer + msg.cursize}; }

    // A message over the bytes, ready for reading.
    msg_t Reader(std::vector<unsigned char>& bytes)
    {
        // The returned reader points into the caller's vector, so the vector must outlive it and
        // must not be resized while it is read. That is why the parameter is a non-const reference
        // and callers name their vector first.
        msg_t reader;
        MSG_Init(&reader, bytes.data(), static_cast<int>(bytes.size()));
        // MSG_Init leaves the message empty, as a writer needs it. Without setting cursize the
        // readers would find no bytes.
        reader.cursize = static_cast<int>(bytes.size());
        return reader;
    }

    unsigned char buffer[MSG_DECOMPRESS_BUFFER_SIZE];
    msg_t msg;
};

TEST_F(MsgTest, TheFirstMessageBuildsTheHuffmanTree)
{
    // SetUp has already run MSG_Init, so the flag and the tree are both cleared to make the next
    // MSG_Init build again. Later tests use the tree rebuilt here.
    msgInit = 0;
    msgHuff = huffman_t{};
    MSG_Init(&msg, buffer, sizeof(buffer));
    EXPECT_EQ(msgInit, 1);
    // A position of 0 from rfind with start 0 is a prefix test; the text after the prefix is left
    // unchecked.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM).rfind("Huffman Took ", 0), 0u);
    ASSERT_NE(msgHuff.compressDecompress.tree, nullptr);
    // Every leaf is in the tree, and the table has the weights the message layer is known by.
    EXPECT_EQ(msgHuff.compressDecompress.tree->weight, 2154226);
    EXPECT_EQ(msg_hData[0], 274054);
    EXPECT_EQ(msg_hData[7], 27692);
    EXPECT_EQ(*std::min_element(std::begin(msg_hData), std::end(msg_hData)), 2243);
    // min_element returns the first minimum, so index 213 is the byte with the smallest weight.
    // AHuffmanCodeCutOffEndsTheDecoding relies on that byte having a long code.
    EXPECT_EQ(std::min_element(std::begin(msg_hData), std::end(msg_hData)) - std::begin(msg_hData), 213);
    MSG_Init(&msg, buffer, sizeof(buffer));
    // Reading the console also consumes it: the build line checked above is gone, so an empty text
    // here proves that the second MSG_Init printed nothing.
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(MsgTest, BitsAndWholeBytesShareOneArrayInTheirLayout)
{
    // One step of a case. Because 0 bits stands for a whole byte here, a real MSG_WriteBits of
    // width 0 can't be expressed and is handled separately after the loop.
    struct Write
    {
        int value;
        int bits; // 0: MSG_WriteByte, -1: MSG_WriteLong
    };
    struct Case
    {
        const char* what;
        std::vector<Write> writes;
        Bytes expected;
        int usedBits;
    };
    // Bits fill a byte from the low end, and a whole byte takes the next free position without
    // closing the open bit byte. In the first case 5 fills bits 0 to 2, 0xAB becomes byte 1, the
    // low five bits of 0x2A (01010) fill bits 3 to 7 and make 0x55, and its sixth bit opens byte 2
    // as 0x01. Three bytes less 7 unused bits give 17.
    const Case cases[] = {
        {"3 bits, a byte, 6 bits spilling behind the byte",
         {{5, 3}, {0xAB, 0}, {0x2A, 6}},
         {0x55, 0xAB, 0x01},
         17},
        {"32 bits least significant byte first", {{0x12345678, 32}}, {0x78, 0x56, 0x34, 0x12}, 32},
        {"a long most significant byte first", {{0x12345678, -1}}, {0x12, 0x34, 0x56, 0x78}, 32},
        {"12 bits: 4 odd bits, then the whole byte", {{0xABC, 12}}, {0x0C, 0xAB}, 12},
        {"bits filling a byte exactly close it", {{1, 4}, {0xF, 4}, {1, 1}}, {0xF1, 0x01}, 9},
        {"0 bits write nothing", {{7, 0}}, {}, 0},
    };
    for (const Case& c : cases)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        for (const Write& w : c.writes)
        {
            if (w.bits == 0)
                MSG_WriteByte(&msg, w.value);
            else if (w.bits == -1)
                MSG_WriteLong(&msg, w.value);
            else
                MSG_WriteBits(&msg, w.value, w.bits);
        }
        // The loop has just written this case as a whole byte, so the message is started over
        // before the width of 0 is tried.
        if (c.writes.size() == 1 && c.writes[0].bits == 0)
        {
            // The case of 0 bits, written through MSG_WriteBits.
            MSG_Init(&msg, buffer, sizeof(buffer));
            MSG_WriteBits(&msg, 7, 0);
        }
        EXPECT_EQ(Written(), c.expected) << c.what;
        EXPECT_EQ(MSG_GetUsedBitCount(&msg), c.usedBits) << c.what;
        EXPECT_FALSE(msg.overflowed) << c.what;
    }
}

TEST_F(MsgTest, SingleBitsMatchOneBitFieldsAndNeedOnlyOneByteOfRoom)
{
    // The bits 1, 0, 1 and, after the whole byte, another 1 land in bits 0 to 3 of byte 0: 1 + 4 +
    // 8 = 0x0D. The 0x77 between them goes to byte 1.
    MSG_WriteBit1(&msg);
    MSG_WriteBit0(&msg);
    MSG_WriteBit1(&msg);
    MSG_WriteByte(&msg, 0x77);
    MSG_WriteBits(&msg, 1, 1);
    EXPECT_EQ(Written(), (Bytes{0x0D, 0x77}));

    // Three bytes of room: MSG_WriteBits of any width is refused, a bit and a byte still fit.
    unsigned char small[3];
    MSG_Init(&msg, small, sizeof(small));
    MSG_WriteBits(&msg, 1, 1);
    EXPECT_TRUE(msg.overflowed);
    EXPECT_EQ(msg.cursize, 0);
    MSG_WriteBits(&msg, 0, 0);
    EXPECT_EQ(msg.cursize, 0);
    // The overflow flag is already set by the refused write, yet these two writers still store
    // their data. The flag records a failure and does not block later writes, so a sender has to
    // check it before using the message.
    MSG_WriteBit1(&msg);
    MSG_WriteByte(&msg, 0x42);
    EXPECT_EQ(msg.cursize, 2);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 0x42);

    // A full message refuses each whole-byte writer without writing.
    unsigned char two[2];
    MSG_Init(&msg, two, sizeof(two));
    // The short fills both bytes, most significant first, so the long and the writers after it
    // find no room. The unchanged size and first byte show that a refused write leaves the earlier
    // contents alone.
    MSG_WriteShort(&msg, 0x1234);
    MSG_WriteLong(&msg, 1);
    EXPECT_EQ(msg.cursize, 2);
    MSG_WriteByte(&msg, 1);
    MSG_WriteData(&msg, "x", 1);
    MSG_WriteBit1(&msg);
    EXPECT_EQ(msg.cursize, 2);
    EXPECT_EQ(two[0], 0x12);
    EXPECT_TRUE(msg.overflowed);
}

TEST_F(MsgTest, ReadersPastTheEndReturnAllBitsSet)
{
    Bytes bytes{0xFF, 0xFE};
    msg_t r = Reader(bytes);
    // 0xFFFE is sign-extended to -2, while a byte is returned unsigned. That lets -1 from
    // MSG_ReadByte mean the end, as a real 0xFF reads as 255 below.
    EXPECT_EQ(MSG_ReadShort(&r), -2);
    EXPECT_EQ(MSG_ReadByte(&r), -1);
    EXPECT_TRUE(r.overflowed);

    // Rewinds the reader and clears the overflow flag, so the same bytes can be read again.
    MSG_BeginReading(&r);
    EXPECT_FALSE(r.overflowed);
    EXPECT_EQ(MSG_ReadByte(&r), 255);
    EXPECT_EQ(MSG_ReadLong(&r), -1);
    EXPECT_EQ(r.readcount, 1); // unchanged by the refused long
    // A bit read is not refused as a whole: the one byte left, 0xFE, supplies bits 0 to 7 and the
    // missing part comes back as ones up to bit 31. The result is therefore not limited to the 16
    // bits asked for, and callers must look at overflowed before using it as an index or count.
    EXPECT_EQ(MSG_ReadBits(&r, 16), static_cast<int>(0xFFFFFF00u | 0xFE));
    EXPECT_TRUE(r.overflowed);

    Bytes one{0x02};
    msg_t bits = Reader(one);
    // Bits come out lowest first, so 0x02 gives its 1 on the second read. The ninth read needs a
    // new byte and finds none.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(MSG_ReadBit(&bits), i == 1 ? 1 : 0);
    EXPECT_EQ(MSG_ReadBit(&bits), -1);
    EXPECT_EQ(MSG_ReadBits(&bits, 3), -1);
    EXPECT_TRUE(bits.overflowed);
}

TEST_F(MsgTest, ReadersContinueIntoTheSplitBuffer)
{
    Bytes first{0x12, 0x34, 0x56};
    unsigned char second[] = {0x78, 0x9A, 0x05};
    msg_t r = Reader(first);
    // The reader borrows this pointer, so the second array has to stay alive as long as the reader
    // is used.
    r.splitData = second;
    r.splitSize = sizeof(second);
    EXPECT_EQ(MSG_ReadByte(&r), 0x12);
    // The long straddles the seam: 0x34 and 0x56 come from the first array, 0x78 and 0x9A from the
    // second.
    EXPECT_EQ(MSG_ReadLong(&r), 0x3456789A);
    EXPECT_EQ(MSG_ReadBits(&r, 3), 5);
    EXPECT_EQ(MSG_GetUsedBitCount(&r), 6 * 8 - 5); // the open bit byte's unread bits

    // Discarding marks the message as overflowed and drops the split part, so that later reads
    // can't pick up data from it.
    MSG_Discard(&r);
    EXPECT_TRUE(r.overflowed);
    EXPECT_EQ(r.cursize, 6);
    EXPECT_EQ(r.splitSize, 0);
}

TEST_F(MsgTest, AnglesTravelAsSixteenBitCodes)
{
    struct Case
    {
        float angle;
        int code;
        float back;
    };
    // The code is the angle times 65536/360, cut toward zero and kept to 16 bits. For 400 that is
    // 72817.8, cut to 72817, less 65536 is 7281 or 0x1C71, which reads back as 7281 * 360/65536 =
    // 39.9957. The reader takes the code as signed, so 180 returns as -180. 1e20 and NaN, which no
    // int can hold, are expected to travel as 0.
    const Case cases[] = {
        {90.0f, 0x4000, 90.0f},   {180.0f, 0x8000, -180.0f},     {1.0f, 0x00B6, 0.999755859375f},
        {-90.0f, 0xC000, -90.0f}, {360.0f, 0x0000, 0.0f},        {-1.0f, 0xFF4A, -0.999755859375f},
        {1e20f, 0x0000, 0.0f},    {std::nanf(""), 0x0000, 0.0f}, {400.0f, 0x1C71, 39.9957275390625f},
    };
    for (const Case& c : cases)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        MSG_WriteAngle16(&msg, c.angle);
        EXPECT_EQ(Written(),
                  (Bytes{static_cast<unsigned char>(c.code >> 8), static_cast<unsigned char>(c.code)}))
            << c.angle;
        Bytes bytes = Written();
        msg_t r = Reader(bytes);
        EXPECT_EQ(MSG_ReadAngle16(&r), c.back) << c.angle;
    }
}

TEST_F(MsgTest, StringsAreCutAtTheirLimits)
{
    // 1023 characters and the terminator make exactly 1024 bytes, the longest string
    // MSG_WriteString accepts.
    std::string longest(1023, 'a');
    MSG_WriteString(&msg, longest.c_str());
    EXPECT_EQ(msg.cursize, 1024);
    EXPECT_EQ(ConsoleText(), "");

    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteString(&msg, std::string(1024, 'a').c_str());
    // A string over the limit is replaced by an empty one, not shortened: one NUL byte is written,
    // so the reader still finds a string in that place. The braces make a vector holding one zero
    // byte, not an empty vector.
    EXPECT_EQ(Written(), Bytes{0});
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "MSG_WriteString: MAX_STRING_CHARS");

    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteBigString(&msg, std::string(8192, 'b').c_str());
    EXPECT_EQ(Written(), Bytes{0});
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "MSG_WriteString: BIG_INFO_STRING");
    MSG_WriteBigString(&msg, std::string(8191, 'b').c_str());
    // The message was not started over, so the NUL of the refused string still counts beside the
    // 8191 characters and their terminator.
    EXPECT_EQ(msg.cursize, 1 + 8192);

    // The typographic apostrophe is written plain; a string that does not fit is not written at all.
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteString(&msg, "it\x92s");
    EXPECT_EQ(Written(), (Bytes{'i', 't', '\'', 's', 0}));
    unsigned char small[4];
    MSG_Init(&msg, small, sizeof(small));
    // Four characters need a fifth byte for the terminator, one more than the room. Unlike the
    // over-long string above, nothing is written, not even a NUL.
    MSG_WriteString(&msg, "abcd");
    EXPECT_EQ(msg.cursize, 0);
    EXPECT_TRUE(msg.overflowed);
}

TEST_F(MsgTest, StringReadersConsumeTheWholeString)
{
    // The terminators are appended as single characters because a NUL inside a literal would end
    // the text when it is turned into a std::string.
    std::string text = std::string(20, 'x') + '\0' + "after%\x92\nrest" + '\0' + "10%" + '\0';
    Bytes bytes(text.begin(), text.end());
    msg_t r = Reader(bytes);
    char small[8];
    // The buffer holds 7 characters and the terminator, but all 20 and their NUL are consumed: 21
    // bytes. Stopping at the buffer's size would leave the next reader in the middle of this
    // string.
    EXPECT_STREQ(MSG_ReadString(&r, small, sizeof(small)), "xxxxxxx");
    EXPECT_EQ(r.readcount, 21);
    char line[64];
    // The newline ends the line and is consumed with it, 8 bytes from 21 to 29. On the way the
    // percent sign becomes a dot and byte 0x92 a plain apostrophe.
    EXPECT_STREQ(MSG_ReadStringLine(&r, line, sizeof(line)), "after.'");
    EXPECT_EQ(r.readcount, 29);
    EXPECT_STREQ(MSG_ReadString(&r, line, sizeof(line)), "rest");
    EXPECT_STREQ(MSG_ReadBigString(&r), "10.");
    // Past the end a string ends as if a NUL had been read.
    EXPECT_STREQ(MSG_ReadString(&r, line, sizeof(line)), "");
    EXPECT_TRUE(r.overflowed);

    Bytes percent{'5', '%', 0};
    msg_t plain = Reader(percent);
    // MSG_ReadString leaves the percent sign as it is, unlike MSG_ReadStringLine and
    // MSG_ReadBigString above.
    EXPECT_STREQ(MSG_ReadString(&plain, line, sizeof(line)), "5%");
}

// A reader given no room stores nothing, not even the terminator before the buffer, in every build,
// and still consumes the string so the next field reads in step.
TEST_F(MsgTest, StringReadersWithNoRoomStoreNothing)
{
    Bytes bytes{'a', 'b', 0, 'c', '\n', 'd', 0};
    msg_t r = Reader(bytes);
    // The readers get a pointer into the middle, so that a terminator stored at room - 1, which is
    // -1 here, would land in guard[1] and be seen.
    char guard[4] = {'g', 'g', 'g', 'g'};
    EXPECT_EQ(MSG_ReadString(&r, guard + 2, 0), guard + 2);
    EXPECT_EQ(r.readcount, 3);
    EXPECT_EQ(MSG_ReadStringLine(&r, guard + 2, 0), guard + 2);
    EXPECT_EQ(r.readcount, 5);
    EXPECT_EQ(std::string(guard, 4), "gggg");
    char line[8];
    EXPECT_STREQ(MSG_ReadString(&r, line, sizeof(line)), "d");
}

TEST_F(MsgTest, MinimumBitCounts)
{
    // The result is the position of the highest set bit, so 255 needs 8 bits and 256 needs 9,
    // while 0 needs none. 170 and 40 need the same 8 and 6 bits that the player-state tests write
    // for a row count and a last row.
    const std::pair<unsigned int, int> cases[] = {{0, 0},   {1, 1},   {2, 2},  {3, 2},           {255, 8},
                                                  {256, 9}, {170, 8}, {40, 6}, {4294967295u, 32}};
    for (auto [v, bits] : cases)
        EXPECT_EQ(GetMinBitCountForNum(v), bits) << v;
}

// Random sequences of every writer, read back with the matching readers in the same order.
TEST_F(MsgTest, RandomWriteSequencesReadBack)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        struct Op
        {
            int kind;
            int value;
            int bits;
        };
        std::vector<Op> ops;
        for (int i = 0; i < 60; ++i)
        {
            // Elements of a braced list are evaluated left to right, so kind, value and bits take
            // their random numbers in a fixed order. The width runs from 0 to 32, both ends
            // included.
            Op op{static_cast<int>(rng() % 6), static_cast<int>(rng()), static_cast<int>(rng() % 33)};
            ops.push_back(op);
            switch (op.kind)
            {
            case 0:
                MSG_WriteBits(&msg, op.value, op.bits);
                break;
            case 1:
                MSG_WriteByte(&msg, op.value);
                break;
            case 2:
                MSG_WriteShort(&msg, op.value);
                break;
            case 3:
                MSG_WriteLong(&msg, op.value);
                break;
            case 4:
                op.value & 1 ? MSG_WriteBit1(&msg) : MSG_WriteBit0(&msg);
                break;
            case 5:
                // The factor is 360/65536, the size of one angle code. A 16-bit value times it
                // fits a float exactly, so the read-back can be compared with EXPECT_EQ.
                MSG_WriteAngle16(&msg, static_cast<float>(static_cast<int16_t>(op.value)) * 0.0054931640625f);
                break;
            }
        }
        ASSERT_FALSE(msg.overflowed);
        Bytes bytes = Written();
        msg_t r = Reader(bytes);
        for (const Op& op : ops)
        {
            switch (op.kind)
            {
            case 0:
                // The writer sends just the low bits of the value, so the expectation is masked to
                // the same width.
                EXPECT_EQ(static_cast<unsigned int>(MSG_ReadBits(&r, op.bits)),
                          static_cast<unsigned int>(op.value) & kbitmask[op.bits]);
                break;
            case 1:
                EXPECT_EQ(MSG_ReadByte(&r), op.value & 0xFF);
                break;
            case 2:
                EXPECT_EQ(MSG_ReadShort(&r), static_cast<int16_t>(op.value));
                break;
            case 3:
                EXPECT_EQ(MSG_ReadLong(&r), op.value);
                break;
            case 4:
                EXPECT_EQ(MSG_ReadBit(&r), op.value & 1);
                break;
            case 5:
                EXPECT_EQ(MSG_ReadAngle16(&r),
                          static_cast<float>(static_cast<int16_t>(op.value)) * 0.0054931640625f);
                break;
            }
        }
        EXPECT_FALSE(r.overflowed);
        // Reading the same sequence must use up every byte, bit bytes included; a leftover would
        // mean that writer and reader placed a byte differently.
        EXPECT_EQ(r.readcount, static_cast<int>(bytes.size()));
    }
}

// The codes of the decoder's tree, leaf to root, as the bits a method-1 payload carries.
Bytes HuffmanEncode(const Bytes& plain, int* bitCount)
{
    Bytes out;
    int bit = 0;
    for (unsigned char c : plain)
    {
        // Walking from the leaf to the root meets the last bit of the code first, so each bit is
        // inserted at the front. A right branch is 1 and a left branch 0. The tree must have been
        // built by MSG_Init before.
        std::vector<int> code;
        for (const nodetype* n = msgHuff.compressDecompress.loc[c]; n->parent; n = n->parent)
            code.insert(code.begin(), n->parent->right == n ? 1 : 0);
        for (int b : code)
        {
            if ((bit & 7) == 0)
                out.push_back(0);
            // Bits fill each byte from the low end. Unused high bits of the last byte stay 0, and
            // bitCount tells the caller how many bits are real.
            out.back() |= static_cast<unsigned char>(b << (bit & 7));
            ++bit;
        }
    }
    *bitCount = bit;
    return out;
}

Bytes RawDeflate(const Bytes& plain, int windowBits)
{
    z_stream s{};
    // EXPECT is used because gtest's ASSERT macros return without a value and can't stand in a
    // function that returns one. Negative window bits make zlib write a raw stream, without header
    // or checksum.
    EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so one call with Z_FINISH can complete the stream and no
    // loop is needed.
    Bytes out(deflateBound(&s, plain.size()) + 16);
    s.next_in = const_cast<Bytef*>(plain.data());
    s.avail_in = static_cast<uInt>(plain.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST_F(MsgTest, TheEnvelopeUnwrapsByItsMethodByte)
{
    unsigned char out[64];
    struct Case
    {
        Bytes payload;
        Bytes expected;
    };
    // The first byte picks the method and the rest is its body. No body, an unknown method, a
    // broken stream and an empty payload all give 0 bytes, so a caller can't tell them apart by
    // the result.
    const Case cases[] = {
        {{0x00}, {}},
        {{0x03, 0x61}, {}},
        {{0x00, 0x61, 0x62}, {0x61, 0x62}},
        {{0x02, 0x01, 0x02}, {}}, // a corrupt deflate stream
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        int n = MSG_ReadBitsCompress(c.payload.data(), static_cast<int>(c.payload.size()), out, sizeof(out));
        EXPECT_EQ(Bytes(out, out + n), c.expected);
    }

    // Method 0 stops at the room it is given.
    const unsigned char stored[] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(MSG_ReadBitsCompress(stored, sizeof(stored), out, 3), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));

    // The writer always stores, whatever its flag.
    unsigned char wrapped[8];
    const unsigned char body[] = {9, 8, 7};
    for (bool flag : {false, true})
    {
        // The result counts the method byte: 1 + 3 = 4.
        EXPECT_EQ(MSG_WriteBitsCompress(flag, body, sizeof(body), wrapped, sizeof(wrapped)), 4);
        EXPECT_EQ(Bytes(wrapped, wrapped + 4), (Bytes{0, 9, 8, 7}));
    }
}

TEST_F(MsgTest, TheThreeMethodsRoundTrip)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round)
    {
        Bytes plain(rng() % 3000);
        // About three quarters of the bytes fall in 0 to 7 and the rest anywhere, so the text has
        // repeats to compress and still reaches rare codes. The length may also be 0.
        for (unsigned char& b : plain)
            b = static_cast<unsigned char>(rng() % 4 == 0 ? rng() : rng() % 8);
        std::vector<unsigned char> out(MSG_DECOMPRESS_BUFFER_SIZE);
        const int room = static_cast<int>(out.size());

        // One byte more than the text, for the method byte in front.
        Bytes stored(plain.size() + 1);
        int storedSize = MSG_WriteBitsCompress(true, plain.data(), static_cast<int>(plain.size()),
                                               stored.data(), static_cast<int>(stored.size()));
        int n = MSG_ReadBitsCompress(stored.data(), storedSize, out.data(), room);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), plain);

        // Padding bits of the last byte decode as far as whole codes reach; a plain text ending in byte 0
        // (the shortest code) is the one case padding can lengthen, so compare the prefix.
        int bitCount = 0;
        Bytes huff = HuffmanEncode(plain, &bitCount);
        huff.insert(huff.begin(), 1);
        n = MSG_ReadBitsCompress(huff.data(), static_cast<int>(huff.size()), out.data(), room);
        ASSERT_GE(n, static_cast<int>(plain.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(plain.size())), plain);
        // Method 1 stops producing at the room it is given.
        if (!plain.empty())
        {
            EXPECT_EQ(MSG_ReadBitsCompress(huff.data(), static_cast<int>(huff.size()), out.data(), 1), 1);
        }

        // -13 means a raw stream with a window of 2^13 = 8192 bytes; the inflating side must
        // accept a window at least that large.
        Bytes deflated = RawDeflate(plain, -13);
        deflated.insert(deflated.begin(), 2);
        n = MSG_ReadBitsCompress(deflated.data(), static_cast<int>(deflated.size()), out.data(), room);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), plain);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "zlib decompress " + std::to_string(plain.size()) + "\n");
        // Output that does not fit, or a stream cut short, produces nothing.
        if (plain.size() > 1)
        {
            // Deflate is all or nothing here: one byte of room too few gives 0, where methods 0
            // and 1 return what fits.
            EXPECT_EQ(MSG_ReadBitsCompress(deflated.data(), static_cast<int>(deflated.size()), out.data(),
                                           static_cast<int>(plain.size()) - 1),
                      0);
            EXPECT_EQ(MSG_ReadBitsCompress(deflated.data(), static_cast<int>(deflated.size()) - 1, out.data(),
                                           room),
                      0);
            // Drops whatever the two failed calls printed, since the next round compares the
            // server channel's text exactly.
            MarkConsole();
        }
    }
}

TEST_F(MsgTest, AHuffmanCodeCutOffEndsTheDecoding)
{
    // Byte 213 has the smallest weight and so one of the longest codes; a payload of its code without
    // the last bit decodes nothing and reads nothing beyond the payload.
    int bitCount = 0;
    Bytes code = HuffmanEncode({213}, &bitCount);
    // With more than 8 bits, at least one whole byte of the code remains after the cut, so the
    // decoder really starts on a code instead of seeing an empty body.
    ASSERT_GT(bitCount, 8);
    Bytes payload{1};
    // Keeps the whole bytes that come before the byte holding the code's last bit. For a code of
    // 11 bits, (11 - 1) / 8 = 1 byte is kept, and the decoder runs out after 8 bits without
    // reaching a leaf.
    payload.insert(payload.end(), code.begin(), code.begin() + (bitCount - 1) / 8);
    unsigned char out[8];
    EXPECT_EQ(MSG_ReadBitsCompress(payload.data(), static_cast<int>(payload.size()), out, sizeof(out)), 0);
}
} // namespace
