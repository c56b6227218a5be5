// Shellshock and flashbang: the shock of the player state muffles the sound, caps turning and aiming,
// wobbles the camera and blends the screen (a blurred echo or a white flash over a frozen picture).
#include "cgame/cg_shellshock.h"

#include "bgame/bg_shock.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "client/cl_parse.h"
#include "client/cl_viewport.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_shock.h"
#include "sound/snd_ent_handle.h"
#include "sound/sound.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace
{

// The wobble's noise: three fixed pairs, 125 pairs drawn once from a fixed seed (so the wobble repeats from
// run to run), then the first three again so that four pairs can be read from any start without wrapping.
struct PerturbationTable
{
    // The constructor writes up to index 130 (3 + 125 + 3 pairs), so the count must be at least
    // 131. As the table is built in a constant expression, a smaller count fails to compile.
    float v[CG_PERTURBATION_COUNT][2];
    constexpr PerturbationTable() : v{}
    {
        v[0][0] = -0.563551f;
        v[0][1] = -0.00443f;
        v[1][0] = -0.282062f;
        v[1][1] = -0.757933f;
        v[2][0] = 0.413047f;
        v[2][1] = 0.244246f;
        uint32_t seed = 0x63B5EEDu;
        for (int i = 3; i < 128; ++i)
        {
            for (int j = 0; j < 2; ++j)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits of the seed fit a float exactly and map to the range from -1 up
                // to but not including 1: a shifted value of 12582912 gives 1.5 - 1 = 0.5.
                v[i][j] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            // A read starting at 127 takes pairs 127, 128, 129 and 130, which equal 127, 0, 1 and
            // 2, so the noise joins up at the end of the table.
            v[128 + i][0] = v[i][0];
            v[128 + i][1] = v[i][1];
        }
    }
};

constexpr PerturbationTable s_perturbations;

constexpr float SHOCK_PI = 3.14159265f;

// Sums of a shock's times, which come from the player state and the shock files, held to an int.
int Shock_Clamp(int64_t v)
{
    return static_cast<int>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v));
}

} // namespace

const float (&cg_perturbations)[CG_PERTURBATION_COUNT][2] = s_perturbations.v;

// A cubic through b at t = 0 and c at t = 1, with a and d as outer neighbours. Its slope is c - a
// at the start and d - b at the end, so stepping on by one sample continues without a kink.
float CubicInterpolate(float t, float a, float b, float c, float d)
{
    const float p = (d - c) - (a - b);
    return b + t * ((c - a) + t * ((a - b - p) + t * p));
}

float BlendSmooth(float t)
{
    return 0.5f * (1.0f - cosf(SHOCK_PI * t));
}

// Only the pointer to the parameters is kept, so they must outlive the shock. The sound, view and
// screen effects start later, in the update and draw calls.
void CG_StartShellShock(cg_s* cgameGlob, const shellshock_parms_t* parms, int startTime, int duration)
{
    cgameGlob->shellshock.parms = parms;
    cgameGlob->shellshock.startTime = startTime;
    cgameGlob->shellshock.duration = duration;
}

void EndShellShockSound(int localClientNum)
{
    // The first arguments 2 and 4 must match those UpdateShellShockSound sets its effects with, or
    // the muffling would stay on.
    SND_DeactivateEnvironmentEffects(2, 0);
    SND_DeactivateBusVolumes(4, 0);
}

void EndShellShockLookControl(int localClientNum)
{
    cgArray[localClientNum].shellshock.sensitivity = 1.0f;
    CL_CapTurnRate(localClientNum, 0.0f, 0.0f);
}

void EndShellShockCamera(int localClientNum)
{
    // Two zeros make CG_PerturbCamera leave the view axes alone.
    cgArray[localClientNum].shellshock.viewDelta[0] = 0.0f;
    cgArray[localClientNum].shellshock.viewDelta[1] = 0.0f;
}

void EndShellShockScreen(int localClientNum)
{
    // Dropping the flag is enough: the blend functions test it before they use the saved picture.
    cgArray[localClientNum].shellshock.hasSavedScreen = 0;
}

