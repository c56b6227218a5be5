// The actors' script methods: the lookup of the method table, the goal setters they share, and the
// methods of combat, cover, grenades, turrets and enemies that the table points at.
#pragma once

#include "ai/actor_local.h"
#include "script/scr_vm.h"

// The actor of the entity the method is called on; anything else is the object error "not an actor".
actor_s* Actor_Get(scr_entref_t entref);
void Actor_SetScriptGoalPos(actor_s* self, const float* pos, pathnode_t* node, const float* angles);
void Actor_SetScriptGoalEntity(actor_s* self, gentity_s* ent);
void Actor_SetScriptGoalVolume(actor_s* self, gentity_s* volume);
// Sets (AIS_COVERARRIVAL) or pushes (AIS_NEGOTIATION) the arrival state from the script's position and yaw.
void Actor_StartArrivalState(actor_s* self, ai_state_t state);
// Pushes "none", "obstacle" or "world" for the entity number.
void Actor_GetEntType(int entnum);
bool MayMove_CheckFriendlyFire(actor_s* self, const float* start, const float* end);
bool MayMove_TraceCheck(actor_s* self, const float* start, const float* end, bool allowStartSolid,
                        bool checkDrop);
// The target is read from self->vGrenadeTargetPos, so callers fill that field first. A solution is
// left in vGrenadeTossPos and vGrenadeTossVel and marked by bGrenadeTossValid, which
// ActorCmd_FireGrenadeLauncher tests before it does anything else with the shot.
bool Actor_CheckGrenadeLaunch(actor_s* self, const float* start, const float* offset);

// Goals, movement and animation.
void ActorCmd_SetGoalNode(scr_entref_t entref);
void ActorCmd_SetGoalPos(scr_entref_t entref);
void ActorCmd_SetGoalEntity(scr_entref_t entref);
void ActorCmd_SetGoalVolume(scr_entref_t entref);
void ActorCmd_GetGoalVolume(scr_entref_t entref);
void ActorCmd_ClearGoalVolume(scr_entref_t entref);
void ActorCmd_SetFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_GetFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_ClearFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_IsInGoal(scr_entref_t entref);
void ActorCmd_SetOverrideRunToPos(scr_entref_t entref);
void ActorCmd_NearNode(scr_entref_t entref);
void ActorCmd_MayMoveToPoint(scr_entref_t entref);
void ActorCmd_MayMoveFromPointToPoint(scr_entref_t entref);
void ActorCmd_Teleport(scr_entref_t entref);
void ActorCmd_ForceTeleport(scr_entref_t entref);
void ActorCmd_TraverseMode(scr_entref_t entref);
void ActorCmd_AnimMode(scr_entref_t entref);
void ActorCmd_OrientMode(scr_entref_t entref);
void ActorCmd_GetMotionAngle(scr_entref_t entref);
void ActorCmd_BeginPrediction(scr_entref_t entref);
void ActorCmd_EndPrediction(scr_entref_t entref);
void ActorCmd_LerpPosition(scr_entref_t entref);
void ActorCmd_PredictOriginAndAngles(scr_entref_t entref);
void ActorCmd_PredictAnim(scr_entref_t entref);
void ActorCmd_SetProneAnimNodes(scr_entref_t entref);
void ActorCmd_EnterProne(scr_entref_t entref);
void ActorCmd_ExitProne(scr_entref_t entref);
void ActorCmd_UpdateProne(scr_entref_t entref);
void ActorCmd_ClearPitchOrient(scr_entref_t entref);
void ActorCmd_CheckProne(scr_entref_t entref);
void ActorCmd_SetLookAtAnimNodes(scr_entref_t entref);
void ActorCmd_SetLookAt(scr_entref_t entref);
void ActorCmd_SetLookAtYawLimits(scr_entref_t entref);
void ActorCmd_StopLookAt(scr_entref_t entref);
void ActorCmd_SetAimAnims(scr_entref_t entref);
void ActorCmd_AimAtPos(scr_entref_t entref);
void ActorCmd_WithinApproxPathDist(scr_entref_t entref);
void ActorCmd_IsPathDirect(scr_entref_t entref);
void ActorCmd_AllowedStances(scr_entref_t entref);
void ActorCmd_IsStanceAllowed(scr_entref_t entref);
void ScrCmd_GetNegotiationStartNode(scr_entref_t entref);
void ScrCmd_GetNegotiationEndNode(scr_entref_t entref);
void ActorCmd_GetHitEntType(scr_entref_t entref);
void ActorCmd_GetGroundEntType(scr_entref_t entref);
void ActorCmd_GetHitYaw(scr_entref_t entref);
void ActorCmd_IsDeflected(scr_entref_t entref);
void ActorCmd_StartScriptedAnim(scr_entref_t entref);
void ScrCmd_animcustom(scr_entref_t entref);
void ActorCmd_StartCoverArrival(scr_entref_t entref);
void ActorCmd_StartTraverseArrival(scr_entref_t entref);
void ActorCmd_trackScriptState(scr_entref_t entref);
void ActorCmd_DumpHistory(scr_entref_t entref);
void ActorCmd_Knockback(scr_entref_t entref);
void ActorCmd_PushPlayer(scr_entref_t entref);

