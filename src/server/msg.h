// The whole-byte writers and readers of the message buffer: big-endian shorts and longs, raw data.
#pragma once

#include "server/server.h"

void MSG_BeginReading(msg_t* msg);
void MSG_WriteByte(msg_t* msg, int c);
void MSG_WriteShort(msg_t* msg, int c);
void MSG_WriteLong(msg_t* msg, int c);
void MSG_WriteData(msg_t* buf, const void* data, int length);
// Past the end: overflowed set, -1 returned.
int MSG_ReadByte(msg_t* msg);
int MSG_ReadShort(msg_t* msg);
int MSG_ReadLong(msg_t* msg);
