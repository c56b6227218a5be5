// The actor state stack, its command queue and the rules that fold it.
#include "ai/ai_state.h"

#include "ai/ai_actor_orient.h"
#include "core/com_print.h"
#include "game/g_local.h"

namespace
{

// [previous][last] -> the folded command; AIS_TRANSITION_CANONICAL keeps both, NONE drops both.
constexpr int g_eSimplificationRules[4][4] = {
    {AIS_TRANSITION_CANONICAL, AIS_TRANSITION_CANONICAL, AIS_TRANSITION_CANONICAL, AIS_TRANSITION_CANONICAL},
    {AIS_TRANSITION_CANONICAL, AIS_TRANSITION_SET, AIS_TRANSITION_CANONICAL, AIS_TRANSITION_POP},
    {AIS_TRANSITION_CANONICAL, AIS_TRANSITION_SET, AIS_TRANSITION_CANONICAL, AIS_TRANSITION_NONE},
    {AIS_TRANSITION_CANONICAL, AIS_TRANSITION_CANONICAL, AIS_TRANSITION_SET, AIS_TRANSITION_CANONICAL},
};

// Row = pushed state - AIS_PUSHABLE_FIRST: states that forbid the push while above the base.
constexpr ai_state_t g_eSupercedingStates[4][4] = {
    {AIS_SCRIPTEDANIM, AIS_NEGOTIATION, AIS_INVALID, AIS_INVALID},
    {AIS_INVALID, AIS_INVALID, AIS_INVALID, AIS_INVALID},
    {AIS_NEGOTIATION, AIS_INVALID, AIS_INVALID, AIS_INVALID},
    {AIS_SCRIPTEDANIM, AIS_INVALID, AIS_INVALID, AIS_INVALID},
};

// Row = pushed state - AIS_PUSHABLE_FIRST: states the push pops first, with everything above them.
constexpr ai_state_t g_eSupercededStates[4][4] = {
    {AIS_PAIN, AIS_CUSTOMANIM, AIS_INVALID, AIS_INVALID},
    {AIS_PAIN, AIS_SCRIPTEDANIM, AIS_CUSTOMANIM, AIS_NEGOTIATION},
    {AIS_PAIN, AIS_SCRIPTEDANIM, AIS_CUSTOMANIM, AIS_NEGOTIATION},
    {AIS_PAIN, AIS_SCRIPTEDANIM, AIS_CUSTOMANIM, AIS_NEGOTIATION},
};

// Guards the two tables above, which are indexed by state - AIS_PUSHABLE_FIRST. Each has four
// rows, so the range must span no more than four states.
bool IsPushable(ai_state_t state)
{
    return state >= AIS_PUSHABLE_FIRST && state <= AIS_PUSHABLE_LAST;
}

// AIS_INVALID pads the short rows, so it is skipped and never counts as a match.
bool RowHolds(const ai_state_t (&row)[4], ai_state_t state)
{
    for (ai_state_t entry : row)
        if (entry != AIS_INVALID && entry == state)
            return true;
    return false;
}

// The state is used as an index as it stands. Callers pass a state from the stack or from a SET or
// PUSH command, not the AIS_INVALID that a POP carries.
const ai_funcs_t& Funcs(const actor_s* self, ai_state_t state)
{
    return AIFuncTable[self->species][state];
}

// The top of the applied stack. Queued commands don't show here until Actor_ThinkStateTransitions
// runs them.
ai_state_t TopState(const actor_s* self)
{
    return self->eState[self->stateLevel];
}

// Folds the two newest commands until no rule applies. A push followed by a pop vanishes, a set
// followed by a pop leaves the pop, and a pop followed by a push of B becomes a set of B, so the
// states in between are never started.
void Actor_SimplifyStateTransitions(actor_s* self)
{
    while (self->transitionCount >= 2)
    {
        // A dead body keeps only the command that killed it.
        if (!self->Physics.bIsAlive)
        {
            self->transitionCount = 1;
            return;
        }
        ai_transition_cmd_t& prev = self->StateTransitions[self->transitionCount - 2];
        const ai_transition_cmd_t& last = self->StateTransitions[self->transitionCount - 1];
        const int rule = g_eSimplificationRules[prev.eTransition][last.eTransition];
        if (rule == AIS_TRANSITION_CANONICAL)
            return;
        if (rule == AIS_TRANSITION_NONE)
        {
            // Both commands are gone, so the loop goes on with the pair that now ends the queue.
            self->transitionCount -= 2;
            continue;
        }
        // The folded command takes the newer state; the older one is forgotten. prev is a
        // reference, so this rewrites the queue slot itself.
        prev = {static_cast<ai_state_transition_t>(rule), last.eState};
        --self->transitionCount;
    }
}

void Actor_OnStateChange(actor_s* self)
{
    Actor_ClearArrivalPos(self);
}

// Adds a command, folds the queue and brings the simulated stack up to date. No state function
// runs here; that waits for Actor_ThinkStateTransitions.
void QueueTransition(actor_s* self, ai_state_transition_t transition, ai_state_t state)
{
    // The rules keep the queue a few commands long and the stack two levels deep; anything past the
    // arrays is a fault of the caller, never a write past their ends.
    if (self->transitionCount >= MAX_AI_TRANSITIONS)
        Com_Error(ERR_DROP,
                  "\x15"
                  "actor %i: too many queued state transitions",
                  static_cast<int>(self - g_actors));
    // Measured on the simulated level, because earlier commands in the queue have not yet moved
    // the real one.
    if (transition == AIS_TRANSITION_PUSH && self->simulatedStateLevel + 1 >= MAX_AI_STATE_LEVELS)
        Com_Error(ERR_DROP,
                  "\x15"
                  "actor %i: state stack overflow",
                  static_cast<int>(self - g_actors));
    if (transition == AIS_TRANSITION_POP && self->simulatedStateLevel == 0)
        Com_Error(ERR_DROP,
                  "\x15"
                  "actor %i: state stack underflow",
                  static_cast<int>(self - g_actors));

    self->StateTransitions[self->transitionCount++] = {transition, state};
    Actor_SimplifyStateTransitions(self);

    // Follows the command as it was asked for, whatever the folding left in the queue.
    switch (transition)
    {
    case AIS_TRANSITION_SET:
        self->eSimulatedState[self->simulatedStateLevel] = state;
        break;
    case AIS_TRANSITION_PUSH:
        self->eSimulatedState[++self->simulatedStateLevel] = state;
        break;
    case AIS_TRANSITION_POP:
        --self->simulatedStateLevel;
        break;
    default:
        break;
    }
    // A pop returns to a state that was there before and keeps the arrival position; set and push
    // clear it.
    if (transition != AIS_TRANSITION_POP)
        Actor_OnStateChange(self);
}

} // namespace

