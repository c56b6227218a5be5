// Script vehicle body movement, with the least behaviour until it is built: a body does not move,
// touches nothing and never jolts.
#include "vehicle/veh_local.h"

#include <cstring>

// These functions meet their callers' signatures without reading or changing an entity, and none
// calls another or keeps state between calls. The acceleration, clipped velocity, bounds and
// clamped point are still written, so a caller reads defined floats from them. Acceleration and
// bounds come back as zero, while the velocity and the point pass through unchanged.
void VEH_ClearLocalPhysics() {}
void VEH_UpdateClient(gentity_s* ent) {}

void VEH_CalcAccel(gentity_s* ent, const signed char* move, float* accel, float* rotAccel)
{
    for (int i = 0; i < 3; ++i)
        accel[i] = rotAccel[i] = 0.0f;
}

void VEH_ClipVelocity(const float* in, const float* normal, float* out)
{
    // memmove allows in and out to be the same vector. The normal is not read, so (10, 0, -5)
    // comes back as (10, 0, -5).
    std::memmove(out, in, 3 * sizeof(float));
}

int VEH_CorrectAllSolid(gentity_s* ent, trace_t* trace)
{
    return 0;
}

void VEH_ClearGround(gentity_s* ent) {}
void VEH_GroundTrace(gentity_s* ent) {}
void VEH_MoveTrace(gentity_s* ent) {}

int VEH_SlideMove(gentity_s* ent, int gravity)
{
    return 0;
}

void VEH_StepSlideMove(gentity_s* ent, int gravity) {}
void VEH_GroundMove(gentity_s* ent) {}
void VEH_AirMove(gentity_s* ent, int gravity) {}
void VEH_GroundPlant(gentity_s* ent, vehicle_physic_t* phys, int gravity) {}
void VEH_BackupPosition(gentity_s* ent) {}
void VEH_VerifyPosition(gentity_s* ent) {}
void VEH_JoltBody(gentity_s* ent, const float* dir, float intensity, float speedFrac, float decel) {}
void VEH_UpdateBody(gentity_s* ent) {}
void VEH_UpdateSteering(gentity_s* ent) {}

const XModel* VEH_GetBoundingBoxFromCollmap(gentity_s* ent, float* mins, float* maxs)
{
    // Both corners are written before the null return, so they describe a single point at the
    // origin although no model comes with them.
    for (int i = 0; i < 3; ++i)
        mins[i] = maxs[i] = 0.0f;
    return nullptr;
}

bool VEH_ClampPointToBoundingBox(gentity_s* ent, const float* point, float* out)
{
    std::memmove(out, point, 3 * sizeof(float));
    return true;
}

void VEH_TouchEntities(gentity_s* ent) {}
void VEH_PushEntity(gentity_s* ent, gentity_s* target, float* pushDir, float* deltaOrigin, float* deltaAngles) {}
void VEH_PushEntityOut(gentity_s* ent, gentity_s* target, bool onlyPushOut) {}

bool AttachedStickyMissile(gentity_s* vehicle, gentity_s* missile)
{
    return false;
}

void PushAttachedStickyMissile(gentity_s* vehicle, gentity_s* missile, float* deltaOrigin, float* deltaAngles) {}
