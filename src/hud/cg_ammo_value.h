// The selected weapon's clip and reserve counts, the heat bar of an overheating weapon or turret and the
// weapon's name, for the player and the buddy, with the low-ammo and low-clip tests they share.
#pragma once

struct cg_s;
struct Font_s;
struct Material;
struct rectDef_s;

// Red of low ammunition, low clip and the heat fill.
extern const float CG_WARNING_COLOR[3];

bool CG_CheckPlayerForLowAmmoSpecific(const cg_s* cgameGlob, unsigned int weapIndex);
bool CG_CheckPlayerForLowAmmo(const cg_s* cgameGlob);
bool CG_CheckPlayerForLowClipSpecific(const cg_s* cgameGlob, unsigned int weapIndex);
bool CG_CheckPlayerForLowClip(const cg_s* cgameGlob);
bool CG_CheckPlayerForLowAmmoSpecific_Buddy(const cg_s* cgameGlob, unsigned int weapIndex);
bool CG_CheckPlayerForLowAmmo_Buddy(const cg_s* cgameGlob);
bool CG_CheckPlayerForLowClipSpecific_Buddy(const cg_s* cgameGlob, unsigned int weapIndex);
bool CG_CheckPlayerForLowClip_Buddy(const cg_s* cgameGlob);

void CG_DrawPlayerAmmoBackdrop(int localClientNum, const rectDef_s* rect, float* color, Material* material);
void CG_DrawPlayerAmmoValue(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                            float* color, Material* material, int textStyle);
void CG_DrawPlayerHeatValue(int localClientNum, const rectDef_s* rect, float scale, float* color);
void CG_DrawPlayerWeaponName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             float* color, int textStyle);
void CG_DrawPlayerWeaponNameBack(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                 float* color, Material* material);

void Buddy_DrawPlayerAmmoBackdrop(int localClientNum, const rectDef_s* rect, float* color,
                                  Material* material);
void Buddy_DrawPlayerAmmoValue(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                               float* color, Material* material, int textStyle);
void Buddy_DrawPlayerWeaponName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                float* color, int textStyle);
void Buddy_DrawPlayerWeaponNameBack(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                    float* color, Material* material);
void Buddy_DrawPlayerWeaponReloading(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                     float* color, int textStyle);
void Buddy_DrawPlayerBuddyGraphic(int localClientNum, const rectDef_s* rect, float scale, float* color);

// Whether the buddy plays and may play: the buddy's HUD pieces need both.
bool CG_BuddyHudActive();
