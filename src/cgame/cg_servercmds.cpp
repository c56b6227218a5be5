// The server's reliable text commands: the interpreter by first character, the config-string records
// and their dispatch by index range, and the small commands that need no subsystem of their own.
#include "cgame/cg_servercmds.h"

#include "game/g_configstring_index.h"

#include "bgame/bg_shock.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_server_dvar.h"
#include "cgame/cg_servercmd_services.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "effects/effects.h"
#include "render/render.h"
#include "script/scr_vm.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Runs the server's text commands in sequence order. CG_ExecuteNewServerCommands advances the
// local client's counter, CG_ServerCommand ties the tokenized text to one command, and
// CG_DeployServerCommand picks the handler by the first character. Handlers read their arguments
// with Cmd_Argv, so they depend on that text still being open. Commands 'd' and '3' both end in
// CG_ConfigStringModifiedInternal, which fetches the current string from the client and hands it
// to the part that owns its index. Script callbacks are started through the handles in
// cg_scr_data.
bool InRange(int index, int first, int count)
{
    // The upper end is excluded: first 10 with count 16 accepts 10 to 25.
    return index >= first && index < first + count;
}

// Reads hexadecimal digits; the position moves past them.
int ReadHex(const char** p)
{
    int value = 0;
    while (true)
    {
        const char c = **p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return value;
        // The limit comes to 0x7FFFFFF for every digit, the largest value that can still take one
        // more. Beyond it the result sticks at 0x7FFFFFFF while the remaining digits are still
        // consumed, so it never turns negative. "1f" gives 1 * 16 + 15 = 31; text without a digit
        // gives 0 and leaves the position where it was.
        if (value <= (0x7FFFFFFF - digit) / 16)
            value = value * 16 + digit;
        else
            value = 0x7FFFFFFF;
        ++*p;
    }
}

void TranslatedGameMessage(int localClientNum, const char* messageType, bool bold)
{
    // Empty unless the translation fits: a message too long for it is left out.
    char buffer[1024] = "";
    CG_TranslateHudElemMessage(localClientNum, Cmd_Argv(1), messageType, buffer);
    if (bold)
        CG_BoldGameMessage(localClientNum, buffer, 0);
    else
        CG_GameMessage(localClientNum, buffer, 0);
}

// A weapon number from the server names one of the loaded weapons.
bool CheckWeapon(const char* what, int weapon)
{
    // The sign is tested first, so the cast only sees numbers it keeps unchanged. Weapon 0 passes
    // as soon as any weapon is loaded, and OffhandCmd relies on that.
    if (weapon >= 0 && static_cast<unsigned>(weapon) < BG_GetNumWeapons())
        return true;
    Com_DPrintf(CON_CHANNEL_CLIENT, "Server command '%s' names weapon %i outside 0..%u\n", what, weapon,
                BG_GetNumWeapons() - 1);
    return false;
}

void DeathQuoteCmd(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    if (atoi(Cmd_Argv(1)))
    {
        cg->deadquoteStartTime = cg->time;
        Dvar_SetFromStringByNameFromSource("ui_deadquote", Cmd_Argv(2), DVAR_SOURCE_EXTERNAL, 0);
        // The fade starts one second after the quote and takes three: at time 20000 it gets start
        // 21000 and duration 3000.
        CG_Fade(localClientNum, 0, 0, 0, 1, cg->time + 1000, 3000);
    }
    else
    {
        cg->deadquoteStartTime = 0;
        Dvar_SetFromStringByNameFromSource("ui_deadquote", "", DVAR_SOURCE_EXTERNAL, 0);
    }
}

void ServerDvarsCmd()
{
    const int count = Cmd_Argc();
    // Arguments come as name and value pairs, and a last name without a value is skipped. With "v
    // a 1 b" the count is 4: i = 1 sets a, then i = 3 fails the test because 4 < 4 is false.
    for (int i = 1; i + 1 < count; i += 2)
    {
        // Room for 150 characters and the terminator; I_strncpyz cuts a longer name.
        char name[151];
        I_strncpyz(name, Cmd_Argv(i), sizeof(name));
        CG_SetClientDvarFromServer(name, Cmd_Argv(i + 1));
    }
}

