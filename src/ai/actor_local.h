// AI actors: the actor record every AI soldier or dog thinks with, its state stack, body physics,
// orientation, path, goals and knowledge of the sentients, and the AI events it hears.
#pragma once

#include "ai/sentient_local.h"
#include "core/q_angles.h" // DObjAnimMat
#include "game/g_local.h"

struct pathnode_t;

constexpr int MAX_AI_STATE_LEVELS = 5; // levels of the state stack
constexpr int MAX_AI_TRANSITIONS = 11; // queued state commands
constexpr int PATH_MAX_POINTS = 32;
constexpr int MAX_REACQUIRE_NODES = 10;
constexpr int MAX_POTENTIAL_COVER_NODES = 1000;
constexpr int MAX_SUPPRESSANTS = 4;
constexpr int ACTOR_MOVE_HISTORY = 10;
constexpr int AI_PHYS_PROXIMITY_PRIMS = 200;
constexpr int MAX_AI_EVENT_LISTENERS = 32;

// ---- species, state stack and transitions --------------------------------------------------------------

enum AISpecies
{
    AI_SPECIES_HUMAN = 0,
    AI_SPECIES_DOG = 1,
    MAX_AI_SPECIES = 2,
};

enum ai_state_t
{
    AIS_INVALID = 0,
    AIS_KEEPCURRENT = 0,
    AIS_EXPOSED = 1,
    AIS_DEFAULT = 1,
    AIS_SETABLE_FIRST = 1,
    AIS_TURRET = 2,
    AIS_GRENADE_RESPONSE = 3,
    AIS_BADPLACE_FLEE = 4,
    AIS_COVERARRIVAL = 5,
    AIS_DEATH = 6,
    AIS_SETABLE_LAST = 6,
    AIS_PAIN = 7,
    AIS_PUSHABLE_FIRST = 7,
    AIS_SCRIPTEDANIM = 8,
    AIS_CUSTOMANIM = 9,
    AIS_NEGOTIATION = 10,
    AIS_PUSHABLE_LAST = 10,
    AIS_COUNT = 11,
};

// Each state family has its own hundred.
enum ai_substate_t
{
    STATE_EXPOSED_COMBAT = 100,
    STATE_EXPOSED_NONCOMBAT = 101,
    STATE_EXPOSED_REACQUIRE_MOVE = 102,
    STATE_EXPOSED_FLASHBANGED = 103,
    STATE_DEATH_PRECLEANUP = 200,
    STATE_DEATH_POSTCLEANUP = 201,
    STATE_GRENADE_FLEE = 300,
    STATE_GRENADE_TAKECOVER = 301,
    STATE_GRENADE_COWER = 302,
    STATE_GRENADE_COMBAT = 303,
    STATE_GRENADE_COVERATTACK = 304,
    STATE_GRENADE_ACQUIRE = 305,
    STATE_GRENADE_THROWBACK = 306,
};

enum ai_state_transition_t
{
    AIS_TRANSITION_CANONICAL = -1, // rule tables only: neither command changes
    AIS_TRANSITION_NONE = 0,
    AIS_TRANSITION_SET = 1,
    AIS_TRANSITION_PUSH = 2,
    AIS_TRANSITION_POP = 3,
};

struct ai_transition_cmd_t
{
    ai_state_transition_t eTransition;
    ai_state_t eState; // 0 for a pop
};

enum actor_think_result_t
{
    ACTOR_THINK_DONE = 0,
    ACTOR_THINK_REPEAT = 1,             // run the queued transitions and the new state's think again
    ACTOR_THINK_MOVE_TO_BODY_QUEUE = 2, // the actor is to become a corpse
};

// ---- animation -----------------------------------------------------------------------------------------

// An anim script: the function run as a thread and its canonical name.
struct scr_animscript_t
{
    int func;
    uint16_t name;
};

enum ai_animmode_t
{
    AI_ANIM_UNKNOWN = 0,
    AI_ANIM_MOVE_CODE = 1, // code moves the actor
    AI_ANIM_USE_POS_DELTAS = 2,
    AI_ANIM_USE_ANGLE_DELTAS = 3,
    AI_ANIM_USE_BOTH_DELTAS = 4,
    AI_ANIM_USE_BOTH_DELTAS_NOCLIP = 5,
    AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY = 6,
    AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS = 7,
    AI_ANIM_NOPHYSICS = 8,
    AI_ANIM_POINT_RELATIVE = 9,
};

