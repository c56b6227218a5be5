// The wind: its direction kept horizontal, the variant angles, the back end's own copy, and the code
// constants that only bump their versions when they change.
#include "render/r_wind.h"
#include "render_back/rb_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Runs the wind's setters against global state and checks what reaches a command buffer's code
// constants. The setters write frontendWind; R_WindStartBackend copies it to backendWind, and
// R_SetWindShaderConstants writes from that copy into the source state given to it. A change
// therefore shows in the constants only after both calls, in that order. Each test starts from
// R_InitWind and a fresh source state, because the two wind states are globals that outlive a
// test.
class WindTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        R_InitWind();
        // make_unique value-initialises the state; the tests count on constants and versions
        // starting at zero.
        source_ = std::make_unique<GfxCmdBufSourceState>();
    }
    // Puts the globals back so that no direction or angle set here reaches a later test in the
    // same process.
    void TearDown() override { R_InitWind(); }

    // Points into the live state, so a test can also plant a value through it.
    float* Const(int index) { return source_->input.consts[index]; }
    unsigned short Version(int index) const { return source_->constVersions[index]; }

    std::unique_ptr<GfxCmdBufSourceState> source_;
};

TEST_F(WindTest, StartsAlongXWithEveryAngleZeroOnBothSides)
{
    EXPECT_TRUE(wind_init);
    for (const GfxWindState* state : {&frontendWind, &backendWind})
    {
        EXPECT_EQ(state->windDirection[0], 1.0f);
        EXPECT_EQ(state->windDirection[1], 0.0f);
        EXPECT_EQ(state->windDirection[2], 0.0f);
        for (int i = 0; i < WIND_VARIANTS; ++i)
        {
            EXPECT_EQ(state->windSpringAngle[i], 0.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(state->windRustleAngle[i][k], 0.0f);
        }
    }
}

TEST_F(WindTest, TheDirectionIsTheHorizontalPartMadeUnitLength)
{
    struct Case
    {
        float v[3];
        float dir[2];
    };
    // For (3, 4, 12) the horizontal length is 5, giving 3/5 and 4/5; were the 12 counted, the
    // length would be 13 and x about 0.23.
    const Case cases[] = {
        {{3.0f, 4.0f, 12.0f}, {0.6f, 0.8f}}, // tilted: the vertical part goes
        {{0.0f, -2.0f, -5.0f}, {0.0f, -1.0f}},
        {{-10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.v[0] << " " << c.v[1] << " " << c.v[2]);
        R_SetWindDirection(c.v);
        EXPECT_FLOAT_EQ(frontendWind.windDirection[0], c.dir[0]);
        EXPECT_FLOAT_EQ(frontendWind.windDirection[1], c.dir[1]);
        EXPECT_EQ(frontendWind.windDirection[2], 0.0f);
    }
    // The exact reciprocal square root: the same bits as 1 / sqrt on every processor.
    const float v[3] = {1.0f, 2.0f, 7.0f};
    R_SetWindDirection(v);
    // The expected values multiply by a rounded reciprocal, as exact equality needs: dividing 2 by
    // the root directly may round to other bits.
    const float scale = 1.0f / std::sqrt(5.0f);
    EXPECT_EQ(frontendWind.windDirection[0], 1.0f * scale);
    EXPECT_EQ(frontendWind.windDirection[1], 2.0f * scale);
}

TEST_F(WindTest, AWindWithNoHorizontalPartKeepsThePreviousDirection)
{
    // Differs from the initial +x, so keeping the last direction can be told from falling back to
    // the initial one.
    const float east[3] = {0.0f, 5.0f, 0.0f};
    R_SetWindDirection(east);
    // Zero, purely vertical, and a negative zero, which compares equal to zero and so must count
    // as no horizontal part too.
    const float cases[][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 30.0f}, {-0.0f, 0.0f, -1.0f}};
    for (const auto& v : cases)
    {
        R_SetWindDirection(v);
        EXPECT_EQ(frontendWind.windDirection[0], 0.0f);
        EXPECT_EQ(frontendWind.windDirection[1], 1.0f);
        EXPECT_EQ(frontendWind.windDirection[2], 0.0f);
    }
}

TEST_F(WindTest, TheAngleSettersIgnoreVariantSixteenAndAbove)
{
    R_SetVariantWindSpringAngle(15, 0.5f);
    R_SetVariantWindRustleAngle(15, 2, 0.25f);
    // Taken after variant 15, the last valid one, is set, so the comparison below covers those
    // values as well.
    const GfxWindState before = frontendWind;
    // 0xFFFFFFFF would be -1 as a signed number and slip under a signed upper bound.
    for (unsigned int variant : {16u, 17u, 0xFFFFFFFFu})
    {
        R_SetVariantWindSpringAngle(variant, 9.0f);
        R_SetVariantWindRustleAngle(variant, 0, 9.0f);
    }
    EXPECT_EQ(0, std::memcmp(&before, &frontendWind, sizeof(GfxWindState)));
    EXPECT_EQ(frontendWind.windSpringAngle[15], 0.5f);
    EXPECT_EQ(frontendWind.windRustleAngle[15][2], 0.25f);
}

TEST_F(WindTest, TheBackEndDrawsWithTheCopyTakenWhenItStarted)
{
    R_SetVariantWindSpringAngle(3, 0.75f);
    R_WindStartBackend();
    // These changes come after the copy, so the first write below must still show the old
    // direction and 0.75.
    const float north[3] = {0.0f, 1.0f, 0.0f};
    R_SetWindDirection(north);
    R_SetVariantWindSpringAngle(3, -0.75f);
    R_SetWindShaderConstants(source_.get());
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_DIRECTION)[0], 1.0f);
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_VARIANT_0 + 3)[0], 0.75f);
    R_WindStartBackend();
    R_SetWindShaderConstants(source_.get());
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_DIRECTION)[1], 1.0f);
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_VARIANT_0 + 3)[0], -0.75f);
}

