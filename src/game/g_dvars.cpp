// The server game's console variables: the registration tables of the game's tuning and of its debug
// switches, in registration order, and the globals that keep their records.
#include "game/g_dvars.h"

#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "effects/effects.h"

#include <cfloat>
#include <climits>

// Gives the server game's tuning values and debug switches names, defaults and ranges, and keeps a
// pointer to the record of nearly each one. The pointers start null, as globals do, so code that
// reads one has to run after G_RegisterDvars. A table row ties the address of a pointer to its
// console name, default, limits and flags. G_RegisterDvars goes through the gameplay set first and
// the debug set second. The records are const through these pointers, so a reader can't change a
// value by writing to the record.
const dvar_s* gamename;
const dvar_s* gamedate;
// The game's "sv_mapname"; the server's global sv_mapname holds "mapname".
const dvar_s* g_sv_mapname;
// A string row carries no range and no list of names, so the table itself accepts other text than
// the default "american". Code that picks by campaign needs a branch for a name it doesn't know.
const dvar_s* ui_campaign;
// Zero is inside the range, so a reader that divides a distance by this value has to deal with 0
// first.
const dvar_s* compassMaxRange;
// Holds 0 to 4 rather than a plain flag. A test for nonzero covers the states 1 to 4, while a
// comparison with 1 would miss 2, 3 and 4.
const dvar_s* g_reloading;
// A factor from 0 to 1000: at 1.5, a blast worth 40 becomes 60, and at 0 it does nothing. The
// lower limit of 0 keeps scaled damage from turning negative and adding health.
const dvar_s* player_radiusDamageMultiplier;
// Held apart from the radius factor, so script can make melee harsher without touching explosions.
// The general player_damageMultiplier has its own row as well, with the same default and limits.
const dvar_s* player_meleeDamageMultiplier;
// Compared with a difference in height, not with a distance along the ground. With the default of
// 80, a grenade 70 units away in height qualifies and one 85 units away doesn't.
const dvar_s* player_maxGrenadeCatchHeight;
// The smaller of two radii that work as a latch: the player has to come this close once before the
// larger radius counts. At 100 units, a player who has not yet been within 72 can't start a
// throwback.
const dvar_s* player_throwbackInnerRadius;
// Once the inner radius has been reached, the throwback stays possible out to this distance, so at
// 100 units it is still on offer. The two rows have independent limits and nothing in the table
// keeps this one above the inner radius, so change them together.
const dvar_s* player_throwbackOuterRadius;
// Concerns the hit of the grenade body, not its explosion. Lowering it to 0 removes the speed
// condition, so even a slowly rolling grenade would qualify.
const dvar_s* g_minGrenadeDamageSpeed;
// The row allows the whole int range, so zero and negative speeds get through registration and a
// reader can't count on a positive number.
const dvar_s* g_speed;
// The lower limit of 1 keeps gravity positive, so dividing by it is defined. At 800 a body falling
// from rest covers half of 800 times 0.25, which is 100 inches, in the first half second.
const dvar_s* g_gravity;
// The range is signed and includes 0, unlike that of g_gravity. A reader that needs a positive
// knockback has to check for it.
const dvar_s* g_knockback;
// Starts off, so bullets don't pass through surfaces until something turns it on. Testing
// penetration therefore needs this set first.
const dvar_s* bullet_penetrationEnabled;
const dvar_s* credits_load;
// Tells where the credits were started from, while credits_load tells that they are loading. They
// are two separate records, so setting or clearing one leaves the other as it was.
const dvar_s* credits_frommenu;
// Registered as an int limited to 0 and 1, not as a bool. The reader has to use the integer value
// of the record, because the row's type decides which kind of value is stored.
const dvar_s* g_debugaccuracy;
const dvar_s* g_ai;
const dvar_s* g_spawnai;
// The default of 16 is also the upper limit, so the console can lower the number of corpses but
// not raise it. 0 is allowed and leaves room for none.
const dvar_s* ai_corpseCount;
const dvar_s* ai_noDodge;
// The limit of 0.9 keeps the factor below 1, so a complete carry-over of the old direction, with
// no share for the new one, can't be set.
const dvar_s* ai_pathMomentum;
// Counted once per user of the negotiation: at 300, two AIs already using it make it as dear as a
// detour of 600 units. At 0 a busy negotiation costs no more than a free one.
const dvar_s* ai_pathNegotiationOverlapCost;
const dvar_s* ai_playerADS_LOSRange;
// Has the same default and limits as ai_playerADS_LOSRange but a record of its own. Widening the
// space kept clear for a player who aims down the sights doesn't change this one.
const dvar_s* ai_playerLOSRange;
const dvar_s* ai_playerLOSHalfWidth;
// In milliseconds, so the default asks for 1.5 seconds of near standstill. With 0 there is no
// waiting time before the line of sight counts.
const dvar_s* ai_playerLOSMinTime;
// In milliseconds as well: 10000 is 10 seconds. It limits how long the AI holds back, whereas
// ai_playerLOSMinTime sets how long the player must be still beforehand.
const dvar_s* ai_playerADSTargetTime;
const dvar_s* ai_debugPlayerLOS;
const dvar_s* ai_friendlySuppression;
// Matters while ai_friendlySuppression is on, which is the default. To stop AI from suppressing
// teammates, turn that switch off rather than rely on a distance of 0.
const dvar_s* ai_friendlySuppressionDist;
const dvar_s* ai_friendlyFireBlockDuration;
const dvar_s* ai_playerNearAccuracy;
// The near accuracy reaches out to 800 units and the far accuracy begins at 2000. Distances
// between them, such as 1400, belong to neither band, so the reader has to settle what applies
// there.
const dvar_s* ai_playerNearRange;
const dvar_s* ai_playerFarAccuracy;
// Has no tie to ai_playerNearRange in the table. Setting it below the near range makes the bands
// overlap, so a distance could count as both near and far.
const dvar_s* ai_playerFarRange;
// In milliseconds: 500 gives about two threat updates a second. 0 is allowed and takes the wait
// away, which makes the updates as frequent as the caller asks for them.
const dvar_s* ai_threatUpdateInterval;
const dvar_s* ai_foliageSeeThroughDist;
// A whole percentage: 70 means 70 choices in 100 on average, 0 rules the second set out and 100
// makes it certain. It isn't a fraction, so 0.7 would be the wrong scale.
const dvar_s* ai_exposedSet2Probability;
const dvar_s* ai_coverScore_coverType;
// The heaviest default among the cover weights: 16 is twice the 8 given to player line of sight,
// priority and visibility, and eight times the 2 of cover type. Raising another weight above it
// changes what dominates the choice of cover.
const dvar_s* ai_coverScore_distance;
const dvar_s* ai_coverScore_engagement;
const dvar_s* ai_coverScore_nodeAngle;
// The cover weights have a lower limit of 0, so a factor can be switched off but not turned into
// its opposite. Setting this one to 0 lets AI pick cover without regard to blocking the player's
// view.
const dvar_s* ai_coverScore_playerLos;
const dvar_s* ai_coverScore_priority;
const dvar_s* ai_coverScore_targetDir;
const dvar_s* ai_coverScore_visibility;
// The low end of a lerp over distance, and at least 1. With the defaults, an enemy at 1440 units
// is halfway between 480 and 2400, which gives 3 + 0.5 * 3 = 4.5 frames before rounding to a whole
// number.
const dvar_s* ai_visibility_limiter_min;
// The number of skippable frames at the far end of the lerp. Its limits are the same as those of
// the minimum, so the table doesn't stop it from being set lower, which would make distant checks
// more frequent than near ones.
const dvar_s* ai_visibility_limiter_max;
const dvar_s* ai_visibility_limiter_min_dist;
// Has to differ from ai_visibility_limiter_min_dist, because the difference of the two is the span
// of the lerp: 2400 - 480 = 1920 with the defaults. The rows limit them separately and don't
// enforce this.
const dvar_s* ai_visibility_limiter_max_dist;
// A budget shared by the AIs in one frame: with 10 of them due and the default of 4, six have to
// wait. 0 is allowed and permits no updates.
const dvar_s* ai_eyeinfo_max_updates;
// The lower limit is FLT_MIN, the smallest positive normal float and not the most negative one. It
// shuts out 0 and negative scales, so the value can be used as a divisor.
const dvar_s* ai_accuracyDistScale;
const dvar_s* g_playerTrailTime;
// In milliseconds, with 20000 capping the delay at 20 seconds. The default of 0 means no delay.
const dvar_s* g_playerRespawnTime;
// Works the other way round from g_ai and g_spawnai: those allow when true, this one forbids when
// true. With the defaults, true, true and false, nothing here holds back spawning.
const dvar_s* ai_disableSpawn;
const dvar_s* g_changelevel_time;
const dvar_s* g_debugLocDamage;
// The range of -1 to 1023 leaves -1 outside the entity numbers, so it can stand for no entity
// while entity 0 stays selectable. A test for zero would confuse the two.
const dvar_s* g_debugLocDamageEntity;
// The default equals the upper limit of 15000, so names can be made to vanish sooner but not to
// show from farther away.
const dvar_s* g_friendlyNameDist;
// Beyond 850 units a player can fire with the crosshair on a friendly, although the name may still
// show, since g_friendlyNameDist reaches 15000 by default. The two distances are set
// independently.
const dvar_s* g_friendlyfireDist;
const dvar_s* melee_debug;
const dvar_s* radius_damage_debug;
const dvar_s* g_useholdtime;
// Applies during the period set by player_deathInvulnerableTime. It starts false while the
// projectile switch starts true, so with the defaults a melee hit gets through in that period and
// a projectile doesn't.
const dvar_s* player_deathInvulnerableToMelee;
const dvar_s* player_deathInvulnerableToProjectile;
// In miles per hour, while g_gravity is in inches, so mixing them needs a conversion: 1 MPH is
// 17.6 inches per second, which makes the default of 150 equal to 2640. The limit of 0.01 keeps
// the speed above zero.
const dvar_s* vehHelicopterMaxSpeed;
const dvar_s* vehHelicopterMaxSpeedVertical;
// In MPH per second: at 45, reaching the top speed of 150 from rest takes about 3.3 seconds.
// Raising the top speed without this one makes the helicopter take longer to reach it.
const dvar_s* vehHelicopterMaxAccel;
// Pairs with the vertical top speed: 65 / 30 gives about 2.2 seconds from hovering to full climb,
// somewhat quicker than the horizontal 3.3 seconds.
const dvar_s* vehHelicopterMaxAccelVertical;
const dvar_s* vehHelicopterMaxYawRate;
// Sets how fast the yaw speed builds up: with 90 against a maximum rate of 120, a turn takes about
// 1.3 seconds to reach full speed.
const dvar_s* vehHelicopterMaxYawAccel;
const dvar_s* vehHelicopterMaxPitch;
const dvar_s* vehHelicopterMaxRoll;
// A time rather than a distance, so the stretch looked at grows with speed. At 150 MPH, or 2640
// inches per second, one second covers 2640 inches, and at half the speed 1320.
const dvar_s* vehHelicopterLookaheadTime;
// Not on the scale of the speed limits: 400 is above the top speed of 150 MPH, so comparing a
// speed in MPH with it would put the helicopter below the threshold at any allowed default speed.
const dvar_s* vehHelicopterHoverSpeedThreshold;
// A share of the stick's travel: at 0.3 a deflection of 0.25 is ignored and one of 0.4 counts. The
// lower limit of 0.01 means the dead zone can be made very small but not removed.
const dvar_s* vehHelicopterRightStickDeadzone;
const dvar_s* vehHelicopterStrafeDeadzone;
const dvar_s* vehHelicopterScaleMovement;
// Stores an index into vehHelicopterYawAltitudeControlsNames, so the reader has to switch on the
// same order. Index 0, the default, puts both controls on the thumbstick.
const dvar_s* vehHelicopterYawAltitudeControls;
const dvar_s* vehHelicopterSoftCollisions;
// A fraction of the acceleration, not a rate: 0.5 of 45 is 22.5 MPH per second, so slowing from
// 150 takes about 6.7 seconds. A change to vehHelicopterMaxAccel shifts braking too, and 0 means
// no deceleration.
const dvar_s* vehHelicopterDecelerationFwd;
// Defaults to 1.0, twice the forward fraction, so sideways drift dies out at the full 45 MPH per
// second and sooner than forward motion.
const dvar_s* vehHelicopterDecelerationSide;
const dvar_s* vehHelicopterInvertUpDown;
const dvar_s* vehHelicopterYawOnLeftStick;
const dvar_s* vehHelicopterTiltSpeed;
// The lower limit is 0.01, where the other tilt sources accept 0. Tilt from acceleration can thus
// be made negligible but not switched off entirely.
const dvar_s* vehHelicopterTiltFromAcceleration;
const dvar_s* vehHelicopterTiltFromDeceleration;
const dvar_s* vehHelicopterTiltFromVelocity;
// Starts at 0, so stick deflection adds no tilt of its own by default. The lean then comes from
// acceleration, deceleration and velocity.
const dvar_s* vehHelicopterTiltFromControllerAxes;
const dvar_s* vehHelicopterTiltFromFwdAndYaw;
// A fraction of the top speed: 1.0 puts the full effect at 150 MPH and 0.5 would put it at 75. It
// has nothing to shape while vehHelicopterTiltFromFwdAndYaw is 0, which is the default.
const dvar_s* vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt;
const dvar_s* vehHelicopterJitterJerkyness;
const dvar_s* vehHelicopterHeadSwayDontSwayTheTurret;
// The lower limit of 0.0001 keeps the value positive, as it does for vehHelicopterJitterJerkyness,
// so neither can be set to exactly 0.
const dvar_s* vehHelicopterTiltMomentum;
const dvar_s* vehHudTargetSize;
// The four screen edges have separate buffers, so indicators can be kept clear of a HUD element on
// one side alone. The range runs from -10000 to 10000, so a reader has to allow for negative
// distances.
const dvar_s* vehHudTargetScreenEdgeClampBufferLeft;
const dvar_s* vehHudTargetScreenEdgeClampBufferRight;
const dvar_s* vehHudTargetScreenEdgeClampBufferTop;
const dvar_s* vehHudTargetScreenEdgeClampBufferBottom;
// Scales the cone's diameter, which starts as the player's height: for a height of 70, 1.7 gives
// 119 units at the player's position. Seen from twice as far, the same width fills about half the
// angle. At 0 the cone shrinks to nothing and the player is no longer avoided.
const dvar_s* turretPlayerAvoidScale;
const dvar_s* debug_ai_supplement;
const dvar_s* debug_triggers;
// Zero has a special role as the off switch for banzai charges. A reader has to keep that meaning
// if the test against the distance is rewritten.
const dvar_s* g_banzai_max_target_distance;
// Runs from the screen edge towards the centre: 0.2 leaves a border one fifth of that distance
// wide in which a banzai doesn't charge the local player. Raising it makes charges rarer, up to
// none at 1.
const dvar_s* g_banzai_player_fov_buffer;
const dvar_s* g_banzai_flank_attack;
const dvar_s* vesmerCheat;
const dvar_s* g_debugDamage;
// Takes -3 to 6, so negative numbers are valid modes. A reader that tests for a value above 0
// would pass over -1, -2 and -3.
const dvar_s* g_debugBullets;
const dvar_s* g_vehicleDrawPath;
const dvar_s* g_vehicleDebug;
const dvar_s* g_vehicleTexScrollScale;
// A fraction despite the word percentage in its text: at 0.1 a blast worth 100 costs the gunner
// 10. No upper limit holds it at 1, so a value of 2 would double the damage.
const dvar_s* vehGunnerSplashDamage;
const dvar_s* g_vehiclePlaneCurveTime;
const dvar_s* g_listEntity;
const dvar_s* g_entinfo;
// Starts at index 1, "AI only". Vehicles are therefore left out of the entity display until this
// is changed, even when g_entinfo is set to show all entities.
const dvar_s* g_entinfo_type;
// Starts at index 1, "brief", not at the full text. Index 0 selects "all".
const dvar_s* g_entinfo_AItext;
const dvar_s* g_entinfo_maxdist;
const dvar_s* g_entinfo_scale;
const dvar_s* g_drawEntBBoxes;
const dvar_s* g_drawGrenadeHints;
const dvar_s* g_deathDelay;
const dvar_s* ai_showNodes;
// Has an effect while ai_showNodes is nonzero. At the default of 384, nodes farther from the
// camera stay hidden, so an area that seems empty may just be out of range.
const dvar_s* ai_showNodesDist;
const dvar_s* ai_showNearestNode;
const dvar_s* ai_showFriendlyChains;
const dvar_s* ai_showVisData;
const dvar_s* ai_showVisDataDist;
const dvar_s* ai_debugCoverEntityNum;
// Turns the bad places system itself on or off, while ai_showBadPlaces merely draws it. It sits
// among the debug rows but changes how AI behaves.
const dvar_s* ai_enableBadPlaces;
const dvar_s* ai_showBadPlaces;
const dvar_s* ai_showDodge;
const dvar_s* ai_debugMayMove;
const dvar_s* ai_showPotentialThreatDir;
// Holds an index into ai_moveOrientModeNames. The default of 0 is "invalid", so a reader has to
// take it as no forced mode rather than as an orientation to apply.
const dvar_s* ai_moveOrientMode;
const dvar_s* ai_showSuppression;
// The default of 512 is double the 256 of ai_eventDistFootstepLite. The ratio is what makes light
// steps harder to notice, so scale both when tuning footsteps.
const dvar_s* ai_eventDistFootstep;
const dvar_s* ai_eventDistFootstepLite;
const dvar_s* ai_eventDistNewEnemy;
const dvar_s* ai_eventDistPain;
const dvar_s* ai_eventDistDeath;
const dvar_s* ai_eventDistExplosion;
const dvar_s* ai_eventDistGrenadePing;
const dvar_s* ai_eventDistProjPing;
// The farthest reaching of the event distances: 2048 is sixteen times the 128 of a silenced shot.
// An AI 500 units away is thus within range of the plain shot and out of range of the silenced
// one.
const dvar_s* ai_eventDistGunShot;
const dvar_s* ai_eventDistSilencedShot;
// The shortest event distance, at 96 units. It is separate from the gunshot distance, so a passing
// bullet and the shot that fired it can alert different AIs.
const dvar_s* ai_eventDistBullet;
const dvar_s* ai_eventDistProjImpact;
const dvar_s* ai_eventDistBadPlace;
const dvar_s* ai_showPaths;
const dvar_s* ai_debugFindPath;
const dvar_s* ai_debugFindPathDirect;
const dvar_s* ai_debugFindPathWidth;
const dvar_s* ai_debugFindPathLock;
// Accepts 0 to 1023 and starts at 0, while the other entity selectors here start at -1. Code
// copied from one of those can't use its -1 test with this value.
const dvar_s* ai_debugAnimDeltas;
const dvar_s* ai_debugGrenadeFailSafe;
// In degrees, limited to 180. If the arc is centred on a direction, the default of 150 reaches 75
// degrees to either side of it.
const dvar_s* ai_debugGrenadeHintArc;
const dvar_s* ai_ShowCanshootChecks;
const dvar_s* ai_badPathSpam;
const dvar_s* ai_debugCoverSelection;
const dvar_s* ai_showClaimedNode;
const dvar_s* ai_debugThreatSelection;
const dvar_s* ai_debugMeleeAttackSpots;
const dvar_s* ai_debugAccuracy;
// The lower limit of 10 keeps the speed away from zero, so a ratio is defined: a player moving
// sideways at 125 is at 125 / 250 = 0.5 of the speed at which accuracy reaches 0.
const dvar_s* ai_accu_player_lateral_speed;
const dvar_s* ai_debugClaimedNodes;
const dvar_s* ai_showRegion;
const dvar_s* ai_showVolume;
const dvar_s* ai_debugEntIndex;
const dvar_s* g_no_script_spam;
const dvar_s* g_dumpAnims;
const dvar_s* g_dumpAnimsNetwork;
const dvar_s* g_dumpAnimsCommands;
const dvar_s* g_dumpAnimsReduceSpam;
const dvar_s* g_aiEventDump;
const dvar_s* g_earthquakeEnable;
// In milliseconds: 150 allows at most about 6.7 updates a second for an entity. A larger value
// saves work and makes changes of sound follow movement more slowly.
const dvar_s* g_enteqDelay;
const dvar_s* g_enteqEnable;
// Has no use until g_enteqEnable is turned on, and that switch starts false. With it on, entities
// farther away than 4000 units are the ones affected, not the near ones.
const dvar_s* g_enteqDist;
const dvar_s* pickupPrints;
const dvar_s* ik_distanceCull;
// Applies while ik_distanceCull is true. The limit of 9999 means IK can't be stretched to any
// distance through this value, so turn the cull off for that.
const dvar_s* ik_distanceCullDist;

