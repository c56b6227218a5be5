// Vehicle seats: which seats a definition gives, the seat a player would take from where he stands,
// getting in and out (placement, view, owners, flags, notifies, exit points and the roof), the refusals
// with their texts, the end of seat animations, mantle sides, use hints and the seats' weapons.
#include "tests/game/gscr_entity_fixture.h"

#include <gmock/gmock.h>

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_link.h"
#include "game/g_model.h"
#include "game/g_player_use.h"
#include "game/g_spawn_funcs.h"
#include "game_script/gscr_hint.h"
#include "game_script/scr_const.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "support/vehicle_zone.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_use.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using ::testing::UnorderedElementsAreArray;
using V3 = std::array<float, 3>;

// Compares by component with a tolerance, since the expected points are exact while the measured
// ones went through sines and cosines. It uses EXPECT, so one bad component doesn't hide the other
// two.
void ExpectVec(const float* got, const V3& want, float tol = 1e-3f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// The seat vehicle's bones, in its own frame: the body spans x -100..100, y -50..50, z 0..60 and the
// entry points stand outside it, 20 up. "seat_vehicle_closed" is the same without the entry points.
const VehicleTagList kSeatTags = {
    {"tag_player", {20, 20, 40}}, // driver
    {"tag_gunner1", {0, -20, 50}},         {"tag_gunner2", {-20, -20, 50}},
    {"tag_passenger2", {-40, 20, 40}},     {"tag_passenger3", {-60, 20, 40}},
    {"tag_passenger4", {-80, 20, 40}},     {"tag_barrel", {80, 0, 60}},
    {"tag_gunner_barrel1", {0, -20, 60}},  {"tag_flash", {120, 0, 60}},
    {"tag_flash_11", {120, 10, 60}},       {"tag_flash_gunner1", {10, -20, 60}},
    {"tag_flash_gunner1a", {10, -30, 60}},
};
// Kept apart from the seat bones so that SetUp can build one model with these and one without. The
// tests count the entry points in this order: 0 is left, 1 is right, 2 is the back one.
const VehicleTagList kEntryTags = {
    {"tag_passenger", {0, 60, 20}}, // the first passenger's seat and the left entry point
    {"tag_detach", {0, -60, 20}},   // right
    {"tag_enter_back", {-130, 0, 20}},
};

// Records every "enter_vehicle" and "exit_vehicle" its entity hears, with the two arguments.
constexpr const char* kWatchSeats = R"(
main()
{
    self thread watch("enter_vehicle");
    self thread watch("exit_vehicle");
}
watch(name)
{
    for (;;)
    {
        self waittill(name, a, b);
        record(name, self, a, b);
    }
}
)";

// The fixture makes vehicles by hand instead of spawning them from a map. Definition slot 0 is
// overwritten with a small six-seater, two weapon definitions are put into the global weapon
// table, and two players are built on client records held here. Entities and global tables end up
// pointing into this object, so TearDown has to cut those pointers before it is destroyed.
class VehSeatsTest : public GScrEntityTest
{
  protected:
    // The order matters: the animation and object systems are up before the models load, and the
    // models are loaded before any test calls Vehicle(), which names one of them.
    void SetUp() override
    {
        GScrEntityTest::SetUp();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        // The open model is the seat bones plus the entry bones. The closed one gets the seat
        // bones alone, so its seats can be taken but a player has no place to stand at or get out
        // by.
        VehicleTagList open = kSeatTags;
        open.insert(open.end(), kEntryTags.begin(), kEntryTags.end());
        zone_.Model("seat_vehicle", open);
        zone_.Model("seat_vehicle_closed", kSeatTags);
        ASSERT_TRUE(FF_LoadZoneBytes(zone_.Bytes(), "seat_vehicles"));
        SV_ResetSkeletonCache();
        G_InitScrVehicles();

        // The two weapons differ in what the tests look for. The second has a hint index of its
        // own, 7, which the use-hint test expects to get back unchanged.
        cannon_.szInternalName = "seat_cannon";
        cannon_.szUseHintString = "";
        mg_.szInternalName = "seat_mg";
        mg_.szUseHintString = "HINT_SEAT_MG";
        mg_.iUseHintStringIndex = 7;
        // The arcs are uneven on purpose of the gunner test: 10 up and 30 down give a pitch centre
        // of (30 - 10) / 2 = 10 and a half range of (30 + 10) / 2 = 20. For yaw, 40 left and 20
        // right give a centre of 10 and a half range of 30.
        mg_.topArc = 10;
        mg_.bottomArc = 30;
        mg_.leftArc = 40;
        mg_.rightArc = 20;
        // The table takes pointers to members of this fixture, so they must be taken out again in
        // TearDown. Slot 0 stays unused because the tests read weapon index 0 as no weapon.
        bg_weaponDefs[1] = &cannon_;
        bg_weaponDefs[2] = &mg_;
        bg_lastParsedWeaponIndex = 2;

        // This points into the game's own definition table and is not owned here. Vehicles made by
        // Vehicle() use index 0 and so read whatever a test writes through it.
        info_ = VEH_GetVehicleInfo(0);
        ASSERT_NE(info_, nullptr);
        *info_ = {};
        // Drivable, six seats, two gunners: the driver is seat 0, the gunners are 1 and 2, and the
        // three seats left over are the passengers 5, 6 and 7. Seats 3, 4, 8 and 9 don't exist
        // until a test redefines the vehicle.
        Define(1, 6, 2);
        std::strcpy(info_->turretWeapon, "seat_cannon");
        std::strcpy(info_->gunnerWeapon[0], "seat_mg");
        // These are cosines, and 1 closes a side: even a player exactly on the axis reaches 1 and
        // does not exceed it. A test that wants mantling opens one side by lowering its value.
        for (float& c : info_->mantleAngles)
            c = 1.0f;
        for (int i = 0; i < 2; ++i)
            Player(i);
    }

    // Undoes SetUp in roughly the reverse order, with the base class last, because the steps here
    // still reach into entities and tables.
    void TearDown() override
    {
        // The animated objects go while the object system is still running; DObjShutdown follows
        // further down.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            Com_SafeServerDObjFree(i);
        // Vehicle() attached these records by hand, so they are detached by hand before the base
        // class tears down.
        for (gentity_s& e : g_entities)
            e.scr_vehicle = nullptr;
        // The second player's client record is a member of this fixture, and the entity in the
        // global array would otherwise keep pointing at it after the fixture is gone.
        if (players_[1])
            players_[1]->client = nullptr;
        *info_ = {};
        // cannon_ and mg_ die with the fixture, so the table must not keep their addresses.
        bg_weaponDefs[1] = bg_weaponDefs[2] = nullptr;
        bg_lastParsedWeaponIndex = 0;
        DObjShutdown();
        GScrEntityTest::TearDown();
    }

    // Sets which seats exist. The numbering is fixed: 0 is the driver, 1 to 4 the gunners, 5 to 9
    // the passengers, and the passengers get what the seat count leaves after the driver and
    // gunners. Since the fixture's vehicles share definition 0, a call also changes those already
    // made.
    void Define(int drivable, int seats, int gunners)
    {
        info_->isDrivable = drivable;
        info_->numberOfSeats = seats;
        info_->numberOfGunners = gunners;
    }

