// The records the player move shares with its two callers (the server game and the client game's
// prediction): player state, user command, move request, entity state, their flag bits, the callback
// table through which the move reaches its caller's world, and the shared names and view queries.
#pragma once

#include <cstdint>

#include "collision/cm_types.h"
#include "game_physics/phys_colgeom.h"

struct dvar_s;
struct XAnim_s;

// ---- entity numbers and sizes ------------------------------------------------------------------------

constexpr int ENTITYNUM_WORLD = 1022;
constexpr int ENTITYNUM_NONE = 1023;
constexpr int MAXTOUCH = 32;
constexpr int MAX_HUDELEMS_TOTAL = 31;
constexpr int MAX_OBJECTIVES = 16;
constexpr int MAX_AMMO_INDEX = 64;
constexpr int MAX_HEAT_INDEX = 8;
constexpr int MAX_BUDDY_AMMO = 128;
constexpr int MAX_PLAYER_WEAPONS = 128;
constexpr int MAX_PS_EVENTS = 4; // the predictable event ring; a power of two
constexpr int PM_PROXIMITY_PRIMS = 200;

// Slicing of a long command: at most this many milliseconds per slice, at most this much catch-up.
constexpr int PM_MAX_SLICE_MSEC = 66;
constexpr int PM_MAX_CATCHUP_MSEC = 1000;

// ---- movement types ------------------------------------------------------------------------------------

enum pmtype_t
{
    PM_NORMAL = 0,
    PM_NORMAL_LINKED = 1,
    PM_NOCLIP = 2,
    PM_UFO = 3,
    PM_SPECTATOR = 4,
    PM_INTERMISSION = 5,
    PM_LASTSTAND = 6, // from here on a dead-like player: no forward or side input
    PM_REVIVE = 7,
    PM_DEAD = 8, // from here on dead: body contents leave the trace mask
    PM_DEAD_LINKED = 9,
};

// ---- command buttons -----------------------------------------------------------------------------------

constexpr int BUTTON_ATTACK = 0x1;
constexpr int BUTTON_SPRINT = 0x2;
constexpr int BUTTON_MELEE = 0x4;
constexpr int BUTTON_ACTIVATE = 0x8;
constexpr int BUTTON_RELOAD = 0x10;
constexpr int BUTTON_USERELOAD = 0x20;
constexpr int BUTTON_LEANLEFT = 0x40;
constexpr int BUTTON_LEANRIGHT = 0x80;
constexpr int BUTTON_PRONE = 0x100;
constexpr int BUTTON_CROUCH = 0x200;
constexpr int BUTTON_JUMP = 0x400;
constexpr int BUTTON_ADS = 0x800;
constexpr int BUTTON_STANCE_HELD = 0x1000;
constexpr int BUTTON_HOLDBREATH = 0x2000;
constexpr int BUTTON_FRAG = 0x4000;
constexpr int BUTTON_SPECIAL_GRENADE = 0x8000;
constexpr int BUTTON_NIGHTVISION = 0x40000;
constexpr int BUTTON_GAS = 0x80000;
constexpr int BUTTON_REVERSE = 0x100000;
constexpr int BUTTON_HANDBRAKE = 0x200000;
constexpr int BUTTON_DETONATE = 0x400000;
constexpr int BUTTON_CAMERA_LOCK = 0x800000;
constexpr int BUTTON_BUDDY_ATTACK = 0x2000000;

// ---- pm_flags ------------------------------------------------------------------------------------------

constexpr int PMF_PRONE = 0x1;
constexpr int PMF_DUCKED = 0x2;
constexpr int PMF_MANTLE = 0x4;
constexpr int PMF_LADDER = 0x8;
constexpr int PMF_SIGHT_AIMING = 0x10;
constexpr int PMF_BACKWARDS_RUN = 0x20;
constexpr int PMF_WALKING = 0x40;
constexpr int PMF_TIME_HARDLANDING = 0x80;
constexpr int PMF_TIME_KNOCKBACK = 0x100;
constexpr int PMF_PRONEMOVE_OVERRIDDEN = 0x200;
constexpr int PMF_RESPAWNED = 0x400; // spawn hold
constexpr int PMF_FROZEN = 0x800;
constexpr int PMF_NO_STANCE_CHANGE = 0x1000; // stance refused, per slice
constexpr int PMF_LADDER_FALL = 0x2000;
constexpr int PMF_JUMPING = 0x4000; // jump slowdown
constexpr int PMF_SPRINTING = 0x8000;
constexpr int PMF_SHELLSHOCKED = 0x10000;
constexpr int PMF_MELEE_CHARGE = 0x20000;
constexpr int PMF_NO_SPRINT = 0x40000;
constexpr int PMF_NO_JUMP = 0x80000;
constexpr int PMF_SCRIPTED_ANIM = 0x100000;
constexpr int PMF_NO_STAND = 0x200000;
constexpr int PMF_NO_CROUCH = 0x400000;
constexpr int PMF_NO_PRONE = 0x800000;
constexpr int PMF_NO_LEAN = 0x1000000;
constexpr int PMF_LINKED_ABSOLUTE = 0x2000000;
constexpr int PMF_NO_MELEE = 0x4000000;

// ---- weapFlags, eFlags, otherFlags ---------------------------------------------------------------------

constexpr int PWF_RELOAD = 0x1;
constexpr int PWF_USING_OFFHAND = 0x2;
constexpr int PWF_HOLDING_BREATH = 0x4;
constexpr int PWF_FRIENDLY_FIRE = 0x8; // a friendly in sights: no firing flag
constexpr int PWF_DISABLE_ADS = 0x20;
constexpr int PWF_NIGHTVISION = 0x40; // night vision worn
constexpr int PWF_DISABLE_WEAPONS = 0x80;
constexpr int PWF_DISABLE_OFFHAND_WEAPONS = 0x100;
constexpr int PWF_DISABLE_WEAPON_CYCLING = 0x200;
constexpr int PWF_TRIGGER_PULLED_DURING_BURST = 0x400;
constexpr int PWF_DEPLOY_REQUESTED = 0x800;
constexpr int PWF_BREAKDOWN_REQUESTED = 0x1000;
constexpr int PWF_SWIM_ENTRY_PENDING = 0x2000;
constexpr int PWF_FORCED_VIEWMODEL_ANIM = 0x8000;

