// The menus' stand-in until the menus are built: the HUD menu list is a layout of our own read from the raw
// file of its name, its menus are shown, hidden, opened and closed by name, and painting them hands each
// item to the owner-draw entry. Menus outside the layout are reported missing when opened. Each entry
// point records its call.
#include "ui/ui_hud_layout.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_ownerdraw.h"
#include "render/render.h"
#include "ui/ui.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef BRANDVELL_TEST_HOOKS
// Layout text becomes an array of items grouped into menus, and painting walks that array.
// UI_LoadMenus parses into a fresh HudLayout and swaps it in, UI_AddMenuList ties the list to one
// UiContext, and from then on the calls by name and Menu_PaintAll take effect when given that same
// context. They share one set of file statics, so one list is held at a time and a successful load
// replaces the one before it. Painting ends in UI_OwnerDraw, which hands an id to the client game
// first and then to the menus' own range of ids.
menuDef_t* ui_foundMenu;
#endif

namespace
{
// Leaves room for 511 characters, since the parser keeps the last place for the closing 0.
constexpr int LINE_MAX_CHARS = 512;
// Menu, id, rectangle, alignments, font, scale, colour and material: 1 + 1 + 4 + 2 + 1 + 1 + 4 +
// 1. ParseRow reads them by fixed position, so a new column changes both.
constexpr int FIELD_COUNT = 15;

std::unique_ptr<HudLayout> s_layout; // the loaded list; null before any
MenuList s_menuList;
// Points into the menus owned by s_layout, so the two must be replaced together; entries past the
// list's menu count are not to be read.
menuDef_t* s_menuPtrs[HUD_LAYOUT_MAX_MENUS];
const UiContext* s_layoutContext; // the context the list was added to

void LayoutError(const char* fileName, int line, const char* what)
{
    // The parsers below rely on this not returning: they have no other way out for a bad value.
    Com_Error(ERR_DROP, "\x15menu file '%s' line %i: %s", fileName, line, what);
}

int ParseInt(const char* fileName, int line, const char* token, long min, long max, const char* what)
{
    // strtol reports overflow through errno alone and does not clear it on success, so an old
    // value would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = strtol(token, &end, 10);
    // No digits at all, text left over as in "12a", overflow and a value out of range all end
    // here; the range is tested before the value is narrowed to int.
    if (end == token || *end || errno || value < min || value > max)
        LayoutError(fileName, line, what);
    return static_cast<int>(value);
}

float ParseFloat(const char* fileName, int line, const char* token, const char* what)
{
    char* end = nullptr;
    const float value = strtof(token, &end);
    // strtof accepts "inf" and "nan" and turns an overflow such as "1e99" into infinity; the
    // finite test keeps all three out of the rectangles and colours.
    if (end == token || *end || !std::isfinite(value))
        LayoutError(fileName, line, what);
    return value;
}

void CopyName(const char* fileName, int line, char* out, const char* token, const char* what)
{
    // Too long is an error rather than a cut, because two long names cut to the same start would
    // become one menu.
    if (strlen(token) >= HUD_LAYOUT_NAME_LEN)
        LayoutError(fileName, line, what);
    I_strncpyz(out, token, HUD_LAYOUT_NAME_LEN);
}

int FindMenu(const HudLayout* layout, const char* name)
{
    // Case does not matter in a menu's name, neither for grouping rows nor for the later calls by
    // name.
    for (int i = 0; i < layout->menuCount; ++i)
        if (!I_stricmp(layout->menus[i].name, name))
            return i;
    return -1;
}

void ParseRow(const char* fileName, int lineNum, char** fields, HudLayout* layout)
{
    if (layout->itemCount == HUD_LAYOUT_MAX_ITEMS)
        LayoutError(fileName, lineNum, "too many items");
    // Filled in place but not counted until the end of the row, so itemCount covers whole items.
    HudLayoutItem& item = layout->items[layout->itemCount];
    item = {};
    char menuName[HUD_LAYOUT_NAME_LEN];
    CopyName(fileName, lineNum, menuName, fields[0], "menu name too long");
    item.ownerDraw = ParseInt(fileName, lineNum, fields[1], 0, 0xFFFF, "bad owner-draw id");
    item.rect.x = ParseFloat(fileName, lineNum, fields[2], "bad x");
    item.rect.y = ParseFloat(fileName, lineNum, fields[3], "bad y");
    item.rect.w = ParseFloat(fileName, lineNum, fields[4], "bad width");
    item.rect.h = ParseFloat(fileName, lineNum, fields[5], "bad height");
    item.rect.horzAlign =
        static_cast<uint8_t>(ParseInt(fileName, lineNum, fields[6], 0, 7, "bad horizontal alignment"));
    item.rect.vertAlign =
        static_cast<uint8_t>(ParseInt(fileName, lineNum, fields[7], 0, 7, "bad vertical alignment"));
    item.font = ParseInt(fileName, lineNum, fields[8], 0, 255, "bad font");
    item.scale = ParseFloat(fileName, lineNum, fields[9], "bad scale");
    for (int i = 0; i < 4; ++i)
        item.color[i] = ParseFloat(fileName, lineNum, fields[10 + i], "bad colour");
    // A lone "-" stands for no material; the name stays empty from the reset above and the painter
    // then passes a null material.
    if (strcmp(fields[14], "-") != 0)
        CopyName(fileName, lineNum, item.material, fields[14], "material name too long");
    int menu = FindMenu(layout, menuName);
    if (menu < 0)
    {
        if (layout->menuCount == HUD_LAYOUT_MAX_MENUS)
            LayoutError(fileName, lineNum, "too many menus");
        // The first row to name a menu creates it. Rows of one menu need not be adjacent, since
        // each later row finds it again by name.
        menu = layout->menuCount++;
        HudLayoutMenu& m = layout->menus[menu];
        m = {};
        I_strncpyz(m.name, menuName, sizeof(m.name));
        // The window's name points into the same entry, so a HudLayout must stay where it was
        // parsed: a copied entry would still refer to the old one's name.
        m.def.window.name = m.name;
        // The menu takes the rectangle of its first row and later rows do not widen it, so the
        // order of rows decides the parent rectangle that owner draws receive.
        m.def.window.rect = item.rect;
        m.def.window.rectClient = item.rect;
        m.open = true;
        m.visible = true;
    }
    item.menu = menu;
    ++layout->itemCount;
}

HudLayoutMenu* LayoutMenu(const UiContext* dc, const char* name)
{
    // A list that is loaded but not yet added has no context, so its menus cannot be found by name
    // until UI_AddMenuList has run.
    if (!s_layout || !dc || dc != s_layoutContext || !name)
        return nullptr;
    const int menu = FindMenu(s_layout.get(), name);
    return menu < 0 ? nullptr : &s_layout->menus[menu];
}
} // namespace

