// What the client's poses and actors ask of the renderer.
#pragma once

// The local client whose scene the renderer builds.
int R_GetLocalClientNum();
void R_FoliageNotifyAICharacterPosition(const float* origin);
