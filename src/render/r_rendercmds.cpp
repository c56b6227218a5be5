// The render command list, the two frame halves and the frame protocol, and the hand-over of the renderer
// between the main thread and the render thread.
#include "render/r_backend_data.h"

#include "core/frame_stretch.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "platform/kes/kes.h"
#include "render/r_dpvs.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/r_utils.h"
#include "render_back/render_back.h"

#include <cstring>

// One name per command id, in the order of the ids. A name too few would leave a null pointer at
// the end; one too many would not compile.
const char* const gfxRenderCommandNames[RC_COUNT] = {
    "RC_END_OF_LIST",
    "RC_SET_MATERIAL_COLOR",
    "RC_SAVE_SCREEN",
    "RC_SAVE_SCREEN_SECTION",
    "RC_CLEAR_SCREEN",
    "RC_SET_VIEWPORT",
    "RC_STRETCH_PIC",
    "RC_STRETCH_PIC_FLIP_ST",
    "RC_STRETCH_PIC_ROTATE_XY",
    "RC_STRETCH_PIC_ROTATE_ST",
    "RC_STRETCH_RAW",
    "RC_DRAW_QUAD_PIC",
    "RC_DRAW_FULL_SCREEN_COLORED_QUAD",
    "RC_DRAW_TEXT_2D",
    "RC_DRAW_TEXT_3D",
    "RC_BLEND_SAVED_SCREEN_BLURRED",
    "RC_BLEND_SAVED_SCREEN_FLASHED",
    "RC_DRAW_POINTS",
    "RC_DRAW_LINES",
    "RC_DRAW_TRIANGLES",
    "RC_DRAW_QUADLIST_2D",
    "RC_PROJECTION_SET",
    "RC_BINK",
};

GfxGlobals r_glob;
r_globals_t rg;
r_global_permanent_t rgp;
GfxConfiguration gfxCfg;
GfxMetrics gfxMetrics;
GfxBuffers gfxBuf;
// The half being filled. It is null until the first R_ToggleSmpFrame, which R_InitRenderCommands
// uses to tell a first start from a later one.
GfxBackEndData* frontEndDataOut;
GfxBackEndData* s_backEndData;
// Picks the half of s_backEndData and moves on every toggle, including the one after an aborted
// frame.
int s_smpFrame;
// Picks the command array and view info. Only R_EndFrame advances it, so it can fall out of step
// with s_smpFrame after an abort.
int g_frameIndex;
GfxViewInfo g_viewInfo[2];
GfxCmdArray g_frontEndCmds[2];
GfxCmdArray* s_cmdList;
// The limit commands are checked against, from the configured view count; s_cmdBufferCapacity is
// what was really allocated and may be larger.
unsigned int s_renderCmdBufferSize;

namespace
{
// The one client view this system configures; a configuration asking for more takes bigger buffers.
constexpr unsigned int STATIC_CLIENT_VIEWS = 1;
unsigned int s_cmdBufferCapacity;

constexpr unsigned int CODE_MESH_INDICES = 15360;
constexpr unsigned int CODE_MESH_VERTS = 4096;
constexpr unsigned int CODE_MESH_VERT_BYTES = 20;
constexpr unsigned int MARK_MESH_INDICES = 6;
constexpr unsigned int MARK_MESH_VERTS = 4;
constexpr unsigned int MARK_MESH_VERT_BYTES = 44;

// Skinned vertices past this share of the cache ask the models to skin less.
constexpr float SKIN_CACHE_THRESHOLD_BYTES = 4010803.25f;
constexpr int HIGH_WATER_SKIN_VERTEXBUF = 11;

// Both arrays are emptied as they take new memory, so no recorded commands may still be waiting
// when this runs.
void AllocCommandBuffers(unsigned int bytes)
{
    for (GfxCmdArray& array : g_frontEndCmds)
    {
        array.cmds = static_cast<uint8_t*>(R_AllocGlobalVariable(bytes, "rendercmds"));
        array.usedTotal = 0;
        array.usedCritical = 0;
        array.lastCmd = nullptr;
    }
    s_cmdBufferCapacity = bytes;
}

void InitHalfMeshes(GfxBackEndData* data)
{
    // Only index memory is allocated by this set-up. The vertex pointers are left null, and the
    // vertex total is just a limit: 4,096 x 20 = 81,920 bytes for the code mesh.
    R_InitDynamicMesh(&data->codeMesh, CODE_MESH_INDICES, CODE_MESH_VERTS, CODE_MESH_VERT_BYTES, true);
    R_InitDynamicMesh(&data->markMesh, MARK_MESH_INDICES, MARK_MESH_VERTS, MARK_MESH_VERT_BYTES, false);
}
} // namespace

