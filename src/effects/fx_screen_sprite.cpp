// Owned by helper E; the bodies below only let the tree link until the real ones land.
#include "effects/fx_draw.h"

void FX_SpriteBegin() {}
FxSpriteList* FX_SpriteGetInfo()
{
    return nullptr;
}
void FX_SpriteGenerateVerts(FxGenerateVertsCmd*) {}
