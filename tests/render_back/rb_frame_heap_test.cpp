// After start-up a frame takes nothing from the heap, from its beginning to its flip, over a hundred
// frames of a list that reaches every kind of command and a view.
#include "core/dvar_fixture.h"
#include "database/xasset.h"
#include "host/vi/vi.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render/render.h"
#include "render_back/render_back.h"
#include "support/backend_data.h"
#include "support/gfx_defaults.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

namespace
{
class RBFrameHeapTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        GfxDefaults_Load();
        vidConfig_t out = {};
        R_BeginRegistration(&out);
        // The host makes its retrace worker's record at the first wait for a retrace in the process.
        VIWaitForRetrace();
    }

    void TearDown() override
    {
        R_Shutdown(0);
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
};

// The records that draw name a material right after their header, as the front end always does: one in
// the vertex colour.
void NameMaterial(GfxCmdHeader* record, const Material* material)
{
    switch (record->id)
    {
    case RC_STRETCH_PIC:
    case RC_STRETCH_PIC_FLIP_ST:
    case RC_STRETCH_PIC_ROTATE_XY:
    case RC_STRETCH_PIC_ROTATE_ST:
    case RC_DRAW_QUAD_PIC:
    case RC_DRAW_FULL_SCREEN_COLORED_QUAD:
    case RC_BINK:
        reinterpret_cast<GfxCmdStretchPic*>(record)->material = material;
        break;
    default:
        break;
    }
}

TEST_F(RBFrameHeapTest, AHundredFramesTakeNoHeap)
{
    GfxStateBits bits = {{0x18004800, 0x2}};
    Material material = {};
    material.info.name = "frame";
    material.stateBitsCount = 1;
    material.stateBitsTable = &bits;
    BackEndDataWriter frame;
    frame.AddView();
    CommandListWriter& viewList = frame.ViewList(0);
    viewList.AddRecord(RC_SET_VIEWPORT, sizeof(GfxCmdSetViewport));
    NameMaterial(viewList.AddRecord(RC_STRETCH_PIC, sizeof(GfxCmdStretchPic)), &material);
    viewList.End();
    CommandListWriter& list = frame.SharedList();
    for (uint16_t id = RC_SET_MATERIAL_COLOR; id < RC_COUNT; ++id)
    {
        if (id == RC_DRAW_TEXT_2D)
            list.AddText2D("frame");
        else
            NameMaterial(list.AddRecord(id, 64), &material);
    }
    list.End();
    GfxBackEndData* data = frame.Issue(~0u);

    HeapCount_Start();
    for (int i = 0; i < 100; ++i)
    {
        RB_BeginFrame(data);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        RB_EndFrame(data->drawType);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