TEST_F(WindTest, OnlyChangedConstantsAreWrittenAndBumpTheirVersions)
{
    for (unsigned int i = 0; i < WIND_VARIANTS; ++i)
    {
        // Nonzero even for variant 0, so each variant differs from the zeroed constants and its
        // version must move.
        R_SetVariantWindSpringAngle(i, 0.1f * static_cast<float>(i + 1));
        for (unsigned int k = 0; k < 3; ++k)
            R_SetVariantWindRustleAngle(i, k, static_cast<float>(i * 3 + k));
    }
    const float v[3] = {0.0f, -3.0f, 1.0f};
    R_SetWindDirection(v);
    R_WindStartBackend();
    Const(CONST_SRC_CODE_WIND_DIRECTION)[3] = 7.0f; // the fourth component is not compared
    R_SetWindShaderConstants(source_.get());
    const float* dir = Const(CONST_SRC_CODE_WIND_DIRECTION);
    EXPECT_EQ(dir[0], 0.0f);
    EXPECT_EQ(dir[1], -1.0f);
    EXPECT_EQ(dir[2], 0.0f);
    // The planted 7 is gone: x, y and z decide whether to write, but the write covers all four
    // components.
    EXPECT_EQ(dir[3], 0.0f);
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_DIRECTION), 1);
    for (int i = 0; i < WIND_VARIANTS; ++i)
    {
        // The spring angle comes first, then the three rustle angles: variant 5 holds 0.6, 15, 16,
        // 17.
        const float* c = Const(CONST_SRC_CODE_WIND_VARIANT_0 + i);
        EXPECT_EQ(c[0], 0.1f * static_cast<float>(i + 1));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c[1 + k], static_cast<float>(i * 3 + k));
        EXPECT_EQ(Version(CONST_SRC_CODE_WIND_VARIANT_0 + i), 1);
    }
    // Neighbours of the wind's constants are left alone.
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_DIRECTION - 1), 0);
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_DIRECTION + 1), 0);
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_VARIANT_0 - 1), 0);
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_VARIANT_0 + WIND_VARIANTS), 0);

    // The same values again: no version moves. Then one rustle angle of variant 5 and the direction.
    for (unsigned int i = 0; i < WIND_VARIANTS; ++i)
        R_SetVariantWindSpringAngle(i, 0.1f * static_cast<float>(i + 1));
    // Setting and copying again is not a change; the values are compared with those already in the
    // constants.
    R_SetWindDirection(v);
    R_WindStartBackend();
    R_SetWindShaderConstants(source_.get());
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_DIRECTION), 1);
    for (int i = 0; i < WIND_VARIANTS; ++i)
        EXPECT_EQ(Version(CONST_SRC_CODE_WIND_VARIANT_0 + i), 1);

    // Only one rustle angle moves, from 16 to -2, with the spring angle unchanged, so the
    // comparison must cover more than the first component.
    R_SetVariantWindRustleAngle(5, 1, -2.0f);
    const float w[3] = {2.0f, 0.0f, 0.0f};
    R_SetWindDirection(w);
    R_WindStartBackend();
    R_SetWindShaderConstants(source_.get());
    EXPECT_EQ(Version(CONST_SRC_CODE_WIND_DIRECTION), 2);
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_DIRECTION)[0], 1.0f);
    for (int i = 0; i < WIND_VARIANTS; ++i)
        EXPECT_EQ(Version(CONST_SRC_CODE_WIND_VARIANT_0 + i), i == 5 ? 2 : 1) << i;
    // Rustle angle 1 sits at component 2, after the spring angle.
    EXPECT_EQ(Const(CONST_SRC_CODE_WIND_VARIANT_0 + 5)[2], -2.0f);
}
} // namespace
