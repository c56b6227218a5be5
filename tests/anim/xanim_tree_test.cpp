// The shared node pool, sorted sibling insert, lookup and freeing, and the checks made while a set is
// built (nested additives, sync groups), and the notetrack and asset queries scripts make of a set.
#include "anim/anim.h"
#include "anim/xanim.h"
#include "script/scr_variable.h"
#include "script/scr_vm_fixture.h"

#include "support/test_support.h"

#include <cstdlib>
#include <vector>

namespace
{
// Both fixtures share this list, and their TearDown frees what it holds, so a set or tree must not
// be used after the test that made it.
std::vector<void*> g_blocks;

void* TestAlloc(int size)
{
    // Blocks come zeroed, so a field of a set or tree that nobody writes reads as 0 or null.
    void* p = std::calloc(1, size);
    g_blocks.push_back(p);
    return p;
}

class XAnimTreeTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        // The pool test counts on every node being free at its start, while other tests end with
        // nodes still allocated.
        EngineTest::SetUp();
        XAnimInit();
    }
    void TearDown() override
    {
        for (void* p : g_blocks)
            std::free(p);
        // The list is global, so pointers left in it would be freed a second time by the next
        // TearDown.
        g_blocks.clear();
        EngineTest::TearDown();
    }

    // Sets keep pointers to these two assets, not copies. MakeSet rewrites loop_.bLoop on each
    // call but leaves once_.bLoop alone, which the sync test relies on.
    XAnimParts loop_{}, once_{};

    // Entry 0 blends entries 1..3; entry 3 blends 4..5 (leaves).
    XAnim_s* MakeSet(unsigned rootFlags = 0, unsigned innerFlags = 0)
    {
        loop_.name = "run";
        loop_.bLoop = true;
        once_.name = "stop";
        XAnim_s* anims = XAnimCreateAnims("test", 6, TestAlloc);
        // Entry 3 is left out because it becomes a blend below. Entry 5 alone gets the non-looping
        // asset, so the inner group mixes a looping leaf (4) with a non-looping one (5).
        for (unsigned i : {1u, 2u, 4u, 5u})
        {
            anims->entries[i].bCreated = 1;
            anims->entries[i].parts = i == 5 ? &once_ : &loop_;
        }
        // The numbers after the name are the first child and the child count: 1, 3 covers entries
        // 1 to 3, and 4, 2 covers entries 4 and 5.
        XAnimBlend(anims, 0, "root", 1, 3, rootFlags);
        XAnimBlend(anims, 3, "inner", 4, 2, innerFlags);
        return anims;
    }
};

TEST_F(XAnimTreeTest, PoolHands_out4095NodesThenRefuses)
{
    XAnim_s* anims = MakeSet();
    XAnimTree_s* tree = XAnimCreateTree(anims, TestAlloc);
    unsigned root = XAnimAllocInfoWithParent(tree, 0, 0, 0, 0);
    // The root took one node and this loop takes XANIM_INFO_COUNT - 2 more, so one index is never
    // handed out; with a count of 4096 that makes 4095 nodes. Index 0 stands for no node.
    for (int i = 1; i < XANIM_INFO_COUNT - 1; ++i)
        ASSERT_NE(XAnimAllocInfoWithParent(tree, 0, 3, root, 0), 0u) << i;
    // The literal is split after \x15 because a hex escape takes in every hex digit that follows:
    // joined to "exceeded", the e would become part of the character code.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "exceeded maximum number of anim info",
                     XAnimAllocInfoWithParent(tree, 0, 3, root, 0));
    // Clearing must also reset the tree's own link to its root node, or the tree would still point
    // at a node that is back in the pool.
    XAnimClearTree(tree);
    EXPECT_EQ(tree->children, 0);
    // Everything went back to the ring: the whole pool is usable again.
    unsigned last = XAnimAllocInfoWithParent(tree, 0, 0, 0, 0);
    XAnimFreeInfo(tree, last);
    EXPECT_EQ(XAnimAllocInfoWithParent(tree, 0, 0, 0, 0), last) << "the most recently freed node comes first";
}

