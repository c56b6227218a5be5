// Asking the animation script: condition tests, the item and command chosen, the legs and torso writes
// with their timers and toggle bit, and the condition values filled from a move and an entity state.
#include "bg_animation_fixture.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/q_math.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
class AnimEvalTest : public AnimScriptTest
{
  protected:
    void SetUp() override
    {
        AnimScriptTest::SetUp();
        SetAnimations(
            {"idle", "idle_pistol", "run", "fire1", "fire2", "fire3", "death", "crouch", "aim", "loop"});
        Data().animations[AnimIndex("loop")].flags |= ANIMFL_LOOPING;
        ASSERT_EQ(
            Parse("animations\nstate COMBAT\n{\n"
                  "\tIDLE\n\t{\n"
                  "\t\tWEAPONCLASS PISTOL\n\t\t{\n\t\t\tBOTH idle_pistol\n\t\t}\n"
                  "\t\tdefault\n\t\t{\n\t\t\tBOTH idle\n\t\t\tBOTH run\n\t\t\tBOTH crouch\n\t\t}\n\t}\n"
                  "\tRUN\n\t{\n\t\tdefault\n\t\t{\n\t\t\tLEGS run TORSO aim\n\t\t}\n\t}\n"
                  "\tWALK\n\t{\n\t\tFIRING\n\t\t{\n\t\t\tLEGS run\n\t\t}\n\t}\n"
                  "}\n"
                  "events\n"
                  "FIREWEAPON\n{\n\tdefault\n\t{\n\t\tTORSO fire1\n\t\tTORSO fire2\n\t\tTORSO fire3\n\t}\n}\n"
                  "DEATH\n{\n\tdefault\n\t{\n\t\tBOTH death\n\t}\n}\n"
                  "JUMP\n{\n\tdefault\n\t{\n\t}\n}\n"
                  "LAND\n{\n\tdefault\n\t{\n\t\tTORSO aim LEGS loop\n\t}\n}\n"
                  "PAIN\n{\n\tdefault\n\t{\n\t\tLEGS crouch sound hurt\n\t}\n}\n"),
            "");
        ps_.clientNum = 0;
    }

    playerState_s ps_{};
};

TEST_F(AnimEvalTest, ConditionTests)
{
    clientInfo_t* ci = &bgs->clientinfo[0];
    animScriptItem_t item{};
    EXPECT_EQ(BG_EvaluateConditions(ci, &item), 1); // no condition always holds
    item.numConditions = 2;
    item.conditions[0] = {ANIM_COND_MOVETYPE, {0u, 1u << 3}}; // bit 35
    item.conditions[1] = {ANIM_COND_WEAPON_POSITION, {1u, 0u}};
    BG_SetConditionValue(0, ANIM_COND_MOVETYPE, (1ull << 35) | 1);
    BG_SetConditionValue(0, ANIM_COND_WEAPON_POSITION, 1);
    EXPECT_EQ(BG_EvaluateConditions(ci, &item), 1);
    // Values compare word 0 only.
    BG_SetConditionValue(0, ANIM_COND_WEAPON_POSITION, 1 | (1ull << 40));
    EXPECT_EQ(BG_EvaluateConditions(ci, &item), 1);
    BG_SetConditionValue(0, ANIM_COND_WEAPON_POSITION, 0);
    EXPECT_EQ(BG_EvaluateConditions(ci, &item), 0);
    BG_SetConditionValue(0, ANIM_COND_WEAPON_POSITION, 1);
    BG_SetConditionBit(0, ANIM_COND_MOVETYPE, 34); // no shared bit
    EXPECT_EQ(BG_EvaluateConditions(ci, &item), 0);
}

TEST_F(AnimEvalTest, MoveTypeChoosesTheFirstValidItemAndAFixedCommand)
{
    BG_SetConditionBit(0, ANIM_COND_WEAPONCLASS, WEAPCLASS_PISTOL);
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_IDLE, 0), 1);
    EXPECT_EQ(ps_.legsAnim & ~ANIM_TOGGLEBIT, AnimIndex("idle_pistol"));
    EXPECT_EQ(BG_GetConditionBit(&bgs->clientinfo[0], ANIM_COND_MOVETYPE), ANIM_MT_IDLE);
    // Without the pistol the default item plays; its command is the client number modulo three, each time.
    BG_SetConditionBit(0, ANIM_COND_WEAPONCLASS, WEAPCLASS_RIFLE);
    for (int i = 0; i < 3; ++i)
    {
        // Move types continue a running animation: only the first request sets the legs.
        EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_IDLE, 1), i == 0 ? 1 : 0);
        EXPECT_EQ(ps_.legsAnim & ~ANIM_TOGGLEBIT, AnimIndex("idle"));
    }
    // No item holds ("FIRING" is 0), and a script without items: -1.
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_WALK, 1), -1);
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_SPRINT, 1), -1);
    // A dead player plays no move type.
    ps_.pm_type = PM_DEAD;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_RUN, 1), -1);
}

