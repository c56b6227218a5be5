// The Huffman codec of compressed network messages: a static tree built once from a fixed table of byte
// frequencies, and a decoder that walks it one bit at a time.
#pragma once

constexpr int HUFF_SYMBOL_COUNT = 256;  // byte values
constexpr int HUFF_NYT = 256;           // the not-yet-transmitted leaf of the adaptive scheme
constexpr int HUFF_INTERNAL_NODE = 257; // symbol of a node that is not a leaf
constexpr int HUFF_MAX_NODES = 768;

struct nodetype
{
    nodetype* left;
    nodetype* right;
    nodetype* parent;
    int weight;
    int symbol; // 0-255 a byte, HUFF_NYT, or HUFF_INTERNAL_NODE
};

struct huff_t
{
    int blocNode; // next free entry of nodeList
    int blocPtrs;
    nodetype* tree;
    nodetype* loc[HUFF_SYMBOL_COUNT + 1]; // the leaf of each symbol 0-256
    nodetype** freelist;
    nodetype nodeList[HUFF_MAX_NODES];
    nodetype* nodePtrs[HUFF_MAX_NODES];
};

struct huffman_t
{
    huff_t compressDecompress;
};

extern int bloc; // the decoder's bit position; thread-local through the switch hook

// The weights of the program's network traffic, indexed by byte value; every build of the tree uses them.
extern const int msg_hData[HUFF_SYMBOL_COUNT];
extern huffman_t msgHuff;

void Huff_Init(huffman_t* huff);
nodetype* Huff_initNode(huff_t* huff, int symbol, int weight);
void Huff_BuildFromData(huff_t* huff, const int* frequencies);
int get_bit(const unsigned char* data);
// Decodes one symbol starting at *bitOffset (bits least significant first); a walk that meets a missing
// child stores symbol 0 and leaves the offset unchanged.
void Huff_offsetReceive(nodetype* root, int* symbol, const unsigned char* data, int* bitOffset);
// The same walk over data of bitCount bits; false, with symbol 0 and the offset unchanged, when the code
// would run past the end.
bool Huff_offsetReceiveBounded(nodetype* root, int* symbol, const unsigned char* data, int* bitOffset,
                               int bitCount);

// Builds msgHuff from msg_hData and prints how long it took.
void MSG_initHuffmanInternal();
