// The health bar with its trailing damage segment, its pulsing backing, and the low-health overlay that
// throbs while health is low. Health is read from the next snapshot, not from prediction.
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws the health bar with its red trail, the bar's pulsing backing and the low-health overlay.
// Their animation state lives in cgArray[0], while localClientNum only picks the screen placement.
// The bar and its backing share one fade alpha and draw nothing once it is 0. The overlay runs as
// pulses between two alphas: CG_PulseLowHealthOverlay starts the next one when the last has ended,
// and CG_FadeLowHealthOverlay then reads the alpha in between.
constexpr float kTrailShrinkPerMs = 0.0012f;
constexpr float kWarningColor[3] = {0.89f, 0.18f, 0.01f};

// Until the first snapshot arrives there is no health to show.
float NextSnapHealth(const cg_s* cg)
{
    return cg->nextSnap ? CG_CalcPlayerHealth(&cg->nextSnap->ps) : 0.0f;
}

float HealthBarFade()
{
    return CG_HudPieceFade("hud_fade_healthbar", cgArray[0].healthFadeTime);
}

// s0 and s1 are the texture columns at the left and right edges. Giving them the same fractions as
// the width crops the picture instead of squeezing it.
void DrawPart(int localClientNum, const rectDef_s* rect, float x, float w, float s0, float s1,
              const float* color, Material* material)
{
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x, rect->y, w, rect->h, rect->horzAlign, rect->vertAlign,
                      s0, 0.0f, s1, 1.0f, color, material);
}

void StartPulse(cg_s* cg, float toAlpha, const char* durationDvar, int nextPhase)
{
    // The old target becomes the new start, so the alpha does not jump between phases; this copy
    // must come before the target is overwritten.
    cg->healthOverlayFromAlpha = cg->healthOverlayToAlpha;
    cg->healthOverlayToAlpha = std::clamp(toAlpha, 0.0f, 1.0f);
    cg->healthOverlayPulseTime = cg->time;
    cg->healthOverlayPulseDuration = Dvar_GetInt(durationDvar);
    cg->healthOverlayPulsePhase = nextPhase;
}
} // namespace

float CG_CalcPlayerHealth(const playerState_s* ps)
{
    // A zero stats[2] must be caught before it becomes the divisor below.
    if (!ps->stats[0] || !ps->stats[2] || ps->pm_type == PM_DEAD)
        return 0.0f;
    return std::clamp(static_cast<float>(ps->stats[0]) / static_cast<float>(ps->stats[2]), 0.0f, 1.0f);
}

void CG_DrawPlayerBarHealth(int localClientNum, const rectDef_s* rect, Material* material, float* color)
{
    if (!Dvar_BoolValue(cg_drawHealth))
        return;
    cg_s* cg = &cgArray[0];
    const float health = NextSnapHealth(cg);
    const float alpha = HealthBarFade();
    if (alpha == 0.0f)
        return;
    color[3] = alpha;
    if (health > 0.0f)
    {
        // Above half, red and blue fall as health rises: at 0.75 both are halved, at 1.0 both are
        // 0. At half or below green falls instead: a green of 1 stays 1.0 at 0.5 and becomes 0.6
        // at 0.1, so the tint does not jump at the half.
        if (health > 0.5f)
        {
            color[0] *= 2.0f * (1.0f - health);
            color[2] *= 2.0f * (1.0f - health);
        }
        else
        {
            color[1] = color[1] * (0.2f + health) + 0.3f;
        }
        DrawPart(localClientNum, rect, rect->x, rect->w * health, 0.0f, health, color, material);
    }
    if (health < cg->lastHealth)
    {
        // The delay is 1 ms, so the first frame after a loss uses it up and the trail shrinks from
        // the next one. A fall from 1.0 to 0.4 then takes 0.6 / 0.0012 = 500 ms.
        if (cg->lastHealthLerpDelay)
        {
            cg->lastHealthLerpDelay = std::max(cg->lastHealthLerpDelay - cg->frametime, 0);
        }
        else
        {
            cg->lastHealth -= kTrailShrinkPerMs * static_cast<float>(cg->frametime);
            if (cg->lastHealth <= health)
            {
                cg->lastHealth = health;
                cg->lastHealthLerpDelay = 1;
            }
        }
    }
    else
    {
        // A gain moves the trail up at once, so red is shown only for losses.
        cg->lastHealth = health;
        cg->lastHealthLerpDelay = 1;
    }
    if (cg->lastHealth > health)
    {
        color[0] = 1.0f;
        color[1] = 0.0f;
        color[2] = 0.0f;
        color[3] = alpha;
        DrawPart(localClientNum, rect, rect->x + rect->w * health, rect->w * (cg->lastHealth - health),
                 health, cg->lastHealth, color, material);
    }
}

