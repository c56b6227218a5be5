// The player animation script: the name hash and keyword lookups, condition values, bit expressions,
// sections, items and commands, vehicles and their loops, conditional blocks, and every parse error with
// its line.
#include "bg_animation_fixture.h"

#include "core/com_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Runs small animation scripts, written as string literals, through Parse and compares the outcome
// with an empty string for success or with the text ParseError builds from a message and a line
// number. A successful parse fills shared tables, which the tests then read directly: Data() for
// items, commands and animation marks, and the animVehicle arrays for vehicles. SetAnimations has
// to come before Parse, because commands look up their animation names while they are parsed.
// Parsed items pile up in Data(), so tests that need a clean start between scripts assign a fresh
// animScriptData_t and call SetAnimations again.
TEST(AnimHash, IgnoresCaseAndNeverGivesMinusOne)
{
    // Each character is multiplied by 119 plus its position and the products are added: 119 * 97 +
    // 120 * 98 + 121 * 99 = 11543 + 11760 + 11979 = 35282. Upper case gives the same sum because
    // letters are folded to lower case, and an empty name leaves the sum at 0.
    EXPECT_EQ(BG_StringHashValue("abc"), 35282);
    EXPECT_EQ(BG_StringHashValue("ABC"), 35282);
    EXPECT_EQ(BG_StringHashValue(""), 0);
    // 119 * 1 + 120 * -1 = -1.
    const char minusOne[] = {1, (char)0xFF, 0};
    // A sum of -1 is replaced by 0, so this name ends up with the same hash as the empty string.
    EXPECT_EQ(BG_StringHashValue(minusOne), 0);
    // Bytes above 127 count as negative values and are not case-folded.
    const char high[] = {(char)0xC1, 0};
    // 0xC1 is 193 unsigned but -63 as a signed byte, which gives -7497. Reading it as unsigned
    // would give 119 * 193 = 22967 and change the hash of names with such bytes.
    EXPECT_EQ(BG_StringHashValue(high), 119 * -63);
}

using AnimDataTest = AnimScriptTest;

TEST_F(AnimDataTest, KeywordLookups)
{
    // The last argument decides what a miss does. With 1 the lookup returns -1; with 0 it raises
    // an error, which the HOVER script below shows with an unknown move type on its fourth line.
    EXPECT_EQ(BG_IndexForString("idle", animMoveTypesStr, 0), 1);
    EXPECT_EQ(BG_IndexForString("SWIMBK", animMoveTypesStr, 0), 44);
    EXPECT_EQ(BG_IndexForString("NON-PLAYER", animWeaponClassStr, 0), 8);
    EXPECT_EQ(BG_IndexForString("nothing", animMoveTypesStr, 1), -1);
    EXPECT_EQ(Parse("animations\nstate COMBAT\n{\n\tHOVER\n"),
              ParseError("BG_IndexForString: unknown token 'HOVER'", 4));
    EXPECT_STREQ(BG_StringForIndex(2, animBodyPartsStr, 0), "TORSO");
    // Index 4 is one past the last valid index, 3. With the last argument at 1 the result is a
    // null pointer, so a caller that passes 1 has to check for it; with 0 the same index raises an
    // error.
    EXPECT_EQ(BG_StringForIndex(4, animBodyPartsStr, 1), nullptr);
    const CaughtComError e = CatchComError([] { BG_StringForIndex(4, animBodyPartsStr, 0); });
    // rfind with position 0 can match at the start of the message and nowhere else, so this is a
    // prefix test. Whatever follows the opening parenthesis is not compared.
    EXPECT_EQ(e.message.rfind(PLAIN_TEXT "BG_StringForIndex: index out of range (4, max is 3): (", 0), 0u)
        << e.message;
}

TEST_F(AnimDataTest, ConditionValuesAndBits)
{
    // Move types go past 31, so their mask spans two 32-bit words. Type 40 belongs in word 40 / 32
    // = 1 at bit 40 % 32 = 8, and word 0 has to stay clear.
    BG_SetConditionBit(0, ANIM_COND_MOVETYPE, 40);
    const clientInfo_t* ci = &bgs->clientinfo[0];
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOVETYPE][0], 0u);
    EXPECT_EQ(ci->clientConditions[ANIM_COND_MOVETYPE][1], 1u << 8);
    EXPECT_EQ(BG_GetConditionBit(ci, ANIM_COND_MOVETYPE), 40);
    // Setting a value stores the 64-bit mask as given, where setting a bit builds the mask from a
    // number. Bit 63 is the top bit of the second word and checks that the upper half is not lost.
    BG_SetConditionValue(0, ANIM_COND_MOVETYPE, 1ull << 63);
    EXPECT_EQ(BG_GetConditionBit(ci, ANIM_COND_MOVETYPE), 63);
    BG_SetConditionValue(0, ANIM_COND_MOVETYPE, 0);
    // An empty mask reads back as 0, the same answer as for move type 0, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(BG_GetConditionBit(ci, ANIM_COND_MOVETYPE), 0);
    BG_SetConditionValue(0, ANIM_COND_PERK, 0x100000002ull);
    // Reading a condition as a value gives its low 32 bits: of 0x100000002 the 2 comes back, and
    // bit 32 does not show.
    EXPECT_EQ(BG_GetConditionValue(ci, ANIM_COND_PERK), 2u);
    // Client numbers without a record are ignored, not written past it.
    BG_SetConditionBit(1, ANIM_COND_MOVETYPE, 3);
    BG_SetConditionValue(-1, ANIM_COND_MOVETYPE, 3);
}