TEST_F(XAnimTreeTest, SiblingsStaySortedAndLookupFindsTheNewestCopy)
{
    XAnim_s* anims = MakeSet();
    XAnimTree_s* tree = XAnimCreateTree(anims, TestAlloc);
    unsigned root = XAnimAllocInfoWithParent(tree, 0, 0, 0, 0);
    // Entries are added in the order 3, 1, 2, so the insert has to place a node before the head
    // and between two siblings. The last argument decides where a node goes among siblings of the
    // same entry: 0 before them, 1 after them.
    unsigned three = XAnimAllocInfoWithParent(tree, 0, 3, root, 0);
    unsigned one = XAnimAllocInfoWithParent(tree, 0, 1, root, 0);
    unsigned twoOld = XAnimAllocInfoWithParent(tree, 0, 2, root, 0);
    unsigned twoNew = XAnimAllocInfoWithParent(tree, 0, 2, root, 0);   // before the old copy
    unsigned twoAfter = XAnimAllocInfoWithParent(tree, 0, 2, root, 1); // after both copies
    std::vector<unsigned> order;
    for (unsigned n = GetAnimInfo(root)->children; n; n = GetAnimInfo(n)->next)
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<unsigned>{one, twoNew, twoOld, twoAfter, three}));
    // Starts at 1 because the first sibling has no predecessor to compare with.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(GetAnimInfo(order[i])->prev, order[i - 1]);
    // twoAfter was allocated last, yet the lookup gives twoNew, the first copy in sibling order.
    EXPECT_EQ(XAnimGetInfoIndex(tree, 2), twoNew);

    // A leaf under the older copy of an entry is not found: only the newest copy is searched.
    GetAnimInfo(twoOld)->state.weight = 0.5f;
    // In the set entry 4 belongs to entry 3, but this node hangs under a node of entry 2, so the
    // lookup gives 0. The same entry under node three is found.
    XAnimAllocInfoWithParent(tree, 0, 4, twoOld, 0);
    EXPECT_EQ(XAnimGetInfoIndex(tree, 4), 0u);
    unsigned four = XAnimAllocInfoWithParent(tree, 0, 4, three, 0);
    EXPECT_EQ(XAnimGetInfoIndex(tree, 4), four);

    // Freeing the first sibling must move the parent's children link to the next one and clear
    // that node's prev.
    XAnimFreeInfo(tree, one);
    EXPECT_EQ(GetAnimInfo(root)->children, twoNew);
    EXPECT_EQ(GetAnimInfo(twoNew)->prev, 0);
}

TEST_F(XAnimTreeTest, QueriesOfEntriesWithoutANode)
{
    XAnim_s* anims = MakeSet();
    XAnimTree_s* tree = XAnimCreateTree(anims, TestAlloc);
    EXPECT_EQ(XAnimGetInfoIndex(tree, 0), 0u);
    EXPECT_EQ(XAnimGetTime(tree, 4), 0.0f);
    EXPECT_EQ(XAnimGetWeight(tree, 4), 0.0f);
    EXPECT_TRUE(XAnimHasFinished(tree, 4));

    unsigned root = XAnimAllocInfoWithParent(tree, 0, 0, 0, 0);
    unsigned leaf = XAnimAllocInfoWithParent(tree, 0, 1, root, 0);
    XAnimInitInfo(GetAnimInfo(leaf));
    // A reference into the pool node, so each write below is seen by the next query.
    XAnimState& s = GetAnimInfo(leaf)->state;
    s.currentAnimTime = 0.5f;
    s.oldTime = 0.25f;
    s.weight = 0.75f;
    EXPECT_EQ(XAnimGetTime(tree, 1), 0.5f);
    EXPECT_EQ(XAnimGetWeight(tree, 1), 0.75f);
    EXPECT_FALSE(XAnimHasFinished(tree, 1));
    s.currentAnimTime = 0.1f; // wrapped
    EXPECT_TRUE(XAnimHasFinished(tree, 1));
    // The time is back above oldTime, so only the cycle count can make the next check report a
    // finish.
    s.currentAnimTime = 0.5f;
    s.cycleCount = 1;
    EXPECT_TRUE(XAnimHasFinished(tree, 1));
    EXPECT_EQ(GetAnimInfo(leaf)->notifyIndex, -1);
}

