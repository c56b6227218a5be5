// The player animation script: the parsed script of one side, each player's body animation record, the
// keyword tables of the script language, and the side's animation context that `bgs` selects.
#pragma once

#include <cstdint>

#include "core/q_shared.h"
#include "script/scr_animtree.h"

// Declared by name only, since this header uses these types through pointers; a source file that
// reads their fields must include the headers that define them.
struct XAnimTree_s;
struct XModel;
struct DObj_s;
struct DObjModel_s;
struct snd_alias_list_t;
struct playerState_s;
struct entityState_s;
struct pmove_t;

// ---- limits ---------------------------------------------------------------------------------------------

// Set in the animation numbers of player and entity states; flips whenever an animation starts anew.
constexpr int ANIM_TOGGLEBIT = 0x200;

// Items per script and in the whole script data. Both loading passes take items from the same pool, so
// it holds twice what one pass of the largest script needs.
constexpr int MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT = 64;
// A loader has to respect both limits: 45 move types at 64 items each would already be 2880 items,
// well beyond this pool.
constexpr int MAX_ANIMSCRIPT_ITEMS = 1024;
constexpr int MAX_ANIMSCRIPT_ANIMCOMMANDS = 8;
// Conditions of one item are joined by "and": BG_EvaluateConditions fails the item at the first
// one that doesn't hold.
constexpr int MAX_ANIMSCRIPT_CONDITIONS = 4;
// Must stay below ANIM_TOGGLEBIT (0x200, or 512), because an animation number and the toggle bit
// share one int.
constexpr int MAX_PLAYER_ANIMATIONS = 16; // entries of the player animation tree, root included
constexpr int MAX_LOAD_ANIMS = 16;        // distinct animation names of one script
constexpr int MAX_ANIM_DEFINES = 16;      // per condition type; the last slot stays the end marker
constexpr int MAX_ANIM_DEFINE_TEXT = 10000;
constexpr int MAX_ANIM_VEHICLES = 16; // the last slot stays the end marker
constexpr int MAX_ANIM_VEHICLE_NAME = 24;
constexpr int MAX_ANIM_NAME = 64;
// With one record, client 0 is the only number BG_FirstValidItem accepts; any other gets no item.
constexpr int MAX_ANIM_CLIENTINFO = 1;
constexpr int MAX_ANIM_ACTORINFO = 32;
constexpr int MAX_ANIM_WEAPON_STRINGS = 128;
constexpr int MAX_ANIM_ATTACH_MODELS = 6;
// The evaluator also adds this to durations. An animation of 700 ms gets a timer of 750, which is
// under 50 only once more than 700 ms have been counted off, so it isn't cut short.
constexpr int ANIM_TIMER_THRESHOLD = 50; // a part's animation may be replaced below this many ms

// ---- enumerations ---------------------------------------------------------------------------------------

enum animScriptParseMode_t
{
    PARSEMODE_DEFINES = 0,
    PARSEMODE_ANIMATION = 1,
    PARSEMODE_CANNED_ANIMATIONS = 2,
    PARSEMODE_STATECHANGES = 3,
    PARSEMODE_EVENTS = 4,
    NUM_PARSEMODES = 5,
};

enum aistateEnum_t
{
    AISTATE_COMBAT = 0,
    // First dimension of scriptAnims. With one state, the search in BG_AnimScriptAnimation from
    // the asked state down to 0 makes a single pass.
    MAX_AISTATES = 1,
};