TEST_F(AnimDataTest, AnimationQueries)
{
    SetAnimations({"run_cr", "idle_cr", "walk", "prone", "knife"});
    // The queries below rely on marks that the parser leaves on the animations, so each animation
    // is first placed under the move type or event that should mark it.
    ASSERT_EQ(Parse("animations\nstate COMBAT\n{\n"
                    "\tRUNCR\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH run_cr\n\t\t}\n\t}\n"
                    "\tIDLECR\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH idle_cr\n\t\t}\n\t}\n"
                    "\tWALK\n\t{\n\t\tdefault\n\t\t{\n\t\t\tLEGS walk\n\t\t}\n\t}\n"
                    "\tWALKPRONE\n\t{\n\t\tdefault\n\t\t{\n\t\t\tLEGS prone\n\t\t}\n\t}\n"
                    "}\nevents\nKNIFE_MELEE\n{\n\tdefault\n\t{\n\t\tTORSO knife\n\t}\n}\n"),
              "");
    const clientInfo_t* ci = &bgs->clientinfo[0];
    const int toggle = ANIM_TOGGLEBIT;
    // Having a crouched move type is not enough: RUNCR does not count as a crouching animation,
    // while IDLECR does. The toggle bit is ignored in the lookup, so an index with ANIM_TOGGLEBIT
    // set still finds idle_cr.
    EXPECT_FALSE(BG_IsCrouchingAnim(ci, AnimIndex("run_cr")));
    EXPECT_TRUE(BG_IsCrouchingAnim(ci, AnimIndex("idle_cr") | toggle));
    EXPECT_TRUE(BG_IsAds(ci, AnimIndex("walk")));
    // The queries overlap: an animation under WALKPRONE answers true here and also to
    // BG_IsProneAnim, while one under WALK does not count as prone.
    EXPECT_TRUE(BG_IsAds(ci, AnimIndex("prone")));
    EXPECT_TRUE(BG_IsProneAnim(ci, AnimIndex("prone")));
    EXPECT_FALSE(BG_IsProneAnim(ci, AnimIndex("walk")));
    EXPECT_TRUE(BG_IsKnifeMeleeAnim(ci, AnimIndex("knife")));
    EXPECT_FALSE(BG_IsKnifeMeleeAnim(ci, AnimIndex("walk")));
    // The first name of SetAnimations gets index 1, so the five names fill 1 to 5 and 6 is the
    // first index past the end.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "BG_GetAnimationForIndex: index out of bounds",
                     BG_GetAnimationForIndex(0, 6));
}

using AnimParseTest = AnimScriptTest;

// The bits that a "MOVETYPE" condition of one item holds.
struct BitsCase
{
    const char* expression;
    // word0 holds move types 0 to 31 and word1 holds 32 to 63, so type 44 is bit 12 of word1.
    unsigned int word0;
    unsigned int word1;
};

TEST_F(AnimParseTest, BitExpressions)
{
    SetAnimations({"a"});
    // AND adds a name to the set and MINUS takes names out. An expression that opens with MINUS or
    // NOT starts from the full set: without IDLE, which is bit 1, that leaves ~2 and ~0. After
    // MINUS a further AND goes on removing, so SWIM and SWIMBK both disappear, bits 11 and 12 of
    // the second word. A trailing comma ends the condition and does not become part of the name.
    const BitsCase cases[] = {
        {"MINUS IDLE", ~2u, ~0u},
        {"NOT IDLE", ~2u, ~0u},
        {"IDLE AND RUN MINUS RUN", 2u, 0u},
        {"IDLE AND RUN", (1u << 1) | (1u << 10), 0u},
        {"all MINUS SWIM AND SWIMBK", ~0u, ~((1u << 11) | (1u << 12))},
        {"none", 1u, 0u},
        {"MINUS IDLE none", 1u, 0u}, // "none" counts at once: the removal finds a set that is not empty
        {"STUMBLE_CROUCH_FORWARD", 0u, 1u << 8},
        {"IDLE,", 2u, 0u},
    };
    for (const BitsCase& c : cases)
    {
        const std::string text =
            std::string("events\nPAIN\n{\n\tMOVETYPE ") + c.expression + "\n\t{\n\t\tBOTH a\n\t}\n}\n";
        // The check has to stop the test on failure, because the item read next would not exist
        // after a failed parse.
        ASSERT_EQ(Parse(text), "") << c.expression;
        const animScriptItem_t* item = Data().scriptEvents[ANIM_ET_PAIN].items[0];
        ASSERT_EQ(item->numConditions, 1) << c.expression;
        EXPECT_EQ(item->conditions[0].index, ANIM_COND_MOVETYPE);
        EXPECT_EQ(item->conditions[0].value[0], c.word0) << c.expression;
        EXPECT_EQ(item->conditions[0].value[1], c.word1) << c.expression;
        // Event blocks add items to those already there. Without this reset items[0] would still
        // be the item of the first expression, and the later cases would compare against it. The
        // reset clears the animations too, so they are set again.
        Data() = animScriptData_t{};
        SetAnimations({"a"});
    }
}

