// The client game's records: the state of each local client (`cg_s`), its static state parsed from the
// server's config strings (`cgs_t`), the client entities and the per-local-client arrays, and the media
// registered for all local clients.
#pragma once

#include "bgame/bg_animation.h" // bgs_t, clientInfo_t, actorInfo_t
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_shock.h" // shellshock_parms_t
#include "cgame/cg_public.h"
#include "client/cl_local.h" // snapshot_s
#include "hud/hud_records.h"
#include "render/r_refdef.h"
#include "script/scr_animtree.h"

#include <cstdint>

struct XModel;
struct XAnimTree_s;
struct Material;
struct Font_s;
struct FxEffectDef;
struct FxImpactTable;
struct snd_alias_t;
struct snd_alias_list_t;
struct Destructible;
struct FerroxVehicle;
struct canimscripted_s;
struct cLinkInfo_s;
struct vehicle_cache_t;
struct scr_camera_s;
struct UiContext;
struct vehicle_info_t;

constexpr int CG_MAX_LOCAL_CLIENTS = 1;    // only local client 0 ever becomes active
constexpr int CG_MAX_ENTITIES = 1024;      // network entities 0..1023; 1022 the world, 1023 none
constexpr int CG_MAX_FAKE_ENTITIES = 1024; // client-only entities 1024..2047
constexpr int CG_MAX_ENTITY_NUMBERS = CG_MAX_ENTITIES + CG_MAX_FAKE_ENTITIES;
constexpr int CG_ENTNUM_WORLD = 1022;
constexpr int CG_ENTNUM_NONE = 1023;
constexpr int CG_VIEWMODEL_HANDLE_BASE = 2048;
constexpr int CG_MAX_ACTOR_INFOS = MAX_ANIM_ACTORINFO;
constexpr int CG_MAX_VEHICLE_INFOS = 32;
constexpr int CG_MAX_MODELS = 512;
constexpr int CG_MAX_FXS = 196;
constexpr int CG_MAX_GRENADE_FX = 21;

// ---- poses and client entities ----------------------------------------------------------------------

struct CEntPlayerInfo
{
    clientControllers_t* control; // null when the player has no controllers
    unsigned char tag[6];
};

struct CEntActorInfo
{
    int proneType; // 0 standing, 1 prone with pitch only, 2 prone with pitch and roll
    float pitch;
    float roll;
    float height_or_yaw; // yaw (degrees) for a standing actor, height for a prone one
    unsigned char headBone;
};

struct CEntTurretAngles
{
    float pitch;
    float yaw;
    float barrelPitch;
};

struct CEntTurretInfo
{
    union
    {
        CEntTurretAngles angles;
        const float* viewAngles; // the using player's view angles
    };
    bool playerUsing;
    unsigned char tag_aim;
    unsigned char tag_aim_animated;
    unsigned char tag_flash;
};

struct CEntVehicleInfo
{
    short pitch; // 16-bit angle units
    short yaw;
    short roll;
    short barrelPitch;
    short steerYaw;
    short steerPitch;
    short gunnerPitch[4];
    short gunnerYaw[4];
    float time;
    unsigned short wheelFraction[6]; // 0..65535 = fraction of the suspension trace
    unsigned char wheelBoneIndex[8]; // 6 used
    float ferroxWheelRotation[6];    // degrees
    float ferroxWheelYaw[6];
    float ferroxWheelHeight[6];
    unsigned char tag_body;
    unsigned char tag_turret;
    unsigned char tag_barrel;
    unsigned char tag_gunner_turret[4];
    unsigned char tag_gunner_barrel[4];
    unsigned int wakeFx; // effect handle
};

struct CEntFx
{
    int triggerTime;
    unsigned int effect; // effect handle
};