void UI_ParseHudLayout(const char* fileName, const char* text, int len, HudLayout* layout)
{
    layout->menuCount = 0;
    layout->itemCount = 0;
    int lineNum = 0;
    for (int pos = 0; pos < len;)
    {
        ++lineNum;
        int end = pos;
        // A line ends at a newline, at a 0 or at the given length, so the text needs no terminator
        // of its own.
        while (end < len && text[end] != '\n' && text[end])
            ++end;
        if (end - pos >= LINE_MAX_CHARS)
            LayoutError(fileName, lineNum, "line too long");
        char line[LINE_MAX_CHARS];
        memcpy(line, text + pos, static_cast<size_t>(end - pos));
        line[end - pos] = 0;
        // For "a\nb" the first line ends at 1 and the next starts at 2; a last line without a
        // newline puts pos past len, which ends the loop.
        pos = end < len && text[end] == 0 ? len : end + 1; // the text ends at a 0
        char* fields[FIELD_COUNT];
        int count = 0;
        for (char* at = line; *at;)
        {
            while (*at == ' ' || *at == '\t' || *at == '\r')
                ++at;
            if (!*at)
                break;
            // A comment is recognised at the first field only; a '#' further along the line is
            // part of a field.
            if (count == 0 && (at[0] == '#' || (at[0] == '/' && at[1] == '/')))
                break;
            if (count == FIELD_COUNT)
                LayoutError(fileName, lineNum, "too many fields");
            fields[count++] = at;
            while (*at && *at != ' ' && *at != '\t' && *at != '\r')
                ++at;
            // Closing the field in place makes each entry of fields a string inside line, good
            // until the next line is read. At the line's end the 0 is already there.
            if (*at)
                *at++ = 0;
        }
        if (count == 0)
            continue;
        if (count != FIELD_COUNT)
            LayoutError(fileName, lineNum,
                        "expected menu, owner-draw id, rectangle, alignments, font, scale, "
                        "colour and material");
        ParseRow(fileName, lineNum, fields, layout);
    }
}

