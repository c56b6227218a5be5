// Delta fields: the cost and the decoded value of each kind, the equality test, the coders behind the
// special kinds, the two framings of a field list, and random values round-tripping through every kind.
#include "server/msg_delta.h"

#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "server/msg_test_values.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Fixture for the delta field tests: each one writes into a single 256-byte message and decodes a
// copy of the bytes, checking both the value and the number of bits spent. The coders take part of
// their input from globals such as the map centre, so SetUp and TearDown reset the server's header
// around each test.
class MsgDeltaTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        // A zero map centre is the starting point; the tests that need another set it on the
        // server side and copy it to the client side, because origins decode correctly only when
        // both agree.
        memset(&svsHeader, 0, sizeof(svsHeader));
        MSG_Init(&msg, buffer, sizeof(buffer));

        MarkConsole(); // past the print of the Huffman tree's first build
    }
    void TearDown() override
    {
        // The trace test points this global at a dvar it registered, so it is dropped before the
        // base fixture tears down, and later tests read without tracing.
        cl_shownet = nullptr;
        memset(&svsHeader, 0, sizeof(svsHeader));
        DvarTest::TearDown();
    }

    // Whole bytes only: a field of 7 bits still yields one byte, its unused high bit included.
    Bytes Written() const { return {buffer, buffer + msg.cursize}; }

    // Gives a message positioned at the start of what has been written so far. It reads from the
    // member `copy`, which has to outlive the returned value; the next call replaces those bytes,
    // so an earlier reader must not be used after it.
    msg_t Reader()
    {
        copy = Written();
        msg_t r;
        MSG_Init(&r, copy.data(), static_cast<int>(copy.size()));
        // A freshly initialised message is empty, so the length has to be set by hand or the
        // reader would have nothing to consume.
        r.cursize = static_cast<int>(copy.size());
        return r;
    }

    // One field written from old to new and read back against old: the bits it cost and what came out.
    int RoundTrip(const NetField& field, int oldV, int newV, int time, int* usedBits, bool force = false)
    {
        // Starting over for each field makes the used bit count the cost of this field alone.
        MSG_Init(&msg, buffer, sizeof(buffer));
        // The address of a lone int stands in for the whole record, which works only while the
        // field's offset is 0.
        MSG_WriteDeltaField(nullptr, &msg, time, reinterpret_cast<const unsigned char*>(&oldV),
                            reinterpret_cast<const unsigned char*>(&newV), &field, 0, force);
        *usedBits = MSG_GetUsedBitCount(&msg);
        msg_t r = Reader();
        // A recognisable filler: if the reader failed to store anything, even for an unchanged
        // field, the filler would come back instead of the old value.
        int out = 0x5A5A5A5A;
        // Time, old value and force have to match the write, since the bits mean something only
        // relative to them.
        MSG_ReadDeltaField(&r, time, &oldV, &out, &field, 0, force);
        EXPECT_FALSE(r.overflowed);
        // A right value is not enough: a reader that stops a bit early or late would misread the
        // field that follows.
        EXPECT_EQ(MSG_GetUsedBitCount(&r), *usedBits) << field.name << ": the reader stopped elsewhere";
        return out;
    }

    unsigned char buffer[256];
    Bytes copy;
    msg_t msg;
};

// One row of the cost table. Values travel as 32-bit patterns in ints, floats included, so that -0
// and +0 stay distinct in comparisons.
struct FieldCase
{
    const char* what;
    // 0 is a plain float, a positive number an unsigned integer of that many bits, a negative one
    // such as -8 its sign-extended counterpart; the named kinds have coders of their own. So -3 in
    // eight bits reads back as -3 under -8 but as 253 under 8.
    int kind;
    uint8_t hint;
    int oldV;
    int newV;
    // Total cost, change bit included. An integer difference takes the change bit, two bits
    // choosing the width, then 7, 13, 24 or 32 bits: 100 to 90 costs 3 + 7, 70000 costs 3 + 24.
    // INT32_MAX to INT32_MIN is a difference of 1 once it wraps, hence 10 bits again.
    int usedBits;
    // Differs from newV where the kind loses precision. A frame time 100 ms back holds one whole
    // 66 ms frame and returns as 10000 - 66 = 9934; alpha 128 keeps five bits, code 16, and
    // returns as 132; 1250 in hundreds returns as 1200.
    int readBack;
    // Bits fill each byte from the lowest up. Float 3 to 5 gives 0x33, 0x00: changed 1, not zero
    // 1, short form 0, then 13 bits holding 6, which is 3 XOR 5. Because the old value takes part
    // in that XOR, an old value outside the short range forces the long form even for a small new
    // one.
    Bytes bytes; // empty: not checked
};

