// Turrets as the weapon code reads and makes them.
#pragma once

#include "game/g_local.h"

struct weaponParms;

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

// ---- aiming, targeting and firing ------------------------------------------------------------------------
// x - 360 floor(x / 360 + 0.5): the turret's angle differences lie in -180..180.
float turret_AngleNormalize180(float angle);
// Whether the point lies within the arcs from the muzzle; the muzzle and the point's local pitch and yaw.
bool turret_CanTargetPoint(gentity_s* turret, const float* point, float* muzzle, float* localAngles);
// Whether the sentient may be aimed at; the chosen point (eye, feet or level with the muzzle), the
// muzzle and the point's local angles.
bool turret_CanTargetSentient(gentity_s* turret, sentient_s* sentient, float* targetPosition, float* muzzle,
                              float* localAngles);
// Non-zero when the line is blocked for a turret, by the world or by effects that block sight.
int turret_SightTrace(const float* start, const float* end, int passEnt1, int passEnt2);
// Whether a player of the turret's team stands too near the line from the muzzle to the target.
bool turret_isTargetTooCloseToPlayer(const float* muzzle, const gentity_s* turret, const gentity_s* target);
bool turret_isTargetVisible(gentity_s* turret, gentity_s* target, float* distSqr);
void turret_SetTargetEnt(gentity_s* turret, gentity_s* ent);
void turret_ClearTargetEnt(gentity_s* turret);
// Aim and turn the gun this frame.
bool turret_aimat_Ent(gentity_s* turret, gentity_s* ent, int bShoot);
bool turret_aimat_Sentient(gentity_s* turret, sentient_s* sentient, int bShoot, int missTime);
// Aim without turning: the firing states and the desired local angles.
bool turret_aimat_vector(gentity_s* turret, const float* point, int bShoot, float* desiredAngles);
bool turret_aimat_Sentient_Internal(gentity_s* turret, sentient_s* sentient, int bShoot, int missTime,
                                    float* desiredAngles);
void turret_aimat_vector_internal(gentity_s* turret, const float* point, int bShoot,
                                  const float* desiredAngles);
// ms of convergence left on the axis (0 pitch, 1 yaw); negative once over.
int Turret_GetRemainingConvergenceTime(const TurretInfo* info, int axis);
void turret_CalculateConvergenceAngularVelocity(const gentity_s* turret, const float* desiredAngles,
                                                float* speeds);
// Turns the gun towards the desired pitch and yaw; true when it got there on both axes this call.
bool turret_UpdateTargetAngles(gentity_s* turret, const float* desiredAngles, int bManned);
// A player's per-frame aim, body and trigger step.
void turret_track(gentity_s* turret, gentity_s* player);
void turret_shoot_internal(gentity_s* turret, gentity_s* user);
void Fire_Lead(gentity_s* turret, gentity_s* activator, int bUseAccuracy);
void Turret_FillWeaponParms(gentity_s* turret, gentity_s* activator, weaponParms* wp);
bool MayHitTarget(const weaponParms* wp, const gentity_s* target, const float* forward);
bool turret_is_overheating(const gentity_s* turret);
void turret_UpdateSound(gentity_s* turret);

// ---- think and target choice -----------------------------------------------------------------------------
void turret_think_init(gentity_s* turret);
void turret_think(gentity_s* turret);
void turret_think_auto_nonai(gentity_s* turret);
sentient_s* turret_findBestTarget(gentity_s* turret);
// False when the AI user should leave the gun.
bool turret_think_auto(gentity_s* turret, actor_s* actor);
bool turret_think_manual(gentity_s* turret, actor_s* actor);

// ---- the player on a turret
// --------------------------------------------------------------------------------
bool turret_behind(gentity_s* turret, gentity_s* player);
void turret_find_max_angles(gentity_s* player, gentity_s* turret);
void turret_clientaim(gentity_s* turret, gentity_s* player);
void G_PlayerTurretPositionAndBlend(gentity_s* player, gentity_s* turret);
// Takes the player off; a deployed turret is freed too when freeDeployed (not while it is being freed).
void Turret_ClientStopUsing(gentity_s* turret, bool freeDeployed);

// One frame's choice in the grid of turret animations: the base's children are height rows (searched from
// the last), each row's children yaw columns.
struct TurretAnimBlend
{
    unsigned int base;
    unsigned int row, leaf1, leaf2;
    unsigned int k;
    float f, z;
    unsigned int prevRow, prevK;
    float prevF, prevZ;
    bool edge;       // the wanted height lies outside the rows: the row found gets weight 1
    bool first;      // it lies below the last row (the search stopped at once)
    float rowWeight; // between rows: the found row's share
};
struct XAnim_s;
struct DObjAnimMat;
// Finds the rows and columns for the gun yaw and the wanted height; a base or row without children is
// an error in the given format (one %s: the animation's name).
bool Turret_FindAnimBlend(const XAnim_s* anims, unsigned int base, float gunYaw, float yawInc, float wanted,
                          const char* noChildrenFormat, TurretAnimBlend* out);
// Gives the blend's animations their goal weights through setWeight.
void Turret_ApplyAnimBlend(const XAnim_s* anims, const TurretAnimBlend& blend,
                           void (*setWeight)(void* ctx, unsigned int anim, float weight), void* ctx);
// The signed yaw of the first row of the tag's rotation.
float Turret_TagYaw(const DObjAnimMat* tag);
