// The player animation script parser: sections of defines, move-type animations, canned animations,
// state changes and events; conditional blocks, the vehicle list and its loops; condition lines with
// their bit expressions; command lines with their slots, parameters and sounds.
#include "bgame/bg_animation.h"
#include "bgame/bg_weapons_def.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
// Both passes read this same script, which lets the second pass look up the names that the first
// one collected.
const char* const ANIM_SCRIPT_FILE = "mp/playeranim_wii_sp.script";
// Tied to the seat mask built in BG_AddVehicleName: bit 0 is the driver, bits 1 to 4 the gunners,
// and passengers start at bit 5. A higher gunner limit would run into the passenger bits.
constexpr int MAX_ANIM_GUNNERS = 4;
constexpr int MAX_ANIM_PASSENGERS = 4;
constexpr unsigned int ATTACH_TAG_STRING_TYPE = 17;
} // namespace

// ---- parser state (one set for the program, valid during a parse) ----------------------------------------

char defineStrings[MAX_ANIM_DEFINE_TEXT];
// Next free position in defineStrings. It returns to 0 at the start of a parse, which abandons the
// names of the previous one.
unsigned int defineStringsOffset;
int numDefines[NUM_ANIM_CONDITIONS];
// Each list ends with a {nullptr, -1} entry, so one slot of MAX_ANIM_DEFINES is reserved for it.
animStringItem_t defineStr[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES];
// The finished 64-bit set of each define, split into two words and indexed in step with defineStr.
unsigned int defineBits[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES][2];
// Zero means no move type applies. It is set for the animation section alone and cleared at each
// section header, so canned animations, state changes and events run with zero.
int parseMovetype;
int parseEvent = -1;
loadAnim_t* g_pLoadAnims;
unsigned int* g_piNumLoadAnims;
// Current vehicle while a loop is repeated; -1 until the parse meets its first loop, and 0 after a
// loop has ended.
int parseVehicleNameIndex = -1;
bool parseVehicleLoop;

// Storage behind the string pointers in animVehicleNameStr. The three arrays here share that
// table's index.
char animVehicleNameStrings[MAX_ANIM_VEHICLES][MAX_ANIM_VEHICLE_NAME];
int animVehicleTypes[MAX_ANIM_VEHICLES];
int animVehicleSeats[MAX_ANIM_VEHICLES];

namespace
{
const char* s_parseLevelName; // the loader's level name, for "#IF" "level_name"

// Counts up to the first null string, so the table must stay filled without gaps. The bound on the
// count stops the scan if no terminator is found.
int BG_NumAnimVehicles()
{
    int count = 0;
    while (count < MAX_ANIM_VEHICLES && animVehicleNameStr[count].string)
        ++count;
    return count;
}

// The token with one trailing comma removed, copied out of the tokenizer's buffer.
void BG_CopyTokenWithoutComma(const char* token, char* out, int size, bool* hadComma)
{
    I_strncpyz(out, token, size);
    const size_t length = strlen(out);
    *hadComma = length && out[length - 1] == ',';
    // "rifle," becomes "rifle" with hadComma true, and a lone "," becomes an empty string with
    // hadComma true. Callers use that difference to tell a separator from the end of the line.
    if (*hadComma)
        out[length - 1] = 0;
}

void BG_SetBitsAll(unsigned int* bits)
{
    bits[0] = 0xFFFFFFFFu;
    bits[1] = 0xFFFFFFFFu;
}

// A name of a bit expression resolved to its set: "all", a define of the condition, or a value keyword.
void BG_ResolveConditionName(const char* name, animStringItem_t* stringTable, int condIndex,
                             unsigned int* bits)
{
    bits[0] = 0;
    bits[1] = 0;
    // The order decides which meaning wins: "all" comes first, then a define of this condition,
    // then a plain value.
    if (!I_stricmp(name, "all"))
    {
        BG_SetBitsAll(bits);
        return;
    }
    // The last argument of 1 lets an unknown name come back negative, so that the search can go on
    // to the value table.
    const int define = BG_IndexForString(name, defineStr[condIndex], 1);
    if (define >= 0)
    {
        // A define stands for its whole stored set, which may hold many bits, whereas a value
        // keyword adds a single one.
        bits[0] = defineBits[condIndex][define][0];
        bits[1] = defineBits[condIndex][define][1];
        return;
    }
    const int value = BG_IndexForString(name, stringTable, 0);
    // Two 32-bit words hold values 0 to 63; a larger one would write past the second word.
    if (value >= 64)
        BG_AnimParseError("BG_ParseConditionBits: value '%s' does not fit a condition (%i, max is %i)", name,
                          value, 63);
    // Value 37 goes to word 37 >> 5 = 1, bit 37 & 31 = 5.
    bits[value >> 5] |= 1u << (value & 31);
}
} // namespace

// ---- vehicles and player animation types ----------------------------------------------------------------

void BG_InitVehicles()
{
    for (int i = 0; i < MAX_ANIM_VEHICLES; ++i)
    {
        // A null string ends the table for BG_NumAnimVehicles, so this alone makes the table
        // empty; the remaining fields are cleared along with it.
        animVehicleNameStr[i] = {nullptr, -1};
        animVehicleNameStrings[i][0] = 0;
        animVehicleTypes[i] = 0;
        animVehicleSeats[i] = 0;
    }
}

