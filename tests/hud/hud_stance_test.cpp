// The stance icon with its flash and compass offset, the stance hint prints, the prone-blocked warning,
// and the sprint meter's colour, fill and backing.
#include "client/cl_bindings.h"
#include "hud/hud_player_fixture.h"

namespace
{
// Each test sets player and client state by hand, draws one HUD piece, and checks the logged
// pictures, the traced texts and the times or colours written back. StanceTest covers the icon,
// its hints and the prone warning, and SprintTest the meter and its backing. The stance drawer
// notices changes itself by comparing the player with cg().lastStance, so steps within a test
// build on each other and their order matters. Fade times are set relative to cg().time, never to
// a real clock.
class StanceTest : public PlayerHudTest
{
  protected:
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        // The slot order matters: 0 to 2 are the stances, 3 is the flash laid over them and 4
        // replaces the standing icon in deep water.
        const char* const names[5] = {"stance_stand", "stance_crouch", "stance_prone", "stance_flash",
                                      "stance_swim"};
        for (int i = 0; i < 5; ++i)
            cgMedia.stanceMaterials[i] = Material_RegisterHandle(names[i], 7);
        // A fade time equal to now means just shown, so the icon starts at full alpha.
        cg().stanceFadeTime = cg().time;
        cg().lastStanceChangeTime = cg().time - 5000; // long settled
    }
    void TearDown() override
    {
        // cgMedia outlives a test, so the slots are emptied rather than left pointing at this
        // test's materials.
        for (Material*& material : cgMedia.stanceMaterials)
            material = nullptr;
        for (const char* key : {"BUTTON_A", "BUTTON_B"})
            Key_SetBinding(0, Key_StringToKeynum(key), "", 0, false);
        PlayerHudTest::TearDown();
    }
    std::vector<std::string> Draw(float* color)
    {
        // The drawer writes its final alpha back into color, which is why most steps pass a fresh
        // array.
        CG_DrawPlayerStance(0, &rect_, color, nullptr, 0.3f, 0);
        return TakeDrawLog();
    }
};

TEST_F(StanceTest, AStanceChangeFlashesTheIconForASecond)
{
    float color[4] = {1, 1, 1, 1};
    auto log = Draw(color);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "pic 100 200 50 10 0 0 1 1 rgba(255 255 255 255) material=stance_stand");

    ps().pm_flags |= 0x1; // prone
    float prone[4] = {1, 1, 1, 1};
    log = Draw(prone);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "pic 100 200 50 10 0 0 1 1 rgba(255 255 255 255) material=stance_prone");
    // The flash starts at 0.8 alpha (204 of 255) and falls in a straight line over 1000 ms: 0.4,
    // or 102, after 500 ms, and no second picture at exactly 1000.
    EXPECT_EQ(log[1], "pic 100 200 50 10 0 0 1 1 rgba(255 255 255 204) material=stance_flash");
    EXPECT_EQ(cg().lastStanceChangeTime, cg().time);

    cg().time += 500;
    float later[4] = {1, 1, 1, 1};
    log = Draw(later);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("rgba(255 255 255 102)"), std::string::npos) << log[1];
    cg().time += 500;
    float done[4] = {1, 1, 1, 1};
    EXPECT_EQ(Draw(done).size(), 1u);
}

TEST_F(StanceTest, TheIconFollowsStanceWaterAndCompassSize)
{
    ps().waterlevel = 3;
    // Matches the player's standing flags, so no change is noticed here.
    cg().lastStance = 0;
    float color[4] = {1, 1, 1, 1};
    auto log = Draw(color);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("material=stance_swim"), std::string::npos);

    // The water level is still 3, so this shows that crouching wins over the swim icon.
    ps().pm_flags |= 0x2;
    cg().lastStance = 0x2;
    float crouch[4] = {1, 1, 1, 1};
    log = Draw(crouch);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("material=stance_crouch"), std::string::npos);

    Dvar_SetFloatByName("compassSize", 1.5f);
    // Only x moves, by 35 from 100 to 135; y and the size stay as the rectangle gives them.
    cgsArray[0].compassWidth = 100.0f;
    float moved[4] = {1, 1, 1, 1};
    log = Draw(moved);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("pic 135 200 50 10", 0), 0u) << log[0];
}

