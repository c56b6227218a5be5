// The bit message buffer: interleaved bits and whole bytes, strings and angles, and the compression
// envelope of packet payloads.
#include "server/msg.h"

#include "core/com_print.h"
#include "core/huffman.h"
#include "core/q_shared.h"
#include "database/db_local.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <zlib.h>

// Stores single bits and whole bytes interleaved in one buffer. Whole bytes are appended at
// cursize and read at readcount, while bit points into the partly used byte that single bits fill
// from the lowest up; when its low three bits are 0, no byte is open and the next bit claims a new
// one. Reads must therefore repeat the order and widths of the writes. Readers see data and
// splitData as one run, writers append to data alone. Running out of room or data sets overflowed,
// which stays set until MSG_BeginReading or MSG_Init.
int msgInit;

namespace
{
// Window of the raw deflate streams of method 2: 2^13 bytes, no zlib header.
constexpr int MSG_ZLIB_WINDOW_BITS = -13;

// Shared by all calls of MSG_ReadBigString, so each call overwrites the string the previous one
// returned.
char msg_bigString[MSG_BIG_INFO_STRING];

int MSG_TotalSize(const msg_t* msg)
{
    return msg->cursize + msg->splitSize;
}

// Byte i of the message seen as data followed by splitData; i lies below the total size.
unsigned char MSG_ByteAt(const msg_t* msg, int i)
{
    return i < msg->cursize ? msg->data[i] : msg->splitData[i - msg->cursize];
}

// One bit of the bit stream, opening a new bit byte at readcount when none is open.
int MSG_ReadOneBit(msg_t* msg)
{
    if ((msg->bit & 7) == 0)
    {
        if (msg->readcount >= MSG_TotalSize(msg))
        {
            msg->overflowed = 1;
            return -1;
        }
        // The bit byte is claimed from the same cursor as whole bytes: at readcount 5, bit becomes
        // 40 and the next whole byte is read from 6.
        msg->bit = msg->readcount * 8;
        ++msg->readcount;
    }
    int value = (MSG_ByteAt(msg, msg->bit >> 3) >> (msg->bit & 7)) & 1;
    ++msg->bit;
    return value;
}

void MSG_WriteOneBit(msg_t* msg, int value)
{
    if ((msg->bit & 7) == 0)
    {
        if (msg->cursize >= msg->maxsize)
        {
            msg->overflowed = 1;
            return;
        }
        msg->bit = msg->cursize * 8;
        // Assigning rather than OR-ing clears the upper seven bits, which later bits rely on
        // because they are only OR-ed in.
        msg->data[msg->cursize++] = static_cast<unsigned char>(value);
    }
    else if (value)
    {
        msg->data[msg->bit >> 3] |= static_cast<unsigned char>(1 << (msg->bit & 7));
    }
    ++msg->bit;
}

// The limit counts the NUL, so with 1024 the longest text is 1023 characters. It must not exceed
// MSG_BIG_INFO_STRING, the size of the local copy.
void MSG_WriteLimitedString(msg_t* sb, const char* s, int limit, const char* warning)
{
    size_t l = strlen(s);
    if (l >= static_cast<size_t>(limit))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", warning);
        // An oversized string is sent as an empty one, a lone NUL, so the reader still finds a
        // string here and stays in step.
        MSG_WriteData(sb, "", 1);
        return;
    }
    char string[MSG_BIG_INFO_STRING];
    for (size_t i = 0; i < l; ++i)
        string[i] = I_CleanChar(s[i]);
    string[l] = 0;
    MSG_WriteData(sb, string, static_cast<int>(l) + 1);
}

enum MsgStringMode
{
    MSG_STRING_PLAIN,
    MSG_STRING_NO_PERCENT,
    // Ends at a line feed as well as at NUL, and also turns '%' into '.'.
    MSG_STRING_LINE,
};

