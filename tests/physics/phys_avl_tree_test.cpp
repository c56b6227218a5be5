// The in-place search tree: its shape after known sequences, and its contents and balance against a
// standard set under random adds and removes.
#include "physics/phys_avl_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
// The member is just k, but as a type of its own it picks the phys_avl_compare overload below,
// which the tree orders by.
struct TestKey
{
    int k;
};
// Three-way order: -1, 0 or 1. It compares instead of subtracting, so keys far apart can't
// overflow the result.
int phys_avl_compare(const TestKey& a, const TestKey& b)
{
    return a.k < b.k ? -1 : (a.k > b.k ? 1 : 0);
}

// The links live inside the element, so the tree allocates nothing; it reaches node and key
// through the accessor. An Item must therefore stay at its address while it is linked.
struct Item
{
    phys_inplace_avl_tree_node<Item> m_node;
    TestKey m_key;
    struct avl_tree_accessor
    {
        static phys_inplace_avl_tree_node<Item>* get_node(Item* i) { return &i->m_node; }
        static TestKey* get_key(Item* i) { return &i->m_key; }
    };
};
using Tree = phys_inplace_avl_tree<TestKey, Item, Item::avl_tree_accessor>;

// Elements that the tree has never seen: their links hold rubbish, as a fresh pool slot's do.
class AvlTreeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Every link points at a real item and the balance is impossible, so an add that fails to
        // reset a field shows up in check(). The key -12345 likewise shows whether add stores the
        // key.
        for (Item& i : items)
            i = Item{{&items[7], &items[9], 77}, {-12345}};
    }
    // Key k always goes with items[k], so k must stay within 0 to 599, and a test can name the
    // expected node by its key.
    void add(int k) { tree.add(TestKey{k}, &items[k]); }
    void remove(int k) { tree.remove(TestKey{k}); }
    Item* at(int k) { return &items[k]; }

    // The subtree's height, after checking its order, its recorded balances and the AVL bound.
    static int check(Item* n, std::vector<int>* in_order)
    {
        if (!n)
            return 0;
        // Left, node, right: the keys come out in tree order, and a misplaced key shows when the
        // caller compares the list with a sorted one.
        const int hl = check(n->m_node.m_left, in_order);
        in_order->push_back(n->m_key.k);
        const int hr = check(n->m_node.m_right, in_order);
        // The balance is right height minus left height: a node with just a left child records -1.
        EXPECT_EQ(n->m_node.m_balance, hr - hl) << "at key " << n->m_key.k;
        EXPECT_LE(std::abs(hr - hl), 1) << "at key " << n->m_key.k;
        return 1 + std::max(hl, hr);
    }
    std::vector<int> contents(int* height = nullptr)
    {
        std::vector<int> keys;
        const int h = check(tree.m_tree_root, &keys);
        if (height)
            *height = h;
        return keys;
    }

    Item items[600];
    Tree tree;
};

TEST_F(AvlTreeTest, LeftChildLeaningRightTakesTheDoubleRotation)
{
    // 3 gets left child 1, whose right child is 2, so 3 leans left while 1 leans right. One
    // rotation would only mirror the bend; 2 has to rise past both.
    add(3);
    add(1);
    add(2);
    ASSERT_EQ(tree.m_tree_root, at(2));
    EXPECT_EQ(at(2)->m_node.m_left, at(1));
    EXPECT_EQ(at(2)->m_node.m_right, at(3));
    for (int k : {1, 2, 3})
        EXPECT_EQ(at(k)->m_node.m_balance, 0) << k;
    EXPECT_EQ(at(1)->m_node.m_left, nullptr);
    EXPECT_EQ(at(3)->m_node.m_right, nullptr);
}

TEST_F(AvlTreeTest, IncreasingKeysStayBalanced)
{
    std::vector<int> expected;
    for (int k = 0; k < 511; ++k)
    {
        add(k);
        expected.push_back(k);
        int height = 0;
        ASSERT_EQ(contents(&height), expected);
        // An AVL tree of n keys is at most about 1.45 * log2(n + 1) high, and here n is k + 1. For
        // k = 1 that allows 2.3, and the height is 2.
        ASSERT_LE(height, 1.45 * std::log2(k + 2.0));
    }
    // 511 keys in order fill a perfect tree of nine levels.
    int height = 0;
    contents(&height);
    EXPECT_EQ(height, 9);
    // 255 is the middle of 0 to 510, with 255 keys on either side.
    EXPECT_EQ(tree.m_tree_root, at(255));
}

TEST_F(AvlTreeTest, RemovingTheRootPutsItsSuccessorThere)
{
    add(2);
    add(1);
    add(3);
    // The successor 3 is the root's own right child and has no left child, so it moves up with its
    // right side unchanged and takes over 1 on the left.
    remove(2);
    ASSERT_EQ(tree.m_tree_root, at(3));
    EXPECT_EQ(at(3)->m_node.m_left, at(1));
    EXPECT_EQ(at(3)->m_node.m_right, nullptr);
    EXPECT_EQ(at(3)->m_node.m_balance, -1);
    EXPECT_EQ(tree.find(TestKey{2}), nullptr);
    EXPECT_EQ(contents(), (std::vector<int>{1, 3}));
}