// The halves, the command buffers of the configured view and the halves' index memory are taken with
// the module's static data, so they keep their place for the life of the process.
void R_AllocBackEndData()
{
    if (s_backEndData)
        return;
    s_backEndData = static_cast<GfxBackEndData*>(
        PMem_AllocNamed(sizeof(GfxBackEndData) * 2, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "s_backEndData",
                        TRACK_RENDERER_GLOBALS));
    AllocCommandBuffers(STATIC_CLIENT_VIEWS * RENDER_CMD_BYTES_PER_VIEW);
    for (int i = 0; i < 2; ++i)
        InitHalfMeshes(&s_backEndData[i]);
    frontEndDataOut = nullptr;
}

// Takes byteCount bytes, header included, from the end of the list and fills in the header only;
// the caller writes the rest. It returns null when there is no room, so callers must check. The
// size has to fit the header's 16 bits and keep the next header aligned, because commands follow
// each other without padding.
GfxCmdHeader* R_GetCommandBuffer(GfxRenderCommand id, int byteCount)
{
    GfxCmdArray* list = s_cmdList;
    int free = static_cast<int>(s_renderCmdBufferSize) - list->usedTotal;
    const bool critical = id <= RC_LAST_CRITICAL;
    // Other commands may not use the part of the critical reserve that is still unclaimed. With
    // 1,000 bytes, a reserve of 200, and 700 used of which 50 are critical, 300 are free, but an
    // ordinary command sees only 300 - 150 = 150.
    if (!critical && list->usedCritical < RENDER_CMD_CRITICAL_RESERVE)
        free -= RENDER_CMD_CRITICAL_RESERVE - list->usedCritical;
    if (byteCount > free)
    {
        // lastCmd is non-null only if the latest request succeeded. The counters are untouched, so
        // a smaller command can still fit afterwards.
        list->lastCmd = nullptr;
        return nullptr;
    }
    auto* header = reinterpret_cast<GfxCmdHeader*>(list->cmds + list->usedTotal);
    list->usedTotal += byteCount;
    if (critical)
        list->usedCritical += byteCount;
    list->lastCmd = header;
    header->id = id;
    header->byteCount = static_cast<uint16_t>(byteCount);
    return header;
}

void R_AddCmdEndOfList()
{
    R_GetCommandBuffer(RC_END_OF_LIST, sizeof(GfxCmdHeader));
}

void R_BeginClientCmdList2D()
{
    R_DrawLogMarkList("begin2d");
    // Stores the address where this view's commands will begin. Whatever is recorded next, up to
    // an end marker, belongs to it, so the buffer must not be replaced before the frame is drawn.
    frontEndDataOut->viewInfo[rg.viewInfoCount].cmds = s_cmdList->cmds + s_cmdList->usedTotal;
}

void R_BeginSharedCmdList()
{
    R_DrawLogMarkList("beginshared");
    frontEndDataOut->cmds = s_cmdList->cmds + s_cmdList->usedTotal;
}

void R_ClearCmdList()
{
    s_cmdList->usedTotal = 0;
    s_cmdList->usedCritical = 0;
    s_cmdList->lastCmd = nullptr;
}

GfxViewParms* R_AllocViewParms()
{
    // Slots are handed out in order and given back together when R_ToggleSmpFrame zeroes the
    // count. Old contents are not cleared, so the caller must fill what it uses.
    return &frontEndDataOut->viewParms[frontEndDataOut->viewParmCount++];
}

