// Print channels: the built-in table, opening and closing by name, the filters of each destination and
// the visibility rule, and the console commands and variables that change the filters.
#include "console_fixture.h"

#include "core/com_print.h"

#include <cstring>

namespace
{
using ChannelTest = ConsoleTest;

// Message kinds as a print's flags carry them: the kind's number is shifted up by
// PRINT_KIND_SHIFT, so flags of 0 mean kind 0, which is neither a warning nor an error.
constexpr int KIND_WARNING = 2 << PRINT_KIND_SHIFT;
constexpr int KIND_ERROR = 3 << PRINT_KIND_SHIFT;

TEST_F(ChannelTest, TheBuiltInChannelsHaveTheirNumbersAndOnlyScriptAllowsScripts)
{
    // The order is the check: a name's index here must equal its channel number, so "gfx" at index
    // 8 must be channel 8. Inserting or moving a built-in channel shifts the numbers after it and
    // must be matched here.
    const char* const names[] = {
        "dontfilter",   "error",        "gamenotify",   "boldgame",   "subtitle", "obituary", "logfile_only",
        "console_only", "gfx",          "sound",        "files",      "devgui",   "profile",  "ui",
        "client",       "server",       "system",       "playerweap", "ai",       "anim",     "physics",
        "fx",           "leaderboards", "parserscript", "script",
    };
    for (int i = 0; i < 25; ++i)
    {
        // Starts outside the table, so a lookup that reports success without writing the number
        // fails the comparison below.
        int channel = -1;
        ASSERT_TRUE(Con_GetChannel(names[i], &channel)) << names[i];
        EXPECT_EQ(channel, i);
        EXPECT_EQ(Con_ScriptHasPermission(i), i == CON_CHANNEL_SCRIPT) << names[i];
    }
    // The built-in channels fill slots 0 to 24, so 25 is the first free one. 256 lies just past
    // the last slot and -1 before the first: both must be answered with false.
    EXPECT_FALSE(Con_IsChannelOpen(25));
    EXPECT_FALSE(Con_IsChannelOpen(256));
    EXPECT_FALSE(Con_ScriptHasPermission(-1));
}

TEST_F(ChannelTest, OpeningStoresAShortenedNameOnceAndFailsWhenEverySlotIsTaken)
{
    // The stored name holds 31 characters. The full 40-character name must be cut the same way
    // when it is opened again, or the second open would miss slot 25 and take 26.
    const char* longName = "a_channel_name_of_forty_characters_long_";
    ASSERT_EQ(strlen(longName), 40u);
    ASSERT_TRUE(Con_OpenChannel(longName, true));
    int channel = -1;
    ASSERT_TRUE(Con_GetChannel(std::string(longName, 31).c_str(), &channel));
    EXPECT_EQ(channel, 25);
    EXPECT_TRUE(Con_ScriptHasPermission(channel));
    EXPECT_TRUE(Con_OpenChannel(longName, false));
    EXPECT_FALSE(Con_IsChannelOpen(26));
    EXPECT_TRUE(Con_ScriptHasPermission(channel)) << "an open channel keeps its own permission";

    // Slot 25 is taken above, so these 230 names fill slots 26 to 255 and leave none free.
    for (int i = 26; i < 256; ++i)
        ASSERT_TRUE(Con_OpenChannel(("c" + std::to_string(i)).c_str(), false));
    EXPECT_FALSE(Con_OpenChannel("one_too_many", false));
    EXPECT_TRUE(Con_OpenChannel("c100", false)) << "an open name is still found in a full table";
}

TEST_F(ChannelTest, ANameOpenBehindAFreedSlotKeepsItsOneNumber)
{
    // With the built-in channels in 0 to 24, "first" gets slot 25 and "second" 26. Opening
    // "second" again after 25 is freed must search the whole table for the name before settling on
    // a free slot. Stopping at the first gap would give one name two numbers.
    ASSERT_TRUE(Con_OpenChannel("first", false));
    ASSERT_TRUE(Con_OpenChannel("second", false));
    Con_CloseChannelInternal(25);
    ASSERT_TRUE(Con_OpenChannel("second", false));
    EXPECT_FALSE(Con_IsChannelOpen(25)) << "the freed slot stays free";
    int channel = -1;
    ASSERT_TRUE(Con_GetChannel("second", &channel));
    EXPECT_EQ(channel, 26);
    ASSERT_TRUE(Con_OpenChannel("third", false));
    ASSERT_TRUE(Con_GetChannel("third", &channel));
    EXPECT_EQ(channel, 25) << "a new name takes the first free slot";
}

TEST_F(ChannelTest, VisibilityFollowsEachDestinationsFilterAndTheMessageKind)
{
    // Empties the console's filter, so what still shows there does so by rule. The game windows
    // keep theirs: the CON_DEST_GAME2 case below relies on that window's default filter.
    Run("con_hidechannel *");
    Con_InitChannelsForDestFromList(CON_DEST_ERROR, "error");
    Con_InitChannelsForDestFromList(CON_DEST_GAME1, "gamenotify");
    struct Case
    {
        print_msg_dest_t dest;
        int channel;
        int flags;
        bool visible;
    };
    const Case cases[] = {
        {CON_DEST_CONSOLE, CON_CHANNEL_DONT_FILTER, 0, true}, // channel 0 shows in the console regardless
        {CON_DEST_MINICON, CON_CHANNEL_DONT_FILTER, 0, true}, // and so in the mini console
        {CON_DEST_ERROR, CON_CHANNEL_DONT_FILTER, 0, false},  // but nowhere else
        {CON_DEST_CONSOLE, CON_CHANNEL_GFX, 0, false},
        {CON_DEST_ERROR, CON_CHANNEL_GFX, KIND_ERROR, true},   // an error shows where "error" does
        {CON_DEST_ERROR, CON_CHANNEL_GFX, KIND_WARNING, true}, // so does a warning
        {CON_DEST_ERROR, CON_CHANNEL_GFX, 0, false},
        {CON_DEST_GAME1, CON_CHANNEL_GAMENOTIFY, 0, true},
        {CON_DEST_GAME1, CON_CHANNEL_OBITUARY, 0, false},
        {CON_DEST_GAME2, CON_CHANNEL_BOLDGAME, 0, true},
        {CON_DEST_CONSOLE, 200, 0, false}, // a free slot never shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(Con_IsChannelVisible(c.dest, c.channel, c.flags) != 0, c.visible)
            << "dest " << c.dest << " channel " << c.channel << " flags " << c.flags;
}

TEST_F(ChannelTest, TheMiniConsoleUsesTheConsoleFilterAndNeverShowsGameMessages)
{
    // The mini console's own list is emptied, so gfx can show there only through the console's
    // filter. The three game message channels pass that same filter and must still be refused.
    Con_InitChannelsForDestFromList(CON_DEST_MINICON, "");
    Con_InitChannelsForDestFromList(CON_DEST_CONSOLE, "gfx subtitle gamenotify boldgame");
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_MINICON, CON_CHANNEL_GFX, 0));
    for (int channel : {CON_CHANNEL_GAMENOTIFY, CON_CHANNEL_BOLDGAME, CON_CHANNEL_SUBTITLE})
    {
        EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_CONSOLE, channel, 0));
        EXPECT_FALSE(Con_IsChannelVisible(CON_DEST_MINICON, channel, 0)) << channel;
    }
}

