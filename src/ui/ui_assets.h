// The UI's cached materials and fonts, and the UI settings the drawing and the front end read.
#pragma once

struct Material;
struct Font_s;
struct dvar_s;

struct CachedAssets_t
{
    Material* scrollBarArrowUp;
    Material* scrollBarArrowDown;
    Material* scrollBarArrowLeft;
    Material* scrollBarArrowRight;
    Material* scrollBar;
    Material* scrollBarThumb;
    Material* sliderBar;
    Material* sliderThumb;
    Material* whiteMaterial;
    Material* cursor;
    Material* diffIconRecruit;
    Material* diffIconRegular;
    Material* diffIconHardened;
    Material* diffIconVeteran;
    Font_s* bigFont;
    Font_s* smallFont;
    Font_s* consoleFont;
    Font_s* boldFont;
    Font_s* textFont;
    Font_s* extraBigFont;
    Font_s* objectiveFont;
    Material* gradientBar;
    Material* wii_calib_cursor;
};

struct sharedUiInfo_t
{
    CachedAssets_t assets;
};

extern sharedUiInfo_t sharedUiInfo;

// Fills the cached assets (every start of the UI).
void UI_AssetCache();

// The UI settings; null before UI_RegisterDvars.
extern const dvar_s* ui_smallFont;
extern const dvar_s* ui_bigFont;
extern const dvar_s* ui_extraBigFont;
void UI_RegisterDvars();
