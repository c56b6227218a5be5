// One delta-coded field in each of its kinds, the coders behind the special kinds, and the two framings
// of a list of fields.
#include "server/msg_delta.h"

#include "core/com_print.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Fields are copied bytewise, so a record's field may sit at any offset and be of any 32-bit type;
// a float comes back as its raw bits, not converted.
int LoadField(const void* record, int offset)
{
    int value;
    memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
    return value;
}

void StoreField(void* record, int offset, int value)
{
    memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(value));
}

float AsFloat(int raw)
{
    return std::bit_cast<float>(raw);
}

int AsRaw(float f)
{
    return std::bit_cast<int>(f);
}

// The sum is done unsigned so that overflow wraps instead of being undefined. WrapSub undoes it
// exactly, which the XOR and difference codings rely on at the extremes of int.
int WrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

int WrapSub(int a, int b)
{
    return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}

// Keeps the low bits of value and copies the top one of them upwards: with 7 bits, 127 becomes -1
// while 63 stays 63. bits must be at least 1, and at 32 there is nothing left to extend.
int SignExtend(int value, int bits)
{
    unsigned int v = static_cast<unsigned int>(value) & kbitmask[bits];
    if (bits < 32 && (v & (1u << (bits - 1))))
        v |= ~kbitmask[bits];
    return static_cast<int>(v);
}

// round(x) = floor(x + 0.5), as an int.
int RoundToInt(float f)
{
    // Halves go upwards for either sign: 2.5 gives 3 and -2.5 gives -2.
    return MSG_FloatToInt(std::floor(f + 0.5f));
}

// Whether f is a whole number in [low, high] (which excludes -0.0 when wanted separately).
bool IsWholeIn(float f, float low, float high)
{
    // A NaN fails the comparisons and so counts as not whole.
    return f >= low && f <= high && std::trunc(f) == f;
}

// Whether trunc(f) lies in [low, high].
bool TruncIn(float f, int low, int high)
{
    // The open bounds one beyond each end work because truncation goes towards zero and the
    // callers pass a negative low and a positive high: -4096.9 truncates to -4096 and passes,
    // -4097 does not.
    return f > static_cast<float>(low) - 1.0f && f < static_cast<float>(high) + 1.0f;
}

// A float coded as a count of steps of 1/precision above begin.
struct RangedKind
{
    float begin;
    float end;
    // Steps per unit: at 100, neighbouring codes lie 0.01 apart.
    float precision;
    // Adds a prefix with two-bit codes for exactly 0 and 1.
    bool oftenZeroOrOne;
};

// The one source of these parameters for the writer, the reader and the equality test, which
// therefore agree on the steps. For any other kind it returns false and leaves *kind unset.
bool GetRangedKind(int bits, RangedKind* kind)
{
    switch (bits)
    {
    case NETF_RANGED_0_1_P1000_ZERO_ONE:
        *kind = {0.0f, 1.0f, 1000.0f, true};
        return true;
    case NETF_RANGED_0_15_P10:
        *kind = {0.0f, 1.5f, 10.0f, false};
        return true;
    case NETF_RANGED_0_3_P100_ZERO_ONE:
        *kind = {0.0f, 3.0f, 100.0f, true};
        return true;
    case NETF_RANGED_0_1_P100:
        *kind = {0.0f, 1.0f, 100.0f, false};
        return true;
    case NETF_RANGED_0_1_P1000:
        *kind = {0.0f, 1.0f, 1000.0f, false};
        return true;
    case NETF_RANGED_M1_1_P100:
        *kind = {-1.0f, 1.0f, 100.0f, false};
        return true;
    default:
        return false;
    }
}

unsigned int RangedQuantise(float v, float begin, float end, float precision, float range)
{
    float clamped = v < begin ? begin : (v > end ? end : v);
    float scaled = precision * (clamped - begin) + 0.5f;
    // Caps the rounding at the last step: an end value of 1.0 at precision 100 scales to 100.5 and
    // becomes 100. The negated test also catches NaN, which ends up as the last step.
    if (!(scaled < range))
        scaled = range;
    return scaled > 0.0f ? static_cast<unsigned int>(scaled) : 0u;
}

