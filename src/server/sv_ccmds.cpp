// The server's console commands: their registration on both command lists, player management (status,
// kicks, bans, say and tell, user info), difficulty, the save device, developer saves, fast-file loads
// and diagnostics; and the per-slot counters the game feeds.
#include "server/sv_game.h"

#include "client/client.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "platform/gamer_profile.h"
#include "script/scr_gamevars.h"
#include "script/scr_memorytree.h"
#include "ui/ui.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Implements the operator's side of a running server: tables pair command names with handlers, and
// registration puts each pair on the client's and the server's command list. Most handlers first
// check that the server runs, then read their arguments through the server-side tokenizer, so they
// depend on the command line being tokenized while they run. Player commands share two lookups, by
// name and by slot number, and a common kick whose returned guid decides whether a temporary ban
// follows. Results reach the rest of the engine through dvars and the svs and sv records. The
// functions after the unnamed namespace register the tables, derive the difficulty values and keep
// the per-slot counters.
constexpr int SAY_TEXT_CHARS = 1024;
constexpr int KICK_NAME_CHARS = 64;
constexpr int CLEAN_NAME_CHARS = 64;
constexpr int ZONE_NAME_CHARS = 64;
constexpr int SAVE_NAME_CHARS = 128;
constexpr int STATUS_NAME_COLUMNS = 16;
constexpr int STATUS_ADDRESS_COLUMNS = 22;
constexpr int STATUS_PING_MAX = 9999;
constexpr unsigned int DEVSAVE_COMMIT_LEVEL = 6;
constexpr int ZONE_FLAG_CONSOLE = 0x80; // zones the console loaded and unloads
constexpr const char* CONSOLE_SAVE_NAME = "savegame.svg";

bool SV_IsRunning()
{
    return Dvar_BoolValue(com_sv_running);
}

// Gives 0 while the client array or its size dvar is missing, so a loop over the slots simply does
// not run and a slot number checked against it is refused.
int SV_ClientSlotCount()
{
    return svs.clients && sv_maxclients ? sv_maxclients->current.integer : 0;
}

void SV_PrintNotRunning()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server is not running.\n");
}

// The server command's arguments from `start` on, joined by single blanks and cut to the buffer.
void SV_Cmd_ArgsBuffer(int start, char* buffer, int bufLength)
{
    if (bufLength <= 0)
        return;
    // One character is held back for the terminator, which is therefore always within the buffer.
    // A bufLength of 8 leaves room for 7 characters, just enough for "abc" and "def" as "abc def".
    int room = bufLength - 1;
    char* out = buffer;
    const int argc = SV_Cmd_Argc();
    for (int i = start; i < argc && room > 0; ++i)
    {
        for (const char* arg = SV_Cmd_Argv(i); *arg && room > 0; ++arg)
        {
            *out++ = *arg;
            --room;
        }
        // A blank is added only if a character can still follow it. With a bufLength of 5 the room
        // is 4, "abc" leaves 1 and the result ends there as "abc", without a trailing blank.
        if (room <= 1)
            break;
        if (i != argc - 1)
        {
            *out++ = ' ';
            --room;
        }
    }
    *out = 0;
}

// ---- finding and kicking players -------------------------------------------------------------------

// Argument 1 of the command, the player it names; null (and said) when the server is down or it is missing.
const char* SV_PlayerArgument()
{
    if (!SV_IsRunning())
        return nullptr;
    if (SV_Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No player specified.\n");
        return nullptr;
    }
    return SV_Cmd_Argv(1);
}

// Compares without case, first with the name as it stands and then with its cleaned form. Both
// tests are made on one slot before the next is looked at, so a cleaned match in slot 1 wins over
// an exact match in slot 2. Slots that are not CS_FREE take part, which includes players just
// dropped.
client_t* SV_GetPlayerByName()
{
    const char* s = SV_PlayerArgument();
    if (!s)
        return nullptr;
    const int slots = SV_ClientSlotCount();
    for (int i = 0; i < slots; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state == CS_FREE)
            continue;
        if (!I_stricmp(cl->name, s))
            return cl;
        char cleanName[CLEAN_NAME_CHARS];
        I_strncpyz(cleanName, cl->name, sizeof(cleanName));
        I_CleanStr(cleanName);
        if (!I_stricmp(cleanName, s))
            return cl;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Player %s is not on the server\n", s);
    return nullptr;
}

