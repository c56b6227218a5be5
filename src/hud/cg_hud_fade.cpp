// The anti-burn-in HUD: a console screen shows the same HUD for hours, so each piece fades out when
// nothing about it changed for a while; the HUD display timers restart the clocks in cg_s.
#include "hud/cg_hud_fade.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "render/render.h"

#include <cmath>
#include <cstring>

// Registers the HUD's fade, pulse and sprint meter variables and works out how visible a timed HUD
// piece is. CG_AntiBurnInHUD_RegisterDvars must run before these pointers are used, as they are
// null until then. A piece's display time goes from its dvar in seconds through CG_HudFadeDuration
// to CG_FadeHudMenu, which compares it with the clock in cgArray[0]. The other lookups fall back
// to the held weapon or a default icon when the wanted one is not available.
const dvar_s* hud_fadeout_speed;
const dvar_s* hud_fade_ammodisplay;
const dvar_s* hud_fade_healthbar;
const dvar_s* hud_fade_compass;
const dvar_s* hud_fade_stance;
const dvar_s* hud_fade_offhand;
const dvar_s* hud_fade_sprint;
const dvar_s* hud_health_startpulse_injured;
const dvar_s* hud_health_startpulse_critical;
const dvar_s* hud_health_pulserate_injured;
const dvar_s* hud_health_pulserate_critical;
const dvar_s* hud_deathQuoteFadeTime;
const dvar_s* hud_healthOverlay_pulseStart;
const dvar_s* hud_healthOverlay_pulseStop;
const dvar_s* hud_healthOverlay_phaseOne_toAlphaAdd;
const dvar_s* hud_healthOverlay_phaseOne_pulseDuration;
const dvar_s* hud_healthOverlay_phaseTwo_toAlphaMultiplier;
const dvar_s* hud_healthOverlay_phaseTwo_pulseDuration;
const dvar_s* hud_healthOverlay_phaseThree_toAlphaMultiplier;
const dvar_s* hud_healthOverlay_phaseThree_pulseDuration;
const dvar_s* hud_healthOverlay_phaseEnd_fromAlpha;
const dvar_s* hud_healthOverlay_phaseEnd_toAlpha;
const dvar_s* hud_healthOverlay_phaseEnd_pulseDuration;
const dvar_s* cg_sprintMeterFullColor;
const dvar_s* cg_sprintMeterEmptyColor;
const dvar_s* cg_sprintMeterDisabledColor;
const dvar_s* hud_gasMaskOverlay;

namespace
{
// The fade is the last part of a piece's display time, not an addition to it.
constexpr int FADE_OUT_MS = 700;
// Counts index 0, which is never looked up, so the usable entries are 1 to 127.
constexpr int SERVER_MATERIAL_COUNT = 128;

// The lower bound of 0 is a setting of its own: CG_FadeHudMenu takes it as never fading.
const dvar_s* FadeSeconds(const char* name, float value, const char* description)
{
    return Dvar_RegisterFloat(name, value, 0.0f, 30.0f, 0, description);
}
} // namespace

