// Explosions on client objects, effects at entities and on their tags, pickups, equipment and reload
// sounds, the command hints, burning and wetness.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_world.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"
#include "core/hunk.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game_physics/phys_destructible_client.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_play.h"
#include "support/cl_gamestate.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Reads the console's ring of lines from a value of com_consoleBufferCurLine saved earlier up to
// the current one, stepping modulo CONSOLE_BUFFER_LINES: from the last slot with the current line
// at 1, it reads the last slot and then slot 0. With nothing printed since, start equals the
// current line and the result is empty. Lines are joined with no separator.
std::string PrintedSince(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

// A sound alias or effect only ever compared by address.
template <typename T> T* Fake(int n)
{
    // Each T gets an array of its own, so two numbers give different addresses only within one
    // type. n must stay in 0 to 63, and the result must not be dereferenced, as no object of type
    // T lives there.
    static char storage[64];
    return reinterpret_cast<T*>(&storage[n]);
}

// Every test starts with one-bone models, scripts' strings and physics ready, but without a
// collision world. A test that needs area queries calls BuildCollisionWorld() before its first
// Placed(), since that is when entities are linked and given their contents.
class CgExplosionsTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        // The pools and the string memory are set up before SL_GetString below, which interns the
        // tag's name.
        StaticPools_Init();
        MT_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        // The tests read this time back as the start of burning and as the start time of effects.
        cg().time = 4000;
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        // An identity rotation with no offset, which leaves the bone at the model's own origin.
        bone_.base = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        bone_.name = static_cast<uint16_t>(SL_GetString("tag_fx", 0, SCRIPTINSTANCE_SERVER));
        bone_.model.name = "barrel";
        bone_.model.numBones = 1;
        bone_.model.numRootBones = 1;
        // The model points at the name and matrix held beside it in bone_, so bone_ must stay
        // where it is for as long as an object made from the model is in use.
        bone_.model.boneNames = &bone_.name;
        bone_.model.baseMat = &bone_.base;
        bone_.list = {&bone_.model, 0, false};
        // Forgets the reports made by earlier tests in the same process; otherwise a report given
        // once per level might already be spent here.
        CG_ResetEventIndexWarnings();
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
    }
    void TearDown() override
    {
        // Physics goes first, while the memory and the map it was built with still exist.
        Phys_ResetForTest();
        // The tests aim these slots at weapon definitions on their own stack, which are gone by
        // now. Only slots 0 to 7 are cleared, so a test that uses a higher one must clear it
        // itself.
        for (int i = 0; i < 8; ++i)
            bg_weaponDefs[i] = nullptr;
        // These pointers too may lead to sound lists that were local to a test.
        cgMedia = cgMedia_t{};
        DObjShutdown();
        if (worldBuilt_)
        {
            // The map was installed by plain pointer while map_ owns it, so collision shuts down
            // before the map is freed and the hunk is reset.
            CM_Shutdown();
            map_.reset();
            Hunk_ResetForTest();
            StaticPools_ResetPhysicalMemory();
        }
        CgTest::TearDown();
    }
    // A physics object for an entity, in a world started again once the collision world's memory was
    // given back.
    static int Object()
    {
        if (!g_physics_system)
            Phys_Init();
        PhysPreset preset{};
        preset.mass = 1.0f;
        // A box 8 units wide around the object's own position, which is the world origin whatever
        // entity the object is given to.
        const float mins[3] = {-4, -4, -4}, maxs[3] = {4, 4, 4}, at[3] = {}, quat[4] = {0, 0, 0, 1};
        return Phys_ObjCreate(PHYS_WORLD_ENTITIES, at, quat, at, &preset,
                              create_aabb_gjk_geom(mins, maxs, 1, 0, false), -1);
    }
    // A network entity in the snapshot at the point, with an animated object of one bone "tag_fx".
    centity_s& Placed(int entnum, float x, float y, float z)
    {
        // The reference leads into the global entity array, so a caller can set the type, the
        // destructible or the physics object after placing the entity.
        centity_s& cent = cg_entitiesArray[0][entnum];
        cent.nextValid = 1;
        cent.nextState.number = entnum;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        Com_ClientDObjCreate(&bone_.list, 1, nullptr, entnum, 0);
        // Linking files the entity in the client's collision world by its pose and its object, so
        // both are set before this. Without a collision world there is nothing to link into, and
        // the tests of effects and burning do without it.
        if (worldBuilt_)
            CG_LinkEntity(0, entnum);
        return cent;
    }
    // The explosion finds what it touches through the client's collision world: a floor 8192 across to
    // hold it, and solid models so the entities answer an area query at their origins.
    void BuildCollisionWorld()
    {
        // The map needs a hunk started afresh, so what SetUp took from this memory is given up.
        // This is why Object() looks for the physics system before it uses it.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        CMB_Description d;
        const float floorMins[3] = {-4096.0f, -4096.0f, -16.0f};
        const float floorMaxs[3] = {4096.0f, 4096.0f, 0.0f};
        CMB_AddBox(&d, floorMins, floorMaxs);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        cgCollWorldLocalClientNum = 0;
        CG_ClearEntityCollWorld(0);
        // The one model is shared by all entities placed here, so this makes every entity placed
        // afterwards solid.
        bone_.model.contents = CONTENTS_SOLID;
        worldBuilt_ = true;
    }
    // The argument strings of the recorded calls of that name, in the order of the calls since the
    // trace was last cleared. No such call gives an empty vector.
    static std::vector<std::string> Args(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                out.push_back(com_callTraceArgs[i]);
        return out;
    }

    // Keeps the model and all it points to together, for the lifetime of the fixture.
    struct Bone
    {
        XModel model{};
        uint16_t name = 0;
        DObjAnimMat base{};
        DObjModel_s list{};
    } bone_;
    std::unique_ptr<CMB_Map> map_;
    bool worldBuilt_ = false;
};

