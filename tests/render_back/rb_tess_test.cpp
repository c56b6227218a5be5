// The tessellation surface: begun for a material and technique type, flushed through every pass of the
// technique when either changes, with the viewport brought up to date first.
#include "tests/render_back/rb_pass_fixture.h"

#include "render_back/rb_tess.h"

namespace
{
using namespace rbtest;

// Checks when the shared tess buffer is flushed and what a flush leaves behind. Each test queues
// bare counts through Pending, then calls RB_SetTessTechnique or RB_EndTessSurface and reads the
// outcome from tess, gfxCmdBufState and the recorded draw arguments. Since tess is global, it is
// zeroed on both sides of a test, so that leftover counts cannot cause a draw in the next one.
class TessTest : public PassTest
{
  protected:
    // A copy of material under another address, still using the same technique set, so edits to
    // techniqueSet reach both.
    Material other = {};

    void SetUp() override
    {
        PassTest::SetUp();
        memset(&tess, 0, sizeof(tess));
        // A triCount still at -1 afterwards means that no draw was recorded.
        rb_tessDrawArgsForTest = {-1, -1};
        other = material;
        other.info.name = "other";
    }
    void TearDown() override
    {
        memset(&tess, 0, sizeof(tess));
        PassTest::TearDown();
    }
    // Sets the counts alone; the indices and vertices themselves stay zero from SetUp.
    static void Pending(int indices, int vertices)
    {
        tess.indexCount = indices;
        tess.vertexCount = vertices;
    }
};

TEST_F(TessTest, TheSameMaterialAndTypeFlushNothing)
{
    Pending(6, 4);
    // A marker: beginning a surface would reset it.
    tess.firstVertex = 3;
    RB_SetTessTechnique(&material, TECH);
    EXPECT_EQ(tess.indexCount, 6);
    EXPECT_EQ(tess.vertexCount, 4);
    EXPECT_EQ(tess.firstVertex, 3) << "not begun again";
    EXPECT_EQ(rb_tessDrawArgsForTest.triCount, -1);
}

TEST_F(TessTest, AnotherMaterialOrTypeFlushesThePendingSurfaceFirst)
{
    technique.passCount = 2;
    Pending(6, 4);
    RB_SetTessTechnique(&other, TECH);
    EXPECT_EQ(rb_tessDrawArgsForTest.triCount, 2);
    EXPECT_EQ(tess.indexCount, 0);
    EXPECT_EQ(gfxCmdBufState.material, &other);
    // Both passes of the pending material's technique were set up, in order.
    EXPECT_EQ(gfxCmdBufState.pass, &passes[1]);
    EXPECT_EQ(gfxCmdBufState.refStateBits[0], stateBits[2].loadBits[0]);
    EXPECT_EQ(gfxCmdBufState.vertexShader, &shaders[1]);

    // A copy has its own address, which shows which technique was chosen. Here the material stays
    // the same and only the type changes.
    MaterialTechnique emissive = technique;
    techniqueSet.techniques[TECHNIQUE_EMISSIVE] = &emissive;
    Pending(3, 3);
    tess.lastVertex = 2;
    RB_SetTessTechnique(&other, TECHNIQUE_EMISSIVE);
    EXPECT_EQ(rb_tessDrawArgsForTest.triCount, 1);
    EXPECT_EQ(gfxCmdBufState.techType, TECHNIQUE_EMISSIVE);
    EXPECT_EQ(gfxCmdBufState.technique, &emissive);
    EXPECT_EQ(tess.lastVertex, 0);
}

TEST_F(TessTest, NothingPendingBeginsWithoutADraw)
{
    RB_SetTessTechnique(&other, TECH);
    EXPECT_EQ(rb_tessDrawArgsForTest.triCount, -1);
    EXPECT_EQ(gfxCmdBufState.material, &other);
    EXPECT_EQ(gfxCmdBufState.technique, &technique);
    // Beginning selects material and technique; a pass is set only by a flush.
    EXPECT_EQ(gfxCmdBufState.pass, nullptr);
}

TEST_F(TessTest, SevenIndicesDrawTwoTrianglesAndEmptyTheBuffer)
{
    // 7 / 3 gives 2 whole triangles; the odd index is dropped with the rest.
    Pending(7, 5);
    RB_EndTessSurface();
    EXPECT_EQ(rb_tessDrawArgsForTest.triCount, 2);
    EXPECT_EQ(rb_tessDrawArgsForTest.baseIndex, 0);
    EXPECT_EQ(tess.indexCount, 0);
    EXPECT_EQ(tess.vertexCount, 0);
    EXPECT_EQ(gfxCmdBufState.indices, tess.indices);
    EXPECT_EQ(gfxCmdBufState.verts, tess.verts);
}

TEST_F(TessTest, ADirtyViewportIsAppliedAndRecordedBeforeTheDraw)
{
    GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    global.renderTargetWidth = 640;
    global.renderTargetHeight = 480;
    global.sceneViewport = {0, 0, 640, 480};
    global.viewportIsDirty = true;
    Pending(6, 4);
    RB_EndTessSurface();
    EXPECT_FALSE(global.viewportIsDirty);
    EXPECT_EQ(gfxCmdBufState.viewport.width, 640);
    EXPECT_EQ(device.view.height, 480);
    EXPECT_EQ(global.input.consts[CONST_SRC_CODE_VIEWPORT_DIMENSIONS][0], 0.5f);

    // A clean viewport is left as it is.
    global.sceneViewport = {0, 0, 320, 240};
    Pending(3, 3);
    RB_EndTessSurface();
    EXPECT_EQ(gfxCmdBufState.viewport.width, 640);
}

TEST_F(TessTest, AMaterialWithoutTheTechniqueDrawsNoPass)
{
    techniqueSet.techniques[TECHNIQUE_EMISSIVE] = nullptr;
    RB_SetTessTechnique(&other, TECHNIQUE_EMISSIVE);
    // Queued after the switch, or the switch itself would flush them through the old technique and
    // set a pass.
    Pending(6, 4);
    RB_EndTessSurface();
    EXPECT_EQ(gfxCmdBufState.pass, nullptr);
    EXPECT_EQ(tess.indexCount, 0);
}
} // namespace