constexpr int EF_CROUCHING = 0x4;
constexpr int EF_PRONE = 0x8;
constexpr int EF_DEATH_BLEND = 0x10;
constexpr int EF_FIRING = 0x40;
constexpr int EF_TURRET_PRONE = 0x100;
constexpr int EF_TURRET_DUCK = 0x200;
constexpr int EF_TURRET_ACTIVE = EF_TURRET_PRONE | EF_TURRET_DUCK; // both bits: standing on the turret
constexpr int EF_AIM_ASSIST = 0x800;
constexpr int EF_VEHICLE_ACTIVE = 0x4000;
constexpr int EF_BODY_TURNS_WITH_VIEW = 0x8000;
constexpr int EF_VEHICLE_TRANSITION = 0x10000;
constexpr int EF_IK_CULLED = 0x40000;
constexpr int EF_DEAD = 0x400000;         // entity state only
constexpr int EF_AIMDOWNSIGHT = 0x800000; // entity state only

constexpr int POF_FOLLOW = 0x2;
constexpr int POF_MELEE_BLOCKED = 0x20;

// Content bits of player bodies and corpses, dropped from a dead player's trace mask.
constexpr int CONTENTS_BODY_BITS = 0x0200C000;

// Trace masks the callers set.
constexpr int MASK_PLAYERSOLID_CLIENT = 0x0281C011;
constexpr int MASK_DEADSOLID = 0x00810011;
constexpr int MASK_SPECTATOR_SOLID = 0x00800811;

// ---- weapon states the move tests ----------------------------------------------------------------------

enum weaponstate_t
{
    WEAPON_READY = 0,
    WEAPON_RAISING = 1,
    WEAPON_RAISING_ALTSWITCH = 2,
    WEAPON_DROPPING = 3,
    WEAPON_DROPPING_QUICK = 4,
    WEAPON_FIRING = 5,
    WEAPON_RECHAMBERING = 6,
    WEAPON_RELOADING = 7,
    WEAPON_RELOADING_INTERUPT = 8,
    WEAPON_RELOAD_START = 9,
    WEAPON_RELOAD_START_INTERUPT = 10,
    WEAPON_RELOAD_END = 11,
    WEAPON_MELEE_CHARGE = 12,
    WEAPON_MELEE_INIT = 13,
    WEAPON_MELEE_FIRE = 14,
    WEAPON_MELEE_END = 15,
    WEAPON_OFFHAND_INIT = 16,
    WEAPON_OFFHAND_PREPARE = 17,
    WEAPON_OFFHAND_HOLD = 18,
    WEAPON_OFFHAND_START = 19,
    WEAPON_OFFHAND = 20,
    WEAPON_OFFHAND_END = 21,
    WEAPON_DETONATING = 22,
    WEAPON_SPRINT_RAISE = 23,
    WEAPON_SPRINT_LOOP = 24,
    WEAPON_SPRINT_DROP = 25,
    WEAPON_DEPLOYING = 26,
    WEAPON_DEPLOYED = 27,
    WEAPON_BREAKING_DOWN = 28,
    WEAPON_SWIM_IN = 29,
    WEAPON_SWIM_OUT = 30,
    WEAPONSTATES_NUM = 31,
};

// ---- stances -------------------------------------------------------------------------------------------

enum PmStanceFrontBack
{
    PM_STANCE_STAND = 0,
    PM_STANCE_PRONE = 1,
    PM_STANCE_CROUCH = 2,
    PM_STANCE_BACKWARD_FIRST = 3,
    PM_STANCE_BACKWARD_RUN = 3,
    PM_STANCE_BACKWARD_PRONE = 4,
    PM_STANCE_BACKWARD_CROUCH = 5,
    NUM_PM_STANCE_FRONTBACK = 6,
};

// Eye heights of the stances (viewHeightTarget).
constexpr int PM_VIEWHEIGHT_STAND = 60;
constexpr int PM_VIEWHEIGHT_CROUCH = 40;
constexpr int PM_VIEWHEIGHT_PRONE = 11;
constexpr int PM_VIEWHEIGHT_LASTSTAND = 22;
constexpr int PM_VIEWHEIGHT_DEAD = 8;

// ---- player state --------------------------------------------------------------------------------------

enum OffhandSecondaryClass
{
    PLAYER_OFFHAND_SECONDARY_SMOKE = 0,
    PLAYER_OFFHAND_SECONDARY_FLASH = 1,
};

enum ViewLockTypes
{
    PLAYERVIEWLOCK_NONE = 0,
    PLAYERVIEWLOCK_FULL = 1,
    PLAYERVIEWLOCK_WEAPONJITTER = 2,
};

enum ActionSlotType
{
    ACTIONSLOTTYPE_DONOTHING = 0,
    ACTIONSLOTTYPE_SPECIFYWEAPON = 1,
    ACTIONSLOTTYPE_ALTWEAPONTOGGLE = 2,
    ACTIONSLOTTYPE_NIGHTVISION = 3,
};

union ActionSlotParam
{
    struct
    {
        unsigned int index;
    } specifyWeapon;
};

enum objectiveState_t
{
    OBJST_EMPTY = 0,
    OBJST_ACTIVE = 1,
    OBJST_INVISIBLE = 2,
    OBJST_DONE = 3,
    OBJST_CURRENT = 4,
    OBJST_FAILED = 5,
    OBJST_NUMSTATES = 6,
};

