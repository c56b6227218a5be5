// The vehicle weapons' active reticles: a pip on a stick (a circle where the vehicle aims, one where its
// projectile is heading and a line between), or a diamond bouncing inside a circle that shrinks onto the
// target the server asked the reticle to lock on to.
#include "hud/cg_vehicle_hud.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_services.h"
#include "cgame/cg_view.h"
#include "client/cl_draw.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "game_script/scr_const.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/cg_player_hud.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws the reticle of a ridden, armed vehicle, choosing its style by the weapon's
// activeReticleType. CG_VehicleReticleRegisterDvars must run before the first draw, because it
// fills the dvar pointers that the draw functions read. CG_ReticleStartLockOn stores a lock in
// cgArray, and each later frame works out the bounce circle from its start time and duration. The
// diamond's offset and velocity are kept there too, so its motion carries on from frame to frame.
constexpr int ENTITY_NONE = 1023;
constexpr int EF_VEHICLE_FREELOOK_OFF = 0x80000; // the view follows the vehicle's aim
constexpr float kDvarLimit = 10000.0f;

const dvar_s* vehHudReticlePipOnAStickCenterCircle;
const dvar_s* vehHudReticlePipOnAStickMovingCircle;
const dvar_s* vehHudReticlePipOnAStickCenterCircleBuffer;
const dvar_s* vehHudReticlePipOnAStickMovingCircleBuffer;
const dvar_s* vehHudLineWidth;
const dvar_s* vehHudDrawPipOnStickWhenFreelooking;
const dvar_s* vehHudReticleBouncingDiamondSize;
const dvar_s* vehHudReticleBouncingRadius;
const dvar_s* vehHudReticleBouncingSpeed;

// A square of side size centred on pos, with the item's alignment.
void DrawCentredSquare(int localClientNum, const rectDef_s* rect, const float* pos, float size,
                       const float* color, Material* material)
{
    CL_DrawStretchPic(&scrPlaceView[localClientNum], pos[0] - 0.5f * size, pos[1] - 0.5f * size, size, size,
                      rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

// The vehicle the player rides, when it holds a weapon.
const centity_s* ArmedVehicle(int localClientNum, const WeaponDef** weapDef)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE) || ps->viewlocked_entNum == ENTITY_NONE)
        return nullptr;
    const centity_s* cent = CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
    // Tested while still signed, because the lookup below takes an unsigned index. A vehicle whose
    // weapon has no definition also counts as unarmed.
    if (!cent || cent->nextState.weapon <= 0)
        return nullptr;
    *weapDef = CG_HudWeaponDef(static_cast<unsigned int>(cent->nextState.weapon));
    return *weapDef ? cent : nullptr;
}

float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// The circle the diamond bounces in: the screen centre without a lock; with one, a circle shrinking to
// nothing over the lock-on time while its centre reaches the target halfway through.
void BounceCircle(int localClientNum, float* centre, float* radius)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    centre[0] = centre[1] = 0.0f;
    const int entNum = cgameGlob->vehReticleLockOnEntNum;
    if (entNum == ENTITY_NONE)
        return;
    float pos[3];
    // The target's marked position is preferred; an entity that is no script target is followed by
    // its drawn origin instead.
    if (!CG_GetTargetPos(localClientNum, entNum, pos))
    {
        const centity_s* cent = CG_EntityByNumber(localClientNum, entNum);
        if (!cent)
            return; // the server named no entity: nothing to close in on
        for (int i = 0; i < 3; ++i)
            pos[i] = cent->pose.origin[i];
    }
    const float* vieworg = cgameGlob->refdef.vieworg;
    const float dir[3] = {pos[0] - vieworg[0], pos[1] - vieworg[1], pos[2] - vieworg[2]};
    float screenPos[2];
    // The result is ignored on purpose of the circle's path: a target behind the camera gives a
    // point off screen in its direction, and the circle still moves that way.
    WorldDirToScreenPos(localClientNum, dir, screenPos);
    // A zero duration counts as fully locked at once, which also avoids dividing by zero.
    float frac = 1.0f;
    if (cgameGlob->vehReticleLockOnDuration != 0)
        frac = std::clamp(static_cast<float>(cgameGlob->time - cgameGlob->vehReticleLockOnStartTime) /
                              static_cast<float>(cgameGlob->vehReticleLockOnDuration),
                          0.0f, 1.0f);
    *radius *= 1.0f - frac;
    // The centre moves twice as fast as the radius shrinks. Starting from radius 20, a quarter of
    // the way through the radius is 15 and the centre is halfway to the target; at half time the
    // radius is 10 and the centre is on it.
    const float reach = std::min(2.0f * frac, 1.0f);
    centre[0] = reach * screenPos[0];
    centre[1] = reach * screenPos[1];
}

