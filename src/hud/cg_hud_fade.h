// The anti-burn-in HUD: its fade variables, the fade every fading HUD piece calls, the paused-HUD test, and
// the lookups the owner draws share (the selected weapon, a server material name, an objective icon).
#pragma once

struct cg_s;
struct dvar_s;
struct Material;

extern const dvar_s* hud_fadeout_speed;
extern const dvar_s* hud_fade_ammodisplay;
extern const dvar_s* hud_fade_healthbar;
extern const dvar_s* hud_fade_compass;
extern const dvar_s* hud_fade_stance;
extern const dvar_s* hud_fade_offhand;
extern const dvar_s* hud_fade_sprint;
extern const dvar_s* hud_health_startpulse_injured;
extern const dvar_s* hud_health_startpulse_critical;
extern const dvar_s* hud_health_pulserate_injured;
extern const dvar_s* hud_health_pulserate_critical;
extern const dvar_s* hud_deathQuoteFadeTime;
extern const dvar_s* hud_healthOverlay_pulseStart;
extern const dvar_s* hud_healthOverlay_pulseStop;
extern const dvar_s* hud_healthOverlay_phaseOne_toAlphaAdd;
extern const dvar_s* hud_healthOverlay_phaseOne_pulseDuration;
extern const dvar_s* hud_healthOverlay_phaseTwo_toAlphaMultiplier;
extern const dvar_s* hud_healthOverlay_phaseTwo_pulseDuration;
extern const dvar_s* hud_healthOverlay_phaseThree_toAlphaMultiplier;
extern const dvar_s* hud_healthOverlay_phaseThree_pulseDuration;
extern const dvar_s* hud_healthOverlay_phaseEnd_fromAlpha;
extern const dvar_s* hud_healthOverlay_phaseEnd_toAlpha;
extern const dvar_s* hud_healthOverlay_phaseEnd_pulseDuration;
extern const dvar_s* cg_sprintMeterFullColor;
extern const dvar_s* cg_sprintMeterEmptyColor;
extern const dvar_s* cg_sprintMeterDisabledColor;
extern const dvar_s* hud_gasMaskOverlay;

void CG_AntiBurnInHUD_RegisterDvars();

// Paused with the paused screen not showing the HUD.
bool CG_IsHudHidden();
// Alpha 0..1 of a piece brought up at displayStartTime (client ms, 0 = never) that shows for duration ms
// and fades out over its last 700 ms; 1 for ever when the fade dvar is 0.
float CG_FadeHudMenu(int localClientNum, const dvar_s* fadeDvar, int displayStartTime, int duration);
// The fade duration a fade dvar gives, in ms.
int CG_HudFadeDuration(const dvar_s* fadeDvar);

// The selected weapon while the player owns it, else the weapon in hand.
unsigned int CG_GetSelectedWeaponIndex(const cg_s* cgameGlob);
unsigned int CG_GetSelectedWeaponIndex_Buddy(const cg_s* cgameGlob);
// Copies entry index (1..127) of the server's material list; false when out of range, empty, or when the
// name does not fit maxLen characters with its terminator.
bool CG_ServerMaterialName(int localClientNum, int index, char* materialName, unsigned int maxLen);
// An objective's icon: the default objective material of the type for icon 0 or a name not available.
Material* CG_ObjectiveIcon(int localClientNum, int icon, int type);
