// The client's config-string store and the server commands the client handles itself: config-string
// changes and ranges cleared, config strings too long for one command, disconnection and map restarts.
#include "cgame/cg_main.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "server/msg.h"

#include <cstdlib>
#include <cstring>

// Holds the client's copy of the config strings and runs the server commands that change it.
// CL_CGameNeedsServerCommand takes a numbered command from the reliable ring, tokenizes it and
// branches on the first letter of its name. Pieces 'x', 'y' and 'z' gather in bigConfigString
// until the last one arrives, and the joined text then goes round the same switch as a 'd'
// command. Both 'd' and '3' end in CL_ConfigstringModifiedInternal, which packs all strings anew
// into s_rebuilt and copies that over the client's gameState.
char bigConfigString[CL_BIG_CONFIG_STRING_CHARS];

namespace
{
// The store is rebuilt here and becomes the client's only when it is whole.
gameState_t s_rebuilt;
// Static because MergeSystemInfo returns a pointer into it; the next merge overwrites the text.
char s_mergedSystemInfo[CL_BIG_CONFIG_STRING_CHARS];

// The second call keeps the [[noreturn]] promise, so callers may index straight after their range
// test.
[[noreturn]] void DropRange()
{
    Com_Error(ERR_DROP, PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS");
    Com_ErrorAbort();
}

// Copies one backslash-led piece of [*at, end) into `out`; *at moves past it.
void TakePiece(const char** at, const char* end, char* out, int outSize)
{
    const char* p = *at;
    // The leading backslash is optional. From "\a\bc" the first call takes "a" and leaves *at on
    // the second backslash, the next takes "bc". Once the text is used up, further calls give
    // empty pieces.
    if (p < end && *p == '\\')
        ++p;
    const char* start = p;
    while (p < end && *p && *p != '\\')
        ++p;
    const int length = static_cast<int>(p - start);
    // A piece of exactly outSize characters is refused too, since the terminator needs a byte.
    if (length >= outSize)
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_ConfigstringModifiedInternal CS_SYSTEMINFO exceeded %d bytes",
                  outSize);
    memcpy(out, start, length);
    out[length] = 0;
    *at = p;
}

// The system information as an info string: the stored names paired with the values sent.
const char* MergeSystemInfo(const gameState_t* gs, const char* values, int length)
{
    char name[CL_SYSINFO_WORK_CHARS];
    char value[CL_SYSINFO_WORK_CHARS];
    const char* nameAt = gs->sysInfoDvarNames;
    const char* namesEnd = nameAt + strnlen(nameAt, sizeof(gs->sysInfoDvarNames));
    const char* valueAt = values;
    // The values are bounded by length, not by a terminator: in a 'd' command the next record can
    // follow directly.
    const char* valuesEnd = values + length;
    size_t used = 0;
    s_mergedSystemInfo[0] = 0;
    // Names and values pair by position: names "\a\b" with values "\1\2" give "\a\1\b\2". A name
    // without a value gets an empty one.
    for (int i = 0; i < gs->numDvarNames; ++i)
    {
        TakePiece(&nameAt, namesEnd, name, sizeof(name));
        TakePiece(&valueAt, valuesEnd, value, sizeof(value));
        const size_t nameLength = strlen(name);
        const size_t valueLength = strlen(value);
        // The 2 counts the backslashes, and >= keeps one byte for the terminator.
        if (used + valueLength + nameLength + 2 >= CL_BIG_CONFIG_STRING_CHARS)
            Com_Error(ERR_DROP, PLAIN_TEXT "CL_ConfigstringModifiedInternal CS_SYSTEMINFO exceeded %d bytes",
                      CL_BIG_CONFIG_STRING_CHARS);
        char* out = s_mergedSystemInfo + used;
        *out++ = '\\';
        memcpy(out, name, nameLength);
        out += nameLength;
        *out++ = '\\';
        memcpy(out, value, valueLength);
        out[valueLength] = 0;
        // The terminator is not counted, so the next pair is written over it.
        used += nameLength + valueLength + 2;
    }
    return s_mergedSystemInfo;
}
} // namespace

// The pointer leads into the store itself. Any later change repacks the strings, so the text
// behind an old pointer may then be another string's.
const char* CL_GetConfigString(int localClientNum, int index)
{
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        DropRange();
    const gameState_t* gs = &clients[0].gameState;
    return gs->stringData + gs->stringOffsets[index];
}

// `max` is an absolute end index, not a count, but the result is relative to startIndex: a match
// at 12 with startIndex 10 returns 2. An empty name finds the first unset string.
int CL_FindConfigStringIndex(int localClientNum, const char* name, int startIndex, int max)
{
    for (int i = startIndex; i < max && i < MAX_CONFIGSTRINGS; ++i)
        if (i >= 0 && !strcmp(CL_GetConfigString(localClientNum, i), name))
            return i - startIndex;
    return -1;
}

