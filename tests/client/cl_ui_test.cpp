// The full-screen view stack, the client's small commands, client names and the rank tables.
#include "client_fixture.h"

#include "bgame/bg_public.h"
#include "client/cl_input.h"
#include "client/cl_services.h"
#include "client/cl_ui.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "render/r_draw2d.h"
#include "server/sv_local.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include "support/cl_gamestate.h"
#include "support/disc_front_end.h"
#include <cstring>

namespace
{
// Calls the client's UI functions directly and checks what they return, print and leave in the
// client's globals. Console commands go through Run, which gives the handler its tokenized
// arguments, and their output is compared with the messages the fixture collected. Tests that open
// menus first build InLevelMenus, so that the paused menu is there to be found. The tests share
// state with the engine through globals such as clients, svs and clientUIActives, so each one sets
// up the connection state, snapshot or clock it depends on before the call.
class ClientUITest : public ClientFixture
{
  protected:
    // The handler reads its arguments from the tokenizer, not from parameters, so the text has to
    // be tokenized before the call. Each tokenize is paired with an end, which keeps the
    // tokenizer's nesting level where it was.
    static void Run(void (*command)(), const char* text)
    {
        Cmd_TokenizeString(text);
        command();
        Cmd_EndTokenizedString();
    }
    // The disc's menus as during a level: the code list and the in-game list the level's spawn adds.
    struct InLevelMenus
    {
        // As a member this is built before the constructor's body runs, so the front end is
        // already up when the in-game list is loaded.
        DiscFrontEnd frontEnd{false};
        InLevelMenus() { UI_LoadIngameMenus(0); }
    };
    // Copies only the live entries, bottom of the stack first; slots beyond the count are left
    // out.
    static std::vector<int> Stack()
    {
        return {gActiveFullscreenClientStack,
                gActiveFullscreenClientStack + gActiveFullscreenClientStackCount};
    }
    // Sets config string index to text in client 0's game state.
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(clients->gameState, index, text);
    }
};

TEST_F(ClientUITest, SplitWithEmptyStackOnlyWarns)
{
    CL_Viewport(0, false, 300);
    EXPECT_TRUE(Stack().empty());
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(Printed()[0],
              "WARNING!  a call to set the viewport to splitscreen has been made with no matching "
              "fullscreen call\n");
}

TEST_F(ClientUITest, FullscreenTwiceKeepsOneEntryUnlessTheLockHoldsIt)
{
    CL_Viewport(0, true, 300);
    CL_Viewport(0, true, 300);
    EXPECT_EQ(Stack(), std::vector<int>{0});

    CL_ViewportLockStack();
    CL_Viewport(0, true, 300);
    EXPECT_EQ(Stack(), (std::vector<int>{0, 0}));

    CL_ViewportUnlockStack();
    // One split call takes off one entry: {0, 0} becomes {0}, not an empty stack.
    CL_Viewport(0, false, 300);
    EXPECT_EQ(Stack(), std::vector<int>{0});
}

TEST_F(ClientUITest, NinthPushIsRefusedWithAPrint)
{
    CL_Viewport(0, true, 0);
    CL_ViewportLockStack();
    // One push above and seven here make eight, the full stack. Each push needs a lock before it,
    // because an unlocked repeat of client 0 would keep the single entry and the count would stay
    // at 1.
    for (int i = 0; i < 7; ++i)
    {
        CL_ViewportLockStack();
        CL_Viewport(0, true, 0);
    }
    ASSERT_EQ(gActiveFullscreenClientStackCount, FULLSCREEN_STACK_SIZE);
    CL_ViewportLockStack();
    CL_Viewport(0, true, 0);
    EXPECT_EQ(gActiveFullscreenClientStackCount, FULLSCREEN_STACK_SIZE);
    ASSERT_FALSE(Printed().empty());
    EXPECT_NE(Printed().back().find("full-screen view stack is full"), std::string::npos) << Printed().back();
}

