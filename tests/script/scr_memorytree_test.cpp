// The script memory tree: size classes, scores, splitting, merging and running out.
#include "script/scr_memorytree.h"
#include "support/test_support.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Both trees are rebuilt before each test, so a test may leave blocks allocated. The class also
// holds the check that a tree has merged back completely, which works because a fresh tree has one
// known arrangement of free blocks.
class MemoryTreeTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MT_Init(SCRIPTINSTANCE_SERVER);
        MT_Init(SCRIPTINSTANCE_CLIENT);
    }

    // The freshly initialised state: class s holds only the block at 2^s, the top class nothing.
    static void ExpectFreshState(scriptInstance_t inst)
    {
        const scrMemTreeGlob_t& glob = gScrMemTreeGlob[inst];
        int bits = MT_NodeBits(inst);
        int freeNodes = 0;
        for (int s = 0; s < bits; ++s)
        {
            EXPECT_EQ(glob.head[s], 1 << s) << "class " << s;
            EXPECT_EQ(MT_GetSubTreeSize(inst, glob.head[s]), 1) << "class " << s;
            // A block of class s spans 2^s nodes, so the sum is 1 + 2 + 4 and so on, one less than
            // the tree's node count. Node 0 is the one left out, since a head of 0 means an empty
            // class.
            freeNodes += MT_GetSubTreeSize(inst, glob.head[s]) << s;
        }
        EXPECT_EQ(glob.head[bits], 0);
        EXPECT_EQ(freeNodes, (1 << bits) - 1);
    }
};

TEST_F(MemoryTreeTest, FreshTreeHoldsOneBlockPerClass)
{
    ExpectFreshState(SCRIPTINSTANCE_SERVER);
    ExpectFreshState(SCRIPTINSTANCE_CLIENT);
}