struct objective_t
{
    objectiveState_t state;
    float origin[3];
    int entNum;
    int teamNum;
    int squadNum;
    int icon;
};

struct hudelem_color_t
{
    uint8_t r, g, b, a;
};

// Any value a message leaves in it is a valid one; free slots follow the used ones.
enum he_type_t : int
{
    HE_TYPE_FREE = 0,
    HE_TYPE_TEXT = 1,
    HE_TYPE_VALUE = 2,
    HE_TYPE_DAMAGE_INDICATOR = 3,
    HE_TYPE_MATERIAL = 4,
    HE_TYPE_TIMER_DOWN = 5,
    HE_TYPE_TIMER_UP = 6,
    HE_TYPE_TENTHS_TIMER_DOWN = 7,
    HE_TYPE_TENTHS_TIMER_UP = 8,
    HE_TYPE_CLOCK_DOWN = 9,
    HE_TYPE_CLOCK_UP = 10,
    HE_TYPE_WAYPOINT = 11,
};

// A HUD element as the player state carries it; the HUD owns the rest of its meaning.
struct hudelem_s
{
    he_type_t type;
    float x;
    float y;
    float z;
    int targetEntNum;
    float fontScale;
    float fromFontScale;
    int fontScaleStartTime;
    int fontScaleTime;
    int font;
    int alignOrg;
    int alignScreen;
    hudelem_color_t color;
    hudelem_color_t fromColor;
    int fadeStartTime;
    int fadeTime;
    int label;
    int width;
    int height;
    int materialIndex;
    int offscreenMaterialIdx;
    int fromWidth;
    int fromHeight;
    int scaleStartTime;
    int scaleTime;
    float fromX;
    float fromY;
    int fromAlignOrg;
    int fromAlignScreen;
    int moveStartTime;
    int moveTime;
    int time;
    int duration;
    float value;
    int text;
    float sort;
    hudelem_color_t glowColor;
    int fxBirthTime;
    int fxLetterTime;
    int fxDecayStartTime;
    int fxDecayDuration;
    int soundID;
    int flags;
};

struct LoopSound
{
    uint16_t soundAlias;
    int16_t fadeTime;
};

struct SprintState
{
    int sprintButtonUpRequired;
    int sprintDelay;
    int lastSprintStart; // command time; 0 = never
    int lastSprintEnd;
    int sprintStartMaxLength;
};

struct MantleState
{
    float yaw;
    int timer;
    int transIndex;
    int flags;
};

struct playerState_s
{
    // movement core
    int commandTime;
    int pm_type;
    int bobCycle; // 0..255
    int pm_flags;
    int weapFlags;
    int otherFlags;
    int pm_time;
    LoopSound loopSound;
    float origin[3]; // bottom centre of the collision box
    float velocity[3];
    float oldVelocity[2];
    int weaponTime;
    int weaponDelay;
    int grenadeTimeLeft;
    int throwBackGrenadeOwner;
    int throwBackGrenadeTimeLeft;
    int weaponRestrictKickTime;
    bool mountAvailable;
    float mountPos[3];
    float mountDir;
    int foliageSoundTime;
    int gravity; // units per second squared
    float leanf;
    int speed; // units per second
    float delta_angles[3];
    int groundEntityNum; // ENTITYNUM_NONE in the air
    float vLadderVec[3];
    int jumpTime;
    float jumpOriginZ;
    int legsTimer;
    int legsAnim;
    int torsoTimer;
    int torsoAnim;
    int legsAnimDuration;
    int torsoAnimDuration;
    int damageTimer;
    int damageDuration;
    int flinchYawAnim;
    int corpseIndex;
    int movementDir; // -90..90, sign-extended 8-bit
    int eFlags;
    int eventSequence; // 8-bit wrap
    int events[MAX_PS_EVENTS];
    unsigned int eventParms[MAX_PS_EVENTS];
    int oldEventSequence;
    int clientNum;

    // weapon and view
    int offHandIndex;
    OffhandSecondaryClass offhandSecondary;
    unsigned int weapon;
    int weaponstate;
    unsigned int weaponShotCount;
    float fWeaponPosFrac;
    int adsDelayTime;
    int spreadOverride;
    int spreadOverrideState;
    float fPrecisionFrac;
    int viewmodelIndex;
    float viewangles[3];
    int viewHeightTarget;
    float viewHeightCurrent;
    int viewHeightLerpTime;
    int viewHeightLerpTarget;
    int viewHeightLerpDown;
    float viewAngleClampBase[2];
    float viewAngleClampRange[2];
    int damageEvent;
    int damageYaw;
    int damagePitch;
    int damageCount;
    int stats[5]; // stats[0] is health
    int16_t ammo[MAX_AMMO_INDEX];
    float heatpercent[MAX_HEAT_INDEX];
    bool overheating[MAX_HEAT_INDEX];
    int16_t ammoclip[MAX_AMMO_INDEX];
    unsigned int weapons[4]; // 128-bit sets by weapon index
    unsigned int weaponold[4];
    unsigned int weaponrechamber[4];
    float proneDirection;
    float proneDirectionPitch;
    float proneTorsoPitch;
    ViewLockTypes viewlocked;
    int viewlocked_entNum;
    int vehiclePos;
    int vehicleType;
    int vehicleAnimBoneIndex;
    int linkFlags;
    float linkAngles[3];
    float groundTiltAngles[3];
    float terrainPitchBias;
    int cursorHint;
    int cursorHintString;
    int cursorHintEntIndex;
    int iCompassPlayerInfo;
    int radarEnabled;
    int locationSelectionInfo;
    SprintState sprintState;
    float fTorsoPitch;
    float fWaistPitch;
    float holdBreathScale;
    int holdBreathTimer;
    float moveSpeedScaleMultiplier;
    MantleState mantleState;
    int vehicleAnimStage;
    int vehicleEntryPoint;
    unsigned int scriptedAnim;
    int scriptedAnimTime; // end time; 0 = not started
    float meleeChargeYaw;
    int meleeChargeDist;
    int meleeChargeTime;

