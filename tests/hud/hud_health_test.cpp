// The health bar's tint and trailing segment, its pulsing backing, and the low-health overlay's phases.
#include "hud/hud_player_fixture.h"

namespace
{
// Draws the player's health bar, its backing and the low-health overlay at chosen health values
// and clock times, then compares the logged draw calls, the colour buffer and the state kept in
// cg(). Health is written to the next snapshot, and time moves when a test changes cg().time or
// draws with a fixed frame time. The trailing segment and the overlay phases carry state from one
// draw to the next, so the order of the draws within a test matters.
class HealthBarTest : public PlayerHudTest
{
  protected:
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        Set("cg_drawHealth", "1");
        // A fade time of 0 would count as never shown, and the bar would not draw at all.
        cg().healthFadeTime = cg().time; // the bar was just brought up
        // The trailing segment moves by frame time, not by the clock: at 1.2 a second, a 50 ms
        // frame takes off 0.06.
        cg().frametime = 50;
    }
    void SetHealth(int health) { cg().nextSnap->ps.stats[0] = health; }
    // The colour is both input and output, so callers pass a fresh buffer when its starting value
    // matters. Taking the log empties it, so the next call does not see these lines again.
    std::vector<std::string> DrawBar(float* color)
    {
        CG_DrawPlayerBarHealth(0, &rect_, white_, color);
        return TakeDrawLog();
    }
};

TEST_F(HealthBarTest, HealthReadsZeroForTheDeadAndThoseWithoutHealth)
{
    playerState_s ps{};
    // Health is stats[0] over stats[2], held between 0 and 1: 50 / 100 gives 0.5 and 150 / 100 is
    // cut to 1.
    ps.stats[0] = 50;
    ps.stats[2] = 100;
    EXPECT_FLOAT_EQ(CG_CalcPlayerHealth(&ps), 0.5f);
    ps.stats[0] = 150;
    EXPECT_FLOAT_EQ(CG_CalcPlayerHealth(&ps), 1.0f);
    ps.stats[0] = -5;
    EXPECT_FLOAT_EQ(CG_CalcPlayerHealth(&ps), 0.0f);
    ps.stats[0] = 50;
    ps.pm_type = PM_DEAD;
    EXPECT_FLOAT_EQ(CG_CalcPlayerHealth(&ps), 0.0f);
    // Alive again, so the next zero comes from stats[2] alone, which would otherwise be a zero
    // divisor.
    ps.pm_type = 0;
    ps.stats[2] = 0;
    EXPECT_FLOAT_EQ(CG_CalcPlayerHealth(&ps), 0.0f);
}

TEST_F(HealthBarTest, TheFillIsTintedByHealth)
{
    SetHealth(75);
    // The alpha of 0.3 does not reach the draw, which logs 255: the bar takes its alpha from the
    // HUD fade.
    float color[4] = {1, 1, 1, 0.3f};
    auto log = DrawBar(color);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "pic 100 200 37.5 10 0 0 0.75 1 rgba(128 255 128 255) material=white");

    SetHealth(25);
    // Matches the new health, since the drop from 75 would otherwise add a trailing segment to the
    // log.
    cg().lastHealth = 0.25f;
    float low[4] = {1, 1, 1, 1};
    log = DrawBar(low);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "pic 100 200 12.5 10 0 0 0.25 1 rgba(255 191 255 255) material=white");
}

