// The compiled menu model every menu service reads and writes, and the menu context of a local client:
// the loaded menus, the stack of open ones, the local values and the pointer. Menus, items and every record
// and string they point to belong to the zone they were loaded from; the runtime writes only the
// per-client state and the fields that scripts and expressions change.
#pragma once

#include "ui/ui_expression.h"
#include "ui/ui_localvars.h"

#include <cstdint>

struct Material;
struct StringTable;
struct snd_alias_list_t;

constexpr int MAX_LOCAL_CLIENTS_UI = 1; // arrays per local client inside menus and items
constexpr int MAX_MENUS_IN_CONTEXT = 120;
constexpr int MAX_OPEN_MENUS = 16;
constexpr int MAX_MULTI_DVARS = 8;
constexpr int MAX_LB_COLUMNS = 16;

// Item types.
enum
{
    ITEM_TYPE_TEXT = 0,
    ITEM_TYPE_BUTTON = 1,
    ITEM_TYPE_EDITFIELD = 4,
    ITEM_TYPE_LISTBOX = 6,
    ITEM_TYPE_OWNERDRAW = 8,
    ITEM_TYPE_NUMERICFIELD = 9,
    ITEM_TYPE_SLIDER = 10,
    ITEM_TYPE_YESNO = 11,
    ITEM_TYPE_MULTI = 12,
    ITEM_TYPE_DVARENUM = 13,
    ITEM_TYPE_BIND = 14,
    ITEM_TYPE_VALIDFILEFIELD = 16,
    ITEM_TYPE_DECIMALFIELD = 17,
    ITEM_TYPE_UPREDITFIELD = 18,
    ITEM_TYPE_GAME_MESSAGE_WINDOW = 19,
    ITEM_TYPE_EXTERNAL_UI = 20,
    ITEM_TYPE_BIND2 = 21,
};

// Dynamic (run-time) window flags.
constexpr uint32_t WINDOW_MOUSEOVER = 0x1;
constexpr uint32_t WINDOW_HASFOCUS = 0x2;
constexpr uint32_t WINDOW_VISIBLE = 0x4;
constexpr uint32_t WINDOW_FADINGOUT = 0x10;
constexpr uint32_t WINDOW_FADINGIN = 0x20;
constexpr uint32_t WINDOW_MOUSEOVERTEXT = 0x40;
constexpr uint32_t WINDOW_LB_LEFTARROW = 0x100;
constexpr uint32_t WINDOW_LB_RIGHTARROW = 0x200;
constexpr uint32_t WINDOW_LB_THUMB = 0x400;
constexpr uint32_t WINDOW_LB_PGUP = 0x800;
constexpr uint32_t WINDOW_LB_PGDN = 0x1000;
constexpr uint32_t WINDOW_SHOWN_ASSET = 0x4000; // only ever comes with the asset
constexpr uint32_t WINDOW_FORECOLORSET = 0x10000;

// Static (asset) window flags.
constexpr uint32_t WINDOW_DECORATION = 1u << 20;
constexpr uint32_t WINDOW_HORIZONTAL = 1u << 21;
constexpr uint32_t WINDOW_AUTOWRAPPED = 1u << 23;
constexpr uint32_t WINDOW_POPUP = 1u << 24;
constexpr uint32_t WINDOW_OUTOFBOUNDSCLICK = 1u << 25;
constexpr uint32_t WINDOW_LEGACYSPLITSCREENSCALE = 1u << 26;
constexpr uint32_t WINDOW_HIDDEN_DURING_FLASH = 1u << 28;
constexpr uint32_t WINDOW_HIDDEN_DURING_SCOPE = 1u << 29;
constexpr uint32_t WINDOW_HIDDEN_DURING_UI = 1u << 30;

// dvarFlags rules over dvarTest and enableDvar.
constexpr uint8_t ITEM_DVAR_ENABLE = 0x1;
constexpr uint8_t ITEM_DVAR_DISABLE = 0x2;
constexpr uint8_t ITEM_DVAR_SHOW = 0x4;
constexpr uint8_t ITEM_DVAR_HIDE = 0x8;
constexpr uint8_t ITEM_DVAR_FOCUS = 0x10;

// Whether an item of the dataType owns an edit field record (the text, edit, numeric, slider, yes/no,
// binding, file-name, decimal and upper-case items).
constexpr bool Item_DataTypeHasEditField(int dataType)
{
    switch (dataType)
    {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_SLIDER:
    case ITEM_TYPE_YESNO:
    case ITEM_TYPE_BIND:
    case ITEM_TYPE_VALIDFILEFIELD:
    case ITEM_TYPE_DECIMALFIELD:
    case ITEM_TYPE_UPREDITFIELD:
        return true;
    default:
        return false;
    }
}

struct rectDef_s
{
    float x;
    float y;
    float w;
    float h;
    uint8_t horzAlign;
    uint8_t vertAlign;
};

