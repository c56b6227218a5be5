// The fog slots: the server's fog, the switch and its fade, the frame's blend of the fade by scene time,
// and the 144-byte big-endian save form through a memory file.
#include "core/memfile.h"
#include "render/r_fog.h"
#include "render/r_init.h"
#include "render/r_view.h"
#include "render/render.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Takes the colour in storage order, blue, green, red, alpha, which is the reverse of the red,
// green, blue order in the R_SetFogFromServer calls below. Swapping the two orders would still
// compile.
GfxFog Fog(int startTime, int finishTime, uint8_t b, uint8_t g, uint8_t r, uint8_t a, float fogStart,
           float density, float heightDensity, float baseHeight)
{
    GfxFog fog{};
    fog.startTime = startTime;
    fog.finishTime = finishTime;
    fog.color.array[0] = b;
    fog.color.array[1] = g;
    fog.color.array[2] = r;
    fog.color.array[3] = a;
    fog.fogStart = fogStart;
    fog.density = density;
    fog.heightDensity = heightDensity;
    fog.baseHeight = baseHeight;
    return fog;
}

// Compares field by field, so a failure names the case and the differing colour byte. The float
// checks allow a few units in the last place and treat 0.0 and -0.0 as equal, so a test that needs
// exact bits must compare saved bytes instead.
void ExpectFog(const GfxFog& got, const GfxFog& want, const char* what)
{
    EXPECT_EQ(got.startTime, want.startTime) << what;
    EXPECT_EQ(got.finishTime, want.finishTime) << what;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.color.array[i], want.color.array[i]) << what << ": colour byte " << i;
    EXPECT_FLOAT_EQ(got.fogStart, want.fogStart) << what;
    EXPECT_FLOAT_EQ(got.density, want.density) << what;
    EXPECT_FLOAT_EQ(got.heightDensity, want.heightDensity) << what;
    EXPECT_FLOAT_EQ(got.baseHeight, want.baseHeight) << what;
}

// The fog that R_SetFogFromServer(100, 255, 128, 0, 0.04, 0.5, -20) leaves in a cleared slot 1.
// The tests use it as the expected result of that call, so the two must change together.
const GfxFog kServerFog = Fog(0, 0, 0, 128, 255, 255, 100.0f, 0.04f, 0.5f, -20.0f);
// Differs from kServerFog in every field except alpha, so a mix-up between slots shows in the
// comparison.
const GfxFog kShownFog = Fog(1000, 3000, 10, 20, 30, 255, 50.0f, 0.02f, 0.25f, 8.0f);

class FogTest : public EngineTest
{
  protected:
    TestScene scene_;
    void SetUp() override
    {
        EngineTest::SetUp();
        // The fog code writes through this global, so it is pointed at a frame the fixture owns
        // and the old pointer is kept for TearDown.
        savedFrame_ = frontEndDataOut;
        frame_ = std::make_unique<GfxBackEndData>();
        frontEndDataOut = frame_.get();
        R_ClearFogs();
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, because frame_ frees its memory then and
        // the global would be left dangling.
        frontEndDataOut = savedFrame_;
        R_ClearFogs();
        EngineTest::TearDown();
    }

    // One frame's fog at a scene time, before any view of the frame is rendered.
    static void FrameAt(int time)
    {
        R_GetSceneDef()->time = time;
        // With a view already counted, R_UpdateFrameFog would skip the blend and slot 2 would keep
        // its old value.
        frontEndDataOut->viewInfoCount = 0;
        R_UpdateFrameFog();
    }

    GfxBackEndData* savedFrame_ = nullptr;
    std::unique_ptr<GfxBackEndData> frame_;
};

TEST_F(FogTest, ServerFogStoresItsColourBlueFirstWithFullAlphaAndKeepsItsTimes)
{
    // Non-zero times are planted first, since zeros could not show whether the server call leaves
    // them alone.
    rg.fogSettings[GFX_FOG_SLOT_SERVER].startTime = 11;
    rg.fogSettings[GFX_FOG_SLOT_SERVER].finishTime = 22;
    R_SetFogFromServer(100.0f, 255, 128, 0, 0.04f, 0.5f, -20.0f);
    GfxFog want = kServerFog;
    want.startTime = 11;
    want.finishTime = 22;
    ExpectFog(rg.fogSettings[GFX_FOG_SLOT_SERVER], want, "slot 1");
    for (int slot : {0, 2, 3, 4})
        ExpectFog(rg.fogSettings[slot], GfxFog{}, "other slots");

    // A non-zero index gives the clear something to reset.
    rg.fogIndex = 3;
    R_ClearFogs();
    EXPECT_EQ(rg.fogIndex, 0);
    for (const GfxFog& fog : rg.fogSettings)
        ExpectFog(fog, GfxFog{}, "after the clear");
}