// Reads to the NUL (or line feed) whatever the buffer holds; what does not fit is dropped.
char* MSG_ReadLimitedString(msg_t* msg, char* string, unsigned int maxChars, MsgStringMode mode)
{
    for (unsigned int l = 0;; ++l)
    {
        int c = MSG_ReadByte(msg);
        // The end of the message counts as a terminator, otherwise the loop would never finish.
        if (c == -1)
            c = 0;
        if (mode != MSG_STRING_PLAIN && c == '%')
            c = '.';
        if (mode == MSG_STRING_LINE && c == '\n')
            c = 0;
        // Reading goes on after the buffer is full so that readcount ends up behind the
        // terminator. With maxChars 4, "abcdef" is consumed whole and comes back as "abc".
        if (l < maxChars)
            string[l] = I_CleanChar(static_cast<char>(c));
        if (c == 0)
            break;
    }
    // A buffer of no bytes has no last byte to end the string in: it stays untouched, whatever the build.
    if (maxChars)
        string[maxChars - 1] = 0;
    return string;
}
} // namespace

void MSG_InitHuffman()
{
    msgInit = 1;
    MSG_initHuffmanInternal();
}

// Leaves an empty message ready for writing. To read bytes already in data, cursize must be set
// afterwards, since it is zeroed here along with the split part.
void MSG_Init(msg_t* buf, unsigned char* data, int length)
{
    if (!msgInit)
        MSG_InitHuffman();
    memset(buf, 0, sizeof(*buf));
    buf->data = data;
    buf->maxsize = length;
}

void MSG_BeginReading(msg_t* msg)
{
    msg->overflowed = 0;
    msg->readcount = 0;
    // Writing uses bit too; a leftover open byte would make the first bit read come from the wrong
    // place.
    msg->bit = 0;
}

// Ends the message at the read position, so the next whole byte read returns -1.
void MSG_Discard(msg_t* msg)
{
    msg->overflowed = 1;
    msg->cursize = msg->readcount;
    msg->splitSize = 0;
}

int MSG_GetUsedBitCount(const msg_t* msg)
{
    // Subtracts the unused bits of the open byte. With 3 bytes and bit at 19, 3 bits of the last
    // byte are used: 24 - 5 = 19. The outer mask makes it 0 when no byte is open.
    return MSG_TotalSize(msg) * 8 - ((8 - (msg->bit & 7)) & 7);
}

void MSG_ClearLastReferencedEntity(msg_t* msg)
{
    msg->lastEntityRef = -1;
}

// 0 needs 0 bits, 255 needs 8 and 256 needs 9.
int GetMinBitCountForNum(unsigned int v)
{
    return static_cast<int>(std::bit_width(v));
}

// The odd low bits (bits modulo 8) go into the bit byte, the rest follows as whole bytes, lowest
// first. An 11-bit value puts its low 3 bits in the bit byte and the next 8 in a byte of their
// own.
void MSG_WriteBits(msg_t* msg, int value, int bits)
{
    assert(bits >= 0 && bits <= 32);
    // Four bytes is the most one call can add: 31 bits may spill into a new bit byte and append
    // three whole ones. The test ignores the actual width, so even one bit is refused when three
    // bytes are left.
    if (msg->maxsize - msg->cursize < 4)
    {
        msg->overflowed = 1;
        return;
    }
    unsigned int v = static_cast<unsigned int>(value);
    int n = bits & 7;
    if (n)
    {
        unsigned int odd = v & ((1u << n) - 1);
        int k = msg->bit & 7;
        if (k == 0)
        {
            msg->data[msg->cursize] = static_cast<unsigned char>(odd);
            msg->bit = msg->cursize * 8 + n;
            ++msg->cursize;
        }
        else
        {
            msg->data[msg->bit >> 3] |= static_cast<unsigned char>(odd << k);
            // With 6 bits used and 5 to write, 2 fit in the open byte and the other 3 start a new
            // one, leaving bit at 3 within it. An exact fill of 8 takes the other branch and
            // leaves no byte open.
            if (k + n > 8)
            {
                msg->data[msg->cursize] = static_cast<unsigned char>(odd >> (8 - k));
                msg->bit = msg->cursize * 8 + k + n - 8;
                ++msg->cursize;
            }
            else
            {
                msg->bit += n;
            }
        }
        v = static_cast<unsigned int>(static_cast<int>(v) >> n);
    }
    for (int i = 0; i < (bits - n) / 8; ++i)
    {
        msg->data[msg->cursize++] = static_cast<unsigned char>(v);
        v >>= 8;
    }
}