enum scriptAnimMoveTypes_t
{
    // These values are both an index into scriptAnims and a bit number in move type masks, so
    // renumbering one changes what an already built mask means.
    ANIM_MT_UNUSED = 0,
    ANIM_MT_IDLE = 1,
    ANIM_MT_IDLECR = 2,
    ANIM_MT_IDLEPRONE = 3,
    ANIM_MT_WALK = 4,
    ANIM_MT_WALKBK = 5,
    ANIM_MT_WALKCR = 6,
    ANIM_MT_WALKCRBK = 7,
    ANIM_MT_WALKPRONE = 8,
    ANIM_MT_WALKPRONEBK = 9,
    ANIM_MT_RUN = 10,
    ANIM_MT_RUNBK = 11,
    ANIM_MT_RUNCR = 12,
    ANIM_MT_RUNCRBK = 13,
    ANIM_MT_TURNRIGHT = 14,
    ANIM_MT_TURNLEFT = 15,
    ANIM_MT_TURNRIGHTCR = 16,
    ANIM_MT_TURNLEFTCR = 17,
    ANIM_MT_CLIMBUP = 18,
    ANIM_MT_CLIMBDOWN = 19,
    ANIM_MT_SPRINT = 20,
    ANIM_MT_MANTLE_ROOT = 21,
    ANIM_MT_MANTLE_UP_57 = 22,
    ANIM_MT_MANTLE_UP_51 = 23,
    ANIM_MT_MANTLE_UP_45 = 24,
    ANIM_MT_MANTLE_UP_39 = 25,
    ANIM_MT_MANTLE_UP_33 = 26,
    ANIM_MT_MANTLE_UP_27 = 27,
    ANIM_MT_MANTLE_UP_21 = 28,
    ANIM_MT_MANTLE_OVER_HIGH = 29,
    ANIM_MT_MANTLE_OVER_MID = 30,
    ANIM_MT_MANTLE_OVER_LOW = 31,
    // The first move type whose bit lands in the second condition word: 32 is bit 0 of word 1,
    // while ANIM_MT_RUN (10) is 0x400 in word 0.
    ANIM_MT_FLINCH_FORWARD = 32,
    ANIM_MT_FLINCH_BACKWARD = 33,
    ANIM_MT_FLINCH_LEFT = 34,
    ANIM_MT_FLINCH_RIGHT = 35,
    ANIM_MT_STUMBLE_FORWARD = 36,
    ANIM_MT_STUMBLE_BACKWARD = 37,
    ANIM_MT_STUMBLE_WALK_FORWARD = 38,
    ANIM_MT_STUMBLE_WALK_BACKWARD = 39,
    ANIM_MT_STUMBLE_CROUCH_FORWARD = 40,
    ANIM_MT_STUMBLE_CROUCH_BACKWARD = 41,
    ANIM_MT_STUMBLE_SPRINT_FORWARD = 42,
    ANIM_MT_SWIM = 43,
    ANIM_MT_SWIMBK = 44,
    // Must not exceed 64, the width of animation_s::movetype and of the two condition words
    // together.
    NUM_ANIM_MOVETYPES = 45,
};

enum scriptAnimEventTypes_t
{
    ANIM_ET_PAIN = 0,
    // The one event BG_AnimScriptEventGetCommand still answers once pm_type has reached PM_DEAD.
    ANIM_ET_DEATH = 1,
    ANIM_ET_FIREWEAPON = 2,
    ANIM_ET_JUMP = 3,
    ANIM_ET_JUMPBK = 4,
    ANIM_ET_LAND = 5,
    ANIM_ET_DROPWEAPON = 6,
    ANIM_ET_RAISEWEAPON = 7,
    ANIM_ET_CLIMBMOUNT = 8,
    ANIM_ET_CLIMBDISMOUNT = 9,
    ANIM_ET_RELOAD = 10,
    ANIM_ET_CROUCH_TO_PRONE = 11,
    ANIM_ET_PRONE_TO_CROUCH = 12,
    ANIM_ET_STAND_TO_CROUCH = 13,
    ANIM_ET_CROUCH_TO_STAND = 14,
    ANIM_ET_STAND_TO_PRONE = 15,
    ANIM_ET_PRONE_TO_STAND = 16,
    ANIM_ET_MELEEATTACK = 17,
    ANIM_ET_KNIFE_MELEE = 18,
    ANIM_ET_KNIFE_MELEE_CHARGE = 19,
    ANIM_ET_SHELLSHOCK = 20,
    ANIM_ET_VEHICLE_ENTRY = 21,
    ANIM_ET_VEHICLE_CHANGE_SEAT = 22,
    ANIM_ET_VEHICLE_EXIT = 23,
    // Events have no AI state dimension: scriptEvents is indexed by the event alone, and a value
    // outside the range yields no command.
    ANIM_ET_SCRIPTEVENT = 24,
    NUM_ANIM_EVENTTYPES = 25,
};