TEST_F(AnimEvalTest, EventsChooseAmongCommandsAtRandom)
{
    std::set<int> torso;
    for (int i = 0; i < 60; ++i)
    {
        ps_.torsoTimer = 0;
        EXPECT_EQ(BG_AnimScriptEvent(&ps_, ANIM_ET_FIREWEAPON, 0, 0), -1); // a torso command sets no legs
        torso.insert(ps_.torsoAnim & ~ANIM_TOGGLEBIT);
    }
    EXPECT_EQ(torso.size(), 3u);
    // An item without commands, an event without items, a dead player: no command.
    EXPECT_EQ(BG_AnimScriptEventGetCommand(&ps_, ANIM_ET_JUMP), nullptr);
    EXPECT_EQ(BG_AnimScriptEvent(&ps_, ANIM_ET_RELOAD, 0, 0), -1);
    ps_.pm_type = PM_DEAD;
    EXPECT_EQ(BG_AnimScriptEventGetCommand(&ps_, ANIM_ET_FIREWEAPON), nullptr);
    // Death still plays, with its timer set: 1,000 ms plus 50.
    ps_.torsoTimer = 0;
    EXPECT_EQ(BG_AnimScriptEvent(&ps_, ANIM_ET_DEATH, 0, 0), 1050);
    EXPECT_EQ(ps_.legsAnim & ~ANIM_TOGGLEBIT, AnimIndex("death"));
    EXPECT_EQ(ps_.legsTimer, 1050);
    EXPECT_EQ(ps_.torsoAnim & ~ANIM_TOGGLEBIT, 0); // both parts: the legs drive the whole body
}

TEST_F(AnimEvalTest, PlayAnimTimersToggleAndContinue)
{
    const int run = AnimIndex("run");
    EXPECT_EQ(BG_PlayAnim(&ps_, run, ANIM_BP_LEGS, 0, 1, 0, 0), 1050);
    EXPECT_EQ(ps_.legsAnim, run | ANIM_TOGGLEBIT);
    EXPECT_EQ(ps_.legsAnimDuration, 1050);
    EXPECT_EQ(ps_.legsTimer, 1050);
    // A running timer of 50 or more keeps the part unless forced; 49 lets it in.
    ps_.legsTimer = 50;
    EXPECT_EQ(BG_PlayAnim(&ps_, AnimIndex("idle"), ANIM_BP_LEGS, 300, 1, 0, 0), -1);
    EXPECT_EQ(BG_PlayAnim(&ps_, AnimIndex("idle"), ANIM_BP_LEGS, 300, 1, 0, 1), 300);
    EXPECT_EQ(ps_.legsAnim, AnimIndex("idle"));
    ps_.legsTimer = 49;
    EXPECT_EQ(BG_PlayAnim(&ps_, run, ANIM_BP_LEGS, 0, 0, 0, 0), 1050);
    EXPECT_EQ(ps_.legsTimer, 49); // no timer asked
    // The running animation continued: no toggle, the timer refreshed only for a looping one.
    EXPECT_EQ(BG_PlayAnim(&ps_, run, ANIM_BP_LEGS, 200, 1, 1, 0), -1);
    EXPECT_EQ(ps_.legsAnim, run | ANIM_TOGGLEBIT);
    EXPECT_EQ(ps_.legsTimer, 49);
    const int loop = AnimIndex("loop");
    ps_.legsAnim = loop;
    EXPECT_EQ(BG_PlayAnim(&ps_, loop, ANIM_BP_LEGS, 200, 1, 1, 0), -1);
    EXPECT_EQ(ps_.legsAnim, loop);
    EXPECT_EQ(ps_.legsTimer, 200);
    // The torso never counts as a legs animation; "BOTH" clears the torso.
    EXPECT_EQ(BG_PlayAnim(&ps_, AnimIndex("aim"), ANIM_BP_TORSO, 0, 1, 0, 0), -1);
    EXPECT_EQ(ps_.torsoAnim & ~ANIM_TOGGLEBIT, AnimIndex("aim"));
    EXPECT_EQ(ps_.torsoTimer, 1050);
    ps_.torsoTimer = 0;
    ps_.legsTimer = 0;
    EXPECT_EQ(BG_PlayAnim(&ps_, run, ANIM_BP_BOTH, 0, 0, 0, 0), 1050);
    EXPECT_EQ(ps_.torsoAnim & ~ANIM_TOGGLEBIT, 0);
}