// Mirrors MSG_WriteBits. The result is not sign-extended: -1 written in 8 bits reads back as 255.
int MSG_ReadBits(msg_t* msg, int bits)
{
    assert(bits >= 0 && bits <= 32);
    unsigned int value = 0;
    int n = bits & 7;
    for (int i = 0; i < n; ++i)
    {
        int bit = MSG_ReadOneBit(msg);
        if (bit < 0)
            return -1;
        value |= static_cast<unsigned int>(bit) << i;
    }
    for (int s = n; s < bits; s += 8)
        value |= static_cast<unsigned int>(MSG_ReadByte(msg)) << s;
    return static_cast<int>(value);
}

void MSG_WriteBit0(msg_t* msg)
{
    MSG_WriteOneBit(msg, 0);
}

void MSG_WriteBit1(msg_t* msg)
{
    MSG_WriteOneBit(msg, 1);
}

int MSG_ReadBit(msg_t* msg)
{
    return MSG_ReadOneBit(msg);
}

void MSG_WriteByte(msg_t* msg, int c)
{
    if (msg->cursize >= msg->maxsize)
    {
        msg->overflowed = 1;
        return;
    }
    msg->data[msg->cursize++] = static_cast<unsigned char>(c);
}

void MSG_WriteShort(msg_t* msg, int c)
{
    if (msg->cursize + 2 > msg->maxsize)
    {
        msg->overflowed = 1;
        return;
    }
    // High byte first, unlike the whole bytes of MSG_WriteBits.
    msg->data[msg->cursize++] = static_cast<unsigned char>(c >> 8);
    msg->data[msg->cursize++] = static_cast<unsigned char>(c);
}

void MSG_WriteLong(msg_t* msg, int c)
{
    if (msg->cursize + 4 > msg->maxsize)
    {
        msg->overflowed = 1;
        return;
    }
    unsigned int v = static_cast<unsigned int>(c);
    for (int shift = 24; shift >= 0; shift -= 8)
        msg->data[msg->cursize++] = static_cast<unsigned char>(v >> shift);
}

void MSG_WriteData(msg_t* msg, const void* data, int length)
{
    // Comparing with the remaining room avoids a sum that could overflow, and a negative length
    // would become a huge size_t in memcpy.
    if (length < 0 || length > msg->maxsize - msg->cursize)
    {
        msg->overflowed = 1;
        return;
    }
    memcpy(msg->data + msg->cursize, data, static_cast<size_t>(length));
    msg->cursize += length;
}

int MSG_ReadByte(msg_t* msg)
{
    if (msg->readcount >= MSG_TotalSize(msg))
    {
        msg->overflowed = 1;
        return -1;
    }
    return MSG_ByteAt(msg, msg->readcount++);
}

int MSG_ReadShort(msg_t* msg)
{
    if (msg->readcount + 2 > MSG_TotalSize(msg))
    {
        msg->overflowed = 1;
        return -1;
    }
    int hi = MSG_ByteAt(msg, msg->readcount);
    int lo = MSG_ByteAt(msg, msg->readcount + 1);
    msg->readcount += 2;
    // Sign-extends: bytes FF FE give -2. A stored -1 looks like a failed read; only overflowed
    // tells them apart.
    return static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo));
}

int MSG_ReadLong(msg_t* msg)
{
    if (msg->readcount + 4 > MSG_TotalSize(msg))
    {
        msg->overflowed = 1;
        return -1;
    }
    unsigned int v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | MSG_ByteAt(msg, msg->readcount + i);
    msg->readcount += 4;
    return static_cast<int>(v);
}

int MSG_FloatToInt(float f)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(f);
}

int MSG_AngleToShort(float angle)
{
    float scaled = angle * 182.04444885253906f;
    if (std::isnan(scaled))
        return 0;
    // Whole floats beyond the range of an int keep their low 16 bits: fmod is exact.
    if (!(std::fabs(scaled) < 2147483648.0f))
        scaled = std::fmod(std::trunc(scaled), 65536.0f);
    // The mask wraps full turns and negative angles: 360 gives 65536 and so 0, -90 gives -16384
    // and so 49152.
    return static_cast<int>(scaled) & 0xFFFF;
}

void MSG_WriteAngle16(msg_t* msg, float angle)
{
    MSG_WriteShort(msg, MSG_AngleToShort(angle));
}