void UI_PaintHudLayout(int localClientNum, HudLayout* layout)
{
    // Items are drawn in the order of their rows, across menus, so a later row lands on top of an
    // earlier one.
    for (int i = 0; i < layout->itemCount; ++i)
    {
        const HudLayoutItem& item = layout->items[i];
        const HudLayoutMenu& menu = layout->menus[item.menu];
        // Both flags must be set: closing and hiding are separate states, and undoing one leaves
        // the other as it was.
        if (!menu.open || !menu.visible)
            continue;
        Font_s* font = UI_GetFontHandle(&scrPlaceView[localClientNum], item.font, item.scale);
        Material* material = item.material[0] ? Material_RegisterHandle(item.material, 7) : nullptr;
        // Drawers may overwrite the colour they are given.
        float color[4] = {item.color[0], item.color[1], item.color[2], item.color[3]};
        UI_OwnerDraw(localClientNum, item.rect.x, item.rect.y, item.rect.w, item.rect.h, item.rect.horzAlign,
                     item.rect.vertAlign, 0.0f, 0.0f, item.ownerDraw, 0, 0, 0.0f, font, item.scale, color,
                     material, 0, menu.def.window.rect, 0);
    }
}

// ---- the menus' own owner draws
// -----------------------------------------------------------------------------