TEST_F(XAnimTreeTest, AdditivesMayNotNestButTheRootMayBeAdditive)
{
    // An additive root over a plain inner blend must build without an error; the set itself is not
    // used.
    MakeSet(XANIM_FLAG_ADDITIVE, 0);
    loop_.name = "run";
    XAnim_s* anims = XAnimCreateAnims("test", 6, TestAlloc);
    anims->entries[3].parent = 0;
    XAnimBlend(anims, 0, "root", 1, 3, 0);
    anims->entries[1].numAnims = 1; // entry 1 is an additive blend above entry 3's additive
    anims->entries[1].animParent.flags = XANIM_FLAG_ADDITIVE;
    // Entry 3 now hangs from entry 1, which hangs from the plain root, so the additive flag that
    // causes the error is found on entry 1.
    anims->entries[3].parent = 1;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Do not nest additives",
                     XAnimBlend(anims, 3, "inner", 4, 2, XANIM_FLAG_ADDITIVE));
}

struct SyncCase
{
    const char* what;
    unsigned rootFlags, innerFlags;
    const char* message; // null: no error
};

TEST_F(XAnimTreeTest, SyncGroupsAndTheirErrors)
{
    // The last two cases fail on different leaves of the same inner group: a looping group rejects
    // entry 5 ('stop'), a non-looping one rejects entry 4 ('run').
    const SyncCase cases[] = {
        {"both sync kinds", XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC, 0,
         "\x15"
         "animation cannot be sync looping and sync nonlooping"},
        {"nested sync", XANIM_FLAG_LOOPSYNC, XANIM_FLAG_LOOPSYNC,
         "\x15"
         "duplicate specification of animation sync in 'walk.atr', 1 nodes above '3'"},
        {"non-looping leaf in a looping group", 0, XANIM_FLAG_LOOPSYNC,
         "\x15"
         "animation 'stop' in 'walk.atr' cannot be sync looping and nonlooping"},
        {"looping leaf in a non-looping group", 0, XANIM_FLAG_NONLOOPSYNC,
         "\x15"
         "animation 'run' in 'walk.atr' cannot be sync nonlooping and looping"},
    };
    for (const SyncCase& c : cases)
    {
        // Each case needs a new set, since setting up sync writes into the flags of the entries.
        XAnim_s* anims = MakeSet(c.rootFlags, c.innerFlags);
        // The set was created as "test", so finding 'walk.atr' in the messages shows that they
        // quote debugName.
        anims->debugName = "walk.atr";
        SCOPED_TRACE(c.what);
        EXPECT_COM_ERROR(ERR_DROP, c.message, XAnimSetupSyncNodes(anims));
    }

    // MakeSet does not reset this flag, so both leaves of the inner group now loop and the looping
    // sync is accepted.
    once_.bLoop = true;
    XAnim_s* anims = MakeSet(0, XANIM_FLAG_LOOPSYNC);
    XAnimSetupSyncNodes(anims);
    // The setup adds the sync root flag to the flags given. Entry 3 then has a time of its own,
    // while the root above it, outside the group, has none.
    EXPECT_EQ(anims->entries[3].animParent.flags, XANIM_FLAG_LOOPSYNC | XANIM_FLAG_SYNC_ROOT);
    EXPECT_TRUE(XAnimHasTime(anims, 3));
    EXPECT_TRUE(XAnimIsLooped(anims, 3));
    EXPECT_FALSE(XAnimHasTime(anims, 0));
}
} // namespace

namespace
{
// Notetrack queries of a set: entry 0 blends a leaf with notetracks (1) and one without (2).
class XAnimNotetrackTest : public ScriptVmTest
{
  protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        // Names can be made only once the script VM is up, and are narrowed to the 16 bits a
        // notetrack stores.
        fire_ = (uint16_t)Str("fire");
        step_ = (uint16_t)Str("step");
        notify_[0] = {step_, 0.25f};
        notify_[1] = {fire_, 0.5f};
        notify_[2] = {step_, 0.75f};
        notify_[3] = {step_, 0.125f}; // stored order, not time order, is what scripts get
        walk_.name = "walk";
        walk_.notify = notify_;
        walk_.notifyCount = 4;
        // The two asset types differ from each other and from 0, so a query that picks the wrong
        // entry shows up.
        walk_.assetType = 7;
        idle_.name = "idle";
        idle_.assetType = 3;
        anims_ = XAnimCreateAnims("test", 3, TestAlloc);
        anims_->entries[1].parts = &walk_;
        anims_->entries[2].parts = &idle_;
        XAnimBlend(anims_, 0, "root", 1, 2, 0);
    }
    void TearDown() override
    {
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        ScriptVmTest::TearDown();
    }

