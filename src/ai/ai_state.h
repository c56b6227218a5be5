// The actor's behaviour-state stack and its animation script, as the script library drives them.
#pragma once

#include "ai/actor_local.h"

// A push is refused (false) when a superseding state is on the simulated stack.
bool Actor_PushState(actor_s* self, ai_state_t state);
// The simulated stack loses its top.
void Actor_PopState(actor_s* self);
// Ends the actor's animation script.
void Actor_KillAnimScript(actor_s* self);

// ---- what the path, dodge and team-move code asks of the actor ----
bool Actor_PointAtGoal(const float* point, const actor_goal_s* goal);
void Actor_ClearPath(actor_s* actor);
void Actor_ClearPileUp(actor_s* self);
void Actor_UpdatePileUp(actor_s* self);
bool Actor_IsMoving(actor_s* self);
void Actor_AnimStop(actor_s* self, scr_animscript_t* script);
scr_animscript_t* Actor_GetStopAnim(actor_s* self);
void Actor_AnimTryWalk(actor_s* self);
void Actor_AnimTryRun(actor_s* self);
bool Actor_CheckCoverApproach(actor_s* self);
void Actor_CoverApproachNotify(actor_s* self);
void Actor_ClearMoveHistory(actor_s* self);
sentient_s* Actor_GetTargetSentient(actor_s* self);
bool Actor_IsAtGoal(actor_s* self);
void Actor_AnimSpecific(actor_s* self, scr_animscript_t* script, ai_animmode_t animMode, bool repeat);
bool Actor_IsAnimScriptAlive(actor_s* self);
void Actor_PreThink(actor_s* self);
void Actor_UpdateOriginAndAngles(actor_s* self);
void Actor_RecalcPath(actor_s* self);
void Actor_GetEyeOffset(actor_s* self, float* offset);
bool Actor_CanSeePointFrom(actor_s* self, const float* eye, const float* point, float maxDistSq,
                           int ignoreEntNum);
