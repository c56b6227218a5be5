// The static Huffman tree over the message frequencies and its bit decoder.
#include "core/huffman.h"

#include "support/test_support.h"

#include <cstring>
#include <vector>

namespace
{
// Each test starts from a tree freshly built out of msg_hData in the global msgHuff, so one test
// may rebuild it without upsetting the next. CodeOf derives a symbol's bits from the tree's parent
// links, PutBits packs them into bytes, and the decoder must turn them back into the same symbol.
// The bits come from the helpers here, so the decoder is checked against the tree itself.
class HuffmanTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Huff_Init(&msgHuff);
        Huff_BuildFromData(&msgHuff.compressDecompress, msg_hData);
    }
    huff_t* h = &msgHuff.compressDecompress;
};

// The code of a symbol, root first, read off the path from its leaf up.
std::vector<int> CodeOf(const huff_t* h, int symbol)
{
    std::vector<int> bits;
    // The walk goes from leaf to root, so each bit is put in at the front: 1 for a right child, 0
    // for a left one. The root has no parent and adds no bit.
    for (const nodetype* n = h->loc[symbol]; n->parent; n = n->parent)
        bits.insert(bits.begin(), n->parent->right == n ? 1 : 0);
    return bits;
}

void PutBits(std::vector<unsigned char>* data, int* pos, const std::vector<int>& bits)
{
    for (int b : bits)
    {
        // At most one byte is added per bit, so *pos must not start beyond the end of data. With
        // one byte held and *pos at 8, 8 / 8 = 1 reaches the size and a zero byte is appended.
        if (static_cast<size_t>(*pos / 8) >= data->size())
            data->push_back(0);
        if (b)
            (*data)[*pos / 8] |= static_cast<unsigned char>(1 << (*pos % 8));
        ++*pos;
    }
}

TEST_F(HuffmanTest, TreeUsesFiveHundredThirteenNodesAndWeighsTheWholeTable)
{
    // 257 leaves need 256 inner nodes to join them in pairs: 513 in all.
    EXPECT_EQ(h->blocNode, 513);
    long long total = 0;
    for (int w : msg_hData)
        total += w;
    EXPECT_EQ(h->tree->weight, total);
    EXPECT_EQ(h->tree->parent, nullptr);
    EXPECT_EQ(h->loc[HUFF_NYT]->weight, 0);
}

TEST_F(HuffmanTest, EverySymbolDecodesFromItsCodeInOneStream)
{
    std::vector<unsigned char> data;
    int pos = 0;
    for (int s = 0; s <= HUFF_NYT; ++s)
        PutBits(&data, &pos, CodeOf(h, s));
    int offset = 0;
    for (int s = 0; s <= HUFF_NYT; ++s)
    {
        int symbol = -1;
        int before = offset;
        Huff_offsetReceive(h->tree, &symbol, data.data(), &offset);
        ASSERT_EQ(symbol, s);
        EXPECT_EQ(offset - before, static_cast<int>(CodeOf(h, s).size()));
    }
    EXPECT_EQ(offset, pos);
}

TEST_F(HuffmanTest, ByteZeroHasTheShortestCode)
{
    size_t zero = CodeOf(h, 0).size();
    for (int s = 1; s < HUFF_SYMBOL_COUNT; ++s)
        EXPECT_LT(zero, CodeOf(h, s).size()) << "symbol " << s;
}

TEST_F(HuffmanTest, ACodeStartingAtBitSixEndsInTheNextByte)
{
    // Six filler bits, then the longest code, which crosses into the following bytes.
    int longest = 0;
    for (int s = 1; s < HUFF_SYMBOL_COUNT; ++s)
        if (CodeOf(h, s).size() > CodeOf(h, longest).size())
            longest = s;
    std::vector<unsigned char> data;
    int pos = 6;
    // 0x3f sets bits 0 to 5, so the code's first bit lands on bit 6 of this same byte.
    data.push_back(0x3f);
    PutBits(&data, &pos, CodeOf(h, longest));
    int offset = 6, symbol = -1;
    Huff_offsetReceive(h->tree, &symbol, data.data(), &offset);
    EXPECT_EQ(symbol, longest);
    EXPECT_EQ(offset, pos);
    EXPECT_GT(offset, 8);
}

TEST_F(HuffmanTest, RebuildingGivesTheSameTree)
{
    std::vector<std::vector<int>> codes;
    for (int s = 0; s <= HUFF_NYT; ++s)
        codes.push_back(CodeOf(h, s));
    Huff_Init(&msgHuff);
    Huff_BuildFromData(h, msg_hData);
    for (int s = 0; s <= HUFF_NYT; ++s)
        EXPECT_EQ(CodeOf(h, s), codes[s]) << "symbol " << s;
}

TEST_F(HuffmanTest, MissingChildOrTheEndOfDataGivesSymbolZeroAndKeepsTheOffset)
{
    nodetype leaf{}, root{};
    leaf.symbol = 'x';
    root.symbol = HUFF_INTERNAL_NODE;
    root.left = &leaf;
    unsigned char one = 0x01, zero = 0x00;
    int offset = 0, symbol = -1;
    // The set bit asks for the right child, which this root lacks.
    Huff_offsetReceive(&root, &symbol, &one, &offset);
    EXPECT_EQ(symbol, 0);
    EXPECT_EQ(offset, 0);
    Huff_offsetReceive(&root, &symbol, &zero, &offset);
    EXPECT_EQ(symbol, 'x');
    EXPECT_EQ(offset, 1);

    // A light symbol's code cut one bit short of its end.
    std::vector<int> code = CodeOf(h, 200);
    std::vector<unsigned char> data;
    int pos = 0;
    PutBits(&data, &pos, code);
    offset = 0;
    // The limit counts bits, not bytes: pos - 1 withholds just the last bit of the code.
    EXPECT_FALSE(Huff_offsetReceiveBounded(h->tree, &symbol, data.data(), &offset, pos - 1));
    EXPECT_EQ(symbol, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_TRUE(Huff_offsetReceiveBounded(h->tree, &symbol, data.data(), &offset, pos));
    EXPECT_EQ(symbol, 200);
}
} // namespace
