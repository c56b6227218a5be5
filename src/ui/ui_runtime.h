// The menu runtime over a context: the stack of open menus and its focus rules, what counts as visible, the
// pointer's hover, the painter of menus and of every item type, list boxes, key binding, and the callbacks
// into the front end (owner draws and list feeders). Main thread only.
#pragma once

#include "ui/ui_menus.h"

struct Font_s;
struct Material;
struct ScreenPlacement;
struct StringTable;

// A typed character reaches the menus' keys as its code with this flag added.
constexpr int K_CHAR_FLAG = 0x400;

// ---- loading, the stack, focus and the pointer -------------------------------------------------------

MenuList* UI_LoadMenu(const char* menuFile, int imageTrack);
void UI_AddMenu(UiContext* dc, menuDef_t* menu);

void Menus_AddToStack(UiContext* dc, menuDef_t* menu);
int Menus_RemoveFromStack(UiContext* dc, menuDef_t* menu);
int Menus_MenuIsInStack(UiContext* dc, menuDef_t* menu);
void Menus_Open(UiContext* dc, menuDef_t* menu);
void Menus_Close(UiContext* dc, menuDef_t* menu);
void Menus_CloseAll(UiContext* dc);
menuDef_t* Menu_GetFocused(UiContext* dc);
int Menus_AnyFullScreenVisible(UiContext* dc);
int Display_VisibleMenuCount(UiContext* dc);

itemDef_s* Menu_ClearFocus(UiContext* dc, menuDef_t* menu);
int Item_SetFocus(UiContext* dc, itemDef_s* item, float x, float y);
itemDef_s* Menu_FocusFirstSelectableItem(UiContext* dc, menuDef_t* menu);
itemDef_s* Menu_SetPrevCursorItem(UiContext* dc, menuDef_t* menu);
itemDef_s* Menu_SetNextCursorItem(UiContext* dc, menuDef_t* menu);
int Menu_IsPrevCursorItemLeft(int localClientNum, menuDef_t* menu);
int Menu_IsNextCursorItemRight(int localClientNum, menuDef_t* menu);
// Runs a menu's script in the name of a scratch item: a zeroed item whose parent is the menu, so that
// commands acting on the item change only the scratch record.
void Menu_RunScratchItemScript(UiContext* dc, menuDef_t* menu, const char* script);
// A menu's own focus script, or its close script while it is visible, with the scratch item.
void Menu_RunFocusScript(UiContext* dc, menuDef_t* menu);
void Menu_RunCloseScript(UiContext* dc, menuDef_t* menu);

int Item_IsVisible(int localClientNum, itemDef_s* item);
int Item_CanHaveFocus(int localClientNum, itemDef_s* item);
int Item_EnableShowViaDvar(const itemDef_s* item, int flag);
int Menu_IsVisible(UiContext* dc, menuDef_t* menu);

int Wii_MenuPointerDisabled();
int Display_MouseMove(UiContext* dc);
int Menu_HandleMouseMove(UiContext* dc, menuDef_t* menu);
void Item_MouseEnter(UiContext* dc, itemDef_s* item, float x, float y);
void Item_MouseLeave(UiContext* dc, itemDef_s* item);
void Item_SetMouseOver(const UiContext* dc, itemDef_s* item, int focus);
int Menu_OverActiveItem(int localClientNum, menuDef_t* menu, float x, float y);

int UI_GetForcedMenuScreen();
void UI_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName);
void UI_ClearErrors(int localClientNum);

// Set by the front end and the platform when the pointer may be hidden; Menus_CloseAll clears it.
extern bool readyToDisablePointer;

// ---- painting ----------------------------------------------------------------------------------------

// Outlines and frame texts while set; the key handler toggles it.
extern int g_debugMode;

