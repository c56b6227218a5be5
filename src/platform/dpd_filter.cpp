// Pointer filtering per port: a tapered average over the raw history, an inertial blend that holds
// more the faster the pointer moves, a cross-fade back after a drop-out, a fade to the centre while it
// stays away, and the light-gun calibration.
#include "platform/dpd_filter.h"

#include "aim_assist/aim_assist.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "host/os/os.h"
#include "platform/gpad.h"
#include "platform/wii_zapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the raw pointer positions of two controllers into steadied ones. ProcessDPD keeps the
// scaled position, averaged and blended when the filter is on, in sx and sy, the filter's memory
// between calls, and copies it to fx and fy, so the fades do not feed back into that memory. The
// result is clamped into the pad's DPDFloat fields, where the calibration may rescale it. Presets
// act through console variables, and InitFilterPresets has to fill their table before one is
// selected.
WiiFilterPreset g_WiiFilterPresets[NUM_FILTER_PRESETS];
float sx[2], sy[2], fx[2], fy[2];
int gRevolutionHasValidInput[2];
float g_WiiX, g_WiiY;

const char* g_wiiFilterPresetNames[] = {"No Filtering",
                                        "Default Filtering",
                                        "ADS",
                                        "Precision ADS",
                                        "Scoped Weapons",
                                        "High Sensitivity",
                                        "Medium Sensitivity",
                                        "Low Sensitivity",
                                        "60 FPS",
                                        "30 FPS",
                                        "20 FPS",
                                        "Wii Zapper",
                                        "Dynamic Resolution (Hip)",
                                        "Dynamic Resolution (ADS)",
                                        nullptr};

namespace
{
constexpr float def_pointing_scale = 1.0f;
constexpr float def_pos_play_radius = 0.06f;
constexpr float def_pos_sensitivity = 0.7f;

// There are 60750 ticks to a millisecond, so DPD_TRANSITION_TIME is one second and the result
// doubles as a fade weight from 1 to 0: 15187500 ticks left give 0.25. The difference is unsigned,
// so callers first check that now is before endTime.
float RemainingSeconds(uint64_t endTime, uint64_t now)
{
    return static_cast<float>(endTime - now) / 60750.0f / 1000.0f;
}

void ZapperCorrection(GamePad* pad, const dvar_s* minXVar, const dvar_s* minYVar, const dvar_s* maxXVar,
                      const dvar_s* maxYVar)
{
    float minX = minXVar->current.value;
    float minY = minYVar->current.value;
    float maxX = maxXVar->current.value;
    float maxY = maxYVar->current.value;
    // A bound of exactly zero counts as not calibrated, and one such bound leaves both axes as
    // they were.
    if (minX == 0.0f || minY == 0.0f || maxX == 0.0f || maxY == 0.0f)
        return;
    float halfWidth = (maxX - minX) * 0.5f;
    float halfHeight = (maxY - minY) * 0.5f;
    if (halfWidth == 0.0f || halfHeight == 0.0f)
        return;
    // A calibration taken the wrong way round gives an empty range to clamp into; keep the order.
    float x = std::clamp(pad->DPDFloatX, std::min(minX, maxX), std::max(minX, maxX));
    float y = std::clamp(pad->DPDFloatY, std::min(minY, maxY), std::max(minY, maxY));
    pad->DPDFloatX = std::clamp((x - (minX + maxX) * 0.5f) / halfWidth, -1.0f, 1.0f);
    pad->DPDFloatY = std::clamp((y - (minY + maxY) * 0.5f) / halfHeight, -1.0f, 1.0f);
}
} // namespace

