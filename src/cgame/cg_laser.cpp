// Laser sights: a point trace along the laser tag's forward axis, an effect beam that fades with its
// length and widens with its distance from the viewer, and a light along it.
#include "cgame/cg_laser.h"

#include "anim/dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pmove.h"
#include "cgame/cg_pose_bones.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "effects/fx_beam.h"
#include "game_script/scr_const.h"

#include <cmath>

namespace
{
// World, bodies, hit boxes and what else stops the laser.
constexpr int LASER_CONTENTS = 0x280E833;
// Contents of bodies and hit boxes, where the light reaches a little further.
constexpr int LASER_BODY_CONTENTS = 0x2000000 | 0x8000 | 0x4000;
// The shortest laser light: a shorter one is widened about its middle.
constexpr float LASER_LIGHT_MIN_LENGTH = 4.0f;

// Lets the laser work with built-in values when a dvar is not registered.
float Value(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}
} // namespace

void CG_Laser_Add_Core(centity_s* cent, DObj_s*, orientation_t* orient, const float* viewerPos,
                       LaserOwnerEnum laserOwner)
{
    const float range = laserOwner == LASER_OWNER_PLAYER ? Value(cg_laserRangePlayer, 1500.0f)
                                                         : Value(cg_laserRange, 1500.0f);
    const float* origin = orient->origin;
    const float* forward = orient->axis[0];
    const float far[3] = {origin[0] + range * forward[0], origin[1] + range * forward[1],
                          origin[2] + range * forward[2]};
    // Zero extents shrink the capsule to a point, so the trace follows a thin line.
    const float zero[3] = {};
    trace_t trace{};
    CG_TraceCapsule(&trace, origin, zero, zero, far, cent->nextState.number, LASER_CONTENTS, nullptr, 0);

    // The fraction is the part of the range travelled before a hit: 0.5 of 1500 gives 750, and the
    // default end offset stops the beam at 749.5, just short of the surface.
    const float hitDist = trace.fraction * range;
    const float beamLength = hitDist - Value(cg_laserEndOffset, 0.5f);
    FxBeam beam{};
    for (int i = 0; i < 3; ++i)
    {
        beam.begin[i] = origin[i];
        beam.end[i] = origin[i] + beamLength * forward[i];
    }
    // The far end fades with distance: a fraction of 0.5 gives 127, and a trace that hits nothing
    // gives 0, fully transparent.
    int endAlpha = static_cast<int>((1.0f - trace.fraction) * 255.0f);
    endAlpha = endAlpha < 0 ? 0 : endAlpha > 255 ? 255 : endAlpha;
    const float toViewer[3] = {beam.end[0] - viewerPos[0], beam.end[1] - viewerPos[1],
                               beam.end[2] - viewerPos[2]};
    const float viewerDist =
        std::sqrt(toViewer[0] * toViewer[0] + toViewer[1] * toViewer[1] + toViewer[2] * toViewer[2]);
    // Widens the far end with its distance from the viewer, so it does not thin out of sight: at
    // 500 units and the default 0.2 the flare is 2, which turns a radius of 0.8 into 1.6.
    const float flare = 1.0f + 0.01f * Value(cg_laserFlarePct, 0.2f) * viewerDist;
    const float radius = Value(cg_laserRadius, 0.8f);
    beam.beginColor.packed = 0xFFFFFFFFu;
    beam.endColor.packed = 0xFFFFFFFFu;
    // Must follow the packed write, which sets all four bytes and would put the alpha back to 255.
    beam.endColor.array[3] = static_cast<uint8_t>(endAlpha);
    beam.beginRadius = radius;
    beam.endRadius = radius * flare;
    beam.material = cgMedia.laserMaterial;
    beam.segmentCount = 1;
    beam.wiggleDist = 0.0f;
    FX_Beam_Add(&beam);

    // Here a missing dvar means no light, rather than a fallback value; the beam has already been
    // added.
    if (!cg_laserLight || !cg_laserLight->current.enabled)
        return;
    float lightBegin = Value(cg_laserLightBeginOffset, 13.0f);
    // The default offset is negative, so the light reaches past the hit: 750 becomes 753, and 768
    // on a body.
    float lightEnd = hitDist - Value(cg_laserLightEndOffset, -3.0f);
    if (trace.contents & LASER_BODY_CONTENTS)
        lightEnd += Value(cg_laserLightBodyTweak, 15.0f);
    // Also catches an end that lies before the beginning. With the defaults, a hit at 2 units
    // gives 13 to 5; the middle is 9, so the light runs from 7 to 11.
    if (lightEnd - lightBegin < LASER_LIGHT_MIN_LENGTH)
    {
        const float middle = 0.5f * (lightBegin + lightEnd);
        lightBegin = middle - 0.5f * LASER_LIGHT_MIN_LENGTH;
        lightEnd = middle + 0.5f * LASER_LIGHT_MIN_LENGTH;
    }
    FxPostLight light{};
    for (int i = 0; i < 3; ++i)
    {
        light.begin[i] = origin[i] + lightBegin * forward[i];
        light.end[i] = origin[i] + lightEnd * forward[i];
    }
    light.radius = Value(cg_laserLightRadius, 3.0f) * flare;
    light.color.packed = 0xFFFFFFFFu;
    light.material = cgMedia.laserLightMaterial;
    FX_PostLight_Add(&light);
}

void CG_Laser_Add(centity_s* cent, DObj_s* obj, cpose_t* pose, const float* viewerPos,
                  LaserOwnerEnum laserOwner)
{
    unsigned char bone = 254; // not looked up yet
    // The laser tag is preferred and the muzzle flash tag stands in for it; a model with neither
    // gets no laser.
    if (!DObjGetBoneIndex(obj, scr_const.tag_laser, &bone))
    {
        // Resets the index so the second lookup starts from the same value as the first.
        bone = 254;
        if (!DObjGetBoneIndex(obj, scr_const.tag_flash, &bone))
            return;
    }
    orientation_t orient;
    // Without a world matrix for the bone there is no origin or direction to trace from, so
    // nothing is drawn.
    if (!CG_DObjGetWorldBoneMatrix(pose, obj, bone, orient.axis, orient.origin))
        return;
    CG_Laser_Add_Core(cent, obj, &orient, viewerPos, laserOwner);
}
