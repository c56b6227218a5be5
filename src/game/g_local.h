// The server game's records: the entity, the player's client record, the level globals and the small
// records they hold, with the entity numbers, handler rows and flag bits they carry.
#pragma once

#include <cstdint>

#include "bgame/bg_actor_prone.h"
#include "bgame/bg_public.h"
#include "collision/cm_world.h"
#include "game/g_handle.h"

struct actor_s;
struct sentient_s;
struct scr_vehicle_s;
struct TurretInfo;
struct Destructible;
struct XAnimTree_s;
struct gclient_s;
struct gentity_s;

// ---- entity storage ------------------------------------------------------------------------------------

// Entity 0 is the player, 1022 the world (ENTITYNUM_WORLD); 1023 (ENTITYNUM_NONE) is never spawned and
// stands for no entity, so at most 1,022 game entities live at a time.
constexpr int MAX_GENTITIES = 1024;
static_assert(MAX_GENTITIES == CM_SV_ENTITY_COUNT, "the world links every entity slot");
// The server game has one player slot.
constexpr int MAX_GAME_CLIENTS = 1;
constexpr int MAX_GAME_ACTORS = 32;
constexpr int MAX_SENTIENTS = 33;

constexpr int MAX_ENTITY_ATTACHMENTS = 31; // attached models per entity
constexpr int MAX_FLAME_TIMED_DAMAGE = 4;
constexpr int MAX_DROPPED_WEAPONS = 32; // places in the dropped-weapon cue
constexpr int MAX_TRIGGER_NOTIFIES = 256;
constexpr int MAX_SPAWN_VARS = 64;
constexpr int MAX_SPAWN_VARS_CHARS = 2048;
constexpr int MAX_PRONE_INFOS = 48;  // 32 actors, then 16 actor corpses
constexpr int MAX_GAME_MODELS = 512; // model configuration strings

// ---- entity flags (gentity_s.flags) --------------------------------------------------------------------

constexpr int FL_GODMODE = 0x1;      // no damage; knockback still applies
constexpr int FL_DEMI_GODMODE = 0x2; // a hit never takes the last point of health
constexpr int FL_NOTARGET = 0x4;
constexpr int FL_NO_KNOCKBACK = 0x20;
constexpr int FL_DYNAMIC_PATH = 0x100;         // a dynamic path blocker
constexpr int FL_AUTO_DISCONNECT_PATH = 0x200; // disconnects the paths through it at level load
constexpr int FL_OBSTACLE = 0x400;             // actors treat it as an obstacle; set on entity 1023
constexpr int FL_LINKTO_ALLOWED = 0x800;       // may be linked to another entity
constexpr int FL_NOPHYSICS_ANIM = 0x1000;      // an actor's animation time is advanced by the actor code
constexpr int FL_SUPPORTS_ANIMSCRIPTED = 0x2000;
constexpr int FL_GRENADE_TOUCH_DAMAGE = 0x4000; // a damage trigger that grenades set off
constexpr int FL_MISSILE_DESTABILIZED = 0x10000;
constexpr int FL_STABLE_MISSILE = 0x20000;
constexpr int FL_ANIM_UPDATE = 0x40000; // run the animation update again this frame
constexpr int FL_GROUND_ENT = 0x100000; // another entity rests on this one
constexpr int FL_BADPLACE_VOLUME = 0x200000;
constexpr int FL_CURSOR_HINT_ENT = 0x400000;
constexpr int FL_MISSILE_ATTRACTOR = 0x1000000;
constexpr int FL_TARGET = 0x2000000;       // a script target
constexpr int FL_AI_TURRET = 0x4000000;    // an actor uses it as its turret
constexpr int FL_GRABBED_ITEM = 0x8000000; // an item being picked up
constexpr int FL_NO_IK = 0x10000000;

// r.eventType bits: what happens 300 ms after the entity's event.
constexpr uint8_t EVENT_TYPE_FREE = 0x1;
constexpr uint8_t EVENT_TYPE_UNLINK = 0x2;

