// The Huffman codec: the static tree over the message layer's byte frequencies and its bit decoder.
#include "core/huffman.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"

#include <algorithm>
#include <climits>

int bloc;
huffman_t msgHuff;

// Byte 0 leads by far (empty fields and zero deltas), then the small numbers, 255 and the space.
const int msg_hData[HUFF_SYMBOL_COUNT] = {
    274054, 68777, 40460, 40266, 48059, 39006, 48630, 7565,  8533,  9009,  11549, 16778, 12552, 6168,  15440,
    6538,   5947,  10516, 11706, 12981, 7230,  9525,  17274, 17729, 16309, 12994, 10275, 12148, 5037,  13797,
    16528,  18260, 28968, 6375,  7919,  9431,  5193,  10969, 10017, 3388,  4436,  8571,  9337,  10543, 7850,
    8011,   3279,  3671,  15635, 14097, 6009,  8754,  10867, 14696, 10309, 6417,  7442,  11801, 6743,  10794,
    4233,   7880,  4557,  5810,  3938,  12241, 9318,  14311, 10262, 8181,  12209, 12697, 11451, 11910, 6813,
    10938,  13286, 13735, 7942,  11241, 10909, 6174,  14318, 10373, 14932, 6206,  14725, 15393, 15509, 14534,
    7496,   10307, 3939,  7510,  9130,  6157,  3662,  16672, 21157, 20198, 21844, 18583, 15729, 12976, 17101,
    13337,  21237, 15186, 18536, 23903, 15579, 23028, 16012, 21827, 16893, 13769, 16151, 19546, 18181, 9475,
    23392,  9059,  9331,  8595,  4695,  8945,  6838,  7910,  4302,  2374,  2678,  5674,  4708,  2946,  4308,
    5536,   5261,  5740,  3907,  3586,  5993,  5112,  5572,  4918,  3879,  3993,  4423,  3652,  5763,  3217,
    3413,   2578,  4101,  4707,  5470,  5875,  4638,  3886,  2313,  4596,  4282,  5780,  3566,  5804,  5143,
    4869,   5075,  3592,  4116,  3666,  5197,  4489,  3403,  2979,  5199,  3948,  5964,  3895,  3987,  2832,
    3161,   3569,  3776,  4841,  5592,  4660,  4691,  5678,  5002,  5816,  3917,  3524,  5102,  5213,  2768,
    4783,   3914,  3213,  5385,  3724,  2243,  5335,  4895,  4387,  5344,  5984,  5523,  2753,  2768,  2721,
    3312,   2987,  2846,  4920,  5976,  5728,  3020,  2508,  4879,  4126,  5707,  5513,  3931,  4244,  5356,
    4570,   4428,  3957,  4218,  5909,  2432,  5213,  2964,  2243,  3181,  3050,  2959,  4715,  5106,  2959,
    4469,   3928,  3371,  3842,  3478,  3894,  3931,  3172,  4198,  4731,  4593,  3839,  3665,  4039,  2470,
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

nodetype* Huff_initNode(huff_t* huff, int symbol, int weight)
{
    nodetype* node = &huff->nodeList[huff->blocNode++];
    node->symbol = symbol;
    node->weight = weight;
    node->left = node->right = node->parent = nullptr;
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
    list[0] = JoinNodes(huff, huff->tree, list[0]);
    for (int pos = 0; pos < HUFF_SYMBOL_COUNT - 1; ++pos)
    {
        SortNodes(list + pos, list + HUFF_SYMBOL_COUNT);
        list[pos + 1] = JoinNodes(huff, list[pos], list[pos + 1]);
    }
    huff->tree = list[HUFF_SYMBOL_COUNT - 1];
}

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
    Huff_offsetReceiveBounded(root, symbol, data, bitOffset, INT_MAX);
}

void MSG_initHuffmanInternal()
{
    int start = Sys_Milliseconds();
    Huff_Init(&msgHuff);
    Huff_BuildFromData(&msgHuff.compressDecompress, msg_hData);
    Com_Printf(CON_CHANNEL_SYSTEM, "Huffman Took %d Milliseconds\n", Sys_Milliseconds() - start);
}
