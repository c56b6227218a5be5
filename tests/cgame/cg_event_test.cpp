// Entity events: which new events of an entity play when a snapshot arrives, and what the handler does
// for each of the 187 events, as the sounds started and the calls to effects, the HUD and physics record
// it.
#include "cg_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_sound.h"
#include "client/cl_local.h"
#include "game/g_configstring_index.h"
#include "game_physics/destructible.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "sound/snd_alias.h"
#include "support/cl_gamestate.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "vehicle/veh_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace
{
std::string PrintedSince(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

// A sound alias list of one alias, named by its number.
snd_alias_list_t* FakeAlias(int n)
{
    static const char* const names[] = {"alias0", "alias1", "alias2", "alias3", "alias4",
                                        "alias5", "alias6", "alias7", "alias8", "alias9"};
    static snd_alias_t aliases[std::size(names)];
    static snd_alias_list_t lists[std::size(names)];
    aliases[n] = {names[n], nullptr};
    lists[n] = {names[n], &aliases[n], 1};
    return &lists[n];
}

class CgEventTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        BG_RegisterDvars();
        CG_RegisterDvars();
        CG_InitLocalEntities(0); // tracers land in the local entities
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        savedDef_ = bg_weaponDefs[0];
        weapon_ = WeaponDef{};
        for (snd_alias_list_t** field :
             {&weapon_.reloadSound,          &weapon_.reloadEmptySound,     &weapon_.reloadStartSound,
              &weapon_.reloadEndSound,       &weapon_.emptyFireSound,       &weapon_.firstRaiseSound,
              &weapon_.raiseSound,           &weapon_.putawaySound,         &weapon_.altSwitchSound,
              &weapon_.pullbackSound,        &weapon_.rechamberSound,       &weapon_.meleeSwipeSound,
              &weapon_.deploySound,          &weapon_.finishDeploySound,    &weapon_.breakdownSound,
              &weapon_.finishBreakdownSound, &weapon_.detonateSound,        &weapon_.meleeHitSound,
              &weapon_.meleeMissSound,       &weapon_.nightVisionWearSound, &weapon_.nightVisionRemoveSound,
              &weapon_.projExplosionSound,   &weapon_.projDudSound,         &weapon_.pickupSound,
              &weapon_.ammoPickupSound})
            *field = FakeAlias(1);
        bg_weaponDefs[0] = &weapon_;
        bg_weaponDefs[5] = &weapon_;
        for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
        {
            cgMedia.stepRunSound[s] = cgMedia.stepWalkSound[s] = cgMedia.stepSprintSound[s] =
                cgMedia.stepProneSound[s] = cgMedia.landSound[s] = FakeAlias(2);
            cgMedia.bulletHitLargeSound[s] = FakeAlias(2);
        }
        cgMedia.foliageMovement3p = cgMedia.landDmgSound = FakeAlias(3);
        cgMedia.meleeKnifeHit = cgMedia.meleeKnifeHitOther = FakeAlias(4);
        cent_ = &cg_entitiesArray[0][20];
        cent_->nextState.number = 20;
        // One local client plays, as in the game: every sound it starts is heard.
        clientUIActives[0].active = true;
        printStart_ = com_consoleBufferCurLine;
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        bg_weaponDefs[0] = savedDef_;
        bg_weaponDefs[5] = nullptr;
        clientUIActives[0].active = false;
        cgMedia = cgMedia_t{};
        CG_ResetEventIndexWarnings();
        CgTest::TearDown();
    }
    void Event(int event, int parm = 0)
    {
        cent_->nextState.eventParm = static_cast<uint16_t>(parm);
        CG_EntityEvent(0, cent_, event);
    }
    // The camera tweens played, by their seconds: events that carry their parameter to the log.
    static std::vector<int> Tweens()
    {
        std::vector<int> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "CG_StartCameraTween")
                out.push_back(std::stoi(std::string(com_callTraceArgs[i]).substr(2)));
        return out;
    }
    // A ring of tweens: slot k carries 10 * (sequence mod 5) + k seconds.
    void TweenRing(int sequence)
    {
        entityState_s& es = cent_->nextState;
        es.eventSequence = sequence;
        for (int slot = 0; slot < 4; ++slot)
        {
            es.events[slot] = EV_START_CAMERA_TWEEN;
            es.eventParms[slot] = static_cast<uint16_t>(((sequence % 5) * 10 + slot) * 1000);
        }
    }
    std::string Printed() const { return PrintedSince(printStart_); }

    WeaponDef weapon_{};
    WeaponDef* savedDef_ = nullptr;
    centity_s* cent_ = nullptr;
    int printStart_ = 0;
};

