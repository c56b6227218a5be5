// The Huffman codec: the static tree over the message layer's byte frequencies and its bit decoder.
#include "core/huffman.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"

#include <algorithm>
#include <climits>

// Builds a static Huffman tree from a table of weights and decodes symbols by walking it from the
// root to a leaf. The build seeds the tree with the HUFF_NYT leaf, adds a leaf for each byte value
// and joins the two lightest nodes until one root is left; it must be done before decoding, which
// only reads the tree. The receive functions load bloc from the caller's offset and copy it back
// only on success.
int bloc;
huffman_t msgHuff;

// Byte 0 leads by far (empty fields and zero deltas), then the small numbers, 255 and the space.
const int msg_hData[HUFF_SYMBOL_COUNT] = {
    274054, 68777, 40460, 40266, 48059, 39006, 48630, 27692, 6686,  7022,  8815,  12508, 9524,  5016,  11563,
    5277,   4860,  8086,  8926,  9826,  5766,  7386,  12858, 13179, 12176, 9836,  7916,  9238,  4216,  10403,
    12331,  13554, 28968, 5162,  6252,  7320,  4326,  8406,  7734,  3052,  3792,  6713,  7254,  8105,  6204,
    6317,   2975,  3252,  11700, 10614, 4904,  6842,  8334,  11037, 7940,  5192,  5915,  8993,  5422,  8282,
    3649,   6225,  3877,  4763,  3440,  9304,  7240,  10766, 7907,  6437,  9281,  9626,  8746,  9070,  5471,
    8384,   10042, 10359, 6269,  8598,  8363,  5020,  10771, 7985,  11204, 5043,  11058, 11530, 11611, 10923,
    5954,   7938,  3441,  5963,  7107,  5008,  3245,  12433, 15599, 14922, 16085, 13782, 11767, 9823,  12736,
    10078,  15656, 11383, 13749, 17538, 11661, 16921, 11967, 16073, 12589, 10383, 12065, 14462, 13498, 7351,
    17178,  7057,  7249,  6730,  3975,  6977,  5489,  6246,  3697,  2336,  2551,  4667,  3984,  2740,  3702,
    4569,   4374,  4714,  3418,  3192,  4892,  4269,  4594,  4132,  3399,  3479,  3783,  3238,  4730,  2931,
    3070,   2480,  3555,  3983,  4522,  4809,  3935,  3404,  2293,  3905,  3683,  4742,  3178,  4759,  4291,
    4098,   4243,  3196,  3566,  3248,  4329,  3829,  3063,  2763,  4331,  3447,  4872,  3410,  3475,  2659,
    2892,   3180,  3326,  4078,  4609,  3950,  3972,  4670,  4192,  4767,  3425,  3148,  4262,  4341,  2614,
    4037,   3423,  2928,  4462,  3289,  2244,  4427,  4116,  3757,  4433,  4886,  4559,  2604,  2614,  2581,
    2998,   2769,  2669,  2243,  4880,  4705,  2792,  2431,  4105,  3573,  4690,  4552,  3435,  3656,  4442,
    3887,   3786,  3454,  3638,  4833,  2377,  4341,  2753,  2244,  2906,  2813,  2749,  3989,  4265,  2749,
    3815,   3433,  3040,  3373,  3116,  3409,  3435,  2899,  3624,  4000,  3903,  3370,  3248,  3512,  2404,
    32647,
};

void Huff_Init(huffman_t* huff)
{
    Com_Memset(huff, 0, sizeof(*huff));
    huff_t* h = &huff->compressDecompress;
    nodetype* root = &h->nodeList[h->blocNode++];
    root->symbol = HUFF_NYT;
    root->weight = 0;
    h->tree = root;
    h->loc[HUFF_NYT] = root;
}

