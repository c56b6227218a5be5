// Vehicle turrets and gunners: the main turret's rotation states, arcs, notifies and sounds, its heading
// kept in the world while the body turns, the gunner barrels' alternation, heat and overheating, the
// gunner weapon's late resolution, and each gunner weapon kind's shot on the server game's side.
#include "veh_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "effects/effects.h"
#include "effects/flame_local.h"
#include "game/g_entity.h"
#include "platform/wii_aim.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// These numbers index bg_weaponDefs, the fixture's defs_ and the name list in SetUp alike, so the
// three must keep the same order. Index 0 is the weapon "none", which a vehicle's info also uses
// for a gunner weapon not looked up yet.
constexpr int W_MG = 1;     // bullets, 100 ms between shots
constexpr int W_HOT_MG = 2; // bullets that overheat
constexpr int W_ROCKET = 3;
constexpr int W_FLAME = 4;
constexpr int W_GRENADE = 5;
constexpr int W_CANNON = 6;
constexpr int W_COUNT = 7;
// Both sound numbers are nonzero and differ, since a loop sound of 0 means that the loop is off.
constexpr unsigned short SND_SPIN = 7;
constexpr unsigned short SND_STOP = 9;

// A tank with two gunner seats: gunner 1 has two barrels side by side, gunner 2 one. Every bone faces +x.
VehicleTagList TurretTankTags()
{
    VehicleTagList tags = VehicleZone::TankTags();
    tags.push_back({"tag_gunner1", {0, 30, 60}});
    tags.push_back({"tag_gunner2", {0, -30, 60}});
    tags.push_back({"tag_gunner_turret1", {0, 30, 70}});
    tags.push_back({"tag_gunner_barrel1", {10, 30, 80}});
    tags.push_back({"tag_flash_gunner1", {40, 25, 80}});
    // This second flash bone is what gives gunner 1 the 0x2 flag, two barrels. Its y of 35 and the
    // first flash's 25 lie 5 units either side of the barrel bone at 30.
    tags.push_back({"tag_flash_gunner1a", {40, 35, 80}});
    tags.push_back({"tag_gunner_barrel2", {10, -30, 80}});
    tags.push_back({"tag_flash_gunner2", {40, -30, 80}});
    return tags;
}

// Main turret: 30 left, 15 right, 10 up, 5 down at 90 degrees a second (5.94 a think).
constexpr const char* kTurretTank = "VEHICLEFILE\\type\\tank\\isDrivable\\1\\numberOfSeats\\3"
                                    "\\numberOfGunners\\2\\turretWeapon\\veh_cannon"
                                    "\\turretHorizSpanLeft\\30\\turretHorizSpanRight\\15"
                                    "\\turretVertSpanUp\\10\\turretVertSpanDown\\5\\turretRotRate\\90"
                                    "\\gunnerWeapon\\veh_mg\\gunnerWeapon1\\veh_hot_mg\\gunnerRotRate\\60"
                                    "\\driverControlledGunPos\\-1";