// Events played with parameter 0: the offhand events name weapon 0, the only one defined here.
bool ParmZero(int event)
{
    return event == EV_DESTRUCTIBLE_DISABLE_PIECES || event == EV_PREP_OFFHAND || event == EV_USE_OFFHAND;
}

TEST_F(CgEventTest, EveryEventNumberHasItsHandlerOrIsRefused)
{
    // The call that shows each handler ran (empty: a handler that records nothing with these inputs).
    std::map<int, std::string> expected = {
        {EV_FOLIAGE_SOUND, "SND_PlaySoundAlias"},
        {EV_STOP_WEAPON_SOUND, "HANDLER"},
        {EV_STOPSOUNDS, "SND_StopSoundsOnEnt"},
        {EV_STANCE_FORCE_CROUCH, "HINT"},
        {EV_STANCE_FORCE_PRONE, "HINT"},
        {EV_NOAMMO, "SND_PlaySoundAlias"},
        {EV_FIRE_MELEE, "DynEntCl_MeleeEvent"},
        {EV_MELEE_HIT, "SND_PlaySoundAlias"},
        {EV_MELEE_MISS, "SND_PlaySoundAlias"},
        {EV_FIRE_WEAPON_MG42, "CG_StartShakeCamera"},
        {EV_BULLET_HIT_CLIENT_SMALL, "SND_PlaySoundAlias"},
        {EV_BULLET_HIT_CLIENT_LARGE, "SND_PlaySoundAlias"},
        {EV_DESTRUCTIBLE_BULLET_HIT, "CG_DestructibleHitEvent"},
        {EV_DESTRUCTIBLE_EXPLOSION_HIT, "CG_DestructibleHitEvent"},
        {EV_GRENADE_BOUNCE, "FX"},
        {EV_GRENADE_EXPLODE, "Ragdoll_ExplosionEvent"},
        {EV_ROCKET_EXPLODE, "Ragdoll_ExplosionEvent"},
        {EV_ROCKET_EXPLODE_NOMARKS, "Ragdoll_ExplosionEvent"},
        {EV_FLASHBANG_EXPLODE, "SND_PlaySoundAlias"},
        {EV_CUSTOM_EXPLODE, "DynEntCl_ExplosionEvent"},
        {EV_CUSTOM_EXPLODE_NOMARKS, "DynEntCl_ExplosionEvent"},
        {EV_DUD_EXPLODE, "SND_PlaySoundAlias"},
        {EV_DUD_IMPACT, "SND_PlaySoundAlias"},
        {EV_FIRE_EXPLODE, "DynEntCl_ExplosionEvent"},
        {EV_PLAY_FX, "FX_PlayOrientedEffect"},
        {EV_PHYS_EXPLOSION_SPHERE, "Ragdoll_ExplosionEvent"},
        {EV_PHYS_EXPLOSION_CYLINDER, "DynEntCl_ExplosionEvent"},
        {EV_PHYS_EXPLOSION_JOLT, "DynEntCl_ExplosionEvent"},
        {EV_CREATE_DYNENT, "NO_PRESET"},
        {EV_EARTHQUAKE, "CG_StartShakeCamera"},
        {EV_DETONATE, "SND_PlaySoundAlias"},
        {EV_NIGHTVISION_WEAR, "SND_PlaySoundAlias"},
        {EV_NIGHTVISION_REMOVE, "SND_PlaySoundAlias"},
        {EV_PLAY_RUMBLE_ON_ENT, "CG_PlayRumbleOnEntity"},
        {EV_PLAY_RUMBLE_ON_POS, "CG_PlayRumbleOnPosition"},
        {EV_PLAY_RUMBLELOOP_ON_ENT, "CG_PlayRumbleLoopOnEntity"},
        {EV_PLAY_RUMBLELOOP_ON_POS, "CG_PlayRumbleLoopOnPosition"},
        {EV_STOP_RUMBLE, "CG_StopRumble"},
        {EV_STOP_ALL_RUMBLES, "CG_StopAllRumbles"},
        {EV_FOOTSTEP_SPRINT, "SND_PlaySoundAlias"},
        {EV_FOOTSTEP_RUN, "SND_PlaySoundAlias"},
        {EV_FOOTSTEP_WALK, "SND_PlaySoundAlias"},
        {EV_FOOTSTEP_PRONE, "SND_PlaySoundAlias"},
        {EV_JUMP, "SND_PlaySoundAlias"},
        {EV_FIRE_VEHICLE_TURRET, "CG_StartShakeCamera"},
        {EV_TANNING, "SND_StopSoundsOnEnt"},
        {EV_START_CAMERA_TWEEN, "CG_StartCameraTween"},
        {EV_DESTRUCTIBLE_DISABLE_PIECES, "ENABLE_ALL"},
    };
    for (int e = EV_FIRST_RAISE_WEAPON - 1; e <= EV_PULLBACK_WEAPON; ++e)
        expected[e] = "SND_PlaySoundAlias";
    for (int e :
         {EV_RELOAD, EV_RELOAD_FROM_EMPTY, EV_RELOAD_START, EV_RELOAD_END, EV_RECHAMBER_WEAPON,
          EV_MELEE_SWIPE, EV_WEAPON_DEPLOYING, EV_WEAPON_FINISH_DEPLOYING, EV_WEAPON_BREAKING_DOWN,
          EV_WEAPON_FINISH_BREAKING_DOWN, EV_RELOAD_BUDDY, EV_RELOAD_START_BUDDY, EV_RELOAD_END_BUDDY})
        expected[e] = "SND_PlaySoundAlias";
    for (int e = EV_LANDING_DEFAULT; e <= EV_LANDING_PAIN_TALLGRASS; ++e)
        expected[e] = "SND_PlaySoundAlias";
    // Shots, brass, bullet hits and the molotov prop show nothing without a weapon; the HUD's tests fire
    // them.
    for (int e = EV_FIRE_GUNNER_1; e <= EV_FIRE_GUNNER_4A; ++e) // NOLINT
        expected.erase(e); // no vehicle definitions: the index is out of the table (fired in its own test)
    const std::set<int> refused = {EV_BULLET,      EV_CREATE_ROPE,  EV_DETACH_ENTITY, EV_BREAK_ROPE,
                                   EV_DELETE_ROPE, EV_STOP_BURNING, EV_FOOTPRINT};

    // A small bullet's hit sound by surface, as the large one's.
    for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
        cgMedia.bulletHitSmallSound[s] = FakeAlias(2);
    for (int e = 0; e < EV_MAX_EVENTS; ++e)
    {
        Com_ClearCallTrace();
        cent_->nextState = entityState_s{};
        cent_->nextState.number = 20;
        cgMedia.fx = nullptr;
        if (refused.count(e))
        {
            EXPECT_COM_ERROR(ERR_DROP, std::string("Unknown event: '") + eventnames[e] + "'", Event(e, 1));
            continue;
        }
        if (e == EV_DESTRUCTIBLE_DISABLE_PIECES)
            CG_DisableDestructiblePiece(5);
        const CaughtComError caught = CatchComError([&] { Event(e, ParmZero(e) ? 0 : 1); });
        EXPECT_FALSE(caught.raised) << eventnames[e] << ": " << caught.message;
        const auto it = expected.find(e);
        if (it == expected.end())
            continue;
        if (it->second == "FX")
            continue; // its effect comes from the impact table, absent here
        if (it->second == "HINT")
        {
            // A forced stance with code 1 shows the blocked-standing hint.
            EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_STAND_BLOCKED) << eventnames[e];
            cg().invalidCmdHintType = INVALID_CMD_NONE;
            continue;
        }
        if (it->second == "ENABLE_ALL")
        {
            // Parameter 0 lists every piece label again.
            EXPECT_FALSE(CG_IsDestructiblePieceDisabled(5));
            continue;
        }
        if (it->second == "HANDLER")
            continue; // a weapon that is raising stops nothing: the reload is stopped below
        if (it->second == "NO_PRESET")
        {
            // No model is registered, so none has physics settings to spawn a prop with.
            EXPECT_NE(Printed().find("Script spawning dyn ent with model with no physPreset"),
                      std::string::npos);
            continue;
        }
        EXPECT_GE(Count(Trace(), it->second.c_str()), 1) << eventnames[e];
    }
    EXPECT_COM_ERROR(ERR_DROP, "Unknown event: '187'", Event(187));
    // The weapon-sound stop reaches the sound system for a reloading weapon's reload sounds.
    Com_ClearCallTrace();
    cent_->nextState = entityState_s{};
    cent_->nextState.number = 20;
    Event(EV_STOP_WEAPON_SOUND, WEAPON_RELOADING);
    EXPECT_GE(Count(Trace(), "SND_StopSoundAliasOnEnt"), 1);
}

