// The actor's behaviour-state stack: states are never changed directly; callers queue SET, PUSH and
// POP commands during a frame, fixed rules fold the queue as it grows, and the queue runs at the start
// of the actor's next think. Every question about "the stack" asked during a frame is answered from the
// simulated stack, which already shows every queued command.
#pragma once

#include "ai/actor_local.h"
#include "game/g_local.h" // hitLocation_t

// One state's seven handlers. Start receives the state being started on a fresh start, the state just
// popped when called through a resumption, and AIS_INVALID at the first start after spawn.
struct ai_funcs_t
{
    bool (*pfnStart)(actor_s* self, ai_state_t ePrevState);
    void (*pfnFinish)(actor_s* self, ai_state_t eNextState);
    void (*pfnSuspend)(actor_s* self, ai_state_t eNextState);
    bool (*pfnResume)(actor_s* self, ai_state_t ePrevState);
    actor_think_result_t (*pfnThink)(actor_s* self);
    void (*pfnTouch)(actor_s* self, gentity_s* pOther);
    void (*pfnPain)(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                    const float* vDir, hitLocation_t hitLoc);
};

// Per species, AIS_COUNT rows indexed by ai_state_t.
extern const ai_funcs_t* AIFuncTable[MAX_AI_SPECIES];

// ---- commands (queue only) -----------------------------------------------------------------------------
void Actor_SetState(actor_s* self, ai_state_t state);
// A push is refused (false, nothing queued) when a superseding state is on the simulated stack.
bool Actor_PushState(actor_s* self, ai_state_t state);
// The simulated stack loses its top.
void Actor_PopState(actor_s* self);
// Finishes every pushed state at once, empties the queue and queues SET state.
void Actor_ForceState(actor_s* self, ai_state_t state);
bool Actor_AllowedToPushState(actor_s* self, ai_state_t state);
void Actor_PrepareToPushState(actor_s* self, ai_state_t state);
// Takes effect at once, at the real top level.
void Actor_SetSubState(actor_s* self, ai_substate_t eSubState);
bool Actor_IsStateOnStack(const actor_s* self, ai_state_t state);
void Actor_SetDefaultState(actor_s* self);

// ---- execution -----------------------------------------------------------------------------------------
void Actor_ThinkStateTransitions(actor_s* self);
bool Actor_StartState(actor_s* self, ai_state_t state);
void Actor_FinishState(actor_s* self, ai_state_t eNextState);
void Actor_SuspendState(actor_s* self, ai_state_t eNextState);
bool Actor_ResumeState(actor_s* self, ai_state_t ePrevState);
bool Actor_StartDefaultState(actor_s* self);
ai_state_t Actor_GetNextPopedState(const actor_s* self);
bool Actor_ResumePopedState(actor_s* self, ai_state_t ePrevState);

// ---- default handlers ----------------------------------------------------------------------------------
void Actor_Generic_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Generic_Suspend(actor_s* self, ai_state_t eNextState);
bool Actor_Generic_Resume(actor_s* self, ai_state_t ePrevState);
void Actor_Generic_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                        const float* vDir, hitLocation_t hitLoc);
void Actor_Generic_Touch(actor_s* self, gentity_s* pOther);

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
void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t mode);
// Both stacks at level 0 with AIS_EXPOSED, nothing queued.
void Actor_SetDefaultState(actor_s* self);
// Queues a replacement of the top state.
void Actor_SetState(actor_s* self, ai_state_t state);
// Replaces the whole stack with the state at once.
void Actor_ForceState(actor_s* self, ai_state_t state);
bool Actor_IsStateOnStack(const actor_s* self, ai_state_t state);
// Applies the queued state commands, calling the states' Start, Finish, Suspend and Resume.
void Actor_ThinkStateTransitions(actor_s* self);
