// The hold-breath and mantle prompts, the death quote, and the invalid and successful command hints.
#include "cgame/cg_event.h"
#include "client/cl_bindings.h"
#include "hud/hud_player_fixture.h"
#include "platform/wii_zapper.h"

#include <functional>

namespace
{
// Draws the context prompts, the command hints and the death quote, and checks the text, position
// and alpha that come out. Fixtures put the client into a state where a prompt shows, and tests
// then change one condition at a time. Text is read back from the call trace, which the helpers
// clear before they draw. The command hints also keep state between draws, and it is a draw that
// ends an expired hint.
class ContextHintTest : public PlayerHudTest
{
  protected:
    // Meets all the conditions of the hold-breath prompt: a scoped rifle, fully aimed, with scope
    // aiming turned on. Each test can then break just one.
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        Dvar_RegisterBool("wii_nunchuk_aiming_scope_enabled", true, 0, "");
        Set("wii_nunchuk_aiming_scope_enabled", "1");
        ps().weapon = W_RIFLE;
        defs_[W_RIFLE].overlayReticle = static_cast<weapOverlayReticle_t>(1);
        ps().fWeaponPosFrac = 1.0f;
        cgMedia.mantleHint = Material_RegisterHandle("hint_mantle", 7);
    }
    void TearDown() override
    {
        // The media table is global, so the handle must not stay behind for later tests.
        cgMedia.mantleHint = nullptr;
        PlayerHudTest::TearDown();
    }
    std::vector<std::string> Breath()
    {
        Com_ClearCallTrace();
        CG_DrawHoldBreathHint(0, &rect_, nullptr, 0.3f, 0);
        return TakeTexts();
    }
};

TEST_F(ContextHintTest, HoldBreathShowsOnlyWhenFullyAimedThroughAScope)
{
    EXPECT_EQ(Breath(), (std::vector<std::string>{"PLATFORM_HOLD_BREATH 100 200"}));
    ps().fWeaponPosFrac = 0.99f;
    EXPECT_TRUE(Breath().empty());
    ps().fWeaponPosFrac = 1.0f;

    struct Case
    {
        const char* what;
        std::function<void()> apply;
    };
    // Each entry breaks one condition, and its name is printed on failure. The weapFlags bit is
    // the one set while the breath is held, so the prompt goes away once the player follows it.
    const Case hidden[] = {
        {"switch", [] { Set("cg_drawBreathHint", "0"); }},
        {"paused", [] { Set("cl_paused", "1"); }},
        {"scores", [this] { cg().showScores = 1; }},
        {"weapFlags", [this] { ps().weapFlags = 0x4; }},
        {"turret", [this] { ps().eFlags = 0x100; }},
        {"no scope", [this] { defs_[W_RIFLE].overlayReticle = WEAPOVERLAYRETICLE_NONE; }},
        {"item", [this] { defs_[W_RIFLE].weapClass = WEAPCLASS_ITEM; }},
        {"scope aiming off", [] { Set("wii_nunchuk_aiming_scope_enabled", "0"); }},
    };
    for (const Case& c : hidden)
    {
        c.apply();
        EXPECT_TRUE(Breath().empty()) << c.what;
        // Everything is put back whichever case ran, so a new case that touches other state needs
        // its own line here. The check after it shows that the prompt returns, and so that the
        // case's own change had hidden it.
        Set("cg_drawBreathHint", "1");
        Set("cl_paused", "0");
        Set("wii_nunchuk_aiming_scope_enabled", "1");
        cg().showScores = 0;
        ps().weapFlags = 0;
        ps().eFlags = 0;
        defs_[W_RIFLE].overlayReticle = static_cast<weapOverlayReticle_t>(1);
        defs_[W_RIFLE].weapClass = static_cast<weapClass_t>(0);
        EXPECT_FALSE(Breath().empty()) << c.what;
    }
}

