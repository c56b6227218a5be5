// Turrets as the weapon code reads and makes them.
#pragma once

#include "game/g_local.h"

constexpr int MAX_TURRETS = 32;

enum turretState_t
{
    TURRET_STATE_IDLE = 0,
    TURRET_STATE_FIRING_HEAD = 1, // converged: aims at the target's eye
    TURRET_STATE_FIRING_FEET = 2, // converging: aims at the target's feet
};

// The two low bits are the mode.
constexpr int TURRET_MODE_MASK = 0x3;
constexpr int TURRET_FLAG_AI = 0x0001;
constexpr int TURRET_FLAG_AUTO = 0x0002;
constexpr int TURRET_FLAG_SCRIPT_FIRE = 0x0004;
constexpr int TURRET_FLAG_MISS_CHOSEN = 0x0008;
constexpr int TURRET_FLAG_USER_ATTACKED = 0x0010;
constexpr int TURRET_FLAG_USER_SETTLED = 0x0020;
constexpr int TURRET_FLAG_TARGET_VALID = 0x0040;
constexpr int TURRET_FLAG_TARGET_BEHIND = 0x0080;
constexpr int TURRET_FLAG_PITCH_SNAP = 0x0100;
constexpr int TURRET_FLAG_PITCH_CAP = 0x0200;
constexpr int TURRET_FLAG_PITCH_CAP_MIN = 0x0400;
constexpr int TURRET_FLAG_JUST_MOUNTED = 0x0800;
constexpr int TURRET_FLAG_USABLE = 0x1000;
constexpr int TURRET_FLAG_IGNORE_GOALS = 0x2000;
constexpr int TURRET_FLAG_NO_FIRE = 0x4000;

// One of the level's 32 turret records; it belongs to the entity whose pTurretInfo points to it.
struct TurretInfo
{
    bool inuse;
    int state;              // turretState_t
    int flags;              // TURRET_FLAG_ bits; the two low bits are the mode
    int fireTime;           // ms before a player may fire again
    EntHandle manualTarget; // what scripts tell it to aim at
    EntHandle target;       // what it aims at now
    float targetPos[3];
    int targetTime; // level time the target last changed
    float missOffsetNormalized[3];
    float arcmin[2]; // [0] pitch, [1] yaw, degrees relative to the entity; never positive
    float arcmax[2]; // never negative
    float initialYawmin;
    float initialYawmax;
    float forwardAngleDot;  // the forward cone
    float dropPitch;        // -90: not worked out yet
    int convergenceTime[2]; // ms: [0] pitch, [1] yaw
    int suppressTime;       // ms
    float maxRangeSquared;
    SentientHandle detachSentient;
    int stance;     // weapStance_t
    int prevStance; // the player's when mounting; -1 none
    int fireSndDelay;
    float accuracy;
    float userOrigin[3];
    int prevSentTarget; // -1: the scan starts over
    float aiSpread;
    float playerSpread;
    team_t eTeam;
    float heatVal; // 0..100
    bool overheating;
    float originError[3];
    float anglesError[3];
    float pitchCap;
    int triggerDown;
    uint16_t fireSnd; // sound alias indexes; 0 none
    uint16_t fireSndPlayer;
    uint16_t stopSnd;
    uint16_t stopSndPlayer;
};

extern TurretInfo turretInfoStore[MAX_TURRETS];

// Spawns an entity of the class at origin and makes it a turret with the named weapon; null on failure.
gentity_s* SpawnTurretInternal(unsigned int classname, float* origin, const char* weaponinfo);
// Mounts the owner on the turret.
void turret_use(gentity_s* turret, gentity_s* owner, gentity_s* activator);
// Whether one of the turret records is free.
bool G_CanSpawnTurret();
// Makes ent a turret of the named turret weapon.
void G_SpawnTurret(gentity_s* ent, const char* weaponinfoname);
// Fires the turret once for its owner, or for the world when it has none.
void turret_shoot(gentity_s* turret);
// Whether the turret is firing now.
int turret_IsFiring(gentity_s* turret);

// The pitch a turret drops to when no one uses it, and back to its weapon's own.
void turret_SetDefaultDropPitch(gentity_s* turret, float pitch);
void turret_RestoreDefaultDropPitch(gentity_s* turret);

void G_FreeTurret(gentity_s* ent);
// Marks the turret as no longer held, telling script when it was.
void G_DeactivateTurret(gentity_s* ent);
void turret_SetState(gentity_s* ent, int state);
bool turret_IsFiringInternal(int state);
// Turns the gun towards its rest position; true when it got there this frame.
bool turret_ReturnToDefaultPos(gentity_s* ent, int bManned);
void turret_controller(const gentity_s* ent, int* partBits);
// Whether the actor may use the turret.
bool turret_canuse(actor_s* actor, gentity_s* turret);
bool turret_canuse_auto(gentity_s* turret, actor_s* actor);
bool turret_canuse_manual(gentity_s* turret, actor_s* actor);
// Whether the turret the actor uses now is nearer than the given one.
bool Actor_IsTurretCloserThenCurrent(actor_s* actor, gentity_s* turret);
struct sentient_s;
// Whether the turret can aim at the point; writes its muzzle and the local aim angles.
bool turret_CanTargetPoint(gentity_s* turret, const float* point, float* muzzle, float* localAngles);
// Whether the turret can aim at the sentient; writes the point aimed at, the muzzle and the local angles.
bool turret_CanTargetSentient(gentity_s* turret, sentient_s* sentient, float* target, float* muzzle,
                              float* localAngles);
struct actor_s;
// The actor leaves the turret it uses.
void Actor_StopUseTurret(actor_s* self);