TEST_F(ChannelTest, TheFilterCommandsReportWhatTheyChangeAndAskForTheProfileToBeSaved)
{
    Run("con_showchannel");
    EXPECT_EQ(ConsoleText(), "USAGE: con_showchannel <channel>\n<channel> may include wildcards */?\n");
    // Empties the command buffer, so the text compared below is just what hiding the channel
    // queued.
    Cbuf_Init();
    Run("con_hidechannel g?x");
    EXPECT_EQ(ConsoleText(), "Hiding channel: gfx\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize),
              "updategamerprofile\n");
    // gfx is already hidden, so nothing changes and the command says so instead of naming the
    // channel.
    Run("con_hidechannel gfx");
    EXPECT_EQ(ConsoleText(), "No channels added or hidden\n");
    Run("con_showchannel gfx");
    EXPECT_EQ(ConsoleText(), "Adding channel: gfx\n");

    // The list replaces the console's filter rather than adding to it: gfx, shown just above, is
    // gone from the visible channels.
    Con_InitChannelsForDestFromList(CON_DEST_CONSOLE, "ai,anim");
    MarkConsole();
    Run("con_visiblechannellist");
    EXPECT_EQ(ConsoleText(), "ai\nanim\n");
    Run("con_channellist");
    std::string list = ConsoleText();
    // A search from the end limited to position 0 tests for a prefix. The listing starts at
    // channel 1, since channel 0, "dontfilter", is left out.
    EXPECT_EQ(list.rfind("error\ngamenotify\n", 0), 0u);
    EXPECT_EQ(list.find("dontfilter"), std::string::npos);
}

