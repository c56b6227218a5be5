// The current objectives on the compass: pointers with their appearance rings around it, icons on the
// tickertape with their distances, and the readout of the distance to the nearest one.
#pragma once

struct cg_s;
struct Font_s;
struct objectiveInfo_t;
struct rectDef_s;

// 2-D distance in world units to the nearest position of a current objective, -1 with none; the height
// of the player above that position goes to heightDelta (may be null) when there is one.
float DistanceToNearestGoal(const cg_s* cgameGlob, float* heightDelta);
void DrawTickerTapeObjectivePing(int localClientNum, const objectiveInfo_t* objective, const float* color,
                                 float fadeAlpha, const rectDef_s* rect, float iconX, float iconY);
// dist in metres.
void DrawIconDistanceText(int localClientNum, float dist, float iconX, float iconY, float iconH,
                          const rectDef_s* rect, const float* color, Font_s* textFont, float textScale,
                          int textStyle);
void DrawNearObjectiveText(int localClientNum, const cg_s* cgameGlob, const rectDef_s* rect,
                           float heightDelta, const float* color, Font_s* textFont, int textStyle);
// Pulses red, green and blue toward the objective text colour; alpha stays.
void NearTargetTextColor(const cg_s* cgameGlob, float* color);
// Truncated toward zero to one decimal.
float CutFloat(float value);