// `s` need not end at `length`; only that many characters are used. A length of 0 unsets the
// string.
void CL_ConfigstringModifiedInternal(int localClientNum, int index, const char* s, int length)
{
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        DropRange();
    gameState_t* gs = &clients[0].gameState;
    const char* stored = gs->stringData + gs->stringOffsets[index];
    // strncmp alone would accept a mere prefix: for a stored "abcd" and a new "abc" it matches,
    // but strnlen gives 4 instead of 3, so the change goes ahead.
    if (!strncmp(stored, s, length) && strnlen(stored, length + 1) == static_cast<size_t>(length))
        return;

    gameState_t* out = &s_rebuilt;
    // The whole structure is copied back at the end, so the names must be carried over or they
    // would be lost.
    memcpy(out->sysInfoDvarNames, gs->sysInfoDvarNames, sizeof(out->sysInfoDvarNames));
    out->numDvarNames = gs->numDvarNames;
    memset(out->stringOffsets, 0, sizeof(out->stringOffsets));
    memset(out->stringData, 0, sizeof(out->stringData));
    // Byte 0 stays an empty string, and offset 0 therefore means "unset".
    out->dataCount = 1;
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
    {
        const char* text;
        size_t textLength;
        if (i == index && index == 1)
        {
            text = MergeSystemInfo(gs, s, length);
            textLength = strlen(text);
        }
        else if (i == index)
        {
            text = s;
            textLength = length;
        }
        else
        {
            text = gs->stringData + gs->stringOffsets[i];
            textLength = strlen(text);
        }
        if (!textLength)
            continue;
        // An error here leaves the client's own store as it was.
        if (out->dataCount + textLength + 1 > MAX_GAMESTATE_CHARS)
            Com_Error(ERR_DROP, PLAIN_TEXT "MAX_GAMESTATE_CHARS exceeded");
        out->stringOffsets[i] = out->dataCount;
        memcpy(out->stringData + out->dataCount, text, textLength);
        out->stringData[out->dataCount + textLength] = 0;
        out->dataCount += static_cast<int>(textLength) + 1;
    }
    // Copied only after the loop, which still reads the old strings from gs.
    memcpy(gs, out, sizeof(*gs));
    if (index == 1)
        CL_SystemInfoChanged(localClientNum);
}

// Each record is a hex index, a hex length, one separator and then the text, with the next record
// right behind: "5 3 abc6 2 de" sets string 5 to "abc" and 6 to "de".
void CL_ConfigstringModified(int localClientNum)
{
    const char* at = Cmd_Argc() > 1 ? Cmd_Argv(1) : "";
    while (*at)
    {
        char* end;
        const unsigned long index = strtoul(at, &end, 16);
        // Read as unsigned, a negative index becomes a huge number and fails this same test.
        if (index > static_cast<unsigned long>(MAX_CONFIGSTRINGS - 1))
            DropRange();
        const long length = strtol(end, &end, 16);
        // The record's text must be the text that is left after its separator.
        const size_t left = *end ? strlen(end + 1) : 0;
        if (length < 0 || static_cast<size_t>(length) > left || (!*end && length))
            Com_Error(ERR_DROP,
                      PLAIN_TEXT "CL_ConfigstringModified: config string %lu is longer than its command",
                      index);
        if (*end)
            ++end;
        CL_ConfigstringModifiedInternal(localClientNum, static_cast<int>(index), end,
                                        static_cast<int>(length));
        // The text is skipped by its length, so it may hold blanks or digits without being taken
        // for the next record.
        at = end + length;
    }
}

void CL_ConfigstringRangeCleared(int localClientNum)
{
    const int first = atoi(Cmd_Argc() > 1 ? Cmd_Argv(1) : "");
    const int count = atoi(Cmd_Argc() > 2 ? Cmd_Argv(2) : "");
    if (count <= 0)
        return;
    // Subtracting from the limit avoids the overflow that first + count could have.
    if (first < 0 || first >= MAX_CONFIGSTRINGS || count > MAX_CONFIGSTRINGS - first)
        DropRange();
    for (int i = first; i < first + count; ++i)
        CL_ConfigstringModifiedInternal(localClientNum, i, "", 0);
}

void CL_DumpReliableCommands(int localClientNum)
{
    const clientConnection_t* clc = &clientConnections[0];
    for (int i = 0; i < CL_MAX_RELIABLE_COMMANDS; ++i)
    {
        // Starts one past the newest command, which is the oldest slot, so the dump runs from
        // oldest to newest. The mask needs a ring size that is a power of two.
        const int slot = (clc->serverCommandSequence + 1 + i) & (CL_MAX_RELIABLE_COMMANDS - 1);
        Com_PrintError(CON_CHANNEL_ERROR, "cmd %5d: '%s'\n", slot, clc->serverCommands[slot]);
    }
}

