// Pointer aiming and the queries about the pointer controls.
#include "platform/wii_aim.h"

#include "aim_assist/aim_assist.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "platform/gpad.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the pointer's place on the screen into view angles. Wii_AimAdjustment receives the
// caller's angles, picks one way of aiming from the weapon, the player's flags and the level, and
// on the ordinary path holds the view inside a deadzone and draws the pitch back to a baseline.
// That baseline follows the terrain ahead, sampled a little on each call. The state between calls
// sits in one set of file-wide variables, so it serves one player. Wii_RegisterAimDvars must run
// first, because many settings are read without a null check; preset numbers are turned into those
// settings separately.
const dvar_s* wii_aim_deadzone_width;
const dvar_s* wii_aim_deadzone_height;
const dvar_s* wii_aim_deadzone_width_ads;
const dvar_s* wii_aim_deadzone_height_ads;
const dvar_s* wii_aim_deadzone_debug;
const dvar_s* wii_aim_lookspring_enabled;
const dvar_s* wii_aim_lookspring_enabled_ads;
const dvar_s* wii_aim_lookspring_speed;
const dvar_s* wii_aim_terrain_enabled;
const dvar_s* wii_aim_terrain_multiplier;
const dvar_s* wii_aim_terrain_pitch_min_threshold;
const dvar_s* wii_aim_terrain_pitch_max_threshold;
const dvar_s* wii_aim_terrain_slope_threshold;
const dvar_s* wii_aim_terrain_debug;
const dvar_s* wii_aim_terrain_blend;
const dvar_s* wii_aim_terrain_scan_distance;
const dvar_s* wii_aim_terrain_num_samples;
const dvar_s* wii_aim_terrain_sample_interval;
const dvar_s* wii_aim_terrain_min_elevation;
const dvar_s* wii_aim_terrain_max_elevation;
const dvar_s* wii_aim_terrain_stairs_mode;
const dvar_s* wii_ads_zoom_offset;
const dvar_s* wii_ads_full_tracking;
const dvar_s* wii_ads_sensitivity;
const dvar_s* wii_precision_zoom_offset;
const dvar_s* wii_precision_zoom_enabled;
const dvar_s* wii_precision_enabled;
const dvar_s* wii_precision_sensitivity;
const dvar_s* wii_precision_lookspring_enabled;
const dvar_s* wii_precision_trans_time_in;
const dvar_s* wii_precision_trans_time_out;
const dvar_s* wii_perfectaim_enabled;
const dvar_s* wii_infinitedamage_enabled;
const dvar_s* wii_accuracyHelper_shotgun;
const dvar_s* wii_accuracyHelper_rifle;
const dvar_s* wii_accuracyHelper_auto;
const dvar_s* wii_accuracyHelper_pistol;
const dvar_s* wii_nunchuk_aiming_enabled;
const dvar_s* wii_nunchuk_aiming_scope_enabled;
const dvar_s* wii_nunchuk_aiming_tank_enabled;
const dvar_s* wii_nunchuk_aiming_turret_enabled;
const dvar_s* wii_nunchuk_aiming_invert_pitch;
const dvar_s* wii_dynamic_crosshair;
const dvar_s* wii_actionSlotDir;
const dvar_s* wii_actionSlotActive;
const dvar_s* wii_sharpshooter;
const dvar_s* wii_reverseGestures;
const dvar_s* wii_scope_ez_mode;
const dvar_s* flamingBuddyBullets;