// Puts a tank with a main turret and two gunner seats into the world, with its own small weapon
// table in place of the global one. Tests set an aim, a seat or a turret field, call one of the
// vehicle updates, then read the networked angles, the captured notifies and the entity's event
// ring. The rates work out at 66 ms a think: 90 degrees a second gives 5.94.
class VehTurretTest : public VehicleTest
{
  protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        SV_RegisterDvars();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        // Comes after the dvars are registered, since it sets one of them through its handle.
        Dvar_SetBool(sv_clientSideBullets, false);
        Flame_Init();
        savedLast_ = bg_lastParsedWeaponIndex;
        const char* names[W_COUNT] = {"none",      "veh_mg",      "veh_hot_mg", "veh_rocket",
                                      "veh_flame", "veh_grenade", "veh_cannon"};
        for (int i = 0; i < W_COUNT; ++i)
        {
            // The old pointer is kept before the slot is overwritten. The slots then point into
            // this fixture, so TearDown has to put the old ones back or the global table would
            // outlive what it points at.
            saved_[i] = bg_weaponDefs[i];
            defs_[i] = {};
            defs_[i].szInternalName = names[i];
            defs_[i].damage = 10;
            defs_[i].iFireTime = 100;
            // The gunner test further down relies on these arcs: a target at 80 degrees leaves the
            // barrel at 45.
            defs_[i].leftArc = defs_[i].rightArc = defs_[i].topArc = defs_[i].bottomArc = 45.0f;
            bg_weaponDefs[i] = &defs_[i];
        }
        // The last valid index, not the count: 7 weapons end at index 6.
        bg_lastParsedWeaponIndex = W_COUNT - 1;
        defs_[W_HOT_MG].iFireTime = 50;
        defs_[W_HOT_MG].overheatWeapon = 1;
        defs_[W_HOT_MG].overheatRate = 400.0f; // 20 a 50 ms frame
        defs_[W_HOT_MG].cooldownRate = 100.0f; // 5 a frame
        defs_[W_HOT_MG].overheatEndVal = 30.0f;
        defs_[W_ROCKET].weapType = WEAPTYPE_PROJECTILE;
        defs_[W_ROCKET].weapClass = WEAPCLASS_ROCKETLAUNCHER;
        defs_[W_FLAME].weapType = WEAPTYPE_GAS;
        defs_[W_FLAME].flameTableThirdPersonPtr = &flameTable_;
        flameTable_.flameVar_streamChunkMaxSize = 30.0f;
        flameTable_.flameVar_streamChunkStartSize = 10.0f;
        flameTable_.flameVar_streamChunkDistScalar = 1.0f;
        flameTable_.flameVar_streamChunkSpeed = 1000.0f;
        flameTable_.flameVar_streamChunkDuration = 1.0f;
        flameTable_.flameVar_streamChunkSpawnFireMaxLifeFrac = 1.0f;
        defs_[W_GRENADE].weapType = WEAPTYPE_GRENADE;

