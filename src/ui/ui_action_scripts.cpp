// Menu action scripts: the line of commands an event of a menu or item runs, the fixed table of action
// commands and their handlers. A word the table does not hold goes, with the rest of the line, to the front
// end's menu-script commands. Main thread only.
//
// Trust boundary: the command texts of "exec", "execnow", their conditional forms and
// "setSaveExecOnSuccess" come from the menu assets and run as console text; the assets are trusted to give
// them. Variables the scripts set keep the console's read-only and cheat rules.
#include "ui/ui_frontend.h"

#include "client/cl_bindings.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "platform/gamer_profile.h"
#include "platform/nand_save.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_material.h"
#include "server/server.h"
#include "ui/ui_localvars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Item_Action hands an item's action text to Item_RunScript, which reads it word by word, looks
// the word up in commandList and calls the handler found. One cursor into the text is shared: a
// handler reads its own arguments through it, and the loop takes whatever follows as the next
// command. Many handlers are thin and pass on to shared helpers for showing, fading, conditions,
// local variables and responses. Besides the menus, the handlers change console variables,
// dc->localVars, the text-editing globals and ui_saveTimeGlob, which holds save requests for code
// that runs later.
constexpr int SCRIPT_BUFFER_SIZE = 5120; // a longer script is cut
constexpr int SCRIPT_TOKEN_SIZE = 1024;
// Larger than a token because a localized text has to fit, not just a word of the script.
constexpr int LOC_VALUE_SIZE = 4096;

using ScriptHandler = void (*)(UiContext* dc, itemDef_s* item, const char** args);

// One row of the command table. The handler gets the item whose script is running and the address
// of the cursor, so what it reads is used up for the caller as well.
struct commandDef_t
{
    const char* name;
    ScriptHandler handler;
};

// The token at the cursor into a buffer of SCRIPT_TOKEN_SIZE; false when the text is used up.
bool Script_Token(const char** args, char* token)
{
    return String_Parse(args, token, SCRIPT_TOKEN_SIZE) != 0;
}

// ---- items of the running item's menu ----------------------------------------------------------------

// Calls act on every item of the menu that the name-or-group pattern matches.
template <class Act> void Menu_ForEachMatchingItem(menuDef_t* menu, const char* pattern, Act act)
{
    // The matches are counted once and then fetched by number, so act must not change what the
    // pattern matches, such as an item's name or group.
    const int count = Menu_ItemsMatchingGroup(menu, pattern);
    for (int i = 0; i < count; ++i)
        if (itemDef_s* match = Menu_GetMatchingItemByNumber(menu, i, pattern))
            act(match);
}

void Menu_ShowItemByName(int localClientNum, menuDef_t* menu, const char* pattern, bool show)
{
    Menu_ForEachMatchingItem(menu, pattern,
                             [&](itemDef_s* match)
                             {
                                 if (show)
                                     Window_AddDynamicFlags(localClientNum, &match->window, WINDOW_VISIBLE);
                                 else
                                     Window_RemoveDynamicFlags(localClientNum, &match->window,
                                                               WINDOW_VISIBLE);
                             });
}

void Menu_FadeItemByName(int localClientNum, menuDef_t* menu, const char* pattern, bool fadeOut)
{
    // The item is made visible for a fade-out too, so that there is something to fade, and the
    // opposite fading flag is removed to leave one direction at a time. Nothing here clears
    // WINDOW_VISIBLE once a fade-out is over.
    Menu_ForEachMatchingItem(
        menu, pattern,
        [&](itemDef_s* match)
        {
            windowDef_t* w = &match->window;
            if (fadeOut)
            {
                Window_AddDynamicFlags(localClientNum, w, WINDOW_FADINGOUT | WINDOW_VISIBLE);
                Window_RemoveDynamicFlags(localClientNum, w, WINDOW_FADINGIN);
            }
            else
            {
                Window_AddDynamicFlags(localClientNum, w, WINDOW_FADINGIN | WINDOW_VISIBLE);
                Window_RemoveDynamicFlags(localClientNum, w, WINDOW_FADINGOUT);
            }
        });
}

void Script_ShowItem(UiContext* dc, itemDef_s* item, const char** args, bool show)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, pattern))
        Menu_ShowItemByName(dc->localClientNum, item->parent, pattern, show);
}

// The colour the word names on the window, or null for any other word; forecolor marks the window's
// fore colour as set.
uint8_t* Window_NamedColor(int localClientNum, windowDef_t* w, const char* which)
{
    // The result points into the window itself, so the caller changes the colour in place. The
    // words are compared without regard to case.
    if (!I_stricmp(which, "backcolor"))
        return w->backColor;
    if (!I_stricmp(which, "forecolor"))
    {
        Window_AddDynamicFlags(localClientNum, w, WINDOW_FORECOLORSET);
        return w->foreColor;
    }
    if (!I_stricmp(which, "bordercolor"))
        return w->borderColor;
    return nullptr;
}

