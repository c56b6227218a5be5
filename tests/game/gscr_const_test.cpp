// The game's constant script strings.
#include "g_script_fixture.h"

#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Fills scr_const and checks the ids that come out: a selection is turned back into text, fields
// with equal texts are compared, and a second fill must give the same ids. The fixture adds
// nothing to its base, so each test calls GScr_LoadConsts itself.
class GScrConstTest : public GameScriptTest
{
};

TEST_F(GScrConstTest, EachFieldHoldsItsTextsIdAndSharedTextsShareOne)
{
    GScr_LoadConsts();
    struct Case
    {
        unsigned short id;
        const char* text;
    };
    // Field names and texts differ in places, so the text itself is checked: tag_wingtipL holds a
    // lower-case l, and element 7 of tag_flash_gunner is "tag_flash_gunner4a".
    for (const Case& c :
         {Case{scr_const._, ""}, Case{scr_const.aim_bone, "j_spine4"}, Case{scr_const.death, "death"},
          Case{scr_const.grenadedanger, "grenade danger"}, Case{scr_const.mod_drown, "MOD_DROWN"},
          Case{scr_const.tag_wingtipL, "tag_wingtipl"},
          Case{scr_const.tag_flash_gunner[0], "tag_flash_gunner1"},
          Case{scr_const.tag_flash_gunner[7], "tag_flash_gunner4a"},
          Case{scr_const.ca_map_restart, "map_restart"}, Case{scr_const.orientdone, "orientdone"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_NE(c.id, 0);
        EXPECT_STREQ(SL_ConvertToString(c.id, SV), c.text);
    }
    EXPECT_EQ(scr_const.ca_active, scr_const.active);
    EXPECT_EQ(scr_const.tag_driver, scr_const.tag_player);
    EXPECT_EQ(scr_const.aim_vis_bone, scr_const.j_head);
    EXPECT_EQ(scr_const.tag_enter_left, scr_const.tag_passenger1);
}

TEST_F(GScrConstTest, FillingAgainKeepsEveryId)
{
    GScr_LoadConsts();
    const scr_const_t first = scr_const;
    GScr_LoadConsts();
    EXPECT_EQ(std::memcmp(&first, &scr_const, sizeof(scr_const_t)), 0);
    // No field was left out of the fill.
    const unsigned short* ids = reinterpret_cast<const unsigned short*>(&first);
    // Walks the struct as an array of ids, which works while its members are all unsigned short.
    for (size_t i = 0; i < sizeof(scr_const_t) / sizeof(unsigned short); ++i)
        EXPECT_NE(ids[i], 0) << "field " << i;
}
} // namespace
