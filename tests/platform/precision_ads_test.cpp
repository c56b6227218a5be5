// Precision aim: the blend into and out of it while aiming with the camera lock held, the pointer filter
// presets it selects, and the start time each side of the move keeps for itself.
#include "input_fixture.h"

#include "bgame/bg_local.h"
#include "client/cl_input.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <memory>

namespace
{
class PrecisionAdsTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Wii_AimResetForTest();
        Wii_RegisterAimDvars();
        PM_ResetPrecisionStartTimes();
        Dvar_SetBool(wii_precision_enabled, true);
        Wii_SelectFilterPreset(FILTER_DEFAULT);
        for (int side = 0; side < 2; ++side)
        {
            ps_[side] = std::make_unique<playerState_s>();
            pm_[side] = std::make_unique<pmove_t>();
            pm_[side]->ps = ps_[side].get();
            pm_[side]->handler = static_cast<uint8_t>(side);
            ps_[side]->fWeaponPosFrac = 1.0f; // aiming down the sight
            ps_[side]->commandTime = 1000;
        }
        Lock(true);
    }

    void TearDown() override
    {
        Lock(false);
        InputTest::TearDown();
    }

    static void Lock(bool locked) { g_wiiCameraLockedX = g_wiiCameraLockedY = locked; }

    // One move of the side at its next command time.
    float Update(int side, int msec = 50)
    {
        ps_[side]->commandTime += msec;
        PM_UpdatePrecisionADS(pm_[side].get());
        return ps_[side]->fPrecisionFrac;
    }

    std::unique_ptr<playerState_s> ps_[2];
    std::unique_ptr<pmove_t> pm_[2];
};

TEST_F(PrecisionAdsTest, TheLockBlendsInOverItsTimeAndOutWithTheAdsFilterAtTheEnd)
{
    // 0.15 s each way: the first move counts one millisecond, then the command time runs on.
    EXPECT_FLOAT_EQ(Update(0), 1.0f / 150.0f);
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_PRECISION);
    EXPECT_FLOAT_EQ(Update(0), 51.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(0), 101.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(0), 1.0f);
    EXPECT_FLOAT_EQ(Update(0), 1.0f);

    Lock(false);
    EXPECT_FLOAT_EQ(Update(0), 1.0f - 1.0f / 150.0f);
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_PRECISION);
    EXPECT_FLOAT_EQ(Update(0), 1.0f - 51.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(0), 1.0f - 101.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(0), 0.0f);
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_ADS) << "still aiming: back to the sight's filter";
}

TEST_F(PrecisionAdsTest, WithoutAimingOrWithTheModeOffThereIsNoPrecision)
{
    ps_[0]->fWeaponPosFrac = 0.0f;
    EXPECT_EQ(Update(0), 0.0f);
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_DEFAULT);
    ps_[0]->fWeaponPosFrac = 1.0f;
    Update(0);
    Update(0);
    Dvar_SetBool(wii_precision_enabled, false);
    EXPECT_EQ(Update(0), 0.0f);
    // Sprinting breaks the camera lock.
    Dvar_SetBool(wii_precision_enabled, true);
    ps_[0]->pm_flags |= PMF_SPRINTING;
    EXPECT_EQ(Update(0), 0.0f);
}

TEST_F(PrecisionAdsTest, EachSideKeepsItsOwnTransitionStart)
{
    // The client predicts the same lock 400 ms of command time behind the server: neither moves the
    // other's start, so both blend on their own clocks.
    ps_[1]->commandTime = 600;
    EXPECT_FLOAT_EQ(Update(0), 1.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(1), 1.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(0), 51.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(1), 51.0f / 150.0f);
    // Let go part way in: each side blends out from its own start.
    Lock(false);
    EXPECT_FLOAT_EQ(Update(0), 1.0f - 101.0f / 150.0f);
    EXPECT_FLOAT_EQ(Update(1), 1.0f - 101.0f / 150.0f);
}
} // namespace