TEST_F(HealthBarTest, TheTrailingSegmentWaitsAFrameThenShrinksToTheNewHealth)
{
    // Sets the trail to full health and empties the log before the drop.
    DrawBar(std::array<float, 4>{1, 1, 1, 1}.data());
    EXPECT_FLOAT_EQ(cg().lastHealth, 1.0f);
    SetHealth(60);
    float color[4] = {1, 1, 1, 1};
    auto log = DrawBar(color); // the delay of 1 ms runs out in this frame
    ASSERT_EQ(log.size(), 2u);
    // The segment covers 0.6 to 1 of the 50-wide bar: it starts at 100 + 30 = 130 and is 20 wide,
    // with texture coordinates cut to match.
    EXPECT_EQ(log[1], "pic 130 200 20 10 0.6 0 1 1 rgba(255 0 0 255) material=white");
    EXPECT_FLOAT_EQ(cg().lastHealth, 1.0f);
    EXPECT_EQ(color[0], 1.0f); // the buffer ends as the last colour drawn
    EXPECT_EQ(color[1], 0.0f);

    float c2[4] = {1, 1, 1, 1};
    DrawBar(c2);
    EXPECT_NEAR(cg().lastHealth, 1.0f - 0.06f, 1e-5f); // 1.2 a second over 50 ms
    // From 0.94 to 0.6 takes six frames of 0.06. The others show that the trail stops at the new
    // health and that the delay is set again for the next drop.
    for (int frame = 0; frame < 10; ++frame)
    {
        float c[4] = {1, 1, 1, 1};
        DrawBar(c);
    }
    EXPECT_FLOAT_EQ(cg().lastHealth, 0.6f);
    EXPECT_EQ(cg().lastHealthLerpDelay, 1);
    float c3[4] = {1, 1, 1, 1};
    EXPECT_EQ(DrawBar(c3).size(), 1u);
}

TEST_F(HealthBarTest, HealingSnapsTheTrailingSegment)
{
    cg().lastHealth = 0.9f;
    // No delay is left, yet the trail must jump up to 0.95 at once and not creep there.
    cg().lastHealthLerpDelay = 0;
    SetHealth(95);
    float color[4] = {1, 1, 1, 1};
    EXPECT_EQ(DrawBar(color).size(), 1u);
    EXPECT_FLOAT_EQ(cg().lastHealth, 0.95f);
}

TEST_F(HealthBarTest, TheBarFollowsTheHudFadeAndItsSwitch)
{
    float color[4] = {1, 1, 1, 1};
    cg().healthFadeTime = cg().time - 1650; // 350 of the last 700 ms of 2 s remain
    auto log = DrawBar(color);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("rgba(0 255 0 128)"), std::string::npos) << log[0];
    cg().healthFadeTime = 0;
    EXPECT_TRUE(DrawBar(color).empty());
    // The fade time is still 0 here, so a zero fade wins over the never-shown rule. The
    // cg_drawHealth switch below wins over both.
    Set("hud_fade_healthbar", "0"); // never fades
    EXPECT_EQ(DrawBar(color).size(), 1u);
    Set("cg_drawHealth", "0");
    EXPECT_TRUE(DrawBar(color).empty());
}

TEST_F(HealthBarTest, TheBackingPulsesFasterAsHealthDrops)
{
    struct Case
    {
        int health;
        int period; // 0: no pulse
    };
    // The cases sit on both sides of each limit: full health and zero do not pulse, and the period
    // halves between 33 and 32.
    for (const Case& c : {Case{100, 0}, Case{99, 1000}, Case{33, 1000}, Case{32, 500}, Case{0, 0}})
    {
        SetHealth(c.health);
        // Forgets the pulse of the previous case, so that this draw starts a new one at the
        // current time.
        cg().lastHealthPulseTime = 0;
        float color[4] = {0.2f, 0.2f, 0.2f, 1};
        CG_DrawPlayerBarHealthBack(0, &rect_, white_, color);
        auto log = TakeDrawLog();
        ASSERT_EQ(log.size(), c.period ? 2u : 1u) << c.health;
        EXPECT_EQ(log[0], "pic 100 200 50 10 0 0 1 1 rgba(51 51 51 255) material=white");
        if (!c.period)
            continue;
        EXPECT_EQ(cg().lastHealthPulseTime, cg().time);
        // a quarter period later the warning colour is at three quarters
        cg().time += c.period / 4;
        float again[4] = {0.2f, 0.2f, 0.2f, 1};
        CG_DrawPlayerBarHealthBack(0, &rect_, white_, again);
        log = TakeDrawLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1], "pic 100 200 50 10 0 0 1 1 rgba(227 46 3 191) material=white")
            << c.health;
        // Puts the clock back, so each case starts at the same time and the quarter periods do not
        // add up.
        cg().time -= c.period / 4;
    }
}