// Rows sit in pairs around the limits where a coder changes form. An origin moving 100 to 163
// differs by 63, sent as 63 + 64 = 127 in seven bits, 9 bits in all; moving to 165 differs by 65,
// no longer fits, and takes 2 + 18 bits.
TEST_F(MsgDeltaTest, EachKindCostsItsBitsAndDecodesItsValue)
{
    // A centre with a fraction shows that it does not leak into the result: the long-form x
    // origins still decode to whole numbers, 165 and 321.
    svsHeader.mapCenter[0] = 10.4f;
    // The client reads against the centre its game state gave, the server's own.
    std::memcpy(cls.mapCenter, svsHeader.mapCenter, sizeof(cls.mapCenter));
    // Base for the time kinds. Against 10000, 9900 is 100 ms back and fits the one-byte form of 2
    // + 8 bits, while 9744 is 256 back, one too many, and costs 2 + 32.
    const int time = 10000;
    const FieldCase cases[] = {
        // Floats: change bit, zero bit, short bit, 13 bits; or the long form.
        {"float 3 to 5", 0, 0, F(3.0f), F(5.0f), 16, F(5.0f), {0x33, 0x00}},
        {"float 3 to 5.5", 0, 0, F(3.0f), F(5.5f), 35, F(5.5f), {}},
        {"float 3 to -0", 0, 0, F(3.0f), F(-0.0f), 3, F(-0.0f), {0x05}},
        {"float 3 to +0", 0, 0, F(3.0f), F(0.0f), 3, F(0.0f), {}},
        {"float old out of range", 0, 0, F(5000.0f), F(7.0f), 35, F(7.0f), {}},
        {"float -4096 short", 0, 0, F(1.0f), F(-4096.0f), 16, F(-4096.0f), {}},
        {"float 4096 long", 0, 0, F(1.0f), F(4096.0f), 35, F(4096.0f), {}},
        {"float old -4096.5 still short", 0, 0, F(-4096.5f), F(2.0f), 16, F(2.0f), {}},
        {"float no zero, old out of range", NETF_FLOAT_NO_ZERO, 0, F(5000.0f), F(7.0f), 34, F(7.0f), {}},
        {"float no zero, -0 long", NETF_FLOAT_NO_ZERO, 0, F(1.0f), F(-0.0f), 34, F(-0.0f), {}},
        {"float no zero, 0 short", NETF_FLOAT_NO_ZERO, 0, F(1.0f), F(0.0f), 15, F(0.0f), {}},
        {"float 12, old out of range", NETF_FLOAT_12, 0, F(5000.0f), F(7.0f), 35, F(7.0f), {}},
        {"float 12, +0", NETF_FLOAT_12, 0, F(3.0f), F(0.0f), 2, F(0.0f), {0x01}},
        {"float 12, -0 long", NETF_FLOAT_12, 0, F(3.0f), F(-0.0f), 35, F(-0.0f), {}},
        {"float 12, short", NETF_FLOAT_12, 0, F(3.0f), F(-2048.0f), 15, F(-2048.0f), {}},
        {"float 12, 2048 long", NETF_FLOAT_12, 0, F(3.0f), F(2048.0f), 35, F(2048.0f), {}},
        {"exact float", NETF_FLOAT_EXACT, 0, F(1.0f), F(1.5f), 33, F(1.5f), {}},
        // Integer differences in their four widths.
        {"difference 100 to 90", NETF_INT_DIFF, 0, 100, 90, 10, 90, {0xB1, 0x03}},
        {"difference 0 to 70000", NETF_INT_DIFF, 0, 0, 70000, 27, 70000, {}},
        {"difference 0 to 2^30", NETF_INT_DIFF, 0, 0, 1 << 30, 35, 1 << 30, {}},
        {"difference 0 to -4096", NETF_INT_DIFF, 0, 0, -4096, 16, -4096, {}},
        {"difference wraps", NETF_INT_DIFF, 0, INT32_MAX, INT32_MIN, 10, INT32_MIN, {}},
        // Plain integers with and without the zero shortcut.
        {"int 5 to 0", 10, 0, 5, 0, 2, 0, {0x01}},
        {"int 0 to 5", 10, 0, 0, 5, 12, 5, {0x07, 0x01}},
        {"signed 0 to -3", -8, 0, 0, -3, 10, -3, {}},
        {"unsigned written -3", 8, 0, 0, -3, 10, 253, {}},
        {"no zero shortcut", 10, NETF_HINT_NO_ZERO, 5, 0, 11, 0, {}},
        {"shortcut for 2", 10, NETF_HINT_TWO, 5, 2, 3, 2, {0x07}},
        {"shortcut for 2, other value", 10, NETF_HINT_TWO, 5, 3, 13, 3, {}},
        {"always: no change bit", 1, NETF_HINT_ALWAYS, 0, 1, 2, 1, {0x03}},
        {"always and unchanged", 16, NETF_HINT_ALWAYS, 7, 7, 17, 7, {}},
        {"32 bits", 32, 0, 1, -1, 34, -1, {}},
        {"signed 32 bits", -32, 0, 1, INT32_MIN, 34, INT32_MIN, {}},
        // Flags: one changed bit as its index, otherwise three bytes.
        {"flags 0x10 to 0x18", NETF_FLAGS_24, 0, 0x10, 0x18, 7, 0x18, {0x0D}},
        {"flags bit 24 alone", NETF_FLAGS_24, 0, 0x10, 0x10 | (1 << 24), 7, 0x10 | (1 << 24), {}},
        {"flags bit 24 among others", NETF_FLAGS_24, 0, 0, 3 | (1 << 24), 26, 3, {}},
        // Times against the snapshot's time.
        {"frame time 100 ms back", NETF_FRAME_TIME, 0, 0, 9900, 6, 9934, {0x0B}},
        {"frame time at the base", NETF_FRAME_TIME, 0, 0, 10065, 2, 10000, {}},
        {"frame time 8 frames back", NETF_FRAME_TIME, 0, 0, 10000 - 8 * 66, 12, 10000 - 8 * 66, {}},
        {"frame time ahead", NETF_FRAME_TIME, 0, 0, 10066, 36, 10066, {}},
        {"time 100 ms back", NETF_TIME, 0, 0, 9900, 10, 9900, {}},
        {"time ahead", NETF_TIME, 0, 0, 10001, 34, 10001, {}},
        {"time 256 ms back", NETF_TIME, 0, 0, 9744, 34, 9744, {}},
        // Angles, font scales and colours.
        {"angle", NETF_ANGLE, 0, F(0.0f), F(90.0f), 17, F(90.0f), {}},
        {"angle with zero shortcut, 0", NETF_ANGLE_ZERO, 0, F(90.0f), F(0.0f), 2, F(0.0f), {}},
        {"angle with zero shortcut, -0", NETF_ANGLE_ZERO, 0, F(90.0f), F(-0.0f), 18, F(0.0f), {}},
        {"font scale 1.25", NETF_FONT_SCALE, 0, F(1.0f), F(1.25f), 7, F(1.3f), {0x07}},
        {"alpha 255 to 0",
         NETF_COLOR,
         0,
         Rgba(10, 20, 30, 255),
         Rgba(10, 20, 30, 0),
         2,
         Rgba(10, 20, 30, 0),
         {0x03}},
        {"alpha 0 to 255",
         NETF_COLOR,
         0,
         Rgba(10, 20, 30, 0),
         Rgba(10, 20, 30, 255),
         2,
         Rgba(10, 20, 30, 255),
         {}},
        {"alpha to 128",
         NETF_COLOR,
         0,
         Rgba(10, 20, 30, 255),
         Rgba(10, 20, 30, 128),
         8,
         Rgba(10, 20, 30, 132),
         {}},
        {"new colour",
         NETF_COLOR,
         0,
         Rgba(10, 20, 30, 255),
         Rgba(1, 2, 3, 255),
         32,
         Rgba(1, 2, 3, 255),
         {0xF9, 0x01, 0x02, 0x03}},
        // Ranged floats.
        {"ranged to 0", NETF_RANGED_0_1_P1000_ZERO_ONE, 0, F(0.5f), F(0.0f), 3, F(0.0f), {0x03}},
        {"ranged to 1", NETF_RANGED_0_1_P1000_ZERO_ONE, 0, F(0.5f), F(1.0f), 3, F(1.0f), {0x07}},
        {"ranged to 0.5", NETF_RANGED_0_1_P1000_ZERO_ONE, 0, F(0.0f), F(0.5f), 12, F(0.5f), {}},
        {"ranged -1..1", NETF_RANGED_M1_1_P100, 0, F(0.0f), F(-1.0f), 9, F(-1.0f), {}},
        {"ranged clamps", NETF_RANGED_0_15_P10, 0, F(0.0f), F(9.0f), 5, F(1.5f), {}},
        // Ground entities, hundreds, events.
        {"ground 1022", NETF_GROUND_ENTITY, 0, 5, 1022, 2, 1022, {}},
        {"ground 0", NETF_GROUND_ENTITY, 0, 5, 0, 3, 0, {}},
        {"ground 7", NETF_GROUND_ENTITY, 0, 5, 7, 13, 7, {}},
        {"hundreds", NETF_HUNDREDS, 0, 0, 1250, 8, 1200, {}},
        {"event", NETF_EVENT, 0, 0, 0x1FF, 9, 0xFF, {}},
        {"event parameter", NETF_EVENT_PARAM, 0, 0, 0xFFFE, 17, -2, {}},
        // Origins: a short difference of whole numbers, or the 18-bit form against the map centre.
        {"origin 100 to 163.4", NETF_ORIGIN_X, 0, F(100.0f), F(163.4f), 9, F(163.0f), {0xFD, 0x01}},
        {"origin 100 to 164.6", NETF_ORIGIN_X, 0, F(100.0f), F(164.6f), 20, F(165.0f), {}},
        {"origin y far", NETF_ORIGIN_Y, 0, F(-30000.0f), F(50000.0f), 20, F(50000.0f), {}},
        {"origin z far", NETF_ORIGIN_Z, 0, F(0.0f), F(-60000.0f), 19, F(-60000.0f), {}},
        {"hud x 320.5", NETF_ORIGIN_X, 0, F(0.0f), F(320.5f), 20, F(321.0f), {}},
    };
    for (const FieldCase& c : cases)
    {
        NetField field{c.what, 0, c.kind, c.hint};
        int usedBits = 0;
        int out = RoundTrip(field, c.oldV, c.newV, time, &usedBits);
        EXPECT_EQ(usedBits, c.usedBits) << c.what;
        // Compared as bit patterns, so a zero with the wrong sign fails; the float view is printed
        // only to make the message readable.
        EXPECT_EQ(out, c.readBack) << c.what << ": " << std::bit_cast<float>(out);
        if (!c.bytes.empty())
        {
            EXPECT_EQ(Written(), c.bytes) << c.what;
        }
    }
}