enum ai_traverse_mode_t
{
    AI_TRAVERSE_INVALID = 0,
    AI_TRAVERSE_GRAVITY = 1,
    AI_TRAVERSE_NOGRAVITY = 2,
    AI_TRAVERSE_NOCLIP = 3,
};

// Stance bits.
enum ai_stance_e
{
    STANCE_BAD = 0,
    STANCE_STAND = 1,
    STANCE_CROUCH = 2,
    STANCE_PRONE = 4,
    STANCE_ANY = 7,
};

// Animation indexes of the actor's tree.
struct ActorAnimSets
{
    uint16_t aimLow;
    uint16_t aimLevel;
    uint16_t aimHigh;
    uint16_t shootLow;
    uint16_t shootLevel;
    uint16_t shootHigh;
    uint16_t animProneLow;
    uint16_t animProneLevel;
    uint16_t animProneHigh;
};

// A cached tag placement: the eye, or the muzzle (time, pos and dir only).
struct ActorCachedInfo
{
    int time;          // level time of the last refresh
    DObjAnimMat mat;   // the tag's matrix local to the entity
    int transformTime; // level time of the last transform to the world
    float pos[3];
    float dir[3];
};

// ---- orientation and look-at ---------------------------------------------------------------------------

enum ai_orient_mode_t
{
    AI_ORIENT_INVALID = 0, // for the script orientation: not in force
    AI_ORIENT_DONT_CHANGE = 1,
    AI_ORIENT_TO_MOTION = 2,
    AI_ORIENT_TO_ENEMY = 3,
    AI_ORIENT_TO_ENEMY_OR_MOTION = 4,
    AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP = 5,
    AI_ORIENT_TO_GOAL = 6,
    AI_ORIENT_COUNT = 7,
};

// An orientation request; the angles lie in [0, 360) degrees.
struct ai_orient_t
{
    ai_orient_mode_t eMode;
    float fDesiredLookPitch;
    float fDesiredLookYaw;
    float fDesiredBodyYaw;
};

// The head look-at; angles in degrees.
struct ActorLookAtInfo
{
    float vLookAtPos[3];
    float fLookAtTurnAngle; // head yaw offset, positive to the right
    float fLookAtTurnSpeed; // per second
    float fLookAtTurnAccel; // per second squared; at least 20
    float fLookAtAnimYawLimit;
    float fLookAtYawLimit;
    uint16_t animLookAtStraight;
    uint16_t animLookAtLeft;
    uint16_t animLookAtRight;
    bool bDoLookAt;
    bool bLookAtSetup;
    int iLookAtBlendEndTime;     // level time at which both limits reach their targets
    float fLookAtAnimBlendRate;  // degrees per millisecond
    float fLookAtLimitBlendRate; // degrees per millisecond
};

// ---- body physics --------------------------------------------------------------------------------------

enum aiphys_t
{
    AIPHYS_BAD = 0,
    AIPHYS_NORMAL_ABSOLUTE = 1,
    AIPHYS_NORMAL_RELATIVE = 2,
    AIPHYS_NOCLIP = 3,
    AIPHYS_NOGRAVITY = 4,
    AIPHYS_ZONLY_PHYSICS_RELATIVE = 5,
};

struct actor_physics_t
{
    float vOrigin[3];
    float vVelocity[3];     // units per second
    uint16_t groundEntNum;  // 1022 the world, 1023 in the air
    int iFootstepTimer;     // ms on the ground since the last footstep
    int bHasGroundPlane;    // out: stands on a plane with normal z of at least 0.3
    float groundplaneSlope; // out: that normal's z
    int iSurfaceType;       // out
    float vWishDelta[3];    // in: the displacement wanted this frame
    int bIsAlive;           // in: only a living body makes footsteps
    int iEntNum;
    aiphys_t ePhysicsType;
    float fGravity; // units per second squared
    int iMsec;
    float vMins[3];
    float vMaxs[3];
    bool prone; // selects the prone step height
    int iTraceMask;
    int foliageSoundTime;
    int iNumTouch;
    int iTouchEnts[MAXTOUCH]; // no duplicates, never the world
    int iHitEntnum;           // the first entity that blocked the body this frame; 1023 = none
    float vHitOrigin[2];
    float vHitNormal[2];
    uint8_t bStuck;
    uint8_t bDeflected;
    // The primitives gathered around the last swept box. The cache is a polymorphic visitor, so it is
    // kept outside this record, which stays plain data (zeroed, copied and reached by offsets).
    colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS>* proximity_data;
};

// ---- paths ---------------------------------------------------------------------------------------------