TEST_F(AnimParseTest, ConditionLines)
{
    SetAnimations({"a"});
    // The name of the define contains a space. It is quoted where it is set, while in the
    // condition its two bare words are joined up to the comma and then matched as one name.
    ASSERT_EQ(Parse("defines\n"
                    "set WEAPONCLASS \"small arms\" = PISTOL AND SMG\n"
                    "events\nPAIN\n{\n"
                    "\tWEAPONCLASS small arms, MOUNTED MG42, FIRING STRAFING RIGHT\n"
                    "\t{\n\t\tBOTH a\n\t}\n"
                    "\tWEAPONCLASS NON-PLAYER AND RIFLE, VEHICLE_ANIM_STAGE 5\n\t{\n\t\tBOTH a\n\t}\n"
                    "\tdefault\n\t{\n\t\tBOTH a\n\t}\n"
                    "}\n"),
              "");
    const animScript_t& pain = Data().scriptEvents[ANIM_ET_PAIN];
    ASSERT_EQ(pain.numItems, 3);
    const animScriptItem_t* first = pain.items[0];
    // Three comma-separated parts give four conditions: FIRING takes no value, so the next word,
    // STRAFING, starts a condition of its own without a comma between them.
    ASSERT_EQ(first->numConditions, 4);
    EXPECT_EQ(first->conditions[0].index, ANIM_COND_WEAPONCLASS);
    // The define expands to its mask: PISTOL and SMG are bits 4 and 2, so the word holds 16 + 4 =
    // 20.
    EXPECT_EQ(first->conditions[0].value[0], (1u << 4) | (1u << 2));
    EXPECT_EQ(first->conditions[1].index, ANIM_COND_MOUNTED);
    EXPECT_EQ(first->conditions[1].value[0], 1u);
    EXPECT_EQ(first->conditions[2].index, ANIM_COND_FIRING);
    EXPECT_EQ(first->conditions[2].value[0], 1u);
    EXPECT_EQ(first->conditions[3].index, ANIM_COND_STRAFING);
    // STRAFING stores the plain number of its keyword, 2 for RIGHT, and not a mask with bit 2 set,
    // which would be 4. Code that compares conditions has to know which of the two forms a
    // condition uses.
    EXPECT_EQ(first->conditions[3].value[0], 2u);
    const animScriptItem_t* second = pain.items[1];
    ASSERT_EQ(second->numConditions, 2);
    // NON-PLAYER is entry 8 and RIFLE entry 0 of the weapon classes, so the mask is 256 + 1 = 257.
    // The hyphen is part of the name.
    EXPECT_EQ(second->conditions[0].value[0], (1u << 8) | 1u);
    // The number in the script is stored as it stands; as a bit it would be 32.
    EXPECT_EQ(second->conditions[1].value[0], 5u);
    // An item under "default" has no conditions at all, which is how it can be told from the
    // others.
    EXPECT_EQ(pain.items[2]->numConditions, 0);
    EXPECT_EQ(BG_AnimGetConditionValue(pain.items[0], ANIM_COND_STRAFING), 2);
    // A condition that the item does not have gives -1, which keeps it apart from a condition
    // stored with the value 0.
    EXPECT_EQ(BG_AnimGetConditionValue(pain.items[0], ANIM_COND_PERK), -1);
}

TEST_F(AnimParseTest, StringHashConditionAndFifthCondition)
{
    SetAnimations({"a"});
    // An EVENT value is free text, so there is no keyword table to index and the item keeps the
    // hash of the name. The capital W makes no difference, and the comma at the end of the line is
    // accepted.
    ASSERT_EQ(Parse("events\nSCRIPTEVENT\n{\n\tEVENT Wave,\n\t{\n\t\tBOTH a\n\t}\n}\n"), "");
    // A hash can be negative while the condition word is unsigned, so the cast brings both sides
    // to int before they are compared.
    EXPECT_EQ((int)Data().scriptEvents[ANIM_ET_SCRIPTEVENT].items[0]->conditions[0].value[0],
              BG_StringHashValue("wave"));
    Data() = animScriptData_t{};
    SetAnimations({"a"});
    // FIRING, UNDERHAND, CROUCHING and MOUNTED MG42 fill the four places, and PERK LASTSTAND is
    // the fifth condition. The error therefore comes on the condition line itself, before the item
    // has any commands.
    EXPECT_EQ(Parse("events\nPAIN\n{\n\tFIRING UNDERHAND CROUCHING MOUNTED MG42 PERK LASTSTAND\n}\n"),
              ParseError("BG_ParseConditions: exceeded maximum conditions per item (4)", 4));
}