struct windowDef_t
{
    const char* name; // may be null
    rectDef_s rect;
    rectDef_s rectClient;
    const char* group;
    uint8_t style;
    uint8_t border;
    uint16_t ownerDraw;
    uint16_t ownerDrawFlags;
    float borderSize;
    int staticFlags;
    int dynamicFlags[MAX_LOCAL_CLIENTS_UI];
    int nextTime;
    uint8_t foreColor[4];
    uint8_t backColor[4];
    uint8_t borderColor[4];
    uint8_t outlineColor[4];
    Material* background;
};

struct ItemKeyHandler
{
    int key;
    const char* action;
    ItemKeyHandler* next;
};

struct columnInfo_s
{
    int16_t pos;
    uint8_t width;
    uint8_t maxChars;
    uint8_t alignment;
};

struct listBoxDef_s
{
    int mousePos;
    int startPos[MAX_LOCAL_CLIENTS_UI];
    int endPos[MAX_LOCAL_CLIENTS_UI];
    int drawPadding;
    float elementWidth;
    float elementHeight;
    int elementStyle;
    int numColumns;
    columnInfo_s columnInfo[MAX_LB_COLUMNS];
    const char* doubleClick;
    uint8_t notselectable;
    uint8_t noScrollBars;
    uint8_t usePaging;
    uint8_t selectBorder[4];
    uint8_t disableColor[4];
    uint8_t focusColor[4];
    Material* selectIcon;
    Material* backgroundItemListbox;
    Material* highlightTexture;
};

struct editFieldDef_s
{
    float minVal;
    float maxVal;
    float defVal;
    float range;
    int maxChars;
    uint8_t maxCharsGotoNext;
    int maxPaintChars;
    int paintOffset;
};

struct multiDef_s
{
    const char* dvarList[MAX_MULTI_DVARS];
    const char* dvarStr[MAX_MULTI_DVARS];
    float dvarValue[MAX_MULTI_DVARS];
    uint8_t count;
    uint8_t strDef;
};

// The type-specific record of an item, chosen by its dataType.
union itemDefData_t
{
    listBoxDef_s* listBox;
    editFieldDef_s* editField;
    multiDef_s* multi;
    const char* enumDvarName; // ITEM_TYPE_DVARENUM
    void* data;
};

struct menuDef_t;

struct itemDef_s
{
    windowDef_t window;
    rectDef_s textRect[MAX_LOCAL_CLIENTS_UI];
    uint8_t type;
    uint8_t dataType;
    uint8_t alignment;
    uint8_t fontEnum;
    uint8_t textAlignMode;
    float textalignx;
    float textaligny;
    float textscale;
    uint8_t textStyle;
    uint8_t gameMsgWindowIndex;
    uint8_t gameMsgWindowMode;
    const char* text;
    uint8_t itemFlags;
    menuDef_t* parent;
    const char* mouseEnterText;
    const char* mouseExitText;
    const char* mouseEnter;
    const char* mouseExit;
    const char* action;
    const char* onAccept;
    const char* onFocus;
    const char* leaveFocus;
    const char* dvar;
    const char* dvarTest;
    const char* onListboxSelectionChange;
    ItemKeyHandler* onKey;
    const char* enableDvar;
    uint8_t dvarFlags;
    snd_alias_list_t* focusSound;
    float special;
    int cursorPos[MAX_LOCAL_CLIENTS_UI];
    itemDefData_t typeData;
    uint8_t imageTrack;
    statement_s visibleExp;
    statement_s textExp;
    statement_s materialExp;
    statement_s rectXExp;
    statement_s rectYExp;
    statement_s rectWExp;
    statement_s rectHExp;
    statement_s forecolorAExp;
};
typedef itemDef_s itemDef_t;

struct menuDef_t
{
    windowDef_t window;
    const char* font;
    uint8_t fullScreen;
    int itemCount;
    int fontIndex;
    int cursorItem[MAX_LOCAL_CLIENTS_UI];
    int fadeCycle;
    float fadeClamp;
    float fadeAmount;
    float fadeInAmount;
    float blurRadius;
    const char* onOpen;
    const char* onFocus;
    const char* onClose;
    const char* onESC;
    ItemKeyHandler* onKey;
    statement_s visibleExp;
    const char* allowedBinding;
    const char* soundName;
    int imageTrack;
    uint8_t focusColor[4];
    uint8_t disableColor[4];
    statement_s rectXExp;
    statement_s rectYExp;
    itemDef_s** items;
};

struct MenuList
{
    const char* name;
    int menuCount;
    menuDef_t** menus;
};

// The menu pointer in virtual units; during play, its offset from the screen centre.
struct UiCursor
{
    float x;
    float y;
};

struct UiContext
{
    int localClientNum;
    float bias;
    int realTime;
    int frameTime;
    UiCursor cursor;
    int isCursorVisible;
    int screenWidth;
    int screenHeight;
    float screenAspect;
    float FPS;
    float blurRadiusOut;
    menuDef_t* Menus[MAX_MENUS_IN_CONTEXT];
    int menuCount;
    menuDef_t* menuStack[MAX_OPEN_MENUS];
    int openMenuCount;
    UILocalVarContext localVars;
    const StringTable* cinematicSubtitles;
};

// ---- the UI's state record: its menu context and the fields that the menus already read; the front end
// adds the rest of its state with it.