// ---- means of death and hit locations ------------------------------------------------------------------

// ORDER: modNames (the script names equal the enumerator names).
enum meansOfDeath_t
{
    MOD_UNKNOWN = 0,
    MOD_PISTOL_BULLET = 1,
    MOD_RIFLE_BULLET = 2,
    MOD_GRENADE = 3,
    MOD_GRENADE_SPLASH = 4,
    MOD_PROJECTILE = 5,
    MOD_PROJECTILE_SPLASH = 6,
    MOD_MELEE = 7,
    MOD_BAYONET = 8,
    MOD_HEAD_SHOT = 9,
    MOD_CRUSH = 10,
    MOD_TELEFRAG = 11,
    MOD_FALLING = 12,
    MOD_SUICIDE = 13,
    MOD_TRIGGER_HURT = 14,
    MOD_EXPLOSIVE = 15,
    MOD_IMPACT = 16,
    MOD_BURNED = 17,
    MOD_HIT_BY_OBJECT = 18,
    MOD_DROWN = 19,
    MOD_NUM = 20,
};

// A trace's partGroup is its hit location. ORDER: g_HitLocNames.
enum hitLocation_t
{
    HITLOC_NONE = 0,
    HITLOC_HELMET = 1,
    HITLOC_HEAD = 2,
    HITLOC_NECK = 3,
    HITLOC_TORSO_UPR = 4,
    HITLOC_TORSO_LWR = 5,
    HITLOC_R_ARM_UPR = 6,
    HITLOC_L_ARM_UPR = 7,
    HITLOC_R_ARM_LWR = 8,
    HITLOC_L_ARM_LWR = 9,
    HITLOC_R_HAND = 10,
    HITLOC_L_HAND = 11,
    HITLOC_R_LEG_UPR = 12,
    HITLOC_L_LEG_UPR = 13,
    HITLOC_R_LEG_LWR = 14,
    HITLOC_L_LEG_LWR = 15,
    HITLOC_R_FOOT = 16,
    HITLOC_L_FOOT = 17,
    HITLOC_GUN = 18,
    HITLOC_NUM = 19,
};

// ---- entity handlers -----------------------------------------------------------------------------------

// An entity kind's callbacks, each null when the kind has none; an entity's handler byte selects its
// row of entityHandlers.
struct entityHandler_t
{
    void (*think)(gentity_s* ent) = nullptr;
    void (*reached)(gentity_s* ent) = nullptr;
    void (*blocked)(gentity_s* ent, gentity_s* other) = nullptr;
    void (*touch)(gentity_s* self, gentity_s* other, int touched) = nullptr;
    void (*use)(gentity_s* self, gentity_s* other, gentity_s* activator) = nullptr;
    void (*pain)(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                 const float* dir, hitLocation_t hitLoc, int weaponIdx) = nullptr;
    void (*die)(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod, int weapon,
                const float* dir, hitLocation_t hitLoc) = nullptr;
    void (*entinfo)(gentity_s* ent, float* viewerPos) = nullptr;
    void (*controller)(const gentity_s* ent, int* partBits) = nullptr;
    int methodOfDeath = 0;       // meansOfDeath_t
    int splashMethodOfDeath = 0; // meansOfDeath_t
};

