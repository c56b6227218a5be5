// The screen copies and blends of the shellshock and flash effects (render commands run later in the
// frame). Rectangles are fractions of the screen; a blend of no time queues nothing.
#pragma once

void R_AddCmdSaveScreen(int screenTimerId);
void R_AddCmdSaveScreenSection(float viewX, float viewY, float viewWidth, float viewHeight, int screenTimerId);
void R_AddCmdBlendSavedScreenShockBlurred(int fadeMsec, float viewX, float viewY, float viewWidth,
                                          float viewHeight, int screenTimerId);
void R_AddCmdBlendSavedScreenShockFlashed(float intensityWhiteout, float intensityScreengrab, float viewX,
                                          float viewY, float viewWidth, float viewHeight);
