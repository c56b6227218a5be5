// The animated-object slot tables: slot order after start-up, the wrap-around of the free search, the
// two maps, release, the full table and the archive round trip around a fast-file change.
#include "core/com_dobj.h"

#include "anim/anim.h"
#include "anim/anim_db.h"
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstring>

namespace
{
// Checks the fixed table of object slots and the separate server and client maps that lead from an
// entity number to a slot. Set-up builds a one-bone model inside the fixture, and every object
// made here points at it. Creating an object takes a slot from a circular search and lowers the
// free count; releasing it reverses the count but not the search position. Several tests write the
// tables directly to reach a state that would otherwise need many objects.
class ComDObjTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        StaticPools_Init();
        MT_Init(SCRIPTINSTANCE_SERVER);
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        // The string list must be initialised before a name can be taken from it, and the model
        // needs the resulting number for its only bone.
        names_[0] = (uint16_t)SL_GetString("root", 0, SCRIPTINSTANCE_SERVER);
        base_ = DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2};
        model_.name = "crate";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = names_;
        model_.baseMat = &base_;
        list_ = {&model_, 0, false};
        cl_maxLocalClients = 1;
    }
    void TearDown() override
    {
        // A test may point this at a cg_s on its own stack, so it is cleared before anything else
        // can follow it.
        cgArray = nullptr;
        cl_maxLocalClients = 0;
        DObjShutdown();
        EngineTest::TearDown();
    }

    // Both pointers lie in the same array, so their difference is the slot index.
    int SlotOf(const DObj_s* obj) const { return (int)(obj - objBuf); }

    XModel model_{};
    uint16_t names_[1] = {};
    DObjAnimMat base_{};
    DObjModel_s list_{};
};

TEST_F(ComDObjTest, StartUpHandsOutSlotsTwoThreeFourAndMapsThem)
{
    EXPECT_EQ(objFreeCount, 1279);
    // The search begins after this index, which is why the first object gets slot 2 and not 1.
    EXPECT_EQ(com_lastDObjIndex, 1);
    EXPECT_EQ(g_bDObjInited, 1);
    DObj_s* a = Com_ServerDObjCreate(&list_, 1, nullptr, 7);
    DObj_s* b = Com_ClientDObjCreate(&list_, 1, nullptr, 2050, 0);
    DObj_s* c = Com_ServerDObjCreate(&list_, 1, nullptr, 1023);
    EXPECT_EQ(SlotOf(a), 2);
    EXPECT_EQ(SlotOf(b), 3);
    EXPECT_EQ(SlotOf(c), 4);
    // Three objects taken from 1279 free slots; server and client objects share the one count.
    EXPECT_EQ(objFreeCount, 1276);

    EXPECT_EQ(Com_GetServerDObj(7), a);
    EXPECT_EQ(Com_GetClientDObj(2050, 0), b);
    EXPECT_EQ(Com_GetServerDObj(1023), c);
    EXPECT_EQ(Com_GetServerDObj(8), nullptr);
    EXPECT_EQ(Com_GetClientDObj(7, 0), nullptr); // the two maps are apart

    // The object stores its entity number plus one: 7 becomes 8 here and 2050 becomes 2051 below.
    EXPECT_EQ(a->entnum, 8);
    EXPECT_TRUE(DObjIsServer(a));
    EXPECT_EQ(DObjGetLocalClientIndex(a), -1);
    EXPECT_EQ(b->entnum, 2051);
    EXPECT_FALSE(DObjIsServer(b));
    EXPECT_FALSE(DObjIsLocalPlayer(b));
    EXPECT_EQ(DObjGetLocalClientIndex(b), 0);

    Com_ShutdownDObj();
    EXPECT_EQ(g_bDObjInited, 0);
    EXPECT_EQ(Com_GetServerDObj(7), a); // shutting down leaves the tables as they are
}

TEST_F(ComDObjTest, TheClientsOwnPlayerIsMarked)
{
    cg_s cg{};
    // Entity 0 matches the predicted player's number and is marked; entity 1, made the same way,
    // is not.
    cg.predictedPlayerState.clientNum = 0;
    cgArray = &cg;
    DObj_s* player = Com_ClientDObjCreate(&list_, 1, nullptr, 0, 0);
    DObj_s* other = Com_ClientDObjCreate(&list_, 1, nullptr, 1, 0);
    EXPECT_TRUE(DObjIsLocalPlayer(player));
    EXPECT_FALSE(DObjIsLocalPlayer(other));
}

TEST_F(ComDObjTest, TheFreeSearchWrapsAroundAndTheLastSlotIsRefusedUnmapped)
{
    // Fakes a nearly full table: slots 1 and 5 are free, the count agrees with that, and the last
    // index is the end of the table. The next search therefore has to wrap to find slot 1.
    std::memset(objAlloced, 1, sizeof(objAlloced));
    objAlloced[1] = objAlloced[5] = 0;
    objFreeCount = 2;
    com_lastDObjIndex = 1279;
    DObj_s* first = Com_ServerDObjCreate(&list_, 1, nullptr, 10);
    EXPECT_EQ(SlotOf(first), 1);
    EXPECT_EQ(com_lastDObjIndex, 1);
    EXPECT_EQ(objFreeCount, 1);

    EXPECT_COM_ERROR(ERR_DROP, "No free DObjs", Com_ServerDObjCreate(&list_, 1, nullptr, 11));
    // Reported before mapping: nothing half-made is left behind, and the slot is free again.
    EXPECT_EQ(Com_GetServerDObj(11), nullptr);
    EXPECT_EQ(objAlloced[5], 0);
    EXPECT_EQ(objFreeCount, 1);
    // Asking for an index directly still hands out the last slot, unlike creating an object. The
    // call after it returns 0, which stands for no free slot.
    EXPECT_EQ(Com_GetFreeDObjIndex(), 5);
    EXPECT_EQ(Com_GetFreeDObjIndex(), 0);
    EXPECT_EQ(objFreeCount, 0);
}