// Accepts digits only, so a sign or a letter is reported as a bad number before any conversion.
// The result is a slot in use or null, and a null has been reported except when the server is
// down.
client_t* SV_GetPlayerByNum()
{
    const char* s = SV_PlayerArgument();
    if (!s)
        return nullptr;
    for (const char* c = s; *c; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad slot number: %s\n", s);
            return nullptr;
        }
    }
    // Digits only: a number past the int's range is no slot either.
    const long number = strtol(s, nullptr, 10);
    // strtol stops at the largest long on overflow. Capping at INT_MAX before the cast keeps a
    // huge number huge, so the range test below refuses it instead of seeing a wrapped value that
    // might name a real slot.
    const int idnum = number > INT_MAX ? INT_MAX : static_cast<int>(number);
    if (idnum < 0 || idnum >= sv_maxclients->current.integer || !svs.clients)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad client slot: %i\n", idnum);
        return nullptr;
    }
    client_t* cl = &svs.clients[idnum];
    if (cl->header.state == CS_FREE)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Client %i is not active\n", idnum);
        return nullptr;
    }
    return cl;
}

// Returns the guid of the dropped client, or 0 for the host on the loopback, who stays. playerName
// may be null; otherwise it is filled before any return of a guid, and the temporary-ban commands
// rely on that.
int SV_KickClient(client_t* cl, char* playerName, int nameBufferSize)
{
    if (cl->header.netchan.remoteAddress.type == NA_LOOPBACK)
    {
        SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "%c \"%s\"", 'e', "EXE_CANNOTKICKHOSTPLAYER");
        return 0;
    }
    if (playerName)
    {
        I_strncpyz(playerName, cl->name, nameBufferSize);
        I_CleanStr(playerName);
    }
    const int guid = cl->guid;
    SV_DropClient(cl, "EXE_PLAYERKICKED", true);
    cl->lastPacketTime = svs.time;
    return guid;
}

int SV_KickUser_f(char* playerName, int nameBufferSize)
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return 0;
    }
    if (SV_Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <player name>\n%s all = kick everyone\n",
                   SV_Cmd_Argv(0), SV_Cmd_Argv(0));
        return 0;
    }
    // The name is tried before the word "all", so a player who is called "all" is kicked alone.
    if (client_t* cl = SV_GetPlayerByName())
        return SV_KickClient(cl, playerName, nameBufferSize);
    if (!I_stricmp(SV_Cmd_Argv(1), "all"))
    {
        const int slots = SV_ClientSlotCount();
        for (int i = 0; i < slots; ++i)
        {
            // The loop passes no name buffer and ignores the guids, so kicking everyone returns 0
            // and leads to no temporary ban. The host is passed over inside SV_KickClient.
            if (svs.clients[i].header.state != CS_FREE)
                SV_KickClient(&svs.clients[i], nullptr, 0);
        }
    }
    return 0;
}

int SV_KickClient_f(char* playerName, int nameBufferSize)
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return 0;
    }
    if (SV_Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <client number>\n", SV_Cmd_Argv(0));
        return 0;
    }
    client_t* cl = SV_GetPlayerByNum();
    return cl ? SV_KickClient(cl, playerName, nameBufferSize) : 0;
}

// A guid of 0 means that nobody was kicked or that the player has none. Either way there is
// nothing to record, and 0 would mark the ban slot as empty.
void SV_BanBriefly(int guid, const char* playerName)
{
    if (!guid)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s (guid %i) was kicked for cheating\n", playerName, guid);
    SV_BanGuidBriefly(guid);
}

void SV_Drop_f()
{
    SV_KickUser_f(nullptr, 0);
}

void SV_DropNum_f()
{
    SV_KickClient_f(nullptr, 0);
}

void SV_TempBan_f()
{
    char playerName[KICK_NAME_CHARS];
    // The kick runs as an argument, so the name is filled before SV_BanBriefly's body starts. When
    // the kick returns 0 the buffer may never have been written; the guid test there returns
    // before the name is printed.
    SV_BanBriefly(SV_KickUser_f(playerName, sizeof(playerName)), playerName);
}

void SV_TempBanNum_f()
{
    char playerName[KICK_NAME_CHARS];
    SV_BanBriefly(SV_KickClient_f(playerName, sizeof(playerName)), playerName);
}