enum animBodyPart_t
{
    ANIM_BP_UNUSED = 0,
    ANIM_BP_LEGS = 1,
    ANIM_BP_TORSO = 2,
    // The animation goes to the legs, and the torso is given number 0. The evaluator compares body
    // parts for equality, so this isn't handled as a mask of legs and torso although 1 | 2 is 3.
    ANIM_BP_BOTH = 3,
    NUM_ANIM_BODYPARTS = 4,
};

enum animScriptConditionTypes_t
{
    // Holds when the script's mask and the player's mask share at least one bit in either word, so
    // one condition can list several alternatives.
    ANIM_CONDTYPE_BITFLAGS = 0,
    // Holds when word 0 is equal on both sides; word 1 is ignored. The enabled and string hash
    // types go through the same test.
    ANIM_CONDTYPE_VALUE = 1,
    ANIM_CONDTYPE_ENABLED = 2,
    ANIM_CONDTYPE_STRINGHASH = 3,
    NUM_ANIM_CONDTYPES = 4,
};

enum scriptAnimConditions_t
{
    // Each value indexes both clientInfo_t::clientConditions and animConditionsTable, so the
    // table's rows must keep this order.
    ANIM_COND_PLAYERANIMTYPE = 0,
    ANIM_COND_WEAPONCLASS = 1,
    ANIM_COND_MOUNTED = 2,
    ANIM_COND_MOVETYPE = 3,
    ANIM_COND_UNDERHAND = 4,
    // In the evaluator this is refreshed from the entity state only, by BG_AnimPlayerConditions;
    // the player state update leaves it alone.
    ANIM_COND_CROUCHING = 5,
    ANIM_COND_FIRING = 6,
    ANIM_COND_WEAPON_POSITION = 7,
    // Derived from the flags of the legs animation now playing, not from movement input; only
    // BG_AnimPlayerConditions writes it in the evaluator.
    ANIM_COND_STRAFING = 8,
    ANIM_COND_PERK = 9,
    ANIM_COND_ATTACHMENT = 10,
    // Set to 255 while the player isn't settled in a vehicle. That lies above MAX_ANIM_VEHICLES
    // (16), so it can't be mistaken for a slot of the vehicle name table, as 0 could.
    ANIM_COND_VEHICLE_NAME = 11,
    ANIM_COND_VEHICLE_SEAT_TO = 12,
    ANIM_COND_VEHICLE_SEAT_FROM = 13,
    ANIM_COND_VEHICLE_ANIM_STAGE = 14,
    ANIM_COND_VEHICLE_ENTRY_POS = 15,
    ANIM_COND_EVENT = 16,
    NUM_ANIM_CONDITIONS = 17,
};

enum scriptAnimStrafeStates_t
{
    ANIM_STRAFE_NOT = 0,
    ANIM_STRAFE_LEFT = 1,
    ANIM_STRAFE_RIGHT = 2,
    NUM_ANIM_STRAFESTATES = 3,
};

enum animVehicleAnimType_t
{
    ANIM_VEHICLE_TYPE_DEFAULT = 0,
    ANIM_VEHICLE_TYPE_TANK = 1,
    NUM_ANIM_VEHICLE_TYPES = 2,
};

// Bits of `animation_s::flags`.
enum
{
    ANIMFL_NOT_LEAF = 0x1,
    ANIMFL_LADDERANIM = 0x2,
    ANIMFL_TURRETANIM = 0x4,
    ANIMFL_FIREANIM = 0x8,
    // Tested before ANIMFL_STRAFE_RIGHT, so an animation carrying both flags counts as strafing
    // left.
    ANIMFL_STRAFE_LEFT = 0x10,
    ANIMFL_STRAFE_RIGHT = 0x20,
    ANIMFL_DEATHANIM = 0x40,
    // Lets BG_PlayAnim refill a part's timer when the same animation is asked for again; without
    // it the timer keeps running down.
    ANIMFL_LOOPING = 0x80,
    ANIMFL_KNIFE_MELEE = 0x100,
    // The same number as ANIM_TOGGLEBIT, but in another field: this one belongs to
    // animation_s::flags, the toggle bit to animation numbers.
    ANIMFL_SCRIPTEVENT = 0x200,
    // Makes BG_ExecuteCommand take the duration from the animation instead of the command, whose
    // 16-bit field can't hold more than 65535 ms; a length of 70000 ms needs this flag.
    ANIMFL_LONG_DURATION = 0x400,
    ANIMFL_UNUSED = 0x800,
};

