// The world targets a local client can aim at this frame, nearest first, and the copy published to
// the screen-target step at the end of the frame.
#pragma once

struct playerState_s;
struct centity_s;
struct cg_s;

constexpr int AIM_MAX_TARGETS = 64;

struct AimTarget
{
    int entIndex;
    float worldDistSqr;
    bool isHeadshot;
    float mins[3];
    float maxs[3];
    float velocity[3];
};

struct AimTargetGlob
{
    AimTarget targets[AIM_MAX_TARGETS];
    int targetCount;
    AimTarget clientTargets[AIM_MAX_TARGETS];
    int clientTargetCount;
};

// Storage exists for one local client, the only one that becomes active.
extern AimTargetGlob atGlobArray[1];

struct dvar_s;
extern const dvar_s* aim_target_sentient_radius;

void AimTarget_RegisterDvars();
void AimTarget_Init(int localClientNum);
void AimTarget_ClearTargetList(int localClientNum);
void AimTarget_UpdateClientTargets(int localClientNum);
void AimTarget_GetClientTargetList(int localClientNum, const AimTarget** list, int* count);

bool AimTarget_PlayerInValidState(const playerState_s* ps);
// The view cone of the validity test: the gun must point at the entity, more tightly beyond 300 units.
bool AimTarget_IsInViewCone(const float* playerOrigin, float gunPitch, float gunYaw, const float* entOrigin);
int AimTarget_CompareTargets(const AimTarget* a, const AimTarget* b);
void AimTarget_AddTargetToList(int localClientNum, const AimTarget* target);

void AimTarget_ProcessEntity(int localClientNum, const centity_s* cent);
bool AimTarget_IsTargetValid(const cg_s* cg, const centity_s* cent);
bool AimTarget_IsTargetVisible(int localClientNum, const centity_s* cent, unsigned int visBone);
void AimTarget_CreateTarget(int localClientNum, const centity_s* cent, AimTarget* target);
void AimTarget_GetTargetBounds(const centity_s* cent, float* mins, float* maxs);
void AimTarget_GetTargetCenter(const centity_s* cent, float* center);
bool AimTarget_PreviewHeadshot(int localClientNum, const centity_s* cent);
// False when the entity has no animated object; a drop error when the object lacks the tag.
bool AimTarget_GetTagPos(int localClientNum, const centity_s* cent, unsigned int tagName, float* pos);
