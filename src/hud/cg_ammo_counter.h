// The ammo counter: the weapon's backdrop, its magazine drawn round by round, the rounds in reserve and the
// weapon's icon, for the player and the buddy; and the pulsing low-ammo prompt beside it.
#pragma once

#include "bgame/bg_weapons_def.h"

// Declares matching entry points for the player and the buddy, the buddy's telling themselves
// apart by name rather than by a parameter. The drawing calls take a client number and a
// rectangle, while the helpers between them work on a cg_s and a weapon index. The structs named
// here are used only through pointers, so forward declarations are enough. WeaponDef and the icon
// ratio type come from the included weapon header.
struct cg_s;
struct dvar_s;
struct Font_s;
struct Material;
struct ScreenPlacement;
struct rectDef_s;

// The pointed-to dvars are const, so code that includes this header can read a setting but not
// change it through these names. The pointers themselves stay assignable.
extern const dvar_s* ammoCounterHide;
extern const dvar_s* actionSlotsHide;
extern const dvar_s* lowAmmoWarningColor1;
extern const dvar_s* lowAmmoWarningColor2;
extern const dvar_s* lowAmmoWarningPulseFreq;
extern const dvar_s* lowAmmoWarningPulseMax;
extern const dvar_s* lowAmmoWarningPulseMin;
extern const dvar_s* lowAmmoWarningNoReloadColor1;
extern const dvar_s* lowAmmoWarningNoReloadColor2;
extern const dvar_s* lowAmmoWarningNoAmmoColor1;
extern const dvar_s* lowAmmoWarningNoAmmoColor2;

// Grey of fired rounds and red of a low clip; only red, green and blue are used.
extern const float colorSpentRound[4];
extern const float colorLowAmmo[4];

void CG_AmmoCounterRegisterDvars();

unsigned int GetWeaponIndex(const cg_s* cgameGlob);
unsigned int GetWeaponIndex_Buddy(const cg_s* cgameGlob);
unsigned int GetWeaponAltIndex(const cg_s* cgameGlob, const WeaponDef* weapDef);
unsigned int GetWeaponAltIndex_Buddy(const cg_s* cgameGlob, const WeaponDef* weapDef);
unsigned int ClipCounterWeapIdx(const cg_s* cgameGlob, unsigned int weapIndex);
unsigned int ClipCounterWeapIdx_Buddy(const cg_s* cgameGlob, unsigned int weapIndex);
// The color array is writable here and in DrawClipAmmo, unlike the const color of most drawing
// calls, so pass a local copy if the original must survive.
void AmmoColor(cg_s* cgameGlob, float* color, unsigned int weapIdx);
void AmmoColor_Buddy(cg_s* cgameGlob, float* color, unsigned int weapIdx);
void DrawClipAmmo(cg_s* cgameGlob, const float* base, int weapIdx, const WeaponDef* weapDef, float* color);
void DrawClipAmmo_Buddy(cg_s* cgameGlob, const float* base, int weapIdx, const WeaponDef* weapDef,
                        float* color);
// Takes a writable base, whereas DrawClipAmmo and its buddy twin take base as const input.
void GetBaseRectPos(int localClientNum, const rectDef_s* rect, float* base);
void DrawStretchPicGun(const ScreenPlacement* scrPlace, const rectDef_s* rect, const float* color,
                       Material* material, weaponIconRatioType_t ratio);

// The ammo counter's visibility 0..1: 0 while weapons are disabled, else the ammo display's fade.
float CG_GetHudAlphaAmmoCounter(int localClientNum);

void CG_DrawPlayerWeaponBackground(int localClientNum, const rectDef_s* rect, const float* color,
                                   Material* material);
void CG_DrawPlayerWeaponAmmoClipGraphic(int localClientNum, const rectDef_s* rect, const float* color);
// Unlike the background, clip and icon calls, the stock calls take color as a writable array, so a
// caller must not hand over a shared constant.
void CG_DrawPlayerWeaponAmmoStock(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                  float* color, Material* material, int textStyle);
void CG_DrawPlayerWeaponIcon(int localClientNum, const rectDef_s* rect, const float* color);
void Buddy_DrawPlayerWeaponBackground(int localClientNum, const rectDef_s* rect, const float* color,
                                      Material* material);
void Buddy_DrawPlayerWeaponAmmoClipGraphic(int localClientNum, const rectDef_s* rect, const float* color);
void Buddy_DrawPlayerWeaponAmmoStock(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                     float* color, Material* material, int textStyle);
void Buddy_DrawPlayerWeaponIcon(int localClientNum, const rectDef_s* rect, const float* color);

// The rectangle and the text offsets are separate arguments, and no color is passed in.
void CG_DrawPlayerWeaponLowAmmoWarning(int localClientNum, const rectDef_s* rect, Font_s* font,
                                       float textScale, int textStyle, float text_x, float text_y,
                                       int textAlignMode, Material* material);
void Buddy_DrawPlayerWeaponLowAmmoWarning(int localClientNum, const rectDef_s* rect, Font_s* font,
                                          float textScale, int textStyle, float text_x, float text_y,
                                          int textAlignMode, Material* material);
