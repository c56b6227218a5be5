// The menus' owner-draw entry and the front end's own owner draws: key-binding status, save picture,
// player name, reserved slots, letterboxed movie, game type on map and mission difficulty; and the
// owner-draw visibility, width and key callbacks the menu runtime asks.
#include "ui/ui_ownerdraw.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/string_table.h"
#include "hud/cg_ownerdraw.h"
#include "platform/net_startup.h"
#include "render/render.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"
#include "ui/ui_localize.h"
#include "ui/ui_runtime.h"

#include <climits>
#include <cstring>
#include <iterator>

namespace
{
constexpr int OWNERDRAW_NO_LIMIT = INT_MAX; // the owner draws' texts are drawn whole
// Both ends are inclusive, so ids 250 to 299 are the menus' own. UI_OwnerDraw stops at 249 or 300
// once the client game has had its turn.
constexpr int UI_OWNERDRAW_FIRST = 250;
constexpr int UI_OWNERDRAW_LAST = 299;
// Lies below UI_OWNERDRAW_FIRST, so the switch in UI_OwnerDraw is not reached for it; only its
// text's width is worked out here, in UI_OwnerDrawWidth.
constexpr int UI_SERVER_REFRESH_DATE = 247;
// Size in bytes, terminator included, of the three stack buffers in UI_DrawGameTypeOnMapName, so
// each name and the finished line hold at most 1023 characters.
constexpr int GAMETYPE_ON_MAP_SIZE = 1024;
// These two are separate bits of an item's owner-draw flags, so one item can carry both;
// UI_OwnerDrawVisible then acts on the creating bit alone.
constexpr int OWNERDRAW_NAND_DELETING = 0x2000;
constexpr int OWNERDRAW_NAND_CREATING = 0x4000;
// The player-name owner draws' texts; the signed-in one holds the name's conversion marker.
constexpr const char* NOT_SIGNED_IN_KEY = "MENU_NOT_SIGNED_IN";
constexpr const char* SIGNED_IN_AS_KEY = "MENU_SIGNED_IN_AS";

// Takes x apart from the rectangle so that a caller can shift the text sideways while y and the
// alignments still come from the rectangle. The rectangle's width and height are not passed on, so
// the text is not held inside them.
void DrawRectText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect, Font_s* font,
                  float x, float scale, const float* color, int textStyle)
{
    UI_DrawText(scrPlace, text, OWNERDRAW_NO_LIMIT, font, x, rect->y, rect->horzAlign, rect->vertAlign, scale,
                color, textStyle);
}

// Shared by the drawer and by UI_OwnerDrawWidth, so the measured text and the drawn text follow
// the same pending state. Changing one use alone would let the two drift apart.
const char* UI_KeyBindStatusText()
{
    return UI_SafeTranslateString(Display_KeyBindPending() ? "EXE_KEYWAIT" : "EXE_KEYCHANGE");
}

// The name is looked up by controller, so the local client number is turned into a controller
// index first. The callers read the first character at once: the result must not be null, and an
// empty string counts as not signed in.
const char* UI_PlayerName(int localClientNum)
{
    return Live_GetLocalClientNameByControllerIndex(CL_ControllerIndexFromLocalClient(localClientNum));
}

// Column 3 of the row whose column 0 holds the dvar's value, translated.
const char* UI_TableDisplayName(const char* tableName, const char* dvarName)
{
    const StringTable* table;
    StringTable_GetAsset(tableName, &table);
    return UI_SafeTranslateString(StringTable_Lookup(table, 0, Dvar_GetString(dvarName), 3));
}

// The difficulty the mission "ui_load_index" names was completed on (one digit of "mis_difficulty"); 0 for
// none, for a missing or out-of-range index and for a character that is no digit.
int UI_LoadedMissionDifficulty()
{
    if (!Dvar_FindVar("ui_load_index"))
        return 0;
    const int index = Dvar_GetInt("ui_load_index");
    const char* difficulties = Dvar_GetString("mis_difficulty");
    // With "mis_difficulty" holding 2104, index 0 gives 2 and index 2 gives 0, the same answer as
    // for no completion. Index 4 equals the length, so it is refused before the character is read.
    if (index < 0 || static_cast<size_t>(index) >= strlen(difficulties))
        return 0;
    const char digit = difficulties[index];
    // Digits above 4 are passed through as they are; UI_DrawDifficultyIcon holds them to its last
    // icon.
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}
} // namespace