// The presses come at 0, 99 and 100 ms from the first. The one at 99 is ignored and the one at 100
// accepted, so the limit itself counts as late enough. The ignored press must not restart the
// wait, or the third, 1 ms after it, would be refused too.
TEST_F(ClientUITest, PauseTwiceWithin100MsTogglesOnce)
{
    InLevelMenus menus;
    OSHostSetVirtualClock(true);
    clientUIActives[0].connectionState = CA_ACTIVE;
    OSHostAdvanceClock(1000 * OS_TICKS_PER_MSEC);
    Run(CL_Pause_f, "pause");
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_INGAME);
    EXPECT_STREQ(UI_GetTopActiveMenuName(0), "pausedmenu");
    EXPECT_EQ(clientUIActives[0].keyCatchers, KEYCATCH_UI);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 1);

    // The in-game menu is up: the next accepted pause closes it.
    OSHostAdvanceClock(99 * OS_TICKS_PER_MSEC);
    Run(CL_Pause_f, "pause");
    EXPECT_STREQ(UI_GetTopActiveMenuName(0), "pausedmenu");
    OSHostAdvanceClock(1 * OS_TICKS_PER_MSEC);
    Run(CL_Pause_f, "pause");
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_NONE);
    EXPECT_EQ(UI_GetTopActiveMenuName(0), nullptr);
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 0);
    OSHostSetVirtualClock(false);
}

TEST_F(ClientUITest, ConfigstringsNeedsAGame)
{
    Run(CL_Configstrings_f, "configstrings");
    EXPECT_EQ(Printed(), std::vector<std::string>{"Not connected to a server.\n"});
}

TEST_F(ClientUITest, ConfigstringsFramesEachCategoryBeforeItsFirstString)
{
    // SetConfigString writes through clients, so the allocation has to come first.
    AllocateClients();
    clientUIActives[0].connectionState = CA_ACTIVE;
    SetConfigString(2, "plain");
    SetConfigString(400, "LOCALIZED_A");
    SetConfigString(401, "LOCALIZED_B");
    SetConfigString(1500, "model");
    SetConfigString(2990, "animtree");
    Run(CL_Configstrings_f, "configstrings");
    const std::string bar = "--------------------------\n";
    auto begin = [&](const char* name) {
        // A frame is three separate prints, and Printed() is compared message by message, so the
        // pieces stay separate elements.
        return std::vector<std::string>{"\n" + bar, std::string("Begin: ") + name + "\n", bar + "\n"};
    };
    auto end = [&](const char* name) {
        return std::vector<std::string>{"\n" + bar, std::string("End: ") + name + "\n", bar + "\n"};
    };
    // The index is padded to four columns. Index 2 belongs to no framed category, so its line
    // stands alone, and strings that were never set give no line.
    std::vector<std::string> expected = {"   2: plain\n"};
    auto add = [&](const std::vector<std::string>& lines)
    { expected.insert(expected.end(), lines.begin(), lines.end()); };
    add(begin("CS_LOCALIZED_STRINGS"));
    add({" 400: LOCALIZED_A\n", " 401: LOCALIZED_B\n"});
    add(end("CS_LOCALIZED_STRINGS"));
    add(begin("CS_MODELS"));
    add({"1500: model\n"});
    add(end("CS_MODELS"));
    add(begin("CS_ANIMTREES"));
    add({"2990: animtree\n"});
    add(end("CS_ANIMTREES"));
    EXPECT_EQ(Printed(), expected);
}

TEST_F(ClientUITest, ClientNameTakesTheClanOnlyWithFlagAndAbbreviation)
{
    AllocateClients();
    // The snapshot's two client states, in the server's store at the ring's last and first slots.
    clientState_s& soap = svs.snapshotClients[0][NUM_SNAPSHOT_CLIENTS - 1];
    clientState_s& price = svs.snapshotClients[0][0];
    soap = price = {};
    soap.clientIndex = 3;
    std::strcpy(soap.name, "Soap");
    price.clientIndex = 5;
    std::strcpy(price.name, "Price");
    std::strcpy(price.clanAbbrev, "TF");
    svs.nextSnapshotClients[0] = NUM_SNAPSHOT_CLIENTS + 1;
    // The list starts at index NUM_SNAPSHOT_CLIENTS - 1 and holds two clients, so it wraps: Soap
    // is in the last slot and Price, one further, in slot 0.
    clients->snap.store = {0, 0, NUM_SNAPSHOT_CLIENTS - 1, 0};
    clients->snap.numClients = 2;

    char buf[16];
    // Filling the buffer first shows that a failed lookup writes the empty string itself.
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_FALSE(CL_GetClientName(0, 5, buf, sizeof(buf), true)); // no valid snapshot
    EXPECT_STREQ(buf, "");

    clients->snap.valid = 1;
    struct NameCase
    {
        int clientIndex;
        bool clan;
        int size;
        bool found;
        const char* name;
    };
    // Size 5 leaves room for four characters and the terminator, so "[TF]Price" is cut to "[TF]"
    // and still counts as found. Client 7 is not in the list: the result is false and the buffer
    // is emptied.
    const NameCase cases[] = {
        {5, true, 16, true, "[TF]Price"}, {5, false, 16, true, "Price"}, {3, true, 16, true, "Soap"},
        {5, true, 5, true, "[TF]"},       {7, true, 16, false, ""},
    };
    for (const NameCase& c : cases)
    {
        std::memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(CL_GetClientName(0, c.clientIndex, buf, c.size, c.clan), c.found) << c.name;
        EXPECT_STREQ(buf, c.name);
    }

    // A name that fills its array without a terminator is read no further than the array.
    std::memset(soap.name, 'n', sizeof(soap.name));
    char wide[64];
    EXPECT_TRUE(CL_GetClientName(0, 3, wide, sizeof(wide), false));
    EXPECT_EQ(std::strlen(wide), sizeof(soap.name));

    // Once the server has reused the list's slots the names are gone, never read stale.
    svs.nextSnapshotClients[0] = 2 * NUM_SNAPSHOT_CLIENTS;
    EXPECT_FALSE(CL_GetClientName(0, 5, buf, sizeof(buf), true));
    EXPECT_STREQ(buf, "");
    svs.nextSnapshotClients[0] = 0;
}