TEST_F(FogTest, SwitchStartsTheFadeFromTheShownFogOrShowsTheNewFogAtOnce)
{
    const GfxFog none{};
    // A non-zero transition makes slot 4 a copy of the chosen slot with new times: start 5000 and
    // transition 2000 give 5000 and 7000. A zero transition copies the slot with the times it
    // already has. Index 0 picks the empty slot, so the fade runs towards nothing.
    const struct
    {
        const char* what;
        GfxFog current; // slot 2 before the switch
        int index;
        int startTime;
        int transitionTime;
        GfxFog from; // slots 3 and 4 after it
        GfxFog to;
    } cases[] = {
        // Nothing shown: no fade in from nothing, the target's times are zero.
        {"first fog with a fade", none, 1, 5000, 2000, kServerFog, kServerFog},
        {"first fog at once", none, 1, 5000, 0, kServerFog, kServerFog},
        {"fog to fog with a fade", kShownFog, 1, 5000, 2000, kShownFog,
         Fog(5000, 7000, 0, 128, 255, 255, 100, 0.04f, 0.5f, -20)},
        {"fog to fog at once", kShownFog, 1, 5000, 0, kShownFog, kServerFog},
        {"fog off with a fade", kShownFog, 0, 5000, 1500, kShownFog, Fog(5000, 6500, 0, 0, 0, 0, 0, 0, 0, 0)},
        {"fog off at once", kShownFog, 0, 5000, 0, kShownFog, none},
        // A start late on the scene clock wraps as the clock does.
        {"finish past the clock's end", kShownFog, 1, 0x7fffff00, 0x200, kShownFog,
         Fog(0x7fffff00, int(0x80000100u), 0, 128, 255, 255, 100, 0.04f, 0.5f, -20)},
    };
    for (const auto& c : cases)
    {
        R_ClearFogs();
        // The clear wiped slot 1 too, so the source fog is put back for every case before the
        // switch reads it.
        rg.fogSettings[GFX_FOG_SLOT_SERVER] = kServerFog;
        rg.fogSettings[GFX_FOG_SLOT_CURRENT] = c.current;
        R_SwitchFog(c.index, c.startTime, c.transitionTime);
        EXPECT_EQ(rg.fogIndex, c.index) << c.what;
        ExpectFog(rg.fogSettings[GFX_FOG_SLOT_FROM], c.from, c.what);
        ExpectFog(rg.fogSettings[GFX_FOG_SLOT_TO], c.to, c.what);
        // A switch only prepares slots 3 and 4. What is shown in slot 2 stays as it was until the
        // next frame's blend.
        ExpectFog(rg.fogSettings[GFX_FOG_SLOT_CURRENT], c.current, c.what);
        ExpectFog(rg.fogSettings[GFX_FOG_SLOT_SERVER], kServerFog, c.what);
    }
}

// Only five slots exist: an index outside them selects nothing and copies nothing.
TEST_F(FogTest, SwitchRefusesASlotOutsideTheFive)
{
    // Covers the first index past the end, the next one, a negative one and one far out of range.
    for (int index : {5, 6, -1, 1 << 20})
    {
        R_ClearFogs();
        rg.fogSettings[GFX_FOG_SLOT_SERVER] = kServerFog;
        rg.fogSettings[GFX_FOG_SLOT_CURRENT] = kShownFog;
        // A valid switch first gives the index and slots 3 and 4 known contents, so a refused
        // switch that reset or refilled them would be noticed.
        R_SwitchFog(1, 100, 0);
        GfxFog before[GFX_FOG_SLOT_COUNT];
        std::memcpy(before, rg.fogSettings, sizeof(before));
        R_SwitchFog(index, 5000, 2000);
        EXPECT_EQ(rg.fogIndex, 1) << index;
        for (int slot = 0; slot < GFX_FOG_SLOT_COUNT; ++slot)
            ExpectFog(rg.fogSettings[slot], before[slot], "refused switch");
    }
}

