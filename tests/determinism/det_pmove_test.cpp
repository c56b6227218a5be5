// A fixed command stream through the player move on the sample disc's movement level, hashed state by
// state: the same bits on every processor and with every variant of the C library's maths.
#include "tests/bgame/movement_level.h"
#include "tests/determinism/det_hash.h"

#include <vector>

namespace
{
class DetPmoveTest : public MovementLevelTest
{
  protected:
    void HashState()
    {
        hash_.Int(ps_.commandTime);
        hash_.Int(ps_.pm_flags);
        hash_.Int(ps_.pm_time);
        hash_.Int(ps_.bobCycle);
        hash_.Int(ps_.groundEntityNum);
        hash_.Int(ps_.movementDir);
        hash_.Int(ps_.eventSequence);
        hash_.Floats(ps_.origin, 3);
        hash_.Floats(ps_.velocity, 3);
        hash_.Floats(ps_.oldVelocity, 2);
        hash_.Floats(ps_.viewangles, 3);
        hash_.Floats(ps_.delta_angles, 3);
        hash_.Floats(ps_.vLadderVec, 3);
        hash_.Float(ps_.viewHeightCurrent);
        hash_.Float(ps_.jumpOriginZ);
        hash_.Float(ps_.mantleState.yaw);
        hash_.Int(ps_.mantleState.timer);
        hash_.Int(ps_.sprintState.lastSprintStart);
        hash_.Int(ps_.sprintState.lastSprintEnd);
        hash_.Float(pm_->xyspeed);
    }

    void Run(const std::vector<Step>& script)
    {
        MovementLevelTest::Run(script,
                               [this]
                               {
                                   HashState();
                                   climbed_ |= (ps_.pm_flags & PMF_LADDER) != 0;
                                   mantled_ |= (ps_.pm_flags & PMF_MANTLE) != 0;
                                   sprinted_ |= ps_.sprintState.lastSprintStart != 0;
                                   ducked_ |= (ps_.pm_flags & PMF_DUCKED) != 0;
                               });
    }

    DetHash hash_;
    bool climbed_ = false, mantled_ = false, sprinted_ = false, ducked_ = false;
};

TEST_F(DetPmoveTest, ACommandStreamOnTheMovementLevelGivesItsStoredHash)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel(-100.0f, 0.0f, 0.0f));
    Run({
        {2, 50, 180, 0, 0, 0, 0, 0},                // land
        {20, 50, 180, 0, 0, 127, 0, 0},             // run to the ladder wall and catch it
        {20, 50, 180, 0, -30, 127, 0, 0},           // climb, looking up
        {2, 50, 180, 0, 0, 0, 0, 0},                // hang on
        {1, 50, 180, 0, 0, 0, 0, BUTTON_JUMP},      // push off, away from the ladder
        {30, 50, 180, -3, 0, 0, 0, 0},              // fall and land, turning
        {10, 33, 90, 0, 0, 0, -127, BUTTON_CROUCH}, // strafe left with crouch held
        {10, 50, 90, 0, 0, 0, 0, BUTTON_PRONE},     // prone held
        {12, 50, 90, 0, 0, 0, 0, 0},                // stand up
        {10, 50, -90, 0, 10, 127, 0, 0},            // run toward the ramp's lane
        {1, 50, -90, 0, 0, 127, 0, BUTTON_JUMP},    // jump while running
        {25, 50, -90, 0, 0, 127, 0, 0},             // run on
        {12, 50, 0, 0, 0, 0, 0, 0},                 // stop
        {60, 50, 0, 0, 0, 127, 0, 0},               // up the ramp onto the ledge
        {6, 50, 0, 0, 0, 127, 0, 0},                // on to the wall on it
        {1, 50, 0, 0, 0, 127, 0, BUTTON_JUMP},      // climb over the wall
        {40, 50, 0, 0, 0, 0, 0, 0},                 // the climb, and the drop past the ledge's end
        {10, 50, 180, 0, 0, 127, 0, 0},             // run back
        {30, 50, 180, 4, 0, 127, 0, BUTTON_SPRINT}, // sprint in a wide turn
        {10, 50, 300, -6, -20, 90, -90, BUTTON_SPRINT | BUTTON_JUMP},
        {20, 40, 250, 2, 45, -127, 127, 0}, // back-pedal and strafe, looking down
    });
    EXPECT_TRUE(climbed_);
    EXPECT_TRUE(mantled_);
    EXPECT_TRUE(sprinted_);
    EXPECT_TRUE(ducked_);
    EXPECT_EQ(hash_.Value(), 0x8d001e6240745a5eull) << "hash " << hash_.Hex() << " at (" << ps_.origin[0]
                                                    << ", " << ps_.origin[1] << ", " << ps_.origin[2] << ")";
}
} // namespace