// Where a client entity is drawn; the first member of every client entity.
struct cpose_t
{
    uint16_t lightingHandle;
    uint8_t eType;
    uint8_t eTypeUnion;     // which member of the union below is live
    uint8_t localClientNum; // whose client handles its animated object is under
    bool isRagdoll;
    int ragdollHandle; // 0 none
    int physObjId;     // 0 none, -1 suppressed (neither linked nor drawn)
    int physUserBody;
    uint8_t destructiblePose;
    int startBurnTime; // 0 when not burning
    float wetness;
    int cullIn; // 1 update model bounds, 2 skin the entity, 0 none
    float origin[3];
    float angles[3];
    union
    {
        CEntPlayerInfo player;
        CEntActorInfo actor;
        CEntTurretInfo turret;
        CEntVehicleInfo vehicle;
        CEntFx fx;
    };
};

// A client entity's vehicle record, made on the first use of a vehicle entity.
struct cgVehicle_s
{
    int lastGunnerFire[4];          // client game ms of each gunner seat's last shot
    int wheelSurfType[6];           // surface type under each wheel
    float materialTime;             // starts at 1
    vehicle_cache_t* vehicle_cache; // null until needed
};

struct centity_s
{
    cpose_t pose;
    entityState_s nextState;      // the state in the next snapshot (client-only entities: their only state)
    LerpEntityState currentState; // the interpolated part of the state in the current snapshot
    int previousEventSequence;
    int miscTime;
    int lastMuzzleFlash;
    float lightingOrigin[3]; // all zero when not locked
    XAnimTree_s* tree;
    Destructible* destructible;
    FerroxVehicle* ferroxVeh;
    canimscripted_s* scripted;
    cLinkInfo_s* linkInfo;
    cgVehicle_s* vehicleInfo;
    int nextRippleTime;
    int numBulletImpacts;
    uint16_t attachModelNames[2];
    uint16_t attachTagNames[2];
    float originError[3];
    float anglesError[3];
    int firstAnimationTime;
    // The flag word, most significant bit first.
    unsigned int applyLeftHandIK : 1;
    unsigned int nextValid : 1; // the entity is in the next snapshot
    unsigned int bMuzzleFlash : 1;
    unsigned int bTrailMade : 1;
    unsigned int isBurning : 1;
    unsigned int skipBloodImpacts : 1;
    unsigned int scriptThreaded : 1;
    unsigned int clientRumbleLoop : 1;
    unsigned int leftFootstep : 1;
    unsigned int rightFootstep : 1;
    unsigned int didOverheatFx : 1;
    unsigned int originAnglesError : 1;
};

// A client-only entity (numbers from 1024).
struct fake_centity_s
{
    unsigned int flags; // bit 0 a scripted move runs, bit 1 a scripted rotation runs
    snd_alias_t* soundAliasPtr;
    centity_s cent;
    char soundAlias[64];
};

// ---- sub-records of the client game state -----------------------------------------------------------

enum CameraMode
{
    CAM_NORMAL = 0,
    CAM_LINKED = 1,
    CAM_VEHICLE = 2,
    CAM_VEHICLE_GUNNER = 3,
    CAM_TURRET = 4,
};

enum InvalidCmdHintType
{
    INVALID_CMD_NONE = 0,
    INVALID_CMD_NO_AMMO_BULLETS = 1,
    INVALID_CMD_NO_AMMO_FRAG_GRENADE = 2,
    INVALID_CMD_NO_AMMO_SPECIAL_GRENADE = 3,
    INVALID_CMD_NO_AMMO_FLASH_GRENADE = 4,
    INVALID_CMD_STAND_BLOCKED = 5,
    INVALID_CMD_CROUCH_BLOCKED = 6,
    INVALID_CMD_TARGET_TOO_CLOSE = 7,
    INVALID_CMD_LOCKON_REQUIRED = 8,
    INVALID_CMD_NOT_ENOUGH_CLEARANCE = 9,
};