void EndShellShock(int localClientNum)
{
    EndShellShockSound(localClientNum);
    EndShellShockLookControl(localClientNum);
    EndShellShockCamera(localClientNum);
    EndShellShockScreen(localClientNum);
}

static float ShellShock_LoopFadeRate(const shellshock_parms_t* parms)
{
    // Turns a fade time in milliseconds into a rate per second: 500 ms gives 2. A time of zero or
    // less falls back to 5, the rate of a 200 ms fade, and avoids dividing by zero.
    return parms->sound.loopFadeTime > 0 ? 1000.0f / static_cast<float>(parms->sound.loopFadeTime) : 5.0f;
}

// The effects fade in, hold until modEnd, then fade out, on a clock that may outlast the shock
// itself. With a duration of 5000, a modEndDelay of 1000 and a fadeOutTime of 2000, the hold ends
// at 6000 and the fade at 8000. The loop sound follows the same phases through active.
void UpdateShellShockSound(int localClientNum, const shellshock_parms_t* parms, int elapsed, int duration)
{
    if (!parms->sound.affect)
    {
        EndShellShockSound(localClientNum);
        return;
    }
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int modEnd = Shock_Clamp(static_cast<int64_t>(duration) + parms->sound.modEndDelay);
    const int remaining = Shock_Clamp(static_cast<int64_t>(modEnd) + parms->sound.fadeOutTime - elapsed);
    bool active = false;
    if (elapsed < parms->sound.fadeInTime)
    {
        // The fade is set again on each update with only the time left, so it still finishes at
        // fadeInTime.
        const int fade = Shock_Clamp(static_cast<int64_t>(parms->sound.fadeInTime) - elapsed);
        SND_SetEnvironmentEffects(2, parms->sound.roomtype, parms->sound.drylevel, parms->sound.wetlevel,
                                  fade);
        SND_SetBusVolumes(4, parms->sound.busVolume, fade);
        active = true;
    }
    else if (elapsed < modEnd)
    {
        SND_SetEnvironmentEffects(2, parms->sound.roomtype, parms->sound.drylevel, parms->sound.wetlevel, 0);
        SND_SetBusVolumes(4, parms->sound.busVolume, 0);
        active = true;
    }
    else if (remaining >= 0 && remaining < parms->sound.fadeOutTime)
    {
        SND_DeactivateEnvironmentEffects(2, remaining);
        SND_DeactivateBusVolumes(4, remaining);
    }
    // Forgets a loop that has ended by itself, so that the code below can start a new one; -1
    // means no loop.
    if (cgameGlob->shellshockSoundId != -1 && !SND_IsPlaying(cgameGlob->shellshockSoundId))
        cgameGlob->shellshockSoundId = -1;
    const bool killCam = (cgameGlob->predictedPlayerState.otherFlags & 0x2) != 0;
    const SndEntHandle handle = SND_MakeEntHandle(localClientNum, 1023, killCam);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    if (active)
    {
        if (cgameGlob->shellshockSoundId != -1)
        {
            cgameGlob->shellshockSoundId = SND_SimplePlayNameVolume(parms->sound.loop, handle, origin, 1.0f);
        }
        else if (parms->sound.loop[0])
        {
            // The loop starts silent and is then given full level as its target, which fades it
            // in. An empty name skips this, and a failed start leaves the id at -1, so the next
            // update tries again.
            const int id = SND_SimplePlayNameVolume(parms->sound.loop, handle, origin, 0.0f);
            cgameGlob->shellshockSoundId = id;
            if (id != -1)
            {
                SND_SetPlaybackAttenuationRate(id, ShellShock_LoopFadeRate(parms));
                SND_SetPlaybackAttenuation(id, 1.0f);
            }
        }
        return;
    }
    // Without a running loop there is nothing to fade, and the end sound is not played either.
    const int id = cgameGlob->shellshockSoundId;
    if (id == -1)
        return;
    SND_SetPlaybackAttenuation(id, 0.0f);
    const float attenuation = SND_GetPlaybackAttenuation(id);
    // About 1/65536 counts as silence; only then is the loop stopped, so it does not cut off
    // audibly.
    if (attenuation < 1.52879e-5f)
    {
        SND_StopPlayback(id);
        cgameGlob->shellshockSoundId = -1;
    }
    else if (attenuation > 65535.0f / 65536.0f)
    {
        const int endId = SND_SimplePlayNameVolume(parms->sound.end, handle, origin, 0.0f);
        if (endId != -1)
        {
            SND_SetPlaybackAttenuationRate(endId, ShellShock_LoopFadeRate(parms));
            SND_SetPlaybackAttenuation(endId, 1.0f);
        }
    }
}