TEST_F(CgEventTest, NewEventsOfAnEntityPlayOnceAndAtMostTheLastFour)
{
    struct Case
    {
        const char* what;
        int handled; // previousEventSequence before
        int sequence;
        std::vector<int> played;
        int handledAfter;
    } cases[] = {
        {"a jump by 6 plays the last 4", 10, 16, {10, 11, 12, 13}, 16},
        {"a jump by 6 from slot 2", 8, 14, {42, 43, 40, 41}, 14},
        {"a wrapped sequence: 255, 0 and 1", 255, 2, {23, 20, 21}, 2},
        {"nothing new", 7, 7, {}, 7},
        {"a sequence of 0 resets the count", 7, 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        Com_ClearCallTrace();
        TweenRing(c.sequence);
        cent_->previousEventSequence = c.handled;
        CG_CheckEvents(0, cent_);
        EXPECT_EQ(Tweens(), c.played) << c.what;
        EXPECT_EQ(cent_->previousEventSequence, c.handledAfter) << c.what;
        EXPECT_EQ(cent_->nextState.eventParm, 0) << c.what; // the parameter is put back
    }
}

TEST_F(CgEventTest, ATemporaryEventEntityPlaysOnce)
{
    cent_->nextState.eType = static_cast<int>(ET_EVENTS) + static_cast<int>(EV_START_CAMERA_TWEEN);
    cent_->nextState.eventParm = 3000;
    for (int snapshot = 0; snapshot < 3; ++snapshot)
        CG_CheckEvents(0, cent_);
    EXPECT_EQ(Tweens(), (std::vector<int>{3}));
}

TEST_F(CgEventTest, FootstepsAreSilentWhileTheBobCycleGateIsSet)
{
    cg().nextSnap->ps.bobCycle = 0x40;
    for (int e : {EV_FOOTSTEP_SPRINT, EV_FOOTSTEP_RUN, EV_FOOTSTEP_WALK, EV_FOOTSTEP_PRONE})
        Event(e, 3);
    EXPECT_TRUE(Trace().empty());
    cg().nextSnap->ps.bobCycle = 0x3F;
    for (snd_alias_list_t** rattle :
         {&cgMedia.sprintingEquipmentSound, &cgMedia.sprintingEquipmentSoundPlayer,
          &cgMedia.runningEquipmentSound, &cgMedia.runningEquipmentSoundPlayer,
          &cgMedia.walkingEquipmentSound, &cgMedia.walkingEquipmentSoundPlayer})
        *rattle = FakeAlias(0);
    Event(EV_FOOTSTEP_WALK, 3);
    // The step, then the equipment's rattle (the foliage is told too, which changes nothing here).
    EXPECT_EQ(Only(Trace(), {"SND_PlaySoundAlias"}),
              (std::vector<std::string>{"SND_PlaySoundAlias", "SND_PlaySoundAlias"}));
    std::vector<std::string> played;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "SND_PlaySoundAlias")
            played.push_back(std::string(com_callTraceArgs[i]).substr(0, 6));
    EXPECT_EQ(played, (std::vector<std::string>{"alias2", "alias0"}));
}