        // The vehicle file and the model have to be in the zone before it is loaded, and the zone
        // loaded before a vehicle of that type can be spawned.
        turretZone_.File("turret_tank", kTurretTank);
        turretZone_.Model("vehicle_turret_tank", TurretTankTags());
        turretZone_.Load("turret_vehicles");
        tank_ = Vehicle("turret_tank", "vehicle_turret_tank");
        ASSERT_NE(tank_->scr_vehicle, nullptr);
        veh_ = tank_->scr_vehicle;
        info_ = VEH_GetVehicleInfo(veh_->infoIdx);
        // A vehicle without health may not fire its gunner weapons: the call ends in an error
        // instead.
        tank_->health = 1000;
        // Slots 4 and 5 hold the turret's spin loop and its stop sound; the turning test expects
        // exactly these two numbers back.
        info_->sndIndices[4] = SND_SPIN;
        info_->sndIndices[5] = SND_STOP;
        level.previousTime = level.time - 50;
    }

    void TearDown() override
    {
        // Ends a capture that a test may have left running by stopping early. The base teardown
        // then runs with the test's weapons still in place, and the old table is restored after
        // it.
        Scr_CaptureStop();
        g_entities[0].client = nullptr;
        VehicleTest::TearDown();
        for (int i = 0; i < W_COUNT; ++i)
            bg_weaponDefs[i] = saved_[i];
        bg_lastParsedWeaponIndex = savedLast_;
    }

    // The player entity in the gunner seat of the index, holding the trigger or not.
    gentity_s* Gunner(int gunner, bool trigger)
    {
        // The player is entity 0, so the seat is given entity number 0 and a shot from it carries
        // 0 as its event parameter. A test can change the trigger later by writing
        // client_.buttons, without seating the player again.
        gentity_s* player = &g_entities[0];
        player->client = &client_;
        player->s.eType = ET_PLAYER;
        client_.ps.clientNum = 0;
        client_.buttons = trigger ? BUTTON_ATTACK : 0;
        VEH_SetSeatOccupantEntNum(veh_, VEH_POS_GUNNER_1 + gunner, 0);
        return player;
    }

    // Aims the main turret at the point in the direction of the yaw (degrees, seen from the barrel), far
    // enough for the barrel's own turn not to count.
    void AimAtYaw(float yaw)
    {
        float barrel[3];
        G_DObjGetWorldBoneIndexPos(tank_, veh_->boneIndex.barrel, barrel);
        const float r = yaw * 3.14159265f / 180.0f;
        // With no target entity set, the turret follows the point. For yaw 30 it lies about
        // (86603, 50000) from the barrel and at the barrel's own height, so the wanted pitch stays
        // 0. At this range a barrel shift of 10 units changes the yaw by less than 0.01 degrees.
        veh_->hasTarget = 1;
        veh_->targetEnt = ENTITYNUM_NONE;
        veh_->targetOrigin[0] = barrel[0] + 100000.0f * std::cos(r);
        veh_->targetOrigin[1] = barrel[1] + 100000.0f * std::sin(r);
        veh_->targetOrigin[2] = barrel[2];
    }

    // The yaw is relative to the body, positive to the left, and comes from the networked field,
    // so it is only as fine as that field's steps of 1/32 degree.
    float GunYaw() const { return VEH_FixedToDegrees(tank_->s.lerp.u.vehicle.gunYaw); }

    // One think's turret work with the notifies it sent, in order; an int argument follows its name.
    std::vector<std::string> AimThink()
    {
        // References to the names are taken first and kept in held_, so the string numbers in the
        // captured calls can still be turned back into text when they are read below.
        for (const char* name : {"turret_on_target", "turret_not_on_target", "turret_no_vis",
                                 "turret_on_vistarget", "turret_rotate_stopped"})
            held_.push_back(SL_GetString(name, 0, SV));
        Scr_CaptureReset();
        level.time += 50;
        level.previousTime = level.time - 50;
        // The sounds come last because they follow from the turret state that the aim update has
        // just set. The time is moved on before that, with the previous time kept 50 ms behind.
        VEH_UpdateAim(tank_);
        VEH_UpdateGunnerAimAll(tank_);
        VEH_UpdateSounds(tank_);
        std::vector<std::string> notifies;
        for (int i = 0; i < Scr_CaptureCallCount(); ++i)
        {
            const ScrCaptureCall* call = Scr_CaptureCall(i);
            if (call->kind != SCR_CAPTURE_NOTIFY)
                continue;
            std::string text = SL_ConvertToString(static_cast<unsigned int>(call->nameOrHandle), SV);
            // The gunners' notifies carry the gunner's number, so gunner 0 stopping reads
            // "turret_rotate_stopped 0", while the main turret's has the bare name. Tests tell the
            // two apart by this text.
            for (int p = 0; p < call->paramCount; ++p)
                text += " " + std::to_string(call->params[p].value);
            notifies.push_back(text);
        }
        Scr_CaptureStop();
        return notifies;
    }

    // The events the vehicle raised since the sequence number, as (event, parameter).
    std::vector<std::pair<int, int>> EventsSince(int sequence) const
    {
        std::vector<std::pair<int, int>> events;
        // The sequence number wraps at 256 and the low bits pick the slot, so from 254 to 1 the
        // loop reads 254, 255 and 0. The result holds as long as no more than MAX_PS_EVENTS events
        // were raised since, because later ones overwrite the oldest slots.
        for (int s = sequence; s != tank_->s.eventSequence; s = (s + 1) & 0xFF)
        {
            const int slot = s & (MAX_PS_EVENTS - 1);
            events.push_back({tank_->s.events[slot], tank_->s.eventParms[slot]});
        }
        return events;
    }

    static int Count(const std::vector<std::string>& list, const std::string& name)
    {
        int n = 0;
        // Whole strings are compared, so a name without its number does not count a gunner's
        // notify.
        for (const std::string& s : list)
            n += s == name;
        return n;
    }

    gentity_s* tank_ = nullptr;
    scr_vehicle_s* veh_ = nullptr;
    vehicle_info_t* info_ = nullptr;
    WeaponDef defs_[W_COUNT]{};
    flameTable flameTable_{};

  private:
    VehicleZone turretZone_;
    WeaponDef* saved_[W_COUNT] = {};
    unsigned int savedLast_ = 0;
    std::vector<unsigned int> held_;
};

