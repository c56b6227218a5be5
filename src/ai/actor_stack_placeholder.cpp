// Least behaviour of the actor state stack until it is built: push, pop and set are queued on the
// transition list and shown at once on the simulated stack (a push is refused when the stack or the list
// is full, or the state is already on the simulated stack); the queued commands are applied in order with
// the states' Start, Finish, Suspend and Resume, a refused Start undoing its push or set; a forced state
// finishes every level and starts alone.
#include "ai/actor.h"
#include "ai/ai_state.h"

namespace
{
// Writes without a bounds check: push, pop and set each test transitionCount against
// MAX_AI_TRANSITIONS before they come here.
void QueueTransition(actor_s* self, ai_state_transition_t transition, ai_state_t state)
{
    self->StateTransitions[self->transitionCount].eTransition = transition;
    self->StateTransitions[self->transitionCount].eState = state;
    ++self->transitionCount;
}

// The result may be null, and so may its members; the callers below test both before each call.
const ai_funcs_t* Funcs(const actor_s* self, ai_state_t state)
{
    return Actor_GetStateFuncs(self, state);
}

// Copies the applied stack over the simulated one. It must run after stateLevel and eState have
// their final values.
void SyncSimulated(actor_s* self)
{
    for (unsigned int i = 0; i <= self->stateLevel; ++i)
        self->eSimulatedState[i] = self->eState[i];
    self->simulatedStateLevel = self->stateLevel;
}
} // namespace

// Resets both stacks and the queue without calling any state function.
void Actor_SetDefaultState(actor_s* self)
{
    self->eState[0] = AIS_EXPOSED;
    self->eSimulatedState[0] = AIS_EXPOSED;
    self->stateLevel = 0;
    self->simulatedStateLevel = 0;
    self->transitionCount = 0;
}

// Looks at the applied stack, so a push that is only queued isn't found yet.
bool Actor_IsStateOnStack(const actor_s* self, ai_state_t state)
{
    for (unsigned int i = 0; i <= self->stateLevel && i < MAX_AI_STATE_LEVELS; ++i)
        if (self->eState[i] == state)
            return true;
    return false;
}

// Checks the simulated stack, so two pushes of one state before the next think are caught.
// AIS_DEATH anywhere on it refuses every push.
bool Actor_PushState(actor_s* self, ai_state_t state)
{
    if (self->simulatedStateLevel + 1 >= MAX_AI_STATE_LEVELS || self->transitionCount >= MAX_AI_TRANSITIONS)
        return false;
    for (unsigned int i = 0; i <= self->simulatedStateLevel; ++i)
        if (self->eSimulatedState[i] == state || self->eSimulatedState[i] == AIS_DEATH)
            return false;
    QueueTransition(self, AIS_TRANSITION_PUSH, state);
    self->eSimulatedState[++self->simulatedStateLevel] = state;
    return true;
}

// The base state can't be popped. Only the simulated level drops; its old slot is written again by
// the next push. From level 1, a pop and a push both use slot 1, while eState stays as it was
// until the queue is applied.
void Actor_PopState(actor_s* self)
{
    if (!self->simulatedStateLevel || self->transitionCount >= MAX_AI_TRANSITIONS)
        return;
    QueueTransition(self, AIS_TRANSITION_POP, AIS_INVALID);
    --self->simulatedStateLevel;
}

// With a full list the request is dropped and the caller isn't told.
void Actor_SetState(actor_s* self, ai_state_t state)
{
    if (self->transitionCount >= MAX_AI_TRANSITIONS)
        return;
    QueueTransition(self, AIS_TRANSITION_SET, state);
    self->eSimulatedState[self->simulatedStateLevel] = state;
}

void Actor_ForceState(actor_s* self, ai_state_t state)
{
    // Finishes from the top down, and each state is told the forced state as its successor, not
    // the one below it.
    for (int depth = static_cast<int>(self->stateLevel); depth >= 0; --depth)
        if (const ai_funcs_t* f = Funcs(self, self->eState[depth]); f && f->pfnFinish)
            f->pfnFinish(self, state);
    // The old top must be read before level 0 is overwritten, because Start receives it as the
    // previous state.
    const ai_state_t previous = self->eState[self->stateLevel];
    self->eState[0] = state;
    self->stateLevel = 0;
    // Cleared before Start runs, so commands queued by the Finish calls are lost while those
    // queued by Start wait for the next think.
    self->transitionCount = 0;
    SyncSimulated(self);
    self->iStateTime = level.time;
    if (const ai_funcs_t* f = Funcs(self, state); f && f->pfnStart)
        f->pfnStart(self, previous);
}

void Actor_ThinkStateTransitions(actor_s* self)
{
    const unsigned int count = self->transitionCount;
    self->transitionCount = 0;
    for (unsigned int i = 0; i < count && i < MAX_AI_TRANSITIONS; ++i)
    {
        // The command is held by value, so it stays the same throughout the state functions called
        // for it.
        const ai_transition_cmd_t cmd = self->StateTransitions[i];
        const ai_state_t top = self->eState[self->stateLevel];
        switch (cmd.eTransition)
        {
        case AIS_TRANSITION_PUSH:
            if (self->stateLevel + 1 >= MAX_AI_STATE_LEVELS)
                break;
            // The state below is suspended while it is still on top; only then does the level
            // rise.
            if (const ai_funcs_t* f = Funcs(self, top); f && f->pfnSuspend)
                f->pfnSuspend(self, cmd.eState);
            self->eState[++self->stateLevel] = cmd.eState;
            // A missing function table or Start counts as a refusal. The level drops back and the
            // suspended state is resumed, with the refused state named as the one it follows.
            if (const ai_funcs_t* f = Funcs(self, cmd.eState); !f || !f->pfnStart || !f->pfnStart(self, top))
            {
                --self->stateLevel;
                if (const ai_funcs_t* g = Funcs(self, top); g && g->pfnResume)
                    g->pfnResume(self, cmd.eState);
            }
            break;
        case AIS_TRANSITION_POP:
        {
            if (!self->stateLevel)
                break;
            const ai_state_t below = self->eState[self->stateLevel - 1];
            // Finish runs while the popped state is still on top, and Resume runs after the level
            // has dropped, so each sees itself as the top state.
            if (const ai_funcs_t* f = Funcs(self, top); f && f->pfnFinish)
                f->pfnFinish(self, below);
            --self->stateLevel;
            if (const ai_funcs_t* f = Funcs(self, below); f && f->pfnResume)
                f->pfnResume(self, top);
            break;
        }
        case AIS_TRANSITION_SET:
            if (const ai_funcs_t* f = Funcs(self, top); f && f->pfnFinish)
                f->pfnFinish(self, cmd.eState);
            self->eState[self->stateLevel] = cmd.eState;
            if (const ai_funcs_t* f = Funcs(self, cmd.eState); !f || !f->pfnStart || !f->pfnStart(self, top))
                self->eState[self->stateLevel] = top;
            break;
        default:
            break;
        }
        self->iStateTime = level.time;
    }
    SyncSimulated(self);
}
