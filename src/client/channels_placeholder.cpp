// The console's channel table, with the least behaviour until the console's filters are built: the
// built-in channels open at start-up with "script" the only one scripts may print to, scripts open
// channels of their own by name, and no destination filters anything.
#include "client/client.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"

namespace
{
constexpr int MAX_CHANNELS = 256;
constexpr int CHANNEL_NAME_CHARS = 32;

struct PrintChannel
{
    char name[CHANNEL_NAME_CHARS]; // empty: the slot is free
    bool allowScript;
};

PrintChannel openChannels[MAX_CHANNELS];

const char* const builtinChannels[] = {
    "dontfilter",   "error",        "gamenotify",   "boldgame",   "subtitle", "obituary", "logfile_only",
    "console_only", "gfx",          "sound",        "files",      "devgui",   "profile",  "ui",
    "client",       "server",       "system",       "playerweap", "ai",       "anim",     "physics",
    "fx",           "leaderboards", "parserscript", "script",
};
static_assert(sizeof(builtinChannels) / sizeof(builtinChannels[0]) == CON_BUILTIN_CHANNEL_COUNT);
} // namespace

void Con_InitChannels()
{
    COM_TRACE_CALL();
    for (PrintChannel& channel : openChannels)
        channel = {};
    for (const char* name : builtinChannels)
        Con_OpenChannel(name, false);
    openChannels[CON_CHANNEL_SCRIPT].allowScript = true;
}

void Con_ShutdownChannels()
{
    for (PrintChannel& channel : openChannels)
        channel = {};
}

bool Con_OpenChannel(const char* name, bool allowScript)
{
    for (PrintChannel& channel : openChannels)
    {
        if (!channel.name[0])
        {
            I_strncpyz(channel.name, name, CHANNEL_NAME_CHARS);
            channel.allowScript = allowScript;
            return true;
        }
        // Against the stored (truncated) name, so that a long name opened again finds its slot.
        if (!I_strnicmp(channel.name, name, CHANNEL_NAME_CHARS - 1))
            return true;
    }
    return false;
}

bool Con_GetChannel(const char* name, int* channel)
{
    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        if (openChannels[i].name[0] && !I_stricmp(openChannels[i].name, name))
        {
            *channel = i;
            return true;
        }
    }
    return false;
}

bool Con_IsChannelOpen(int channel)
{
    return channel >= 0 && channel < MAX_CHANNELS && openChannels[channel].name[0];
}

bool Con_ScriptHasPermission(int channel)
{
    return Con_IsChannelOpen(channel) && openChannels[channel].allowScript;
}