void UI_DrawKeyBindStatus(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                          const float* color, int textStyle)
{
    DrawRectText(&scrPlaceView[localClientNum], UI_KeyBindStatusText(), rect, font, rect->x, scale, color,
                 textStyle);
}

// Placed with scrPlaceFull and not with the client's own view, as UI_DrawLoggedInUserName is; the
// client number only picks whose name is shown.
void UI_DrawLoggedInUser(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                         const float* color, int textStyle)
{
    const char* name = UI_PlayerName(localClientNum);
    // The name is put into the translated signed-in text at its conversion marker. The
    // not-signed-in text is used as translated, with no replacement.
    const char* text = *name ? UI_ReplaceConversionString(UI_SafeTranslateString(SIGNED_IN_AS_KEY), name)
                             : UI_SafeTranslateString(NOT_SIGNED_IN_KEY);
    DrawRectText(&scrPlaceFull, text, rect, font, rect->x, scale, color, textStyle);
}

// Shows one less than the setting: "sv_privateClients" at 4 is drawn as 3, and at 0 as -1.
void UI_DrawReservedSlots(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                          float scale, int textStyle)
{
    // Widened, so that no value of the setting overflows the subtraction.
    const char* text = va("%lld", static_cast<long long>(Dvar_GetInt("sv_privateClients")) - 1);
    // The number goes just right of the rectangle, not inside it: x 100 and width 50 put it at
    // 152.
    DrawRectText(&scrPlaceView[localClientNum], text, rect, font, rect->x + rect->w + 2.0f, scale, color,
                 textStyle);
}

void UI_DrawLoggedInUserName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             const float* color, int textStyle)
{
    const char* name = UI_PlayerName(localClientNum);
    DrawRectText(&scrPlaceFull, *name ? name : UI_SafeTranslateString(NOT_SIGNED_IN_KEY), rect, font, rect->x,
                 scale, color, textStyle);
}

void UI_DrawGameTypeOnMapName(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                              float scale, int textStyle)
{
    // Each translation may come back in the translator's one buffer: the first is copied before the second.
    char mapName[GAMETYPE_ON_MAP_SIZE];
    I_strncpyz(mapName, UI_TableDisplayName("maps/mapsTable.csv", "ui_mapname"), sizeof(mapName));
    char gameTypeName[GAMETYPE_ON_MAP_SIZE];
    I_strncpyz(gameTypeName, UI_TableDisplayName("maps/gametypesTable.csv", "ui_gametype"),
               sizeof(gameTypeName));
    // Value-initialised, so the argument slots beyond the two filled below start out zeroed.
    ConversionArguments arguments{};
    arguments.argCount = 2;
    // The order is fixed by the translated text's markers: the game type is the first argument and
    // the map name the second. Swapping them swaps the names in every language.
    arguments.args[0] = gameTypeName;
    arguments.args[1] = mapName;
    char text[GAMETYPE_ON_MAP_SIZE];
    // The pattern is translated last, when both names already sit in their own buffers, so reusing
    // the translator's buffer cannot change them. The result goes to a third buffer because the
    // arguments are still being read while it is written.
    UI_ReplaceConversions(UI_SafeTranslateString("MPUI_GAMETYPE_ON_MAP"), &arguments, text, sizeof(text));
    DrawRectText(&scrPlaceView[localClientNum], text, rect, font, rect->x, scale, color, textStyle);
}

// Uses the same test as UI_DrawDifficultyIcon, so the label and the icon show for the same
// missions. The text itself does not depend on which difficulty it was.
void UI_DrawDifficultyInfo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           const float* color, int textStyle)
{
    if (UI_LoadedMissionDifficulty() < 1)
        return;
    DrawRectText(&scrPlaceView[localClientNum], UI_SafeTranslateString("MENU_HIGHEST_DIFFICULTY"), rect, font,
                 rect->x, scale, color, textStyle);
}

