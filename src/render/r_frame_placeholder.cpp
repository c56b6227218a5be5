// Steps of the renderer's start-up, frame and shutdown that later parts of the renderer build, with the
// least behaviour until they do: nothing is sorted, simulated or loaded.
#include "render/r_backend_data.h"
#include "render/r_init.h"

void R_InitSceneBuffers() {}

void R_CreateDynamicBuffers() {}

