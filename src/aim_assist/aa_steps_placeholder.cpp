// The assists of the pipeline that are not built yet: each leaves the view as the turning gave it.
#include "aim_assist/aim_assist.h"

// Slowdown over targets waits for the weapons' aim-assist ranges: no target slows the turning yet.
bool AimAssist_IsSlowdownActive(const AimInput* input)
{
    return false;
}

void AimAssist_CalcSlowdown(const AimInput* input, float* pitchScale, float* yawScale)
{
    *pitchScale = 1.0f;
    *yawScale = 1.0f;
    aaGlobArray[input->localClientNum].aimSlowdownActive = false;
}

void AimAssist_ApplyAutoAim(const AimInput* input, AimOutput* output) {}

void AimAssist_ApplyLockOn(const AimInput* input, AimOutput* output)
{
    aaGlobArray[input->localClientNum].lockOnTargetEnt = AIM_NO_ENTITY;
}
