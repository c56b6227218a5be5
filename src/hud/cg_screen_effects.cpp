// The fade to and from black, the burning effect, double vision, the blur record and the time-scale ramp.
// The fade steps and the time scale run on real time, so a slowed game does not slow its own fade-out.
#include "hud/cg_screen_effects.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "hud/cg_hud_services.h"
#include "platform/sys_services.h"
#include "render/render.h"

// Keeps the screen's fade, burn and blur state and steps the fade and the time-scale ramp. CG_Fade
// and CG_FadeIn only set a target, and CG_DrawFlashFade moves the current alpha toward it and
// draws the result. In the same way CG_AlterTimescale records a ramp that CG_UpdateTimeScale
// follows, and its end can start a fade to black. Fade deadlines are in client time while steps
// are measured in real time. The state arrays hold one entry, so localClientNum must be 0.
ScreenFade s_screenFade[1];
ScreenBurn s_screenBurn[1];
ScreenBlur s_screenBlur[1];

namespace
{
// The real time of the previous flash-fade step.
int s_lastFadeStepTime[1];

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int kSpinnerFrames = 4;
constexpr int kSpinnerPeriodMs = 250;
} // namespace

// Sets the target alpha from a, 0 to 255, and ignores the three values before it. The current
// alpha stays where it is, so a new fade continues from what is on screen, unless its end has
// already passed.
void CG_Fade(int localClientNum, int, int, int, int a, int startTime, int duration)
{
    ScreenFade* fade = &s_screenFade[localClientNum];
    fade->alpha = static_cast<float>(a) / 255.0f;
    fade->startTime = startTime;
    fade->duration = duration;
    if (startTime + duration <= cgArray[localClientNum].time)
        fade->alphaCurrent = fade->alpha;
}

// With a delay of 500 and a fadeTime of 1500, the duration is 2000 and the alpha starts at 1.25.
// It loses 1 per 2000 ms, so it reaches 1 after 500 ms and 0 after 2500, which is also startTime +
// duration.
void CG_FadeIn(int localClientNum, int delay, int fadeTime)
{
    ScreenFade* fade = &s_screenFade[localClientNum];
    fade->alpha = 0.0f;
    fade->startTime = cgArray[localClientNum].time + delay;
    fade->duration = delay + fadeTime;
    // Above 1 the fill still clamps to black, so the screen holds black for the delay.
    fade->alphaCurrent =
        fade->duration > 0 ? 1.0f + static_cast<float>(delay) / static_cast<float>(fade->duration) : 0.0f;
}

void CG_DrawFlashFade(int localClientNum)
{
    const cg_s* cg = &cgArray[localClientNum];
    ScreenFade* fade = &s_screenFade[localClientNum];
    const int now = Sys_Milliseconds();
    const int elapsed = now - s_lastFadeStepTime[localClientNum];
    // Moving startTime along with the clock keeps the deadline from passing during the wait, and
    // no step is taken in this branch.
    if (!cg->geomStreamDone)
    {
        // A fade toward a lower alpha waits for the streamed geometry.
        if (fade->alphaCurrent > fade->alpha && fade->startTime < cg->time)
            fade->startTime = cg->time;
    }
    else if (fade->startTime + fade->duration < cg->time)
    {
        fade->alphaCurrent = fade->alpha;
    }
    else if (fade->alphaCurrent != fade->alpha && elapsed >= 1 && elapsed <= 499 && fade->duration > 0)
    {
        // The duration is the time for a full change of 1, so 20 ms of a 1000 ms fade moves the
        // alpha by 0.02, and a half change takes half as long. Gaps of 500 ms or more are not
        // stepped, which keeps a long stall from jumping the fade.
        const float step = static_cast<float>(elapsed) / static_cast<float>(fade->duration);
        if (fade->alphaCurrent > fade->alpha)
        {
            fade->alphaCurrent -= step;
            if (fade->alphaCurrent < fade->alpha)
                fade->alphaCurrent = fade->alpha;
        }
        else
        {
            fade->alphaCurrent += step;
            if (fade->alphaCurrent > fade->alpha)
                fade->alphaCurrent = fade->alpha;
        }
    }
    // Updated even when no step was taken, so time spent waiting is not added to the next one.
    s_lastFadeStepTime[localClientNum] = now;

    if (fade->alphaCurrent > 0.0f)
    {
        int width = 0;
        int height = 0;
        float aspect = 0.0f;
        CL_GetScreenDimensions(&width, &height, &aspect);
        float color[4] = {0.0f, 0.0f, 0.0f, fade->alphaCurrent < 1.0f ? fade->alphaCurrent : 1.0f};
        UI_FillRectPhysical(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), color);
    }
    // Drawn after the fill so that it lies on top. Only an alpha of exactly 1 shows it, not the
    // higher values CG_FadeIn starts from.
    if (fade->alphaCurrent == 1.0f)
    {
        Material* spinner = Material_RegisterHandle("wii_loading", 7);
        // Picks one of four strips of the picture: 130 ms into the period gives 4 * 0.52, frame 2,
        // with t from 0.5 to 0.75.
        const int frame = static_cast<int>(
            static_cast<float>(kSpinnerFrames) *
            (static_cast<float>(cg->time % kSpinnerPeriodMs) / static_cast<float>(kSpinnerPeriodMs)));
        const float t0 = static_cast<float>(frame) / kSpinnerFrames;
        const float t1 = static_cast<float>(frame + 1) / kSpinnerFrames;
        R_AddCmdDrawStretchPic(40.0f, 376.0f, 64.0f, 64.0f, 0.0f, t0, 1.0f, t1, kWhite, spinner);
    }
}

