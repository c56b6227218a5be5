// Weapon definitions (the read-only asset every weapon, grenade, mine, turret gun and usable item is
// described by), the registry that hands out the weapon indexes player states and messages carry, its
// shared index tables, the bullet penetration table, the player animation type list and the script name
// tables.
#pragma once

#include "bgame/bg_public.h"

#include <cstdint>

// Describes one weapon as a flat block of data and declares the functions that lead between a
// weapon's name, its index and its definition. Player state carries the index; firing, spread and
// recoil code turns it into a WeaponDef pointer and reads the tuning values there. The
// enumerations give the definition's small integers their meaning, and several closing count
// values size the name tables and the penetration table, so an enumeration and the arrays it sizes
// have to change together. Bullet penetration hands a fire-parameter block and a trace-result
// block from helper to helper.
struct XModel;
struct Material;
struct FxEffectDef;
struct snd_alias_list_t;
struct flameTable;

// The type steers the firing code, not just display: GRENADE and MINE take the thrown path (pull
// back, hold, release), MINE also needs suitable ground below the player, and GAS gets its own
// treatment of view pitch kick. A new type that is thrown has to be added to IsThrown as well.
enum weapType_t
{
    WEAPTYPE_BULLET = 0,
    WEAPTYPE_GRENADE = 1,
    WEAPTYPE_PROJECTILE = 2,
    WEAPTYPE_BINOCULARS = 3,
    WEAPTYPE_GAS = 4,
    WEAPTYPE_BOMB = 5,
    WEAPTYPE_MINE = 6,
    // Sizes szWeapTypeNames. A value added before it needs a name at the same position in that
    // table; with fewer initializers than entries, C++ leaves the remaining pointers null.
    WEAPTYPE_NUM = 7,
};

enum weapClass_t
{
    WEAPCLASS_RIFLE = 0,
    WEAPCLASS_MG = 1,
    WEAPCLASS_SMG = 2,
    WEAPCLASS_SPREAD = 3,
    WEAPCLASS_PISTOL = 4,
    WEAPCLASS_GRENADE = 5,
    WEAPCLASS_ROCKETLAUNCHER = 6,
    WEAPCLASS_TURRET = 7,
    WEAPCLASS_NON_PLAYER = 8,
    WEAPCLASS_GAS = 9,
    WEAPCLASS_ITEM = 10,
    // Sizes szWeapClassNames, so the order of the class values is also the order of the names.
    WEAPCLASS_NUM = 11,
};

enum weapInventoryType_t
{
    WEAPINVENTORY_PRIMARY = 0,
    WEAPINVENTORY_OFFHAND = 1,
    WEAPINVENTORY_ITEM = 2,
    WEAPINVENTORY_ALTMODE = 3,
    WEAPINVENTORYCOUNT = 4,
};

// The burst values must stay next to each other, since IsBurstFireType tests the range BURSTFIRE2
// to BURSTFIRE4. The enumerator's number is not the burst length: value 3 is a three-round burst,
// but so is value 2 a two-round one only because ShotLimitReached maps each case by hand.
enum weapFireType_t
{
    WEAPON_FIRETYPE_FULLAUTO = 0,
    WEAPON_FIRETYPE_SINGLESHOT = 1,
    WEAPON_FIRETYPE_BURSTFIRE2 = 2,
    WEAPON_FIRETYPE_BURSTFIRE3 = 3,
    WEAPON_FIRETYPE_BURSTFIRE4 = 4,
    WEAPON_FIRETYPECOUNT = 5,
};

enum weapClipType_t
{
    WEAPON_CLIPTYPE_BOTTOM = 0,
    WEAPON_CLIPTYPE_TOP = 1,
    WEAPON_CLIPTYPE_LEFT = 2,
    WEAPON_CLIPTYPE_DP28 = 3,
    WEAPON_CLIPTYPE_PTRS = 4,
    WEAPON_CLIPTYPE_LMG = 5,
    WEAPON_CLIPTYPECOUNT = 6,
};

// Picks the row of penetrationDepthTable. With 4 types and 31 surface types the table holds 124
// depths, and a new type adds a row of 31.
enum PenetrateType
{
    PENETRATE_TYPE_NONE = 0,
    PENETRATE_TYPE_SMALL = 1,
    PENETRATE_TYPE_MEDIUM = 2,
    PENETRATE_TYPE_LARGE = 3,
    PENETRATE_TYPE_COUNT = 4,
};

enum ImpactType
{
    IMPACT_TYPE_NONE = 0,
    IMPACT_TYPE_BULLET_SMALL = 1,
    IMPACT_TYPE_BULLET_LARGE = 2,
    IMPACT_TYPE_BULLET_AP = 3,
    IMPACT_TYPE_SHOTGUN = 4,
    IMPACT_TYPE_GRENADE_BOUNCE = 5,
    IMPACT_TYPE_GRENADE_EXPLODE = 6,
    IMPACT_TYPE_RIFLE_GRENADE = 7,
    IMPACT_TYPE_ROCKET_EXPLODE = 8,
    IMPACT_TYPE_PROJECTILE_DUD = 9,
    IMPACT_TYPE_MORTAR_SHELL = 10,
    IMPACT_TYPE_TANK_SHELL = 11,
    IMPACT_TYPE_COUNT = 12,
};

enum OffhandClass
{
    OFFHAND_CLASS_NONE = 0,
    OFFHAND_CLASS_FRAG_GRENADE = 1,
    OFFHAND_CLASS_SMOKE_GRENADE = 2,
    OFFHAND_CLASS_FLASH_GRENADE = 3,
    OFFHAND_CLASS_COUNT = 4,
};