TEST_F(ContextHintTest, TheLightGunHasItsOwnPrompts)
{
    // The variable pointer is global. It is put back at the end so that later draws use the
    // ordinary prompts again.
    const dvar_s* saved = wii_zapper_enabled;
    wii_zapper_enabled = Dvar_RegisterBool("wii_zapper_enabled", true, 0, "");
    EXPECT_EQ(Breath(), (std::vector<std::string>{"PLATFORM_ZAPPER_HOLD_BREATH 100 200"}));
    ps().mantleState.flags = 0x10;
    CG_DrawMantleHint(0, &rect_, nullptr, 0.3f, 0);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"PLATFORM_C_TO_MANTLE 75 200"}));
    wii_zapper_enabled = saved;
}

TEST_F(ContextHintTest, MantleStacksAboveMountAndHidesWhileDeploying)
{
    // Bit 0x10 asks for the mantle prompt and 0x40 for the mount prompt. With both set, mantle
    // moves up 35 units, from 200 to 165, and mount takes the rectangle's own line.
    ps().mantleState.flags = 0x10 | 0x40;
    Com_ClearCallTrace();
    CG_DrawMantleHint(0, &rect_, nullptr, 0.3f, 0);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"PLATFORM_MANTLE 75 165", "PLATFORM_MOUNT 75 200"}));
    auto log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("material=hint_mantle"), std::string::npos);

    ps().mantleState.flags = 0x10;
    CG_DrawMantleHint(0, &rect_, nullptr, 0.3f, 0);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"PLATFORM_MANTLE 75 200"}));

    // The mantle bit is still set, so it is the weapon state that hides the prompt.
    ps().weaponstate = WEAPON_DEPLOYING;
    CG_DrawMantleHint(0, &rect_, nullptr, 0.3f, 0);
    EXPECT_TRUE(TakeTexts().empty());
    ps().weaponstate = 0;
    // The weapon state is back to 0 and the 0x20 bit alone must not bring up a prompt.
    ps().mantleState.flags = 0x20;
    CG_DrawMantleHint(0, &rect_, nullptr, 0.3f, 0);
    EXPECT_TRUE(TakeTexts().empty());
}

class CmdHintTest : public PlayerHudTest
{
  protected:
    // Sets the clock to an absolute time and leaves it there. The drawn lines go to texts_ and the
    // resulting alpha is returned.
    float Invalid(int at)
    {
        cg().time = at;
        float color[4] = {1, 1, 1, 1};
        Com_ClearCallTrace();
        CG_DrawInvalidCmdHint(0, &rect_, nullptr, 0.3f, color, 0);
        texts_ = TakeTexts();
        return color[3];
    }
    // Draws at the current clock. With no text the buffer would still hold its initial alpha of 1,
    // so -1 stands for nothing drawn.
    float Successful()
    {
        float color[4] = {1, 1, 1, 1};
        Com_ClearCallTrace();
        CG_DrawSuccessfulCmdHint(0, &rect_, nullptr, 0.3f, color, 0);
        texts_ = TakeTexts();
        return texts_.empty() ? -1.0f : color[3];
    }
    std::vector<std::string> texts_;
};

TEST_F(CmdHintTest, TheInvalidHintBlinksAsASawToothThenClears)
{
    CG_SetInvalidCmdHint(&cg(), INVALID_CMD_NO_AMMO_BULLETS);
    // Kept because Invalid moves the clock, while the times below all count from when the hint was
    // set.
    const int start = cg().time;
    EXPECT_FLOAT_EQ(Invalid(start + 300), 0.5f);
    EXPECT_EQ(texts_, (std::vector<std::string>{"WEAPON_NO_AMMO 100 200"}));
    EXPECT_FLOAT_EQ(Invalid(start + 600), 0.0f);
    // Each tooth falls from 1 to 0 over 600 ms, so 1500 is 300 ms into the third and gives 0.5. A
    // time on the boundary, such as 600 or 1800, belongs to the end of a tooth and gives 0.
    EXPECT_FLOAT_EQ(Invalid(start + 1500), 0.5f);
    EXPECT_FLOAT_EQ(Invalid(start + 1800), 0.0f);
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_NO_AMMO_BULLETS);
    // One millisecond past the third tooth, the draw itself resets the type.
    Invalid(start + 1801);
    EXPECT_TRUE(texts_.empty());
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_NONE);
}

