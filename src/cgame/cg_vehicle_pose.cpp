// The vehicle's pose record before its bone controllers run: body, turret, barrel and gunner angles from
// the network state, tread scroll, and each wheel placed on the ground, by the rigid-body vehicle or by a
// suspension trace through a cache that is reused while the vehicle stands still.
#include "cgame/cg_vehicle_client.h"

#include "anim/dobj.h"
#include "cgame/cg_snapshot.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_tags.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Fills a vehicle's pose record from its two network states and finds the ground under its wheels.
// CG_Vehicle_PreControllers allocates the client record on first use, advances the tread scroll,
// overrides the local gunner's angles, and then interpolates angles and looks up bones. Wheels
// come last, since TraceWheels needs both the bone indices and the cache made earlier in the same
// call. That cache lets a vehicle at rest reuse its last traces. CG_FreeVehicleInfo gives back the
// cache and then the record.
constexpr int VEHICLE_MEMORY = 21;
constexpr int WHEEL_CONTENTS = 0x211;
constexpr float WHEEL_TRACE_LIFT = 40.0f;
// Marks a tag the model lacks. It must fit one byte, as it is also used to fill the wheel index
// array with memset.
constexpr unsigned char NO_BONE = 254;
// The order is front, back, middle, with left on even numbers. It sets what wheel 0 to 5 means in
// the pose, the cache and the surface list, and the tread table 0, 4, 2 and 1, 5, 3 in the sound
// code depends on it.
const char* const WHEEL_TAGS[CG_VEHICLE_WHEELS] = {"tag_wheel_front_left",  "tag_wheel_front_right",
                                                   "tag_wheel_back_left",   "tag_wheel_back_right",
                                                   "tag_wheel_middle_left", "tag_wheel_middle_right"};

// A float angle in 16-bit angle units.
short AngleUnits(float degrees)
{
    // 65536 units make a full turn, so 90 degrees gives 16384. The narrowing to short wraps: 270
    // degrees gives 49152, stored as -16384, which is the same direction as -90.
    return static_cast<short>(static_cast<int>(floorf(degrees * 182.04445f + 0.5f)));
}

float FixedToDegrees(FixedFloat value)
{
    // The network angles count thirty-seconds of a degree: 48 means 1.5 degrees.
    return static_cast<float>(value) / 32.0f;
}

FixedFloat DegreesToFixed(float degrees)
{
    // The fraction is cut toward zero: 10.05 degrees becomes 321, which reads back as 10.03125.
    return static_cast<FixedFloat>(static_cast<int>(degrees * 32.0f));
}

unsigned char Bone(DObj_s* obj, const char* tag)
{
    unsigned char index = NO_BONE;
    const unsigned int name = SL_FindString(tag, SCRIPTINSTANCE_SERVER);
    // A name of 0 means the tag is not a known string, so the model is not searched.
    if (!name || !DObjGetBoneIndex(obj, name, &index))
        return NO_BONE;
    return index;
}

bool HasWheels(const vehicle_info_t* def)
{
    // Wheel placement and its cache are for types 0 and 1; a missing definition counts as having
    // no wheels.
    return def && (def->type == 0 || def->type == 1);
}

vehicle_cache_t* NewCache()
{
    void* memory = MT_Alloc(sizeof(vehicle_cache_t), VEHICLE_MEMORY, SCRIPTINSTANCE_SERVER);
    // The allocator returns raw memory, so the object is constructed in place; CG_FreeVehicleInfo
    // calls the destructor to match.
    vehicle_cache_t* cache = new (memory) vehicle_cache_t;
    for (int i = 0; i < 3; ++i)
    {
        // No real position lies this far out, so the first comparison in TraceWheels fails and the
        // wheels are traced. The box is turned inside out, its minimum above its maximum, so that
        // it contains nothing.
        cache->lastOrigin[i] = FLT_MAX;
        cache->lastAngles[i] = FLT_MAX;
        cache->proximity_data.m_mn.v[i] = 1e38f;
        cache->proximity_data.m_mx.v[i] = -1e38f;
    }
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
    {
        cache->hit_indices[i] = -1;
        cache->hit_sflags[i] = 0;
        cache->hit_fractions[i] = 0.0f;
        cache->hit_normals[i][0] = cache->hit_normals[i][1] = cache->hit_normals[i][2] = 0.0f;
    }
    cache->wheel_mask = 0;
    return cache;
}

