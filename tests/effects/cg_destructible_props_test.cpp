// The props a client destructible throws off: a vehicle's start fading at once, other pieces stay.
#include "dynent_fixture.h"

#include "game/g_local.h"
#include "game_physics/destructible.h"

#include <gtest/gtest.h>

namespace
{
class CgDestructiblePropsTest : public DynEntTest
{
  protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        DynEntCl_InitEntities(0);
        cg_->time = 1000;
    }
};

TEST_F(CgDestructiblePropsTest, AVehiclesPieceStartsFadingAtOnceAndAnotherPieceStays)
{
    float origin[3] = {30.0f, 500.0f, 100.0f};
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float push[3] = {0.0f, 3.0f, 4.0f};
    const uint16_t vehiclePiece =
        CG_DestructibleSpawnDynEnt(&model_, origin, axis, origin, push, MOD_PISTOL_BULLET, true);
    const uint16_t crateBoard =
        CG_DestructibleSpawnDynEnt(&model_, origin, axis, origin, push, MOD_PISTOL_BULLET, false);
    ASSERT_NE(vehiclePiece, DYNENT_INVALID_ID);
    ASSERT_NE(crateBoard, DYNENT_INVALID_ID);
    // A fade begins 25 s after it was asked for.
    DynEnt_UpdateFading(cg_->time + 25001);
    EXPECT_EQ(Client(vehiclePiece).fadeTime, 1);
    EXPECT_EQ(Client(crateBoard).fadeTime, 0);
    EXPECT_NE(Client(crateBoard).flags, 0);
}
} // namespace
