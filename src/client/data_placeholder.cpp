// Split-screen viewports, with the least behaviour until the client's viewports are built: one local
// client plays on the whole screen, and viewport changes are not shown.
#include "client/cl_viewport.h"

void CL_Viewport(int localClientNum, bool fullScreen, int time) {}
void CL_ViewportLockStack() {}
void CL_ViewportUnlockStack() {}