// The position of a name is the stored value: 0 is both on the thumbstick, 1 yaw on the bumpers, 2
// altitude on the bumpers. Reordering the names changes what a saved number means. The row passes
// no count, so the closing null marks the end and has to stay last.
static const char* vehHelicopterYawAltitudeControlsNames[] = {
    "Altitude and yaw are both controlled by the thumbstick",
    "Altitude: thumbstick         Yaw: bumper buttons", "Altitude: bumper buttons     Yaw: thumbstick",
    nullptr};
// Indexes run from 0, "off", to 7, the animation tree, so a nonzero value means some display is
// on. Add a new mode before the null and after the last name, so that the existing numbers keep
// their meaning.
static const char* g_entinfoNames[] = {"off",
                                       "all ents / draw lines / draw info",
                                       "selected ent / draw lines / draw info",
                                       "selected ent / draw info",
                                       "all ents / draw goal lines and radii",
                                       "selected ent / draw goal lines and radii",
                                       "script models considered for network",
                                       "selected ent / animation tree",
                                       nullptr};
// The default in the row is 1, so the order matters here as well: putting a new name in front of
// "AI only" would silently change what is shown at start.
static const char* g_entinfo_typeNames[] = {"all", "AI only", "vehicle only", nullptr};
static const char* g_entinfo_AItextNames[] = {"all", "brief", "combat", "movement", "state", nullptr};
// The first two entries aren't directions: 0 is "invalid" and 1 "dont_change". The real modes run
// from 2, "motion", to 6, "goal", and code that uses the numbers depends on this order.
static const char* ai_moveOrientModeNames[] = {
    "invalid", "dont_change", "motion", "enemy", "enemy_or_motion", "enemy_or_motion_sidestep",
    "goal",    nullptr};