TEST_F(CgExplosionsTest, AnExplosionDamagesPushesAndBurnsWhatItsBoxTouches)
{
    const float origin[3] = {0, 0, 0};
    BuildCollisionWorld();
    Dvar_SetBool(const_cast<dvar_s*>(cg_mature), true);
    // A destructible, a physics object, a corpse in the box's corner (outside the radius) with a
    // physics object, a corpse inside the radius, and an entity outside the box.
    centity_s& destructible = Placed(1, 10, 0, 0);
    // Having a destructible is what sets this entity apart: its physics object would otherwise add
    // a third push below.
    destructible.destructible = CG_GetDestructibleByIndex(4);
    destructible.pose.physObjId = Object(); // a destructible is damaged, not pushed
    const int pushedFirst = Object();
    Placed(2, 0, 20, 0).pose.physObjId = pushedFirst;
    // The box reaches 100 units along each axis and so holds 90, 90, 90, but the distance is about
    // 156, beyond the radius of 100. The corpse is therefore pushed and not burned.
    centity_s& corner = Placed(3, 90, 90, 90);
    corner.nextState.eType = ET_ACTOR_CORPSE;
    const int pushedSecond = Object();
    corner.pose.physObjId = pushedSecond;
    // 50 units away and thus inside the radius. It has no physics object, so it burns without
    // adding a push.
    centity_s& near = Placed(4, 0, 0, -50);
    near.nextState.eType = ET_ACTOR_CORPSE;
    Placed(5, 200, 0, 0).pose.physObjId = Object();

    CG_ExplosionEvent(0, origin, 100.0f, 10.0f, 100.0f, MOD_EXPLOSIVE);
    EXPECT_EQ(Args("CG_DestructibleRadiusDamage"), (std::vector<std::string>{"100 10 100 15"}));
    const std::vector<std::string> pushes = Args("Phys_ObjAddForce");
    // Fatal on purpose, as the loop below takes exactly two pushes: entity 2 first, then entity 3.
    // Entity 5, at 200, would show here as a third.
    ASSERT_EQ(pushes.size(), 2u);
    for (size_t k = 0; k < pushes.size(); ++k)
    {
        int id;
        // The trace holds the object's id, the point and the force, seven numbers in all.
        float at[3], force[3];
        ASSERT_EQ(std::sscanf(pushes[k].c_str(), "%d %f %f %f %f %f %f", &id, &at[0], &at[1], &at[2],
                              &force[0], &force[1], &force[2]),
                  7);
        EXPECT_EQ(id, k == 0 ? pushedFirst : pushedSecond);
        EXPECT_EQ(at[0], 0.0f);
        // Half the dynamic entities' explosion force, in some direction.
        EXPECT_NEAR(std::sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]), 6250.0f,
                    0.5f);
    }
    EXPECT_EQ(corner.pose.startBurnTime, 0);
    EXPECT_EQ(near.pose.startBurnTime, 4000);
    EXPECT_TRUE(near.isBurning);
    // Another means of death burns nothing.
    near.pose.startBurnTime = 0;
    // The start time was put back to 0 above, since a burning that began earlier would hide
    // whether this explosion lit the corpse.
    CG_ExplosionEvent(0, origin, 100.0f, 10.0f, 100.0f, MOD_GRENADE_SPLASH);
    EXPECT_EQ(near.pose.startBurnTime, 0);
}

