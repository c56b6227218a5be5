// Item pickups predicted while commands are replayed: for carried weapons only, once per frame, for
// the player and the buddy independently, and at the command that touched the item even when the
// replay ends away from it.
#include "tests/bgame/bg_weapon_fixture.h"

#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_predict.h"
#include "client/cl_local.h"
#include "collision/collision.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "server/sv_local.h"
#include "support/cg_arrays.h"
#include "support/static_pools.h"
#include "tests/bgame/pm_world.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Builds a small client world in which a player flies past rifle items lying on the ground, then
// checks which pickups the replay predicts. SetUp fills the snapshot pair and the command history.
// A test then gives out weapons with Carry, places items with Item and publishes them with
// ListItems, and only after that runs CG_PredictPlayerState_Internal. Results are read from the
// entity's flags and from the predicted player's event ring through EventsOf.
class CgItemPredictionTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        LargeLocal_StaticInit();
        BG_RegisterDvars();
        CG_RegisterDvars();
        Def("rifle").buddyAllowed = 1;
        LoadWeapons();
        rifle_ = Register("rifle");
        map_ = PmWorld_Load();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().time = 300;
        // The warning is given once and then held back, so it is rearmed here for each test.
        CG_ResetItemListWarning();

        // Flying along +x at 1000 units a second, 40 above the floor: 50 units a command.
        PmWorld_InitPlayer(&cg().nextSnap->ps, -100.0f, 0.0f, 40.0f);
        // The command at 100 is already acknowledged, so 150, 200 and 250 are replayed: x goes
        // from -100 to about -50, 0 and 50.
        cg().nextSnap->ps.commandTime = 100;
        cg().nextSnap->ps.velocity[0] = 1000.0f;
        // Copied after the edits above, so both snapshots hold the same player.
        cg().snap->ps = cg().nextSnap->ps;
        cg().snap->serverTime = cg().nextSnap->serverTime = 100;
        // Matches no command time, so there is no earlier prediction to measure a miss against.
        cg().predictedPlayerState.commandTime = 90;
        for (int serverTime : {100, 150, 200, 250})
        {
            ++clients[0].cmdNumber;
            clients[0].cmds[clients[0].cmdNumber & CL_CMD_MASK].serverTime = serverTime;
        }
    }
    void TearDown() override
    {
        CG_ClearItemList();
        // The global pointer must go back before the fixture frees client_.
        clients = savedClients_;
        cgArray = nullptr;
        CM_Shutdown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        DvarTestOn<WeaponTest>::TearDown();
    }
    cg_s& cg() { return *arrays_.cg; }

    // An item of the rifle lying at x, in the next snapshot's entity list.
    centity_s& Item(int number, float x)
    {
        // The reference is to the live entity, which prediction marks, while items_ keeps a copy
        // from before any prediction.
        centity_s& cent = cg_entitiesArray[0][number];
        cent.nextState = entityState_s{};
        cent.nextState.number = number;
        cent.nextState.eType = ET_ITEM;
        cent.nextState.index.item = static_cast<int16_t>(rifle_);
        cent.nextState.lerp.pos.trBase[0] = x;
        cent.nextState.lerp.pos.trBase[2] = 30.0f;
        items_.push_back(cent.nextState);
        return cent;
    }
    // The next snapshot's entity list, in the server's store as the client reads it.
    void ListItems()
    {
        snapshot_s& snap = *cg().nextSnap;
        // The store's start index is read before the loop below advances the counter, so it names
        // the first entity appended. The index wraps at NUM_SNAPSHOT_ENTITIES.
        snap.store = {0, svs.nextSnapshotEntities[0], svs.nextSnapshotClients[0], svs.nextSnapshotActors[0]};
        snap.numEntities = static_cast<int>(items_.size());
        for (const entityState_s& es : items_)
            svs.snapshotEntities[0][svs.nextSnapshotEntities[0]++ % NUM_SNAPSHOT_ENTITIES] = es;
        CG_BuildItemList(0, &snap);
    }
    // One bit per weapon in 32-bit words: index 37 would be bit 5 of word 1.
    void Carry(unsigned int* weapons) { weapons[rifle_ >> 5] |= 1u << (rifle_ & 31); }
    // Slots at or past eventSequence have not been written yet and are skipped. An event counts
    // only if its parameter is the rifle's index.
    int EventsOf(int event) const
    {
        const playerState_s& ps = arrays_.cg->predictedPlayerState;
        int count = 0;
        for (int i = 0; i < MAX_PS_EVENTS; ++i)
            if (i < ps.eventSequence && ps.events[i] == event && ps.eventParms[i] == rifle_)
                ++count;
        return count;
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    std::unique_ptr<CMB_Map> map_;
    std::vector<entityState_s> items_;
    unsigned int rifle_ = 0;
};

