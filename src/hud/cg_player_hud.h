// The player's HUD owner draws: health bar and low-health overlay, stance and sprint, cursor hints,
// hold-breath and mantle prompts, the death quote and command hints, and the d-pad's action slots.
#pragma once

struct cg_s;
struct Font_s;
struct Material;
struct WeaponDef;
struct playerState_s;
struct rectDef_s;

// ---- health ----
// Health over maximum health, 0..1; 0 for a dead player or one without health.
float CG_CalcPlayerHealth(const playerState_s* ps);
void CG_DrawPlayerBarHealth(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawPlayerBarHealthBack(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_PulseLowHealthOverlay(cg_s* cgameGlob, float healthRatio);
float CG_FadeLowHealthOverlay(const cg_s* cgameGlob);
void CG_DrawPlayerLowHealthOverlay(int localClientNum, const rectDef_s* rect, Material* material,
                                   float* color);

// ---- stance and sprint ----
void CG_DrawPlayerStance(int localClientNum, const rectDef_s* rect, float* color, Font_s* font, float scale,
                         int textStyle);
void CG_DrawStanceIcon(int localClientNum, const rectDef_s* rect, float* drawColor, float x, float y,
                       float fadeAlpha);
void CG_DrawStanceHintPrints(int localClientNum, const rectDef_s* rect, float x, const float* color,
                             float fadeAlpha, Font_s* font, float scale, int textStyle);
void CG_CalcPlayerSprintColor(const cg_s* cgameGlob, const playerState_s* ps, float* color);
void CG_DrawPlayerSprintMeter(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawPlayerSprintBack(int localClientNum, const rectDef_s* rect, Material* material, float* color);

// ---- cursor hints ----
void CG_UpdateCursorHints(int localClientNum);
const char* CG_GetUseString(int localClientNum);
const char* CG_GetWeaponUseString(int localClientNum, const char** secondaryString);
const char* CG_GetWeaponUseString_Buddy(int localClientNum, const char** secondaryString);
void CG_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                       int textStyle);
void Buddy_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                          int textStyle);
void Buddy_DrawFailHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                        int textStyle);
#ifdef BRANDVELL_TEST_HOOKS
void Buddy_ResetFailHintForTest();
void CG_ResetSuccessfulCmdHintFadeForTest();
#endif

// ---- hold-breath and mantle ----
void CG_DrawHoldBreathHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                           int textStyle);
void CG_DrawMantleHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                       int textStyle);

// ---- death quote and command hints ----
void CG_DrawDeadQuote(const cg_s* cgameGlob, rectDef_s* rect, Font_s* font, float fontscale, float* color,
                      int textStyle, float text_x, float text_y);
void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                           float* color, int textStyle);
void CG_DrawSuccessfulCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float fontscale,
                              float* color, int textStyle);

// ---- d-pad action slots (slots 0 up, 1 down, 2 left, 3 right) ----
bool ActionSlotIsActive(int localClientNum, unsigned int slotIdx);
bool CG_ActionSlotIsUsable(int localClientNum, unsigned int slotIdx);
float DpadFadeAlpha(int localClientNum, cg_s* cgameGlob);
float CG_GetHudAlphaDPad(int localClientNum);
void DpadIconDims(const rectDef_s* rect, unsigned int slotIdx, WeaponDef* weapDef, float* x, float* y,
                  float* w, float* h);
void DpadTextPos(const rectDef_s* rect, unsigned int slotIdx, WeaponDef* weapDef, float* x, float* y);
void CG_DrawPlayerActionSlotDpad(int localClientNum, const rectDef_s* rect, const float* color,
                                 Material* material);
void CG_DrawPlayerActionSlotBack(int localClientNum, const rectDef_s* rect, unsigned int slotIdx,
                                 const float* color, Material* material);
void CG_DrawPlayerActionSlotArrow(int localClientNum, const rectDef_s* rect, unsigned int slotIdx);
void CG_DrawPlayerActionSlot(int localClientNum, const rectDef_s* rect, unsigned int slotIdx, float* color,
                             Font_s* textFont, float textScale, int textStyle);

// ---- shared by these drawers ----
// The definition of a registered weapon; null for an index the player state may carry but no weapon has.
const WeaponDef* CG_HudWeaponDef(unsigned int weapon);
// The fade duration in ms a fade dvar's seconds give.
int CG_HudFadeMs(const char* fadeDvarName);
// The HUD fade of a piece by its fade dvar's name and its clock.
float CG_HudPieceFade(const char* fadeDvarName, int displayStartTime);