    // the buddy's weapon set
    int weaponTime_buddy;
    int weaponDelay_buddy;
    unsigned int weapon_buddy;
    unsigned int weaponShotCount_buddy;
    int weaponstate_buddy;
    int stats_buddy[5];
    int ammo_buddy[MAX_BUDDY_AMMO];
    int ammoclip_buddy[MAX_BUDDY_AMMO];
    unsigned int weapons_buddy[4];
    unsigned int weaponold_buddy[4];
    int weapFlags_buddy;
    float aimSpreadScale_buddy;

    // not touched by the move
    int weapLockFlags;
    int weapLockedEntnum;
    unsigned int forcedViewAnimWeaponIdx;
    int forcedViewAnimWeaponState;
    unsigned int forcedViewAnimOriginalWeaponIdx;
    ActionSlotType actionSlotType[4];
    ActionSlotParam actionSlotParam[4];
    int entityEventSequence;
    int weapAnim;
    float aimSpreadScale; // 0..255
    int shellshockIndex;
    int shellshockTime;
    int shellshockDuration;
    float dofNearStart;
    float dofNearEnd;
    float dofFarStart;
    float dofFarEnd;
    float dofNearBlur;
    float dofFarBlur;
    float dofViewmodelStart;
    float dofViewmodelEnd;
    int waterlevel; // 0..5
    int hudElemLastAssignedSoundID;
    int artilleryInboundIconLocation;
    objective_t objective[MAX_OBJECTIVES];
    uint8_t weaponmodels[MAX_PLAYER_WEAPONS];
    int deltaTime;
    hudelem_s hud[MAX_HUDELEMS_TOTAL];
};

// ---- user command --------------------------------------------------------------------------------------

struct usercmd_s
{
    int serverTime;
    int buttons;
    int angles[3]; // 1/65536 of a turn in the low 16 bits
    uint8_t weapon;
    uint8_t offHandIndex;
    int8_t forwardmove;
    int8_t rightmove;
    int8_t upmove;
    int8_t pitchmove;
    int8_t yawmove;
    int16_t wiimoteGunPitch;
    int16_t wiimoteGunYaw;
    float gunXOfs;
    float gunYOfs;
    float gunZOfs;
    float meleeChargeYaw;
    uint8_t meleeChargeDist;
    float rollmove;
    int8_t selectedLocation[2];
    uint8_t weapon_buddy;
};

// ---- entity state --------------------------------------------------------------------------------------

enum trType_t
{
    TR_STATIONARY = 0,
    TR_INTERPOLATE = 1,
    TR_LINEAR = 2,
    TR_LINEAR_STOP = 3,
    TR_SINE = 4,
    TR_GRAVITY = 5,
    TR_ACCELERATE = 6,
    TR_DECELERATE = 7,
    TR_PHYSICS = 8,
    TR_XDOLL = 9,
    TR_RAGDOLL = 10,
    TR_FIRST_RAGDOLL = 10,
    TR_RAGDOLL_GRAVITY = 11,
    TR_RAGDOLL_INTERPOLATE = 12,
    TR_LAST_RAGDOLL = 12,
    TR_COUNT = 13,
};

struct trajectory_t
{
    trType_t trType;
    int trTime;     // ms
    int trDuration; // ms
    float trBase[3];
    float trDelta[3]; // units per second, or the amplitude of a sine
};

// Degrees x 32 in a signed 16-bit value.
typedef int16_t FixedFloat;

// ---- the per-kind part of the interpolated state; only the member of the entity's kind is meaningful --

struct LerpEntityStatePlayer
{
    float leanf;
    int vehicleType;
    int vehicleAnimBoneIndex; // seat bone + 1; 0 = none
    int vehicleSeat;
    int movementDir;
};

struct LerpEntityStateActor
{
    union
    {
        int index;     // the actor slot of an actor, the corpse slot of a corpse
        int actorNum;  // ET_ACTOR
        int corpseNum; // ET_ACTOR_CORPSE
    };
    int species; // AISpecies
};

struct LerpEntityStatePrimaryLight
{
    uint8_t colorAndExp[4]; // red, green, blue, exponent
    float intensity;
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
};

struct LerpEntityStateSoundBlend
{
    float lerp;
    float volumeScale;
};

struct LerpEntityStateMissile
{
    int launchTime; // ms, with the no-draw delay of a player's launch
    int parentClientNum;
    int fuseTime; // ms
};

struct LerpEntityStateCustomExplode
{
    int startTime; // level time; also the start of a timed object
};

struct LerpEntityStateBulletHit
{
    float start[3];
};

struct LerpEntityStateBulletTracer
{
    float end[3];
};

struct LerpEntityStateEarthquake
{
    float scale;
    float radius;
    int duration; // ms
};

struct LerpEntityStateExplosion
{
    float innerRadius;
    float magnitude;
};

struct LerpEntityStateExplosionJolt
{
    float innerRadius;
    float impulse[3];
};

struct LerpEntityStateCreateDynEnt
{
    int model; // game model index
    int fxId;  // 0 = none
};

struct LerpEntityStateLoopFx
{
    float cullDist; // world units; 0 = never culled
    int period;     // ms
};

struct LerpEntityStateScriptMover
{
    uint16_t attachModelIndex[4]; // the first four attached models
    uint8_t attachTagIndex[4];
    uint16_t attachedEntNum;  // the link parent; 1023 = none
    uint8_t attachedTagIndex; // 0 = none
    uint16_t exploderIndex;
    int animScriptedAnim; // the scripted animation playing
};

struct LerpEntityStateTurret
{
    float gunAngles[3]; // pitch, yaw relative to the entity; the barrel's own pitch
    uint8_t overheating;
    uint8_t heatVal; // heat x 128, saturated
};