// Hip spread does not read this stance: it goes by the player's eFlags or current view height, so
// changing these values leaves spread as it is.
enum weapStance_t
{
    WEAPSTANCE_STAND = 0,
    WEAPSTANCE_DUCK = 1,
    WEAPSTANCE_PRONE = 2,
};

enum activeReticleType_t
{
    VEH_ACTIVE_RETICLE_NONE = 0,
    VEH_ACTIVE_RETICLE_PIP_ON_A_STICK = 1,
    VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND = 2,
};

enum weaponIconRatioType_t
{
    WEAPON_ICON_RATIO_1TO1 = 0,
    WEAPON_ICON_RATIO_2TO1 = 1,
    WEAPON_ICON_RATIO_4TO1 = 2,
};

enum ammoCounterClipType_t
{
    AMMO_COUNTER_CLIP_NONE = 0,
    AMMO_COUNTER_CLIP_MAGAZINE = 1,
    AMMO_COUNTER_CLIP_SHORTMAGAZINE = 2,
    AMMO_COUNTER_CLIP_SHOTGUN = 3,
    AMMO_COUNTER_CLIP_ROCKET = 4,
    AMMO_COUNTER_CLIP_BELTFED = 5,
    AMMO_COUNTER_CLIP_ALTWEAPON = 6,
};

enum weapOverlayReticle_t
{
    WEAPOVERLAYRETICLE_NONE = 0,
    WEAPOVERLAYRETICLE_CROSSHAIR = 1,
};

enum WeapOverlayInteface_t
{
    WEAPOVERLAYINTERFACE_NONE = 0,
    WEAPOVERLAYINTERFACE_JAVELIN = 1,
    WEAPOVERLAYINTERFACE_TURRETSCOPE = 2,
};

// Zero here is GRENADE, not NONE, which is 3. A zero-filled definition therefore asks for a
// grenade explosion, unlike stickiness or guidance, where zero means none.
enum weapProjExposion_t
{
    WEAPPROJEXP_GRENADE = 0,
    WEAPPROJEXP_ROCKET = 1,
    WEAPPROJEXP_FLASHBANG = 2,
    WEAPPROJEXP_NONE = 3,
    WEAPPROJEXP_DUD = 4,
    WEAPPROJEXP_SMOKE = 5,
    WEAPPROJEXP_HEAVY = 6,
    WEAPPROJEXP_FIRE = 7,
    WEAPPROJEXP_NAPALMBLOB = 8,
};

enum WeapStickinessType
{
    WEAPSTICKINESS_NONE = 0,
    WEAPSTICKINESS_ALL = 1,
    WEAPSTICKINESS_GROUND = 2,
    WEAPSTICKINESS_GROUND_WITH_YAW = 3,
};

enum guidedMissileType_t
{
    MISSILE_GUIDANCE_NONE = 0,
    MISSILE_GUIDANCE_SIDEWINDER = 1,
    MISSILE_GUIDANCE_HELLFIRE = 2,
    MISSILE_GUIDANCE_JAVELIN = 3,
    MISSILE_GUIDANCE_BALLISTIC = 4,
};

// Indexes the pairs of accuracy graphs in WeaponDef. The knot pointers are sized by
// WEAP_ACCURACY_COUNT, but the graph names and knot counts are written with a plain 2, so a third
// kind has to be added in both forms.
enum WeapAccuracyType
{
    WEAP_ACCURACY_AI_VS_AI = 0,
    WEAP_ACCURACY_AI_VS_PLAYER = 1,
    WEAP_ACCURACY_COUNT = 2,
};

// The view-model animations a weapon names in szXAnims.
enum weapAnimFiles_t
{
    WEAP_ANIM_ROOT = 0,
    WEAP_ANIM_IDLE = 1,
    WEAP_ANIM_EMPTY_IDLE = 2,
    WEAP_ANIM_FIRE = 3,
    WEAP_ANIM_HOLD_FIRE = 4,
    WEAP_ANIM_LASTSHOT = 5,
    WEAP_ANIM_RECHAMBER = 6,
    WEAP_ANIM_MELEE = 7,
    WEAP_ANIM_MELEE_CHARGE = 8,
    WEAP_ANIM_RELOAD = 9,
    WEAP_ANIM_RELOAD_EMPTY = 10,
    WEAP_ANIM_RELOAD_START = 11,
    WEAP_ANIM_RELOAD_END = 12,
    WEAP_ANIM_RAISE = 13,
    WEAP_ANIM_FIRST_RAISE = 14,
    WEAP_ANIM_DROP = 15,
    WEAP_ANIM_ALT_RAISE = 16,
    WEAP_ANIM_ALT_DROP = 17,
    WEAP_ANIM_QUICK_RAISE = 18,
    WEAP_ANIM_QUICK_DROP = 19,
    WEAP_ANIM_EMPTY_RAISE = 20,
    WEAP_ANIM_EMPTY_DROP = 21,
    WEAP_ANIM_SPRINT_IN = 22,
    WEAP_ANIM_SPRINT_LOOP = 23,
    WEAP_ANIM_SPRINT_OUT = 24,
    WEAP_ANIM_DEPLOY = 25,
    WEAP_ANIM_BREAKDOWN = 26,
    WEAP_ANIM_DETONATE = 27,
    WEAP_ANIM_NIGHTVISION_WEAR = 28,
    WEAP_ANIM_NIGHTVISION_REMOVE = 29,
    WEAP_ANIM_ADS_FIRE = 30,
    WEAP_ANIM_ADS_LASTSHOT = 31,
    WEAP_ANIM_ADS_RECHAMBER = 32,
    WEAP_ANIM_ADS_UP = 33,
    WEAP_ANIM_ADS_DOWN = 34,
    // szXAnims is declared with the number 35 rather than this name, so the two have to be kept
    // equal by hand. The firing code starts animations by WEAPANIM_ values, which are a separate
    // set of names from these WEAP_ANIM_ slots.
    NUM_WEAP_ANIMS = 35,
};