TEST_F(StanceTest, TheIconIsHiddenByItsSwitchAVehicleAndTheFade)
{
    float color[4] = {1, 1, 1, 1};
    // Half the fading time is left, so alpha is 0.5 * 255 = 127.5, logged as 128. At 1700 ms
    // nothing is drawn at all.
    cg().stanceFadeTime = cg().time - 1350; // 350 of the 700 fading ms left
    auto log = Draw(color);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("rgba(255 255 255 128)"), std::string::npos) << log[0];
    cg().stanceFadeTime = cg().time - 1700;
    EXPECT_TRUE(Draw(color).empty());
    // The fade is reset first so that only the vehicle flag can hide the icon.
    cg().stanceFadeTime = cg().time;
    ps().eFlags |= 0x4000;
    EXPECT_TRUE(Draw(color).empty());
    ps().eFlags = 0;
    Set("hud_showStance", "0");
    ps().pm_flags = 0x1; // unseen while hidden: the change is not taken
    EXPECT_TRUE(Draw(color).empty());
    EXPECT_EQ(cg().lastStance, 0);
}

TEST_F(StanceTest, HintPrintsNameTheBoundButtonsForThreeSeconds)
{
    Set("cg_hudStanceHintPrints", "1");
    Key_SetBinding(0, Key_StringToKeynum("BUTTON_A"), "raisestance", 0, false);
    Key_SetBinding(0, Key_StringToKeynum("BUTTON_B"), "lowerstance", 0, false);
    // Differs from the stance last drawn, and that change is what starts the hints' time.
    ps().pm_flags = 0x2; // crouched: stand and prone lines
    float color[4] = {1, 1, 1, 1};
    Com_ClearCallTrace();
    Draw(color);
    // two lines leave y at the rectangle's middle less 1.5 (203.5, drawn at the whole pixel 204);
    // font-less text has no height
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"PLATFORM_STANCEHINT_STAND 150 204",
                                                     "PLATFORM_STANCEHINT_PRONE 150 205"}));
    ps().pm_flags = 0; // standing: only the crouch line, moved down half a line
    cg().time += 100;
    float again[4] = {1, 1, 1, 1};
    Draw(again);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"PLATFORM_STANCEHINT_CROUCH 150 204"}));
    // Exactly 3000 ms after the change to standing was drawn, so the limit itself already counts
    // as over.
    cg().time += 3000;
    float late[4] = {1, 1, 1, 1};
    Draw(late);
    EXPECT_TRUE(TakeTexts().empty());
}

TEST_F(StanceTest, ABlockedProneThrobsItsWarningForOneAndAHalfSeconds)
{
    ps().pm_flags = 0x1000;
    float color[4] = {1, 1, 1, 1};
    Com_ClearCallTrace();
    Draw(color);
    EXPECT_EQ(cg().proneBlockedEndTime, cg().time + 1500);
    // centred across the safe area and 260 above its bottom: (-0, -260) lands at (320, 220)
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"CGAME_PRONE_BLOCKED 320 220"}));
    // The angle is the time left times 0.36 degrees per ms: 1500 ms gives 540 degrees and alpha 0,
    // and 1250 ms gives 450 degrees and alpha 1.
    EXPECT_NEAR(color[3], 0.0f, 1e-5f); // |sin 540 degrees|

    // With the flag gone the end time is not renewed; the warning lives on from the stored one,
    // and the weapon now picks its text.
    ps().pm_flags = 0;
    ps().weapon = W_RIFLE;
    defs_[W_RIFLE].blocksProne = 1;
    cg().time += 250; // |sin 450 degrees|
    float mid[4] = {1, 1, 1, 1};
    Draw(mid);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"CGAME_PRONE_BLOCKED_WEAPON 320 220"}));
    EXPECT_NEAR(mid[3], 1.0f, 1e-5f);
    // 250 + 1250 reaches the full 1500 ms, where the text stops.
    cg().time += 1250;
    float done[4] = {1, 1, 1, 1};
    Draw(done);
    EXPECT_TRUE(TakeTexts().empty());
}