// Rows of entityHandlers. ORDER: entityHandlers.
enum entityHandlerIndex_t
{
    EH_NULL = 0,
    EH_ACTOR_NOTHINK = 1,
    EH_ACTOR = 2,
    EH_ACTOR_CORPSE = 3,
    EH_TRIGGER_MULTIPLE = 4,
    EH_TRIGGER_FRIENDLYCHAIN = 5,
    EH_TRIGGER_HURT_OFF = 6,
    EH_TRIGGER_HURT_ON = 7,
    EH_TRIGGER_DAMAGE = 8,
    EH_VEHICLE_INIT = 9,
    EH_VEHICLE = 10,
    EH_VEHICLE_FREED = 11,
    EH_SCRIPT_MOVER = 12,
    EH_SCRIPT_MODEL = 13,
    EH_GRENADE = 14,
    EH_TIMED_OBJECT = 15,
    EH_ROCKET = 16,
    EH_SPAWN_POINT = 17,
    EH_CLIENT = 18,
    EH_CLIENT_NOT_PLAYING = 19,
    EH_CLIENT_DEAD = 20,
    EH_HEAD_HIT = 21,
    EH_TURRET_INIT = 22,
    EH_TURRET = 23,
    EH_DROPPED_ITEM = 24,
    EH_ITEM_SPAWNING = 25,
    EH_ITEM = 26,
    EH_TRIGGER_USE = 27,
    EH_PRIMARY_LIGHT = 28,
    EH_MANTLE_BLOCKAGE = 29,
    ENTITY_HANDLER_COUNT = 30,
};

// ---- the entity's own records --------------------------------------------------------------------------

// One burning slot; free while start_timestamp is 0.
struct flame_timed_damage_t
{
    gentity_s* attacker;
    int damage;
    float damageDuration; // ms
    float damageInterval; // ms
    int start_timestamp;
    int end_timestamp;
    int lastupdate_timestamp;
};

// One ammunition slot of a weapon item: slot 0 the weapon, slot 1 its other mode.
struct item_ent_t
{
    int ammoCount;
    int clipAmmoCount; // -1: fill the clip from the stock
    int index;         // item index of the slot's weapon, or its bare weapon index
};

struct spawner_ent_t
{
    team_t team;
    int timestamp; // level time of the last successful spawn; -1 at set-up
};

struct trigger_ent_t
{
    int threshold;          // least damage that counts
    int accumulate;         // total damage needed before the trigger fires
    int timestamp;          // level time before which a hurt trigger does not hurt again
    int singleUserEntIndex; // 1023 = none
    bool requireLookAt;
};

// The plan of a script mover's current move and rotation: times in seconds, positions in world units,
// angles in degrees.
struct mover_ent_t
{
    float decelTime;
    float aDecelTime;
    float speed;
    float aSpeed;
    float midTime;
    float aMidTime;
    float pos1[3]; // where the acceleration ends
    float pos2[3]; // where the constant speed ends
    float pos3[3]; // the end
    float apos1[3];
    float apos2[3];
    float apos3[3];
};

enum MissileStage
{
    MISSILESTAGE_SOFTLAUNCH = 0,
    MISSILESTAGE_ASCENT = 1,
    MISSILESTAGE_DESCENT = 2,
};

enum MissileFlightMode
{
    MISSILEFLIGHTMODE_TOP = 0,
    MISSILEFLIGHTMODE_DIRECT = 1,
};

struct missile_ent_t
{
    float predictLandPos[3]; // for the AI; the zero vector: not predicted yet
    int predictLandTime;     // ms, when the prediction comes to rest
    int timestamp;           // ms, the grenade's last ping of the AI
    float time;              // ms, interval of the destabilisation clock
    int timeOfBirth;         // level time of the launch
    float travelDist;        // counted for weapons with an arming distance; -1e10 marks a dud
    float surfaceNormal[3];  // of the surface the missile rests on
    team_t team;
    int thrownBack;
    float curvature[3];    // random velocity change per second; once destabilised, spin degrees per second
    float targetOffset[3]; // added to the target's origin
    MissileStage stage;
    MissileFlightMode flightMode;
};

// A pending sound notification.
struct snd_wait_t
{
    uint16_t notifyString; // script string; 0 = none pending
    uint16_t index;        // sound alias index
    uint8_t stoppable;
    int basetime; // level time
    int duration; // ms; negative: 5,000 ms
};