void R_InitDynamicMesh(GfxMeshData* mesh, unsigned int indexCount, unsigned int vertCount, unsigned int vertSize,
                       bool writeOnly)
{
    (void)writeOnly;
    // Index memory is taken once; a later set-up of the same mesh reuses it.
    if (!mesh->ib.data || mesh->totalIndexCount < indexCount)
        mesh->ib.data = static_cast<uint16_t*>(
            PMem_AllocNamed(indexCount * 2, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "R_InitDynamicMesh",
                            TRACK_RENDERER_GLOBALS));
    mesh->indices = mesh->ib.data;
    mesh->totalIndexCount = indexCount;
    mesh->indexCount = 0;
    mesh->vertSize = vertSize;
    mesh->vb.used = 0;
    mesh->vb.total = static_cast<int>(vertCount * vertSize);
    mesh->vb.buffer.data = nullptr;
    mesh->vb.verts = nullptr;
}

void R_ResetMesh(GfxMeshData* mesh)
{
    // Only the fill counters go back to zero; the memory and the limits stay for the next frame.
    mesh->indexCount = 0;
    mesh->vb.used = 0;
}

void R_InitRenderBuffers()
{
    // Needs the halves from R_AllocBackEndData. Each fence starts from the end fence stored in its
    // half.
    for (int i = 0; i < 2; ++i)
    {
        InitHalfMeshes(&s_backEndData[i]);
        gfxBuf.dynamicBufferFences[i] = s_backEndData[i].endFence;
    }
}

// Makes the other half current and empties it for the next frame. Everything about the finished
// frame must be read or drawn before this call, because frontEndDataOut, s_cmdList and the skinned
// cache all change here.
void R_ToggleSmpFrame()
{
    s_smpFrame = (s_smpFrame + 1) % 2;
    ++rg.frontEndFrameCount;
    gfxBuf.dynamicBufferFrame = (gfxBuf.dynamicBufferFrame + 1) % 2;

    GfxBackEndData* data = &s_backEndData[s_smpFrame];
    frontEndDataOut = data;
    data->frameCount = rg.frontEndFrameCount;
    // Copied from rg, so the count has to be zeroed before the toggle, as R_EndFrame and
    // R_AbortRenderCommands do.
    data->viewInfoCount = rg.viewInfoCount;
    data->viewInfo = &g_viewInfo[g_frameIndex];
    data->commands = &g_frontEndCmds[g_frameIndex];
    data->dynamicBufferFence = &gfxBuf.dynamicBufferFences[gfxBuf.dynamicBufferFrame];
    data->skinnedCacheVb = &gfxBuf.skinnedCacheVbs[gfxBuf.dynamicBufferFrame];
    gfxBuf.skinnedCacheLockAddr = data->skinnedCacheVb->verts;
    data->skinnedCacheVb->used = 0;
    // The list's own counters are not reset here; it was cleared when its last frame ended or was
    // aborted.
    s_cmdList = data->commands;
    R_DrawLogToggle();

    data->drawSurfCount = 0;
    data->primDrawSurfPos = 0;
    data->surfPos = 0;
    // Unlike the other counts this one starts at 1, so entry 0 counts as taken from the start.
    data->gfxEntCount = 1;
    data->smodelSurfCount = 0;
    data->cloudCount = 0;
    data->codeMeshCount = 0;
    data->codeMeshArgsCount = 0;
    R_ResetMesh(&data->codeMesh);
    data->markMeshCount = 0;
    R_ResetMesh(&data->markMesh);
    data->viewParmCount = 0;
    data->cmds = nullptr;
    data->hideMatureContent = 0;
    data->splitscreenUsesFullFrameBuffer = 1;
    data->splitscreen = 0;
}

void R_InitRenderCommands()
{
    R_AllocBackEndData();
    s_renderCmdBufferSize = gfxCfg.maxClientViews * RENDER_CMD_BYTES_PER_VIEW;
    // Buffers only grow. The halves point at the GfxCmdArray and not at its memory, so they see a
    // replacement without being updated.
    if (s_renderCmdBufferSize > s_cmdBufferCapacity)
        AllocCommandBuffers(s_renderCmdBufferSize);
    R_InitSceneBuffers();
    if (!frontEndDataOut)
        R_ToggleSmpFrame();
    else
        R_ClearCmdList();
}