TEST_F(CgExplosionsTest, AnExplosionReachesTheFirstHundredEntitiesOnly)
{
    const float origin[3] = {0, 0, 0};
    BuildCollisionWorld();
    std::vector<int> objects;
    // Entities 0 to 100 all stand at the centre of the explosion, so only the limit can leave one
    // out.
    for (int entnum = 0; entnum < 101; ++entnum)
    {
        objects.push_back(Object());
        Placed(entnum, 0, 0, 0).pose.physObjId = objects.back();
    }
    CG_ExplosionEvent(0, origin, 1.0f, 1.0f, 10.0f, MOD_EXPLOSIVE);
    const std::vector<std::string> pushes = Args("Phys_ObjAddForce");
    ASSERT_EQ(pushes.size(), 100u);
    // The id is the text before the first space. Object 99 comes last, so the entity left out is
    // number 100, the highest.
    EXPECT_EQ(pushes.back().substr(0, pushes.back().find(' ')), std::to_string(objects[99]));
}

TEST_F(CgExplosionsTest, EffectsPlayAtTheEntityOrOnItsTag)
{
    cgsArray[0].fxs[12] = Fake<FxEffectDef>(12);
    // The effect's number is 195, but its fake address uses 13, because Fake() has only 64 places.
    cgsArray[0].fxs[195] = Fake<FxEffectDef>(13);
    centity_s& cent = Placed(6, 1, 2, 3);
    const float angles[3] = {};
    const int printStart = com_consoleBufferCurLine;
    for (int index : {0, 196, -1})
    {
        // The parameter is 16 bits wide, so -1 arrives as 65535, far above the last effect, 195.
        // Number 0 means no effect.
        cent.nextState.eventParm = static_cast<uint16_t>(index);
        CG_PlayFx(0, &cent, angles);
    }
    EXPECT_TRUE(Args("FX_PlayOrientedEffect").empty());
    EXPECT_NE(PrintedSince(printStart).find("ERROR: CG_PlayFx called with invalid effect id 196"),
              std::string::npos);
    cent.nextState.eventParm = 195;
    CG_PlayFx(0, &cent, angles);
    // What is compared starts at the first space: the time 4000, then the entity's origin 1 2 3.
    ASSERT_EQ(Args("FX_PlayOrientedEffect").size(), 1u);
    EXPECT_EQ(Args("FX_PlayOrientedEffect")[0].substr(Args("FX_PlayOrientedEffect")[0].find(' ')),
              " 4000 1 2 3");

    // Effect 12 on "tag_fx", which the object has (bone 0); then on a tag it lacks: the origin (255).
    TestCl_SetConfigString(client_->gameState, CS_EFFECT_TAGS + 5, "012tag_fx");
    // The first three characters are the effect's number and the rest is the tag, so both strings
    // name effect 12 and differ only in the tag. The call passes the offset from CS_EFFECT_TAGS,
    // here 5 or 6.
    TestCl_SetConfigString(client_->gameState, CS_EFFECT_TAGS + 6, "012tag_other");
    Com_ClearCallTrace();
    CG_PlayFxOnTag(0, &cent, 5);
    CG_PlayFxOnTag(0, &cent, 6);
    const std::vector<std::string> bolted = Args("FX_PlayBoltedEffect");
    ASSERT_EQ(bolted.size(), 2u);
    // The inner search finds the last space and the outer one the space before it, which leaves
    // the last two arguments: entity 6 and the bone's index.
    EXPECT_EQ(bolted[0].substr(bolted[0].rfind(' ', bolted[0].rfind(' ') - 1)), " 6 0");
    EXPECT_EQ(bolted[1].substr(bolted[1].rfind(' ', bolted[1].rfind(' ') - 1)), " 6 255");

    // Strings that name no effect play nothing and are reported once.
    TestCl_SetConfigString(client_->gameState, CS_EFFECT_TAGS + 7, "1x2tag_fx");
    TestCl_SetConfigString(client_->gameState, CS_EFFECT_TAGS + 8, "000tag_fx");
    Com_ClearCallTrace();
    Dvar_SetIntFromSource(Dvar_FindVar("developer"), 1, DVAR_SOURCE_INTERNAL);
    const auto reports = [](int start)
    {
        const std::string text = PrintedSince(start);
        int count = 0;
        for (size_t at = text.find("names no effect"); at != std::string::npos;
             at = text.find("names no effect", at + 1))
            ++count;
        return count;
    };
    const int printed = com_consoleBufferCurLine;
    // In turn: a number with a letter in it, the effect number 0, a string this test never set,
    // and two offsets far outside the strings used here. The five calls together leave a single
    // report.
    for (int offset : {7, 8, 9, 256, -1})
        CG_PlayFxOnTag(0, &cent, offset);
    EXPECT_TRUE(Args("FX_PlayBoltedEffect").empty());
    EXPECT_EQ(reports(printed), 1);
    CG_ResetEventIndexWarnings(); // a new level
    // Counted from the same starting line, so the total is the earlier report plus this one.
    CG_PlayFxOnTag(0, &cent, 7);
    EXPECT_EQ(reports(printed), 2);

    // A tracked effect needs its bone; without the bone nothing starts. Only the first reaches the spawn,
    // which starts nothing while the effects system is not running.
    Com_ClearCallTrace();
    EXPECT_EQ(CG_PlayPhysicsBoltedFX(0, Fake<FxEffectDef>(12), 6, bone_.name), 0u);
    EXPECT_EQ(CG_PlayPhysicsBoltedFX(0, Fake<FxEffectDef>(12), 6, 0), 0u);
    EXPECT_EQ(CG_PlayPhysicsBoltedFX(0, Fake<FxEffectDef>(12), 7, bone_.name), 0u); // no object
    // All three calls return 0, so the results cannot tell them apart; the recorded spawn shows
    // that only the call with both an object and a bone got that far.
    EXPECT_EQ(Args("FX_SpawnBoltedEffect").size(), 1u);
    // Neither the bone's index 0 nor the 255 of a missing tag, so a 0 afterwards must have been
    // written by the call.
    unsigned char index = 254;
    EXPECT_TRUE(CG_GetBoneIndex(0, 6, bone_.name, &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(CG_GetBoneIndex(0, 7, bone_.name, &index));
}

TEST_F(CgExplosionsTest, APickupSelectsOnlyWhenNothingIsHeld)
{
    WeaponDef rifle{}, grenade{}, item{};
    grenade.offhandClass = static_cast<OffhandClass>(1);
    item.weapClass = WEAPCLASS_ITEM;
    bg_weaponDefs[1] = &rifle;
    bg_weaponDefs[2] = &grenade;
    bg_weaponDefs[3] = &item;
    struct Case
    {
        const char* what;
        int weapon;
        // Weapon 4 only marks the hand as full here; it gets a definition after the loop.
        unsigned int selected;
        int equipped;
        const char* call; // empty: nothing
    } cases[] = {
        {"a primary with nothing selected", 1, 0, 0, "CG_SelectWeaponIndex"},
        {"a primary while one is selected", 1, 4, 0, ""},
        {"an offhand with none equipped", 2, 4, 0, "CG_SetEquippedOffHand"},
        {"a second offhand", 2, 0, 2, ""},
        {"an item", 3, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        Com_ClearCallTrace();
        cg().weaponSelect = c.selected;
        cg().equippedOffHand = c.equipped;
        CG_ItemPickup(0, c.weapon);
        // The name picks which of the two fields should have taken the weapon; the other must keep
        // the value set above.
        const std::string call = c.call;
        EXPECT_EQ(cg().weaponSelect, call == "CG_SelectWeaponIndex" ? 1u : c.selected) << c.what;
        EXPECT_EQ(cg().equippedOffHand, call == "CG_SetEquippedOffHand" ? c.weapon : c.equipped) << c.what;
    }
    // The buddy selects any weapon but an item when he holds none, and keeps what he holds.
    WeaponDef pistol{};
    // Defined so that the last pickup below is turned down because weapon 1 is held, not for lack
    // of a definition.
    bg_weaponDefs[4] = &pistol;
    cg().weaponSelect_buddy = 0;
    CG_ItemPickup_Buddy(0, 3);
    EXPECT_EQ(cg().weaponSelect_buddy, 0u);
    CG_ItemPickup_Buddy(0, 1);
    EXPECT_EQ(cg().weaponSelect_buddy, 1u);
    CG_ItemPickup_Buddy(0, 4);
    EXPECT_EQ(cg().weaponSelect_buddy, 1u);
}

TEST_F(CgExplosionsTest, EquipmentRattlesAndReloadSoundsStop)
{
    // Each sound a list of its own name, so the alias the sound system is handed tells which one it was.
    static const char* const names[] = {"",
                                        "sprint_rattle",
                                        "sprint_rattle_plr",
                                        "run_rattle",
                                        "run_rattle_plr",
                                        "walk_rattle",
                                        "walk_rattle_plr",
                                        "",
                                        "",
                                        "",
                                        "reload_empty",
                                        "reload",
                                        "reload_plr",
                                        "reload_start",
                                        "reload_end_plr"};
    // The index is the sound's number used in the tables below; 0 and 7 to 9 are gaps with empty
    // names.
    snd_alias_t aliases[15]{};
    snd_alias_list_t lists[15]{};
    for (int n = 0; n < 15; ++n)
    {
        aliases[n].aliasName = names[n];
        lists[n] = {names[n], &aliases[n], 1};
    }
    cgMedia.sprintingEquipmentSound = &lists[1];
    cgMedia.sprintingEquipmentSoundPlayer = &lists[2];
    cgMedia.runningEquipmentSound = &lists[3];
    cgMedia.runningEquipmentSoundPlayer = &lists[4];
    cgMedia.walkingEquipmentSound = &lists[5];
    cgMedia.walkingEquipmentSoundPlayer = &lists[6];
    // The sound entity of entity 9 on local client 0 outside the kill camera.
    const std::string ent9 = std::to_string(SND_MakeEntHandle(0, 9, false).field);
    // The last row passes a kind that is none of the three named ones: it rattles as a walk.
    const struct
    {
        EquipmentSound_t kind;
        bool own;
        int sound;
    } rattles[] = {{EQUIPMENT_SOUND_SPRINT, false, 1}, {EQUIPMENT_SOUND_SPRINT, true, 2},
                   {EQUIPMENT_SOUND_RUN, false, 3},    {EQUIPMENT_SOUND_RUN, true, 4},
                   {EQUIPMENT_SOUND_WALK, false, 5},   {static_cast<EquipmentSound_t>(7), true, 6}};
    for (const auto& r : rattles)
    {
        Com_ClearCallTrace();
        // Cleared for each row, so that a sound tracked from the row before has no say in this
        // one.
        CG_ClearSoundPlaybackTracking();
        CG_EquipmentSound(0, 9, r.own, r.kind);
        EXPECT_EQ(Args("SND_PlaySoundAlias"),
                  (std::vector<std::string>{std::string(names[r.sound]) + " " + ent9 + " 0 " +
                                            std::to_string(static_cast<int>(SASYS_CGAME))}))
            << r.kind;
    }

    WeaponDef w{};
    w.reloadEmptySound = &lists[10];
    w.reloadSound = &lists[11];
    w.reloadSoundPlayer = &lists[12];
    w.reloadStartSound = &lists[13];
    w.reloadEndSoundPlayer = &lists[14];
    // The player's own view uses the Player sounds and other views the plain ones. Sounds left
    // null in w are skipped: an own interrupted reload stops only sound 12, as no empty-reload
    // sound for the player is set, and an own reload start stops nothing.
    const struct
    {
        int state;
        bool own;
        std::vector<int> stopped;
    } stops[] = {
        {WEAPON_RELOADING, false, {10, 11}}, {WEAPON_RELOADING_INTERUPT, true, {12}}, // no empty one
        {WEAPON_RELOAD_START, false, {13}},  {WEAPON_RELOAD_START_INTERUPT, true, {}},
        {WEAPON_RELOAD_END, true, {14}},     {WEAPON_RELOAD_END, false, {}},
        {WEAPON_FIRING, false, {}},
    };
    for (const auto& s : stops)
    {
        Com_ClearCallTrace();
        CG_StopWeaponSound(0, s.own, &w, 9, s.state);
        std::vector<std::string> expected;
        for (int n : s.stopped)
            expected.push_back(ent9 + " " + names[n]);
        // Compares the whole list, so an extra stop or another order fails too: the empty reload's
        // sound is stopped before the reload's.
        EXPECT_EQ(Args("SND_StopSoundAliasOnEnt"), expected) << s.state;
    }
}

TEST_F(CgExplosionsTest, HintsRestartOnlyWhenTheyChange)
{
    cg().time = 100;
    CG_SetInvalidCmdHint(&cg(), INVALID_CMD_NO_AMMO_BULLETS);
    cg().time = 300;
    // The same hint again at 300 keeps the time 100, so repeating a refused command does not
    // prolong its hint. The different hint after it takes 300.
    CG_SetInvalidCmdHint(&cg(), INVALID_CMD_NO_AMMO_BULLETS);
    EXPECT_EQ(cg().invalidCmdHintTime, 100);
    CG_SetInvalidCmdHint(&cg(), INVALID_CMD_TARGET_TOO_CLOSE);
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_TARGET_TOO_CLOSE);
    EXPECT_EQ(cg().invalidCmdHintTime, 300);

    // Stance codes: 1 standing blocked, 2 crouching blocked, others nothing.
    for (int code : {0, 3})
    {
        // An unknown code leaves the earlier hint standing instead of clearing it.
        CG_SetInvalidStanceHint(&cg(), code);
        EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_TARGET_TOO_CLOSE) << code;
    }
    CG_SetInvalidStanceHint(&cg(), 1);
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_STAND_BLOCKED);
    CG_SetInvalidStanceHint(&cg(), 2);
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_CROUCH_BLOCKED);

    // A confirmation always restarts.
    CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_UFO_ON);
    cg().time = 900;
    CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_UFO_ON);
    EXPECT_EQ(cg().successfulCmdHintType, SUCCESSFUL_CMD_UFO_ON);
    EXPECT_EQ(cg().successfulCmdHintTime, 900);
}