TEST_F(VehTurretTest, ATurretTurnsStopsOnceAndPlaysItsSoundsInStep)
{
    struct Step
    {
        float targetYaw;
        VehicleTurretState state;
        int stopped; // "turret_rotate_stopped" in this think
        bool loop;   // the spin loop is on
        bool stopSound;
    };
    // 5.94 degrees a think, read back at 1/32 degree: 20 degrees takes four thinks, the last under 2.
    const Step steps[] = {
        {20, VEH_TURRET_MOVING, 0, true, false},   {20, VEH_TURRET_MOVING, 0, true, false},
        {20, VEH_TURRET_MOVING, 0, true, false},   {20, VEH_TURRET_MOVING, 0, true, false},
        {20, VEH_TURRET_STOPPING, 0, false, true}, {20, VEH_TURRET_STOPPED, 1, false, false},
        {20, VEH_TURRET_STOPPED, 0, false, false}, {20, VEH_TURRET_STOPPED, 0, false, false},
        {10, VEH_TURRET_MOVING, 0, true, false},   {10, VEH_TURRET_MOVING, 0, true, false},
        {10, VEH_TURRET_STOPPING, 0, false, true}, {10, VEH_TURRET_STOPPED, 1, false, false},
        {10, VEH_TURRET_STOPPED, 0, false, false},
    };
    int think = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE("think " + std::to_string(think++));
        AimAtYaw(s.targetYaw);
        // Read before the think, so that the events compared below are those of this think alone.
        const int sequence = tank_->s.eventSequence;
        const std::vector<std::string> notifies = AimThink();
        EXPECT_EQ(veh_->turret.turretState, s.state);
        EXPECT_EQ(Count(notifies, "turret_rotate_stopped"), s.stopped);
        EXPECT_EQ(tank_->s.loopSound.soundAlias, s.loop ? SND_SPIN : 0);
        const auto events = EventsSince(sequence);
        EXPECT_EQ(events.size(), s.stopSound ? 1u : 0u);
        if (s.stopSound && !events.empty())
        {
            EXPECT_EQ(events[0],
                      std::make_pair(static_cast<int>(EV_SOUND_ALIAS), static_cast<int>(SND_STOP)));
        }
    }
    EXPECT_NEAR(GunYaw(), 10.0f, 1.0f / 32.0f);
}

TEST_F(VehTurretTest, ATargetPastAnArcLimitStopsTheTurretAtTheLimit)
{
    struct Case
    {
        float targetYaw, targetPitch;
        float limitYaw, limitPitch;
    };
    const Case cases[] = {
        {60.0f, 0.0f, 30.0f, 0.0f},   // left
        {-40.0f, 0.0f, -15.0f, 0.0f}, // right
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("target yaw " + std::to_string(c.targetYaw));
        // The second case starts from the centre and at rest again, not from the left limit where
        // the first one ended.
        tank_->s.lerp.u.vehicle.gunYaw = 0;
        veh_->turret.turretState = VEH_TURRET_STOPPED;
        AimAtYaw(c.targetYaw);
        std::vector<VehicleTurretState> states;
        int stopped = 0;
        // Twelve thinks leave room to spare: 30 degrees at 5.94 take six, 15 take three, and the
        // stop and the rest follow.
        for (int i = 0; i < 12; ++i)
        {
            const std::vector<std::string> notifies = AimThink();
            stopped += Count(notifies, "turret_rotate_stopped");
            states.push_back(veh_->turret.turretState);
            // Never on target: it rests far from it.
            EXPECT_EQ(Count(notifies, "turret_not_on_target"), 1);
        }
        // The limits are whole degrees, which steps of 1/32 hold exactly, so no tolerance is
        // needed.
        EXPECT_FLOAT_EQ(GunYaw(), c.limitYaw);
        EXPECT_EQ(stopped, 1);
        // It turns until the clamp takes the move, stops one think, then stays stopped.
        const auto first = std::find(states.begin(), states.end(), VEH_TURRET_STOPPING);
        // The loops below walk from this position on, so the test ends here if the stopping state
        // did not occur.
        ASSERT_NE(first, states.end());
        for (auto it = states.begin(); it != first; ++it)
            EXPECT_EQ(*it, VEH_TURRET_MOVING);
        for (auto it = first + 1; it != states.end(); ++it)
            EXPECT_EQ(*it, VEH_TURRET_STOPPED);
    }
}

