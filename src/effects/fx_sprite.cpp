// Owned by helper D; the bodies below only let the tree link until the real ones land.
#include "effects/fx_draw.h"

void FX_DrawElem_BillboardSprite(FxDrawState*) {}
void FX_DrawElem_OrientedSprite(FxDrawState*) {}
void FX_DrawElem_Tail(FxDrawState*) {}
void FX_DrawElem_Line(FxDrawState*) {}
void FX_FlushSpriteBatch(FxSystem*, unsigned int) {}