TEST_F(AnimEvalTest, CommandResultIsTheLastSlotWhenLegsWereSet)
{
    int sounds = 0;
    static int* s_sounds;
    s_sounds = &sounds;
    Data().playSoundAlias = [](int, snd_alias_list_t*) { ++*s_sounds; };
    animScriptCommand_t legsTorso{};
    legsTorso.bodyPart[0] = ANIM_BP_LEGS;
    legsTorso.animIndex[0] = (int16_t)AnimIndex("run");
    legsTorso.animDuration[0] = 400;
    legsTorso.bodyPart[1] = ANIM_BP_TORSO;
    legsTorso.animIndex[1] = (int16_t)AnimIndex("aim");
    legsTorso.animDuration[1] = 700;
    EXPECT_EQ(BG_ExecuteCommand(&ps_, &legsTorso, 1, 0, 0), 750);
    EXPECT_EQ(ps_.legsTimer, 450);
    EXPECT_EQ(ps_.torsoTimer, 750);
    // Torso then legs: the legs slot's duration.
    ps_ = playerState_s{};
    animScriptCommand_t torsoLegs{};
    torsoLegs.bodyPart[0] = ANIM_BP_TORSO;
    torsoLegs.animIndex[0] = (int16_t)AnimIndex("aim");
    torsoLegs.animDuration[0] = 700;
    torsoLegs.bodyPart[1] = ANIM_BP_LEGS;
    torsoLegs.animIndex[1] = (int16_t)AnimIndex("run");
    torsoLegs.animDuration[1] = 400;
    EXPECT_EQ(BG_ExecuteCommand(&ps_, &torsoLegs, 1, 0, 0), 450);
    // Legs with a sound after it: the legs slot's duration, and the sound plays.
    ps_ = playerState_s{};
    int aliasStandIn = 0;
    animScriptCommand_t legsSound{};
    legsSound.bodyPart[0] = ANIM_BP_LEGS;
    legsSound.animIndex[0] = (int16_t)AnimIndex("run");
    legsSound.animDuration[0] = 400;
    legsSound.bodyPart[1] = -1;
    legsSound.soundAlias = reinterpret_cast<snd_alias_list_t*>(&aliasStandIn);
    EXPECT_EQ(BG_ExecuteCommand(&ps_, &legsSound, 1, 0, 0), 450);
    EXPECT_EQ(sounds, 1);
    // Legs blocked by their timer: -1 even though the torso played.
    ps_.legsTimer = 100;
    ps_.torsoTimer = 0;
    EXPECT_EQ(BG_ExecuteCommand(&ps_, &legsTorso, 1, 0, 0), -1);
    EXPECT_EQ(ps_.torsoAnim & ~ANIM_TOGGLEBIT, AnimIndex("aim"));
    // A long animation plays its full duration, not the 16-bit one.
    Data().animations[AnimIndex("run")].duration = 70000;
    Data().animations[AnimIndex("run")].flags |= ANIMFL_LONG_DURATION;
    ps_ = playerState_s{};
    EXPECT_EQ(BG_ExecuteCommand(&ps_, &legsSound, 1, 0, 0), 70050);
    Data().playSoundAlias = nullptr;
}