TEST_F(VehTurretTest, WithinTwoDegreesButBeyondOneTheTurretRestsOffTarget)
{
    struct Case
    {
        const char* what;
        float targetYaw;
        float rotScale;
    };
    // Both cases leave an error of 1.5 degrees that the turret cannot close: 31.5 against the left
    // limit of 30, and 1.5 against a rotation scale of 0. That is near enough to rest but not near
    // enough to be on target.
    const Case cases[] = {
        {"held by the arc", 31.5f, 1.0f},
        {"unable to turn", 1.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tank_->s.lerp.u.vehicle.gunYaw = 0;
        veh_->turretRotScale = c.rotScale;
        // The first case has to stand at its limit before it is measured. Six thinks reach 30
        // degrees and the other two let the turret stop. With a scale of 0 there is nothing to
        // turn.
        if (c.rotScale > 0.0f)
        {
            AimAtYaw(30.0f);
            for (int i = 0; i < 8; ++i)
                AimThink();
        }
        AimAtYaw(c.targetYaw);
        // The two notifies are sent again in each think while the error lasts, unlike the single
        // one for stopping.
        for (int i = 0; i < 4; ++i)
        {
            const std::vector<std::string> notifies = AimThink();
            EXPECT_NE(veh_->turret.turretState, VEH_TURRET_MOVING);
            EXPECT_EQ(Count(notifies, "turret_not_on_target"), 1);
            EXPECT_EQ(Count(notifies, "turret_no_vis"), 1);
            EXPECT_EQ(Count(notifies, "turret_on_target"), 0);
        }
    }
}

TEST_F(VehTurretTest, TheTurretKeepsItsWorldHeadingWhileTheBodyTurnsWithinTheClamp)
{
    struct Case
    {
        float bodyTurn;
        float gunYaw;
    };
    // Aimed straight ahead (yaw 0 in the world) and at rest there; the body turns left or right in one
    // think, and the turret turns back by as much, as far as its arcs (30 left, 15 right) let it.
    const Case cases[] = {{10.0f, -10.0f}, {-20.0f, 20.0f}, {30.0f, -15.0f}, {-40.0f, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("body turn " + std::to_string(c.bodyTurn));
        const float level0[3] = {0, 0, 0};
        G_SetAngle(tank_, level0);
        // The old and new body angles start equal and only the new one is changed below, so the
        // think sees the whole turn as its own.
        veh_->phys.angles[YAW] = veh_->phys.prevAngles[YAW] = 0.0f;
        tank_->s.lerp.u.vehicle.gunYaw = 0;
        AimAtYaw(0.0f);
        const float turned[3] = {0, c.bodyTurn, 0};
        G_SetAngle(tank_, turned);
        veh_->phys.angles[YAW] = c.bodyTurn;
        AimThink();
        // A change of 20 degrees is more than the 5.94 that the rotation rate allows in one think,
        // so it must come from taking back the body's turn. For a turn of 30 the turret would need
        // -30 and is held at the right limit, -15.
        EXPECT_NEAR(GunYaw(), c.gunYaw, 0.05f);
    }
}

TEST_F(VehTurretTest, TwoBarrelsFireInOneThinkStartingAfterTheBarrelThatFiredLast)
{
    struct Case
    {
        int flags;
        int lastBarrel;
        std::vector<int> events;
    };
    const Case cases[] = {
        {0x2, 0, {EV_FIRE_GUNNER_1A, EV_FIRE_GUNNER_1}},
        {0x2, 1, {EV_FIRE_GUNNER_1, EV_FIRE_GUNNER_1A}},
        // One barrel a pull: the barrels take turns from pull to pull.
        {0x2 | 0x4, 0, {EV_FIRE_GUNNER_1A}},
        {0x2 | 0x4, 1, {EV_FIRE_GUNNER_1}},
    };
    // Checked before the loop overwrites the flags, as this is the value the spawn set from the
    // model.
    ASSERT_NE(veh_->gunnerTurrets[0].flags & 0x2, 0); // the model has tag_flash_gunner1a
    Gunner(0, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " last barrel " + std::to_string(c.lastBarrel));
        VehicleTurret& turret = veh_->gunnerTurrets[0];
        // 0x2 stands for two barrels and 0x4 for one barrel a pull. With barrel 0 as the last to
        // fire, the shot starts at barrel 1, whose event is the 1A one, and with 0x2 alone goes on
        // to barrel 0 in the same call.
        turret.flags = c.flags;
        turret.fireBarrel = c.lastBarrel;
        turret.fireTime = 0;
        const int sequence = tank_->s.eventSequence;
        VEH_UpdateGunnerWeaponsAll(tank_, 66);
        std::vector<int> events;
        for (const auto& [event, parm] : EventsSince(sequence))
        {
            events.push_back(event);
            EXPECT_EQ(parm, 0); // the gunner's entity
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(turret.fireTime, 100);
        // Within the fire interval the trigger does nothing.
        const int held = tank_->s.eventSequence;
        // 33 ms is less than the weapon's interval of 100, so the held trigger raises no further
        // event.
        VEH_UpdateGunnerWeaponsAll(tank_, 33);
        EXPECT_EQ(EventsSince(held).size(), 0u);
    }
}

TEST_F(VehTurretTest, HeatRisesOnlyWhileFiringAndAnOverheatLastsUntilTheEndValue)
{
    struct Step
    {
        bool trigger;
        float heat;
        bool overheating;
        bool fired;
    };
    // 20 a frame while firing, 5 a frame while not; overheated at 100 until cooled to 30.
    const Step steps[] = {
        {true, 20, false, true},  {true, 40, false, true}, {false, 35, false, false},
        {true, 55, false, true},  {true, 75, false, true}, {true, 95, false, true},
        {true, 100, true, false}, {true, 95, true, false}, {false, 90, true, false},
    };
    Gunner(1, false);
    VehicleTurret& turret = veh_->gunnerTurrets[1];
    int think = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE("think " + std::to_string(think++));
        client_.buttons = s.trigger ? BUTTON_ATTACK : 0;
        const int sequence = tank_->s.eventSequence;
        // The weapon's 50 ms interval is shorter than the 66 passed here, so a cool barrel can
        // fire in each call. The heat steps are the rates over 50 ms: 400 * 0.05 = 20 and 100 *
        // 0.05 = 5.
        VEH_UpdateGunnerWeaponsAll(tank_, 66);
        EXPECT_FLOAT_EQ(turret.heatVal, s.heat);
        EXPECT_EQ(turret.overheating != 0, s.overheating);
        EXPECT_EQ(!EventsSince(sequence).empty(), s.fired);
    }
    // Cooling down to 30 ends the overheat; holding the trigger then heats and fires in the same think.
    client_.buttons = 0;
    // Leaves the loop at exactly 35, eleven calls down from 90, so the next call is the one that
    // reaches the end value of 30.
    while (turret.heatVal > 35.0f)
        VEH_UpdateGunnerWeaponsAll(tank_, 66);
    EXPECT_TRUE(turret.overheating);
    VEH_UpdateGunnerWeaponsAll(tank_, 66);
    EXPECT_FLOAT_EQ(turret.heatVal, 30.0f);
    EXPECT_FALSE(turret.overheating);
    client_.buttons = BUTTON_ATTACK;
    const int sequence = tank_->s.eventSequence;
    VEH_UpdateGunnerWeaponsAll(tank_, 66);
    EXPECT_FLOAT_EQ(turret.heatVal, 50.0f);
    EXPECT_EQ(EventsSince(sequence).size(), 1u);
}

TEST_F(VehTurretTest, AGunnerWeaponIsResolvedOnFirstUseAndANameOfNoWeaponEndsTheLevel)
{
    // Index 0 marks the weapon as not looked up yet, so its name is searched for on the next use.
    info_->gunnerWeaponIndex[0] = 0;
    Gunner(0, false);
    // No shooter: nothing resolves it.
    VEH_SetSeatOccupantEntNum(veh_, VEH_POS_GUNNER_1, ENTITYNUM_NONE);
    VEH_UpdateGunnerWeaponsAll(tank_, 66);
    EXPECT_EQ(info_->gunnerWeaponIndex[0], 0);
    Gunner(0, false);
    // The trigger is not held, so having a gunner in the seat is enough for the lookup; no shot is
    // needed.
    VEH_UpdateGunnerWeaponsAll(tank_, 66);
    EXPECT_EQ(info_->gunnerWeaponIndex[0], W_MG);

    struct Case
    {
        const char* what;
        bool throughTheTrigger;
    };
    for (const Case& c : {Case{"a gunner in the seat", true}, Case{"a shot fired for a script", false}})
    {
        SCOPED_TRACE(c.what);
        std::strcpy(info_->gunnerWeapon[0], "no_such_gun");
        // Back to 0 in both rounds, or the index found earlier would be used and the bad name not
        // read at all.
        info_->gunnerWeaponIndex[0] = 0;
        const CaughtComError error = CatchComError(
            [&]
            {
                if (c.throughTheTrigger)
                    VEH_UpdateGunnerWeaponsAll(tank_, 66);
                else
                    VEH_FireGunnerWeapon(tank_, 0, nullptr);
            });
        EXPECT_TRUE(error.raised);
        EXPECT_EQ(error.code, ERR_DROP);
        EXPECT_EQ(error.message,
                  "\x15Invalid gunner weapon specified for [turret_tank] gunner [0][no_such_gun]\n");
    }
}

TEST_F(VehTurretTest, EachGunnerWeaponKindFiresThroughTheServerGame)
{
    // A box that takes damage 200 units ahead of gunner 2's flash, across its line of fire.
    gentity_s* box = G_Spawn();
    box->r.contents = CONTENTS_BODY;
    const float mins[3] = {-10, -40, -40};
    const float maxs[3] = {10, 40, 40};
    for (int k = 0; k < 3; ++k)
    {
        box->r.mins[k] = mins[k];
        box->r.maxs[k] = maxs[k];
    }
    // Gunner 2's flash is at (40, -30, 80), so the box is centred on the line of fire. It reaches
    // 40 units to each side and its near face is at x 230.
    const float at[3] = {240, -30, 80};
    G_SetOrigin(box, at);
    box->takedamage = 1;
    box->health = 1000;
    // Linked only once its box, contents and origin are set, because traces find an entity by what
    // it was linked with.
    SV_LinkEntity(box);
    // Counts live rockets by type and weapon. The test compares the count before and after the
    // shot, so others in the world would not matter.
    auto missiles = []
    {
        int n = 0;
        for (int i = 0; i < level.num_entities; ++i)
            n += g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE &&
                 g_entities[i].s.weapon == W_ROCKET;
        return n;
    };

    struct Case
    {
        int weapon;
        const char* error; // null: fires
    };
    const Case cases[] = {
        {W_MG, nullptr},
        {W_ROCKET, nullptr},
        {W_FLAME, nullptr},
        {W_GRENADE, "Vehicle gunners only support bullet weapons and projectile weapons\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(defs_[c.weapon].szInternalName);
        // Writing the index directly skips the lookup by name, so one seat can fire each kind in
        // turn.
        info_->gunnerWeaponIndex[1] = static_cast<uint8_t>(c.weapon);
        veh_->gunnerTurrets[1].fireTime = 0;
        // Cleared before each shot, so the firing flag checked for the flame weapon was set by
        // that shot.
        tank_->s.lerp.eFlags = 0;
        const int health = box->health;
        const int rockets = missiles();
        const int sequence = tank_->s.eventSequence;
        const CaughtComError error = CatchComError([&] { VEH_FireGunnerWeapon(tank_, 1, nullptr); });
        if (c.error)
        {
            EXPECT_TRUE(error.raised);
            EXPECT_EQ(error.message, std::string("\x15") + c.error);
            // The refused weapon fires nothing, so none of the checks on a shot apply to it.
            continue;
        }
        ASSERT_FALSE(error.raised) << error.message;
        // Fired by the vehicle itself (nobody sits in the seat), from gunner 2's one barrel.
        const auto events = EventsSince(sequence);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], std::make_pair(static_cast<int>(EV_FIRE_GUNNER_2), tank_->s.number));
        EXPECT_EQ(veh_->gunnerTurrets[1].fireTime, 100);
        switch (c.weapon)
        {
        case W_MG:
            EXPECT_EQ(box->health, health - 10);
            break;
        case W_ROCKET:
            EXPECT_EQ(missiles(), rockets + 1);
            break;
        default:
        {
            const flameSource_t* source = SV_Flame_Source_Get(tank_->s.number);
            ASSERT_NE(source, nullptr);
            EXPECT_TRUE(source->bIsFiring);
            EXPECT_NE(tank_->s.lerp.eFlags & EF_FIRING, 0);
            // The flame starts at the flash bone of gunner 2, whose x is 40.
            EXPECT_NEAR(source->origin[0], 40.0f, 1e-3f);
            break;
        }
        }
    }

    // A vehicle without health controls no turret.
    tank_->health = 0;
    const CaughtComError error = CatchComError([&] { VEH_FireGunnerWeapon(tank_, 1, nullptr); });
    EXPECT_TRUE(error.raised);
    EXPECT_EQ(error.message, "\x15Vehicle must have health to control the turret");
}
} // namespace

