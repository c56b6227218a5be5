// The print channels: the table of named channels, the filter of each destination, the question whether
// a message shows in a destination, and the commands and variables that change the filters.
#include "client/cl_console.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// A channel's number is its index in the table of slots, and the same number picks one bit in the
// filter of each destination. Con_OpenChannel fills the slots, Con_FilterShowChannel turns bits on
// or off by wildcard pattern, and Con_IsChannelVisible reads them back for a message. A filter
// reaches open channels only, so channels have to be opened before a pattern is applied to them.
constexpr int MAX_CHANNELS = 256;
constexpr int CHANNEL_NAME_CHARS = 32;
// One bit per channel: 256 channels fill 8 words. MAX_CHANNELS has to stay a multiple of 32, or
// the last channels would have no word.
constexpr int FILTER_WORDS = MAX_CHANNELS / 32;

struct PrintChannel
{
    char name[CHANNEL_NAME_CHARS]; // empty: the slot is free
    bool allowScript;
};

struct PrintChannelGlob
{
    PrintChannel openChannels[MAX_CHANNELS];
    unsigned int filters[CON_DEST_COUNT][FILTER_WORDS];
};

PrintChannelGlob pcGlob;

// The order is binding: Con_InitChannels opens these names into an emptied table, so each lands in
// the slot of its position, and the CON_CHANNEL_ constants index those slots. "error", at position
// 1, becomes channel 1. The assertion below checks the count, not the order.
const char* const builtinChannels[] = {
    "dontfilter",   "error",        "gamenotify",   "boldgame",   "subtitle", "obituary", "logfile_only",
    "console_only", "gfx",          "sound",        "files",      "devgui",   "profile",  "ui",
    "client",       "server",       "system",       "playerweap", "ai",       "anim",     "physics",
    "fx",           "leaderboards", "parserscript", "script",
};
static_assert(std::size(builtinChannels) == CON_BUILTIN_CHANNEL_COUNT);

const char* const defaultGameWindowFilters[] = {"gamenotify obituary", "boldgame", "subtitle", ""};
static_assert(std::size(defaultGameWindowFilters) == GAMEMSG_WINDOW_COUNT);

// The names and descriptions of the game-window filter variables, kept for the registry.
char gameWindowFilterNames[GAMEMSG_WINDOW_COUNT][32];
char gameWindowFilterDescriptions[GAMEMSG_WINDOW_COUNT][128];
const dvar_s* con_gameMsgWindowFilter[GAMEMSG_WINDOW_COUNT];

cmd_function_s Con_ChannelList_f_VAR;
cmd_function_s Con_FilterAdd_f_VAR;
cmd_function_s Con_FilterRemove_f_VAR;
cmd_function_s Con_FilterList_f_VAR;

// A channel name or pattern split out of a list is at most this long.
constexpr int CHANNEL_LIST_NAME_CHARS = 256;

// Splits the channel number into word and bit: channel 37 is bit 5 of word 1. Neither argument is
// range-checked here, so the caller validates them first.
bool FilterHas(print_msg_dest_t dest, int channel)
{
    return (pcGlob.filters[dest][channel >> 5] & (1u << (channel & 31))) != 0;
}

int PrintKind(int flags)
{
    return (flags >> PRINT_KIND_SHIFT) & PRINT_KIND_MASK;
}

void Con_FilterChange(bool show)
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <channel>\n<channel> may include wildcards */?\n",
                   Cmd_Argv(0));
        return;
    }
    for (int i = 1; i < Cmd_Argc(); ++i)
        Con_FilterShowChannel(CON_DEST_CONSOLE, Cmd_Argv(i), show);
    Cbuf_AddText(0, "updategamerprofile\n");
}

void Con_FilterAdd_f()
{
    Con_FilterChange(true);
}

void Con_FilterRemove_f()
{
    Con_FilterChange(false);
}

void Con_ChannelList_f()
{
    // Starts at 1, so channel 0, "dontfilter", is not listed; Con_FilterShowChannel skips it in
    // the same way.
    for (int channel = 1; channel < MAX_CHANNELS; ++channel)
        if (Con_IsChannelOpen(channel))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", pcGlob.openChannels[channel].name);
}

