// The player animation script's keyword tables, the case-insensitive name hash that keys every lookup,
// the condition values of the players and the small questions asked of an animation.
#include "bgame/bg_animation.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/q_shared.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Swapped with the running thread, so the server's thinks and the client game's frame each see their
// own context.
bgs_t* bgs;

// The hash starts at -1 and is filled in by BG_IndexForString the first time a search reaches the
// entry, so the tables cannot be const.
#define ANIM_KEYWORD(text)                                                                                   \
    {                                                                                                        \
        text, -1                                                                                             \
    }
// The tables carry no length. Both lookup functions stop at the null string, so a table without
// this entry would be read past its end.
#define ANIM_TABLE_END                                                                                       \
    {                                                                                                        \
        nullptr, -1                                                                                          \
    }

// In this and the following tables a keyword's position is its value: BG_IndexForString returns
// it. Inserting or reordering names therefore shifts the meaning of every later one.
animStringItem_t animParseModesStr[] = {
    ANIM_KEYWORD("defines"),      ANIM_KEYWORD("animations"), ANIM_KEYWORD("canned_animations"),
    ANIM_KEYWORD("statechanges"), ANIM_KEYWORD("events"),     ANIM_TABLE_END,
};

animStringItem_t animStateStr[] = {ANIM_KEYWORD("COMBAT"), ANIM_TABLE_END};

// There are 45 names, so as bit numbers the positions from FLINCH_FORWARD (32) onward fall in the
// second 32-bit word of a condition value. The first entry only holds position 0, so that IDLE is
// 1.
animStringItem_t animMoveTypesStr[] = {
    ANIM_KEYWORD("** UNUSED **"),
    ANIM_KEYWORD("IDLE"),
    ANIM_KEYWORD("IDLECR"),
    ANIM_KEYWORD("IDLEPRONE"),
    ANIM_KEYWORD("WALK"),
    ANIM_KEYWORD("WALKBK"),
    ANIM_KEYWORD("WALKCR"),
    ANIM_KEYWORD("WALKCRBK"),
    ANIM_KEYWORD("WALKPRONE"),
    ANIM_KEYWORD("WALKPRONEBK"),
    ANIM_KEYWORD("RUN"),
    ANIM_KEYWORD("RUNBK"),
    ANIM_KEYWORD("RUNCR"),
    ANIM_KEYWORD("RUNCRBK"),
    ANIM_KEYWORD("TURNRIGHT"),
    ANIM_KEYWORD("TURNLEFT"),
    ANIM_KEYWORD("TURNRIGHTCR"),
    ANIM_KEYWORD("TURNLEFTCR"),
    ANIM_KEYWORD("CLIMBUP"),
    ANIM_KEYWORD("CLIMBDOWN"),
    ANIM_KEYWORD("SPRINT"),
    ANIM_KEYWORD("MANTLE_ROOT"),
    ANIM_KEYWORD("MANTLE_UP_57"),
    ANIM_KEYWORD("MANTLE_UP_51"),
    ANIM_KEYWORD("MANTLE_UP_45"),
    ANIM_KEYWORD("MANTLE_UP_39"),
    ANIM_KEYWORD("MANTLE_UP_33"),
    ANIM_KEYWORD("MANTLE_UP_27"),
    ANIM_KEYWORD("MANTLE_UP_21"),
    ANIM_KEYWORD("MANTLE_OVER_HIGH"),
    ANIM_KEYWORD("MANTLE_OVER_MID"),
    ANIM_KEYWORD("MANTLE_OVER_LOW"),
    ANIM_KEYWORD("FLINCH_FORWARD"),
    ANIM_KEYWORD("FLINCH_BACKWARD"),
    ANIM_KEYWORD("FLINCH_LEFT"),
    ANIM_KEYWORD("FLINCH_RIGHT"),
    ANIM_KEYWORD("STUMBLE_FORWARD"),
    ANIM_KEYWORD("STUMBLE_BACKWARD"),
    ANIM_KEYWORD("STUMBLE_WALK_FORWARD"),
    ANIM_KEYWORD("STUMBLE_WALK_BACKWARD"),
    ANIM_KEYWORD("STUMBLE_CROUCH_FORWARD"),
    ANIM_KEYWORD("STUMBLE_CROUCH_BACKWARD"),
    ANIM_KEYWORD("STUMBLE_SPRINT_FORWARD"),
    ANIM_KEYWORD("SWIM"),
    ANIM_KEYWORD("SWIMBK"),
    ANIM_TABLE_END,
};