class SprintTest : public PlayerHudTest
{
  protected:
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        BG_RegisterDvars();
        cg().sprintFadeTime = cg().time;
        ps().weapon = W_RIFLE;
        // 2 s of the 4 s left, not sprinting
        ps().sprintState.sprintStartMaxLength = 4000;
        ps().sprintState.lastSprintStart = cg().time - 2000;
        // Ending the sprint at this very moment leaves no rest time that could refill the 2 s
        // used.
        ps().sprintState.lastSprintEnd = cg().time;
        // The meter test passes a null material and expects this one in its place.
        cgMedia.whiteMaterial = white_;
    }
    void TearDown() override
    {
        cgMedia.whiteMaterial = nullptr;
        PlayerHudTest::TearDown();
    }
};

TEST_F(SprintTest, TheColourRunsFromEmptyToFull)
{
    // Zeroed on purpose: with sprint left to show, all four channels come from the function and
    // none from the caller.
    float color[4] = {};
    CG_CalcPlayerSprintColor(&cg(), &ps(), color);
    EXPECT_FLOAT_EQ(color[0], 0.75f);
    EXPECT_FLOAT_EQ(color[1], 0.65f);
    EXPECT_FLOAT_EQ(color[2], 0.5f);
    EXPECT_FLOAT_EQ(color[3], 0.8f);

    ps().sprintState.lastSprintStart = cg().time - 4000; // spent
    CG_CalcPlayerSprintColor(&cg(), &ps(), color);
    EXPECT_FLOAT_EQ(color[0], 0.8f);
    EXPECT_FLOAT_EQ(color[1], 0.1f);
    EXPECT_FLOAT_EQ(color[3], 0.2f);

    ps().pm_type = PM_DEAD; // the full colour, alpha kept
    // The 0.5 going in must come out again, since for a dead player only the colour is replaced.
    float dead[4] = {0, 0, 0, 0.5f};
    CG_CalcPlayerSprintColor(&cg(), &ps(), dead);
    EXPECT_FLOAT_EQ(dead[0], 0.8f);
    EXPECT_FLOAT_EQ(dead[3], 0.5f);
}

TEST_F(SprintTest, TheMeterFillsByTheSprintLeftAndFades)
{
    float color[4] = {1, 1, 1, 1};
    CG_DrawPlayerSprintMeter(0, &rect_, nullptr, color);
    auto log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    // Half the sprint left halves both the width (50 to 25) and the texture's right edge (1 to
    // 0.5), so the picture is cut off, not squeezed. The caller's white is replaced by the
    // computed colour, whose 0.8 alpha logs as 204.
    EXPECT_EQ(log[0], "pic 100 200 25 10 0 0 0.5 1 rgba(191 166 128 204) material=white");

    cg().sprintFadeTime = cg().time - 1350;
    float back[4] = {0.1f, 0.2f, 0.3f, 0.8f};
    CG_DrawPlayerSprintBack(0, &rect_, white_, back);
    log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    // The backing keeps its full width whatever sprint is left, and its own colour; only alpha
    // fades, 0.8 * 0.5 = 0.4, or 102.
    EXPECT_EQ(log[0], "pic 100 200 50 10 0 0 1 1 rgba(26 51 77 102) material=white");

    // At 1350 ms the backing was still half visible, so the flag alone must account for the empty
    // log.
    ps().eFlags = 0x4000;
    CG_DrawPlayerSprintMeter(0, &rect_, white_, color);
    CG_DrawPlayerSprintBack(0, &rect_, white_, back);
    EXPECT_TRUE(TakeDrawLog().empty());
}
} // namespace