struct LerpEntityStateVehicleGunnerAngles
{
    FixedFloat pitch;
    FixedFloat yaw;
};

struct LerpEntityStateVehicle
{
    union
    {
        FixedFloat bodyPitch;
        FixedFloat throttle;
    };
    FixedFloat bodyRoll;
    FixedFloat steerYaw;
    FixedFloat gunPitch;
    FixedFloat gunYaw;
    LerpEntityStateVehicleGunnerAngles gunnerAngles[4];
    uint8_t drawOnCompass; // compass marker type; 0 = not drawn
    uint8_t teamAndOwnerIndex;
};

// Bit i of word n: destructible piece i is in stage n.
struct LerpEntityStateDestructibleHit
{
    unsigned int modelState0;
    unsigned int modelState1;
    unsigned int modelState2;
    unsigned int modelState3;
    unsigned int modelState4;
};

union LerpEntityStateTypeUnion
{
    LerpEntityStatePlayer player;
    LerpEntityStateActor actor;
    LerpEntityStatePrimaryLight primaryLight;
    LerpEntityStateSoundBlend soundBlend;
    LerpEntityStateMissile missile;
    LerpEntityStateCustomExplode customExplode;
    LerpEntityStateBulletHit bulletHit;
    LerpEntityStateBulletTracer bulletTracer;
    LerpEntityStateEarthquake earthquake;
    LerpEntityStateExplosion explosion;
    LerpEntityStateExplosionJolt explosionJolt;
    LerpEntityStateCreateDynEnt createDynEnt;
    LerpEntityStateLoopFx loopFx;
    LerpEntityStateScriptMover scriptMover;
    LerpEntityStateTurret turret;
    LerpEntityStateVehicle vehicle;
    LerpEntityStateDestructibleHit destructibleHit;
};

struct LerpEntityState
{
    int eFlags;
    trajectory_t pos;
    trajectory_t apos;
    LerpEntityStateTypeUnion u;
    int useCount; // one more every time the slot is freed, so a reused slot is told from the old entity
};

struct EntityStateAnim
{
    uint16_t legsAnim;
    uint16_t torsoAnim;
    FixedFloat fTorsoPitch;
    FixedFloat fWaistPitch;
};

struct EntityStateVehicle
{
    int vehicleType; // vehicle definition index in the low 16 bits
};

struct entityState_s
{
    int number; // always the entity's slot
    int eType;  // entityType_t
    uint8_t surfType;
    int clientNum;
    uint8_t iHeadIcon; // 0 = none, else head icon 1..15
    int time2;
    uint16_t otherEntityNum;
    uint16_t groundEntityNum; // 1023 = none
    LoopSound loopSound;
    union
    {
        int brushmodel; // brush-model index of a brush entity
        int16_t item;
        int16_t xmodel; // model index of ET_GENERAL, ET_SCRIPTMOVER, ET_MG42, ET_ACTOR
        int16_t primaryLight;
    } index;
    uint8_t weapon;
    uint8_t weaponModel;
    int solid; // packed size, 0xFFFFFF for a brush model
    uint16_t eventParm;
    LerpEntityState lerp;
    int eventSequence; // 0..255
    uint8_t events[MAX_PS_EVENTS];
    uint16_t eventParms[MAX_PS_EVENTS];
    uint16_t targetname; // script string
    uint8_t animtreeIndex;
    union
    {
        uint8_t scale;
        uint8_t eventParm2;
        uint8_t vehicleCompassType;
        uint8_t helicopterStage;
        uint8_t destructibleid;
        uint8_t fxId; // ET_FX, ET_LOOP_FX: the effect's index
    } un1;
    union
    {
        EntityStateAnim anim;
        EntityStateVehicle vehicleState;
    } un2;
    union
    {
        int hintString;
        int grenadeInPickupRange;
        int vehicleXModel; // model index of ET_PLANE, ET_VEHICLE, ET_VEHICLE_CORPSE
    } un3;
    int partBits[4];
};

// ---- networked client and actor states -------------------------------------------------------------

enum team_t : int
{
    TEAM_FREE = 0,
    TEAM_BAD = 0,
    TEAM_AXIS = 1,
    TEAM_ALLIES = 2,
    TEAM_NEUTRAL = 3,
    TEAM_DEAD = 4,
};

constexpr int MAX_ATTACHMENTS = 6;

// A client's public state, sent to every client in snapshots.
struct clientState_s
{
    int clientIndex;
    team_t team;
    int modelindex;
    int attachModelIndex[MAX_ATTACHMENTS];
    int attachTagIndex[MAX_ATTACHMENTS];
    int lastDamageTime;
    int lastStandStartTime;
    int beingRevived;
    int score;
    char name[32];
    float maxSprintTimeMultiplier;
    int rank;
    int prestige;
    char clanAbbrev[8];
    int attachedEntNum;
    int attachedTagIndex;
    int vehAnimState; // VehicleAnimState
};

// The part of an actor that the client-side actor record mirrors.
struct actorState_s
{
    int actorIndex;
    int entityNum;
    team_t team;
    int modelindex;
    int attachModelIndex[MAX_ATTACHMENTS];
    int attachTagIndex[MAX_ATTACHMENTS];
    char name[32];
    int attachedEntNum; // 1023: not attached
    int attachedTagIndex;
    int animScriptedAnim;
    int hudwarningType;
    int lookAtEntNum; // 1023: none
};

// ---- the move request ----------------------------------------------------------------------------------

enum pmoveVehAnimState_t
{
    PMOVE_VEH_ANIM_STATE_PLAYING = 0,
    PMOVE_VEH_ANIM_STATE_END_STAGE = 1,
    PMOVE_VEH_ANIM_STATE_COMPLETE = 2,
};