bool Item_FocusAtOrigin(UiContext* dc, itemDef_s* item)
{
    // A focus set by script has no pointer position to pass on, so the corner of the item's own
    // rectangle is given.
    return Item_SetFocus(dc, item, item->window.rect.x, item->window.rect.y) != 0;
}

// ---- shared routines ---------------------------------------------------------------------------------

void Script_ExecHandler(int localClientNum, const char* text, bool now)
{
    // The immediate form runs the text before the next word of the script is read. The other form
    // adds it to the command buffer, so the rest of the script goes on before the command takes
    // effect.
    if (now)
        Cbuf_ExecuteBuffer(localClientNum, CL_ControllerIndexFromLocalClient(localClientNum), text);
    else
        Cbuf_AddText(localClientNum, text);
}

using ValueTest = bool (*)(const char* value, const char* testValue);

bool Script_ExecIfStringsEqual(const char* value, const char* testValue)
{
    return !I_stricmp(value, testValue);
}

bool Script_ExecIfIntsEqual(const char* value, const char* testValue)
{
    // atoi stops at the first character that does not belong to a whole number and gives 0 when
    // there is none: "3.9" equals "3", and an empty value equals "0".
    return atoi(value) == atoi(testValue);
}

bool Script_ExecIfFloatsEqual(const char* value, const char* testValue)
{
    // The tolerance lets decimal texts differ slightly: 0.5 against 0.500001 passes, 0.5 against
    // 0.5001 does not.
    return std::fabs(atof(value) - atof(testValue)) < 0.00001;
}

// Reads the variable, the test value and the last argument; true when all three are there and the test
// passes on the variable's text.
bool Script_ReadConditional(const char** args, ValueTest test, char* last)
{
    char dvarName[SCRIPT_TOKEN_SIZE];
    char testValue[SCRIPT_TOKEN_SIZE];
    // All three tokens are read before the test is made, so a failed test still leaves the cursor
    // past the command and the script goes on with the next one. The buffer for the last argument
    // must hold SCRIPT_TOKEN_SIZE bytes.
    if (!Script_Token(args, dvarName) || !Script_Token(args, testValue) || !Script_Token(args, last))
        return false;
    return test(Dvar_GetVariantString(dvarName), testValue);
}

void Script_ConditionalExecHandler(UiContext* dc, const char** args, ValueTest test, bool now)
{
    char command[SCRIPT_TOKEN_SIZE + 1];
    if (!Script_ReadConditional(args, test, command))
        return;
    // The line break ends the command in the buffer; without it, text added later would run on
    // from this one. The buffer is one byte larger than a token so that a token of full length
    // keeps its line break.
    I_strncat(command, sizeof(command), "\n");
    Script_ExecHandler(dc->localClientNum, command, now);
}

void Script_SendMenuResponse(int localClientNum, const itemDef_s* item, const char* response)
{
    // The server is told which menu answered by the menu's place among the script menu config
    // strings. With server id 7, the menu third in that list and the response "ok", the command is
    // "cmd mr 7 2 ok". A menu that is not in the list, or an item without a menu, sends -1 as the
    // place.
    const char* menuName = item->parent ? item->parent->window.name : nullptr;
    int index = -1;
    for (int i = 0; i < MAX_CS_SCRIPT_MENUS && menuName; ++i)
    {
        const char* name = CL_GetConfigString(localClientNum, CS_SCRIPT_MENUS + i);
        // An empty config string does not end the list; the search passes over it. The first match
        // decides.
        if (name[0] && !I_stricmp(name, menuName))
        {
            index = i;
            break;
        }
    }
    // The fixed words, two numbers of up to 11 characters, the spaces and the line break come to
    // 32 characters, so the 64 spare bytes hold them next to the longest response.
    char command[SCRIPT_TOKEN_SIZE + 64];
    std::snprintf(command, sizeof(command), "cmd mr %i %i %s\n", Dvar_GetInt("sv_serverId"), index, response);
    Cbuf_AddText(localClientNum, command);
}

void Script_ConditionalResponseHandler(UiContext* dc, itemDef_s* item, const char** args, ValueTest test)
{
    char response[SCRIPT_TOKEN_SIZE];
    if (Script_ReadConditional(args, test, response))
        Script_SendMenuResponse(dc->localClientNum, item, response);
}

// The local variable named by the next token, created when missing; null without a name (or with the
// table full).
UILocalVar* Script_ParseLocalVar(UiContext* dc, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, name))
        return nullptr;
    return UILocalVar_FindOrCreate(&dc->localVars, name);
}