// On true the command's arguments are still tokenized for the caller to read; on false they have
// already been released.
bool CL_CGameNeedsServerCommand(int localClientNum, int serverCommandNumber)
{
    clientConnection_t* clc = &clientConnections[0];
    // The ring holds only the latest commands: were its size 128 and the sequence 200, numbers 73
    // to 200 could be read and 72 would be refused.
    if (serverCommandNumber <= clc->serverCommandSequence - CL_MAX_RELIABLE_COMMANDS)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "===== CL_CGameNeedsServerCommand =====\n");
        Com_Printf(CON_CHANNEL_CLIENT, "serverCommandNumber: %d\n",
                   serverCommandNumber % CL_MAX_RELIABLE_COMMANDS);
        CL_DumpReliableCommands(localClientNum);
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_CGameNeedsServerCommand: \x14"
                                       "EXE_ERR_RELIABLE_CYCLED_OUT");
    }
    if (serverCommandNumber > clc->serverCommandSequence)
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_CGameNeedsServerCommand: \x14"
                                       "EXE_ERR_NOT_RECEIVED");

    const char* text = clc->serverCommands[serverCommandNumber & (CL_MAX_RELIABLE_COMMANDS - 1)];
    clc->lastExecutedServerCommand = serverCommandNumber;
    const dvar_s* show = Dvar_FindVar("cl_showServerCommands");
    if (show && show->current.integer)
        Com_DPrintf(CON_CHANNEL_CLIENT, "serverCommand: %i : %s\n", serverCommandNumber, text);

    Cmd_TokenizeString(text);
    for (;;)
    {
        const char* cmd = Cmd_Argv(0);
        switch (cmd[0])
        {
        case 'w':
            if (Cmd_Argc() >= 2)
            {
                // Copied first, because the argument is released before the error is raised.
                char reason[MSG_MAX_STRING_CHARS];
                I_strncpyz(reason, Cmd_Argv(1), sizeof(reason));
                Cmd_EndTokenizedString();
                CL_DisconnectError(reason);
            }
            Cmd_EndTokenizedString();
            Com_Error(ERR_SERVERDISCONNECT, "EXE_SERVER_DISCONNECTED");
            return false;
        case 'x':
        {
            Cmd_EndTokenizedString();
            Cmd_TokenizeStringWithLimit(text, 2);
            // The joined text starts with "d ", so that once complete it reads as an ordinary
            // config-string change.
            Com_sprintf(bigConfigString, sizeof(bigConfigString), "%c %s", 'd', Cmd_Argv(1));
            Cmd_EndTokenizedString();
            return false;
        }
        case 'y':
        case 'z':
        {
            const bool last = cmd[0] == 'z';
            Cmd_EndTokenizedString();
            Cmd_TokenizeStringWithLimit(text, 2);
            const char* rest = Cmd_Argv(1);
            const size_t restLength = strlen(rest);
            const size_t used = strlen(bigConfigString);
            if (restLength + used + 1 >= sizeof(bigConfigString))
            {
                Cmd_EndTokenizedString();
                Com_Error(ERR_DROP, PLAIN_TEXT "bcs exceeded BIG_INFO_STRING");
            }
            // The extra byte copies the terminator, which the next piece's strlen relies on.
            memcpy(bigConfigString + used, rest, restLength + 1);
            Cmd_EndTokenizedString();
            if (!last)
                return false;
            // `text` must follow the switch to the joined buffer, because case 'd' tokenizes it
            // again.
            text = bigConfigString;
            Cmd_TokenizeString(text);
            continue;
        }
        case 'd':
            Cmd_EndTokenizedString();
            // The limit of 2 keeps all records together in argument 1, blanks included.
            Cmd_TokenizeStringWithLimit(text, 2);
            CL_ConfigstringModified(localClientNum);
            // Emptied only after the change is applied, since the records may have come from this
            // buffer.
            bigConfigString[0] = 0;
            return true;
        case '3':
            Cmd_EndTokenizedString();
            Cmd_TokenizeStringWithLimit(text, 3);
            CL_ConfigstringRangeCleared(localClientNum);
            return true;
        case 'n':
        case 'B':
        {
            Con_ClearNotify(localClientNum);
            memset(clients[0].cmds, 0, sizeof(clients[0].cmds));
            const bool loadSaveGame = Cmd_Argc() >= 2 && !I_stricmp(Cmd_Argv(1), "1");
            // Before the client game runs there is no level of its own to restart.
            if (CL_IsCgameInitialized(localClientNum))
                CG_MapRestart(localClientNum, cmd[0] == 'n', loadSaveGame);
            return true;
        }
        default:
            return true;
        }
    }
}
