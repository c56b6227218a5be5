// The HUD layout the menus' stand-in paints until the menus are built: menu items read from a text file of
// our own, one row per item, painted through the owner-draw dispatch in file order.
//
// A row: menu ownerDraw x y w h horzAlign vertAlign font scale r g b a material
// (blank lines and lines starting with '#' or "//" are skipped; material "-" is none). A menu's window
// is the rectangle of its first row. Every menu starts open and visible.
#pragma once

#include "ui/ui_menus.h"

struct Font_s;
struct Material;

constexpr int HUD_LAYOUT_MAX_MENUS = 64;
constexpr int HUD_LAYOUT_MAX_ITEMS = 512;
constexpr int HUD_LAYOUT_NAME_LEN = 64;

struct HudLayoutItem
{
    int menu; // index into the layout's menus
    int ownerDraw;
    rectDef_s rect;
    int font; // the menus' font style
    float scale;
    float color[4];
    char material[HUD_LAYOUT_NAME_LEN]; // empty: none
};

struct HudLayoutMenu
{
    char name[HUD_LAYOUT_NAME_LEN];
    menuDef_t def;
    bool open;
    bool visible;
};

struct HudLayout
{
    int menuCount;
    int itemCount;
    HudLayoutMenu menus[HUD_LAYOUT_MAX_MENUS];
    HudLayoutItem items[HUD_LAYOUT_MAX_ITEMS];
};

// Reads len bytes of layout text into layout; a malformed row raises ERR_DROP naming the file and line.
void UI_ParseHudLayout(const char* fileName, const char* text, int len, HudLayout* layout);
// Paints the open, visible menus of the layout for the local client, item by item in file order.
void UI_PaintHudLayout(int localClientNum, HudLayout* layout);

// The menus' owner-draw entry: the client game's ids once it runs, then the menus' own ids.
void UI_OwnerDraw(int localClientNum, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align, float special,
                  Font_s* font, float scale, float* color, Material* material, int textStyle,
                  rectDef_s parentRect, int textAlignMode);

// The menus' own owner draws, in the text rectangle of the item.
void UI_DrawKeyBindStatus(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                          const float* color, int textStyle);
void UI_DrawSaveGameShot(int localClientNum, const rectDef_s* rect, float scale, const float* color);
void UI_DrawLoggedInUser(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                         const float* color, int textStyle);
void UI_DrawReservedSlots(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                          float scale, int textStyle);
void UI_DrawLoggedInUserName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             const float* color, int textStyle);
void UI_DrawGameTypeOnMapName(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                              float scale, int textStyle);
void UI_DrawDifficultyInfo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           const float* color, int textStyle);
void UI_DrawDifficultyIcon(int localClientNum, const rectDef_s* rect, const float* color);