bool Script_IsSaveAvailable(int localClientNum)
{
    const int controllerIndex = CL_ControllerIndexFromLocalClient(localClientNum);
    // The index is tested before the profile is asked for, so a client without a controller counts
    // as having no save.
    return SaveMemory_IsCurrentCommittedSaveValid() && controllerIndex >= 0 &&
           GamerProfile_IsProfileLoggedIn(controllerIndex);
}

bool Script_HasProfile(int localClientNum, bool signedIn)
{
    const int controllerIndex = CL_ControllerIndexFromLocalClient(localClientNum);
    // Without a controller the answer is false whichever state is asked for, so "profilehide" and
    // "profileshow" then both hide their items.
    return controllerIndex >= 0 && GamerProfile_IsProfileLoggedIn(controllerIndex) == signedIn;
}

// ---- the handlers ------------------------------------------------------------------------------------

void Script_FadeIn(UiContext* dc, itemDef_s* item, const char** args)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, pattern))
        Menu_FadeItemByName(dc->localClientNum, item->parent, pattern, false);
}

void Script_FadeOut(UiContext* dc, itemDef_s* item, const char** args)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, pattern))
        Menu_FadeItemByName(dc->localClientNum, item->parent, pattern, true);
}

void Script_Show(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ShowItem(dc, item, args, true);
}

void Script_Hide(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ShowItem(dc, item, args, false);
}

void Script_ShowMenu(UiContext* dc, itemDef_s*, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, name))
        Menus_ShowByName(dc, name);
}

void Script_HideMenu(UiContext* dc, itemDef_s*, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, name))
        Menus_HideByName(dc, name);
}

void Script_SetColor(UiContext* dc, itemDef_s* item, const char** args)
{
    char which[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, which))
        return;
    uint8_t* bytes = Window_NamedColor(dc->localClientNum, &item->window, which);
    if (!bytes)
        return;
    float color[4];
    // Starting from the present colour lets a script give fewer than four numbers: the components
    // after the first missing one keep their value, and the colour is written back all the same.
    UI_ColorFromBytes(bytes, color);
    for (float& component : color)
        if (!Float_Parse(args, &component))
            break;
    UI_ColorToBytes(color, bytes);
}

void Script_Open(UiContext* dc, itemDef_s*, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, name))
        Menus_OpenByName(dc, name);
}

void Script_Close(UiContext* dc, itemDef_s* item, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, name))
        return;
    // This comparison minds the case, so "Self" would be looked for as the name of a menu.
    if (!std::strcmp(name, "self"))
    {
        if (item->parent)
            Menus_Close(dc, item->parent);
    }
    else
    {
        Menus_CloseByName(dc, name);
    }
}

void Script_InGameOpen(UiContext* dc, itemDef_s*, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    // The name is read before the in-game test, so when the client is not in a game the word is
    // still used up instead of being taken for the next command.
    if (Script_Token(args, name) && CL_LocalClientIsInGame(dc->localClientNum))
        Menus_OpenByName(dc, name);
}

void Script_InGameClose(UiContext* dc, itemDef_s*, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, name) && CL_LocalClientIsInGame(dc->localClientNum))
        Menus_CloseByName(dc, name);
}

void Script_SetBackground(UiContext*, itemDef_s* item, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    // This works on the running item itself, not on a pattern of items, and registers the material
    // under that item's image track.
    if (Script_Token(args, name))
        item->window.background = Material_RegisterHandle(name, item->imageTrack);
}

void Script_SetItemColor(UiContext* dc, itemDef_s* item, const char** args)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    char which[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, pattern) || !Script_Token(args, which))
        return;
    float color[4];
    // When the colour does not parse, no item is touched, whereas "setcolor" writes back whatever
    // it could read.
    if (!Color_Parse(args, &color))
        return;
    const int lc = dc->localClientNum;
    Menu_ForEachMatchingItem(item->parent, pattern,
                             [&](itemDef_s* match)
                             {
                                 // An unknown colour word gives null for every match, so the
                                 // command then changes nothing.
                                 if (uint8_t* bytes = Window_NamedColor(lc, &match->window, which))
                                     UI_ColorToBytes(color, bytes);
                             });
}

void Script_FocusFirstInMenu(UiContext* dc, itemDef_s* item, const char**)
{
    menuDef_t* menu = item->parent;
    if (!menu)
        return;
    if (itemDef_s* focus = Menu_FocusFirstSelectableItem(dc, menu))
    {
        // A text field goes straight into editing once it has the focus, as it does in
        // Script_SetFocus.
        if (Item_IsTextField(focus))
            Item_TextField_BeginEdit(dc->localClientNum, focus);
        return;
    }
    // Needed for the message alone: either name may be null, so the menu's is tried first, then
    // the item's, then a fixed text.
    const char* name = menu->window.name   ? menu->window.name
                       : item->window.name ? item->window.name
                                           : "itemDef's unnamed menu";
    Com_Printf(CON_CHANNEL_UI, "focusFirst: no itemDefs in %s were selectable\n", name);
}

