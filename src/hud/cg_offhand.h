// The offhand weapons' HUD (icon, count, name and highlight frame of the frag class and the current
// secondary class) and the offhand entity events: pulling the pin, the throw, and switching or equipping
// the offhand weapon the player will throw.
#pragma once

#include "bgame/bg_weapons_def.h" // OffhandClass

struct Font_s;
struct Material;
struct centity_s;
struct cg_s;
struct entityState_s;
struct playerState_s;
struct rectDef_s;

void CG_OffhandRegisterDvars();

// The owner draws; each draws nothing while the offhand display is hidden or the player has no weapon of
// the class. color is the painting item's; none of them writes it.
void CG_DrawOffHandIcon(int localClientNum, const rectDef_s* rect, float scale, const float* color,
                        Material* material, OffhandClass offhandClass);
void CG_DrawOffHandHighlight(int localClientNum, const rectDef_s* rect, float scale, const float* color,
                             Material* material, OffhandClass offhandClass);
void CG_DrawOffHandAmmo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass);
void CG_DrawOffHandName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass);

// An owned offhand weapon of the class with ammunition, else one equipped; 0 when the player has none.
int GetBestOffhand(const playerState_s* ps, int offhandClass);
bool IsOffHandDisplayVisible(const cg_s* cgameGlob);
// base_color with its alpha pulsing while the flash after offhandFlashTime runs.
void OffHandFlash(const cg_s* cgameGlob, const float* base_color, float* out_color);
// The clip ammunition of every owned weapon of the class.
int CalcOffHandAmmo(const playerState_s* ps, int weaponType);

void CG_SwitchOffHandCmd(int localClientNum);
void CG_SetEquippedOffHand(int localClientNum, int offHandIndex);
void CG_PrepOffHand(int localClientNum, const entityState_s* ent, unsigned int weaponIndex,
                    bool isPlayerView);
void CG_UseOffHand(int localClientNum, const centity_s* cent, unsigned int weaponIndex, bool isPlayerView);