// A link to a tag of a parent; allocated from the script system's small-block memory.
struct tagInfo_s
{
    gentity_s* parent;
    gentity_s* next;           // the next child of the same parent
    uint16_t name;             // script string of the tag; 0 = the parent's origin
    int index;                 // bone of the tag in the parent's animated object; -1 = none
    float axis[4][3];          // the child's pose in the parent's frame: three axis rows, then the origin
    float parentInvAxis[4][3]; // the inverse of the parent's frame at link time, for scripted animations
};

// A scripted animation in progress; allocated from the script system's small-block memory.
struct animscripted_s
{
    float axis[4][3];     // the animation's reference frame: three axis rows, then the origin
    float originError[3]; // still to be blended away
    float anglesError[3]; // degrees
    uint16_t anim;        // 0 once the animation is over
    uint16_t root;
    uint8_t bStarted;
    uint8_t mode; // 1: death plant
    int startTime;
    float fHeightOfs; // death plant: the ground's height against the animation's path
    float fEndPitch;  // degrees
    float fEndRoll;
    float fOrientLerp; // -1: follows the animation's own time
};

// ---- the entity ----------------------------------------------------------------------------------------

// Every object of the server world. The collision model and the snapshots reach s, r, client and
// sentient through the offsets the game registers; nothing stored depends on this layout.
struct gentity_s
{
    entityState_s s;
    entityShared_t r;
    gclient_s* client; // the player's record for entity 0, else null
    actor_s* actor;
    sentient_s* sentient; // players and actors
    scr_vehicle_s* scr_vehicle;
    TurretInfo* pTurretInfo;
    Destructible* destructible;
    uint16_t model; // model index; 0 = none
    uint8_t physicsObject;
    uint8_t takedamage;
    uint8_t active; // in-use state of usable entities
    uint8_t nopickup;
    uint8_t handler; // entityHandlerIndex_t
    uint8_t team;
    uint16_t classname; // script strings
    uint16_t script_linkName;
    uint16_t script_noteworthy;
    uint16_t target;
    uint16_t targetname;
    unsigned int attachIgnoreCollision; // bit per attachment slot
    int spawnflags;
    int flags; // FL_ bits
    int clipmask;
    int processedFrame; // the last game frame in which the entity ran
    EntHandle parent;   // the entity that produced this one
    int nextthink;      // level time; 0 = none
    int health;
    int maxHealth;
    int nexteq;
    int damage;
    flame_timed_damage_t flame_timed_damage[MAX_FLAME_TIMED_DAMAGE];
    int last_timed_radius_damage;
    int count;
    gentity_s* chain;
    gentity_s* activator;
    union // only the member of the entity's kind is meaningful
    {
        item_ent_t item[2];
        spawner_ent_t spawner;
        trigger_ent_t trigger;
        mover_ent_t mover;
        missile_ent_t missile;
    };
    union
    {
        EntHandle missileTargetEnt;
        EntHandle grenadeOriginalOwner; // the first thrower of a grenade thrown back
    };
    uint16_t lookAtText0; // localized-string indexes
    uint16_t lookAtText1;
    snd_wait_t snd_wait;
    tagInfo_s* tagInfo;
    gentity_s* tagChildren; // the first linked child; the rest follow tagInfo->next
    animscripted_s* scripted;
    uint16_t attachModelNames[MAX_ENTITY_ATTACHMENTS]; // model indexes, packed from slot 0
    uint16_t attachTagNames[MAX_ENTITY_ATTACHMENTS];   // script strings
    uint16_t disconnectedLinks;
    int iDisconnectTime;
    float angleLerpRate; // degrees per second
    int physObjId;       // physics object handle; 0 = none yet, -1 = creation failed
    XAnimTree_s* pAnimTree;
    gentity_s* nextFree;
    bool scriptUse;
    int birthTime;
};

// The game's entity array; an entity's number is its slot.
extern gentity_s g_entities[MAX_GENTITIES];

// ---- the player's client record ------------------------------------------------------------------------

