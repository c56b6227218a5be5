// The compass: its console variables, north and the level map from the config strings, the eased heading,
// the rectangle a layer covers, world positions on the compass with the pull to its edge, the fade, the
// icon sizes and marker radius every layer shares; and the layers that show where the player is (rose,
// back plate, map, player arrow, battle markers, full-map border, location selector, coordinates).
#pragma once

#include "hud/cg_ownerdraw.h" // CompassType, rectDef_s

struct cg_s;
struct dvar_s;
struct Font_s;
struct Material;

extern const dvar_s* compass;
extern const dvar_s* compassSize;
// One variable that the server game registers too; whichever side registers first sets its range.
extern const dvar_s* compassMaxRange;
extern const dvar_s* compassMinRange;
extern const dvar_s* compassMinRadius;
extern const dvar_s* compassSoundPingFadeTime;
extern const dvar_s* compassClampIcons;
extern const dvar_s* compassFriendlyWidth;
extern const dvar_s* compassFriendlyHeight;
extern const dvar_s* compassPlayerWidth;
extern const dvar_s* compassPlayerHeight;
extern const dvar_s* compassCoords;
extern const dvar_s* compassECoordCutoff;
extern const dvar_s* compassRotation;
extern const dvar_s* compassTickertapeStretch;
extern const dvar_s* compassRadarPingFadeTime;
extern const dvar_s* compassRadarUpdateTime;
extern const dvar_s* compassRadarLineThickness;
extern const dvar_s* compassObjectiveWidth;
extern const dvar_s* compassObjectiveHeight;
extern const dvar_s* compassObjectiveArrowWidth;
extern const dvar_s* compassObjectiveArrowHeight;
extern const dvar_s* compassObjectiveArrowOffset;
extern const dvar_s* compassObjectiveArrowRotateDist;
extern const dvar_s* compassObjectiveMaxRange;
extern const dvar_s* compassObjectiveMinAlpha;
extern const dvar_s* compassObjectiveNumRings;
extern const dvar_s* compassObjectiveRingTime;
extern const dvar_s* compassObjectiveRingSize;
extern const dvar_s* compassObjectiveTextScale;
extern const dvar_s* compassObjectiveTextHeight;
extern const dvar_s* compassObjectiveDrawLines;
extern const dvar_s* compassObjectiveIconWidth;
extern const dvar_s* compassObjectiveIconHeight;
extern const dvar_s* compassObjectiveNearbyDist;
extern const dvar_s* compassObjectiveMinDistRange;
extern const dvar_s* compassObjectiveDetailDist;
extern const dvar_s* compassObjectiveMinHeight;
extern const dvar_s* compassObjectiveMaxHeight;
extern const dvar_s* compassPartialType;
extern const dvar_s* compassEnemyFootstepMaxRange;
extern const dvar_s* compassEnemyFootstepMaxZ;
extern const dvar_s* compassEnemyFootstepMinSpeed;
extern const dvar_s* compassEnemyFootstepEnabled;
extern const dvar_s* compassShowEnemies;
extern const dvar_s* compassIconTankWidth;
extern const dvar_s* compassIconTankHeight;
extern const dvar_s* compassIconOtherVehWidth;
extern const dvar_s* compassIconOtherVehHeight;
extern const dvar_s* cg_hudMapRadarLineThickness;
extern const dvar_s* cg_hudMapFriendlyWidth;
extern const dvar_s* cg_hudMapFriendlyHeight;
extern const dvar_s* cg_hudMapPlayerWidth;
extern const dvar_s* cg_hudMapPlayerHeight;
extern const dvar_s* cg_hudMapBorderWidth;

void CG_CompassRegisterDvars();

// ---- north, the level map and the heading ----------------------------------------------------------

// North from its config string, then the map.
void CG_NorthDirectionChanged(int localClientNum);
// The map material and the world rectangle it covers from the map config string.
void CG_MiniMapChanged(int localClientNum);
// One step of the heading's spring toward the view yaw measured from north.
void CG_UpdateCompassOrientation(int localClientNum);

// ---- the frame every layer shares --------------------------------------------------------------------

bool CG_IsSelectingLocation(int localClientNum);
float CG_GetHudAlphaCompass(int localClientNum);
// Alpha 0..1 of a compass shown at displayStartTime; the full map never fades.
float CG_FadeCompass(int localClientNum, int displayStartTime, CompassType compassType);
// The rectangle a layer covers in virtual units; a non-positive owner-draw size is fatal.
void CG_CompassCalcDimensions(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* parentRect,
                              const rectDef_s* rect, float* x, float* y, float* w, float* h);
// x and y may be null.
void CG_ApplySplitScreenCompassScale(CompassType compassType, float* x, float* y, float* w, float* h);
// The offset of worldPos from the centre of layerRect (x right, y down) into compassPos, and the same
// pulled along its own direction to inside the rectangle into clampedPos; either may be null. True when
// the position was pulled in.
bool CG_WorldPosToCompass(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* layerRect,
                          const float* upVector, const float* centerPos, const float* worldPos,
                          float* compassPos, float* clampedPos);
// The world direction shown as up on the partial compass.
void CG_CompassUpYawVector(const cg_s* cgameGlob, float* yawVector);
void CalcCompassPointerSize(CompassType compassType, float* w, float* h);
void CalcCompassFriendlySize(CompassType compassType, float* w, float* h);
// The screen distance from the compass centre of a marker distance world units away (clamped by the
// caller); 0 when the minimum and maximum ranges are equal.
void CG_CalcCompassPointerRadius(float* radius, float distance);
// Multiplies a fraction 0..1 in place by the compass radius.
void CG_CompassApplyPointerRadiusScale(float* radius);

// ---- the layers of where the player is ----------------------------------------------------------------
// Layers that fade write the alpha into color[3]: the caller passes a copy of the item colour.

void CG_CompassDraw(int localClientNum, const rectDef_s* parentRect, const rectDef_s* rect,
                    Material* material, float* color);
void CG_CompassDrawPlayerBack(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                              const rectDef_s* rect, Material* material, float* color);
void CG_CompassDrawPlayerMap(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                             const rectDef_s* rect, Material* material, float* color);
void CG_CompassDrawPlayerMapLocationSelector(int localClientNum, CompassType compassType,
                                             const rectDef_s* parentRect, const rectDef_s* rect,
                                             Material* material, float* color);
void CG_CompassDrawPlayer(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color);
void CG_CompassDrawBattleMarkers(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                 const rectDef_s* rect, float* color);
void CG_CompassDrawBorder(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color);

// ---- the printed coordinates --------------------------------------------------------------------------

void CG_CompassDrawPlayerNorthCoord(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                    const rectDef_s* rect, Font_s* font, Material* material, float* color,
                                    int textStyle);
void CG_CompassDrawPlayerEastCoord(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                   const rectDef_s* rect, Font_s* font, Material* material, float* color,
                                   int textStyle);
void CG_CompassDrawPlayerNCoordScroll(int localClientNum, CompassType compassType,
                                      const rectDef_s* parentRect, const rectDef_s* rect, Font_s* font,
                                      Material* material, float* color, int textStyle);
void CG_CompassDrawPlayerECoordScroll(int localClientNum, CompassType compassType,
                                      const rectDef_s* parentRect, const rectDef_s* rect, Font_s* font,
                                      Material* material, float* color, int textStyle);