    // A standing player at the far end of the floor, with full health; the second one takes an entity
    // slot of its own, before any vehicle does.
    void Player(int n)
    {
        // Player 0 must be entity 0. The refusal test relies on that number when it makes stray
        // memory look like him.
        gentity_s* ent = n ? G_Spawn() : &g_entities[0];
        players_[n] = ent;
        gclient_s& client = clients_[n];
        ent->client = &client;
        client.sess.connected = CON_CONNECTED;
        client.sess.sessionState = SESS_STATE_PLAYING;
        client.sess.maxHealth = 100;
        client.spectatorClient = -1;
        client.ps.clientNum = n;
        // Zero would not mean none here: it is the number of player 0's entity. The same goes for
        // the ground entity below.
        client.ps.viewlocked_entNum = ENTITYNUM_NONE;
        client.ps.groundEntityNum = ENTITYNUM_NONE;
        ent->s.eType = ET_PLAYER;
        ent->clipmask = MASK_PLAYERSOLID;
        // A living player is a precondition for linking: at 0 health VEH_LinkPlayer prints a
        // warning and leaves the seat empty.
        ent->health = 100;
        ent->handler = EH_CLIENT;
        ent->r.contents = CONTENTS_BODY;
        // A box 30 wide and 70 tall. The exit tests depend on it, since a way out counts as
        // blocked when this box would hit something there.
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        ent->r.maxs[2] = 70.0f;
        Stand(ent, {1000.0f + 100.0f * n, 1000.0f, 0.0f});
    }

    // Moves a player and then links him, in that order, so the world's view of him matches his new
    // origin. He ends up 1 above the point given: a call with z 0 leaves him at z 1.
    static void Stand(gentity_s* player, const V3& at)
    {
        SetClientOrigin(player, at.data());
        SV_LinkEntity(player);
    }

    // A usable vehicle of definition 0 with the model at the pose (building its animated object caches
    // its bones), its body 60 high.
    gentity_s* Vehicle(const char* model = "seat_vehicle", const V3& origin = {0, 0, 0}, float yaw = 0.0f)
    {
        level.initializing = 1;
        gentity_s* e = Spawn("script_vehicle");
        e->s.eType = ET_VEHICLE;
        const float angles[3] = {0.0f, yaw, 0.0f};
        G_SetOrigin(e, origin.data());
        G_SetAngle(e, angles);
        // Takes the next record and doesn't hand it back when the entity is freed, so vehicles
        // made one after another in a test don't share a record.
        scr_vehicle_s* veh = &level.vehicles[vehicles_++];
        // The record is made by hand, not spawned: what a test before left in it (a driver's flag) goes.
        veh->flags = 0;
        // Ties the record to its entity. The target and the occupants below must be set to the
        // none value explicitly, because a zero left there would name entity 0 and make player 0
        // look seated in every place.
        veh->entNum = e->s.number;
        veh->infoIdx = 0;
        veh->targetEnt = ENTITYNUM_NONE;
        for (VehicleSeat& s : veh->seats)
            s._occupantEntNum = ENTITYNUM_NONE;
        // The roof height. With the entity's own box, also 60 high, it fits the tests that refuse
        // a player standing above 60 and that put one out on the roof at 61.
        veh->phys.maxs[2] = 60.0f;
        // The record has to be attached before the model is set and the object built, since the
        // bone indices found then are stored in it.
        e->scr_vehicle = veh;
        G_SetModel(e, model);
        G_DObjUpdate(e);
        level.initializing = 0;
        e->health = 1000;
        // The box matches the body described at the bone list, and the vehicle's yaw does not turn
        // it. The lower z bound is left as it was spawned.
        e->r.mins[0] = -100;
        e->r.mins[1] = -50;
        e->r.maxs[0] = 100;
        e->r.maxs[1] = 50;
        e->r.maxs[2] = 60;
        // Adds the contents bit and the spawn flag that make an entity usable. The use-hint test
        // clears that contents bit again to get a refusal.
        G_MakeVehicleUsable(e);
        SV_LinkEntity(e);
        return e;
    }

    // Both entities log what they hear of seats from here on.
    void WatchSeats(gentity_s* player, gentity_s* vehicle)
    {
        // The log is emptied after the script loads and before its threads start, so it holds what
        // happens from here on. With both entities listening, one entry or exit gives two lines:
        // one from the player naming the vehicle and one from the vehicle naming the player.
        const int main = LoadLevel(kWatchSeats)[0];
        Scr_TestLog().clear();
        RunOn(player, main);
        RunOn(vehicle, main);
    }

    // A notify reaches the log when the waiting script thread runs, so the threads are run before
    // the log is read. Emptying it afterwards makes each call return the events since the previous
    // one.
    static std::vector<std::string> TakeLog()
    {
        Scr_RunCurrentThreads(SV);
        std::vector<std::string> log = Scr_TestLog();
        Scr_TestLog().clear();
        return log;
    }

    // Matches the way the script's record call prints an entity, so expected log lines can be put
    // together from entity pointers.
    static std::string EntText(const gentity_s* e) { return "ent " + std::to_string(e->s.number); }

    // Asks the game for the index of a hint text, so the tests compare against the number it hands
    // out instead of a fixed one.
    static int Hint(const char* text)
    {
        int index = -1;
        G_GetHintStringIndex(&index, text);
        return index;
    }

    // Gets a player in as a real entry, not a change of seats, so the notifies are sent. A raised
    // error becomes a test failure with its text. The assertion leaves this helper alone; the
    // calling test goes on.
    static void Link(gentity_s* vehicle, gentity_s* player, int seat)
    {
        const CaughtComError e = CatchComError([&] { VEH_LinkPlayer(vehicle, player, seat, false); });
        ASSERT_FALSE(e.raised) << e.message;
    }

    // Takes no vehicle or seat, because VEH_UnlinkPlayer finds both from the player: his owner is
    // the vehicle, and the seat is the one that holds his entity number.
    static void Unlink(gentity_s* player)
    {
        const CaughtComError e = CatchComError([&] { VEH_UnlinkPlayer(player, false, "test"); });
        ASSERT_FALSE(e.raised) << e.message;
    }

    gentity_s* player0() { return players_[0]; }
    gentity_s* player1() { return players_[1]; }

    vehicle_info_t* info_ = nullptr;
    // Owned here, while the player entities point to them.
    gclient_s clients_[2] = {};
    gentity_s* players_[2] = {};
    WeaponDef cannon_{};
    WeaponDef mg_{};

  private:
    VehicleZone zone_;
    // The index of the next unused record. A new fixture starts at 0 again and so reuses records
    // that an earlier test wrote to.
    int vehicles_ = 0;
};

