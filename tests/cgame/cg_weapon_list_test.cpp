// The client's weapon list checked against the server's config string, the weapon the player fires on a
// turret or in a vehicle seat, the scope overlay, and the turn-rate caps of vehicle and flame weapons.
#include "tests/bgame/bg_weapon_fixture.h"

#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "client/cl_local.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "game/g_configstring_index.h"
#include "hud/cg_weapon_list.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/test_support.h"
#include "vehicle/veh_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class CgWeaponListTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        for (const char* name : {"rifle", "pistol", "smg", "mg_turret", "tank_gun", "gunner_mg", "flamer"})
            Def(name);
        LoadWeapons();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        savedInfos_ = cg_vehicleInfos;
        savedInfoCount_ = cg_numVehicleInfos;
        cg_vehicleInfos = infos_;
        cg_numVehicleInfos = 2;
    }
    void TearDown() override
    {
        cg_vehicleInfos = savedInfos_;
        cg_numVehicleInfos = savedInfoCount_;
        clients = savedClients_;
        cgArray = nullptr;
        DvarTestOn<WeaponTest>::TearDown();
    }
    cg_s& cg() { return *arrays_.cg; }
    playerState_s& ps() { return cg().predictedPlayerState; }

    // The registry back to the default weapon alone.
    static void Forget()
    {
        BG_ShutdownWeaponDefFiles();
        BG_ClearWeaponDef();
    }
    CaughtComError Setup(const char* list)
    {
        Forget();
        client_->gameState = gameState_t{};
        TestCl_SetConfigString(client_->gameState, CS_WEAPONS, list);
        return CatchComError([] { CG_SetupWeaponDef(0); });
    }
    // The weapons of the server's order, registered; then the entities the player can be locked to.
    void RegisterAll()
    {
        ASSERT_FALSE(Setup("rifle pistol smg mg_turret tank_gun gunner_mg flamer").raised);
        centity_s& turret = cg_entitiesArray[0][20];
        turret.nextState.number = 20;
        turret.nextState.weapon = 4;
        centity_s& tank = cg_entitiesArray[0][30];
        tank.nextState.number = 30;
        tank.nextState.weapon = 5;
        tank.nextState.un2.vehicleState.vehicleType = 1;
        infos_[1].gunnerWeaponIndex[2] = 6;
        infos_[1].turretRotRate = 25.0f;
        ps().weapon = 1;
    }
    void Mount(int entnum, int eFlags, int seat = 0)
    {
        ps().eFlags = eFlags;
        ps().viewlocked = eFlags & EF_TURRET_ACTIVE ? PLAYERVIEWLOCK_FULL : PLAYERVIEWLOCK_NONE;
        ps().viewlocked_entNum = entnum;
        ps().vehiclePos = seat;
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    vehicle_info_t infos_[2] = {};
    vehicle_info_t* savedInfos_ = nullptr;
    int savedInfoCount_ = 0;
};

TEST_F(CgWeaponListTest, TheListRegistersInTheServersOrderOrEndsTheLevel)
{
    // Runs of blanks start no name.
    EXPECT_FALSE(Setup("rifle  pistol   smg").raised);
    EXPECT_EQ(BG_FindWeaponIndexForName("rifle"), 1u);
    EXPECT_EQ(BG_FindWeaponIndexForName("pistol"), 2u);
    EXPECT_EQ(BG_FindWeaponIndexForName("smg"), 3u);

    struct Case
    {
        const char* list;
        const char* culprit;
    };
    const Case cases[] = {
        {" rifle", ""}, // a leading blank makes the first name empty, which registers as 0
        {"", ""},       // an empty list is one empty name
    };
    for (const Case& c : cases)
    {
        const CaughtComError caught = Setup(c.list);
        EXPECT_TRUE(caught.raised) << "'" << c.list << "'";
        EXPECT_EQ(caught.code, ERR_DROP);
        EXPECT_EQ(caught.message, std::string(PLAIN_TEXT "Weapon index mismatch for '") + c.culprit + "'");
    }

    // A registry that already numbers the weapons otherwise.
    Forget();
    ASSERT_EQ(BG_GetWeaponIndexForName("pistol", nullptr), 1u);
    ASSERT_EQ(BG_GetWeaponIndexForName("rifle", nullptr), 2u);
    client_->gameState = gameState_t{};
    TestCl_SetConfigString(client_->gameState, CS_WEAPONS, "rifle pistol");
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Weapon index mismatch for 'rifle'", CG_SetupWeaponDef(0));
}

TEST_F(CgWeaponListTest, TheWeaponFiredComesFromTheSeatTheTurretOrTheHand)
{
    ASSERT_NO_FATAL_FAILURE(RegisterAll());
    struct Case
    {
        int entnum, eFlags, seat, weapon;
    };
    const Case cases[] = {
        {0, 0, 0, 1},                    // on foot: the hand-held weapon
        {20, EF_TURRET_ACTIVE, 0, 4},    // manning the turret
        {20, 0x100, 0, 4},               // either turret bit
        {30, EF_VEHICLE_ACTIVE, 0, 5},   // the driver fires the vehicle's weapon
        {30, EF_VEHICLE_ACTIVE, 3, 6},   // a gunner in seat 3 fires gunnerWeaponIndex[2]
        {30, EF_VEHICLE_ACTIVE, 2, 1},   // an unarmed gunner seat: the hand-held weapon
        {30, EF_VEHICLE_ACTIVE, 5, 1},   // a passenger in seat 5: the hand-held weapon
        {1023, EF_VEHICLE_ACTIVE, 3, 1}, // no vehicle entity
    };
    for (const Case& c : cases)
    {
        Mount(c.entnum, c.eFlags, c.seat);
        EXPECT_EQ(CG_GetPlayerWeapon(&ps(), 0), c.weapon) << c.entnum << " " << c.eFlags << " " << c.seat;
    }
    // A turret bit without a view lock has no turret weapon.
    Mount(20, EF_TURRET_ACTIVE);
    ps().viewlocked = PLAYERVIEWLOCK_NONE;
    EXPECT_EQ(CG_PlayerTurretWeaponIdx(0), 0);
    EXPECT_EQ(CG_GetPlayerWeapon(&ps(), 0), 1);
}

