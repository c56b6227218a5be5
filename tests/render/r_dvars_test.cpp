// The renderer's settings: the whole table against its golden form, the names shared with other
// subsystems, and the per-frame work that carries changed settings into renderer state.
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_world.h"
#include "render_back/rb_inputs.h"
#include "support/dvar_golden_row.h"
#include "support/gfx_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Runs the renderer's settings end to end: registers them, changes some through the dvar setters,
// runs the per-frame update and reads the renderer globals it writes. Those globals, the call
// trace and the client-count hook outlive a single test, so the fixture resets them around each
// one. R_RegisterDvars has to come before any r_ handle is used. The update acts on a setting's
// modified mark in several cases, so the tests call it repeatedly to see both the work being done
// and the work being skipped.
class RDvarsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        rg = {};
        rgp = {};
        gfxCmdBufInput = {};
        gfxDrawMethod = {};
        world_ = {};
        // A world's sun registers the flare's materials by name.
        GfxDefaults_Load();
        // Cleared last, so that calls recorded during set-up do not add to the counts a test
        // expects.
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        GfxDefaults_Unload();
        // The hook is a global. Left in place, it would go on answering with g_activeClients in
        // later tests.
        r_localClientActiveCountHook = nullptr;
        rgp = {};
        // Like rgp.world, this target may hold the address of world_, which dies with the fixture
        // object, so both are dropped here.
        gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN] = {};
        DvarTest::TearDown();
    }

    // Counts since SetUp cleared the trace, not since the last frame, so a test expects running
    // totals. Going through std::string compares the text of the names rather than their
    // addresses.
    static int Calls(const char* name)
    {
        return static_cast<int>(std::count_if(com_callTrace, com_callTrace + com_callTraceCount,
                                              [&](const char* call) { return std::string(call) == name; }));
    }

    // The renderer sees this world only once a test points rgp.world at it. Until then the update
    // runs as with no world loaded.
    GfxWorld world_{};
};