// The ban commands name the player by its argument, by name or by number.
void SV_BanPlayer(const char* usage, client_t* (*findPlayer)())
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return;
    }
    if (SV_Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    if (client_t* cl = findPlayer())
        SV_BanClient(cl);
}

void SV_Ban_f()
{
    SV_BanPlayer("Usage: banUser <player name>\n", SV_GetPlayerByName);
}

void SV_BanNum_f()
{
    SV_BanPlayer("Usage: banClient <client number>\n", SV_GetPlayerByNum);
}

void SV_Unban_f()
{
    if (SV_Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: unban <client name>\n");
        return;
    }
    SV_UnbanClient(SV_Cmd_Argv(1));
}

// ---- information -----------------------------------------------------------------------------------

void SV_Status_f()
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "map: %s\n", sv_mapname->current.string);
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "num score ping guid   name            lastmsg address               qport rate\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "--- ----- ---- ------ --------------- ------- --------------------- ----- -----\n");
    const int slots = SV_ClientSlotCount();
    for (int i = 0; i < slots; ++i)
    {
        const client_t* cl = &svs.clients[i];
        if (cl->header.state == CS_FREE)
            continue;
        // One line a player, its columns as they are printed one after another.
        char line[512];
        // pos carries the write position from one Com_sprintfPos call to the next. The calls must
        // stay in the order of the heading printed above, as nothing else ties a value to its
        // column.
        int pos = 0;
        Com_sprintfPos(line, sizeof(line), &pos, "%3i ", i);
        Com_sprintfPos(line, sizeof(line), &pos, "%5i ", G_GetClientScore(i));
        if (cl->header.state == CS_CONNECTED)
            Com_sprintfPos(line, sizeof(line), &pos, "CNCT ");
        else if (cl->header.state == CS_ZOMBIE)
            Com_sprintfPos(line, sizeof(line), &pos, "ZMBI ");
        else
            Com_sprintfPos(line, sizeof(line), &pos, "%4i ",
                           cl->ping < STATUS_PING_MAX ? cl->ping : STATUS_PING_MAX);
        Com_sprintfPos(line, sizeof(line), &pos, "%6i ", cl->guid);
        Com_sprintfPos(line, sizeof(line), &pos, "%s^7", cl->name);
        // The padding is counted with I_DrawStrlen and not strlen, so that a name is padded by the
        // length it is drawn with. A drawn length of 5 gets 11 blanks to fill 16 columns; one of
        // 16 or more gets none.
        for (int l = I_DrawStrlen(cl->name); l < STATUS_NAME_COLUMNS; ++l)
            Com_sprintfPos(line, sizeof(line), &pos, " ");
        Com_sprintfPos(line, sizeof(line), &pos, "%7i ", svs.time - cl->lastPacketTime);
        const char* address = NET_AdrToString(cl->header.netchan.remoteAddress);
        Com_sprintfPos(line, sizeof(line), &pos, "%s", address);
        for (int l = static_cast<int>(strlen(address)); l < STATUS_ADDRESS_COLUMNS; ++l)
            Com_sprintfPos(line, sizeof(line), &pos, " ");
        Com_sprintfPos(line, sizeof(line), &pos, " %5i", cl->rate);
        Com_sprintfPos(line, sizeof(line), &pos, "\n");
        // The line is finished text with a player's name in it, so it is not given to Com_Printf
        // as a format, where a % in the name would be read as a conversion.
        Com_PrintText(CON_CHANNEL_DONT_FILTER, line);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

void SV_Serverinfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server info settings:\n");
    Info_Print(Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO));
}

void SV_Systeminfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "System info settings:\n");
    Info_Print(Dvar_InfoString(0, DVAR_SYSTEMINFO));
}

void SV_DumpUser_f()
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return;
    }
    if (SV_Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: info <userid>\n");
        return;
    }
    const client_t* cl = SV_GetPlayerByName();
    if (!cl)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "userinfo\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------\n");
    Info_Print(cl->userinfo);
}

void SV_MapRotate_f() {}

void SV_GameCompleteStatus_f() {}

void SV_KillServer_f()
{
    Com_Shutdown("EXE_SERVERKILLED");
}

void SV_ScriptUsage_f()
{
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
}

void SV_StringUsage_f()
{
    MT_DumpTree(SCRIPTINSTANCE_SERVER);
}