TEST_F(AvlTreeTest, SuccessorDeepInTheRightSubtreeTakesTheNodesPlace)
{
    // This order needs no rotation: 4 is the root, 8 holds 6 and 9, and 6 holds 5 and 7. The
    // successor of 4 is thus 5, two levels below the right child.
    for (int k : {4, 2, 8, 1, 3, 6, 9, 5, 7})
        add(k);
    remove(4);
    ASSERT_EQ(tree.m_tree_root, at(5));
    EXPECT_EQ(at(5)->m_node.m_left, at(2));
    EXPECT_EQ(at(5)->m_node.m_right, at(8));
    // 6 gave up 5 and keeps 7, so its height is still 2 and nothing above it has to rotate.
    EXPECT_EQ(at(6)->m_node.m_left, nullptr);
    EXPECT_EQ(at(6)->m_node.m_right, at(7));
    EXPECT_EQ(contents(), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST_F(AvlTreeTest, RemovingTheOnlyElementEmptiesTheTree)
{
    add(5);
    EXPECT_EQ(tree.find(TestKey{5}), at(5));
    remove(5);
    EXPECT_EQ(tree.m_tree_root, nullptr);
    EXPECT_EQ(tree.find(TestKey{5}), nullptr);
}

TEST_F(AvlTreeTest, AbsentKeysAndPresentElementsChangeNothing)
{
    for (int k : {5, 3, 8})
        add(k);
    // Copies, not pointers, so that the later comparison is with the state before the calls.
    const Item before[3] = {*at(3), *at(5), *at(8)};
    // 4 falls between present keys and 100 lies beyond them all, so both searches end at a null
    // link.
    remove(4);
    remove(100);
    add(5);
    add(8);
    const Item* after[3] = {at(3), at(5), at(8)};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(after[i]->m_node.m_left, before[i].m_node.m_left);
        EXPECT_EQ(after[i]->m_node.m_right, before[i].m_node.m_right);
        EXPECT_EQ(after[i]->m_node.m_balance, before[i].m_node.m_balance);
    }
    EXPECT_EQ(tree.m_tree_root, at(5));
    EXPECT_EQ(contents(), (std::vector<int>{3, 5, 8}));
}

TEST_F(AvlTreeTest, AnEqualKeyGoesRight)
{
    tree.add(TestKey{5}, at(0));
    // A different element with the same key is linked, unlike the same element added twice. find
    // then returns the one nearer the root.
    tree.add(TestKey{5}, at(1));
    EXPECT_EQ(tree.m_tree_root, at(0));
    EXPECT_EQ(at(0)->m_node.m_right, at(1));
    EXPECT_EQ(at(1)->m_key.k, 5);
    EXPECT_EQ(tree.find(TestKey{5}), at(0));
}

// A chain deeper than the recorded path (never built by the tree itself) is left alone, not overrun.
TEST_F(AvlTreeTest, PathDeeperThanTheStackIsNotFollowed)
{
    // The chain must stay shorter than 500 items, because items[500] is the element added below
    // it.
    constexpr int depth = Tree::STACK_SIZE + 8;
    for (int k = 0; k < depth; ++k)
        items[k] = Item{{nullptr, k + 1 < depth ? at(k + 1) : nullptr, 1}, {k}};
    tree.m_tree_root = at(0);
    tree.add(TestKey{500}, at(500));
    tree.remove(TestKey{depth - 1});
    // The add would have hung 500 here, at the chain's end; the null link shows that it gave up
    // before changing anything.
    EXPECT_EQ(at(depth - 1)->m_node.m_right, nullptr);
    EXPECT_EQ(at(depth - 2)->m_node.m_right, at(depth - 1));
    EXPECT_EQ(tree.find(TestKey{500}), nullptr);
    // The lookup still reaches the last node, so the depth limit applies to add and remove but not
    // to find.
    EXPECT_EQ(tree.find(TestKey{depth - 1}), at(depth - 1));
    // Within the path's reach both work as usual.
    tree.remove(TestKey{3});
    EXPECT_EQ(at(2)->m_node.m_right, at(4));
}

TEST_F(AvlTreeTest, RandomAddsAndRemovesMatchAStandardSet)
{
    // The fixed seed repeats the same operations on every run, so the op number in a failure
    // message can be reproduced.
    std::mt19937 rng(104);
    std::uniform_int_distribution<int> key(0, 599);
    std::set<int> model;
    for (int op = 0; op < 6000; ++op)
    {
        // A present key is always removed and an absent one is added half the time, so the tree
        // settles near 200 of the 600 keys: there (400/600)/2 equals 200/600.
        const int k = key(rng);
        // Adds of keys not yet present, as the library's callers do; removes of any key.
        if (rng() % 2 && !model.count(k))
        {
            add(k);
            model.insert(k);
        }
        else
        {
            remove(k);
            model.erase(k);
        }
        ASSERT_EQ(contents(), std::vector<int>(model.begin(), model.end())) << "after op " << op;
        const int probe = key(rng);
        ASSERT_EQ(tree.find(TestKey{probe}), model.count(probe) ? at(probe) : nullptr);
    }
}

// Pointer keys order by address.
struct PtrItem
{
    PtrItem* m_key;
    phys_inplace_avl_tree_node<PtrItem> m_node;
    struct avl_tree_accessor
    {
        static phys_inplace_avl_tree_node<PtrItem>* get_node(PtrItem* i) { return &i->m_node; }
        static PtrItem** get_key(PtrItem* i) { return &i->m_key; }
    };
};

TEST(AvlTreePointerKeyTest, FindsByAddress)
{
    // The keys are addresses in one array and the elements sit in the other, so a mix-up of key
    // and element can't pass.
    PtrItem owners[8];
    PtrItem copies[8];
    phys_inplace_avl_tree<PtrItem*, PtrItem, PtrItem::avl_tree_accessor> map;
    for (int i : {5, 0, 7, 2, 6})
        map.add(&owners[i], &copies[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map.find(&owners[i]),
                  (i == 0 || i == 2 || i == 5 || i == 6 || i == 7) ? &copies[i] : nullptr);
    EXPECT_EQ(copies[0].m_key, &owners[0]);
}
} // namespace
