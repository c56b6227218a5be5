// Arbitrary statement text through the front end's menu-script commands, one command after another on the
// same cursor as the action scripts hand them over, with the map names that two of them put into command
// text taken from the input. No command may fault, and no queued map command may carry a ';', a line
// break or a quote: each call queues at most one line, and a map command's name is a plain word.
//
// Input: the value of "ui_mapname", a zero byte, the value of "test_levels_selection", a zero byte, then
// the statement text (the words after the statement's first word).
#include "fuzz/fuzz_engine.h"

#include "cgame/cg_dvar_services.h"
#include "client/cl_console.h"
#include "client/cl_local.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"
#include "ui/ui_model_fixture.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// More calls than any statement needs: the cursor runs out well before.
constexpr int MAX_CALLS_PER_INPUT = 64;
const char* const kMenuNames[] = {"main", "setup_menu2", "profile_create_popmenu", "ingame"};
constexpr int MENU_COUNT = sizeof(kMenuNames) / sizeof(kMenuNames[0]);

void IgnoreCommand() {}

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Dvar_Shutdown();
    Cmd_Shutdown();
    Cmd_Init();
    Dvar_Init();
    // What "Quit" and "checkCoopQuit" run at once, harmless here.
    static cmd_function_s quitCmd, disconnectCmd;
    Cmd_AddCommandInternal("quit", IgnoreCommand, &quitCmd);
    Cmd_AddCommandInternal("disconnect", IgnoreCommand, &disconnectCmd);
    started = true;
}

// The dvars the commands read and set, registered as their owners register them.
void RegisterDvars()
{
    UI_RegisterDvars();
    Campaign_RegisterDvars();
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    Dvar_RegisterInt("cg_thirdPerson", 0, 0, 2, DVAR_CHEAT, "");
    Dvar_RegisterString("g_gametype", "cmp", 0x24, "");
    Dvar_RegisterInt("rate", 20000, 1000, INT_MAX, 0x2, "");
    Dvar_RegisterInt("cl_maxpackets", 30, 15, 100, 0, "");
    Dvar_RegisterInt("cl_packetdup", 2, 0, 5, 0, "");
    Dvar_RegisterFloat("m_pitch", 0.022f, -1.0f, 1.0f, 0, "");
    Dvar_RegisterString("name", "Unknown Soldier", 0x2, "");
    Dvar_RegisterInt("loc_language", 0, 0, 15, DVAR_LATCH, "");
    Dvar_RegisterString("com_errorMessage", "", 0x40, "");
    Dvar_RegisterBool("com_isNotice", false, 0, "");
}

bool IsMapNameByte(char c)
{
    return c != ';' && c != '"' && c != '\n' && c != '\r' && c != ' ' && c != '\t';
}

// One call's queued text: nothing, or one line; a map command's name a single plain word.
void CheckQueued(const std::string& queued)
{
    if (queued.empty())
        return;
    if (queued.back() != '\n' || queued.find('\n') != queued.size() - 1 ||
        queued.find('\r') != std::string::npos)
        __builtin_trap(); // a second command line
    const std::string line = queued.substr(0, queued.size() - 1);
    for (const char* prefix : {"wait ; wait ; map ", "devmap "})
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string name = line.substr(std::strlen(prefix));
        if (name.empty())
            __builtin_trap();
        for (char c : name)
            if (!IsMapNameByte(c))
                __builtin_trap(); // the map name ends the command or starts another
        return;
    }
    if (line.find(';') != std::string::npos || line.find('"') != std::string::npos)
        __builtin_trap();
}

std::string TakeQueuedText()
{
    CmdText& text = cmd_textArray[0];
    std::string queued(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
    text.cmdsize = 0;
    return queued;
}

// The next zero-ended field of the input.
std::string Field(const uint8_t* data, size_t size, size_t* at)
{
    const size_t start = *at;
    while (*at < size && data[*at])
        ++*at;
    std::string field(reinterpret_cast<const char*>(data) + start, *at - start);
    if (*at < size)
        ++*at;
    return field;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Fuzz_ResetRegistry(RegisterDvars);
    size_t at = 0;
    const std::string mapName = Field(data, size, &at);
    const std::string selection = Field(data, size, &at);
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data) + at, size - at);
    Dvar_SetStringByName("ui_mapname", mapName.c_str());
    Dvar_SetStringByName("test_levels_selection", selection.c_str());

    // The front end's record and the client's input state as start-up leaves them, with a few menus that
    // the commands open and close by name.
    static std::unique_ptr<TestMenu> menus[MENU_COUNT];
    static menuDef_t* menuPtrs[MENU_COUNT];
    for (int i = 0; i < MENU_COUNT; ++i)
    {
        menus[i] = std::make_unique<TestMenu>(kMenuNames[i]);
        menuPtrs[i] = &menus[i]->def;
    }
    static MenuList list;
    list = {"ui/fuzz.txt", MENU_COUNT, menuPtrs};
    uiInfo_s* info = UI_GetInfo(0);
    info->uiDC = {};
    info->playerProfileStatus = {};
    info->testmapCount = 0;
    clientUIActives[0].keyCatchers = 0;
    playerKeys[0] = {};
    Cbuf_Init();
    cmd_wait = 0;

    try
    {
        ComErrorSite site;
        UI_AddMenuList(&info->uiDC, &list);
        const char* cursor = text.c_str();
        for (int call = 0; call < MAX_CALLS_PER_INPUT && cursor && *cursor; ++call)
        {
            const char* before = cursor;
            UI_RunMenuScript(0, &cursor, text.c_str());
            CheckQueued(TakeQueuedText());
            if (cursor == before)
                break;
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    info->uiDC = {};
    return 0;
}