// The seats present follow from three numbers. Five seats without a driver and with two gunners
// leave 5 - 2 = 3 passengers, seats 5 to 7. Nine seats with a driver and four gunners leave 9 - 1
// - 4 = 4 passengers, seats 5 to 8.
TEST_F(VehSeatsTest, TheDefinitionGivesTheSeats)
{
    struct Case
    {
        const char* what;
        int drivable, seats, gunners;
        std::set<int> present;
    };
    const Case cases[] = {
        {"not drivable, two gunners, five seats", 0, 5, 2, {1, 2, 5, 6, 7}},
        {"drivable, six seats, no gunner: the fifth passenger is the mantle seat",
         1,
         6,
         0,
         {0, 5, 6, 7, 8, 9}},
        {"drivable, four gunners, nine seats", 1, 9, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"no seats at all", 0, 0, 0, {}},
    };
    gentity_s* vehicle = Vehicle();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Define(c.drivable, c.seats, c.gunners);
        // A copy, passed without an entity, shows that the answer can come from a definition alone
        // and agrees with the one found through the vehicle.
        vehicle_info_t other = *info_;
        // Runs one past each end of the seat numbers 0 to 9, so the out-of-range answers are
        // checked too.
        for (int seat = -1; seat <= 10; ++seat)
        {
            // A negative seat is answered by whether the vehicle can be driven at all, while seat
            // 10 is simply absent.
            const bool want = seat < 0 ? c.drivable != 0 : c.present.count(seat) != 0;
            EXPECT_EQ(VEH_IsSeatPresent(vehicle, seat, nullptr), want) << "seat " << seat;
            EXPECT_EQ(VEH_IsSeatPresent(nullptr, seat, &other), want)
                << "seat " << seat << " of a given definition";
        }
    }
}

// A player needs an entry point within 80 units and must not stand above the body; a use by script
// drops the first condition but keeps the second. The reach is measured across the ground:
// counting the 19 units between his origin and the entry point's height would turn 79 into about
// 81.3 and fail the first case.
TEST_F(VehSeatsTest, ThePlayerGetsTheFirstFreeSeatWithin80UnitsOfAnEntryPointAndNotFromTheRoof)
{
    struct Case
    {
        const char* what;
        V3 at;
        bool scriptUse;
        int seat, entryPoint; // -5: left as it was
    };
    // The entry points stand at (0, 60), (0, -60) and (-130, 0), 20 up; a player is placed 1 above where
    // he is put.
    const Case cases[] = {
        {"79 units left of the left one", {0, 139, 0}, false, 0, 0},
        {"81 units left of the left one", {0, 141, 0}, false, -1, -5},
        {"81 units away, by script", {0, 141, 0}, true, 0, -5},
        {"79 units right of the right one", {0, -139, 0}, false, 0, 1},
        {"79 units behind the back one", {-209, 0, 0}, false, 0, 2},
        {"far in front of the vehicle", {300, 0, 0}, false, -1, -5},
        {"level with the roof", {0, 60, 59}, false, 0, 0},
        {"on the roof", {0, 0, 60.5f}, false, -1, -5},
        {"on the roof, by script", {0, 0, 60.5f}, true, -1, -5},
    };
    // The roof cases turn on the 1 unit that placing adds: z 59 becomes 60, level with the top and
    // accepted, and 60.5 becomes 61.5 and is refused. The refused player is just 60 from the side
    // entry points, so distance is not what stops him.
    gentity_s* vehicle = Vehicle();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stand(player0(), c.at);
        // No entry point has the number -5, so finding it afterwards proves the call left the
        // output alone. It is set anew for each case.
        int entry = -5;
        EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), c.scriptUse, &entry), c.seat);
        EXPECT_EQ(entry, c.entryPoint);
        // The output pointer is optional, and the chosen seat must not depend on it.
        EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), c.scriptUse, nullptr), c.seat);
    }

    // Taken seats are passed over; with none left there is nothing to take.
    Stand(player0(), {0, 139, 0});
    // Occupants are written straight into the seats. With the driver and gunner 1 taken the next
    // free seat is 2, and after it the search would go on to the passengers at 5.
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    veh->seats[0]._occupantEntNum = 5;
    veh->seats[1]._occupantEntNum = 6;
    EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), false, nullptr), 2);
    for (int seat : {2, 5, 6, 7})
        veh->seats[seat]._occupantEntNum = 7;
    EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), true, nullptr), -1);

    // A drivable six-seater full but for its mantle position offers nothing: that place has no bone to
    // sit at.
    Define(1, 6, 0);
    // Six seats without gunners put five passengers at 5 to 9. All but the last are filled, which
    // leaves seat 9 as the one candidate.
    for (int seat : {0, 5, 6, 7, 8})
        veh->seats[seat]._occupantEntNum = 7;
    veh->seats[9]._occupantEntNum = ENTITYNUM_NONE;
    // Without this check the -1 below could just as well mean that the seat doesn't exist.
    ASSERT_TRUE(VEH_IsSeatPresent(vehicle, 9, nullptr));
    EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), false, nullptr), -1);
    EXPECT_EQ(G_GetVehicleSeatToEnter(vehicle, player0(), true, nullptr), -1);

    // Placed away from the first vehicle. The player stands at its very origin, yet an ordinary
    // use finds no seat because there is no entry point to measure from; a use by script doesn't
    // ask for one and gets the driver's seat.
    gentity_s* closed = Vehicle("seat_vehicle_closed", {500, 0, 0});
    Stand(player0(), {500, 0, 0});
    EXPECT_EQ(G_GetVehicleSeatToEnter(closed, player0(), false, nullptr), -1) << "no entry point to stand at";
    EXPECT_EQ(G_GetVehicleSeatToEnter(closed, player0(), true, nullptr), 0);
}

