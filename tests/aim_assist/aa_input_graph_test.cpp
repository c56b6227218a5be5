// The view-input graphs of the sample disc: loaded with the client game's start, shaping the stick.
#include "aim_assist/aim_assist.h"
#include "core/dvar_fixture.h"
#include "core/graph_float.h"
#include "platform/wii_aim.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
class InputGraphTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        Dvar_SetBoolByName("aim_scale_view_axis", false);
    }

    static void LoadCommonZone()
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // The zone's menus name materials of the defaults, which the disc loads before it.
        GfxDefaults_Add();
        FF_LoadZoneBytes(bytes, "common");
    }
    void TearDown() override
    {
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    static float AdjustedYaw(float yawAxis)
    {
        AimInput input = {};
        input.yawAxis = yawAxis;
        float pitch, yaw;
        AimAssist_CalcAdjustedAxis(&input, &pitch, &yaw);
        return yaw;
    }
};

TEST_F(InputGraphTest, TheDiscsFourGraphsLoadAndTheDefaultOneShapesTheStick)
{
    LoadCommonZone();
    AimAssist_Init(0);
    for (const GraphFloat& graph : aaInputGraph)
    {
        ASSERT_GE(graph.knotCount, 2) << graph.name;
        EXPECT_EQ(graph.scale, 1.0f);
        EXPECT_EQ(graph.knots[0][0], 0.0f) << graph.name;
        EXPECT_EQ(graph.knots[graph.knotCount - 1][0], 1.0f) << graph.name;
    }
    // Graph 3 (the default): a dead zone to 0.15, then a gain rising to 1 at full deflection.
    EXPECT_EQ(AdjustedYaw(0.1f), 0.0f);
    EXPECT_FLOAT_EQ(AdjustedYaw(-0.6f), -0.6f * 0.5f);
    EXPECT_FLOAT_EQ(AdjustedYaw(1.0f), 1.0f);
    // Graph 0 passes the stick through.
    Dvar_SetIntByName("aim_input_graph_index", 0);
    EXPECT_FLOAT_EQ(AdjustedYaw(0.3f), 0.3f);
}

TEST_F(InputGraphTest, AMissingGraphIsADropError)
{
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Could not load graph file [aim_assist/view_input_0.graph]\n",
                     AimAssist_Init(0));
}
} // namespace
