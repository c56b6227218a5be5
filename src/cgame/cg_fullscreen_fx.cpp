// The post-effect settings of the view filled each frame: depth of field, poison tint, water sheeting
// after deep water or a script's request, and the burning film.
#include "cgame/cg_fullscreen_fx.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "core/dvar.h"
#include "render/r_dvars.h"

namespace
{

// Keeps the timed screen effects held in each client's refdef. The start, stop and setup calls
// index cgArray and change the state, while the update calls take a cg_s and advance it by game
// time. Water sheeting and flame share one scheme: enabled says whether the effect shows, a
// duration of 0 holds it with no timeout, and a positive duration ends it that many milliseconds
// after startMSec. For water sheeting, scriptEnabled decides whether a script or the player's
// water level is in charge.
constexpr int WATER_SHEETING_DEFAULT_MSEC = 3000;

void Fx_CopyTint(const dvar_s* dvar, float* out)
{
    out[0] = dvar->current.vector[0];
    out[1] = dvar->current.vector[1];
    out[2] = dvar->current.vector[2];
}

// Leaves enabled, the film and the timing alone, so it can run on each frame out of deep water
// without switching the effect on.
void Fx_SetWaterDistortion(GfxCompositeFx* fx)
{
    fx->blurRadius = 0.3f;
    fx->distortionMagnitude = r_waterSheetingFX_magnitude->current.value;
    fx->distortionScale[0] = r_waterSheetingFX_distortionScaleFactor->current.vector[0];
    fx->distortionScale[1] = r_waterSheetingFX_distortionScaleFactor->current.vector[1];
}

} // namespace

void CG_UpdateSceneDepthOfField(cg_s* cgameGlob)
{
    // Read without a null test, so a snapshot must be in place before this call.
    const playerState_s& ps = cgameGlob->snap->ps;
    GfxDepthOfField& dof = cgameGlob->refdef.dof;
    dof.nearStart = ps.dofNearStart;
    dof.nearEnd = ps.dofNearEnd;
    dof.farStart = ps.dofFarStart;
    dof.farEnd = ps.dofFarEnd;
    dof.nearBlur = ps.dofNearBlur;
    dof.farBlur = ps.dofFarBlur;
}

void CG_UpdatePoisonFX(cg_s* cgameGlob)
{
    GfxPoison& poison = cgameGlob->refdef.poisonFx;
    if (poison.curAmount == poison.curAmountTarget)
        return;
    // Moves two thirds of a unit per second, with frametime in milliseconds: a 30 ms frame gives
    // 0.02, and going from 0 to 1 takes 1.5 seconds.
    const float step = (2.0f / 3.0f) * static_cast<float>(cgameGlob->frametime) / 1000.0f;
    if (poison.curAmount < poison.curAmountTarget)
    {
        poison.curAmount += step;
        // Landing exactly on the target lets the equality test above end the fade; without the
        // clamp the amount would swing back and forth around it.
        if (poison.curAmount > poison.curAmountTarget)
            poison.curAmount = poison.curAmountTarget;
    }
    else
    {
        poison.curAmount -= step;
        if (poison.curAmount < poison.curAmountTarget)
            poison.curAmount = poison.curAmountTarget;
    }
}

void CG_UpdateWaterSheetingFX(cg_s* cgameGlob, int localClientNum)
{
    if (!cgameGlob->snap)
        return;
    GfxCompositeFx* fx = &cgameGlob->refdef.waterSheetingFx;
    // While a script's sheeting runs, the water test is skipped, so neither its duration nor its
    // distortion is overwritten.
    if (!fx->scriptEnabled)
    {
        if (cg_watersheeting->current.enabled && cgameGlob->predictedPlayerState.waterlevel >= 5)
        {
            fx->enabled = true;
            // A zero duration keeps the timeout below from running while the player is submerged.
            fx->duration = 0;
            fx->film.contrast = r_waterSheetingFX_contrast->current.value;
            fx->film.brightness = r_waterSheetingFX_brightness->current.value;
            fx->film.desaturation = r_waterSheetingFX_desaturation->current.value;
            Fx_CopyTint(r_waterSheetingFX_lightTint, fx->film.tintLight);
            Fx_CopyTint(r_waterSheetingFX_darkTint, fx->film.tintDark);
            fx->film.invert = false;
            fx->distortionMagnitude = 0.01f;
            fx->distortionScale[0] = 0.0f;
            fx->distortionScale[1] = 0.0f;
            fx->blurRadius = 0.5f;
            // Renewed on every submerged frame, so the time after surfacing counts from the last
            // of them: if that was at 10000, the sheeting still shows at 13000 and ends on the
            // first frame past it.
            fx->startMSec = cgameGlob->time;
            cgameGlob->refdef.blurRadius = 1.0f;
        }
        else
        {
            Fx_SetWaterDistortion(fx);
            // Also runs when the player has not been in deep water; enabled is untouched here, so
            // nothing starts by itself.
            fx->duration = WATER_SHEETING_DEFAULT_MSEC;
        }
    }
    if (fx->enabled && fx->duration > 0)
    {
        fx->currentTime = cgameGlob->time;
        if (cgameGlob->time - fx->startMSec > fx->duration)
        {
            fx->enabled = false;
            // Hands control back to the water test from the next update on.
            fx->scriptEnabled = false;
        }
    }
}

