// The render command list and the frame: the critical reserve, the halves and buffers frames alternate
// between, frames without lists, an abort, a partial issue, and the worker commands.
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "effects/fx_worker.h"
#include "host/gx/gx_control.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "render/r_cgame.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/r_workers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int STRETCH_PIC_BYTES = static_cast<int>(sizeof(GfxCmdStretchPic));
constexpr int CLEAR_BYTES = static_cast<int>(sizeof(GfxCmdClearScreen));

class RRenderCmdsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        Com_ClearCallTrace();
    }

    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }

    // The ids of a list from its start to its end marker.
    static std::vector<int> ListIds(const uint8_t* cmds)
    {
        std::vector<int> ids;
        for (const auto* h = reinterpret_cast<const GfxCmdHeader*>(cmds);; h = reinterpret_cast<const GfxCmdHeader*>(
                                                                             reinterpret_cast<const uint8_t*>(h) +
                                                                             h->byteCount))
        {
            ids.push_back(h->id);
            if (h->id == RC_END_OF_LIST)
                return ids;
        }
    }
};

TEST_F(RRenderCmdsTest, TheRecordSizesFollowTheirFields)
{
    // Records follow each other at steps of four bytes; the sizes are their fields' as laid out here.
    EXPECT_EQ(sizeof(GfxCmdHeader), 4u);
    EXPECT_EQ(CLEAR_BYTES, 4 + 1 + 1 + 2 + 4 + 16);
    EXPECT_EQ(sizeof(GfxCmdSetViewport), 4u + 16u);
    EXPECT_EQ(STRETCH_PIC_BYTES, static_cast<int>(4 + sizeof(void*) + 8 * 4 + 4));
    EXPECT_EQ(sizeof(GfxCmdStretchPicRotateXY), sizeof(GfxCmdStretchPic) + 4);
    EXPECT_EQ(sizeof(GfxCmdDrawQuadPic), 4 + sizeof(void*) + 8 * 4 + 4);
    EXPECT_EQ(TEXT_RECORD_FIXED_BYTES % 4, 0);
    for (size_t size : {sizeof(GfxCmdStretchPic), sizeof(GfxCmdDrawQuadPic), sizeof(GfxCmdSaveScreenSection),
                        sizeof(GfxCmdBlendSavedScreenBlurred), sizeof(GfxCmdProjectionSet)})
        EXPECT_EQ(size % 4, 0u);
}

TEST_F(RRenderCmdsTest, ThePictureStopsShortOfTheReserveWhileAClearStillFits)
{
    int pics = 0;
    while (R_GetCommandBuffer(RC_STRETCH_PIC, STRETCH_PIC_BYTES))
        ++pics;
    // Only the buffer less the untouched reserve was open to pictures.
    EXPECT_EQ(pics, (RENDER_CMD_BYTES_PER_VIEW - RENDER_CMD_CRITICAL_RESERVE) / STRETCH_PIC_BYTES);
    EXPECT_EQ(s_cmdList->lastCmd, nullptr);
    GfxCmdHeader* clear = R_GetCommandBuffer(RC_CLEAR_SCREEN, CLEAR_BYTES);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->id, RC_CLEAR_SCREEN);
    EXPECT_EQ(clear->byteCount, CLEAR_BYTES);
    EXPECT_EQ(s_cmdList->lastCmd, clear);
    EXPECT_EQ(s_cmdList->usedCritical, CLEAR_BYTES);
}

TEST_F(RRenderCmdsTest, OnceTheReserveIsSpentPicturesTakeTheWholeRest)
{
    int clears = 0;
    while (s_cmdList->usedCritical < RENDER_CMD_CRITICAL_RESERVE)
    {
        ASSERT_NE(R_GetCommandBuffer(RC_CLEAR_SCREEN, CLEAR_BYTES), nullptr);
        ++clears;
    }
    int pics = 0;
    while (R_GetCommandBuffer(RC_STRETCH_PIC, STRETCH_PIC_BYTES))
        ++pics;
    EXPECT_EQ(pics, (RENDER_CMD_BYTES_PER_VIEW - clears * CLEAR_BYTES) / STRETCH_PIC_BYTES);
}