void OffhandCmd(int localClientNum)
{
    const int weapon = atoi(Cmd_Argv(1));
    if (!CheckWeapon("C", weapon))
        return;
    // Weapon 0 is accepted without looking up a definition, as the test stops at its first half.
    // Any other weapon must have an offhand class.
    if (weapon == 0 || BG_GetWeaponDef(weapon)->offhandClass != 0)
        CG_SetEquippedOffHand(localClientNum, weapon);
}

void WaterDropsCmd(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    const int count = atoi(Cmd_Argv(1));
    if (count > 0)
    {
        cg->waterDropCount = count;
        cg->waterDropStartTime = cg->time;
        // The largest int stands for no planned end: the drops have no stop time until a command
        // with a count of zero or less sets it to the current time.
        cg->waterDropStopTime = 0x7FFFFFFF;
    }
    else
    {
        // Count and start time keep their values; only the stop time changes.
        cg->waterDropStopTime = cg->time;
    }
}

void PrintUnknownCommand()
{
    Com_Printf(CON_CHANNEL_CLIENT, "Unknown client game command: %s\n", Cmd_Argv(0));
    const int count = Cmd_Argc();
    // Cmd_Argc counts the command itself, so a count of 3 prints "Arguments(2)".
    if (count > 1)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Arguments(%i):", count - 1);
        for (int i = 1; i < count; ++i)
            Com_Printf(CON_CHANNEL_CLIENT, " %s", Cmd_Argv(i));
        Com_Printf(CON_CHANNEL_CLIENT, "\n");
    }
}
} // namespace

void CG_ExecuteNewServerCommands(int localClientNum, int latestSequence)
{
    cgs_t* cgs = &cgsArray[localClientNum];
    while (cgs->serverCommandSequence < latestSequence)
    {
        // The counter moves before the command runs, so one that the client declines, or that ends
        // in an error, is not run a second time. From 7 with a latest of 9, commands 8 and 9 are
        // handled in that order.
        ++cgs->serverCommandSequence;
        if (CL_CGameNeedsServerCommand(localClientNum, cgs->serverCommandSequence))
            CG_ServerCommand(localClientNum);
    }
}

void CG_ServerCommand(int localClientNum)
{
    // The tokenization belongs to this command whether or not it completes.
    struct EndTokenized
    {
        // Doing this in a destructor covers every return of the handler and an exception passing
        // through, and places it after the last Cmd_Argv read.
        ~EndTokenized() { Cmd_EndTokenizedString(); }
    } endTokenized;
    CG_DeployServerCommand(localClientNum);
}

