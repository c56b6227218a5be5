// The movement level of the sample disc, loaded from its built zone like a level's clip map, and a
// scripted walk across it: run, strafe, jump, crouch and prone (held, the stances follow once they are
// built), climb the ladder and push off it, run up the ramp onto the ledge and climb over the wall on it.
#include "tests/bgame/movement_level.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
class SampleLevelTest : public MovementLevelTest
{
  protected:
    // Steps of 50 ms commands, looking level.
    struct Walked
    {
        int count;
        float yaw;
        int forward;
        int right;
        int buttons;
    };

    void Walk(const std::vector<Walked>& script)
    {
        std::vector<Step> steps;
        for (const Walked& w : script)
            steps.push_back({w.count, 50, w.yaw, 0.0f, 0.0f, w.forward, w.right, w.buttons});
        Run(steps,
            [this]
            {
                topZ_ = fmaxf(topZ_, ps_.origin[2]);
                climbed_ |= (ps_.pm_flags & PMF_LADDER) != 0;
                mantled_ |= (ps_.pm_flags & PMF_MANTLE) != 0;
                if (ps_.mantleState.flags & 0x80)
                    std::copy(ps_.origin, ps_.origin + 3, mantleEnd_);
            });
    }

    float topZ_ = 0.0f;
    bool climbed_ = false;
    bool mantled_ = false;
    float mantleEnd_[3] = {0, 0, 0};
};

TEST_F(SampleLevelTest, AScriptedWalkAcrossTheDiscsMovementLevelEndsPastTheLedge)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel(-100.0f, 0.0f, 0.0f));
    ASSERT_GT(cm.numBrushes, 10);
    Walk({
        {2, 180, 0, 0, 0},                // land
        {20, 180, 127, 0, 0},             // run to the ladder wall and catch it
        {20, 180, 127, 0, 0},             // climb
        {2, 180, 0, 0, 0},                // hang on
        {1, 180, 0, 0, BUTTON_JUMP},      // push off, away from the ladder
        {30, 90, 0, 0, 0},                // fall and land, turning
        {10, 90, 0, -127, BUTTON_CROUCH}, // strafe left (toward +x) with crouch held
        {10, 90, 0, 0, BUTTON_PRONE},     // prone held
        {12, 90, 0, 0, 0},                // stand up before turning (a prone body holds the view near it)
        {10, -90, 127, 0, 0},             // run toward the ramp's lane
        {1, -90, 127, 0, BUTTON_JUMP},    // jump while running
        {25, -90, 127, 0, 0},             // run on
        {12, 0, 0, 0, 0},                 // stop
        {60, 0, 127, 0, 0},               // up the ramp onto the ledge
        {6, 0, 127, 0, 0},                // on to the wall on it
        {1, 0, 127, 0, BUTTON_JUMP},      // climb over the wall
        {40, 0, 0, 0, 0},                 // the climb, and the drop past the ledge's end to the floor
    });
    EXPECT_TRUE(climbed_);
    EXPECT_GT(topZ_, 60.0f); // the climb went well up the wall
    // The climb over the wall (x 372..388, 45 high on the 100-high ledge) ends 31 past its near edge
    // and 18 below its top.
    EXPECT_TRUE(mantled_);
    EXPECT_NEAR(mantleEnd_[0], 403.875f, 0.01f);
    EXPECT_NEAR(mantleEnd_[2], 127.125f, 0.01f);
    EXPECT_EQ(ps_.groundEntityNum, ENTITYNUM_WORLD);
    // On the floor past the ledge's end (x 400), where this exact script always ends.
    EXPECT_NEAR(ps_.origin[0], 458.14f, 0.5f);
    EXPECT_NEAR(ps_.origin[1], -352.14f, 0.5f);
    EXPECT_NEAR(ps_.origin[2], 0.125f, 0.01f);
}
} // namespace