// Two values count as equal when they would be sent as the same code, so a change too small to
// survive the encoding costs no more than an unchanged field.
TEST_F(MsgDeltaTest, EqualityIsByTheCodeTheKindSends)
{
    struct Case
    {
        int kind;
        int oldV;
        int newV;
        bool equal;
    };
    // Worked codes: a 16-bit angle step is about 0.0055 degrees, so 90 and 90.001 share code
    // 16384; 1250 and 1299 are both 12 hundreds, 1300 is 13; origins 10.4 and 9.6 both round to
    // 10, but 10.6 rounds to 11; 7.0 clamps to 1.5. The pair 1 and 1025 agrees in its low ten bits
    // and must still differ.
    const Case cases[] = {
        {0, F(0.0f), F(-0.0f), false},
        {0, F(1.0f), F(1.0f), true},
        {NETF_ANGLE, F(90.0f), F(90.001f), true},
        {NETF_ANGLE_ZERO, F(90.0f), F(91.0f), false},
        {NETF_HUNDREDS, 1250, 1299, true},
        {NETF_HUNDREDS, 1250, 1300, false},
        {NETF_ORIGIN_X, F(10.4f), F(9.6f), true},
        {NETF_ORIGIN_Z, F(10.4f), F(10.6f), false},
        {NETF_RANGED_0_1_P100, F(0.5f), F(0.504f), true},
        {NETF_RANGED_0_1_P100, F(0.5f), F(0.51f), false},
        {NETF_RANGED_0_15_P10, F(1.5f), F(7.0f), true},
        {10, 1, 1025, false}, // integers compare all 32 bits
        {NETF_TIME, 1, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSG_ValuesAreEqual(nullptr, c.kind, &c.oldV, &c.newV), c.equal) << c.kind;

    // An unchanged field costs its change bit; forced, it is sent against a zero base.
    NetField field{"f", 0, 10, 0};
    int usedBits = 0;
    EXPECT_EQ(RoundTrip(field, 5, 5, 0, &usedBits), 5);
    EXPECT_EQ(usedBits, 1);
    EXPECT_EQ(RoundTrip(field, 5, 5, 0, &usedBits, true), 5);
    // Change bit, not-zero bit and ten value bits, the same as a real change from 0 to 5.
    EXPECT_EQ(usedBits, 12);
}

TEST_F(MsgDeltaTest, FieldListsAreFramedByABitOrACount)
{
    struct Rec
    {
        int a;
        float b;
        int c;
    };
    const NetField fields[] = {
        {"a", offsetof(Rec, a), 8, 0},
        {"b", offsetof(Rec, b), 0, 0},
        {"c", offsetof(Rec, c), NETF_TIME, 0},
    };
    Rec from{1, 2.0f, 3};
    Rec to = from;
    MSG_WriteDeltaFields(nullptr, &msg, 0, reinterpret_cast<unsigned char*>(&from),
                         reinterpret_cast<unsigned char*>(&to), 0, 3, fields);
    // Nothing differs, so a single bit covers the whole list.
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 1);
    MSG_WriteDeltaFields(nullptr, &msg, 0, reinterpret_cast<unsigned char*>(&from),
                         reinterpret_cast<unsigned char*>(&to), 1, 3, fields);
    // The same equal records with the flag set add four bits: the leading bit, then one unchanged
    // bit for each of the three fields.
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 5);
    to.b = 4.0f;
    MSG_WriteDeltaFields(nullptr, &msg, 0, reinterpret_cast<unsigned char*>(&from),
                         reinterpret_cast<unsigned char*>(&to), 0, 3, fields);
    // After the earlier 5 bits come the leading bit, one for the unchanged `a`, 16 for `b` going
    // from 2 to 4 in the short float form, and one for the unchanged `c`.
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 5 + 1 + 1 + 16 + 1);

    msg_t r = Reader();
    // Filled with values found in neither record, so even the one-bit list has to copy all the
    // fields from the old record to pass.
    Rec out{9, 9.0f, 9};
    MSG_ReadDeltaFields(&r, 0, &from, &out, 3, fields);
    EXPECT_EQ(memcmp(&out, &from, sizeof(out)), 0);
    // The three lists share one stream and have to be read in the order they were written.
    MSG_ReadDeltaFields(&r, 0, &from, &out, 3, fields);
    EXPECT_EQ(memcmp(&out, &from, sizeof(out)), 0);
    MSG_ReadDeltaFields(&r, 0, &from, &out, 3, fields);
    EXPECT_EQ(memcmp(&out, &to, sizeof(out)), 0);
    EXPECT_FALSE(r.overflowed);

    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteLastChangedField(&msg, 169, numPlayerStateFields);
    MSG_WriteLastChangedField(&msg, 39, numHudElemFields);
    // The reader is given only the list's total, so the width of the count has to follow from that
    // total: 8 bits for the player state list, 6 for the HUD element list. Writer and reader must
    // therefore pass the same total.
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 8 + 6);
    r = Reader();
    EXPECT_EQ(MSG_ReadLastChangedField(&r, numPlayerStateFields), 169);
    EXPECT_EQ(MSG_ReadLastChangedField(&r, numHudElemFields), 39);
}