struct pathpoint_t
{
    float vOrigPoint[3];
    float fDir2D[2];   // unit 2D direction of the segment ending here, from pts[i + 1] to pts[i]
    float fOrigLength; // 2D length of that segment
    int iNodeNum;      // -1: not a path node
};

constexpr int PATHFLAG_COMPLETE_LOOKAHEAD = 0x1;
constexpr int PATHFLAG_LOOKAHEAD_INCREASED = 0x2;
constexpr int PATHFLAG_INCOMPLETE = 0x4;
constexpr int PATHFLAG_ALLOW_NEGOTIATION = 0x10;
constexpr int PATHFLAG_BACKTRACK_TOO_FAR = 0x20;
constexpr int PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD = 0x40;
constexpr int PATHFLAG_RECALC = 0x80;
constexpr int PATHFLAG_FROM_COVER = 0x100;
constexpr int PATHFLAG_LOOKAHEAD_INCREASED_TWICE = 0x200;

// Points run from the goal (pts[0]) to the last point passed (pts[wPathLen - 1]); points up to
// wOrigPathLen - 1 are completed ones kept for backtracking.
struct path_t
{
    pathpoint_t pts[PATH_MAX_POINTS];
    int16_t wPathLen; // 0 = no path
    int16_t wOrigPathLen;
    int16_t wDodgeCount;           // -1: slowing down behind wDodgeEntity
    int16_t wNegotiationStartNode; // 0 = none
    int16_t lookaheadNextNode;
    int16_t wDodgeEntity; // 1023 = none
    float vFinalGoal[3];
    float lookaheadDir[3]; // x, y a unit 2D vector; z the height difference over the 2D distance
    float forwardLookaheadDir2D[2];
    float fLookaheadDist;
    float fLookaheadAmount; // an area
    float fLookaheadDistToNextNode;
    int minLookAheadNodes;
    int flags; // PATHFLAG_ bits
    int iPathTime;
    team_t eTeam; // whose bad places the path avoided
    float fCurrLength;
    float vCurrPoint[3];
    int iPathEndTime;
    float pathEndAnimDistSq;
    int pathEndAnimNotified;
};

struct path_trim_t
{
    int iIndex;
    int iDelta;
};

// ---- goals ---------------------------------------------------------------------------------------------

struct actor_goal_s
{
    float pos[3];
    float ang[3];
    float radius; // at least 4
    float height; // at least 80
    pathnode_t* node;
    gentity_s* volume;
};

enum aiGoalSources
{
    AI_GOAL_SRC_SCRIPT_GOAL = 0,
    AI_GOAL_SRC_SCRIPT_ENTITY_GOAL = 1,
    AI_GOAL_SRC_FRIENDLY_CHAIN = 2,
    AI_GOAL_SRC_ENEMY = 3,
};

struct ActorCoverArrivalInfo
{
    int arrivalNotifyRequested;
    int animscriptOverrideRunTo; // the scripts drive the run-to themselves
    float animscriptOverrideRunToPos[3];
    float animscriptOverrideOriginError[3];
};

// ---- knowledge, suppression and threats ----------------------------------------------------------------

struct vis_cache_t
{
    bool bVisible;
    int iLastUpdateTime; // ms
    int iLastVisTime;    // ms
};

// An actor's knowledge of one sentient slot.
struct sentient_info_t
{
    vis_cache_t VisCache;
    int iLastAttackMeTime; // ms; 0 = never
    int lastKnownPosTime;  // ms; 0 or less: nothing known
    int attackTime;        // ms; 0x7FFFFFFF = not attackable
    float vLastKnownPos[3];
    pathnode_t* pLastKnownNode;
};

struct ai_suppression_t
{
    int iTime; // ms; 0 = free
    sentient_s* pSuppressor;
    float clipPlane[3]; // 2D plane: normal x, normal y, distance
    int movementOnly;   // friendly fire: blocks movement only
};

struct potential_threat_t
{
    bool isEnabled;
    float direction[2];
};

enum ai_badplace_t
{
    AI_BADPLACE_NONE = 0,
    AI_BADPLACE_NORMAL = 1,
    AI_BADPLACE_REALLYBAD = 2,
};

// ---- the actor -----------------------------------------------------------------------------------------