// Appends a vehicle to the parallel tables. Its position there is what %vehicle_name conditions
// store and what BG_GetVehicleAnimSetIndex returns, so the order of the #ADD_VEHICLE lines
// matters.
void BG_AddVehicleName(const char* vehName, int vehType, int drivers, int gunners, int passengers)
{
    const int count = BG_NumAnimVehicles();
    char name[MAX_ANIM_VEHICLE_NAME];
    // Shortened before the comparison, so that duplicates are judged by the form that is stored.
    I_strncpyz(name, vehName, sizeof(name));
    for (int i = 0; i < count; ++i)
    {
        // A name that is already known keeps its first type and seats; the new values are dropped
        // without an error.
        if (!I_stricmp(animVehicleNameStrings[i], name))
            return;
    }
    // The last slot is kept for the terminator written at the end of this function.
    if (count >= MAX_ANIM_VEHICLES - 1)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum vehicles (%i)", MAX_ANIM_VEHICLES - 1);
    if (gunners > MAX_ANIM_GUNNERS)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum gunners for %s (%i)", name,
                          MAX_ANIM_GUNNERS);
    if (passengers > MAX_ANIM_PASSENGERS)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum passengers for %s (%i)", name,
                          MAX_ANIM_PASSENGERS);
    memcpy(animVehicleNameStrings[count], name, sizeof(name));
    animVehicleNameStr[count].string = animVehicleNameStrings[count];
    animVehicleNameStr[count].hash = BG_StringHashValue(name);
    animVehicleTypes[count] = vehType;
    // One driver, two gunners and three passengers give bit 0, bits 1 and 2, and bits 5 to 7: 1 +
    // 6 + 224 = 231. Any positive driver count sets the same single bit.
    int seats = drivers > 0 ? 1 : 0;
    for (int i = 1; i <= gunners; ++i)
        seats |= 1 << i;
    // Passengers start at bit 5 however many gunners there are, so a seat keeps its bit from one
    // vehicle to the next.
    for (int i = 5; i <= 4 + passengers; ++i)
        seats |= 1 << i;
    animVehicleSeats[count] = seats;
    // Moves the terminator behind the new entry; the limit check above guarantees that this slot
    // exists.
    animVehicleNameStr[count + 1] = {nullptr, -1};
}

// Maps a script string to the vehicle's table position. Both a null string and a name the
// animation script did not add give -1.
int BG_GetVehicleAnimSetIndex(unsigned short vehicleType)
{
    const char* name = SL_ConvertToString(vehicleType, SCRIPTINSTANCE_SERVER);
    if (!name)
        return -1;
    const int count = BG_NumAnimVehicles();
    for (int i = 0; i < count; ++i)
    {
        if (!I_stricmp(animVehicleNameStrings[i], name))
            return i;
    }
    return -1;
}

void BG_InitWeaponString(int index, const char* name)
{
    // Out-of-range indexes are ignored without an error, and the last entry is refused because it
    // has to stay the terminator.
    if (index < 0 || index >= MAX_ANIM_WEAPON_STRINGS - 1)
        return;
    // The pointer is stored, not the text, so the name must live as long as the table is used.
    weaponStrings[index].string = name;
    weaponStrings[index].hash = BG_StringHashValue(name);
}

void BG_InitWeaponStrings()
{
    // Cleared before loading, so that entries left unfilled read as terminators instead of names
    // from an earlier parse.
    for (animStringItem_t& entry : weaponStrings)
        entry = {nullptr, -1};
    BG_LoadWeaponStrings();
}

// ---- conditions -----------------------------------------------------------------------------------------

void BG_ParseConditionBits(const char** text_pp, animStringItem_t* stringTable, int condIndex,
                           unsigned int* result)
{
    // Reads one condition's expression, up to a comma or the end of the line. Words that are not
    // operators are gathered into one name, so names may contain spaces, and an operator or the
    // end applies the gathered name. "a AND b MINUS c" sets a and b, then clears c.
    result[0] = 0;
    result[1] = 0;
    // Once MINUS or NOT is met it holds for the rest of the expression: "all MINUS a AND b"
    // removes both a and b.
    bool minus = false;
    // Tells an expression that starts with a removal from one whose set has been emptied by
    // removals.
    bool removedOnce = false;
    bool endFlag = false;
    char currentString[MAX_ANIM_NAME] = "";

    auto apply = [&](const char* name)
    {
        unsigned int bits[2];
        BG_ResolveConditionName(name, stringTable, condIndex, bits);
        if (!minus)
        {
            result[0] |= bits[0];
            result[1] |= bits[1];
            return;
        }
        // A leading "NOT a" means everything except a, so the empty set is filled first. In "a
        // MINUS a MINUS b" the set is empty after the first removal but is not refilled, because
        // removedOnce is already true.
        if (!removedOnce && !result[0] && !result[1])
            BG_SetBitsAll(result);
        removedOnce = true;
        result[0] &= ~bits[0];
        result[1] &= ~bits[1];
    };

    while (!endFlag)
    {
        const char* token = Com_ParseOnLine(text_pp);
        char word[MAX_TOKEN_CHARS];
        if (!token[0])
        {
            // The caller must see the line end too.
            Com_UngetToken();
            // The end flag is acted on after the word is handled, so a name still being gathered
            // is applied before the loop stops.
            endFlag = true;
            word[0] = 0;
        }
        else
        {
            bool hadComma;
            BG_CopyTokenWithoutComma(token, word, sizeof(word), &hadComma);
            if (hadComma)
            {
                endFlag = true;
                // Catches a comma with no name in front of it, as in "a AND ,". In "a ," the
                // gathered name is still pending, so that form is accepted.
                if (!word[0] && !currentString[0])
                    BG_AnimParseError("BG_ParseConditionBits: unexpected end of condition");
            }
        }

        if (word[0])
        {
            if (!I_stricmp(word, "none"))
            {
                // Sets bit 0 directly, without looking up a name.
                result[0] |= 1;
                continue;
            }
            if (!I_stricmp(word, "AND"))
            {
                // AND needs a name before it, while MINUS and NOT may open the expression.
                if (!currentString[0])
                    BG_AnimParseError("BG_ParseConditionBits: unexpected '%s'", word);
                apply(currentString);
                currentString[0] = 0;
                continue;
            }
            if (!I_stricmp(word, "MINUS") || !I_stricmp(word, "NOT"))
            {
                if (currentString[0])
                    apply(currentString);
                currentString[0] = 0;
                minus = true;
                continue;
            }
            // Joins the words with a single space, so the spacing used in the script does not
            // affect the lookup.
            if (currentString[0])
                I_strncat(currentString, sizeof(currentString), " ");
            I_strncat(currentString, sizeof(currentString), word);
        }
        if (endFlag && currentString[0])
            apply(currentString);
    }
}