// The change shows at once in Actor_IsStateOnStack, but the old state is finished and the new one
// started only when the queue is applied.
void Actor_SetState(actor_s* self, ai_state_t state)
{
    QueueTransition(self, AIS_TRANSITION_SET, state);
}

// States outside the pushable range have no row and are always allowed. The search starts at level
// 1, so the base state never forbids a push. For example, AIS_PUSHABLE_FIRST is refused while
// AIS_NEGOTIATION is at level 1.
bool Actor_AllowedToPushState(actor_s* self, ai_state_t state)
{
    if (!IsPushable(state))
        return true;
    const auto& row = g_eSupercedingStates[state - AIS_PUSHABLE_FIRST];
    for (unsigned int lvl = 1; lvl <= self->simulatedStateLevel; ++lvl)
        if (RowHolds(row, self->eSimulatedState[lvl]))
            return false;
    return true;
}

// Finds the lowest level that holds a superseded state and pops from the top down to it, so that
// level goes too. With AIS_PAIN at level 1 and an empty queue this queues one pop, which the
// following push then folds into a set.
void Actor_PrepareToPushState(actor_s* self, ai_state_t state)
{
    if (!IsPushable(state))
        return;
    const auto& row = g_eSupercededStates[state - AIS_PUSHABLE_FIRST];
    const unsigned int levels = self->simulatedStateLevel;
    for (unsigned int lvl = 1; lvl <= levels; ++lvl)
    {
        if (!RowHolds(row, self->eSimulatedState[lvl]))
            continue;
        // Each pop lowers simulatedStateLevel, which ends the loop once level lvl itself is gone.
        while (lvl <= self->simulatedStateLevel)
            Actor_PopState(self);
        return;
    }
}

bool Actor_PushState(actor_s* self, ai_state_t state)
{
    // Must come before the preparation: a refused push may not pop anything.
    if (!Actor_AllowedToPushState(self, state))
        return false;
    Actor_PrepareToPushState(self, state);
    QueueTransition(self, AIS_TRANSITION_PUSH, state);
    return true;
}

void Actor_PopState(actor_s* self)
{
    QueueTransition(self, AIS_TRANSITION_POP, AIS_INVALID);
}

// Finishes the states above the base right away, without resuming those beneath. The base state is
// finished later, when the queued set is applied.
void Actor_ForceState(actor_s* self, ai_state_t state)
{
    while (self->stateLevel != 0)
    {
        Actor_FinishState(self, state);
        --self->stateLevel;
    }
    // Both are reset before the set is queued, so that it lands on level 0 of the simulated stack
    // and has no older command to fold with.
    self->simulatedStateLevel = 0;
    self->transitionCount = 0;
    Actor_SetState(self, state);
}

// Belongs to the state running now, even when a push or pop is already queued.
void Actor_SetSubState(actor_s* self, ai_substate_t eSubState)
{
    self->eSubState[self->stateLevel] = eSubState;
}

// Counts queued changes: a pushed state is found before it has started, and a popped one is no
// longer found.
bool Actor_IsStateOnStack(const actor_s* self, ai_state_t state)
{
    for (unsigned int lvl = 0; lvl <= self->simulatedStateLevel; ++lvl)
        if (self->eSimulatedState[lvl] == state)
            return true;
    return false;
}

// Fills the base slot of both stacks; it neither changes the levels nor calls Start.
void Actor_SetDefaultState(actor_s* self)
{
    self->eState[0] = AIS_EXPOSED;
    self->eSimulatedState[0] = AIS_EXPOSED;
}