void UpdateShellShockLookControl(int localClientNum, const shellshock_parms_t* parms, int elapsed,
                                 int duration)
{
    if (!parms->lookControl.affect)
    {
        EndShellShockLookControl(localClientNum);
        return;
    }
    const int remaining = Shock_Clamp(static_cast<int64_t>(duration) - elapsed);
    if (remaining <= 0)
    {
        EndShellShockLookControl(localClientNum);
        return;
    }
    shellshock_t* shock = &cgArray[localClientNum].shellshock;
    // Full control limits apply until the last fadeTime milliseconds. Past this test remaining
    // lies above 0 and below fadeTime, so neither division below can be by zero.
    if (remaining >= parms->lookControl.fadeTime)
    {
        shock->sensitivity = parms->lookControl.mouseSensitivity;
        CL_CapTurnRate(localClientNum, parms->lookControl.maxPitchSpeed, parms->lookControl.maxYawSpeed);
        return;
    }
    // The limits loosen as f falls to 0. With a fadeTime of 1000 and 250 left, f is 0.25: a mouse
    // sensitivity of 0.2 becomes 1 + 0.25 * -0.8 = 0.8, and a yaw limit of 90 becomes 360.
    const float f = static_cast<float>(remaining) / static_cast<float>(parms->lookControl.fadeTime);
    shock->sensitivity = 1.0f + f * (parms->lookControl.mouseSensitivity - 1.0f);
    CL_CapTurnRate(localClientNum, parms->lookControl.maxPitchSpeed / f, parms->lookControl.maxYawSpeed / f);
}

void UpdateShellShockCamera(int localClientNum, const shellshock_parms_t* parms, int elapsed, int duration)
{
    const int remaining = Shock_Clamp(static_cast<int64_t>(duration) - elapsed);
    if (remaining <= 0)
    {
        EndShellShockCamera(localClientNum);
        return;
    }
    const dvar_s* freemove = Dvar_FindVar("cl_freemove");
    // In this mode the last wobble offset stays as it is and is not reset.
    if (freemove && freemove->current.integer == 2)
        return;
    float f = 1.0f;
    if (remaining < parms->view.fadeTime)
        f = static_cast<float>(remaining) / static_cast<float>(parms->view.fadeTime);
    // The radius is eased by f * f * (3 - 2f), so the wobble dies away smoothly; halfway through
    // the fade it is half as wide.
    const float scale = parms->view.kickRadius * f * f * (3.0f - 2.0f * f);
    const float t = static_cast<float>(elapsed) * parms->view.kickRate;
    float whole = floorf(t);
    // The whole part of t picks the noise pair and the fraction u the place between pairs. The
    // rate is therefore in pairs per millisecond.
    float u = t - whole;
    // A rate a shock file made unusable starts the noise at its seed rather than at an undefined index.
    if (!(fabsf(whole) < 1.0e9f))
    {
        whole = 0.0f;
        u = 0.0f;
    }
    // The duration shifts the starting pair, so shocks of different lengths usually wobble
    // differently. With whole = 5 and a duration of 1000, (5 + 61000) % 128 = 77, and pairs 77 to
    // 80 are read. The remainder keeps the sign of a negative sum, hence the correction below.
    int64_t k = (static_cast<int64_t>(whole) + 61 * static_cast<int64_t>(duration)) % 128;
    if (k < 0)
        k += 128;
    const float(*p)[2] = &cg_perturbations[k];
    shellshock_t* shock = &cgArray[localClientNum].shellshock;
    shock->viewDelta[0] = scale * CubicInterpolate(u, p[0][0], p[1][0], p[2][0], p[3][0]);
    shock->viewDelta[1] = scale * CubicInterpolate(u, p[0][1], p[1][1], p[2][1], p[3][1]);
}