    // The times XAnimAddNotetrackTimesToScriptArray put in a new array; the array is released after.
    std::vector<float> TimesOf(unsigned int animIndex, unsigned int name)
    {
        scrVmPub_t& vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
        // The new array is left on top of the VM stack, where the call below finds it and appends
        // to it.
        Scr_MakeArray(SCRIPTINSTANCE_SERVER);
        XAnimAddNotetrackTimesToScriptArray(anims_, animIndex, name);
        std::vector<float> times;
        EXPECT_EQ(vm.inparamcount, 1u);
        EXPECT_EQ(vm.top->type, VAR_OBJECT);
        unsigned int array = vm.top->u.pointerValue;
        for (unsigned int i = 0; i < GetArraySize(SCRIPTINSTANCE_SERVER, array); ++i)
        {
            VariableValue v = Scr_EvalVariable(SCRIPTINSTANCE_SERVER,
                                               FindArrayVariable(SCRIPTINSTANCE_SERVER, array, (int)i));
            EXPECT_EQ(v.type, VAR_FLOAT) << i;
            times.push_back(v.u.floatValue);
        }
        // No script runs to consume the parameter, so the array's reference is dropped and its
        // stack slot popped by hand. The store is checked only after that, when the array is no
        // longer held.
        RemoveRefToObject(SCRIPTINSTANCE_SERVER, array);
        --vm.top;
        --vm.inparamcount;
        EXPECT_EQ(Scr_TestCheckStore(SCRIPTINSTANCE_SERVER), "");
        return times;
    }

    uint16_t fire_ = 0, step_ = 0;
    XAnimNotifyInfo notify_[4] = {};
    XAnimParts walk_{}, idle_{};
    XAnim_s* anims_ = nullptr;
};

TEST_F(XAnimNotetrackTest, NotetracksAreFoundByTheirCanonicalName)
{
    EXPECT_TRUE(XAnimNotetrackExists(anims_, 1, fire_));
    EXPECT_TRUE(XAnimNotetrackExists(anims_, 1, step_));
    EXPECT_FALSE(XAnimNotetrackExists(anims_, 1, Str("reload")));
    EXPECT_FALSE(XAnimNotetrackExists(anims_, 2, fire_)); // an asset without notetracks
    // A blend node plays no asset: its children's notetracks are not its own.
    EXPECT_FALSE(XAnimNotetrackExists(anims_, 0, fire_));
}

TEST_F(XAnimNotetrackTest, TimesOfANotetrackGoIntoTheArrayInStoredOrder)
{
    // step_ sits in slots 0, 2 and 3 of notify_; slot 1 is fire_ and is skipped. Sorting by time
    // would put 0.125 first.
    EXPECT_EQ(TimesOf(1, step_), (std::vector<float>{0.25f, 0.75f, 0.125f}));
    EXPECT_EQ(TimesOf(1, fire_), (std::vector<float>{0.5f}));
    EXPECT_EQ(TimesOf(1, Str("reload")), (std::vector<float>{}));
    EXPECT_EQ(TimesOf(2, step_), (std::vector<float>{}));
    EXPECT_EQ(TimesOf(0, step_), (std::vector<float>{}));
}

TEST_F(XAnimNotetrackTest, TheAssetTypeIsTheLeafsAssetsAndZeroForABlendNode)
{
    // No node is ever allocated in this tree, so the types must come from the set's entries.
    XAnimTree_s* tree = XAnimCreateTree(anims_, TestAlloc);
    EXPECT_EQ(XAnimGetAssetType(tree, 1), 7);
    EXPECT_EQ(XAnimGetAssetType(tree, 2), 3);
    EXPECT_EQ(XAnimGetAssetType(tree, 0), 0);
}
} // namespace
