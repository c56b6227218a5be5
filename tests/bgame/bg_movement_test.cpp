// The player's movement through the movement level: traces and their cache, friction, acceleration
// and sprint, slides and steps, ground and landings, the modes, jumps, ladders and the melee charge.
#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "tests/bgame/pm_world.h"

#include <cmath>

namespace
{
TEST_F(PmWorldTest, AStandingPlayerFindsTheFloorAndStaysOnIt)
{
    Spawn(0, -150, 0.1f);
    Run(10);
    EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(ps_->origin[2], 0.0f, 0.2f);
    EXPECT_EQ(ps_->velocity[0], 0.0f);
}

TEST_F(PmWorldTest, RunningForwardReachesTheStandingSpeed)
{
    Spawn(-800, -800, 0.1f);
    Run(40, 127);
    EXPECT_NEAR(ps_->velocity[0], 190.0f, 1.0f);
    EXPECT_GT(ps_->origin[0], -800.0f + 190.0f);
}
} // namespace
