// The view rectangle with the least behaviour until the viewports are built: one local client, the
// whole screen.
#include "cgame/cg_view_params_placeholder.h"

ClientViewParams* CG_GetLocalClientViewParams(int localClientNum)
{
    static ClientViewParams fullScreen = {0.0f, 0.0f, 1.0f, 1.0f};
    return &fullScreen;
}
