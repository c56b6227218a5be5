// Aim assist records, their lifecycle, the region tweakables and ADS blend, and the per-command pipeline.
#include "aim_assist/aim_assist.h"

#include "bgame/bg_public.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/graph_float.h"
#include "hud/hud_pmove.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Owns the aim assist record shared by the steps and runs those steps in a fixed order for each
// command. AimAssist_RegisterDvars must come first, since AimAssist_Setup reads a turn rate dvar.
// AimAssist_Init zeroes the record and loads the graphs, and the record stays inactive until
// AimAssist_Setup runs, directly or through AimAssist_UpdateScreenDim. From then on
// AimAssist_UpdateGamePadInput copies the input angles to the output, refreshes region sizes and
// sight blend, and passes the output from step to step. The array has one element, so 0 is the
// only valid localClientNum.
AimAssistGlobals aaGlobArray[1];
// Shared by every local client, loaded with the client game.
GraphFloat aaInputGraph[4];

#ifdef BRANDVELL_TEST_HOOKS
// Receives the name of each pipeline step just before it runs, which lets a test check the order;
// null turns the reporting off.
void (*aimAssistStepHook)(const char* step);
// The do-while wrapper makes the macro a single statement, so it stays correct under an if without
// braces.
#define AIM_STEP(name)                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        if (aimAssistStepHook)                                                                               \
            aimAssistStepHook(name);                                                                         \
    } while (0)
#else
#define AIM_STEP(name) ((void)0)
#endif

// These pointers are null until AimAssist_RegisterDvars fills them. Enabled accepts null, but code
// that reads current.value directly needs the registration to have run.
const dvar_s* aim_input_graph_enabled;
const dvar_s* aim_input_graph_debug;
const dvar_s* aim_input_graph_index;
const dvar_s* wii_aimassist_enabled;
// The hip and _ads values form pairs that AimAssist_LerpDvars blends by adsLerp, so during the
// transition both contribute.
const dvar_s* aim_turnrate_pitch;
const dvar_s* aim_turnrate_yaw;
const dvar_s* aim_turnrate_pitch_ads;
const dvar_s* aim_turnrate_yaw_ads;
const dvar_s* aim_accel_turnrate_enabled;
const dvar_s* aim_accel_turnrate_debug;
// Multiplied by the profile's view sensitivity before use, so a higher sensitivity also speeds up
// faster.
const dvar_s* aim_accel_turnrate_lerp;
const dvar_s* aim_slowdown_enabled;
const dvar_s* aim_slowdown_debug;
const dvar_s* aim_slowdown_region_width;
const dvar_s* aim_slowdown_region_height;
// Used instead of the plain region while aimSlowdownActive is set.
const dvar_s* aim_slowdown_region_extended_width;
const dvar_s* aim_slowdown_region_extended_height;
const dvar_s* aim_slowdown_pitch_scale;
const dvar_s* aim_slowdown_pitch_scale_ads;
const dvar_s* aim_slowdown_yaw_scale;
const dvar_s* aim_slowdown_yaw_scale_ads;
// Either this or aim_pseudo_autoaim_enabled is enough to suppress the player's own turning while
// the weapon rises to the sight.
const dvar_s* aim_autoaim_enabled;
const dvar_s* aim_pseudo_autoaim_enabled;
const dvar_s* aim_autoaim_debug;
const dvar_s* aim_autoaim_lerp;
const dvar_s* aim_autoaim_region_width;
const dvar_s* aim_autoaim_region_height;
const dvar_s* aim_automelee_enabled;
const dvar_s* aim_automelee_debug;
const dvar_s* aim_automelee_lerp;
const dvar_s* aim_automelee_region_width;
const dvar_s* aim_automelee_region_height;
const dvar_s* aim_automelee_range;
const dvar_s* aim_autobayonet_range;
const dvar_s* aim_automelee_maxpitch;
const dvar_s* aim_lockon_enabled;
const dvar_s* aim_lockon_debug;
const dvar_s* aim_lockon_deflection;
const dvar_s* aim_lockon_strength;
const dvar_s* aim_lockon_region_width;
const dvar_s* aim_lockon_region_height;
const dvar_s* aim_scale_view_axis;
// Lets slowdown work for a pointer when the sight is fully raised; otherwise that case is
// excluded.
const dvar_s* wii_ads_sticky_aim_enabled;
const dvar_s* wii_precision_turnrate_pitch;
const dvar_s* wii_precision_turnrate_yaw;
const dvar_s* aim_turnrate_ramp_enabled;
const dvar_s* aim_turnrate_ramp_factor;
const dvar_s* aim_turnrate_ramp_factor_ads;