// gunXModel and worldModel repeat this as a literal 16; raising the constant alone would let loops
// bounded by it run past both arrays.
constexpr int NUM_WEAP_MODELS = 16;   // alternate gun and world models
// Must match the literal 19 of locationDamageMultipliers.
constexpr int NUM_HIT_LOCATIONS = 19; // damage multipliers by hit location
// Must match the literal 31 of parallelBounce and perpendicularBounce. It also sets the row length
// of penetrationDepthTable, so a change here moves every row after the first in memory.
constexpr int NUM_SURFACE_TYPES = 31; // bounce factors and penetration depths by surface type

// One weapon. Booleans are 32-bit ints; times are milliseconds unless named otherwise. Indexes marked
// "filled" are the registry's, not the file's.
struct WeaponDef
{
    const char* szInternalName;
    const char* szDisplayName;
    const char* szOverlayName;
    XModel* gunXModel[16];
    XModel* handXModel;
    const char* szXAnims[35];
    const char* szModeName;
    uint16_t hideTags[8];
    uint16_t notetrackSoundMapKeys[20];
    uint16_t notetrackSoundMapValues[20];
    int playerAnimType;
    // Read through IsThrown and by the mine and gas cases of the firing code, so it decides which
    // of the timing fields below take effect: iHoldFireTime and fuseTime for thrown weapons,
    // iFireDelay for the others.
    weapType_t weapType;
    weapClass_t weapClass;
    PenetrateType penetrateType;
    ImpactType impactType;
    weapInventoryType_t inventoryType;
    // FULLAUTO shots are not counted at all; any other value makes weaponShotCount climb with each
    // shot taken, and ShotLimitReached compares it with the limit for this type.
    weapFireType_t fireType;
    weapClipType_t clipType;
    // Nonzero makes PM_Weapon_FireWeapon ask PM_Weapon_CheckOverheating first; a refusal there
    // ends the call before ammunition is looked at or the firing state is entered.
    int overheatWeapon;
    float overheatRate;
    float cooldownRate;
    float overheatEndVal;
    int coolWhileFiring;
    OffhandClass offhandClass;
    weapStance_t stance;
    const FxEffectDef* viewFlashEffect;
    const FxEffectDef* worldFlashEffect;
    snd_alias_list_t* pickupSound;
    snd_alias_list_t* pickupSoundPlayer;
    snd_alias_list_t* ammoPickupSound;
    snd_alias_list_t* ammoPickupSoundPlayer;
    snd_alias_list_t* projectileSound;
    snd_alias_list_t* pullbackSound;
    snd_alias_list_t* pullbackSoundPlayer;
    snd_alias_list_t* fireSound;
    snd_alias_list_t* fireSoundPlayer;
    snd_alias_list_t* fireLoopSound;
    snd_alias_list_t* fireLoopSoundPlayer;
    snd_alias_list_t* fireStopSound;
    snd_alias_list_t* fireStopSoundPlayer;
    snd_alias_list_t* fireLastSound;
    snd_alias_list_t* fireLastSoundPlayer;
    snd_alias_list_t* emptyFireSound;
    snd_alias_list_t* emptyFireSoundPlayer;
    snd_alias_list_t* crackSound;
    snd_alias_list_t* whizbySound;
    snd_alias_list_t* meleeSwipeSound;
    snd_alias_list_t* meleeSwipeSoundPlayer;
    snd_alias_list_t* meleeHitSound;
    snd_alias_list_t* meleeMissSound;
    snd_alias_list_t* rechamberSound;
    snd_alias_list_t* rechamberSoundPlayer;
    snd_alias_list_t* reloadSound;
    snd_alias_list_t* reloadSoundPlayer;
    snd_alias_list_t* reloadEmptySound;
    snd_alias_list_t* reloadEmptySoundPlayer;
    snd_alias_list_t* reloadStartSound;
    snd_alias_list_t* reloadStartSoundPlayer;
    snd_alias_list_t* reloadEndSound;
    snd_alias_list_t* reloadEndSoundPlayer;
    snd_alias_list_t* rotateLoopSound;
    snd_alias_list_t* rotateLoopSoundPlayer;
    snd_alias_list_t* deploySound;
    snd_alias_list_t* deploySoundPlayer;
    snd_alias_list_t* finishDeploySound;
    snd_alias_list_t* finishDeploySoundPlayer;
    snd_alias_list_t* breakdownSound;
    snd_alias_list_t* breakdownSoundPlayer;
    snd_alias_list_t* finishBreakdownSound;
    snd_alias_list_t* finishBreakdownSoundPlayer;
    snd_alias_list_t* detonateSound;
    snd_alias_list_t* detonateSoundPlayer;
    snd_alias_list_t* nightVisionWearSound;
    snd_alias_list_t* nightVisionWearSoundPlayer;
    snd_alias_list_t* nightVisionRemoveSound;
    snd_alias_list_t* nightVisionRemoveSoundPlayer;
    snd_alias_list_t* altSwitchSound;
    snd_alias_list_t* altSwitchSoundPlayer;
    snd_alias_list_t* raiseSound;
    snd_alias_list_t* raiseSoundPlayer;
    snd_alias_list_t* firstRaiseSound;
    snd_alias_list_t* firstRaiseSoundPlayer;
    snd_alias_list_t* putawaySound;
    snd_alias_list_t* putawaySoundPlayer;
    snd_alias_list_t* overheatSound;
    snd_alias_list_t* overheatSoundPlayer;
    // Held by pointer, unlike the two bounce factor arrays, so the type carries no length; an
    // index has to be kept below the number of surface types by the code that uses it.
    snd_alias_list_t** bounceSound; // by surface type
    const char* standMountedWeapdef;
    const char* crouchMountedWeapdef;
    const char* proneMountedWeapdef;
    int standMountedIndex;
    int crouchMountedIndex;
    int proneMountedIndex;
    const FxEffectDef* viewShellEjectEffect;
    const FxEffectDef* worldShellEjectEffect;
    const FxEffectDef* viewLastShotEjectEffect;
    const FxEffectDef* worldLastShotEjectEffect;
    Material* reticleCenter;
    Material* reticleSide;
    int iReticleCenterSize;
    int iReticleSideSize;
    int iReticleMinOfs;
    activeReticleType_t activeReticleType;
    float vStandMove[3];
    float vStandRot[3];
    float vDuckedOfs[3];
    float vDuckedMove[3];
    float vDuckedSprintOfs[3];
    float vDuckedSprintRot[3];
    float vDuckedSprintBob[2];
    float fDuckedSprintCycleScale;
    float vSprintOfs[3];
    float vSprintRot[3];
    float vSprintBob[2];
    float fSprintCycleScale;
    float vDuckedRot[3];
    float vProneOfs[3];
    float vProneMove[3];
    float vProneRot[3];
    float fPosMoveRate;
    float fPosProneMoveRate;
    float fStandMoveMinSpeed;
    float fDuckedMoveMinSpeed;
    float fProneMoveMinSpeed;
    float fPosRotRate;
    float fPosProneRotRate;
    float fStandRotMinSpeed;
    float fDuckedRotMinSpeed;
    float fProneRotMinSpeed;
    XModel* worldModel[16];
    XModel* worldClipModel;
    XModel* rocketModel;
    XModel* knifeModel;
    XModel* worldKnifeModel;
    XModel* mountedModel;
    Material* hudIcon;
    weaponIconRatioType_t hudIconRatio;
    Material* ammoCounterIcon;
    weaponIconRatioType_t ammoCounterIconRatio;
    ammoCounterClipType_t ammoCounterClip;
    int iStartAmmo;
    const char* szAmmoName;
    // PM_Weapon_CheckFiringAmmo indexes ps->ammo with this number directly, so it has to name a
    // valid pool before the weapon is fired.
    int iAmmoIndex;
    const char* szClipName;
    int iClipIndex;
    int iHeatIndex;
    int iMaxAmmo;
    int iClipSize;
    int shotCount;
    const char* szSharedAmmoCapName;
    int iSharedAmmoCapIndex;
    int iSharedAmmoCap;
    // Nonzero skips the firing ammunition check, and with it the reload or no-ammo event that an
    // empty clip would cause. Whether a round is drawn is a separate question, answered by
    // PM_WeaponAmmoAvailable returning something other than -1.
    int unlimitedAmmo;
    int damage;
    float damageDuration;
    float damageInterval;
    int playerDamage;
    int iMeleeDamage;
    int iDamageType;
    // Time from the press to the shot for weapons that are not thrown. Nonzero splits a shot over
    // two calls of PM_Weapon_FireWeapon: the first arms weaponDelay and returns, the delayed one
    // shoots. It also lengthens the reduced-kick window.
    int iFireDelay;
    int iMeleeDelay;
    int meleeChargeDelay;
    int iDetonateDelay;
    // Loaded into weaponTime when firing starts, or for thrown weapons once the throw leaves the
    // hand. It is multiplied by the reduced-kick bullet count too, so a change to the rate of fire
    // also moves the end of that window.
    int iFireTime;
    int iRechamberTime;
    int iRechamberBoltTime;
    // For grenades and mines this is the delay armed by the press, in place of iFireDelay;
    // weaponTime is zero while it runs.
    int iHoldFireTime;
    int iDetonateTime;
    int iMeleeTime;
    int meleeChargeTime;
    int iReloadTime;
    int reloadShowRocketTime;
    int iReloadEmptyTime;
    int iReloadAddTime;
    int iReloadEmptyAddTime;
    int iReloadStartTime;
    int iReloadStartAddTime;
    int iReloadEndTime;
    int iDropTime;
    int iRaiseTime;
    int iAltDropTime;
    int iAltRaiseTime;
    int quickDropTime;
    int quickRaiseTime;
    int iFirstRaiseTime;
    int iEmptyRaiseTime;
    int iEmptyDropTime;
    int sprintInTime;
    int sprintLoopTime;
    int sprintOutTime;
    int deployTime;
    int breakdownTime;
    int nightVisionWearTime;
    int nightVisionWearTimeFadeOutEnd;
    int nightVisionWearTimePowerUp;
    int nightVisionRemoveTime;
    int nightVisionRemoveTimePowerDown;
    int nightVisionRemoveTimeFadeInStart;
    // Copied into grenadeTimeLeft at the pull back, not at the throw, and only when the clip is
    // not empty.
    int fuseTime;
    int aiFuseTime;
    // Nonzero lets a shot go only with bit 0x2 of weapLockFlags set and bits 0x10 and 0x20 clear.
    // A refused shot gives a hint event and uses no ammunition, but weaponTime has been loaded by
    // then.
    int requireLockonToFire;
    int noAdsWhenMagEmpty;
    int avoidDropCleanup;
    float autoAimRange;
    float aimAssistRange;
    float aimAssistRangeAds;
    int mountableWeapon;
    float aimPadding;
    float enemyCrosshairRange;
    int crosshairColorChange;
    float moveSpeedScale;
    float adsMoveSpeedScale;
    float sprintDurationScale;
    float fAdsZoomFov;
    float fAdsZoomInFrac;
    float fAdsZoomOutFrac;
    Material* overlayMaterial;
    Material* overlayMaterialLowRes;
    weapOverlayReticle_t overlayReticle;
    WeapOverlayInteface_t overlayInterface;
    float overlayWidth;
    float overlayHeight;
    float fAdsBobFactor;
    float fAdsViewBobMult;
    // Smallest hip spread by stance. BG_GetSpreadForWeapon treats view height 60 as standing, 40
    // as ducked and 11 as prone and blends between neighbours, so these three are points on a line
    // rather than separate settings.
    float fHipSpreadStandMin;
    float fHipSpreadDuckedMin;
    float fHipSpreadProneMin;
    // Largest hip spread by stance, blended by view height like the minimums.
    // PM_AdjustAimSpreadScale divides by maximum minus minimum of the chosen stance, so the two
    // must differ in each stance.
    float hipSpreadStandMax;
    float hipSpreadDuckedMax;
    float hipSpreadProneMax;
    // Share of the full 255 scale lost per unit of frame time: a rate of 4 over a frame time of
    // 0.05 removes 0.2 of it, or 51. Zero does not mean no decay; it empties the scale on every
    // update.
    float fHipSpreadDecayRate;
    // Share of the full scale added by a shot, so 0.5 adds 127.5. Nothing is added when the sights
    // are fully up.
    float fHipSpreadFireAdd;
    float fHipSpreadTurnAdd;
    // Growth from walking, scaled by horizontal speed over ps->speed: at half that speed, half of
    // this value is added per unit of frame time. Zero turns movement growth off.
    float fHipSpreadMoveAdd;
    // Multiplies fHipSpreadDecayRate while crouched on the ground, so 1 changes nothing and 2
    // makes spread settle twice as fast. The prone factor works the same way.
    float fHipSpreadDuckedDecay;
    float fHipSpreadProneDecay;
    float fHipReticleSidePos;
    int iAdsTransInTime;
    int iAdsTransOutTime;
    float fAdsIdleAmount;
    float fHipIdleAmount;
    float adsIdleSpeed;
    float hipIdleSpeed;
    float fIdleCrouchFactor;
    float fIdleProneFactor;
    float fGunMaxPitch;
    float fGunMaxYaw;
    float swayMaxAngle;
    float swayLerpSpeed;
    float swayPitchScale;
    float swayYawScale;
    float swayHorizScale;
    float swayVertScale;
    float swayShellShockScale;
    float adsSwayMaxAngle;
    float adsSwayLerpSpeed;
    float adsSwayPitchScale;
    float adsSwayYawScale;
    float adsSwayHorizScale;
    float adsSwayVertScale;
    int bRifleBullet;
    int armorPiercing;
    // Each start of firing sets this weapon's bit in ps->weaponrechamber; an attempt with neither
    // clip nor usable reserve clears it again.
    int bBoltAction;
    int aimDownSight;
    int bRechamberWhileAds;
    float adsViewErrorMin;
    float adsViewErrorMax;
    int bCookOffHold;
    int bClipOnly;
    int bCanUseInVehicle;
    int bNoDropsOrRaises;
    // The shot waits for the sights: iFireDelay is replaced by the time still needed to raise
    // them, worked out from fWeaponPosFrac and fOOPosAnimLength[0].
    int adsFireOnly;
    int cancelAutoHolsterWhenEmpty;
    int suppressAmmoReserveDisplay;
    int enhanced;
    int laserSightDuringNightvision;
    int bHasBayonet;
    Material* killIcon;
    weaponIconRatioType_t killIconRatio;
    int flipKillIcon;
    Material* dpadIcon;
    weaponIconRatioType_t dpadIconRatio;
    int bNoPartialReload;
    int bSegmentedReload;
    // With the sights fully up, an empty clip is treated as if the reserve were empty too: no
    // reload starts and no no-ammo event is sent. Any lower sight position reloads as usual.
    int bNoADSAutoReload;
    int iReloadAmmoAdd;
    int iReloadStartAdd;
    const char* szAltWeaponName;
    unsigned int altWeaponIndex;
    int iDropAmmoMin;
    int iDropAmmoMax;
    int blocksProne;
    int silenced;
    int iExplosionRadius;
    int iExplosionRadiusMin;
    int iExplosionInnerDamage;
    int iExplosionOuterDamage;
    float damageConeAngle;
    int iProjectileSpeed;
    int iProjectileSpeedUp;
    int iProjectileSpeedForward;
    int iProjectileActivateDist;
    float projLifetime;
    float timeToAccelerate;
    float projectileCurvature;
    XModel* projectileModel;
    weapProjExposion_t projExplosion;
    const FxEffectDef* projExplosionEffect;
    int projExplosionEffectForceNormalUp;
    const FxEffectDef* projDudEffect;
    snd_alias_list_t* projExplosionSound;
    snd_alias_list_t* projDudSound;
    snd_alias_list_t* mortarShellSound;
    snd_alias_list_t* tankShellSound;
    int bProjImpactExplode;
    WeapStickinessType stickiness;
    // Matters to the fire button only for thrown weapons, which are then fired by BUTTON_DETONATE
    // instead of BUTTON_ATTACK.
    int hasDetonator;
    int timedDetonation;
    int rotate;
    int holdButtonToThrow;
    // Nonzero makes the held fire button count as released while the player is off the ground; a
    // delayed shot or a running burst still goes ahead.
    int freezeMovementWhenFiring;
    float lowAmmoWarningThreshold;
    float parallelBounce[31];
    float perpendicularBounce[31];
    const FxEffectDef* projTrailEffect;
    float vProjectileColor[3];
    guidedMissileType_t guidedMissileType;
    float maxSteeringAccel;
    int projIgnitionDelay;
    const FxEffectDef* projIgnitionEffect;
    snd_alias_list_t* projIgnitionSound;
    float fAdsAimPitch;
    float fAdsCrosshairInFrac;
    float fAdsCrosshairOutFrac;
    // Length of the reduced-kick window, counted in shots. With iFireDelay 50, iFireTime 100 and 3
    // bullets the window is 50 + 100 * 3 = 350 ms.
    int adsGunKickReducedKickBullets;
    // Percentage of kick kept inside the window, not the amount taken off: 40 gives a scale of
    // 0.4. It scales view kick as well as gun kick.
    float adsGunKickReducedKickPercent;
    // Aimed gun kick limits apply as soon as fWeaponPosFrac is above 0, whereas the aimed view
    // kick limits below wait until it is exactly 1.
    float fAdsGunKickPitchMin;
    float fAdsGunKickPitchMax;
    float fAdsGunKickYawMin;
    float fAdsGunKickYawMax;
    float fAdsGunKickAccel;
    float fAdsGunKickSpeedMax;
    float fAdsGunKickSpeedDecay;
    float fAdsGunKickStaticDecay;
    float fAdsViewKickPitchMin;
    float fAdsViewKickPitchMax;
    float fAdsViewKickYawMin;
    float fAdsViewKickYawMax;
    float fAdsViewKickCenterSpeed;
    float fAdsViewScatterMin;
    float fAdsViewScatterMax;
    float fAdsSpread;
    // Chosen over the aimed count when firing starts with fWeaponPosFrac below 1. The choice is
    // made once, at the first shot of a run.
    int hipGunKickReducedKickBullets;
    float hipGunKickReducedKickPercent;
    float fHipGunKickPitchMin;
    float fHipGunKickPitchMax;
    float fHipGunKickYawMin;
    float fHipGunKickYawMax;
    float fHipGunKickAccel;
    float fHipGunKickSpeedMax;
    float fHipGunKickSpeedDecay;
    float fHipGunKickStaticDecay;
    float fHipViewKickPitchMin;
    float fHipViewKickPitchMax;
    float fHipViewKickYawMin;
    float fHipViewKickYawMax;
    float fHipViewKickCenterSpeed;
    float fHipViewScatterMin;
    float fHipViewScatterMax;
    float fightDist;
    float maxDist;
    const char* accuracyGraphName[2];
    // Two pointers, one per accuracy type, each to rows of two floats: accuracyGraphKnots[1][3] is
    // the fourth knot of the AI-against-player graph. The knot total sits apart in
    // accuracyGraphKnotCount and has to be read with the same index.
    float (*accuracyGraphKnots[WEAP_ACCURACY_COUNT])[2];
    float (*originalAccuracyGraphKnots[WEAP_ACCURACY_COUNT])[2];
    int accuracyGraphKnotCount[2];
    int originalAccuracyGraphKnotCount[2];
    int iPositionReloadTransTime;
    float leftArc;
    float rightArc;
    float topArc;
    float bottomArc;
    float accuracy;
    float aiSpread;
    float playerSpread;
    float minTurnSpeed[2];
    float maxTurnSpeed[2];
    float pitchConvergenceTime;
    float yawConvergenceTime;
    float suppressTime;
    float maxRange;
    float fAnimHorRotateInc;
    float fPlayerPositionDist;
    const char* szUseHintString;
    const char* dropHintString;
    int iUseHintStringIndex;
    int dropHintStringIndex;
    float horizViewJitter;
    float vertViewJitter;
    const char* szScript;
    // The firing code uses element 0 as a rate, the share of the sight movement done per
    // millisecond, so 0.004 means 250 ms for the whole movement. Zero or less is taken as no wait.
    float fOOPosAnimLength[2];
    int minDamage;
    int minPlayerDamage;
    float fMaxDamageRange;
    float fMinDamageRange;
    float destabilizationRateTime;
    float destabilizationCurvatureMax;
    int destabilizeDistance;
    float locationDamageMultipliers[19];
    const char* fireRumble;
    const char* meleeImpactRumble;
    float adsDofStart;
    float adsDofEnd;
    float hipDofStart;
    float hipDofEnd;
    const char* flameTableFirstPerson;
    const char* flameTableThirdPerson;
    flameTable* flameTableFirstPersonPtr;
    flameTable* flameTableThirdPersonPtr;
    const FxEffectDef* tagFx_preparationEffect;
    const FxEffectDef* tagFlash_preparationEffect;
    int wiiIkEnabled;
    int wiiIkEnabledAds;
    int wiiIkCorrectLeftShoulder;
    float wiiIkCorrectLeftShoulderAmt;
    // From here on nine values (two move scales, two rotate scales, five offsets) repeat as eight
    // sets: plain, Ads, _crouch and _prone, then the same four with _w. That is 72 floats, and a
    // tenth value would have to be added to each set.
    float wiiIkMoveScaleX;
    float wiiIkMoveScaleY;
    float wiiIkRotateScalePitch;
    float wiiIkRotateScaleYaw;
    float wiiIkOffsetX;
    float wiiIkOffsetY;
    float wiiIkOffsetZ;
    float wiiIkOffsetPitch;
    float wiiIkOffsetYaw;
    float wiiIkMoveScaleXAds;
    float wiiIkMoveScaleYAds;
    float wiiIkRotateScalePitchAds;
    float wiiIkRotateScaleYawAds;
    float wiiIkOffsetXAds;
    float wiiIkOffsetYAds;
    float wiiIkOffsetZAds;
    float wiiIkOffsetPitchAds;
    float wiiIkOffsetYawAds;
    float wiiIkMoveScaleX_crouch;
    float wiiIkMoveScaleY_crouch;
    float wiiIkRotateScalePitch_crouch;
    float wiiIkRotateScaleYaw_crouch;
    float wiiIkOffsetX_crouch;
    float wiiIkOffsetY_crouch;
    float wiiIkOffsetZ_crouch;
    float wiiIkOffsetPitch_crouch;
    float wiiIkOffsetYaw_crouch;
    float wiiIkMoveScaleX_prone;
    float wiiIkMoveScaleY_prone;
    float wiiIkRotateScalePitch_prone;
    float wiiIkRotateScaleYaw_prone;
    float wiiIkOffsetX_prone;
    float wiiIkOffsetY_prone;
    float wiiIkOffsetZ_prone;
    float wiiIkOffsetPitch_prone;
    float wiiIkOffsetYaw_prone;
    float wiiIkMoveScaleX_w;
    float wiiIkMoveScaleY_w;
    float wiiIkRotateScalePitch_w;
    float wiiIkRotateScaleYaw_w;
    float wiiIkOffsetX_w;
    float wiiIkOffsetY_w;
    float wiiIkOffsetZ_w;
    float wiiIkOffsetPitch_w;
    float wiiIkOffsetYaw_w;
    float wiiIkMoveScaleXAds_w;
    float wiiIkMoveScaleYAds_w;
    float wiiIkRotateScalePitchAds_w;
    float wiiIkRotateScaleYawAds_w;
    float wiiIkOffsetXAds_w;
    float wiiIkOffsetYAds_w;
    float wiiIkOffsetZAds_w;
    float wiiIkOffsetPitchAds_w;
    float wiiIkOffsetYawAds_w;
    float wiiIkMoveScaleX_crouch_w;
    float wiiIkMoveScaleY_crouch_w;
    float wiiIkRotateScalePitch_crouch_w;
    float wiiIkRotateScaleYaw_crouch_w;
    float wiiIkOffsetX_crouch_w;
    float wiiIkOffsetY_crouch_w;
    float wiiIkOffsetZ_crouch_w;
    float wiiIkOffsetPitch_crouch_w;
    float wiiIkOffsetYaw_crouch_w;
    float wiiIkMoveScaleX_prone_w;
    float wiiIkMoveScaleY_prone_w;
    float wiiIkRotateScalePitch_prone_w;
    float wiiIkRotateScaleYaw_prone_w;
    float wiiIkOffsetX_prone_w;
    float wiiIkOffsetY_prone_w;
    float wiiIkOffsetZ_prone_w;
    float wiiIkOffsetPitch_prone_w;
    float wiiIkOffsetYaw_prone_w;
    int buddyAllowed;
};