TEST_F(VehSeatsTest, TheDriverSitsAtHisBoneLooksAlongTheBarrelAndGetsOutAtTheFirstEntryPoint)
{
    // Turned to yaw 90: the model's x runs along the world's y, its y along the world's -x.
    gentity_s* vehicle = Vehicle("seat_vehicle", {100, 0, 0}, 90.0f);
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    gentity_s* player = player0();
    playerState_s& ps = clients_[0].ps;
    WatchSeats(player, vehicle);
    // The turret starts out aimed at the player who is about to drive, and linking must drop that
    // target.
    veh->hasTarget = 1;
    veh->targetEnt = player->s.number;
    // Leftovers of some other kind of link. Taking a seat has to clear both, as checked further
    // down.
    ps.pm_flags |= PMF_LINKED_ABSOLUTE;
    clients_[0].linkAnglesLocked = true;

    // The driver's bone (20, 20, 40) turned by 90 degrees becomes (-20, 20, 40). Added to the
    // vehicle's (100, 0, 0) it gives (80, 20, 40), and placing him adds 1 to the height.
    Link(vehicle, player, VEH_POS_DRIVER);
    ExpectVec(player->r.currentOrigin, {80, 20, 41}); // a placed player stands 1 up
    ExpectVec(ps.viewangles, {0, 90, 0});
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(veh, 0), player->s.number);
    EXPECT_EQ(VEH_GetSeatOccupantEntity(vehicle, 0), player);
    EXPECT_EQ(G_GetVehicleSeatPlayerOccupies(vehicle, player), 0);
    EXPECT_TRUE(veh->flags & VEH_FLAG_PLAYER_DRIVEN);
    EXPECT_EQ(vehicle->s.lerp.eFlags & 0x4000, 0x4000);
    EXPECT_EQ(vehicle->r.ownerNum.ent(), player);
    EXPECT_EQ(player->r.ownerNum.ent(), vehicle);
    EXPECT_EQ(player->s.otherEntityNum, vehicle->s.number);
    EXPECT_EQ(player->s.lerp.u.player.vehicleSeat, 0);
    EXPECT_EQ(ps.eFlags & 0x84000, 0x84000);
    EXPECT_EQ(ps.viewlocked_entNum, vehicle->s.number);
    EXPECT_EQ(ps.vehiclePos, 0);
    EXPECT_EQ(ps.linkFlags & 0x1, 0x1);
    EXPECT_EQ(ps.pm_flags & PMF_LINKED_ABSOLUTE, 0);
    EXPECT_FALSE(clients_[0].linkAnglesLocked);
    EXPECT_TRUE(G_EntIsLinkedTo(player, vehicle));
    EXPECT_EQ(veh->hasTarget, 0) << "the turret no longer aims at its driver";
    EXPECT_EQ(veh->targetEnt, ENTITYNUM_NONE);
    // Two lines, one per listening entity, each naming the listener, the other party and the seat.
    // They are compared in any order because which thread wakes first is not part of the rule.
    const std::vector<std::string> entered = {
        "enter_vehicle " + EntText(player) + " " + EntText(vehicle) + " 0",
        "enter_vehicle " + EntText(vehicle) + " " + EntText(player) + " 0",
    };
    EXPECT_THAT(TakeLog(), UnorderedElementsAreArray(entered));
    EXPECT_EQ(G_IsVehicleUnusable(player), vehicle) << "the use button now takes him out";

    // A view that matches neither the vehicle nor the barrel, so the check after leaving shows
    // that a driver keeps his own. A gunner's view is replaced instead.
    ps.viewangles[0] = 12.0f;
    ps.viewangles[1] = 34.0f;
    // The entry point (0, 60, 20) turned by 90 degrees is (-60, 0, 20), which is (40, 0, 20) in
    // the world. The drop ends at that height again, and placing adds the last unit.
    Unlink(player);
    // The left entry point (0, 60, 20) of the model, 30 up, then down onto the floor 30 below.
    ExpectVec(player->r.currentOrigin, {40, 0, 21});
    ExpectVec(ps.viewangles, {12, 34, 0});
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(veh, 0), ENTITYNUM_NONE);
    EXPECT_FALSE(veh->flags & VEH_FLAG_PLAYER_DRIVEN);
    EXPECT_EQ(vehicle->s.lerp.eFlags & 0x4000, 0);
    EXPECT_FALSE(vehicle->r.ownerNum.isDefined());
    EXPECT_FALSE(player->r.ownerNum.isDefined());
    EXPECT_EQ(ps.eFlags & 0x94000, 0);
    EXPECT_EQ(ps.viewlocked_entNum, ENTITYNUM_NONE);
    EXPECT_FALSE(G_EntIsLinkedTo(player, vehicle));
    EXPECT_EQ(G_IsVehicleUnusable(player), nullptr);
    const std::vector<std::string> left = {
        "exit_vehicle " + EntText(player) + " " + EntText(vehicle) + " 0",
        "exit_vehicle " + EntText(vehicle) + " " + EntText(player) + " 0",
    };
    EXPECT_THAT(TakeLog(), UnorderedElementsAreArray(left));

    // Changing seats tells no one.
    VEH_LinkPlayer(vehicle, player, 5, true);
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(veh, 5), player->s.number);
    EXPECT_EQ(vehicle->r.ownerNum.isDefined(), false) << "only the driver owns the vehicle";
    VEH_UnlinkPlayer(player, true, "test");
    // The log was last emptied after the exit, so this covers both the link and the unlink made
    // with the seat-change argument set.
    EXPECT_TRUE(TakeLog().empty());
}

// The clamp is held relative to the vehicle: it stands at yaw 30, yet the expected yaw centre is
// 10, which comes from the weapon's arcs alone.
TEST_F(VehSeatsTest, AGunnerGetsHisWeaponsArcsAndLeavesLookingAlongHisBarrel)
{
    gentity_s* vehicle = Vehicle("seat_vehicle", {0, 0, 0}, 30.0f);
    gentity_s* player = player0();
    playerState_s& ps = clients_[0].ps;
    Link(vehicle, player, VEH_POS_GUNNER_1);
    EXPECT_FLOAT_EQ(ps.viewAngleClampBase[0], 10.0f);
    EXPECT_FLOAT_EQ(ps.viewAngleClampBase[1], 10.0f);
    EXPECT_FLOAT_EQ(ps.viewAngleClampRange[0], 20.0f);
    EXPECT_FLOAT_EQ(ps.viewAngleClampRange[1], 30.0f);
    EXPECT_FALSE(vehicle->r.ownerNum.isDefined()) << "a gunner does not own the vehicle";
    EXPECT_FALSE(vehicle->scr_vehicle->flags & VEH_FLAG_PLAYER_DRIVEN);
    // Turned well away from the barrel, so that the yaw of 30 after leaving can't be a view that
    // merely stayed as it was.
    ps.viewangles[1] = 100.0f;
    Unlink(player);
    EXPECT_NEAR(ps.viewangles[0], 0.0f, 1e-3f);
    // The same heading may come back as 30 or as -330, so it is brought into one turn before
    // comparing.
    EXPECT_NEAR(AngleNormalize360(ps.viewangles[1]), 30.0f, 1e-3f);
    EXPECT_NEAR(ps.viewangles[2], 0.0f, 1e-3f);
}

// The signs cross over. Looking up is negative pitch and looking left is positive yaw, so 15 up
// gives a minimum pitch of -15, 25 down a maximum of 25, 60 right a minimum yaw of -60 and 45 left
// a maximum of 45.
TEST_F(VehSeatsTest, TheDriversViewLimitsAreTheTurretsSpansWhenTheDefinitionClampsThem)
{
    struct Case
    {
        const char* what;
        int clamp;
        std::array<float, 2> min, max; // pitch, yaw
    };
    const Case cases[] = {
        {"free", 0, {-180, -180}, {180, 180}},
        {"clamped to the turret", 1, {-15, -60}, {25, 45}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The definition is filled in before the player links, because linking is what copies the
        // limits to his client.
        info_->turretClampPlayerView = c.clamp;
        info_->turretVertSpanUp = 15;
        info_->turretVertSpanDown = 25;
        info_->turretHorizSpanLeft = 45;
        info_->turretHorizSpanRight = 60;
        gentity_s* vehicle = Vehicle();
        Link(vehicle, player0(), VEH_POS_DRIVER);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(clients_[0].linkAnglesMinClamp[i], c.min[i]) << i;
            EXPECT_FLOAT_EQ(clients_[0].linkAnglesMaxClamp[i], c.max[i]) << i;
        }
        Unlink(player0());
    }
}