void Script_SetFocus(UiContext* dc, itemDef_s* item, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, name))
        return;
    itemDef_s* target = Menu_FindItemByName(item->parent, name);
    if (!target)
    {
        Com_Printf(CON_CHANNEL_UI, "setFocus: could not find widget named '%s'\n", name);
        return;
    }
    // Editing must not begin on a widget that refused the focus, so this case returns before the
    // text field test.
    if (!Item_FocusAtOrigin(dc, target))
    {
        Com_PrintError(CON_CHANNEL_UI,
                       "setFocus: error focusing widget '%s' (widget was found but could not accept focus)\n",
                       name);
        return;
    }
    if (Item_IsTextField(target))
        Item_TextField_BeginEdit(dc->localClientNum, target);
}

void Script_SetFocusByDvar(UiContext* dc, itemDef_s* item, const char** args)
{
    char dvarName[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, dvarName) || !item->parent)
        return;
    // The focus goes to the first item, in menu order, that has a focus condition on the named
    // variable, meets it and accepts the focus. One that refuses does not end the search. Unlike
    // Script_SetFocus, this starts no editing in a text field.
    menuDef_t* menu = item->parent;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* candidate = menu->items[i];
        if (!(candidate->dvarFlags & ITEM_DVAR_FOCUS))
            continue;
        // Tested before the names are compared, so a focus item without a variable raises the
        // error even when the script names a different variable.
        if (!candidate->dvarTest || !candidate->dvarTest[0])
            Com_Error(ERR_DROP, "\x15Script_SetFocusByDvar: Item's dvarTest field is empty.");
        if (!I_stricmp(candidate->dvarTest, dvarName) && Item_EnableShowViaDvar(candidate, ITEM_DVAR_FOCUS) &&
            Item_FocusAtOrigin(dc, candidate))
            return;
    }
}

void Script_SetNamedFocusByDvar(UiContext* dc, itemDef_s* item, const char** args)
{
    char dvarName[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, dvarName) || !item->parent)
        return;
    char wanted[SCRIPT_TOKEN_SIZE];
    // The variable's text is the name of the item to focus. The loop compares against this copy,
    // which is cut at 1023 characters.
    I_strncpyz(wanted, Dvar_GetString(dvarName), sizeof(wanted));
    menuDef_t* menu = item->parent;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* candidate = menu->items[i];
        // Unnamed items are passed over. When an item of the wanted name refuses the focus, the
        // search goes on to the next one with that name.
        if (candidate->window.name && !I_stricmp(candidate->window.name, wanted) &&
            Item_FocusAtOrigin(dc, candidate))
            return;
    }
}

void Script_SetDvar(UiContext*, itemDef_s*, const char** args)
{
    char target[SCRIPT_TOKEN_SIZE];
    char value[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, target) || !Script_Token(args, value))
        return;
    // The word dvarString starts a value built from other variables, so it cannot itself be the
    // text that is set. With a holding "map" and b holding "_01", "setdvar x dvarString ( a + b )"
    // sets x to "map_01".
    if (!I_stricmp(value, "dvarString"))
    {
        // dvarString ( <source> [+ <source>] )
        char token[SCRIPT_TOKEN_SIZE];
        // The first read takes the opening parenthesis, by its place and without checking it; the
        // second replaces it with the name of the source.
        if (!Script_Token(args, token) || !Script_Token(args, token))
            return;
        I_strncpyz(value, Dvar_GetString(token), sizeof(value));
        // Without a plus, this read has already taken the closing parenthesis; with one, the last
        // read of the block takes it. In both cases the cursor ends past the command.
        if (Script_Token(args, token) && !std::strcmp(token, "+"))
        {
            if (!Script_Token(args, token))
                return;
            I_strncat(value, sizeof(value), Dvar_GetString(token));
            Script_Token(args, token);
        }
    }
    // As the console sets it, so that read-only and cheat variables keep their rules.
    Dvar_SetFromStringByNameFromSource(target, value, DVAR_SOURCE_EXTERNAL, 0);
}

void Script_Exec(UiContext* dc, itemDef_s*, const char** args)
{
    char command[SCRIPT_TOKEN_SIZE + 1];
    if (!Script_Token(args, command))
        return;
    I_strncat(command, sizeof(command), "\n");
    Script_ExecHandler(dc->localClientNum, command, false);
}

void Script_ExecNow(UiContext* dc, itemDef_s*, const char** args)
{
    char command[SCRIPT_TOKEN_SIZE + 1];
    if (!Script_Token(args, command))
        return;
    I_strncat(command, sizeof(command), "\n");
    Script_ExecHandler(dc->localClientNum, command, true);
}