// ---- registry -------------------------------------------------------------------------------------------

constexpr int BG_MAX_WEAPONS = 128;
// The capacities below are separate from the weapon limit because their tables are indexed by
// ammo, clip, cap or heat number, not by weapon index. Heat has the least room, with 8 slots.
constexpr int BG_MAX_AMMO_TYPES = 64;
constexpr int BG_MAX_SHARED_AMMO_CAPS = 128;
constexpr int BG_MAX_WEAP_CLIPS = 64;
constexpr int BG_MAX_WEAP_HEAT = 8;
constexpr int BG_MAX_PLAYER_ANIM_TYPES = 64;

// The slot number is the weapon index. The limit of 128 also fills the four 32-bit words of
// gPlayerWeaponsUsed exactly, so more weapons need a longer mask as well.
extern WeaponDef* bg_weaponDefs[BG_MAX_WEAPONS];
extern unsigned int bg_lastParsedWeaponIndex;
// Entries are weapon definitions, not records of their own, so what is known about an ammo type is
// read through a weapon's fields. The count beside each of these tables tells how much of it is in
// use.
extern WeaponDef* bg_weapAmmoTypes[BG_MAX_AMMO_TYPES];
extern unsigned int bg_numAmmoTypes;
extern WeaponDef* bg_sharedAmmoCaps[BG_MAX_SHARED_AMMO_CAPS];
extern unsigned int bg_numSharedAmmoCaps;
extern WeaponDef* bg_weapClips[BG_MAX_WEAP_CLIPS];
extern unsigned int bg_numWeapClips;
extern WeaponDef* bg_weapHeat[BG_MAX_WEAP_HEAT];
extern unsigned int bg_numWeapHeat;