TEST_F(CmdHintTest, SomeInvalidHintsAndTheDeadDrawNothing)
{
    // Types 4 and 10 have no text to show. Type 9 does, and it comes last so that texts_ still
    // holds its line for the check after the loop.
    for (int type : {4, 10, 9})
    {
        cg().invalidCmdHintType = static_cast<InvalidCmdHintType>(type);
        cg().invalidCmdHintTime = cg().time;
        Invalid(cg().time + 100);
        EXPECT_EQ(texts_.empty(), type != 9) << type;
    }
    EXPECT_EQ(texts_, (std::vector<std::string>{"WEAPON_TARGET_NOT_ENOUGH_CLEARANCE 100 200"}));
    // The type 9 hint is still set and only 200 ms old at the next draw, so death alone hides it.
    ps().pm_type = PM_DEAD;
    Invalid(cg().time + 100);
    EXPECT_TRUE(texts_.empty());
}

TEST_F(CmdHintTest, TheSuccessfulHintFadesOverSixDrawnFramesAfterItsDuration)
{
    CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_WEAPNEXT);
    EXPECT_FLOAT_EQ(Successful(), 1.0f);
    EXPECT_EQ(texts_, (std::vector<std::string>{"Next Weapon 100 200"}));
    cg().time += 1801;
    // The clock stands still here: the fade counts draws, not time, from 5/6 down to 0. The draw
    // at alpha 0 still prints its text, and the one after it clears the hint.
    for (int left = 5; left >= 0; --left)
        EXPECT_FLOAT_EQ(Successful(), left / 6.0f) << left;
    EXPECT_FLOAT_EQ(Successful(), -1.0f);
    EXPECT_EQ(cg().successfulCmdHintType, SUCCESSFUL_CMD_NONE);
    CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_GESTURE_NUNCHUK_TOSS);
    EXPECT_FLOAT_EQ(Successful(), 1.0f); // the counter starts again at six
    EXPECT_EQ(texts_, (std::vector<std::string>{"Nunchuk Toss 100 200"}));
    CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_COUNT); // past the table
    EXPECT_FLOAT_EQ(Successful(), -1.0f);
}

TEST_F(CmdHintTest, TheDeathQuoteFadesInAndDropsALeadingAtSign)
{
    // The literal is split because D and e are hex digits and would be read as part of the \x15
    // escape. Neither the at sign nor the 0x15 byte is drawn.
    Dvar_RegisterString("ui_deadquote",
                        "@\x15"
                        "Die well",
                        0, "");
    rectDef_s rect = rect_;
    float color[4] = {1, 1, 1, 1};
    cg().deadquoteStartTime = cg().time;
    CG_DrawDeadQuote(&cg(), &rect, nullptr, 0.3f, color, 0, 5.0f, 7.0f);
    EXPECT_TRUE(TakeTexts().empty()); // not before it starts
    // A quarter of the default 1000 ms fade, hence the alpha of 0.25. The text lands at 100 + 25 +
    // 5 = 130 and 200 + 7 = 207.
    cg().time += 250;
    CG_DrawDeadQuote(&cg(), &rect, nullptr, 0.3f, color, 0, 5.0f, 7.0f);
    // Centred in the 50-wide rectangle; without a font the line has no width, so it starts at the centre.
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"Die well 130 207"}));
    EXPECT_FLOAT_EQ(color[3], 0.25f);

    // With no fade time the quote is at full alpha at once, even though the buffer still holds
    // 0.25 from the last draw.
    Set("hud_deathQuoteFadeTime", "0");
    // Here the at sign is not the first character, so it stays and just the 0x15 byte is dropped.
    Set("ui_deadquote", "\x15@home");
    CG_DrawDeadQuote(&cg(), &rect, nullptr, 0.3f, color, 0, 0.0f, 0.0f);
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{"@home 125 200"}));
    EXPECT_FLOAT_EQ(color[3], 1.0f);
}
} // namespace
