// Script menus that a level opens and that answer it, from both ends: the server's "scriptmenu" command
// as the client game reads it (an index into the script-menu config strings and the pointer flag), the
// front end's script popups over four menus (the disc's own script menu, the yard's orders, compiled from
// the disc's source; a script menu of another config string; a menu of no config string, which answers
// with index -1; and a pause menu that keeps the screen), the menus' answer scripts ("scriptmenuresponse"
// and the respond-on-dvar commands) with their text from the input, run from the popup's items or its
// keys, the popup closed with and without an answer; then every "cmd mr" line the answers queue goes, as
// the server hands a client command to the game, through the game's menu-response reader on a small
// level, which notifies the player's entity. Nothing may read or write outside the records or take text
// that could break out of a script's word. The command buffer is captured and emptied after every
// operation, never executed.
//
// Input: a settings byte (the server restarted before the answers arrive or not, the client in game or not,
// the pause menu open at the start or not), then operations, a byte each with its arguments; a text is a
// length byte and that many bytes, ending at a zero byte.
#include "cgame/cg_servercmds.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_reader.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_main.h"
#include "game/g_server.h"
#include "render/r_material.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/server_support.h"
#include "tools/menu_compiler.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"
#include "ui/ui_localvars.h"
#include "ui/ui_runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int kYardMenuIndex = 3;
constexpr int kScriptMenuIndex = 5;
constexpr int kMenuCount = 3;
constexpr int kItemCount = 3;
// The records built here; the yard's orders come after them.
const char* const kMenuNames[kMenuCount + 1] = {"mission_choice", "unlisted_choice", "pausedmenu",
                                                "yard_orders"};

// The keys a popup reads.
const int kKeys[] = {K_BUTTON_A, K_BUTTON_B, K_ESCAPE, K_ENTER, K_DPAD_UP, K_DPAD_DOWN, K_BUTTON_START, 'y'};
constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));

struct ScriptMenus
{
    ItemKeyHandler keys[kMenuCount];
    itemDef_s items[kMenuCount][kItemCount];
    itemDef_s* itemPointers[kMenuCount][kItemCount];
    menuDef_t menus[kMenuCount];
};

ScriptMenus g_menus;
std::string g_yardSource;
// Compiled afresh every run, as a zone's menu comes anew with its level.
std::unique_ptr<MenuCompiled> g_yard;
Material g_material;
clientActive_t g_client;
client_t s_slot;

itemDef_s MakeButton(const char* name, float y, const char* action)
{
    itemDef_s item{};
    item.window.name = name;
    item.window.rect = {200.0f, y, 240.0f, 30.0f, 0, 0};
    item.window.rectClient = item.window.rect;
    item.window.dynamicFlags[0] = WINDOW_VISIBLE;
    item.type = ITEM_TYPE_BUTTON;
    item.dataType = ITEM_TYPE_BUTTON;
    item.action = action;
    return item;
}

// The menus as their zone gives them, with their pointers to each other made again.
void ResetMenus()
{
    g_menus = {};
    for (int m = 0; m < kMenuCount; ++m)
    {
        menuDef_t& menu = g_menus.menus[m];
        menu.window.name = kMenuNames[m];
        menu.window.rect = {0.0f, 0.0f, 640.0f, 480.0f, 0, 0};
        menu.cursorItem[0] = -1;
        menu.onESC = m == 2 ? nullptr : "scriptmenuresponse back ; close self";
        g_menus.keys[m] = {'y', "scriptmenuresponse yes", nullptr};
        menu.onKey = &g_menus.keys[m];
        itemDef_s* items = g_menus.items[m];
        items[0] = MakeButton("first", 100.0f, "scriptmenuresponse first ; close self");
        items[1] = MakeButton("second", 140.0f, "respondOnDvarStringValue ui_choice yes second");
        items[2] = MakeButton("leave", 180.0f, "close self");
        items[2].onFocus = "respondOnDvarIntValue ui_count 2 focused";
        for (int i = 0; i < kItemCount; ++i)
        {
            items[i].parent = &menu;
            g_menus.itemPointers[m][i] = &items[i];
        }
        menu.items = g_menus.itemPointers[m];
        menu.itemCount = kItemCount;
    }
}

Material* FixedMaterial(const char*)
{
    return &g_material;
}