// The confirmations of a cheat, a weapon change, a toggle or a recognised gesture; the HUD's text table
// (hud/cg_cmd_hints.cpp) holds one text per value, in this order.
enum SuccessfulCmdHintType : int
{
    SUCCESSFUL_CMD_NONE = 0,
    SUCCESSFUL_CMD_GOD_MODE_ON = 1,
    SUCCESSFUL_CMD_GOD_MODE_OFF = 2,
    SUCCESSFUL_CMD_DEMIGOD_MODE_ON = 3,
    SUCCESSFUL_CMD_DEMIGOD_MODE_OFF = 4,
    SUCCESSFUL_CMD_UFO_ON = 5,
    SUCCESSFUL_CMD_UFO_OFF = 6,
    SUCCESSFUL_CMD_WEAPNEXT = 7,
    SUCCESSFUL_CMD_WEAPPREV = 8,
    SUCCESSFUL_CMD_GIVE_ALL = 9,
    SUCCESSFUL_CMD_CAMLOCK_ON = 10,
    SUCCESSFUL_CMD_CAMLOCK_OFF = 11,
    SUCCESSFUL_CMD_LOOKSPRING_ON = 12,
    SUCCESSFUL_CMD_LOOKSPRING_OFF = 13,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_HORZ = 14,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_RIGHT = 15,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_LEFT = 16,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_VERT = 17,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_UP = 18,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SHAKE_DOWN = 19,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_PUSH_PULL = 20,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_PUSH = 21,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_PULL = 22,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_TWIST_CW = 23,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_TWIST_CCW = 24,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_SWIPE = 25,
    SUCCESSFUL_CMD_GESTURE_WIIMOTE_TOSS = 26,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_HORZ = 27,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_RIGHT = 28,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_LEFT = 29,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_VERT = 30,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_UP = 31,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SHAKE_DOWN = 32,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_PUSH_PULL = 33,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_PUSH = 34,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_PULL = 35,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_TWIST_CW = 36,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_TWIST_CCW = 37,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_SWIPE = 38,
    SUCCESSFUL_CMD_GESTURE_NUNCHUK_TOSS = 39,
    SUCCESSFUL_CMD_COUNT = 40,
};

// The local player's view-weapon placement history.
struct playerEntity_t
{
    float fLastWeaponPosFrac;
    int bPositionToADS; // 1 once the weapon rested at the hip: the next transition is into the sight
    float vPositionLastOrg[3];
    float vPositionLastAng[3];
    float fLastIdleFactor;
    float vLastMoveOrg[3];
    float vLastMoveAng[3];
};

struct Camera
{
    float lastViewOrg[3];
    float lastViewAngles[3];
    float tweenStartOrg[3];
    float tweenStartAngles[3];
    float tweenStartFOV;
    int tweenStartTime;
    float tweenDuration;           // seconds
    float lastViewLockedEntOrg[3]; // all 0: none
    CameraMode lastCamMode;
    int lastVehicleSeatPos;
};

struct shellshock_t
{
    const shellshock_parms_t* parms;
    int startTime; // 0 = no shock
    int duration;
    float sensitivity; // 1 = normal
    float viewDelta[2];
    int hasSavedScreen;
};

// One scoreboard line; the campaign never fills one, but the client game keeps its record.
struct score_t
{
    int client;
    int score;
};

// Each boolean is followed by its three padding bytes as members, so that a save keeps them.
struct visionSetVars_t
{
    bool glowEnable;
    unsigned char glowEnablePad[3]; // stored with the client save as they lie
    float glowBloomCutoff;
    float glowBloomDesaturation;
    float glowBloomIntensity0;
    float glowBloomIntensity1;
    float glowRadius0;
    float glowRadius1;
    float glowSkyBleedIntensity0;
    float glowSkyBleedIntensity1;
    float glowRayExpansion;
    float glowRayIntensity;
    bool filmEnable;
    unsigned char filmEnablePad[3]; // stored with the client save as they lie
    float filmBrightness;
    float filmContrast;
    float filmDesaturation;
    bool filmInvert;
    unsigned char filmInvertPad[3]; // stored with the client save as they lie
    float filmLightTint[3];
    float filmDarkTint[3];
    bool reviveEnable;
    unsigned char reviveEnablePad[3]; // stored with the client save as they lie
    float reviveContrastEdge;
    float reviveBrightnessEdge;
    float reviveDesaturationEdge;
    float reviveDarkTintEdge[3];
    float reviveLightTintEdge[3];
    float reviveBlurRadiusEdge;
    float reviveMotionblurWeight;
    float reviveContrastCenter;
    float reviveBrightnessCenter;
    float reviveDesaturationCenter;
    float reviveDarkTintCenter[3];
    float reviveLightTintCenter[3];
    float masterRingmod;
    float reverbRingmod;
    float hiFilter;
    float lowFilter;
};