// Parses the rest of a line into the item's condition list. Bit expressions consume their own
// tokens up to the comma, and the other kinds take at most one value. The result is 1 whenever the
// function returns, since failures go through BG_AnimParseError.
int BG_ParseConditions(const char** text_pp, animScriptItem_t* scriptItem)
{
    scriptItem->numConditions = 0;
    for (;;)
    {
        const char* token = Com_ParseOnLine(text_pp);
        if (!token[0])
            break;
        // Returns ahead of the empty-list check below, which makes "default" the one way to get an
        // item without conditions.
        if (!I_stricmp(token, "default"))
            return 1;

        // The result is used as an array index without a test, so this lookup mode relies on
        // unknown names ending in a parse error.
        const int conditionIndex = BG_IndexForString(token, animConditionsStr, 0);
        // Checked before the slot is taken, as conditions is a fixed array inside the item.
        if (scriptItem->numConditions >= MAX_ANIMSCRIPT_CONDITIONS)
            BG_AnimParseError("BG_ParseConditions: exceeded maximum conditions per item (%i)",
                              MAX_ANIMSCRIPT_CONDITIONS);
        animScriptCondition_t* condition = &scriptItem->conditions[scriptItem->numConditions];
        condition->index = conditionIndex;
        condition->value[0] = 0;
        condition->value[1] = 0;

        const animConditionTable_t& table = animConditionsTable[conditionIndex];
        switch (table.type)
        {
        case ANIM_CONDTYPE_BITFLAGS:
            BG_ParseConditionBits(text_pp, table.values, conditionIndex, condition->value);
            break;
        case ANIM_CONDTYPE_VALUE:
        case ANIM_CONDTYPE_STRINGHASH:
        {
            token = Com_ParseOnLine(text_pp);
            if (!token[0])
                BG_AnimParseError("BG_ParseConditions: expected condition value, found end of line");
            char value[MAX_TOKEN_CHARS];
            bool hadComma;
            BG_CopyTokenWithoutComma(token, value, sizeof(value), &hadComma);
            // Four readings of one token: a hash for string conditions, a number when the
            // condition has no value table, the current loop vehicle, or a position in the value
            // table.
            if (table.type == ANIM_CONDTYPE_STRINGHASH)
                condition->value[0] = (unsigned int)BG_StringHashValue(value);
            else if (!table.values)
                condition->value[0] = (unsigned int)atoi(value);
            else if (!I_stricmp(value, "%vehicle_name"))
            {
                // Outside a loop the vehicle index may be -1 or left over from an earlier loop, so
                // the variable is refused there.
                if (!parseVehicleLoop)
                    BG_AnimParseError(
                        "BG_ParseConditions: %%vehicle_name found outside of #FOR_ALL_VEHICLES loop");
                condition->value[0] = (unsigned int)parseVehicleNameIndex;
            }
            else
                condition->value[0] = (unsigned int)BG_IndexForString(value, table.values, 0);
            break;
        }
        case ANIM_CONDTYPE_ENABLED:
        default:
            // The name itself is the whole condition, so no value token is read.
            condition->value[0] = 1;
            break;
        }
        ++scriptItem->numConditions;
    }
    // A line that gave neither a condition nor "default" is rejected, so an item cannot match
    // everything by accident.
    if (!scriptItem->numConditions)
        BG_AnimParseError("BG_ParseConditions: no conditions found");
    return 1;
}

// ---- commands -------------------------------------------------------------------------------------------