void Con_FilterList_f()
{
    // With flags 0 the message kind is 0, so a channel is listed for its own filter bit and not
    // because an error message would get through.
    for (int channel = 1; channel < MAX_CHANNELS; ++channel)
        if (Con_IsChannelVisible(CON_DEST_CONSOLE, channel, 0))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", pcGlob.openChannels[channel].name);
}
} // namespace

void Con_InitChannels()
{
    COM_TRACE_CALL();
    for (PrintChannel& channel : pcGlob.openChannels)
        channel = {};
    for (const char* name : builtinChannels)
        Con_OpenChannel(name, false);
    pcGlob.openChannels[CON_CHANNEL_SCRIPT].allowScript = true;

    // The filters come after the channels because a pattern sets bits only for channels open at
    // that moment: the default "*" does not reach a channel opened later.
    const dvar_s* consoleFilter = Dvar_RegisterString("con_default_console_filter", "*", 0,
                                                      "Default channel filter for the console destination.");
    Con_FilterShowChannel(CON_DEST_CONSOLE, consoleFilter->current.string, true);
    Con_FilterShowChannel(CON_DEST_MINICON, "std", true);
    Con_FilterShowChannel(CON_DEST_MINICON, "error", true);
    Con_FilterShowChannel(CON_DEST_ERROR, "error", true);
    Con_InitGameMsgChannels();

    Cmd_AddCommandInternal("con_channellist", Con_ChannelList_f, &Con_ChannelList_f_VAR);
    Cmd_AddCommandInternal("con_showchannel", Con_FilterAdd_f, &Con_FilterAdd_f_VAR);
    Cmd_AddCommandInternal("con_hidechannel", Con_FilterRemove_f, &Con_FilterRemove_f_VAR);
    Cmd_AddCommandInternal("con_visiblechannellist", Con_FilterList_f, &Con_FilterList_f_VAR);
}

void Con_ShutdownChannels()
{
    for (int channel = 0; channel < MAX_CHANNELS; ++channel)
        Con_CloseChannelInternal(channel);
}

// Returns true for a new channel and also for a name already open; in the second case the stored
// allowScript is kept and the argument ignored. False means that every slot is taken.
bool Con_OpenChannel(const char* name, bool allowScript)
{
    // A name already open is found wherever it sits, also behind a freed slot, so that it never gets two
    // numbers; it is compared as far as a slot stores it, so that a long name opened again finds its slot.
    for (const PrintChannel& channel : pcGlob.openChannels)
        if (channel.name[0] && !I_strnicmp(channel.name, name, CHANNEL_NAME_CHARS - 1))
            return true;
    for (PrintChannel& channel : pcGlob.openChannels)
    {
        if (!channel.name[0])
        {
            I_strncpyz(channel.name, name, CHANNEL_NAME_CHARS);
            channel.allowScript = allowScript;
            return true;
        }
    }
    return false;
}

// Leaves *channel untouched when the name is not found, so test the result before reading it.
bool Con_GetChannel(const char* name, int* channel)
{
    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        if (pcGlob.openChannels[i].name[0] && !I_stricmp(pcGlob.openChannels[i].name, name))
        {
            *channel = i;
            return true;
        }
    }
    return false;
}

bool Con_IsChannelOpen(int channel)
{
    return channel >= 0 && channel < MAX_CHANNELS && pcGlob.openChannels[channel].name[0];
}

bool Con_ScriptHasPermission(int channel)
{
    return Con_IsChannelOpen(channel) && pcGlob.openChannels[channel].allowScript;
}

const char* Con_ChannelName(int channel)
{
    return Con_IsChannelOpen(channel) ? pcGlob.openChannels[channel].name : nullptr;
}

void Con_CloseChannelInternal(int channel)
{
    if (!Con_IsChannelOpen(channel))
        return;
    pcGlob.openChannels[channel].name[0] = 0;
    // The bits go together with the name; otherwise the next channel to take this slot would
    // inherit the visibility of the old one.
    for (auto& filter : pcGlob.filters)
        filter[channel >> 5] &= ~(1u << (channel & 31));
}

