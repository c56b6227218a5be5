// Camera shake: choosing the slot of a new shake, the strength felt at the eye, the waves it adds to the
// view angles, and the save record of the set.
#include "cg_fixture.h"

#include "cgame/cg_camera_shake.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

class CgCameraShakeTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        s_cameraShakeSet[0] = {};
        cg().time = 10000;
    }
    void TearDown() override
    {
        s_cameraShakeSet[0] = {};
        CgTest::TearDown();
    }
    CameraShakeSet& Set() { return s_cameraShakeSet[0]; }
    void Start(float scale, float srcX, int duration = 1000, float radius = 100.0f)
    {
        const float src[3] = {srcX, 0, 0};
        CG_StartShakeCamera(0, scale, duration, src, radius);
    }
};

TEST_F(CgCameraShakeTest, AFifthShakeReplacesOnlyAWeakerOne)
{
    // Sizes at the eye (origin): 0.5, 0.25, 0.75, 0.4.
    Start(1.0f, 50);
    Start(0.5f, 50);
    Start(1.0f, 25);
    Start(0.8f, 50);
    ASSERT_FLOAT_EQ(Set().shakes[1].size, 0.25f);
    const CameraShakeSet before = Set();
    Start(0.2f, 0); // size 0.2, weaker than all four: dropped
    for (int i = 0; i < CAMERA_SHAKE_COUNT; ++i)
        EXPECT_EQ(Set().shakes[i].size, before.shakes[i].size) << i;
    Start(0.3f, 0); // size 0.3: replaces the weakest, slot 1
    EXPECT_FLOAT_EQ(Set().shakes[1].size, 0.3f);
    EXPECT_FLOAT_EQ(Set().shakes[3].size, 0.4f);
    // Of two equally weak slots the earlier goes.
    Set().shakes[2].size = 0.3f;
    Start(0.35f, 0);
    EXPECT_FLOAT_EQ(Set().shakes[1].size, 0.35f);
    EXPECT_FLOAT_EQ(Set().shakes[2].size, 0.3f);
}

TEST_F(CgCameraShakeTest, SlotsFreeAtTheEndOrWhenTimeGoesBack)
{
    Start(1.0f, 500); // beyond the radius: a negative size, but a free slot takes it
    EXPECT_LT(Set().shakes[0].size, 0.0f);
    EXPECT_EQ(Set().shakes[0].time, 10000);
    for (int i = 1; i < CAMERA_SHAKE_COUNT; ++i)
        Start(1.0f, 0);
    cg().time = 9000; // before every start: all slots are free again
    EXPECT_FALSE(CG_UpdateCameraShake(&cg(), &Set().shakes[1]));
    Start(0.1f, 0);
    EXPECT_EQ(Set().shakes[0].time, 9000);
    cg().time = 11000; // slots 1 to 3 end at exactly their length, slot 0 ended before
    Start(0.1f, 0);
    Start(0.1f, 0);
    EXPECT_EQ(Set().shakes[0].time, 11000);
    EXPECT_EQ(Set().shakes[1].time, 11000);
    EXPECT_EQ(Set().shakes[2].time, 10000);
    // A start time anywhere in the int range (as a save may hold) is simply over or not begun.
    CameraShake far = {-2147483579, 1.0f, 1000.0f, 100.0f, {0, 0, 0}, 0, 0};
    EXPECT_FALSE(CG_UpdateCameraShake(&cg(), &far));
    far.time = 2147483600;
    EXPECT_FALSE(CG_UpdateCameraShake(&cg(), &far));
    // A radius of 0 is felt nowhere and stays finite.
    CameraShake zero = {cg().time, 1.0f, 1000.0f, 0.0f, {0, 0, 0}, 0, 0};
    EXPECT_TRUE(CG_UpdateCameraShake(&cg(), &zero));
    EXPECT_TRUE(std::isfinite(zero.size));
    EXPECT_LT(zero.size, 0.0f);
}

TEST_F(CgCameraShakeTest, TheStrongestShakeTurnsTheViewWithItsWaves)
{
    Set().phase = 0.5f;
    Start(4.0f, 0, 2000); // size 4 at the start, capped at 1
    cg().time += 500;     // faded to 3: m = 1 x 3
    CG_ShakeCamera(0);
    const float t = static_cast<float>(cg().time) / 600.0f;
    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[0], 18.0f * 3.0f * sinf(8.0f * pi * t + 0.5f));
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[1], 16.0f * 3.0f * sinf(15.0f * pi * t + 0.5f));
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[2], 10.0f * 3.0f * sinf(12.0f * pi * t + 0.5f));
    EXPECT_EQ(Set().phase, 0.5f);
    // The entities' rumble strength shakes like a shake of that size.
    CG_ClearCameraShakes(0);
    cg().refdefViewAngles[0] = cg().refdefViewAngles[1] = cg().refdefViewAngles[2] = 0.0f;
    cg().rumbleScale = 0.5f;
    CG_ShakeCamera(0);
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[0], 18.0f * 0.25f * sinf(8.0f * pi * t + 0.5f));
    // Nothing shaking: the phase is drawn again and the view is left alone.
    cg().rumbleScale = 0.0f;
    const float yaw = cg().refdefViewAngles[1];
    CG_ShakeCamera(0);
    EXPECT_EQ(cg().refdefViewAngles[1], yaw);
    EXPECT_NE(Set().phase, 0.5f);
    EXPECT_LE(std::fabs(Set().phase), pi);
}

class CgCameraShakeSaveTest : public CgCameraShakeTest
{
  protected:
    void SetUp() override
    {
        CgCameraShakeTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
    }
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        CgCameraShakeTest::TearDown();
    }
    MemoryFile file_ = {};
};

TEST_F(CgCameraShakeSaveTest, TheSetIsStoredBigEndianAndRoundTrips)
{
    Set().shakes[0] = {0x01020304, 1.0f, 2.0f, -2.0f, {0.5f, 0, 0}, 0, 1.0f};
    Set().shakes[3].rumbleScale = 2.0f;
    Set().phase = -1.0f;
    MemFile_InitForWriting(&file_, false, true, false);
    CG_ArchiveCameraShake(0, &file_);
    MemFile_StartSegment(&file_, -1);
    MemFile_InitForReading(&file_, false, false);
    std::vector<uint8_t> bytes(CAMERA_SHAKE_SAVE_SIZE);
    MemFile_ReadData(&file_, CAMERA_SHAKE_SAVE_SIZE, bytes.data());
    const std::vector<uint8_t> first = {1,    2, 3, 4, 0x3F, 0x80, 0, 0, 0x40, 0,    0, 0,
                                        0xC0, 0, 0, 0, 0x3F, 0,    0, 0, 0,    0,    0, 0,
                                        0,    0, 0, 0, 0,    0,    0, 0, 0x3F, 0x80, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 36), first);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 140, bytes.begin() + 144),
              (std::vector<uint8_t>{0x40, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 144, bytes.end()),
              (std::vector<uint8_t>{0xBF, 0x80, 0, 0}));

    const CameraShakeSet before = Set();
    Set() = {};
    MemFile_InitForWriting(&file_, false, true, false);
    MemFile_WriteData(&file_, CAMERA_SHAKE_SAVE_SIZE, bytes.data());
    MemFile_StartSegment(&file_, -1);
    MemFile_InitForReading(&file_, false, false);
    CG_ArchiveCameraShake(0, &file_);
    EXPECT_EQ(std::memcmp(&Set(), &before, sizeof(before)), 0);
}

} // namespace