// ---- say and tell ----------------------------------------------------------------------------------

const char* SV_AssembleConSayMessage(int firstArg, char* text, int sizeofText)
{
    static const char prefix[] = "console: ";
    constexpr int prefixLength = static_cast<int>(sizeof(prefix)) - 1;
    I_strncpyz(text, prefix, sizeofText);
    char* p = text + prefixLength;
    SV_Cmd_ArgsBuffer(firstArg, p, sizeofText - prefixLength);
    // A quoted text loses its quotes.
    if (*p == '"')
    {
        const size_t length = strlen(p);
        if (length >= 2)
        {
            // The first and last characters go: for "hi" in quotes the length is 4, two characters
            // move down and the terminator lands at index 2. memmove is needed because source and
            // target overlap. A lone quote takes the other branch and leaves an empty text.
            memmove(p, p + 1, length - 2);
            p[length - 2] = 0;
        }
        else
        {
            p[0] = 0;
        }
    }
    return text;
}

void SV_ConSay_f()
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return;
    }
    if (SV_Cmd_Argc() < 2)
        return;
    char text[SAY_TEXT_CHARS];
    SV_AssembleConSayMessage(1, text, sizeof(text));
    SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "%c \"" PLAIN_TEXT "%s\"", 'h', text);
}

void SV_ConTell_f()
{
    if (!SV_IsRunning())
    {
        SV_PrintNotRunning();
        return;
    }
    // Takes three words at least: the command, the slot number and one word of text. The message
    // is then assembled from argument 2, so that the number is not part of it.
    if (SV_Cmd_Argc() < 3)
        return;
    const int clientNum = atoi(SV_Cmd_Argv(1));
    if (clientNum < 0 || clientNum >= SV_ClientSlotCount())
        return;
    client_t* cl = &svs.clients[clientNum];
    if (cl->header.state != CS_ACTIVE)
        return;
    char text[SAY_TEXT_CHARS];
    SV_AssembleConSayMessage(2, text, sizeof(text));
    SV_SendServerCommand(cl, SV_CMD_CAN_IGNORE, "%c \"" PLAIN_TEXT "%s\"", 'h', text);
}

// ---- difficulty ------------------------------------------------------------------------------------

void SV_SetSkill(int skill)
{
    // The dvar is set first because SV_SetValuesFromSkill reads the skill back from it rather than
    // taking it as an argument.
    Dvar_SetInt(g_gameskill, skill);
    SV_SetValuesFromSkill();
}

void SV_DifficultyEasy()
{
    SV_SetSkill(0);
}

void SV_DifficultyMedium()
{
    SV_SetSkill(1);
}

void SV_DifficultyHard()
{
    SV_SetSkill(2);
}

void SV_DifficultyFu()
{
    SV_SetSkill(3);
}

// ---- the save device and saves ---------------------------------------------------------------------

// Whether the console's save exists in the chosen profile's folder.
bool SV_ProfileSaveExists(int controllerIndex)
{
    char path[SAVE_NAME_CHARS];
    Com_BuildPlayerProfilePathNoPrefix(path, sizeof(path), "%s", CONSOLE_SAVE_NAME);
    return SaveExists(controllerIndex, path);
}

bool SV_HasProfileSlot()
{
    // Before the profiles are set up there is no slot, not slot 0.
    const dvar_s* slot = Dvar_FindVar("com_playerProfileSlot");
    return slot && slot->current.integer >= 0;
}

void SV_CheckSaveAvailable_f()
{
    Dvar_SetBool(sv_saveDeviceAvailable, true);
    char name[SAVE_NAME_CHARS];
    // The name is copied out of the dvar before use, cut to 127 characters if longer.
    I_strncpyz(name, sv_lastSaveGame->current.string, sizeof(name));
    Dvar_SetBool(sv_saveGameAvailable, SaveExists(CL_ControllerIndexFromLocalClient(0), name));
}