// Float forms of a whole number in [-half, half - 1] with the given odd bits ahead of a byte, against
// trunc(old): the 13-bit form (half 4096) and the 12-bit form (half 2048).
void WriteShortFloat(msg_t* msg, float value, float old, int half, int oddBits)
{
    // Adding half moves both numbers into 0..2*half-1, so their XOR fits the odd bits plus one
    // byte: 5 + 8 for 4096, 4 + 8 for 2048. Going from 8 to 10 with half 4096 sends 4104 ^ 4106 =
    // 2.
    int v = (MSG_FloatToInt(value) + half) ^ (MSG_FloatToInt(old) + half);
    MSG_WriteBits(msg, v, oddBits);
    MSG_WriteByte(msg, v >> oddBits);
}

int ReadShortFloat(msg_t* msg, float old, int half, int oddBits)
{
    // The low odd bits come first and the byte goes above them, as WriteShortFloat sent them. XOR
    // with old + half gives value + half: 2 ^ 4104 = 4106, less 4096 is 10.
    unsigned int v = static_cast<unsigned int>(MSG_ReadBits(msg, oddBits));
    v |= static_cast<unsigned int>(MSG_ReadByte(msg)) << oddBits;
    return WrapSub(static_cast<int>(v) ^ WrapAdd(MSG_FloatToInt(old), half), half);
}

// Decides whether the short form loses nothing. An integer cannot carry the sign of -0.0, so that
// is refused. The old value has to be in range too, or the XOR would need more bits than the form
// has.
bool FitsShortFloat(float value, float old, int half)
{
    return !(value == 0.0f && std::signbit(value)) &&
           IsWholeIn(value, static_cast<float>(-half), static_cast<float>(half - 1)) &&
           TruncIn(old, -half, half - 1);
}

// Set by ReadFieldValue for MSG_ReadDeltaField: a value decoded through a shortcut or by a kind
// without a trace leaves TRACE_NONE and is not printed.
enum TraceForm
{
    TRACE_NONE,
    TRACE_INT,
    TRACE_FLOAT,
};

