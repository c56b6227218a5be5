// Runs arbitrary action-script text for an item of a small menu context, as an event of a menu asset runs
// it: two menus (one of them the level's script menu) whose items are a button pair of one group, a text
// field, a list box and an item focused through its test variable, with local values and variables for
// the scripts to read and set. The client's command buffer is captured and emptied on every run.
//
// Input: a settings byte (whether the script popup may answer, whether the client is in game, which item
// runs the script, and whether the keyboard's caps and shift are on), then the script text.
//
// "WiiMenu", "NANDCreate" and "NANDDelete" take no arguments and hand over to the platform (the process
// ends or flash work starts, which this target does not host): their words are blanked out of the text.
#include "fuzz/fuzz_engine.h"

#include "client/cl_local.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/r_material.h"
#include "ui/ui_frontend.h"
#include "ui/ui_localvars.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int kItemCount = 5;

struct FuzzMenus
{
    listBoxDef_s listBox;
    editFieldDef_s editField;
    itemDef_s items[kItemCount];
    itemDef_s* itemPointers[kItemCount];
    itemDef_s other;
    itemDef_s* otherPointers[1];
    menuDef_t menus[2];
};

FuzzMenus g_pristine;
FuzzMenus g_menus;
Material g_material;
clientActive_t g_client;

itemDef_s MakeItem(const char* name, const char* group, int type, float y)
{
    itemDef_s item{};
    item.window.name = name;
    item.window.group = group;
    item.window.rect = {10.0f, y, 100.0f, 20.0f, 0, 0};
    item.window.rectClient = item.window.rect;
    item.window.dynamicFlags[0] = WINDOW_VISIBLE;
    item.type = static_cast<uint8_t>(type);
    item.dataType = static_cast<uint8_t>(type);
    return item;
}

void BuildPristine()
{
    FuzzMenus& m = g_pristine;
    m.items[0] = MakeItem("button", "grp", ITEM_TYPE_BUTTON, 10.0f);
    m.items[1] = MakeItem("b2", "grp", ITEM_TYPE_BUTTON, 40.0f);
    m.items[2] = MakeItem("field", nullptr, ITEM_TYPE_EDITFIELD, 70.0f);
    m.items[2].dvar = "f_text";
    m.items[3] = MakeItem("list", nullptr, ITEM_TYPE_LISTBOX, 100.0f);
    m.items[4] = MakeItem("byDvar", nullptr, ITEM_TYPE_BUTTON, 130.0f);
    m.items[4].dvarTest = "f_focus";
    m.items[4].enableDvar = "yes ; 1";
    m.items[4].dvarFlags = ITEM_DVAR_FOCUS;
    m.other = MakeItem("x", "grp", ITEM_TYPE_BUTTON, 10.0f);
    m.other.dvarFlags = ITEM_DVAR_FOCUS; // no test variable: the focus-by-variable error
    for (int i = 0; i < 2; ++i)
    {
        menuDef_t& menu = m.menus[i];
        menu.window.name = i ? "other" : "main";
        menu.window.rect = {0.0f, 0.0f, 640.0f, 480.0f, 0, 0};
        menu.window.dynamicFlags[0] = WINDOW_VISIBLE;
        menu.cursorItem[0] = -1;
    }
    m.listBox.elementHeight = 10.0f;
    m.listBox.elementWidth = 100.0f;
    m.listBox.numColumns = 1;
    m.editField.maxChars = 32;
}

// The pristine records copied back, with their pointers to each other made again.
void ResetMenus()
{
    g_menus = g_pristine;
    FuzzMenus& m = g_menus;
    m.items[2].typeData.editField = &m.editField;
    m.items[3].typeData.listBox = &m.listBox;
    for (int i = 0; i < kItemCount; ++i)
    {
        m.items[i].parent = &m.menus[0];
        m.itemPointers[i] = &m.items[i];
    }
    m.other.parent = &m.menus[1];
    m.otherPointers[0] = &m.other;
    m.menus[0].items = m.itemPointers;
    m.menus[0].itemCount = kItemCount;
    m.menus[1].items = m.otherPointers;
    m.menus[1].itemCount = 1;
}

Material* FixedMaterial(const char*)
{
    return &g_material;
}

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineWithFreshCommands();
    BuildPristine();
    // Every name a script gives its background is one material: the database's clones of unknown names
    // would otherwise pile up from run to run.
    material_registerHook = FixedMaterial;
    clients = &g_client;
    gameState_t& gs = g_client.gameState;
    gs.dataCount = 1;
    static const char scriptMenu[] = "MAIN";
    gs.stringOffsets[2672 + 5] = gs.dataCount;
    std::memcpy(gs.stringData + gs.dataCount, scriptMenu, sizeof(scriptMenu));
    gs.dataCount += static_cast<int>(sizeof(scriptMenu));
    started = true;
}

void RegisterDvars()
{
    Dvar_RegisterInt("sv_serverId", 3, 0, 255, 0, "");
    Dvar_RegisterString("f_text", "Hello", 0, "");
    Dvar_RegisterString("f_int", "7", 0, "");
    Dvar_RegisterString("f_float", "0.100001", 0, "");
    Dvar_RegisterString("f_focus", "yes", 0, "");
    Dvar_RegisterString("f_name", "b2", 0, "");
    Dvar_RegisterString("f_rom", "fixed", DVAR_ROM, "");
    Dvar_RegisterBool("f_cheat", false, DVAR_CHEAT, "");
    Dvar_RegisterBool("ui_isSaving", false, DVAR_ROM, "");
}

void BlankWord(std::string* text, const char* word)
{
    const size_t len = std::strlen(word);
    for (size_t at = 0; at + len <= text->size(); ++at)
        if (!I_strnicmp(text->c_str() + at, word, static_cast<int>(len)))
            text->replace(at, len, len, '_');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::string script(reinterpret_cast<const char*>(data) + 1, size - 1);
    script = script.c_str(); // the text ends at its first zero byte, as a menu's string does
    for (const char* word : {"WiiMenu", "NANDCreate", "NANDDelete"})
        BlankWord(&script, word);

    Fuzz_ResetRegistry(RegisterDvars);
    Cbuf_Init();
    cmd_wait = 0;
    ResetMenus();
    static UiContext dc;
    UILocalVar_Shutdown(&dc.localVars);
    dc = {};
    UILocalVar_Init(&dc.localVars);
    UILocalVar_SetInt(UILocalVar_FindOrCreate(&dc.localVars, "skbd_caps"), (mode >> 4) & 1);
    UILocalVar_SetInt(UILocalVar_FindOrCreate(&dc.localVars, "skbd_shift"), (mode >> 5) & 1);
    UI_GetInfo(0)->allowScriptMenuResponse = (mode & 1) != 0;
    clientUIActives[0].connectionState = (mode & 2) ? CA_ACTIVE : CA_DISCONNECTED;
    ui_saveTimeGlob = {};
    g_editItem = nullptr;
    g_editingField = false;
    g_material = {};

    try
    {
        ComErrorSite site;
        UI_AddMenu(&dc, &g_menus.menus[0]);
        UI_AddMenu(&dc, &g_menus.menus[1]);
        Menus_Open(&dc, &g_menus.menus[0]);
        // The script runs for an item of either menu, or for the main menu's scratch item.
        const int which = (mode >> 2) & 3;
        if (which == 3)
            Menu_RunScratchItemScript(&dc, &g_menus.menus[0], script.c_str());
        else
            Item_RunScript(&dc, which == 2 ? &g_menus.other : &g_menus.items[which], script.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    // The queued command text is the run's result; the next run starts with none.
    Cbuf_Init();
    return 0;
}