TEST_F(AnimParseTest, CommandsSlotsParametersAndSounds)
{
    SetAnimations({"legs_a", "torso_b", "both_c", "fire", "turret"});
    ASSERT_EQ(Parse("animations\nstate COMBAT\n{\n\tCLIMBUP\n\t{\n\t\tSTRAFING LEFT\n\t\t{\n"
                    "\t\t\tLEGS legs_a duration 300 TORSO torso_b blendtime 120 throw_grenade\n"
                    "\t\t\tsound step_alias\n"
                    "\t\t\tBOTH both_ + c turn_to_turret turretanim sound x sound y\n"
                    "\t\t\tLEGS legs_a sound z\n"
                    "\t\t}\n\t}\n}\n"
                    "events\nFIREWEAPON\n{\n\tdefault\n\t{\n\t\tTORSO fire\n\t}\n}\n"),
              "");
    const animScriptItem_t* item = Data().scriptAnims[AISTATE_COMBAT][ANIM_MT_CLIMBUP].items[0];
    // Each line inside the braces makes one command. The first line names both LEGS and TORSO, and
    // they share a command as its slots 0 and 1.
    ASSERT_EQ(item->numCommands, 4);
    const animScriptCommand_t& two = item->commands[0];
    EXPECT_EQ(two.bodyPart[0], ANIM_BP_LEGS);
    EXPECT_EQ(two.bodyPart[1], ANIM_BP_TORSO);
    EXPECT_EQ(two.animIndex[0], AnimIndex("legs_a"));
    EXPECT_EQ(two.animIndex[1], AnimIndex("torso_b"));
    // The duration belongs to the slot it follows. LEGS has 300 written in the script, while the
    // TORSO slot names none and ends up with 1000.
    EXPECT_EQ(two.animDuration[0], 300);
    EXPECT_EQ(two.animDuration[1], 1000);
    EXPECT_EQ(two.flags, ANIMCMD_THROW_GRENADE);
    const animScriptCommand_t& soundOnly = item->commands[1];
    // A command with just a sound has -1 in slot 0 but 0 in slot 1, unlike a command with one
    // animation, whose slot 1 is -1. Slot 0 has to be tested first; slot 1 alone would mislead.
    EXPECT_EQ(soundOnly.bodyPart[0], -1);
    EXPECT_EQ(soundOnly.bodyPart[1], 0);
    const animScriptCommand_t& both = item->commands[2];
    EXPECT_EQ(both.bodyPart[0], ANIM_BP_BOTH);
    // The plus sign joins its two neighbours into one name before the lookup, so "both_ + c" finds
    // both_c. Two sounds may follow on the same line.
    EXPECT_EQ(both.animIndex[0], AnimIndex("both_c"));
    EXPECT_EQ(both.flags, ANIMCMD_TURN_TO_TURRET);
    EXPECT_EQ(item->commands[3].bodyPart[1], -1);

    const animation_s& legs = Data().animations[AnimIndex("legs_a")];
    // The mask is 64 bits wide, so the shift is made on an unsigned 64-bit 1; a plain int could
    // not reach the move types above 31.
    EXPECT_EQ(legs.movetype, 1ull << ANIM_MT_CLIMBUP);
    // The animation collects marks from its surroundings: the ladder flag from the move type
    // CLIMBUP and the strafe flag from the item's condition STRAFING LEFT.
    EXPECT_EQ(legs.flags, ANIMFL_LADDERANIM | ANIMFL_STRAFE_LEFT);
    const animation_s& torso = Data().animations[AnimIndex("torso_b")];
    EXPECT_EQ(torso.movetype, 0u); // torso slots do not mark the move type
    // The blend time is written to the animation and not to the command, so it applies wherever
    // that animation is used.
    EXPECT_EQ(torso.initialLerp, 120);
    EXPECT_EQ(Data().animations[AnimIndex("both_c")].flags,
              ANIMFL_LADDERANIM | ANIMFL_STRAFE_LEFT | ANIMFL_TURRETANIM);
    const animation_s& fire = Data().animations[AnimIndex("fire")];
    // An animation under FIREWEAPON gets the fire flag and a blend of 30, although the script
    // gives no blendtime for it.
    EXPECT_EQ(fire.flags, ANIMFL_FIREANIM);
    EXPECT_EQ(fire.initialLerp, 30);
}

TEST_F(AnimParseTest, EventAndMoveTypeMarks)
{
    SetAnimations({"idle", "death", "reload", "mantle", "enter", "scripted", "knife"});
    ASSERT_EQ(Parse("animations\nstate COMBAT\n{\n"
                    "\tIDLE\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH idle\n\t\t}\n\t}\n"
                    "\tMANTLE_OVER_LOW\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH mantle\n\t\t}\n\t}\n}\n"
                    "events\n"
                    "DEATH\n{\n\tdefault\n\t{\n\t\tBOTH death\n\t}\n}\n"
                    "RELOAD\n{\n\tdefault\n\t{\n\t\tTORSO reload\n\t}\n}\n"
                    "VEHICLE_ENTRY\n{\n\tdefault\n\t{\n\t\tBOTH enter\n\t}\n}\n"
                    "SCRIPTEVENT\n{\n\tdefault\n\t{\n\t\tBOTH scripted\n\t}\n}\n"
                    "KNIFE_MELEE_CHARGE\n{\n\tdefault\n\t{\n\t\tBOTH knife\n\t}\n}\n"),
              "");
    // The reference in the return type matters: without it the lambda would return a copy of the
    // whole animation_s on each call.
    const auto anim = [&](const char* name) -> const animation_s&
    { return Data().animations[AnimIndex(name)]; };
    EXPECT_EQ(anim("idle").moveSpeed, 0.0f);
    // Idle animations get both marks: the bit of their move type and a speed of 0.
    EXPECT_EQ(anim("idle").movetype, 1ull << ANIM_MT_IDLE);
    EXPECT_EQ(anim("mantle").moveSpeed, 0.0f);
    EXPECT_EQ(anim("death").moveSpeed, 0.0f);
    EXPECT_EQ(anim("death").flags, ANIMFL_DEATHANIM);
    EXPECT_EQ(anim("reload").moveSpeed, 0.0f);
    EXPECT_EQ(anim("enter").moveSpeed, 0.0f);
    EXPECT_EQ(anim("scripted").moveSpeed, 0.0f);
    EXPECT_EQ(anim("scripted").flags, ANIMFL_SCRIPTEVENT);
    EXPECT_EQ(anim("knife").flags, ANIMFL_KNIFE_MELEE);
    // The knife charge is the exception in this script. It gets its flag but has a speed of 100,
    // where the other animations here end at 0, so code that zeroes speeds by event must leave
    // this one alone.
    EXPECT_EQ(anim("knife").moveSpeed, 100.0f);
}