// With the dvar at 2, the reader prints name and value for the fields it decodes; the expected
// text pins the format of each path.
TEST_F(MsgDeltaTest, TheReaderTracesWhatItDecodes)
{
    const dvar_s* shownet = Dvar_RegisterInt("cl_shownet", 2, -2, 4, 0, "");
    cl_shownet = shownet;
    struct Rec
    {
        int weapon;
        float origin;
        float value;
        int zero;
    };
    const NetField fields[] = {
        {"weapon", offsetof(Rec, weapon), 7, 0},
        {"origin[0]", offsetof(Rec, origin), NETF_FLOAT_EXACT, 0},
        {"value", offsetof(Rec, value), 0, 0},
        {"zero", offsetof(Rec, zero), 8, 0},
    };
    Rec from{1, 0.0f, 0.0f, 3};
    Rec to{5, 1.5f, -12.0f, 0};
    for (int i = 0; i < 4; ++i)
        MSG_WriteDeltaField(nullptr, &msg, 0, reinterpret_cast<unsigned char*>(&from),
                            reinterpret_cast<unsigned char*>(&to), &fields[i], i, false);
    msg_t r = Reader();
    Rec out = from;
    for (int i = 0; i < 4; ++i)
        MSG_ReadDeltaField(&r, 0, &from, &out, &fields[i], 1, false);
    // The exact float prints with six decimals, while -12, sent in the short form, prints as a
    // whole number. `zero` goes from 3 to 0 through the zero shortcut and leaves no text, though
    // its value is still checked below.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "weapon:5 origin[0]:1.500000 value:-12 ");
    EXPECT_EQ(memcmp(&out, &to, sizeof(out)), 0);
}