constexpr int MAX_PLAYER_PROFILES = 5;
constexpr int MAX_TEST_MAPS = 256;

struct testMapInfo_t
{
    bool mapOnDisk;
    char mapName[64];
    char mapBsp[64];
};

constexpr int MAX_SAVEGAMES = 512;
constexpr int MAX_DISPLAY_SAVEGAMES = 256;

// A listed save (nothing in this game fills the list).
struct SavegameInfo
{
    const char* savegameFile;
    const char* savegameName;
    const char* imageName;
    const char* mapName;
    const char* savegameInfoText;
    const char* time;
    const char* date;
};

struct savegameStatus_s
{
    int sortKey;
    int sortDir;
    int displaySavegames[MAX_DISPLAY_SAVEGAMES];
};

struct PlayerProfileStatus
{
    int sortDir;
    int displayProfile[MAX_PLAYER_PROFILES];
};

struct uiInfo_s
{
    UiContext uiDC;
    SavegameInfo savegameList[MAX_SAVEGAMES];
    int savegameCount;
    savegameStatus_s savegameStatus;
    int myTeamCount;
    int playerRefresh;
    int playerIndex;
    const char* playerProfileName[MAX_PLAYER_PROFILES];
    PlayerProfileStatus playerProfileStatus;
    int timeIndex;
    int previousTimes[4];
    int currentMenuType; // a uiMenuCommand_t
    bool allowScriptMenuResponse;
    char savegameName[64];
    char savegameInfo[256];
    Material* sshotImage;
    char sshotImageName[64];
    testMapInfo_t testmapList[MAX_TEST_MAPS];
    int testmapCount;
};

uiInfo_s* UI_GetInfo(int localClientNum);
int UI_GetActiveMenu(int localClientNum);
bool UI_AnyMenuVisible(int localClientNum);
// The local values of the UI's own context.
UILocalVarContext* UI_GetLocalVarsContext(int localClientNum);

// ---- context, lookups and accessors ------------------------------------------------------------------

int Menu_Count(UiContext* dc);
// The first loaded menu whose name equals name ignoring case, or null.
menuDef_t* Menus_FindByName(const UiContext* dc, const char* name);
itemDef_s* Menu_FindItemByName(menuDef_t* menu, const char* name);
int Menu_ItemsMatchingGroup(menuDef_t* menu, const char* name);
itemDef_s* Menu_GetMatchingItemByNumber(menuDef_t* menu, int index, const char* name);

void Window_SetDynamicFlags(int localClientNum, windowDef_t* w, int flags);
void Window_AddDynamicFlags(int localClientNum, windowDef_t* w, int flags);
void Window_RemoveDynamicFlags(int localClientNum, windowDef_t* w, int flags);
bool IsVisible(int flags);
void Menu_SetCursorItem(int localClientNum, menuDef_t* menu, int index);
void Item_SetTextRect(int localClientNum, itemDef_s* item, const rectDef_s* rect);
rectDef_s* Item_CorrectedTextRect(int localClientNum, itemDef_s* item);
void Item_SetScreenCoords(int localClientNum, itemDef_s* item, float x, float y, int horzAlign,
                          int vertAlign);
void Menu_UpdatePosition(int localClientNum, menuDef_t* menu);
bool Item_IsEditFieldDef(itemDef_s* item);
bool Item_IsTextField(const itemDef_s* item);
listBoxDef_s* Item_GetListBoxDef(itemDef_s* item);
editFieldDef_s* Item_GetEditFieldDef(itemDef_s* item);
multiDef_s* Item_GetMultiDef(itemDef_s* item);
bool Rect_ContainsPoint(int localClientNum, const rectDef_s* rect, float x, float y);
void LerpColor(const float* a, const float* b, float* out, float t);

// Parsers over a cursor into an action string; each advances the cursor.
int String_Parse(const char** p, char* out, int len);
int Int_Parse(const char** p, int* i);
int Float_Parse(const char** p, float* f);
int Color_Parse(const char** p, float (*c)[4]);

// Pooled strings: hunk copies shared by equal texts, never freed one by one.
void* UI_Alloc(unsigned int size, int alignment);
void String_Init();
const char* String_Alloc(const char* p);
int hashForString(const char* str);

// ---- menus by name, painting and the menu lists -------------------------------------------------------

// The menu list asset of the name, waited for.
MenuList* UI_LoadMenus(const char* menuFile, int imageTrack);
// Adds every menu of the list to the context.
void UI_AddMenuList(UiContext* dc, MenuList* menuList);
void Menus_ShowByName(const UiContext* dc, const char* name);
void Menus_HideByName(const UiContext* dc, const char* name);
bool Menus_OpenByName(UiContext* dc, const char* name);
void Menus_CloseByName(UiContext* dc, const char* name);
void Menu_PaintAll(UiContext* dc);
int Menu_IsMenuOpenAndVisible(int localClientNum, const char* menuName);
// Selects row index of every list of the menu fed by the feeder (the menu: the given one, else the loaded
// one called name, else the focused one).
void Menu_SetFeederSelection(UiContext* dc, menuDef_t* menu, int feeder, int index, const char* name);