namespace
{
const dvar_s* Bool(const char* name, bool value, uint16_t flags, const char* description)
{
    return Dvar_RegisterBool(name, value, flags, description);
}

// Every float setting gets the same flags, 0x80, whereas Bool leaves them to the caller.
const dvar_s* Float(const char* name, float value, float min, float max, const char* description)
{
    return Dvar_RegisterFloat(name, value, min, max, 0x80, description);
}

bool Enabled(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

// The named dvars are not registered in AimAssist_RegisterDvars, so one that does not exist yet is
// skipped.
void SetFloatIfRegistered(const char* name, float value)
{
    if (Dvar_FindVar(name))
        Dvar_SetFloatByName(name, value);
}
} // namespace

// Overwrites the four turn rates, so it must run after their registration, and any value they held
// before is lost.
void SetDynResDvars(bool dynamicSensorRes)
{
    // The mode has a second set of values, but turning it on keeps the hip set: the pointer's
    // sensitivity is already raised by the sensor itself.
    (void)dynamicSensorRes;
    // These four values equal the registered defaults; changing a default alone has no effect,
    // because AimAssist_RegisterDvars ends by calling this method.
    Dvar_SetFloat(aim_turnrate_pitch, 40.0f);
    Dvar_SetFloat(aim_turnrate_yaw, 100.0f);
    Dvar_SetFloat(aim_turnrate_pitch_ads, 140.0f);
    Dvar_SetFloat(aim_turnrate_yaw_ads, 180.0f);
    SetFloatIfRegistered("wii_viewmodelTrackFactorX", 0.6f);
    SetFloatIfRegistered("wii_viewmodelTrackFactorY", 0.3f);
    SetFloatIfRegistered("wii_viewmodelTrackFactorX_ADS", 0.35f);
    SetFloatIfRegistered("wii_viewmodelTrackFactorY_ADS", 0.25f);
}

void AimAssist_RegisterDvars()
{
    aim_input_graph_enabled =
        Bool("aim_input_graph_enabled", true, 0x80, "Use graph for adjusting view input");
    aim_input_graph_debug = Bool("aim_input_graph_debug", false, 0x80, "Debug the view input graphs");
    // The value indexes aaInputGraph without a further check, so the range 0 to 3 must match the
    // size of that array and the load loop in AimAssist_Init.
    aim_input_graph_index =
        Dvar_RegisterInt("aim_input_graph_index", 3, 0, 3, 0x80, "Which input graph to use");
    wii_aimassist_enabled = Bool("wii_aimassist_enabled", true, 0x880,
                                 "Enable/disable aim assist (pseudo aim assist still active)");

    aim_turnrate_pitch = Float("aim_turnrate_pitch", 40.0f, 0.0f, 360.0f,
                               "The vertical turn rate for aim assist when firing from the hip");
    aim_turnrate_yaw = Float("aim_turnrate_yaw", 100.0f, 0.0f, 1080.0f,
                             "The horizontal turn rate for aim assist when firing from the hip");
    aim_turnrate_pitch_ads = Float("aim_turnrate_pitch_ads", 140.0f, 0.0f, 360.0f,
                                   "The turn rate up and down for aim assist when aiming down the sight");
    aim_turnrate_yaw_ads = Float("aim_turnrate_yaw_ads", 180.0f, 0.0f, 360.0f,
                                 "The horizontal turn rate for aim assist when aiming down the sight");
    aim_accel_turnrate_enabled =
        Bool("aim_accel_turnrate_enabled", false, 0x80, "Enable/disable acceleration of the turnrates");
    aim_accel_turnrate_debug =
        Bool("aim_accel_turnrate_debug", false, 0x80, "Turn on debugging info for the acceleration");
    aim_accel_turnrate_lerp =
        Float("aim_accel_turnrate_lerp", 1200.0f, 0.0f, 4000.0f, "The acceleration of the turnrates");

    // Off by default, so AimAssist_CalcSlowdown returns scales of 1 until this is switched on.
    aim_slowdown_enabled = Bool("aim_slowdown_enabled", false, 0x80,
                                "Slowdown the turn rate when the cross hair passes over a target");
    aim_slowdown_debug = Bool("aim_slowdown_debug", false, 0x80, "Turn on debugging info for aim slowdown");
    aim_slowdown_region_width = Float("aim_slowdown_region_width", 50.0f, 0.0f, 640.0f,
                                      "The screen width of the aim slowdown region");
    aim_slowdown_region_height = Float("aim_slowdown_region_height", 75.0f, 0.0f, 480.0f,
                                       "The screen height of the aim assist slowdown region");
    aim_slowdown_region_extended_width = Float("aim_slowdown_region_extended_width", 155.0f, 0.0f, 640.0f,
                                               "The screen width of the extended aim slowdown region");
    aim_slowdown_region_extended_height =
        Float("aim_slowdown_region_extended_height", 100.0f, 0.0f, 480.0f,
              "The screen height of the extended aim assist slowdown region");
    // The scale multiplies the turn rate: 0.5 halves it, 1 leaves it alone and 0 stops vertical
    // turning over a target.
    aim_slowdown_pitch_scale = Float("aim_slowdown_pitch_scale", 0.5f, 0.0f, 1.0f,
                                     "The vertical aim assist slowdown ratio from the hip");
    aim_slowdown_pitch_scale_ads = Float("aim_slowdown_pitch_scale_ads", 0.5f, 0.0f, 1.0f,
                                         "The vertical aim assist slowdown ratio when aiming down the sight");
    aim_slowdown_yaw_scale = Float("aim_slowdown_yaw_scale", 0.5f, 0.0f, 1.0f,
                                   "The horizontal aim assist slowdown ratio from the hip");
    aim_slowdown_yaw_scale_ads = Float("aim_slowdown_yaw_scale_ads", 0.5f, 0.0f, 1.0f,
                                       "The horizontal aim assist slowdown ratio when aiming down the sight");

    aim_autoaim_enabled = Bool("aim_autoaim_enabled", true, 0x80, "Turn on auto aim");
    aim_pseudo_autoaim_enabled =
        Bool("aim_pseudo_autoaim_enabled", true, 0x80, "Turn on auto aim for non-entities.");
    aim_autoaim_debug = Bool("aim_autoaim_debug", false, 0x80, "Turn on auto aim debugging");
    aim_autoaim_lerp = Float("aim_autoaim_lerp", 10.0f, 0.0f, 100.0f,
                             "The rate in degrees per second that the auto aim will converge to its target");
    // Region sizes are given on a virtual 640 by 480 screen; AimAssist_UpdateTweakables turns them
    // into shares of the real viewport.
    aim_autoaim_region_width =
        Float("aim_autoaim_region_width", 240.0f, 0.0f, 640.0f,
              "The width of the auto aim region in virtual screen coordinates (0 - 640)");
    aim_autoaim_region_height =
        Float("aim_autoaim_region_height", 180.0f, 0.0f, 480.0f,
              "The height of the auto aim region in virtual screen coordinates (0 - 480)");

    aim_automelee_enabled = Bool("aim_automelee_enabled", true, 0x80, "Turn on auto melee");
    aim_automelee_debug = Bool("aim_automelee_debug", false, 0x4080, "Turn on auto melee debugging");
    aim_automelee_lerp =
        Float("aim_automelee_lerp", 30.0f, 0.0f, 100.0f,
              "The rate in degrees per second that the auto melee will converge to its target");
    aim_automelee_region_width =
        Float("aim_automelee_region_width", 480.0f, 0.0f, 640.0f,
              "The width of the auto melee region in virtual screen coordinates (0 - 640)");
    aim_automelee_region_height =
        Float("aim_automelee_region_height", 360.0f, 0.0f, 480.0f,
              "The height of the auto melee region in virtual screen coordinates (0 - 480)");
    aim_automelee_range = Float("aim_automelee_range", 160.0f, 0.0f, 255.0f, "The range of the auto melee");
    aim_autobayonet_range =
        Float("aim_autobayonet_range", 200.0f, 0.0f, 255.0f, "The range of the auto bayonet");
    aim_automelee_maxpitch = Float("aim_automelee_maxpitch", 40.0f, 0.0f, 80.0f,
                                   "The max pitch that the auto melee will pull the camera down");

    aim_lockon_enabled =
        Bool("aim_lockon_enabled", true, 0x80, "Aim lock on helps the player to stay on target");
    aim_lockon_debug = Bool("aim_lockon_debug", false, 0x80, "Turn on debugging info for aim lock on");
    aim_lockon_deflection = Float("aim_lockon_deflection", 0.0f, 0.0f, 1.0f,
                                  "The amount of stick deflection for the lockon to activate");
    aim_lockon_strength = Float("aim_lockon_strength", 1.0f, 0.0f, 1.0f,
                                "The amount of aim assistance given by the target lock on");
    aim_lockon_region_width = Float("aim_lockon_region_width", 120.0f, 0.0f, 640.0f,
                                    "The width of the auto aim region in virtual screen coordinates(0-640)");
    aim_lockon_region_height =
        Float("aim_lockon_region_height", 100.0f, 0.0f, 480.0f,
              "The height of the auto aim region in virtual screen coordinates(0-480)");

    aim_scale_view_axis = Bool(
        "aim_scale_view_axis", true, 0x80,
        "Scale the influence of each input axis so that the major axis has more influence on the control");
    wii_ads_sticky_aim_enabled =
        Bool("wii_ads_sticky_aim_enabled", false, 0x80, "Sticky aim is enabled while in ADS.");
    // Applied to the blended rate while fPrecisionFrac is above 0: a sighted pitch rate of 140
    // drops to 112 when the other factors are 1.
    wii_precision_turnrate_pitch = Float("wii_precision_turnrate_pitch", 0.8f, 0.0f, 1.0f,
                                         "Pitch turn rate multiplier while in ADS precision mode.");
    wii_precision_turnrate_yaw = Float("wii_precision_turnrate_yaw", 1.0f, 0.0f, 1.0f,
                                       "Yaw turn rate multiplier while in ADS precision mode.");
    aim_turnrate_ramp_enabled =
        Bool("aim_turnrate_ramp_enabled", false, 0x81, "More nonlinear camera turn rate.");
    // Multiplies the ramp before it is clamped to 1, so with 2.0 a yaw ramp of 0.5 already gives
    // the full factor.
    aim_turnrate_ramp_factor = Float("aim_turnrate_ramp_factor", 2.0f, 0.0f, 10.0f,
                                     "Amount of nonlinearity applied to camera turn speed.");
    aim_turnrate_ramp_factor_ads = Float("aim_turnrate_ramp_factor_ads", 2.0f, 0.0f, 10.0f,
                                         "Amount of nonlinearity applied to camera turn speed, in ADS.");

    // Comes last because it writes the turn rate dvars registered above. Enabled also covers
    // wii_dynamicSensorRes still being null.
    SetDynResDvars(Enabled(wii_dynamicSensorRes) &&
                   (Enabled(aim_autoaim_enabled) || Enabled(aim_pseudo_autoaim_enabled)));
}

// Zeroing the record clears initialized, so until AimAssist_Setup runs the pipeline only passes
// the angles through. The graphs are shared and are loaded again on each call.
void AimAssist_Init(int localClientNum)
{
    memset(&aaGlobArray[localClientNum], 0, sizeof(aaGlobArray[localClientNum]));
    // The count must match aaInputGraph; the files run from view_input_0.graph to
    // view_input_3.graph.
    for (int i = 0; i < 4; ++i)
    {
        char name[64];
        snprintf(name, sizeof(name), "aim_assist/view_input_%d.graph", i);
        GraphFloat_Load(&aaInputGraph[i], name, 1.0f);
    }
}

// Starts from a zeroed record and then fills the fields for which 0 would be a wrong starting
// value.
void AimAssist_Setup(int localClientNum)
{
    AimAssistGlobals* g = &aaGlobArray[localClientNum];
    memset(g, 0, sizeof(*g));
    g->initialized = true;
    // Both scales are multipliers: left at 0, the first would stop all turning and the second
    // would shrink the auto-aim and auto-melee regions to nothing.
    g->fovTurnRateScale = 1.0f;
    g->fovScaleInv = 1.0f;
    g->screenWidth = scrPlaceView[localClientNum].realViewportSize[0];
    g->screenHeight = scrPlaceView[localClientNum].realViewportSize[1];
    // Without this marker a zeroed field would read as a reference to entity 0.
    g->autoAimTargetEnt = AIM_NO_ENTITY;
    g->autoMeleeTargetEnt = AIM_NO_ENTITY;
    g->lockOnTargetEnt = AIM_NO_ENTITY;
    // Gives Wii_AimAdjustment a usable rate before AimAssist_ApplyTurnRates first stores one,
    // which it does only for a pointer with lookspring.
    g->curPitchTurnRate = aim_turnrate_pitch->current.value;
}

// Sets up the record on first use, then refreshes the viewport size, which also covers later
// changes. AimAssist_UpdateTweakables divides by both sizes, so they must not be 0.
void AimAssist_UpdateScreenDim(int localClientNum)
{
    AimAssistGlobals* g = &aaGlobArray[localClientNum];
    if (!g->initialized)
        AimAssist_Setup(localClientNum);
    g->screenWidth = scrPlaceView[localClientNum].realViewportSize[0];
    g->screenHeight = scrPlaceView[localClientNum].realViewportSize[1];
}

// Drops an entity from all three target fields, as the same one may be held by several assists at
// once. Other targets stay as they are.
void AimAssist_ClearEntityReference(int localClientNum, int entNum)
{
    AimAssistGlobals* g = &aaGlobArray[localClientNum];
    for (int* ent : {&g->autoAimTargetEnt, &g->autoMeleeTargetEnt, &g->lockOnTargetEnt})
        if (*ent == entNum)
            *ent = AIM_NO_ENTITY;
}

bool Wii_ShouldForceFOV()
{
    return false;
}

int AimAssist_GetWeaponIndex(int localClientNum, const playerState_s* ps)
{
    return CG_GetPlayerWeapon(ps, localClientNum);
}

bool AimAssist_IsPlayerUsingOffhand(const AimInput* input)
{
    return (input->ps->weapFlags & 0x2) != 0;
}

// The port is checked first, so a client without a controller (-1) counts as no pointer and never
// reaches GPad_IsDPD.
bool AimAssist_IsPointerDevice(int localClientNum)
{
    int port = CL_ControllerIndexFromLocalClient(localClientNum);
    return port >= 0 && GPad_IsDPD(port);
}

// Wraps an angle into the range from -180 up to but not including 180 by removing whole turns: 350
// gives floor(0.97 + 0.5) = 1 turn and so -10, and 180 itself becomes -180.
float AimAssist_AngleDelta(float d)
{
    return d - 360.0f * floorf(d / 360.0f + 0.5f);
}

// The blend is not clamped, so t must lie in 0 to 1 to stay between the two values. From 40 to
// 140, a t of 0.25 gives 65.
float AimAssist_LerpDvars(const dvar_s* a, const dvar_s* b, float t)
{
    float from = a->current.value;
    return from + t * (b->current.value - from);
}

// Converts the region dvars to fractions of the viewport. With a HUD scale of 1, a virtual-to-real
// scale of 1 and a viewport 640 wide, an auto-aim width of 240 becomes 0.375.
void AimAssist_UpdateTweakables(const AimInput* input)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    const ScreenPlacement* place = &scrPlaceView[input->localClientNum];
    float sx = cg_hudSplitscreenScale * place->scaleVirtualToReal[0] / g->screenWidth;
    float sy = cg_hudSplitscreenScale * place->scaleVirtualToReal[1] / g->screenHeight;
    AimTweakables* t = &g->tweakables;
    // The flag still comes from the previous command, because AimAssist_CalcSlowdown runs later.
    // By default the width grows from 50 to 155 once a target is caught, which keeps the slowdown
    // from flickering at the region's edge.
    const dvar_s* slowW =
        g->aimSlowdownActive ? aim_slowdown_region_extended_width : aim_slowdown_region_width;
    const dvar_s* slowH =
        g->aimSlowdownActive ? aim_slowdown_region_extended_height : aim_slowdown_region_height;
    t->slowdownRegionWidth = slowW->current.value * sx;
    t->slowdownRegionHeight = slowH->current.value * sy;
    // Only the auto-aim and auto-melee regions follow the field of view; slowdown and lock-on keep
    // their size on screen when zoomed.
    t->autoAimRegionWidth = aim_autoaim_region_width->current.value * sx * g->fovScaleInv;
    t->autoAimRegionHeight = aim_autoaim_region_height->current.value * sy * g->fovScaleInv;
    t->autoMeleeRegionWidth = aim_automelee_region_width->current.value * sx * g->fovScaleInv;
    t->autoMeleeRegionHeight = aim_automelee_region_height->current.value * sy * g->fovScaleInv;
    t->lockOnRegionWidth = aim_lockon_region_width->current.value * sx;
    t->lockOnRegionHeight = aim_lockon_region_height->current.value * sy;
}