// Bits of `animScriptCommand_t::flags`.
enum
{
    ANIMCMD_THROW_GRENADE = 0x1,
    ANIMCMD_TURN_TO_TURRET = 0x2,
};

// ---- the parsed script ----------------------------------------------------------------------------------

struct animation_s
{
    char name[MAX_ANIM_NAME];
    int initialLerp; // ms; -1: the default transition
    float moveSpeed; // units per second of root translation; 0: never rate-scaled
    int duration;    // ms; 0 for a blend node
    int nameHash;
    int flags;
    // A mask, since one animation may serve several move types: idle (1) and walk (4) give 0x12.
    // BG_AnimPlayerConditions copies the whole mask into the player's move type condition, so
    // items written for either one match.
    uint64_t movetype; // bit n: played on the legs for move type n
    int noteType;
};

struct animScriptCondition_t
{
    // Used as an array index without a range check when conditions are evaluated, so it must be
    // below NUM_ANIM_CONDITIONS.
    int index;         // the condition type
    unsigned value[2]; // word 0 bits 0..31, word 1 bits 32..63
};

struct animScriptCommand_t
{
    // The two slots are played in order, each on its own part, so one command can give legs and
    // torso different animations.
    int16_t bodyPart[2]; // 0 empty slot, -1 no animation (a sound-only command)
    // Kept without the toggle bit, because BG_PlayPartAnim compares it with the playing number
    // after masking that bit off.
    int16_t animIndex[2];
    // In ms, without the ANIM_TIMER_THRESHOLD that BG_ExecuteCommand adds when it plays the slot.
    uint16_t animDuration[2];
    // Started after both slots, whether or not an animation could be set; null means no sound.
    snd_alias_list_t* soundAlias;
    uint16_t tagName; // canonical string of the "attach" tag, 0 if none
    uint16_t flags;
};

struct animScriptItem_t
{
    // With 0 the item matches any player, so such a fallback belongs at the end of its script:
    // items after it are not reached.
    int numConditions;
    animScriptCondition_t conditions[MAX_ANIMSCRIPT_CONDITIONS];
    // An item that matches but has 0 commands plays nothing and still ends the search; later items
    // aren't tried.
    int numCommands;
    animScriptCommand_t commands[MAX_ANIMSCRIPT_ANIMCOMMANDS];
};

struct animScript_t
{
    int numItems;
    // Order is priority, as the first item whose conditions hold wins. The pointers refer to the
    // shared item pool, so a plain copy of the script data would still point into the pool it was
    // copied from.
    animScriptItem_t* items[MAX_ANIMSCRIPT_ITEMS_PER_SCRIPT];
};

struct animScriptData_t
{
    animation_s animations[MAX_PLAYER_ANIMATIONS];
    // Bound for animation numbers. The evaluator casts the number to unsigned before comparing, so
    // a negative one fails the same test.
    unsigned int numAnimations;
    animScript_t scriptAnims[MAX_AISTATES][NUM_ANIM_MOVETYPES];
    animScript_t scriptCannedAnims[MAX_AISTATES][NUM_ANIM_MOVETYPES];
    animScript_t scriptStateChange[MAX_AISTATES][MAX_AISTATES];
    // Commands from these scripts set the part timers, while those from scriptAnims don't; that is
    // how an event holds its part against the movement animation.
    animScript_t scriptEvents[NUM_ANIM_EVENTTYPES];
    animScriptItem_t scriptItems[MAX_ANIMSCRIPT_ITEMS];
    int numScriptItems;
    scr_animtree_t animTree;
    uint16_t torsoAnim;
    uint16_t legsAnim;
    uint16_t turningAnim;
    snd_alias_list_t* (*soundAlias)(const char* name);
    // May be null, in which case BG_ExecuteCommand skips the sound and still plays the animations.
    void (*playSoundAlias)(int entityNum, snd_alias_list_t* aliasList);
};