void R_BeginFrame()
{
    // Starts a frame on either thread, but the dvar options are refreshed only by the main thread.
    R_DrawLogBeginFrame();
    if (Sys_IsMainThread())
        R_UpdateFrontEndDvarOptions();
    if (rgp.world && rgp.needSortMaterials)
    {
        rgp.needSortMaterials = 0;
        // The main thread takes the renderer back before reordering materials and world surfaces,
        // so the render thread is not using them meanwhile. When the render thread runs the frame
        // itself, it has nobody to wait for.
        if (Sys_IsMainThread())
            R_SyncRenderThread();
        Material_Sort();
        R_SortWorldSurfaces();
    }
}

void R_EndFrame()
{
    // The end marker must go in before the counters are cleared, or it would overwrite the first
    // command of the frame.
    R_AddCmdEndOfList();
    // The records stay for the back end, which walks them from the stored starts to their end markers;
    // the log reads them up to here before the counters go.
    R_DrawLogQueuedEnd(s_cmdList->usedTotal);
    R_ClearCmdList();
    rg.viewInfoCount = 0;
    // Takes effect at the next toggle; until then s_cmdList and the half still refer to the array
    // just finished.
    g_frameIndex = (g_frameIndex + 1) % 2;
    // Only these vertex pointers are dropped. The index and vertex counters stay, since the half
    // has yet to be drawn.
    frontEndDataOut->codeMesh.vb.verts = nullptr;
    frontEndDataOut->markMesh.vb.verts = nullptr;
}

void R_UpdateSkinCacheUsage()
{
    const GfxVertexBufferState* vb = frontEndDataOut->skinnedCacheVb;
    // The flag is raised from 4,010,804 bytes used upward, and this function never lowers it.
    if (static_cast<float>(vb->used) >= SKIN_CACHE_THRESHOLD_BYTES)
        rg.skinnedCacheReachedThreshold = 1;
    Blackbox_HighWaterMark(HIGH_WATER_SKIN_VERTEXBUF, vb->used);
}

// Draws the finished half on the calling thread, the 3-D scene before the recorded commands, and
// then moves to the other half. It expects R_EndFrame to have closed the command list.
void R_IssueRenderCommands(unsigned int type)
{
    kesUpdate();
    frontEndDataOut->drawType = type;
    // Must come before the toggle, which sets the used count of the next cache to zero and leaves
    // this frame's figure behind.
    R_UpdateSkinCacheUsage();
    R_DrawLogIssue(frontEndDataOut);
    if (type & 1)
        ++r_glob.backEndFrameCount;
    {
        COM_FRAME_STRETCH(COM_FRAME_STRETCH_BACKEND_FRAME);
        RB_BeginFrame(frontEndDataOut);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        RB_EndFrame(type);
    }
    R_ToggleSmpFrame();
}

void R_AbortRenderCommands()
{
    // Throws the recorded commands away without drawing. g_frameIndex is not advanced, so the next
    // half gets this same, now empty, command array.
    R_ClearCmdList();
    rg.viewInfoCount = 0;
    R_ToggleSmpFrame();
}

void R_SyncRenderThread()
{
    // Returns at once on the render thread, before that thread has started, or when ownership is
    // already held, so repeated calls are harmless. Otherwise the caller sleeps first and marks
    // itself owner only after waking.
    if (Sys_IsRenderThread() || !r_glob.startedRenderThread.load() || r_glob.haveThreadOwnership.load())
        return;
    Sys_FrontEndSleep();
    r_glob.haveThreadOwnership = true;
}

void R_ReleaseThreadOwnership()
{
    // The counterpart of R_SyncRenderThread: without a started thread or held ownership it does
    // nothing. R_BeginRemoteScreenUpdate calls it before notifying the renderer.
    if (!r_glob.startedRenderThread.load() || !r_glob.haveThreadOwnership.load())
        return;
    Sys_ReleaseThreadOwnership();
    r_glob.haveThreadOwnership = false;
}