// Works in two steps. The save flag is first cleared and worked out again from what is already
// known, so it is up to date even when the command stops at the sign-in or in-game check. Only
// past those checks is the device marked available and the save looked up again, between showing
// and hiding the popup. An online game leaves both dvars untouched.
void SV_SelectSaveDevice_f()
{
    if (Dvar_GetBool("onlinegame"))
        return;
    const int controllerIndex = CL_ControllerIndexFromLocalClient(0);
    Dvar_SetBool(sv_saveGameAvailable, false);
    if (Dvar_BoolValue(sv_saveDeviceAvailable) && SV_HasProfileSlot())
        Dvar_SetBool(sv_saveGameAvailable, SV_ProfileSaveExists(controllerIndex));
    if (controllerIndex < 0 || !GamerProfile_IsProfileLoggedIn(controllerIndex))
        return;
    if (CL_IsLocalClientInGame(0))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "select_save_device is not available while a game is running - use "
                   "force_select_save_device instead\n");
        return;
    }
    UI_ShowReadingSaveDevicePopup(0);
    Dvar_SetBool(sv_saveDeviceAvailable, true);
    if (SV_HasProfileSlot())
        Dvar_SetBool(sv_saveGameAvailable, SV_ProfileSaveExists(controllerIndex));
    UI_HideReadingSaveDevicePopup(0);
}

void SV_ForceSelectSaveDevice_f()
{
    const int controllerIndex = CL_ControllerIndexFromLocalClient(0);
    if (controllerIndex < 0 || !GamerProfile_IsProfileLoggedIn(controllerIndex))
        return;
    UI_ShowReadingSaveDevicePopup(0);
    UI_HideReadingSaveDevicePopup(0);
}

void SV_SaveGame_f()
{
    if (!SV_IsRunning() || sv.state != SS_GAME)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Game is not running.\n");
        return;
    }
    if (!Dvar_BoolValue(sv_cheats))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Saving games from the console is cheat protected.\n");
        return;
    }
    // A reload in progress refuses the request before any of the sv.cmd buffers are overwritten.
    if (Dvar_GetInt("g_reloading"))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "savegame request ignored\n");
        return;
    }
    SV_Cmd_ArgvBuffer(1, sv.cmd, sizeof(sv.cmd));
    SV_Cmd_ArgvBuffer(2, sv.cmd2, sizeof(sv.cmd2));
    SV_Cmd_ArgvBuffer(3, sv.cmd3, sizeof(sv.cmd3));
    SV_Cmd_ArgvBuffer(4, sv.cmd4, sizeof(sv.cmd4));
    if (!sv.cmd[0])
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "syntax: devsave <name>\n");
        return;
    }
    // Cuts the name at its last dot only: "test.svg" becomes "test", and "a.b.svg" becomes "a.b".
    if (char* dot = strrchr(sv.cmd, '.'))
        *dot = 0;
    SV_AddPendingSave(sv.cmd, sv.cmd2, sv.cmd3, SAVE_TYPE_CONSOLE, DEVSAVE_COMMIT_LEVEL, false);
}

void SV_SaveGameLastCommit_f()
{
    if (!SV_IsRunning())
        return;
    // A non-zero result from the write is treated as a failure and brings up the error display.
    if (SaveMemory_WriteSaveToDevice(SaveMemory_GetLastCommittedSave()))
        SV_DisplaySaveErrorUI();
}

// ---- fast files ------------------------------------------------------------------------------------

// A zone named on the console is a name, never a path into the file layers.
bool SV_IsZoneName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

// Fills the name even when it is refused, as the message prints it. Callers must stop on false and
// not use the buffer.
bool SV_ConsoleZoneName(char* name, int size)
{
    SV_Cmd_ArgvBuffer(1, name, size);
    if (SV_IsZoneName(name))
        return true;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad fast file name: %s\n", name);
    return false;
}

void SV_LoadFastfile_f()
{
    char name[ZONE_NAME_CHARS];
    if (!SV_ConsoleZoneName(name, sizeof(name)))
        return;
    Com_SyncThreads();
    // The console's flag goes into the second field to load and into the third to unload, with the
    // other field 0. Both commands must use the same flag, or the unload would not name the zones
    // that the load marked.
    XZoneInfo zoneInfo = {name, ZONE_FLAG_CONSOLE, 0};
    DB_LoadXAssets(&zoneInfo, 1, 0);
    DB_SyncXAssets();
}

void SV_UnloadFastfile_f()
{
    char name[ZONE_NAME_CHARS];
    if (!SV_ConsoleZoneName(name, sizeof(name)))
        return;
    Com_SyncThreads();
    XZoneInfo zoneInfo = {name, 0, ZONE_FLAG_CONSOLE};
    DB_UnloadXAssets(&zoneInfo, 1);
}