void UI_DrawDifficultyIcon(int localClientNum, const rectDef_s* rect, const float* color)
{
    const int difficulty = UI_LoadedMissionDifficulty();
    if (difficulty < 1)
        return;
    const CachedAssets_t& assets = sharedUiInfo.assets;
    Material* const icons[] = {assets.diffIconRecruit, assets.diffIconRegular, assets.diffIconHardened,
                               assets.diffIconVeteran};
    const int last = static_cast<int>(std::size(icons)) - 1;
    // Difficulty 1 takes icon 0 and difficulty 4 takes icon 3. A digit such as 7 would ask for
    // entry 6, past the array's end, so it is held to entry 3, the veteran icon.
    Material* icon = icons[difficulty - 1 < last ? difficulty - 1 : last];
    UI_DrawHandlePic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                     rect->vertAlign, color, icon);
}

// Works in two stages: the client game, if it is running for this client, is offered the id first,
// and then the menus' own ids are dispatched. The item's colour must point to at least four
// floats, as they are copied for the client game.
void UI_OwnerDraw(int localClientNum, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align, float special,
                  Font_s* font, float scale, float* color, Material* material, int textStyle,
                  rectDef_s parentRect, int textAlignMode)
{
    if (CL_IsCgameInitialized(localClientNum))
    {
        // The client game may overwrite the colour; the menus' own ids see the item's.
        float cgColor[4] = {color[0], color[1], color[2], color[3]};
        // Called before the range test, so the client game sees ids from 250 to 299 too. It gets
        // the position and the text offset separately, while the menus' own drawers get them added
        // together.
        CG_OwnerDraw(localClientNum, parentRect, x, y, w, h, horzAlign, vertAlign, text_x, text_y, ownerDraw,
                     ownerDrawFlags, align, special, font, scale, cgColor, material, textStyle,
                     textAlignMode);
    }
    if (ownerDraw < UI_OWNERDRAW_FIRST || ownerDraw > UI_OWNERDRAW_LAST)
        return;
    // The text offset moves the corner but leaves the size alone: x 100 with text_x 8 starts at
    // 108 with the same width. The casts are needed because the rectangle keeps its alignments in
    // bytes and braces refuse a narrowing conversion.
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
    // The movie takes no rectangle, so the item's position and size have no effect on it.
    case UI_CINEMATIC_LETTERBOXED:
        R_Cinematic_DrawStretchPic_Letterboxed(localClientNum);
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
    // An id inside the range that has no case draws nothing.
    default:
        break;
    }
}

// The answer is true for any flags, so this does not hide items; its work is the side effect of
// closing popups. Item_Paint asks it on each paint of an item with owner-draw flags, which is how
// a popup notices that the processing has ended.
bool UI_OwnerDrawVisible(int flags)
{
    // The flash-save popups stay up only while the save device works.
    if (!Dvar_GetBool("wii_nandProcessing"))
    {
        // The popups are closed in local client 0's context, whichever client's item asked.
        UiContext* dc = &UI_GetInfo(0)->uiDC;
        if (flags & OWNERDRAW_NAND_CREATING)
            Menus_CloseByName(dc, "nand_creating");
        else if (flags & OWNERDRAW_NAND_DELETING)
            Menus_CloseByName(dc, "nand_deleting");
    }
    return true;
}

// Gives 0 for an id whose width is not worked out here, which includes most of the menus' own ids.
int UI_OwnerDrawWidth(int ownerDraw, Font_s* font, float scale)
{
    switch (ownerDraw)
    {
    case UI_KEYBINDSTATUS:
        return UI_TextWidth(UI_KeyBindStatusText(), 0, font, scale);
    case UI_SERVER_REFRESH_DATE:
        // The dvar's name is built from the chosen source: "ui_netSource" at 1 reads
        // "ui_lastServerRefresh_1".
        return UI_TextWidth(Dvar_GetString(va("ui_lastServerRefresh_%i", Dvar_GetInt("ui_netSource"))), 0,
                            font, scale);
    default:
        return 0;
    }
}

// Takes no key for any owner draw; false tells the caller that the key was not used here.
bool UI_OwnerDrawHandleKey(int, int, float*, int)
{
    return false;
}