animStringItem_t animEventTypesStr[] = {
    ANIM_KEYWORD("PAIN"),
    ANIM_KEYWORD("DEATH"),
    ANIM_KEYWORD("FIREWEAPON"),
    ANIM_KEYWORD("JUMP"),
    ANIM_KEYWORD("JUMPBK"),
    ANIM_KEYWORD("LAND"),
    ANIM_KEYWORD("DROPWEAPON"),
    ANIM_KEYWORD("RAISEWEAPON"),
    ANIM_KEYWORD("CLIMBMOUNT"),
    ANIM_KEYWORD("CLIMBDISMOUNT"),
    ANIM_KEYWORD("RELOAD"),
    ANIM_KEYWORD("CROUCH_TO_PRONE"),
    ANIM_KEYWORD("PRONE_TO_CROUCH"),
    ANIM_KEYWORD("STAND_TO_CROUCH"),
    ANIM_KEYWORD("CROUCH_TO_STAND"),
    ANIM_KEYWORD("STAND_TO_PRONE"),
    ANIM_KEYWORD("PRONE_TO_STAND"),
    ANIM_KEYWORD("MELEEATTACK"),
    ANIM_KEYWORD("KNIFE_MELEE"),
    ANIM_KEYWORD("KNIFE_MELEE_CHARGE"),
    ANIM_KEYWORD("SHELLSHOCK"),
    ANIM_KEYWORD("VEHICLE_ENTRY"),
    ANIM_KEYWORD("VEHICLE_CHANGE_SEAT"),
    ANIM_KEYWORD("VEHICLE_EXIT"),
    ANIM_KEYWORD("SCRIPTEVENT"),
    ANIM_TABLE_END,
};

// The placeholder makes LEGS 1, TORSO 2 and BOTH 3, so BOTH equals the other two combined as bits.
animStringItem_t animBodyPartsStr[] = {
    ANIM_KEYWORD("** UNUSED **"), ANIM_KEYWORD("LEGS"), ANIM_KEYWORD("TORSO"),
    ANIM_KEYWORD("BOTH"),         ANIM_TABLE_END,
};

// Runs in step with animConditionsTable: the position of a name here is the row there that says
// how its value is read. A new condition has to go into both at the same position.
animStringItem_t animConditionsStr[] = {
    ANIM_KEYWORD("PLAYERANIMTYPE"),
    ANIM_KEYWORD("WEAPONCLASS"),
    ANIM_KEYWORD("MOUNTED"),
    ANIM_KEYWORD("MOVETYPE"),
    ANIM_KEYWORD("UNDERHAND"),
    ANIM_KEYWORD("CROUCHING"),
    ANIM_KEYWORD("FIRING"),
    ANIM_KEYWORD("WEAPON_POSITION"),
    ANIM_KEYWORD("STRAFING"),
    ANIM_KEYWORD("PERK"),
    ANIM_KEYWORD("ATTACHMENT"),
    ANIM_KEYWORD("VEHICLE_NAME"),
    ANIM_KEYWORD("VEHICLE_SEAT_TO"),
    ANIM_KEYWORD("VEHICLE_SEAT_FROM"),
    ANIM_KEYWORD("VEHICLE_ANIM_STAGE"),
    ANIM_KEYWORD("VEHICLE_ENTRY_POS"),
    ANIM_KEYWORD("EVENT"),
    ANIM_TABLE_END,
};

animStringItem_t animWeaponClassStr[] = {
    ANIM_KEYWORD("RIFLE"),
    ANIM_KEYWORD("MG"),
    ANIM_KEYWORD("SMG"),
    ANIM_KEYWORD("SPREAD"),
    ANIM_KEYWORD("PISTOL"),
    ANIM_KEYWORD("GRENADE"),
    ANIM_KEYWORD("ROCKETLAUNCHER"),
    ANIM_KEYWORD("TURRET"),
    ANIM_KEYWORD("NON-PLAYER"),
    ANIM_KEYWORD("GAS"),
    ANIM_KEYWORD("ITEM"),
    ANIM_TABLE_END,
};

animStringItem_t animConditionMountedStr[] = {ANIM_KEYWORD("** UNUSED **"), ANIM_KEYWORD("MG42"),
                                              ANIM_TABLE_END};

animStringItem_t animWeaponPositionStr[] = {ANIM_KEYWORD("HIP"), ANIM_KEYWORD("ADS"), ANIM_TABLE_END};