TEST_F(AnimParseTest, LongDurationsAreMarked)
{
    SetAnimations({"long"});
    // The duration is set between SetAnimations and Parse: the parser sets the flag from the
    // length it finds when it reads the command.
    Data().animations[1].duration = 70000;
    ASSERT_EQ(Parse("events\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH long\n\t}\n}\n"), "");
    EXPECT_TRUE(Data().animations[1].flags & ANIMFL_LONG_DURATION);
}

TEST_F(AnimParseTest, VehiclesAndTheirLoops)
{
    SetAnimations({"jeep_in", "tank_in", "jeep_gun", "tank_gun"});
    // The second line names the jeep again in other letters with another type and more seats, and
    // the checks below show that it changes nothing. The tank gives its passengers twice and asks
    // for no driver.
    ASSERT_EQ(Parse("defines\n"
                    "#ADD_VEHICLE jeep DEFAULT drivers 1 gunners 2\n"
                    "#ADD_VEHICLE JEEP TANK passengers 4\n"
                    "#ADD_VEHICLE tank tank passengers 1 passengers 3 drivers 0\n"
                    "events\n"
                    "#FOR_ALL_VEHICLES\n"
                    "VEHICLE_ENTRY\n{\n"
                    "\tVEHICLE_NAME %vehicle_name\n\t{\n\t\tBOTH %vehicle_name + _in\n\t}\n}\n"
                    "VEHICLE_CHANGE_SEAT\n{\n"
                    "\tVEHICLE_SEAT_TO GUNNER2\n\t{\n\t\tBOTH %vehicle_name + _gun\n\t}\n}\n"
                    "#END_FOR_ALL_VEHICLES\n"),
              "");
    EXPECT_STREQ(animVehicleNameStr[0].string, "jeep");
    EXPECT_STREQ(animVehicleNameStr[1].string, "tank");
    // The name table ends with a null string, so a loop over it stops there and has no need of a
    // count.
    EXPECT_EQ(animVehicleNameStr[2].string, nullptr);
    EXPECT_EQ(animVehicleTypes[0], ANIM_VEHICLE_TYPE_DEFAULT);
    // Seats are bits: the driver is bit 0, up to four gunners follow from bit 1 and passengers
    // start at bit 5. One driver and two gunners give 1 + 2 + 4 = 7.
    EXPECT_EQ(animVehicleSeats[0], 0x7);
    EXPECT_EQ(animVehicleTypes[1], ANIM_VEHICLE_TYPE_TANK);
    // A passenger count fills the seats from the first one up: three passengers give bits 5, 6 and
    // 7, which is 32 + 64 + 128 = 0xE0. The earlier count of 1 is bit 5 and lies within that, and
    // 0 drivers adds no bit.
    EXPECT_EQ(animVehicleSeats[1], 0xE0);
    const animScript_t& entry = Data().scriptEvents[ANIM_ET_VEHICLE_ENTRY];
    // The loop body is parsed once per vehicle, so a single VEHICLE_ENTRY block leaves two items.
    // %vehicle_name becomes the vehicle's index in the condition (0 and 1) and its name in the
    // animation, where "+ _in" completes it.
    ASSERT_EQ(entry.numItems, 2);
    EXPECT_EQ(entry.items[0]->conditions[0].value[0], 0u);
    EXPECT_EQ(entry.items[0]->commands[0].animIndex[0], AnimIndex("jeep_in"));
    EXPECT_EQ(entry.items[1]->conditions[0].value[0], 1u);
    EXPECT_EQ(entry.items[1]->commands[0].animIndex[0], AnimIndex("tank_in"));
    // The tank has no second gunner: its seat-change item is left out with its block.
    const animScript_t& change = Data().scriptEvents[ANIM_ET_VEHICLE_CHANGE_SEAT];
    // tank_gun is a known animation, so a tank item would have parsed without an error and the
    // count is what shows that it was dropped.
    ASSERT_EQ(change.numItems, 1);
    EXPECT_EQ(change.items[0]->commands[0].animIndex[0], AnimIndex("jeep_gun"));
}

TEST_F(AnimParseTest, LoopWithoutVehiclesIsSkipped)
{
    SetAnimations({"a"});
    // With no vehicles the loop body is passed over unread. Otherwise its %vehicle_name would be
    // looked up as an animation and fail; the block after the loop is parsed as usual.
    ASSERT_EQ(Parse("events\n#FOR_ALL_VEHICLES\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH %vehicle_name\n\t}\n}\n"
                    "#END_FOR_ALL_VEHICLES\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH a\n\t}\n}\n"),
              "");
    EXPECT_EQ(Data().scriptEvents[ANIM_ET_PAIN].numItems, 1);
}