// Menu colours are four bytes; painting works on floats of byte / 255 and stores a colour back as the
// integer part of 255 x value + 0.5, held to 0..255 (no number gives 0).
void UI_ColorFromBytes(const uint8_t* bytes, float* color);
void UI_ColorToBytes(const float* color, uint8_t* bytes);
// Focused and blinking texts pulse between a colour and 0.8 times it on a sine of the UI time; blinking is
// on while the UI time in whole 256 ms steps is even.
void UI_PulseColor(const UiContext* dc, const float* base, float* color);
bool UI_BlinkIsOn(const UiContext* dc);

int Menu_Paint(UiContext* dc, menuDef_t* menu);
void Window_Paint(UiContext* dc, windowDef_t* w, float fadeAmount, float fadeInAmount, float fadeClamp,
                  float fadeCycle);
void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, int bFlags, float fadeAmount,
          float fadeInAmount, UiContext* dc);
void GradientBar_Paint(const ScreenPlacement* scrPlace, rectDef_s* rect, float* color);
void ToWindowCoords(float* x, float* y, const windowDef_t* window);
void Item_Paint(UiContext* dc, itemDef_s* item);
void Menu_PaintAll_BeginVisibleList(char* stringBegin, unsigned long stringSize);
void Menu_PaintAll_AppendToVisibleList(char* stringBegin, unsigned long stringSize,
                                       const char* stringToAppend);
void Menu_PaintAll_DrawVisibleList(char* stringBegin, UiContext* dc);

// ---- item text --------------------------------------------------------------------------------------

void Item_SetTextExtents(int localClientNum, itemDef_s* item, const char* text);
float Item_GetTextAlignAdj(int align, float width, float textWidth);
void Item_TextColor(UiContext* dc, itemDef_s* item, float (*newColor)[4]);
int UI_PickWordWrapLineWidth(const char* text, int bufferSize, Font_s* font, float normalizedScale,
                             int targetLineCount, int widthGuess, int widthLimit);
// UI_DrawWrappedText is declared with the drawing services (ui_draw.h).
void UI_DrawWrappedTextSubtitled(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                                 Font_s* font, float x, float y, float scale, const float* color, int style,
                                 int textAlignMode, rectDef_s* textRect, const float* glowColor,
                                 bool cinematic);
void Item_Text_AutoWrapped_Paint(int localClientNum, itemDef_s* item, const char* text, const float* color,
                                 bool subtitle, const float* subtitleGlowColor, bool cinematic);
void UI_GetSubtitleText(const StringTable* table, char* outText, int outTextSize);
void Item_Text_Paint(UiContext* dc, itemDef_s* item);
void Item_TextField_Paint(UiContext* dc, itemDef_s* item);
void Item_YesNo_Paint(UiContext* dc, itemDef_s* item);
void Item_Multi_Paint(UiContext* dc, itemDef_s* item);
void Item_DvarEnum_Paint(UiContext* dc, itemDef_s* item);

// ---- item controls and key binding ------------------------------------------------------------------

// A binding item awaits its key (g_bindItem).
extern int g_waitingForKey;
extern itemDef_s* g_bindItem;

void Item_Slider_Paint(UiContext* dc, itemDef_s* item);
void Item_Bind_Paint(UiContext* dc, itemDef_s* item);
void Item_ListBox_Paint(UiContext* dc, itemDef_s* item);
void Item_OwnerDraw_Paint(UiContext* dc, itemDef_s* item);
void Item_GameMsgWindow_Paint(UiContext* dc, itemDef_s* item);
void Item_ExternalUi_Paint(UiContext* dc, itemDef_s* item);
void Item_ListBox_PaintBackground(int localClientNum, itemDef_s* item, float x, float y, int row);
void Item_ListBox_PaintHighlight(int localClientNum, itemDef_s* item, float x, float y);
void Item_ListBox_PaintTextElem(int localClientNum, itemDef_s* item, int row, int col, int maxChars,
                                int alignment, float x, float y, float w, float h, bool onFocus);