class LowHealthOverlayTest : public PlayerHudTest
{
  protected:
    // Returns the alpha the overlay left in the colour buffer. It does not move the clock, and a
    // phase changes during a draw, so tests advance the time first and then draw.
    float Draw(int health)
    {
        cg().nextSnap->ps.stats[0] = health;
        float color[4] = {1, 1, 1, 1};
        CG_DrawPlayerLowHealthOverlay(0, &rect_, white_, color);
        TakeDrawLog();
        return color[3];
    }
};

TEST_F(LowHealthOverlayTest, ThreePhasesRepeatWhileHurtAndTheEndPulseFadesOut)
{
    EXPECT_EQ(Draw(100), 0.0f); // never hurt: nothing
    EXPECT_FALSE(cg().healthOverlayHurt);

    Draw(30); // phase one: 150 ms up to 1 - 0.09 + 0.3, clamped to 1
    EXPECT_TRUE(cg().healthOverlayHurt);
    EXPECT_FLOAT_EQ(cg().healthOverlayToAlpha, 1.0f);
    EXPECT_EQ(cg().healthOverlayPulseDuration, 150);
    cg().time += 75;
    EXPECT_FLOAT_EQ(Draw(30), 0.5f);
    cg().time += 75;
    EXPECT_FLOAT_EQ(Draw(50), 1.0f); // phase two starts; a rise to 0.5 keeps the cycle
    EXPECT_FLOAT_EQ(cg().healthOverlayToAlpha, 0.7f);
    EXPECT_EQ(cg().healthOverlayPulseDuration, 320);
    // Exactly the length of phase two, so the next draw finds that pulse finished and starts the
    // third.
    cg().time += 320;
    Draw(50); // phase three
    EXPECT_FLOAT_EQ(cg().healthOverlayToAlpha, 0.42f);
    EXPECT_EQ(cg().healthOverlayPulseDuration, 400);
    cg().time += 200;
    // Halfway through the 400 ms from 0.7 to 0.42, which gives 0.56.
    EXPECT_FLOAT_EQ(Draw(95), 0.56f); // a pulse in progress is not cut short
    EXPECT_TRUE(cg().healthOverlayHurt);
    cg().time += 200;
    Draw(95); // above 0.9: the end pulse from 0.2 to 0 over 700 ms
    EXPECT_FALSE(cg().healthOverlayHurt);
    EXPECT_EQ(cg().healthOverlayPulseDuration, 700);
    cg().time += 350;
    EXPECT_FLOAT_EQ(Draw(95), 0.1f);
    cg().time += 350;
    EXPECT_EQ(Draw(95), 0.0f);
}

TEST_F(LowHealthOverlayTest, ADeadPlayerGetsNoOverlayAndNoPulse)
{
    cg().nextSnap->ps.pm_type = PM_DEAD;
    // Calls the overlay directly because Draw throws away the log that is checked here.
    float color[4] = {1, 1, 1, 1};
    CG_DrawPlayerLowHealthOverlay(0, &rect_, white_, color);
    EXPECT_TRUE(TakeDrawLog().empty());
    EXPECT_FALSE(cg().healthOverlayHurt);
    EXPECT_EQ(cg().healthOverlayPulseTime, 0);
}

TEST_F(LowHealthOverlayTest, AZeroDurationJumpsToTheEndAlpha)
{
    // With no duration there is no elapsed fraction to compute, so the first draw must already
    // give the full alpha.
    Set("hud_healthOverlay_phaseOne_pulseDuration", "0");
    EXPECT_FLOAT_EQ(Draw(20), 1.0f);
}
} // namespace
