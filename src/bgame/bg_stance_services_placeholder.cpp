// The services of other move steps that the stance and view steps call, with the least behaviour until
// each is built: traces go straight to the side's callback over the whole world, every body fits prone
// with level pitches, no weapon blocks prone and lying down slows nothing.
#include "bgame/bg_local.h"

void PM_trace(pmove_t* pm, trace_t* results, const float* start, const float* mins, const float* maxs,
              const float* end, int passEntityNum, int contentMask)
{
    int handler = pm->handler < PMOVE_HANDLER_COUNT ? int{pm->handler} : int{PMOVE_HANDLER_SERVER};
    pmoveHandlers[handler].trace(results, start, mins, maxs, end, passEntityNum, contentMask, nullptr, 0);
}

bool BG_CheckProne(int passEntityNum, const float* vPos, float fSize, float fHeight, float fYaw,
                   float* pfTorsoPitch, float* pfWaistPitch, bool isProne, bool isOnGround,
                   bool groundIsWalkable, unsigned char handler, proneCheckType_t proneCheckType,
                   float prone_feet_dist)
{
    if (pfTorsoPitch)
        *pfTorsoPitch = 0.0f;
    if (pfWaistPitch)
        *pfWaistPitch = 0.0f;
    return true;
}

void Jump_ActivateSlowdown(playerState_s* ps) {}

bool BG_WeaponBlocksProne(unsigned int weapon)
{
    return false;
}