animStringItem_t animStrafeStateStr[] = {ANIM_KEYWORD("NOT"), ANIM_KEYWORD("LEFT"), ANIM_KEYWORD("RIGHT"),
                                         ANIM_TABLE_END};

animStringItem_t animPerkStateStr[] = {ANIM_KEYWORD("** UNUSED **"), ANIM_KEYWORD("LASTSTAND"),
                                       ANIM_KEYWORD("GRENADEDEATH"), ANIM_TABLE_END};

animStringItem_t animAttachmentStateStr[] = {ANIM_KEYWORD("** UNUSED **"), ANIM_KEYWORD("BAYONET"),
                                             ANIM_TABLE_END};

// Used by both seat conditions, the seat moved to and the seat moved from, so a change here
// affects the two of them.
animStringItem_t animVehicleSeatStr[] = {
    ANIM_KEYWORD("DRIVER"),
    ANIM_KEYWORD("GUNNER1"),
    ANIM_KEYWORD("GUNNER2"),
    ANIM_KEYWORD("GUNNER3"),
    ANIM_KEYWORD("GUNNER4"),
    ANIM_KEYWORD("PASSENGER1"),
    ANIM_KEYWORD("PASSENGER2"),
    ANIM_KEYWORD("PASSENGER3"),
    ANIM_KEYWORD("PASSENGER4"),
    ANIM_KEYWORD("MANTLE"),
    ANIM_TABLE_END,
};

animStringItem_t animVehicleEntryPosStr[] = {ANIM_KEYWORD("SIDE_LEFT"), ANIM_KEYWORD("SIDE_RIGHT"),
                                             ANIM_KEYWORD("REAR"), ANIM_TABLE_END};

animStringItem_t animVehicleAnimTypeStr[] = {ANIM_KEYWORD("DEFAULT"), ANIM_KEYWORD("TANK"), ANIM_TABLE_END};

// Filled by "#ADD_VEHICLE" and by the player animation type names; empty entries end the lookups.
animStringItem_t animVehicleNameStr[MAX_ANIM_VEHICLES];
// Both arrays start zeroed. Code that fills an entry must also set its hash, to -1 or to the real
// value: a hash left at 0 counts as known, and the name would then normally not be found. At least
// one null entry has to remain at the end.
animStringItem_t weaponStrings[MAX_ANIM_WEAPON_STRINGS];

// Each row gives the kind of value, the table of its names where it has one, and two numbers that
// are zero except in the VEHICLE_ANIM_STAGE row. The three ENABLED rows have no names, and the
// EVENT row is matched by string hash instead of by a table.
animConditionTable_t animConditionsTable[NUM_ANIM_CONDITIONS] = {
    {ANIM_CONDTYPE_BITFLAGS, weaponStrings, 0, 0},
    {ANIM_CONDTYPE_BITFLAGS, animWeaponClassStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animConditionMountedStr, 0, 0},
    {ANIM_CONDTYPE_BITFLAGS, animMoveTypesStr, 0, 0},
    {ANIM_CONDTYPE_ENABLED, nullptr, 0, 0},
    {ANIM_CONDTYPE_ENABLED, nullptr, 0, 0},
    {ANIM_CONDTYPE_ENABLED, nullptr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animWeaponPositionStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animStrafeStateStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animPerkStateStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animAttachmentStateStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, animVehicleNameStr, 0, 0},
    {ANIM_CONDTYPE_BITFLAGS, animVehicleSeatStr, 0, 0},
    {ANIM_CONDTYPE_BITFLAGS, animVehicleSeatStr, 0, 0},
    {ANIM_CONDTYPE_VALUE, nullptr, 1, 7},
    {ANIM_CONDTYPE_VALUE, animVehicleEntryPosStr, 0, 0},
    {ANIM_CONDTYPE_STRINGHASH, nullptr, 0, 0},
};

// ---- hash and keyword tables ----------------------------------------------------------------------------