void CG_DeployServerCommand(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    const char* cmd = Cmd_Argv(0);
    // Only the first character is compared; whatever follows it in the word has no effect. An
    // empty command is ignored without a print.
    switch (cmd[0])
    {
    case 0:
        return;
    case 'a':
    {
        const int weapon = atoi(Cmd_Argv(1));
        // The check also makes the conversion to the callee's unsigned index harmless, since
        // negative numbers stop here.
        if (CheckWeapon("a", weapon))
            CG_SelectWeaponIndex(localClientNum, weapon);
        return;
    }
    case '(':
    {
        const int weapon = atoi(Cmd_Argv(1));
        if (CheckWeapon("(", weapon))
            CG_SelectWeaponIndex_Buddy(localClientNum, weapon);
        return;
    }
    case 'c':
        TranslatedGameMessage(localClientNum, "announcement message", true);
        return;
    case 'd':
        CG_ConfigStringModified(localClientNum);
        return;
    case '3':
        CG_ConfigStringRangeCleared(localClientNum);
        return;
    case 'e':
    case 'f':
        TranslatedGameMessage(localClientNum, "game message", false);
        return;
    case 'g':
        TranslatedGameMessage(localClientNum, "bold game message", true);
        return;
    case 'h':
    {
        const dvar_s* teamChatsOnly = Dvar_FindVar("cg_teamChatsOnly");
        // When the variable does not exist, the chat line is shown.
        if (teamChatsOnly && teamChatsOnly->current.enabled)
            return;
        char text[151];
        I_strncpyz(text, SEH_LocalizeTextMessage(Cmd_Argv(1), "chat message", LOCMSG_SAFE), sizeof(text));
        Com_Printf(CON_CHANNEL_CLIENT, "%s\n", text);
        return;
    }
    case 'V':
        CG_ObjectiveCmd(localClientNum);
        return;
    case 'l':
        Com_Printf(CON_CHANNEL_SOUND, "Warning: SYSCMD_EQ is not supported\n");
        return;
    case 'm':
        Com_Printf(CON_CHANNEL_SOUND, "Warning: SVSCMD_EQ_DEACTIVATE is not supported\n");
        return;
    case 'O':
        UI_SetActiveMenu(localClientNum, UIMENU_SAVEERROR);
        return;
    case 'Y':
        DeathQuoteCmd(localClientNum);
        return;
    case 'j':
    {
        const float hitPos[3] = {static_cast<float>(atof(Cmd_Argv(3))), static_cast<float>(atof(Cmd_Argv(4))),
                                 static_cast<float>(atof(Cmd_Argv(5)))};
        const float hitDir[3] = {static_cast<float>(atof(Cmd_Argv(6))), static_cast<float>(atof(Cmd_Argv(7))),
                                 static_cast<float>(atof(Cmd_Argv(8)))};
        // The command's text names the prop: one that names none is refused, not followed into the arrays.
        const int dynEntId = atoi(Cmd_Argv(1));
        const int drawType = atoi(Cmd_Argv(2));
        // The order of these tests matters: the draw type is added to DYNENT_COLL_CLIENT_FIRST to
        // choose the list that is counted, so it must be known to be in range before
        // DynEnt_GetEntityCount is called.
        if (drawType < DYNENT_DRAW_MODEL || drawType > DYNENT_DRAW_BRUSH || dynEntId < 0 ||
            dynEntId >=
                DynEnt_GetEntityCount(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType)))
        {
            Com_DPrintf(CON_CHANNEL_CLIENT, "CG_DeployServerCommand: no prop %i of draw type %i to destroy\n",
                        dynEntId, drawType);
            return;
        }
        // The casts narrow the numbers, so they come after the range check: as an unsigned short,
        // 65537 would turn into prop 1.
        DynEntCl_DestroyEvent(localClientNum, static_cast<unsigned short>(dynEntId),
                              static_cast<DynEntityDrawType>(drawType), hitPos, hitDir);
        return;
    }
    // These three are accepted and do nothing; without the cases they would be printed as unknown
    // commands.
    case 'n':
    case 'B':
    case 'A':
        return;
    case 'r':
        CG_ReverbCmd();
        return;
    case 'D':
        CG_DeactivateReverbCmd();
        return;
    case 'E':
        CG_SetBusVolCmd(localClientNum);
        return;
    case 'F':
        CG_DeactivateBusVolCmd();
        return;
    case 's':
        if (!LocalSound(localClientNum))
            CL_DumpReliableCommands(localClientNum);
        return;
    case 'k':
        LocalSoundStop(localClientNum);
        return;
    case 'o':
        CG_MusicPlayCmd(localClientNum);
        return;
    case 'p':
        CG_MusicStopCmd();
        return;
    case 'q':
        // The small threshold serves as a test for zero on a floating value. An argument that is
        // no number reads as 0 and so fades out.
        if (atof(Cmd_Argv(1)) >= 1.52879e-05)
            SND_FadeIn();
        else
            SND_FadeOut();
        return;
    case 't':
        CG_OpenScriptMenu(localClientNum);
        return;
    case 'u':
        CG_CloseScriptMenu(localClientNum, true);
        return;
    case 'L':
        UI_CloseInGameMenu(localClientNum);
        return;
    case 'v':
        ServerDvarsCmd();
        return;
    case 'C':
        OffhandCmd(localClientNum);
        return;
    case 'J':
        CG_MenuShowNotify(localClientNum, atoi(Cmd_Argv(1)));
        return;
    case 'Q':
        CG_ParseAmp();
        return;
    case 'R':
        SND_StopAmplify();
        return;
    case 'S':
        CG_GameMessage(
            localClientNum,
            va("^7%s", SEH_LocalizeTextMessage("EXE_CHECKPOINT_REACHED", "game message", LOCMSG_SAFE)), 17);
        return;
    case 'T':
        CG_ReticleStartLockOn(localClientNum, atoi(Cmd_Argv(1)), atoi(Cmd_Argv(2)));
        return;
    case 'U':
        // The first argument is a fraction of full alpha, and the cast drops what is left after
        // the point: 0.5 gives 127.5 and then 127.
        CG_Fade(localClientNum, 0, 0, 0, static_cast<int>(static_cast<float>(atof(Cmd_Argv(1))) * 255.0f),
                atoi(Cmd_Argv(2)), atoi(Cmd_Argv(3)));
        return;
    case '1':
        SND_ResetPauseSettingsToDefaults();
        SND_DeactivateBusVolumes(1, 0);
        UI_Popup(localClientNum, "victoryscreen");
        return;
    case 'X':
        CG_AlterTimescale(localClientNum, atoi(Cmd_Argv(1)), static_cast<float>(atof(Cmd_Argv(2))),
                          static_cast<float>(atof(Cmd_Argv(3))));
        return;
    case 'W':
    {
        const int msec = atoi(Cmd_Argv(1));
        // Zero, or text that is no number, ends the burn instead of starting one.
        if (msec)
            CG_Burn(localClientNum, msec);
        else
            CG_ClearBurn(localClientNum);
        return;
    }
    case '4':
        CG_DoubleVision(localClientNum, atoi(Cmd_Argv(1)), static_cast<float>(atof(Cmd_Argv(2))));
        return;
    case '0':
        WaterDropsCmd(localClientNum);
        return;
    case '5':
        // This case and the next only raise a flag in the client game state; no saving happens
        // inside this switch.
        cg->generateClientSave = 1;
        return;
    case ':':
        cg->commitClientSave = 1;
        return;
    case '2':
        // The client game keeps no gravity direction: the numbers are read and dropped.
        return;
    case '9':
        CG_ParseClientSystemStateChange(localClientNum, atoi(Cmd_Argv(1)), Cmd_Argv(2));
        return;
    case '!':
    {
        const int on = atoi(Cmd_Argv(1));
        if (on)
            CG_StartWaterSheetFX(localClientNum, atoi(Cmd_Argv(2)));
        else
            CG_StopWaterSheetFX(localClientNum);
        return;
    }
    case '$':
    {
        const float position[3] = {static_cast<float>(atof(Cmd_Argv(1))),
                                   static_cast<float>(atof(Cmd_Argv(2))),
                                   static_cast<float>(atof(Cmd_Argv(3)))};
        CG_ParseWaterPlopCommand(localClientNum, position, atoi(Cmd_Argv(4)),
                                 static_cast<float>(atof(Cmd_Argv(5))));
        return;
    }
    case '@':
        CG_ParseExploderCommand(localClientNum, atoi(Cmd_Argv(1)));
        return;
    case '*':
        CG_ParseEntityEventCommand(localClientNum);
        return;
    case ')':
    {
        Material* material = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, Cmd_Argv(1), false, -1).material;
        Material_ChangeSortKey(material, atoi(Cmd_Argv(2)) > 0 ? 17 : 4);
        return;
    }
    case '-':
        cg->geomStreamDone = false;
        return;
    default:
        PrintUnknownCommand();
        return;
    }
}