// One of the 32 actor records; the slot is in use while inuse is set.
struct actor_s
{
    gentity_s* ent;
    sentient_s* sentient;
    AISpecies species;
    actorState_s as;
    ai_state_t eState[MAX_AI_STATE_LEVELS];
    ai_substate_t eSubState[MAX_AI_STATE_LEVELS];
    unsigned int stateLevel;
    int iStateTime;
    int preThinkTime;
    ai_transition_cmd_t StateTransitions[MAX_AI_TRANSITIONS];
    unsigned int transitionCount;
    ai_state_t eSimulatedState[MAX_AI_STATE_LEVELS];
    unsigned int simulatedStateLevel;
    int iPainTime;
    uint8_t allowPain;
    uint8_t allowDeath;
    uint8_t delayedDeath;
    uint8_t provideCoveringFire;
    float accuracy;
    float playerSightAccuracy;
    unsigned int missCount;
    unsigned int hitCount;
    float debugLastAccuracy;
    int lastShotTime;
    uint16_t properName; // script strings
    uint16_t weaponName;
    int iTraceCount;
    int iTraceCountLimiter;
    float fLookPitch;
    float fLookYaw;
    float vLookForward[3];
    float vLookRight[3];
    float vLookUp[3];
    ai_orient_t CodeOrient;
    ai_orient_t ScriptOrient;
    float fDesiredBodyYaw;
    ActorAnimSets animSets;
    uint16_t anim_pose;
    float fInvProneAnimLowPitch;
    float fInvProneAnimHighPitch;
    float fProneLastDiff;
    int bProneOK;
    actor_prone_info_s ProneInfo;
    ActorCachedInfo eyeInfo;
    ActorCachedInfo muzzleInfo;
    ActorLookAtInfo lookAtInfo;
    int iDamageTaken;
    int iDamageYaw;
    float damageDir[3];
    uint16_t damageHitLoc;
    uint16_t damageWeapon;
    uint16_t damageMod;
    ai_stance_e eAllowedStances;
    uint16_t AnimScriptHandle; // the running anim script thread; 0 = none
    scr_animscript_t* pAnimScriptFunc;
    scr_animscript_t AnimScriptSpecific;
    ai_traverse_mode_t eTraverseMode;
    uint8_t moveMode; // 0 stop, 1 stop soon, 2 walk, 3 run
    uint8_t safeToChangeScript;
    bool bUseGoalWeight;
    ai_animmode_t eAnimMode;
    ai_animmode_t eScriptSetAnimMode;
    actor_physics_t Physics;
    path_t Path;
    float fWalkDist;
    path_trim_t TrimInfo;
    int iFollowMin;
    int iFollowMax;
    float fInterval;
    int pathWaitTime;
    int iTeamMoveWaitTime;
    int iTeamMoveDodgeTime;
    actor_s* pPileUpActor;
    gentity_s* pPileUpEnt;
    int bDontAvoidPlayer;
    int16_t chainFallback;
    float sideMove;
    uint8_t keepClaimedNode;
    uint8_t keepClaimedNodeInGoal;
    uint8_t keepNodeDuringScriptedAnim;
    uint8_t noDodgeMove;
    int mayMoveTime;
    float prevMoveDir[2];
    float leanAmount;
    int exposedStartTime;
    int exposedDuration; // ms
    actor_goal_s codeGoal;
    aiGoalSources codeGoalSrc;
    actor_goal_s scriptGoal;
    EntHandle scriptGoalEnt;
    float pathEnemyLookahead;
    float pathEnemyFightDist;
    float meleeAttackDist;
    bool useEnemyGoal;
    bool useMeleeAttackSpot;
    bool goalPosChanged;
    bool commitToFixedNode;
    uint8_t ignoreForFixedNodeSafeCheck;
    uint8_t fixedNode;
    float fixedNodeSafeRadius;
    float fixedNodeSafeVolumeRadiusSq;
    EntHandle fixedNodeSafeVolume;
    int bNotifyTurnDone;
    pathnode_t* pDesiredChainPos;
    ActorCoverArrivalInfo arrivalInfo;
    int bPacifist;
    int iPacifistWait; // ms
    int numCoverNodesInGoal;
    int iPotentialCoverNodeCount;
    pathnode_t* pPotentialReacquireNode[MAX_REACQUIRE_NODES];
    int iPotentialReacquireNodeCount;
    float engageMinDist;
    float engageMinFalloffDist;
    float engageMaxDist;
    float engageMaxFalloffDist;
    scr_animscript_t* pAttackScriptFunc;
    float fovDot;            // 0: no field-of-view limit
    float fMaxSightDistSqrd; // 0: no range limit
    int ignoreCloseFoliage;
    sentient_info_t sentientInfo[MAX_SENTIENTS];
    SentientHandle pFavoriteEnemy;
    int talkToSpecies; // bit 1 << species
    float lastEnemySightPos[3];
    bool lastEnemySightPosValid;
    float anglesToLikelyEnemyPath[3];
    int faceLikelyEnemyPathNeedCheckTime;
    int faceLikelyEnemyPathNeedRecalculateTime;
    pathnode_t* faceLikelyEnemyPathNode;
    ai_suppression_t Suppressant[MAX_SUPPRESSANTS];
    int ignoreSuppression;
    int suppressionWait;      // ms
    int suppressionDuration;  // ms
    int suppressionStartTime; // ms; 0 = not suppressed
    float suppressionMeter;   // 0..1
    potential_threat_t potentialThreat;
    int threatUpdateTime;
    int hasThreateningEnemy;
    float grenadeAwareness;
    int bThrowbackGrenades;
    EntHandle pGrenade;
    int iGrenadeWeaponIndex;
    uint16_t GrenadeTossMethod; // script string
    int bGrenadeTossValid;
    int bGrenadeTargetValid;
    int iGrenadeAmmo;
    float vGrenadeTossPos[3];
    float vGrenadeTargetPos[3];
    float vGrenadeTossVel[3];
    int bDropWeapon;
    int bDrawOnCompass;
    int bActivateCrosshair;
    int iUseHintString; // -1 = none
    gentity_s* pTurret;
    uint16_t turretAnim;
    uint8_t turretAnimSet;
    uint8_t useable;
    uint8_t ignoreTriggers;
    uint8_t pushable;
    int inuse;
    ai_badplace_t aiBadPlace;
    float badPlaceAwareness; // 0: path searches ignore bad places
    float goodShootPos[3];
    int goodShootPosValid;
    uint16_t scriptState; // script strings
    uint16_t lastScriptState;
    uint16_t stateChangeReason;
    EntHandle pCloseEnt;
    int moveHistoryIndex;
    float moveHistory[ACTOR_MOVE_HISTORY][2];
    EntHandle throwBackGrenadeKilledOriginalOwner;
    int flashBanged;
    float flashBangedStrength;
    int flashBangImmunity;
    const char* pszDebugInfo;
    pathnode_t* pPotentialCoverNode[MAX_POTENTIAL_COVER_NODES];
    uint16_t vis_blockers[MAX_SENTIENTS];
};