TEST_F(ClientUITest, RankLookupsStayInsideTheTable)
{
    // Ranks are matched by the value in a row's first cell, not by row number: 1000 finds the
    // third row, while 2 finds nothing.
    const char* cells[] = {"0", "pvt", "rank_pvt", "1", "cpl", "", "1000", "gen", "rank_gen"};
    StringTable table = {"mp/rankIconTable.csv", 3, 3, cells};
    EXPECT_STREQ(CL_RankTableLookup(&table, 0, 1), "pvt");
    EXPECT_STREQ(CL_RankTableLookup(&table, 1000, 1), "gen");
    EXPECT_STREQ(CL_RankTableLookup(&table, 1, MP_RANKTABLE_DISPLAYLEVEL), "");
    EXPECT_STREQ(CL_RankTableLookup(&table, 2, 1), "");

    // Icon index 1 reads column 2, one past the index, which is why index 2 already falls outside
    // the three columns.
    EXPECT_STREQ(R_MaterialName(CL_RankIconLookup(&table, 0, 1)), "rank_pvt");
    EXPECT_EQ(CL_RankIconLookup(&table, 1, 1), nullptr); // a missing icon
    EXPECT_EQ(CL_RankIconLookup(&table, 0, 2), nullptr); // past the fields
    EXPECT_EQ(CL_RankIconLookup(&table, 9, 0), nullptr); // no such rank

    // The cell pointer is null here, so both lookups must give up on the counts before reading a
    // cell.
    StringTable empty = {"mp/rankTable.csv", 0, 0, nullptr};
    EXPECT_STREQ(CL_RankTableLookup(&empty, 0, 0), "");
    EXPECT_EQ(CL_RankIconLookup(&empty, 0, 0), nullptr);
}

TEST_F(ClientUITest, SmallCommands)
{
    // A name alone reports the variable and a name with a value prints nothing, so two runs leave
    // one message.
    Run(CL_Setenv_f, "setenv HOME");
    Run(CL_Setenv_f, "setenv HOME /root");
    EXPECT_EQ(Printed(), std::vector<std::string>{"HOME undefined\n"});

    CL_EnableSpecialInput();
    EXPECT_TRUE(gSpecialInputEnabled);
    CL_DisableSpecialInput();
    EXPECT_FALSE(gSpecialInputEnabled);

    {
        InLevelMenus menus;
        clientUIActives[0].connectionState = CA_ACTIVE;
        Run(CL_ToggleMenu_f, "toggleMenu");
        EXPECT_STREQ(UI_GetTopActiveMenuName(0), "pausedmenu");
        // The second toggle follows at once and still closes the menu, with no clock step between
        // them as the pause command needs.
        Run(CL_ToggleMenu_f, "toggleMenu");
        EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_NONE);
        EXPECT_EQ(UI_GetTopActiveMenuName(0), nullptr);
    }

    // The result tells whether there was a UI to shut down: true the first time, false once it is
    // gone. CL_InitUI then marks it started again.
    EXPECT_TRUE(CL_ShutdownUI());
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
    EXPECT_FALSE(CL_ShutdownUI());
    CL_InitUI();
    EXPECT_EQ(cls.uiStarted, 1);
}
} // namespace