// ---- per-player animation records ----------------------------------------------------------------------

struct lerpFrame_t
{
    float yawAngle;
    int yawing;
    float pitchAngle;
    int pitching;
    // Keeping the bit makes a restart visible: animation 5 started again becomes 0x205, a
    // different number for the same animation.
    int animationNumber; // with the toggle bit as last set
    animation_s* animation;
    int animationTime;
    float oldFramePos[3];
    float animSpeedScale;
    int oldFrameSnapshotTime; // 0 before the first rate sample
};

enum
{
    ANIM_CONTROLLER_BACK_LOW = 0,
    ANIM_CONTROLLER_BACK_MID = 1,
    ANIM_CONTROLLER_BACK_UP = 2,
    ANIM_CONTROLLER_NECK = 3,
    ANIM_CONTROLLER_HEAD = 4,
    ANIM_CONTROLLER_PELVIS = 5,
    NUM_ANIM_CONTROLLERS = 6,
};

struct controller_info_t
{
    float angles[NUM_ANIM_CONTROLLERS][3]; // in the order of `controller_names`
    float tag_origin_angles[3];
    float tag_origin_offset[3];
};

typedef controller_info_t clientControllers_t;

struct clientInfo_t
{
    int infoValid;
    int nextValid;
    int clientNum;
    char name[32];
    int team;
    int oldteam;
    int rank;
    int prestige;
    char clanAbbrev[8];
    int score;
    int location;
    int health;
    char model[64];
    char attachModelNames[MAX_ANIM_ATTACH_MODELS][64];
    char attachTagNames[MAX_ANIM_ATTACH_MODELS][64];
    lerpFrame_t legs;
    lerpFrame_t torso;
    float lerpMoveDir;
    float lerpLean;
    float playerAngles[3];
    int lastDamageTime;
    int lastStandStartTime;
    int leftHandGun;
    int dobjDirty;
    clientControllers_t control;
    // The player's side of each comparison: two 32-bit words per condition, laid out like
    // animScriptCondition_t::value. The values persist until overwritten, so a condition that an
    // update skips keeps its earlier answer.
    unsigned int clientConditions[NUM_ANIM_CONDITIONS][2];
    XAnimTree_s* pXAnimTree;
    int iDObjWeapon;
    uint8_t weaponModel;
    int stanceTransitionTime;
    int turnAnimEndTime;
    char turnAnimType;
    int beingRevived;
    int attachedEntNum;
    int attachedTagName;
    bool hideWeapon;
    bool usingKnife;
    int nextHideWeaponTime;
    float vehAnimLastOrg[3];
    float vehAnimLastAngle[3];
    int vehAnimLastBone;
    int vehAnimLastTime;
    int vehAnimLerpStartTime;
    int vehAnimLerpEndTime;
};

// An actor's body record; the AI and the client's actor code own every field.
struct actorInfo_t
{
    int infoValid;
    int nextValid;
    int actorNum;
    int entityNum;
    char name[32];
    int team;
    char model[64];
    char attachModelNames[MAX_ANIM_ATTACH_MODELS][64];
    char attachTagNames[MAX_ANIM_ATTACH_MODELS][64];
    int dobjDirty;
    int animsDirty;
    XAnimTree_s* pXAnimTree;
    int iDObjWeapon;
    int stanceTransitionTime;
    int turnAnimEndTime;
    char turnAnimType;
    int attachedEntNum;
    char attachedTagName[64];
    bool hideWeapon;
    int animScriptedAnim;
    int lookAtEntNum;
    int lastLookAtEntNum;
    float lookAtBlend;
    int lookAtBlendedIn;
    int lookAtTime;
    int hudwarningType;
};

// One animation name collected by the first loading pass.
struct loadAnim_t
{
    scr_anim_s anim;
    int iNameHash;
    char szAnimName[MAX_ANIM_NAME];
};

