// Script memory tree: each script instance's fixed buffer of 12-byte nodes, handed out in power-of-two
// runs by a buddy allocator whose free blocks of each size live in a binary tree.
#pragma once

#include "script/scr_stringlist.h"

#include <cstdint>

// Node-count exponent per instance: 65,536 nodes for the server, 16,384 for the client.
constexpr int MEMORY_NODE_BITS_SERVER = 16;
constexpr int MEMORY_NODE_BITS_CLIENT = 14;
constexpr int MEMORY_NODE_BITS_MAX = 16;

// One unit of the buffer. Only the first node of a free block means anything: its prev and next are the
// links of its class's free tree. Node 0 is never part of a block and its links stay 0.
struct MemoryNode
{
    uint16_t prev;
    uint16_t next;
    uint32_t padding[2];
};
static_assert(sizeof(MemoryNode) == 12);

struct scrMemTreeGlob_t
{
    MemoryNode* nodes;
    uint8_t leftBits[256];                   // trailing zero bits of the byte, 8 for 0
    uint8_t numBits[256];                    // one bits of the byte
    uint8_t logBits[256];                    // bit length of the byte
    uint16_t head[MEMORY_NODE_BITS_MAX + 1]; // root of each size class's free tree, 0 when empty
};

// scrMemTreePub_t and gScrMemTreePub (the node buffer seen as bytes) are declared with the strings.
extern scrMemTreeGlob_t* gScrMemTreeGlob;

// Static initialiser: takes both instances' records and node buffers from physical memory.
void MT_StaticInit();
int MT_NodeBits(scriptInstance_t inst);
void MT_Init(scriptInstance_t inst);
void MT_InitBits(scriptInstance_t inst);
int MT_GetSize(scriptInstance_t inst, int numBytes);
int MT_GetScore(scriptInstance_t inst, int num);
void MT_AddMemoryNode(scriptInstance_t inst, int newNode, int size);
bool MT_RemoveMemoryNode(scriptInstance_t inst, int oldNode, int size);
void MT_RemoveHeadMemoryNode(scriptInstance_t inst, int size);
unsigned int MT_AllocIndex(scriptInstance_t inst, int numBytes, int type);
void MT_FreeIndex(scriptInstance_t inst, unsigned int nodeNum, int numBytes);
void* MT_Alloc(int numBytes, int type, scriptInstance_t inst);
void MT_Free(void* p, int numBytes, scriptInstance_t inst);
bool MT_Realloc(scriptInstance_t inst, int oldNumBytes, int newNumbytes);
int MT_GetSubTreeSize(scriptInstance_t inst, int nodeNum);
void MT_DumpTree(scriptInstance_t inst);
// Reports a failed allocation; does not return.
void MT_Error(scriptInstance_t inst, const char* funcName, int numBytes);