// Values are given by position, so they must follow the member order of WiiFilterPreset. The
// sample count stays at 1 or more because DPD_LowPassFilter divides by the sum of its weights.
void InitFilterPresets()
{
    const float s = def_pointing_scale, r = def_pos_play_radius, p = def_pos_sensitivity;
    const float r16 = r + 0.1f, p95 = p + 0.25f;
    g_WiiFilterPresets[FILTER_NONE] = {false, false, 0.0f, 0.0f, 0.0f, 1, false, false, s, r, p};
    g_WiiFilterPresets[FILTER_DEFAULT] = {true, true, 1.0f, 0.5f, 0.15f, 5, false, false, s, r16, p95};
    g_WiiFilterPresets[FILTER_MENU] = {true, true, 1.0f, 0.5f, 0.15f, 5, false, false, s, r16, p95};
    g_WiiFilterPresets[FILTER_ADS] = {true, false, 1.0f, 1.0f, 0.15f, 25, false, false, s, r, 0.5f * p};
    g_WiiFilterPresets[FILTER_PRECISION] = {true, false, 1.0f, 1.0f, 0.2f, 20, false, false, s, r, 0.5f * p};
    g_WiiFilterPresets[FILTER_SCOPE] = {true,  true,  0.25f,    0.01f, 0.1f, 10,
                                        false, false, 2.0f * s, 0.0f,  1.0f};
    g_WiiFilterPresets[FILTER_HIGH_SENS] = {true, false, 0.85f, 3.5f, 0.5f, 35, false, false, s, 0.01f, 1.0f};
    g_WiiFilterPresets[FILTER_MED_SENS] = {true, false, 0.85f, 5.0f, 0.5f, 35, false, false, s, r, p};
    g_WiiFilterPresets[FILTER_LOW_SENS] = {true,  false, 0.85f, 6.0f,     0.75f,   35,
                                           false, false, 0.4f,  2.0f * r, 0.5f * p};
    g_WiiFilterPresets[FILTER_60_FPS] = {true, true, 0.85f, 2.0f, 0.5f, 35, false, false, s, r, p};
    g_WiiFilterPresets[FILTER_30_FPS] = {true, true, 1.0f, 0.5f, 0.15f, 5, false, false, s, r16, p95};
    g_WiiFilterPresets[FILTER_20_FPS] = {true,  true,  1.0f, 1.0f,      0.1f,    1,
                                         false, false, s,    r + 0.15f, p + 0.3f};
    g_WiiFilterPresets[FILTER_ZAPPER] = {true, true, 1.0f, 0.5f, 0.15f, 5, false, false, s, r16, p95};
    g_WiiFilterPresets[FILTER_DYN_RES_HIP] = {true,  true,  1.0f,     0.5f, 0.15f, 5,
                                              false, false, 2.0f * s, r16,  p95};
    g_WiiFilterPresets[FILTER_DYN_RES_ADS] = {true, true, 1.0f, 0.5f, 0.15f, 5, false, false, s, r16, p95};
}

void Wii_SelectFilterPreset(WiiFilterPresetIndex index)
{
    // While wii_filter_test is on, nothing is overwritten, so values set by hand stay in force.
    if (wii_filter_test->current.enabled)
        return;
    Dvar_SetInt(curWiiFilterPreset, index);
    const WiiFilterPreset& preset = g_WiiFilterPresets[index];
    Dvar_SetBool(dpd_filterEnabled, preset.DPD_FilterEnabled);
    Dvar_SetFloat(dpd_filterStrength, preset.DPD_FilterStrength);
    Dvar_SetFloat(dpd_smoothness, preset.DPD_Smoothness);
    Dvar_SetFloat(dpd_taperFalloff, preset.DPD_TaperFalloff);
    Dvar_SetInt(dpd_numSamples, preset.DPD_NumSamples);
    Dvar_SetBool(kpad_aiming_mode_enabled, preset.KPAD_AimModeEnabled);
    Dvar_SetFloat(kpad_pointing_scale, preset.KPAD_PointingScale);
    Dvar_SetFloat(kpad_pos_play_radius, preset.KPAD_PosPlayRadius);
    Dvar_SetFloat(kpad_pos_sensitivity, preset.KPAD_PosSens);
    Dvar_SetBool(dpd_dualBandEnabled, preset.DPD_DualBandEnabled);
    Dvar_SetFloat(dpd_upperBandSmoothness, preset.DPD_Smoothness);
    Dvar_SetFloat(dpd_upperBandStrength, preset.DPD_FilterStrength);
    Dvar_SetFloat(dpd_upperBandTaper, preset.DPD_TaperFalloff);
    // The lower band, used for small movements, is derived from the same preset: FILTER_DEFAULT
    // has smoothness 0.5, strength 1.0 and taper 0.15, which give 0.05, 1.15 capped to 1.0, and
    // 0.27 here.
    Dvar_SetFloat(dpd_lowerBandSmoothness, 0.1f * preset.DPD_Smoothness);
    Dvar_SetFloat(dpd_lowerBandStrength, std::clamp(preset.DPD_FilterStrength + 0.15f, 0.0f, 1.0f));
    Dvar_SetFloat(dpd_lowerBandTaper, std::clamp(1.8f * preset.DPD_TaperFalloff, 0.0f, 1.0f));
    SetKPADParamsFromDvars();
}

void Wii_DefaultFilterPreset()
{
    Wii_SelectFilterPreset(Wii_ZapperIsEnabled() ? FILTER_ZAPPER : FILTER_DEFAULT);
}

// Looks at entry 0, the newest read, and accepts just the values 1 and 2; zero and negative values
// count as no pointer.
bool CheckForValidInput(int port)
{
    int8_t valid = s_gamePads[port].kpads[0].dpd_valid_fg;
    return valid == 1 || valid == 2;
}