void CG_ObjectiveCmd(int localClientNum)
{
    const int count = Cmd_Argc();
    // The command itself is counted: "V 1" has 2 arguments, and "V 0" followed by a text has 3.
    if (count != 2 && count != 3)
    {
        Com_PrintError(CON_CHANNEL_CLIENT, "ERROR: CG_ObjectiveCmd called with %i args (should be 2 or 3)\n",
                       count);
        return;
    }
    const char* text;
    int flags;
    // State 0 takes its text from the command, while 1 and 2 use fixed localization keys and
    // ignore a third argument.
    switch (atoi(Cmd_Argv(1)))
    {
    case 0:
        text = Cmd_Argv(2);
        flags = 2;
        break;
    case 1:
        text = "GAME_OBJECTIVECOMPLETED";
        flags = 4;
        break;
    case 2:
        text = "GAME_OBJECTIVEFAILED";
        flags = 8;
        break;
    default:
        text = "";
        flags = 0;
        break;
    }
    // Bit 1 is added for every state, so states 0, 1 and 2 send flags 3, 5 and 9, and an unknown
    // state sends 1 with an empty text.
    CG_GameMessage(localClientNum, SEH_LocalizeTextMessage(text, "game message", LOCMSG_SAFE), flags | 1);
}

void CG_ParseClientSystemStateChange(int localClientNum, int system, const char* state)
{
    // The number is added to CS_CLIENT_SYSTEMS below, so one outside the range would read a config
    // string that belongs to something else.
    if (system < 0 || system >= MAX_CS_CLIENT_SYSTEMS)
    {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Server command '9' names client system %i outside 0..%i\n", system,
                    MAX_CS_CLIENT_SYSTEMS - 1);
        return;
    }
    // This has to come before the first Scr_Add call: arguments pushed here are meant for the
    // Scr_ExecThread below, and without a callback or a running script system nothing would take
    // them.
    if (!cg_scr_data.clientsysstatechange || !Scr_IsSystemActive(1, SCRIPTINSTANCE_CLIENT))
        return;
    // The text is changed below, so it is copied into a local buffer, which cuts it at 1023
    // characters. Each '!' becomes a space: "door!open" reaches the script as "door open".
    char text[1024];
    I_strncpyz(text, state ? state : "", sizeof(text));
    for (char* c = text; *c; ++c)
        if (*c == '!')
            *c = ' ';
    Scr_AddString(text, SCRIPTINSTANCE_CLIENT);
    // The system's name is the value of key "n" in its config string.
    Scr_AddString(Info_ValueForKey(CL_GetConfigString(localClientNum, CS_CLIENT_SYSTEMS + system), "n"),
                  SCRIPTINSTANCE_CLIENT);
    Scr_AddInt(localClientNum, SCRIPTINSTANCE_CLIENT);
    // The 3 must match the number of values pushed above, and their order is what the script
    // callback sees.
    const unsigned short thread = Scr_ExecThread(SCRIPTINSTANCE_CLIENT, cg_scr_data.clientsysstatechange, 3);
    // The started thread's handle is not kept, so it is released at once.
    Scr_FreeThread(thread, SCRIPTINSTANCE_CLIENT);
}