std::vector<std::string> ReadGolden(const char* file)
{
    std::ifstream in(std::string(BRANDVELL_RENDER_GOLDEN_DIR) + "/" + file);
    // A missing file is a non-fatal failure: the function still returns, with no lines, and the
    // caller's comparison fails as well. ASSERT_TRUE cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(in) << file << " missing";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The registry holds only what the dvar system makes itself: its sv_cheats (flags 0x18) gains the
// renderer's flags 0x48 and description, as a record an owner registered first does.
TEST_F(RDvarsTest, TheTableRegistersEverySettingInItsOrderAsTheGoldenTableHasIt)
{
    R_RegisterDvars();
    std::vector<std::string> rows;
    for (const DvarTableRow& row : R_DvarTable())
    {
        const dvar_s* dvar = Dvar_FindVar(row.name);
        ASSERT_NE(dvar, nullptr) << row.name;
        // A row may have no handle variable. Such a setting is checked only by name and by its
        // golden line.
        if (row.dvar)
        {
            EXPECT_EQ(*row.dvar, dvar) << row.name;
        }
        rows.push_back(DvarGoldenRow(dvar));
    }
    // Comparing whole vectors makes a missing, extra or reordered row fail, not just a changed
    // one.
    EXPECT_EQ(rows, ReadGolden("r_dvars.txt"));
}

TEST_F(RDvarsTest, SharedNamesFindTheRecordsTheirOwnersRegisteredAndKeepTheirValues)
{
    const dvar_s* developer = Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    const dvar_s* statmon = Dvar_RegisterBool("com_statmon", false, 0, "Draw stats monitor");
    // Both values differ from the registered 0 and false, so a registration that reset them would
    // show.
    Dvar_SetInt(developer, 2);
    Dvar_SetBool(statmon, true);
    const dvar_s* cheats = Dvar_FindVar("sv_cheats");
    ASSERT_NE(cheats, nullptr);

    R_RegisterDvars();

    EXPECT_EQ(r_developer, developer);
    EXPECT_EQ(developer->current.integer, 2);
    EXPECT_STREQ(developer->description, "Enable development environment");
    EXPECT_EQ(Dvar_FindVar("com_statmon"), statmon);
    EXPECT_TRUE(statmon->current.enabled);
    EXPECT_EQ(Dvar_FindVar("sv_cheats"), cheats);
    // The flags are merged, not replaced: 0x18 | 0x48 is 0x58, as the bit 0x08 is in both.
    EXPECT_EQ(cheats->flags, 0x18 | 0x48);
}

// A restart registers the table again: every handle keeps its record and every value its setting.
TEST_F(RDvarsTest, ASecondRegistrationKeepsTheRecordsAndTheirValues)
{
    R_RegisterDvars();
    const dvar_s* gamma = r_gamma;
    Dvar_SetFloat(r_gamma, 1.25f);
    R_RegisterDvars();
    EXPECT_EQ(r_gamma, gamma);
    EXPECT_FLOAT_EQ(r_gamma->current.value, 1.25f);
}

// The sun is rebuilt from the tweaks, so a rebuild shows in the world's sun light: the map's sun of half
// diffuse light above no ambient, which the default diffuse fraction setting already shows.
TEST_F(RDvarsTest, LightTweaksChangedWithoutAWorldStayMarkedUntilAWorldLoads)
{
    R_RegisterDvars();
    GfxLight sun{};
    world_.sunLight = &sun;
    world_.sunParse.sunLight = 1.0f;
    world_.sunParse.diffuseFraction = 0.5f;
    Dvar_SetFloat(r_lightTweakAmbient, 0.5f);
    Dvar_SetColor(r_lightTweakSunColor, 1.0f, 1.0f, 0.0f, 1.0f);

    // The sun is attached to world_, but rgp.world is still null, so this update must leave the
    // light untouched and both marks set for a later frame.
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(sun.type, GFX_LIGHT_TYPE_NONE);
    EXPECT_TRUE(r_lightTweakAmbient->modified);
    EXPECT_TRUE(r_lightTweakSunColor->modified);

    rgp.world = &world_;
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(sun.type, GFX_LIGHT_TYPE_DIR);
    // The result is the colour setting (1, 1, 0) at half strength.
    EXPECT_EQ(sun.color[0], 0.5f);
    EXPECT_EQ(sun.color[1], 0.5f);
    EXPECT_EQ(sun.color[2], 0.0f);
    // Both marks were cleared in the one check, not only the first found.
    EXPECT_FALSE(r_lightTweakAmbient->modified);
    EXPECT_FALSE(r_lightTweakSunColor->modified);

    // Wiping the light makes a rebuild detectable: with both marks cleared, the next update must
    // leave it at type NONE.
    sun = {};
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(sun.type, GFX_LIGHT_TYPE_NONE);
}

TEST_F(RDvarsTest, FullbrightAndDebugShaderChangedInOneFrameChooseTheDrawMethodOnce)
{
    R_RegisterDvars();
    Dvar_SetBool(r_fullbright, true);
    Dvar_SetInt(r_debugShader, 2);

    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(Calls("R_InitDrawMethod"), 1);
    // With both settings on, fullbright wins over the debug shader.
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_FULLBRIGHT);
    EXPECT_FALSE(r_fullbright->modified);
    EXPECT_FALSE(r_debugShader->modified);

    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(Calls("R_InitDrawMethod"), 1);

    // A change of one of them alone chooses again.
    Dvar_SetBool(r_fullbright, false);
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(Calls("R_InitDrawMethod"), 2);
    // r_debugShader is still 2 from the start of the test, so it takes effect as soon as
    // fullbright no longer hides it.
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_DEBUGSHADER);
}

// The hook's lambda captures nothing and reads this variable at each call, so a case changes the
// client count without installing the hook again.
int g_activeClients;

TEST_F(RDvarsTest, DistortionIsOnOnlyWithTheSettingAndExactlyOneActiveLocalClient)
{
    R_RegisterDvars();
    r_localClientActiveCountHook = [] { return g_activeClients; };
    const struct
    {
        bool setting;
        int activeClients;
        bool distortion;
    } cases[] = {
        {true, 1, true}, {true, 2, false}, {true, 0, false}, {false, 1, false}, {true, 1, true},
    };
    // The cases run on from one another. The last repeats the first to show that distortion comes
    // back after having been off.
    for (const auto& c : cases)
    {
        Dvar_SetBool(r_distortion, c.setting);
        g_activeClients = c.activeClients;
        R_UpdateFrontEndDvarOptions();
        EXPECT_EQ(rg.distortion, c.distortion) << c.setting << " with " << c.activeClients << " clients";
    }
}

