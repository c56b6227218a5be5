// Friendly, enemy and vehicle markers on the compass: the firing ping's overlay and fade, the 800 ms life
// of a record, enemies only while their ping fades, the player slot, bearings and the rim, vehicle kinds,
// the reuse of vehicle records and pings cancelled after a restored save.
#include "hud_compass_fixture.h"

#include "cgame/cg_event.h"
#include "game/g_dvars.h"
#include "hud/hud_client.h"
#include "vehicle/veh_info.h"

#include <memory>

namespace
{
// The rim of the compass at size 1, in virtual units from its centre.
constexpr float RIM = 43.75f;
constexpr float CX = 250.0f; // the centre of the fixture's 100 x 100 item at (200, 200)
constexpr float CY = 250.0f;

class CompassActorsTest : public HudCompassTest
{
  protected:
    // Fires a weapon from an entity at its own position, as the fire events ping.
    void Fire(centity_s& cent, int msec = 200)
    {
        CG_CompassAddWeaponPingInfo(0, &cent, cent.pose.origin, msec);
    }
    std::vector<std::string> Actors()
    {
        cg().compassFadeTime = cg().time;
        return Layer(CG_PLAYER_COMPASS_ACTORS);
    }
};
} // namespace

TEST_F(CompassActorsTest, AFriendlysPingHidesItsIconThenFadesOverIt)
{
    centity_s& friendly = SeeActor(100, 3, TEAM_ALLIES, 1000.0f, 0.0f);
    const int shot = cg().time;
    Fire(friendly);
    const struct
    {
        int after;
        bool overlay;
        float overlayAlpha;
        bool base;
    } cases[] = {
        {100, true, 1.0f, false}, // full strength for 200 ms: the overlay replaces the icon
        {400, true, 0.9f, true},  // fading over 2 s: the icon shows under it
        {2201, false, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        cg().time = shot + c.after;
        SeeActor(100, 3, TEAM_ALLIES, 1000.0f, 0.0f);
        const std::vector<std::string> log = Actors();
        const auto overlay = PicsOf(log, "compassping_friendlyfiring");
        const auto base = PicsOf(log, "item_material");
        ASSERT_EQ(overlay.size(), c.overlay ? 1u : 0u) << c.after;
        if (c.overlay)
        {
            EXPECT_COLOR_BYTE_NEAR(overlay[0].rgba[3], c.overlayAlpha, 1e-3f) << c.after;
        }
        EXPECT_EQ(base.size(), c.base ? 1u : 0u) << c.after;
    }
}

TEST_F(CompassActorsTest, RecordsLiveFor800MsButAnEnemyStaysWhileItsPingFades)
{
    SeeActor(100, 1, TEAM_ALLIES, 500.0f, 0.0f);
    centity_s& enemy = SeeActor(101, 2, TEAM_AXIS, 0.0f, 500.0f);
    SeeActor(102, 4, TEAM_AXIS, -500.0f, 0.0f); // never fires
    const int seen = cg().time;
    cg().time = seen + 800;
    EXPECT_EQ(PicsOf(Actors(), "item_material").size(), 1u);
    EXPECT_TRUE(PicsOf(Actors(), "compassping_enemyfiring").empty()); // an enemy without a ping
    Fire(enemy);
    cg().time = seen + 801;
    std::vector<std::string> log = Actors();
    EXPECT_TRUE(PicsOf(log, "item_material").empty());
    ASSERT_EQ(PicsOf(log, "compassping_enemyfiring").size(), 1u);
    // Long after its last refresh, still marked where it fired, until its ping has faded.
    cg().time = seen + 800 + 200 + 1900;
    log = Actors();
    ASSERT_EQ(PicsOf(log, "compassping_enemyfiring").size(), 1u);
    EXPECT_NEAR(PicsOf(log, "compassping_enemyfiring")[0].CentreX(), CX - RIM * 500.0f / 3500.0f, 0.05f);
    Dvar_SetBoolByName("compassShowEnemies", false);
    EXPECT_TRUE(PicsOf(Actors(), "compassping_enemyfiring").empty());
    Dvar_SetBoolByName("compassShowEnemies", true);
    cg().time = seen + 800 + 200 + 2001;
    EXPECT_TRUE(PicsOf(Actors(), "compassping_enemyfiring").empty());
}

TEST_F(CompassActorsTest, MarkersSitAtTheirBearingAndStopAtTheRim)
{
    const struct
    {
        float x, y;
        float cx, cy;
    } cases[] = {
        {3500.0f, 0.0f, CX, CY - RIM},         // straight ahead, on the rim
        {0.0f, 9000.0f, CX - RIM, CY},         // to the left, beyond the range
        {0.0f, -1750.0f, CX + 0.5f * RIM, CY}, // to the right, halfway out
        {-2000.0f, -2000.0f, CX + RIM * 2000.0f / 3500.0f, CY + RIM * 2000.0f / 3500.0f}, // behind right
    };
    for (const auto& c : cases)
    {
        CG_ClearCompassPingData();
        SeeActor(100, 0, TEAM_ALLIES, c.x, c.y);
        const auto pics = PicsOf(Actors(), "item_material");
        ASSERT_EQ(pics.size(), 1u) << c.x << " " << c.y;
        EXPECT_NEAR(pics[0].CentreX(), c.cx, 0.05f) << c.x << " " << c.y;
        EXPECT_NEAR(pics[0].CentreY(), c.cy, 0.05f) << c.x << " " << c.y;
        EXPECT_NEAR(pics[0].Width(), 10.0f, 1e-3f); // the friendly size at compass size 1
    }
}

TEST_F(CompassActorsTest, EqualRangesPutEveryMarkerAtTheCentre)
{
    Dvar_SetFloatByName("compassMinRange", 3500.0f);
    SeeActor(100, 0, TEAM_ALLIES, 0.0f, 1000.0f);
    SeeVehicle(200, 4, 1000.0f, 1000.0f);
    const auto friendly = PicsOf(Actors(), "item_material");
    const auto vehicle = PicsOf(Layer(CG_PLAYER_COMPASS_HELICOPTERS), "item_material");
    ASSERT_EQ(friendly.size(), 1u);
    ASSERT_EQ(vehicle.size(), 1u);
    for (const LoggedPic& pic : {friendly[0], vehicle[0]})
    {
        EXPECT_FLOAT_EQ(pic.CentreX(), CX);
        EXPECT_FLOAT_EQ(pic.CentreY(), CY);
    }
}

TEST_F(CompassActorsTest, OnlyAPlayerWithAClientTableEntryThatIsNotTheLocalPlayerHasARecord)
{
    cg().nextSnap->ps.clientNum = 5; // the local player is someone else than client 0
    for (int number : {0, 3, 5})
    {
        centity_s& player = Ent(number);
        player.nextState.eType = ET_PLAYER;
        player.pose.origin[0] = 1000.0f;
        CG_CompassUpdateActorInfo(0, number);
        Fire(player); // also no record for 3 (no table entry) or 5 (the local player)
    }
    const std::vector<std::string> log = Actors();
    ASSERT_EQ(PicsOf(log, "objective_coop").size(), 1u); // client 0, in slot 32
    EXPECT_COLOR_BYTE(PicsOf(log, "objective_coop")[0].rgba[3], 1.0f);
    EXPECT_TRUE(PicsOf(log, "item_material").empty()); // the opaque overlay replaces the icon
    EXPECT_TRUE(PicsOf(log, "compassping_friendlyfiring").empty());

    cg().nextSnap->ps.clientNum = 0;
    CG_ClearCompassPingData();
    centity_s& self = Ent(0);
    CG_CompassUpdateActorInfo(0, 0);
    Fire(self);
    EXPECT_TRUE(Actors().empty());
}

TEST_F(CompassActorsTest, PingsOfNeutralsDeadAndCorpsesRecordNothing)
{
    for (team_t team : {TEAM_NEUTRAL, TEAM_DEAD})
    {
        CG_ClearCompassPingData();
        centity_s& actor = SeeActor(100, 6, team, 0.0f, 700.0f);
        Fire(actor);
        EXPECT_TRUE(PicsOf(Actors(), "compassping_friendlyfiring").empty()) << team;
    }
    CG_ClearCompassPingData();
    centity_s& corpse = SeeActor(100, 6, TEAM_AXIS, 0.0f, 700.0f);
    corpse.nextState.eType = ET_ACTOR_CORPSE;
    Fire(corpse);
    EXPECT_TRUE(PicsOf(Actors(), "compassping_enemyfiring").empty());
    // An actor index outside the table records nothing.
    centity_s& stray = SeeActor(101, 0, TEAM_ALLIES, 0.0f, 700.0f);
    CG_ClearCompassPingData();
    stray.nextState.lerp.u.actor.index = 32;
    CG_CompassUpdateActorInfo(0, 101);
    Fire(stray);
    EXPECT_TRUE(Actors().empty());
}

TEST_F(CompassActorsTest, ARestoredSaveCancelsPingsThatLieAfterItsTime)
{
    centity_s& enemy = SeeActor(101, 2, TEAM_AXIS, 0.0f, 500.0f);
    Fire(enemy, 5000);
    CG_ResetCompassActorMarkers(0, cg().time + 4999);
    EXPECT_TRUE(PicsOf(Actors(), "compassping_enemyfiring").empty());
    Fire(enemy, 5000);
    CG_ResetCompassActorMarkers(0, cg().time + 5000);
    EXPECT_EQ(PicsOf(Actors(), "compassping_enemyfiring").size(), 1u);
}

TEST_F(CompassActorsTest, VehiclesDrawByTheirKindAndAtTheWorldOriginOnTheRim)
{
    SeeVehicle(200, 1, 3500.0f, 0.0f);
    SeeVehicle(201, 4, 0.5f, 0.5f); // within a unit of the origin: on the rim, toward its vector
    SeeVehicle(202, 6, 0.0f, 1000.0f).nextState.lerp.u.vehicle.drawOnCompass = 2;
    CG_CompassUpdateVehicleInfo(0, 202); // asks not to be drawn
    const auto tanks = PicsOf(Layer(CG_PLAYER_COMPASS_TANKS), "item_material");
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_NEAR(tanks[0].CentreY(), CY - RIM, 0.05f);
    EXPECT_NEAR(tanks[0].Width(), 25.0f, 1e-3f);
    cg().refdef.vieworg[0] = 2000.0f; // the rim placement ignores where the player stands
    const auto helicopters = PicsOf(Layer(CG_PLAYER_COMPASS_HELICOPTERS), "item_material");
    ASSERT_EQ(helicopters.size(), 1u);
    EXPECT_NEAR(helicopters[0].CentreX(), CX - RIM * 0.70710678f, 0.05f);
    EXPECT_NEAR(helicopters[0].CentreY(), CY - RIM * 0.70710678f, 0.05f);
    EXPECT_NEAR(helicopters[0].Width(), 40.0f, 1e-3f);
    EXPECT_TRUE(PicsOf(Layer(CG_PLAYER_COMPASS_AUTOMOBILES), "item_material").empty());
    EXPECT_TRUE(PicsOf(Layer(CG_PLAYER_COMPASS_PLANES), "item_material").empty());
    cg().time += 801;
    cg().compassFadeTime = cg().time;
    EXPECT_TRUE(Layer(CG_PLAYER_COMPASS_TANKS).empty());
}

TEST_F(CompassActorsTest, ANewVehicleTakesAFreeRecordThenTheOneSeenLongestAgo)
{
    CompassVehicle* records[64];
    for (int i = 0; i < 64; ++i)
    {
        records[i] = Compass_GetVehicle(0, 100 + i);
        records[i]->lastUpdate = 1000 + i;
        EXPECT_EQ(Compass_GetVehicle(0, 100 + i), records[i]); // found again
        for (int j = 0; j < i; ++j)
            ASSERT_NE(records[j], records[i]);
    }
    records[7]->lastUpdate = 5;
    records[3]->lastUpdate = 5; // equal oldest: the lower index loses its record
    CompassVehicle* reused = Compass_GetVehicle(0, 500);
    EXPECT_EQ(reused, records[3]);
    EXPECT_EQ(reused->entityNum, 500);
    EXPECT_EQ(reused->lastUpdate, 0);
    reused->lastUpdate = 2000;
    EXPECT_EQ(Compass_GetVehicle(0, 501), records[7]);
    CG_ClearCompassPingData();
    EXPECT_EQ(Compass_GetVehicle(0, 600), records[0]);
}

TEST_F(CompassActorsTest, TheTanksLeaveTheirThreeTintsOnTheirOwnKinds)
{
    SeeVehicle(200, 1, 1000.0f, 0.0f);
    SeeVehicle(201, 2, 0.0f, 1000.0f);
    SeeVehicle(202, 3, -1000.0f, 0.0f);
    float color[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    const auto tanks = PicsOf(Layer(CG_PLAYER_COMPASS_TANKS, color), "item_material");
    ASSERT_EQ(tanks.size(), 3u);
    const float tints[3][3] = {{1.0f, 1.0f, 1.0f}, {0.6f, 1.0f, 0.6f}, {1.0f, 0.6f, 0.6f}};
    const float cys[3] = {CY - RIM * 1000.0f / 3500.0f, CY, CY + RIM * 1000.0f / 3500.0f};
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_COLOR_BYTE_NEAR(tanks[i].rgba[k], tints[i][k], 1e-3f) << i;
        EXPECT_COLOR_BYTE_NEAR(tanks[i].rgba[3], 0.5f, 1e-3f);
        EXPECT_NEAR(tanks[i].CentreY(), cys[i], 0.05f) << i;
    }
    // The buffer keeps the last tint.
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.6f);
    EXPECT_FLOAT_EQ(color[2], 0.6f);
    EXPECT_FLOAT_EQ(color[3], 0.5f);
}