TEST_F(AnimEvalTest, ScriptCommandsThroughTheEvents)
{
    // "TORSO aim LEGS loop": the legs slot's duration.
    EXPECT_EQ(BG_AnimScriptEvent(&ps_, ANIM_ET_LAND, 0, 0), 1050);
    EXPECT_EQ(ps_.legsAnim & ~ANIM_TOGGLEBIT, AnimIndex("loop"));
    EXPECT_EQ(ps_.torsoAnim & ~ANIM_TOGGLEBIT, AnimIndex("aim"));
    ps_ = playerState_s{};
    EXPECT_EQ(BG_AnimScriptEvent(&ps_, ANIM_ET_PAIN, 0, 0), 1050);
    // "LEGS run TORSO aim" on a move type: 1 when the legs were set.
    ps_ = playerState_s{};
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_RUN, 0), 1);
    ps_.legsTimer = 500;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps_, AISTATE_COMBAT, ANIM_MT_RUN, 0), 0);
}

TEST_F(AnimEvalTest, ConditionsFromTheEntityState)
{
    WeaponDef def{};
    def.playerAnimType = 3;
    def.weapClass = WEAPCLASS_SMG;
    WeaponDef* saved = bg_weaponDefs[5];
    bg_weaponDefs[5] = &def;
    entityState_s es{};
    es.clientNum = 0;
    es.weapon = 5;
    es.lerp.eFlags = EF_AIMDOWNSIGHT | EF_CROUCHING | EF_VEHICLE_ACTIVE;
    es.lerp.u.player.vehicleSeat = 2;
    es.un2.anim.legsAnim = (uint16_t)(AnimIndex("run") | ANIM_TOGGLEBIT);
    Data().animations[AnimIndex("run")].flags |= ANIMFL_STRAFE_RIGHT;
    clientInfo_t* ci = &bgs->clientinfo[0];
    ci->playerAngles[0] = 10.0f;
    BG_AnimPlayerConditions(&es, ci);
    bg_weaponDefs[5] = saved;
    EXPECT_EQ(ci->clientConditions[ANIM_COND_PLAYERANIMTYPE][0], 1u << 3);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_WEAPONCLASS][0], 1u << WEAPCLASS_SMG);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_WEAPON_POSITION][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOUNTED][0], 0u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_UNDERHAND][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_CROUCHING][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_FIRING][0], 0u);
    // "run" plays on the legs of three move types.
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOVETYPE][0],
              (1u << ANIM_MT_IDLE) | (1u << ANIM_MT_RUN) | (1u << ANIM_MT_WALK));
    EXPECT_EQ(ci->clientConditions[ANIM_COND_STRAFING][0], (unsigned)ANIM_STRAFE_RIGHT);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_VEHICLE_SEAT_TO][0], 1u << 2);
}

TEST_F(AnimEvalTest, ConditionsFromTheMove)
{
    WeaponDef def{};
    def.playerAnimType = 2;
    def.weapClass = WEAPCLASS_PISTOL;
    def.bHasBayonet = 1;
    WeaponDef* saved = bg_weaponDefs[5];
    bg_weaponDefs[5] = &def;
    auto pm = std::make_unique<pmove_t>();
    pm->ps = &ps_;
    ps_.weapon = 5;
    ps_.pm_flags = PMF_SIGHT_AIMING;
    ps_.eFlags = EF_TURRET_DUCK;
    ps_.pm_type = PM_LASTSTAND;
    ps_.viewangles[0] = -5.0f;
    pm->cmd.buttons = BUTTON_ATTACK;
    BG_AnimUpdatePlayerStateConditions(pm.get());
    const clientInfo_t* ci = &bgs->clientinfo[0];
    EXPECT_EQ(ci->clientConditions[ANIM_COND_PLAYERANIMTYPE][0], 1u << 2);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_WEAPONCLASS][0], 1u << WEAPCLASS_PISTOL);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_WEAPON_POSITION][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOUNTED][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_UNDERHAND][0], 0u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_FIRING][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_PERK][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_ATTACHMENT][0], 1u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_VEHICLE_NAME][0], 255u); // outside vehicles
    // In a vehicle the seat is taken; the vehicle name keeps its value without a known vehicle.
    ps_.eFlags = EF_VEHICLE_ACTIVE;
    ps_.vehiclePos = 3;
    BG_SetConditionValue(0, ANIM_COND_VEHICLE_NAME, 7);
    BG_AnimUpdatePlayerStateConditions(pm.get());
    EXPECT_EQ(ci->clientConditions[ANIM_COND_VEHICLE_SEAT_TO][0], 1u << 3);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_VEHICLE_NAME][0], 7u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOUNTED][0], 0u);
    bg_weaponDefs[5] = saved;
}
} // namespace