TEST_F(CgItemPredictionTest, AnItemTouchedMidwayThroughTheReplayIsTaken)
{
    Carry(cg().nextSnap->ps.weapons);
    centity_s& item = Item(30, 0.0f); // touched after the second command only
    ListItems();
    CG_PredictPlayerState_Internal(0);
    EXPECT_GT(cg().predictedPlayerState.origin[0], 40.0f); // the replay ended away from it
    EXPECT_NE(item.nextState.lerp.eFlags & 0x20, 0);
    // The pickup is stamped with the frame's time from SetUp, not with the time of the command
    // that touched the item.
    EXPECT_EQ(item.miscTime, 300);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP), 1);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP_BUDDY), 0);
}

TEST_F(CgItemPredictionTest, OnePickupAFrameEachForThePlayerAndTheBuddy)
{
    // Touched after the second and the third command: each weapon set takes it once.
    Carry(cg().nextSnap->ps.weapons);
    Carry(cg().nextSnap->ps.weapons_buddy);
    // Halfway between the stops at 0 and 50, so it is 25 away after each of those two commands.
    Item(30, 25.0f);
    ListItems();
    CG_PredictPlayerState_Internal(0);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP), 1);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP_BUDDY), 1);
}

TEST_F(CgItemPredictionTest, TheBuddyTakesWhatOnlyItsWeaponSetCarries)
{
    // The player's own set stays empty, so a pickup can only come from the buddy's.
    Carry(cg().nextSnap->ps.weapons_buddy);
    Item(30, 25.0f);
    ListItems();
    CG_PredictPlayerState_Internal(0);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP), 0);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP_BUDDY), 1);
}

TEST_F(CgItemPredictionTest, NothingIsPredictedForAWeaponNotCarriedOrWhenDeadOrSwitchedOff)
{
    struct Case
    {
        const char* what;
        bool carried;
        int pmType;
        bool predictItems;
    } cases[] = {
        {"not carried", false, PM_NORMAL, true},
        {"dead", true, PM_DEAD, true},
        {"switched off", true, PM_NORMAL, false},
    };
    for (const Case& c : cases)
    {
        // Item appends, so without this entity 30 would be listed again in each later case.
        items_.clear();
        playerState_s& ps = cg().nextSnap->ps;
        // The snapshot's player is shared by the cases, so the bit set by an earlier one has to be
        // cleared.
        ps.weapons[0] = 0;
        if (c.carried)
            Carry(ps.weapons);
        ps.pm_type = c.pmType;
        Dvar_SetBoolFromSource(cg_predictItems, c.predictItems, DVAR_SOURCE_INTERNAL);
        centity_s& item = Item(30, 0.0f);
        // Item resets only nextState, so the time is cleared separately.
        item.miscTime = 0;
        ListItems();
        CG_PredictPlayerState_Internal(0);
        EXPECT_EQ(item.nextState.lerp.eFlags & 0x20, 0) << c.what;
        EXPECT_EQ(EventsOf(EV_ITEM_PICKUP), 0) << c.what;
    }
}
} // namespace

namespace
{
TEST_F(CgItemPredictionTest, TheListKeepsItsFirst512ItemsWithOneWarning)
{
    Carry(cg().nextSnap->ps.weapons);
    for (int n = 0; n < 513; ++n)
        Item(100 + n, 5000.0f);        // out of reach
    centity_s& last = Item(700, 0.0f); // the 514th, in reach
    const int start = com_consoleBufferCurLine;
    ListItems();
    items_.clear();
    ListItems(); // a later snapshot with no items: no second warning either way
    std::string printed;
    // The console buffer is a ring, so the walk wraps round to reach the current line.
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        printed += com_consoleBuffer[line];
    EXPECT_NE(printed.find("more than 512 items"), std::string::npos);
    // Refills the list in its first order, with entity 700 again behind 513 others and so past the
    // limit of 512.
    for (int n = 0; n < 513; ++n)
        items_.push_back(cg_entitiesArray[0][100 + n].nextState);
    items_.push_back(last.nextState);
    const int again = com_consoleBufferCurLine;
    ListItems();
    EXPECT_EQ(com_consoleBufferCurLine, again); // warned once only
    // The rifle is carried and entity 700 lies on the flight path, so only its absence from the
    // list keeps it from being taken.
    CG_PredictPlayerState_Internal(0);
    EXPECT_EQ(last.nextState.lerp.eFlags & 0x20, 0);
    EXPECT_EQ(EventsOf(EV_ITEM_PICKUP), 0);
}
} // namespace