// Nodes come from nodeList in order, with no check against its end: a build takes 1 + 256 + 256 =
// 513 of the 768 entries.
nodetype* Huff_initNode(huff_t* huff, int symbol, int weight)
{
    nodetype* node = &huff->nodeList[huff->blocNode++];
    node->symbol = symbol;
    node->weight = weight;
    node->left = node->right = node->parent = nullptr;
    // loc ends at index 256, so an internal node's symbol, 257, would write past it.
    if (symbol <= HUFF_NYT)
        huff->loc[symbol] = node;
    return node;
}

namespace
{
bool nodeCmp(const nodetype* a, const nodetype* b)
{
    return a->weight < b->weight;
}

// A stable sort, so that equal weights keep their order and every build gives the same tree.
void SortNodes(nodetype** first, nodetype** last)
{
    std::stable_sort(first, last, nodeCmp);
}

// The decoder goes left on a 0 bit and right on a 1, so swapping the arguments changes the codes.
nodetype* JoinNodes(huff_t* huff, nodetype* left, nodetype* right)
{
    nodetype* parent = Huff_initNode(huff, HUFF_INTERNAL_NODE, left->weight + right->weight);
    parent->left = left;
    parent->right = right;
    left->parent = parent;
    right->parent = parent;
    return parent;
}
} // namespace

void Huff_BuildFromData(huff_t* huff, const int* frequencies)
{
    nodetype* list[HUFF_SYMBOL_COUNT];
    for (int i = 0; i < HUFF_SYMBOL_COUNT; ++i)
        list[i] = Huff_initNode(huff, i, frequencies[i]);
    SortNodes(list, list + HUFF_SYMBOL_COUNT);
    // The HUFF_NYT leaf weighs 0, so this parent weighs the same as the lightest byte and the
    // order stays sorted.
    list[0] = JoinNodes(huff, huff->tree, list[0]);
    for (int pos = 0; pos < HUFF_SYMBOL_COUNT - 1; ++pos)
    {
        // The last parent sits at pos and may outweigh later nodes, so the rest is sorted again.
        // Weights 2, 3, 4 join to 5, sort to 4, 5 and join to 9. Among equal weights the parent,
        // being first, stays ahead, which the codes depend on.
        SortNodes(list + pos, list + HUFF_SYMBOL_COUNT);
        list[pos + 1] = JoinNodes(huff, list[pos], list[pos + 1]);
    }
    huff->tree = list[HUFF_SYMBOL_COUNT - 1];
}

// Position 10 reads bit 2 of byte 1; the caller checks the bounds.
int get_bit(const unsigned char* data)
{
    int bit = (data[bloc >> 3] >> (bloc & 7)) & 1;
    ++bloc;
    return bit;
}

bool Huff_offsetReceiveBounded(nodetype* root, int* symbol, const unsigned char* data, int* bitOffset,
                               int bitCount)
{
    bloc = *bitOffset;
    nodetype* node = root;
    while (node && node->symbol == HUFF_INTERNAL_NODE)
    {
        // Tested before each read, so a code may end exactly at bitCount: with 8 bits, a 3-bit
        // code at offset 5 decodes, while at offset 6 it fails before its third bit.
        if (bloc >= bitCount)
        {
            node = nullptr;
            break;
        }
        node = get_bit(data) ? node->right : node->left;
    }
    if (!node)
    {
        *symbol = 0;
        return false;
    }
    *symbol = node->symbol;
    *bitOffset = bloc;
    return true;
}

void Huff_offsetReceive(nodetype* root, int* symbol, const unsigned char* data, int* bitOffset)
{
    // With no real bound here, the data must hold the whole code.
    Huff_offsetReceiveBounded(root, symbol, data, bitOffset, INT_MAX);
}

void MSG_initHuffmanInternal()
{
    int start = Sys_Milliseconds();
    // Sets blocNode back to 0, so that a repeated build reuses the same entries instead of running
    // on through nodeList.
    Huff_Init(&msgHuff);
    Huff_BuildFromData(&msgHuff.compressDecompress, msg_hData);
    Com_Printf(CON_CHANNEL_SYSTEM, "Huffman Took %d Milliseconds\n", Sys_Milliseconds() - start);
}
