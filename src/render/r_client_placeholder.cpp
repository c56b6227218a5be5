// The scene commands the client queues, with the least behaviour until the renderer draws scenes: the
// last scene is kept for tests, and the stream memory needs no setting up.
#include "render/render.h"

#include "render/r_draw2d.h"
#include "render/r_refdef.h"

#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
namespace
{
RClientCmdRecord s_record;
} // namespace
#endif

#ifdef BRANDVELL_TEST_HOOKS
RClientCmdRecord& R_ClientCmdRecord()
{
    return s_record;
}
#endif

void R_RenderScene(const refdef_s* refdef, int arg)
{
    R_LogSceneView(refdef);
#ifdef BRANDVELL_TEST_HOOKS
    s_record.lastScene = refdef;
    ++s_record.scenes;
#endif
}

void R_StreamAlloc_InitMemory() {}

void R_GeomStreamAllocateMemory() {}