namespace
{
// What the second pass learns about an animation from the slot that plays it.
void BG_MarkSlotAnimation(animation_s* anim, int bodyPart, animScriptItem_t* scriptItem)
{
    // Move type 0 means no movement context. Torso slots are left out, so an animation gets its
    // move type and strafe direction from the slots that involve the legs.
    if (parseMovetype && bodyPart != ANIM_BP_TORSO)
    {
        // A 64-bit one is needed because move type numbers may exceed 31. The bits add up when
        // several move types use the same animation.
        anim->movetype |= 1ull << parseMovetype;
        // Climb animations without measured movement do not get the ladder flag.
        if ((parseMovetype == ANIM_MT_CLIMBUP || parseMovetype == ANIM_MT_CLIMBDOWN) &&
            anim->moveSpeed != 0.0f)
            anim->flags |= ANIMFL_LADDERANIM;
        const int strafe = BG_AnimGetConditionValue(scriptItem, ANIM_COND_STRAFING);
        if (strafe == ANIM_STRAFE_LEFT)
            anim->flags |= ANIMFL_STRAFE_LEFT;
        else if (strafe == ANIM_STRAFE_RIGHT)
            anim->flags |= ANIMFL_STRAFE_RIGHT;
    }
    // The record is shared by all slots that name this animation, so a zero written here also
    // holds for its uses under other move types.
    if (parseMovetype == ANIM_MT_IDLE || parseMovetype == ANIM_MT_IDLECR ||
        parseMovetype == ANIM_MT_IDLEPRONE || parseEvent == ANIM_ET_SCRIPTEVENT)
        anim->moveSpeed = 0.0f;

    if (parseEvent == ANIM_ET_FIREWEAPON)
    {
        anim->flags |= ANIMFL_FIREANIM;
        // Replaces the default of -1. A blendtime on the same slot is parsed later and overrides
        // this 30.
        anim->initialLerp = 30;
    }
    else if (parseEvent == ANIM_ET_KNIFE_MELEE || parseEvent == ANIM_ET_KNIFE_MELEE_CHARGE)
        anim->flags |= ANIMFL_KNIFE_MELEE;
    else if (parseEvent == ANIM_ET_DEATH)
    {
        anim->moveSpeed = 0.0f;
        anim->flags |= ANIMFL_DEATHANIM;
    }
    else if (parseEvent == ANIM_ET_RELOAD)
        anim->moveSpeed = 0.0f;
    else if (parseMovetype >= ANIM_MT_MANTLE_UP_57 && parseMovetype <= ANIM_MT_MANTLE_OVER_LOW)
        anim->moveSpeed = 0.0f;
    else if (parseEvent == ANIM_ET_VEHICLE_ENTRY || parseEvent == ANIM_ET_VEHICLE_CHANGE_SEAT ||
             parseEvent == ANIM_ET_VEHICLE_EXIT)
        anim->moveSpeed = 0.0f;
    else if (parseEvent == ANIM_ET_SCRIPTEVENT)
        anim->flags |= ANIMFL_SCRIPTEVENT;
}

// The animation name of a slot, pieces joined by "+" tokens.
void BG_ParseAnimationName(const char** input, char* name)
{
    // Builds the name piece by piece: with the vehicle "jeep", the tokens pb_ + %vehicle_name +
    // _drive give "pb_jeep_drive". The buffer must hold MAX_ANIM_NAME characters, the limit passed
    // to each append.
    name[0] = 0;
    const char* token = Com_ParseOnLine(input);
    if (!token[0])
        BG_AnimParseError("BG_ParseCommands: expected animation");
    for (;;)
    {
        if (!I_stricmp(token, "%vehicle_name"))
        {
            if (!parseVehicleLoop)
                BG_AnimParseError(
                    "BG_ParseCommands: %%vehicle_name variable used outside #FOR_ALL_VEHICLES loop");
            I_strncat(name, MAX_ANIM_NAME, animVehicleNameStrings[parseVehicleNameIndex]);
        }
        else
            I_strncat(name, MAX_ANIM_NAME, token);
        token = Com_ParseOnLine(input);
        if (strcmp(token, "+"))
        {
            // The token after the name belongs to the slot's parameters, so it is handed back.
            // This covers the empty token at the line end as well.
            Com_UngetToken();
            return;
        }
        token = Com_ParseOnLine(input);
        if (!token[0])
            BG_AnimParseError("BG_ParseCommands: expected animation");
    }
}

// One slot: the animation and its parameters. Returns the first token that is not a parameter of the
// slot (empty at the end of the line).
const char* BG_ParseCommandSlot(const char** input, animScriptItem_t* scriptItem,
                                animScriptCommand_t* command, int part, animScriptData_t* scriptData)
{
    char name[MAX_ANIM_NAME];
    BG_ParseAnimationName(input, name);
    // In the collecting pass this is the call that records the name; the index becomes a tree
    // index in the second pass.
    const int animIndex = BG_AnimationIndexForString(name);
    animation_s* anim = &scriptData->animations[animIndex];
    command->animIndex[part] = (int16_t)animIndex;
    // In the first pass animIndex is a collection position, so anim may be some other animation's
    // record. Marks, the turret flag and blend times are therefore written in the second pass
    // alone.
    const bool secondPass = !g_pLoadAnims;
    if (secondPass)
        BG_MarkSlotAnimation(anim, command->bodyPart[part], scriptItem);
    // The field has 16 bits: a duration of 70000 is stored as 4464, and the flag set below records
    // that it did not fit.
    command->animDuration[part] = (uint16_t)anim->duration;
    if (anim->duration > 0xFFFF)
        anim->flags |= ANIMFL_LONG_DURATION;

    for (;;)
    {
        const char* token = Com_ParseOnLine(input);
        if (!token[0])
            return token;
        if (!I_stricmp(token, "duration"))
        {
            token = Com_ParseOnLine(input);
            if (!token[0])
                BG_AnimParseError("BG_ParseCommands: expected duration value");
            // Overrides the duration for this command alone; the animation's own record keeps its
            // value.
            command->animDuration[part] = (uint16_t)atoi(token);
        }
        else if (!I_stricmp(token, "turretanim"))
        {
            // Tests the first slot, because "both" is accepted there and rules out a second slot.
            if (command->bodyPart[0] != ANIM_BP_BOTH)
                BG_AnimParseError(
                    "BG_ParseCommands: Turret animations can only be played on the 'both' body part");
            if (secondPass)
                anim->flags |= ANIMFL_TURRETANIM;
        }
        else if (!I_stricmp(token, "blendtime"))
        {
            token = Com_ParseOnLine(input);
            if (!token[0])
                BG_AnimParseError("BG_ParseCommands: expected blendtime value");
            // Stored in the animation, not in the command, so when several slots give a blendtime
            // the last one parsed holds for all of them.
            if (secondPass)
                anim->initialLerp = atoi(token);
        }
        else if (!I_stricmp(token, "attach"))
        {
            token = Com_ParseOnLine(input);
            if (!token[0])
                BG_AnimParseError("BG_ParseCommands: expected attach tag name");
            command->tagName =
                (uint16_t)SL_GetString_(SCRIPTINSTANCE_SERVER, token, 0, (int)ATTACH_TAG_STRING_TYPE);
        }
        else if (!I_stricmp(token, "turn_to_turret"))
            command->flags |= ANIMCMD_TURN_TO_TURRET;
        else if (!I_stricmp(token, "throw_grenade"))
            command->flags |= ANIMCMD_THROW_GRENADE;
        else
            return token;
    }
}
} // namespace

