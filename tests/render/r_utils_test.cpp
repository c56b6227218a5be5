// The renderer's utilities: the name hash, the colour bytes, the sphere test and the clear colour.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Runs four separate renderer helpers over tables of inputs and expected results: the name hash,
// the colour conversion, the sphere test and the clear colour. The first three are called with
// nothing but their arguments. The clear colour also depends on dvars and on the current fog in
// the global rg, so RClearColorTest resets rg around each test and every case sets the clear mode,
// developer level and fog before the call.
TEST(RHashStringTest, CaseBlindWithTheFoldedByteSignExtended)
{
    const struct
    {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0u},
        {"A", 0x61u},
        {"a", 0x61u},
        {"Foo", 0x1b606u},
        {"fOO", 0x1b606u},
        // Bytes from 0x80 on fold to negative values that fill the high bits.
        {"\xc1", 0xffffffe1u},
        {"a\xc1"
         "b",
         0xfffe5f02u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R_HashString(c.text), c.hash) << '"' << c.text << '"';
}

TEST(RConvertColorToBytesTest, ChannelsRoundAndClampAndNullIsOpaqueWhite)
{
    // NaN has to come out as 0, the lower end of the clamp.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and so
    // 64, 0.002 gives 0.51 and so 1. The clamp must come before the conversion to an integer,
    // since converting 1e30 directly is undefined.
    const struct
    {
        float color[4];
        unsigned char bytes[4];
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 2.0f}, {255, 128, 0, 255}},
        // The team colours' channels.
        {{1.2f, -0.1f, 0.5f, 1.0f}, {255, 0, 128, 255}},
        {{0.25f, 0.75f, 1e30f, -1e30f}, {64, 191, 255, 0}},
        {{nan, 0.001f, 0.002f, 0.999f}, {0, 0, 1, 255}},
    };
    for (const auto& c : cases)
    {
        unsigned char out[4] = {};
        R_ConvertColorToBytes(c.color, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << "channel " << i << " of " << c.color[i];
    }
    // Starts at zero, so each 255 found below must have been written by the call.
    unsigned char out[4] = {};
    R_ConvertColorToBytes(nullptr, out);
    for (unsigned char byte : out)
        EXPECT_EQ(byte, 255);
}

TEST(RCullPointAndRadiusTest, OnlyASphereWhollyBehindAPlaneIsCulled)
{
    // x >= 0 in front, then y <= 10 in front.
    const DpvsPlane planes[2] = {{{1.0f, 0.0f, 0.0f, 0.0f}, {}, 0}, {{0.0f, -1.0f, 0.0f, 10.0f}, {}, 0}};
    // A sphere is culled when its centre's signed distance to a plane is below minus the radius.
    // For y = 13 the second plane gives 10 - 13 = -3, below -2, so it is culled; with a count of 1
    // that plane is not consulted. A count of zero or less culls nothing.
    const struct
    {
        float point[3];
        float radius;
        int planeCount;
        bool culled;
    } cases[] = {
        {{-2.0f, 0.0f, 0.0f}, 2.0f, 2, false}, // touching the first plane from behind
        {{-2.5f, 0.0f, 0.0f}, 2.0f, 2, true},     {{5.0f, 0.0f, 0.0f}, 1.0f, 2, false},
        {{5.0f, 13.0f, 0.0f}, 2.0f, 2, true}, // behind the second plane only
        {{5.0f, 13.0f, 0.0f}, 2.0f, 1, false},    {{-100.0f, 0.0f, 0.0f}, 1.0f, 0, false},
        {{-100.0f, 0.0f, 0.0f}, 1.0f, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R_CullPointAndRadius(c.point, c.radius, planes, c.planeCount), c.culled)
            << c.point[0] << " " << c.point[1] << " radius " << c.radius << " planes " << c.planeCount;
}

class RClearColorTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        rg = {};
        R_RegisterDvars();
        Dvar_SetColor(r_clearColor, 1.0f, 0.2f, 0.0f, 0.4f);
    }
    void TearDown() override
    {
        rg = {};
        DvarTest::TearDown();
    }
};

TEST_F(RClearColorTest, TheClearSettingChoosesWhetherAndToWhatTheFrameIsCleared)
{
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The alpha of 0.4 in the setting is not passed on: a cleared frame gets alpha 1. The green of
    // 0.2 is 51 of 255.
    const float setting[4] = {1.0f, 51 / 255.0f, 0.0f, 1.0f};
    // The fog's bytes are stored blue first, so red comes from array[2]. Its alpha byte of 0x10 is
    // ignored as well.
    const float fogColor[4] = {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 1.0f};
    const struct
    {
        const char* clear;
        int developer;
        float fogDensity;
        bool cleared;
        const float* color;
    } cases[] = {
        {"never", 1, 0.01f, false, none},           {"dev-only blink", 0, 0.0f, false, none},
        {"dev-only blink", 1, 0.0f, true, setting}, {"blink", 0, 0.0f, true, setting},
        {"steady", 0, 0.01f, true, setting},        {"fog color", 0, 0.0f, true, setting}, // no fog active
        {"fog color", 0, 0.01f, true, fogColor},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFromString(r_clear, c.clear);
        Dvar_SetInt(r_developer, c.developer);
        GfxFog& fog = rg.fogSettings[GFX_FOG_SLOT_CURRENT];
        fog.density = c.fogDensity;
        fog.color.array[0] = 0x33; // blue
        fog.color.array[1] = 0x66; // green
        fog.color.array[2] = 0x99; // red
        fog.color.array[3] = 0x10;
        // Values no case expects, so all four channels must be written even when the call returns
        // false.
        float color[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_EQ(R_GetClearColor(color), c.cleared) << c.clear;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.color[i])
                << c.clear << " developer " << c.developer << " channel " << i;
    }
}
} // namespace