float DPD_Lerp(float t, float a, float b)
{
    return a + std::clamp(t, 0.0f, 1.0f) * (b - a);
}

void DPD_Preconditioning(float x, float y, float& outX, float& outY)
{
    outX = kpad_pointing_scale->current.value * x;
    outY = kpad_pointing_scale->current.value * y;
}

void DPD_Postconditioning(float& outFx, float& outFy, float& stateX, float& stateY)
{
    outFx = stateX;
    outFy = stateY;
}

// Averages back from the slot written last, with weights 1, f, f squared and so on for a falloff
// f. With f 0.15 and two samples, 0.4 and the older 0.2, the result is (0.4 + 0.03) / 1.15, about
// 0.374. The division needs a sample count of at least 1.
void DPD_LowPassFilter(GamePad* pad, float& outX, float& outY)
{
    float totalX = 0.0f, totalY = 0.0f, weights = 0.0f, w = 1.0f;
    // historyIndex is the next slot to write, so the last one lies just before it. At index 0 the
    // remainder is -1, and adding the size turns that into the final slot.
    int slot = ((pad->historyIndex - 1) % GPAD_HISTORY_SIZE + GPAD_HISTORY_SIZE) % GPAD_HISTORY_SIZE;
    int count = dpd_numSamples->current.integer;
    for (int k = 0; k < count; ++k)
    {
        totalX += w * pad->xhistory[slot];
        totalY += w * pad->yhistory[slot];
        weights += w;
        w *= dpd_taperFalloff->current.value;
        slot = slot == 0 ? GPAD_HISTORY_SIZE - 1 : slot - 1;
    }
    outX = totalX / weights;
    outY = totalY / weights;
}

// Blends the new point into the state; the share kept of the old state grows with the distance d
// between them. With strength 1, smoothness 1 and d 0.2 the state keeps 1 - exp(-0.2), about 18
// percent, and takes 82 percent of the new point.
void DPD_InertialBlend(float& rx, float& ry, float& stateX, float& stateY)
{
    float dx = rx - stateX, dy = ry - stateY;
    float d = sqrtf(dx * dx + dy * dy);
    float smoothness, strength;
    if (!dpd_dualBandEnabled->current.enabled)
    {
        smoothness = dpd_smoothness->current.value;
        strength = dpd_filterStrength->current.value;
    }
    else
    {
        float lower = dpd_lowerBandCutoff->current.value;
        float upper = dpd_upperBandCutoff->current.value;
        // Places d between the cutoffs as 0 to 1, so small steps take the lower band's values and
        // large ones the upper band's. Equal cutoffs give 0 / 0, and the finite tests at the end
        // then fall back to the unblended input.
        float p = (std::max(std::min(d, upper), lower) - lower) / (upper - lower);
        strength = DPD_Lerp(p, dpd_lowerBandStrength->current.value, dpd_upperBandStrength->current.value);
        smoothness =
            DPD_Lerp(p, dpd_lowerBandSmoothness->current.value, dpd_upperBandSmoothness->current.value);
    }
    float inertiaX = strength * (1.0f - expf(-smoothness * d));
    float inertiaY = strength * (1.0f - expf(-dpd_verticalComp->current.value * smoothness * d));
    stateX = inertiaX * stateX + (1.0f - inertiaX) * rx;
    stateY = inertiaY * stateY + (1.0f - inertiaY) * ry;
    // The state feeds the next call, so a single NaN would stay in it for good if the input did
    // not replace it.
    if (!std::isfinite(stateX))
        stateX = rx;
    if (!std::isfinite(stateY))
        stateY = ry;
}

void DPD_Filter(GamePad* pad, float& fltr_x, float& fltr_y, float& cd_x, float& cd_y, float& stateX,
                float& stateY, float& outFx, float& outFy)
{
    DPD_LowPassFilter(pad, fltr_x, fltr_y);
    DPD_Preconditioning(fltr_x, fltr_y, cd_x, cd_y);
    DPD_InertialBlend(cd_x, cd_y, stateX, stateY);
    DPD_Postconditioning(outFx, outFy, stateX, stateY);
}

// Bypasses the average and the blend but still writes the state, so a filter switched on later
// starts from the current point and not from an old one.
void DPD_ConditionRawSignal(GamePad* pad, float& stateX, float& stateY, float& outFx, float& outFy)
{
    DPD_Preconditioning(pad->kpads[0].pos.x, pad->kpads[0].pos.y, stateX, stateY);
    DPD_Postconditioning(outFx, outFy, stateX, stateY);
}