TEST_F(VehSeatsTest, TheVehiclesOwnerIsTheDriverOnlyAndTheOccupiedMarkGoesWithTheLastRider)
{
    struct Case
    {
        const char* what;
        bool driverLeavesFirst;
        bool ownerAfterFirst; // the driver still owns it
    };
    const Case cases[] = {
        {"the driver leaves while a gunner stays: no owner", true, false},
        {"the gunner leaves: the driver still owns it", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* vehicle = Vehicle();
        // The gunner gets in first, so ownership can't simply go to whoever was there before the
        // others.
        Link(vehicle, player1(), VEH_POS_GUNNER_1);
        Link(vehicle, player0(), VEH_POS_DRIVER);
        ASSERT_EQ(vehicle->r.ownerNum.ent(), player0());
        gentity_s* first = c.driverLeavesFirst ? player0() : player1();
        gentity_s* second = c.driverLeavesFirst ? player1() : player0();
        Unlink(first);
        EXPECT_EQ(vehicle->r.ownerNum.isDefined(), c.ownerAfterFirst);
        if (c.ownerAfterFirst)
        {
            EXPECT_EQ(vehicle->r.ownerNum.ent(), player0());
        }
        // The owner and the driven flag follow the driver, while this bit lasts until both riders
        // are out.
        EXPECT_EQ(vehicle->s.lerp.eFlags & 0x4000, 0x4000) << "someone still rides";
        EXPECT_EQ(!!(vehicle->scr_vehicle->flags & VEH_FLAG_PLAYER_DRIVEN), c.ownerAfterFirst);
        Unlink(second);
        EXPECT_EQ(vehicle->s.lerp.eFlags & 0x4000, 0);
        EXPECT_FALSE(vehicle->r.ownerNum.isDefined());
    }
}

// The run's rides: the driver's seat taken and left, however the rider came to it or went; a gunner's seat,
// or linking into one's own seat again, is no ride.
TEST_F(VehSeatsTest, ARideRunsFromTakingTheDriversSeatToLeavingIt)
{
    // begun and ended are running totals since the start of the test, not the change made by one
    // step.
    struct Step
    {
        const char* what;
        int player;
        int seat; // -1: out of the vehicle
        bool changingSeats;
        int begun;
        int ended;
    };
    const Step steps[] = {
        {"a gunner gets in", 1, VEH_POS_GUNNER_1, false, 0, 0},
        {"the driver gets in", 0, VEH_POS_DRIVER, false, 1, 0},
        {"the driver links into his own seat again", 0, VEH_POS_DRIVER, false, 1, 0},
        {"the gunner gets out", 1, -1, false, 1, 0},
        {"the driver gets out", 0, -1, false, 1, 1},
        {"a passenger gets in", 0, VEH_POS_PASSENGER_1, false, 1, 1},
        {"he leaves his seat for another", 0, -1, true, 1, 1},
        {"the driver's", 0, VEH_POS_DRIVER, true, 2, 1},
        {"and leaves it for another", 0, -1, true, 2, 2},
    };
    gentity_s* vehicle = Vehicle();
    // The counters are global and keep what earlier tests added, so the test works with
    // differences from this copy.
    const VehRunCounts before = veh_runCounts;
    // A step starts from the seats the previous one left, so the steps can't be reordered or run
    // alone.
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        gentity_s* player = s.player ? player1() : player0();
        // Calls the game directly instead of through Link and Unlink, because those pass false for
        // the seat change and some steps need true.
        const CaughtComError e = CatchComError(
            [&]
            {
                if (s.seat < 0)
                    VEH_UnlinkPlayer(player, s.changingSeats, "test");
                else
                    VEH_LinkPlayer(vehicle, player, s.seat, s.changingSeats);
            });
        ASSERT_FALSE(e.raised) << e.message;
        EXPECT_EQ(veh_runCounts.ridesBegun - before.ridesBegun, s.begun);
        EXPECT_EQ(veh_runCounts.ridesEnded - before.ridesEnded, s.ended);
    }
}

// Linking normally moves the player to the seat's bone and notifies. Here he is first put 500
// units away while still seated, so staying there with an empty log shows that the second call did
// neither.
TEST_F(VehSeatsTest, LinkingIntoOnesOwnSeatAgainDoesNothing)
{
    gentity_s* vehicle = Vehicle();
    WatchSeats(player0(), vehicle);
    Link(vehicle, player0(), VEH_POS_DRIVER);
    ASSERT_EQ(TakeLog().size(), 2u);
    Stand(player0(), {0, 500, 0});
    Link(vehicle, player0(), VEH_POS_DRIVER);
    EXPECT_TRUE(TakeLog().empty());
    ExpectVec(player0()->r.currentOrigin, {0, 500, 1});
}