void CG_ParseWaterPlopCommand(int localClientNum, const float* position, int n, float f)
{
    // The renderer call takes no client number, so only the first local client passes the event
    // on; otherwise a command received by several clients would be counted more than once.
    if (localClientNum == 0)
        R_WaterSimulationNotifyExplosionEx(position, n, f);
}

void CG_ParseExploderCommand(int localClientNum, int n)
{
    // Both callbacks must exist, even though one command uses only one of them.
    if (localClientNum != 0 || !cg_scr_data.activateexploder || !cg_scr_data.deactivateexploder)
        return;
    // The sign chooses the callback and the script gets the number without it: 12 activates
    // exploder 12, -12 deactivates exploder 12. Zero falls on the deactivating side.
    Scr_AddInt(n < 0 ? -n : n, SCRIPTINSTANCE_CLIENT);
    const int callback = n > 0 ? cg_scr_data.activateexploder : cg_scr_data.deactivateexploder;
    const unsigned short thread = Scr_ExecThread(SCRIPTINSTANCE_CLIENT, callback, 1);
    Scr_FreeThread(thread, SCRIPTINSTANCE_CLIENT);
}

void CG_ParseEntityEventCommand(int localClientNum)
{
    const int entityNum = atoi(Cmd_Argv(1));
    // The number becomes an array index below, so it is checked before the entity is reached.
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
    {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Server command '*' names entity %i outside 0..%i\n", entityNum,
                    CG_MAX_ENTITIES - 1);
        return;
    }
    // An event is played against the next snapshot's view; before the first one there is none.
    if (!cgArray[localClientNum].nextSnap)
        return;
    centity_s* cent = &cg_entitiesArray[localClientNum][entityNum];
    // The entity may be absent from the next snapshot. It is marked valid only while the event
    // plays, and the old value is put back afterwards so that other code does not take it for
    // present.
    const unsigned int wasValid = cent->nextValid;
    cent->nextValid = 1;
    // CG_EntityEvent receives the event number but no parameter, so the parameter travels in the
    // entity's state. Unlike nextValid, it is not restored.
    cent->nextState.eventParm = atoi(Cmd_Argv(3));
    CG_EntityEvent(localClientNum, cent, atoi(Cmd_Argv(2)));
    cent->nextValid = wasValid;
}

