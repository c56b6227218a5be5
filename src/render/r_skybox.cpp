// The skybox model: registered with the world and drawn around the eye of every view.
#include "render/r_sun.h"

#include "core/call_trace.h"
#include "render/render.h"

static XModel* g_skyboxModel;
// The skybox's scene entry reuses its lighting from frame to frame.
static unsigned short myhandle;

void R_RegisterSkyboxModel(const char* name)
{
    COM_TRACE_CALL();
    g_skyboxModel = R_RegisterModel(name);
}

void R_ClearSkyboxModel()
{
    COM_TRACE_CALL();
    g_skyboxModel = nullptr;
}

void R_AddSkyboxModel(const float* origin)
{
    if (!g_skyboxModel)
        return;
    GfxScaledPlacement placement{};
    placement.base.quat[3] = 1.0f;
    placement.base.origin[0] = origin[0];
    placement.base.origin[1] = origin[1];
    placement.base.origin[2] = origin[2];
    placement.scale = 1.0f;
    R_FilterXModelIntoScene(g_skyboxModel, &placement, 0, &myhandle);
}

#ifdef BRANDVELL_TEST_HOOKS
const XModel* R_SkyboxModel()
{
    return g_skyboxModel;
}
#endif
