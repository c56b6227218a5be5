// Text fields of a menu edited by a stream of keys and typed characters: two fields of any text-field
// type (with a button between them) over dvars of any text and kind, with any limits, painted window and
// cursor, the pointer on or off and either typing mode; edits begin, the dvar's text changes under the
// editor, the cursor moves by any distance and the edited field is painted. Nothing may read or write
// outside the working copy or the records, whatever the text, the keys and the numbers.
//
// Input: a settings byte, then each field's type, dvar and edit record (a number is a small value or,
// after a marker byte, any 32 bits), the dvars' texts (a length, then that many bytes), then operations:
// a byte choosing one, then its arguments.
#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "render/r_draw2d.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int kCharFlag = 0x400;

const int kFieldTypes[] = {ITEM_TYPE_EDITFIELD, ITEM_TYPE_NUMERICFIELD, ITEM_TYPE_VALIDFILEFIELD,
                           ITEM_TYPE_DECIMALFIELD, ITEM_TYPE_UPREDITFIELD};
constexpr int kFieldTypeCount = static_cast<int>(sizeof(kFieldTypes) / sizeof(kFieldTypes[0]));

// Plain string dvars, the three whose cursor starts over beyond the end, dvars whose text reads back
// changed (an int with a range, a float), one that is read-only and one no one registered.
const char* const kDvars[] = {"ui_fieldA",        "ui_fieldB",          "ui_playerProfileNameNew",
                              "ui_wiifriendCode", "ui_customClassName", "ui_fieldInt",
                              "ui_fieldFloat",    "ui_fieldRom",        "ui_fieldUnmade"};
constexpr int kDvarCount = static_cast<int>(sizeof(kDvars) / sizeof(kDvars[0]));

// The keys a field reads, then any key number.
const int kKeys[] = {K_LEFTARROW, K_KP_LEFTARROW, K_RIGHTARROW,   K_KP_RIGHTARROW, K_INS,        K_KP_INS,
                     K_DEL,       K_KP_DEL,       K_HOME,         K_KP_HOME,       K_END,        K_KP_END,
                     K_TAB,       K_DOWNARROW,    K_KP_DOWNARROW, K_UPARROW,       K_KP_UPARROW, K_ENTER,
                     K_KP_ENTER,  K_ESCAPE,       K_BUTTON_A,     K_BACKSPACE,     kCharFlag | 8};
constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));

volatile int g_sink;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
    started = true;
}

// Mostly a small number; after a marker byte, any int.
int Number(FuzzReader* in)
{
    if (in->U8() >= 0xF0)
        return static_cast<int>(in->U32());
    return static_cast<int8_t>(in->U8());
}

// Up to 1,600 bytes of the input, stopping at a zero byte.
std::string Text(FuzzReader* in)
{
    std::string text;
    const uint32_t length = in->U16() % 1601;
    for (uint32_t i = 0; i < length && in->left; ++i)
        if (const char c = static_cast<char>(in->U8()))
            text.push_back(c);
    return text;
}

void RegisterDvars(uint8_t settings)
{
    Dvar_RegisterInt("loc_language", (settings & 0x01) ? 1 : 0, 0, 20, 0, "");
    Dvar_RegisterString("ui_fieldA", "", 0, "");
    Dvar_RegisterString("ui_fieldB", "", 0, "");
    Dvar_RegisterString("ui_wiifriendCode", "", 0, "");
    Dvar_RegisterInt("ui_fieldInt", 0, 0, 99, 0, "");
    Dvar_RegisterFloat("ui_fieldFloat", 0.0f, -1000.0f, 1000.0f, 0, "");
    Dvar_RegisterString("ui_fieldRom", "rom", DVAR_ROM, "");
    Dvar_SetBoolByName("wii_menuPointerDisabled", (settings & 0x02) != 0);
    Dvar_SetBoolByName("wii_forceMenuPointer", (settings & 0x04) != 0);
}

struct FieldRecords
{
    editFieldDef_s edit[2];
    itemDef_s fields[2];
    itemDef_s button;
    itemDef_s* items[3];
    menuDef_t menu;
};

void BuildField(FuzzReader* in, FieldRecords* r, int index)
{
    editFieldDef_s& edit = r->edit[index];
    edit.maxChars = Number(in);
    edit.maxCharsGotoNext = in->U8() & 1;
    edit.maxPaintChars = Number(in);
    edit.paintOffset = Number(in);
    itemDef_s& item = r->fields[index];
    const uint8_t type = in->U8();
    item.window.name = index ? "second" : "first";
    item.window.rect = {10.0f, 20.0f + 40.0f * static_cast<float>(index), 200.0f, 30.0f, 0, 0};
    item.window.dynamicFlags[0] = WINDOW_VISIBLE;
    item.type = static_cast<uint8_t>(kFieldTypes[type % kFieldTypeCount]);
    item.dataType = item.type;
    item.typeData.editField = &edit;
    item.text = (type & 0x80) ? "Name:" : nullptr;
    item.textscale = 0.3f;
    item.dvar = (type & 0x40) && index ? nullptr : kDvars[in->U8() % kDvarCount];
    item.onAccept = "setdvar ui_accepted 1";
    item.cursorPos[0] = Number(in);
    item.parent = &r->menu;
}