namespace
{
// The preset number picks the column in these tables. The first eight serve presets 0 to 3 and the
// two gesture tables 0 to 2; the setters do not check the range themselves.
const float DEADZONE_WIDTH_HIP[4] = {0.035f, 0.2f, 0.35f, 0.7f};
const float DEADZONE_HEIGHT_HIP[4] = {0.025f, 0.15f, 0.25f, 0.55f};
const float DEADZONE_WIDTH_ADS[4] = {0.035f, 0.2f, 0.35f, 0.7f};
const float DEADZONE_HEIGHT_ADS[4] = {0.025f, 0.15f, 0.25f, 0.55f};
const float CAMSPEED_YAW_HIP[4] = {125.0f, 175.0f, 250.0f, 350.0f};
const float CAMSPEED_PITCH_HIP[4] = {25.0f, 42.0f, 60.0f, 100.0f};
const float CAMSPEED_RAMP_HIP[4] = {2.0f, 2.0f, 1.5f, 1.25f};
const float CAMSPEED_YAW_ADS[4] = {125.0f, 180.0f, 250.0f, 350.0f};
const float CAMSPEED_PITCH_ADS[4] = {75.0f, 120.0f, 160.0f, 200.0f};
const float CAMSPEED_RAMP_ADS[4] = {2.0f, 2.0f, 1.5f, 1.25f};
const float GESTURE_SENS_WIIMOTE[3] = {0.47f, 0.42f, 0.2f};
const float GESTURE_SENS_NUNCHUK[3] = {0.5f, 0.3f, 0.2f};

// Sizes the sample arrays and is also the upper limit of wii_aim_terrain_num_samples, which keeps
// the sample index inside them.
constexpr int TERRAIN_MAX_SAMPLES = 48;

// Wii_AimAdjustment
float prevPosFrac;
// True for the one call on which the weapon fraction reaches 1, which re-centres the sharpshooter
// box.
bool resetStaticAimVars;
bool justEnteredAds;
// The pitch at which the weapon began to rise; recentring while aiming returns there rather than
// to level.
float baseAdsPitch;
float curDeadzoneWidth, curDeadzoneHeight;
// Centre of the current deadzone. Both at zero means the middle of the screen, and also that no
// snapped position has been taken yet.
float tempPitchAxis, tempYawAxis;

// terrain bias
float groundAheadNormal[TERRAIN_MAX_SAMPLES][3];
float groundAheadPos[TERRAIN_MAX_SAMPLES][3];
float terrainPitchBias;
// Next sample slot to refresh, and the number of calls still to wait before doing so.
int curSample;
int delay;
bool delayStarted;

// sharpshooter hold box
struct AltAdsBox
{
    // Where the pointer stood when the sights came fully up.
    float tempPitchAxis, tempYawAxis;
    bool isInTempDeadzone;
    float tempDeadzoneHeight, tempDeadzoneWidth;
} s_altAds;

// preset indices applied last
int s_lastPresets[5] = {-1, -1, -1, -1, -1};

// The bravo and delta button layouts force gestures and separate use from reload.
bool LayoutIsBravoOrDelta()
{
    // A layout variable that is not registered yet counts as neither of the two.
    if (!gpad_buttonsConfig)
        return false;
    // A substring test, so longer layout names that contain one of the words match as well.
    const char* name = gpad_buttonsConfig->current.string;
    return strstr(name, "bravo") || strstr(name, "delta");
}

// A variable that is not registered counts as off, so callers need no null check.
bool Enabled(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

const char* MapName()
{
    return clients ? clients->mapname : "";
}

// Matches part of the map's name, so variants of a level that keep the part in their names are
// treated alike.
bool OnLevel(const char* part)
{
    return strstr(MapName(), part) != nullptr;
}

// Reads the first client's pointer directly. The deadzone tests use this value, while the turn
// amounts come from the axes in AimInput.
float AimX()
{
    return clients ? clients->wiimoteAimX : 0.0f;
}

float AimY()
{
    return clients ? clients->wiimoteAimY : 0.0f;
}

// The largest look-up and look-down angles of player movement.
float ViewPitchLimit(const char* name)
{
    // 55 degrees stand in until player movement has registered its limits.
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : 55.0f;
}

void SetFloatIfRegistered(const dvar_s* dvar, float value)
{
    if (dvar)
        Dvar_SetFloat(dvar, value);
}

// Adds an offset proportional to the pointer over an arc of min..max on both axes.
void AddArc(const AimInput* input, AimOutput* output, float min, float max)
{
    // Works on top of the angles already in output. With an arc of -6 to 6 the midpoint is 0, so
    // an axis of 0.5 adds 3 degrees.
    output->pitch += (max + min) * 0.5f + input->pitchAxis * (max - min) * 0.5f;
    output->yaw += (max + min) * 0.5f + input->yawAxis * (max - min) * 0.5f;
}

float TurretCurve(float axis)
{
    float v = axis > 0.0f ? std::clamp(axis - 0.07f, 0.0f, 1.0f) : std::clamp(axis + 0.07f, -1.0f, 0.0f);
    float r = (v / 0.93f) * (v / 0.93f);
    return axis < 0.0f ? -r : r;
}

// The limits lie around the input angles, so they bound how far one call can turn the view. Both
// ranges must not be negative, as std::clamp needs its low bound below or equal to its high one.
void ClampToRange(const AimInput* input, AimOutput* output)
{
    const float* range = input->ps->viewAngleClampRange;
    output->pitch = std::clamp(output->pitch, input->pitch - range[0], input->pitch + range[0]);
    output->yaw = std::clamp(output->yaw, input->yaw - range[1], input->yaw + range[1]);
}

void HorizontalViewDir(const playerState_s* ps, float* dir)
{
    AngleVectors(ps->viewangles, dir, nullptr, nullptr);
    dir[2] = 0.0f;
    // Looking straight up or down leaves no horizontal part. Dividing by 1 then keeps a zero
    // direction instead of producing invalid numbers.
    float len = sqrtf(dir[0] * dir[0] + dir[1] * dir[1]);
    if (len == 0.0f)
        len = 1.0f;
    dir[0] /= len;
    dir[1] /= len;
}

void NormalizeOrKeep(float* v)
{
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f)
        len = 1.0f;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Refreshes one sample slot. A level ray runs ahead from the eye; if it meets something, that
// surface is the sample. Otherwise a second ray drops 200 units from its end to find the ground.
// If both miss, the slot keeps its earlier contents.
void Wii_ScanTerrainData(float (*normals)[3], float (*positions)[3], const playerState_s* ps, int sample,
                         int numSamples)
{
    float start[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    float dir[3];
    HorizontalViewDir(ps, dir);
    // With the default 270 units and 6 samples the slots lie 45 apart, from 0 for the first to 225
    // for the last.
    float dist = static_cast<float>(sample) * (wii_aim_terrain_scan_distance->current.value / numSamples);
    float speed = sqrtf(Dot(ps->velocity, ps->velocity));
    float velDir[3] = {ps->velocity[0], ps->velocity[1], ps->velocity[2]};
    NormalizeOrKeep(velDir);
    // Moving against the view makes the speed negative, so the lead added below draws the sample
    // nearer, or even behind the player, instead of further ahead.
    if (Dot(velDir, dir) < 0.0f)
        speed = -speed;
    dist += 0.5f * speed;
    float end[3] = {start[0] + dist * dir[0], start[1] + dist * dir[1], start[2] + dist * dir[2]};
    trace_t trace;
    CG_LocationalTrace(&trace, start, end, ps->clientNum, 1, false);
    if (trace.fraction < 1.0f)
    {
        for (int k = 0; k < 3; ++k)
        {
            normals[sample][k] = trace.normal[k];
            // The direction has unit length, so dist * fraction is the distance to the hit; a
            // negative dist correctly gives a point behind.
            positions[sample][k] = start[k] + dist * trace.fraction * dir[k];
        }
        return;
    }
    float down[3] = {end[0], end[1], end[2] - 200.0f};
    CG_LocationalTrace(&trace, end, down, ps->clientNum, 1, false);
    if (trace.fraction < 1.0f)
    {
        for (int k = 0; k < 3; ++k)
            normals[sample][k] = trace.normal[k];
        positions[sample][0] = end[0];
        positions[sample][1] = end[1];
        positions[sample][2] = end[2] - 200.0f * trace.fraction;
    }
}

// Positive pitch looks down. A normal leaning along the view means that the ground falls away, so
// the view is biased down; rising ground gives a negative pitch.
float SignedByDot(float pitch, float dot)
{
    return dot > 0.0f ? pitch : -pitch;
}

// Averages a pitch for each sample. Samples outside the thresholds add 0 but still count in the
// divisor, so they pull the bias towards level. With multiplier 0.5, a 20 degree downhill slope
// gives 10; if three of six samples give that and the rest nothing, the result is 5.
float Wii_ProcessTerrainData(float (*normals)[3], float (*positions)[3], int numSamples,
                             const playerState_s* ps)
{
    float dir[3];
    HorizontalViewDir(ps, dir);
    float multiplier = wii_aim_terrain_multiplier->current.value;
    float minPitch = wii_aim_terrain_pitch_min_threshold->current.value;
    float maxPitch = wii_aim_terrain_pitch_max_threshold->current.value;
    float minElevation = wii_aim_terrain_min_elevation->current.value;
    float maxElevation = wii_aim_terrain_max_elevation->current.value;
    float sum = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float n[3] = {normals[i][0], normals[i][1], normals[i][2]};
        NormalizeOrKeep(normals[i]);
        // A flat floor has a vertical normal, whose pitch of 90 in size gives a ground pitch of 0.
        float absGroundPitch = 90.0f - fabsf(vectosignedpitch(n));
        float dot = Dot(dir, n);
        // Height difference from the player's origin, either way; small bumps and far drops are
        // sorted out by it.
        float e = fabsf(positions[i][2] - ps->origin[2]);
        float pitch = 0.0f;
        // Stair treads have flat normals and would add nothing, so in this mode a flat or low
        // sample takes its slope from the step between neighbouring samples instead.
        bool stairs = Enabled(wii_aim_terrain_stairs_mode) && (absGroundPitch < minPitch || e < minElevation);
        if (stairs)
        {
            // The first sample has no neighbour before it, so it is measured from the player.
            const float* from = i == 0 ? ps->origin : positions[i - 1];
            float dx = positions[i][0] - from[0];
            float dy = positions[i][1] - from[1];
            float dz = positions[i][2] - from[2];
            float length = sqrtf(dx * dx + dy * dy);
            // A rise of 16 over 45 units is about 19.6 degrees. With multiplier 0.5 the doubled
            // factor is 1, which gives -19.6, a look up. Two samples straight above each other
            // have no slope, so the normal is used.
            if (length != 0.0f)
                pitch = 2.0f * multiplier * (atanf(-dz / length) * (180.0f / 3.14159265f));
            else
                pitch = SignedByDot(absGroundPitch * multiplier, dot);
        }
        else if (absGroundPitch >= minPitch && absGroundPitch <= maxPitch && e >= minElevation &&
                 e <= maxElevation)
            pitch = SignedByDot(absGroundPitch * multiplier, dot);
        sum += pitch;
    }
    return sum / static_cast<float>(numSamples);
}

// -1 for a variable that is not registered, which Wii_UpdateControlDvarsFromPresets then skips.
int PresetValue(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? Dvar_GetInt(name) : -1;
}

// The order must match PRESET_SETTERS, s_lastPresets and the row counts in
// Wii_UpdateControlDvarsFromPresets, which share one index.
const char* const PRESET_NAMES[5] = {"input_wiiDeadzonePreset", "input_wiiDeadzonePresetAds",
                                     "input_wiiCameraSpeedPreset", "input_wiiCameraSpeedPresetAds",
                                     "input_wiiGestureSensitivityPreset"};
void (*const PRESET_SETTERS[5])(int) = {Wii_UpdateDeadzoneDvars, Wii_UpdateAdsDeadzoneDvars,
                                        Wii_UpdateCameraSpeedDvars, Wii_UpdateAdsCameraSpeedDvars,
                                        Wii_UpdateGestureSensitivityDvars};

constexpr uint16_t COMMON = DVAR_COMMON_ARCHIVE;
constexpr uint16_t SAVED = DVAR_SAVED;
constexpr uint16_t TERRAIN = 0x5400;
constexpr uint16_t CHEAT = DVAR_CHEAT;
} // namespace

// Some ranges here guard the code as well as the player: the sample count's minimum of 1 keeps the
// terrain average from dividing by zero, and its maximum keeps the sample arrays in bounds.
static constexpr DvarTableRow s_aimDvars[] = {
    Dvar_FloatRow(&wii_aim_deadzone_width, "wii_aim_deadzone_width", 0.15f, 0.0f, 1.0f, 0,
                  "Width of the aiming deadzone, as a fraction of total screen width."),
    Dvar_FloatRow(&wii_aim_deadzone_height, "wii_aim_deadzone_height", 0.15f, 0.0f, 1.0f, 0,
                  "Height of the aiming deadzone, as a fraction of total screen height."),
    Dvar_FloatRow(&wii_aim_deadzone_width_ads, "wii_aim_deadzone_width_ads", 0.05f, 0.0f, 1.0f, 0,
                  "Width of the aiming deadzone, as a fraction of total screen width, while in ADS."),
    Dvar_FloatRow(&wii_aim_deadzone_height_ads, "wii_aim_deadzone_height_ads", 0.05f, 0.0f, 1.0f, 0,
                  "Height of the aiming deadzone, as a fraction of total screen height, while in ADS."),
    Dvar_BoolRow(&wii_aim_deadzone_debug, "wii_aim_deadzone_debug", false, 0,
                 "Displays the deadzone region."),
    Dvar_BoolRow(&wii_aim_lookspring_enabled, "wii_aim_lookspring_enabled", true, COMMON,
                 "View pitch will automatically recenter itself."),
    Dvar_BoolRow(&wii_aim_lookspring_enabled_ads, "wii_aim_lookspring_enabled_ads", false, SAVED,
                 "View pitch will automatically recenter itself, in ADS."),
    Dvar_FloatRow(&wii_aim_lookspring_speed, "wii_aim_lookspring_speed", 0.45f, 0.0f, 1.0f, 0,
                  "Speed at which view pitch will recenter itself."),
    Dvar_BoolRow(&wii_aim_terrain_enabled, "wii_aim_terrain_enabled", true, 0,
                 "View pitch will bias itself based on terrain pitch."),
    Dvar_FloatRow(&wii_aim_terrain_multiplier, "wii_aim_terrain_multiplier", 0.5f, 0.0f, 1.0f, TERRAIN,
                  "Multiplier for view pitch adjustment due to terrain pitch."),
    Dvar_FloatRow(&wii_aim_terrain_pitch_min_threshold, "wii_aim_terrain_pitch_min_threshold", 8.0f, 0.0f,
                  90.0f, TERRAIN, "Minimum terrain pitch that will trigger pitch adjustment."),
    Dvar_FloatRow(&wii_aim_terrain_pitch_max_threshold, "wii_aim_terrain_pitch_max_threshold", 55.0f, 0.0f,
                  90.0f, TERRAIN, "Maximum terrain pitch that will trigger pitch adjustment."),
    Dvar_FloatRow(&wii_aim_terrain_slope_threshold, "wii_aim_terrain_slope_threshold", 0.4f, 0.0f, 2.0f, 0,
                  "Ignore terrain samples whose position lies outside the sight line given by this slope."),
    Dvar_BoolRow(&wii_aim_terrain_debug, "wii_aim_terrain_debug", false, 0,
                 "Display debug lines and text for terrain pitch system."),
    Dvar_FloatRow(&wii_aim_terrain_blend, "wii_aim_terrain_blend", 5.0f, 0.0f, 20.0f, TERRAIN,
                  "Determines responsiveness of pitch correction effect. Higher "
                  "values will result in increased choppiness."),
    Dvar_FloatRow(&wii_aim_terrain_scan_distance, "wii_aim_terrain_scan_distance", 270.0f, 10.0f, 5000.0f,
                  TERRAIN, "Distance ahead to scan terrain for pitch adjustment."),
    Dvar_IntRow(&wii_aim_terrain_num_samples, "wii_aim_terrain_num_samples", 6, 1, TERRAIN_MAX_SAMPLES,
                TERRAIN,
                "Number of traces to use in filtering terrain pitch. More samples will yield higher "
                "resolution, but slower response time."),
    Dvar_IntRow(
        &wii_aim_terrain_sample_interval, "wii_aim_terrain_sample_interval", 0, 0, 10, 0,
        "Frame delay between samples. Increasing this will improve performance but track less accurately."),
    Dvar_FloatRow(&wii_aim_terrain_min_elevation, "wii_aim_terrain_min_elevation", 40.0f, 0.0f, 100.0f,
                  TERRAIN, "Minimum elevation change that will be processed."),
    Dvar_FloatRow(&wii_aim_terrain_max_elevation, "wii_aim_terrain_max_elevation", 200.0f, 0.0f, 400.0f,
                  TERRAIN, "Maximum elevation change that will be processed."),
    Dvar_BoolRow(&wii_aim_terrain_stairs_mode, "wii_aim_terrain_stairs_mode", false, 0,
                 "Special case handling for stairs."),
    Dvar_FloatRow(&wii_ads_zoom_offset, "wii_ads_zoom_offset", 0.0f, 0.0f, 40.0f, 0,
                  "Additional ADS zoom amount on the Wii."),
    Dvar_BoolRow(&wii_ads_full_tracking, "wii_ads_full_tracking", false, 0,
                 "Full viewmodel tracking in ADS when camera lock is held."),
    Dvar_FloatRow(&wii_ads_sensitivity, "wii_ads_sensitivity", 0.8f, 0.0f, 2.0f, 0,
                  "Aim sensitivity while in ADS."),
    Dvar_FloatRow(&wii_precision_zoom_offset, "wii_precision_zoom_offset", 12.0f, 0.0f, 20.0f, 0,
                  "Additional zoom amount in precision mode (stacks with ADS zoom)."),
    Dvar_BoolRow(&wii_precision_zoom_enabled, "wii_precision_zoom_enabled", false, 0,
                 "Zoom in ADS precision mode is enabled/disabled."),
    Dvar_BoolRow(&wii_precision_enabled, "wii_precision_enabled", false, 0,
                 "ADS precision mode is enabled/disabled."),
    Dvar_FloatRow(&wii_precision_sensitivity, "wii_precision_sensitivity", 0.8f, 0.0f, 2.0f, 0,
                  "Aim sensitivity while in Precision ADS."),
    Dvar_BoolRow(&wii_precision_lookspring_enabled, "wii_precision_lookspring_enabled", false, 0,
                 "Lookspring active/inactive in Precision ADS."),
    Dvar_FloatRow(&wii_precision_trans_time_in, "wii_precision_trans_time_in", 0.15f, 0.0f, 1.0f, 0,
                  "Transition time to Precision ADS."),
    Dvar_FloatRow(&wii_precision_trans_time_out, "wii_precision_trans_time_out", 0.15f, 0.0f, 1.0f, 0,
                  "Transition time from Precision ADS."),
    Dvar_BoolRow(&wii_perfectaim_enabled, "wii_perfectaim_enabled", false, CHEAT,
                 "Forces player gun spread to zero for perfect accuracy."),
    Dvar_BoolRow(&wii_infinitedamage_enabled, "wii_infinitedamage_enabled", false, CHEAT,
                 "Maximum bullet damage for every shot."),
    Dvar_FloatRow(&wii_accuracyHelper_shotgun, "wii_accuracyHelper_shotgun", 1.25f, 0.0f, 10.0f, CHEAT,
                  "Divides the weapon spread by this number (shotguns)."),
    Dvar_FloatRow(&wii_accuracyHelper_rifle, "wii_accuracyHelper_rifle", 4.0f, 0.0f, 10.0f, CHEAT,
                  "Divides the weapon spread by this number (rifles)."),
    Dvar_FloatRow(&wii_accuracyHelper_auto, "wii_accuracyHelper_auto", 2.0f, 0.0f, 10.0f, CHEAT,
                  "Divides the weapon spread by this number (automatics)."),
    Dvar_FloatRow(&wii_accuracyHelper_pistol, "wii_accuracyHelper_pistol", 2.0f, 0.0f, 10.0f, CHEAT,
                  "Divides the weapon spread by this number (pistols)."),
    Dvar_BoolRow(&wii_nunchuk_aiming_enabled, "wii_nunchuk_aiming_enabled", true, 0,
                 "Use nunchuk aiming in situations that allow it."),
    Dvar_BoolRow(&wii_nunchuk_aiming_scope_enabled, "wii_nunchuk_aiming_scope_enabled", false, COMMON,
                 "Use nunchuk aiming while zoomed with scoped weapons."),
    Dvar_BoolRow(&wii_nunchuk_aiming_tank_enabled, "wii_nunchuk_aiming_tank_enabled", false, COMMON,
                 "Use nunchuk aiming in tanks."),
    Dvar_BoolRow(&wii_nunchuk_aiming_turret_enabled, "wii_nunchuk_aiming_turret_enabled", false, COMMON,
                 "Use nunchuk aiming while using turrets."),
    Dvar_BoolRow(&wii_nunchuk_aiming_invert_pitch, "wii_nunchuk_aiming_invert_pitch", false, COMMON,
                 "Invert pitch axis in nunchuk aiming modes."),
    Dvar_BoolRow(&wii_dynamic_crosshair, "wii_dynamic_crosshair", true, COMMON,
                 "Crosshair size adjusts with weapon spread."),
    Dvar_StringRow(&wii_actionSlotDir, "wii_actionSlotDir", "none", 0, "just used for hud icon display"),
    Dvar_BoolRow(&wii_actionSlotActive, "wii_actionSlotActive", false, 0, "just used for hud icon display"),
    Dvar_BoolRow(&wii_sharpshooter, "wii_sharpshooter", false, COMMON, "Enable/disable sharpshooter ADS."),
    Dvar_BoolRow(&wii_reverseGestures, "wii_reverseGestures", false, COMMON,
                 "When true, wiimote for reload and nunchuk for melee."),
    Dvar_BoolRow(&wii_scope_ez_mode, "wii_scope_ez_mode", false, COMMON,
                 "Turns off camera acceleration while using scope. For noobs."),
    Dvar_BoolRow(&flamingBuddyBullets, "flamingBuddyBullets", false, 0, ""),
};

void Wii_RegisterAimDvars()
{
    Dvar_RegisterTable(s_aimDvars);
}

// Expects a preset from 0 to 3 and registered variables, as neither is checked here.
void Wii_UpdateDeadzoneDvars(int preset)
{
    Dvar_SetFloat(wii_aim_deadzone_width, DEADZONE_WIDTH_HIP[preset]);
    Dvar_SetFloat(wii_aim_deadzone_height, DEADZONE_HEIGHT_HIP[preset]);
}

void Wii_UpdateAdsDeadzoneDvars(int preset)
{
    Dvar_SetFloat(wii_aim_deadzone_width_ads, DEADZONE_WIDTH_ADS[preset]);
    Dvar_SetFloat(wii_aim_deadzone_height_ads, DEADZONE_HEIGHT_ADS[preset]);
}

// The turn rates belong to aim assist; until it registers them there is nothing to set. The ADS ramp
// factor shares its record with the hip one.
void Wii_UpdateCameraSpeedDvars(int preset)
{
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_yaw"), CAMSPEED_YAW_HIP[preset]);
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_pitch"), CAMSPEED_PITCH_HIP[preset]);
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_ramp_factor"), CAMSPEED_RAMP_HIP[preset]);
}

void Wii_UpdateAdsCameraSpeedDvars(int preset)
{
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_yaw_ads"), CAMSPEED_YAW_ADS[preset]);
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_pitch_ads"), CAMSPEED_PITCH_ADS[preset]);
    // When both camera presets change in one update, this setter runs after the hip one, so its
    // ramp factor is the one that stays.
    SetFloatIfRegistered(Dvar_FindVar("aim_turnrate_ramp_factor"), CAMSPEED_RAMP_ADS[preset]);
}

// Takes presets 0 to 2 only, one fewer than the other setters.
void Wii_UpdateGestureSensitivityDvars(int preset)
{
    Dvar_SetFloat(acc_wiimoteThreshold, GESTURE_SENS_WIIMOTE[preset]);
    Dvar_SetFloat(acc_nunchukThreshold, GESTURE_SENS_NUNCHUK[preset]);
}

// Applies a preset only when its number has changed, so a value set by hand afterwards survives
// until the next change. The remembered numbers start at -1, which lets the first valid preset
// through.
void Wii_UpdateControlDvarsFromPresets()
{
    // The gesture table has three rows, the others four; a value set from outside the preset's range
    // is left alone rather than read past its table.
    const int rows[5] = {4, 4, 4, 4, 3};
    int values[5];
    for (int i = 0; i < 5; ++i)
    {
        values[i] = PresetValue(PRESET_NAMES[i]);
        if (values[i] != s_lastPresets[i] && values[i] >= 0 && values[i] < rows[i])
            PRESET_SETTERS[i](values[i]);
    }
    // Out-of-range numbers are remembered too: going from 2 to 9 sets nothing, and going back to 2
    // applies preset 2 again.
    for (int i = 0; i < 5; ++i)
        s_lastPresets[i] = values[i];
}

// The pointer acts as a turning speed: each call adds up to 2.5 degrees of pitch and 3.5 of yaw to
// the input angles. An axis of 0.535 adds 0.25 * 2.5 = 0.625 degrees of pitch, or half that once
// the weapon has begun to zoom.
void Wii_CalcTurretAim(const AimInput* input, AimOutput* output)
{
    float scale = input->ps->fWeaponPosFrac > 0.0f ? 0.5f : 1.0f;
    output->pitch = input->pitch + TurretCurve(input->pitchAxis) * 2.5f * scale;
    output->yaw = input->yaw + TurretCurve(input->yawAxis) * 3.5f * scale;
    ClampToRange(input, output);
}

// Unlike Wii_CalcTurretAim it is linear and has no dead band: a pitch axis of 0.5 adds 4 degrees,
// or 2 while zoomed.
void Wii_CalcPbyTurretAim(const AimInput* input, AimOutput* output)
{
    float scale = input->ps->fWeaponPosFrac > 0.0f ? 0.5f : 1.0f;
    output->pitch = input->pitch + input->pitchAxis * 8.0f * scale;
    output->yaw = input->yaw + input->yawAxis * 10.0f * scale;
    ClampToRange(input, output);
}

void Wii_CalcAltScopeAim(const AimInput* input, AimOutput* output)
{
    float arc = 0.3f;
    const dvar_s* skill = Dvar_FindVar("g_gameskill");
    // Skill 0 or the easy scope setting widens the arc from 0.3 to 0.39 degrees, so the same
    // pointer offset turns the view faster.
    if ((skill && skill->current.integer == 0) || Enabled(wii_scope_ez_mode))
        arc *= 1.3f;
    AddArc(input, output, -arc, arc);
}

// Holds the view after the sights come up until the pointer leaves a box around where it then
// stood. With the pointer at 0.3 across, the view stays put between 0.1 and 0.5.
void Wii_CalcAltAdsAim(const AimInput* input, AimOutput* output, bool reset)
{
    AltAdsBox& box = s_altAds;
    if (reset)
    {
        box.tempPitchAxis = AimY();
        box.tempYawAxis = AimX();
        box.tempDeadzoneHeight = 0.15f;
        box.tempDeadzoneWidth = 0.2f;
        box.isInTempDeadzone = true;
    }
    // Leaving the box clears it, including its hold flag, so moving back does not bring the hold
    // back; that takes another reset.
    if (fabsf(AimX() - box.tempYawAxis) > box.tempDeadzoneWidth ||
        fabsf(AimY() - box.tempPitchAxis) > box.tempDeadzoneHeight)
        box = AltAdsBox{};
    if (box.isInTempDeadzone)
    {
        output->pitch = input->pitch;
        output->yaw = input->yaw;
    }
    else
        AddArc(input, output, -6.0f, 6.0f);
}

void Wii_CalcAltVehicleAim(const AimInput* input, AimOutput* output)
{
    AddArc(input, output, -0.5f, 0.5f);
}

float Wii_CalcTerrainAdjustment(const playerState_s* ps)
{
    // The count may have been lowered since the last call, so the slot is wrapped before it is
    // used.
    int numSamples = wii_aim_terrain_num_samples->current.integer;
    if (curSample >= numSamples)
        curSample = 0;
    if (!delayStarted)
    {
        delay = wii_aim_terrain_sample_interval->current.integer;
        delayStarted = true;
    }
    // With an interval of 2, one call traces and the next two only count down. With 0, each call
    // traces one slot, so six samples are all renewed after six calls.
    if (delay == 0)
    {
        Wii_ScanTerrainData(groundAheadNormal, groundAheadPos, ps, curSample, numSamples);
        delay = wii_aim_terrain_sample_interval->current.integer;
        ++curSample;
    }
    else
        --delay;
    float newPitchAvg = Wii_ProcessTerrainData(groundAheadNormal, groundAheadPos, numSamples, ps);
    float blend = wii_aim_terrain_blend->current.value;
    // A weighted mean of the old bias and the new average. With blend 5 the new value weighs 5/6:
    // from 0 towards 12 the bias goes to 10, then to about 11.67. A blend of 0 never moves it.
    terrainPitchBias = (terrainPitchBias + blend * newPitchAvg) / (1.0f + blend);
    return terrainPitchBias;
}

// Output comes in holding the caller's proposed angles, and an early return without a write leaves
// them standing. The order of the tests decides which way of aiming wins. justAdsSnapped is set by
// the caller and cleared here when the hold around the pointer ends.
void Wii_AimAdjustment(const AimInput* input, AimOutput* output, float curPitchTurnRate, bool& justAdsSnapped)
{
    const playerState_s* ps = input->ps;
    const WeaponDef* weapDef = BG_GetWeaponDef(BG_GetViewmodelWeaponIndex(ps));
    // A controller that is on no port is no pointer.
    int port = CL_ControllerIndexFromLocalClient(0);
    if (port < 0 || !GPad_IsDPD(port))
        return;
    // Comes before prevPosFrac is updated, so a raise that completes while the camera is locked
    // still counts as fresh on the first unlocked call.
    if (Wii_IsCameraLocked(ps))
    {
        output->pitch = input->pitch;
        output->yaw = input->yaw;
        return;
    }
    float f = ps->fWeaponPosFrac;
    resetStaticAimVars = f == 1.0f && prevPosFrac < 1.0f;
    prevPosFrac = f;
    if (Wii_NunchukAimingActive(ps) || Wii_UseCinematicControlSettings(ps))
        return;
    if (f == 1.0f)
    {
        // A scoped weapon takes precedence over sharpshooter mode, so the narrow scope arc applies
        // even with that setting on.
        if (weapDef && weapDef->overlayMaterial)
        {
            Wii_CalcAltScopeAim(input, output);
            return;
        }
        if (Enabled(wii_sharpshooter))
        {
            Wii_CalcAltAdsAim(input, output, resetStaticAimVars);
            return;
        }
    }
    // Must stay ahead of the two flag tests below, which would otherwise send this level to the
    // general turret aim.
    if (OnLevel("pby_fly") && (ps->eFlags & 0x4000))
    {
        Wii_CalcPbyTurretAim(input, output);
        return;
    }
    if (ps->eFlags & 0x300)
    {
        Wii_CalcTurretAim(input, output);
        return;
    }
    if (ps->eFlags & 0x4000)
    {
        if (OnLevel("see2"))
            Wii_CalcAltVehicleAim(input, output);
        else
            Wii_CalcTurretAim(input, output);
        return;
    }
    // Terrain is sampled only on this path, so the samples and the bias stand still while another
    // way of aiming is in use. The baseline is the pitch that recentring pulls towards.
    float baselinePitch = Enabled(wii_aim_terrain_enabled) ? Wii_CalcTerrainAdjustment(ps) : 0.0f;
    if (f == 0.0f)
    {
        justEnteredAds = false;
        baseAdsPitch = 0.0f;
    }
    else
    {
        // Taken once per raise, on the first call with the weapon off the hip, and kept until it
        // is fully lowered again.
        if (!justEnteredAds)
        {
            justEnteredAds = true;
            baseAdsPitch = input->pitch;
        }
        baselinePitch += baseAdsPitch;
    }
    if (f == 0.0f)
        justAdsSnapped = false;
    if (justAdsSnapped)
    {
        // The first call after a snap takes the pointer's place as the box's centre, so that the
        // view does not jump because the pointer is off the middle. Later calls find it set and
        // keep it.
        if (tempPitchAxis == 0.0f && tempYawAxis == 0.0f)
        {
            curDeadzoneHeight = 0.15f;
            curDeadzoneWidth = 0.2f;
            tempPitchAxis = AimY();
            tempYawAxis = AimX();
        }
    }
    else
    {
        float w = wii_aim_deadzone_width->current.value, h = wii_aim_deadzone_height->current.value;
        float wAds = wii_aim_deadzone_width_ads->current.value,
              hAds = wii_aim_deadzone_height_ads->current.value;
        // Slides from the hip size to the ADS size as the weapon rises: with the default widths
        // 0.15 and 0.05, halfway up gives 0.10.
        curDeadzoneWidth = w - f * (w - wAds);
        curDeadzoneHeight = h - f * (h - hAds);
        tempPitchAxis = tempYawAxis = 0.0f;
    }
    bool isInDeadzoneX = fabsf(AimX() - tempYawAxis) <= curDeadzoneWidth;
    bool isInDeadzoneY = fabsf(AimY() - tempPitchAxis) <= curDeadzoneHeight;
    // The share of the remaining angle covered in one call. At the default 0.45 and a turn rate of
    // 100 or more it is 0.1125. The speed setting ends at 1, so the share is at most a quarter and
    // recentring cannot overshoot.
    float recenterSpeed =
        wii_aim_lookspring_speed->current.value * std::min(curPitchTurnRate, 100.0f) / 400.0f;
    float pitchUp = ViewPitchLimit("player_view_pitch_up");
    float pitchDown = ViewPitchLimit("player_view_pitch_down");
    // delta_angles is added so that the limits apply to the real view pitch; it is taken off again
    // when the result is written.
    float curPitch = std::clamp(output->pitch + ps->delta_angles[0], -pitchUp, pitchDown);
    // The hold is lifted only for a weapon with a reticle overlay that is at least partly raised
    // and not just snapped. There the pointer steers the view even near the centre.
    bool hold = !(!justAdsSnapped && weapDef && weapDef->overlayReticle && f > 0.0f);
    bool pitchHeld = false;
    if (hold)
    {
        // Inside the box the caller's turn is dropped in favour of the input angle. The two axes
        // are tested apart, so yaw can be held while pitch moves.
        if (isInDeadzoneX)
            output->yaw = input->yaw;
        if (isInDeadzoneY)
        {
            curPitch = input->pitch + ps->delta_angles[0];
            pitchHeld = true;
        }
    }
    // Leaving the box on either axis ends the snap, and the next call goes back to the ordinary
    // deadzone.
    if (!(isInDeadzoneX && isInDeadzoneY))
        justAdsSnapped = false;
    // Only pitch recentring is left from here on. When it is switched off for the present state,
    // output keeps the pitch it came in with.
    if (!Enabled(wii_aim_lookspring_enabled) || ps->pm_type == 3 || justAdsSnapped ||
        (Enabled(wii_precision_enabled) && ps->fPrecisionFrac > 0.0f &&
         !Enabled(wii_precision_lookspring_enabled)) ||
        (f > 0.0f && !Enabled(wii_aim_lookspring_enabled_ads)))
        return;
    float recenterAxis = 0.0f;
    if (!pitchHeld)
    {
        float s = input->pitchAxis > 0.0f ? 1.0f : -1.0f;
        // How far the pointer is past the deadzone, from 0 at its edge to 1 at the screen's edge,
        // with the axis's sign. With a height of 0.15, an axis of 0.575 gives 0.425 / 0.85 = 0.5,
        // which at a 55 degree limit moves the target by 27.5.
        recenterAxis = s * (fabsf(input->pitchAxis) - curDeadzoneHeight) / (1.0f - curDeadzoneHeight);
    }
    // Inside the deadzone the formula above turns its sign around: an axis of 0.1 would give about
    // -0.06 and pull the wrong way, so it is set to 0.
    if (ps->pm_type == 8 || (ps->pm_flags & (0x800 | 0x400)) || fabsf(input->pitchAxis) < curDeadzoneHeight)
        recenterAxis = 0.0f;
    float target = baselinePitch + recenterAxis * pitchUp;
    // Each step covers only part of the distance and would never quite arrive, so a nearly level
    // view is set to exactly level.
    if (target == 0.0f && fabsf(curPitch) < 0.025f)
    {
        output->pitch = -ps->delta_angles[0];
        return;
    }
    // From 20 degrees towards 0 at a speed of 0.1125, the step is 2.25 and the new pitch 17.75;
    // the steps shrink as the target comes near.
    float d = curPitch - target;
    float step = fabsf(recenterSpeed * d);
    if (d < 0.0f)
        curPitch += step;
    else if (d > 0.0f)
        curPitch -= step;
    output->pitch = std::clamp(curPitch, -pitchUp, pitchDown) - ps->delta_angles[0];
}

// Needs the lock on both axes and the weapon fully lowered or fully raised, so the view is never
// frozen during the change between them.
bool Wii_IsCameraLocked(const playerState_s* ps)
{
    float f = ps->fWeaponPosFrac;
    return !BG_UsingSniperScope(ps) && !(ps->eFlags & 0x300) && g_wiiCameraLockedX && g_wiiCameraLockedY &&
           !(ps->pm_flags & 0x8000) && (f == 0.0f || f == 1.0f);
}

// Goes from the most particular case to the general ones, and the first that matches decides. A
// full scope zoom with its own setting off is not refused yet: it falls through to the tests for
// level and flags.
bool Wii_NunchukAimingActive(const playerState_s* ps)
{
    if (!Enabled(wii_nunchuk_aiming_enabled))
        return false;
    if (ps->weapon == 0 && !(ps->eFlags & 0x4000))
        return false;
    const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
    if (!def)
        return false;
    if (def->overlayMaterial && ps->fWeaponPosFrac == 1.0f && Enabled(wii_nunchuk_aiming_scope_enabled))
        return true;
    // On this level the turret setting alone decides, whatever the player's flags are.
    if (OnLevel("pby_fly"))
        return Enabled(wii_nunchuk_aiming_turret_enabled);
    if (ps->eFlags & 0x4000)
        return !OnLevel("see2") && Enabled(wii_nunchuk_aiming_turret_enabled);
    if (ps->eFlags & 0x300)
        return Enabled(wii_nunchuk_aiming_turret_enabled);
    return false;
}

// Answers from the first client's predicted state, whichever number is passed, and is false while
// no client game exists.
bool Wii_NunchukAimingActive(int localClientNum)
{
    return cgArray && Wii_NunchukAimingActive(&cgArray->predictedPlayerState);
}

// The stick aims in this mode, so movement comes from the directional pad instead and replaces
// what the command held. Up wins over down and right over left; with no key down the player stands
// still.
void Wii_UpdateDigitalMovement(pmove_t* pm)
{
    if (!Wii_NunchukAimingActive(pm->ps))
        return;
    pm->cmd.forwardmove = Key_IsDown(0, K_DPAD_UP) ? 64 : Key_IsDown(0, K_DPAD_DOWN) ? -64 : 0;
    pm->cmd.rightmove = Key_IsDown(0, K_DPAD_RIGHT) ? 64 : Key_IsDown(0, K_DPAD_LEFT) ? -64 : 0;
}

bool ShouldSuspendWiiControls(int localClientNum)
{
    const dvar_s* paused = Dvar_FindVar("cl_paused");
    if (paused && paused->current.integer)
        return true;
    int menu = UI_GetActiveMenu(localClientNum);
    // The menu must be one of the two and also really open, as the active menu's number alone does
    // not count.
    return (menu == UIMENU_INGAME || menu == UIMENU_SCRIPT_POPUP) &&
           UI_GetInfo(localClientNum)->uiDC.openMenuCount > 0;
}

// More than a query: on the levels named below it switches wii_buddyModeAllowed off. The first
// test then keeps refusing on later levels too, until other code turns the variable on again.
bool Wii_IsBuddyModeAllowed()
{
    const dvar_s* allowed = Dvar_FindVar("wii_buddyModeAllowed");
    const dvar_s* suspended = Dvar_FindVar("wii_buddyModeSuspended");
    if (!cgArray || !Enabled(allowed) || Enabled(suspended))
        return false;
    if (OnLevel("pby_fly") || OnLevel("see2") || OnLevel("sniper"))
    {
        Dvar_SetBool(allowed, false);
        return false;
    }
    Dvar_SetBool(allowed, true);
    // Even where it is allowed, the mode needs a weapon in hand.
    return BG_GetViewmodelWeaponIndex(&cgArray->predictedPlayerState) != 0;
}

bool Wii_NotUsingUseReload()
{
    return LayoutIsBravoOrDelta();
}

bool Wii_ForcedToUseGestures()
{
    return LayoutIsBravoOrDelta();
}

// The opposite of Wii_ForcedToUseGestures, so exactly one of the two holds for any layout.
bool Wii_UsingTwistPlus()
{
    return !LayoutIsBravoOrDelta();
}

// True by default and also before the variable is registered, since Enabled reads a null as off.
bool Wii_ReloadOnNunchuk()
{
    return !Enabled(wii_reverseGestures);
}

#ifdef BRANDVELL_TEST_HOOKS
void Wii_AimResetForTest()
{
    prevPosFrac = 0.0f;
    resetStaticAimVars = justEnteredAds = false;
    baseAdsPitch = curDeadzoneWidth = curDeadzoneHeight = tempPitchAxis = tempYawAxis = 0.0f;
    memset(groundAheadNormal, 0, sizeof(groundAheadNormal));
    memset(groundAheadPos, 0, sizeof(groundAheadPos));
    terrainPitchBias = 0.0f;
    curSample = delay = 0;
    delayStarted = false;
    s_altAds = AltAdsBox{};
    // Back to -1, so the next update applies each valid preset again.
    for (int& preset : s_lastPresets)
        preset = -1;
    // With these two null, Enabled reports them off until registration: nunchuk aiming is inactive
    // and reload stays on the nunchuk.
    wii_reverseGestures = nullptr;
    wii_nunchuk_aiming_enabled = nullptr;
}
#endif
