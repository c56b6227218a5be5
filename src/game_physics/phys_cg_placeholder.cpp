// The client game's physics with the least behaviour until the rigid-body library, the game physics and
// ragdolls are built: shapes are not built (null), pushes move nothing, the world body and the bodies of
// objects are stand-in addresses, constraints come from a small pool and hold what they were set to, and
// a ragdoll is a handle whose root stays at the origin; every call is recorded.
#include "game_physics/phys_cg.h"

#include "core/call_trace.h"

#include <cstring>

namespace
{
// The physics arena's plan of distance constraints.
constexpr int PHYS_DIST_CONSTRAINT_COUNT = 64;
rigid_body_constraint_distance g_distConstraints[PHYS_DIST_CONSTRAINT_COUNT];
int g_distConstraintCount;
unsigned char g_environmentBody;
int g_ragdollCount;
} // namespace

gjk_base_t* create_gjk_geom(int localClientNum, centity_s*, bool useTempAllocator)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, static_cast<int>(useTempAllocator));
    return nullptr;
}

void Phys_ObjAddForce(int id, const float* worldPoint, const float* force)
{
    COM_TRACE_CALL_ARGS("%d %.9g %.9g %.9g %.9g %.9g %.9g", id, static_cast<double>(worldPoint[0]),
                        static_cast<double>(worldPoint[1]), static_cast<double>(worldPoint[2]),
                        static_cast<double>(force[0]), static_cast<double>(force[1]),
                        static_cast<double>(force[2]));
}

void rigid_body_constraint_distance::set(const float* a1, const float* a2, float min, float max)
{
    COM_TRACE_CALL_ARGS("%.9g %.9g", static_cast<double>(min), static_cast<double>(max));
    std::memcpy(anchor1, a1, sizeof(anchor1));
    std::memcpy(anchor2, a2, sizeof(anchor2));
    minDist = min;
    maxDist = max;
}

rigid_body* phys_sys::get_environment_rigid_body()
{
    return reinterpret_cast<rigid_body*>(&g_environmentBody);
}

rigid_body_constraint_distance* phys_sys::create_rbc_dist(rigid_body* body1, rigid_body* body2, int n)
{
    COM_TRACE_CALL_ARGS("%d", n);
    if (g_distConstraintCount >= PHYS_DIST_CONSTRAINT_COUNT)
        return nullptr;
    rigid_body_constraint_distance* c = &g_distConstraints[g_distConstraintCount++];
    *c = {};
    c->body1 = body1;
    c->body2 = body2;
    return c;
}

int Ragdoll_CreateRagdollForDObj(int localClientNum, int def, int dobjHandle, bool reset, bool share)
{
    COM_TRACE_CALL_ARGS("%d %d %d %d %d", localClientNum, def, dobjHandle, static_cast<int>(reset),
                        static_cast<int>(share));
    return ++g_ragdollCount;
}

void Ragdoll_SetFlag(int handle, int flag, bool value)
{
    COM_TRACE_CALL_ARGS("%d %d %d", handle, flag, static_cast<int>(value));
}

void Ragdoll_GetRootOrigin(int handle, float* origin)
{
    COM_TRACE_CALL_ARGS("%d", handle);
    origin[0] = origin[1] = origin[2] = 0.0f;
}
