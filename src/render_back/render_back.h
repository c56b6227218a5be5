// The renderer back end's entry points that the engine core reaches.
#pragma once

extern void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

void InitWiiTechniques();
// Hands the graphics pipe to the loader's drawing class and back.
void Wii_SwitchToGX();
void Wii_SwitchFromGX();
bool R_WiiIsWideScreen();
