// The level scripts' probes of the world. Each is a thin layer over one of the server's traces with a
// fixed content mask, so that what scripts see matches what bullets, sight and players see.
#include "game_script/gscr_trace.h"

#include "collision/collision.h"
#include "core/q_math.h"
#include "core/surface_types.h"
#include "game/g_client.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

namespace
{
// Reads points and options from the script's parameters, runs one trace and pushes the result
// back. Bullet and sight probes choose between two masks by parameter 2 and may ignore one entity,
// while the physics probes ignore none and use fixed masks. GScr_BulletTrace returns an array
// describing the hit, the physics traces return the stopping point, and the remaining probes
// return a yes or no. No state is kept between calls.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int NO_ENTITY = 1023;
constexpr int WORLD_ENTITY = 1022;

constexpr int MASK_BULLET = 0x0280E833;
// Lacks the bits 0x0200C000 of MASK_BULLET. The two sight masks differ by exactly the same bits,
// so a change to what counts as a character has to be made in both pairs.
constexpr int MASK_BULLET_NO_CHARACTERS = 0x00802833;
constexpr int MASK_SIGHT = 0x0280D803;
constexpr int MASK_SIGHT_NO_CHARACTERS = 0x00801803;
constexpr int MASK_PHYSICS = 0x00820011;
// Unlike MASK_PHYSICS this holds the bits 0x0200C000 which the NO_CHARACTERS masks leave out, so a
// spot can be refused although a physics trace passes through it.
constexpr int MASK_PLAYER_POSITION = 0x0281C011;
// Thicker smoke than this blocks sight although no geometry does.
constexpr float MIN_SIGHT_VISIBILITY = 0.2f;

constexpr float zeroBox[3] = {0.0f, 0.0f, 0.0f};

// The entity number of parameter index when it is an entity; any other value ignores nothing.
int IgnoredEntityParam(unsigned int index)
{
    // The type must be an object before its pointer type is asked for, and both must match before
    // an entity reference is taken.
    if (Scr_GetType(index, SV) != VAR_OBJECT || Scr_GetPointerType(index, SV) != VAR_ENTITY)
        return NO_ENTITY;
    const scr_entref_t ref = Scr_GetEntityRef(index, SV);
    return ref.classnum == CLASS_NUM_ENTITY ? ref.entnum : NO_ENTITY;
}

void Lerp(const float* start, const float* end, float fraction, float* out)
{
    // A fraction of 0.25 between 100 and 300 gives 150; a trace that hit nothing has fraction 1
    // and gives the end point.
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + fraction * (end[i] - start[i]);
}

// Where a trace of the box from start to end stopped.
void PhysicsTrace(const float* mins, const float* maxs)
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    trace_t trace;
    G_TraceCapsule(&trace, start, mins, maxs, end, NO_ENTITY, MASK_PHYSICS, nullptr, 0);
    float stop[3];
    Lerp(start, end, trace.fraction, stop);
    Scr_AddVector(stop, SV);
}
} // namespace

void GScr_BulletTrace()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    int mask = Scr_GetInt(2, SV) ? MASK_BULLET : MASK_BULLET_NO_CHARACTERS;
    const int ignore = IgnoredEntityParam(3);
    // The water option counts only when exactly five parameters are passed; it removes water from
    // whichever mask was chosen.
    if (Scr_GetNumParam(SV) == 5 && Scr_GetInt(4, SV))
        mask &= ~CONTENTS_WATER;

    trace_t trace;
    G_LocationalTrace(&trace, start, end, ignore, mask, nullptr);

    // The array is built in pairs: a value is pushed, then the next call files it under its key.
    // Nothing else may be pushed between the two.
    Scr_MakeArray(SV);
    Scr_AddFloat(trace.fraction, SV);
    Scr_AddArrayStringIndexed(scr_const.fraction, SV);

    float position[3];
    Lerp(start, end, trace.fraction, position);
    Scr_AddVector(position, SV);
    Scr_AddArrayStringIndexed(scr_const.position, SV);

    const int hit = Trace_GetEntityHitId(&trace);
    // Hitting the world or nothing leaves the entity key out of the array, so scripts must test
    // for it.
    if (hit != WORLD_ENTITY && hit != NO_ENTITY)
    {
        Scr_AddEntity(&g_entities[hit], SV);
        Scr_AddArrayStringIndexed(scr_const.entity, SV);
    }

    if (trace.fraction < 1.0f)
    {
        const float normal[3] = {trace.normal[0], trace.normal[1], trace.normal[2]};
        Scr_AddVector(normal, SV);
        Scr_AddArrayStringIndexed(scr_const.normal, SV);
        // The surface type is a five-bit number from bit 20 upwards: flags of 0x00700000 give 7.
        // The string stays pushed until the shared line after the branches files it.
        Scr_AddString(Com_SurfaceTypeToName((trace.surfaceFlags >> 20) & 0x1F), SV);
    }
    else
    {
        // Without a hit there is no surface, so the normal key holds the unit direction of the
        // trace and the surface type is "none".
        float dir[3];
        for (int i = 0; i < 3; ++i)
            dir[i] = end[i] - start[i];
        Vec3NormalizeTo(dir, dir);
        Scr_AddVector(dir, SV);
        Scr_AddArrayStringIndexed(scr_const.normal, SV);
        Scr_AddConstString(scr_const.none, SV);
    }
    Scr_AddArrayStringIndexed(scr_const.surfacetype, SV);
}

void GScr_BulletTracePassed()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    const int mask = Scr_GetInt(2, SV) ? MASK_BULLET : MASK_BULLET_NO_CHARACTERS;
    const int ignore = IgnoredEntityParam(3);
    Scr_AddBool(G_LocationalTracePassed(start, end, ignore, NO_ENTITY, mask, nullptr), SV);
}

void GScr_SightTracePassed()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    const int mask = Scr_GetInt(2, SV) ? MASK_SIGHT : MASK_SIGHT_NO_CHARACTERS;
    const int ignore = IgnoredEntityParam(3);
    int hitNum = 0;
    G_SightTrace(&hitNum, start, end, ignore, mask);
    bool clear = !hitNum;
    // Smoke is looked up only when no geometry blocks the line; a visibility of exactly 0.2 still
    // counts as clear.
    if (clear && SV_FX_GetVisibility(start, end) < MIN_SIGHT_VISIBILITY)
        clear = false;
    Scr_AddBool(clear, SV);
}

void GScr_PhysicsTrace()
{
    PhysicsTrace(zeroBox, zeroBox);
}

void GScr_PlayerPhysicsTrace()
{
    PhysicsTrace(playerMins, playerMaxs);
}

void GScr_PlayerPositionValid()
{
    float position[3];
    Scr_GetVector(0, position, SV);
    trace_t trace;
    // Start and end are the same point, so this tests whether the player's box fits there rather
    // than moving it. The solid flags are tested besides the fraction, since a box already inside
    // something need not show in the fraction.
    G_TraceCapsule(&trace, position, playerMins, playerMaxs, position, NO_ENTITY, MASK_PLAYER_POSITION,
                   nullptr, 0);
    Scr_AddInt(trace.fraction >= 1.0f && !trace.allsolid && !trace.startsolid, SV);
}