void BG_ParseCommands(const char** input, animScriptItem_t* scriptItem, animScriptData_t* scriptData)
{
    // Each turn handles one command line. Com_Parse may cross line ends to reach the next command,
    // while everything inside a command is read with Com_ParseOnLine, so an empty token there
    // marks its end.
    for (;;)
    {
        const char* token = Com_Parse(input);
        if (!token[0])
            return;
        if (!strcmp(token, "}"))
        {
            // The closing brace goes back to Run, which keeps the nesting level and the header
            // state.
            Com_UngetToken();
            return;
        }
        if (scriptItem->numCommands >= MAX_ANIMSCRIPT_ANIMCOMMANDS)
            BG_AnimParseError("BG_ParseCommands: exceeded maximum number of animations (%i)",
                              MAX_ANIMSCRIPT_ANIMCOMMANDS);
        // The count rises before the line is parsed, and the record is then reset so that nothing
        // from earlier use of the slot remains.
        animScriptCommand_t* command = &scriptItem->commands[scriptItem->numCommands++];
        *command = animScriptCommand_t{};

        // Slots first (a second one only after "LEGS" or "TORSO"), then sounds; the line ends the command.
        int part = 0;
        while (token[0])
        {
            const int bodyPart = part < 2 ? BG_IndexForString(token, animBodyPartsStr, 1) : -1;
            // Index 0 does not count as a body part here. A second slot after "both" fails this
            // test and falls through to the sound check, which reports it as an unknown parameter.
            if (bodyPart > 0 && (part == 0 || command->bodyPart[0] != ANIM_BP_BOTH))
            {
                command->bodyPart[part] = (int16_t)bodyPart;
                token = BG_ParseCommandSlot(input, scriptItem, command, part, scriptData);
                ++part;
                continue;
            }
            // Whatever is neither an accepted slot nor a slot parameter has to be a sound.
            if (I_stricmp(token, "sound"))
                BG_AnimParseError("BG_ParseCommands: unknown parameter '%s'", token);
            // "legs walk sound step" fills slot 0 and puts -1 into slot 1. Setting part to 2
            // afterwards keeps further body parts from being accepted.
            if (part < 2)
                command->bodyPart[part] = -1;
            part = 2;
            token = Com_ParseOnLine(input);
            if (!token[0])
                BG_AnimParseError("BG_ParseCommands: expected sound");
            if (I_stristr(token, ".wav"))
                BG_AnimParseError("BG_ParseCommands: wav files not supported, only sound scripts");
            // Without a soundAlias callback the name is still read and checked, but the command
            // gets no sound. A second sound on the line replaces the first.
            command->soundAlias = scriptData->soundAlias ? scriptData->soundAlias(token) : nullptr;
            token = Com_ParseOnLine(input);
        }
    }
}

// ---- the script ----------------------------------------------------------------------------------------

namespace
{
struct AnimScriptParser
{
    animScriptData_t* scriptData;
    const char* fileName;
    const char* text;
    // Text before the first section header is read as defines.
    int parseMode = PARSEMODE_DEFINES;
    // Number of open braces, from 0 to 3. Animation sections use state, move type, item and
    // commands; events and state changes have one header level less.
    int indentLevel = 0;
    // What was chosen at each nesting level, or -1 for nothing yet. An opening brace needs a value
    // at the current level, and a closing brace clears the level it returns to, which allows the
    // next header.
    int indexes[3] = {-1, -1, -1};
    animScript_t* currentScript = nullptr;
    animScriptItem_t* currentItem = nullptr;
    com_parse_mark_t loopMark{};

    [[noreturn]] void Unexpected(const char* token)
    {
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    }

    // Hands the token just read back, so that a line parser reads the line from its first token.
    void GiveBack(const char* token)
    {
        // The text position stands right behind the token, so stepping back by its length returns
        // to its first character. The comparison proves this and stops the parse if the token
        // differs from the source text.
        const size_t length = strlen(token);
        text -= length;
        if (strncmp(text, token, length))
            BG_AnimParseError("BG_AnimParseAnimScript: internal error");
    }

    // Stops at the first #END_IF, whatever comes before it, so conditional blocks cannot be
    // nested.
    void SkipToEndIf()
    {
        for (;;)
        {
            const char* token = Com_Parse(&text);
            if (!token[0])
                BG_AnimParseError("BG_AnimParseAnimScript: expected #END_IF, reached end of file");
            if (!I_stricmp(token, "#END_IF"))
                return;
        }
    }

    // Handles "set <condition> <name> = <expression>". The name is copied before more tokens are
    // read, and the entry is published after the expression has been parsed.
    void ParseSet()
    {
        const char* token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected condition type string");
        const int defineType = BG_IndexForString(token, animConditionsStr, 0);
        // A define is a set of bits, so conditions that hold a single value or a hash cannot have
        // one.
        if (animConditionsTable[defineType].type != ANIM_CONDTYPE_BITFLAGS)
            BG_AnimParseError("BG_AnimParseAnimScript: can not make a define of type '%s'", token);
        token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected condition define string");
        const int define = numDefines[defineType];
        // Leaves room for the terminator that is written behind the new entry.
        if (define >= MAX_ANIM_DEFINES - 1)
            BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum defines for condition '%s' (%i)",
                              animConditionsStr[defineType].string, MAX_ANIM_DEFINES - 1);
        const char* name =
            BG_CopyStringIntoBuffer(token, defineStrings, sizeof(defineStrings), &defineStringsOffset);
        token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found end of line");
        if (strcmp(token, "="))
            BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found '%s'", token);
        BG_ParseConditionBits(&text, animConditionsTable[defineType].values, defineType,
                              defineBits[defineType][define]);
        // Known only from here: the expression cannot name its own define.
        defineStr[defineType][define] = {name, BG_StringHashValue(name)};
        // Terminates the list again behind the new entry, so that searches stop there.
        defineStr[defineType][define + 1] = {nullptr, -1};
        numDefines[defineType] = define + 1;
    }