// ---- registration ----------------------------------------------------------------------------------

struct ServerCommand
{
    const char* name;
    void (*function)();
};

// Each command is known on the client side, whose line goes to the server's command text, and on the
// server side, which runs it with the server thread parked.
struct ServerCommandNodes
{
    cmd_function_s client;
    cmd_function_s server;
};

// The client-side entry has the same handler for all commands, Cbuf_AddServerText_f, while the
// real function is bound on the server side only. Both registrations receive the address of a
// node, so the nodes have static storage and are not shared between commands.
void SV_RegisterServerCommand(const ServerCommand& command, ServerCommandNodes& nodes)
{
    Cmd_AddCommandInternal(command.name, Cbuf_AddServerText_f, &nodes.client);
    Cmd_AddServerCommandInternal(command.name, command.function, &nodes.server);
}

// N is deduced from both arrays, so a command table paired with a node array of another size does
// not compile.
template <size_t N>
void SV_AddServerCommands(const ServerCommand (&commands)[N], ServerCommandNodes (&nodes)[N])
{
    for (size_t i = 0; i < N; ++i)
        SV_RegisterServerCommand(commands[i], nodes[i]);
}

// Registration order, up to the online commands.
const ServerCommand s_operatorCommands[] = {
    {"update_sv_savegameavailable", SV_CheckSaveAvailable_f},
    {"select_save_device", SV_SelectSaveDevice_f},
    {"force_select_save_device", SV_ForceSelectSaveDevice_f},
    {"scriptUsage", SV_ScriptUsage_f},
    {"difficultyEasy", SV_DifficultyEasy},
    {"difficultyMedium", SV_DifficultyMedium},
    {"difficultyHard", SV_DifficultyHard},
    {"difficultyFu", SV_DifficultyFu},
    {"stringUsage", SV_StringUsage_f},
    {"devsave", SV_SaveGame_f},
    {"savegame_lastcommit", SV_SaveGameLastCommit_f},
    {"fast_restart", SV_FastRestart_f},
    {"map_restart", SV_MapRestart_f},
    {"checkpoint_restart", SV_CheckpointRestart_f},
    {"spmap", SV_Map_f},
    {"map", SV_Map_f},
    {"devmap", SV_Map_f},
    {"spdevmap", SV_Map_f},
    {"nextlevel", SV_NextLevel_f},
    {"loadgame", SV_LoadGame_f},
    {"loadgame_continue", SV_LoadGameContinue_f},
};
// Sized from the command table, so adding a command to the list adds its nodes as well.
ServerCommandNodes s_operatorNodes[std::size(s_operatorCommands)];

// "kick" and "tempBanUser" run the same handler, which drops the player and then records a
// temporary ban. "onlykick" and "clientkick" drop the player without one, by name and by slot
// number.
const ServerCommand s_onlineCommands[] = {
    {"heartbeat", SV_Heartbeat_f},
    {"onlykick", SV_Drop_f},
    {"banUser", SV_Ban_f},
    {"banClient", SV_BanNum_f},
    {"kick", SV_TempBan_f},
    {"tempBanUser", SV_TempBan_f},
    {"tempBanClient", SV_TempBanNum_f},
    {"unbanUser", SV_Unban_f},
    {"clientkick", SV_DropNum_f},
    {"status", SV_Status_f},
    {"serverinfo", SV_Serverinfo_f},
    {"systeminfo", SV_Systeminfo_f},
    {"dumpuser", SV_DumpUser_f},
    {"map_rotate", SV_MapRotate_f},
    {"gameCompleteStatus", SV_GameCompleteStatus_f},
    {"killserver", SV_KillServer_f},
};
ServerCommandNodes s_onlineNodes[std::size(s_onlineCommands)];

const ServerCommand s_dedicatedCommands[] = {
    {"say", SV_ConSay_f},
    {"tell", SV_ConTell_f},
};
ServerCommandNodes s_dedicatedNodes[std::size(s_dedicatedCommands)];

const ServerCommand s_fastfileCommands[] = {
    {"loadfastfile", SV_LoadFastfile_f},
    {"unloadfastfile", SV_UnloadFastfile_f},
};
ServerCommandNodes s_fastfileNodes[std::size(s_fastfileCommands)];

