// The server console commands the game answers. The address filters are kept and shown only: nothing
// checks a connection against them, so the commands that show them say so.
#include "game/g_svcmds.h"

#include "game/g_cmds.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main_coop.h"
#include "game/g_server.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <algorithm>
#include <cstring>

// Answers the operator's console commands: ConsoleCommand matches the first word and returns 1
// when it ran a handler, 0 when the command is not one of its own. The address commands parse
// their argument with StringToFilter, edit ipFilters and then have UpdateIPBans rebuild the whole
// g_banIPs text from the array, so the array is the source and the text a copy. A removed filter
// leaves a free entry in place; numIPFilters does not shrink, and AddIP fills such gaps before it
// extends the list.
ipFilter_s ipFilters[MAX_IPFILTERS];
int numIPFilters;

namespace
{
constexpr int MAX_FILTER_DIGITS = 127;
constexpr int MAX_SAY_LINE = 1024;

const char FILTERS_NOT_CHECKED[] = "IP filters are only listed: no connection is checked against them.\n";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The console's arguments from start joined by single blanks (the console's own words: a console
// command is not tokenized as the server's command text).
const char* ConsoleArgs(int start)
{
    // Shared by all calls, so a returned text lasts only until the next one.
    static char line[MAX_SAY_LINE];
    return G_JoinArgs(line, sizeof(line), start, Cmd_Argc(), Cmd_Argv);
}

void Svcmd_Say_f()
{
    const char* text = ConsoleArgs(1);
    // The text goes between double quotes in the command below, so a quote inside it would end the
    // argument early.
    if (!G_IsQuotable(text))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "say: a double quote or a control character cannot be sent\n");
        return;
    }
    SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, va("%c \"GAME_SERVER\x15: %s\"", 'e', text));
}
} // namespace

// Reads up to four numbers and skips one character, whatever it is, between them. "192.168" gives
// compare bytes 192, 168, 0, 0 and mask bytes 255, 255, 0, 0; 300 is kept as 44. A text that ends
// in its separator, such as "10.", is refused because a digit must follow.
bool StringToFilter(const char* s, ipFilter_s* f)
{
    uint8_t numbers[4] = {};
    uint8_t mask[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        if (!IsDigit(*s))
        {
            Com_Printf(CON_CHANNEL_SERVER, "Bad filter address: %s\n", s);
            return false;
        }
        const char* start = s;
        unsigned int value = 0;
        while (IsDigit(*s))
        {
            // A run of 127 digits still passes; the 128th is refused.
            if (s - start == MAX_FILTER_DIGITS)
            {
                Com_Printf(CON_CHANNEL_SERVER, "Bad filter address: %s\n", start);
                return false;
            }
            // The number kept in one byte: its value modulo 256, however long the run.
            value = (value * 10 + static_cast<unsigned int>(*s - '0')) & 0xFF;
            ++s;
        }
        numbers[i] = static_cast<uint8_t>(value);
        if (numbers[i])
            mask[i] = 255;
        if (!*s)
            break;
        ++s;
    }
    // Written only after the whole text has parsed, so a refused text leaves the caller's filter
    // as it was.
    std::memcpy(&f->mask, mask, sizeof(mask));
    std::memcpy(&f->compare, numbers, sizeof(numbers));
    return true;
}

void UpdateIPBans()
{
    // What does not fit in the published text is cut.
    char text[MAX_INFO_STRING] = {};
    size_t len = 0;
    for (int i = 0; i < numIPFilters && len < sizeof(text) - 1; ++i)
    {
        if (ipFilters[i].compare == IPFILTER_FREE)
            continue;
        uint8_t b[4];
        std::memcpy(b, &ipFilters[i].compare, sizeof(b));
        const char* entry = va("%i.%i.%i.%i ", b[0], b[1], b[2], b[3]);
        // One byte stays reserved for the terminator, so a cut can fall in the middle of an
        // address.
        const size_t take = std::min(std::strlen(entry), sizeof(text) - 1 - len);
        std::memcpy(text + len, entry, take);
        len += take;
    }
    text[len] = 0;
    Dvar_SetString(g_banIPs, text);
}

void AddIP(const char* s)
{
    int i = 0;
    while (i < numIPFilters && ipFilters[i].compare != IPFILTER_FREE)
        ++i;
    if (i == numIPFilters)
    {
        if (numIPFilters == MAX_IPFILTERS)
        {
            Com_Printf(CON_CHANNEL_SERVER, "IP filter list is full\n");
            return;
        }
        ++numIPFilters;
    }
    // The entry may have just been counted in, so a refused text must mark it free; left at zero
    // it would be published as 0.0.0.0.
    if (!StringToFilter(s, &ipFilters[i]))
        ipFilters[i].compare = IPFILTER_FREE;
    else
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", FILTERS_NOT_CHECKED);
    UpdateIPBans();
}

void Svcmd_AddIP_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  addip <ip-mask>\n");
        return;
    }
    AddIP(Cmd_Argv(1));
}

void Svcmd_RemoveIP_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  sv removeip <ip-mask>\n");
        return;
    }
    ipFilter_s f;
    if (!StringToFilter(Cmd_Argv(1), &f))
        return;
    for (int i = 0; i < numIPFilters; ++i)
    {
        // Both words must match. "10" and "10.0" parse to the same filter, so either removes the
        // other; of duplicates only the first goes per command.
        if (ipFilters[i].mask == f.mask && ipFilters[i].compare == f.compare)
        {
            ipFilters[i].compare = IPFILTER_FREE;
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Removed.\n");
            UpdateIPBans();
            return;
        }
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't find %s.\n", Cmd_Argv(1));
}

void Svcmd_EntityList_f()
{
    // Starts at 1, so entity 0 is not listed; numbers of slots not in use are missing from the
    // output.
    for (int e = 1; e < level.num_entities; ++e)
    {
        const gentity_s* check = &g_entities[e];
        if (!check->r.inuse)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: ", e);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'%s'", G_GetEntityTypeName(check));
        if (check->classname)
            Com_Printf(CON_CHANNEL_DONT_FILTER, ", '%s'",
                       SL_ConvertToString(check->classname, SCRIPTINSTANCE_SERVER));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    }
}

int ConsoleCommand()
{
    const char* cmd = Cmd_Argv(0);
    if (!I_stricmp(cmd, "entitylist"))
    {
        Svcmd_EntityList_f();
        return 1;
    }
    if (!I_stricmp(cmd, "addip"))
    {
        Svcmd_AddIP_f();
        return 1;
    }
    if (!I_stricmp(cmd, "removeip"))
    {
        Svcmd_RemoveIP_f();
        return 1;
    }
    if (!I_stricmp(cmd, "listip"))
    {
        // The list is shown by the queued console line, not by this function.
        Cbuf_InsertText(0, "g_banIPs\n");
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", FILTERS_NOT_CHECKED);
        return 1;
    }
    // Without a dedicated server the test fails and the command is returned as not handled.
    if (!I_stricmp(cmd, "say") && g_dedicated->current.integer)
    {
        Svcmd_Say_f();
        return 1;
    }
    return 0;
}
