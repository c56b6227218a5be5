// The config-string store, the reliable commands that carry its changes to the clients, the info strings
// built from console variables, and each client slot's user info.
#include "server/sv_local.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
void (*sv_configValueForKeyHook)(int start, int max, const char* key, const char* value);
#endif

namespace
{
constexpr int CS_SERVERINFO = 0;
constexpr int CS_SYSTEMINFO = 1;
// The fog, an info string keyed by client number, of which every client gets only its own value.
constexpr int CS_FOGVARS = 9;
// From here on an entry is kept as the lower-case form of its text.
constexpr int CS_FIRST_LOWERCASE = 1395;
// The names of the console variables published as pairs; their values follow in as many slots.
constexpr int CS_CONFIG_KEYS = 13;
constexpr int CS_CONFIG_KEY_COUNT = 128;

// Config-string commands go out in parts of at most this many characters.
constexpr int CS_CHUNK_CHARS = 495;
// The values of the system info, backslash before each, must stay below this.
constexpr int CS_SYSTEMINFO_VALUES_MAX = 2048;
constexpr int CS_COMMAND_CHARS = MAX_RELIABLE_COMMAND_CHARS;
// Room the index and length of one batched entry take, with their blanks and some slack.
constexpr int CS_ENTRY_OVERHEAD = 17;

constexpr scriptInstance_t SV_STRINGS = SCRIPTINSTANCE_SERVER;

bool SV_ConfigstringsBroadcast()
{
    return sv.state == SS_GAME || sv.restarting;
}

bool SV_BadConfigstringIndex(int index)
{
    return index < 0 || index >= MAX_CONFIGSTRINGS;
}

// The values of an info string, each after a backslash, keys left out. The clients know the keys of the
// system info; only its values travel.
void SV_SystemInfoValues(const char* info, char* out)
{
    static char key[BIG_INFO_KEY];
    static char value[BIG_INFO_KEY];
    int total = 0;
    out[0] = 0;
    const char* head = info;
    while (*head)
    {
        Info_NextPair(&head, key, value);
        if (!key[0])
            continue;
        const int length = static_cast<int>(strlen(value));
        if (total + length + 1 >= CS_SYSTEMINFO_VALUES_MAX)
            Com_Error(ERR_DROP, PLAIN_TEXT "SV_SetConfigstringBundle: CS_SYSTEMINFO values over %d bytes",
                      CS_SYSTEMINFO_VALUES_MAX);
        out[total] = '\\';
        memcpy(out + total + 1, value, static_cast<size_t>(length) + 1);
        total += length + 1;
    }
}

// A long value goes out at once in parts; a part never ends right before a blank, which the client's
// tokenizer would lose at the start of the next part.
void SV_SendLongConfigstring(int index, const char* value, int length)
{
    char chunk[CS_CHUNK_CHARS + 1];
    int pos = 0;
    int remaining = length;
    while (remaining > 0)
    {
        const bool more = remaining > CS_CHUNK_CHARS;
        int size = remaining;
        if (more)
        {
            size = CS_CHUNK_CHARS;
            while (value[pos + size] == ' ')
            {
                --size;
                if (!size)
                    Com_Error(ERR_DROP,
                              PLAIN_TEXT "SV_SetConfigstringBundle: big config string with %d empty spaces",
                              CS_CHUNK_CHARS);
            }
        }
        memcpy(chunk, value + pos, static_cast<size_t>(size));
        chunk[size] = 0;
        if (!pos)
            SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %x %x %s", 'x', index, length, chunk);
        else
            SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %s", more ? 'y' : 'z', chunk);
        pos += size;
        remaining -= size;
    }
}

// Config string 9 is the fog, an info string keyed by client number: every client in the game is told
// only its own fog.
void SV_SendClientInfoConfigstring(const char* info)
{
    if (!svs.clients)
        return;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state < CS_CLIENTLOADING)
            continue;
        char key[16];
        Com_sprintf(key, sizeof(key), "%d", i);
        const char* own = Info_ValueForKey(info, key);
        char entry[CS_COMMAND_CHARS];
        Com_sprintf(entry, sizeof(entry), "%x %x \\%d\\%s", CS_FOGVARS, static_cast<int>(strlen(own)) + 3,
                    i, own);
        SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c %s", 'd', entry);
    }
}

// Without client memory no slot exists.
bool SV_BadClientSlot(int index)
{
    return index < 0 || !sv_maxclients || index >= sv_maxclients->current.integer || !svs.clients;
}

struct ConfigWalk
{
    int start;
    int max;
    int bit;
};

void SV_SetConfigSingle(const dvar_s* dvar, void* userData)
{
    const auto* walk = static_cast<const ConfigWalk*>(userData);
    if (dvar->flags & walk->bit)
        SV_SetConfigValueForKey(walk->start, walk->max, dvar->name, Dvar_DisplayableValue(dvar));
}
} // namespace