// Gameplay rows, with the default ahead of the limits: g_gravity reads 800 by default, 1 at least,
// FLT_MAX at most. The row type has to match how the global is read. The rows for
// shoot_npc_min_dist, shoot_npc_max_dist and hud_drawHUD pass null for the address, so they have
// no pointer here and have to be found by name. Keep a default inside its limits when changing
// either.
static const DvarTableRow s_serverDemoDvars[] = {
    Dvar_StringRow(&gamename, "gamename", "Brandvell: Ulvaren", 0x2044, "The name of the game"),
    Dvar_StringRow(&gamedate, "gamedate", "Sep 28 2008", 0x2040, "The date compiled"),
    Dvar_StringRow(&g_sv_mapname, "sv_mapname", "", 0x2044, "The current map name"),
    Dvar_StringRow(&ui_campaign, "ui_campaign", "american", 0x1000, "The current campaign"),
    Dvar_FloatRow(&compassMaxRange, "compassMaxRange", 3500.0f, 0.0f, FLT_MAX, 0x1000,
                  "The maximum range from the player that objects will show on the compass"),
    Dvar_IntRow(&g_reloading, "g_reloading", 0, 0, 4, 0x40, "True if the game is reloading"),
    Dvar_IntRow(&g_player_maxhealth, "g_player_maxhealth", 100, 10, 2000, 0x2000, "Player's maximum health"),
    Dvar_FloatRow(&player_damageMultiplier, "player_damageMultiplier", 1.0f, 0.0f, 1000.0f, 0x3080,
                  "Player damage is scaled by this amount; used by script for setting difficulty level"),
    Dvar_FloatRow(
        &player_radiusDamageMultiplier, "player_radiusDamageMultiplier", 1.0f, 0.0f, 1000.0f, 0x3080,
        "Radius damage to the player is scaled by this amount; used by script for setting difficulty level"),
    Dvar_FloatRow(
        &player_meleeDamageMultiplier, "player_meleeDamageMultiplier", 1.0f, 0.0f, 1000.0f, 0x3080,
        "Melee damage to the player is scaled by this amount; used by script for setting difficulty level"),
    Dvar_FloatRow(&player_maxGrenadeCatchHeight, "player_maxGrenadeCatchHeight", 80.0f, 0.0f, 200.0f, 0x3080,
                  "The maximum height difference from grenade to player viewheight at which the player can "
                  "catch a grenade"),
    Dvar_FloatRow(&player_throwbackInnerRadius, "player_throwbackInnerRadius", 72.0f, 0.0f, FLT_MAX, 0x3080,
                  "The radius to a live grenade player must be within initially to do a throwback"),
    Dvar_FloatRow(
        &player_throwbackOuterRadius, "player_throwbackOuterRadius", 192.0f, 0.0f, FLT_MAX, 0x3080,
        "The radius player is allow to throwback a grenade once the player has been in the inner radius"),
    Dvar_FloatRow(
        &g_minGrenadeDamageSpeed, "g_minGrenadeDamageSpeed", 400.0f, 0.0f, FLT_MAX, 0x3080,
        "Minimum speed at which getting hit be a grenade will do damage (not the grenade explosion damage)"),
    Dvar_IntRow(&g_speed, "g_speed", 190, INT_MIN, INT_MAX, 0x3000, "Maximum player speed"),
    Dvar_FloatRow(&g_gravity, "g_gravity", 800.0f, 1.0f, FLT_MAX, 0x2000,
                  "Gravity in inches per second per second"),
    Dvar_FloatRow(&g_knockback, "g_knockback", 1000.0f, -FLT_MAX, FLT_MAX, 0x2000,
                  "Maximum player knockback"),
    Dvar_BoolRow(&bullet_penetrationEnabled, "bullet_penetrationEnabled", false, 0x2080,
                 "Enable/Disable bullet penetration."),
    Dvar_BoolRow(&credits_load, "credits_load", false, 0x4000, "whether the credits are loading"),
    Dvar_BoolRow(&credits_frommenu, "credits_frommenu", false, 0x4000,
                 "whether the credits were started from the main menu"),
    Dvar_IntRow(&g_debugaccuracy, "g_debugaccuracy", 0, 0, 1, 0x80,
                "If 1, display which accuracy files are being loaded."),
    Dvar_BoolRow(&g_ai, "g_ai", true, 0x2080, "Enable AI"),
    Dvar_BoolRow(&g_spawnai, "g_spawnai", true, 0x20a0, "Enable AI spawning"),
    Dvar_IntRow(&ai_corpseCount, "ai_corpseCount", 16, 0, 16, 0x2000, "Maximum number of AI corpses"),
    Dvar_BoolRow(&ai_noDodge, "ai_noDodge", false, 0x2080, "AI won't dodge to the side"),
    Dvar_FloatRow(
        &ai_pathMomentum, "ai_pathMomentum", 0.78f, 0.0f, 0.9f, 0x2080,
        "Momentum factor for continuing motion in previous direction. 0 for no momentum carry over"),
    Dvar_FloatRow(&ai_pathNegotiationOverlapCost, "ai_pathNegotiationOverlapCost", 300.0f, 0.0f, 1000.0f,
                  0x2080,
                  "The distance AI would travel around to avoid going to a negotiation being used. "
                  "Multiplied by number of users of the negotiation"),
    Dvar_FloatRow(&ai_playerADS_LOSRange, "ai_playerADS_LOSRange", 150.0f, 0.0f, 500.0f, 0x2080,
                  "Friendly AI will not get in front of player in ADS pointing at enemy"),
    Dvar_FloatRow(&ai_playerLOSRange, "ai_playerLOSRange", 150.0f, 0.0f, 500.0f, 0x2080,
                  "Friendly AI will try not to claim cover nodes in this range of player's line of sight. "
                  "They will also try not to get in front of player throwing grenade in this range."),
    Dvar_FloatRow(&ai_playerLOSHalfWidth, "ai_playerLOSHalfWidth", 15.0f, 0.0f, 100.0f, 0x2080,
                  "Friendly AI will try not to claim cover nodes in this width of player's line of sight"),
    Dvar_IntRow(&ai_playerLOSMinTime, "ai_playerLOSMinTime", 1500, 0, INT_MAX, 0x2080,
                "Player line of sight effect will take effect after player is almost stationary for this "
                "time (millisec)"),
    Dvar_IntRow(&ai_playerADSTargetTime, "ai_playerADSTargetTime", 10000, 0, INT_MAX, 0x2080,
                "Duration which the AI will not step in front of the player ADS'ing at a target (millisec)"),
    Dvar_BoolRow(&ai_debugPlayerLOS, "ai_debugPlayerLOS", false, 0x80,
                 "Debug information for AI staying out of player LOS"),
    Dvar_BoolRow(&ai_friendlySuppression, "ai_friendlySuppression", true, 0x3080,
                 "Whether AI fire will suppression teammates or not."),
    Dvar_FloatRow(&ai_friendlySuppressionDist, "ai_friendlySuppressionDist", 128.0f, 0.0f, 2048.0f, 0x3080,
                  "Max distance at which AI suppress teammates"),
    Dvar_IntRow(&ai_friendlyFireBlockDuration, "ai_friendlyFireBlockDuration", 2000, 0, INT_MAX, 0x3080,
                "Friendly fire movement block duration"),
    Dvar_FloatRow(&ai_playerNearAccuracy, "ai_playerNearAccuracy", 0.5f, 0.0f, 1.0f, 0x2000,
                  "Accuracy for an AI near to a player"),
    Dvar_FloatRow(&ai_playerNearRange, "ai_playerNearRange", 800.0f, 0.0f, FLT_MAX, 0x2000,
                  "Maximum range for AI to use 'near' accuracy"),
    Dvar_FloatRow(&ai_playerFarAccuracy, "ai_playerFarAccuracy", 0.1f, 0.0f, 1.0f, 0x2000,
                  "Accuracy for AI far away from the player"),
    Dvar_FloatRow(&ai_playerFarRange, "ai_playerFarRange", 2000.0f, 0.0f, FLT_MAX, 0x2000,
                  "Minimum range for AI to use 'far' accuracy"),
    Dvar_IntRow(&ai_threatUpdateInterval, "ai_threatUpdateInterval", 500, 0, INT_MAX, 0x2080,
                "AI target threat update interval in milliseconds"),
    Dvar_FloatRow(&ai_foliageSeeThroughDist, "ai_foliageSeeThroughDist", 128.0f, 0.0f, FLT_MAX, 0x3080,
                  "Maximum distance AI ignore foliage for sight trace to targets"),
    Dvar_IntRow(&ai_exposedSet2Probability, "ai_exposedSet2Probability", 70, 0, 100, 0x1080,
                "Probability that AI with SMG will select exposed2 set"),
    Dvar_FloatRow(&ai_coverScore_coverType, "ai_coverScore_coverType", 2.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on concelament vs. cover nodes"),
    Dvar_FloatRow(&ai_coverScore_distance, "ai_coverScore_distance", 16.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on distance to node"),
    Dvar_FloatRow(&ai_coverScore_engagement, "ai_coverScore_engagement", 4.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on engagement distance to enemy"),
    Dvar_FloatRow(&ai_coverScore_nodeAngle, "ai_coverScore_nodeAngle", 4.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on node angles to enemy"),
    Dvar_FloatRow(&ai_coverScore_playerLos, "ai_coverScore_playerLos", 8.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on blocking the player's LOS"),
    Dvar_FloatRow(&ai_coverScore_priority, "ai_coverScore_priority", 8.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on node priority flag"),
    Dvar_FloatRow(&ai_coverScore_targetDir, "ai_coverScore_targetDir", 4.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on direction to enemy"),
    Dvar_FloatRow(&ai_coverScore_visibility, "ai_coverScore_visibility", 8.0f, 0.0f, FLT_MAX, 0x2080,
                  "Cover node score used when weighting based on visibilty to enemy node"),
    Dvar_IntRow(&ai_visibility_limiter_min, "ai_visibility_limiter_min", 3, 1, INT_MAX, 0x2000,
                "Min skippable frames between visibility checks"),
    Dvar_IntRow(&ai_visibility_limiter_max, "ai_visibility_limiter_max", 6, 1, INT_MAX, 0x2000,
                "Max skippable frames between visibility checks"),
    Dvar_FloatRow(&ai_visibility_limiter_min_dist, "ai_visibility_limiter_min_dist", 480.0f, 1.0f, FLT_MAX,
                  0x2000,
                  "Min distance for lerping between ai_visibility_limiter_min and ai_visibility_limiter_max"),
    Dvar_FloatRow(&ai_visibility_limiter_max_dist, "ai_visibility_limiter_max_dist", 2400.0f, 1.0f, FLT_MAX,
                  0x2000,
                  "Max distance for lerping between ai_visibility_limiter_min and ai_visibility_limiter_max"),
    Dvar_IntRow(&ai_eyeinfo_max_updates, "ai_eyeinfo_max_updates", 4, 0, INT_MAX, 0x2000,
                "Maximum number of eye position/orientation updates allowed per frame"),
    Dvar_FloatRow(nullptr, "shoot_npc_min_dist", 480.0f, -1.0f, FLT_MAX, 0x2000,
                  "Distance until which NPCs always shoot real bullets at other NPCs (-1 to disable)"),
    Dvar_FloatRow(nullptr, "shoot_npc_max_dist", 1440.0f, 0.0f, FLT_MAX, 0x2000,
                  "Distance beyond which NPCs always shoot blanks at other NPCs"),
    Dvar_FloatRow(&ai_accuracyDistScale, "ai_accuracyDistScale", 1.0f, FLT_MIN, FLT_MAX, 0x3080,
                  "Distance scale for AI accuracy calculations. Higher = less accurate"),
    Dvar_IntRow(&g_playerTrailTime, "g_playerTrailTime", 500, 0, INT_MAX, 0x2080,
                "Time for player 'trail' for AI missing"),
    Dvar_IntRow(&g_playerRespawnTime, "g_playerRespawnTime", 0, 0, 20000, 0x0,
                "Time for player to respawn in milliseconds"),
    Dvar_BoolRow(&ai_disableSpawn, "ai_disableSpawn", false, 0x2080, "Do not spawn AI"),
    Dvar_FloatRow(&g_changelevel_time, "g_changelevel_time", 4.0f, 0.0f, FLT_MAX, 0x2000,
                  "Time for change level fade out"),
    Dvar_BoolRow(&g_debugLocDamage, "g_debugLocDamage", false, 0x2080,
                 "Display locational damage debug information"),
    Dvar_IntRow(&g_debugLocDamageEntity, "g_debugLocDamageEntity", -1, -1, 1023, 0x80,
                "Write animation commands debug info for this entity"),
    Dvar_FloatRow(&g_friendlyNameDist, "g_friendlyNameDist", 15000.0f, 0.0f, 15000.0f, 0x3080,
                  "Maximum distance at which a friendly name shows when the crosshairs is over them"),
    Dvar_FloatRow(
        &g_friendlyfireDist, "g_friendlyfireDist", 850.0f, 0.0f, 15000.0f, 0x3080,
        "Maximum distance at which the player channot shoot while the crosshair is over a friendly"),
    Dvar_BoolRow(&melee_debug, "melee_debug", false, 0x80, "Turn on debug lines for melee traces"),
    Dvar_BoolRow(&radius_damage_debug, "radius_damage_debug", false, 0x80,
                 "Turn on debug lines for radius damage traces"),
    Dvar_IntRow(&g_useholdtime, "g_useholdtime", 250, 0, INT_MAX, 0x2000,
                "The time to hold down the 'use' button to activate a 'use' command"),
    Dvar_IntRow(&player_deathInvulnerableTime, "player_deathInvulnerableTime", 1000, 0, INT_MAX, 0x3080,
                "The time that the player is invulnerable before dying"),
    Dvar_BoolRow(&player_deathInvulnerableToMelee, "player_deathInvulnerableToMelee", false, 0x2080,
                 "The player is invulnerable to melee attacks during death invulnerability"),
    Dvar_BoolRow(&player_deathInvulnerableToProjectile, "player_deathInvulnerableToProjectile", true, 0x2080,
                 "The player is invulnerable to projectile attacks during death invulnerability"),
    Dvar_BoolRow(nullptr, "hud_drawHUD", true, 0x1000, "Draw the HUD. Controlled from non-UI script"),
    Dvar_FloatRow(&vehHelicopterMaxSpeed, "vehHelicopterMaxSpeed", 150.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum horizontal speed of the player helicopter (in MPH)"),
    Dvar_FloatRow(&vehHelicopterMaxSpeedVertical, "vehHelicopterMaxSpeedVertical", 65.0f, 0.01f, FLT_MAX,
                  0x80, "Maximum vertical speed of the player helicopter (in MPH)"),
    Dvar_FloatRow(&vehHelicopterMaxAccel, "vehHelicopterMaxAccel", 45.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum horizontal acceleration of the player helicopter (in MPH per second)"),
    Dvar_FloatRow(&vehHelicopterMaxAccelVertical, "vehHelicopterMaxAccelVertical", 30.0f, 0.01f, FLT_MAX,
                  0x80, "Maximum vertical acceleration of the player helicopter (in MPH per second)"),
    Dvar_FloatRow(&vehHelicopterMaxYawRate, "vehHelicopterMaxYawRate", 120.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum yaw speed of the player helicopter"),
    Dvar_FloatRow(&vehHelicopterMaxYawAccel, "vehHelicopterMaxYawAccel", 90.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum yaw acceleration of the player helicopter"),
    Dvar_FloatRow(&vehHelicopterMaxPitch, "vehHelicopterMaxPitch", 10.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum pitch of the player helicopter"),
    Dvar_FloatRow(&vehHelicopterMaxRoll, "vehHelicopterMaxRoll", 35.0f, 0.01f, FLT_MAX, 0x80,
                  "Maximum roll of the player helicopter"),
    Dvar_FloatRow(&vehHelicopterLookaheadTime, "vehHelicopterLookaheadTime", 1.0f, 0.01f, FLT_MAX, 0x80,
                  "How far ahead (in seconds) the player helicopter looks ahead, to avoid hard collisions.  "
                  "(Like driving down the highway, you should keep 2 seconds distance between you and the "
                  "vehicle in front of you)"),
    Dvar_FloatRow(&vehHelicopterHoverSpeedThreshold, "vehHelicopterHoverSpeedThreshold", 400.0f, 0.01f,
                  FLT_MAX, 0x80,
                  "The speed below which the player helicopter begins to jitter the tilt, for hovering"),
    Dvar_FloatRow(&vehHelicopterRightStickDeadzone, "vehHelicopterRightStickDeadzone", 0.3f, 0.01f, 1.0f,
                  0x80,
                  "Dead-zone for the axes of the right thumbstick.  This helps to better control the two "
                  "axes separately."),
    Dvar_FloatRow(&vehHelicopterStrafeDeadzone, "vehHelicopterStrafeDeadzone", 0.3f, 0.01f, 1.0f, 0x80,
                  "Dead-zone so that you can fly straight forward easily without accidentally strafing (and "
                  "thus rolling)."),
    Dvar_BoolRow(&vehHelicopterScaleMovement, "vehHelicopterScaleMovement", true, 0x80,
                 "Scales down the smaller of the left stick axes."),
    Dvar_EnumRow(&vehHelicopterYawAltitudeControls, "vehHelicopterYawAltitudeControls",
                 vehHelicopterYawAltitudeControlsNames, 0, 0x0, "Determines how to control yaw and altitude"),
    Dvar_BoolRow(&vehHelicopterSoftCollisions, "vehHelicopterSoftCollisions", false, 0x80,
                 "Player helicopters have soft collisions (slow down before they collide)."),
    Dvar_FloatRow(&vehHelicopterDecelerationFwd, "vehHelicopterDecelerationFwd", 0.5f, 0.0f, FLT_MAX, 0x80,
                  "Set the deceleration of the player helicopter (as a fraction of acceleration) in the "
                  "direction the chopper is facing.  So 1.0 makes it equal to the acceleration."),
    Dvar_FloatRow(&vehHelicopterDecelerationSide, "vehHelicopterDecelerationSide", 1.0f, 0.0f, FLT_MAX, 0x80,
                  "Set the side-to-side deceleration of the player helicopter (as a fraction of "
                  "acceleration).  So 1.0 makes it equal to the acceleration."),
    Dvar_BoolRow(&vehHelicopterInvertUpDown, "vehHelicopterInvertUpDown", false, 0x80,
                 "Invert the altitude control on the player helicopter."),
    Dvar_FloatRow(&vehHelicopterYawOnLeftStick, "vehHelicopterYawOnLeftStick", 5.0f, 0.0f, FLT_MAX, 0x80,
                  "The yaw speed created by the left stick when pushing the stick diagonally (e.g., moving "
                  "forward and strafing slightly)."),
    Dvar_FloatRow(&vehHelicopterTiltSpeed, "vehHelicopterTiltSpeed", 1.2f, 0.01f, FLT_MAX, 0x80,
                  "The rate at which the player helicopter's tilt responds"),
    Dvar_FloatRow(&vehHelicopterTiltFromAcceleration, "vehHelicopterTiltFromAcceleration", 2.0f, 0.01f,
                  FLT_MAX, 0x80, "The amount of tilt caused by acceleration"),
    Dvar_FloatRow(&vehHelicopterTiltFromDeceleration, "vehHelicopterTiltFromDeceleration", 2.0f, 0.0f,
                  FLT_MAX, 0x80, "The amount of tilt caused by deceleration"),
    Dvar_FloatRow(&vehHelicopterTiltFromVelocity, "vehHelicopterTiltFromVelocity", 1.0f, 0.0f, FLT_MAX, 0x80,
                  "The amount of tilt caused by the current velocity"),
    Dvar_FloatRow(&vehHelicopterTiltFromControllerAxes, "vehHelicopterTiltFromControllerAxes", 0.0f, 0.0f,
                  FLT_MAX, 0x80,
                  "The amount of tilt caused by the desired velocity (i.e., the amount of controller stick "
                  "deflection)"),
    Dvar_FloatRow(&vehHelicopterTiltFromFwdAndYaw, "vehHelicopterTiltFromFwdAndYaw", 0.0f, 0.0f, FLT_MAX,
                  0x80, "The amount of roll caused by yawing while moving forward."),
    Dvar_FloatRow(&vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt, "vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt",
                  1.0f, 0.0f, FLT_MAX, 0x80,
                  "The forward speed (as a fraction of top speed) at which the tilt due to yaw reaches is "
                  "maximum value."),
    Dvar_FloatRow(&vehHelicopterJitterJerkyness, "vehHelicopterJitterJerkyness", 0.3f, 0.0001f, FLT_MAX, 0x0,
                  "Specifies how jerky the tilt jitter should be"),
    Dvar_BoolRow(&vehHelicopterHeadSwayDontSwayTheTurret, "vehHelicopterHeadSwayDontSwayTheTurret", true, 0x0,
                 "If set, the turret will not fire through the crosshairs, but straight ahead of the "
                 "vehicle, when the player is not freelooking."),
    Dvar_FloatRow(&vehHelicopterTiltMomentum, "vehHelicopterTiltMomentum", 0.4f, 0.0001f, FLT_MAX, 0x80,
                  "The amount of rotational momentum the helicopter has with regards to tilting."),
    Dvar_FloatRow(&vehHudTargetSize, "vehHudTargetSize", 30.0f, 0.01f, 10000.0f, 0x1000,
                  "The width of the enemy target indicator on the hud."),
    Dvar_FloatRow(&vehHudTargetScreenEdgeClampBufferLeft, "vehHudTargetScreenEdgeClampBufferLeft", 0.0f,
                  -10000.0f, 10000.0f, 0x1000,
                  "The distance from the edge of the screen at which the enemy targets clamp."),
    Dvar_FloatRow(&vehHudTargetScreenEdgeClampBufferRight, "vehHudTargetScreenEdgeClampBufferRight", 0.0f,
                  -10000.0f, 10000.0f, 0x1000,
                  "The distance from the edge of the screen at which the enemy targets clamp."),
    Dvar_FloatRow(&vehHudTargetScreenEdgeClampBufferTop, "vehHudTargetScreenEdgeClampBufferTop", 0.0f,
                  -10000.0f, 10000.0f, 0x1000,
                  "The distance from the edge of the screen at which the enemy targets clamp."),
    Dvar_FloatRow(&vehHudTargetScreenEdgeClampBufferBottom, "vehHudTargetScreenEdgeClampBufferBottom", 0.0f,
                  -10000.0f, 10000.0f, 0x1000,
                  "The distance from the edge of the screen at which the enemy targets clamp."),
    Dvar_FloatRow(
        &turretPlayerAvoidScale, "turretPlayerAvoidScale", 1.7f, 0.0f, FLT_MAX, 0x80,
        "Auto turrets will try to avoid the player.  They will not choose a target that is within a cone "
        "around the player.  The diameter of the cone is the player's height, so the cone is smaller, the "
        "farther the player is from the turret.  Use this dvar to scale the cone size."),
    Dvar_BoolRow(&debug_ai_supplement, "debug_ai_supplement", false, 0x4000, "Debug AI Supplements."),
    Dvar_BoolRow(&debug_triggers, "debug_triggers", false, 0x4000,
                 "Debug Triggers, prints out all the triggers the first time they are hit."),
    Dvar_FloatRow(&g_banzai_max_target_distance, "g_banzai_max_target_distance", 1000.0f, 0.0f, 10000.0f,
                  0x80,
                  "The maximum distance from a banzai attacker its enemy can be for the banzai to consider "
                  "charging it. Set this to zero, and it will never banzai attack."),
    Dvar_FloatRow(&g_banzai_player_fov_buffer, "g_banzai_player_fov_buffer", 0.2f, 0.0f, 1.0f, 0x80,
                  "The fraction of the distance from the edge to center of the screen that defines the "
                  "border outside of which a banzai will not charge the local player. 0 means any banzai on "
                  "the screen can charge. 1 means no banzai will charge the player. "),
    Dvar_BoolRow(&g_banzai_flank_attack, "g_banzai_flank_attack", false, 0x80,
                 "Turns on the incomplete AI vs. AI banzai melee non-frontal attacks. "),
};

// Kept apart from the main table because these rows are registered after the missile, dynamic
// entity and BG variables. Moving them into s_serverDemoDvars would change the registration order.
// scr_dof_enable has no global, so its readers need the name.
static const DvarTableRow s_serverDemoLateDvars[] = {
    Dvar_BoolRow(&vesmerCheat, "vesmerCheat", false, 0x1080, ""),
    Dvar_BoolRow(nullptr, "scr_dof_enable", true, 0x3080, "enable dof"),
};

// Registered after the whole gameplay set, with sv_cheats in front. Not just displays live here:
// the ai_eventDist values, g_deathDelay, ai_enableBadPlaces and vehGunnerSplashDamage affect play,
// so leaving this table out would leave their pointers null for code that reads them.
static const DvarTableRow s_debugDvars[] = {
    Dvar_BoolRow(&sv_cheats, "sv_cheats", true, 0x0,
                 "Turn on cheats: do not access directly - access through CheatsOk for server demo"),
    Dvar_BoolRow(&g_debugDamage, "g_debugDamage", false, 0x80, "Turn on debug information for damage"),
    Dvar_IntRow(&g_debugBullets, "g_debugBullets", 0, -3, 6, 0x80, "Turn on debug information for bullets"),
    Dvar_StringRow(&g_vehicleDrawPath, "g_vehicleDrawPath", "", 0x80,
                   "Turn on debug information for vehicle paths"),
    Dvar_BoolRow(&g_vehicleDebug, "g_vehicleDebug", false, 0x80, "Turn on debug information for vehicles"),
    Dvar_FloatRow(&g_vehicleTexScrollScale, "g_vehicleTexScrollScale", 0.0f, 0.0f, 100.0f, 0x80,
                  "Scale vehicle texture scroll scale by this amount (debug only)"),
    Dvar_FloatRow(&vehGunnerSplashDamage, "vehGunnerSplashDamage", 0.1f, 0.0f, FLT_MAX, 0x80,
                  "Percentage of projectile and grenade splash damage that vehicle gunners take."),
    Dvar_FloatRow(&g_vehiclePlaneCurveTime, "g_vehiclePlaneCurveTime", 1.5f, 0.0f, FLT_MAX, 0x80,
                  "Time between start and end nodes for curves [used in AI planes on curves]"),
    Dvar_BoolRow(&g_listEntity, "g_listEntity", false, 0x0, "list all of the current entities"),
    Dvar_EnumRow(&g_entinfo, "g_entinfo", g_entinfoNames, 0, 0x80, "Display entity information"),
    Dvar_EnumRow(&g_entinfo_type, "g_entinfo_type", g_entinfo_typeNames, 1, 0x80,
                 "Type of entities to display information"),
    Dvar_EnumRow(&g_entinfo_AItext, "g_entinfo_AItext", g_entinfo_AItextNames, 1, 0x80,
                 "Type of text information for AI entinfo"),
    Dvar_FloatRow(&g_entinfo_maxdist, "g_entinfo_maxdist", 2048.0f, 0.0f, FLT_MAX, 0x80,
                  "Maximum distance of an entity from the camera at which to show entity information"),
    Dvar_FloatRow(&g_entinfo_scale, "g_entinfo_scale", 1.2f, 0.0f, 10.0f, 0x80,
                  "Scale of the entity information text"),
    Dvar_IntRow(&g_drawEntBBoxes, "g_drawEntBBoxes", 0, 0, 20, 0x80, "Draw entity bounding boxes"),
    Dvar_IntRow(&g_drawGrenadeHints, "g_drawGrenadeHints", 0, 0, INT_MAX, 0x80,
                "Draw debug information for grenades"),
    Dvar_IntRow(&g_deathDelay, "g_deathDelay", 4000, 0, INT_MAX, 0x0, "Delay a level restart on death"),
    Dvar_IntRow(&ai_showNodes, "ai_showNodes", 0, 0, 4, 0x80, "Show AI navigation node debug information"),
    Dvar_FloatRow(&ai_showNodesDist, "ai_showNodesDist", 384.0f, 0.0f, FLT_MAX, 0x80,
                  "Maximum distance from the camera at which AI nodes are shown"),
    Dvar_IntRow(&ai_showNearestNode, "ai_showNearestNode", 0, 0, 64, 0x80, "Show nodes closest to AI"),
    Dvar_IntRow(&ai_showFriendlyChains, "ai_showFriendlyChains", 0, 0, 2, 0x80,
                "Display debug information for friendly chains"),
    Dvar_IntRow(&ai_showVisData, "ai_showVisData", 0, 0, 2, 0x80,
                "Display debug information for visibility data"),
    Dvar_FloatRow(&ai_showVisDataDist, "ai_showVisDataDist", 1000.0f, 0.0f, FLT_MAX, 0x80,
                  "Maximum distance for visibility data debugging information to be shown"),
    Dvar_IntRow(&ai_debugCoverEntityNum, "ai_debugCoverEntityNum", -1, -1, 1023, 0x80,
                "Display debug info for cover"),
    Dvar_BoolRow(&ai_enableBadPlaces, "ai_enableBadPlaces", true, 0x0, "toggle badplaces system on/off"),
    Dvar_BoolRow(&ai_showBadPlaces, "ai_showBadPlaces", false, 0x80,
                 "Display debug information for 'bad places'"),
    Dvar_BoolRow(&ai_showDodge, "ai_showDodge", false, 0x80, "Display debug information for AI dodging"),
    Dvar_BoolRow(&ai_debugMayMove, "ai_debugMayMove", false, 0x80,
                 "Display debug information for AI 'may move' calculations"),
    Dvar_BoolRow(&ai_showPotentialThreatDir, "ai_showPotentialThreatDir", false, 0x80,
                 "Display AI potential threat direction"),
    Dvar_EnumRow(&ai_moveOrientMode, "ai_moveOrientMode", ai_moveOrientModeNames, 0, 0x80,
                 "Debug AI Orient Mode"),
    Dvar_IntRow(&ai_showSuppression, "ai_showSuppression", -1, -1, 1023, 0x80,
                "Draw the suppression planes for this entity"),
    Dvar_FloatRow(&ai_eventDistFootstep, "ai_eventDistFootstep", 512.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistFootstepLite, "ai_eventDistFootstepLite", 256.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistNewEnemy, "ai_eventDistNewEnemy", 1024.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistPain, "ai_eventDistPain", 512.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistDeath, "ai_eventDistDeath", 1024.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistExplosion, "ai_eventDistExplosion", 1024.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistGrenadePing, "ai_eventDistGrenadePing", 512.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistProjPing, "ai_eventDistProjPing", 128.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistGunShot, "ai_eventDistGunShot", 2048.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistSilencedShot, "ai_eventDistSilencedShot", 128.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistBullet, "ai_eventDistBullet", 96.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistProjImpact, "ai_eventDistProjImpact", 256.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_FloatRow(&ai_eventDistBadPlace, "ai_eventDistBadPlace", 256.0f, 0.0f, FLT_MAX, 0x3080,
                  "Distance used for AI event"),
    Dvar_IntRow(&ai_showPaths, "ai_showPaths", 0, 0, 2, 0x80, "Show AI navigation paths"),
    Dvar_IntRow(&ai_debugFindPath, "ai_debugFindPath", 0, 0, 5, 0x80,
                "Display AI 'find path' debugging information"),
    Dvar_BoolRow(&ai_debugFindPathDirect, "ai_debugFindPathDirect", false, 0x80,
                 "Display AI 'find direct path' debugging information"),
    Dvar_FloatRow(&ai_debugFindPathWidth, "ai_debugFindPathWidth", 0.0f, -FLT_MAX, FLT_MAX, 0x80,
                  "Display paths with the given width"),
    Dvar_BoolRow(&ai_debugFindPathLock, "ai_debugFindPathLock", false, 0x80, "Find path lock"),
    Dvar_IntRow(&ai_debugAnimDeltas, "ai_debugAnimDeltas", 0, 0, 1023, 0x80,
                "Display animation delta debug information"),
    Dvar_BoolRow(&ai_debugGrenadeFailSafe, "ai_debugGrenadeFailSafe", false, 0x80,
                 "Display grenade fail safe debug information"),
    Dvar_FloatRow(&ai_debugGrenadeHintArc, "ai_debugGrenadeHintArc", 150.0f, 0.0f, 180.0f, 0x80,
                  "Grenade hint arc in degrees"),
    Dvar_BoolRow(&ai_ShowCanshootChecks, "ai_ShowCanshootChecks", false, 0x0,
                 "Display debugging information for 'can shoot' checks"),
    Dvar_BoolRow(&ai_badPathSpam, "ai_badPathSpam", false, 0x0,
                 "Write debugging information for a bad AI paths"),
    Dvar_BoolRow(&ai_debugCoverSelection, "ai_debugCoverSelection", false, 0x80,
                 "Enable debugging information for cover selection"),
    Dvar_BoolRow(&ai_showClaimedNode, "ai_showClaimedNode", false, 0x80,
                 "Show claimed node debugging information"),
    Dvar_BoolRow(&ai_debugThreatSelection, "ai_debugThreatSelection", false, 0x80,
                 "Enable debugging information for threat selection"),
    Dvar_BoolRow(&ai_debugMeleeAttackSpots, "ai_debugMeleeAttackSpots", false, 0x80,
                 "Enable debugging information for melee attack spots"),
    Dvar_BoolRow(&ai_debugAccuracy, "ai_debugAccuracy", false, 0x80,
                 "Enable debugging information for accuracy"),
    Dvar_FloatRow(&ai_accu_player_lateral_speed, "ai_accu_player_lateral_speed", 250.0f, 10.0f, 10000.0f,
                  0x4000, "The max speed at which the player moves to cause the AI accuracy to go to 0"),
    Dvar_IntRow(&ai_debugClaimedNodes, "ai_debugClaimedNodes", 0, 0, 64, 0x80,
                "Enable debugging information claimed status of nodes"),
    Dvar_BoolRow(&ai_showRegion, "ai_showRegion", false, 0x80,
                 "Draw all the cover in a volume for debugging"),
    Dvar_IntRow(&ai_showVolume, "ai_showVolume", -1, -1, 1023, 0x80,
                "Draw the goal volume and fixed node safe volume for an AI"),
    Dvar_IntRow(&ai_debugEntIndex, "ai_debugEntIndex", -1, -1, 1023, 0x0,
                "Entity index of an entity to debug"),
    Dvar_BoolRow(&g_no_script_spam, "g_no_script_spam", false, 0x0, "Turn off script debugging information"),
    Dvar_IntRow(&g_dumpAnims, "g_dumpAnims", -1, -1, 1023, 0x80,
                "Write animation debug info for this entity"),
    Dvar_IntRow(&g_dumpAnimsNetwork, "g_dumpAnimsNetwork", -1, -1, 1023, 0x80,
                "Write animation commands debug info for this entity"),
    Dvar_IntRow(&g_dumpAnimsCommands, "g_dumpAnimsCommands", -1, -1, 1023, 0x80,
                "Write animation commands debug info for this entity"),
    Dvar_BoolRow(&g_dumpAnimsReduceSpam, "g_dumpAnimsReduceSpam", false, 0x80,
                 "Reduce the amount of debug anim info that is produced."),
    Dvar_IntRow(&g_aiEventDump, "g_aiEventDump", -1, -1, 1023, 0x80,
                "Print AI events happening for this entity"),
    Dvar_BoolRow(&g_earthquakeEnable, "g_earthquakeEnable", true, 0x80, "Enable camera shake"),
    Dvar_IntRow(&g_enteqDelay, "g_enteqDelay", 150, 0, INT_MAX, 0x80,
                "Minimum delay in (ms) beteewen entity eq updates"),
    Dvar_BoolRow(&g_enteqEnable, "g_enteqEnable", false, 0x1080, "Enable entity eq"),
    Dvar_FloatRow(&g_enteqDist, "g_enteqDist", 4000.0f, 0.0f, FLT_MAX, 0x80,
                  "Entity's greater than this distance away will have eq enabled"),
    Dvar_BoolRow(&pickupPrints, "pickupPrints", false, 0x80,
                 "Print a message to the game window when picking up ammo, etc."),
    Dvar_BoolRow(&ik_distanceCull, "ik_distanceCull", true, 0x80,
                 "Cull AI entities from using IK according to distance"),
    Dvar_FloatRow(&ik_distanceCullDist, "ik_distanceCullDist", 850.0f, 0.0f, 9999.0f, 0x80,
                  "Max Distance to use IK within"),
};

// Registers the gameplay part alone. sv_cheats isn't in it, being the first row of s_debugDvars,
// so nothing called from here can count on that global being set by this file yet.
void G_RegisterServerDemoDvars()
{
    // Comes first, so g_gravity, g_speed and the other gameplay values are registered before the
    // missile, dynamic entity and BG steps run.
    Dvar_RegisterTable(s_serverDemoDvars);
    G_RegisterMissileDvars();
    DynEntSv_RegisterDvars();
    BG_RegisterDvars();
    // Has to stay behind the three calls above it to keep the registration order. A variable that
    // must follow the BG ones belongs in this table, not in the first.
    Dvar_RegisterTable(s_serverDemoLateDvars);
}

// Runs as the second half of G_RegisterDvars. Its own table goes first, which puts sv_cheats ahead
// of the missile debug and coop variables.
void G_RegisterDebugDvars()
{
    Dvar_RegisterTable(s_debugDvars);
    G_RegisterMissileDebugDvars();
    // Coop variables come last of all, after both tables and the missile sets, so their
    // registration can look up any variable named in this file.
    G_RegisterCoopDvars();
}

// The entry point for the full set. Calling it once before game code reads the globals is enough,
// as the two halves together cover the three tables.
void G_RegisterDvars()
{
    // Goes before the debug half so that the gameplay variables keep the same order whether or not
    // the debug ones follow.
    G_RegisterServerDemoDvars();
    G_RegisterDebugDvars();
}