void CG_Burn(int localClientNum, int durationMS)
{
    const cg_s* cg = &cgArray[localClientNum];
    ScreenBurn* burn = &s_screenBurn[localClientNum];
    burn->startTime = cg->time;
    burn->endTime = cg->time + durationMS;
    burn->localClientNum = localClientNum;
    CG_SetupFlameFX(localClientNum, 1);
    Com_Printf(CON_CHANNEL_FX, "Player %d burning for %d (ms) at time: %d\n", localClientNum, durationMS,
               burn->startTime);
}

void CG_ClearBurn(int localClientNum)
{
    s_screenBurn[localClientNum] = {};
    CG_SetupFlameFX(localClientNum, 0);
    Com_Printf(CON_CHANNEL_FX, "Player %d no longer burning at time: %d\n", localClientNum,
               cgArray[localClientNum].time);
}

void CG_ScreenBurn(int localClientNum)
{
    const ScreenBurn* burn = &s_screenBurn[localClientNum];
    // An endTime of 0 means not burning. CG_ClearBurn zeroes it, so the clearing runs once per
    // burn.
    if (burn->endTime && burn->endTime < cgArray[localClientNum].time)
        CG_ClearBurn(localClientNum);
}

void CG_DoubleVision(int localClientNum, int duration, float target)
{
    // Sets a signed rate: going from 4 to 0 in 200 ms gives -0.02 per ms. With a positive duration
    // cur itself is left unchanged here.
    GfxDoubleVision* dv = &cgArray[localClientNum].refdef.doubleVision;
    // A zero duration reaches the target at once instead of dividing by zero.
    dv->deltaPerMS = duration > 0 ? (target - dv->cur) / static_cast<float>(duration) : 0.0f;
    if (duration <= 0)
        dv->cur = target;
    dv->targ = target;
}

void CG_ClearBlur(int localClientNum)
{
    ScreenBlur* blur = &s_screenBlur[localClientNum];
    blur->priority = BLUR_PRIORITY_NONE;
    blur->timeStart = 0;
    blur->timeEnd = 0;
    blur->start = 0.0f;
    blur->end = 0.0f;
    blur->radius = 0.0f;
}

float CG_GetBlurRadius(int localClientNum)
{
    return s_screenBlur[localClientNum].radius;
}

void CG_AlterTimescale(int localClientNum, int time, float startScale, float endScale)
{
    cg_s* cg = &cgArray[localClientNum];
    cg->timeScaleTimeStart = Sys_Milliseconds();
    cg->timeScaleTimeEnd = cg->timeScaleTimeStart + time;
    cg->timeScaleStart = startScale;
    cg->timeScaleEnd = endScale;
}

void CG_UpdateTimeScale(cg_s* cgameGlob)
{
    const int now = Sys_Milliseconds();
    // A start of 0 means no ramp. Waiting until now is past the start also keeps the divisor below
    // above zero.
    if (!cgameGlob->timeScaleTimeStart || cgameGlob->timeScaleTimeStart >= now)
        return;
    float scale;
    if (now < cgameGlob->timeScaleTimeEnd)
    {
        // For a ramp from 1 to 0.25 over 2000 ms, 500 ms in gives t = 0.25 and a scale of 0.75 +
        // 0.0625 = 0.8125.
        const float t = static_cast<float>(now - cgameGlob->timeScaleTimeStart) /
                        static_cast<float>(cgameGlob->timeScaleTimeEnd - cgameGlob->timeScaleTimeStart);
        scale = (1.0f - t) * cgameGlob->timeScaleStart + t * cgameGlob->timeScaleEnd;
    }
    else
    {
        // Clearing the times ends the ramp, so the end scale is set and the fade started only
        // once. A ramp with no length comes here on its first update.
        cgameGlob->timeScaleTimeStart = 0;
        cgameGlob->timeScaleTimeEnd = 0;
        scale = cgameGlob->timeScaleEnd;
        if (cgameGlob->deadquoteStartTime > 0)
            CG_Fade(cgameGlob->localClientNum, 0, 0, 0, 255, cgameGlob->time,
                    static_cast<int>(1000.0f * cg_deathScreenFadeOutTime->current.value));
    }
    Com_SetTimeScale(scale);
}