void SV_SetConfigstringBundle(const configstringBundle* bundle, int count, bool send)
{
    char command[CS_COMMAND_CHARS];
    int commandPos = 0;
    command[0] = 0;
    static char systemInfoValues[CS_SYSTEMINFO_VALUES_MAX];
    for (int i = 0; i < count; ++i)
    {
        const int index = bundle[i].index;
        if (SV_BadConfigstringIndex(index))
            Com_Error(ERR_DROP, PLAIN_TEXT "SV_SetConfigstring: bad index %i\n", index);
        const unsigned int current = sv.configstrings[index];
        if (!current)
            continue;
        const char* val = bundle[i].val ? bundle[i].val : "";
        if (!strcmp(SL_ConvertToString(current, SV_STRINGS), val))
            continue;
        // The new text is held before the old is let go, so a failure leaves the entry as it was.
        const unsigned int next = index >= CS_FIRST_LOWERCASE ? SL_GetLowercaseString(val, 0, SV_STRINGS)
                                                              : SL_GetString(val, 0, SV_STRINGS);
        SL_RemoveRefToString(SV_STRINGS, current);
        sv.configstrings[index] = static_cast<uint16_t>(next);

        if (!send || !SV_ConfigstringsBroadcast())
            continue;
        const char* wire = val;
        if (index == CS_SYSTEMINFO)
        {
            SV_SystemInfoValues(val, systemInfoValues);
            wire = systemInfoValues;
        }
        const int length = static_cast<int>(strlen(wire));
        if (length > CS_CHUNK_CHARS)
        {
            SV_SendLongConfigstring(index, wire, length);
            continue;
        }
        // An empty batch is not sent: a value of 495 characters still fits a batch of its own.
        if (commandPos && commandPos + length + CS_ENTRY_OVERHEAD >= CS_COMMAND_CHARS)
        {
            SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %s", 'd', command);
            commandPos = 0;
            command[0] = 0;
        }
        Com_sprintfPos(command, sizeof(command), &commandPos, "%x %x %s", index, length, wire);
    }
    if (!commandPos)
        return;
    if (bundle[count - 1].index == CS_FOGVARS)
        SV_SendClientInfoConfigstring(bundle[count - 1].val ? bundle[count - 1].val : "");
    else
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %s", 'd', command);
}

void SV_SetConfigstring(int index, const char* val)
{
    const configstringBundle bundle = {index, val};
    SV_SetConfigstringBundle(&bundle, 1, true);
}

void SV_GetConfigstring(int index, char* buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_GetConfigstring: bufferSize == %i", bufferSize);
    if (SV_BadConfigstringIndex(index))
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_GetConfigstring: bad index %i\n", index);
    const unsigned int id = sv.configstrings[index];
    I_strncpyz(buffer, id ? SL_ConvertToString(id, SV_STRINGS) : "", bufferSize);
}

unsigned short SV_GetConfigstringConst(int index)
{
    // The game's own index tables reach the store through here: a number outside it ends the level rather
    // than reading past the table.
    if (SV_BadConfigstringIndex(index))
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_GetConfigstringConst: bad index %i\n", index);
    return sv.configstrings[index];
}

void SV_SetConfigValueForKey(int start, int max, const char* key, const char* value)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (sv_configValueForKeyHook)
        sv_configValueForKeyHook(start, max, key, value);
#endif
    const unsigned int name = start >= CS_FIRST_LOWERCASE ? SL_FindLowercaseString(key, SV_STRINGS)
                                                          : SL_FindString(key, SV_STRINGS);
    int i = 0;
    for (; i < max; ++i)
    {
        const unsigned int held = SV_GetConfigstringConst(start + i);
        if (held == sv.emptyConfigString)
        {
            SV_SetConfigstring(start + i, key);
            break;
        }
        if (held == name)
            break;
    }
    if (i == max)
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Overflow at config string start value of %i: key values printed below\n", start);
        for (int slot = start; slot < start + max; ++slot)
        {
            const unsigned int id = SV_GetConfigstringConst(slot);
            Com_Printf(CON_CHANNEL_SERVER, "%i: %i ( %s )\n", slot, id,
                       id ? SL_ConvertToString(id, SV_STRINGS) : "");
        }
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_SetConfigValueForKey: overflow");
    }
    SV_SetConfigstring(start + max + i, value);
}

void SV_SetConfig(int start, int max, int bit)
{
    ConfigWalk walk = {start, max, bit};
    Dvar_ForEach(SV_SetConfigSingle, &walk);
}

void SV_SaveSystemInfo()
{
    static char systemInfo[BIG_INFO_STRING];
    I_strncpyz(systemInfo, Dvar_InfoString_Big(DVAR_SYSTEMINFO), sizeof(systemInfo));
    dvar_modifiedFlags &= ~DVAR_SYSTEMINFO;
    SV_SetConfigstring(CS_SYSTEMINFO, systemInfo);

    SV_SetConfigstring(CS_SERVERINFO, Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO));
    dvar_modifiedFlags &= ~(DVAR_SERVERINFO | DVAR_SCRIPTINFO);

    SV_SetConfig(CS_CONFIG_KEYS, CS_CONFIG_KEY_COUNT, DVAR_CONFIG);
    dvar_modifiedFlags &= ~DVAR_CONFIG;
}

void SV_SetUserinfo(int index, const char* val)
{
    if (SV_BadClientSlot(index))
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_SetUserinfo: bad index %i\n", index);
    client_t* cl = &svs.clients[index];
    if (!val)
        val = "";
    I_strncpyz(cl->userinfo, val, sizeof(cl->userinfo));
    I_strncpyz(cl->name, Info_ValueForKey(val, "name"), sizeof(cl->name));
}

void SV_GetUserinfo(int index, char* buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_GetUserinfo: bufferSize == %i", bufferSize);
    if (SV_BadClientSlot(index))
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_GetUserinfo: bad index %i\n", index);
    I_strncpyz(buffer, svs.clients[index].userinfo, bufferSize);
}