// The entry points are tried left, right, back, and the first with room for the player is taken.
// At (200, 300, 0) the left one, (0, 60, 20), is (200, 360, 20), and he stands 1 above it. The
// roof is the vehicle's own position at height 60, plus 1.
TEST_F(VehSeatsTest, ThePlayerGetsOutAtTheFirstClearEntryPointElseOnTheRoof)
{
    struct Case
    {
        const char* what;
        const char* model;
        std::vector<int> blocked; // entry points with a crate on their way out
        V3 at;
    };
    // The vehicle stands at (200, 300, 0); its entry points at (0, 60), (0, -60) and (-130, 0) of it.
    const Case cases[] = {
        {"the left one", "seat_vehicle", {}, {200, 360, 21}},
        {"the left one blocked", "seat_vehicle", {0}, {200, 240, 21}},
        {"the left and right ones blocked", "seat_vehicle", {0, 1}, {70, 300, 21}},
        {"every one blocked: the roof", "seat_vehicle", {0, 1, 2}, {200, 300, 61}},
        {"a model without entry points: the roof", "seat_vehicle_closed", {}, {200, 300, 61}},
    };
    // Indexed by entry point, so crate i stands in the way of entry point i. A crate reaches 20 to
    // each side of its centre at z 40, filling heights 20 to 60 right where the player would come
    // down.
    const V3 crates[] = {{200, 360, 40}, {200, 240, 40}, {70, 300, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* vehicle = Vehicle(c.model, {200, 300, 0});
        std::vector<gentity_s*> placed;
        for (int i : c.blocked)
        {
            gentity_s* crate = Spawn("script_model");
            G_SetOrigin(crate, crates[i].data());
            for (int k = 0; k < 3; ++k)
            {
                crate->r.mins[k] = -20.0f;
                crate->r.maxs[k] = 20.0f;
            }
            crate->r.contents = CONTENTS_SOLID;
            // Linked after its box and contents are set, so the exit traces meet the finished
            // crate.
            SV_LinkEntity(crate);
            placed.push_back(crate);
        }
        Link(vehicle, player0(), VEH_POS_DRIVER);
        Unlink(player0());
        ExpectVec(player0()->r.currentOrigin, c.at);
        // Crates and vehicle are removed, as the next case uses the same spot and would find its
        // ways out still blocked.
        for (gentity_s* crate : placed)
            G_FreeEntity(crate);
        G_FreeEntity(vehicle);
    }
}

TEST_F(VehSeatsTest, TheRefusalsAndTheirTexts)
{
    gentity_s* vehicle = Vehicle();
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    // With this definition seat 3 exists, so the refusal comes from the bone missing in the model
    // and not from the seat being absent.
    Define(1, 9, 4); // gunners 3 and 4 have no bone in the model
    // The words around the seats read as player 0 sitting there: a seat outside 0..9 must not be read.
    veh->turretHitNum = player0()->s.number;
    // A float of zero has all bits clear, which read as an entity number is 0, player 0.
    veh->forcedMaterialSpeed = 0.0f;
    struct Case
    {
        const char* what;
        int seat;
        const char* message;
    };
    const Case cases[] = {
        {"seat -1", -1, "VEH_LinkPlayer: No valid seat to attach player too\n"},
        {"seat 10", 10, "VEH_LinkPlayer: No valid seat to attach player too\n"},
        {"a seat without its bone", 3,
         "VEH_LinkPlayer: Trying to use vehicle without a bone [tag_gunner3] \n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_COM_ERROR(ERR_DROP, c.message, VEH_LinkPlayer(vehicle, player0(), c.seat, false));
        // A refused link must leave the player unmarked, or the next attempt would be refused for
        // already being in a vehicle.
        EXPECT_EQ(clients_[0].ps.eFlags & EF_VEHICLE_ACTIVE, 0);
    }

    // With the second player driving, three more refusals can be told apart: a taken seat, a
    // player who is already seated, and a player who has an owner without being in a vehicle.
    Link(vehicle, player1(), VEH_POS_DRIVER);
    EXPECT_COM_ERROR(ERR_DROP,
                     "VEH_LinkPlayer: Trying to get in seat [tag_player] that is already occupied\n",
                     VEH_LinkPlayer(vehicle, player0(), VEH_POS_DRIVER, false));
    EXPECT_COM_ERROR(ERR_DROP, "VEH_LinkPlayer: Player is already using a vehicle\n",
                     VEH_LinkPlayer(vehicle, player1(), VEH_POS_GUNNER_1, false));
    player0()->r.ownerNum.setEnt(player1());
    EXPECT_COM_ERROR(ERR_DROP, "VEH_LinkPlayer: Player already has an owner\n",
                     VEH_LinkPlayer(vehicle, player0(), VEH_POS_GUNNER_1, false));
    player0()->r.ownerNum.setEnt(nullptr);

    // A dead player only earns a warning.
    player0()->health = 0;
    // Emptied first, so the warning found below was printed by this call. Link also asserts that
    // no error is raised, which is what makes it a mere warning.
    ClearPrintHistory();
    Link(vehicle, player0(), VEH_POS_GUNNER_1);
    EXPECT_NE(PrintHistory().find("Attempted to link a dead player to a vehicle!\n"), std::string::npos);
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(veh, 1), ENTITYNUM_NONE);
    EXPECT_EQ(clients_[0].ps.eFlags & EF_VEHICLE_ACTIVE, 0);
    player0()->health = 100;

    playerState_s& ps = clients_[0].ps;
    EXPECT_COM_ERROR(ERR_DROP,
                     "VEH_UnlinkPlayer: Player is not using a vehicle or turret attached to vehicle\n",
                     VEH_UnlinkPlayer(player0(), false, "test"));
    // The checks in VEH_UnlinkPlayer are met one at a time: first he gets the vehicle mark, then
    // an owner, and the error moves on to the next unmet condition.
    ps.eFlags |= EF_VEHICLE_ACTIVE;
    EXPECT_COM_ERROR(ERR_DROP, "VEH_UnlinkPlayer: Player doesn't has an owner.\n",
                     VEH_UnlinkPlayer(player0(), false, "test"));
    player0()->r.ownerNum.setEnt(vehicle);
    EXPECT_COM_ERROR(ERR_DROP, "VEH_UnlinkPlayer: Player is not in a vehicle seat\n",
                     VEH_UnlinkPlayer(player0(), false, "test"));
    // The state is the one that just raised the missing-seat error, with this flag added. The call
    // must now return quietly and leave the vehicle mark in place.
    ps.eFlags |= EF_TURRET_DUCK;
    const CaughtComError onTurret = CatchComError([&] { VEH_UnlinkPlayer(player0(), false, "test"); });
    EXPECT_FALSE(onTurret.raised) << "a player held by a turret is left alone: " << onTurret.message;
    EXPECT_EQ(ps.eFlags & EF_VEHICLE_ACTIVE, EF_VEHICLE_ACTIVE);
}

TEST_F(VehSeatsTest, TheEndOfASeatAnimation)
{
    gentity_s* vehicle = Vehicle();
    gentity_s* player = player0();
    playerState_s& ps = clients_[0].ps;
    WatchSeats(player, vehicle);
    Link(vehicle, player, VEH_POS_DRIVER);
    // Throws away the two lines from getting in, so the later checks see just what the animation's
    // end causes.
    TakeLog();

    // The enter animation running: the player is already seated, so only its marks go.
    ps.eFlags |= EF_VEHICLE_TRANSITION;
    ps.vehicleAnimStage = 3;
    ps.vehicleAnimBoneIndex = 4;
    // Neither a running animation nor the end of one stage may change anything, so the stage must
    // still be 3 after both calls.
    G_VehicleFinishedAnimating(player, PMOVE_VEH_ANIM_STATE_PLAYING);
    G_VehicleFinishedAnimating(player, PMOVE_VEH_ANIM_STATE_END_STAGE);
    EXPECT_EQ(ps.vehicleAnimStage, 3) << "only a completed animation acts";
    G_VehicleFinishedAnimating(player, PMOVE_VEH_ANIM_STATE_COMPLETE);
    EXPECT_EQ(ps.eFlags & EF_VEHICLE_TRANSITION, 0);
    EXPECT_EQ(ps.vehicleAnimStage, 0);
    EXPECT_EQ(ps.vehicleAnimBoneIndex, 0);
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(vehicle->scr_vehicle, 0), player->s.number);
    EXPECT_TRUE(TakeLog().empty());

    // The exit animation: out when it completes.
    ps.eFlags |= EF_VEHICLE_TRANSITION;
    ps.vehicleAnimStage = 8;
    G_VehicleFinishedAnimating(player, PMOVE_VEH_ANIM_STATE_COMPLETE);
    // Leaving clears the vehicle mark as well as the transition mark, whereas the end of the enter
    // animation cleared the transition alone.
    EXPECT_EQ(ps.eFlags & (EF_VEHICLE_ACTIVE | EF_VEHICLE_TRANSITION), 0);
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(vehicle->scr_vehicle, 0), ENTITYNUM_NONE);
    // One line from the player and one from the vehicle: an exit through the animation notifies
    // like a direct one.
    EXPECT_EQ(TakeLog().size(), 2u);
}

