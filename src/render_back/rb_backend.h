// The back end's frame: the render-command loop with its table of executors, and the render thread.
#pragma once

#include "render/r_backend_data.h"

// The loop's only state: the record being executed. An executor reads its record through `cmd` and, as
// its last step, moves `cmd` past it by the header's byte count.
struct GfxRenderCommandExecState
{
    const void* cmd;
};

// Moves the loop past the current record, as every executor does last.
inline void RB_NextRenderCommand(GfxRenderCommandExecState* execState)
{
    const auto* header = static_cast<const GfxCmdHeader*>(execState->cmd);
    execState->cmd = static_cast<const uint8_t*>(execState->cmd) + header->byteCount;
}

using GfxRenderCommandExecutor = void (*)(GfxRenderCommandExecState* execState);

// Indexed by command id; entry 0 (the end of the list) is never called.
extern const GfxRenderCommandExecutor RB_RenderCommandTable[RC_COUNT];
// 1 for the commands that draw through the 2-D quad batch.
extern const unsigned char RB_IsCmd2D[RC_COUNT];

// Executes one list from its first record up to its end record. The list is the front end's own: every
// id is below RC_COUNT and every byte count covers at least the header.
void RB_ExecuteRenderCommandsLoop(const void* cmds);
// The four frame entry points in one, for a frame handed to the render thread.
void RB_RenderCommandFrame(const GfxBackEndData* data);
// Refreshes the texture filtering when its setting changed.
void RB_UpdateBackEndDvarOptions();

#ifdef BRANDVELL_TEST_HOOKS
// Called at the start of every frame the back end begins, on the thread that runs it (null: none).
extern void (*rb_beginFrameHookForTest)();
#endif