void SetClientConfigString(int index, const char* text)
{
    gameState_t& gs = g_client.gameState;
    gs.stringOffsets[index] = gs.dataCount;
    std::memcpy(gs.stringData + gs.dataCount, text, std::strlen(text) + 1);
    gs.dataCount += static_cast<int>(std::strlen(text) + 1);
}

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_LoadServerFloorOnce();
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
    // Every name a script gives a background is one material: the database's clones of unknown names would
    // otherwise pile up from run to run.
    material_registerHook = FixedMaterial;
    clients = &g_client;
    g_client.gameState.dataCount = 1;
    SetClientConfigString(CS_SCRIPT_MENUS + kYardMenuIndex, "yard_orders");
    SetClientConfigString(CS_SCRIPT_MENUS + kScriptMenuIndex, "MISSION_CHOICE");
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/ui/yard_orders.menu");
    g_yardSource.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_yardSource.empty())
        __builtin_trap();
    started = true;
}

void RegisterDvars()
{
    G_RegisterDvars();
    UI_RegisterDvars();
    Dvar_RegisterInt("sv_serverId", 7, 0, 255, 0, "");
    Dvar_RegisterString("ui_choice", "yes", 0, "");
    Dvar_RegisterInt("ui_count", 2, 0, 9, 0, "");
}

// The player's entity and client slot on an empty level.
void StartLevel()
{
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    level.initializing = 0;
    CM_ClearWorld();
    gentity_s* player = &g_entities[0];
    G_InitGentity(player);
    player->client = &g_clients[0];
    player->health = 100;
    gclient_s* client = player->client;
    client->sess.connected = CON_CONNECTED;
    client->sess.sessionState = SESS_STATE_PLAYING;
    client->ps.pm_type = PM_NORMAL;
    std::memset(static_cast<void*>(&s_slot), 0, sizeof(s_slot));
    s_slot.header.state = CS_ACTIVE;
    svs.clients = &s_slot;
    SV_SetConfigstring(CS_SCRIPT_MENUS + kYardMenuIndex, "yard_orders");
    SV_SetConfigstring(CS_SCRIPT_MENUS + kScriptMenuIndex, "mission_choice");
}

// The client's queued command text, cut into lines as the command buffer cuts it (at a line break, or a ';'
// outside quotes): a "cmd" line's words after the first reach the server as the client forwards them, and
// the game takes them as the player's command; the rest is dropped.
void DeliverQueuedCommands(bool newServer)
{
    CmdText& buffer = cmd_textArray[0];
    const std::string queued(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.cmdsize));
    Cbuf_Init();
    // A level restarted since the answer was queued has a new server id.
    if (newServer)
        Dvar_SetIntByName("sv_serverId", 8);
    size_t at = 0;
    while (at < queued.size())
    {
        size_t end = at;
        int quotes = 0;
        for (; end < queued.size() && end - at < CMD_MAX_LINE - 1; ++end)
        {
            const char c = queued[end];
            if (c == '"')
                ++quotes;
            else if (c == '\n' || c == '\r' || (c == ';' && !(quotes & 1)))
                break;
        }
        const std::string line = queued.substr(at, end - at);
        at = end + 1;
        char forwarded[1024];
        {
            Cmd_TokenizeString(line.c_str());
            struct EndLine
            {
                ~EndLine() { Cmd_EndTokenizedString(); }
            } endLine;
            if (Cmd_Argc() < 2 || I_stricmp(Cmd_Argv(0), "cmd") != 0)
                continue;
            Cmd_ArgsBuffer(1, forwarded, sizeof(forwarded));
        }
        SV_Cmd_TokenizeString(forwarded);
        struct EndCommand
        {
            ~EndCommand() { SV_Cmd_EndTokenizedString(); }
        } endCommand;
        ClientCommand(0);
    }
    Dvar_SetIntByName("sv_serverId", 7);
}

// "WiiMenu", "NANDCreate" and "NANDDelete" take no arguments and hand over to the platform (the process ends
// or flash work starts, which this target does not host): their words are blanked out of script text.
void BlankPlatformWords(std::string* text)
{
    for (const char* word : {"WiiMenu", "NANDCreate", "NANDDelete"})
    {
        const size_t len = std::strlen(word);
        for (size_t at = 0; at + len <= text->size(); ++at)
            if (!I_strnicmp(text->c_str() + at, word, static_cast<int>(len)))
                text->replace(at, len, len, '_');
    }
}