enum sessionState_t
{
    SESS_STATE_PLAYING = 0,
    SESS_STATE_DEAD = 1,
    SESS_STATE_SPECTATOR = 2,
    SESS_STATE_INTERMISSION = 3,
};

enum clientConnected_t
{
    CON_DISCONNECTED = 0,
    CON_CONNECTING = 1,
    CON_CONNECTED = 2,
};

// No operation of this game reads or writes it.
struct playerTeamState_t
{
};

// Session data kept across respawns.
struct clientSession_t
{
    sessionState_t sessionState;
    int forceSpectatorClient; // -1 = none
    int status_icon;
    int archiveTime; // ms
    int score;
    int kills;
    int assists;
    int downs;
    int revives;
    int headshots;
    int rankxp;
    uint16_t scriptPersId;
    clientConnected_t connected;
    usercmd_s cmd;
    usercmd_s oldcmd;
    int localClient;
    int predictItemPickup;
    char newnetname[32];
    int maxHealth;
    int enterTime;
    playerTeamState_t teamState;
    int voteCount;
    int teamVoteCount;
    float moveSpeedScaleMultiplier;
    int viewmodelIndex;
    int noSpectate; // bit per team that may not be spectated
    int teamInfo;
    clientState_s cs;
    int psOffsetTime;
};

// The server-side record of a player. The server reaches ps through the client array registered with
// the game's record size.
struct gclient_s
{
    playerState_s ps;
    clientSession_t sess;
    int spectatorClient; // -1 = none
    int noclip;
    int ufo;
    int bFrozen;
    int buttons;
    int oldbuttons;
    int latched_buttons;
    int buttonsSinceLastFrame;
    float fGunPitch;
    float fGunYaw;
    float fGunXOfs;
    float fGunYOfs;
    float fGunZOfs;
    float fGunPitch_buddy;
    float fGunYaw_buddy;
    int damage_blood;
    float damage_from[3];
    int damage_fromWorld;
    int respawnTime;
    int lastBadArcCreateTime;
    int outWaterTime;
    float currentAimSpreadScale;
    gentity_s* pHitHitEnt;
    EntHandle pLookatEnt;
    float prevLinkedInvQuat[4];
    bool prevLinkAnglesSet;
    bool link_doCollision;
    bool linkAnglesLocked;
    float linkAnglesFrac;
    float linkAnglesMinClamp[2]; // pitch, yaw
    float linkAnglesMaxClamp[2];
    int inControlTime;
    int lastTouchTime;
    EntHandle useHoldEntity;
    int useHoldTime;
    int useButtonDone;
    int bDisableAutoPickup;
    EntHandle useHoldEntity_buddy;
    int useHoldTime_buddy;
    int useButtonDone_buddy;
    int invulnerableExpireTime;
    bool invulnerableActivated;
    bool invulnerableEnabled;
    bool playerMoved;
    float playerLOSCheckPos[2];
    float playerLOSCheckDir[2];
    int playerLOSPosTime;
    int playerADSTargetTime;
    unsigned int lastWeapon;
    bool previouslyFiring;
    bool previouslyUsingNightVision;
    int groundTiltEntNum; // 1023 = none
    int revive;
    int reviveTime;
    int lastStand;
    int lastStandTime;
    int switchSeatTime;
    int lastCmdTime;
    int inactivityTime;
    int inactivityWarning;
    int lastVoiceTime;
    int lastServerTime;
    int lastSpawnTime;
    int damageTime;
    float vGunSpeed[3];
    int dropWeaponTime;
};

// ---- the level globals ---------------------------------------------------------------------------------

// One map entity's key/value pairs.
struct SpawnVar
{
    bool spawnVarsValid;
    int numSpawnVars;
    char* spawnVars[MAX_SPAWN_VARS][2]; // key and value, inside spawnVarChars
    int numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
};

// A one-entry cache of an entity tag's world matrix.
struct cached_tag_mat_t
{
    int time;
    int entnum;    // 1023 = empty
    uint16_t name; // script string, holding a reference
    float tagMat[4][3];
};

