// The graphics library's frame timings, for the statistics line of the debug overlay.
#pragma once

// Milliseconds of processor time of the last frame, and of it the skinning's share.
float R_WiiGetCpuMS();
float R_WiiGetSkinVertsMS();