// The console completes these commands' argument from the files of a folder.
struct AutoComplete
{
    const char* command;
    const char* dir;
    const char* ext;
};
const AutoComplete s_autoCompletes[] = {
    {"map", "maps", "d3dbsp"},      {"spmap", "maps", "d3dbsp"}, {"devmap", "maps", "d3dbsp"},
    {"spdevmap", "maps", "d3dbsp"}, {"loadgame", "save", "svg"},
};

// Each list is registered once in a program.
bool s_operatorCommandsAdded;
bool s_onlineCommandsAdded;
} // namespace

// The slot test has to come first: the path of the save is built from the chosen profile, and
// before one is chosen the answer is false without a look at the files.
bool SV_ConsoleSaveExists(int controllerIndex)
{
    return SV_HasProfileSlot() && SV_ProfileSaveExists(controllerIndex);
}

void SV_Heartbeat_f()
{
    // The lowest int is not later than any server time, so the next heartbeat counts as due
    // whatever svs.time holds.
    svs.nextHeartbeatTime = INT_MIN;
}

void SV_AddOperatorCommands()
{
    if (s_operatorCommandsAdded)
        return;
    // Set before the lists are added, so another call returns at once. The online list has its own
    // flag because SV_AddOperatorOnlineCommands can also be called alone; whichever call comes
    // first registers it, and the other skips it.
    s_operatorCommandsAdded = true;
    SV_AddServerCommands(s_operatorCommands, s_operatorNodes);
    SV_AddOperatorOnlineCommands();
    SV_AddServerCommands(s_fastfileCommands, s_fastfileNodes);
    for (const AutoComplete& a : s_autoCompletes)
        Cmd_SetAutoComplete(a.command, a.dir, a.ext);
}

void SV_AddOperatorOnlineCommands()
{
    if (s_onlineCommandsAdded)
        return;
    s_onlineCommandsAdded = true;
    SV_AddServerCommands(s_onlineCommands, s_onlineNodes);
    SV_AddDedicatedCommands();
}

#ifdef BRANDVELL_TEST_HOOKS
// Clears only the two flags and removes no command, so the next registration passes the same
// static nodes again.
void SV_ResetOperatorCommandsForTest()
{
    s_operatorCommandsAdded = false;
    s_onlineCommandsAdded = false;
}
#endif

void SV_AddDedicatedCommands()
{
    // These commands have no flag of their own against a second registration, so the old entries
    // are taken out by name before the nodes are handed over again.
    SV_RemoveDedicatedCommands();
    SV_AddServerCommands(s_dedicatedCommands, s_dedicatedNodes);
}

void SV_RemoveDedicatedCommands()
{
    for (const ServerCommand& command : s_dedicatedCommands)
        Cmd_RemoveCommand(command.name);
}

void SV_RemoveOperatorCommands() {}

// Must run after each change of g_gameskill, since the values are worked out here once and stored
// in dvars. Skill 3 and any value without a case of its own take the default branch, which shares
// its 100 ms with skill 2 but has its own health dvar.
void SV_SetValuesFromSkill()
{
    Dvar_SetInt(g_player_maxhealth, 100);
    const dvar_s* health;
    int invulnerableTime;
    switch (g_gameskill->current.integer)
    {
    case 0:
        health = player_healthEasy;
        invulnerableTime = 4000;
        break;
    case 1:
        health = player_healthMedium;
        invulnerableTime = 1000;
        break;
    case 2:
        health = player_healthHard;
        invulnerableTime = 100;
        break;
    default:
        health = player_healthFu;
        invulnerableTime = 100;
        break;
    }
    // Maximum health stays at 100 on all skills, and the difficulty's health becomes a factor on
    // damage instead. A health setting of 50 gives 2.0, so hits count double, and 200 gives 0.5.
    // The division needs a setting other than 0.
    Dvar_SetFloat(player_damageMultiplier, 100.0f / static_cast<float>(health->current.integer));
    Dvar_SetInt(player_deathInvulnerableTime, invulnerableTime);
}

// A number outside 0 to MAX_CLIENTS - 1 is ignored, so callers may pass the number of an entity
// that is not a player.
void SV_TrackPlayerDied(int clientNum)
{
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        ++svs.playerDeaths[clientNum];
}

// The amount is added as it is, so a negative one lowers the score. Numbers outside the client
// range are ignored here too.
void SV_AddToPlayerScore(int clientNum, int amount)
{
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        svs.playerScore[clientNum] += amount;
}