enum visionSetLerpStyle_t
{
    VISIONSETLERP_UNDEFINED = 0,
    VISIONSETLERP_NONE = 1,
    VISIONSETLERP_TO_LINEAR = 2,
    VISIONSETLERP_TO_SMOOTH = 3,
    VISIONSETLERP_BACKFORTH_LINEAR = 4,
    VISIONSETLERP_BACKFORTH_SMOOTH = 5,
};

struct visionSetLerpData_t
{
    int timeStart;
    int timeDuration;
    visionSetLerpStyle_t style;
};

// Where the prediction last put a rider: his seat's bone on the vehicle as the client placed it that
// frame. The next frame's miss is measured against it, as a standing player's is against his mover.
struct cgRiderSeat
{
    bool valid;
    int time;   // the client game time of that frame, ms
    int entNum; // the vehicle
    int seat;   // the rider's vehiclePos
    float origin[3];
    float axis[3][3];
};

constexpr int VISIONSET_PRELOADED_COUNT = 8;
constexpr int VISIONSET_MODE_COUNT = 6;
constexpr int CG_ENTITY_CACHE_COUNT = 2048;
constexpr int CG_IMPACT_EFFECTS_COUNT = 256;

// ---- the client game state of one local client ------------------------------------------------------

struct cg_s
{
    // Identity and render request.
    int clientNum; // the local player's client number
    int localClientNum;
    DemoType demoType;
    CubemapShot cubemapShot;
    int cubemapSize;
    int renderScreen;
    // Snapshots.
    int latestSnapshotNum;
    int latestSnapshotTime;
    int loaded;
    snapshot_s* snap; // null before the first snapshot
    snapshot_s* nextSnap;
    snapshot_s activeSnapshots[2]; // what snap and nextSnap point into
    // Frame time.
    centity_s* currTarget;
    float frameInterpolation; // 0 at snap, 1 at nextSnap
    int frametime;
    int time; // client game time in milliseconds; above 0 once play runs
    int oldTime;
    int physicsTime;
    int mapRestart;
    int renderingThirdPerson;
    scr_camera_s* script_camera; // the camera driving the view; null for none
    // Prediction.
    playerState_s predictedPlayerState;
    centity_s predictedPlayerEntity;
    playerEntity_t playerEntity;
    int predictedErrorTime;
    float predictedError[3];
    cgRiderSeat riderSeat;
    float landChange;
    int landTime;
    float heightToCeiling;
    int heightToCeilingTS;
    // View.
    refdef_s refdef;
    float refdefViewAngles[3];
    Camera cameraData;
    float swayViewAngles[3];
    float swayAngles[3];
    float swayOffset[3];
    float lastStandSwayAngles[3];
    float lastStandSwayAVel[3];
    float lastStandSwayTarget[3];
    // Per-entity model caches, by entity number.
    int iEntityLastType[CG_ENTITY_CACHE_COUNT];
    XModel* pEntityLastXModel[CG_ENTITY_CACHE_COUNT];
    bool bEntityDObjDirty[CG_ENTITY_CACHE_COUNT];
    int iEntityLastAnimtree[CG_ENTITY_CACHE_COUNT];
    // Loading and vehicle view.
    float zoomSensitivity;
    bool isLoading;
    bool geomStreamDone;
    char objectiveText[1024];
    int vehicleInitView;
    float prevVehicleInvAxis[3][3];
    bool vehicleViewLocked;
    float vehicleViewLockedAngles[3];
    char scriptMainMenu[256];
    // Scores.
    int scoresRequestTime;
    int numScores;
    score_t scores[1];
    int showScores;
    int scoreFadeTime;
    int scoresOffBottom;
    int scoresBottom;
    int firstLineVisible;
    int lastLineVisible;
    // HUD timers and hints.
    int drawHud;
    int timeScaleTimeStart; // real-time ms
    int timeScaleTimeEnd;
    float timeScaleStart;
    float timeScaleEnd;
    int crosshairClientNum;
    int crosshairClientLastTime;
    int crosshairClientStartTime;
    int deadquoteStartTime;
    int cursorHintIcon;
    int cursorHintTime;
    int cursorHintFade;
    int cursorHintString;
    int confirmedGesture;
    int confirmedGestureTime;
    int confirmedGestureFade;
    int lastClipFlashTime;
    int lastClipFlashTime_buddy;
    InvalidCmdHintType invalidCmdHintType;
    int invalidCmdHintTime;
    SuccessfulCmdHintType successfulCmdHintType;
    int successfulCmdHintTime;
    int lastHealthPulseTime;
    int lastHealthLerpDelay;
    int lastHealthClient;
    float lastHealth;
    float healthOverlayFromAlpha;
    float healthOverlayToAlpha;
    int healthOverlayPulseTime;
    int healthOverlayPulseDuration;
    int healthOverlayPulsePhase;
    bool healthOverlayHurt;
    int healthOverlayLastHitTime;
    float healthOverlayOldHealth;
    int healthOverlayPulseIndex;
    int proneBlockedEndTime;
    int lastStance;
    int lastStanceChangeTime;
    int lastStanceFlashTime;
    int voiceTime;
    // Weapon selection, the player's and the buddy's.
    unsigned int weaponSelect;
    int weaponSelectTime;
    unsigned int weaponLatestPrimaryIdx;
    unsigned int weaponSelect_buddy;
    int weaponSelectTime_buddy;
    unsigned int weaponLatestPrimaryIdx_buddy;
    int prevViewmodelWeapon;
    int equippedOffHand;
    // Damage, bob and kick.
    viewDamage_t viewDamage[8];
    int damageTime;
    float damageX;
    float damageY;
    float damageValue;
    float viewFade;
    int waterDropCount;
    int waterDropStartTime;
    int waterDropStopTime;
    int weapIdleTime;
    int nomarks;
    int v_dmg_time;
    float v_dmg_pitch;
    float v_dmg_roll;
    float fBobCycle;
    float xyspeed;
    float kickAVel[3];
    float kickAngles[3];
    float offsetAngles[3];
    // Gun placement.
    float gunPitch;
    float gunYaw;
    float gunXOfs;
    float gunYOfs;
    float gunZOfs;
    float gunPitch_buddy; // the buddy's gun angles, degrees
    float gunYaw_buddy;
    float gunXOfs_buddy;
    float gunYOfs_buddy;
    float gunZOfs_buddy;
    float vGunOffset[3];
    float vGunSpeed[3];
    float vAngOfs[3];
    float flamethrowerYawCap;
    float flamethrowerPitchCap;
    float flamethrowerKickOffset[3];
    float viewModelAxis[4][3]; // three axes, then the origin
    bool hideViewModel;
    float rumbleScale;
    // Compass and HUD fades.
    float compassNorthYaw;
    float compassNorth[2];
    Material* compassMapMaterial;
    float compassMapUpperLeft[2];
    float compassMapWorldSize[2];
    int compassLastTime;
    float compassYaw;
    float compassSpeed;
    int compassFadeTime;
    int healthFadeTime;
    int ammoFadeTime;
    int stanceFadeTime;
    int sprintFadeTime;
    int offhandFadeTime;
    int offhandFlashTime;
    // Objectives and targets.
    objectiveInfo_t objectives[MAX_OBJECTIVES];
    targetInfo_t targets[CG_MAX_TARGETS];
    // Shell shock and breath.
    shellshock_t shellshock;
    struct
    {
        int time;
        int duration;
    } testShock;
    int shellshockSoundId; // -1 none
    int holdBreathTime;
    int holdBreathInTime;
    int holdBreathDelay;
    float holdBreathFrac;
    float waterBob;
    int bloodLastTime;
    float radarProgress;
    float selectedLocation[2];
    SprintState sprintStates;
    int adsViewErrorDone;
    int inKillCam; // non-zero while the local player watches a kill cam
    // The client side's shared animation globals.
    bgs_t bgs;
    // Vehicle reticle.
    float vehReticleOffset[2];
    float vehReticleVel[2];
    int vehReticleLockOnStartTime;
    int vehReticleLockOnDuration;
    int vehReticleLockOnEntNum;
    cpose_t viewModelPose;
    // Vision sets.
    visionSetVars_t visionSetPreLoaded[VISIONSET_PRELOADED_COUNT];
    char visionSetPreLoadedName[VISIONSET_PRELOADED_COUNT][64];
    visionSetVars_t visionSetFrom[VISIONSET_MODE_COUNT];
    visionSetVars_t visionSetTo[VISIONSET_MODE_COUNT];
    visionSetVars_t visionSetCurrent[VISIONSET_MODE_COUNT];
    visionSetLerpData_t visionSetLerpData[VISIONSET_MODE_COUNT];
    char visionNameNaked[64];
    char visionNameNight[64];
    char visionNameVampire0[64];
    char visionNameVampire1[64];
    char visionNameBerserker0[64];
    char visionNameBerserker1[64];
    char visionNameLastStand[64];
    char visionNameDeath[64];
    // Tail.
    int extraButtons;
    int lastActionSlotTime;
    int wiiActionSlotTime;
    bool playerTeleported;
    int stepViewStart;
    float stepViewChange;
    struct
    {
        float aimSpreadScale;
    } lastFrame;
    int nextRippleTime;
    float zNear;
    float prevLinkedInvQuat[4];
    float linkAnglesFrac;
    bool prevLinkAnglesSet;
    hudElemSoundInfo_t hudElemSound[CG_MAX_HUDELEM_SOUNDS];
    markerInfo_t markers[CG_MAX_MARKERS];
    unsigned int impactEffectsNext;
    unsigned int impactEffects[CG_IMPACT_EFFECTS_COUNT];
    unsigned char visionsetVampireEnable;
    unsigned char visionsetBerserkerEnable;
    unsigned char visionsetDeathEnable;
    int generateClientSave;
    int commitClientSave;
    bool zapperMenuActive;
};