void Script_ExecOnDvarStringValue(UiContext* dc, itemDef_s*, const char** args)
{
    // The six conditional forms differ only in the test and in whether the command is queued or
    // run at once. Their arguments are the variable, the test value and the command, so
    // "execOnDvarIntValue lives 3 quit" queues quit when lives reads as 3.
    Script_ConditionalExecHandler(dc, args, Script_ExecIfStringsEqual, false);
}

void Script_ExecOnDvarIntValue(UiContext* dc, itemDef_s*, const char** args)
{
    Script_ConditionalExecHandler(dc, args, Script_ExecIfIntsEqual, false);
}

void Script_ExecOnDvarFloatValue(UiContext* dc, itemDef_s*, const char** args)
{
    Script_ConditionalExecHandler(dc, args, Script_ExecIfFloatsEqual, false);
}

void Script_ExecNowOnDvarStringValue(UiContext* dc, itemDef_s*, const char** args)
{
    Script_ConditionalExecHandler(dc, args, Script_ExecIfStringsEqual, true);
}

void Script_ExecNowOnDvarIntValue(UiContext* dc, itemDef_s*, const char** args)
{
    Script_ConditionalExecHandler(dc, args, Script_ExecIfIntsEqual, true);
}

void Script_ExecNowOnDvarFloatValue(UiContext* dc, itemDef_s*, const char** args)
{
    Script_ConditionalExecHandler(dc, args, Script_ExecIfFloatsEqual, true);
}

void Script_Play(UiContext* dc, itemDef_s*, const char** args)
{
    char alias[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, alias))
        UI_PlayLocalSoundAliasByName(dc->localClientNum, alias);
}

void Script_ScriptMenuResponse(UiContext* dc, itemDef_s* item, const char** args)
{
    if (!UI_AllowScriptMenuResponse(dc->localClientNum))
        return;
    char response[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, response))
        Script_SendMenuResponse(dc->localClientNum, item, response);
}

void Script_RespondOnDvarStringValue(UiContext* dc, itemDef_s* item, const char** args)
{
    // The three responding forms take the variable, the test value and the response:
    // "scriptMenuRespondOnDvarIntValue mode 2 start" sends start when mode reads as 2.
    Script_ConditionalResponseHandler(dc, item, args, Script_ExecIfStringsEqual);
}

void Script_RespondOnDvarIntValue(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ConditionalResponseHandler(dc, item, args, Script_ExecIfIntsEqual);
}

void Script_RespondOnDvarFloatValue(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ConditionalResponseHandler(dc, item, args, Script_ExecIfFloatsEqual);
}

// The local variable and the value token of a set; false when either is missing.
bool Script_ParseLocalVarSet(UiContext* dc, const char** args, UILocalVar** var, char* value)
{
    *var = Script_ParseLocalVar(dc, args);
    return *var && Script_Token(args, value);
}

void Script_SetLocalVarBool(UiContext* dc, itemDef_s*, const char** args)
{
    UILocalVar* var;
    char value[SCRIPT_TOKEN_SIZE];
    // The value is read as a number: "1" and "-1" set the variable, while "0" and words such as
    // "true", which atoi reads as 0, clear it.
    if (Script_ParseLocalVarSet(dc, args, &var, value))
        UILocalVar_SetBool(var, atoi(value) != 0);
}

void Script_SetLocalVarInt(UiContext* dc, itemDef_s*, const char** args)
{
    UILocalVar* var;
    char value[SCRIPT_TOKEN_SIZE];
    if (Script_ParseLocalVarSet(dc, args, &var, value))
        UILocalVar_SetInt(var, atoi(value));
}

void Script_SetLocalVarFloat(UiContext* dc, itemDef_s*, const char** args)
{
    UILocalVar* var;
    char value[SCRIPT_TOKEN_SIZE];
    if (Script_ParseLocalVarSet(dc, args, &var, value))
        UILocalVar_SetFloat(var, static_cast<float>(atof(value)));
}

void Script_SetLocalVarString(UiContext* dc, itemDef_s*, const char** args)
{
    UILocalVar* var;
    char value[SCRIPT_TOKEN_SIZE];
    if (Script_ParseLocalVarSet(dc, args, &var, value))
        UILocalVar_SetString(var, value);
}

void Script_ToggleLocalVarBool(UiContext* dc, itemDef_s*, const char** args)
{
    // The lookup creates a missing variable, so a toggle needs no earlier set.
    if (UILocalVar* var = Script_ParseLocalVar(dc, args))
        UILocalVar_SetBool(var, !UILocalVar_GetBool(var));
}