    void ParseIf(const char* levelName)
    {
        const char* token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
        if (!I_stricmp(token, "vehicle_anim_type"))
        {
            token = Com_ParseOnLine(&text);
            if (!token[0])
                BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
            // The vehicle index is -1 until a loop has been met, so the test for a negative value
            // comes before it is used on the tables.
            if (parseVehicleNameIndex < 0 || parseVehicleNameIndex >= BG_NumAnimVehicles())
                BG_AnimParseError("BG_AnimParseAnimScript: unknown vehicle type for %s", "no vehicle");
            const char* typeName =
                BG_StringForIndex(animVehicleTypes[parseVehicleNameIndex], animVehicleAnimTypeStr, 1);
            if (!typeName)
                BG_AnimParseError("BG_AnimParseAnimScript: unknown vehicle type for %s",
                                  animVehicleNameStrings[parseVehicleNameIndex]);
            // The lines of a matching block are simply parsed next, and its #END_IF is later
            // passed over by ParseDefines.
            if (I_stricmp(typeName, token))
                SkipToEndIf();
            return;
        }
        if (!I_stricmp(token, "level_name"))
        {
            const char* level = levelName ? levelName : "";
            // The script names levels without the folder: "mp/harbor" is compared as "harbor".
            if (!I_strnicmp(level, "mp/", 3))
                level += 3;
            bool keep = false;
            bool any = false;
            // The whole line is read even after a match, so that leftover names are not taken for
            // define lines.
            for (token = Com_ParseOnLine(&text); token[0]; token = Com_ParseOnLine(&text))
            {
                any = true;
                if (!I_stricmp(token, level))
                    keep = true;
            }
            if (!any)
                BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
            if (!keep)
                SkipToEndIf();
            return;
        }
        BG_AnimParseError("BG_AnimParseAnimScript: unknown pre-processor conditional (%s)", token);
    }

    void ParseAddVehicle()
    {
        const char* token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>");
        char name[MAX_ANIM_VEHICLE_NAME];
        // Copied at once, because the next tokens are read before the name is used.
        I_strncpyz(name, token, sizeof(name));
        token = Com_ParseOnLine(&text);
        if (!token[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>");
        const int vehType = BG_IndexForString(token, animVehicleAnimTypeStr, 0);
        int counts[3] = {0, 0, 0};
        static const char* const seatWords[3] = {"drivers", "gunners", "passengers"};
        // Seat words come in pairs with a count and may appear in any order. Words left out stay
        // 0, and a repeated word replaces its earlier count. "drivers 1 gunners 1" gives counts of
        // 1, 1 and 0, hence the seat mask 3.
        for (token = Com_ParseOnLine(&text); token[0]; token = Com_ParseOnLine(&text))
        {
            int word = 0;
            while (word < 3 && I_stricmp(token, seatWords[word]))
                ++word;
            if (word == 3)
                BG_AnimParseError("BG_AnimParseAnimScript: unknown token (%s) in #ADD_VEHICLE command",
                                  token);
            token = Com_ParseOnLine(&text);
            if (!token[0])
                BG_AnimParseError("BG_AnimParseAnimScript: missing index for seat type");
            counts[word] = atoi(token);
        }
        BG_AddVehicleName(name, vehType, counts[0], counts[1], counts[2]);
    }

    void ParseDefines(const char* token)
    {
        if (!I_stricmp(token, "set"))
            ParseSet();
        else if (!I_stricmp(token, "#IF"))
            ParseIf(s_parseLevelName);
        else if (!I_stricmp(token, "#ADD_VEHICLE"))
            ParseAddVehicle();
        // "#END_IF" of a kept block and every other token are skipped.
    }

    // Returns true when the token was a loop marker.
    bool ParseVehicleLoop(const char* token)
    {
        // The text of a loop is parsed once for each vehicle by moving the read position back.
        // Other tokens that start with "#" return false and are treated by the caller as ordinary
        // headers.
        if (token[0] != '#')
            return false;
        if (!I_stricmp(token, "#FOR_ALL_VEHICLES"))
        {
            // With no vehicles the body must not be parsed even once, since there is no name for
            // %vehicle_name to stand for. It is skipped up to the end marker.
            if (!BG_NumAnimVehicles())
            {
                for (;;)
                {
                    token = Com_Parse(&text);
                    if (!token[0])
                        BG_AnimParseError(
                            "BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file");
                    if (!I_stricmp(token, "#END_FOR_ALL_VEHICLES"))
                        break;
                }
                parseVehicleNameIndex = 0;
                parseVehicleLoop = false;
                return true;
            }
            // The loop is repeated from its marker, which is read again to check the position.
            GiveBack(token);
            // The mark lies in front of the marker word, so each return to it can confirm the
            // position by reading that word again.
            Com_ParseSetMark(&text, &loopMark);
            Com_Parse(&text);
            parseVehicleLoop = true;
            parseVehicleNameIndex = 0;
            return true;
        }
        if (!I_stricmp(token, "#END_FOR_ALL_VEHICLES"))
        {
            if (!parseVehicleLoop)
                Unexpected(token);
            // With three vehicles the index runs through 0, 1 and 2. At the third end marker it
            // becomes 3, the jump back is not taken, and the state is reset.
            ++parseVehicleNameIndex;
            if (parseVehicleNameIndex < BG_NumAnimVehicles())
            {
                Com_ParseReturnToMark(&text, &loopMark);
                token = Com_Parse(&text);
                if (I_stricmp(token, "#FOR_ALL_VEHICLES"))
                    BG_AnimParseError("BG_AnimParseAnimScript: internal error");
                return true;
            }
            parseVehicleNameIndex = 0;
            parseVehicleLoop = false;
            return true;
        }
        return false;
    }

    // An item inside a vehicle loop that no seat of the current vehicle plays is left out with its block.
    bool ItemOutsideVehicleSeats(animScriptItem_t* item)
    {
        // Animation sections are exempt, so a loop there yields an item for every vehicle.
        if (!parseVehicleLoop || (parseMode != PARSEMODE_STATECHANGES && parseMode != PARSEMODE_EVENTS))
            return false;
        const int seats = animVehicleSeats[parseVehicleNameIndex];
        const int from = BG_AnimGetConditionValue(item, ANIM_COND_VEHICLE_SEAT_FROM);
        const int to = BG_AnimGetConditionValue(item, ANIM_COND_VEHICLE_SEAT_TO);
        // Seat conditions are bit masks; a value of 0 or less is taken as no restriction. With
        // seats 231, a "from" mask of 8 shares no bit and the item is left out, while 24 would
        // fail too and 40 would pass through bit 5.
        return (from > 0 && !(from & seats)) || (to > 0 && !(to & seats));
    }

    void SkipItemBlock()
    {
        // Both braces are consumed here, so Run does not see them and its nesting level stays
        // correct. Command lines contain no braces, so the first "}" ends the block.
        for (const char* end : {"{", "}"})
        {
            for (;;)
            {
                const char* token = Com_Parse(&text);
                if (!token[0])
                    BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s", fileName);
                if (!strcmp(token, end))
                    break;
            }
        }
    }

    // Reads an item header line. Inside a vehicle loop this runs again for each vehicle, so each
    // one gets its own item with its own vehicle index and animation names.
    void ParseItem(const char* token)
    {
        // A value here means that the previous header has not been followed by its block.
        if (indexes[indentLevel] >= 0)
            Unexpected(token);
        GiveBack(token);
        // Parsed into a local first, so that an item left out for its seats takes no slot in the
        // global pool or in the script.
        animScriptItem_t item{};
        BG_ParseConditions(&text, &item);
        if (ItemOutsideVehicleSeats(&item))
        {
            SkipItemBlock();
            return;
        }
        if (!currentScript)
            Unexpected(token);
        if (currentScript->numItems >= MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT)
            BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum items per script (%i)",
                              MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT);
        if (scriptData->numScriptItems >= MAX_ANIMSCRIPT_ITEMS)
            BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum global items (%i)",
                              MAX_ANIMSCRIPT_ITEMS);
        // The pool owns the items; scripts store pointers into it, so pool entries must not be
        // moved.
        currentItem = &scriptData->scriptItems[scriptData->numScriptItems++];
        *currentItem = item;
        currentScript->items[currentScript->numItems++] = currentItem;
        // Any value of 0 or more will do: it lets Run accept the "{" that opens the item's block.
        indexes[indentLevel] = currentScript->numItems - 1;
    }

