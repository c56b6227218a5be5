// Owned by helper E; the bodies below only let the tree link until the real ones land.
#include "effects/fx_draw.h"

void FX_PostLight_Begin() {}
FxPostLightInfo* FX_PostLight_GetInfo()
{
    return nullptr;
}
void FX_PostLight_GenerateVerts(FxPostLightInfo*, FxSystem*) {}