// The next token that is not one of the skipped ones; false when the text is used up.
bool Script_TokenSkipping(const char** args, char* token, int size, const char* skipA, const char* skipB)
{
    // Any number of skipped words in a row is passed over and none is required, so a script may
    // leave this punctuation out. A null skipB means that skipA is the single word skipped.
    while (String_Parse(args, token, size))
    {
        if (std::strcmp(token, skipA) && (!skipB || std::strcmp(token, skipB)))
            return true;
    }
    return false;
}

void Script_SetDvarFromLocString(UiContext*, itemDef_s*, const char** args)
{
    // The first word is the variable to set, or, after dvarString, a variable that holds the name
    // of the one to set. With which holding "title", "setDvarFromLocString ( dvarString ( which )
    // , @KEY )" sets title to the localized text of KEY.
    char token[SCRIPT_TOKEN_SIZE];
    if (!Script_TokenSkipping(args, token, sizeof(token), "(", nullptr))
        return;
    char target[SCRIPT_TOKEN_SIZE];
    if (!I_stricmp(token, "dvarString"))
    {
        if (!Script_TokenSkipping(args, token, sizeof(token), "(", nullptr))
            return;
        I_strncpyz(target, Dvar_GetVariantString(token), sizeof(target));
    }
    else
    {
        I_strncpyz(target, token, sizeof(target));
    }
    char value[LOC_VALUE_SIZE];
    // The skipped words here are what may stand between the target and the value: the parenthesis
    // that closes dvarString and the comma.
    if (!Script_TokenSkipping(args, value, sizeof(value), ",", ")"))
        return;
    if (value[0] == '@')
    {
        // The lookup gets the key without its @. When it gives nothing, the value stays as
        // written, with the @ in front.
        const char* localized = SEH_LocalizeTextMessage(value + 1, "dvar string", LOCMSG_NOERR);
        if (localized && localized[0])
            I_strncpyz(value, localized, sizeof(value));
    }
    Dvar_SetCommand(target, value);
    // The closing parentheses end the command; the first other token is the next command's. At the end of
    // the text there is nothing to give back (a token pushed back there would outlive the script's text).
    while (String_Parse(args, token, sizeof(token)))
    {
        if (std::strcmp(token, ")"))
        {
            Com_UngetToken();
            return;
        }
    }
}

void Script_FeederTopCommand(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_FeederTop(dc, item, args);
}

void Script_FeederBottomCommand(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_FeederBottom(dc, item, args);
}

// Shows the matching items exactly when shown, hides them otherwise.
void Script_ShowItemWhen(UiContext* dc, itemDef_s* item, const char** args, bool shown)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, pattern))
        Menu_ShowItemByName(dc->localClientNum, item->parent, pattern, shown);
}

// The console's save is looked for where the save device writes it, in the chosen profile's folder.
void Script_SaveGameHide(UiContext* dc, itemDef_s* item, const char** args)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    // Not a plain hide: when there is no save the items are made visible, so running the script
    // again also undoes an earlier hide.
    if (Script_Token(args, pattern))
        Menu_ShowItemByName(dc->localClientNum, item->parent, pattern,
                            !SV_ConsoleSaveExists(CL_ControllerIndexFromLocalClient(dc->localClientNum)));
}

void Script_SaveGameShow(UiContext* dc, itemDef_s* item, const char** args)
{
    char pattern[SCRIPT_TOKEN_SIZE];
    if (Script_Token(args, pattern))
        Menu_ShowItemByName(dc->localClientNum, item->parent, pattern,
                            SV_ConsoleSaveExists(CL_ControllerIndexFromLocalClient(dc->localClientNum)));
}

void Script_ProfileHide(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ShowItemWhen(dc, item, args, Script_HasProfile(dc->localClientNum, false));
}

void Script_ProfileShow(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ShowItemWhen(dc, item, args, Script_HasProfile(dc->localClientNum, true));
}

void Script_NoSaveHide(UiContext* dc, itemDef_s* item, const char** args)
{
    // The items are to be hidden when no save is available, so the availability itself says
    // whether they are shown; Script_SaveAvailableHide passes the opposite.
    Script_ShowItemWhen(dc, item, args, Script_IsSaveAvailable(dc->localClientNum));
}

void Script_CoopHide(UiContext* dc, itemDef_s* item, const char** args)
{
    // Hides without any condition, unlike its neighbours, so the effect is that of "hide".
    Script_ShowItemWhen(dc, item, args, false);
}

void Script_SaveAvailableHide(UiContext* dc, itemDef_s* item, const char** args)
{
    Script_ShowItemWhen(dc, item, args, !Script_IsSaveAvailable(dc->localClientNum));
}