void CG_AntiBurnInHUD_RegisterDvars()
{
    hud_fadeout_speed =
        Dvar_RegisterFloat("hud_fadeout_speed", 0.1f, 0.0f, 1.0f, 0, "The speed that the HUD will fade at");
    hud_fade_ammodisplay =
        FadeSeconds("hud_fade_ammodisplay", 8.0f, "The time for the ammo display to fade in seconds");
    hud_fade_healthbar =
        FadeSeconds("hud_fade_healthbar", 2.0f, "The time for the health bar to fade in seconds");
    hud_fade_compass = FadeSeconds("hud_fade_compass", 4.0f, "The time for the compass to fade in seconds");
    hud_fade_stance = FadeSeconds("hud_fade_stance", 1.7f, "The time for the stance to fade in seconds");
    hud_fade_offhand =
        FadeSeconds("hud_fade_offhand", 8.0f, "The time for the offhand weapons to fade in seconds");
    hud_fade_sprint =
        FadeSeconds("hud_fade_sprint", 1.7f, "The time for the sprint meter to fade in seconds");
    // The backing pulses when health is strictly below this level, and health ends at 1.0. The
    // default therefore pulses after any loss, while the maximum of 1.1 pulses at full health too.
    hud_health_startpulse_injured =
        Dvar_RegisterFloat("hud_health_startpulse_injured", 1.0f, 0.0f, 1.1f, 0,
                           "The health level at which to start the 'injured' pulse effect");
    hud_health_startpulse_critical =
        Dvar_RegisterFloat("hud_health_startpulse_critical", 0.33f, 0.0f, 1.1f, 0,
                           "The health level at which to start the 'critical' pulse effect");
    // The health bar takes this as the length of one pulse, not as a frequency, and divides by it;
    // the minimum of 0.1 keeps it above 0.
    hud_health_pulserate_injured = Dvar_RegisterFloat("hud_health_pulserate_injured", 1.0f, 0.1f, 3.0f, 0,
                                                      "The pulse rate of the 'injured' pulse effect");
    hud_health_pulserate_critical = Dvar_RegisterFloat("hud_health_pulserate_critical", 0.5f, 0.1f, 3.0f, 0,
                                                       "The pulse rate of the 'critical' pulse effect");
    hud_deathQuoteFadeTime = Dvar_RegisterInt("hud_deathQuoteFadeTime", 1000, 0, 100000, 0,
                                              "The time for the death quote to fade");
    // Keep this below hud_healthOverlay_pulseStop. Otherwise a health between the two would start
    // the throb and end it within the same call.
    hud_healthOverlay_pulseStart = Dvar_RegisterFloat(
        "hud_healthOverlay_pulseStart", 0.35f, 0.0f, 1.0f, 0,
        "The percentage of full health at which the low-health warning overlay begins flashing");
    hud_healthOverlay_pulseStop =
        Dvar_RegisterFloat("hud_healthOverlay_pulseStop", 0.9f, 0.0f, 1.0f, 0,
                           "The percentage of full health above which the health overlay fades out");
    // Added to 1 - 0.3 * health and clamped to 1, so the default always reaches full alpha; with 0
    // here, a health of 0.3 would give 0.91.
    hud_healthOverlay_phaseOne_toAlphaAdd =
        Dvar_RegisterFloat("hud_healthOverlay_phaseOne_toAlphaAdd", 0.3f, 0.0f, 1.0f, 0,
                           "Alpha value to add to the first health overlay phase");
    // The phase durations may be 0: CG_FadeLowHealthOverlay then goes straight to the target.
    hud_healthOverlay_phaseOne_pulseDuration =
        Dvar_RegisterInt("hud_healthOverlay_phaseOne_pulseDuration", 150, 0, 1000, 0,
                         "Pulse duration of the first health overlay phase");
    // Multiplies the target of the phase before: with the defaults 1.0 becomes 0.7 here, and the
    // third phase makes that 0.42.
    hud_healthOverlay_phaseTwo_toAlphaMultiplier =
        Dvar_RegisterFloat("hud_healthOverlay_phaseTwo_toAlphaMultiplier", 0.7f, 0.0f, 1.0f, 0,
                           "Alpha multiplier for the second health overlay phase");
    hud_healthOverlay_phaseTwo_pulseDuration =
        Dvar_RegisterInt("hud_healthOverlay_phaseTwo_pulseDuration", 320, 0, 1000, 0,
                         "Pulse duration of the second health overlay phase");
    hud_healthOverlay_phaseThree_toAlphaMultiplier =
        Dvar_RegisterFloat("hud_healthOverlay_phaseThree_toAlphaMultiplier", 0.6f, 0.0f, 1.0f, 0,
                           "Alpha multiplier for the third health overlay phase");
    hud_healthOverlay_phaseThree_pulseDuration =
        Dvar_RegisterInt("hud_healthOverlay_phaseThree_pulseDuration", 400, 0, 1000, 0,
                         "Pulse duration of the third health overlay phase");
    // The closing fade starts from this alpha whatever was on screen, unlike the phases, which
    // start from the last target.
    hud_healthOverlay_phaseEnd_fromAlpha =
        Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_fromAlpha", 0.2f, 0.0f, 1.0f, 0,
                           "Starting alpha of the final health overlay phase");
    hud_healthOverlay_phaseEnd_toAlpha =
        Dvar_RegisterFloat("hud_healthOverlay_phaseEnd_toAlpha", 0.0f, 0.0f, 1.0f, 0,
                           "Final alpha of the final health overlay phase");
    hud_healthOverlay_phaseEnd_pulseDuration =
        Dvar_RegisterInt("hud_healthOverlay_phaseEnd_pulseDuration", 700, 0, 1000, 0,
                         "Pulse duration of the final health overlay phase");
    cg_sprintMeterFullColor =
        Dvar_RegisterVec4("cg_sprintMeterFullColor", 0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 1.0f, 0,
                          "The color of the sprint meter when the sprint meter is full");
    cg_sprintMeterEmptyColor =
        Dvar_RegisterVec4("cg_sprintMeterEmptyColor", 0.7f, 0.5f, 0.2f, 0.8f, 0.0f, 1.0f, 0,
                          "The color of the sprint meter when the sprint meter is empty");
    cg_sprintMeterDisabledColor =
        Dvar_RegisterVec4("cg_sprintMeterDisabledColor", 0.8f, 0.1f, 0.1f, 0.2f, 0.0f, 1.0f, 0,
                          "The color of the sprint meter when the sprint meter is disabled");
    hud_gasMaskOverlay =
        Dvar_RegisterBool("hud_gasMaskOverlay", false, 0x1000,
                          "Signals the \"FacemaskOverlay\" menu to draw, meant to be changed by script.");
}

