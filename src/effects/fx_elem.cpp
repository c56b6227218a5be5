// Owned by helper B; the bodies below only let the tree link until the real ones land.
#include "effects/fx_system.h"

FxUpdateResult FX_UpdateElement(FxSystem*, FxEffect*, FxElem*, int, int)
{
    return FX_UPDATE_KEEP;
}

FxUpdateResult FX_UpdateTrailElement(FxSystem*, FxEffect*, FxTrail*, FxTrailElem*, int, int)
{
    return FX_UPDATE_KEEP;
}