TEST_F(CgWeaponListTest, AScopeIsOverlayedOnAScopedTurretOnceTheClientIsActive)
{
    ASSERT_NO_FATAL_FAILURE(RegisterAll());
    Mount(20, EF_TURRET_ACTIVE);
    EXPECT_FALSE(CG_PlayerUsingScopedTurret(0));
    static int scope;
    BG_GetWeaponDef(4)->overlayMaterial = reinterpret_cast<Material*>(&scope);
    EXPECT_TRUE(CG_PlayerUsingScopedTurret(0));
    clientUIActives[0].connectionState = CA_PRIMED;
    EXPECT_FALSE(CG_ScopeIsOverlayed(0));
    clientUIActives[0].connectionState = CA_ACTIVE;
    EXPECT_TRUE(CG_ScopeIsOverlayed(0));
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    BG_GetWeaponDef(4)->overlayMaterial = nullptr;
}

TEST_F(CgWeaponListTest, VehicleWeaponsCapTheTurnAndATighterCapStands)
{
    ASSERT_NO_FATAL_FAILURE(RegisterAll());
    BG_GetWeaponDef(5)->maxTurnSpeed[0] = 30.0f;
    BG_GetWeaponDef(5)->maxTurnSpeed[1] = 40.0f;
    BG_GetWeaponDef(6)->maxTurnSpeed[0] = 20.0f; // the gunner's: one zero component caps nothing
    BG_GetWeaponDef(1)->maxTurnSpeed[0] = BG_GetWeaponDef(1)->maxTurnSpeed[1] = 10.0f;
    struct Case
    {
        int entnum, eFlags, seat;
        float yawBefore, pitch, yaw;
    };
    const Case cases[] = {
        {30, EF_VEHICLE_ACTIVE, 0, 0.0f, 30.0f, 40.0f},  // the driver's weapon
        {30, EF_VEHICLE_ACTIVE, 0, 60.0f, 30.0f, 40.0f}, // a looser cap is replaced
        {30, EF_VEHICLE_ACTIVE, 0, 45.0f, 0.0f, 45.0f},  // a tighter one stands
        {30, EF_VEHICLE_ACTIVE, 3, 0.0f, 0.0f, 0.0f},    // a zero component caps nothing
        {0, 0, 0, 0.0f, 0.0f, 0.0f},                     // on foot nothing is capped
    };
    for (const Case& c : cases)
    {
        Mount(c.entnum, c.eFlags, c.seat);
        client_->cgameMaxPitchSpeed = 0.0f;
        client_->cgameMaxYawSpeed = c.yawBefore;
        CG_ApplyWeaponTurnRateCap(0);
        EXPECT_EQ(client_->cgameMaxPitchSpeed, c.pitch) << c.seat << " " << c.yawBefore;
        EXPECT_EQ(client_->cgameMaxYawSpeed, c.yaw) << c.seat << " " << c.yawBefore;
    }
    // Locked to the player's view, the driver turns at the turret's rate.
    Dvar_SetBoolByName("vehLockTurretToPlayerView", true);
    Mount(30, EF_VEHICLE_ACTIVE, 0);
    client_->cgameMaxYawSpeed = 0.0f;
    CG_ApplyWeaponTurnRateCap(0);
    EXPECT_EQ(client_->cgameMaxPitchSpeed, 25.0f);
    EXPECT_EQ(client_->cgameMaxYawSpeed, 25.0f);
}

TEST_F(CgWeaponListTest, TheFlamethrowersCapsEaseWhileFiringAndRecoverAfter)
{
    ASSERT_NO_FATAL_FAILURE(RegisterAll());
    BG_GetWeaponDef(7)->weapClass = WEAPCLASS_GAS;
    ps().weapon = 7;
    ps().eFlags = EF_FIRING;
    CG_ApplyWeaponTurnRateCap(0);
    EXPECT_FLOAT_EQ(cg().flamethrowerYawCap, 1000.0f / 1.5f);
    EXPECT_FLOAT_EQ(cg().flamethrowerPitchCap, 1000.0f / 1.5f);
    for (int i = 0; i < 20; ++i)
        CG_ApplyWeaponTurnRateCap(0);
    EXPECT_EQ(cg().flamethrowerYawCap, 50.0f);
    EXPECT_EQ(cg().flamethrowerPitchCap, 30.0f);
    ps().eFlags = 0;
    CG_ApplyWeaponTurnRateCap(0);
    EXPECT_FLOAT_EQ(cg().flamethrowerYawCap, 75.0f);
    EXPECT_FLOAT_EQ(cg().flamethrowerPitchCap, 45.0f);
    for (int i = 0; i < 20; ++i)
        CG_ApplyWeaponTurnRateCap(0);
    EXPECT_EQ(cg().flamethrowerYawCap, 1000.0f);
    EXPECT_EQ(cg().flamethrowerPitchCap, 1000.0f);
    // The caps limit nothing by themselves.
    EXPECT_EQ(client_->cgameMaxYawSpeed, 0.0f);
}
} // namespace