int Con_IsChannelVisible(print_msg_dest_t dest, int channel, int errorflags)
{
    if (!Con_IsChannelOpen(channel) || dest < CON_DEST_CONSOLE || dest >= CON_DEST_COUNT)
        return 0;
    // The minicon shows what the console shows, except for three game message channels; from here
    // on the console's filter decides for it.
    if (dest == CON_DEST_MINICON)
    {
        if (channel == CON_CHANNEL_GAMENOTIFY || channel == CON_CHANNEL_BOLDGAME || channel == CON_CHANNEL_SUBTITLE)
            return 0;
        dest = CON_DEST_CONSOLE;
    }
    // Channel 0 passes on the console whatever the filter holds, so the replies of the filter
    // commands stay readable even after "*" has been hidden.
    if (dest == CON_DEST_CONSOLE && channel == CON_CHANNEL_DONT_FILTER)
        return 1;
    if (FilterHas(dest, channel))
        return 1;
    // Messages of kind 2 and 3 have a second way in: they also show wherever the error channel
    // shows. With "gfx" hidden and "error" visible, a "gfx" message of kind 2 still appears.
    int kind = PrintKind(errorflags);
    if ((kind == 2 || kind == 3) && FilterHas(dest, CON_CHANNEL_ERROR))
        return 1;
    return 0;
}

// Applies one pattern to the open channels from 1 up. I_stricmpwild gives zero on a match, so a
// nonzero result skips the channel. Only bits that really change are reported, and a call that
// changes none says so.
void Con_FilterShowChannel(print_msg_dest_t dest, const char* channelName, bool show)
{
    bool changed = false;
    for (int channel = 1; channel < MAX_CHANNELS; ++channel)
    {
        if (!Con_IsChannelOpen(channel) || I_stricmpwild(channelName, pcGlob.openChannels[channel].name))
            continue;
        unsigned int& word = pcGlob.filters[dest][channel >> 5];
        const unsigned int bit = 1u << (channel & 31);
        if (show && !(word & bit))
        {
            word |= bit;
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Adding channel: %s\n", pcGlob.openChannels[channel].name);
            changed = true;
        }
        else if (!show && (word & bit))
        {
            word &= ~bit;
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Hiding channel: %s\n", pcGlob.openChannels[channel].name);
            changed = true;
        }
    }
    if (!changed)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No channels added or hidden\n");
}

// Replaces the destination's filter: everything is hidden first, then each name or pattern in the
// list is shown. Runs of spaces and commas count as one separator, so "gamenotify, obituary" gives
// two names.
void Con_InitChannelsForDestFromList(print_msg_dest_t dest, const char* channelNames)
{
    Con_FilterShowChannel(dest, "*", false);
    const char* p = channelNames;
    while (*p)
    {
        while (*p == ' ' || *p == ',')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != ',')
            ++p;
        const size_t length = static_cast<size_t>(p - start);
        // Separators at the end of the list leave an empty last name, which is skipped here; p
        // then stands on the terminator and the loop ends.
        if (!length)
            continue;
        if (length >= CHANNEL_LIST_NAME_CHARS)
            Com_Error(ERR_DROP, "Channel name too long in specified list: \"%s\"\n", channelNames);
        char name[CHANNEL_LIST_NAME_CHARS];
        memcpy(name, start, length);
        name[length] = 0;
        Con_FilterShowChannel(dest, name, true);
    }
}

void Con_InitGameMsgChannels()
{
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
    {
        snprintf(gameWindowFilterNames[window], sizeof(gameWindowFilterNames[window]), "con_gameMsgWindow%dFilter",
                 window);
        snprintf(gameWindowFilterDescriptions[window], sizeof(gameWindowFilterDescriptions[window]),
                 "Space-separated list of console channels that should be displayed in game message window %d",
                 window);
        con_gameMsgWindowFilter[window] =
            Dvar_RegisterString(gameWindowFilterNames[window], defaultGameWindowFilters[window],
                                DVAR_SYSTEMINFO | DVAR_LATCH, gameWindowFilterDescriptions[window]);
    }
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
        Con_InitChannelsForDestFromList(static_cast<print_msg_dest_t>(CON_DEST_GAME_FIRST + window),
                                        con_gameMsgWindowFilter[window]->current.string);
}
