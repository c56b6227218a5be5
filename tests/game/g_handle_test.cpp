// Entity and sentient handles: registration on set, the move from one target to another, zeroing every
// handle of a freed target with its records given back, the full registry's error, and handles whose
// memory was copied or cleared without detaching them.
#include "ai/sentient_local.h"
#include "game/g_handle.h"
#include "game/g_local.h"

#include "support/test_support.h"

#include <cstring>
#include <vector>

namespace
{
// Free records, walked from the head.
int FreeRecords()
{
    int count = 0;
    for (unsigned int r = g_entHandleInfoHead; r; r = g_entHandleInfoArray[r].next)
    {
        ++count;
        if (count > ENT_HANDLE_COUNT)
            break; // a cycle: reported by the count
    }
    return count;
}

// Records in a target's ring, each checked to lead back to a handle holding it.
int RingRecords(const EntHandleList& list)
{
    if (!list.infoIndex)
        return 0;
    int count = 0;
    unsigned int r = list.infoIndex;
    do
    {
        const EntHandleInfo& info = g_entHandleInfoArray[r];
        EXPECT_EQ(g_entHandleInfoArray[info.next].prev, r) << "ring links of record " << r;
        EXPECT_EQ(static_cast<const EntHandle*>(info.handle)->infoIndex, r) << "handle of record " << r;
        r = info.next;
        if (++count > ENT_HANDLE_COUNT)
            break;
    } while (r != list.infoIndex);
    return count;
}

class EntHandleTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle::Init();
        SentientHandle::Init();
    }
};

TEST_F(EntHandleTest, InitLinksEveryRecordButZeroInOrder)
{
    EXPECT_EQ(g_entHandleInfoHead, 1);
    for (int i = 1; i < ENT_HANDLE_COUNT - 1; ++i)
        ASSERT_EQ(g_entHandleInfoArray[i].next, i + 1);
    EXPECT_EQ(g_entHandleInfoArray[ENT_HANDLE_COUNT - 1].next, 0);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);

    // A level start after handles were in use empties every list again.
    EntHandle h{};
    h.setEnt(&g_entities[7]);
    EntHandle::Init();
    EXPECT_EQ(g_entitiesHandleList[7].infoIndex, 0);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}

TEST_F(EntHandleTest, SetRegistersOnceAndNullFreesTheRecord)
{
    EntHandle h{};
    EXPECT_FALSE(h.isDefined());
    EXPECT_EQ(h.ent(), nullptr);
    h.setEnt(nullptr); // unset and null: nothing
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);

    // Entity 0 is stored as number 1.
    h.setEnt(&g_entities[0]);
    EXPECT_EQ(h.number, 1);
    EXPECT_EQ(h.ent(), &g_entities[0]);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 2);
    const uint16_t record = h.infoIndex;

    // The entity it already designates: the registry is unchanged.
    h.setEnt(&g_entities[0]);
    EXPECT_EQ(h.infoIndex, record);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 2);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[0]), 1);

    h.setEnt(nullptr);
    EXPECT_EQ(h.number, 0);
    EXPECT_EQ(h.infoIndex, 0);
    EXPECT_EQ(g_entitiesHandleList[0].infoIndex, 0);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}

TEST_F(EntHandleTest, FreeingAnEntityZeroesOnlyItsHandles)
{
    EntHandle onA[3] = {};
    EntHandle onB[2] = {};
    gentity_s* a = &g_entities[5];
    gentity_s* b = &g_entities[900];
    for (EntHandle& h : onA)
        h.setEnt(a);
    for (EntHandle& h : onB)
        h.setEnt(b);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[5]), 3);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[900]), 2);
    const int freeBefore = FreeRecords();

    EntHandleDissociate(a);
    for (const EntHandle& h : onA)
    {
        EXPECT_EQ(h.number, 0);
        EXPECT_EQ(h.infoIndex, 0);
    }
    EXPECT_EQ(g_entitiesHandleList[5].infoIndex, 0);
    EXPECT_EQ(FreeRecords(), freeBefore + 3);
    for (const EntHandle& h : onB)
        EXPECT_EQ(h.ent(), b);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[900]), 2);

    // A freed entity without handles: nothing.
    EntHandleDissociate(a);
    EXPECT_EQ(FreeRecords(), freeBefore + 3);

    // A cleared handle registers afresh, and the other target's handles still go when it is freed.
    onA[1].setEnt(b);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[900]), 3);
    EntHandleDissociate(b);
    EXPECT_FALSE(onA[1].isDefined());
    for (const EntHandle& h : onB)
        EXPECT_FALSE(h.isDefined());
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}