// Called with each newly registered weapon index (the server and client per-weapon set-up).
using RegisterWeaponCallback = void (*)(unsigned int weaponIndex);

void BG_ClearWeaponDef();
void BG_ShutdownWeaponDefFiles();
WeaponDef* BG_LoadWeaponDef(const char* name);
// The member name of the first enumeration of a loaded definition that is outside its range, with its
// value in *value; null when every one is in range. The loader refuses such a weapon.
const char* BG_WeaponDefEnumOutOfRange(const WeaponDef* def, int* value);
// The callback type returns nothing, so per-weapon set-up cannot report a refusal through it;
// CG_GetWeaponIndexForName below takes no callback argument.
unsigned int BG_GetWeaponIndexForName(const char* name, RegisterWeaponCallback regWeap);
unsigned int CG_GetWeaponIndexForName(const char* name);
unsigned int BG_SetupWeaponDef(WeaponDef* def, RegisterWeaponCallback regWeap);
unsigned int BG_FindWeaponIndexForName(const char* name);
// Null for an index outside the table or a slot without a definition.
WeaponDef* BG_GetWeaponDef(unsigned int weapon);
unsigned int BG_GetWeaponIndex(const WeaponDef* def);
unsigned int BG_GetNumWeapons();
int BG_GetSharedAmmoCapSize(unsigned int capIndex);
void BG_FillInAllWeaponItems();