// Writes what follows the change bit. ReadFieldValue has to consume the same bits in the same
// order for each kind, since nothing in the message marks where a field ends; a change to one
// needs the matching change to the other.
void WriteFieldValue(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const NetField* field, int oldI,
                     int newI)
{
    int clientNum = snapInfo ? snapInfo->clientNum : 0;
    float oldF = AsFloat(oldI);
    float newF = AsFloat(newI);
    int bits = field->bits;
    RangedKind ranged;
    if ((bits >= 1 && bits <= 32) || (bits <= -1 && bits >= -32))
    {
        // The sign of bits matters only to the reader, which sign-extends; the writer sends n bits
        // either way.
        int n = bits < 0 ? -bits : bits;
        // One prefix bit tells zero (0) from other values (1). NETF_HINT_NO_ZERO drops the prefix,
        // so there a zero is sent in full.
        if (field->changeHints != NETF_HINT_NO_ZERO)
        {
            if (newI == 0)
            {
                MSG_WriteBit0(msg);
                return;
            }
            MSG_WriteBit1(msg);
        }
        // With this hint, 0 is sent as 0, 2 as 1 1, and anything else as 1 0 followed by the n
        // bits.
        if (field->changeHints == NETF_HINT_TWO)
        {
            if (newI == 2)
            {
                MSG_WriteBit1(msg);
                return;
            }
            MSG_WriteBit0(msg);
        }
        // Only n bits are rebuilt at the other end, so the value has to fit the field's width.
        MSG_WriteBits(msg, newI ^ oldI, n);
        return;
    }
    if (GetRangedKind(bits, &ranged))
    {
        MSG_WriteRangedFloat(clientNum, msg, oldF, newF, ranged.begin, ranged.end, ranged.precision,
                             ranged.oftenZeroOrOne);
        return;
    }
    switch (bits)
    {
    case 0:
        // The comparison holds for -0.0 as well, so a second bit carries the sign: 0 0 is +0.0 and
        // 0 1 is -0.0.
        if (newF == 0.0f)
        {
            MSG_WriteBit0(msg);
            if (std::signbit(newF))
                MSG_WriteBit1(msg);
            else
                MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        [[fallthrough]];
    // Also the tail of kind 0 once its zero prefix is written. Here +0.0 takes the short form,
    // while -0.0, fractions and large values go out as a raw 32-bit XOR.
    case NETF_FLOAT_NO_ZERO:
        if (FitsShortFloat(newF, oldF, 4096))
        {
            MSG_WriteBit0(msg);
            WriteShortFloat(msg, newF, oldF, 4096, 5);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteLong(msg, newI ^ oldI);
        return;
    case NETF_FLOAT_12:
        // The test is on the raw bits, so unlike kind 0 a -0.0 is not taken as zero here; it falls
        // through to the exact 32-bit form.
        if (newI == 0)
        {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        if (FitsShortFloat(newF, oldF, 2048))
        {
            MSG_WriteBit0(msg);
            WriteShortFloat(msg, newF, oldF, 2048, 4);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteLong(msg, newI ^ oldI);
        return;
    case NETF_FLOAT_EXACT:
        MSG_WriteLong(msg, newI ^ oldI);
        return;
    case NETF_ANGLE_ZERO:
        if (newI == 0)
        {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteAngle16(msg, newF);
        return;
    case NETF_ANGLE:
        MSG_WriteAngle16(msg, newF);
        return;
    case NETF_FONT_SCALE:
        // Tenths above 1.0 in six bits: 1.4 is sent as 4 and read back as 1 + 4/10. The codes 0 to
        // 63 cover 1.0 to 7.3.
        MSG_WriteBits(msg, RoundToInt((newF - 1.0f) * 10.0f), 6);
        return;
    case NETF_COLOR:
    {
        unsigned char o[4], c[4];
        memcpy(o, &oldI, 4);
        memcpy(c, &newI, 4);
        bool sameRgb = o[0] == c[0] && o[1] == c[1] && o[2] == c[2];
        // A single 1 bit means the fourth byte flipped between 0 and 255 with the other three
        // unchanged. The reader gets the new value from its old byte alone, so the old one must be
        // exactly 0 or 255 for this form.
        if (sameRgb && ((o[3] == 255 && c[3] == 0) || (o[3] == 0 && c[3] == 255)))
        {
            MSG_WriteBit1(msg);
            return;
        }
        MSG_WriteBit0(msg);
        if (sameRgb)
        {
            MSG_WriteBit1(msg);
        }
        else
        {
            MSG_WriteBit0(msg);
            MSG_WriteByte(msg, c[0]);
            MSG_WriteByte(msg, c[1]);
            MSG_WriteByte(msg, c[2]);
        }
        // The low three bits of the fourth byte are dropped. The reader fills them from the top
        // ones, so 0 and 255 come back exact, but 100 is sent as 12 and comes back as 99.
        MSG_WriteBits(msg, c[3] >> 3, 5);
        return;
    }
    case NETF_INT_DIFF:
    {
        // A two-bit selector picks the smallest of 7, 13, 24 or 32 bits that holds the signed
        // difference. From 1000 to 1100 the difference 100 exceeds 63, so selector 1 and 13 bits
        // are used. Wrapping lets even a difference beyond int's range restore the right value.
        int d = WrapSub(newI, oldI);
        if (d >= -64 && d <= 63)
        {
            MSG_WriteBits(msg, 0, 2);
            MSG_WriteBits(msg, d, 7);
        }
        else if (d >= -4096 && d <= 4095)
        {
            MSG_WriteBits(msg, 1, 2);
            MSG_WriteBits(msg, d, 13);
        }
        else if (d >= -8388608 && d <= 8388607)
        {
            MSG_WriteBits(msg, 2, 2);
            MSG_WriteByte(msg, d);
            MSG_WriteShort(msg, d >> 8);
        }
        else
        {
            MSG_WriteBits(msg, 3, 2);
            MSG_WriteLong(msg, d);
        }
        return;
    }
    case NETF_FRAME_TIME:
        MSG_WriteDeltaFrameTime(clientNum, msg, time, newI);
        return;
    case NETF_TIME:
        MSG_WriteDeltaTime(clientNum, msg, time, newI);
        return;
    case NETF_FLAGS_24:
        MSG_Write24BitFlag(clientNum, msg, oldI, newI);
        return;
    case NETF_GROUND_ENTITY:
        MSG_WriteGroundEntityNum(clientNum, msg, newI);
        return;
    case NETF_HUNDREDS:
        // The remainder is lost: 1250 is sent as 12 and read as 1200. Seven bits reach 127
        // hundreds, or 12700.
        MSG_WriteBits(msg, newI / 100, 7);
        return;
    case NETF_EVENT:
        MSG_WriteEventNum(clientNum, msg, newI);
        return;
    case NETF_EVENT_PARAM:
        MSG_WriteEventParam(clientNum, msg, newI);
        return;
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
        MSG_WriteOriginFloat(clientNum, msg, bits, newF, oldF);
        return;
    case NETF_ORIGIN_Z:
        MSG_WriteOriginZFloat(clientNum, msg, newF, oldF);
        return;
    default:
        // Only the tables choose kinds; one outside the list is a fault of a table.
        Com_Error(ERR_DROP, "MSG_WriteDeltaField: bad field kind %i for %s", bits, field->name);
    }
}

// The decoded value of one field whose change bit was 1 (or which has none); *trace says how to print it.
int ReadFieldValue(msg_t* msg, int time, const NetField* field, int oldI, TraceForm* trace)
{
    float oldF = AsFloat(oldI);
    int bits = field->bits;
    RangedKind ranged;
    *trace = TRACE_NONE;
    if ((bits >= 1 && bits <= 32) || (bits <= -1 && bits >= -32))
    {
        int n = bits < 0 ? -bits : bits;
        // The hint is tested before the bit is read, because a NETF_HINT_NO_ZERO field has no
        // prefix; reading one anyway would shift every later read.
        if (field->changeHints != NETF_HINT_NO_ZERO && MSG_ReadBit(msg) != 1)
            return 0;
        if (field->changeHints == NETF_HINT_TWO && MSG_ReadBit(msg) == 1)
            return 2;
        // The old value is cut to n bits before the XOR so that its upper bits cannot leak into
        // the result. For an 8-bit signed field going from -1 to -2, 255 ^ 1 = 254, which
        // SignExtend then turns into -2.
        int value = MSG_ReadBits(msg, n) ^ static_cast<int>(static_cast<unsigned int>(oldI) & kbitmask[n]);
        if (bits < 0)
            value = SignExtend(value, n);
        *trace = TRACE_INT;
        return value;
    }
    if (GetRangedKind(bits, &ranged))
        return AsRaw(MSG_ReadRangedFloat(msg, oldF, ranged.begin, ranged.end, ranged.precision,
                                         ranged.oftenZeroOrOne));
    switch (bits)
    {
    case 0:
        // After a first bit of 0 a second one is always present and gives the sign of the zero.
        if (MSG_ReadBit(msg) != 1)
            return MSG_ReadBit(msg) == 1 ? AsRaw(-0.0f) : 0;
        [[fallthrough]];
    case NETF_FLOAT_NO_ZERO:
        if (MSG_ReadBit(msg) != 1)
        {
            *trace = TRACE_INT;
            return AsRaw(static_cast<float>(ReadShortFloat(msg, oldF, 4096, 5)));
        }
        *trace = TRACE_FLOAT;
        return MSG_ReadLong(msg) ^ oldI;
    case NETF_FLOAT_12:
        if (MSG_ReadBit(msg) != 1)
            return 0;
        if (MSG_ReadBit(msg) != 1)
        {
            *trace = TRACE_INT;
            return AsRaw(static_cast<float>(ReadShortFloat(msg, oldF, 2048, 4)));
        }
        *trace = TRACE_FLOAT;
        return MSG_ReadLong(msg) ^ oldI;
    case NETF_FLOAT_EXACT:
        *trace = TRACE_FLOAT;
        return MSG_ReadLong(msg) ^ oldI;
    case NETF_ANGLE_ZERO:
        if (MSG_ReadBit(msg) != 1)
            return 0;
        return AsRaw(MSG_ReadAngle16(msg));
    case NETF_ANGLE:
        return AsRaw(MSG_ReadAngle16(msg));
    case NETF_FONT_SCALE:
        return AsRaw(1.0f + static_cast<float>(MSG_ReadBits(msg, 6)) / 10.0f);
    case NETF_COLOR:
    {
        unsigned char c[4];
        memcpy(c, &oldI, 4);
        if (MSG_ReadBit(msg) == 1)
        {
            c[3] = c[3] == 0 ? 255 : 0;
        }
        else
        {
            if (MSG_ReadBit(msg) != 1)
            {
                c[0] = static_cast<unsigned char>(MSG_ReadByte(msg));
                c[1] = static_cast<unsigned char>(MSG_ReadByte(msg));
                c[2] = static_cast<unsigned char>(MSG_ReadByte(msg));
            }
            int v = MSG_ReadBits(msg, 5) & 31;
            // Repeating the top bits below spreads the 32 codes over the full byte: 31 gives 248 |
            // 7 = 255, where a plain shift would stop at 248.
            c[3] = static_cast<unsigned char>((v << 3) | (v >> 2));
        }
        int value;
        memcpy(&value, c, 4);
        return value;
    }
    case NETF_INT_DIFF:
    {
        int d;
        switch (MSG_ReadBits(msg, 2) & 3)
        {
        case 0:
            d = SignExtend(MSG_ReadBits(msg, 7), 7);
            break;
        case 1:
            d = SignExtend(MSG_ReadBits(msg, 13), 13);
            break;
        case 2:
        {
            // The low byte comes first, then the upper 16 bits. Whatever the shift leaves above
            // bit 23 is discarded by SignExtend, so the sign of the short does not matter.
            unsigned int low = static_cast<unsigned int>(MSG_ReadByte(msg)) & 0xFF;
            unsigned int high = static_cast<unsigned int>(MSG_ReadShort(msg));
            d = SignExtend(static_cast<int>((high << 8) | low), 24);
            break;
        }
        default:
            d = MSG_ReadLong(msg);
            break;
        }
        return WrapAdd(oldI, d);
    }
    case NETF_FRAME_TIME:
        return MSG_ReadDeltaFrameTime(msg, time);
    case NETF_TIME:
        return MSG_ReadDeltaTime(msg, time);
    case NETF_FLAGS_24:
        return MSG_Read24BitFlag(msg, oldI);
    case NETF_GROUND_ENTITY:
        return MSG_ReadDeltaGroundEntity(msg);
    case NETF_HUNDREDS:
        return MSG_ReadBits(msg, 7) * 100;
    case NETF_EVENT:
        return MSG_ReadDeltaEventField(msg);
    case NETF_EVENT_PARAM:
        return MSG_ReadDeltaEventParamField(msg);
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
        *trace = TRACE_FLOAT;
        return AsRaw(MSG_ReadOriginFloat(bits, msg, oldF));
    case NETF_ORIGIN_Z:
        *trace = TRACE_FLOAT;
        return AsRaw(MSG_ReadOriginZFloat(msg, oldF));
    default:
        Com_Error(ERR_DROP, "MSG_ReadDeltaField: bad field kind %i for %s", bits, field->name);
        return 0;
    }
}

float OriginFromCentre(msg_t* msg, int bits, float oldValue, float centre)
{
    int c = MSG_FloatToInt(centre + 0.5f);
    // Half of what the given bits can hold, so offsets from the centre between -bias and bias - 1
    // become non-negative before the XOR.
    int bias = bits == 17 ? 65536 : 131072;
    int v = MSG_ReadBits(msg, bits);
    int base = WrapAdd(WrapSub(MSG_FloatToInt(oldValue), c), bias);
    return static_cast<float>(WrapAdd(WrapSub(v ^ base, bias), c));
}

// A leading 0 marks a near move, coded as a step from the old position; a leading 1 marks the wide
// form, coded relative to the map centre. Both carry whole units only.
void WriteOrigin(msg_t* msg, int bits, float value, float oldValue, float centre)
{
    int r = RoundToInt(value);
    int ro = RoundToInt(oldValue);
    // Taken in 64 bits because two far-apart ints can differ by more than an int holds.
    int64_t d = static_cast<int64_t>(r) - ro;
    if (d >= -64 && d <= 63)
    {
        MSG_WriteBit0(msg);
        // The bias of 64 turns -64..63 into 0..127: a move from 98 to 100 is sent as 66.
        MSG_WriteBits(msg, static_cast<int>(d) + 64, 7);
        return;
    }
    MSG_WriteBit1(msg);
    int c = MSG_FloatToInt(centre + 0.5f);
    int bias = bits == 17 ? 65536 : 131072;
    MSG_WriteBits(msg, WrapAdd(WrapSub(r, c), bias) ^ WrapAdd(WrapSub(ro, c), bias), bits);
}

float ReadOrigin(msg_t* msg, int bits, float oldValue, float centre)
{
    if (MSG_ReadBit(msg) != 1)
        return oldValue + static_cast<float>((MSG_ReadBits(msg, 7) & 127) - 64);
    return OriginFromCentre(msg, bits, oldValue, centre);
}

} // namespace

// Equality as the message would show it: for the kinds that lose precision, two values with the
// same code count as equal, so a change too small to send costs no more than a change bit. Kinds
// in the default case treat any difference in raw bits as a change, even +0.0 against -0.0.
bool MSG_ValuesAreEqual(const SnapshotInfo_s* snapInfo, int bits, const int* fromF, const int* toF)
{
    if (*fromF == *toF)
        return true;
    float oldF = AsFloat(*fromF);
    float newF = AsFloat(*toF);
    RangedKind ranged;
    // Passing a null message makes the writer return the XOR of the two steps without writing; 0
    // means the same step.
    if (GetRangedKind(bits, &ranged))
        return MSG_WriteRangedFloat(snapInfo ? snapInfo->clientNum : 0, nullptr, oldF, newF, ranged.begin,
                                    ranged.end, ranged.precision, ranged.oftenZeroOrOne) == 0;
    switch (bits)
    {
    case NETF_ANGLE_ZERO:
    case NETF_ANGLE:
        return MSG_AngleToShort(oldF) == MSG_AngleToShort(newF);
    case NETF_HUNDREDS:
        // 1210 and 1250 both give 12 and so count as equal.
        return *fromF / 100 == *toF / 100;
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
        return RoundToInt(oldF) == RoundToInt(newF);
    default:
        return false;
    }
}

// With forceSend the base is taken as zero and from is not read; the reader needs noXor for such a
// field, or it would XOR against a different base. The result tells whether the value differs from
// the base used, not whether it was written.
int MSG_WriteDeltaField(SnapshotInfo_s* snapInfo, msg_t* msg, int time, const unsigned char* from,
                        const unsigned char* to, const NetField* field, int index, bool forceSend)
{
    int oldI = forceSend ? 0 : LoadField(from, field->offset);
    int newI = LoadField(to, field->offset);
    bool changed = !MSG_ValuesAreEqual(snapInfo, field->bits, &oldI, &newI);
    // A NETF_HINT_ALWAYS field has no change bit, so its value goes out even when unchanged.
    if (field->changeHints != NETF_HINT_ALWAYS)
    {
        if (!forceSend && !changed)
        {
            MSG_WriteBit0(msg);
            return 0;
        }
        MSG_WriteBit1(msg);
    }
    WriteFieldValue(snapInfo, msg, time, field, oldI, newI);
    return changed ? 1 : 0;
}

// With noXor the base is zero and from is not read. A change bit of 0 stores the base in the
// target, so the field is set on every path that returns normally.
void MSG_ReadDeltaField(msg_t* msg, int time, const void* from, void* to, const NetField* field, int print,
                        bool noXor)
{
    int oldI = noXor ? 0 : LoadField(from, field->offset);
    if (field->changeHints != NETF_HINT_ALWAYS && MSG_ReadBit(msg) != 1)
    {
        StoreField(to, field->offset, oldI);
        return;
    }
    TraceForm trace;
    int value = ReadFieldValue(msg, time, field, oldI, &trace);
    StoreField(to, field->offset, value);
    if (!print)
        return;
    if (trace == TRACE_INT)
    {
        // For the float kinds the stored value is the raw bits of a float, which would print as a
        // meaningless integer unless converted first.
        int shown = field->bits == 0 || field->bits == NETF_FLOAT_NO_ZERO || field->bits == NETF_FLOAT_12
                        ? MSG_FloatToInt(AsFloat(value))
                        : value;
        Com_Printf(CON_CHANNEL_SYSTEM, "%s:%i ", field->name, shown);
    }
    else if (trace == TRACE_FLOAT)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s:%f ", field->name, static_cast<double>(AsFloat(value)));
    }
}

void MSG_WriteDeltaFields(SnapshotInfo_s* snapInfo, msg_t* msg, int time, unsigned char* from,
                          unsigned char* to, int force, int numFields, const NetField* stateFields)
{
    // One leading bit covers the whole list, so an unchanged record costs a single bit. The scan
    // stops at the first field that differs. force skips the scan but not the change bits:
    // unchanged fields are still sent as such.
    if (!force)
    {
        bool same = true;
        for (int i = 0; i < numFields && same; ++i)
        {
            int oldI = LoadField(from, stateFields[i].offset);
            int newI = LoadField(to, stateFields[i].offset);
            same = MSG_ValuesAreEqual(snapInfo, stateFields[i].bits, &oldI, &newI);
        }
        if (same)
        {
            MSG_WriteBit0(msg);
            return;
        }
    }
    MSG_WriteBit1(msg);
    for (int i = 0; i < numFields; ++i)
        MSG_WriteDeltaField(snapInfo, msg, time, from, to, &stateFields[i], i, false);
}

void MSG_ReadDeltaFields(msg_t* msg, int time, const void* from, void* to, int numFields,
                         const NetField* stateFields)
{
    if (MSG_ReadBit(msg) == 1)
    {
        for (int i = 0; i < numFields; ++i)
            MSG_ReadDeltaField(msg, time, from, to, &stateFields[i], 0, false);
        return;
    }
    // Only the listed fields are copied; the rest of the target record keeps what it held.
    for (int i = 0; i < numFields; ++i)
        StoreField(to, stateFields[i].offset, LoadField(from, stateFields[i].offset));
}

void MSG_WriteLastChangedField(msg_t* msg, int lastChangedFieldNum, int numFields)
{
    // The width follows from numFields, so both ends have to pass the same count.
    MSG_WriteBits(msg, lastChangedFieldNum, GetMinBitCountForNum(static_cast<unsigned int>(numFields)));
}

int MSG_ReadLastChangedField(msg_t* msg, int numFields)
{
    return MSG_ReadBits(msg, GetMinBitCountForNum(static_cast<unsigned int>(numFields)));
}

void MSG_WriteDeltaTime(int clientNum, msg_t* msg, int timeBase, int time)
{
    int64_t d = static_cast<int64_t>(time) - timeBase;
    // Times up to 255 before the base take eight bits: base 5000 and time 4900 send 100. Later or
    // much earlier times are sent whole, not as a difference.
    if (d >= -255 && d <= 0)
    {
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, static_cast<int>(-d), 8);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteLong(msg, time);
}

int MSG_ReadDeltaTime(msg_t* msg, int timeBase)
{
    if (MSG_ReadBit(msg) == 1)
        return MSG_ReadLong(msg);
    return WrapSub(timeBase, MSG_ReadBits(msg, 8));
}

void MSG_WriteDeltaFrameTime(int clientNum, msg_t* msg, int timeBase, int time)
{
    // Counts steps of 66, truncated towards zero, so a time less than 66 from the base on either
    // side reads back as the base itself. With base 1000 and time 800, -200 / 66 gives -3 and the
    // reader returns 1000 - 198 = 802.
    int64_t q = (static_cast<int64_t>(time) - timeBase) / 66;
    if (q == 0)
    {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    // The prefixes are 0 for the base, 1 0 with three bits for 1 to 7 steps back, 1 1 0 with eight
    // bits for 8 to 255, and 1 1 1 with the exact time.
    if (q >= -7 && q <= -1)
    {
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, static_cast<int>(-q), 3);
        return;
    }
    MSG_WriteBit1(msg);
    if (q >= -255 && q <= -8)
    {
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, static_cast<int>(-q), 8);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteLong(msg, time);
}

int MSG_ReadDeltaFrameTime(msg_t* msg, int timeBase)
{
    if (MSG_ReadBit(msg) != 1)
        return timeBase;
    int v;
    if (MSG_ReadBit(msg) != 1)
        v = MSG_ReadBits(msg, 3) & 7;
    else if (MSG_ReadBit(msg) != 1)
        v = MSG_ReadBits(msg, 8) & 255;
    else
        return MSG_ReadLong(msg);
    return WrapSub(timeBase, v * 66);
}

void MSG_Write24BitFlag(int clientNum, msg_t* msg, int oldFlags, int newFlags)
{
    unsigned int diff = static_cast<unsigned int>(oldFlags ^ newFlags);
    // A single flipped flag is sent as its bit index: from 5 to 4 the difference is 1, index 0. No
    // difference, or several, takes the full form, which carries just the low 24 bits.
    if (std::popcount(diff) == 1)
    {
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, std::countr_zero(diff), 5);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, newFlags & 0xFFFFFF, 24);
}

int MSG_Read24BitFlag(msg_t* msg, int oldFlags)
{
    if (MSG_ReadBit(msg) == 1)
        return MSG_ReadBits(msg, 24) & 0xFFFFFF;
    // Flips the one named bit in the old flags, so this form depends on both ends holding the same
    // base.
    return static_cast<int>(static_cast<unsigned int>(oldFlags) ^ (1u << (MSG_ReadBits(msg, 5) & 31)));
}

void MSG_WriteGroundEntityNum(int clientNum, msg_t* msg, int groundEntityNum)
{
    // 1022 costs one bit and 0 costs two; other numbers take two prefix bits and ten more.
    if (groundEntityNum == 1022)
    {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    if (groundEntityNum == 0)
    {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    MSG_WriteBits(msg, groundEntityNum, 10);
}

int MSG_ReadDeltaGroundEntity(msg_t* msg)
{
    if (MSG_ReadBit(msg) == 1)
        return 1022;
    if (MSG_ReadBit(msg) == 1)
        return 0;
    return MSG_ReadBits(msg, 10);
}

void MSG_WriteEventNum(int clientNum, msg_t* msg, int eventNum)
{
    // Sent whole in one byte, with no reference to the old event, so the reader needs no base for
    // it.
    MSG_WriteByte(msg, eventNum);
}

int MSG_ReadDeltaEventField(msg_t* msg)
{
    return MSG_ReadByte(msg);
}

void MSG_WriteEventParam(int clientNum, msg_t* msg, int eventParam)
{
    MSG_WriteShort(msg, eventParam);
}

int MSG_ReadDeltaEventParamField(msg_t* msg)
{
    return MSG_ReadShort(msg);
}

void MSG_WriteOriginFloat(int clientNum, msg_t* msg, int bits, float value, float oldValue)
{
    // X and Y get 18 bits in the wide form, Z 17. The writer takes the centre from svsHeader and
    // the reader from CL_GetMapCenter; the two have to match, or far origins decode wrongly.
    WriteOrigin(msg, 18, value, oldValue, svsHeader.mapCenter[bits == NETF_ORIGIN_X ? 0 : 1]);
}

float MSG_ReadOriginFloat(int bits, msg_t* msg, float oldValue)
{
    return ReadOrigin(msg, 18, oldValue, CL_GetMapCenter()[bits == NETF_ORIGIN_X ? 0 : 1]);
}

void MSG_WriteOriginZFloat(int clientNum, msg_t* msg, float value, float oldValue)
{
    WriteOrigin(msg, 17, value, oldValue, svsHeader.mapCenter[2]);
}

float MSG_ReadOriginZFloat(msg_t* msg, float oldValue)
{
    return ReadOrigin(msg, 17, oldValue, CL_GetMapCenter()[2]);
}

unsigned int MSG_WriteRangedFloat(int clientNum, msg_t* msg, float oldValue, float value, float begin,
                                  float end, float precision, bool oftenZeroOrOne)
{
    float range = precision * (end - begin);
    // Too many steps for an unsigned int, so the raw float bits are XORed instead. The reader
    // makes the same test on the same parameters and so expects the same form.
    if (range > 4294967296.0f)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "The numerical space defined by range/precision combination is too "
                         "large. No compression performed.\n");
        unsigned int x = static_cast<unsigned int>(AsRaw(value) ^ AsRaw(oldValue));
        if (msg)
        {
            if (x == 0)
                Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing 0.\n");
            MSG_WriteLong(msg, static_cast<int>(x));
        }
        return x;
    }
    int rangeBits = GetMinBitCountForNum(static_cast<unsigned int>(range));
    unsigned int qValue = RangedQuantise(value, begin, end, precision, range);
    unsigned int x = qValue ^ RangedQuantise(oldValue, begin, end, precision, range);
    // The equality test ends here, before anything is written or any warning about a zero XOR is
    // printed.
    if (!msg)
        return x;
    if (x == 0)
        Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing %d bits of 0.\n", rangeBits);
    if (oftenZeroOrOne)
    {
        // Comparing steps rather than floats lets near values use the shortcut: at precision 1000,
        // 0.0004 falls on step 0 and is read back as exactly 0.0.
        if (qValue == RangedQuantise(0.0f, begin, end, precision, range))
        {
            MSG_WriteBits(msg, 1, 2);
            return x;
        }
        if (qValue == RangedQuantise(1.0f, begin, end, precision, range))
        {
            MSG_WriteBits(msg, 3, 2);
            return x;
        }
        MSG_WriteBit0(msg);
    }
    MSG_WriteBits(msg, static_cast<int>(x), rangeBits);
    return x;
}

float MSG_ReadRangedFloat(msg_t* msg, float oldValue, float begin, float end, float precision,
                          bool oftenZeroOrOne)
{
    float range = precision * (end - begin);
    if (range > 4294967296.0f)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "The numerical space defined by range/precision combination is too "
                         "large. No compression performed.");
        return AsFloat(MSG_ReadLong(msg) ^ AsRaw(oldValue));
    }
    // The low bit of the writer's two-bit codes arrives first: 1 reads as 1 0 and gives 0.0, 3
    // reads as 1 1 and gives 1.0.
    if (oftenZeroOrOne && MSG_ReadBit(msg) == 1)
        return MSG_ReadBit(msg) == 1 ? 1.0f : 0.0f;
    int rangeBits = GetMinBitCountForNum(static_cast<unsigned int>(range));
    unsigned int v = static_cast<unsigned int>(MSG_ReadBits(msg, rangeBits)) & kbitmask[rangeBits];
    // The old value is quantised just as the writer did it, which recovers the new step. For -1..1
    // at precision 100, step 150 becomes -1 + 1.5 = 0.5.
    unsigned int q = v ^ RangedQuantise(oldValue, begin, end, precision, range);
    return begin + static_cast<float>(q) / precision;
}
