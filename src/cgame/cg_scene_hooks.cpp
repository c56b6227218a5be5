// Owned by helper F; the bodies below only let the tree link until the real ones land.
#include "cgame/cg_scene_hooks.h"

void CG_AddSceneTracerBeams(int) {}
void CG_GenerateSceneVerts(int) {}
void CG_GenerateSceneCodeMeshes(int) {}