// Each gait rattles its own equipment sound, seen from outside and in the player's own view; prone rattles
// as a walk. Every rattle has an alias of its own, so a swapped kind shows.
TEST_F(CgEventTest, EachFootstepRattlesTheEquipmentOfItsGait)
{
    cgMedia.sprintingEquipmentSound = FakeAlias(5);
    cgMedia.runningEquipmentSound = FakeAlias(6);
    cgMedia.walkingEquipmentSound = FakeAlias(7);
    cgMedia.sprintingEquipmentSoundPlayer = FakeAlias(8);
    cgMedia.runningEquipmentSoundPlayer = FakeAlias(9);
    cgMedia.walkingEquipmentSoundPlayer = FakeAlias(0);
    for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
        cgMedia.stepRunSoundPlayer[s] = cgMedia.stepWalkSoundPlayer[s] = cgMedia.stepSprintSoundPlayer[s] =
            cgMedia.stepProneSoundPlayer[s] = FakeAlias(2);
    struct Case
    {
        int event;
        bool ownView;
        const char* rattle;
    } cases[] = {
        {EV_FOOTSTEP_SPRINT, false, "alias5"},
        {EV_FOOTSTEP_RUN, false, "alias6"},
        {EV_FOOTSTEP_WALK, false, "alias7"},
        {EV_FOOTSTEP_PRONE, false, "alias7"},
        {EV_JUMP, false, "alias6"},
        {EV_FOOTSTEP_SPRINT, true, "alias8"},
        {EV_FOOTSTEP_RUN, true, "alias9"},
        {EV_FOOTSTEP_WALK, true, "alias0"},
        {EV_FOOTSTEP_PRONE, true, "alias0"},
        {EV_JUMP, true, "alias9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(eventnames[c.event]) + (c.ownView ? " own view" : ""));
        cg().nextSnap->ps.clientNum = c.ownView ? 20 : 0;
        cg().nextSnap->ps.otherFlags = c.ownView ? 0x2 : 0;
        Com_ClearCallTrace();
        Event(c.event, 3);
        std::vector<std::string> played;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "SND_PlaySoundAlias")
                played.push_back(std::string(com_callTraceArgs[i]).substr(0, 6));
        EXPECT_EQ(played, (std::vector<std::string>{"alias2", c.rattle}));
    }
}