namespace
{
TEST_F(VehTurretTest, TheMainTurretReloadsOverItsReloadTime)
{
    // Fired 200 ms ago of a 100 ms reload: the reload starts as 100 ms remain and ends at 0.
    tank_->s.weapon = W_CANNON;
    defs_[W_CANNON].iReloadTime = 100;
    veh_->turret.fireTime = 200;
    const std::vector<std::vector<std::pair<int, int>>> thinks = {
        {}, {{EV_RELOAD_START, 0}}, {}, {{EV_RELOAD_END, 0}}, {}};
    // Each call takes 50 ms off: 200 goes to 150, then 100 with the start event, 50, and 0 with
    // the end event. The fifth call finds 0 and raises nothing, so the end is not reported twice.
    for (size_t i = 0; i < thinks.size(); ++i)
    {
        const int sequence = tank_->s.eventSequence;
        VEH_UpdateWeapon(tank_);
        EXPECT_EQ(EventsSince(sequence), thinks[i]) << "think " << i;
    }
    EXPECT_EQ(veh_->turret.fireTime, 0);
}

TEST_F(VehTurretTest, AFlyingGunnerWithoutAFlashBoneHoldsItsFire)
{
    // The helicopter's model has no gunner bones; its kind skips the bone check that others fail.
    gentity_s* heli = Vehicle("heli", "vehicle_heli", {500, 0, 200});
    ASSERT_NE(heli->scr_vehicle, nullptr);
    // Health is needed here, or the call would end in the health error before it came to the
    // bones.
    heli->health = 100;
    vehicle_info_t* info = VEH_GetVehicleInfo(heli->scr_vehicle->infoIdx);
    info->gunnerWeaponIndex[0] = W_MG;
    // Run with one barrel and with two, since the second barrel looks for a flash bone of its own.
    // Neither may raise an error or an event.
    for (const int flags : {0, 0x2})
    {
        heli->scr_vehicle->gunnerTurrets[0].flags = flags;
        const int sequence = heli->s.eventSequence;
        const CaughtComError error = CatchComError([&] { VEH_FireGunnerWeapon(heli, 0, nullptr); });
        EXPECT_FALSE(error.raised) << error.message;
        EXPECT_EQ(heli->s.eventSequence, sequence) << "flags " << flags;
    }
    // The info belongs to the vehicle type and not to this entity, so the weapon is taken off
    // again.
    info->gunnerWeaponIndex[0] = 0;
}
} // namespace