// A side matches when the cosine of the angle between its axis and the player's direction is above
// the definition's value. At 40 degrees that is 0.766, above 0.7071, so the front matches; at 50
// it is 0.643 and does not. The same 50 degrees are 40 off the left axis, which matches once the
// left side is opened.
TEST_F(VehSeatsTest, TheMantleSideFollowsTheVehiclesAxesAndTheDefinitionsCosines)
{
    struct Case
    {
        const char* what;
        float yaw;     // of the vehicle
        float bearing; // of the player from the vehicle, degrees from its forward axis towards its left
        std::array<float, 4> cosines; // front, back, left, right
        int side;
    };
    const float c45 = 0.7071f;
    const Case cases[] = {
        {"40 degrees off the front", 0, 40, {c45, 1, 1, 1}, MANTLE_ANGLE_FRONT},
        {"50 degrees off the front", 0, 50, {c45, 1, 1, 1}, MANTLE_ANGLE_MAX},
        {"50 degrees off the front, the left side wide", 0, 50, {c45, 1, c45, 1}, MANTLE_ANGLE_LEFT},
        {"50 degrees to the right", 0, -50, {c45, 1, 1, c45}, MANTLE_ANGLE_RIGHT},
        {"behind", 0, 180, {c45, c45, 1, 1}, MANTLE_ANGLE_BACK},
        {"the front of a vehicle turned 90", 90, 40, {c45, 1, 1, 1}, MANTLE_ANGLE_FRONT},
        {"every side closed", 0, 0, {1, 1, 1, 1}, MANTLE_ANGLE_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* vehicle = Vehicle("seat_vehicle", {0, 0, 0}, c.yaw);
        // The cosines can be changed after the vehicle is made, since they are read when the side
        // is asked for.
        for (int i = 0; i < 4; ++i)
            info_->mantleAngles[i] = c.cosines[i];
        // The bearing is relative to the vehicle, so its yaw is added: yaw 90 and bearing 40 place
        // the player at 130 degrees in the world and still in front.
        const float a = (c.yaw + c.bearing) * 3.14159265f / 180.0f;
        Stand(player0(), {300.0f * cosf(a), 300.0f * sinf(a), 0});
        EXPECT_EQ(G_GetPlayerVehicleMantlePoint(vehicle, player0()), c.side);
        G_FreeEntity(vehicle);
    }
}

// The hint is that of the seat the player would get. Filling the seats in order walks through the
// texts: driver, gunner with a hinted weapon, gunner without a weapon, passenger, and finally -1
// for no hint. The player stays 79 units from the left entry point, within reach.
TEST_F(VehSeatsTest, TheUseHintFollowsTheSeatTheWeaponAndTheMantleFlag)
{
    gentity_s* vehicle = Vehicle();
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    Stand(player0(), {0, 139, 0});
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_USEVEHICLE"));
    vehicle->s.weapon = 2;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), 7) << "the turret weapon's own hint";
    vehicle->s.weapon = 1;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_USEVEHICLE"))
        << "a weapon without a hint";
    // The number only has to differ from the none value to make the seat taken.
    veh->seats[0]._occupantEntNum = 9;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), 7) << "gunner 1 has the hinted weapon";
    veh->seats[1]._occupantEntNum = 9;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_USEVEHICLEGUNNER"));
    veh->seats[2]._occupantEntNum = 9;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_RIDEVEHICLE"));
    for (int seat : {5, 6, 7})
        veh->seats[seat]._occupantEntNum = 9;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), -1) << "full";
    for (VehicleSeat& s : veh->seats)
        s._occupantEntNum = ENTITYNUM_NONE;

    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture and get both
        // entities as arguments.
        void (*spoil)(gentity_s* vehicle, gentity_s* player);
    };
    const Case refusals[] = {
        {"a wrecked vehicle", [](gentity_s* v, gentity_s*) { v->health = 0; }},
        {"no use contents", [](gentity_s* v, gentity_s*) { v->r.contents &= ~0x200000; }},
        {"a player under water", [](gentity_s*, gentity_s* p) { p->client->ps.waterlevel = 3; }},
        {"a player with an owner", [](gentity_s* v, gentity_s* p) { p->r.ownerNum.setEnt(v); }},
        {"a player in a vehicle",
         [](gentity_s*, gentity_s* p) { p->client->ps.eFlags |= EF_VEHICLE_ACTIVE; }},
    };
    for (const Case& c : refusals)
    {
        SCOPED_TRACE(c.what);
        // A new vehicle for each refusal, so the damage done to one doesn't carry over. The player
        // is shared, and so his changes are undone after the check.
        gentity_s* v = Vehicle();
        Stand(player0(), {0, 139, 0});
        c.spoil(v, player0());
        EXPECT_EQ(G_IsVehicleUsable(v, player0()), -1);
        player0()->r.ownerNum.setEnt(nullptr);
        clients_[0].ps.waterlevel = 0;
        clients_[0].ps.eFlags = 0;
    }

    // Mantling: the hint at a side, nothing elsewhere; the vehicle entity's own team still rides it.
    veh->flags |= VEH_FLAG_MANTLE_ENABLED;
    // Opens the left side, where the player stands straight along the axis with a cosine of 1. The
    // other three sides remain closed, so moving him to the front gives no hint.
    info_->mantleAngles[2] = 0.7071f; // left
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_MANTLEVEHICLE"));
    Stand(player0(), {300, 0, 0});
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), -1);
    Stand(player0(), {0, 139, 0});
    // With mantling still enabled, a team shared by player and vehicle brings back the ordinary
    // seat hint.
    player0()->team = vehicle->team = 2;
    EXPECT_EQ(G_IsVehicleUsable(vehicle, player0()), Hint("PLATFORM_USEVEHICLE"));
    player0()->team = 0;
    vehicle->team = 0;
}

// The trigger notify carries the user and a second argument: the side's name on a mantle vehicle,
// undefined on another. Calling Player_UseEntity directly lets the player act from 300 units away,
// beyond the reach for a seat.
TEST_F(VehSeatsTest, UsingAMantleVehicleTellsItTheSideAndUsingAnotherRunsItsUseCallback)
{
    gentity_s* vehicle = Vehicle();
    const int main = LoadLevel(R"(
main()
{
    for (;;)
    {
        self waittill("trigger", a, b);
        record("trigger", a, b);
    }
}
)")[0];
    Scr_TestLog().clear();
    RunOn(vehicle, main);
    vehicle->scr_vehicle->flags |= VEH_FLAG_MANTLE_ENABLED;
    // Just the right side is open, so the player on the left gets "invalid"; the vehicle is
    // notified in both cases.
    info_->mantleAngles[3] = 0.7071f; // right
    struct Case
    {
        const char* what;
        V3 at;
        const char* side;
    };
    const Case cases[] = {
        {"at the right side", {0, -300, 0}, "right"},
        {"at no side", {0, 300, 0}, "invalid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stand(player0(), c.at);
        Player_UseEntity(player0(), vehicle);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"trigger " + EntText(player0()) + " " + c.side});
        EXPECT_EQ(clients_[0].ps.eFlags & EF_VEHICLE_ACTIVE, 0) << "mantling seats no one";
    }

    // Without mantling the use callback seats the player, and using the vehicle again takes him out.
    vehicle->scr_vehicle->flags &= ~VEH_FLAG_MANTLE_ENABLED;
    // The entity was made by hand, so it is given the vehicle handler here; that is what supplies
    // the use callback that seats the player.
    vehicle->handler = EH_VEHICLE;
    Stand(player0(), {0, 139, 0});
    Player_UseEntity(player0(), vehicle);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"trigger " + EntText(player0()) + " undefined"});
    EXPECT_EQ(G_GetVehicleSeatPlayerOccupies(vehicle, player0()), VEH_POS_DRIVER);
    // The same call now does the opposite, because the player is found to be riding already.
    Player_UseEntity(player0(), vehicle);
    EXPECT_EQ(G_GetVehicleSeatPlayerOccupies(vehicle, player0()), -1);
    EXPECT_EQ(clients_[0].ps.eFlags & EF_VEHICLE_ACTIVE, 0);
}

