// Least behaviour of what the state stack needs from the goal code until it is built: forgetting the
// arrival position clears the two flags that request it.
#include "ai/actor_local.h"
#include "ai/ai_actor_orient.h"

void Actor_ClearArrivalPos(actor_s* self)
{
    self->arrivalInfo.animscriptOverrideRunTo = 0;
    self->arrivalInfo.arrivalNotifyRequested = 0;
}

#include "ai/ai_state.h"

// Until the state handlers are built every state starts and resumes, thinks without acting and has the
// default finish, suspend, touch and pain.
namespace
{
bool StartAny(actor_s*, ai_state_t)
{
    return true;
}

actor_think_result_t ThinkNothing(actor_s*)
{
    return ACTOR_THINK_DONE;
}

constexpr ai_funcs_t kAnyState = {
    StartAny,     Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
    ThinkNothing, Actor_Generic_Touch,  Actor_Generic_Pain};
constexpr ai_funcs_t kAnyTable[AIS_COUNT] = {kAnyState, kAnyState, kAnyState, kAnyState, kAnyState, kAnyState,
                                             kAnyState, kAnyState, kAnyState, kAnyState, kAnyState};
} // namespace

const ai_funcs_t* AIFuncTable[MAX_AI_SPECIES] = {kAnyTable, kAnyTable};