// Runs the sound, look and camera parts; the screen is handled by DrawShellshockBlend. Passing the
// end of the duration does not return early, because the sound may still be fading and the other
// parts detect their own end.
void CG_UpdateShellShock(int localClientNum, const shellshock_parms_t* parms, int startTime, int duration)
{
    // The shock's times come from the player state; their sums are taken in 64 bits and held to an int.
    const int64_t elapsed64 = static_cast<int64_t>(cgArray[localClientNum].time) - startTime;
    const int elapsed = Shock_Clamp(elapsed64);
    // A start time of 0 means no shock. A start later than the current time also ends everything,
    // and the 64-bit value is tested so that the sign is the true one.
    if (startTime == 0 || elapsed64 < 0 || !parms)
    {
        EndShellShock(localClientNum);
        return;
    }
    UpdateShellShockSound(localClientNum, parms, elapsed, duration);
    UpdateShellShockLookControl(localClientNum, parms, elapsed, duration);
    UpdateShellShockCamera(localClientNum, parms, elapsed, duration);
}

static void Shock_Normalize(float* v)
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero.
    const float inv = len != 0.0f ? 1.0f / len : 1.0f;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

// Turns the view axes in place, so they must be set before this call, and a second call on the
// same axes would turn them twice. An offset of 0.1 tilts the view by about 5.7 degrees.
void CG_PerturbCamera(cg_s* cgameGlob)
{
    const float* delta = cgameGlob->shellshock.viewDelta;
    if (delta[0] == 0.0f && delta[1] == 0.0f)
        return;
    float turn[3][3];
    float* f = turn[0];
    float* l = turn[1];
    float* u = turn[2];
    f[0] = 1.0f;
    f[1] = delta[0];
    f[2] = delta[1];
    Shock_Normalize(f);
    // (0, 0, 1) x f
    l[0] = -f[1];
    l[1] = f[0];
    // Left stays level in the view's own frame, so the wobble swings the view sideways and up or
    // down without a roll of its own.
    l[2] = 0.0f;
    Shock_Normalize(l);
    // Forward and left are unit length and at right angles, so their cross product needs no
    // normalizing.
    u[0] = f[1] * l[2] - f[2] * l[1];
    u[1] = f[2] * l[0] - f[0] * l[2];
    u[2] = f[0] * l[1] - f[1] * l[0];
    // The product goes to a separate matrix because viewaxis is also an input.
    float axis[3][3];
    MatrixMultiply(turn, cgameGlob->refdef.viewaxis, axis);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cgameGlob->refdef.viewaxis[i][j] = axis[i][j];
}

void SaveScreenToBuffer(int localClientNum)
{
    // With several local clients on the screen, only this client's section is saved, so that its
    // shock does not pick up the others' pictures.
    if (CL_GetLocalClientActiveCount() > 1)
    {
        const ClientViewParams* view = CG_GetLocalClientViewParams(localClientNum);
        R_AddCmdSaveScreenSection(view->x, view->y, view->width, view->height, localClientNum);
        return;
    }
    R_AddCmdSaveScreen(localClientNum);
}

// The time left of a shock; 0 or less when none runs.
static int ShellShock_Remaining(const cg_s* cgameGlob, int startTime, int duration)
{
    if (startTime == 0 || duration <= 0)
        return 0;
    const int64_t remaining = static_cast<int64_t>(startTime) + duration - cgameGlob->time;
    return Shock_Clamp(remaining);
}

