// Water trails: a waist ripple where the water is deep, knee ripples at both feet where it is shallow,
// the water sound of the wading, and the test effect replayed at a fixed interval.
#include "cgame/cg_water_trail.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_foot.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pmove.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "effects/effects.h"
#include "effects/fx_wind.h"
#include "render/r_water_sim.h"
#include "sound/snd_ent_handle.h"

#include <climits>
#include <cmath>
#include <cstdint>

// Plays ripple effects and feeds the water sound for the local player and for other entities, from
// the water height that CG_GetWaterHeight finds at their position. Two overloads of
// CG_DrawWaterTrail work out where a ripple may appear and how fast the wader moves; both hand
// over to the third, which checks the due time, plays the effect and sets the next due time
// through a reference. The due times belong to the callers' client state or entity. The test
// effect runs apart from this, on s_testEffect and the client's clock.
TestEffect s_testEffect[1];

namespace
{

constexpr float RIPPLE_AXIS[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}; // facing straight up
// The deepest an actor's origin may stay below the surface. The entity overload also hands it to
// the sound update, in the place where the player overload hands over the view height.
constexpr float ACTOR_MAX_DEPTH = 60.0f;

int Trail_Frequency()
{
    return cg_waterTrailRippleFrequency->current.integer;
}

int Trail_Variance()
{
    return cg_waterTrailRippleVariance->current.integer;
}

int Trail_ClampInt(int64_t v)
{
    return static_cast<int>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v));
}

SndEntHandle Trail_SoundHandle(int localClientNum, int entityNum)
{
    const bool killCam = (cgArray[localClientNum].predictedPlayerState.otherFlags & 0x2) != 0;
    return SND_MakeEntHandle(localClientNum, entityNum, killCam);
}

} // namespace

// The reference lets the caller choose which timer moves on: the client's, the entity's, or a copy
// that is thrown away. A due time equal to the current time still waits for a later frame.
void CG_DrawWaterTrail(int localClientNum, const float* pos, float waterHeight, int& nextRippleTime)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    if (wii_disableQuestionableFx->current.enabled || nextRippleTime >= cgameGlob->time)
        return;
    const float point[3] = {pos[0], pos[1], waterHeight};
    // Depth is taken at the point handed in, which may be a foot: water at 100 over a point at 80
    // is 20 deep and takes entry 7, over a point at 70 it is 30 deep and takes entry 6.
    const int effect = waterHeight - pos[2] >= cg_shallowWaterLevel ? 6 : 7;
    FX_PlayOrientedEffect(localClientNum, cgMedia.physicsWaterEffects[effect], cgameGlob->time, point,
                          RIPPLE_AXIS);
    // Settings near the top of the int range would overflow the sum; they are taken as far as an int goes.
    const int frequency = Trail_Frequency();
    const int latest = Trail_ClampInt(static_cast<int64_t>(frequency) + Trail_Variance());
    nextRippleTime = Trail_ClampInt(static_cast<int64_t>(cgameGlob->time) + irand(frequency, latest));
}

void CG_DrawWaterTrail(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_type == 1)
        return;
    const float h = CG_GetWaterHeight(ps->origin);
    // Only the ripple needs the origin at or below the surface; the sound update that follows also
    // runs above it.
    if (ps->origin[2] <= h)
        CG_DrawWaterTrail(localClientNum, ps->origin, h, cgameGlob->nextRippleTime);
    const float* v = ps->velocity;
    const float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    SND_UpdateWaterPlayer(localClientNum, Trail_SoundHandle(localClientNum, ps->clientNum), speed, ps->origin,
                          ps->viewHeightCurrent, h);
}

void CG_DrawWaterTrail(int localClientNum, centity_s* cent)
{
    if (cent->pose.ragdollHandle > 0 || (cent->nextState.lerp.eFlags & 0x80000))
        return;
    const cg_s* cgameGlob = &cgArray[localClientNum];
    float* origin = cent->pose.origin;
    const float h = CG_GetWaterHeight(origin);
    float vel[3] = {0.0f, 0.0f, 0.0f};
    if (cent->nextState.eType == ET_ACTOR)
    {
        // For an actor this is the distance between two states, not a speed per second, so the
        // test against 25 below asks for more than 5 units from one state to the next.
        for (int i = 0; i < 3; ++i)
            vel[i] = cent->nextState.lerp.pos.trBase[i] - cent->currentState.pos.trBase[i];
    }
    else if (cent->nextState.eType == ET_PLAYER)
    {
        for (int i = 0; i < 3; ++i)
            vel[i] = cgameGlob->predictedPlayerState.velocity[i];
    }
    const float speedSq = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
    if (origin[2] <= h)
    {
        const float depth = h - origin[2];
        if (depth < cg_shallowWaterLevel)
        {
            // Both feet are tested against the due time as it was before this frame; only the right
            // foot's ripple sets the next one.
            float footAxis[3][3];
            float footPos[3];
            int leftDue = cent->nextRippleTime;
            CG_GetFootPositionAndOrientation(localClientNum, cent, true, footAxis, footPos);
            CG_DrawWaterTrail(localClientNum, footPos, h, leftDue);
            CG_GetFootPositionAndOrientation(localClientNum, cent, false, footAxis, footPos);
            CG_DrawWaterTrail(localClientNum, footPos, h, cent->nextRippleTime);
        }
        else
        {
            CG_DrawWaterTrail(localClientNum, origin, h, cent->nextRippleTime);
        }
        if (speedSq > 25.0f)
        {
            // Movement brings the next ripple forward by two thirds of the longest wait per
            // second. With a frequency of 300 and a variance of 150 the span is 300, so a 50 ms
            // frame takes off 15 ms.
            const int64_t span = 2 * (static_cast<int64_t>(Trail_Frequency()) + Trail_Variance()) / 3;
            cent->nextRippleTime = Trail_ClampInt(static_cast<int64_t>(cent->nextRippleTime) -
                                                  span * cgameGlob->frametime / 1000);
            R_WaterSimulationSetHeight(origin, 30.0f, -0.5f, 0.15f);
        }
        // origin points into the entity's pose, so this write moves the actor itself: with the
        // surface at 100 an origin at 20 is lifted to 40. The sound update below then gets the
        // lifted position.
        if (depth > ACTOR_MAX_DEPTH && cent->nextState.eType == ET_ACTOR)
            origin[2] = h - ACTOR_MAX_DEPTH;
    }
    SND_UpdateWaterEnt(localClientNum, Trail_SoundHandle(localClientNum, cent->nextState.number),
                       sqrtf(speedSq), origin, ACTOR_MAX_DEPTH, h);
}

void CG_PlayTestFx(int localClientNum)
{
    // The array has a single slot, so 0 is the only client number that fits it.
    TestEffect* test = &s_testEffect[localClientNum];
    cg_s* cgameGlob = &cgArray[localClientNum];
    const FxEffectDef* def = FX_Register(test->name);
    static constexpr float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    FX_PlayOrientedEffect(localClientNum, def, cgameGlob->time, test->pos, identity);
    test->time = cgameGlob->time;
}

void CG_UpdateTestFX(int localClientNum)
{
    const TestEffect* test = &s_testEffect[localClientNum];
    // The sum is taken in 64 bits so that a large respawn time cannot overflow it. A play at 1000
    // with a respawn time of 500 is repeated in the first frame later than 1500.
    if (test->respawnTime >= 1 && static_cast<int64_t>(cgArray[localClientNum].time) >
                                      static_cast<int64_t>(test->time) + test->respawnTime)
        CG_PlayTestFx(localClientNum);
}