TEST_F(RRenderCmdsTest, FramesAlternateBuffersAndHalves)
{
    GfxBackEndData* halves[3];
    GfxCmdArray* lists[3];
    unsigned int counts[3];
    for (int i = 0; i < 3; ++i)
    {
        halves[i] = frontEndDataOut;
        lists[i] = s_cmdList;
        counts[i] = frontEndDataOut->frameCount;
        R_BeginFrame();
        R_BeginClientCmdList2D();
        R_AddCmdSetViewportValues(0, 0, 640, 480);
        R_AddCmdEndOfList();
        R_BeginSharedCmdList();
        R_AddCmdProjectionSet2D();
        R_EndFrame();
        R_IssueRenderCommands(~0u);
    }
    EXPECT_NE(halves[0], halves[1]);
    EXPECT_EQ(halves[0], halves[2]);
    EXPECT_NE(lists[0], lists[1]);
    EXPECT_EQ(lists[0], lists[2]);
    // Each toggle counts a frame and gives the new half its number.
    EXPECT_EQ(counts[2], counts[1] + 1);
    EXPECT_EQ(frontEndDataOut->frameCount, counts[2] + 1);
    EXPECT_EQ(frontEndDataOut->frameCount, rg.frontEndFrameCount);
    // The half just toggled to starts empty, its entity record 0 reserved.
    EXPECT_EQ(frontEndDataOut->cmds, nullptr);
    EXPECT_EQ(frontEndDataOut->gfxEntCount, 1);
    EXPECT_EQ(frontEndDataOut->viewParmCount, 0);
    EXPECT_EQ(s_cmdList->usedTotal, 0);
}

TEST_F(RRenderCmdsTest, AFrameWithoutListsStillEndsItsBuffer)
{
    R_BeginFrame();
    GfxBackEndData* data = frontEndDataOut;
    const uint8_t* start = s_cmdList->cmds;
    R_EndFrame();
    EXPECT_EQ(data->cmds, nullptr);
    // The end marker went in; the counters were cleared for the back end's walk from the stored starts.
    EXPECT_EQ(reinterpret_cast<const GfxCmdHeader*>(start)->id, RC_END_OF_LIST);
    EXPECT_EQ(s_cmdList->usedTotal, 0);
    const int frames = r_glob.backEndFrameCount.load();
    R_IssueRenderCommands(~0u);
    EXPECT_EQ(r_glob.backEndFrameCount.load(), frames + 1);
}

TEST_F(RRenderCmdsTest, ListsKeepTheirStartsAndEndMarkers)
{
    R_BeginFrame();
    GfxBackEndData* data = frontEndDataOut;
    R_BeginClientCmdList2D();
    R_AddCmdSetViewportValues(0, 0, 640, 480);
    R_AddCmdEndOfList();
    R_BeginSharedCmdList();
    R_AddCmdProjectionSet2D();
    R_AddCmdClearScreen(1, nullptr, 1.0f, 0);
    R_EndFrame();
    EXPECT_EQ(ListIds(data->viewInfo[0].cmds), (std::vector<int>{RC_SET_VIEWPORT, RC_END_OF_LIST}));
    EXPECT_EQ(ListIds(data->cmds), (std::vector<int>{RC_PROJECTION_SET, RC_CLEAR_SCREEN, RC_END_OF_LIST}));
    R_IssueRenderCommands(~0u);
}

TEST_F(RRenderCmdsTest, AnAbortDropsTheFrameAndTheNextStartsEmpty)
{
    R_BeginFrame();
    GfxBackEndData* before = frontEndDataOut;
    R_BeginSharedCmdList();
    R_AddCmdProjectionSet2D();
    rg.viewInfoCount = 1;
    const int frames = r_glob.backEndFrameCount.load();
    R_AbortRenderCommands();
    EXPECT_NE(frontEndDataOut, before);
    EXPECT_EQ(rg.viewInfoCount, 0u);
    EXPECT_EQ(s_cmdList->usedTotal, 0);
    EXPECT_EQ(s_cmdList->usedCritical, 0);
    EXPECT_EQ(frontEndDataOut->cmds, nullptr);
    // The back end saw nothing of the dropped frame.
    EXPECT_EQ(r_glob.backEndFrameCount.load(), frames);
}

TEST_F(RRenderCmdsTest, AnIssueOfTypeZeroRunsNoFrameStartNoSharedListAndNoPresent)
{
    R_BeginFrame();
    GfxBackEndData* data = frontEndDataOut;
    R_BeginSharedCmdList();
    R_AddCmdProjectionSet2D();
    R_EndFrame();
    const int frames = r_glob.backEndFrameCount.load();
    const uint32_t flips = VIHostGetFlipCount();
    R_IssueRenderCommands(0);
    EXPECT_EQ(data->drawType, 0u);
    EXPECT_EQ(r_glob.backEndFrameCount.load(), frames);
    EXPECT_EQ(VIHostGetFlipCount(), flips);
    EXPECT_NE(frontEndDataOut, data);
}