// The local player's gunner barrel follows its view without the network's delay.
void GunnerFromView(centity_s* cent, DObj_s* obj)
{
    const playerState_s& ps = cgArray[0].predictedPlayerState;
    // Applies only to the vehicle the view is locked to, from gunner positions 1 to 4, and while
    // relative gunner angles are on.
    if (!(ps.eFlags & 0x4000) || !((ps.eFlags & 0x300) && ps.viewlocked_entNum == cent->nextState.number) ||
        ps.vehiclePos < 1 || ps.vehiclePos > 4 || !gVehicleRelativeGunnerAngles)
        return;
    const int g = ps.vehiclePos - 1;
    char tag[32];
    std::snprintf(tag, sizeof(tag), "tag_gunner_barrel%d", g + 1);
    unsigned char bone = Bone(obj, tag);
    // A model without this barrel tag falls back on bone 0, because 254 must not go to the pose
    // lookup as an index.
    if (bone == NO_BONE)
        bone = 0;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, bone, &mat);
    float base[3];
    UnitQuatToAngles(mat.quat, base);
    const FixedFloat pitch = DegreesToFixed(ps.viewangles[0] + base[0]);
    const FixedFloat yaw = DegreesToFixed(ps.viewangles[1] + base[1]);
    // Both ends of the interpolation get the same angles, so the later LerpAngle returns the
    // view's angle whatever the frame fraction is. This has to happen before the gunner angles are
    // interpolated.
    cent->currentState.u.vehicle.gunnerAngles[g] = {pitch, yaw};
    cent->nextState.lerp.u.vehicle.gunnerAngles[g] = {pitch, yaw};
}

void TraceWheels(int localClientNum, centity_s* cent, DObj_s* obj, const vehicle_info_t* def)
{
    cgVehicle_s* info = cent->vehicleInfo;
    vehicle_cache_t* cache = info->vehicle_cache;
    CEntVehicleInfo& pose = cent->pose.vehicle;
    // A vehicle that has neither moved nor turned beyond the tolerance takes its wheel fractions
    // and surfaces from the cache and does no collision work.
    if (VecNCompareCustomEpsilon(cent->pose.origin, cache->lastOrigin, 0.001f, 3) &&
        VecNCompareCustomEpsilon(cent->pose.angles, cache->lastAngles, 0.001f, 3))
    {
        for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        {
            if (!(cache->wheel_mask & (1 << i)))
                continue;
            // A fraction of 0 to 1 is spread over 16 bits with rounding: 0.5 becomes 32768 and 1.0
            // becomes 65535.
            pose.wheelFraction[i] =
                static_cast<unsigned short>(static_cast<int>(65535.0f * cache->hit_fractions[i] + 0.5f));
            // The surface type is the five bits from bit 20 up: flags of 0xD00000 give 13, which
            // the tread sounds class as metal.
            info->wheelSurfType[i] = (cache->hit_sflags[i] >> 20) & 31;
        }
        return;
    }
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    float starts[CG_VEHICLE_WHEELS][3];
    float ends[CG_VEHICLE_WHEELS][3];
    float mins[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float maxs[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int mask = 0;
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
    {
        if (pose.wheelBoneIndex[i] == NO_BONE)
            continue;
        mask |= 1 << i;
        DObjAnimMat mat;
        // The wheel's place is taken from the model's base pose, not its animated one, then turned
        // by the vehicle's axes and moved to its origin.
        DObjGetBasePoseMatrix(obj, pose.wheelBoneIndex[i], &mat);
        float at[3];
        for (int k = 0; k < 3; ++k)
            at[k] = cent->pose.origin[k] + mat.trans[0] * axis[0][k] + mat.trans[1] * axis[1][k] +
                    mat.trans[2] * axis[2][k];
        for (int k = 0; k < 3; ++k)
        {
            // The trace runs along the vehicle's own up axis, from 40 units above the wheel to the
            // suspension's travel below it. With a travel of 10 it is 50 long, so a fraction of
            // 0.8 leaves the wheel at its base height.
            starts[i][k] = at[k] + WHEEL_TRACE_LIFT * axis[2][k];
            ends[i][k] = at[k] - def->suspensionTravel * axis[2][k];
            mins[k] = fminf(mins[k], ends[i][k]);
            maxs[k] = fmaxf(maxs[k], ends[i][k]);
        }
    }
    if (!mask)
        return;
    const float margin[3] = {30.0f, 30.0f, 30.0f};
    // The traces below test against the primitives held here, so the gathering has to come before
    // the loop.
    cache->proximity_data.update(mins, maxs, WHEEL_CONTENTS, margin);
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        trace_t trace{};
        // A wheel with a remembered primitive starts from its former normal and surface flags,
        // which go into the trace along with its index.
        if (cache->hit_indices[i] > 0)
        {
            trace.normal = hybrid_vector(cache->hit_normals[i]);
            trace.surfaceFlags = cache->hit_sflags[i];
        }
        trace_point_vs_env(&trace, starts[i], ends[i], cache->proximity_data.prims,
                           cache->proximity_data.nprims, cache->hit_indices[i]);
        // A hit is a trace that stopped short (the first brush of the world is a hit too).
        if (trace.fraction < 1.0f)
        {
            cache->hit_fractions[i] = trace.fraction;
            cache->hit_normals[i][0] = trace.normal.v[0];
            cache->hit_normals[i][1] = trace.normal.v[1];
            cache->hit_normals[i][2] = trace.normal.v[2];
            cache->hit_sflags[i] = trace.surfaceFlags;
            for (int k = 0; k < 3; ++k)
            {
                // The position is remembered when a wheel hits. If no wheel finds ground, the old
                // key stays and the next frame traces again; if some do, the misses are reused
                // from the cache as well.
                cache->lastOrigin[k] = cent->pose.origin[k];
                cache->lastAngles[k] = cent->pose.angles[k];
            }
            cache->wheel_mask = mask;
        }
        else
        {
            // A miss leaves the wheel at full drop with surface 0, which the tread sounds take as
            // no surface.
            cache->hit_fractions[i] = 1.0f;
            cache->hit_sflags[i] = 0;
            trace.surfaceFlags = 0;
        }
        pose.wheelFraction[i] =
            static_cast<unsigned short>(static_cast<int>(65535.0f * trace.fraction + 0.5f));
        info->wheelSurfType[i] = (trace.surfaceFlags >> 20) & 31;
    }
}
} // namespace