// ---- the static state of one local client -----------------------------------------------------------

struct cgs_t
{
    // View rectangle.
    int viewX;
    int viewY;
    int viewWidth;
    int viewHeight;
    float viewAspect; // width over height
    // Server sequence.
    int serverCommandSequence;
    int processedSnapshotNum;
    int localServer; // non-zero when the server runs in this process
    // Server info.
    char gametype[32];
    char szHostName[256];
    int maxclients;
    int privateClients;
    char mapname[64]; // "maps/%s.d3dbsp"
    int gameEndTime;
    // Vote.
    int voteTime;
    int voteYes;
    int voteNo;
    char voteString[256];
    int redCrosshair;
    // Registered media by config-string index; entry 0 is never filled.
    XModel* gameModels[CG_MAX_MODELS];
    const FxEffectDef* fxs[CG_MAX_FXS];
    const FxEffectDef* grenadeFx[CG_MAX_GRENADE_FX];
    shellshock_parms_t holdBreathParams;
    // Team chat.
    char teamChatMsgs[8][271];
    int teamChatMsgTimes[8];
    int teamChatPos;
    int teamLastChatPos;
    // Compass size from the HUD menu.
    float compassWidth;
    float compassHeight;
    float compassY;
    // Corpses.
    clientInfo_t corpseinfo[8];
    actorInfo_t actorCorpseInfo[16];
    struct
    {
        scr_animtree_t tree;
    } generic_human;
};