void Build(FuzzReader* in, FieldRecords* r)
{
    *r = {};
    BuildField(in, r, 0);
    BuildField(in, r, 1);
    r->button.window.name = "button";
    r->button.window.dynamicFlags[0] = WINDOW_VISIBLE;
    r->button.type = ITEM_TYPE_BUTTON;
    r->button.parent = &r->menu;
    const bool buttonBetween = in->U8() & 1;
    r->items[0] = &r->fields[0];
    r->items[1] = buttonBetween ? &r->button : &r->fields[1];
    r->items[2] = buttonBetween ? &r->fields[1] : &r->button;
    r->menu.window.name = "fields";
    r->menu.window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    r->menu.window.rect = {0.0f, 0.0f, 640.0f, 480.0f, 0, 0};
    r->menu.itemCount = 3;
    r->menu.items = r->items;
    r->menu.cursorItem[0] = 0;
}

// The field keys go to: the one being edited, else the first.
itemDef_s* Target(FieldRecords* r)
{
    return g_editItem ? g_editItem : &r->fields[0];
}

void RunOne(FuzzReader* in, UiContext* dc, FieldRecords* r)
{
    const uint8_t op = in->U8();
    itemDef_s* item = Target(r);
    switch (op % 12)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        g_sink = Item_TextField_HandleKey(dc, item, kCharFlag | in->U8());
        break;
    case 4:
        g_sink = Item_TextField_HandleKey(dc, item, kCharFlag | static_cast<int>(in->U16()));
        break;
    case 5:
        g_sink = Item_TextField_HandleKey(dc, item, kKeys[in->U8() % kKeyCount]);
        break;
    case 6:
        g_sink = Item_TextField_HandleKey(dc, item, static_cast<int>(in->U32()));
        break;
    case 7:
        if (item->dvar)
            Dvar_SetFromStringByName(item->dvar, Text(in).c_str());
        break;
    case 8:
        Item_TextField_BeginEdit(0, &r->fields[in->U8() & 1]);
        break;
    case 9:
        switch (in->U8() % 3)
        {
        case 0:
            Key_SetOverstrikeMode(0, !Key_GetOverstrikeMode(0));
            break;
        case 1:
            Dvar_SetBoolByName("wii_menuPointerDisabled", !Dvar_GetBool("wii_menuPointerDisabled"));
            break;
        default:
            item->cursorPos[0] = Number(in);
            break;
        }
        break;
    case 10:
    {
        const std::string text = item->dvar ? Dvar_GetVariantString(item->dvar) : "";
        const int delta = Number(in);
        g_sink = Item_GetCursorPosOffset(0, item, text.c_str(), delta);
        Item_TextField_EnsureCursorVisible(0, item, text.c_str());
        break;
    }
    default:
        g_editingField = in->U8() & 1;
        dc->realTime += 16;
        Item_TextField_Paint(dc, item);
        R_ClearDrawLog();
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Com_ClearCallTrace();
    FuzzReader in{data, size};
    const uint8_t settings = in.U8();
    Fuzz_ResetRegistry(UI_RegisterDvars);
    RegisterDvars(settings);

    uiInfo_s* info = UI_GetInfo(0);
    info->uiDC = {};
    UiContext* dc = &info->uiDC;
    g_editItem = nullptr;
    g_editingField = 0;
    Key_SetOverstrikeMode(0, (settings & 0x08) ? 1 : 0);

    static FieldRecords records;
    Build(&in, &records);
    for (int i = 0; i < 2; ++i)
    {
        const std::string text = Text(&in);
        if (records.fields[i].dvar && strcmp(records.fields[i].dvar, "ui_fieldUnmade") != 0)
            Dvar_SetFromStringByName(records.fields[i].dvar, text.c_str());
    }
    if (settings & 0x10)
        Item_TextField_BeginEdit(0, &records.fields[0]);

    try
    {
        ComErrorSite site;
        for (int ops = 0; ops < 512 && in.left; ++ops)
        {
            RunOne(&in, dc, &records);
            Com_ClearCallTrace();
        }
    }
    catch (const ComErrorUnwind&)
    {
        // An accept script's drop error ends the frame's work, as in play.
        com_errorEntered = 0;
    }

    info->uiDC = {};
    g_editItem = nullptr;
    g_editingField = 0;
    Key_SetOverstrikeMode(0, 0);
    return 0;
}
