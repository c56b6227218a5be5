// The anti-burn-in fade, the paused HUD, the selected weapon and the server's material names.
#include "hud_ownerdraw_fixture.h"

#include "game/g_configstring_index.h"
#include "support/cl_gamestate.h"

#include <string>

namespace
{
// Checks how the HUD fades and hides, which weapon counts as selected, and how server-sent
// material names are read. The fade cases go through one helper, which sets the client clock and
// asks for the alpha a given time after the piece was shown. The other cases write player state,
// config strings or media directly, then call the lookup under test.
class HudFadeTest : public HudOwnerDrawTest
{
  protected:
    // Moves the client clock to now and leaves it there. The duration is read from the variable on
    // each call, so a test can change the fade between calls.
    float Fade(const char* dvar, int start, int now)
    {
        cg().time = now;
        const dvar_s* fade = Dvar_FindVar(dvar);
        return CG_FadeHudMenu(0, fade, start, CG_HudFadeDuration(fade));
    }
};
} // namespace

TEST_F(HudFadeTest, TheStanceStaysUpASecondThenFadesOverSevenHundredMilliseconds)
{
    const struct
    {
        // Milliseconds since the stance was shown. The default of 1.7 s gives 1700 ms with the
        // fade in the last 700, so 1350 leaves 350 / 700 = 0.5.
        int shown;
        float alpha;
    } cases[] = {{0, 1.0f},    {999, 1.0f}, {1000, 1.0f}, {1350, 0.5f}, {1699, 1.0f / 700.0f},
                 {1700, 0.0f}, {5000, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Fade("hud_fade_stance", 20000, 20000 + c.shown), c.alpha) << c.shown;
}

TEST_F(HudFadeTest, AZeroFadeNeverFadesAndAShortOneStartsPartFaded)
{
    Dvar_SetFloatByName("hud_fade_stance", 0.0f);
    EXPECT_EQ(Fade("hud_fade_stance", 0, 99999), 1.0f); // even with the clock never started
    // A total of 350 ms is shorter than the 700 ms ramp, so the piece starts at 350 / 700 = 0.5
    // and is at 175 / 700 = 0.25 halfway through.
    Dvar_SetFloatByName("hud_fade_stance", 0.35f);
    EXPECT_FLOAT_EQ(Fade("hud_fade_stance", 20000, 20000), 0.5f);
    EXPECT_FLOAT_EQ(Fade("hud_fade_stance", 20000, 20175), 0.25f);
    Dvar_SetFloatByName("hud_fade_stance", 1.7f);
    // A start of 0 means not shown, even though 500 ms would lie inside the 1700 ms duration.
    EXPECT_EQ(Fade("hud_fade_stance", 0, 500), 0.0f); // never shown
}

TEST_F(HudFadeTest, PausedWithoutThePausedHudEveryPieceIsHidden)
{
    Dvar_SetIntByName("cl_paused", 1);
    Dvar_SetBoolByName("cg_drawpaused", false);
    EXPECT_TRUE(CG_IsHudHidden());
    // A zero fade alone would give 1, so the 0 below shows that the hidden HUD is tested first.
    Dvar_SetFloatByName("hud_fade_stance", 0.0f);
    EXPECT_EQ(Fade("hud_fade_stance", 20000, 20000), 0.0f); // before the zero-fade rule
    Dvar_SetBoolByName("cg_drawpaused", true);
    EXPECT_FALSE(CG_IsHudHidden());
    EXPECT_EQ(Fade("hud_fade_stance", 20000, 20000), 1.0f);
    Dvar_SetIntByName("cl_paused", 0);
    Dvar_SetBoolByName("cg_drawpaused", false);
    EXPECT_FALSE(CG_IsHudHidden());
}

TEST_F(HudFadeTest, TheSelectionCountsOnlyWhileThePlayerOwnsIt)
{
    Give(W_RIFLE);
    ps().weapon = W_PISTOL;
    cg().weaponSelect = W_RIFLE;
    EXPECT_EQ(CG_GetSelectedWeaponIndex(&cg()), W_RIFLE);
    cg().weaponSelect = W_SMG; // not owned
    EXPECT_EQ(CG_GetSelectedWeaponIndex(&cg()), W_PISTOL);
    cg().weaponSelect = 200; // beyond the table
    EXPECT_EQ(CG_GetSelectedWeaponIndex(&cg()), W_PISTOL);
    // The buddy has an ownership mask of his own. Just the W_SMG bit is set in it, so the rifle
    // given to the host above must not count for him.
    ps().weapons_buddy[0] = 1u << W_SMG;
    ps().weapon_buddy = W_PISTOL;
    cg().weaponSelect_buddy = W_SMG;
    EXPECT_EQ(CG_GetSelectedWeaponIndex_Buddy(&cg()), W_SMG);
    cg().weaponSelect_buddy = W_RIFLE; // the host's weapon, not the buddy's
    EXPECT_EQ(CG_GetSelectedWeaponIndex_Buddy(&cg()), W_PISTOL);
}

TEST_F(HudFadeTest, ServerMaterialNamesAreBoundedByIndexAndBuffer)
{
    // With a 64-byte buffer, 63 characters and the terminator just fit, while 64 characters do
    // not.
    const std::string name63(63, 'm');
    const std::string name64(64, 'n');
    TestCl_SetConfigString(client_->gameState, CS_MATERIALS + 1, name63.c_str());
    TestCl_SetConfigString(client_->gameState, CS_MATERIALS + 2, name64.c_str());
    TestCl_SetConfigString(client_->gameState, CS_MATERIALS + 127, "last");
    // Larger than the 64 passed as its size, and filled beforehand to show that the four refused
    // lookups leave the buffer as it was.
    char out[80] = "untouched";
    EXPECT_FALSE(CG_ServerMaterialName(0, 0, out, 64));
    EXPECT_FALSE(CG_ServerMaterialName(0, 128, out, 64));
    EXPECT_FALSE(CG_ServerMaterialName(0, 3, out, 64)); // empty
    EXPECT_FALSE(CG_ServerMaterialName(0, 2, out, 64));
    EXPECT_STREQ(out, "untouched");
    EXPECT_TRUE(CG_ServerMaterialName(0, 1, out, 64));
    EXPECT_EQ(out, name63);
    EXPECT_TRUE(CG_ServerMaterialName(0, 127, out, 64));
    EXPECT_STREQ(out, "last");
}

TEST_F(HudFadeTest, ObjectiveIconsFallBackToTheDefaultMaterials)
{
    Material* objective = Material_RegisterHandle("objective", 7);
    Material* ring = Material_RegisterHandle("objective_ring", 7);
    cgMedia.objectiveMaterials[0] = objective;
    cgMedia.objectiveMaterials[1] = ring;
    TestCl_SetConfigString(client_->gameState, CS_MATERIALS + 5, "objective_star");
    EXPECT_EQ(CG_ObjectiveIcon(0, 0, 1), ring);
    EXPECT_EQ(CG_ObjectiveIcon(0, 6, 0), objective); // no such name
    EXPECT_STREQ(R_MaterialName(CG_ObjectiveIcon(0, 5, 0)), "objective_star");
    // cgMedia is a global that outlives the test, so the handles are taken out again.
    cgMedia.objectiveMaterials[0] = nullptr;
    cgMedia.objectiveMaterials[1] = nullptr;
}

TEST_F(HudFadeTest, TheFadeVariablesRegisterWithTheirDefaults)
{
    // The hud_fade values are in seconds, while hud_deathQuoteFadeTime is in milliseconds.
    EXPECT_FLOAT_EQ(hud_fade_ammodisplay->current.value, 8.0f);
    EXPECT_FLOAT_EQ(hud_fade_stance->current.value, 1.7f);
    EXPECT_EQ(hud_deathQuoteFadeTime->current.integer, 1000);
    EXPECT_FLOAT_EQ(cg_sprintMeterEmptyColor->current.vector[1], 0.5f);
    EXPECT_EQ(hud_gasMaskOverlay->flags, 0x1000);
    EXPECT_STREQ(hud_fadeout_speed->description, "The speed that the HUD will fade at");
}