namespace
{
TEST_F(VehTurretTest, AnUnmannedGunnerTracksItsTargetWithinItsWeaponsArcs)
{
    struct Case
    {
        float targetYaw;
        float restYaw; // as the networked field holds it, in [0, 360)
    };
    // 60 degrees a second, 3.96 a think; the gunner's weapon turns 45 either side of its rest.
    const Case cases[] = {{30.0f, 30.0f}, {80.0f, 45.0f}, {-60.0f, 315.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("target yaw " + std::to_string(c.targetYaw));
        LerpEntityStateVehicleGunnerAngles& net = tank_->s.lerp.u.vehicle.gunnerAngles[0];
        net = {0, 0};
        // Each case starts centred and at rest, so the single stop counted below belongs to its
        // own turn.
        veh_->gunnerTurrets[0].turretState = VEH_TURRET_STOPPED;
        float barrel[3];
        G_DObjGetWorldBoneIndexPos(tank_, veh_->boneIndex.gunnerTags[0].barrel, barrel);
        const float r = c.targetYaw * 3.14159265f / 180.0f;
        VehicleTarget& target = veh_->gunnerTargets[0];
        // Each gunner has a target of its own, apart from the main turret's, and with no entity
        // set it is the point that counts.
        target.valid = 1;
        target.targetEnt = ENTITYNUM_NONE;
        target.targetOrigin[0] = barrel[0] + 100000.0f * std::cos(r);
        target.targetOrigin[1] = barrel[1] + 100000.0f * std::sin(r);
        target.targetOrigin[2] = barrel[2];
        const std::vector<std::string> first = AimThink();
        // The first think turns one step of the rate, the shorter way.
        EXPECT_NEAR(AngleDelta(VEH_FixedToDegrees(net.yaw), 0.0f), std::copysign(3.96f, c.targetYaw),
                    1.0f / 32.0f);
        int stopped = Count(first, "turret_rotate_stopped 0");
        // 45 degrees at 3.96 a think take twelve thinks, so thirty more also show that the stop is
        // not notified again while the barrel rests.
        for (int i = 0; i < 30; ++i)
            stopped += Count(AimThink(), "turret_rotate_stopped 0");
        EXPECT_NEAR(VEH_FixedToDegrees(net.yaw), c.restYaw, 0.05f);
        EXPECT_NEAR(VEH_FixedToDegrees(net.pitch), 0.0f, 0.05f);
        EXPECT_EQ(veh_->gunnerTurrets[0].turretState, VEH_TURRET_STOPPED);
        EXPECT_EQ(stopped, 1);
    }
}
} // namespace