// ---- bullet penetration ---------------------------------------------------------------------------------

extern float penetrationDepthTable[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES];
extern bool penetrationDepthTableLoaded;

// The state of one bullet in flight. BG_AdvanceTrace takes it as writable, while the reverse trace
// takes it const and builds a second block, so the forward bullet's values outlive the search for
// an exit point.
struct BulletFireParams
{
    int weaponEntIndex;
    int ignoreEntIndex;
    float damageMultiplier;
    int methodOfDeath;
    // Kept apart from start, so that moving the trace's start need not lose the point the bullet
    // was fired from.
    float origStart[3];
    float start[3];
    float end[3];
    float dir[3];
};

struct BulletTraceResults
{
    trace_t trace;
    // Untyped, so one struct serves both sides; the code that reads it has to cast to the entity
    // type of its own side.
    void* hitEnt;
    float hitPos[3];
    bool ignoreHitEnt;
    int depthSurfaceType;
};

void BG_LoadPenetrationDepthTable();
// Fills the table from the info text of the file (after its identifier).
void BG_ParsePenetrationDepthTable(const char* text);
float BG_GetSurfacePenetrationDepth(const WeaponDef* def, int surfaceType);
bool BG_AdvanceTrace(BulletFireParams* bp, const BulletTraceResults* br, float distance);
// The trace back from beyond a pierced surface to just short of where the bullet entered it
// (lastHitPos), which finds the surface's exit point; it is advanced past the surface when the forward
// trace hit the next one. Both sides' penetration run it.
constexpr float BULLET_REVERSE_OFFSET = 0.01f;
// bp, br and lastHitPos are inputs; reverse and reverseResults are storage the caller provides and
// reads the exit trace from afterwards.
void BG_ReverseBulletTrace(const BulletFireParams* bp, const BulletTraceResults* br, const float* lastHitPos,
                           bool traceHit, BulletFireParams* reverse, BulletTraceResults* reverseResults);