bool CG_IsHudHidden()
{
    return cl_paused->current.integer != 0 && !cg_drawpaused->current.enabled;
}

int CG_HudFadeDuration(const dvar_s* fadeDvar)
{
    // Adding 0.5 before the floor rounds to the nearest millisecond: 1.0006 seconds gives 1001,
    // where a plain cast would give 1000.
    return static_cast<int>(std::floor(0.5f + 1000.0f * fadeDvar->current.value));
}

float CG_FadeHudMenu(int localClientNum, const dvar_s* fadeDvar, int displayStartTime, int duration)
{
    (void)localClientNum;
    if (CG_IsHudHidden())
        return 0.0f;
    // Must come before the start time test, so that a piece that never fades is visible even with
    // a start time of 0.
    if (fadeDvar->current.value == 0.0f)
        return 1.0f;
    const int now = cgArray[0].time;
    // The difference in 64 bits: clocks far apart must not wrap into a visible piece.
    const long long shown = static_cast<long long>(now) - displayStartTime;
    if (displayStartTime == 0 || shown >= duration)
        return 0.0f;
    // With a duration of 8000, 350 ms remain 7650 ms after the start, giving 0.5. A piece with a
    // duration under 700 is already partly faded when it appears.
    const long long remaining = duration - shown;
    if (remaining < FADE_OUT_MS)
        return static_cast<float>(remaining) / static_cast<float>(FADE_OUT_MS);
    return 1.0f;
}

namespace
{
unsigned int SelectedOrHeld(unsigned int selected, const unsigned int* weapons, unsigned int held)
{
    // Ownership is one bit per weapon in 32-bit words: weapon 37 is bit 5 of word 1. The range
    // test comes first, as it guards the array index.
    if (selected < BG_GetNumWeapons() && (weapons[selected >> 5] & (1u << (selected & 31))))
        return selected;
    return held;
}
} // namespace

unsigned int CG_GetSelectedWeaponIndex(const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return SelectedOrHeld(cgameGlob->weaponSelect, ps->weapons, ps->weapon);
}

// Applies the same rule to the buddy's own selection, owned weapons and held weapon; the three
// must come from the same set.
unsigned int CG_GetSelectedWeaponIndex_Buddy(const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    return SelectedOrHeld(cgameGlob->weaponSelect_buddy, ps->weapons_buddy, ps->weapon_buddy);
}

bool CG_ServerMaterialName(int localClientNum, int index, char* materialName, unsigned int maxLen)
{
    if (index < 1 || index >= SERVER_MATERIAL_COUNT)
        return false;
    const char* name = CL_GetConfigString(localClientNum, CS_MATERIALS + index);
    const size_t len = strlen(name);
    // A length equal to maxLen is refused because the terminator needs a place: 64 bytes hold 63
    // characters. The buffer is left untouched whenever the result is false.
    if (!len || len >= maxLen)
        return false;
    memcpy(materialName, name, len + 1);
    return true;
}

// type must be a valid index into cgMedia.objectiveMaterials, as both fallbacks use it. A server
// name of 64 characters or more does not fit the local buffer and also gives the default icon.
Material* CG_ObjectiveIcon(int localClientNum, int icon, int type)
{
    if (icon == 0)
        return cgMedia.objectiveMaterials[type];
    char name[64];
    if (!CG_ServerMaterialName(localClientNum, icon, name, sizeof(name)))
        return cgMedia.objectiveMaterials[type];
    return Material_RegisterHandle(name, 7);
}