TEST_F(FogTest, LerpByteTruncatesTowardZero)
{
    // From 200 to 100 at 0.333 the exact value is 166.7, so 166 tells truncation from rounding.
    // The cases with fractions 0 and 1 check that both ends are hit exactly.
    const struct
    {
        unsigned char from, to;
        float frac;
        unsigned char want;
    } cases[] = {
        {100, 200, 0.5f, 150}, {200, 100, 0.333f, 166}, {0, 255, 1.0f, 255},
        {255, 0, 1.0f, 0},     {255, 0, 0.0f, 255},     {7, 7, 0.9f, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LerpByte(c.from, c.to, c.frac), c.want) << int(c.from) << " " << int(c.to) << " " << c.frac;
}

TEST_F(FogTest, FrameFogBlendsTheFadeByTheSceneTime)
{
    // The times 1 and 2 must not turn up in any result: a blend takes only colour and fog values
    // from slot 3, while the fade's clock comes from slot 4.
    const GfxFog from = Fog(1, 2, 20, 100, 200, 0, 100.0f, 0.01f, 0.0f, -10.0f);
    const GfxFog to = Fog(10000, 12000, 200, 200, 100, 255, 300.0f, 0.05f, 1.0f, 30.0f);
    // A blend leaves the times of slot 2 alone, so 77 and 88 survive it. From the finish on, slot
    // 4 is copied whole and its own times replace them.
    const GfxFog stale = Fog(77, 88, 1, 2, 3, 4, 1.0f, 0.5f, 2.0f, 3.0f); // slot 2 before the frame
    // At 11000 the fraction is (11000 - 10000) / 2000 = 0.5, so blue is 20 + 90 = 110 and alpha is
    // 127.5, cut to 127. At 10500 it is 0.25, and alpha 63.75 becomes 63.
    const struct
    {
        const char* what;
        int time;
        GfxFog want; // slot 2 after the frame
    } cases[] = {
        {"halfway", 11000, Fog(77, 88, 110, 150, 150, 127, 200.0f, 0.03f, 0.5f, 10.0f)},
        {"a quarter", 10500, Fog(77, 88, 65, 125, 175, 63, 150.0f, 0.02f, 0.25f, 0.0f)},
        {"at the start", 10000, Fog(77, 88, 20, 100, 200, 0, 100.0f, 0.01f, 0.0f, -10.0f)},
        // Before its start a fade shows its starting fog, never densities below it.
        {"before the start", 9000, Fog(77, 88, 20, 100, 200, 0, 100.0f, 0.01f, 0.0f, -10.0f)},
        {"long before", -50000, Fog(77, 88, 20, 100, 200, 0, 100.0f, 0.01f, 0.0f, -10.0f)},
        {"at the finish", 12000, to},
        {"after", 60000, to},
    };
    for (const auto& c : cases)
    {
        rg.fogSettings[GFX_FOG_SLOT_FROM] = from;
        rg.fogSettings[GFX_FOG_SLOT_TO] = to;
        rg.fogSettings[GFX_FOG_SLOT_CURRENT] = stale;
        // Any index but 0 would do here; with 0 the frame's own copy would be empty and the second
        // check below would fail.
        rg.fogIndex = 1;
        FrameAt(c.time);
        ExpectFog(rg.fogSettings[GFX_FOG_SLOT_CURRENT], c.want, c.what);
        ExpectFog(frontEndDataOut->fogSettings, c.want, c.what);
    }
}

TEST_F(FogTest, FrameFogIsNoneWhileSlotZeroIsSelectedAndStaysOnceAViewIsRendered)
{
    const GfxFog to = Fog(10000, 12000, 200, 200, 100, 255, 300.0f, 0.05f, 1.0f, 30.0f);
    rg.fogSettings[GFX_FOG_SLOT_FROM] = kShownFog;
    rg.fogSettings[GFX_FOG_SLOT_TO] = to;
    rg.fogIndex = 0;
    // The frame starts with a visible fog, so the empty result below must have been written by the
    // call and not merely left over.
    frontEndDataOut->fogSettings = kShownFog;
    FrameAt(20000);
    ExpectFog(rg.fogSettings[GFX_FOG_SLOT_CURRENT], to, "slot 2 still follows the fade");
    ExpectFog(frontEndDataOut->fogSettings, GfxFog{}, "no fog with index 0");

    // After the frame's view a call neither advances the fade nor hides the fog.
    rg.fogIndex = 4;
    rg.fogSettings[GFX_FOG_SLOT_CURRENT] = kShownFog;
    // This time lies halfway through the fade in slot 4, so a blend that still ran would change
    // slot 2.
    R_GetSceneDef()->time = 11000;
    frontEndDataOut->viewInfoCount = 1;
    R_UpdateFrameFog();
    ExpectFog(rg.fogSettings[GFX_FOG_SLOT_CURRENT], kShownFog, "after the view");
    // The earlier call left the frame's fog empty, so this match shows that slot 2 is still copied
    // to the frame when the blend is skipped. It also shows that index 4 does not make the frame
    // take slot 4 directly.
    ExpectFog(frontEndDataOut->fogSettings, kShownFog, "after the view");
}

TEST_F(FogTest, SwitchesAndFramesShowTheServersFogAtOnceThenFadeToTheNext)
{
    // The first fog, with a fade, shows at full strength from the next frame.
    R_SetFogFromServer(100.0f, 255, 128, 0, 0.04f, 0.5f, -20.0f);
    // Slot 2 is empty here, so the fade is dropped and slot 4 gets zero times. At 5016 that finish
    // is long past and slot 4 is copied whole.
    R_SwitchFog(1, 5000, 2000);
    FrameAt(5016);
    ExpectFog(frontEndDataOut->fogSettings, kServerFog, "first fog");

    // Off, fading: no fog from the next frame on, while slot 2 fades towards nothing.
    R_SwitchFog(0, 6000, 1000);
    FrameAt(6500);
    ExpectFog(frontEndDataOut->fogSettings, GfxFog{}, "fog off");
    // Half of kServerFog, with 255 / 2 cut to 127. The times stay 0 because the blend does not
    // write them.
    const GfxFog half = Fog(0, 0, 0, 64, 127, 127, 50.0f, 0.02f, 0.25f, -10.0f);
    ExpectFog(rg.fogSettings[GFX_FOG_SLOT_CURRENT], half, "half faded");

    // Back on before the fade ends: the fade starts from the partly faded fog.
    R_SwitchFog(1, 6500, 1000);
    ExpectFog(rg.fogSettings[GFX_FOG_SLOT_FROM], half, "restart");
    FrameAt(7000);
    // Halfway from the half-faded fog to the server's: green is 64 + 32 = 96, red is 127 + 64 =
    // 191 and the start distance is 50 + 25 = 75.
    ExpectFog(frontEndDataOut->fogSettings, Fog(0, 0, 0, 96, 191, 191, 75.0f, 0.03f, 0.375f, -15.0f),
              "on again");
    FrameAt(7500);
    GfxFog done = kServerFog;
    // At the finish slot 4 is copied whole, so the times of the second switch appear in the frame
    // for the first time.
    done.startTime = 6500;
    done.finishTime = 7500;
    ExpectFog(frontEndDataOut->fogSettings, done, "faded in");
}

// ---- the save form ----------------------------------------------------------------------------------------

class FogArchiveTest : public FogTest
{
  protected:
    void SetUp() override
    {
        FogTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        // If this assertion fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_ = std::make_unique<MemoryFile>();
        file_->filename = "fog.svg";
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the save buffer goes before the memory pools are reset, and the
        // base fixture comes last.
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        FogTest::TearDown();
    }

    // The fog state written through the memory file, as its decoded bytes.
    Bytes Save()
    {
        MemFile_InitForWriting(file_.get(), false, true, false);
        // The same function saves and restores; the mode the memory file was last opened in
        // decides which.
        R_ArchiveFogState(file_.get());
        MemFile_StartSegment(file_.get(), -1);
        MemFile_InitForReading(file_.get(), false, false);
        Bytes out(GFX_FOG_ARCHIVE_BYTES);
        MemFile_ReadData(file_.get(), GFX_FOG_ARCHIVE_BYTES, out.data());
        return out;
    }
    void Restore()
    {
        // Reads back what the last Save left in file_, so a test must call Save first.
        MemFile_InitForReading(file_.get(), false, false);
        R_ArchiveFogState(file_.get());
    }

    std::unique_ptr<MemoryFile> file_;
};

// Appends each word with its highest byte first, whatever the host's byte order: 0x0080ffff
// becomes 00 80 ff ff.
void PutWords(Bytes* out, std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            out->push_back(uint8_t(w >> shift));
}

TEST_F(FogArchiveTest, SaveFormIsTheSlotsFieldByFieldBigEndianThenTheIndex)
{
    rg.fogSettings[1] = Fog(0, 0, 0x00, 0x80, 0xff, 0xff, 100.0f, 0.5f, 1.0f, -2.0f);
    // Values chosen to expose encoding slips: a negative time, a time and a colour whose bytes all
    // differ, and -0.0, whose sign bit must survive as 0x80000000.
    rg.fogSettings[2] = Fog(-1, 0x12345678, 1, 2, 3, 4, 0.25f, 0.0f, -0.0f, 1024.0f);
    rg.fogSettings[4] = Fog(10000, 12000, 0xa0, 0xb0, 0xc0, 0xd0, -100.0f, 2.0f, 0.125f, 3.0f);
    rg.fogIndex = 4;

    Bytes golden;
    // Slots 0 and 3 were left clear but still take their full seven words, so the later slots keep
    // fixed offsets.
    PutWords(&golden, {0, 0, 0, 0, 0, 0, 0});
    PutWords(&golden, {0, 0, 0x0080ffffu, 0x42c80000u, 0x3f000000u, 0x3f800000u, 0xc0000000u});
    PutWords(&golden, {0xffffffffu, 0x12345678u, 0x01020304u, 0x3e800000u, 0, 0x80000000u, 0x44800000u});
    PutWords(&golden, {0, 0, 0, 0, 0, 0, 0});
    PutWords(&golden, {10000, 12000, 0xa0b0c0d0u, 0xc2c80000u, 0x40000000u, 0x3e000000u, 0x40400000u});
    PutWords(&golden, {4});
    // Five slots of seven 4-byte words make 140 bytes, and the index adds 4. This checks the
    // expected table itself before it is compared.
    ASSERT_EQ(golden.size(), 144u);
    EXPECT_EQ(Save(), golden);
}

TEST_F(FogArchiveTest, RestoringASaveMadeDuringAFadeContinuesItByTheSceneTime)
{
    // Without a shown fog the switch would skip the fade and there would be nothing to resume.
    rg.fogSettings[GFX_FOG_SLOT_CURRENT] = kShownFog;
    R_SetFogFromServer(100.0f, 255, 128, 0, 0.04f, 0.5f, -20.0f);
    R_SwitchFog(1, 10000, 2000);
    FrameAt(10500);
    GfxFog saved[GFX_FOG_SLOT_COUNT];
    std::memcpy(saved, rg.fogSettings, sizeof(saved));
    const Bytes bytes = Save();

    R_ClearFogs();
    // Slot 1 gets a different fog so that the restore has to overwrite it, not just fill cleared
    // slots.
    rg.fogSettings[GFX_FOG_SLOT_SERVER] = kShownFog;
    Restore();
    EXPECT_EQ(rg.fogIndex, 1);
    for (int slot = 0; slot < GFX_FOG_SLOT_COUNT; ++slot)
        ExpectFog(rg.fogSettings[slot], saved[slot], "restored slot");
    // Saving again compares exact bits, which the tolerant float checks above cannot do.
    EXPECT_EQ(Save(), bytes);

    // The blend works from slots 3 and 4, not from the shown fog, so it resumes correctly from the
    // restored state: red is 30 + 112.5, cut to 142, and the base height is 8 - 14 = -6. The scene
    // time is not part of the save and has to be set separately.
    FrameAt(11000);
    ExpectFog(frontEndDataOut->fogSettings, Fog(1000, 3000, 5, 74, 142, 255, 75.0f, 0.03f, 0.375f, -6.0f),
              "halfway after the restore");
}
} // namespace