// A queued trigger notify; a use count that no longer matches marks a reused slot.
struct trigger_info_t
{
    uint16_t entnum;
    uint16_t otherEntnum;
    int useCount;
    int otherUseCount;
};

enum loading_t
{
    LOADING_DONE = 0,
    LOADING_LEVEL = 1,
    LOADING_SAVEGAME = 2,
};

struct level_locals_t
{
    gclient_s* clients;
    gentity_s* gentities;
    int gentitySize;
    int num_entities; // one past the highest entity number used
    gentity_s* firstFreeEnt;
    gentity_s* lastFreeEnt;
    sentient_s* sentients;
    actor_s* actors;
    scr_vehicle_s* vehicles;
    TurretInfo* turrets;
    int initializing;
    int clientIsSpawning;
    int maxclients;
    int framenum;
    int time; // ms
    int previousTime;
    int snapTime;
    int newSession;
    int actorCorpseCount;
    SpawnVar spawnVar;
    int reloadDelayTime;         // level time; 0 = none
    int absoluteReloadDelayTime; // Sys_Milliseconds; 0 = none
    EntHandle droppedWeaponCue[MAX_DROPPED_WEAPONS];
    int changelevel;
    int bMissionSuccess;
    int bMissionFailed;
    int exitTime; // ms
    int savepersist;
    char cinematic[64];
    float fFogOpaqueDist;
    float fFogOpaqueDistSqrd;
    unsigned int grenadeHintCount;
    int remapCount;
    int iSearchFrame;
    loading_t loading;
    int actorPredictDepth;
    int bDrawCompassFriendlies;
    int bPlayerIgnoreRadiusDamage;
    int bPlayerIgnoreRadiusDamageLatched;
    int triggerIndex;
    int currentEntityThink; // -1 outside the think phase
    int currentIndex;
    bool checkAnimChange;
    int registerWeapons;
    int bRegisterItems;
    int framePos;
    cached_tag_mat_t cachedTagMat;
    cached_tag_mat_t cachedEntTargetTagMat;
    uint16_t soundAliasFirst; // the ring of transient sound alias indexes 64..255
    uint16_t soundAliasLast;
    trigger_info_t pendingTriggerList[MAX_TRIGGER_NOTIFIES];
    trigger_info_t currentTriggerList[MAX_TRIGGER_NOTIFIES];
    int pendingTriggerListSize;
    int currentTriggerListSize;
    int entTriggerIndex[MAX_GENTITIES];
    uint8_t specialIndex[MAX_GENTITIES];
    actor_prone_info_s cgData_actorProneInfo[MAX_PRONE_INFOS];
    uint8_t cgData_actorOnCompass[MAX_GAME_ACTORS];
    uint8_t cgData_actorTeam[MAX_GAME_ACTORS];
    uint16_t modelMap[MAX_GAME_MODELS]; // a loaded save's model index to this game's
    float priorityNodeBias;
    int scriptPrintChannel;
    float compassMapUpperLeft[2];
    float compassMapWorldSize[2];
    float compassNorth[2];
    float mapSunColor[3];
    float mapSunDirection[3];
    int script_ai_limit;
    int visibilityChecksThisFrame;
    int startTime;
    int manualNameChange;
    objective_t objectives[MAX_OBJECTIVES];
    int frametime; // ms
    int finished;  // 1 map restart, 3 exit level
};

// The server's level globals.
extern level_locals_t level;
extern gclient_s g_clients[MAX_GAME_CLIENTS];
struct actor_s;
extern actor_s g_actors[MAX_GAME_ACTORS];
struct bgs_t;
// The server's player animation context; the shared simulation's bgs points at it while the level starts
// and while a game frame runs.
extern bgs_t level_bgs;
// The per-kind callbacks, by an entity's handler byte.
extern const entityHandler_t entityHandlers[ENTITY_HANDLER_COUNT];
