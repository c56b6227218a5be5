// The render-command executors of text with their least behaviour until the back end draws it: each
// records its call and steps over its record.
#include "render_back/rb_rendercmds.h"

#include "core/call_trace.h"
#include "render_back/rb_backend.h"

#define RB_TRACED_EXECUTOR(name)                                                                             \
    void name(GfxRenderCommandExecState* execState)                                                          \
    {                                                                                                        \
        COM_TRACE_CALL();                                                                                    \
        RB_NextRenderCommand(execState);                                                                     \
    }

RB_TRACED_EXECUTOR(RB_DrawText2DCmd)
RB_TRACED_EXECUTOR(RB_DrawText3DCmd)
