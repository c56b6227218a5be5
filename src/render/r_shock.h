// The screen copies and blends of the shellshock and flash effects (render commands run later in the
// frame). Rectangles are fractions of the screen.
#pragma once

void R_AddCmdSaveScreen(int localClientNum);
void R_AddCmdSaveScreenSection(float x, float y, float w, float h, int localClientNum);
void R_AddCmdBlendSavedScreenShockBlurred(int blendTime, float x, float y, float w, float h,
                                          int localClientNum);
void R_AddCmdBlendSavedScreenShockFlashed(float whiteFactor, float shotFactor, float x, float y, float w,
                                          float h);