TEST_F(AnimParseTest, LevelAndVehicleTypeBlocks)
{
    SetAnimations({"a", "b"});
    // A level condition may list several names, and one match is enough. Both blocks define the
    // same name, so the value the item receives shows which of them was read: IDLE is bit 1 and
    // gives 2, RUN is bit 10 and would give 1024.
    const std::string text = "defines\n#IF level_name other sample_level\nset MOVETYPE kept = IDLE\n#END_IF\n"
                             "#IF level_name other\nset MOVETYPE kept = RUN\n#END_IF\n"
                             "events\nPAIN\n{\n\tMOVETYPE kept\n\t{\n\t\tBOTH a\n\t}\n}\n";
    // The directory in front of the level name is left out of the comparison, and the second parse
    // shows that case does not matter either.
    ASSERT_EQ(Parse(text, "mp/sample_level"), "");
    EXPECT_EQ(Data().scriptEvents[ANIM_ET_PAIN].items[0]->conditions[0].value[0], 2u);
    Data() = animScriptData_t{};
    SetAnimations({"a", "b"});
    ASSERT_EQ(Parse(text, "SAMPLE_LEVEL"), "");
    EXPECT_EQ(Data().scriptEvents[ANIM_ET_PAIN].items[0]->conditions[0].value[0], 2u);
    Data() = animScriptData_t{};
    SetAnimations({"a", "b"});
    // The loop leaves the current vehicle at 0: the jeep's type decides.
    ASSERT_EQ(Parse("defines\n#ADD_VEHICLE jeep default\n"
                    "events\n#FOR_ALL_VEHICLES\n#END_FOR_ALL_VEHICLES\ndefines\n"
                    "#IF vehicle_anim_type tank\nset MOVETYPE x = RUN\n#END_IF\n"
                    "#IF vehicle_anim_type DEFAULT\nset MOVETYPE x = IDLE\n#END_IF\n"
                    "events\nPAIN\n{\n\tMOVETYPE x\n\t{\n\t\tBOTH a\n\t}\n}\n"),
              "");
    // The jeep is of the default type, so the tank block is skipped and x means IDLE. The empty
    // loop in the script is needed: with no current vehicle, a vehicle_anim_type condition is an
    // error.
    EXPECT_EQ(Data().scriptEvents[ANIM_ET_PAIN].items[0]->conditions[0].value[0], 2u);
}

TEST_F(AnimParseTest, ItemLimits)
{
    SetAnimations({"a"});
    std::string text = "events\nPAIN\n{\n";
    for (int i = 0; i <= MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT; ++i)
        text += "\tdefault\n\t{\n\t\tBOTH a\n\t}\n";
    text += "}\n";
    EXPECT_EQ(Parse(text), ParseError("BG_AnimParseAnimScript: exceeded maximum items per script (64)",
                                      4 + 4 * MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT));
    // The pool is never emptied by the parser: a full pool stops the next item anywhere.
    Data() = animScriptData_t{};
    SetAnimations({"a"});
    // Setting the counter directly stands for 1024 parsed items. No single script block could
    // reach that number, since its own limit of 64 would stop it first.
    Data().numScriptItems = MAX_ANIMSCRIPT_ITEMS;
    EXPECT_EQ(Parse("events\nLAND\n{\n\tdefault\n\t{\n\t\tBOTH a\n\t}\n}\n"),
              ParseError("BG_AnimParseAnimScript: exceeded maximum global items (1024)", 4));
    Data() = animScriptData_t{};
    SetAnimations({"a"});
    text = "events\nPAIN\n{\n\tdefault\n\t{\n";
    for (int i = 0; i <= MAX_ANIMSCRIPT_ANIMCOMMANDS; ++i)
        text += "\t\tBOTH a\n";
    EXPECT_EQ(Parse(text), ParseError("BG_ParseCommands: exceeded maximum number of animations (8)", 14));
}

struct ErrorCase
{
    const char* text;
    // An empty message marks a script that has to parse without an error; its line number is then
    // not used.
    const char* message;
    int line;
};