void DPD_ZapperCorrection(GamePad* pad)
{
    ZapperCorrection(pad, wii_zapper_calib_min_x, wii_zapper_calib_min_y, wii_zapper_calib_max_x,
                     wii_zapper_calib_max_y);
}

void DPD_BuddyZapperCorrection(GamePad* pad)
{
    ZapperCorrection(pad, wii_buddy_zapper_calib_min_x, wii_buddy_zapper_calib_min_y,
                     wii_buddy_zapper_calib_max_x, wii_buddy_zapper_calib_max_y);
}

void ProcessDPD(int port)
{
    uint64_t now = static_cast<uint64_t>(OSGetTime());
    GamePad* pad = &s_gamePads[port];
    DPDTransition& tr = pad->dpdTransition;
    bool valid = CheckForValidInput(port);
    gRevolutionHasValidInput[port] = valid ? 1 : 0;
    if (pad->clearDPDUntilValid)
    {
        // The call that sees the pointer return still outputs the centre; the blend starts with
        // the next call, from the 0, 0 stored here.
        if (valid)
        {
            pad->clearDPDUntilValid = false;
            tr.endTime = now + DPD_TRANSITION_TIME;
            tr.prevX = tr.prevY = 0.0f;
        }
        sx[port] = sy[port] = fx[port] = fy[port] = 0.0f;
    }
    else
    {
        if (dpd_filterEnabled->current.enabled)
        {
            float fltrX, fltrY, cdX, cdY;
            DPD_Filter(pad, fltrX, fltrY, cdX, cdY, sx[port], sy[port], fx[port], fy[port]);
        }
        else
            DPD_ConditionRawSignal(pad, sx[port], sy[port], fx[port], fy[port]);
        if (valid)
        {
            pad->lastValidTime = now;
            pad->antiSpinEnabled = false;
            // With t 0.25, a stored 0.2 and a new 0.6 give 0.05 + 0.45 = 0.5. The fade to the
            // centre uses the same endTime, so a pointer that comes back during that fade goes
            // straight into this blend.
            if (now < tr.endTime)
            {
                float t = RemainingSeconds(tr.endTime, now);
                fx[port] = tr.prevX * t + (1.0f - t) * fx[port];
                fy[port] = tr.prevY * t + (1.0f - t) * fy[port];
                tr.prevX = sx[port];
                tr.prevY = sy[port];
            }
        }
        // The pointer may be gone for 1.2 seconds before the fade begins, or 0.2 seconds under
        // cinematic control settings.
        uint64_t span = cgArray && Wii_UseCinematicControlSettings(&cgArray->predictedPlayerState)
                            ? ANTI_SPIN_TIME_SHORT
                            : ANTI_SPIN_TIME;
        // The fade takes several calls: the first stores the position and the end time, the
        // following ones scale that position by the time left, and the one that finds endTime
        // reached outputs zero and sets clearDPDUntilValid, which clears the filter state on the
        // next call.
        if (port == 0 && now - pad->lastValidTime > span)
        {
            if (pad->antiSpinEnabled)
            {
                if (now < tr.endTime)
                {
                    float t = RemainingSeconds(tr.endTime, now);
                    fx[port] = tr.prevX * t;
                    fy[port] = tr.prevY * t;
                }
                else
                {
                    fx[port] = fy[port] = 0.0f;
                    pad->antiSpinEnabled = false;
                    pad->clearDPDUntilValid = true;
                }
            }
            else
            {
                tr.endTime = now + DPD_TRANSITION_TIME;
                tr.prevX = fx[port];
                tr.prevY = fy[port];
                pad->antiSpinEnabled = true;
            }
        }
    }
    // Taken from port 0 whichever port is being processed, and before the clamp and the
    // calibration.
    g_WiiX = fx[0];
    g_WiiY = fy[0];
    pad->DPDFloatX = std::clamp(fx[port], -1.0f, 1.0f);
    pad->DPDFloatY = std::clamp(fy[port], -1.0f, 1.0f);
    if (port == 0 && Wii_ZapperIsEnabled())
        DPD_ZapperCorrection(pad);
    else if (port == 1 && Wii_BuddyZapperIsEnabled())
        DPD_BuddyZapperCorrection(pad);
}

#ifdef BRANDVELL_TEST_HOOKS
void DPD_ResetForTest()
{
    memset(sx, 0, sizeof(sx));
    memset(sy, 0, sizeof(sy));
    memset(fx, 0, sizeof(fx));
    memset(fy, 0, sizeof(fy));
    memset(gRevolutionHasValidInput, 0, sizeof(gRevolutionHasValidInput));
    g_WiiX = g_WiiY = 0.0f;
}
#endif