TEST_F(EntHandleTest, AMovedHandleLeavesTheFirstEntitysList)
{
    EntHandle stays{}, moves{};
    stays.setEnt(&g_entities[1]);
    moves.setEnt(&g_entities[1]);
    moves.setEnt(&g_entities[2]);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[1]), 1);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[2]), 1);
    EXPECT_EQ(moves.ent(), &g_entities[2]);

    EntHandleDissociate(&g_entities[1]);
    EXPECT_FALSE(stays.isDefined());
    EXPECT_EQ(moves.ent(), &g_entities[2]);

    // Removing the list's first record leaves the rest of its ring in place.
    EntHandle more[3] = {};
    for (EntHandle& h : more)
        h.setEnt(&g_entities[3]);
    more[0].setEnt(nullptr);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[3]), 2);
    EntHandleDissociate(&g_entities[3]);
    EXPECT_FALSE(more[1].isDefined());
    EXPECT_FALSE(more[2].isDefined());
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 2); // only moves is still registered
}

// A save is read entity by entity, in slot order: a handle of an early entity that designates a later one
// is restored before that slot holds its record, its number among it. The handle designates the slot.
TEST_F(EntHandleTest, AHandleDesignatesItsSlotBeforeTheSlotHoldsItsRecord)
{
    std::memset(static_cast<void*>(&g_entities[24]), 0, sizeof(g_entities[24]));
    EntHandle owner{};
    owner.setEnt(&g_entities[24]);
    EXPECT_EQ(owner.ent(), &g_entities[24]);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[24]), 1);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[0]), 0);
    EntHandleDissociate(&g_entities[24]);
    EXPECT_FALSE(owner.isDefined());
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}

TEST_F(EntHandleTest, The4096thHandleEndsTheLevel)
{
    std::vector<EntHandle> handles(ENT_HANDLE_COUNT - 1, EntHandle{});
    for (size_t i = 0; i < handles.size(); ++i)
        handles[i].setEnt(&g_entities[i % 3]);
    EXPECT_EQ(g_entHandleInfoHead, 0);
    EntHandle one{};
    EXPECT_COM_ERROR(ERR_DROP, "ENT_HANDLE_COUNT exceeded - increase size", one.setEnt(&g_entities[4]));
    EXPECT_FALSE(one.isDefined());

    // Freeing a target gives its whole ring back in one step.
    EntHandleDissociate(&g_entities[0]);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT / 3);
    one.setEnt(&g_entities[4]);
    EXPECT_EQ(one.ent(), &g_entities[4]);
}

TEST_F(EntHandleTest, CopiesAndClearedMemoryDoNotCorruptTheRegistry)
{
    // A bitwise copy is not registered: moving it leaves the original's registration alone.
    EntHandle original{};
    original.setEnt(&g_entities[10]);
    EntHandle copy = original;
    copy.setEnt(nullptr);
    EXPECT_EQ(original.ent(), &g_entities[10]);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[10]), 1);
    copy.setEnt(&g_entities[10]); // now registered in its own right
    EXPECT_EQ(RingRecords(g_entitiesHandleList[10]), 2);
    EntHandleDissociate(&g_entities[10]);
    EXPECT_FALSE(original.isDefined());
    EXPECT_FALSE(copy.isDefined());
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);

    // A record cleared whole without detaching its handle (as a freed entity is), then given a handle
    // on another entity: freeing the old target must not clear the new reference.
    gentity_s* holder = &g_entities[20];
    holder->parent.setEnt(&g_entities[30]);
    std::memset(static_cast<void*>(holder), 0, sizeof(*holder));
    holder->parent.setEnt(&g_entities[40]);
    EntHandleDissociate(&g_entities[30]);
    EXPECT_EQ(holder->parent.ent(), &g_entities[40]);
    EXPECT_EQ(RingRecords(g_entitiesHandleList[40]), 1);
    EntHandleDissociate(&g_entities[40]);
    EXPECT_FALSE(holder->parent.isDefined());
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}

TEST_F(EntHandleTest, SentientHandlesUseTheirOwnLists)
{
    SentientHandle s[2] = {};
    EntHandle e{};
    s[0].setSentient(&g_sentients[0]);
    s[1].setSentient(&g_sentients[32]);
    e.setEnt(&g_entities[0]); // entity 0 and sentient 0 are different targets
    EXPECT_EQ(s[0].number, 1);
    EXPECT_EQ(s[1].sentient(), &g_sentients[32]);
    EXPECT_EQ(RingRecords(g_sentientsHandleList[0]), 1);

    SentientHandleDissociate(&g_sentients[0]);
    EXPECT_FALSE(s[0].isDefined());
    EXPECT_EQ(s[0].sentient(), nullptr);
    EXPECT_EQ(s[1].sentient(), &g_sentients[32]);
    EXPECT_EQ(e.ent(), &g_entities[0]);

    s[1].setSentient(&g_sentients[3]);
    EXPECT_EQ(g_sentientsHandleList[32].infoIndex, 0);
    s[1].setSentient(nullptr);
    e.setEnt(nullptr);
    EXPECT_EQ(FreeRecords(), ENT_HANDLE_COUNT - 1);
}
} // namespace