// A keyword of the script language; the table's last entry has no string.
struct animStringItem_t
{
    const char* string;
    // Filled in on first use, so the keyword tables are written to at run time and can't be made
    // const.
    int hash; // -1 until first used
};

struct animConditionTable_t
{
    // Chooses the comparison in BG_EvaluateConditions: a shared bit for bit flags, equality of
    // word 0 for the rest.
    animScriptConditionTypes_t type;
    animStringItem_t* values;
    int minValue;
    int maxValue;
};

// ---- the animation context of one side ------------------------------------------------------------------

struct bgs_t
{
    animScriptData_t animScriptData;
    struct
    {
        scr_animtree_t tree;
        scr_anim_s torso;
        scr_anim_s legs;
        scr_anim_s turning;
    } generic_human;
    int time;
    int latestSnapshotTime;
    int frametime;
    int anim_user;
    // The side that owns this context supplies these functions, so shared animation code can reach
    // models and DObjs without naming a function of either side.
    XModel* (*GetXModel)(const char* name);
    void (*CreateDObj)(DObjModel_s* dobjModels, uint16_t numModels, XAnimTree_s* tree, int handle,
                       int localClientNum, clientInfo_t* ci);
    uint16_t (*AttachWeapon)(DObjModel_s* dobjModels, uint16_t numModels, clientInfo_t* ci);
    DObj_s* (*GetDObj)(int handle, int localClientNum);
    void (*SafeDObjFree)(int handle, int localClientNum);
    void* (*AllocXAnim)(int size);
    clientInfo_t clientinfo[MAX_ANIM_CLIENTINFO];
    actorInfo_t actorinfo[MAX_ANIM_ACTORINFO];
};

// May be null when a side has no animation context; the playing functions then return -1 and the
// item and command lookups return null.
extern bgs_t* bgs; // the calling side's context: thread-local through the switch hook

// ---- keyword tables -------------------------------------------------------------------------------------

extern animStringItem_t animParseModesStr[];
extern animStringItem_t animStateStr[];
extern animStringItem_t animMoveTypesStr[];
extern animStringItem_t animEventTypesStr[];
extern animStringItem_t animBodyPartsStr[];
extern animStringItem_t animConditionsStr[];
extern animStringItem_t animWeaponClassStr[];
extern animStringItem_t animConditionMountedStr[];
extern animStringItem_t animWeaponPositionStr[];
extern animStringItem_t animStrafeStateStr[];
extern animStringItem_t animPerkStateStr[];
extern animStringItem_t animAttachmentStateStr[];
extern animStringItem_t animVehicleSeatStr[];
extern animStringItem_t animVehicleEntryPosStr[];
extern animStringItem_t animVehicleAnimTypeStr[];
extern animStringItem_t animVehicleNameStr[MAX_ANIM_VEHICLES];
extern animStringItem_t weaponStrings[MAX_ANIM_WEAPON_STRINGS];
extern animConditionTable_t animConditionsTable[NUM_ANIM_CONDITIONS];

extern int animVehicleTypes[MAX_ANIM_VEHICLES];
extern int animVehicleSeats[MAX_ANIM_VEHICLES];

// ---- data model (bg_animation.cpp) ----------------------------------------------------------------------

int BG_StringHashValue(const char* name);
int BG_IndexForString(const char* token, animStringItem_t* table, int allowFail);
const char* BG_StringForIndex(int index, animStringItem_t* table, int allowFail);
char* BG_CopyStringIntoBuffer(const char* text, char* buffer, unsigned int size, unsigned int* offset);
// Control doesn't come back from this call, so a parser needs no recovery path after it.
[[noreturn]] void BG_AnimParseError(const char* format, ...) PRINTF_LIKE(1, 2);

// Takes 64 bits so that a complete move type mask fits. The evaluator passes plain values or ready
// masks here.
void BG_SetConditionValue(int client, int condition, unsigned long long value);
// Takes a bit number, not a mask: the evaluator passes move type 10 as 10, where the matching mask
// would be 0x400.
void BG_SetConditionBit(int client, int condition, int bit);
unsigned int BG_GetConditionValue(const clientInfo_t* ci, int condition);
int BG_GetConditionBit(const clientInfo_t* ci, int condition);
int BG_AnimGetConditionValue(animScriptItem_t* item, int condition);