TEST_F(ComDObjTest, TheTableHoldsAtMost1278LiveObjects)
{
    // 1024 server and 254 client objects make 1278 and leave one of the 1279 slots, the one that
    // creation refuses to use.
    for (int i = 0; i < 1024; ++i)
        Com_ServerDObjCreate(&list_, 1, nullptr, i);
    for (int i = 0; i < 254; ++i)
        Com_ClientDObjCreate(&list_, 1, nullptr, i, 0);
    EXPECT_EQ(objFreeCount, 1);
    EXPECT_COM_ERROR(ERR_DROP, "No free DObjs", Com_ClientDObjCreate(&list_, 1, nullptr, 300, 0));
    EXPECT_EQ(Com_GetClientDObj(300, 0), nullptr);
    EXPECT_EQ(objFreeCount, 1);
}

TEST_F(ComDObjTest, ReleasingTwiceFreesTheSlotOnce)
{
    DObj_s* obj = Com_ClientDObjCreate(&list_, 1, nullptr, 1500, 0);
    int slot = SlotOf(obj);
    Com_SafeClientDObjFree(1500, 0);
    EXPECT_EQ(Com_GetClientDObj(1500, 0), nullptr);
    EXPECT_EQ(objAlloced[slot], 0);
    EXPECT_EQ(objFreeCount, 1279);
    // The client entity is already unmapped and server entity 3 was not created, so both calls
    // must do nothing; a second count would give 1280.
    Com_SafeClientDObjFree(1500, 0);
    Com_SafeServerDObjFree(3);
    EXPECT_EQ(objFreeCount, 1279);
    // The next search starts after the slot handed out last.
    EXPECT_EQ(SlotOf(Com_ServerDObjCreate(&list_, 1, nullptr, 3)), slot + 1);
}

TEST_F(ComDObjTest, ClearingTheClientsSkeletonsLeavesServerObjects)
{
    // The same entity number on both sides, so a clear that went by number alone would reach the
    // server object too.
    DObj_s* client = Com_ClientDObjCreate(&list_, 1, nullptr, 40, 0);
    DObj_s* server = Com_ServerDObjCreate(&list_, 1, nullptr, 40);
    client->skel.timeStamp = server->skel.timeStamp = 9;
    client->skel.partBits.skel[0] = server->skel.partBits.skel[0] = -1;
    Com_ClientDObjClearAllSkel(0);
    EXPECT_EQ(client->skel.timeStamp, 0);
    EXPECT_EQ(client->skel.partBits.skel[0], 0);
    EXPECT_EQ(server->skel.timeStamp, 9);
}

TEST_F(ComDObjTest, ObjectsComeBackInTheirSlotsAfterAFastFileChange)
{
    // A save and load with empty tables has to pass without an error before any object exists.
    DB_SaveDObjs(); // nothing live: nothing to archive
    DB_LoadDObjs();

    DObj_s* client = Com_ClientDObjCreate(&list_, 1, nullptr, 2175, 0);
    DObj_s* server = Com_ServerDObjCreate(&list_, 1, nullptr, 0);
    // One hidden-part bit, set to show that an object's state comes back and not merely its
    // models.
    const uint32_t hidden[4] = {0x80000000u, 0, 0, 0};
    DObjSetHidePartBits(server, hidden);
    DB_SaveDObjs();
    DB_LoadDObjs();
    // The same address means the same slot, so pointers held across the change stay valid.
    EXPECT_EQ(Com_GetClientDObj(2175, 0), client);
    EXPECT_EQ(Com_GetServerDObj(0), server);
    EXPECT_EQ(client->entnum, 2176);
    EXPECT_EQ(client->numModels, 1);
    EXPECT_EQ(client->models[0], &model_);
    EXPECT_FALSE(DObjIsServer(client));
    EXPECT_EQ(server->entnum, 1);
    EXPECT_TRUE(DObjIsServer(server));
    EXPECT_EQ(server->hidePartBits[0], 0x80000000u);
    EXPECT_EQ(objFreeCount, 1277);

    // Before the client starts only the server's objects are archived; a client object's record stays
    // whole throughout.
    cl_maxLocalClients = 0;
    // The copy is compared after the save and before the load, so it shows that saving alone
    // leaves the client's record untouched.
    DObj_s before = *client;
    DB_SaveDObjs();
    EXPECT_EQ(std::memcmp(&before, client, sizeof(before)), 0);
    DB_LoadDObjs();
    EXPECT_EQ(server->models[0], &model_);
}
} // namespace
