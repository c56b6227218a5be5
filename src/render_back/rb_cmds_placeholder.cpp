// The render-command executors of the screen commands with their least behaviour until the back
// end draws them: each records its call and steps over its record; those whose command does nothing on
// this platform only step over it.
#include "render_back/rb_rendercmds.h"

#include "core/call_trace.h"
#include "render_back/rb_backend.h"

#define RB_TRACED_EXECUTOR(name)                                                                             \
    void name(GfxRenderCommandExecState* execState)                                                          \
    {                                                                                                        \
        COM_TRACE_CALL();                                                                                    \
        RB_NextRenderCommand(execState);                                                                     \
    }

#define RB_SKIPPING_EXECUTOR(name)                                                                           \
    void name(GfxRenderCommandExecState* execState)                                                          \
    {                                                                                                        \
        RB_NextRenderCommand(execState);                                                                     \
    }

RB_TRACED_EXECUTOR(RB_SetMaterialColorCmd)
RB_TRACED_EXECUTOR(RB_SaveScreenCmd)
RB_SKIPPING_EXECUTOR(RB_SaveScreenSectionCmd)
RB_TRACED_EXECUTOR(RB_ClearScreenCmd)
RB_TRACED_EXECUTOR(RB_SetViewportCmd)
RB_TRACED_EXECUTOR(RB_BlendSavedScreenBlurredCmd)
RB_TRACED_EXECUTOR(RB_BlendSavedScreenFlashedCmd)
RB_SKIPPING_EXECUTOR(RB_DrawPointsCmd)
RB_SKIPPING_EXECUTOR(RB_DrawLinesCmd)
RB_SKIPPING_EXECUTOR(RB_DrawTrianglesCmd)
RB_TRACED_EXECUTOR(RB_ProjectionSetCmd)