// The draw log's FIFO line names the frame the pipe was given, not the one its thread had got to: with the
// pipe's worker held since the frame's display copy was flushed, the issue names that frame and its hash,
// the hash the same bytes give on a pipe that reads them at once.
TEST_F(RRenderCmdsTest, TheDrawLogNamesTheFrameGivenToThePipeHoweverFarItsWorkerGot)
{
    alignas(32) static uint8_t fifo[4096];
    const auto writeFrame = []
    {
        GXWGPipeU8(GX_CMD_LOAD_BP);
        GXWGPipeU32(0x41u << 24 | 5);
        GXWGPipeU8(GX_CMD_LOAD_BP);
        GXWGPipeU32(0x52u << 24 | 1u << 14); // the display copy that ends the frame
        GXFlush();
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("issue-drawlog-" + std::to_string(getpid()) + ".txt");
    struct Restore
    {
        std::filesystem::path path;
        ~Restore()
        {
            R_SetDrawLogFile(nullptr);
            std::filesystem::remove(path);
            GXHostResetForTest();
            OSHostSetVirtualClock(false);
        }
    } restore{path};
    GXHostResetForTest();
    OSHostSetVirtualClock(true);
    GXInit(fifo, sizeof(fifo));
    GXHostSetThreaded(true);
    GXHostHoldWorker(true);
    writeFrame();
    ASSERT_TRUE(R_SetDrawLogFile(path.c_str()));
    R_BeginFrame();
    R_EndFrame();
    R_IssueRenderCommands(0);
    R_SetDrawLogFile(nullptr);
    GXHostHoldWorker(false);

    GXHostResetForTest();
    GXInit(fifo, sizeof(fifo));
    writeFrame();
    uint64_t hash = 0;
    ASSERT_TRUE(GXHostGetFrameHash(0, &hash));
    char expected[64];
    snprintf(expected, sizeof(expected), "fifo 0 %016llx", static_cast<unsigned long long>(hash));
    std::ifstream in(path);
    std::vector<std::string> fifoLines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("fifo ", 0) == 0)
            fifoLines.push_back(line);
    EXPECT_EQ(fifoLines, std::vector<std::string>{expected});
}

TEST_F(RRenderCmdsTest, ViewParmsComeFromTheHalfInOrder)
{
    GfxViewParms* first = R_AllocViewParms();
    GfxViewParms* second = R_AllocViewParms();
    EXPECT_EQ(first, &frontEndDataOut->viewParms[0]);
    EXPECT_EQ(second, &frontEndDataOut->viewParms[1]);
    EXPECT_EQ(frontEndDataOut->viewParmCount, 2);
}

TEST_F(RRenderCmdsTest, TheSkinCacheThresholdIsReachedAtItsBytes)
{
    frontEndDataOut->skinnedCacheVb->used = 4010803;
    R_UpdateSkinCacheUsage();
    EXPECT_EQ(rg.skinnedCacheReachedThreshold, 0);
    frontEndDataOut->skinnedCacheVb->used = 4010804;
    R_UpdateSkinCacheUsage();
    EXPECT_EQ(rg.skinnedCacheReachedThreshold, 1);
    frontEndDataOut->skinnedCacheVb->used = 0;
}

TEST_F(RRenderCmdsTest, TheRemainingEffectsEndTheirUpdateBeforeTheirDrawSurfacesAndVertices)
{
    FxCmd cmd = {};
    R_UpdateRemainingEffects(&cmd);
    // The last update pass ends in the client game's scene hooks, whose flames record their calls.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "FX_UpdateRemaining", "CG_Flame_Render", "Flame_Generate_Verts", "FX_EndUpdate",
                           "FX_AddNonSpriteDrawSurfs", "FX_FillGenerateVertsCmd", "FX_GenerateVerts"}));
}

TEST_F(RRenderCmdsTest, WorkerTypesWithoutACommandDoNothing)
{
    int word = 0;
    R_AddWorkerCmd(static_cast<WorkerCmdType>(10), &word);
    R_AddWorkerCmd(static_cast<WorkerCmdType>(17), &word);
    R_AddWorkerCmd(static_cast<WorkerCmdType>(255), &word);
    // The water has no simulation to step.
    R_AddWorkerCmd(WRKCMD_WATER_SIMULATION, &word);
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(Trace().empty());
}

// The physics command runs the code of its batch's module, with the batch.
TEST_F(RRenderCmdsTest, PhysicsCommandRunsItsBatchModule)
{
    static jqBatch* s_ran;
    s_ran = nullptr;
    jqModule module{[](jqBatch* batch) { s_ran = batch; }, "test"};
    jqBatch batch = g_NugePhysicsCmd[0];
    EXPECT_EQ(batch.GroupID, -1);
    batch.Module = &module;
    R_AddWorkerCmd(WRKCMD_NUGE_PHYSICS, &batch);
    EXPECT_EQ(s_ran, &batch);
}
} // namespace