// A new velocity of the bouncing speed: a random heading, or the quarter turn of it that heads most toward
// the circle's centre.
void ChooseBounceVelocity(const float* fromCentre, float* vel)
{
    const float theta = 360.0f * Q_random() * DEG2RAD_F;
    const float speed = vehHudReticleBouncingSpeed->current.value;
    float v[2] = {sinf(theta) * speed, cosf(theta) * speed};
    vel[0] = v[0];
    vel[1] = v[1];
    float best = Dot2(v, fromCentre);
    // Tries the other three quarter turns and keeps the one with the lowest dot product, the most
    // inward. At offset (10, 0), a first pick of (36, 48) scores 360 and its turns -480, -360 and
    // 480, so (-48, 36) wins. On the exact centre all score 0 and the random heading stays.
    for (int turn = 1; turn < 4; ++turn)
    {
        const float x = v[0];
        v[0] = -v[1];
        v[1] = x;
        const float d = Dot2(v, fromCentre);
        if (d < best)
        {
            best = d;
            vel[0] = v[0];
            vel[1] = v[1];
        }
    }
}
} // namespace

void CG_VehicleReticleRegisterDvars()
{
    vehHudReticlePipOnAStickCenterCircle =
        Dvar_RegisterFloat("vehHudReticlePipOnAStickCenterCircle", 16.0f, 0.0f, kDvarLimit, 0,
                           "The diameter of the small, center circle in the pip-on-a-stick reticle");
    vehHudReticlePipOnAStickMovingCircle =
        Dvar_RegisterFloat("vehHudReticlePipOnAStickMovingCircle", 32.0f, 0.0f, kDvarLimit, 0,
                           "The diameter of the large, moving circle in the pip-on-a-stick reticle");
    vehHudReticlePipOnAStickCenterCircleBuffer = Dvar_RegisterFloat(
        "vehHudReticlePipOnAStickCenterCircleBuffer", 0.0f, -kDvarLimit, kDvarLimit, 0,
        "Tweaks how close the stick is drawn to the center circle.  Positive numbers makes the line longer.");
    vehHudReticlePipOnAStickMovingCircleBuffer = Dvar_RegisterFloat(
        "vehHudReticlePipOnAStickMovingCircleBuffer", 0.0f, -kDvarLimit, kDvarLimit, 0,
        "Tweaks how close the stick is drawn to the moving circle.  Positive numbers makes the line longer.");
    vehHudLineWidth =
        Dvar_RegisterFloat("vehHudLineWidth", 2.0f, 0.0f, kDvarLimit, 0,
                           "The width of the line used by code to draw elements on the vehicle HUD");
    // A float used as a switch: the draw code compares it with exactly 0, so 0.5 still draws the
    // reticle.
    vehHudDrawPipOnStickWhenFreelooking =
        Dvar_RegisterFloat("vehHudDrawPipOnStickWhenFreelooking", 1.0f, 0.0f, 1.0f, 0,
                           "Set to 0 to not draw the pip-on-a-stick reticle when the player is freelooking");
    vehHudReticleBouncingDiamondSize =
        Dvar_RegisterFloat("vehHudReticleBouncingDiamondSize", 32.0f, 0.0f, kDvarLimit, 0,
                           "The size of the bouncing diamond quad.");
    vehHudReticleBouncingRadius =
        Dvar_RegisterFloat("vehHudReticleBouncingRadius", 20.0f, 0.0f, kDvarLimit, 0,
                           "The radius of the circle in which the diamond bounces.");
    vehHudReticleBouncingSpeed = Dvar_RegisterFloat("vehHudReticleBouncingSpeed", 60.0f, 0.0f, kDvarLimit, 0,
                                                    "The rate at which the bouncing diamond moves");
}

// The lock runs on client time from this call. Passing ENTITY_NONE ends a lock, since BounceCircle
// then returns the unlocked circle. The diamond's offset and velocity are left alone, so it moves
// on from where it is.
void CG_ReticleStartLockOn(int localClientNum, int entNum, int duration)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    cgameGlob->vehReticleLockOnEntNum = entNum;
    cgameGlob->vehReticleLockOnStartTime = cgameGlob->time;
    cgameGlob->vehReticleLockOnDuration = duration;
}

void CG_DrawVehicleReticle(int localClientNum, const rectDef_s* rect, const float* color)
{
    const WeaponDef* weapDef = nullptr;
    if (!ArmedVehicle(localClientNum, &weapDef))
        return;
    switch (weapDef->activeReticleType)
    {
    case VEH_ACTIVE_RETICLE_PIP_ON_A_STICK:
        CG_DrawPipOnAStickReticle(localClientNum, rect, color);
        break;
    case VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND:
        CG_DrawBouncingDiamond(localClientNum, rect, color);
        break;
    default:
        break;
    }
}