TEST_F(CgEventTest, LandingsDipTheViewOfTheLocalPlayer)
{
    cg().time = 700;
    Event(EV_LANDING_DEFAULT + 4, 12);
    EXPECT_EQ(cg().landChange, -12.0f);
    EXPECT_EQ(cg().landTime, 700);
    // Painful: the default fall heights (200 to 350) always give the capped dip of 24.
    Event(EV_LANDING_PAIN_DEFAULT, 0);
    EXPECT_EQ(cg().landChange, -24.0f);
    // From 10 units there is no dip at all.
    Dvar_SetFloatFromSource(bg_fallDamageMinHeight, 10.0f, DVAR_SOURCE_INTERNAL);
    cg().landChange = 1.0f;
    Event(EV_LANDING_PAIN_DEFAULT, 0);
    EXPECT_EQ(cg().landChange, 1.0f);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 5); // surface, surface + pain twice
}

TEST_F(CgEventTest, TracersPickupsAndNoMarks)
{
    Dvar_SetFloatFromSource(cg_tracerchance, 0.0f, DVAR_SOURCE_INTERNAL);
    localEntity_s* const ring = &cg_activeLocalEntities[0];
    for (int i = 0; i < 50; ++i)
        Event(EV_BULLET_TRACER, 0);
    EXPECT_EQ(ring->next, ring); // no tracer in flight
    cent_->nextState.lerp.u.bulletTracer.end[0] = 750.0f;
    Event(EV_BULLET_TRACER, 1);
    ASSERT_NE(ring->next, ring);
    EXPECT_EQ(ring->next->next, ring);
    EXPECT_FLOAT_EQ(ring->next->tracerClipDist, 750.0f);

    Com_ClearCallTrace();
    for (int parm : {0, 128, 300})
        Event(EV_ITEM_PICKUP, parm);
    EXPECT_TRUE(Trace().empty());
    Event(EV_AMMO_PICKUP, 5);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 1);

    for (int e : {EV_ROCKET_EXPLODE_NOMARKS, EV_CUSTOM_EXPLODE_NOMARKS, EV_CHANGE_TO_DUD})
    {
        Event(e, 1);
        EXPECT_EQ(cg().nomarks, 0) << eventnames[e];
    }
}

// The server names a sound alias by its config string: the stop reaches the sound system for the entity's
// own sound, and a played notify leaves the alias seed as it found it.
TEST_F(CgEventTest, ASoundAliasEventNamesItsAliasByConfigString)
{
    TestCl_SetConfigString(clients[0].gameState, CS_SOUND_ALIASES + 3, "door_slam");
    Event(EV_STOP_SOUND_ALIAS, 3);
    const std::string handle = std::to_string(CG_SoundEntHandle(0, 20).field);
    EXPECT_EQ(TracedCallArgs("SND_StopSoundAliasOnEnt"), std::vector<std::string>{handle + " door_slam"});
    Com_SetSoundAliasSeed(777);
    Event(EV_SOUND_ALIAS_NOTIFY, 3);
    EXPECT_EQ(Com_GetSoundAliasSeed(), 777);
}