bool CG_DrawShellShockSavedScreenBlendBlurred(int localClientNum, const shellshock_parms_t* parms,
                                              int startTime, int duration)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int remaining = ShellShock_Remaining(cgameGlob, startTime, duration);
    if (remaining <= 0)
    {
        // Clearing the flag keeps the next shock from blending in a picture left over from this
        // one.
        cgameGlob->shellshock.hasSavedScreen = 0;
        return false;
    }
    int blendTime = parms->screenBlend.blurredEffectTime;
    // In the last blurredFadeTime milliseconds the echo shortens in proportion, rounded to the
    // nearest whole: an effect time of 400 with 250 of 1000 left gives 100.
    if (remaining < parms->screenBlend.blurredFadeTime)
        blendTime = static_cast<int>(floorf(
            0.5f + static_cast<float>(parms->screenBlend.blurredEffectTime) * static_cast<float>(remaining) /
                       static_cast<float>(parms->screenBlend.blurredFadeTime)));
    if (cgameGlob->shellshock.hasSavedScreen)
    {
        const ClientViewParams* view = CG_GetLocalClientViewParams(localClientNum);
        R_AddCmdBlendSavedScreenShockBlurred(blendTime, view->x, view->y, view->width, view->height,
                                             localClientNum);
    }
    // The save comes after the blend, so each saved picture already holds the earlier echo and the
    // trail builds up from frame to frame. The first frame has nothing to blend and only saves.
    SaveScreenToBuffer(localClientNum);
    cgameGlob->shellshock.hasSavedScreen = 1;
    return true;
}

static float ShellShock_FadeFraction(int remaining, int fadeTime)
{
    // Callers pass a remaining time above 0, so a fade time of 0 or less returns 1 here and never
    // reaches the division.
    if (remaining >= fadeTime)
        return 1.0f;
    return static_cast<float>(remaining) / static_cast<float>(fadeTime);
}

bool CG_DrawShellShockSavedScreenBlendFlashed(int localClientNum, const shellshock_parms_t* parms,
                                              int startTime, int duration)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int remaining = ShellShock_Remaining(cgameGlob, startTime, duration);
    if (remaining <= 0)
    {
        cgameGlob->shellshock.hasSavedScreen = 0;
        return false;
    }
    // White and frozen picture fade on separate clocks, so one can be gone well before the other.
    const float white =
        BlendSmooth(ShellShock_FadeFraction(remaining, parms->screenBlend.flashWhiteFadeTime));
    const float shot = BlendSmooth(ShellShock_FadeFraction(remaining, parms->screenBlend.flashShotFadeTime));
    if (cgameGlob->shellshock.hasSavedScreen)
    {
        const ClientViewParams* view = CG_GetLocalClientViewParams(localClientNum);
        R_AddCmdBlendSavedScreenShockFlashed(white, shot, view->x, view->y, view->width, view->height);
    }
    else
    {
        // Saved only once per shock, unlike the blurred kind, which is what freezes the picture.
        // The flash itself is first drawn on the following frame.
        SaveScreenToBuffer(localClientNum);
    }
    cgameGlob->shellshock.hasSavedScreen = 1;
    return true;
}

void DrawShellshockBlend(int localClientNum)
{
    if (!cg_drawShellshock || !cg_drawShellshock->current.enabled)
        return;
    const shellshock_t* shock = &cgArray[localClientNum].shellshock;
    // The parameters stay set after a shock ends, so this only rules out that none was ever given.
    // The functions below judge expiry from the times and then drop the saved screen.
    if (!shock->parms)
        return;
    switch (shock->parms->screenBlend.type)
    {
    case SHELLSHOCK_VIEWTYPE_BLURRED:
        CG_DrawShellShockSavedScreenBlendBlurred(localClientNum, shock->parms, shock->startTime,
                                                 shock->duration);
        break;
    case SHELLSHOCK_VIEWTYPE_FLASHED:
        CG_DrawShellShockSavedScreenBlendFlashed(localClientNum, shock->parms, shock->startTime,
                                                 shock->duration);
        break;
    default:
        break;
    }
}

bool CG_Flashbanged(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const shellshock_t* shock = &cgameGlob->shellshock;
    if (!shock->parms || static_cast<int64_t>(shock->startTime) + shock->duration - cgameGlob->time <= 0)
        return false;
    // Every screen type other than blurred counts as a flashbang here.
    return shock->parms->screenBlend.type != SHELLSHOCK_VIEWTYPE_BLURRED;
}