void CG_DrawPipOnAStickReticle(int localClientNum, const rectDef_s* rect, const float* color)
{
    const WeaponDef* weapDef = nullptr;
    const centity_s* vehicle = ArmedVehicle(localClientNum, &weapDef);
    if (!vehicle)
        return;
    DObj_s* obj = Com_GetClientDObj(vehicle->nextState.number, localClientNum);
    if (!obj)
        return;
    // With the dvar at 0, the reticle is drawn only while the view follows the vehicle's aim.
    if (vehHudDrawPipOnStickWhenFreelooking->current.value == 0.0f &&
        !(CG_GetPredictedPlayerState(localClientNum)->eFlags & EF_VEHICLE_FREELOOK_OFF))
        return;
    float axis[3][3];
    float origin[3];
    if (!CG_DObjGetWorldTagMatrix(&vehicle->pose, obj, scr_const.tag_body, axis, origin))
        return;
    float centre[2];
    WorldDirToScreenPos(localClientNum, axis[0], centre);
    const float speed = static_cast<float>(weapDef->iProjectileSpeed);
    const float* velocity = vehicle->currentState.pos.trDelta;
    // The projectile's velocity along the body's forward axis plus the vehicle's own. At speed
    // 1000 with a sideways drift of 100, the moving circle sits about a tenth of the forward
    // distance to the side.
    const float heading[3] = {speed * axis[0][0] + velocity[0], speed * axis[0][1] + velocity[1],
                              speed * axis[0][2] + velocity[2]};
    float end[2];
    // A heading behind the camera draws nothing at all, not even the centre circle, because both
    // circles are drawn further down.
    if (!WorldDirToScreenPos(localClientNum, heading, end))
        return;
    float dir[2] = {end[0] - centre[0], end[1] - centre[1]};
    const float len = Vec2Normalize(dir);
    const float centerCircle = vehHudReticlePipOnAStickCenterCircle->current.value;
    const float movingCircle = vehHudReticlePipOnAStickMovingCircle->current.value;
    const float centerBuffer = vehHudReticlePipOnAStickCenterCircleBuffer->current.value;
    const float movingBuffer = vehHudReticlePipOnAStickMovingCircleBuffer->current.value;
    const float smallHalf = 0.5f * movingCircle;
    const float largeHalf = 0.5f * centerCircle;
    // The line is drawn only if some of it shows between the circles. The default sizes give half
    // widths of 8 (centre) and 16 (moving), so len must exceed 24; at 100 the line runs from 8 to
    // 84. Positive buffers push its ends into the circles. The test also keeps a zero-length dir
    // from being used at the defaults.
    if (len > largeHalf + smallHalf - centerBuffer - movingBuffer)
    {
        const float from[2] = {centre[0] + (largeHalf - centerBuffer) * dir[0],
                               centre[1] + (largeHalf - centerBuffer) * dir[1]};
        const float to[2] = {end[0] + (movingBuffer - smallHalf) * dir[0],
                             end[1] + (movingBuffer - smallHalf) * dir[1]};
        CG_Draw2DLine(&scrPlaceView[localClientNum], from[0], from[1], to[0], to[1],
                      vehHudLineWidth->current.value, rect->horzAlign, rect->vertAlign, color,
                      cgMedia.vehHudLine);
    }
    DrawCentredSquare(localClientNum, rect, centre, centerCircle, color, cgMedia.vehCenterCircle);
    DrawCentredSquare(localClientNum, rect, end, movingCircle, color, cgMedia.vehMovingCircle);
}

void CG_DrawBouncingDiamond(int localClientNum, const rectDef_s* rect, const float* color)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    float radius = vehHudReticleBouncingRadius->current.value;
    float centre[2];
    BounceCircle(localClientNum, centre, &radius);
    float* offset = cgameGlob->vehReticleOffset;
    float* vel = cgameGlob->vehReticleVel;
    // The radius is exactly zero once a lock completes, so the diamond sits on the target and
    // follows it without bouncing.
    if (radius == 0.0f)
    {
        offset[0] = centre[0];
        offset[1] = centre[1];
    }
    else
    {
        const float fromCentre[2] = {offset[0] - centre[0], offset[1] - centre[1]};
        // Picks a heading when there is none yet or when the diamond is outside the circle. The
        // circle itself moves and shrinks during a lock, so this can happen on several frames in a
        // row, each time turning the diamond inward.
        if ((vel[0] == 0.0f && vel[1] == 0.0f) || Dot2(fromCentre, fromCentre) > radius * radius)
            ChooseBounceVelocity(fromCentre, vel);
        // frametime is in ms and the speed in units per second: at 60 and a 16 ms frame the
        // diamond moves 0.96 units.
        const float seconds = static_cast<float>(cgameGlob->frametime) * 0.001f;
        offset[0] += vel[0] * seconds;
        offset[1] += vel[1] * seconds;
    }
    DrawCentredSquare(localClientNum, rect, offset, vehHudReticleBouncingDiamondSize->current.value, color,
                      cgMedia.vehBouncingDiamondReticle);
}