TEST_F(MsgDeltaTest, RandomValuesRoundTripThroughEveryKind)
{
    // The three axes cover a centre with a fraction, a negative one and a whole one.
    svsHeader.mapCenter[0] = 1234.6f;
    svsHeader.mapCenter[1] = -20000.2f;
    svsHeader.mapCenter[2] = 300.0f;
    // The client reads against the centre its game state gave, the server's own.
    std::memcpy(cls.mapCenter, svsHeader.mapCenter, sizeof(cls.mapCenter));
    std::vector<int> kinds;
    // Integer widths 1 to 32, unsigned and signed, followed by the codes -100 to -77: 88 kinds,
    // each tried with four hints and 60 value pairs.
    for (int n = 1; n <= 32; ++n)
    {
        kinds.push_back(n);
        kinds.push_back(-n);
    }
    for (int k = -100; k <= -77; ++k)
        kinds.push_back(k);
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    const int time = 500000;
    for (int kind : kinds)
    {
        for (uint8_t hint : {NETF_HINT_NONE, NETF_HINT_ALWAYS, NETF_HINT_NO_ZERO, NETF_HINT_TWO})
        {
            NetField field{"random", 0, kind, hint};
            for (int i = 0; i < 60; ++i)
            {
                // The generator is given the kind, the time and the centre because the values must
                // be ones the kind can carry without loss; otherwise the exact comparison below
                // would fail on mere rounding.
                int oldV = RandomValue(rng, kind, time, svsHeader.mapCenter);
                // Every fifth pair is equal, which exercises the unchanged path.
                int newV = i % 5 == 0 ? oldV : RandomValue(rng, kind, time, svsHeader.mapCenter);
                int usedBits = 0;
                // Forcing every seventh pair overlaps with the equal ones at i = 0 and 35, so
                // equal values are also sent in full.
                int out = RoundTrip(field, oldV, newV, time, &usedBits, i % 7 == 0);
                ASSERT_EQ(out, newV) << "kind " << kind << " hint " << int(hint) << " from " << oldV;
            }
        }
    }
    // The ranged kinds warn when they write a quantised 0, which equal values never reach unforced.
    MarkConsole();
}
} // namespace
