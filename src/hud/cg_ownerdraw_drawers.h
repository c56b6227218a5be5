// The owner draws of HUD pieces built in their own files: health, stance and sprint, hints, death quote,
// objectives, offhand weapons, compass, action slots, light-gun menu, tank and vehicle reticles.
#pragma once

#include "hud/cg_player_hud.h" // the drawers of the health, stance, hints and d-pad

#include "bgame/bg_weapons_def.h" // OffhandClass
#include "hud/cg_compass.h"       // the compass layers of where the player is
#include "hud/cg_ownerdraw.h"

// Gathers the declarations that CG_OwnerDraw needs to reach the HUD drawers, which share a pattern
// of client index, rectangle and then only the styling each piece uses. Several are also declared
// in cg_player_hud.h or cg_offhand.h. The parameter types must agree in each place, because C++
// takes a different list as a new overload and the mismatch may surface only when linking.
// Parameter names are free to differ, as scale and fontscale do.
struct cg_s;

void CG_DrawHoldBreathHint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           int textStyle);
void CG_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, int textStyle);
// A float pointer without const lets the drawer write to the item's colour, and such a change
// would be seen by the caller of CG_OwnerDraw. Drawers declared with const float* promise not to
// do so.
void CG_DrawPlayerBarHealth(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawMantleHint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, int textStyle);
void CG_DrawCenterString(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                         int textStyle);
void CG_DrawTankBody(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawTankBarrel(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawPlayerBarHealthBack(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawObjectiveHeader(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                            float* color, int textStyle);
void CG_DrawObjectiveList(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                          int textStyle);
// Takes the client state rather than a client index, which is why cg_s is declared above; a
// pointer needs no full definition.
void CG_DrawObjectiveBackdrop(const cg_s* cgameGlob, const float* color);
void CG_DrawPausedMenuLine(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           const float* color);
// offhandClass is the frag class or the player's current secondary class, chosen by CG_OwnerDraw
// before the call.
void CG_DrawOffHandIcon(int localClientNum, const rectDef_s* rect, float scale, const float* color,
                        Material* material, OffhandClass offhandClass);
void CG_DrawOffHandAmmo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass);
void CG_DrawOffHandName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                        int textStyle, OffhandClass offhandClass);
void CG_DrawOffHandHighlight(int localClientNum, const rectDef_s* rect, float scale, const float* color,
                             Material* material, OffhandClass offhandClass);
void CG_DrawPlayerLowHealthOverlay(int localClientNum, const rectDef_s* rect, Material* material,
                                   float* color);
void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                           int textStyle);
void CG_DrawPlayerSprintMeter(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawPlayerSprintBack(int localClientNum, const rectDef_s* rect, Material* material, float* color);
void CG_DrawSuccessfulCmdHint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                              float* color, int textStyle);
// CG_OwnerDraw calls the four zapper drawers only while Wii_ZapperMenuOverlayEnabled is true.
// Another caller would have to make that test itself.
void CG_DrawZapperMenu_Top(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                           int textStyle);
void CG_DrawZapperMenu_Left(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                            float* color, int textStyle);
void CG_DrawZapperMenu_Right(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             float* color, int textStyle);
void CG_DrawZapperMenu_Bottom(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                              float* color, int textStyle);
// compassType selects the partial or full map, and parentRect is the rectangle of the enclosing
// item. drawObjectives separates the two tickertape ids.
void CG_CompassDrawTickertape(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                              const rectDef_s* rect, Material* material, const float* color, Font_s* font,
                              float scale, int textStyle, bool drawObjectives);
void CG_CompassDrawPlayerPointers_SP(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                     const rectDef_s* rect, Material* material, const float* color);
void CG_CompassDrawActors(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color);
// vehicleType runs from 1 to 6 in the calls made here: 1 to 3 for tanks, 4 helicopters, 5 planes,
// 6 automobiles. The colour is read only, so a tint for one type must be in the buffer before the
// call.
void CG_CompassDrawVehicles(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                            const rectDef_s* rect, Material* material, const float* color, int vehicleType);
// Has neither a compass type nor a parent rectangle: the distance is placed by its own rectangle
// alone.
void CG_CompassDrawGoalDistance(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                                const float* color, int textStyle);
void CG_DrawPlayerActionSlotDpad(int localClientNum, const rectDef_s* rect, const float* color,
                                 Material* material);
void CG_DrawVehicleReticle(int localClientNum, const rectDef_s* rect, const float* color);
void CG_DrawVehicleTargets(int localClientNum, const rectDef_s* rect, const float* color, Material* material);
void CG_DrawJavelinTargets(int localClientNum, const rectDef_s* rect, const float* color, Material* material);
void Buddy_DrawCursorhint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                          int textStyle);
void Buddy_DrawFailHint(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, int textStyle);
