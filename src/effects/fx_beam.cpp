// Owned by helper E; the bodies below only let the tree link until the real ones land.
#include "effects/fx_draw.h"

void FX_Beam_Begin() {}
FxBeamInfo* FX_Beam_GetInfo()
{
    return nullptr;
}
void FX_Beam_GenerateVerts(FxGenerateVertsCmd*) {}