TEST_F(CgExplosionsTest, BodiesBurnOnceWithMatureContentAndTakeTheirWetness)
{
    centity_s& actor = Placed(10, 5, 0, 0);
    actor.nextState.eType = ET_ACTOR;
    // Mature content off: only the sounds stop.
    Dvar_SetBool(const_cast<dvar_s*>(cg_mature), false);
    Com_ClearCallTrace();
    CG_StartTanning(0, 10);
    const std::string ent10 = std::to_string(SND_MakeEntHandle(0, 10, false).field);
    // The whole trace is compared, which shows that no burning sound was even picked.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"SND_StopSoundsOnEnt"}));
    EXPECT_EQ(Args("SND_StopSoundsOnEnt"), (std::vector<std::string>{ent10}));
    EXPECT_EQ(actor.pose.startBurnTime, 0);

    Dvar_SetBool(const_cast<dvar_s*>(cg_mature), true);
    Com_ClearCallTrace();
    CG_StartTanning(0, 10);
    EXPECT_EQ(actor.pose.startBurnTime, 4000);
    EXPECT_TRUE(actor.isBurning);
    // The sizzle is picked for the body's own entity.
    EXPECT_EQ(Args("Com_PickSoundAlias"), (std::vector<std::string>{"body_burn_sizzle 10"}));
    // Already burning: the first start time stays, nothing is played again.
    cg().time = 5000;
    Com_ClearCallTrace();
    CG_StartTanning(0, 10);
    EXPECT_EQ(actor.pose.startBurnTime, 4000);
    EXPECT_TRUE(Args("Com_PickSoundAlias").empty());
    // A body that is not an actor burns silently; a number of no entity does nothing.
    Placed(11, 0, 0, 0);
    Com_ClearCallTrace();
    CG_StartTanning(0, 11);
    // The number lies beyond the entities, and the call must return without touching one.
    CG_StartTanning(0, 5000);
    // This 5000 is the current time, not the entity number passed just above.
    EXPECT_EQ(cg_entitiesArray[0][11].pose.startBurnTime, 5000);
    EXPECT_TRUE(Args("Com_PickSoundAlias").empty());

    // The event's parameter byte: 7 bits of wetness, the top bit marking a drying entity.
    centity_s& source = Placed(12, 0, 0, 0);
    // The event is carried by entity 12 but wets the entity named here, the actor 10.
    source.nextState.otherEntityNum = 10;
    // 0x7F is 127, the largest value of the seven bits, and gives 1.0. 0xFF has the same seven
    // bits with the top bit set, which turns the result into -1.0.
    for (const auto& [parm, wetness] : {std::pair{0xFF, -1.0f}, {0x7F, 1.0f}, {0, 0.0f}})
    {
        source.nextState.eventParm = static_cast<uint16_t>(parm);
        CG_EntityEvent(0, &source, EV_SETWETNESS);
        EXPECT_EQ(actor.pose.wetness, wetness) << parm;
    }
    // Nothing is compared afterwards: the test passes if the call returns.
    CG_SetWetness(0, 5000, 1.0f, false); // no such entity
}
} // namespace