TEST_F(CgEventTest, AnUnregisteredWeaponEndsTheLevel)
{
    cent_->nextState.weapon = 5;
    EXPECT_COM_ERROR(ERR_DROP,
                     "Calling event on an unregistered weapon. Make sure that the weapon has been precached.",
                     Event(EV_RELOAD));
    cg_weaponsArray[0][5].registered = 1;
    Event(EV_RELOAD);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 1);
}

TEST_F(CgEventTest, AnIndexOutOfItsTablePlaysNothingAndIsReportedOncePerLevel)
{
    Dvar_SetIntFromSource(Dvar_FindVar("developer"), 1, DVAR_SOURCE_INTERNAL);
    auto reports = [this]
    {
        const std::string text = Printed();
        int count = 0;
        for (size_t at = text.find("surface type index 31"); at != std::string::npos;
             at = text.find("surface type index 31", at + 1))
            ++count;
        return count;
    };
    Event(EV_JUMP, 31);
    Event(EV_FOOTSTEP_RUN, 31);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 0);
    EXPECT_EQ(reports(), 1);
    CG_ResetEventIndexWarnings(); // a new level
    Event(EV_JUMP, 31);
    EXPECT_EQ(reports(), 2);

    Com_ClearCallTrace();
    printStart_ = com_consoleBufferCurLine;
    cent_->nextState.lerp.u.createDynEnt.model = CG_MAX_MODELS;
    Event(EV_CREATE_DYNENT, 0);
    EXPECT_EQ(Printed().find("physPreset"), std::string::npos); // no model was looked at
    for (int parm : {256, 60000})
        Event(EV_SOUND_ALIAS, parm); // beyond the sound alias config strings
    EXPECT_EQ(Count(Trace(), "Com_PickSoundAlias"), 0);
}

TEST_F(CgEventTest, AGunnerFiresTheWeaponOfItsSeatAndTheVehicleKeepsTheTimeOfItsShot)
{
    // The seats' flash tags are strings of the server, as the vehicle model's bones name them.
    StaticPools_Init();
    MT_Init(SCRIPTINSTANCE_SERVER);
    const unsigned int seat3 = SL_GetString("tag_flash_gunner3", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int seat3a = SL_GetString("tag_flash_gunner3a", 0, SCRIPTINSTANCE_SERVER);
    vehicle_info_t infos[2]{};
    vehicle_info_t* savedInfos = cg_vehicleInfos;
    const int savedCount = cg_numVehicleInfos;
    cg_vehicleInfos = infos;
    cg_numVehicleInfos = 2;
    infos[1].gunnerWeaponIndex[2] = 9;
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    bg_lastParsedWeaponIndex = 9;
    bg_weaponDefs[9] = &weapon_;
    cent_->nextState.un2.vehicleState.vehicleType = 0x70001; // the definition in the low 16 bits
    cgVehicle_s record{};
    cent_->vehicleInfo = &record;
    cg().time = 4100;
    Event(EV_FIRE_GUNNER_3, 0);
    EXPECT_EQ(record.lastGunnerFire[2], 4100);
    cg().time = 4250;
    Event(EV_FIRE_GUNNER_3A, 0); // the second barrel of the same seat
    EXPECT_EQ(record.lastGunnerFire[2], 4250);
    EXPECT_EQ(record.lastGunnerFire[0] + record.lastGunnerFire[1] + record.lastGunnerFire[3], 0);
    cent_->vehicleInfo = nullptr;
    cg_vehicleInfos = savedInfos;
    cg_numVehicleInfos = savedCount;
    bg_weaponDefs[9] = nullptr;
    bg_lastParsedWeaponIndex = savedLast;

    std::vector<std::string> fired;
    std::vector<unsigned int> tags;
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        // The weapon is the third argument, the flash tag the last.
        if (std::string(com_callTrace[i]) != "Snd_WeaponFireSingle")
            continue;
        const std::string args = com_callTraceArgs[i];
        fired.push_back(args);
        tags.push_back(static_cast<unsigned int>(std::stoul(args.substr(args.rfind(' ')))));
    }
    ASSERT_EQ(fired.size(), 2u);
    for (const std::string& args : fired)
        EXPECT_EQ(std::stoi(args.substr(args.find(' ', args.find(' ') + 1))), 9) << args;
    EXPECT_EQ(tags, (std::vector<unsigned int>{seat3, seat3a}));
}
} // namespace