// The part of a move request that callers clear before each call: everything but the proximity cache.
struct pmove_fields_t
{
    playerState_s* ps;
    usercmd_s cmd;
    usercmd_s oldcmd;
    int tracemask;
    int numtouch;
    int touchents[MAXTOUCH]; // no duplicates, never the world
    float mins[3];
    float maxs[3];
    float xyspeed;
    int proneChange;
    float maxSprintTimeMultiplier;
    bool mantleStarted;
    float mantleEndPos[3];
    int mantleDuration;
    int viewChangeTime;
    float viewChange;
    float vehicleAngles[3];
    pmoveVehAnimState_t vehAnimState;
    uint8_t handler;    // 0 client prediction, 1 server
    int localClientNum; // -1 on the server
};

// One move request; callers keep one per player and reuse it, so that the proximity cache of world
// primitives around the player survives from call to call.
struct pmove_t : pmove_fields_t
{
    colgeom_visitor_inlined_t<PM_PROXIMITY_PRIMS> proximity_data;
    // The clip map's generation the cache was built under; another one empties the cache before use.
    unsigned int proximity_generation = 0;
};

// Clears a move request up to, and not including, its proximity cache.
inline void PM_ClearMoveRequest(pmove_t* pm)
{
    static_cast<pmove_fields_t&>(*pm) = pmove_fields_t{};
}

// ---- the callers' callbacks ----------------------------------------------------------------------------

enum
{
    PMOVE_HANDLER_CLIENT = 0,
    PMOVE_HANDLER_SERVER = 1,
    PMOVE_HANDLER_COUNT = 2,
};

struct pmoveHandler_t
{
    void (*trace)(trace_t* results, const float* start, const float* mins, const float* maxs,
                  const float* end, int passEntityNum, int contentMask, const col_prim_t* prims, int nprims);
    float (*getwaterheight)(const float* position);
    void (*playerEvent)(int entityNum, int event);
    int (*getEntityAngles)(int localClientNum, int entityNum, float* angles);
    unsigned short (*getVehicleTypeString)(int clientNum, int vehicleEntityNum);
    void (*entityLinkFromPMove)(int playerEntNum, int entNum, unsigned int tagName);
    int (*getPlayerWeapon)(const playerState_s* ps, int localClientNum);
    void (*setVehDriverInputs)(int localClientNum, int vehicleEntityNum, usercmd_s& cmd);
    int (*isEntWalkable)(int localClientNum, int entityNum);
};

extern const pmoveHandler_t pmoveHandlers[PMOVE_HANDLER_COUNT];

#ifdef BRANDVELL_TEST_HOOKS
// When set, both sides' trace callbacks answer through it instead of their world.
extern void (*pm_traceHook)(trace_t* results, const float* start, const float* mins, const float* maxs,
                            const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                            int nprims);
// When set, the move's water level reads the water surface from it instead of the handler.
extern float (*pm_waterHeightHook)(const float* position);
#endif

// ---- the move ------------------------------------------------------------------------------------------

// Moves pm->ps from its commandTime to pm->cmd.serverTime in slices of at most 66 ms.
void Pmove(pmove_t* pm);
// One slice; pm->cmd.serverTime is the slice's end.
void PmoveSingle(pmove_t* pm);
// The speed the view bob uses: vertical on a ladder (0 shortly after a jump), else horizontal.
float BG_GetSpeed(const playerState_s* ps, int time);

int PM_GetEffectiveStance(const playerState_s* ps);
int PM_GetStanceEx(int stance, int backward);

// Appends one event to the player state's ring of the last four; event 0 is ignored.
void BG_AddPredictableEventToPlayerstate(int newEvent, unsigned int eventParm, playerState_s* ps);

// ---- trajectories and the player's entity state --------------------------------------------------------

void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, float* result);
void BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, float* result);
bool BG_ValidateOrigin(const float* point, int horizontalBits, int verticalBits, const float* reference);
float* BG_ClipOrigin(float* origin, int horizontalBits, int verticalBits, const float* reference);
float* BG_ClipOriginForEType(float* origin, int eType, const float* reference);
// snap rounds origin and view angles toward zero; handler is passed on unused.
void BG_PlayerStateToEntityState(playerState_s* ps, entityState_s* s, int snap, unsigned char handler);

// ---- prone validity and body pitch ---------------------------------------------------------------------

enum proneCheckType_t
{
    PCT_CLIENT = 0,
    PCT_ACTOR = 1,
};

// Whether a body may lie prone at vPos facing fYaw; writes the torso and waist pitches that follow the
// ground behind it (either output may be null).
bool BG_CheckProneValid(int passEntityNum, const float* vPos, float fSize, float fHeight, float fYaw,
                        float* pfTorsoPitch, float* pfWaistPitch, bool isProne, bool isOnGround,
                        bool groundIsWalkable, unsigned char handler, proneCheckType_t proneCheckType,
                        float prone_feet_dist);
// Only the pitches, for a body already allowed to be prone; always true.
bool BG_CheckProne(int passEntityNum, const float* vPos, float fSize, float fHeight, float fYaw,
                   float* pfTorsoPitch, float* pfWaistPitch, bool isProne, bool isOnGround,
                   bool groundIsWalkable, unsigned char handler, proneCheckType_t proneCheckType,
                   float prone_feet_dist);

// ---- entity types and events ---------------------------------------------------------------------------

enum entityType_t
{
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_PLAYER_CORPSE = 2,
    ET_ITEM = 3,
    ET_MISSILE = 4,
    ET_INVISIBLE = 5,
    ET_SCRIPTMOVER = 6,
    ET_SOUND_BLEND = 7,
    ET_FX = 8,
    ET_LOOP_FX = 9,
    ET_PRIMARY_LIGHT = 10,
    ET_MG42 = 11,
    ET_PLANE = 12,
    ET_VEHICLE = 13,
    ET_VEHICLE_COLLMAP = 14,
    ET_VEHICLE_CORPSE = 15,
    ET_ACTOR = 16,
    ET_ACTOR_SPAWNER = 17,
    ET_ACTOR_CORPSE = 18,
    ET_EVENTS = 19, // type ET_EVENTS + n carries event n
};

