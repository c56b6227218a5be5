// The whole-byte part of the message buffer. Writers that do not fit set overflowed and write nothing;
// readers past the end set it and return -1.
#include "server/msg.h"

#include <cstdint>
#include <cstring>

namespace
{
// Byte i of the message counted over data and then splitData; the caller has checked i is in range.
int MSG_ByteAt(const msg_t* msg, int i)
{
    return i < msg->cursize ? msg->data[i] : msg->splitData[i - msg->cursize];
}

bool MSG_HasRoom(const msg_t* msg, int bytes)
{
    return bytes >= 0 && msg->cursize <= msg->maxsize - bytes;
}

bool MSG_HasLeft(const msg_t* msg, int bytes)
{
    return msg->readcount >= 0 && msg->readcount <= msg->cursize + msg->splitSize - bytes;
}

void MSG_WriteBigEndian(msg_t* msg, unsigned int value, int bytes)
{
    if (!MSG_HasRoom(msg, bytes))
    {
        msg->overflowed = 1;
        return;
    }
    for (int i = 0; i < bytes; ++i)
        msg->data[msg->cursize + i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    msg->cursize += bytes;
}

// -1 and overflowed past the end, the read position unchanged.
bool MSG_ReadBigEndian(msg_t* msg, int bytes, unsigned int* value)
{
    if (!MSG_HasLeft(msg, bytes))
    {
        msg->overflowed = 1;
        return false;
    }
    unsigned int v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned int>(MSG_ByteAt(msg, msg->readcount + i));
    msg->readcount += bytes;
    *value = v;
    return true;
}
} // namespace

void MSG_BeginReading(msg_t* msg)
{
    msg->overflowed = 0;
    msg->readcount = 0;
    msg->bit = 0;
}

void MSG_WriteByte(msg_t* msg, int c)
{
    MSG_WriteBigEndian(msg, static_cast<unsigned int>(c), 1);
}

void MSG_WriteShort(msg_t* msg, int c)
{
    MSG_WriteBigEndian(msg, static_cast<unsigned int>(c), 2);
}

void MSG_WriteLong(msg_t* msg, int c)
{
    MSG_WriteBigEndian(msg, static_cast<unsigned int>(c), 4);
}

void MSG_WriteData(msg_t* buf, const void* data, int length)
{
    if (!MSG_HasRoom(buf, length))
    {
        buf->overflowed = 1;
        return;
    }
    if (length > 0)
        memcpy(buf->data + buf->cursize, data, static_cast<size_t>(length));
    buf->cursize += length;
}

int MSG_ReadByte(msg_t* msg)
{
    unsigned int v;
    return MSG_ReadBigEndian(msg, 1, &v) ? static_cast<int>(v) : -1;
}

int MSG_ReadShort(msg_t* msg)
{
    unsigned int v;
    return MSG_ReadBigEndian(msg, 2, &v) ? static_cast<int16_t>(static_cast<uint16_t>(v)) : -1;
}

int MSG_ReadLong(msg_t* msg)
{
    unsigned int v;
    return MSG_ReadBigEndian(msg, 4, &v) ? static_cast<int>(v) : -1;
}