void Script_DisplaySaveMessage(UiContext*, itemDef_s* item, const char**)
{
    Dvar_SetBoolByName("ui_isSaving", true);
    // Opening the message is a change of state: the time of opening is noted and the first frame
    // is marked as not yet shown. The menu's name is kept as a pointer, not as a copy, so it is
    // good for as long as the menu's own text.
    ui_saveTimeGlob.isSaving = true;
    ui_saveTimeGlob.saveTime = Sys_Milliseconds();
    ui_saveTimeGlob.hasfirstFrameShown = false;
    ui_saveTimeGlob.saveMenuName = item->parent ? item->parent->window.name : nullptr;
    Com_Printf(CON_CHANNEL_UI, "Save message opened: %i\n", ui_saveTimeGlob.saveTime);
}

void Script_WriteSave(UiContext*, itemDef_s*, const char**)
{
    // This raises a flag and returns; nothing is written while the script runs.
    ui_saveTimeGlob.callWrite = true;
}

void Script_SetSaveExecOnSuccess(UiContext*, itemDef_s*, const char** args)
{
    char command[SCRIPT_TOKEN_SIZE];
    if (!Script_Token(args, command))
        return;
    ui_saveTimeGlob.hasExecOnSuccess = true;
    // The text has to outlive this call, so it is copied, and cut if it is longer than
    // execOnSuccess. A second "setSaveExecOnSuccess" replaces the first.
    I_strncpyz(ui_saveTimeGlob.execOnSuccess, command, sizeof(ui_saveTimeGlob.execOnSuccess));
}

void Script_ScriptNextLevel(UiContext*, itemDef_s*, const char**)
{
    G_LoadNextMap();
}

// A key token: its number, or when that is 0 its key name.
int Script_KeyFromToken(const char* token)
{
    // A digit is therefore a key number, not a character: "5" is key 5, and the character 5 has to
    // be written as its code, 53.
    const int key = atoi(token);
    return key ? key : Key_StringToKeynum(token);
}

bool Script_LocalVarSet(UiContext* dc, const char* name)
{
    // Asking for a variable also creates it. With no room for it, the answer is that it is not
    // set.
    UILocalVar* var = UILocalVar_FindOrCreate(&dc->localVars, name);
    return var && UILocalVar_GetInt(var) != 0;
}

void Script_SendKey(UiContext* dc, itemDef_s* item, const char** args)
{
    char name[SCRIPT_TOKEN_SIZE];
    // The first word names the widget, which is looked for in the running item's own menu. Up to
    // three keys follow, and one of them is pressed and released on that menu.
    if (!Script_Token(args, name))
        return;
    itemDef_s* target = Menu_FindItemByName(item->parent, name);
    if (!target)
    {
        Com_Printf(CON_CHANNEL_UI, "sendKey: could not find widget named '%s'\n", name);
        return;
    }
    // The editing flag is kept so that it can be put back after the key. While the key is handled,
    // a text field counts as the one being edited.
    const bool wasEditing = g_editingField;
    const bool textField = Item_IsTextField(target);
    if (textField)
    {
        g_editingField = true;
        g_editItem = target;
    }
    int keys[3];
    int keyCount = 0;
    char token[SCRIPT_TOKEN_SIZE];
    while (keyCount < 3 && Script_Token(args, token))
    {
        int key = Script_KeyFromToken(token);
        // Backspace (8) and the printable codes 32 to 126 are marked as typed characters, the rest
        // stay plain keys: 97 goes out as the character a, 13 as a key.
        if (key == 8 || (key >= 32 && key <= 126))
            key |= K_CHAR_FLAG;
        keys[keyCount++] = key;
    }
    int chosen = 0;
    // With the keys 97, 65 and 33, the first goes out when neither variable is set, the second
    // with skbd_caps and the third with skbd_shift, which wins when both are set. With two keys
    // skbd_shift is not looked at, and a single key is sent whatever the variables hold.
    if (keyCount == 3 && Script_LocalVarSet(dc, "skbd_shift"))
        chosen = 2;
    else if (keyCount >= 2 && Script_LocalVarSet(dc, "skbd_caps"))
        chosen = 1;
    if (keyCount)
    {
        // The release follows the press at once, so the menu sees a complete keystroke.
        Menu_HandleKey(dc, item->parent, keys[chosen], 1);
        Menu_HandleKey(dc, item->parent, keys[chosen], 0);
    }
    if (textField)
        g_editingField = wasEditing;
}

void Script_NANDDelete(UiContext*, itemDef_s*, const char**)
{
    WiiDeleteSave();
}

void Script_NANDCreate(UiContext*, itemDef_s*, const char**)
{
    WiiCreateSave();
}

void Script_WiiMenu(UiContext*, itemDef_s*, const char**)
{
    WiiReset(true, true);
}