TEST_F(AnimParseTest, EveryParseErrorNamesItsLine)
{
    const std::string defines40(40, 'd');
    // The texts stop right after the faulty token, and the line is the one that token stands on.
    // The same token can fail in different ways: #END_FOR_ALL_VEHICLES is unexpected between
    // blocks, but inside a block it is looked up as a condition keyword and reported as unknown.
    // The last entry is the one that succeeds and shows that blank lines around the closing brace
    // do no harm.
    const ErrorCase cases[] = {
        {"events\nPAIN\n{\n", "BG_AnimParseAnimScript: unexpected end of file: mp/playeranim_wii_sp.script",
         4},
        {"events\nPAIN\n{\nanimations\n", "BG_AnimParseAnimScript: unexpected 'animations'", 4},
        {"events\n{\n", "BG_AnimParseAnimScript: unexpected '{'", 2},
        {"events\n}\n", "BG_AnimParseAnimScript: unexpected '}'", 2},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH a\n\t}\n\t{\n", "BG_AnimParseAnimScript: unexpected '{'",
         8},
        {"animations\nstate COMBAT\n{\n\tIDLE\n\t{\n\t\tdefault\n\t\t{\n\t\t\t{\n",
         "BG_AnimParseAnimScript: unexpected '{'", 8},
        {"animations\nstate COMBAT\n{\n\tIDLE\n\tRUN\n", "BG_AnimParseAnimScript: unexpected 'RUN'", 5},
        {"events\nPAIN\nLAND\n", "BG_AnimParseAnimScript: unexpected 'LAND'", 3},
        {"events\nPAIN\n{\n#END_FOR_ALL_VEHICLES\n",
         "BG_IndexForString: unknown token '#END_FOR_ALL_VEHICLES'", 4},
        {"events\n#END_FOR_ALL_VEHICLES\n", "BG_AnimParseAnimScript: unexpected '#END_FOR_ALL_VEHICLES'", 2},
        {"defines\nset\n", "BG_AnimParseAnimScript: expected condition type string", 2},
        {"defines\nset MOUNTED x = MG42\n", "BG_AnimParseAnimScript: can not make a define of type 'MOUNTED'",
         2},
        {"defines\nset MOVETYPE\n", "BG_AnimParseAnimScript: expected condition define string", 2},
        {"defines\nset MOVETYPE x\n", "BG_AnimParseAnimScript: expected '=', found end of line", 2},
        {"defines\nset MOVETYPE x IDLE\n", "BG_AnimParseAnimScript: expected '=', found 'IDLE'", 2},
        {"defines\n#IF\n", "BG_AnimParseAnimScript: expected #IF <conditional> <value>", 2},
        {"defines\n#IF level_name\n", "BG_AnimParseAnimScript: expected #IF <conditional> <value>", 2},
        {"defines\n#IF vehicle_anim_type\n", "BG_AnimParseAnimScript: expected #IF <conditional> <value>", 2},
        {"defines\n#IF vehicle_anim_type tank\n",
         "BG_AnimParseAnimScript: unknown vehicle type for no vehicle", 2},
        {"defines\n#IF level_name other\nset\n",
         "BG_AnimParseAnimScript: expected #END_IF, reached end of file", 4},
        {"defines\n#IF weather rain\n", "BG_AnimParseAnimScript: unknown pre-processor conditional (weather)",
         2},
        {"defines\n#ADD_VEHICLE\n",
         "BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>", 2},
        {"defines\n#ADD_VEHICLE jeep\n",
         "BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>", 2},
        {"defines\n#ADD_VEHICLE jeep boat\n", "BG_IndexForString: unknown token 'boat'", 2},
        {"defines\n#ADD_VEHICLE jeep tank pilots 1\n",
         "BG_AnimParseAnimScript: unknown token (pilots) in #ADD_VEHICLE command", 2},
        {"defines\n#ADD_VEHICLE jeep tank drivers\n", "BG_AnimParseAnimScript: missing index for seat type",
         2},
        {"defines\n#ADD_VEHICLE jeep tank gunners 5\n",
         "BG_AnimParseAnimScript: exceeded maximum gunners for jeep (4)", 2},
        {"defines\n#ADD_VEHICLE jeep tank passengers 5\n",
         "BG_AnimParseAnimScript: exceeded maximum passengers for jeep (4)", 2},
        {"animations\nstatue\n", "BG_AnimParseAnimScript: expected 'state'", 2},
        {"animations\nstate\n", "BG_AnimParseAnimScript: expected state type", 2},
        {"animations\nstate COMBAT\nIDLE\n", "BG_AnimParseAnimScript: expected '{'", 3},
        {"statechanges\nstatechange COMBAT COMBAT\nx\n", "BG_AnimParseAnimScript: expected '{'", 3},
        {"animations\nstate COMBAT\n{\n\tIDLE\n\t{\n\t\t\"default\"\n",
         "BG_AnimParseAnimScript: internal error", 6},
        {"events\n#FOR_ALL_VEHICLES\nPAIN\n",
         "BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file", 4},
        {"defines\n#ADD_VEHICLE jeep tank\nevents\n#FOR_ALL_VEHICLES\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH "
         "%vehicle_name\n\t}\n}\n",
         "BG_AnimationIndexForString: unknown player animation 'jeep'", 9},
        {"statechanges\nx\n", "BG_AnimParseAnimScript: expected 'statechange', got 'x'", 2},
        {"statechanges\nstatechange COMBAT\n", "BG_AnimParseAnimScript: expected <state type>", 2},
        {"events\nPAIN\n{\n\tMOUNTED\n", "BG_ParseConditions: expected condition value, found end of line",
         4},
        {"events\nPAIN\n{\n\tEVENT\n", "BG_ParseConditions: expected condition value, found end of line", 4},
        {"events\nPAIN\n{\n\tVEHICLE_NAME %vehicle_name\n",
         "BG_ParseConditions: %vehicle_name found outside of #FOR_ALL_VEHICLES loop", 4},
        {"events\nPAIN\n{\n\tMOVETYPE ,\n", "BG_ParseConditionBits: unexpected end of condition", 4},
        {"events\nPAIN\n{\n\tMOVETYPE AND IDLE\n", "BG_ParseConditionBits: unexpected 'AND'", 4},
        {"events\nPAIN\n{\n\tMOVETYPE HOVER\n", "BG_IndexForString: unknown token 'HOVER'", 4},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS\n", "BG_ParseCommands: expected animation", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a +\n", "BG_ParseCommands: expected animation", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS %vehicle_name\n",
         "BG_ParseCommands: %vehicle_name variable used outside #FOR_ALL_VEHICLES loop", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a duration\n",
         "BG_ParseCommands: expected duration value", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a turretanim\n",
         "BG_ParseCommands: Turret animations can only be played on the 'both' body part", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a blendtime\n",
         "BG_ParseCommands: expected blendtime value", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a attach\n", "BG_ParseCommands: expected attach tag name",
         6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a sound\n", "BG_ParseCommands: expected sound", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tsound step.WAV\n",
         "BG_ParseCommands: wav files not supported, only sound scripts", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a TORSO a BOTH a\n",
         "BG_ParseCommands: unknown parameter 'BOTH'", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH a LEGS a\n", "BG_ParseCommands: unknown parameter 'LEGS'",
         6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a fast\n", "BG_ParseCommands: unknown parameter 'fast'",
         6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a sound s LEGS a\n",
         "BG_ParseCommands: unknown parameter 'LEGS'", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS zz\n",
         "BG_AnimationIndexForString: unknown player animation 'zz'", 6},
        {"events\nPAIN\n{\n\tdefault\n\t{\n\t\tLEGS a\n\t}\n\t\n\n}\n\n", "", 0},
    };
    for (const ErrorCase& c : cases)
    {
        // The cases must not see each other's items, so the data starts empty each time. "a" is
        // the one known animation, which is why "zz" and "jeep" are reported as unknown.
        Data() = animScriptData_t{};
        SetAnimations({"a"});
        const std::string expected = c.message[0] ? ParseError(c.message, c.line) : "";
        // Reaching the end of the text counts its last line break: a line follows, so that only the
        // cases about the end see it.
        std::string text = c.text;
        if (c.message[0] && !strstr(c.message, "end of file"))
            text += "\nMORE\n";
        EXPECT_EQ(Parse(text), expected) << c.text;
    }
}