void CG_UpdateFlameFX(cg_s* cgameGlob)
{
    GfxCompositeFx* fx = &cgameGlob->refdef.flameFx;
    // A duration below 1 means the film burns steadily; it can time out only once CG_SetupFlameFX
    // has started the fade.
    if (!fx->enabled || fx->duration < 1)
        return;
    fx->currentTime = cgameGlob->time;
    if (cgameGlob->time - fx->startMSec > fx->duration)
        fx->enabled = false;
}

void CG_UpdateMotionBlur(cg_s* cgameGlob, int localClientNum) {}

void CG_StartWaterSheetFX(int localClientNum, int duration)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    GfxCompositeFx* fx = &cgameGlob->refdef.waterSheetingFx;
    fx->enabled = true;
    // Without this flag the next update would apply the water test and replace the duration set
    // below.
    fx->scriptEnabled = true;
    fx->startMSec = cgameGlob->time;
    Fx_SetWaterDistortion(fx);
    fx->duration = duration < 0 ? WATER_SHEETING_DEFAULT_MSEC : duration;
}

void CG_StopWaterSheetFX(int localClientNum)
{
    GfxCompositeFx* fx = &cgArray[localClientNum].refdef.waterSheetingFx;
    fx->duration = 0;
    fx->enabled = false;
    // With the flag cleared, a player still in deep water gets the sheeting again on the next
    // update if cg_watersheeting is on.
    fx->scriptEnabled = false;
    fx->blurRadius = 0.0f;
}

void CG_SetupFlameFX(int localClientNum, int on)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    GfxCompositeFx* fx = &cgameGlob->refdef.flameFx;
    if (on)
    {
        fx->enabled = true;
        // Also cancels a fade in progress, so catching fire again returns to the steady film.
        fx->duration = 0;
        fx->film.contrast = r_flameFX_contrast->current.value;
        fx->film.brightness = r_flameFX_brightness->current.value;
        fx->film.desaturation = r_flameFX_desaturation->current.value;
        Fx_CopyTint(r_flameFX_lightTint, fx->film.tintLight);
        Fx_CopyTint(r_flameFX_darkTint, fx->film.tintDark);
        fx->film.invert = false;
        fx->distortionMagnitude = r_flameFX_magnitude->current.value;
        fx->distortionScale[0] = r_flameFX_distortionScaleFactor->current.vector[0];
        fx->distortionScale[1] = r_flameFX_distortionScaleFactor->current.vector[1];
        fx->frameRate = static_cast<float>(r_flameFX_FPS->current.integer);
        return;
    }
    // A nonzero duration means a fade was already started; restarting it on repeated off calls
    // would keep pushing its end back.
    if (fx->duration != 0)
        return;
    fx->startMSec = cgameGlob->time;
    fx->currentTime = cgameGlob->time;
    // The dvar is in seconds: 0.5 becomes 500 ms.
    fx->duration = static_cast<int>(1000.0f * r_flameFX_fadeDuration->current.value);
}

void CG_ResetFullscreenFX(int localClientNum)
{
    // The calls below index cgArray without a test of their own.
    if (!cgArray)
        return;
    CG_StopWaterSheetFX(localClientNum);
    CG_ClearBurn(localClientNum);
    cgArray[localClientNum].refdef.flameFx.enabled = false;
}