// The weapon comes from the names in the definition: "seat_cannon" is index 1 and "seat_mg" index
// 2. Gunner 2 has no weapon name, seat 5 is a passenger, and seats 3 and 9 don't exist, so these
// give 0.
TEST_F(VehSeatsTest, SeatWeaponsAndTheMuzzleTheyFireFrom)
{
    gentity_s* vehicle = Vehicle("seat_vehicle", {0, 0, 0}, 90.0f);
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    struct Case
    {
        int seat;
        int weapon;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{5, 0}, Case{3, 0}, Case{9, 0}})
    {
        EXPECT_EQ(VEH_GetSeatWeaponIndex(vehicle, c.seat), c.weapon) << "seat " << c.seat;
        EXPECT_EQ(VEH_SeatHasWeapon(vehicle, c.seat), c.weapon != 0) << "seat " << c.seat;
    }

    struct Muzzle
    {
        const char* what;
        int seat;
        int turretFlags, fireBarrel;
        bool fires;
        V3 origin;
    };
    // The points are the flash bones turned by 90 degrees: (120, 0, 60) becomes (0, 120, 60) and
    // (120, 10, 60) becomes (-10, 120, 60). With flag 0x2 set the two flashes alternate by barrel,
    // barrel 0 giving the second and barrel 1 the first; without it the first is used.
    const Muzzle muzzles[] = {
        {"the main flash", 0, 0, 0, true, {0, 120, 60}},
        {"the second main flash on barrel 0", 0, 0x2, 0, true, {-10, 120, 60}},
        {"the first main flash on barrel 1", 0, 0x2, 1, true, {0, 120, 60}},
        {"the gunner's flash", 1, 0, 0, true, {20, 10, 60}},
        {"the gunner's second flash", 1, 0x2, 0, true, {30, 10, 60}},
        {"a seat without a weapon", 5, 0, 0, false, {}},
    };
    for (const Muzzle& m : muzzles)
    {
        SCOPED_TRACE(m.what);
        VehicleTurret& turret = m.seat == 0 ? veh->turret : veh->gunnerTurrets[m.seat - 1];
        turret.flags = m.turretFlags;
        turret.fireBarrel = m.fireBarrel;
        float origin[3] = {}, angles[3] = {};
        ASSERT_EQ(VEH_GetSeatFiringOriginAngles(vehicle, m.seat, origin, angles), m.fires);
        if (!m.fires)
            continue;
        ExpectVec(origin, m.origin);
        ExpectVec(angles, {0, 90, 0});
    }
    // -1 marks a bone the model lacks. The flags are cleared as well, since the last driver case
    // left the alternating bit set.
    veh->boneIndex.flash[0] = -1;
    veh->turret.flags = 0;
    float origin[3], angles[3];
    EXPECT_FALSE(VEH_GetSeatFiringOriginAngles(vehicle, 0, origin, angles)) << "no flash bone";
}

TEST_F(VehSeatsTest, SeatRecordsOutsideTheTableAndEntitiesWithoutAVehicle)
{
    gentity_s* vehicle = Vehicle();
    scr_vehicle_s* veh = vehicle->scr_vehicle;
    EXPECT_EQ(VEH_GetSeat(veh, -1), nullptr);
    EXPECT_EQ(VEH_GetSeat(veh, 10), nullptr);
    EXPECT_EQ(VEH_GetSeat(veh, 9), &veh->seats[9]);
    EXPECT_EQ(VEH_GetSeatOccupantEntNum(veh, 10), ENTITYNUM_NONE);
    // Setting an occupant returns the one who was there before, so the second call gives back 12.
    // Seat 4 doesn't exist in this definition, which shows that the record itself is checked by
    // index alone.
    EXPECT_EQ(VEH_SetSeatOccupantEntNum(veh, 4, 12), ENTITYNUM_NONE);
    EXPECT_EQ(VEH_SetSeatOccupantEntNum(veh, 4, 13), 12);
    EXPECT_TRUE(G_IsVehicleSeatOccupied(vehicle, 4));
    VEH_InitSeat(veh, 4);
    EXPECT_FALSE(G_IsVehicleSeatOccupied(vehicle, 4));
    // Asking about an entity without a vehicle gives -1 here, while VEH_GetSeatOccupantEntity
    // reports an object error for the same mistake.
    EXPECT_EQ(G_GetVehicleSeatPlayerOccupies(player0(), player1()), -1) << "not a vehicle";

    // The object errors, taken as the debugger's evaluation takes them: reported, then the call goes on.
    gScrVarPub[SV].evaluate = true;
    for (int seat : {-1, 10})
    {
        // Cleared before each call, so the text checked afterwards must come from that call and
        // not from the previous seat.
        gScrVarPub[SV].error_message = nullptr;
        EXPECT_EQ(VEH_SetSeatOccupantEntNum(veh, seat, 3), ENTITYNUM_NONE);
        ASSERT_NE(gScrVarPub[SV].error_message, nullptr);
        EXPECT_STREQ(gScrVarPub[SV].error_message,
                     "VEH_SetSeatOccupantEntNum(): Invalid vehicle/seat specification")
            << "seat " << seat;
    }
    gScrVarPub[SV].error_message = nullptr;
    EXPECT_EQ(VEH_GetSeatOccupantEntity(player0(), 0), nullptr);
    ASSERT_NE(gScrVarPub[SV].error_message, nullptr);
    EXPECT_STREQ(gScrVarPub[SV].error_message, "VEH_GetSeat(): Entity not a vehicle");
    // This is global script state: left on, later script errors would be stored instead of raised.
    gScrVarPub[SV].evaluate = false;
    gScrVarPub[SV].error_message = nullptr;

    // The function sets its two bits on an entity that has no vehicle record at all.
    gentity_s* crate = Spawn("script_model");
    G_MakeVehicleUsable(crate);
    EXPECT_EQ(crate->spawnflags & 0x1, 0x1);
    EXPECT_EQ(crate->r.contents & 0x200000, 0x200000);
}
} // namespace