TEST_F(ChannelTest, AGameWindowFilterListMaySeparateNamesByCommasAndAnOverlongNameDrops)
{
    Con_InitChannelsForDestFromList(CON_DEST_GAME1, "gamenotify,obituary");
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME1, CON_CHANNEL_GAMENOTIFY, 0));
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME1, CON_CHANNEL_OBITUARY, 0));
    EXPECT_FALSE(Con_IsChannelVisible(CON_DEST_GAME1, CON_CHANNEL_BOLDGAME, 0));

    // The valid "ai" in front shows that the error quotes the whole list, not just the name that
    // is too long.
    const std::string list = "ai " + std::string(256, 'x');
    EXPECT_COM_ERROR(ERR_DROP, "Channel name too long in specified list: \"" + list + "\"\n",
                     Con_InitChannelsForDestFromList(CON_DEST_GAME1, list.c_str()));
}

TEST_F(ChannelTest, TheGameWindowsStartWithTheirDefaultFiltersAndTakeNewOnesAtTheNextInit)
{
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME1, CON_CHANNEL_OBITUARY, 0));
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME2, CON_CHANNEL_BOLDGAME, 0));
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME3, CON_CHANNEL_SUBTITLE, 0));
    EXPECT_FALSE(Con_IsChannelVisible(CON_DEST_GAME4, CON_CHANNEL_SUBTITLE, 0));
    // The variables count windows from 0, so window 3 is CON_DEST_GAME4.
    const dvar_s* filter = Dvar_FindVar("con_gameMsgWindow3Filter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->flags, DVAR_SYSTEMINFO | DVAR_LATCH);
    // The variable is latched: the new text waits until it is made current, and the window's
    // filter changes when Con_InitGameMsgChannels reads it again.
    Dvar_SetStringByName("con_gameMsgWindow3Filter", "subtitle");
    Dvar_MakeLatchedValueCurrent(filter);
    Con_InitGameMsgChannels();
    EXPECT_TRUE(Con_IsChannelVisible(CON_DEST_GAME4, CON_CHANNEL_SUBTITLE, 0));
}

TEST_F(ChannelTest, ClosingAChannelClearsItFromEveryFilter)
{
    ASSERT_TRUE(Con_OpenChannel("mine", false));
    Con_FilterShowChannel(CON_DEST_GAME1, "mine", true);
    ASSERT_TRUE(Con_IsChannelVisible(CON_DEST_GAME1, 25, 0));
    Con_CloseChannelInternal(25);
    // "other" takes the freed slot 25. A filter bit left behind by "mine" would make it show in
    // the first game window.
    ASSERT_TRUE(Con_OpenChannel("other", false));
    EXPECT_FALSE(Con_IsChannelVisible(CON_DEST_GAME1, 25, 0)) << "the slot's next channel starts hidden";
    EXPECT_FALSE(Con_IsChannelVisible(CON_DEST_CONSOLE, 25, 0));
}
} // namespace
