// The zone builder's menu lines: a menu list with its menus and a lone menu built from menu sources and
// loaded, and faults of the lines and of the sources reported with their file and line.
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"

#include "database/database.h"
#include "ui/ui_menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Each test writes its sources to the test's disc, runs the real builder on them and looks at the
// exit status, the messages or the loaded zone.
class MenuBuildTest : public DatabaseTest
{
  protected:
    void TearDown() override
    {
        // Done here and not at the end of a test, so that it also happens when an ASSERT leaves
        // the test early, and before the database underneath is torn down.
        GfxDefaults_Unload();
        DatabaseTest::TearDown();
    }
    // Runs ff_build on the zone text; its exit status, and what it printed in err.
    int Build(const std::string& zone, std::string* err)
    {
        // The zone file lies in src beside the menu sources, and its lines name those without the
        // directory: "two.menu" is src/two.menu.
        Disc().WriteDiscFile("src/menus.zone", zone);
        return RunZoneBuilder(BRANDVELL_FF_BUILD, Disc().DiscPath("src/menus.zone"), Disc().DiscPath("out.ff"), err);
    }
};

TEST_F(MenuBuildTest, ZoneLinesBuildAMenuListWithItsMenusAndALoneMenu)
{
    // The list names b before a while the source defines a first, so the checks below can tell the
    // list's order from the order of definition.
    Disc().WriteDiscFile("src/two.menu", std::string("menulist { b a }\n"
                                                     "menu { name a }\n"
                                                     "menu { name b\n background hud_elsewhere\n"
                                                     " itemDef { type 8 ownerDraw 90 } }\n"));
    Disc().WriteDiscFile("src/lone.menu", std::string("menu { name lone\n itemDef { type 13\n"
                                                      " enumDvarName r_mode } }\n"));
    std::string err;
    // An ASSERT, since everything after it reads the out.ff that only a successful build leaves.
    ASSERT_EQ(Build("menufile ui/two.txt two.menu\nmenu lone lone.menu\n", &err), 0) << err;
    // The material is the one of its name another zone loaded: here the default under that name.
    GfxDefaults_Add();
    const std::string bytes = ReadFileText(Disc().DiscPath("out.ff"));
    FF_LoadZoneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "menus");
    const MenuList* list = DB_FindXAssetHeader(ASSET_TYPE_MENULIST, "ui/two.txt", false, 0).menuList;
    ASSERT_TRUE(list);
    ASSERT_EQ(list->menuCount, 2);
    EXPECT_STREQ(list->menus[0]->window.name, "b");
    EXPECT_STREQ(list->menus[1]->window.name, "a");
    // A menu of the list can also be found by its own name, and that lookup gives the very same
    // menu, not a second copy.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_MENU, "a", false, 0).menu, list->menus[1]);
    ASSERT_TRUE(list->menus[0]->window.background);
    EXPECT_STREQ(list->menus[0]->window.background->info.name, "hud_elsewhere");
    ASSERT_EQ(list->menus[0]->itemCount, 1);
    EXPECT_EQ(list->menus[0]->items[0]->window.ownerDraw, 90);
    const menuDef_t* lone = DB_FindXAssetHeader(ASSET_TYPE_MENU, "lone", false, 0).menu;
    ASSERT_TRUE(lone);
    ASSERT_EQ(lone->itemCount, 1);
    EXPECT_STREQ(lone->items[0]->typeData.enumDvarName, "r_mode");
}

TEST_F(MenuBuildTest, FaultsNameTheirFileAndLine)
{
    struct Case
    {
        const char* zone;
        const char* source; // src/bad.menu
        const char* error;
    };
    // The line numbers count every line from 1: the style stands on the third line of its source,
    // and the comment line pushes "menu two" to menus.zone:2. The last two cases differ by place:
    // focusSound is no field of a menu, but it is one of an item, where the alias is then looked
    // up.
    const Case cases[] = {
        {"menufile ui/x.txt bad.menu\n", "menu {\n name m\n style 300 }\n",
         "bad.menu:3: style 300 out of range 0 to 255"},
        {"# a comment\nmenu two bad.menu\n", "menu { name two }\nmenu { name three }\n",
         "menus.zone:2: the source of menu 'two' holds just that menu"},
        {"menu other bad.menu\n", "menu { name two }\n",
         "menus.zone:1: the source of menu 'other' holds just that menu"},
        {"menufile ui/x.txt\n", "", "menus.zone:1: menufile takes a menu source"},
        {"menufile ui/x.txt bad.menu\n", "menu { name m\n focusSound nothing }\n",
         "bad.menu:2: unknown menu field 'focusSound'"},
        {"menufile ui/x.txt bad.menu\n", "menu { name m\n itemDef { focusSound nothing } }\n",
         "bad.menu:2: no sound alias 'nothing'"},
    };
    for (const Case& c : cases)
    {
        Disc().WriteDiscFile("src/bad.menu", std::string(c.source));
        std::string err;
        EXPECT_EQ(Build(c.zone, &err), 1) << c.zone;
        // Searched for within the output, so the builder may print a path before the file's name
        // or more text around the message.
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}
} // namespace