void CG_DrawPlayerBarHealthBack(int localClientNum, const rectDef_s* rect, Material* material, float* color)
{
    if (!Dvar_BoolValue(cg_drawHealth))
        return;
    cg_s* cg = &cgArray[0];
    const float alpha = HealthBarFade();
    if (alpha == 0.0f)
        return;
    color[3] = alpha;
    DrawPart(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, color, material);
    const float health = NextSnapHealth(cg);
    if (health == 0.0f)
        return;
    int period;
    // The lower level is tested first: with the defaults 0.33 and 1.0, a health of 0.2 is below
    // both and must get the critical rate.
    if (health < Dvar_GetFloat("hud_health_startpulse_critical"))
        period = CG_HudFadeMs("hud_health_pulserate_critical");
    else if (health < Dvar_GetFloat("hud_health_startpulse_injured"))
        period = CG_HudFadeMs("hud_health_pulserate_injured");
    else
        return;
    if (period <= 0)
        return; // the rate's minimum keeps this from happening
    // A start time later than now means the clock went back; the pulse restarts as it does after a
    // full period.
    if (cg->lastHealthPulseTime > cg->time || cg->lastHealthPulseTime + period < cg->time)
        cg->lastHealthPulseTime = cg->time;
    // Falls from 1 to 0 over the period: 125 ms into 500 gives 375 / 500 = 0.75. The cap at alpha
    // below keeps the warning from outshining a fading bar.
    const float pulse =
        static_cast<float>(cg->lastHealthPulseTime + period - cg->time) / static_cast<float>(period);
    const float warning[4] = {kWarningColor[0], kWarningColor[1], kWarningColor[2], std::min(pulse, alpha)};
    DrawPart(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, warning, material);
}

void CG_PulseLowHealthOverlay(cg_s* cgameGlob, float healthRatio)
{
    if (cgameGlob->time < cgameGlob->healthOverlayPulseTime + cgameGlob->healthOverlayPulseDuration)
        return;
    // The hurt flag keeps the throb going between the two thresholds: with the defaults it starts
    // below 0.35 and lasts until health is above 0.9.
    if (healthRatio < Dvar_GetFloat("hud_healthOverlay_pulseStart") || cgameGlob->healthOverlayHurt)
    {
        cgameGlob->healthOverlayHurt = true;
        const float start = cgameGlob->healthOverlayToAlpha;
        switch (cgameGlob->healthOverlayPulsePhase)
        {
        case 0:
            StartPulse(cgameGlob,
                       1.0f - 0.3f * healthRatio + Dvar_GetFloat("hud_healthOverlay_phaseOne_toAlphaAdd"),
                       "hud_healthOverlay_phaseOne_pulseDuration", 1);
            break;
        case 1:
            StartPulse(cgameGlob, start * Dvar_GetFloat("hud_healthOverlay_phaseTwo_toAlphaMultiplier"),
                       "hud_healthOverlay_phaseTwo_pulseDuration", 2);
            break;
        default:
            StartPulse(cgameGlob, start * Dvar_GetFloat("hud_healthOverlay_phaseThree_toAlphaMultiplier"),
                       "hud_healthOverlay_phaseThree_pulseDuration", 0);
            break;
        }
    }
    // Must follow the phases: the flag is still set up there, so a pulse started in this same call
    // is replaced by the closing fade.
    if (healthRatio > Dvar_GetFloat("hud_healthOverlay_pulseStop") && cgameGlob->healthOverlayHurt)
    {
        cgameGlob->healthOverlayHurt = false;
        cgameGlob->healthOverlayFromAlpha = Dvar_GetFloat("hud_healthOverlay_phaseEnd_fromAlpha");
        cgameGlob->healthOverlayToAlpha = Dvar_GetFloat("hud_healthOverlay_phaseEnd_toAlpha");
        cgameGlob->healthOverlayPulseTime = cgameGlob->time;
        cgameGlob->healthOverlayPulseDuration = Dvar_GetInt("hud_healthOverlay_phaseEnd_pulseDuration");
        cgameGlob->healthOverlayPulsePhase = 0;
    }
}

float CG_FadeLowHealthOverlay(const cg_s* cgameGlob)
{
    const int elapsed = std::max(cgameGlob->time - cgameGlob->healthOverlayPulseTime, 0);
    const int duration = cgameGlob->healthOverlayPulseDuration;
    // A duration of 0 must not reach the division, and a finished pulse holds its target. From 1.0
    // to 0.7 over 320 ms, 80 ms in, the result is 0.925.
    if (duration < 1 || elapsed >= duration)
        return cgameGlob->healthOverlayToAlpha;
    return cgameGlob->healthOverlayFromAlpha +
           (static_cast<float>(elapsed) / static_cast<float>(duration)) *
               (cgameGlob->healthOverlayToAlpha - cgameGlob->healthOverlayFromAlpha);
}

void CG_DrawPlayerLowHealthOverlay(int localClientNum, const rectDef_s* rect, Material* material,
                                   float* color)
{
    cg_s* cg = &cgArray[0];
    const float health = NextSnapHealth(cg);
    // Zero also stands for dead or no snapshot; the pulse state and the colour are then left as
    // they were.
    if (health == 0.0f)
        return;
    CG_PulseLowHealthOverlay(cg, health);
    const float alpha = CG_FadeLowHealthOverlay(cg);
    color[3] = alpha;
    if (alpha == 0.0f)
        return;
    DrawPart(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, color, material);
}