// Combat, cover, grenades, turrets and enemies.
void ActorCmd_CheckCoverExitPosWithPath(scr_entref_t entref);
void ActorCmd_Shoot(scr_entref_t entref);
void ActorCmd_ShootBlank(scr_entref_t entref);
void ActorCmd_StopShoot(scr_entref_t entref);
// Takes an optional position. Pushes the entity that was hit, and nothing at all when there was no
// hit.
void ActorCmd_Melee(scr_entref_t entref);
void ActorCmd_UpdatePlayerSightAccuracy(scr_entref_t entref);
void ActorCmd_FindCoverNode(scr_entref_t entref);
// Pushes the node it finds, or no value when there is none; ActorCmd_GetCoverNode and
// ActorCmd_GetReacquireNode answer in the same way.
void ActorCmd_FindBestCoverNode(scr_entref_t entref);
void ActorCmd_GetCoverNode(scr_entref_t entref);
// Raises a script error while the actor has a fixed node or must keep its claimed one. Otherwise
// pushes a bool with the outcome.
void ActorCmd_UseCoverNode(scr_entref_t entref);
void ActorCmd_ReacquireStep(scr_entref_t entref);
void ActorCmd_FindReacquireNode(scr_entref_t entref);
void ActorCmd_GetReacquireNode(scr_entref_t entref);
void ActorCmd_UseReacquireNode(scr_entref_t entref);
void ActorCmd_FindReacquireDirectPath(scr_entref_t entref);
void ActorCmd_TrimPathToAttack(scr_entref_t entref);
// Needs an earlier ActorCmd_FindReacquireDirectPath or ActorCmd_FindReacquireProximatePath;
// without one the call is a script error, as it is for ActorCmd_TrimPathToAttack.
void ActorCmd_ReacquireMove(scr_entref_t entref);
void ActorCmd_FindReacquireProximatePath(scr_entref_t entref);
void ActorCmd_FlagEnemyUnattackable(scr_entref_t entref);
void ActorCmd_CanShoot(scr_entref_t entref);
// The optional second parameter is an age in seconds and counts only when the entity is a
// sentient.
void ActorCmd_CanSee(scr_entref_t entref);
void ActorCmd_DropWeapon(scr_entref_t entref);
void ActorCmd_IsSuppressionWaiting(scr_entref_t entref);
void ActorCmd_IsSuppressed(scr_entref_t entref);
void ActorCmd_IsMoveSuppressed(scr_entref_t entref);
// Pushes the toss velocity on success and nothing otherwise. The solution also stays in the actor,
// where ActorCmd_ThrowGrenade picks it up, so an actor with no grenade in hand has to pass a check
// before it can throw.
void ActorCmd_CheckGrenadeThrow(scr_entref_t entref);
void ActorCmd_CheckGrenadeLaunch(scr_entref_t entref);
// Differs from ActorCmd_CheckGrenadeLaunch only in the target: the script names the position here,
// while the other one leads the current enemy.
void ActorCmd_CheckGrenadeLaunchPos(scr_entref_t entref);
void ActorCmd_FireGrenadeLauncher(scr_entref_t entref);
// Uses up the stored toss. A grenade that the actor holds in its grenade response is thrown back;
// otherwise a new one is fired and the ammo goes down by one.
void ActorCmd_ThrowGrenade(scr_entref_t entref);
void ActorCmd_PickUpGrenade(scr_entref_t entref);
void ActorCmd_UseTurret(scr_entref_t entref);
void ActorCmd_StopUseTurret(scr_entref_t entref);
void ActorCmd_CanUseTurret(scr_entref_t entref);
void ActorCmd_GetAnglesToLikelyEnemyPath(scr_entref_t entref);
void ActorCmd_SetTurretAnim(scr_entref_t entref);
void ActorCmd_GetTurret(scr_entref_t entref);
// Pushes 1 when the nearest nodes of the actor and of its target see each other, and 0 in every
// other case, including no target.
void ScrCmd_CanAttackEnemyNode(scr_entref_t entref);
void ActorCmd_CheckGrenadeThrowPos(scr_entref_t entref);
void ActorCmd_ClearEnemy(scr_entref_t entref);
// For entities that are not sentients; an AI or a player is refused with an error. The optional
// threat runs from 0 to 1, and at 1, the default, the entity becomes the enemy at once.
void ActorCmd_SetEntityTarget(scr_entref_t entref);
void ActorCmd_ClearEntityTarget(scr_entref_t entref);
void ActorCmd_SetPotentialThreat(scr_entref_t entref);
void ActorCmd_ClearPotentialThreat(scr_entref_t entref);
void ActorCmd_SetFlashbangImmunity(scr_entref_t entref);
void ActorCmd_SetFlashBanged(scr_entref_t entref);
void ActorCmd_GetFlashBangedStrength(scr_entref_t entref);
// Takes the distance and then its falloff, which may not be larger than the distance.
void ActorCmd_SetEngagementMinDist(scr_entref_t entref);
// Takes the distance and then its falloff, which may not be smaller than the distance, the reverse
// of the rule for the minimum.
void ActorCmd_SetEngagementMaxDist(scr_entref_t entref);
void ActorCmd_IsKnownEnemyInRadius(scr_entref_t entref);
void ActorCmd_IsKnownEnemyInVolume(scr_entref_t entref);
// Takes any number of species names and replaces the earlier choice instead of adding to it.
void ActorCmd_SetTalkToSpecies(scr_entref_t entref);