void CG_ConfigStringModified(int localClientNum)
{
    const char* p = Cmd_Argv(1);
    // A command can carry several records, each made of a hexadecimal index, spaces, a hexadecimal
    // length, one separator and that many characters. In "1f 5 hello20 3 abc" the first record is
    // index 31 with 5 characters, and the second starts directly after "hello" with index 32.
    while (*p)
    {
        const int index = ReadHex(&p);
        // ReadHex never returns a negative number and holds an overlong one at the maximum, so
        // testing the upper end is enough.
        if (index >= MAX_CONFIGSTRINGS)
            Com_Error(ERR_DROP, "\x15"
                                "configstring > MAX_CONFIGSTRINGS");
        while (*p == ' ')
            ++p;
        const int length = ReadHex(&p);
        // Besides passing the separator, this step keeps the loop moving over text without
        // hexadecimal digits, where ReadHex does not advance.
        if (*p)
            ++p; // the separator
        // The record's characters are not handed over: the called method reads the string from the
        // client by index. Here the text is only skipped.
        CG_ConfigStringModifiedInternal(localClientNum, index);
        // A record never reaches past the end of the command.
        const size_t left = strlen(p);
        // A length of 50 with 5 characters left moves 5, which lands on the terminator and ends
        // the loop.
        p += static_cast<size_t>(length) < left ? static_cast<size_t>(length) : left;
    }
}

void CG_ConfigStringRangeCleared(int localClientNum)
{
    const int first = atoi(Cmd_Argv(1));
    const int count = atoi(Cmd_Argv(2));
    // The count is compared with the room left instead of adding it to first, a sum that could
    // overflow. Starting 10 below MAX_CONFIGSTRINGS, a count of 10 passes and 11 is refused. A
    // count of 0 passes and touches nothing.
    if (first < 0 || count < 0 || first >= MAX_CONFIGSTRINGS || count > MAX_CONFIGSTRINGS - first)
    {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Server command '3' clears %i from %i outside the config strings\n",
                    count, first);
        return;
    }
    // Each index goes through the same dispatch as a single change, so the owner of a string also
    // learns that it was cleared.
    for (int index = first; index < first + count; ++index)
        CG_ConfigStringModifiedInternal(localClientNum, index);
}