// Expects a plain animation number; BG_AnimPlayerConditions strips ANIM_TOGGLEBIT before calling.
animation_s* BG_GetAnimationForIndex(int client, unsigned int index);
int BG_IsCrouchingAnim(const clientInfo_t* ci, int animNum);
int BG_IsAds(const clientInfo_t* ci, int animNum);
int BG_IsProneAnim(const clientInfo_t* ci, int animNum);
int BG_IsKnifeMeleeAnim(const clientInfo_t* ci, int animNum);

// ---- script parser (bg_animation_parse.cpp) -------------------------------------------------------------

void BG_AnimParseAnimScript(animScriptData_t* scriptData, loadAnim_t* pLoadAnims, unsigned int* piNumAnims,
                            const char* levelName);
int BG_ParseConditions(const char** text_pp, animScriptItem_t* scriptItem);
void BG_ParseConditionBits(const char** text_pp, animStringItem_t* stringTable, int condIndex,
                           unsigned int* result);
void BG_ParseCommands(const char** input, animScriptItem_t* scriptItem, animScriptData_t* scriptData);
void BG_AddVehicleName(const char* vehName, int vehType, int drivers, int gunners, int passengers);
void BG_InitVehicles();
// A result of -1 means no set was found; the caller in the evaluator then leaves the vehicle
// condition as it was.
int BG_GetVehicleAnimSetIndex(unsigned short vehicleType);
void BG_InitWeaponString(int index, const char* name);
void BG_InitWeaponStrings();
// The parse of a script text already in memory; BG_AnimParseAnimScript loads the file and calls it.
void BG_AnimParseAnimScriptText(animScriptData_t* scriptData, loadAnim_t* pLoadAnims,
                                unsigned int* piNumAnims, const char* levelName, const char* text);

// ---- loading (bg_animation_load.cpp) --------------------------------------------------------------------

void BG_LoadAnim(const char* levelName);
void BG_FindAnims();
void BG_FindAnimTrees();
XAnim_s* BG_FindAnimTree(const char* filename, int bEnforceExists);
void BG_FinalizePlayerAnims(const char* levelName);
int BG_AnimationIndexForString(const char* string);
loadAnim_t* BG_LoadAnimForAnimIndex(int iAnimIndex);
void BG_SetupAnimNoteTypes(animScriptData_t* scriptData);

// ---- evaluation (bg_animation_eval.cpp) -----------------------------------------------------------------

int BG_EvaluateConditions(clientInfo_t* ci, animScriptItem_t* scriptItem);
animScriptItem_t* BG_FirstValidItem(int client, animScript_t* script);
// Returns the duration when the legs got a new animation, otherwise -1. A torso-only request
// therefore returns -1 even when it succeeded, and so does a legs animation that merely continues.
int BG_PlayAnim(playerState_s* ps, int animNum, animBodyPart_t bodyPart, int forceDuration, int setTimer,
                int isContinue, int force);
int BG_ExecuteCommand(playerState_s* ps, animScriptCommand_t* scriptCommand, int setTimer, int isContinue,
                      int force);
// Returns 1 when the legs got a new animation, 0 when a command was found but the legs didn't
// change, and -1 when there was nothing to play.
int BG_AnimScriptAnimation(playerState_s* ps, aistateEnum_t state, scriptAnimMoveTypes_t movetype, int force);
// Null means nothing to play: a dead player, an event out of range, no matching item or an item
// without commands.
animScriptCommand_t* BG_AnimScriptEventGetCommand(playerState_s* ps, scriptAnimEventTypes_t event);
int BG_AnimScriptEvent(playerState_s* ps, scriptAnimEventTypes_t event, int isContinue, int force);
void BG_AnimUpdatePlayerStateConditions(pmove_t* pmove);
void BG_AnimPlayerConditions(const entityState_s* es, clientInfo_t* ci);