TEST_F(AnimParseTest, DefineLimits)
{
    SetAnimations({"a"});
    std::string text = "defines\n";
    for (int i = 0; i < MAX_ANIM_DEFINES; ++i)
        text += "set MOVETYPE d" + std::to_string(i) + " = IDLE\n";
    EXPECT_EQ(
        Parse(text),
        ParseError("BG_AnimParseAnimScript: exceeded maximum defines for condition 'MOVETYPE' (15)", 17));
    // Names of the define buffer: 10,000 bytes with terminators.
    text = "defines\n";
    for (int i = 10; i < 20; ++i)
        text += "set WEAPONCLASS " + std::string(998, 'n') + std::to_string(i) + " = RIFLE\n";
    EXPECT_EQ(Parse(text), ParseError("BG_CopyStringIntoBuffer: out of buffer space", 11));
}

TEST_F(AnimParseTest, VehicleLimit)
{
    SetAnimations({"a"});
    std::string text = "defines\n";
    for (int i = 0; i < MAX_ANIM_VEHICLES; ++i)
        text += "#ADD_VEHICLE v" + std::to_string(i) + " default\n";
    text += "MORE\n";
    EXPECT_EQ(Parse(text), ParseError("BG_AnimParseAnimScript: exceeded maximum vehicles (15)", 17));
    // Names are cut to 23 characters; a second spelling of a known name changes nothing.
    Data() = animScriptData_t{};
    SetAnimations({"a"});
    ASSERT_EQ(Parse("defines\n#ADD_VEHICLE abcdefghijklmnopqrstuvwxyz default drivers 1\n"
                    "#ADD_VEHICLE ABCDEFGHIJKLMNOPQRSTUVW tank\n"),
              "");
    EXPECT_STREQ(animVehicleNameStr[0].string, "abcdefghijklmnopqrstuvw");
    // The second line spells out the 23 characters that were kept, in capitals. It matches the
    // shortened name, so no new entry appears and the type stays as the first line set it.
    EXPECT_EQ(animVehicleNameStr[1].string, nullptr);
    EXPECT_EQ(animVehicleTypes[0], ANIM_VEHICLE_TYPE_DEFAULT);
}

TEST_F(AnimParseTest, SectionsMayRepeatAndEventBlocksAdd)
{
    SetAnimations({"a", "b"});
    ASSERT_EQ(
        Parse("events\nPAIN\n{\n\tdefault\n\t{\n\t\tBOTH a\n\t}\n}\n"
              "animations\nstate COMBAT\n{\n\tIDLE\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH a\n\t\t}\n\t}\n}\n"
              "events\nPAIN\n{\n\tFIRING\n\t{\n\t\tBOTH b\n\t}\n}\n"
              "canned_animations\nstate COMBAT\n{\n\tIDLE\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH "
              "b\n\t\t}\n\t}\n}\n"
              "statechanges\nstatechange COMBAT COMBAT\n{\n\tdefault\n\t{\n\t\tBOTH b\n\t}\n}\n"),
        "");
    // The two PAIN blocks lie in separate events sections, and the second adds its item to the
    // first one's instead of replacing it.
    EXPECT_EQ(Data().scriptEvents[ANIM_ET_PAIN].numItems, 2);
    EXPECT_EQ(Data().scriptAnims[0][ANIM_MT_IDLE].numItems, 1);
    // The same state and move type have separate lists for normal and canned animations, so each
    // of them holds one item here.
    EXPECT_EQ(Data().scriptCannedAnims[0][ANIM_MT_IDLE].numItems, 1);
    EXPECT_EQ(Data().scriptStateChange[0][0].numItems, 1);
    // The pool is shared by the sections: two event items, one animation, one canned animation and
    // one state change make 5.
    EXPECT_EQ(Data().numScriptItems, 5);
    // Canned animations do not mark move types: only "a" of the animations section does.
    EXPECT_EQ(Data().animations[AnimIndex("a")].movetype, 1ull << ANIM_MT_IDLE);
    EXPECT_EQ(Data().animations[AnimIndex("b")].movetype, 0u);
}
} // namespace
