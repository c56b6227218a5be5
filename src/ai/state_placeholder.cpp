// Least behaviour of the state function tables until the state handlers are built: every state starts
// and resumes, thinks without acting and has the default finish, suspend, touch and pain.
#include "ai/actor_local.h"
#include "ai/ai_state.h"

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