TEST_F(RDvarsTest, TheFirstFrameAfterRegistrationWritesTheOutdoorFeatherThoughNobodyChangedIt)
{
    R_RegisterDvars();
    // Registration itself leaves the mark set, which is what makes the first update write the
    // default of 8.
    EXPECT_TRUE(r_outdoorFeather->modified);
    R_UpdateFrontEndDvarOptions();
    for (float component : gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS])
        EXPECT_EQ(component, 8.0f);
    EXPECT_FALSE(r_outdoorFeather->modified);

    // Written only when changed: a constant overwritten meanwhile stays until the next change.
    gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS][0] = -1.0f;
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS][0], -1.0f);
    Dvar_SetFloat(r_outdoorFeather, 3.5f);
    R_UpdateFrontEndDvarOptions();
    for (float component : gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS])
        EXPECT_EQ(component, 3.5f);
}

TEST_F(RDvarsTest, EachDebugShaderValueWritesItsRowOfTheDebugShaderConstant)
{
    R_RegisterDvars();
    const struct
    {
        const char* value;
        float row[4];
    } cases[] = {
        {"none", {0, 0, 0, 0}},          {"normal", {0, 0, 0, 1}},      {"basisTangent", {1, 0, 0, 0}},
        {"basisBinormal", {0, 1, 0, 0}}, {"basisNormal", {0, 0, 1, 0}},
    };
    // Each case starts from the row the previous one left, so all four components must be written:
    // basisTangent after normal has to turn (0, 0, 0, 1) into (1, 0, 0, 0).
    for (const auto& c : cases)
    {
        Dvar_SetFromString(r_debugShader, c.value);
        R_UpdateFrontEndDvarOptions();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(gfxCmdBufInput.consts[CONST_SRC_CODE_DEBUG_SHADER][i], c.row[i]) << c.value << " " << i;
    }
}

// r_lightMap is the exception: setting it to Black does not count as an override.
TEST_F(RDvarsTest, AnyImageOverrideOtherThanUnchangedIsSeenByTheFrame)
{
    R_RegisterDvars();
    const struct
    {
        const dvar_s* const* dvar;
        const char* value;
        bool overrides;
    } cases[] = {
        {&r_colorMap, "Unchanged", false}, {&r_colorMap, "Black", true},    {&r_normalMap, "Flat", true},
        {&r_specularMap, "Gray", true},    {&r_specularMap, "White", true}, {&r_lightMap, "Black", false},
    };
    for (const auto& c : cases)
    {
        // Without this reset an earlier override would carry over: White in r_specularMap would
        // still be set when the r_lightMap case expects false.
        for (const dvar_s* dvar : {r_colorMap, r_normalMap, r_specularMap, r_lightMap})
            Dvar_SetFromString(dvar, "Unchanged");
        Dvar_SetFromString(*c.dvar, c.value);
        R_UpdateFrontEndDvarOptions();
        EXPECT_EQ(rg.hasAnyImageOverrides, c.overrides) << (*c.dvar)->name << " " << c.value;
        EXPECT_EQ(R_AreAnyImageOverridesActive(), c.overrides) << (*c.dvar)->name << " " << c.value;
    }
}

TEST_F(RDvarsTest, TheWorldsSunIsRebuiltFromTheSettingsOnlyWhileAskedAndAWorldIsLoaded)
{
    R_RegisterDvars();
    rgp.world = &world_;
    R_UpdateFrontEndDvarOptions();
    EXPECT_FALSE(world_.sun.hasValidData);

    Dvar_SetBool(r_sun_from_dvars, true);
    Dvar_SetFloat(r_sunflare_max_size, 300.0f);
    R_UpdateFrontEndDvarOptions();
    EXPECT_TRUE(world_.sun.hasValidData);
    // The world's sun holds half the setting: 300 becomes 150.
    EXPECT_EQ(world_.sun.flareMaxSize, 150.0f);

    rgp.world = nullptr;
    R_UpdateFrontEndDvarOptions(); // nothing to rebuild, nothing read through the missing world
}

TEST_F(RDvarsTest, TheResolvedPostSunTargetIsBoundAsTheResolvedSceneCodeImage)
{
    R_RegisterDvars();
    // Only the pointer is compared, so the address of world_ serves as a distinct, non-null image.
    // It must not be read as a GfxImage.
    GfxImage* image = reinterpret_cast<GfxImage*>(&world_);
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN].image = image;
    R_UpdateFrontEndDvarOptions();
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_RESOLVED_POST_SUN], image);
}
} // namespace