int BG_StringHashValue(const char* name)
{
    // Each character is weighted by its position plus 119, so the same letters in another order
    // usually hash differently. "Ab" gives 119 * 97 + 120 * 98 = 23303, the same as "ab". The sum
    // is unsigned so that it may wrap, and an empty name gives 0.
    unsigned int hash = 0;
    for (int i = 0; name[i]; ++i)
    {
        // The cast fixes the sign of bytes above 127, so the hash does not depend on whether plain
        // char is signed on the platform.
        int c = (signed char)name[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash += (unsigned int)((i + 119) * c);
    }
    // -1 marks a keyword whose hash is not known yet.
    return hash == 0xFFFFFFFFu ? 0 : (int)hash;
}

// Returns the position of the first entry that matches without regard to case, or -1 when
// allowFail is set. Without allowFail an unknown token raises a drop error and the function does
// not return.
int BG_IndexForString(const char* token, animStringItem_t* table, int allowFail)
{
    const int hash = BG_StringHashValue(token);
    for (int i = 0; table[i].string; ++i)
    {
        if (table[i].hash == -1)
            table[i].hash = BG_StringHashValue(table[i].string);
        // The hash only rules entries out cheaply. Different names can share a hash, so the text
        // comparison decides.
        if (table[i].hash == hash && !I_stricmp(token, table[i].string))
            return i;
    }
    if (!allowFail)
        BG_AnimParseError("BG_IndexForString: unknown token '%s'", token);
    return -1;
}

// The table is counted first because its length is stored nowhere. For animStrafeStateStr the
// count is 3, so index 3 is refused and the message gives 2 as the maximum; with allowFail set the
// result is null instead.
const char* BG_StringForIndex(int index, animStringItem_t* table, int allowFail)
{
    int count = 0;
    while (table[count].string)
        ++count;
    if (index >= 0 && index < count)
        return table[index].string;
    if (!allowFail)
        BG_AnimParseError("BG_StringForIndex: index out of range (%i, max is %i)", index, count - 1);
    return nullptr;
}

char* BG_CopyStringIntoBuffer(const char* text, char* buffer, unsigned int size, unsigned int* offset)
{
    const size_t length = strlen(text);
    // Counts the terminator and also refuses an exact fit: with size 16 and offset 10, a text of 5
    // characters gives 16 >= 16 and fails. The copy below relies on the error call not returning.
    if (*offset + length + 1 >= size)
        BG_AnimParseError("BG_CopyStringIntoBuffer: out of buffer space");
    char* copy = buffer + *offset;
    memcpy(copy, text, length + 1);
    *offset += (unsigned int)length + 1;
    // The result points into the caller's buffer and lasts only as long as that buffer. The offset
    // already stands behind the terminator, ready for the next string.
    return copy;
}

void BG_AnimParseError(const char* format, ...)
{
    // A longer message is cut to fit and still terminated. It is then passed on as an argument and
    // not as the format, so percent signs in a script token are not interpreted a second time.
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // The session counts lines from 1 already: the line printed is the line the parser stands on.
    Com_Error(ERR_DROP, PLAIN_TEXT "%s: (%s, line %i)", message, "mp/playeranim_wii_sp.script",
              Com_GetCurrentParseLine());
    __builtin_unreachable(); // a drop error always unwinds
}

// ---- condition values -----------------------------------------------------------------------------------

namespace
{
// Only client 0 has a record; the others, and a side without a context, have no conditions to keep.
unsigned int* BG_ConditionWords(int client, int condition)
{
    // The setters depend on the null result to ignore a client or condition out of range. The
    // getters below do not come through here and expect a valid record and condition.
    if (!bgs || client < 0 || client >= MAX_ANIM_CLIENTINFO || condition < 0 ||
        condition >= NUM_ANIM_CONDITIONS)
        return nullptr;
    return bgs->clientinfo[client].clientConditions[condition];
}
} // namespace

void BG_SetConditionValue(int client, int condition, unsigned long long value)
{
    unsigned int* words = BG_ConditionWords(client, condition);
    if (!words)
        return;
    // The low half goes first, which matches the bit numbering of BG_SetConditionBit: bit 36 of
    // value becomes bit 4 of words[1].
    words[0] = (unsigned int)value;
    words[1] = (unsigned int)(value >> 32);
}

void BG_SetConditionBit(int client, int condition, int bit)
{
    unsigned int* words = BG_ConditionWords(client, condition);
    if (!words)
        return;
    // The old value is cleared first, so the condition ends up with exactly one bit, or with none
    // when bit is outside 0 to 63. Bit 40 sets 0x100 in words[1].
    words[0] = 0;
    words[1] = 0;
    if (bit >= 0 && bit < 64)
        words[bit >> 5] |= 1u << (bit & 31);
}

unsigned int BG_GetConditionValue(const clientInfo_t* ci, int condition)
{
    // Gives only the low 32 bits, so it suits conditions holding a plain value. For one stored as
    // a bit, BG_GetConditionBit recovers the number.
    return ci->clientConditions[condition][0];
}

// Undoes BG_SetConditionBit by finding the lowest set bit. An empty condition also gives 0, so the
// caller cannot tell it from bit 0 being set.
int BG_GetConditionBit(const clientInfo_t* ci, int condition)
{
    for (int bit = 0; bit < 64; ++bit)
    {
        if (ci->clientConditions[condition][bit >> 5] & (1u << (bit & 31)))
            return bit;
    }
    return 0;
}

// Reads what a script item demands, not what a player currently has. The first entry for the
// condition counts, only its low word is returned, and -1 means that the item does not mention the
// condition.
int BG_AnimGetConditionValue(animScriptItem_t* item, int condition)
{
    for (int i = 0; i < item->numConditions; ++i)
    {
        if (item->conditions[i].index == condition)
            return (int)item->conditions[i].value[0];
    }
    return -1;
}

// ---- animation queries ----------------------------------------------------------------------------------

animation_s* BG_GetAnimationForIndex(int client, unsigned int index)
{
    (void)client;
    // The index is unsigned, so a negative number converted by a caller becomes very large and is
    // refused here as well. bgs must already be set for the running thread. The result points into
    // the shared script data and is not a copy.
    if (index >= bgs->animScriptData.numAnimations)
        Com_Error(ERR_DROP, PLAIN_TEXT "BG_GetAnimationForIndex: index out of bounds");
    return &bgs->animScriptData.animations[index];
}

namespace
{
constexpr uint64_t MoveTypeBit(int movetype)
{
    // The 64-bit constant is required: move types go past 31, and shifting a 32-bit 1 that far
    // would be undefined.
    return 1ull << movetype;
}

// These masks list the move types that answer each question below. A new move type answers no
// until it is added to the mask concerned. The crouched and prone walks appear in the ADS mask as
// well as in their own stance mask, so such an animation answers yes to both questions.
constexpr uint64_t CROUCHING_MOVETYPES =
    MoveTypeBit(ANIM_MT_IDLECR) | MoveTypeBit(ANIM_MT_WALKCR) | MoveTypeBit(ANIM_MT_WALKCRBK) |
    MoveTypeBit(ANIM_MT_STUMBLE_CROUCH_FORWARD) | MoveTypeBit(ANIM_MT_STUMBLE_CROUCH_BACKWARD);
constexpr uint64_t ADS_MOVETYPES = MoveTypeBit(ANIM_MT_WALK) | MoveTypeBit(ANIM_MT_WALKBK) |
                                   MoveTypeBit(ANIM_MT_WALKCR) | MoveTypeBit(ANIM_MT_WALKCRBK) |
                                   MoveTypeBit(ANIM_MT_WALKPRONE) | MoveTypeBit(ANIM_MT_WALKPRONEBK);
constexpr uint64_t PRONE_MOVETYPES =
    MoveTypeBit(ANIM_MT_IDLEPRONE) | MoveTypeBit(ANIM_MT_WALKPRONE) | MoveTypeBit(ANIM_MT_WALKPRONEBK);

const animation_s* BG_AnimForNumber(const clientInfo_t* ci, int animNum)
{
    // The toggle bit is carried in the animation number but is no part of the index, so it has to
    // be removed before the lookup.
    return BG_GetAnimationForIndex(ci->clientNum, (unsigned int)(animNum & ~ANIM_TOGGLEBIT));
}
} // namespace

int BG_IsCrouchingAnim(const clientInfo_t* ci, int animNum)
{
    // An animation's movetype is a set of bits and a single shared one is enough, so an animation
    // used for both standing and crouched walking counts as crouching.
    return (BG_AnimForNumber(ci, animNum)->movetype & CROUCHING_MOVETYPES) != 0;
}

int BG_IsAds(const clientInfo_t* ci, int animNum)
{
    return (BG_AnimForNumber(ci, animNum)->movetype & ADS_MOVETYPES) != 0;
}

int BG_IsProneAnim(const clientInfo_t* ci, int animNum)
{
    return (BG_AnimForNumber(ci, animNum)->movetype & PRONE_MOVETYPES) != 0;
}

int BG_IsKnifeMeleeAnim(const clientInfo_t* ci, int animNum)
{
    // Tests the animation's flags rather than its move types, so the answer does not depend on the
    // stance or movement it is used for.
    return (BG_AnimForNumber(ci, animNum)->flags & ANIMFL_KNIFE_MELEE) != 0;
}