// ---- the media registered for all local clients -----------------------------------------------------

constexpr int CG_NUM_SURFACE_TYPES = 31;
constexpr int CG_NUM_PHYS_AUDIO_CLASSES = 50;
constexpr int CG_MAX_HINT_MATERIALS = 135;

struct cgMedia_t
{
    // Materials and fonts registered early in start-up.
    Material* whiteMaterial;
    Material* cinematicMaterial;
    Material* friendlyFireMaterial;
    Font_s* smallDevFont;
    Font_s* bigDevFont;
    Material* nightVisionOverlay;
    Material* hudDpadArrow;
    Material* ammoCounterBullet;
    Material* ammoCounterBeltBullet;
    Material* ammoCounterRifleBullet;
    Material* ammoCounterRocket;
    Material* ammoCounterShotgunShell;
    Material* textDecodeCharacters;
    Material* textDecodeCharactersGlow;
    // Materials of the graphics registration.
    Material* lagometerMaterial;
    Material* connectionMaterial;
    Material* youInKillCamMaterial;
    Material* tracerMaterial;
    Material* laserMaterial;
    Material* laserLightMaterial;
    Material* ropeMaterial;
    Material* hintMaterials[CG_MAX_HINT_MATERIALS]; // 3..5 usable, health, friendly; 6 + weapon its icon
    Material* stanceMaterials[5];
    Material* objectiveMaterials[2];
    Material* friendMaterials[2];
    Material* damageMaterial;
    Material* mantleHint;
    Material* compassping_friendlyfiring;
    Material* compassping_friendlyyelling;
    Material* compassping_enemy;
    Material* compassping_enemyfiring;
    Material* compassping_enemyyelling;
    Material* compassping_grenade;
    Material* compassping_explosion;
    Material* compass_radarline;
    Material* compass_plane_enemy;
    Material* compass_plane_friendly;
    Material* objective_coop;
    Material* grenadeIconFrag;
    Material* grenadeIconFlash;
    Material* grenadeIconThrowBack;
    Material* grenadePointer;
    Material* banzaiIcon;
    Material* banzaiGrenadeIcon;
    Material* offscreenObjectivePointer;
    Material* teamStatusBar;
    Material* clientLastStandWaypoint;
    // Materials that other layers fill (checkboxes, battle markers, vehicle HUD, the buddy's graphic).
    Material* checkbox_active;
    Material* checkbox_current;
    Material* checkbox_done;
    Material* checkbox_fail;
    Material* battlemap_markers[8];
    Material* vehCenterCircle;
    Material* vehMovingCircle;
    Material* vehHudLine;
    Material* vehBouncingDiamondReticle;
    Material* wii_buddy_graphic;
    // Effects.
    const FxImpactTable* fx;
    const FxEffectDef* fxNoBloodFleshHit;
    const FxEffectDef* fxKnifeBlood;
    const FxEffectDef* fxKnifeNoBlood;
    const FxEffectDef* fxNonFatalHero;
    const FxEffectDef* heliDustEffect;
    const FxEffectDef* heliWaterEffect;
    const FxEffectDef* helicopterLightSmoke;
    const FxEffectDef* helicopterHeavySmoke;
    const FxEffectDef* helicopterOnFire;
    const FxEffectDef* jetAfterburner;
    const FxEffectDef* physicsWaterEffects[8];
    // Pointer materials.
    Material* wii_test_reticle;
    Material* wii_inner_reticle_dot;
    Material* wii_inner_reticle_cross;
    Material* wii_invalid_reticle;
    Material* wii_reticle_side_top;
    Material* wii_reticle_side_bottom;
    Material* wii_reticle_side_left;
    Material* wii_reticle_side_right;
    Material* wii_reticle_side_top_modern;
    Material* wii_reticle_side_bottom_modern;
    Material* wii_reticle_side_left_modern;
    Material* wii_reticle_side_right_modern;
    Material* wii_dpad_left;
    Material* wii_dpad_up;
    Material* wii_dpad_right;
    Material* wii_dpad_down;
    Material* wii_zapper_cw_small;
    Material* wii_zapper_ccw_small;
    Material* wii_inner_reticle_dot_buddy;
    Material* wii_reticle_side_top_buddy;
    Material* wii_reticle_side_bottom_buddy;
    Material* wii_reticle_side_left_buddy;
    Material* wii_reticle_side_right_buddy;
    Material* wii_reticle_side_top_buddy_modern;
    Material* wii_reticle_side_bottom_buddy_modern;
    Material* wii_reticle_side_left_buddy_modern;
    Material* wii_reticle_side_right_buddy_modern;
    // Sounds, registered when the first snapshot arrives; surface-type arrays by surface type.
    snd_alias_list_t* landDmgSound;
    snd_alias_list_t* landDmgSoundPlr;
    snd_alias_list_t* grenadeExplodeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* rifleGrenadeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* rocketExplodeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* mortarShellExplodeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* tankShellExplodeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletHitSmallSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletHitLargeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletHitAPSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* shotgunHitSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletExitSmallSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletExitLargeSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* bulletExitAPSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* shotgunExitSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepSprintSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepSprintSoundPlayer[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepRunSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepRunSoundPlayer[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepWalkSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepWalkSoundPlayer[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepProneSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* stepProneSoundPlayer[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* landSound[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* landSoundPlayer[CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* physCollisionSound[CG_NUM_PHYS_AUDIO_CLASSES][CG_NUM_SURFACE_TYPES];
    snd_alias_list_t* sprintingEquipmentSound;
    snd_alias_list_t* sprintingEquipmentSoundPlayer;
    snd_alias_list_t* runningEquipmentSound;
    snd_alias_list_t* runningEquipmentSoundPlayer;
    snd_alias_list_t* walkingEquipmentSound;
    snd_alias_list_t* walkingEquipmentSoundPlayer;
    snd_alias_list_t* playerSprintGasp;
    snd_alias_list_t* foliageMovement1p;
    snd_alias_list_t* foliageMovement3p;
    snd_alias_list_t* underwaterWhizby;
    snd_alias_list_t* bulletWhizby;
    snd_alias_list_t* bulletCrack;
    snd_alias_list_t* deathGurgle;
    snd_alias_list_t* meleeHit;
    snd_alias_list_t* meleeHitOther;
    snd_alias_list_t* meleeKnifeHit;
    snd_alias_list_t* meleeKnifeHitOther;
    snd_alias_list_t* nightVisionOn;
    snd_alias_list_t* nightVisionOff;
    snd_alias_list_t* playerHeartBeatSound;
    snd_alias_list_t* playerBreathInSound;
    snd_alias_list_t* playerBreathOutSound;
    snd_alias_list_t* playerBreathGaspSound;
    snd_alias_list_t* playerSwapOffhand;
};

// ---- the per-local-client arrays --------------------------------------------------------------------

// Taken by CG_AllocateClientMemory in the client's per-local-client phase; null before and after.
extern cg_s* cgArray; // null while no client game state exists
extern cgs_t* cgsArray;
extern UiContext* cgDC;
extern centity_s* cg_entitiesArray[CG_MAX_LOCAL_CLIENTS];      // 1024 each
extern weaponInfo_s* cg_weaponsArray[CG_MAX_LOCAL_CLIENTS];    // 128 each
extern float (*cg_entityOriginArray[CG_MAX_LOCAL_CLIENTS])[3]; // 2048 each
// Taken once by CG_StaticInit at module start and never freed.
extern fake_centity_s (*cg_fakeEntitiesArray)[CG_MAX_FAKE_ENTITIES];
extern unsigned char (*cg_fakeEntitiesInuseArray)[CG_MAX_FAKE_ENTITIES];
extern int cg_numFakeEntities[CG_MAX_LOCAL_CLIENTS];
extern vehicle_info_t* cg_vehicleInfos; // 32, shared by the local clients
extern int cg_numVehicleInfos;
extern cgMedia_t cgMedia;

// CG_StaticInit (module start) takes the client-only entities, their in-use bytes and the vehicle infos;
// CG_AllocateClientMemory (client start-up) the rest; CG_FreeClientMemory forgets the latter.

void CG_SetSuccessfulCmdHint(cg_s* cg, SuccessfulCmdHintType hint);

// The view's current field of view in degrees.
float CG_GetViewFov(int localClientNum);

struct DObj_s;
// The world position of a tag of an animated object placed by the pose; false when it has no such tag.
bool CG_DObjGetWorldTagPos(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float* pos);

struct trace_t;
// A line trace through the world and the client's entities, through the hit boxes and collision maps of
// animated ones, that also reports the hit location (partGroup) of what it hit.
void CG_LocationalTrace(trace_t* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool);

// Non-zero while the client game is paused; 0 before the client game registers it.
int CG_GetPausedValue();

// Builtin lookups of the client scripts: on a match *type gets the entry's developer flag (left alone
// otherwise); null when the name is no builtin.
void (*CScr_GetFunction(const char** pName, int* type))();
struct scr_entref_t;
void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t);