bool Actor_StartState(actor_s* self, ai_state_t state)
{
    // The state time restarts only for the base level; states started above it leave it alone.
    if (self->stateLevel == 0)
        self->iStateTime = level.time;
    // Stored before Start is called, so that the state finds itself on top while it starts.
    self->eState[self->stateLevel] = state;
    return Funcs(self, state).pfnStart(self, state);
}

// Acts on whatever is on top, so it must be called before the slot is overwritten or the level
// lowered.
void Actor_FinishState(actor_s* self, ai_state_t eNextState)
{
    Funcs(self, TopState(self)).pfnFinish(self, eNextState);
}

void Actor_SuspendState(actor_s* self, ai_state_t eNextState)
{
    Funcs(self, TopState(self)).pfnSuspend(self, eNextState);
}

// The base has nothing below it; the default state stands in as its successor.
ai_state_t Actor_GetNextPopedState(const actor_s* self)
{
    return self->stateLevel ? self->eState[self->stateLevel - 1] : AIS_EXPOSED;
}

// A state that refuses to resume is finished here but stays in its slot; the caller moves on to
// the next level.
bool Actor_ResumeState(actor_s* self, ai_state_t ePrevState)
{
    if (Funcs(self, TopState(self)).pfnResume(self, ePrevState))
        return true;
    Actor_FinishState(self, Actor_GetNextPopedState(self));
    return false;
}

// Writes AIS_EXPOSED into the current level, which need not be the base.
bool Actor_StartDefaultState(actor_s* self)
{
    return Actor_StartState(self, AIS_EXPOSED);
}

// Leaves the current level and resumes the one below. With A, B and C stacked and C leaving, B is
// resumed after C; if B refuses it is finished and A is resumed after B; if A refuses too, the
// default state starts at level 0.
bool Actor_ResumePopedState(actor_s* self, ai_state_t ePrevState)
{
    // Each refusal moves one level down, so this ends at level 0 at the latest.
    for (;;)
    {
        if (self->stateLevel == 0)
            return Actor_StartDefaultState(self);
        --self->stateLevel;
        if (Actor_ResumeState(self, ePrevState))
            return true;
        ePrevState = TopState(self);
    }
}

void Actor_ThinkStateTransitions(actor_s* self)
{
    for (unsigned int i = 0; i < self->transitionCount; ++i)
    {
        // Taken by value, because a state function that queues a command can fold it into this
        // very slot.
        const ai_transition_cmd_t cmd = self->StateTransitions[i];
        switch (cmd.eTransition)
        {
        case AIS_TRANSITION_SET:
            Actor_FinishState(self, cmd.eState);
            // A refused set falls back to the default state, so the level doesn't keep a state
            // that failed to start.
            if (!Actor_StartState(self, cmd.eState))
                Actor_StartDefaultState(self);
            break;
        case AIS_TRANSITION_PUSH:
            Actor_SuspendState(self, cmd.eState);
            // The queue's own bounds keep the stack inside its levels.
            ++self->stateLevel;
            // The refused state was never started, so it isn't finished; the level drops and the
            // suspended state is resumed.
            if (!Actor_StartState(self, cmd.eState))
                Actor_ResumePopedState(self, cmd.eState);
            break;
        case AIS_TRANSITION_POP:
        {
            // There is nothing beneath the base to return to, so the pop is skipped.
            if (self->stateLevel == 0)
                break;
            const ai_state_t popped = TopState(self);
            Actor_FinishState(self, self->eState[self->stateLevel - 1]);
            Actor_ResumePopedState(self, popped);
            break;
        }
        default:
            break;
        }
    }
    // Refusals may have left the real stack different from the simulated one, so the latter is
    // copied anew.
    self->transitionCount = 0;
    self->simulatedStateLevel = self->stateLevel;
    for (unsigned int lvl = 0; lvl <= self->stateLevel; ++lvl)
        self->eSimulatedState[lvl] = self->eState[lvl];
}

// Does nothing, but gives a state a Finish that can be called, since Actor_FinishState doesn't
// test the pointer.
void Actor_Generic_Finish(actor_s* self, ai_state_t eNextState) {}

// For states that keep nothing while covered: being suspended ends them. Actor_Generic_Resume is
// the other half and starts them afresh.
void Actor_Generic_Suspend(actor_s* self, ai_state_t eNextState)
{
    Funcs(self, TopState(self)).pfnFinish(self, eNextState);
}

// The answer is that of Start, so a state that can't start again is treated as refusing to resume.
bool Actor_Generic_Resume(actor_s* self, ai_state_t ePrevState)
{
    return Funcs(self, TopState(self)).pfnStart(self, ePrevState);
}

void Actor_Generic_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                        const float* vDir, hitLocation_t hitLoc)
{
}

void Actor_Generic_Touch(actor_s* self, gentity_s* pOther)
{
    // A player the body bumped into: plan the path again around them.
    if (pOther->s.number == self->Physics.iHitEntnum && pOther->client)
        Actor_ClearPath(self);
}