// ---- AI events -----------------------------------------------------------------------------------------

// The first/last markers group the kinds by shape and are not events themselves.
enum ai_event_t : int
{
    AI_EV_BAD = 0,
    AI_EV_FIRST_POINT_EVENT = 1,
    AI_EV_FOOTSTEP = 2,
    AI_EV_FOOTSTEP_LITE = 3,
    AI_EV_NEW_ENEMY = 4,
    AI_EV_PAIN = 5,
    AI_EV_DEATH = 6,
    AI_EV_EXPLOSION = 7,
    AI_EV_GRENADE_PING = 8,
    AI_EV_PROJECTILE_PING = 9,
    AI_EV_GUNSHOT = 10,
    AI_EV_SILENCED_SHOT = 11,
    AI_EV_LAST_POINT_EVENT = 12,
    AI_EV_FIRST_LINE_EVENT = 13,
    AI_EV_BULLET = 14,
    AI_EV_BLOCK_FRIENDLIES = 14,
    AI_EV_PROJECTILE_IMPACT = 15,
    AI_EV_LAST_LINE_EVENT = 16,
    AI_EV_FIRST_ARC_EVENT = 17,
    AI_EV_BADPLACE_ARC = 18,
    AI_EV_BADPLACE_LIMITED_ARC = 19,
    AI_EV_REALLY_BADPLACE_ARC = 20,
    AI_EV_LAST_ARC_EVENT = 21,
    AI_EV_FIRST_VOLUME_EVENT = 22,
    AI_EV_BADPLACE_VOLUME = 23,
    AI_EV_LAST_VOLUME_EVENT = 24,
    AI_EV_NUM_EVENTS = 25,
};

// A script listener of AI events.
struct AIEventListener
{
    int entIndex;        // 1023 in a free entry
    unsigned int events; // bit e for event e
};

// What an actor's move prediction puts back afterwards.
struct actorBackup_s
{
    ai_animmode_t eAnimMode;
    ai_animmode_t eDesiredAnimMode; // not used
    ai_animmode_t eScriptSetAnimMode;
    bool bUseGoalWeight;
    actor_physics_t Physics;
    ai_orient_t ScriptOrient;
    ai_orient_t CodeOrient;
    float fDesiredBodyYaw;
    float currentOrigin[3];
    float currentAngles[3];
    float vLookForward[3];
    float vLookRight[3];
    float vLookUp[3];
};