// Up to 255 bytes of the input, stopping at a zero byte.
std::string Text(FuzzReader* in)
{
    std::string text;
    const uint32_t length = in->U8();
    for (uint32_t i = 0; i < length && in->left; ++i)
        if (const char c = static_cast<char>(in->U8()))
            text.push_back(c);
    return text;
}

void RunOne(FuzzReader* in, UiContext* dc)
{
    const uint8_t op = in->U8();
    switch (op % 8)
    {
    case 0:
        UI_PopupScriptMenu(0, kMenuNames[in->U8() % (kMenuCount + 1)], (op >> 3) & 1);
        break;
    case 1:
        // The level's own word, a text of any bytes.
        UI_PopupScriptMenu(0, Text(in).c_str(), (op >> 3) & 1);
        break;
    case 2:
    case 3:
    {
        // An answer from an item of the focused menu, or of any of the four.
        const uint8_t which = in->U8();
        menuDef_t* focused = Menu_GetFocused(dc);
        menuDef_t* menu = (which & 0x80) || !focused ? dc->Menus[which % dc->menuCount] : focused;
        if (!menu->itemCount)
            break;
        itemDef_s* item = menu->items[(which >> 2) % menu->itemCount];
        std::string text = Text(in);
        BlankPlatformWords(&text);
        Item_RunScript(dc, item, (op & 1) ? ("scriptmenuresponse " + text).c_str() : text.c_str());
        break;
    }
    case 4:
        UI_ClosePopupScriptMenu(0, (op >> 3) & 1);
        break;
    case 5:
    {
        const int key = kKeys[in->U8() % kKeyCount];
        UI_KeyEvent(0, key, 1);
        UI_KeyEvent(0, key, 0);
        break;
    }
    case 6:
    {
        // The server's command: an index and, when there is a third word, no pointer.
        const std::string line = "scriptmenu " + Text(in);
        Cmd_TokenizeString(line.c_str());
        struct End
        {
            ~End() { Cmd_EndTokenizedString(); }
        } end;
        CG_OpenScriptMenu(0);
        break;
    }
    default:
        switch ((op >> 3) % 4)
        {
        case 0:
            CG_CheckOpenWaitingScriptMenu(0);
            break;
        case 1:
            CG_CloseScriptMenu(0, (op >> 5) & 1);
            break;
        case 2:
            Dvar_SetFromStringByName((op >> 5) & 1 ? "ui_count" : "ui_choice", Text(in).c_str());
            break;
        default:
            UI_SetActiveMenu(0, UIMENU_NONE);
            break;
        }
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Com_ClearCallTrace();
    if (size < 1)
        return 0;
    FuzzReader in{data, size};
    const uint8_t settings = in.U8();
    Dvar_ResetForTest();
    RegisterDvars();
    clientUIActives[0].connectionState = (settings & 2) ? CA_ACTIVE : CA_DISCONNECTED;
    ServerConfigstringsInUse configstrings;
    StartLevel();
    Cbuf_Init();
    cmd_wait = 0;
    cg_waitingScriptMenu = {};
    ResetMenus();
    g_material = {};
    uiInfo_s* info = UI_GetInfo(0);
    UiContext* dc = &info->uiDC;
    UILocalVar_Shutdown(&dc->localVars);
    *dc = {};
    UILocalVar_Init(&dc->localVars);
    info->currentMenuType = UIMENU_NONE;
    info->allowScriptMenuResponse = true;
    g_editItem = nullptr;
    g_editingField = 0;
    for (menuDef_t& menu : g_menus.menus)
        UI_AddMenu(dc, &menu);
    g_yard = MenuCompiler_Compile("yard_orders.menu", g_yardSource);
    UI_AddMenu(dc, g_yard->menus.at(0));
    if (settings & 8)
        Menus_OpenByName(dc, "pausedmenu"); // another menu keeps the screen
    for (int ops = 0; ops < 256 && in.left; ++ops)
    {
        try
        {
            ComErrorSite site;
            RunOne(&in, dc);
            DeliverQueuedCommands(settings & 1);
        }
        catch (const ComErrorUnwind&)
        {
            // A drop error (too many open menus, a script's error) ends the frame's work, as in play.
            com_errorEntered = 0;
        }
        Cbuf_Init();
        Com_ClearCallTrace();
    }
    Menus_CloseAll(dc);
    clientUIActives[0].keyCatchers = 0;
    g_debugMode = 0;
    uiKeyDebounceActive = false;
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    svs.clients = nullptr;
    return 0;
}
