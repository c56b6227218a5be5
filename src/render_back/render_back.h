// The renderer back end's entry points that the engine core reaches.
#pragma once

extern void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

void InitWiiTechniques();
// Hands the graphics pipe to the loader's drawing class and back.
void Wii_SwitchToGX();
void Wii_SwitchFromGX();
bool R_WiiIsWideScreen();

// The area over which cloud models float: centre x, centre y, radius, 0. Kept until the sky is drawn.
extern float rb_cloudArea[4];
void R_SetCloudArea(float* area);
