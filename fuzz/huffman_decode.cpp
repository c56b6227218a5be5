// Decodes arbitrary bytes as a compressed message payload through the static tree, to its last bit.
#include "core/huffman.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool built;
    if (!built)
    {
        Huff_Init(&msgHuff);
        Huff_BuildFromData(&msgHuff.compressDecompress, msg_hData);
        built = true;
    }
    if (size > INT_MAX / 8)
        return 0;
    int bits = static_cast<int>(size) * 8;
    int offset = 0, symbol = 0;
    unsigned sum = 0;
    while (Huff_offsetReceiveBounded(msgHuff.compressDecompress.tree, &symbol, data, &offset, bits))
        sum += static_cast<unsigned>(symbol);
    return static_cast<int>(sum & 0);
}