TEST_F(CompassActorsTest, AVehicleWithADestructibleShowsAsItsDefinitionsKind)
{
    std::unique_ptr<vehicle_info_t[]> infos = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* const savedInfos = cg_vehicleInfos;
    cg_vehicleInfos = infos.get();
    int destructible = 0; // only its presence counts
    const struct
    {
        int definitionType;
        int layer;
    } cases[] = {{0, CG_PLAYER_COMPASS_AUTOMOBILES}, {1, CG_PLAYER_COMPASS_TANKS},
                 {2, CG_PLAYER_COMPASS_PLANES},      {3, CG_PLAYER_COMPASS_TANKS},
                 {4, CG_PLAYER_COMPASS_TANKS},       {5, CG_PLAYER_COMPASS_HELICOPTERS},
                 {9, CG_PLAYER_COMPASS_TANKS}};
    for (const auto& c : cases)
    {
        CG_ClearCompassPingData();
        infos[3].type = static_cast<int16_t>(c.definitionType);
        centity_s& vehicle = SeeVehicle(200, 4, 1000.0f, 0.0f); // its own type says helicopter
        vehicle.destructible = reinterpret_cast<Destructible*>(&destructible);
        vehicle.nextState.un2.vehicleState.vehicleType = 0x70003; // the definition in the low 16 bits
        for (int layer : {CG_PLAYER_COMPASS_TANKS, CG_PLAYER_COMPASS_HELICOPTERS, CG_PLAYER_COMPASS_PLANES,
                          CG_PLAYER_COMPASS_AUTOMOBILES})
            EXPECT_EQ(PicsOf(Layer(layer), "item_material").size(), layer == c.layer ? 1u : 0u)
                << c.definitionType << " " << layer;
    }
    // A definition number outside the table counts as any other kind.
    Ent(200).nextState.un2.vehicleState.vehicleType = 0xFFFF;
    EXPECT_EQ(PicsOf(Layer(CG_PLAYER_COMPASS_TANKS), "item_material").size(), 1u);
    Ent(200).destructible = nullptr;
    cg_vehicleInfos = savedInfos;
}