// ---- used-weapon masks ----------------------------------------------------------------------------------

void BG_ResetWeaponUsedMasks();
void BG_SetWeaponUsed(int clientNum, unsigned int weapon);
// Returns an int, so test it for zero or nonzero rather than comparing it with true.
int BG_HasWeaponBeenUsed(int clientNum, unsigned int weapon);

// ---- player animation types -----------------------------------------------------------------------------

extern const char* g_playerAnimTypeNames[BG_MAX_PLAYER_ANIM_TYPES];
// Bounds the used part of g_playerAnimTypeNames, whose capacity is 64 names.
extern int g_playerAnimTypeNamesCount;
extern int g_playerAnimTypeIndex_revivee;
extern int g_playerAnimTypeIndex_sniper;

void BG_LoadPlayerAnimTypes();
// Reads the whitespace-separated names of the list's text.
void BG_ParsePlayerAnimTypes(const char* text);
int BG_GetPlayerAnimTypeIndex(int kind);
void BG_LoadWeaponStrings();
// Hands one player animation type name to the animation script's keyword table.
void BG_InitWeaponString(int index, const char* name);

// ---- name tables ----------------------------------------------------------------------------------------

extern const char* const szWeapTypeNames[WEAPTYPE_NUM];
// The tables from here on are ordered by enumeration value: entry 2 of this one belongs to
// WEAPTYPE_PROJECTILE. Both the strings and the slots are const, so names are fixed at build time.
extern const char* const szWeapClassNames[WEAPCLASS_NUM];
extern const char* const szWeapInventoryTypeNames[WEAPINVENTORYCOUNT];
extern const char* const szWeapFireTypeNames[WEAPON_FIRETYPECOUNT];
extern const char* const szWeapClipTypeNames[WEAPON_CLIPTYPECOUNT];
extern const char* const penetrateTypeNames[PENETRATE_TYPE_COUNT];
extern const char* const impactTypeNames[IMPACT_TYPE_COUNT - 1];

const char* BG_GetWeaponTypeName(weapType_t type);
const char* BG_GetWeaponClassName(weapClass_t weapClass);
const char* BG_GetWeaponInventoryTypeName(weapInventoryType_t type);

// The set of weapons the player has used, a bit per weapon index.
extern unsigned int gPlayerWeaponsUsed[4];
