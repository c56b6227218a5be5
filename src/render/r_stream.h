// What scripts steer of the model and geometry streamers: models kept loaded whatever the view, and a
// stand-in view position for the world geometry.
#pragma once

void R_XModelStream_AddForceLoad(const char* name);
void R_XModelStream_RemoveForceUnload(const char* name);
void R_GeomStreamSetFakeViewpos(const float* pos);
void R_GeomStreamUnsetFakeViewpos();