void AimAssist_UpdateAdsLerp(const AimInput* input)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    const playerState_s* ps = input->ps;
    g->adsLerp = ps->fWeaponPosFrac;
    // With one of these flags set, holding the button selects the full sighted values at once,
    // whatever the weapon position says.
    if ((ps->eFlags & 0x300) && (input->buttons & 0x800))
        g->adsLerp = 1.0f;
}

// Runs the whole pipeline for one command. The angles are copied before the initialized check, so
// a record that is not set up still yields the player's unchanged view.
void AimAssist_UpdateGamePadInput(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    if (!g->initialized)
        return;
    AIM_STEP("AimAssist_UpdateTweakables");
    // Must precede the turn rates, whose slowdown search uses the region sizes computed here.
    AimAssist_UpdateTweakables(input);
    AIM_STEP("AimAssist_UpdateAdsLerp");
    // Also has to run before the turn rates, or their hip and sight blend would lag one command
    // behind.
    AimAssist_UpdateAdsLerp(input);
    AIM_STEP("AimAssist_ApplyTurnRates");
    AimAssist_ApplyTurnRates(input, output);
    AIM_STEP("Wii_AimAdjustment");
    // Placed after the turn rates because they may have just stored curPitchTurnRate. The
    // autoAimJustGotTarget value is read before this command's AimAssist_ApplyAutoAim runs.
    Wii_AimAdjustment(input, output, g->curPitchTurnRate, g->autoAimJustGotTarget);
    AIM_STEP("Wii_UpdateControlDvarsFromPresets");
    // Any dvar changed here affects the turn rates only from the next command on, as they have
    // already been applied.
    Wii_UpdateControlDvarsFromPresets();
    AIM_STEP("AimAssist_ApplyAutoAim");
    // The remaining steps share one output, so each starts from the angles the earlier ones left
    // and changing their order can change the final view.
    AimAssist_ApplyAutoAim(input, output);
    AIM_STEP("AimAssist_ApplyAutoMelee");
    AimAssist_ApplyAutoMelee(input, output);
    AIM_STEP("AimAssist_ApplyLockOn");
    AimAssist_ApplyLockOn(input, output);
    AIM_STEP("AimAssist_ApplyMeleeCharge");
    AimAssist_ApplyMeleeCharge(input, output);
}
