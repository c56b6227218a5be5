// The renderer's entry points that the engine core reaches, with the least behaviour until the
// renderer is built: it draws nothing and keeps no remote screen update open.
#include "render/render.h"

int R_PopRemoteScreenUpdate()
{
    return 0;
}

void R_ComErrorCleanup()
{
}

void R_Shutdown(int destroyWindow)
{
}