// The code is read as signed, so angles come back in -180 up to just below 180: 270 is written as
// 49152, read as -16384 and returned as -90.
float MSG_ReadAngle16(msg_t* msg)
{
    return static_cast<float>(MSG_ReadShort(msg)) * 0.0054931640625f;
}

void MSG_WriteString(msg_t* sb, const char* s)
{
    MSG_WriteLimitedString(sb, s, MSG_MAX_STRING_CHARS, "MSG_WriteString: MAX_STRING_CHARS");
}

void MSG_WriteBigString(msg_t* sb, const char* s)
{
    MSG_WriteLimitedString(sb, s, MSG_BIG_INFO_STRING, "MSG_WriteString: BIG_INFO_STRING");
}

char* MSG_ReadString(msg_t* msg, char* string, unsigned int maxChars)
{
    return MSG_ReadLimitedString(msg, string, maxChars, MSG_STRING_PLAIN);
}

// The result points to the shared buffer and must be used or copied before the next call.
char* MSG_ReadBigString(msg_t* msg)
{
    return MSG_ReadLimitedString(msg, msg_bigString, sizeof(msg_bigString), MSG_STRING_NO_PERCENT);
}

char* MSG_ReadStringLine(msg_t* msg, char* string, unsigned int maxChars)
{
    return MSG_ReadLimitedString(msg, string, maxChars, MSG_STRING_LINE);
}

// The two buffers must not overlap, as the bytes are moved with memcpy.
int MSG_WriteBitsCompress(bool flag, const unsigned char* from, int fromSizeBytes, unsigned char* to,
                          int toSizeBytes)
{
    assert(fromSizeBytes >= 0 && fromSizeBytes + 1 <= toSizeBytes);
    to[0] = 0;
    memcpy(to + 1, from, static_cast<size_t>(fromSizeBytes));
    return fromSizeBytes + 1;
}

int MSG_DecompressWithZLib(const unsigned char* from, int fromSizeBytes, unsigned char* to, int toSizeBytes)
{
    z_stream stream{};
    stream.zalloc = zcalloc;
    stream.zfree = zcfree;
    if (inflateInit2_(&stream, MSG_ZLIB_WINDOW_BITS, ZLIB_VERSION, static_cast<int>(sizeof(stream))) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(from);
    stream.avail_in = static_cast<uInt>(fromSizeBytes);
    stream.next_out = to;
    stream.avail_out = static_cast<uInt>(toSizeBytes);
    // Z_FINISH expects the whole stream in one call; if the output does not fit in toSizeBytes,
    // the result is not Z_STREAM_END and 0 is returned, not a partial count.
    int result = inflate(&stream, Z_FINISH);
    int produced = toSizeBytes - static_cast<int>(stream.avail_out);
    // inflateEnd stands first so that it also runs, and frees the inflate state, when inflate has
    // failed.
    if (inflateEnd(&stream) != Z_OK || result != Z_STREAM_END)
        return 0;
    return produced;
}

int MSG_ReadBitsCompress(const unsigned char* from, int fromSizeBytes, unsigned char* to, int toSizeBytes)
{
    if (fromSizeBytes < 1 || toSizeBytes < 0)
        return 0;
    const unsigned char* body = from + 1;
    int bodySize = fromSizeBytes - 1;
    switch (from[0])
    {
    case 0:
    {
        // A stored body longer than the output is cut to fit, and the count returned is the
        // shortened one.
        int count = bodySize < toSizeBytes ? bodySize : toSizeBytes;
        memcpy(to, body, static_cast<size_t>(count));
        return count;
    }
    // The body carries no symbol count, so decoding runs until the bits or the output room end. It
    // needs the Huffman tree, which the first MSG_Init sets up.
    case 1:
    {
        // A code cut off by the end of the body ends the decoding.
        int bitCount = bodySize * 8;
        int offset = 0;
        int produced = 0;
        int symbol = 0;
        while (offset < bitCount && produced < toSizeBytes &&
               Huff_offsetReceiveBounded(msgHuff.compressDecompress.tree, &symbol, body, &offset, bitCount))
            to[produced++] = static_cast<unsigned char>(symbol);
        return produced;
    }
    case 2:
    {
        int result = MSG_DecompressWithZLib(body, bodySize, to, toSizeBytes);
        Com_Printf(CON_CHANNEL_SERVER, "zlib decompress %d\n", result);
        return result;
    }
    default:
        return 0;
    }
}