// Event numbers of player and entity event rings and of event entities (ORDER: eventnames).
enum entity_event_t
{
    EV_NONE = 0,
    EV_FOLIAGE_SOUND = 1,
    EV_STOP_WEAPON_SOUND = 2,
    EV_STOP_SOUND_ALIAS = 3,
    EV_SOUND_ALIAS = 4,
    EV_SOUND_ALIAS_AS_MASTER = 5,
    EV_SOUND_BATTLECHAT_ALIAS = 6,
    EV_STOPSOUNDS = 7,
    EV_STANCE_FORCE_STAND = 8,
    EV_STANCE_FORCE_CROUCH = 9,
    EV_STANCE_FORCE_PRONE = 10,
    EV_ITEM_PICKUP = 11,
    EV_AMMO_PICKUP = 12,
    EV_NOAMMO = 13,
    EV_EMPTYCLIP = 14,
    EV_EMPTY_OFFHAND = 15,
    EV_RESET_ADS = 16,
    EV_RELOAD = 17,
    EV_RELOAD_FROM_EMPTY = 18,
    EV_RELOAD_START = 19,
    EV_RELOAD_END = 20,
    EV_RELOAD_START_NOTIFY = 21,
    EV_RELOAD_ADDAMMO = 22,
    EV_RAISE_WEAPON = 23,
    EV_FIRST_RAISE_WEAPON = 24,
    EV_PUTAWAY_WEAPON = 25,
    EV_WEAPON_ALT = 26,
    EV_PULLBACK_WEAPON = 27,
    EV_FIRE_WEAPON = 28,
    EV_FIRE_WEAPON_LASTSHOT = 29,
    EV_RECHAMBER_WEAPON = 30,
    EV_EJECT_BRASS = 31,
    EV_MELEE_SWIPE = 32,
    EV_FIRE_MELEE = 33,
    EV_WEAPON_DEPLOYING = 34,
    EV_WEAPON_FINISH_DEPLOYING = 35,
    EV_WEAPON_BREAKING_DOWN = 36,
    EV_WEAPON_FINISH_BREAKING_DOWN = 37,
    EV_PREP_OFFHAND = 38,
    EV_USE_OFFHAND = 39,
    EV_SWITCH_OFFHAND = 40,
    EV_MELEE_HIT = 41,
    EV_MELEE_MISS = 42,
    EV_MELEE_BLOOD = 43,
    EV_FIRE_WEAPON_MG42 = 44,
    EV_FIRE_QUADBARREL_1 = 45,
    EV_FIRE_QUADBARREL_2 = 46,
    EV_BULLET_TRACER = 47,
    EV_SOUND_ALIAS_NOTIFY = 48,
    EV_SOUND_ALIAS_NOTIFY_AS_MASTER = 49,
    EV_SOUND_ALIAS_ADD_NOTIFY = 50,
    EV_BULLET_HIT = 51,
    EV_BULLET_HIT_CLIENT_SMALL = 52,
    EV_BULLET_HIT_CLIENT_LARGE = 53,
    EV_DESTRUCTIBLE_BULLET_HIT = 54,
    EV_DESTRUCTIBLE_EXPLOSION_HIT = 55,
    EV_GRENADE_BOUNCE = 56,
    EV_GRENADE_EXPLODE = 57,
    EV_ROCKET_EXPLODE = 58,
    EV_ROCKET_EXPLODE_NOMARKS = 59,
    EV_FLASHBANG_EXPLODE = 60,
    EV_CUSTOM_EXPLODE = 61,
    EV_CUSTOM_EXPLODE_NOMARKS = 62,
    EV_CHANGE_TO_DUD = 63,
    EV_DUD_EXPLODE = 64,
    EV_DUD_IMPACT = 65,
    EV_FIRE_EXPLODE = 66,
    EV_MOLOTOV_FLOAT = 67,
    EV_BULLET = 68,
    EV_PLAY_FX = 69,
    EV_PLAY_FX_ON_TAG = 70,
    EV_PHYS_EXPLOSION_SPHERE = 71,
    EV_PHYS_EXPLOSION_CYLINDER = 72,
    EV_PHYS_EXPLOSION_JOLT = 73,
    EV_PHYS_LAUNCH = 74,
    EV_CREATE_DYNENT = 75,
    EV_CREATE_ROPE = 76,
    EV_BLOOD_IMPACTS = 77,
    EV_DETACH_ENTITY = 78,
    EV_BREAK_ROPE = 79,
    EV_DELETE_ROPE = 80,
    EV_TANNING = 81,
    EV_SETWETNESS = 82,
    EV_STOP_BURNING = 83,
    EV_EARTHQUAKE = 84,
    EV_GRENADE_DROP = 85,
    EV_GRENADE_SUICIDE = 86,
    EV_DETONATE = 87,
    EV_NIGHTVISION_WEAR = 88,
    EV_NIGHTVISION_REMOVE = 89,
    EV_PLAY_RUMBLE_ON_ENT = 90,
    EV_PLAY_RUMBLE_ON_POS = 91,
    EV_PLAY_RUMBLELOOP_ON_ENT = 92,
    EV_PLAY_RUMBLELOOP_ON_POS = 93,
    EV_STOP_RUMBLE = 94,
    EV_STOP_ALL_RUMBLES = 95,
    EV_NO_FRAG_GRENADE_HINT = 96,
    EV_NO_SPECIAL_GRENADE_HINT = 97,
    EV_TARGET_TOO_CLOSE_HINT = 98,
    EV_TARGET_NOT_ENOUGH_CLEARANCE = 99,
    EV_LOCKON_REQUIRED_HINT = 100,
    EV_FOOTSTEP_SPRINT = 101,
    EV_FOOTSTEP_RUN = 102,
    EV_FOOTSTEP_WALK = 103,
    EV_FOOTSTEP_PRONE = 104,
    EV_JUMP = 105,
    EV_LANDING_DEFAULT = 106,
    EV_LANDING_BARK = 107,
    EV_LANDING_BRICK = 108,
    EV_LANDING_CARPET = 109,
    EV_LANDING_CLOTH = 110,
    EV_LANDING_CONCRETE = 111,
    EV_LANDING_DIRT = 112,
    EV_LANDING_FLESH = 113,
    EV_LANDING_FOLIAGE = 114,
    EV_LANDING_GLASS = 115,
    EV_LANDING_GRASS = 116,
    EV_LANDING_GRAVEL = 117,
    EV_LANDING_ICE = 118,
    EV_LANDING_METAL = 119,
    EV_LANDING_MUD = 120,
    EV_LANDING_PAPER = 121,
    EV_LANDING_PLASTER = 122,
    EV_LANDING_ROCK = 123,
    EV_LANDING_SAND = 124,
    EV_LANDING_SNOW = 125,
    EV_LANDING_WATER = 126,
    EV_LANDING_WOOD = 127,
    EV_LANDING_ASPHALT = 128,
    EV_LANDING_CERAMIC = 129,
    EV_LANDING_PLASTIC = 130,
    EV_LANDING_RUBBER = 131,
    EV_LANDING_CUSHION = 132,
    EV_LANDING_FRUIT = 133,
    EV_LANDING_PAINTEDMETAL = 134,
    EV_LANDING_PLAYER = 135,
    EV_LANDING_TALLGRASS = 136,
    EV_LANDING_PAIN_DEFAULT = 137,
    EV_LANDING_PAIN_BARK = 138,
    EV_LANDING_PAIN_BRICK = 139,
    EV_LANDING_PAIN_CARPET = 140,
    EV_LANDING_PAIN_CLOTH = 141,
    EV_LANDING_PAIN_CONCRETE = 142,
    EV_LANDING_PAIN_DIRT = 143,
    EV_LANDING_PAIN_FLESH = 144,
    EV_LANDING_PAIN_FOLIAGE = 145,
    EV_LANDING_PAIN_GLASS = 146,
    EV_LANDING_PAIN_GRASS = 147,
    EV_LANDING_PAIN_GRAVEL = 148,
    EV_LANDING_PAIN_ICE = 149,
    EV_LANDING_PAIN_METAL = 150,
    EV_LANDING_PAIN_MUD = 151,
    EV_LANDING_PAIN_PAPER = 152,
    EV_LANDING_PAIN_PLASTER = 153,
    EV_LANDING_PAIN_ROCK = 154,
    EV_LANDING_PAIN_SAND = 155,
    EV_LANDING_PAIN_SNOW = 156,
    EV_LANDING_PAIN_WATER = 157,
    EV_LANDING_PAIN_WOOD = 158,
    EV_LANDING_PAIN_ASPHALT = 159,
    EV_LANDING_PAIN_CERAMIC = 160,
    EV_LANDING_PAIN_PLASTIC = 161,
    EV_LANDING_PAIN_RUBBER = 162,
    EV_LANDING_PAIN_CUSHION = 163,
    EV_LANDING_PAIN_FRUIT = 164,
    EV_LANDING_PAIN_PAINTEDMETAL = 165,
    EV_LANDING_PAIN_PLAYER = 166,
    EV_LANDING_PAIN_TALLGRASS = 167,
    EV_FIRE_VEHICLE_TURRET = 168,
    EV_FIRE_GUNNER_1 = 169,
    EV_FIRE_GUNNER_2 = 170,
    EV_FIRE_GUNNER_3 = 171,
    EV_FIRE_GUNNER_4 = 172,
    EV_FIRE_GUNNER_1A = 173,
    EV_FIRE_GUNNER_2A = 174,
    EV_FIRE_GUNNER_3A = 175,
    EV_FIRE_GUNNER_4A = 176,
    EV_START_CAMERA_TWEEN = 177,
    EV_DESTRUCTIBLE_DISABLE_PIECES = 178,
    EV_FOOTPRINT = 179,
    EV_FIRE_WEAPON_BUDDY = 180,
    EV_FIRE_WEAPON_LASTSHOT_BUDDY = 181,
    EV_ITEM_PICKUP_BUDDY = 182,
    EV_AMMO_PICKUP_BUDDY = 183,
    EV_RELOAD_BUDDY = 184,
    EV_RELOAD_START_BUDDY = 185,
    EV_RELOAD_END_BUDDY = 186,
    EV_MAX_EVENTS = 187,
};