int Item_Bind_HandleKey(UiContext* dc, itemDef_s* item, int key, int down);
int Display_KeyBindPending();
// The pad buttons bound to the command, localized (at most 256 characters); the count bound, 0 to 2.
int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum);
void GetPlatformCommand(const char* command, const char** consoleCommand);

// ---- list boxes -------------------------------------------------------------------------------------

int Item_ListBox_Viewmax(itemDef_s* item);
int Item_ListBox_MaxScroll(int localClientNum, itemDef_s* item);
float Item_ListBox_ThumbPosition(int localClientNum, itemDef_s* item);
float Item_ListBox_ThumbDrawPosition(UiContext* dc, itemDef_s* item);
int Item_ListBox_OverLB(int localClientNum, itemDef_s* item, float x, float y);
void Item_ListBox_MouseEnter(int localClientNum, itemDef_s* item, float x, float y);
void Item_ListBox_SetCursorPos(int localClientNum, itemDef_s* item, int viewmax, int row);
void Item_ListBox_Page(int localClientNum, itemDef_s* item, int last, int scrollmax, int viewmax, int delta);
void Item_ListBox_Scroll(int localClientNum, itemDef_s* item, int last, int scrollmax, int viewmax,
                         int delta);
int Item_ListBox_HandleKey(UiContext* dc, itemDef_s* item, int key, int down, int force);
int ListBox_HasValidCursorPos(int localClientNum, itemDef_s* item);
// Menu_SetFeederSelection is declared with the menu entry points (ui_menus.h).
// The "feederTop" and "feederBottom" action commands; they take no arguments from the script cursor.
void Script_FeederTop(UiContext* dc, itemDef_s* item, const char** args);
void Script_FeederBottom(UiContext* dc, itemDef_s* item, const char** args);

// ---- the front end's owner draws and list feeders (UI_OwnerDraw: ui_ownerdraw.h) -----------------------

bool UI_OwnerDrawVisible(int flags);
int UI_OwnerDrawWidth(int ownerDraw, Font_s* font, float scale);
bool UI_OwnerDrawHandleKey(int ownerDraw, int flags, float* special, int key);
int UI_FeederCount(int localClientNum, float feederID);
const char* UI_FeederItemText(int localClientNum, itemDef_s* item, float feederID, int index, int column,
                              Material** handle, float* angle);
Material* UI_FeederItemImage(float feederID, int index);
bool UI_FeederItemEnabled(int localClientNum, float feederID, int index);
int UI_FeederDoubleClick(int localClientNum, float feederID, int index);
void UI_FeederSelection(int localClientNum, float feederID, int index);
void UI_FeederBackColor(int localClientNum, itemDef_s* item, float feederID, int index, float (*color)[4]);
void UI_FeederItemColor(int localClientNum, itemDef_s* item, float feederID, int index, int column,
                        float (*color)[4], bool onFocus);
void UI_OverrideCursorPos(int localClientNum, itemDef_s* item);

// ---- keys -------------------------------------------------------------------------------------------

// Hands a key press or release to the menu (see ui_menu_keys.cpp for who takes it).
void Menu_HandleKey(UiContext* dc, menuDef_t* menu, int key, int down);
// The slider thumb's centre x, for painting.
float Item_Slider_ThumbPosition(int localClientNum, itemDef_s* item);
// The display text of the item's current entry.
const char* Item_Multi_Setting(itemDef_s* item);
const char* Item_DvarEnum_Setting(itemDef_s* item);

// ---- what the front end gives the runtime ----------------------------------------------------------

// Runs an event script line for the item.
void Item_RunScript(UiContext* dc, itemDef_s* item, const char* script);
// The text field being edited, while g_editingField is non-zero (text fields: ui_frontend.h).
extern itemDef_s* g_editItem;
extern int g_editingField;
const char* UI_GetSavegameInfo(int localClientNum);