void CG_Vehicle_PreControllers(int localClientNum, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[0];
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    if (!cent->vehicleInfo)
    {
        void* memory = MT_Alloc(sizeof(cgVehicle_s), VEHICLE_MEMORY, SCRIPTINSTANCE_SERVER);
        cent->vehicleInfo = static_cast<cgVehicle_s*>(memory);
        // Zeroing leaves vehicle_cache null, which is how the code below knows to make one. The
        // scroll time starts at 1 because 0 would tell CG_Vehicle that nothing scrolls.
        std::memset(cent->vehicleInfo, 0, sizeof(cgVehicle_s));
        cent->vehicleInfo->materialTime = 1.0f;
    }
    const vehicle_info_t* def = CG_VehicleInfoForEntity(cent);
    float forward[3];
    AngleVectors(cent->pose.angles, forward, nullptr, nullptr);
    const float* delta = cent->nextState.lerp.pos.trDelta;
    // The velocity along the body's forward axis, with its sign: reversing is negative, and
    // sliding straight sideways counts as 0.
    const float speed = delta[0] * forward[0] + delta[1] * forward[1] + delta[2] * forward[2];
    VEH_UpdateMaterialTime(cent, static_cast<float>(cgameGlob.frametime), speed);
    // The condition matches the one that guards the wheel code below, so TraceWheels can use the
    // cache without a null test.
    if (HasWheels(def) && !cent->vehicleInfo->vehicle_cache)
        cent->vehicleInfo->vehicle_cache = NewCache();

    GunnerFromView(cent, obj);

    CEntVehicleInfo& pose = cent->pose.vehicle;
    const LerpEntityStateVehicle& cur = cent->currentState.u.vehicle;
    const LerpEntityStateVehicle& next = cent->nextState.lerp.u.vehicle;
    const float f = cgameGlob.frameInterpolation;
    // Both states' turret yaws are first made world angles. With body yaw going from 90 to 100, a
    // gun yaw of 10 and a fraction of 0.5, the result is 105; less a drawn body yaw of 95, the
    // turret sits at 10.
    const float turretYaw = LerpAngle(cent->currentState.apos.trBase[1] + FixedToDegrees(cur.gunYaw),
                                      cent->nextState.lerp.apos.trBase[1] + FixedToDegrees(next.gunYaw), f);
    pose.yaw = AngleUnits(turretYaw - cent->pose.angles[1]);
    if (!cent->ferroxVeh)
    {
        pose.pitch = AngleUnits(LerpAngle(FixedToDegrees(cur.bodyPitch), FixedToDegrees(next.bodyPitch), f));
        pose.roll = AngleUnits(LerpAngle(FixedToDegrees(cur.bodyRoll), FixedToDegrees(next.bodyRoll), f));
        pose.steerYaw = AngleUnits(LerpAngle(FixedToDegrees(cur.steerYaw), FixedToDegrees(next.steerYaw), f));
        // Wheel spin adds up from frame to frame and wraps as a 16-bit angle. A 50 ms frame at a
        // rate of 2 and a speed of 100 turns the wheels by 10 degrees, or 1820 units; reversing
        // turns them back.
        if (def && def->wheelRotRate != 0.0f)
            pose.steerPitch =
                static_cast<short>(pose.steerPitch + AngleUnits(static_cast<float>(cgameGlob.frametime) *
                                                                0.001f * def->wheelRotRate * speed));
        else
            pose.steerPitch = 0;
    }
    else
    {
        // The rigid-body vehicle's attitude is in the pose angles already.
        pose.pitch = pose.roll = pose.steerYaw = pose.steerPitch = 0;
    }
    pose.barrelPitch = AngleUnits(LerpAngle(FixedToDegrees(cur.gunPitch), FixedToDegrees(next.gunPitch), f));
    for (int g = 0; g < 4; ++g)
    {
        pose.gunnerPitch[g] = AngleUnits(LerpAngle(FixedToDegrees(cur.gunnerAngles[g].pitch),
                                                   FixedToDegrees(next.gunnerAngles[g].pitch), f));
        pose.gunnerYaw[g] = AngleUnits(
            LerpAngle(FixedToDegrees(cur.gunnerAngles[g].yaw), FixedToDegrees(next.gunnerAngles[g].yaw), f));
    }

    // Looked up anew on each call, so the indices belong to the model instance in use now; a tag
    // it lacks gives 254.
    pose.tag_body = Bone(obj, "tag_body");
    pose.tag_turret = Bone(obj, "tag_turret");
    pose.tag_barrel = Bone(obj, "tag_barrel");
    for (int g = 0; g < 4; ++g)
    {
        char tag[32];
        std::snprintf(tag, sizeof(tag), "tag_gunner_barrel%d", g + 1);
        pose.tag_gunner_barrel[g] = Bone(obj, tag);
        std::snprintf(tag, sizeof(tag), "tag_gunner_turret%d", g + 1);
        pose.tag_gunner_turret[g] = Bone(obj, tag);
    }

    // Wheels are worked out just for a cullIn of 2. Otherwise their indices are marked as missing,
    // so none from an earlier frame remain.
    if (cent->pose.cullIn != 2 || !HasWheels(def))
    {
        std::memset(pose.wheelBoneIndex, NO_BONE, sizeof(pose.wheelBoneIndex));
        return;
    }
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        pose.wheelBoneIndex[i] = Bone(obj, WHEEL_TAGS[i]);
    if (cent->ferroxVeh)
    {
        // The rigid-body vehicle places its wheels itself.
        CG_FerroxVehicleWheels(localClientNum, cent);
        // With this flag the rigid-body result stands; without it TraceWheels goes on to write
        // fractions and surfaces over it.
        if (FerroxVehicle_Flags(cent->ferroxVeh) & 0x10)
            return;
    }
    TraceWheels(localClientNum, cent, obj, def);
}

void CG_FreeVehicleInfo(int, centity_s* cent)
{
    if (!cent->vehicleInfo)
        return;
    if (vehicle_cache_t* cache = cent->vehicleInfo->vehicle_cache)
    {
        // The cache goes first, since the record holds the pointer to it. The sizes given back
        // must equal those allocated.
        cache->~vehicle_cache_t();
        MT_Free(cache, sizeof(vehicle_cache_t), SCRIPTINSTANCE_SERVER);
    }
    MT_Free(cent->vehicleInfo, sizeof(cgVehicle_s), SCRIPTINSTANCE_SERVER);
    // Makes a second call do nothing, and lets CG_Vehicle_PreControllers build a new record if the
    // entity is used again.
    cent->vehicleInfo = nullptr;
}