constexpr int ENTITY_TYPE_NAME_COUNT = ET_EVENTS;
extern const char* const entityTypeNames[ENTITY_TYPE_NAME_COUNT];
extern const char* const eventnames[EV_MAX_EVENTS];

// ---- shared console variables, names and view queries --------------------------------------------------

constexpr int BG_SHOCK_BUS_MAX = 64;
constexpr int BG_SHOCK_CHANNEL_NAME_LEN = 48; // 47 characters and the terminator
extern char bgShockChannelNames[BG_SHOCK_BUS_MAX][BG_SHOCK_CHANNEL_NAME_LEN];
extern const dvar_s* bg_shock_volume[BG_SHOCK_BUS_MAX];

void BG_RegisterDvars();
void BG_RegisterShockVolumeDvars();
const char* BG_GetEntityTypeName(int eType);
void BG_GetPlayerViewOrigin(const playerState_s* ps, float* origin, int time);
void BG_GetPlayerViewDirection(const playerState_s* ps, float* forward, float* right, float* up);
int BG_GetMaxSprintTime(const playerState_s* ps);
bool BG_ClipMoveToDobj(const entityState_s* es);
bool BG_GetFriendlyFireStatus();
void BG_CreateXAnim(XAnim_s* anims, unsigned int animIndex, const char* name);