void CG_ConfigStringModifiedInternal(int localClientNum, int index)
{
    cgs_t* cgs = &cgsArray[localClientNum];
    const char* str = CL_GetConfigString(localClientNum, index);
    // The first matching branch wins, so a new range must not overlap one tested earlier. Array
    // slots are the index minus the start of the range: CS_MODELS + 3 fills gameModels[3]. An
    // emptied effect string sets its slot to null, and an index that no branch claims is ignored.
    if (index == CS_ITEMS)
        CG_RegisterItems(localClientNum);
    else if (index == CS_SERVERINFO)
        CG_ParseServerInfo(localClientNum);
    else if (index == CS_CULL_DIST)
        CG_ParseCullDist(localClientNum);
    else if (index == CS_SUN_LIGHT)
        CG_ParseSunLight(localClientNum);
    else if (index == CS_SUN_DIRECTION)
        CG_ParseSunDirection(localClientNum);
    else if (InRange(index, CS_MODELS, CG_MAX_MODELS))
        cgs->gameModels[index - CS_MODELS] = R_RegisterModel(str);
    else if (InRange(index, CS_EFFECTS, CG_MAX_FXS))
        cgs->fxs[index - CS_EFFECTS] = *str ? FX_Register(str) : nullptr;
    else if (InRange(index, CS_SHELLSHOCKS, 16))
    {
        // The name comes from the server and selects what is loaded, so the plain-name test must
        // run before the load. The load goes through console variables, from which the next line
        // fills the slot; it is therefore skipped when loading fails. An empty string leaves the
        // slot's earlier values in place.
        if (*str && CG_IsPlainFileName(str) && BG_LoadShellShockDvars(str))
            BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(index - CS_SHELLSHOCKS));
        else if (*str && !CG_IsPlainFileName(str))
            Com_DPrintf(CON_CHANNEL_CLIENT, "Shellshock name '%s' is no plain name\n", str);
    }
    else if (InRange(index, CS_OBJECTIVES, 16))
        CG_ParseObjectiveChange(localClientNum, index);
    else if (InRange(index, CS_BATTLEMAP_MARKERS, 8))
        CG_ParseAddMarker(localClientNum, index);
    else if (InRange(index, CS_MATERIALS, 128))
        CG_RegisterServerMaterial(localClientNum, index);
    else if (index == CS_NORTH_YAW)
        CG_NorthDirectionChanged(localClientNum);
    else if (index == CS_MINIMAP)
        CG_MiniMapChanged(localClientNum);
    else if (InRange(index, CS_SCRIPT_TARGETS, 32))
        CG_TargetsChanged(localClientNum, index);
    else if (index == CS_VISIONSET_NAKED)
        CG_VisionSetConfigString_Naked(localClientNum);
    else if (index == CS_VISIONSET_NIGHT)
        CG_VisionSetConfigString_Night(localClientNum);
    else if (index == CS_VISIONSET_VAMPIRE)
        CG_VisionSetConfigString_Vampire(localClientNum);
    else if (index == CS_VISIONSET_BERSERKER)
        CG_VisionSetConfigString_Berserker(localClientNum);
    else if (index == CS_VISIONSET_LASTSTAND)
        CG_VisionSetConfigString_LastStand(localClientNum);
    else if (InRange(index, CS_CONFIG_KEYS, 256))
        CG_ParseBrvInfo(localClientNum);
    else if (index == CS_MAP_CENTER)
        CL_ParseMapCenter(localClientNum);
    else if (InRange(index, CS_HEAD_ICONS, 15))
        Material_RegisterHandle(str, 7);
    else if (InRange(index, CS_VEHICLES, 32))
        CG_RegisterVehicle(str, index - CS_VEHICLES);
    else if (index == CS_FOGVARS)
        CG_ParseFog(localClientNum);
}
