// The bit message layer: bits and whole bytes in one buffer, strings, angles, the compression envelope
// of packet payloads, and the keyed coders of user commands.
#pragma once

#include "server/server.h"

struct playerState_s;
struct usercmd_s;

// Room a server message is unwrapped into, and the size of the text buffer of MSG_ReadBigString.
constexpr int MSG_DECOMPRESS_BUFFER_SIZE = 32768;
constexpr int MSG_MAX_STRING_CHARS = 1024;
constexpr int MSG_BIG_INFO_STRING = 8192;

// 0 until the first MSG_Init has built the Huffman tree.
extern int msgInit;
// Entry n holds 2^n - 1.
extern const unsigned int kbitmask[33];

void MSG_InitHuffman();
void MSG_BeginReading(msg_t* msg);
void MSG_Discard(msg_t* msg);
int MSG_GetUsedBitCount(const msg_t* msg);
void MSG_ClearLastReferencedEntity(msg_t* msg);
int GetMinBitCountForNum(unsigned int v);

// Writers that do not fit set overflowed and write nothing; readers past the end set it and return -1.
void MSG_WriteBits(msg_t* msg, int value, int bits);
int MSG_ReadBits(msg_t* msg, int bits);
void MSG_WriteBit0(msg_t* msg);
void MSG_WriteBit1(msg_t* msg);
int MSG_ReadBit(msg_t* msg);
void MSG_WriteByte(msg_t* msg, int c);
void MSG_WriteShort(msg_t* msg, int c);
void MSG_WriteLong(msg_t* msg, int c);
void MSG_WriteData(msg_t* msg, const void* data, int length);
int MSG_ReadByte(msg_t* msg);
int MSG_ReadShort(msg_t* msg);
int MSG_ReadLong(msg_t* msg);
void MSG_WriteAngle16(msg_t* msg, float angle);
float MSG_ReadAngle16(msg_t* msg);
void MSG_WriteString(msg_t* sb, const char* s);
void MSG_WriteBigString(msg_t* sb, const char* s);
char* MSG_ReadString(msg_t* msg, char* string, unsigned int maxChars);
char* MSG_ReadBigString(msg_t* msg);
char* MSG_ReadStringLine(msg_t* msg, char* string, unsigned int maxChars);

// The low 16 bits of trunc(angle x 65536/360): the angle code of the wire. Floats beyond the range of an
// int keep their low bits; NaN gives 0.
int MSG_AngleToShort(float angle);
// trunc(f) as an int, saturating at the ends of the range (NaN gives 0), as the console's conversion does.
int MSG_FloatToInt(float f);

// Method byte 0 and the bytes as they are; returns fromSizeBytes + 1, which toSizeBytes must hold.
int MSG_WriteBitsCompress(bool flag, const unsigned char* from, int fromSizeBytes, unsigned char* to,
                          int toSizeBytes);
// Unwraps a payload by its method byte (0 stored, 1 Huffman, 2 raw deflate); the bytes produced, 0 for an
// unknown method or a failed inflate.
int MSG_ReadBitsCompress(const unsigned char* from, int fromSizeBytes, unsigned char* to, int toSizeBytes);
int MSG_DecompressWithZLib(const unsigned char* from, int fromSizeBytes, unsigned char* to, int toSizeBytes);

// Keyed coders: every value XOR the key's low bits.
void MSG_WriteKey(msg_t* msg, int key, int newV, int bits);
int MSG_ReadKey(msg_t* msg, int key, int bits);
void MSG_WriteDeltaKey(msg_t* msg, int key, int oldV, int newV, int bits);
int MSG_ReadDeltaKey(msg_t* msg, int key, int oldV, int bits);
void MSG_WriteDeltaKeyByte(msg_t* msg, int key, int oldV, int newV);
int MSG_ReadDeltaKeyByte(msg_t* msg, int key, int oldV);
void MSG_WriteDeltaKeyShort(msg_t* msg, int key, int oldV, int newV);
int MSG_ReadDeltaKeyShort(msg_t* msg, int key, int oldV);

// The base command each packet's chain of user commands starts from.
void MSG_SetDefaultUserCmd(playerState_s* ps, usercmd_s* cmd);
void MSG_WriteDeltaUsercmdKey(msg_t* msg, int key, const usercmd_s* from, const usercmd_s* to);
// Out-of-range buttons and weapon numbers of a full command are printed and keep from's values.
void MSG_ReadDeltaUsercmdKey(msg_t* msg, int key, const usercmd_s* from, usercmd_s* to);