TEST_F(MemoryTreeTest, ByteCountsMapToPowerOfTwoNodeRuns)
{
    struct Case
    {
        int bytes;
        int size;
    };
    // A node is 12 bytes, and a request is rounded up to a power of two of nodes: 49 bytes need 5
    // nodes, which become 8, class 3. 3,072 bytes are exactly 256 nodes, class 8, and one byte
    // more moves to class 9. Zero bytes still map to class 0.
    const Case cases[] = {{0, 0},  {1, 0},  {12, 0}, {13, 1},   {24, 1},   {25, 2},    {48, 2},
                          {49, 3}, {96, 3}, {97, 4}, {3072, 8}, {3073, 9}, {65535, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(MT_GetSize(SCRIPTINSTANCE_SERVER, c.bytes), c.size) << c.bytes << " bytes";
}

TEST_F(MemoryTreeTest, ScoresFollowTheIndexBits)
{
    struct Case
    {
        int index;
        int score;
    };
    // In these rows a power of two 2^k scores 65520 + k, as 4 gives 65522 and 32768 gives 65535,
    // while an index with two bits set scores lower: 3 gives 65519, and 49152, which is 32768 +
    // 16384, gives 32767.
    const Case cases[] = {{1, 65520},     {2, 65521},     {3, 65519},    {4, 65522},
                          {16384, 65534}, {32768, 65535}, {49152, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(MT_GetScore(SCRIPTINSTANCE_SERVER, c.index), c.score) << "index " << c.index;
}

TEST_F(MemoryTreeTest, FirstAllocationsOfAFreshTree)
{
    EXPECT_EQ(MT_AllocIndex(SCRIPTINSTANCE_SERVER, 12, 0), 1u);
    EXPECT_EQ(MT_AllocIndex(SCRIPTINSTANCE_CLIENT, 24, 0), 2u);
}

TEST_F(MemoryTreeTest, AnEmptyClassSplitsTheNextLargerBlock)
{
    const scrMemTreeGlob_t& glob = gScrMemTreeGlob[SCRIPTINSTANCE_SERVER];
    ASSERT_EQ(MT_AllocIndex(SCRIPTINSTANCE_SERVER, 1, 0), 1u); // class 0 now empty
    // Class 0 and 1 empty after this: block 2 of class 1 split, its upper half 3 back to class 0.
    EXPECT_EQ(MT_AllocIndex(SCRIPTINSTANCE_SERVER, 1, 0), 2u);
    EXPECT_EQ(glob.head[0], 3);
    EXPECT_EQ(glob.head[1], 0);
    // Block 3 goes next; then a one-node request splits block 4 of class 2: 5 to class 0, 6 to class 1.
    EXPECT_EQ(MT_AllocIndex(SCRIPTINSTANCE_SERVER, 1, 0), 3u);
    EXPECT_EQ(MT_AllocIndex(SCRIPTINSTANCE_SERVER, 1, 0), 4u);
    EXPECT_EQ(glob.head[0], 5);
    EXPECT_EQ(glob.head[1], 6);
    EXPECT_EQ(glob.head[2], 0);
}

TEST_F(MemoryTreeTest, FreeingEverythingRestoresTheFreshStateInAnyOrder)
{
    for (scriptInstance_t inst : {SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT})
    {
        // Fixed seeds make a failing sequence repeatable. Sizes of 1 to 200 bytes cover classes 0
        // to 5, and the three rounds leave 60, 90 and 105 blocks live, so blocks of different ages
        // have to merge.
        std::mt19937 random(inst == SCRIPTINSTANCE_SERVER ? 7 : 11);
        struct Block
        {
            unsigned int index;
            int bytes;
        };
        std::vector<Block> blocks;
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 120; ++i)
            {
                int bytes = 1 + static_cast<int>(random() % 200);
                blocks.push_back({MT_AllocIndex(inst, bytes, 0), bytes});
            }
            std::shuffle(blocks.begin(), blocks.end(), random);
            // Free half, keep the rest across the next round of allocations.
            for (size_t i = 0; i < blocks.size() / 2; ++i)
                MT_FreeIndex(inst, blocks[i].index, blocks[i].bytes);
            blocks.erase(blocks.begin(), blocks.begin() + static_cast<long>(blocks.size() / 2));
        }
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (const Block& block : blocks)
            MT_FreeIndex(inst, block.index, block.bytes);
        ExpectFreshState(inst);
    }
}

TEST_F(MemoryTreeTest, ALongMixOfRequestsHandsOutTheSameBlocks)
{
    // A fingerprint of every block handed out and of the class roots along a long mix of requests and
    // releases in both trees. String ids and saved states follow these blocks, so a faster allocator must
    // keep it.
    uint32_t state = 12345;
    auto next = [&state]
    {
        // The multiplier and the increment are both odd, so the lowest bit of state merely
        // alternates. Dropping the low 8 bits keeps next() % 2 from being a strict on and off.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    uint64_t print = 14695981039346656037ull;
    auto mix = [&print](unsigned int v) { print = (print ^ v) * 1099511628211ull; };
    for (scriptInstance_t inst : {SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT})
    {
        struct Block
        {
            unsigned int index;
            int bytes;
        };
        std::vector<Block> live;
        for (int step = 0; step < 20000; ++step)
        {
            // Below 40 live blocks the step allocates, from 300 up it frees, and in between a draw
            // decides. That draw is skipped outside the middle range, so reordering these
            // conditions would shift the later sequence and change the fingerprint.
            if (live.size() < 40 || (live.size() < 300 && next() % 2))
            {
                // The two draws in their own statements: the operands of one operator are unsequenced,
                // and the build's optimisation would pick their order.
                const unsigned int range = next() % 8 ? 120 : 3000;
                const unsigned int size = next();
                int bytes = 1 + static_cast<int>(size % range);
                live.push_back({MT_AllocIndex(inst, bytes, 0), bytes});
                mix(live.back().index);
            }
            else
            {
                size_t k = next() % live.size();
                MT_FreeIndex(inst, live[k].index, live[k].bytes);
                // The last entry fills the hole. The order of live decides which block a later
                // draw picks, so an erase that kept the order would give another fingerprint.
                live[k] = live.back();
                live.pop_back();
            }
            if (step % 500 == 0)
                for (int size = 0; size <= MT_NodeBits(inst); ++size)
                    mix(gScrMemTreeGlob[inst].head[size]);
        }
        for (const Block& block : live)
            MT_FreeIndex(inst, block.index, block.bytes);
        ExpectFreshState(inst);
    }
    EXPECT_EQ(print, 12887697462694586863ull);
}

TEST_F(MemoryTreeTest, AllocatedBlocksNeverOverlap)
{
    std::vector<int> owner(1 << MEMORY_NODE_BITS_CLIENT, -1);
    for (int i = 0; i < 200; ++i)
    {
        int bytes = 1 + (i * 37) % 400;
        unsigned int index = MT_AllocIndex(SCRIPTINSTANCE_CLIENT, bytes, 0);
        int nodes = 1 << MT_GetSize(SCRIPTINSTANCE_CLIENT, bytes);
        // A block of 2^s nodes starts at a multiple of 2^s, so a 64-node block can begin at 64 or
        // 128 but not at 96.
        ASSERT_EQ(index % static_cast<unsigned int>(nodes), 0u);
        for (int n = 0; n < nodes; ++n)
        {
            ASSERT_EQ(owner[index + n], -1) << "node " << index + n << " handed out twice";
            owner[index + n] = i;
        }
    }
}

TEST_F(MemoryTreeTest, ReallocKeepsABlockOnlyWithinItsClass)
{
    // 24 and 13 bytes both need 2 nodes and share class 1; 25 bytes need 3, rounded up to 4, which
    // is class 2.
    EXPECT_TRUE(MT_Realloc(SCRIPTINSTANCE_SERVER, 24, 13));
    EXPECT_FALSE(MT_Realloc(SCRIPTINSTANCE_SERVER, 24, 25));
}

TEST_F(MemoryTreeTest, AddressesAreNodeOffsets)
{
    void* p = MT_Alloc(30, 5, SCRIPTINSTANCE_SERVER);
    // 30 bytes need 3 nodes, rounded up to 4, and class 2 of a fresh tree holds block 4, so the
    // address is 4 * 12 = 48 bytes into the buffer.
    EXPECT_EQ(static_cast<char*>(p), gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer + 12 * 4);
    MT_Free(p, 30, SCRIPTINSTANCE_SERVER);
    ExpectFreshState(SCRIPTINSTANCE_SERVER);
}

TEST_F(MemoryTreeTest, OversizedRequestsAreRefused)
{
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT
                     "MT_GetSize: max allocation exceeded: failed allocation of 65536 bytes for script usage",
                     MT_AllocIndex(SCRIPTINSTANCE_SERVER, 65536, 0));
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT
                     "MT_GetSize: max allocation exceeded: failed allocation of 16384 bytes for script usage",
                     MT_AllocIndex(SCRIPTINSTANCE_CLIENT, 16384, 0));
    EXPECT_EQ(MT_GetSize(SCRIPTINSTANCE_SERVER, 65535), 13);
}

TEST_F(MemoryTreeTest, RunningOutFailsEvenWithSmallerBlocksFree)
{
    // 16,000 bytes take 2,048 nodes: the client tree holds seven such blocks beside its smaller ones.
    for (int i = 0; i < 7; ++i)
        MT_AllocIndex(SCRIPTINSTANCE_CLIENT, 16000, 0);
    // The seven came from class 11 whole, class 12 as two and class 13 as four. Classes 0 to 10
    // still have 2,047 free nodes between them but no run of 2,048, so the next request must fail.
    EXPECT_NE(gScrMemTreeGlob[SCRIPTINSTANCE_CLIENT].head[0], 0);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "MT_AllocIndex: failed allocation of 16000 bytes for script usage",
                     MT_AllocIndex(SCRIPTINSTANCE_CLIENT, 16000, 0));
}

TEST_F(MemoryTreeTest, DumpCountsFreeBlocksPerClass)
{
    // Taken before the dump, so it names the row the banner lands in. Class s follows at mark + 1
    // + s, which puts class 14 at mark + 15; the modulo wraps at the end of the line buffer.
    int mark = com_consoleBufferCurLine;
    MT_DumpTree(SCRIPTINSTANCE_CLIENT);
    EXPECT_STREQ(com_consoleBuffer[mark], "********************************\n");
    EXPECT_STREQ(com_consoleBuffer[(mark + 1) % CONSOLE_BUFFER_LINES],
                 "0 subtree has 1 * 1 = 1 free buckets\n");
    EXPECT_STREQ(com_consoleBuffer[(mark + 15) % CONSOLE_BUFFER_LINES],
                 "14 subtree has 0 * 16384 = 0 free buckets\n");
}
} // namespace
