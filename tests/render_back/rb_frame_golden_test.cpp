// A representative frame through the whole back end on the started renderer. For each draw method its
// object set-ups as one readable log against tests/render_back/golden/frame_<method>.log
// (BRANDVELL_WRITE_GOLDEN=1 writes them): per call the run's material and technique type, the surface count,
// the matrix (given: the draw's own; sent: the source state's active matrix, changed since the pipe got it;
// held: none, the pipe has it) and the lightmap the source state holds. The same frame with its bound
// set-ups draws every surface without a fault of the pipe, and the frames after the first take no heap.
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "core/pmem.h"
#include "host/gx/gx_control.h"
#include "render_back/rb_lit.h"
#include "support/heap_count.h"
#include "support/scene_frame.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/";

class FrameTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        SceneFrame_StartRenderer();
        ObjSetupLog().clear();
    }
    void TearDown() override
    {
        ObjSetupLog().clear();
        SceneFrame_StopRenderer();
        DvarTest::TearDown();
    }

    // The frame run whole; an error it raises is a failure with its message.
    static void Run(SceneFrame& frame)
    {
        try
        {
            ComErrorSite site;
            frame.Run();
        }
        catch (const ComErrorUnwind&)
        {
            ADD_FAILURE() << "the frame raised: " << com_errorMessage;
        }
    }
    static void ExpectNoPipeFault()
    {
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
    }

    // The frame's display-list calls and the draws made inside them. The pipe reads behind the processor:
    // it reads all that came before the frame ahead of the log and all of the frame before the count, else
    // the log holds what it had still to read of the frame before (there, from its scene's clear, a list
    // that draws) and misses this frame's tail.
    struct ListCount
    {
        int lists = 0;
        int draws = 0;
    };
    static ListCount RunCountingLists(SceneFrame& frame)
    {
        GXDrawDone();
        GXHostSetRecording(GX_HOST_RECORD_COMMANDS);
        GXHostClearLog();
        Run(frame);
        ExpectNoPipeFault();
        GXDrawDone();
        ListCount count;
        for (const GXHostCommand& c : GXHostGetCommands())
        {
            count.lists += c.kind == GX_HOST_KIND_CALL;
            count.draws += c.kind == GX_HOST_KIND_DRAW && c.depth == 1;
        }
        GXHostSetRecording(0);
        GXHostClearLog();
        return count;
    }
};

const char* TechName(int techType)
{
    switch (techType)
    {
    case TECHNIQUE_LIT:
        return "lit";
    case TECHNIQUE_LIT_FADE:
        return "lit_fade";
    case TECHNIQUE_EMISSIVE:
        return "emissive";
    case TECHNIQUE_UNLIT:
        return "unlit";
    case TECHNIQUE_DEBUG_BUMPMAP:
        return "debug_bumpmap";
    case TECHNIQUE_SHADOWCOOKIE_CASTER:
        return "shadowcookie_caster";
    default:
        return "other";
    }
}

// One line per object set-up, in the order the frame made them.
std::string LogText(SceneFrame& frame)
{
    std::string text;
    for (const ObjSetupCall& c : ObjSetupLog())
    {
        int lightmap = -1;
        for (int i = 0; i < 3; ++i)
            if (c.lightmap == frame.World().Lightmap(i))
                lightmap = i;
        char line[160];
        snprintf(line, sizeof(line), "%-14s %-20s surfaces %3d  matrix %-6s lightmap %s\n",
                 c.material ? c.material->info.name : "(none)", TechName(c.techType), c.surfaces,
                 c.matrixNull    ? "held"
                 : c.matrixGiven ? "given"
                                 : "sent",
                 lightmap < 0 ? "none" : std::to_string(lightmap).c_str());
        text += line;
    }
    return text;
}

void ExpectGolden(const std::string& name, const std::string& text)
{
    const std::string path = kGoldenDir + name;
    if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
    {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << path;
}

struct MethodCase
{
    const char* golden;
    GfxDrawSceneMethod method;
};

TEST_F(FrameTest, EachMethodsObjectSetUpsAndLightmapsAreThoseOfItsGoldenLog)
{
    const MethodCase cases[] = {
        {"frame_standard.log", GFX_DRAW_SCENE_STANDARD},
        {"frame_fullbright.log", GFX_DRAW_SCENE_FULLBRIGHT},
        {"frame_debug_shader.log", GFX_DRAW_SCENE_DEBUGSHADER},
    };
    for (const MethodCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        SceneFrame frame({.sets = 4, .twoDCommands = 4}, SceneFrameSetUps::LOG, c.method);
        ObjSetupLog().clear();
        Run(frame);
        ExpectNoPipeFault();
        ExpectGolden(c.golden, LogText(frame));
    }
}

// The bound set-ups draw every surface the logged frame hands its set-ups, each a display list that draws,
// and the pipe reads it all without a fault; the frame drawn again calls the same lists.
TEST_F(FrameTest, TheFrameWithItsBoundSetUpsDrawsEverySurfaceWithoutAPipeFault)
{
    const SceneFrameSize size = {.sets = 2, .twoDCommands = 4};
    int surfaces = 0;
    {
        SceneFrame logged(size, SceneFrameSetUps::LOG);
        Run(logged);
        for (const ObjSetupCall& c : ObjSetupLog())
            surfaces += c.surfaces;
        ObjSetupLog().clear();
    }
    ASSERT_GT(surfaces, 0);

    SceneFrame frame(size, SceneFrameSetUps::BOUND);
    const ListCount count = RunCountingLists(frame);
    EXPECT_GE(count.lists, surfaces);
    EXPECT_EQ(count.draws, count.lists);
    const ListCount second = RunCountingLists(frame);
    EXPECT_EQ(second.lists, count.lists);
    EXPECT_EQ(second.draws, second.lists);
}

// A renderer started again after the banks' rollback draws the frame as the first renderer did, its
// particle clouds from a mesh in memory it holds: the mesh the first one built lay in memory the rollback
// gave back, which a later owner writes over (here with zeros).
TEST_F(FrameTest, ARestartedRendererDrawsTheFrameAsTheFirstOneDid)
{
    const SceneFrameSize size = {.sets = 2, .twoDCommands = 4};
    ListCount first;
    {
        SceneFrame frame(size, SceneFrameSetUps::BOUND);
        first = RunCountingLists(frame);
    }
    TearDown();
    StaticPools_ResetPhysicalMemory();
    memset(g_mem2.buf + g_mem2.prim[PHYS_ALLOC_LOW].pos, 0,
           g_mem2.prim[PHYS_ALLOC_HIGH].pos - g_mem2.prim[PHYS_ALLOC_LOW].pos);
    SetUp();

    SceneFrame frame(size, SceneFrameSetUps::BOUND);
    const ListCount count = RunCountingLists(frame);
    EXPECT_EQ(count.lists, first.lists);
    EXPECT_EQ(count.draws, count.lists);
}

// Once the first frame has run, the frames after it take nothing from the heap: a frame of the benchmark's
// size, 2,000 draw surfaces and 300 stretch pics.
TEST_F(FrameTest, TheSecondAndThirdFramesTakeNoHeap)
{
    SceneFrame frame({.sets = 100, .twoDCommands = 300}, SceneFrameSetUps::BOUND);
    EXPECT_EQ(frame.DrawSurfCount(), 2000u);
    Run(frame);
    HeapCount_Start();
    Run(frame);
    Run(frame);
    EXPECT_EQ(HeapCount_Stop(), 0);
    ExpectNoPipeFault();
}
} // namespace
