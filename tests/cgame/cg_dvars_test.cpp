// The client game's console variables against the golden table: name, type, default, range, flags and
// description, in registration order.
#include "cg_fixture.h"

#include "cgame/cg_dvars.h"
#include "support/dvar_golden_row.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
class CgDvarsTest : public CgTest
{
};

TEST_F(CgDvarsTest, TheRegistrationMatchesTheGoldenTable)
{
    CG_RegisterDvars();
    std::ifstream in(std::string(BRANDVELL_CGAME_GOLDEN_DIR) + "/cg_dvars.txt");
    ASSERT_TRUE(in) << "golden table missing";
    std::string line;
    int rows = 0;
    while (std::getline(in, line))
    {
        ++rows;
        const std::string name = line.substr(0, line.find('|'));
        const dvar_s* dvar = Dvar_FindVar(name.c_str());
        ASSERT_NE(dvar, nullptr) << name;
        EXPECT_EQ(DvarGoldenRow(dvar), line);
    }
    EXPECT_EQ(rows, 255);
    // The neighbours register theirs between the two runs of the client game's own.
    const std::vector<std::string> neighbours = {"DynEntCl_RegisterDvars"};
    EXPECT_EQ(Only(Trace(), neighbours), neighbours);
    // The campaign's progress, among them.
    EXPECT_NE(Dvar_FindVar("mis_01"), nullptr);
    // The script HUD elements' and waypoints' variables, the paused brightness cheat-protected.
    EXPECT_NE(Dvar_FindVar("waypointOffscreenCornerRadius"), nullptr);
    const dvar_s* brightness = Dvar_FindVar("hudElemPausedBrightness");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->flags & 0x80, 0x80);
    EXPECT_FLOAT_EQ(brightness->current.value, 0.4f);
    // The compass's, among them.
    const dvar_s* compassRange = Dvar_FindVar("compassMaxRange");
    ASSERT_NE(compassRange, nullptr);
    EXPECT_EQ(compassRange->flags, 0x1080);
    // The ammo counter's and the offhand HUD's, among them.
    const dvar_s* hide = Dvar_FindVar("ammoCounterHide");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->flags, 0x1000);
    EXPECT_NE(Dvar_FindVar("lowAmmoWarningNoAmmoColor2"), nullptr);
    for (const char* name : {"hud_flash_time_offhand", "hud_flash_period_offhand"})
        EXPECT_NE(Dvar_FindVar(name), nullptr) << name;
    // The vision sets' own, kept in saved games.
    const struct
    {
        const char* name;
        float value;
    } vision[] = {{"nightVisionFadeInOutTime", 0.1f},
                  {"nightVisionPowerOnTime", 0.3f},
                  {"nightVisionDisableEffects", 0.0f},
                  {"kamikazeDisableEffects", 0.0f},
                  {"flareDisableEffects", 0.0f}};
    for (const auto& v : vision)
    {
        const dvar_s* dvar = Dvar_FindVar(v.name);
        ASSERT_NE(dvar, nullptr) << v.name;
        EXPECT_EQ(dvar->flags & 0x1000, 0x1000) << v.name;
        EXPECT_FLOAT_EQ(dvar->type == DVAR_TYPE_FLOAT ? dvar->current.value : float(dvar->current.enabled),
                        v.value)
            << v.name;
    }
}

TEST_F(CgDvarsTest, GlobalsUnderOtherNamesAndTheEntityNumberRanges)
{
    CG_RegisterDvars();
    EXPECT_EQ(cg_pacefps, Dvar_FindVar("cl_pacefps"));
    EXPECT_EQ(g_ClientSideLights, Dvar_FindVar("g_client_side_lights"));
    EXPECT_EQ(cg_profile_physics, Dvar_FindVar("profile_physics"));
    for (const dvar_s* dvar :
         {cg_dumpAnims, g_dumpAnimsNetwork, ai_useServerAnimsEntity, scriptmover_useServerAnimsEntity})
    {
        EXPECT_EQ(dvar->domain.integer.min, -1) << dvar->name;
        EXPECT_EQ(dvar->domain.integer.max, 1023) << dvar->name;
    }
}
} // namespace