// Words are matched without regard to case and the first matching row wins. A word added here no
// longer reaches UI_RunMenuScript, which gets just the words that have no row.
const commandDef_t commandList[] = {
    {"fadein", Script_FadeIn},
    {"fadeout", Script_FadeOut},
    {"show", Script_Show},
    {"hide", Script_Hide},
    {"showMenu", Script_ShowMenu},
    {"hideMenu", Script_HideMenu},
    {"setcolor", Script_SetColor},
    {"open", Script_Open},
    {"close", Script_Close},
    {"ingameopen", Script_InGameOpen},
    {"ingameclose", Script_InGameClose},
    {"setbackground", Script_SetBackground},
    {"setitemcolor", Script_SetItemColor},
    {"focusfirst", Script_FocusFirstInMenu},
    {"setfocus", Script_SetFocus},
    {"setfocusbydvar", Script_SetFocusByDvar},
    {"setdvar", Script_SetDvar},
    {"exec", Script_Exec},
    {"execnow", Script_ExecNow},
    {"execOnDvarStringValue", Script_ExecOnDvarStringValue},
    {"execOnDvarIntValue", Script_ExecOnDvarIntValue},
    {"execOnDvarFloatValue", Script_ExecOnDvarFloatValue},
    {"execNowOnDvarStringValue", Script_ExecNowOnDvarStringValue},
    {"execNowOnDvarIntValue", Script_ExecNowOnDvarIntValue},
    {"execNowOnDvarFloatValue", Script_ExecNowOnDvarFloatValue},
    {"play", Script_Play},
    {"scriptmenuresponse", Script_ScriptMenuResponse},
    {"scriptMenuRespondOnDvarStringValue", Script_RespondOnDvarStringValue},
    {"scriptMenuRespondOnDvarIntValue", Script_RespondOnDvarIntValue},
    {"scriptMenuRespondOnDvarFloatValue", Script_RespondOnDvarFloatValue},
    {"setLocalVarBool", Script_SetLocalVarBool},
    {"setLocalVarInt", Script_SetLocalVarInt},
    {"setLocalVarFloat", Script_SetLocalVarFloat},
    {"setLocalVarString", Script_SetLocalVarString},
    {"feederTop", Script_FeederTopCommand},
    {"feederBottom", Script_FeederBottomCommand},
    {"setDvarFromLocString", Script_SetDvarFromLocString},
    {"savegamehide", Script_SaveGameHide},
    {"savegameshow", Script_SaveGameShow},
    {"profilehide", Script_ProfileHide},
    {"profileshow", Script_ProfileShow},
    {"nosavehide", Script_NoSaveHide},
    {"coophide", Script_CoopHide},
    {"saveAvailableHide", Script_SaveAvailableHide},
    {"saveDelay", Script_DisplaySaveMessage},
    {"writeSave", Script_WriteSave},
    {"setSaveExecOnSuccess", Script_SetSaveExecOnSuccess},
    {"nextlevel", Script_ScriptNextLevel},
    {"sendKey", Script_SendKey},
    {"toggleLocalVarBool", Script_ToggleLocalVarBool},
    {"NANDDelete", Script_NANDDelete},
    {"NANDCreate", Script_NANDCreate},
    {"WiiMenu", Script_WiiMenu},
    {"setnamedfocusbydvar", Script_SetNamedFocusByDvar},
};
// The count is fixed, so adding or removing a row means changing this number too.
static_assert(std::size(commandList) == 54);
} // namespace

void Item_RunScript(UiContext* dc, itemDef_s* item, const char* script)
{
    COM_TRACE_CALL_ARGS("%s", script ? script : "");
    if (!item || !script || !script[0])
        return;
    char text[SCRIPT_BUFFER_SIZE];
    // The cursor given to the handlers points into this local copy, so nothing may keep it after
    // the script has ended.
    I_strncpyz(text, script, sizeof(text));
    const char* p = text;
    char command[SCRIPT_TOKEN_SIZE];
    for (;;)
    {
        const char* before = p;
        if (!String_Parse(&p, command, sizeof(command)))
            return;
        // The token parser stops at a line break without passing it: the script ends there, where reading
        // on would find the same empty token for ever.
        if (!command[0] && p == before)
            return;
        // A semicolon is a mere separator. In "open main ; close self", open reads main, the
        // semicolon is passed over, and close reads self; the same script runs without it, because
        // the handlers take their own arguments.
        if (!std::strcmp(command, ";"))
            continue;
        const commandDef_t* match = nullptr;
        for (const commandDef_t& entry : commandList)
        {
            if (!I_stricmp(command, entry.name))
            {
                match = &entry;
                break;
            }
        }
        // Both ways get the address of the cursor and move it past what they read. The fallback is
        // also given the original script, which is not cut to the size of the local copy.
        if (match)
            match->handler(dc, item, &p);
        else
            UI_RunMenuScript(dc->localClientNum, &p, script);
    }
}

void Item_Action(UiContext* dc, itemDef_s* item)
{
    // An item without action text needs no test here, as Item_RunScript returns on a null or empty
    // script.
    if (item)
        Item_RunScript(dc, item, item->action);
}