void UI_DrawKeyBindStatus(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawSaveGameShot(int, const rectDef_s*, float, const float*)
{
    COM_TRACE_CALL();
}

void UI_DrawLoggedInUser(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawReservedSlots(int, const rectDef_s*, Font_s*, const float*, float, int)
{
    // This one and UI_DrawGameTypeOnMapName take the colour before the scale, the other text draws
    // after it; calls have to follow each one's own order.
    COM_TRACE_CALL();
}

void UI_DrawLoggedInUserName(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawGameTypeOnMapName(int, const rectDef_s*, Font_s*, const float*, float, int)
{
    COM_TRACE_CALL();
}

void UI_DrawDifficultyInfo(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawDifficultyIcon(int, const rectDef_s*, const float*)
{
    COM_TRACE_CALL();
}

// Runs up to two draws for one id. Once the client game is initialized it gets every id, including
// those from 250 to 299, which then go on to the switch as well.
void UI_OwnerDraw(int localClientNum, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align, float special,
                  Font_s* font, float scale, float* color, Material* material, int textStyle,
                  rectDef_s parentRect, int textAlignMode)
{
    if (CL_IsCgameInitialized(localClientNum))
    {
        // The client game may overwrite the colour; the menus' own ids see the item's.
        float cgColor[4] = {color[0], color[1], color[2], color[3]};
        CG_OwnerDraw(localClientNum, parentRect, x, y, w, h, horzAlign, vertAlign, text_x, text_y, ownerDraw,
                     ownerDrawFlags, align, special, font, scale, cgColor, material, textStyle,
                     textAlignMode);
    }
    if (ownerDraw < 250 || ownerDraw > 299)
        return;
    // The client game receives the text offset as separate arguments, while the menus' own draws
    // get it already added to the position.
    const rectDef_s textRect = {
        x + text_x, y + text_y, w, h, static_cast<uint8_t>(horzAlign), static_cast<uint8_t>(vertAlign)};
    switch (ownerDraw)
    {
    case UI_KEYBINDSTATUS:
        UI_DrawKeyBindStatus(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_SAVEGAMESHOT:
        UI_DrawSaveGameShot(localClientNum, &textRect, scale, color);
        break;
    case UI_LOGGEDINUSER:
        UI_DrawLoggedInUser(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_RESERVEDSLOTS:
        UI_DrawReservedSlots(localClientNum, &textRect, font, color, scale, textStyle);
        break;
    case UI_LOGGEDINUSERNAME:
        UI_DrawLoggedInUserName(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_CINEMATIC_LETTERBOXED:
        // Takes no arguments, so the item's rectangle and colour have no effect on this id.
        R_Cinematic_DrawStretchPic_Letterboxed();
        break;
    case UI_GAMETYPE_MAPNAME:
        UI_DrawGameTypeOnMapName(localClientNum, &textRect, font, color, scale, textStyle);
        break;
    case UI_DIFFICULTY_INFO:
        UI_DrawDifficultyInfo(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_DIFFICULTY_ICON:
        UI_DrawDifficultyIcon(localClientNum, &textRect, color);
        break;
    default:
        break;
    }
}

// ---- the menu list and its menus by name
// ---------------------------------------------------------------------

MenuList* UI_LoadMenus(const char* menuFile, int imageTrack)
{
    COM_TRACE_CALL_ARGS("%s %i", menuFile, imageTrack);
    const RawFile* file = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, menuFile, false, -1).rawfile;
    // A missing or empty file leaves the list loaded before, and its context, in place.
    if (!file || !file->buffer)
        return nullptr;
    auto layout = std::make_unique<HudLayout>();
    // Parsed into a new layout first, so an error in the file cannot leave s_layout half filled.
    UI_ParseHudLayout(menuFile, file->buffer, file->len, layout.get());
    s_layout = std::move(layout);
    // The new list must be added again before it paints. Menu pointers given out from the old
    // layout end with it and must not be kept across a load.
    s_layoutContext = nullptr;
    for (int i = 0; i < s_layout->menuCount; ++i)
        s_menuPtrs[i] = &s_layout->menus[i].def;
    s_menuList = {file->name, s_layout->menuCount, s_menuPtrs};
    return &s_menuList;
}

void UI_AddMenuList(UiContext* dc, MenuList* menuList)
{
    COM_TRACE_CALL();
    // The list is recognised by its address; adding any other list, or none, changes nothing.
    if (menuList && menuList == &s_menuList)
        s_layoutContext = dc;
}

menuDef_t* Menus_FindByName(const UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (HudLayoutMenu* menu = LayoutMenu(dc, name))
        return &menu->def;
#ifdef BRANDVELL_TEST_HOOKS
    return ui_foundMenu;
#else
    return nullptr;
#endif
}

void Menu_PaintAll(UiContext* dc)
{
    COM_TRACE_CALL();
    if (s_layout && dc && dc == s_layoutContext)
        UI_PaintHudLayout(dc->localClientNum, s_layout.get());
}

void Menus_ShowByName(const UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    // Sets visible alone, so a menu that was closed stays unpainted until Menus_OpenByName. An
    // unknown name is ignored without a warning.
    if (HudLayoutMenu* menu = LayoutMenu(dc, name))
        menu->visible = true;
}

void Menus_HideByName(UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (HudLayoutMenu* menu = LayoutMenu(dc, name))
        menu->visible = false;
}

bool Menus_OpenByName(UiContext* dc, const char* name)
{
    if (HudLayoutMenu* menu = LayoutMenu(dc, name))
    {
        menu->open = true;
        menu->visible = true;
        return true;
    }
    Com_PrintWarning(CON_CHANNEL_UI, "Could not find menu '%s'\n", name);
    return false;
}

void Menus_CloseByName(UiContext* dc, const char* name)
{
    // Visible keeps its value, but opening the menu again sets both flags, so an earlier hide does
    // not survive a reopening.
    if (HudLayoutMenu* menu = LayoutMenu(dc, name))
        menu->open = false;
}