    void ParseCommandLines(const char* token)
    {
        GiveBack(token);
        // currentItem is set by then, because this level can be entered only through the brace
        // after an item header.
        BG_ParseCommands(&text, currentItem, scriptData);
    }

    void ExpectOpenBrace()
    {
        const char* token = Com_Parse(&text);
        if (strcmp(token, "{"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
        // Raises the level itself, because the brace is consumed here and does not reach Run.
        ++indentLevel;
    }

    // Below a script's headers: items at their level (with the vehicle loop markers where the
    // section allows them), and the command lines of an item below it.
    void ParseItemsAndCommands(const char* token, int itemLevel, bool loopsAtItemLevel)
    {
        // itemLevel is 2 in the animation sections and 1 for events and state changes; one level
        // deeper lie the commands. With loopsAtItemLevel false, a loop marker here is parsed as an
        // item header and so rejected as an unknown condition.
        if (indentLevel > itemLevel)
            ParseCommandLines(token);
        else if (!loopsAtItemLevel || !ParseVehicleLoop(token))
            ParseItem(token);
    }

    void ParseAnimations(const char* token)
    {
        if (indentLevel == 0)
        {
            if (I_stricmp(token, "state"))
                BG_AnimParseError("BG_AnimParseAnimScript: expected 'state'");
            token = Com_ParseOnLine(&text);
            if (!token[0])
                BG_AnimParseError("BG_AnimParseAnimScript: expected state type");
            // Needed one level down, where it selects the row of the script table.
            indexes[0] = BG_IndexForString(token, animStateStr, 0);
            ExpectOpenBrace();
        }
        else if (indentLevel == 1)
        {
            if (indexes[1] >= 0)
                Unexpected(token);
            const int movetype = BG_IndexForString(token, animMoveTypesStr, 0);
            indexes[1] = movetype;
            currentScript = parseMode == PARSEMODE_ANIMATION
                                ? &scriptData->scriptAnims[indexes[0]][movetype]
                                : &scriptData->scriptCannedAnims[indexes[0]][movetype];
            // A later block for the same state and move type replaces the earlier one. This also
            // clears what the collecting pass stored there.
            currentScript->numItems = 0;
            // Left at 0 for canned animations, so BG_MarkSlotAnimation gives them no move type.
            if (parseMode == PARSEMODE_ANIMATION)
                parseMovetype = movetype;
        }
        else
            ParseItemsAndCommands(token, 2, true);
    }

    void ParseStateChanges(const char* token)
    {
        if (indentLevel > 0)
        {
            ParseItemsAndCommands(token, 1, false);
            return;
        }
        if (I_stricmp(token, "statechange"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected 'statechange', got '%s'", token);
        int states[2];
        // Reads the state being left, then the state being entered; they select the row and the
        // column in that order.
        for (int& state : states)
        {
            token = Com_ParseOnLine(&text);
            if (!token[0])
                BG_AnimParseError("BG_AnimParseAnimScript: expected <state type>");
            state = BG_IndexForString(token, animStateStr, 0);
        }
        currentScript = &scriptData->scriptStateChange[states[0]][states[1]];
        currentScript->numItems = 0;
        indexes[0] = states[0];
        ExpectOpenBrace();
    }

    void ParseEvents(const char* token)
    {
        if (indentLevel > 0)
        {
            ParseItemsAndCommands(token, 1, false);
            return;
        }
        // Loops stand outside the event blocks here, so whole events are repeated for each
        // vehicle.
        if (ParseVehicleLoop(token))
            return;
        if (indexes[0] >= 0)
            Unexpected(token);
        const int event = BG_IndexForString(token, animEventTypesStr, 0);
        // The item count is not cleared here. Repeated blocks for one event, as a vehicle loop
        // produces, add to each other; the counts are cleared once before the parse.
        currentScript = &scriptData->scriptEvents[event];
        // Read by BG_MarkSlotAnimation in the second pass; it stays set until the next event or
        // section header.
        parseEvent = event;
        indexes[0] = event;
    }

    // The main loop deals with braces and section headers itself and passes other tokens to the
    // handler of the current section. The handlers may consume further tokens, but must leave the
    // closing braces of blocks that were counted.
    void Run()
    {
        for (;;)
        {
            const char* token = Com_Parse(&text);
            if (!token[0])
            {
                if (indentLevel)
                    BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s", fileName);
                return;
            }
            if (!strcmp(token, "{"))
            {
                // The level is tested first because indexes has three entries, so level 3 must not
                // be used to read it.
                if (indentLevel >= 3 || indexes[indentLevel] < 0)
                    Unexpected(token);
                ++indentLevel;
                continue;
            }
            if (!strcmp(token, "}"))
            {
                if (!indentLevel)
                    Unexpected(token);
                --indentLevel;
                // Clears the header whose block just closed. Going from level 3 to 2 resets
                // indexes[2], after which the next item header is accepted.
                indexes[indentLevel] = -1;
                // The level at which a script header is read: 1 in the animation sections, where
                // the state encloses it, and 0 elsewhere. Back at that level no script is open,
                // and ParseItem relies on the null pointer to report a stray item.
                const int scriptLevel =
                    (parseMode == PARSEMODE_ANIMATION || parseMode == PARSEMODE_CANNED_ANIMATIONS) ? 1 : 0;
                if (indentLevel == scriptLevel)
                    currentScript = nullptr;
                continue;
            }
            const int newParseMode = BG_IndexForString(token, animParseModesStr, 1);
            if (newParseMode >= 0)
            {
                // Section names are recognised before the handlers see a token, so inside a block
                // such a word is an error.
                if (indentLevel)
                    Unexpected(token);
                parseMode = newParseMode;
                // Both are cleared so that the next section's animations are not marked with the
                // last move type or event.
                parseMovetype = 0;
                parseEvent = -1;
                currentScript = nullptr;
                continue;
            }
            switch (parseMode)
            {
            case PARSEMODE_DEFINES:
                ParseDefines(token);
                break;
            case PARSEMODE_ANIMATION:
            case PARSEMODE_CANNED_ANIMATIONS:
                ParseAnimations(token);
                break;
            case PARSEMODE_STATECHANGES:
                ParseStateChanges(token);
                break;
            // Events are the one remaining mode.
            default:
                ParseEvents(token);
                break;
            }
        }
    }
};
} // namespace

// Runs one pass over the text after resetting the shared parser state. With both pointers given it
// collects animation names; with null it resolves them. That state is global, so two parses cannot
// overlap.
void BG_AnimParseAnimScriptText(animScriptData_t* scriptData, loadAnim_t* pLoadAnims,
                                unsigned int* piNumAnims, const char* levelName, const char* text)
{
    g_pLoadAnims = pLoadAnims;
    g_piNumLoadAnims = piNumAnims;
    // Weapon strings and vehicles are rebuilt for each pass, since the script's conditions are
    // resolved against them and its #ADD_VEHICLE lines fill the vehicle table again.
    BG_InitWeaponStrings();
    BG_InitVehicles();
    for (int i = 0; i < NUM_ANIM_CONDITIONS; ++i)
    {
        numDefines[i] = 0;
        // Every slot is made a terminator, so a condition without defines is an empty list from
        // the start.
        for (animStringItem_t& define : defineStr[i])
            define = {nullptr, -1};
    }
    defineStringsOffset = 0;
    parseVehicleLoop = false;
    parseVehicleNameIndex = -1;
    s_parseLevelName = levelName;

    ParseSessionScope session("BG_AnimParseAnimScript");
    // Clears the items of the previous pass once, because ParseEvents appends and would otherwise
    // keep both sets.
    for (animScript_t& script : scriptData->scriptEvents)
        script.numItems = 0;
    // Only the first three members are given; the others start from their defaults, so no nesting
    // or header state carries over between passes.
    AnimScriptParser parser{scriptData, ANIM_SCRIPT_FILE, text};
    parser.Run();
}

void BG_AnimParseAnimScript(animScriptData_t* scriptData, loadAnim_t* pLoadAnims, unsigned int* piNumAnims,
                            const char* levelName)
{
    // The scope object holds the text until the parse has returned, as the parser reads directly
    // from it.
    RawTextScope file{Com_LoadRawTextFile(ANIM_SCRIPT_FILE)};
    if (!file.text)
        Com_Error(ERR_DROP, PLAIN_TEXT "Couldn't load player animation script %s\n", ANIM_SCRIPT_FILE);
    BG_AnimParseAnimScriptText(scriptData, pLoadAnims, piNumAnims, levelName, file.text);
}
